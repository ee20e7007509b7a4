# The driver's own windows in the real ZMK_VAV1.dll against the registered virtual controller: the live
# status window opened by mot_DriverLive (labels, a button reaching the controller, close and reopen)
# and the setup dialog of cnt_Setup cancelled after edits and confirmed with OK. Each window and page is
# captured to a picture and checked as a person would look at it (captions whole, nothing overlapping,
# group boxes and labels on the window's background).
include(${CMAKE_CURRENT_LIST_DIR}/common/host_support.cmake)

add_executable(operator_windows ${CMAKE_CURRENT_LIST_DIR}/operator_windows/operator_windows.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/operator_windows/window_capture.cpp)
target_include_directories(operator_windows PRIVATE ${PROJECT_SOURCE_DIR}/sim ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(operator_windows PRIVATE e2e_host_support ole32 comctl32 gdi32)
add_dependencies(operator_windows ZMK_VAV1 languages ucc_sim)

add_test(NAME operator_windows COMMAND operator_windows --sim $<TARGET_FILE:ucc_sim>)
# The pictures of each window and page are kept in the build tree as BMP files.
set(operator_windows_pictures ${CMAKE_BINARY_DIR}/artifacts/operator_windows)
file(MAKE_DIRECTORY ${operator_windows_pictures})
set_tests_properties(operator_windows PROPERTIES FIXTURES_REQUIRED ucc_sim_registered TIMEOUT 300
                     ENVIRONMENT "ZMK_CAPTURE_DIR=Z:${operator_windows_pictures}")

# The real ZMK_VAV1.dll against the registered virtual controller (ucc_sim.dll) through real COM
# creation: start-up with its boxes, a refused link with the retry question, data transfer to a real
# host window, a scripted touch arriving as two posted point-ready messages, and shut-down.
include(${CMAKE_CURRENT_LIST_DIR}/common/host_support.cmake)

add_executable(host_controller ${CMAKE_CURRENT_LIST_DIR}/host_controller/host_controller.cpp)
target_include_directories(host_controller PRIVATE ${PROJECT_SOURCE_DIR}/sim)
target_link_libraries(host_controller PRIVATE e2e_host_support ole32)
add_dependencies(host_controller ZMK_VAV1 languages ucc_sim)

add_test(NAME host_controller COMMAND host_controller --sim $<TARGET_FILE:ucc_sim>)
set_tests_properties(host_controller PROPERTIES FIXTURES_REQUIRED ucc_sim_registered TIMEOUT 300)

# The real ZMK_VAV1.dll with no controller server registered in the prefix (after the fixture has
# unregistered ucc_sim.dll): start-up shows one warning box naming the class that could not be created,
# with the HRESULT and the system's text, logs the same and returns false; the shut-down logs its failed
# disengage and completes.
include(${CMAKE_CURRENT_LIST_DIR}/common/host_support.cmake)

add_executable(server_failure_host ${CMAKE_CURRENT_LIST_DIR}/server_failure/server_failure.cpp)
target_include_directories(server_failure_host PRIVATE ${PROJECT_SOURCE_DIR}/sim)
target_link_libraries(server_failure_host PRIVATE e2e_host_support ole32)
add_dependencies(server_failure_host ZMK_VAV1 languages ucc_sim)

add_test(NAME server_failure_unregistered COMMAND server_failure_host)
set_tests_properties(server_failure_unregistered PROPERTIES
                     DEPENDS "com_server_unregistered;com_server_foreign_registration" TIMEOUT 300)
# The same host against the registered virtual controller: a call whose COM status fails after a
# successful start-up is logged with the system's text and the export gives its failure value.
add_test(NAME server_failure_call COMMAND server_failure_host --sim $<TARGET_FILE:ucc_sim>)
set_tests_properties(server_failure_call PROPERTIES FIXTURES_REQUIRED ucc_sim_registered TIMEOUT 300)

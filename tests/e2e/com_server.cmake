# ucc_sim.dll as a registered in-process COM server under Wine: registered with regsvr32 (fixture),
# every class created through CoCreateInstance with class context 5, one operation called per class and
# its scripted answer checked through the loaded module's scripting interface; then unregistered, after
# which creation fails as "class not registered".
add_executable(com_server_check ${CMAKE_CURRENT_LIST_DIR}/com_server/com_server_check.cpp)
target_link_libraries(com_server_check PRIVATE zmk_core ole32 oleaut32 advapi32)
add_dependencies(com_server_check ucc_sim)

add_test(NAME com_server_register COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run regsvr32 /s $<TARGET_FILE:ucc_sim>)
set_tests_properties(com_server_register PROPERTIES FIXTURES_SETUP ucc_sim_registered TIMEOUT 300)
add_test(NAME com_server_classes COMMAND com_server_check registered)
set_tests_properties(com_server_classes PROPERTIES FIXTURES_REQUIRED ucc_sim_registered TIMEOUT 300)
add_test(NAME com_server_unregister COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-run regsvr32 /u /s $<TARGET_FILE:ucc_sim>)
set_tests_properties(com_server_unregister PROPERTIES FIXTURES_CLEANUP ucc_sim_registered TIMEOUT 300)
add_test(NAME com_server_unregistered COMMAND com_server_check unregistered)
set_tests_properties(com_server_unregistered PROPERTIES DEPENDS com_server_unregister TIMEOUT 300)
# Registering beside another server: refused while another module holds a class (unless
# UCC_SIM_FORCE_REGISTER=1), unregistering leaves other servers' keys. Run once the fixture has
# unregistered the DLL; it leaves the DLL unregistered.
add_test(NAME com_server_foreign_registration COMMAND com_server_check foreign $<TARGET_FILE:ucc_sim>)
set_tests_properties(com_server_foreign_registration PROPERTIES DEPENDS com_server_unregistered TIMEOUT 300)

# Smoke test of the real ZMK_VAV1.dll under Wine: a host program lays out an installation, runs itself
# from its BIN folder, loads the driver by path, resolves all exports, calls them with no controller
# installed, answers the message boxes and reads the log back.
include(${CMAKE_CURRENT_LIST_DIR}/common/host_support.cmake)

add_executable(host_smoke ${CMAKE_CURRENT_LIST_DIR}/host_smoke/host_smoke.cpp)
target_link_libraries(host_smoke PRIVATE e2e_host_support ole32)
# The host is started beside the libraries it copies into the installation.
add_dependencies(host_smoke ZMK_VAV1 languages)

add_test(NAME host_smoke COMMAND host_smoke)
set_tests_properties(host_smoke PROPERTIES TIMEOUT 300)

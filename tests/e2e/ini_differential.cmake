# Differential test of the portable INI reader against the Windows profile services (Wine's
# GetPrivateProfileStringA), plus a round trip of the settings save through the real INI services.
add_executable(ini_differential ${CMAKE_CURRENT_LIST_DIR}/ini_differential/ini_differential.cpp)
target_link_libraries(ini_differential PRIVATE zmk_core)
add_test(NAME ini_differential COMMAND ini_differential)
set_tests_properties(ini_differential PROPERTIES TIMEOUT 300)

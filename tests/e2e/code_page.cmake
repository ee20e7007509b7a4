# Texts between the driver and the controller server converted in the system code page, under Wine with
# a fixed locale (LC_ALL=C.UTF-8 gives Wine's en-US, ANSI code page 1252, whose 0x80..0x9F differ from
# Latin-1): a machine setup path with "€" and "Š" reaches the registered virtual controller as those
# characters, and a server error text with "’" shows in the box as the code page's byte 0x92.
include(${CMAKE_CURRENT_LIST_DIR}/common/host_support.cmake)

add_executable(code_page_host ${CMAKE_CURRENT_LIST_DIR}/code_page/code_page.cpp)
target_include_directories(code_page_host PRIVATE ${PROJECT_SOURCE_DIR}/sim)
target_link_libraries(code_page_host PRIVATE e2e_host_support ole32)
add_dependencies(code_page_host ZMK_VAV1 languages ucc_sim)

add_test(NAME code_page COMMAND code_page_host --sim $<TARGET_FILE:ucc_sim>)
set_tests_properties(code_page PROPERTIES FIXTURES_REQUIRED ucc_sim_registered TIMEOUT 300
                                          ENVIRONMENT "LC_ALL=C.UTF-8;LANG=C.UTF-8")

# Shared support of the Windows test hosts (included by each host's .cmake file).
include_guard(GLOBAL)

# The export names, one ZMK_EXPORT_NAME(name) line each, extracted from the public header so that the
# hosts resolve exactly what the header declares.
set(zmk_header ${PROJECT_SOURCE_DIR}/include/zmk_vav1.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zmk_header})
file(READ ${zmk_header} zmk_header_text)
string(REGEX MATCHALL "ZMK_CALL[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*\\(" zmk_declarations "${zmk_header_text}")
set(zmk_export_names_inc "")
set(zmk_export_count 0)
foreach(declaration IN LISTS zmk_declarations)
  string(REGEX REPLACE "^ZMK_CALL[ \t]+([A-Za-z0-9_]+).*" "\\1" export_name "${declaration}")
  string(APPEND zmk_export_names_inc "ZMK_EXPORT_NAME(${export_name})\n")
  math(EXPR zmk_export_count "${zmk_export_count} + 1")
endforeach()
if(NOT zmk_export_count EQUAL 67)
  message(FATAL_ERROR "include/zmk_vav1.h: found ${zmk_export_count} exported functions, expected 67")
endif()
set(zmk_e2e_generated ${CMAKE_CURRENT_BINARY_DIR}/e2e_generated)
file(CONFIGURE OUTPUT ${zmk_e2e_generated}/zmk_export_names.inc CONTENT "${zmk_export_names_inc}")

add_library(e2e_host_support STATIC ${CMAKE_CURRENT_LIST_DIR}/host_support.cpp)
target_include_directories(e2e_host_support PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${zmk_e2e_generated}
                                                   ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(e2e_host_support PUBLIC user32)

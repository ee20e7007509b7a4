# The export and import tables of the two shipped DLLs, read with objdump on the build machine.
# ZMK_VAV1.dll must export exactly the functions declared in the public header, undecorated, and import
# only system DLLs and languages.dll; languages.dll exports what its .def file lists.
find_program(ZMK_MINGW_OBJDUMP NAMES i686-w64-mingw32-objdump REQUIRED)
find_program(ZMK_BASH NAMES bash REQUIRED)

set(zmk_system_dlls
  kernel32.dll user32.dll gdi32.dll advapi32.dll ole32.dll oleaut32.dll comctl32.dll comdlg32.dll
  shell32.dll shlwapi.dll version.dll msvcrt.dll)
list(JOIN zmk_system_dlls " " zmk_system_dlls_text)

add_test(NAME export_table_driver
  COMMAND ${ZMK_BASH} ${CMAKE_CURRENT_LIST_DIR}/check_dll_tables.sh
    --objdump ${ZMK_MINGW_OBJDUMP} --dll $<TARGET_FILE:ZMK_VAV1>
    --exports-from-header ${PROJECT_SOURCE_DIR}/include/zmk_vav1.h --export-count 67
    --allow-imports "${zmk_system_dlls_text} languages.dll" --require-imports languages.dll)

add_test(NAME export_table_languages
  COMMAND ${ZMK_BASH} ${CMAKE_CURRENT_LIST_DIR}/check_dll_tables.sh
    --objdump ${ZMK_MINGW_OBJDUMP} --dll $<TARGET_FILE:languages>
    --exports-from-def ${PROJECT_SOURCE_DIR}/languages/languages.def
    --allow-imports "${zmk_system_dlls_text}")

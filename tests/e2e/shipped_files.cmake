# The shipped DLLs are stripped, their debugging information in <dll>.debug beside them, linked by
# .gnu_debuglink with the file's checksum (cmake/split_debug_info.cmake); and the package made of them.
if(ZMK_SPLIT_DEBUG_INFO)
  find_program(ZMK_MINGW_OBJDUMP NAMES i686-w64-mingw32-objdump REQUIRED)
  foreach(shipped IN ITEMS ZMK_VAV1 languages)
    add_test(NAME debug_split_${shipped}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_debug_split.sh --objdump ${ZMK_MINGW_OBJDUMP}
              --objcopy ${ZMK_MINGW_OBJCOPY} --dll $<TARGET_FILE:${shipped}>)
  endforeach()
endif()

# scripts/package on the built binaries: the installable archive and the symbols archive hold exactly
# what they should (needs the stripped DLLs, so only with the debug split).
if(ZMK_SPLIT_DEBUG_INFO)
  add_test(NAME package_contents
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_package.sh --root ${PROJECT_SOURCE_DIR}
            --bin $<TARGET_FILE_DIR:ZMK_VAV1> --out ${CMAKE_BINARY_DIR}/package-check)
endif()

# The shipped Windows DLLs are stripped after every link; their debugging information and symbols stay in
# a file of their own beside them, <name>.dll.debug, which the DLL names in its .gnu_debuglink section
# (with a checksum), so gdb and winedbg find it when it lies beside the DLL or in a debug folder.
include_guard(GLOBAL)

option(ZMK_SPLIT_DEBUG_INFO "Strip the shipped Windows DLLs, keeping their debug information in .debug files" ON)
if(WIN32 AND ZMK_SPLIT_DEBUG_INFO)
  find_program(ZMK_MINGW_OBJCOPY NAMES i686-w64-mingw32-objcopy REQUIRED)
endif()

# Call in the directory that defines the target (a POST_BUILD step belongs to its target's directory).
function(zmk_split_debug_info target)
  if(NOT WIN32 OR NOT ZMK_SPLIT_DEBUG_INFO)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${ZMK_MINGW_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${ZMK_MINGW_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
            $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Stripping ${target}, its debug information kept in a .debug file beside it"
    VERBATIM)
endfunction()

# script_test(NAME <name> COMMAND <command>... TIMEOUT <seconds>
#             [LABELS <label>...])
#
# Registers a test whose script starts the built programs itself: in a
# cross build they run under the cross-compiling emulator, which the script
# reads from $EMULATOR (words split at spaces; empty in a native build).
function(script_test)
  cmake_parse_arguments(PARSE_ARGV 0 SCRIPT "" "NAME;TIMEOUT" "COMMAND;LABELS")
  if(NOT SCRIPT_NAME OR NOT SCRIPT_COMMAND OR NOT SCRIPT_TIMEOUT)
    message(FATAL_ERROR "script_test: NAME, COMMAND and TIMEOUT are needed")
  endif()
  add_test(NAME ${SCRIPT_NAME} COMMAND ${SCRIPT_COMMAND})
  set_tests_properties(${SCRIPT_NAME} PROPERTIES TIMEOUT ${SCRIPT_TIMEOUT})
  if(SCRIPT_LABELS)
    set_tests_properties(${SCRIPT_NAME} PROPERTIES LABELS "${SCRIPT_LABELS}")
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator_command)
    set_property(TEST ${SCRIPT_NAME} APPEND PROPERTY ENVIRONMENT
                 "EMULATOR=${emulator_command}")
  endif()
endfunction()

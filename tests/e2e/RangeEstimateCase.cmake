# range_estimate_case(NAME <name> [INPUT <spec>] [PIPE] [STDIN file|closed|directory]
#                     [STDOUT capture|full|closed] [STATUS <n>] [EXPECT <text>]
#                     [ERROR <regex>] [TIMEOUT <seconds>] [POSIX_ONLY])
#
# Registers one end-to-end case run by run_case.sh against the built
# range-estimate, through the cross-compiling emulator where there is one.
# A failing case (STATUS 1) must say so in one line on standard error that
# starts with the program's name.
function(range_estimate_case)
  cmake_parse_arguments(PARSE_ARGV 0 CASE "PIPE;POSIX_ONLY"
    "NAME;INPUT;STDIN;STDOUT;STATUS;EXPECT;ERROR;TIMEOUT" "")
  if(CASE_POSIX_ONLY AND WIN32)
    return()
  endif()
  if(NOT DEFINED CASE_STATUS)
    set(CASE_STATUS 0)
  endif()
  set(args --status ${CASE_STATUS})
  if(DEFINED CASE_INPUT)
    list(APPEND args --input "${CASE_INPUT}")
  endif()
  if(CASE_PIPE)
    list(APPEND args --pipe)
  endif()
  if(DEFINED CASE_STDIN)
    list(APPEND args --stdin ${CASE_STDIN})
  endif()
  if(DEFINED CASE_STDOUT)
    list(APPEND args --stdout ${CASE_STDOUT})
  endif()
  if(DEFINED CASE_EXPECT)
    list(APPEND args --expect "${CASE_EXPECT}")
  endif()
  if(DEFINED CASE_ERROR)
    list(APPEND args --error "^range-estimate: ${CASE_ERROR}")
  elseif(NOT CASE_STATUS EQUAL 0)
    list(APPEND args --error "^range-estimate: [^ ]")
  endif()
  if(WIN32)
    list(APPEND args --crlf)
  endif()
  add_test(NAME e2e.${CASE_NAME}
    COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_case.sh ${args} --
            ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:range-estimate>)
  if(NOT DEFINED CASE_TIMEOUT)
    set(CASE_TIMEOUT 60)
  endif()
  set_tests_properties(e2e.${CASE_NAME} PROPERTIES TIMEOUT ${CASE_TIMEOUT} LABELS e2e)
endfunction()

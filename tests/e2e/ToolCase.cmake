# tool_case(TARGET <target> NAME <name> [ARGS <arg>...]
#           [INPUT <bytes> | INPUT_TEXT <text>] [PIPE | BOTH_WAYS]
#           [STDIN file|closed|directory]
#           [STDOUT capture|full|closed] [STATUS <n>]
#           [EXPECT <text> | EXPECT_BYTES <bytes> | EXPECT_REGEX <regex>]
#           [ERROR <regex>]
#           [SILENT] [TIMEOUT <seconds>] [POSIX_ONLY]
#           [NOT_ON_WINDOWS <why>] [BINARY_STDOUT])
#
# Registers one end-to-end case: run_case.sh runs the built <target> (through
# the cross-compiling emulator where there is one) and checks its exit
# status, standard output and standard error. A non-zero STATUS must come
# with one line on standard error that starts with "<target>: ", unless
# SILENT says the program ends with nothing to say (killed by SIGPIPE).
# The input comes from a file, or through a pipe with PIPE; BOTH_WAYS
# registers the case twice, <name>.file and <name>.pipe.
# On Windows, text on standard output ends its lines in CR LF, except where
# the program writes in binary mode: EXPECT_BYTES, or BINARY_STDOUT for
# text written so (u32stream decode). A case that cannot hold there says
# why with NOT_ON_WINDOWS and is left out of that build.
# Under Wine, the first start creates the Wine prefix (about 15 s) and says
# so on standard error; one setup test does that before any test runs.
if(WIN32 AND CMAKE_CROSSCOMPILING_EMULATOR AND NOT TEST wine.start)
  add_test(NAME wine.start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
endif()

# Every test registered so far in the calling folder starts once Wine is
# ready, where the tests run under Wine: the script tests as the cases.
function(require_wine)
  if(NOT TEST wine.start)
    return()
  endif()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(NOT test MATCHES "^wine[.]")
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine)
    endif()
  endforeach()
endfunction()

function(tool_case)
  cmake_parse_arguments(PARSE_ARGV 0 CASE "PIPE;BOTH_WAYS;POSIX_ONLY;SILENT;BINARY_STDOUT"
    "TARGET;NAME;INPUT;INPUT_TEXT;STDIN;STDOUT;STATUS;EXPECT;EXPECT_BYTES;EXPECT_REGEX;ERROR;TIMEOUT;NOT_ON_WINDOWS"
    "ARGS")
  if(WIN32 AND (CASE_POSIX_ONLY OR DEFINED CASE_NOT_ON_WINDOWS))
    return()
  endif()
  if(NOT DEFINED CASE_STATUS)
    set(CASE_STATUS 0)
  endif()
  set(options --status ${CASE_STATUS})
  foreach(pair IN ITEMS INPUT:--input INPUT_TEXT:--input-text STDIN:--stdin
                        STDOUT:--stdout EXPECT:--expect EXPECT_BYTES:--expect-bytes
                        EXPECT_REGEX:--expect-regex)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 key)
    list(GET pair 1 flag)
    if(DEFINED CASE_${key})
      list(APPEND options ${flag} "${CASE_${key}}")
    endif()
  endforeach()
  if(DEFINED CASE_ERROR)
    list(APPEND options --error "^${CASE_TARGET}: ${CASE_ERROR}")
  elseif(NOT CASE_STATUS EQUAL 0 AND NOT CASE_SILENT)
    list(APPEND options --error "^${CASE_TARGET}: [^ ]")
  endif()
  if(WIN32 AND (DEFINED CASE_EXPECT_BYTES OR CASE_BINARY_STDOUT))
    list(APPEND options --crlf-stderr)
  elseif(WIN32)
    list(APPEND options --crlf)
  endif()
  if(NOT DEFINED CASE_TIMEOUT)
    set(CASE_TIMEOUT 60)
  endif()
  if(CASE_BOTH_WAYS)
    set(ways file pipe)
  elseif(CASE_PIPE)
    set(ways pipe)
  else()
    set(ways file)
  endif()
  foreach(way IN LISTS ways)
    set(test_name ${CASE_TARGET}.${CASE_NAME})
    if(CASE_BOTH_WAYS)
      string(APPEND test_name .${way})
    endif()
    set(way_options)
    if(way STREQUAL "pipe")
      set(way_options --pipe)
    endif()
    add_test(NAME ${test_name}
      COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_case.sh ${options} ${way_options} --
              ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${CASE_TARGET}> ${CASE_ARGS})
    set_tests_properties(${test_name} PROPERTIES TIMEOUT ${CASE_TIMEOUT} LABELS e2e)
    if(TEST wine.start)
      set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED wine)
    endif()
  endforeach()
endfunction()

function(range_estimate_case)
  tool_case(TARGET range-estimate ${ARGN})
endfunction()

function(u32stream_case)
  tool_case(TARGET u32stream ${ARGN})
endfunction()

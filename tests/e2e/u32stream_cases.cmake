# End-to-end cases for u32stream; see ToolCase.cmake.
set(three_values "03000000 05000000 07000000 05000000 02000000")

# encode
u32stream_case(NAME encode ARGS encode INPUT_TEXT "5 7\n# a comment 9\n  5\n"
  EXPECT_BYTES "${three_values}")
u32stream_case(NAME encode_reference ARGS encode --reference 4294967295 INPUT_TEXT "5\t7 5"
  EXPECT_BYTES "03000000 05000000 07000000 05000000 ffffffff")
u32stream_case(NAME encode_comment_ends_token ARGS encode INPUT_TEXT "0#x\n4294967295 0\r\n"
  EXPECT_BYTES "03000000 00000000 ffffffff 00000000 02000000")
u32stream_case(NAME encode_nothing ARGS encode INPUT_TEXT "# no values\n"
  EXPECT_BYTES "00000000 00000000")
u32stream_case(NAME encode_negative ARGS encode INPUT_TEXT "5\n7 -7\n" STATUS 1
  ERROR "line 2: '-7' is negative")
u32stream_case(NAME encode_too_large ARGS encode INPUT_TEXT "4294967296" STATUS 1
  ERROR "line 1: '4294967296' is above 4294967295")
u32stream_case(NAME encode_very_long_number ARGS encode INPUT_TEXT "1\n\n123456789012345678901234567890" STATUS 1
  ERROR "line 3: '123456789012345678901234567890' is above 4294967295")
u32stream_case(NAME encode_not_a_number ARGS encode INPUT_TEXT "1 2 0x10" STATUS 1
  ERROR "line 1: '0x10' is not a decimal number")
u32stream_case(NAME encode_long_garbage_is_cut ARGS encode STATUS 1
  INPUT_TEXT "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
  ERROR "line 1: 'a{40}'\\.\\.\\. is not a decimal number$")
u32stream_case(NAME encode_nul_and_controls_escaped ARGS encode INPUT_TEXT "1\\x002 \\x1b\\x07" STATUS 1
  ERROR "line 1: '1\\\\x002' is not a decimal number$")
u32stream_case(NAME encode_reads_count_and_reference ARGS encode
  INPUT_TEXT "# count 3\n5\n7\n5\n# reference 99\n" EXPECT_BYTES "03000000 05000000 07000000 05000000 u32:99")
u32stream_case(NAME encode_reference_option_wins ARGS encode --reference 1
  INPUT_TEXT "# count 1\n5\n# reference 99\n" EXPECT_BYTES "01000000 05000000 01000000")
u32stream_case(NAME encode_count_disagrees ARGS encode INPUT_TEXT "# count 3\n5\n7\n" STATUS 1
  ERROR "'# count 3' on line 1, but the text holds 2 values$")
u32stream_case(NAME encode_value_after_reference ARGS encode INPUT_TEXT "5\n# reference 1\n7\n" STATUS 1
  ERROR "line 3: a value after the '# reference' line \\(line 2\\)")
u32stream_case(NAME encode_full_output ARGS encode INPUT_TEXT "1" STDOUT full STATUS 1
  ERROR "cannot write standard output: No space left on device")

# decode
u32stream_case(NAME decode ARGS decode INPUT "${three_values}"
  EXPECT "# count 3\n5\n7\n5\n# reference 2\n")
u32stream_case(NAME decode_piped ARGS decode PIPE INPUT "${three_values}"
  EXPECT "# count 3\n5\n7\n5\n# reference 2\n")
u32stream_case(NAME decode_short_piped ARGS decode PIPE INPUT "03000000 05000000 07000000 05000000" STATUS 1
  ERROR "input ends before the reference, after all 3 values")
u32stream_case(NAME decode_trailing_bytes ARGS decode INPUT "${three_values} 0102"
  EXPECT "# count 3\n5\n7\n5\n# reference 2\n"
  ERROR "warning: ignored 2 bytes after the reference$")
u32stream_case(NAME decode_short ARGS decode INPUT "03000000 05000000 07" STATUS 1
  ERROR "input ends after 1 of 3 values and 1 of the 4 bytes of the next")
u32stream_case(NAME decode_empty ARGS decode INPUT "" STATUS 1 ERROR "input is empty")
u32stream_case(NAME decode_every_digit_count
  ARGS decode INPUT "u32:11 u32:0 u32:9 u32:10 u32:99 u32:100 u32:65535 u32:999999999 u32:1000000000 u32:1234567890 u32:4294967294 u32:4294967295 u32:0"
  EXPECT "# count 11\n0\n9\n10\n99\n100\n65535\n999999999\n1000000000\n1234567890\n4294967294\n4294967295\n# reference 0\n")
# A file too short for its count fails from its length, before any output.
u32stream_case(NAME decode_short_file_fails_at_the_count ARGS decode INPUT "ffffffff 05000000 07000000" STATUS 1
  ERROR "input ends after 2 of 4294967295 values \\(expected at least 17179869188 bytes, found 12\\)$")
u32stream_case(NAME decode_short_file_inside_reference ARGS decode INPUT "01000000 05000000 0700" STATUS 1
  ERROR "input ends after 2 of the 4 bytes of the reference")
u32stream_case(NAME decode_full_output ARGS decode INPUT "${three_values}" STDOUT full STATUS 1
  ERROR "cannot write standard output: No space left on device")

# generate: the bytes are fixed by the arguments, on every machine.
u32stream_case(NAME generate_known_bytes ARGS generate --count 4 --distinct 2 --seed 7
  EXPECT_BYTES "04000000 6a0d4817 6a0d4817 c78cbc82 6a0d4817 02000000")
u32stream_case(NAME generate_sorted_in_range
  ARGS generate --count 6 --distinct 3 --min 100 --max 109 --order sorted
  EXPECT_BYTES "u32:6 u32:100 u32:100 u32:104 u32:104 u32:107 u32:107 u32:3")
u32stream_case(NAME generate_nothing ARGS generate --count 0 --distinct 0
  EXPECT_BYTES "00000000 00000000")
u32stream_case(NAME generate_every_value_of_a_range
  ARGS generate --count 3 --distinct 3 --min 4294967293 --order sorted
  EXPECT_BYTES "03000000 fdffffff feffffff ffffffff 03000000")
u32stream_case(NAME generate_outlier_known_bytes
  ARGS generate --count 5 --distinct 3 --seed 7 --layout outlier
  EXPECT_BYTES "05000000 00000000 00000000 5f598ff7 5f598ff7 60598ff7 03000000")
u32stream_case(NAME generate_clusters_known_bytes
  ARGS generate --count 6 --distinct 5 --min 100 --max 120 --seed 7 --layout clusters:2 --order sorted
  EXPECT_BYTES "u32:6 u32:106 u32:106 u32:107 u32:108 u32:119 u32:120 u32:5")
u32stream_case(NAME generate_outlier_no_room
  ARGS generate --count 9 --distinct 3 --min 5 --max 8 --layout outlier
  STATUS 2 ERROR "--layout outlier needs at least --distinct \\+ 2 values")
u32stream_case(NAME generate_clusters_too_many
  ARGS generate --count 9 --distinct 3 --layout clusters:4
  STATUS 2 ERROR "--layout clusters:C needs C from 1 to --distinct")
u32stream_case(NAME generate_bad_layout ARGS generate --count 1 --distinct 1 --layout clusters:two
  STATUS 2 ERROR "--layout clusters:C: 'two' is not a decimal number")
u32stream_case(NAME generate_distinct_above_count ARGS generate --count 2 --distinct 3
  STATUS 2 ERROR "--distinct is greater than --count")
u32stream_case(NAME generate_distinct_above_range ARGS generate --count 9 --distinct 3 --min 5 --max 6
  STATUS 2 ERROR "--distinct is greater than the number of values in")
u32stream_case(NAME generate_no_distinct ARGS generate --count 9 --distinct 0
  STATUS 2 ERROR "--distinct is 0 but --count is not")
u32stream_case(NAME generate_min_above_max ARGS generate --count 1 --distinct 1 --min 7 --max 6
  STATUS 2 ERROR "--min is greater than --max")
u32stream_case(NAME generate_bad_order ARGS generate --count 1 --distinct 1 --order shuffled
  STATUS 2 ERROR ".*shuffled")
u32stream_case(NAME generate_missing_count ARGS generate --distinct 1
  STATUS 2 ERROR ".*--count")

# info
u32stream_case(NAME info ARGS info INPUT "${three_values}"
  EXPECT "count: 3\nreference: 2\nminimum: 5\nmaximum: 7\ndistinct: 2\nbytes: 20\ntrailing bytes: 0\nreference equals distinct count: yes\n")
u32stream_case(NAME info_wrong_reference_and_trailing ARGS info
  INPUT "02000000 00000000 ffffffff 07000000 aabbcc"
  EXPECT "count: 2\nreference: 7\nminimum: 0\nmaximum: 4294967295\ndistinct: 2\nbytes: 16\ntrailing bytes: 3\nreference equals distinct count: no\n")
u32stream_case(NAME info_no_values ARGS info INPUT "00000000 00000000"
  EXPECT "count: 0\nreference: 0\nminimum: none\nmaximum: none\ndistinct: 0\nbytes: 8\ntrailing bytes: 0\nreference equals distinct count: yes\n")
u32stream_case(NAME info_short ARGS info INPUT "02000000 00000000 ffffffff" STATUS 1
  ERROR "input ends before the reference, after all 2 values")
u32stream_case(NAME info_short_file_fails_at_the_count ARGS info INPUT "ffffffff 05000000 07" STATUS 1
  ERROR "input ends after 1 of 4294967295 values and 1 of the 4 bytes of the next \\(expected at least 17179869188 bytes, found 9\\)$")
u32stream_case(NAME info_short_piped ARGS info PIPE INPUT "ffffffff 05000000 07" STATUS 1
  ERROR "input ends after 1 of 4294967295 values and 1 of the 4 bytes of the next")

# usage
u32stream_case(NAME version ARGS --version EXPECT "u32stream ${PROJECT_VERSION}\n")
u32stream_case(NAME no_subcommand STATUS 2
  ERROR "no subcommand; expected encode, decode, generate or info \\(see 'u32stream --help'\\)$")
u32stream_case(NAME unknown_subcommand ARGS gen --count 1 STATUS 2
  ERROR "unknown subcommand 'gen'; expected encode, decode, generate or info \\(see 'u32stream --help'\\)$")
u32stream_case(NAME option_before_subcommand ARGS --count 5 generate --distinct 1 STATUS 2
  ERROR "'--count' belongs after 'generate': .*\\(see 'u32stream generate --help'\\)$")
u32stream_case(NAME unknown_option_before_subcommand ARGS --colour generate STATUS 2
  ERROR "unknown option '--colour' before the subcommand")
u32stream_case(NAME subcommand_error_points_at_its_help ARGS decode extra STATUS 2
  ERROR ".*extra \\(see 'u32stream decode --help'\\)$")
u32stream_case(NAME help_full_output ARGS generate --help STDOUT full STATUS 1
  ERROR "cannot write standard output: No space left on device$")
u32stream_case(NAME version_closed_output ARGS --version STDOUT closed STATUS 1
  ERROR "cannot write standard output: ")
u32stream_case(NAME help_broken_pipe ARGS --help STDOUT broken_pipe STATUS 141 SILENT POSIX_ONLY)
u32stream_case(NAME generate_broken_pipe ARGS generate --count 10000000 --distinct 3
  STDOUT broken_pipe STATUS 141 SILENT POSIX_ONLY)

# Every numeric option is read in base 10 and checked against its range:
# rows of name, value as given, and the value taken (empty: refused).
set(u32_range "from 0 to 4294967295 \\(see 'u32stream encode --help'\\)$")
foreach(row IN ITEMS
    "zero|0|0" "octal_looking|010|10" "leading_zeros|0000004294967295|4294967295"
    "eight|08|8" "largest|4294967295|4294967295" "one_too_many|4294967296|"
    "far_too_many|99999999999999999999999|" "hex|0x10|" "minus|-1|" "plus|+1|"
    "minus_zero|-0|" "leading_blank| 1|" "trailing_blank|1 |" "empty|''|"
    "exponent|1e3|" "tab|1<tab>|")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 value)
  list(GET row 2 taken)
  string(REPLACE "<tab>" "\\\\x09" shown "${value}")
  string(REPLACE "''" "" shown "${shown}")
  string(REPLACE "+" "\\+" shown "${shown}")
  string(REPLACE "<tab>" "\t" value "${value}")
  if(taken STREQUAL "")
    u32stream_case(NAME reference_option_${name} ARGS encode --reference "${value}"
      INPUT_TEXT "" STATUS 2 ERROR "--reference: '${shown}' is not a decimal number ${u32_range}")
  else()
    u32stream_case(NAME reference_option_${name} ARGS encode --reference "${value}"
      INPUT_TEXT "" EXPECT_BYTES "00000000 u32:${taken}")
  endif()
endforeach()
u32stream_case(NAME count_option_is_decimal ARGS generate --count 08 --distinct 1 --min 7 --max 7
  EXPECT_BYTES "u32:8 u32:7 u32:7 u32:7 u32:7 u32:7 u32:7 u32:7 u32:7 u32:1")
u32stream_case(NAME min_max_options_are_decimal ARGS generate --count 1 --distinct 1 --min 0100 --max 0100
  EXPECT_BYTES "u32:1 u32:100 u32:1")
u32stream_case(NAME count_option_empty ARGS generate --count '' --distinct 0 STATUS 2
  ERROR "--count: '' is not a decimal number from 0 to 4294967295")
u32stream_case(NAME distinct_option_hex ARGS generate --count 1 --distinct 0x1 STATUS 2
  ERROR "--distinct: '0x1' is not a decimal number from 0 to 4294967295")
u32stream_case(NAME seed_option_largest ARGS generate --count 0 --distinct 0 --seed 18446744073709551615
  EXPECT_BYTES "00000000 00000000")
u32stream_case(NAME seed_option_one_too_many ARGS generate --count 1 --distinct 1 --seed 18446744073709551616
  STATUS 2 ERROR "--seed: '18446744073709551616' is not a decimal number from 0 to 18446744073709551615")
u32stream_case(NAME seed_option_negative ARGS generate --count 1 --distinct 1 --seed -1
  STATUS 2 ERROR "--seed: '-1' is not a decimal number from 0 to 18446744073709551615")

# Generated streams agree with info, survive decode | encode, and give
# range-estimate their reference.
add_test(NAME u32stream.round_trip
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/round_trip.sh
          $<TARGET_FILE:u32stream> $<TARGET_FILE:range-estimate>)
set_tests_properties(u32stream.round_trip PROPERTIES TIMEOUT 120 LABELS e2e)

# Out-of-memory messages, under ulimit -v, natively only: neither an
# emulator nor the sanitizers' shadow memory fits under such a limit.
if(NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  set(limited_characterize "")
  if(TARGET range-characterize)
    set(limited_characterize $<TARGET_FILE:range-characterize>)
  endif()
  add_test(NAME u32stream.memory_limit
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/memory_limit.sh $<TARGET_FILE:u32stream>
                   ${limited_characterize})
  set_tests_properties(u32stream.memory_limit PROPERTIES TIMEOUT 120 LABELS e2e)
endif()

# Threads sized by the CPUs a program may run on, under taskset.
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND TARGET range-characterize)
  add_test(NAME u32stream.thread_count
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/thread_count.sh $<TARGET_FILE:u32stream>
                   $<TARGET_FILE:range-characterize>)
  set_tests_properties(u32stream.thread_count PROPERTIES TIMEOUT 120 LABELS e2e)
endif()

# Progress bar and binary-to-terminal refusal, under a pseudo-terminal.
find_program(SCRIPT_PROGRAM script)
if(SCRIPT_PROGRAM AND NOT WIN32)
  add_test(NAME u32stream.terminal
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal.sh $<TARGET_FILE:u32stream>)
  set_tests_properties(u32stream.terminal PROPERTIES TIMEOUT 120 LABELS e2e)
  foreach(subcommand IN ITEMS decode info)
    add_test(NAME u32stream.${subcommand}_terminal_input
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal_input.sh
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:u32stream> ${subcommand})
    set_tests_properties(u32stream.${subcommand}_terminal_input PROPERTIES TIMEOUT 60 LABELS e2e)
  endforeach()
endif()

# Both scripts start the programs themselves, so they get the emulator too.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator_command)
  foreach(script_test IN ITEMS u32stream.round_trip u32stream.terminal)
    if(TEST ${script_test})
      set_property(TEST ${script_test} APPEND PROPERTY ENVIRONMENT "EMULATOR=${emulator_command}")
    endif()
  endforeach()
endif()

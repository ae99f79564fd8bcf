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
  ERROR "line 1: 'a{40}\\.\\.\\.' is not a decimal number$")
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

# usage
u32stream_case(NAME version ARGS --version EXPECT "u32stream ${PROJECT_VERSION}\n")
u32stream_case(NAME no_subcommand STATUS 2 ERROR "A subcommand is required")
u32stream_case(NAME negative_reference ARGS encode --reference -1 INPUT_TEXT "1" STATUS 2
  ERROR ".*--reference")
u32stream_case(NAME reference_above_range ARGS encode --reference 4294967296 INPUT_TEXT "1"
  STATUS 2 ERROR ".*--reference")

# Generated streams agree with info, survive decode | encode, and give
# range-estimate their reference.
add_test(NAME u32stream.round_trip
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/round_trip.sh
          $<TARGET_FILE:u32stream> $<TARGET_FILE:range-estimate>)
set_tests_properties(u32stream.round_trip PROPERTIES TIMEOUT 120 LABELS e2e)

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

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
  ERROR "line 1: '0x' is not a decimal number$")
u32stream_case(NAME encode_long_garbage_is_cut ARGS encode STATUS 1
  INPUT_TEXT "1111111111111111111111111111111111111111111111111111111111111111111a"
  ERROR "line 1: '1{40}'\\.\\.\\. is not a decimal number$")
u32stream_case(NAME encode_nul_and_controls_escaped ARGS encode INPUT_TEXT "1\\x002 \\x1b\\x07" STATUS 1
  ERROR "line 1: '1\\\\x00' is not a decimal number$")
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
u32stream_case(NAME decode ARGS decode BOTH_WAYS INPUT "${three_values}" BINARY_STDOUT
  EXPECT "# count 3\n5\n7\n5\n# reference 2\n")
u32stream_case(NAME decode_short_piped ARGS decode PIPE INPUT "03000000 05000000 07000000 05000000" STATUS 1
  ERROR "input ends before the reference, after all 3 values")
u32stream_case(NAME decode_trailing_bytes ARGS decode INPUT "${three_values} 0102" BINARY_STDOUT
  EXPECT "# count 3\n5\n7\n5\n# reference 2\n"
  ERROR "warning: ignored 2 bytes after the reference$")
u32stream_case(NAME decode_short ARGS decode INPUT "03000000 05000000 07" STATUS 1
  ERROR "input ends after 1 of 3 values and 1 of the 4 bytes of the next")
u32stream_case(NAME decode_empty ARGS decode INPUT "" STATUS 1 ERROR "input is empty")
u32stream_case(NAME decode_every_digit_count BINARY_STDOUT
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
  STATUS 2 ERROR "--layout clusters:C: 'two' is not a decimal number from 1 to --distinct \\(see")
u32stream_case(NAME generate_distinct_above_count ARGS generate --count 2 --distinct 3
  STATUS 2 ERROR "--distinct is greater than --count: .*; found --distinct 3 and --count 2 \\(see")
u32stream_case(NAME generate_distinct_above_range ARGS generate --count 9 --distinct 3 --min 5 --max 6
  STATUS 2 ERROR "--distinct is greater than the number of values in")
u32stream_case(NAME generate_no_distinct ARGS generate --count 9 --distinct 0
  STATUS 2 ERROR "--distinct is 0 but --count is not")
u32stream_case(NAME generate_min_above_max ARGS generate --count 1 --distinct 1 --min 7 --max 6
  STATUS 2 ERROR "--min is greater than --max")
u32stream_case(NAME generate_bad_order ARGS generate --count 1 --distinct 1 --order shuffled
  STATUS 2 ERROR "--order: 'shuffled' is not one of random, sorted, runs \\(see 'u32stream generate --help'\\)$")
u32stream_case(NAME generate_missing_count ARGS generate --distinct 1
  STATUS 2 ERROR "missing --count, which is required \\(see 'u32stream generate --help'\\)$")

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

# Raw arrays and info --check, the same from a file and from a pipe: a
# file is streamed or refused from its length, a pipe is held.
set(info_of_three "count: 3\nreference: 2\nminimum: 5\nmaximum: 7\ndistinct: 2\nbytes: 20\n")
foreach(way IN ITEMS file pipe)
  if(way STREQUAL "pipe")
    set(pipe PIPE)
  else()
    set(pipe "")
  endif()
  u32stream_case(NAME encode_raw_${way} ARGS encode --input raw ${pipe}
    INPUT "05000000 07000000 05000000" EXPECT_BYTES "${three_values}")
  u32stream_case(NAME encode_raw_reference_${way} ARGS encode --input raw --reference 9 ${pipe}
    INPUT "00000000 ffffffff" EXPECT_BYTES "02000000 00000000 ffffffff 09000000")
  u32stream_case(NAME encode_raw_empty_${way} ARGS encode --input raw ${pipe}
    INPUT "" EXPECT_BYTES "00000000 00000000")
  foreach(reference IN ITEMS counted given)
    if(reference STREQUAL "given")
      set(reference_args --reference 1)
    else()
      set(reference_args "")
    endif()
    u32stream_case(NAME encode_raw_odd_length_${reference}_${way}
      ARGS encode --input raw ${reference_args} ${pipe} INPUT "05000000 070000" STATUS 1
      ERROR "raw input is 7 bytes, not a whole number of 4-byte values \\(3 bytes left over\\)$")
  endforeach()
  u32stream_case(NAME encode_raw_one_byte_${way} ARGS encode --input raw ${pipe} INPUT "05" STATUS 1
    ERROR "raw input is 1 byte, not a whole number of 4-byte values \\(1 byte left over\\)$")
  u32stream_case(NAME encode_raw_full_output_${way} ARGS encode --input raw --reference 1 ${pipe}
    INPUT "05000000" STDOUT full STATUS 1
    ERROR "cannot write standard output: No space left on device")

  u32stream_case(NAME decode_raw_${way} ARGS decode --output raw ${pipe}
    INPUT "${three_values}" EXPECT_BYTES "05000000 07000000 05000000")
  u32stream_case(NAME decode_raw_no_values_${way} ARGS decode --output raw ${pipe}
    INPUT "00000000 00000000" EXPECT "")
  u32stream_case(NAME decode_raw_trailing_bytes_${way} ARGS decode --output raw ${pipe}
    INPUT "${three_values} 0102" EXPECT_BYTES "05000000 07000000 05000000"
    ERROR "warning: ignored 2 bytes after the reference$")
  # Nothing of a short stream is written, from a pipe as from a file.
  u32stream_case(NAME decode_raw_short_${way} ARGS decode --output raw ${pipe}
    INPUT "03000000 05000000 07000000 05000000" STATUS 1
    ERROR "input ends before the reference, after all 3 values")
  u32stream_case(NAME decode_raw_full_output_${way} ARGS decode --output raw ${pipe}
    INPUT "${three_values}" STDOUT full STATUS 1
    ERROR "cannot write standard output: No space left on device")

  u32stream_case(NAME info_check_right_${way} ARGS info --check ${pipe} INPUT "${three_values}"
    EXPECT "${info_of_three}trailing bytes: 0\nreference equals distinct count: yes\n")
  u32stream_case(NAME info_check_wrong_reference_${way} ARGS info --check ${pipe}
    INPUT "03000000 05000000 07000000 05000000 05000000" STATUS 1
    EXPECT "count: 3\nreference: 5\nminimum: 5\nmaximum: 7\ndistinct: 2\nbytes: 20\ntrailing bytes: 0\nreference equals distinct count: no\n"
    ERROR "the reference is 5, but the stream holds 2 distinct values$")
  # --check stops at the first trailing byte: a file's length says how
  # many trail it, a pipe is read no further.
  if(way STREQUAL "pipe")
    set(at_least "at least ")
  else()
    set(at_least "")
  endif()
  u32stream_case(NAME info_check_trailing_${way} ARGS info --check ${pipe} INPUT "${three_values} 0102030405"
    EXPECT "${info_of_three}trailing bytes: ${at_least}5\nreference equals distinct count: yes\n"
    STATUS 1 ERROR "${at_least}5 bytes trail the stream$")
  u32stream_case(NAME info_check_one_trailing_byte_${way} ARGS info --check ${pipe} INPUT "${three_values} 01"
    EXPECT "${info_of_three}trailing bytes: ${at_least}1\nreference equals distinct count: yes\n"
    STATUS 1 ERROR "${at_least}1 byte trails the stream$")
  # A broken stream fails with the same status, and its own message.
  u32stream_case(NAME info_check_short_${way} ARGS info --check ${pipe} INPUT "03000000 05000000" STATUS 1
    ERROR "input ends after 1 of 3 values")
endforeach()
u32stream_case(NAME encode_bad_input_form ARGS encode --input binary INPUT "" STATUS 2
  ERROR "--input: 'binary' is not one of text, raw \\(see 'u32stream encode --help'\\)$")
# A value is shown quoted and escaped, as every value in a message is.
u32stream_case(NAME encode_input_form_quoted ARGS encode --input "it's" INPUT "" STATUS 2
  ERROR "--input: 'it\\\\x27s' is not one of text, raw \\(see 'u32stream encode --help'\\)$")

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
  ERROR "unexpected argument 'extra' \\(see 'u32stream decode --help'\\)$")
u32stream_case(NAME subcommand_help_full_output ARGS generate --help STDOUT full STATUS 1
  ERROR "cannot write standard output: No space left on device$")
# The project's own words for what getopt_long finds wrong.
set(encode_hint "\\(see 'u32stream encode --help'\\)$")
u32stream_case(NAME unexpected_arguments_in_order ARGS encode -- --reference 5 STATUS 2
  ERROR "unexpected arguments '--reference', '5' ${encode_hint}")
u32stream_case(NAME unknown_option_in_subcommand ARGS encode 5 --bogus STATUS 2
  ERROR "unknown option '--bogus' ${encode_hint}")
u32stream_case(NAME value_missing ARGS encode --reference STATUS 2
  ERROR "--reference: the value is missing. expected N ${encode_hint}")
u32stream_case(NAME empty_value_after_equals ARGS encode --reference= INPUT_TEXT "" STATUS 2
  ERROR "--reference: '' is not a decimal number from 0 to 4294967295 ${encode_hint}")
u32stream_case(NAME option_given_twice ARGS encode --reference 1 --reference 2 STATUS 2
  ERROR "--reference is given more than once. expected it once ${encode_hint}")
u32stream_case(NAME two_options ARGS encode --help --version STATUS 2
  ERROR "'--version' after '--help': give one option alone ${encode_hint}")
u32stream_case(NAME subcommand_version ARGS encode --version EXPECT "u32stream ${PROJECT_VERSION}\n")
u32stream_case(NAME subcommand_help ARGS info --help
  EXPECT_REGEX "^Usage: u32stream info \\[OPTION\\]\\.\\.\\.\nPrint a stream's count.*\n")
# One table makes the parse and --help: the choices and defaults are listed.
u32stream_case(NAME generate_help_lists_choices ARGS generate --help
  EXPECT_REGEX "\n +--order=NAME +Order of the values \\(random, sorted, runs. default: random\\)\\.\n")

# getopt_long's command line, as coreutils' programs take it: rows of the
# case's name, the arguments, and the bytes written.
foreach(row IN ITEMS
    "unique_prefix|encode --ref 5|00000000 05000000"
    "value_after_equals|encode --reference=5|00000000 05000000"
    "prefix_and_equals|generate --cou=1 --dis 1 --mi=7 --ma 7 --or=sorted|u32:1 u32:7 u32:1"
    "choice_after_equals|generate --count=2 --distinct=1 --min=3 --max=3 --layout=spread|u32:2 u32:3 u32:3 u32:1")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 arguments)
  list(GET row 2 bytes)
  separate_arguments(arguments)
  u32stream_case(NAME ${name} ARGS ${arguments} INPUT_TEXT "" EXPECT_BYTES "${bytes}")
endforeach()
u32stream_case(NAME short_help ARGS encode -h
  EXPECT_REGEX "^Usage: u32stream encode \\[OPTION\\]\\.\\.\\.\n")
u32stream_case(NAME help_prefix ARGS --he EXPECT_REGEX "^Usage: u32stream SUBCOMMAND \\[OPTION\\]\\.\\.\\.\n")
# Rows of the case's name, the arguments, and the message.
foreach(row IN ITEMS
    "ambiguous_prefix|generate --count 1 --distinct 1 --m 5|ambiguous option '--m': it could be --min or --max|generate"
    "ambiguous_prefix_with_value|generate --count 1 --distinct 1 --m=5|ambiguous option '--m': it could be --min or --max|generate"
    "check_given_twice|info --check --check|--check is given more than once. expected it once|info"
    "prefix_given_twice|generate --count 1 --co 2 --distinct 1|--count is given more than once. expected it once|generate"
    "flag_given_a_value|info --check=yes|--check takes no value. found 'yes'|info"
    "short_help_and_version|encode -h --version|'--version' after '-h': give one option alone|encode"
    "unknown_short_option|decode -x|unknown option '-x'|decode")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 arguments)
  list(GET row 2 message)
  list(GET row 3 subcommand)
  separate_arguments(arguments)
  u32stream_case(NAME ${name} ARGS ${arguments} INPUT "" STATUS 2
    ERROR "${message} \\(see 'u32stream ${subcommand} --help'\\)$")
endforeach()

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
script_test(NAME u32stream.round_trip TIMEOUT 120 LABELS e2e
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/round_trip.sh
          $<TARGET_FILE:u32stream> $<TARGET_FILE:range-estimate>)

# Raw arrays against numpy's own tofile() and fromfile(), and the estimate
# and reference against its min, max and unique; Debian's python3-numpy.
script_test(NAME u32stream.numpy_arrays TIMEOUT 300 LABELS e2e
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/numpy_arrays.py
          $<TARGET_FILE:u32stream> $<TARGET_FILE:range-estimate>)

# info --check on input that never ends stops at its first trailing byte.
if(NOT WIN32)
  script_test(NAME u32stream.endless_input TIMEOUT 120 LABELS e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/endless_input.sh $<TARGET_FILE:u32stream>)
endif()

# Out-of-memory messages, under ulimit -v, natively only: neither an
# emulator nor the sanitizers' shadow memory fits under such a limit.
if(NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  set(limited_characterize "")
  if(TARGET range-characterize)
    set(limited_characterize $<TARGET_FILE:range-characterize>)
  endif()
  script_test(NAME u32stream.memory_limit TIMEOUT 120 LABELS e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/memory_limit.sh $<TARGET_FILE:u32stream>
                   ${limited_characterize})
  if(TARGET range-characterize)
    script_test(NAME u32stream.memory_sweep TIMEOUT 600 LABELS e2e
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/memory_sweep.sh $<TARGET_FILE:u32stream>
                     $<TARGET_FILE:range-characterize>)
  endif()
endif()

# Threads sized by the CPUs a program may run on, under taskset.
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING AND TARGET range-characterize)
  script_test(NAME u32stream.thread_count TIMEOUT 120 LABELS e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/thread_count.sh $<TARGET_FILE:u32stream>
                   $<TARGET_FILE:range-characterize>)
  script_test(NAME u32stream.same_output TIMEOUT 120 LABELS e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/same_output.sh $<TARGET_FILE:u32stream>)
  script_test(NAME u32stream.early_error TIMEOUT 60 LABELS e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/early_error.sh $<TARGET_FILE:u32stream>)
  script_test(NAME u32stream.cut_input TIMEOUT 120 LABELS e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/cut_input.sh $<TARGET_FILE:u32stream>)
endif()
# encode into a file written at its end: the same bytes as into a pipe, and
# the file as it was after any failure.
# Under ulimit -v natively only, as memory_limit.sh.
if(NOT WIN32)
  set(encode_memory_limit "")
  if(NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    set(encode_memory_limit memory)
  endif()
  script_test(NAME u32stream.encode_into_file TIMEOUT 300 LABELS e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/encode_into_file.sh $<TARGET_FILE:u32stream>
                   ${encode_memory_limit})
  # Windows sets no file-size limit.
  script_test(NAME file_size_limit TIMEOUT 120 LABELS e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/file_size_limit.sh $<TARGET_FILE:u32stream>
                   $<TARGET_FILE:range-estimate>)
endif()
# Every threaded path of the tools on small inputs, which the tsan preset
# runs by its label.
if(TARGET range-characterize)
  script_test(NAME u32stream.threaded_tools TIMEOUT 300 LABELS "e2e;threads"
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/threaded_tools.sh $<TARGET_FILE:u32stream>
                   $<TARGET_FILE:range-characterize>)
endif()

# Progress bar and binary-to-terminal refusal, under a pseudo-terminal.
find_program(SCRIPT_PROGRAM script)
if(SCRIPT_PROGRAM AND NOT WIN32)
  script_test(NAME u32stream.terminal TIMEOUT 120 LABELS e2e
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal.sh $<TARGET_FILE:u32stream>)
  # Rows of the test's name and the arguments, '|' between them.
  foreach(row IN ITEMS "decode|decode" "info|info" "encode_raw|encode|--input|raw")
    string(REPLACE "|" ";" row "${row}")
    list(POP_FRONT row name)
    add_test(NAME u32stream.${name}_terminal_input
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/terminal_input.sh
                     ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:u32stream> ${row})
    set_tests_properties(u32stream.${name}_terminal_input PROPERTIES TIMEOUT 60 LABELS e2e)
  endforeach()
endif()


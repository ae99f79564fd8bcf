# End-to-end cases: standard input, expected standard output and exit status.
# Inputs are hex fields, least significant byte first (see run_case.sh).

# Well-formed streams.
range_estimate_case(NAME count_zero INPUT "00000000 07000000"
  EXPECT "Out: 0.00\nCorrect: 7\n")
range_estimate_case(NAME three_values BOTH_WAYS INPUT "03000000 05000000 07000000 05000000 02000000"
  EXPECT "Out: 3.00\nCorrect: 2\n")
range_estimate_case(NAME two_values_wide_apart INPUT "02000000 0a000000 1e000000 02000000"
  EXPECT "Out: 2.00\nCorrect: 2\n")
range_estimate_case(NAME reference_all_ones INPUT "01000000 05000000 ffffffff"
  EXPECT "Out: 1.00\nCorrect: 4294967295\n")
# CR, LF and Ctrl-Z bytes, the ones a text-mode reader would mangle, also in
# the last field.
range_estimate_case(NAME control_bytes_read_exactly
  INPUT "03000000 1a000000 0d0a0000 0a0d1a1a 1a0d0a00"
  EXPECT "Out: 3.00\nCorrect: 658714\n")
range_estimate_case(NAME trailing_bytes_ignored INPUT "01000000 05000000 09000000 ffffff"
  EXPECT "Out: 1.00\nCorrect: 9\n")
range_estimate_case(NAME values_all_above_0x0fffffff
  INPUT "05000000 00a3e111 00a3e111 00a3e111 00a3e111 00a3e111 05000000"
  EXPECT "Out: 1.00\nCorrect: 5\n")
range_estimate_case(NAME zero_and_max_do_not_wrap INPUT "02000000 00000000 ffffffff 02000000"
  EXPECT "Out: 2.00\nCorrect: 2\n")

# Streams longer than one read, and cut where a read ends.
range_estimate_case(NAME across_blocks BOTH_WAYS
  INPUT "u32:262145 zeros:1048572 05000000 ffffffff u32:3"
  EXPECT "Out: 262145.00\nCorrect: 3\n")
range_estimate_case(NAME cut_at_256_kib STATUS 1 INPUT "u32:65536 zeros:262140"
  ERROR "input ends after 65535 of 65536 values")
range_estimate_case(NAME cut_at_1_mib BOTH_WAYS STATUS 1 INPUT "u32:262144 zeros:1048572"
  ERROR "input ends after 262143 of 262144 values")

# Short streams: one line on standard error, nothing on standard output.
range_estimate_case(NAME empty STATUS 1 INPUT ""
  ERROR "input is empty. expected a 4-byte value count")  # CMake lists split at ";"
range_estimate_case(NAME one_byte STATUS 1 INPUT "03"
  ERROR "input ends after 1 of the 4 bytes of the value count")
range_estimate_case(NAME three_bytes STATUS 1 INPUT "030000"
  ERROR "input ends after 3 of the 4 bytes of the value count")
range_estimate_case(NAME ends_among_values STATUS 1 INPUT "04000000 05000000 07000000"
  ERROR "input ends after 2 of 4 values \\(expected at least 24 bytes, found 12\\)")
range_estimate_case(NAME partial_value STATUS 1 INPUT "04000000 05000000 0700"
  ERROR "input ends after 1 of 4 values and 2 of the 4 bytes of the next")
range_estimate_case(NAME missing_reference STATUS 1 INPUT "02000000 05000000 07000000"
  ERROR "input ends before the reference, after all 2 values")
range_estimate_case(NAME partial_reference STATUS 1 INPUT "02000000 05000000 07000000 0200"
  ERROR "input ends after 2 of the 4 bytes of the reference")
# Must end at once rather than try four billion reads.
range_estimate_case(NAME largest_count_no_values STATUS 1 INPUT "ffffffff" TIMEOUT 5
  ERROR "input ends after 0 of 4294967295 values")

# Broken standard streams.
range_estimate_case(NAME stdin_closed STATUS 1 STDIN closed POSIX_ONLY
  ERROR "cannot read standard input: ")
range_estimate_case(NAME stdin_directory STATUS 1 STDIN directory POSIX_ONLY
  ERROR "cannot read standard input: Is a directory")

# The command line. With any argument, standard input (a well-formed stream
# here) is never read, so standard output holds only the answer asked for.
set(example ${PROJECT_SOURCE_DIR}/examples/three-values.u32)
set(any_stream "00000000 07000000")
range_estimate_case(NAME help ARGS --help INPUT "${any_stream}"
  EXPECT_REGEX "^Usage: range-estimate < STREAM\n.*Exit status: .*man range-estimate")
range_estimate_case(NAME help_short ARGS -h INPUT "${any_stream}"
  EXPECT_REGEX "^Usage: range-estimate < STREAM\n")
range_estimate_case(NAME version ARGS --version INPUT "${any_stream}"
  EXPECT "range-estimate ${PROJECT_VERSION}\n")
range_estimate_case(NAME unknown_option ARGS --verbose INPUT "${any_stream}" STATUS 2
  ERROR "unknown option '--verbose'.*see 'range-estimate --help'")
range_estimate_case(NAME unexpected_argument ARGS stream.u32 INPUT "${any_stream}" STATUS 2
  ERROR "unexpected argument 'stream.u32': .*standard input.*see 'range-estimate --help'")
range_estimate_case(NAME file_argument ARGS ${example} INPUT "${any_stream}" STATUS 2
  ERROR "unexpected argument '.*three-values.u32'.* run range-estimate < '.*three-values.u32' \\(see")
range_estimate_case(NAME argument_after_help ARGS --help extra INPUT "${any_stream}" STATUS 2
  ERROR "unexpected argument 'extra'")
range_estimate_case(NAME two_arguments ARGS ${example} ${example} INPUT "${any_stream}"
  STATUS 2 ERROR "unexpected argument '.*three-values.u32'")
range_estimate_case(NAME two_options ARGS --help --version INPUT "${any_stream}" STATUS 2
  ERROR "'--version' after '--help': give one option alone \\(see 'range-estimate --help'\\)$")
# A file's name is shown whole, however long, so that the command works.
set(long_folder ${CMAKE_CURRENT_BINARY_DIR}/a-folder-whose-name-is-long-enough-to-pass-64-bytes-alone)
file(WRITE ${long_folder}/stream.u32 "")
string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" long_pattern "${long_folder}/stream.u32")
range_estimate_case(NAME long_file_argument ARGS ${long_folder}/stream.u32 INPUT "${any_stream}"
  STATUS 2 ERROR "unexpected argument '${long_pattern}': .* run range-estimate < '${long_pattern}' \\(see 'range-estimate --help'\\)$")
# The command suggested for a file is one a POSIX shell runs as it is: the
# name single-quoted, a quote in it as '\'', a byte outside printable ASCII
# as $'\xNN' (which bash reads; Debian's dash does not yet). Each row: the
# case, the file's name, the name as the message first shows it and as the
# command's word (both as patterns), and the shell the command is pasted
# into, in the folder the case runs in.
set(named_folder ${CMAKE_CURRENT_BINARY_DIR}/named-streams)
set(named_rows "spaced|a b.u32|a b.u32|a b.u32|sh"
               "quoted|it's.u32|it\\\\x27s.u32|it'\\\\''s.u32|sh")
if(NOT WIN32)
  # Windows hands a program its arguments in the system's code page, not
  # as the UTF-8 bytes here.
  list(APPEND named_rows "accented|café.u32|caf\\\\xc3\\\\xa9.u32|caf'\\$'\\\\xc3\\\\xa9''.u32|bash")
endif()
foreach(row IN LISTS named_rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 file)
  list(GET row 2 shown)
  list(GET row 3 word)
  list(GET row 4 shell)
  file(MAKE_DIRECTORY ${named_folder})
  file(COPY_FILE ${example} "${named_folder}/${file}")
  range_estimate_case(NAME ${name}_file_argument ARGS "${named_folder}/${file}"
    INPUT "${any_stream}" STATUS 2
    ERROR "unexpected argument '.*/named-streams/${shown}': .* run range-estimate < '.*/named-streams/${word}' \\(see 'range-estimate --help'\\)$")
  if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME range-estimate.${name}_suggestion_runs
      COMMAND ${shell} -c [[
        message=$("$0" "$1" 2>&1 < /dev/null) && exit 1
        command=${message#*; run }
        command=${command% (see *}
        answer=$(PATH=$(dirname "$0"):$PATH; eval "$command") &&
          [ "$answer" = "$(printf 'Out: 3.00\nCorrect: 2')" ] ||
          { echo "'$command' gave: $answer"; exit 1; }
      ]] $<TARGET_FILE:range-estimate> "${file}")
    set_tests_properties(range-estimate.${name}_suggestion_runs PROPERTIES
      WORKING_DIRECTORY ${named_folder} TIMEOUT 60 LABELS e2e)
  endif()
endforeach()

# A 5-value stream cut at every byte offset fails; whole, it succeeds.
set(five_values "050000000a000000140000001e000000280000003200000005000000")
foreach(cut RANGE 0 27)
  math(EXPR hex_length "${cut} * 2")
  string(SUBSTRING "${five_values}" 0 ${hex_length} head)
  range_estimate_case(NAME five_values_cut_at_${cut} INPUT "${head}" STATUS 1)
endforeach()
range_estimate_case(NAME five_values_whole INPUT "${five_values}"
  EXPECT "Out: 5.00\nCorrect: 5\n")

# A terminal on standard input is refused at once instead of waited on.
find_program(SCRIPT_PROGRAM script)
if(SCRIPT_PROGRAM AND NOT WIN32)
  add_test(NAME range-estimate.terminal_input
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/terminal_input.sh
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:range-estimate>)
  set_tests_properties(range-estimate.terminal_input PROPERTIES TIMEOUT 60 LABELS e2e)
endif()

# No heap: checked with valgrind where it can run (not under sanitizers).
if(NOT CMAKE_CROSSCOMPILING AND NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
  find_program(VALGRIND_PROGRAM valgrind)
  if(NOT VALGRIND_PROGRAM)
    missing_dependency(valgrind valgrind "the no-heap test is")
  endif()
  add_test(NAME range-estimate.no_heap
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/no_heap.sh $<TARGET_FILE:range-estimate>)
  set_tests_properties(range-estimate.no_heap PROPERTIES TIMEOUT 120 LABELS e2e)
endif()

# End-to-end cases for range-characterize; see ToolCase.cmake. The scripted
# checks (rebuilding CSV rows, threads, files, plots) are at the end.
function(range_characterize_case)
  tool_case(TARGET range-characterize ${ARGN})
endfunction()

set(small_grid_table "estimate / reference over 3 trials a row, 2 values per distinct value, seed 1
shape     distinct  count  median    p5   p95   max
outlier          1      2  skipped: outlier needs at least 2 distinct values
outlier          2      4    2.00  2.00  2.00  2.00
outlier          4      8    2.00  2.00  2.00  2.00
dense            1      2    1.00  1.00  1.00  1.00
dense            2      4    1.00  1.00  1.00  1.00
dense            4      8    1.00  1.00  1.00  1.00
spread16         1      2    1.00  1.00  1.00  1.00
spread16         2      4    2.00  2.00  2.00  2.00
spread16         4      8    2.00  2.00  2.00  2.00
")
range_characterize_case(NAME small_grid
  ARGS --max-distinct 4 --trials 3 --ratio 2 --shapes outlier,dense,spread16
  EXPECT "${small_grid_table}")
# Unique prefixes of the options, with "=" or without.
range_characterize_case(NAME small_grid_prefixes
  ARGS --max-d=4 --tri 3 --ra=2 --sh outlier,dense,spread16
  EXPECT "${small_grid_table}")
range_characterize_case(NAME short_help ARGS -h
  EXPECT_REGEX "^Usage: range-characterize \\[OPTION\\]\\.\\.\\. \\[FILE\\]\\.\\.\\.\n")
# After "--" every argument is a stream file, however it looks: here one
# named "--bogus" makes --trials a grid option given with files.
range_characterize_case(NAME options_end ARGS --trials 2 -- --bogus STATUS 2
  ERROR "--trials applies to the grid of generated streams, not to stream files \\(see")
range_characterize_case(NAME version ARGS --version
  EXPECT "range-characterize ${PROJECT_VERSION}\n")

# Usage errors: exit 2 with one line that says what was expected.
foreach(row IN ITEMS
    "not_power_of_two|--max-distinct 1000|--max-distinct: 1000 is not a power of two"
    "max_distinct_zero|--max-distinct 0|--max-distinct: '0' is not a decimal number from 1 to 16777216"
    "max_distinct_too_large|--max-distinct 33554432|--max-distinct: '33554432' is not a decimal number from 1 to 16777216"
    "ratio_zero|--ratio 0|--ratio: '0' is not a decimal number from 1 to 4294967295"
    "streams_too_long|--ratio 257 --max-distinct 16777216|--ratio 257 with --max-distinct 16777216 asks for streams of 4311744512 values. expected at most 4294967295"
    "ratio_not_decimal|--ratio 1e3|--ratio: '1e3' is not a decimal number"
    "trials_zero|--trials 0|--trials: '0' is not a decimal number from 1 to 65536"
    "trials_too_many|--trials 65537|--trials: '65537' is not a decimal number from 1 to 65536"
    "jobs_zero|--jobs 0|--jobs: '0' is not a decimal number from 1 to 1024"
    "jobs_too_many|--jobs 1025|--jobs: '1025' is not a decimal number from 1 to 1024"
    "jobs_empty|--jobs=|--jobs: '' is not a decimal number from 1 to 1024"
    "jobs_missing|--jobs|--jobs: the value is missing. expected N"
    "csv_empty|--csv=|--csv: '' is not a file name"
    "plot_empty|--plot ''|--plot: '' is not a file name"
    "seed_negative|--seed -1|--seed: '-1' is not a decimal number"
    "unknown_shape|--shapes dense,cubes|--shapes: 'cubes' is not a shape. expected dense, spread2"
    "empty_shape|--shapes dense,|--shapes: '' is not a shape"
    "plot_format|--plot plot.pdf|--plot: 'plot.pdf' does not end in .svg or .png"
    "grid_option_with_files|--trials 4 some.u32|--trials applies to the grid of generated streams, not to stream files"
    "grid_option_after_files|some.u32 --trials 4|--trials applies to the grid of generated streams, not to stream files"
    "ambiguous_prefix|--s 1|ambiguous option '--s': it could be --shapes or --seed"
    "option_given_twice|--trials 2 --tr 3|--trials is given more than once. expected it once"
    "unknown_option|--bogus|unknown option '--bogus'")
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 name)
  list(GET row 1 arguments)
  list(GET row 2 message)
  separate_arguments(arguments)
  range_characterize_case(NAME ${name} ARGS ${arguments} STATUS 2
    ERROR "${message}.* \\(see 'range-characterize --help'\\)$")
endforeach()
# What the terminal would act on is shown, not sent (ESC 7 saves the cursor;
# a "[" would keep CMake from splitting the arguments).
string(ASCII 27 escape)
range_characterize_case(NAME unknown_option_escaped ARGS "--bo${escape}7mgus" STATUS 2
  ERROR "unknown option '--bo\\\\x1b7mgus' \\(see 'range-characterize --help'\\)$")
range_characterize_case(NAME two_options ARGS --version --help STATUS 2
  ERROR "'--help' after '--version': give one option alone")

range_characterize_case(NAME csv_unwritable ARGS --max-distinct 1 --csv /nonexistent/grid.csv
  STATUS 1 ERROR "cannot write '/nonexistent/grid.csv': No such file or directory")
range_characterize_case(NAME csv_full ARGS --max-distinct 1 --csv /dev/full
  NOT_ON_WINDOWS "Wine opens no /dev/full for writing"
  EXPECT "estimate / reference over 16 trials a row, 64 values per distinct value, seed 1
shape      distinct  count  median    p5   p95   max
dense             1     64    1.00  1.00  1.00  1.00
spread2           1     64    1.00  1.00  1.00  1.00
spread16          1     64    1.00  1.00  1.00  1.00
spread256         1     64    1.00  1.00  1.00  1.00
full              1     64    1.00  1.00  1.00  1.00
outlier           1     64  skipped: outlier needs at least 2 distinct values
clusters4         1     64  skipped: clusters4 needs at least 4 distinct values
"
  STATUS 1 ERROR "cannot write '/dev/full': No space left on device")
# A picture that cannot be written fails before the grid, which would run
# for hours here, and the table it would have come after is not printed.
range_characterize_case(NAME plot_unwritable
  ARGS --max-distinct 16777216 --trials 65536 --plot /nonexistent/p.svg
  STATUS 1 ERROR "cannot write '/nonexistent/p.svg': No such file or directory")

set(checks rebuild jobs files plot terminal reader_gone gnuplot_hang unwritable
           temporary_names)
# Under qemu-user a program that cannot be started is seen as one that
# exited with status 127, not as a failed start, so this check is native;
# and the emulator's own files may take a closed standard descriptor.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  list(APPEND checks no_gnuplot closed_streams)
endif()
# Under Wine a missing gnuplot.exe is found missing before the work; the
# checks that cannot hold on Windows, and why.
if(WIN32)
  list(APPEND checks no_gnuplot fake_gnuplot)
  # gnuplot.exe for fake_gnuplot, in a folder of its own for the PATH.
  add_executable(fake_gnuplot e2e/fake_gnuplot_windows.cpp)
  target_link_libraries(fake_gnuplot PRIVATE project_warnings)
  set_target_properties(fake_gnuplot PROPERTIES OUTPUT_NAME gnuplot
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fake_gnuplot)
  foreach(row IN ITEMS
      "plot|no real gnuplot.exe under Wine: fake_gnuplot stands in"
      "gnuplot_hang|its gnuplot is a shell script: fake_gnuplot hangs instead"
      "terminal|script(1)'s pseudo-terminal is no Windows console"
      "reader_gone|SIGPIPE and SIGTERM are POSIX signals"
      "unwritable|ulimit -f sets no limit on Windows")
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 check)
    list(REMOVE_ITEM checks ${check})
  endforeach()
endif()
foreach(check IN LISTS checks)
  script_test(NAME range-characterize.${check} TIMEOUT 120 LABELS e2e
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/characterize.sh ${check}
            $<TARGET_FILE:range-characterize> $<TARGET_FILE:u32stream>
            $<TARGET_FILE:range-estimate>)
endforeach()
if(TEST range-characterize.fake_gnuplot)
  # Wine adds WINEPATH's folders to the PATH; Z: is the Unix root.
  set_property(TEST range-characterize.fake_gnuplot APPEND PROPERTY ENVIRONMENT
               "WINEPATH=Z:$<TARGET_FILE_DIR:fake_gnuplot>")
endif()

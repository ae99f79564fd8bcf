# Every program, into every standard output that fails: /dev/full, a closed
# one, and a pipe whose reader has gone, for a normal run, --help and
# --version. A write error is one line and exit 1; a gone reader ends the
# tools silently by SIGPIPE, as filters do, while range-estimate reports it.
# See ToolCase.cmake.
set(normal_run_range-estimate INPUT "00000000 07000000")
set(normal_run_u32stream ARGS generate --count 10000000 --distinct 5)
set(normal_run_range-characterize
    ARGS --max-distinct 1 --trials 1 --ratio 1 --shapes dense)
foreach(program IN ITEMS range-estimate u32stream range-characterize)
  if(NOT TARGET ${program})
    continue()
  endif()
  foreach(output IN ITEMS full closed broken_pipe)
    if(output STREQUAL "full")
      set(expected STATUS 1 ERROR "cannot write standard output: No space left on device$")
    elseif(output STREQUAL "closed")
      set(expected STATUS 1 ERROR "cannot write standard output: Bad file descriptor$")
    elseif(program STREQUAL "range-estimate" OR WIN32)
      # Windows has no SIGPIPE: the tools report the failed write too.
      set(expected STATUS 1 ERROR "cannot write standard output: Broken pipe$")
    else()
      set(expected STATUS 141 SILENT)
    endif()
    set(where POSIX_ONLY)
    if(output STREQUAL "broken_pipe")
      set(where "")
    endif()
    tool_case(TARGET ${program} NAME run_into_${output} STDOUT ${output} ${where}
      ${normal_run_${program}} ${expected})
    foreach(option IN ITEMS help version)
      tool_case(TARGET ${program} NAME ${option}_into_${output} STDOUT ${output}
        ${where} ARGS --${option} ${expected})
    endforeach()
  endforeach()
endforeach()

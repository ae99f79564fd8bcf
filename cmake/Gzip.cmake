# gzip_file(<input> <output>): <output> made at build time as <input>
# compressed by `gzip -9n`, the form Debian's packages want for manual pages
# and changelogs: -n leaves the name and time out of the header, so the same
# input always gives the same bytes. Run with `cmake -P`, this file does the
# compressing (GZIP, INPUT and OUTPUT given with -D).
if(CMAKE_SCRIPT_MODE_FILE)
  get_filename_component(directory ${OUTPUT} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  execute_process(COMMAND ${GZIP} -9n -c INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "gzip -9n ${INPUT}: exit status ${status}")
  endif()
  return()
endif()

include_guard(GLOBAL)
find_program(RANGE_ESTIMATE_GZIP gzip REQUIRED)

function(gzip_file input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${RANGE_ESTIMATE_GZIP} -DINPUT=${input}
            -DOUTPUT=${output} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    DEPENDS ${input} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Compressing ${output}"
    VERBATIM)
endfunction()

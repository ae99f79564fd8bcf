# The bash completion's tests: a table of command lines and their
# candidates, and a check that it offers what the programs' --help lists.
# A script of the machine that runs the tests, also when cross-compiling.
find_file(RANGE_ESTIMATE_BASH_COMPLETION bash_completion
  PATHS /usr/share/bash-completion /usr/local/share/bash-completion
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  DOC "bash-completion's main script, which the completion tests source")
if(NOT EXISTS "${RANGE_ESTIMATE_BASH_COMPLETION}")
  missing_dependency(bash-completion bash-completion "the completion tests are")
  return()
endif()
foreach(check IN ITEMS candidates in_step)
  script_test(NAME completion.${check} TIMEOUT 120 LABELS e2e
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/completion.sh ${check}
            ${RANGE_ESTIMATE_BASH_COMPLETION} ${PROJECT_BINARY_DIR}/completion
            $<TARGET_FILE:u32stream> $<TARGET_FILE:range-characterize>)
endforeach()

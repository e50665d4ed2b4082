# What the tests of the checks (layer_check_test.cmake, upward_calls_test.cmake,
# bare_ids_test.cmake) share: running a check, its outcome and the lines it
# printed.

# Runs the command ARGN; its exit code into `result`, all it printed into `output`.
function(run_check_command result output)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_line output text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${text}\" in:\n${output}")
  endif()
endfunction()

function(expect_no_line output text)
  string(FIND "${output}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "did not expect \"${text}\" in:\n${output}")
  endif()
endfunction()

# Fails unless the check passed (`code` 0) or failed (any other), as `want`
# (pass or fail) says.
function(expect_outcome want what code output)
  if(want STREQUAL "pass" AND NOT code EQUAL 0)
    message(FATAL_ERROR "${what} failed the check:\n${output}")
  elseif(want STREQUAL "fail" AND code EQUAL 0)
    message(FATAL_ERROR "${what} passed the check:\n${output}")
  endif()
endfunction()

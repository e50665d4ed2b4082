# The upward-call check over two small trees built as objects of this build:
# job control below the core, the core calling down and handing its function
# over (sound), and job control calling the core's function by a declaration
# of its own, which no include check sees (broken). A test of job control may
# call up.
#   cmake -DPYTHON=<python3> -DSCRIPT=<scripts/upward-calls> -DBUILD=<build tree> -P upward_calls_test.cmake
function(run_check tree result output)
  execute_process(COMMAND ${PYTHON} ${SCRIPT} --check ${BUILD} cmake/tests/upward/${tree} "jobctl core"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_line output text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${text}\" in:\n${output}")
  endif()
endfunction()

run_check(sound code out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the sound tree failed the check:\n${out}")
endif()
expect_line("${out}" "total: 0 function(s), 0 call site(s)")

run_check(broken code out)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "the broken tree did not fail the check (exit code ${code}):\n${out}")
endif()
expect_line("${out}" "jobctl -> core: 1 function(s)")
expect_line("${out}" "CoreHeader()")
expect_line("${out}" "upward calls: 1 function(s) of cmake/tests/upward/broken called from a layer below")

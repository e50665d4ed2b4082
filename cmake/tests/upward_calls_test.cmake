# The upward-call check over two small trees built as objects of this build:
# job control below the core, the core calling down and handing its function
# over (sound), and job control calling the core's function by a declaration
# of its own, which no include check sees (broken). A test of job control may
# call up.
#   cmake -DPYTHON=<python3> -DSCRIPT=<scripts/upward-calls> -DBUILD=<build tree> -P upward_calls_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)

function(run_check tree result output)
  run_check_command(code out ${PYTHON} ${SCRIPT} --check ${BUILD} cmake/tests/upward/${tree} "jobctl core")
  set(${result} ${code} PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

run_check(sound code out)
expect_outcome(pass "the sound tree" "${code}" "${out}")
expect_line("${out}" "total: 0 function(s), 0 call site(s)")

run_check(broken code out)
expect_outcome(fail "the broken tree" "${code}" "${out}")
expect_line("${out}" "jobctl -> core: 1 function(s)")
expect_line("${out}" "CoreHeader()")
expect_line("${out}" "upward calls: 1 function(s) of cmake/tests/upward/broken called from a layer below")

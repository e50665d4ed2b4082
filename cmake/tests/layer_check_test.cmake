# The layer check over two small trees (layers "low" below "high"): one that
# keeps the rule and one that breaks it in each way the check knows.
#   cmake -DCHECK=<layer_check.cmake> -DTREES=<folder of the trees> -P layer_check_test.cmake
function(run_check tree result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREES}/${tree} -DLAYERS=low\;high -P ${CHECK}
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

function(expect_no_line output text)
  string(FIND "${output}" "${text}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "did not expect \"${text}\" in:\n${output}")
  endif()
endfunction()

run_check(sound code out)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the sound tree failed the check:\n${out}")
endif()
# Includes of another root and of the file's own folder are not counted; a
# test may include upward and use test support.
expect_line("${out}" "5 includes of the layers checked, none upward; 1 cycle(s) inside layers")
expect_line("${out}" "folders that include each other: low/a low/c")

run_check(broken code out)
if(code EQUAL 0)
  message(FATAL_ERROR "the broken tree passed the check:\n${out}")
endif()
expect_line("${out}" "low/a/a.h: includes \"high/b/b.h\" of layer high, above its own layer low")
expect_line("${out}" "high/b/b.cpp: includes test support \"high/b/tests/helper.h\"")
expect_line("${out}" "stray/: a folder outside the layers")
expect_line("${out}" "3 fault(s) in the layers")
# A test of the lower layer may include the higher one.
expect_no_line("${out}" "a_test.cpp")

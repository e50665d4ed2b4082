# The bare-id check over two small trees (a dialog library of one template,
# 100, with controls 1001 to 1003, and a UI library using it): one that names
# every id, with a buffer size that equals an id (sound), and one with a
# template and a control id in display-string rows, a control id in a
# dialog-item call and one in the stop-icon table (broken). A test may write
# ids as numbers.
#   cmake -DPYTHON=<python3> -DSCRIPT=<scripts/bare-ids> -DTREES=<folder of the trees> -P bare_ids_test.cmake
function(run_check tree result output)
  execute_process(COMMAND ${PYTHON} ${SCRIPT} --check ${TREES}/${tree}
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
expect_line("${out}" "bare ids strict: outside dialogs 0, dialogs 0")

run_check(broken code out)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "the broken tree did not fail the check (exit code ${code}):\n${out}")
endif()
expect_line("${out}" "stores/localize/registry.cpp:2: bare id 100")
expect_line("${out}" "stores/localize/registry.cpp:2: bare id 1001")
expect_line("${out}" "stores/localize/registry.cpp:3: bare id 1003")
expect_line("${out}" "sheetui/hints/stop_icons.cpp:1: bare id 1002")
expect_line("${out}" "bare ids: 4 control or template id(s) written as numbers")

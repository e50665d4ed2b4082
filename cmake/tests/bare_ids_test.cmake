# The bare-id check over two small trees (a dialog library of one template,
# 100, with controls 1001 to 1003, and a UI library using it): one that names
# every id, with a buffer size that equals an id (sound), and one with a
# template and a control id in display-string rows, a control id in a
# dialog-item call and one in the stop-icon table (broken). A test may write
# ids as numbers.
#   cmake -DPYTHON=<python3> -DSCRIPT=<scripts/bare-ids> -DTREES=<folder of the trees> -P bare_ids_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)

run_check_command(code out ${PYTHON} ${SCRIPT} --check ${TREES}/sound)
expect_outcome(pass "the sound tree" "${code}" "${out}")
expect_line("${out}" "bare ids strict: outside dialogs 0, dialogs 0")

run_check_command(code out ${PYTHON} ${SCRIPT} --check ${TREES}/broken)
expect_outcome(fail "the broken tree" "${code}" "${out}")
expect_line("${out}" "stores/localize/registry.cpp:2: bare id 100")
expect_line("${out}" "stores/localize/registry.cpp:2: bare id 1001")
expect_line("${out}" "stores/localize/registry.cpp:3: bare id 1003")
expect_line("${out}" "sheetui/hints/stop_icons.cpp:1: bare id 1002")
expect_line("${out}" "bare ids: 4 control or template id(s) written as numbers")

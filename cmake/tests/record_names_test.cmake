# The record-names check over two small trees: one whose records each keep one
# style (a design name its header lists and a record named after itself
# allowed), and one with a lowerCamel field among Hungarian ones and a
# Hungarian field among lowerCamel ones.
#   cmake -DPYTHON=<python3> -DSCRIPT=<scripts/record-names> -DTREES=<folder of the trees> -P record_names_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)

run_check_command(code out ${PYTHON} ${SCRIPT} --check ${TREES}/sound)
expect_outcome(pass "the sound tree" "${code}" "${out}")
expect_line("${out}" "mixing styles 0")

run_check_command(code out ${PYTHON} ${SCRIPT} --check ${TREES}/broken)
expect_outcome(fail "the broken tree" "${code}" "${out}")
expect_line("${out}" "driver/records.h:4: WorkArea: scrollPos is lowerCamel among Hungarian fields")
expect_line("${out}" "driver/records.h:9: Cache: pTemplates is Hungarian among lowerCamel fields")
expect_line("${out}" "record names: 2 field(s) of another style")

# The record-names check over two small trees: one whose records each keep one
# style (records named after themselves and a record's design names of the
# check's own list allowed), and one with a lowerCamel field among Hungarian
# ones, a Hungarian field among lowerCamel ones, a field a comment names and
# a design name listed for another record.
#   cmake -DPYTHON=<python3> -DSCRIPT=<scripts/record-names> -DTREES=<folder of the trees> -P record_names_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expect.cmake)

run_check_command(code out ${PYTHON} ${SCRIPT} --check ${TREES}/sound)
expect_outcome(pass "the sound tree" "${code}" "${out}")
expect_line("${out}" "mixing styles 0")

run_check_command(code out ${PYTHON} ${SCRIPT} --check ${TREES}/broken)
expect_outcome(fail "the broken tree" "${code}" "${out}")
expect_line("${out}" "driver/records.h:4: WorkArea: scrollPos is lowerCamel among Hungarian fields")
expect_line("${out}" "driver/records.h:9: Cache: pTemplates is Hungarian among lowerCamel fields")
expect_line("${out}" "driver/records.h:16: Commented: scrollPos is lowerCamel among Hungarian fields")
expect_line("${out}" "driver/records.h:22: Rows: hPrinter is Hungarian among lowerCamel fields")
expect_line("${out}" "record names: 4 field(s) of another style")

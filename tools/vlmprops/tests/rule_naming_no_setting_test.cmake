# A rules file in which one rule names a setting this driver does not have,
# beside the model's own rules: that rule is skipped as a whole and every
# other rule still runs (one copy is not collated, after the question).
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
driver_copy()

set(anchor "rule forcing                       # one copy needs no collation")
set(stranger "rule forcing                       # a setting of some later model
  subject JobOffset
  target JobOffset = 1
  if StapleAngle = Slanted
  if Copies < 2
  expr 0 1 or end
end

")
file(READ ${MODEL}/constraints.vpcs rules)
string(FIND "${rules}" "${anchor}" at)
if(at EQUAL -1)
  fail("the sample's rules have no '${anchor}'")
endif()
string(REPLACE "${anchor}" "${stranger}${anchor}" rules "${rules}")
file(WRITE ${WORK}/rules.vpcs "${rules}")
execute_process(COMMAND ${VPDCCST} ${WORK}/rules.vpcs -o ${DRIVER}/VLMDRVXC.VPD RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("vpdccst: ${rc} ${out}")
endif()

# Three copies collated, then one copy: the rule of the collation asks and
# turns collation off; the stranger rule leaves the offset alone.
file(WRITE ${WORK}/one-copy.txt
     "tab Basics\ntype ctl::kCopies 3\nclick ctl::kCollate\nanswer yes\ntype ctl::kCopies 1\nok\n")
run(one-copy out --script ${WORK}/one-copy.txt)
expect("${out}" "result ok\n" "message question yes: Other settings change with this choice: / One copy is not collated.\n"
       "copies 1\n" "collate 0\n")
expect_not("${out}" "bJobOffset")

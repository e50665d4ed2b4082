# Custom Paper on a sibling of the sample model whose width and length edits
# carry input rules of their own (the sample's custom size entries with the
# rule data added): the dialog offers the rules' range, a length past it is
# refused with the range message, a size inside it is stored on OK, chosen on
# the Basics page and printed at its size by the next job.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

# The sibling's description: each custom size entry followed by a numeric rule
# checked on commit (no character lists, no length rule), whose range message
# is the dialog's own for that dimension.
function(with_rule entry range line_mm line_inch out_var)
  set(rule "entry ${entry} none\n  ${range} set3=104,0,6\n")
  foreach(at RANGE 112 140 4)
    string(APPEND rule "  at ${at} u32 0\n")
  endforeach()
  set(at 144)
  foreach(value 113 1 2 ${line_mm} ${line_inch} 0 0 0 0 0)
    string(APPEND rule "  at ${at} s32 ${value}\n")
    math(EXPR at "${at} + 4")
  endforeach()
  set(${out_var} "entry ${entry} none\n  ${range}\nend|${rule}end" PARENT_SCOPE)
endfunction()
with_rule(UserPaper_Width "range min=900 max=2970 default=2100" 16 17 width)
with_rule(UserPaper_Length "range min=1270 max=4320 default=2970" 14 15 length)
sibling(rules "facts.vpds|${width}" "facts.vpds|${length}")
set(DRIVER ${WORK}/rules/driver)

file(WRITE ${WORK}/custom.txt "tab Settings\nclick ctl::kCustomPaperButton\nclick ctl::kCustomAdd\nclick ctl::kUnitMm\n"
                              "type ctl::kCustomName Long card\ntype ctl::kCustomWidth 210\n"
     "type ctl::kCustomLength 500\nok\ntype ctl::kCustomLength 400\npicture custom-paper-rules\nok\nok\n")
file(WRITE ${WORK}/choose.txt "tab Basics\nselect ctl::kPaperSize Long card\nok\n")
file(WRITE ${WORK}/page.job "document Long card\npage 1\nbrush solid #000000\nrect 100 100 300 300\n")

run(root custom --sheet printer --script ${WORK}/custom.txt --shots ${WORK}/shots)
expect("${custom}" "message warning ok: The value is out of range.")
expect("${custom}" "Enter a length from 127.0 to 432.0 mm.")
expect("${custom}" "result ok\n")
expect_pictures(${WORK}/shots custom-paper-rules)
run(root chosen --script ${WORK}/choose.txt)
expect("${chosen}" "nPaperSize 512\n")
expect("${chosen}" "sizPaper.cx 2100\n")
expect("${chosen}" "sizPaper.cy 4000\n")
print_job(root ${WORK}/page.job job)
expect("${job}" "CustomMediaSize=(2100,4000)")

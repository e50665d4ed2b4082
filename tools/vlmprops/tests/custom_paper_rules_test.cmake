# Custom Paper on a sibling of the sample model whose width and length edits
# carry input rules of their own (the sample's custom size entries with the
# rule data added): the dialog offers the rules' range, a length past it is
# refused with the range message, a size inside it is stored on OK, chosen on
# the Basics page and printed at its size by the next job.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/custom_paper_rules_sibling.cmake)
custom_paper_rules_sibling(rules)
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

# The Quality page of the printing preferences on the build's own driver
# folder: 1200 dpi and toner save chosen and stored on OK, read back by the
# next sheet, and carried by the next job an application prints (the job
# header asks the printer for that resolution and toner save, and its pages
# are drawn at 1200 dpi); Default takes both back for the job after.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/quality.txt "tab Quality\nselect ctl::kResolution 1200 dpi\nclick ctl::kTonerSave\nok\n")
file(WRITE ${WORK}/look.txt "tab Quality\ncancel\n")
file(WRITE ${WORK}/default.txt "tab Quality\nclick ctl::kDefaultButton\nok\n")
file(WRITE ${WORK}/one-page.job "document Quality\npage 1\n")

run(root first --script ${WORK}/look.txt)
print_job(root ${WORK}/one-page.job before)
expect("${before}" "@PJL SET RESOLUTION=600")
expect("${before}" "@PJL SET ECONOMODE=OFF")
expect("${before}" "BeginSession UnitsPerMeasure=(600,600)")

run(root stored --script ${WORK}/quality.txt --shots ${WORK}/shots)
expect("${stored}" "result ok\n")
expect("${stored}" "byResolution 1\n")
expect("${stored}" "nResoH 1200\n")
expect("${stored}" "bTonerSave 1\n")
file(GLOB pictures ${WORK}/shots/*Quality*.png)
if(NOT pictures)
  fail("no picture of the Quality page")
endif()

run(root again --script ${WORK}/look.txt)
expect("${again}" "result cancel\n")
print_job(root ${WORK}/one-page.job after)
expect("${after}" "@PJL SET RESOLUTION=1200")
expect("${after}" "@PJL SET ECONOMODE=ON")
expect("${after}" "BeginSession UnitsPerMeasure=(1200,1200)")

run(root reset --script ${WORK}/default.txt)
expect("${reset}" "result ok\n")
expect("${reset}" "byResolution 0\n")
expect("${reset}" "bTonerSave 0\n")
print_job(root ${WORK}/one-page.job restored)
expect("${restored}" "@PJL SET RESOLUTION=600")
expect("${restored}" "@PJL SET ECONOMODE=OFF")
expect("${restored}" "BeginSession UnitsPerMeasure=(600,600)")

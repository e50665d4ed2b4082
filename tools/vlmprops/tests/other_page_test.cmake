# The Other page as a user meets it on the build's own driver folder: the
# e-mail notification switched on with an address in the printing
# preferences is stored by OK and printed by the next job; an address that
# would break the device's command line keeps the user on the page and
# stores nothing; a document sheet keeps its own change. The blank-ratio
# check, which EMF spooling excludes, is switched on after the printer sheet
# turned spooling off: the next job with a nearly blank page asks first, and
# No drops it. Version... shows the driver's version popup, whose Close
# changes nothing.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/notify.txt "tab Other\nclick ctl::kEmailNotify\ntype ctl::kEmailAddress me@example.com\nok\n")
file(WRITE ${WORK}/hostile.txt "tab Other\nclick ctl::kEmailNotify\ntype ctl::kEmailAddress a\"@b\nok\n")
file(WRITE ${WORK}/one-page.job "document Notified\npage 1\n")
file(WRITE ${WORK}/emf-off.txt "tab Settings\nclick ctl::kEmfSpool\nok\n")
file(WRITE ${WORK}/blank.txt "tab Other\nclick ctl::kChkBlankRatio\nselect ctl::kChkBlankRatioLevel 50 %\nok\n")
file(WRITE ${WORK}/blank-greyed.txt "tab Other\nclick ctl::kChkBlankRatio\nok\n")
file(WRITE ${WORK}/other-ok.txt "tab Other\nok\n")
file(WRITE ${WORK}/version.txt "tab Other\nclick ctl::kVersionButton\npicture version-popup\nclick ctl::kVersionClose\n"
                               "ok\n")
file(WRITE ${WORK}/sparse.job "document Sparse\n\npage\nbrush solid #000000\nrect 300 300 900 500\npage\n")

run(stored notify --script ${WORK}/notify.txt --shots ${WORK}/shots)
expect("${notify}" "result ok\n")
expect("${notify}" "byEmailNotify 1\n")
expect("${notify}" "szEmailAddress \"me@example.com\"\n")
expect_pictures(${WORK}/shots 08-Other)

print_job(stored ${WORK}/one-page.job dump)
expect("${dump}" "@PJL SET NOTIFY=ON")
expect("${dump}" "@PJL SET NOTIFYADDRESS=\"me@example.com\"")

run(hostile refused --script ${WORK}/hostile.txt)
expect("${refused}" "message warning ok: The e-mail address is not valid.")
expect("${refused}" "result cancel\n")
expect_not("${refused}" "szEmailAddress")

run(document doc --sheet document --script ${WORK}/notify.txt)
expect("${doc}" "result ok\n")
expect("${doc}" "szEmailAddress \"me@example.com\"\n")

# EMF spooling on (the printer's default): the check is greyed, a user
# cannot click it.
run_status(blank 2 greyed --script ${WORK}/blank-greyed.txt)
expect("${greyed}" "script line 2: the action cannot be done")
run(blank spooling --sheet printer --script ${WORK}/emf-off.txt)
expect("${spooling}" "printer EMFSpool 0\n")
run(blank checked --script ${WORK}/blank.txt --shots ${WORK}/blank-shots)
expect("${checked}" "result ok\n")
expect("${checked}" "bChkBlankRatio 1\n")
expect("${checked}" "nChkBlankRatio 50\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/blank
                        ${PRINT} -d ${DRIVER} -a no -o ${WORK}/declined.prn ${WORK}/sparse.job
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR EXISTS ${WORK}/declined.prn)
  fail("the stored blank-ratio check did not ask before the sparse job: ${err}")
endif()
expect("${err}" "cancelled")
execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/blank
                        ${PRINT} -d ${DRIVER} -a yes -o ${WORK}/accepted.prn ${WORK}/sparse.job
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/accepted.prn)
  fail("Yes did not print the sparse job: ${err}")
endif()

# A sheet closed with OK and nothing done, before and after, against the
# one that went through the popup (the printer handle's value aside).
run(version first --script ${WORK}/other-ok.txt)
run(version popup --script ${WORK}/version.txt --shots ${WORK}/version-shots)
run(version plain --script ${WORK}/other-ok.txt)
expect_pictures(${WORK}/version-shots version-popup)
string(REGEX REPLACE "hPrinter [0-9]+\n" "" popup "${popup}")
string(REGEX REPLACE "hPrinter [0-9]+\n" "" plain "${plain}")
if(NOT popup STREQUAL plain)
  fail("the version popup changed the settings:\n${popup}\nagainst\n${plain}")
endif()

# A user changes the copies on the Basics page of the printing preferences and
# presses OK: the printer's stored preferences read back changed. Cancel
# leaves every file of the system root byte for byte as it was, and a
# document sheet on the same printer keeps its change to itself.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
driver_copy()

file(WRITE ${WORK}/three.txt "tab Basics\ntype ctl::kCopies 3\nok\n")
file(WRITE ${WORK}/nine-cancelled.txt "tab Basics\ntype ctl::kCopies 9\ncancel\n")
file(WRITE ${WORK}/five-in-document.txt "tab Basics\ntype ctl::kCopies 5\nok\n")
file(WRITE ${WORK}/look.txt "cancel\n")

run(root first --script ${WORK}/look.txt)
expect("${first}" "copies 1\n")

run(root stored --script ${WORK}/three.txt --shots ${WORK}/shots)
expect("${stored}" "result ok")
expect("${stored}" "copies 3\n")
expect("${stored}" "nCopies 3\n")
expect_pictures(${WORK}/shots 02-Basics)
run(root readback --script ${WORK}/look.txt)
expect("${readback}" "copies 3\n")

digest(root files)
if(files STREQUAL "")
  fail("the system root holds no files")
endif()
expect_cancel_keeps_root(root --script ${WORK}/nine-cancelled.txt)

# A document sheet's OK changes its own copy only.
run(root document --sheet document --script ${WORK}/five-in-document.txt)
expect("${document}" "result ok")
expect("${document}" "copies 5\n")
run(root preferences --script ${WORK}/look.txt)
expect("${preferences}" "copies 3\n")

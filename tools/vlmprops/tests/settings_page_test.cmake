# The printer sheet's Settings page on the build's own driver folder: EMF
# spooling and the constraint message switched off are stored for the
# printer by OK and shown by the next sheet; Cancel stores nothing.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/change.txt "tab Settings\nclick ctl::kEmfSpool\nclick ctl::kDisplayConstMsg\nok\n")
file(WRITE ${WORK}/cancelled.txt "tab Settings\nclick ctl::kDisplayConstMsg\ncancel\n")

run(root first --sheet printer --script ${WORK}/cancelled.txt)
expect("${first}" "result cancel\n")
expect("${first}" "printer EMFSpool 1\nprinter DisplayConstMsg 1\n")
run(root changed --sheet printer --script ${WORK}/change.txt --shots ${WORK}/shots)
expect("${changed}" "result ok\n")
expect("${changed}" "printer EMFSpool 0\nprinter DisplayConstMsg 0\n")
expect_pictures(${WORK}/shots 02-Settings)
run(root again --sheet printer --script ${WORK}/cancelled.txt --shots ${WORK}/again)
expect("${again}" "printer EMFSpool 0\nprinter DisplayConstMsg 0\n")

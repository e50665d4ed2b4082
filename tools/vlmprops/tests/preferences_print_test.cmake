# Copies typed on the real Basics page of the printing preferences and stored
# with OK reach the next job an application prints on that printer: vlmprint
# starts from the user's stored preferences, and its own settings still win.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
driver_copy()

file(WRITE ${WORK}/three.txt "tab Basics\ntype ctl::kCopies 3\nok\n")
file(WRITE ${WORK}/two-pages.job "document Preferences\npage 2\n")

# Each page of the job in `dump` is printed `copies` times, by the device
# (QTY) or page by page (PageCopies), as the stored collation says.
function(expect_copies dump copies)
  string(REGEX MATCH "QTY=${copies}\n" collated "${dump}")
  string(REGEX MATCHALL "EndPage PageCopies=${copies}\n" uncollated "${dump}")
  list(LENGTH uncollated pages)
  if(NOT collated AND NOT pages EQUAL 2)
    fail("the job does not print ${copies} copies:\n${dump}")
  endif()
endfunction()

run(root before)
expect("${before}" "copies 1\n")
print_job(root ${WORK}/two-pages.job plain)
expect_copies("${plain}" 1)

run(root stored --script ${WORK}/three.txt)
expect("${stored}" "result ok")
expect("${stored}" "copies 3\n")
print_job(root ${WORK}/two-pages.job preferred)
expect_copies("${preferred}" 3)
print_job(root ${WORK}/two-pages.job own -s copies=2)
expect_copies("${own}" 2)

# A password typed on a driver folder whose key file is gone cannot be kept
# enciphered: the box says why and the dialog (or page) stays open on the
# field, so nothing goes to the next job without the password the user gave
# (Cancel leaves the settings as they were): the department's, the copy
# password of Copy Security, the access number of the Initialize page.
# Without a password the settings are stored as ever.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
driver_copy()
file(REMOVE ${DRIVER}/VLMDRVXK.DAT)
set(page --add-page Prc_DocInitializeProc=tpl::kInitialize)

# expect_kept_open(ROOT SCRIPT SHOWN FIELD ARG...): the script's OK meets the
# box, its picture "still-open" shows the window still open (its controls hold
# SHOWN), and FIELD is not stored.
function(expect_kept_open root script shown field)
  file(WRITE ${WORK}/${root}.txt "${script}")
  run(${root} out --script ${WORK}/${root}.txt --shots ${WORK}/${root}-shots ${ARGN})
  expect("${out}" "message warning ok: The password cannot be kept: " "VLMDRVXK.DAT: missing.")
  expect_not("${out}" "${field}")
  file(READ ${WORK}/${root}-shots/still-open.controls still)
  expect("${still}" "${shown}")
endfunction()

expect_kept_open(department "tab Initialize\nclick ctl::kAccountTrackCheck\nclick ctl::kAccountTrackButton\n\
type ctl::kDeptName sales\ntype ctl::kDeptPassword 2468\nanswer ok\nok\npicture still-open\ncancel\nok\n"
                 "window\t#32770\tDepartment Setting\n" "szDept" ${page})
expect_kept_open(copy "tab Overlay\nclick ctl::kCopyProtectCheck\nselect ctl::kCopyProtectType Password copy\n\
type ctl::kCSPasswordEdit 1234\nanswer ok\nok\npicture still-open\ncancel\nok\n" "window\t#32770\tCopy Security\n"
                 "szCopyPass")
expect_kept_open(access "tab Initialize\nclick ctl::kAccountTrackCheck\ntype ctl::kAccessNumber 1234\nanswer ok\nok\n\
picture still-open\ncancel\n" "\tshown\tenabled\t14,54,809,517\tInitialize\n" "szAccessNumber" ${page})

file(WRITE ${WORK}/empty.txt "tab Initialize\nclick ctl::kAccountTrackCheck\nclick ctl::kAccountTrackButton\n"
                             "type ctl::kDeptName sales\nok\nok\n")
run(empty out --script ${WORK}/empty.txt ${page})
expect("${out}" "result ok\n" "szDeptName \"sales\"\n")
expect_not("${out}" "message" "szDeptPass")

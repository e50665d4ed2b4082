# The output method reaches the next job as the user chose it: a fresh
# printer's job is printed, not kept; "Keep the job" chosen on the Basics page
# keeps the next job and "Do not keep" prints it again, as does an
# application's own choice of the record's output method. Once the printer's
# hard disk is marked as not installed, a job that still asks to be kept is
# printed, and OK on the preferences stores "Do not keep", the model's rule.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

file(WRITE ${WORK}/keep.txt "tab Basics\nselect ctl::kOutputMethod Keep the job\nok\n")
file(WRITE ${WORK}/print.txt "tab Basics\nselect ctl::kOutputMethod Do not keep\nok\n")
file(WRITE ${WORK}/look.txt "tab Basics\nok\n")
file(WRITE ${WORK}/no-disk.txt "tab Configure\nselect ctl::kDeviceOptionList Hard disk\n"
                               "select ctl::kOptionValueCombo Not installed\nok\n")
file(WRITE ${WORK}/one.job "document Output method\npage 1\n")

# expect_hold(ROOT WHAT VALUE ARG...): the next job of ROOT (ARG go to
# vlmprint) has exactly one HOLD line, and it sets VALUE.
function(expect_hold root what value)
  print_job(${root} ${WORK}/one.job dump ${ARGN})
  string(REGEX MATCHALL "@PJL SET HOLD=[A-Z]*" holds "${dump}")
  if(NOT holds STREQUAL "@PJL SET HOLD=${value}")
    fail("${what}: the job sets '${holds}', not HOLD=${value}:\n${dump}")
  endif()
endfunction()

expect_hold(root "a fresh printer" OFF)

run(root kept --script ${WORK}/keep.txt)
expect("${kept}" "result ok\n" "nOutputMethod 1\n")
expect_hold(root "Keep the job" STORE)
expect_hold(root "the application's Do not keep" OFF -s nOutputMethod=0)

run(root printed --script ${WORK}/print.txt)
expect("${printed}" "result ok\n" "nOutputMethod 0\n")
expect_hold(root "Do not keep" OFF)
expect_hold(root "the application's Keep the job" STORE -s nOutputMethod=1)

# The user keeps jobs; then the printer loses its hard disk.
run(root kept-again --script ${WORK}/keep.txt)
expect("${kept-again}" "nOutputMethod 1\n")
run(root no-disk --sheet printer --script ${WORK}/no-disk.txt)
expect("${no-disk}" "result ok\n" "option OpHDD DisOpHDD\n")
expect_hold(root "Keep the job without a hard disk" OFF)
expect_hold(root "the application's Keep the job without a hard disk" OFF -s nOutputMethod=1)
run(root looked --script ${WORK}/look.txt)
expect("${looked}" "result ok\n" "nOutputMethod 0\n")
expect_hold(root "the preferences after OK without a hard disk" OFF)

# A sibling whose job-retention list holds Hold, Secure print and Proof print.
# Secure print without a stored job password opens User Setting; Cancel
# there leaves the output method as it was: the list shows it again, OK
# stores it and the next job is printed, holding no password nobody typed.
set(rows "  row key=JobRetention_Hold text=\"Hold\" id=2\n"
         "  row key=JobRetention_Secure text=\"Secure print\" id=3\n"
         "  row key=JobRetention_Proof text=\"Proof print\" id=4\n")
string(CONCAT rows ${rows})
sibling(secure "lists.vpds|  row key=JobRetention_On text=\"Keep the job\" id=1\n|${rows}")
set(DRIVER ${WORK}/secure/driver)
file(WRITE ${WORK}/secure-cancel.txt "tab Basics\nselect ctl::kOutputMethod Secure print\ncancel\n"
                                     "picture cancelled\nok\n")
file(WRITE ${WORK}/secure-ok.txt "tab Basics\nselect ctl::kOutputMethod Secure print\n"
                                 "type ctl::kJobPassword 24681357\nok\nok\n")
run(secure-root cancelled --script ${WORK}/secure-cancel.txt --shots ${WORK}/secure-shots)
expect("${cancelled}" "result ok\n")
expect_not("${cancelled}" "nOutputMethod")
file(READ ${WORK}/secure-shots/cancelled.controls controls)
shown_control(shows "${controls}" 1138 * "Do not keep")
if(NOT shows)
  fail("after Cancel the output method list does not show \"Do not keep\":\n${controls}")
endif()
print_job(secure-root ${WORK}/one.job dump)
expect("${dump}" "@PJL SET HOLD=OFF")
expect_not("${dump}" "HOLDTYPE" "HOLDKEY" "OUTPUTMETHOD=SECURE")
# The same choice confirmed with a password is kept and reaches the job.
run(secure-root confirmed --script ${WORK}/secure-ok.txt)
expect("${confirmed}" "result ok\n" "nOutputMethod 3\n")
print_job(secure-root ${WORK}/one.job dump)
expect("${dump}" "@PJL SET HOLDTYPE=PRIVATE" "OUTPUTMETHOD=SECURE" "HOLDKEY")

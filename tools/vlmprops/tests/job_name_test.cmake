# The job name and password a user sets in the User Setting popup of the
# Basics page: stored with OK (the password only enciphered), carried by the
# next job's header, and a popup left with Cancel changes nothing.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/name.txt
     "tab Basics\nclick ctl::kUserSettingButton\nclick ctl::kJobNameCustom\ntype ctl::kJobName Quarterly report\n"
     "type ctl::kJobPassword 8642\nok\nok\n")
file(WRITE ${WORK}/cancelled.txt "tab Basics\nclick ctl::kUserSettingButton\nclick ctl::kJobNameAuto\n"
                                 "type ctl::kJobPassword 1111\ncancel\nok\n")
file(WRITE ${WORK}/one-page.job "document Preferences\npage 1\n")

run(root stored --script ${WORK}/name.txt)
expect("${stored}" "result ok\n")
expect("${stored}" "nJobNameMode 1\n")
expect("${stored}" "szJobName \"Quarterly report\"\n")
expect("${stored}" "szJobPass (changed)\n")
expect_not("${stored}" "8642")
print_job(root ${WORK}/one-page.job job)
expect("${job}" "@PJL SET JOBNAME=\"Quarterly report\"")

run(root kept --script ${WORK}/cancelled.txt)
expect("${kept}" "result ok\n")
expect_not("${kept}" "nJobNameMode")
print_job(root ${WORK}/one-page.job again)
expect("${again}" "@PJL SET JOBNAME=\"Quarterly report\"")

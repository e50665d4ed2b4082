# A password typed into a sheet's dialog on a driver folder whose key file is
# gone cannot be kept enciphered: the box says why and the dialog stays open
# on the field, so nothing goes to the next job without the password the user
# gave (Cancel leaves the settings as they were). Without a password the
# settings are stored as ever.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
driver_copy()
file(REMOVE ${DRIVER}/VLMDRVXK.DAT)
set(page --add-page Prc_DocInitializeProc=tpl::kInitialize)
file(WRITE ${WORK}/typed.txt "tab Initialize\nclick ctl::kAccountTrackCheck\nclick ctl::kAccountTrackButton\n"
                             "type ctl::kDeptName sales\ntype ctl::kDeptPassword 2468\nanswer ok\nok\n"
                             "picture still-open\ncancel\nok\n")
file(WRITE ${WORK}/empty.txt "tab Initialize\nclick ctl::kAccountTrackCheck\nclick ctl::kAccountTrackButton\n"
                             "type ctl::kDeptName sales\nok\nok\n")

run(root typed --script ${WORK}/typed.txt --shots ${WORK}/shots ${page})
expect("${typed}" "message warning ok: The password cannot be kept: " "VLMDRVXK.DAT: missing.")
expect_not("${typed}" "szDeptName" "szDeptPass")
file(READ ${WORK}/shots/still-open.controls still)
shown_control(open "${still}" 2029 Edit "****")
if(NOT open)
  fail("the Department Setting dialog closed on OK:\n${still}")
endif()

run(other empty --script ${WORK}/empty.txt ${page})
expect("${empty}" "result ok\n" "szDeptName \"sales\"\n")
expect_not("${empty}" "message" "szDeptPass")

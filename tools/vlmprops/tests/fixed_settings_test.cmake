# A setting an administrator fixed with vlmsettings holds in the sheet: the
# page shows the fixed value with its control disabled, OK stores it (with
# what the rules make of it), and the user cannot choose another.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
driver_copy()

file(WRITE ${WORK}/fix.ini "[FixSetting]\nOutputOrder=Order_FaceUp\n")
settings(root ignored fixed "QX380-2 Series" ${WORK}/fix.ini)

# Visiting the page forces the fixed face-up order, and the centre tray that
# face-up sets go to, without a question.
file(WRITE ${WORK}/visit.txt "tab Finish\nok\n")
run(root visited --script ${WORK}/visit.txt --shots ${WORK}/visit-shots)
expect("${visited}" "result ok\n")
expect("${visited}" "nOutputMode 3\n")
expect("${visited}" "nOutBin 258\n")
expect_not("${visited}" "message ")

# The order's list is disabled: choosing face-down is an action the sheet
# cannot do.
file(WRITE ${WORK}/choose.txt "tab Finish\nselect ctl::kOutputOrder Face down\nok\n")
run_status(root 2 out --script ${WORK}/choose.txt)
expect("${out}" "script line 2: the action cannot be done on this sheet")

# What vlmprops lists as changed is what the user changed: the settings
# files' keys, and the record's own state marked "internal"; never the
# printer's handle, whose value differs with every run. The printer sheet
# measures against the printer's default settings, so a change the user made
# to the preferences is none of its changes.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/copies.txt "tab Basics\ntype ctl::kCopies 3\nok\n")
file(WRITE ${WORK}/notify.txt "tab Other\nclick ctl::kEmailNotify\ntype ctl::kEmailAddress me@example.com\nok\n")
file(WRITE ${WORK}/ok.txt "ok\n")

run(root copies --script ${WORK}/copies.txt)
expect("${copies}" "\nnCopies 3\n" "\ninternal byEasySetKind 3\n")
expect_not("${copies}" "hPrinter" "\nbyEasySetKind")

run(root notify --script ${WORK}/notify.txt)
expect("${notify}" "\ninternal byEmailNotify 1\n")
run(root printer --sheet printer --script ${WORK}/ok.txt)
expect("${printer}" "result ok\n")
expect_not("${printer}" "byEmailNotify" "szEmailAddress" "hPrinter")
# The user's switch stands: the next job carries it.
file(WRITE ${WORK}/one-page.job "document Notified\npage 1\n")
print_job(root ${WORK}/one-page.job dump)
expect("${dump}" "@PJL SET NOTIFY=ON")

# The Finishing and Cover Page pages of the printing preferences on a driver
# folder whose printer has a finisher installed (the sample's description
# with that one default changed), as a user meets them: staple and covers
# stored on OK, pictured, and carried by the next job an application prints;
# a choice the model's rules refuse; a choice that forces another setting,
# answered Yes and No; Cancel leaving every file of the system root as it was.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
sibling(finisher "options.vpds|entry OpFinisher elements default=NoneOpFinisher|entry OpFinisher elements default=OpInnerFinisher")
set(DRIVER ${WORK}/finisher/driver)

file(WRITE ${WORK}/staple.txt "tab Finish\nclick ctl::kStaple\nselect ctl::kStapleMode Top left\ntab Cover Page\n"
                              "click ctl::kFrontCover\nselect ctl::kFrontCoverTray Tray 2\nok\n")
file(WRITE ${WORK}/refused.txt "tab Basics\nselect ctl::kPaperSize A5 (148 x 210 mm)\ntab Finish\nclick ctl::kPunch\n"
                               "select ctl::kPunchMode 4 holes\nok\n")
file(WRITE ${WORK}/yes.txt "tab Finish\nanswer yes\nselect ctl::kOutputOrder Face up\nok\n")
file(WRITE ${WORK}/down.txt "tab Finish\nselect ctl::kOutputOrder Face down\nok\n")
file(WRITE ${WORK}/no.txt "tab Finish\nanswer no\nselect ctl::kOutputOrder Face up\nok\n")
file(WRITE ${WORK}/visit.txt "tab Finish\ntab Cover Page\ncancel\n")
file(WRITE ${WORK}/cancelled.txt "tab Finish\nclick ctl::kStaple\nclick ctl::kPunch\nclick ctl::kDefaultButton\n"
                                 "tab Cover Page\nclick ctl::kSeparator\ncancel\n")
file(WRITE ${WORK}/two-pages.job "document Finishing\npage 2\n")

# Staple and a front cover from tray 2, stored on OK and pictured.
run(stored staple --script ${WORK}/staple.txt --shots ${WORK}/shots)
expect("${staple}" "result ok\n")
expect("${staple}" "bStaple 1\n")
expect("${staple}" "nOutBin 271\n")
expect("${staple}" "bFrontCover 1\nnFrontCoverTray 258\n")
expect_pictures(${WORK}/shots 04-Finish 05-Cover_Page)

# The next job carries them: stapled at the top left in the finisher tray,
# and a blank front cover fed from tray 2 before the document's two pages.
print_job(stored ${WORK}/two-pages.job dump)
expect("${dump}" "@PJL SET STAPLE=TOPLEFT\n")
expect("${dump}" "@PJL SET OUTBIN=FINISHER\n")
string(REGEX MATCHALL "BeginPage[^\n]*" pages "${dump}")
list(LENGTH pages count)
list(GET pages 0 cover)
list(GET pages 1 body)
if(NOT count EQUAL 3 OR NOT cover MATCHES "MediaSource=5" OR NOT body MATCHES "MediaSource=1")
  fail("no front cover from tray 2 before the two pages:\n${dump}")
endif()

# Four holes on A5 are refused: a warning, and the holes stay as they were.
run(refused refused --script ${WORK}/refused.txt)
expect("${refused}" "message warning ok: This choice is not available with the current settings: / Four holes need A4 paper or larger.\n")
expect_not("${refused}" "nPunchNum")

# Face-up sets go to the centre tray: Yes takes both, No neither.
run(yes yes --script ${WORK}/yes.txt)
expect("${yes}" "message question yes: Other settings change with this choice: / Face-up sets are delivered to the centre tray.\n")
expect("${yes}" "nOutBin 258\nnOutputMode 3\n")
# Each choice of the list reaches the next job as its own order.
print_job(yes ${WORK}/two-pages.job dump)
expect("${dump}" "@PJL SET OUTPUTORDER=FACEUPONEN\n")
run(yes down --script ${WORK}/down.txt)
expect("${down}" "nOutputMode 0\n")
print_job(yes ${WORK}/two-pages.job dump)
expect("${dump}" "@PJL SET OUTPUTORDER=FACEDOWNONEN\n")
run(no no --script ${WORK}/no.txt)
expect("${no}" "message question no: Other settings change with this choice: / Face-up sets are delivered to the centre tray.\n")
expect_not("${no}" "nOutputMode")

# Cancel after changes and Default: every file of the system root as it was.
run(cancel first --script ${WORK}/visit.txt)
run(cancel second --script ${WORK}/visit.txt)
expect_cancel_keeps_root(cancel --script ${WORK}/cancelled.txt)

# What the Paper Setting popup tells the model's rules, as a user meets it.
#
# On a sibling whose media type is one for the document (MediaTypeDetail off,
# so the rules read the document's type, not a tray's): tray 1 is loaded with
# transparencies in Paper Setting, then the job is made 2-sided (the document
# prints from the automatic tray on plain paper, so the rules allow it). The
# next time Paper Setting opens it shows tray 1, whose transparencies the
# rules judge in place of the document's paper: the job is made 1-sided.
#
# On a sibling with a finisher whose binding edge is chosen freely and whose
# model library announces the staple change only for the second tray row of
# Paper Setting: a stapled job with its pages consolidated turns its binding
# edge so that the staple moves. With the second row chosen in Paper Setting
# beforehand the move is announced (the question, answered Yes); with the
# first row it is made unasked. Both move the staple.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(BUILD_DRIVER ${DRIVER})

sibling(plain "switches.vpds|MediaTypeDetail = Enable|MediaTypeDetail = Disable")
set(DRIVER ${WORK}/plain/driver)
file(WRITE ${WORK}/loaded.txt "tab Basics\nclick ctl::kPaperSettingButton\nselect ctl::kMediaType Transparency\nok\n"
                              "tab Layout\nselect ctl::kDoubleSidesList 2-sided\nok\n")
file(WRITE ${WORK}/opened.txt "tab Basics\nclick ctl::kPaperSettingButton\nok\nok\n")
run(media loaded --script ${WORK}/loaded.txt)
expect("${loaded}" "result ok\n" "duplex 2\n" "PTInfoEach[0].nPaperType2 261\n")
run(media opened --script ${WORK}/opened.txt)
expect("${opened}" "result ok\n" "duplex 1\n" "nDuplex 1\n")
expect_not("${opened}" "message ")

set(DRIVER ${BUILD_DRIVER})
sibling(staple "options.vpds|entry OpFinisher elements default=NoneOpFinisher|entry OpFinisher elements default=OpInnerFinisher"
        "switches.vpds|BindingEdge = 4Bind|BindingEdge = 2Bind" "switches.vpds|Engine2in1 = Disable|Engine2in1 = Enable")
set(DRIVER ${WORK}/staple/driver)
file(WRITE ${DRIVER}/VLMDRVXD.CFG "staple_available 1\nstaple_message 0\nstaple_message_row 1 1\n")
string(CONCAT stapled "tab Layout\nselect ctl::kBindingEdgeList Left\nclick ctl::kConsolidateCheck\n"
                      "tab Finish\nanswer yes\nclick ctl::kStaple\nselect ctl::kStapleMode Top left\n")
set(turned "tab Layout\nanswer yes\nselect ctl::kBindingEdgeList Right\nok\n")
file(WRITE ${WORK}/second.txt "${stapled}tab Basics\nclick ctl::kPaperSettingButton\n"
                              "select ctl::kTrayMediaList Tray 2\nok\n${turned}")
file(WRITE ${WORK}/first.txt "${stapled}tab Basics\nclick ctl::kPaperSettingButton\n"
                             "select ctl::kTrayMediaList Tray 1\nok\n${turned}")
set(announced "message question yes: Other settings change with this choice: / The staple position was changed.\n")
run(second second --script ${WORK}/second.txt)
expect("${second}" "result ok\n" "${announced}" "nBinding 16\n" "nStapleMode 4\n")
run(first first --script ${WORK}/first.txt)
expect("${first}" "result ok\n" "nBinding 16\n" "nStapleMode 4\n")
expect_not("${first}" "${announced}")

# The printer's "Display Constraint Message" switched off on its Settings
# page: every change the rules force is made without a question and every
# setting the installed options take away is put back without a word, as
# with the switch on after Yes; a choice the rules refuse is still refused
# with its warning, since nothing changes and the user must learn why.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

file(WRITE ${WORK}/saddle.txt "tab Configure\nselect ctl::kDeviceOptionList Finisher\n"
                              "select ctl::kOptionValueCombo Saddle-stitch finisher\nok\n")
file(WRITE ${WORK}/no-finisher.txt "tab Configure\nselect ctl::kDeviceOptionList Finisher\n"
                                   "select ctl::kOptionValueCombo None\nok\n")
file(WRITE ${WORK}/switch-off.txt "tab Settings\nclick ctl::kDisplayConstMsg\nok\n")
# With the switch on each question is answered as queued; with it off none
# is asked, and the queued answers stay unused.
file(WRITE ${WORK}/staple.txt "tab Finish\nanswer yes\nclick ctl::kStaple\nselect ctl::kStapleMode Top left\nok\n")
file(WRITE ${WORK}/face-up.txt "tab Finish\nanswer no\nselect ctl::kOutputOrder Face up\nok\n")
file(WRITE ${WORK}/copies.txt "tab Basics\nselect ctl::kOutputMethod Keep the job\nanswer no\ntype ctl::kCopies 501\nok\n")
file(WRITE ${WORK}/transparency.txt
     "tab Basics\nselect ctl::kInTray Tray 2\nclick ctl::kPaperSettingButton\nselect ctl::kTrayMediaList Tray 2\n"
     "select ctl::kMediaType Transparency\nok\ntab Cover Page\nclick ctl::kOhpInterleave\nok\n")
file(WRITE ${WORK}/uncollated.txt "tab Basics\nanswer no\ntype ctl::kCopies 2\nok\n")
file(WRITE ${WORK}/envelope.txt "tab Basics\nselect ctl::kPaperSize Env #10 (4.125 x 9.5 in)\nclick ctl::kLandscape\nok\n")
file(WRITE ${WORK}/finish.txt "tab Finish\nok\n")

# prepare(ROOT SWITCH): a printer with the saddle-stitch finisher, its
# constraint messages switched on or off.
function(prepare root switch)
  run(${root} saddle --sheet printer --script ${WORK}/saddle.txt)
  if(switch STREQUAL "off")
    run(${root} off --sheet printer --script ${WORK}/switch-off.txt)
    expect("${off}" "printer DisplayConstMsg 0\n")
  endif()
endfunction()

foreach(switch on off)
  # Each path on a printer of its own, so that none sees another's settings.
  foreach(path finishing copies ohp)
    prepare(${switch}-${path} ${switch})
  endforeach()
  run(${switch}-finishing staple --script ${WORK}/staple.txt)
  run(${switch}-finishing face-up --script ${WORK}/face-up.txt)
  run(${switch}-finishing envelope --script ${WORK}/envelope.txt)
  run(${switch}-finishing removed --sheet printer --script ${WORK}/no-finisher.txt)
  run(${switch}-finishing opened --script ${WORK}/finish.txt)
  run(${switch}-copies copies --script ${WORK}/copies.txt)
  run(${switch}-ohp transparency --script ${WORK}/transparency.txt)
  expect("${transparency}" "bOHP 1\n")
  run(${switch}-ohp uncollated --script ${WORK}/uncollated.txt)
  # The refusal stands in both.
  expect("${envelope}" "message warning ok: This choice is not available with the current settings: / Envelopes are printed in portrait orientation.\n"
         "orientation 1\npapersize 20\n")
  if(switch STREQUAL "on")
    # Each forced change asks; No keeps the old values.
    expect("${staple}" "message question yes: Other settings change with this choice: / Stapled sets go to the finisher tray.\n")
    expect("${face-up}" "message question no: Other settings change with this choice: / Face-up sets are delivered to the centre tray.\n")
    expect_not("${face-up}" "nOutputMode")
    expect("${copies}" "message question no: Other settings change with this choice: / Jobs this large are not kept on the printer.\n")
    expect("${uncollated}" "message question no: Other settings change with this choice: / Uncollated copies cannot be interleaved with transparencies: interleaving is turned off.\n"
           "copies 1\n")
    expect_not("${uncollated}" "bOHP")
    expect("${opened}" "message information ok: Without a finisher, sets are not stapled. / The finisher tray is not installed: the output tray is set to Auto.\n")
  else()
    # Nothing is asked or told, and every change is made.
    foreach(out staple face-up copies uncollated envelope opened)
      expect_not("${${out}}" "message question" "message information")
    endforeach()
    expect("${face-up}" "nOutBin 258\n" "nOutputMode 3\n")
    expect("${copies}" "copies 501\n")
    expect_not("${copies}" "nOutputMethod")
    expect("${uncollated}" "copies 2\n" "bOHP 0\n")
  endif()
  expect("${staple}" "bStaple 1\n" "nStapleMode 3\n" "nOutBin 271\n")
  # The finisher taken away: the stored staple is put back.
  expect("${opened}" "result ok\n" "bStaple 0\n")
endforeach()

# What the administrator takes away reaches every user: along the printer's
# Properties, a user's Printing Preferences and the user's next job, on one
# system root. A staple the user stored while the finisher was installed
# stops printing once the administrator sets the finisher to None, and the
# user's Finish page then shows what the next job does. On a printer without
# a finisher or a paper feeder, no job asks for staples, punching, folding,
# the finisher tray or the feeder's trays, whatever record it comes with, and
# the lists refuse those choices; with the options installed the same jobs
# print them.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

file(WRITE ${WORK}/one.job "document Finishing\npage 1\n")
function(options_script name)
  set(text "tab Configure\n")
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 option)
    list(GET pair 1 value)
    string(APPEND text "select ctl::kDeviceOptionList ${option}\nselect ctl::kOptionValueCombo ${value}\n")
  endforeach()
  file(WRITE ${WORK}/${name}.txt "${text}ok\n")
endfunction()
options_script(saddle "Finisher=Saddle-stitch finisher")
options_script(no-finisher "Finisher=None")
options_script(everything "Finisher=Saddle-stitch finisher" "Paper feeder=2-tray feeder")
options_script(inner-one-tray "Finisher=Inner finisher" "Paper feeder=1-tray feeder")
file(WRITE ${WORK}/staple.txt "tab Finish\nanswer yes\nclick ctl::kStaple\nselect ctl::kStapleMode Top left\nok\n")
file(WRITE ${WORK}/finish.txt "tab Finish\nok\n")

# controls_show(CONTROLS LINE...): each LINE (a regular expression of one
# line of the controls kept beside a picture) is there.
function(controls_show controls)
  foreach(line ${ARGN})
    matches(found "(^|\n)${line}\n" "${controls}")
    if(NOT found)
      fail("no line '${line}' in:\n${controls}")
    endif()
  endforeach()
endfunction()

# ---- a stored staple, then the finisher removed ---------------------------------------------------
run(admin installed --sheet printer --script ${WORK}/saddle.txt)
expect("${installed}" "option OpFinisher OpSaddleFinisher\n")
run(admin stapled --script ${WORK}/staple.txt)
expect("${stapled}" "result ok\n" "bStaple 1\n" "nStapleMode 3\n" "nOutBin 271\n")
print_job(admin ${WORK}/one.job job)
expect("${job}" "@PJL SET STAPLE=TOPLEFT" "@PJL SET OUTBIN=FINISHER")

run(admin removed --sheet printer --script ${WORK}/no-finisher.txt)
expect("${removed}" "option OpFinisher NoneOpFinisher\n")
# The stored settings, unchanged, and with a change of their own.
foreach(args "" "-s,copies=2")
  string(REPLACE "," ";" args "${args}")
  print_job(admin ${WORK}/one.job job ${args})
  expect("${job}" "@PJL SET STAPLE=OFF" "@PJL SET FINISH=FINISHNONE" "@PJL SET OUTBIN=AUTO")
  expect_not("${job}" "STAPLE=TOPLEFT" "OUTBIN=FINISHER" "FINISHLEFT1POINT")
endforeach()

# The user's Finish page shows it, says so once, and OK stores it.
run(admin opened --script ${WORK}/finish.txt --shots ${WORK}/opened)
expect("${opened}" "result ok\n"
       "message information ok: Without a finisher, sets are not stapled. / The finisher tray is not installed: the output tray is set to Auto.\n"
       "bStaple 0\n" "nStapleMode 0\n" "nOutBin 257\n")
expect_pictures(${WORK}/opened 04-Finish)
file(READ ${WORK}/opened/04-Finish.controls finish)
controls_show("${finish}"
              "1026\tButton\t[^\t]*\tshown\tdisabled\t[^\t]*\tStaple\n1026\t\\+check\tunchecked"
              "1780\tButton\t[^\t]*\tshown\tdisabled\t[^\t]*\tCentre Staple\n1780\t\\+check\tunchecked"
              "1029\tButton\t[^\t]*\tshown\tdisabled\t[^\t]*\tPunch\n1029\t\\+check\tunchecked"
              "1037\tButton\t[^\t]*\tshown\tdisabled\t[^\t]*\tFold\n1037\t\\+check\tunchecked"
              "1179\t\\+item\tAuto\tselected")
run(admin again --script ${WORK}/finish.txt)
expect_not("${again}" "message")
print_job(admin ${WORK}/one.job job)
expect("${job}" "@PJL SET STAPLE=OFF" "@PJL SET OUTBIN=AUTO")

# ---- an application's own record on printers with and without the options -----------------------
# Each row: the job's settings; what a printer without the options prints;
# what it prints with them (saddle-stitch finisher and 2-tray feeder); what
# it prints with the inner finisher and the 1-tray feeder.
set(rows
    "-s,bStaple=1,-s,nStapleMode=3|STAPLE=OFF|STAPLE=TOPLEFT|STAPLE=TOPLEFT"
    "-s,bStaple=1,-s,nStapleMode=8|STAPLE=OFF|STAPLE=CENTER|STAPLE=OFF"
    "-s,nOutBin=271|OUTBIN=AUTO|OUTBIN=FINISHER|OUTBIN=FINISHER"
    "-s,bPunch=1|PUNCH=OFF|PUNCH=2|PUNCH=2"
    "-s,bFolding=1|FOLD=FOLDINGOFF|FOLD=FOLDCNTRFOLDIN|FOLD=FOLDINGOFF"
    "-s,source=259|MEDIASOURCE=AUTO|MEDIASOURCE=TRAY3|MEDIASOURCE=TRAY3"
    "-s,source=260|MEDIASOURCE=AUTO|MEDIASOURCE=TRAY4|MEDIASOURCE=AUTO")
run(full installed --sheet printer --script ${WORK}/everything.txt)
expect("${installed}" "option OpPaperFeeder OpPaperFeeder2Tray\n" "option OpFinisher OpSaddleFinisher\n")
run(part installed --sheet printer --script ${WORK}/inner-one-tray.txt)
expect("${installed}" "option OpPaperFeeder OpPaperFeeder1Tray\n" "option OpFinisher OpInnerFinisher\n")
foreach(row ${rows})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 args)
  string(REPLACE "," ";" args "${args}")
  set(at 1)
  foreach(root bare full part)
    list(GET row ${at} wanted)
    math(EXPR at "${at} + 1")
    print_job(${root} ${WORK}/one.job job ${args})
    matches(found "@PJL SET ${wanted}\r?\n" "${job}")
    if(NOT found)
      fail("${args} on the printer '${root}' does not set ${wanted}:\n${job}")
    endif()
  endforeach()
endforeach()
# A front cover from Tray 3 is taken from the body's tray without the feeder.
print_job(bare ${WORK}/one.job job -s bFrontCover=1 -s nFrontCoverTray=259)
expect("${job}" "BeginPage MediaSource=1 ")
print_job(full ${WORK}/one.job job -s bFrontCover=1 -s nFrontCoverTray=259)
expect("${job}" "BeginPage MediaSource=7 ")

# ---- the lists of a printer without the options ---------------------------------------------------
file(WRITE ${WORK}/choices.txt
     "tab Basics\nselect ctl::kInTray Tray 3\ntab Cover Page\nclick ctl::kFrontCover\n"
     "select ctl::kFrontCoverTray Tray 4\ntab Finish\nselect ctl::kOutTray Finisher tray\nok\n")
run(bare refused --script ${WORK}/choices.txt)
expect("${refused}" "result ok\n"
       "message warning ok: This choice is not available with the current settings: / Tray 3 needs a paper feeder, and none is installed.\n"
       "message warning ok: This choice is not available with the current settings: / Tray 4 needs the 2-tray paper feeder.\n"
       "message warning ok: This choice is not available with the current settings: / The finisher tray needs a finisher, and none is installed.\n"
       "source 7\n")
expect_not("${refused}" "nOutBin" "nFrontCoverTray")
run(full chosen --script ${WORK}/choices.txt)
expect("${chosen}" "result ok\n" "source 259\n" "nFrontCoverTray 260\n" "nOutBin 271\n")
expect_not("${chosen}" "message warning")

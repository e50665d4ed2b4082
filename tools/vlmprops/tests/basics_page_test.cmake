# The Basics page of the printing preferences on the build's own driver
# folder, as a user meets it: A4, landscape and 3 copies stored on OK and read
# back; a choice the model's rules refuse; a choice that forces another
# setting, answered Yes and No; Cancel leaving every file of the system root
# as it was. Each part starts from a system root of its own.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/a4.txt "tab Basics\nselect ctl::kPaperSize A4 (210 x 297 mm)\nclick ctl::kLandscape\n"
                          "type ctl::kCopies 3\nok\n")
file(WRITE ${WORK}/look.txt "cancel\n")
file(WRITE ${WORK}/visit.txt "tab Basics\ncancel\n")
file(WRITE ${WORK}/refused.txt "tab Basics\nselect ctl::kPaperSize Env #10 (4.125 x 9.5 in)\nclick ctl::kLandscape\n"
                               "ok\n")
set(keep "tab Basics\nselect ctl::kOutputMethod Keep the job\n")
file(WRITE ${WORK}/yes.txt "${keep}type ctl::kCopies 50\nanswer yes\ntype ctl::kCopies 501\nok\n")
file(WRITE ${WORK}/no.txt "${keep}type ctl::kCopies 50\nanswer no\ntype ctl::kCopies 501\nok\n")
file(WRITE ${WORK}/cancelled.txt "tab Basics\nselect ctl::kPaperSize A4 (210 x 297 mm)\nclick ctl::kLandscape\n"
                                 "type ctl::kCopies 7\nclick ctl::kDefaultButton\ncancel\n")

# Stored on OK, read back by the next sheet, pictured as the user left it.
run(stored a4 --script ${WORK}/a4.txt --shots ${WORK}/shots)
expect("${a4}" "result ok\n")
expect("${a4}" "orientation 2\npapersize 9\ncopies 3\n")
expect("${a4}" "nOrientation 2\n")
expect("${a4}" "nCopies 3\n")
expect_pictures(${WORK}/shots 02-Basics)
run(stored again --script ${WORK}/look.txt)
expect("${again}" "result cancel\n")
expect("${again}" "orientation 2\npapersize 9\ncopies 3\n")

# Landscape is refused on an envelope: a warning, and portrait stays.
run(refused refused --script ${WORK}/refused.txt)
expect("${refused}" "message warning ok: This choice is not available with the current settings: / Envelopes are printed in portrait orientation.\n")
expect("${refused}" "orientation 1\npapersize 20\n")

# The other order holds the rule too: from landscape, Env #10 asks to turn
# the page portrait. Yes takes both and the next job prints the envelope
# portrait; No keeps landscape on the paper it had.
set(landscape_first "tab Basics\nclick ctl::kLandscape\n")
file(WRITE ${WORK}/envelope-yes.txt
     "${landscape_first}answer yes\nselect ctl::kPaperSize Env #10 (4.125 x 9.5 in)\nok\n")
file(WRITE ${WORK}/envelope-no.txt
     "${landscape_first}answer no\nselect ctl::kPaperSize Env #10 (4.125 x 9.5 in)\nok\n")
set(turned "message question %s: Other settings change with this choice: / Envelopes are printed in portrait orientation: the orientation is set to portrait.\n")
run(envelope-yes envelope_yes --script ${WORK}/envelope-yes.txt)
string(REPLACE "%s" yes asked "${turned}")
expect("${envelope_yes}" "${asked}" "orientation 1\npapersize 20\n")
file(WRITE ${WORK}/one.job "document Envelope\npage 1\n")
print_job(envelope-yes ${WORK}/one.job envelope_job)
expect("${envelope_job}" "@PJL SET ORIENTATION=PORTRAIT\n" "@PJL SET PAPER=COM10\n")
run(envelope-no envelope_no --script ${WORK}/envelope-no.txt)
string(REPLACE "%s" no asked "${turned}")
expect("${envelope_no}" "${asked}" "orientation 2\npapersize 1\n")

# 501 copies are not kept on the printer: with "Keep the job" chosen, Yes
# takes both (the job is not kept, as stored before), No keeps 50 copies and
# the job kept.
run(yes yes --script ${WORK}/yes.txt)
expect("${yes}" "message question yes: Other settings change with this choice: / Jobs this large are not kept on the printer.\n")
expect("${yes}" "copies 501\n")
expect_not("${yes}" "nOutputMethod")
# The manual's example of this question is this script.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../README.md example REGEX "> no\\.txt$")
string(REGEX REPLACE "^ *printf '(.*)' > no\\.txt$" "\\1" example "${example}")
string(REPLACE "\\n" "\n" example "${example}")
file(READ ${WORK}/no.txt tested)
if(NOT example STREQUAL tested)
  fail("the manual's no.txt example is not the script tested here:\n${example}")
endif()
run(no no --script ${WORK}/no.txt)
expect("${no}" "message question no: Other settings change with this choice: / Jobs this large are not kept on the printer.\n")
expect("${no}" "copies 50\n")
expect("${no}" "nOutputMethod 1\n")

# Cancel after changes and Default: every file of the system root as it was.
# (The first visit of a page makes the user's empty keys of the sheet's cached
# lists, as loading them does, and the database settles on the next run.)
run(cancel first --script ${WORK}/visit.txt)
run(cancel second --script ${WORK}/visit.txt)
expect_cancel_keeps_root(cancel --script ${WORK}/cancelled.txt)

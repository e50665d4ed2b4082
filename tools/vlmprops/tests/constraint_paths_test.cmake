# The model's constraint rules met through the driver's own pages: a choice the rules refuse is put back after a warning, a choice
# that forces a dependent setting asks first and applies it on Yes, and on No
# nothing changes. Each run starts from a fresh system root.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
driver_copy()

file(WRITE ${WORK}/refused.txt
     "tab Basics\nselect ctl::kPaperSize A5 (148 x 210 mm)\ntab Layout\nselect ctl::kDoubleSidesList Booklet\nok\n")
file(WRITE ${WORK}/forced-yes.txt "tab Finish\nanswer yes\nselect ctl::kOutputOrder Face up\nok\n")
file(WRITE ${WORK}/forced-no.txt "tab Finish\nanswer no\nselect ctl::kOutputOrder Face up\nok\n")
file(WRITE ${WORK}/visit.txt "tab Finish\nok\n")
file(WRITE ${WORK}/radio.txt "tab Basics\nclick ctl::kLandscape\nok\n")
file(WRITE ${WORK}/radio-refused.txt
     "tab Basics\nselect ctl::kPaperSize Env #10 (4.125 x 9.5 in)\nclick ctl::kLandscape\nok\n")

# Runs the script NAME.txt on a system root of its own.
function(visit name out_var)
  run(${name}-root out --script ${WORK}/${name}.txt --shots ${WORK}/${name}-shots)
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# Booklet is marked on A5: choosing it is refused with the rule's warning and
# the page keeps 1-sided; the paper size chosen before stands.
visit(refused refused)
expect("${refused}" "result ok\n")
expect("${refused}" "message warning ok: This choice is not available with the current settings: / A booklet cannot be made on A5 paper or envelopes.\n")
expect("${refused}" "papersize 11\n")
expect("${refused}" "duplex 1\n")
expect_not("${refused}" "nDuplex")
expect_pictures(${WORK}/refused-shots 03-Layout)

# Face-up output forces the centre tray: one question with the heading, and
# Yes applies both.
visit(forced-yes yes)
expect("${yes}" "message question yes: Other settings change with this choice: / Face-up sets are delivered to the centre tray.\n")
expect("${yes}" "nOutputMode 3\n")
expect("${yes}" "nOutBin 258\n")
expect_pictures(${WORK}/forced-yes-shots 04-Finish)

# No: the same question, and the settings end as if the user had only looked.
visit(forced-no no)
visit(visit visited)
expect("${no}" "message question no: Other settings change with this choice: / Face-up sets are delivered to the centre tray.\n")
string(REGEX REPLACE "message [^\n]*\n" "" no_settings "${no}")
if(NOT no_settings STREQUAL visited)
  fail("No changed the settings:\n${no}\n--- only looking gives:\n${visited}")
endif()

# The orientation buttons go through the rules like the lists: Landscape
# stands on A4, and on an envelope it is refused and Portrait comes back.
visit(radio radio)
expect("${radio}" "orientation 2\n")
visit(radio-refused radio_refused)
expect("${radio_refused}" "message warning ok: This choice is not available with the current settings: / Envelopes are printed in portrait orientation.\n")
expect("${radio_refused}" "orientation 1\n")
expect("${radio_refused}" "papersize 20\n")
expect_pictures(${WORK}/radio-refused-shots 02-Basics)

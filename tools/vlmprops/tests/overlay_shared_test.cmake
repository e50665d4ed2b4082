# The shared overlay folder as an administrator sets it up and a user then
# meets it. The administrator stores \\FileServer\Forms on the printer sheet
# and places a form in the share; the user's Overlay page lists the share's
# forms first (the user's own after them), the chosen shared form is
# stored and the next job prints over it. A second form placed in the share
# leaves the user's choice on the same file, in the sheet and in the job.
# Overlay Information shows the share's forms without letting the user
# delete them. A capture into the share lands there and is listed; one the
# share refuses fails with the reason and lists nothing. While the share is
# away the user's choice of its form stays.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
set(share ${WORK}/root/network/FileServer/Forms)
file(MAKE_DIRECTORY ${share} ${WORK}/forms ${WORK}/elsewhere/network)

# Each form draws its own number of bars, so that a job's stream tells
# which form it carries.
set(form_job "document Form\npage\nbrush solid #000000\n")
foreach(bars 1 2 3 4)
  math(EXPR top "5400 + ${bars} * 250")
  math(EXPR bottom "${top} + 80")
  string(APPEND form_job "rect 400 ${top} 4400 ${bottom}\n")
  file(WRITE ${WORK}/form${bars}.job "${form_job}")
endforeach()

# vlmprint on WORK/ROOT; the exit status in RC_VAR, its error output in
# print_err.
function(print root job out rc_var)
  file(REMOVE ${WORK}/${out}.prn)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VLM_SYSROOT=${WORK}/${root}
                          ${PRINT} -d ${DRIVER} ${ARGN} -o ${WORK}/${out}.prn ${job}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(print_err "${err}" PARENT_SCOPE)
endfunction()
function(capture root bars path name)
  print(${root} ${WORK}/form${bars}.job capture rc -s nOverlay_Switch_op=1 --form-save ${path} --form-name ${name})
  if(NOT rc EQUAL 0)
    fail("capturing ${name}: exit ${rc}: ${print_err}")
  endif()
endfunction()
# The ten-page job on ROOT (ARGN: its settings) places a form on every
# page; the form's stream (its ReadStream lengths) in OUT_VAR.
function(pages_over_a_form root out_var)
  print(${root} ${SAMPLES}/pages10.job ten rc ${ARGN})
  if(NOT rc EQUAL 0)
    fail("vlmprint ${ARGN}: exit ${rc}: ${print_err}")
  endif()
  execute_process(COMMAND ${DUMP} ${WORK}/ten.prn OUTPUT_VARIABLE dump)
  string(REGEX MATCHALL " ExecStream " placed "${dump}")
  string(REGEX MATCHALL "ReadStream StreamDataLength=[0-9]+" stream "${dump}")
  list(LENGTH placed m)
  if(NOT m EQUAL 10 OR stream STREQUAL "")
    fail("${m} form placements in:\n${dump}")
  endif()
  set(${out_var} "${stream}" PARENT_SCOPE)
endfunction()
# The items of the form list as pictured in SHOTS/NAME.controls, one a line.
function(form_items name out_var)
  file(READ ${WORK}/shots/${name}.controls controls)
  string(REGEX MATCHALL "\n1326\t\\+item\t[^\n]*" items "\n${controls}")
  string(REPLACE "\n1326\t+item\t" "" items "${items}")
  set(${out_var} "${items}" PARENT_SCOPE)
endfunction()

# The administrator's set-up: the folder picked on the printer sheet.
file(WRITE ${WORK}/folder.txt "tab Settings\nclick ctl::kOverlayFolderButton\nfolder \\\\FileServer\\Forms\n"
                              "click ctl::kSharedFolderBrowse\nok\nok\n")
run(root admin --sheet printer --script ${WORK}/folder.txt)
expect("${admin}" "printer OverlaySharedFolder \\\\FileServer\\Forms\n")
# A form made on another computer placed in the share; the user's own form.
capture(elsewhere 1 ${WORK}/elsewhere/letterhead.VFO Letterhead)
file(COPY ${WORK}/elsewhere/letterhead.VFO DESTINATION ${share})
capture(root 2 ${WORK}/forms/memo.VFO Memo)
pages_over_a_form(root memo -s nOverlay_Switch_op=2 -s nFormListPos=0)

# The user's Overlay page: the share's form first, chosen and stored.
file(WRITE ${WORK}/choose.txt "tab Overlay\nselect ctl::kOverlayModeList Print with form\npicture shared-listed\n"
                              "select ctl::kOverlayFormList letterhead.VFO (Letterhead)\nok\n")
run(root chosen --script ${WORK}/choose.txt --shots ${WORK}/shots)
expect("${chosen}" "result ok\n")
expect("${chosen}" "nOverlay_Switch_op 2\n")
expect("${chosen}" "nFormListPos 0\n")  # the share's form comes first
form_items(shared-listed items)
if(NOT items STREQUAL "letterhead.VFO (Letterhead)\tselected;memo.VFO (Memo)\tunselected")
  fail("the form list: ${items}")
endif()
# The user's stored list counts the share's forms first.
execute_process(COMMAND ${SQLITE3} -readonly ${WORK}/root/registry.db
                        "select hex(data) from reg_values where name = 'SharedFormCount'"
                OUTPUT_VARIABLE shared_count)
if(NOT shared_count STREQUAL "01000000\n")
  fail("SharedFormCount: ${shared_count}")
endif()
pages_over_a_form(root letterhead)
if(letterhead STREQUAL memo)
  fail("the job prints the user's own form, not the share's: ${letterhead}")
endif()
# The user's own form now comes after the share's.
pages_over_a_form(root named -s nFormListPos=1)
if(NOT named STREQUAL memo)
  fail("position 1 prints ${named}, not the user's own form ${memo}")
endif()

# A second form placed in the share: whichever order the share lists them
# in, the job and the sheet keep the chosen file.
capture(elsewhere 3 ${WORK}/elsewhere/notice.VFO Notice)
file(COPY ${WORK}/elsewhere/notice.VFO DESTINATION ${share})
pages_over_a_form(root stored)
if(NOT stored STREQUAL letterhead)
  fail("after a second shared form the job prints ${stored}, not the chosen ${letterhead}")
endif()
file(WRITE ${WORK}/again.txt "tab Overlay\npicture shared-two\nok\n")
run(root again --script ${WORK}/again.txt --shots ${WORK}/shots)
expect("${again}" "result ok\n")
form_items(shared-two items)
list(LENGTH items n)
list(FIND items "letterhead.VFO (Letterhead)\tselected" chosen_row)
list(FIND items "memo.VFO (Memo)\tunselected" memo_row)
if(NOT n EQUAL 3 OR chosen_row EQUAL -1 OR NOT memo_row EQUAL 2)
  fail("the form list with two shared forms: ${items}")
endif()
pages_over_a_form(root stored)
if(NOT stored STREQUAL letterhead)
  fail("after the sheet's OK the job prints ${stored}, not the chosen ${letterhead}")
endif()

# Overlay Information: the share's forms listed first; only the user's own
# form can be deleted.
file(WRITE ${WORK}/information.txt
     "tab Overlay\nclick ctl::kOverlayDeviceInfoButton\nselect ctl::kOverlayFormList letterhead.VFO (Letterhead)\n"
     "picture shared-information\nselect ctl::kOverlayFormList memo.VFO (Memo)\npicture own-information\n"
     "cancel\ncancel\n")
expect_cancel_keeps_root(root --script ${WORK}/information.txt --shots ${WORK}/shots)
foreach(case "shared-information;58" "own-information;50")
  list(GET case 0 name)
  list(GET case 1 style)
  file(READ ${WORK}/shots/${name}.controls controls)
  shown_control(found "${controls}" 1278 Button Delete)
  string(REGEX MATCH "\n1278\tButton\t[0-9A-F]+\tshown\t(enabled|disabled)" delete "\n${controls}")
  if(NOT found OR (name STREQUAL "shared-information" AND NOT delete MATCHES "disabled$")
     OR (name STREQUAL "own-information" AND NOT delete MATCHES "enabled$"))
    fail("${name}: Delete ${delete}")
  endif()
endforeach()

# A capture saved into the share lands there and is listed; a share that
# refuses the file fails the capture with the reason, and nothing is listed.
print(root ${WORK}/form4.job capture rc -s nOverlay_Switch_op=4 --form-save \\\\FileServer\\Forms\\minutes.VFO
      --form-name Minutes)
if(NOT rc EQUAL 0 OR NOT EXISTS ${share}/minutes.VFO)
  fail("the capture into the share: exit ${rc}: ${print_err}")
endif()
execute_process(COMMAND chmod 555 ${share})
print(root ${WORK}/form4.job capture rc -s nOverlay_Switch_op=4 --form-save \\\\FileServer\\Forms\\refused.VFO
      --form-name Refused)
execute_process(COMMAND chmod 755 ${share})
if(rc EQUAL 0 OR EXISTS ${share}/refused.VFO)
  fail("a capture the share refused reported success: ${print_err}")
endif()
expect("${print_err}" "The overlay form could not be saved as \\\\FileServer\\Forms\\refused.VFO: writing there is not allowed")
print(root ${WORK}/form4.job capture rc -s nOverlay_Switch_op=1 --form-save \\\\FileServer\\Gone\\refused.VFO
      --form-name Refused)
if(rc EQUAL 0)
  fail("a capture into a share that is not there reported success: ${print_err}")
endif()
expect("${print_err}" "The overlay form could not be saved as \\\\FileServer\\Gone\\refused.VFO: the network share was not found")
run(root captured --script ${WORK}/again.txt --shots ${WORK}/shots)
form_items(shared-two items)
list(FIND items "minutes.VFO (Minutes)\tunselected" minutes_row)
list(LENGTH items n)
if(minutes_row EQUAL -1 OR NOT n EQUAL 4)
  fail("the list after the captures: ${items}")
endif()

expect_pictures(${WORK}/shots shared-listed shared-two shared-information own-information)

# The share away (its server down): a job that uses its form is refused with
# the reason, and the user's choice of the form stays, whether the sheet is
# opened on the Overlay page, in Overlay Information or on another page and
# closed with OK, or the administrator exports the settings and imports
# them again; once the share is back, the jobs print the form again.
file(RENAME ${share} ${share}-away)
print(root ${SAMPLES}/pages10.job ten rc)
if(rc EQUAL 0)
  fail("a job printed while the share of its form was away")
endif()
expect("${print_err}" "cannot be used: the file is missing or cannot be read")
foreach(script "tab Overlay\nok\n" "tab Overlay\nclick ctl::kOverlayDeviceInfoButton\nok\nok\n" "tab Basics\nok\n")
  file(WRITE ${WORK}/away.txt "${script}")
  run(root away --script ${WORK}/away.txt)
  expect("${away}" "result ok\n")
  expect_not("${away}" "nOverlay_Switch_op " "nFormListPos " "bOverlay " "message ")
endforeach()
settings(root exported export "QX380-2 Series" ${WORK}/settings.vsf)
settings(root imported import "QX380-2 Series" ${WORK}/settings.vsf)
expect("${imported}" "result 0:")
file(RENAME ${share}-away ${share})
pages_over_a_form(root back)
if(NOT back STREQUAL letterhead)
  fail("once the share is back the job prints ${back}, not the chosen ${letterhead}")
endif()

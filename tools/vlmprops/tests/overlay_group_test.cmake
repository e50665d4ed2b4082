# The Stamp page's overlay group on the build's driver folder, as a user
# meets it. Two forms captured by printing; "Print with form" chosen and the
# second form picked in the page's list, OK: the next job prints every page
# over that form. A form made on another computer imported through Overlay
# Information's file dialog and chosen there reaches the page and the next
# job. The chosen form's file deleted: the job that names it is refused, and
# the sheet opened again falls back to the first form, which then prints.
# Host printing with no form at all cannot leave the page; Default puts the
# group back; Cancel leaves the system root as it was.
# With SYSTEM_VERSION (such as 4.0) every tool runs as that system. On
# Windows NT 4.0 the form list lives in the printer's section of ZURERU.INI
# in the Windows folder: captured forms are listed there, the page's choice
# and import land there, and the user's registry key holds no list, so the
# same root opened as a later system has no form.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(MAKE_DIRECTORY ${WORK}/forms ${WORK}/elsewhere)
if(SYSTEM_VERSION)
  set(ENV{VLM_SYSTEM_VERSION} ${SYSTEM_VERSION})
  string(REGEX MATCH "^4\\.0(\\.2)?$" nt4 "${SYSTEM_VERSION}")
else()
  unset(ENV{VLM_SYSTEM_VERSION})
  set(nt4 "")
endif()

# The printer's section of ROOT's ZURERU.INI must hold each of ARGN (lines
# such as "FormCount=2") on NT 4.0; on other systems there is no such file.
function(expect_ini_list root)
  set(ini ${WORK}/${root}/Windows/ZURERU.INI)
  if(NOT nt4)
    if(EXISTS ${ini})
      fail("a form list in ${ini} on ${SYSTEM_VERSION}")
    endif()
    return()
  endif()
  if(NOT EXISTS ${ini})
    fail("no ${ini}")
  endif()
  file(READ ${ini} text)
  string(REPLACE "\r" "" text "${text}")
  string(FIND "${text}" "[QX380-2 Series]\n" section)
  if(section EQUAL -1)
    fail("no printer section in ${ini}:\n${text}")
  endif()
  string(SUBSTRING "${text}" ${section} -1 text)
  foreach(line ${ARGN})
    expect("${text}" "\n${line}\n")
  endforeach()
endfunction()

# Each form draws its own number of bars, so that the form a job carries
# can be told from the others by its stream.
set(form_job "document Form\npage\nbrush solid #000000\n")
foreach(bars 1 2 3)
  math(EXPR top "5400 + ${bars} * 250")
  math(EXPR bottom "${top} + 80")
  string(APPEND form_job "rect 400 ${top} 4400 ${bottom}\n")
  file(WRITE ${WORK}/form${bars}.job "${form_job}")
endforeach()

# Prints JOB on the system root WORK/ROOT with the extra vlmprint ARGN into
# WORK/OUT.prn; the exit status in RC_VAR.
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
  if(NOT rc EQUAL 0 OR NOT EXISTS ${path})
    fail("capturing ${name}: exit ${rc}")
  endif()
endfunction()
# The ten-page job printed on ROOT (ARGN: settings of the job): each page
# must place the form once; the form's stream (its ReadStream lengths) in OUT_VAR.
function(print_ten_pages_over_a_form root out_var)
  print(${root} ${SAMPLES}/pages10.job ten rc ${ARGN})
  if(NOT rc EQUAL 0)
    fail("vlmprint ${ARGN}: exit ${rc}")
  endif()
  execute_process(COMMAND ${DUMP} ${WORK}/ten.prn RESULT_VARIABLE rc OUTPUT_VARIABLE dump)
  string(REGEX MATCHALL " BeginPage " begun "${dump}")
  string(REGEX MATCHALL " ExecStream " placed "${dump}")
  string(REGEX MATCHALL "ReadStream StreamDataLength=[0-9]+" stream "${dump}")
  list(LENGTH begun n)
  list(LENGTH placed m)
  if(NOT n EQUAL 10 OR NOT m EQUAL 10 OR stream STREQUAL "")
    fail("${n} pages with ${m} form placements in:\n${dump}")
  endif()
  set(${out_var} "${stream}" PARENT_SCOPE)
endfunction()
# The stored settings print every page over the form at INDEX of the list:
# the stream a job naming that form carries.
function(expect_pages_over_form root index)
  print_ten_pages_over_a_form(${root} stored)
  print_ten_pages_over_a_form(${root} named -s nOverlay_Switch_op=2 -s nFormListPos=${index})
  if(NOT stored STREQUAL named)
    fail("the pages carry ${stored}, form ${index} is ${named}")
  endif()
endfunction()

capture(stored 1 ${WORK}/forms/letterhead.VFO Letterhead)
capture(stored 2 ${WORK}/forms/memo.VFO Memo)
expect_ini_list(stored FormCount=2)
print_ten_pages_over_a_form(stored first -s nOverlay_Switch_op=2 -s nFormListPos=0)
print_ten_pages_over_a_form(stored second -s nOverlay_Switch_op=2 -s nFormListPos=1)
if(first STREQUAL second)
  fail("the two forms print alike: ${first}")
endif()

# The form chosen in the page's list.
file(WRITE ${WORK}/choose.txt
     "tab Overlay\nselect ctl::kOverlayModeList Print with form\nselect ctl::kOverlayFormList memo.VFO (Memo)\n"
     "picture overlay-group\nok\n")
run(stored chosen --script ${WORK}/choose.txt --shots ${WORK}/shots)
expect("${chosen}" "result ok\n")
expect("${chosen}" "nOverlay_Switch_op 2\n")
expect("${chosen}" "nFormListPos 1\n")
expect_ini_list(stored SharedFormCount=0 FormCount=2 Form2=${WORK}/forms/memo.VFO)
expect_pages_over_form(stored 1)
# The group's Information button stands right under the form list it opens.
file(READ ${WORK}/shots/overlay-group.controls group)
set(place "\tshown\t[a-z]+\t([0-9]+),([0-9]+),([0-9]+),([0-9]+)\t")
if(NOT group MATCHES "\n1326\tListBox\t[^\t]*${place}")
  fail("no form list:\n${group}")
endif()
set(list_left ${CMAKE_MATCH_1})
set(list_bottom ${CMAKE_MATCH_4})
if(NOT group MATCHES "\n3107\tButton\t[^\t]*${place}")
  fail("no Information button:\n${group}")
endif()
math(EXPR gap "${CMAKE_MATCH_2} - ${list_bottom}")
if(NOT CMAKE_MATCH_1 EQUAL list_left OR gap LESS 0 OR gap GREATER 12)
  fail("the Information button stands at ${CMAKE_MATCH_1},${CMAKE_MATCH_2}, the list ends at ${list_left},${list_bottom}")
endif()

# Opened again, the page finds the stored choice and changes nothing.
file(WRITE ${WORK}/look.txt "tab Overlay\nok\n")
run(stored again --script ${WORK}/look.txt)
expect_not("${again}" "nFormListPos")
expect_not("${again}" "nOverlay_Switch_op")
# An application's document sheet lists the same forms.
file(WRITE ${WORK}/document.txt "tab Overlay\nselect ctl::kOverlayFormList letterhead.VFO (Letterhead)\nok\n")
run(stored document --sheet document --script ${WORK}/document.txt)
expect("${document}" "result ok\n")
expect("${document}" "nFormListPos 0\n")

# A form from another computer, imported in Overlay Information and chosen there.
capture(elsewhere 3 ${WORK}/elsewhere/invoice.VFO Invoice)
file(WRITE ${WORK}/import.txt
     "tab Overlay\nclick ctl::kOverlayDeviceInfoButton\nclick ctl::kOvlInfoImport\nfile ${WORK}/elsewhere/invoice.VFO\n"
     "picture overlay-information\nok\npicture overlay-group-imported\nok\n")
run(stored imported --script ${WORK}/import.txt --shots ${WORK}/shots)
expect("${imported}" "result ok\n")
expect("${imported}" "nFormListPos 2\n")
expect_ini_list(stored FormCount=3 Form3=${WORK}/elsewhere/invoice.VFO FormInitialDir=${WORK}/elsewhere/)
expect_pages_over_form(stored 2)

# The chosen file gone: the printer's shared overlay folder is on (the
# model's default) with no folder set, so the form is opened and found
# missing, and the job naming it is refused before it prints, saying which
# form and what to do; the sheet opened again falls back to the first form.
file(REMOVE ${WORK}/elsewhere/invoice.VFO)
print(stored ${SAMPLES}/pages10.job refused rc -a box=ok)
if(rc EQUAL 0)
  fail("a job over a deleted form printed")
endif()
expect("${print_err}" "vlmprint:   The overlay form file ${WORK}/elsewhere/invoice.VFO cannot be used: the file is missing or cannot be read.")
expect("${print_err}" "\nvlmprint:   Choose another form on the Overlay tab, or add the form again in Overlay Information.")
expect("${print_err}" "cancelled before it printed: The overlay form file ${WORK}/elsewhere/invoice.VFO cannot be used")
expect_not("${print_err}" "did not answer in time")
run(stored fallen --script ${WORK}/look.txt)
expect("${fallen}" "nFormListPos 0\n")
expect_ini_list(stored FormCount=2)
expect_pages_over_form(stored 0)
# An administrator's settings export carries the list as it now stands.
settings(stored ignored export "QX380-2 Series" ${WORK}/exported.txt)
file(READ ${WORK}/exported.txt exported)
string(REPLACE "\r" "" exported "${exported}")
expect("${exported}" "FormListNum=2\nForm1.szPath=\"${WORK}/forms/letterhead.VFO\"\nForm2.szPath=\"${WORK}/forms/memo.VFO\"\n")

# "Create form" stored, a form captured by printing with it, then "Print
# with form" chosen: the captured form is the chosen one, and the next job
# prints over it.
file(WRITE ${WORK}/create.txt "tab Overlay\nselect ctl::kOverlayModeList Create form\nok\n")
run(created create --script ${WORK}/create.txt)
expect("${create}" "nOverlay_Switch_op 1\n")
print(created ${WORK}/form2.job capture rc --form-save ${WORK}/forms/created.VFO --form-name Created)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/forms/created.VFO)
  fail("the stored \"Create form\" captured no form: exit ${rc}: ${print_err}")
endif()
file(WRITE ${WORK}/print-with.txt "tab Overlay\nselect ctl::kOverlayModeList Print with form\nok\n")
run(created print_with --script ${WORK}/print-with.txt)
expect("${print_with}" "nOverlay_Switch_op 2\n")
expect("${print_with}" "nFormListPos 0\n")
expect_pages_over_form(created 0)

# Overlay Information's Cancel puts everything back: the chosen form deleted
# (answered Yes), or another form imported, then Cancel there and Cancel of
# the sheet; or deleted, OK there and Cancel of the sheet. The list and every
# file stay as they were, the next sheet lists the form chosen, and the next
# job prints over it. (The import comes from the folder the capture used, so
# the remembered start folder stays too.)
file(WRITE ${WORK}/delete-cancel.txt
     "tab Overlay\nclick ctl::kOverlayDeviceInfoButton\nselect ctl::kOverlayFormList created.VFO (Created)\n"
     "answer yes\nclick ctl::kOvlInfoDelete\npicture overlay-information-deleted\ncancel\ncancel\n")
file(WRITE ${WORK}/delete-ok.txt
     "tab Overlay\nclick ctl::kOverlayDeviceInfoButton\nanswer yes\nclick ctl::kOvlInfoDelete\nok\ncancel\n")
file(WRITE ${WORK}/import-cancel.txt
     "tab Overlay\nclick ctl::kOverlayDeviceInfoButton\nclick ctl::kOvlInfoImport\nfile ${WORK}/forms/letterhead.VFO\n"
     "cancel\ncancel\n")
foreach(script delete-cancel delete-ok import-cancel)
  expect_cancel_keeps_root(created --script ${WORK}/${script}.txt --shots ${WORK}/shots)
endforeach()
file(WRITE ${WORK}/look-list.txt "tab Overlay\npicture overlay-group-kept\nok\n")
run(created kept --script ${WORK}/look-list.txt --shots ${WORK}/shots)
expect_not("${kept}" "nOverlay_Switch_op")
expect_not("${kept}" "nFormListPos")
file(READ ${WORK}/shots/overlay-group-kept.controls kept_controls)
string(REGEX MATCHALL "\n1326\t\\+item\t[^\n]*" kept_items "\n${kept_controls}")
if(NOT kept_items STREQUAL "\n1326\t+item\tcreated.VFO (Created)\tselected")
  fail("the form list after the cancels: ${kept_items}")
endif()
expect_pages_over_form(created 0)

# Default: the group back to the model's settings.
file(WRITE ${WORK}/default.txt "tab Overlay\nclick ctl::kDefaultButton\npicture overlay-group-default\nok\n")
run(stored defaulted --script ${WORK}/default.txt --shots ${WORK}/shots)
expect("${defaulted}" "nOverlay_Switch_op 0\n")

# No form at all: host printing cannot leave the page (the tab stays, so the
# mode list is still there to be put back).
file(WRITE ${WORK}/refused.txt
     "tab Overlay\nselect ctl::kOverlayModeList Print with form\nanswer ok\ntab Basics\n"
     "select ctl::kOverlayModeList Off\ntab Basics\nok\n")
run(empty refused --script ${WORK}/refused.txt)
expect("${refused}" "result ok\n")
expect("${refused}" "message warning ok: No overlay form is registered.")
expect_not("${refused}" "nOverlay_Switch_op")

# Cancel after choosing leaves every file as it was.
file(WRITE ${WORK}/cancelled.txt "tab Overlay\nselect ctl::kOverlayModeList Print with form\n"
                                 "select ctl::kOverlayFormList memo.VFO (Memo)\ncancel\n")
expect_cancel_keeps_root(stored --script ${WORK}/cancelled.txt)

# The list stayed out of the user's registry key: the same root opened as a
# later system has no form to print with.
if(nt4)
  file(WRITE ${WORK}/later.txt
       "tab Overlay\nselect ctl::kOverlayModeList Print with form\nanswer ok\ntab Basics\ncancel\n")
  run(stored same --script ${WORK}/later.txt)
  expect_not("${same}" "No overlay form is registered.")
  set(ENV{VLM_SYSTEM_VERSION} 5.0)
  run(stored later --script ${WORK}/later.txt)
  set(ENV{VLM_SYSTEM_VERSION} ${SYSTEM_VERSION})
  expect("${later}" "message warning ok: No overlay form is registered.")
endif()

expect_pictures(${WORK}/shots overlay-group overlay-information overlay-group-imported overlay-group-default
                overlay-information-deleted overlay-group-kept)

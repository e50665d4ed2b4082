# Runs vlmprops against a fresh system root: the printing preferences visited
# page by page with a picture of each, closed with OK and with Cancel,
# controls named by number and by name, and the refusals of bad input.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/visit.txt "# every page, then OK\ntab 1\ntab Layout\ntab 3\ntab 4\ntab 5\ntab 6\ntab 7\nok\n")
file(WRITE ${WORK}/cancel.txt "tab 2\ncancel\n")
file(WRITE ${WORK}/controls.txt "tab Basics\ntype ctl::kCopies 5\nclick ctl::kLandscape\ncancel\n")
file(WRITE ${WORK}/noitem.txt "tab Basics\nselect ctl::kPaperSize A4\n")
file(WRITE ${WORK}/printer.txt "tab Settings\ncancel\n")

run(root visited --script ${WORK}/visit.txt --shots ${WORK}/shots)
file(GLOB pictures ${WORK}/shots/*.png)
list(LENGTH pictures count)
if(NOT count EQUAL 8)
  fail("expected a picture of each of the 8 pages, got ${count}: ${pictures}")
endif()
expect_pictures(${WORK}/shots 01-My_TAB 02-Basics 03-Layout 08-Other)
expect("${visited}" "result " "copies 1" "fields 0x")

# Cancel leaves the settings as they were: the public fields OK stored, no
# private field changed, and the same output twice. (OK stored what the
# Basics page brought up to date when it was shown.)
run(root cancelled --script ${WORK}/cancel.txt)
run(root again --script ${WORK}/cancel.txt)
string(REGEX REPLACE "^result ok\n" "result cancel\n" visited_as_cancel "${visited}")
string(REGEX REPLACE "(mediatype [0-9]+\n).*" "\\1" visited_as_cancel "${visited_as_cancel}")
if(NOT cancelled STREQUAL visited_as_cancel OR NOT again STREQUAL cancelled)
  fail("the settings changed:\n${visited}\n---\n${cancelled}\n---\n${again}")
endif()

run(root printer --sheet printer --script ${WORK}/printer.txt --shots ${WORK}/printer)
expect_pictures(${WORK}/printer 01-Configure 02-Settings)

# Typing and clicking on a page's controls; an item the list does not hold.
run(root controls --script ${WORK}/controls.txt --shots ${WORK}/controls)
expect_pictures(${WORK}/controls 02-Basics)
run_status(root 2 noitem --script ${WORK}/noitem.txt)
expect("${noitem}" "script line 2")

# A control named or numbered is the same control: the same actions by
# number and by name store the same settings, each on a root of its own.
file(WRITE ${WORK}/numbered.txt "tab Basics\ntype 1011 4\nclick 1023\nselect 1000 A5 (148 x 210 mm)\nok\n")
file(WRITE ${WORK}/named.txt
     "tab Basics\ntype ctl::kCopies 4\nclick ctl::kLandscape\nselect ctl::kPaperSize A5 (148 x 210 mm)\nok\n")
run(numbered numbered --script ${WORK}/numbered.txt)
run(named named --script ${WORK}/named.txt)
expect("${named}" "result ok\n" "orientation 2\npapersize 11\ncopies 4\n")
if(NOT named STREQUAL numbered)
  fail("named controls acted otherwise than numbered ones:\n${named}---\n${numbered}")
endif()

# Bad input: each case's script, and what vlmprops says of it ("-": only the
# exit status is checked).
# A control is named as the code spells it, a template likewise.
set(cases
    "bad|tab 1\nwave 3\n|bad.txt:2: not an action"
    "unknown|tab Basics\nclick ctl::kNoSuchControl\n|unknown.txt:2: no control is named ctl::kNoSuchControl"
    "bare|tab Basics\ntype Copies 5\n|bare.txt:2: no control is named Copies"
    "template|tab Basics\nclick tpl::kBasics\n|template.txt:2: no control is named tpl::kBasics"
    "notab|tab 40\n|-")
foreach(case ${cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 script)
  list(GET parts 2 said)
  file(WRITE ${WORK}/${name}.txt "${script}")
  run_status(root 2 out --script ${WORK}/${name}.txt)
  if(NOT said STREQUAL "-")
    expect("${out}" "${said}")
  endif()
endforeach()
run_status(root 2 out --add-page Prc_DocInitializeProc=tpl::kNoSuchTemplate --script ${WORK}/cancel.txt)
expect("${out}" "no template is named tpl::kNoSuchTemplate")
run_status(root 2 out --script ${WORK}/nothere.txt)
run_status(root 2 out --sheet nonsense)

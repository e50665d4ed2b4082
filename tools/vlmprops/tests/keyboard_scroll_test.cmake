# Keyboard choices in the drop-down lists and the scroll bars of the lists on
# the build's own driver folder. A choice made with the keys (in the closed
# list, or in the dropped list and confirmed) runs the page's rules as the
# same choice made with the mouse: the same popup, the same settings, the
# same picture of the page. Escape in the dropped list leaves the settings
# as they were. The dropped Original Size list shows a live scroll bar that
# the closed page lacks, scrolls with the bar and the wheel, and lets its
# last size be clicked; the settings summary of Edit Favourites shows a bar
# for the rows it cannot show and scrolls them. Alt and a letter is the
# mnemonic of a label or button. PROBE names vlmprops_barprobe.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

set(custom "click ctl::kUnitInch\ntype ctl::kUserWidthEdit 8\ntype ctl::kUserLengthEdit 10.5\nok\npicture basics\nok\n")
file(WRITE ${WORK}/end-keys.txt "tab Basics\nkey ctl::kPaperSize end\n${custom}")
file(WRITE ${WORK}/end-mouse.txt "tab Basics\nselect ctl::kPaperSize Custom size\n${custom}")
file(WRITE ${WORK}/end-dropped.txt "tab Basics\nkey ctl::kPaperSize alt+down\nkey ctl::kPaperSize end\n"
                                   "key ctl::kPaperSize enter\n${custom}")
file(WRITE ${WORK}/letter-keys.txt "tab Basics\nkey ctl::kPaperSize a\npicture basics\nok\n")
file(WRITE ${WORK}/letter-mouse.txt "tab Basics\nselect ctl::kPaperSize A3 double (420 x 594 mm)\npicture basics\nok\n")
file(WRITE ${WORK}/down-keys.txt "tab Basics\nkey ctl::kPaperSize down\nkey ctl::kPaperSize down\n"
                                 "key ctl::kPaperSize enter\npicture basics\nok\n")
file(WRITE ${WORK}/down-mouse.txt "tab Basics\nselect ctl::kPaperSize Legal (8.5 x 14 in)\npicture basics\nok\n")
file(WRITE ${WORK}/escape-keys.txt "tab Basics\nclick ctl::kPaperSize\nkey ctl::kPaperSize down\n"
                                   "key ctl::kPaperSize down\nkey ctl::kPaperSize escape\nok\n")
file(WRITE ${WORK}/untouched.txt "tab Basics\nok\n")
file(WRITE ${WORK}/mnemonic-keys.txt "tab Basics\nkey ctl::kCopies alt+r\nkey ctl::kCopies alt+l\nok\n")
file(WRITE ${WORK}/mnemonic-mouse.txt "tab Basics\nclick ctl::kLandscape\nok\n")
file(WRITE ${WORK}/summary.txt "tab Basics\nclick ctl::kFavoritesEdit\nclick ctl::kFavEditSummaryToggle\n"
                               "picture summary\nscroll ctl::kFavEditSummaryList pagedown\n"
                               "wheel ctl::kFavEditSummaryList down 3\npicture summary-scrolled\ncancel\nok\n")
file(WRITE ${WORK}/drop.txt
     "tab Basics\npicture closed\nclick ctl::kPaperSize\npicture dropped\nscroll ctl::kPaperSize pagedown\n"
     "wheel ctl::kPaperSize down 2\nscroll ctl::kPaperSize thumb 100\npicture dropped-end\nscroll ctl::kPaperSize up\n"
     "select ctl::kPaperSize Custom size\n${custom}")

# Runs a script on a fresh system root of its own; its output (the settings)
# and the picture it took of the Basics page.
function(choose name out_var)
  run(${name} out --script ${WORK}/${name}.txt --shots ${WORK}/${name}-shots)
  expect("${out}" "result ok\n")
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(same_picture a b)
  file(SHA256 ${WORK}/${a}-shots/basics.png da)
  file(SHA256 ${WORK}/${b}-shots/basics.png db)
  if(NOT da STREQUAL db)
    fail("the Basics page of ${a} differs from that of ${b}")
  endif()
endfunction()

# End in the closed list, End in the dropped list and a click on the last
# size: User Defined Paper each time, and the same result.
choose(end-keys keys)
choose(end-mouse mouse)
choose(end-dropped dropped)
expect("${mouse}" "nPaperSize 256\n")
expect("${mouse}" "sizInUserDefPaperIN.cx 8000\n")
if(NOT keys STREQUAL mouse OR NOT dropped STREQUAL mouse)
  fail("keys:\n${keys}\ndropped:\n${dropped}\nmouse:\n${mouse}")
endif()
same_picture(end-keys end-mouse)
same_picture(end-dropped end-mouse)

# A typed letter in the closed list (from Letter, the next size starting
# with A) and a move in the dropped list confirmed with Enter choose as a
# click does. (The pages' lists take the extended keyboard: Down opens them.)
foreach(way letter down)
  choose(${way}-keys keys)
  choose(${way}-mouse mouse)
  expect_not("${keys}" "papersize 1\n") # Letter, where it started
  if(NOT keys STREQUAL mouse)
    fail("${way}: keys:\n${keys}\nmouse:\n${mouse}")
  endif()
  same_picture(${way}-keys ${way}-mouse)
endforeach()

# Escape puts the dropped list's choice back: OK stores what an untouched page stores.
choose(escape-keys escaped)
choose(untouched untouched)
if(NOT escaped STREQUAL untouched)
  fail("Escape changed the settings:\n${escaped}\n---\n${untouched}")
endif()

# The bars in the pictures: the dropped list adds a live one, and still has
# it scrolled to its end; its last size is then clicked.
function(live_bars picture out_var)
  execute_process(COMMAND ${PROBE} ${picture} RESULT_VARIABLE rc OUTPUT_VARIABLE bars ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    fail("barprobe ${picture}: ${rc} ${err}")
  endif()
  string(REGEX MATCHALL "v [0-9]+ [0-9]+ [0-9]+ live" live "${bars}")
  list(LENGTH live n)
  set(${out_var} ${n} PARENT_SCOPE)
endfunction()
choose(drop dropped)
expect("${dropped}" "nPaperSize 256\n")
live_bars(${WORK}/drop-shots/closed.png closed)
live_bars(${WORK}/drop-shots/dropped.png open)
live_bars(${WORK}/drop-shots/dropped-end.png end)
if(NOT open GREATER closed OR NOT end GREATER closed)
  fail("no scroll bar on the dropped list: ${closed} live bars closed, ${open} dropped, ${end} at the end")
endif()

choose(summary summary)
live_bars(${WORK}/summary-shots/summary.png rows)
if(rows LESS 1)
  fail("no scroll bar on the settings summary")
endif()
file(SHA256 ${WORK}/summary-shots/summary.png before)
file(SHA256 ${WORK}/summary-shots/summary-scrolled.png after)
if(before STREQUAL after)
  fail("the settings summary did not scroll")
endif()

# Alt+L is "&Landscape"'s mnemonic: the same settings as a click on it.
# Alt+R, the label "Paper Sou&rce:"'s, only moves the focus to its list;
# neither key types into the copies edit that has the focus.
choose(mnemonic-keys keys)
choose(mnemonic-mouse mouse)
expect("${mouse}" "orientation 2\n")
if(NOT keys STREQUAL mouse)
  fail("keys:\n${keys}\nmouse:\n${mouse}")
endif()

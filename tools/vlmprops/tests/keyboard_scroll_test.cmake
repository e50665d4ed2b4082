# Keyboard choices in the drop-down lists and the scroll bars of the lists on
# the build's own driver folder. A choice made with the keys (in the closed
# list, or in the dropped list and confirmed) runs the page's rules as the
# same choice made with the mouse: the same popup, the same settings, the
# same picture of the page. Escape in the dropped list leaves the settings
# as they were. The dropped Original Size list shows a live scroll bar that
# the closed page lacks, scrolls with the bar and the wheel, and lets its
# last size be clicked; the settings summary of Edit Favourites shows a bar
# for the rows it cannot show and scrolls them. PROBE names vlmprops_barprobe.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/page_paths.cmake)

set(custom "click 1241\ntype 1336 8\ntype 1337 10.5\nok\npicture basics\nok\n")
file(WRITE ${WORK}/end-keys.txt "tab Basics\nkey 1000 end\n${custom}")
file(WRITE ${WORK}/end-mouse.txt "tab Basics\nselect 1000 Custom size\n${custom}")
file(WRITE ${WORK}/end-dropped.txt "tab Basics\nkey 1000 alt+down\nkey 1000 end\nkey 1000 enter\n${custom}")
file(WRITE ${WORK}/letter-keys.txt "tab Basics\nkey 1000 a\npicture basics\nok\n")
file(WRITE ${WORK}/letter-mouse.txt "tab Basics\nselect 1000 A3 double (420 x 594 mm)\npicture basics\nok\n")
file(WRITE ${WORK}/down-keys.txt "tab Basics\nkey 1000 down\nkey 1000 down\nkey 1000 enter\npicture basics\nok\n")
file(WRITE ${WORK}/down-mouse.txt "tab Basics\nselect 1000 Legal (8.5 x 14 in)\npicture basics\nok\n")
file(WRITE ${WORK}/escape-keys.txt "tab Basics\nclick 1000\nkey 1000 down\nkey 1000 down\nkey 1000 escape\nok\n")
file(WRITE ${WORK}/untouched.txt "tab Basics\nok\n")
file(WRITE ${WORK}/summary.txt "tab Basics\nclick 1134\nclick 1914\npicture summary\nscroll 1916 pagedown\n"
     "wheel 1916 down 3\npicture summary-scrolled\ncancel\nok\n")
file(WRITE ${WORK}/drop.txt "tab Basics\npicture closed\nclick 1000\npicture dropped\nscroll 1000 pagedown\n"
     "wheel 1000 down 2\nscroll 1000 thumb 100\npicture dropped-end\nscroll 1000 up\nselect 1000 Custom size\n"
     "${custom}")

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
    message(FATAL_ERROR "the Basics page of ${a} differs from that of ${b}")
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
  message(FATAL_ERROR "keys:\n${keys}\ndropped:\n${dropped}\nmouse:\n${mouse}")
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
    message(FATAL_ERROR "${way}: keys:\n${keys}\nmouse:\n${mouse}")
  endif()
  same_picture(${way}-keys ${way}-mouse)
endforeach()

# Escape puts the dropped list's choice back: OK stores what an untouched page stores.
choose(escape-keys escaped)
choose(untouched untouched)
if(NOT escaped STREQUAL untouched)
  message(FATAL_ERROR "Escape changed the settings:\n${escaped}\n---\n${untouched}")
endif()

# The bars in the pictures: the dropped list adds a live one, and still has
# it scrolled to its end; its last size is then clicked.
function(live_bars picture out_var)
  execute_process(COMMAND ${PROBE} ${picture} RESULT_VARIABLE rc OUTPUT_VARIABLE bars ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "barprobe ${picture}: ${rc} ${err}")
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
  message(FATAL_ERROR "no scroll bar on the dropped list: ${closed} live bars closed, ${open} dropped, ${end} at the end")
endif()

choose(summary summary)
live_bars(${WORK}/summary-shots/summary.png rows)
if(rows LESS 1)
  message(FATAL_ERROR "no scroll bar on the settings summary")
endif()
file(SHA256 ${WORK}/summary-shots/summary.png before)
file(SHA256 ${WORK}/summary-shots/summary-scrolled.png after)
if(before STREQUAL after)
  message(FATAL_ERROR "the settings summary did not scroll")
endif()

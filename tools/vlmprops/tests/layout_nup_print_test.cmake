# "4 pages" chosen on the real Layout page and stored with OK reach the sheet
# of the next job an application prints on that printer: its four pages land
# on one side, each in its own quarter in reading order, all at one scale
# that fits a page into its quarter.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

file(WRITE ${WORK}/four-up.txt "tab Layout\nclick ctl::kNupCheck\nselect ctl::kNupList 4 pages\nok\n")
# Page k starts its drawing at x = 1000 + 100 k, so the stream names the page
# a cell holds.
set(job "document Layout\n")
foreach(k 1 2 3 4)
  math(EXPR x "1000 + 100 * ${k}")
  math(EXPR right "${x} + 50")
  string(APPEND job "page\nrect ${x} 100 ${right} 150\n")
endforeach()
file(WRITE ${WORK}/four-pages.job "${job}")

run(root stored --script ${WORK}/four-up.txt)
expect("${stored}" "result ok\n")
expect("${stored}" "bNup 1\n")
expect("${stored}" "nNup 2\n")
print_job(root ${WORK}/four-pages.job dump)
expect("${dump}" "@PJL SET NUP=4")

string(REGEX MATCHALL "BeginPage" sides "${dump}")
list(LENGTH sides sides)
if(NOT sides EQUAL 1)
  fail("4 pages per sheet printed ${sides} sides:\n${dump}")
endif()

# Each page's cell: the origin and scale in effect where the page starts to
# draw. Scales are read in millionths (the dump writes six decimals).
string(REPLACE ";" "," lines "${dump}")
string(REPLACE "[" "(" lines "${lines}")
string(REPLACE "]" ")" lines "${lines}")
string(REPLACE "\n" ";" lines "${lines}")
set(origin_x "")
set(scale "")
set(page_width "")
foreach(line IN LISTS lines)
  if(line MATCHES "SetPageOrigin PageOrigin=\\((-?[0-9]+),(-?[0-9]+)\\)")
    set(origin_x ${CMAKE_MATCH_1})
    set(origin_y ${CMAKE_MATCH_2})
  elseif(line MATCHES "SetPageScale PageScale=\\(([0-9]+)\\.([0-9][0-9][0-9][0-9][0-9][0-9]),")
    math(EXPR scale "${CMAKE_MATCH_1} * 1000000 + 1${CMAKE_MATCH_2} - 1000000")
  elseif(line MATCHES "SetClipRectangle BoundingBox=\\(0,0,([0-9]+),([0-9]+)\\)" AND page_width STREQUAL "")
    set(page_width ${CMAKE_MATCH_1})
    set(page_height ${CMAKE_MATCH_2})
  elseif(line MATCHES "SetCursor Point=\\(1([1-4])00,100\\)")
    set(page ${CMAKE_MATCH_1})
    if(DEFINED x_${page})
      fail("page ${page} is drawn twice:\n${dump}")
    endif()
    set(x_${page} ${origin_x})
    set(y_${page} ${origin_y})
    set(scale_${page} ${scale})
    message(STATUS "page ${page}: origin (${origin_x}, ${origin_y}), scale ${scale} millionths")
  endif()
endforeach()
foreach(k 1 2 3 4)
  if(NOT DEFINED x_${k})
    fail("page ${k} is not on the sheet:\n${dump}")
  endif()
endforeach()
if(page_width STREQUAL "")
  fail("no page clip to size the pages by:\n${dump}")
endif()

# One scale for all four, small enough for four pages to share the side.
foreach(k 2 3 4)
  if(NOT scale_${k} EQUAL scale_1)
    fail("page ${k} is scaled by ${scale_${k}}, page 1 by ${scale_1} millionths")
  endif()
endforeach()
if(scale_1 GREATER_EQUAL 500000 OR scale_1 LESS_EQUAL 0)
  fail("4 pages per sheet scale each page by ${scale_1} millionths")
endif()

# Reading order: 1 and 2 across the top, 3 and 4 below them, columns lined
# up; and a placed page ends before the next cell begins.
math(EXPR placed_width "${page_width} * ${scale_1} / 1000000")
math(EXPR placed_height "${page_height} * ${scale_1} / 1000000")
if(NOT (y_1 EQUAL y_2 AND y_3 EQUAL y_4 AND x_1 EQUAL x_3 AND x_2 EQUAL x_4))
  fail("the cells are not a grid: (${x_1}, ${y_1}) (${x_2}, ${y_2}) (${x_3}, ${y_3}) (${x_4}, ${y_4})")
endif()
math(EXPR first_right "${x_1} + ${placed_width}")
math(EXPR first_bottom "${y_1} + ${placed_height}")
if(first_right GREATER x_2 OR first_bottom GREATER y_3 OR x_1 LESS 0 OR y_1 LESS 0)
  fail("the pages are not in reading order or overlap (${placed_width} x ${placed_height} dots each): "
       "(${x_1}, ${y_1}) (${x_2}, ${y_2}) (${x_3}, ${y_3}) (${x_4}, ${y_4})")
endif()

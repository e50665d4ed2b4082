# The Layout page's Style and Booklet dialogs and the Quality page's Font
# Setting dialog on the build's driver folder, as a user meets them: a booklet
# opening to the right with its border; 2 pages per sheet right to left with
# border lines, and DejaVu Sans printed as the printer's Courier; OK stores
# them, the next job carries them; a booklet direction and a print position
# chosen and cancelled leave every file of the system root as it was.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/booklet.txt "tab Basics\nselect ctl::kPaperSize A4 (210 x 297 mm)\ntab Layout\n"
                               "select ctl::kDoubleSidesList Booklet\n"
                               "click ctl::kBookletButton\nselect ctl::kBookletDirectionList Right\n"
                               "click ctl::kBookletBorderCheck\npicture booklet\nok\nok\n")
file(WRITE ${WORK}/all.txt "tab Layout\n"
                           "click ctl::kNupCheck\nselect ctl::kNupList 2 pages\nclick ctl::kNupStyleButton\n"
                           "select ctl::kStylePageLayoutList Right to left\nclick ctl::kStyleBorderCheck\n"
                           "picture style\nok\n"
                           "tab Quality\nclick ctl::kFontSettingButton\nselect ctl::kFontTableList DejaVu Sans\n"
                           "select ctl::kFontPrinterList Courier\npicture font\nok\nok\n")
file(WRITE ${WORK}/visit.txt "tab Layout\ncancel\n")
file(WRITE ${WORK}/cancelled.txt "tab Layout\nselect ctl::kDoubleSidesList Booklet\nclick ctl::kBookletButton\n"
                                 "select ctl::kBookletDirectionList Right\ncancel\n"
                                 "click ctl::kPrintPositionButton\nclick ctl::kPositionBackEdge\ncancel\ncancel\n")
file(WRITE ${WORK}/text.job "document Layout dialogs\npage 4\nfont \"DejaVu Sans\" 100\ntext 300 400 Hello\n")

# expect_two_sides(DUMP WHAT): the job of DUMP printed the 4 pages on 2 sides.
function(expect_two_sides dump what)
  string(REGEX MATCHALL "BeginPage" pages "${dump}")
  list(LENGTH pages sides)
  if(NOT sides EQUAL 2)
    fail("${what} printed ${sides} sides for 4 pages:\n${dump}")
  endif()
endfunction()

# The booklet: its four pages on the two sides of one sheet.
run(booklet booklet --script ${WORK}/booklet.txt --shots ${WORK}/shots)
expect("${booklet}" "result ok\n")
foreach(line "nDuplex 3" "nBookletOrder 2" "bBookletBorder 1")
  expect("${booklet}" "${line}\n")
endforeach()
print_job(booklet ${WORK}/text.job dump)
expect("${dump}" "@PJL SET DUPLEX=ON")
expect_not("${dump}" "@PJL SET NUP=")
expect_two_sides("${dump}" "the booklet")

# 2 pages per sheet with its style, and the font: two pages a side.
run(all all --script ${WORK}/all.txt --shots ${WORK}/shots)
expect("${all}" "result ok\n")
foreach(line "bNup 1" "nPageLayout 1" "bNupBorder_ui 1" "SubTTFontName[2] \"DejaVu Sans\""
             "SubPrnFontName[2] \"Courier\"")
  expect("${all}" "${line}\n")
endforeach()
expect_pictures(${WORK}/shots booklet style font)
run(all again)
expect("${again}" "result cancel\n")

print_job(all ${WORK}/text.job dump)
expect("${dump}" "@PJL SET NUP=2")
expect("${dump}" "SetFont FontName=\"Courier")
expect_two_sides("${dump}" "2 pages per sheet")

run(cancel first --script ${WORK}/visit.txt)
run(cancel second --script ${WORK}/visit.txt)
expect_cancel_keeps_root(cancel --script ${WORK}/cancelled.txt)

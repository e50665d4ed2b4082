# The size, paper and shift popups on the build's own driver folder: a custom
# paper added on the printer sheet and chosen on the Basics page; a tray's
# media set and that tray chosen; a refused tray in Paper Setting putting the
# next click back once; a user size typed in inches on the Basics
# page, a binding
# margin for each side and an image shift on the Layout page, all stored on
# OK; the next job an application prints carries the size. Cancel inside a
# popup and then on the sheet leaves every file of the system root as it was.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
file(WRITE ${WORK}/sizes.txt
     "tab Basics\nselect ctl::kPaperSize Custom size\nclick ctl::kUnitInch\n"
     "type ctl::kUserWidthEdit 8\ntype ctl::kUserLengthEdit 10.5\npicture user-paper\nok\n"
     "tab Layout\nselect ctl::kDoubleSidesList 2-sided\nclick ctl::kBindingMarginCheck\n"
     "click ctl::kBindingMarginButton\nclick ctl::kUnitMm\nclick ctl::kBindSameAsFront\ntype ctl::kBindFrontEdit 10\n"
     "type ctl::kBindBackEdit 12\npicture binding-margin\nok\n"
     "click ctl::kImageShiftCheck\nclick ctl::kImageShiftButton\nclick ctl::kUnitMm\ntype ctl::kShiftFrontXEdit 12.7\n"
     "type ctl::kShiftFrontYEdit -3.5\nclick ctl::kUnitInch\npicture image-shift\nok\nok\n")
file(WRITE ${WORK}/range.txt "tab Layout\nselect ctl::kDoubleSidesList 2-sided\nclick ctl::kBindingMarginCheck\n"
                             "click ctl::kBindingMarginButton\nclick ctl::kUnitMm\nclick ctl::kBindSameAsFront\n"
                             "type ctl::kBindBackEdit 51\nok\ncancel\nok\n")
file(WRITE ${WORK}/custom.txt "tab Settings\nclick ctl::kCustomPaperButton\nclick ctl::kCustomAdd\nclick ctl::kUnitMm\n"
                              "type ctl::kCustomName Postcard\ntype ctl::kCustomWidth 100\n"
                              "type ctl::kCustomLength 148\npicture custom-paper\nok\nok\n")
file(WRITE ${WORK}/media.txt "tab Basics\nclick ctl::kPaperSettingButton\nselect ctl::kTrayMediaList Tray 2\n"
                             "select ctl::kMediaType Thick 1\npicture paper-setting\nok\n"
                             "select ctl::kInTray Tray 2\nok\n")
file(WRITE ${WORK}/wide.txt "tab Basics\nselect ctl::kPaperSize Custom size\nclick ctl::kUnitMm\n"
                            "type ctl::kUserWidthEdit 200\ntype ctl::kUserLengthEdit 150\nok\n"
                            "type ctl::kUserLengthEdit 250\nok\nok\n")
file(WRITE ${WORK}/choose.txt "tab Basics\nselect ctl::kPaperSize Postcard\nok\n")
file(WRITE ${WORK}/ohp.txt "tab Basics\nclick ctl::kPaperSettingButton\nselect ctl::kTrayMediaList Tray 3\n"
                           "select ctl::kMediaType Transparency\nok\ntype ctl::kCopies 2\n"
                           "tab Cover Page\nclick ctl::kOhpInterleave\nok\n")
file(WRITE ${WORK}/rows.txt
     "tab Basics\nclick ctl::kPaperSettingButton\nanswer no\nselect ctl::kTrayMediaList Tray 3\n"
     "select ctl::kTrayMediaList Tray 2\nselect ctl::kMediaType Thick 1\npicture paper-setting-put-back\n"
     "key ctl::kTrayMediaList up\n"
     "select ctl::kTrayMediaList Tray 2\nselect ctl::kMediaType Thick 1\nok\nok\n")
file(WRITE ${WORK}/visit.txt "tab Layout\ncancel\n")
file(WRITE ${WORK}/cancelled.txt "tab Layout\nclick ctl::kImageShiftCheck\nclick ctl::kImageShiftButton\n"
                                 "type ctl::kShiftFrontXEdit 3\ncancel\ncancel\n")
file(WRITE ${WORK}/page.job "document Sizes\npage 1\nbrush solid #000000\nrect 100 100 300 300\n")

run(sizes sizes --script ${WORK}/sizes.txt --shots ${WORK}/sizes-shots)
expect("${sizes}" "result ok\n")
expect("${sizes}" "nPaperSize 256\n")
expect("${sizes}" "sizInUserDefPaperMM.cx 2032\n")
expect("${sizes}" "sizInUserDefPaperMM.cy 2667\n")
expect("${sizes}" "sizInUserDefPaperIN.cx 8000\n")
expect("${sizes}" "sizInUserDefPaperIN.cy 10500\n")
expect("${sizes}" "nBindingUp 10\n")
expect("${sizes}" "nBindingDown 12\n")
expect("${sizes}" "nBindingUp_Inch 39\n")
expect("${sizes}" "nBindingDown_Inch 47\n")
expect("${sizes}" "nFrontImgShiftX 127\n")
expect("${sizes}" "nFrontImgShiftX_Inch 50\n")
expect("${sizes}" "nFrontImgShiftY -35\n")
expect("${sizes}" "nFrontImgShiftY_Inch -14\n")
expect_not("${sizes}" "byImageShiftUnit") # inch, as it was
expect_pictures(${WORK}/sizes-shots user-paper binding-margin image-shift)
# Read back: the stored settings open again.
run(sizes again)
expect("${again}" "result cancel\n")

print_job(sizes ${WORK}/page.job job)
expect("${job}" "@PJL SET PAPER=CUSTOM")
expect("${job}" "@PJL SET CUSTOMWIDTH=8000")
expect("${job}" "@PJL SET CUSTOMLENGTH=10500")
expect("${job}" "@PJL SET DUPLEX=ON")
expect("${job}" "CustomMediaSize=(2032,2667)")

# A custom paper added on the printer sheet, chosen for the document and
# printed at its size.
run(custom custom --sheet printer --script ${WORK}/custom.txt --shots ${WORK}/custom-shots)
expect("${custom}" "result ok\n")
expect_pictures(${WORK}/custom-shots custom-paper)
run(custom chosen --script ${WORK}/choose.txt)
expect("${chosen}" "nPaperSize 512\n")
expect("${chosen}" "sizPaper.cx 1000\n")
expect("${chosen}" "sizPaper.cy 1480\n")
print_job(custom ${WORK}/page.job job)
expect("${job}" "@PJL SET CUSTOMWIDTH=3937")
expect("${job}" "CustomMediaSize=(1000,1480)")

# Tray 2 holds thick paper: stored for the tray, and a job from that tray
# prints on it.
run(media media --script ${WORK}/media.txt --shots ${WORK}/media-shots)
expect("${media}" "PTInfoEach[1].nPaperType2 258\n")
expect_pictures(${WORK}/media-shots paper-setting)
print_job(media ${WORK}/page.job job)
expect("${job}" "@PJL SET MEDIASOURCE=TRAY2")
expect("${job}" "@PJL SET MEDIATYPE=THICK1")
expect("${job}" "MediaType=\"Thick1\"")

# Tray 3 holds transparencies that two uncollated copies cannot interleave:
# choosing it in Paper Setting asks, and No keeps Tray 1. The click on Tray 2
# that follows is put back once (Thick 1 goes to Tray 1); after Up in the
# list the next click chooses Tray 2.
run(rows ohp --script ${WORK}/ohp.txt)
expect("${ohp}" "PTInfoEach[2].nPaperType2 261\n")
expect("${ohp}" "bOHP 1\n")
run(rows put_back --script ${WORK}/rows.txt --shots ${WORK}/rows-shots)
expect("${put_back}" "message question no: Other settings change with this choice: / Uncollated copies cannot be interleaved with transparencies: interleaving is turned off.")
expect("${put_back}" "result ok\n")
expect("${put_back}" "PTInfoEach[0].nPaperType2 258\n")
expect("${put_back}" "PTInfoEach[1].nPaperType2 258\n")
expect_pictures(${WORK}/rows-shots paper-setting-put-back)

# A user size wider than long: OK is refused with the model's reason and
# the dialog stays; a longer length then goes through.
run(wide wide --script ${WORK}/wide.txt)
expect("${wide}" "message warning ok: A custom paper may not be shorter than it is wide.")
expect("${wide}" "sizInUserDefPaperMM.cx 2000\n")
expect("${wide}" "sizInUserDefPaperMM.cy 2500\n")

# The back margin past its range: OK names the back side's limits and the
# dialog stays; its Cancel and the sheet's OK store no margin.
run(range range --script ${WORK}/range.txt)
expect("${range}" "message warning ok: The value is out of range. / Enter a binding margin from 0 to 50 mm.\n")
expect_not("${range}" "nBindingDown")

# Cancel in the popup, then on the sheet: the system root as it was.
run(cancel first --script ${WORK}/visit.txt)
expect_cancel_keeps_root(cancel --script ${WORK}/cancelled.txt)

# Custom Paper Setting speaks one unit: with no paper yet its ranges are in
# the unit shown ticked (greyed) that Add then edits in; a size refused
# shows in the fields as its row shows it.
file(WRITE ${WORK}/units.txt "tab Settings\nclick ctl::kCustomPaperButton\npicture custom-empty\nclick ctl::kCustomAdd\n"
                             "picture custom-added\ntype ctl::kCustomName Wide\ntype ctl::kCustomWidth 1000\ntype ctl::kCustomLength 2000\nok\n"
                             "picture custom-refused\ncancel\ncancel\n")
run(units units --sheet printer --script ${WORK}/units.txt --shots ${WORK}/units-shots)
expect("${units}" "message warning ok: The value is out of range.")
# The unit the radios tick in picture NAME; both ranges must be in it.
function(custom_unit name out_var)
  file(READ ${WORK}/units-shots/${name}.controls controls)
  set(ticked "")
  foreach(radio "1240;mm" "1241;inch")
    list(GET radio 0 id)
    list(GET radio 1 unit)
    if(controls MATCHES "\n${id}\t\\+check\tchecked")
      list(APPEND ticked ${unit})
    endif()
  endforeach()
  list(LENGTH ticked n)
  if(NOT n EQUAL 1)
    fail("${name}: the units ticked: '${ticked}'")
  endif()
  foreach(range 1557 1561)
    if(NOT controls MATCHES "\n${range}\tStatic\t[^\t]*\tshown\t[^\t]*\t[^\t]*\t${ticked} \\[")
      fail("${name}: the range ${range} is not in ${ticked}:\n${controls}")
    endif()
  endforeach()
  set(${out_var} ${ticked} PARENT_SCOPE)
endfunction()
custom_unit(custom-empty empty_unit)
custom_unit(custom-added added_unit)
custom_unit(custom-refused refused_unit)
if(NOT empty_unit STREQUAL added_unit OR NOT added_unit STREQUAL refused_unit)
  fail("the unit changed: ${empty_unit}, ${added_unit}, ${refused_unit}")
endif()
file(READ ${WORK}/units-shots/custom-refused.controls refused)
if(NOT refused MATCHES "\n1547\t\\+item\tWide\\\\t\\(([0-9.]+) x ([0-9.]+)${refused_unit}\\)")
  fail("no row of the refused paper:\n${refused}")
endif()
set(row_width ${CMAKE_MATCH_1})
set(row_length ${CMAKE_MATCH_2})
shown_control(width "${refused}" 1555 Edit "${row_width}")
shown_control(length "${refused}" 1559 Edit "${row_length}")
if(NOT width OR NOT length)
  fail("the fields do not show the row's ${row_width} x ${row_length}:\n${refused}")
endif()

# Image Shift Setting in one-sided printing: the back side's fields are
# greyed and write their numbers as the front's do.
file(WRITE ${WORK}/shift-one.txt "tab Layout\nclick ctl::kImageShiftCheck\nclick ctl::kImageShiftButton\n"
                                 "picture image-shift-one-sided\ncancel\ncancel\n")
run(shift_one shift_one --script ${WORK}/shift-one.txt --shots ${WORK}/shift-shots)
file(READ ${WORK}/shift-shots/image-shift-one-sided.controls shift)
set(shift_shown "")
foreach(id 1258 1269 1265 1363)
  if(NOT shift MATCHES "\n${id}\tEdit\t[^\t]*\tshown\t([a-z]+)\t[^\t]*\t([^\n]*)")
    fail("no shift field ${id}:\n${shift}")
  endif()
  string(APPEND shift_shown "${CMAKE_MATCH_1} ${CMAKE_MATCH_2};")
endforeach()
if(NOT shift_shown MATCHES "^enabled ([-0-9.]+);enabled ([-0-9.]+);disabled ([-0-9.]+);disabled ([-0-9.]+);$")
  fail("the shift fields: ${shift_shown}")
endif()
foreach(field 2 3 4)
  if(NOT CMAKE_MATCH_${field} STREQUAL CMAKE_MATCH_1)
    fail("the shift fields write the same value apart: ${shift_shown}")
  endif()
endforeach()

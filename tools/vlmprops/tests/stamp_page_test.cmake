# The Stamp page of the printing preferences on the build's own driver
# folder, as a user meets it: the watermark switched on, a personal
# watermark added in Watermark Setting and OK stores it; the next job an
# application prints carries its text; the sheet opened again shows it
# chosen and changes nothing. Cancel in Watermark Setting leaves every file of the system root
# as it was.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)
string(CONCAT add "tab Overlay\nclick ctl::kWatermarkCheck\nclick ctl::kWatermarkEditButton\nclick ctl::kWmkNewAdd\n"
                  "type ctl::kWmkName Mine\ntype ctl::kWmkText PRIVATE\nclick ctl::kWmkSharing\n")
file(WRITE ${WORK}/personal.txt "${add}picture watermark-dialog\nok\npicture stamp-page\nok\n")
file(WRITE ${WORK}/look.txt "tab Overlay\nok\n")
file(WRITE ${WORK}/cancelled.txt "${add}cancel\ncancel\n")
file(WRITE ${WORK}/one-page.job "document Stamped\npage 1\n")

run(stored personal --script ${WORK}/personal.txt --shots ${WORK}/shots)
expect("${personal}" "result ok\n")
expect("${personal}" "bWmk 1\n")
expect("${personal}" "WmkInfo.szWmkTitle \"Mine\"\n")
expect("${personal}" "WmkInfo.szWmkStr \"PRIVATE\"\n")
expect_pictures(${WORK}/shots watermark-dialog stamp-page)

print_job(stored ${WORK}/one-page.job dump)
expect("${dump}" "TextData=\"PRIVATE\"")

# Opened again, the page finds the stored choice in the sheet's lists and
# changes nothing.
run(stored again --script ${WORK}/look.txt)
expect("${again}" "result ok\n")
expect_not("${again}" "WmkInfo")
expect_not("${again}" "bWmk")

# Two personal watermarks, the second chosen: the stored records lie 449
# bytes apart, so the job reads the second one's name at an odd address.
file(WRITE ${WORK}/two.txt "${add}click ctl::kWmkNewAdd\ntype ctl::kWmkName Second\ntype ctl::kWmkText SECOND\n"
                           "click ctl::kWmkSharing\nok\nok\n")
run(two personal_two --script ${WORK}/two.txt)
expect("${personal_two}" "WmkInfo.szWmkTitle \"Second\"\n")
print_job(two ${WORK}/one-page.job dump)
expect("${dump}" "TextData=\"SECOND\"")

run(cancelled first --script ${WORK}/look.txt)
expect_cancel_keeps_root(cancelled --script ${WORK}/cancelled.txt)

# A printer added to a fresh system root starts with the model's built-in
# watermarks: the page lists them, a user chooses one and OK stores it; the
# next job prints it.
file(WRITE ${WORK}/builtin.txt "tab Overlay\nclick ctl::kWatermarkCheck\nselect ctl::kWatermarkList Draft\nok\n")
run(fresh builtin --script ${WORK}/builtin.txt)
expect("${builtin}" "result ok\n")
expect("${builtin}" "WmkInfo.szKey \"WM_Draft\"\n")
expect("${builtin}" "wWmkListPos 1\n")
print_job(fresh ${WORK}/one-page.job dump)
expect("${dump}" "TextData=\"DRAFT\"")

# A fresh document's watermark is the list's first row: switched on by an
# application (the job's own settings) or ticked on the page, one record,
# printed alike (over the page, as the model's row says).
file(WRITE ${WORK}/tick.txt "tab Overlay\nclick ctl::kWatermarkCheck\nok\n")
run(ticked ticked --script ${WORK}/tick.txt)
expect("${ticked}" "bWmk 1\n")
expect_not("${ticked}" "WmkInfo")
print_job(ticked ${WORK}/one-page.job ticked_dump)
print_job(switched ${WORK}/one-page.job switched_dump -s bWmk=1)
foreach(dump ticked_dump switched_dump)
  string(REGEX REPLACE "[^\n]*(DRIVERJOBID|JOBDATE|JOBTIME)[^\n]*\n" "" ${dump} "${${dump}}")
endforeach()
if(NOT ticked_dump STREQUAL switched_dump)
  fail("the watermark ticked on the page and switched on by the job print apart:\n${ticked_dump}\n---\n${switched_dump}")
endif()
expect("${switched_dump}" "SetROP ROP3=252\n")
expect("${switched_dump}" "TextData=\"CONFIDENTIAL\"")

# The built-in "Draft" confirmed as shipped in Watermark Setting: OK takes
# it without a word.
file(WRITE ${WORK}/draft.txt "tab Overlay\nclick ctl::kWatermarkCheck\nselect ctl::kWatermarkList Draft\n"
                             "click ctl::kWatermarkEditButton\nok\nok\n")
run(draft draft --script ${WORK}/draft.txt)
expect("${draft}" "result ok\n")
expect_not("${draft}" "message ")
expect("${draft}" "WmkInfo.szKey \"WM_Draft\"\n")

# Characters the device cannot print leave the name and the text as they
# are typed: a tab and DEL in the name, a right-to-left override and NEL
# (written here as they are) in the text.
string(ASCII 127 del)
file(WRITE ${WORK}/controls.txt
     "tab Overlay\nclick ctl::kWatermarkCheck\nclick ctl::kWatermarkEditButton\nclick ctl::kWmkNewAdd\n"
     "type ctl::kWmkName Mi\tne${del}\ntype ctl::kWmkText PRI‮VATE\nok\nok\n")
run(controls controls --script ${WORK}/controls.txt)
expect("${controls}" "WmkInfo.szWmkTitle \"Mine\"\nWmkInfo.szWmkStr \"PRIVATE\"\n")

# Page numbers switched on with "Start on page" 3 and "First number" 5 in
# Date / Time / Page Edit: the next job tells the device both.
file(WRITE ${WORK}/page-numbers.txt "tab Overlay\nclick ctl::kPageNumberCheck\nclick ctl::kDateTimeSetting\n"
                                    "type ctl::kStartPageEdit 3\ntype ctl::kStartNumEdit 5\nok\nok\n")
run(numbered numbered --script ${WORK}/page-numbers.txt)
expect("${numbered}" "DateTimePageNo.nPN_StartPage 3\nDateTimePageNo.nPN_StartNum 5\n")
print_job(numbered ${WORK}/one-page.job dump)
expect("${dump}" "@PJL SET DPE_PAGENUMSTART=3,5\n")

# The My Tab page of the printing preferences on the build's driver folder,
# as a user meets it: My Tab first with the description's default groups
# (orientation and paper size left, copies and pages per sheet right); the
# cloned Landscape turns the page through the Basics handler, the Basics page
# shows it, OK stores it and the next job prints landscape; the menu of a
# right click on the Basics page's paper source adds its group to My Tab,
# where the next sheet changes it; Default puts back what the hosted pages
# changed; a turn the rules refuse leaves portrait on My Tab and on Basics; a
# sheet without permission changes no arrangement; OK on My Tab alone stores
# the sheet's lists.
include(${CMAKE_CURRENT_LIST_DIR}/../../scenario/scenario.cmake)

file(WRITE ${WORK}/landscape.txt "picture mytab-before\nclick ctl::kLandscape\npicture mytab-after\ntab Basics\nok\n")
file(WRITE ${WORK}/default.txt "click ctl::kLandscape\nclick ctl::kNupCheck\nclick ctl::kDefaultButton\nok\n")
file(WRITE ${WORK}/refused.txt "select ctl::kPaperSize Env #10 (4.125 x 9.5 in)\nclick ctl::kLandscape\ntab Basics\n"
                               "ok\n")
file(WRITE ${WORK}/add.txt "tab Basics\nmenu 903\nrightclick ctl::kInTray\ntab My TAB\npicture mytab-added\nok\n")
file(WRITE ${WORK}/added.txt "select ctl::kInTray Tray 2\nok\n")
file(WRITE ${WORK}/edit.txt
     "click ctl::kMyTabEditButton\nselect ctl::kMyTabGroupList Paper Source:\nclick ctl::kMyTabAddRight\n"
     "picture mytab-editor\nok\npicture mytab-edited\nselect ctl::kInTray Tray 2\nok\n")
file(WRITE ${WORK}/rebuilt.txt "click ctl::kMyTabEditButton\nselect ctl::kMyTabGroupList Paper Source:\n"
                               "click ctl::kMyTabAddRight\nok\npicture mytab-rebuilt\nok\n")
file(WRITE ${WORK}/edit-cancel.txt "click ctl::kMyTabEditButton\nclick ctl::kDefaultButton\ncancel\nok\n")
file(WRITE ${WORK}/guide.txt "click ctl::kMyTabGuideHide\nok\n")
file(WRITE ${WORK}/one-page.job "document MyTab\npage 1\n")

# My Tab is the first page and shows the description's groups; the cloned
# Landscape is the Basics page's own choice; nothing is asked on the way.
run(landscape out --script ${WORK}/landscape.txt --shots ${WORK}/shots)
expect("${out}" "result ok\n")
expect("${out}" "orientation 2\n")
expect_not("${out}" "message ")
expect_pictures(${WORK}/shots 01-My_TAB mytab-before mytab-after 02-Basics)
run(landscape again)
expect("${again}" "result cancel\n")
expect("${again}" "orientation 2\n")
print_job(landscape ${WORK}/one-page.job dump)
expect("${dump}" "@PJL SET ORIENTATION=LANDSCAPE")

# Default on My Tab reaches every hosted page: the turn and pages per sheet go.
run(default out --script ${WORK}/default.txt)
expect("${out}" "result ok\n")
expect("${out}" "orientation 1\n")
expect_not("${out}" "bNup 1")

# Landscape on an envelope: the rules' warning, and portrait stays.
run(refused out --script ${WORK}/refused.txt --shots ${WORK}/refused-shots)
expect("${out}" "message warning ok: This choice is not available with the current settings:")
expect("${out}" "orientation 1\n")

# The paper source's group added from the Basics page's menu: on My Tab at
# once, and on the next sheet, whose clone changes the setting.
run(added out --script ${WORK}/add.txt --shots ${WORK}/added-shots)
expect("${out}" "result ok\n")
expect_pictures(${WORK}/added-shots mytab-added)
run(added out --script ${WORK}/added.txt)
expect("${out}" "result ok\n")
expect("${out}" "source 258\n")

# Edit My Tab: the paper source's group added to the right column and OK;
# My Tab shows its clone at once, a tray chosen there reaches the next job.
# Cancel in the editor leaves the arrangement as OK stored it.
run(edited out --script ${WORK}/edit.txt --shots ${WORK}/edit-shots)
expect("${out}" "result ok\n")
expect("${out}" "source 258\n")
expect_pictures(${WORK}/edit-shots mytab-editor mytab-edited)
print_job(edited ${WORK}/one-page.job dump)
string(REGEX MATCH "BeginPage[^\n]*" page "${dump}")
if(NOT page MATCHES "MediaSource=5")
  fail("the page is not fed from tray 2:\n${dump}")
endif()
run(edited out --script ${WORK}/edit-cancel.txt)
expect("${out}" "result ok\n")
run(edited out --script ${WORK}/edit.txt)
expect("${out}" "result ok\n")

# A rebuild changes no setting: the favourites strip keeps the entry the
# settings came from, and OK stores no other.
run(rebuilt out --script ${WORK}/rebuilt.txt --shots ${WORK}/rebuilt-shots)
expect("${out}" "result ok\n")
expect_not("${out}" "byEasySetKind")
expect_not("${out}" "szEasySetEntryName")

# The guide panel: "do not show again" and OK; the next sheet has no guide.
run(guide out --script ${WORK}/guide.txt --shots ${WORK}/guide-shots)
expect("${out}" "result ok\n")
run(guide out --shots ${WORK}/guide-after)

# A sheet opened without permission changes My Tab by no way in: Edit My Tab
# is greyed, and neither the menu of a control on another page nor that of a
# clone on My Tab adds, moves or deletes a group. The next ordinary sheet's
# My Tab has no paper source and still its orientation.
file(WRITE ${WORK}/readonly-add.txt "tab Basics\nmenu 903\nrightclick ctl::kInTray\nok\n")
file(WRITE ${WORK}/readonly-delete.txt "menu 906\nrightclick ctl::kLandscape\nok\n")
file(WRITE ${WORK}/readonly-edit.txt "click ctl::kMyTabEditButton\n")
file(WRITE ${WORK}/turn.txt "click ctl::kLandscape\nok\n")
run(readonly out --no-permission --script ${WORK}/readonly-add.txt)
expect("${out}" "result ok\n")
run(readonly out --no-permission --script ${WORK}/readonly-delete.txt)
expect("${out}" "result ok\n")
run_status(readonly 2 out --no-permission --script ${WORK}/readonly-edit.txt)
run_status(readonly 2 out --script ${WORK}/added.txt)
expect("${out}" "script line 1: the action cannot be done")
run(readonly out --script ${WORK}/turn.txt)
expect("${out}" "orientation 2\n")

# OK while My Tab is the only page the user saw stores what OK on any page
# stores: a personal watermark made on My Tab (its group added from the
# Overlay page's menu by an earlier sheet) is in the next sheet's list.
file(WRITE ${WORK}/watermark-group.txt "tab Overlay\nmenu 902\nrightclick ctl::kWatermarkCheck\nok\n")
file(WRITE ${WORK}/watermark.txt
     "click ctl::kWatermarkCheck\nclick ctl::kWatermarkEditButton\nclick ctl::kWmkNewAdd\ntype ctl::kWmkName Mine\n"
     "type ctl::kWmkText PRIVATE\nclick ctl::kWmkSharing\nok\nok\n")
file(WRITE ${WORK}/watermark-again.txt "tab Overlay\nselect ctl::kWatermarkList Mine\nok\n")
run(watermark out --script ${WORK}/watermark-group.txt)
run(watermark out --script ${WORK}/watermark.txt)
expect("${out}" "result ok\n")
expect("${out}" "WmkInfo.szWmkTitle \"Mine\"\n")
run(watermark out --script ${WORK}/watermark-again.txt)
expect("${out}" "result ok\n")
expect_not("${out}" "WmkInfo")

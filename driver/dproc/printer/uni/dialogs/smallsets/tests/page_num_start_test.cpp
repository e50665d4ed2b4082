// Page-number start as a user reaches it: from the full date/time and
// page-number editor of a sibling model, over the editor's pending changes.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/launch/launch.h"
#include "sheetui/popupkit/popup_kit.h"
#include "sheetui/stampedit/tests/popup_host.h"
#include "uikit/limits/model_limits.h"

namespace {

using namespace popuptest;

// Plays scripted clicks and typing through the date/time editor into the page-number start dialog,
// then checks the sheet's record. One test follows values from the controls to the preview, the
// editor's label and the stored fields; the other checks refused numbers and the two levels of
// Cancel. The raw bytes taken here let that second test compare the whole record, not just the
// fields it touched.
std::vector<BYTE> Bytes(const OEMDEV& d) {
  const BYTE* b = reinterpret_cast<const BYTE*>(&d);
  return std::vector<BYTE>(b, b + sizeof d);
}

// The sample model is switched from TYPE2 to TYPE1 to get the editor that has the start-number
// button.
std::string FullEditorModel() {
  return pagetest::SiblingModel({{"DateTimePage_DlgType = TYPE2", "DateTimePage_DlgType = TYPE1"}});
}

TEST(PageNumberStart, OpensFromTheEditorAndStoresTheFormAndNumbers) {
  PopupHost host(FullEditorModel());
  std::u16string caption, label, preview, editorLabel, chapterRange, startRange;
  int depth = 0;
  bool tooltip = false;
  // The steps run across both dialogs: the first IDOK closes page-number start, the Look after it
  // already reads the editor, and the last IDOK closes the editor.
  const INT_PTR result = host.Run(
      Popup_DateTimePageEditDlg,
      {Click(ctl::kPageNumCheck), Click(ctl::kStartNumButton),
       [&](HWND d, int at) {
         // The nesting level of the dialog the step runs in: the editor is 1, this popup 2.
         depth = at;
         WCHAR text[128] = {};
         GetWindowTextW(d, text, 128);
         caption = text;
         label = ItemText(d, ctl::kStartNumLabel);
         chapterRange = ItemText(d, ctl::kChapterNumRange);
         startRange = ItemText(d, ctl::kStartNumRange);
         tooltip = PopupKit_Tooltip(d) != nullptr;
       },
       Select(ctl::kPageNumFormatList, u"1-1"), Type(ctl::kChapterNumEdit, u"7"), Type(ctl::kStartNumEdit, u"12"),
       Look([&](HWND d) { preview = ItemText(d, ctl::kPageNumPreview); }), Picture("dialog-2551-page-number-start"),
       Click(IDOK), Look([&](HWND d) { editorLabel = ItemText(d, ctl::kStartNumText); }), Click(IDOK)});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(depth, 2) << "opened over the editor";
  EXPECT_TRUE(tooltip) << "the kit's tooltip, made at open";
  EXPECT_EQ(caption, u"Page Number Start");
  EXPECT_EQ(label, u"First number:") << "the editor's wording";
  // The ranges are the model's, filled in: no template numbers, no format marks.
  EXPECT_EQ(chapterRange, u"[" + vlmtest::U16(std::to_string(Range_PageNumChapterNumMin())) + u"..." +
                              vlmtest::U16(std::to_string(Range_PageNumChapterNumMax())) + u"]");
  EXPECT_EQ(startRange, u"[" + vlmtest::U16(std::to_string(Range_DPEPageNumStartNumMin())) + u"..." +
                            vlmtest::U16(std::to_string(Range_DPEPageNumStartNumMax())) + u"]");
  // Format 1-1 joins chapter and page, so chapter 7 and first number 12 read 7-12.
  EXPECT_EQ(preview, u"7-12");
  EXPECT_EQ(editorLabel, u"7-12");
  const OemDateTimePageNo& p = host.oemdev().DateTimePageNo;
  // 4 is the id of the row shown as 1-1, not its place in the list. The plus turns a BYTE into an
  // int, so a failure prints a number and not a character.
  EXPECT_EQ(+p.bPN_PageNumFormat, 4);
  EXPECT_EQ(+p.nPN_ChapterNum, 7);
  EXPECT_EQ(+p.nPN_StartNum, 12);
  EXPECT_EQ(+p.bPageNo, 1);
}

// Numbers out of range are not taken while typing and keep OK from closing;
// Cancel in the dialog gives back only its own changes, the editor's Cancel
// the rest.
TEST(PageNumberStart, NumbersOutOfRangeAndCancel) {
  PopupHost host(FullEditorModel());
  const std::vector<BYTE> before = Bytes(host.oemdev());
  const LONG chapter = host.oemdev().DateTimePageNo.nPN_ChapterNum;
  // Start values the script should never leave behind, so a Look step that did not run fails the
  // checks below.
  LONG typedChapter = -1, afterCancel = -1;
  BYTE pageNoInside = 0;
  // The first OK stops at chapter 0. The second gets past chapter 3 and stops at first number 0.
  // The first Cancel then drops chapter 3 and number 5, the second the editor's page-number check.
  const INT_PTR result = host.Run(
      Popup_DateTimePageEditDlg,
      {Click(ctl::kPageNumCheck), Click(ctl::kStartNumButton), Type(ctl::kChapterNumEdit, u"0"),
       Look([&](HWND) { typedChapter = host.oemdev().DateTimePageNo.nPN_ChapterNum; }), Click(IDOK),
       Type(ctl::kChapterNumEdit, u"3"), Type(ctl::kStartNumEdit, u"0"), Click(IDOK), Type(ctl::kStartNumEdit, u"5"),
       Look([&](HWND) { pageNoInside = host.oemdev().DateTimePageNo.bPageNo; }), Click(IDCANCEL),
       Look([&](HWND) { afterCancel = host.oemdev().DateTimePageNo.nPN_ChapterNum; }), Click(IDCANCEL)});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(typedChapter, chapter) << "0 is not taken while typing";
  EXPECT_EQ(pageNoInside, 1) << "the editor's pending change is seen inside";
  EXPECT_EQ(afterCancel, chapter);
  const std::vector<std::u16string> boxes = pagetest::Boxes();
  // One box for each refused OK: the chapter is checked first, and its failure ends that OK before
  // the first number is looked at.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find(u"Enter a value from 1 to 100."), std::u16string::npos) << "not the password refusal";
  EXPECT_NE(boxes[1].find(u"Enter a first page number from 1 to "), std::u16string::npos);
  // Covers bPageNo as well, which was 1 inside the popup and is undone only by the editor's own
  // Cancel.
  EXPECT_EQ(Bytes(host.oemdev()), before);
}

}  // namespace

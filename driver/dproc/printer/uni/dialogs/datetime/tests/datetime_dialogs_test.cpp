// The date/time dialogs as a user runs them from the Stamp page's buttons.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/datetime/datetime_dialogs.h"
#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "sheetui/stampedit/tests/popup_host.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/limits/model_limits.h"

namespace {

using namespace popuptest;

// Takes a byte-for-byte copy of the whole settings block. Comparing two copies covers every field
// and any padding, so a test that expects no change also catches a write to a field it doesn't
// name. The copy stays as it was when the block changes later.
std::vector<BYTE> Bytes(const OEMDEV& d) {
  const BYTE* b = reinterpret_cast<const BYTE*>(&d);
  return std::vector<BYTE>(b, b + sizeof d);
}

// Looks for the text anywhere inside the recorded message boxes, so a test can give just the start
// of a message. Each UTF-16 unit is narrowed to one char, which keeps plain ASCII intact; search
// for ASCII text only.
bool ShownMessage(const char* text) {
  for (const std::u16string& box : pagetest::Boxes())
    if (std::string(box.begin(), box.end()).find(text) != std::string::npos) return true;
  return false;
}

// Checks that two routes to the template agree: DateTimeEditorTemplate, and ChoosePopup, which
// also names the procedure. Types 2 and 3 both stand for the fallback to 191.
TEST(DateTimeEditorTemplate, FollowsTheModelsEditorType) {
  struct Case {
    LONG type;
    WORD tpl;
    const char* procedure;
  } cases[] = {{1, 2055, "Prc_DateTimePageEditDlgProc"},
               {2, 191, "Prc_DateTimePageEditDlgProc"},
               {3, 191, "Prc_DateTimePageEditDlgProc"},
               {4, 224, "Prc_NumberingEditDlgProc"}};
  for (const Case& c : cases) {
    DeviceDescription d{};
    d.DateTimePage_DlgType = c.type;
    EXPECT_EQ(DateTimeEditorTemplate(&d), c.tpl) << c.type;
    PopupChoice choice{};
    // An ASSERT, because the lines below read choice; if no popup was chosen, its zeroed fields
    // would mean nothing.
    ASSERT_TRUE(ChoosePopup("Popup_DateTimePageEditDlg", &d, TRUE, &choice));
    EXPECT_EQ(choice.templateId, c.tpl) << c.type;
    // Compares the characters, not the pointers, since the two names need not be the same string
    // object.
    EXPECT_STREQ(choice.procedure, c.procedure);
    EXPECT_NE(FindPopupProc(c.procedure), PendingPopupProc) << "the button opens the built editor";
  }
  EXPECT_NE(FindPopupProc("Prc_DateTimeDlgProc"), PendingPopupProc);
}

// GoogleTest builds a new fixture for each test, so settings changed through host_ don't carry
// over to the next test.
class DateTimeFormat : public ::testing::Test {
 protected:
  PopupHost host_;
};

// Runs the same edit for both openers. The member pointers name the block that must change and the
// one that must not: with target 2 the edit lands in DPE_DateTime, with target 1 in CP_DateTime.
TEST_F(DateTimeFormat, EditsTheBlockOfWhoeverOpenedIt) {
  struct Case {
    BYTE target;
    OemDateTimeFormat OEMDEV::*edited;
    OemDateTimeFormat OEMDEV::*kept;
  } cases[] = {{2, &OEMDEV::DPE_DateTime, &OEMDEV::CP_DateTime}, {1, &OEMDEV::CP_DateTime, &OEMDEV::DPE_DateTime}};
  for (const Case& c : cases) {
    // The cast makes the trace print a number; a BYTE would be streamed as a character.
    SCOPED_TRACE(int(c.target));
    const OemDateTimeFormat kept = host_.oemdev().*c.kept;
    // Has to be set before Run, because this value decides which of the two blocks the dialog
    // works on.
    host_.work().nCopyProtectEditMode = c.target;
    std::u16string preview;
    const INT_PTR result = host_.Run(Popup_DateTimeDlg,
                                     {Select(ctl::kDateFormatList, u"[DD/MM/YY]"), Click(ctl::kTimeFormatCheck),
                                      Select(ctl::kTimeFormatList, u"[HH:MM]"),
                                      Look([&](HWND d) { preview = ItemText(d, ctl::kDateTimePreview); }),
                                      Picture("dialog-2083-date-time-format"), Click(IDOK)});
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(preview, u"DD/MM/YY HH:MM");
    const OemDateTimeFormat edited = host_.oemdev().*c.edited;
    // The chosen rows are stored as codes: "[DD/MM/YY]" as 4 and "[HH:MM]" as 2, with the ticked
    // time box as 1. The unary plus passes a promoted copy, so EXPECT_EQ takes no reference to the
    // field itself and a small type prints as a number.
    EXPECT_EQ(+edited.wDateFormat, 4);
    EXPECT_EQ(+edited.bTimeFormat, 1);
    EXPECT_EQ(+edited.wTimeFormat, 2);
    EXPECT_EQ(std::memcmp(&(host_.oemdev().*c.kept), &kept, sizeof kept), 0);
    // Copies the untouched block over the edited one, so the two are equal when the next case
    // starts. The click on the time check box is a toggle, so the state a case starts from
    // matters.
    host_.oemdev().*c.edited = kept;
  }
}

TEST_F(DateTimeFormat, CancelAndARefusedOkLeaveTheSettingsAsTheyWere) {
  host_.work().nCopyProtectEditMode = 2;
  const std::vector<BYTE> before = Bytes(host_.oemdev());
  EXPECT_EQ(host_.Run(Popup_DateTimeDlg, {Select(ctl::kDateFormatList, u"[MM/DD/YY]"), Click(IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(Bytes(host_.oemdev()), before);

  // A stored format no row has: no selection, and OK waits for a choice.
  host_.oemdev().DPE_DateTime.wDateFormat = 9;
  // A second snapshot is needed because setting the format to 9 has just changed the bytes;
  // comparing with the first would fail.
  const std::vector<BYTE> unknown = Bytes(host_.oemdev());
  bool focused = false;
  // OK is clicked, yet the run ends with IDCANCEL: the refusal leaves the dialog open, which is
  // also why the last Look can still ask where the focus is.
  EXPECT_EQ(host_.Run(Popup_DateTimeDlg, {Look([](HWND d) { EXPECT_EQ(SelectedText(d, ctl::kDateFormatList), u"(none)"); }),
                                          Click(IDOK),
                                          Look([&](HWND d) { focused = GetFocus() == GetDlgItem(d, ctl::kDateFormatList); })}),
            IDCANCEL);
  // The refusal moves the focus to the list that lacks a choice, so the user lands where the
  // answer is needed.
  EXPECT_TRUE(focused);
  EXPECT_EQ(Bytes(host_.oemdev()), unknown);
}

// Default puts the sheet's default format back, and the lists take the
// drop-down handling every popup shares.
TEST_F(DateTimeFormat, DefaultBringsBackTheDefaultFormat) {
  host_.work().nCopyProtectEditMode = 2;
  // Serves as the expected default too. That works because the host's settings start out with the
  // default format; a host starting from another format would fail the comparison after OK.
  const OemDateTimeFormat before = host_.oemdev().DPE_DateTime;
  bool extended = false;
  std::u16string preview;
  EXPECT_EQ(host_.Run(Popup_DateTimeDlg,
                      {Select(ctl::kDateFormatList, u"[DD/MM/YY]"), Click(ctl::kTimeFormatCheck),
                       Look([&](HWND d) {
                         // A nonzero answer means the extended combo box interface is on, in which
                         // the Down arrow opens the list instead of F4.
                         extended = SendMessageW(GetDlgItem(d, ctl::kDateFormatList), CB_GETEXTENDEDUI, 0, 0) != 0;
                       }),
                       Click(ctl::kDefaultButton), Look([&](HWND d) { preview = ItemText(d, ctl::kDateTimePreview); }),
                       Picture("dialog-2083-date-time-format-default"), Click(IDOK)}),
            IDOK);
  EXPECT_TRUE(extended);
  EXPECT_EQ(std::memcmp(&host_.oemdev().DPE_DateTime, &before, sizeof before), 0);
  // Read before OK was clicked, so this shows that Default already refreshes the preview in the
  // open dialog, apart from what OK stores afterwards.
  EXPECT_NE(preview, u"DD/MM/YY HH:MM");
}

// The sample model's editor: template 191, page numbers of type 2.
class DateTimePageEditor : public ::testing::Test {
 protected:
  PopupHost host_;
};

// The order of the steps matters: the pages list is disabled until Date is ticked, so its choice
// comes after that click. Typing "12ab" leaves "12" in the edit, and 12 is what OK stores as the
// start page.
TEST_F(DateTimePageEditor, StoresTheStampsOnOk) {
  std::u16string typed;
  const INT_PTR result = host_.Run(
      Popup_DateTimePageEditDlg,
      {Look([](HWND d) { EXPECT_FALSE(Enabled(d, ctl::kDatePagesList)) << "follows Date"; }), Click(ctl::kDateCheck),
       Look([](HWND d) { EXPECT_TRUE(Enabled(d, ctl::kDatePagesList)); }),
       Select(ctl::kDatePagesList, u"First page only"), Click(ctl::kPageNumCheck),
       Type(ctl::kStartPageEdit, u"12ab"), Look([&](HWND d) { typed = ItemText(d, ctl::kStartPageEdit); }),
       Type(ctl::kStartNumEdit, u"5"), Select(ctl::kCoverList, u"Skip the first page"),
       Picture("dialog-191-date-time-page"), Click(IDOK)});
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(typed, u"12");
  const OemDateTimePageNo& p = host_.oemdev().DateTimePageNo;
  EXPECT_EQ(+p.bDateTime, 1);
  // Stored codes need not match a row's wording: "First page only" is kept as 2, and "Skip the
  // first page" as 1 in nPN_PrintCover below.
  EXPECT_EQ(+p.nDT_PagetoPrint, 2);
  EXPECT_EQ(+p.bPageNo, 1);
  EXPECT_EQ(+p.nPN_StartPage, 12);
  EXPECT_EQ(+p.nPN_StartNum, 5);
  EXPECT_EQ(+p.nPN_PrintCover, 1);
}

// What the editor shows reads whole: the range labels give the model's
// limits (not the template's), and the check boxes' labels are not cut.
TEST_F(DateTimePageEditor, RangesAreTheModelsAndLabelsFit) {
  std::u16string startPage, startNumber;
  std::vector<std::u16string> cut;
  host_.Run(Popup_DateTimePageEditDlg,
            {Look([&](HWND d) {
               startPage = ItemText(d, ctl::kStartPageRange);
               startNumber = ItemText(d, ctl::kStartNumRange);
               // Empties the debug output first, so that the lines collected below come from the
               // two label checks and not from opening the dialog.
               VlmResetDebugOutput();
               for (int id : {ctl::kDateCheck, ctl::kPageNumCheck}) ClipTest_CheckText(d, id, kClipCheckBox, 0, 2);
               WCHAR line[512];
               // The clip check reports through the debug output, so any line found here counts as
               // a cut label, and its text becomes the failure message.
               for (DWORD i = 0; i < VlmDebugOutputCount(); ++i)
                 if (VlmGetDebugOutput(i, line, 512)) cut.push_back(line);
             }),
             Click(IDCANCEL)});
  // Builds the label text from two limits; 1 and 50, for instance, would give "[1...50]". Taking
  // the limits from the Range_ functions keeps the test valid for a model with other values.
  auto range = [](LONG lo, LONG hi) { return u"[" + vlmtest::U16(std::to_string(lo)) + u"..." + vlmtest::U16(std::to_string(hi)) + u"]"; };
  EXPECT_EQ(startPage, range(Range_PageNumStartPageMin(), Range_PageNumStartPageMax()));
  EXPECT_EQ(startNumber, range(Range_DPEPageNumStartNumMin(), Range_DPEPageNumStartNumMax()));
  EXPECT_TRUE(cut.empty()) << vlmtest::U8(cut.empty() ? u"" : cut[0]);
}

// The cases share one host and their order is sound because each leaves bPageNo at 0: the first
// stores it that way and the refused ones store nothing. The opening click on the check box
// therefore turns page numbers on in each case.
TEST_F(DateTimePageEditor, NumbersOutOfRangeStopOkOnlyWhileTheirEditIsLive) {
  struct Case {
    const char* what;
    bool switchOff;
    const char16_t* startPage;
    const char16_t* startNumber;
    INT_PTR result;
    const char* message;
  } cases[] = {
      {"page numbers switched off after typing 0: the default comes back", true, u"0", u"0", IDOK, nullptr},
      {"page numbers on: a start page of 0 is refused", false, u"0", u"1", IDCANCEL, "Enter a start page"},
      // The first number's edit is live on this template, so it is checked too.
      {"page numbers on: a first number of 0 is refused", false, u"3", u"0", IDCANCEL, "Enter a first page number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, since the first one ends with OK and may change the settings.
    const std::vector<BYTE> before = Bytes(host_.oemdev());
    std::u16string shown;
    std::vector<Action> actions{Click(ctl::kPageNumCheck), Type(ctl::kStartPageEdit, c.startPage),
                                Type(ctl::kStartNumEdit, c.startNumber)};
    if (c.switchOff) {
      actions.push_back(Click(ctl::kPageNumCheck));
      // Read after the second click but before OK, so the expected "1" shows that switching page
      // numbers off is what replaces the typed 0.
      actions.push_back(Look([&](HWND d) { shown = ItemText(d, ctl::kStartPageEdit); }));
    }
    actions.push_back(Click(IDOK));
    EXPECT_EQ(host_.Run(Popup_DateTimePageEditDlg, actions), c.result);
    if (c.message) {
      // The two refusals have different texts, so a box left over from one case can't satisfy the
      // other.
      EXPECT_TRUE(ShownMessage(c.message));
      EXPECT_EQ(Bytes(host_.oemdev()), before) << "Cancel after the refusal";
    } else {
      EXPECT_EQ(shown, u"1");
      EXPECT_EQ(+host_.oemdev().DateTimePageNo.nPN_StartPage, 1) << "the default start page";
      EXPECT_EQ(+host_.oemdev().DateTimePageNo.nPN_StartNum, 1);
      EXPECT_EQ(+host_.oemdev().DateTimePageNo.bPageNo, 0);
    }
  }
}

// The full editor (type 1) has the "Date Edit" button.
TEST(DateTimePageEditorNested, TheFormatDialogInsideKeepsTheEditorsPendingChanges) {
  // Needs its own host rather than the fixture's, because the model description is altered so that
  // the editor is of type 1.
  PopupHost host_(pagetest::SiblingModel({{"DateTimePage_DlgType = TYPE2", "DateTimePage_DlgType = TYPE1"}}));
  const std::vector<BYTE> before = Bytes(host_.oemdev());
  std::u16string text;
  // Date on in the editor, then the format dialog changed and cancelled.
  EXPECT_EQ(host_.Run(Popup_DateTimePageEditDlg,
                      {Click(ctl::kDateCheck), Click(ctl::kDateEditButton),
                       [](HWND d, int depth) {
                         // Depth 2 is the format dialog on top of the editor. The check makes sure
                         // the selection and the Cancel after it go to the inner dialog; the steps
                         // after that act on the editor again.
                         EXPECT_EQ(depth, 2);
                         VlmSelectItemByText(GetDlgItem(d, ctl::kDateFormatList), u"[MM/DD/YY]");
                       },
                       Click(IDCANCEL), Look([&](HWND d) { text = ItemText(d, ctl::kDateFormatText); }),
                       Select(ctl::kDatePositionList, u"Top"), Click(IDOK)}),
            IDOK);
  EXPECT_EQ(text, u"YY/MM/DD") << "the stored format, unchanged";
  EXPECT_EQ(+host_.oemdev().DateTimePageNo.bDateTime, 1) << "the editor's change stands";
  // Views the snapshot as an OEMDEV again to read a single field. The whole blocks can't be
  // compared here, as the editor's OK has rightly changed the date stamp.
  EXPECT_EQ(+host_.oemdev().DPE_DateTime.wDateFormat, reinterpret_cast<const OEMDEV*>(before.data())->DPE_DateTime.wDateFormat);

  // The format chosen inside and the editor cancelled: everything goes back.
  const std::vector<BYTE> now = Bytes(host_.oemdev());
  // The inner OK is provisional: the editor shows the new format at once, but its own Cancel must
  // undo that as well. The state to return to is the one the first run stored, with the date on.
  EXPECT_EQ(host_.Run(Popup_DateTimePageEditDlg,
                      {Click(ctl::kDateEditButton), Select(ctl::kDateFormatList, u"[MM/DD/YY]"), Click(IDOK),
                       Look([&](HWND d) { text = ItemText(d, ctl::kDateFormatText); }), Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(text, u"MM/DD/YY") << "the editor shows the new format";
  EXPECT_EQ(Bytes(host_.oemdev()), now);
}

// The editor with numbering (type 4) and the full editor (type 1).
TEST(DateTimeEditorTypes, NumberingAndFullEditorsCheckTheirNumbers) {
  {
    PopupHost host(pagetest::SiblingModel({{"DateTimePage_DlgType = TYPE2", "DateTimePage_DlgType = TYPE4"}}));
    // Starts as zeros, so the size checks below fail if the step that measures the group box
    // doesn't run.
    RECT group{};
    // The first OK meets a start number of 0 and is refused with the dialog still open; the script
    // then types 7, and the second OK closes it.
    EXPECT_EQ(host.Run(Popup_DateTimePageEditDlg,
                       {Click(ctl::kNumberingEditCheck), Click(ctl::kDateCheck), Click(ctl::kPageNumCheck),
                        Select(ctl::kNumberingEditDensityList, u"Dark"),
                        Select(ctl::kNumberingSizeList, u"Large"), Type(ctl::kNumberingStartEdit, u"0"),
                        Select(ctl::kDatePositionList, u"Top right"), Select(ctl::kPageNumPositionList, u"Bottom"),
                        Look([&](HWND d) { GetWindowRect(GetDlgItem(d, ctl::kNumberingEditGroup), &group); }),
                        Picture("dialog-224-numbering-date-time-page"), Click(IDOK),
                        Type(ctl::kNumberingStartEdit, u"7"), Click(IDOK)}),
              IDOK);
    EXPECT_TRUE(ShownMessage("Enter a numbering start number"));
    // Its id is also an icon's: the group box must keep its frame round the numbering.
    EXPECT_GT(group.bottom - group.top, 40);
    // Together with the height check this rules out an icon-sized control: one of 32 by 32 pixels
    // would fail both.
    EXPECT_GT(group.right - group.left, 200);
    const OemDateTimePageNo& p = host.oemdev().DateTimePageNo;
    EXPECT_EQ(+p.bNumberingPRN, 1);
    EXPECT_EQ(+p.nNM_StartNumPRN, 7);
    // "Dark" and "Large" are both stored as 0, so a zero here is a real choice and not a sign of
    // an unset field.
    EXPECT_EQ(+p.nNM_DensityPRN, 0);
    EXPECT_EQ(+p.nNM_TextSizePRN, 0);
    // Positions count row by row from 1 over a three by three grid: "Top right" is 3, "Bottom" is
    // 8, and "Bottom right" in the next block is 9.
    EXPECT_EQ(+p.nDT_Position, 3);
    EXPECT_EQ(+p.nPN_PrintNumPos, 8);
  }
  {
    PopupHost host(pagetest::SiblingModel({{"DateTimePage_DlgType = TYPE2", "DateTimePage_DlgType = TYPE1"}}));
    // Starts false, so the test fails if the Look that sets it doesn't run. Both controls have to
    // be hidden for it to become true.
    bool hidden = false;
    EXPECT_EQ(host.Run(Popup_DateTimePageEditDlg,
                       {Look([&](HWND d) { hidden = !Shown(d, ctl::kDateColorList) && !Shown(d, ctl::kStartNumEdit); }),
                        Click(ctl::kDateCheck), Select(ctl::kDatePositionList, u"Bottom right"),
                        Picture("dialog-2055-date-time-page"), Click(IDOK)}),
              IDOK);
    EXPECT_TRUE(hidden) << "colours never shown; the label form of the number on type 2";
    EXPECT_EQ(+host.oemdev().DateTimePageNo.nDT_Position, 9);
  }
}

}  // namespace

// The copy-protect editors as the Stamp page opens them on the sample model.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/copyprotect/copy_protect_editors.h"
#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "stores/localize/localize.h"
#include "sheetui/stampedit/tests/popup_host.h"

namespace {

using namespace popuptest;

// Copies the whole structure byte for byte, so comparing two copies catches a change in any field,
// not only in those a test names. The Cancel tests take one copy before the dialog runs and one
// after.
std::vector<BYTE> Bytes(const OEMDEV& d) {
  const BYTE* b = reinterpret_cast<const BYTE*>(&d);
  return std::vector<BYTE>(b, b + sizeof d);
}

bool ShownMessage(const char* text) {
  // Looks through the recorded message boxes for one containing the text, so part of a message is
  // enough. Each UTF-16 unit is narrowed to one char for the search, which suits only ASCII text.
  for (const std::u16string& box : pagetest::Boxes())
    if (std::string(box.begin(), box.end()).find(text) != std::string::npos) return true;
  return false;
}

std::u16string Wide(const WCHAR* text, size_t units) {
  // Takes the full field first and then cuts at the first null, so a field filled to its last unit
  // is still read within its bounds. With 32 units holding "Payroll only", the result has 12.
  std::u16string s(text, units);
  s.resize(std::char_traits<char16_t>::length(s.c_str()));
  return s;
}

TEST(CopyProtectTemplates, TheDriverDrawnCopyProtectHasItsOwnEditor) {
  // Each pair is a CopyProtect value and the template it must lead to: 256 gives 3270, while 1 and
  // 2 share 2124.
  for (const auto& [kind, tpl] : std::vector<std::pair<LONG, WORD>>{{256, 3270}, {1, 2124}, {2, 2124}}) {
    DeviceDescription d{};
    d.CopyProtect = kind;
    PopupChoice choice{};
    // An assertion rather than an expectation, because the choice is worth reading only when the
    // call succeeded.
    ASSERT_TRUE(ChoosePopup("Popup_CopyProtectEditDlg", &d, TRUE, &choice));
    EXPECT_EQ(choice.templateId, tpl);
  }
  // The names must resolve to something other than PendingPopupProc; the name is streamed so that
  // a failure tells which one did not.
  for (const char* name : {"Prc_CopyProtectDrvEditDlgProc", "Prc_CopyProtectEditDlgProc", "Prc_UCopyCAdjustDlgProc",
                           "Prc_PspCAdjustDlgProc"})
    EXPECT_NE(FindPopupProc(name), PendingPopupProc) << name;
}

class DriverCopyProtect : public ::testing::Test {
 protected:
  void SetUp() override {
    OEMDEV& d = host_.oemdev();
    // With every item off, the editor opens with nothing to print, the state these tests start
    // from. GoogleTest builds a new fixture for each test, so the host and these zeros are fresh
    // every time.
    d.bStamp = d.bTimeDate = d.bSerialNo = d.bDistributionNumber = d.bJobNumber = 0;
  }
  PopupHost host_;
};

TEST_F(DriverCopyProtect, OpeningWithNothingToPrintTurnsTheFirstStringOnAndCancelPutsItBack) {
  // Taken after SetUp has cleared the items, so the comparison at the end is against a sheet with
  // the string still off.
  const std::vector<BYTE> before = Bytes(host_.oemdev());
  BYTE shown = 0;
  std::u16string chosen;
  // The steps write into locals captured by reference, because the controls can be read only while
  // the dialog is open; the checks on them follow once Run has returned.
  EXPECT_EQ(host_.Run(Popup_CopyProtectEditDlg,
                      {Look([&](HWND d) {
                         shown = IsDlgButtonChecked(d, ctl::kCPStringCheck) == BST_CHECKED;
                         chosen = SelectedText(d, ctl::kCopyProtectString);
                       }),
                       Picture("dialog-3270-copy-protect"), Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_TRUE(shown);
  EXPECT_EQ(chosen, u"COPY");
  // The check box was on inside the dialog, yet the bytes must match the copy with bStamp at 0:
  // Cancel has to undo what opening did as well as what the user did.
  EXPECT_EQ(Bytes(host_.oemdev()), before);
}

TEST_F(DriverCopyProtect, TheFreeTextIsAskedForAndStored) {
  bool editable = false;
  // The first OK comes while the free text is still empty and is refused, so the dialog stays open
  // and the later steps type into it. Only the second OK ends the run.
  EXPECT_EQ(host_.Run(Popup_CopyProtectEditDlg,
                      {Look([](HWND d) { EXPECT_FALSE(Enabled(d, ctl::kCPFreeText)); }),
                       Select(ctl::kCopyProtectString, u"Custom"),
                       Look([&](HWND d) { editable = Enabled(d, ctl::kCPFreeText); }), Click(IDOK),
                       Type(ctl::kCPFreeText, u"Payroll only"), Click(ctl::kCPSerialCheck), Click(IDOK)}),
            IDOK);
  EXPECT_TRUE(editable);
  EXPECT_TRUE(ShownMessage("Enter the text to print")) << "an empty text is refused first";
  const OEMDEV& d = host_.oemdev();
  EXPECT_EQ(Wide(d.szCPText, 32), u"Payroll only");
  // The unary plus hands GoogleTest a plain value instead of a reference into the structure, and
  // makes a byte-wide field print as a number rather than a character.
  EXPECT_EQ(+d.nFixedStamp, kCopyProtectFreeTextId);
  // The type is 0 for the free text just as for a ready-made string in the tabbed editor's test;
  // nFixedStamp is what tells the two apart.
  EXPECT_EQ(+d.nStampType, 0);
  EXPECT_EQ(+d.bStamp, 1);
  EXPECT_EQ(+d.bSerialNo, 1);
}

// The free text shares the watermark text's rule: under 932 a kana counts two
// bytes of the ten, under 1252 one.
TEST(DriverCopyProtectText, FreeTextCountsTheAnsiCodePage) {
  // The locale settings outlive a host, so they are saved here and put back after the loop. The
  // checks inside are expectations, which do not return early, so a failed one still reaches the
  // restore.
  VlmLocaleSettings saved{};
  VlmGetLocaleSettings(&saved);
  // Six kana are one too many under 932: five take 2 x 5 = 10 bytes and the sixth is dropped.
  // Under 1252 they count 6 of the ten, so all are kept.
  const std::u16string kana = u"\u3042\u3044\u3046\u3048\u304A\u304B";
  for (const auto& [codePage, kept] : std::vector<std::pair<UINT, std::u16string>>{{932, kana.substr(0, 5)}, {1252, kana}}) {
    VlmLocaleSettings locale = saved;
    locale.ansiCodePage = codePage;
    // Set before the host is built, so the model and the dialog both run under this code page.
    // Each pass makes its own host, so no text carries over from the other.
    VlmSetLocaleSettings(&locale);
    PopupHost host(pagetest::SiblingModel(AnsiStampTextRule()));
    EXPECT_EQ(host.Run(Popup_CopyProtectEditDlg,
                       {Select(ctl::kCopyProtectString, u"Custom"), Type(ctl::kCPFreeText, kana.c_str()), Click(IDOK)}),
              IDOK);
    EXPECT_EQ(Wide(host.oemdev().szCPText, 32), kept) << codePage;
  }
  VlmSetLocaleSettings(&saved);
}

TEST_F(DriverCopyProtect, LeavingWithNoItemBringsTheLastOneBack) {
  const std::vector<BYTE> before = Bytes(host_.oemdev());
  bool again = false;
  // Opening turns the string on. The clicks then switch the date on, the string off and the date
  // off, which leaves nothing. OK is refused, and the date must return rather than the string,
  // since it went off last.
  EXPECT_EQ(host_.Run(Popup_CopyProtectEditDlg,
                      {Click(ctl::kCPDateCheck), Click(ctl::kCPStringCheck), Click(ctl::kCPDateCheck), Click(IDOK),
                       Look([&](HWND d) { again = IsDlgButtonChecked(d, ctl::kCPDateCheck) == BST_CHECKED; }),
                       Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_TRUE(ShownMessage("Choose at least one item"));
  EXPECT_TRUE(again) << "the item switched off last";
  EXPECT_EQ(Bytes(host_.oemdev()), before);
}

TEST_F(DriverCopyProtect, NestedDialogsEditTheCopyProtectsOwnFields) {
  // The sheet holds a second start number and a second date format for other features. Both are
  // kept here to show that the nested dialogs leave them alone.
  const DWORD headerFooterNumber = host_.oemdev().dwHFE_StartNumber;
  const OemDateTimeFormat stamp = host_.oemdev().DPE_DateTime;
  std::u16string date, number;
  // Each edit button opens a nested dialog, which takes the steps up to its own OK; the steps
  // after that reach the editor again. Of the three OKs, the first closes the date dialog, the
  // second the number dialog and the last the editor.
  EXPECT_EQ(host_.Run(Popup_CopyProtectEditDlg,
                      {Click(ctl::kCPDateCheck), Click(ctl::kCPDateEditButton),
                       Select(ctl::kDateFormatList, u"[DD/MM/YY]"), Click(IDOK),
                       Look([&](HWND d) { date = ItemText(d, ctl::kCPDateText); }), Click(ctl::kCPShareCheck),
                       Click(ctl::kCPShareNumberButton), Type(ctl::kShareNumberEdit, u"42"),
                       Click(ctl::kShareEightDigits), Click(IDOK),
                       Look([&](HWND d) { number = ItemText(d, ctl::kCPShareNumberText); }), Click(IDOK)}),
            IDOK);
  // The list shows the format in brackets, while the editor's text shows it without them.
  EXPECT_EQ(date, u"DD/MM/YY");
  // The number 42 is padded with zeros to the eight digits chosen in the nested dialog; the sheet
  // stores the plain 42 and, for eight digits, a bDigit of 0.
  EXPECT_EQ(number, u"00000042");
  const OEMDEV& d = host_.oemdev();
  EXPECT_EQ(+d.CP_DateTime.wDateFormat, 4);
  EXPECT_EQ(std::memcmp(&d.DPE_DateTime, &stamp, sizeof stamp), 0) << "the stamp's format is another";
  EXPECT_EQ(+d.dwStartNumber, 42u);
  EXPECT_EQ(+d.bDigit, 0);
  EXPECT_EQ(+d.dwHFE_StartNumber, headerFooterNumber);
}

TEST_F(DriverCopyProtect, TheDensityDialogKeepsItsRanges) {
  struct Case {
    const char* what;
    const char16_t* density;
    const char16_t* contrast;
    INT_PTR result;
    const char* message;
  } cases[] = {
      {"in range", u"1", u"-2", IDOK, nullptr},
      {"a density of 2 beyond the model's -1 to 1", u"2", u"0", IDCANCEL, "Enter a density from -1 to 1"},
      {"a contrast of -3", u"0", u"-3", IDCANCEL, "Enter a contrast from -2 to 2"},
  };
  // The cases share one host, so the first leaves 1 and -2 in the sheet. The bytes are therefore
  // copied anew in each pass, and a refused case must keep those stored values. The first case
  // also sits on two limits, the highest density and the lowest contrast.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> before = Bytes(host_.oemdev());
    // A refused OK is expected to end in IDCANCEL although no step clicks Cancel, so the result
    // alone separates accepted from refused input.
    EXPECT_EQ(host_.Run(Popup_UCopyCAdjustDlg, {Type(ctl::kCpAdjDensityEdit, c.density),
                                                Type(ctl::kCpAdjContrastEdit, c.contrast),
                                                Picture("dialog-2090-copy-protect-density"), Click(IDOK)}),
              c.result);
    if (c.message) {
      EXPECT_TRUE(ShownMessage(c.message));
      EXPECT_EQ(Bytes(host_.oemdev()), before);
    } else {
      EXPECT_EQ(+host_.oemdev().nCPE_CP_Density, 1);
      EXPECT_EQ(+host_.oemdev().nCPE_CP_Contrast, -2);
    }
  }
}

// ---- the tabbed editor of a copy protect the device draws --------------------------------------

// The sample as a model whose device draws the copy protect, with the first
// or the second dialog type.
std::string DeviceDrawnModel(const char* dialogType) {
  // Each pair is a line of the sample model and its replacement. "TYPE2", for example, turns the
  // second line into "CopyProtect_DlgType = TYPE2".
  return pagetest::SiblingModel({{"CopyProtect = Driver", "CopyProtect = Enable"},
                                 {"CopyProtect_DlgType = DriverTYPE3", std::string("CopyProtect_DlgType = ") + dialogType}});
}

// The tab page on show.
HWND ShownPage(HWND editor) {
  // Walks the editor's direct children for a visible window of class #32770, the system's dialog
  // class. The editor hides the page being left before it shows the next, so the first match is
  // the page on show. IsWindowVisible also requires visible parents, so a hidden editor gives
  // null.
  for (HWND child = GetWindow(editor, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WCHAR kind[32] = {};
    GetClassNameW(child, kind, 32);
    if (std::u16string(kind) == u"#32770" && IsWindowVisible(child)) return child;
  }
  return nullptr;
}
// An action on the page on show.
Action OnPage(Action action) {
  // The page is looked up when the step runs, not when the script is built, so the same wrapper
  // follows a tab change. If there is no page, the assertion leaves the lambda and the wrapped
  // action is not run.
  return [action](HWND d, int depth) {
    HWND page = ShownPage(d);
    ASSERT_NE(page, nullptr) << "a page is on show";
    action(page, depth);
  };
}
Action ChooseTab(int index) {
  // Success here does not mean that the tab moved: the refusal test uses this same step and then
  // expects tab 0 still to be selected.
  return [index](HWND d, int) { EXPECT_TRUE(VlmSelectTab(GetDlgItem(d, ctl::kCPTabs), index)) << "tab " << index; };
}
// The sibling's string table replaces the one the sample's copy protect
// left in the process-wide tables (a process serves one model).
class TabbedCopyProtect : public ::testing::Test {
 protected:
  void SetUp() override { ResetLocalizedTables(); }
  // Cleared afterwards too, so that a later test does not meet the strings of this model.
  void TearDown() override { ResetLocalizedTables(); }
};

int CurrentTab(HWND editor) { return int(SendDlgItemMessageW(editor, ctl::kCPTabs, TCM_GETCURSEL, 0, 0)); }
std::u16string TabText(HWND editor, int index) {
  // Zeroed first, so a failed read gives an empty string. cchTextMax counts characters, including
  // the closing null, and must match this size.
  WCHAR text[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = 64;
  SendDlgItemMessageW(editor, ctl::kCPTabs, TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item));
  return text;
}

TEST_F(TabbedCopyProtect, BothTabsShowTheirControlsAndCancelLeavesTheSettingsAsTheyWere) {
  PopupHost host(DeviceDrawnModel("TYPE1"));
  OEMDEV& d = host.oemdev();
  d.bStamp = d.bTimeDate = d.bSerialNo = d.bDistributionNumber = d.bJobNumber = 0;
  d.bCompositeMethod = 1;
  const std::vector<BYTE> before = Bytes(d);
  std::u16string caption, tabs[2], chosen, effect;
  // Each flag starts at the opposite of what is expected, so a step that never ran fails its check
  // instead of passing unnoticed.
  bool stringOn = false, stampGroup = true, shareShown = false;
  EXPECT_EQ(host.Run(Popup_CopyProtectEditDlg,
                     {Look([&](HWND e) {
                        WCHAR text[64] = {};
                        GetWindowTextW(e, text, 64);
                        caption = text;
                        tabs[0] = TabText(e, 0);
                        tabs[1] = TabText(e, 1);
                      }),
                      OnPage(Look([&](HWND p) {
                        stringOn = IsDlgButtonChecked(p, ctl::kCPStringCheck) == BST_CHECKED;
                        chosen = SelectedText(p, ctl::kCopyProtectString);
                        shareShown = Shown(p, ctl::kCPShareCheck);
                        EXPECT_FALSE(Shown(p, ctl::kCPTextAngleList));
                      })),
                      Picture("dialog-2124-copy-protect-items"), ChooseTab(1),
                      OnPage(Look([&](HWND p) {
                        effect = SelectedText(p, ctl::kCPEffectList);
                        stampGroup = Enabled(p, ctl::kSSDensityButton);
                        EXPECT_TRUE(Enabled(p, ctl::kCopyProtectPattern));
                        EXPECT_FALSE(Shown(p, ctl::kCPColorList)) << "a black-and-white device";
                      })),
                      Picture("dialog-2124-copy-protect-method"), Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(caption, u"Copy Protect");
  EXPECT_EQ(tabs[0], u"Print Items");
  EXPECT_EQ(tabs[1], u"Method");
  EXPECT_TRUE(stringOn) << "with nothing to print the first string prints";
  // The driver-drawn editor opens on "COPY" instead, so this check also depends on the tables
  // having been reset to this model's own strings.
  EXPECT_EQ(chosen, u"INVALID COPY");
  EXPECT_TRUE(shareShown);
  EXPECT_FALSE(effect.empty());
  EXPECT_FALSE(stampGroup) << "the stamp group waits while the pattern is chosen";
  EXPECT_EQ(Bytes(host.oemdev()), before) << "Cancel, though opening turned the string on";
}

TEST_F(TabbedCopyProtect, ChangesOnBothTabsAreStoredOnOk) {
  PopupHost host(DeviceDrawnModel("TYPE1"));
  host.oemdev().bCompositeMethod = 1;
  // The page steps go through OnPage, but the final OK is the editor's own button. It is clicked
  // with the second tab on show, so the print items changed on the now hidden first page must be
  // stored as well.
  EXPECT_EQ(host.Run(Popup_CopyProtectEditDlg,
                     {OnPage(Select(ctl::kCopyProtectString, u"CONFIDENTIAL")), OnPage(Click(ctl::kCPSerialCheck)),
                      ChooseTab(1), OnPage(Select(ctl::kCopyProtectPattern, u"Background 4")),
                      OnPage(Select(ctl::kCPEffectList, u"Background stands out")), Click(IDOK)}),
            IDOK);
  const OEMDEV& d = host.oemdev();
  EXPECT_EQ(+d.bStamp, 1);
  EXPECT_EQ(+d.nStampType, 0);
  EXPECT_EQ(+d.nFixedStamp, 5);
  EXPECT_EQ(+d.bSerialNo, 1);
  EXPECT_EQ(+d.nBackPattern, 4);
  EXPECT_EQ(+d.nPattern, 1);
}

// A tab is left only with something to print: the item switched off last
// comes back and the tab stays; OK is held the same way.
TEST_F(TabbedCopyProtect, LeavingThePrintItemsWithNothingToPrintIsRefused) {
  PopupHost host(DeviceDrawnModel("TYPE1"));
  OEMDEV& d = host.oemdev();
  d.bStamp = 0;
  // The date is the only item on, so a single click leaves nothing to print.
  d.bTimeDate = 1;
  d.bSerialNo = d.bDistributionNumber = d.bJobNumber = 0;
  int tabAfter = -1;
  bool again = false;
  // The first click empties the items and the tab change is refused, which brings the date back.
  // The second click empties them again and OK is refused, so Cancel is needed to end the run.
  EXPECT_EQ(host.Run(Popup_CopyProtectEditDlg,
                     {OnPage(Click(ctl::kCPDateCheck)), ChooseTab(1), Look([&](HWND e) { tabAfter = CurrentTab(e); }),
                      OnPage(Look([&](HWND p) { again = IsDlgButtonChecked(p, ctl::kCPDateCheck) == BST_CHECKED; })),
                      OnPage(Click(ctl::kCPDateCheck)), Click(IDOK), Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(tabAfter, 0);
  EXPECT_TRUE(again) << "the date, switched off last, prints again";
  EXPECT_EQ(pagetest::Boxes().size(), 2u) << "tab change and OK each warned";
  EXPECT_TRUE(ShownMessage("Choose at least one item"));
}

// "Default" on a tab takes back that tab's fields only.
TEST_F(TabbedCopyProtect, DefaultTakesBackTheFieldsOfTheTabOnShow) {
  PopupHost host(DeviceDrawnModel("TYPE1"));
  // A copy, not a reference: it must hold the values of the fresh host while the lines below
  // change the live sheet.
  const OEMDEV defaults = host.oemdev();
  OEMDEV& d = host.oemdev();
  d.nFixedStamp = 7;
  // Picks a pattern that differs from the default, 5 when the default is 3 and otherwise 3, so
  // that going back to the default can be seen.
  d.nBackPattern = defaults.nBackPattern == 3 ? 5 : 3;
  // Default is clicked on the editor, which passes the command to the page on show. With the
  // second tab chosen, that is the method page, so only the pattern goes back.
  EXPECT_EQ(host.Run(Popup_CopyProtectEditDlg, {ChooseTab(1), Click(ctl::kDefaultButton), Click(IDOK)}), IDOK);
  EXPECT_EQ(+host.oemdev().nBackPattern, +defaults.nBackPattern);
  EXPECT_EQ(+host.oemdev().nFixedStamp, 7) << "the print items keep theirs";
}

TEST_F(TabbedCopyProtect, AReadOnlySheetShowsEverythingDisabled) {
  PopupHost host(DeviceDrawnModel("TYPE1"));
  host.sheet().data().permission = 0;
  std::vector<int> enabled;
  auto collect = [&](HWND w) {
    // The list mixes controls of the editor and of both pages. One collector serves all three
    // windows because it skips any id that the window at hand does not have.
    for (int id : {ctl::kCPStringCheck, ctl::kCopyProtectString, ctl::kCPDateCheck, ctl::kCPSerialCheck,
                   ctl::kCPShareCheck, ctl::kCPJobCheck, ctl::kCPTextSizeList, ctl::kCPMethodPattern,
                   ctl::kCPMethodStamp, ctl::kCPEffectList, ctl::kCPPlacementList, ctl::kCopyProtectPattern,
                   ctl::kCPDensityButton, ctl::kDefaultButton})
      if (GetDlgItem(w, id) && Enabled(w, id)) enabled.push_back(id);
  };
  EXPECT_EQ(host.Run(Popup_CopyProtectEditDlg,
                     {Look(collect), OnPage(Look(collect)), ChooseTab(1), OnPage(Look(collect)), Click(IDOK)}),
            IDOK);
  EXPECT_TRUE(enabled.empty()) << enabled.size() << " enabled, the first " << (enabled.empty() ? 0 : enabled[0]);
}

// The second dialog type: its own method page, and no share or job number.
TEST_F(TabbedCopyProtect, TheSecondTypeHasItsOwnMethodPage) {
  PopupHost host(DeviceDrawnModel("TYPE2"));
  // Both start as true, so the final checks hold only if the step really found the controls
  // hidden.
  bool share = true, job = true;
  LONG methodPage = 0;
  EXPECT_EQ(host.Run(Popup_CopyProtectEditDlg,
                     {OnPage(Look([&](HWND p) {
                        share = Shown(p, ctl::kCPShareCheck);
                        job = Shown(p, ctl::kCPJobCheck);
                      })),
                      ChooseTab(1), OnPage(Look([&](HWND p) {
                        // Only the second form has the refresh button on its method page.
                        methodPage = GetDlgItem(p, ctl::kCPRefreshButton) ? 192 : 2145;
                      })),
                      Picture("dialog-2124-copy-protect-method-type2"), Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_FALSE(share);
  EXPECT_FALSE(job);
  // The number is only a marker set by the step above, 192 when the refresh button was found and
  // 2145 when it was not; it is not read from the window.
  EXPECT_EQ(methodPage, 192);
}

}  // namespace

// My Tab Setting on the template of the build's dialog library: the enabling
// rules as a table, and the boxes read from and written to the DevOption.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include "dialogs/mytabsetting/mytab_setting.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/mytab/mytab_store.h"

namespace {

struct Dialog {
  HWND window;
  // The page travels as the creation parameter, from which the dialog finds its sheet. If creation
  // fails, window is null, so a test asserts it before using the boxes.
  explicit Dialog(PROPSHEETPAGEW* page)
      : window(CreateDialogParamW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(861), nullptr,
                                  MyTabSettingDlgProc, reinterpret_cast<LPARAM>(page))) {}
  ~Dialog() { DestroyWindow(window); }
  bool Checked(int id) const { return IsDlgButtonChecked(window, id) == BST_CHECKED; }
  bool Enabled(int id) const { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }
};

TEST(MyTabSetting, BoxesFollowTheDevOptionAndOkStoresThem) {
  pagetest::UiLibrary ui;
  HANDLE printer = ui.AddPrinter(u"QX Setting");
  {
    // The inner block ends before ClosePrinter, and the dialog is declared after the sheet.
    // Destruction therefore runs dialog, sheet, printer, and none outlives what it works on.
    pagetest::TestSheet sheet(printer, {}, kSheetModePrinter);
    DevOption* option = Sheet_GetDevOption(sheet.context());
    ASSERT_TRUE(option);
    // The four bytes are mixed on purpose: edit is 0 while its box must come up checked, so a lost
    // inversion shows at once.
    MyTabMngByte(option, kMyTabMngOpen) = 1;
    MyTabMngByte(option, kMyTabMngShare) = 0;
    MyTabMngByte(option, kMyTabMngEdit) = 0;
    MyTabMngByte(option, kMyTabMngGuide) = 1;
    Dialog d(sheet.context());
    ASSERT_TRUE(d.window);
    EXPECT_TRUE(d.Checked(ctl::kMyTabShow));
    EXPECT_FALSE(d.Checked(ctl::kMyTabShare));
    EXPECT_TRUE(d.Checked(ctl::kMyTabForbidEdit)) << "edit right none: editing forbidden";
    EXPECT_TRUE(d.Checked(ctl::kMyTabGuide));

    // The enabling rules, each row after clicks that set the three boxes.
    struct Row {
      // The first three are the checks to set, the next line the enabling expected from them.
      bool show, share, forbid;
      bool shareOn, forbidOn, guideOn;
    } rows[] = {
        {true, false, false, true, true, true},   {true, true, false, true, true, false},
        {true, false, true, true, true, false},   {false, false, false, false, false, false},
        {false, true, true, false, false, false},
    };
    for (const Row& r : rows) {
      CheckDlgButton(d.window, ctl::kMyTabShow, r.show);
      CheckDlgButton(d.window, ctl::kMyTabShare, r.share);
      CheckDlgButton(d.window, ctl::kMyTabForbidEdit, r.forbid);
      // CheckDlgButton changes a check without sending BN_CLICKED, so one click is sent by hand.
      // One is enough for the three changes, because the handler reads all the boxes again.
      SendMessageW(d.window, WM_COMMAND, pagetest::Command(ctl::kMyTabShow, BN_CLICKED), 0);
      // A failure prints the row's three checks, such as 110 for shown and shared with editing
      // allowed.
      EXPECT_EQ(d.Enabled(ctl::kMyTabShare), r.shareOn) << r.show << r.share << r.forbid;
      EXPECT_EQ(d.Enabled(ctl::kMyTabForbidEdit), r.forbidOn) << r.show << r.share << r.forbid;
      EXPECT_EQ(d.Enabled(ctl::kMyTabGuide), r.guideOn) << r.show << r.share << r.forbid;
    }
    // Shown, shared, editing allowed; the guide's state is kept while disabled.
    CheckDlgButton(d.window, ctl::kMyTabShow, BST_CHECKED);
    CheckDlgButton(d.window, ctl::kMyTabShare, BST_CHECKED);
    CheckDlgButton(d.window, ctl::kMyTabForbidEdit, BST_UNCHECKED);
    // No click follows the last three changes, so Share, Forbid and the guide are still disabled
    // from the table's last row. OK must store them by their checks all the same.
    SendMessageW(d.window, WM_COMMAND, pagetest::Command(IDOK, BN_CLICKED), 0);
    // The unary plus turns the byte into an int, so a failure prints a number and not a character.
    EXPECT_EQ(+MyTabMngByte(option, kMyTabMngOpen), 1);
    EXPECT_EQ(+MyTabMngByte(option, kMyTabMngShare), 1);
    EXPECT_EQ(+MyTabMngByte(option, kMyTabMngEdit), 1);
    EXPECT_EQ(+MyTabMngByte(option, kMyTabMngGuide), 1);
  }
  ClosePrinter(printer);
}

}  // namespace

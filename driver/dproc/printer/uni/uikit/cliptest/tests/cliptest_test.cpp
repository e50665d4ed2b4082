/*
 * Exercises the clipping test from its arithmetic up to a whole page run, and then the counted
 * wait cursor. The clipping cases call the functions and compare the lines captured from the
 * debugger output, so that output has to be cleared before the calls under test. The dialog cases
 * share a fixture that builds a small dialog from a template in memory. The cases that arm the
 * test also set up a temporary system root, a printer with its "ClipTest" value and simulated key
 * states, and they release the keys again because that state outlives a single call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uikit/cliptest/cliptest.h"
#include "spool/driver_package.h"
#include "testsupport/dlgtemplate.h"
#include "testsupport/sysroot.h"

namespace {

std::vector<std::u16string> DebugLines() {
  std::vector<std::u16string> lines;
  for (DWORD i = 0; i < VlmDebugOutputCount(); ++i) {
    // The first call has no buffer and yields just the length; the string gets one unit more for
    // the terminator, and the second call's result trims it again.
    std::u16string line(VlmGetDebugOutput(i, nullptr, 0) + 1, u'\0');
    line.resize(VlmGetDebugOutput(i, line.data(), DWORD(line.size())));
    lines.push_back(line);
  }
  return lines;
}

TEST(ClipDecision, DisplayWidthAndVerdicts) {
  EXPECT_EQ(ClipTest_DisplayWidth(90), 85);  // 95 percent
  EXPECT_EQ(ClipTest_DisplayWidth(50), 46);  // 47 would leave less than 4 pixels
  VlmResetDebugOutput();
  // 100 less the margin of 10 leaves 90, which allows 85, so a text of 80 fits.
  ClipTest_Report(kClipPushButton, u"", 100, 80, 10, 0, u"OK", 3);
  ClipTest_Report(kClipStatic, u"", 50, 47, 0, 0, u"Wide", 1);
  ClipTest_Report(kClipStatic, u"", 50, 46, 0, 0, u"Fits", 2);  // mode 2: fitting texts are not reported
  // 100 - 23 - 2 leaves 75, and 95 percent of that is 71.25, so 71 pixels are offered to a text of
  // 90.
  ClipTest_Report(kClipComboItem, u"Paper", 100, 90, 23, 2, u"A4 (210 x 297 mm)", 4);
  // The percent signs must come out unchanged, which shows that the item is not taken as a format.
  ClipTest_Report(kClipListItem, u"List", 200, 10, 23, 0, u"%s %n", 1);
  // Five reports give four lines, since the fitting text in mode 2 stays silent.
  const std::vector<std::u16string> want = {
      u"Ok      \"OK\"        #[DisplayWidth: 85, CharWidth: 80, Ctrl: 100, Mrgn: 10, MrgnAdd: 0]#\n",
      u"Check!! \"Wide\"\n",
      u"Check!!   Paper -- \"A4 (210 x 297 mm)\"        #[DisplayWidth: 71, CharWidth: 90, Ctrl: 100, Mrgn: 23, MrgnAdd: 2]#\n",
      u"Ok        List -- \"%s %n\"\n",
  };
  EXPECT_EQ(DebugLines(), want);
  VlmResetDebugOutput();
  ClipTest_Banner(u"Dlg_Layout", TRUE);
  ClipTest_Banner(u"Dlg_Layout", FALSE);
  EXPECT_EQ(DebugLines(), (std::vector<std::u16string>{u"********** Dlg_Layout Start  ********************\n",
                                                        u"********** Dlg_Layout Finish ********************\n"}));
}

class ClipDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    vlmtest::DlgTemplate t(false, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 200, 120);
    t.Title(u"Clip").Font(9, u"MS Shell Dlg");
    // The button has a mnemonic and the label below has none, but both show "Save & Close", so
    // their measured widths must agree.
    t.Item(vlmtest::kButton, 1001, u"&Save && Close", WS_CHILD | WS_VISIBLE, 5, 5, 120, 14);
    t.Item(vlmtest::kStatic, 1002, u"Save && Close", WS_CHILD | WS_VISIBLE, 5, 25, 120, 8);
    // Without WS_VISIBLE this label exists but must be skipped.
    t.Item(vlmtest::kStatic, 1003, u"hidden", WS_CHILD, 5, 35, 120, 8);
    t.Item(vlmtest::kListBox, 1004, u"", WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS, 5, 45, 60, 40);
    bytes_ = t.Build();
    // The dialog procedure handles no message, so the dialog and its controls keep their default
    // behaviour.
    dialog_ = VlmCreateDialogFromBytes(nullptr, bytes_.data(), DWORD(bytes_.size()), nullptr,
                                       [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog_, nullptr);
    // Drops whatever the creation of the dialog wrote, so that a test counts only its own lines.
    VlmResetDebugOutput();
  }
  void TearDown() override { DestroyWindow(dialog_); }
  std::vector<BYTE> bytes_;
  HWND dialog_ = nullptr;
};

TEST_F(ClipDialog, MnemonicsAreNotMeasuredAndHiddenControlsSkipped) {
  ClipTest_CheckText(dialog_, 1001, kClipPushButton, 0, 3);
  ClipTest_CheckText(dialog_, 1002, kClipStatic, 0, 3);
  ClipTest_CheckText(dialog_, 1003, kClipStatic, 0, 3);
  // The dialog has no control 4242; it must be skipped like the hidden label 1003.
  ClipTest_CheckText(dialog_, 4242, kClipStatic, 0, 3);
  const std::vector<std::u16string> lines = DebugLines();
  ASSERT_EQ(lines.size(), 2u);
  // "&Save && Close" is measured as "Save & Close": both lines give the same width.
  EXPECT_EQ(lines[0].substr(0, 23), u"Ok      \"Save & Close\" ");
  const size_t a = lines[0].find(u"CharWidth"), b = lines[1].find(u"CharWidth");
  // Compares just the part from "CharWidth" to the next comma, because the rest of the lines may
  // differ: a button and a label have different margins.
  EXPECT_EQ(lines[0].substr(a, lines[0].find(u',', a) - a), lines[1].substr(b, lines[1].find(u',', b) - b));
}

TEST_F(ClipDialog, LongListItemsAreMeasuredWhole) {
  // 600 characters exceed both the 255 of a control text and the 512 units of a report line, so
  // one item tests the reading and the cutting.
  const std::u16string longItem(600, u'm');
  SendDlgItemMessageW(dialog_, 1004, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
  SendDlgItemMessageW(dialog_, 1004, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longItem.c_str()));
  ClipTest_CheckListItems(dialog_, 1004, u"Papers", 0, 2);
  const std::vector<std::u16string> lines = DebugLines();
  ASSERT_EQ(lines.size(), 1u);  // mode 2: only the item that does not fit
  EXPECT_EQ(lines[0].substr(0, 22), u"Check!!   Papers -- \"m");
  // 511 is the line buffer without its terminator; the newline checked next must survive the cut.
  EXPECT_LE(lines[0].size(), 511u);
  EXPECT_EQ(lines[0].back(), u'\n');
}

TEST(ClipArming, LeftKeysAndPrinterValue) {
  vlmtest::TempSysRoot root;
  VlmPrinterSetup setup{u"Clip Printer", u"QX380-2 Series", u"LPT1:", 0};
  ASSERT_TRUE(AddPrinterWithDriverPackage(setup, u"/opt/drv"));
  WCHAR name[] = u"Clip Printer";
  HANDLE printer = nullptr;
  // Writing printer data needs more than the default access, so the handle is opened with full
  // rights.
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name, &printer, &access));
  DWORD three = 3;
  WCHAR value[] = u"ClipTest";
  ASSERT_EQ(SetPrinterDataW(printer, value, REG_DWORD, reinterpret_cast<LPBYTE>(&three), 4), DWORD(ERROR_SUCCESS));
  struct Row {
    const char* name;
    int shift;
    bool held;
    DWORD mode;
  } rows[] = {{"left keys", VK_LSHIFT, true, 3}, {"right shift", VK_RSHIFT, true, 0}, {"no keys", VK_LSHIFT, false, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    VlmSetKeyState(r.shift, r.held);
    VlmSetKeyState(VK_LCONTROL, r.held);
    VlmSetKeyState(VK_LMENU, r.held);
    EXPECT_EQ(ClipTest_IsEnabled(nullptr, printer), r.mode);
    // Key states last beyond the row: a left Shift still held from the first row would arm the
    // second.
    for (int k : {r.shift, VK_LCONTROL, VK_LMENU}) VlmSetKeyState(k, FALSE);
  }
  ClosePrinter(printer);
}

// A page's test as data: nothing while the printer has it unarmed (the page
// shows its help), else the banner around one line per shown text and item.
TEST_F(ClipDialog, APageRunsItsPlanOnlyWhenArmed) {
  vlmtest::TempSysRoot root;
  VlmPrinterSetup setup{u"Clip Page", u"QX380-2 Series", u"LPT1:", 0};
  ASSERT_TRUE(AddPrinterWithDriverPackage(setup, u"/opt/drv"));
  WCHAR name[] = u"Clip Page";
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name, &printer, &access));
  SendDlgItemMessageW(dialog_, 1004, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"A4"));
  static constexpr int kStatics[] = {1002, 1003}, kButtons[] = {1001};
  // List box 1004 is entered as a combo box on purpose: it has an item, but the combo messages
  // find none, so it adds no line.
  static constexpr ClipTestCombo kCombos[] = {{1004, u"Papers", ClipComboRoom::Fixed20}};
  const ClipTestPage page{u"Clip Tab", kStatics, kButtons, {}, kCombos};
  // Neither the printer value nor the keys are set yet, so not even a banner may appear.
  EXPECT_FALSE(ClipTest_RunPage(dialog_, printer, page));
  EXPECT_TRUE(DebugLines().empty());

  DWORD one = 1;
  WCHAR value[] = u"ClipTest";
  ASSERT_EQ(SetPrinterDataW(printer, value, REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4), DWORD(ERROR_SUCCESS));
  for (int k : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) VlmSetKeyState(k, TRUE);
  EXPECT_TRUE(ClipTest_RunPage(dialog_, printer, page));
  for (int k : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) VlmSetKeyState(k, FALSE);
  const std::vector<std::u16string> lines = DebugLines();
  ASSERT_EQ(lines.size(), 4u) << "the banner twice, the shown label and the button; the list is a list box";
  EXPECT_EQ(lines.front(), u"********** Clip Tab Start  ********************\n");
  EXPECT_EQ(lines.back(), u"********** Clip Tab Finish ********************\n");
  ClosePrinter(printer);
}

TEST(WaitCursorTest, NestedUsersShareOneSavedCursor) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  {
    WaitCursor w;
    WaitCursor_Init(&w);
    WaitCursor_Add(&w, 1);
    // SetCursor returns the cursor it replaces, so setting the same one again reads the current
    // cursor without changing it.
    EXPECT_EQ(SetCursor(w.wait), w.wait);  // the wait cursor shows
    // The count goes to 2 and back to 1. Neither step may save a cursor: the first does not arrive
    // at 1, the second does but with a negative step. Otherwise the wait cursor itself would be
    // saved as the one to restore.
    WaitCursor_Add(&w, 1);
    WaitCursor_Add(&w, -1);
    EXPECT_EQ(SetCursor(w.wait), w.wait);
    WaitCursor_Add(&w, -1);
    EXPECT_EQ(SetCursor(arrow), arrow);  // the cursor from before is back
    // Leaves the count at 1 at the end of the block, so the restoring falls to the destructor.
    WaitCursor_Add(&w, 1);
  }  // the destructor restores it when the count was left above 0
  EXPECT_EQ(SetCursor(arrow), arrow);

  WaitCursor fresh;
  WaitCursor_Init(&fresh);
  WaitCursor_Add(&fresh, -1);  // nothing saved: the pointer is not hidden
  // The count is held at 0 and does not go to -1, so a later Add of 1 still counts as the first
  // use.
  EXPECT_EQ(fresh.count, 0);
  EXPECT_EQ(SetCursor(arrow), arrow);
}

}  // namespace

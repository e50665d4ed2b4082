// Drop-down lists through the window system: the selection put back on
// Escape and kept on Enter (in both orders the close-up may come), option
// tips after the timer, and the fit test of the list tooltips.
#include "combotips/combotips.h"

#include "model/option_lists.h"
#include "testsupport/sysroot.h"

#include <gtest/gtest.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/useract.h>

#include <string>
#include <vector>

namespace {

using vlmtest::U16;

// Hands messages to CommonDlgPreProc first, as the code under test expects of a dialog procedure.
// It returns nonzero for WM_INITDIALOG alone, so the remaining messages keep their default
// handling.
INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CommonDlgPreProc(dialog, message, wParam, lParam);
  return message == WM_INITDIALOG;
}

class ComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    dialogs_ = LoadLibraryW(U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
    ASSERT_NE(dialogs_, nullptr);
    // Three rows are filled and the fourth stays zeroed. The combo items point into this vector,
    // so it must not be resized once a page is open.
    rows_.resize(4);
    const char* keys[] = {"Plain", "Thick", "OHP"};
    for (int i = 0; i < 3; ++i) {
      rows_[i].rowSize = sizeof(OptionRecord);
      std::snprintf(rows_[i].keyword, sizeof rows_[i].keyword, "%s", keys[i]);
      // The ids are 256 to 258; tips are looked up by this id, not by the list index, so index 2
      // belongs to 258.
      rows_[i].id = 256 + i;
    }
  }
  // The tips and the close-up order are process-wide and would otherwise leak into the next test.
  // The page is destroyed before the library that supplied its template is released.
  void TearDown() override {
    OptionTip_FreeAll();
    VlmSetComboCloseUpFirst(FALSE);
    if (page_) DestroyWindow(page_);
    if (dialogs_) FreeLibrary(dialogs_);
  }

  // A page with `comboId` filled with the three rows, the first selected.
  HWND Open(WORD templateId, int comboId) {
    // WM_INITDIALOG arrives during this call, so the combos already have the extended interface
    // when they are filled.
    page_ = CreateDialogParamW(reinterpret_cast<HINSTANCE>(dialogs_), MAKEINTRESOURCEW(templateId), nullptr, PageProc, 0);
    EXPECT_NE(page_, nullptr);
    ShowWindow(page_, SW_SHOW);
    HWND combo = GetDlgItem(page_, comboId);
    for (int i = 0; i < 3; ++i) {
      std::u16string text = U16(rows_[i].keyword);
      LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      // Attached at the index CB_ADDSTRING returned, which stays right even if the combo sorts its
      // strings.
      SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(&rows_[i]));
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return combo;
  }

  HMODULE dialogs_ = nullptr;
  HWND page_ = nullptr;
  std::vector<OptionRecord> rows_;
  vlmtest::TempSysRoot root_;
};

// Hovers over item 2 from a selection of 0: cancelling must return to 0 and accepting must leave
// 2, whichever of the close-up and the selection notification comes first.
TEST_F(ComboTest, EscapeRestoresEnterKeepsInBothOrders) {
  for (BOOL closeUpFirst : {FALSE, TRUE}) {
    VlmSetComboCloseUpFirst(closeUpFirst);
    HWND combo = Open(100, 1003);
    EXPECT_TRUE(SendMessageW(combo, CB_GETEXTENDEDUI, 0, 0));
    ASSERT_TRUE(VlmComboDropDown(combo));
    ASSERT_TRUE(VlmComboHover(combo, 2));
    ASSERT_TRUE(VlmComboCloseUp(combo, FALSE));
    // The restore is a posted message, so the old selection is not back until the queue has been
    // emptied.
    VlmDrainMessages(0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0) << "close-up first " << closeUpFirst;

    ASSERT_TRUE(VlmComboDropDown(combo));
    ASSERT_TRUE(VlmComboHover(combo, 2));
    ASSERT_TRUE(VlmComboCloseUp(combo, TRUE));
    VlmDrainMessages(0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2) << "close-up first " << closeUpFirst;
    DestroyWindow(page_);
    // Keeps TearDown from destroying the same window a second time.
    page_ = nullptr;
  }
}

TEST_F(ComboTest, OptionTipAfterTheTimer) {
  HWND combo = Open(100, 1003);
  // The source has a backslash followed by the letter n; the tooltip must show a space and a real
  // line break in their place.
  const std::u16string why = u"Not with\\n2-sided printing.";
  // The length leaves out the terminator, for which OptionTip_Add reserves the extra character;
  // the copy below therefore passes size plus one.
  LPWSTR text = OptionTip_Add(1003, 258, DWORD(why.size()));
  ASSERT_NE(text, nullptr);
  lstrcpynW(text, why.c_str(), int(why.size() + 1));
  EXPECT_EQ(OptionTip_Find(1003, 257), nullptr);

  ASSERT_TRUE(VlmComboDropDown(combo));
  ASSERT_TRUE(VlmComboHover(combo, 2));
  // The timer runs at 100 ms: nothing may show after 99, and one more millisecond brings the tip.
  VlmAdvanceClock(99);
  EXPECT_EQ(OptionTip_Window(), nullptr);
  VlmAdvanceClock(1);
  HWND tip = OptionTip_Window();
  ASSERT_NE(tip, nullptr);
  WCHAR shown[128] = {};
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // Window and id, left at zero, identify the tool, so they must match what the timer procedure
  // registered.
  tool.hwnd = page_;
  tool.lpszText = shown;
  SendMessageW(tip, TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(std::u16string(shown), u"Not with \n2-sided printing.");

  // An option without a tip takes the tooltip away; closing the list too.
  ASSERT_TRUE(VlmComboHover(combo, 1));
  VlmAdvanceClock(100);
  EXPECT_EQ(OptionTip_Window(), nullptr);
  ASSERT_TRUE(VlmComboHover(combo, 2));
  VlmAdvanceClock(100);
  EXPECT_NE(OptionTip_Window(), nullptr);
  ASSERT_TRUE(VlmComboCloseUp(combo, FALSE));
  // Checked without advancing the clock, because the close-up notification itself removes the tip.
  EXPECT_EQ(OptionTip_Window(), nullptr);
}

// Control 1179 is one of the combos whose text is measured, so the short text fits and the long
// one does not.
TEST_F(ComboTest, ListTipOnlyForOverwideText) {
  HWND combo = Open(110, 1179);
  ASSERT_TRUE(VlmComboDropDown(combo));
  HWND list = FindWindowW(u"ComboLBox", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(CbListTip_TextFits(page_, combo, list, u"Tray"));
  EXPECT_FALSE(CbListTip_TextFits(page_, combo, list, u"The finisher tray of the saddle-stitch unit, upper bin, face down"));
  // Combos without list tooltips always fit.
  HWND other = GetDlgItem(page_, 1047);
  // Passes the same long text that failed above; this control id has no margin entry, so the
  // answer is TRUE without measuring.
  EXPECT_TRUE(CbListTip_TextFits(page_, other, list, u"The finisher tray of the saddle-stitch unit, upper bin, face down"));
  VlmComboCloseUp(combo, FALSE);
}

}  // namespace

// Drop-down lists through the window system: the selection put back on
// Escape and kept on Enter (in both orders the close-up may come), option
// tips after the timer, and the fit test of the list tooltips.
#include "sheetui/combotips/tests/combo_fixture.h"

#include <string>
#include <vector>

namespace {

using vlmtest::U16;

using ComboTest = combotest::ComboFixture;

TEST_F(ComboTest, EscapeRestoresEnterKeepsInBothOrders) {
  for (BOOL closeUpFirst : {FALSE, TRUE}) {
    VlmSetComboCloseUpFirst(closeUpFirst);
    HWND combo = Open(100, 1003);
    EXPECT_TRUE(SendMessageW(combo, CB_GETEXTENDEDUI, 0, 0));
    ASSERT_TRUE(VlmComboDropDown(combo));
    ASSERT_TRUE(VlmComboHover(combo, 2));
    ASSERT_TRUE(VlmComboCloseUp(combo, FALSE));
    VlmDrainMessages(0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0) << "close-up first " << closeUpFirst;

    ASSERT_TRUE(VlmComboDropDown(combo));
    ASSERT_TRUE(VlmComboHover(combo, 2));
    ASSERT_TRUE(VlmComboCloseUp(combo, TRUE));
    VlmDrainMessages(0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2) << "close-up first " << closeUpFirst;
    DestroyWindow(page_);
    page_ = nullptr;
  }
}

TEST_F(ComboTest, OptionTipAfterTheTimer) {
  HWND combo = Open(100, 1003);
  const std::u16string why = u"Not with\\n2-sided printing.";
  LPWSTR text = OptionTip_Add(1003, 258, DWORD(why.size()));
  ASSERT_NE(text, nullptr);
  lstrcpynW(text, why.c_str(), int(why.size() + 1));
  EXPECT_EQ(OptionTip_Find(1003, 257), nullptr);

  ASSERT_TRUE(VlmComboDropDown(combo));
  ASSERT_TRUE(VlmComboHover(combo, 2));
  VlmAdvanceClock(99);
  EXPECT_EQ(OptionTip_Window(), nullptr);
  VlmAdvanceClock(1);
  HWND tip = OptionTip_Window();
  ASSERT_NE(tip, nullptr);
  WCHAR shown[128] = {};
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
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
  EXPECT_EQ(OptionTip_Window(), nullptr);
}

TEST_F(ComboTest, ListTipOnlyForOverwideText) {
  HWND combo = Open(110, 1179);
  ASSERT_TRUE(VlmComboDropDown(combo));
  HWND list = FindWindowW(u"ComboLBox", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(CbListTip_TextFits(page_, combo, list, u"Tray"));
  EXPECT_FALSE(CbListTip_TextFits(page_, combo, list, u"The finisher tray of the saddle-stitch unit, upper bin, face down"));
  // Combos without list tooltips always fit.
  HWND other = GetDlgItem(page_, 1047);
  EXPECT_TRUE(CbListTip_TextFits(page_, other, list, u"The finisher tray of the saddle-stitch unit, upper bin, face down"));
  VlmComboCloseUp(combo, FALSE);
}

}  // namespace

// Drop-down lists through the window system, beside the restore and timer
// cases of the constraint engine's tests: another control closing an open
// list, where the option tip shows, list tooltips of subclassed combos, the
// favourites combo's tips and the pointer following the selection.
#include "sheetui/combotips/tests/combo_fixture.h"
#include "stores/easyset/easyset.h"
#include "records/sheet_context.h"
#include "stores/sheet/tests/fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using vlmtest::U16;

EasySetList* g_favourites;

INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CommonDlgPreProc(dialog, message, wParam, lParam);
  if (message == WM_COMMAND && LOWORD(wParam) == 1132 && g_favourites)
    ComboTip_OnNotify(EasySet_GetComboTip(g_favourites), dialog, wParam);
  return message == WM_INITDIALOG;
}

class DropDownTest : public combotest::ComboFixture {
 protected:
  void TearDown() override {
    ComboFixture::TearDown();
    g_favourites = nullptr;
  }

  HWND Open(WORD templateId, int comboId, std::vector<std::u16string> texts, LPARAM context = 0) {
    return ComboFixture::Open(templateId, comboId, std::move(texts), context, PageProc);
  }

  static HWND VisibleList() {
    for (HWND list = FindWindowExW(nullptr, nullptr, u"ComboLBox", nullptr); list;
         list = FindWindowExW(nullptr, list, u"ComboLBox", nullptr))
      if (IsWindowVisible(list)) return list;
    return nullptr;
  }
};

// A command from anywhere else (a menu, another button) while a list is
// open closes it with the selection it had when it opened.
TEST_F(DropDownTest, AnotherCommandClosesTheListWithItsOldSelection) {
  HWND combo = Open(100, 1003, {u"Plain", u"Thick", u"OHP"});
  ASSERT_TRUE(VlmComboDropDown(combo));
  ASSERT_TRUE(VlmComboHover(combo, 2));
  SendMessageW(page_, WM_COMMAND, WPARAM(MAKELONG(40001, 0)), 0);
  VlmDrainMessages(0);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);

  // The list's own command keeps the saved state.
  ASSERT_TRUE(VlmComboDropDown(combo));
  ASSERT_TRUE(VlmComboHover(combo, 1));
  SendMessageW(page_, WM_COMMAND, WPARAM(MAKELONG(1003, CBN_SELCHANGE)), reinterpret_cast<LPARAM>(combo));
  EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  ASSERT_TRUE(VlmComboCloseUp(combo, TRUE));
  VlmDrainMessages(0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
}

// The option tip tracks at the open list's right edge, level with the
// hovered item, and moves with it.
TEST_F(DropDownTest, OptionTipBesideTheHoveredItem) {
  HWND combo = Open(100, 1003, {u"Plain", u"Thick", u"OHP"});
  for (LONG value : {257, 258}) {
    LPWSTR text = OptionTip_Add(1003, value, 20);
    ASSERT_NE(text, nullptr);
    lstrcpynW(text, value == 257 ? u"Not with staples." : u"Not 2-sided.", 21);
  }
  ASSERT_TRUE(VlmComboDropDown(combo));
  HWND list = VisibleList();
  ASSERT_NE(list, nullptr);
  RECT box{};
  GetWindowRect(list, &box);
  const LONG height = LONG(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  for (int index : {2, 1}) {
    ASSERT_TRUE(VlmComboHover(combo, index));
    VlmAdvanceClock(100);
    VLM_TOOLTIP_STATE state{};
    ASSERT_TRUE(VlmGetTooltipState(OptionTip_Window(), &state)) << index;
    EXPECT_TRUE(state.shown && state.tracking) << index;
    EXPECT_EQ(state.trackPosition.x, box.right) << index;
    EXPECT_EQ(state.trackPosition.y, box.top + index * height) << index;
    EXPECT_EQ(std::u16string(state.text), index == 2 ? u"Not 2-sided." : u"Not with staples.");
  }
  VlmComboCloseUp(combo, FALSE);
}

// A subclassed combo shows the full text of an item wider than its list
// beside the list; an item that fits shows nothing. Unsubclassing gives the
// combo its own procedure back; slots beyond those reserved are refused.
TEST_F(DropDownTest, ListTipForOverwideItemsOfSubclassedCombos) {
  auto work = std::make_unique<UIWorkAreaNative>();
  const std::u16string wide = u"The finisher tray of the saddle-stitch unit, upper bin, face down";
  HWND combo = Open(110, 1179, {u"Tray", wide}, reinterpret_cast<LPARAM>(work.get()));
  const LONG_PTR own = GetWindowLongPtrW(combo, GWLP_WNDPROC);
  ASSERT_TRUE(CbListTip_Alloc(work.get(), page_, 1));
  ASSERT_TRUE(CbListTip_Subclass(work.get(), page_, 1179, 1));
  EXPECT_FALSE(CbListTip_Subclass(work.get(), page_, 1053, 1)) << "one slot reserved";
  EXPECT_FALSE(CbListTip_Subclass(work.get(), page_, 4711, 1)) << "no such control";

  ASSERT_TRUE(VlmComboDropDown(combo));
  HWND list = VisibleList();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(VlmComboHover(combo, 1));
  UpdateWindow(list);
  auto* block = static_cast<CbListTipBlock*>(work->pCbListTip);
  ASSERT_NE(block->tooltip, nullptr);
  VLM_TOOLTIP_STATE state{};
  ASSERT_TRUE(VlmGetTooltipState(block->tooltip, &state));
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(std::u16string(state.text), wide);
  RECT box{};
  GetWindowRect(combo, &box);
  EXPECT_EQ(state.trackPosition.x, box.right);

  ASSERT_TRUE(VlmComboHover(combo, 0));
  UpdateWindow(list);
  ASSERT_TRUE(VlmGetTooltipState(block->tooltip, &state));
  EXPECT_FALSE(state.shown);
  VlmComboCloseUp(combo, FALSE);

  CbListTip_Unsubclass(work.get(), page_);
  EXPECT_EQ(work->pCbListTip, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(combo, GWLP_WNDPROC), own);
}

// The favourites combo shows an entry's comment beside it once the timer
// runs; an entry without one takes the tip away; closing the list ends it.
TEST_F(DropDownTest, FavouriteCommentTips) {
  sheettest::SheetFixture sheet(kSheetModeDocument);
  EasySetList* favourites = EasySet_NewList();
  ASSERT_NE(favourites, nullptr);
  sheet.sheet->native.work.pEasySetList = favourites;
  g_favourites = favourites;
  const std::u16string comment = u"Two-sided, stapled";
  LPWSTR text = ComboTip_AddText(EasySet_GetComboTip(favourites), 1, DWORD(comment.size()));
  ASSERT_NE(text, nullptr);
  lstrcpynW(text, comment.c_str(), int(comment.size() + 1));

  HWND combo = Open(100, 1132, {u"Default", u"Meeting", u"Draft"}, reinterpret_cast<LPARAM>(&sheet.page));
  ASSERT_TRUE(VlmComboDropDown(combo));
  ASSERT_TRUE(VlmComboHover(combo, 1));
  VlmAdvanceClock(100);
  HWND tip = EasySet_GetComboTip(favourites)->tooltip;
  VLM_TOOLTIP_STATE state{};
  ASSERT_TRUE(VlmGetTooltipState(tip, &state));
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(std::u16string(state.text), comment);
  RECT box{};
  GetWindowRect(VisibleList(), &box);
  EXPECT_EQ(state.trackPosition.x, box.right);

  ASSERT_TRUE(VlmComboHover(combo, 2));
  VlmAdvanceClock(100);
  EXPECT_EQ(EasySet_GetComboTip(favourites)->tooltip, nullptr);
  EXPECT_FALSE(IsWindow(tip));
  VlmComboCloseUp(combo, FALSE);
  EXPECT_EQ(EasySet_GetComboTip(favourites)->timer, 0u);
  DestroyWindow(page_);
  page_ = nullptr;
  g_favourites = nullptr;
  EasySet_FreeList(favourites);
}

// On systems before NT 5 the pointer is put on the newly selected item of
// the open list (a quarter of the way down it); later systems leave it.
TEST_F(DropDownTest, PointerFollowsTheSelectionOnOlderSystems) {
  HWND combo = Open(100, 1003, {u"Plain", u"Thick", u"OHP"});
  const LONG height = LONG(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  for (DWORD major : {4u, 10u}) {
    VlmSetSystemVersion(major, 0, VER_PLATFORM_WIN32_NT);
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    ASSERT_TRUE(VlmComboDropDown(combo));
    RECT box{};
    GetWindowRect(VisibleList(), &box);
    VlmSetCursorPos(box.left + 5, box.top + 1);
    ASSERT_TRUE(VlmComboHover(combo, 2));
    POINT at{};
    GetCursorPos(&at);
    EXPECT_EQ(at.x, box.left + 5) << major;
    EXPECT_EQ(at.y, major == 4 ? box.top + 2 * height + height / 4 : box.top + 1) << major;
    VlmComboCloseUp(combo, FALSE);
    VlmDrainMessages(0);
  }
}

}  // namespace

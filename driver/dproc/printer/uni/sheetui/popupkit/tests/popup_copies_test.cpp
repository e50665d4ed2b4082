#include <gtest/gtest.h>

#include <vector>

#include "sheetui/popupkit/popup_def.h"
#include "testsupport/dlgtemplate.h"

namespace {

OEMDEV Settings(WORD copies) {
  OEMDEV d{};
  d.nCopies = copies;
  return d;
}

// Counts the states alive, so a test sees the slot freed with its window.
struct Counted {
  Counted() { ++alive; }
  ~Counted() { --alive; }
  static inline int alive = 0;
  int value = 0;
};

const PopupDef kDef{.dialogId = 4242, .source = PopupSource::Own, .modelLibrary = false};

INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

HWND NewPopup(LPARAM param = 0, DLGPROC proc = Proc) {
  vlmtest::DlgTemplate t(false, WS_POPUP, 0, 0, 100, 60);
  t.Font(9, u"MS Shell Dlg");
  const std::vector<BYTE> bytes = t.Build();
  return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, proc, param);
}

// A popup opened over another one keeps the settings it found; each cancels
// to its own, and what a popup kept goes with its window.
TEST(PopupCopies, EachDialogCancelsToWhatItFound) {
  HWND outer = NewPopup(), inner = NewPopup();
  ASSERT_TRUE(outer && inner);
  PopupKit_KeepCopy(outer, Settings(3));
  PopupKit_KeepCopy(inner, Settings(7));

  OEMDEV working = Settings(9);
  ASSERT_TRUE(PopupKit_RestoreCopy(inner, &working));
  EXPECT_EQ(working.nCopies, 7);
  PopupKit_DropCopy(inner);
  EXPECT_FALSE(PopupKit_RestoreCopy(inner, &working));
  ASSERT_TRUE(PopupKit_RestoreCopy(outer, &working));
  EXPECT_EQ(working.nCopies, 3);

  // The outer one ended with OK: it never dropped its copy, its window did.
  DestroyWindow(outer);
  DestroyWindow(inner);
  HWND next = NewPopup();
  PopupKit_KeepCopy(next, Settings(5));
  EXPECT_FALSE(PopupKit_RestoreCopy(outer, &working));
  EXPECT_EQ(working.nCopies, 3);
  EXPECT_FALSE(PopupKit_RestoreCopy(nullptr, &working));
  DestroyWindow(next);

  // A window the kit does not run keeps nothing.
  HWND plain = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PopupKit_KeepCopy(plain, Settings(4));
  EXPECT_FALSE(PopupKit_RestoreCopy(plain, &working));
  EXPECT_EQ(PopupKit_State<Counted>(plain), nullptr);
  DestroyWindow(plain);
}

// The popup's state is one object of its own type, made at first use and
// freed with the window; its parameter and definition reach every handler.
TEST(PopupState, OneTypedSlotFreedWithTheWindow) {
  HWND popup = NewPopup(1234);
  ASSERT_TRUE(popup);
  const PopupCtx c = PopupKit_Context(popup);
  EXPECT_EQ(c.param, 1234);
  EXPECT_EQ(c.def, &kDef);
  EXPECT_EQ(GetWindowLongPtrW(popup, GWLP_ID), 4242);

  Counted* state = PopupKit_State<Counted>(popup);
  ASSERT_NE(state, nullptr);
  state->value = 8;
  EXPECT_EQ(PopupKit_State<Counted>(popup), state);
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(PopupKit_State<int>(popup), nullptr);  // another type than the one stored

  DestroyWindow(popup);
  EXPECT_EQ(Counted::alive, 0);
}

// The parameter has one place, the dialog's user slot, where the rules and
// help find the sheet of any window: what a popup writes there is what its
// handlers see next.
TEST(PopupState, TheParameterLivesInTheUserSlotAlone) {
  HWND popup = NewPopup(1234);
  ASSERT_TRUE(popup);
  EXPECT_EQ(GetWindowLongPtrW(popup, DWLP_USER), 1234);
  SetWindowLongPtrW(popup, DWLP_USER, 5678);
  EXPECT_EQ(PopupKit_Context(popup).param, 5678);
  EXPECT_EQ(PopupKit_Context(popup).def, &kDef);
  DestroyWindow(popup);
}

// The print-time mark is the window's own: a popup the kit runs carries it
// once marked, beside its state; any other window never does.
TEST(PopupState, PrintTimeMarkStaysWithItsWindow) {
  HWND marked = NewPopup(), other = NewPopup();
  ASSERT_TRUE(marked && other);
  EXPECT_FALSE(PopupCtx_IsPopupWindow(marked));
  PopupCtx_MarkWindow(marked);
  EXPECT_TRUE(PopupCtx_IsPopupWindow(marked));
  EXPECT_FALSE(PopupCtx_IsPopupWindow(other));
  EXPECT_NE(PopupKit_State<Counted>(marked), nullptr);
  EXPECT_TRUE(PopupCtx_IsPopupWindow(marked));
  DestroyWindow(marked);
  DestroyWindow(other);

  HWND plain = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PopupCtx_MarkWindow(plain);
  EXPECT_FALSE(PopupCtx_IsPopupWindow(plain));
  EXPECT_EQ(GetWindowLongPtrW(plain, GWLP_USERDATA), 0);
  DestroyWindow(plain);
  EXPECT_FALSE(PopupCtx_IsPopupWindow(nullptr));
}

// A popup that keeps its window id stays unknown to the rules by its
// template, from either source.
const PopupDef kOwnKeepsId{.dialogId = 4243, .source = PopupSource::Own, .modelLibrary = false,
                           .windowId = false};
const PopupDef kSheetKeepsId{.dialogId = 4244, .modelLibrary = false, .windowId = false};
INT_PTR CALLBACK OwnKeepsId(HWND d, UINT m, WPARAM w, LPARAM l) { return RunPopupProc(kOwnKeepsId, d, m, w, l); }
INT_PTR CALLBACK SheetKeepsId(HWND d, UINT m, WPARAM w, LPARAM l) { return RunPopupProc(kSheetKeepsId, d, m, w, l); }

TEST(PopupState, APopupMayKeepTheWindowIdItWasMadeWith) {
  vlmtest::DlgTemplate t(false, WS_POPUP, 0, 0, 100, 60);
  t.Font(9, u"MS Shell Dlg");
  const std::vector<BYTE> bytes = t.Build();
  for (DLGPROC proc : {OwnKeepsId, SheetKeepsId}) {
    HWND popup = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, proc, 0);
    ASSERT_TRUE(popup);
    EXPECT_EQ(GetWindowLongPtrW(popup, GWLP_ID), 0);
    EXPECT_NE(PopupKit_Context(popup).def, nullptr);
    DestroyWindow(popup);
  }
}

}  // namespace

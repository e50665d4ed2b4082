#include <gtest/gtest.h>

#include <cstring>

#include "sheetui/popupkit/popup_kit.h"

namespace {

HWND NewWindow() {
  return CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

OEMDEV Settings(WORD copies) {
  OEMDEV d{};
  d.nCopies = copies;
  return d;
}

// A popup opened over another one keeps the settings it found; each cancels
// to its own, and the copy of a dialog that is gone is not handed out again
// when a new window gets its handle.
TEST(PopupCopies, EachDialogCancelsToWhatItFound) {
  HWND outer = NewWindow(), inner = NewWindow();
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

  // The outer one ended with OK: it never dropped its copy.
  DestroyWindow(outer);
  DestroyWindow(inner);
  HWND next = NewWindow();
  ASSERT_NE(next, outer);
  PopupKit_KeepCopy(next, Settings(5));
  EXPECT_FALSE(PopupKit_RestoreCopy(outer, &working));
  EXPECT_EQ(working.nCopies, 3);
  EXPECT_FALSE(PopupKit_RestoreCopy(nullptr, &working));
  DestroyWindow(next);
  PopupKit_DropCopy(next);
}

}  // namespace

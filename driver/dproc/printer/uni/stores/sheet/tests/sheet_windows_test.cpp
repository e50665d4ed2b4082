#include <gtest/gtest.h>
#include <vlmplat/useract.h>

#include "stores/sheet/sheet_windows.h"
#include "stores/sheet/tests/fixture.h"

namespace {

TEST(SheetWindows, HintsWaitWhileEnterClosesAPopupOverMyTab) {
  sheettest::SheetFixture sheet(kSheetModeDocument);
  MyTabContextHead myTab{MYTAB_CONTEXT_TAG, 0};
  struct Row {
    bool withMyTab, popupOpen, enter;
    BOOL allowed;
  } rows[] = {{true, true, true, FALSE}, {true, true, false, TRUE}, {true, false, true, TRUE}, {false, false, true, TRUE}};
  for (const Row& r : rows) {
    sheet.sheet->native.work.pMyTab = r.withMyTab ? &myTab : nullptr;
    myTab.popupOpen = r.popupOpen;
    VlmSetKeyState(VK_RETURN, r.enter);
    EXPECT_EQ(Sheet_HintAllowed(nullptr, &sheet.page), r.allowed) << r.withMyTab << r.popupOpen << r.enter;
  }
  VlmSetKeyState(VK_RETURN, FALSE);
  EXPECT_TRUE(Sheet_HintAllowed(nullptr, nullptr));
}

}  // namespace

// Which pages of a replayed job carry which overlay form.
#include <gtest/gtest.h>

#include "jobctl/overlay.h"

namespace {

TEST(OverlayPages, NumbersCountSheetsOneSidedAndSidesTwoSided) {
  // One-sided pages consume two sides each; two-sided pages one.
  EXPECT_EQ(Overlay_PageNumber(0, 1), 1);
  EXPECT_EQ(Overlay_PageNumber(2, 1), 2);
  EXPECT_EQ(Overlay_PageNumber(6, 1), 4);
  EXPECT_EQ(Overlay_PageNumber(0, 2), 1);
  EXPECT_EQ(Overlay_PageNumber(3, 2), 4);
}

TEST(OverlayPages, ModeSelectsTheFormOfEachPage) {
  struct Case {
    BYTE mode;
    BYTE twoForms;
    int forms[5];  // pages 1 to 5
  };
  const Case cases[] = {
      {2, 0, {0, 0, 0, 0, 0}},       // every page, one form
      {2, 1, {0, 1, 1, 1, 1}},       // the second form from page 2 on
      {3, 1, {0, -1, -1, -1, -1}},   // the first page only
      {4, 0, {-1, 0, -1, 0, -1}},    // even pages
      {5, 0, {0, -1, 0, -1, 0}},     // odd pages
  };
  for (const Case& c : cases)
    for (LONG page = 1; page <= 5; ++page)
      EXPECT_EQ(Overlay_SelectForm(c.mode, c.twoForms, page), c.forms[page - 1])
          << "mode " << int(c.mode) << " two " << int(c.twoForms) << " page " << page;
}

}  // namespace

// The Basics page's size arithmetic with exact integers: the user size
// clamped after the rules in both inch units, the apply-time output size,
// and the public paper fields after a paper is read back.
#include <gtest/gtest.h>

#include <cstring>

#include "model/device_description.h"
#include "pages/basics/basics_page.h"
#include "records/paperlist.h"
#include "sheetui/pagekit/tests/page_rig.h"

namespace {

// User size limits (0.1 mm).
constexpr UserSizeLimits kLimits{900, 1480, 2970, 4318};

// The thousandths rows depend on the round trip through Inch1000ToMm10. 8500 gives (8500 * 254 +
// 500) / 1000 = 2159, which matches the millimetres, so it stands; against 2100 it does not match
// and 8268 is derived instead. In the row below the minimum, 3539 still names 899 and is kept at
// first, and only the limit then raises it to 3544.
TEST(BasicsSizes, UserInchSizeIsClampedInTheModelsUnit) {
  struct Case {
    const char* what;
    bool thousandths;
    OemSizeS mm;
    OemSizeL inch;
    OemSizeL expected;
  } cases[] = {
      // Hundredths: the current size always comes from the millimetres.
      {"hundredths inside", false, {2100, 2970}, {0, 0}, {827, 1169}},               // (v*100+127)/254
      {"hundredths at the minimum", false, {900, 1480}, {1, 1}, {355, 583}},           // min ceil: 355, 583
      {"hundredths below the minimum", false, {899, 1479}, {0, 0}, {355, 583}},        // 354 -> 355, 582 -> 583
      {"hundredths at the maximum", false, {2970, 4318}, {0, 0}, {1169, 1700}},        // max floor: 1169, 1700
      {"hundredths above the maximum", false, {2971, 4320}, {0, 0}, {1169, 1700}},     // 1170 -> 1169, 1701 -> 1700
      // Thousandths: an inch value that still names the millimetres stands.
      {"thousandths kept", true, {2159, 2794}, {8500, 11000}, {8500, 11000}},
      {"thousandths re-derived", true, {2100, 2970}, {8500, 11000}, {8268, 11693}},   // (v*1000+127)/254
      {"thousandths below the minimum", true, {899, 1479}, {3539, 5823}, {3544, 5827}},  // ceil(900), ceil(1480)
      {"thousandths above the maximum", true, {2971, 4320}, {11697, 17008}, {11692, 17000}},  // 2970*1000/254
  };
  for (const Case& c : cases) {
    // The clamp edits its argument in place, so each row's starting value is copied first.
    OemSizeL inch = c.inch;
    ClampUserInchSize(c.mm, &inch, kLimits, c.thousandths);
    // Packed records: compare copies.
    const LONG cx = inch.cx, cy = inch.cy, wantCx = c.expected.cx, wantCy = c.expected.cy;
    // EXPECT_EQ takes its arguments by reference, which a packed member cannot safely give; hence
    // the locals.
    EXPECT_EQ(cx, wantCx) << c.what;
    EXPECT_EQ(cy, wantCy) << c.what;
  }
}

// Each test gets a fresh fixture: built-in settings in d_ and a two-entry output paper list. The
// list's sizes differ from each other and from A4 and A5, so a wrong pick shows up in the numbers.
class ApplySizes : public ::testing::Test {
 protected:
  void SetUp() override {
    desc_ = GetDeviceDescription();
    ASSERT_NE(desc_, nullptr);
    OemDevLoadBuiltInDefaults(d_);
    // The OutPaperSize list of a sheet: a form and a custom paper beside the model's.
    entries_[0].head.rowSize = sizeof(PaperListEntry);
    std::strcpy(entries_[0].head.keyword, "OutServerPaper");
    // The id has to count as a server form, and 513 below as a custom paper, because
    // ApplyTimePaperSizes searches the list for those two kinds only. It matches on paperId.
    entries_[0].paperId = entries_[0].head.id = 0x1003;
    entries_[0].width = 1000;
    entries_[0].length = 1500;
    entries_[1] = entries_[0];
    std::strcpy(entries_[1].head.keyword, "OutCustomPaper");
    entries_[1].paperId = entries_[1].head.id = 513;
    entries_[1].width = 1200;
    entries_[1].length = 1800;
  }
  pagetest::UiLibrary lib_;
  const DeviceDescription* desc_ = nullptr;
  OEMDEV d_{};
  PaperListEntry entries_[3] = {};
};

// The last row pairs A5 input with A4 output, so 2100 by 2970 cannot be the input size carried
// over. The doubled form gets its 2000 from twice the entry's width of 1000.
TEST_F(ApplySizes, OutputSizeByTheOutputPaper) {
  struct Case {
    const char* what;
    SHORT paper, out;
    OemSizeS expected;
  } cases[] = {
      {"356: the paper itself", 9, 356, {2100, 2970}},
      {"357: the device prints on the paper", 9, 357, {2100, 2970}},
      {"358 of A4, which has no double size: A4", 9, 358, {2100, 2970}},
      {"358 of a form: its length, twice its width", 0x1003, 358, {1500, 2000}},
      {"a form from the list", 9, 0x1003, {1000, 1500}},
      {"a custom paper from the list", 9, 513, {1200, 1800}},
      {"a model paper from the model", 11, 9, {2100, 2970}},
  };
  for (const Case& c : cases) {
    // Working on a copy keeps one row's paper ids and computed sizes out of the next.
    OEMDEV d = d_;
    d.nPaperSize = c.paper;
    d.nOutPaperSize = c.out;
    // The count is 2, so the zeroed third entry is never searched.
    ASSERT_TRUE(ApplyTimePaperSizes(desc_, &d, entries_, 2)) << c.what;
    const SHORT cx = d.sizOutPaper.cx, cy = d.sizOutPaper.cy, wantCx = c.expected.cx, wantCy = c.expected.cy;
    EXPECT_EQ(cx, wantCx) << c.what;
    EXPECT_EQ(cy, wantCy) << c.what;
  }
  OEMDEV d = d_;
  // This part checks the input side: sizPaper must be refreshed from the new paper id, whatever
  // size the built-in settings held.
  d.nPaperSize = 11;  // A5
  ASSERT_TRUE(ApplyTimePaperSizes(desc_, &d, entries_, 2));
  const SHORT width = d.sizPaper.cx, length = d.sizPaper.cy;
  EXPECT_EQ(width, 1480);
  EXPECT_EQ(length, 2100);
  EXPECT_FALSE(ApplyTimePaperSizes(desc_, &d, nullptr, 0)) << "without the sheet's list nothing is written";
}

// The form row sets contextFlag to 1 and still expects its field bits to change, since the flag
// matters for the user size alone.
TEST(BasicsSizes, PublicPaperFieldsAfterTheReadBack) {
  struct Case {
    const char* what;
    SHORT paper;
    DWORD contextFlag;
    DWORD fieldsBefore, fieldsAfter;
    SHORT length, width;
  } cases[] = {
      {"user size, context flag 0", 256, 0, DM_COPIES, DM_COPIES | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 2970,
       2100},
      {"user size, context flag set", 256, 1, DM_COPIES, DM_COPIES, 2970, 2100},
      {"model paper", 9, 0, DM_COPIES | DM_PAPERLENGTH | DM_PAPERWIDTH, DM_COPIES | DM_PAPERSIZE, 0, 0},
      {"form", 0x1001, 1, DM_PAPERWIDTH, DM_PAPERSIZE, 0, 0},
  };
  for (const Case& c : cases) {
    OEMDEV d{};
    d.nPaperSize = c.paper;
    // Width comes first here, while the table lists length before width; a swap of cx and cy would
    // fail the user size rows.
    d.sizInUserDefPaperMM = {2100, 2970};
    DEVMODEW dm{};
    dm.dmFields = c.fieldsBefore;
    // 77 is neither zero nor an expected size, so a field the function failed to write would be
    // noticed.
    dm.dmPaperLength = dm.dmPaperWidth = 77;
    ReadBackPublicPaper(d, c.contextFlag, &dm);
    EXPECT_EQ(dm.dmPaperSize, c.paper) << c.what;  // DEVMODEW is naturally aligned
    // DM_COPIES in the first three rows shows that bits unrelated to the paper survive.
    EXPECT_EQ(dm.dmFields, c.fieldsAfter) << c.what;
    EXPECT_EQ(dm.dmPaperLength, c.length) << c.what;
    EXPECT_EQ(dm.dmPaperWidth, c.width) << c.what;
  }
}

}  // namespace

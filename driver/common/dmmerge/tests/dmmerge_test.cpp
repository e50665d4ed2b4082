// The shared merge rules at their edges: a short application record, the
// spreadsheet's name, the copy limit. The merges built on them are tested
// through the UI procedure library and the rendering core.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "dmmerge/dmmerge.h"
#include "layout/layout.h"
#include "model/device_description.h"
#include "records/oemdev.h"

namespace {

TEST(DmMergeTest, AnnouncedFieldsDropWhatLiesBeyondDmSize) {
  constexpr DWORD kAll = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                         DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COLOR | DM_DUPLEX | DM_COLLATE |
                         DM_MEDIATYPE;
  struct Row {
    const char* name;
    size_t size;
    DWORD expected;
  } rows[] = {
      {"too short for dmFields", offsetof(DEVMODEW, dmFields) + 3, 0},
      {"dmFields only", offsetof(DEVMODEW, dmFields) + 4, 0},
      {"orientation and paper number", offsetof(DEVMODEW, dmPaperSize) + 2, DM_ORIENTATION | DM_PAPERSIZE},
      {"print quality without its y partner",
       offsetof(DEVMODEW, dmPrintQuality) + 2,
       DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE},
      {"colour before the y resolution",
       offsetof(DEVMODEW, dmColor) + 2,
       DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE | DM_COLOR},
      {"all but the media type", offsetof(DEVMODEW, dmMediaType) + 3, kAll & ~static_cast<DWORD>(DM_MEDIATYPE)},
      {"the whole record", sizeof(DEVMODEW), kAll},
  };
  for (const Row& r : rows) {
    // The record is cut at dmSize, so anything read beyond it shows up under ASan.
    std::unique_ptr<BYTE[]> bytes(new BYTE[r.size]());
    DEVMODEW full = {};
    full.dmSize = static_cast<WORD>(r.size);
    full.dmFields = kAll;
    std::memcpy(bytes.get(), &full, r.size);
    EXPECT_EQ(dmmerge::AnnouncedFields(reinterpret_cast<const DEVMODEW*>(bytes.get())), r.expected) << r.name;
  }
  EXPECT_EQ(dmmerge::AnnouncedFields(nullptr), 0u);
}

TEST(DmMergeTest, SpreadsheetNameAndCopies) {
  struct NameRow {
    const char16_t* text;
    bool excel;
  } names[] = {
      {u"EXCEL.EXE", true}, {u"excel.exe", true}, {u"Excel.Exe", true},
      {u"EXCEL.EXE2", false}, {u"EXCEL.EX", false}, {u"WORD.EXE", false}, {u"", false},
  };
  for (const NameRow& n : names) {
    OEMDEV d = {};
    for (int i = 0; n.text[i] && i < 15; ++i) d.szAppFileName[i] = n.text[i];
    EXPECT_EQ(dmmerge::IsExcelJob(d), n.excel) << static_cast<int>(n.text[0]);
  }
  EXPECT_FALSE(dmmerge::IsExcelName(u"EXCEL.EXE", 9));  // the terminator lies beyond the field

  auto desc = std::make_unique<DeviceDescription>();
  desc->CopiesMax = 999;
  struct CopyRow {
    LONG in;
    WORD out;
  } copies[] = {{-5, 1}, {0, 1}, {1, 1}, {998, 998}, {999, 999}, {1000, 999}, {32767, 999}};
  for (const CopyRow& c : copies) EXPECT_EQ(dmmerge::ClampCopies(desc.get(), c.in), c.out) << c.in;
  desc->CopiesMax = 0;  // a model without a limit prints one copy
  EXPECT_EQ(dmmerge::ClampCopies(desc.get(), 5), 1);
  EXPECT_EQ(dmmerge::ClampCopies(nullptr, 5), 1);
}

// Both libraries fit a page to its output paper with this zoom.
TEST(DmMergeTest, FitPercentTakesTheSmallerRatioRoundedHalfUp) {
  struct Row {
    const char* name;
    LONG inW, inL, outW, outL, percent;
  } rows[] = {
      {"A4 onto A3", 2000, 2870, 2870, 4100, 143},
      {"A3 onto A4", 2870, 4100, 2000, 2870, 70},
      {"same paper", 2000, 2870, 2000, 2870, 100},
      {"half rounds up", 200, 200, 1, 1000, 1},
      {"just below half rounds down", 201, 201, 1, 1000, 0},
      {"no printable width", 0, 2870, 2000, 2870, 100},
      {"no printable length", 2000, -5, 2000, 2870, 100},
  };
  for (const Row& r : rows) EXPECT_EQ(layout::FitPercent(r.inW, r.inL, r.outW, r.outL), r.percent) << r.name;
}

}  // namespace

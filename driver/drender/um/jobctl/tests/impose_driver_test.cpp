// Imposed jobs through the real rendering core: where each page lands on
// each sheet, read back with the page-transform checker. Page k draws its
// first rectangle at x = 1000 + 100 k, so a cell names its page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "testsupport/page_transform.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/shared_watermarks.h"
#include "testsupport/sysroot.h"

namespace {

using vlmtest::Cell;
using vlmtest::Sheet;

class ImposedJob : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }
  // `pages` numbered pages after the settings lines.
  pxl::Job Print(const std::string& settings, int pages) { return PrintText(settings + Pages(1, pages)); }
  // Numbered pages `first` to `last`.
  static std::string Pages(int first, int last) {
    std::string text;
    for (int k = first; k <= last; ++k)
      text += "page\nrect " + std::to_string(1000 + 100 * k) + " 100 " + std::to_string(1050 + 100 * k) + " 150\n";
    return text;
  }
  pxl::Job PrintText(const std::string& text) {
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile(text, &job, &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    return vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
  }

  vlmtest::TempSysRoot root_;
  vlmprint::HostOptions options_;
};

int PageOf(const Cell& cell) { return cell.hasCursor ? static_cast<int>(cell.cursorX - 1000) / 100 : 0; }

// The pages of a sheet with the quadrant each lands in (portrait sheet).
std::vector<std::string> Placed(const Sheet& sheet) {
  std::vector<std::string> out;
  for (const Cell& c : sheet.cells)
    out.push_back(std::to_string(PageOf(c)) + " " + vlmtest::Quadrant(c.originX + 1, c.originY + 1, 4800, 6400));
  return out;
}

size_t Count(const pxl::Job& job, const char* name) {
  return static_cast<size_t>(std::count_if(job.ops.begin(), job.ops.end(), [name](const pxl::Op& op) {
    return pxl::OperatorName(op.opcode) && std::string(pxl::OperatorName(op.opcode)) == name;
  }));
}

TEST_F(ImposedJob, FourUpOrdersFollowThePageLayout) {
  struct Row {
    int layout;
    std::vector<std::string> placed;
  } rows[] = {
      {0, {"1 upper left", "2 upper right", "3 lower left", "4 lower right"}},
      {5, {"1 upper left", "2 lower left", "3 upper right", "4 lower right"}},
      {6, {"1 upper right", "2 upper left", "3 lower right", "4 lower left"}},
      {7, {"1 upper right", "2 lower right", "3 upper left", "4 lower left"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.layout);
    std::vector<Sheet> sheets =
        vlmtest::ImposedSheets(Print("set bNup 1\nset nNup 2\nset nPageLayout " + std::to_string(row.layout) + "\n", 4)
                                   .ops);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(Placed(sheets[0]), row.placed);
    for (const Cell& c : sheets[0].cells) {
      EXPECT_EQ(c.angle, 0);
      EXPECT_LT(c.scale, 0.5);
    }
  }
}

// The half-filled last sheet is closed at the job end, before the data source.
TEST_F(ImposedJob, ThreePagesOnFourUpCloseAtJobEnd) {
  pxl::Job job = Print("set bNup 1\nset nNup 2\n", 3);
  std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(Placed(sheets[0]), (std::vector<std::string>{"1 upper left", "2 upper right", "3 lower left"}));
  EXPECT_EQ(Count(job, "EndPage"), 1u);
  ASSERT_GE(job.ops.size(), 3u);
  EXPECT_STREQ(pxl::OperatorName(job.ops[job.ops.size() - 3].opcode), "EndPage");
}

// Five pages make a booklet of eight: three placeholders, ordered outside in,
// two cells a side on landscape sheets.
TEST_F(ImposedJob, FivePageBookletIsPaddedAndOrdered) {
  pxl::Job job = Print("set nDuplex 3\n", 5);
  std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
  ASSERT_EQ(sheets.size(), 4u);  // two sheets, front and back
  // Left or right half of the landscape sheet; placeholders draw nothing.
  auto sides = [](const Sheet& s) {
    std::vector<std::string> out;
    for (const Cell& c : s.cells) out.push_back(std::to_string(PageOf(c)) + (c.originX < 3300 ? " left" : " right"));
    return out;
  };
  EXPECT_EQ(sides(sheets[0]), (std::vector<std::string>{"1 right"}));  // 8 | 1
  EXPECT_EQ(sides(sheets[1]), (std::vector<std::string>{"2 left"}));   // 2 | 7
  EXPECT_EQ(sides(sheets[2]), (std::vector<std::string>{"3 right"}));  // 6 | 3
  EXPECT_EQ(sides(sheets[3]), (std::vector<std::string>{"4 left", "5 right"}));
  for (const Sheet& s : sheets) EXPECT_EQ(s.orientation, 1);  // landscape
  EXPECT_EQ(Count(job, "PushGS"), Count(job, "PopGS"));
}

// The front cover of a booklet is a sheet of its own, four cells from the
// cover tray: the first page on the outside, the rest placeholders; the body
// is a booklet of the pages after it.
TEST_F(ImposedJob, BookletCoverIsASheetOfItsOwn) {
  pxl::Job job = Print("set nDuplex 3\nset bFrontCover 1\nset nFrontCoverMode 2\n", 6);
  std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
  ASSERT_EQ(sheets.size(), 6u);
  auto sides = [](const Sheet& s) {
    std::vector<std::string> out;
    for (const Cell& c : s.cells) out.push_back(std::to_string(PageOf(c)) + (c.originX < 3300 ? " left" : " right"));
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(sides(sheets[0]), (V{"1 right"}));  // the cover: - | 1, then - | -
  EXPECT_EQ(sides(sheets[1]), (V{}));
  EXPECT_EQ(sides(sheets[2]), (V{"2 right"}));  // the body 2-6 padded to eight
  EXPECT_EQ(sides(sheets[3]), (V{"3 left"}));
  EXPECT_EQ(sides(sheets[4]), (V{"4 right"}));
  EXPECT_EQ(sides(sheets[5]), (V{"5 left", "6 right"}));
}

// A 3 x 3 poster: nine sheets, each executing the page's stream at three
// times its size, shifted to its own tile.
TEST_F(ImposedJob, PosterThreeByThreeTilesOneStream) {
  pxl::Job job = Print("set bNup 1\nset nNup 8\n", 1);
  std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
  ASSERT_EQ(sheets.size(), 9u);
  std::vector<std::pair<long, long>> origins;
  for (const Sheet& s : sheets) {
    ASSERT_EQ(s.cells.size(), 1u);
    EXPECT_EQ(s.cells[0].streams, (std::vector<std::string>{"P1"}));
    EXPECT_DOUBLE_EQ(s.cells[0].scale, 3.0);
    origins.emplace_back(std::lround(s.cells[0].originX), std::lround(s.cells[0].originY));
  }
  // Rows, then columns: x steps left within a row, y steps up from row to row.
  EXPECT_GT(origins[0].first, origins[1].first);
  EXPECT_GT(origins[1].first, origins[2].first);
  EXPECT_EQ(origins[0].second, origins[2].second);
  EXPECT_GT(origins[0].second, origins[3].second);
  EXPECT_EQ(Count(job, "BeginStream"), 1u);
  EXPECT_EQ(Count(job, "RemoveStream"), 1u);
}

// Binding shrink: instead of moving, the page shrinks to leave the binding
// margin free, keeps its proportions and is centred across the edge; on
// 2-up both cells shrink towards the first.
TEST_F(ImposedJob, BindingShrinkMakesRoomForTheMargin) {
  const std::string binding = "set bBinding 1\nset nBinding 0\nset nBindingUp 10\n";
  const double d = (600 * 10 * 10 + 253) / 254;
  std::vector<Sheet> plain = vlmtest::ImposedSheets(Print("", 1).ops);
  std::vector<Sheet> shrunk = vlmtest::ImposedSheets(Print(binding + "set nBindingMode 1\n", 1).ops);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(shrunk.size(), 1u);
  ASSERT_FALSE(plain[0].cells.empty());
  ASSERT_FALSE(shrunk[0].cells.empty());
  const Cell& a = plain[0].cells.back();
  const Cell& b = shrunk[0].cells.back();
  const double f = b.scale / a.scale;
  ASSERT_LT(f, 1.0);
  const double width = d / (1 - f);  // the printable width the margin is taken from
  EXPECT_GT(width, 4000);
  EXPECT_LT(width, 5200);
  EXPECT_NEAR(b.originX - a.originX, d, 0.5);
  const double height = 2 * (b.originY - a.originY) / (1 - f);
  EXPECT_GT(height, width);  // a portrait page, centred top to bottom
  EXPECT_LT(height, 1.5 * width);

  std::vector<Sheet> nup = vlmtest::ImposedSheets(Print("set bNup 1\nset nNup 2\n" + binding + "set nBindingMode 1\n", 2).ops);
  ASSERT_EQ(nup.size(), 1u);
  ASSERT_EQ(nup[0].cells.size(), 2u);
  EXPECT_NEAR(nup[0].cells[0].scale, nup[0].cells[1].scale, 1e-9);
  std::vector<Sheet> nupPlain = vlmtest::ImposedSheets(Print("set bNup 1\nset nNup 2\n" + binding, 2).ops);
  ASSERT_EQ(nupPlain.size(), 1u);
  ASSERT_EQ(nupPlain[0].cells.size(), 2u);
  EXPECT_LT(nup[0].cells[1].scale, nupPlain[0].cells[1].scale);
}

// The watermark's drawing bracket (PushGS ... PopGS at each page's end): with
// "first page only" the first page of the document alone, imposed or not.
TEST_F(ImposedJob, FirstPageWatermarkRule) {
  // The jobs carry their own record, first page flag included.
  ASSERT_TRUE(vlmtest::ListNoSharedWatermarks(options_.printer));
  struct Row {
    const char* settings;
    size_t brackets;
  } rows[] = {
      {"set bWmk 1\nset bNup 1\nset nNup 1\n", 4},
      {"set bWmk 1\nset WmkInfo.bFstPg 1\nset bNup 1\nset nNup 1\n", 1},
      {"set bWmk 1\nset WmkInfo.bFstPg 1\n", 1},
      {"set WmkInfo.bFstPg 1\n", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.settings);
    pxl::Job job = Print(row.settings, 4);
    EXPECT_EQ(Count(job, "PushGS"), row.brackets);
    EXPECT_EQ(Count(job, "PopGS"), row.brackets);
  }
  // On 2-up it is the first page's: before the second cell is placed.
  std::vector<std::string> names;
  for (const pxl::Op& op : Print(rows[1].settings, 2).ops)
    names.push_back(pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "?");
  auto push = std::find(names.begin(), names.end(), "PushGS");
  auto second = std::find(names.begin(), names.end(), "SetPageDefaultCTM");
  ASSERT_NE(push, names.end());
  EXPECT_LT(push - names.begin(), second - names.begin());
}

// Transparency interleave: each page defined once as a stream and printed,
// then an interleave sheet that carries the page again (mode 2) or nothing
// (mode 1).
TEST_F(ImposedJob, InterleaveSheetFollowsEachPage) {
  struct Row {
    int mode;
    std::vector<std::vector<std::string>> streams;  // per sheet, the streams executed
  } rows[] = {
      {2, {{"P1"}, {"P1"}, {"P2"}, {"P2"}}},
      {1, {{"P1"}, {}, {"P2"}, {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode);
    pxl::Job job = Print("set bOHP 1\nset nOHPMode " + std::to_string(row.mode) + "\n", 2);
    std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
    ASSERT_EQ(sheets.size(), row.streams.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
      std::vector<std::string> executed;
      for (const Cell& c : sheets[i].cells) executed.insert(executed.end(), c.streams.begin(), c.streams.end());
      EXPECT_EQ(executed, row.streams[i]) << "sheet " << i;
    }
    EXPECT_EQ(Count(job, "BeginStream"), 2u);
    EXPECT_EQ(Count(job, "RemoveStream"), 2u);
  }
}

// A poster at the job's manual scale: each tile enlarges the page by the
// tiles per side times the scale, and the tiles step by the scaled share.
TEST_F(ImposedJob, PosterTakesTheManualScale) {
  std::vector<Sheet> plain = vlmtest::ImposedSheets(Print("set bNup 1\nset nNup 7\n", 1).ops);
  std::vector<Sheet> half =
      vlmtest::ImposedSheets(Print("set bNup 1\nset nNup 7\nset bScaleAuto 0\nset nScale 50\n", 1).ops);
  ASSERT_EQ(plain.size(), 4u);
  ASSERT_EQ(half.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(half[i].cells.size(), 1u);
    EXPECT_DOUBLE_EQ(plain[i].cells[0].scale, 2.0);
    EXPECT_DOUBLE_EQ(half[i].cells[0].scale, 1.0);
  }
  const double plainStep = plain[0].cells[0].originX - plain[1].cells[0].originX;
  const double halfStep = half[0].cells[0].originX - half[1].cells[0].originX;
  EXPECT_NEAR(halfStep, plainStep / 2, 1.0);
}

// A page printed without imposition moves by its binding margin away from
// the binding edge and by its image shift, the front side of a sheet by the
// front values and the back side by the back values (a one-sided job's pages
// are all front sides). The clip to the printable area moves back by the
// same amount, so what the shift pushes past the sheet's printable area is
// cut there: its first rectangle is the printable area less the shift.
TEST_F(ImposedJob, ShiftsMoveASinglePage) {
  auto dots = [](int tenths) { return double((600 * tenths + 253) / 254); };
  auto binding = [](int edge) {
    return "set bBinding 1\nset nBinding " + std::to_string(edge) + "\nset nBindingUp 10\nset nBindingDown 5\n";
  };
  const std::string imageShift =
      "set bImgShift 1\nset nFrontImgShiftX 127\nset nFrontImgShiftY -35\nset nBackImgShiftX -100\nset nBackImgShiftY 20\n";
  const std::string twoSided = "set duplex 2\nset nDuplex 2\n";
  struct Row {
    const char* name;
    bool twoSided;
    std::string settings;
    double frontX, frontY, backX, backY;
  } rows[] = {
      {"left edge (long)", true, binding(0), dots(100), 0, -dots(50), 0},
      {"right edge (long)", true, binding(1), -dots(100), 0, dots(50), 0},
      {"one-sided, top edge (short): both pages are front sides", false, binding(6), 0, dots(100), 0, dots(100)},
      {"one-sided, bottom edge (short)", false, binding(7), 0, -dots(100), 0, -dots(100)},
      {"image shift: y up", true, imageShift, dots(127), dots(35), -dots(100), -dots(20)},
      {"margin and image shift add up", true, binding(0) + imageShift, dots(100) + dots(127), dots(35),
       -dots(50) - dots(100), -dots(20)},
      {"image shift switched off", true, "set nFrontImgShiftX 127\nset nBackImgShiftY 20\n", 0, 0, 0, 0},
  };
  auto pages = [&](const std::string& settings) {
    std::vector<Cell> out;
    for (const Sheet& sheet : vlmtest::ImposedSheets(Print(settings, 2).ops))
      for (const Cell& c : sheet.cells)
        if (c.hasCursor) out.push_back(c);
    return out;
  };
  double printable[2] = {0, 0};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string sides = row.twoSided ? twoSided : "";
    const std::vector<Cell> plain = pages(sides);
    const std::vector<Cell> moved = pages(sides + row.settings);
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(moved.size(), 2u);
    const double want[2][2] = {{row.frontX, row.frontY}, {row.backX, row.backY}};
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(moved[i].originX - plain[i].originX, want[i][0], 0.5) << "page " << i + 1;
      EXPECT_NEAR(moved[i].originY - plain[i].originY, want[i][1], 0.5) << "page " << i + 1;
      EXPECT_EQ(moved[i].scale, plain[i].scale);
      if (want[i][0] == 0 && want[i][1] == 0) continue;
      ASSERT_TRUE(moved[i].hasBox) << "page " << i + 1;
      EXPECT_NEAR(moved[i].boxLeft, std::max(0.0, -want[i][0]), 0.5) << "page " << i + 1;
      EXPECT_NEAR(moved[i].boxTop, std::max(0.0, -want[i][1]), 0.5) << "page " << i + 1;
      // The far edges: the same printable area on every page, less the shift.
      const double width = moved[i].boxRight + std::max(0.0, want[i][0]);
      const double length = moved[i].boxBottom + std::max(0.0, want[i][1]);
      if (printable[0] == 0) printable[0] = width, printable[1] = length;
      EXPECT_NEAR(width, printable[0], 0.5) << "page " << i + 1;
      EXPECT_NEAR(length, printable[1], 0.5) << "page " << i + 1;
    }
  }
  EXPECT_GT(printable[0], 4000);  // a whole A4 or Letter width at 600 dpi
}

// Shifts of the cells on a front side: a binding margin on the left edge
// moves them right (nBindingUp in millimetres); an image shift moves them by
// its x value and up by its y value (tenths of a millimetre).
TEST_F(ImposedJob, ShiftsMoveTheCells) {
  struct Row {
    const char* settings;
    double dx, dy;
  } rows[] = {
      {"set bBinding 1\nset nBinding 0\nset nBindingUp 10\n", (600 * 10 * 10 + 253) / 254, 0},
      {"set bImgShift 1\nset nFrontImgShiftX 100\nset nFrontImgShiftY 50\n", (600 * 100 + 253) / 254,
       -((600 * 50 + 253) / 254)},
  };
  std::vector<Sheet> plain = vlmtest::ImposedSheets(Print("set bNup 1\nset nNup 2\n", 2).ops);
  ASSERT_EQ(plain.size(), 1u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.settings);
    std::vector<Sheet> shifted =
        vlmtest::ImposedSheets(Print(std::string("set bNup 1\nset nNup 2\n") + row.settings, 2).ops);
    ASSERT_EQ(shifted.size(), 1u);
    ASSERT_EQ(shifted[0].cells.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(shifted[0].cells[i].originX - plain[0].cells[i].originX, row.dx, 0.5);
      EXPECT_NEAR(shifted[0].cells[i].originY - plain[0].cells[i].originY, row.dy, 0.5);
    }
  }
}

}  // namespace

namespace {

// A front cover prints without imposition: the first page alone and at its
// own size, the body 4-up.
TEST_F(ImposedJob, FrontCoverLeavesTheBodyImposed) {
  pxl::Job job = Print("set bNup 1\nset nNup 2\nset bFrontCover 1\nset nFrontCoverMode 2\n", 4);
  std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
  ASSERT_EQ(sheets.size(), 2u);
  ASSERT_EQ(sheets[0].cells.size(), 1u);
  EXPECT_EQ(PageOf(sheets[0].cells[0]), 1);
  EXPECT_DOUBLE_EQ(sheets[0].cells[0].scale, 1.0);
  EXPECT_EQ(Placed(sheets[1]), (std::vector<std::string>{"2 upper left", "3 upper right", "4 lower left"}));
}

}  // namespace

namespace {

// Cell borders: one rectangle per cell, from the first cell's origin, each
// as large as a cell.
TEST_F(ImposedJob, CellBordersFrameEachCell) {
  pxl::Job job = Print("set bNup 1\nset nNup 2\nset bNupBorder_ui 1\n", 4);
  std::vector<std::vector<int64_t>> boxes;
  for (const pxl::Op& op : job.ops) {
    const pxl::Attribute* box = op.Find(0x42);  // BoundingBox
    // RectanglePath; the pages' own clip frames span the whole page.
    if (op.opcode == 0xA1 && box && box->value.ints[2] - box->value.ints[0] < 3000) boxes.push_back(box->value.ints);
  }
  ASSERT_EQ(boxes.size(), 4u);
  const int64_t w = boxes[0][2] - boxes[0][0], h = boxes[0][3] - boxes[0][1];
  EXPECT_EQ(boxes[0][0], 0);
  EXPECT_EQ(boxes[1][0], w);
  EXPECT_EQ(boxes[2][1], h);
  EXPECT_EQ(boxes[3], (std::vector<int64_t>{w, h, 2 * w, 2 * h}));
}

}  // namespace

namespace {

// Separator sheets: before the copy set (mode 2) or after it (mode 3),
// drawing no page of the job but their own text in glyph outlines.
TEST_F(ImposedJob, SeparatorSheetsBeforeOrAfterTheSet) {
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    pxl::Job job =
        Print("set CoverPrinter.bSeparator 1\nset CoverPrinter.nSeparatorMode " + std::to_string(mode) + "\n", 2);
    std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
    ASSERT_EQ(sheets.size(), 3u);
    std::vector<int> pages;
    for (const Sheet& s : sheets) {
      const int page = s.cells.empty() ? 0 : PageOf(s.cells[0]);
      pages.push_back(page == 1 || page == 2 ? page : 0);
    }
    EXPECT_EQ(pages, mode == 2 ? (std::vector<int>{0, 1, 2}) : (std::vector<int>{1, 2, 0}));
    EXPECT_GT(Count(job, "BezierRelPath"), 0u);
  }
}

// Collated copies of a recorded job: the sample device has a hard disk and
// collates from the job header's count, so the body goes out once with
// every sheet once; with the driver's separator sheet before all copies the
// driver repeats the body instead, the separator printed once.
TEST_F(ImposedJob, CollatedCopiesAreMadeOnceByDeviceOrDriver) {
  auto pageCopies = [](const pxl::Job& job) {
    std::vector<int> out;
    for (const pxl::Op& op : job.ops)
      if (pxl::OperatorName(op.opcode) && std::string(pxl::OperatorName(op.opcode)) == "EndPage")
        out.push_back(static_cast<int>(op.Int(0x31)));
    return out;
  };
  const std::string copies = "set copies 3\nset collate on\nset nCopies 3\nset bCollate 1\n";
  pxl::Job booklet = Print(copies + "set nDuplex 3\n", 4);
  EXPECT_EQ(pageCopies(booklet), (std::vector<int>{1, 1}));
  pxl::Job separated = Print(copies + "set CoverPrinter.bSeparator 1\nset CoverPrinter.nSeparatorMode 1\n", 2);
  EXPECT_EQ(pageCopies(separated), (std::vector<int>(7, 1)));  // the separator, then three sets of two
  EXPECT_EQ(Count(separated, "BeginPage"), 7u);
}

}  // namespace

namespace {

// The sheet box a cell's page covers: its printable area `width` x `height`
// (page dots) moved, turned and scaled as the cell says.
struct Box {
  double left, top, right, bottom;
};
// Where a page's own point lands on the sheet.
struct SheetPoint {
  double x, y;
};
SheetPoint OnSheet(const Cell& c, double x, double y) {
  return SheetPoint{c.xx * x + c.xy * y + c.originX, c.yx * x + c.yy * y + c.originY};
}
Box Covered(const Cell& c, double width, double height) {
  Box b{1e9, 1e9, -1e9, -1e9};
  for (double x : {0.0, width})
    for (double y : {0.0, height}) {
      const SheetPoint p = OnSheet(c, x, y);
      b = Box{std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x), std::max(b.bottom, p.y)};
    }
  return b;
}

std::vector<const Cell*> PageCells(const Sheet& sheet) {
  std::vector<const Cell*> out;
  for (const Cell& c : sheet.cells)
    if (c.hasCursor) out.push_back(&c);
  return out;
}

// A3 pages on Letter sheets (the sample model: A3 printable 6818 x 9722
// dots, a Letter sheet 5100 x 6600 at 600 dpi): the cells divide the Letter
// sheet and each page shrinks into its cell whole.
TEST_F(ImposedJob, CellsDivideTheOutputPaper) {
  const double pageW = 7016 - 198, pageH = 9920 - 198;
  struct Row {
    const char* name;
    std::string settings;
    int pages;
    double sheetW, sheetH;
    std::vector<std::vector<std::string>> placed;  // per sheet side: page and where its centre lies
  } rows[] = {
      {"4-up", "set bNup 1\nset nNup 2\n", 4, 5100, 6600,
       {{"1 upper left", "2 upper right", "3 lower left", "4 lower right"}}},
      {"booklet", "set nDuplex 3\n", 4, 6600, 5100, {{"4 left", "1 right"}, {"2 left", "3 right"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Sheet> sheets =
        vlmtest::ImposedSheets(Print("set paper A3\nset nOutPaperSize 1\n" + row.settings, row.pages).ops);
    ASSERT_EQ(sheets.size(), row.placed.size());
    for (size_t i = 0; i < sheets.size(); ++i) {
      std::vector<std::string> placed;
      for (const Cell* c : PageCells(sheets[i])) {
        const Box b = Covered(*c, pageW, pageH);
        EXPECT_GE(b.left, -1);
        EXPECT_GE(b.top, -1);
        EXPECT_LE(b.right, row.sheetW + 1);
        EXPECT_LE(b.bottom, row.sheetH + 1);
        const double x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2;
        const std::string where = vlmtest::Quadrant(x, y, row.sheetW, row.sheetH);
        placed.push_back(std::to_string(PageOf(*c)) + " " + (row.placed[i][0].find(' ') == row.placed[i][0].rfind(' ')
                                                                   ? where.substr(where.find(' ') + 1)
                                                                   : where));
      }
      EXPECT_EQ(placed, row.placed[i]) << "sheet side " << i;
    }
  }
}

// Pages imposed on other papers and at manual zooms: where they land and
// what of them the printer paints (a suite of its own: its jobs take a while).
class PaintedSheets : public ImposedJob {};

// The sample model's papers at 600 dpi: 99 dots of margin on every side.
struct Paper {
  const char* name;
  int id;                // nOutPaperSize
  double width, height;  // the printable area (dots), as the page lies
  bool landscape = false;
};
const Paper kA3{"A3", 8, 6818, 9722}, kA4{"A4", 9, 4762, 6818}, kLetter{"Letter", 1, 4902, 6402},
    kA5{"A5", 11, 3298, 4762}, kA3Landscape{"A3", 8, 9722, 6818, true};

std::string OnPaper(const Paper& page, const Paper& sheet) {
  return std::string("set paper ") + page.name + (page.landscape ? "\nset orientation landscape" : "") +
         "\nset nOutPaperSize " + std::to_string(sheet.id) + "\nset bNupBorder_ui 0\n";
}

// A page framed just inside its printable area (a pen 40 dots wide), with a
// black mark in its lower-right corner.
std::string FramedPage(const Paper& p) {
  auto n = [](double v) { return std::to_string(static_cast<int>(v)); };
  return "page\npen geometric width=40 color=#000000\nbrush null\nrect 60 60 " + n(p.width - 60) + " " +
         n(p.height - 60) + "\npen null\nbrush solid #000000\nrect " + n(p.width - 460) + " " + n(p.height - 460) +
         " " + n(p.width - 160) + " " + n(p.height - 160) + "\n";
}

// The parts of a framed page that a painted sheet does not show where its
// cell places them: each side of the frame (seen at five points) and the mark.
std::vector<std::string> MissingParts(const vlmtest::SheetPicture& sheet, const Cell& c, const Paper& p) {
  std::vector<std::string> missing;
  const double radius = 8;  // dots: the pen is at least 40 x 0.2 dots wide on the sheet
  auto shows = [&](double x, double y) {
    const SheetPoint at = OnSheet(c, x, y);
    return sheet.BlackNear(at.x, at.y, radius);
  };
  const double l = 60, t = 60, r = p.width - 60, b = p.height - 60;
  struct Side {
    const char* name;
    double x0, y0, x1, y1;
  } sides[] = {{"left side", l, t, l, b}, {"top side", l, t, r, t}, {"right side", r, t, r, b}, {"bottom side", l, b, r, b}};
  for (const Side& s : sides)
    for (double f : {0.1, 0.3, 0.5, 0.7, 0.9})
      if (!shows(s.x0 + f * (s.x1 - s.x0), s.y0 + f * (s.y1 - s.y0))) {
        missing.push_back(s.name);
        break;
      }
  if (!shows(p.width - 310, p.height - 310)) missing.push_back("mark");
  return missing;
}

// Pages printed several to a sheet, on smaller, equal and larger paper,
// fitted or at a manual zoom below the fit, painted as the printer paints
// them: every cell shows its whole page, frame and corner mark, whatever
// clip the page carries.
TEST_F(PaintedSheets, EveryCellShowsItsWholePage) {
  const std::string fourUp = "set bNup 1\nset nNup 2\n", twoUp = "set bNup 1\nset nNup 1\n";
  const std::string booklet = "set nDuplex 3\n", half = "set bScaleAuto 0\nset nScale 50\n";
  struct Row {
    const char* name;
    const Paper& page;
    const Paper& sheet;
    std::string imposition;
    size_t sides;
  } rows[] = {
      {"4-up A3 on Letter", kA3, kLetter, fourUp, 1},
      {"4-up A3 on A4", kA3, kA4, fourUp, 1},
      {"4-up Letter on A5", kLetter, kA5, fourUp, 1},
      {"4-up A4 on Letter", kA4, kLetter, fourUp, 1},
      {"4-up Letter on Letter", kLetter, kLetter, fourUp, 1},
      {"4-up A5 on A4", kA5, kA4, fourUp, 1},
      {"2-up A3 on Letter", kA3, kLetter, twoUp, 2},
      {"2-up Letter on A5", kLetter, kA5, twoUp, 2},
      {"2-up A4 on A4", kA4, kA4, twoUp, 2},
      {"2-up A5 on A4", kA5, kA4, twoUp, 2},
      {"booklet A3 on Letter", kA3, kLetter, booklet, 2},
      {"4-up landscape A3 on Letter", kA3Landscape, kLetter, fourUp, 1},
      {"2-up landscape A3 on Letter", kA3Landscape, kLetter, twoUp, 2},
      {"booklet A4 on A4", kA4, kA4, booklet, 2},
      {"booklet A5 on A4", kA5, kA4, booklet, 2},
      {"4-up A3 on Letter at 50 percent", kA3, kLetter, fourUp + half, 1},
      {"4-up Letter on Letter at 50 percent", kLetter, kLetter, fourUp + half, 1},
      {"2-up Letter on A5 at 50 percent", kLetter, kA5, twoUp + half, 2},
      {"booklet A3 on Letter at 50 percent", kA3, kLetter, booklet + half, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text = OnPaper(row.page, row.sheet) + row.imposition;
    for (int k = 0; k < 4; ++k) text += FramedPage(row.page);
    const pxl::Job job = PrintText(text);
    const std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
    const std::vector<vlmtest::SheetPicture> painted = vlmtest::PaintSheets(job.ops, 8);
    ASSERT_EQ(sheets.size(), row.sides);
    ASSERT_EQ(painted.size(), row.sides);
    size_t pages = 0;
    for (size_t i = 0; i < sheets.size(); ++i)
      for (const Cell* c : PageCells(sheets[i])) {
        ++pages;
        EXPECT_EQ(MissingParts(painted[i], *c, row.page), std::vector<std::string>{})
            << "sheet side " << i + 1 << ", page cell at " << c->originX << "," << c->originY;
      }
    EXPECT_EQ(pages, 4u);
  }
}

// A manual zoom under N-up and booklet is relative to the page's fit to the
// output paper: A3 fits Letter at 66 percent (4902 / 6818, 6402 / 9722: 72,
// 66), so 50 percent of its size is 75 percent of the fitted cell; Letter
// fits A5 at 67 percent; on its own paper the zoom is taken as it is.
TEST_F(PaintedSheets, ManualZoomOfImposedPagesIsRelativeToTheFit) {
  struct Row {
    const char* name;
    std::string settings;
    double ratio;  // of the fitted page's scale
  } rows[] = {
      {"4-up A3 on Letter", OnPaper(kA3, kLetter) + "set bNup 1\nset nNup 2\n", 0.75},
      {"4-up Letter on Letter", OnPaper(kLetter, kLetter) + "set bNup 1\nset nNup 2\n", 0.50},
      {"2-up Letter on A5", OnPaper(kLetter, kA5) + "set bNup 1\nset nNup 1\n", 0.74},
      {"booklet A3 on Letter", OnPaper(kA3, kLetter) + "set nDuplex 3\n", 0.75},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto scales = [&](const std::string& zoom) {
      std::vector<double> out;
      for (const Sheet& sheet : vlmtest::ImposedSheets(Print(row.settings + zoom, 4).ops))
        for (const Cell* c : PageCells(sheet)) out.push_back(c->scale);
      return out;
    };
    const std::vector<double> fitted = scales(""), zoomed = scales("set bScaleAuto 0\nset nScale 50\n");
    ASSERT_EQ(fitted.size(), 4u);
    ASSERT_EQ(zoomed.size(), fitted.size());
    for (size_t i = 0; i < fitted.size(); ++i) EXPECT_NEAR(zoomed[i] / fitted[i], row.ratio, 1e-4) << "page " << i + 1;
  }
}

// A page zoomed past its cell shows what of it the cell holds, filling the
// cell and reaching none of its neighbours: a page painted black all over,
// alone on a 4-up Letter sheet whose first cell is (99, 99) to (2550, 3300).
TEST_F(PaintedSheets, ZoomedPageFillsItsCellAndNoOther) {
  struct Row {
    const char* name;
    const Paper& page;
    int zoom;
  } rows[] = {
      {"Letter at 200 percent", kLetter, 200},
      {"A3 at 100 percent (151 percent of its fit)", kA3, 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string black = "page\npen null\nbrush solid #000000\nrect 0 0 " +
                              std::to_string(static_cast<int>(row.page.width)) + " " +
                              std::to_string(static_cast<int>(row.page.height)) + "\npage 3\n";
    const pxl::Job job = PrintText(OnPaper(row.page, kLetter) + "set bNup 1\nset nNup 2\nset bScaleAuto 0\nset nScale " +
                                   std::to_string(row.zoom) + "\n" + black);
    const std::vector<vlmtest::SheetPicture> painted = vlmtest::PaintSheets(job.ops, 8);
    ASSERT_EQ(painted.size(), 1u);
    const vlmtest::SheetPicture& sheet = painted[0];
    EXPECT_FALSE(sheet.BlackIn(2550 + 4, 0, sheet.width, sheet.height)) << "right of the cell";
    EXPECT_FALSE(sheet.BlackIn(0, 3300 + 4, sheet.width, sheet.height)) << "below the cell";
    EXPECT_TRUE(sheet.BlackNear(1325, 1700, 8)) << "the cell's middle";
    EXPECT_TRUE(sheet.BlackIn(2550 - 150, 1690, 2550, 1710)) << "the cell's right end";
    EXPECT_TRUE(sheet.BlackIn(1315, 3300 - 150, 1335, 3300)) << "the cell's bottom end";
  }
}

// The cell borders of 4-up pages move with their pages under a binding
// margin and an image shift, and shrink with them under binding shrink: each
// page keeps its place inside its frame.
TEST_F(ImposedJob, CellBordersMoveWithTheirPages) {
  const std::string nup = "set bNup 1\nset nNup 2\nset bNupBorder_ui 1\n";
  const std::string binding = "set bBinding 1\nset nBinding 0\nset nBindingUp 20\n";
  // Per page: its frame's corner and its origin's offset from that corner.
  struct Framed {
    double frameX, frameY, insetX, insetY, scale;
  };
  auto framed = [&](const std::string& settings) {
    std::vector<Framed> out;
    for (const Sheet& sheet : vlmtest::ImposedSheets(Print(nup + settings, 4).ops)) {
      const Cell* page = nullptr;
      for (const Cell& c : sheet.cells) {
        if (c.hasCursor) page = &c;
        if (c.hasCursor || !c.hasBox || !page) continue;
        const double x = c.originX + c.scale * c.boxLeft, y = c.originY + c.scale * c.boxTop;
        out.push_back({x, y, page->originX - x, page->originY - y, page->scale});
        page = nullptr;
      }
    }
    return out;
  };
  const std::vector<Framed> plain = framed("");
  ASSERT_EQ(plain.size(), 4u);
  struct Row {
    const char* name;
    std::string settings;
    double tolerance;  // dots; the shrink places the pages in whole percent of their distance
  } rows[] = {
      {"a binding margin of 20 mm", binding, 1},
      {"an image shift", "set bImgShift 1\nset nFrontImgShiftX 100\nset nFrontImgShiftY 50\n", 1},
      {"binding shrink", binding + "set nBindingMode 1\n", 25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Framed> moved = framed(row.settings);
    ASSERT_EQ(moved.size(), plain.size());
    bool anyMoved = false;
    for (size_t i = 0; i < moved.size(); ++i) {
      const double f = moved[i].scale / plain[i].scale;
      EXPECT_NEAR(moved[i].insetX, plain[i].insetX * f, row.tolerance) << "page " << i + 1;
      EXPECT_NEAR(moved[i].insetY, plain[i].insetY * f, row.tolerance) << "page " << i + 1;
      anyMoved = anyMoved || std::abs(moved[i].frameX - plain[i].frameX) > 1 ||
                 std::abs(moved[i].frameY - plain[i].frameY) > 1;
    }
    EXPECT_TRUE(anyMoved);
  }
}

// A poster printed on another output paper is enlarged over its fit to that
// paper: n times the fit (a Letter page 2 x 2 on A3: 2 x 1.39; on A5: 2 x
// 0.67), every tile's share lies on its sheet's printable area, and every
// part of the page lies on exactly one tile. The page is black all over; a
// grid of its points, each seen where each tile puts it, must show black on
// one sheet only.
TEST_F(PaintedSheets, PosterOnAnotherPaperShowsEveryPartOnceAndWhole) {
  const Paper kLetterLandscape{"Letter", 1, 6402, 4902, true}, kA5Landscape{"A5", 11, 4762, 3298, true};
  struct Row {
    const char* name;
    const Paper& page;
    const Paper& sheet;
    int nup, tiles;
  } rows[] = {
      {"2 x 2 on A3", kLetter, kA3, 7, 2},
      {"2 x 2 on A5", kLetter, kA5, 7, 2},
      {"2 x 2 on its own Letter", kLetter, kLetter, 7, 2},
      {"3 x 3 on A4", kLetter, kA4, 8, 3},
      {"2 x 2 landscape on A5", kLetterLandscape, kA5Landscape, 7, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Paper& page = row.page;
    const pxl::Job job = PrintText(OnPaper(page, row.sheet) + "set bNup 1\nset nNup " + std::to_string(row.nup) +
                                   "\npage\npen null\nbrush solid #000000\nrect 0 0 " +
                                   std::to_string(static_cast<int>(page.width)) + " " +
                                   std::to_string(static_cast<int>(page.height)) + "\n");
    const std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
    // Coarse pixels: the points lie far from the shares' edges.
    const std::vector<vlmtest::SheetPicture> painted = vlmtest::PaintSheets(job.ops, 24);
    const size_t tiles = static_cast<size_t>(row.tiles * row.tiles);
    ASSERT_EQ(sheets.size(), tiles);
    ASSERT_EQ(painted.size(), tiles);
    const double fit = std::min(row.sheet.width / page.width, row.sheet.height / page.height);
    std::vector<const Cell*> cells;
    for (const Sheet& sheet : sheets) {
      const auto c = std::find_if(sheet.cells.begin(), sheet.cells.end(), [](const Cell& c) { return !c.streams.empty(); });
      ASSERT_NE(c, sheet.cells.end());
      EXPECT_NEAR(c->scale, row.tiles * fit, 1e-3);
      cells.push_back(&*c);
    }
    // Points between the shares' edges, where rounding cannot decide.
    std::vector<std::string> wrong;
    const int grid = 4 * row.tiles;
    for (int i = 0; i < grid; ++i)
      for (int j = 0; j < grid; ++j) {
        const double x = (i + 0.5) * page.width / grid, y = (j + 0.5) * page.height / grid;
        int shown = 0;
        for (size_t t = 0; t < tiles; ++t) {
          const SheetPoint at = OnSheet(*cells[t], x, y);
          const bool printable = at.x >= 99 && at.y >= 99 && at.x <= painted[t].width - 99 && at.y <= painted[t].height - 99;
          if (printable && painted[t].BlackNear(at.x, at.y, 1)) ++shown;
        }
        if (shown != 1)
          wrong.push_back("(" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) +
                          ") on " + std::to_string(shown));
      }
    EXPECT_EQ(wrong, std::vector<std::string>{});
  }
}

// A booklet of pages in both orientations (portrait, landscape, portrait,
// portrait): every side of the sheet has the layout of the booklet's first
// page, two cells side by side on a landscape sheet; the landscape page is
// turned into its half, each page shows whole, and the folded sheet reads
// 1, 2, 3, 4 (4 | 1 on the front, 2 | 3 on the back).
TEST_F(PaintedSheets, MixedOrientationBookletKeepsOneLayout) {
  const Paper kLetterLandscape{"Letter", 1, 6402, 4902, true};
  // A framed page after its number mark, which names its cell.
  auto page = [](int k, const Paper& p) {
    return "page\nrect " + std::to_string(1000 + 100 * k) + " 100 " + std::to_string(1050 + 100 * k) + " 150\n" +
           FramedPage(p).substr(std::string("page\n").size());
  };
  const std::string text = "set nDuplex 3\n" + page(1, kLetter) + "set orientation landscape\n" +
                           page(2, kLetterLandscape) + "set orientation portrait\n" + page(3, kLetter) + page(4, kLetter);
  const pxl::Job job = PrintText(text);
  const std::vector<Sheet> sheets = vlmtest::ImposedSheets(job.ops);
  const std::vector<vlmtest::SheetPicture> painted = vlmtest::PaintSheets(job.ops, 8);
  ASSERT_EQ(sheets.size(), 2u);
  ASSERT_EQ(painted.size(), 2u);
  std::vector<std::vector<std::string>> placed;
  for (size_t i = 0; i < sheets.size(); ++i) {
    EXPECT_EQ(sheets[i].orientation, 1) << "sheet side " << i + 1;
    placed.emplace_back();
    for (const Cell* c : PageCells(sheets[i])) {
      const int k = PageOf(*c);
      const Paper& p = k == 2 ? kLetterLandscape : kLetter;
      const Box b = Covered(*c, p.width, p.height);
      const bool left = b.right <= 3300 + 1 && b.left >= -1, right = b.left >= 3300 - 1 && b.right <= 6600 + 1;
      placed.back().push_back(std::to_string(k) + (left ? " left" : right ? " right" : " across"));
      EXPECT_TRUE(b.top >= -1 && b.bottom <= 5100 + 1) << "page " << k;
      EXPECT_EQ(std::abs(c->angle), k == 2 ? 90 : 0) << "page " << k;
      EXPECT_EQ(MissingParts(painted[i], *c, p), std::vector<std::string>{}) << "page " << k;
    }
  }
  EXPECT_EQ(placed, (std::vector<std::vector<std::string>>{{"4 left", "1 right"}, {"2 left", "3 right"}}));
}

// A document whose pages change where the booklet opens: left to right
// starts a booklet of its own in the new order; left to top and right to
// bottom (the same opening for pages turned) keep one booklet.
TEST_F(ImposedJob, BookletOrderChangeStartsABookletOfItsOwn) {
  struct Row {
    const char* name;
    int before, after;
    std::vector<std::vector<int>> sides;  // the pages of each side, left to right
  } rows[] = {
      {"left to right", 1, 2, {{4, 1}, {2, 3}, {5, 8}, {7, 6}}},
      {"right to left", 2, 1, {{1, 4}, {3, 2}, {8, 5}, {6, 7}}},
      {"left to top", 1, 3, {{8, 1}, {2, 7}, {6, 3}, {4, 5}}},
      {"right to bottom", 2, 4, {{1, 8}, {7, 2}, {3, 6}, {5, 4}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const pxl::Job job = PrintText("set nDuplex 3\nset nBookletOrder " + std::to_string(row.before) + "\n" + Pages(1, 4) +
                                   "set nBookletOrder " + std::to_string(row.after) + "\n" + Pages(5, 8));
    std::vector<std::vector<int>> sides;
    for (const Sheet& s : vlmtest::ImposedSheets(job.ops)) {
      std::vector<std::pair<double, int>> cells;
      for (const Cell* c : PageCells(s)) cells.emplace_back(c->originX, PageOf(*c));
      std::sort(cells.begin(), cells.end());
      sides.emplace_back();
      for (const auto& c : cells) sides.back().push_back(c.second);
      EXPECT_EQ(s.orientation, 1);
    }
    EXPECT_EQ(sides, row.sides);
    EXPECT_EQ(Count(job, "EndPage"), row.sides.size());
  }
}

// A change of imposition after page 2 closes the half-filled 4-up sheet:
// pages 3 and 4 start a sheet of the new kind, printed directly or replayed.
TEST_F(ImposedJob, ImpositionChangeClosesTheSheet) {
  const std::string fourUp = "set bNup 1\nset nNup 2\n";
  struct Row {
    const char* name;
    std::string before, change;
    std::vector<std::vector<int>> sheets;  // the pages on each sheet
    std::vector<int> orientations;
  } rows[] = {
      {"to 2-up", fourUp, "set nNup 1\n", {{1, 2}, {3, 4}}, {0, 1}},
      {"to 2-up, replayed", fourUp + "set bStopBlankPaper 1\n", "set nNup 1\n", {{1, 2}, {3, 4}}, {0, 1}},
      {"to one page a sheet", fourUp, "set bNup 0\n", {{1, 2}, {3}, {4}}, {0, 0, 0}},
      {"to another page layout", fourUp, "set nPageLayout 6\n", {{1, 2}, {3, 4}}, {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const pxl::Job job = PrintText(row.before + Pages(1, 2) + row.change + Pages(3, 4));
    std::vector<std::vector<int>> pages;
    std::vector<int> orientations;
    for (const Sheet& s : vlmtest::ImposedSheets(job.ops)) {
      pages.emplace_back();
      for (const Cell* c : PageCells(s)) pages.back().push_back(PageOf(*c));
      orientations.push_back(s.orientation);
    }
    EXPECT_EQ(pages, row.sheets);
    EXPECT_EQ(orientations, row.orientations);
    EXPECT_EQ(Count(job, "EndPage"), row.sheets.size());
  }
}

// One page a sheet on another output paper: fitted into the sheet's
// printable area and centred there under automatic zoom, whatever manual
// zoom was left behind; at the manual zoom without it. On its own paper the
// page keeps its size under automatic zoom.
TEST_F(ImposedJob, SinglePageOnAnotherPaperIsFittedAndCentred) {
  const double pageW = 7016 - 198, pageH = 9920 - 198;      // A3's printable area
  const double fit = std::min((5100 - 198) / pageW, (6600 - 198) / pageH);  // into Letter's
  struct Row {
    const char* name;
    std::string settings;
    double scale, originX, originY;
  } rows[] = {
      {"automatic zoom, a manual zoom of 50 left behind", "set paper A3\nset nOutPaperSize 1\nset nScale 50\n", fit,
       (5100 - pageW * fit) / 2, (6600 - pageH * fit) / 2},
      {"manual zoom of 50", "set paper A3\nset nOutPaperSize 1\nset bScaleAuto 0\nset nScale 50\n", 0.5,
       (5100 - pageW * fit) / 2, (6600 - pageH * fit) / 2},
      {"its own paper, automatic zoom", "set paper A3\nset nScale 50\n", 1.0, 99, 99},
      // A4 (4762 x 6818 printable) on A5 (3496 x 4960 dots: its size from the
      // model's list, not from the output size of the settings).
      {"A4 on A5", "set paper A4\nset nOutPaperSize 11\n", (3496 - 198) / 4762.0, 99,
       (4960 - 6818 * ((3496 - 198) / 4762.0)) / 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Sheet> sheets = vlmtest::ImposedSheets(Print(row.settings, 1).ops);
    ASSERT_EQ(sheets.size(), 1u);
    const std::vector<const Cell*> cells = PageCells(sheets[0]);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_NEAR(cells[0]->scale, row.scale, 1e-4);
    EXPECT_NEAR(cells[0]->originX, row.originX, 1.5);
    EXPECT_NEAR(cells[0]->originY, row.originY, 1.5);
  }
}

// The watermark of a page lands where it does on a plain page: pages of
// 2-up, 6-up and booklet sheets are drawn upright in their own size and
// turned into their cells afterwards, centred and tiled watermarks alike.
TEST_F(ImposedJob, WatermarkLandsWhereItDoesOnAPlainPage) {
  // Every point the pages start drawing at, in their own coordinates.
  auto cursors = [](const pxl::Job& job) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const pxl::Op& op : job.ops)
      if (const pxl::Attribute* p = op.opcode == 0x6B ? op.Find(0x4C) : nullptr)  // SetCursor Point
        out.emplace_back(p->value.ints[0], p->value.ints[1]);
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::string watermark =
      "set bWmk 1\nset WmkInfo.szWmkStr DRAFT\nset WmkInfo.szFontName DejaVu Sans\nset WmkInfo.wSize 60\n";
  for (const char* placement : {"set WmkInfo.bMultiStamp 0\n", "set WmkInfo.bMultiStamp 1\n"}) {
    SCOPED_TRACE(placement);
    const auto plain = cursors(Print(watermark + placement, 2));
    ASSERT_GT(plain.size(), 2u);
    for (const char* imposition : {"set bNup 1\nset nNup 1\n", "set bNup 1\nset nNup 3\n", "set nDuplex 3\n"}) {
      SCOPED_TRACE(imposition);
      EXPECT_EQ(cursors(Print(watermark + placement + imposition, 2)), plain);
    }
  }
}

}  // namespace

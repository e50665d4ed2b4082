// Imposition tables and the replay's failure rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "job_rig.h"
#include "testsupport/pclxl_reader.h"

namespace {

std::string Order(int kind, BYTE layout, DWORD cols, DWORD rows) {
  BYTE order[16] = {};
  DWORD n = Nup_GetCellOrder(kind, layout, cols, rows, order);
  std::string text;
  for (DWORD i = 0; i < n; ++i) text += (i ? " " : "") + std::to_string(order[i]);
  return text;
}

TEST(Imposition, CellOrderPerKindAndLayout) {
  struct Row {
    int kind;
    BYTE layout;
    DWORD cols, rows;
    const char* order;
  } rows[] = {
      {1, 0, 2, 1, "0 1"}, {1, 1, 2, 1, "1 0"}, {1, 3, 1, 2, "1 0"}, {1, 5, 2, 1, "0 1"},
      {kNupBooklet, 1, 2, 1, "1 0"}, {kNupBooklet, 2, 2, 1, "0 1"},
      {2, 0, 2, 2, "0 1 2 3"}, {2, 5, 2, 2, "0 2 1 3"}, {2, 6, 2, 2, "1 0 3 2"}, {2, 7, 2, 2, "1 3 0 2"},
      {3, 4, 2, 3, "0 1 2 3 4 5"}, {3, 5, 2, 3, "0 2 4 1 3 5"}, {3, 6, 2, 3, "1 0 3 2 5 4"},
      {3, 7, 2, 3, "1 3 5 0 2 4"}, {3, 5, 3, 2, "0 3 1 4 2 5"}, {3, 6, 3, 2, "2 1 0 5 4 3"},
      {3, 7, 3, 2, "2 5 1 4 0 3"}, {3, 1, 3, 2, "0 1 2 3 4 5"},
      {4, 5, 3, 3, "0 3 6 1 4 7 2 5 8"}, {4, 6, 3, 3, "2 1 0 5 4 3 8 7 6"}, {4, 7, 3, 3, "2 5 8 1 4 7 0 3 6"},
      {5, 5, 4, 4, "0 4 8 12 1 5 9 13 2 6 10 14 3 7 11 15"},
      {5, 6, 4, 4, "3 2 1 0 7 6 5 4 11 10 9 8 15 14 13 12"},
      {5, 7, 4, 4, "3 7 11 15 2 6 10 14 1 5 9 13 0 4 8 12"},
      {5, 2, 4, 4, "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"},
  };
  for (const Row& r : rows) EXPECT_EQ(Order(r.kind, r.layout, r.cols, r.rows), r.order) << r.kind << "/" << int(r.layout);
}

TEST(Imposition, LayoutRecords) {
  struct Row {
    int kind;
    SheetLayout layout;
  } rows[] = {{0, {1, 1, 2, 1, 1, 1, 1}}, {1, {2, 2, 1, 2, 1, 1, 2}},  {2, {4, 1, 2, 2, 2, 2, 2}},
              {3, {6, 2, 1, 3, 2, 2, 3}}, {4, {9, 1, 2, 3, 3, 3, 3}},  {5, {16, 1, 2, 4, 4, 4, 4}},
              {kNupBooklet, {2, 2, 1, 2, 1, 1, 2}}};
  for (const Row& r : rows) {
    const SheetLayout& l = Nup_GetLayout(r.kind);
    EXPECT_EQ(std::vector<int>({int(l.cells), l.sheetForPortrait, l.sheetForLandscape, l.landCols, l.landRows,
                                l.portCols, l.portRows}),
              std::vector<int>({int(r.layout.cells), r.layout.sheetForPortrait, r.layout.sheetForLandscape,
                                r.layout.landCols, r.layout.landRows, r.layout.portCols, r.layout.portRows}))
        << r.kind;
  }
}

// Booklet sheets from the outside in: last, first, second, second-to-last;
// orders 2 and 4 start with the first page.
TEST(Imposition, BookletSheetOrder) {
  auto order = [](DWORD count, BYTE bookletOrder) {
    std::vector<DWORD> out(count);
    Booklet_Order(count, bookletOrder, out.data());
    return out;
  };
  EXPECT_EQ(order(8, 1), (std::vector<DWORD>{7, 0, 1, 6, 5, 2, 3, 4}));
  EXPECT_EQ(order(8, 2), (std::vector<DWORD>{0, 7, 6, 1, 2, 5, 4, 3}));
  EXPECT_EQ(order(4, 4), (std::vector<DWORD>{0, 3, 2, 1}));
}

TEST(Imposition, BindingEdgeSeenFromTheSheet) {
  struct Row {
    int edge;
    BYTE sheet;
    int turnedLeft, other;
  } rows[] = {{2, 1, 0, 1}, {3, 1, 1, 0}, {4, 1, 7, 6}, {5, 1, 6, 7}, {0, 1, 0, 0}, {6, 1, 6, 6},
              {0, 2, 2, 3}, {1, 2, 3, 2}, {6, 2, 5, 4}, {7, 2, 4, 5}, {2, 2, 2, 2}, {15, 2, 15, 15}};
  for (const Row& r : rows) {
    EXPECT_EQ(Page_MapBindingEdge(r.edge, r.sheet, TRUE), r.turnedLeft) << r.edge << "/" << int(r.sheet);
    EXPECT_EQ(Page_MapBindingEdge(r.edge, r.sheet, FALSE), r.other) << r.edge << "/" << int(r.sheet);
  }
}

// Whether a page joins the sheet (or booklet) before it: N-up kinds and their
// layouts as before; where a booklet opens counts for booklet pages only,
// left matching top and right matching bottom.
TEST(Imposition, ImpositionDiffersByBookletOpening) {
  struct Row {
    const char* name;
    BYTE duplex, bNup, nNup, layoutA, layoutB, orderA, orderB;
    BOOL differs;
  } rows[] = {
      {"booklet left to right", 3, 0, 0, 0, 0, 1, 2, TRUE},
      {"booklet left to top", 3, 0, 0, 0, 0, 1, 3, FALSE},
      {"booklet right to bottom", 3, 0, 0, 0, 0, 2, 4, FALSE},
      {"booklet top to bottom", 3, 0, 0, 0, 0, 3, 4, TRUE},
      {"booklet without reduction, left to right", 4, 0, 0, 0, 0, 1, 2, TRUE},
      {"booklet, a code outside the list matches only itself", 3, 0, 0, 0, 0, 0, 1, TRUE},
      {"booklet, right to left page layout", 3, 0, 0, 0, 1, 1, 1, TRUE},
      {"4-up pages, the booklet opening changes", 1, 1, 2, 0, 0, 1, 2, FALSE},
      {"4-up pages, page layout 0 to 2", 1, 1, 2, 0, 2, 1, 1, FALSE},
      {"4-up pages, page layout 0 to 1", 1, 1, 2, 0, 1, 1, 1, TRUE},
      {"one page a sheet, everything changes", 1, 0, 0, 0, 6, 1, 2, FALSE},
  };
  for (const Row& r : rows) {
    PageSettings a{}, b{};
    a.nDuplex = b.nDuplex = r.duplex;
    a.bNup = b.bNup = r.bNup;
    a.nNup = b.nNup = r.nNup;
    a.nPageLayout = r.layoutA, b.nPageLayout = r.layoutB;
    a.nBookletOrder = r.orderA, b.nBookletOrder = r.orderB;
    EXPECT_EQ(Page_ImpositionDiffers(a, b), r.differs) << r.name;
    EXPECT_EQ(Page_ImpositionDiffers(b, a), r.differs) << r.name << ", the other way";
  }
}

// An N-up cell's origin beyond 16 bits (a cell of a very large sheet) is
// written at the limit on its own side, not wrapped to the sheet's far side.
TEST(Imposition, CellOriginHeldToSixteenBits) {
  struct Row {
    LONG cellX, cellY;
    int64_t x, y;
  } rows[] = {
      {32767, -32768, 32767, -32768},
      {32768, -32769, 32767, -32768},
      {40000, -40000, 32767, -32768},
      {70000, 65600, 32767, 32767},  // would wrap to 4464 and 64
  };
  for (const Row& r : rows) {
    jobtest::Rig rig;
    NupState s{};
    s.kind = oemval::kNup2;
    s.cells = 2;
    s.cols = 2, s.rows = 1;
    s.sheetOrientation = 2;
    s.scale = 1000000;
    s.order[0] = 0, s.order[1] = 1;
    s.cellX[1] = r.cellX, s.cellY[1] = r.cellY;
    PageSettings ps{};
    ps.nOrientation = 1;
    Nup_TransformToCell(rig.pdev(), &s, ps, 1, FALSE, FALSE);
    const std::vector<pxl::Op> ops = jobtest::Rig::Ops(rig.Finish());
    ASSERT_FALSE(ops.empty());
    ASSERT_STREQ(pxl::OperatorName(ops[0].opcode), "SetPageOrigin");
    const pxl::Attribute* origin = ops[0].Find(0x2A);
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->value.ints, (std::vector<int64_t>{r.x, r.y})) << r.cellX << "," << r.cellY;
  }
}

// Recording a long job adds each page's entry without copying the whole
// page list again: the list moves only as often as it doubles.
TEST(Imposition, PageListGrowsByDoubling) {
  jobtest::Rig rig;
  rig.oem().bStopBlankPaper = 1;
  Job_StartFromHook(rig.pdev());
  const StoredPage* last = nullptr;
  int moves = 0;
  const int pages = 4096;
  for (int i = 0; i < pages; ++i) {
    Page_BeginFromHook(rig.pdev());
    XL_PushGS(Job_GetWriter(rig.pdev()));
    rig.pdev()->blankMarks |= 1;
    Page_CloseFromHook(rig.pdev());
    if (rig.job()->pages != last) ++moves, last = rig.job()->pages;
  }
  ASSERT_EQ(rig.job()->pageCount, static_cast<DWORD>(pages));
  EXPECT_LE(moves, 13);
  // Every entry kept its page: its number and its one byte, one after the other.
  for (int i = 0; i < pages; ++i) {
    const StoredPage& page = rig.job()->pages[i];
    ASSERT_EQ(page.kind, static_cast<DWORD>(i + 1));
    ASSERT_EQ(page.length, 1u);
    if (i > 0) ASSERT_EQ(page.start, rig.job()->pages[i - 1].start + 1);
  }
  EXPECT_TRUE(Job_EndFromHook(rig.pdev()));
  pxl::Job job = vlmtest::ReadJob(rig.Finish());
  EXPECT_EQ(std::count_if(job.ops.begin(), job.ops.end(), [](const pxl::Op& op) { return op.opcode == 0x61; }), pages);
}

// A recorded page that cannot be read back fails the job end; nothing
// after it reaches the spooler.
TEST(Imposition, FailedStoreReadFailsTheJob) {
  jobtest::Rig rig;
  rig.oem().bStopBlankPaper = 1;
  Job_StartFromHook(rig.pdev());
  for (int i = 0; i < 2; ++i) {
    Page_BeginFromHook(rig.pdev());
    XL_PushGS(Job_GetWriter(rig.pdev()));
    rig.pdev()->blankMarks |= 1;
    Page_CloseFromHook(rig.pdev());
  }
  ASSERT_EQ(rig.job()->pageCount, 2u);
  rig.job()->pages[0].length = rig.job()->jobStore->length + 100;  // past the store's end
  EXPECT_FALSE(Job_EndFromHook(rig.pdev()));
  EXPECT_TRUE(rig.pdev()->jobState & kJobWriteFailed);
  std::vector<uint8_t> bytes = rig.Finish();
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find("TAIL"), std::string::npos);
}

// A page that cannot be recorded (the job store refuses the write) fails
// the job end instead of leaving the job a page short; nothing is replayed.
TEST(Imposition, PageThatCannotBeRecordedFailsTheJob) {
  jobtest::Rig rig;
  rig.oem().bStopBlankPaper = 1;
  Job_StartFromHook(rig.pdev());
  HANDLE file = rig.job()->jobStore->file;
  rig.job()->jobStore->file = INVALID_HANDLE_VALUE;
  Page_BeginFromHook(rig.pdev());
  XL_PushGS(Job_GetWriter(rig.pdev()));
  rig.pdev()->blankMarks |= 1;
  Page_CloseFromHook(rig.pdev());
  EXPECT_EQ(rig.job()->pageCount, 0u);
  rig.job()->jobStore->file = file;
  EXPECT_FALSE(Job_EndFromHook(rig.pdev()));
  EXPECT_TRUE(rig.pdev()->jobState & kJobWriteFailed);
  EXPECT_TRUE(rig.Finish().empty());
}

}  // namespace

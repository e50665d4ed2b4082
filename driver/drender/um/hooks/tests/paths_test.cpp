// The path, line, area and clip hooks of VLMDRVXX driven with the engine's
// own objects on a device record enabled from a copy of the driver folder;
// the spooled stream is read back operator by operator.
#include "hooks/tests/draw_rig.h"

using namespace vlmdraw;

namespace {

// The operators from the first NewPath to the first PaintPath after it.
std::vector<std::string> PathOps(const std::vector<pxl::Op>& ops) {
  std::vector<std::string> names;
  bool in = false;
  for (const pxl::Op& op : ops) {
    const char* n = pxl::OperatorName(op.opcode);
    std::string name = n ? n : "?";
    if (name == "NewPath") in = true;
    if (in) names.push_back(name);
    if (in && name == "PaintPath") break;
  }
  return names;
}

TEST_F(DrawRig, FilledPathsAsRelativeLists) {
  struct Row {
    const char* name;
    std::vector<POINTFIX> points;
    int pointType;                  // PointType of the LineRelPath
    std::vector<uint8_t> data;      // its embedded points
  } rows[] = {
      {"byte deltas", {Fx(100, 100), Fx(110, 100), Fx(110, 90)}, XL_POINT_SBYTE, {10, 0, 0, 0xF6}},
      {"one delta of 200 makes the list sint16",
       {Fx(100, 100), Fx(300, 100), Fx(300, 90)},
       XL_POINT_SINT16,
       {200, 0, 0, 0, 0, 0, 0xF6, 0xFF}},
  };
  StartPage();
  BRUSHOBJ* black = Solid(0);
  for (const Row& r : rows)
    ASSERT_TRUE(Fill(Path(r.points, {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}), black)) << r.name;
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  EXPECT_EQ(PathOps(ops), (std::vector<std::string>{"NewPath", "SetCursor", "LineRelPath", "CloseSubPath",
                                                    "PaintPath"}));
  auto cursor = OpsNamed(ops, "SetCursor");
  auto line = OpsNamed(ops, "LineRelPath");
  ASSERT_EQ(line.size(), std::size(rows));
  ASSERT_EQ(cursor.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.name);
    const pxl::Attribute* point = cursor[i]->Find(XLA_Point);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->value.tag, XL_TAG_SINT16_XY);
    EXPECT_EQ(point->value.ints, (std::vector<int64_t>{100, 100}));
    EXPECT_EQ(line[i]->Int(XLA_PointType), r.pointType);
    EXPECT_EQ(line[i]->Int(XLA_NumberOfPoints), 2);
    EXPECT_EQ(line[i]->dataTag, XL_TAG_DATA_LENGTH_BYTE);
    EXPECT_EQ(line[i]->data, r.data);
  }
}

TEST_F(DrawRig, StepsBeyondSixteenBitsAreRefusedFirstPointsAreReached) {
  StartPage();
  // One step of 40,000 device units: refused, nothing written.
  PATHOBJ* wide = Path({Fx(10, 10), Fx(40010, 10)}, {PT_MOVETO, PT_LINETO});
  EXPECT_FALSE(Fill(wide, Solid(0)));
  // The same far points as the starts of two subpaths: drawn; the start
  // beyond the sint16 range is reached with SetCursor and SetCursorRel.
  PATHOBJ* split = Path({Fx(10, 10), Fx(20, 10), Fx(40010, 10), Fx(40020, 10)},
                        {PT_MOVETO, PT_LINETO, PT_MOVETO, PT_LINETO});
  EXPECT_TRUE(Fill(split, Solid(0)));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  EXPECT_EQ(Count(ops, "NewPath"), 1u);
  auto cursors = OpsNamed(ops, "SetCursor");
  auto rel = OpsNamed(ops, "SetCursorRel");
  ASSERT_EQ(rel.size(), 1u);
  ASSERT_GE(cursors.size(), 2u);
  const pxl::Attribute* last = cursors.back()->Find(XLA_Point);
  const pxl::Attribute* step = rel[0]->Find(XLA_Point);
  ASSERT_NE(last, nullptr);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(last->value.tag, XL_TAG_SINT16_XY);
  EXPECT_EQ(last->value.ints[0], 32767);
  EXPECT_EQ(last->value.ints[0] + step->value.ints[0], 40010);
  EXPECT_EQ(last->value.ints[1] + step->value.ints[1], 10);
}

TEST_F(DrawRig, UnchangedStateIsNotWrittenAgainUntilTheNextPage) {
  StartPage();
  PATHOBJ* path = Path({Fx(100, 100), Fx(110, 100), Fx(110, 90)}, {PT_MOVETO, PT_LINETO, PT_LINETO});
  BRUSHOBJ* black = Solid(0);
  ASSERT_TRUE(Fill(path, black));
  ASSERT_TRUE(Fill(path, black));
  EndPage();
  StartPage();
  ASSERT_TRUE(Fill(path, black));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  EXPECT_EQ(Count(ops, "PaintPath"), 3u);
  // Brush, ROP and fill mode once per page.
  EXPECT_EQ(Count(ops, "SetBrushSource"), 2u);
  EXPECT_EQ(Count(ops, "SetROP"), 2u);
}

TEST_F(DrawRig, ComplexClipSentOnceRectangleClipOnce) {
  StartPage();
  PATHOBJ* shape = Path({Fx(0, 0), Fx(200, 0), Fx(100, 200)}, {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE});
  CLIPOBJ* complex = VlmCreateClipPath(shape, FP_ALTERNATEMODE);
  ASSERT_NE(complex, nullptr);
  clips.push_back(complex);
  ASSERT_EQ(complex->iDComplexity, DC_COMPLEX);
  PATHOBJ* path = Path({Fx(10, 10), Fx(150, 10), Fx(150, 150)}, {PT_MOVETO, PT_LINETO, PT_LINETO});
  BRUSHOBJ* black = Solid(0);
  ASSERT_TRUE(Fill(path, black, complex));
  ASSERT_TRUE(Fill(path, black, complex));
  const size_t replaceAfterComplex = 1;
  RECTL r{5, 6, 300, 400};
  CLIPOBJ* rect = VlmCreateClipRects(&r, 1);
  clips.push_back(rect);
  ASSERT_EQ(rect->iDComplexity, DC_RECT);
  ASSERT_TRUE(Fill(path, black, rect));
  ASSERT_TRUE(Fill(path, black, rect));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  EXPECT_EQ(Count(ops, "SetClipReplace"), replaceAfterComplex);
  auto rects = OpsNamed(ops, "SetClipRectangle");
  ASSERT_EQ(rects.size(), 1u);
  const pxl::Attribute* box = rects[0]->Find(XLA_BoundingBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->value.tag, XL_TAG_SINT16_BOX);
  EXPECT_EQ(box->value.ints, (std::vector<int64_t>{5, 6, 300, 400}));
  EXPECT_EQ(Count(ops, "PaintPath"), 4u);
}

TEST_F(DrawRig, WhiteDrawingKeepsThePageBlank) {
  CoreOemDev(Record()).bStopBlankPaper = 1;
  StartPage();
  PATHOBJ* path = Path({Fx(100, 100), Fx(110, 100), Fx(110, 90)}, {PT_MOVETO, PT_LINETO, PT_LINETO});
  ASSERT_TRUE(Fill(path, Solid(0xFFFFFF)));
  LINEATTRS la{};
  VlmInitLineAttrs(&la, 0, JOIN_ROUND, ENDCAP_ROUND, 1.0f, 10.0f, nullptr, 0);
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvStrokePath)(so, path, Trivial(), nullptr, Solid(0xFFFFFF), nullptr, &la,
                                                     kCopyPen));
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvLineTo)(so, Trivial(), Solid(0xFFFFFF), 10, 10, 10, 500, nullptr, kCopyPen));
  EXPECT_EQ(Record()->blankMarks, 0u) << "white drawing marked the page";
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvLineTo)(so, Trivial(), Solid(0), 10, 10, 10, 500, nullptr, kCopyPen));
  EXPECT_NE(Record()->blankMarks, 0u) << "a black line left the page blank";
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  EXPECT_EQ(Count(ops, "PaintPath"), 4u);
}

TEST_F(DrawRig, LineToAndPaint) {
  StartPage();
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvLineTo)(so, Trivial(), Solid(0), 10, 10, 10, 500, nullptr, kCopyPen));
  RECTL r{20, 30, 220, 330};
  CLIPOBJ* rect = VlmCreateClipRects(&r, 1);
  clips.push_back(rect);
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvPaint)(so, rect, Solid(0), nullptr, kCopyPen));
  EXPECT_TRUE(Hook(vlmdrvxx::kDrvPaint)(so, nullptr, Solid(0), nullptr, kCopyPen));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  EXPECT_EQ(PathOps(ops), (std::vector<std::string>{"NewPath", "SetCursor", "LinePath", "PaintPath"}));
  auto pen = OpsNamed(ops, "SetPenWidth");
  ASSERT_FALSE(pen.empty());
  auto rects = OpsNamed(ops, "Rectangle");
  ASSERT_EQ(rects.size(), 1u);
  const pxl::Attribute* box = rects[0]->Find(XLA_BoundingBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->value.ints, (std::vector<int64_t>{20, 30, 220, 330}));
}

}  // namespace

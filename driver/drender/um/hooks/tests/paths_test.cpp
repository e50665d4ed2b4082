// The path, line, area and clip hooks of VLMDRVXX driven with the engine's
// own objects on a device record enabled from a copy of the driver folder;
// the spooled stream is read back operator by operator.
#include "hooks/tests/draw_rig.h"

using namespace vlmdraw;

namespace {

// The operators from the first NewPath to the first PaintPath after it.
std::vector<std::string> PathOps(const std::vector<pxl::Op>& ops) {
  // A PaintPath before any NewPath is passed over, and without a closing PaintPath the list runs
  // to the end of the stream. Both end operators are part of the result.
  std::vector<std::string> names;
  bool in = false;
  for (const pxl::Op& op : ops) {
    const char* n = pxl::OperatorName(op.opcode);
    // An opcode without a name becomes "?", so it shows up in a comparison instead of building a
    // string from null.
    std::string name = n ? n : "?";
    if (name == "NewPath") in = true;
    if (in) names.push_back(name);
    if (in && name == "PaintPath") break;
  }
  return names;
}

// Each triangle must go out as a cursor at its first corner and one list of two deltas, each taken
// from the point before. The first row gives (10, 0) and (0, -10), and -10 is the byte 0xF6. In
// the second, 200 is past the signed byte limit of 127, so every delta takes two bytes, low byte
// first. The closing edge is CloseSubPath and not a third point.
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
  // One list and one cursor for each row, which is what lets index i below pair an operator with
  // its row.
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
    // The lists are 4 and 8 bytes long, so the short form of the length, a single byte, is enough.
    EXPECT_EQ(line[i]->dataTag, XL_TAG_DATA_LENGTH_BYTE);
    EXPECT_EQ(line[i]->data, r.data);
  }
}

// The absolute points of every path the stream paints, in order: SetCursor,
// then the relative and absolute line and Bezier lists.
struct Painted {
  // Bezier control points are kept along with the end points, so bounds taken from these cover the
  // control points and not just the curve.
  std::vector<std::pair<int64_t, int64_t>> points;
};
// Replays the path operators with a running current point (x, y), which each list starts from and
// moves to its last point. A path is added when its PaintPath arrives, so one that is never
// painted is left out.
std::vector<Painted> PaintedPaths(const std::vector<pxl::Op>& ops) {
  std::vector<Painted> out;
  Painted cur;
  int64_t x = 0, y = 0;
  bool in = false;
  for (const pxl::Op& op : ops) {
    const char* n = pxl::OperatorName(op.opcode);
    const std::string name = n ? n : "?";
    if (name == "NewPath") in = true, cur = Painted{};
    // Operators outside a path, such as those that set brushes or clips, have no part in the
    // result.
    if (!in) continue;
    if (name == "SetCursor") {
      const pxl::Attribute* at = op.Find(XLA_Point);
      x = at->value.ints[0], y = at->value.ints[1];
      cur.points.emplace_back(x, y);
    } else if (name == "SetCursorRel") {
      const pxl::Attribute* at = op.Find(XLA_Point);
      x += at->value.ints[0], y += at->value.ints[1];
      cur.points.emplace_back(x, y);
    } else if (name == "LineRelPath" || name == "BezierRelPath" || name == "LinePath" || name == "BezierPath") {
      // The four names differ in just these two ways: "Rel" marks deltas, and a leading B marks
      // Beziers.
      const bool rel = name.find("Rel") != std::string::npos, bezier = name[0] == 'B';
      const int64_t type = op.Int(XLA_PointType);
      const size_t step = type == XL_POINT_SBYTE ? 1 : 2;
      int64_t bx = x, by = y;
      // Takes one x, y pair at a time: 2 bytes for signed byte points, 4 otherwise. The bound
      // keeps an incomplete pair at the end from being read.
      for (size_t i = 0, k = 0; i + 2 * step <= op.data.size(); i += 2 * step, ++k) {
        auto read = [&](size_t at) -> int64_t {
          // The casts restore the sign: 0xF6 reads as -10, and so do the two bytes 0xF6 0xFF.
          return step == 1 ? int64_t(int8_t(op.data[at])) : int64_t(int16_t(op.data[at] | (op.data[at + 1] << 8)));
        };
        const int64_t px = rel ? bx + read(i) : read(i), py = rel ? by + read(i + step) : read(i + step);
        cur.points.emplace_back(px, py);
        // In a line list each delta counts from the point before it. In a Bezier list all three
        // points of a curve count from the curve's start, so the base moves only after the third,
        // at k = 2, 5, 8 and so on.
        if (!bezier || k % 3 == 2) bx = px, by = py;
      }
      x = bx, y = by;
    } else if (name == "PaintPath") {
      out.push_back(cur);
      in = false;
    }
  }
  return out;
}

// Drawings reaching far past the page are cut to it: the hook succeeds, the
// stream holds only coordinates near the page, and what lies on the page is
// painted.
TEST_F(DrawRig, DrawingsPastThePageAreCutToIt) {
  // The largest pixel coordinate that fits 28.4 fixed point: times 16 it is 2147483632, just under
  // the 32-bit limit.
  const LONG kFar = 134217727;
  enum Kind { kFill, kStroke, kBoth };
  struct Row {
    const char* name;
    Kind hook;
    std::vector<POINTFIX> points;
    std::vector<BYTE> kinds;
    RECTL reaches;     // the painted points' bounds must cover this (page-relative: -1 means the page's far edge)
    size_t paints;     // PaintPath operators the drawing makes
  } rows[] = {
      {"rectangle over the whole coordinate range",
       kBoth,
       {Fx(-kFar, -kFar), Fx(kFar, -kFar), Fx(kFar, kFar), Fx(-kFar, kFar)},
       {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE},
       {0, 0, -1, -1},
       1},
      {"rectangle 32,768 pixels wide",
       kFill,
       {Fx(100, 100), Fx(32868, 100), Fx(32868, 400), Fx(100, 400)},
       {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE},
       {100, 100, -1, 400},
       1},
      {"line from x -40,000 to 40,000",
       kStroke,
       {Fx(-40000, 500), Fx(40000, 500)},
       {PT_MOVETO, PT_LINETO},
       {0, 500, -1, 500},
       1},
      {"Bezier looping far past the page",
       kFill,
       {Fx(-100000, -100000), Fx(200000, -100000), Fx(-100000, 200000), Fx(200000, 200000), Fx(3000, 10)},
       {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO},
       {3000, 10, 3000, 10},
       1},
      {"open figure filled and outlined across the edge: fill and outline apart",
       kBoth,
       {Fx(-50000, 1000), Fx(2000, 1000), Fx(2000, 3000)},
       {PT_MOVETO, PT_LINETO, PT_LINETO},
       {0, 1000, 2000, 3000},
       2},
  };
  // Page width and height in pixels, standing in for the -1 entries of the table.
  const LONG w = static_cast<LONG>(Record()->pageRecord[0]), h = static_cast<LONG>(Record()->pageRecord[1]);
  StartPage();
  LINEATTRS la{};
  VlmInitLineAttrs(&la, LA_GEOMETRIC, JOIN_MITER, ENDCAP_SQUARE, 20.0f, 10.0f, nullptr, 0);
  for (const Row& r : rows) {
    PATHOBJ* path = Path(r.points, r.kinds);
    // Stays FALSE unless one of the hooks below runs and succeeds.
    BOOL ok = FALSE;
    if (r.hook == kFill) ok = Fill(path, Solid(0));
    if (r.hook == kStroke)
      ok = Hook(vlmdrvxx::kDrvStrokePath)(so, path, Trivial(), nullptr, Solid(0), nullptr, &la, kCopyPen);
    if (r.hook == kBoth)
      ok = Hook(vlmdrvxx::kDrvStrokeAndFillPath)(so, path, Trivial(), nullptr, Solid(0), &la,
                                                            Solid(0x808080), nullptr, kCopyPen, FP_WINDINGMODE);
    EXPECT_TRUE(ok) << r.name;
  }
  // A path wholly off the page is no fault either.
  EXPECT_TRUE(Fill(Path({Fx(-90000, 10), Fx(-80000, 10), Fx(-80000, 500)}, {PT_MOVETO, PT_LINETO, PT_LINETO}),
                   Solid(0)));
  EndPage();
  std::vector<Painted> painted = PaintedPaths(Finish());
  // Index of the row's first path. Paths come back in drawing order, so each row takes its own
  // number of paints and leaves the rest to the next.
  size_t at = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Guards the indexing below when the stream holds fewer paths than the rows call for.
    ASSERT_LE(at + r.paints, painted.size());
    int64_t l = INT64_MAX, t = INT64_MAX, rt = INT64_MIN, b = INT64_MIN;
    // Fill and outline may be separate paths, as in the last row; their points are merged into one
    // set of bounds.
    for (size_t k = at; k < at + r.paints; ++k) {
      for (auto [px, py] : painted[k].points) {
        // Within the 16-bit box around the page.
        EXPECT_GE(px, -32768);
        EXPECT_LE(px, 32767);
        EXPECT_GE(py, -32768);
        EXPECT_LE(py, 32767);
        // The span from the point to the farther side of the page must fit 16 bits as well. With a
        // page 5,000 wide, x = -30,000 would pass the range checks above but fail here, as 5,000 +
        // 30,000 = 35,000.
        EXPECT_LE(std::max(px, int64_t(w)) - std::min(px, int64_t(0)), 32767);
        l = std::min(l, px), t = std::min(t, py), rt = std::max(rt, px), b = std::max(b, py);
      }
    }
    // The bounds have to cover the expected area, not equal it, since a cut may fall some way
    // outside the page.
    EXPECT_LE(l, r.reaches.left);
    EXPECT_LE(t, r.reaches.top);
    EXPECT_GE(rt, r.reaches.right < 0 ? w : r.reaches.right);
    EXPECT_GE(b, r.reaches.bottom < 0 ? h : r.reaches.bottom);
    at += r.paints;
  }
  EXPECT_EQ(painted.size(), at);  // nothing for the path off the page
}

// Two fills on the first page and one on the second, all with the same brush and mode. The repeat
// on the first page must add a PaintPath but no state, while the new page must set the state
// again: three paints, two of each setting.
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

// Two fills share a triangular clip and two more share a rectangle. Each clip must be written when
// it first comes into use and not repeated for the second fill.
TEST_F(DrawRig, ComplexClipSentOnceRectangleClipOnce) {
  StartPage();
  PATHOBJ* shape = Path({Fx(0, 0), Fx(200, 0), Fx(100, 200)}, {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE});
  CLIPOBJ* complex = VlmCreateClipPath(shape, FP_ALTERNATEMODE);
  ASSERT_NE(complex, nullptr);
  clips.push_back(complex);
  // The test depends on this: had the triangle been reduced to a rectangle, the fills would not
  // exercise the complex clip.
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
  // Left, top, right and bottom reach the stream as they were given, with no inset or offset.
  EXPECT_EQ(box->value.ints, (std::vector<int64_t>{5, 6, 300, 400}));
  // Leaving out a repeated clip must not leave out the drawing: all four fills are painted.
  EXPECT_EQ(Count(ops, "PaintPath"), 4u);
}

// White fills, strokes and lines must leave blankMarks at zero, and a black line must then set it.
// The order matters, because the zero check has to come before anything black is drawn.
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
  // Shows that the zero above came from the colour: the same line call in black does leave a mark.
  EXPECT_NE(Record()->blankMarks, 0u) << "a black line left the page blank";
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  // Three white drawings and one black: white ones still go into the stream, they just don't count
  // as marks.
  EXPECT_EQ(Count(ops, "PaintPath"), 4u);
}

// A line across the page and a paint over a clip that reaches far past it
// draw the part on the page; a line wholly off the page draws nothing.
TEST_F(DrawRig, LineToAndPaintPastThePage) {
  const LONG w = static_cast<LONG>(Record()->pageRecord[0]), h = static_cast<LONG>(Record()->pageRecord[1]);
  StartPage();
  auto lineTo = Hook(vlmdrvxx::kDrvLineTo);
  ASSERT_TRUE(lineTo(so, Trivial(), Solid(0), -40000, 10, 40000, 10, nullptr, kCopyPen));
  // Lies above and to the left of the page. The hook still reports success, but the single
  // LinePath counted below shows that nothing was written for it.
  ASSERT_TRUE(lineTo(so, Trivial(), Solid(0), -40000, -50, -30000, -50, nullptr, kCopyPen));
  // Clip bounds are whole pixels, not fixed point, so these values are used without scaling.
  RECTL far{-134217727, -134217727, 134217727, 134217727};
  CLIPOBJ* everything = VlmCreateClipTrivial(&far);
  clips.push_back(everything);
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvPaint)(so, everything, Solid(0), nullptr, kCopyPen));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto lines = OpsNamed(ops, "LinePath");
  auto cursors = OpsNamed(ops, "SetCursor");
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_FALSE(cursors.empty());
  // The paint goes out as a Rectangle, so the last cursor in the stream is the start of the one
  // line drawn.
  const pxl::Attribute* from = cursors.back()->Find(XLA_Point);
  ASSERT_NE(from, nullptr);
  // The start may be cut anywhere from the page's left edge out to the 16-bit limit. Its y must
  // stay 10, as cutting a level line moves its ends only sideways.
  EXPECT_LE(from->value.ints[0], 0);
  EXPECT_GE(from->value.ints[0], -32768);
  EXPECT_EQ(from->value.ints[1], 10);
  // A single line carries its end as an attribute of LinePath, not as embedded points as the
  // filled paths do.
  const pxl::Attribute* to = lines[0]->Find(XLA_EndPoint);
  ASSERT_NE(to, nullptr);
  EXPECT_GE(to->value.ints[0], w);
  EXPECT_LE(to->value.ints[0], 32767);
  auto rects = OpsNamed(ops, "Rectangle");
  ASSERT_EQ(rects.size(), 1u);
  // The paint is cut to exactly the page, unlike the line, whose ends may overshoot it.
  EXPECT_EQ(rects[0]->Find(XLA_BoundingBox)->value.ints, (std::vector<int64_t>{0, 0, w, h}));
}

// The plain case, with nothing to cut: one vertical line, then a paint that fills its clip
// rectangle.
TEST_F(DrawRig, LineToAndPaint) {
  StartPage();
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvLineTo)(so, Trivial(), Solid(0), 10, 10, 10, 500, nullptr, kCopyPen));
  RECTL r{20, 30, 220, 330};
  CLIPOBJ* rect = VlmCreateClipRects(&r, 1);
  clips.push_back(rect);
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvPaint)(so, rect, Solid(0), nullptr, kCopyPen));
  // Without a clip the paint must succeed and write nothing; the count of one Rectangle below
  // belongs to the clipped paint before it.
  EXPECT_TRUE(Hook(vlmdrvxx::kDrvPaint)(so, nullptr, Solid(0), nullptr, kCopyPen));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  // Only the line makes a path here, since the paint uses the Rectangle operator without NewPath
  // ahead of it in this list.
  EXPECT_EQ(PathOps(ops), (std::vector<std::string>{"NewPath", "SetCursor", "LinePath", "PaintPath"}));
  auto pen = OpsNamed(ops, "SetPenWidth");
  ASSERT_FALSE(pen.empty());
  auto rects = OpsNamed(ops, "Rectangle");
  ASSERT_EQ(rects.size(), 1u);
  const pxl::Attribute* box = rects[0]->Find(XLA_BoundingBox);
  ASSERT_NE(box, nullptr);
  // The clip's own corners become the rectangle, right and bottom included unchanged.
  EXPECT_EQ(box->value.ints, (std::vector<int64_t>{20, 30, 220, 330}));
}

}  // namespace

/*
 * Checks the path, rectangle, cursor and clip operators by the bytes they write, the value they
 * return and the page marks they set. Each case gets a new Rig, so no state passes from one to the
 * next. Short outputs are compared as whole hex strings, while long point lists go through the
 * stream reader and are compared point by point. The last test changes a page description and
 * follows the result into the clip rectangle that is written.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"
#include "testsupport/pclxl_reader.h"

using xlgfxtest::Rig;

namespace {

// The points run down a diagonal: (0, 0), (1, -1), (2, -2). With step 1 the last of 128 points is
// (127, -127), which still fits signed bytes, so the byte-length thresholds can be tested without
// a switch to sint16.
std::vector<XLPoint> Points(DWORD n, SHORT step = 1) {
  std::vector<XLPoint> p(n);
  for (DWORD i = 0; i < n; ++i) p[i] = XLPoint{SHORT(i * step), SHORT(-SHORT(i) * step)};
  return p;
}

struct BytesCase {
  const char* name;
  std::function<BOOL(XLGfx*)> emit;
  std::string hex;
  BOOL result;
};

}  // namespace

// Signed boxes are clamped to 16 bits, so -40000 is written as 00 80 and 40000 as FF 7F. The
// unsigned form keeps 40000 as 40 9C and cuts 70000 to FF FF.
TEST(XLPaths, ExactBytes) {
  const XLPoint three[3] = {{1, 2}, {-1, -2}, {300, 400}};
  // 127 and -128 are the ends of the byte range and still go as bytes. In the list below, 200
  // alone makes every coordinate go as sint16, 5 and -5 included.
  const XLPoint rel[2] = {{5, -5}, {127, -128}};
  const XLPoint wide[2] = {{5, -5}, {200, 0}};
  // A cursor position outside sint16 takes two steps, an absolute move to the limit and a relative
  // move for the rest. For -40000 these are -32768 and -7232 (C0 E3); for 40000 they are 32767 and
  // 7233 (41 1C). An axis that is in range stays 0 in the first step and moves fully in the
  // second. The second step is clamped too, so -100000 ends at -65536.
  const std::vector<BytesCase> cases = {
      {"NewPath", [](XLGfx* g) { return XL_NewPath(g); }, "85", TRUE},
      {"CloseSubPath", [](XLGfx* g) { return XL_CloseSubPath(g); }, "84", TRUE},
      {"PaintPath", [](XLGfx* g) { return XL_PaintPath(g); }, "86", TRUE},
      {"LinePath of one point is an EndPoint", [&](XLGfx* g) { return XL_LinePath(g, three + 2, 1); },
       "D3 2C 01 90 01 F8 45 9B", TRUE},
      {"LinePath of three points", [&](XLGfx* g) { return XL_LinePath(g, three, 3); },
       "C1 03 00 F8 4D C0 03 F8 50 9B FB 0C 01 00 02 00 FF FF FE FF 2C 01 90 01", TRUE},
      {"BezierPath of three points", [&](XLGfx* g) { return XL_BezierPath(g, three, 3); },
       "C1 03 00 F8 4D C0 03 F8 50 93 FB 0C 01 00 02 00 FF FF FE FF 2C 01 90 01", TRUE},
      {"LineRelPath, byte points", [&](XLGfx* g) { return XL_LineRelPath(g, rel, 2, XL_POINT_SBYTE); },
       "C1 02 00 F8 4D C0 01 F8 50 9D FB 04 05 FB 7F 80", TRUE},
      {"LineRelPath of one sint16 point", [&](XLGfx* g) { return XL_LineRelPath(g, rel, 1, XL_POINT_SINT16); },
       "C1 01 00 F8 4D C0 03 F8 50 9D FB 04 05 00 FB FF", TRUE},
      {"BezierRelPath, byte points that do not fit go as sint16",
       [&](XLGfx* g) { return XL_BezierRelPath(g, wide, 2, XL_POINT_SBYTE); },
       "C1 02 00 F8 4D C0 03 F8 50 95 FB 08 05 00 FB FF C8 00 00 00", TRUE},
      {"LinePath of no points", [&](XLGfx* g) { return XL_LinePath(g, three, 0); }, "", FALSE},
      {"LineRelPath without points", [&](XLGfx* g) { return XL_LineRelPath(g, nullptr, 2, 1); }, "", FALSE},
      {"RectanglePath", [](XLGfx* g) { return XL_RectanglePath(g, 2, XLBox{10, 20, 300, -4}); },
       "E3 0A 00 14 00 2C 01 FC FF F8 42 A1", TRUE},
      {"RectanglePath of one point writes nothing", [](XLGfx* g) { return XL_RectanglePath(g, 1, XLBox{1, 2, 3, 4}); },
       "", TRUE},
      {"RectanglePath clamps to sint16", [](XLGfx* g) { return XL_RectanglePath(g, 4, XLBox{-40000, 0, 40000, 5}); },
       "E3 00 80 00 00 FF 7F 05 00 F8 42 A1", TRUE},
      {"RectanglePath unsigned", [](XLGfx* g) { return XL_RectanglePathUnsigned(g, XLBox{0, 0, 40000, 70000}, FALSE); },
       "E1 00 00 00 00 40 9C FF FF F8 42 A1", TRUE},
      {"Rectangle", [](XLGfx* g) { return XL_Rectangle(g, XLBox{1, 2, 3, 4}); }, "E3 01 00 02 00 03 00 04 00 F8 42 A0",
       TRUE},
      {"RectangleOrPath picks the path", [](XLGfx* g) { return XL_RectangleOrPath(g, 2, XLBox{1, 2, 3, 4}, TRUE); },
       "E3 01 00 02 00 03 00 04 00 F8 42 A1", TRUE},
      {"RectangleOrPath picks the rectangle",
       [](XLGfx* g) { return XL_RectangleOrPath(g, 2, XLBox{1, 2, 3, 4}, FALSE); },
       "E3 01 00 02 00 03 00 04 00 F8 42 A0", TRUE},
      {"SetCursor", [](XLGfx* g) { return XL_SetCursor(g, 100, -200); }, "D3 64 00 38 FF F8 4C 6B", TRUE},
      {"SetCursor below the range", [](XLGfx* g) { return XL_SetCursor(g, -40000, 10); },
       "D3 00 80 00 00 F8 4C 6B D3 C0 E3 0A 00 F8 4C 6C", TRUE},
      {"SetCursor below on both axes", [](XLGfx* g) { return XL_SetCursor(g, -32769, -40000); },
       "D3 00 80 00 80 F8 4C 6B D3 FF FF C0 E3 F8 4C 6C", TRUE},
      {"SetCursor above the range", [](XLGfx* g) { return XL_SetCursor(g, 10, 40000); },
       "D3 00 00 FF 7F F8 4C 6B D3 0A 00 41 1C F8 4C 6C", TRUE},
      {"SetCursor far below clamps the remainder", [](XLGfx* g) { return XL_SetCursor(g, -100000, 0); },
       "D3 00 80 00 00 F8 4C 6B D3 00 80 00 00 F8 4C 6C", TRUE},
      {"MoveToFirstPoint", [&](XLGfx* g) { return XL_MoveToFirstPoint(g, 3, three); }, "D3 01 00 02 00 F8 4C 6B", TRUE},
      {"MoveToFirstPoint of nothing", [&](XLGfx* g) { return XL_MoveToFirstPoint(g, 0, three); }, "", TRUE},
      {"SetClipReplace", [](XLGfx* g) { return XL_SetClipReplace(g, 0); }, "C0 00 F8 53 62", TRUE},
      {"SetClipIntersect", [](XLGfx* g) { return XL_SetClipIntersect(g, 1); }, "C0 01 F8 53 67", TRUE},
      {"SetClipRectangle", [](XLGfx* g) { return XL_SetClipRectangle(g, 0, XLBox{1, 2, 3, 4}); },
       "E3 01 00 02 00 03 00 04 00 F8 42 C0 00 F8 53 68", TRUE},
      {"SetClipRectangle unsigned", [](XLGfx* g) { return XL_SetClipRectangleUnsigned(g, 1, XLBox{1, 2, 3, 4}); },
       "E1 01 00 02 00 03 00 04 00 F8 42 C0 01 F8 53 68", TRUE},
      {"SetClipToPage", [](XLGfx* g) { return XL_SetClipToPage(g); }, "69", TRUE},
      {"outline callback answers 1", [&](XLGfx* g) { return XL_LinePathCb(g, three + 2, 1, 0); },
       "D3 2C 01 90 01 F8 45 9B", TRUE},
  };
  // The return value is checked apart from the bytes because empty output does not mean failure:
  // LinePath of no points answers FALSE, while a one-point RectanglePath writes nothing and
  // answers TRUE.
  for (const BytesCase& c : cases) {
    Rig rig;
    EXPECT_EQ(c.emit(&rig.g), c.result) << c.name;
    EXPECT_EQ(rig.Take(), c.hex) << c.name;
  }
}

// The one-byte data length holds 63 absolute or 127 byte points.
TEST(XLPaths, EmbeddedLengthThresholds) {
  // An absolute point takes four bytes and a byte point two, so 63 and 127 points give 252 (FC)
  // and 254 (FE), while 64 and 128 both give 256, which needs the 32-bit length.
  struct Case {
    const char* name;
    DWORD points;
    BOOL relative;
    std::string frame;
  } cases[] = {
      {"63 absolute points", 63, FALSE, "FB FC"},
      {"64 absolute points", 64, FALSE, "FA 00 01 00 00"},
      {"127 byte points", 127, TRUE, "FB FE"},
      {"128 byte points", 128, TRUE, "FA 00 01 00 00"},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::vector<XLPoint> p = Points(c.points);
    ASSERT_TRUE(c.relative ? XL_LineRelPath(&rig.g, p.data(), c.points, XL_POINT_SBYTE)
                           : XL_LinePath(&rig.g, p.data(), c.points))
        << c.name;
    const std::string hex = rig.Take();
    ASSERT_GT(hex.size(), 30u);
    // Ten bytes at three characters each, two digits and a space, make the 30 skipped here.
    EXPECT_EQ(hex.substr(30, c.frame.size()), c.frame) << c.name;  // after the ten-byte head
  }
}

// Large lists read back through the stream reader.
TEST(XLPaths, PointsReadBack) {
  // 65535 is the largest count the 16-bit NumberOfPoints can hold.
  for (DWORD n : {1u, 2u, 200u, 65535u}) {
    for (BYTE type : {XL_POINT_SBYTE, XL_POINT_SINT16}) {
      Rig rig;
      std::vector<XLPoint> p = Points(n, type == XL_POINT_SBYTE ? 0 : 3);
      // Replaces the coordinates with x from 0 to 99 and y from 0 to -89. They all fit signed
      // bytes, so the byte request is not widened and the type read back must equal the one asked
      // for.
      for (DWORD i = 0; i < n; ++i) p[i].x = SHORT(i % 100), p[i].y = SHORT(-SHORT(i % 90));
      ASSERT_TRUE(XL_LineRelPath(&rig.g, p.data(), n, type));
      std::vector<pxl::Op> ops;
      size_t consumed = 0, ignored = 0;
      std::string error;
      ASSERT_TRUE(pxl::ParseOps(rig.bytes.data(), rig.bytes.size(), &ops, &consumed, &ignored, &error)) << error;
      ASSERT_EQ(ops.size(), 1u);
      EXPECT_EQ(ops[0].opcode, 0x9D);
      EXPECT_EQ(ops[0].Int(XLA_NumberOfPoints), n);
      EXPECT_EQ(ops[0].Int(XLA_PointType), type);
      const size_t per = type == XL_POINT_SBYTE ? 2 : 4;
      ASSERT_EQ(ops[0].data.size(), n * per);
      // Every 97th point is compared; the size check above covers the length of the whole list.
      // Coordinates are rebuilt low byte first and cast to a signed type, or negative y values
      // would read as large positive ones.
      for (DWORD i = 0; i < n; i += 97) {
        const BYTE* d = ops[0].data.data() + i * per;
        const int x = per == 2 ? int8_t(d[0]) : int16_t(d[0] | d[1] << 8);
        const int y = per == 2 ? int8_t(d[1]) : int16_t(d[2] | d[3] << 8);
        EXPECT_EQ(x, p[i].x) << n << " points, point " << i;
        EXPECT_EQ(y, p[i].y) << n << " points, point " << i;
      }
    }
  }
  Rig rig;
  std::vector<XLPoint> p = Points(2);
  // Only two points stand behind the pointer, so the count must be refused before the list is
  // read, and before any byte goes out.
  EXPECT_FALSE(XL_LinePath(&rig.g, p.data(), 65536)) << "NumberOfPoints is a uint16";
  EXPECT_TRUE(rig.bytes.empty());
}

TEST(XLPaths, BlankPageMarkPerOperator) {
  const XLPoint pts[3] = {{1, 1}, {2, 2}, {3, 3}};
  struct Case {
    const char* name;
    std::function<void(XLGfx*)> op;
    // The whole value of the mark word, so a case also fails if an operator sets a bit other than
    // its own. NewPath sets none, and the unsigned rectangle path sets its bit only when its last
    // argument asks for it.
    DWORD mark;
  } cases[] = {
      {"NewPath", [](XLGfx* g) { XL_NewPath(g); }, 0},
      {"CloseSubPath", [](XLGfx* g) { XL_CloseSubPath(g); }, 0x4},
      {"PaintPath", [](XLGfx* g) { XL_PaintPath(g); }, 0x8},
      {"BezierPath", [&](XLGfx* g) { XL_BezierPath(g, pts, 3); }, 0x20},
      {"LinePath", [&](XLGfx* g) { XL_LinePath(g, pts, 3); }, 0x40},
      {"BezierRelPath", [&](XLGfx* g) { XL_BezierRelPath(g, pts, 3, 1); }, 0x80},
      {"LineRelPath", [&](XLGfx* g) { XL_LineRelPath(g, pts, 3, 1); }, 0x100},
      {"RectanglePath", [](XLGfx* g) { XL_RectanglePath(g, 2, XLBox{0, 0, 1, 1}); }, 0x400},
      {"RectanglePath unsigned, asked", [](XLGfx* g) { XL_RectanglePathUnsigned(g, XLBox{0, 0, 1, 1}, TRUE); }, 0x800},
      {"RectanglePath unsigned, not asked", [](XLGfx* g) { XL_RectanglePathUnsigned(g, XLBox{0, 0, 1, 1}, FALSE); }, 0},
      {"Rectangle", [](XLGfx* g) { XL_Rectangle(g, XLBox{0, 0, 1, 1}); }, 0x1000},
  };
  // Three components, because a Rig built without arguments uses the same job facts as ColourJob.
  const BYTE black[3] = {0, 0, 0};
  for (const Case& c : cases) {
    Rig rig;
    XL_SetBrushSource(&rig.g, black, 0, 0, 0, FALSE);
    c.op(&rig.g);
    EXPECT_EQ(rig.marks, c.mark) << c.name;
    // While the printer-interface library draws, nothing marks the page.
    Rig ui;
    // The context was given this counter's address, so raising it here takes effect at once. The
    // black brush is set as before, which leaves the counter as the only difference.
    ui.ui = 1;
    XL_SetBrushSource(&ui.g, black, 0, 0, 0, FALSE);
    c.op(&ui.g);
    EXPECT_EQ(ui.marks, 0u) << c.name << " during UI drawing";
  }
}

TEST(XLPaths, ClipToPrintable) {
  // The base case has page and output of equal size, no shift and no N-up; each case changes its
  // own copy. 4800 is written as C0 12 and 6600 as C8 19.
  PrintableArea page{};
  page.pageWidth = 4800, page.pageLength = 6600;
  page.outputWidth = 4800, page.outputLength = 6600;
  page.scaleAuto = TRUE;

  // An output width of 2400 halves the page, so the box is 2400 by 3300 (60 09 E4 0C). Under N-up,
  // zoom 50 divides instead: 9600 by 13200 (80 25 90 33). A shift of 100 to the right leaves 4700
  // (5C 12) as the right end, and shifts of -100 and -200 move the left and top ends to 100 and
  // 200. A shift of 5000 would put the right end at -200, which is held at 0.
  struct Case {
    const char* name;
    std::function<void(PrintableArea*)> set;
    std::string hex;
  } cases[] = {
      {"same paper with auto scale: nothing", [](PrintableArea* a) { a->sameAsOutput = TRUE; }, ""},
      {"the page's printable area", [](PrintableArea*) {}, "E1 00 00 00 00 C0 12 C8 19 F8 42 A1 C0 00 F8 53 67"},
      {"a page larger than the output paper is fitted",
       [](PrintableArea* a) { a->outputWidth = 2400, a->outputLength = 6600; },
       "E1 00 00 00 00 60 09 E4 0C F8 42 A1 C0 00 F8 53 67"},
      // Under N-up the cell holds the page's printable area, whatever the
      // output paper: never the output paper's area.
      {"N-up: the page's printable area, not the output paper's",
       [](PrintableArea* a) { a->nupOrBooklet = TRUE, a->outputWidth = 2400, a->outputLength = 3300; },
       "E1 00 00 00 00 C0 12 C8 19 F8 42 A1 C0 00 F8 53 67"},
      {"N-up at a manual zoom of half the fit: twice the page's area",
       [](PrintableArea* a) { a->nupOrBooklet = TRUE, a->scaleAuto = FALSE, a->zoomPercent = 50; },
       "E1 00 00 00 00 80 25 90 33 F8 42 A1 C0 00 F8 53 67"},
      // A page placed alone and shifted: what the shift moves past the
      // sheet's printable area is cut, on its own paper too.
      {"same paper moved right: its right end is cut",
       [](PrintableArea* a) { a->sameAsOutput = TRUE, a->shiftX = 100; },
       "E1 00 00 00 00 5C 12 C8 19 F8 42 A1 C0 00 F8 53 67"},
      {"moved left and up: its left and top ends are cut",
       [](PrintableArea* a) { a->shiftX = -100, a->shiftY = -200; },
       "E1 64 00 C8 00 C0 12 C8 19 F8 42 A1 C0 00 F8 53 67"},
      {"moved past the whole page: an empty area, never a reversed one",
       [](PrintableArea* a) { a->shiftX = 5000; }, "E1 00 00 00 00 00 00 C8 19 F8 42 A1 C0 00 F8 53 67"},
  };
  for (const Case& c : cases) {
    Rig rig;
    PrintableArea a = page;
    c.set(&a);
    // The answer is TRUE even in the first case, where no clip is needed and nothing is written.
    EXPECT_TRUE(Gfx_ClipToPrintable(&rig.g, 0, a));
    EXPECT_EQ(rig.Take(), c.hex) << c.name;
  }
}

// The engine's drawing objects as drivers read them: path records and bounds,
// clip regions and their enumeration, colour translations, transforms, brush
// realisation through a driver's DrvRealizeBrush, line attributes.
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "gdi_bitmap.h"

using vlmtest::TestBitmap;

namespace {

// LTOFX multiplies by 16, so P(5, 1) gives {80, 16}. The low four bits stay clear, and a path
// built from such points keeps PO_ALL_INTEGERS set.
POINTFIX P(LONG x, LONG y) { return POINTFIX{LTOFX(x), LTOFX(y)}; }

// Owns a copy of its points, so a record stays usable after the path it came from has been
// deleted.
struct Record {
  FLONG flags;
  std::vector<POINTFIX> points;
};

// Restarts the path's enumeration on entry, so it can be called repeatedly on one path and gives
// the whole path each time.
std::vector<Record> Enumerate(PATHOBJ* path) {
  std::vector<Record> out;
  PATHOBJ_vEnumStart(path);
  PATHDATA pd;
  BOOL more;
  do {
    // The result says whether further records follow, not whether this one is filled. The last
    // record arrives together with FALSE, so it has to be stored before the loop condition is
    // tested.
    more = PATHOBJ_bEnum(path, &pd);
    // An empty record ends the walk without being stored, so callers can read points[0] of
    // whatever they get.
    if (pd.count == 0) break;
    out.push_back({pd.flags, std::vector<POINTFIX>(pd.pptfx, pd.pptfx + pd.count)});
  } while (more);
  return out;
}

}  // namespace

TEST(PathObj, EnumeratesRecordsByKindWithinSubpaths) {
  // Figure 1: move, two lines, a Bezier, a line, closed. Figure 2: move, Bezier, open.
  POINTFIX pts[] = {P(1, 1), P(5, 1), P(5, 5), P(6, 6), P(7, 7), P(8, 8), P(1, 8),
                    P(20, 20), P(21, 22), P(23, 24), P(25, 26)};
  // Runs parallel to pts, one kind per point. A Bezier takes three PT_BEZIERTO entries and starts
  // at the point before them; PT_CLOSEFIGURE is added to the kind of a figure's last point.
  BYTE kinds[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO | PT_CLOSEFIGURE,
                  PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
  PATHOBJ* path = VlmCreatePath(pts, kinds, 11);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->cCurves, 5u);  // two lines, a Bezier, a line; a Bezier
  EXPECT_EQ(path->fl & PO_BEZIERS, FLONG(PO_BEZIERS));
  EXPECT_EQ(path->fl & PO_ALL_INTEGERS, FLONG(PO_ALL_INTEGERS));
  struct Want {
    FLONG flags;
    ULONG count;
    LONG firstX;
  };
  // A record ends where lines change to Beziers or back, and where a figure ends. The start point
  // travels in the figure's first record, which makes that 3 points for two lines and 4 for one
  // Bezier. The counts 3 + 3 + 1 + 4 give the 11 input points, each once.
  const Want want[] = {
      {PD_BEGINSUBPATH | PD_RESETSTYLE, 3, 1},                       // start + two lines
      {PD_BEZIERS, 3, 6},                                            // the Bezier's three points
      {PD_ENDSUBPATH | PD_CLOSEFIGURE, 1, 1},                        // the last line
      {PD_BEGINSUBPATH | PD_RESETSTYLE | PD_BEZIERS | PD_ENDSUBPATH, 4, 20},  // start + Bezier
  };
  std::vector<Record> got = Enumerate(path);
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].flags, want[i].flags);
    EXPECT_EQ(got[i].points.size(), want[i].count);
    EXPECT_EQ(got[i].points[0].x, LTOFX(want[i].firstX));
  }
  // A second enumeration gives the same again.
  EXPECT_EQ(Enumerate(path).size(), 4u);
  // The bounds are the smallest and largest coordinates among the points: x from 1 to 25, y from 1
  // to 26. Right and bottom are the coordinates of the last point itself, with no extra pixel
  // added.
  RECTFX b;
  PATHOBJ_vGetBounds(path, &b);
  EXPECT_EQ(b.xLeft, LTOFX(1));
  EXPECT_EQ(b.yTop, LTOFX(1));
  EXPECT_EQ(b.xRight, LTOFX(25));
  EXPECT_EQ(b.yBottom, LTOFX(26));
  EngDeletePath(path);
}

TEST(PathObj, BuildersAndBadPointLists) {
  PATHOBJ* path = EngCreatePath();
  // In 28.4 fixed point 0x18 is 1.5 and 0x21 is 2.0625. This one point is enough to clear
  // PO_ALL_INTEGERS, although the points that follow are whole.
  POINTFIX frac{0x18, 0x21};
  EXPECT_TRUE(PATHOBJ_bMoveTo(path, frac));
  POINTFIX two[2] = {P(1, 1), P(2, 2)};
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path, two, 2));  // not a whole Bezier
  EXPECT_TRUE(PATHOBJ_bPolyLineTo(path, two, 2));
  EXPECT_EQ(path->fl & PO_ALL_INTEGERS, 0u);
  // Only the two lines count. The refused Bezier call must have added nothing, and the move is not
  // a curve.
  EXPECT_EQ(path->cCurves, 2u);
  EngDeletePath(path);

  struct Case {
    const char* name;
    std::vector<BYTE> kinds;
  };
  // Each list opens with a valid move, so the refusal comes from the entries after it. A close
  // flag is accepted on the last point of a Bezier but not on its first.
  const Case bad[] = {
      {"unknown kind", {PT_MOVETO, 0x08}},
      {"Bezier pair", {PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO}},
      {"close inside a Bezier", {PT_MOVETO, PT_BEZIERTO | PT_CLOSEFIGURE, PT_BEZIERTO, PT_BEZIERTO}},
  };
  // Four points cover the longest list. They are the same for each case, so the kinds alone decide
  // the result.
  POINTFIX pts[4] = {};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VlmCreatePath(pts, c.kinds.data(), ULONG(c.kinds.size())), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
}

TEST(ClipObj, RegionsFromRectanglesEnumerateInEveryDirection) {
  const RECTL two[] = {{0, 0, 4, 4}, {2, 2, 6, 6}};  // overlapping: three bands
  CLIPOBJ* clip = VlmCreateClipRects(two, 2);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
  // FC_RECT4 promises a driver at most four rectangles; this region has three.
  EXPECT_EQ(clip->iFComplexity, FC_RECT4);
  EXPECT_EQ(clip->iMode, TC_RECTANGLES);
  // In the driver interface a zero here tells the driver not to cache the region.
  EXPECT_NE(clip->iUniq, 0u);
  EXPECT_EQ(clip->rclBounds.right, 6);
  EXPECT_EQ(clip->rclBounds.bottom, 6);
  struct Case {
    ULONG direction;
    std::vector<RECTL> want;
  };
  // The region is cut at each y where its x extent changes. Rows 0 to 2 hold only the first
  // square, x 0 to 4; rows 2 to 4 hold both, joined to x 0 to 6; rows 4 to 6 hold only the second,
  // x 2 to 6. CD_RIGHTUP gives the same bands from the bottom.
  const Case cases[] = {
      {CD_RIGHTDOWN, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
      {CD_RIGHTUP, {{2, 4, 6, 6}, {0, 2, 6, 4}, {0, 0, 4, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    // A limit of 0 asks for the full count. This call also sets the direction and rewinds the
    // enumeration that CLIPOBJ_bEnum continues below.
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, c.direction, 0), 3u);
    // Room for two rectangles per call: two calls.
    struct {
      // The count must come first, directly followed by the rectangles, since CLIPOBJ_bEnum fills
      // the buffer in that layout. The size passed to it covers both parts.
      ULONG c;
      RECTL r[2];
    } buf;
    std::vector<RECTL> got;
    BOOL more;
    do {
      // The first call fills two rectangles and returns TRUE, the second fills one and returns
      // FALSE. So the buffer is emptied before the result is tested, and buf.c counts this call's
      // rectangles only.
      more = CLIPOBJ_bEnum(clip, sizeof(buf), reinterpret_cast<ULONG*>(&buf));
      for (ULONG i = 0; i < buf.c; ++i) got.push_back(buf.r[i]);
    } while (more);
    // Stops the test on a wrong count, because the loop below indexes both lists by the size of
    // got.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].left, c.want[i].left);
      EXPECT_EQ(got[i].top, c.want[i].top);
      EXPECT_EQ(got[i].right, c.want[i].right);
      EXPECT_EQ(got[i].bottom, c.want[i].bottom);
    }
  }
  // The region has three rectangles, more than the limit of 2, so the call answers 0xFFFFFFFF
  // instead of a count.
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 2), 0xFFFFFFFFu);

  // The clip as a path: one closed square per rectangle, and a new clip from
  // that path covers the same pixels.
  PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
  ASSERT_NE(path, nullptr);
  std::vector<Record> recs = Enumerate(path);
  ASSERT_EQ(recs.size(), 3u);
  // Each record both ends and closes its figure, so a square is never split over two records.
  for (const Record& r : recs) EXPECT_EQ(r.flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE), FLONG(PD_ENDSUBPATH | PD_CLOSEFIGURE));
  CLIPOBJ* again = VlmCreateClipPath(path, FP_WINDINGMODE);
  EXPECT_EQ(CLIPOBJ_cEnumStart(again, TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 3u);
  EngDeleteClip(again);
  // The path made from the clip is an object of its own and needs its own delete, as do both
  // clips.
  EngDeletePath(path);
  EngDeleteClip(clip);

  // The same rectangle twice merges into one, so the region is DC_RECT and not DC_COMPLEX.
  const RECTL one[] = {{1, 2, 3, 4}, {1, 2, 3, 4}};
  CLIPOBJ* single = VlmCreateClipRects(one, 2);
  EXPECT_EQ(single->iDComplexity, DC_RECT);
  EXPECT_EQ(single->rclBounds.left, 1);
  EXPECT_EQ(single->rclBounds.bottom, 4);
  EngDeleteClip(single);
}

// Nested squares drawn the same way round: a hole under the alternate rule,
// filled under winding.
TEST(ClipObj, PathRegionsFollowTheFillRule) {
  // Inside the inner square both outlines count. Two crossings are even, so the alternate rule
  // leaves it out; both run the same way, so the winding sum is 2, not zero, and that rule fills
  // it.
  POINTFIX pts[] = {P(0, 0), P(6, 0), P(6, 6), P(0, 6), P(2, 2), P(4, 2), P(4, 4), P(2, 4)};
  BYTE kinds[] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE,
                  PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
  PATHOBJ* path = VlmCreatePath(pts, kinds, 8);
  struct Case {
    ULONG mode;
    ULONG rects;
    BYTE complexity;
  };
  // With the hole there are four rectangles: the full band above it, the pieces to its left and
  // right, and the full band below. Without it the outer square is one rectangle. The fill rule
  // belongs to the clip's creation, so one path serves both cases.
  for (const Case& c : {Case{FP_ALTERNATEMODE, 4, DC_COMPLEX}, Case{FP_WINDINGMODE, 1, DC_RECT}}) {
    SCOPED_TRACE(c.mode);
    CLIPOBJ* clip = VlmCreateClipPath(path, c.mode);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->iDComplexity, c.complexity);
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0), c.rects);
    EXPECT_EQ(clip->rclBounds.right, 6);
    EngDeleteClip(clip);
  }
  EngDeletePath(path);
}

TEST(XlateObj, ClassesAndTranslations) {
  const ULONG four[] = {0x000000, 0x0000FF, 0x00FF00, 0xFFFFFF};  // red in the low byte
  const ULONG two[] = {0x000000, 0xFFFFFF};
  VLM_PALETTE indexed{PAL_INDEXED, 4, four, 0, 0, 0}, mono{PAL_INDEXED, 2, two, 0, 0, 0};
  VLM_PALETTE rgb{PAL_RGB, 0, nullptr, 0, 0, 0}, bgr{PAL_BGR, 0, nullptr, 0, 0, 0};
  // Five bits per colour: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4.
  VLM_PALETTE f555{PAL_BITFIELDS, 0, nullptr, 0x7C00, 0x03E0, 0x001F};
  struct Case {
    const char* name;
    const VLM_PALETTE *src, *dst;
    // Compared as a whole, so a flag that is set in addition fails the case too.
    FLONG flags;
    ULONG in, out;
  };
  // Index 6 wraps to 6 % 4 = 2, green, which reads the same in either byte order. White at index 3
  // is nearest to entry 1 of the two-colour palette. Red 0x7C00 is 31 of 31 and widens to 0xFF in
  // the top byte; green 0xFF narrows to 31, which shifted by 5 is 0x03E0.
  const Case cases[] = {
      {"identity", &bgr, &bgr, XO_TRIVIAL, 0x123456, 0x123456},
      {"red/blue swap", &rgb, &bgr, 0, 0x112233, 0x332211},
      {"swap back", &bgr, &rgb, 0, 0x332211, 0x112233},
      {"table to BGR", &indexed, &bgr, XO_TABLE, 1, 0xFF0000},
      {"table wraps", &indexed, &bgr, XO_TABLE, 6, 0x00FF00},
      {"table to nearest index", &indexed, &mono, XO_TABLE, 3, 1},
      {"bit fields to BGR", &f555, &bgr, 0, 0x7C00, 0xFF0000},
      {"BGR to bit fields", &bgr, &f555, 0, 0x00FF00, 0x03E0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XLATEOBJ* x = VlmCreateXlate(c.src, c.dst);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->flXlate, c.flags);
    EXPECT_EQ(x->iSrcType, c.src->mode);
    EXPECT_EQ(x->iDstType, c.dst->mode);
    EXPECT_EQ(XLATEOBJ_iXlate(x, c.in), c.out);
    // A table translation holds one ready result per source colour, which drivers may read
    // directly. The table has no entries past cEntries, so the index is reduced here as
    // XLATEOBJ_iXlate does it.
    if (c.flags & XO_TABLE) {
      ASSERT_EQ(x->cEntries, c.src->count);
      EXPECT_EQ(x->pulXlate[c.in % x->cEntries], c.out);
    }
    VlmDeleteXlate(x);
  }
  XLATEOBJ* x = VlmCreateXlate(&indexed, &bgr);
  ULONG pal[4];
  // With no buffer the call returns the number of entries, so a caller can size its array before
  // asking again.
  EXPECT_EQ(XLATEOBJ_cGetPalette(x, XO_SRCPALETTE, 0, nullptr), 4u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(x, XO_SRCPALETTE, 4, pal), 4u);
  EXPECT_EQ(pal[1], 0x0000FFu);
  EXPECT_EQ(XLATEOBJ_cGetPalette(x, XO_DESTBITFIELDS, 3, pal), 3u);
  EXPECT_EQ(pal[0], 0xFF0000u);  // red mask of a BGR value
  VlmDeleteXlate(x);
  // A null translation passes the value through unchanged.
  EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 77), 77u);
  // An indexed palette without colours has nothing to translate from, so no object is made.
  VLM_PALETTE broken{PAL_INDEXED, 0, nullptr, 0, 0, 0};
  EXPECT_EQ(VlmCreateXlate(&broken, &bgr), nullptr);

  // From the engine's palettes.
  ULONG colours[2] = {0x0000FF, 0x00FF00};
  HPALETTE hi = EngCreatePalette(PAL_INDEXED, 2, colours, 0, 0, 0), hb = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  XLATEOBJ* fromHandles = VlmCreateXlateFromPalettes(hi, hb);
  ASSERT_NE(fromHandles, nullptr);
  EXPECT_EQ(XLATEOBJ_iXlate(fromHandles, 0), 0xFF0000u);
  EXPECT_EQ(XLATEOBJ_iXlate(fromHandles, 1), 0x00FF00u);
  VlmDeleteXlate(fromHandles);
  EngDeletePalette(hi);
  // Only the first palette has been deleted and hb is still valid, so the null result comes from
  // the dead handle hi.
  EXPECT_EQ(VlmCreateXlateFromPalettes(hi, hb), nullptr);
  EngDeletePalette(hb);
}

TEST(XformObj, ComplexityAndPointMapping) {
  struct Case {
    XFORML m;
    ULONG complexity;
  };
  // The members are eM11, eM12, eM21, eM22, eDx and eDy. Each matrix gets the simplest class that
  // describes it; the last one is a quarter turn, with its values off the diagonal, so neither
  // offset nor scale covers it.
  const Case cases[] = {
      {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
      {{1, 0, 0, 1, 5, -3}, GX_OFFSET},
      {{0.5f, 0, 0, 2, 0, 0}, GX_SCALE},
      {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
  };
  for (const Case& c : cases) {
    XFORMOBJ* x = VlmCreateXform(&c.m);
    XFORML back;
    EXPECT_EQ(XFORMOBJ_iGetXform(x, &back), c.complexity);
    EXPECT_EQ(back.eM11, c.m.eM11);
    VlmDeleteXform(x);
  }
  // Maps x to 2x + 10 and y to 3y + 20. So (1, 1) becomes (12, 23), and (-4, 5) becomes (2, 35).
  XFORML m{2, 0, 0, 3, 10, 20};
  XFORMOBJ* x = VlmCreateXform(&m);
  POINTL in[2] = {{1, 1}, {-4, 5}}, out[2];
  ASSERT_TRUE(XFORMOBJ_bApplyXform(x, XF_LTOL, 2, in, out));
  EXPECT_EQ(out[0].x, 12);
  EXPECT_EQ(out[0].y, 23);
  EXPECT_EQ(out[1].x, 2);
  EXPECT_EQ(out[1].y, 35);
  POINTL roundTrip[2];
  // The inverse takes the offset off before it divides: (2 - 10) / 2 = -4 and (35 - 20) / 3 = 5.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(x, XF_INV_LTOL, 2, out, roundTrip));
  EXPECT_EQ(roundTrip[1].x, -4);
  EXPECT_EQ(roundTrip[1].y, 5);
  POINTFIX fx[1];
  // Whole coordinates go in and fixed point comes out, so the mapped 12 is stored as 192.
  ASSERT_TRUE(XFORMOBJ_bApplyXform(x, XF_LTOFX, 1, in, fx));
  EXPECT_EQ(fx[0].x, LTOFX(12));
  EXPECT_FALSE(XFORMOBJ_bApplyXform(x, 9, 1, in, out));
  VlmDeleteXform(x);
  // The determinant is 0, so no inverse exists and the inverse mapping has to report failure.
  XFORML singular{0, 0, 0, 0, 0, 0};
  XFORMOBJ* s = VlmCreateXform(&singular);
  EXPECT_FALSE(XFORMOBJ_bApplyXform(s, XF_INV_LTOL, 1, in, out));
  VlmDeleteXform(s);
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, nullptr), 0xFFFFFFFFu);
}

namespace {

// A stand-in for a driver's DrvRealizeBrush that records what it was given.
struct RealizeCall {
  // Counts the calls since the last reset; the other results describe only the latest call.
  int calls = 0;
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* xlate = nullptr;
  ULONG hatch = 0;
  // The first byte of each pattern row, copied during the call.
  std::vector<ULONG> patternPixels;
  // Set by the test before the call: what FakeRealize returns once it has its memory.
  BOOL answer = TRUE;
};
// Global because the callback's arguments have no room for a test's own context. Each use starts
// by assigning a fresh RealizeCall, or counts from earlier brushes would remain.
RealizeCall g_realize;

BOOL FakeRealize(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  ++g_realize.calls;
  g_realize.target = target;
  g_realize.pattern = pattern;
  g_realize.xlate = xlate;
  g_realize.hatch = hatch;
  g_realize.patternPixels.clear();
  if (pattern != nullptr) {
    for (LONG y = 0; y < pattern->sizlBitmap.cy; ++y) {
      // pvScan0 is the top row and lDelta is negative for a bottom-up surface, so this reaches row
      // y counted from the top in both layouts.
      const BYTE* row = static_cast<const BYTE*>(pattern->pvScan0) + y * pattern->lDelta;
      // At one bit per pixel and 8 pixels across, this byte is the whole row; at 8 bits it is the
      // leftmost pixel.
      g_realize.patternPixels.push_back(row[0]);
    }
  }
  // The memory is attached to the brush before the answer is given. A refusal therefore leaves a
  // block behind, and BRUSHOBJ_pvGetRbrush must still return null.
  BYTE* mem = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(brush, 56));
  if (mem == nullptr) return FALSE;
  // A mark the test reads back, to prove that the pointer it gets is this block.
  mem[0] = 0x5A;
  return g_realize.answer;
}

}  // namespace

TEST(BrushObj, RealisationGoesThroughTheDriverOnce) {
  TestBitmap target(4, 4, BMF_24BPP);
  struct Case {
    const char* name;
    BRUSHOBJ* (*make)(XLATEOBJ*);
    ULONG hatch;
    bool pattern;
  };
  const ULONG bgfg[] = {0xFFFFFF, 0x0000FF};  // background, foreground
  VLM_PALETTE two{PAL_INDEXED, 2, bgfg, 0, 0, 0}, bgr{PAL_BGR, 0, nullptr, 0, 0, 0};
  XLATEOBJ* x = VlmCreateXlate(&two, &bgr);
  // HS_DDI_MAX is what the driver receives when the brush is not a hatch. The solid brush has no
  // pattern surface either and ignores the translation passed to make.
  const Case cases[] = {
      {"solid", [](XLATEOBJ*) { return VlmCreateSolidBrush(0x00FF00, RGB(0, 0xFF, 0)); }, HS_DDI_MAX, false},
      {"cross hatch", [](XLATEOBJ* xl) { return VlmCreateHatchBrush(HS_CROSS, xl); }, HS_CROSS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_realize = RealizeCall{};
    BRUSHOBJ* brush = c.make(x);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), nullptr);  // not bound to a driver yet
    // Binding only stores the callback and the target; the driver is first called by the
    // BRUSHOBJ_pvGetRbrush below.
    ASSERT_TRUE(VlmBindBrush(brush, FakeRealize, target.so));
    BYTE* r = static_cast<BYTE*>(BRUSHOBJ_pvGetRbrush(brush));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0], 0x5A);
    EXPECT_EQ(brush->pvRbrush, r);
    // The second request gets the stored realisation, which is why the call count is still 1.
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush), r);
    EXPECT_EQ(g_realize.calls, 1);
    EXPECT_EQ(g_realize.target, target.so);
    EXPECT_EQ(g_realize.hatch, c.hatch);
    EXPECT_EQ(g_realize.pattern != nullptr, c.pattern);
    if (c.pattern) {
      EXPECT_EQ(g_realize.pattern->iBitmapFormat, ULONG(BMF_1BPP));
      EXPECT_EQ(g_realize.pattern->sizlBitmap.cx, 8);
      // The highest bit is the leftmost pixel, so 0x10 is column 3. The cross is a vertical line
      // in column 3 and a full horizontal one, 0xFF, in row 3.
      const std::vector<ULONG> cross = {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10};
      EXPECT_EQ(g_realize.patternPixels, cross);
      ASSERT_NE(g_realize.xlate, nullptr);
      EXPECT_EQ(XLATEOBJ_iXlate(g_realize.xlate, 1), 0xFF0000u);  // foreground: red
      // 0xFFFFFFFF marks a brush that has no single colour; a driver must then use its
      // realisation.
      EXPECT_EQ(brush->iSolidColor, 0xFFFFFFFFu);
      EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(brush), 0xFFFFFFFFu);
    } else {
      // iSolidColor is the first argument, the pixel value for the target, and the brush colour
      // below is the second, an RGB value.
      EXPECT_EQ(brush->iSolidColor, 0x00FF00u);
      EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(brush), ULONG(RGB(0, 0xFF, 0)));
    }
    VlmDeleteBrush(brush);
  }
  // A driver that refuses leaves the brush unrealised and asks again next time.
  g_realize = RealizeCall{};
  // Has to follow the reset, which puts the answer back to TRUE.
  g_realize.answer = FALSE;
  BRUSHOBJ* refused = VlmCreateSolidBrush(1, 0);
  VlmBindBrush(refused, FakeRealize, target.so);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(refused), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(refused), nullptr);
  EXPECT_EQ(g_realize.calls, 2);
  VlmDeleteBrush(refused);
  VlmDeleteXlate(x);
}

TEST(BrushObj, PatternBrushKeepsItsOwnCopy) {
  TestBitmap pattern(8, 8, BMF_8BPP, false);
  // Each pixel gets its own value, 0 to 63, so a single read shows which position it came from.
  for (LONG y = 0; y < 8; ++y)
    for (LONG x = 0; x < 8; ++x) pattern.Set(x, y, y * 8 + x);
  BRUSHOBJ* brush = VlmCreatePatternBrush(pattern.so, nullptr, nullptr);
  ASSERT_NE(brush, nullptr);
  pattern.Fill(0);  // the brush must not depend on the caller's bitmap
  g_realize = RealizeCall{};
  TestBitmap target(1, 1, BMF_24BPP);
  VlmBindBrush(brush, FakeRealize, target.so);
  ASSERT_NE(BRUSHOBJ_pvGetRbrush(brush), nullptr);
  ASSERT_NE(g_realize.pattern, nullptr);
  EXPECT_EQ(g_realize.pattern->lDelta < 0, true);  // bottom-up as given
  EXPECT_EQ(g_realize.hatch, ULONG(HS_DDI_MAX));
  EXPECT_EQ(g_realize.patternPixels[3], 24u);      // first pixel of row 3
  // The engine paints with the copy too.
  TestBitmap dst(8, 8, BMF_8BPP);
  RECTL rect{0, 0, 8, 8};
  // 0xF0F0 copies the brush alone, in foreground and background, so the call needs neither source
  // nor mask.
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, brush, nullptr, 0xF0F0));
  // 6 * 8 + 5 = 53, so the brush is aligned to the target's corner and its rows are the right way
  // up.
  EXPECT_EQ(dst.Get(5, 6), 53u);
  VlmDeleteBrush(brush);
  // The mask is 4 by 4 and the pattern 8 by 8; sizes that differ are refused.
  TestBitmap wrongMask(4, 4, BMF_1BPP);
  EXPECT_EQ(VlmCreatePatternBrush(pattern.so, wrongMask.so, nullptr), nullptr);
}

TEST(PenLineAttrs, GeometricAndCosmetic) {
  FLOAT_LONG style[2];
  style[0].e = 3.5f;
  style[1].e = 1.0f;
  LINEATTRS la;
  // LA_STYLED is not passed in; it is added because the style array has entries.
  VlmInitLineAttrs(&la, LA_GEOMETRIC, JOIN_MITER, ENDCAP_SQUARE, 2.9f, 10.0f, style, 2);
  EXPECT_EQ(la.fl, FLONG(LA_GEOMETRIC | LA_STYLED));
  EXPECT_FLOAT_EQ(la.elWidth.e, 2.9f);
  EXPECT_EQ(la.cstyle, 2u);
  // The pointer itself is stored, not a copy, so the array must live as long as the attributes are
  // used.
  EXPECT_EQ(la.pstyle, style);
  // Without LA_GEOMETRIC the width goes into the integer member, 3.0f as 3. The same structure is
  // filled again, so the old style and its flag must be cleared.
  VlmInitLineAttrs(&la, 0, JOIN_BEVEL, ENDCAP_BUTT, 3.0f, 0, nullptr, 0);
  EXPECT_EQ(la.fl, 0u);
  EXPECT_EQ(la.elWidth.l, 3);
  EXPECT_EQ(la.pstyle, nullptr);
}

// The engine's raster services on memory bitmaps: the pixels they produce are
// what the driver sends as images, so these tests check them exactly.
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gdi_bitmap.h"

using vlmtest::TestBitmap;

namespace {

const ULONG kFormats[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};

// Pixel values with varied bits, cut to the format's width by the caller.
ULONG Pattern(int i) {
  static const ULONG values[] = {0x00000000, 0xFFFFFFFF, 0xA5C3F00F, 0x5A3C0FF0, 0x12345678, 0xEDCBA987};
  return values[i % 6];
}

struct RopCase {
  const char* name;
  ULONG rop3;
  std::function<ULONG(ULONG p, ULONG s, ULONG d)> expect;
};

const RopCase kRops[] = {
    {"SRCCOPY", 0xCC, [](ULONG, ULONG s, ULONG) { return s; }},
    {"SRCPAINT", 0xEE, [](ULONG, ULONG s, ULONG d) { return s | d; }},
    {"SRCAND", 0x88, [](ULONG, ULONG s, ULONG d) { return s & d; }},
    {"SRCINVERT", 0x66, [](ULONG, ULONG s, ULONG d) { return s ^ d; }},
    {"PATCOPY", 0xF0, [](ULONG p, ULONG, ULONG) { return p; }},
    {"PATINVERT", 0x5A, [](ULONG p, ULONG, ULONG d) { return p ^ d; }},
    {"DSTINVERT", 0x55, [](ULONG, ULONG, ULONG d) { return ~d; }},
    {"BLACKNESS", 0x00, [](ULONG, ULONG, ULONG) { return 0u; }},
    {"WHITENESS", 0xFF, [](ULONG, ULONG, ULONG) { return ~0u; }},
    {"SourceSelectsDest_B8", 0xB8, [](ULONG p, ULONG s, ULONG d) { return (s & d) | (~s & p); }},
    {"SourceSelectsPattern_E2", 0xE2, [](ULONG p, ULONG s, ULONG d) { return (s & p) | (~s & d); }},
    {"NOTSRCERASE", 0x11, [](ULONG, ULONG s, ULONG d) { return ~(s | d); }},
    {"MERGEPAINT", 0xBB, [](ULONG, ULONG s, ULONG d) { return ~s | d; }},
    {"PSDPxax_generic", 0xB8 ^ 0x01, [](ULONG p, ULONG s, ULONG d) {
       return ((s & d) | (~s & p)) ^ (~p & ~s & ~d);  // 0xB9: 0xB8 plus the all-zero minterm
     }},
};

}  // namespace

// Every ROP the driver uses, on every format, top-down and bottom-up, with a
// source offset and a solid brush: each target pixel is the ROP of its own
// pattern, source and destination values; pixels outside the rectangle stay.
TEST(EngBitBlt, RopTableAcrossFormatsAndOrientations) {
  for (ULONG format : kFormats) {
    for (bool top : {true, false}) {
      for (const RopCase& rc : kRops) {
        SCOPED_TRACE(std::string(rc.name) + " format " + std::to_string(format) + (top ? " top-down" : " bottom-up"));
        TestBitmap dst(8, 3, format, top), src(9, 4, format, !top);
        for (LONG y = 0; y < 3; ++y)
          for (LONG x = 0; x < 8; ++x) dst.Set(x, y, Pattern(x + y) & dst.Mask());
        for (LONG y = 0; y < 4; ++y)
          for (LONG x = 0; x < 9; ++x) src.Set(x, y, Pattern(x * 3 + y + 1) & src.Mask());
        const ULONG brushColor = 0x5AC3A53C & dst.Mask();
        BRUSHOBJ* brush = VlmCreateSolidBrush(brushColor, 0);
        RECTL rect{1, 1, 7, 3};
        POINTL srcPt{2, 1};
        std::vector<ULONG> before;
        for (LONG y = 0; y < 3; ++y)
          for (LONG x = 0; x < 8; ++x) before.push_back(dst.Get(x, y));
        ROP4 rop4 = rc.rop3 | (rc.rop3 << 8);
        ASSERT_TRUE(EngBitBlt(dst.so, src.so, nullptr, nullptr, nullptr, &rect, &srcPt, nullptr, brush, nullptr, rop4));
        for (LONG y = 0; y < 3; ++y) {
          for (LONG x = 0; x < 8; ++x) {
            ULONG d = before[size_t(y * 8 + x)];
            bool inside = x >= 1 && x < 7 && y >= 1;
            ULONG want = inside ? rc.expect(brushColor, src.Get(x + 1, y), d) & dst.Mask() : d;
            ASSERT_EQ(dst.Get(x, y), want) << "pixel " << x << "," << y;
          }
        }
        VlmDeleteBrush(brush);
      }
    }
  }
}

// ROP4 0xAACC: the source lands where the mask is 1; the rest keeps its pixels.
TEST(EngBitBlt, MaskSelectsForegroundAndBackground) {
  TestBitmap dst(8, 1, BMF_8BPP), src(8, 1, BMF_8BPP), mask(8, 1, BMF_1BPP);
  dst.Fill(7);
  src.Fill(200);
  for (LONG x = 0; x < 8; ++x) mask.Set(x + 0, 0, x % 3 == 0);
  RECTL rect{0, 0, 8, 1};
  POINTL zero{0, 0};
  ASSERT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &rect, &zero, &zero, nullptr, nullptr, 0xAACC));
  for (LONG x = 0; x < 8; ++x) EXPECT_EQ(dst.Get(x, 0), x % 3 == 0 ? 200u : 7u) << x;
  // Reversed: the background operation (source) where the mask is 0.
  dst.Fill(7);
  ASSERT_TRUE(EngBitBlt(dst.so, src.so, mask.so, nullptr, nullptr, &rect, &zero, &zero, nullptr, nullptr, 0xCCAA));
  for (LONG x = 0; x < 8; ++x) EXPECT_EQ(dst.Get(x, 0), x % 3 == 0 ? 7u : 200u) << x;
}

// Clipping: a rectangle clip, a complex clip from rectangles and a clip from a
// path; exactly the region's pixels are painted.
TEST(EngBitBlt, PaintsExactlyTheClipRegion) {
  struct Case {
    const char* name;
    std::function<CLIPOBJ*()> make;
    std::function<bool(LONG, LONG)> inside;
  };
  const RECTL lShape[] = {{1, 1, 4, 6}, {1, 4, 8, 6}};
  const Case cases[] = {
      {"rect", [] { RECTL r{2, 3, 5, 9}; return VlmCreateClipRects(&r, 1); },
       [](LONG x, LONG y) { return x >= 2 && x < 5 && y >= 3 && y < 9; }},
      {"L-shape", [&] { return VlmCreateClipRects(lShape, 2); },
       [](LONG x, LONG y) { return (x >= 1 && x < 4 && y >= 1 && y < 6) || (x >= 1 && x < 8 && y >= 4 && y < 6); }},
      {"triangle path",
       [] {
         POINTFIX pts[] = {{0, 0}, {LTOFX(8), 0}, {0, LTOFX(8)}};
         BYTE kinds[] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
         PATHOBJ* path = VlmCreatePath(pts, kinds, 3);
         CLIPOBJ* c = VlmCreateClipPath(path, FP_ALTERNATEMODE);
         EngDeletePath(path);
         return c;
       },
       // Pixel centres (x + 0.5, y + 0.5) inside x + y < 8.
       [](LONG x, LONG y) { return x + y + 1 < 8; }},
      {"trivial", [] { return VlmCreateClipTrivial(nullptr); }, [](LONG, LONG) { return true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool top : {true, false}) {
      TestBitmap dst(10, 10, BMF_8BPP, top);
      CLIPOBJ* clip = c.make();
      ASSERT_NE(clip, nullptr);
      BRUSHOBJ* brush = VlmCreateSolidBrush(9, 0);
      RECTL rect{0, 0, 10, 10};
      ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, clip, nullptr, &rect, nullptr, nullptr, brush, nullptr, 0xF0F0));
      for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 10; ++x) ASSERT_EQ(dst.Get(x, y), c.inside(x, y) ? 9u : 0u) << x << "," << y;
      VlmDeleteBrush(brush);
      EngDeleteClip(clip);
    }
  }
}

// Translation during a transfer: a one-bit source through its palette onto a
// 24-bit target, and RGB to BGR byte order.
TEST(EngBitBlt, TranslatesSourceColours) {
  TestBitmap src(4, 1, BMF_1BPP), dst(4, 1, BMF_24BPP);
  src.Set(1, 0, 1);
  src.Set(3, 0, 1);
  const ULONG mono[] = {0x0000FF /* red */, 0xFF0000 /* blue */};
  VLM_PALETTE srcPal{PAL_INDEXED, 2, mono, 0, 0, 0}, dstPal{PAL_BGR, 0, nullptr, 0, 0, 0};
  XLATEOBJ* x = VlmCreateXlate(&srcPal, &dstPal);
  RECTL rect{0, 0, 4, 1};
  POINTL zero{0, 0};
  ASSERT_TRUE(EngCopyBits(dst.so, src.so, nullptr, x, &rect, &zero));
  EXPECT_EQ(dst.Get(0, 0), 0xFF0000u);  // red in a BGR pixel value
  EXPECT_EQ(dst.Get(1, 0), 0x0000FFu);
  VlmDeleteXlate(x);

  TestBitmap rgb(1, 1, BMF_32BPP), bgr(1, 1, BMF_32BPP);
  rgb.Set(0, 0, 0x00332211);
  VLM_PALETTE pRgb{PAL_RGB, 0, nullptr, 0, 0, 0};
  XLATEOBJ* swap = VlmCreateXlate(&pRgb, &dstPal);
  RECTL one{0, 0, 1, 1};
  ASSERT_TRUE(EngCopyBits(bgr.so, rgb.so, nullptr, swap, &one, &zero));
  EXPECT_EQ(bgr.Get(0, 0), 0x00112233u);
  VlmDeleteXlate(swap);
}

// A move within one bitmap copies the original pixels even where source and
// target overlap.
TEST(EngBitBlt, OverlappingMoveWithinOneBitmap) {
  TestBitmap bm(6, 1, BMF_8BPP);
  for (LONG x = 0; x < 6; ++x) bm.Set(x, 0, 10 + x);
  RECTL rect{1, 0, 6, 1};
  POINTL from{0, 0};
  ASSERT_TRUE(EngCopyBits(bm.so, bm.so, nullptr, nullptr, &rect, &from));
  const ULONG want[] = {10, 10, 11, 12, 13, 14};
  for (LONG x = 0; x < 6; ++x) EXPECT_EQ(bm.Get(x, 0), want[x]) << x;
}

// Only what exists of the source is transferred, and nothing outside the
// target is touched (the sanitizers watch the reads and writes).
TEST(EngBitBlt, SourceAndTargetEdgesBoundTheTransfer) {
  TestBitmap dst(5, 5, BMF_24BPP), src(3, 3, BMF_24BPP);
  src.Fill(0x123456);
  RECTL rect{-2, -2, 9, 9};
  POINTL at{-1, 0};
  ASSERT_TRUE(EngCopyBits(dst.so, src.so, nullptr, nullptr, &rect, &at));
  for (LONG y = 0; y < 5; ++y) {
    for (LONG x = 0; x < 5; ++x) {
      // Target pixel (x, y) reads source (x + 1, y + 2).
      bool fromSource = x + 1 >= 0 && x + 1 < 3 && y + 2 < 3;
      EXPECT_EQ(dst.Get(x, y), fromSource ? 0x123456u : 0u) << x << "," << y;
    }
  }
}

// A hatch brush paints its 8 x 8 tile aligned at the brush origin, its lines
// in the foreground (index 1) colour.
TEST(EngBitBlt, HatchBrushTileFollowsTheOrigin) {
  const ULONG fgbg[] = {0xFFFFFF, 0x000000};  // background, foreground
  VLM_PALETTE hatchPal{PAL_INDEXED, 2, fgbg, 0, 0, 0}, dstPal{PAL_BGR, 0, nullptr, 0, 0, 0};
  XLATEOBJ* x = VlmCreateXlate(&hatchPal, &dstPal);
  BRUSHOBJ* brush = VlmCreateHatchBrush(HS_HORIZONTAL, x);
  VlmDeleteXlate(x);  // the brush keeps its own copy
  TestBitmap dst(16, 16, BMF_24BPP);
  RECTL rect{0, 0, 16, 16};
  POINTL origin{0, 2};
  ASSERT_TRUE(EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, brush, &origin, 0xF0F0));
  for (LONG y = 0; y < 16; ++y) {
    // The horizontal hatch's line is row 3 of the tile: target rows 5 and 13.
    ULONG want = (y % 8 == 5) ? 0x000000 : 0xFFFFFF;
    for (LONG xx = 0; xx < 16; ++xx) ASSERT_EQ(dst.Get(xx, y), want) << xx << "," << y;
  }
  VlmDeleteBrush(brush);
}

TEST(EngBitBlt, RefusesWhatItCannotDraw) {
  TestBitmap dst(4, 4, BMF_8BPP);
  RECTL rect{0, 0, 4, 4};
  struct Case {
    const char* name;
    std::function<BOOL()> call;
    DWORD error;
  };
  HSURF dev = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(1), SIZEL{4, 4}, BMF_24BPP);
  SURFOBJ* devObj = EngLockSurface(dev);
  BRUSHOBJ* solid = VlmCreateSolidBrush(1, 0);
  const Case cases[] = {
      {"no target", [&] { return EngBitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, solid, nullptr, 0xF0F0); }, ERROR_INVALID_PARAMETER},
      {"source missing", [&] { return EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0xCCCC); }, ERROR_INVALID_PARAMETER},
      {"brush missing", [&] { return EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, 0xF0F0); }, ERROR_INVALID_PARAMETER},
      {"mask missing", [&] { return EngBitBlt(dst.so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, solid, nullptr, 0xAAF0); }, ERROR_INVALID_PARAMETER},
      {"device target", [&] { return EngBitBlt(devObj, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, solid, nullptr, 0xF0F0); }, ERROR_NOT_SUPPORTED},
      {"device source", [&] { POINTL p{0, 0}; return EngCopyBits(dst.so, devObj, nullptr, nullptr, &rect, &p); }, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(c.call());
    EXPECT_EQ(GetLastError(), c.error);
  }
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, y), 0u);
  VlmDeleteBrush(solid);
  EngUnlockSurface(devObj);
  EngDeleteSurface(dev);
}

TEST(EngEraseSurface, FillsTheRectangleWithinTheBitmap) {
  for (ULONG format : kFormats) {
    TestBitmap bm(9, 4, format, false);
    RECTL rect{3, -1, 20, 2};
    ASSERT_TRUE(EngEraseSurface(bm.so, &rect, 0xFFFFFFFF));
    for (LONG y = 0; y < 4; ++y)
      for (LONG x = 0; x < 9; ++x) ASSERT_EQ(bm.Get(x, y), (x >= 3 && y < 2) ? bm.Mask() : 0u) << format;
  }
}

// COLORONCOLOR: every target pixel takes the source pixel under its centre;
// a reversed extent mirrors.
TEST(EngStretchBlt, ColorOnColorIsExactAndMirrors) {
  // Source 3 x 2, values 10 * row + column.
  TestBitmap src(3, 2, BMF_8BPP, false);
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 3; ++x) src.Set(x, y, 10 * y + x);
  struct Case {
    const char* name;
    RECTL target, source;
    LONG w, h;
    std::vector<ULONG> want;  // rows of the w x h target, top first
  };
  const Case cases[] = {
      {"double", {0, 0, 6, 4}, {0, 0, 3, 2}, 6, 4,
       {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 10, 10, 11, 11, 12, 12, 10, 10, 11, 11, 12, 12}},
      {"same size", {0, 0, 3, 2}, {0, 0, 3, 2}, 3, 2, {0, 1, 2, 10, 11, 12}},
      {"mirror x", {3, 0, 0, 2}, {0, 0, 3, 2}, 3, 2, {2, 1, 0, 12, 11, 10}},
      {"mirror y", {0, 2, 3, 0}, {0, 0, 3, 2}, 3, 2, {10, 11, 12, 0, 1, 2}},
      {"mirror source x", {0, 0, 3, 2}, {3, 0, 0, 2}, 3, 2, {2, 1, 0, 12, 11, 10}},
      {"both reversed is upright", {3, 0, 0, 2}, {3, 0, 0, 2}, 3, 2, {0, 1, 2, 10, 11, 12}},
      {"shrink takes centres", {0, 0, 1, 1}, {0, 0, 3, 2}, 1, 1, {11}},
      {"part of source", {0, 0, 2, 1}, {1, 1, 3, 2}, 2, 1, {11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBitmap dst(c.w, c.h, BMF_8BPP);
    dst.Fill(99);
    RECTL t = c.target, s = c.source;
    ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &t, &s, nullptr, COLORONCOLOR));
    for (LONG y = 0; y < c.h; ++y)
      for (LONG x = 0; x < c.w; ++x) EXPECT_EQ(dst.Get(x, y), c.want[size_t(y * c.w + x)]) << x << "," << y;
  }
}

// HALFTONE on a colour target averages what a target pixel covers: a black
// and white checkerboard halved becomes mid-grey; enlarging repeats pixels.
TEST(EngStretchBlt, HalftoneAveragesWhenShrinking) {
  TestBitmap src(4, 4, BMF_24BPP), dst(2, 2, BMF_24BPP);
  for (LONG y = 0; y < 4; ++y)
    for (LONG x = 0; x < 4; ++x) src.Set(x, y, (x + y) % 2 ? 0xFFFFFF : 0x000000);
  RECTL t{0, 0, 2, 2}, s{0, 0, 4, 4};
  ASSERT_TRUE(EngStretchBlt(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &t, &s, nullptr, HALFTONE));
  for (LONG y = 0; y < 2; ++y) {
    for (LONG x = 0; x < 2; ++x) {
      ULONG v = dst.Get(x, y);
      EXPECT_NEAR(double(v & 0xFF), 128.0, 1.0);
      EXPECT_EQ(v & 0xFF, (v >> 8) & 0xFF);
      EXPECT_EQ(v & 0xFF, (v >> 16) & 0xFF);
    }
  }
  TestBitmap big(8, 8, BMF_24BPP);
  RECTL tb{0, 0, 8, 8};
  ASSERT_TRUE(EngStretchBlt(big.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &tb, &s, nullptr, HALFTONE));
  EXPECT_EQ(big.Get(0, 0), 0u);
  EXPECT_EQ(big.Get(2, 0), 0xFFFFFFu);
}

// The clip and a mask apply to stretched pixels as to plain transfers.
TEST(EngStretchBlt, ClipAndMaskLimitTheTarget) {
  TestBitmap src(2, 1, BMF_8BPP), mask(2, 1, BMF_1BPP), dst(4, 2, BMF_8BPP);
  src.Set(0, 0, 5);
  src.Set(1, 0, 6);
  mask.Set(1, 0, 1);
  RECTL clipRect{0, 0, 4, 1};
  CLIPOBJ* clip = VlmCreateClipRects(&clipRect, 1);
  RECTL t{0, 0, 4, 2}, s{0, 0, 2, 1};
  POINTL mp{0, 0};
  ASSERT_TRUE(EngStretchBlt(dst.so, src.so, mask.so, clip, nullptr, nullptr, nullptr, &t, &s, &mp, COLORONCOLOR));
  const ULONG want[] = {0, 0, 6, 6, 0, 0, 0, 0};
  for (LONG y = 0; y < 2; ++y)
    for (LONG x = 0; x < 4; ++x) EXPECT_EQ(dst.Get(x, y), want[y * 4 + x]) << x << "," << y;
  EngDeleteClip(clip);
}

// EngStretchBltROP combines the stretched source with the brush and target.
TEST(EngStretchBltROP, AppliesTheRopAfterStretching) {
  TestBitmap src(1, 1, BMF_8BPP), dst(3, 1, BMF_8BPP);
  src.Set(0, 0, 0x0F);
  dst.Fill(0x3C);
  BRUSHOBJ* brush = VlmCreateSolidBrush(0xF0, 0);
  RECTL t{0, 0, 2, 1}, s{0, 0, 1, 1};
  ASSERT_TRUE(EngStretchBltROP(dst.so, src.so, nullptr, nullptr, nullptr, nullptr, nullptr, &t, &s, nullptr,
                               COLORONCOLOR, brush, 0xB8B8));
  // 0xB8: where the source bit is 1 the target's, else the brush's.
  ULONG want = (0x0F & 0x3C) | (~0x0Fu & 0xF0);
  EXPECT_EQ(dst.Get(0, 0), want);
  EXPECT_EQ(dst.Get(1, 0), want);
  EXPECT_EQ(dst.Get(2, 0), 0x3Cu);
  VlmDeleteBrush(brush);
}

TEST(EngGradientFill, RectanglesShadeFromVertexToVertex) {
  TRIVERTEX v[2] = {{0, 0, 0x0000, 0x8000, 0xFF00, 0}, {8, 4, 0xFF00, 0x8000, 0x0000, 0}};
  GRADIENT_RECT mesh{0, 1};
  for (ULONG mode : {ULONG(GRADIENT_FILL_RECT_H), ULONG(GRADIENT_FILL_RECT_V)}) {
    SCOPED_TRACE(mode);
    TestBitmap dst(10, 6, BMF_24BPP);
    ASSERT_TRUE(EngGradientFill(dst.so, nullptr, nullptr, v, 2, &mesh, 1, nullptr, nullptr, mode));
    // The first vertex's line has its colour exactly (blue full, green half).
    EXPECT_EQ(dst.Get(0, 0), 0x0080FFu);
    for (LONG y = 0; y < 6; ++y) {
      for (LONG x = 0; x < 10; ++x) {
        ULONG p = dst.Get(x, y);
        if (x >= 8 || y >= 4) {
          EXPECT_EQ(p, 0u) << "outside " << x << "," << y;
          continue;
        }
        LONG pos = mode == GRADIENT_FILL_RECT_H ? x : y, span = mode == GRADIENT_FILL_RECT_H ? 8 : 4;
        ULONG red = (p >> 16) & 0xFF, blue = p & 0xFF;
        EXPECT_EQ(red, ULONG(0xFF00 * pos / span) >> 8) << x << "," << y;
        EXPECT_EQ(blue, ULONG(0xFF00 - 0xFF00 * pos / span) >> 8) << x << "," << y;
        EXPECT_EQ((p >> 8) & 0xFF, 0x80u);
      }
    }
  }
}

TEST(EngGradientFill, TrianglesTakeVertexColoursAndStayInside) {
  TRIVERTEX v[3] = {{0, 0, 0xFF00, 0, 0, 0}, {30, 0, 0, 0xFF00, 0, 0}, {0, 30, 0, 0, 0xFF00, 0}};
  GRADIENT_TRIANGLE tri{0, 1, 2};
  TestBitmap dst(32, 32, BMF_32BPP, false);
  ASSERT_TRUE(EngGradientFill(dst.so, nullptr, nullptr, v, 3, &tri, 1, nullptr, nullptr, GRADIENT_FILL_TRIANGLE));
  EXPECT_EQ(dst.Get(0, 0), 0xFF0000u);  // the first vertex: red
  // Near the other vertices their colour dominates.
  ULONG nearGreen = dst.Get(28, 1), nearBlue = dst.Get(1, 28);
  EXPECT_GT((nearGreen >> 8) & 0xFF, 0xD0u);
  EXPECT_GT(nearBlue & 0xFF, 0xD0u);
  // Inside: the channels share the full intensity (barycentric weights sum to one).
  ULONG mid = dst.Get(10, 10);
  ULONG sum = ((mid >> 16) & 0xFF) + ((mid >> 8) & 0xFF) + (mid & 0xFF);
  EXPECT_NEAR(double(sum), 255.0, 3.0);
  // The hypotenuse x + y = 30 belongs to a right edge: not painted; beyond it nothing.
  EXPECT_EQ(dst.Get(15, 15), 0u);
  EXPECT_EQ(dst.Get(31, 31), 0u);
  EXPECT_NE(dst.Get(14, 15), 0u);
}

// The shading by its definition, one pixel at a time: each channel of a
// rectangle is the first vertex's plus the difference times the position over
// the span; of a triangle the barycentric sum over twice its area, truncated;
// a triangle holds the pixels inside its edges and on its top and left edges.
ULONG ReferenceGradient(const TRIVERTEX* v, const ULONG* mesh, ULONG mode, LONG x, LONG y) {
  auto rgb = [](const int64_t c[3]) {
    return ULONG(c[0] >> 8 & 0xFF) << 16 | ULONG(c[1] >> 8 & 0xFF) << 8 | ULONG(c[2] >> 8 & 0xFF);
  };
  auto channels = [](const TRIVERTEX& t, int64_t c[3]) { c[0] = t.Red, c[1] = t.Green, c[2] = t.Blue; };
  if (mode != GRADIENT_FILL_TRIANGLE) {
    const TRIVERTEX &a = v[mesh[0]], &b = v[mesh[1]];
    if (x < std::min(a.x, b.x) || x >= std::max(a.x, b.x) || y < std::min(a.y, b.y) || y >= std::max(a.y, b.y))
      return 0;
    const bool h = mode == GRADIENT_FILL_RECT_H;
    const int64_t pos = h ? x - a.x : y - a.y, span = h ? b.x - a.x : b.y - a.y;
    int64_t ca[3], cb[3], c[3];
    channels(a, ca), channels(b, cb);
    for (int k = 0; k < 3; ++k) c[k] = ca[k] + (cb[k] - ca[k]) * pos / span;
    return rgb(c);
  }
  TRIVERTEX t[3] = {v[mesh[0]], v[mesh[1]], v[mesh[2]]};
  auto edge = [](const TRIVERTEX& a, const TRIVERTEX& b, int64_t px, int64_t py) {
    return (int64_t(b.x) - a.x) * (py - a.y) - (int64_t(b.y) - a.y) * (px - a.x);
  };
  int64_t whole = edge(t[0], t[1], t[2].x, t[2].y);
  if (whole == 0) return 0;
  if (whole < 0) std::swap(t[1], t[2]), whole = -whole;
  auto topLeft = [](const TRIVERTEX& a, const TRIVERTEX& b) { return (a.y == b.y && b.x > a.x) || b.y < a.y; };
  const int64_t w[3] = {edge(t[1], t[2], x, y), edge(t[2], t[0], x, y), edge(t[0], t[1], x, y)};
  const bool tl[3] = {topLeft(t[1], t[2]), topLeft(t[2], t[0]), topLeft(t[0], t[1])};
  for (int i = 0; i < 3; ++i)
    if (w[i] < 0 || (w[i] == 0 && !tl[i])) return 0;
  int64_t c[3], cs[3][3];
  for (int i = 0; i < 3; ++i) channels(t[i], cs[i]);
  for (int k = 0; k < 3; ++k) c[k] = (w[0] * cs[0][k] + w[1] * cs[1][k] + w[2] * cs[2][k]) / whole;
  return rgb(c);
}

TEST(EngGradientFill, EveryPixelMatchesTheShadingRule) {
  struct Case {
    const char* name;
    ULONG mode;
    std::vector<TRIVERTEX> v;
    RECTL extents;
  };
  const RECTL all{0, 0, 64, 48};
  const std::vector<Case> cases = {
      {"rectangle left to right", GRADIENT_FILL_RECT_H, {{3, 2, 0x1200, 0xFF00, 0x0000, 0}, {61, 45, 0xFF00, 0x0100, 0x8000, 0}}, all},
      {"rectangle right to left", GRADIENT_FILL_RECT_H, {{60, 40, 0x0000, 0x3400, 0xFF00, 0}, {5, 1, 0xFFFF, 0xFF00, 0x0700, 0}}, all},
      {"rectangle bottom to top", GRADIENT_FILL_RECT_V, {{2, 47, 0xFF00, 0x0000, 0x1000, 0}, {63, 0, 0x0000, 0xFF00, 0xEE00, 0}}, all},
      {"rectangle beyond the bitmap", GRADIENT_FILL_RECT_V, {{-30, -20, 0, 0, 0, 0}, {90, 70, 0xFF00, 0xFF00, 0xFF00, 0}}, all},
      {"rectangle clipped", GRADIENT_FILL_RECT_H, {{0, 0, 0xFF00, 0, 0, 0}, {64, 48, 0, 0, 0xFF00, 0}}, {10, 7, 33, 29}},
      {"triangle", GRADIENT_FILL_TRIANGLE, {{1, 1, 0xFF00, 0, 0x2000, 0}, {62, 9, 0, 0xFF00, 0, 0}, {20, 46, 0x4000, 0x1000, 0xFF00, 0}}, all},
      {"triangle turning the other way", GRADIENT_FILL_TRIANGLE, {{20, 46, 0x4000, 0x1000, 0xFF00, 0}, {62, 9, 0, 0xFF00, 0, 0}, {1, 1, 0xFF00, 0, 0x2000, 0}}, all},
      {"thin triangle with flat edges", GRADIENT_FILL_TRIANGLE, {{0, 10, 0xFF00, 0xFF00, 0, 0}, {63, 10, 0, 0, 0xFF00, 0}, {63, 13, 0x8000, 0x8000, 0x8000, 0}}, all},
      {"triangle far beyond the bitmap", GRADIENT_FILL_TRIANGLE, {{-4000000, -3000, 0xFF00, 0, 0, 0}, {5000000, 20, 0, 0xFF00, 0, 0}, {30, 9000000, 0, 0, 0xFF00, 0}}, all},
      {"triangle clipped", GRADIENT_FILL_TRIANGLE, {{0, 0, 0xFF00, 0, 0, 0}, {63, 0, 0, 0xFF00, 0, 0}, {0, 47, 0, 0, 0xFF00, 0}}, {5, 5, 40, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TRIVERTEX> v = c.v;
    ULONG mesh[3] = {0, 1, 2};
    TestBitmap dst(64, 48, BMF_32BPP);
    RECTL extents = c.extents;
    ASSERT_TRUE(EngGradientFill(dst.so, nullptr, nullptr, v.data(), ULONG(v.size()), mesh, 1, &extents, nullptr, c.mode));
    int wrong = 0;
    for (LONG y = 0; y < 48; ++y) {
      for (LONG x = 0; x < 64; ++x) {
        const bool in = x >= extents.left && x < extents.right && y >= extents.top && y < extents.bottom;
        const ULONG want = in ? ReferenceGradient(v.data(), mesh, c.mode, x, y) : 0;
        if (dst.Get(x, y) != want && ++wrong <= 3)
          ADD_FAILURE() << x << "," << y << ": " << std::hex << dst.Get(x, y) << " want " << want;
      }
    }
  }
}

TEST(EngGradientFill, RefusesMeshIndicesBeyondTheVertices) {
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {4, 4, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT bad{0, 2};
  TestBitmap dst(4, 4, BMF_24BPP);
  SetLastError(0);
  EXPECT_FALSE(EngGradientFill(dst.so, nullptr, nullptr, v, 2, &bad, 1, nullptr, nullptr, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(EngGradientFill(dst.so, nullptr, nullptr, v, 2, &bad, 1, nullptr, nullptr, 7));
}

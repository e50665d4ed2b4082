/*
 * Drives the graphics-state operators and compares either the bytes they write or the cache they
 * leave behind. Each test builds a Rig, which supplies a context (rig.g), its writer, the
 * blank-page marks and the UI-drawing flag. The table test replays short sequences on one context,
 * so an expected empty string means that the cache held the value and nothing was written. The
 * later tests call the remember, match, white-pattern and visibility functions directly, then
 * check blank-page marks through real drawing calls. The last one runs the same job on two threads
 * to show that contexts share no state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "fixture.h"

using xlgfxtest::Rig;

namespace {

// One sequence played on a single context. The cache carries over from step to step, so the
// expected bytes of a step depend on the steps before it, and reordering steps changes what is
// written.
struct StepCase {
  const char* name;
  GfxJobFacts job;
  // Matters only where lengths are scaled to the resolution. The dot style gives 15 and 30 at 600
  // dpi (0F 00 1E 00) and 30 and 60 at 1200 dpi (1E 00 3C 00). At 300 dpi the dot of 15 becomes 7,
  // the half being dropped.
  WORD dpi;
  std::vector<std::function<void(XLGfx*)>> steps;
  std::vector<std::string> hex;  // bytes of each step
};

// Builds a fresh Rig for each case, so no cached value leaks from one case into the next.
void RunSteps(const std::vector<StepCase>& cases) {
  for (const StepCase& c : cases) {
    Rig rig(c.job, c.dpi);
    // Guards the indexing of hex below. A failed ASSERT returns from this function, so the
    // remaining cases are not run either.
    ASSERT_EQ(c.steps.size(), c.hex.size()) << c.name;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      c.steps[i](&rig.g);
      // Take hands back only what was written since the previous Take, which is why the expected
      // strings don't accumulate. EXPECT lets the later steps run after a mismatch.
      EXPECT_EQ(rig.Take(), c.hex[i]) << c.name << ", step " << i;
    }
  }
}

// XL_SetPenSource gets no length, so the array must suit the job: three bytes R, G, B in a colour
// job, one byte in a grey job.
const BYTE kRed[3] = {0xFF, 0x00, 0x00};
const BYTE kWhite[3] = {0xFF, 0xFF, 0xFF};
const BYTE kGrey80[1] = {0x80};

}  // namespace

TEST(GfxState, OperatorBytesAndCache) {
  const GfxJobFacts colour = xlgfxtest::ColourJob(), grey = xlgfxtest::GreyJob();
  // Numbers in the expected bytes are low byte first: a pen width of 300 is 0x012C, sent as 2C 01.
  // In the clamping case 70000 is written and cached as 65535, so selecting 65535 next writes
  // nothing, and -5 becomes 0. Unset is -1, which no clamped width can equal.
  RunSteps({
      {"SelectROP sets opaque transfer modes once, then ROP 204 once", colour, 600,
       {[](XLGfx* g) { XL_SelectROP(g, 204); }, [](XLGfx* g) { XL_SelectROP(g, 204); },
        [](XLGfx* g) { XL_SelectROP(g, 0xF0); }},
       {"C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B", "", "C0 F0 F8 2C 7B"}},
      {"transparent paint mode is undone by the next SelectROP", colour, 600,
       {[](XLGfx* g) { XL_SelectROP(g, 204); }, [](XLGfx* g) { XL_SetPaintTxMode(g, 1); },
        [](XLGfx* g) { XL_SelectROP(g, 204); }},
       {"C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B", "C0 01 F8 2D 78", "C0 00 F8 2D 78"}},
      {"pen width, select skips an equal width", colour, 600,
       {[](XLGfx* g) { XL_SelectPenWidth(g, 300); }, [](XLGfx* g) { XL_SelectPenWidth(g, 300); },
        [](XLGfx* g) { XL_SetPenWidth(g, 300); }},
       {"C1 2C 01 F8 4B 7A", "", "C1 2C 01 F8 4B 7A"}},
      {"pen width beyond 16 bits is clamped, and 65535 is not the unset value", colour, 600,
       {[](XLGfx* g) { XL_SelectPenWidth(g, 70000); }, [](XLGfx* g) { XL_SelectPenWidth(g, 65535); },
        [](XLGfx* g) { XL_SelectPenWidth(g, -5); }},
       {"C1 FF FF F8 4B 7A", "", "C1 00 00 F8 4B 7A"}},
      {"join and cap once each", colour, 600,
       {[](XLGfx* g) { XL_SelectLineJoin(g, 1); XL_SelectLineCap(g, 0); },
        [](XLGfx* g) { XL_SelectLineJoin(g, 1); XL_SelectLineCap(g, 0); }, [](XLGfx* g) { XL_SetLineCap(g, 2); }},
       {"C0 01 F8 48 72 C0 00 F8 47 71", "", "C0 02 F8 47 71"}},
      {"fill and clip modes", colour, 600,
       {[](XLGfx* g) { XL_SelectFillMode(g, 1); XL_SelectClipMode(g, 0); },
        [](XLGfx* g) { XL_SelectFillMode(g, 1); XL_SelectClipMode(g, 0); },
        [](XLGfx* g) { XL_SetFillModeRaw(g, 1); XL_SetClipModeRaw(g, 1); }},
       {"C0 01 F8 46 6E C0 00 F8 54 7F", "", "C0 01 F8 46 6E C0 01 F8 54 7F"}},
      {"solid line once, then a dash array once", colour, 600,
       {[](XLGfx* g) { XL_SetLineDash(g, nullptr, -1); }, [](XLGfx* g) { XL_SetLineDash(g, nullptr, -1); },
        [](XLGfx* g) {
          const WORD d[2] = {60, 30};
          XL_SetLineDash(g, d, 2);
        },
        [](XLGfx* g) {
          // The same values in an array of this step's own, so the skip has to come from comparing
          // the remembered contents.
          const WORD d[2] = {60, 30};
          XL_SetLineDash(g, d, 2);
        },
        [](XLGfx* g) {
          // One changed value, 31 (1F 00) for 30, is enough to send the whole array again.
          const WORD d[2] = {60, 31};
          XL_SetLineDash(g, d, 2);
        }},
       {"C0 00 F8 4E 70", "", "C9 C1 02 00 3C 00 1E 00 F8 4A C1 00 00 F8 43 70", "",
        "C9 C1 02 00 3C 00 1F 00 F8 4A C1 00 00 F8 43 70"}},
      {"pen style dot at 600 dpi", colour, 600, {[](XLGfx* g) { XL_SelectLineDash(g, GFX_PS_DOT, nullptr, 0); }},
       {"C9 C1 02 00 0F 00 1E 00 F8 4A C1 00 00 F8 43 70"}},
      {"pen style dot at 1200 dpi", colour, 1200, {[](XLGfx* g) { XL_SelectLineDash(g, GFX_PS_DOT, nullptr, 0); }},
       {"C9 C1 02 00 1E 00 3C 00 F8 4A C1 00 00 F8 43 70"}},
      {"pen style dash-dot-dot at 300 dpi", colour, 300,
       {[](XLGfx* g) { XL_SelectLineDash(g, GFX_PS_DASHDOTDOT, nullptr, 0); }},
       {"C9 C1 06 00 1E 00 0F 00 07 00 0F 00 07 00 0F 00 F8 4A C1 00 00 F8 43 70"}},
      {"an unknown pen style is solid", colour, 600, {[](XLGfx* g) { XL_SelectLineDash(g, 9, nullptr, 0); }},
       {"C0 00 F8 4E 70"}},
      {"colour space without palette once per space", colour, 600,
       {[](XLGfx* g) { XL_SetColorSpace(g, XL_SPACE_RGB, nullptr, 0); },
        [](XLGfx* g) { XL_SetColorSpace(g, XL_SPACE_RGB, nullptr, 0); },
        [](XLGfx* g) { XL_SetColorSpace(g, XL_SPACE_GREY, nullptr, 0); }},
       {"C0 02 F8 03 6A", "", "C0 01 F8 03 6A"}},
      {"colour space with palette, cached by its bytes", colour, 600,
       {[](XLGfx* g) {
          const BYTE p[2] = {0x00, 0xFF};
          XL_SetColorSpace(g, XL_SPACE_GREY, p, 2);
        },
        [](XLGfx* g) {
          const BYTE p[2] = {0x00, 0xFF};
          XL_SetColorSpace(g, XL_SPACE_GREY, p, 2);
        },
        [](XLGfx* g) {
          // Space and length stay equal and only the first entry differs, so a cache that compared
          // just those two would wrongly skip this palette.
          const BYTE p[2] = {0x10, 0xFF};
          XL_SetColorSpace(g, XL_SPACE_GREY, p, 2);
        }},
       {"C0 01 F8 03 C0 02 F8 02 C8 C1 02 00 00 FF F8 06 6A", "",
        "C0 01 F8 03 C0 02 F8 02 C8 C1 02 00 10 FF F8 06 6A"}},
      {"null pen once", colour, 600,
       {[](XLGfx* g) { XL_SetPenSource(g, nullptr, TRUE); }, [](XLGfx* g) { XL_SetPenSource(g, nullptr, TRUE); }},
       {"C0 00 F8 05 79", ""}},
      {"RGB pen by its bytes", colour, 600,
       {[](XLGfx* g) { XL_SetPenSource(g, kRed, FALSE); }, [](XLGfx* g) { XL_SetPenSource(g, kRed, FALSE); },
        [](XLGfx* g) { XL_SetPenSource(g, kWhite, FALSE); }},
       {"C8 C1 03 00 FF 00 00 F8 0B 79", "", "C8 C1 03 00 FF FF FF F8 0B 79"}},
      {"grey pen in a grey job", grey, 600,
       {[](XLGfx* g) { XL_SetPenSource(g, kGrey80, FALSE); }, [](XLGfx* g) { XL_SetPenSource(g, kGrey80, FALSE); }},
       {"C0 80 F8 09 79", ""}},
      {"PopGS forgets everything: the same requests are written again", colour, 600,
       {[](XLGfx* g) {
          // Each call fills a different cache item, and the order of the calls fixes the order of
          // the bytes in the expected string.
          XL_SelectROP(g, 204);
          XL_SelectPenWidth(g, 4);
          XL_SelectFillMode(g, 0);
          XL_SetPenSource(g, kRed, FALSE);
          XL_SetColorSpace(g, XL_SPACE_RGB, nullptr, 0);
          XL_SetLineDash(g, nullptr, -1);
        },
        [](XLGfx* g) { XL_PopGS(g->w); },
        [](XLGfx* g) {
          // Repeats the first step exactly, so its expected string is the same. The pop was given
          // only the writer, so this also checks that a pop at that level reaches the context's
          // cache. Without that, these requests would be skipped although the popped printer state
          // may no longer match them.
          XL_SelectROP(g, 204);
          XL_SelectPenWidth(g, 4);
          XL_SelectFillMode(g, 0);
          XL_SetPenSource(g, kRed, FALSE);
          XL_SetColorSpace(g, XL_SPACE_RGB, nullptr, 0);
          XL_SetLineDash(g, nullptr, -1);
        }},
       {"C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B C1 04 00 F8 4B 7A C0 00 F8 46 6E "
        "C8 C1 03 00 FF 00 00 F8 0B 79 C0 02 F8 03 6A C0 00 F8 4E 70",
        "60",
        "C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B C1 04 00 F8 4B 7A C0 00 F8 46 6E "
        "C8 C1 03 00 FF 00 00 F8 0B 79 C0 02 F8 03 6A C0 00 F8 4E 70"}},
  });
}

// Moves several items off their unset values first, so that a reset that missed one of them would
// show.
TEST(GfxState, ForgetStateUnsetValues) {
  Rig rig;
  // Dirties three items in one call: both transfer modes and the ROP.
  XL_SelectROP(&rig.g, 204);
  rig.g.cache.nextPatternId = 9;
  rig.g.cache.newPattern = 0;
  rig.g.cache.clipState = 0;
  Gfx_MarkPatternWhite(&rig.g, 3, TRUE);
  Gfx_ForgetState(&rig.g);
  const GfxCache& c = rig.g.cache;
  EXPECT_EQ(c.paintTxMode, 255);
  EXPECT_EQ(c.sourceTxMode, 255);
  // The ROP and pen width use -1 because 255 is a legal value for both; the byte-sized modes can
  // spare 255.
  EXPECT_EQ(c.rop3, -1);
  EXPECT_EQ(c.penWidth, -1);
  EXPECT_EQ(c.lineJoin, 255);
  EXPECT_EQ(c.lineCap, 255);
  EXPECT_EQ(c.fillMode, 255);
  EXPECT_EQ(c.clipMode, 255);
  // Unset must differ from 0 here, since 0 already means that the clip has to be sent again.
  EXPECT_EQ(c.clipState, 0xFFFF);
  // Ids restart at 1, because 0 is the id that the white-pattern list ignores. The new-pattern
  // flag goes back to 1 with it, so the restarted id is defined before it is selected.
  EXPECT_EQ(c.nextPatternId, 1);
  EXPECT_EQ(c.newPattern, 1);
  EXPECT_EQ(c.brush.kind, 255);
  EXPECT_EQ(c.pen.kind, 255);
  EXPECT_EQ(c.colorSpace.kind, 255);
  EXPECT_EQ(c.colorSpace.space, 255);
  EXPECT_EQ(c.dash.kind, 255);
  EXPECT_EQ(c.whitePatternCount, 0);
  EXPECT_EQ(c.whitePatterns, nullptr);
}

// Exercises the records without any operator, so the rules for a match are checked apart from the
// bytes written.
TEST(GfxState, RecordMatchRules) {
  Rig rig;
  XLGfx* g = &rig.g;
  const BYTE a[3] = {1, 2, 3}, b[3] = {1, 2, 4};
  Gfx_RememberBrush(g, GFX_BRUSH_NULL, a, 3);
  EXPECT_TRUE(Gfx_BrushMatches(g, GFX_BRUSH_NULL, b, 3)) << "a null brush matches whatever its bytes";
  Gfx_RememberBrush(g, GFX_BRUSH_RGB, a, 3);
  EXPECT_TRUE(Gfx_BrushMatches(g, GFX_BRUSH_RGB, a, 3));
  EXPECT_FALSE(Gfx_BrushMatches(g, GFX_BRUSH_RGB, b, 3));
  // The first two bytes do agree, so a comparison over the shorter length alone would accept this.
  EXPECT_FALSE(Gfx_BrushMatches(g, GFX_BRUSH_RGB, a, 2)) << "length differs";
  EXPECT_FALSE(Gfx_BrushMatches(g, GFX_BRUSH_GREY, a, 3)) << "kind differs";
  // Even identical bytes must miss here, so a brush request that follows a definition is never
  // skipped.
  Gfx_RememberBrush(g, GFX_BRUSH_PATTERN_NEW, a, 2);
  EXPECT_FALSE(Gfx_BrushMatches(g, GFX_BRUSH_PATTERN_NEW, a, 2)) << "a pattern just defined never matches";
  // With no palette bytes to compare, the space is all that separates RGB from grey.
  Gfx_RememberColorSpace(g, GFX_SPACE_PLAIN, XL_SPACE_RGB, nullptr, 0);
  EXPECT_TRUE(Gfx_ColorSpaceMatches(g, GFX_SPACE_PLAIN, XL_SPACE_RGB, nullptr, 0));
  EXPECT_FALSE(Gfx_ColorSpaceMatches(g, GFX_SPACE_PLAIN, XL_SPACE_GREY, nullptr, 0));
  Gfx_RememberDash(g, GFX_DASH_SOLID, nullptr, 0);
  // Like the null brush, a solid line matches by kind alone, whatever values are passed.
  EXPECT_TRUE(Gfx_DashMatches(g, GFX_DASH_SOLID, a, 3));
  Gfx_RememberPen(g, GFX_PEN_GREY, a, 1);
  EXPECT_TRUE(Gfx_PenMatches(g, GFX_PEN_GREY, a, 1));
  EXPECT_FALSE(Gfx_PenMatches(g, GFX_PEN_RGB, a, 1));
}

TEST(GfxState, PaletteHasNonWhite) {
  const BYTE rgbWhite[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Only the green byte of the second entry is off, by one step. The scan must therefore go past
  // the first entry and treat any channel below 255 as ink.
  const BYTE rgbInk[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF};
  const BYTE greyWhite[2] = {0xFF, 0xFF};
  const BYTE greyInk[2] = {0xFF, 0x00};
  EXPECT_FALSE(Gfx_PaletteHasNonWhite(XL_SPACE_RGB, rgbWhite, 6));
  EXPECT_TRUE(Gfx_PaletteHasNonWhite(XL_SPACE_RGB, rgbInk, 6));
  EXPECT_FALSE(Gfx_PaletteHasNonWhite(XL_SPACE_GREY, greyWhite, 2));
  EXPECT_TRUE(Gfx_PaletteHasNonWhite(XL_SPACE_GREY, greyInk, 2));
  EXPECT_FALSE(Gfx_PaletteHasNonWhite(XL_SPACE_RGB, nullptr, 0));
}

TEST(GfxState, WhitePatternList) {
  Rig rig;
  XLGfx* g = &rig.g;
  Gfx_MarkPatternWhite(g, 0, TRUE);
  EXPECT_EQ(g->cache.whitePatternCount, 0) << "id 0 is ignored";
  for (SHORT id = 1; id <= 20; ++id) Gfx_MarkPatternWhite(g, id, TRUE);
  // Adding a listed id again leaves the count at 20. Removing 5 then gives 19, and removing 99,
  // which was never listed, changes nothing.
  Gfx_MarkPatternWhite(g, 5, TRUE);
  EXPECT_EQ(g->cache.whitePatternCount, 20) << "an id is listed once";
  Gfx_MarkPatternWhite(g, 5, FALSE);
  Gfx_MarkPatternWhite(g, 99, FALSE);
  EXPECT_EQ(g->cache.whitePatternCount, 19);
  // Looks only at the first whitePatternCount entries, so it checks that the removed id is gone
  // from the live part without fixing the order of the rest.
  for (WORD i = 0; i < g->cache.whitePatternCount; ++i) EXPECT_NE(g->cache.whitePatterns[i], 5);
}

// The blank-page test over the brush and pen states.
TEST(GfxState, VisibleMark) {
  // The Unset values make no operator call at all, which differs from selecting a null brush or
  // pen.
  enum Brush { BUnset, BNull, BBlack, BWhite, BPattern, BWhitePattern };
  enum Pen { PUnset, PNull, PBlack, PWhite };
  struct Case {
    Brush brush;
    Pen pen;
    DWORD ui;
    // True when at least one of brush and pen leaves ink and the UI flag is 0. An unset, null or
    // white source counts as no ink, so a white brush with a black pen is visible, while black
    // with black under UI drawing is not.
    BOOL visible;
  } cases[] = {
      {BUnset, PUnset, 0, FALSE},       {BUnset, PNull, 0, FALSE},       {BUnset, PWhite, 0, FALSE},
      {BUnset, PBlack, 0, TRUE},        {BNull, PUnset, 0, FALSE},       {BWhite, PUnset, 0, FALSE},
      {BBlack, PUnset, 0, TRUE},        {BNull, PNull, 0, FALSE},        {BWhite, PNull, 0, FALSE},
      {BWhite, PWhite, 0, FALSE},       {BWhite, PBlack, 0, TRUE},       {BBlack, PNull, 0, TRUE},
      {BPattern, PNull, 0, TRUE},       {BWhitePattern, PNull, 0, FALSE}, {BWhitePattern, PBlack, 0, TRUE},
      {BBlack, PBlack, 1, FALSE},
  };
  const BYTE black[3] = {0, 0, 0};
  for (const Case& c : cases) {
    Rig rig;
    XLGfx* g = &rig.g;
    rig.ui = c.ui;
    const BYTE pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    // Two RGB entries, black then white, for the 1-bit pattern. The black entry is what lets the
    // pattern count as ink.
    const BYTE palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
    switch (c.brush) {
      case BUnset: break;
      case BNull: XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE); break;
      case BBlack: XL_SetBrushSource(g, black, 0, 0, 0, FALSE); break;
      case BWhite: XL_SetBrushSource(g, kWhite, 0, 0, 0, FALSE); break;
      case BPattern:
      case BWhitePattern:
        XL_SetColorSpace(g, XL_SPACE_RGB, palette, 6);
        XL_SetBrushSource(g, pattern, 8, 8, 8, FALSE);
        // Done after the brush is selected, so the answer must come from looking up the current id
        // in the list when asked, not from a verdict stored at selection.
        if (c.brush == BWhitePattern) Gfx_MarkPatternWhite(g, SHORT(g->cache.nextPatternId), TRUE);
        break;
    }
    switch (c.pen) {
      case PUnset: break;
      case PNull: XL_SetPenSource(g, nullptr, TRUE); break;
      case PBlack: XL_SetPenSource(g, black, FALSE); break;
      case PWhite: XL_SetPenSource(g, kWhite, FALSE); break;
    }
    EXPECT_EQ(Gfx_IsVisibleMark(g), c.visible) << "brush " << c.brush << ", pen " << c.pen << ", ui " << c.ui;
  }
}

TEST(GfxState, WhiteRectanglesKeepThePageBlank) {
  for (BOOL stop : {TRUE, FALSE}) {
    // Colour mode 1 makes this a grey job, so the brush colours below are single bytes.
    Rig rig(GfxJobFacts{1, stop, FALSE, 0, 1, 0});
    XLGfx* g = &rig.g;
    const BYTE white = 255, black = 0;
    // Rules out the outline, leaving the brush alone to decide whether a mark is visible.
    XL_SetPenSource(g, nullptr, TRUE);
    XL_SetBrushSource(g, &white, 0, 0, 0, FALSE);
    EXPECT_EQ(g->cache.brushInvisible, 1);
    XL_Rectangle(g, XLBox{0, 0, 100, 100});
    XL_NewPath(g);
    // The count of 2 is the least that writes anything; with fewer points the operator does
    // nothing.
    XL_RectanglePath(g, 2, XLBox{0, 0, 10, 10});
    XL_PaintPath(g);
    EXPECT_EQ(rig.marks, 0u) << "white fills leave the page blank";
    XL_SetBrushSource(g, &black, 0, 0, 0, FALSE);
    XL_Rectangle(g, XLBox{0, 0, 100, 100});
    // Marks are ORed together and not cleared in between, so finding the rectangle bit alone also
    // confirms that the white calls added none.
    EXPECT_EQ(rig.marks, stop ? GFX_MARK_RECTANGLE : 0u) << "marks are kept only under bStopBlankPaper";
  }
}

// Two jobs on two threads: each context is its own, the bytes are the same.
TEST(GfxState, TwoJobsOnTwoThreads) {
  // Each run owns its Rig and reports through a pointer, as std::thread discards a return value.
  auto job = [](std::string* out) {
    Rig rig;
    const BYTE black[3] = {0, 0, 0};
    for (int i = 0; i < 2000; ++i) {
      // Mixes cache hits and misses: i = 0 asks for 240, then 1 and 2 both ask for 204, so the
      // second of those is skipped.
      XL_SelectROP(&rig.g, BYTE(i % 3 ? 204 : 240));
      XL_SetBrushSource(&rig.g, black, 0, 0, 0, i % 5 == 0);
      XL_SelectPenWidth(&rig.g, i % 7);
      // Byte deltas are requested throughout, but they fit only up to i = 127. From 128 on, the
      // list goes out as sint16, so both encodings are covered.
      const XLPoint p[2] = {{SHORT(i), 1}, {2, SHORT(-i)}};
      XL_NewPath(&rig.g);
      XL_LineRelPath(&rig.g, p, 2, XL_POINT_SBYTE);
      XL_PaintPath(&rig.g);
      // Empties the cache 40 times during the run, so states already sent are written again at the
      // same places in both jobs.
      if (i % 50 == 0) XL_PopGS(&rig.w);
    }
    *out = rig.Take();
  };
  std::string a, b;
  std::thread ta(job, &a), tb(job, &b);
  // Both joins must come before a and b are read, as the threads write to them until they end.
  ta.join();
  tb.join();
  // Keeps two empty outputs from passing as equal.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

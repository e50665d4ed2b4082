/*
 * Runs the brush, pattern, pen and ROP-mapping functions against a Rig and compares what they
 * write, as hex text, with the expected operator bytes. Take hands over the bytes written since
 * the last Take, so an empty string proves that the cache suppressed a repeat or that a call was
 * refused before writing. Tests that look at caching therefore depend on the order of their calls,
 * while the table-driven ones build a fresh Rig for each case so that no cached state carries
 * over. Other checks read the cache fields directly, because visibility and pattern reuse do not
 * show in the bytes.
 */
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"
#include "testsupport/pclxl_reader.h"

using xlgfxtest::Rig;

namespace {

// The data length 0x20 is 32 bytes: eight rows of one byte, each filled up with three zero bytes
// to a multiple of four.
const char kHatch1Define[] =
    "C0 01 F8 64 C0 00 F8 62 C1 08 00 F8 6C C1 08 00 F8 6B D1 08 00 08 00 F8 67 C3 01 00 F8 69 C0 01 F8 68 B3 "
    "C1 00 00 F8 6D C1 08 00 F8 63 C0 00 F8 65 B4 FB 20 "
    "00 00 00 00 00 00 00 00 FF 00 00 00 FF 00 00 00 FF 00 00 00 FF 00 00 00 FF 00 00 00 FF 00 00 00 B5";

}  // namespace

// Covers both colour depths: a colour job reads three bytes from the pointer, a grey job one.
// White is still written like any other colour; what changes is `brushInvisible`, which the
// blank-page test reads.
TEST(XLBrushes, SolidAndNullBrushes) {
  const BYTE red[3] = {0xFF, 0, 0}, white[3] = {0xFF, 0xFF, 0xFF}, grey = 0x40, greyWhite = 0xFF;
  {
    Rig rig(xlgfxtest::ColourJob());
    XLGfx* g = &rig.g;
    EXPECT_TRUE(XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE));
    EXPECT_EQ(rig.Take(), "C0 00 F8 04 63");
    XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE);
    EXPECT_EQ(rig.Take(), "") << "the null brush is not repeated";
    XL_SetBrushSource(g, red, 0, 0, 0, FALSE);
    EXPECT_EQ(rig.Take(), "C8 C1 03 00 FF 00 00 F8 0B 63");
    EXPECT_EQ(g->cache.brushInvisible, 0);
    XL_SetBrushSource(g, red, 0, 0, 0, FALSE);
    EXPECT_EQ(rig.Take(), "");
    XL_SetBrushSource(g, white, 0, 0, 0, FALSE);
    EXPECT_EQ(rig.Take(), "C8 C1 03 00 FF FF FF F8 0B 63");
    EXPECT_EQ(g->cache.brushInvisible, 1);
  }
  {
    Rig rig(xlgfxtest::GreyJob());
    XL_SetBrushSource(&rig.g, &grey, 0, 0, 0, FALSE);
    EXPECT_EQ(rig.Take(), "C0 40 F8 09 63");
    XL_SetBrushSource(&rig.g, &greyWhite, 0, 0, 0, FALSE);
    EXPECT_EQ(rig.Take(), "C0 FF F8 09 63");
    EXPECT_EQ(rig.g.cache.brushInvisible, 1);
  }
}

// Follows one hatch through its life: defined and selected, selected again, then silent.
TEST(XLBrushes, PatternBrushIsDefinedOnceThenSelected) {
  Rig rig(xlgfxtest::ColourJob());
  XLGfx* g = &rig.g;
  const BYTE palette[6] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  // The palette comes first because the brush's visibility is worked out from it. The Take that
  // follows discards the colour space bytes, leaving just the brush's own output for the
  // comparison.
  XL_SetColorSpace(g, XL_SPACE_RGB, palette, 6);
  rig.Take();
  const BYTE* hatch = Gfx_HatchPattern(1);
  ASSERT_TRUE(XL_SetBrushSource(g, hatch, 8, 8, 8, FALSE));
  EXPECT_EQ(rig.Take(), std::string(kHatch1Define) + " C3 01 00 F8 08 63");
  EXPECT_EQ(g->cache.newPattern, 0);
  EXPECT_EQ(g->cache.brush.kind, GFX_BRUSH_PATTERN_NEW);
  EXPECT_EQ(g->cache.brushInvisible, 0) << "a palette with black draws";
  // The record still says GFX_BRUSH_PATTERN_NEW, which Gfx_BrushMatches does not accept, so the
  // selection goes out once more but without the bitmap. Only the third call finds a match.
  XL_SetBrushSource(g, hatch, 8, 8, 8, FALSE);
  EXPECT_EQ(rig.Take(), "C3 01 00 F8 08 63");
  XL_SetBrushSource(g, hatch, 8, 8, 8, FALSE);
  EXPECT_EQ(rig.Take(), "") << "the selected pattern is cached";

  // A palette of white only makes the pattern brush invisible.
  const BYTE allWhite[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The hatch bits are the ones that counted as visible above, so the flag has to follow the
  // palette in force at the call and not the one at definition.
  XL_SetColorSpace(g, XL_SPACE_RGB, allWhite, 6);
  XL_SetBrushSource(g, hatch, 8, 8, 8, FALSE);
  EXPECT_EQ(g->cache.brushInvisible, 1);

  // Bad pattern sizes are refused before anything is written.
  rig.Take();
  // The Take just before empties what the two calls above wrote, so the empty result below belongs
  // to these refusals alone.
  EXPECT_FALSE(XL_SetBrushSource(g, hatch, 8, 0, 8, FALSE));
  EXPECT_FALSE(XL_SetBrushSource(g, hatch, 8, 8, 4, FALSE));
  EXPECT_EQ(rig.Take(), "");
}

// Each case names a job, a call and the exact bytes expected from it. The calls are lambdas so
// that functions with different parameters fit one table.
TEST(XLBrushes, RasterPatternOperators) {
  struct Case {
    const char* name;
    GfxJobFacts job;
    std::function<BOOL(XLGfx*)> emit;
    std::string hex;
  } cases[] = {
      {"hatch definition", xlgfxtest::ColourJob(),
       [](XLGfx* g) { return XL_DefineRasterPattern(g, 1, Gfx_HatchPattern(1), 8, 8, 8); }, kHatch1Define},
      {"rows already a multiple of four are not padded", xlgfxtest::ColourJob(),
       [](XLGfx* g) {
         // 32 pixels of one bit fill four bytes, so the two rows go out as they are, with a data
         // length of 8. The destination is still 8 by 8: it does not follow the bitmap's 32 by 2.
         const BYTE rows[8] = {1, 2, 3, 4, 5, 6, 7, 8};
         return XL_DefineRasterPattern(g, 7, rows, 8, 32, 2);
       },
       "C0 01 F8 64 C0 00 F8 62 C1 20 00 F8 6C C1 02 00 F8 6B D1 08 00 08 00 F8 67 C3 07 00 F8 69 C0 01 F8 68 B3 "
       "C1 00 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 B4 FB 08 01 02 03 04 05 06 07 08 B5"},
      {"colour patterns scale the destination", GfxJobFacts{2, FALSE, FALSE, 0, 4, 0},
       [](XLGfx* g) {
         // With a pattern scale of 4 the destination is 8 * 4 = 32 (0x20) in both directions,
         // although the bitmap has two rows. Each one-byte row gains three zero bytes, which makes
         // the data length 8.
         const BYTE rows[2] = {0xF0, 0x0F};
         return XL_DefineRasterPattern(g, 2, rows, 2, 8, 2);
       },
       "C0 01 F8 64 C0 00 F8 62 C1 08 00 F8 6C C1 02 00 F8 6B D1 20 00 20 00 F8 67 C3 02 00 F8 69 C0 01 F8 68 B3 "
       "C1 00 00 F8 6D C1 02 00 F8 63 C0 00 F8 65 B4 FB 08 F0 00 00 00 0F 00 00 00 B5"},
      {"BeginRastPattern, 8-bit", xlgfxtest::ColourJob(),
       [](XLGfx* g) { return XL_BeginRastPattern(g, 0x1234, 100, 50, 200, 100, 3, 1); },
       "C0 01 F8 64 C0 02 F8 62 C1 64 00 F8 6C C1 32 00 F8 6B D1 C8 00 64 00 F8 67 C3 34 12 F8 69 C0 01 F8 68 B3"},
      {"BeginPatternScaled by eight", GfxJobFacts{2, FALSE, FALSE, 0, 8, 0},
       [](XLGfx* g) { return XL_BeginPatternScaled(g, 16, 16, 16, 16, 2, 1); },
       "C0 01 F8 64 C0 01 F8 62 C1 10 00 F8 6C C1 10 00 F8 6B D1 80 00 80 00 F8 67 C3 01 00 F8 69 C0 01 F8 68 B3"},
      {"BeginPattern keeps the size", GfxJobFacts{2, FALSE, FALSE, 0, 8, 0},
       [](XLGfx* g) { return XL_BeginPattern(g, 16, 16, 16, 16, 1, 0); },
       "C0 00 F8 64 C0 00 F8 62 C1 10 00 F8 6C C1 10 00 F8 6B D1 10 00 10 00 F8 67 C3 01 00 F8 69 C0 01 F8 68 B3"},
      {"ReadRastPattern with mode 254 sends delta row", xlgfxtest::ColourJob(),
       [](XLGfx* g) {
         // The three data bytes are sent unpadded, with a one-byte length of 3. The start row 4
         // and the row count 2 are passed on as given and not checked against the data.
         const BYTE d[3] = {9, 8, 7};
         return XL_ReadRastPattern(g, d, 4, 2, 3, 254);
       },
       "C1 04 00 F8 6D C1 02 00 F8 63 C0 03 F8 65 B4 FB 03 09 08 07"},
      {"EndPatternAndSelect", xlgfxtest::ColourJob(), [](XLGfx* g) { return XL_EndPatternAndSelect(g); },
       "B5 C3 01 00 F8 08 63"},
      {"a pattern of no rows is refused", xlgfxtest::ColourJob(),
       [](XLGfx* g) { return !XL_DefineRasterPattern(g, 1, Gfx_HatchPattern(1), 8, 8, 0); }, ""},
  };
  for (const Case& c : cases) {
    Rig rig(c.job);
    // TRUE is expected in each case, as the refusal case negates its own result.
    EXPECT_TRUE(c.emit(&rig.g)) << c.name;
    EXPECT_EQ(rig.Take(), c.hex) << c.name;
  }

  // 256 bytes take the four-byte length.
  Rig rig;
  // 256 is the smallest size that no longer fits a one-byte length.
  std::vector<BYTE> data(256, 0x55);
  XL_ReadRastPattern(&rig.g, data.data(), 0, 16, 256, 0);
  // Skips the text before the length: two attributes of 15 characters, one of 12 and the
  // operator's 3 make 45. The 14 characters taken are a tag and the bytes 00 01 00 00, which is
  // 256 with the low byte first.
  EXPECT_EQ(rig.Take().substr(45, 14), "FA 00 01 00 00");
}

// The null entry at index 0 lets the hatch number serve as the index. Numbers 0 and 7, just
// outside the range 1 to 6, must give a null pointer.
TEST(XLBrushes, HatchTable) {
  const char* rows[7] = {nullptr,
                         "00 00 FF FF FF FF FF FF",
                         "3F 3F 3F 3F 3F 3F 3F 3F",
                         "7E FC F9 F3 E7 CF 9F 3F",
                         "3F 9F CF E7 F3 F9 FC 7E",
                         "00 00 3F 3F 3F 3F 3F 3F",
                         "7E 3C 99 C3 C3 99 3C 7E"};
  EXPECT_EQ(Gfx_HatchPattern(0), nullptr);
  EXPECT_EQ(Gfx_HatchPattern(7), nullptr);
  for (int i = 1; i <= 6; ++i) {
    const BYTE* p = Gfx_HatchPattern(i);
    ASSERT_NE(p, nullptr);
    // Eight bytes print as 23 characters plus the terminator, which fits.
    char hex[32];
    std::snprintf(hex, sizeof hex, "%02X %02X %02X %02X %02X %02X %02X %02X", p[0], p[1], p[2], p[3], p[4], p[5],
                  p[6], p[7]);
    EXPECT_STREQ(hex, rows[i]) << "hatch " << i;
  }
}

// The second argument picks the direction: 1 turns a mix number into a ROP code, 0 turns a code
// back into a mix. Mixes count from 1, so mix 11 is `codes[10]`, 0x00AA0029.
TEST(XLBrushes, RopMapping) {
  const LONG codes[16] = {0x00000042, 0x000500A9, 0x000A0329, 0x000F0001, 0x00500325, 0x00550009,
                          0x005A0049, 0x005F00E9, 0x00A000C9, 0x00A50065, 0x00AA0029, 0x00AF0229,
                          0x00F00021, 0x00F50225, 0x00FA0089, 0x00FF0062};
  for (LONG mix = 1; mix <= 16; ++mix) {
    EXPECT_EQ(Gfx_MapRop2Rop3(mix, 1), codes[mix - 1]) << "mix " << mix;
    EXPECT_EQ(Gfx_MapRop2Rop3(codes[mix - 1], 0), mix) << "back from mix " << mix;
  }
  EXPECT_EQ(Gfx_MapRop2Rop3(13, 1), 0x00F00021) << "PATCOPY";
  // The low word is zero here and the code still maps to 11, so the way back must not demand the
  // full 32-bit value.
  EXPECT_EQ(Gfx_MapRop2Rop3(0x00AA0000, 0), 11);
  EXPECT_EQ(Gfx_MapRop2Rop3(0x00CC0020, 0), -1) << "SRCCOPY is no mix";
  // 0 and 17 are the nearest values outside the range of mixes; both give -1.
  EXPECT_EQ(Gfx_MapRop2Rop3(0, 1), -1);
  EXPECT_EQ(Gfx_MapRop2Rop3(17, 1), -1);

  // The first call is the accepted combination. The three after it change one argument each, so
  // each condition is shown to matter.
  EXPECT_TRUE(Gfx_IsTransparentHatch(0xF0, 0xAA, 21));
  EXPECT_FALSE(Gfx_IsTransparentHatch(0xAA, 0xAA, 21));
  EXPECT_FALSE(Gfx_IsTransparentHatch(0xF0, 0xAA, 22));
  EXPECT_FALSE(Gfx_IsTransparentHatch(0xF0, 0xF0, 21));

  EXPECT_EQ(Gfx_GreyLevel(255, 255, 255), 255);
  // The weights are 30, 59 and 11 per cent, with the fraction dropped: 255 * 30 / 100 is 76.5 and
  // gives 76, and 255 * 11 / 100 is 28.05 and gives 28.
  EXPECT_EQ(Gfx_GreyLevel(255, 0, 0), 76);
  EXPECT_EQ(Gfx_GreyLevel(0, 255, 0), 150);
  EXPECT_EQ(Gfx_GreyLevel(0, 0, 255), 28);
  int wrong = 0;
  // Goes through all 16777216 colours, so a faster way of computing the grey must agree exactly
  // with the plain formula. It stops after three mismatches to keep a broken build's output short.
  for (DWORD c = 0; c < (1u << 24) && wrong < 3; ++c) {
    const BYTE r = BYTE(c), g = BYTE(c >> 8), b = BYTE(c >> 16);
    const BYTE want = BYTE((DWORD(r) * 30 + DWORD(g) * 59 + DWORD(b) * 11) / 100);
    if (Gfx_GreyLevel(r, g, b) != want) ADD_FAILURE() << "colour " << c << ": " << int(Gfx_GreyLevel(r, g, b)), ++wrong;
  }
}

// Checks that one call sets up colour space, colour, width, join, cap and dash, and when the
// black-only option replaces the colour.
TEST(XLBrushes, SelectPen) {
  LineAttrsRecord cosmetic{};
  cosmetic.iEndCap = LINE_ENDCAP_BUTT;
  cosmetic.iJoin = LINE_JOIN_BEVEL;
  cosmetic.elWidth.l = 3;
  LineFloatLong style[2];
  // Lengths 2 and 1 appear in the expected bytes as 24 (18 00) and 12 (0C 00), so the style is
  // scaled before it is sent.
  style[0].l = 2, style[1].l = 1;
  // A copy that differs in the dash fields only. `pstyle` points at the local array, which has to
  // stay alive while the cases run.
  LineAttrsRecord dashed = cosmetic;
  dashed.cstyle = 2;
  dashed.pstyle = style;

  // `flags` carries the caller's permission for black-only and `ui` the state of UI drawing. In
  // the grey cases red shows as 4C, which is 76, unless black-only applies and makes it 00.
  struct Case {
    const char* name;
    GfxJobFacts job;
    const LineAttrsRecord* attrs;
    COLORREF colour;
    DWORD flags;
    DWORD ui;
    std::string hex;
  } cases[] = {
      {"no attributes: null pen", xlgfxtest::ColourJob(), nullptr, 0, 0, 0, "C0 00 F8 05 79"},
      {"the pen's flat cap and bevel join", xlgfxtest::ColourJob(), &cosmetic, RGB(255, 0, 0), 0, 0,
       "C0 02 F8 03 6A C8 C1 03 00 FF 00 00 F8 0B 79 C1 03 00 F8 4B 7A C0 00 F8 47 71 C0 02 F8 48 72 C0 00 F8 4E 70"},
      {"dashes from the style", xlgfxtest::ColourJob(), &dashed, RGB(0, 0, 0), 0, 0,
       "C0 02 F8 03 6A C8 C1 03 00 00 00 00 F8 0B 79 C1 03 00 F8 4B 7A C0 00 F8 47 71 C0 02 F8 48 72 "
       "C9 C1 02 00 18 00 0C 00 F8 4A C1 00 00 F8 43 70"},
      {"grey job: the grey level", xlgfxtest::GreyJob(), &cosmetic, RGB(255, 0, 0), 0, 0,
       "C0 01 F8 03 6A C0 4C F8 09 79 C1 03 00 F8 4B 7A C0 00 F8 47 71 C0 02 F8 48 72 C0 00 F8 4E 70"},
      {"black-only turns a colour black", GfxJobFacts{1, FALSE, TRUE, 1, 1, 0}, &cosmetic, RGB(255, 0, 0),
       GFX_PEN_BLACK_ALLOWED, 0,
       "C0 01 F8 03 6A C0 00 F8 09 79 C1 03 00 F8 4B 7A C0 00 F8 47 71 C0 02 F8 48 72 C0 00 F8 4E 70"},
      {"black-only keeps white", GfxJobFacts{1, FALSE, TRUE, 1, 1, 0}, &cosmetic, RGB(255, 255, 255),
       GFX_PEN_BLACK_ALLOWED, 0,
       "C0 01 F8 03 6A C0 FF F8 09 79 C1 03 00 F8 4B 7A C0 00 F8 47 71 C0 02 F8 48 72 C0 00 F8 4E 70"},
      {"black-only needs the caller's permission", GfxJobFacts{1, FALSE, TRUE, 1, 1, 0}, &cosmetic, RGB(255, 0, 0), 0,
       0, "C0 01 F8 03 6A C0 4C F8 09 79 C1 03 00 F8 4B 7A C0 00 F8 47 71 C0 02 F8 48 72 C0 00 F8 4E 70"},
      {"black-only mode 2 needs the forcing bit", GfxJobFacts{1, FALSE, TRUE, 2, 1, 0}, &cosmetic, RGB(255, 0, 0),
       GFX_PEN_BLACK_ALLOWED, 0,
       "C0 01 F8 03 6A C0 4C F8 09 79 C1 03 00 F8 4B 7A C0 00 F8 47 71 C0 02 F8 48 72 C0 00 F8 4E 70"},
      {"black-only mode 2 with the forcing bit", GfxJobFacts{1, FALSE, TRUE, 2, 1, 0}, &cosmetic, RGB(255, 0, 0),
       GFX_PEN_BLACK_ALLOWED | GFX_PEN_BLACK_FORCED, 0,
       "C0 01 F8 03 6A C0 00 F8 09 79 C1 03 00 F8 4B 7A C0 00 F8 47 71 C0 02 F8 48 72 C0 00 F8 4E 70"},
      {"black-only is off while the UI draws", GfxJobFacts{1, FALSE, TRUE, 1, 1, 0}, &cosmetic, RGB(255, 0, 0),
       GFX_PEN_BLACK_ALLOWED, 1,
       "C0 01 F8 03 6A C0 4C F8 09 79 C1 03 00 F8 4B 7A C0 00 F8 47 71 C0 02 F8 48 72 C0 00 F8 4E 70"},
  };
  for (const Case& c : cases) {
    Rig rig(c.job);
    rig.ui = c.ui;
    // Without attributes the call returns FALSE, yet the null pen is still written, as the first
    // case's bytes show.
    EXPECT_EQ(Gfx_SelectPen(&rig.g, c.attrs, c.colour, nullptr, c.flags), c.attrs != nullptr) << c.name;
    EXPECT_EQ(rig.Take(), c.hex) << c.name;
  }

  // The second selection of the same pen writes nothing.
  Rig rig;
  // The first call fills the cache with every part of the pen; one part left unremembered would
  // show up in the second Take.
  Gfx_SelectPen(&rig.g, &cosmetic, RGB(1, 2, 3), nullptr, 0);
  rig.Take();
  Gfx_SelectPen(&rig.g, &cosmetic, RGB(1, 2, 3), nullptr, 0);
  EXPECT_EQ(rig.Take(), "");
}

// Checks the pattern in four set-ups: colour or grey, delta rows or raw data, and with or without
// a change of page space around it.
TEST(XLBrushes, WatermarkPattern) {
  // Four groups of 11 bytes make 44, the 2C in the expected lengths. In each group the first row
  // carries a change of 3 bytes and the three zero counts after it repeat that row, giving 16
  // rows.
  const std::string deltaRows =
      "03 00 20 F0 F0 00 00 00 00 00 00 03 00 20 0F 0F 00 00 00 00 00 00 "
      "03 00 20 F0 F0 00 00 00 00 00 00 03 00 20 0F 0F 00 00 00 00 00 00";
  const std::string begin =
      "C0 01 F8 64 C0 00 F8 62 C1 10 00 F8 6C C1 10 00 F8 6B D1 10 00 10 00 F8 67 C3 01 00 F8 69 C0 01 F8 68 B3";
  const std::string tail = "B5 C3 01 00 F8 08 63";
  const std::string txModes = "C0 01 F8 2D 78 C0 01 F8 2D 7C";
  std::string zeros;
  // Sixteen rows of four bytes are 64, the length 40 in the raw case.
  for (int i = 0; i < 64; ++i) zeros += " 00";

  struct Case {
    const char* name;
    GfxJobFacts job;
    BOOL poster;
    std::string hex;
  } cases[] = {
      {"colour, delta rows", GfxJobFacts{2, FALSE, FALSE, 0, 1, 0}, FALSE,
       "C0 02 F8 03 C0 02 F8 02 C8 C1 06 00 10 20 30 FF FF FF F8 06 6A " + begin +
           " C1 00 00 F8 6D C1 10 00 F8 63 C0 03 F8 65 B4 FB 2C " + deltaRows + " " + tail + " " + txModes},
      {"grey, raw ink of pattern kind 2", GfxJobFacts{1, FALSE, FALSE, 0, 1, 2}, FALSE,
       "C0 01 F8 03 C0 02 F8 02 C8 C1 02 00 1C FF F8 06 6A " + begin +
           " C1 00 00 F8 6D C1 10 00 F8 63 C0 00 F8 65 B4 FB 40" + zeros + " " + tail + " " + txModes},
      {"pattern kind 3 draws in the default page space", GfxJobFacts{1, FALSE, FALSE, 0, 1, 3}, FALSE,
       "74 D5 00 00 80 3F 00 00 80 3F F8 2B 77 C0 01 F8 03 C0 02 F8 02 C8 C1 02 00 1C FF F8 06 6A " + begin +
           " C1 00 00 F8 6D C1 10 00 F8 63 C0 03 F8 65 B4 FB 2C " + deltaRows + " " + tail +
           " D3 64 00 C8 00 F8 2A 75 D5 00 00 00 3F 00 00 00 3F F8 2B 77 " + txModes},
      {"pattern kind 3 on a poster keeps the scale", GfxJobFacts{1, FALSE, FALSE, 0, 1, 3}, TRUE,
       "74 C0 01 F8 03 C0 02 F8 02 C8 C1 02 00 1C FF F8 06 6A " + begin +
           " C1 00 00 F8 6D C1 10 00 F8 63 C0 03 F8 65 B4 FB 2C " + deltaRows + " " + tail +
           " D3 64 00 C8 00 F8 2A 75 " + txModes},
  };
  for (const Case& c : cases) {
    Rig rig(c.job);
    // The kind 3 cases must end by putting this origin back: 100 and 200 are the 64 00 C8 00 near
    // the end of their bytes.
    rig.w.originX = 100, rig.w.originY = 200;
    // The scale 500000 comes out as the float 0.5 (00 00 00 3F), so it is given in millionths. In
    // grey the colour becomes (16 * 30 + 32 * 59 + 48 * 11) / 100 = 28, the 1C in the palette.
    EXPECT_TRUE(Gfx_SelectWatermarkPattern(&rig.g, RGB(0x10, 0x20, 0x30), c.poster, 500000, 500000)) << c.name;
    EXPECT_EQ(rig.Take(), c.hex) << c.name;
    EXPECT_EQ(rig.g.cache.paintTxMode, 1);
    // The watermark is defined under id 1, the id the hatch brush uses above, so a brush may not
    // rely on its earlier bitmap afterwards.
    EXPECT_EQ(rig.g.cache.newPattern, 1) << "the next pattern brush defines its bitmap again";
  }

  // The delta rows decode to the checkered screen.
  std::vector<BYTE> rows;
  // Each byte takes three characters, two digits and a space, and the last one has no space after
  // it.
  for (size_t i = 0; i + 1 < deltaRows.size(); i += 3) rows.push_back(BYTE(std::stoul(deltaRows.substr(i, 2), nullptr, 16)));
  // The seed is the row before the first one: four zero bytes, which also sets the row width.
  std::vector<uint8_t> seed(4, 0), out;
  std::string error;
  ASSERT_TRUE(pxl::DecodeDeltaRows(rows.data(), rows.size(), 16, &seed, &out, &error)) << error;
  ASSERT_EQ(out.size(), 64u);
  for (int r = 0; r < 16; ++r) {
    // Rows 0 to 3 are F0, rows 4 to 7 are 0F, and so on, which makes squares of four pixels. The
    // pattern is two bytes wide; the rest of each four-byte row is padding.
    const BYTE v = (r / 4) % 2 ? 0x0F : 0xF0;
    EXPECT_EQ(out[r * 4], v) << "row " << r;
    EXPECT_EQ(out[r * 4 + 1], v) << "row " << r;
    EXPECT_EQ(out[r * 4 + 2], 0) << "row " << r;
  }
}

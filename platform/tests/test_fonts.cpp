// The engine's fonts: face names to files, TrueType font objects (metrics,
// file image, glyph bitmaps) and the runs of glyphs GDI makes, against
// FreeType reading the same files; and the glyph sets of code-page fonts.
#include <gtest/gtest.h>
#include <vlmplat/gdifont.h>
#include <vlmplat/windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace {

// The lookup ignores the case of the face name, so "arial" with bold and italic set still finds
// the Liberation Sans bold italic file. A style does not have to exist as a file of its own: MS
// Gothic asked for in bold answers with its single ipag.ttf.
TEST(FontFaces, FaceNamesMapToPackagedFiles) {
  struct Case {
    const char16_t* face;
    BOOL bold, italic;
    const char* file;  // null: refused
  } cases[] = {
      {u"Arial", FALSE, FALSE, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
      {u"arial", TRUE, TRUE, "/usr/share/fonts/truetype/liberation/LiberationSans-BoldItalic.ttf"},
      {u"Times New Roman", FALSE, TRUE, "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf"},
      {u"DejaVu Sans", TRUE, FALSE, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
      {u"MS Gothic", TRUE, FALSE, "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
      {u"No Such Face", FALSE, FALSE, nullptr},
      {u"", FALSE, FALSE, nullptr},
  };
  for (const Case& c : cases) {
    char path[260] = {};
    const BOOL found = VlmFindFontFile(reinterpret_cast<const WCHAR*>(c.face), c.bold, c.italic, path, sizeof path);
    EXPECT_EQ(found, c.file != nullptr);
    if (c.file) {
      EXPECT_STREQ(path, c.file);
    }
  }
  // Eight bytes cannot hold the Liberation path that the same face gave above, so the call has to
  // fail instead of returning a shortened path.
  char tiny[8];
  EXPECT_FALSE(VlmFindFontFile(u"Arial", FALSE, FALSE, tiny, sizeof tiny)) << "path buffer too small";
}

// Opens the font file through FreeType alone, so the engine's answers are compared with an
// independent reading. The constructor reports nothing; a file that cannot be opened leaves face
// null, which the test has to check before using it.
struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  explicit FreeTypeFace(const char* path) {
    FT_Init_FreeType(&library);
    FT_New_Face(library, path, 0, &face);
  }
  ~FreeTypeFace() {
    // The face goes before the library, because FT_Done_FreeType also destroys the faces still
    // open in it.
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
};

TEST(FontObjects, TrueTypeFontAnswersFromItsFile) {
  // 2048 units to 100 pixels.
  const FLOATL s = 100.0f / 2048.0f;
  // The two diagonal entries scale font units to pixels, so 1024 units come out as 50 pixels.
  VLM_FONTOBJ_DESC desc{0, FO_TYPE_TRUETYPE, 41, nullptr, {s, 0, 0, s, 0, 0}, u"Arial", FALSE, FALSE};
  FONTOBJ* font = VlmCreateFontObject(&desc);
  ASSERT_NE(font, nullptr);
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  ASSERT_NE(ifi, nullptr);
  // dpwszFamilyName is a byte offset from the start of the metrics, so the pointer is cast to BYTE
  // before the addition; otherwise it would advance by whole structures.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName)),
            u"Arial");
  EXPECT_EQ(ifi->fwdUnitsPerEm, 2048);
  EXPECT_EQ(ifi->jWinCharSet, ANSI_CHARSET);
  EXPECT_EQ(ifi->fsSelection, FM_SEL_REGULAR);
  EXPECT_TRUE(ifi->flInfo & FM_INFO_TECH_TRUETYPE);
  ULONG size = 0;
  const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
  ASSERT_NE(file, nullptr);
  // A TrueType file starts with version 0x00010000 in big-endian order, so its first two bytes are
  // 0 and 1.
  EXPECT_EQ(file[0], 0);
  EXPECT_EQ(file[1], 1);

  FreeTypeFace ft("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
  ASSERT_NE(ft.face, nullptr);
  EXPECT_EQ(size, ULONG(ft.face->stream->size));
  // Glyph handles are glyph indexes of the font file, which is why FreeType's index can be passed
  // to the engine unchanged.
  HGLYPH h = FT_Get_Char_Index(ft.face, 'H');
  GLYPHDATA* gd = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &h, reinterpret_cast<PVOID*>(&gd)), 1u);
  FT_Load_Glyph(ft.face, h, FT_LOAD_NO_SCALE);
  // FT_LOAD_NO_SCALE leaves the advance in font units. The factor 16 turns pixels into 28.4 fixed
  // point: 1024 units are 50 pixels, stored as 800.
  EXPECT_NEAR(gd->fxD, ft.face->glyph->metrics.horiAdvance * 100.0 * 16 / 2048, 1) << "advance in 28.4";
  const GLYPHBITS* gb = gd->gdf.pgb;
  EXPECT_NEAR(gb->sizlBitmap.cy, 1409 * 100 / 2048, 1) << "cap height in pixels";
  EXPECT_LT(gb->ptlOrigin.y, 0) << "the bitmap starts above the baseline";
  // The middle row of an H has ink at both stems and across the bar.
  const LONG rowBytes = (gb->sizlBitmap.cx + 7) / 8;
  // Glyph rows are padded to whole bytes, not to DWORDs as in a bitmap surface. The high bit of a
  // byte is its leftmost pixel.
  const BYTE* bar = gb->aj + rowBytes * (gb->sizlBitmap.cy / 2);
  EXPECT_TRUE(bar[0] & 0x80);
  // The outline covers the bitmap's ink within a pixel, in closed figures.
  const RECTL ink = gd->rclInk;
  // This call redirects gd to the outline's data, so the ink box had to be copied out first.
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_PATHOBJ, 1, &h, reinterpret_cast<PVOID*>(&gd)), 1u);
  RECTFX bounds{};
  PATHOBJ_vGetBounds(gd->gdf.ppo, &bounds);
  EXPECT_NEAR(bounds.xLeft / 16.0, ink.left, 1);
  EXPECT_NEAR(bounds.xRight / 16.0, ink.right, 1);
  EXPECT_NEAR(bounds.yTop / 16.0, ink.top, 1) << "y grows downwards";
  EXPECT_NEAR(bounds.yBottom / 16.0, ink.bottom, 1);
  PATHDATA pd{};
  ULONG figures = 0;
  PATHOBJ_vEnumStart(gd->gdf.ppo);
  BOOL more;
  // PATHOBJ_bEnum returns FALSE together with the last record, so the record is examined before
  // the result is tested.
  do {
    more = PATHOBJ_bEnum(gd->gdf.ppo, &pd);
    if (pd.flags & PD_CLOSEFIGURE) ++figures;
  } while (more);
  EXPECT_EQ(figures, 1u) << "an H is one contour";
  HGLYPH beyond = 0xFFFFFF;
  EXPECT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &beyond, reinterpret_cast<PVOID*>(&gd)), 0u);

  // The run: glyph indexes placed at the advances before them.
  const std::u16string text = u"AVA";
  STROBJ* run = VlmCreateStrObj(font, reinterpret_cast<const WCHAR*>(text.c_str()), 3, POINTL{1000, 2000}, 1252);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(STROBJ_dwGetCodePage(run), 1252u);
  ULONG count = 0;
  GLYPHPOS* glyphs = nullptr;
  STROBJ_vEnumStart(run);
  // FALSE means that nothing is left to fetch: all three glyphs arrive in this one batch.
  EXPECT_FALSE(STROBJ_bEnum(run, &count, &glyphs));
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(glyphs[0].hg, FT_Get_Char_Index(ft.face, 'A'));
  EXPECT_EQ(glyphs[1].hg, FT_Get_Char_Index(ft.face, 'V'));
  EXPECT_EQ(glyphs[0].ptl.x, 1000);
  EXPECT_EQ(glyphs[0].ptl.y, 2000);
  FT_Load_Glyph(ft.face, glyphs[0].hg, FT_LOAD_NO_SCALE);
  // Positions are whole pixels, so the factor 16 used for fxD is absent here.
  EXPECT_NEAR(glyphs[1].ptl.x - 1000, ft.face->glyph->metrics.horiAdvance * 100.0 / 2048, 1);
  EXPECT_EQ(glyphs[1].ptl.y, 2000);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(run->pwszOrg), 3), text);
  EXPECT_LT(run->rclBkGround.top, 2000);
  EXPECT_GT(run->rclBkGround.bottom, 2000);
  VlmDeleteStrObj(run);
  VlmDeleteFontObject(font);
}

TEST(FontObjects, UnknownFacesAndObjectsAnswerNothing) {
  VLM_FONTOBJ_DESC desc{0, FO_TYPE_TRUETYPE, 1, nullptr, {1, 0, 0, 1, 0, 0}, u"No Such Face", FALSE, FALSE};
  EXPECT_EQ(VlmCreateFontObject(&desc), nullptr);
  EXPECT_EQ(VlmCreateFontObject(nullptr), nullptr);
  FONTOBJ stranger{};
  // Starts non-zero so that the check below proves the failing call wrote 0.
  ULONG size = 7;
  EXPECT_EQ(FONTOBJ_pifi(&stranger), nullptr);
  EXPECT_EQ(FONTOBJ_pxoGetXform(&stranger), nullptr);
  EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(&stranger, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(VlmCreateStrObj(&stranger, u"x", 1, POINTL{0, 0}, 0), nullptr);
  STROBJ strangeRun{};
  EXPECT_EQ(STROBJ_dwGetCodePage(&strangeRun), 0u);
  VlmDeleteStrObj(&strangeRun);  // ignored
  VlmDeleteFontObject(&stranger);
}

TEST(FontObjects, CodePageGlyphSets) {
  FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0, 256);
  ASSERT_NE(set, nullptr);
  // With 8-bit handles a glyph's handle is its code page byte, which lets the euro sign be
  // compared with 0x80 below.
  EXPECT_EQ(set->flAccel, ULONG(GS_8BIT_HANDLES));
  // The euro sign is byte 0x80 of code page 1252.
  bool euro = false;
  ULONG glyphs = 0;
  for (ULONG k = 0; k < set->cRuns; ++k) {
    const WCRUN& r = set->awcrun[k];
    glyphs += r.cGlyphs;
    if (0x20AC >= r.wcLow && 0x20AC < r.wcLow + r.cGlyphs) euro = r.phg[0x20AC - r.wcLow] == 0x80;
    // Runs must ascend without overlapping. A run of 95 glyphs from 0x20 ends at 0x7E, so the next
    // may start at 0x7F at the earliest.
    if (k > 0) {
      EXPECT_GT(r.wcLow, set->awcrun[k - 1].wcLow + set->awcrun[k - 1].cGlyphs - 1);
    }
  }
  EXPECT_TRUE(euro);
  EXPECT_EQ(glyphs, set->cGlyphsSupported);
  EngFreeMem(set);
  EXPECT_EQ(EngComputeGlyphSet(1252, 200, 100), nullptr) << "past 255";
  EXPECT_EQ(EngComputeGlyphSet(1252, 0, 0), nullptr);
}

}  // namespace

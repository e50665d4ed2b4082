// The engine's fonts seen from both sides: the engine drawing a run into its
// own bitmap (EngTextOut), the faces a collection and the symbol face stand
// for, and the calls an application makes on a DC with such a font selected
// (glyph outlines and bitmaps, file data, widths, metrics, the catalogue).
#include <gtest/gtest.h>
#include <vlmplat/gdifont.h>
#include <vlmplat/windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gdi_bitmap.h"

using vlmtest::TestBitmap;

namespace {

const char kCollection[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

std::u16string Family(FONTOBJ* font) {
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
}

FONTOBJ* TrueType(const char16_t* face, FLOATL pixels, ULONG unitsPerEm = 2048) {
  const FLOATL s = pixels / FLOATL(unitsPerEm);
  VLM_FONTOBJ_DESC desc{0, FO_TYPE_TRUETYPE, 5, nullptr, {s, 0, 0, s, 0, 0}, face, FALSE, FALSE};
  return VlmCreateFontObject(&desc);
}

TEST(EngineFaces, CollectionSymbolAndVerticalFaces) {
  // The second face of a collection answers the whole collection's image.
  FONTOBJ* mono = TrueType(u"WenQuanYi Micro Hei Mono", 40, 1000);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(Family(mono), u"WenQuanYi Micro Hei Mono");
  ULONG size = 0;
  const BYTE* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(mono, &size));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::memcmp(file, "ttcf", 4), 0);
  VlmDeleteFontObject(mono);

  // A symbol face's run carries its codes in the private-use range and the
  // glyphs of the characters the symbol encoding stands for.
  FONTOBJ* symbol = TrueType(u"Symbol", 40);
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(FONTOBJ_pifi(symbol)->jWinCharSet, SYMBOL_CHARSET);
  STROBJ* run = VlmCreateStrObj(symbol, u"abp", 3, POINTL{0, 100}, 42);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(run->pwszOrg), 3), u"\uF061\uF062\uF070");
  FT_Library ft;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  ASSERT_EQ(FT_New_Face(ft, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
  EXPECT_EQ(run->pgp[0].hg, FT_Get_Char_Index(face, 0x03B1)) << "alpha";
  EXPECT_EQ(run->pgp[2].hg, FT_Get_Char_Index(face, 0x03C0)) << "pi";
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
  VlmDeleteStrObj(run);
  VlmDeleteFontObject(symbol);

  // A vertical face turns its full-width characters a quarter
  // counter-clockwise and advances them by the em box; others stay upright.
  FONTOBJ* vertical = TrueType(u"@MS Gothic", 40);
  FONTOBJ* upright = TrueType(u"MS Gothic", 40);
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(Family(vertical), u"@MS Gothic");
  STROBJ* turnedRun = VlmCreateStrObj(vertical, u"\u3072A", 2, POINTL{0, 0}, 932);
  STROBJ* plainRun = VlmCreateStrObj(upright, u"\u3072A", 2, POINTL{0, 0}, 932);
  ASSERT_TRUE(turnedRun && plainRun);
  EXPECT_NEAR(turnedRun->pgp[1].ptl.x, 40, 1) << "the em box at 40 pixels";
  SIZEL sizes[2][2];
  for (int i = 0; i < 2; ++i) {
    FONTOBJ* font = i ? upright : vertical;
    STROBJ* run = i ? plainRun : turnedRun;
    for (int g = 0; g < 2; ++g) {
      HGLYPH h = run->pgp[g].hg;
      GLYPHDATA* gd = nullptr;
      ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &h, reinterpret_cast<PVOID*>(&gd)), 1u);
      sizes[i][g] = gd->gdf.pgb->sizlBitmap;
    }
  }
  EXPECT_NEAR(sizes[0][0].cx, sizes[1][0].cy, 1) << "hi turned";
  EXPECT_NEAR(sizes[0][0].cy, sizes[1][0].cx, 1);
  EXPECT_EQ(sizes[0][1].cx, sizes[1][1].cx) << "A as it is";
  EXPECT_EQ(sizes[0][1].cy, sizes[1][1].cy);
  VlmDeleteStrObj(turnedRun);
  VlmDeleteStrObj(plainRun);
  VlmDeleteFontObject(vertical);
  VlmDeleteFontObject(upright);
}

TEST(EngineText, RunIsDrawnIntoAnEngineBitmap) {
  FONTOBJ* font = TrueType(u"Liberation Sans", 40);
  ASSERT_NE(font, nullptr);
  STROBJ* run = VlmCreateStrObj(font, u"HI", 2, POINTL{10, 50}, 1252);
  ASSERT_NE(run, nullptr);
  BRUSHOBJ* black = VlmCreateSolidBrush(0x00, 0x000000);
  BRUSHOBJ* grey = VlmCreateSolidBrush(0x80, 0x808080);
  for (ULONG format : {ULONG(BMF_8BPP), ULONG(BMF_32BPP)}) {
    TestBitmap bm(100, 70, format);
    ASSERT_NE(bm.so, nullptr);
    for (LONG y = 0; y < 70; ++y)
      for (LONG x = 0; x < 100; ++x) bm.Set(x, y, 0xFF);
    RECTL opaque{5, 10, 30, 60};
    RECTL clipBox{0, 0, 100, 40};  // the lowest rows of the letters stay out
    CLIPOBJ* clip = VlmCreateClipRects(&clipBox, 1);
    ASSERT_TRUE(EngTextOut(bm.so, run, font, clip, nullptr, &opaque, black, grey, nullptr, R2_COPYPEN | R2_COPYPEN << 8));
    // The H's left stem starts about a pixel right of the origin.
    EXPECT_EQ(bm.Get(13, 30), 0x00u) << format;
    EXPECT_EQ(bm.Get(13, 45), 0xFFu) << "clipped away";
    EXPECT_EQ(bm.Get(6, 30) & 0xFF, 0x80u) << "opaque box";
    EXPECT_EQ(bm.Get(40, 5), 0xFFu) << "above the letters";
    ULONG ink = 0;
    for (LONG y = 0; y < 40; ++y)
      for (LONG x = 30; x < 100; ++x) ink += bm.Get(x, y) == 0;
    EXPECT_GT(ink, 100u) << "the I and the rest of the H";
    // The foreground mix applies to the glyphs' pixels only: R2_NOT turns the
    // stem back to white and leaves the box around it.
    ASSERT_TRUE(EngTextOut(bm.so, run, font, clip, nullptr, nullptr, black, nullptr, nullptr, 6 /*R2_NOT*/));
    EXPECT_EQ(bm.Get(13, 30) & 0xFF, 0xFFu) << format;
    EXPECT_EQ(bm.Get(6, 30) & 0xFF, 0x80u);
    EngDeleteClip(clip);
  }
  // A printer's own font has no glyphs the engine could draw.
  IFIMETRICS ifi{};
  ifi.cjThis = sizeof ifi;
  ifi.fwdUnitsPerEm = 1000;
  VLM_FONTOBJ_DESC desc{1, FO_TYPE_DEVICE, 1, &ifi, {1, 0, 0, 1, 0, 0}, nullptr, FALSE, FALSE};
  FONTOBJ* device = VlmCreateFontObject(&desc);
  STROBJ* deviceRun = VlmCreateStrObj(device, u"A", 1, POINTL{0, 0}, 1252);
  TestBitmap bm(8, 8, BMF_8BPP);
  SetLastError(0);
  EXPECT_FALSE(EngTextOut(bm.so, deviceRun, device, nullptr, nullptr, nullptr, black, nullptr, nullptr, R2_COPYPEN));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(EngTextOut(bm.so, nullptr, font, nullptr, nullptr, nullptr, black, nullptr, nullptr, R2_COPYPEN));
  VlmDeleteStrObj(deviceRun);
  VlmDeleteFontObject(device);
  VlmDeleteBrush(black);
  VlmDeleteBrush(grey);
  VlmDeleteStrObj(run);
  VlmDeleteFontObject(font);
}

// A display DC with a font of `face` at `pixels` per em selected.
struct FontDC {
  HDC dc = nullptr;
  HFONT font = nullptr, old = nullptr;
  FontDC(const char16_t* face, LONG pixels, LONG escapement = 0, LONG weight = FW_NORMAL, HDC on = nullptr) {
    dc = on ? on : GetDC(nullptr);
    LOGFONTW lf{};
    lf.lfHeight = -pixels;
    lf.lfWeight = weight;
    lf.lfEscapement = lf.lfOrientation = escapement;
    for (int i = 0; face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
    font = CreateFontIndirectW(&lf);
    old = static_cast<HFONT>(SelectObject(dc, font));
  }
  ~FontDC() {
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
  }
};

// A 32-bit white memory DC and the box of the pixels drawn on it.
struct Canvas {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  LONG width, height;
  BYTE* bits = nullptr;
  Canvas(LONG w, LONG h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<BYTE*>(p);
    old = SelectObject(dc, bitmap);
    std::memset(bits, 0xFF, size_t(w) * size_t(h) * 4);
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  RECT Ink() const {
    RECT box{width, height, -1, -1};
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        if (bits[(size_t(y) * size_t(width) + size_t(x)) * 4] < 128)
          box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    return box;
  }
};

const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

TEST(GdiFonts, GlyphOutlinesAndBitmaps) {
  FontDC f(u"Liberation Sans", 100);
  GLYPHMETRICS gm{};
  // Liberation Sans 'l': a plain box 0.07 em wide from the baseline to the
  // ascender, so its outline is four lines.
  const DWORD size = GetGlyphOutlineW(f.dc, 'l', GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
  ASSERT_NE(size, GDI_ERROR);
  std::vector<BYTE> buffer(size);
  ASSERT_EQ(GetGlyphOutlineW(f.dc, 'l', GGO_NATIVE, &gm, size, buffer.data(), &kIdentity), size);
  TTPOLYGONHEADER header;
  std::memcpy(&header, buffer.data(), sizeof header);
  EXPECT_EQ(header.cb, size) << "one contour";
  EXPECT_EQ(header.dwType, DWORD(TT_POLYGON_TYPE));
  WORD type, count;
  std::memcpy(&type, buffer.data() + 16, 2);
  std::memcpy(&count, buffer.data() + 18, 2);
  EXPECT_EQ(type, TT_PRIM_LINE);
  EXPECT_EQ(count, 4u) << "three sides and the way back to the start";
  POINTFX last;
  std::memcpy(&last, buffer.data() + 20 + 8 * (count - 1), sizeof last);
  EXPECT_EQ(std::memcmp(&last, &header.pfxStart, sizeof last), 0) << "the contour ends where it started";
  EXPECT_NEAR(gm.gmptGlyphOrigin.y, 1484 * 100 / 2048, 2) << "the l's top of 1484 units at 100 px";
  EXPECT_GT(gm.gmCellIncX, 15);

  const DWORD bits = GetGlyphOutlineW(f.dc, 'l', GGO_BITMAP, &gm, 0, nullptr, &kIdentity);
  EXPECT_EQ(bits, ((gm.gmBlackBoxX + 31) / 32 * 4) * gm.gmBlackBoxY) << "rows padded to 4 bytes";
  std::vector<BYTE> image(bits);
  ASSERT_EQ(GetGlyphOutlineW(f.dc, 'l', GGO_BITMAP, &gm, bits, image.data(), &kIdentity), bits);
  EXPECT_NE(image[0] & 0xC0, 0) << "the stem is inked from the box's left";
  EXPECT_NE(image[(bits / gm.gmBlackBoxY) * (gm.gmBlackBoxY - 1)], 0) << "down to its last row";
  EXPECT_EQ(GetGlyphOutlineW(f.dc, 'l', GGO_BITMAP, &gm, bits - 1, image.data(), &kIdentity), GDI_ERROR);

  // A blank glyph, a missing transformation, the glyph-index form.
  EXPECT_EQ(GetGlyphOutlineW(f.dc, ' ', GGO_BITMAP, &gm, 0, nullptr, &kIdentity), 0u);
  EXPECT_EQ(gm.gmBlackBoxX, 1u);
  EXPECT_EQ(gm.gmBlackBoxY, 1u);
  EXPECT_EQ(GetGlyphOutlineW(f.dc, 'l', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
  EXPECT_NE(GetGlyphOutlineW(f.dc, 3, GGO_NATIVE | GGO_GLYPH_INDEX, &gm, 0, nullptr, &kIdentity), GDI_ERROR);

  // Sizes beyond what the screen draws keep their own size.
  FontDC big(u"Liberation Sans", 400);
  ABC abc{};
  ASSERT_TRUE(GetCharABCWidthsW(big.dc, 'M', 'M', &abc));
  EXPECT_NEAR(abc.abcA + LONG(abc.abcB) + abc.abcC, 1706 * 400 / 2048, 2) << "advance of M";
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(big.dc, &tm));
  EXPECT_NEAR(tm.tmAscent, 1854 * 400 / 2048, 2);
  ASSERT_EQ(GetGlyphOutlineW(big.dc, 'l', GGO_METRICS, &gm, 0, nullptr, &kIdentity), 0u);
  EXPECT_NEAR(gm.gmptGlyphOrigin.y, 1484 * 400 / 2048, 2);

  FontDC raster(u"MS Sans Serif", 12);
  EXPECT_EQ(GetGlyphOutlineW(raster.dc, 'l', GGO_NATIVE, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
  EXPECT_EQ(GetFontData(raster.dc, 0, 0, nullptr, 0), GDI_ERROR);
}

DWORD Tag(const char* t) { return DWORD(BYTE(t[0])) | DWORD(BYTE(t[1])) << 8 | DWORD(BYTE(t[2])) << 16 | DWORD(BYTE(t[3])) << 24; }

// Escapement turns what the display draws and what the glyph calls give: a
// word at 90 degrees runs up the page, and a glyph's box and advance turn.
TEST(GdiFonts, EscapementTurnsTextAndGlyphs) {
  Canvas flat(300, 300), up(300, 300);
  {
    FontDC a(u"Arial", 40, 0, FW_NORMAL, flat.dc), b(u"Arial", 40, 900, FW_NORMAL, up.dc);
    a.dc = b.dc = nullptr;  // the canvases own their DCs
    SetBkMode(flat.dc, TRANSPARENT);
    SetBkMode(up.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutW(flat.dc, 20, 150, u"HHHHH", 5));
    ASSERT_TRUE(TextOutW(up.dc, 150, 280, u"HHHHH", 5));
    SelectObject(flat.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(up.dc, GetStockObject(SYSTEM_FONT));
  }
  const RECT f = flat.Ink(), u = up.Ink();
  ASSERT_GT(f.right, f.left);
  ASSERT_GT(u.right, u.left);
  EXPECT_GT(f.right - f.left, 3 * (f.bottom - f.top)) << "upright text is wide";
  EXPECT_GT(u.bottom - u.top, 3 * (u.right - u.left)) << "turned text is tall";
  EXPECT_NEAR(u.bottom - u.top, f.right - f.left, 3);
  EXPECT_LE(u.bottom, 280) << "it rises from the reference point";
  EXPECT_GE(u.left, 150) << "its top edge, left of the baseline, lies on the reference point's side";

  GLYPHMETRICS upright{}, turned{};
  FontDC plain(u"Liberation Sans", 100), tilted(u"Liberation Sans", 100, 900);
  ASSERT_NE(GetGlyphOutlineW(plain.dc, 'l', GGO_BITMAP, &upright, 0, nullptr, &kIdentity), GDI_ERROR);
  ASSERT_NE(GetGlyphOutlineW(tilted.dc, 'l', GGO_BITMAP, &turned, 0, nullptr, &kIdentity), GDI_ERROR);
  EXPECT_EQ(turned.gmBlackBoxX, upright.gmBlackBoxY);
  EXPECT_EQ(turned.gmBlackBoxY, upright.gmBlackBoxX);
  EXPECT_EQ(turned.gmCellIncX, 0);
  EXPECT_EQ(turned.gmCellIncY, -upright.gmCellIncX) << "the next glyph is above (y up is negative)";
  // The caller's matrix applies after the turn: the turned stem lies left of
  // the origin, and mirroring x then puts it on the right (mirroring first
  // would leave it on the left).
  const MAT2 mirror = {{0, -1}, {0, 0}, {0, 0}, {0, 1}};
  GLYPHMETRICS mirrored{};
  ASSERT_NE(GetGlyphOutlineW(tilted.dc, 'l', GGO_METRICS, &mirrored, 0, nullptr, &mirror), GDI_ERROR);
  EXPECT_LT(turned.gmptGlyphOrigin.x, 0);
  EXPECT_GE(mirrored.gmptGlyphOrigin.x, 0);
  EXPECT_EQ(mirrored.gmBlackBoxX, turned.gmBlackBoxX);
}

// Logical units of a mapped DC: points, rectangles, pens and fonts scale;
// extents come back in logical units; MM_TEXT ignores the extents.
TEST(GdiMapping, AnisotropicAndIsotropicMapping) {
  Canvas c(200, 300);
  SIZE ext{};
  EXPECT_TRUE(SetWindowExtEx(c.dc, 10, 10, &ext)) << "ignored in MM_TEXT";
  ASSERT_TRUE(GetWindowExtEx(c.dc, &ext));
  EXPECT_EQ(ext.cx, 1);
  EXPECT_EQ(SetMapMode(c.dc, MM_ANISOTROPIC), MM_TEXT);
  EXPECT_FALSE(SetWindowExtEx(c.dc, 0, 10, nullptr));
  ASSERT_TRUE(SetWindowExtEx(c.dc, 1000, 1000, nullptr));
  ASSERT_TRUE(SetViewportExtEx(c.dc, 100, 200, nullptr));
  ASSERT_TRUE(SetViewportOrgEx(c.dc, 50, 50, nullptr));
  POINT p[2] = {{500, 500}, {-5, 3}};
  ASSERT_TRUE(LPtoDP(c.dc, p, 2));
  EXPECT_EQ(p[0].x, 100);
  EXPECT_EQ(p[0].y, 150);
  EXPECT_EQ(p[1].x, 49) << "-0.5 rounds away from zero";
  EXPECT_EQ(p[1].y, 51);
  ASSERT_TRUE(DPtoLP(c.dc, p, 1));
  EXPECT_EQ(p[0].x, 500);
  EXPECT_EQ(p[0].y, 500);

  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  const RECT r{0, 0, 100, 100};
  FillRect(c.dc, &r, black);
  DeleteObject(black);
  RECT ink = c.Ink();
  EXPECT_EQ(ink.left, 50);
  EXPECT_EQ(ink.top, 50);
  EXPECT_EQ(ink.right, 60);
  EXPECT_EQ(ink.bottom, 70);

  // A font 100 units high is 20 pixels high here; its extent is logical again.
  {
    FontDC f(u"Arial", 100, 0, FW_NORMAL, c.dc);
    f.dc = nullptr;
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
    EXPECT_NEAR(tm.tmAscent, 93, 5) << "DejaVu's ascent of 0.93 em, in logical units";
    SIZE s{};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"MMMM", 4, &s));
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    FontDC pixels(u"Arial", 20);
    SIZE device{};
    ASSERT_TRUE(GetTextExtentPoint32W(pixels.dc, u"MMMM", 4, &device));
    EXPECT_NEAR(s.cx, device.cx * 10, 5) << "ten logical units a pixel along x";
    EXPECT_NEAR(s.cy, device.cy * 5, 3) << "five along y";
  }

  // Isotropic: the viewport shrinks along the axis whose units would be larger.
  SetMapMode(c.dc, MM_ISOTROPIC);
  SetWindowExtEx(c.dc, 100, 100, nullptr);
  SetViewportExtEx(c.dc, 50, -200, nullptr);
  ASSERT_TRUE(GetViewportExtEx(c.dc, &ext));
  EXPECT_EQ(ext.cx, 50);
  EXPECT_EQ(ext.cy, -50);
  EXPECT_EQ(SetMapMode(c.dc, MM_TEXT), MM_ISOTROPIC);
  ASSERT_TRUE(GetViewportExtEx(c.dc, &ext));
  EXPECT_EQ(ext.cx, 1);
}

TEST(GdiFonts, OutlineTextMetrics) {
  FontDC regular(u"Arial", 2048), bold(u"Arial", 2048, 0, FW_BOLD);
  const UINT need = GetOutlineTextMetricsW(regular.dc, 0, nullptr);
  ASSERT_GT(need, sizeof(OUTLINETEXTMETRICW));
  std::vector<BYTE> buffer(need);
  auto* o = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
  ASSERT_EQ(GetOutlineTextMetricsW(regular.dc, need, o), need);
  EXPECT_EQ(o->otmSize, need);
  auto name = [&](PSTR field) {
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data() + reinterpret_cast<uintptr_t>(field)));
  };
  EXPECT_EQ(name(o->otmpFamilyName), u"Arial");
  EXPECT_EQ(name(o->otmpStyleName), u"Regular");
  EXPECT_EQ(name(o->otmpFullName), u"Arial");
  EXPECT_EQ(o->otmEMSquare, 2048u);
  // At one pixel per font unit the values are the font's own.
  FT_Library lib;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
  EXPECT_EQ(o->otmrcFontBox.left, face->bbox.xMin);
  EXPECT_EQ(o->otmrcFontBox.top, face->bbox.yMax);
  EXPECT_EQ(o->otmrcFontBox.bottom, face->bbox.yMin);
  EXPECT_EQ(o->otmMacAscent, face->ascender);
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(o->otmsUnderscorePosition, post->underlinePosition);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  EXPECT_EQ(o->otmTextMetrics.tmAscent, o->otmMacAscent);

  // A bold face has a box of its own; a short buffer takes the answer's start.
  OUTLINETEXTMETRICW heavy{};
  ASSERT_EQ(GetOutlineTextMetricsW(bold.dc, sizeof heavy, &heavy), UINT(sizeof heavy));
  EXPECT_NE(heavy.otmrcFontBox.right, o->otmrcFontBox.right);
  EXPECT_GT(heavy.otmSize, UINT(sizeof heavy));

  FontDC raster(u"MS Sans Serif", 12);
  EXPECT_EQ(GetOutlineTextMetricsW(raster.dc, 0, nullptr), 0u);
}

// Italic requests take the family's slanted file: its outline metrics carry
// the slant and its glyphs have outlines of their own.
TEST(GdiFonts, ItalicFacesUseTheirSlantedFiles) {
  for (const char16_t* face : {u"Arial", u"DejaVu Serif", u"Courier New", u"Tahoma"}) {
    SCOPED_TRACE(std::string(face, face + std::char_traits<char16_t>::length(face)));
    for (LONG weight : {FW_NORMAL, FW_BOLD}) {
      auto slant = [&](BYTE italic, std::vector<BYTE>* outline) {
        HDC dc = GetDC(nullptr);
        LOGFONTW lf{};
        lf.lfHeight = -200;
        lf.lfWeight = weight;
        lf.lfItalic = italic;
        std::copy_n(face, std::char_traits<char16_t>::length(face), lf.lfFaceName);
        HGDIOBJ old = SelectObject(dc, CreateFontIndirectW(&lf));
        OUTLINETEXTMETRICW o{};
        EXPECT_EQ(GetOutlineTextMetricsW(dc, sizeof o, &o), UINT(sizeof o));
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        GLYPHMETRICS gm{};
        const DWORD size = GetGlyphOutlineW(dc, u'l', GGO_NATIVE, &gm, 0, nullptr, &identity);
        EXPECT_NE(size, GDI_ERROR);
        outline->assign(size == GDI_ERROR ? 0 : size, 0);
        GetGlyphOutlineW(dc, u'l', GGO_NATIVE, &gm, DWORD(outline->size()), outline->data(), &identity);
        DeleteObject(SelectObject(dc, old));
        ReleaseDC(nullptr, dc);
        return o.otmItalicAngle;
      };
      std::vector<BYTE> upright, leaning;
      EXPECT_EQ(slant(0, &upright), 0);
      EXPECT_LT(slant(1, &leaning), 0);
      EXPECT_NE(leaning, upright);
    }
  }
}

TEST(GdiFonts, FontDataOfFacesAndCollections) {
  FontDC f(u"WenQuanYi Micro Hei Mono", 20);
  BYTE head[16] = {};
  ASSERT_EQ(GetFontData(f.dc, Tag("head"), 0, head, sizeof head), sizeof head);
  EXPECT_EQ(head[12] << 24 | head[13] << 16 | head[14] << 8 | head[15], 0x5F0F3CF5) << "the head table's magic";
  // Table 0 starts at the face's own offset table; 'ttcf' is the whole file.
  FILE* in = std::fopen(kCollection, "rb");
  ASSERT_NE(in, nullptr);
  std::vector<BYTE> file(64 * 1024);
  file.resize(std::fread(file.data(), 1, file.size(), in));
  std::fclose(in);
  const DWORD second = DWORD(file[16]) << 24 | DWORD(file[17]) << 16 | DWORD(file[18]) << 8 | file[19];
  BYTE table[12];
  ASSERT_EQ(GetFontData(f.dc, 0, 0, table, sizeof table), sizeof table);
  EXPECT_EQ(std::memcmp(table, file.data() + second, sizeof table), 0);
  ASSERT_EQ(GetFontData(f.dc, Tag("ttcf"), 0, table, 4), 4u);
  EXPECT_EQ(std::memcmp(table, "ttcf", 4), 0);
  const DWORD whole = GetFontData(f.dc, Tag("ttcf"), 0, nullptr, 0);
  EXPECT_GT(whole, 5000000u);
  EXPECT_EQ(GetFontData(f.dc, Tag("ttcf"), whole - 2, table, sizeof table), 2u) << "what is left of the data";
  EXPECT_EQ(GetFontData(f.dc, Tag("ttcf"), whole + 1, table, sizeof table), GDI_ERROR) << "offset beyond the data";
  EXPECT_EQ(GetFontData(f.dc, Tag("ABCD"), 0, table, sizeof table), GDI_ERROR) << "no such table";
  FontDC plain(u"Liberation Serif", 20);
  EXPECT_EQ(GetFontData(plain.dc, Tag("ttcf"), 0, nullptr, 0), GDI_ERROR) << "not a collection";
  EXPECT_EQ(GetFontData(nullptr, 0, 0, nullptr, 0), GDI_ERROR);
}

struct Seen {
  std::vector<std::u16string> faces;
  std::vector<BYTE> charSets;
};
int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM p) {
  auto* seen = reinterpret_cast<Seen*>(p);
  if (type & TRUETYPE_FONTTYPE) {
    seen->faces.push_back(lf->lfFaceName);
    seen->charSets.push_back(lf->lfCharSet);
  }
  return 1;
}

TEST(GdiFonts, CatalogueNamesTheEngineFacesWithTheirCharacterSets) {
  HDC dc = GetDC(nullptr);
  struct Case {
    const char16_t* face;
    BYTE ask;
    int found;  // -1: none
  } cases[] = {
      {u"MS Gothic", DEFAULT_CHARSET, SHIFTJIS_CHARSET},
      {u"MS Gothic", ANSI_CHARSET, -1},
      {u"Symbol", DEFAULT_CHARSET, SYMBOL_CHARSET},
      {u"@MS Gothic", SHIFTJIS_CHARSET, SHIFTJIS_CHARSET},
      {u"Liberation Serif", ANSI_CHARSET, ANSI_CHARSET},
      {u"No Such Face", DEFAULT_CHARSET, -1},
  };
  for (const Case& c : cases) {
    LOGFONTW lf{};
    lf.lfCharSet = c.ask;
    std::u16string(c.face).copy(lf.lfFaceName, 31);
    Seen seen;
    EnumFontFamiliesExW(dc, &lf, Collect, reinterpret_cast<LPARAM>(&seen), 0);
    if (c.found < 0) {
      EXPECT_TRUE(seen.faces.empty()) << std::string(c.face, c.face + 4);
      continue;
    }
    ASSERT_EQ(seen.faces.size(), 1u);
    EXPECT_EQ(seen.faces[0], c.face);
    EXPECT_EQ(seen.charSets[0], c.found);
  }
  ReleaseDC(nullptr, dc);
  // Text metrics report the face's character set.
  FontDC f(u"MS Gothic", 20);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(f.dc, &tm));
  EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
  // The symbol face measures and draws the characters its codes stand for.
  FontDC symbol(u"Symbol", 100), sans(u"DejaVu Sans", 100);
  ABC alpha{}, greek{}, latin{};
  ASSERT_TRUE(GetCharABCWidthsW(symbol.dc, 'a', 'a', &alpha));
  ASSERT_TRUE(GetCharABCWidthsW(sans.dc, 0x03B1, 0x03B1, &greek));
  ASSERT_TRUE(GetCharABCWidthsW(sans.dc, 'a', 'a', &latin));
  EXPECT_EQ(alpha.abcB, greek.abcB);
  EXPECT_NE(alpha.abcB, latin.abcB);
}

TEST(FontCodePages, SymbolCodePage) {
  char out[8] = {};
  EXPECT_EQ(WideCharToMultiByte(42, 0, u"\uF061\uF0FF\u0009", 3, out, sizeof out, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(out, 3), "a\xFF\t");
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(42, 0, u"\uF061a", 2, out, sizeof out, nullptr, nullptr), 0) << "a is no symbol code";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_UNICODE_TRANSLATION));
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(42, 0, u"\uF061", 1, out, sizeof out, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  WCHAR wide[4] = {};
  EXPECT_EQ(MultiByteToWideChar(42, 0, "a\x01", 2, wide, 4), 2);
  EXPECT_EQ(wide[0], 0xF061);
  EXPECT_EQ(wide[1], 0x0001);
}

}  // namespace

// The copy-protect text as a 1-bit picture: glyph bitmaps of a TrueType font
// placed along the text's angle into a tile that leaves room around it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "pdev/corepdev.h"
#include "decor/copy_protect.h"
#include "stamp/decor_fonts.h"
#include "coremodel/model.h"
#include "raster/bitmap_helpers.h"
#include "records/oemdev.h"

namespace {

constexpr WCHAR kDefaultText[] = u"Copy Protect";
constexpr DWORD kTextChars = 64;

LONG PointSize(BYTE patternSize) {
  if (patternSize == 0) return 48;
  if (patternSize == 3) return 78;
  return 63;
}

LONG AngleTenths(LONG angle) {
  if (angle == 0) return 450;
  if (angle == 2) return -450;
  return 0;
}

void TextOf(const OEMDEV& o, WCHAR (&text)[kTextChars]) {
  text[0] = 0;
  if (o.nFixedStamp == 100) {
    lstrcpynW(text, o.szCPText, 33);
  } else {
    Model_CopyProtectText(o.nFixedStamp, text, kTextChars);
  }
  if (text[0] == 0) lstrcpynW(text, kDefaultText, kTextChars);
}

// True when the selected font has every glyph of the text.
bool HasAllGlyphs(HDC dc, const WCHAR* text, int length) {
  std::unique_ptr<WORD[]> indices(new (std::nothrow) WORD[static_cast<size_t>(length)]);
  if (!indices) return false;
  if (GetGlyphIndicesW(dc, text, length, indices.get(), GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return false;
  for (int i = 0; i < length; ++i)
    if (indices[i] == 0xFFFF) return false;
  return true;
}

// The box of a text cx wide and cy high, its baseline start at the origin
// and `ascent` above it, once turned counter-clockwise by `tenths` of a
// degree on a page whose y grows downwards.
struct TurnedBox {
  LONG left, top, width, height;
};
TurnedBox TurnedTextBox(LONG cx, LONG cy, LONG ascent, LONG tenths) {
  const double a = tenths * 3.14159265358979323846 / 1800.0, c = std::cos(a), s = std::sin(a);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool first = true;
  for (const double x : {0.0, double(cx)})
    for (const double y : {double(-ascent), double(cy - ascent)}) {
      const double tx = x * c + y * s, ty = -x * s + y * c;
      minX = first ? tx : std::min(minX, tx), maxX = first ? tx : std::max(maxX, tx);
      minY = first ? ty : std::min(minY, ty), maxY = first ? ty : std::max(maxY, ty);
      first = false;
    }
  const LONG left = LONG(std::floor(minX)), top = LONG(std::floor(minY));
  return TurnedBox{left, top, LONG(std::ceil(maxX)) - left, LONG(std::ceil(maxY)) - top};
}

struct DisplayDC {
  HDC dc = GetDC(nullptr);
  ~DisplayDC() {
    if (dc) ReleaseDC(nullptr, dc);
  }
};

BOOL Allocate(BITMAP* bm, LONG width, LONG height) {
  const LONG stride = (width + 7) / 8;
  bm->bmBits = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(stride) * height);
  if (!bm->bmBits) return FALSE;
  bm->bmType = 0;
  bm->bmWidth = width;
  bm->bmHeight = height;
  bm->bmWidthBytes = stride;
  bm->bmPlanes = 1;
  bm->bmBitsPixel = 1;
  return TRUE;
}

}  // namespace

BOOL Decor_DrawCopyProtectText(CorePDEV* pdev, const OEMDEV& o, BITMAP* text, BITMAP* pattern) {
  if (!pdev || !text || !pattern) return FALSE;
  const LONG bgWidth = pattern->bmWidth, bgHeight = pattern->bmHeight;
  DisplayDC display;
  if (!display.dc) return FALSE;
  WCHAR chars[kTextChars];
  TextOf(o, chars);
  const int length = lstrlenW(chars);

  // The job's face, else the model's watermark face; when both lack a glyph
  // of the text, the context's own font draws it.
  WCHAR faces[2][32] = {};
  lstrcpynW(faces[0], o.szCPFontName, 32);
  Model_WatermarkFace(faces[1], 32);
  std::unique_ptr<SelectedFont> selected;
  for (const WCHAR* face : faces) {
    LOGFONTW font{};
    if (!Font_FindTrueTypeFace(display.dc, face, 0, &font)) continue;
    font.lfHeight = -MulDiv(PointSize(o.nPatternSize), o.nResoV, 72);
    font.lfEscapement = font.lfOrientation = AngleTenths(o.nAngle);
    auto candidate = std::make_unique<SelectedFont>(display.dc, font);
    if (candidate->ok() && HasAllGlyphs(display.dc, chars, length)) {
      selected = std::move(candidate);
      break;
    }
  }

  SIZE extent{};
  TEXTMETRICW metrics{};
  if (!GetTextExtentPoint32W(display.dc, chars, length, &extent) || !GetTextMetricsW(display.dc, &metrics))
    return FALSE;
  LONG width = 0, height = 0, penX = extent.cy, penY = 0;
  const LONG tenths = AngleTenths(o.nAngle);
  if (tenths == 0) {
    if (!Decor_TileSize(extent.cx, extent.cy, bgWidth, bgHeight, &width, &height)) return FALSE;
  } else {
    // The glyphs come turned along the text's angle, so an upright tile one
    // text high would cut all but the first of them off: the tile holds the
    // turned text's box instead, with the same room of one text height on
    // either side.
    const TurnedBox box = TurnedTextBox(extent.cx, extent.cy, metrics.tmAscent, tenths);
    if (!Decor_TileSize(box.width, extent.cy, bgWidth, bgHeight, &width, &height)) return FALSE;
    height = (box.height + bgHeight - 1) / bgHeight * bgHeight;
    if (height <= 0 || height > 0x7FFF) return FALSE;
    penX = extent.cy - box.left;
    penY = -box.top - metrics.tmAscent;
  }
  BITMAP out{};
  if (!Allocate(&out, width, height)) return FALSE;

  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  std::unique_ptr<BYTE[]> glyph;
  DWORD glyphSize = 0;
  for (int i = 0; i < length; ++i) {
    GLYPHMETRICS gm{};
    const DWORD need = GetGlyphOutlineW(display.dc, chars[i], GGO_BITMAP, &gm, 0, nullptr, &identity);
    if (need != GDI_ERROR && need > 0) {
      if (need > glyphSize) {
        glyph.reset(new (std::nothrow) BYTE[need]);
        glyphSize = glyph ? need : 0;
      }
      if (glyph && GetGlyphOutlineW(display.dc, chars[i], GGO_BITMAP, &gm, glyphSize, glyph.get(), &identity) != GDI_ERROR) {
        // Turned glyphs' boxes overlap their neighbours: they are merged in
        // rather than copied over each other.
        (tenths == 0 ? Bmp_PutImage : Bmp_OrImage)(&out, glyph.get(), static_cast<LONG>(gm.gmBlackBoxX),
                                                   static_cast<LONG>(gm.gmBlackBoxY), penX + gm.gmptGlyphOrigin.x,
                                                   metrics.tmAscent + penY - gm.gmptGlyphOrigin.y);
      }
    }
    penX += gm.gmCellIncX;
    penY += gm.gmCellIncY;
  }

  BITMAP inverted{};
  if (!Allocate(&inverted, width, height)) {
    GlobalFree(out.bmBits);
    return FALSE;
  }
  const auto* from = static_cast<const BYTE*>(out.bmBits);
  auto* to = static_cast<BYTE*>(inverted.bmBits);
  for (LONG n = 0; n < out.bmWidthBytes * height; ++n) to[n] = static_cast<BYTE>(~from[n]);
  *text = out;
  *pattern = inverted;
  return TRUE;
}

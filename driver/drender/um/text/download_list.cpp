// The download list over the writer's table: TrueType fonts match by name,
// style and glyph-index flag; bitmap fonts by name and font key.
#include "text/download_list.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "coremodel/model.h"

namespace {

// Both indices are checked because the table's current pair may be -1, which Font_SelectDownload
// stores when registration fails; such a pair yields null here.
DownloadGlyphSet* SetAt(DownloadedFontTable* t, LONG font, LONG block) {
  if (!t || font < 0 || font >= t->DownloadFontCount || block < 0 || block >= t->DownloadFonts[font].blockCount)
    return nullptr;
  return static_cast<DownloadGlyphSet*>(t->DownloadFonts[font].blocks[block]);
}

// The matching entry and glyph set; the entry of that name (bitmap) in
// `named` when only the glyph set is missing.
bool Find(DownloadedFontTable* t, const char* name, DWORD key, BYTE style, BOOL glyphIndexText, BOOL bitmap,
          LONG* font, LONG* block, LONG* named) {
  *named = -1;
  if (!t) return false;
  for (LONG i = 0; i < t->DownloadFontCount; ++i) {
    const DownloadFontEntry& r = t->DownloadFonts[i];
    if (Str_Compare(r.name, name) != 0) continue;
    for (LONG b = 0; b < r.blockCount; ++b) {
      const auto* set = static_cast<const DownloadGlyphSet*>(r.blocks[b]);
      // Outline sets are registered with key 0, so testing for 0 keeps a bitmap set with a nonzero
      // key from matching an outline request.
      const bool match = bitmap ? set->key == key
                                : set->key == 0 && set->style == style && set->glyphIndexText == DWORD(glyphIndexText);
      if (match) {
        *font = i, *block = b;
        return true;
      }
    }
    // A bitmap name has one entry, and each further key becomes another block of it, so the search
    // stops here and hands the entry back. For outlines it goes on, and a miss leaves `named` at
    // -1, which makes the caller add a new entry.
    if (bitmap) {
      *named = i;
      return false;
    }
  }
  return false;
}

bool Font_RegisterDownload(XLFont* f, const char* name, DWORD key, BYTE style, BOOL glyphIndexText, BOOL bitmap,
                           LONG named) {
  DownloadedFontTable* t = f->table;
  const LONG font = named >= 0 ? named : Font_AddDownloaded(f, name);
  if (font < 0) return false;
  auto* set = static_cast<DownloadGlyphSet*>(Font_AddBlock(f, font, sizeof(DownloadGlyphSet)));
  if (!set) return false;
  // The fields the other kind of font uses are zeroed; Find relies on key 0 for outlines.
  set->key = bitmap ? key : 0;
  set->style = bitmap ? 0 : style;
  set->glyphIndexText = bitmap ? 0 : DWORD(glyphIndexText);
  t->CurrentDownloadFont = SHORT(font);
  t->CurrentDownloadGlyphs = SHORT(t->DownloadFonts[font].blockCount - 1);
  return true;
}

}  // namespace

void Font_MakeDownloadName(DWORD key, BYTE style, BOOL glyphIndexText, const char* face, char* out, DWORD size,
                           BOOL bitmap) {
  if (!out || size == 0) return;
  char name[512];
  // Key 42 with face Arial gives BP00000042Arial; the key prints as signed, so 0xFFFFFFFF gives
  // BP-0000001. Glyph-index text in style 2 gives TT12Arial.
  if (bitmap) std::snprintf(name, sizeof name, "BP%08ld%s", long(LONG(key)), face ? face : "");
  else std::snprintf(name, sizeof name, "TT%u%d%s", unsigned(glyphIndexText ? 1 : 0), int(style), face ? face : "");
  // At most 63 characters are kept, fewer in a small buffer (size 16 keeps 15), so the zero fill
  // always leaves a terminator.
  const DWORD keep = size - 1 < 63 ? size - 1 : 63;
  std::memset(out, 0, size);
  std::memcpy(out, name, strnlen(name, keep));
}

BOOL Font_IsDownloaded(XLFont* f, const char* name, DWORD key, BYTE style, BOOL glyphIndexText, BOOL bitmap) {
  LONG font, block, named;
  return Find(f->table, name, key, style, glyphIndexText, bitmap, &font, &block, &named);
}

// Returns 1 only when the set already existed. 0 covers a newly registered set as well as a
// failure.
BOOL Font_SelectDownload(XLFont* f, const char* name, DWORD key, BYTE style, BOOL glyphIndexText, BOOL bitmap) {
  DownloadedFontTable* t = f->table;
  if (!t) return 0;
  LONG font, block, named;
  if (Find(t, name, key, style, glyphIndexText, bitmap, &font, &block, &named)) {
    t->CurrentDownloadFont = SHORT(font), t->CurrentDownloadGlyphs = SHORT(block);
    return 1;
  }
  // With no current set, Font_TestAndMarkGlyph reports every character as not yet downloaded.
  if (!Font_RegisterDownload(f, name, key, style, glyphIndexText, bitmap, named))
    t->CurrentDownloadFont = t->CurrentDownloadGlyphs = -1;
  return 0;
}

BOOL Font_TestAndMarkGlyph(XLFont* f, WORD code, BOOL measuring) {
  DownloadGlyphSet* set =
      f->table ? SetAt(f->table, f->table->CurrentDownloadFont, f->table->CurrentDownloadGlyphs) : nullptr;
  if (!set) return 0;
  // Bits run from the high end of each word: code 65 is bit 30 (0x40000000) of bits[2].
  const DWORD bit = 1u << (31 - code % 32);
  if (set->bits[code / 32] & bit) return 1;
  // A measuring pass leaves no mark, or the sending pass after it would take the glyph as already
  // downloaded.
  if (!measuring) set->bits[code / 32] |= bit;
  return 0;
}

DWORD Font_DownloadBitmapChar(XLFont* f, const GLYPHPOS* glyph, FONTOBJ* font, const char* name, WORD code,
                              BOOL measuring) {
  if (!glyph) return 0;
  HGLYPH hg = glyph->hg;
  GLYPHDATA* data = nullptr;
  if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&data)) != 1 || !data ||
      !data->gdf.pgb)
    return 0;
  const GLYPHBITS* gb = data->gdf.pgb;
  const LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy;
  if (cx <= 0 || cy <= 0 || cx > 0x7FFF || cy > 0x7FFF) return 0;
  // For cx = 33 a row takes 8 bytes here against 5 in GDI's bitmap; the 3 extra stay zero from the
  // vector's fill.
  const DWORD rowBytes = DWORD((cx + 31) / 32) * 4;
  const DWORD size = DWORD(cy) * rowBytes;
  if (measuring) return size;
  // GDI's rows are ceil(cx / 8) bytes; the printer's are padded to 32 bits.
  const DWORD gdiRow = DWORD(cx + 7) / 8;
  std::vector<BYTE> rows(size, 0);
  for (LONG y = 0; y < cy; ++y) std::memcpy(rows.data() + y * rowBytes, gb->aj + y * gdiRow, gdiRow);
  // The record carries the padded width, 64 for cx = 33, to agree with the rows sent. The vertical
  // origin changes sign: -12 from GDI goes out as 12.
  const BitmapCharRecord record = {SHORT(gb->ptlOrigin.x), SHORT(-gb->ptlOrigin.y), SHORT(8 * rowBytes), SHORT(cy),
                                   WORD(8 * rowBytes)};
  XL_DownloadChar(f, name, rows.data(), size, code, &record, nullptr, TRUE);
  return size;
}

// Download-font and text operators, the downloaded-font table and the
// TrueType table reader.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "xlgfx/xlfont.h"
#include "xlgfx/xlgfx_internal.h"

namespace {

BOOL FOp(XLFont* f, XLOperator op) { return XL_WriteOperator(f->g->w, op); }

// The name as a ubyte_array and FontName; NULL counts as empty. 0 for a name
// longer than the array's count can say.
BOOL FontName(XLSeq& s, const char* name) {
  const size_t n = name ? std::strlen(name) : 0;
  if (n > 0xFFFF) return FALSE;
  s.UByteArray(reinterpret_cast<const BYTE*>(name ? name : ""), static_cast<WORD>(n)).Attr(XLA_FontName);
  return TRUE;
}

// Compares bits, not values: 0.0 and -0.0 count as different and are sent again, while a NaN
// equals itself.
BOOL SameFloat(FLOAT a, FLOAT b) { return std::memcmp(&a, &b, sizeof a) == 0; }

DWORD FloatBits(FLOAT v) {
  DWORD bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Zero means the attribute is taken as already 0 on the printer: an angle or shear of 0 is then
// not sent, but a scale of 1 is. Font_Init uses -1 instead, for a state not yet known.
void ResetCharAttrs(XLFont* f) { std::memset(&f->chars, 0, sizeof f->chars); }

WORD BE16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
DWORD BE32(const BYTE* p) { return (DWORD(p[0]) << 24) | (DWORD(p[1]) << 16) | (DWORD(p[2]) << 8) | p[3]; }
// Table tags are compared in this byte order, the one GetFontData takes: "head" reads as
// 0x64616568.
DWORD LE32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

}  // namespace

// ---- context and table ------------------------------------------------------------------------

void Font_Init(XLFont* f, XLGfx* g) {
  std::memset(f, 0, sizeof *f);
  f->g = g;
  // With -1 as the remembered value, even a first angle, shear or bold value of 0 differs and is
  // sent.
  f->chars.angle = -1;
  f->chars.scaleX = f->chars.scaleY = f->chars.shearX = f->chars.shearY = f->chars.bold = -1.0f;
}

// Creates the table once; a second call keeps the existing one. If the rows cannot be allocated,
// the table is freed too, so f->table is either complete or null.
BOOL Font_CreateTable(XLFont* f) {
  if (f->table) return TRUE;
  f->table = static_cast<DownloadedFontTable*>(std::calloc(1, sizeof(DownloadedFontTable)));
  if (!f->table) return FALSE;
  f->table->DownloadFonts =
      static_cast<DownloadFontEntry*>(std::calloc(kDownloadedFontRecords, sizeof(DownloadFontEntry)));
  if (!f->table->DownloadFonts) {
    std::free(f->table);
    f->table = nullptr;
    return FALSE;
  }
  f->table->capacity = kDownloadedFontRecords;
  // -1 means that no row is current, since 0 is a valid row.
  f->table->CurrentDownloadFont = f->table->CurrentDownloadGlyphs = -1;
  return TRUE;
}

// Leaves the row with no blocks and a null pointer, so freeing it twice does no harm.
static void FreeRecordBlocks(DownloadFontEntry& r) {
  for (WORD b = 0; b < r.blockCount; ++b) std::free(r.blocks[b]);
  std::free(r.blocks);
  r.blocks = nullptr;
  r.blockCount = 0;
}

static void FreeBlocks(DownloadedFontTable* t) {
  for (WORD i = 0; i < t->DownloadFontCount && i < t->capacity; ++i) FreeRecordBlocks(t->DownloadFonts[i]);
}

void Font_FreeTable(XLFont* f) {
  if (!f->table) return;
  FreeBlocks(f->table);
  std::free(f->table->DownloadFonts);
  std::free(f->table);
  f->table = nullptr;
}

// Takes the next row of a ring and returns its index, or -1 without a table or memory. Until the
// table is full, DownloadFontNext equals the count; after that it points at the oldest font.
// Adding a row can move the array, so pointers to rows must not be kept across this call.
LONG Font_AddDownloaded(XLFont* f, const char* name) {
  DownloadedFontTable* t = f->table;
  if (!t) return -1;
  if (t->DownloadFontCount == kDownloadedFontMax) {
    // The oldest font leaves the printer at once and gives up its row.
    DownloadFontEntry& old = t->DownloadFonts[t->DownloadFontNext];
    char oldName[sizeof old.name + 1] = {};
    std::memcpy(oldName, old.name, sizeof old.name);
    // One remove operator goes out for each block of the row, so a font that never received a
    // block sends none. The blocks must therefore be freed after this loop.
    for (WORD b = 0; b < old.blockCount; ++b) XL_RemoveFont(f, oldName);
    FreeRecordBlocks(old);
  } else if (t->DownloadFontCount >= t->capacity) {
    auto* grown = static_cast<DownloadFontEntry*>(
        std::realloc(t->DownloadFonts, (t->capacity + 1u) * sizeof(DownloadFontEntry)));
    // A failed realloc leaves the old array valid, and the table still points at it.
    if (!grown) return -1;
    t->DownloadFonts = grown;
    ++t->capacity;
  }
  const WORD index = t->DownloadFontNext;
  DownloadFontEntry& r = t->DownloadFonts[index];
  // Clears a row that may be fresh from realloc. A reused row has already had its blocks freed, so
  // no memory is lost, and the cleared last byte keeps the name terminated.
  std::memset(&r, 0, sizeof r);
  if (name) std::strncpy(r.name, name, sizeof r.name - 1);
  if (t->DownloadFontCount < kDownloadedFontMax) ++t->DownloadFontCount;
  t->DownloadFontNext = WORD((t->DownloadFontNext + 1) % kDownloadedFontMax);
  return index;
}

// Returns a zeroed block that belongs to the table: FreeRecordBlocks releases it when the font is
// evicted or removed, so the caller must not free it.
void* Font_AddBlock(XLFont* f, LONG index, DWORD size) {
  DownloadedFontTable* t = f->table;
  if (!t || index < 0 || index >= t->DownloadFontCount || size == 0) return nullptr;
  DownloadFontEntry& r = t->DownloadFonts[index];
  // One more block would wrap the 16-bit count to 0.
  if (r.blockCount == 0xFFFF) return nullptr;
  auto** grown = static_cast<void**>(std::realloc(r.blocks, (DWORD(r.blockCount) + 1) * sizeof(void*)));
  if (!grown) return nullptr;
  r.blocks = grown;
  void* block = std::calloc(1, size);
  // The pointer array has grown by now, but the count has not, so the unused slot is never read.
  if (!block) return nullptr;
  r.blocks[r.blockCount++] = block;
  return block;
}

namespace {
void ForgetFontSelection(XLFont* f) {
  f->LastFontKey = 0;
  std::memset(f->LastFontName, 0, sizeof f->LastFontName);
}
}  // namespace

// An ordinary page starts with zeroed character attributes. In N-up or booklet printing they
// become unknown (-1), so the next setting is sent again, and the fill and clip modes are not
// reset to nonzero here. The font may be null when only graphics state matters.
void Gfx_ResetForPage(XLGfx* g, XLFont* f, BOOL nupOrBooklet) {
  Gfx_ForgetState(g);
  if (f) {
    ResetCharAttrs(f);
    ForgetFontSelection(f);
    if (nupOrBooklet) {
      f->chars.angle = -1;
      f->chars.scaleX = f->chars.scaleY = f->chars.shearX = f->chars.shearY = f->chars.bold = -1.0f;
    }
  }
  if (!nupOrBooklet) g->cache.fillMode = g->cache.clipMode = XL_FILL_NONZERO;
}

// ---- font headers and characters ------------------------------------------------------------

BOOL XL_BeginFontHeader(XLFont* f, const char* name) {
  XLSeq s(f->g->w);
  if (!FontName(s, name)) return FALSE;
  s.UByte(XL_FONT_FORMAT).Attr(XLA_FontFormat).Op(XLOP_BeginFontHeader);
  f->FontMemoryUsed += 7;
  return s.Send();
}

// Sends one piece of the header. The length is a WORD, so a header above 65535 bytes needs several
// calls between XL_BeginFontHeader and XL_EndFontHeader.
BOOL XL_ReadFontHeader(XLFont* f, const BYTE* bytes, WORD length) {
  if (!bytes && length) return FALSE;
  XLSeq s(f->g->w);
  s.UInt16(length).Attr(XLA_FontHeaderLength).Op(XLOP_ReadFontHeader);
  s.DataLength(length).Data(bytes, length);
  f->FontMemoryUsed += length;
  return s.Send();
}

BOOL XL_EndFontHeader(XLFont* f) {
  f->FontMemoryUsed += 1;
  return FOp(f, XLOP_EndFontHeader);
}

BOOL XL_OpenChar(XLFont* f, const char* name) {
  f->FontMemoryUsed += 3;
  // Characters of one font share an open block. The name is not looked at while a block is open,
  // so XL_CloseChar must run before characters of another font are sent.
  if (f->CharBlockOpen) return TRUE;
  XLSeq s(f->g->w);
  if (!FontName(s, name)) return FALSE;
  f->CharBlockOpen = 1;
  return s.Op(XLOP_BeginChar).Send();
}

BOOL XL_CloseChar(XLFont* f) {
  if (!f->CharBlockOpen) return TRUE;
  f->CharBlockOpen = 0;
  f->FontMemoryUsed += 1;
  return FOp(f, XLOP_EndChar);
}

BOOL XL_RemoveFont(XLFont* f, const char* name) {
  XLSeq s(f->g->w);
  if (!FontName(s, name)) return FALSE;
  return s.Op(XLOP_RemoveFont).Send();
}

// Opens the character block if needed and sends one glyph: code and size, then a 10-byte header,
// then the data. The block stays open for further glyphs, so the caller ends it with XL_CloseChar.
BOOL XL_DownloadChar(XLFont* f, const char* name, const BYTE* glyph, DWORD byteCount, WORD code,
                     const BitmapCharRecord* bitmapRecord, const TrueTypeCharRecord* trueTypeRecord, BOOL bitmap) {
  if (bitmap ? !bitmapRecord : !trueTypeRecord) return FALSE;
  if (!glyph && byteCount) return FALSE;
  // The sizes travel as byte count + 10 (uint32) and, for TrueType, byte
  // count + 8 in the 16-bit character header.
  if (byteCount > 0xFFFFFFFFu - 10) return FALSE;
  if (!bitmap && byteCount > 0xFFFFu - 8) return FALSE;

  BOOL ok = XL_OpenChar(f, name);
  const DWORD size = byteCount + 10;
  // Composite parts and glyphs without a code go out under code 0xFFFF, and with glyph id 0 in the
  // header below.
  if (!bitmap && trueTypeRecord->compositeOrUnencoded) code = 0xFFFF;

  XLSeq s(f->g->w);
  s.UInt16(code).Attr(XLA_CharCode);
  s.UInt32(size).Attr(XLA_CharDataSize);
  s.Op(XLOP_ReadChar);
  f->FontMemoryUsed += 13;

  // A bitmap glyph under 256 bytes gets the short length form, a tag and one byte; the long form
  // is a tag and four bytes. The next line counts the same 2 or 5.
  if (bitmap) s.DataLengthFor(size);
  else s.DataLength(size);
  f->FontMemoryUsed += bitmap && size < 256 ? 2 : 5;

  // The character header is the font format's own record, big-endian.
  BYTE head[10];
  if (bitmap) {
    head[0] = 0, head[1] = 0;  // format 0, class 0: bitmap
    const SHORT v[4] = {bitmapRecord->left, bitmapRecord->top, bitmapRecord->width, bitmapRecord->height};
    for (int i = 0; i < 4; ++i) {
      head[2 + 2 * i] = static_cast<BYTE>(WORD(v[i]) >> 8);
      head[3 + 2 * i] = static_cast<BYTE>(v[i]);
    }
  } else {
    // The 16-bit size covers itself, the two metrics, the glyph id and the data, but not the two
    // format bytes: 100 data bytes give 108 here and 110 in CharDataSize.
    const WORD n = static_cast<WORD>(byteCount + 8);
    const WORD id = trueTypeRecord->compositeOrUnencoded ? 0 : trueTypeRecord->glyphId;
    head[0] = 1, head[1] = 1;  // format 1, class 1: TrueType
    head[2] = static_cast<BYTE>(n >> 8), head[3] = static_cast<BYTE>(n);
    // The metrics are copied byte for byte, so the record must already hold them big-endian.
    std::memcpy(head + 4, trueTypeRecord->leftSideBearing, 2);
    std::memcpy(head + 6, trueTypeRecord->advanceWidth, 2);
    head[8] = static_cast<BYTE>(id >> 8), head[9] = static_cast<BYTE>(id);
  }
  s.Data(head, sizeof head);
  f->FontMemoryUsed += 10;

  const LONG width = bitmap ? bitmapRecord->width : 0;
  const LONG rowBits = bitmap ? bitmapRecord->rowBits : 0;
  const DWORD srcRow = DWORD(rowBits + 7) / 8;
  // A row of 16 bits with a declared width of 32 has 2 source bytes and gets 2 zero bytes added.
  const DWORD pad = width > rowBits ? DWORD(width - rowBits) / 8 : 0;
  if (bitmap && pad > 0 && srcRow > 0) {
    // Narrow rows are widened to the declared width; the byte count already
    // holds the widened size, and every source byte read lies before the
    // output position, so the glyph buffer is never overrun.
    static const BYTE kZeros[64] = {};
    DWORD written = 0, read = 0;
    while (written < byteCount) {
      // Both the row and its padding are cut at byteCount, so the data is never longer than the
      // size announced above, even if it ends in mid-row.
      DWORD n = srcRow < byteCount - written ? srcRow : byteCount - written;
      s.Data(glyph + read, n);
      read += n, written += n;
      DWORD z = pad < byteCount - written ? pad : byteCount - written;
      written += z;
      while (z) {
        const DWORD k = z < sizeof kZeros ? z : DWORD(sizeof kZeros);
        s.Data(kZeros, k);
        z -= k;
      }
    }
  } else {
    s.Data(glyph, byteCount);
  }
  f->FontMemoryUsed += byteCount;
  return s.Send() && ok;
}

// Removes every recorded font from the printer and empties the table, but keeps the row array for
// new fonts. The selection is forgotten as well, because it may name a font that is now gone.
void Font_RemoveDownloaded(XLFont* f) {
  if (DownloadedFontTable* t = f->table) {
    for (WORD i = 0; i < t->DownloadFontCount && i < t->capacity; ++i) {
      DownloadFontEntry& r = t->DownloadFonts[i];
      char name[sizeof r.name + 1] = {};
      std::memcpy(name, r.name, sizeof r.name);
      for (WORD b = 0; b < r.blockCount; ++b) XL_RemoveFont(f, name);
    }
    // Runs after the remove operators, which need the block counts, and before the font count is
    // cleared, which tells it how many rows to visit.
    FreeBlocks(t);
    t->DownloadFontCount = 0;
    t->DownloadFontNext = 0;
    t->CurrentDownloadFont = t->CurrentDownloadGlyphs = -1;
  }
  ResetCharAttrs(f);
  ForgetFontSelection(f);
}

// ---- selection and character attributes ----------------------------------------------------

BOOL XL_SetFont(XLFont* f, const FontSelectRecord* record, BOOL wide) {
  if (!record) return FALSE;
  XLSeq s(f->g->w);
  if (wide) {
    WORD units[32];
    WORD n = 0;
    for (; n < 32; ++n) {
      // The name is stored as bytes and may be unaligned, so each unit is copied out.
      std::memcpy(&units[n], record->name + 2 * n, 2);
      if (units[n] == 0) break;
    }
    s.UInt16Array(units, n);
  } else {
    WORD n = 0;
    while (n < 63 && record->name[n]) ++n;
    s.UByteArray(record->name, n);
  }
  s.Attr(XLA_FontName);
  s.UInt16(record->size).Attr(XLA_CharSize);
  s.UInt16(record->symbolSet).Attr(XLA_SymbolSet);
  return s.Op(XLOP_SetFont).Send();
}

// The remembered angle keeps a repeated setting from being sent. XL_SetCharScale sets it back to
// -1, so a caller that changes both must set the scale first.
BOOL XL_SetCharAngle(XLFont* f, SHORT angle) {
  if (f->chars.angle == angle) return TRUE;
  f->chars.angle = angle;
  return XLSeq(f->g->w).SInt16(angle).Attr(XLA_CharAngle).Op(XLOP_SetCharAngle).Send();
}

static BOOL RealPair(XLFont* f, FLOAT x, FLOAT y, BYTE attribute, XLOperator op) {
  return XLSeq(f->g->w).Real32XY(FloatBits(x), FloatBits(y)).Attr(attribute).Op(op).Send();
}

BOOL XL_SetCharScale(XLFont* f, FLOAT x, FLOAT y) {
  if (SameFloat(f->chars.scaleX, x) && SameFloat(f->chars.scaleY, y)) return TRUE;
  f->chars.scaleX = x, f->chars.scaleY = y;
  // The device turns the characters with the new scale: the angle goes again.
  f->chars.angle = -1;
  return RealPair(f, x, y, XLA_CharScale, XLOP_SetCharScale);
}

BOOL XL_SetCharShear(XLFont* f, FLOAT x, FLOAT y) {
  if (SameFloat(f->chars.shearX, x) && SameFloat(f->chars.shearY, y)) return TRUE;
  f->chars.shearX = x, f->chars.shearY = y;
  return RealPair(f, x, y, XLA_CharShear, XLOP_SetCharShear);
}

BOOL XL_SetCharBoldValue(XLFont* f, FLOAT value) {
  if (SameFloat(f->chars.bold, value)) return TRUE;
  f->chars.bold = value;
  return XLSeq(f->g->w).Real32(FloatBits(value)).Attr(XLA_CharBoldValue).Op(XLOP_SetCharBoldValue).Send();
}

// ---- text ------------------------------------------------------------------------------------

static BOOL HasVisibleCode(BOOL wide, BOOL fullWidthSpace, const void* codes, WORD count) {
  for (WORD i = 0; i < count; ++i) {
    if (wide) {
      WORD c;
      std::memcpy(&c, static_cast<const BYTE*>(codes) + 2 * i, 2);
      if (c == 13 || c == 32) continue;
      if (fullWidthSpace && (c == 0x8140 || c == 0x0D0A)) continue;
      return TRUE;
    }
    const BYTE c = static_cast<const BYTE*>(codes)[i];
    if ((c >= 9 && c <= 13) || c == 32) continue;
    return TRUE;
  }
  return FALSE;
}

static BOOL AnyNonZero(const SHORT* v, WORD count) {
  for (WORD i = 0; i < count; ++i) {
    if (v[i]) return TRUE;
  }
  return FALSE;
}

BOOL XL_Text(XLFont* f, BOOL wide, BOOL allVisible, BOOL fullWidthSpace, const void* codes, const SHORT* xAdvances,
             const SHORT* yAdvances, WORD count) {
  if (!codes || count == 0) return TRUE;
  XLGfx* g = f->g;
  const GfxCache& c = g->cache;
  // Marks the page as holding text for blank-page detection. The cheap tests come first, so once
  // the mark is set the codes are not scanned again; text in a null or invisible brush leaves the
  // page blank.
  if (g->job.stopBlankPaper && g->blankMarks && !(*g->blankMarks & GFX_MARK_TEXT) &&
      !(g->uiDrawing && *g->uiDrawing) && c.brush.kind != GFX_BRUSH_NULL && !c.brushInvisible &&
      (allVisible || HasVisibleCode(wide, fullWidthSpace, codes, count))) {
    *g->blankMarks |= GFX_MARK_TEXT;
  }
  XLSeq s(g->w);
  if (wide) {
    // The codes may be unaligned: each unit is copied out before it is put.
    s.ArrayHead(XL_TAG_UINT16_ARRAY, count);
    for (WORD i = 0; i < count; ++i) {
      WORD unit;
      std::memcpy(&unit, static_cast<const BYTE*>(codes) + 2 * DWORD(i), 2);
      s.Raw16(unit);
    }
  } else {
    s.UByteArray(static_cast<const BYTE*>(codes), count);
  }
  s.Attr(XLA_TextData);
  // A single character needs no spacing, and a list holding only zeros is left out like a missing
  // one.
  if (count > 1) {
    if (xAdvances && AnyNonZero(xAdvances, count)) s.SInt16Array(xAdvances, count).Attr(XLA_XSpacingData);
    if (yAdvances && AnyNonZero(yAdvances, count)) s.SInt16Array(yAdvances, count).Attr(XLA_YSpacingData);
  }
  return s.Op(XLOP_Text).Send();
}

// ---- TrueType data ---------------------------------------------------------------------------

DWORD Font_GetTrueTypeData(HDC dc, const TrueTypeImage* image, DWORD tag, DWORD offset, void* buffer, DWORD length) {
  const BOOL haveImage = image && image->file;
  if (dc && haveImage) return 0;
  if (!haveImage) {
    if (!dc) return 0;
    // The font selected into the device context, through the system.
    const DWORD got = GetFontData(dc, tag, offset, buffer, length);
    return got == GDI_ERROR ? 0 : got;
  }
  const BYTE* file = image->file;
  const DWORD64 size = image->fileSize;
  const DWORD64 dir = image->directoryOffset;
  // Tag 0 reads raw bytes counted from the font's directory, not from a table. The sum is formed
  // in 64 bits, so a large offset cannot wrap past the size test.
  if (tag == 0) {
    if (dir + offset + length > size) return 0;
    if (buffer && length) std::memcpy(buffer, file + dir + offset, length);
    return length;
  }
  if (dir + 12 > size) return 0;
  const DWORD tables = BE16(file + dir + 4);
  // The directory is a 12-byte head and 16 bytes per table: 10 tables need 172 bytes inside the
  // file.
  if (dir + 12 + DWORD64(tables) * 16 > size) return 0;
  for (DWORD i = 0; i < tables; ++i) {
    const BYTE* e = file + dir + 12 + 16 * DWORD64(i);
    if (LE32(e) != tag) continue;
    const DWORD64 start = BE32(e + 8);
    const DWORD64 tableLength = BE32(e + 12);
    if (start + tableLength > size) return 0;
    if (buffer && length) {
      // A read may run into the table's padding to four bytes: a 54-byte table allows 56, of which
      // 54 are copied and 2 are zeroed. Anything further fails.
      const DWORD64 padded = (tableLength + 3) & ~DWORD64(3);
      if (DWORD64(offset) + length > padded) return 0;
      const DWORD64 inside = offset < tableLength ? tableLength - offset : 0;
      const DWORD copy = static_cast<DWORD>(inside < length ? inside : length);
      if (copy) std::memcpy(buffer, file + start + offset, copy);
      if (copy < length) std::memset(static_cast<BYTE*>(buffer) + copy, 0, length - copy);
    }
    // This is the length of the whole table, even when only a part was copied.
    return static_cast<DWORD>(tableLength);
  }
  return 0;
}

DWORD Font_GetDownloadTablesSize(HDC dc, const TrueTypeImage* image) {
  static const char kTables[6][5] = {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"};
  DWORD64 total = 0;
  for (const char* name : kTables) {
    const DWORD tag = LE32(reinterpret_cast<const BYTE*>(name));
    // Each table is rounded up to four bytes, so 54 counts as 56; a table that is not found adds
    // 0.
    total += (DWORD64(Font_GetTrueTypeData(dc, image, tag, 0, nullptr, 0)) + 3) & ~DWORD64(3);
  }
  return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(total);
}

DWORD Font_SwapUInt32(DWORD v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Returns the root rounded up: (3, 4) gives 5 and (1, 1) gives 2. Widening before the sign change
// keeps the most negative LONG from overflowing.
DWORD64 Gfx_IntHypot(LONG a, LONG b) {
  const DWORD64 x = a < 0 ? DWORD64(-LONGLONG(a)) : DWORD64(a);
  const DWORD64 y = b < 0 ? DWORD64(-LONGLONG(b)) : DWORD64(b);
  const DWORD64 target = x * x + y * y;  // below 2^63
  // Start near the root and settle on the smallest i with i * i >= target;
  // stepping from the larger leg alone could take billions of steps.
  DWORD64 i = static_cast<DWORD64>(std::sqrt(static_cast<double>(target)));
  const DWORD64 lo = x > y ? x : y;
  // The root is at least the longer leg. This floor also stops the downward loop before i - 1
  // could wrap below 0, and the two loops then correct the rounding of the double.
  if (i < lo) i = lo;
  while (i > lo && (i - 1) * (i - 1) >= target) --i;
  while (i * i < target) ++i;
  return i;
}

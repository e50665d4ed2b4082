// Outline downloads straight from the font file image. Every read goes
// through Span, which knows the bytes it may touch.
#include "text/download_fonts.h"

#include <cstring>

namespace {

// A checked view of bytes: reads outside it fail instead of reading on.
struct Span {
  const BYTE* p = nullptr;
  DWORD size = 0;
  bool Has(DWORD64 at, DWORD64 n) const { return at + n <= size; }
  bool U16(DWORD64 at, WORD* v) const {
    if (!Has(at, 2)) return false;
    *v = WORD(p[at] << 8 | p[at + 1]);
    return true;
  }
  bool U32(DWORD64 at, DWORD* v) const {
    if (!Has(at, 4)) return false;
    *v = DWORD(p[at]) << 24 | DWORD(p[at + 1]) << 16 | DWORD(p[at + 2]) << 8 | p[at + 3];
    return true;
  }
  Span Sub(DWORD at, DWORD n) const { return Has(at, n) ? Span{p + at, n} : Span{}; }
};

constexpr DWORD Tag(const char (&t)[5]) {
  return DWORD(BYTE(t[0])) << 24 | DWORD(BYTE(t[1])) << 16 | DWORD(BYTE(t[2])) << 8 | BYTE(t[3]);
}

// A table of the face whose directory starts at `face`: its offset and length,
// both inside the file; false when absent or outside.
bool FindTable(Span file, DWORD face, DWORD tag, DWORD* offset, DWORD* length) {
  WORD count;
  if (!file.U16(DWORD64(face) + 4, &count) || !file.Has(DWORD64(face) + 12, DWORD64(count) * 16)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD64 e = DWORD64(face) + 12 + 16 * DWORD64(i);
    DWORD t = 0, at = 0, n = 0;
    if (!file.U32(e, &t) || !file.U32(e + 8, &at) || !file.U32(e + 12, &n)) return false;
    if (t != tag) continue;
    if (!file.Has(at, n)) return false;
    *offset = at, *length = n;
    return true;
  }
  return false;
}

Span FileOf(const TrueTypeImage* image) { return Span{image->file, image->fileSize}; }

const char kDownloadTables[6][5] = {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"};
constexpr DWORD kGtDirectoryEnd = 12 + 6 * 16;  // 108
constexpr DWORD kMaxPiece = 0xFFFF;

// Sends `n` bytes as ReadFontHeader pieces of at most 65,535 bytes.
bool SendPieces(XLFont* f, const BYTE* bytes, DWORD n) {
  while (n > 0) {
    const WORD piece = WORD(n > kMaxPiece ? kMaxPiece : n);
    if (!XL_ReadFontHeader(f, bytes, piece)) return false;
    bytes += piece, n -= piece;
  }
  return true;
}

void PutBE16(BYTE* p, DWORD v) { p[0] = BYTE(v >> 8), p[1] = BYTE(v); }
void PutBE32(BYTE* p, DWORD v) { PutBE16(p, v >> 16), PutBE16(p + 2, v); }

// Languages of a face's family name accepted for a character set.
bool LanguageFits(WORD language, BYTE charSet) {
  switch (language) {
    case 0x0409: case 0x0809: return charSet == ANSI_CHARSET;
    case 0x040C: case 0x0407: case 0x0410: case 0x0C0A: case 0x0405: case 0x040E: case 0x0415: case 0x0816:
    case 0x041B: case 0x0406: case 0x041D: case 0x040B: case 0x0814: case 0x0413: case 0x0418: return true;
    case 0x0411: return charSet == SHIFTJIS_CHARSET;
    case 0x0804: case 0x1004: return charSet == 134;
    case 0x0404: case 0x0C04: case 0x1404: return charSet == 136;
    case 0x0412: return charSet == 129 || charSet == 130;
    case 0x040D: return charSet == 177;
    case 0x0419: return charSet == 204;
    case 0x3801: return charSet == 178;
  }
  return false;
}

TrueTypeFontCache* CacheOf(FONTOBJ* font) {
  if (!font->pvConsumer) {
    auto* cache = static_cast<TrueTypeFontCache*>(GlobalAlloc(GMEM_ZEROINIT, sizeof(TrueTypeFontCache)));
    if (!cache) return nullptr;
    // Set at once, so the font's destruction always frees the cache.
    cache->metricsRead = 1;
    font->pvConsumer = cache;
  }
  return static_cast<TrueTypeFontCache*>(font->pvConsumer);
}

// Finds and copies the first format 4 cmap subtable and the table offsets;
// false for a font without one or with tables outside the image.
bool ReadCmap(const TrueTypeImage* image, TrueTypeFontCache* c) {
  const Span file = FileOf(image);
  const DWORD face = image->directoryOffset;
  DWORD headAt, headSize, maxpAt, maxpSize, hheaAt, hheaSize;
  if (!FindTable(file, face, Tag("cmap"), &c->cmapOffset, &c->cmapSize) ||
      !FindTable(file, face, Tag("loca"), &c->locaOffset, &c->locaSize) ||
      !FindTable(file, face, Tag("glyf"), &c->glyfOffset, &c->glyfSize) ||
      !FindTable(file, face, Tag("head"), &headAt, &headSize) ||
      !FindTable(file, face, Tag("maxp"), &maxpAt, &maxpSize))
    return false;
  if (!file.U16(DWORD64(headAt) + 50, &c->indexToLocFormat) || headSize < 52 || c->indexToLocFormat > 1 ||
      !file.U16(DWORD64(maxpAt) + 4, &c->numGlyphs) || maxpSize < 6)
    return false;
  if (FindTable(file, face, Tag("hhea"), &hheaAt, &hheaSize) && hheaSize >= 36 &&
      FindTable(file, face, Tag("hmtx"), &c->hmtxOffset, &c->hmtxSize)) {
    file.U16(DWORD64(hheaAt) + 34, &c->numberOfHMetrics);
    if (DWORD64(c->numberOfHMetrics) * 4 > c->hmtxSize) c->numberOfHMetrics = WORD(c->hmtxSize / 4);
  }
  const Span cmap = file.Sub(c->cmapOffset, c->cmapSize);
  WORD records;
  if (!cmap.U16(2, &records)) return false;
  for (DWORD i = 0; i < records; ++i) {
    WORD encoding, format, length;
    DWORD at;
    if (!cmap.U16(4 + 8 * DWORD64(i) + 2, &encoding) || !cmap.U32(4 + 8 * DWORD64(i) + 4, &at)) return false;
    if (!cmap.U16(at, &format) || format != 4) continue;
    if (!cmap.U16(DWORD64(at) + 2, &length) || !cmap.Has(at, length)) return false;
    WORD segX2;
    if (!cmap.U16(DWORD64(at) + 6, &segX2) || segX2 == 0 || (segX2 & 1) ||
        DWORD(segX2) * 4 + 16 > length)  // the four arrays and the pad must fit
      return false;
    c->cmapCopy = static_cast<BYTE*>(GlobalAlloc(GMEM_ZEROINIT, length));
    if (!c->cmapCopy) return false;
    std::memcpy(c->cmapCopy, cmap.p + at, length);
    c->cmapLength = length;
    c->segCountX2 = segX2;
    c->segCount = WORD(segX2 / 2);
    c->endCodeOffset = 14;
    c->startCodeOffset = WORD(segX2 + 16);
    c->idDeltaOffset = WORD(2 * segX2 + 16);
    c->encodingId = encoding;
    return true;
  }
  return false;
}

// Left side bearing and advance of a glyph: from hmtx when it holds the
// glyph, else the glyph header's xMin and xMax in their places.
void GlyphMetrics(Span file, const TrueTypeFontCache* c, WORD index, const BYTE* glyph, BYTE lsb[2], BYTE adv[2]) {
  if (c->hmtxSize && index < c->numberOfHMetrics) {
    const BYTE* m = file.p + c->hmtxOffset + 4 * DWORD(index);
    adv[0] = m[0], adv[1] = m[1], lsb[0] = m[2], lsb[1] = m[3];
  } else {
    lsb[0] = glyph[2], lsb[1] = glyph[3], adv[0] = glyph[6], adv[1] = glyph[7];
  }
}

bool SendGlyph(XLFont* f, const char* name, WORD code, WORD id, const BYTE* data, DWORD length, const BYTE lsb[2],
               const BYTE adv[2]) {
  TrueTypeCharRecord record = {};
  std::memcpy(record.leftSideBearing, lsb, 2);
  std::memcpy(record.advanceWidth, adv, 2);
  record.glyphId = id;
  return XL_DownloadChar(f, name, data, length, code, nullptr, &record, FALSE);
}

}  // namespace

WORD Font_Cmap4Lookup(const BYTE* subtable, DWORD length, WORD segCount, WORD encodingId, WORD code) {
  if (encodingId == 2 && code > 0x7E) {
    // A Shift-JIS cmap is keyed by code page 932 codes.
    if (code >= 0xFF61 && code <= 0xFF9F) {
      code = WORD(0xA1 + code - 0xFF61);
    } else {
      const WCHAR c = code;
      char bytes[2] = {};
      if (WideCharToMultiByte(932, 0, &c, 1, bytes, 2, nullptr, nullptr) != 2) return 0;
      code = WORD(BYTE(bytes[0]) << 8 | BYTE(bytes[1]));
    }
  } else if (encodingId == 5 && code > 0x7E) {
    const WCHAR c = code;
    char bytes[2] = {};
    if (WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, 2, nullptr, nullptr) != 2) return 0;
    code = WORD(BYTE(bytes[0]) << 8 | BYTE(bytes[1]));
  }
  const Span s{subtable, length};
  const DWORD x2 = DWORD(segCount) * 2;
  const DWORD ends = 14, starts = x2 + 16, deltas = 2 * x2 + 16, ranges = 3 * x2 + 16;
  if (!s.Has(ranges, x2)) return 0;
  for (DWORD k = 0; k < segCount; ++k) {
    WORD end = 0, start = 0, delta = 0, range = 0;
    s.U16(ends + 2 * k, &end), s.U16(starts + 2 * k, &start);
    if (code < start || code > end) continue;
    s.U16(deltas + 2 * k, &delta), s.U16(ranges + 2 * k, &range);
    if (range == 0) return WORD(code + delta);
    // Relative to idRangeOffset[k] itself, and inside the subtable.
    WORD glyph;
    if (!s.U16(DWORD64(ranges) + 2 * k + range + 2 * DWORD64(code - start), &glyph)) return 0;
    return glyph ? WORD(glyph + delta) : 0;
  }
  return 0;
}

BOOL Font_GetGlyphLocation(const TrueTypeImage* image, const TrueTypeFontCache* c, WORD glyph, DWORD* offset,
                           DWORD* length) {
  *offset = *length = 0;
  const Span loca = FileOf(image).Sub(c->locaOffset, c->locaSize);
  DWORD64 first, next;
  if (c->indexToLocFormat == 0) {
    WORD a, b;
    if (!loca.U16(2 * DWORD64(glyph), &a) || !loca.U16(2 * DWORD64(glyph) + 2, &b)) return FALSE;
    first = 2 * DWORD64(a), next = 2 * DWORD64(b);
  } else {
    DWORD a, b;
    if (!loca.U32(4 * DWORD64(glyph), &a) || !loca.U32(4 * DWORD64(glyph) + 4, &b)) return FALSE;
    first = a, next = b;
  }
  if (next < first || next > c->glyfSize) return FALSE;
  *offset = DWORD(first);
  *length = DWORD(next - first);
  return TRUE;
}

DWORD Font_FindCollectionFace(const BYTE* fileBytes, DWORD size, const WCHAR* family, BYTE charSet) {
  const Span file{fileBytes, size};
  DWORD fonts, offsets[5] = {};
  if (!file.U32(8, &fonts) || fonts == 0) return 0;
  const DWORD held = fonts < 5 ? fonts : 5;
  for (DWORD i = 0; i < held; ++i)
    if (!file.U32(12 + 4 * i, &offsets[i])) return 0;
  DWORD familyLength = 0;
  while (familyLength < 32 && family && family[familyLength]) ++familyLength;
  for (DWORD i = 0; i < held; ++i) {
    DWORD nameAt, nameSize;
    if (!FindTable(file, offsets[i], Tag("name"), &nameAt, &nameSize)) continue;
    const Span name = file.Sub(nameAt, nameSize);
    WORD count, strings;
    if (!name.U16(2, &count) || !name.U16(4, &strings)) continue;
    for (DWORD r = 0; r < count; ++r) {
      WORD platform, encoding, language, id, length, at;
      const DWORD64 rec = 6 + 12 * DWORD64(r);
      if (!name.U16(rec, &platform) || !name.U16(rec + 2, &encoding) || !name.U16(rec + 4, &language) ||
          !name.U16(rec + 6, &id) || !name.U16(rec + 8, &length) || !name.U16(rec + 10, &at))
        break;
      if (platform != 3 || encoding != 1 || id != 1 || !LanguageFits(language, charSet)) continue;
      WCHAR text[32];
      DWORD units = 0;
      for (; units < 32 && units < length / 2u; ++units) {
        WORD c;
        if (!name.U16(DWORD64(strings) + at + 2 * units, &c)) break;
        if (c == 0) break;
        text[units] = c;
      }
      if (units == familyLength && std::memcmp(text, family, units * sizeof(WCHAR)) == 0) return offsets[i];
      break;  // a differing family name ends this face's search
    }
  }
  return offsets[0];
}

DWORD Font_SendGTSegment(XLFont* f, const TrueTypeImage* image, BOOL measuring) {
  const Span file = FileOf(image);
  const DWORD face = image->directoryOffset;
  DWORD at[6] = {}, length[6] = {};
  DWORD64 total = 0;
  for (int i = 0; i < 6; ++i) {
    if (!FindTable(file, face, Tag(kDownloadTables[i]), &at[i], &length[i])) at[i] = length[i] = 0;
    total += (DWORD64(length[i]) + 3) & ~DWORD64(3);
  }
  if (total == 0 || total > 0xFFFFFFFFu - kGtDirectoryEnd - 6) return 0;
  const DWORD n = DWORD(total);
  if (measuring) return n + kGtDirectoryEnd + 6;

  BYTE head[6] = {'G', 'T'};
  PutBE32(head + 2, n + kGtDirectoryEnd);
  BYTE directory[kGtDirectoryEnd];
  if (!file.Has(face, 12)) return 0;
  std::memcpy(directory, file.p + face, 12);
  PutBE16(directory + 4, 6), PutBE16(directory + 6, 96), PutBE16(directory + 10, 0);
  DWORD next = kGtDirectoryEnd;
  for (int i = 0; i < 6; ++i) {
    BYTE* e = directory + 12 + 16 * i;
    std::memcpy(e, kDownloadTables[i], 4);
    PutBE32(e + 4, 0);
    PutBE32(e + 8, length[i] ? next : 0);
    PutBE32(e + 12, length[i]);
    next += (length[i] + 3) & ~3u;
  }
  SendPieces(f, head, sizeof head);
  SendPieces(f, directory, 12);
  SendPieces(f, directory + 12, 96);
  for (int i = 0; i < 6; ++i) {
    if (!length[i]) continue;
    // The rounding takes the bytes after the table, or zeros past the file's end.
    const DWORD padded = (length[i] + 3) & ~3u;
    if (file.Has(at[i], padded)) {
      SendPieces(f, file.p + at[i], padded);
    } else {
      SendPieces(f, file.p + at[i], length[i]);
      static const BYTE kZeros[3] = {};
      SendPieces(f, kZeros, padded - length[i]);
    }
  }
  return n + kGtDirectoryEnd + 6;
}

DWORD Font_DownloadHeader(XLFont* f, const char* name, const TrueTypeImage* image, BOOL bitmap, SHORT resoH,
                          SHORT resoV, BOOL measuring) {
  if (measuring) {
    if (bitmap) return 32;
    return 34 + (image && image->file ? Font_SendGTSegment(f, image, TRUE) : 0);
  }
  XL_BeginFontHeader(f, name);
  const BYTE descriptor[8] = {0, 0, 0, 0, BYTE(bitmap ? 254 : 1), 0, 0x04, 0x00};
  XL_ReadFontHeader(f, descriptor, sizeof descriptor);
  if (bitmap) {
    BYTE br[10] = {'B', 'R', 0, 0, 0, 4};
    PutBE16(br + 6, WORD(resoH)), PutBE16(br + 8, WORD(resoV));
    XL_ReadFontHeader(f, br, sizeof br);
  } else {
    if (image && image->file) Font_SendGTSegment(f, image, FALSE);
    const BYTE gc[12] = {'G', 'C', 0, 0, 0, 6, 0, 0, 0xFF, 0xFF, 0, 0};
    XL_ReadFontHeader(f, gc, sizeof gc);
  }
  const BYTE null[6] = {0xFF, 0xFF, 0, 0, 0, 0};
  XL_ReadFontHeader(f, null, sizeof null);
  XL_EndFontHeader(f);
  return 0;
}

DWORD Font_DownloadTrueTypeChar(XLFont* f, FONTOBJ* font, const char* name, WORD code, HGLYPH glyph,
                                BOOL defaultChar, const TrueTypeImage* image, BOOL glyphIndexText, BOOL measuring) {
  if (!font || !image || !image->file) return 0;
  TrueTypeFontCache* c = CacheOf(font);
  if (!c) return 0;
  if (!c->cmapCopy && !ReadCmap(image, c)) return 0;
  // The default character is the font's missing-glyph shape (.notdef, glyph
  // 0): the printer shows it for any code the download lacks.
  WORD index = defaultChar ? 0 : WORD(code);
  if (!defaultChar && !glyphIndexText) {
    index = Font_Cmap4Lookup(c->cmapCopy, c->cmapLength, c->segCount, c->encodingId, code);
    if (index == 0) index = WORD(glyph);
  }
  if (index >= c->numGlyphs) return 0;
  DWORD offset, length;
  if (!Font_GetGlyphLocation(image, c, index, &offset, &length)) return 0;
  const WORD sentCode = defaultChar ? 0xFFFF : code;
  const WORD sentId = defaultChar ? 0 : index;
  const Span file = FileOf(image);
  if (length == 0) {
    static const BYTE kZero[2] = {};
    if (!measuring) SendGlyph(f, name, sentCode, sentId, nullptr, 0, kZero, kZero);
    return 0;
  }
  // A glyph must hold its 10-byte header and fit a character record.
  if (length < 10 || length > 0xFFFFu - 8) return 0;
  const BYTE* data = file.p + c->glyfOffset + offset;
  const Span g{data, length};
  BYTE lsb[2], adv[2];
  GlyphMetrics(file, c, index, data, lsb, adv);

  // Components are walked first, so a malformed composite sends nothing.
  struct Component {
    const BYTE* data;
    DWORD length;
    WORD index;
  };
  Component parts[64];
  DWORD partCount = 0, total = length;
  WORD contours;
  g.U16(0, &contours);
  if (SHORT(contours) < 0) {
    constexpr WORD kWords = 0x0001, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040, kTwoByTwo = 0x0080;
    DWORD at = 10;
    WORD flags;
    do {
      WORD component;
      if (!g.U16(at, &flags) || !g.U16(DWORD64(at) + 2, &component)) return 0;
      at += 4 + ((flags & kWords) ? 4 : 2);
      at += (flags & kTwoByTwo) ? 8 : (flags & kXYScale) ? 4 : (flags & kScale) ? 2 : 0;
      if (!g.Has(0, at)) return 0;
      if (component >= c->numGlyphs) continue;
      DWORD partOffset, partLength;
      if (!Font_GetGlyphLocation(image, c, component, &partOffset, &partLength) || partLength > 0xFFFFu - 8) return 0;
      if (partLength != 0 && partLength < 10) return 0;
      if (partCount == sizeof parts / sizeof parts[0]) return 0;
      parts[partCount++] = {file.p + c->glyfOffset + partOffset, partLength, component};
      total += partLength;
    } while (flags & kMore);
  }
  if (measuring) return total;
  SendGlyph(f, name, sentCode, sentId, data, length, lsb, adv);
  static const BYTE kZero[2] = {};
  for (DWORD i = 0; i < partCount; ++i) {
    const Component& part = parts[i];
    BYTE plsb[2] = {kZero[0], kZero[1]}, padv[2] = {kZero[0], kZero[1]};
    if (part.length) plsb[0] = part.data[2], plsb[1] = part.data[3], padv[0] = part.data[6], padv[1] = part.data[7];
    SendGlyph(f, name, 0xFFFF, defaultChar ? 0 : part.index, part.data, part.length, plsb, padv);
  }
  return total;
}

void Font_FreeTrueTypeCache(FONTOBJ* font) {
  if (!font || !font->pvConsumer) return;
  auto* c = static_cast<TrueTypeFontCache*>(font->pvConsumer);
  if (c->cmapCopy) GlobalFree(c->cmapCopy);
  GlobalFree(c);
  font->pvConsumer = nullptr;
}

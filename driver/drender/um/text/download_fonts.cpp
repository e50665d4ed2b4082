// Outline downloads straight from the font file image. Every read goes
// through Span, which knows the bytes it may touch.
#include "text/download_fonts.h"

#include <cstring>
#include <new>
#include <vector>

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

// ---- composite glyphs as one simple glyph --------------------------------------------------------
// A composite glyph names its components by glyph index and places each with
// an offset and a transform. Printers resolve such references in downloaded
// fonts differently (some take a composite's metrics from an hmtx table,
// which a download does not carry, and shift it by its xMin), so a composite
// goes out as the simple glyph that its components make where they are
// placed: its outline is the one the font draws, needing nothing else.

constexpr int kMaxComponentDepth = 8;
// Components read for one glyph, however they nest: a font could otherwise
// make a few bytes name millions of empty components.
constexpr DWORD kMaxComponentReads = 4096;
constexpr DWORD kMaxGlyphPoints = 0xFFFF;
constexpr DWORD kMaxGlyphContours = 0x7FFF;

struct Outline {
  std::vector<LONG> x, y;
  std::vector<BYTE> onCurve;
  std::vector<WORD> ends;  // the last point of each contour
};

// The points of a simple glyph (its 10-byte header included in `g`).
bool ReadSimpleGlyph(Span g, WORD contours, Outline* out) {
  if (contours == 0) return true;
  DWORD count = 0;
  for (DWORD i = 0; i < contours; ++i) {
    WORD end;
    if (!g.U16(10 + 2 * DWORD64(i), &end)) return false;
    if (i > 0 && DWORD(end) < count) return false;  // every contour holds a point
    count = DWORD(end) + 1;
    out->ends.push_back(WORD(end));
  }
  WORD instructions;
  DWORD64 at = 10 + 2 * DWORD64(contours);
  if (!g.U16(at, &instructions)) return false;
  at += 2 + instructions;
  std::vector<BYTE> flags;
  flags.reserve(count);
  while (flags.size() < count) {
    if (!g.Has(at, 1)) return false;
    const BYTE f = g.p[at++];
    flags.push_back(f);
    if (f & 0x08) {
      if (!g.Has(at, 1)) return false;
      for (DWORD r = g.p[at++]; r > 0 && flags.size() < count; --r) flags.push_back(f);
    }
  }
  out->x.resize(count), out->y.resize(count), out->onCurve.resize(count);
  for (int axis = 0; axis < 2; ++axis) {
    const BYTE shortBit = axis ? 0x04 : 0x02, sameBit = axis ? 0x20 : 0x10;
    LONG v = 0;
    for (DWORD i = 0; i < count; ++i) {
      if (flags[i] & shortBit) {
        if (!g.Has(at, 1)) return false;
        v += (flags[i] & sameBit) ? LONG(g.p[at]) : -LONG(g.p[at]);
        at += 1;
      } else if (!(flags[i] & sameBit)) {
        WORD d;
        if (!g.U16(at, &d)) return false;
        v += SHORT(d);
        at += 2;
      }
      (axis ? out->y : out->x)[i] = v;
    }
  }
  for (DWORD i = 0; i < count; ++i) out->onCurve[i] = flags[i] & 0x01;
  return true;
}

LONG RoundToLong(double v) { return LONG(v < 0 ? v - 0.5 : v + 0.5); }
double F2Dot14(WORD v) { return SHORT(v) / 16384.0; }

// The outline of glyph `index` in the font's units, its components placed.
bool ReadOutline(Span file, const TrueTypeImage* image, const TrueTypeFontCache* c, WORD index, int depth,
                 DWORD* reads, Outline* out) {
  if (depth > kMaxComponentDepth || index >= c->numGlyphs || ++*reads > kMaxComponentReads) return false;
  DWORD offset, length;
  if (!Font_GetGlyphLocation(image, c, index, &offset, &length)) return false;
  if (length == 0) return true;  // a glyph without an outline
  if (length < 10) return false;
  const Span g{file.p + c->glyfOffset + offset, length};
  WORD contours;
  g.U16(0, &contours);
  if (SHORT(contours) >= 0) return ReadSimpleGlyph(g, contours, out);

  constexpr WORD kWords = 0x0001, kXY = 0x0002, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040,
                 kTwoByTwo = 0x0080, kScaledOffset = 0x0800, kUnscaledOffset = 0x1000;
  DWORD64 at = 10;
  WORD flags;
  do {
    WORD component, a1, a2;
    if (!g.U16(at, &flags) || !g.U16(at + 2, &component)) return false;
    at += 4;
    LONG arg1, arg2;
    if (flags & kWords) {
      if (!g.U16(at, &a1) || !g.U16(at + 2, &a2)) return false;
      arg1 = (flags & kXY) ? SHORT(a1) : a1, arg2 = (flags & kXY) ? SHORT(a2) : a2;
      at += 4;
    } else {
      if (!g.Has(at, 2)) return false;
      arg1 = (flags & kXY) ? LONG(static_cast<signed char>(g.p[at])) : g.p[at];
      arg2 = (flags & kXY) ? LONG(static_cast<signed char>(g.p[at + 1])) : g.p[at + 1];
      at += 2;
    }
    // x' = xx x + xy y, y' = yx x + yy y.
    double xx = 1, xy = 0, yx = 0, yy = 1;
    WORD m[4];
    if (flags & kTwoByTwo) {
      for (int i = 0; i < 4; ++i)
        if (!g.U16(at + 2 * i, &m[i])) return false;
      xx = F2Dot14(m[0]), yx = F2Dot14(m[1]), xy = F2Dot14(m[2]), yy = F2Dot14(m[3]);
      at += 8;
    } else if (flags & kXYScale) {
      if (!g.U16(at, &m[0]) || !g.U16(at + 2, &m[1])) return false;
      xx = F2Dot14(m[0]), yy = F2Dot14(m[1]);
      at += 4;
    } else if (flags & kScale) {
      if (!g.U16(at, &m[0])) return false;
      xx = yy = F2Dot14(m[0]);
      at += 2;
    }
    Outline part;
    if (!ReadOutline(file, image, c, component, depth + 1, reads, &part)) return false;
    const bool turned = (flags & (kTwoByTwo | kXYScale | kScale)) != 0;
    if (turned)
      for (size_t i = 0; i < part.x.size(); ++i) {
        const double px = part.x[i], py = part.y[i];
        part.x[i] = RoundToLong(xx * px + xy * py), part.y[i] = RoundToLong(yx * px + yy * py);
      }
    LONG dx = 0, dy = 0;
    if (flags & kXY) {
      dx = arg1, dy = arg2;
      if (turned && (flags & kScaledOffset) && !(flags & kUnscaledOffset))
        dx = RoundToLong(xx * arg1 + xy * arg2), dy = RoundToLong(yx * arg1 + yy * arg2);
    } else {
      // Point matching: the component's point arg2 lands on point arg1 of
      // the glyph so far.
      if (DWORD(arg1) >= out->x.size() || DWORD(arg2) >= part.x.size()) return false;
      dx = out->x[arg1] - part.x[arg2], dy = out->y[arg1] - part.y[arg2];
    }
    const DWORD base = DWORD(out->x.size());
    if (base + part.x.size() > kMaxGlyphPoints || out->ends.size() + part.ends.size() > kMaxGlyphContours)
      return false;
    for (size_t i = 0; i < part.x.size(); ++i) {
      out->x.push_back(part.x[i] + dx);
      out->y.push_back(part.y[i] + dy);
      out->onCurve.push_back(part.onCurve[i]);
    }
    for (WORD e : part.ends) out->ends.push_back(WORD(base + e));
  } while (flags & kMore);
  return true;
}

// A simple glyph's glyf data for an outline, without instructions; false
// when a coordinate leaves the 16-bit range.
bool WriteSimpleGlyph(const Outline& o, std::vector<BYTE>* out, SHORT* xMin) {
  const size_t n = o.x.size();
  LONG l = 0, t = 0, r = 0, b = 0;
  for (size_t i = 0; i < n; ++i) {
    if (o.x[i] < -32768 || o.x[i] > 32767 || o.y[i] < -32768 || o.y[i] > 32767) return false;
    if (i == 0 || o.x[i] < l) l = o.x[i];
    if (i == 0 || o.x[i] > r) r = o.x[i];
    if (i == 0 || o.y[i] < b) b = o.y[i];
    if (i == 0 || o.y[i] > t) t = o.y[i];
  }
  *xMin = SHORT(l);
  std::vector<BYTE> flags(n), xs, ys;
  for (size_t i = 0; i < n; ++i) {
    BYTE f = o.onCurve[i] ? 0x01 : 0x00;
    const LONG dx = o.x[i] - (i ? o.x[i - 1] : 0), dy = o.y[i] - (i ? o.y[i - 1] : 0);
    auto put = [&](LONG d, BYTE shortBit, BYTE sameBit, std::vector<BYTE>* to) {
      if (d == 0) {
        f |= sameBit;
      } else if (d >= -255 && d <= 255) {
        f |= shortBit | (d > 0 ? sameBit : 0);
        to->push_back(BYTE(d > 0 ? d : -d));
      } else {
        to->push_back(BYTE(WORD(d) >> 8)), to->push_back(BYTE(d));
      }
    };
    put(dx, 0x02, 0x10, &xs);
    put(dy, 0x04, 0x20, &ys);
    flags[i] = f;
  }
  // Runs of one flag are written once with a repeat count.
  std::vector<BYTE> packed;
  for (size_t i = 0; i < n;) {
    size_t run = 1;
    while (i + run < n && flags[i + run] == flags[i] && run < 256) ++run;
    if (run > 1) {
      packed.push_back(BYTE(flags[i] | 0x08));
      packed.push_back(BYTE(run - 1));
    } else {
      packed.push_back(flags[i]);
    }
    i += run;
  }
  auto be16 = [&](LONG v) { out->push_back(BYTE(WORD(v) >> 8)), out->push_back(BYTE(v)); };
  out->clear();
  be16(LONG(o.ends.size()));
  be16(l), be16(b), be16(r), be16(t);
  for (WORD e : o.ends) be16(e);
  be16(0);  // no instructions
  out->insert(out->end(), packed.begin(), packed.end());
  out->insert(out->end(), xs.begin(), xs.end());
  out->insert(out->end(), ys.begin(), ys.end());
  return true;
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

  WORD contours;
  g.U16(0, &contours);
  if (SHORT(contours) >= 0) {
    if (!measuring) SendGlyph(f, name, sentCode, sentId, data, length, lsb, adv);
    return length;
  }
  // A composite: the simple glyph of its components placed. A malformed
  // one sends nothing.
  try {
    Outline outline;
    std::vector<BYTE> simple;
    SHORT xMin = 0;
    DWORD reads = 0;
    if (!ReadOutline(file, image, c, index, 0, &reads, &outline) || !WriteSimpleGlyph(outline, &simple, &xMin) ||
        simple.size() > 0xFFFFu - 8)
      return 0;
    if (outline.x.empty()) {
      // Components without outlines: a glyph that draws nothing.
      if (!measuring) SendGlyph(f, name, sentCode, sentId, nullptr, 0, lsb, adv);
      return 0;
    }
    if (measuring) return DWORD(simple.size());
    // The bearing moves with the outline's own left edge, should the font's
    // header of the composite disagree with its components.
    WORD headerXMin;
    g.U16(2, &headerXMin);
    const LONG bearing = SHORT(WORD(lsb[0] << 8 | lsb[1])) + LONG(xMin) - SHORT(headerXMin);
    const BYTE placed[2] = {BYTE(WORD(bearing) >> 8), BYTE(bearing)};
    SendGlyph(f, name, sentCode, sentId, simple.data(), DWORD(simple.size()), placed, adv);
    return DWORD(simple.size());
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void Font_FreeTrueTypeCache(FONTOBJ* font) {
  if (!font || !font->pvConsumer) return;
  auto* c = static_cast<TrueTypeFontCache*>(font->pvConsumer);
  if (c->cmapCopy) GlobalFree(c->cmapCopy);
  GlobalFree(c);
  font->pvConsumer = nullptr;
}

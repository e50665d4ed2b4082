// Outline downloads from real and hand-built font files: the header and its
// GT segment, characters read back and compared with FreeType's outlines of
// the same glyphs, composites, the cmap forms, collections, and fonts broken
// in each table the download reads.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "pxlread.h"
#include "text/download_fonts.h"

namespace {

// The tests that load this font need it installed at this exact path, because their comparisons
// use its real tables.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty vector, since both iterators are then equal from the
// start; the caller has to check for that.
std::vector<BYTE> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// sfnt fields are stored high byte first. Signed fields such as bearings and contour counts are
// read as SHORT(BE16(p)).
WORD BE16(const BYTE* p) { return WORD(p[0] << 8 | p[1]); }
DWORD BE32(const BYTE* p) { return DWORD(BE16(p)) << 16 | BE16(p + 2); }

// A font file built from tables (sorted as given).
std::vector<BYTE> Sfnt(const std::vector<std::pair<std::string, std::vector<BYTE>>>& tables) {
  // The directory is reserved before any table data: 12 header bytes and 16 per table, so with
  // three tables the first data starts at offset 60.
  std::vector<BYTE> f(12 + 16 * tables.size(), 0);
  // This is sfnt version 1.0 (0x00010000). The search fields and table checksums stay zero.
  f[0] = 0, f[1] = 1;
  f[4] = 0, f[5] = BYTE(tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    // The previous table has already been padded, so each table starts on a multiple of 4.
    const size_t at = f.size();
    f.insert(f.end(), tables[i].second.begin(), tables[i].second.end());
    while (f.size() % 4) f.push_back(0);
    // The entry pointer is formed after the inserts, because growing the vector can move its
    // storage.
    BYTE* e = f.data() + 12 + 16 * i;
    std::memcpy(e, tables[i].first.data(), 4);
    e[8] = BYTE(at >> 24), e[9] = BYTE(at >> 16), e[10] = BYTE(at >> 8), e[11] = BYTE(at);
    // The directory records the length without padding: a table of 70001 bytes is entered as 70001
    // although it occupies 70004.
    const size_t n = tables[i].second.size();
    e[12] = BYTE(n >> 24), e[13] = BYTE(n >> 16), e[14] = BYTE(n >> 8), e[15] = BYTE(n);
  }
  return f;
}

// The offset of a table in a file, for the tests that break it.
DWORD TableAt(const std::vector<BYTE>& f, const char* tag, DWORD* length = nullptr) {
  // Walks the directory entries, which hold the offset at byte 8 and the length at byte 12. An
  // absent table gives 0, which cannot be a real offset because the file header lies there, and
  // leaves *length untouched, so a caller that may ask for an absent table must preset it.
  for (DWORD i = 0; i < BE16(f.data() + 4); ++i) {
    const BYTE* e = f.data() + 12 + 16 * i;
    if (std::memcmp(e, tag, 4) == 0) {
      if (length) *length = BE32(e + 12);
      return BE32(e + 8);
    }
  }
  return 0;
}

// One writer, its captured output and one font object. The characters of a test go through the
// same fo, and the destructor frees the TrueType cache tied to it, also when an ASSERT leaves the
// test early.
struct Download {
  xlgfxtest::Rig rig;
  XLFont font{};
  FONTOBJ fo{};
  Download() { Font_Init(&font, &rig.g); }
  ~Download() { Font_FreeTrueTypeCache(&fo); }
  // Returns the operators written since the last call. Clearing the captured bytes at the end is
  // what lets a loop look at one character at a time.
  std::vector<pxl::Op> Ops() {
    // An open character has to be closed before parsing, or its data would not yet be a complete
    // operator in the stream.
    XL_CloseChar(&font);
    std::vector<pxl::Op> ops;
    size_t consumed = 0, ignored = 0;
    std::string error;
    EXPECT_TRUE(pxl::ParseOps(rig.bytes.data(), rig.bytes.size(), &ops, &consumed, &ignored, &error)) << error;
    rig.bytes.clear();
    return ops;
  }
};

// The points and contour ends of a simple glyph's glyf data.
bool DecodeSimpleGlyph(const BYTE* g, size_t n, std::vector<std::pair<int, int>>* points, std::vector<int>* ends) {
  // The contour count is signed, and a negative one marks a composite, which has no points of its
  // own to decode. The size check covers the 10-byte header, the contour ends and the instruction
  // length word.
  const int contours = SHORT(BE16(g));
  if (contours < 0 || n < size_t(10 + 2 * contours + 2)) return false;
  for (int i = 0; i < contours; ++i) ends->push_back(BE16(g + 10 + 2 * i));
  // Contour ends are point indices, so the last one plus 1 is the number of points.
  const int count = contours ? ends->back() + 1 : 0;
  size_t at = 10 + 2 * contours;
  // Steps over the instruction length word and the instructions to reach the flags.
  at += 2 + BE16(g + at);
  std::vector<BYTE> flags;
  while (int(flags.size()) < count) {
    const BYTE f = g[at++];
    flags.push_back(f);
    // Bit 8 says that the next byte counts further copies of this flag: 0x09 followed by 3
    // describes four points.
    if (f & 8)
      for (int r = g[at++]; r > 0; --r) flags.push_back(f);
  }
  // All x deltas are stored before the y deltas, so the flags are walked once for each axis while
  // the read position runs on.
  std::vector<int> xs, ys;
  for (int axis = 0; axis < 2; ++axis) {
    int v = 0;
    const BYTE shortBit = axis ? 4 : 2, sameBit = axis ? 32 : 16;
    for (int i = 0; i < count; ++i) {
      // With the short bit set, one byte holds the size and the other bit its sign (set is
      // positive). Without it, the other bit means "no change" and takes no bytes, and otherwise a
      // signed 16-bit delta follows. Flags 0x31, 0x33, 0x27 with bytes 10, 10, 10 give x = 0, 10,
      // 0 and y = 0, 0, 10.
      if (flags[i] & shortBit) v += (flags[i] & sameBit) ? g[at++] : -int(g[at++]);
      else if (!(flags[i] & sameBit)) v += SHORT(BE16(g + at)), at += 2;
      (axis ? ys : xs).push_back(v);
    }
  }
  for (int i = 0; i < count; ++i) points->push_back({xs[i], ys[i]});
  return true;
}

TEST(OutlineDownload, HeaderCarriesTheSixTablesInPieces) {
  const auto file = ReadFile(kDejaVu);
  ASSERT_FALSE(file.empty()) << kDejaVu;
  const TrueTypeImage image{file.data(), DWORD(file.size()), 0};
  Download d;
  // Measuring returns the cost of the header, while the real send below returns 0. The cost is
  // compared with the bytes sent once they have been collected.
  const DWORD measured = Font_DownloadHeader(&d.font, "TT00DejaVu Sans", &image, FALSE, 600, 600, TRUE);
  EXPECT_TRUE(d.rig.bytes.empty()) << "measuring sends nothing";
  EXPECT_EQ(Font_DownloadHeader(&d.font, "TT00DejaVu Sans", &image, FALSE, 600, 600, FALSE), 0u);
  std::vector<BYTE> header;
  const auto ops = d.Ops();
  ASSERT_GE(ops.size(), 3u);
  EXPECT_STREQ(pxl::OperatorName(ops.front().opcode), "BeginFontHeader");
  EXPECT_STREQ(pxl::OperatorName(ops.back().opcode), "EndFontHeader");
  // The header arrives in several ReadFontHeader pieces. They are joined here, so the checks that
  // follow do not depend on where it was cut.
  for (const auto& op : ops)
    if (std::string(pxl::OperatorName(op.opcode)) == "ReadFontHeader") {
      EXPECT_LE(op.data.size(), 0xFFFFu);
      header.insert(header.end(), op.data.begin(), op.data.end());
    }
  // The 8-byte descriptor and the 18-byte tail are taken off, which leaves the GT segment with its
  // 6-byte tag and size. The cost thus comes to 8 more than the header's own bytes.
  EXPECT_EQ(measured, 34 + (header.size() - 8 - 18)) << "the cost: 34 and the GT segment";
  const BYTE descriptor[8] = {0, 0, 0, 0, 1, 0, 0x04, 0x00};
  EXPECT_EQ(std::memcmp(header.data(), descriptor, 8), 0);
  ASSERT_EQ(std::string(header.begin() + 8, header.begin() + 10), "GT");
  // The font data starts at 14: 8 descriptor bytes, the two-letter tag and a 32-bit size. Table
  // offsets in the segment count from here.
  const BYTE* gt = header.data() + 14;
  EXPECT_EQ(BE16(gt + 4), 6) << "numTables";
  // 96 is 16 bytes for each of the six directory entries.
  EXPECT_EQ(BE16(gt + 6), 96);
  // Table data starts behind the 12-byte font header and six entries of 16 bytes, 12 + 96 = 108.
  DWORD expected = 108;
  for (int i = 0; i < 6; ++i) {
    const BYTE* e = gt + 12 + 16 * i;
    DWORD length = 0;
    const std::string tag(reinterpret_cast<const char*>(e), 4);
    const DWORD at = TableAt(file, tag.c_str(), &length);
    // The directory has six entries whatever the font holds. A table the font lacks keeps its
    // entry with offset and length 0 and takes no room in the data.
    EXPECT_EQ(BE32(e + 12), at ? length : 0u) << tag;
    EXPECT_EQ(BE32(e + 8), at ? expected : 0u) << tag;
    if (at) {
      EXPECT_EQ(std::memcmp(gt + expected, file.data() + at, length), 0) << tag;
      // Tables follow each other padded to 4 bytes, while the entry keeps the true length: 54
      // bytes advance the offset by 56.
      expected += (length + 3) & ~3u;
    }
  }
  EXPECT_EQ(BE32(header.data() + 10), expected) << "GT segment size";
  // The tail is a GC segment with 6 bytes of data, then the 0xFFFF segment of size 0 that ends the
  // header.
  const BYTE tail[18] = {'G', 'C', 0, 0, 0, 6, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(header.data() + header.size() - 18, tail, 18), 0);
}

TEST(OutlineDownload, LongTablesAreSplitAndBitmapHeadersCarryTheResolution) {
  // The fpgm is longer than the 65535 bytes one piece may hold, and its length is no multiple of
  // 4, so both splitting and padding are exercised.
  std::vector<BYTE> head(54, 0), maxp(6, 0), fpgm(70001, 0x2C);
  const auto file = Sfnt({{"fpgm", fpgm}, {"head", head}, {"maxp", maxp}});
  const TrueTypeImage image{file.data(), DWORD(file.size()), 0};
  Download d;
  Font_DownloadHeader(&d.font, "TT00Big", &image, FALSE, 600, 600, FALSE);
  size_t total = 0, pieces = 0;
  for (const auto& op : d.Ops())
    if (std::string(pxl::OperatorName(op.opcode)) == "ReadFontHeader") {
      EXPECT_LE(op.data.size(), 0xFFFFu);
      total += op.data.size(), ++pieces;
    }
  // In order: descriptor, GT tag and size, directory, fpgm padded from 70001, head from 54, maxp
  // from 6, the GC segment and the end segment, 70208 bytes in all. The three absent tables add
  // nothing beyond their directory entries.
  EXPECT_EQ(total, 8 + 6 + 108 + 70004 + 56 + 8 + 12 + 6);
  EXPECT_GE(pieces, 8u);
  // A bitmap header needs no font image. The two resolutions differ so that swapped axes would
  // show: 600 is 0x0258 and 1200 is 0x04B0.
  Font_DownloadHeader(&d.font, "BP00000007Face", nullptr, TRUE, 600, 1200, FALSE);
  std::vector<BYTE> bytes;
  for (const auto& op : d.Ops()) bytes.insert(bytes.end(), op.data.begin(), op.data.end());
  const std::vector<BYTE> expected = {0, 0, 0, 0, 254, 0, 4, 0, 'B', 'R', 0, 0, 0, 4, 0x02, 0x58, 0x04, 0xB0,
                                      0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  // The bitmap header is 24 bytes and costs 32, the same 8 bytes on top as for an outline header.
  EXPECT_EQ(Font_DownloadHeader(&d.font, "x", nullptr, TRUE, 600, 600, TRUE), 32u);
}

TEST(OutlineDownload, CharactersRoundTripAgainstFreeType) {
  const auto file = ReadFile(kDejaVu);
  const TrueTypeImage image{file.data(), DWORD(file.size()), 0};
  FT_Library ft;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  // FreeType reads from this buffer without copying it, so the file must outlive the face.
  ASSERT_EQ(FT_New_Memory_Face(ft, file.data(), FT_Long(file.size()), 0, &face), 0);
  Download d;
  const std::u16string text = u"Hello, DejaVu! 0123";
  // Letters that repeat, such as the l in Hello, are sent again each time: this call does not
  // suppress codes already sent. Measuring before sending also shows that a measuring pass does
  // not change what is sent afterwards.
  for (char16_t c : text) {
    const DWORD measured = Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT00DejaVu", c, 0, FALSE, &image, FALSE, TRUE);
    const DWORD sent = Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT00DejaVu", c, 0, FALSE, &image, FALSE, FALSE);
    EXPECT_EQ(measured, sent);
    const auto ops = d.Ops();
    std::vector<const pxl::Op*> chars;
    for (const auto& op : ops)
      if (std::string(pxl::OperatorName(op.opcode)) == "ReadChar") chars.push_back(&op);
    // A space has no outline, so its data ends after the record's bearing, advance and glyph ID.
    if (c == u' ') {
      ASSERT_EQ(chars.size(), 1u);
      EXPECT_EQ(chars[0]->data.size(), 10u) << "an empty glyph: the record alone";
      continue;
    }
    ASSERT_EQ(chars.size(), 1u) << char(c);
    // The record is 10 bytes: two lead bytes, then 16-bit length, left side bearing, advance and
    // glyph ID, followed by the glyf data. The length counts from its own field, hence the size
    // less 2.
    const auto& data = chars[0]->data;
    EXPECT_EQ(chars[0]->Int(0xA2), c) << "CharCode";
    EXPECT_EQ(DWORD(chars[0]->Int(0xA3)), data.size()) << "CharDataSize";
    ASSERT_GE(data.size(), 20u);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 1);
    EXPECT_EQ(BE16(data.data() + 2), data.size() - 2);
    const FT_UInt index = FT_Get_Char_Index(face, c);
    EXPECT_EQ(BE16(data.data() + 8), index) << "glyph ID";
    // Without scaling and hinting FreeType reports font units, the units in which the record and
    // the glyf data are written.
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    EXPECT_EQ(SHORT(BE16(data.data() + 6)), face->glyph->metrics.horiAdvance) << "advance";
    EXPECT_EQ(SHORT(BE16(data.data() + 4)), face->glyph->metrics.horiBearingX) << "left side bearing";
    std::vector<std::pair<int, int>> points;
    std::vector<int> ends;
    ASSERT_TRUE(DecodeSimpleGlyph(data.data() + 10, data.size() - 10, &points, &ends)) << char(c);
    const FT_Outline& o = face->glyph->outline;
    ASSERT_EQ(int(points.size()), o.n_points) << char(c);
    ASSERT_EQ(int(ends.size()), o.n_contours);
    for (int i = 0; i < o.n_contours; ++i) EXPECT_EQ(ends[i], o.contours[i]);
    for (int i = 0; i < o.n_points; ++i) {
      EXPECT_EQ(points[i].first, o.points[i].x) << char(c) << " point " << i;
      EXPECT_EQ(points[i].second, o.points[i].y) << char(c) << " point " << i;
    }
  }
  // The face goes before the library, because closing the library would destroy its faces as well.
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
}

// A composite goes out as one simple glyph: the outline FreeType composes
// from the same components (points, on-curve flags, contour ends) in the
// composite's own character, its metrics those of the composite, with no
// component sent on its own. Nested composites (A with ring and acute) too.
TEST(OutlineDownload, CompositeGlyphsGoOutAsTheSimpleGlyphTheyMake) {
  const auto file = ReadFile(kDejaVu);
  const TrueTypeImage image{file.data(), DWORD(file.size()), 0};
  FT_Library ft;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  ASSERT_EQ(FT_New_Memory_Face(ft, file.data(), FT_Long(file.size()), 0, &face), 0);
  Download d;
  // A u16string is iterated rather than the literal, whose terminating zero would be taken as one
  // more character.
  for (char16_t c : std::u16string(u"\u0395\u00E1\u0151\u0159\u01FA\u0430")) {
    SCOPED_TRACE(int(c));
    const FT_UInt index = FT_Get_Char_Index(face, c);
    // NO_RECURSE keeps FreeType from composing the glyph, so the format shows how the font stores
    // it. Were the font to hold a plain outline here, the test would prove nothing about
    // composites.
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE), 0);
    ASSERT_EQ(face->glyph->format, FT_GLYPH_FORMAT_COMPOSITE) << "the font builds it of components";
    const DWORD measured = Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT00DejaVu", c, 0, FALSE, &image, FALSE, TRUE);
    const DWORD sent = Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT00DejaVu", c, 0, FALSE, &image, FALSE, FALSE);
    EXPECT_EQ(measured, sent);
    // The operators are copied, since the vector returned by Ops() lives no longer than the loop.
    std::vector<pxl::Op> chars;
    for (const auto& op : d.Ops())
      if (std::string(pxl::OperatorName(op.opcode)) == "ReadChar") chars.push_back(op);
    ASSERT_EQ(chars.size(), 1u) << "one character, no components";
    const auto& data = chars[0].data;
    EXPECT_EQ(chars[0].Int(0xA2), c);
    // The returned cost counts the glyf data without the 10-byte record.
    ASSERT_EQ(data.size(), sent + 10);
    EXPECT_EQ(BE16(data.data() + 8), index) << "glyph ID";
    // Loaded again without NO_RECURSE, the slot now holds the composed outline and the composite's
    // metrics.
    ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    EXPECT_EQ(SHORT(BE16(data.data() + 6)), face->glyph->metrics.horiAdvance) << "advance";
    EXPECT_EQ(SHORT(BE16(data.data() + 4)), face->glyph->metrics.horiBearingX) << "left side bearing";
    std::vector<std::pair<int, int>> points;
    std::vector<int> ends;
    ASSERT_TRUE(DecodeSimpleGlyph(data.data() + 10, data.size() - 10, &points, &ends));
    const FT_Outline& o = face->glyph->outline;
    ASSERT_EQ(int(points.size()), o.n_points);
    ASSERT_EQ(int(ends.size()), o.n_contours);
    for (int i = 0; i < o.n_contours; ++i) EXPECT_EQ(ends[i], o.contours[i]);
    for (int i = 0; i < o.n_points; ++i) {
      EXPECT_EQ(points[i].first, o.points[i].x) << "point " << i;
      EXPECT_EQ(points[i].second, o.points[i].y) << "point " << i;
    }
    // The glyph's header box is the outline's.
    FT_BBox box;
    // The control box spans off-curve points too, as the glyf header does. That header starts at
    // 10, which puts xMin at 12 and xMax at 16.
    FT_Outline_Get_CBox(&o, &box);
    EXPECT_EQ(SHORT(BE16(data.data() + 12)), box.xMin);
    EXPECT_EQ(SHORT(BE16(data.data() + 16)), box.xMax);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
  // The default character goes out as 0xFFFF with glyph ID 0.
  Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT00DejaVu", '?', 0, TRUE, &image, FALSE, FALSE);
  for (const auto& op : d.Ops())
    if (std::string(pxl::OperatorName(op.opcode)) == "ReadChar") {
      EXPECT_EQ(op.Int(0xA2), 0xFFFF);
      EXPECT_EQ(BE16(op.data.data() + 8), 0);
    }
}

// A format 4 subtable: one segment [start, end] with delta, and the end segment.
std::vector<BYTE> Cmap4(WORD start, WORD end, WORD delta, WORD rangeOffset = 0, std::vector<WORD> glyphs = {}) {
  // In order: format, length, language, doubled segment count, three search fields, the end codes,
  // a pad word, the start codes, the deltas and the range offsets. A range offset counts from its
  // own word, so 4 skips itself and the last segment's 0 and lands on the first entry of glyphs.
  std::vector<WORD> w = {4, 0, 0, 4, 4, 1, 0, end, 0xFFFF, 0, start, 0xFFFF, delta, 1, rangeOffset, 0};
  w.insert(w.end(), glyphs.begin(), glyphs.end());
  // The length is filled in after the glyph array is added: 32 bytes without one, 36 with two
  // entries.
  w[1] = WORD(w.size() * 2);
  std::vector<BYTE> b;
  for (WORD v : w) b.push_back(BYTE(v >> 8)), b.push_back(BYTE(v));
  return b;
}

TEST(OutlineDownload, Cmap4LookupForms) {
  struct Case {
    const char* name;
    std::vector<BYTE> sub;
    WORD encoding, code, glyph;
  };
  // Deltas add modulo 65536: 0x41 + 0xFFFF gives 0x40. Through the glyph array, entry 7 plus delta
  // 5 gives 12, but an entry of 0 stays 0 without the delta. Code 0x50 would need the 16th array
  // entry where there is one. With encoding 2 the Unicode code is first turned into Shift-JIS:
  // U+FF76 becomes 0xB6, and adding 10 gives 0xC0.
  const Case cases[] = {
      {"delta", Cmap4(0x41, 0x5A, 3), 1, 0x41, 0x44},
      {"outside every segment", Cmap4(0x41, 0x5A, 3), 1, 0x30, 0},
      {"delta wraps", Cmap4(0x41, 0x5A, 0xFFFF), 1, 0x41, 0x40},
      {"range offset into the glyph array", Cmap4(0x41, 0x42, 5, 4, {7, 0}), 1, 0x41, 12},
      {"range offset to glyph 0 stays 0", Cmap4(0x41, 0x42, 5, 4, {7, 0}), 1, 0x42, 0},
      {"range offset past the subtable", Cmap4(0x41, 0x5A, 0, 4, {7}), 1, 0x50, 0},
      {"Shift-JIS half-width katakana", Cmap4(0xB6, 0xB6, 10), 2, 0xFF76, 0xC0},
      {"Shift-JIS two-byte code", Cmap4(0x82A0, 0x82A0, 1), 2, 0x3042, 0x82A1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Font_Cmap4Lookup(c.sub.data(), DWORD(c.sub.size()), 2, c.encoding, c.code), c.glyph) << c.name;
  const auto sub = Cmap4(0x41, 0x5A, 3);
  // 200 segments would need well over 1600 bytes, while this subtable has 32.
  EXPECT_EQ(Font_Cmap4Lookup(sub.data(), DWORD(sub.size()), 200, 1, 0x41), 0) << "segments past the subtable";
}

std::vector<BYTE> NameTable(const std::u16string& family, WORD language) {
  // A name table with one record: strings start at 18 (6 header bytes and one 12-byte record),
  // platform 3, encoding 1, the language, name ID 1 for the family. The string length is written
  // as one byte, which limits family to 127 characters.
  std::vector<BYTE> t = {0, 0, 0, 1, 0, 18, 0, 3, 0, 1, BYTE(language >> 8), BYTE(language), 0, 1, 0,
                         BYTE(family.size() * 2), 0, 0};
  for (char16_t c : family) t.push_back(BYTE(c >> 8)), t.push_back(BYTE(c));
  return t;
}

TEST(OutlineDownload, CollectionFaceByFamilyName) {
  const auto a = Sfnt({{"name", NameTable(u"Alpha", 0x0409)}});
  const auto b = Sfnt({{"name", NameTable(u"Beta", 0x0409)}});
  // The collection header: tag, version, two faces, and two 32-bit offsets that place() fills in,
  // 20 bytes in all.
  std::vector<BYTE> ttc = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
  auto place = [&](const std::vector<BYTE>& face, int slot) {
    const DWORD at = DWORD(ttc.size());
    // Table offsets of a collection count from the collection's start.
    std::vector<BYTE> moved = face;
    for (DWORD i = 0; i < BE16(moved.data() + 4); ++i) {
      BYTE* e = moved.data() + 12 + 16 * i;
      const DWORD o = BE32(e + 8) + at;
      e[8] = BYTE(o >> 24), e[9] = BYTE(o >> 16), e[10] = BYTE(o >> 8), e[11] = BYTE(o);
    }
    ttc.insert(ttc.end(), moved.begin(), moved.end());
    // Just the low 16 bits of the offset are written, which suffices for fonts this small.
    ttc[12 + 4 * slot + 2] = BYTE(at >> 8), ttc[12 + 4 * slot + 3] = BYTE(at);
    return at;
  };
  // The first face lands at 20, right behind the header. It is 56 bytes long, so the second lands
  // at 76.
  const DWORD first = place(a, 0), second = place(b, 1);
  EXPECT_EQ(Font_FindCollectionFace(ttc.data(), DWORD(ttc.size()), u"Beta", ANSI_CHARSET), second);
  EXPECT_EQ(Font_FindCollectionFace(ttc.data(), DWORD(ttc.size()), u"Alpha", ANSI_CHARSET), first);
  EXPECT_EQ(Font_FindCollectionFace(ttc.data(), DWORD(ttc.size()), u"Gamma", ANSI_CHARSET), first) << "no match";
  EXPECT_EQ(Font_FindCollectionFace(ttc.data(), DWORD(ttc.size()), u"Beta", SHIFTJIS_CHARSET), first)
      << "an English name does not serve a SHIFTJIS font";
  // 10 bytes do not even hold the 12-byte start of the header, so the result is 0 and not the
  // first face, which serves when no name matches.
  EXPECT_EQ(Font_FindCollectionFace(ttc.data(), 10, u"Beta", ANSI_CHARSET), 0u) << "truncated collection";
}

TEST(OutlineDownload, MalformedFontsAreRefused) {
  const auto good = ReadFile(kDejaVu);
  DWORD cmapLength, locaLength, glyfLength;
  const DWORD cmap = TableAt(good, "cmap", &cmapLength);
  const DWORD loca = TableAt(good, "loca", &locaLength);
  TableAt(good, "glyf", &glyfLength);
  auto put32 = [](std::vector<BYTE>& f, DWORD at, DWORD v) {
    f[at] = BYTE(v >> 24), f[at + 1] = BYTE(v >> 16), f[at + 2] = BYTE(v >> 8), f[at + 3] = BYTE(v);
  };
  // The first format 4 subtable's offset in the cmap.
  DWORD sub = 0;
  // Encoding records start 4 bytes into the cmap and take 8 bytes each, the last four being the
  // subtable's offset from the cmap's start.
  for (DWORD i = 0; i < BE16(good.data() + cmap + 2) && !sub; ++i) {
    const DWORD at = BE32(good.data() + cmap + 4 + 8 * i + 4);
    if (BE16(good.data() + cmap + at) == 4) sub = cmap + at;
  }
  ASSERT_NE(sub, 0u);
  struct Case {
    const char* name;
    std::function<void(std::vector<BYTE>&)> breakIt;
  };
  // Each case damages one field of a fresh copy. In the subtable, the length is at byte 2 and the
  // doubled segment count at byte 6: an odd value is invalid, and 0x7FFE claims 16383 segments.
  const Case cases[] = {
      {"table count beyond the file", [](auto& f) { f[4] = 0xFF, f[5] = 0xFF; }},
      {"cmap beyond the file", [&](auto& f) {
         // Byte 12 of a directory entry is the length. The file's own size there makes the table
         // run past the end from any offset above 0.
         for (DWORD i = 0; i < BE16(f.data() + 4); ++i)
           if (std::memcmp(f.data() + 12 + 16 * i, "cmap", 4) == 0) put32(f, 12 + 16 * i + 12, DWORD(f.size()));
       }},
      {"subtable offset beyond the cmap", [&](auto& f) {
         // Every record is redirected, so that no other subtable can serve instead.
         for (DWORD i = 0; i < BE16(f.data() + cmap + 2); ++i) put32(f, cmap + 4 + 8 * i + 4, cmapLength + 100);
       }},
      {"subtable length beyond the cmap", [&](auto& f) { f[sub + 2] = 0xFF, f[sub + 3] = 0xFE; }},
      {"odd segment count", [&](auto& f) { f[sub + 7] |= 1; }},
      {"segments beyond the subtable", [&](auto& f) { f[sub + 6] = 0x7F, f[sub + 7] = 0xFE; }},
      {"loca cut short", [&](auto& f) {
         // 8 bytes hold two long or four short offsets, too few to reach the glyph of H.
         for (DWORD i = 0; i < BE16(f.data() + 4); ++i)
           if (std::memcmp(f.data() + 12 + 16 * i, "loca", 4) == 0) put32(f, 12 + 16 * i + 12, 8);
       }},
      {"loca pointing past glyf", [&](auto& f) {
         // The word at 50 of head selects the loca form. Short entries store half the offset, two
         // to each 4 bytes, so both forms end up with rising offsets that start at the end of
         // glyf.
         const bool longForm = BE16(f.data() + TableAt(f, "head") + 50) == 1;
         for (DWORD k = 0; k + 4 <= locaLength; k += 4) {
           if (longForm) put32(f, loca + k, glyfLength + k);
           else put32(f, loca + k, (glyfLength / 2 + k / 2) << 16 | (glyfLength / 2 + k / 2 + 1));
         }
       }},
  };
  // A new Download for each case keeps one font's cached data from serving the next.
  for (const Case& c : cases) {
    auto bad = good;
    c.breakIt(bad);
    const TrueTypeImage image{bad.data(), DWORD(bad.size()), 0};
    Download d;
    EXPECT_EQ(Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT00Bad", 'H', 0, FALSE, &image, FALSE, FALSE), 0u) << c.name;
    EXPECT_TRUE(d.rig.bytes.empty()) << c.name;
  }
  // Composites that cannot be resolved: glyph 0 of each font, with a simple
  // glyph 1 of one contour of three points (0,0) (10,0) (0,10) beside it.
  const std::vector<BYTE> simple = {0, 1, 0, 0, 0, 0, 0, 10, 0, 10, 0, 2, 0, 0, 0x31, 0x33, 0x27, 10, 10, 10};
  // The record's flags 0x0021 announce two 16-bit arguments and a further component, but the glyph
  // ends right after the component's glyph index.
  const std::vector<BYTE> past = {0xFF, 0xFF, 0, 0, 0, 0, 0, 10, 0, 10, 0x00, 0x21, 0x00, 0};
  // Joins component records behind a header with contour count -1. The result is padded to an even
  // length because the short loca used below stores offsets in halves.
  auto composite = [](std::vector<std::vector<BYTE>> records) {
    std::vector<BYTE> g = {0xFF, 0xFF, 0, 0, 0, 0, 0, 10, 0, 10};
    for (size_t i = 0; i < records.size(); ++i) {
      if (i + 1 < records.size()) records[i][1] |= 0x20;  // MORE_COMPONENTS
      g.insert(g.end(), records[i].begin(), records[i].end());
    }
    if (g.size() % 2) g.push_back(0);
    return g;
  };
  // Flag 0x02 makes the arguments x and y offsets, 0x01 makes them 16-bit, and without 0x02 they
  // are point numbers. Point 5 is asked for before any point is placed, and point 7 of a component
  // that has three. The last case moves x = 10 by 32767 to 32777, past the largest signed 16-bit
  // value.
  struct Broken {
    const char* name;
    std::vector<BYTE> glyph0;
  } broken[] = {
      {"a component record running past its glyph", past},
      {"a composite naming itself", composite({{0x00, 0x02, 0, 0, 0, 0}})},
      {"a component beyond the font", composite({{0x00, 0x02, 0, 9, 0, 0}})},
      {"point matching beyond the points so far", composite({{0x00, 0x00, 0, 1, 5, 0}})},
      {"point matching beyond the component's points",
       composite({{0x00, 0x02, 0, 1, 0, 0}, {0x00, 0x00, 0, 1, 0, 7}})},
      {"a placed outline beyond 16 bits", composite({{0x00, 0x03, 0, 1, 0x7F, 0xFF, 0, 0}})},
  };
  for (const Broken& b : broken) {
    std::vector<BYTE> glyf = b.glyph0;
    // Offsets in halves: a 14-byte glyph 0 ends at 7 and the 20-byte simple glyph at 17, giving
    // loca entries 0, 7, 17.
    const WORD end0 = WORD(glyf.size() / 2);
    glyf.insert(glyf.end(), simple.begin(), simple.end());
    const WORD end1 = WORD(glyf.size() / 2);
    std::vector<BYTE> locaShort = {0, 0, BYTE(end0 >> 8), BYTE(end0), BYTE(end1 >> 8), BYTE(end1)};
    // The zeroed head selects the short loca form, and maxp says there are two glyphs.
    std::vector<BYTE> head(54, 0), maxp = {0, 1, 0, 0, 0, 2};
    const auto cmapTable = [] {
      auto s = Cmap4(0x41, 0x41, WORD(-0x41));
      std::vector<BYTE> t = {0, 0, 0, 1, 0, 3, 0, 1, 0, 0, 0, 12};
      t.insert(t.end(), s.begin(), s.end());
      return t;
    }();
    const auto font = Sfnt({{"cmap", cmapTable}, {"glyf", glyf}, {"head", head}, {"loca", locaShort}, {"maxp", maxp}});
    const TrueTypeImage image{font.data(), DWORD(font.size()), 0};
    Download d;
    // With the glyph-index flag TRUE, the code is the glyph index itself. Measuring has to refuse
    // the glyph as sending does, or the caller would count a cost for a character that does not go
    // out.
    EXPECT_EQ(Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT10Bad", 0, 0, FALSE, &image, TRUE, TRUE), 0u) << b.name;
    EXPECT_EQ(Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT10Bad", 0, 0, FALSE, &image, TRUE, FALSE), 0u) << b.name;
    EXPECT_TRUE(d.rig.bytes.empty()) << b.name;
    EXPECT_EQ(Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT10Bad", 5, 0, FALSE, &image, TRUE, FALSE), 0u)
        << "glyph index beyond numGlyphs";
    // The simple glyph beside it goes out as it is.
    EXPECT_EQ(Font_DownloadTrueTypeChar(&d.font, &d.fo, "TT10Bad", 1, 0, FALSE, &image, TRUE, FALSE), simple.size())
        << b.name;
  }
}

}  // namespace

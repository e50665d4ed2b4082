/*
 * Checks the font, text and TrueType table functions against literal expected results. The tests
 * run on a FontRig, whose writer collects the output, and most compare the drained bytes as hex;
 * since draining empties the buffer, an empty string after a repeated call shows that nothing was
 * sent again. Beside the bytes they read state the calls change: the memory counter, the attribute
 * cache, the downloaded font table and the page marks. The table reader works on small images
 * built in memory and on a font selected into a device context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "fixture.h"
#include "xlgfx/xlfont.h"

#include <vlmplat/windows.h>

using xlgfxtest::Rig;

namespace {

// rig is declared before f because f is initialised with the address of rig.g; at the end the
// destructor body frees the table while the graphics context still exists.
struct FontRig {
  Rig rig;
  XLFont f{};
  explicit FontRig(GfxJobFacts job = xlgfxtest::ColourJob()) : rig(job) { Font_Init(&f, &rig.g); }
  ~FontRig() { Font_FreeTable(&f); }
  std::string Take() { return rig.Take(); }
};

}  // namespace

TEST(XLFonts, HeaderAndCharacterBytesWithCounter) {
  struct Case {
    const char* name;
    std::function<void(XLFont*)> emit;
    std::string hex;
    DWORD counted;
  } cases[] = {
      {"BeginFontHeader", [](XLFont* f) { XL_BeginFontHeader(f, "F1"); },
       "C8 C1 02 00 46 31 F8 A8 C0 00 F8 A9 4F", 7},
      {"ReadFontHeader", [](XLFont* f) {
         const BYTE h[3] = {1, 2, 3};
         XL_ReadFontHeader(f, h, 3);
       },
       "C1 03 00 F8 A7 50 FA 03 00 00 00 01 02 03", 3},
      {"EndFontHeader", [](XLFont* f) { XL_EndFontHeader(f); }, "51", 1},
      {"OpenChar twice writes once and counts twice",
       [](XLFont* f) {
         XL_OpenChar(f, "F1");
         XL_OpenChar(f, "F1");
       },
       "C8 C1 02 00 46 31 F8 A8 52", 6},
      {"CloseChar without a block", [](XLFont* f) { XL_CloseChar(f); }, "", 0},
      {"CloseChar after OpenChar",
       [](XLFont* f) {
         XL_OpenChar(f, "F1");
         XL_CloseChar(f);
         // No character block is open any more, so this writes and counts nothing: the total is 3
         // for the open and 1 for the first close.
         XL_CloseChar(f);
       },
       "C8 C1 02 00 46 31 F8 A8 52 54", 4},
      {"RemoveFont", [](XLFont* f) { XL_RemoveFont(f, "F1"); }, "C8 C1 02 00 46 31 F8 A8 55", 0},
      {"bitmap glyph", [](XLFont* f) {
         const BYTE glyph[2] = {0xAA, 0x55};
         // The ten-byte header holds these values high byte first, so -1 is FF FF and 20 is 00 14,
         // while the operands are low byte first. The count adds 3 for the open, 13 for the
         // operands and operator, 2 for FB and its length, 10 for the header and 2 for the glyph.
         const BitmapCharRecord r{-1, 20, 8, 2, 8};
         XL_DownloadChar(f, "F1", glyph, 2, 0x41, &r, nullptr, TRUE);
       },
       "C8 C1 02 00 46 31 F8 A8 52 C1 41 00 F8 A2 C2 0C 00 00 00 F8 A3 53 FB 0C "
       "00 00 FF FF 00 14 00 08 00 02 AA 55",
       3 + 13 + 2 + 10 + 2},
      {"bitmap glyph with narrow rows is widened", [](XLFont* f) {
         const BYTE glyph[6] = {0x81, 0x42, 0x24, 0x18, 0xFF, 0xFF};
         // A row of 24 pixels needs three bytes, but the last value gives source rows of 8 bits.
         // Each row therefore takes one source byte and two zeros: 81 00 00, then 42 00 00. The
         // other four source bytes are not sent.
         const BitmapCharRecord r{0, 0, 24, 2, 8};
         XL_DownloadChar(f, "F", glyph, 6, 7, &r, nullptr, TRUE);
       },
       "C8 C1 01 00 46 F8 A8 52 C1 07 00 F8 A2 C2 10 00 00 00 F8 A3 53 FB 10 "
       "00 00 00 00 00 00 00 18 00 02 81 00 00 42 00 00",
       3 + 13 + 2 + 10 + 6},
      {"TrueType glyph", [](XLFont* f) {
         const BYTE glyph[4] = {9, 8, 7, 6};
         // The size inside the glyph data is 4 glyph bytes + 8 = 12, or 00 0C. TrueType data takes
         // the FA form with a 32-bit length even when this short, so its framing counts 5 where a
         // short bitmap's counts 2.
         const TrueTypeCharRecord r{{0x00, 0x10}, {0x02, 0x00}, FALSE, 0x0102};
         XL_DownloadChar(f, "F1", glyph, 4, 0x3042, nullptr, &r, FALSE);
       },
       "C8 C1 02 00 46 31 F8 A8 52 C1 42 30 F8 A2 C2 0E 00 00 00 F8 A3 53 FA 0E 00 00 00 "
       "01 01 00 0C 00 10 02 00 01 02 09 08 07 06",
       3 + 13 + 5 + 10 + 4},
      {"composite TrueType glyph", [](XLFont* f) {
         const BYTE glyph[1] = {5};
         // The TRUE here changes two values: the character code 0x3042 goes out as FF FF, and
         // 0x0102 in the glyph data becomes 00 00.
         const TrueTypeCharRecord r{{0, 1}, {0, 2}, TRUE, 0x0102};
         XL_DownloadChar(f, "F1", glyph, 1, 0x3042, nullptr, &r, FALSE);
       },
       "C8 C1 02 00 46 31 F8 A8 52 C1 FF FF F8 A2 C2 0B 00 00 00 F8 A3 53 FA 0B 00 00 00 "
       "01 01 00 09 00 01 00 02 00 00 05",
       3 + 13 + 5 + 10 + 1},
      {"SetFont, bytes", [](XLFont* f) {
         FontSelectRecord r{};
         std::memcpy(r.name, "Courier", 7);
         r.size = 1, r.symbolSet = 277;
         XL_SetFont(f, &r, FALSE);
       },
       "C8 C1 07 00 43 6F 75 72 69 65 72 F8 A8 C1 01 00 F8 A6 C1 15 01 F8 AA 6F", 0},
      {"SetFont, wide", [](XLFont* f) {
         FontSelectRecord r{};
         const char16_t name[] = u"\u660EA";
         std::memcpy(r.name, name, sizeof name);
         r.size = 2, r.symbolSet = 0x24E;
         XL_SetFont(f, &r, TRUE);
       },
       "C9 C1 02 00 0E 66 41 00 F8 A8 C1 02 00 F8 A6 C1 4E 02 F8 AA 6F", 0},
  };
  for (const Case& c : cases) {
    FontRig fr;
    c.emit(&fr.f);
    EXPECT_EQ(fr.Take(), c.hex) << c.name;
    EXPECT_EQ(fr.f.FontMemoryUsed, c.counted) << c.name;
  }
}

TEST(XLFonts, BitmapFramingThreshold) {
  // The header adds ten bytes, so 245 is the last size whose length fits one byte (255), and 246
  // gives 256, the first that needs the 32-bit form.
  for (DWORD n : {200u, 245u, 246u, 300u}) {
    FontRig fr;
    std::vector<BYTE> glyph(n, 0x11);
    const BitmapCharRecord r{0, 0, 8, SHORT(n), 8};
    ASSERT_TRUE(XL_DownloadChar(&fr.f, "F", glyph.data(), n, 1, &r, nullptr, TRUE));
    const std::string hex = fr.Take();
    // Only the length of this sample matters: the 32-bit size shown as zeros differs with n but
    // takes the same number of digits, so the cut leaves the data framing first.
    const std::string frame = hex.substr(std::string("C8 C1 01 00 46 F8 A8 52 C1 01 00 F8 A2 C2 00 00 00 00 F8 A3 53 ").size());
    char expect[32];
    if (n + 10 < 256)
      std::snprintf(expect, sizeof expect, "FB %02X", n + 10);
    else
      std::snprintf(expect, sizeof expect, "FA %02X %02X 00 00", (n + 10) & 0xFF, (n + 10) >> 8);
    EXPECT_EQ(frame.substr(0, std::strlen(expect)), expect) << n << " bytes";
  }
  FontRig fr;
  std::vector<BYTE> glyph(300, 0);
  const BitmapCharRecord r{0, 0, 8, 300, 8};
  XL_DownloadChar(&fr.f, "F", glyph.data(), 300, 1, &r, nullptr, TRUE);
  EXPECT_NE(fr.Take().find("FA 36 01 00 00"), std::string::npos);

  // A TrueType glyph whose size does not fit the header's 16 bits is refused.
  const TrueTypeCharRecord tt{{0, 0}, {0, 0}, FALSE, 1};
  std::vector<BYTE> big(0x10000, 0);
  // The refusal has to come before the first byte is written, or the stream would hold part of a
  // character; the empty string below checks that.
  EXPECT_FALSE(XL_DownloadChar(&fr.f, "F", big.data(), DWORD(big.size()), 1, nullptr, &tt, FALSE));
  EXPECT_EQ(fr.Take(), "");
}

TEST(XLFonts, CharacterAttributesCache) {
  FontRig fr;
  XLFont* f = &fr.f;
  XL_SetCharAngle(f, 90);
  EXPECT_EQ(fr.Take(), "C3 5A 00 F8 A1 64");
  XL_SetCharAngle(f, 90);
  EXPECT_EQ(fr.Take(), "");
  XL_SetCharScale(f, 1.0f, 2.0f);
  EXPECT_EQ(fr.Take(), "D5 00 00 80 3F 00 00 00 40 F8 A4 65");
  XL_SetCharScale(f, 1.0f, 2.0f);
  EXPECT_EQ(fr.Take(), "");
  // The angle itself has not changed since it was last sent, yet it goes out again: sending a
  // scale drops the remembered angle.
  XL_SetCharAngle(f, 90);
  EXPECT_EQ(fr.Take(), "C3 5A 00 F8 A1 64") << "a new scale sends the angle again";
  XL_SetCharShear(f, 0.5f, 0.0f);
  EXPECT_EQ(fr.Take(), "D5 00 00 00 3F 00 00 00 00 F8 A5 66");
  XL_SetCharShear(f, 0.5f, 0.0f);
  EXPECT_EQ(fr.Take(), "");
  XL_SetCharBoldValue(f, 0.25f);
  EXPECT_EQ(fr.Take(), "C5 00 00 80 3E F8 B1 7D");
  XL_SetCharBoldValue(f, 0.25f);
  EXPECT_EQ(fr.Take(), "");
}

TEST(XLFonts, RemoveDownloaded) {
  FontRig fr;
  XLFont* f = &fr.f;
  ASSERT_TRUE(Font_CreateTable(f));
  EXPECT_EQ(f->table->CurrentDownloadFont, -1);
  LONG a = Font_AddDownloaded(f, "A");
  LONG b = Font_AddDownloaded(f, "BB");
  ASSERT_NE(Font_AddBlock(f, a, 16), nullptr);
  // Two blocks under one font: the removal below writes RemoveFont twice for A and once for BB.
  ASSERT_NE(Font_AddBlock(f, a, 16), nullptr);
  ASSERT_NE(Font_AddBlock(f, b, 8), nullptr);
  EXPECT_EQ(Font_AddBlock(f, 5, 8), nullptr);
  // A current font and an angle other than the defaults make the resets below visible; the angle's
  // own bytes are dropped first.
  f->table->CurrentDownloadFont = 1;
  XL_SetCharAngle(f, 45);
  fr.Take();
  Font_RemoveDownloaded(f);
  EXPECT_EQ(fr.Take(), "C8 C1 01 00 41 F8 A8 55 C8 C1 01 00 41 F8 A8 55 C8 C1 02 00 42 42 F8 A8 55");
  EXPECT_EQ(f->table->DownloadFontCount, 0);
  EXPECT_EQ(f->table->CurrentDownloadFont, -1);
  EXPECT_EQ(f->table->CurrentDownloadGlyphs, -1);
  EXPECT_EQ(f->chars.angle, 0);
  EXPECT_EQ(f->chars.scaleX, 0.0f);
  XL_SetCharAngle(f, 0);
  EXPECT_EQ(fr.Take(), "") << "angle 0 is what the device has";
  Font_RemoveDownloaded(f);
  EXPECT_EQ(fr.Take(), "");

  // The table grows past its first 20 rows up to 200; the 201st font evicts
  // the oldest (RemoveFont with its name per block) and takes its row.
  for (int i = 0; i < kDownloadedFontMax; ++i) {
    const std::string name = "F" + std::to_string(i);
    ASSERT_EQ(Font_AddDownloaded(f, name.c_str()), i);
    ASSERT_NE(Font_AddBlock(f, i, 8), nullptr);
  }
  EXPECT_EQ(fr.Take(), "") << "nothing removed while there is room";
  EXPECT_EQ(Font_AddDownloaded(f, "New"), 0);
  EXPECT_EQ(fr.Take(), "C8 C1 02 00 46 30 F8 A8 55");
  EXPECT_STREQ(f->table->DownloadFonts[0].name, "New");
  // The reused row must not inherit F0's block, or removing New would write one RemoveFont too
  // many.
  EXPECT_EQ(f->table->DownloadFonts[0].blockCount, 0);
  EXPECT_EQ(f->table->DownloadFontCount, kDownloadedFontMax);
  EXPECT_EQ(Font_AddDownloaded(f, "Newer"), 1) << "the ring moves on";
  EXPECT_EQ(fr.Take(), "C8 C1 02 00 46 31 F8 A8 55");
  Font_RemoveDownloaded(f);
  EXPECT_EQ(f->table->DownloadFontCount, 0);
  EXPECT_EQ(Font_AddDownloaded(f, "Again"), 0) << "an emptied table starts at its first row";
}

TEST(XLFonts, Text) {
  const BYTE bytes[3] = {'A', 'B', 'C'};
  // Spacing is left out for an axis whose advances are all zero. A single character writes none
  // even with non-zero advances, as the second case shows.
  const SHORT adv[3] = {10, 20, 30}, zero[3] = {0, 0, 0};
  const char16_t wide[2] = {0x3042, 0x20};
  struct Case {
    const char* name;
    std::function<void(XLFont*)> emit;
    std::string hex;
  } cases[] = {
      {"bytes with x spacing", [&](XLFont* f) { XL_Text(f, FALSE, FALSE, FALSE, bytes, adv, zero, 3); },
       "C8 C1 03 00 41 42 43 F8 AB CB C1 03 00 0A 00 14 00 1E 00 F8 AF A8"},
      {"one character writes no spacing", [&](XLFont* f) { XL_Text(f, FALSE, FALSE, FALSE, bytes, adv, adv, 1); },
       "C8 C1 01 00 41 F8 AB A8"},
      {"wide with y spacing", [&](XLFont* f) { XL_Text(f, TRUE, FALSE, FALSE, wide, zero, adv, 2); },
       "C9 C1 02 00 42 30 20 00 F8 AB CB C1 02 00 0A 00 14 00 F8 B0 A8"},
  };
  for (const Case& c : cases) {
    FontRig fr;
    c.emit(&fr.f);
    EXPECT_EQ(fr.Take(), c.hex) << c.name;
  }
}

TEST(XLFonts, TextBlankPageMark) {
  const BYTE blanks[4] = {' ', '\t', '\r', '\n'};
  const BYTE ink[2] = {' ', 'x'};
  // 0x8140 decides the two wide cases: it is blank only under the full-width flag, and one visible
  // code is enough to mark the page.
  const char16_t wideBlank[3] = {0x20, 13, 0x8140};
  const BYTE black = 0, white = 255;
  struct Case {
    const char* name;
    const void* codes;
    WORD count;
    BOOL wide, allVisible, fullWidth;
    const BYTE* brush;  // grey job; NULL: null brush
    DWORD ui;
    DWORD mark;
  } cases[] = {
      {"blank bytes", blanks, 4, FALSE, FALSE, FALSE, &black, 0, 0},
      {"a visible byte", ink, 2, FALSE, FALSE, FALSE, &black, 0, 1},
      {"all-visible counts every string", blanks, 4, FALSE, TRUE, FALSE, &black, 0, 1},
      {"wide blanks without the full-width rule", wideBlank, 3, TRUE, FALSE, FALSE, &black, 0, 1},
      {"wide blanks with the full-width rule", wideBlank, 3, TRUE, FALSE, TRUE, &black, 0, 0},
      {"white brush", ink, 2, FALSE, FALSE, FALSE, &white, 0, 0},
      {"null brush", ink, 2, FALSE, FALSE, FALSE, nullptr, 0, 0},
      {"during UI drawing", ink, 2, FALSE, FALSE, FALSE, &black, 1, 0},
  };
  for (const Case& c : cases) {
    FontRig fr(xlgfxtest::GreyJob());
    fr.rig.ui = c.ui;
    // The brush must be set before the text is drawn, since its colour decides whether that text
    // marks the page.
    XL_SetBrushSource(&fr.rig.g, c.brush, 0, 0, 0, c.brush == nullptr);
    XL_Text(&fr.f, c.wide, c.allVisible, c.fullWidth, c.codes, nullptr, nullptr, c.count);
    EXPECT_EQ(fr.rig.marks, c.mark) << c.name;
  }
}

namespace {

// A small TrueType image: a directory of `tables` entries at `dirOffset`.
struct TableSpec {
  const char* tag;
  std::vector<BYTE> data;
};
// Writes a 12-byte header, 16-byte entries, then the table data. An entry keeps the table's real
// length while the data is padded with zeros to a multiple of 4. Offsets count from the start of
// the file, not from the directory: with dirOffset 8 and three tables the data begins at 8 + 12 +
// 48 = 68.
std::vector<BYTE> MakeFont(const std::vector<TableSpec>& tables, DWORD dirOffset = 0) {
  std::vector<BYTE> f(dirOffset + 12 + 16 * tables.size(), 0);
  BYTE* d = f.data() + dirOffset;
  d[4] = BYTE(tables.size() >> 8), d[5] = BYTE(tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    // Found again on each pass because the insert below can move the vector's storage.
    BYTE* e = f.data() + dirOffset + 12 + 16 * i;
    std::memcpy(e, tables[i].tag, 4);
    const DWORD off = DWORD(f.size()), len = DWORD(tables[i].data.size());
    e[8] = BYTE(off >> 24), e[9] = BYTE(off >> 16), e[10] = BYTE(off >> 8), e[11] = BYTE(off);
    e[12] = BYTE(len >> 24), e[13] = BYTE(len >> 16), e[14] = BYTE(len >> 8), e[15] = BYTE(len);
    f.insert(f.end(), tables[i].data.begin(), tables[i].data.end());
    while (f.size() % 4) f.push_back(0);
  }
  return f;
}
// Packs the first character into the lowest byte, the order GetFontData expects: "head" becomes
// 0x64616568.
DWORD Tag(const char* t) { return DWORD(BYTE(t[0])) | DWORD(BYTE(t[1])) << 8 | DWORD(BYTE(t[2])) << 16 | DWORD(BYTE(t[3])) << 24; }

}  // namespace

TEST(XLFonts, TrueTypeTables) {
  std::vector<BYTE> font = MakeFont({{"head", {1, 2, 3, 4, 5, 6}}, {"cvt ", {7, 8}}, {"glyf", {9}}}, 8);
  TrueTypeImage image{font.data(), DWORD(font.size()), 8};
  BYTE buf[8];
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, &image, Tag("head"), 0, nullptr, 0), 6u);
  // The fill shows that the trailing zeros come from the call. head is 6 bytes, padded to 8, so
  // offset 2 leaves exactly 6 to read.
  std::memset(buf, 0xEE, sizeof buf);
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, &image, Tag("head"), 2, buf, 6), 6u) << "padding reads as zeros";
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 6), (std::vector<BYTE>{3, 4, 5, 6, 0, 0}));
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, &image, Tag("head"), 4, buf, 8), 0u) << "beyond the padded table";
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, &image, Tag("fpgm"), 0, nullptr, 0), 0u) << "absent";
  // Tag 0 reads from the directory itself, so offset 4 is file byte 12, where the table count 00
  // 03 stands.
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, &image, 0, 4, buf, 2), 2u) << "raw bytes from the directory";
  EXPECT_EQ(buf[1], 3) << "table count low byte";
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, &image, 0, DWORD(font.size()), buf, 2), 0u);
  EXPECT_EQ(Font_GetTrueTypeData(reinterpret_cast<HDC>(1), &image, Tag("head"), 0, nullptr, 0), 0u) << "both given";
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, nullptr, Tag("head"), 0, nullptr, 0), 0u) << "neither given";
  // head counts 6 padded to 8 and "cvt " counts 2 padded to 4; glyf is left out.
  EXPECT_EQ(Font_GetDownloadTablesSize(nullptr, &image), 8u + 4u);

  // Without an image, the font selected into a device context.
  HDC dc = GetDC(nullptr);
  LOGFONTW lf{};
  lf.lfHeight = -20;
  std::u16string(u"Liberation Sans").copy(lf.lfFaceName, 31);
  HFONT hf = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, hf);
  EXPECT_EQ(Font_GetTrueTypeData(dc, nullptr, Tag("head"), 0, nullptr, 0), 54u);
  EXPECT_EQ(Font_GetTrueTypeData(dc, nullptr, Tag("head"), 12, buf, 4), 4u);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 4), (std::vector<BYTE>{0x5F, 0x0F, 0x3C, 0xF5})) << "the head table's magic";
  EXPECT_EQ(Font_GetTrueTypeData(dc, nullptr, Tag("gdir"), 0, nullptr, 0), 0u) << "absent";
  EXPECT_GT(Font_GetDownloadTablesSize(dc, nullptr), 54u);
  // The old font goes back first, because a font must not be deleted while it is selected.
  SelectObject(dc, old);
  DeleteObject(hf);
  ReleaseDC(nullptr, dc);

  // Directories and tables that leave the file are refused.
  std::vector<BYTE> cut(font.begin(), font.begin() + 8 + 12 + 16);  // two of three entries missing
  TrueTypeImage shortDir{cut.data(), DWORD(cut.size()), 8};
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, &shortDir, Tag("head"), 0, nullptr, 0), 0u);
  std::vector<BYTE> lying = font;
  // Byte 35 is the low byte of head's length, which goes from 6 to 255, while the table starts at
  // 68 in a file of 84 bytes.
  lying[8 + 12 + 15] = 0xFF;  // "head" claims 0xFF bytes more than the file holds
  TrueTypeImage badTable{lying.data(), DWORD(lying.size()), 8};
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, &badTable, Tag("head"), 0, buf, 4), 0u);
  TrueTypeImage tiny{font.data(), 10, 0};
  EXPECT_EQ(Font_GetTrueTypeData(nullptr, &tiny, Tag("head"), 0, nullptr, 0), 0u);
}

TEST(XLFonts, Helpers) {
  EXPECT_EQ(Font_SwapUInt32(0x11223344u), 0x44332211u);
  // Inexact roots come back rounded up: 1, 1 gives 2 from 1.41, and 7, 7 gives 10 from 9.9. The
  // lowest LONG has no positive counterpart, so its magnitude has to be taken in a wider type.
  struct {
    LONG a, b;
    DWORD64 h;
  } cases[] = {{3, 4, 5}, {0, 0, 0}, {1, 1, 2}, {-5, 12, 13}, {10, 0, 10}, {2147483647, 2147483647, 3037000499ull},
               {-2147483647 - 1, 0, 2147483648ull}, {7, 7, 10}};
  for (const auto& c : cases) EXPECT_EQ(Gfx_IntHypot(c.a, c.b), c.h) << c.a << ", " << c.b;
}

TEST(XLFonts, PageReset) {
  for (BOOL nup : {FALSE, TRUE}) {
    FontRig fr;
    XL_SelectROP(&fr.rig.g, 204);
    XL_SetCharScale(&fr.f, 1.0f, 1.0f);
    XL_SetCharAngle(&fr.f, 0);
    fr.Take();
    Gfx_ResetForPage(&fr.rig.g, &fr.f, nup);
    XL_SelectFillMode(&fr.rig.g, 0);
    XL_SelectClipMode(&fr.rig.g, 0);
    XL_SetCharAngle(&fr.f, 0);
    // ROP 204 is sent again after both kinds of reset, with two mode operators before it; fill
    // mode, clip mode and angle 0 are sent only after an N-up reset.
    XL_SelectROP(&fr.rig.g, 204);
    EXPECT_EQ(fr.Take(), nup ? "C0 00 F8 46 6E C0 00 F8 54 7F C3 00 00 F8 A1 64 C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B"
                             : "C0 00 F8 2D 78 C0 00 F8 2D 7C C0 CC F8 2C 7B")
        << (nup ? "under N-up everything goes again" : "BeginPage's defaults are not repeated");
  }
}

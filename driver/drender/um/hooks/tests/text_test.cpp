// Text output of VLMDRVXX: runs in a printer font and in a downloaded
// TrueType font, with the engine's own font and run objects; the spooled
// stream is read back operator by operator and byte by byte.
#include "hooks/tests/draw_rig.h"
#include "model/device_description.h"

#include <vlmplat/gdifont.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace vlmdraw;

namespace {

class TextRig : public DrawRig {
 public:
  void TearDown() override {
    for (STROBJ* s : runs) VlmDeleteStrObj(s);
    for (FONTOBJ* f : fonts) VlmDeleteFontObject(f);
    DrawRig::TearDown();
  }
  FONTOBJ* Font(const VLM_FONTOBJ_DESC& d) {
    FONTOBJ* f = VlmCreateFontObject(&d);
    EXPECT_NE(f, nullptr);
    fonts.push_back(f);
    return f;
  }
  // Printer font `face` (counted from 1) at `pixels` per em.
  FONTOBJ* DeviceFont(ULONG face, FLOAT pixels) {
    IFIMETRICS* ifi = Hook(vlmdrvxx::kDrvQueryFont)(dhpdev, 0, face, nullptr);
    EXPECT_NE(ifi, nullptr);
    const FLOAT scale = pixels / (ifi ? ifi->fwdUnitsPerEm : 1);
    return Font(VLM_FONTOBJ_DESC{face, FO_TYPE_DEVICE, 7, ifi, XFORML{scale, 0, 0, scale, 0, 0}, nullptr, 0, 0});
  }
  FONTOBJ* TrueType(const char16_t* face, FLOAT scale) {
    return Font(VLM_FONTOBJ_DESC{0, FO_TYPE_TRUETYPE, 9, nullptr, XFORML{scale, 0, 0, scale, 0, 0}, face, 0, 0});
  }
  BOOL Text(FONTOBJ* font, const char16_t* text, POINTL at, RECTL* opaque = nullptr, ULONG codePage = 1252) {
    STROBJ* run =
        VlmCreateStrObj(font, text, static_cast<ULONG>(std::char_traits<char16_t>::length(text)), at, codePage);
    EXPECT_NE(run, nullptr);
    runs.push_back(run);
    return Hook(vlmdrvxx::kDrvTextOut)(so, run, font, Trivial(), nullptr, opaque, Solid(0), Solid(0xFFFFFF),
                                       nullptr, kCopyPen);
  }
  using DrawRig::EndPage;
  using DrawRig::Finish;
  using DrawRig::Record;
  using DrawRig::StartPage;
  std::vector<FONTOBJ*> fonts;
  std::vector<STROBJ*> runs;
};

std::vector<uint8_t> SpooledBytes(DWORD jobId) {
  char path[1024];
  EXPECT_TRUE(VlmGetJobSpoolFile(jobId, path, sizeof path));
  return vlmtest::ReadFileBytes(path);
}

TEST_F(TextRig, DeviceFontRunSelectsTheFontOnceAndSendsByteCodes) {
  StartPage();
  FONTOBJ* font = DeviceFont(1, 50);
  ASSERT_TRUE(Text(font, u"Hi!", POINTL{300, 400}));
  ASSERT_TRUE(Text(font, u"A", POINTL{300, 500}));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto setFont = OpsNamed(ops, "SetFont");
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(setFont.size(), 1u) << "the second run in the same font selects nothing";
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(setFont[0]->Find(XLA_FontName)->value.Text().size(), 16u);
  EXPECT_EQ(setFont[0]->Int(XLA_CharSize), 50);
  EXPECT_EQ(setFont[0]->Int(XLA_SymbolSet), 629);
  EXPECT_EQ(text[0]->Find(XLA_TextData)->value.tag, XL_TAG_UBYTE_ARRAY);
  EXPECT_EQ(text[0]->Find(XLA_TextData)->value.ints, (std::vector<int64_t>{'H', 'i', '!'}));
  ASSERT_NE(text[0]->Find(XLA_XSpacingData), nullptr);
  EXPECT_EQ(text[0]->Find(XLA_YSpacingData), nullptr) << "all-zero y advances are left out";
  EXPECT_EQ(text[1]->Find(XLA_XSpacingData), nullptr) << "one glyph has no advances";
  auto cursor = OpsNamed(ops, "SetCursor");
  ASSERT_FALSE(cursor.empty());
  EXPECT_EQ(cursor.back()->Find(XLA_Point)->value.ints, (std::vector<int64_t>{300, 500}));
}

TEST_F(TextRig, DeviceFontRunBytes) {
  StartPage();
  ASSERT_TRUE(Text(DeviceFont(1, 50), u"A", POINTL{300, 400}));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  std::vector<uint8_t> bytes = SpooledBytes(jobId);
  auto setFont = OpsNamed(ops, "SetFont");
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(setFont.size(), 1u);
  ASSERT_EQ(text.size(), 1u);
  // The bytes of the cursor move and the Text operator that end the run.
  const std::vector<uint8_t> expected = {
      0xD3, 0x2C, 0x01, 0x90, 0x01, 0xF8, 0x4C, 0x6B,  // sint16_xy (300, 400) Point SetCursor
      0xC8, 0xC1, 0x01, 0x00, 'A', 0xF8, 0xAB, 0xA8,    // ubyte_array [A] TextData Text
  };
  const size_t end = text[0]->offset + 1;
  ASSERT_GE(end, expected.size());
  std::vector<uint8_t> tail(bytes.begin() + static_cast<long>(end - expected.size()),
                            bytes.begin() + static_cast<long>(end));
  EXPECT_EQ(tail, expected);
}

TEST_F(TextRig, TrueTypeRunIsDownloadedOnceAsOutlines) {
  StartPage();
  FONTOBJ* font = TrueType(u"DejaVu Sans", 50.0f / 2048.0f);
  ASSERT_TRUE(Text(font, u"aba", POINTL{200, 300}));
  ASSERT_TRUE(Text(font, u"ab", POINTL{200, 400}));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  EXPECT_EQ(Count(ops, "BeginFontHeader"), 1u);
  EXPECT_EQ(Count(ops, "SetFont"), 1u);
  // The default character and each distinct glyph once.
  EXPECT_EQ(Count(ops, "ReadChar"), 3u);
  auto setFont = OpsNamed(ops, "SetFont");
  ASSERT_EQ(setFont.size(), 1u);
  EXPECT_EQ(setFont[0]->Int(XLA_SymbolSet), 0);
  EXPECT_EQ(setFont[0]->Find(XLA_FontName)->value.Text().substr(0, 4), "TT00");
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0]->Find(XLA_TextData)->value.tag, XL_TAG_UINT16_ARRAY);
}

// The bytes that end at operator `op`, `count` of them.
std::vector<uint8_t> BytesBefore(const std::vector<uint8_t>& bytes, const pxl::Op* op, size_t count) {
  const size_t end = op->offset + 1;
  if (end < count) return {};
  return std::vector<uint8_t>(bytes.begin() + static_cast<long>(end - count), bytes.begin() + static_cast<long>(end));
}

TEST_F(TextRig, DownloadedFontRunBytes) {
  StartPage();
  ASSERT_TRUE(Text(TrueType(u"DejaVu Sans", 50.0f / 2048.0f), u"a", POINTL{200, 300}));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  std::vector<uint8_t> bytes = SpooledBytes(jobId);
  auto setFont = OpsNamed(ops, "SetFont");
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(setFont.size(), 1u);
  ASSERT_EQ(text.size(), 1u);
  const std::vector<uint8_t> select = {
      0xC8, 0xC1, 0x0F, 0x00, 'T', 'T', '0', '0', 'D', 'e', 'j', 'a', 'V', 'u', ' ', 'S', 'a', 'n', 's',
      0xF8, 0xA8,                    // FontName "TT00DejaVu Sans": outlines, no glyph indexes, regular face
      0xC1, 0x32, 0x00, 0xF8, 0xA6,  // CharSize 50
      0xC1, 0x00, 0x00, 0xF8, 0xAA,  // SymbolSet 0
      0x6F,                          // SetFont
  };
  EXPECT_EQ(BytesBefore(bytes, setFont[0], select.size()), select);
  const std::vector<uint8_t> run = {
      0xD3, 0xC8, 0x00, 0x2C, 0x01, 0xF8, 0x4C, 0x6B,  // sint16_xy (200, 300) Point SetCursor
      0xC9, 0xC1, 0x01, 0x00, 0x61, 0x00, 0xF8, 0xAB,  // uint16_array [0x61] TextData
      0xA8,                                            // Text
  };
  EXPECT_EQ(BytesBefore(bytes, text[0], run.size()), run);
  EXPECT_LT(OpsNamed(ops, "EndChar").back()->offset, setFont[0]->offset) << "the glyph is downloaded first";
}

TEST_F(TextRig, TrueTypeFontNamedInTheSubstitutionTablePrintsInAPrinterFont) {
  StartPage();
  CoreOemDev(Record()).SubTTFontNameNumber[0] = 1470;  // the byte sum of "Liberation Sans"
  std::strcpy(CoreOemDev(Record()).SubTTFontName[0], "Liberation Sans");
  FONTOBJ* font = TrueType(u"Liberation Sans", 50.0f / 2048.0f);
  ASSERT_TRUE(Text(font, u"Hi", POINTL{200, 300}));
  // A code beyond 0xFF outside code page 1252: the printer font cannot print it.
  ASSERT_TRUE(Text(font, u"\u0141", POINTL{200, 400}, nullptr, 0));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto setFont = OpsNamed(ops, "SetFont");
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(setFont.size(), 2u);
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(setFont[0]->Find(XLA_FontName)->value.Text().size(), 16u) << "a printer font's 16-character name";
  EXPECT_EQ(setFont[0]->Int(XLA_SymbolSet), 629);
  EXPECT_EQ(text[0]->Find(XLA_TextData)->value.tag, XL_TAG_UBYTE_ARRAY);
  EXPECT_EQ(setFont[1]->Find(XLA_FontName)->value.Text().substr(0, 4), "TT00");
  EXPECT_EQ(Count(ops, "BeginFontHeader"), 1u);
}

void SubstituteOnly(CorePDEV* p, const char* face, BYTE family);

// The printer font takes code page 1252 bytes: a run in that code page with
// a character the page lacks keeps its TrueType face and is downloaded, so
// that no character prints as '?'.
TEST_F(TextRig, ARunThePrinterFontsCodePageLacksIsDownloaded) {
  struct Case {
    const char16_t* text;
    std::vector<uint16_t> codes;  // as sent
    bool substituted;
  } cases[] = {
      {u"Gr\u00F6\u00DFe", {71, 114, 246, 223, 101}, true},
      {u"\u0141\u00F3d\u017A", {0x141, 0xF3, 100, 0x17A}, false},
      {u"\u6A5F\u5BC6 Gr\u00F6\u00DFe", {0x6A5F, 0x5BC6, 32, 71, 114, 246, 223, 101}, false},
  };
  StartPage();
  for (const Case& c : cases) {
    SubstituteOnly(Record(), "Liberation Sans", 5);
    ASSERT_TRUE(Text(TrueType(u"Liberation Sans", 50.0f / 2048.0f), c.text, POINTL{200, 300}));
  }
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(text.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& data = text[i]->Find(XLA_TextData)->value;
    EXPECT_EQ(data.tag == XL_TAG_UBYTE_ARRAY, cases[i].substituted) << i;
    const std::vector<uint16_t> sent(data.ints.begin(), data.ints.end());
    EXPECT_EQ(sent, cases[i].codes) << i;
  }
}

TEST_F(TextRig, SimulatedBoldAtAnAngleClearsTheAngleFirst) {
  StartPage();
  const FLOAT k = 50.0f / 2048.0f;
  FONTOBJ* plain =
      Font(VLM_FONTOBJ_DESC{0, FO_TYPE_TRUETYPE, 8, nullptr, XFORML{0, -k, k, 0, 0, 0}, u"DejaVu Sans", 0, 0});
  FONTOBJ* font = Font(VLM_FONTOBJ_DESC{0, FO_TYPE_TRUETYPE | FO_SIM_BOLD, 9, nullptr, XFORML{0, -k, k, 0, 0, 0},
                                        u"DejaVu Sans", 0, 0});
  ASSERT_TRUE(Text(plain, u"Up", POINTL{500, 900}));
  ASSERT_TRUE(Text(font, u"Up", POINTL{600, 900}));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  std::vector<std::string> seq;
  for (const pxl::Op& op : ops) {
    const std::string name = pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "?";
    if (name == "SetCharAngle") seq.push_back("angle " + std::to_string(op.Int(XLA_CharAngle)));
    if (name == "SetCharBoldValue" && !op.Find(0xB1)->value.reals.empty() && op.Find(0xB1)->value.reals[0] > 0)
      seq.push_back("bold");
  }
  EXPECT_EQ(seq, (std::vector<std::string>{"angle 90", "angle 0", "bold", "angle 90"}));
}

// Two runs in two downloaded fonts under a font memory of `limit` bytes:
// the RemoveFont operators before the second run's text.
size_t RemovalsUnder(TextRig* rig, DWORD limit) {
  rig->StartPage();
  rig->Record()->FontMemoryLimit = limit;
  EXPECT_TRUE(rig->Text(rig->TrueType(u"DejaVu Sans", 50.0f / 2048.0f), u"ab", POINTL{200, 300}));
  EXPECT_TRUE(rig->Text(rig->TrueType(u"DejaVu Serif", 50.0f / 2048.0f), u"ab", POINTL{200, 400}));
  rig->EndPage();
  std::vector<pxl::Op> ops = rig->Finish();
  EXPECT_EQ(Count(ops, "BeginFontHeader"), 2u);
  auto text = OpsNamed(ops, "Text");
  EXPECT_EQ(text.size(), 2u);
  if (text.size() != 2) return 99;
  size_t removed = 0;  // before the second run's text (the job end removes all fonts anyway)
  for (const pxl::Op* op : OpsNamed(ops, "RemoveFont")) removed += op->offset < text[1]->offset;
  return removed;
}
TEST_F(TextRig, WithoutAFontMemoryLimitNothingIsRemoved) { EXPECT_EQ(RemovalsUnder(this, 0), 0u); }
TEST_F(TextRig, FontsThatFitTheMemoryStay) { EXPECT_EQ(RemovalsUnder(this, 1000000), 0u); }
TEST_F(TextRig, AFullFontMemoryRemovesTheFirstFontBeforeTheSecond) { EXPECT_EQ(RemovalsUnder(this, 64), 1u); }

TEST_F(TextRig, ShiftJisPrinterFontRunsAreByteCodesUnlessOneCharacterIsFullWidth) {
  ULONG face = 0;
  for (ULONG f = 1; f <= 128 && !face; ++f) {
    IFIMETRICS* ifi = Hook(vlmdrvxx::kDrvQueryFont)(dhpdev, 0, f, nullptr);
    if (ifi && ifi->jWinCharSet == SHIFTJIS_CHARSET) face = f;
  }
  ASSERT_NE(face, 0u) << "the sample model has a Japanese printer font";
  StartPage();
  FONTOBJ* font = DeviceFont(face, 50);
  ASSERT_TRUE(Text(font, u"A\uFF71", POINTL{200, 300}));        // ASCII and half-width katakana
  ASSERT_TRUE(Text(font, u"A\u3042", POINTL{200, 400}));        // one full-width hiragana
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0]->Find(XLA_TextData)->value.tag, XL_TAG_UBYTE_ARRAY);
  EXPECT_EQ(text[0]->Find(XLA_TextData)->value.ints, (std::vector<int64_t>{0x41, 0xB1}));
  EXPECT_EQ(text[1]->Find(XLA_TextData)->value.tag, XL_TAG_UINT16_ARRAY);
  EXPECT_EQ(text[1]->Find(XLA_TextData)->value.ints, (std::vector<int64_t>{0x41, 0x82A0}));
  EXPECT_EQ(OpsNamed(ops, "SetFont")[0]->Int(XLA_SymbolSet), 619);
}

TEST_F(TextRig, OpaqueBoxIsPaintedBeforeTheText) {
  StartPage();
  RECTL box{100, 100, 400, 200};
  ASSERT_TRUE(Text(DeviceFont(1, 40), u"Box", POINTL{120, 180}, &box));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto rect = OpsNamed(ops, "Rectangle");
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_EQ(rect[0]->Find(XLA_BoundingBox)->value.ints, (std::vector<int64_t>{100, 100, 400, 200}));
  EXPECT_LT(rect[0]->offset, OpsNamed(ops, "Text")[0]->offset);
}

// The byte sum of a face name, as the substitution table keys it.
LONG NameSum(const char* name) {
  LONG sum = 0;
  for (const char* c = name; *c; ++c) sum += static_cast<BYTE>(*c);
  return sum;
}

// The substitution table of the job holding one row: `face` prints in the
// printer font family `family`.
void SubstituteOnly(CorePDEV* p, const char* face, BYTE family) {
  OEMDEV& oem = CoreOemDev(p);
  oem.nTTFont = 0;
  oem.SubFontEntryNum = 1;
  oem.SubTTFontNameNumber[0] = NameSum(face);
  std::memset(oem.SubTTFontName[0], 0, sizeof oem.SubTTFontName[0]);
  std::strncpy(oem.SubTTFontName[0], face, sizeof oem.SubTTFontName[0] - 1);
  oem.bySubPrnFontIndex[0] = family;
}

TEST_F(TextRig, ASubstitutionRowMustNameTheFaceNotOnlyMatchItsByteSum) {
  struct Case {
    const char* rowName;
    bool substituted;
  } cases[] = {
      {"DejaVu Sans", true},
      {"dejavu sans", true},   // names compare without regard to case
      {"Sans DejaVu", false},  // the same byte sum, another face
      {"", true},              // a row without a name: the sum decides, as stored records without names expect
  };
  StartPage();
  for (const Case& c : cases) {
    SubstituteOnly(Record(), "DejaVu Sans", 5);  // Arial
    std::memset(CoreOemDev(Record()).SubTTFontName[0], 0, 32);
    std::strcpy(CoreOemDev(Record()).SubTTFontName[0], c.rowName);
    ASSERT_TRUE(Text(TrueType(u"DejaVu Sans", 50.0f / 2048.0f), u"x", POINTL{200, 300}));
  }
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  // A printer font's run is byte codes, a download's 16-bit codes.
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(text.size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(text[i]->Find(XLA_TextData)->value.tag == XL_TAG_UBYTE_ARRAY, cases[i].substituted) << cases[i].rowName;
}

std::vector<uint8_t> Concat(const std::vector<const pxl::Op*>& ops) {
  std::vector<uint8_t> out;
  for (const pxl::Op* op : ops) out.insert(out.end(), op->data.begin(), op->data.end());
  return out;
}

TEST_F(TextRig, BitmapDownloadBytes) {
  StartPage();
  CoreOemDev(Record()).nFontDownLoad = 2;
  const FLOAT k = 50.0f / 2048.0f;
  FONTOBJ* font = TrueType(u"DejaVu Sans", k);
  ASSERT_TRUE(Text(font, u"a", POINTL{200, 300}));
  // What the engine renders for the glyph is what goes to the printer.
  HGLYPH h = runs.back()->pgp[0].hg;
  GLYPHDATA* gd = nullptr;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &h, reinterpret_cast<PVOID*>(&gd)), 1u);
  const GLYPHBITS* gb = gd->gdf.pgb;
  const LONG cx = gb->sizlBitmap.cx, cy = gb->sizlBitmap.cy, r = (cx + 31) / 32 * 4, gdiRow = (cx + 7) / 8;
  std::vector<uint8_t> record = {0, 0};  // format 0, class 0
  for (LONG v : {gb->ptlOrigin.x, -gb->ptlOrigin.y, 8 * r, cy}) record.push_back(uint8_t(v >> 8)), record.push_back(uint8_t(v));
  for (LONG y = 0; y < cy; ++y)
    for (LONG x = 0; x < r; ++x) record.push_back(x < gdiRow ? gb->aj[y * gdiRow + x] : 0);
  EndPage();
  std::vector<pxl::Op> ops = Finish();

  const std::vector<uint8_t> header = {
      0, 0, 0, 0, 254, 0, 0x04, 0x00,                      // format 0, bitmap scaling, 1,024 characters
      'B', 'R', 0, 0, 0, 4, 0x02, 0x58, 0x02, 0x58,        // BR: 600 x 600 dpi
      0xFF, 0xFF, 0, 0, 0, 0,                              // null segment (a galley character is TrueType's)
  };
  EXPECT_EQ(Concat(OpsNamed(ops, "ReadFontHeader")), header);
  auto chars = OpsNamed(ops, "ReadChar");
  ASSERT_EQ(chars.size(), 1u) << "a bitmap font has no default character";
  EXPECT_EQ(chars[0]->Int(XLA_CharCode), 'a');
  EXPECT_EQ(chars[0]->Int(XLA_CharDataSize), int64_t(record.size()));
  EXPECT_EQ(chars[0]->dataTag, record.size() < 256 ? 0xFB : 0xFA);
  EXPECT_EQ(chars[0]->data, record);
  auto setFont = OpsNamed(ops, "SetFont");
  ASSERT_EQ(setFont.size(), 1u);
  EXPECT_EQ(setFont[0]->Find(XLA_FontName)->value.Text(), "BP00001261DejaVu Sans") << "font key 9 + code page 1252";
  auto angle = OpsNamed(ops, "SetCharAngle");
  ASSERT_FALSE(angle.empty());
  EXPECT_EQ(angle.back()->Int(XLA_CharAngle), 0);
}

TEST_F(TextRig, SymbolRunsPrintInTheSymbolPrinterFont) {
  // Family 20 is "Symbol": the printer font 76, resource 77.
  IFIMETRICS* ifi = Hook(vlmdrvxx::kDrvQueryFont)(dhpdev, 0, 77, nullptr);
  ASSERT_NE(ifi, nullptr);
  ASSERT_EQ(ifi->jWinCharSet, SYMBOL_CHARSET);
  StartPage();
  SubstituteOnly(Record(), "Symbol", 20);
  const FLOAT k = 50.0f / 2048.0f;
  ASSERT_TRUE(Text(DeviceFont(77, 50), u"abp", POINTL{200, 300}, nullptr, 42));
  // The TrueType face is substituted in a run of a substitutable code page...
  ASSERT_TRUE(Text(TrueType(u"Symbol", k), u"abp", POINTL{200, 400}, nullptr, 1252));
  // ...but not with a code the symbol encoding lacks, nor in the symbol code
  // page of a font without a digital signature.
  ASSERT_TRUE(Text(TrueType(u"Symbol", k), u"a\u0101", POINTL{200, 500}, nullptr, 1252));
  ASSERT_TRUE(Text(TrueType(u"Symbol", k), u"ab", POINTL{200, 600}, nullptr, 42));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(text.size(), 4u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(text[i]->Find(XLA_TextData)->value.tag, XL_TAG_UBYTE_ARRAY) << i;
    EXPECT_EQ(text[i]->Find(XLA_TextData)->value.ints, (std::vector<int64_t>{'a', 'b', 'p'})) << i;
  }
  EXPECT_EQ(text[2]->Find(XLA_TextData)->value.ints, (std::vector<int64_t>{0xF061, 0x0101}));
  EXPECT_EQ(text[3]->Find(XLA_TextData)->value.ints, (std::vector<int64_t>{0xF061, 0xF062}));
  std::vector<std::string> names;
  for (const pxl::Op* op : OpsNamed(ops, "SetFont")) names.push_back(op->Find(XLA_FontName)->value.Text());
  EXPECT_EQ(names, (std::vector<std::string>{"Symbol          ", "Symbol          ", "TT00Symbol", "TT00Symbol"}))
      << "the printer font, its substitute (another font key), the download in two code pages";
  EXPECT_EQ(OpsNamed(ops, "SetFont")[0]->Int(XLA_SymbolSet), 621);
  EXPECT_EQ(OpsNamed(ops, "SetFont")[1]->Int(XLA_SymbolSet), 621);
}

TEST_F(TextRig, VerticalFacesGoAsBitmapsOrAsTheTurnedPrinterFont) {
  StartPage();
  const FLOAT k = 50.0f / 256.0f;
  FONTOBJ* font = Font(VLM_FONTOBJ_DESC{0, FO_TYPE_TRUETYPE | FO_SIM_BOLD, 11, nullptr, XFORML{k, 0, 0, k, 0, 0},
                                        u"@MS Gothic", 0, 0});
  ASSERT_TRUE(Text(font, u"\u3042", POINTL{200, 300}, nullptr, 932));
  // Named in the substitution table without its "@": the printer font turned.
  SubstituteOnly(Record(), "MS Gothic", 29);
  ASSERT_TRUE(Text(TrueType(u"@MS Gothic", k), u"\u3042", POINTL{200, 400}, nullptr, 932));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto setFont = OpsNamed(ops, "SetFont");
  ASSERT_EQ(setFont.size(), 2u);
  EXPECT_EQ(setFont[0]->Find(XLA_FontName)->value.Text().substr(0, 2), "BP") << "downloaded as bitmaps";
  EXPECT_EQ(setFont[1]->Find(XLA_FontName)->value.Text(), "@HGGothicB      ");
  EXPECT_EQ(setFont[1]->Int(XLA_SymbolSet), 619);
  // The neutral attributes come before the bitmap font's header, and the
  // simulated bold is not sent for bitmaps.
  const size_t header = OpsNamed(ops, "BeginFontHeader")[0]->offset;
  bool neutral = false;
  for (const pxl::Op* op : OpsNamed(ops, "SetCharBoldValue")) {
    EXPECT_EQ(op->Find(XLA_CharBoldValue)->value.reals[0], 0.0f);
    neutral = neutral || op->offset < header;
  }
  EXPECT_TRUE(neutral);
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[1]->Find(XLA_TextData)->value.ints, (std::vector<int64_t>{0x82A0}));
}

TEST_F(TextRig, UnderABackgroundWatermarkTextIsDrawnWithRop0xA8) {
  auto* desc = const_cast<DeviceDescription*>(Record()->native.desc);
  ASSERT_NE(desc, nullptr);
  const LONG drawType = desc->Watermark_DrawType;
  desc->Watermark_DrawType = 2;
  CoreOemDev(Record()).WmkInfo.bBkGrnd = 1;
  StartPage();
  Record()->InWatermark = 1;
  RECTL box{100, 100, 400, 200};
  ASSERT_TRUE(Text(DeviceFont(1, 40), u"W", POINTL{120, 180}, &box));
  Record()->InWatermark = 0;
  ASSERT_TRUE(Text(DeviceFont(1, 40), u"W", POINTL{120, 280}));
  desc->Watermark_DrawType = drawType;
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  std::vector<int64_t> rops;
  for (const pxl::Op& op : ops)
    if (op.Find(XLA_ROP3)) rops.push_back(op.Int(XLA_ROP3));
  ASSERT_GE(rops.size(), 3u);
  EXPECT_EQ(rops[rops.size() - 3], 0xA8) << "the opaque box";
  EXPECT_EQ(rops[rops.size() - 2], 0xA8) << "the text";
  EXPECT_EQ(rops.back(), 0xFC) << "outside the watermark";
}

TEST_F(TextRig, TurnedRunsCarryTheirAngle) {
  StartPage();
  struct Case {
    double degrees;
    int64_t angle;
  } cases[] = {{0, 0}, {30, 30}, {90, 90}, {135, 135}, {180, 180}, {270, 270}, {300, 300}};
  for (const Case& c : cases) {
    const double a = c.degrees * 3.14159265358979 / 180, k = 50.0 / 2048;
    const XFORML m{FLOATL(std::cos(a) * k), FLOATL(-std::sin(a) * k), FLOATL(std::sin(a) * k), FLOATL(std::cos(a) * k), 0, 0};
    ASSERT_TRUE(Text(Font(VLM_FONTOBJ_DESC{0, FO_TYPE_TRUETYPE, 20, nullptr, m, u"DejaVu Sans", 0, 0}), u"T",
                     POINTL{2000, 2000}));
  }
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  std::vector<int64_t> angles;
  auto text = OpsNamed(ops, "Text");
  for (const pxl::Op& op : ops)
    if (op.Find(XLA_CharAngle)) angles.push_back(op.Int(XLA_CharAngle));
  std::vector<int64_t> want;
  for (const Case& c : cases) want.push_back(c.angle);
  // The writer sends an angle only when it changes.
  std::vector<int64_t> changes;
  for (int64_t v : want)
    if (changes.empty() || changes.back() != v) changes.push_back(v);
  if (!angles.empty() && angles.front() == 0 && changes.front() != 0) angles.erase(angles.begin());
  EXPECT_EQ(angles, changes);
}

TEST_F(TextRig, TheFaceOfACollectionIsDownloadedFromItsOwnTables) {
  StartPage();
  ASSERT_TRUE(Text(TrueType(u"WenQuanYi Micro Hei Mono", 50.0f / 1000.0f), u"i", POINTL{200, 300}));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  const std::vector<uint8_t> header = Concat(OpsNamed(ops, "ReadFontHeader"));
  auto chars = OpsNamed(ops, "ReadChar");
  ASSERT_EQ(chars.size(), 2u);
  const std::vector<uint8_t>& record = chars[1]->data;
  ASSERT_GE(record.size(), 10u);
  // The two faces share their outlines but not their character maps or
  // their head tables: the second face's must be the ones sent.
  const std::vector<uint8_t> file = vlmtest::ReadFileBytes("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
  auto be = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | file.at(at + size_t(i));
    return v;
  };
  std::vector<uint8_t> heads[2];
  FT_Library ft;
  ASSERT_EQ(FT_Init_FreeType(&ft), 0);
  FT_UInt glyphs[2] = {};
  for (int face = 0; face < 2; ++face) {
    const size_t at = be(12 + 4 * size_t(face), 4);
    for (uint32_t t = 0; t < be(at + 4, 2); ++t) {
      const size_t entry = at + 12 + 16 * size_t(t);
      if (be(entry, 4) == 0x68656164)  // head
        heads[face].assign(file.begin() + be(entry + 8, 4), file.begin() + be(entry + 8, 4) + be(entry + 12, 4));
    }
    FT_Face f;
    ASSERT_EQ(FT_New_Face(ft, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", face, &f), 0);
    glyphs[face] = FT_Get_Char_Index(f, 'i');
    FT_Done_Face(f);
  }
  FT_Done_FreeType(ft);
  ASSERT_NE(heads[0], heads[1]);
  auto holds = [&](const std::vector<uint8_t>& part) {
    return std::search(header.begin(), header.end(), part.begin(), part.end()) != header.end();
  };
  EXPECT_TRUE(holds(heads[1])) << "the second face's head table";
  EXPECT_FALSE(holds(heads[0]));
  ASSERT_NE(glyphs[0], glyphs[1]);
  EXPECT_EQ(record[8] << 8 | record[9], int(glyphs[1])) << "the i of the second face's character map";
}

TEST_F(TextRig, RunsThatCannotPrintDrawNothingAndKeepTheJob) {
  StartPage();
  // A run without glyphs, and one without codes.
  FONTOBJ* font = TrueType(u"DejaVu Sans", 50.0f / 2048.0f);
  STROBJ empty{};
  EXPECT_TRUE(Hook(vlmdrvxx::kDrvTextOut)(so, &empty, font, Trivial(), nullptr, nullptr, Solid(0), Solid(0xFFFFFF),
                                          nullptr, kCopyPen));
  // A font of no size.
  ASSERT_TRUE(Text(Font(VLM_FONTOBJ_DESC{0, FO_TYPE_TRUETYPE, 30, nullptr, XFORML{0, 0, 0, 0, 0, 0}, u"DejaVu Sans", 0, 0}),
                   u"zero", POINTL{200, 300}));
  // A font of a technology the printer cannot take (a raster font).
  IFIMETRICS ifi{};
  ifi.cjThis = sizeof ifi;
  ifi.fwdUnitsPerEm = 1000;
  ASSERT_TRUE(Text(Font(VLM_FONTOBJ_DESC{0, FO_TYPE_RASTER, 31, &ifi, XFORML{1, 0, 0, 1, 0, 0}, nullptr, 0, 0}),
                   u"raster", POINTL{200, 400}));
  // A run longer than one Text operator can carry.
  const std::u16string huge(70000, u'a');
  ASSERT_TRUE(Text(font, huge.c_str(), POINTL{0, 500}));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto text = OpsNamed(ops, "Text");
  ASSERT_EQ(text.size(), 3u) << "the zero-size run and the huge one in two; nothing of the raster font";
  EXPECT_EQ(OpsNamed(ops, "SetFont")[0]->Int(XLA_CharSize), 1) << "a size of at least 1";
  EXPECT_EQ(text[1]->Find(XLA_TextData)->value.ints.size(), 65535u);
  EXPECT_EQ(text[2]->Find(XLA_TextData)->value.ints.size(), 70000u - 65535u) << "the rest of the run";
  EXPECT_NE(text[1]->Find(XLA_XSpacingData)->value.ints.back(), 0) << "the first part advances to the second";
}

TEST_F(TextRig, ATrueTypeFontWithoutItsFileGoesAsBitmaps) {
  StartPage();
  // A TrueType font object the engine realised from metrics alone.
  FONTOBJ* shown = TrueType(u"DejaVu Sans", 50.0f / 2048.0f);
  IFIMETRICS* ifi = FONTOBJ_pifi(shown);
  ASSERT_NE(ifi, nullptr);
  FONTOBJ* bare = Font(VLM_FONTOBJ_DESC{0, FO_TYPE_TRUETYPE, 40, ifi, XFORML{50.0f / 2048, 0, 0, 50.0f / 2048, 0, 0},
                                        nullptr, 0, 0});
  ASSERT_EQ(FONTOBJ_pvTrueTypeFontFile(bare, nullptr), nullptr);
  ASSERT_TRUE(Text(bare, u"a", POINTL{200, 300}));
  EndPage();
  std::vector<pxl::Op> ops = Finish();
  auto header = OpsNamed(ops, "ReadFontHeader");
  ASSERT_FALSE(header.empty());
  EXPECT_EQ(header[0]->data.at(4), 254) << "a bitmap font's header";
  EXPECT_EQ(OpsNamed(ops, "SetFont")[0]->Find(XLA_FontName)->value.Text().substr(0, 2), "BP");
}

}  // namespace

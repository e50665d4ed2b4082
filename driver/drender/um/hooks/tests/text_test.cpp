// Text output of VLMDRVXX: runs in a printer font and in a downloaded
// TrueType font, with the engine's own font and run objects; the spooled
// stream is read back operator by operator and byte by byte.
#include "hooks/tests/draw_rig.h"

#include <vlmplat/gdifont.h>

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
  rig->Record()->fontMemorySize = limit;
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

}  // namespace

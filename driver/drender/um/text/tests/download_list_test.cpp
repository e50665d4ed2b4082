// The download list: names, selection and registration of TrueType and
// bitmap fonts, the glyph map, and bitmap characters from the engine.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "pxlread.h"
#include "text/download_list.h"

namespace {

// The glyph list lives in the font's table, so it has to be created after Font_Init and before any
// selection, and is freed with the rig.
struct ListRig {
  xlgfxtest::Rig rig;
  XLFont font{};
  ListRig() {
    Font_Init(&font, &rig.g);
    Font_CreateTable(&font);
  }
  ~ListRig() { Font_FreeTable(&font); }
};

TEST(DownloadList, Names) {
  char out[64];
  // A TrueType name carries the glyph-index flag 1 and the style 4; the key is left out. A bitmap
  // name carries the key in decimal with leading zeros and neither of the other two.
  Font_MakeDownloadName(0, 4, TRUE, "Arial", out, sizeof out, FALSE);
  EXPECT_STREQ(out, "TT14Arial");
  Font_MakeDownloadName(42, 0, FALSE, "Arial", out, sizeof out, TRUE);
  EXPECT_STREQ(out, "BP00000042Arial");
  // "TT00" leaves room for 59 characters of the face, so the differing last letter at position 81
  // is cut off.
  const std::string longFace(80, 'x');
  char a[64], b[64];
  Font_MakeDownloadName(0, 0, FALSE, (longFace + "A").c_str(), a, sizeof a, FALSE);
  Font_MakeDownloadName(0, 0, FALSE, (longFace + "B").c_str(), b, sizeof b, FALSE);
  EXPECT_EQ(std::string(a).size(), 63u);
  EXPECT_STREQ(a, b) << "faces differing past 63 characters share a download font";
}

TEST(DownloadList, SelectionAndRegistration) {
  ListRig r;
  XLFont* f = &r.font;
  EXPECT_FALSE(Font_IsDownloaded(f, "TT00Arial", 0, 0, FALSE, FALSE));
  EXPECT_EQ(Font_SelectDownload(f, "TT00Arial", 0, 0, FALSE, FALSE), 0) << "registered now";
  EXPECT_TRUE(Font_IsDownloaded(f, "TT00Arial", 0, 0, FALSE, FALSE));
  EXPECT_EQ(Font_SelectDownload(f, "TT00Arial", 0, 0, FALSE, FALSE), 1) << "downloaded before";
  // The name is the same, but the style is part of the match for TrueType, so a second entry is
  // made.
  EXPECT_EQ(Font_SelectDownload(f, "TT00Arial", 0, 1, FALSE, FALSE), 0) << "another style is another font";
  EXPECT_EQ(f->table->DownloadFontCount, 2);
  // Bitmap fonts: one entry per name, one glyph set per font key.
  EXPECT_EQ(Font_SelectDownload(f, "BP00000007Arial", 7, 0, FALSE, TRUE), 0);
  // The key argument decides, not the digits in the name: key 8 under the same name adds a second
  // glyph set to the existing entry, so the font count stays at 3.
  EXPECT_EQ(Font_SelectDownload(f, "BP00000007Arial", 8, 0, FALSE, TRUE), 0);
  EXPECT_EQ(f->table->DownloadFontCount, 3);
  EXPECT_EQ(f->table->DownloadFonts[2].blockCount, 2);
  EXPECT_EQ(f->table->CurrentDownloadFont, 2);
  EXPECT_EQ(f->table->CurrentDownloadGlyphs, 1);
  // Selecting key 7 again finds its set and moves the current glyph set back from 1 to 0.
  EXPECT_EQ(Font_SelectDownload(f, "BP00000007Arial", 7, 0, FALSE, TRUE), 1);
  EXPECT_EQ(f->table->CurrentDownloadGlyphs, 0);
}

TEST(DownloadList, GlyphMap) {
  ListRig r;
  XLFont* f = &r.font;
  EXPECT_EQ(Font_TestAndMarkGlyph(f, 'A', FALSE), 0) << "no font current";
  // Selecting makes the font current, which the glyph map needs before it can mark anything.
  Font_SelectDownload(f, "TT00Arial", 0, 0, FALSE, FALSE);
  EXPECT_EQ(Font_TestAndMarkGlyph(f, 0, TRUE), 0);
  EXPECT_EQ(Font_TestAndMarkGlyph(f, 0, TRUE), 0) << "measuring marks nothing";
  // The first real call still returns 0, telling the caller to send the glyph, and marks it, so
  // the next call returns 1.
  EXPECT_EQ(Font_TestAndMarkGlyph(f, 0, FALSE), 0);
  EXPECT_EQ(Font_TestAndMarkGlyph(f, 0, FALSE), 1);
  Font_TestAndMarkGlyph(f, 0xFFFF, FALSE);
  // Code 0 is bit 31 of word 0. Code 0xFFFF falls in word 65535 / 32 = 2047 at bit 31 - 31 = 0.
  const auto* set = static_cast<const DownloadGlyphSet*>(f->table->DownloadFonts[0].blocks[0]);
  EXPECT_EQ(set->bits[0], 0x80000000u) << "most significant bit first";
  EXPECT_EQ(set->bits[2047], 0x00000001u);
  Font_RemoveDownloaded(f);
  EXPECT_EQ(Font_TestAndMarkGlyph(f, 0, FALSE), 0) << "after a removal no font is current";
}

TEST(DownloadList, BitmapCharactersArePaddedTo32Bits) {
  ListRig r;
  // Scales an em of 2048 units to 40 pixels.
  const FLOATL s = 40.0f / 2048.0f;
  VLM_FONTOBJ_DESC desc{0, FO_TYPE_TRUETYPE, 9, nullptr, {s, 0, 0, s, 0, 0}, u"Liberation Mono", FALSE, FALSE};
  FONTOBJ* font = VlmCreateFontObject(&desc);
  ASSERT_NE(font, nullptr);
  STROBJ* run = VlmCreateStrObj(font, u"l", 1, POINTL{0, 0}, 1252);
  ASSERT_NE(run, nullptr);
  GLYPHDATA* gd = nullptr;
  HGLYPH hg = run->pgp[0].hg;
  ASSERT_EQ(FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)), 1u);
  const LONG cx = gd->gdf.pgb->sizlBitmap.cx, cy = gd->gdf.pgb->sizlBitmap.cy;
  // Below 32 pixels a padded row is exactly one 32-bit word, which the sizes and the padding loop
  // below rely on.
  ASSERT_LT(cx, 32);
  const DWORD measured = Font_DownloadBitmapChar(&r.font, &run->pgp[0], font, "BP00000009Mono", 'l', TRUE);
  EXPECT_EQ(measured, DWORD(cy) * 4);
  EXPECT_TRUE(r.rig.bytes.empty());
  EXPECT_EQ(Font_DownloadBitmapChar(&r.font, &run->pgp[0], font, "BP00000009Mono", 'l', FALSE), measured);
  // The character is still open after the download and must be closed for the stream to parse.
  XL_CloseChar(&r.font);
  std::vector<pxl::Op> ops;
  size_t consumed = 0, ignored = 0;
  std::string error;
  ASSERT_TRUE(pxl::ParseOps(r.rig.bytes.data(), r.rig.bytes.size(), &ops, &consumed, &ignored, &error)) << error;
  const pxl::Op* ch = nullptr;
  for (const auto& op : ops)
    if (std::string(pxl::OperatorName(op.opcode)) == "ReadChar") ch = &op;
  ASSERT_NE(ch, nullptr);
  const auto& d = ch->data;
  // The bitmap record is also 10 bytes, but starts with 0, 0 where an outline has 1, 1. The top
  // offset is at 4, the width at 6 and the height at 8, with the rows behind them.
  ASSERT_EQ(d.size(), 10 + measured);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 0);
  EXPECT_EQ(SHORT(d[6] << 8 | d[7]), 32) << "width padded to 32";
  EXPECT_EQ(SHORT(d[8] << 8 | d[9]), cy);
  // The engine's y grows downwards from the baseline, so the sign is turned to give the height
  // above it.
  EXPECT_EQ(SHORT(d[4] << 8 | d[5]), -gd->gdf.pgb->ptlOrigin.y) << "top offset";
  // The engine's rows are padded to whole bytes. A glyph 12 pixels wide has 2 bytes per row, so
  // bytes 2 and 3 of each sent row must be zero.
  const LONG gdiRow = (cx + 7) / 8;
  for (LONG y = 0; y < cy; ++y)
    for (LONG b = gdiRow; b < 4; ++b) EXPECT_EQ(d[10 + 4 * y + b], 0) << "row " << y;
  // The string object was made from the font, so it is deleted first.
  VlmDeleteStrObj(run);
  VlmDeleteFontObject(font);
}

}  // namespace

// The TrueType reading of an outline download over damaged font files: the
// header with its GT segment, characters with their composites, the cmap
// lookup and the face of a collection. Whatever the font, every call returns
// without reading outside the image, and measuring agrees with sending.
//
// Input: byte 0 flags (bit 0: codes are glyph indexes, bit 1: a collection,
// bits 2-3: the character set whose name languages choose the collection's
// face: ANSI, SHIFTJIS, GB2312 or CHINESEBIG5),
// bytes 1-6 six character codes, then the font file. The seeds are reduced
// copies of the packaged DejaVu and Liberation fonts and a collection of two.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/download_fonts.h"

namespace {

BOOL Sink(void*, const BYTE*, DWORD) { return TRUE; }

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7 || size > (1u << 22)) return 0;
  // The font in a buffer of its own size, so every overread is caught.
  std::vector<BYTE> file(data + 7, data + size);
  const BOOL glyphIndex = data[0] & 1;
  DWORD face = 0;
  static const BYTE kCharSets[4] = {0, 128, 134, 136};
  if ((data[0] & 2) && !file.empty())
    face = Font_FindCollectionFace(file.data(), DWORD(file.size()), u"DejaVu Sans", kCharSets[(data[0] >> 2) & 3]);
  const TrueTypeImage image{file.data(), DWORD(file.size()), face};

  XLWriter w{Sink, nullptr, 600, 600, 0, 0, nullptr};
  DWORD marks = 0, ui = 0;
  XLGfx g{};
  Gfx_Init(&g, &w, GfxJobFacts{1, TRUE, FALSE, 0, 1, 0}, &marks, &ui);
  XLFont f{};
  Font_Init(&f, &g);
  Font_DownloadHeader(&f, "TT00Fuzz", &image, FALSE, 600, 600, TRUE);
  Font_DownloadHeader(&f, "TT00Fuzz", &image, FALSE, 600, 600, FALSE);
  FONTOBJ font{};
  for (int i = 1; i <= 6; ++i) {
    const WORD code = WORD(data[i] | (i == 6 ? 0x3000 : 0));
    const DWORD measured = Font_DownloadTrueTypeChar(&f, &font, "TT00Fuzz", code, 0, i == 5, &image, glyphIndex, TRUE);
    const DWORD sent = Font_DownloadTrueTypeChar(&f, &font, "TT00Fuzz", code, 0, i == 5, &image, glyphIndex, FALSE);
    Check(measured == sent);
  }
  if (font.pvConsumer) {
    const auto* cache = static_cast<const TrueTypeFontCache*>(font.pvConsumer);
    if (cache->cmapCopy)
      for (int i = 1; i <= 6; ++i)
        Font_Cmap4Lookup(cache->cmapCopy, cache->cmapLength, cache->segCount, WORD(data[i] % 6), WORD(data[i] << 8 | data[i]));
  }
  XL_CloseChar(&f);
  Font_FreeTrueTypeCache(&font);
  Gfx_Release(&g);
  return 0;
}

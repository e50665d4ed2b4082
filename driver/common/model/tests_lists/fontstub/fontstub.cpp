// Stand-in of the font library's font-list exports. Tests set the fonts it
// reports and whether InitXLFontData succeeds through the FontStub_* hooks.
#include <vlmplat/wintypes.h>

#include <cstring>

#include "exports/vlmdrvxf.h"

namespace {

// Keeps a table of up to 64 fonts with a published count and call counters. InitXLFontData copies
// g_available into g_count, and the count and data calls answer from g_count, so a count set by
// FontStub_SetFonts takes effect only at the next successful init. TermXLFontData sets the count
// back to zero but leaves the table.
struct Font {
  SHORT number;
  WCHAR name[40];
};

Font g_fonts[64] = {
    {5, u"Arial"}, {11, u"Courier"}, {23, u"Times New Roman"}, {20, u"Symbol"}, {26, u"Wingdings"},
    {0x129, u"HGGothic-Bold"},
};
int g_available = 6;
int g_count = 0;
BOOL g_initResult = TRUE;
int g_initCalls = 0;
int g_termCalls = 0;

}  // namespace

VLM_EXPORT void FontStub_SetInitResult(BOOL result) { g_initResult = result; }

VLM_EXPORT void FontStub_SetFonts(const WCHAR* const* names, const SHORT* numbers, int count) {
  if (count > 64) count = 64;
  std::memset(g_fonts, 0, sizeof g_fonts);
  for (int i = 0; i < count; ++i) {
    g_fonts[i].number = numbers[i];
    // Stopping at 39 characters leaves the zero from memset as terminator of a longer name.
    for (int k = 0; k < 39 && names[i][k]; ++k) g_fonts[i].name[k] = names[i][k];
  }
  g_available = count;
}

VLM_EXPORT int FontStub_InitCalls() { return g_initCalls; }
VLM_EXPORT int FontStub_TermCalls() { return g_termCalls; }

VLM_EXPORT BOOL InitXLFontData(DWORD) {
  ++g_initCalls;
  // A failing init is still counted and leaves g_count as it was.
  if (!g_initResult) return FALSE;
  g_count = g_available;
  return TRUE;
}

VLM_EXPORT WORD GetXLFontCount() { return static_cast<WORD>(g_count); }

#ifndef FONTSTUB_WITHOUT_GETDATA
VLM_EXPORT BOOL GetXLFontData(WORD index, SHORT* number, WCHAR* name, WORD size, SHORT* kind) {
  if (index >= g_count) return FALSE;
  if (number) *number = g_fonts[index].number;
  if (name) {
    // The size is in bytes, and the cap of 64 covers 32 characters of the stored name.
    WORD bytes = size < 64 ? size : 64;
    std::memset(name, 0, bytes);
    std::memcpy(name, g_fonts[index].name, bytes < sizeof g_fonts[index].name ? bytes : sizeof g_fonts[index].name);
  }
  if (kind) *kind = 1;
  return TRUE;
}
#endif

VLM_EXPORT void TermXLFontData() {
  ++g_termCalls;
  g_count = 0;
}

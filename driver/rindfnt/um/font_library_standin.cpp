// STAND-IN for the font resource library: the device fonts and their
// resources come later. Until then the font list is empty, so the UI library
// lists no device font and the rendering core maps a module without font
// resources.
#include <vlmplat/windows.h>

#include "exports/vlmdrvxf.h"

namespace {
// Only the list's count is kept; InitXLFontData finds no fonts.
thread_local WORD g_count = 0;
}  // namespace

VLM_EXPORT BOOL DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

VLM_EXPORT BOOL InitXLFontData(DWORD) {
  g_count = 0;
  return 0;  // no list could be built
}

VLM_EXPORT WORD GetXLFontCount() { return g_count; }

VLM_EXPORT BOOL GetXLFontData(WORD index, SHORT*, WCHAR*, WORD, SHORT*) {
  return index < g_count ? 1 : 0;
}

VLM_EXPORT void TermXLFontData() { g_count = 0; }

// The resource table the graphics engine's EngFindResource reads: empty.
VLM_EXPORT const VLM_RESOURCE VlmResourceTable[] = {{0, 0, nullptr, 0}};

// The library's own module, its two resource libraries and the paths of the
// files that lie beside it.
#include "state/state.h"

#include <vlmplat/text.h>

#include "state/sibling.h"

namespace {
HINSTANCE g_uiProcInst = nullptr;
HMODULE g_imgResInst = nullptr;
HMODULE g_dlgResInst = nullptr;
}  // namespace

HINSTANCE GetUiProcInst() { return g_uiProcInst; }
void SetUiProcInst(HINSTANCE instance) { g_uiProcInst = instance; }

DWORD_PTR GetImgResInst() { return reinterpret_cast<DWORD_PTR>(g_imgResInst); }
void SetImgResInst(HMODULE module) { g_imgResInst = module; }

HMODULE GetDlgResInst() { return g_dlgResInst; }
void SetDlgResInst(HMODULE module) { g_dlgResInst = module; }

BOOL BuildUiSiblingPath(HMODULE own, LPCWSTR fileName, LPWSTR out, DWORD outSize) {
  if (!own) own = g_uiProcInst;
  // Without its own module the library has no folder: module 0 would be the
  // executable's, which is not where the driver files lie.
  if (!own) {
    if (out && outSize) out[0] = 0;
    return FALSE;
  }
  return BuildSiblingPath(own, fileName, out, outSize) ? TRUE : FALSE;
}

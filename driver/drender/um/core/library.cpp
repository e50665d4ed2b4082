// Library start-up, the hook table, the exports and the record validation.
#include <cstring>
#include <mutex>

#include "core/core_internal.h"

// The hooks (hooks/, core/pdev.cpp).
VLM_EXPORT void DrvDisableDriver();
VLM_EXPORT DHPDEV DrvEnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG, ULONG*, ULONG, DEVINFO*, HDEV, LPWSTR, HANDLE);
VLM_EXPORT BOOL DrvResetPDEV(DHPDEV, DHPDEV);
VLM_EXPORT void DrvCompletePDEV(DHPDEV, HDEV);
VLM_EXPORT void DrvDisablePDEV(DHPDEV);
VLM_EXPORT HSURF DrvEnableSurface(DHPDEV);
VLM_EXPORT void DrvDisableSurface(DHPDEV);
VLM_EXPORT BOOL DrvBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                          POINTL*, ROP4);
VLM_EXPORT BOOL DrvStretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                              RECTL*, POINTL*, ULONG);
VLM_EXPORT BOOL DrvCopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
VLM_EXPORT BOOL DrvGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*,
                                ULONG);
VLM_EXPORT BOOL DrvStretchBltROP(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                 RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4);
VLM_EXPORT BOOL DrvTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
VLM_EXPORT ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*);
VLM_EXPORT BOOL DrvRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);
VLM_EXPORT BOOL DrvPaint(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX);
VLM_EXPORT BOOL DrvFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG);
VLM_EXPORT BOOL DrvStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*,
                                     POINTL*, MIX, FLONG);
VLM_EXPORT BOOL DrvLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX);
VLM_EXPORT BOOL DrvStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX);
VLM_EXPORT BOOL DrvStartDoc(SURFOBJ*, LPWSTR, DWORD);
VLM_EXPORT BOOL DrvStartPage(SURFOBJ*);
VLM_EXPORT BOOL DrvSendPage(SURFOBJ*);
VLM_EXPORT BOOL DrvEndDoc(SURFOBJ*, FLONG);
VLM_EXPORT BOOL DrvStartBanding(SURFOBJ*, POINTL*);
VLM_EXPORT BOOL DrvNextBand(SURFOBJ*, POINTL*);
VLM_EXPORT IFIMETRICS* DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*);
VLM_EXPORT PVOID DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*);
VLM_EXPORT LONG DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);
VLM_EXPORT void DrvDestroyFont(FONTOBJ*);
VLM_EXPORT LONG DrvQueryTrueTypeOutline(DHPDEV, FONTOBJ*, HGLYPH, BOOL, GLYPHDATA*, ULONG, TTPOLYGONHEADER*);
VLM_EXPORT ULONG DrvEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

namespace {

#define HOOK(index, fn) {index, reinterpret_cast<PFN>(reinterpret_cast<void*>(&fn))}
const DRVFN kHooks[] = {
    HOOK(INDEX_DrvDisableDriver, DrvDisableDriver),
    HOOK(INDEX_DrvEnablePDEV, DrvEnablePDEV),
    HOOK(INDEX_DrvResetPDEV, DrvResetPDEV),
    HOOK(INDEX_DrvCompletePDEV, DrvCompletePDEV),
    HOOK(INDEX_DrvDisablePDEV, DrvDisablePDEV),
    HOOK(INDEX_DrvEnableSurface, DrvEnableSurface),
    HOOK(INDEX_DrvDisableSurface, DrvDisableSurface),
    HOOK(INDEX_DrvBitBlt, DrvBitBlt),
    HOOK(INDEX_DrvStretchBlt, DrvStretchBlt),
    HOOK(INDEX_DrvCopyBits, DrvCopyBits),
    HOOK(INDEX_DrvGradientFill, DrvGradientFill),
    HOOK(INDEX_DrvStretchBltROP, DrvStretchBltROP),
    HOOK(INDEX_DrvTextOut, DrvTextOut),
    HOOK(INDEX_DrvGetGlyphMode, DrvGetGlyphMode),
    HOOK(INDEX_DrvRealizeBrush, DrvRealizeBrush),
    HOOK(INDEX_DrvPaint, DrvPaint),
    HOOK(INDEX_DrvFillPath, DrvFillPath),
    HOOK(INDEX_DrvStrokeAndFillPath, DrvStrokeAndFillPath),
    HOOK(INDEX_DrvLineTo, DrvLineTo),
    HOOK(INDEX_DrvStrokePath, DrvStrokePath),
    HOOK(INDEX_DrvStartDoc, DrvStartDoc),
    HOOK(INDEX_DrvStartPage, DrvStartPage),
    HOOK(INDEX_DrvSendPage, DrvSendPage),
    HOOK(INDEX_DrvEndDoc, DrvEndDoc),
    HOOK(INDEX_DrvStartBanding, DrvStartBanding),
    HOOK(INDEX_DrvNextBand, DrvNextBand),
    HOOK(INDEX_DrvQueryFont, DrvQueryFont),
    HOOK(INDEX_DrvQueryFontTree, DrvQueryFontTree),
    HOOK(INDEX_DrvQueryFontData, DrvQueryFontData),
    HOOK(INDEX_DrvDestroyFont, DrvDestroyFont),
    HOOK(INDEX_DrvQueryTrueTypeOutline, DrvQueryTrueTypeOutline),
    HOOK(INDEX_DrvEscape, DrvEscape),
};
#undef HOOK
constexpr ULONG kHookCount = sizeof kHooks / sizeof kHooks[0];
static_assert(kHookCount == 32);

// Written once at attach, read afterwards.
WCHAR g_folder[MAX_PATH + 1];

}  // namespace

void Core_SetLibraryModule(HINSTANCE module) {
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  DWORD cut = 0;
  for (DWORD i = 0; i < n; ++i)
    if (path[i] == u'\\' || path[i] == u'/') cut = i + 1;
  path[cut] = 0;
  std::memcpy(g_folder, path, sizeof g_folder);
}

LPCWSTR Core_LibraryFolder() { return g_folder; }

BOOL Core_IsValidPDEV(const void* p) {
  if (p == nullptr) return FALSE;
  const auto* r = static_cast<const CorePDEVImage*>(p);
  return r->tag == kCorePDEVTag && r->size == kCorePDEVSize && r->guard == kCorePDEVTag;
}

VLM_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      Core_SetLibraryModule(module);
      return Model_Load(Core_LibraryFolder());
    case DLL_PROCESS_DETACH:
      Model_Free();
      return TRUE;
    default:
      return TRUE;
  }
}

VLM_EXPORT ULONG QueryFunctionTblPtr(DRVFN* table, ULONG count) {
  if (table == nullptr) return kHookCount;
  if (count < kHookCount) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return 0;
  }
  std::memcpy(table, kHooks, sizeof kHooks);
  return kHookCount;
}

VLM_EXPORT DWORD SetChildInfo(DWORD) { return 0; }

// The trivial and font hooks.
#include "core/core_internal.h"
#include "hooks/hooks.h"

BOOL Text_Output(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX);
LONG Font_QueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG);

namespace {

// One entry of the device font table (built by the font services).
struct DeviceFontEntry {
  IFIMETRICS* metrics;
  void* glyphSet;
};

// The per-font record the core keeps in FONTOBJ::pvConsumer.
struct FontConsumer {
  DWORD reserved;
  DWORD inUse;
  void* buffer;
};

// Face index bound: the OEMDEV count (at most 128), and never beyond the
// table that was actually built, which an escape cannot enlarge.
const DeviceFontEntry* FaceEntry(CorePDEV* p, ULONG face) {
  ULONG n = p->job.oemdev.byDeviceFontCount;
  if (n >= 128) n = 128;
  if (n > p->deviceFontTableCount) n = p->deviceFontTableCount;
  if (face < 1 || face > n || p->native.deviceFontTable == nullptr) return nullptr;
  return static_cast<const DeviceFontEntry*>(p->native.deviceFontTable) + (face - 1);
}

}  // namespace

VLM_EXPORT void DrvDisableDriver() {}

VLM_EXPORT ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

VLM_EXPORT BOOL DrvTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                           BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* origin, MIX mix) {
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p)) return EngTextOut(so, str, font, clip, extra, opaque, fore, back, origin, mix);
  if (Hook_OutputFailed(p)) return FALSE;
  p->pageHasMarks = 1;
  if (p->suppress) return TRUE;
  return Text_Output(so, str, font, clip, extra, opaque, fore, back, origin, mix);
}

VLM_EXPORT IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  if (id != nullptr) *id = 0;
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DeviceFontEntry* e = FaceEntry(p, face);
  return e != nullptr ? e->metrics : nullptr;
}

VLM_EXPORT PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  if (id != nullptr) *id = 0;
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (mode != QFT_GLYPHSET) return nullptr;
  const DeviceFontEntry* e = FaceEntry(p, face);
  return e != nullptr ? e->glyphSet : nullptr;
}

VLM_EXPORT LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID out,
                                 ULONG size) {
  if (!Core_IsValidPDEV(reinterpret_cast<CorePDEV*>(dhpdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<LONG>(GDI_ERROR);
  }
  return Font_QueryFontData(dhpdev, font, mode, glyph, data, out, size);
}

VLM_EXPORT LONG DrvQueryTrueTypeOutline(DHPDEV dhpdev, FONTOBJ*, HGLYPH, BOOL, GLYPHDATA*, ULONG, TTPOLYGONHEADER*) {
  if (!Core_IsValidPDEV(reinterpret_cast<CorePDEV*>(dhpdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  return 0;
}

VLM_EXPORT void DrvDestroyFont(FONTOBJ* font) {
  if (font == nullptr || font->pvConsumer == nullptr) return;
  auto* c = static_cast<FontConsumer*>(font->pvConsumer);
  if (c->inUse == 0) return;
  GlobalFree(c->buffer);
  GlobalFree(c);
  font->pvConsumer = nullptr;
}

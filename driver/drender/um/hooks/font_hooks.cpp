// The trivial and font hooks.
#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "hooks/hooks.h"
#include "text/device_fonts.h"
#include "exports/export_guard.h"

namespace {

// The per-font record the core keeps in FONTOBJ::pvConsumer.
struct FontConsumer {
  DWORD reserved;
  // While this is zero, DrvDestroyFont leaves the record, its buffer and the font's pointer
  // untouched.
  DWORD inUse;
  void* buffer;
};

}  // namespace

VLM_EXPORT void DrvDisableDriver() {}

// Every font gets the same answer, so GDI hands over glyphs as bitmaps rather than as paths.
VLM_EXPORT ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

VLM_EXPORT BOOL DrvTextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                           BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* origin, MIX mix) try {
  CorePDEV* p = HookRecord(so);
  // Without a valid record the driver cannot place the text in its own stream, so GDI draws the
  // run on the surface instead.
  if (!Core_IsValidPDEV(p)) return EngTextOut(so, str, font, clip, extra, opaque, fore, back, origin, mix);
  if (Hook_OutputFailed(p)) return FALSE;
  // Set before the suppress test, so a page whose text is swallowed still counts as marked.
  p->pageHasMarks = 1;
  if (p->suppress) return TRUE;
  return Text_Output(so, str, font, clip, extra, opaque, fore, back, origin, mix);
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id) try {
  // Cleared before any check, so a caller that ignores the null result does not read a stale id.
  if (id != nullptr) *id = 0;
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Font_QueryFont(p, file, face, id);
} catch (...) {
  return ExportFailure(static_cast<IFIMETRICS*>(nullptr));
}

VLM_EXPORT PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id) try {
  if (id != nullptr) *id = 0;
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Font_QueryFontTree(p, file, face, mode, id);
} catch (...) {
  return ExportFailure(PVOID{});
}

VLM_EXPORT LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID out,
                                 ULONG size) try {
  if (!Core_IsValidPDEV(reinterpret_cast<CorePDEV*>(dhpdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // Failure is GDI_ERROR rather than 0, which a caller could take for an empty result.
    return static_cast<LONG>(GDI_ERROR);
  }
  return Font_QueryFontData(dhpdev, font, mode, glyph, data, out, size);
} catch (...) {
  return ExportFailure(static_cast<LONG>(GDI_ERROR));
}

// No outline is ever delivered: a valid device gets 0 and an invalid one -1, and the glyph and
// buffer arguments are ignored.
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
  // The buffer goes first because its address is held in the record. Clearing pvConsumer
  // afterwards makes a second call for the same font return at the first test instead of freeing
  // twice.
  GlobalFree(c->buffer);
  GlobalFree(c);
  font->pvConsumer = nullptr;
}

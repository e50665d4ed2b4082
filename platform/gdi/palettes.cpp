// Palettes: the engine keeps the mode and colours; drivers only create and
// delete them and hand the handle back in DEVINFO.
#include <vector>

#include "gdi/gdi_internal.h"

namespace vlmplat::gdi {
namespace {

struct Palette {
  ULONG mode = 0;
  std::vector<ULONG> colors;
  FLONG masks[3] = {};
};

HandleTable<Palette>& Palettes() {
  static HandleTable<Palette> table(kPaletteKind);
  return table;
}

}  // namespace

DWORD CountPalettes() {
  DWORD n = 0;
  Palettes().ForEach([&](void*, const std::shared_ptr<Palette>&) { ++n; });
  return n;
}

}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green, FLONG blue) {
  auto p = std::make_shared<Palette>();
  p->mode = mode;
  switch (mode) {
    case PAL_INDEXED:
      if (count == 0 || count > 65536 || colors == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      p->colors.assign(colors, colors + count);
      break;
    case PAL_BITFIELDS:
      if (red == 0 || green == 0 || blue == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      p->masks[0] = red;
      p->masks[1] = green;
      p->masks[2] = blue;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  void* h = Palettes().Add(p);
  if (h == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HPALETTE>(h);
}

BOOL EngDeletePalette(HPALETTE palette) {
  if (!Palettes().Remove(palette)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// What a palette holds, for the engine's colour translations.
BOOL VlmGdiGetPalette(HPALETTE palette, ULONG* mode, FLONG* masks, ULONG* colors, ULONG capacity, ULONG* count) {
  std::shared_ptr<Palette> p = Palettes().Get(palette);
  if (!p) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (mode != nullptr) *mode = p->mode;
  if (masks != nullptr) {
    for (int i = 0; i < 3; ++i) masks[i] = p->masks[i];
  }
  if (count != nullptr) *count = static_cast<ULONG>(p->colors.size());
  for (ULONG i = 0; colors != nullptr && i < capacity && i < p->colors.size(); ++i) colors[i] = p->colors[i];
  return TRUE;
}

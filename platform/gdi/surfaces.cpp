// Surfaces: device-managed surfaces (no bits, the driver draws) and engine
// bitmaps (bits the engine owns or the caller lends), their association with
// a device and its hooks, the banding mark, and locking for the SURFOBJ.
#include <atomic>
#include <cstring>
#include <limits>

#include "gdi/gdi_internal.h"

namespace vlmplat::gdi {

// Creates surfaces, binds them to devices and lends out their SURFOBJ, all through one handle
// table. Both create calls give an unbound surface; EngAssociateSurface adds the device and hooks
// that EngMarkBandingSurface then requires, and ForgetDevice takes them away again. Binding,
// banding mark and lock count are changed under the surface's own mutex. EngLockSurface returns a
// pointer into the stored object itself, not a copy.
HandleTable<Surface>& Surfaces() {
  static HandleTable<Surface> table(kSurfaceKind);
  return table;
}

DWORD CountSurfaces() {
  DWORD n = 0;
  Surfaces().ForEach([&](void*, const std::shared_ptr<Surface>&) { ++n; });
  return n;
}

// Unbinds every surface that still names the device, so a later EngLockSurface does not hand out
// its dhpdev. The surfaces themselves and their bits stay.
void ForgetDevice(HDEV device) {
  Surfaces().ForEach([&](void*, const std::shared_ptr<Surface>& s) {
    std::lock_guard<std::mutex> lock(s->mu);
    if (s->obj.hdev == device) {
      s->obj.hdev = nullptr;
      s->obj.dhpdev = nullptr;
      s->hooks = 0;
    }
  });
}

namespace {

// Extents beyond this are refused as Windows refuses surfaces it cannot address.
constexpr LONG kMaxExtent = 0x7FFF * 4;

// Allows 1 to 131068 (32767 * 4) each way. The lower bound lets EngCreateBitmap convert the
// extents to unsigned and use cy - 1 for the last row.
bool ValidExtent(SIZEL size) {
  return size.cx > 0 && size.cy > 0 && size.cx <= kMaxExtent && size.cy <= kMaxExtent;
}

ULONG NextUniq() {
  static std::atomic<ULONG> uniq{1};
  return uniq++;
}

}  // namespace
}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL size, ULONG format) {
  if (VlmBitsOfFormat(format) == 0 || !ValidExtent(size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto s = std::make_shared<Surface>();
  s->obj.dhsurf = dhsurf;
  s->obj.sizlBitmap = size;
  s->obj.iBitmapFormat = format;
  s->obj.iType = STYPE_DEVICE;
  s->obj.iUniq = NextUniq();
  void* h = Surfaces().Add(s);
  if (h == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The handle is known only after the table has taken the surface. EngUnlockSurface finds the
  // surface again through this field.
  s->obj.hsurf = static_cast<HSURF>(h);
  return static_cast<HSURF>(h);
}

HBITMAP EngCreateBitmap(SIZEL size, LONG width, ULONG format, FLONG flags, PVOID bits) {
  ULONG bpp = VlmBitsOfFormat(format);
  if (bpp == 0 || !ValidExtent(size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows are DWORD-aligned unless the caller gives a wider stride for its own bits.
  uint64_t minRow = ((uint64_t(size.cx) * bpp + 31) / 32) * 4;
  // Ten pixels at 24 bpp are 240 bits, which round up to 8 DWORDs or 32 bytes. The width argument
  // counts only with caller's bits.
  uint64_t row = minRow;
  if (bits != nullptr) {
    if (width < 0 || uint64_t(width) < minRow) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    row = uint64_t(width);
  }
  uint64_t total = row * uint64_t(size.cy);
  // The sum is done in 64 bits because cjBits holds 32: the largest extents at 32 bpp would need
  // about 68.7 billion bytes.
  if (total > std::numeric_limits<ULONG>::max()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto s = std::make_shared<Surface>();
  BYTE* base = static_cast<BYTE*>(bits);
  if (base == nullptr) {
    try {
      // These zeroed bits belong to the surface and go with it. Bits lent by the caller are used
      // in place, so they must outlive the surface.
      s->bits.assign(total, 0);
    } catch (...) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    base = s->bits.data();
  }
  s->obj.sizlBitmap = size;
  s->obj.iBitmapFormat = format;
  s->obj.iType = STYPE_BITMAP;
  s->obj.cjBits = static_cast<ULONG>(total);
  s->obj.pvBits = base;
  s->obj.fjBitmap = static_cast<USHORT>(flags & BMF_TOPDOWN);
  if (flags & BMF_TOPDOWN) {
    s->obj.pvScan0 = base;
    s->obj.lDelta = static_cast<LONG>(row);
  } else {
    // Bottom-up bitmaps keep scan 0 last in memory and step backwards: with 4 rows of 32 bytes,
    // pvScan0 is base + 96, lDelta is -32 and row 3 lies at base.
    s->obj.pvScan0 = base + row * (size.cy - 1);
    s->obj.lDelta = -static_cast<LONG>(row);
  }
  s->obj.iUniq = NextUniq();
  void* h = Surfaces().Add(s);
  if (h == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  s->obj.hsurf = static_cast<HSURF>(h);
  return static_cast<HBITMAP>(h);
}

BOOL EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks) {
  std::shared_ptr<Surface> s = Surfaces().Get(surface);
  std::shared_ptr<Device> d = Devices().Get(device);
  if (!s || !d || (hooks & ~FLONG(HOOK_FLAGS)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(s->mu);
  // A second association simply replaces the first.
  s->obj.hdev = device;
  s->obj.dhpdev = d->pdev;
  s->hooks = hooks;
  return TRUE;
}

BOOL EngMarkBandingSurface(HSURF surface) {
  std::shared_ptr<Surface> s = Surfaces().Get(surface);
  if (!s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(s->mu);
  if (s->obj.hdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->banding = TRUE;
  return TRUE;
}

// The object is destroyed when its last shared reference goes. A SURFOBJ pointer holds no such
// reference, so callers must have finished with it.
BOOL EngDeleteSurface(HSURF surface) {
  if (!Surfaces().Remove(surface)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

SURFOBJ* EngLockSurface(HSURF surface) {
  std::shared_ptr<Surface> s = Surfaces().Get(surface);
  if (!s) return nullptr;
  std::lock_guard<std::mutex> lock(s->mu);
  // The device may have been bound after the association.
  if (s->obj.hdev != nullptr) {
    // If the device handle no longer resolves, the dhpdev stored earlier is kept.
    if (std::shared_ptr<Device> d = Devices().Get(s->obj.hdev)) s->obj.dhpdev = d->pdev;
  }
  ++s->locks;
  return &s->obj;
}

void EngUnlockSurface(SURFOBJ* obj) {
  if (obj == nullptr) return;
  if (std::shared_ptr<Surface> s = Surfaces().Get(obj->hsurf)) {
    std::lock_guard<std::mutex> lock(s->mu);
    // Stops at 0, so a surplus unlock does not take the count below it.
    if (s->locks > 0) --s->locks;
  }
}

BOOL VlmGdiGetSurfaceInfo(HSURF surface, VlmGdiSurfaceInfo* info) {
  std::shared_ptr<Surface> s = Surfaces().Get(surface);
  if (!s || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Copying under the mutex keeps device, hooks and banding from one consistent state.
  std::lock_guard<std::mutex> lock(s->mu);
  info->type = s->obj.iType;
  info->format = s->obj.iBitmapFormat;
  info->size = s->obj.sizlBitmap;
  info->device = s->obj.hdev;
  info->hooks = s->hooks;
  info->banding = s->banding;
  return TRUE;
}

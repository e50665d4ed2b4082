// GDI objects of the application side: device-dependent bitmaps, described by
// GetObjectW, read by GetBitmapBits and freed by DeleteObject. Their handles
// are of their own kind, so an engine surface or any other handle is refused.
#include "gdi/gdi_bitmaps.h"

#include <cstring>

#include "base/internal.h"
#include "gdi/regions.h"

namespace vlmplat::gdi {
namespace {

constexpr HandleKind kDeviceBitmapKind = static_cast<HandleKind>(0x30);

HandleTable<DeviceBitmap>& DeviceBitmaps() {
  static auto* table = new HandleTable<DeviceBitmap>(kDeviceBitmapKind);
  return *table;
}

}  // namespace

std::shared_ptr<DeviceBitmap> FindDeviceBitmap(const void* handle) { return DeviceBitmaps().Get(handle); }

HBITMAP AddDeviceBitmap(DeviceBitmap&& bitmap) {
  return reinterpret_cast<HBITMAP>(DeviceBitmaps().Add(std::make_shared<DeviceBitmap>(std::move(bitmap))));
}

}  // namespace vlmplat::gdi

using namespace vlmplat;
using namespace vlmplat::gdi;

int GetObjectW(HANDLE object, int size, LPVOID buffer) {
  std::shared_ptr<DeviceBitmap> b = DeviceBitmaps().Get(object);
  if (!b) {
    int n = GetDisplayObject(object, size, buffer);
    if (n >= 0) return n;
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (buffer == nullptr) return int(sizeof(BITMAP));
  if (size < int(sizeof(BITMAP))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::memcpy(buffer, &b->info, sizeof(BITMAP));
  return int(sizeof(BITMAP));
}

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  std::shared_ptr<DeviceBitmap> b = DeviceBitmaps().Get(bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Bitmaps are made only when their size fits a LONG.
  const LONG total = LONG(b->bits.size());
  if (bits == nullptr) return total;
  if (size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LONG n = size < total ? size : total;
  std::memcpy(bits, b->bits.data(), size_t(n));
  return n;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (!DeviceBitmaps().Remove(object) && !DeleteDisplayObject(object) && !DeleteRegion(object)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

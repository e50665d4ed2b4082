// The engine's devices: created by the host before DrvEnablePDEV and bound to
// the driver's device record after it, so associated surfaces carry both.
#include "gdi/gdi_internal.h"

namespace vlmplat::gdi {

HandleTable<Device>& Devices() {
  static HandleTable<Device> table(kDeviceKind);
  return table;
}

DWORD CountDevices() {
  DWORD n = 0;
  Devices().ForEach([&](void*, const std::shared_ptr<Device>&) { ++n; });
  return n;
}

}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

HDEV VlmGdiCreateDevice() {
  void* h = Devices().Add(std::make_shared<Device>());
  if (h == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return static_cast<HDEV>(h);
}

BOOL VlmGdiBindDevice(HDEV device, DHPDEV pdev) {
  std::shared_ptr<Device> d = Devices().Get(device);
  if (!d) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  d->pdev = pdev;
  return TRUE;
}

BOOL VlmGdiDeleteDevice(HDEV device) {
  if (!Devices().Remove(device)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ForgetDevice(device);
  return TRUE;
}

void VlmGdiGetCounts(VlmGdiCounts* counts) {
  if (counts == nullptr) return;
  counts->surfaces = CountSurfaces();
  counts->palettes = CountPalettes();
  counts->modules = CountResModules();
  counts->devices = CountDevices();
}

// Private state of the graphics-engine stand-in: one handle table per kind of
// engine object, each object behind its own lock-free value (the tables lock).
#pragma once

#include <vlmplat/gdi.h>

#include <memory>
#include <mutex>
#include <vector>

#include "base/internal.h"

namespace vlmplat::gdi {

// Handle kinds of the engine's objects (beyond those of the base services).
constexpr HandleKind kSurfaceKind = static_cast<HandleKind>(0x21);
constexpr HandleKind kPaletteKind = static_cast<HandleKind>(0x22);
constexpr HandleKind kDeviceKind = static_cast<HandleKind>(0x23);
constexpr HandleKind kResModuleKind = static_cast<HandleKind>(0x24);

struct Device {
  DHPDEV pdev = nullptr;
};

struct Surface {
  std::mutex mu;
  SURFOBJ obj{};                // what EngLockSurface hands out
  std::vector<BYTE> bits;       // engine bitmaps that own their bits
  FLONG hooks = 0;
  BOOL banding = FALSE;
  DWORD locks = 0;
  ~Surface();                   // gives its bits back to the engine's account
};
// The engine's account of the bits it holds for its bitmaps.
void CountBitmapBytes(int64_t change);

HandleTable<Device>& Devices();
HandleTable<Surface>& Surfaces();
// Drops the association of every surface with `device` (the device is gone).
void ForgetDevice(HDEV device);
// Number of live surfaces (for VlmGdiGetCounts).
DWORD CountSurfaces();
DWORD CountPalettes();
DWORD CountResModules();
DWORD CountDevices();

}  // namespace vlmplat::gdi

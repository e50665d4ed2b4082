// What the two settings hosts share: the simulated machine's set-up (system
// root, a printer of the driver folder) and VLMDRVXC.DLL loaded from it.
#pragma once

#include <vlmplat/windows.h>

#include <string>

#include "exports/vlmdrvxc.h"

namespace host {

struct Driver {
  HMODULE module = nullptr;
  vlmdrvxc::PFN_DrvConvertDevMode convert = nullptr;
  vlmdrvxc::PFN_DrvDocumentProperties documentProperties = nullptr;
  vlmdrvxc::PFN_DrvDeviceCapabilities deviceCapabilities = nullptr;
  std::u16string printer;
};

std::u16string Wide(const std::string& s);
// Chooses the system root, adds the printer when it is missing and loads the
// driver; false with a message on stderr.
bool Setup(const std::string& sysroot, const std::string& driverDir, const std::string& printer, Driver* out);

}  // namespace host

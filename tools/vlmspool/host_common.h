// What the two settings hosts share: the simulated machine's set-up (system
// root, a printer of the driver folder) and VLMDRVXC.DLL loaded from it.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "exports/vlmdrvxc.h"

namespace host {

struct Driver {
  HMODULE module = nullptr;
  vlmdrvxc::PFN_DrvConvertDevMode convert = nullptr;
  vlmdrvxc::PFN_DrvDocumentProperties documentProperties = nullptr;
  vlmdrvxc::PFN_DrvDeviceCapabilities deviceCapabilities = nullptr;
  std::u16string printer;
  std::string folder;  // the driver folder
};

std::u16string Wide(const std::string& s);
// UTF-16 text as UTF-8.
std::string Narrow(const std::u16string& text);
// "error N" with the thread's last error, and the platform's description of
// its cause when it has one (a busy, damaged or unwritable system root).
std::string LastErrorText();
// False with a message on stderr when `driverDir` is not a folder (a missing
// path, a file or a device): bad input, found before the system root is
// touched. Made absolute otherwise: a printer installed from it keeps it.
bool CheckDriverFolder(std::string* driverDir);
// Chooses the system root, adds the printer when it is missing and loads the
// driver; false with a message on stderr.
bool Setup(const std::string& sysroot, const std::string& driverDir, const std::string& printer, Driver* out);
// The printer's driver record (level 2, a DRIVER_INFO_2W with its texts), or
// empty when it cannot be read.
std::vector<BYTE> DriverRecord(HANDLE printer);
// Where the printer's driver record says the driver's settings library
// (`settingsLibrary`) or rendering library lies, with forward slashes; ""
// when the printer or its record cannot be read.
std::string InstalledDriverFile(const std::u16string& printer, bool settingsLibrary);
// Prints why a call of the driver failed: "WHAT failed: " and the file of the
// driver folder at fault with its reason, the driver library the printer's
// record names when it cannot be loaded, or the last error.
void ReportFailure(const Driver& d, const char* what);
// The user's current settings of the printer as a sheet opens them (the
// whole private record): the user's own default (level 9) when one is
// stored whole, else the printer's default through the driver; `out` holds
// a FullDMode. False when neither can be read.
bool UserSettings(const Driver& d, HANDLE printer, std::vector<BYTE>* out);

}  // namespace host

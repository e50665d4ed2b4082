/*
 * Gets a printer and its driver DLL ready for a host program, and words the errors met on the way.
 * Setup makes sure the printer exists with the driver from the given folder, then loads the DLL
 * and binds three exports into a Driver, which UserSettings and ReportFailure later take. Strings
 * are UTF-8 on the host side and UTF-16 in the printer calls, with Wide and Narrow crossing
 * between them. Failure reasons travel in the last-error code, so helpers that run during
 * reporting save it or put it back.
 */
#include "host_common.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_io.h"
#include "folder/driver_files.h"
#include "spool/driver_package.h"
#include "records/fulldmode.h"

namespace host {

// UTF-8 never needs more UTF-16 units than it has bytes, so size + 1 also holds the terminator.
// For "é", 2 bytes give a buffer of 3; the call returns 2, counting the terminator, and the result
// is cut to 1. A failed conversion returns 0 and yields an empty string.
std::u16string Wide(const std::string& s) {
  std::u16string w(s.size() + 1, u'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), static_cast<int>(w.size()));
  w.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  return w;
}

// Passes an explicit length, so unlike in Wide the count includes no terminator. Empty text skips
// the call, which treats a length of 0 as an error.
std::string Narrow(const std::u16string& text) {
  const int size = static_cast<int>(text.size());
  const int n = size ? WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr) : 0;
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string LastErrorText() { return toolio::SystemErrorText(GetLastError()); }

// Replaces the caller's path with its absolute form only on success; on failure the path stays as
// given and the reason is printed.
bool CheckDriverFolder(std::string* driverDir) {
  struct stat st;
  if (stat(driverDir->c_str(), &st) != 0) {
    std::fprintf(stderr, "driver folder %s: %s\n", driverDir->c_str(), std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "driver folder %s is not a folder\n", driverDir->c_str());
    return false;
  }
  *driverDir = toolio::AbsolutePath(*driverDir);
  return true;
}

bool Setup(const std::string& sysroot, const std::string& driverDir, const std::string& printer, Driver* out) {
  // The root has to be chosen before the first printer call, since those calls read it. An empty
  // sysroot leaves the current one in place.
  if (!sysroot.empty() && !VlmSetSystemRoot(sysroot.c_str())) {
    std::fprintf(stderr, "cannot use system root %s (%s)\n", sysroot.c_str(), LastErrorText().c_str());
    return false;
  }
  out->printer = Wide(printer);
  out->folder = driverDir;
  const std::u16string folder = Wide(driverDir);
  HANDLE h = nullptr;
  if (OpenPrinterW(out->printer.data(), &h, nullptr)) {
    const BOOL installed = KeepDriverPackage(h, u"QX380-2 Series", folder.c_str());
    ClosePrinter(h);
    if (!installed) {
      std::fprintf(stderr, "cannot install the driver of printer %s (%s)\n", printer.c_str(), LastErrorText().c_str());
      return false;
    }
  } else if (GetLastError() != ERROR_INVALID_PRINTER_NAME) {
    // The printer may well be there: the system root could not be read.
    std::fprintf(stderr, "cannot open printer %s (%s)\n", printer.c_str(), LastErrorText().c_str());
    return false;
  } else {
    VlmPrinterSetup setup = {out->printer.c_str(), u"QX380-2 Series", u"IP_192.0.2.10", 0};
    // Another host on the same root may add it first.
    if (!AddPrinterAsInstalled(setup, folder.c_str()) && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
      std::fprintf(stderr, "cannot add printer %s (%s)\n", printer.c_str(), LastErrorText().c_str());
      return false;
    }
  }
  // The full path picks the copy in driverDir rather than one found by the library search order.
  out->module = LoadLibraryW((folder + u"/VLMDRVXC.DLL").c_str());
  if (!out->module) {
    std::fprintf(stderr, "cannot load %s/VLMDRVXC.DLL (%s)\n", driverDir.c_str(), LastErrorText().c_str());
    return false;
  }
  out->convert = BindExport(out->module, vlmdrvxc::kDrvConvertDevMode);
  out->documentProperties = BindExport(out->module, vlmdrvxc::kDrvDocumentProperties);
  out->deviceCapabilities = BindExport(out->module, vlmdrvxc::kDrvDeviceCapabilities);
  if (!out->convert || !out->documentProperties || !out->deviceCapabilities) {
    std::fprintf(stderr, "VLMDRVXC.DLL lacks the settings exports\n");
    return false;
  }
  return true;
}

// The first call has no buffer and only reports the size needed. The strings of the record are
// pointers into these same bytes, so the vector must outlive any use of them. Empty means failure.
std::vector<BYTE> DriverRecord(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> record(needed);
  if (!needed || !GetPrinterDriverW(printer, nullptr, 2, record.data(), needed, &needed)) record.clear();
  return record;
}

std::string InstalledDriverFile(const std::u16string& printer, bool settingsLibrary) {
  // Kept and restored at the end, so a caller in the middle of reporting an error doesn't lose its
  // code.
  const DWORD code = GetLastError();
  std::string path;
  HANDLE h = nullptr;
  if (OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &h, nullptr)) {
    const std::vector<BYTE> record = DriverRecord(h);
    if (!record.empty()) {
      const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(record.data());
      const LPCWSTR file = settingsLibrary ? info->pConfigFile : info->pDriverPath;
      if (file) path = Narrow(file);
      for (char& c : path)
        if (c == '\\') c = '/';
    }
    ClosePrinter(h);
  }
  SetLastError(code);
  return path;
}

void ReportFailure(const Driver& d, const char* what) {
  // Must be read first, because the conversions and lookups below can overwrite it.
  const DWORD code = GetLastError();
  char text[400] = {};
  const std::u16string folder = Wide(d.folder);
  std::string installed;
  if (DriverFile_ExplainError(folder.c_str(), code, FALSE, text, sizeof text))
    std::fprintf(stderr, "%s failed: %s/%s\n", what, d.folder.c_str(), text);
  else if (code == ERROR_MOD_NOT_FOUND && !(installed = InstalledDriverFile(d.printer, true)).empty())
    std::fprintf(stderr, "%s failed (error %lu): the printer's driver is installed from %s, which cannot be loaded\n",
                 what, static_cast<unsigned long>(code), installed.c_str());
  else {
    // LastErrorText reads the thread's code, so the saved one goes back first.
    SetLastError(code);
    std::fprintf(stderr, "%s failed (%s)\n", what, LastErrorText().c_str());
  }
}

// The caller sizes out beforehand; neither path resizes it. Stored per-user settings win, and the
// driver's convert export fills the buffer when they are absent or unfit.
bool UserSettings(const Driver& d, HANDLE printer, std::vector<BYTE>* out) {
  DWORD needed = 0;
  GetPrinterW(printer, 9, nullptr, 0, &needed);
  // Rejects a size too small for the fixed structure, including 0 from a failed query, and caps
  // the allocation below 1 MiB.
  if (needed >= sizeof(PRINTER_INFO_9W) && needed < (1u << 20)) {
    std::vector<BYTE> buffer(needed);
    if (GetPrinterW(printer, 9, buffer.data(), needed, &needed)) {
      const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data())->pDevMode;
      // Settings with dmSize 220 and dmDriverExtra 1000 need 1220 bytes, so an out of 1200 falls
      // through to the driver.
      if (dm && static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra <= out->size() &&
          WireDModeCoversRecord(dm)) {
        std::memcpy(out->data(), dm, kWireDModeSize);
        return true;
      }
    }
  }
  LONG size = static_cast<LONG>(out->size());
  return d.convert(const_cast<LPWSTR>(d.printer.c_str()), nullptr, reinterpret_cast<DEVMODEW*>(out->data()), &size,
                   4) != FALSE;
}

}  // namespace host

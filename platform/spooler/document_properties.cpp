// DocumentPropertiesW: the spooler's road to a printer driver's document
// settings, through the configuration library of the printer's driver.
#include "spooler/printer_devmode.h"

#include <vlmplat/base.h>

#include <string>
#include <vector>

using namespace vlmplat;

namespace {

using DrvDocumentPropertiesFn = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);

// The level's DEVMODE of the printer (9: the user's own, 2: the printer's), or empty.
std::vector<BYTE> StoredDevMode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed == 0) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, level, info.data(), needed, &needed)) return {};
  const DEVMODEW* dm = level == 9 ? reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode
                                  : reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode;
  if (!dm) return {};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
  return std::vector<BYTE>(bytes, bytes + dm->dmSize + dm->dmDriverExtra);
}

}  // namespace

LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output, DEVMODEW* input,
                         DWORD mode) {
  if (!printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return -1;
  std::vector<BYTE> driver(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, driver.data(), needed, &needed)) return -1;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(driver.data());
  if (!info->pConfigFile) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return -1;
  }
  std::vector<BYTE> stored;
  if ((mode & DM_OUT_BUFFER) && (!(mode & DM_IN_BUFFER) || !input)) {
    stored = StoredDevMode(printer, 9);
    if (stored.empty()) stored = StoredDevMode(printer, 2);
    input = stored.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(stored.data());
    mode = input ? (mode | DM_IN_BUFFER) : (mode & ~DWORD{DM_IN_BUFFER});
  }
  HMODULE config = LoadLibraryW(info->pConfigFile);
  if (!config) return -1;
  auto call = reinterpret_cast<DrvDocumentPropertiesFn>(
      reinterpret_cast<void*>(GetProcAddress(config, "DrvDocumentProperties")));
  LONG result = -1;
  DWORD error = ERROR_PROC_NOT_FOUND;
  if (call) {
    result = call(window, printer, deviceName, output, input, mode);
    error = GetLastError();
  }
  FreeLibrary(config);
  SetLastError(error);
  return result;
}

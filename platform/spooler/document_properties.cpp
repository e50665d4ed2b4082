// DocumentPropertiesW: the spooler's road to a printer driver's document
// settings, through the configuration library of the printer's driver.
#include "spooler/printer_devmode.h"

#include <vlmplat/base.h>

#include <string>
#include <vector>

using namespace vlmplat;

namespace {

using DrvDocumentPropertiesFn = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);

// The level's DEVMODE of the printer (9: the user's own, 8: the printer's
// global default), or empty. The spooler hands out only whole records.
std::vector<BYTE> StoredDevMode(HANDLE printer, DWORD level) {
  DWORD needed = 0;
  GetPrinterW(printer, level, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_9W)) return {};
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, level, info.data(), needed, &needed)) return {};
  const DEVMODEW* dm = reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode;
  if (!dm) return {};
  const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
  const BYTE* end = info.data() + info.size();
  const size_t length = size_t{dm->dmSize} + dm->dmDriverExtra;
  if (length > size_t(end - bytes)) return {};
  return std::vector<BYTE>(bytes, bytes + length);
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
  // Without settings of its own the caller gets the printer's default ones:
  // the user's printing preferences, else the printer's global default; the
  // driver takes them in as any record it is handed. Without either the
  // driver starts from its own defaults.
  std::vector<BYTE> stored;
  if (mode != 0 && (!(mode & DM_IN_BUFFER) || !input)) {
    stored = StoredDevMode(printer, 9);
    if (stored.empty()) stored = StoredDevMode(printer, 8);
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

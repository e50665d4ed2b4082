// DocumentPropertiesW: the spooler's road to a printer driver's document
// settings, through the configuration library of the printer's driver.
#include "spooler/printer_devmode.h"

#include <vlmplat/base.h>
#include <vlmplat/compstui.h>
#include <vlmplat/winddiui.h>

#include <string>
#include <vector>

using namespace vlmplat;

HMODULE vlmplat::LoadPrinterConfigLibrary(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed == 0) return nullptr;
  std::vector<BYTE> driver(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, driver.data(), needed, &needed)) return nullptr;
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(driver.data());
  if (!info->pConfigFile) {
    SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
    return nullptr;
  }
  return LoadLibraryW(info->pConfigFile);
}

namespace {

using DrvDocumentPropertiesFn = LONG (*)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);

// The spooler's sheet around a driver's, as Windows' spooler runs it: the
// driver's sheet procedure is added inside, and the sheet is captioned with
// the printer's name ("NAME Printing Preferences", "NAME Document
// Properties", "NAME Properties").
struct SpoolerSheet {
  const char* driverProc;  // DrvDocumentPropertySheets or DrvDevicePropertySheets
  LPARAM header;           // the driver's header
  HANDLE printer;
  std::u16string title;
  HMODULE config = nullptr;
};

LONG SpoolerSheetProc(PROPSHEETUI_INFO* info, LPARAM lParam) {
  if (info == nullptr) return -1;
  auto* sheet = reinterpret_cast<SpoolerSheet*>(info->Reason == PROPSHEETUI_REASON_INIT ? info->lParamInit : info->UserData);
  if (sheet == nullptr) return -1;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      info->UserData = reinterpret_cast<ULONG_PTR>(sheet);
      sheet->config = LoadPrinterConfigLibrary(sheet->printer);
      auto proc = sheet->config ? reinterpret_cast<PFNPROPSHEETUI>(
                                      reinterpret_cast<void*>(GetProcAddress(sheet->config, sheet->driverProc)))
                                : nullptr;
      if (proc == nullptr) return -1;
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW, reinterpret_cast<LPARAM>(proc),
                                   sheet->header) != 0
                 ? 1
                 : -1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* header = reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam);
      if (header == nullptr) return -1;
      header->Flags = PSUIHDRF_EXACT_PTITLE | PSUIHDRF_NOAPPLYNOW;
      header->pTitle = sheet->title.data();
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      // The driver's answer is the sheet's.
      if (const auto* r = reinterpret_cast<const SETRESULT_INFO*>(lParam)) info->Result = ULONG_PTR(r->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      if (sheet->config) FreeLibrary(sheet->config);
      sheet->config = nullptr;
      return 1;
    default: return -1;
  }
}

// Runs a spooler sheet; the result the driver reported, or -1.
LONG RunSpoolerSheet(HWND window, SpoolerSheet* sheet) {
  DWORD result = 0;
  if (CommonPropertySheetUIW(window, SpoolerSheetProc, reinterpret_cast<LPARAM>(sheet), &result) < 0) return -1;
  return LONG(result);
}

std::u16string PrinterName(HANDLE printer, LPCWSTR given) {
  if (given && given[0]) return given;
  DWORD needed = 0;
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed < sizeof(PRINTER_INFO_1W) || !GetPrinterW(printer, 1, info.data(), needed, &needed)) return u"";
  const auto* one = reinterpret_cast<const PRINTER_INFO_1W*>(info.data());
  return one->pName ? one->pName : u"";
}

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
  if (mode & DM_PROMPT) {
    // The sheet: the spooler's, holding the driver's.
    const std::u16string name = PrinterName(printer, deviceName);
    DOCUMENTPROPERTYHEADER header{WORD(sizeof(DOCUMENTPROPERTYHEADER)), 0, printer,
                                  const_cast<LPWSTR>(name.c_str()), input, output, 0, mode};
    SpoolerSheet sheet{"DrvDocumentPropertySheets", reinterpret_cast<LPARAM>(&header), printer,
                       name + ((mode & DM_USER_DEFAULT) ? u" Printing Preferences" : u" Document Properties")};
    return RunSpoolerSheet(window, &sheet);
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

BOOL PrinterPropertiesW(HWND window, HANDLE printer) {
  if (!printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const std::u16string name = PrinterName(printer, nullptr);
  // The user may change the printer when it opens for administration.
  DEVICEPROPERTYHEADER header{WORD(sizeof(DEVICEPROPERTYHEADER)), DPS_NOPERMISSION, printer,
                              const_cast<LPWSTR>(name.c_str())};
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  if (OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &admin, &defaults)) {
    header.Flags = 0;
    ClosePrinter(admin);
  }
  SpoolerSheet sheet{"DrvDevicePropertySheets", reinterpret_cast<LPARAM>(&header), printer, name + u" Properties"};
  const LONG result = RunSpoolerSheet(window, &sheet);
  if (result == CPSUI_OK) return TRUE;
  // A sheet the user closed without OK is told apart from one that could
  // not be shown (its driver library missing, say), which keeps its cause.
  if (result >= 0) SetLastError(ERROR_CANCELLED);
  else if (GetLastError() == ERROR_SUCCESS || GetLastError() == ERROR_CANCELLED) SetLastError(ERROR_CAN_NOT_COMPLETE);
  return FALSE;
}

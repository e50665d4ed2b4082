// The exports through which the spooler and applications convert and query
// settings without a property sheet, and the exports that answer fixed values.
#include <cstring>

#include "duicore.h"
#include "sheets.h"
#include "folder/driver_files.h"
#include "spool/spool.h"
#include "exports/export_guard.h"

// Modes of DrvConvertDevMode. CDM_CONVERT351 has no branch there, so it ends in
// ERROR_INVALID_PARAMETER like an unknown value.
#define CDM_CONVERT 1
#define CDM_CONVERT351 2
#define CDM_DRIVER_DEFAULT 4

namespace {

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Consumes the start preset: an "EasySetFirstOEMDev" of a whole block is
// overwritten with one zero byte, so that it starts at most one record.
void ConsumeStartPreset(LPCWSTR printerName) {
  // A second handle is opened because writing printer data needs administer access, which the
  // caller's own handle was not opened with. A user without that right fails here and the preset
  // stays as it was.
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
  if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &admin, &defaults)) return;
  DWORD needed = 0, type = 0;
  // The null buffer makes this a pure size query: ERROR_MORE_DATA says the value exists and
  // `needed` gives its length. A preset already consumed is 1 byte long, fails the comparison with
  // kOemDevSize and is not written again.
  if (GetPrinterDataW(admin, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), &type, nullptr, 0, &needed) ==
          ERROR_MORE_DATA &&
      needed == kOemDevSize) {
    BYTE zero = 0;
    SetPrinterDataW(admin, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), REG_BINARY, &zero, 1);
  }
  ClosePrinter(admin);
}

// Shared body of the two document-property exports. Mode 0 asks only for the buffer size and is
// answered before the pointers are checked, so both may be null then.
LONG UdcDocumentPropertiesCommon(HWND window, HANDLE printer, LPWSTR printerName, DEVMODEW* output,
                                 DEVMODEW* input, DWORD mode) {
  if (mode == 0) return kWireDModeSize;
  if (((mode & DM_OUT_BUFFER) && !output) || ((mode & DM_IN_BUFFER) && !input)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The fields are filled by position, and input stands before output here, the reverse of this
  // function's parameters.
  DOCUMENTPROPERTYHEADER header = {28, 0, printer, printerName, input, output, 0, mode};
  // With a prompt the sheets' own result is passed on. A negative return of the call itself means
  // `result` is not to be used.
  if (mode & DM_PROMPT) {
    DWORD result = 0;
    if (UdcCallCommonPropertySheetUI(window, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header),
                                     &result) < 0)
      return -1;
    return static_cast<LONG>(result);
  }
  return UdcDocumentPropertiesNoUI(&header);
}

}  // namespace

LONG UdcDocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header) {
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // Set before the model is checked, so a caller that passes no output learns the size even when
  // the model cannot be read.
  header->cbOut = kWireDModeSize;
  if (!header->pdmOut) return kWireDModeSize;
  if (UdcModelUnavailable()) return -1;
  // DM_UPDATE stores nothing on this road: only the sheets store.
  if (header->fMode & (DM_UPDATE | DM_COPY))
    UdcGetSettings(header->pdmOut, header->pdmIn, header->hPrinter, header->pszPrinterName,
                   DM_IN_BUFFER | DM_OUT_BUFFER);
  // Also the answer when the mode has neither flag and the output was left untouched.
  return 1;
}

// Kinds 1 and 4 ask for full access, 2 and 3 for the default access of the user; other kinds fail.
// `*out` is cleared first, so these early failures leave a null handle, which UdcClosePrinter
// accepts.
BOOL UdcOpenPrinter(LPCWSTR printerName, LONG kind, HANDLE* out) {
  if (!out) return FALSE;
  *out = nullptr;
  if (!printerName) return FALSE;
  if (kind == 1 || kind == 4) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    return OpenPrinterW(const_cast<LPWSTR>(printerName), out, &defaults);
  }
  if (kind == 2 || kind == 3) return OpenPrinterW(const_cast<LPWSTR>(printerName), out, nullptr);
  return FALSE;
}

void UdcClosePrinter(HANDLE printer) {
  if (printer) ClosePrinter(printer);
}

VLM_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, DEVMODEW* input, DEVMODEW* output, LONG* size, DWORD mode) try {
  // Only the two modes that build a record need the model; the others go on to the parameter error
  // without trying to load it.
  if ((mode == CDM_CONVERT || mode == CDM_DRIVER_DEFAULT) && UdcModelUnavailable()) return FALSE;
  if (mode == CDM_CONVERT) {
    if (!input || !output || !size) return FailWith(ERROR_INVALID_PARAMETER);
    if (*size < static_cast<LONG>(kWireDModeSize)) return FailWith(ERROR_INSUFFICIENT_BUFFER);
    HANDLE printer = nullptr;
    if (!UdcOpenPrinter(printerName, 2, &printer)) return FailWith(ERROR_INVALID_PARAMETER);
    UdcGetSettings(output, input, printer, printerName, DM_IN_BUFFER | DM_OUT_BUFFER);
    UdcClosePrinter(printer);
    *size = kWireDModeSize;
    return TRUE;
  }
  if (mode == CDM_DRIVER_DEFAULT) {
    if (!size) return FailWith(ERROR_INVALID_PARAMETER);
    // A null output counts as too small a buffer, so a caller can first ask for the size and then
    // call again.
    if (*size < static_cast<LONG>(kWireDModeSize) || !output) {
      *size = kWireDModeSize;
      return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    HANDLE printer = nullptr;
    if (!UdcOpenPrinter(printerName, 2, &printer)) return FailWith(ERROR_INVALID_PARAMETER);
    DWORD preset = 0, needed = 0;
    // A value that is missing, not DWORD-sized or zero counts as not set. The library is then
    // called before the record is built below.
    if (!UdcGetPrinterData(printer, printerName, u"SetEasySetPreset", &preset, sizeof preset, &needed) ||
        needed != sizeof preset || preset == 0) {
      if (auto fn = UiProc(vlmdrvxu::kSetEasySetPreset)) fn(printerName);
    }
    UdcGetSettings(output, nullptr, printer, printerName, DM_OUT_BUFFER);
    // Must follow UdcGetSettings: consumed earlier, the block would be gone before the record is
    // built.
    ConsumeStartPreset(printerName);
    UdcClosePrinter(printer);
    *size = kWireDModeSize;
    return TRUE;
  }
  return FailWith(ERROR_INVALID_PARAMETER);
} catch (...) {
  return ExportFailure(FALSE);
}

// Builds a full record for the query and hands its three parts to VLMDRVXU. The result stays -1
// (0xFFFFFFFF to the caller) when the settings fail or the export is missing.
VLM_EXPORT DWORD DrvDeviceCapabilities(HANDLE printer, LPWSTR deviceName, WORD index, void* output,
                                       DEVMODEW* devmode) try {
  if (UdcModelUnavailable()) return static_cast<DWORD>(-1);
  auto* record = static_cast<FullDMode*>(GlobalAlloc(GPTR, sizeof(FullDMode)));
  if (!record) return static_cast<DWORD>(-1);
  LONG result = -1;
  if (UdcGetSettings(record, devmode, printer, deviceName, DM_IN_BUFFER | DM_FULL_RECORD)) {
    if (auto fn = UiProc(vlmdrvxu::kPrc_DeviceCapabilities)) {
      // Set after UdcGetSettings, which fills the whole record. The cast to 32 bits loses nothing,
      // since Windows handles have only 32 significant bits.
      record->oemdev.hPrinter = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(printer));
      result = fn(&record->dm, &record->oemdev, &record->devDMode, 0, index, output, nullptr);
    }
  }
  GlobalFree(record);
  return static_cast<DWORD>(result);
} catch (...) {
  return ExportFailure(static_cast<DWORD>(-1));
}

VLM_EXPORT LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR printerName, DEVMODEW* output,
                                      DEVMODEW* input, DWORD mode) try {
  return UdcDocumentPropertiesCommon(window, printer, printerName, output, input, mode);
} catch (...) {
  return ExportFailure(LONG{-1});
}

VLM_EXPORT LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR printerName, DEVMODEW* output,
                                              DEVMODEW* input) try {
  // DM_COPY is the same bit as DM_OUT_BUFFER, so a null output is refused with -1. DM_IN_BUFFER is
  // not set: the mode is 2 | 4 | 0x10 = 0x16, without 8, and a null input passes.
  return UdcDocumentPropertiesCommon(window, printer, printerName, output, input, DM_COPY | DM_PROMPT | DM_ADVANCED);
} catch (...) {
  return ExportFailure(LONG{-1});
}

VLM_EXPORT BOOL PrinterProperties(HWND window, HANDLE printer) try {
  DEVICEPROPERTYHEADER header = {12, 0, printer, nullptr};
  // The right to change the printer, probed by writing to it.
  DWORD one = 1;
  // A failed write does not end the call: the sheets still open, with DPS_NOPERMISSION telling
  // them that the user may not change the printer.
  if (SetPrinterDataW(printer, const_cast<LPWSTR>(u"Permission"), REG_DWORD, reinterpret_cast<LPBYTE>(&one),
                      sizeof one) != ERROR_SUCCESS)
    header.Flags |= DPS_NOPERMISSION;
  DWORD result = 0;
  if (UdcCallCommonPropertySheetUI(window, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result) < 0)
    return FALSE;
  return result != 0;
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT void ReadRegDMode(LPVOID, LPVOID, LPVOID) {}

VLM_EXPORT LONG SetChildInfo(LPVOID) { return 0; }

VLM_EXPORT BOOL DrvDriverEvent(DWORD, DWORD, LPBYTE, LPARAM) { return TRUE; }

VLM_EXPORT BOOL DevQueryPrintEx(LPVOID) { return TRUE; }

// TRUE lets the job print; the zero resource identifier means there is no reason text to show.
VLM_EXPORT BOOL DevQueryPrint(HANDLE, DEVMODEW*, DWORD* resourceId) {
  if (resourceId) *resourceId = 0;
  return TRUE;
}

VLM_EXPORT BOOL DrvQueryColorProfile(HANDLE, DEVMODEW*, ULONG, LPVOID, ULONG*, DWORD*) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

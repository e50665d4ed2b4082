// Printer events and the driver upgrade: the first-time set-up of a printer
// (also run by the first printer sheet), the "InitializeData" mark that
// remembers it, stored with it, and the printer-wide block of a fresh default
// record (a printer initialised again keeps the block it has).
#include <vlmplat/tempfile.h>

#include <cstring>
#include <string>

#include "cipher/secure.h"
#include "duicore.h"
#include "model/switches.h"
#include "sheets.h"
#include "spool/port_address.h"
#include "spool/private_devmode.h"
#include "spool/spool.h"
#include "store/store.h"
#include "exports/export_guard.h"

namespace {

constexpr char16_t kInitializeData[] = u"InitializeData";
constexpr char16_t kDriverApiProc[] = u"DriverAPI_DDAProc";
constexpr char16_t kDriverApiProcValue[] = u"@*Sub*(DAPIIFNM).DLL";
constexpr char16_t kDriverApiLibrary[] = u"VLMDrvAPIIF.DLL";

bool DapiPrintSupport() { return Dui().desc && Dui().desc->DAPI_PrintSupport != 0; }

// The device query at initialisation: only when the record acquires its
// options automatically and the device-API side of VLMDRVXU is there.
void UdcPrinterEventBidiInit(FullDMode* record, HANDLE printer, LPCWSTR printerName, bool store) {
  const DuiState& s = Dui();
  if (!record->devDMode.devOption.AutoAcquisition || !s.qapiComCreate || !s.qapiComDelete ||
      !s.bidiPrinterEventInitialize)
    return;
  QapiComRecord* session = s.qapiComCreate();
  LONG result = s.bidiPrinterEventInitialize(printer, printerName, session, &record->oemdev,
                                             &record->devDMode.devOption);
  if (result == 0 && store) {
    HANDLE admin = nullptr;
    if (UdcOpenPrinter(printerName, 1, &admin)) {
      UdcWritePrivateDevMode(record, admin, printerName);
      UdcClosePrinter(admin);
    }
  }
  s.qapiComDelete(session);
}

}  // namespace

BOOL UdcSaveDeviceAddress(LPCWSTR printerName) {
  HANDLE printer = nullptr;
  if (!UdcOpenPrinter(printerName, 1, &printer)) return FALSE;
  const BOOL stored = StoreDeviceAddress(printer);
  UdcClosePrinter(printer);
  return stored;
}

namespace {

// What a path names, without following a link: a regular file (with its
// last-write time), nothing, or something else (a link, a folder, a device
// or pipe) that is never read or replaced.
enum class Entry { File, Missing, Other };

Entry Inspect(LPCWSTR path, FILETIME* written) {
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_FILE_NOT_FOUND ? Entry::Missing : Entry::Other;
  if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return Entry::Other;
  // A handle without access only tells what the file is and when it was
  // written: opening it never waits for a pipe's other end.
  HANDLE file = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Entry::Other;
  const bool regular = GetFileType(file) == FILE_TYPE_DISK && GetFileTime(file, nullptr, nullptr, written);
  CloseHandle(file);
  return regular ? Entry::File : Entry::Other;
}

bool PlainFileName(LPCWSTR name) {
  if (!name || !name[0] || lstrcmpW(name, u".") == 0 || lstrcmpW(name, u"..") == 0) return false;
  for (LPCWSTR c = name; *c; ++c)
    if (*c == u'\\' || *c == u'/' || *c == u':') return false;
  return true;
}

}  // namespace

BOOL UdcCopyDllToSystemDir(HMODULE module, LPCWSTR fileName) {
  WCHAR source[MAX_PATH], system[MAX_PATH];
  if (!PlainFileName(fileName) || !ModuleSiblingPath(module, fileName, source)) return FALSE;
  FILETIME sourceTime{}, targetTime{};
  if (Inspect(source, &sourceTime) != Entry::File) return FALSE;
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return FALSE;
  std::u16string folder(system, length);
  if (folder.back() != u'\\') folder += u'\\';
  const std::u16string target = folder + fileName;
  if (target.size() >= MAX_PATH) return FALSE;
  switch (Inspect(target.c_str(), &targetTime)) {
    case Entry::Other: return FALSE;
    case Entry::File:
      if (CompareFileTime(&sourceTime, &targetTime) < 0) return TRUE;
      break;
    case Entry::Missing: break;
  }
  // The copy is made beside the target under a fresh temporary name and
  // then put in its place in one step: a program that loads the library
  // meanwhile finds the old one or the new one, never a part of it, and a
  // failed copy leaves the old one. The new file is made afresh, never
  // through a link, and what a crashed copy left goes with the sweep of
  // such files.
  WCHAR temporary[MAX_PATH];
  HANDLE made = VlmCreateTempFileBesideW(target.c_str(), u"dll", temporary);
  if (made == INVALID_HANDLE_VALUE) return FALSE;
  CloseHandle(made);
  if (!CopyFileW(source, temporary, FALSE) || !MoveFileExW(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    DeleteFileW(temporary);
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

DWORD UdcGetInitializeData(LPCWSTR printerName) {
  HANDLE printer = nullptr;
  if (!UdcOpenPrinter(printerName, 1, &printer)) return 1;
  DWORD value = 0, type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, const_cast<LPWSTR>(kInitializeData), &type, reinterpret_cast<LPBYTE>(&value),
                             sizeof value, &needed);
  if (rc == ERROR_FILE_NOT_FOUND) {
    DWORD zero = 0;
    SetPrinterDataW(printer, const_cast<LPWSTR>(kInitializeData), REG_DWORD, reinterpret_cast<LPBYTE>(&zero),
                    sizeof zero);
    rc = GetPrinterDataW(printer, const_cast<LPWSTR>(kInitializeData), &type, reinterpret_cast<LPBYTE>(&value),
                         sizeof value, &needed);
  }
  UdcClosePrinter(printer);
  if (rc != ERROR_SUCCESS || needed != sizeof value) return 1;
  return value;
}

BOOL UdcSetInitializeData(LPCWSTR printerName, DWORD flag) {
  HANDLE printer = nullptr;
  if (!UdcOpenPrinter(printerName, 1, &printer)) return FALSE;
  DWORD value = flag ? 1 : 0;
  BOOL ok = SetPrinterDataW(printer, const_cast<LPWSTR>(kInitializeData), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                            sizeof value) == ERROR_SUCCESS;
  UdcClosePrinter(printer);
  return ok;
}

VLM_EXPORT BOOL _UduPrinterEventInitialize(LPCWSTR printerName) try {
  // The device is asked first, with nothing of the store held: a slow device
  // keeps no other process from the system root. What the initialisation
  // sets up is then stored as one store transaction, with what the device
  // reported and the "InitializeData" mark: all of it or, when a write fails
  // (FALSE with its cause), none.
  HANDLE printer = nullptr;
  const bool opened = UdcOpenPrinter(printerName, 1, &printer) != FALSE;
  auto* record = opened ? static_cast<FullDMode*>(GlobalAlloc(GPTR, sizeof(FullDMode))) : nullptr;
  DevDMode asked{};  // the block the device was asked from
  if (record) {
    UdcResetDMode(record, printer, printerName);
    // A printer initialised again (its driver installed anew, the event sent
    // again) keeps its printer-wide block: the switches and choices of its
    // administrator stay, and the device's answer below refreshes what the
    // device reports. Only a printer without one starts from the defaults.
    DevDMode stored;
    if (UdcReadPrinterWideBlock(printer, &stored)) record->devDMode = stored;
    asked = record->devDMode;
    // The device is asked with the user's stored credentials: its encryption
    // key is handed out only after a login. They stay in this record's
    // settings block, which is not stored (only the printer-wide block is).
    if (auto load = UiProc(vlmdrvxu::kAuthReg_LoadUserSettings))
      load(printer, RegistryVendorName, &record->oemdev, Dui().desc, &record->devDMode.devOption,
           UdcInstalledOptions());
    UdcPrinterEventBidiInit(record, printer, printerName, false);
  }
  StoreTransaction store;
  bool stored = store.open();
  if (stored) {
    UdcSaveDeviceAddress(printerName);
    if (UdcGetUiProcModule()) {
      if (auto watermarks = UiProc(vlmdrvxu::kPrc_RegDefWMarkW)) watermarks(printerName);
      if (auto presets = UiProc(vlmdrvxu::kSetEasySetPreset)) presets(printerName);
      if (auto keys = UiProc(vlmdrvxu::kSetUIAesKeyInfo)) {
        HANDLE admin = nullptr;
        if (UdcOpenPrinter(printerName, 1, &admin)) {
          keys(admin);
          UdcClosePrinter(admin);
        }
      }
    }
    // Into the block as it is stored now: an administrator's change made
    // while the device was asked stays.
    if (record) StoreDeviceAnswersInPrinterBlock(printer, asked, record->devDMode.devOption);
    if (opened && UdcOsVersion() == 102) {
      const char16_t value[] = u"VLMDRVXY";
      SetPrinterDataW(printer, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), REG_SZ,
                      reinterpret_cast<LPBYTE>(const_cast<char16_t*>(value)), 16);
    }
    if (opened && DapiPrintSupport()) {
      UdcCopyDllToSystemDir(Dui().module, kDriverApiLibrary);
      SetPrinterDataW(printer, const_cast<LPWSTR>(kDriverApiProc), REG_SZ,
                      reinterpret_cast<LPBYTE>(const_cast<char16_t*>(kDriverApiProcValue)),
                      sizeof kDriverApiProcValue);
    }
    UdcSetInitializeData(printerName, 1);
    stored = store.Commit().PassOn();
  }
  const DWORD error = GetLastError();
  SecureZero(&asked, sizeof asked);
  if (record) {
    SecureZero(record, sizeof *record);
    GlobalFree(record);
  }
  if (opened) UdcClosePrinter(printer);
  SetLastError(error);
  return stored ? TRUE : FALSE;
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvPrinterEvent(LPWSTR printerName, INT event, DWORD /*flags*/, LPARAM /*lParam*/) try {
  switch (event) {
    case PRINTER_EVENT_INITIALIZE: return _UduPrinterEventInitialize(printerName);
    case PRINTER_EVENT_CACHE_REFRESH:
      if (DapiPrintSupport()) UdcCopyDllToSystemDir(Dui().module, kDriverApiLibrary);
      return TRUE;
    case PRINTER_EVENT_ADD_CONNECTION:
    case PRINTER_EVENT_DELETE_CONNECTION:
    case PRINTER_EVENT_CACHE_DELETE: return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvUpgradePrinter(DWORD level, LPBYTE info) {
  if (DapiPrintSupport()) UdcCopyDllToSystemDir(Dui().module, kDriverApiLibrary);
  if (level == 1 && info) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The driver package as its setup information installs it: the files of one
// driver folder in their roles in the printer driver's install record. Hosts
// and test fixtures install it before they add a printer of the driver.
#pragma once

#include <vlmplat/spooler.h>
#include <vlmplat/winddiui.h>

#include <string>

#include "exports/vlmdrvxc.h"
#include "store/store.h"

// Installs (or refreshes) the driver `driverName` with the files of `folder`.
inline BOOL InstallDriverPackage(LPCWSTR driverName, LPCWSTR folder) {
  if (!driverName || !folder) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string base(folder);
  for (auto& c : base)
    if (c == u'/') c = u'\\';
  while (base.size() > 1 && base.back() == u'\\') base.pop_back();
  auto path = [&](const char16_t* file) { return base + u"\\" + file; };
  std::u16string name(driverName), driver = path(u"VLMDRVXX.DLL"), data = path(u"VLMDRVXD.VPD"),
      config = path(u"VLMDRVXC.DLL"), help = path(u"VLMDRVX_.CHM"), raw = u"RAW";
  // Each name keeps its terminator; the literal's own terminator ends the list.
  static const char16_t kDependent[] =
      u"VLMDRVXU.DLL\0VLMDRVXJ.DLL\0VLMDRVXF.DLL\0VLMDRVXS.DLL\0VLMDRVXR.DLL\0VLMDRVXC.VPD\0VLMDRVXM.VPD\0"
      u"VLMDRVX_.VPD\0";
  std::u16string dependent(kDependent, sizeof kDependent / sizeof(char16_t));
  DRIVER_INFO_3W info{3,           name.data(), nullptr,          driver.data(), data.data(), config.data(),
                      help.data(), dependent.data(), nullptr, raw.data()};
  return AddPrinterDriverW(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
}

// For a printer added before its driver had an install record (a system root
// of an older build): installs the driver package of `folder` under the
// printer's driver name when the printer's driver has no record. True when the
// record exists afterwards.
inline BOOL KeepDriverPackage(HANDLE printer, LPCWSTR driverName, LPCWSTR folder) {
  DWORD needed = 0;
  if (GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_UNKNOWN_PRINTER_DRIVER)
    return TRUE;
  return InstallDriverPackage(driverName, folder);
}

// Installs the driver package of `folder` under the setup's driver name, then
// adds the printer.
inline BOOL AddPrinterWithDriverPackage(const VlmPrinterSetup& setup, LPCWSTR folder) {
  return InstallDriverPackage(setup.driverName, folder) && VlmAddPrinter(&setup);
}

// What the spooler does once a printer is added: it hands the printer's
// configuration library the initialisation event, in which the driver sets
// the printer up (its printer-wide block, the model's built-in watermarks,
// the preset favourites, the key material). The library of `folder` is loaded
// for the call only. FALSE when it cannot be loaded or refuses the event.
inline BOOL SendPrinterInitializeEvent(LPCWSTR printerName, LPCWSTR folder) {
  if (!printerName || !folder) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HMODULE module = LoadLibraryW((std::u16string(folder) + u"/VLMDRVXC.DLL").c_str());
  if (!module) return FALSE;
  auto event = BindExport(module, vlmdrvxc::kDrvPrinterEvent);
  std::u16string name(printerName);
  const BOOL ok = event && event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
  const DWORD error = GetLastError();
  FreeLibrary(module);
  if (!ok) SetLastError(error);
  return ok;
}

// A printer added from the printers folder: the driver package, the printer,
// then the initialisation event the spooler sends, as one store transaction.
// Another host adding the same printer at the same moment (eight jobs on a
// new system root) waits for it and finds the printer there, set up whole
// (ERROR_PRINTER_ALREADY_EXISTS); none sees a printer its event has not set
// up yet, and a failure midway leaves no printer.
inline BOOL AddPrinterAsInstalled(const VlmPrinterSetup& setup, LPCWSTR folder) {
  StoreTransaction store;
  if (!store.open()) return FALSE;
  if (!AddPrinterWithDriverPackage(setup, folder) || !SendPrinterInitializeEvent(setup.printerName, folder))
    return FALSE;
  return store.Commit().PassOn();
}

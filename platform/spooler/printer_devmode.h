// The printer's default DEVMODE (kept beside the printer in the database) and
// the PRINTER_INFO levels 4 and 5, for GetPrinterW.
#pragma once

#include "spooler/spooler_internal.h"

namespace vlmplat {

// The stored default DEVMODE of a printer, empty when it has none.
std::string PrinterDefaultDevMode(DbSession& s, int64_t printerId);
// The calling user's own default DEVMODE of the printer (level 9), empty when
// none; storing it (null clears it). No database session may be held.
std::string UserDevMode(const std::u16string& printerName);
BOOL SetUserDevMode(HANDLE printer, const DEVMODEW* dm);
// PRINTER_INFO_4W and PRINTER_INFO_5W of a printer into a caller's buffer.
BOOL GetPrinterInfo4Or5(const PrinterRow& row, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);

// Adds (or removes, with its "DsDriver" key) the machine's registry key of a
// local printer, HKEY_LOCAL_MACHINE\System\CurrentControlSet\Control\Print\Printers\<name>,
// by which a printer of this machine is told from a connection.
void RegisterLocalPrinterKey(const std::u16string& name, bool add);
// That key's path below HKEY_LOCAL_MACHINE.
std::u16string LocalPrinterKeyPath(const std::u16string& name);

// The configuration library of the printer's driver (its file from the
// driver record), or null with the last error set (document_properties.cpp).
HMODULE LoadPrinterConfigLibrary(HANDLE printer);
// SetPrinterW level 7 (publishing.cpp).
BOOL SetPrinterPublishing(HANDLE printer, const PRINTER_INFO_7W* info);

}  // namespace vlmplat

// State shared by the spooler's files: open printer handles and the printer
// record they name.
#pragma once

#include "registry/database.h"

#include <vlmplat/spooler.h>

#include <string>

namespace vlmplat {

struct OpenPrinterState {
  int64_t id;
  uint64_t generation;
  ACCESS_MASK access;
  std::u16string xcvPort;  // a port monitor's data handle (id 0) names its port
  std::u16string xcvMonitor;  // and the monitor that keeps it
};

struct PrinterRow {
  int64_t id = 0;
  std::u16string name, driver, port;
  DWORD attributes = 0;
};

// The printer a handle names (ERROR_INVALID_HANDLE for an unknown or stale
// handle, or one whose printer was deleted), with the handle's access.
DWORD ResolvePrinter(DbSession& s, HANDLE printer, PrinterRow* row, ACCESS_MASK* access);

HANDLE AddXcvHandle(const std::u16string& port, const std::u16string& monitor, ACCESS_MASK access);
bool IsUserAdmin();
// The port an Xcv handle names and its monitor; false for any other handle.
bool XcvHandlePort(HANDLE handle, std::u16string* port, std::u16string* monitor);
// Opens "[\\server\],XcvPort <port>" names; false when `name` is not one.
// Otherwise the result of the open, with the last error set on failure.
bool OpenXcvName(const std::u16string& name, ACCESS_MASK access, HANDLE* out, BOOL* result);

}  // namespace vlmplat

// State shared by the spooler's files: open printer handles and the printer
// record they name.
#pragma once

#include "registry/database.h"

#include <vlmplat/spooler.h>

namespace vlmplat {

struct OpenPrinterState {
  int64_t id;
  uint64_t generation;
  ACCESS_MASK access;
};

struct PrinterRow {
  int64_t id = 0;
  std::u16string name, driver, port;
  DWORD attributes = 0;
};

// The printer a handle names (ERROR_INVALID_HANDLE for an unknown or stale
// handle, or one whose printer was deleted), with the handle's access.
DWORD ResolvePrinter(DbSession& s, HANDLE printer, PrinterRow* row, ACCESS_MASK* access);

}  // namespace vlmplat

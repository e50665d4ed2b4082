// State shared by the spooler's files: open printer handles and the printer
// record they name.
#pragma once

#include "registry/database.h"

#include <vlmplat/spooler.h>

#include <cstring>
#include <string>

namespace vlmplat {

// The strings of an enumeration's records, packed from the end of the
// caller's block while the records fill it from the start.
class TailStrings {
 public:
  TailStrings(LPBYTE buffer, size_t size) : buffer_(buffer), tail_(size) {}
  LPWSTR Place(const std::u16string& text) {
    tail_ -= (text.size() + 1) * sizeof(char16_t);
    std::memcpy(buffer_ + tail_, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return reinterpret_cast<LPWSTR>(buffer_ + tail_);
  }

 private:
  LPBYTE buffer_;
  size_t tail_;
};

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

// Whether a port of that name exists: a local port or one a monitor keeps.
bool PortExists(const std::u16string& name);

HANDLE AddXcvHandle(const std::u16string& port, const std::u16string& monitor, ACCESS_MASK access);
bool IsUserAdmin();
// The port an Xcv handle names and its monitor; false for any other handle.
bool XcvHandlePort(HANDLE handle, std::u16string* port, std::u16string* monitor);
// Opens "[\\server\],XcvPort <port>" names; false when `name` is not one.
// Otherwise the result of the open, with the last error set on failure.
bool OpenXcvName(const std::u16string& name, ACCESS_MASK access, HANDLE* out, BOOL* result);

}  // namespace vlmplat

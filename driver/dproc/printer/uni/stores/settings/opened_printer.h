// A printer opened by name with default access for one call, closed with the
// object; the settings reset and the merge read its data and forms through it.
#pragma once

#include <vlmplat/windows.h>

#include <cstring>
#include <memory>

class OpenedPrinter {
 public:
  // No printer (get() null) for a null, empty or overlong name, or when the
  // printer cannot be opened.
  explicit OpenedPrinter(LPCWSTR name) {
    if (!name || !name[0]) return;
    int n = lstrlenW(name);
    if (n > 1024) return;
    // OpenPrinterW takes a writable name.
    std::unique_ptr<WCHAR[]> copy(new WCHAR[n + 1]);
    std::memcpy(copy.get(), name, (n + 1) * sizeof(WCHAR));
    HANDLE h = nullptr;
    if (OpenPrinterW(copy.get(), &h, nullptr) && h) handle_ = h;
  }
  ~OpenedPrinter() {
    if (handle_) ClosePrinter(handle_);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

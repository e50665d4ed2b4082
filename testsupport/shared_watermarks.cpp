#include "testsupport/shared_watermarks.h"

#include <vlmplat/windows.h>

namespace vlmtest {

bool ListNoSharedWatermarks(const std::u16string& printer) {
  std::u16string name = printer;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE handle = nullptr;
  if (!OpenPrinterW(name.data(), &handle, &all)) return false;
  DWORD count = 0;
  WCHAR countName[] = u"WMInfoCnt";
  const bool ok =
      SetPrinterDataW(handle, countName, REG_DWORD, reinterpret_cast<LPBYTE>(&count), sizeof count) == ERROR_SUCCESS;
  ClosePrinter(handle);
  return ok;
}

}  // namespace vlmtest

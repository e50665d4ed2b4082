// A printer driver install record for the spooler tests: a driver's three
// required files in one folder, installed before a printer of it is added.
#pragma once

#include <vlmplat/spooler.h>

#include <string>

namespace spoolertest {

inline BOOL InstallDriver(const std::u16string& name, const std::u16string& folder) {
  std::u16string n = name, driver = folder + u"/QXDRV.DLL", data = folder + u"/QXDATA.BIN",
                 config = folder + u"/QXUI.DLL";
  DRIVER_INFO_2W info{3, n.data(), nullptr, driver.data(), data.data(), config.data()};
  return AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
}

}  // namespace spoolertest

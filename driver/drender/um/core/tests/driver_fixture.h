// The core library loaded from a copy of the build's driver folder, with a
// printer installed on that copy: the DEVMODEs come from the printer-interface
// library as applications obtain them, and DrvEnablePDEV runs as GDI calls it.
#pragma once

#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exports/vlmdrvxc.h"
#include "exports/vlmdrvxx.h"
#include "records/fulldmode.h"
#include "spool/driver_package.h"
#include "testsupport/sysroot.h"

namespace coretest {


class DriverFolderTest : public ::testing::Test {
 protected:
  explicit DriverFolderTest(const char16_t* printerName) : printerName_(printerName) {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR)) {
      if (!e.is_regular_file()) continue;
      fs::copy_file(e.path(), fs::path(folder.path()) / e.path().filename(), fs::copy_options::overwrite_existing);
    }
  }
  void TearDown() override {
    if (printer != nullptr) ClosePrinter(printer);
    if (core != nullptr) FreeLibrary(core);
    if (ui != nullptr) FreeLibrary(ui);
  }

  std::u16string DriverFile(const char* name) const { return vlmtest::U16(folder.file(name)); }

  // Installs the printer on the copied folder and opens it.
  void InstallPrinter() {
    std::u16string driverFolder = vlmtest::U16(folder.path());
    VlmPrinterSetup setup{printerName_, u"QX380-2 Series", u"IP_192.0.2.10", 0};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, driverFolder.c_str()));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printerName_), &printer, nullptr));
  }
  // Loads the libraries from the folder (after a test has changed its files).
  void LoadDriver() {
    ui = LoadLibraryW(DriverFile("VLMDRVXC.DLL").c_str());
    ASSERT_NE(ui, nullptr);
    core = LoadLibraryW(DriverFile("VLMDRVXX.DLL").c_str());
    ASSERT_NE(core, nullptr);
    auto query = BindExport(core, vlmdrvxx::kQueryFunctionTblPtr);
    ASSERT_NE(query, nullptr);
    table.resize(32);
    ASSERT_EQ(query(table.data(), 32), 32u);
  }

  template <typename Pfn>
  Pfn Hook(vlmdrvxx::DdiHook<Pfn> hook) {
    return vlmdrvxx::FindHook(table.data(), static_cast<ULONG>(table.size()), hook);
  }
  // The driver's default DEVMODE as applications obtain it.
  std::vector<BYTE> DefaultDevmode() {
    std::vector<BYTE> out(kFullDModeSize, 0);
    LONG size = kWireDModeSize;
    auto convert = BindExport(ui, vlmdrvxc::kDrvConvertDevMode);
    EXPECT_NE(convert, nullptr);
    if (convert != nullptr) {
      EXPECT_TRUE(
          convert(const_cast<LPWSTR>(printerName_), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4));
    }
    return out;
  }
  // DrvEnablePDEV on the open printer, as GDI calls it for a new device.
  DHPDEV EnablePdev(DEVMODEW* dm, HDEV hdev, GDIINFO* gdi, DEVINFO* devinfo) {
    return Hook(vlmdrvxx::kDrvEnablePDEV)(dm, const_cast<LPWSTR>(u"IP_192.0.2.10"), 0, nullptr,
                                                  sizeof *gdi, reinterpret_cast<ULONG*>(gdi), sizeof *devinfo,
                                                  devinfo, hdev, const_cast<LPWSTR>(printerName_), printer);
  }

  vlmtest::TempSysRoot root;
  vlmtest::TempDir folder;
  HANDLE printer = nullptr;
  HMODULE ui = nullptr;
  HMODULE core = nullptr;
  std::vector<DRVFN> table;

 private:
  const char16_t* printerName_;
};

}  // namespace coretest

// Small description files compiled by the product's own compiler, the model
// record the UI library builds from one, and printers of the simulated
// machine, for the tests of the driver libraries.
#pragma once

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "spool/driver_package.h"
#include "testsupport/sysroot.h"
#include "vpdc/vpdc.h"

namespace drvtest {

// Compiles `source` into folder/VLMDRVXD.VPD and returns its path. With
// `withListKinds` the record kinds of the sample model come first. The
// source counts as `anchorName` in the sample model's folder, so its
// includes resolve there.
inline std::string CompileModel(const vlmtest::TempDir& folder, const std::string& source, const char* anchorName,
                                bool withListKinds = true) {
  std::string text = withListKinds ? "include \"list_kinds.vpds\"\n" + source : source;
  std::string anchor = std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/" + anchorName;
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(vpdc::Compile(text, anchor, bytes, error)) << error;
  std::string path = folder.file("VLMDRVXD.VPD");
  EXPECT_TRUE(vpdc::WriteBinaryFile(path, bytes, error)) << error;
  return path;
}

// An open description file with the model record the UI library builds.
struct OpenModel {
  DataFile* file = nullptr;
  DeviceDescription* desc = nullptr;
  std::u16string path;

  explicit OpenModel(const std::string& hostPath) : path(vlmtest::U16(hostPath)) {
    file = DataFile_OpenW(path.c_str());
    EXPECT_NE(file, nullptr) << hostPath;
    desc = CreateDeviceDescription(file, ModelReader::UiLibrary);
  }
  ~OpenModel() {
    DestroyDeviceDescription(desc);
    if (file) DataFile_Close(file);
  }
  OpenModel(const OpenModel&) = delete;
  OpenModel& operator=(const OpenModel&) = delete;
};

// Adds a printer of the simulated machine whose driver folder is `folder`.
inline void AddPrinter(const char16_t* name, const std::string& folder, const char16_t* driver = u"QX380-2 Series") {
  std::u16string folder16 = vlmtest::U16(folder);
  VlmPrinterSetup setup = {name, driver, u"IP_192.0.2.10", 0};
  ASSERT_TRUE(AddPrinterWithDriverPackage(setup, folder16.c_str()));
}

// Opens the printer with administer rights (a test failure when it cannot).
inline HANDLE OpenAdmin(const char16_t* printer) {
  WCHAR name[64];
  lstrcpynW(name, printer, 64);
  PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(name, &h, &defaults));
  return h;
}

}  // namespace drvtest

// Small description files for the settings tests: built from text with the
// compiler library (the record kinds of the sample model are included) and
// loaded the way the library's start-up loads them.
#pragma once

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "testsupport/sysroot.h"
#include "vpdc/vpdc.h"

namespace settings_test {

// Compiles `source` (record kinds of the sample model available) into
// folder/VLMDRVXD.VPD and returns the path.
inline std::string CompileDescription(const vlmtest::TempDir& folder, const std::string& source) {
  std::string text = "include \"list_kinds.vpds\"\n" + source;
  std::string anchor = std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/settings_test.vpds";
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(vpdc::Compile(text, anchor, bytes, error)) << error;
  std::string path = folder.file("VLMDRVXD.VPD");
  EXPECT_TRUE(vpdc::WriteBinaryFile(path, bytes, error)) << error;
  return path;
}

// An open description file with its model record.
struct LoadedModel {
  DataFile* file = nullptr;
  DeviceDescription* desc = nullptr;
  std::u16string path;

  explicit LoadedModel(const std::string& hostPath) : path(vlmtest::U16(hostPath)) {
    file = DataFile_OpenW(path.c_str());
    EXPECT_NE(file, nullptr);
    desc = CreateDeviceDescription(file, ModelReader::UiLibrary);
  }
  ~LoadedModel() {
    DestroyDeviceDescription(desc);
    if (file) DataFile_Close(file);
  }
  LoadedModel(const LoadedModel&) = delete;
  LoadedModel& operator=(const LoadedModel&) = delete;
};

// A metric locale outside any paper's country list, so tests choose their papers.
inline void SetLocale(int country, int measure) {
  VlmLocaleSettings locale;
  VlmGetLocaleSettings(&locale);
  locale.countryCode = country;
  locale.measureSystem = measure;
  VlmSetLocaleSettings(&locale);
}

}  // namespace settings_test

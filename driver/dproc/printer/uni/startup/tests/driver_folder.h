// A temporary driver folder holding copies of chosen files of the build's
// driver folder (or of a stand-in variant), so each test decides which
// libraries and description files lie beside VLMDRVXU.DLL.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include <vlmplat/base.h>

#include "testsupport/sysroot.h"

namespace uitest {

// Folders of the build with the stand-ins that lack some exports.
inline const std::string kDriverDir = VLM_TEST_DRIVER_DIR;
inline const std::string kPartialDir = VLM_TEST_PARTIAL_DIR;

class DriverFolder {
 public:
  explicit DriverFolder(std::initializer_list<const char*> files = {}) {
    for (const char* name : files) Add(name);
  }
  // Copies `name` from `from` (the build's driver folder by default).
  void Add(const std::string& name, const std::string& from = kDriverDir) {
    std::error_code error;
    std::filesystem::copy_file(from + "/" + name, dir_.file(name),
                               std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << "cannot copy " << from << "/" << name << ": " << error.message();
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream out(dir_.file(name), std::ios::binary);
    out << text;
  }
  std::u16string Path(const std::string& name) const { return vlmtest::U16(dir_.file(name)); }
  const std::string& path() const { return dir_.path(); }

 private:
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
};

// Whether a library of the folder is still loaded in the process.
inline bool IsLoaded(const DriverFolder& folder, const std::string& name) {
  return GetModuleHandleW(folder.Path(name).c_str()) != nullptr;
}

}  // namespace uitest

// Description files for the tests, built from source text by the compiler.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "datafile/datafile.h"
#include "testsupport/sysroot.h"
#include "vpdc/vpdc.h"

namespace loctest {

// Compiles `source` into `path`; fails the test on a compile error.
inline void Compile(const std::string& source, const std::string& path) {
  std::string error;
  ASSERT_TRUE(vpdc::CompileToFile(source, path, error)) << error;
}

// One open description file built from text.
class Vpd {
 public:
  explicit Vpd(const std::string& source) {
    Compile(source, dir_.file("VLMDRVXD.VPD"));
    file_ = DataFile_OpenW(reinterpret_cast<LPCWSTR>(vlmtest::U16(dir_.file("VLMDRVXD.VPD")).c_str()));
  }
  ~Vpd() {
    if (file_) DataFile_Close(file_);
  }
  DataFile* get() const { return file_; }
  const vlmtest::TempDir& dir() const { return dir_; }

 private:
  vlmtest::TempDir dir_;
  DataFile* file_ = nullptr;
};

inline std::string U8(const WCHAR* text) { return vlmtest::U8(std::u16string(text)); }

}  // namespace loctest

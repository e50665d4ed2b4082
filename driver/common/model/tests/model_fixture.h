// Builds model records from description sources compiled by the product's
// own compiler, for the model tests.
#pragma once

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "testsupport/sysroot.h"
#include "vpdc/vpdc.h"

#include <gtest/gtest.h>
#include <vlmplat/base.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace modeltest {

struct RecordDeleter {
  void operator()(DeviceDescription* d) const { DestroyDeviceDescription(d); }
};
using Record = std::unique_ptr<DeviceDescription, RecordDeleter>;

// Record kinds that the small sources below use.
inline const char* const kRecordKinds = R"(
record machine_record 40
  name       0  char[32]
  itemCount  32 u32
  items      36 ref
end
record machine_item 160
  key    0  char[32]
  value  32 char[128]
end
record country_record 8
  code 0 u32
end
)";

inline std::vector<uint8_t> Compile(const std::string& source) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(vpdc::Compile(source, "test.vpds", bytes, error)) << error << "\nsource:\n" << source;
  return bytes;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The offset of an entry in compiled bytes (the reader's own lookup).
inline DWORD EntryOffset(const std::vector<uint8_t>& bytes, const char* name) {
  vlmtest::TempDir dir;
  WriteFile(dir.file("probe.vpd"), bytes);
  DataFile* file = DataFile_OpenW(reinterpret_cast<LPCWSTR>(vlmtest::U16(dir.file("probe.vpd")).c_str()));
  if (file == nullptr) return 0;
  DWORD offset = DataFile_FindEntry(file, name);
  DataFile_Close(file);
  return offset;
}

inline void PatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  ASSERT_LE(offset + 4, bytes.size());
  std::memcpy(bytes.data() + offset, &value, 4);
}

// Builds the record from file bytes as the given library would.
inline Record BuildFromBytes(const std::vector<uint8_t>& bytes, ModelReader reader = ModelReader::UiLibrary) {
  vlmtest::TempDir dir;
  std::string path = dir.file("VLMDRVXD.VPD");
  WriteFile(path, bytes);
  DataFile* file = DataFile_OpenW(reinterpret_cast<LPCWSTR>(vlmtest::U16(path).c_str()));
  EXPECT_NE(file, nullptr);
  Record record(CreateDeviceDescription(file, reader));
  if (file != nullptr) DataFile_Close(file);
  return record;
}

inline Record BuildFromSource(const std::string& source, ModelReader reader = ModelReader::UiLibrary) {
  return BuildFromBytes(Compile(source), reader);
}

// A FeatureSetting table made of `rows` ("Key = Value" lines).
inline std::string FeatureSource(const std::string& rows) {
  return "entry FeatureSetting table64\n" + rows + "\nend\n";
}

// Sets the country code of the user's locale for one test.
class ScopedCountry {
 public:
  explicit ScopedCountry(int country) {
    VlmGetLocaleSettings(&saved_);
    VlmLocaleSettings changed = saved_;
    changed.countryCode = country;
    VlmSetLocaleSettings(&changed);
  }
  ~ScopedCountry() { VlmSetLocaleSettings(&saved_); }

 private:
  VlmLocaleSettings saved_{};
};

}  // namespace modeltest

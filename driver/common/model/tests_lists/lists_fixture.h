// Small description files for the list tests, compiled by the product's own
// compiler with the sample model's record kinds.
#pragma once

#include <gtest/gtest.h>
#include <vlmplat/base.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "testsupport/sysroot.h"
#include "vpdc/vpdc.h"

namespace liststest {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The record kinds of the sample model's lists.
inline const std::string& RecordKinds() {
  static const std::string kinds = ReadText(std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/list_kinds.vpds");
  return kinds;
}

inline std::vector<uint8_t> Compile(const std::string& source) {
  std::vector<uint8_t> bytes;
  std::string error;
  std::string text = RecordKinds() + "\n" + source;
  EXPECT_TRUE(vpdc::Compile(text, "test.vpds", bytes, error)) << error << "\nsource:\n" << source;
  return bytes;
}

// An open description file made of given bytes, in its own temporary folder.
class OpenFile {
 public:
  explicit OpenFile(const std::vector<uint8_t>& bytes) {
    std::string path = dir_.file("VLMDRVXD.VPD");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    file_ = DataFile_OpenW(reinterpret_cast<LPCWSTR>(vlmtest::U16(path).c_str()));
    EXPECT_NE(file_, nullptr);
  }
  explicit OpenFile(const std::string& source) : OpenFile(Compile(source)) {}
  ~OpenFile() {
    if (file_) DataFile_Close(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  DataFile* get() const { return file_; }
  operator DataFile*() const { return file_; }

 private:
  vlmtest::TempDir dir_;
  DataFile* file_ = nullptr;
};

// The compiled sample model.
inline std::vector<uint8_t> SampleModelBytes() {
  std::ifstream in(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty()) << "the sample model VLMDRVXD.VPD was not built";
  return bytes;
}

// A zeroed model record, for builders that write into it.
struct DescDeleter {
  void operator()(DeviceDescription* d) const { std::free(d); }
};
using Desc = std::unique_ptr<DeviceDescription, DescDeleter>;
inline Desc NewDesc() { return Desc(static_cast<DeviceDescription*>(std::calloc(1, sizeof(DeviceDescription)))); }

struct ListDeleter {
  void operator()(OptionRecord* list) const { FreeOptionList(list); }
};
using List = std::unique_ptr<OptionRecord, ListDeleter>;

inline std::string Narrow(const WCHAR* text) { return text ? vlmtest::U8(std::u16string(text)) : std::string(); }

template <typename Row>
const Row* As(const OptionRecord* row) {
  return reinterpret_cast<const Row*>(row);
}

// Keywords of a list up to its first empty keyword, joined by ",".
inline std::string Keywords(const OptionRecord* list) {
  std::string out;
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row)) {
    if (!out.empty()) out += ",";
    out += row->keyword;
  }
  return out;
}

// "keyword=id" pairs of a list.
inline std::string KeywordIds(const OptionRecord* list) {
  std::string out;
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row)) {
    if (!out.empty()) out += ",";
    out += std::string(row->keyword) + "=" + std::to_string(row->id);
  }
  return out;
}

inline void PatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  ASSERT_LE(offset + 4, bytes.size());
  std::memcpy(bytes.data() + offset, &value, 4);
}

inline uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// The offset of an entry in compiled bytes, by walking the chain the way the reader does.
inline uint32_t EntryOffset(const std::vector<uint8_t>& bytes, const char* name) {
  uint32_t end = GetU32(bytes, 4);
  for (uint32_t at = 8; at + 52 <= bytes.size() && at < end;) {
    if (strncasecmp(reinterpret_cast<const char*>(bytes.data() + at), name, 32) == 0) return at;
    uint32_t next = GetU32(bytes, at + 48);
    if (next <= at) break;
    at = next;
  }
  return 0;
}

}  // namespace liststest

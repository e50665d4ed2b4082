// A small model built from text with the compiler library, a printer of the
// simulated machine to hold custom papers and forms, and helpers to fill them.
#pragma once

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/devdmode.h"
#include "records/paperlist.h"
#include "testsupport/sysroot.h"
#include "vpdc/vpdc.h"

namespace papers_test {

// An open description file with its model record and installed-option table.
struct Model {
  DataFile* file = nullptr;
  DeviceDescription* desc = nullptr;
  DeviceOptionTable* table = nullptr;
  DevOption devOption{};  // the template the table's defaults were written into

  explicit Model(const std::string& path) {
    std::u16string wide = vlmtest::U16(path);
    file = DataFile_OpenW(wide.c_str());
    EXPECT_NE(file, nullptr) << path;
    desc = CreateDeviceDescription(file, ModelReader::UiLibrary);
    DevOptionLoadBuiltInDefaults(devOption);
    table = LoadDeviceOptionTable(file, desc, &devOption);
  }
  ~Model() {
    FreeDeviceOptionTable(table);
    DestroyDeviceDescription(desc);
    if (file) DataFile_Close(file);
  }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
};

// Compiles `source` (the record kinds of the sample model available) into
// folder/VLMDRVXD.VPD and returns its path.
inline std::string Compile(const vlmtest::TempDir& folder, const std::string& source) {
  std::string text = "include \"list_kinds.vpds\"\n" + source;
  std::string anchor = std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/papers_test.vpds";
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(vpdc::Compile(text, anchor, bytes, error)) << error;
  std::string path = folder.file("VLMDRVXD.VPD");
  EXPECT_TRUE(vpdc::WriteBinaryFile(path, bytes, error)) << error;
  return path;
}

// A printer opened with administer rights in a fresh system root.
class Printer {
 public:
  Printer() {
    VlmSetUserIsAdmin(TRUE);
    VlmPrinterSetup setup{u"Papers QX", u"QX380-2 Series", u"/opt/driver", u"IP_192.0.2.10", 0};
    EXPECT_TRUE(VlmAddPrinter(&setup));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    WCHAR name[] = u"Papers QX";
    EXPECT_TRUE(OpenPrinterW(name, &handle_, &defaults));
  }
  ~Printer() { ClosePrinter(handle_); }
  HANDLE handle() const { return handle_; }

  void AddForm(const char16_t* name, LONG cx, LONG cy) {
    std::u16string n(name);
    FORM_INFO_1W form{FORM_USER, n.data(), {cx, cy}, {0, 0, cx, cy}};
    EXPECT_TRUE(AddFormW(handle_, 1, reinterpret_cast<LPBYTE>(&form))) << GetLastError();
  }
  void StoreRaw(const void* data, DWORD size) {
    WCHAR name[] = u"CustomPaperData";
    EXPECT_EQ(SetPrinterDataW(handle_, name, REG_BINARY, static_cast<LPBYTE>(const_cast<void*>(data)), size),
              ERROR_SUCCESS);
  }

 private:
  vlmtest::TempSysRoot root_;
  HANDLE handle_ = nullptr;
};

inline CustomPaperEntry CustomPaper(const char16_t* name, WORD id, LONG width, LONG length, RECT printable = {},
                                    WORD unit = 0) {
  CustomPaperEntry e{};
  std::u16string n(name);
  std::memcpy(e.name, n.c_str(), (n.size() + 1) * sizeof(char16_t));
  e.width = width;
  e.length = length;
  if (printable.right == 0) printable = {0, 0, width, length};
  e.printableLeft = printable.left;
  e.printableTop = printable.top;
  e.printableRight = printable.right;
  e.printableBottom = printable.bottom;
  e.paperId = id;
  e.unit = unit;
  return e;
}

inline CustomPaperData CustomPapers(std::initializer_list<CustomPaperEntry> entries) {
  CustomPaperData data{};
  for (const CustomPaperEntry& e : entries) data.entries[data.count++] = e;
  return data;
}

}  // namespace papers_test

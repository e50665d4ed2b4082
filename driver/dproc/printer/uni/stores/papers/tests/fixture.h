// A small model built from text with the compiler library, a printer of the
// simulated machine to hold custom papers and forms, and helpers to fill them.
#pragma once

#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <string>

#include "model/device_options.h"
#include "records/devdmode.h"
#include "records/paperlist.h"
#include "testing/model_fixture.h"

namespace papers_test {

// An open description file with its model record and installed-option table.
struct Model : drvtest::OpenModel {
  DeviceOptionTable* table = nullptr;
  DevOption devOption{};  // the template the table's defaults were written into

  explicit Model(const std::string& path) : OpenModel(path) {
    DevOptionLoadBuiltInDefaults(devOption);
    table = LoadDeviceOptionTable(file, desc, &devOption);
  }
  ~Model() { FreeDeviceOptionTable(table); }
};

// Compiles `source` (the record kinds of the sample model available) into
// folder/VLMDRVXD.VPD and returns its path.
inline std::string Compile(const vlmtest::TempDir& folder, const std::string& source) {
  return drvtest::CompileModel(folder, source, "papers_test.vpds");
}

// A printer opened with administer rights in a fresh system root.
class Printer {
 public:
  Printer() {
    VlmSetUserIsAdmin(TRUE);
    drvtest::AddPrinter(u"Papers QX", "/opt/driver");
    handle_ = drvtest::OpenAdmin(u"Papers QX");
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

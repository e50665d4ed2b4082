// The default areas: printer data of exactly the record's size is taken,
// any other size falls back to the built-in default.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <vector>

#include "fixture.h"
#include "stores/settings/doc_defaults.h"
#include "stores/settings/settings.h"
#include "testing/model_fixture.h"

namespace {

using sheettest::PrinterPluginFixture;
using sheettest::SheetFixture;

class SheetDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsTemplates();
    drvtest::AddPrinter(u"P", folder_.path());
    drvtest::AddPrinter(u"M", folder_.path(), u"QX380-2 SeriesMono");
    printer_ = drvtest::OpenAdmin(u"P");
    mono_ = drvtest::OpenAdmin(u"M");
  }
  void TearDown() override {
    ClosePrinter(printer_);
    ClosePrinter(mono_);
    ResetSettingsTemplates();
  }
  void Store(HANDLE printer, const char16_t* name, BYTE fill, DWORD size) {
    std::vector<BYTE> data(size, fill);
    WCHAR value[32];
    lstrcpynW(value, name, 32);
    ASSERT_EQ(SetPrinterDataW(printer, value, REG_BINARY, data.data(), size), static_cast<DWORD>(ERROR_SUCCESS));
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HANDLE printer_ = nullptr;
  HANDLE mono_ = nullptr;
};

TEST_F(SheetDefaults, DefaultDevOptionOnlyAtItsExactSize) {
  for (DWORD size : {1503u, 1504u, 1505u}) {
    SCOPED_TRACE(size);
    Store(printer_, u"DefaultDevOption", 0x5A, size);
    SheetFixture sheet(kSheetModePrinter, 1, SheetHandleValue(printer_));
    DevOption* area = Sheet_LoadDefaultDevOption(&sheet.page);
    ASSERT_EQ(area, &sheet.sheet->defaultDevOption);
    if (size == sizeof(DevOption)) {
      EXPECT_EQ(reinterpret_cast<BYTE*>(area)[0], 0x5A);
      EXPECT_EQ(reinterpret_cast<BYTE*>(area)[sizeof(DevOption) - 1], 0x5A);
    } else {
      EXPECT_EQ(std::memcmp(area, GetDevOptionTemplate(), sizeof *area), 0);
    }
  }
}

TEST_F(SheetDefaults, DefaultOEMDEVOnlyAtItsExactSize) {
  for (DWORD size : {7663u, 7664u, 7665u}) {
    SCOPED_TRACE(size);
    Store(printer_, u"DefaultOEMDEV", 0x5A, size);
    SheetFixture sheet(kSheetModePreferences, 1, SheetHandleValue(printer_));
    OEMDEV* area = Sheet_GetDefaultOEMDEV(&sheet.page);
    ASSERT_EQ(area, &sheet.sheet->defaultOEMDEV);
    if (size == sizeof(OEMDEV)) {
      EXPECT_EQ(reinterpret_cast<BYTE*>(area)[0], 0x5A);
    } else {
      EXPECT_EQ(std::memcmp(area, GetDocumentTemplate(), sizeof *area), 0);
    }
  }
}

TEST_F(SheetDefaults, BuiltInDefaultOfAMonochromePrinterIsMonochrome) {
  SheetFixture sheet(kSheetModePreferences, 1, SheetHandleValue(mono_));
  OEMDEV* area = Sheet_GetDefaultOEMDEV(&sheet.page);
  OEMDEV expected;
  std::memcpy(&expected, GetDocumentTemplate(), sizeof expected);
  ApplyMonoDefaults(&expected);
  ASSERT_NE(std::memcmp(GetDocumentTemplate(), &expected, sizeof expected), 0);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(std::memcmp(area, &expected, sizeof expected), 0);
}

// A printer plug-in context fills its inner context's areas; without one,
// and without any context, there is no area.
TEST_F(SheetDefaults, PluginAreasAreTheInnerContexts) {
  PrinterPluginFixture printer(0);
  printer.printer->hPrinter = SheetHandleValue(printer_);
  EXPECT_EQ(Sheet_LoadDefaultDevOption(&printer.page), &printer.inner.doc->defaultDevOption);
  EXPECT_EQ(Sheet_GetDefaultOEMDEV(&printer.page), &printer.inner.doc->defaultOEMDEV);
  PrinterPluginFixture orphan(0, false);
  EXPECT_EQ(Sheet_LoadDefaultDevOption(&orphan.page), nullptr);
  EXPECT_EQ(Sheet_GetDefaultOEMDEV(&orphan.page), nullptr);
  EXPECT_EQ(Sheet_GetDefaultOEMDEV(nullptr), nullptr);
}

}  // namespace

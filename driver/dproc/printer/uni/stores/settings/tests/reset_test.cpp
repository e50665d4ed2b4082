// The reset exports: printer-wide block, installed options, the document
// block with the locale, monochrome drivers and the stored start preset.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "fixture.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "stores/settings/doc_defaults.h"
#include "stores/dmode/dmode.h"
#include "stores/settings/settings.h"

namespace {

using settings_test::CompileDescription;

const char* const kModel = R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970 country0=49
  row key=Letter text="Letter" id=1 width=2159 length=2794 country0=1
end
)VPD";

// A printer of the simulated machine with the driver name given.
void AddPrinter(const char16_t* name, const char16_t* driver, const std::string& folder) {
  drvtest::AddPrinter(name, folder, driver);
}

void StoreData(const char16_t* printerName, const char16_t* valueName, const void* data, DWORD size) {
  WCHAR value[64];
  lstrcpynW(value, valueName, 64);
  HANDLE h = drvtest::OpenAdmin(printerName);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(SetPrinterDataW(h, value, REG_BINARY, static_cast<LPBYTE>(const_cast<void*>(data)), size), ERROR_SUCCESS);
  ClosePrinter(h);
}

class Reset : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsTemplates();
    settings_test::SetLocale(49, 0);
    path_ = vlmtest::U16(CompileDescription(folder_, kModel));
  }
  void TearDown() override { ResetSettingsTemplates(); }

  OEMDEV ResetFor(const char16_t* printer) {
    OEMDEV block;
    std::memset(&block, 0xCC, sizeof block);
    ResetDocumentBlock(&block, path_.c_str(), printer);
    return block;
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  std::u16string path_;
};

TEST_F(Reset, DriverVersion) { EXPECT_EQ(Prc_GetDriverVersion(), 256u); }

TEST_F(Reset, DevDModeIsTheHalftoneHeaderAndTheTemplate) {
  GetDevOptionTemplate()->OptionCount = 3;
  DevDMode first, second;
  std::memset(&first, 0xCC, sizeof first);
  std::memset(&second, 0x33, sizeof second);
  EXPECT_EQ(Prc_ResetDevDMode(&first, nullptr, nullptr), 1);
  EXPECT_EQ(Prc_ResetDevDMode(&second, nullptr, nullptr), 1);
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&first);
  for (size_t i = kDevDModeSize - 144; i < kDevDModeSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // Byte-exact spots of the header: flags, pattern, cyan Y, white Y, the last dye.
  DWORD v;
  std::memcpy(&v, bytes + 0, 4);
  EXPECT_EQ(v, 2u);
  std::memcpy(&v, bytes + 4, 4);
  EXPECT_EQ(v, 7u);
  std::memcpy(&v, bytes + 56, 4);
  EXPECT_EQ(v, 65534u);
  std::memcpy(&v, bytes + 92, 4);
  EXPECT_EQ(v, 10000u);
  std::memcpy(&v, bytes + 128, 4);
  EXPECT_EQ(v, 248u);
  EXPECT_EQ(std::memcmp(&first.devOption, GetDevOptionTemplate(), kDevOptionSize), 0);
  EXPECT_EQ(+first.devOption.OptionCount, 3u);
  EXPECT_EQ(Prc_ResetDevDMode(nullptr, nullptr, nullptr), 1);
}

TEST_F(Reset, DevOptionBuiltInDefaults) {
  DevOption block;
  std::memset(&block, 0xCC, sizeof block);
  Prc_ResetDevOption(&block);
  Prc_ResetDevOption(nullptr);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(&block);
  struct Spot {
    size_t offset, size;
    DWORD value;
  } spots[] = {{36, 2, 9},   {38, 2, 1},   {40, 2, 256}, {42, 2, 257}, {44, 2, 257},  {46, 1, 0},
               {48 * 9 + 36, 2, 9}, {480, 2, 0}, {560, 2, 1}, {692, 4, 0}, {954, 2, 1}, {972, 1, 1},
               {973, 1, 0},  {974, 1, 1},  {975, 1, 1},  {976, 2, 0}};
  for (const Spot& s : spots) {
    DWORD v = 0;
    std::memcpy(&v, bytes + s.offset, s.size);
    EXPECT_EQ(v, s.value) << "byte " << s.offset;
  }
}

TEST_F(Reset, DocumentBlockTakesTheLocalePaperAndUnits) {
  settings_test::SetLocale(1, 1);
  OEMDEV block = ResetFor(nullptr);
  EXPECT_EQ(+block.nPaperSize, 1);
  EXPECT_EQ(+block.sizPaper.cx, 2159);
  EXPECT_EQ(+block.sizInUserDefPaperIN.cx, 850);
  EXPECT_EQ(+block.byUnitInUserDefPaper, 1);
  EXPECT_EQ(+block.byImageShiftUnit, 1);
  // The template itself is not touched by a reset.
  EXPECT_EQ(+GetDocumentTemplate()->nPaperSize, 9);
  EXPECT_EQ(+GetDocumentTemplate()->byBindingUnit, 0);

  settings_test::SetLocale(49, 0);
  block = ResetFor(nullptr);
  EXPECT_EQ(+block.nPaperSize, 9);
  EXPECT_EQ(+block.byUnitOutUserDefPaper, 0);
}

TEST_F(Reset, MissingDescriptionChangesOnlyUnits) {
  settings_test::SetLocale(1, 1);
  OEMDEV block;
  ResetDocumentBlock(&block, u"/nonexistent/VLMDRVXD.VPD", nullptr);
  OEMDEV expected;
  std::memcpy(&expected, GetDocumentTemplate(), sizeof expected);
  expected.byUnitInUserDefPaper = expected.byUnitOutUserDefPaper = expected.byBindingUnit = expected.byImageShiftUnit = 1;
  EXPECT_EQ(std::memcmp(&block, &expected, sizeof block), 0);
}

TEST_F(Reset, MonochromeDriverNames) {
  struct Row {
    const char16_t* printer;
    const char16_t* driver;
    bool mono;
  } rows[] = {{u"P1", u"QX380-2 Mono", true},
              {u"P2", u"QX380-2 mono", false},
              {u"P3", u"Mono", true},
              {u"P4", u"ono", false},
              {u"P5", u"QX380-2 Series", false}};
  for (const Row& row : rows) {
    AddPrinter(row.printer, row.driver, folder_.path());
    OEMDEV block = ResetFor(row.printer);
    SCOPED_TRACE(vlmtest::U8(row.driver));
    EXPECT_EQ(+block.nCPE_SS_Color, row.mono ? 1 : GetDocumentTemplate()->nCPE_SS_Color);
    EXPECT_EQ(+block.DevOvlInfo.DevOvlSurface.nDevOvlColor, row.mono ? 2 : 0);
    EXPECT_EQ(+block.DevOvlInfo.DevOvlBack.nDevOvlColor, row.mono ? 2 : 0);
    EXPECT_EQ(+block.nHFE_TextColor, 1);
  }
  // A printer that does not exist counts as not monochrome.
  EXPECT_EQ(ResetFor(u"Nobody").DevOvlInfo.DevOvlBack.nDevOvlColor, 0);
}

// A stored block of this model with a mark, a checksum and a size.
std::vector<BYTE> StoredBlock(DWORD size, bool badHead = false, bool badChecksum = false) {
  OEMDEV block;
  OemDevLoadBuiltInDefaults(block);
  block.nCopies = 42;
  block.DevOvlInfo.DevOvlBack.nDevOvlColor = 0;
  if (badHead) block.signature[0] = 'X';
  OemDevStoreChecksum(block);
  if (badChecksum) block.dwCheckSum += 1;
  std::vector<BYTE> bytes(size, 0x5A);
  std::memcpy(bytes.data(), &block, std::min<size_t>(size, sizeof block));
  return bytes;
}

TEST_F(Reset, StartPresetReplacesTheWholeBlockWhenValid) {
  struct Row {
    const char* name;
    std::vector<BYTE> value;
    bool used;
  } rows[] = {{"exact", StoredBlock(7664), true},
              {"one byte short", StoredBlock(7663), false},
              {"one byte long", StoredBlock(7665), false},
              {"bad head", StoredBlock(7664, true), false},
              {"bad checksum", StoredBlock(7664, false, true), false}};
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::u16string printer = u"Preset" + vlmtest::U16(std::to_string(n++));
    AddPrinter(printer.c_str(), u"QX380-2 Mono", folder_.path());
    StoreData(printer.c_str(), u"EasySetFirstOEMDev", row.value.data(), static_cast<DWORD>(row.value.size()));
    OEMDEV block = ResetFor(printer.c_str());
    if (row.used) {
      // As stored: the checksum kept and the monochrome values not applied.
      EXPECT_EQ(std::memcmp(&block, row.value.data(), sizeof block), 0);
      EXPECT_EQ(+block.DevOvlInfo.DevOvlBack.nDevOvlColor, 0);
    } else {
      EXPECT_EQ(+block.nCopies, 1);
      EXPECT_EQ(+block.DevOvlInfo.DevOvlBack.nDevOvlColor, 2);
    }
  }
}

TEST_F(Reset, StoredDefaults) {
  AddPrinter(u"Stored", u"QX380-2 Series", folder_.path());
  HANDLE h = nullptr;
  WCHAR name[] = u"Stored";
  ASSERT_TRUE(OpenPrinterW(name, &h, nullptr));
  struct Row {
    DWORD size;
    bool used;
  } rows[] = {{1503, false}, {1505, false}, {1504, true}};
  for (const Row& row : rows) {
    std::vector<BYTE> value(row.size, 0x11);
    StoreData(u"Stored", u"DefaultDevOption", value.data(), row.size);
    DevOption out;
    EXPECT_EQ(ReadStoredDefaultDevOption(h, &out), row.used) << row.size;
    const void* expected = row.used ? static_cast<const void*>(value.data()) : GetDevOptionTemplate();
    EXPECT_EQ(std::memcmp(&out, expected, sizeof out), 0) << row.size;
  }
  OEMDEV out;
  EXPECT_FALSE(ReadStoredDefaultOEMDEV(h, &out));  // none stored
  std::vector<BYTE> block = StoredBlock(7664);
  StoreData(u"Stored", u"DefaultOEMDEV", block.data(), 7664);
  EXPECT_TRUE(ReadStoredDefaultOEMDEV(h, &out));
  EXPECT_EQ(+out.nCopies, 42);
  ClosePrinter(h);
  EXPECT_FALSE(ReadStoredDefaultOEMDEV(nullptr, &out));
}

TEST_F(Reset, ExportWithNullBlockDoesNothing) { EXPECT_EQ(Prc_ResetDocDMode(nullptr, nullptr, 0, u"x"), 1); }

// The template is only read: resets on two threads give the one result.
TEST_F(Reset, TwoThreadsGiveTheSameResult) {
  AddPrinter(u"Mono1", u"QX380-2 Mono", folder_.path());
  AddPrinter(u"Colour1", u"QX380-2 Series", folder_.path());
  const OEMDEV monoExpected = ResetFor(u"Mono1");
  const OEMDEV colourExpected = ResetFor(u"Colour1");
  DevDMode devExpected;
  Prc_ResetDevDMode(&devExpected, nullptr, nullptr);
  std::atomic<int> mismatches{0};
  auto worker = [&](const char16_t* printer, const OEMDEV& expected) {
    for (int i = 0; i < 40; ++i) {
      OEMDEV block = ResetFor(printer);
      DevDMode dev;
      Prc_ResetDevDMode(&dev, nullptr, nullptr);
      if (std::memcmp(&block, &expected, sizeof block) != 0 || std::memcmp(&dev, &devExpected, sizeof dev) != 0)
        ++mismatches;
    }
  };
  std::thread a(worker, u"Mono1", std::cref(monoExpected));
  std::thread b(worker, u"Colour1", std::cref(colourExpected));
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_NE(std::memcmp(&monoExpected, &colourExpected, sizeof monoExpected), 0);
}

TEST(LanguageCodes, ExactLangIdOnly) {
  struct Row {
    LANGID id;
    const char* code;
  } rows[] = {{9, "EN"}, {1033, "EN-US"}, {17, "JA"}, {1069, "EU-ES"}, {15, "IS"}, {1041, nullptr}, {0, nullptr}};
  for (const Row& row : rows) {
    const char* code = GetLanguageCode(row.id);
    if (row.code) {
      EXPECT_STREQ(code, row.code) << row.id;
    } else {
      EXPECT_EQ(code, nullptr) << row.id;
    }
  }
}

}  // namespace

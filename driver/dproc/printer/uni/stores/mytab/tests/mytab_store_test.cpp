#include <gtest/gtest.h>

#include <vlmplat/text.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "stores/mytab/mytab_store.h"
#include "state/state.h"
#include "testing/model_fixture.h"

namespace {

class MyTab : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(u"P1", VLM_TEST_DRIVER_DIR);
    drvtest::AddPrinter(u"P2", VLM_TEST_DRIVER_DIR);
    p1_ = drvtest::OpenAdmin(u"P1");
    p2_ = drvtest::OpenAdmin(u"P2");
    saved_ = GetDeviceDescription();
    SetDeviceDescription(model_.desc);
    ASSERT_NE(model_.desc, nullptr);
    model_.desc->MyTab_Management = 1;
    path_ = vlmtest::U16(dir_.file("settings.vsf"));
    std::ofstream(dir_.file("settings.vsf"), std::ios::binary) << "\xEF\xBB\xBF[DriverInfo]\r\nmodel=\"x\"\r\n";
  }
  void TearDown() override {
    SetDeviceDescription(saved_);
    ClosePrinter(p1_);
    ClosePrinter(p2_);
  }
  std::u16string Get(const char16_t* section, const char16_t* key) {
    WCHAR text[64];
    GetPrivateProfileStringW(section, key, u"(none)", text, 64, path_.c_str());
    return text;
  }
  // `size` is read after the call that fills it.
  static std::vector<LONG> Record(BYTE* block, const DWORD* size) {
    std::vector<LONG> out(*size / 4);
    if (block && !out.empty()) std::memcpy(out.data(), block, out.size() * 4);
    if (block) GlobalFree(block);
    return out;
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  drvtest::OpenModel model_{std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD"};
  DeviceDescription* saved_ = nullptr;
  HANDLE p1_ = nullptr, p2_ = nullptr;
  std::u16string path_;
};

TEST_F(MyTab, ArrangementAndManagementTravelThroughTheFile) {
  DevOption from{};
  MyTabMngByte(&from, kMyTabMngOpen) = 1;
  MyTabMngByte(&from, kMyTabMngEdit) = 1;
  MyTabMngByte(&from, kMyTabMngGuide) = 1;
  const LONG arrangement[] = {1008, 1063, -1, 1779, 0, 555};
  ASSERT_TRUE(MyTab_WriteLayout(p1_, arrangement, sizeof arrangement, kMyTabData));
  ASSERT_TRUE(MyTab_ExportSettings(p1_, u"P1", path_.c_str(), &from));
  EXPECT_EQ(Get(u"MyTab_Management", u"Type"), u"2");
  EXPECT_EQ(Get(u"MyTab_Management", u"MT_MngOpen"), u"1");
  EXPECT_EQ(Get(u"MyTab_Management", u"MT_MngShare"), u"0");
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"Is_MyTab_Arrangement"), u"1");
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"MyTab_Left02"), u"1063");
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"MyTab_Right01"), u"1779");
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"MyTab_Right02"), u"(none)");
  EXPECT_EQ(Get(u"DriverInfo", u"model"), u"x");

  DevOption to{};
  MyTabMngByte(&to, kMyTabMngShare) = 7;
  ASSERT_TRUE(MyTab_ImportSettings(p2_, u"P2", path_.c_str(), &to));
  EXPECT_EQ(+MyTabMngByte(&to, kMyTabMngOpen), 1);
  EXPECT_EQ(+MyTabMngByte(&to, kMyTabMngShare), 0);
  DWORD size = 0;
  EXPECT_EQ(Record(MyTab_ReadLayout(p2_, &size, kMyTabData), &size), (std::vector<LONG>{1008, 1063, -1, 1779, 0}));
  // The guide is shown, so the user's flag says it was not dismissed.
  EXPECT_EQ(Record(MyTab_ReadUserInfo(p2_, &size), &size), (std::vector<LONG>{0}));
  EXPECT_EQ(MyTab_ReadPrinterData(p2_, &size, kMyTabData), nullptr);

  // Exporting again replaces the arrangement whole: no key of the longer
  // one stays behind.
  const LONG shorter[] = {1008, -1, 0};
  ASSERT_TRUE(MyTab_WriteLayout(p1_, shorter, sizeof shorter, kMyTabData));
  ASSERT_TRUE(MyTab_ExportSettings(p1_, u"P1", path_.c_str(), &from));
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"MyTab_Left01"), u"1008");
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"MyTab_Left02"), u"(none)");
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"MyTab_Right01"), u"(none)");
}

TEST_F(MyTab, SharedArrangementLivesInThePrinterData) {
  DevOption shared{};
  MyTabMngByte(&shared, kMyTabMngOpen) = 1;
  MyTabMngByte(&shared, kMyTabMngShare) = 1;
  const LONG arrangement[] = {-1, 1001, 0};
  ASSERT_TRUE(MyTab_WritePrinterData(p1_, arrangement, sizeof arrangement, kMyTabData));
  ASSERT_TRUE(MyTab_ExportSettings(p1_, u"P1", path_.c_str(), &shared));
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"MyTab_Left01"), u"(none)");
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"MyTab_Right01"), u"1001");
  DevOption to{};
  ASSERT_TRUE(MyTab_ImportSettings(p2_, u"P2", path_.c_str(), &to));
  DWORD size = 0;
  EXPECT_EQ(Record(MyTab_ReadPrinterData(p2_, &size, kMyTabData), &size), (std::vector<LONG>{-1, 1001, 0}));
  EXPECT_EQ(MyTab_ReadLayout(p2_, &size, kMyTabData), nullptr);
}

// A model without My Tab management neither writes nor reads the sections;
// missing keys leave the management bytes as they were.
TEST_F(MyTab, UnmanagedModelsAndMissingKeys) {
  DevOption block{};
  MyTabMngByte(&block, kMyTabMngEdit) = 5;
  EXPECT_FALSE(MyTab_ExportSettings(p1_, u"P1", nullptr, &block));
  model_.desc->MyTab_Management = 0;
  ASSERT_TRUE(MyTab_ExportSettings(p1_, u"P1", path_.c_str(), &block));
  EXPECT_EQ(Get(u"MyTab_Management", u"Type"), u"(none)");
  model_.desc->MyTab_Management = 1;
  WritePrivateProfileStringW(u"MyTab_Management", u"MT_MngOpen", u"1", path_.c_str());
  ASSERT_TRUE(MyTab_ImportSettings(p2_, u"P2", path_.c_str(), &block));
  EXPECT_EQ(+MyTabMngByte(&block, kMyTabMngOpen), 1);
  EXPECT_EQ(+MyTabMngByte(&block, kMyTabMngEdit), 5);
  DWORD size = 0;
  EXPECT_EQ(MyTab_ReadLayout(p2_, &size, kMyTabData), nullptr);
}

// A damaged store holding an empty value reads as an empty arrangement,
// and exports none of its keys (the sanitizers catch a copy from null).
TEST_F(MyTab, AnEmptyStoredArrangementReadsAsEmpty) {
  const BYTE none = 0;
  ASSERT_TRUE(MyTab_WriteLayout(p1_, &none, 0, kMyTabData));
  DWORD size = 7;
  EXPECT_EQ(Record(MyTab_ReadLayout(p1_, &size, kMyTabData), &size), std::vector<LONG>{});
  EXPECT_EQ(size, 0u);
  DevOption from{};
  MyTabMngByte(&from, kMyTabMngOpen) = 1;
  ASSERT_TRUE(MyTab_ExportSettings(p1_, u"P1", path_.c_str(), &from));
  EXPECT_EQ(Get(u"MyTab_Arrangement", u"MyTab_Left01"), u"(none)");
}

// A settings file is outside input: a stray -1, a 0, unknown or repeated
// keys and a column without end are cut to the keys of groups, each once.
TEST_F(MyTab, AnImportedArrangementKeepsOnlyGroupKeysOnce) {
  auto put = [&](const char16_t* key, const char16_t* value) {
    WritePrivateProfileStringW(u"MyTab_Arrangement", key, value, path_.c_str());
  };
  WritePrivateProfileStringW(u"MyTab_Management", u"MT_MngOpen", u"1", path_.c_str());
  put(u"Is_MyTab_Arrangement", u"1");
  put(u"MyTab_Left01", u"1008");
  put(u"MyTab_Left02", u"-1");
  put(u"MyTab_Left03", u"9999");
  put(u"MyTab_Left04", u"1020");  // a control of a group, not its key
  put(u"MyTab_Left05", u"1063");
  put(u"MyTab_Left06", u"1008");
  put(u"MyTab_Right01", u"1063");
  put(u"MyTab_Right02", u"1779");
  put(u"MyTab_Right04", u"1001");  // after a gap: not read
  DevOption to{};
  ASSERT_TRUE(MyTab_ImportSettings(p2_, u"P2", path_.c_str(), &to));
  DWORD size = 0;
  EXPECT_EQ(Record(MyTab_ReadLayout(p2_, &size, kMyTabData), &size), (std::vector<LONG>{1008, 1063, -1, 1779, 0}));

  // A column longer than any arrangement (300 keys, two groups named in
  // turn): read to the reader's cap, each group kept once.
  for (int n = 1; n <= 300; ++n) {
    WCHAR key[32], value[16];
    VlmFormatW(key, 32, u"MyTab_Left%.2d", n);
    VlmFormatW(value, 16, u"%d", n % 2 ? 1008 : 1063);
    put(key, value);
  }
  ASSERT_TRUE(MyTab_ImportSettings(p2_, u"P2", path_.c_str(), &to));
  EXPECT_EQ(Record(MyTab_ReadLayout(p2_, &size, kMyTabData), &size), (std::vector<LONG>{1008, 1063, -1, 1779, 0}));
}

}  // namespace

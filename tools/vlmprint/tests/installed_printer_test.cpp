// A printer the host adds is set up as the spooler's initialisation event
// sets it up: the model's built-in watermarks become its shared list, and a
// later event neither repeats them nor undoes what a user made of the list.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "records/oemdev.h"
#include "spool/driver_package.h"
#include "testsupport/sysroot.h"

namespace {

using WatermarkRecord = OemWmkInfo;  // the stored record: the same 449 bytes

class InstalledPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
    std::u16string name = options_.printer;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, &all));
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }

  std::vector<WatermarkRecord> Shared() {
    DWORD count = 0, type = 0, needed = 0;
    WCHAR countName[] = u"WMInfoCnt";
    if (GetPrinterDataW(printer_, countName, &type, reinterpret_cast<LPBYTE>(&count), 4, &needed) != ERROR_SUCCESS)
      return {};
    std::vector<WatermarkRecord> list(count);
    for (DWORD i = 0; i < count; ++i) {
      std::u16string value = u"WaterMark" + vlmtest::U16(std::to_string(i + 1));
      EXPECT_EQ(GetPrinterDataW(printer_, value.data(), &type, reinterpret_cast<LPBYTE>(&list[i]),
                                sizeof(WatermarkRecord), &needed),
                DWORD(ERROR_SUCCESS));
    }
    return list;
  }
  void Store(const std::vector<WatermarkRecord>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      std::u16string value = u"WaterMark" + vlmtest::U16(std::to_string(i + 1));
      ASSERT_EQ(SetPrinterDataW(printer_, value.data(), REG_BINARY,
                                reinterpret_cast<LPBYTE>(const_cast<WatermarkRecord*>(&list[i])),
                                sizeof(WatermarkRecord)),
                DWORD(ERROR_SUCCESS));
    }
    DWORD count = DWORD(list.size());
    WCHAR countName[] = u"WMInfoCnt";
    ASSERT_EQ(SetPrinterDataW(printer_, countName, REG_DWORD, reinterpret_cast<LPBYTE>(&count), 4),
              DWORD(ERROR_SUCCESS));
  }
  static std::vector<std::string> Keys(const std::vector<WatermarkRecord>& list) {
    std::vector<std::string> keys;
    for (const WatermarkRecord& r : list) keys.emplace_back(r.szKey, strnlen(r.szKey, sizeof r.szKey));
    return keys;
  }
  void SecondEvent() {
    const std::u16string folder = vlmtest::U16(options_.driverFolder);
    EXPECT_TRUE(SendPrinterInitializeEvent(options_.printer.c_str(), folder.c_str()));
  }

  vlmtest::TempSysRoot root_;
  vlmprint::HostOptions options_;
  HANDLE printer_ = nullptr;
};

TEST_F(InstalledPrinter, StartsWithTheModelsBuiltInWatermarks) {
  const std::vector<WatermarkRecord> list = Shared();
  EXPECT_EQ(Keys(list), (std::vector<std::string>{"WM_Confidential", "WM_Draft"}));
  // Every record is whole: a title and a printable text in a real face.
  for (const WatermarkRecord& r : list) {
    // The packed record's texts may lie at odd addresses: their first units
    // are read through bytes.
    for (const BYTE* text : {reinterpret_cast<const BYTE*>(r.szWmkTitle), reinterpret_cast<const BYTE*>(r.szWmkStr),
                             reinterpret_cast<const BYTE*>(r.szFontName)})
      EXPECT_TRUE(text[0] || text[1]);
  }
  SecondEvent();
  EXPECT_EQ(Keys(Shared()), Keys(list)) << "a second event repeats nothing";
}

// What a user made of the shared list: a built-in renamed and a watermark of
// their own added stay byte for byte. A list shorter than the model's gets
// the built-ins it lacks after the user's records, never in place of them.
TEST_F(InstalledPrinter, LaterEventsKeepTheUsersList) {
  std::vector<WatermarkRecord> list = Shared();
  ASSERT_EQ(list.size(), 2u);
  std::memset(list[0].szWmkTitle, 0, sizeof list[0].szWmkTitle);
  std::memcpy(list[0].szWmkTitle, u"Secret", 12);
  WatermarkRecord mine = list[1];
  std::memset(mine.szKey, 0, sizeof mine.szKey);
  std::memcpy(mine.szWmkTitle, u"Mine", 10);
  list.push_back(mine);
  Store(list);
  SecondEvent();
  const std::vector<WatermarkRecord> kept = Shared();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(std::memcmp(kept.data(), list.data(), 3 * sizeof(WatermarkRecord)), 0);

  Store({list[0]});
  SecondEvent();
  const std::vector<WatermarkRecord> after = Shared();
  EXPECT_EQ(Keys(after), (std::vector<std::string>{"WM_Confidential", "WM_Draft"}));
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(std::memcmp(&after[0], &list[0], sizeof(WatermarkRecord)), 0) << "the renamed record stays";
}

}  // namespace

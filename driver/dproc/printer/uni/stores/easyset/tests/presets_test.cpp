// The model's preset favourites installed through VLMDRVXU.DLL of the build's
// driver folder (the sample model names two presets).
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "stores/easyset/easyset.h"
#include "stores/easyset/presets.h"
#include "exports/vlmdrvxu.h"
#include "records/oemdev.h"
#include "testing/model_fixture.h"

namespace {

std::string Names(const EasySetList* list) {
  std::string out;
  for (EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r))
    out += vlmtest::U8(r->header.name) + "/" + std::to_string(r->header.preset) + " ";
  return out;
}

class Presets : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(u"Presets", VLM_TEST_DRIVER_DIR);
    admin_ = drvtest::OpenAdmin(u"Presets");
    module_ = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXU.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    install_ = BindExport(module_, vlmdrvxu::kSetEasySetPreset);
    ASSERT_NE(install_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(module_);
    ClosePrinter(admin_);
  }
  std::string Shared() {
    EasySetList* list = EasySet_NewList();
    EasySet_LoadShared(list, admin_);
    std::string names = Names(list);
    EasySet_FreeList(list);
    return names;
  }
  vlmtest::TempSysRoot root_;
  HANDLE admin_ = nullptr;
  HMODULE module_ = nullptr;
  vlmdrvxu::PFN_SetEasySetPreset install_ = nullptr;
};

TEST_F(Presets, AreAppendedToTheAdministratorsEntriesOnce) {
  // An administrator's entry made before the presets come.
  EasySetList* list = EasySet_NewList();
  EasySetHeader h;
  EasySet_InitHeader(&h, admin_, u"Office", u"");
  ASSERT_TRUE(EasySet_Append(list, EasySet_NewRecord(&h, u"x", 2), 0));
  ASSERT_TRUE(EasySet_SaveShared(list, admin_));
  EasySet_FreeList(list);

  ASSERT_TRUE(install_(u"Presets"));
  // The file without a name takes the description's; the other keeps its own.
  EXPECT_EQ(Shared(), "Office/0 Economy/1 Two-sided stapled/1 ");

  list = EasySet_NewList();
  EasySet_LoadShared(list, admin_);
  EasySetRecord* economy = EasySet_Find(list, u"Economy", 0);
  ASSERT_NE(economy, nullptr);
  EXPECT_EQ(vlmtest::U8(economy->header.comment), "Two pages on each side of the sheet,\r\nblank pages skipped.");
  EXPECT_EQ(vlmtest::U8(economy->header.language), "EN-US");
  EasySet_FreeList(list);

  // The sample model names no default preset: the first settings stay the
  // built-in ones.
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(admin_, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), &type, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);

  // Once installed, a second call changes nothing.
  list = EasySet_NewList();
  ASSERT_TRUE(EasySet_SaveShared(list, admin_));
  EasySet_FreeList(list);
  EXPECT_TRUE(install_(u"Presets"));
  EXPECT_EQ(Shared(), "");
  EXPECT_FALSE(install_(u"No such printer"));
}

// The default preset's settings over the built-in block, named as a shared
// entry; its paper and copies stay the block's.
TEST_F(Presets, DefaultPresetBecomesTheFirstSettings) {
  PresetNameTable table = {};
  EasySetRecord* record =
      EasySet_LoadPreset(&table, vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/ECONOMY.VSF").c_str(), "Economy");
  ASSERT_NE(record, nullptr);
  lstrcpynW(record->header.name, u"Economy", 32);
  ASSERT_TRUE(EasySet_WriteFirstOEMDev(record, admin_));
  EasySet_FreeRecord(record);
  std::vector<BYTE> first(kOemDevSize);
  DWORD type = 0, needed = 0;
  ASSERT_EQ(GetPrinterDataW(admin_, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), &type, first.data(), kOemDevSize,
                            &needed),
            ERROR_SUCCESS);
  const auto* block = reinterpret_cast<const OEMDEV*>(first.data());
  const BYTE kind = block->byEasySetKind, nup = block->nNup, nupOn = block->bNup;
  EXPECT_EQ(kind, 1);
  // Two pages on each side, as the preset's name and comment say.
  EXPECT_EQ(nupOn, 1);
  EXPECT_EQ(nup, 1);
  WCHAR name[32];
  std::memcpy(name, block->szEasySetEntryName, sizeof name);
  EXPECT_EQ(vlmtest::U8(name), "Economy");
  EXPECT_TRUE(OemDevChecksumValid(*block));
}

// A preset's current watermark passes the watermark check: one it refuses
// (a right-to-left override in the text) skips the preset, with a note.
TEST_F(Presets, OneWhoseWatermarkTheCheckRefusesIsSkipped) {
  std::ifstream in(std::string(VLM_TEST_DRIVER_DIR) + "/ECONOMY.VSF", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const std::string section = "[OEMDEV]\r\n";
  const size_t at = bytes.find(section);
  ASSERT_NE(at, std::string::npos);
  vlmtest::TempDir dir;
  PresetNameTable table = {};
  for (const std::string text : {"MINE", "MI\xE2\x80\xAENE"}) {
    std::string preset = bytes;
    preset.insert(at + section.size(),
                  "WmkInfo.szWmkTitle=\"Mine\"\r\nWmkInfo.szFontName=\"Arial\"\r\n"
                  "WmkInfo.szWmkStr=\"" + text + "\"\r\n");
    const std::string path = dir.file("mine.vsf");
    std::ofstream(path, std::ios::binary) << preset;
    const DWORD notes = VlmDebugOutputCount();
    EasySetRecord* record = EasySet_LoadPreset(&table, vlmtest::U16(path).c_str(), "Mine");
    EXPECT_EQ(record != nullptr, text == "MINE") << text;
    EXPECT_EQ(VlmDebugOutputCount(), notes + (record ? 0 : 1)) << text;
    EasySet_FreeRecord(record);
  }
}

}  // namespace

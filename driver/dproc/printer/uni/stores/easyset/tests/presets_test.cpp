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
#include "model/trays.h"
#include "records/oemdev.h"
#include "stores/localize/builders.h"
#include "stores/setfile/easyset_parts.h"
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

// A preset file whose watermark names a built-in one (by a key in other
// case) with texts of its own, and whose font substitution holds a face the
// model does not list before one it does.
std::string PresetFile(const char* name) {
  return std::string("\xEF\xBB\xBF[DriverInfo]\r\nmodel=\"QX380-2 Series\"\r\nversionnum=1\r\n\r\n[EasySetName]\r\n") +
         name +
         "\r\n[OEMDEV]\r\nWmkInfo.szKey=\"wm_draft\"\r\nWmkInfo.szWmkTitle=\"Old title\"\r\n"
         "WmkInfo.szWmkStr=\"Old text\"\r\nWmkInfo.szFontName=\"Old Face\"\r\nSubFontEntryNum=2\r\n"
         "SubTTFontName[0]=\"Unlisted Face\"\r\nSubPrnFontName[0]=\"Arial\"\r\n"
         "SubTTFontName[1]=\"Courier New\"\r\nSubPrnFontName[1]=\"Wrong\"\r\nbySubPrnFontIndex[1]=99\r\n";
}

// The settings a preset record carries.
OEMDEV PresetSettings(const EasySetRecord* record) {
  OEMDEV block;
  OemDevLoadBuiltInDefaults(block);
  SettingFile* doc = SettingFile_ParseBytes(record->text, record->header.textLength);
  EXPECT_NE(doc, nullptr);
  if (doc) SettingFile_ReadOEMDEV(doc, &block, kAllRestoreItems, nullptr);
  SettingFile_Free(doc);
  return block;
}

// A preset the description names is made the model's own: the built-in
// watermark it names shows the model's title, text and font, and only the
// faces of the model's font list stay, with the list's printer fonts. A
// preset with a name of its own keeps what it says.
TEST(PresetLoading, APresetNamedByTheDescriptionBecomesTheModelsOwn) {
  vlmtest::TempDir folder;
  WatermarkTables& tables = GetWatermarkTables();
  const OemWmkInfo saved = tables.builtIn[1];
  // (The records are packed: their texts are copied as bytes.)
  OemWmkInfo& draft = tables.builtIn[1];
  draft = {};
  std::strcpy(draft.szKey, "WM_Draft");
  std::memcpy(draft.szWmkTitle, u"Draft", sizeof u"Draft");
  std::memcpy(draft.szWmkStr, u"DRAFT COPY", sizeof u"DRAFT COPY");
  std::memcpy(draft.szFontName, u"Liberation Sans", sizeof u"Liberation Sans");
  ResetDeviceFontTable();  // Arial, Courier New, ... as the model lists them
  PresetNameRow row = {};
  std::strcpy(row.key, "Own");
  lstrcpynW(row.name, u"Described", 32);
  PresetNameTable table = {1, &row};

  struct Case {
    const char* nameLine;
    const char16_t* name;
    const char16_t* title;
    const char16_t* text;
    const char16_t* font;
    WORD fonts;
    const char* firstFace;
  } cases[] = {
      {"", u"Described", u"Draft", u"DRAFT COPY", u"Liberation Sans", 1, "Courier New"},
      {"name=\"Its own\"\r\n", u"Its own", u"Old title", u"Old text", u"Old Face", 2, "Unlisted Face"},
  };
  for (const Case& c : cases) {
    const std::string path = folder.file("OWN.VSF");
    std::ofstream(path, std::ios::binary) << PresetFile(c.nameLine);
    EasySetRecord* record = EasySet_LoadPreset(&table, vlmtest::U16(path).c_str(), "own");
    ASSERT_NE(record, nullptr) << c.nameLine;
    EXPECT_EQ(vlmtest::U8(record->header.name), vlmtest::U8(c.name));
    const OEMDEV d = PresetSettings(record);
    EasySet_FreeRecord(record);
    WCHAR title[32], text[129], font[32];
    std::memcpy(title, d.WmkInfo.szWmkTitle, sizeof title);
    std::memcpy(text, d.WmkInfo.szWmkStr, sizeof text);
    std::memcpy(font, d.WmkInfo.szFontName, sizeof font);
    EXPECT_EQ(vlmtest::U8(title), vlmtest::U8(c.title));
    EXPECT_EQ(vlmtest::U8(text), vlmtest::U8(c.text));
    EXPECT_EQ(vlmtest::U8(font), vlmtest::U8(c.font));
    EXPECT_EQ(+d.SubFontEntryNum, +c.fonts) << c.nameLine;
    EXPECT_STREQ(d.SubTTFontName[0], c.firstFace);
  }
  // The face kept takes the list's printer font, index and number; the
  // rows behind it are cleared.
  std::ofstream(folder.file("OWN.VSF"), std::ios::binary) << PresetFile("");
  EasySetRecord* record = EasySet_LoadPreset(&table, vlmtest::U16(folder.file("OWN.VSF")).c_str(), "Own");
  ASSERT_NE(record, nullptr);
  const OEMDEV d = PresetSettings(record);
  EasySet_FreeRecord(record);
  const DeviceFontTable* list = GetDeviceFontTable();
  EXPECT_STREQ(d.SubPrnFontName[0], list->toName[1]);
  EXPECT_EQ(+d.bySubPrnFontIndex[0], +list->fontNumber[1]);
  EXPECT_EQ(+d.SubTTFontNameNumber[0], static_cast<LONG>(list->check[1]));
  EXPECT_STREQ(d.SubTTFontName[1], "");
  EXPECT_STREQ(d.SubPrnFontName[1], "");
  EXPECT_EQ(+d.bySubPrnFontIndex[1], 0);
  tables.builtIn[1] = saved;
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

#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/model_fixture.h"
#include "stores/setfile/easyset_parts.h"
#include "state/state.h"

namespace {

using vlmtest::U16;
using vlmtest::U8;

const char* const kGolden = VLM_TEST_SOURCE_DIR "/driver/dproc/printer/uni/stores/setfile/tests/golden/export.vsf";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename T>
T* Rows(DWORD n) {
  return static_cast<T*>(GlobalAlloc(GPTR, sizeof(T) * n));
}

void Copy(WCHAR* out, const char16_t* text) { memcpy(out, text, (std::char_traits<char16_t>::length(text) + 1) * 2); }

// A watermark the watermark check takes, printed in Arial.
void Sound(WatermarkRecord& r, const char* key, const char16_t* title, const char16_t* text, SHORT style, WORD size,
           WORD frame) {
  strcpy(r.szKey, key);
  Copy(r.szWmkTitle, title);
  Copy(r.szWmkStr, text);
  Copy(r.szFontName, u"Arial");
  r.nStyle = style;
  r.wSize = size;
  r.wFrame = frame;
}

// A record with something in every part.
struct KnownParts {
  OEMDEV block;
  EasySetParts* parts = EasySetParts_New();

  KnownParts() {
    OemDevLoadBuiltInDefaults(block);
    block.nCopies = 3;
    Copy(block.szChapterPage, u"1,5-9 \"chapters\"");
    strcpy(block.szVLUserKey, "userkey");
    EasySetHeader& h = parts->header;
    memcpy(h.magic, kEasySetMagic, 4);
    h.versionnum = 1;
    Copy(h.model, u"QX380-2 Series");
    Copy(h.version, u"1.2.6");
    Copy(h.system, u"Windows NT x86 Version-3");
    Copy(h.language, u"EN-US");
    Copy(h.name, u"DD-SETTING");
    Copy(h.comment, u"two\nlines \\ 'q'");
    parts->oemdev = &block;
    parts->excelJobCtrl = 1;

    auto* list = Rows<InterSheetList>(1);
    Copy(list->name, u"Chapters");
    list->count = 2;
    list->pages = Rows<InterSheetPage>(2);
    Copy(list->pages[0].szPageNumber, u"1,3-5");
    list->pages[0].nPaperSource = 0x7FFF;
    list->pages[0].nStaple = -1;
    Copy(list->pages[1].TabText.szText, u"Tab \u00e9");
    list->pages[1].fgStapleEnd = 1;
    list->pages[1].nIndex = 2;
    list->TabPaper = {9, 2100, 2970, 1860, 5, 34, 34, 10, 0};
    parts->interSheets[2] = list;

    parts->forms = Rows<OverlayFormRow>(1);
    parts->formCount = 1;
    strcpy(parts->forms[0].Device.szFname, "FORM1");
    strcpy(parts->forms[0].Device.szFormName, "Letterhead");
    parts->forms[0].Device.dwSrcType = 3;

    parts->userWatermarks = Rows<WatermarkRecord>(1);
    parts->userWatermarkCount = 1;
    Sound(parts->userWatermarks[0], "", u"Mine", u"Private copy", 1, 72, 1);
    parts->userWatermarks[0].nAngle = -45;
    parts->userWatermarks[0].crColor = 0x00808080;
    parts->sharedWatermarks = Rows<WatermarkRecord>(2);
    parts->sharedWatermarkCount = 2;
    Sound(parts->sharedWatermarks[0], "WM_001", u"CONFIDENTIAL", u"Confidential", 1, 200, 2);
    Sound(parts->sharedWatermarks[1], "WM_002", u"TOP SECRET", u"Top Secret", 3, 48, 3);
    parts->sharedWatermarks[1].ptWmkPos = {28, -36};
    parts->order = Rows<WatermarkOrderEntry>(2);
    parts->orderCount = 2;
    strcpy(parts->order[0].szKey, "WM_001");
    parts->order[0].bPublic = 1;
    Copy(parts->order[1].szName, u"Mine");

    DevOptionLoadBuiltInDefaults(parts->devOption);
    parts->devOption.OptionCount = 3;
    parts->devOption.OptionIndex[0] = 2;
    parts->devOption.OptionIndex[2] = 5;
    parts->devOption.InTrayInfo[1].paperId = 9;
    parts->devOption.InTrayInfo[9].prePunched = 1;
    parts->devOption.AutoAcquisition = 1;
    parts->devOption.CustomAcquisition = 2;
    memcpy(parts->devOption.IPAddress, u"192.0.2.7", 20);
    parts->devOption.HardSecurityMode = 1;
    parts->devOption.Tellarex = 1;
    parts->customPapers.count = 1;
    Copy(parts->customPapers.entries[0].name, u"Postcard");
    parts->customPapers.entries[0].width = 1000;
    parts->customPapers.entries[0].length = 1480;
    parts->customPapers.entries[0].printableRight = 1000;
    parts->customPapers.entries[0].paperId = 512;
  }
  ~KnownParts() { EasySetParts_Free(parts); }
};

SettingFile* Parse(const std::u16string& text) { return SettingFile_ParseText(text.data(), DWORD(text.size())); }

class EasySetPartsTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDeviceDescription(nullptr); }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
};

// The whole file: section order, key order, encodings, the blank-line rule;
// the credentials stay out. A load and a save reproduce it.
TEST_F(EasySetPartsTest, GoldenExportFile) {
  KnownParts known;
  SettingFile* doc = SettingFile_Create();
  ASSERT_TRUE(SettingFile_XchgAll(kSettingXchgWrite, doc, nullptr, known.parts));
  const std::string path = dir_.file("export.vsf");
  ASSERT_TRUE(SettingFile_Save(doc, U16(path).c_str()));
  SettingFile_Free(doc);
  const std::string written = ReadBytes(path);
  if (getenv("VLM_UPDATE_GOLDEN")) std::ofstream(kGolden, std::ios::binary) << written;
  EXPECT_EQ(written, ReadBytes(kGolden));
  EXPECT_EQ(written.find("QuorAPIDrvUserPass"), std::string::npos);
  EXPECT_EQ(written.find("szVLUserKey"), std::string::npos);

  SettingFile* loaded = SettingFile_Load(U16(kGolden).c_str());
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(SettingFile_Save(loaded, U16(dir_.file("again.vsf")).c_str()));
  EXPECT_EQ(ReadBytes(dir_.file("again.vsf")), ReadBytes(kGolden));

  // Read into an empty record, every part comes back.
  OEMDEV block;
  OemDevLoadBuiltInDefaults(block);
  EasySetParts* back = EasySetParts_New();
  back->oemdev = &block;
  DevOptionLoadBuiltInDefaults(back->devOption);
  ASSERT_TRUE(SettingFile_XchgAll(kSettingXchgRead, loaded, nullptr, back));
  SettingFile_Free(loaded);
  const EasySetParts& a = *known.parts;
  const EasySetParts& b = *back;
  EXPECT_EQ(memcmp(a.header.name, b.header.name, 792 - 8 - 24), 0);
  strcpy(block.szVLUserKey, "userkey");  // never carried
  EXPECT_EQ(memcmp(&block, &known.block, sizeof block), 0);
  EXPECT_EQ(b.excelJobCtrl, 1u);
  for (int n = 0; n < kInterSheetListCount; ++n) {
    ASSERT_TRUE(b.interSheets[n]) << n;
    const InterSheetList* want = a.interSheets[n];
    if (!want) {
      EXPECT_EQ(b.interSheets[n]->count, 0u);
      EXPECT_EQ(b.interSheets[n]->name[0], 0);
      continue;
    }
    ASSERT_EQ(b.interSheets[n]->count, want->count);
    EXPECT_EQ(memcmp(b.interSheets[n]->pages, want->pages, sizeof(InterSheetPage) * want->count), 0);
    EXPECT_EQ(memcmp(&b.interSheets[n]->TabPaper, &want->TabPaper, sizeof want->TabPaper), 0);
    EXPECT_EQ(std::u16string(b.interSheets[n]->name), std::u16string(want->name));
  }
  ASSERT_EQ(b.formCount, 1u);
  EXPECT_EQ(memcmp(b.forms, a.forms, sizeof(OverlayFormRow)), 0);
  ASSERT_EQ(b.userWatermarkCount, 1u);
  EXPECT_EQ(memcmp(b.userWatermarks, a.userWatermarks, sizeof(WatermarkRecord)), 0);
  ASSERT_EQ(b.sharedWatermarkCount, 2u);
  EXPECT_EQ(memcmp(b.sharedWatermarks, a.sharedWatermarks, 2 * sizeof(WatermarkRecord)), 0);
  ASSERT_EQ(b.orderCount, 2u);
  EXPECT_EQ(memcmp(b.order, a.order, 2 * sizeof(WatermarkOrderEntry)), 0);
  EXPECT_EQ(memcmp(&b.devOption, &a.devOption, sizeof(DevOption)), 0);
  EXPECT_EQ(memcmp(&b.customPapers, &a.customPapers, sizeof(CustomPaperData)), 0);
  EXPECT_FALSE(b.deviceCredentialRead);
  EasySetParts_Free(back);
}

// A count out of range fails its section and leaves that part as it was;
// the other sections are still read.
TEST_F(EasySetPartsTest, BoundedCounts) {
  struct Case {
    const char* name;
    const char16_t* text;
  } cases[] = {
      {"11 custom papers", u"[CustomPaper]\r\nPaperCount=11\r\nname11=\"x\""},
      {"negative custom papers", u"[CustomPaper]\r\nPaperCount=-1"},
      {"65 options", u"[DeviceOption]\r\nOptionCount=65\r\nOption65=1"},
      {"21 personal watermarks", u"[Watermark_Private]\r\nWMInfoCnt=21"},
      {"31 shared watermarks", u"[Watermark_Public]\r\nWMInfoCnt=31"},
      {"huge shared watermarks", u"[Watermark_Public]\r\nWMInfoCnt=2147483647"},
      {"51 order rows", u"[Watermark_Order]\r\nWMOrderCnt=51"},
      {"negative forms", u"[Overlay]\r\nFormListNum=-3"},
      {"huge page rows", u"[InterSheet1]\r\nISPerPageNum=4000000000"},
      {"negative page rows", u"[InterSheet4]\r\nISPerPageNum=-1"},
  };
  for (const Case& c : cases) {
    KnownParts known;
    OEMDEV before = known.block;
    DevOption option = known.parts->devOption;
    CustomPaperData papers = known.parts->customPapers;
    SettingFile* doc = Parse(std::u16string(c.text) + u"\r\n[Tellarex]\r\nTellarex=7");
    SetLastError(0);
    EXPECT_FALSE(SettingFile_XchgAll(kSettingXchgRead, doc, nullptr, known.parts)) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << c.name;
    SettingFile_Free(doc);
    EXPECT_EQ(known.parts->devOption.Tellarex, 7) << c.name;
    known.parts->devOption.Tellarex = option.Tellarex;
    EXPECT_EQ(memcmp(&known.parts->devOption, &option, sizeof option), 0) << c.name;
    EXPECT_EQ(memcmp(&known.parts->customPapers, &papers, sizeof papers), 0) << c.name;
    EXPECT_EQ(memcmp(&known.block, &before, sizeof before), 0) << c.name;
    EXPECT_LE(known.parts->sharedWatermarkCount, kMaxSharedWatermarks) << c.name;
    EXPECT_EQ(known.parts->formCount, 1u) << c.name;
    EXPECT_EQ(known.parts->orderCount, 2u) << c.name;
  }
}

// A watermark record the watermark check refuses fails its section with a
// note naming it, and the list stays as it was; the other sections are read.
TEST_F(EasySetPartsTest, RefusedWatermarkRecords) {
  struct Case {
    const char* name;
    const char16_t* text;
    const char* named;
    bool shared;
  } cases[] = {
      {"a shared watermark without its face",
       u"[Watermark_Public]\r\nWMInfoCnt=1\r\nWMInfo1.szWmkTitle=\"Draft\"\r\nWMInfo1.szWmkStr=\"DRAFT\"",
       "The watermark WMInfo1.* of the section [Watermark_Public] is damaged (font) and was not read.\n", true},
      {"a direction override in the second personal watermark",
       u"[Watermark_Private]\r\nWMInfoCnt=2\r\nWMInfo1.szWmkTitle=\"A\"\r\nWMInfo1.szWmkStr=\"A\"\r\n"
       u"WMInfo1.szFontName=\"Arial\"\r\nWMInfo1.nStyle=1\r\nWMInfo1.wSize=72\r\nWMInfo1.wFrame=1\r\n"
       u"WMInfo2.szWmkTitle=\"Mine\"\r\nWMInfo2.szWmkStr=\"MI\u202ENE\"\r\nWMInfo2.szFontName=\"Arial\"\r\n"
       u"WMInfo2.nStyle=1\r\nWMInfo2.wSize=72\r\nWMInfo2.wFrame=1",
       "The watermark WMInfo2.* of the section [Watermark_Private] is damaged (text) and was not read.\n", false},
      // The whole value is checked before it is narrowed: an angle of
      // INT_MAX is not the angle -1, nor INT_MIN the angle 0, and a long
      // title is not its first 31 characters.
      {"an angle beyond 16 bits",
       u"[Watermark_Private]\r\nWMInfoCnt=1\r\nWMInfo1.szWmkTitle=\"Mine\"\r\nWMInfo1.szWmkStr=\"MINE\"\r\n"
       u"WMInfo1.szFontName=\"Arial\"\r\nWMInfo1.nStyle=1\r\nWMInfo1.wSize=72\r\nWMInfo1.wFrame=1\r\n"
       u"WMInfo1.nAngle=2147483647",
       "The value WMInfo1.nAngle=2147483647 of the section [Watermark_Private] does not fit its field and was not "
       "read.\n",
       false},
      {"a negative angle beyond 16 bits",
       u"[Watermark_Private]\r\nWMInfoCnt=1\r\nWMInfo1.szWmkTitle=\"Mine\"\r\nWMInfo1.szWmkStr=\"MINE\"\r\n"
       u"WMInfo1.szFontName=\"Arial\"\r\nWMInfo1.nStyle=1\r\nWMInfo1.wSize=72\r\nWMInfo1.wFrame=1\r\n"
       u"WMInfo1.nAngle=-2147483648",
       "The value WMInfo1.nAngle=-2147483648 of the section [Watermark_Private] does not fit its field and was not "
       "read.\n",
       false},
      {"a title of 32 characters",
       u"[Watermark_Private]\r\nWMInfoCnt=1\r\nWMInfo1.szWmkTitle=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\"\r\n"
       u"WMInfo1.szWmkStr=\"MINE\"\r\nWMInfo1.szFontName=\"Arial\"\r\nWMInfo1.nStyle=1\r\nWMInfo1.wSize=72\r\n"
       u"WMInfo1.wFrame=1",
       "The value WMInfo1.szWmkTitle (longer than 31 characters) of the section [Watermark_Private] does not fit its "
       "field and was not read.\n",
       false},
      {"a zero-width space in the title",
       u"[Watermark_Private]\r\nWMInfoCnt=1\r\nWMInfo1.szWmkTitle=\"Mi\u200Bne\"\r\nWMInfo1.szWmkStr=\"MINE\"\r\n"
       u"WMInfo1.szFontName=\"Arial\"\r\nWMInfo1.nStyle=1\r\nWMInfo1.wSize=72\r\nWMInfo1.wFrame=1",
       "The watermark WMInfo1.* of the section [Watermark_Private] is damaged (name) and was not read.\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KnownParts known;
    SettingFile* doc = Parse(std::u16string(c.text) + u"\r\n[Tellarex]\r\nTellarex=7");
    const DWORD notes = VlmDebugOutputCount();
    SetLastError(0);
    EXPECT_FALSE(SettingFile_XchgAll(kSettingXchgRead, doc, nullptr, known.parts));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    SettingFile_Free(doc);
    std::vector<std::string> said;
    for (DWORD i = notes; i < VlmDebugOutputCount(); ++i) {
      WCHAR note[256] = {};
      VlmGetDebugOutput(i, note, 256);
      said.push_back(U8(note));
    }
    EXPECT_EQ(said, std::vector<std::string>{c.named});
    EXPECT_EQ(known.parts->devOption.Tellarex, 7);
    if (c.shared) {
      ASSERT_EQ(known.parts->sharedWatermarkCount, 2u);
      EXPECT_EQ(std::u16string(known.parts->sharedWatermarks[0].szWmkTitle), u"CONFIDENTIAL");
    } else {
      ASSERT_EQ(known.parts->userWatermarkCount, 1u);
      EXPECT_EQ(std::u16string(known.parts->userWatermarks[0].szWmkStr), u"Private copy");
    }
  }
}

// The device credential: left out unless asked for; a count above 73 has no
// room in the key; reading stages valid text only.
TEST_F(EasySetPartsTest, DeviceCredential) {
  drvtest::AddPrinter(u"P1", dir_.path());
  HANDLE printer = drvtest::OpenAdmin(u"P1");
  DrvUserPassRecord stored{};
  stored.password[0] = 0xAB;
  stored.password[1] = 0x01;
  stored.count = 2;
  ASSERT_TRUE(QAPI_SetDrvUserPass(printer, &stored));
  KnownParts known;
  known.parts->exportDeviceCredential = TRUE;
  SettingFile* doc = SettingFile_Create();
  ASSERT_TRUE(SettingFile_XchgAll(kSettingXchgWrite, doc, printer, known.parts));
  WCHAR value[200];
  SettingFile_GetValue(doc, u"AcquistionSetting", u"QuorAPIDrvUserPass", u"", value, 200);
  EXPECT_EQ(std::u16string(value), u"\"AB01\"");
  SettingFile_Free(doc);

  stored.count = 74;
  ASSERT_TRUE(QAPI_SetDrvUserPass(printer, &stored));
  doc = SettingFile_Create();
  EXPECT_TRUE(SettingFile_XchgAll(kSettingXchgWrite, doc, printer, known.parts));
  EXPECT_FALSE(SettingFile_HasValue(doc, u"AcquistionSetting", u"QuorAPIDrvUserPass"));
  SettingFile_Free(doc);

  struct Case {
    const char16_t* text;
    bool valid;
    int count;
  } cases[] = {{u"\"ab01\"", true, 2}, {u"\"AB01\"", true, 2}, {u"\"\"", true, 0},
               {u"\"AB0\"", false, 0}, {u"\"ABG1\"", false, 0}, {u"\"AB 01\"", false, 0}};
  for (const Case& c : cases) {
    EasySetParts* parts = EasySetParts_New();
    OEMDEV block;
    OemDevLoadBuiltInDefaults(block);
    parts->oemdev = &block;
    SettingFile* in = Parse(u"[AcquistionSetting]\r\nQuorAPIDrvUserPass=" + std::u16string(c.text));
    EXPECT_EQ(SettingFile_XchgAll(kSettingXchgRead, in, printer, parts), c.valid) << U8(c.text);
    EXPECT_EQ(parts->deviceCredentialRead, c.valid) << U8(c.text);
    EXPECT_EQ(parts->deviceCredential.count, c.count) << U8(c.text);
    if (c.count) {
      EXPECT_EQ(parts->deviceCredential.password[0], 0xAB);
    }
    // Nothing reaches the printer until the importer stores it.
    DrvUserPassRecord now{};
    ASSERT_TRUE(QAPI_GetDrvUserPass(printer, &now));
    EXPECT_EQ(now.count, 74);
    SettingFile_Free(in);
    EasySetParts_Free(parts);
  }
  ClosePrinter(printer);
}

// The favourite part set honours restore items 3 to 6 when reading, and the
// overlay rows follow the model's overlay kind.
TEST_F(EasySetPartsTest, PartSetRestoreItemsAndOverlayKind) {
  KnownParts known;
  SettingFile* doc = SettingFile_Create();
  ASSERT_TRUE(SettingFile_XchgEasySetParts(known.parts, kSettingXchgWrite, doc));
  EXPECT_FALSE(SettingFile_HasValue(doc, u"DeviceOption", u"OptionCount"));
  EXPECT_TRUE(SettingFile_HasValue(doc, u"OEMDEV", u"bPassthruOff"));
  struct Case {
    BYTE items[8];
    DWORD users, shared, order, forms, pages;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, 9, 9, 9, 9, 9},
      {{0, 0, 0, 1, 0, 0, 0, 0}, 9, 9, 9, 1, 9},
      {{0, 0, 0, 0, 1, 0, 0, 0}, 9, 9, 9, 9, 2},
      {{0, 0, 0, 0, 0, 1, 0, 0}, 1, 9, 2, 9, 9},
      {{0, 0, 0, 0, 0, 1, 1, 0}, 1, 2, 2, 9, 9},
      {{0, 0, 0, 0, 0, 0, 1, 0}, 9, 9, 9, 9, 9},
  };
  for (const Case& c : cases) {
    EasySetParts* parts = EasySetParts_New();
    OEMDEV block;
    OemDevLoadBuiltInDefaults(block);
    parts->oemdev = &block;
    memcpy(parts->header.restoreItems, c.items, 8);
    parts->userWatermarkCount = parts->sharedWatermarkCount = parts->orderCount = parts->formCount = 9;
    ASSERT_TRUE(SettingFile_XchgEasySetParts(parts, kSettingXchgRead, doc));
    EXPECT_EQ(parts->userWatermarkCount, c.users);
    EXPECT_EQ(parts->sharedWatermarkCount, c.shared);
    EXPECT_EQ(parts->orderCount, c.order);
    EXPECT_EQ(parts->formCount, c.forms);
    EXPECT_EQ(parts->interSheets[2] ? parts->interSheets[2]->count : 9, c.pages);
    parts->userWatermarkCount = parts->sharedWatermarkCount = parts->orderCount = parts->formCount = 0;
    EasySetParts_Free(parts);
  }
  // Device-form keys mean nothing on a host-overlay model.
  DeviceDescription desc{};
  desc.Overlay_DlgType = 1;
  SetDeviceDescription(&desc);
  BYTE all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EasySetParts* parts = EasySetParts_New();
  OEMDEV block;
  OemDevLoadBuiltInDefaults(block);
  parts->oemdev = &block;
  memcpy(parts->header.restoreItems, all, 8);
  ASSERT_TRUE(SettingFile_XchgEasySetParts(parts, kSettingXchgRead, doc));
  ASSERT_EQ(parts->formCount, 1u);
  EXPECT_EQ(parts->forms[0].szPath[0], 0);
  EasySetParts_Free(parts);
  SettingFile_Free(doc);
}

TEST_F(EasySetPartsTest, HeaderDefaultsAndTextRecord) {
  EasySetHeader defaults{};
  Copy(defaults.name, u"Imported");
  Copy(defaults.comment, u"from a file");
  EasySetHeader header{};
  BOOL used = 7;
  SettingFile* doc = Parse(u"[EasySetName]\r\ncomment=\"kept\"");
  ASSERT_TRUE(SettingFile_ReadHeader(doc, &defaults, &header, &used));
  EXPECT_EQ(std::string(header.magic, 4), "VLES");
  EXPECT_EQ(std::u16string(header.name), u"Imported");
  EXPECT_EQ(std::u16string(header.comment), u"kept");
  EXPECT_EQ(used, TRUE);
  SettingFile_Free(doc);
  EXPECT_FALSE(SettingFile_ReadHeader(nullptr, &defaults, &header, &used));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));

  // A favourite's text read into a record of the caller's block.
  const std::u16string text =
      u"[OEMDEV]\r\nnScale=150\r\n[Watermark_Private]\r\nWMInfoCnt=1\r\nWMInfo1.szWmkTitle=\"Mine\"\r\n"
      u"WMInfo1.szWmkStr=\"MINE\"\r\nWMInfo1.szFontName=\"Arial\"\r\nWMInfo1.nStyle=1\r\nWMInfo1.wSize=48\r\n"
      u"WMInfo1.wFrame=1";
  EasySetHeader entry{};
  entry.textLength = DWORD(text.size() * 2);
  entry.restoreItems[5] = 1;
  OEMDEV block;
  OemDevLoadBuiltInDefaults(block);
  EasySetParts* parts = LoadSettingRecordFromText(nullptr, &entry, text.c_str(), &block);
  ASSERT_TRUE(parts);
  EXPECT_EQ(block.nScale, 150);
  ASSERT_EQ(parts->userWatermarkCount, 1u);
  EXPECT_EQ(parts->userWatermarks[0].wSize, 48);
  EasySetParts_Free(parts);
  entry.textLength = 0;
  EXPECT_FALSE(LoadSettingRecordFromText(nullptr, &entry, text.c_str(), &block));

  InterSheetList list{};
  EXPECT_TRUE(InterSheetList_SetDefaults(&list, 3));
  EXPECT_EQ(list.TabPaper.cy, 2970);
  EXPECT_FALSE(InterSheetList_SetDefaults(&list, 3));
}

}  // namespace

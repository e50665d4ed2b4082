#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "stores/localize/builders.h"
#include "stores/localize/localize.h"
#include "testing/model_fixture.h"
#include "testing/watermark_fixture.h"
#include "stores/watermark/watermark_store.h"

namespace {

constexpr char16_t kMaker[] = u"Velmora";
constexpr char16_t kDriver[] = u"QX380-2 Series";

// A text field of a packed record, read through a copy.
std::u16string Text(const WCHAR* field) {
  WCHAR copy[32];
  memcpy(copy, field, sizeof copy);
  copy[31] = 0;
  return copy;
}

// A record Watermark Setting would take.
WatermarkRecord Record(const char* key, const char16_t* title) { return drvtest::SoundWatermark(key, title); }

class WatermarkStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLocalizedTables();
    drvtest::AddPrinter(u"P1", dir_.path());
    printer_ = drvtest::OpenAdmin(u"P1");
  }
  void TearDown() override {
    VlmSetPrinterDataFault(nullptr);
    ClosePrinter(printer_);
    ResetLocalizedTables();
  }

  DWORD StoredCount() {
    DWORD type = 0, count = 0, needed = 0;
    WCHAR name[] = u"WMInfoCnt";
    if (GetPrinterDataW(printer_, name, &type, reinterpret_cast<LPBYTE>(&count), sizeof count, &needed) !=
        ERROR_SUCCESS)
      return ~0u;
    return count;
  }
  // The raw bytes of a printer-data value; empty when it is missing.
  std::vector<BYTE> Raw(const char16_t* name) {
    std::u16string n(name);
    DWORD type = 0, needed = 0;
    std::vector<BYTE> bytes(1024);
    if (GetPrinterDataW(printer_, n.data(), &type, bytes.data(), DWORD(bytes.size()), &needed) != ERROR_SUCCESS)
      return {};
    bytes.resize(needed);
    return bytes;
  }
  std::vector<WatermarkRecord> Shared() {
    WatermarkRecord* read = nullptr;
    DWORD n = ReadSharedWatermarks(printer_, &read);
    std::vector<WatermarkRecord> out(read, read + n);
    if (read) LocalFree(read);
    return out;
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  HANDLE printer_ = nullptr;
};

// The stored record is the 449-byte layout, little-endian, without gaps;
// the order row the 100-byte one.
TEST_F(WatermarkStore, StoredBytesFollowTheRecordLayouts) {
  WatermarkRecord r = Record("WM_X", u"T");
  memcpy(r.szWmkStr, u"ab", 6);
  memcpy(r.szFontName, u"F", 4);
  r.nStyle = 4;
  r.wSize = 0x0258;
  r.crColor = 0x00112233;
  r.nAngle = -45;
  r.ptWmkPos.x = 100;
  r.ptWmkPos.y = -100;
  r.ptStrPOS.x = 7;
  r.ptStrPOS.y = -1;
  r.wFrame = 3;
  r.bBkGrnd = 1;
  r.bFstPg = 1;
  r.bMultiStamp = 1;
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", &r, 1));
  std::vector<BYTE> b = Raw(u"WaterMark1");
  ASSERT_EQ(b.size(), 449u);
  const std::vector<std::pair<size_t, std::vector<BYTE>>> expected = {
      {0, {'W', 'M', '_', 'X', 0}},
      {32, {'T', 0, 0, 0}},
      {96, {'a', 0, 'b', 0, 0, 0}},
      {354, {'F', 0, 0, 0}},
      {418, {4, 0, 0x58, 0x02, 0x33, 0x22, 0x11, 0x00, 0xD3, 0xFF}},
      {428, {100, 0, 0, 0, 0x9C, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {444, {3, 0, 1, 1, 1}},
  };
  for (const auto& [offset, bytes] : expected)
    EXPECT_EQ(std::vector<BYTE>(b.begin() + offset, b.begin() + offset + bytes.size()), bytes) << "at " << offset;

  WatermarkOrderEntry e;
  WMOrder_FromWatermark(&e, &r, TRUE);
  ASSERT_TRUE(WriteWatermarkOrder(kMaker, u"P1", kDriver, &e, 1));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\QX380-2 Series\\P1\\WMOrder", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  BYTE row[128] = {};
  DWORD type = 0, size = sizeof row;
  ASSERT_EQ(RegQueryValueExW(key, u"WMOrder00", nullptr, &type, row, &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(row)), "WM_X");
  EXPECT_EQ(std::vector<BYTE>(row + 32, row + 40), (std::vector<BYTE>{1, 0, 0, 0, 'T', 0, 0, 0}));
}

// The program's built-ins, or the model's described ones, go to a printer
// without a list; a list of the user's is never overwritten.
TEST_F(WatermarkStore, DefaultWatermarksNeverOverwriteStoredRecords) {
  const WatermarkTables& tables = GetWatermarkTables();
  ASSERT_EQ(CountBuiltinWatermarks(tables.builtIn, BUILTIN_WATERMARK_COUNT), 6u);
  EXPECT_EQ(Text(tables.newTemplate.szFontName), u"Arial");
  EXPECT_EQ(+tables.newTemplate.wSize, 72);
  const WatermarkRecord& doNotCopy = tables.builtIn[3];
  EXPECT_STREQ(doNotCopy.szKey, "WM_004");
  EXPECT_EQ(+doNotCopy.nAngle, -45);
  EXPECT_EQ(+doNotCopy.ptWmkPos.y, -50);
  EXPECT_EQ(+doNotCopy.crColor, 0xFFu);

  ASSERT_TRUE(Prc_RegDefWMarkW(u"P1"));
  ASSERT_EQ(StoredCount(), 6u);
  EXPECT_EQ(memcmp(Shared().data(), tables.builtIn, 6 * sizeof(WatermarkRecord)), 0);
  EXPECT_FALSE(Prc_RegDefWMarkW(u"No such printer"));

  // Three records of the user's, one of them a built-in by key: they stay
  // first; the five missing built-ins follow.
  WatermarkRecord mine[3] = {Record("", u"Mine"), Record("WM_002", u"Renamed"), Record("", u"Other")};
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", mine, 3));
  EXPECT_EQ(Prc_RegDefWMarkA("P1"), TRUE);
  std::vector<WatermarkRecord> list = Shared();
  ASSERT_EQ(list.size(), 8u);
  EXPECT_EQ(memcmp(list.data(), mine, sizeof mine), 0);
  std::vector<std::string> keys;
  for (size_t i = 3; i < list.size(); ++i) keys.push_back(list[i].szKey);
  EXPECT_EQ(keys, (std::vector<std::string>{"WM_001", "WM_003", "WM_004", "WM_005", "WM_006"}));

  // A list as long as the table, or one with a damaged record, stays as it is.
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", mine, 1));
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", list.data(), 6));
  ASSERT_TRUE(Prc_RegDefWMarkW(u"P1"));
  EXPECT_EQ(StoredCount(), 6u);
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", mine, 3));
  WCHAR second[] = u"WaterMark2";
  ASSERT_EQ(DeletePrinterDataW(printer_, second), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(WriteDefaultWatermarks(printer_, tables.builtIn, 6), 0u);
  EXPECT_EQ(StoredCount(), 3u);
}

TEST_F(WatermarkStore, DescribedWatermarksReplaceTheProgramOnes) {
  std::string path = drvtest::CompileModel(dir_, R"vpd(
include "texts.vpds"
)vpd", "model.vpds");
  drvtest::OpenModel model(path);
  OEMDEV tmpl{};
  tmpl.WmkInfo.crColor = 0x808080;
  LoadBuiltInWatermarks(model.file, &tmpl);
  const WatermarkTables& tables = GetWatermarkTables();
  ASSERT_EQ(CountBuiltinWatermarks(tables.builtIn, BUILTIN_WATERMARK_COUNT), 2u);
  ASSERT_TRUE(Prc_RegDefWMarkW(u"P1"));
  std::vector<WatermarkRecord> list = Shared();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_STREQ(list[0].szKey, "WM_Confidential");
  EXPECT_EQ(+list[0].crColor, 0x808080u);
  EXPECT_EQ(Text(list[1].szWmkTitle), u"Draft");
}

// Each writer leaves exactly its list: records 1 to count and the count;
// nothing past it. Longer lists than a sheet holds are refused whole.
TEST_F(WatermarkStore, WritersLeaveOnlyTheNewList) {
  WatermarkRecord five[5];
  for (int i = 0; i < 5; ++i) five[i] = Record("", i % 2 ? u"Odd" : u"Even");
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", five, 5));
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", five + 3, 2));
  EXPECT_EQ(StoredCount(), 2u);
  EXPECT_EQ(Raw(u"WaterMark2").size(), 449u);
  EXPECT_TRUE(Raw(u"WaterMark3").empty());
  EXPECT_TRUE(Raw(u"WaterMark5").empty());
  std::vector<WatermarkRecord> big(kMaxSharedWatermarks + 1, five[0]);
  EXPECT_FALSE(WriteSharedWatermarks(u"P1", big.data(), DWORD(big.size())));
  EXPECT_EQ(StoredCount(), 2u);

  // A stored list longer than a sheet holds reads as its first 30.
  DWORD count = 35;
  WCHAR countName[] = u"WMInfoCnt";
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", big.data(), kMaxSharedWatermarks));
  ASSERT_EQ(SetPrinterDataW(printer_, countName, REG_DWORD, reinterpret_cast<LPBYTE>(&count), 4), DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Shared().size(), kMaxSharedWatermarks);

  WatermarkRecord* read = nullptr;
  ASSERT_TRUE(WriteUserWatermarks(kMaker, u"P1", kDriver, five, 3));
  ASSERT_TRUE(WriteUserWatermarks(kMaker, u"P1", kDriver, five, 1));
  ASSERT_EQ(ReadUserWatermarks(kMaker, u"P1", kDriver, &read), 1u);
  LocalFree(read);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\QX380-2 Series\\P1", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"WaterMark2", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(WriteUserWatermarks(kMaker, u"P1", kDriver, big.data(), kMaxUserWatermarks + 1));
  // A personal record of another size reads as no list, as a shared one does.
  ASSERT_EQ(RegSetValueExW(key, u"WaterMark1", 0, REG_BINARY, reinterpret_cast<const BYTE*>(five), 448),
            ERROR_SUCCESS);
  RegCloseKey(key);
  read = nullptr;
  EXPECT_EQ(ReadUserWatermarks(kMaker, u"P1", kDriver, &read), 0u);
  EXPECT_EQ(read, nullptr);
}

// A write that stops after any number of its stores leaves a count whose
// records are all there: the list still reads.
TEST_F(WatermarkStore, AnInterruptedSharedWriteLeavesAReadableList) {
  WatermarkRecord old[4], fresh[2];
  for (auto& r : old) r = Record("", u"Old");
  for (auto& r : fresh) r = Record("", u"New");
  for (DWORD good = 0; good < 8; ++good) {
    SCOPED_TRACE(good);
    ASSERT_TRUE(WriteSharedWatermarks(u"P1", old, 4));
    VlmPrinterDataFault fault = {good, ERROR_DISK_FULL};
    VlmSetPrinterDataFault(&fault);
    WriteSharedWatermarks(u"P1", fresh, 2);
    VlmSetPrinterDataFault(nullptr);
    const size_t n = Shared().size();
    EXPECT_TRUE(n == 4 || n == 2) << n;
  }
}

// Stored entries whose watermark is gone are dropped, a record named twice
// is placed once; watermarks the order misses follow, shared ones first.
TEST_F(WatermarkStore, DisplayOrder) {
  WatermarkRecord shared[2] = {Record("WM_001", u"CONFIDENTIAL"), Record("WM_002", u"TOP SECRET")};
  WatermarkRecord user[2] = {Record("", u"Mine"), Record("", u"New")};
  WatermarkOrderEntry stored[5];
  WMOrder_FromWatermark(&stored[0], &user[0], FALSE);
  WatermarkRecord gone = Record("", u"Deleted");
  WMOrder_FromWatermark(&stored[1], &gone, FALSE);
  WMOrder_FromWatermark(&stored[2], &shared[1], TRUE);
  WMOrder_FromWatermark(&stored[3], &shared[1], TRUE);
  WMOrder_FromWatermark(&stored[4], &user[0], FALSE);
  ASSERT_TRUE(WriteWatermarkOrder(kMaker, u"P1", kDriver, stored, 5));
  WatermarkOrderEntry* order = nullptr;
  ASSERT_EQ(ReadWatermarkOrder(kMaker, u"P1", kDriver, 2, shared, 2, user, &order), 4u);
  EXPECT_EQ(Text(order[0].szName), u"Mine");
  EXPECT_EQ(std::string(order[1].szKey), "WM_002");
  EXPECT_EQ(std::string(order[2].szKey), "WM_001");
  EXPECT_EQ(order[2].bPublic, 1);
  EXPECT_EQ(Text(order[3].szName), u"New");
  EXPECT_EQ(order[3].bPublic, 0);
  LocalFree(order);
  // A keyed entry never names an unkeyed record.
  WatermarkOrderEntry keyed{};
  strcpy(keyed.szKey, "WM_001");
  EXPECT_FALSE(WMOrder_IsSameWatermark(&keyed, &user[0]));

  // A shorter order ends where it ends: the rows past it are gone, so the
  // stored order is the new one followed by what it misses.
  ASSERT_TRUE(WriteWatermarkOrder(kMaker, u"P1", kDriver, stored + 2, 1));
  order = nullptr;
  ASSERT_EQ(ReadWatermarkOrder(kMaker, u"P1", kDriver, 2, shared, 2, user, &order), 4u);
  EXPECT_EQ(std::string(order[0].szKey), "WM_002");
  EXPECT_EQ(Text(order[2].szName), u"Mine");
  LocalFree(order);
  EXPECT_FALSE(WriteWatermarkOrder(kMaker, u"P1", kDriver, stored, kMaxWatermarkOrder + 1));
}

}  // namespace

namespace {

// The sample's built-in watermarks are records Watermark Setting takes as
// they are.
TEST_F(WatermarkStore, SampleBuiltInsPassTheFieldChecks) {
  drvtest::OpenModel model(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
  ASSERT_NE(model.file, nullptr);
  OEMDEV tmpl{};
  LoadBuiltInWatermarks(model.file, &tmpl);
  const WatermarkTables& tables = GetWatermarkTables();
  const DWORD n = CountBuiltinWatermarks(tables.builtIn, BUILTIN_WATERMARK_COUNT);
  ASSERT_GE(n, 2u);
  for (DWORD i = 0; i < n; ++i)
    EXPECT_EQ(CheckWatermarkRecord(tables.builtIn[i]), WatermarkFault::None)
        << tables.builtIn[i].szKey << ": " << WatermarkFaultName(CheckWatermarkRecord(tables.builtIn[i]));
}

// A stored record of the right size that Watermark Setting would refuse is
// left out of the list read, with a note naming it; its neighbours stay.
TEST_F(WatermarkStore, DamagedStoredRecordsAreLeftOutWithANote) {
  struct Case {
    const char* name;
    void (*damage)(WatermarkRecord&);
    const char* field;
  } cases[] = {
      {"size", [](WatermarkRecord& r) { r.wSize = 16705; }, "size"},
      {"angle", [](WatermarkRecord& r) { r.nAngle = 16705; }, "angle"},
      {"key without its terminator", [](WatermarkRecord& r) { memset(r.szKey, 'A', sizeof r.szKey); }, "key"},
      {"title without its terminator", [](WatermarkRecord& r) { memset(r.szWmkTitle, 0x41, sizeof r.szWmkTitle); },
       "name"},
      {"tab in the text", [](WatermarkRecord& r) { r.szWmkStr[1] = u'\t'; }, "text"},
      {"direction override in the name", [](WatermarkRecord& r) { r.szWmkTitle[0] = 0x202E; }, "name"},
      {"style outside its list", [](WatermarkRecord& r) { r.nStyle = 0; }, "style"},
      {"frame outside its list", [](WatermarkRecord& r) { r.wFrame = 9; }, "frame"},
      {"position", [](WatermarkRecord& r) { r.ptWmkPos.y = -101; }, "position"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatermarkRecord three[3] = {Record("", u"First"), Record("", u"Damaged"), Record("", u"Last")};
    c.damage(three[1]);
    ASSERT_TRUE(WriteSharedWatermarks(u"P1", three, 3));
    ASSERT_TRUE(WriteUserWatermarks(kMaker, u"P1", kDriver, three, 3));
    const DWORD notes = VlmDebugOutputCount();
    std::vector<WatermarkRecord> shared = Shared();
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(Text(shared[0].szWmkTitle), u"First");
    EXPECT_EQ(Text(shared[1].szWmkTitle), u"Last");
    WatermarkRecord* personal = nullptr;
    EXPECT_EQ(ReadUserWatermarks(kMaker, u"P1", kDriver, &personal), 2u);
    if (personal) LocalFree(personal);
    ASSERT_EQ(VlmDebugOutputCount(), notes + 2);
    for (DWORD i = 0; i < 2; ++i) {
      WCHAR note[160] = {};
      VlmGetDebugOutput(notes + i, note, 160);
      const std::u16string list = i ? u"personal" : u"shared";
      std::u16string field;
      for (const char* f = c.field; *f; ++f) field += char16_t(*f);
      EXPECT_EQ(std::u16string(note), u"The " + list + u" watermark WaterMark2 is damaged (" + field + u") and was left out.\n");
    }
  }
}

}  // namespace

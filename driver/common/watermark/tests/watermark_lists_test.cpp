// The one watermark check and the one reader of the stored lists, as the UI
// library and the rendering core both use them.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/model_fixture.h"
#include "testing/watermark_fixture.h"
#include "testsupport/sysroot.h"
#include "watermark/watermark_lists.h"

namespace {

constexpr char16_t kMaker[] = u"Velmora";
constexpr char16_t kDriver[] = u"QX380-2 Series";

using drvtest::SoundWatermark;

std::u16string Title(const WatermarkRecord& r) {
  WCHAR copy[33] = {};
  std::memcpy(copy, r.szWmkTitle, sizeof r.szWmkTitle);
  return copy;
}

TEST(WatermarkCheck, NamesTheFirstFieldItRefuses) {
  struct Case {
    const char* name;
    void (*damage)(WatermarkRecord&);
    WatermarkFault fault;
  } cases[] = {
      {"sound", [](WatermarkRecord&) {}, WatermarkFault::None},
      {"key filling its field", [](WatermarkRecord& r) { std::memset(r.szKey, 'A', sizeof r.szKey); },
       WatermarkFault::Key},
      {"blank in the key", [](WatermarkRecord& r) { r.szKey[1] = ' '; }, WatermarkFault::Key},
      {"empty name", [](WatermarkRecord& r) { r.szWmkTitle[0] = 0; }, WatermarkFault::Name},
      {"text without its terminator", [](WatermarkRecord& r) { for (WCHAR& c : r.szWmkStr) c = u'A'; },
       WatermarkFault::Text},
      {"direction override in the text", [](WatermarkRecord& r) { r.szWmkStr[0] = 0x202E; }, WatermarkFault::Text},
      {"no face", [](WatermarkRecord& r) { r.szFontName[0] = 0; }, WatermarkFault::Font},
      {"style 5", [](WatermarkRecord& r) { r.nStyle = 5; }, WatermarkFault::Style},
      {"size 6", [](WatermarkRecord& r) { r.wSize = 6; }, WatermarkFault::Size},
      {"size 601", [](WatermarkRecord& r) { r.wSize = 601; }, WatermarkFault::Size},
      {"angle -181", [](WatermarkRecord& r) { r.nAngle = -181; }, WatermarkFault::Angle},
      {"frame 0", [](WatermarkRecord& r) { r.wFrame = 0; }, WatermarkFault::Frame},
      {"x 101", [](WatermarkRecord& r) { r.ptWmkPos.x = 101; }, WatermarkFault::Position},
      {"first-page switch 2", [](WatermarkRecord& r) { r.bFstPg = 2; }, WatermarkFault::Switch},
  };
  for (const Case& c : cases) {
    WatermarkRecord r = SoundWatermark("WM_001", u"Draft");
    c.damage(r);
    EXPECT_EQ(CheckWatermarkRecord(r), c.fault) << c.name << ": " << WatermarkFaultName(CheckWatermarkRecord(r));
  }
}

// What the watermark edits drop as typed: controls, DEL, C1, separators,
// direction controls, the byte-order mark and every other invisible format
// mark (the zero-width space and joiners as much as the direction marks);
// every other character stays.
TEST(WatermarkCheck, UnprintableCharactersAreDropped) {
  WCHAR text[] = u"A\tB\x7F" u"C\x0085" u"D\x202E" u"E\x1B\x01\x2028\xFEFF" u"F\x00E9\x3042"
                 u"G\x200B\x200C\x200D\x2060\x200E\x2067\x061C\xFFF9" u"H\x00A0\x6A5F";
  EXPECT_EQ(DropUnprintableWatermarkChars(text), 16u);
  EXPECT_EQ(std::u16string(text), u"ABCDEF\x00E9\x3042GH\x00A0\x6A5F");
}

// A record is refused for any of them, in its name as in its text: the
// dialog and an import hold one rule.
TEST(WatermarkCheck, InvisibleMarksRefuseTheRecord) {
  for (WCHAR mark : {u'\x200B', u'\x200D', u'\x200C', u'\x2060', u'\xFEFF', u'\x200E', u'\x202E', u'\x2067'}) {
    WatermarkRecord r = SoundWatermark("WM_001", u"Draft");
    r.szWmkTitle[2] = mark;
    EXPECT_EQ(CheckWatermarkRecord(r), WatermarkFault::Name) << std::hex << unsigned(mark);
    r = SoundWatermark("WM_001", u"Draft");
    r.szWmkStr[1] = mark;
    EXPECT_EQ(CheckWatermarkRecord(r), WatermarkFault::Text) << std::hex << unsigned(mark);
  }
}

class StoredLists : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(u"P1", dir_.path());
    printer_ = drvtest::OpenAdmin(u"P1");
  }
  void TearDown() override { ClosePrinter(printer_); }

  void StoreShared(const std::vector<WatermarkRecord>& records) {
    DWORD count = DWORD(records.size());
    ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"WMInfoCnt"), REG_DWORD, reinterpret_cast<BYTE*>(&count),
                              4),
              DWORD(ERROR_SUCCESS));
    for (DWORD i = 0; i < count; ++i) {
      std::u16string name = u"WaterMark" + vlmtest::U16(std::to_string(i + 1));
      ASSERT_EQ(SetPrinterDataW(printer_, name.data(), REG_BINARY,
                                reinterpret_cast<BYTE*>(const_cast<WatermarkRecord*>(&records[i])), 449),
                DWORD(ERROR_SUCCESS));
    }
  }
  void StoreUser(const WatermarkRecord& record) {
    HKEY key = OpenWatermarkUserKey(kMaker, u"P1", kDriver, false, true);
    ASSERT_NE(key, nullptr);
    DWORD count = 1;
    RegSetValueExW(key, u"WMInfoCnt", 0, REG_DWORD, reinterpret_cast<BYTE*>(&count), 4);
    RegSetValueExW(key, u"WaterMark1", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record), 449);
    RegCloseKey(key);
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  HANDLE printer_ = nullptr;
};

// A record the check refuses keeps its row: the rows after it name the same
// watermarks whatever the check says; what a sheet offers leaves the row out,
// and a settings' position moves with the watermark it names.
TEST_F(StoredLists, ARefusedRecordKeepsItsRow) {
  WatermarkRecord damaged = SoundWatermark("WM_002", u"Damaged");
  damaged.bBkGrnd = 2;
  StoreShared({SoundWatermark("WM_001", u"First"), damaged, SoundWatermark("WM_003", u"Third")});
  StoreUser(SoundWatermark("", u"Mine"));

  StoredWatermarks lists;
  ReadStoredWatermarks(printer_, kMaker, u"P1", kDriver, &lists);
  ASSERT_EQ(lists.sharedCount, 3u);
  ASSERT_EQ(lists.userCount, 1u);
  ASSERT_EQ(lists.orderCount, 4u);
  EXPECT_EQ(lists.rowFault[1], WatermarkFault::Switch);
  EXPECT_EQ(Title(*StoredWatermarkOfRow(lists, 2)), u"Third");
  EXPECT_EQ(Title(*StoredWatermarkOfRow(lists, 3)), u"Mine");
  EXPECT_EQ(StoredWatermarkOfRow(lists, 4), nullptr);

  const LONG rows[][2] = {{0, 0}, {1, -1}, {2, 1}, {3, 2}, {7, 7}};
  for (const auto& r : rows) EXPECT_EQ(SoundWatermarkRow(lists, DWORD(r[0])), r[1]) << "row " << r[0];

  const DWORD notes = VlmDebugOutputCount();
  DropDamagedStoredWatermarks(&lists);
  ASSERT_EQ(lists.orderCount, 3u);
  EXPECT_EQ(std::string(lists.order[1].szKey), "WM_003");
  ASSERT_EQ(lists.sharedCount, 2u);
  EXPECT_EQ(Title(lists.shared[1]), u"Third");
  ASSERT_EQ(VlmDebugOutputCount(), notes + 1);
  WCHAR note[160] = {};
  VlmGetDebugOutput(notes, note, 160);
  EXPECT_EQ(std::u16string(note), u"The shared watermark WaterMark2 is damaged (switch) and was left out.\n");
}

// A list is read whole or not at all; an order without its key is the lists'
// own order, shared ones first.
TEST_F(StoredLists, AListThatCannotBeReadWholeIsEmpty) {
  StoreShared({SoundWatermark("WM_001", u"First"), SoundWatermark("WM_002", u"Second")});
  std::vector<BYTE> shortValue(448, 0);
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"WaterMark2"), REG_BINARY, shortValue.data(), 448),
            DWORD(ERROR_SUCCESS));
  StoreUser(SoundWatermark("", u"Mine"));
  StoredWatermarks lists;
  ReadStoredWatermarks(printer_, kMaker, u"P1", kDriver, &lists);
  EXPECT_EQ(lists.sharedCount, 0u);
  ASSERT_EQ(lists.orderCount, 1u);
  EXPECT_EQ(lists.order[0].bPublic, 0);
  // Without the driver's name there is no per-user key to read.
  ReadStoredWatermarks(printer_, kMaker, u"P1", nullptr, &lists);
  EXPECT_EQ(lists.orderCount, 0u);
}

}  // namespace

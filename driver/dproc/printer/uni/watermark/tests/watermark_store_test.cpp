/*
 * Writes watermark lists and a display order for a printer named P1, reads them back and compares
 * the results. The fixture adds the printer and keeps one administrator handle open during each
 * test. Shared lists are written by printer name but read through that handle, while personal
 * lists and the order are addressed by maker, printer and driver name. Lists that were read are
 * released with LocalFree.
 */
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstring>
#include <string>

#include "testing/model_fixture.h"
#include "watermark/watermark_store.h"

namespace {

// A text field of a packed record, read through a copy.
std::u16string Text(const WCHAR* field) {
  WCHAR copy[32];
  memcpy(copy, field, sizeof copy);
  // A field filled to its last unit has no terminator of its own.
  copy[31] = 0;
  return copy;
}

// The record starts zeroed, so the bytes behind the key and title are defined and whole records
// can be compared with memcmp. The title and its terminator must fit the field.
WatermarkRecord Record(const char* key, const char16_t* title) {
  WatermarkRecord r{};
  strcpy(r.szKey, key);
  memcpy(r.szWmkTitle, title, (std::char_traits<char16_t>::length(title) + 1) * 2);
  r.wSize = 48;
  return r;
}

class WatermarkStore : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(u"P1", dir_.path());
    printer_ = drvtest::OpenAdmin(u"P1");
  }
  void TearDown() override { ClosePrinter(printer_); }
  // As members, both temporaries exist before SetUp uses dir_ and outlast the ClosePrinter in
  // TearDown.
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  HANDLE printer_ = nullptr;
};

TEST_F(WatermarkStore, SharedAndPersonalLists) {
  WatermarkRecord shared[35];
  for (int i = 0; i < 35; ++i) shared[i] = Record("", u"S");
  shared[0] = Record("WM_001", u"CONFIDENTIAL");
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", shared, 35));
  WatermarkRecord* read = nullptr;
  // A stored list longer than a sheet holds is read up to the limit.
  ASSERT_EQ(ReadSharedWatermarks(printer_, &read), kMaxSharedWatermarks);
  EXPECT_EQ(memcmp(read, shared, sizeof(WatermarkRecord) * kMaxSharedWatermarks), 0);
  LocalFree(read);
  // A shorter rewrite empties the old values; a damaged record reads as none.
  ASSERT_TRUE(WriteSharedWatermarks(u"P1", shared, 2));
  BYTE half[10] = {};
  // The count still says 2 and the first record is whole, so one bad record must discard the
  // entire list and leave the out pointer alone.
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(u"WaterMark2"), REG_BINARY, half, sizeof half), DWORD(ERROR_SUCCESS));
  read = nullptr;
  EXPECT_EQ(ReadSharedWatermarks(printer_, &read), 0u);
  EXPECT_EQ(read, nullptr);

  WatermarkRecord mine[2] = {Record("", u"Mine"), Record("", u"Other")};
  ASSERT_TRUE(WriteUserWatermarks(u"Velmora", u"P1", u"QX380-2 Series", mine, 2));
  ASSERT_EQ(ReadUserWatermarks(u"Velmora", u"P1", u"QX380-2 Series", &read), 2u);
  EXPECT_EQ(memcmp(read, mine, sizeof mine), 0);
  LocalFree(read);
  ASSERT_TRUE(WriteUserWatermarks(u"Velmora", u"P1", u"QX380-2 Series", mine, 1));
  ASSERT_EQ(ReadUserWatermarks(u"Velmora", u"P1", u"QX380-2 Series", &read), 1u);
  LocalFree(read);
}

// Stored entries whose watermark is gone are dropped; watermarks the order
// misses follow, shared ones first.
TEST_F(WatermarkStore, DisplayOrder) {
  WatermarkRecord shared[2] = {Record("WM_001", u"CONFIDENTIAL"), Record("WM_002", u"TOP SECRET")};
  WatermarkRecord user[2] = {Record("", u"Mine"), Record("", u"New")};
  WatermarkOrderEntry stored[3];
  WMOrder_FromWatermark(&stored[0], &user[0], FALSE);
  WatermarkRecord gone = Record("", u"Deleted");
  WMOrder_FromWatermark(&stored[1], &gone, FALSE);
  WMOrder_FromWatermark(&stored[2], &shared[1], TRUE);
  ASSERT_TRUE(WriteWatermarkOrder(u"Velmora", u"P1", u"QX380-2 Series", stored, 3));
  WatermarkOrderEntry* order = nullptr;
  // Mine and WM_002 keep their stored sequence, Deleted matches no record, and WM_001 and New are
  // appended: 4 entries for 4 watermarks.
  ASSERT_EQ(ReadWatermarkOrder(u"Velmora", u"P1", u"QX380-2 Series", 2, shared, 2, user, &order), 4u);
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
}

}  // namespace

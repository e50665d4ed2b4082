// Entries made from settings without a sheet, and the list a sheet offers.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <string>

#include "stores/easyset/easyset.h"
#include "stores/localize/localize.h"
#include "records/oemdev.h"
#include "stores/overlay/form_lists.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/sheet/sheet.h"
#include "stores/sheet/sheet_host.h"
#include "testing/model_fixture.h"
#include "testing/watermark_fixture.h"
#include "stores/watermark/watermark_store.h"

namespace {

// Tests that build favourites entries from a settings block, first without a property sheet and
// then from a sheet's cached lists, and that check the list a printer or sheet offers. The fixture
// gives each test a fresh printer, an administrator handle and a block of built-in defaults.
// Entries are checked by a round trip: EasySet_CreateFromSheet turns settings and lists into text,
// and LoadSettingRecordFromText reads that text back into a second block and a set of parts.
// Offered lists are compared as one string, so content and order are checked together.
constexpr char16_t kPrinter[] = u"Favourites";
constexpr char16_t kDriver[] = u"QX380-2 Series";
constexpr char16_t kMaker[] = u"Velmora";

class SheetEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLocalizedTables();
    drvtest::AddPrinter(kPrinter, folder_.path(), kDriver);
    admin_ = drvtest::OpenAdmin(kPrinter);
    OemDevLoadBuiltInDefaults(block_);
  }
  void TearDown() override { ClosePrinter(admin_); }

  // Writes each entry as name/perUser, with a star for the default one and a space after each, so
  // a default entry followed by a personal one reads "Default/0* Mine/1 ". The trailing space
  // belongs to the expected strings.
  std::string Names(const EasySetList* list) {
    std::string out;
    for (EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r))
      out += vlmtest::U8(r->header.name) + "/" + std::to_string(r->perUser) + (r->isDefault ? "*" : "") + " ";
    return out;
  }

  // The temporary folders exist before SetUp adds the printer and outlast TearDown, which closes
  // the handle.
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HANDLE admin_ = nullptr;
  OEMDEV block_;
};

// Without a sheet an entry carries the settings, the built-in watermarks as
// the shared list and ten per-page lists with their default names.
TEST_F(SheetEntries, EntryWithoutASheetCarriesTheDefaultLists) {
  // Only items 0 and 5 are marked for restoring; the check of restoreItems[5] below shows that the
  // marks reach the header.
  const BYTE items[8] = {1, 0, 0, 0, 0, 1, 0, 0};
  block_.nCopies = 9;
  EasySetRecord* r = EasySet_CreateFromSheet(u"Nine copies", nullptr, items, 0, 1, 4, admin_, kPrinter, &block_,
                                             nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->header.icon, 4);
  EXPECT_EQ(r->header.restoreItems[5], 1);
  EXPECT_EQ(vlmtest::U8(r->header.model), "QX380-2 Series");

  OEMDEV target;
  OemDevLoadBuiltInDefaults(target);
  // The entry's own header leaves most items unmarked, so a copy with every item set is passed to
  // the reader. Otherwise a list missing from the parts could mean either not stored or merely not
  // asked for.
  EasySetHeader all = r->header;
  std::memset(all.restoreItems, 1, sizeof all.restoreItems);
  EasySetParts* parts = LoadSettingRecordFromText(admin_, &all, r->text, &target);
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(target.nCopies, 9);
  EXPECT_EQ(parts->sharedWatermarkCount, 6u);
  EXPECT_STREQ(parts->sharedWatermarks[3].szKey, "WM_004");
  EXPECT_EQ(parts->userWatermarkCount, 0u);
  EXPECT_EQ(parts->orderCount, 0u);
  // The index counts from 0 and the default names from 1, so slot 9 holds PerPageList10.
  ASSERT_NE(parts->interSheets[9], nullptr);
  EXPECT_EQ(vlmtest::U8(parts->interSheets[9]->name), "PerPageList10");
  EasySetParts_Free(parts);
  EasySet_FreeRecord(r);

  // Cleared first, so that the code checked afterwards can only come from the refused call with a
  // null settings block.
  SetLastError(0);
  EXPECT_EQ(EasySet_CreateFromSheet(u"x", nullptr, nullptr, 0, 0, 0, admin_, kPrinter, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// The Default entry leads (made when the printer holds no default text),
// then shared and personal entries, rearranged by the user's order.
TEST_F(SheetEntries, PrinterListStartsWithDefaultAndFollowsTheOrder) {
  EasySetList* stored = EasySet_NewList();
  for (auto [name, perUser] : {std::pair{u"Shared", 0}, std::pair{u"Mine", 1}}) {
    EasySetRecord* r =
        EasySet_CreateFromSheet(name, nullptr, nullptr, 0, 0, 0, admin_, kPrinter, &block_, nullptr);
    ASSERT_NE(r, nullptr);
    // Once appended, the record belongs to the list and goes with EasySet_FreeList; it must not be
    // freed separately.
    ASSERT_TRUE(EasySet_Append(stored, r, perUser));
  }
  ASSERT_TRUE(EasySet_SaveShared(stored, admin_));
  ASSERT_TRUE(EasySet_SavePersonal(stored, kMaker, kPrinter, kDriver));
  EasySet_FreeList(stored);

  EasySetList* list = EasySet_LoadPrinterList(admin_, kPrinter, kMaker);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Names(list), "Default/0* Shared/0 Mine/1 ");
  // The table names only Mine and Shared. Default has no row, so it moves from first place to
  // behind the two listed entries.
  EasySetOrderTable order = {};
  order.count = 2;
  lstrcpynW(order.rows[0].name, u"Mine", 32);
  order.rows[0].perUser = 1;
  lstrcpynW(order.rows[1].name, u"Shared", 32);
  ASSERT_TRUE(EasySet_WriteOrder(kMaker, kDriver, kPrinter, &order));
  EasySet_FreeList(list);
  // The stored order takes effect on loading, so the list is loaded anew.
  list = EasySet_LoadPrinterList(admin_, kPrinter, kMaker);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Names(list), "Mine/1 Shared/0 Default/0* ");
  EasySet_FreeList(list);
}

// With a sheet the entry carries its cached lists; a per-page list the
// sheet has not loaded gets its defaults.
TEST_F(SheetEntries, EntryFromASheetCarriesItsCachedLists) {
  PropSheetData sheet{};
  PROPSHEETPAGEW page{};
  Sheet_InitOwnContext(&sheet, &page, kSheetModeDocument, 0, static_cast<DWORD>(reinterpret_cast<uintptr_t>(admin_)));

  // Records the watermark check takes: the entry's text is read back through it.
  WatermarkRecord shared[2] = {drvtest::SoundWatermark("K1", u"One"), drvtest::SoundWatermark("K2", u"Two")};
  WatermarkRecord mine[1] = {drvtest::SoundWatermark("", u"Mine")};
  WatermarkOrderEntry order[1];
  WMOrder_FromWatermark(&order[0], &mine[0], FALSE);
  // pages[0] stays empty and pages[1] holds the range, so reading back "3-5" at index 1 shows that
  // rows keep their places.
  InterSheetPage pages[2] = {};
  lstrcpynW(pages[1].szPageNumber, u"3-5", 33);
  InterSheetList first{};
  lstrcpynW(first.name, u"Chapters", 17);
  first.count = 2;
  first.pages = pages;
  UIWorkArea& work = sheet.work;
  // The counts sit in the work area and the pointers in its native counterpart; each count must
  // match the array set below. The arrays live on the stack, so the sheet only borrows them.
  work.nSharedWmks = 2;
  work.nUserWmks = 1;
  work.nWmkOrder = 1;
  UIWorkAreaNative& native = sheet.native.work;
  native.pSharedWmks = reinterpret_cast<BYTE*>(shared);
  native.pUserWmks = reinterpret_cast<BYTE*>(mine);
  native.pWmkOrder = reinterpret_cast<BYTE*>(order);
  // Only slot 0 gets a list; slot 1 stays unloaded and must come back as PerPageList2.
  native.pInterSheetLists[0] = &first;
  // Without a model description the forms are the device's; only the
  // registered ones go with the entry.
  DevFormNode onDevice{}, mineForm{};
  std::strcpy(onDevice.name, "SEEN");
  std::strcpy(mineForm.name, "ABC");
  std::strcpy(mineForm.displayName, "Invoice");
  mineForm.location = 2;
  mineForm.registered = 1;
  // The nodes are linked both ways by hand, and the list holds the first and last.
  // onDevice.registered stays 0, so of the two forms only ABC may reach the entry.
  onDevice.next = &mineForm;
  mineForm.prev = &onDevice;
  DevFormList forms{nullptr, &onDevice, &mineForm};
  native.pFormList = &forms;

  EasySetRecord* r =
      EasySet_CreateFromSheet(u"From sheet", u"", nullptr, 0, 0, 0, admin_, kPrinter, &block_, &page);
  ASSERT_NE(r, nullptr);
  EasySetHeader all = r->header;
  std::memset(all.restoreItems, 1, sizeof all.restoreItems);
  OEMDEV target = block_;
  EasySetParts* parts = LoadSettingRecordFromText(admin_, &all, r->text, &target);
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->sharedWatermarkCount, 2u);
  EXPECT_STREQ(parts->sharedWatermarks[1].szKey, "K2");
  ASSERT_EQ(parts->userWatermarkCount, 1u);
  EXPECT_EQ(vlmtest::U8(parts->userWatermarks[0].szWmkTitle), "Mine");
  EXPECT_EQ(parts->orderCount, 1u);
  EXPECT_EQ(vlmtest::U8(parts->interSheets[0]->name), "Chapters");
  ASSERT_EQ(parts->interSheets[0]->count, 2u);
  EXPECT_EQ(vlmtest::U8(parts->interSheets[0]->pages[1].szPageNumber), "3-5");
  EXPECT_EQ(vlmtest::U8(parts->interSheets[1]->name), "PerPageList2");
  ASSERT_EQ(parts->formCount, 1u);
  EXPECT_STREQ(parts->forms[0].Device.szFname, "ABC");
  EXPECT_STREQ(parts->forms[0].Device.szFormName, "Invoice");
  const DWORD location = parts->forms[0].Device.dwSrcType;  // packed: read through a copy
  EXPECT_EQ(location, 2u);
  EasySetParts_Free(parts);
  EasySet_FreeRecord(r);

  // The entry made above was never appended or stored, so the sheet's list holds nothing but
  // Default.
  EasySetList* list = EasySet_LoadList(&page, kMaker);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Names(list), "Default/0* ");
  EasySet_FreeList(list);
  EXPECT_EQ(EasySet_LoadList(nullptr, kMaker), nullptr);
}

}  // namespace

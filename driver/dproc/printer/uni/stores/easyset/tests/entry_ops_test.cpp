// The rules the favourites' strip and dialogs share, and the operations
// that keep the list and the stores in step.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/oemdev.h"
#include "stores/easyset/entry_ops.h"
#include "stores/localize/tables.h"
#include "testing/model_fixture.h"

namespace {

constexpr char16_t kPrinter[] = u"Favourites";
constexpr char16_t kDriver[] = u"QX380-2 Series";

EasySetRecord* Entry(const char16_t* name, WORD preset = 0) {
  EasySetHeader h = {};
  std::memcpy(h.magic, kEasySetMagic, 4);
  h.versionnum = kEasySetVersionNum;
  h.preset = preset;
  lstrcpynW(h.name, name, 32);
  const char16_t text[] = u"[OEMDEV]\r\n";
  return EasySet_NewRecord(&h, text, sizeof text - sizeof(char16_t));
}

struct Lines {
  EasySetList* list = EasySet_NewList();
  ~Lines() { EasySet_FreeList(list); }
  EasySetRecord* Add(const char16_t* name, LONG perUser, LONG isDefault = 0) {
    EasySetRecord* r = Entry(name);
    r->isDefault = isDefault;
    EXPECT_TRUE(EasySet_Append(list, r, perUser));
    return r;
  }
  std::string Names() const {
    std::string out;
    for (EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r))
      out += vlmtest::U8(r->header.name) + "/" + std::to_string(r->perUser) + " ";
    return out;
  }
};

TEST(FavouriteRules, StripButtons) {
  struct Case {
    BOOL untitled, admin;
    LONG total, personal;
    BOOL document, connection;
    BOOL save, edit;
  };
  const Case cases[] = {
      {TRUE, FALSE, 5, 19, FALSE, FALSE, TRUE, TRUE},    // room for a personal entry
      {TRUE, FALSE, 25, 20, FALSE, FALSE, FALSE, TRUE},  // 20 personal entries are the most
      {TRUE, TRUE, 49, 20, FALSE, FALSE, TRUE, TRUE},    // an administrator counts the whole list
      {TRUE, TRUE, 50, 3, FALSE, FALSE, FALSE, TRUE},
      {FALSE, TRUE, 3, 0, FALSE, FALSE, FALSE, TRUE},    // an entry is chosen: nothing new to save
      {TRUE, TRUE, 3, 0, TRUE, TRUE, FALSE, FALSE},      // a document of a printer connection
      {TRUE, TRUE, 3, 0, FALSE, TRUE, TRUE, TRUE},       // the connection's preferences
      {TRUE, FALSE, 3, 0, TRUE, FALSE, TRUE, TRUE},      // a document of a local printer
  };
  for (const Case& c : cases) {
    const EasySetStripButtons b =
        EasySet_StripButtonStates(c.untitled, c.admin, {c.total, c.total - c.personal, c.personal}, c.document,
                                  c.connection);
    EXPECT_EQ(b.save, c.save) << c.total << "/" << c.personal << " admin " << c.admin << " doc " << c.document;
    EXPECT_EQ(b.edit, c.edit) << c.total << "/" << c.personal << " doc " << c.document << " conn " << c.connection;
  }
}

TEST(FavouriteRules, EditabilityRemainingAndSharing) {
  EasySetHeader h = {};
  struct Case {
    WORD preset;
    LONG perUser;
    BOOL admin, editable;
  };
  for (const Case& c : {Case{0, 1, FALSE, TRUE}, Case{0, 0, FALSE, FALSE}, Case{0, 0, TRUE, TRUE},
                        Case{1, 0, TRUE, FALSE}, Case{1, 1, TRUE, FALSE}}) {
    h.preset = c.preset;
    EXPECT_EQ(EasySet_IsEditable(h, c.perUser, c.admin), c.editable) << c.preset << c.perUser << c.admin;
  }
  EXPECT_EQ(EasySet_Remaining({8, 5, 3}, TRUE), 25 + 17);
  EXPECT_EQ(EasySet_Remaining({8, 5, 3}, FALSE), 17);
  EXPECT_EQ(EasySet_Remaining({50, 30, 20}, TRUE), 0);

  const EasySetSharingBox admin = EasySet_SaveSharing(TRUE, {10, 5, 5});
  EXPECT_TRUE(admin.checked && admin.enabled);
  const EasySetSharingBox full = EasySet_SaveSharing(TRUE, {30, 10, 20});
  EXPECT_TRUE(full.checked && !full.enabled) << "only shared entries have room";
  const EasySetSharingBox sharedFull = EasySet_SaveSharing(TRUE, {31, 30, 1});
  EXPECT_FALSE(sharedFull.checked || sharedFull.enabled);
  const EasySetSharingBox user = EasySet_SaveSharing(FALSE, {2, 1, 1});
  EXPECT_FALSE(user.checked || user.enabled);
}

// A name is one entry, whatever its letter case or sharing, and never one of
// the driver's own names, which the model may show otherwise.
TEST(FavouriteRules, NamesAreUniqueAndNeverTheDriversOwn) {
  GlobalText* defaults = FindGlobalText("EasySetDefaults");
  GlobalText* untitled = FindGlobalText("EasySetUntitled");
  ASSERT_TRUE(defaults && untitled);
  lstrcpynW(defaults->text, u"Factory Defaults", int(defaults->units));
  lstrcpynW(untitled->text, u"Unsaved Settings", int(untitled->units));
  Lines l;
  l.Add(u"Default", 0, 1);
  EasySetRecord* shared = l.Add(u"Draft", 0);
  l.Add(u"Mine", 1);
  struct Case {
    const char16_t* name;
    const EasySetRecord* except;
    EasySetNameCheck expected;
  };
  const Case cases[] = {
      {u"", nullptr, kEasySetNameEmpty},
      {u"Draft", nullptr, kEasySetNameTaken},
      {u"draft", nullptr, kEasySetNameTaken},  // in another letter case
      {u"MINE", nullptr, kEasySetNameTaken},   // a personal entry's name, for a shared one too
      {u"Draft", shared, kEasySetNameOk},      // an entry keeps its own name
      {u"DRAFT", shared, kEasySetNameOk},      // and may change its case
      {u"Drafts", nullptr, kEasySetNameOk},
      {u"Default", nullptr, kEasySetNameReserved},
      {u"untitled", nullptr, kEasySetNameReserved},
      {u"factory defaults", nullptr, kEasySetNameReserved},
      {u"Unsaved Settings", nullptr, kEasySetNameReserved},
  };
  for (const Case& c : cases) EXPECT_EQ(EasySet_CheckName(l.list, c.name, c.except), c.expected) << vlmtest::U8(c.name);
  ResetRegistry();
}

// A store from before names were unique: every entry loads, and a name
// finds the entry shown so, the exact text and the user's own first.
TEST(FavouriteRules, NamesFindTheEntryShown) {
  GlobalText* defaults = FindGlobalText("EasySetDefaults");
  ASSERT_TRUE(defaults);
  lstrcpynW(defaults->text, u"Factory Defaults", int(defaults->units));
  Lines l;
  EasySetRecord* builtIn = l.Add(u"Default", 0, 1);
  EasySetRecord* sharedDefault = l.Add(u"Default", 0);
  EasySetRecord* office = l.Add(u"Office", 0);
  EasySetRecord* lower = l.Add(u"office", 1);
  EasySetRecord* mineShared = l.Add(u"Mine", 0);
  EasySetRecord* mine = l.Add(u"Mine", 1);
  struct Case {
    const char16_t* name;
    const EasySetRecord* found;
  };
  const Case cases[] = {
      {u"Factory Defaults", builtIn}, {u"factory defaults", builtIn}, {u"Default", sharedDefault},
      {u"Office", office},            {u"office", lower},            {u"OFFICE", lower},
      {u"Mine", mine},                {u"Nothing", nullptr},         {u"", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(EasySet_FindShown(l.list, c.name), c.found) << vlmtest::U8(c.name);
  EXPECT_NE(mineShared, nullptr);
  ResetRegistry();
}

TEST(FavouriteRules, IconsOfferedByFinishing) {
  int offered[128];
  // 80 icons; 6, 7, 32-43 need a stapler (14), 3-5, 44-55 a puncher (15).
  EXPECT_EQ(EasySet_OfferedIcons(80, TRUE, TRUE, offered, 128), 80);
  EXPECT_EQ(EasySet_OfferedIcons(80, FALSE, TRUE, offered, 128), 66);
  EXPECT_EQ(EasySet_OfferedIcons(80, TRUE, FALSE, offered, 128), 65);
  ASSERT_EQ(EasySet_OfferedIcons(80, FALSE, FALSE, offered, 128), 51);
  EXPECT_EQ(std::vector<int>(offered, offered + 5), (std::vector<int>{0, 1, 2, 8, 9}));
  EXPECT_EQ(offered[26], 31);
  EXPECT_EQ(offered[27], 56);

  struct Case {
    int icon;
    BOOL staple, punch;
    int position;
  };
  const Case cases[] = {
      {0, FALSE, FALSE, 0},   {8, FALSE, FALSE, 3},  {8, TRUE, TRUE, 8},    {56, FALSE, FALSE, 27},
      {56, TRUE, FALSE, 41},  {56, FALSE, TRUE, 42}, {56, TRUE, TRUE, 56},  {6, FALSE, TRUE, 79},  // not offered
      {44, TRUE, FALSE, 79},  {79, TRUE, TRUE, 79},  {80, TRUE, TRUE, 79},  {-1, TRUE, TRUE, 79},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EasySet_IconPosition(c.icon, 80, c.staple, c.punch), c.position)
        << c.icon << " staple " << c.staple << " punch " << c.punch;
}

class FavouriteStores : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(kPrinter, folder_.path(), kDriver);
    admin_ = drvtest::OpenAdmin(kPrinter);
    ASSERT_TRUE(EasySet_TargetOfPrinter(admin_, &target_));
  }
  void TearDown() override {
    VlmSetPrinterDataFault(nullptr);
    ClosePrinter(admin_);
  }
  std::string Stored() {
    Lines l;
    EasySet_LoadShared(l.list, admin_);
    EasySet_LoadPersonal(target_.maker, target_.driverName, target_.printerName, l.list);
    return l.Names();
  }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HANDLE admin_ = nullptr;
  EasySetStoreTarget target_;
};

// A save or delete whose store fails leaves the list as it was: the strip
// never offers an entry that was not stored, nor loses one that still is.
TEST_F(FavouriteStores, FailedStoresLeaveTheListAsStored) {
  Lines l;
  l.Add(u"Default", 0, 1);
  EasySetRecord* keep = l.Add(u"Shared", 0);
  ASSERT_TRUE(EasySet_StoreList(l.list, target_, kEasySetStoreShared | kEasySetStoreOrder));
  EasySet_SetCurrent(l.list, keep);

  VlmPrinterDataFault fault = {0, ERROR_DISK_FULL};
  VlmSetPrinterDataFault(&fault);
  EXPECT_FALSE(EasySet_AddEntry(l.list, Entry(u"New shared"), 0, target_));
  EXPECT_EQ(l.Names(), "Default/0 Shared/0 ");
  EXPECT_EQ(EasySet_GetCurrent(l.list), keep);
  EXPECT_FALSE(EasySet_DeleteEntry(l.list, keep, target_));
  EXPECT_EQ(l.Names(), "Default/0 Shared/0 ");
  EXPECT_EQ(EasySet_GetCurrent(l.list), keep) << "a delete that failed keeps the entry current";
  VlmSetPrinterDataFault(nullptr);
  EXPECT_EQ(Stored(), "Shared/0 ");

  EasySetRecord* mine = Entry(u"Mine");
  ASSERT_TRUE(EasySet_AddEntry(l.list, mine, 1, target_));
  EXPECT_EQ(EasySet_GetCurrent(l.list), mine);
  ASSERT_TRUE(EasySet_AddEntry(l.list, Entry(u"Shared 2"), 0, target_));
  EXPECT_EQ(Stored(), "Shared/0 Shared 2/0 Mine/1 ");
  EXPECT_TRUE(EasySet_DeleteEntry(l.list, keep, target_));
  EXPECT_FALSE(EasySet_DeleteEntry(l.list, EasySet_First(l.list), target_)) << "the Default entry stays";
  EXPECT_EQ(l.Names(), "Default/0 Mine/1 Shared 2/0 ");
  EXPECT_EQ(Stored(), "Shared 2/0 Mine/1 ");
}

// A sheet that loaded the list before a tool saved its entry keeps that
// entry when it saves, deletes or renames its own: a save merges with the
// stores as they are, and only the sheet's own removals stand.
TEST_F(FavouriteStores, ASaveKeepsWhatOthersStoredMeanwhile) {
  Lines setup;
  setup.Add(u"Old shared", 0);
  setup.Add(u"Old mine", 1);
  ASSERT_TRUE(EasySet_StoreList(setup.list, target_, kEasySetStorePersonal | kEasySetStoreShared | kEasySetStoreOrder));

  auto load = [&](Lines& l) {
    EasySet_LoadShared(l.list, admin_);
    EasySet_LoadPersonal(target_.maker, target_.driverName, target_.printerName, l.list);
    EasySet_NoteStored(l.list);
  };
  Lines sheet, tool;
  load(sheet);
  load(tool);
  ASSERT_TRUE(EasySet_AddEntry(tool.list, Entry(u"Tool mine"), 1, target_));
  ASSERT_TRUE(EasySet_AddEntry(tool.list, Entry(u"Tool shared"), 0, target_));

  ASSERT_TRUE(EasySet_AddEntry(sheet.list, Entry(u"Sheet mine"), 1, target_));
  EXPECT_EQ(Stored(), "Old shared/0 Tool shared/0 Old mine/1 Sheet mine/1 Tool mine/1 ");
  // The sheet's own delete stands; the tool's entries stay.
  ASSERT_TRUE(EasySet_DeleteEntry(sheet.list, EasySet_Find(sheet.list, u"Old mine", 1), target_));
  EXPECT_EQ(Stored(), "Old shared/0 Tool shared/0 Sheet mine/1 Tool mine/1 ");
  // A rename is the old name gone and the new one stored.
  EasySetRecord* renamed = EasySet_Find(sheet.list, u"Old shared", 0);
  ASSERT_NE(renamed, nullptr);
  lstrcpynW(renamed->header.name, u"New shared", 32);
  ASSERT_TRUE(EasySet_StoreList(sheet.list, target_, kEasySetStoreShared | kEasySetStoreOrder));
  EXPECT_EQ(Stored(), "New shared/0 Tool shared/0 Sheet mine/1 Tool mine/1 ");
  EXPECT_NE(EasySet_Find(sheet.list, u"Tool mine", 1), nullptr) << "the sheet now lists the tool's entry";
}

// Reading an entry never touches the settings it starts from; a damaged
// text reads as a failure.
TEST_F(FavouriteStores, ReadEntryWorksOnACopy) {
  OEMDEV current, out;
  OemDevLoadBuiltInDefaults(current);
  current.nCopies = 4;
  const OEMDEV before = current;
  const BYTE none[8] = {};
  OEMDEV source = current;
  source.nCopies = 7;
  EasySetRecord* good = EasySet_CreateFromSheet(u"Seven", u"", none, 0, 0, 0, admin_, kPrinter, &source, nullptr);
  ASSERT_NE(good, nullptr);
  good->header.restoreItems[1] = 1;  // the copies come back
  EasySetRecord* damaged = EasySet_CreateFromSheet(u"Bad", u"", none, 0, 0, 0, admin_, kPrinter, &source, nullptr);
  ASSERT_NE(damaged, nullptr);
  // A form list longer than any the driver keeps: the entry's lists do not read.
  std::u16string text(damaged->text, damaged->header.textLength / 2);
  const size_t at = text.find(u"FormListNum=");
  if (at == std::u16string::npos) text += u"[Overlay]\r\nFormListNum=5000\r\n";
  else text.insert(at + 12, u"5000");
  damaged->header.restoreItems[3] = 1;
  EasySetRecord* bad = EasySet_NewRecord(&damaged->header, text.data(), DWORD(text.size() * 2));
  EasySet_FreeRecord(damaged);
  bad->perUser = 1;

  ASSERT_TRUE(EasySet_ReadEntry(admin_, good, &current, nullptr, &out, nullptr));
  EXPECT_EQ(out.nCopies, 7);
  EXPECT_EQ(out.byEasySetKind, 1);
  EXPECT_EQ(vlmtest::U8(out.szEasySetEntryName), "Seven");
  EXPECT_EQ(std::memcmp(&before, &current, sizeof current), 0);
  EXPECT_FALSE(EasySet_ReadEntry(admin_, bad, &current, nullptr, &out, nullptr));
  EXPECT_EQ(std::memcmp(&before, &current, sizeof current), 0);
  EasySet_FreeRecord(good);
  EasySet_FreeRecord(bad);
}

}  // namespace

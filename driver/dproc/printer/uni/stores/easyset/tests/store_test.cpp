// The favourite store over printers and the per-user registry of a fresh
// system root.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <atomic>
#include <memory>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "store/store.h"
#include "stores/easyset/easyset.h"
#include "testing/model_fixture.h"

namespace {

constexpr char16_t kPrinter[] = u"Favourites";
constexpr char16_t kDriver[] = u"QX380-2 Series";
constexpr char16_t kMaker[] = u"Velmora";

// An entry whose text is `textBytes` bytes of a pattern that names it.
EasySetRecord* Entry(const char16_t* name, DWORD textBytes) {
  EasySetHeader h = {};
  std::memcpy(h.magic, kEasySetMagic, 4);
  h.versionnum = kEasySetVersionNum;
  lstrcpynW(h.name, name, 32);
  std::vector<BYTE> text(textBytes);
  for (DWORD i = 0; i < textBytes; ++i) text[i] = static_cast<BYTE>(name[0] + i * 7);
  return EasySet_NewRecord(&h, text.data(), textBytes);
}

struct ListHolder {
  EasySetList* list = EasySet_NewList();
  ~ListHolder() { EasySet_FreeList(list); }
  void Add(const char16_t* name, DWORD textBytes, LONG perUser = 0, LONG isDefault = 0) {
    EasySetRecord* r = Entry(name, textBytes);
    r->isDefault = isDefault;
    ASSERT_TRUE(EasySet_Append(list, r, perUser));
  }
};

// "name/flag/text length" of each entry, in list order, with a check of the texts.
std::string Describe(const EasySetList* list) {
  std::string out;
  for (EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r)) {
    EasySetRecord* expected = Entry(r->header.name, r->header.textLength);
    bool same = std::memcmp(expected->text, r->text, r->header.textLength) == 0;
    EasySet_FreeRecord(expected);
    out += vlmtest::U8(r->header.name) + "/" + std::to_string(r->perUser) + "/" +
           std::to_string(r->header.textLength) + (same ? "" : "!") + " ";
  }
  return out;
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(kPrinter, folder_.path(), kDriver);
    admin_ = drvtest::OpenAdmin(kPrinter);
  }
  void TearDown() override {
    VlmSetPrinterDataFault(nullptr);
    ClosePrinter(admin_);
  }

  std::string LoadShared() {
    ListHolder loaded;
    EXPECT_TRUE(EasySet_LoadShared(loaded.list, admin_));
    return Describe(loaded.list);
  }
  // Size of a printer data value, or -1 when it is missing.
  long DataSize(const std::u16string& name) {
    std::u16string n = name;
    DWORD type = 0, needed = 0;
    DWORD rc = GetPrinterDataW(admin_, n.data(), &type, nullptr, 0, &needed);
    return rc == ERROR_FILE_NOT_FOUND ? -1 : static_cast<long>(needed);
  }
  DWORD DataDword(const char16_t* name) {
    std::u16string n = name;
    DWORD type = 0, needed = 0, value = 0xFFFFFFFF;
    GetPrinterDataW(admin_, n.data(), &type, reinterpret_cast<LPBYTE>(&value), 4, &needed);
    return value;
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HANDLE admin_ = nullptr;
};

TEST_F(Store, ChunkBoundaries) {
  struct Case {
    const char* name;
    DWORD blobBytes;  // one entry of this size, 0 for none
    std::vector<long> chunkSizes;
  };
  const Case cases[] = {
      {"one full chunk", 16384, {16384}},
      {"one byte over", 16385, {16384, 1}},
      {"five chunks", 5 * 16384 - 100, {16384, 16384, 16384, 16384, 16384 - 100}},
      {"shrunk to two", 16384 + 10, {16384, 10}},
      {"empty", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListHolder list;
    if (c.blobBytes) list.Add(u"A", c.blobBytes - kEasySetHeaderSize);
    ASSERT_TRUE(EasySet_SaveShared(list.list, admin_));
    EXPECT_EQ(DataDword(u"EasySetDataCnt"), c.chunkSizes.size());
    for (size_t n = 0; n < c.chunkSizes.size(); ++n)
      EXPECT_EQ(DataSize(u"EasySetData000" + std::u16string(1, u'1' + n)), c.chunkSizes[n]) << n + 1;
    // Chunks of a longer earlier blob are gone.
    for (size_t n = c.chunkSizes.size(); n < 6; ++n)
      EXPECT_EQ(DataSize(u"EasySetData000" + std::u16string(1, u'1' + n)), -1) << n + 1;
    EXPECT_EQ(DataSize(u"EasySetDataPending"), -1);
    EXPECT_EQ(LoadShared(), Describe(list.list));
  }
}

TEST_F(Store, DefaultEntryIsNeverStoredAndFlagsSelectTheBlob) {
  ListHolder list;
  list.Add(u"Default", 100, 0, 1);
  list.Add(u"Shared", 50, 0);
  list.Add(u"Mine", 60, 1);
  list.Add(u"Default", 70, 1, 1);
  DWORD size = 0;
  BYTE* blob = EasySet_BuildBlob(list.list, 0, &size);
  EXPECT_EQ(size, kEasySetHeaderSize + 50);
  LocalFree(blob);
  ASSERT_TRUE(EasySet_SaveShared(list.list, admin_));
  ASSERT_TRUE(EasySet_SavePersonal(list.list, kMaker, kPrinter, kDriver));
  EXPECT_EQ(LoadShared(), "Shared/0/50 ");
  ListHolder personal;
  ASSERT_TRUE(EasySet_LoadPersonal(kMaker, kDriver, kPrinter, personal.list));
  EXPECT_EQ(Describe(personal.list), "Mine/1/60 ");
}

TEST_F(Store, ParseKeepsTheEntriesBeforeABadOne) {
  ListHolder source;
  source.Add(u"A", 10);
  source.Add(u"B", 20);
  DWORD size = 0;
  BYTE* built = EasySet_BuildBlob(source.list, 0, &size);
  std::vector<BYTE> good(built, built + size);
  LocalFree(built);
  const DWORD second = kEasySetHeaderSize + 10;
  struct Case {
    const char* name;
    size_t at;  // byte of the second entry to change
    std::vector<BYTE> bytes;
    DWORD cut;  // bytes cut from the end
    std::string expected;
  };
  const Case cases[] = {
      {"whole", 0, {}, 0, "A/0/10 B/0/20 "},
      {"bad magic", 0, {'X'}, 0, "A/0/10 "},
      {"versionnum 2", 4, {2}, 0, "A/0/10 "},
      {"text runs past the end", 0, {}, 1, "A/0/10 "},
      {"text length near 2^32", 788, {0xF0, 0xFF, 0xFF, 0xFF}, 0, "A/0/10 "},
      {"header cut", 0, {}, 20 + 700, "A/0/10 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> blob = good;
    for (size_t i = 0; i < c.bytes.size(); ++i) blob[second + c.at + i] = c.bytes[i];
    blob.resize(blob.size() - c.cut);
    ListHolder parsed;
    EasySet_ParseBlob(parsed.list, blob.data(), static_cast<DWORD>(blob.size()), 0);
    EXPECT_EQ(Describe(parsed.list), c.expected);
  }
}

TEST_F(Store, ChunkCountIsBounded) {
  ListHolder list;
  list.Add(u"A", 10);
  ASSERT_TRUE(EasySet_SaveShared(list.list, admin_));
  for (DWORD count : {kEasySetMaxChunks + 1, 0xFFFFFFFFu}) {
    ASSERT_EQ(SetPrinterDataW(admin_, const_cast<LPWSTR>(u"EasySetDataCnt"), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&count), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(LoadShared(), "") << count;
  }
  // A count above the chunks present reads what is there.
  DWORD three = 3;
  SetPrinterDataW(admin_, const_cast<LPWSTR>(u"EasySetDataCnt"), REG_DWORD, reinterpret_cast<LPBYTE>(&three), 4);
  EXPECT_EQ(LoadShared(), "A/0/10 ");
}

// A save that stops at any write leaves the old list or the new one.
TEST_F(Store, InterruptedSaveReadsAsOldOrNewList) {
  ListHolder before, after;
  before.Add(u"Old1", 20000);
  before.Add(u"Old2", 30000);  // 4 chunks
  after.Add(u"New1", 100);
  after.Add(u"New2", 17000);  // 2 chunks
  const std::string oldList = Describe(before.list), newList = Describe(after.list);
  for (ListHolder* to : {&after, &before}) {
    ListHolder* from = to == &after ? &before : &after;
    const std::string fromText = Describe(from->list), toText = Describe(to->list);
    for (DWORD good = 0;; ++good) {
      SCOPED_TRACE(good);
      ASSERT_TRUE(EasySet_SaveShared(from->list, admin_));
      VlmPrinterDataFault fault = {good, ERROR_DISK_FULL};
      VlmSetPrinterDataFault(&fault);
      BOOL ok = EasySet_SaveShared(to->list, admin_);
      VlmSetPrinterDataFault(nullptr);
      // One transaction: a failed write anywhere leaves the old list whole.
      EXPECT_EQ(LoadShared(), ok ? toText : fromText);
      if (ok) break;
      // The next save starts from whatever the stopped one left.
      ASSERT_TRUE(EasySet_SaveShared(to->list, admin_));
      EXPECT_EQ(LoadShared(), toText);
      ASSERT_LT(good, 20u);
    }
  }
  EXPECT_NE(oldList, newList);
}

// Saves at the same moment on many threads, each one transaction of a read
// of the user's entries, one entry added and a write of them all, as a save
// of a favourite is: every entry saved is there afterwards.
TEST_F(Store, SavesAtTheSameMomentLoseNothing) {
  constexpr int kThreads = 6, kSaves = 15;
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&failed, t] {
      for (int i = 0; i < kSaves; ++i) {
        StoreTransaction store;
        EasySetList* list = EasySet_NewList();
        const std::u16string name = u"T" + std::u16string(1, u'a' + t) + std::u16string(1, u'a' + i);
        EasySetRecord* entry = Entry(name.c_str(), 100);
        const bool saved = store.open() && list && EasySet_LoadPersonal(kMaker, kDriver, kPrinter, list) &&
                           EasySet_Append(list, entry, 1) && EasySet_SavePersonal(list, kMaker, kPrinter, kDriver) &&
                           store.Commit().ok();
        if (!EasySet_Find(list, name.c_str(), 1)) EasySet_FreeRecord(entry);
        EasySet_FreeList(list);
        if (!saved) ++failed;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failed.load(), 0);
  ListHolder loaded;
  ASSERT_TRUE(EasySet_LoadPersonal(kMaker, kDriver, kPrinter, loaded.list));
  EXPECT_EQ(EasySet_Count(loaded.list), kThreads * kSaves);
}

// A save's transaction held by another thread past the wait fails a second
// writer as busy; its owner's own writers run inside it.
TEST_F(Store, TransactionHeldPastTheWaitIsBusy) {
  ListHolder list;
  list.Add(u"Mine", 10, 1);
  auto held = std::make_unique<StoreTransaction>();
  ASSERT_TRUE(held->open());
  BOOL other = TRUE;
  DWORD error = 0;
  std::thread([&] {
    other = VlmBeginStoreTransaction(100);
    error = GetLastError();
  }).join();
  EXPECT_FALSE(other);
  EXPECT_EQ(error, DWORD(ERROR_BUSY));
  EXPECT_TRUE(EasySet_SavePersonal(list.list, kMaker, kPrinter, kDriver));
  EXPECT_TRUE(held->Commit().ok());
  held.reset();
  std::thread([&] {
    other = VlmBeginStoreTransaction(100);
    if (other) VlmRollbackStoreTransaction();
  }).join();
  EXPECT_TRUE(other);
}

TEST_F(Store, ConnectionNameGivesTwoKeyLevels) {
  ListHolder list;
  list.Add(u"Mine", 10, 1);
  ASSERT_TRUE(EasySet_SavePersonal(list.list, kMaker, u"\\\\server\\queue", kDriver));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\QX380-2 Series\\server\\queue", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0, count = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"EasySetDataCnt", nullptr, &type, reinterpret_cast<LPBYTE>(&count), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(count, 1u);
  RegCloseKey(key);
  ListHolder loaded;
  ASSERT_TRUE(EasySet_LoadPersonal(kMaker, kDriver, u"\\\\server\\queue", loaded.list));
  EXPECT_EQ(Describe(loaded.list), "Mine/1/10 ");
}

TEST_F(Store, OrderMovesTheNamedEntriesFirst) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char16_t*, LONG>> rows;
    std::string expected;
  };
  const Case cases[] = {
      {"no rows", {}, "Default/0 Same/0 X/0 Same/1 Y/1 "},
      {"personal row moves the personal entry", {{u"Same", 1}}, "Same/1 Default/0 Same/0 X/0 Y/1 "},
      {"shared row moves the shared entry", {{u"Same", 0}, {u"Y", 1}}, "Same/0 Y/1 Default/0 X/0 Same/1 "},
      {"unknown names are skipped", {{u"Gone", 0}, {u"X", 1}, {u"X", 0}}, "X/0 Default/0 Same/0 Same/1 Y/1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListHolder list;
    list.Add(u"Default", 0, 0, 1);
    list.Add(u"Same", 1, 0);
    list.Add(u"X", 2, 0);
    list.Add(u"Same", 3, 1);
    list.Add(u"Y", 4, 1);
    EasySetOrderTable table = {};
    for (auto& [name, flag] : c.rows) {
      lstrcpynW(table.rows[table.count].name, name, 32);
      table.rows[table.count++].perUser = flag;
    }
    // Through the store, as a sheet reads it back.
    ASSERT_TRUE(EasySet_WriteOrder(kMaker, kDriver, kPrinter, &table));
    EasySetOrderTable read = {};
    ASSERT_TRUE(EasySet_ReadOrder(kMaker, kDriver, kPrinter, &read));
    EasySet_ApplyOrder(&read, list.list);
    std::string seen;
    EasySetRecord* last = nullptr;
    for (EasySetRecord* r = EasySet_First(list.list); r; r = EasySet_Next(r)) {
      seen += vlmtest::U8(r->header.name) + "/" + std::to_string(r->perUser) + " ";
      EXPECT_EQ(r->prev, last);
      last = r;
    }
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(list.list->last, last);
  }
}

TEST_F(Store, OrderKeepsFiftyRows) {
  ListHolder list;
  std::vector<std::u16string> names;
  for (int i = 0; i < 55; ++i) names.push_back(vlmtest::U16("E" + std::to_string(i)));
  for (auto& n : names) list.Add(n.c_str(), 0, 1);
  ASSERT_TRUE(EasySet_SaveOrder(list.list, kMaker, kPrinter, kDriver));
  EasySetOrderTable read = {};
  ASSERT_TRUE(EasySet_ReadOrder(kMaker, kDriver, kPrinter, &read));
  ASSERT_EQ(read.count, 50u);
  EXPECT_EQ(vlmtest::U8(read.rows[49].name), "E49");
  EXPECT_EQ(read.rows[49].perUser, 1);
  // A shorter order removes the rows beyond it.
  EasySet_Clear(list.list);
  list.Add(u"Only", 0, 0);
  ASSERT_TRUE(EasySet_SaveOrder(list.list, kMaker, kPrinter, kDriver));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\QX380-2 Series\\Favourites", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  WCHAR text[96];
  DWORD type = 0, size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(key, u"EasySetOrder01", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(vlmtest::U8(text), "0,Only");
  EXPECT_EQ(size, 7u * sizeof(WCHAR));
  size = sizeof text;
  EXPECT_EQ(RegQueryValueExW(key, u"EasySetOrder02", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
            ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(Store, ListFindCurrentAndClone) {
  ListHolder list;
  list.Add(u"Default", 0, 0, 1);
  list.Add(u"Same", 4, 0);
  list.Add(u"Same", 6, 1);
  EXPECT_EQ(EasySet_Count(list.list), 3);
  EXPECT_EQ(EasySet_CountShared(list.list), 2);
  EXPECT_EQ(EasySet_CountPersonal(list.list), 1);
  EXPECT_EQ(EasySet_Find(list.list, u"Same", 1)->header.textLength, 6u);
  EXPECT_EQ(EasySet_Find(list.list, u"same", 0), nullptr);
  EasySet_SelectIndex(list.list, 2);
  EXPECT_EQ(EasySet_GetCurrent(list.list), EasySet_Find(list.list, u"Same", 1));
  EasySet_SelectIndex(list.list, 3);
  EXPECT_EQ(EasySet_GetCurrent(list.list), nullptr);
  EasySetRecord* copy = EasySet_Clone(EasySet_Find(list.list, u"Same", 0));
  EXPECT_FALSE(EasySet_SetCurrent(list.list, copy));
  EXPECT_NE(copy->text, EasySet_Find(list.list, u"Same", 0)->text);
  EXPECT_EQ(std::memcmp(copy->text, EasySet_Find(list.list, u"Same", 0)->text, 4), 0);
  EasySet_FreeRecord(copy);
  EasySetRecord* bad = Entry(u"Bad", 0);
  bad->header.versionnum = 2;
  EXPECT_FALSE(EasySet_Append(list.list, bad, 0));
  EasySet_FreeRecord(bad);
}

}  // namespace

// The printer, registry and system queries against printers and per-user
// values of a fresh system root.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/device_description.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "state/testing/ui_model.h"
#include "stores/uiquery/ui_query.h"

namespace {

const char16_t kMaker[] = u"Velmora";
const char16_t kDriver[] = u"QX380-2 Series";

// Gives each test a fresh system root with a compiled model installed, an administrator user and a
// helper that adds printers.
class UiQuery : public ::testing::Test {
 protected:
  UiQuery() : model_(uitest::Compile(folder_, "entry FeatureSetting table64\n  Poster = Enable\nend\n")) {
    VlmSetUserIsAdmin(TRUE);
    // A default other than 0, so that a query which falls back to the model can be told from one
    // that returns zero.
    model_.desc->ExcelJobCtrlDefault = 1;
  }
  ~UiQuery() override {
    // The destructor body runs before the members are destroyed, so the printers are closed while
    // the system root still exists.
    for (HANDLE h : opened_) ClosePrinter(h);
  }
  HANDLE Add(const char16_t* name, DWORD attributes = 0) {
    std::u16string folder = vlmtest::U16("/opt/driver");
    VlmPrinterSetup setup = {name, kDriver, u"IP_192.0.2.10", attributes};
    EXPECT_TRUE(AddPrinterWithDriverPackage(setup, folder.c_str()));
    // The fixture keeps the handle and closes it at the end; tests must not close it themselves.
    HANDLE h = drvtest::OpenAdmin(name);
    opened_.push_back(h);
    return h;
  }
  // Builds the per-user path from maker, driver and printer part. The expected paths are spelled
  // out here, independently of the functions under test.
  static std::u16string UserKey(const std::u16string& printerPart) {
    return std::u16string(u"Software\\Velmora\\") + kDriver + u"\\" + printerPart;
  }
  // Opens without creating, so asking does not change the answer.
  static bool UserKeyExists(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // Members are built in this order and destroyed in reverse: the model is compiled into folder_,
  // so folder_ has to come before model_.
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  uitest::InstalledModel model_;
  std::vector<HANDLE> opened_;
};

TEST_F(UiQuery, PrinterFacts) {
  HANDLE office = Add(u"Office QX", PRINTER_ATTRIBUTE_RAW_ONLY);
  HANDLE plain = Add(u"Plain");
  WCHAR name[8];
  EXPECT_TRUE(GetPrinterNameText(office, name, 8));
  // Eight units hold seven characters and the NUL, so the cut falls right after the space.
  EXPECT_EQ(std::u16string(name), u"Office ") << "cut to capacity - 1";
  WCHAR driver[64];
  EXPECT_TRUE(GetDriverNameText(office, driver, 64));
  EXPECT_EQ(std::u16string(driver), kDriver);
  // The buffer still holds the driver name from the call above, which is what makes the check for
  // an emptied buffer meaningful.
  EXPECT_FALSE(GetDriverNameText(nullptr, driver, 64));
  EXPECT_EQ(driver[0], 0) << "zeroed first";
  EXPECT_TRUE(IsRawOnlyPrinter(office));
  EXPECT_FALSE(IsRawOnlyPrinter(plain));
  EXPECT_FALSE(IsPrinterConnection(plain));

  // One byte less and one byte more are both refused: the stored record must have exactly the size
  // of OEMDEV.
  struct Case {
    DWORD size;
    BOOL read;
  } sizes[] = {{kOemDevSize - 1, FALSE}, {kOemDevSize, TRUE}, {kOemDevSize + 1, FALSE}};
  for (const Case& c : sizes) {
    std::vector<BYTE> data(c.size, 0x5A);
    WCHAR value[] = u"DefaultOEMDEV";
    ASSERT_EQ(SetPrinterDataW(plain, value, REG_BINARY, data.data(), c.size), ERROR_SUCCESS);
    OEMDEV out;
    std::memset(&out, 0, sizeof out);
    EXPECT_EQ(ReadDefaultOEMDEV(plain, &out), c.read) << c.size;
    // Byte 100 stands for the whole record: it carries the fill value after a good read and stays
    // zero after a refused one.
    EXPECT_EQ(reinterpret_cast<BYTE*>(&out)[100], c.read ? 0x5A : 0) << c.size;
    // A null target turns the call into a question: is a record of the right size stored?
    EXPECT_EQ(ReadDefaultOEMDEV(plain, nullptr), c.read) << c.size;
  }
}

// The steps build on each other: first the printer-wide default, then the per-user value, which is
// missing, then has a key without a value, then is set.
TEST_F(UiQuery, ExcelJobControl) {
  HANDLE printer = Add(u"Office");
  EXPECT_EQ(GetDefaultExcelJobCtrl(printer), 1u) << "the model's default";
  DWORD five = 5;
  WCHAR name[] = u"DefaultExcelJobCtrl";
  ASSERT_EQ(SetPrinterDataW(printer, name, REG_DWORD, reinterpret_cast<LPBYTE>(&five), 4), ERROR_SUCCESS);
  EXPECT_EQ(GetDefaultExcelJobCtrl(printer), 1u) << "stored 5 reads as 1";

  // Starts as 9, a value neither the model nor the printer holds, so the 1 read afterwards must
  // come from the query itself.
  DWORD value = 9;
  EXPECT_FALSE(QueryExcelJobCtrl(printer, &value, kMaker));
  EXPECT_EQ(value, 1u) << "preset to the model's default";
  EXPECT_FALSE(SetExcelJobCtrl(printer, 0, kMaker)) << "no per-user key yet";
  // The return value tells whether a value was found, not whether the key was made: this call
  // creates the key yet returns FALSE. The same call at the end returns TRUE because
  // SetExcelJobCtrl has stored a value by then.
  EXPECT_FALSE(CreateExcelJobCtrlKey(printer, 0, kMaker)) << "the key has no value yet";
  EXPECT_TRUE(UserKeyExists(UserKey(u"Office")));
  EXPECT_TRUE(SetExcelJobCtrl(printer, 0, kMaker));
  EXPECT_EQ(GetExcelJobCtrl(printer, kMaker), 0u);
  EXPECT_TRUE(CreateExcelJobCtrlKey(printer, 0, kMaker));
}

TEST_F(UiQuery, ConnectionsAndTheirPerUserKeys) {
  HANDLE printer = Add(u"Office");
  // The open handle stays usable while the machine's own key for the printer disappears, which is
  // how a connection looks to the query.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers\\Office"),
            ERROR_SUCCESS);
  EXPECT_TRUE(IsPrinterConnection(printer)) << "no key of this machine";
  EXPECT_FALSE(IsPrinterConnection(nullptr));

  // A connection's name keeps its server but loses the leading backslashes.
  InterSheetList list = {};
  // 18 bytes are eight characters and the NUL; the list holds no pages, and saving it still
  // creates the key.
  std::memcpy(list.name, u"Chapters", 18);
  EXPECT_TRUE(SaveCurrentUserInterSheetList(kMaker, u"\\\\srv\\Queue", kDriver, 2, &list));
  EXPECT_TRUE(UserKeyExists(UserKey(u"srv\\Queue\\InterSheetList2")));
}

class InterSheetStore : public UiQuery {
 protected:
  // The number becomes a single digit, so `n` has to stay within 0 to 9.
  std::u16string Key(int n) { return UserKey(u"Office") + u"\\InterSheetList" + std::u16string(1, u'0' + n); }
  // Writes a raw value past the save function, creating the key if needed, so that tests can store
  // what saving would not produce. A failed ASSERT leaves just this helper, not the calling test.
  void SetValue(int n, const char16_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Key(n).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The page count serves as a marker that tells the rows apart after loading.
  static InterSheetPage Page(WORD pageCount, WORD invalid) {
    InterSheetPage p = {};
    p.wPageCount = pageCount;
    p.wInvalid = invalid;
    return p;
  }
  // Joins the markers in order, each followed by a space: rows 1 and 3 give "1 3 ".
  static std::string Counts(const InterSheetList* list) {
    std::string s;
    for (DWORD i = 0; i < list->count; ++i) s += std::to_string(list->pages[i].wPageCount) + " ";
    return s;
  }
};

TEST_F(InterSheetStore, RoundTrip) {
  InterSheetPage pages[3] = {Page(1, 0), Page(2, 1), Page(3, 0)};
  InterSheetList list = {};
  std::memcpy(list.name, u"Inserts", 16);
  list.count = 3;
  // The list borrows this local array, so it must not be passed to FreeInterSheetList.
  list.pages = pages;
  list.TabPaper.nPaperSize = 9;
  list.TabPaper.nGap = 10;
  ASSERT_TRUE(SaveCurrentUserInterSheetList(kMaker, u"Office", kDriver, 4, &list));

  InterSheetList* all = LoadCurrentUserInterSheetList(kMaker, u"Office", kDriver, 4, FALSE);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(std::u16string(all->name), u"Inserts");
  EXPECT_EQ(Counts(all), "1 2 3 ");
  EXPECT_EQ(all->TabPaper.nGap, 10);
  FreeInterSheetList(all);
  InterSheetList* valid = LoadCurrentUserInterSheetList(kMaker, u"Office", kDriver, 4, TRUE);
  EXPECT_EQ(Counts(valid), "1 3 ") << "valid-only drops the row marked invalid";
  InterSheetList* copy = CopyInterSheetList(valid);
  ASSERT_NE(copy, nullptr);
  // The copy has its own page array; with a shared one, freeing both lists would release it twice.
  EXPECT_NE(copy->pages, valid->pages);
  EXPECT_EQ(Counts(copy), "1 3 ");
  FreeInterSheetList(copy);
  FreeInterSheetList(valid);

  InterSheetList* missing = LoadCurrentUserInterSheetList(kMaker, u"Office", kDriver, 11, FALSE);
  ASSERT_NE(missing, nullptr) << "a list number outside 1-10 gives an empty list";
  // The empty list is still allocated and has to be freed like any other.
  EXPECT_EQ(missing->count, 0u);
  FreeInterSheetList(missing);
}

// Loading trusts neither the stored count nor the rows alone: it stops at the count or at the
// first missing row, whichever comes first. With count 5 and row 3 gone, rows 4 and 5 are dropped
// although they are stored.
TEST_F(InterSheetStore, DamagedStoredValues) {
  struct Case {
    const char* name;
    DWORD count;
    std::vector<int> stored;  // page numbers stored, 1-based
    const char* loaded;
  } cases[] = {
      {"count 5, third row missing", 5, {1, 2, 4, 5}, "1 2 "},
      {"count 0xFFFFFFFF", 0xFFFFFFFF, {1, 2}, "1 2 "},
      {"count 0", 0, {1, 2}, ""},
  };
  // Each case writes to a list number of its own, 1 to 3, so no rows are left over from the one
  // before; the name checks go on with 4 and 5.
  int n = 1;
  for (const Case& c : cases) {
    for (int p : c.stored) {
      InterSheetPage page = Page(static_cast<WORD>(p), 0);
      std::u16string v = u"ISPageListData" + vlmtest::U16(std::to_string(p));
      SetValue(n, v.c_str(), REG_BINARY, &page, sizeof page);
    }
    SetValue(n, u"ISPageListNum", REG_DWORD, &c.count, 4);
    InterSheetList* list = LoadCurrentUserInterSheetList(kMaker, u"Office", kDriver, n, FALSE);
    ASSERT_NE(list, nullptr) << c.name;
    EXPECT_EQ(Counts(list), c.loaded) << c.name;
    FreeInterSheetList(list);
    ++n;
  }
  // A stored name longer than the list's 16 characters never leaves it unterminated.
  SetValue(n, u"InterSheetListName", REG_SZ, u"ABCDEFGHIJKLMNOPQRS", 40);
  InterSheetList* named = LoadCurrentUserInterSheetList(kMaker, u"Office", kDriver, n, FALSE);
  // The stored name has 19 characters. Just the upper bound is checked, not how much of the name
  // survives.
  EXPECT_LE(std::u16string(named->name).size(), 16u);
  FreeInterSheetList(named);
  // 34 bytes are exactly 16 characters and the NUL, the longest name that must come back whole.
  SetValue(n + 1, u"InterSheetListName", REG_SZ, u"ABCDEFGHIJKLMNOP", 34);
  named = LoadCurrentUserInterSheetList(kMaker, u"Office", kDriver, n + 1, FALSE);
  EXPECT_EQ(std::u16string(named->name), u"ABCDEFGHIJKLMNOP");
  FreeInterSheetList(named);
}

TEST(UiQueryPure, OsClassAndJoinPath) {
  struct Os {
    DWORD platform, major, minor;
    LONG cls;
  } classes[] = {{2, 4, 0, 0}, {2, 5, 0, 1}, {2, 5, 1, 2}, {2, 5, 2, 3}, {2, 5, 3, 4},
                 {2, 6, 1, 4}, {2, 10, 0, 4}, {2, 3, 51, -1}, {1, 4, 10, -1}};
  // Within platform 2, version 4.0 is class 0, 5.0 to 5.2 are 1 to 3, and 5.3 and later are 4.
  // Version 3.51 and platform 1 have no class and give -1.
  for (const Os& o : classes) EXPECT_EQ(OsClassOf(o.platform, o.major, o.minor), o.cls) << o.major << "." << o.minor;
  EXPECT_EQ(GetOSClass(), 4);
  EXPECT_TRUE(IsVistaOrLater());

  // The capacity includes the NUL: the joined path has 14 characters, so 15 is enough and 14
  // fails. A folder of one character gets no backslash.
  struct Join {
    const char16_t* folder;
    const char16_t* name;
    DWORD capacity;
    BOOL ok;
    const char16_t* path;
  } joins[] = {
      {u"C:\\forms", u"a.vfo", 64, TRUE, u"C:\\forms\\a.vfo"},
      {u"C:\\forms\\", u"a.vfo", 64, TRUE, u"C:\\forms\\a.vfo"},
      {u"C", u"a.vfo", 64, TRUE, u"Ca.vfo"},
      {u"C:\\forms", u"a.vfo", 15, TRUE, u"C:\\forms\\a.vfo"},
      {u"C:\\forms", u"a.vfo", 14, FALSE, u""},
      {nullptr, u"a.vfo", 64, FALSE, u"x"},
  };
  for (const Join& j : joins) {
    // The leading "x" tells two failures apart: a path that is too long empties the buffer, while
    // a null folder leaves it untouched.
    WCHAR out[64] = {u'x'};
    EXPECT_EQ(JoinPath(out, j.capacity, j.folder, j.name), j.ok) << j.capacity;
    EXPECT_EQ(std::u16string(out), j.path) << j.capacity;
  }
}

// The folder functions are tried directly first, then through the option record, where
// CheckOvlSharedFolder stores its finding.
TEST_F(UiQuery, SharedFolderChecks) {
  vlmtest::TempDir shared;
  const std::u16string folder = vlmtest::U16(shared.path());
  EXPECT_TRUE(IsFolderListable(folder.c_str()));
  EXPECT_TRUE(IsFolderWritable(folder.c_str()));
  EXPECT_FALSE(IsFolderListable((folder + u"/missing").c_str()));
  EXPECT_FALSE(IsFolderWritable((folder + u"/missing").c_str()));
  EXPECT_FALSE(IsFolderListable(u""));

  DevOption d = {};
  DevOptionSetSharedFolder(d, folder.c_str());
  DevOptionSetSharedCheck(d, 1);
  d.OverlayShared = 1;
  // The record asks for sharing, but the model rules it out: the check must clear the 1 set above.
  model_.desc->Overlay_Shared = 0;
  CheckOvlSharedFolder(&d);
  EXPECT_EQ(DevOptionGetSharedCheck(d), 0u) << "cleared; the model has no shared folder";
  model_.desc->Overlay_Shared = 1;
  CheckOvlSharedFolder(&d);
  EXPECT_EQ(DevOptionGetSharedCheck(d), kSharedFolderReadWrite);
  EXPECT_TRUE(IsOvlSharedFolderReadable(&d));
  EXPECT_TRUE(IsOvlSharedFolderWritable(&d));
  DevOptionSetSharedFolder(d, (folder + u"/missing").c_str());
  // The folder has changed, so the check runs again before the record is asked whether it can be
  // read.
  CheckOvlSharedFolder(&d);
  EXPECT_FALSE(IsOvlSharedFolderReadable(&d));
  WIN32_FIND_DATAW data;
  // No match for the pattern means that the write test removed its trial file from the folder.
  HANDLE left = FindFirstFileW((folder + u"/*.tmp").c_str(), &data);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE) << "the test file is gone";
}

TEST(UiQueryPure, DeviceHostName) {
  DevOption d = {};
  const char16_t typed[] = u"printer.example";
  // The size of the array includes its NUL, so the address lands in the record terminated.
  std::memcpy(reinterpret_cast<BYTE*>(&d) + offsetof(DevOption, IPAddress), typed, sizeof typed);
  struct Case {
    BYTE mode;
    DWORD capacity;
    const char* host;
  } cases[] = {{2, 64, "printer.example"}, {2, 8, "printer"}, {0, 64, ""}, {1, 64, "keep"}};
  // Mode 2 returns the typed name, cut to seven characters and a NUL at capacity 8. Mode 0 empties
  // the buffer here, where the printer arguments are null, and mode 1 leaves it as it was, hence
  // "keep".
  for (const Case& c : cases) {
    d.CustomAcquisition = c.mode;
    char out[80] = "keep";
    GetDeviceHostName(nullptr, nullptr, &d, out, c.capacity);
    EXPECT_STREQ(out, c.host) << int(c.mode) << " " << c.capacity;
  }
}

}  // namespace

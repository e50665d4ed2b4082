#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vlmplat/text.h>

#include "stores/overlay/form_lists.h"
#include "testing/model_fixture.h"
#include "testsupport/form_files.h"

namespace {

constexpr char16_t kMaker[] = u"Velmora";
constexpr char16_t kDriver[] = u"QX380-2 Series";
constexpr char16_t kPrinter[] = u"P1";

// A form file of `version` holding `data`, cut to `bytes` bytes (0: whole).
std::string FormFile(const vlmtest::TempDir& dir, const char* name, WORD version, size_t bytes = 0,
                     const std::vector<uint8_t>& data = vlmtest::SmallFormData()) {
  std::vector<uint8_t> file = vlmtest::FormFileBytes(version, name, data);
  if (bytes) file.resize(bytes);
  const std::string path = dir.file(std::string(name) + ".VFO");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return path;
}

class FormLists : public ::testing::Test {
 protected:
  HKEY Key() {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\QX380-2 Series\\P1", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    return key;
  }
  void Put(HKEY key, const char16_t* name, const std::u16string& text) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD((text.size() + 1) * 2)),
              ERROR_SUCCESS);
  }
  void PutCount(HKEY key, DWORD count) {
    ASSERT_EQ(RegSetValueExW(key, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4), ERROR_SUCCESS);
  }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
};

// A form is listed when its header is valid and whole and its data passes
// the form data check.
TEST_F(FormLists, HeadersByVersionAndLength) {
  std::vector<uint8_t> cut = vlmtest::SmallFormData();
  cut.pop_back();
  std::vector<uint8_t> withJobControl = {0x1B, '%', '-', '1', '2', '3', '4', '5', 'X'};
  withJobControl.insert(withJobControl.end(), cut.begin(), cut.end());
  struct Case {
    const char* name;
    WORD version;
    size_t bytes;
    std::vector<uint8_t> data;
    BOOL valid;
  };
  const std::vector<uint8_t> data = vlmtest::SmallFormData();
  const Case cases[] = {
      {"v1whole", 1, 0, data, TRUE},       {"v1short", 1, 95, data, FALSE},     {"v2whole", 2, 0, data, TRUE},
      {"v2short", 2, 96, data, FALSE},     {"v3", 3, 0, data, FALSE},           {"v2noData", 2, 224, data, FALSE},
      {"v2dataCut", 2, 0, cut, FALSE},     {"v2uel", 2, 0, withJobControl, FALSE},
  };
  for (const Case& c : cases) {
    BYTE header[kFormFileHeaderSize];
    EXPECT_EQ(ReadFormFileHeader(vlmtest::U16(FormFile(dir_, c.name, c.version, c.bytes, c.data)).c_str(), header),
              c.valid)
        << c.name;
  }
  BYTE header[kFormFileHeaderSize];
  EXPECT_FALSE(ReadFormFileHeader(vlmtest::U16(dir_.file("missing.VFO")).c_str(), header));
  // A header size that does not belong to its version is refused here as
  // the printing refuses it, so no listed form fails at print time.
  for (WORD size : {WORD(96), WORD(0), WORD(0xFFFF)}) {
    const std::string path = FormFile(dir_, "badsize", 2);
    std::fstream(path, std::ios::binary | std::ios::in | std::ios::out).seekp(6).write(
        reinterpret_cast<const char*>(&size), 2);
    EXPECT_FALSE(ReadFormFileHeader(vlmtest::U16(path).c_str(), header)) << size;
  }
  // A huge file whose data is no form data is refused without reading it all.
  {
    const std::string path = FormFile(dir_, "huge", 2);
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(8u << 20, '\xFF');
    EXPECT_FALSE(ReadFormFileHeader(vlmtest::U16(path).c_str(), header));
  }
}

// Stored forms that name no valid file or a network path are left out; the
// next save numbers the rest from 1 and removes what lies past them.
TEST_F(FormLists, HostListKeepsValidLocalFiles) {
  FormFileList* list = FormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(list, nullptr);
  FormList_Free(list);
  HKEY key = Key();
  const std::u16string a = vlmtest::U16(FormFile(dir_, "A", 1)), b = vlmtest::U16(FormFile(dir_, "B", 2));
  Put(key, u"Form1", a);
  Put(key, u"Form2", vlmtest::U16(dir_.file("gone.VFO")));
  Put(key, u"Form3", u"\\\\server\\share\\C.VFO");
  Put(key, u"Form4", b);
  PutCount(key, 4);
  list = FormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(list, nullptr);
  std::vector<std::u16string> paths;
  for (FormFileNode* n = FormList_GetFirst(list); n; n = n->next) paths.push_back(n->path);
  EXPECT_EQ(paths, (std::vector<std::u16string>{a, b}));
  EXPECT_EQ(FormList_AddFile(list, vlmtest::U16(dir_.file("gone.VFO")).c_str()), nullptr);
  ASSERT_TRUE(FormList_Save(list));
  FormList_Free(list);
  DWORD count = 0, type = 0, size = 4;
  ASSERT_EQ(RegQueryValueExW(key, u"FormCount", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size), ERROR_SUCCESS);
  EXPECT_EQ(count, 2u);
  size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Form3", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// A sheet holds its list open while a job captures a form into the store:
// the sheet's save keeps the captured form (after its own) and still drops
// the one its user deleted.
TEST_F(FormLists, ASaveKeepsWhatAnotherAddedMeanwhile) {
  const std::u16string a = vlmtest::U16(FormFile(dir_, "A", 2)), b = vlmtest::U16(FormFile(dir_, "B", 2)),
                       c = vlmtest::U16(FormFile(dir_, "C", 2)), d = vlmtest::U16(FormFile(dir_, "D", 2));
  FormFileList* first = FormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(FormList_AddFile(first, a.c_str()), nullptr);
  ASSERT_NE(FormList_AddFile(first, b.c_str()), nullptr);
  ASSERT_TRUE(FormList_Save(first));
  FormList_Free(first);

  FormFileList* sheet = FormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(sheet, nullptr);
  FormFileList* job = FormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(job, nullptr);
  ASSERT_NE(FormList_AddFile(job, c.c_str()), nullptr);
  ASSERT_TRUE(FormList_Save(job));
  FormList_Free(job);

  ASSERT_TRUE(FormList_RemoveFile(sheet, FormList_GetFirst(sheet)));  // A
  ASSERT_NE(FormList_AddFile(sheet, d.c_str()), nullptr);
  ASSERT_TRUE(FormList_Save(sheet));
  ASSERT_TRUE(FormList_Save(sheet)) << "a second save of the same list changes nothing";
  FormList_Free(sheet);

  FormFileList* now = FormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(now, nullptr);
  std::vector<std::u16string> paths;
  for (FormFileNode* n = FormList_GetFirst(now); n; n = n->next) paths.push_back(n->path);
  EXPECT_EQ(paths, (std::vector<std::u16string>{b, d, c}));
  FormList_Free(now);
}

// On Windows NT 4.0 the host list lives in the printer's section of
// ZURERU.INI in the Windows folder, with the same names; the registry is left
// alone. Later systems keep it under the per-user key. Both drop what cannot
// be listed and renumber on save.
TEST_F(FormLists, HostListStoreFollowsTheSystemVersion) {
  vlmtest::TempDir shared;
  FormFile(shared, "S1", 2);
  const std::u16string a = vlmtest::U16(FormFile(dir_, "A", 1)), b = vlmtest::U16(FormFile(dir_, "B", 2));
  WCHAR windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::u16string ini = std::u16string(windows) + u"\\ZURERU.INI";
  const char16_t* section = u"\\\\srv\\P1";  // a shared printer's name, backslashes kept
  for (const DWORD major : {4u, 5u, 10u}) {
    SCOPED_TRACE(major);
    VlmSetSystemVersion(major, 0, VER_PLATFORM_WIN32_NT);
    const bool inIni = major == 4;
    EXPECT_EQ(FormStore_UsesIniFile(), inIni ? TRUE : FALSE);
    FormStore store{};
    ASSERT_TRUE(FormStore_Open(&store, kMaker, section, kDriver, TRUE));
    const std::pair<const char16_t*, std::u16string> stored[] = {
        {u"Form1", a}, {u"Form2", vlmtest::U16(dir_.file("gone.VFO"))}, {u"Form3", u"\\\\server\\share\\C.VFO"},
        {u"Form4", u""}, {u"Form5", b}, {u"Form6", a}};
    for (const auto& [name, text] : stored) EXPECT_TRUE(FormStore_WriteText(&store, name, text.c_str()));
    EXPECT_TRUE(FormStore_WriteCount(&store, u"FormCount", 6));
    FormStore_Close(&store);

    FormFileList* list = FormList_Load(kMaker, section, kDriver);
    ASSERT_NE(list, nullptr);
    std::vector<std::u16string> paths;
    for (FormFileNode* n = FormList_GetFirst(list); n; n = n->next) paths.push_back(n->path);
    EXPECT_EQ(paths, (std::vector<std::u16string>{a, b, a}));
    EXPECT_EQ(ScanFormFolder(list, vlmtest::U16(shared.path()).c_str()), 1u);
    ASSERT_TRUE(FormList_Save(list));
    FormList_Free(list);

    ASSERT_TRUE(FormStore_Open(&store, kMaker, section, kDriver, FALSE));
    EXPECT_EQ(store.iniMode, inIni ? 1u : 0u);
    DWORD count = 0, shares = 0;
    EXPECT_TRUE(FormStore_ReadCount(&store, u"FormCount", &count));
    EXPECT_TRUE(FormStore_ReadCount(&store, u"SharedFormCount", &shares));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(shares, 1u);
    WCHAR text[MAX_PATH];
    EXPECT_TRUE(FormStore_ReadText(&store, u"Form2", text, MAX_PATH));
    EXPECT_EQ(std::u16string(text), a);
    EXPECT_FALSE(FormStore_ReadText(&store, u"Form5", text, MAX_PATH)) << "past the count: deleted";
    FormStore_Close(&store);
    // Where it went: the INI file holds it exactly on NT 4.0.
    WCHAR line[MAX_PATH] = {};
    GetPrivateProfileStringW(section, u"FormCount", u"", line, MAX_PATH, ini.c_str());
    EXPECT_EQ(std::u16string(line), inIni ? u"4" : u"");
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\QX380-2 Series\\srv\\P1", 0,
                                      KEY_READ, &key);
    EXPECT_EQ(opened == ERROR_SUCCESS, !inIni);
    if (key) RegCloseKey(key);
    // Saving an unchanged list leaves the file as it is (the first save
    // counts the folder's form among the registered ones: nothing scanned).
    if (inIni) {
      char host[1024] = {};
      ASSERT_TRUE(VlmHostPath(ini.c_str(), host, sizeof host));
      std::filesystem::file_time_type written;
      for (int round = 0; round < 2; ++round) {
        if (round == 1) written = std::filesystem::last_write_time(host);
        list = FormList_Load(kMaker, section, kDriver);
        FormList_Save(list);
        FormList_Free(list);
      }
      EXPECT_EQ(std::filesystem::last_write_time(host), written);
      WritePrivateProfileStringW(section, nullptr, nullptr, ini.c_str());
    }
  }
  VlmResetSystemVersion();
}

// "name,display,location" rows: missing fields are empty, a location that
// starts with a letter keeps the one before, a pair is listed once.
TEST_F(FormLists, DeviceListRows) {
  DevFormList* list = DevFormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(list, nullptr);
  DevFormList_Free(list);
  HKEY key = Key();
  Put(key, u"Form1", u"ABC,Invoice,2");
  Put(key, u"Form2", u"DEF,,3");
  Put(key, u"Form3", u"GHI,Letter,X2");
  Put(key, u"Form4", u"abc,Again,2");
  Put(key, u"Form5", u"JKL");
  PutCount(key, 5);
  list = DevFormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(list, nullptr);
  std::string rows;
  for (DevFormNode* n = DevFormList_GetFirst(list); n; n = n->next)
    rows += std::string(n->name) + "/" + n->displayName + "/" + std::to_string(n->location) + " ";
  EXPECT_EQ(rows, "ABC/Invoice/2 DEF//3 GHI/Letter/3 JKL//0 ");
  EXPECT_EQ(DevFormList_Add(list, "def", 3), nullptr);
  ASSERT_TRUE(DevFormList_Remove(list, DevFormList_Find(list, "ghi", 3)));
  DevFormNode* unregistered = DevFormList_Add(list, "ON-DEVICE", 1);
  ASSERT_NE(unregistered, nullptr);
  ASSERT_TRUE(DevFormList_Save(list));
  DevFormList_Free(list);
  WCHAR text[64] = {};
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(key, u"Form3", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"JKL,,0");
  size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Form4", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// The shared folder's forms come first; a path the user registered is
// listed once (as registered) whatever its letter case; the save writes the
// shared forms, then the registered ones, and counts each part.
TEST_F(FormLists, SharedFolderFormsComeFirst) {
  vlmtest::TempDir shared;
  for (const char* name : {"S1", "S2", "S3"}) FormFile(shared, name, 2);
  FormFile(shared, "bad", 2, 100);
  std::filesystem::create_directory(shared.file("dir.VFO"));
  const std::u16string mine = vlmtest::U16(FormFile(shared, "MINE", 1));
  std::u16string other = mine;
  for (auto& ch : other) ch = char16_t(std::tolower(int(ch)));  // the same file named in another case
  const std::u16string r2 = vlmtest::U16(FormFile(dir_, "R2", 2));
  FormFileList* list = FormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(FormList_AddFile(list, mine.c_str()), nullptr);
  ASSERT_NE(FormList_AddFile(list, r2.c_str()), nullptr);
  EXPECT_EQ(ScanFormFolder(list, nullptr), 0u);
  EXPECT_EQ(ScanFormFolder(list, vlmtest::U16(shared.path()).c_str()), 3u);
  EXPECT_EQ(ScanFormFolder(list, vlmtest::U16(shared.path()).c_str()), 3u) << "a rescan rebuilds, never adds";
  EXPECT_EQ(FormList_FindPath(list, other.c_str()), FormList_GetFirst(list));
  FormFileNode* firstRegistered = FormList_NodeAt(list, 3);
  ASSERT_NE(firstRegistered, nullptr);
  EXPECT_EQ(firstRegistered, FormList_GetFirst(list));
  EXPECT_EQ(FormList_IndexOf(list, firstRegistered), 3);
  EXPECT_EQ(FormList_NodeAt(list, 5), nullptr);
  for (FormFileNode* n = FormList_GetFirstShared(list); n; n = n->next) EXPECT_EQ(n->kind, 1u);
  ASSERT_TRUE(FormList_Save(list));
  FormList_Free(list);

  HKEY key = Key();
  auto number = [&](const char16_t* name) {
    DWORD value = 0, type = 0, size = 4;
    RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    return value;
  };
  EXPECT_EQ(number(u"SharedFormCount"), 3u);
  EXPECT_EQ(number(u"FormCount"), 5u);
  WCHAR text[MAX_PATH] = {};
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(RegQueryValueExW(key, u"Form4", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), mine);
  RegCloseKey(key);
  // Loading gives the registered forms only; the folder's come back by a scan.
  list = FormList_Load(kMaker, kPrinter, kDriver);
  EXPECT_EQ(FormList_GetFirstShared(list), nullptr);
  FormList_Free(list);
}

// A device text holding a comma or a backslash comes back as it was stored;
// values written before fields were escaped read as they always did.
TEST_F(FormLists, DeviceValuesKeepTheirFields) {
  DevFormList* list = DevFormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(list, nullptr);
  struct Row {
    const char* name;
    const char* display;
    LONG location;
  };
  const Row rows[] = {{"A,B", "Invoice, copy", 2}, {"C\\", "x\\,y", 3}, {"plain", "", 1}};
  for (const Row& r : rows) {
    DevFormNode* node = DevFormList_Add(list, r.name, r.location);
    ASSERT_NE(node, nullptr);
    std::strcpy(node->displayName, r.display);
    node->registered = 1;
  }
  ASSERT_TRUE(DevFormList_Save(list));
  DevFormList_Free(list);
  list = DevFormList_Load(kMaker, kPrinter, kDriver);
  std::string got;
  for (DevFormNode* n = DevFormList_GetFirst(list); n; n = n->next)
    got += std::string(n->name) + "|" + n->displayName + "|" + std::to_string(n->location) + " ";
  EXPECT_EQ(got, "A,B|Invoice, copy|2 C\\|x\\,y|3 plain||1 ");
  DevFormList_Free(list);

  struct Old {
    const char16_t* value;
    const char* fields;
  };
  const Old old[] = {
      {u"ABC,Invoice,2", "ABC|Invoice|2"},
      {u"D:\\forms\\x,Logo\\1,5", "D:\\forms\\x|Logo\\1|5"},
      {u"E,\\,,7", "E|,|7"},
      {u"F,unterminated", "F|unterminated|"},
  };
  for (const Old& o : old) {
    WCHAR name[260], display[260], where[260];
    DevForm_SplitValue(o.value, name, display, where);
    EXPECT_EQ(vlmtest::U8(name) + "|" + vlmtest::U8(display) + "|" + vlmtest::U8(where), o.fields);
  }
}

// A stored count far past what a sheet lists, and values too long for their
// fields, load bounded; forms the device reported but the user never
// registered go when pruned.
TEST_F(FormLists, DeviceListBoundsAndPrune) {
  DevFormList_Free(DevFormList_Load(kMaker, kPrinter, kDriver));
  HKEY key = Key();
  for (int i = 1; i <= 300; ++i) {
    char16_t name[16];
    VlmFormatW(name, 16, u"Form%d", i);
    // Values longer than a stored value may be are not read at all.
    const size_t n = i == 1 ? 300 : 60, d = i == 1 ? 300 : 100;
    Put(key, name, u"F" + std::u16string(n, u'n') + u"," + std::u16string(d, u'd') + u"," + u"1");
  }
  PutCount(key, 300);
  DevFormList* list = DevFormList_Load(kMaker, kPrinter, kDriver);
  ASSERT_NE(list, nullptr);
  DevFormNode* first = DevFormList_GetFirst(list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::strlen(first->name), 40u);
  EXPECT_EQ(std::strlen(first->displayName), 63u);
  EXPECT_EQ(first->next, nullptr) << "one name and location are listed once";
  DevFormNode* device = DevFormList_Add(list, "X", 1);
  device->onDevice = 1;
  first->onDevice = 1;
  DevFormList_PruneDeviceOnly(list);
  EXPECT_EQ(DevFormList_Find(list, "X", 1), nullptr);
  EXPECT_EQ(DevFormList_GetFirst(list), first);
  EXPECT_EQ(DevFormList_GetExtra(list), nullptr);
  DevFormList_Free(list);
  RegCloseKey(key);
}

}  // namespace

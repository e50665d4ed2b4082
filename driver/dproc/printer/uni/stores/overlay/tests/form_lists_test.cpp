#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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

}  // namespace

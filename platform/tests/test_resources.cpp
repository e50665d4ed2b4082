// Resources read from a module's compiled directory: a sound directory, and
// directories whose offsets, counts or sizes reach past what the module holds,
// which give a clear failure and are never read beyond.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/sysroot.h"

#include <vlmplat/windows.h>

namespace {

HMODULE LoadResModule(int fault) {
  const std::string path = std::string(VLMTEST_MODULE_DIR) + "/VLMTESTRES" + std::to_string(fault) + ".DLL";
  return LoadLibraryW(vlmtest::U16(path).c_str());
}

TEST(ResourceDirectory, SoundDirectoryServesItsStrings) {
  HMODULE m = LoadResModule(0);
  ASSERT_NE(m, nullptr);
  WCHAR text[8];
  EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(m), 1, text, 8), 2);
  EXPECT_EQ(std::u16string(text), u"Hi");
  HRSRC r = FindResourceW(m, u"#1", RT_STRING);  // "#1" names the ordinal 1
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(SizeofResource(m, r), 36u);
  SetLastError(0);
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(2), RT_STRING), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(1), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  // A handle that is not an entry of this directory.
  EXPECT_EQ(LoadResource(m, reinterpret_cast<HRSRC>(reinterpret_cast<BYTE*>(r) + 4)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));
  FreeLibrary(m);
}

TEST(ResourceDirectory, DamagedDirectoriesAreRefusedWhole) {
  const struct {
    int fault;
    const char* name;
  } cases[] = {{1, "data past the end"}, {2, "entry count past the entries"}, {3, "name past the end"},
               {4, "size claimed past the module's symbol"}};
  for (const auto& c : cases) {
    HMODULE m = LoadResModule(c.fault);
    ASSERT_NE(m, nullptr) << c.name;
    WCHAR text[8] = u"x";
    SetLastError(0);
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(m), 1, text, 8), 0) << c.name;
    EXPECT_EQ(text[0], 0) << c.name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND)) << c.name;
    EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(1), RT_STRING), nullptr) << c.name;
    ULONG size = 1;
    HANDLE data = EngLoadModule(const_cast<LPWSTR>(vlmtest::U16(std::string(VLMTEST_MODULE_DIR) + "/VLMTESTRES" +
                                                                std::to_string(c.fault) + ".DLL").c_str()));
    ASSERT_NE(data, nullptr) << c.name;
    EXPECT_EQ(EngFindResource(data, 1, 6, &size), nullptr) << c.name;
    EXPECT_EQ(size, 0u) << c.name;
    EngFreeModule(data);
    FreeLibrary(m);
  }
}

}  // namespace

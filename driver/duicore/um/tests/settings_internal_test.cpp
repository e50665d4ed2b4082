// The library's operations that no export reaches yet: the name-list rule of
// the glyph-mode check and the store-and-broadcast of DM_UPDATE. The library's
// sources are compiled into this test and attached to its file in a copy of
// the driver folder, so they find VLMDRVXU and the description data as the
// built library does.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "duicore.h"
#include "spool/driver_package.h"
#include "spool/private_devmode.h"
#include "testsupport/sysroot.h"

// The library's entry, compiled into this test from startup.cpp.
extern "C" BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

const char16_t kPrinter[] = u"QX Office";

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR)) {
      std::error_code ec;
      if (e.is_regular_file()) fs::copy_file(e.path(), dir_.file(e.path().filename().string()), ec);
    }
    const std::u16string folder = vlmtest::U16(dir_.path());
    VlmPrinterSetup setup = {kPrinter, u"QX380-2 Series", u"IP_192.0.2.10", 0};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, folder.c_str()));
    // The file only names the library's place; its code is the copy compiled in here.
    file_ = LoadLibraryExW(vlmtest::U16(dir_.file("VLMDRVXC.DLL")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(file_, nullptr);
    ASSERT_TRUE(DllMain(reinterpret_cast<HINSTANCE>(file_), DLL_PROCESS_ATTACH, nullptr));
    ASSERT_NE(Dui().desc, nullptr);
  }
  void TearDown() override {
    DllMain(reinterpret_cast<HINSTANCE>(file_), DLL_PROCESS_DETACH, nullptr);
    if (file_) FreeLibrary(file_);
  }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  HMODULE file_ = nullptr;
};

TEST(AppListRule, CommasQuotesBlanksAndLimits) {
  std::u16string fifty;
  for (int i = 0; i < 52; ++i) fifty += u"A" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u".EXE,";
  struct Case {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> names;
  } cases[] = {
      {"blank, quotes with a blank, empty item, 16 characters",
       u"WORD.EXE, \"my app.exe\",,ABCDEFGHIJKL.EXE", {u"WORD.EXE", u"my app.exe"}},
      {"15 characters stay", u"ABCDEFGHIJK.EXE", {u"ABCDEFGHIJK.EXE"}},
      {"blanks and tabs before an item only", u" \tA.EXE ,B.EXE", {u"A.EXE ", u"B.EXE"}},
      {"text after a closing quote is dropped", u"\"A.EXE\"junk,B.EXE", {u"A.EXE", u"B.EXE"}},
      {"unclosed quote runs to the end", u"\"A,B.EXE", {u"A,B.EXE"}},
      {"empty quotes are an empty item", u"\"\",C.EXE", {u"C.EXE"}},
      {"nothing", u"", {}},
      {"only separators", u" , ,, ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR(*slots)[16] = nullptr;
    const LONG count = UdcParseAppList(c.text.c_str(), &slots);
    ASSERT_EQ(count, static_cast<LONG>(c.names.size()));
    for (LONG i = 0; i < count; ++i) EXPECT_EQ(std::u16string(slots[i]), c.names[static_cast<size_t>(i)]);
    if (count == 0) {
      EXPECT_EQ(slots, nullptr);
    }
    if (slots) HeapFree(GetProcessHeap(), 0, slots);
  }
  WCHAR(*slots)[16] = nullptr;
  EXPECT_EQ(UdcParseAppList(fifty.c_str(), &slots), 50);  // at most 50 names
  EXPECT_EQ(std::u16string(slots[49]), u"AX.EXE");
  HeapFree(GetProcessHeap(), 0, slots);
  EXPECT_EQ(UdcParseAppList(nullptr, &slots), 0);
}

// DM_UPDATE stores the printer-wide block as printer data in two chunks and
// broadcasts the change; the record is handed out whether or not the store
// succeeded.
TEST_F(Library, UpdateStoresThePrinterWideBlockAndBroadcasts) {
  EXPECT_EQ(UdcGetSettings(nullptr, nullptr, nullptr, kPrinter, 0), 9688);
  struct Case {
    const char* name;
    DWORD access;  // 0: no handle, by name
    bool stored;
  } cases[] = {
      {"administrator's handle", PRINTER_ALL_ACCESS, true},
      {"by name only", 0, true},
      {"handle without the right to change the printer", PRINTER_ACCESS_USE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &admin, &all));
    for (const char16_t* chunk : {u"Private DevMode01", u"Private DevMode02", u"Private DevModeCommit"})
      DeletePrinterDataW(admin, const_cast<LPWSTR>(chunk));
    HANDLE printer = nullptr;
    if (c.access) {
      PRINTER_DEFAULTSW defaults = {nullptr, nullptr, c.access};
      ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer, &defaults));
    }
    std::vector<BYTE> full(sizeof(FullDMode), 0);
    VlmTraceStart();
    ASSERT_TRUE(UdcGetSettings(full.data(), nullptr, printer, kPrinter, DM_UPDATE | DM_FULL_RECORD));
    VlmTraceStop();
    bool broadcast = false;
    for (DWORD i = 0; i < VlmTraceCount(); ++i)
      broadcast |= std::string(VlmTraceEvent(i)) == "SendMessageTimeout WM_DEVMODECHANGE QX Office";
    EXPECT_TRUE(broadcast);

    DWORD type = 0, needed = 0;
    BYTE probe[1];
    const LONG first = GetPrinterDataW(admin, const_cast<LPWSTR>(u"Private DevMode01"), &type, probe, 0, &needed);
    EXPECT_EQ(first == ERROR_MORE_DATA && needed == 1024, c.stored);
    std::vector<BYTE> block(sizeof(DevDMode), 0);
    EXPECT_EQ(ReadChunkedPrinterData(admin, u"Private DevMode", 1, block.data(), sizeof(DevDMode)) != FALSE,
              c.stored);
    if (c.stored) {
      EXPECT_EQ(std::memcmp(block.data(), &reinterpret_cast<FullDMode*>(full.data())->devDMode, sizeof(DevDMode)),
                0);
    }
    if (printer) ClosePrinter(printer);
    ClosePrinter(admin);
  }
}

}  // namespace

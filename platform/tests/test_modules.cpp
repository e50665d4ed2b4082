/*
 * Checks how modules are loaded, shared, named and freed, and what the trace notes of it. The test
 * modules report attach and detach by calling back into this program, which collects the reports
 * in a shared list. Tests that count those reports empty the list first, since it lasts for the
 * whole process. The trace is a separate record that runs between its own start and stop.
 */
#include <vlmplat/windows.h>
#include <vlmplat/trace.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/sysroot.h"

using vlmtest::U16;
using vlmtest::U8;

namespace {
// Filled from inside the test modules while they load and unload, in the order of the calls.
std::vector<std::string> g_events;
}

// Exported, and kept out of the unnamed namespaces, so that a module loaded at run time can find
// it in the executable. The text is copied into the list.
VLM_EXPORT void VlmTestRecordEvent(const char* event) { g_events.push_back(event); }

namespace {

// Uses backslashes throughout because the result is also compared with what GetModuleFileNameW
// returns.
std::u16string ModulePath(const char* file) {
  std::u16string p = U16(std::string(VLMTEST_MODULE_DIR) + "/" + file);
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  return p;
}

typedef int (*AddFn)(int, int);

}  // namespace

TEST(Modules, AttachDetachOrderAndRefcount) {
  g_events.clear();
  HMODULE m = LoadLibraryW(ModulePath("VLMTESTOK.DLL").c_str());
  ASSERT_NE(m, nullptr) << GetLastError();
  EXPECT_EQ(g_events, std::vector<std::string>{"attach"});
  EXPECT_LT(reinterpret_cast<uintptr_t>(m), uintptr_t(1) << 31);
  // Case is ignored in the file name, and a bare name finds the loaded module.
  HMODULE again = LoadLibraryW(ModulePath("vlmtestok.dll").c_str());
  HMODULE bare = LoadLibraryW(u"VlmTestOk.Dll");
  EXPECT_EQ(again, m);
  EXPECT_EQ(bare, m);
  // Looking a module up adds no reference. The three loads above are the ones to be matched by
  // three frees below.
  EXPECT_EQ(GetModuleHandleW(u"VLMTESTOK.DLL"), m);
  EXPECT_EQ(g_events.size(), 1u);  // attached once only

  auto add = reinterpret_cast<AddFn>(reinterpret_cast<void*>(GetProcAddress(m, "TestModuleAdd")));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(VlmModuleFromAddress(reinterpret_cast<const void*>(add)), m);
  EXPECT_EQ(GetProcAddress(m, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  // A symbol of a library the module links against is not the module's export.
  EXPECT_EQ(GetProcAddress(m, "GetLastError"), nullptr);
  // A pointer value this small stands for an export's ordinal on Windows, and here such a lookup
  // finds nothing.
  EXPECT_EQ(GetProcAddress(m, reinterpret_cast<LPCSTR>(1)), nullptr);

  WCHAR path[MAX_PATH];
  DWORD n = GetModuleFileNameW(m, path, MAX_PATH);
  EXPECT_EQ(std::u16string(path, n), ModulePath("VLMTESTOK.DLL"));
  // Cut: the buffer size comes back, the text is terminated.
  WCHAR small[5];
  // Five places hold four characters and the terminator, so the text is the first four characters
  // of the path.
  EXPECT_EQ(GetModuleFileNameW(m, small, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(small[4], 0);
  EXPECT_EQ(std::u16string(small), ModulePath("VLMTESTOK.DLL").substr(0, 4));

  // Two of the three references go without a detach. The third free unloads the module, and a
  // fourth fails.
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(g_events.size(), 1u);
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_EQ(g_events, (std::vector<std::string>{"attach", "detach"}));
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_EQ(GetModuleHandleW(u"VLMTESTOK.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Modules, FailuresAndDataFiles) {
  g_events.clear();
  EXPECT_EQ(LoadLibraryW(ModulePath("VLMTESTFAIL.DLL").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), 1114u);  // ERROR_DLL_INIT_FAILED
  // A module that refuses to attach gets no detach, and the lookup below shows that it does not
  // stay loaded.
  EXPECT_EQ(g_events, std::vector<std::string>{"attach"});
  EXPECT_EQ(GetModuleHandleW(u"VLMTESTFAIL.DLL"), nullptr);
  EXPECT_EQ(LoadLibraryW(ModulePath("MISSING.DLL").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(u"NOSUCHMODULE.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  // As a data file the module is not initialised and exports nothing.
  HMODULE data = LoadLibraryExW(ModulePath("VLMTESTFAIL.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  // The count is still 1 from the failed load at the top, so neither opening as data nor freeing
  // called the module.
  EXPECT_EQ(g_events.size(), 1u);
  EXPECT_EQ(GetProcAddress(data, "TestModuleAdd"), nullptr);
  EXPECT_TRUE(FreeLibrary(data));
  EXPECT_EQ(g_events.size(), 1u);
}

TEST(Modules, Executable) {
  WCHAR path[4096];
  DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  ASSERT_GT(n, 0u);
  // The host's absolute path begins with a slash, which shows here as a backslash.
  EXPECT_EQ(path[0], u'\\');
  EXPECT_NE(U8(std::u16string(path, n)).find("vlmplat_tests"), std::string::npos);
  EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), path, 4096), n);
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x12345678), path, 4096), 0u);
  // An address inside the executable answers null, although the executable does have a module
  // handle.
  EXPECT_EQ(VlmModuleFromAddress(reinterpret_cast<const void*>(&VlmTestRecordEvent)), nullptr);
}

TEST(Modules, TraceRecordsLoadsFreesAndOpens) {
  vlmtest::TempDir dir;
  VlmTraceStart();
  HMODULE m = LoadLibraryW(ModulePath("VLMTESTOK.DLL").c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(LoadLibraryW(u"VLMNONE.DLL"), nullptr);
  HANDLE f = CreateFileW(U16(dir.file("absent.vpd")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(f, INVALID_HANDLE_VALUE);
  FreeLibrary(m);
  VlmTraceAdd("marker");
  VlmTraceStop();
  // An event added after the stop is dropped without an error.
  VlmTraceAdd("not recorded");
  std::vector<std::string> events;
  for (DWORD i = 0; i < VlmTraceCount(); ++i) events.push_back(VlmTraceEvent(i));
  // Events carry the bare file name without its folder, and a failed call is noted with the word
  // failed at its end.
  EXPECT_EQ(events, (std::vector<std::string>{"LoadLibrary VLMTESTOK.DLL", "LoadLibrary VLMNONE.DLL failed",
                                              "OpenFile absent.vpd failed", "FreeLibrary VLMTESTOK.DLL", "marker"}));
  // The valid indexes end at the count minus one, and the next one answers null.
  EXPECT_EQ(VlmTraceEvent(VlmTraceCount()), nullptr);
}

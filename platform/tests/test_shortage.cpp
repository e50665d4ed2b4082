// Platform calls under a memory shortage: every allocation through operator
// new fails while a call runs. A call fails the way Windows fails it (its
// failure value, ERROR_NOT_ENOUGH_MEMORY) and leaves nothing half done; no
// exception ever leaves it. This binary replaces operator new for the whole
// process, the platform library included.
#include <vlmplat/windows.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>

#include "testsupport/sysroot.h"

namespace {
std::atomic<bool> g_refuse{false};
}  // namespace

// The C++ library allocates and frees through these; without sized
// deallocation in <new> a compiler would otherwise leave the sized forms hidden.
#define VLM_REPLACED __attribute__((visibility("default")))

VLM_REPLACED void* operator new(std::size_t size) {
  if (g_refuse.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
VLM_REPLACED void* operator new[](std::size_t size) { return operator new(size); }
VLM_REPLACED void operator delete(void* p) noexcept { std::free(p); }
VLM_REPLACED void operator delete[](void* p) noexcept { std::free(p); }
VLM_REPLACED void operator delete(void* p, std::size_t) noexcept { std::free(p); }
VLM_REPLACED void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using vlmtest::TempDir;
using vlmtest::TempSysRoot;
using vlmtest::U16;

// Runs `call` with every allocation refused: whether it reported failure,
// and its last error.
struct Outcome {
  bool failed = false;
  DWORD error = 0;
};
Outcome Short(const std::function<bool()>& call) {
  Outcome o;
  SetLastError(0);
  g_refuse = true;
  try {
    o.failed = !call();
  } catch (...) {
    g_refuse = false;
    ADD_FAILURE() << "an exception left the call";
    return o;
  }
  g_refuse = false;
  o.error = GetLastError();
  return o;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(MemoryShortage, CallsFailAsWindowsDoes) {
  TempSysRoot root;
  TempDir dir;
  const std::u16string ini = U16(dir.file("a.ini")), created = U16(dir.file("new.txt"));
  std::ofstream(dir.file("a.ini")) << "[S]\r\nk=value\r\n";
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Shortage", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::string text(100000, 'x');
  std::u16string wide(100000, u'\u3042');
  std::vector<char16_t> wideOut(text.size());
  std::vector<char> narrowOut(wide.size() * 3);
  WCHAR value[64];
  struct Case {
    const char* name;
    std::function<bool()> call;
  } cases[] = {
      // Code pages met for the first time here: their converters are set up inside the call.
      {"MultiByteToWideChar", [&] {
         return MultiByteToWideChar(936, 0, text.data(), int(text.size()), wideOut.data(), int(wideOut.size())) != 0;
       }},
      {"WideCharToMultiByte", [&] {
         return WideCharToMultiByte(950, 0, wide.data(), int(wide.size()), narrowOut.data(), int(narrowOut.size()),
                                    nullptr, nullptr) != 0;
       }},
      {"CreateFileW", [&] {
         HANDLE h = CreateFileW(created.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
         if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
         return h != INVALID_HANDLE_VALUE;
       }},
      {"GlobalAlloc moveable", [] {
         HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 16);
         if (g) GlobalFree(g);
         return g != nullptr;
       }},
      {"GetPrivateProfileStringW",
       [&] { return GetPrivateProfileStringW(u"S", u"k", u"", value, 64, ini.c_str()) != 0; }},
      {"WritePrivateProfileStringW",
       [&] { return WritePrivateProfileStringW(u"S", u"k", u"changed", ini.c_str()) != FALSE; }},
      // Registry calls answer with their status, as the last error here.
      {"RegSetValueExW", [&] {
         const DWORD one = 1;
         const LSTATUS rc = RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
         SetLastError(static_cast<DWORD>(rc));
         return rc == ERROR_SUCCESS;
       }},
      {"VlmFormatW", [&] { return VlmFormatW(value, 64, u"%s and %d", u"a text of thirty characters...", 7) >= 0; }},
      {"CreateMutexW", [] {
         HANDLE m = CreateMutexW(nullptr, FALSE, u"Shortage");
         if (m) CloseHandle(m);
         return m != nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Short(c.call);
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.error, DWORD(ERROR_NOT_ENOUGH_MEMORY));
    // Nothing was left half done, and the same call works with memory.
    EXPECT_TRUE(c.call());
  }
  struct stat st;
  EXPECT_EQ(stat(dir.file("new.txt").c_str(), &st), 0);
  EXPECT_EQ(ReadAll(dir.file("a.ini")), "[S]\r\nk=changed\r\n");
  RegCloseKey(key);
}

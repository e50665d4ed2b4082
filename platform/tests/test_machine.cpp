// The simulated machine around the driver: the system libraries in the system
// folder of every root, version resources read from module files, the
// executable's name as a host program sets it, and the window manager's
// broadcasts on a machine without windows.
#include <vlmplat/trace.h>
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport/sysroot.h"

using vlmtest::U16;
using vlmtest::U8;

namespace {

// Builds a host path with forward slashes, which ReadAll and WriteAll take as it is. The wide
// calls get it through U16.
std::string ModuleFile(const char* file) { return std::string(VLMTEST_MODULE_DIR) + "/" + file; }

// Asks for the system folder at each call, so the answer belongs to the root chosen at that
// moment. The length n leaves out the terminator, which is why the folder is built from dir and n
// before the name is added.
std::u16string SystemFile(const char16_t* name) {
  WCHAR dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  return std::u16string(dir, n) + u"\\" + name;
}

// A file that cannot be opened yields an empty vector, not an error, so a caller that needs
// content has to check the size itself.
std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. The stream is flushed and closed when it goes out of scope, so the
// bytes are on disk once the function returns.
void WriteAll(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(SystemModules, EveryRootHasTheSystemLibraries) {
  vlmtest::TempSysRoot root;
  const std::u16string advapi = SystemFile(u"ADVAPI32.DLL");
  ASSERT_NE(GetFileAttributesW(advapi.c_str()), INVALID_FILE_ATTRIBUTES);
  HMODULE lib = LoadLibraryW(advapi.c_str());
  ASSERT_NE(lib, nullptr);
  using ConvertFn = BOOL (*)(PSID, LPWSTR*);
  auto convert = reinterpret_cast<ConvertFn>(reinterpret_cast<void*>(GetProcAddress(lib, "ConvertSidToStringSidW")));
  ASSERT_NE(convert, nullptr);
  PSID sid = nullptr;
  // The SID and the text made from it are two separate blocks, and each is given back with
  // LocalFree below.
  ASSERT_TRUE(VlmSidFromText(u"S-1-5-21-7-8-9-1001", &sid));
  LPWSTR text = nullptr;
  ASSERT_TRUE(convert(sid, &text));
  EXPECT_EQ(std::u16string(text), u"S-1-5-21-7-8-9-1001");
  LocalFree(text);
  LocalFree(sid);
  // The library is let go before its file is deleted and cut short in the second half of the test.
  FreeLibrary(lib);

  // A library removed or damaged in the system folder comes back when the root is next chosen.
  char host[1024];
  // The damage is done and checked through std streams, which need the host's path and not the
  // simulated machine's.
  ASSERT_TRUE(VlmHostPath(advapi.c_str(), host, sizeof host));
  const std::vector<char> original = ReadAll(host);
  // Both passes compare with the bytes read before any damage. The second pass cuts the file that
  // the first one got back, so its 100 bytes come from a restored library.
  for (bool remove : {true, false}) {
    SCOPED_TRACE(remove ? "removed" : "cut short");
    if (remove) ASSERT_TRUE(DeleteFileW(advapi.c_str()));
    else WriteAll(host, std::vector<char>(original.begin(), original.begin() + 100));
    // The same path is set again, and that alone counts as choosing the root anew.
    ASSERT_TRUE(VlmSetSystemRoot(root.path().c_str()));
    // ReadAll opens the host file directly, so this lookup is the one call on the simulated
    // machine between choosing the root and comparing. Keep it before the comparison.
    EXPECT_EQ(SystemFile(u"ADVAPI32.DLL"), advapi);  // the first use of the root
    EXPECT_EQ(ReadAll(host), original);
  }
}

TEST(VersionResources, FixedPartOfAModuleFile) {
  const std::u16string path = U16(ModuleFile("VLMTESTOK.DLL"));
  // Starts at 77 so that the 0 expected below proves the call wrote the handle.
  DWORD handle = 77;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  LPVOID value = nullptr;
  UINT length = 0;
  // A lone backslash and the empty string both name the root block, and both must lead to the same
  // fixed part.
  for (const char16_t* root : {u"\\", u""}) {
    ASSERT_TRUE(VerQueryValueW(block.data(), root, &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    // Each field packs two 16-bit numbers, the first in the high half: 2 and 5 here, 1 and 7 in
    // the next field, together version 2.5.1.7.
    EXPECT_EQ(fixed->dwProductVersionMS, (2u << 16) | 5u);
    EXPECT_EQ(fixed->dwProductVersionLS, (1u << 16) | 7u);
    EXPECT_EQ(fixed->dwFileVersionMS, (2u << 16) | 5u);
    EXPECT_EQ(fixed->dwFileType, VFT_DLL);
  }
  // The string tables of Windows' resource do not exist here.
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904b0\\ProductVersion", &value, &length));
  // The loop left value pointing at the fixed part, so null here shows that a failed query clears
  // it.
  EXPECT_EQ(value, nullptr);
  // A block cut to a small buffer answers nothing, and is never read past its size.
  std::vector<BYTE> cut(40, 0xEE);
  // Reading into a short buffer succeeds and fills what fits. The fixed part alone takes 52 bytes,
  // so 40 cannot hold it and the query after this has to fail.
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(cut.size()), cut.data()));
  EXPECT_FALSE(VerQueryValueW(cut.data(), u"\\", &value, &length));
  EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, size, nullptr));
}

// Files without a version resource, and files whose headers lie.
TEST(VersionResources, FilesWithoutOne) {
  vlmtest::TempDir dir;
  const std::vector<char> module = ReadAll(ModuleFile("VLMTESTOK.DLL"));
  // An unreadable module would come back empty. The size check also keeps the fixed offsets used
  // below (40, 62 and the cut at 100) inside the file.
  ASSERT_GT(module.size(), 4096u);
  // The record's tag and size as they stand in the file.
  const char tag[8] = {'L', 'V', 'R', 'V', 60, 0, 0, 0};
  // The size 60 is the 8 bytes of tag and size plus the 52 of the fixed part, so the fixed
  // signature starts at record + 8, which one of the cases overwrites.
  auto at = std::search(module.begin(), module.end(), tag, tag + 8);
  ASSERT_NE(at, module.end());
  const size_t record = static_cast<size_t>(at - module.begin());

  // Works on a copy, so each case differs from the good module in one byte. Offset 62 is the low
  // byte of a little-endian field, so 0xFF there makes the index at least 255.
  auto spoiled = [&](size_t offset, char value) {
    std::vector<char> b = module;
    b[offset] = value;
    return b;
  };
  struct Case {
    const char* name;
    std::vector<char> bytes;  // empty: the file is not made
    DWORD error;
  } cases[] = {
      {"missing file", {}, ERROR_FILE_NOT_FOUND},
      {"text file", {'h', 'e', 'l', 'l', 'o'}, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"module without a record", ReadAll(ModuleFile("VLMTESTFAIL.DLL")), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"cut after the header", std::vector<char>(module.begin(), module.begin() + 100), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"record without its tag", spoiled(record, 'X'), ERROR_RESOURCE_DATA_NOT_FOUND},
      {"record without the fixed signature", spoiled(record + 8, 0), ERROR_RESOURCE_DATA_NOT_FOUND},
      // e_shoff (bytes 40-47) pointing at the end of the file
      {"section table past the end", [&] {
         std::vector<char> b = module;
         // Leaves 8 bytes after the offset, while one section header of a 64-bit ELF file takes
         // 64.
         const uint64_t off = b.size() - 8;
         std::memcpy(b.data() + 40, &off, 8);
         return b;
       }(), ERROR_RESOURCE_TYPE_NOT_FOUND},
      // e_shstrndx (bytes 62-63) past the section count
      {"name table index past the table", spoiled(62, static_cast<char>(0xFF)), ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.file("MODULE.DLL");
    // The cases share one file name, so the file of the case before has to go, above all for a
    // case that makes none. Removing a file that is not there is no error.
    std::filesystem::remove(file);
    if (!c.bytes.empty()) WriteAll(file, c.bytes);
    const std::u16string path = U16(file);
    // Error and handle get known values first, so that what is checked below was written by this
    // call.
    SetLastError(0);
    DWORD handle = 5;
    EXPECT_EQ(GetFileVersionInfoSizeW(path.c_str(), &handle), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
    EXPECT_EQ(handle, 0u);
    BYTE block[92];
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, sizeof block, block));
  }
}

TEST(ProcessImageName, ModuleZeroReportsTheChosenName) {
  WCHAR real[4096];
  // The real length is kept to prove at the end that the name came back.
  const DWORD n = GetModuleFileNameW(nullptr, real, 4096);
  ASSERT_GT(n, 0u);
  VlmSetProcessImageName(u"C:/Program Files/Office/EXCEL.EXE");
  WCHAR path[MAX_PATH];
  // The slashes come back as backslashes and the count leaves out the terminator: 3 for the drive,
  // 13 + 1 + 6 + 1 for the folders and their separators, 9 for the file make 33.
  ASSERT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), 33u);
  EXPECT_EQ(std::u16string(path), u"C:\\Program Files\\Office\\EXCEL.EXE");
  EXPECT_EQ(GetModuleFileNameW(GetModuleHandleW(nullptr), path, MAX_PATH), 33u);
  // Other modules keep their own names.
  HMODULE lib = LoadLibraryW(U16(ModuleFile("VLMTESTOK.DLL")).c_str());
  ASSERT_NE(lib, nullptr);
  ASSERT_GT(GetModuleFileNameW(lib, path, MAX_PATH), 0u);
  EXPECT_NE(U8(path).find("VLMTESTOK.DLL"), std::string::npos);
  FreeLibrary(lib);
  // The chosen name holds for the whole process until null brings the real one back.
  VlmSetProcessImageName(nullptr);
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), n);
}

TEST(WindowManager, BroadcastsReachNobodyAndAreRecorded) {
  VlmTraceStart();
  // Starts at 99 so that the 0 below shows the broadcast wrote its result.
  ULONG_PTR result = 99;
  EXPECT_TRUE(SendMessageTimeoutW(HWND_BROADCAST, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(u"QX Office"),
                                  SMTO_ABORTIFHUNG, 5000, &result));
  EXPECT_EQ(result, 0u);
  SetLastError(0);
  // A window handle that names nothing fails, and it leaves no event in the list checked at the
  // end.
  EXPECT_FALSE(SendMessageTimeoutW(reinterpret_cast<HWND>(0x1234), WM_DEVMODECHANGE, 0, 0, 0, 10, &result));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  InitCommonControls();
  // The first member is the structure's own size, two DWORDs or 8 bytes. The call with 12 is
  // refused and not recorded.
  INITCOMMONCONTROLSEX wrongSize = {12, ICC_STANDARD_CLASSES}, controls = {8, ICC_STANDARD_CLASSES};
  EXPECT_FALSE(InitCommonControlsEx(&wrongSize));
  EXPECT_TRUE(InitCommonControlsEx(&controls));
  VlmTraceStop();
  std::vector<std::string> events;
  // The events stay readable after the trace has stopped.
  for (DWORD i = 0; i < VlmTraceCount(); ++i) events.push_back(VlmTraceEvent(i));
  EXPECT_EQ(events, (std::vector<std::string>{"SendMessageTimeout WM_DEVMODECHANGE QX Office", "InitCommonControls",
                                              "InitCommonControlsEx 0x4000"}));
}

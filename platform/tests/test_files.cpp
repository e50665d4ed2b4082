#include <vlmplat/tempfile.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "testsupport/fifo.h"
#include "testsupport/sysroot.h"

using vlmtest::TempDir;
using vlmtest::U8;
using vlmtest::TempSysRoot;
using vlmtest::U16;

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

TEST(Files, Dispositions) {
  TempSysRoot root;
  TempDir dir;
  struct Case {
    const char* name;
    bool exists;
    DWORD disposition;
    bool ok;
    DWORD error;          // last error after the call
    const char* content;  // file content afterwards ("-" when absent)
  } cases[] = {
      {"open_existing_missing", false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
      {"open_existing_present", true, OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
      {"create_new_missing", false, CREATE_NEW, true, ERROR_SUCCESS, ""},
      {"create_new_present", true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {"create_always_present", true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {"create_always_missing", false, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
      {"open_always_present", true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {"open_always_missing", false, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {"truncate_present", true, TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
      {"truncate_missing", false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir.file(c.name);
    if (c.exists) WriteAll(path, "old");
    HANDLE h = CreateFileW(U16(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    struct stat st;
    if (std::string(c.content) == "-") {
      EXPECT_NE(stat(path.c_str(), &st), 0);
    } else {
      EXPECT_EQ(ReadAll(path), c.content);
    }
  }
  HANDLE h = CreateFileW(U16(dir.path() + "/nofolder/x").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Files, ReadWriteSeekAndAccess) {
  TempSysRoot root;
  TempDir dir;
  std::u16string path = U16(dir.file("data.bin"));
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  char buf[32];
  EXPECT_FALSE(ReadFile(h, buf, 4, &n, nullptr));  // opened for writing only
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  EXPECT_TRUE(SetEndOfFile(h));
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 5u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));

  h = CreateFileA(dir.file("data.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "hello");
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetFilePointer(h, -2, nullptr, FILE_END), 3u);
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "lo");
  CloseHandle(h);
}

TEST(Files, SharingBetweenHandles) {
  TempSysRoot root;
  TempDir dir;
  std::u16string path = U16(dir.file("shared.txt"));
  WriteAll(dir.file("shared.txt"), "x");
  struct Case {
    const char* name;
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool secondOk;
  } cases[] = {
      {"read_read_shared", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {"read_unshared_then_read", GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
      {"write_then_read_without_write_share", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},
      {"write_then_read_sharing_write", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ,
       FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {"read_shared_then_write", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
      {"attributes_only_never_conflicts", 0, 0, GENERIC_READ, FILE_SHARE_READ, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE a = CreateFileW(path.c_str(), c.firstAccess, c.firstShare, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = CreateFileW(path.c_str(), c.secondAccess, c.secondShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.secondOk);
    if (b == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    } else {
      CloseHandle(b);
    }
    CloseHandle(a);
  }
  // CREATE_ALWAYS that violates sharing must not truncate.
  HANDLE a = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileW(path.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(a);
  EXPECT_EQ(ReadAll(dir.file("shared.txt")), "x");
}

TEST(Files, DeleteOnCloseAndCaseInsensitivePaths) {
  TempSysRoot root;
  TempDir dir;
  std::string host = dir.file("MixedCase.TXT");
  WriteAll(host, "abc");
  // Another spelling, with backslashes, finds the same file.
  std::u16string spelled = U16(dir.path());
  for (auto& c : spelled)
    if (c == u'/') c = u'\\';
  spelled += u"\\mixedcase.txt";
  EXPECT_EQ(GetFileAttributesW(spelled.c_str()), DWORD(FILE_ATTRIBUTE_ARCHIVE));
  char resolved[4096];
  ASSERT_TRUE(VlmHostPath(spelled.c_str(), resolved, sizeof resolved));
  EXPECT_EQ(std::string(resolved), host);
  // A file not there yet, in a folder spelled in another case: the folder as
  // it is on disk, the new name as given.
  ASSERT_EQ(mkdir(dir.file("Sub").c_str(), 0700), 0);
  ASSERT_TRUE(VlmHostPath((U16(dir.path()) + u"\\SUB\\New.txt").c_str(), resolved, sizeof resolved));
  EXPECT_EQ(std::string(resolved), dir.file("Sub") + "/New.txt");
  EXPECT_EQ(GetFileAttributesW(U16(dir.path()).c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(U16(dir.file("none")).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  HANDLE h = CreateFileW(spelled.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HANDLE h2 = CreateFileW(spelled.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          0, nullptr);
  ASSERT_NE(h2, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_NE(GetFileAttributesW(spelled.c_str()), INVALID_FILE_ATTRIBUTES);  // still open elsewhere
  CloseHandle(h2);
  EXPECT_EQ(GetFileAttributesW(spelled.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A file the system deletes when closed is gone also when its process is
// killed: the next sweep of dead processes' files takes it, whatever its
// age, and passes over one a live handle holds and names of another shape.
TEST(Files, DeadProcessesDeleteOnCloseFilesGoWithTheNextSweep) {
  TempSysRoot root;
  TempDir dir;
  const std::u16string live = U16(dir.file("vp000001.tmp"));
  HANDLE h = CreateFileW(live.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  WriteAll(dir.file("vp000002.tmp"), "a killed job's");  // written just now, held by nobody
  WriteAll(dir.file("vp0000003.tmp"), "another shape");
  WriteAll(dir.file("victim"), "precious");
  ASSERT_EQ(symlink(dir.file("victim").c_str(), dir.file("vp000004.tmp").c_str()), 0);
  EXPECT_EQ(VlmRemoveDeadFiles(dir.path().c_str(), "vp", ".tmp", 6, 6), 1u);
  EXPECT_EQ(GetFileAttributesW(U16(dir.file("vp000002.tmp")).c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW(live.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadAll(dir.file("vp0000003.tmp")), "another shape");
  EXPECT_EQ(ReadAll(dir.file("victim")), "precious");
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(live.c_str()), INVALID_FILE_ATTRIBUTES);
}

// Network paths name the shares of the simulated network under the system
// root; a missing server or share fails as Windows fails, and ".." stops at
// the share.
TEST(Files, NetworkPathsReachTheSharesOfTheSystemRoot) {
  TempSysRoot root;
  std::filesystem::create_directories(root.path() + "/network/Host1/Forms/sub");
  WriteAll(root.path() + "/network/Host1/Forms/a.txt", "a");
  char resolved[4096];
  ASSERT_TRUE(VlmHostPath(u"\\\\host1\\forms\\sub\\..\\..\\..\\A.TXT", resolved, sizeof resolved));
  EXPECT_EQ(std::string(resolved), root.path() + "/network/Host1/Forms/a.txt");
  EXPECT_EQ(GetFileAttributesW(u"\\\\HOST1\\forms"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  struct Case {
    const char16_t* path;
    DWORD error;
  } cases[] = {{u"\\\\nohost\\forms", 53}, {u"\\\\host1\\noshare\\a.txt", 67}, {u"\\\\host1", 67},
               {u"\\\\", 53},             {u"\\\\..\\network", 53},         {u"\\\\host1\\..", 67}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileAttributesW(c.path), INVALID_FILE_ATTRIBUTES) << U8(c.path);
    EXPECT_EQ(GetLastError(), c.error) << U8(c.path);
  }
}

// A share with read access only lists and opens its files but takes no new
// one, whoever the process runs as.
TEST(Files, AReadOnlyShareTakesNoNewFile) {
  TempSysRoot root;
  const std::string share = root.path() + "/network/Host1/Public";
  std::filesystem::create_directories(share);
  WriteAll(share + "/a.txt", "a");
  chmod(share.c_str(), 0555);
  HANDLE existing = CreateFileW(u"\\\\host1\\public\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  EXPECT_NE(existing, INVALID_HANDLE_VALUE);
  CloseHandle(existing);
  for (const DWORD disposition : {DWORD(CREATE_NEW), DWORD(CREATE_ALWAYS), DWORD(OPEN_ALWAYS)}) {
    EXPECT_EQ(CreateFileW(u"\\\\host1\\public\\new.tmp", GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED)) << disposition;
  }
  EXPECT_FALSE(std::filesystem::exists(share + "/new.tmp"));
  chmod(share.c_str(), 0755);
}

TEST(Files, CopyMoveDeleteAndFolders) {
  TempSysRoot root;
  TempDir dir;
  std::u16string a = U16(dir.file("a.txt")), b = U16(dir.file("b.txt")), c = U16(dir.file("c.txt"));
  WriteAll(dir.file("a.txt"), "alpha");
  EXPECT_TRUE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(ReadAll(dir.file("b.txt")), "alpha");
  EXPECT_FALSE(CopyFileW(a.c_str(), b.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(CopyFileW(c.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(MoveFileW(a.c_str(), b.c_str()));  // never replaces
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileW(a.c_str(), c.c_str()));
  EXPECT_EQ(ReadAll(dir.file("c.txt")), "alpha");
  // Replacing a read-only target is refused, by its mode bits even for root.
  chmod(dir.file("b.txt").c_str(), 0444);
  EXPECT_FALSE(MoveFileExW(c.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadAll(dir.file("b.txt")), "alpha");
  EXPECT_EQ(ReadAll(dir.file("c.txt")), "alpha");
  chmod(dir.file("b.txt").c_str(), 0644);
  WriteAll(dir.file("c.txt"), "gamma");
  EXPECT_TRUE(MoveFileExW(c.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadAll(dir.file("b.txt")), "gamma");
  WriteAll(dir.file("c.txt"), "alpha");
  EXPECT_TRUE(DeleteFileW(c.c_str()));
  EXPECT_FALSE(DeleteFileW(c.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  std::u16string sub = U16(dir.file("sub"));
  EXPECT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(U16(dir.file("x/y")).c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  WriteAll(dir.file("sub/f"), "");
  EXPECT_FALSE(RemoveDirectoryW(sub.c_str()));
  EXPECT_EQ(GetLastError(), 145u);  // ERROR_DIR_NOT_EMPTY
  EXPECT_FALSE(DeleteFileW(sub.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFileW(U16(dir.file("SUB/F")).c_str()));
  EXPECT_TRUE(RemoveDirectoryW(sub.c_str()));
}

// A link is reported as itself (a reparse point of what it names), also a
// dangling one; a copy takes its source's last-write time, as Windows' does,
// and file times compare in order.
TEST(Files, LinksAndLastWriteTimes) {
  TempSysRoot root;
  TempDir dir;
  namespace fs = std::filesystem;
  WriteAll(dir.file("a.txt"), "alpha");
  fs::create_directory(dir.file("sub"));
  fs::create_symlink(dir.file("a.txt"), dir.file("file-link"));
  fs::create_symlink(dir.file("sub"), dir.file("folder-link"));
  fs::create_symlink(dir.file("none"), dir.file("dangling"));
  struct Case {
    const char* name;
    DWORD attributes;
  } cases[] = {{"a.txt", FILE_ATTRIBUTE_ARCHIVE},
               {"file-link", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
               {"folder-link", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
               {"dangling", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT}};
  for (const Case& c : cases) EXPECT_EQ(GetFileAttributesW(U16(dir.file(c.name)).c_str()), c.attributes) << c.name;

  const auto then = fs::file_time_type::clock::now() - std::chrono::hours(30);
  fs::last_write_time(dir.file("a.txt"), then);
  const std::u16string a = U16(dir.file("a.txt")), b = U16(dir.file("b.txt"));
  ASSERT_TRUE(CopyFileW(a.c_str(), b.c_str(), FALSE));
  EXPECT_EQ(fs::last_write_time(dir.file("b.txt")), then);
  HANDLE first = CreateFileW(a.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE second = CreateFileW(b.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  FILETIME ta{}, tb{};
  ASSERT_TRUE(GetFileTime(first, nullptr, nullptr, &ta));
  ASSERT_TRUE(GetFileTime(second, nullptr, nullptr, &tb));
  EXPECT_EQ(CompareFileTime(&ta, &tb), 0);
  // 100-ns units since 1601: the Unix epoch is 116444736000000000.
  const uint64_t units = (uint64_t(ta.dwHighDateTime) << 32) | ta.dwLowDateTime;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::file_clock::to_sys(then).time_since_epoch());
  EXPECT_EQ(units / 10000000 - 11644473600ULL, uint64_t(seconds.count()));
  // Under the system root a copy is its user's own, whatever its source's mode.
  fs::permissions(dir.file("a.txt"), fs::perms(0755));
  const std::string inRoot = root.path() + "/copied.txt";
  ASSERT_TRUE(CopyFileW(a.c_str(), U16(inRoot).c_str(), FALSE));
  EXPECT_EQ(fs::status(inRoot).permissions(), fs::perms(0600));
  fs::last_write_time(dir.file("b.txt"), then + std::chrono::seconds(1));
  ASSERT_TRUE(GetFileTime(second, nullptr, nullptr, &tb));
  EXPECT_EQ(CompareFileTime(&ta, &tb), -1);
  EXPECT_EQ(CompareFileTime(&tb, &ta), 1);
  CloseHandle(first);
  CloseHandle(second);
  EXPECT_FALSE(GetFileTime(first, nullptr, nullptr, &ta));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

// What a handle names: a file, a FIFO, a device. Opening a FIFO whose other
// end nobody holds never waits (for reading it opens, for writing it fails),
// and a handle without access opens anything it can name.
TEST(Files, FileTypesAndOpensThatNeverWait) {
  TempSysRoot root;
  TempDir dir;
  WriteAll(dir.file("plain"), "x");
  vlmtest::WatchedFifo watched(dir.file("fifo"));
  ASSERT_TRUE(watched.made());
  const std::string& fifo = watched.path();
  struct Case {
    const char* name;
    std::string path;
    DWORD access;
    DWORD type;  // FILE_TYPE_UNKNOWN: the open fails
  } cases[] = {
      {"a file", dir.file("plain"), GENERIC_READ, FILE_TYPE_DISK},
      {"a file, no access", dir.file("plain"), 0, FILE_TYPE_DISK},
      {"a FIFO for reading", fifo, GENERIC_READ, FILE_TYPE_PIPE},
      {"a FIFO, no access", fifo, 0, FILE_TYPE_PIPE},
      {"a FIFO for writing without a reader", fifo, GENERIC_WRITE, FILE_TYPE_UNKNOWN},
      {"a device", "/dev/null", GENERIC_READ, FILE_TYPE_CHAR},
      {"a device, no access", "/dev/null", 0, FILE_TYPE_CHAR},
  };
  const auto start = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE h = CreateFileW(U16(c.path).c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.type != FILE_TYPE_UNKNOWN);
    if (h == INVALID_HANDLE_VALUE) continue;
    SetLastError(1234);
    EXPECT_EQ(GetFileType(h), c.type);
    EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
    EXPECT_TRUE(CloseHandle(h));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(GetFileType(INVALID_HANDLE_VALUE), DWORD(FILE_TYPE_UNKNOWN));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Files, TempPathAndTempFileNames) {
  TempSysRoot root;
  WCHAR temp[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, temp);
  ASSERT_GT(n, 0u);
  ASSERT_LT(n, DWORD(MAX_PATH));
  EXPECT_EQ(temp[n - 1], u'\\');
  char host[4096];
  ASSERT_TRUE(VlmHostPath(temp, host, sizeof host));
  EXPECT_EQ(std::string(host).rfind(root.path(), 0), 0u) << host;  // under the system root
  // Too small: the size needed, terminator included.
  WCHAR tiny[2];
  EXPECT_EQ(GetTempPathW(2, tiny), n + 1);

  WCHAR name1[MAX_PATH], name2[MAX_PATH];
  UINT u1 = GetTempFileNameW(temp, u"VLMxyz", 0, name1);
  UINT u2 = GetTempFileNameW(temp, u"VLM", 0, name2);
  ASSERT_NE(u1, 0u);
  ASSERT_NE(u2, 0u);
  EXPECT_NE(std::u16string(name1), std::u16string(name2));
  EXPECT_EQ(std::u16string(name1).find(u"VLM"), n);  // prefix cut to three characters
  ASSERT_TRUE(VlmHostPath(name1, host, sizeof host));
  struct stat st;
  ASSERT_EQ(stat(host, &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);  // temp files are the owner's only
  // With a caller's number nothing is created.
  EXPECT_EQ(GetTempFileNameW(temp, u"ABC", 0x1F, name2), 0x1Fu);
  EXPECT_EQ(std::u16string(name2), std::u16string(temp) + u"ABC1F.tmp");
  EXPECT_EQ(GetFileAttributesW(name2), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetTempFileNameW(u"/no/such/folder", u"ABC", 0, name2), 0u);
  EXPECT_TRUE(DeleteFileW(name1));
  EXPECT_FALSE(DeleteFileW(name1));
}

// A file written whole goes to a temporary file beside its target first: made
// new under a fresh name, never an existing file or a link someone planted
// at the name tried, held locked while it is open.
TEST(Files, TemporaryFileBesideATarget) {
  TempSysRoot root;
  TempDir dir;
  WriteAll(dir.file("victim"), "precious");
  WCHAR name[MAX_PATH];
  HANDLE h = VlmCreateTempFileBesideW(U16(dir.file("target.vsf")).c_str(), u"vsfx", name);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD wrote = 0;
  ASSERT_TRUE(WriteFile(h, "new", 3, &wrote, nullptr));
  char host[4096];
  ASSERT_TRUE(VlmHostPath(name, host, sizeof host));
  const std::string made = host;
  EXPECT_EQ(made.rfind(dir.file("vsf~"), 0), 0u) << made;
  EXPECT_EQ(made.size(), dir.file("vsf~").size() + 16 + 4) << made;
  struct stat st;
  ASSERT_EQ(lstat(made.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // Held: no sweep takes it, however old it looks.
  ASSERT_TRUE(vlmtest::Backdate(made, 7200));
  EXPECT_EQ(VlmRemoveStaleTempFiles(dir.path().c_str(), "vsf"), 0u);
  ASSERT_TRUE(CloseHandle(h));
  ASSERT_TRUE(MoveFileExW(name, U16(dir.file("target.vsf")).c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadAll(dir.file("target.vsf")), "new");
  EXPECT_EQ(ReadAll(dir.file("victim")), "precious");
  // A folder that is not there.
  EXPECT_EQ(VlmCreateTempFileBesideW(U16(dir.file("none/target")).c_str(), u"vsf", name), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

// What killed writers left is removed by name, age and owner: only regular
// files of this user of the kind named, an hour old or more, that nobody
// holds; links, folders, fresh files, other kinds and other users' files stay.
TEST(Files, StaleTemporaryFilesAreRemoved) {
  TempDir dir;
  struct Entry {
    const char* name;
    enum { File, Link, Folder } kind;
    time_t age;
    bool otherUser;
    bool held;
    bool removed;
  };
  const Entry entries[] = {
      {"ini~0000000000000001.tmp", Entry::File, 3600, false, false, true},
      {"ini~00000000deadbeef.tmp", Entry::File, 86400, false, false, true},
      {"ini~0000000000000002.tmp", Entry::File, 60, false, false, false},     // fresh: a writer may be at it
      {"ini~0000000000000003.tmp", Entry::File, 86400, false, true, false},   // held by a live writer
      {"ini~0000000000000004.tmp", Entry::Link, 86400, false, false, false},  // a link is never followed nor removed
      {"ini~0000000000000005.tmp", Entry::Folder, 86400, false, false, false},
      {"ini~0000000000000006.tmp", Entry::File, 86400, true, false, false},   // another user's
      {"ini~00000000000000007.tmp", Entry::File, 86400, false, false, false},  // longer than the kind's names
      {"ini1.tmp", Entry::File, 86400, false, false, false},                  // a user's own name
      {"ini~.tmp", Entry::File, 86400, false, false, false},
      {"vsf~0000000000000001.tmp", Entry::File, 86400, false, false, false},  // another kind
      {"ini~0000000000000001.tmp.keep", Entry::File, 86400, false, false, false},
  };
  WriteAll(dir.file("victim"), "precious");
  int held = -1;
  for (const Entry& e : entries) {
    const std::string path = dir.file(e.name);
    if (e.kind == Entry::Link) {
      ASSERT_EQ(symlink(dir.file("victim").c_str(), path.c_str()), 0);
    }
    if (e.kind == Entry::Folder) {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    }
    if (e.kind == Entry::File) WriteAll(path, "left");
    if (e.otherUser && (geteuid() != 0 || lchown(path.c_str(), 65534, 65534) != 0)) GTEST_SKIP() << "no other user";
    if (e.held) {
      held = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    }
    ASSERT_TRUE(vlmtest::Backdate(path, long(e.age)));
  }
  EXPECT_EQ(VlmRemoveStaleTempFiles(dir.path().c_str(), "ini"), 2u);
  for (const Entry& e : entries) {
    struct stat st;
    EXPECT_EQ(lstat(dir.file(e.name).c_str(), &st) != 0, e.removed) << e.name;
  }
  EXPECT_EQ(ReadAll(dir.file("victim")), "precious");
  close(held);
  EXPECT_EQ(VlmRemoveStaleTempFiles(dir.path().c_str(), "ini"), 1u);  // let go: it is stale now
  EXPECT_EQ(VlmRemoveStaleTempFiles(dir.file("missing").c_str(), "ini"), 0u);
}

// The first write of a kind to a folder removes what killed writers of that
// kind left there: only names of the platform's own temporary shape. A
// user's file of a near name stays, however old.
TEST(Files, SweepTakesOnlyTheTemporaryFilesTheWritersMade) {
  TempSysRoot root;
  TempDir dir;
  const struct {
    const char* name;
    bool removed;
  } entries[] = {
      {"vsf~0123456789abcdef.tmp", true},   // what a killed export left
      {"vsf1.tmp", false},                  // the user's own files
      {"vsfNOTE.tmp", false},
      {"vsf1A2B.tmp", false},
      {"vsf~0123456789ABCDEF.tmp", false},  // not of the shape: the digits are lowercase
      {"vsf~0123456789abcde.tmp", false},
      {"vsf~0123456789abcdef0.tmp", false},
      {"vsf~0123456789abcdeg.tmp", false},
      {"vsf-0123456789abcdef.tmp", false},
      {"ini~0123456789abcdef.tmp", false},  // another kind
  };
  for (const auto& e : entries) {
    WriteAll(dir.file(e.name), "mine");
    ASSERT_TRUE(vlmtest::Backdate(dir.file(e.name), 7200));
  }
  WCHAR name[MAX_PATH];
  HANDLE h = VlmCreateTempFileBesideW(U16(dir.file("export.vsf")).c_str(), u"vsf", name);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(CloseHandle(h));
  ASSERT_TRUE(DeleteFileW(name));
  for (const auto& e : entries) {
    struct stat st;
    EXPECT_EQ(lstat(dir.file(e.name).c_str(), &st) != 0, e.removed) << e.name;
  }
}

TEST(Files, DirectorySearch) {
  TempSysRoot root;
  TempDir dir;
  WriteAll(dir.file("Form1.VFO"), "x");
  WriteAll(dir.file("form2.vfo"), "yy");
  WriteAll(dir.file("notes.txt"), "z");
  mkdir(dir.file("sub").c_str(), 0755);
  auto names = [](const std::u16string& pattern, DWORD* error) {
    std::string found;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    *error = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (h == INVALID_HANDLE_VALUE) return found;
    std::vector<std::string> list;
    do {
      std::string n;
      for (const WCHAR* c = data.cFileName; *c; ++c) n += static_cast<char>(*c);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) n += "/";
      list.push_back(n);
    } while (FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    std::sort(list.begin(), list.end());
    for (const auto& n : list) found += n + " ";
    return found;
  };
  const std::u16string folder = U16(dir.path());
  struct Case {
    const char* name;
    std::u16string pattern;
    const char* found;
    DWORD error;
  } cases[] = {
      {"every name with the dot entries", folder + u"\\*.*", "../ ./ Form1.VFO form2.vfo notes.txt sub/ ", 0},
      {"extension ignoring case", folder + u"\\*.VFO", "Form1.VFO form2.vfo ", 0},
      {"one character", folder + u"\\form?.vfo", "Form1.VFO form2.vfo ", 0},
      {"no match", folder + u"\\*.bmp", "", ERROR_FILE_NOT_FOUND},
      {"missing folder", folder + u"\\none\\*.*", "", ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    DWORD error = 0;
    EXPECT_EQ(names(c.pattern, &error), c.found) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(12345)));
}

// A program is started only when it exists; the start is recorded as given
// and its handles are closable.
TEST(Processes, StartIsCheckedAndRecorded) {
  TempSysRoot root;
  TempDir dir;
  WriteAll(dir.file("tool.exe"), "MZ");
  VlmResetStartedProcesses();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const std::u16string tool = U16(dir.file("tool.exe"));
  ASSERT_TRUE(CreateProcessW(tool.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_TRUE(CloseHandle(info.hThread));
  ASSERT_EQ(VlmStartedProcessCount(), 1u);
  VLM_PROCESS_RECORD r{};
  ASSERT_TRUE(VlmGetStartedProcess(0, &r));
  EXPECT_EQ(std::u16string(r.application), tool);
  EXPECT_EQ(std::u16string(r.commandLine), u"");
  EXPECT_FALSE(r.inheritHandles);
  EXPECT_FALSE(r.ownEnvironment);
  EXPECT_FALSE(r.ownDirectory);

  struct Case {
    std::u16string program;
    DWORD error;
  } refused[] = {
      {U16(dir.file("missing.exe")), ERROR_FILE_NOT_FOUND},
      {U16(dir.path()), ERROR_ACCESS_DENIED},
      {U16(dir.file("t*.exe")), ERROR_INVALID_NAME},
      {u"", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : refused) {
    SetLastError(0);
    EXPECT_FALSE(CreateProcessW(c.program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                &info));
    EXPECT_EQ(GetLastError(), c.error);
  }
  // The program may come from the command line's first (quoted) token.
  std::u16string line = u"\"" + tool + u"\" /x";
  EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  EXPECT_EQ(VlmStartedProcessCount(), 2u);
  VlmResetStartedProcesses();
}

// One system root shared by several processes of its account: a new root set
// up by many at once, the database's log under many short processes, the
// waits for another process's lock, and the way to the root through links.
// The other processes are children forked from the test before the platform
// opens the database in the test's own process.
#include <vlmplat/windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/sysroot.h"

using vlmtest::TempDir;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Detail() {
  char text[512] = {};
  VlmGetLastErrorDetail(text, sizeof text);
  return text;
}

// The "(waited N ms)" of a busy cause, or -1.
int WaitedMs(const std::string& detail) {
  const size_t at = detail.find("(waited ");
  return at == std::string::npos ? -1 : std::atoi(detail.c_str() + at + 8);
}

// Runs `work` in `count` children at once, released together; the status of
// each (0: it succeeded) with what it said on stderr.
template <typename Work>
std::vector<std::pair<int, std::string>> AtOnce(int count, const TempDir& logs, Work work) {
  int gate[2];
  EXPECT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const std::string log = logs.file("child" + std::to_string(i));
    const pid_t pid = fork();
    if (pid == 0) {
      if (!std::freopen(log.c_str(), "w", stderr)) _exit(3);
      setvbuf(stderr, nullptr, _IONBF, 0);
      close(gate[1]);
      char c;
      while (read(gate[0], &c, 1) > 0) {
      }
      _exit(work(i) ? 0 : 1);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // opens the gate
  std::vector<std::pair<int, std::string>> results;
  for (int i = 0; i < count; ++i) {
    int status = 0;
    waitpid(children[size_t(i)], &status, 0);
    results.emplace_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(logs.file("child" + std::to_string(i))));
  }
  return results;
}

const char16_t kPrinter[] = u"Shared";

// What a host does on the first use of a root: its own keys, then the
// driver and the printer, added once in one store transaction by whichever
// comes first.
bool FirstUse(int i) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr);
  const DWORD value = DWORD(i);
  if (rc == ERROR_SUCCESS) rc = RegSetValueExW(key, u"Last", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  if (key) RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    std::fprintf(stderr, "keys: error %ld: %s\n", long(rc), Detail().c_str());
    return false;
  }
  if (!VlmBeginStoreTransaction(10000)) {
    std::fprintf(stderr, "transaction: error %u: %s\n", unsigned(GetLastError()), Detail().c_str());
    return false;
  }
  HANDLE printer = nullptr;
  std::u16string name = kPrinter;
  if (OpenPrinterW(name.data(), &printer, nullptr)) {
    ClosePrinter(printer);
    VlmRollbackStoreTransaction();
    return true;
  }
  const std::u16string folder = vlmtest::U16(VLMTEST_MODULE_DIR);
  std::u16string driverName = u"Test Driver", driver = folder + u"/VLMTESTOK.DLL", data = folder + u"/DATA.BIN";
  DRIVER_INFO_2W record{3, driverName.data(), nullptr, driver.data(), data.data(), driver.data()};
  VlmPrinterSetup setup{kPrinter, u"Test Driver", u"LPT1:", PRINTER_ATTRIBUTE_LOCAL};
  if (!AddPrinterDriverW(nullptr, 2, reinterpret_cast<LPBYTE>(&record)) || !VlmAddPrinter(&setup) ||
      !VlmCommitStoreTransaction()) {
    std::fprintf(stderr, "printer: error %u: %s\n", unsigned(GetLastError()), Detail().c_str());
    VlmRollbackStoreTransaction();
    return false;
  }
  return true;
}

}  // namespace

// Eight processes starting on a new root at the same moment: the database is
// made once, the printer added once, and none fails because another is
// setting the root up.
TEST(SharedRoot, EightProcessesSetUpANewRootOnce) {
  TempDir logs;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    const std::string root = dir.file("root");
    ASSERT_TRUE(VlmSetSystemRoot(root.c_str()));
    int failed = 0;
    for (const auto& [status, said] : AtOnce(8, logs, FirstUse)) {
      EXPECT_EQ(status, 0) << said;
      failed += status != 0;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((root + "/registry.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM printers", -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(q, 0), 1);
    sqlite3_finalize(q);
    sqlite3_close(db);
    VlmSetSystemRoot(nullptr);
    if (failed) break;
  }
}

// Every tool run is a process of its own: the log is folded into the
// database and emptied by whichever of them writes past its limit, so that
// many short processes leave it no longer than the limit and one commit.
TEST(SharedRoot, LogStaysBoundedUnderManyShortProcesses) {
  TempDir dir, logs;
  const std::string root = dir.file("root");
  ASSERT_TRUE(VlmSetSystemRoot(root.c_str()));
  const std::string wal = root + "/registry.db-wal";
  constexpr int kProcesses = 40;
  // A value of ten pages, about what a favourite's save writes.
  const std::string blob(40000, 'x');
  for (int i = 0; i < kProcesses; ++i) {
    const auto results = AtOnce(1, logs, [&](int) {
      HKEY key = nullptr;
      if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\Log", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return false;
      const std::u16string name = u"Value" + vlmtest::U16(std::to_string(i % 7));
      const bool ok = RegSetValueExW(key, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                                     DWORD(blob.size())) == ERROR_SUCCESS;
      RegCloseKey(key);
      // Closes the database as a tool does when it ends.
      VlmSetSystemRoot(nullptr);
      return ok;
    });
    ASSERT_EQ(results[0].first, 0) << results[0].second;
  }
  struct stat st{};
  ASSERT_EQ(stat(wal.c_str(), &st), 0);
  const long frames = st.st_size > 32 ? long((st.st_size - 32) / (4096 + 24)) : 0;
  EXPECT_LE(frames, 256 + 16) << "the log of " << kProcesses << " processes";
  VlmSetSystemRoot(nullptr);
}

// A lock another process holds past every wait: the waits of this process
// for it add up to no more than the longest one, each failure names the time
// really waited, and once the holder lets go (or the lock has not been met
// for longer than a wait) a wait is whole again.
TEST(SharedRoot, WaitsForAnotherProcessesLockAddUpToOneWait) {
  TempDir dir;
  const std::string root = dir.file("root");
  ASSERT_TRUE(VlmSetSystemRoot(root.c_str()));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\Held", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((root + "/registry.db").c_str(), &holder), SQLITE_OK);
  auto hold = [&] { ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK); };
  auto release = [&] { ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK); };

  hold();
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("wait " + std::to_string(i));
    EXPECT_FALSE(VlmBeginStoreTransaction(1500));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
    const std::string detail = Detail();
    EXPECT_NE(detail.find("busy: another process holds its lock"), std::string::npos) << detail;
    const double waited = WaitedMs(detail) / 1000.0;
    EXPECT_NEAR(waited, SecondsSince(start), 0.3) << detail;
  }
  EXPECT_LT(SecondsSince(start), 2.5) << "three waits of 1.5 s each for one hold";
  // A key that is there is opened without waiting for the lock.
  HKEY again = nullptr;
  Clock::time_point at = Clock::now();
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\Held", 0, nullptr, 0, KEY_READ, nullptr, &again,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_LT(SecondsSince(at), 0.5);
  RegCloseKey(again);

  // Let go and taken again: a new hold, waited for whole.
  release();
  ASSERT_TRUE(VlmBeginStoreTransaction(1500));
  VlmRollbackStoreTransaction();
  hold();
  at = Clock::now();
  EXPECT_FALSE(VlmBeginStoreTransaction(1000));
  EXPECT_GE(SecondsSince(at), 0.9);
  EXPECT_NEAR(WaitedMs(Detail()) / 1000.0, SecondsSince(at), 0.3) << Detail();
  release();
  sqlite3_close(holder);
  RegCloseKey(key);
  VlmSetSystemRoot(nullptr);
}

// A root is refused when the way to it passes a link another user could
// plant or point elsewhere (one in a folder others can write, sticky or not,
// that is not this user's own in a sticky folder), and when another user's
// files lie anywhere in a root others could reach; nothing is made or
// changed in the folder the link points to. A root others could reach is
// made private otherwise.
TEST(SharedRoot, LinksOthersControlAndTheirFilesInsideRefuseTheRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "no other user to act as";
  struct Case {
    const char* what;
    mode_t sharedMode;     // the folder that holds the link (0: no link)
    bool linkOfOther;      // the link belongs to another user
    mode_t innerMode;      // the root's Windows folder (0: none)
    bool foreignInside;    // another user's file in it
    bool usable;
    const char* words;
  } cases[] = {
      {"link of another user in an open folder", 0777, true, 0, false, false, "reached through the link"},
      {"link of another user in a sticky folder", 01777, true, 0, false, false, "reached through the link"},
      {"own link in an open folder", 0777, false, 0, false, false, "reached through the link"},
      {"own link in a sticky folder", 01777, false, 0, false, true, ""},
      {"own link in a private folder", 0700, false, 0, false, true, ""},
      {"open Windows folder with another user's file", 0, false, 0777, true, false, "let another user put "},
      {"open Windows folder of its own files", 0, false, 0777, false, true, ""},
  };
  for (const Case& c : cases) {
    for (bool byEnvironment : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (byEnvironment ? ", $VLM_SYSROOT" : ", chosen by name"));
      TempDir dir;
      const std::string own = dir.file("own");
      ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
      ASSERT_EQ(chmod(own.c_str(), 0755), 0);
      if (c.innerMode) {
        const std::string windows = own + "/Windows";
        ASSERT_EQ(mkdir(windows.c_str(), 0700), 0);
        ASSERT_EQ(chmod(windows.c_str(), c.innerMode), 0);
        if (c.foreignInside) {
          std::ofstream(windows + "/planted.ini") << "[x]\n";
          ASSERT_EQ(chown((windows + "/planted.ini").c_str(), 65534, 65534), 0);
        }
      }
      std::string root = own;
      if (c.sharedMode) {
        const std::string shared = dir.file("shared");
        ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.sharedMode), 0);
        root = shared + "/vlmroot";
        ASSERT_EQ(symlink(own.c_str(), root.c_str()), 0);
        if (c.linkOfOther) ASSERT_EQ(lchown(root.c_str(), 65534, 65534), 0);
      }
      BOOL chosen = TRUE;
      if (byEnvironment) {
        setenv("VLM_SYSROOT", root.c_str(), 1);
        VlmSetSystemRoot(nullptr);
      } else {
        chosen = VlmSetSystemRoot(root.c_str());
      }
      HKEY key = nullptr;
      const LONG rc = chosen ? RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora", 0, nullptr, 0, KEY_WRITE,
                                               nullptr, &key, nullptr)
                             : LONG(GetLastError());
      if (key) RegCloseKey(key);
      SetLastError(DWORD(rc));
      const std::string detail = Detail();
      struct stat st{};
      ASSERT_EQ(stat(own.c_str(), &st), 0);
      EXPECT_EQ(rc == ERROR_SUCCESS, c.usable) << detail;
      EXPECT_EQ(st.st_mode & 07777, c.usable ? 0700u : 0755u);
      EXPECT_EQ(access((own + "/registry.db").c_str(), F_OK) == 0, c.usable);
      if (!c.usable) {
        EXPECT_NE(detail.find("the system root " + root + ": permission denied"), std::string::npos) << detail;
        EXPECT_NE(detail.find(c.words), std::string::npos) << detail;
      }
      unsetenv("VLM_SYSROOT");
      VlmSetSystemRoot(nullptr);
    }
  }
}

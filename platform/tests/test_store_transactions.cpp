// Store transactions: registry values, printer data and profile files written
// as one, seen by another process (a second connection to the root's
// database) all at once or not at all; a failed write at any point, the
// process's other threads and another process's lock.
#include <vlmplat/tempfile.h>
#include <vlmplat/windows.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "test_driver.h"
#include "testsupport/sysroot.h"

namespace {

using vlmtest::U16;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Detail() {
  char text[512];
  VlmGetLastErrorDetail(text, sizeof text);
  return text;
}

class StoreTransactions : public ::testing::Test {
 protected:
  void SetUp() override {
    VlmSetUserIsAdmin(TRUE);
    ASSERT_TRUE(spoolertest::InstallDriver(u"QX380-2 Series", u"/opt/drv/folder"));
    VlmPrinterSetup setup{u"P", u"QX380-2 Series", u"IP_192.0.2.10", PRINTER_ATTRIBUTE_LOCAL};
    ASSERT_TRUE(VlmAddPrinter(&setup));
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    WCHAR name[] = u"P";
    ASSERT_TRUE(OpenPrinterW(name, &printer_, &all));
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                              nullptr),
              ERROR_SUCCESS);
    ini_ = dir_.file("list.ini");
    std::ofstream(ini_, std::ios::binary) << "[P]\r\nFormCount=0\r\n";
    ASSERT_TRUE(Write(0));
  }
  void TearDown() override {
    VlmSetWriteFault(nullptr);
    RegCloseKey(key_);
    ClosePrinter(printer_);
  }

  // One generation of the three stores: a registry value, a printer-data
  // value and a profile key, each holding `n`.
  bool Write(DWORD n) {
    WCHAR name[] = u"Count";
    const std::u16string text = U16(std::to_string(n));
    return RegSetValueExW(key_, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n) ==
               ERROR_SUCCESS &&
           SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<BYTE*>(&n), sizeof n) == ERROR_SUCCESS &&
           WritePrivateProfileStringW(u"P", u"FormCount", text.c_str(), U16(ini_).c_str());
  }
  // What each store holds now, as this process reads it ("r/p/i").
  std::string Read() {
    DWORD reg = 0, data = 0, size = sizeof reg, type = 0, needed = 0;
    WCHAR name[] = u"Count";
    RegQueryValueExW(key_, u"Count", nullptr, &type, reinterpret_cast<BYTE*>(&reg), &size);
    GetPrinterDataW(printer_, name, &type, reinterpret_cast<BYTE*>(&data), sizeof data, &needed);
    UINT ini = GetPrivateProfileIntW(u"P", u"FormCount", 99, U16(ini_).c_str());
    return std::to_string(reg) + "/" + std::to_string(data) + "/" + std::to_string(ini);
  }
  // The committed registry value, as another process reads the database.
  DWORD Committed() {
    sqlite3* other = nullptr;
    EXPECT_EQ(sqlite3_open_v2((root_.path() + "/registry.db").c_str(), &other, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    DWORD value = ~0u;
    if (sqlite3_prepare_v2(other, "SELECT data FROM reg_values WHERE folded = 'COUNT'", -1, &q, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(q) == SQLITE_ROW && sqlite3_column_bytes(q, 0) == 4)
      std::memcpy(&value, sqlite3_column_blob(q, 0), 4);
    sqlite3_finalize(q);
    sqlite3_close(other);
    return value;
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  HANDLE printer_ = nullptr;
  HKEY key_ = nullptr;
  std::string ini_;
};

// Inside the transaction its writes are read back; another process sees
// none of them until the commit, and a rollback leaves the stores as they
// were, the profile file too. A nested transaction's rollback undoes only
// its own writes.
TEST_F(StoreTransactions, CommitIsWholeAndRollbackLeavesNothing) {
  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  ASSERT_TRUE(Write(1));
  EXPECT_EQ(Read(), "1/1/1");
  EXPECT_EQ(Committed(), 0u);
  EXPECT_NE(ReadBytes(ini_).find("FormCount=0"), std::string::npos);
  ASSERT_TRUE(VlmCommitStoreTransaction());
  EXPECT_EQ(Committed(), 1u);
  EXPECT_EQ(ReadBytes(ini_), "[P]\r\nFormCount=1\r\n");

  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  ASSERT_TRUE(Write(2));
  SetLastError(ERROR_INVALID_DATA);
  VlmRollbackStoreTransaction();
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << "the caller's cause was lost";
  EXPECT_EQ(Read(), "1/1/1");
  EXPECT_EQ(ReadBytes(ini_), "[P]\r\nFormCount=1\r\n");

  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  ASSERT_TRUE(Write(3));
  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  ASSERT_TRUE(Write(4));
  VlmRollbackStoreTransaction();
  EXPECT_EQ(Read(), "3/3/3");
  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  ASSERT_TRUE(Write(5));
  ASSERT_TRUE(VlmCommitStoreTransaction());
  EXPECT_EQ(Committed(), 1u);
  ASSERT_TRUE(VlmCommitStoreTransaction());
  EXPECT_EQ(Read(), "5/5/5");
  EXPECT_EQ(Committed(), 5u);
  EXPECT_FALSE(VlmCommitStoreTransaction());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
}

// A write of the database or of a profile file that fails at any point of a
// transaction (a full disk, an I/O error) fails its commit with the cause and
// leaves every store as it was, the profile file too; a commit reported done
// holds all of it.
TEST_F(StoreTransactions, AFailedWriteAtAnyPointLeavesTheOldStores) {
  const struct {
    int error;
    DWORD code;
    const char* cause;
  } faults[] = {{ENOSPC, ERROR_DISK_FULL, "disk full"}, {EIO, ERROR_IO_DEVICE, "I/O error"}};
  DWORD generation = 0;
  for (const auto& f : faults) {
    for (DWORD nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(f.cause) + " at write " + std::to_string(nth));
      const std::string before = Read();
      ++generation;
      const VlmWriteFault fault{nth, VLM_WRITE_FAULT_FAIL, f.error};
      VlmSetWriteFault(&fault);
      ASSERT_TRUE(VlmBeginStoreTransaction(1000));
      const bool written = Write(generation);
      const BOOL committed = written ? VlmCommitStoreTransaction() : FALSE;
      if (!written) VlmRollbackStoreTransaction();
      const DWORD error = GetLastError();
      const std::string detail = Detail();
      const bool fired = VlmWriteFaultFired();
      VlmSetWriteFault(nullptr);
      const std::string now = std::to_string(generation) + "/" + std::to_string(generation) + "/" +
                              std::to_string(generation);
      // The profile file itself holds what was reported, not only the
      // database's copy of it.
      const std::string file = ReadBytes(ini_);
      const std::string listed = file.substr(file.find("FormCount=") + 10);
      if (committed) {
        EXPECT_EQ(Read(), now);
        EXPECT_EQ(listed, std::to_string(generation) + "\r\n") << "reported stored, the file holds " << file;
      } else {
        EXPECT_EQ(Read(), before);
        EXPECT_EQ(listed, before.substr(before.rfind('/') + 1) + "\r\n") << "failed, the file holds " << file;
        if (written) {
          EXPECT_EQ(error, f.code);
          EXPECT_NE(detail.find(f.cause), std::string::npos) << detail;
        }
      }
      // The writes after it go through: the stores are whole again.
      ++generation;
      ASSERT_TRUE(Write(generation));
      if (!fired) break;
      ASSERT_LT(nth, 100u) << "the fault never stopped firing";
    }
  }
}

// The log is folded into the database after the commit that fills it. A fold
// that fails (a full disk) leaves the log for a later commit: the commit it
// follows stands and is reported as made, and a later fold takes it in.
TEST_F(StoreTransactions, ACommitStandsWhenFoldingTheLogInFails) {
  constexpr DWORD kCommits = 400;  // several times what fills the log
  bool foldFailed = false;
  for (DWORD i = 1; i <= kCommits; ++i) {
    SCOPED_TRACE("commit " + std::to_string(i));
    // Past the few writes of the commit itself: only a fold reaches it.
    const VlmWriteFault fault{40, VLM_WRITE_FAULT_FAIL, ENOSPC};
    VlmSetWriteFault(&fault);
    const std::u16string name = U16("V" + std::to_string(i));
    // A page of its own each: the log's fold writes many pages.
    const std::string value(3000, char('a' + i % 26));
    ASSERT_EQ(RegSetValueExW(key_, name.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(value.data()),
                             DWORD(value.size())),
              ERROR_SUCCESS);
    foldFailed = foldFailed || VlmWriteFaultFired();
    VlmSetWriteFault(nullptr);
  }
  EXPECT_TRUE(foldFailed) << "no fold of the log was reached";
  for (DWORD i = 1; i <= kCommits; ++i) {
    std::string value(3000, 0);
    DWORD size = DWORD(value.size()), type = 0;
    const std::u16string name = U16("V" + std::to_string(i));
    ASSERT_EQ(RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, std::string(3000, char('a' + i % 26)));
  }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2((root_.path() + "/registry.db").c_str(), &other, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(other);
}

// The process's other threads wait for a thread's transaction to end; so
// does another process's writer, and a transaction that cannot get the
// root's lock in its time fails as busy and names it.
TEST_F(StoreTransactions, OtherWritersWaitForItsEnd) {
  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  ASSERT_TRUE(Write(7));
  std::atomic<bool> done{false};
  std::thread other([&] {
    DWORD n = 8;
    EXPECT_EQ(RegSetValueExW(key_, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n),
              ERROR_SUCCESS);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(done) << "another thread wrote inside the transaction";
  sqlite3* outside = nullptr;
  ASSERT_EQ(sqlite3_open((root_.path() + "/registry.db").c_str(), &outside), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(outside, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
  ASSERT_TRUE(VlmCommitStoreTransaction());
  other.join();
  EXPECT_EQ(Read(), "8/7/7");

  ASSERT_EQ(sqlite3_exec(outside, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(VlmBeginStoreTransaction(100));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  EXPECT_NE(Detail().find("busy"), std::string::npos) << Detail();
  sqlite3_exec(outside, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(outside);
}

// Reads in a snapshot see the stores as one commit left them, whatever
// another process commits meanwhile, and never wait for it; nothing is
// written inside a snapshot, and it ends to show the new state.
TEST_F(StoreTransactions, ASnapshotReadsOneStateAndWritesNothing) {
  ASSERT_TRUE(Write(1));
  auto value = [&] {
    DWORD reg = 0, size = sizeof reg, type = 0;
    RegQueryValueExW(key_, u"Count", nullptr, &type, reinterpret_cast<BYTE*>(&reg), &size);
    return reg;
  };
  ASSERT_TRUE(VlmBeginStoreSnapshot());
  EXPECT_EQ(value(), 1u);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((root_.path() + "/registry.db").c_str(), &other), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other, "UPDATE reg_values SET data = x'02000000' WHERE name = 'Count'", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(value(), 1u) << "a commit of another process seen inside the snapshot";
  EXPECT_FALSE(VlmBeginStoreTransaction(100));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
  DWORD three = 3;
  EXPECT_NE(RegSetValueExW(key_, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&three), sizeof three),
            ERROR_SUCCESS);
  VlmEndStoreSnapshot();
  EXPECT_EQ(value(), 2u);
}

// A profile text committed but not yet put in place (its process ended
// between the two) is what readers get, and the next commit puts it in place.
TEST_F(StoreTransactions, AStagedProfileTextIsReadAndPutInPlaceByTheNextCommit) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((root_.path() + "/registry.db").c_str(), &other), SQLITE_OK);
  sqlite3_stmt* ins = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "INSERT INTO staged_files(path, data) VALUES (?, ?)", -1, &ins, nullptr),
            SQLITE_OK);
  const std::string text = "[P]\r\nFormCount=6\r\nForm1=a.vfo\r\n";
  sqlite3_bind_text(ins, 1, ini_.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_blob(ins, 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
  sqlite3_finalize(ins);
  sqlite3_close(other);

  EXPECT_EQ(GetPrivateProfileIntW(u"P", u"FormCount", 0, U16(ini_).c_str()), 6u);
  EXPECT_EQ(ReadBytes(ini_), "[P]\r\nFormCount=0\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"P", u"Form2", u"b.vfo", U16(ini_).c_str()));
  EXPECT_EQ(ReadBytes(ini_), text + "Form2=b.vfo\r\n");
}

// A file written whole inside a transaction takes its name at the commit and
// not before; a rollback, the rollback of the nested transaction that wrote
// it or a failed commit removes it and leaves the file of that name as it
// was. Outside a transaction there is no commit to wait for.
TEST_F(StoreTransactions, AFileTakesItsNameAtTheCommit) {
  const std::string target = dir_.file("form.vfo");
  const std::u16string target16 = U16(target);
  auto written = [&](const std::string& text) {
    WCHAR temp[MAX_PATH];
    HANDLE h = VlmCreateTempFileBesideW(target16.c_str(), u"vfo", temp);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, text.data(), DWORD(text.size()), &n, nullptr));
    CloseHandle(h);
    return std::u16string(temp);
  };
  auto exists = [](const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; };

  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  const std::u16string one = written("one");
  ASSERT_TRUE(VlmPlaceFileAtCommit(one.c_str(), target16.c_str()));
  EXPECT_FALSE(exists(target16)) << "in place before the commit";
  ASSERT_TRUE(VlmCommitStoreTransaction());
  EXPECT_EQ(ReadBytes(target), "one");
  EXPECT_FALSE(exists(one));

  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  const std::u16string two = written("two");
  ASSERT_TRUE(VlmPlaceFileAtCommit(two.c_str(), target16.c_str()));
  VlmRollbackStoreTransaction();
  EXPECT_EQ(ReadBytes(target), "one");
  EXPECT_FALSE(exists(two));

  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  const std::u16string inner = written("inner");
  ASSERT_TRUE(VlmPlaceFileAtCommit(inner.c_str(), target16.c_str()));
  VlmRollbackStoreTransaction();
  EXPECT_FALSE(exists(inner));
  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  const std::u16string three = written("three");
  ASSERT_TRUE(VlmPlaceFileAtCommit(three.c_str(), target16.c_str()));
  ASSERT_TRUE(VlmCommitStoreTransaction());
  EXPECT_EQ(ReadBytes(target), "one") << "in place at the nested commit";
  ASSERT_TRUE(VlmCommitStoreTransaction());
  EXPECT_EQ(ReadBytes(target), "three");

  ASSERT_TRUE(VlmBeginStoreTransaction(1000));
  const std::u16string four = written("four");
  ASSERT_TRUE(VlmPlaceFileAtCommit(four.c_str(), target16.c_str()));
  ASSERT_TRUE(Write(4));
  const VlmWriteFault full{1, VLM_WRITE_FAULT_FAIL, ENOSPC};
  VlmSetWriteFault(&full);
  EXPECT_FALSE(VlmCommitStoreTransaction());
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  VlmSetWriteFault(nullptr);
  EXPECT_EQ(ReadBytes(target), "three");
  EXPECT_FALSE(exists(four));

  const std::u16string five = written("five");
  EXPECT_FALSE(VlmPlaceFileAtCommit(five.c_str(), target16.c_str()));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FUNCTION));
  DeleteFileW(five.c_str());
}

// A process that ended between its commit and the renames after it (a
// placement and a profile text recorded, their temporary files written)
// leaves them to the next process: readers of the profile file get the new
// text meanwhile, and opening the root puts both files in place.
TEST_F(StoreTransactions, FilesAKilledCommitLeftAreInPlaceWhenTheRootOpensAgain) {
  const std::string form = dir_.file("form.vfo"), formTemp = dir_.file("vfo~0123456789abcdef.tmp");
  const std::string iniTemp = dir_.file("ini~0123456789abcdef.tmp");
  std::ofstream(formTemp, std::ios::binary) << "form";
  std::ofstream(iniTemp, std::ios::binary) << "[P]\r\nFormCount=1\r\nForm1=" << form << "\r\n";
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((root_.path() + "/registry.db").c_str(), &other), SQLITE_OK);
  for (const auto& [temp, target] : {std::pair(formTemp, form), std::pair(iniTemp, ini_)}) {
    sqlite3_stmt* ins = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(other, "INSERT INTO placed_files(temp, target) VALUES (?, ?)", -1, &ins, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(ins, 1, temp.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(ins, 2, target.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(ins), SQLITE_DONE);
    sqlite3_finalize(ins);
  }
  sqlite3_close(other);

  EXPECT_EQ(GetPrivateProfileIntW(u"P", u"FormCount", 0, U16(ini_).c_str()), 1u);
  EXPECT_EQ(ReadBytes(ini_), "[P]\r\nFormCount=0\r\n");
  // The next process: the platform opens the root anew.
  RegCloseKey(key_);
  key_ = nullptr;
  ClosePrinter(printer_);
  printer_ = nullptr;
  ASSERT_TRUE(VlmSetSystemRoot(nullptr));
  ASSERT_TRUE(VlmSetSystemRoot(root_.path().c_str()));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ReadBytes(form), "form");
  EXPECT_EQ(ReadBytes(ini_), "[P]\r\nFormCount=1\r\nForm1=" + form + "\r\n");
  EXPECT_FALSE(std::ifstream(formTemp).good());
  EXPECT_FALSE(std::ifstream(iniTemp).good());
}

}  // namespace

// Who prints and from where: the calling user's name (GetUserNameW), the
// computer's name (GetComputerNameW) and the owner, machine and document of a
// spooler job (GetJobW levels 1 and 2).
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "test_driver.h"
#include "testsupport/sysroot.h"

using vlmtest::TempSysRoot;

namespace {

const char16_t kProcessSid[] = u"S-1-5-21-1000-1000-1000-1001";

// Gives each test a temporary system root with alice as the process's user, one driver and two
// printers that share it. Most jobs go to printer_; other_ is there to ask for a job through the
// wrong printer.
class UserJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VlmSetCurrentUser(u"alice", kProcessSid));
    ASSERT_TRUE(spoolertest::InstallDriver(u"QX380-2 Series", u"/opt/drv"));
    for (const char16_t* name : {u"Owner QX", u"Other QX"}) {
      VlmPrinterSetup setup{name, u"QX380-2 Series", u"IP_192.0.2.10", PRINTER_ATTRIBUTE_LOCAL};
      ASSERT_TRUE(VlmAddPrinter(&setup));
    }
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Owner QX"), &printer_, nullptr));
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Other QX"), &other_, nullptr));
  }
  // The thread's token and the process's user are not members of the fixture, so they are put back
  // here. This also covers a test that stopped at a failed assertion before it could revert its
  // token.
  void TearDown() override {
    VlmSetThreadToken(nullptr, nullptr);
    VlmSetCurrentUser(u"alice", kProcessSid);
    ClosePrinter(printer_);
    ClosePrinter(other_);
  }
  // Opens a document on printer_ and returns its job id, or 0 on failure. The document stays open,
  // so a test ends or aborts it before it starts the next one.
  DWORD Start(const char16_t* doc) {
    DOC_INFO_1W info{const_cast<LPWSTR>(doc), nullptr, nullptr};
    return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  // GetJobW as callers use it: ask the size, then fetch.
  std::vector<BYTE> Job(HANDLE h, DWORD id, DWORD level, DWORD* error) {
    DWORD needed = 0;
    // Cleared first so that the error read below comes from this call and not from an earlier one.
    SetLastError(0);
    if (GetJobW(h, id, level, nullptr, 0, &needed)) {
      *error = 0;
      return {};
    }
    *error = GetLastError();
    if (*error != ERROR_INSUFFICIENT_BUFFER) return {};
    // The buffer is exactly as large as the first call asked for, so the second call also proves
    // that this size is enough.
    std::vector<BYTE> buffer(needed);
    DWORD again = 0;
    // An EXPECT, since the fatal ASSERT macros can only be used in functions that return void.
    EXPECT_TRUE(GetJobW(h, id, level, buffer.data(), needed, &again));
    EXPECT_EQ(again, needed);
    *error = 0;
    // The structure's text pointers refer into this vector's memory. Returning it does not move
    // that memory, but the caller must keep the vector for as long as it reads the structure.
    return buffer;
  }

  // As a member, the root exists before SetUp runs and is removed only after TearDown has closed
  // the printers.
  TempSysRoot root_;
  HANDLE printer_ = nullptr;
  HANDLE other_ = nullptr;
};

}  // namespace

TEST_F(UserJobs, UserNameSizesAsWindowsDoes) {
  // The size is both input and output, counted in units with the terminator: "alice" takes 5 + 1 =
  // 6. Success and a short buffer both report 6.
  struct Row {
    const char* name;
    bool withBuffer;
    DWORD size;
    BOOL result;
    DWORD error;
    DWORD sizeAfter;
  } rows[] = {
      {"no buffer asks the size with the terminator", false, 0, FALSE, ERROR_INSUFFICIENT_BUFFER, 6},
      {"one unit short", true, 5, FALSE, ERROR_INSUFFICIENT_BUFFER, 6},
      {"exact size", true, 6, TRUE, 0, 6},
      {"larger buffer reports the units written", true, 64, TRUE, 0, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The array has 64 units in every row, so a row's failure depends only on the size it passes
    // or on the null pointer.
    WCHAR buffer[64] = {};
    DWORD size = r.size;
    SetLastError(0);
    EXPECT_EQ(GetUserNameW(r.withBuffer ? buffer : nullptr, &size), r.result);
    if (!r.result) {
      EXPECT_EQ(GetLastError(), r.error);
    }
    EXPECT_EQ(size, r.sizeAfter);
    if (r.result) {
      EXPECT_EQ(std::u16string(buffer), u"alice");
    }
  }
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST_F(UserJobs, UserNameFollowsTheThreadsClient) {
  ASSERT_TRUE(VlmSetThreadToken(u"bob", u"S-1-5-21-1000-1000-1000-1002"));
  WCHAR name[64] = {};
  DWORD size = 64;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"bob");
  // Another thread still runs as the process's user.
  std::u16string seen;
  // The token belongs to one thread, so a new thread falls back to the process's user. The join
  // comes before seen is read, as the lambda writes it by reference.
  std::thread([&] {
    WCHAR n[64] = {};
    DWORD s = 64;
    if (GetUserNameW(n, &s)) seen = n;
  }).join();
  EXPECT_EQ(seen, u"alice");
  ASSERT_TRUE(RevertToSelf());
  // Set again because the previous call replaced it with the length of the name it returned.
  size = 64;
  ASSERT_TRUE(GetUserNameW(name, &size));
  EXPECT_EQ(std::u16string(name), u"alice");
}

TEST_F(UserJobs, JobKeepsItsOwnerAndDocument) {
  // The job belongs to the user the starting thread acts for.
  ASSERT_TRUE(VlmSetThreadToken(u"bob", u"S-1-5-21-1000-1000-1000-1002"));
  DWORD id = Start(u"Quarterly report");
  ASSERT_NE(id, 0u);
  // From here on the thread is alice again, so finding bob in the job below shows that the owner
  // is taken when the document starts and not when the job is queried.
  RevertToSelf();
  // The page started here is the one that TotalPages counts below.
  ASSERT_TRUE(StartPagePrinter(printer_));
  DWORD written = 0;
  ASSERT_TRUE(WritePrinter(printer_, const_cast<char*>("abc"), 3, &written));

  DWORD error = 0;
  std::vector<BYTE> one = Job(printer_, id, 1, &error);
  ASSERT_EQ(error, 0u);
  const auto* j1 = reinterpret_cast<const JOB_INFO_1W*>(one.data());
  EXPECT_EQ(j1->JobId, id);
  EXPECT_EQ(std::u16string(j1->pUserName), u"bob");
  EXPECT_EQ(std::u16string(j1->pDocument), u"Quarterly report");
  EXPECT_EQ(std::u16string(j1->pPrinterName), u"Owner QX");
  EXPECT_EQ(j1->Status, DWORD(JOB_STATUS_SPOOLING));
  EXPECT_EQ(j1->TotalPages, 1u);
  // The texts lie inside the caller's buffer.
  for (const WCHAR* t : {j1->pUserName, j1->pDocument, j1->pPrinterName}) {
    // The lower bound also keeps the texts clear of the fixed structure at the front of the
    // buffer.
    EXPECT_GE(reinterpret_cast<const BYTE*>(t), one.data() + sizeof(JOB_INFO_1W));
    EXPECT_LT(reinterpret_cast<const BYTE*>(t), one.data() + one.size());
  }

  // Ending the document turns the job's status from spooling to complete, and the job can still be
  // queried afterwards.
  ASSERT_TRUE(EndDocPrinter(printer_));
  // Another handle of the same printer sees the job too.
  HANDLE again = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Owner QX"), &again, nullptr));
  std::vector<BYTE> two = Job(again, id, 2, &error);
  ClosePrinter(again);
  ASSERT_EQ(error, 0u);
  const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(two.data());
  EXPECT_EQ(std::u16string(j2->pUserName), u"bob");
  EXPECT_EQ(std::u16string(j2->pDocument), u"Quarterly report");
  EXPECT_EQ(std::u16string(j2->pDriverName), u"QX380-2 Series");
  // The three bytes of "abc" written above.
  EXPECT_EQ(j2->Size, 3u);
  EXPECT_EQ(j2->Status, DWORD(JOB_STATUS_COMPLETE));
  EXPECT_EQ(j2->pDevMode, nullptr);
}

// The computer's name sizes its buffer as Windows does and comes from the
// system root's registry, with a default and a cut at 15 characters.
TEST_F(UserJobs, ComputerNameFromTheSystemRoot) {
  // The name, or the error and the room it asks for.
  auto name = [](DWORD room) {
    WCHAR buffer[64] = {u'x'};
    DWORD size = room;
    SetLastError(0);
    if (!GetComputerNameW(buffer, &size))
      return "error " + std::to_string(GetLastError()) + ", room " + std::to_string(size);
    return vlmtest::U8(buffer) + ", " + std::to_string(size);
  };
  // On success the size leaves out the terminator, 7 for VLMHOST; on failure it includes it, 8.
  // GetUserNameW differs, as it counts the terminator in both cases.
  EXPECT_EQ(name(64), "VLMHOST, 7");
  EXPECT_EQ(name(7), "error 111, room 8");  // ERROR_BUFFER_OVERFLOW
  EXPECT_EQ(name(8), "VLMHOST, 7");
  DWORD size = 0;
  size = 0;
  EXPECT_FALSE(GetComputerNameW(nullptr, &size));
  EXPECT_EQ(size, 8u);
  EXPECT_FALSE(GetComputerNameW(nullptr, nullptr));

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string longName = u"ACCOUNTS-FLOOR-3-PC";
  // The registry takes the size in bytes with the terminator: (19 + 1) * 2 = 40.
  RegSetValueExW(key, u"ComputerName", 0, REG_SZ, reinterpret_cast<const BYTE*>(longName.c_str()),
                 DWORD((longName.size() + 1) * 2));
  RegCloseKey(key);
  // The first 15 of the 19 characters remain, which leaves the second hyphen at the end.
  EXPECT_EQ(name(64), "ACCOUNTS-FLOOR-, 15");
}

// A job names the machine it came from: this computer, or the machine of the
// client the starting thread serves.
TEST_F(UserJobs, JobKeepsTheMachineItCameFrom) {
  const DWORD local = Start(u"here");
  ASSERT_NE(local, 0u);
  ASSERT_TRUE(EndDocPrinter(printer_));
  VlmSetThreadClientMachine(u"\\\\SALES7");
  const DWORD remote = Start(u"there");
  // Cleared before the assertion on the id, so that a failure there cannot leave the thread tied
  // to the other machine.
  VlmSetThreadClientMachine(nullptr);
  ASSERT_NE(remote, 0u);
  ASSERT_TRUE(EndDocPrinter(printer_));
  struct Row {
    DWORD job, level;
    const char16_t* machine;
  } rows[] = {{local, 1, u"\\\\VLMHOST"}, {local, 2, u"\\\\VLMHOST"}, {remote, 1, u"\\\\SALES7"}, {remote, 2, u"\\\\SALES7"}};
  for (const Row& r : rows) {
    DWORD error = 0;
    std::vector<BYTE> info = Job(printer_, r.job, r.level, &error);
    ASSERT_EQ(error, 0u);
    // The machine name sits in a different structure at each level, so the level decides how the
    // buffer is read.
    const WCHAR* machine = r.level == 1 ? reinterpret_cast<const JOB_INFO_1W*>(info.data())->pMachineName
                                        : reinterpret_cast<const JOB_INFO_2W*>(info.data())->pMachineName;
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(std::u16string(machine), r.machine);
  }
}

TEST_F(UserJobs, JobQueriesThatFail) {
  DWORD id = Start(u"doc");
  ASSERT_NE(id, 0u);
  DWORD aborted = 0;
  {
    // The first job is ended normally so that its id stays valid for the rows below, while the
    // second is aborted and must then count as unknown.
    ASSERT_TRUE(EndDocPrinter(printer_));
    aborted = Start(u"gone");
    ASSERT_NE(aborted, 0u);
    ASSERT_TRUE(AbortPrinter(printer_));
  }
  // Zeroed so that a partial write by the failing call would show in the first byte.
  BYTE small[8] = {};
  struct Row {
    const char* name;
    HANDLE printer;
    DWORD job, level;
    BYTE* buffer;
    DWORD size;
    DWORD error;
  } rows[] = {
      {"unknown handle", reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7FFF)), id, 1, nullptr, 0,
       ERROR_INVALID_HANDLE},
      {"level 3 is not kept", printer_, id, 3, nullptr, 0, ERROR_INVALID_LEVEL},
      {"unknown job", printer_, id + 100, 1, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"job of another printer", other_, id, 1, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"aborted job", printer_, aborted, 2, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"buffer too small", printer_, id, 2, small, sizeof small, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    DWORD needed = 0xFFFF;
    SetLastError(0);
    EXPECT_FALSE(GetJobW(r.printer, r.job, r.level, r.buffer, r.size, &needed));
    EXPECT_EQ(GetLastError(), r.error);
    if (r.error == ERROR_INSUFFICIENT_BUFFER) {
      // The room asked for has to hold the texts as well as the structure, so it is larger than
      // the structure alone.
      EXPECT_GT(needed, DWORD(sizeof(JOB_INFO_2W)));
    }
  }
  EXPECT_EQ(small[0], 0);  // nothing written into a short buffer
}

/*
 * Takes print jobs through the spooler calls, from StartDocPrinterW to their end, abort or
 * cancellation, and checks bytes, job state and last error on the way. The fixture gives each test
 * its own system root and an open printer handle, which carries one job at a time. Bytes go from
 * WritePrinter into a spool file and, once the job has ended, from there through VlmPrintJob to a
 * port callback. Printing, aborting and cancelling delete the file, but VlmGetJobInfo still
 * answers for the job afterwards.
 */
#include <vlmplat/windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

#include "test_driver.h"
#include "testsupport/sysroot.h"

using vlmtest::TempSysRoot;

namespace {

class Jobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The order matters: the printer names this driver, and the handle needs the printer. All of
    // it lands in root_, which is constructed before SetUp and destroyed after TearDown, so the
    // handle is closed while the root still exists.
    ASSERT_TRUE(spoolertest::InstallDriver(u"QX380-2 Series", u"/opt/drv"));
    VlmPrinterSetup setup{u"Jobs QX", u"QX380-2 Series", u"IP_192.0.2.10", PRINTER_ATTRIBUTE_LOCAL};
    ASSERT_TRUE(VlmAddPrinter(&setup));
    WCHAR name[] = u"Jobs QX";
    ASSERT_TRUE(OpenPrinterW(name, &printer_, nullptr));
  }
  void TearDown() override {
    // The fault is set without a handle, so it would carry over into the next test. TearDown also
    // runs after a failed assertion, which makes this the place to clear it.
    VlmSetWritePrinterFault(nullptr);
    ClosePrinter(printer_);
  }
  // Gives the new job's id, or 0 on failure with the reason in GetLastError.
  DWORD Start() {
    WCHAR doc[] = u"Report";
    DOC_INFO_1W info{doc, nullptr, nullptr};
    return StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  std::string Spooled(DWORD job) {
    char path[1024];
    if (!VlmGetJobSpoolFile(job, path, sizeof path)) return "<none>";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  BOOL Write(const std::string& s, DWORD* written) {
    return WritePrinter(printer_, const_cast<char*>(s.data()), static_cast<DWORD>(s.size()), written);
  }

  TempSysRoot root_;
  HANDLE printer_ = nullptr;
};

}  // namespace

TEST_F(Jobs, BytesOfACompletedJobAreKeptInItsSpoolFile) {
  DWORD job = Start();
  ASSERT_NE(job, 0u);
  EXPECT_TRUE(StartPagePrinter(printer_));
  DWORD written = 0;
  EXPECT_TRUE(Write("hello ", &written));
  EXPECT_EQ(written, 6u);
  EXPECT_TRUE(Write("world", &written));
  // Writing nothing is allowed, even with a null pointer, and sets the count to 0, replacing the 5
  // left by the write before.
  EXPECT_TRUE(WritePrinter(printer_, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(EndPagePrinter(printer_));
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(Spooled(job), "hello world");
  VlmJobInfo info{};
  ASSERT_TRUE(VlmGetJobInfo(job, &info));
  EXPECT_EQ(info.state, DWORD(VLM_JOB_COMPLETE));
  EXPECT_EQ(info.pages, 1u);
  // 6 + 5 + 0 bytes from the three writes.
  EXPECT_EQ(info.bytes, 11u);
  char path[1024];
  ASSERT_TRUE(VlmGetJobSpoolFile(job, path, sizeof path));
  struct stat st;
  ASSERT_EQ(stat(path, &st), 0);
  // Only the owner may read or write the file, since it holds the document's contents. The mask
  // drops the file type bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(std::string(path).rfind(root_.path(), 0), 0u) << "spool file lies under the system root";

  // A second job on the same handle gets a new id and file.
  DWORD next = Start();
  EXPECT_NE(next, 0u);
  EXPECT_NE(next, job);
  // A job with no page and no write still ends properly and leaves an empty file.
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(Spooled(next), "");
}

TEST_F(Jobs, CallsOutsideAJobFail) {
  // Starts at a value no call would return, so the 0 below shows that a failing write sets the
  // count.
  DWORD written = 7;
  // The calls run in order while the array is built, before any result is tested. The error read
  // after the loop is therefore the one in force after the last call, AbortPrinter.
  struct Case {
    const char* name;
    BOOL result;
  } cases[] = {
      {"WritePrinter", Write("x", &written)},
      {"StartPagePrinter", StartPagePrinter(printer_)},
      {"EndPagePrinter", EndPagePrinter(printer_)},
      {"EndDocPrinter", EndDocPrinter(printer_)},
      {"AbortPrinter", AbortPrinter(printer_)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.result) << c.name;
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SPL_NO_STARTDOC));
  EXPECT_EQ(written, 0u);

  WCHAR doc[] = u"d";
  DOC_INFO_1W info{doc, nullptr, nullptr};
  EXPECT_EQ(StartDocPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&info)), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_LEVEL));
  EXPECT_EQ(StartDocPrinterW(reinterpret_cast<HANDLE>(0x12345678), 1, reinterpret_cast<LPBYTE>(&info)), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  ASSERT_NE(Start(), 0u);
  EXPECT_EQ(Start(), 0u) << "one job per handle";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PRINTER_STATE));
  // The refused second start must leave the first job open, or this call would fail.
  EXPECT_TRUE(EndDocPrinter(printer_));
  VlmJobInfo ji;
  EXPECT_FALSE(VlmGetJobInfo(999, &ji));
}

// A port that takes pieces into a string, or refuses from its n-th piece on.
struct Port {
  std::string bytes;
  // pieces starts at 0, so a refuseFrom of -1 matches none and the port takes everything.
  int pieces = 0, refuseFrom = -1;
  static BOOL Write(void* context, const BYTE* data, DWORD count) {
    auto* p = static_cast<Port*>(context);
    // Compares the index before counting up: with refuseFrom = 1, piece 0 is stored and piece 1 is
    // refused. The refused piece is counted too.
    if (p->pieces++ == p->refuseFrom) return FALSE;
    p->bytes.append(reinterpret_cast<const char*>(data), count);
    return TRUE;
  }
};

TEST_F(Jobs, PrintingAJobHandsItsBytesToThePortAndDeletesItsSpoolFile) {
  // More than one piece of the spool file's reading.
  std::string big(3 << 20, '\0');
  // i * 7 alone repeats every 256 bytes. Adding i / 4096 shifts each 4 KiB block by one, so
  // neighbouring blocks differ and swapping them would show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 4096);
  DWORD job = Start();
  DWORD written = 0;
  ASSERT_TRUE(Write(big, &written));
  char path[1024];
  ASSERT_TRUE(VlmGetJobSpoolFile(job, path, sizeof path));
  // Kept apart because path is passed to the lookup again later, while the name is still needed to
  // see that the file is gone.
  const std::string spool = path;

  Port port;
  SetLastError(0);
  EXPECT_FALSE(VlmPrintJob(job, Port::Write, &port)) << "a job still spooling cannot print";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(EndDocPrinter(printer_));

  // A port that fails leaves the job and its bytes where they were.
  Port failing;
  // The port takes the first piece and refuses the second, so the failure comes in the middle of
  // the job.
  failing.refuseFrom = 1;
  EXPECT_FALSE(VlmPrintJob(job, Port::Write, &failing));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  struct stat st;
  EXPECT_EQ(stat(spool.c_str(), &st), 0);

  // Printing starts again at the first byte after the failed attempt. The port also took part in
  // the attempt made while spooling; a piece passed on then would make the comparison below fail.
  ASSERT_TRUE(VlmPrintJob(job, Port::Write, &port));
  // Compared as a truth value, so a mismatch prints the size and not 3 MiB of data.
  EXPECT_TRUE(port.bytes == big) << "the port got " << port.bytes.size() << " bytes";
  EXPECT_GT(port.pieces, 1);
  EXPECT_NE(stat(spool.c_str(), &st), 0) << "the spool file is deleted";
  VlmJobInfo info{};
  ASSERT_TRUE(VlmGetJobInfo(job, &info));
  EXPECT_EQ(info.state, DWORD(VLM_JOB_PRINTED));
  EXPECT_FALSE(VlmGetJobSpoolFile(job, path, sizeof path));
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer_, job, 1, nullptr, 0, &needed)) << "a printed job has left the queue";
  EXPECT_FALSE(VlmPrintJob(job, Port::Write, &port)) << "a job prints once";
  EXPECT_FALSE(VlmPrintJob(job + 100, Port::Write, &port));
}

TEST_F(Jobs, JobIdsComeFromTheCounterAndSkipLeftoverSpoolFiles) {
  DWORD first = Start();
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(EndDocPrinter(printer_));
  char path[1024];
  ASSERT_TRUE(VlmGetJobSpoolFile(first, path, sizeof path));
  Port port;
  ASSERT_TRUE(VlmPrintJob(first, Port::Write, &port));
  // The printed job's file is gone, yet its id is not given again; files
  // another system left under the next ids are skipped and kept.
  const std::string folder = std::string(path).substr(0, std::string(path).rfind('/'));
  // The names are the ids padded to five digits, so id 2 becomes 00002.SPL in the folder of the
  // first job's file.
  for (DWORD id : {first + 1, first + 2}) {
    char name[32];
    std::snprintf(name, sizeof name, "/%05u.SPL", id);
    std::ofstream(folder + name) << "old";
  }
  DWORD next = Start();
  EXPECT_EQ(next, first + 3);
  ASSERT_TRUE(EndDocPrinter(printer_));
  DWORD after = Start();
  // The counter goes on from the id it ended up with, not from the first gap.
  EXPECT_EQ(after, first + 4);
  ASSERT_TRUE(EndDocPrinter(printer_));
  std::ifstream old(folder + "/" + std::string(5 - std::to_string(first + 1).size(), '0') +
                    std::to_string(first + 1) + ".SPL");
  std::string text;
  // The old text is still there, so the id search did not open the leftover files for writing.
  old >> text;
  EXPECT_EQ(text, "old");
}

TEST_F(Jobs, AbortDiscardsTheSpooledBytes) {
  DWORD job = Start();
  DWORD written = 0;
  ASSERT_TRUE(Write("secret", &written));
  char path[1024];
  // Asked for before the abort, because afterwards the lookup fails.
  ASSERT_TRUE(VlmGetJobSpoolFile(job, path, sizeof path));
  EXPECT_TRUE(AbortPrinter(printer_));
  struct stat st;
  EXPECT_NE(stat(path, &st), 0);
  EXPECT_FALSE(VlmGetJobSpoolFile(job, path, sizeof path));
  VlmJobInfo info{};
  ASSERT_TRUE(VlmGetJobInfo(job, &info));
  EXPECT_EQ(info.state, DWORD(VLM_JOB_ABORTED));
}

// Cancelling from another handle, as a user in the queue: the spool file goes,
// the starting handle's writes and its EndDocPrinter fail as cancelled.
TEST_F(Jobs, CancelledJobRefusesItsWritesAndItsEnd) {
  DWORD job = Start();
  DWORD written = 0;
  ASSERT_TRUE(Write("secret", &written));
  char path[1024];
  ASSERT_TRUE(VlmGetJobSpoolFile(job, path, sizeof path));
  WCHAR name[] = u"Jobs QX";
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(name, &other, nullptr));
  // Three refusals come first: an unknown id, a command other than cancel, and a level with no
  // data. None of them may touch the job, which the fourth call then cancels.
  EXPECT_FALSE(SetJobW(other, job + 100, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_FALSE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_PAUSE));
  EXPECT_FALSE(SetJobW(other, job, 1, nullptr, JOB_CONTROL_CANCEL));
  ASSERT_TRUE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_CANCEL));
  EXPECT_FALSE(SetJobW(other, job, 0, nullptr, JOB_CONTROL_CANCEL));  // already gone
  ClosePrinter(other);
  struct stat st;
  EXPECT_NE(stat(path, &st), 0);
  // The handle still holds the cancelled job, so the error is ERROR_PRINT_CANCELLED and not the
  // one for a missing StartDocPrinterW. EndDocPrinter fails as well but releases the job.
  EXPECT_FALSE(Write("more", &written));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  EXPECT_FALSE(EndDocPrinter(printer_));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
  VlmJobInfo info{};
  ASSERT_TRUE(VlmGetJobInfo(job, &info));
  EXPECT_EQ(info.state, DWORD(VLM_JOB_ABORTED));
  EXPECT_NE(Start(), 0u);  // the handle is free for the next job
}

TEST_F(Jobs, FaultHookScriptsPartialZeroAndFailedWrites) {
  struct Case {
    const char* name;
    // In order: the most bytes one write takes, 0 for no limit; how many writes pass before the
    // action; the action; and its error, where 0 gives ERROR_PRINT_CANCELLED. So {2, 2,
    // VLM_WP_FAIL, 0} stores "ab" twice and fails the third write.
    VlmWritePrinterFault fault;
    // Results of three writes of "abcdef".
    BOOL ok[3];
    DWORD written[3];
    const char* spooled;
  } cases[] = {
      {"partial", {4, 0, VLM_WP_NONE, 0}, {TRUE, TRUE, TRUE}, {4, 4, 4}, "abcdabcdabcd"},
      {"zero after one", {0, 1, VLM_WP_ZERO, 0}, {TRUE, TRUE, TRUE}, {6, 0, 0}, "abcdef"},
      {"fail at once", {0, 0, VLM_WP_FAIL, ERROR_PRINT_CANCELLED}, {FALSE, FALSE, FALSE}, {0, 0, 0}, ""},
      {"partial then fail", {2, 2, VLM_WP_FAIL, 0}, {TRUE, TRUE, FALSE}, {2, 2, 0}, "abab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting a fault restarts its count of writes. Otherwise the three writes of one case would
    // use up the passes of the next.
    VlmSetWritePrinterFault(&c.fault);
    DWORD job = Start();
    ASSERT_NE(job, 0u);
    for (int i = 0; i < 3; ++i) {
      // 99 is never expected, so each write must set the count, the failing ones included.
      DWORD written = 99;
      EXPECT_EQ(Write("abcdef", &written), c.ok[i]) << i;
      EXPECT_EQ(written, c.written[i]) << i;
      if (!c.ok[i]) {
        EXPECT_EQ(GetLastError(), DWORD(ERROR_PRINT_CANCELLED));
      }
    }
    EXPECT_TRUE(EndDocPrinter(printer_));
    EXPECT_EQ(Spooled(job), c.spooled);
  }
}

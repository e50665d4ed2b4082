#include <vlmplat/windows.h>

#include <gtest/gtest.h>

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
    ASSERT_TRUE(spoolertest::InstallDriver(u"QX380-2 Series", u"/opt/drv"));
    VlmPrinterSetup setup{u"Jobs QX", u"QX380-2 Series", u"IP_192.0.2.10", PRINTER_ATTRIBUTE_LOCAL};
    ASSERT_TRUE(VlmAddPrinter(&setup));
    WCHAR name[] = u"Jobs QX";
    ASSERT_TRUE(OpenPrinterW(name, &printer_, nullptr));
  }
  void TearDown() override {
    VlmSetWritePrinterFault(nullptr);
    ClosePrinter(printer_);
  }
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
  EXPECT_TRUE(WritePrinter(printer_, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(EndPagePrinter(printer_));
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(Spooled(job), "hello world");
  VlmJobInfo info{};
  ASSERT_TRUE(VlmGetJobInfo(job, &info));
  EXPECT_EQ(info.state, DWORD(VLM_JOB_COMPLETE));
  EXPECT_EQ(info.pages, 1u);
  EXPECT_EQ(info.bytes, 11u);
  char path[1024];
  ASSERT_TRUE(VlmGetJobSpoolFile(job, path, sizeof path));
  struct stat st;
  ASSERT_EQ(stat(path, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(std::string(path).rfind(root_.path(), 0), 0u) << "spool file lies under the system root";

  // A second job on the same handle gets a new id and file.
  DWORD next = Start();
  EXPECT_NE(next, 0u);
  EXPECT_NE(next, job);
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(Spooled(next), "");
}

TEST_F(Jobs, CallsOutsideAJobFail) {
  DWORD written = 7;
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
  EXPECT_TRUE(EndDocPrinter(printer_));
  VlmJobInfo ji;
  EXPECT_FALSE(VlmGetJobInfo(999, &ji));
}

TEST_F(Jobs, AbortDiscardsTheSpooledBytes) {
  DWORD job = Start();
  DWORD written = 0;
  ASSERT_TRUE(Write("secret", &written));
  char path[1024];
  ASSERT_TRUE(VlmGetJobSpoolFile(job, path, sizeof path));
  EXPECT_TRUE(AbortPrinter(printer_));
  struct stat st;
  EXPECT_NE(stat(path, &st), 0);
  EXPECT_FALSE(VlmGetJobSpoolFile(job, path, sizeof path));
  VlmJobInfo info{};
  ASSERT_TRUE(VlmGetJobInfo(job, &info));
  EXPECT_EQ(info.state, DWORD(VLM_JOB_ABORTED));
}

TEST_F(Jobs, FaultHookScriptsPartialZeroAndFailedWrites) {
  struct Case {
    const char* name;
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
    VlmSetWritePrinterFault(&c.fault);
    DWORD job = Start();
    ASSERT_NE(job, 0u);
    for (int i = 0; i < 3; ++i) {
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

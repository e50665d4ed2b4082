// Tab paper through an application's printer DC: the markers the private
// escapes ask for, and tab pages written in place or captured for the next
// page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace {

class TabPaper : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
    ASSERT_TRUE(vlmprint::MakeSettings(options_, {}, &record_, &error)) << error;
    dc_ = CreateDCW(u"WINSPOOL", u"QX380-2 Series", nullptr, reinterpret_cast<const DEVMODEW*>(record_.data()));
    ASSERT_NE(dc_, nullptr);
    DOCINFOW info = {sizeof(DOCINFOW), u"Tabs", nullptr, nullptr, 0};
    job_ = StartDocW(dc_, &info);
    ASSERT_GT(job_, 0);
  }
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
  }
  int Esc(int code, DWORD value) { return ExtEscape(dc_, code, 4, reinterpret_cast<LPCSTR>(&value), 0, nullptr); }
  int Esc(int code) { return ExtEscape(dc_, code, 0, nullptr, 0, nullptr); }
  void Page() {
    ASSERT_GT(StartPage(dc_), 0);
    ASSERT_GT(EndPage(dc_), 0);
  }
  // The job's operators from the first BeginPage on, streams by their names.
  std::vector<std::string> Finish() {
    EXPECT_GT(EndDoc(dc_), 0);
    DeleteDC(dc_);
    dc_ = nullptr;
    std::vector<uint8_t> bytes;
    auto port = [](void* context, const BYTE* data, DWORD count) -> BOOL {
      static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), data,
                                                          data + count);
      return TRUE;
    };
    EXPECT_TRUE(VlmPrintJob(DWORD(job_), port, &bytes));
    std::vector<std::string> out;
    for (const pxl::Op& op : vlmtest::ReadJob(bytes).ops) {
      const char* name = pxl::OperatorName(op.opcode);
      std::string n = name ? name : "?";
      if (n != "BeginPage" && n != "EndPage" && n != "ExecStream" && n != "RemoveStream") continue;
      if (n == "ExecStream" || n == "RemoveStream") {
        const pxl::Attribute* a = op.Find(0x8B);  // StreamName
        n += " " + (a ? a->value.Text() : std::string("?"));
      }
      out.push_back(n);
    }
    return out;
  }

  vlmtest::TempSysRoot root_;
  vlmprint::HostOptions options_;
  std::vector<BYTE> record_;
  HDC dc_ = nullptr;
  int job_ = 0;
};

using Ops = std::vector<std::string>;

// Both marker words pending: the sheet closes with "TABPROC"; a pending
// "TABPROCPOST" page is written at once by 0x30006 (never inside a page), or
// at the job's end.
TEST_F(TabPaper, MarkersAndPostPages) {
  EXPECT_EQ(Esc(0x20011, 1), 1);
  EXPECT_EQ(Esc(0x20012, 1), 1);
  Page();
  EXPECT_EQ(Esc(0x30006), 0);  // nothing pending
  EXPECT_EQ(Esc(0x20013, 1), 1);
  ASSERT_GT(StartPage(dc_), 0);
  EXPECT_EQ(Esc(0x30006), 0);  // not inside a page
  ASSERT_GT(EndPage(dc_), 0);
  EXPECT_EQ(Esc(0x30006), 1);
  EXPECT_EQ(Esc(0x20013, 1), 1);  // pending again: written at the end
  EXPECT_EQ(Finish(), (Ops{"BeginPage", "ExecStream TABPROC", "RemoveStream TABPROC", "EndPage",  //
                           "BeginPage", "EndPage",                                                 //
                           "BeginPage", "ExecStream TABPROCPOST", "RemoveStream TABPROCPOST", "EndPage",
                           "BeginPage", "ExecStream TABPROCPOST", "RemoveStream TABPROCPOST", "EndPage"}));
}

// A tab page is written in place, or, when capture was asked for, kept and
// sent as a page of its own before the next page. Tab pages come between the
// pages of a started job.
TEST_F(TabPaper, TabPagesInPlaceOrCaptured) {
  EXPECT_EQ(Esc(0x30012), 0);  // the job has no page yet
  Page();
  EXPECT_EQ(Esc(0x30013), 0);  // no tab page open
  EXPECT_EQ(Esc(0x30012), 1);
  EXPECT_EQ(Esc(0x30012), 0);  // one at a time
  EXPECT_EQ(Esc(0x30013), 1);
  EXPECT_EQ(Esc(0x20014, 1), 1);
  EXPECT_EQ(Esc(0x30012), 1);
  EXPECT_EQ(Esc(0x30013), 1);
  Page();
  EXPECT_EQ(Finish(), (Ops{"BeginPage", "EndPage", "BeginPage", "EndPage", "BeginPage", "EndPage", "BeginPage",
                           "EndPage"}));
}

// A tab-page capture and a stream capture never nest: each would give back
// the other's page buffer (a later page then wrote into freed memory).
TEST_F(TabPaper, CapturesDoNotNest) {
  Page();
  EXPECT_EQ(Esc(0x20014, 1), 1);
  EXPECT_EQ(Esc(0x30012), 1);
  const char name[] = "S1";
  EXPECT_EQ(ExtEscape(dc_, 0x30004, sizeof name, name, 0, nullptr), 0);
  EXPECT_EQ(Esc(0x30013), 1);
  EXPECT_EQ(ExtEscape(dc_, 0x30005, sizeof name, name, 0, nullptr), 0);
  EXPECT_EQ(ExtEscape(dc_, 0x30004, sizeof name, name, 0, nullptr), 1);
  EXPECT_EQ(Esc(0x30012), 0);
  EXPECT_EQ(ExtEscape(dc_, 0x30005, sizeof name, name, 0, nullptr), 1);
  Page();
  Page();
  EXPECT_EQ(Finish().size(), 8u);  // two pages, the captured tab page, one more page
}

// The same markers from a job file's escape lines, as an application sends them.
TEST(TabPaperJobFile, EscapeLinesReachTheCore) {
  vlmtest::TempSysRoot root;
  vlmprint::HostOptions options;
  options.driverFolder = VLM_TEST_DRIVER_DIR;
  std::string error;
  ASSERT_TRUE(vlmprint::EnsurePrinter(options, &error)) << error;
  vlmprint::JobFile job;
  ASSERT_TRUE(vlmprint::ParseJobFile("escape 0x20011 1\nescape 0x20012 1\npage\nescape 0x20013 1\n", &job, &error))
      << error;
  vlmprint::JobResult result;
  ASSERT_TRUE(vlmprint::PrintJob(options, job, &result, &error)) << error;
  std::vector<std::string> streams;
  for (const pxl::Op& op : vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end())).ops)
    if (pxl::OperatorName(op.opcode) && std::string(pxl::OperatorName(op.opcode)) == "ExecStream")
      streams.push_back(op.Find(0x8B) ? op.Find(0x8B)->value.Text() : "?");
  EXPECT_EQ(streams, (std::vector<std::string>{"TABPROC", "TABPROCPOST"}));
}

}  // namespace

#include "output/outbuf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spool/driver_package.h"
#include "testsupport/sysroot.h"

namespace {

class OutputBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    VlmPrinterSetup setup{u"Out QX", u"QX380-2 Series", u"IP_192.0.2.10", PRINTER_ATTRIBUTE_LOCAL};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, u"/opt/drv"));
    WCHAR name[] = u"Out QX";
    ASSERT_TRUE(OpenPrinterW(name, &printer_, nullptr));
    StartJob();
  }
  void TearDown() override {
    VlmSetWritePrinterFault(nullptr);
    EndDocPrinter(printer_);
    ClosePrinter(printer_);
  }
  void StartJob() {
    EndDocPrinter(printer_);  // the previous row's job, if any
    WCHAR doc[] = u"doc";
    DOC_INFO_1W info{doc, nullptr, nullptr};
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
    ASSERT_NE(job_, 0u);
    state_ = 0;
    suppress_ = 0;
    Out_Init(&out_, storage_.data(), 512, printer_, &state_, &suppress_);
  }
  std::string Spooled() {
    char path[1024];
    if (!VlmGetJobSpoolFile(job_, path, sizeof path)) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // count bytes of a running pattern, so order and content are both checked.
  std::vector<BYTE> Bytes(DWORD count) {
    std::vector<BYTE> b(count);
    for (auto& c : b) c = static_cast<BYTE>(next_++ * 7 + 3);
    return b;
  }

  vlmtest::TempSysRoot root_;
  HANDLE printer_ = nullptr;
  DWORD job_ = 0;
  std::vector<BYTE> storage_ = std::vector<BYTE>(512);
  DWORD state_ = 0, suppress_ = 0;
  OutBuffer out_{};
  unsigned next_ = 0;
};

}  // namespace

// Each row writes a sequence of sizes; after each write the spooler must have
// received `spooled` bytes and the buffer hold `fill`.
TEST_F(OutputBuffer, FlushPoints) {
  struct Step {
    DWORD count;
    size_t spooled;
    DWORD fill;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"100, 400 held; 12 would reach 512", {{100, 0, 100}, {400, 0, 500}, {12, 500, 12}}},
      {"exactly 512 is held after a flush, next write flushes it", {{10, 0, 10}, {512, 10, 512}, {1, 522, 1}}},
      {"larger than the buffer goes straight out after the held bytes", {{20, 0, 20}, {513, 533, 0}, {5, 533, 5}}},
      {"zero bytes change nothing", {{0, 0, 0}, {3, 0, 3}, {0, 0, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartJob();
    std::vector<BYTE> all;
    for (const Step& s : c.steps) {
      std::vector<BYTE> b = Bytes(s.count);
      all.insert(all.end(), b.begin(), b.end());
      EXPECT_TRUE(Out_Buffered(&out_, b.data(), s.count));
      EXPECT_EQ(Spooled().size(), s.spooled);
      EXPECT_EQ(out_.fill, s.fill);
    }
    EXPECT_TRUE(Out_FlushToSpooler(&out_));
    EXPECT_EQ(out_.fill, 0u);
    std::string spooled = Spooled();
    EXPECT_EQ(std::vector<BYTE>(spooled.begin(), spooled.end()), all);
    EXPECT_EQ(state_ & kJobWriteFailed, 0u);
    EXPECT_EQ(state_ & kJobReachedSpooler, all.empty() ? 0u : kJobReachedSpooler);
  }
}

TEST_F(OutputBuffer, PartialWritesAreCompletedByFurtherCalls) {
  VlmWritePrinterFault partial{7, 0, VLM_WP_NONE, 0};
  VlmSetWritePrinterFault(&partial);
  std::vector<BYTE> big = Bytes(2000), small = Bytes(300);
  EXPECT_TRUE(Out_Buffered(&out_, small.data(), 300));
  EXPECT_TRUE(Out_Buffered(&out_, big.data(), 2000));
  std::string spooled = Spooled();
  small.insert(small.end(), big.begin(), big.end());
  EXPECT_EQ(std::vector<BYTE>(spooled.begin(), spooled.end()), small);
  EXPECT_EQ(state_, kJobReachedSpooler);
}

// A spooler that fails, or that reports success with nothing written, ends the
// job's output: later flushes and large writes return 0 at once, small writes
// are still taken (1) and dropped.
TEST_F(OutputBuffer, FailedSpoolerEndsTheJobOutput) {
  struct Case {
    const char* name;
    VlmWritePrinterFault fault;
  } cases[] = {
      {"WritePrinter fails", {0, 0, VLM_WP_FAIL, ERROR_PRINT_CANCELLED}},
      {"WritePrinter writes 0 bytes", {0, 0, VLM_WP_ZERO, 0}},
      {"fails after a partial block", {100, 1, VLM_WP_FAIL, 0}},
      {"0 bytes after a partial block", {100, 1, VLM_WP_ZERO, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartJob();
    VlmSetWritePrinterFault(&c.fault);
    std::vector<BYTE> big = Bytes(1000);
    EXPECT_FALSE(Out_Buffered(&out_, big.data(), 1000));
    EXPECT_TRUE(state_ & kJobWriteFailed);
    size_t before = Spooled().size();
    EXPECT_LE(before, 100u);
    VlmSetWritePrinterFault(nullptr);  // even a healthy spooler gets nothing more
    EXPECT_TRUE(Out_Buffered(&out_, big.data(), 10));
    EXPECT_FALSE(Out_FlushToSpooler(&out_));
    EXPECT_EQ(out_.fill, 0u);
    EXPECT_FALSE(Out_Buffered(&out_, big.data(), 600));
    EXPECT_EQ(Spooled().size(), before);
  }
}

TEST_F(OutputBuffer, SuppressedJobDropsEverything) {
  suppress_ = 1;
  std::vector<BYTE> b = Bytes(1000);
  EXPECT_TRUE(Out_Buffered(&out_, b.data(), 100));
  EXPECT_TRUE(Out_Buffered(&out_, b.data(), 1000));
  EXPECT_TRUE(Out_Buffered(&out_, b.data(), 20));
  EXPECT_TRUE(Out_FlushToSpooler(&out_));
  EXPECT_TRUE(Out_FlushToSpooler(&out_));
  EXPECT_EQ(Spooled(), "");
  EXPECT_EQ(state_, kJobReachedSpooler);
}

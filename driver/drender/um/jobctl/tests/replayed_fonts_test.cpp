// Recorded jobs replay their pages out of order (booklet), several times
// (copy sets, poster tiles, transparency interleaves) or as streams (poster
// pages, overlay forms): each replayed page must define the downloaded fonts
// it uses and leave none behind, so the printer neither lacks a font nor
// meets one twice, and page streams go when their last sheet is done.
#include <gtest/gtest.h>
#include <vlmplat/commdlg.h>
#include <vlmplat/useract.h>

#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "testsupport/resource_lifetime.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace {

// Text pages in two downloaded faces, the first face on every page.
std::string TextPages(int pages) {
  std::string text;
  for (int k = 1; k <= pages; ++k) {
    text += "page\nfont \"DejaVu Sans\" 150\ntext 400 600 Page " + std::to_string(k) + " of the text job\n";
    if (k % 2) text += "font \"DejaVu Serif\" 120 bold\ntext 400 900 An odd page\n";
  }
  return text;
}

size_t Count(const pxl::Job& job, const char* name) {
  size_t n = 0;
  for (const pxl::Op& op : job.ops)
    if (pxl::OperatorName(op.opcode) && std::string(pxl::OperatorName(op.opcode)) == name) ++n;
  return n;
}

class ReplayedFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }
  void TearDown() override { VlmResetFileDialogs(); }
  std::vector<uint8_t> PrintBytes(const std::string& text) {
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile(text, &job, &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    return std::vector<uint8_t>(result.bytes.begin(), result.bytes.end());
  }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  vlmprint::HostOptions options_;
};

TEST_F(ReplayedFonts, EveryReplayedPageDefinesWhatItUses) {
  // An overlay form whose page holds text, for the jobs printed over it.
  const std::string form = dir_.file("text-form.VFO");
  VlmQueueFileDialogAnswer(vlmtest::U16(form).c_str());
  EXPECT_TRUE(PrintBytes("set nOverlay_Switch_op 1\n" + TextPages(1)).empty());

  struct Row {
    const char* name;
    std::string settings;
    int pages;
    size_t sheetSides;
  } rows[] = {
      {"booklet", "set nDuplex 3\n", 4, 2},
      {"booklet of bitmap fonts", "set nDuplex 3\nset nFontDownLoad 2\n", 4, 2},
      {"poster of two pages", "set bNup 1\nset nNup 7\n", 2, 8},
      {"a separator sheet before two collated sets",
       "set copies 2\nset collate on\nset CoverPrinter.bSeparator 1\nset CoverPrinter.nSeparatorMode 1\n", 3, 7},
      {"transparencies interleaved with copies of the pages", "set bOHP 1\nset nOHPMode 2\n", 2, 4},
      {"pages over a form with text", "set nOverlay_Switch_op 2\nset nFormListPos 0\n", 3, 3},
      {"4-up pages over a form with text", "set nOverlay_Switch_op 2\nset nFormListPos 0\nset bNup 1\nset nNup 2\n",
       5, 2},
      {"a plain job, for comparison", "", 3, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const pxl::Job job = vlmtest::ReadJob(PrintBytes(row.settings + TextPages(row.pages)));
    EXPECT_EQ(Count(job, "BeginPage"), row.sheetSides);
    const vlmtest::ResourceUse use = vlmtest::PlayResources(job);
    EXPECT_GT(use.fontsDefined, 0u);
    EXPECT_EQ(use.faults, std::vector<std::string>{});
  }
}

}  // namespace

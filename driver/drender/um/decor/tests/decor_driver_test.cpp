// Page decorations through the real rendering core and the sample model:
// copy protect tiled once per page in its phase, none on separator pages,
// and the stream defined once per document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace {

class DecoratedJob : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }
  pxl::Job Print(const std::string& settings, int pages) {
    std::string text = settings;
    for (int k = 1; k <= pages; ++k) text += "page\nrect 1000 100 1100 150\n";
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile(text, &job, &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    return vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
  }
  vlmtest::TempSysRoot root_;
  vlmprint::HostOptions options_;
};

// Per page: where the first tile runs relative to the page's own rectangle.
struct PageTiles {
  size_t tiles = 0;
  bool beforeContents = false;
};

std::vector<PageTiles> TilesPerPage(const pxl::Job& job, size_t* definitions) {
  std::vector<PageTiles> pages;
  bool contents = false;
  for (const pxl::Op& op : job.ops) {
    const std::string name = pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "";
    if (name == "BeginPage") {
      pages.emplace_back();
      contents = false;
    } else if (name == "BeginStream") {
      ++*definitions;
    } else if (name == "ExecStream" && !pages.empty()) {
      if (pages.back().tiles++ == 0) pages.back().beforeContents = !contents;
    } else if (name == "PaintPath") {
      contents = true;
    }
  }
  return pages;
}

TEST_F(DecoratedJob, CopyProtectTilesEachPageInItsPhase) {
  for (int placement : {1, 0}) {
    SCOPED_TRACE(placement);
    size_t definitions = 0;
    pxl::Job job = Print("set bCopyProtect 1\nset bCompositeMethod 1\nset nCPE_CP_Placement " +
                             std::to_string(placement) + "\n",
                         3);
    std::vector<PageTiles> pages = TilesPerPage(job, &definitions);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(definitions, 1u);
    for (const PageTiles& p : pages) {
      EXPECT_GT(p.tiles, 4u);
      EXPECT_EQ(p.beforeContents, placement == 1);
    }
  }
}

TEST_F(DecoratedJob, SeparatorPagesCarryNoCopyProtect) {
  size_t definitions = 0;
  pxl::Job job = Print("set bCopyProtect 1\nset bCompositeMethod 0\nset nCPE_SS_Placement 1\n"
                       "set CoverPrinter.bSeparator 1\nset CoverPrinter.nSeparatorMode 3\n",
                       2);
  std::vector<PageTiles> pages = TilesPerPage(job, &definitions);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_GT(pages[0].tiles, 0u);
  EXPECT_GT(pages[1].tiles, 0u);
  EXPECT_EQ(pages[2].tiles, 0u);
}

TEST_F(DecoratedJob, WithoutCopyProtectNoStreamIsMade) {
  size_t definitions = 0;
  pxl::Job job = Print("set bCopyProtect 0\n", 2);
  std::vector<PageTiles> pages = TilesPerPage(job, &definitions);
  EXPECT_EQ(definitions, 0u);
  for (const PageTiles& p : pages) EXPECT_EQ(p.tiles, 0u);
}

size_t PaintsOf(const pxl::Job& job) {
  size_t paints = 0;
  for (const pxl::Op& op : job.ops) {
    const char* name = pxl::OperatorName(op.opcode);
    if (name && std::string(name) == "PaintPath") ++paints;
  }
  return paints;
}

// The text watermark reaches the core as GDI drawing of the printer-interface
// library at each page's end; one it cannot draw leaves the pages plain.
TEST_F(DecoratedJob, TiledWatermarkDrawnOnEveryPageAndBadOnesLeavePagesPlain) {
  const std::string watermark =
      "set bWmk 1\nset WmkInfo.szFontName DejaVu Sans\nset WmkInfo.wSize 48\nset WmkInfo.nAngle 30\n"
      "set WmkInfo.bMultiStamp 1\nset WmkInfo.wFrame 3\n";
  const size_t plain = PaintsOf(Print("set bWmk 0\n", 2));
  const size_t tiled = PaintsOf(Print(watermark + "set WmkInfo.szWmkStr DRAFT\n", 2));
  // Per page at least a dozen copies, each text and frame.
  EXPECT_GE(tiled, plain + 2 * 24);
  for (const char* spoil : {"set WmkInfo.szWmkStr DRAFT\nset WmkInfo.szFontName NoSuchFace\n",
                            "set WmkInfo.szWmkStr DRAFT\nset WmkInfo.nAngle 720\n",
                            "set WmkInfo.szWmkStr DRAFT\nset WmkInfo.wSize 20000\n"}) {
    SCOPED_TRACE(spoil);
    EXPECT_EQ(PaintsOf(Print(watermark + spoil, 2)), plain);
  }
}

}  // namespace

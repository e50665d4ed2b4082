// The clips and colours of drawing hooks in whole jobs, printed by vlmprint's
// host through the build's driver folder with `-s` settings and read back
// operator by operator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "pclxl/xlwriter.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace {

class PrintedJob : public ::testing::Test {
 protected:
  // Prints `body` (job file lines) with the settings as `-s KEY=VALUE`.
  pxl::Job Print(const std::vector<std::string>& settings, const std::string& body) {
    vlmprint::HostOptions options;
    options.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    for (const std::string& s : settings) {
      vlmprint::Setting setting;
      EXPECT_TRUE(vlmprint::ParseSettingArgument(s, &setting, &error)) << error;
      options.settings.push_back(setting);
    }
    EXPECT_TRUE(vlmprint::EnsurePrinter(options, &error)) << error;
    vlmprint::JobFile job;
    EXPECT_TRUE(vlmprint::ParseJobFile(body, &job, &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options, job, &result, &error)) << error;
    return vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
  }

  vlmtest::TempSysRoot root_;
};

std::string NameOf(const pxl::Op& op) { return pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "?"; }

// The operators of the first page (BeginPage to EndPage).
std::vector<const pxl::Op*> FirstPage(const pxl::Job& job) {
  std::vector<const pxl::Op*> page;
  for (const pxl::Op& op : job.ops) {
    const std::string name = NameOf(op);
    if (name == "BeginPage") page.clear();
    page.push_back(&op);
    if (name == "EndPage") return page;
  }
  return {};
}

// The clip operators of a page, each with its box when it has one.
std::vector<std::string> ClipsOf(const std::vector<const pxl::Op*>& page) {
  std::vector<std::string> out;
  for (const pxl::Op* op : page) {
    const std::string name = NameOf(*op);
    if (name != "SetClipToPage" && name != "SetClipRectangle" && name != "RectanglePath" &&
        name != "SetClipIntersect")
      continue;
    std::string text = name;
    if (const pxl::Attribute* box = op->Find(XLA_BoundingBox))
      for (int64_t v : box->value.ints) text += " " + std::to_string(v);
    out.push_back(text);
  }
  return out;
}

// The sample model at 600 dpi: every paper has 99 dots of margin on each
// side (4.2 mm), so the printable area of A3 (7016 x 9920 dots) is
// 6818 x 9722 and that of Letter (5100 x 6600) 4902 x 6402.
//
// A clip rectangle drawn on a page whose output paper differs from the
// page: the page's own clip is its printable area as the sheet shows it, and
// each clip is followed by that area. Only a page on its own paper, fitted,
// is clipped to the page.
TEST_F(PrintedJob, ClipsFollowTheOutputPaper) {
  const std::string body =
      "page\n"
      "clip rect 300 300 2000 2000\n"
      "brush solid #000000\n"
      "patblt 100 100 4000 4000 patcopy\n";
  auto printable = [](const std::string& w, const std::string& h) {
    const std::string area = " 0 0 " + w + " " + h;
    return std::vector<std::string>{"SetClipRectangle" + area,         "RectanglePath" + area,
                                    "SetClipIntersect",                "SetClipRectangle 300 300 2000 2000",
                                    "RectanglePath" + area,            "SetClipIntersect"};
  };
  const std::vector<std::string> toPage{"SetClipToPage", "SetClipRectangle 300 300 2000 2000"};
  struct Row {
    const char* name;
    std::vector<std::string> settings;
    std::vector<std::string> clips;
  } rows[] = {
      {"Letter on Letter, fitted", {"paper=Letter", "nOutPaperSize=1", "bScaleAuto=1"}, toPage},
      {"Letter as it is", {"paper=Letter", "nOutPaperSize=356", "bScaleAuto=1"}, toPage},
      {"Letter on A3, fitted: the Letter page's printable area",
       {"paper=Letter", "nOutPaperSize=8", "bScaleAuto=1"},
       printable("4902", "6402")},
      {"A3 on Letter, fitted: the A3 page stays whole",
       {"paper=A3", "nOutPaperSize=1", "bScaleAuto=1"},
       printable("6818", "9722")},
      {"A3 on Letter at 100 percent: what the Letter sheet holds of it",
       {"paper=A3", "nOutPaperSize=1", "bScaleAuto=0", "nScale=100"},
       printable("4489", "6402")},  // 6818 x 9722 fitted into 4902 x 6402
      // 2-up: the A3 sheet lies landscape, its printable area turned back
      // into the page's orientation.
      {"2-up Letter on A3, fitted: the A3 sheet turned",
       {"paper=Letter", "nOutPaperSize=8", "bScaleAuto=1", "bNup=1", "nNup=1", "bNupBorder_ui=0"},
       printable("6818", "9722")},
      // Letter fits A3 at 139 percent (6818 / 4902, 9722 / 6402: 139, 152):
      // the manual zoom of 100 percent is 100 / 139 of the fit, and the
      // sheet's area grows by 100 / 71.
      {"2-up Letter on A3 at 100 percent: the sheet over the zoom of the fit",
       {"paper=Letter", "nOutPaperSize=8", "bScaleAuto=0", "nScale=100", "bNup=1", "nNup=1", "bNupBorder_ui=0"},
       printable("9602", "13692")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ClipsOf(FirstPage(Print(row.settings, body))), row.clips);
  }
}

}  // namespace

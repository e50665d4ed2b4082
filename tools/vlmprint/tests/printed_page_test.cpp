// What prints is what was drawn: jobs printed through vlmprint and the real
// driver, their streams painted as a printer paints them (the pens' widths,
// caps, joins and dashes as the stream sets them), held against pictures
// drawn by other means: the geometry of the pen the job made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "testsupport/page_transform.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace {

class PrintedPage : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }
  // The whole stream of a one-page job of drawing commands.
  std::vector<pxl::Op> Print(const std::string& drawing) {
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile("page\n" + drawing, &job, &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    return vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end())).ops;
  }

  vlmtest::TempSysRoot root_;
  vlmprint::HostOptions options_;
};

// Where the page's (0, 0) lies on the sheet.
void PageOrigin(const std::vector<pxl::Op>& ops, double* x, double* y) {
  *x = *y = 0;
  for (const pxl::Op& op : ops)
    if (std::string(pxl::OperatorName(op.opcode)) == "SetPageOrigin") {
      const pxl::Attribute* o = op.Find(0x2A);
      *x = double(o->value.ints.at(0)), *y = double(o->value.ints.at(1));
      return;
    }
}

// Geometric pens print their own caps, joins and dashes. Each probe is a
// point of the page that the pen's outline puts inside (black) or outside
// (white) the stroke, chosen where the round cap and join that used to print
// for every pen would answer the other way.
TEST_F(PrintedPage, PensPrintTheirCapsJoinsAndDashes) {
  const std::vector<pxl::Op> ops = Print(
      "brush null\n"
      "pen geometric width=60 cap=flat join=bevel\nmove 300 300\nline 1500 300 1500 1200\nstroke\n"
      "pen geometric width=60 cap=square join=miter\nmove 300 1600\nline 1500 1600 1500 2500\nstroke\n"
      "pen geometric width=20 cap=flat style=100,50\nmove 300 3000\nline 2300 3000\nstroke\n");
  const std::vector<vlmtest::SheetPicture> sheets = vlmtest::PaintSheets(ops, 1);
  ASSERT_EQ(sheets.size(), 1u);
  double ox, oy;
  PageOrigin(ops, &ox, &oy);
  auto black = [&](double x, double y) { return sheets[0].BlackIn(ox + x, oy + y, ox + x + 1, oy + y + 1); };
  struct Probe {
    const char* what;
    double x, y;
    bool black;
  } probes[] = {
      {"a flat start ends flush with the line's first point", 305, 300, true},
      {"... and nothing before it", 290, 300, false},
      {"a flat end ends flush with the last point", 1500, 1195, true},
      {"... and nothing beyond it", 1500, 1210, false},
      {"a bevel join fills the corner's inner part", 1510, 290, true},
      {"... and cuts its outer corner off", 1518, 282, false},
      {"a square start reaches half a width before the line", 275, 1600, true},
      {"... with the square's corners", 274, 1626, true},
      {"... and no further", 265, 1600, false},
      {"a square end's corner, half a width beyond the last point", 1526, 2526, true},
      {"a miter join runs out to its tip", 1527, 1573, true},
  };
  for (const Probe& p : probes) EXPECT_EQ(black(p.x, p.y), p.black) << p.what << " at " << p.x << "," << p.y;

  // The user style 100,50 of a flat pen: dashes of 100 and gaps of 50 from
  // the line's first point.
  std::vector<std::pair<int, int>> runs;  // start, length
  for (int x = 200; x < 1300; ++x) {
    if (!black(x, 3000)) continue;
    if (!runs.empty() && runs.back().first + runs.back().second == x) ++runs.back().second;
    else runs.push_back({x, 1});
  }
  ASSERT_GE(runs.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(runs[i].first, 300 + 150 * int(i), 1) << "dash " << i << " starts";
    EXPECT_NEAR(runs[i].second, 100, 1) << "dash " << i << " is long";
  }
}

}  // namespace

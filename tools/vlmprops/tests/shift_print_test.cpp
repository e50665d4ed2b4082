// The binding margin and the image shift a user sets in their dialogs on the
// Layout page (vlmprops on the build's driver folder, OK) move the page image
// of the next one-page-per-sheet job by the right number of device dots: the
// front side of each sheet by the front values, the back side by the back
// values, in the direction the binding edge gives, typed in millimetres or
// inches. Read back with the page-transform reader against the same job
// printed before the change.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "props_run.h"
#include "testsupport/page_transform.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"

namespace {

using vlmtest::Cell;

// Dots at 600 dpi of a distance in tenths of a millimetre, rounded up as the
// printer's shift is.
double Dots(int tenths) { return double((600 * tenths + 253) / 254); }

class ShiftPrint : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }

  // Runs the user's actions on the document sheet; its printed output.
  std::string Props(const std::string& script) {
    return vlmtest::RunVlmprops(root_.path(), dir_.file("script.txt"), script);
  }

  // Two numbered pages as an application prints them; where each page's
  // drawing lands.
  std::vector<Cell> PrintTwoPages() {
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile("document Shift\npage\nrect 1000 100 1100 200\npage\nrect 1000 100 1100 200\n",
                                       &job, &error))
        << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    std::vector<Cell> pages;
    for (const vlmtest::Sheet& sheet :
         vlmtest::ImposedSheets(vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end())).ops))
      for (const Cell& c : sheet.cells)
        if (c.hasCursor || c.hasBox) pages.push_back(c);
    return pages;
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;
  vlmprint::HostOptions options_;
};

struct Row {
  const char* name;
  bool twoSided;
  const char* script;  // on the Layout page
  const char* stored;  // a field the sheet reports as stored
  double frontX, frontY, backX, backY;
};

const Row kRows[] = {
    {"LeftEdgeMm", true,
     "select 1046 Long edge (left)\nclick 1288\nclick 1052\nclick 1240\nclick 1423\ntype 1362 10\ntype 1365 12\nok\nok\n",
     "nBindingDown 12\n", Dots(100), 0, -Dots(120), 0},
    {"RightEdgeInchBackAsFront", true,
     "select 1046 Long edge (right)\nclick 1288\nclick 1052\nclick 1241\ntype 1362 0.50\nok\nok\n",
     "nBindingUp_Inch 50\n", -Dots(130), 0, Dots(130), 0},
    {"OneSidedTopEdgeMm", false,
     "select 1046 Short edge (top)\nclick 1288\nclick 1052\nclick 1240\ntype 1362 5\nok\nok\n", "nBindingUp 5\n", 0,
     Dots(50), 0, Dots(50)},
    {"ImageShiftMm", true,
     "click 1291\nclick 1212\nclick 1240\ntype 1258 12.7\ntype 1269 -3.5\ntype 1265 -5\ntype 1363 2\nok\nok\n",
     "nFrontImgShiftX 127\n", Dots(127), Dots(35), -Dots(50), -Dots(20)},
    {"ImageShiftInch", true, "click 1291\nclick 1212\nclick 1241\ntype 1258 0.50\ntype 1363 -0.10\nok\nok\n",
     "nFrontImgShiftX_Inch 50\n", Dots(127), 0, 0, Dots(25)},
};

class ShiftRow : public ShiftPrint, public ::testing::WithParamInterface<Row> {};

TEST_P(ShiftRow, MovesThePrintedPage) {
  const Row& row = GetParam();
  const std::string layout = row.twoSided ? "tab Layout\nselect 1286 2-sided\n" : "tab Layout\n";
  EXPECT_NE(Props(layout + "ok\n").find("result ok\n"), std::string::npos);
  const std::vector<Cell> plain = PrintTwoPages();
  const std::string out = Props(layout + row.script);
  EXPECT_NE(out.find("result ok\n"), std::string::npos) << out;
  EXPECT_NE(out.find(row.stored), std::string::npos) << out;
  const std::vector<Cell> moved = PrintTwoPages();
  ASSERT_EQ(plain.size(), 2u);
  ASSERT_EQ(moved.size(), 2u);
  const double want[2][2] = {{row.frontX, row.frontY}, {row.backX, row.backY}};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(moved[i].originX - plain[i].originX, want[i][0], 0.5) << "page " << i + 1;
    EXPECT_NEAR(moved[i].originY - plain[i].originY, want[i][1], 0.5) << "page " << i + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(EdgesSidesUnits, ShiftRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace

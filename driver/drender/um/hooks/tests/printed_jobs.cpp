// The clips and colours of drawing hooks in whole jobs, printed by vlmprint's
// host through the build's driver folder with `-s` settings and read back
// operator by operator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "pclxl/xlwriter.h"
#include "testing/model_fixture.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/png_file.h"
#include "testsupport/sysroot.h"

namespace {

namespace fs = std::filesystem;

class PrintedJob : public ::testing::Test {
 protected:
  // Prints `body` (job file lines) with the settings as `-s KEY=VALUE`.
  pxl::Job Print(const std::vector<std::string>& settings, const std::string& body,
                 const std::string& driverFolder = VLM_TEST_DRIVER_DIR) {
    vlmprint::HostOptions options;
    // The printer's driver comes from the folder of each job.
    options.driverFolder = driverFolder;
    options.installDriver = true;
    std::string error;
    for (const std::string& s : settings) {
      vlmprint::Setting setting;
      EXPECT_TRUE(vlmprint::ParseSettingArgument(s, &setting, &error)) << error;
      options.settings.push_back(setting);
    }
    EXPECT_TRUE(vlmprint::EnsurePrinter(options, &error)) << error;
    vlmprint::JobFile job;
    EXPECT_TRUE(vlmprint::ParseJobFile(body, &job, &error)) << error;
    EXPECT_TRUE(vlmprint::LoadJobImages(&job, dir_.path(), &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options, job, &result, &error)) << error;
    return vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir dir_;  // the job's images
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
      // 2-up: each page fills its cell of the A3 sheet, which holds the
      // Letter page's printable area.
      {"2-up Letter on A3, fitted: the page's cell",
       {"paper=Letter", "nOutPaperSize=8", "bScaleAuto=1", "bNup=1", "nNup=1", "bNupBorder_ui=0"},
       printable("4902", "6402")},
      // Letter fits A3 at 139 percent (6818 / 4902, 9722 / 6402: 139, 152):
      // the manual zoom of 100 percent is 100 / 139 of the fit (71), and the
      // cell holds the page's area over it.
      {"2-up Letter on A3 at 100 percent: the page's area over the zoom of the fit",
       {"paper=Letter", "nOutPaperSize=8", "bScaleAuto=0", "nScale=100", "bNup=1", "nNup=1", "bNupBorder_ui=0"},
       printable("6904", "9016")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ClipsOf(FirstPage(Print(row.settings, body))), row.clips);
  }
}

// The pixel values of the page's first image.
std::set<int> GreyLevelsOfFirstImage(const pxl::Job& job) {
  for (size_t i = 0; i < job.ops.size(); ++i) {
    if (NameOf(job.ops[i]) != "BeginImage") continue;
    const pxl::Image image = vlmtest::ReadImage(job, i);
    EXPECT_EQ(image.components, 1);
    EXPECT_EQ(image.bitsPerPixel, 8);
    return std::set<int>(image.pixels.begin(), image.pixels.end());
  }
  ADD_FAILURE() << "no image";
  return {};
}

// A copy of the driver folder whose model prints with black only (the
// sample, a monochrome printer, offers no such choice) and, with `type1`,
// has the overlay dialog of type 1 (the sample's is type 2).
std::string BlackOnlyFolder(const vlmtest::TempDir& folder, bool type1) {
  for (const auto& e : fs::directory_iterator(VLM_TEST_DRIVER_DIR))
    if (e.is_regular_file()) fs::copy_file(e.path(), fs::path(folder.path()) / e.path().filename());
  const std::string models = std::string(VLM_TEST_SOURCE_DIR) + "/models/qx380-2/";
  std::ifstream in(models + "switches.vpds");
  std::string switches((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::pair<std::string, std::string>> edits = {{"PrintWithBlack = Disable", "PrintWithBlack = Driver"}};
  if (type1) edits.push_back({"Overlay_DlgType = SoftAndPrinter2Overlay", "Overlay_DlgType = SoftOverlay"});
  for (const auto& [from, to] : edits) {
    const size_t at = switches.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) switches.replace(at, from.size(), to);
  }
  std::ifstream modelIn(models + "model.vpds");
  std::string model((std::istreambuf_iterator<char>(modelIn)), {});
  const std::string include = "include \"switches.vpds\"\n";
  const size_t line = model.find(include);
  EXPECT_NE(line, std::string::npos);
  if (line != std::string::npos) model.replace(line, include.size(), switches + "\n");
  fs::remove(fs::path(folder.path()) / "VLMDRVXD.VPD");
  drvtest::CompileModel(folder, model, "model.vpds", false);
  return folder.path();
}

// A gradient is drawn as a form: black-only output turns it into black and
// white, unless the job draws an overlay form, which keeps its shades. The
// overlay fields that count are those of the model's overlay dialog.
TEST_F(PrintedJob, BlackOnlyGradientsFollowTheModelsOverlayDialog) {
  const std::string body = "page\ngradient h 100 100 1100 300 #000000 #FFFFFF\n";
  vlmtest::TempDir type1, type2;
  const std::string type1Folder = BlackOnlyFolder(type1, true);
  const std::string type2Folder = BlackOnlyFolder(type2, false);
  struct Row {
    const char* name;
    bool type1;
    std::vector<std::string> settings;
    bool binary;  // black and white only; else a grey ramp
  } rows[] = {
      {"black-only", false, {"bPrintBlack=1"}, true},
      {"shades without black-only", false, {"bPrintBlack=0"}, false},
      {"type 2 leaves the type-1 overlay field alone", false, {"bPrintBlack=1", "bOverlay=1"}, true},
      {"type 2 leaves the type-1 form field alone", false, {"bPrintBlack=1", "bCreateForm=1"}, true},
      {"type 1 keeps an overlay's shades", true, {"bPrintBlack=1", "bOverlay=1"}, false},
      {"type 1 ignores the type-2 switch", true, {"bPrintBlack=1", "nOverlay_Switch_op=4"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::set<int> levels = GreyLevelsOfFirstImage(
        Print(row.settings, body, row.type1 ? type1Folder : type2Folder));
    if (row.binary) {
      // The ramp's lighter end may stay below white: all black then.
      ASSERT_FALSE(levels.empty());
      EXPECT_EQ(*levels.begin(), 0);
      for (int level : levels) EXPECT_TRUE(level == 0 || level == 255) << level;
    } else {
      EXPECT_GT(levels.size(), 16u);
    }
  }
}

// A clip that stays is sent once: the calls under one clip region carry one
// clip id, and a call with the id and the bounds of the clip sent last sends
// no clip. A clip set again (a new region), or a call the clip cuts to other
// bounds, sends it anew.
TEST_F(PrintedJob, AnUnchangedClipIsSentOnce) {
  // A grey picture of 200 x 200 pixels: drawn at (200, 200) the clip cuts it
  // as it cuts the fill.
  ASSERT_TRUE(vlmtest::WriteRgbPng(dir_.file("pic.png"), 200, 200, [](uint32_t, uint8_t* rgb) {
    for (int i = 0; i < 600; ++i) rgb[i] = 128;
  }));
  const std::string clip = "clip rect 100 100 300 300\n", fill = "patblt 200 200 400 400 patcopy\n";
  const std::string head = "image pic pic.png\npage\nbrush solid #000000\n" + clip;
  const std::vector<std::string> once{"SetClipToPage", "SetClipRectangle 200 200 300 300"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  // 4-up: the cell's box and the printable area with each clip.
  const std::string cell = " 0 0 4902 6402";
  const std::vector<std::string> inCell{"SetClipRectangle" + cell,           "RectanglePath" + cell,
                                        "SetClipIntersect",                  "SetClipRectangle 200 200 300 300",
                                        "RectanglePath" + cell,              "SetClipIntersect"};
  struct Row {
    const char* name;
    std::vector<std::string> settings;
    std::string body;
    std::vector<std::string> clips;
  } rows[] = {
      {"two fills under one clip", {}, head + fill + fill, once},
      {"two pictures under one clip", {}, head + "copybits pic 200 200\ncopybits pic 200 200\n", once},
      {"a fill and a picture under one clip", {}, head + fill + "copybits pic 200 200\n", once},
      {"two fills 4-up", {"bNup=1", "nNup=2", "bNupBorder_ui=0"}, head + fill + fill, inCell},
      {"the clip set again between them", {}, head + fill + clip + fill, twice},
      {"the second fill cut to other bounds", {}, head + fill + "patblt 250 250 400 400 patcopy\n" + fill,
       {"SetClipToPage", "SetClipRectangle 200 200 300 300", "SetClipToPage", "SetClipRectangle 250 250 300 300",
        "SetClipToPage", "SetClipRectangle 200 200 300 300"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ClipsOf(FirstPage(Print(row.settings, row.body))), row.clips);
  }
}

}  // namespace

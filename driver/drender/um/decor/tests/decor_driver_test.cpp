// Page decorations through the real rendering core and the sample model:
// copy protect tiled once per page in its phase, none on separator pages,
// and the stream defined once per document; a job captured as an overlay
// form and printed under the pages of the next jobs, in the cells of N-up
// sheets and booklets and on transparencies.
#include <gtest/gtest.h>
#include <vlmplat/commdlg.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "testsupport/page_transform.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/shared_watermarks.h"
#include "testsupport/sysroot.h"

namespace {

class DecoratedJob : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }
  pxl::Job Print(const std::string& settings, int pages) { return vlmtest::ReadJob(PrintBytes(settings, pages)); }
  std::vector<uint8_t> PrintBytes(const std::string& settings, int pages) {
    std::string text = settings;
    for (int k = 1; k <= pages; ++k) text += "page\nrect 1000 100 1100 150\n";
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile(text, &job, &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    return std::vector<uint8_t>(result.bytes.begin(), result.bytes.end());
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

size_t CountOf(const pxl::Job& job, const std::string& operation) {
  size_t count = 0;
  for (const pxl::Op& op : job.ops) {
    const char* name = pxl::OperatorName(op.opcode);
    if (name && name == operation) ++count;
  }
  return count;
}
size_t PaintsOf(const pxl::Job& job) { return CountOf(job, "PaintPath"); }

// The notes the driver wrote to the debugger output since `from`.
std::string NotesSince(DWORD from) {
  std::string notes;
  for (DWORD i = from; i < VlmDebugOutputCount(); ++i) {
    WCHAR line[512] = {};
    VlmGetDebugOutput(i, line, 512);
    for (const WCHAR* c = line; *c; ++c) notes += *c < 0x80 ? char(*c) : '?';
  }
  return notes;
}

// The glyph data the job downloads.
std::vector<uint8_t> GlyphsOf(const pxl::Job& job) {
  std::vector<uint8_t> glyphs;
  for (const pxl::Op& op : job.ops)
    if (const char* name = pxl::OperatorName(op.opcode); name && std::string(name) == "ReadChar")
      glyphs.insert(glyphs.end(), op.data.begin(), op.data.end());
  return glyphs;
}

// The text watermark reaches the core as GDI drawing of the printer-interface
// library at each page's end: its text as text in a downloaded font, its
// frames as paths; one it cannot draw leaves the pages plain and says why.
TEST_F(DecoratedJob, TiledWatermarkDrawnOnEveryPageAndBadOnesLeavePagesPlain) {
  ASSERT_TRUE(vlmtest::ListNoSharedWatermarks(options_.printer));  // the jobs' own records print
  const std::string watermark =
      "set bWmk 1\nset WmkInfo.wSize 48\nset WmkInfo.nAngle 30\nset WmkInfo.bMultiStamp 1\nset WmkInfo.wFrame 3\n"
      "set WmkInfo.szWmkStr DRAFT\n";
  const std::string face = "set WmkInfo.szFontName DejaVu Sans\n";
  const pxl::Job plainJob = Print("set bWmk 0\n", 2);
  const size_t plain = PaintsOf(plainJob);
  EXPECT_EQ(CountOf(plainJob, "Text"), 0u);
  const pxl::Job tiled = Print(watermark + face, 2);
  // Per page at least a dozen copies, each a text and a frame; the font is
  // downloaded once.
  EXPECT_GE(PaintsOf(tiled), plain + 2 * 12);
  EXPECT_GE(CountOf(tiled, "Text"), 2u * 12);
  EXPECT_GT(CountOf(tiled, "ReadFontHeader"), 0u);
  const struct {
    std::string settings;
    const char* note;
  } spoilt[] = {
      // The watermark check refuses the record before anything is drawn.
      {"set WmkInfo.szFontName \"\"\n", "The job's watermark is damaged (font) and is not printed."},
      {"set WmkInfo.szFontName NoSuchFace\n", "not installed as a TrueType font"},
      {face + "set WmkInfo.nAngle 720\n", "The job's watermark is damaged (angle) and is not printed."},
      {face + "set WmkInfo.wSize 20000\n", "The job's watermark is damaged (size) and is not printed."},
  };
  for (const auto& k : spoilt) {
    SCOPED_TRACE(k.settings);
    const DWORD from = VlmDebugOutputCount();
    const pxl::Job job = Print(watermark + k.settings, 2);
    EXPECT_EQ(PaintsOf(job), plain);
    EXPECT_EQ(CountOf(job, "Text"), 0u);
    EXPECT_NE(NotesSince(from).find(k.note), std::string::npos) << NotesSince(from);
  }
}

// A bold watermark in a face with a bold form of its own prints that form's
// glyphs as text; in a face without one it is drawn as outlines.
TEST_F(DecoratedJob, BoldWatermarkPrintsTheFacesBoldFormOrAnOutline) {
  ASSERT_TRUE(vlmtest::ListNoSharedWatermarks(options_.printer));  // the jobs' own records print
  const std::string watermark = "set bWmk 1\nset WmkInfo.szWmkStr DRAFT\nset WmkInfo.wSize 48\n";
  const pxl::Job regular = Print(watermark + "set WmkInfo.szFontName DejaVu Sans\nset WmkInfo.nStyle 1\n", 1);
  const pxl::Job bold = Print(watermark + "set WmkInfo.szFontName DejaVu Sans\nset WmkInfo.nStyle 3\n", 1);
  const pxl::Job outline = Print(watermark + "set WmkInfo.szFontName IPAGothic\nset WmkInfo.nStyle 3\n", 1);
  EXPECT_EQ(CountOf(bold, "Text"), CountOf(regular, "Text"));
  EXPECT_EQ(PaintsOf(bold), PaintsOf(regular));
  EXPECT_FALSE(GlyphsOf(regular).empty());
  EXPECT_NE(GlyphsOf(bold), GlyphsOf(regular));
  // Only the closing blank is text; the watermark's letters are painted paths.
  EXPECT_EQ(CountOf(outline, "Text"), CountOf(regular, "Text") - 1);
  EXPECT_GT(PaintsOf(outline), PaintsOf(regular));
}

// ---- overlay forms ---------------------------------------------------------------------

size_t PageCount(const pxl::Job& job) {
  size_t pages = 0;
  for (const pxl::Op& op : job.ops)
    if (std::string(pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "") == "BeginPage") ++pages;
  return pages;
}

// The bytes a job defines as stream `name` (its own header line included),
// and how often each page executes it.
struct StreamUse {
  std::vector<uint8_t> bytes;
  size_t definitions = 0;
  std::vector<size_t> execsPerPage;
};

StreamUse UseOf(const pxl::Job& job, const std::string& name) {
  StreamUse use;
  bool inside = false;
  for (const pxl::Op& op : job.ops) {
    const std::string op_name = pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "";
    const pxl::Attribute* streamName = op.Find(0x8B);
    const bool named = streamName && streamName->value.Text() == name;
    if (op_name == "BeginStream" && named) {
      inside = true;
      ++use.definitions;
    } else if (op_name == "ReadStream" && inside) {
      use.bytes.insert(use.bytes.end(), op.data.begin(), op.data.end());
    } else if (op_name == "EndStream") {
      inside = false;
    } else if (op_name == "BeginPage") {
      use.execsPerPage.push_back(0);
    } else if (op_name == "ExecStream" && named && !use.execsPerPage.empty()) {
      ++use.execsPerPage.back();
    }
  }
  return use;
}

// Each placement clips the tile to its share of the printable area; the
// tile's own stream must leave that clip alone, or tiles print into the margins.
TEST_F(DecoratedJob, CopyProtectTileLeavesTheClipOfItsPlacement) {
  const pxl::Job job = Print("set bCopyProtect 1\nset bCompositeMethod 1\nset nCPE_CP_Placement 1\n", 1);
  const StreamUse use = UseOf(job, "CP0");
  ASSERT_EQ(use.definitions, 1u);
  const pxl::Job tile = vlmtest::ReadJob(use.bytes);
  const std::vector<std::string> names = vlmtest::OperatorNames(tile);
  ASSERT_FALSE(names.empty());
  for (const char* clip : {"SetClipToPage", "SetClipReplace", "SetClipRectangle", "SetClipIntersect"})
    EXPECT_EQ(std::count(names.begin(), names.end(), clip), 0) << clip;
}

BOOL CALLBACK FindFormName(HWND window, LPARAM found) {
  if (GetDlgCtrlID(window) != 1281) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The user types the form's name into the save dialog.
BOOL TypeLetterhead(HWND dialog, int, void*) {
  HWND edit = nullptr;
  EnumChildWindows(dialog, FindFormName, reinterpret_cast<LPARAM>(&edit));
  if (edit) VlmTypeText(edit, u"Letterhead");
  return FALSE;
}

class OverlayFormJob : public DecoratedJob {
 protected:
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    VlmSetInteractiveHost(TRUE);
    VlmResetFileDialogs();
  }
  std::string Capture(int pages) {
    VlmQueueFileDialogAnswer(vlmtest::U16(form_).c_str());
    capture_ = PrintBytes("set nOverlay_Switch_op 1\n", pages);
    return form_;
  }
  vlmtest::TempDir dir_;
  std::string form_ = dir_.file("letterhead.VFO");
  std::vector<uint8_t> capture_;
};

TEST_F(OverlayFormJob, CapturedPagePrintsUnderEachPageOfTheNextJob) {
  VlmSetModalScript(TypeLetterhead, nullptr);
  Capture(2);
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_TRUE(capture_.empty());  // the form is the job's only result
  std::ifstream in(form_, std::ios::binary);
  ASSERT_TRUE(in) << "no form file";
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(file.size(), 224u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "VFO1");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 16)), "Letterhead");

  pxl::Job job = Print("set nOverlay_Switch_op 2\nset nFormListPos 0\n", 3);
  StreamUse use = UseOf(job, "O0");
  EXPECT_EQ(use.definitions, 1u);
  const std::string header = ") HP-PCL XL;2;1\n";
  ASSERT_EQ(use.bytes.size(), header.size() + file.size() - 224);
  EXPECT_EQ(std::string(use.bytes.begin(), use.bytes.begin() + header.size()), header);
  EXPECT_TRUE(std::equal(file.begin() + 224, file.end(), use.bytes.begin() + header.size()));
  EXPECT_EQ(use.execsPerPage, (std::vector<size_t>{1, 1, 1}));

  // The first page only.
  use = UseOf(Print("set nOverlay_Switch_op 2\nset nFormListPos 0\nset nOverlay 3\n", 3), "O0");
  EXPECT_EQ(use.execsPerPage, (std::vector<size_t>{1, 0, 0}));
}

// Where the form and the pages land on imposed sheets: one record per
// transform in effect where drawing resumed (the form's own, then the page's).
struct Landing {
  double x, y, scale;
  int angle;
  bool form;
};

std::vector<Landing> Landings(const pxl::Job& job) {
  std::vector<Landing> out;
  for (const vlmtest::Sheet& sheet : vlmtest::ImposedSheets(job.ops))
    for (const vlmtest::Cell& c : sheet.cells)
      out.push_back({c.originX, c.originY, c.scale, c.angle,
                     std::find(c.streams.begin(), c.streams.end(), "O0") != c.streams.end()});
  return out;
}

bool SamePlace(const Landing& a, const Landing& b) {
  return std::abs(a.x - b.x) < 0.5 && std::abs(a.y - b.y) < 0.5 && std::abs(a.scale - b.scale) < 1e-6 &&
         a.angle == b.angle;
}

// Under an imposed page the form shrinks and turns with it into its cell;
// over the page it follows the page the same way. Placeholders of a booklet
// stay blank.
TEST_F(OverlayFormJob, FormsTakeTheCellsOfNupAndBookletPages) {
  Capture(1);
  const std::string form = "set nOverlay_Switch_op 2\nset nFormListPos 0\n";
  struct Row {
    const char* name;
    std::string imposition;
    int pages;
    size_t forms;
  } rows[] = {
      {"4-up", "set bNup 1\nset nNup 2\n", 4, 4},
      {"2-up turned", "set bNup 1\nset nNup 1\n", 3, 3},
      {"booklet", "set nDuplex 3\n", 5, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<Landing> plain = Landings(Print(row.imposition, row.pages));
    ASSERT_EQ(plain.size(), static_cast<size_t>(row.pages));
    // Under the page: the form's record is the cell's, the page draws on in it.
    const std::vector<Landing> under = Landings(Print(form + row.imposition, row.pages));
    ASSERT_EQ(under.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
      EXPECT_TRUE(under[i].form) << i;
      EXPECT_TRUE(SamePlace(under[i], plain[i])) << i << ": " << under[i].x << "," << under[i].y;
    }
    // Over the page: each page's record is followed by its form's.
    const std::vector<Landing> over = Landings(Print(form + "set nFormLaying 1\n" + row.imposition, row.pages));
    ASSERT_EQ(over.size(), 2 * plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
      EXPECT_FALSE(over[2 * i].form);
      EXPECT_TRUE(over[2 * i + 1].form);
      EXPECT_TRUE(SamePlace(over[2 * i + 1], plain[i])) << i;
    }
  }
}

// Imposed pages are numbered by the sides they are printed on: every cell
// of the first 4-up sheet is "the first page".
TEST_F(OverlayFormJob, ImposedPagesTakeTheNumberOfTheirSheet) {
  Capture(1);
  const StreamUse use =
      UseOf(Print("set nOverlay_Switch_op 2\nset nFormListPos 0\nset nOverlay 3\nset bNup 1\nset nNup 2\n", 6), "O0");
  EXPECT_EQ(use.execsPerPage, (std::vector<size_t>{4, 0}));
}

// A transparency carries its page's form, and so does the interleave sheet
// that repeats the page; the interleave sheets do not count as pages.
TEST_F(OverlayFormJob, TransparenciesAndTheirInterleaveCopiesCarryTheForm) {
  Capture(1);
  const std::string form = "set nOverlay_Switch_op 2\nset nFormListPos 0\nset bOHP 1\n";
  struct Row {
    int mode;
    int overlayPages;
    std::vector<size_t> execs;  // per printed sheet: page 1, its interleave, page 2, ...
  } rows[] = {
      {2, 2, {1, 1, 1, 1, 1, 1}},  // every page; the copies repeat it
      {1, 2, {1, 0, 1, 0, 1, 0}},  // blank interleave sheets stay blank
      {2, 4, {0, 0, 1, 1, 0, 0}},  // even pages: the second transparency
      {2, 3, {1, 1, 0, 0, 0, 0}},  // the first page only
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mode * 10 + row.overlayPages);
    const StreamUse use = UseOf(Print(form + "set nOHPMode " + std::to_string(row.mode) + "\nset nOverlay " +
                                          std::to_string(row.overlayPages) + "\n",
                                      3),
                                "O0");
    EXPECT_EQ(use.execsPerPage, row.execs);
  }
}

TEST_F(OverlayFormJob, ACaptureThatIsNotSavedPrintsOnlyWhenNobodyWasAsked) {
  // Cancelled: nothing is printed and no file is made.
  VlmQueueFileDialogAnswer(nullptr);
  EXPECT_TRUE(PrintBytes("set nOverlay_Switch_op 1\n", 2).empty());
  EXPECT_FALSE(std::ifstream(form_).good());
  // Nobody to ask: the captured job prints as it is.
  VlmSetInteractiveHost(FALSE);
  EXPECT_EQ(PageCount(Print("set nOverlay_Switch_op 1\n", 2)), 2u);
  VlmSetInteractiveHost(TRUE);
  // The form cannot be written where the user chose: the job fails saying
  // why, and nothing prints as if the form were saved.
  const std::string missing = dir_.file("missing/folder.VFO");
  VlmQueueFileDialogAnswer(vlmtest::U16(missing).c_str());
  vlmprint::JobFile job;
  std::string error;
  ASSERT_TRUE(vlmprint::ParseJobFile("set nOverlay_Switch_op 1\npage\nrect 1000 100 1100 150\n", &job, &error))
      << error;
  vlmprint::JobResult result;
  EXPECT_FALSE(vlmprint::PrintJob(options_, job, &result, &error));
  EXPECT_NE(error.find("could not be saved as " + missing + ": the folder does not exist"), std::string::npos)
      << error;
  EXPECT_TRUE(result.bytes.empty());
}

TEST_F(OverlayFormJob, ABrokenFormRefusesTheJobAtItsStart) {
  Capture(1);
  std::ofstream(form_, std::ios::binary | std::ios::trunc) << "VFO1";
  vlmprint::JobFile job;
  std::string error;
  ASSERT_TRUE(vlmprint::ParseJobFile("set nOverlay_Switch_op 2\nset nFormListPos 0\npage\n", &job, &error)) << error;
  vlmprint::JobResult result;
  VlmResetMessageBoxes();
  vlmprint::PrintJob(options_, job, &result, &error);
  EXPECT_TRUE(result.bytes.empty());
  EXPECT_GE(VlmMessageBoxCount(), 1u);  // the user is told why
}

}  // namespace

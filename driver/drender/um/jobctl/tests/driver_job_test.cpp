// Whole jobs through the real VLMDRVXX.DLL, driven by vlmprint's host the way
// the graphics engine drives the hooks, and read back through the readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/pjl_reader.h"
#include "testsupport/sysroot.h"

namespace {

std::vector<std::string> Names(const std::vector<pxl::Op>& ops) {
  std::vector<std::string> names;
  for (const pxl::Op& op : ops) names.push_back(pxl::OperatorName(op.opcode) ? pxl::OperatorName(op.opcode) : "?");
  return names;
}

class DriverJob : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }
  std::vector<uint8_t> Print(const std::string& text, bool expectOk = true) {
    vlmprint::JobFile job;
    std::string error;
    EXPECT_TRUE(vlmprint::ParseJobFile(text, &job, &error)) << error;
    vlmprint::JobResult result;
    EXPECT_EQ(vlmprint::PrintJob(options_, job, &result, &error), expectOk) << error;
    return std::vector<uint8_t>(result.bytes.begin(), result.bytes.end());
  }

  vlmtest::TempSysRoot root_;
  vlmprint::HostOptions options_;
};

// PJL header, stream header, session, data source, the page, the closing and
// the PJL trailer, in this order.
TEST_F(DriverJob, OnePageJobFrame) {
  std::vector<uint8_t> bytes = Print("document Frame\npage\n");
  pxl::Job job = vlmtest::ReadJob(bytes);

  pjlread::Block head = pjlread::Read(job.pjlHead);
  ASSERT_TRUE(head.ok) << head.error;
  EXPECT_EQ(head.uelCount, 1u);
  ASSERT_FALSE(head.commands.empty());
  EXPECT_EQ(head.commands.front().verb, "JOB");
  EXPECT_TRUE(head.enteredLanguage);
  EXPECT_EQ(head.language, "PCLXL");
  EXPECT_EQ(pjlread::Settings(head)["JOBNAME"], "Frame");

  EXPECT_EQ(job.header, ") HP-PCL XL;2;1;");
  const std::vector<std::string> expected = {"BeginSession", "OpenDataSource", "BeginPage", "SetPageOrigin",
                                             "EndPage",      "CloseDataSource", "EndSession"};
  EXPECT_EQ(Names(job.ops), expected);
  EXPECT_EQ(job.ops[0].Int(0x89), 600);  // UnitsPerMeasure at the job resolution
  EXPECT_NE(job.ops[2].Find(0x28), nullptr);  // Orientation on every BeginPage
  EXPECT_EQ(job.ops[4].Int(0x31), 1);         // PageCopies

  pjlread::Block tail = pjlread::Read(job.pjlTail);
  ASSERT_TRUE(tail.ok) << tail.error;
  ASSERT_FALSE(tail.commands.empty());
  EXPECT_EQ(tail.commands.back().verb, "EOJ");
}

// A document without pages writes nothing; an aborted one no trailer.
TEST_F(DriverJob, EmptyAndAbortedDocuments) {
  EXPECT_TRUE(Print("document Empty\n").empty());
  std::vector<uint8_t> aborted = Print("document Aborted\npage 2\nabort\n");
  std::string text(aborted.begin(), aborted.end());
  EXPECT_EQ(text.find("@PJL EOJ"), std::string::npos);
}

// Settings changed between pages reach the pages after the change
// (DrvResetPDEV), and the job keeps one session.
TEST_F(DriverJob, SettingsChangeBetweenPages) {
  pxl::Job job = vlmtest::ReadJob(Print(
      "set paper A4\npage\nset orientation landscape\npage\nset paper A5\nset orientation portrait\npage\n"));
  std::vector<std::string> orientation, size;
  for (const pxl::Op& op : job.ops) {
    if (op.opcode != 0x43) continue;
    orientation.push_back(std::to_string(op.Int(0x28)));
    const pxl::Attribute* custom = op.Find(0x2F);
    size.push_back(custom ? std::to_string(custom->value.ints[0]) + "x" + std::to_string(custom->value.ints[1])
                          : "named " + std::to_string(op.Int(0x25)));
  }
  EXPECT_EQ(orientation, (std::vector<std::string>{"0", "1", "0"}));
  // The sample model names A4 (eA4Paper, 2) and A5 (eA5Paper, 16) in its BeginPage section.
  EXPECT_EQ(size, (std::vector<std::string>{"named 2", "named 2", "named 16"}));
  std::vector<std::string> names = Names(job.ops);
  EXPECT_EQ(std::count(names.begin(), names.end(), "BeginSession"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "EndPage"), 3);
}

// The bytes of a job with its identifier blanked: every job has its own.
std::vector<uint8_t> WithoutJobId(std::vector<uint8_t> bytes) {
  static const std::string key = "DRIVERJOBID=\"";
  auto at = std::search(bytes.begin(), bytes.end(), key.begin(), key.end());
  if (at != bytes.end()) std::fill_n(at + key.size(), 26, uint8_t('-'));
  return bytes;
}

// Two jobs on two threads of one process give the bytes each gives alone.
TEST_F(DriverJob, TwoThreadsSameBytesAsAlone) {
  const std::string jobs[2] = {
      "document First\nuser alice\nset duplex long\nset copies 2\npage 3\n",
      "document Second\nset paper A4\nset orientation landscape\npage 2\nset orientation portrait\npage 2\n",
  };
  std::vector<uint8_t> alone[2] = {WithoutJobId(Print(jobs[0])), WithoutJobId(Print(jobs[1]))};
  ASSERT_FALSE(alone[0].empty());
  ASSERT_NE(alone[0], alone[1]);
  for (int round = 0; round < 3; ++round) {
    std::vector<uint8_t> together[2];
    std::string errors[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
      threads[i] = std::thread([&, i] {
        vlmprint::JobFile job;
        vlmprint::JobResult result;
        if (vlmprint::ParseJobFile(jobs[i], &job, &errors[i]) && vlmprint::PrintJob(options_, job, &result, &errors[i]))
          together[i] = WithoutJobId(result.bytes);
      });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(errors[i].empty()) << errors[i];
      EXPECT_EQ(together[i], alone[i]) << "job " << i << " round " << round;
    }
  }
}

// The glyph data of glyph `index` in a TrueType file (its 'loca' and 'glyf').
std::vector<uint8_t> GlyphBytes(const std::vector<uint8_t>& file, int index) {
  auto u16 = [&](size_t at) -> uint32_t { return at + 2 <= file.size() ? file[at] << 8 | file[at + 1] : 0; };
  auto u32 = [&](size_t at) -> uint32_t { return u16(at) << 16 | u16(at + 2); };
  uint32_t head = 0, loca = 0, glyf = 0;
  for (uint32_t i = 0, n = u16(4); i < n && 12 + 16 * size_t(i + 1) <= file.size(); ++i) {
    const size_t entry = 12 + 16 * size_t(i);
    const std::string tag(file.begin() + long(entry), file.begin() + long(entry) + 4);
    if (tag == "head") head = u32(entry + 8);
    if (tag == "loca") loca = u32(entry + 8);
    if (tag == "glyf") glyf = u32(entry + 8);
  }
  const bool longOffsets = u16(head + 50) != 0;
  const uint32_t from = longOffsets ? u32(loca + 4 * size_t(index)) : 2 * u16(loca + 2 * size_t(index));
  const uint32_t to = longOffsets ? u32(loca + 4 * size_t(index) + 4) : 2 * u16(loca + 2 * size_t(index) + 2);
  if (glyf == 0 || to < from || glyf + size_t(to) > file.size()) return {};
  return std::vector<uint8_t>(file.begin() + long(glyf + from), file.begin() + long(glyf + to));
}

// The default character of a downloaded TrueType font (code 0xFFFF, the one
// the printer shows for a code the download lacks) is the font's missing-
// glyph shape: glyph ID 0 with glyph 0's outline, as plain and as glyph-index
// text.
TEST_F(DriverJob, DefaultCharacterOfADownloadIsGlyphZero) {
  const std::vector<uint8_t> face = vlmtest::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_FALSE(face.empty());
  const std::vector<uint8_t> notdef = GlyphBytes(face, 0);
  ASSERT_FALSE(notdef.empty());
  pxl::Job job = vlmtest::ReadJob(Print("page\nfont \"DejaVu Sans\" 100\ntext 300 300 Hello\n"));
  int defaults = 0;
  for (const pxl::Op& op : job.ops) {
    if (op.opcode != 0x53 || op.Int(0xA2) != 0xFFFF) continue;  // ReadChar of the default character
    ASSERT_GE(op.data.size(), 10u);
    EXPECT_EQ(op.data[8] << 8 | op.data[9], 0);  // glyph ID
    EXPECT_EQ(std::vector<uint8_t>(op.data.begin() + 10, op.data.end()), notdef);
    ++defaults;
  }
  EXPECT_EQ(defaults, 1);
}

// A figure of lines and Beziers drawn in separate calls is one subpath: one
// SetCursor where it starts, whatever the calls it took; a move starts the
// next. Two nested circles filled either way keep their ring or their disc.
TEST_F(DriverJob, BezierFigureIsOneSubpath) {
  const std::string circle = "move 3000 2000\nbezier 3000 2552 2552 3000 2000 3000\n"
                             "bezier 1448 3000 1000 2552 1000 2000\nbezier 1000 1448 1448 1000 2000 1000\n"
                             "bezier 2552 1000 3000 1448 3000 2000\nclose\n";
  const std::string inner = "move 2500 2000\nbezier 2500 2276 2276 2500 2000 2500\n"
                            "bezier 1724 2500 1500 2276 1500 2000\nline 1500 1500\nline 2500 1500\nclose\n";
  for (const char* mode : {"alternate", "winding"}) {
    SCOPED_TRACE(mode);
    pxl::Job job = vlmtest::ReadJob(Print(std::string("page\nbrush solid #000000\npen null\nfillmode ") + mode +
                                          "\n" + circle + inner + "fill\n"));
    std::vector<std::string> names = Names(job.ops);
    auto first = std::find(names.begin(), names.end(), "NewPath");
    auto paint = std::find(first, names.end(), "PaintPath");
    ASSERT_NE(paint, names.end());
    std::vector<std::string> path(first, paint);
    path.erase(std::remove_if(path.begin(), path.end(),
                              [](const std::string& n) { return n.find("Bezier") != 0 && n.find("Line") != 0 &&
                                                                n != "SetCursor" && n != "CloseSubPath"; }),
               path.end());
    // Beziers and lines may share an operator; what matters is where the
    // cursor moves and where the subpaths close.
    std::vector<std::string> shape;
    for (const std::string& n : path)
      if (shape.empty() || n != shape.back() || n == "SetCursor" || n == "CloseSubPath") shape.push_back(n);
    const std::vector<std::string> expected = {"SetCursor", "BezierRelPath", "CloseSubPath", "SetCursor",
                                               "BezierRelPath", "LineRelPath", "CloseSubPath"};
    EXPECT_EQ(shape, expected);
  }
}

}  // namespace

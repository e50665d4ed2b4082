// What prints is what was drawn: jobs printed through vlmprint and the real
// driver, their streams painted as a printer paints them (the pens' widths,
// caps, joins and dashes as the stream sets them; downloaded glyphs placed
// by their own records), held against pictures drawn by other means: the
// geometry of the pen the job made, and FreeType's own rendering of each
// glyph from its font file.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "testsupport/page_transform.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/sysroot.h"
#include "testsupport/text_page.h"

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

// ---- glyphs ---------------------------------------------------------------------------------------

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kIpaPGothic[] = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
constexpr char kWenQuanYi[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The text as FreeType renders it from the font file, unhinted, each
// character at the pen position its advance reaches (rounded to a dot as the
// printer DC places them), the baseline at y.
vlmtest::TextPicture Reference(const char* file, int em, const std::u16string& text, int x, int y, int width,
                               int height) {
  vlmtest::TextPicture picture;
  picture.width = width, picture.height = height;
  picture.black.assign(size_t(width) * size_t(height), 0);
  FT_Library ft;
  FT_Face face;
  if (FT_Init_FreeType(&ft) != 0) return picture;
  if (FT_New_Face(ft, file, 0, &face) != 0) {
    ADD_FAILURE() << "cannot open " << file;
    FT_Done_FreeType(ft);
    return picture;
  }
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(em));
  double pen = x;
  for (char16_t c : text) {
    if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
      ADD_FAILURE() << "FreeType cannot render U+" << std::hex << int(c);
      continue;
    }
    const FT_Bitmap& b = face->glyph->bitmap;
    const int left = int(std::lround(pen)) + face->glyph->bitmap_left, top = y - face->glyph->bitmap_top;
    for (unsigned r = 0; r < b.rows; ++r)
      for (unsigned k = 0; k < b.width; ++k)
        if (b.buffer[r * unsigned(b.pitch) + k] >= 128) picture.Set(left + int(k), top + int(r));
    pen += face->glyph->linearHoriAdvance / 65536.0;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
  return picture;
}

struct Ink {
  long count = 0;
  int left = 1 << 30, right = -1;
};
Ink InkOf(const vlmtest::TextPicture& p) {
  Ink ink;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.At(x, y)) ++ink.count, ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
  return ink;
}

// Each character prints where its outline puts it: the simple glyph, the same
// outline built from a component (Greek Epsilon is Latin E placed), accented
// letters of components (one of them in code page 1252), ideographs of a
// collection's composites, and ideographs in a Western face that lacks them
// (drawn in the linked Japanese face, as the display shows them).
TEST_F(PrintedPage, GlyphsPrintWhereTheirOutlinesPutThem) {
  struct Case {
    const char* name;
    const char* face;
    int em;
    std::u16string text;
    const char* file;  // where the printed glyphs come from
  } cases[] = {
      {"Latin E, a simple glyph", "\"DejaVu Sans\"", 400, u"E", kDejaVu},
      {"Greek Epsilon, E as a component", "\"DejaVu Sans\"", 400, u"\u0395", kDejaVu},
      {"Cyrillic a", "\"DejaVu Sans\"", 400, u"\u0430", kDejaVu},
      {"o with double acute", "\"DejaVu Sans\"", 400, u"\u0151", kDejaVu},
      {"r with caron", "\"DejaVu Sans\"", 400, u"\u0159", kDejaVu},
      {"a with acute, of code page 1252", "\"DejaVu Sans\"", 400, u"\u00E1", kDejaVu},
      {"ideographs of composites", "\"WenQuanYi Micro Hei\"", 400, u"\u8A9E\u6F22\u5B57\u4F53", kWenQuanYi},
      {"ideographs alone in a face without them", "Arial", 300, u"\u6A5F\u5BC6\u6587\u66F8", kIpaPGothic},
  };
  constexpr int kX = 300, kY = 600, kWidth = 2400, kHeight = 800;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string utf8;
    for (char16_t u : c.text) {
      if (u < 0x80) utf8 += char(u);
      else if (u < 0x800) utf8 += char(0xC0 | u >> 6), utf8 += char(0x80 | (u & 0x3F));
      else utf8 += char(0xE0 | u >> 12), utf8 += char(0x80 | ((u >> 6) & 0x3F)), utf8 += char(0x80 | (u & 0x3F));
    }
    const std::vector<pxl::Op> ops = Print("bkmode transparent\nfont " + std::string(c.face) + " " +
                                           std::to_string(c.em) + "\ntext " + std::to_string(kX) + " " +
                                           std::to_string(kY) + " " + utf8 + "\n");
    vlmtest::TextPicture printed;
    std::string error;
    if (!vlmtest::PaintPageText(ops, kWidth, kHeight, &printed, &error)) {
      ADD_FAILURE() << error;
      continue;
    }
    const vlmtest::TextPicture expected = Reference(c.file, c.em, c.text, kX, kY, kWidth, kHeight);
    const Ink got = InkOf(printed), want = InkOf(expected);
    ASSERT_GT(want.count, 1000);
    EXPECT_NEAR(got.left, want.left, 1) << "the ink's left edge";
    EXPECT_NEAR(got.right, want.right, 1) << "the ink's right edge";
    long differ = 0;
    for (size_t i = 0; i < printed.black.size(); ++i) differ += printed.black[i] != expected.black[i];
    EXPECT_LT(differ, want.count / 100) << "pixels printed otherwise than FreeType draws them, of " << want.count;
  }
}

}  // namespace

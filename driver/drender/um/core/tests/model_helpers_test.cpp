// Model helpers and job intake as tables over small records.
#include <gtest/gtest.h>

#include <cstring>

#include "intake/intake.h"
#include "coremodel/model.h"

namespace {

// Calls the model helpers and the job intake functions directly on small hand-filled records,
// without an installed printer or a loaded driver. Structures start zeroed and get only the fields
// a case depends on, so a result can be traced to them. Sheet builds the page records for the
// duplex checks, with sizes in tenths of a millimetre and defaults for output paper and media that
// a row replaces to test those two.
PageSettings Sheet(SHORT paper, SHORT cx, SHORT cy, SHORT out = 357, SHORT media = 257) {
  PageSettings s{};
  s.nPaperSize = paper;
  s.sizPaperCx = cx;
  s.sizPaperCy = cy;
  s.nOutPaperSize = out;
  s.nMediaType = media;
  return s;
}

// The limits are inclusive: 1820 x 2570 passes, while a width of 1819 or a length of 2560 fails.
// With the default output paper the input paper's id is judged; output paper 20 is refused
// although input paper 9 passes.
TEST(ModelHelpers, DuplexableSheet) {
  struct Row {
    const char* name;
    PageSettings sheet;
    BOOL expected;
  } rows[] = {
      {"too short", Sheet(9, 1900, 2560), FALSE},
      {"smallest that fits", Sheet(9, 1820, 2570), TRUE},
      {"narrower than 1820", Sheet(9, 1819, 2970), FALSE},
      {"excluded paper id", Sheet(11, 2100, 2970), FALSE},
      {"excluded media", Sheet(9, 2100, 2970, 357, 270), FALSE},
      {"output paper decides", Sheet(9, 2100, 2970, 20), FALSE},
  };
  for (const Row& r : rows) EXPECT_EQ(Model_IsDuplexableSheet(r.sheet), r.expected) << r.name;
}

TEST(ModelHelpers, Capabilities) {
  DeviceDescription d{};
  d.BookletPrint = 1;
  // The literal pins the number behind kCapBookletPrint, as BookletPrint is the only field set.
  EXPECT_EQ(Model_HasCapability(&d, 9), 1);
  EXPECT_EQ(Model_HasCapability(&d, kCapBookletPrint), 1);
  EXPECT_EQ(Model_HasCapability(&d, kCapOHPPrint), 0);
  OEMDEV o{};
  // A duplex value of 3 is enough by itself, with bNup still 0.
  o.nDuplex = 3;
  EXPECT_TRUE(Model_IsNupOrBookletJob(&d, o));
  o.nDuplex = 2;
  EXPECT_FALSE(Model_IsNupOrBookletJob(&d, o));
  o.bNup = 1;
  o.nNup = 8;  // poster codes are not N-up
  EXPECT_FALSE(Model_IsNupOrBookletJob(&d, o));
  o.nNup = 2;
  EXPECT_TRUE(Model_IsNupOrBookletJob(&d, o));
  // With this setting even paper 11 at 100 x 100 passes, a sheet that the duplexable check
  // refuses.
  d.Dlg_ColorSetting = 3;
  EXPECT_TRUE(Model_CanPrintDuplex(&d, Sheet(11, 100, 100)));
}

TEST(ModelHelpers, UnitsAndAngles) {
  // Rounded to nearest, as 2100 x 600 / 254 is 4960.6; the paper geometry truncates the same
  // quotient to 4960.
  EXPECT_EQ(Core_TenthMmToDots(2100, 600), 4961);
  EXPECT_EQ(Core_GetConfigValue(1), 1024);
  EXPECT_EQ(Core_GetConfigValue(3), 1);
  EXPECT_EQ(Core_GetConfigValue(4), -1);
  // Angles are in tenths of a degree and wrap after 3600. The results are truncated table-like
  // values: 90 degrees gives 999, not 1000.
  struct { LONG t; SHORT sin, cos; } rows[] = {{0, 0, 1000}, {900, 999, 0}, {300, 499, 866}, {3600 + 900, 999, 0}};
  for (auto& r : rows) {
    EXPECT_EQ(Gfx_SinX1000(r.t), r.sin) << r.t;
    EXPECT_EQ(Gfx_CosX1000(r.t), r.cos) << r.t;
  }
  WCHAR out[8];
  Core_CopyPrinterName(out, u"\\\\srv\\Printer,x", 8, 2);
  EXPECT_EQ(std::u16string(out), u"Printer");
  Core_CopyPrinterName(out, u"Name,Port", 8, 1);
  EXPECT_EQ(std::u16string(out), u"Name");
}

TEST(ModelHelpers, StringHelpers) {
  // Appending stops at the buffer's end and keeps the text terminated.
  WCHAR path[8] = u"ab";
  Str_AppendWide(path, u"cd", 8);
  EXPECT_EQ(std::u16string(path), u"abcd");
  // The size is that of the whole buffer, not the space left: ten characters are cut to seven plus
  // the terminator.
  Str_AppendWide(path, u"efghij", 8);
  EXPECT_EQ(std::u16string(path), u"abcdefg");
  // The narrowed text always ends within the buffer, the rest zeroed.
  char narrow[6];
  // The filler shows that the zero after the terminator is written by the call.
  std::memset(narrow, 0x55, sizeof narrow);
  Core_WideToMultiByte(1252, u"Face", narrow, sizeof narrow);
  EXPECT_STREQ(narrow, "Face");
  EXPECT_EQ(narrow[5], 0);
  Core_WideToMultiByte(-1, nullptr, narrow, sizeof narrow);
  EXPECT_STREQ(narrow, "");
  EXPECT_EQ(Str_Compare("TT01Arial", "TT01Arial"), 0);
  EXPECT_LT(Str_Compare("BP", "TT"), 0);
  EXPECT_GT(Str_Compare("TT1", "TT"), 0);
}

TEST(JobIntake, CompressionMap) {
  // Modes 4 and 5 alone keep a quality, and sampling 7 falls back to 0. Modes 1 and 9 have no
  // mapping and give -1.
  struct { BYTE mode, sampling, quality; LONG m, s, q; } rows[] = {
      {0, 0, 90, 0, 0, 0}, {2, 0, 90, 1, 0, 0}, {3, 0, 90, 3, 0, 0}, {4, 0, 90, 2, 2, 90},
      {5, 1, 80, 2, 1, 80}, {4, 7, 80, 2, 0, 80}, {1, 0, 90, -1, 0, 0}, {9, 0, 90, -1, 0, 0}};
  for (auto& r : rows) {
    ImageCompression c = Job_ImageCompression(r.mode, r.sampling, r.quality);
    EXPECT_EQ(c.mode, r.m) << int(r.mode);
    EXPECT_EQ(c.sampling, r.s) << int(r.mode);
    EXPECT_EQ(c.quality, r.q) << int(r.mode);
  }
}

TEST(JobIntake, PaperGeometry) {
  FullDMode dm{};
  dm.oemdev.sizPaper.cx = 2100;
  dm.oemdev.sizPaper.cy = 2970;
  dm.oemdev.nPaperSize = 9;
  dm.oemdev.nResoH = 600;
  dm.oemdev.nResoV = 600;
  DeviceDescription d{};
  d.UserPaperMargins[0] = 42;   // left
  d.UserPaperMargins[1] = 43;   // top
  d.UserPaperMargins[2] = 44;   // right
  d.UserPaperMargins[3] = 45;   // bottom
  // The dot margins for 600 dpi win over the metric ones: 42 tenths would give 99 dots, but 100 is
  // expected.
  d.UserPaperDotMargins[0] = DotMargins{600, 100, 110, 120, 130};
  LONG geo[kGeoCount], second[4] = {1, 1, 1, 1};
  Job_GetPaperGeometry(geo, second, dm, &d, 1);
  EXPECT_EQ(geo[kGeoPaperWDots], 4960);  // 2100 x 600 / 254, truncated
  EXPECT_EQ(geo[kGeoPrintWDots], 4960 - 220);
  EXPECT_EQ(geo[kGeoLeftDots], 100);
  EXPECT_EQ(geo[kGeoTopDots], 110);
  EXPECT_EQ(second[0], 0);
  Job_GetPaperGeometry(geo, second, dm, &d, 2);
  EXPECT_EQ(geo[kGeoPaperW], 2970);
  EXPECT_EQ(geo[kGeoLeftDots], 130);  // landscape, rotation 0: the bottom margin at the left
  EXPECT_EQ(geo[kGeoTopDots], 100);
  // Turned the other way, the top margin comes to the left and the right margin to the top.
  dm.oemdev.bOrient270 = 1;
  Job_GetPaperGeometry(geo, second, dm, &d, 2);
  EXPECT_EQ(geo[kGeoLeftDots], 110);
  EXPECT_EQ(geo[kGeoTopDots], 120);
  // Margins wider than the paper never give a negative printable width.
  d.UserPaperDotMargins[0] = DotMargins{600, 4000, 0, 4000, 0};
  Job_GetPaperGeometry(geo, second, dm, &d, 1);
  // 4960 - 8000 would be -3040, so the width is held at 0.
  EXPECT_EQ(geo[kGeoPrintWDots], 0);
}

}  // namespace

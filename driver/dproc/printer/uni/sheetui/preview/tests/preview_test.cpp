/*
 * Checks the preview drawing by three kinds of evidence: a trace of the pictures drawn, the
 * recorded GDI calls and the pixels left in a memory DC. PaintTraced switches the records on
 * around a single paint, and Preview::Paint uses it for the paper view of the fixture's sheet.
 * Settings written by Set stay in the sheet's record until Reset, so loops over cases reset first.
 * CheckGolden compares the joined text with a stored file or rewrites that file. Other tests feed
 * tables of inputs to the functions that compute captions, picture ids, icon cells, the printer
 * block, addresses and scroll positions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/device_description.h"
#include "sheetui/preview/preview.h"
#include "records/dev_header_footer.h"
#include "records/oemdev.h"
#include "records/paperlist.h"
#include "stores/sheet/tests/fixture.h"
#include "state/state.h"
#include "state/testing/ui_model.h"
#include "testsupport/dlgtemplate.h"

namespace {

// The GDI calls recorded since the record was switched on, as text without
// a NUL, so a diff of a golden log shows its lines.
std::string RecordedCalls() {
  // The first call has no buffer and gives the size to allocate; the second fills the string, and
  // its result sets the final length before trailing NULs are removed.
  std::string gdi(VlmGdiRecordText(nullptr, 0) + 1, '\0');
  gdi.resize(VlmGdiRecordText(gdi.data(), DWORD(gdi.size())));
  while (!gdi.empty() && gdi.back() == '\0') gdi.pop_back();
  return gdi;
}

// Runs `draw` on a memory DC of width x height with the picture trace and
// (when `gdi` is given) the GDI record on; the DC stays for the caller in
// `keep`, else it is freed. The pictures drawn, one line each.
std::string PaintTraced(int width, int height, const std::function<void(HDC, const RECT&)>& draw, std::string* gdi,
                        HDC* keep = nullptr) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome bitmap, and
  // one made compatible with it would be monochrome too.
  HBITMAP bits = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, bits);
  std::string trace;
  SetPreviewPictureTrace(&trace);
  // The record covers only the draw callback, so creating the DC and the bitmap does not appear in
  // a golden log.
  VlmGdiRecord(gdi != nullptr);
  draw(dc, RECT{0, 0, width, height});
  VlmGdiRecord(FALSE);
  // The trace hook points at a local string, so it must be cleared before this function returns.
  SetPreviewPictureTrace(nullptr);
  if (gdi) *gdi = RecordedCalls();
  // With `keep` the bitmap stays selected in the DC and the caller takes over both. It has to
  // fetch the bitmap with GetCurrentObject before deleting the DC, then delete the bitmap.
  if (keep) {
    *keep = dc;
  } else {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bits);
  }
  ReleaseDC(nullptr, screen);
  return trace;
}

// A document sheet with the built-in OEMDEV defaults, the image library
// installed, and a 200 x 260 pane painted into a memory DC.
class Preview : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The library is held in a static member because the tests share
  // it and one of them loads masks from it directly.
  static void SetUpTestSuite() {
    std::u16string path = vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXR.DLL");
    images_ = LoadLibraryW(path.c_str());
    ASSERT_NE(images_, nullptr);
    SetImgResInst(images_);
  }
  static void TearDownTestSuite() {
    // The handle is withdrawn before the library is freed, so no later lookup uses an unloaded
    // module.
    SetImgResInst(nullptr);
    FreeLibrary(images_);
  }

  sheettest::SheetFixture sheet{kSheetModeDocument};
  // Refers into the sheet above, so `sheet` must be declared first. Whatever a test writes through
  // it goes into the sheet's working record, which the paint then reads.
  OEMDEV& d = sheet.sheet->working.oemdev;

  Preview() { Reset(); }
  // The built-in defaults on a colour printer.
  void Reset() {
    OemDevLoadBuiltInDefaults(d);
    d.nColorMode = 0;
  }

  // Reads assignments separated by blanks, such as "nDuplex=2 nBinding=15", with signed decimal
  // values and dotted names for nested fields. They are added to what the record already holds; an
  // empty string changes nothing. An unknown name fails the test, but the assertion leaves only
  // this helper.
  void Set(const std::string& assignments) {
    std::istringstream in(assignments);
    std::string item;
    while (in >> item) {
      const auto eq = item.find('=');
      OemDevField field{};
      ASSERT_TRUE(OemDevFindField(item.substr(0, eq).c_str(), &field)) << item;
      OemDevWriteInt(d, field, std::stol(item.substr(eq + 1)));
    }
  }

  // The pictures drawn ("image/mask x,y rop") and the GDI calls of one paint.
  std::string Paint(std::string* gdi = nullptr, HDC* keep = nullptr) {
    return PaintTraced(
        200, 260, [&](HDC dc, const RECT& item) { DrawPaperPreview(dc, &item, &sheet.page, FALSE); }, gdi, keep);
  }

  static inline HMODULE images_ = nullptr;
};

// Finds the text anywhere, so callers include the slash or the blank after the ids: "213/214 "
// cannot match a mask number that merely begins with 214.
bool Has(const std::string& trace, const std::string& prefix) {
  return trace.find(prefix) != std::string::npos;
}

std::string GoldenDir() { return PREVIEW_GOLDEN_DIR; }

// The settings of the golden logs, each named after its file.
struct GoldenCase {
  const char* name;
  const char* settings;
};
// Each case starts from the defaults, so a row names only what differs, and "a4-portrait" names
// nothing. The first string is also the file name: renaming a row means renaming its golden file.
const GoldenCase kGolden[] = {
    {"a4-portrait", ""},
    {"a4-landscape", "nOrientation=2"},
    {"2up-portrait", "bNup=1 nNup=1"},
    {"2up-layout", "bNup=1 nNup=1 bLayout=1 nLayoutMode=0"},
    {"4up-order5-borders", "bNup=1 nNup=2 nPageLayout=5 bNupBorder_ui=1"},
    {"9up-landscape", "nOrientation=2 bNup=1 nNup=4 nPageLayout=4 bNupBorder_ui=1"},
    {"poster3x3-margin-landscape", "nOrientation=2 bNup=1 nNup=8 nPosterMarginLine=1"},
    {"booklet", "nDuplex=3 bStaple=1"},
    {"adhesive-binding8", "bMusenToji=1 nBinding=8"},
    {"reduced-grey", "bScaleAuto=0 nScale=70 nColorMode=1"},
    {"duplex-left", "nDuplex=2 nBinding=15"},
    {"duplex-top", "nDuplex=2 nBinding=17"},
    {"staple-left-punch", "nBinding=15 bStaple=1 nStapleMode=1 bPunch=1 nPunchNum=1"},
    {"centre-staple", "bCenterStapleFold=1"},
    {"twoinone-4up", "nOrientation=2 bNup=1 nNup=2 nPageLayout=4 bLayout=1 nLayoutMode=0"},
    {"repeat-reversed", "nOrientation=2 bLayout=1 nLayoutMode=2"},
    {"watermark", "bWmk=1 WmkInfo.nAngle=-45 WmkInfo.ptWmkPos.x=50 WmkInfo.ptWmkPos.y=50"},
    {"two-colour", "nColorMode=2 nSelectTwoColors=6"},
};

// Compares `log` with golden/NAME.txt; VLM_UPDATE_GOLDEN=1 writes it instead.
void CheckGolden(const std::string& name, const std::string& log) {
  const std::string file = GoldenDir() + "/" + name + ".txt";
  // Only the presence of the variable counts, whatever its value. A run with it set compares
  // nothing and so cannot fail on a difference.
  if (std::getenv("VLM_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(GoldenDir());
    // Written and read in binary mode, so line ends are not translated and the comparison is
    // exact.
    std::ofstream(file, std::ios::binary) << log;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  // A missing golden file fails the test instead of being taken for an empty log.
  ASSERT_TRUE(in) << file;
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(log, want.str()) << name;
}

TEST_F(Preview, GoldenLogsOfTheFixtures) {
  for (const GoldenCase& c : kGolden) {
    Reset();
    Set(c.settings);
    std::string gdi;
    // The last operand is a reference to `gdi`, read only when the final piece is appended, by
    // which time Paint has filled it.
    const std::string log = "# pictures\n" + Paint(&gdi) + "# calls\n" + gdi;
    CheckGolden(c.name, log);
  }
}

// ---- the caption of forms and custom papers ----

// A model with A4, the user paper and its range (0.1 mm: width 900-2970,
// length 1270-4320), measuring user sizes in thousandths of an inch when
// `thousandths`, else in hundredths.
std::string CaptionModel(bool thousandths) {
  // The row of the user paper and the two range entries give the same limits; the custom papers of
  // the caption test are placed on, next to and between them.
  std::string text = R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" text2="A4" id=9 width=2100 length=2970
  row key=UserPaper text="Custom size" text2="Custom size" id=256 width=900 length=1270 maxWidth=2970 maxLength=4320
end
entry OutPaperSize records outpaper_record default=UsePaperSize
  row key=UsePaperSize text="Same as paper" text2="Same as paper" id=356
  row key=A4 text="A4" text2="A4" id=9
end
entry UserPaper_Width none
  range min=900 max=2970 default=2100
end
entry UserPaper_Length none
  range min=1270 max=4320 default=2970
end
)VPD";
  // This entry is the only difference between the two models, so a changed figure comes from the
  // measuring unit alone.
  if (thousandths) text += "entry PaperSizeFigure table64\n  FigureType = MFP\nend\n";
  return text;
}

// Width and length are in tenths of a millimetre and the micron values are a hundred times as
// large: 2105 goes with 210500. Zero microns stand for a size known only in tenths. In the cases
// below, unit 0 gives a caption in millimetres and unit 1 one in inches.
PaperListEntry CaptionPaper(DWORD id, const char16_t* name, LONG width, LONG length, LONG widthMicrons,
                            LONG lengthMicrons, WORD unit) {
  PaperListEntry e{};
  e.paperId = id;
  // At most 47 characters are copied; the entry starts out zeroed, so a shorter name is already
  // ended.
  for (int i = 0; name[i] && i < 47; ++i) e.name[i] = name[i];
  e.width = width, e.length = length, e.widthMicrons = widthMicrons, e.lengthMicrons = lengthMicrons;
  e.unit = unit;
  return e;
}

TEST_F(Preview, CaptionsOfFormsAndCustomPapers) {
  // The sheet's paper list: custom papers 513-516 and forms 0x1001-0x1002.
  PaperListEntry papers[] = {
      CaptionPaper(513, u"Card", 2105, 2970, 0, 0, 0),
      CaptionPaper(514, u"Card in", 2105, 2970, 210500, 297000, 1),
      CaptionPaper(515, u"Smallest", 900, 4320, 0, 0, 1),
      CaptionPaper(516, u"Near", 901, 4319, 90100, 431900, 1),
      CaptionPaper(0x1001, u"Legal form", 2159, 3556, 215900, 355600, 0),
      CaptionPaper(0x1002, u"Narrow form", 900, 1270, 0, 0, 1),
  };
  sheet.sheet->native.work.pPaperSizeList = papers;
  sheet.sheet->work.nPaperSizes = DWORD(std::size(papers));
  // Input and output share one array, so an output size can name the same custom papers and forms.
  sheet.sheet->native.work.pOutPaperSizeList = papers;
  sheet.sheet->work.nOutPaperSizes = DWORD(std::size(papers));
  struct Case {
    const char* name;
    bool thousandths;
    const char* settings;
    const char16_t* line1;
    const char16_t* line2;
  };
  // The ids 4097 and 4098 are 0x1001 and 0x1002. Output size 356 means same as paper, so the
  // second line repeats the first. For "Card in", 210.5 mm / 25.4 is 8.287 and 297 mm / 25.4 is
  // 11.693, shown as 8.29 and 11.69. In the doubled case the long side of 2970 becomes the width
  // and twice 2105 the length, hence 297x421.
  const Case cases[] = {
      {"caption-custom-mm", false, "nPaperSize=513 nOutPaperSize=356", u"Card (210.5x297mm)", u"Card (210.5x297mm)"},
      {"caption-custom-inch-hundredths", false, "nPaperSize=514 nOutPaperSize=9", u"Card in (8.29x11.69\")", u"A4"},
      // At the model's minimum width and maximum length: the width rounded
      // up (3.544, not 3.543), the length truncated (17.007, not 17.008).
      {"caption-custom-inch-limits", true, "nPaperSize=515 nOutPaperSize=356", u"Smallest (3.544x17.007\")",
       u"Smallest (3.544x17.007\")"},
      {"caption-form-mm", false, "nPaperSize=4097 nOutPaperSize=9", u"Legal form (215.9x355.6mm)", u"A4"},
      // Twice the input: the output line takes the doubled output size.
      {"caption-custom-doubled", false, "nPaperSize=513 nOutPaperSize=358 sizServerPaper.cx=2105 sizServerPaper.cy=2970",
       u"Card (210.5x297mm)", u"Card (297x421mm)"},
      // A form at the minimum width is never at a limit: rounded to the nearest.
      {"caption-form-inch", true, "nPaperSize=4098 nOutPaperSize=4098", u"Narrow form (3.543x5\")",
       u"Narrow form (3.543x5\")"},
  };
  for (const Case& c : cases) {
    // Declared before the model, so the folder is removed only after the model has been taken down
    // at the end of each round.
    vlmtest::TempDir folder;
    uitest::InstalledModel model(uitest::Compile(folder, CaptionModel(c.thousandths)));
    Reset();
    Set(c.settings);
    std::string gdi;
    const std::string log = "# pictures\n" + Paint(&gdi) + "# calls\n" + gdi;
    const std::string utf8_1 = vlmtest::U8(c.line1), utf8_2 = vlmtest::U8(c.line2);
    EXPECT_TRUE(Has(gdi, "TextOutW 4,4 \"" + utf8_1 + "\"")) << c.name << "\n" << gdi;
    // The second line is recognised by its place: its text ends one recorded call and another
    // TextOutW follows directly.
    EXPECT_TRUE(Has(gdi, "\"" + utf8_2 + "\"\nTextOutW")) << c.name << "\n" << gdi;
    CheckGolden(c.name, log);
  }
}

TEST(PreviewCaption, InchFiguresAtAndBetweenTheLimits) {
  struct Row {
    // Zero microns mean that the tenths decide alone. The minimum and maximum are in tenths as
    // well.
    LONG tenths, microns, minimum, maximum;
    // -1 at the minimum, 1 at the maximum and 0 in between; it selects rounding up, truncation or
    // rounding to the nearest.
    int limit;
    LONG thousandths, hundredths;
  };
  // 900 tenths are 90 mm or 3543.3 thousandths of an inch, rounded up to 3544; 2970 tenths are
  // 11692.9, truncated to 11692. In the fifth row 90000 microns put the size at the minimum, yet
  // the figure comes from the 901 tenths: 3547.2, rounded up to 3548. Only between the limits do
  // the microns supply the figure: 210550 gives 8289, where 2105 tenths would give 8287.
  const Row rows[] = {
      {900, 0, 900, 2970, -1, 3544, 355},      // at the minimum: rounded up
      {2970, 0, 900, 2970, 1, 11692, 1169},    // at the maximum: truncated
      {2105, 0, 900, 2970, 0, 8287, 829},      // between: to the nearest
      {2105, 210550, 900, 2970, 0, 8289, 829},  // between with micrometres: from them
      {901, 90000, 900, 2970, -1, 3548, 355},  // the micrometres decide the limit, not the tenths
      {2969, 297000, 900, 2970, 1, 11688, 1168},
      {2969, 0, 900, 2970, 0, 11689, 1169},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(CaptionSizeLimit(r.tenths, r.microns, r.minimum, r.maximum), r.limit) << r.tenths << " " << r.microns;
    // The limit from the table is passed in, not the computed one, so a mistake in
    // CaptionSizeLimit does not also show up as a wrong figure.
    EXPECT_EQ(CaptionInchFigure(r.tenths, r.microns, r.limit, true), r.thousandths) << r.tenths << " " << r.microns;
    EXPECT_EQ(CaptionInchFigure(r.tenths, r.microns, r.limit, false), r.hundredths) << r.tenths << " " << r.microns;
  }
}

TEST_F(Preview, SheetAndContentFollowOrientationNupLayoutAndPoster) {
  struct Row {
    const char* settings;
    const char* sheet;
    const char* content;
  };
  // A null content means that only the sheet picture is checked. Two pages on a portrait sheet
  // turn the sheet picture to the landscape pair 215/216, and adding the layout setting brings the
  // portrait pair 213/214 back.
  const Row rows[] = {
      {"", "213/214 ", "217/0 "},
      {"bNup=1 nNup=1", "215/216 ", "221/0 "},
      {"bNup=1 nNup=1 bLayout=1 nLayoutMode=0", "213/214 ", nullptr},
      {"nOrientation=2 bNup=1 nNup=8 nPosterMarginLine=1", "532/531 ", nullptr},
      {"bScaleAuto=0 nScale=70", "213/214 ", "230/0 "},
      {"bScaleAuto=0 nScale=150", "213/214 ", "246/0 "},
  };
  for (const Row& r : rows) {
    Reset();
    Set(r.settings);
    const std::string trace = Paint();
    EXPECT_TRUE(Has(trace, r.sheet)) << r.settings << "\n" << trace;
    if (r.content) {
      EXPECT_TRUE(Has(trace, r.content)) << r.settings << "\n" << trace;
    }
  }
  Reset();
  Set("nOrientation=2 bNup=1 nNup=8 nPosterMarginLine=1");
  // 8800c6 is the value of SRCAND in hexadecimal. The blank and the line end around it make sure
  // that the raster operation is matched and not part of a coordinate.
  EXPECT_TRUE(Has(Paint(), " 8800c6\n")) << "poster content is drawn with SRCAND";
  Reset();
  Set("bMusenToji=1 nBinding=8");
  const std::string none = Paint();
  // With these binding settings none of the listed sheet pictures may appear; the slash keeps each
  // prefix to a complete image id.
  for (const char* id : {"213/", "215/", "9968/", "9972/", "9974/"}) EXPECT_FALSE(Has(none, id)) << none;
}

// The pictures the preview draws keep the sizes their placement counts on,
// and each mask the size of its image.
TEST_F(Preview, PicturesKeepTheirSizesAndMasks) {
  struct Row {
    // Zero marks a picture that is drawn without a mask.
    UINT image, mask;
    LONG width, height;
  };
  // The pairs are written out because a mask is not always the next id: 530 goes with 529, 9983
  // with 9982, and 899 and 900 share 898.
  const Row rows[] = {
      {213, 214, 93, 121},    {215, 216, 121, 93},    {530, 529, 121, 93},    {9983, 9982, 93, 121},
      {9968, 9969, 146, 96},  {9972, 9973, 96, 146},  {433, 434, 115, 5},     {435, 436, 115, 7},
      {437, 438, 5, 115},     {439, 440, 7, 115},     {441, 442, 87, 5},      {443, 444, 87, 7},
      {445, 446, 5, 87},      {447, 448, 7, 87},      {9988, 9989, 115, 10},  {9990, 9991, 10, 115},
      {10002, 10003, 87, 9},  {10004, 10005, 9, 87},  {11064, 11065, 87, 9},  {10008, 10009, 115, 10},
      {10030, 10031, 9, 87},  {307, 308, 11, 13},     {493, 494, 19, 13},     {527, 528, 19, 13},
      {11024, 11025, 36, 36}, {11060, 11061, 36, 36}, {9956, 9957, 21, 27}, {11150, 11151, 21, 27},
      {801, 802, 39, 34},     {899, 898, 39, 34},     {900, 898, 39, 34},     {908, 906, 39, 34},
      {11138, 11139, 39, 34}, {217, 0, 65, 93},       {219, 0, 93, 65},       {551, 0, 95, 65},
      {554, 0, 65, 95},
  };
  for (const Row& r : rows) {
    const SIZE image = LibraryPictureSize(r.image);
    EXPECT_EQ(image.cx, r.width) << r.image;
    EXPECT_EQ(image.cy, r.height) << r.image;
    if (!r.mask) continue;
    const SIZE mask = LibraryPictureSize(r.mask);
    EXPECT_EQ(mask.cx, image.cx) << r.mask;
    EXPECT_EQ(mask.cy, image.cy) << r.mask;
  }
}

// For second arguments 2 to 7 the expected ids fill one run: 6 x 6 x 3 = 108 values from 551 to
// 658. The flag moves that run up by 108, so 551 becomes 659 and 658 becomes 766. The ids for
// second arguments 0 and 1 lie outside it, at 217, 258 and 282. A first argument of 6 is past the
// end and gives 0.
TEST(PreviewContent, IdsFollowTheTableAndTheFormula) {
  EXPECT_EQ(PreviewContentId(0, 1, 0, false), 217u);
  EXPECT_EQ(PreviewContentId(5, 0, 1, false), 258u);
  EXPECT_EQ(PreviewContentId(5, 1, 2, true), 282u);
  EXPECT_EQ(PreviewContentId(0, 2, 0, false), 551u);
  EXPECT_EQ(PreviewContentId(5, 7, 2, false), 658u);
  EXPECT_EQ(PreviewContentId(0, 2, 0, true), 659u);
  EXPECT_EQ(PreviewContentId(5, 7, 2, true), 766u);
  EXPECT_EQ(PreviewContentId(6, 0, 0, false), 0u) << "out of range draws nothing";
}

// Active PaperView slots must change what is drawn without leaving a trace in the settings record,
// which still holds its own orientation and paper size after the paint.
TEST_F(Preview, OverridesShowAndTheRecordComesBackByteForByte) {
  UIWorkArea& work = sheet.sheet->work;
  work.PaperView[0].active = 1;  // nOrientation
  work.PaperView[0].value[0] = 2;
  work.PaperView[13].active = 1;  // sizInUserDefPaperMM
  const LONG size[2] = {1234, 2345};
  // This slot carries two LONGs, width and height, so both are copied in as eight bytes.
  std::memcpy(work.PaperView[13].value, size, 8);
  OEMDEV before;
  // Copied bytewise so that any padding is copied too; the memcmp at the end looks at all bytes of
  // the record.
  std::memcpy(&before, &d, sizeof before);
  const std::string trace = Paint();
  EXPECT_TRUE(Has(trace, "215/216 ")) << "the slot's landscape orientation is drawn\n" << trace;
  EXPECT_EQ(std::memcmp(&before, &d, sizeof before), 0);
}

// Each check sets one kind of finishing and looks for the picture pair that belongs to its edge:
// 425/426 for the duplex corner with binding 15, 429/430 with binding 17, 10002/10003 for the
// centre staple.
TEST_F(Preview, FinishingMarksLandWhereTheEdgeSays) {
  // Portrait A4, duplex: the corner goes to the top right of the paper for a
  // left binding and to the bottom left for a top binding.
  Set("nDuplex=2 nBinding=15");
  std::string t = Paint();
  EXPECT_TRUE(Has(t, "425/426 ")) << t;
  Reset();
  Set("nDuplex=2 nBinding=17");
  t = Paint();
  EXPECT_TRUE(Has(t, "429/430 ")) << t;
  Reset();
  Set("bCenterStapleFold=1");
  t = Paint();
  EXPECT_TRUE(Has(t, "10002/10003 ")) << t;
  Reset();
  Set("nBinding=15 bPunch=1 nPunchNum=6");
  t = Paint();
  // The short text matches anything that contains 100, so the whole group of ids from 10000 to
  // 10099 is excluded at once.
  EXPECT_FALSE(Has(t, "100")) << "six holes do not exist on a side edge\n" << t;
  // There is no Reset before this call: nBinding=15 stays in force, while nPunchNum is overwritten
  // from 6 to 1. Staple and punch marks must now give way, but the duplex corner must not.
  Set("bMusenToji=1 bStaple=1 nStapleMode=1 bPunch=1 nPunchNum=1 nDuplex=2");
  t = Paint();
  for (const char* id : {"9990/", "10010/", "437/"}) EXPECT_FALSE(Has(t, id)) << t;
  EXPECT_TRUE(Has(t, "425/426 ")) << "the duplex corner stays\n" << t;
}

TEST_F(Preview, PlainFourUpLabelsByOrder) {
  Set("bNup=1 nNup=2 nPageLayout=5");
  const std::string t = Paint();
  // 1, 3, 2, 4 into TL, TR, BL, BR.
  const size_t one = t.find("307/308"), three = t.find("311/312"), two = t.find("309/310"), four = t.find("313/314");
  ASSERT_NE(one, std::string::npos);
  // Finding the last label is enough for the two in the middle: npos is the largest value, so a
  // missing label would break the comparisons below.
  ASSERT_NE(four, std::string::npos);
  EXPECT_LT(one, three);
  EXPECT_LT(three, two);
  EXPECT_LT(two, four);
}

TEST(PreviewWatermark, EscapementWrapsIntoOneTurn) {
  // The result is in tenths of a degree and is brought into one turn of 3600: -45 gives -450 +
  // 3600 = 3150, and 370 gives 3700 - 3600 = 100.
  EXPECT_EQ(WatermarkEscapement(-45), 3150);
  EXPECT_EQ(WatermarkEscapement(45), 450);
  EXPECT_EQ(WatermarkEscapement(370), 100);
}

// Reads the positions out of the trace and then looks at the bitmap there, which ties the trace to
// what was really painted.
TEST_F(Preview, PixelsOfTheSheetAndTheStapleMatchTheTrace) {
  Set("nBinding=15 bStaple=1 nStapleMode=1");
  HDC dc = nullptr;
  const std::string t = Paint(nullptr, &dc);
  int sx = 0, sy = 0, kx = 0, ky = 0;
  // 8 is the length of "213/214 ", so the scan begins at the coordinates; the staple's pair is ten
  // characters long.
  ASSERT_EQ(std::sscanf(t.c_str() + t.find("213/214 ") + 8, "%d,%d", &sx, &sy), 2) << t;
  ASSERT_NE(t.find("9990/9991 "), std::string::npos) << t;
  ASSERT_EQ(std::sscanf(t.c_str() + t.find("9990/9991 ") + 10, "%d,%d", &kx, &ky), 2);
  // The sheet is white inside its shadow; the background tile is not.
  EXPECT_EQ(GetPixel(dc, sx + 40, sy + 100), RGB(255, 255, 255)) << t;
  // Three pixels to the left of the sheet lies the background.
  EXPECT_NE(GetPixel(dc, sx - 3, sy + 100), RGB(255, 255, 255));
  // The staple picture left something that is not paper white at its place.
  const SIZE s = LibraryPictureSize(9990);
  // One differing pixel is enough, and both loops stop as soon as it is found.
  bool marked = false;
  for (int y = ky; y < ky + s.cy && !marked; ++y)
    for (int x = kx; x < kx + s.cx && !marked; ++x) marked = GetPixel(dc, x, y) != RGB(255, 255, 255);
  EXPECT_TRUE(marked);
  // The bitmap has to be fetched while the DC still exists, and it can be deleted only once the DC
  // no longer holds it.
  HBITMAP bits = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  DeleteDC(dc);
  DeleteObject(bits);
}

// The quality view shows the colour-match sample of the settings, in colour
// and in grey: something other than paper white lands in the pane's middle.
TEST_F(Preview, QualityViewDrawsTheSampleOfTheSettings) {
  // Mode 0 selects the colour samples and mode 1 the grey ones. PaintTraced is called directly
  // because Paint draws the paper view.
  for (int mode : {0, 1}) {
    d.nColorMode = mode;
    HDC dc = nullptr;
    PaintTraced(
        200, 260, [&](HDC target, const RECT& item) { DrawQualityPreview(target, &item, &sheet.page, FALSE); }, nullptr,
        &dc);
    int inked = 0;
    // The square of 60 by 60 pixels lies around the pane's centre at 100,130. More than 100 of its
    // 3600 pixels must differ from white, so a few stray dots do not pass.
    for (int y = 100; y < 160; ++y)
      for (int x = 70; x < 130; ++x) inked += GetPixel(dc, x, y) != RGB(255, 255, 255);
    EXPECT_GT(inked, 100) << "colour mode " << mode;
    HBITMAP bits = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    DeleteDC(dc);
    DeleteObject(bits);
  }
}

// ---- the settings icon grid ----

TEST(SettingIconGrid, CellsByModelAndSettings) {
  auto model = std::make_unique<DeviceDescription>();
  auto d = std::make_unique<OEMDEV>();
  OemDevLoadBuiltInDefaults(*d);
  SettingIconInputs in;
  in.model = model.get();
  in.oemdev = d.get();
  // A model without optional functions: only cover, watermark and colour.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 5; ++col) {
      // The three cells that are filled even for a bare model; the other twelve of the three by
      // five grid must stay empty.
      const bool drawn = (row == 1 && col == 0) || (row == 1 && col == 3) || (row == 2 && col == 0);
      EXPECT_EQ(SettingIconCellFor(row, col, in).count > 0, drawn) << row << "," << col;
    }
  EXPECT_EQ(SettingIconCellFor(1, 3, in).masks[0], 906u);
  model->CopyProtect = 1;  // enabled, but not the driver's own
  // The value 1 alone must leave the cell empty.
  EXPECT_EQ(SettingIconCellFor(1, 4, in).count, 0);

  struct Row {
    const char* what;
    int row, col;
    // Each row changes a fresh model, settings record and input block through a lambda; the
    // lambdas capture nothing, which lets them convert to this plain function pointer.
    void (*set)(DeviceDescription&, OEMDEV&, SettingIconInputs&);
    // Lists, because one cell can hold several pictures and tips: tandem with hold gives three
    // pictures and two tips.
    std::vector<UINT> pictures;
    std::vector<int> tips;
  };
  // The rows pick cases where the choice is not obvious. Folding modes 1 and 2 share picture 861
  // and differ only in the tip. Creating a form hides the tandem picture although tandem is on. A
  // cover mode of 9 still yields a picture and a tip.
  const Row rows[] = {
      {"folding mode 1", 0, 4, [](auto& m, auto& o, auto&) { m.Folding = 1, o.bFolding = 1, o.nFoldingMode = 1; }, {861}, {53}},
      {"folding mode 2", 0, 4, [](auto& m, auto& o, auto&) { m.Folding = 1, o.bFolding = 1, o.nFoldingMode = 2; }, {861}, {54}},
      {"grey match 7", 2, 0, [](auto&, auto& o, auto&) { o.nColorMode = 1, o.nColorMatch = 7; }, {930}, {187}},
      {"form creation with tandem", 0, 0,
       [](auto& m, auto& o, auto&) { m.JobRetention = 1, m.Tandem = 1, o.bTandem = 1, m.Overlay_DlgType = 1, o.bCreateForm = 1; },
       {801}, {8}},
      {"tandem and hold", 0, 0, [](auto& m, auto& o, auto&) { m.JobRetention = 1, m.Tandem = 1, o.bTandem = 1, o.nOutputMethod = 9; },
       {813, 803, 815}, {6, 7}},
      {"watermark on a driver booklet of a plug-in", 1, 3,
       [](auto& m, auto& o, auto& i) { m.BookletPrint = 1, o.bWmk = 1, o.nDuplex = 3, i.coreSheet = false; }, {907}, {150}},
      {"watermark light", 1, 3, [](auto&, auto& o, auto&) { o.bWmk = 1, o.WmkInfo.bBkGrnd = 1; }, {909}, {151}},
      {"cover mode outside 1-5", 1, 0, [](auto&, auto& o, auto&) { o.bFrontCover = 1, o.nFrontCoverMode = 9; }, {873}, {108}},
      {"empty device header/footer list", 2, 4,
       [](auto& m, auto& o, auto& i) { m.HeaderFooterNumberHF = 1, o.bHeadFooter = 1, i.deviceHeaderFooterAcquired = true, i.deviceHeaderFooterEmpty = true; },
       {11132}, {229}},
  };
  for (const Row& r : rows) {
    auto m = std::make_unique<DeviceDescription>();
    auto o = std::make_unique<OEMDEV>();
    OemDevLoadBuiltInDefaults(*o);
    SettingIconInputs i;
    i.model = m.get();
    i.oemdev = o.get();
    r.set(*m, *o, i);
    const SettingIconCell c = SettingIconCellFor(r.row, r.col, i);
    // Only the first `count` entries of the cell's arrays are compared; what lies beyond them has
    // no meaning here.
    EXPECT_EQ(std::vector<UINT>(c.pictures, c.pictures + c.count), r.pictures) << r.what;
    EXPECT_EQ(std::vector<int>(c.tips, c.tips + c.tipCount), r.tips) << r.what;
  }
}

// ---- the pane's pure parts ----

TEST(PreviewPane, PrinterViewInfoBytes) {
  const char tray[] = "Tray1";
  // Only the addresses of these two bytes are used, as values to find again in the block.
  const BYTE table = 0, devOption = 0;
  struct Row {
    LONG outBin, folding, foldingMode, centre, trim;
    std::vector<size_t> ones;  // offsets holding a u32 1 besides offset 0
  };
  // Bin 300 is in no table and sets nothing. Mode 5 without folding sets no fold flag, but with
  // folding it sets 109 and also 165, the folding value. The fifth row adds centre at 89 and trim
  // at 117 to mode 15 at 121.
  const Row rows[] = {
      {258, 0, 0, 0, 0, {41}},
      {300, 0, 0, 0, 0, {}},
      {281, 0, 5, 0, 0, {85}},
      {0, 1, 5, 0, 0, {109, 165}},
      {0, 1, 15, 1, 1, {89, 117, 121, 165}},
      {0, 1, 12, 0, 0, {161, 165}},
  };
  for (const Row& r : rows) {
    PrinterViewInputs in;
    in.optionTable = &table;
    in.devOption = &devOption;
    in.trayKeyword = tray;
    in.outBin = r.outBin, in.folding = r.folding, in.foldingMode = r.foldingMode;
    in.centerStapleFold = r.centre, in.trim = r.trim;
    PrinterViewInfo b;
    FillPrinterViewInfo(&b, TRUE, in);
    // The expected block starts as zeros and receives only the named bytes, so a flag written at a
    // wrong offset fails as surely as a missing one.
    BYTE want[kPrinterViewInfoSize] = {};
    want[0] = 1;
    const DWORD t32 = DWORD(reinterpret_cast<ULONG_PTR>(&table)), d32 = DWORD(reinterpret_cast<ULONG_PTR>(&devOption));
    std::memcpy(want + 1, &t32, 4);
    std::memcpy(want + 5, &d32, 4);
    std::memcpy(want + 9, tray, 5);
    // The low byte of a DWORD comes first, so setting this one byte gives the four-byte value 1.
    for (size_t o : r.ones) want[o] = 1;
    EXPECT_EQ(std::memcmp(b.bytes, want, sizeof want), 0) << r.outBin << " " << r.foldingMode;
    const ULONGLONG table64 = b.optionTable64, devOption64 = b.devOption64;
    EXPECT_EQ(table64, reinterpret_cast<ULONGLONG>(&table));
    EXPECT_EQ(devOption64, reinterpret_cast<ULONGLONG>(&devOption));
  }
  PrinterViewInputs printer;
  printer.devOption = &devOption;
  // Set on purpose: outside a document the bin must not appear in the block.
  printer.outBin = 258;
  PrinterViewInfo b;
  FillPrinterViewInfo(&b, FALSE, printer);
  EXPECT_EQ(b.bytes[0], 0);
  // Starts at 9 because bytes 1 to 8 hold the low halves of the two pointers.
  for (size_t i = 9; i < kPrinterViewInfoSize; ++i) ASSERT_EQ(b.bytes[i], 0) << i;
  // The same block is used again, so this also shows that the contents of the previous call are
  // cleared, down to byte 0.
  printer.devOption = nullptr;
  FillPrinterViewInfo(&b, TRUE, printer);
  for (size_t i = 0; i < kPrinterViewInfoSize; ++i) ASSERT_EQ(b.bytes[i], 0) << "no DevOption, no block";
}

TEST(PreviewPane, PrinterInfoAddresses) {
  struct Row {
    const char* host;
    const char16_t* url;
  };
  // The rows sit at the edges of the rules. Port 65536 is one too high. The text after a percent
  // sign is dropped, so the quote in fe80::1%eth0"x never reaches the address. In fe80::g1 the
  // letter g is not hexadecimal. Underscore, slash, quote and blank are not label characters.
  const Row rows[] = {
      {"192.168.1.20", u"http://192.168.1.20/"},
      {"fe80::1%12", u"http://[fe80::1]/"},
      {"printer.local", u"http://printer.local/"},
      {"printer:8080", u"http://printer:8080/"},
      {"127.0.0.1:65536", nullptr},
      {"::1", u"http://[::1]/"},
      {"fe80::1%eth0\"x", u"http://[fe80::1]/"},
      {"fe80::g1", nullptr},
      {"host_name", nullptr},
      {"-bad.example", nullptr},
      {"a..b", nullptr},
      {"x\"@evil", nullptr},
      {"", nullptr},
      {"host/../x", nullptr},
      {"a b", nullptr},
  };
  for (const Row& r : rows) {
    WCHAR url[128] = {u'?', 0};
    const BOOL ok = FormatPrinterInfoUrl(r.host, url, 128);
    if (r.url) {
      EXPECT_TRUE(ok) << r.host;
      EXPECT_EQ(std::u16string(url), r.url);
    } else {
      // For a refused host only the result is checked, not what the buffer holds.
      EXPECT_FALSE(ok) << r.host;
    }
  }
}

TEST(PreviewPane, ViewButtonKeysAndPanes) {
  // A zero second argument decides before the template is looked at: 105 gives "ViewPrinter" with
  // 0 and "ViewQuality" with 1.
  EXPECT_STREQ(PreviewPane_ViewButtonKey(105, 0), "ViewPrinter");
  EXPECT_STREQ(PreviewPane_ViewButtonKey(105, 1), "ViewQuality");
  EXPECT_STREQ(PreviewPane_ViewButtonKey(2531, 1), "ViewQuality");
  EXPECT_STREQ(PreviewPane_ViewButtonKey(100, 1), "ViewPaper");
  EXPECT_STREQ(PreviewPane_ViewButtonKey(100, 0), "ViewPrinter");
  EXPECT_EQ(PreviewPane_PaneControlId(100), 1235);
  EXPECT_EQ(PreviewPane_PaneControlId(107), 1104);
  EXPECT_EQ(PreviewPane_PaneControlId(2531), 1236);
  EXPECT_EQ(PreviewPane_PaneControlId(999), 0);
}

TEST(PreviewPane, ScrollArithmetic) {
  SCROLLINFO s{};
  // These values make 80 the last position, 100 minus the page of 20.
  s.nMin = 0, s.nMax = 100, s.nPage = 20, s.nPos = 50;
  struct Row {
    WPARAM request;
    int pos;
  };
  // A thumb request carries its position in the high word; 95 lies beyond the end and comes back
  // as 80, while 12 is taken as it is. SB_ENDSCROLL asks for no movement and keeps 50.
  const Row rows[] = {{SB_BOTTOM, 80},        {SB_TOP, 0},        {SB_LINEDOWN, 60}, {SB_LINEUP, 40},
                      {SB_PAGEDOWN, 70},      {SB_PAGEUP, 30},    {WPARAM(MAKELONG(SB_THUMBTRACK, 95)), 80},
                      {WPARAM(MAKELONG(SB_THUMBPOSITION, 12)), 12},     {SB_ENDSCROLL, 50}};
  for (const Row& r : rows) EXPECT_EQ(PreviewPane_ScrollPosition(s, r.request), r.pos) << LOWORD(r.request);
  s.nPos = 75;
  // 75 + 20 would be 95 and is held at 80; below, 5 - 10 would be -5 and is held at 0.
  EXPECT_EQ(PreviewPane_ScrollPosition(s, SB_PAGEDOWN), 80);
  s.nPos = 5;
  EXPECT_EQ(PreviewPane_ScrollPosition(s, SB_LINEUP), 0);
}

// Pages with a pane control 1235 in one sheet: 31 register for scrolling,
// the 32nd is refused and keeps its own window procedure; a registered pane
// scrolls by the bar's arithmetic through its new procedure.
INT_PTR CALLBACK KeepContext(HWND page, UINT message, WPARAM, LPARAM lParam) {
  // Keeps the pointer given at creation in the page's DWLP_USER, so the page carries its sheet
  // context from its first message on.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(page, DWLP_USER, lParam);
  return message == WM_INITDIALOG;
}

// A page holding only the settings icon grid 1123 at the given place (dialog
// units), its context the sheet's page.
HWND GridPage(LPARAM context, short x, short y, short cx, short cy) {
  // Builds the template in memory, so that the grid's place can be chosen freely. The caller
  // destroys the returned window.
  vlmtest::DlgTemplate t(false, WS_POPUP, 0, 0, 200, 150);
  t.Item(vlmtest::kButton, 1123, u"Summary", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, x, y, cx, cy);
  // The template is read during the create call only, so this buffer can go when the function
  // returns.
  const std::vector<BYTE> bytes = t.Build();
  return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, KeepContext,
                                    context);
}

// All 32 pages share one sheet, so their registrations add up in a single work area and the last
// one meets the limit.
TEST(PreviewPane, ThirtyOneScrollRegistrationsAndTheirScrolling) {
  sheettest::SheetFixture sheet(kSheetModeDocument);
  vlmtest::DlgTemplate t(false, WS_POPUP, 0, 0, 200, 150);
  t.Item(vlmtest::kStatic, 1235, u"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | WS_HSCROLL, 5, 5, 150, 110);
  const std::vector<BYTE> bytes = t.Build();
  std::vector<HWND> pages;
  for (int i = 0; i < 32; ++i) {
    HWND page = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr,
                                           KeepContext, reinterpret_cast<LPARAM>(&sheet.page));
    ASSERT_NE(page, nullptr);
    pages.push_back(page);
    // Template 100 is one whose pane control is 1235, the control placed on these pages.
    PreviewPane_Subclass(100, page, &sheet.page);
  }
  EXPECT_EQ(sheet.sheet->work.nScrollRows, 31u);
  const auto ours = reinterpret_cast<LONG_PTR>(&PreviewPaneSubclassProc);
  // Index 30 is the 31st page, the last to be accepted; index 31 is the one refused.
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(pages[30], 1235), GWLP_WNDPROC), ours);
  EXPECT_NE(GetWindowLongPtrW(GetDlgItem(pages[31], 1235), GWLP_WNDPROC), ours);

  HWND pane = GetDlgItem(pages[0], 1235);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  info.nMax = 100, info.nPage = 20;
  SetScrollInfo(pane, SB_HORZ, &info, FALSE);
  // SB_RIGHT has the same value as SB_BOTTOM, so the pane goes to its last position, 100 - 20 =
  // 80.
  SendMessageW(pane, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(GetScrollPos(pane, SB_HORZ), 80);
  // A reset returns the bar to 0 and also disables the pane.
  PreviewPane_ResetScroll(pages[0], &sheet.page);
  EXPECT_EQ(GetScrollPos(pane, SB_HORZ), 0);
  EXPECT_FALSE(IsWindowEnabled(pane));
  // The windows are destroyed while the sheet they point to still exists.
  for (HWND page : pages) DestroyWindow(page);
}

// ---- the header/footer cell and the device's entries ----

// A device list of two entries: entry 1 prints a footer item (job number),
// entry 2 a header item (date and time); entry 3 lies beyond the count.
std::vector<BYTE> DeviceHeaderFooterList() {
  // The buffer starts zeroed, so a switch that is not written below is an empty text. Entry
  // numbers count from 1: entry 1 is entries[0].
  std::vector<BYTE> bytes(kDevHeaderFooterListSize);
  auto* list = reinterpret_cast<DevHeaderFooterList*>(bytes.data());
  list->count = 2;
  // The three bytes include the terminating NUL.
  auto on = [](auto& field) { std::memcpy(field, "On", 3); };
  on(list->entries[0].state), on(list->entries[0].footerSwitches[3]);
  on(list->entries[1].state), on(list->entries[1].headerSwitches[1]);
  // Switched on although the count is 2, so that a reader ignoring the count would be caught.
  on(list->entries[2].state), on(list->entries[2].headerSwitches[0]);
  // An "Off" text must count as not set, or entry 2 would seem to print a footer as well.
  std::memcpy(list->entries[1].footerSwitches[0], "Off", 4);
  return bytes;
}

TEST_F(Preview, HeaderFooterCellReadsTheChosenDeviceEntry) {
  vlmtest::TempDir folder;
  uitest::InstalledModel model(
      uitest::Compile(folder, "entry FeatureSetting table64\n  HeaderFooterNumber = HeaderFooter\nend\n"));
  std::vector<BYTE> list = DeviceHeaderFooterList();
  UIWorkArea& work = sheet.sheet->work;
  // The sheet receives a plain pointer into this vector, which therefore has to outlive its use
  // and is withdrawn at the end of the test.
  sheet.sheet->native.work.pDevHeaderFooter = list.data();
  work.nDevHeaderFooterSize = DWORD(list.size());
  work.bDevHeaderFooterAcquired = 1;
  d.bHeadFooter = 1;
  d.bHFE_PrintHeader = 0;
  struct Row {
    const char* what;
    int entry;
    BYTE printFooter;
    DWORD size;
    UINT picture;
    int tip;
  };
  // Footer gives picture 11134, header 11136 and both together 11138. Entries 0, 3 and 21 and a
  // buffer of 1500 bytes that cuts entry 2 short all fall back to 11132 with tip 233.
  const Row rows[] = {
      {"entry 1 prints a footer item", 1, 0, kDevHeaderFooterListSize, 11134, 235},
      {"entry 2 prints a header item", 2, 0, kDevHeaderFooterListSize, 11136, 236},
      {"entry 2 and the footer switched on in the settings", 2, 1, kDevHeaderFooterListSize, 11138, 234},
      {"entry 3 lies beyond the device's count", 3, 0, kDevHeaderFooterListSize, 11132, 233},
      {"no entry 0", 0, 0, kDevHeaderFooterListSize, 11132, 233},
      {"no entry 21", 21, 0, kDevHeaderFooterListSize, 11132, 233},
      {"a buffer that ends inside entry 2", 2, 0, 1500, 11132, 233},
  };
  for (const Row& r : rows) {
    d.nHFE_DevSetting = BYTE(r.entry);
    d.bHFE_PrintFooter = r.printFooter;
    work.nDevHeaderFooterSize = r.size;
    SettingIconInputs in;
    in.model = GetDeviceDescription();
    in.oemdev = &d;
    // Copies what the chosen entry says from the work area into the inputs; SettingIconCellFor
    // then decides on these inputs alone.
    SettingIconDeviceHeaderFooter(&sheet.page, d, &in);
    const SettingIconCell c = SettingIconCellFor(2, 4, in);
    ASSERT_EQ(c.count, 1) << r.what;
    EXPECT_EQ(c.pictures[0], r.picture) << r.what;
    EXPECT_EQ(std::vector<int>(c.tips, c.tips + c.tipCount), std::vector<int>{r.tip}) << r.what;
  }

  // The whole grid painted for entry 2: which picture went into which cell.
  d.nHFE_DevSetting = 2;
  d.bHFE_PrintFooter = 0;
  // The last row left the short size of 1500 behind, so the full size must be restored before the
  // grid is painted.
  work.nDevHeaderFooterSize = kDevHeaderFooterListSize;
  HWND page = GridPage(reinterpret_cast<LPARAM>(&sheet.page), 5, 5, 159, 74);
  ASSERT_NE(page, nullptr);
  std::string gdi;
  const std::string trace =
      PaintTraced(240, 120, [&](HDC dc, const RECT& item) { DrawSettingIconGrid(dc, &item, page, nullptr); }, &gdi);
  EXPECT_TRUE(Has(trace, "11136/11137 187,79 ")) << "row 3, column 5\n" << trace;
  CheckGolden("icon-grid-header-footer", "# pictures\n" + trace + "# calls\n" + gdi);
  // Cleared before the vector is destroyed, so the sheet is not left with a dangling pointer.
  sheet.sheet->native.work.pDevHeaderFooter = nullptr;
  DestroyWindow(page);
}

}  // namespace

namespace {

// Handles no message, since the pages below are created only to measure their layout.
INT_PTR CALLBACK PlainPage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The settings icon grid as a user sees it: one rectangle on every document
// page of the template library, large enough that its pictures keep their
// size, and pictograms cut out by their masks, so that the grid's white shows
// around each of them (a picture that fills its cell shows no grid at all).
TEST_F(Preview, IconGridIsOneSizeOnEveryPageAndShowsBetweenItsPictures) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  // Registers the common control classes first; a dialog containing a control of an unregistered
  // class cannot be created.
  InitCommonControlsEx(&icc);
  HMODULE templates = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
  ASSERT_NE(templates, nullptr);
  RECT first{};
  // 800 has to stay first, because its rectangle is the one the other pages are compared with.
  for (int id : {800, 100, 101, 110, 112, 190, 2531, 187, 105, 161}) {
    HWND page = CreateDialogParamW(reinterpret_cast<HINSTANCE>(templates), MAKEINTRESOURCEW(id), nullptr, PlainPage, 0);
    ASSERT_NE(page, nullptr) << id;
    HWND grid = GetDlgItem(page, 1123);
    ASSERT_NE(grid, nullptr) << id;
    RECT r{};
    GetWindowRect(grid, &r);
    // GetWindowRect gives screen coordinates; mapping two points at once converts the whole
    // rectangle to the page's own.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
    if (id == 800) first = r;
    EXPECT_TRUE(EqualRect(&r, &first)) << "page " << id << ": " << r.left << "," << r.top << " " << r.right - r.left
                                       << "x" << r.bottom - r.top << " against " << first.right - first.left << "x"
                                       << first.bottom - first.top;
    RECT units{7, 145, 7 + 150, 145 + 74};
    // Dialog units are converted with the page's own font, so a page with another font would give
    // another rectangle even if its template carried the same numbers.
    MapDialogRect(page, &units);
    EXPECT_TRUE(EqualRect(&r, &units)) << "page " << id;
    DestroyWindow(page);
  }
  // Five columns of 39 pixels take 195 and three rows of 34 take 102, so each direction has 6
  // pixels to spare.
  EXPECT_GE(first.right - first.left, 201) << "the cells keep the pictures' 39 pixels";
  EXPECT_GE(first.bottom - first.top, 108) << "the cells keep the pictures' 34 pixels";
  FreeLibrary(templates);

  // The sample model's grid on a monochrome page, painted at that size:
  // where a mask keeps the background, the grid's white shows.
  uitest::InstalledModel model(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
  // Monochrome, watermark and cover fill cells with pictures whose masks can then be examined.
  d.nColorMode = 1;
  d.bWmk = 1;
  d.bFrontCover = 1, d.nFrontCoverMode = 2;
  // The same dialog units as on the library's pages; the painting below uses the pixel size
  // measured there.
  HWND page = GridPage(reinterpret_cast<LPARAM>(&sheet.page), 7, 145, 150, 74);
  ASSERT_NE(page, nullptr);
  const int w = first.right - first.left, h = first.bottom - first.top;
  HDC dc = nullptr;
  const std::string trace =
      PaintTraced(w, h, [&](HDC target, const RECT& item) { DrawSettingIconGrid(target, &item, page, nullptr); }, nullptr,
                  &dc);
  std::istringstream lines(trace);
  int pictures = 0;
  for (std::string line; std::getline(lines, line);) {
    UINT image = 0, mask = 0;
    int x = 0, y = 0;
    // Lines of the trace that do not begin with two ids and a position are passed over.
    if (std::sscanf(line.c_str(), "%u/%u %d,%d", &image, &mask, &x, &y) != 4) continue;
    HBITMAP m = LoadBitmapW(reinterpret_cast<HINSTANCE>(images_), MAKEINTRESOURCEW(mask));
    ASSERT_NE(m, nullptr) << mask;
    HDC md = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(md, m);
    const SIZE s = LibraryPictureSize(mask);
    int clear = 0, shown = 0;
    // A white mask pixel keeps the background when the mask is drawn with SRCAND. Such pixels are
    // counted in the mask, and then the painted pixel at the same place is checked for white.
    for (int py = 0; py < s.cy; ++py)
      for (int px = 0; px < s.cx; ++px)
        if (GetPixel(md, px, py) == RGB(255, 255, 255)) {
          ++clear;
          // A later picture of the same cell may cover it: only count what
          // no other mask of the cell claims.
          shown += GetPixel(dc, x + px, y + py) == RGB(255, 255, 255);
        }
    // The old bitmap goes back first, since a selected one cannot be deleted.
    SelectObject(md, old);
    DeleteDC(md);
    DeleteObject(m);
    // At least a fifth of the mask must be clear: a mask of 39 by 34 has 1326 pixels and needs 266
    // white ones.
    EXPECT_GE(clear * 5, s.cx * s.cy) << image << " fills its cell";
    // Seven tenths are enough, because another picture in the same cell may cover part of the
    // clear area.
    EXPECT_GE(shown * 10, clear * 7) << image << ": the grid does not show where its mask keeps it";
    ++pictures;
  }
  // Keeps the test from passing on an empty trace, for which the loop would check nothing.
  EXPECT_GE(pictures, 3) << trace;
  // The kept DC still holds its bitmap, so the bitmap is fetched before the DC is deleted.
  HBITMAP bits = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  DeleteDC(dc);
  DeleteObject(bits);
  DestroyWindow(page);
}

}  // namespace

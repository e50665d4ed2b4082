// The defaults that the model description writes into the document template.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "fixture.h"
#include "records/oemdev.h"
#include "stores/settings/doc_defaults.h"
#include "stores/settings/settings.h"
#include "state/state.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"

namespace {

using settings_test::CompileDescription;
using settings_test::LoadedModel;

// One row of the rule table: a description to compile, the arguments for LoadDocDefaults and the
// checks on what it wrote. The strings are held by pointer, so they must outlive the table.
struct Case {
  // Becomes part of the test's name, so it must be unique and consist of letters and digits.
  const char* name;
  const char* source;
  // Passed on as the flag that, with Dlg_ColorSetting TYPE2, decides between five font rows (TRUE)
  // and nine (FALSE).
  BOOL full;
  // Country's paper keyword; null when the case has none, and the list's default then applies.
  const char* paperKey;
  // Runs between the load and the closing reset, while the template still holds the loaded values.
  std::function<void(const OEMDEV&, const DeviceDescription&)> check;
};

// The margins are eight different numbers, so a swapped side or a margin taken from the wrong row
// shows up in the checks.
const char* const kLetterAndA4 = R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970 margins=1 marginLeft=42 marginTop=41 marginRight=40 marginBottom=39
  row key=Letter text="Letter" id=1 width=2159 length=2794 margins=1 marginLeft=50 marginTop=51 marginRight=52 marginBottom=53
end
)VPD";

// A model with copy protect of the given kind and dialog type whose
// "CPE_StringTYPE3_op" defaults to `string`.
const char* StampModel(const char* copyProtect, const char* dialogType, const char* string) {
  // The table keeps just the c_str() pointer, so the text must live as long as the program; being
  // local to the function, the container is built on first use, in time for the table's own
  // initialization.
  static std::deque<std::string> sources;  // its strings never move
  // The string is used both as the entry's default and as one of its two elements, so the argument
  // has to be CPE_COPY or CPE_MachineSetting3 for the default to name a listed element.
  sources.push_back(std::string("entry FeatureSetting table64\n CopyProtect = ") + copyProtect +
                    "\n CopyProtect_DlgType = " + dialogType + "\nend\nentry CPE_StringTYPE3_op elements default=" +
                    string + "\n CPE_COPY\n CPE_MachineSetting3\nend\n");
  return sources.back().c_str();
}

// Rows that show an unknown or missing entry keep the built-in value.
const Case kCases[] = {
    {"NoPaperSizeKeepsA4AndCustomSizes", "", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // The unary plus turns the field into a plain value, so the macro's reference parameters
       // bind to a temporary and not to the field inside the record.
       EXPECT_EQ(+t.nPaperSize, 9);
       EXPECT_EQ(+t.sizPaper.cx, 2100);
       EXPECT_EQ(+t.sizPaper.cy, 2970);
       EXPECT_EQ(+t.sizInUserDefPaperMM.cx, 2100);
       EXPECT_EQ(+t.sizOutUserDefPaperMM.cy, 2970);
       // 2100 tenths of a millimetre: (210000 + 127) / 254 = 827 hundredths of an inch.
       EXPECT_EQ(+t.sizInUserDefPaperIN.cx, 827);
       EXPECT_EQ(+t.sizServerPaper.cy, 2970);
     }},
    {"CountryPaperKeywordWinsOverDefault", kLetterAndA4, TRUE, "letter",
     [](const OEMDEV& t, const DeviceDescription&) {
       // The keyword passed is "letter" while the row says "Letter", so this lookup ignores case.
       // The list default is A4, which means id 1 can come from the keyword alone.
       EXPECT_EQ(+t.nPaperSize, 1);
       EXPECT_EQ(+t.sizPaper.cx, 2159);
       EXPECT_EQ(+t.rcMargin.left, 50);
       EXPECT_EQ(+t.rcMargin.bottom, 53);
       EXPECT_EQ(+t.sizInUserDefPaperIN.cx, 850);   // (21590 + 127) / 254
       // 2794 tenths: (279400 + 127) / 254 is 1100.5, cut to 1100.
       EXPECT_EQ(+t.sizOutUserDefPaperIN.cy, 1100);
       EXPECT_EQ(+t.sizServerPaper.cx, 2159);
     }},
    {"UnknownPaperKeywordTakesDefaultPaper", kLetterAndA4, TRUE, "Tabloid",
     [](const OEMDEV& t, const DeviceDescription&) {
       // "Tabloid" names no row, so the default row A4 supplies the id as well as the margins.
       EXPECT_EQ(+t.nPaperSize, 9);
       EXPECT_EQ(+t.rcMargin.top, 41);
     }},
    {"MfpFigureTypeGivesThousandthsOfAnInch", "entry PaperSizeFigure table64\n FigureType = MFP\nend\n", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       EXPECT_EQ(+t.sizInUserDefPaperIN.cx, 8268);  // (2100000 + 127) / 254
       // 2970 tenths: (2970000 + 127) / 254 = 11693 thousandths.
       EXPECT_EQ(+t.sizInUserDefPaperIN.cy, 11693);
     }},
    {"OutPaper357FollowsPaper", R"VPD(
entry PaperSize records paper_record default=B5
  row key=B5 text="B5" id=13 width=1820 length=2570
end
entry OutPaperSize records outpaper_record default=OutPaperAuto
  row key=OutPaperAuto text="Auto" id=357
end
)VPD", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // The output row carries no size of its own; with id 357 the size comes from the chosen
       // input paper, here B5 with 1820 by 2570.
       EXPECT_EQ(+t.nOutPaperSize, 357);
       EXPECT_EQ(+t.sizOutPaper.cx, 1820);
       EXPECT_EQ(+t.sizOutPaper.cy, 2570);
     }},
    {"OutPaperSameAsPaperFollowsTheCountrysPaper", R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970
  row key=Letter text="Letter" id=1 width=2159 length=2794
end
entry OutPaperSize records outpaper_record default=UsePaperSize
  row key=UsePaperSize text="Same as paper size" id=356
end
)VPD", TRUE, "Letter",
     [](const OEMDEV& t, const DeviceDescription&) {
       // Id 356 copies the input paper too. Letter was chosen by keyword over the default A4, so
       // the size shows that the output paper is settled after the country's paper and not from
       // the list default.
       EXPECT_EQ(+t.nOutPaperSize, 356);
       EXPECT_EQ(+t.sizOutPaper.cx, 2159);
       EXPECT_EQ(+t.sizOutPaper.cy, 2794);
     }},
    {"MediaDefaultsFillAutoTrayAndTrayRows", R"VPD(
entry MediaType records item_record default=Thick
  row key=Plain text="Plain" id=256 flag=1
  row key=Thick text="Thick" id=300 flag=1
end
entry MediaWeight records option_record default=W2
  row key=W2 text="Heavy" id=261
end
entry InTray records item_record default=Tray2
  row key=InTrayAuto text="Auto" id=7 flag=1
  row key=Tray1 text="Tray 1" id=257 flag=1
  row key=Tray2 text="Tray 2" id=258 flag=1
end
)VPD", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // The media default, Thick with id 300, lands in the document's own field and is repeated
       // in the automatic tray and the tray rows below, together with weight 261.
       EXPECT_EQ(+t.nMediaType, 300);
       EXPECT_EQ(+t.PTInfoAuto.nPaperType2, 300);
       EXPECT_EQ(+t.PTInfoAuto.nPaperWeight, 261);
       // The default source is the id of the default row Tray2, not its position in the list.
       EXPECT_EQ(+t.nDefaultSource, 258);
       // InTrayAuto gets no row here: the rows begin with Tray1, so index 1 is Tray2 with id 258.
       EXPECT_STREQ(t.PTInfoEach[0].szKey, "Tray1");
       EXPECT_EQ(+t.PTInfoEach[1].nValue, 258);
       EXPECT_EQ(+t.PTInfoEach[1].nPaperType2, 300);
       EXPECT_EQ(+t.PTInfoEach[1].nPaperWeight, 261);
       EXPECT_EQ(+t.PTInfoEach[2].nValue, 0);  // no third tray: the row stays
     }},
    {"RangeDefaults", R"VPD(
entry Copies none
  range min=1 max=999 default=3
end
entry Zoom none
  range min=25 max=400 default=90
end
entry NME_StartNumber none
  range min=1 max=99 default=5
end
entry Dnst_Density none
  range min=-3 max=3 default=-2
end
)VPD", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // Each of these fields takes the default of its entry's range; the minimum and maximum do
       // not show in the template.
       EXPECT_EQ(+t.nCopies, 3);
       EXPECT_EQ(+t.nScale, 90);
       EXPECT_EQ(+t.nNumberingStartNum, 5);
       // The value below zero has to survive the trip through the file and into the field with its
       // sign.
       EXPECT_EQ(+t.nMonoDensity, -2);
     }},
    {"ImageShiftIsMillimetresTimesTen", R"VPD(
entry ImgShiftPrn_FrontH none
  range min=-50 max=50 default=2
end
entry BindShift_Front none
  range min=0 max=500 default=100
end
)VPD", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // The description gives whole millimetres and the template holds tenths, so 2 becomes 20.
       EXPECT_EQ(+t.nFrontImgShiftX, 20);
       // Hundredths of an inch from the tenths: (2000 + 127) / 254 = 8.
       EXPECT_EQ(+t.nFrontImgShiftX_Inch, 8);
       // The description has no entry for this direction, so the shift stays 0.
       EXPECT_EQ(+t.nFrontImgShiftY, 0);
       // Unlike the image shift, the binding shift is stored as given, with no factor of ten.
       EXPECT_EQ(+t.nBindingUp, 100);
       EXPECT_EQ(+t.nBindingUp_Inch, 394);  // thousandths: (100000 + 127) / 254
       EXPECT_EQ(+t.bBindingSame, 0);
     }},
    {"DensityGivesGreyOnMonochromeModel", "entry WM_TextDensity none\n range min=0 max=255 default=64\nend\n", TRUE,
     nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.WmkInfo.crColor, 0xBFBFBFu); }},
    {"NegativeDensityCountsAsZero", "entry WM_TextDensity none\n range min=-9 max=255 default=-5\nend\n", TRUE,
     nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.WmkInfo.crColor, 0xFFFFFFu); }},
    {"NoDensityGivesMiddleGrey", "", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.WmkInfo.crColor, 0x808080u); }},
    {"ColourDeviceKeepsWatermarkColour", "entry DevInfo table64\n ColorDevice = TRUE\nend\n", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.WmkInfo.crColor, 255u); }},
    {"WatermarkDefaultElement", R"VPD(
record wm 80
  key 0 keyref
  title 20 textref
  text 32 textref
  font 44 textref
  style 48 u16
  size 52 u16
  color 56 u32
  angle 60 u16
  x 64 s32
  y 68 s32
  frame 72 u16
end
entry Watermark records wm default=WM_Draft
  row key=WM_None title="None"
  row key=WM_Draft title="Draft" text="DRAFT" font="Arial" style=2 size=96 color=255 angle=45 x=10 y=-20 frame=3
end
)VPD", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // Positions count from 0 and WM_None takes the first, so WM_Draft is 1.
       EXPECT_EQ(+t.wWmkListPos, 1);
       // Building a string from the array compares characters; comparing the array with the
       // literal directly would compare addresses.
       EXPECT_TRUE(std::u16string(t.WmkInfo.szWmkStr) == u"DRAFT");
       EXPECT_TRUE(std::u16string(t.WmkInfo.szFontName) == u"Arial");
       EXPECT_EQ(+t.WmkInfo.nStyle, 2);
       EXPECT_EQ(+t.WmkInfo.wSize, 96);
       EXPECT_EQ(+t.WmkInfo.nAngle, 45);
       // The y column is signed in the record layout above, which lets -20 come through.
       EXPECT_EQ(+t.WmkInfo.ptWmkPos.y, -20);
       EXPECT_EQ(+t.WmkInfo.wFrame, 3);
       // The row's colour 255 is not used because the model is not a colour device, and without a
       // density entry the grey is 0x808080. With a density the cases above expect 255 minus it in
       // each channel: 64 gives 191, which is 0xBF, and -5 counts as 0 and gives 0xFF.
       EXPECT_EQ(+t.WmkInfo.crColor, 0x808080u);
     }},
    {"FullFlagAndColourSetting2GiveFiveFontRows", "entry FeatureSetting table64\n Dlg_ColorSetting = TYPE2\nend\n",
     TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // The five rows take indexes 0 to 4, so the checks on index 5 below look at the first row
       // past the end, which has to be empty.
       EXPECT_EQ(+t.SubFontEntryNum, 5);
       EXPECT_STREQ(t.SubTTFontName[1], "Courier New");
       // "Courier" adds up to 729, the space to 32 and "New" to 298, together 1059.
       EXPECT_EQ(+t.SubTTFontNameNumber[1], 1059);  // the byte sum of the name
       EXPECT_EQ(+t.SubTTFontName[5][0], 0);
       EXPECT_EQ(+t.bySubPrnFontIndex[5], 0);
     }},
    {"FlagClearGivesNineFontRows", "entry FeatureSetting table64\n Dlg_ColorSetting = TYPE2\nend\n", FALSE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // Same description as in the case before; the cleared flag alone raises the count from five
       // to nine, which makes index 8 the last row.
       EXPECT_EQ(+t.SubFontEntryNum, 9);
       EXPECT_EQ(+t.bySubPrnFontIndex[8], 32);
       EXPECT_STREQ(t.SubPrnFontName[8], "HGPMincho-Light");
     }},
    {"DefaultKeywordsInFixedTables", R"VPD(
entry ColorSetting elements default=Color_Photo
  Color_Auto
  Color_Photo
end
entry Text_RGBProf elements default=Text_sRGB_MS
  Text_sRGB "sRGB"
  Text_sRGB_MS "sRGB (system)"
end
entry Graph_Halftone elements default=Graph_HalftoneImage
  Graph_HalftoneImage
end
entry Img_RGBGray elements default=Img_BlackOnly
  Img_BlackOnly
end
entry ChkBlankRatio_op elements default=ChkBlankRatio_50
  ChkBlankRatio_50
end
entry Graphics elements default=Graph_MatchImage
  Graph_MatchImage
end
entry DestinationProf elements default=Dest2
  Dest1
  Dest2
end
)VPD", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // The value comes from a fixed table and not from the list position: Color_Photo stands at
       // position 1 but gives 2.
       EXPECT_EQ(+t.nColorMatch, 2);
       // The exact keyword wins over the shorter one listed first.
       EXPECT_EQ(+t.nCharRGBColor, 135);
       // The profile name is the text of the default element, so it must match the keyword chosen
       // for nCharRGBColor.
       EXPECT_TRUE(std::u16string(t.CharRGBSc.szProfileName) == u"sRGB (system)");
       // No image profile entry exists in this description, so the built-in name stays; the text
       // profile must not spill over into it.
       EXPECT_TRUE(std::u16string(t.ImageRGBSc.szProfileName) == u"sRGB");
       EXPECT_EQ(+t.ColorGraphics.nScreen, 4);
       EXPECT_EQ(+t.ColorImage.nMkBlack, 2);
       // For this keyword the stored value equals the number at its end.
       EXPECT_EQ(+t.nChkBlankRatio, 50);
       EXPECT_EQ(+t.nColorGraphics, 1);
       // Dest2 is the second element, at position 1 counted from zero.
       EXPECT_EQ(+t.nDestProfileMode, 1);
     }},
    {"UnknownDefaultKeywordKeepsValue", "entry ColorSetting elements default=Color_Moon\n Color_Moon\nend\n", TRUE,
     nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nColorMatch, 0); }},
    {"ResolutionByPosition", R"VPD(
entry Resolution records resolution_record default=Reso1200
  row key=Reso600 text="600" dpiH=600 dpiV=600 dpi3=600 bpp=1 depth=8
  row key=Reso1200 text="1200" dpiH=1200 dpiV=1200 dpi3=1697 bpp=24 depth=4
end
)VPD", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // Holds the position of the default row, while the fields below copy figures from that same
       // row.
       EXPECT_EQ(+t.byResolution, 1);
       EXPECT_EQ(+t.nResoH, 1200);
       // Filled from the row's dpi3 column, which is separate from the horizontal and vertical
       // figures.
       EXPECT_EQ(+t.nResoHV, 1697);
       // Taken from the bpp column, 24, and not from depth, which is 4 in this row.
       EXPECT_EQ(+t.nBitsPixel, 24);
     }},
    {"BindingOnMfpModelFromBindingEdgeMfp", "entry BindingEdge_MFP elements default=TopBinding\n LeftBinding\n TopBinding\nend\n",
     TRUE, nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nBinding, 17); }},
    {"BindingOnMfpModelWithoutEntryBecomesAuto", "", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nBinding, 14); }},
    {"BindingOn4BindModelPortrait", R"VPD(
entry FeatureSetting table64
  BindingEdge = 4Bind
end
entry BindingEdge_PRN_Portrait elements default=ShortEdgeTop
  LongEdgeLeft
  ShortEdgeTop
end
)VPD", TRUE, nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nBinding, 6); }},
    {"FontDownloadNeedsFilterFlag", R"VPD(
entry FontSubstitute flags=0x100 elements default=FontSubstituteON
  FontSubstituteON
  FontSubstituteOFF
end
)VPD", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // Here 0 means that substitution is on. The flags value 0x100 on the entry is what allows
       // it: the same default keyword without the flag gives 1 in a later case.
       EXPECT_EQ(+t.nTTFont, 0);
       // There is no FontDownload entry in this description, so this value does not come from a
       // default keyword of that entry.
       EXPECT_EQ(+t.nFontDownLoad, 1);
     }},
    // Settings without a rule table of their own take the row value of the
    // library's built-in option table.
    {"FontDownloadFromBuiltInTable", R"VPD(
entry FontDownload flags=0x100 elements default=FontDL_Bitmap
  FontDL_Outline
  FontDL_Bitmap
end
)VPD", TRUE, nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nFontDownLoad, 2); }},
    {"EdgeTypeOpFromBuiltInTable", "entry EdgeType_op elements default=EdgeD\n EdgeB\n EdgeD\nend\n",
     TRUE, nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nEdgeType, 2); }},
    {"FontSubstituteWithoutFlagIsOff", "entry FontSubstitute elements default=FontSubstituteON\n FontSubstituteON\nend\n",
     TRUE, nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nTTFont, 1); }},
    {"ExcelJobCtrlDefaultsToOne", "", TRUE, nullptr,
     [](const OEMDEV&, const DeviceDescription& d) { EXPECT_EQ(+d.ExcelJobCtrlDefault, 1); }},
    {"ExcelJobCtrlFromEntry", "entry ExcelJobCtrl records option_record default=X0\n row key=X0 id=0\nend\n", TRUE,
     nullptr, [](const OEMDEV&, const DeviceDescription& d) { EXPECT_EQ(+d.ExcelJobCtrlDefault, 0); }},
    // The simple copy-protect dialog's default string: a string registered
    // on the device is a recorded stamp, another a fixed one; the driver's
    // own copy protect and other dialog types leave the stamp as built in.
    {"StampStringRegisteredOnTheDevice", StampModel("Enable", "DriverTYPE3", "CPE_MachineSetting3"), TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // CPE_MachineSetting3 switches the type to the recorded stamp and its final digit matches
       // the stamp number 3, while the fixed stamp keeps its built-in 1.
       EXPECT_EQ(+t.nStampType, 1);
       EXPECT_EQ(+t.nRecordStamp, 3);
       EXPECT_EQ(+t.nFixedStamp, 1);
     }},
    {"StampStringFixed", StampModel("TYPE2", "TYPE3", "CPE_COPY"), TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) {
       // The mirror case: CPE_COPY selects fixed stamp 2 and leaves the recorded stamp at 1. Its
       // switches TYPE2 and TYPE3 differ from the Enable and DriverTYPE3 used above, so both pairs
       // lead to the string being read.
       EXPECT_EQ(+t.nStampType, 0);
       EXPECT_EQ(+t.nFixedStamp, 2);
       EXPECT_EQ(+t.nRecordStamp, 1);
     }},
    {"StampStringOfOtherDialogTypesIgnored", StampModel("Enable", "DriverTYPE2", "CPE_MachineSetting3"), TRUE,
     nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nStampType, 0); EXPECT_EQ(+t.nRecordStamp, 1); }},
    {"StampStringOfTheDriversCopyProtectIgnored", StampModel("Driver", "DriverTYPE3", "CPE_MachineSetting3"), TRUE,
     nullptr, [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nStampType, 0); EXPECT_EQ(+t.nRecordStamp, 1); }},
    {"CoverTraysFromTrayTable", "entry FCoverTray elements default=Nowhere\n Nowhere\nend\n", TRUE, nullptr,
     [](const OEMDEV& t, const DeviceDescription&) { EXPECT_EQ(+t.nFrontCoverTray, 32767); }},
};

class DocDefaults : public ::testing::TestWithParam<Case> {};

// The template is one object shared by the whole process, so each case resets it before the load,
// to start from built-in values, and again afterwards, so that nothing carries over into other
// tests.
TEST_P(DocDefaults, Rule) {
  const Case& c = GetParam();
  vlmtest::TempSysRoot root;
  vlmtest::TempDir folder;
  // Declared after the folder, so it is destroyed before the folder that holds its file.
  LoadedModel model(CompileDescription(folder, c.source));
  // Has to stop the test here, since the check below dereferences the record.
  ASSERT_NE(model.desc, nullptr);
  ResetSettingsTemplates();
  LoadDocDefaults(model.file, model.desc, c.full, c.paperKey, nullptr, nullptr);
  c.check(*GetDocumentTemplate(), *model.desc);
  ResetSettingsTemplates();
}

// The generator replaces the numeric suffixes with the case names; the framework requires these to
// be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Rules, DocDefaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The cover modes start at the first cover of the list the model's cover
// switches choose, and the setting items of the modes find that list.
TEST(DocDefaults, CoverModesAndTheirLists) {
  // A cover whose switch says Driver starts at mode 1 and uses the plain list; otherwise it starts
  // at 4 and uses the list ending in ".2". The last row sets just OHPPrint, which affects neither
  // cover.
  const struct {
    const char* switches;
    int front, back;
    const char *frontList, *backList;
  } cases[] = {
      {"FCoverPrint = Driver\n BCoverPrint = Device", 1, 4, "FrontCover", "BackCover.2"},
      {"FCoverPrint = Device\n BCoverPrint = Driver", 4, 1, "FrontCover.2", "BackCover"},
      {"OHPPrint = Driver", 4, 4, "FrontCover.2", "BackCover.2"},
  };
  for (const auto& c : cases) {
    vlmtest::TempSysRoot root;
    vlmtest::TempDir folder;
    LoadedModel model(CompileDescription(folder, std::string("entry FeatureSetting table64\n ") + c.switches + "\nend\n"));
    // The choice of cover list outlives a load, so without this reset a case could pass on the
    // list chosen by the one before it.
    ResetLocalizedTables();
    ResetSettingsTemplates();
    LoadDocDefaults(model.file, model.desc, TRUE, nullptr, nullptr, nullptr);
    EXPECT_EQ(+GetDocumentTemplate()->nFrontCoverMode, c.front) << c.switches;
    EXPECT_EQ(+GetDocumentTemplate()->nBackCoverMode, c.back) << c.switches;
    // Compares pointers: the setting's name must lead to the very same rows as the list's name,
    // not to a copy with equal contents.
    EXPECT_EQ(FindOptionRows("FrontCover_op"), FindOptionRows(c.frontList)) << c.switches;
    EXPECT_EQ(FindOptionRows("BackCover_op"), FindOptionRows(c.backList)) << c.switches;
    // Ties the two results together: the mode in the template must be the id of the first row the
    // user interface would find under this name.
    EXPECT_EQ(FindOptionRows("FrontCover_op")->id, c.front);
  }
  ResetLocalizedTables();
  ResetSettingsTemplates();
  // After the reset the setting's name leads back to the plain list, although the last case had
  // selected "BackCover.2".
  EXPECT_EQ(FindOptionRows("BackCover_op"), FindOptionRows("BackCover"));
}

// Builds the expected block from the built-in defaults plus the few fields that are written
// without any entry, then compares it whole. A new rule that writes unconditionally must be added
// to this list, or the comparison fails.
TEST(DocDefaults, EmptyDescriptionChangesOnlyTheComputedFields) {
  vlmtest::TempSysRoot root;
  vlmtest::TempDir folder;
  LoadedModel model(CompileDescription(folder, ""));
  ResetSettingsTemplates();
  LoadDocDefaults(model.file, model.desc, TRUE, nullptr, nullptr, nullptr);
  OEMDEV builtIn;
  OemDevLoadBuiltInDefaults(builtIn);
  // The rules that always write: grey watermark, no print cover, auto binding, one copy of each font row.
  builtIn.WmkInfo.crColor = 0x808080;
  builtIn.DateTimePageNo.nPN_PrintCover = 0;
  // The same automatic binding that the case without a binding entry expects.
  builtIn.nBinding = 14;
  // With no cover switch set to Driver, both covers start at mode 4.
  builtIn.nFrontCoverMode = 4;
  builtIn.nBackCoverMode = 4;
  // Substitution counts as off when the entry is missing, just as when it lacks its flag.
  builtIn.nTTFont = 1;
  // Covers the bytes of the block that have no check of their own, so a stray write anywhere in it
  // is caught.
  EXPECT_EQ(std::memcmp(&builtIn, GetDocumentTemplate(), sizeof builtIn), 0);
  ResetSettingsTemplates();
}

TEST(DocDefaults, WatermarkFontListAndCopyProtectFont) {
  vlmtest::TempSysRoot root;
  vlmtest::TempDir folder;
  LoadedModel model(CompileDescription(folder, R"VPD(
entry WM_Font elements default=F2
  F1 "Arial"
  F2 "Courier New"
end
)VPD"));
  ResetSettingsTemplates();
  LoadDocDefaults(model.file, model.desc, TRUE, nullptr, nullptr, nullptr);
  // The list keeps the order of the description; the default F2 is not moved to the front.
  EXPECT_TRUE(std::u16string(GetWatermarkFontList()[0]) == u"Arial");
  EXPECT_TRUE(std::u16string(GetWatermarkFontList()[1]) == u"Courier New");
  // The row after the last font is empty, which marks the end for readers of the list.
  EXPECT_EQ(GetWatermarkFontList()[2][0], 0);
  // The copy-protect font takes the text of the default element, F2, and not the first font.
  EXPECT_TRUE(std::u16string(GetDocumentTemplate()->szCPFontName) == u"Courier New");
  ResetSettingsTemplates();
}

TEST(DocDefaults, CountryPaperKeyword) {
  vlmtest::TempSysRoot root;
  vlmtest::TempDir folder;
  LoadedModel model(CompileDescription(folder, R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970 country0=49
  row key=Letter text="Letter" id=1 width=2159 length=2794 country0=44 country1=1
end
)VPD"));
  // Country 1 stands in Letter's second slot, so finding it proves that the search goes past
  // country0. Country 81 is in no row and falls back to the default A4.
  struct Row {
    int country;
    const char* key;
  } rows[] = {{1, "Letter"}, {49, "A4"}, {81, "A4"}};
  for (const Row& row : rows) {
    settings_test::SetLocale(row.country, 0);
    char key[32];
    // First through the rows of the model record, then with a null record through the file's own
    // records; both routes must agree.
    GetCountryDefaultPaperKey(model.desc, model.file, key, sizeof key);
    EXPECT_STREQ(key, row.key) << row.country;
    GetCountryDefaultPaperKey(nullptr, model.file, key, sizeof key);
    EXPECT_STREQ(key, row.key) << row.country << " from the file";
  }
}

// The export the rendering core calls with the file it opened: the country's
// keyword, its length + 1, cut to the caller's buffer.
TEST(DocDefaults, DefaultInPaperKeyExport) {
  vlmtest::TempSysRoot root;
  vlmtest::TempDir folder;
  LoadedModel model(CompileDescription(folder, R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970 country0=49
  row key=Letter text="Letter" id=1 width=2159 length=2794 country0=1
end
)VPD"));
  // The result is the full keyword length plus one, even when less is written: 7 for "Letter" and
  // 3 for "A4", whatever the buffer size.
  struct Row {
    const char* name;
    int country;
    bool withModel;  // the library's own model record is loaded
    bool withBuffer;
    DWORD size;
    DWORD result;
    // Null skips the comparison, for the row that passes no buffer.
    const char* written;
  } rows[] = {
      {"country's paper from the file alone", 1, false, true, 32, 7, "Letter"},
      {"country's paper from the model record", 1, true, true, 32, 7, "Letter"},
      {"no country row: the list default", 81, false, true, 32, 3, "A4"},
      {"no buffer writes nothing", 1, false, false, 32, 7, nullptr},
      {"size 0 writes nothing", 1, false, true, 0, 7, "#####"},
      {"short buffer keeps size - 1 characters", 49, false, true, 2, 3, "A"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    settings_test::SetLocale(r.country, 0);
    // The export has no parameter for the record and takes the library's current one, so the test
    // installs or clears it before each call.
    SetDeviceDescription(r.withModel ? model.desc : nullptr);
    char buffer[32];
    std::memset(buffer, 0, sizeof buffer);
    // Five marks without a terminator; the zeros from the line above end the string. They must
    // still be there when the call is given size 0.
    std::memcpy(buffer, "#####", 5);
    EXPECT_EQ(Prc_GetDefaultInPaperKey(r.withBuffer ? buffer : nullptr, r.size, model.file), r.result);
    if (r.written != nullptr) {
      EXPECT_STREQ(buffer, r.written);
    }
  }
  // The record belongs to `model`, so the global pointer is cleared before that object goes away.
  SetDeviceDescription(nullptr);
  // Without a file and a model record there is no keyword: length + 1 is 1.
  char empty[4] = "xyz";
  // Starts from a non-empty buffer, so the check after it proves that the call wrote the
  // terminator.
  EXPECT_EQ(Prc_GetDefaultInPaperKey(empty, sizeof empty, nullptr), 1u);
  EXPECT_STREQ(empty, "");
}

}  // namespace

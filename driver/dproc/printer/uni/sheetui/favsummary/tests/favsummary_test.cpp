// The settings summary of a favourite entry on the sample model and on a
// sibling without staple, punch, collate and the layout shifts.
#include <gtest/gtest.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "records/oemdev.h"
#include "sheetui/favsummary/favsummary.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/localize/tables.h"
#include "stores/overlay/form_lists.h"
#include "testsupport/form_files.h"

namespace {

using pagetest::UiLibrary;

std::vector<std::string> Keys(const SummaryRows& rows) {
  std::vector<std::string> keys;
  for (const SummaryRow& r : rows)
    if (!r.key.empty()) keys.push_back(r.key);
  return keys;
}
const SummaryRow* Row(const SummaryRows& rows, const std::string& key) {
  for (const SummaryRow& r : rows)
    if (r.key == key) return &r;
  return nullptr;
}
bool Has(const SummaryRows& rows, const std::string& key) { return Row(rows, key) != nullptr; }

struct Entry {
  Entry() {
    OemDevLoadBuiltInDefaults(block);
    parts.oemdev = &block;
  }
  OEMDEV block;
  EasySetParts parts{};
};

// Writes a tab as a user sees it to build/favsummary-<name>.png.
void SaveTabPicture(int tab, const EasySetParts& parts, int width, int height, const char* name) {
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_POPUP | WS_VISIBLE | LVS_REPORT, 0, 0, width, height, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  InitSummaryColumns(list);
  AddSummaryGroup(list, tab, &parts);
  const std::string picture = std::string(VLM_TEST_BINARY_DIR) + "/favsummary-" + name + ".png";
  EXPECT_TRUE(VlmSaveWindowPng(list, std::u16string(picture.begin(), picture.end()).c_str()));
  DestroyWindow(list);
}

// Which rows a switch set shows, page by page.
TEST(FavSummary, RowsFollowTheModelsSwitches) {
  struct Switches {
    const char* what;
    std::vector<std::pair<std::string, std::string>> edits;
    bool finishing;
  };
  const Switches sets[] = {
      {"sample", {}, true},
      {"no finishing",
       {{"  Staple = Enable", "  Staple = Disable"},
        {"  HolePunch = Enable", "  HolePunch = Disable"},
        {"  Collate = Enable", "  Collate = Disable"},
        {"  BindingShift = Enable", "  BindingShift = Disable"},
        {"  ImageShift = Enable", "  ImageShift = Disable"}},
       false},
  };
  for (const Switches& s : sets) {
    UiLibrary lib(s.edits.empty() ? "" : pagetest::SiblingModel(s.edits));
    Entry e;
    SummaryRows basic, layout, finishing;
    ASSERT_TRUE(EasySet_BuildSummary(kSummaryBasic, &e.parts, &basic));
    ASSERT_TRUE(EasySet_BuildSummary(kSummaryLayout, &e.parts, &layout));
    ASSERT_TRUE(EasySet_BuildSummary(kSummaryFinishing, &e.parts, &finishing));
    EXPECT_EQ(Has(basic, "ES_Collate"), s.finishing) << s.what;
    EXPECT_EQ(Has(finishing, "ES_Staple"), s.finishing) << s.what;
    EXPECT_EQ(Has(finishing, "ES_HolePunch"), s.finishing) << s.what;
    EXPECT_EQ(Has(layout, "ES_BindShift_Front"), s.finishing) << s.what;
    EXPECT_EQ(Has(layout, "ES_ImgShiftPrn_FrontH"), s.finishing) << s.what;
    // Rows the model always has.
    for (const char* key : {"ES_Orientation", "ES_PaperSize", "ES_OutPaperSize", "ES_Zoom", "ES_InTray", "ES_Copies"})
      EXPECT_TRUE(Has(basic, key)) << s.what << " " << key;
    EXPECT_TRUE(Has(finishing, "ES_OutputTray")) << s.what;  // the other finishing rows stay
    EXPECT_EQ(Keys(basic).front(), "ES_Orientation");
  }
}

TEST(FavSummary, ValuesAreFormattedAsTheirKind) {
  UiLibrary lib;
  Entry e;
  e.block.nCopies = 12;
  e.block.bCollate = 1;
  e.block.nOrientation = 2;
  e.block.bScaleAuto = 0;
  e.block.nScale = 85;
  e.block.byBindingUnit = 1;  // inches
  e.block.nBindingUp_Inch = -5;
  e.block.byImageShiftUnit = 0;  // millimetres, in tenths
  e.block.nFrontImgShiftX = -15;
  e.block.nTABWidth_mm = 125;
  SummaryRows basic, layout;
  EasySet_BuildSummary(kSummaryBasic, &e.parts, &basic);
  EasySet_BuildSummary(kSummaryLayout, &e.parts, &layout);
  EXPECT_EQ(Row(basic, "ES_Copies")->value1, u"12");
  EXPECT_EQ(Row(basic, "ES_Collate")->image, kSummaryChecked);
  EXPECT_EQ(Row(basic, "ES_Zoom")->value2, u"85%");
  EXPECT_EQ(Row(layout, "ES_BindShift_Front")->value1, u"-0.05");
  EXPECT_EQ(Row(layout, "ES_ImgShiftPrn_FrontH")->value1, u"-1.5");
  EXPECT_EQ(Row(layout, "ES_ImgShiftPrn_FrontH")->indent, 2);
  EXPECT_EQ(Row(layout, "ES_TABImageShiftValue")->value1, u"12.5");
  // A user size shows its size; a standard paper its name alone.
  e.block.nPaperSize = 256;
  e.block.sizInUserDefPaperMM = {1500, 2105};  // 0.1 mm
  EasySet_BuildSummary(kSummaryBasic, &e.parts, &basic);
  const std::u16string paper = Row(basic, "ES_PaperSize")->value1;
  EXPECT_NE(paper.find(u" (150x210.5mm)"), std::u16string::npos) << vlmtest::U8(paper);
  // The model's duplex choice by its display name.
  EXPECT_FALSE(Row(layout, "ES_DoubleSides")->value1.empty());

  // A chapter list of 300 characters fills two rows.
  std::u16string pages;
  while (pages.size() < 300) pages += u"12,";
  pages.resize(300);
  std::memcpy(e.block.szChapterPage, pages.c_str(), pages.size() * 2);
  EasySet_BuildSummary(kSummaryLayout, &e.parts, &layout);
  auto at = std::find_if(layout.begin(), layout.end(), [](const SummaryRow& r) { return r.key == "ES_ChapterText"; });
  ASSERT_NE(at, layout.end());
  ASSERT_NE(at + 1, layout.end());
  EXPECT_EQ(at->value1, pages.substr(0, 258));
  EXPECT_EQ((at + 1)->key, "");
  EXPECT_EQ((at + 1)->value1, pages.substr(258));
}

// The id of the row of a localised option table whose keyword is `keyword`.
LONG TableId(const char* table, const char* keyword) {
  const LocalizedTable* t = FindLocalizedTable(table);
  for (DWORD i = 0; t && i < t->rowCount; ++i) {
    const auto* row = reinterpret_cast<const OptionRecord*>(t->rows + size_t(i) * t->rowSize);
    if (std::strcmp(row->keyword, keyword) == 0) return row->id;
  }
  ADD_FAILURE() << "no " << keyword << " in " << table;
  return -1;
}

// Options show the names of the rows their page offers, from the list that
// page fills: the edge by the printed sheet, the driver's cover modes, the
// separator and the pattern by name, never a number or nothing.
TEST(FavSummary, OptionsShowTheNamesTheirPagesOffer) {
  UiLibrary lib;
  Entry e;
  e.block.nOrientation = 1;
  e.block.bNup = 0;
  e.block.nBinding = BYTE(TableId("BindingEdge_PRN_Portrait", "LongEdgeRight"));
  e.block.bFrontCover = 1;
  e.block.nFrontCoverMode = BYTE(TableId("FrontCover", "Print_S_FCover"));
  e.block.bBackCover = 1;
  e.block.nBackCoverMode = BYTE(TableId("BackCover.2", "Blank_BCover_PJL"));
  e.block.CoverPrinter.bSeparator = 1;
  e.block.CoverPrinter.nSeparatorMode = BYTE(TableId("SeparatePage", "HeaderEachJob"));
  e.block.nColorPattern = BYTE(TableId("Pattern", "Pattern_Coarse"));
  SummaryRows layout, cover, quality;
  EasySet_BuildSummary(kSummaryLayout, &e.parts, &layout);
  EasySet_BuildSummary(kSummaryCoverPage, &e.parts, &cover);
  EasySet_BuildSummary(kSummaryQuality, &e.parts, &quality);
  struct Case {
    const SummaryRows* rows;
    const char* key;
    const char16_t* value;
  } cases[] = {{&layout, "ES_BindingEdge", u"Long edge (right)"},
               {&cover, "ES_FrontCover", u"Printed, one side"},
               {&cover, "ES_BackCover", u"Blank sheet (printer)"},
               {&cover, "ES_SeparatePage", u"Before each job"},
               {&quality, "ES_Pattern", u"Coarse"}};
  for (const Case& c : cases) {
    const SummaryRow* row = Row(*c.rows, c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(vlmtest::U8(row->value1), vlmtest::U8(c.value)) << c.key;
  }
  // In landscape the edge comes from the landscape list.
  e.block.nOrientation = 2;
  e.block.nBinding = BYTE(TableId("BindingEdge_PRN_Landscape", "ShortEdgeLeft"));
  EasySet_BuildSummary(kSummaryLayout, &e.parts, &layout);
  EXPECT_EQ(vlmtest::U8(Row(layout, "ES_BindingEdge")->value1), "Short edge (left)");
}

// The rows of the stamp, booklet and colour settings the sample offers,
// named and valued as their pages show them.
TEST(FavSummary, StampBookletAndColourRowsAreThere) {
  UiLibrary lib;
  LoadShowSettingTable();
  Entry e;
  e.block.nDuplex = 3;  // booklet
  e.block.nOrientation = 1;
  e.block.bBookletBorder = 1;
  e.block.bCopyProtect = 1;
  e.block.nPatternSize = BYTE(TableId("CPE_TextSize", "CPE_TextSize_Large"));
  e.block.bHeadFooter = 1;
  e.block.bHFE_Digit = 0;
  e.block.dwHFE_StartNumber = 42;
  e.block.DateTimePageNo.bDateTime = 1;
  e.block.nBackPattern = BYTE(TableId("CPE_CP_Pattern", "CPE_CP_Pattern2"));
  e.block.nOverlay = BYTE(TableId("Ovl_Pages", "Ovl_FirstPage"));
  e.block.nColorMatch = BYTE(TableId("ColorSetting", "Color_Doc"));
  e.block.ColorICM.nMethod = 3;
  SummaryRows layout, stamps, quality;
  EasySet_BuildSummary(kSummaryLayout, &e.parts, &layout);
  EasySet_BuildSummary(kSummaryWatermarks, &e.parts, &stamps);
  EasySet_BuildSummary(kSummaryQuality, &e.parts, &quality);
  struct Case {
    const SummaryRows* rows;
    const char* key;
    int image;
    const char* label;
    const char* value;  // null: a name of its list, unless the sample's list has none (""): not compared
  } cases[] = {
      {&layout, "ES_BookletBinding", kSummaryNoCheck, "Booklet", nullptr},
      {&layout, "ES_BookletBorder", kSummaryChecked, "Booklet Border", nullptr},
      {&stamps, "ES_CPDE_Effect", kSummaryNoCheck, "Effect", nullptr},
      {&stamps, "ES_CPDE_Placement", kSummaryNoCheck, "Placement", nullptr},
      {&stamps, "ES_CPDE_Pattern", kSummaryNoCheck, "Pattern", ""},
      {&stamps, "ES_CPDE_Color", kSummaryNoCheck, "Colour", nullptr},
      {&stamps, "ES_CPDE_TextSize", kSummaryNoCheck, "Text Size", nullptr},
      {&stamps, "ES_HeaderFooter", kSummaryChecked, "Header / Footer", nullptr},
      {&stamps, "ES_HFE_StartNumber", kSummaryNoCheck, "Start Number", "00000042"},
      {&stamps, "ES_HFE_PagetoPrint", kSummaryNoCheck, "Pages", nullptr},
      {&stamps, "ES_Ovl_Create", kSummaryUnchecked, "Create New Overlay", nullptr},
      {&stamps, "ES_Overlay", kSummaryUnchecked, "Print with Form", nullptr},
      {&stamps, "ES_Overlay_Switch", kSummaryNoCheck, "Overlay", nullptr},
      {&stamps, "ES_Ovl_Pages", kSummaryNoCheck, "Pages", ""},
      {&stamps, "ES_DPE_DateTime", kSummaryChecked, "Date/Time", nullptr},
      {&stamps, "ES_DPE_DateTimeFormat", kSummaryNoCheck, "Format", nullptr},
      {&stamps, "ES_DPE_PageNumber", kSummaryUnchecked, "Page Number", nullptr},
      {&quality, "ES_ColorSetting", kSummaryNoCheck, "Colour Matching", "Documents"},
  };
  for (const Case& c : cases) {
    const SummaryRow* row = Row(*c.rows, c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(row->image, c.image) << c.key;
    EXPECT_EQ(vlmtest::U8(row->label), c.label) << c.key;
    if (c.value && !c.value[0]) {
      continue;
    } else if (c.value) {
      EXPECT_EQ(vlmtest::U8(row->value1), c.value) << c.key;
    } else if (c.image == kSummaryNoCheck) {
      EXPECT_FALSE(row->value1.empty()) << c.key << " shows its option's name";
    }
  }
  // The form list names each form by its file and, beside it, by the name
  // in its header; the chosen form shows both.
  vlmtest::TempDir dir;
  {
    const std::vector<uint8_t> bytes = vlmtest::FormFileBytes(2, "Invoice");
    std::ofstream(dir.file("INVOICE.VFO"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                    std::streamsize(bytes.size()));
  }
  std::vector<OverlayFormRow> forms(2);
  const std::u16string good = vlmtest::U16(dir.file("INVOICE.VFO")), gone = vlmtest::U16(dir.file("GONE.VFO"));
  std::memcpy(forms[0].szPath, good.c_str(), good.size() * 2);
  std::memcpy(forms[1].szPath, gone.c_str(), gone.size() * 2);
  e.parts.forms = forms.data();
  e.parts.formCount = 2;
  e.block.bOverlay = 1;
  e.block.nFormListPos = 0;
  EasySet_BuildSummary(kSummaryWatermarks, &e.parts, &stamps);
  EXPECT_EQ(vlmtest::U8(Row(stamps, "ES_Overlay")->value1), "INVOICE.VFO (Invoice)");
  const auto listed = std::find_if(stamps.begin(), stamps.end(), [](const SummaryRow& r) { return r.key == "ES_OvlList"; });
  ASSERT_NE(listed, stamps.end());
  ASSERT_GE(stamps.end() - listed, 3);
  EXPECT_EQ(vlmtest::U8((listed + 1)->label), "INVOICE.VFO");
  EXPECT_EQ(vlmtest::U8((listed + 1)->value1), "Invoice");
  EXPECT_EQ(vlmtest::U8((listed + 2)->label), "GONE.VFO");
  EXPECT_EQ(vlmtest::U8((listed + 2)->value1), "");

  // Matching by ICM names its method.
  EXPECT_FALSE(Has(quality, "ES_ICM_Method"));
  e.block.nColorMatch = 7;
  EasySet_BuildSummary(kSummaryQuality, &e.parts, &quality);
  ASSERT_TRUE(Has(quality, "ES_ICM_Method"));
  EXPECT_EQ(vlmtest::U8(Row(quality, "ES_ICM_Method")->value1), "Printer");
  // Without a booklet there is no booklet binding to show.
  e.block.nDuplex = 1;
  EasySet_BuildSummary(kSummaryLayout, &e.parts, &layout);
  EXPECT_FALSE(Has(layout, "ES_BookletBinding"));

  // The stamp tab as a user sees it.
  e.block.nDuplex = 3;
  SaveTabPicture(kSummaryWatermarks, e.parts, 520, 900, "stamps");
  FreeShowSettingTable();
}

// The substitution table's built-in Japanese faces are stored in code page
// 932; the summary shows their names, not their bytes read as the system's
// code page, while a face of the system's code page reads as it stands.
TEST(FavSummary, SubstitutedFacesShowTheirNames) {
  UiLibrary lib;
  LoadShowSettingTable();
  Entry e;
  std::memset(e.block.SubTTFontName[9], 0, 32);
  std::memcpy(e.block.SubTTFontName[9], "Caf\xe9 Sans", 9);
  std::memcpy(e.block.SubPrnFontName[9], "Arial", 6);
  SummaryRows quality;
  EasySet_BuildSummary(kSummaryQuality, &e.parts, &quality);
  const auto faceFor = [&](const std::u16string& device) {
    for (const SummaryRow& r : quality)
      if (r.value1 == device) return r.label;
    return std::u16string(u"(none)");
  };
  EXPECT_EQ(faceFor(u"HGGothic-Bold"), u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
  EXPECT_EQ(faceFor(u"HGPMincho-Light"), u"\uFF2D\uFF33 \uFF30\u660E\u671D");
  EXPECT_EQ(faceFor(u"Courier"), u"Courier New");
  EXPECT_EQ(faceFor(u"Arial"), u"Arial");  // the first Arial row
  bool latin = false;
  for (const SummaryRow& r : quality) latin |= r.label == u"Caf\u00E9 Sans";
  EXPECT_TRUE(latin);
  FreeShowSettingTable();
}

// With custom matching the quality tab shows the entry's own profile
// choices of each kind of object, named from the model's lists; any other
// matching prints its preset, so there are none to show.
TEST(FavSummary, CustomColourShowsTheProfileChoicesByName) {
  UiLibrary lib;
  LoadShowSettingTable();
  Entry e;
  e.block.nColorMatch = BYTE(TableId("ColorSetting", "Color_Custom"));
  e.block.nCommonRGBColor = 0;      // by its place in the list
  e.block.nImageRGBColor = 2;       // the image list's "same as text"
  e.block.nCharRGBColor = 128;
  e.block.ColorImage.nColorChg = 1;
  e.block.ColorImage.nScreen = 0;
  e.block.ColorChar.nMkBlack = 2;
  e.block.ColorGraphics.nScreen = 2;
  e.block.nColorGraphics = 0;
  e.block.bImageEdgeEnhance = 1;
  SummaryRows quality;
  EasySet_BuildSummary(kSummaryQuality, &e.parts, &quality);
  const struct {
    const char* key;
    int indent;
    const char* label;
    const char* value;
  } cases[] = {
      {"ES_RGBProf", 1, "Source Profile", "Device RGB"},
      {"ES_Image", 1, "Images", ""},
      {"ES_Img_RGBProf", 2, "Source Profile", "Same as text"},
      {"ES_Img_RGBColorMatch", 2, "Colour Matching", "Photographic"},
      {"ES_Img_Halftone", 2, "Halftone", "Ultra fine"},
      {"ES_Text_RGBProf", 2, "Source Profile", "AdobeRGB (1998)"},
      {"ES_Text_RGBGray", 2, "Grey Treatment", "Black only"},
      {"ES_Graph_MatchText", 2, "As text", ""},
      {"ES_Graph_Halftone", 2, "Halftone", "Smooth"},
  };
  for (const auto& c : cases) {
    const SummaryRow* row = Row(quality, c.key);
    ASSERT_NE(row, nullptr) << c.key;
    EXPECT_EQ(row->indent, c.indent) << c.key;
    EXPECT_EQ(vlmtest::U8(row->label), c.label) << c.key;
    EXPECT_EQ(vlmtest::U8(row->value1), c.value) << c.key;
  }
  // The groups in order, each after the common profile; edges only where
  // the model offers them, as on/off rows.
  const std::vector<std::string> keys = Keys(quality);
  const auto at = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
  EXPECT_LT(at("ES_RGBProf"), at("ES_Image"));
  EXPECT_LT(at("ES_Img_Halftone"), at("ES_Text"));
  EXPECT_LT(at("ES_Text_Halftone"), at("ES_Graphics"));
  EXPECT_LT(at("ES_Graphics"), at("ES_Graph_MatchText"));
  EXPECT_LT(at("ES_Graph_Halftone"), at("ES_Resolution"));
  EXPECT_FALSE(Has(quality, "ES_Graph_MatchImage"));
  EXPECT_EQ(Row(quality, "ES_Img_Edge")->image, kSummaryChecked);
  EXPECT_FALSE(Has(quality, "ES_Text_Edge"));  // the sample's text has none

  // The quality tab as a user sees it.
  SaveTabPicture(kSummaryQuality, e.parts, 520, 760, "quality");

  const BYTE icm = 7;  // the sample does not list it
  for (BYTE match : {BYTE(TableId("ColorSetting", "Color_Doc")), icm}) {
    e.block.nColorMatch = match;
    EasySet_BuildSummary(kSummaryQuality, &e.parts, &quality);
    EXPECT_FALSE(Has(quality, "ES_RGBProf")) << int(match);
    EXPECT_FALSE(Has(quality, "ES_Img_RGBProf")) << int(match);
  }
  FreeShowSettingTable();
}

// On a model that keeps its forms in the device, the chosen form and the
// form list show each form's name, its second text and its form type by
// name; there is no form to create.
TEST(FavSummary, DeviceOverlayRowsNameTheFormAndItsType) {
  UiLibrary lib(
      pagetest::SiblingModel({{"  Overlay_DlgType = SoftAndPrinter2Overlay", "  Overlay_DlgType = PrinterOverlay"}}));
  LoadShowSettingTable();
  Entry e;
  std::vector<OverlayFormRow> forms(2);
  std::strcpy(forms[0].Device.szFname, "LOGO");
  std::strcpy(forms[0].Device.szFormName, "Letterhead");
  forms[0].Device.dwSrcType = 2;  // the sample's "On the printer"
  std::strcpy(forms[1].Device.szFname, "GRID");
  forms[1].Device.dwSrcType = 1;
  e.parts.forms = forms.data();
  e.parts.formCount = 2;
  e.block.bOverlay = 1;
  e.block.nFormListPos = 0;
  SummaryRows stamps;
  EasySet_BuildSummary(kSummaryWatermarks, &e.parts, &stamps);
  EXPECT_FALSE(Has(stamps, "ES_Ovl_Create"));
  ASSERT_TRUE(Has(stamps, "ES_Overlay"));
  EXPECT_EQ(vlmtest::U8(Row(stamps, "ES_Overlay")->value1), "LOGO (Letterhead) On the printer");
  const auto listed = std::find_if(stamps.begin(), stamps.end(), [](const SummaryRow& r) { return r.key == "ES_OvlList"; });
  ASSERT_NE(listed, stamps.end());
  ASSERT_GE(stamps.end() - listed, 3);
  const struct {
    const char *name, *text, *type;
  } rows[] = {{"LOGO", "Letterhead", "On the printer"}, {"GRID", "", "On this computer"}};
  for (int i = 0; i < 2; ++i) {
    const SummaryRow& row = *(listed + 1 + i);
    EXPECT_EQ(vlmtest::U8(row.label), rows[i].name);
    EXPECT_EQ(vlmtest::U8(row.value1), rows[i].text) << rows[i].name;
    EXPECT_EQ(vlmtest::U8(row.value2), rows[i].type) << rows[i].name;
  }

  SaveTabPicture(kSummaryWatermarks, e.parts, 860, 600, "device-forms");
  FreeShowSettingTable();
}

// The check images: row image 0 draws nothing, 1 an empty box, 2 a ticked
// box, so "on" and "off" rows differ and value rows carry no box.
TEST(FavSummary, CheckImagesMatchTheRowsStates) {
  UiLibrary lib;
  Entry e;
  e.block.bCollate = 1;
  e.block.bJobOffset = 0;
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_POPUP | WS_VISIBLE | LVS_REPORT, 0, 0, 420, 260, nullptr,
                              nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  InitSummaryColumns(list);
  AddSummaryGroup(list, kSummaryBasic, &e.parts);
  const std::string picture = std::string(VLM_TEST_BINARY_DIR) + "/favsummary-basic.png";
  EXPECT_TRUE(VlmSaveWindowPng(list, std::u16string(picture.begin(), picture.end()).c_str()));
  SummaryRows rows;
  EasySet_BuildSummary(kSummaryBasic, &e.parts, &rows);
  EXPECT_EQ(Row(rows, "ES_Collate")->image, kSummaryChecked);
  EXPECT_EQ(Row(rows, "ES_JobOffset")->image, kSummaryUnchecked);
  EXPECT_EQ(Row(rows, "ES_Copies")->image, kSummaryNoCheck);

  auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(ImageList_GetImageCount(images), 3);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 15, 15);
  HGDIOBJ old = SelectObject(dc, canvas);
  // Dark pixels a cell leaves on white: its frame's edge and its middle.
  auto draw = [&](int image, int* edge, int* middle) {
    RECT all{0, 0, 15, 15};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(images, image, dc, 0, 0, ILD_NORMAL);
    *edge = *middle = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) {
        const COLORREF p = GetPixel(dc, x, y);
        if (GetRValue(p) > 96) continue;
        if (x == 0 || y == 0 || x == 14 || y == 14) ++*edge;
        else if (x >= 3 && x <= 11 && y >= 3 && y <= 11) ++*middle;
      }
  };
  int edge[3], middle[3];
  for (int i = 0; i < 3; ++i) draw(i, &edge[i], &middle[i]);
  EXPECT_EQ(edge[kSummaryNoCheck] + middle[kSummaryNoCheck], 0) << "a value row shows no box";
  EXPECT_GT(edge[kSummaryUnchecked], 40) << "an off setting shows a box";
  EXPECT_EQ(middle[kSummaryUnchecked], 0) << "an off setting shows no tick";
  EXPECT_GT(edge[kSummaryChecked], 40);
  EXPECT_GT(middle[kSummaryChecked], 5) << "an on setting shows its tick";
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyWindow(list);
}

TEST(FavSummary, WatermarkOffShowsTheOrderRowAtItsPosition) {
  UiLibrary lib;
  Entry e;
  WatermarkOrderEntry order[2] = {};
  std::strcpy(order[0].szKey, "A");
  std::memcpy(order[0].szName, u"Draft", 10);
  std::strcpy(order[1].szKey, "B");
  order[1].bPublic = 1;
  std::memcpy(order[1].szName, u"Secret", 12);
  e.parts.order = order;
  e.parts.orderCount = 2;
  e.block.bWmk = 0;
  SummaryRows rows;
  for (WORD pos : {WORD(1), WORD(2)}) {
    e.block.wWmkListPos = pos;
    EasySet_BuildSummary(kSummaryWatermarks, &e.parts, &rows);
    EXPECT_EQ(Row(rows, "ES_Watermark")->value1, pos == 1 ? u"Secret" : u"") << pos;
  }
  // One row per order row, the shared one marked; separators dashed.
  const auto list = std::find_if(rows.begin(), rows.end(), [](const SummaryRow& r) { return r.key == "ES_WMList"; });
  ASSERT_NE(list, rows.end());
  EXPECT_EQ((list + 1)->label, u"Draft");
  EXPECT_EQ((list + 2)->label, u"Secret");
  EXPECT_EQ((list - 1)->data, kSummarySeparator);
  EXPECT_EQ((list - 1)->label, std::u16string(60, u'-'));
}

// The watermark as Watermark Setting shows it: the style and the frame by
// their names, the density as far along its slider, the rows named as its
// labels; the order rows take each watermark's text from its record, which
// in a list of 449-byte records lies at any address.
TEST(FavSummary, WatermarkRowsReadAsTheirDialog) {
  UiLibrary lib;
  LoadShowSettingTable();
  Entry e;
  e.block.bWmk = 1;
  e.block.WmkInfo.nStyle = SHORT(TableId("WM_Style", "WM_Style_B"));
  e.block.WmkInfo.wFrame = WORD(TableId("WM_Box", "WM_Circle"));
  e.block.WmkInfo.crColor = RGB(63, 63, 63);  // the slider at 192 of 255
  std::vector<WatermarkRecord> marks(3);
  for (size_t i = 0; i < marks.size(); ++i) {
    std::snprintf(marks[i].szKey, sizeof marks[i].szKey, "K%zu", i);
    const std::u16string text = u"MARK " + std::u16string(1, char16_t(u'A' + i));
    std::memcpy(marks[i].szWmkStr, text.c_str(), text.size() * 2);
  }
  WatermarkOrderEntry order[1] = {};
  std::strcpy(order[0].szKey, "K1");
  order[0].bPublic = 1;
  e.parts.sharedWatermarks = marks.data();
  e.parts.sharedWatermarkCount = DWORD(marks.size());
  e.parts.order = order;
  e.parts.orderCount = 1;
  SummaryRows rows;
  EasySet_BuildSummary(kSummaryWatermarks, &e.parts, &rows);
  EXPECT_EQ(vlmtest::U8(Row(rows, "ES_WM_Style")->value1), "Bold");
  EXPECT_EQ(vlmtest::U8(Row(rows, "ES_WM_Box")->value1), "Circle");
  EXPECT_EQ(vlmtest::U8(Row(rows, "ES_WM_TextDensity")->value1), "75%");
  EXPECT_EQ(vlmtest::U8(Row(rows, "ES_WM_TextDensity")->label), "Font Density");
  EXPECT_EQ(vlmtest::U8(Row(rows, "ES_WM_FirstPage")->label), "1st Page Only");
  const auto listed = std::find_if(rows.begin(), rows.end(), [](const SummaryRow& r) { return r.key == "ES_WMList"; });
  ASSERT_NE(listed + 1, rows.end());
  EXPECT_EQ(vlmtest::U8((listed + 1)->value1), "MARK B");
  // The binding margin's mode by the names of the dialog's two buttons.
  for (BYTE mode : {BYTE(0), BYTE(1)}) {
    e.block.nBindingMode = mode;
    EasySet_BuildSummary(kSummaryLayout, &e.parts, &rows);
    EXPECT_EQ(vlmtest::U8(Row(rows, "ES_BindShift_Mode")->value1), mode ? "Stretch" : "Parallel");
  }
  FreeShowSettingTable();
}

// Labels come from the description's table while an Edit dialog holds it;
// without the table rows keep their values and check marks, unlabelled.
TEST(FavSummary, LabelsComeFromTheDescription) {
  for (bool withTable : {true, false}) {
    UiLibrary lib(withTable ? "" : pagetest::SiblingModel({{"entry Easy_ShowSetting elements",
                                                             "entry Easy_ShowSettingUnused elements"}}));
    EXPECT_EQ(LoadShowSettingTable() != 0, withTable);
    Entry e;
    e.block.nCopies = 4;
    e.block.bCollate = 1;
    e.block.nOrientation = 2;
    SummaryRows rows;
    EasySet_BuildSummary(kSummaryBasic, &e.parts, &rows);
    EXPECT_EQ(Row(rows, "ES_Copies")->label, withTable ? u"Copies" : u"");
    EXPECT_EQ(Row(rows, "ES_Copies")->value1, u"4");
    EXPECT_EQ(Row(rows, "ES_Collate")->image, kSummaryChecked);
    EXPECT_EQ(Row(rows, "ES_Orientation")->value1, withTable ? u"Landscape" : u"");
    EXPECT_EQ(Row(rows, "ES_Zoom")->label, withTable ? u"Zoom [25...400]" : u"");
    FreeShowSettingTable();
  }
  // Freed by its last holder.
  Entry e;
  UiLibrary lib;
  LoadShowSettingTable();
  LoadShowSettingTable();
  FreeShowSettingTable();
  WCHAR text[64];
  GetShowSettingText("es_copies", text, 64);
  EXPECT_EQ(std::u16string(text), u"Copies");
  FreeShowSettingTable();
  GetShowSettingText("ES_Copies", text, 64);
  EXPECT_EQ(std::u16string(text), u"");
}

TEST(FavSummary, ListViewShowsTheRowsAndNoPartsShowNothing) {
  UiLibrary lib;
  Entry e;
  e.block.bCollate = 1;
  HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_POPUP | LVS_REPORT, 0, 0, 400, 200, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  InitSummaryColumns(list);
  AddSummaryGroup(list, kSummaryBasic, &e.parts);
  SummaryRows rows;
  EasySet_BuildSummary(kSummaryBasic, &e.parts, &rows);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), LRESULT(rows.size()));
  AddSummaryGroup(list, kSummaryBasic, nullptr);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  DestroyWindow(list);
}

}  // namespace

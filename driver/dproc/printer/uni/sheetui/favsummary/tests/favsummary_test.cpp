// The settings summary of a favourite entry on the sample model and on a
// sibling without staple, punch, collate and the layout shifts.
#include <gtest/gtest.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "records/oemdev.h"
#include "sheetui/favsummary/favsummary.h"
#include "sheetui/pagekit/tests/page_rig.h"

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

// The normalisation passes, the finishing marks and the paper geometry over
// a small model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "stores/localize/builders.h"
#include "model/option_lists.h"
#include "stores/normalize/normalize.h"
#include "stores/papers/papers.h"
#include "records/oemdev.h"
#include "records/paperlist.h"
#include "stores/geometry/sheet_geometry.h"
#include "stores/sheet/tests/fixture.h"
#include "state/testing/ui_model.h"

namespace {

// Sizes and margins are in 0.1 mm. The margins of Tiny use up its whole size (80 - 40 - 40 = 0),
// which gives FitScale a paper without printable area, and the four margins of UserPaper differ so
// that a mixed-up side would show. The staple and punch lists each hold a position together with
// the alternative that the passes are expected to switch to.
const char* const kModel = R"VPD(
entry FeatureSetting table64
  Poster = Enable
end
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970
    margins=1 marginLeft=42 marginTop=42 marginRight=42 marginBottom=42
  row key=A3 text="A3" id=8 width=2970 length=4200
    margins=1 marginLeft=42 marginTop=42 marginRight=42 marginBottom=42
  row key=Tiny text="All margin" id=300 width=80 length=80
    margins=1 marginLeft=40 marginTop=40 marginRight=40 marginBottom=40
  row key=UserPaper text="Custom size" id=256 width=900 length=1270 maxWidth=3200 maxLength=12000
    margins=1 marginLeft=10 marginTop=11 marginRight=12 marginBottom=13
end
entry Staple records option_record default=OneStapleLeftTop
  row key=Staple_Off text="Off" id=0
  row key=OneStapleLeftTop text="Top left" id=3
  row key=OneStapleRightTop text="Top right" id=4
end
entry HolePunch records option_record default=TwoHolesLeft
  row key=TwoHolesLeft text="Two left" id=1
  row key=TwoHolesTop text="Two top" id=6
end
)VPD";

// `folder_` is declared before `model_` because members are built in that order and the model is
// compiled into the folder. The finishing positions are marked in the constructor, so each test
// starts with a model that is already prepared.
class Normalize : public ::testing::Test {
 protected:
  Normalize() : model_(uitest::Compile(folder_, kModel)) { MarkSupportedFinishingPositions(model_.desc); }
  static OEMDEV Doc() { return uitest::PlainDocument(9); }
  vlmtest::TempDir folder_;
  uitest::InstalledModel model_;
};

TEST_F(Normalize, PassesOverTheirDecidingFields) {
  // One row sets the deciding fields and names the field under test by a member pointer, which
  // lets a single loop drive passes that change different fields. Orientation 1 is portrait and 2
  // landscape; nNup 1 is 2-up and 2 is 4-up; binding 14 is automatic, 15 left, 16 right and 17
  // top. With the two-page layout on, the sheet is turned against the page, so the layout mode
  // rows named for a portrait sheet carry orientation 2.
  struct Case {
    const char* name;
    BOOL (*pass)(OEMDEV*);
    BYTE orientation, bNup, nNup, bLayout, binding;
    BYTE OEMDEV::*field;
    BYTE before, after;
    BOOL changed;
  } cases[] = {
      {"2-up portrait order 3", Norm_PageLayout, 1, 1, 1, 0, 15, &OEMDEV::nPageLayout, 3, 1, 1},
      {"2-up portrait order 1 stays", Norm_PageLayout, 1, 1, 1, 0, 15, &OEMDEV::nPageLayout, 1, 1, 0},
      {"2-up landscape order 1", Norm_PageLayout, 2, 1, 1, 0, 15, &OEMDEV::nPageLayout, 1, 3, 1},
      {"2-up landscape order 5", Norm_PageLayout, 2, 1, 1, 0, 15, &OEMDEV::nPageLayout, 5, 2, 1},
      {"4-up order 2", Norm_PageLayout, 1, 1, 2, 0, 15, &OEMDEV::nPageLayout, 2, 4, 1},
      {"no N-up leaves the order", Norm_PageLayout, 1, 0, 2, 0, 15, &OEMDEV::nPageLayout, 2, 2, 0},
      {"booklet order 0 landscape", Norm_BookletOrder, 2, 0, 1, 0, 15, &OEMDEV::nBookletOrder, 0, 3, 1},
      {"booklet order 4 portrait", Norm_BookletOrder, 1, 0, 1, 0, 15, &OEMDEV::nBookletOrder, 4, 2, 1},
      {"booklet order 2 portrait stays", Norm_BookletOrder, 1, 0, 1, 0, 15, &OEMDEV::nBookletOrder, 2, 2, 0},
      {"layout mode 2 on portrait sheet", Norm_LayoutMode, 2, 0, 1, 1, 15, &OEMDEV::nLayoutMode, 2, 4, 1},
      {"layout mode 5 on landscape sheet", Norm_LayoutMode, 1, 0, 1, 1, 15, &OEMDEV::nLayoutMode, 5, 3, 1},
      {"layout mode 0 never moves", Norm_LayoutMode, 2, 0, 1, 1, 15, &OEMDEV::nLayoutMode, 0, 0, 0},
      {"layout mode 1 never moves", Norm_LayoutMode, 1, 0, 1, 1, 15, &OEMDEV::nLayoutMode, 1, 1, 0},
      {"one staple top left at left binding", Norm_StapleMode, 1, 0, 1, 0, 15, &OEMDEV::nStapleMode, 3, 3, 0},
      {"one staple top left at right binding", Norm_StapleMode, 1, 0, 1, 0, 16, &OEMDEV::nStapleMode, 3, 4, 1},
      {"staple id no row has", Norm_StapleMode, 1, 0, 1, 0, 16, &OEMDEV::nStapleMode, 9, 9, 0},
      {"two holes left at top binding", Norm_PunchNum, 1, 0, 1, 0, 17, &OEMDEV::nPunchNum, 1, 6, 1},
      {"two holes left at auto portrait (left)", Norm_PunchNum, 1, 0, 1, 0, 14, &OEMDEV::nPunchNum, 1, 1, 0},
  };
  for (const Case& c : cases) {
    // A fresh block for each row keeps the result of one pass from deciding the next.
    OEMDEV d = Doc();
    d.nOrientation = c.orientation;
    d.bNup = c.bNup;
    d.nNup = c.nNup;
    d.bLayout = c.bLayout;
    d.nBinding = c.binding;
    // The field under test is written last, after the fields that decide whether its value is
    // valid.
    d.*c.field = c.before;
    EXPECT_EQ(c.pass(&d), c.changed) << c.name;
    EXPECT_EQ(d.*c.field, c.after) << c.name;
  }
}

TEST_F(Normalize, FinishingMarksForTheBindingEdge) {
  // Turns the conflict marks into one digit per row, in list order; a row with an empty keyword
  // ends the list.
  auto marks = [](const OptionRecord* list) {
    std::string m;
    for (const OptionRecord* r = list; r->keyword[0]; r = NextOptionRow(r)) m += r->iconShown ? '1' : '0';
    return m;
  };
  OEMDEV d = Doc();
  d.nBinding = 16;
  // At right binding the top-left staple, the second row, is ruled out, hence "010". Control 1047
  // belongs to the staples, so the punch list is not touched.
  MarkFinishingConflicts(model_.desc, d, 1047);
  EXPECT_EQ(marks(model_.desc->StapleList), "010");
  EXPECT_EQ(marks(model_.desc->HolePunchList), "00") << "the staple control leaves the punch rows";
  d.nBinding = 17;
  // Nothing clears the marks between the two calls, so the staple mark from the right binding is
  // still there. Control 0 takes in both lists, and top binding rules out the two holes at the
  // left.
  MarkFinishingConflicts(model_.desc, d, 0);
  EXPECT_EQ(marks(model_.desc->StapleList), "010") << "marks are only added";
  EXPECT_EQ(marks(model_.desc->HolePunchList), "10");
}

TEST_F(Normalize, FitScale) {
  // The printable areas are 2016 x 2886 for A4 (2100 - 84, 2970 - 84) and 2886 x 4116 for A3. From
  // A3 to A4 the ratios are 69.9 and 70.1 percent, which both round to 70; from A4 to A3 they are
  // 143.2 and 142.6, which both round to 143.
  struct Case {
    const char* name;
    SHORT in, out;
    LONG percent;
  } cases[] = {
      {"A3 to A4", 8, 9, 70},
      {"A4 to A3", 9, 8, 143},
      {"paper the model lacks", 77, 9, 100},
      {"output paper the model lacks", 9, 77, 100},
      {"input without printable area", 300, 9, 100},
      {"double size output", 9, 358, 100},
  };
  for (const Case& c : cases) {
    OEMDEV d = Doc();
    d.nPaperSize = c.in;
    d.nOutPaperSize = c.out;
    EXPECT_EQ(GetFitScale(nullptr, &d, nullptr), c.percent) << c.name;
  }
}

TEST_F(Normalize, PaperSizeAndMargins) {
  OEMDEV d = Doc();
  // Each size field gets numbers of its own, so the value that comes back tells which field was
  // read.
  d.sizInUserDefPaperMM = {1000, 1500};
  d.sizOutUserDefPaperMM = {1100, 1600};
  d.sizServerPaper = {2159, 2794};
  d.sizOutPaper = {2000, 3000};
  PaperSize32 size{};
  PaperMargins32 margins{};
  ASSERT_TRUE(GetPaperSizeAndMargins(nullptr, &d, nullptr, 8, FALSE, &size, &margins));
  EXPECT_EQ(size.width, 2970);
  EXPECT_EQ(margins.bottom, 42);
  // Paper 256 as output takes 1100 from the output field and not 1000 from the input one, while
  // its margins still come from the model's UserPaper row.
  ASSERT_TRUE(GetPaperSizeAndMargins(nullptr, &d, nullptr, 256, TRUE, &size, &margins));
  EXPECT_EQ(size.width, 1100);
  EXPECT_EQ(margins.right, 12) << "user paper margins";
  ASSERT_TRUE(GetPaperSizeAndMargins(nullptr, &d, nullptr, 0x1003, FALSE, &size, &margins));
  EXPECT_EQ(size.length, 2794) << "a form is the server paper";
  ASSERT_TRUE(GetPaperSizeAndMargins(nullptr, &d, nullptr, 515, TRUE, &size, &margins));
  EXPECT_EQ(size.length, 3000) << "a custom paper as output";
  EXPECT_FALSE(GetPaperSizeAndMargins(nullptr, &d, nullptr, 77, FALSE, &size, &margins));
}

TEST_F(Normalize, PaperSizeMicrons) {
  // Entry 0 has a length in micrometres but none for its width. The list is given a count of 2, so
  // the third entry lies outside it.
  PaperListEntry entries[3] = {};
  entries[0].paperId = 513;
  entries[0].width = 1000;
  entries[0].length = 1480;
  entries[0].lengthMicrons = 148012;
  entries[1].paperId = 9;
  PaperList list{entries, 2};
  OEMDEV d = Doc();
  // 8500 thousandths of an inch are 215.9 mm, which agrees with the 2159 of the millimetre field,
  // so the inch value is used. 11000 are 279.4 mm, or 2794, which differs from 2800, so the length
  // is taken from the millimetre field instead.
  d.sizInUserDefPaperIN = {8500, 11000};  // thousandths of an inch
  d.sizInUserDefPaperMM = {2159, 2800};   // the length was typed in millimetres
  PaperSize32 size{-1, -1};
  // The width becomes 1000 * 100 = 100000. The length keeps its exact 148012, where the conversion
  // from 1480 would have given 148000.
  ASSERT_TRUE(GetPaperSizeMicronsFromList(&list, &d, 513, FALSE, &size));
  EXPECT_EQ(size.width, 100000) << "0 micrometres come from tenths of a millimetre";
  EXPECT_EQ(size.length, 148012);
  ASSERT_TRUE(GetPaperSizeMicronsFromList(&list, &d, 256, FALSE, &size));
  EXPECT_EQ(size.width, 215900) << "from the inch value";
  EXPECT_EQ(size.length, 280000) << "the inch value no longer rounds to the millimetre field";
  // Paper 8 is not in the list, so its size comes from the model: 4200 * 100.
  ASSERT_TRUE(GetPaperSizeMicronsFromList(&list, &d, 8, FALSE, &size));
  EXPECT_EQ(size.length, 420000);

  // The -1 values show that a failed lookup leaves the output as it was.
  size = {-1, -1};
  EXPECT_FALSE(GetPaperSizeMicronsFromList(&list, &d, 514, FALSE, &size)) << "a custom paper the sheet lacks";
  EXPECT_EQ(size.width, -1);
  EXPECT_FALSE(GetPaperSizeMicronsFromList(&list, &d, 77, FALSE, &size));
  // An empty list fails even for paper 9, which the model knows; the model is consulted only
  // behind a list that has entries.
  PaperList empty{entries, 0};
  EXPECT_FALSE(GetPaperSizeMicronsFromList(&empty, &d, 9, FALSE, &size));
}

TEST_F(Normalize, SheetNormalizeLeavesTheSheetsOwnBlock) {
  sheettest::SheetFixture sheet(kSheetModeDocument);
  OEMDEV& own = sheet.sheet->working.oemdev;
  own = Doc();
  // Had the passes worked on the sheet's own settings as well, this 9 would have been corrected
  // and the comparison below would fail.
  own.nBookletOrder = 9;  // a value the pass would move
  const OEMDEV before = own;
  OEMDEV other = Doc();
  // Landscape moves booklet order 1 to 3, and 4-up moves page order 0 to 4, so two different
  // passes have to reach the foreign block.
  other.nOrientation = 2;
  other.nBookletOrder = 1;
  other.bNup = 1;
  other.nNup = 2;
  other.nPageLayout = 0;
  EXPECT_TRUE(Sheet_NormalizeOEMDEV(&sheet.page, &other));
  EXPECT_EQ(other.nBookletOrder, 3);
  EXPECT_EQ(other.nPageLayout, 4);
  EXPECT_EQ(std::memcmp(&own, &before, sizeof own), 0) << "the sheet's working block is untouched";

  EXPECT_TRUE(Sheet_NormalizeOEMDEV(&sheet.page, &own)) << "the sheet's own block is normalised in place";
  EXPECT_EQ(own.nBookletOrder, 1);
  // A second run over a corrected block reports no change, so the passes settle after one round.
  EXPECT_FALSE(Sheet_NormalizeOEMDEV(&sheet.page, &own)) << "nothing left to change";
  EXPECT_FALSE(Sheet_NormalizeOEMDEV(nullptr, &own));
  EXPECT_FALSE(Sheet_FixNupForSpooling(&sheet.page)) << "a PropSheetData needs no spooling fix";
}

TEST_F(Normalize, SheetPaperLists) {
  sheettest::SheetFixture sheet(kSheetModeDocument);
  PaperListEntry entries[2] = {};
  entries[0].paperId = 0x1002;
  entries[0].width = 2159;
  entries[0].length = 3556;
  const char16_t name[] = u"Legal form";
  // Ten characters and the terminating zero.
  std::copy(name, name + 11, entries[0].name);
  // The sheet only points at this local array, and the count of 1 keeps the blank second entry out
  // of the lookups.
  sheet.sheet->native.work.pPaperSizeList = entries;
  sheet.sheet->work.nPaperSizes = 1;
  OEMDEV& d = sheet.sheet->working.oemdev;
  d = Doc();
  PaperSize32 size{};
  EXPECT_TRUE(GetPaperSizeMicrons(&sheet.page, nullptr, &d, 0x1002, FALSE, &size));
  EXPECT_EQ(size.length, 355600);
  EXPECT_FALSE(GetPaperSizeMicrons(&sheet.page, nullptr, &d, 0x1002, TRUE, &size)) << "no OutPaperSize list";
  WCHAR text[32];
  BYTE unit = 7;
  // The form's name can come from the sheet's list alone, since the model has no row for 0x1002;
  // paper 8 below is missing from that list and gets its name from the model.
  GetPaperDisplayName(0x1002, &sheet.page, text, 32, kPaperNameInput, &unit);
  EXPECT_EQ(std::u16string(text), u"Legal form");
  GetPaperDisplayName(8, &sheet.page, text, 32, kPaperNameInput, &unit);
  EXPECT_EQ(std::u16string(text), u"A3");
}

}  // namespace

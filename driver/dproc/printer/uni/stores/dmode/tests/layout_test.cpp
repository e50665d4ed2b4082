// The coupling and normalisation rules as tables over a block and a model
// record built in memory.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>

#include "stores/dmode/layout.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/oemdev.h"

namespace {

// Every field not set here is zero, so bLayout, bMusenToji and the application version stay off
// unless a test sets them. The defaults describe a two-sided job on paper id 9.
OEMDEV Block(BYTE orientation, BYTE bNup, BYTE nNup, BYTE binding) {
  OEMDEV d;
  std::memset(&d, 0, sizeof d);
  d.nOrientation = orientation;
  d.bNup = bNup;
  d.nNup = nNup;
  d.nBinding = binding;
  d.nDuplex = 2;
  d.nPaperSize = 9;
  d.nOutPaperSize = 357;
  return d;
}

// Each duplex value and sheet orientation allows a pair of binding codes. A member of the pair
// stays and anything else becomes its first code. For d = 2, row {2, 1, 4, 1, 1, 1} keeps 1, while
// {2, 0, 1, 1, 6, 0} turns 6 into 0. Code 1 in nNup turns the sheet, so a portrait page then gets
// 2.
TEST(FourPositionCoupling, Table) {
  const struct {
    int d, bNup, nNup, orientation, before, want;
  } rows[] = {
      // d = 2
      {2, 0, 1, 1, 6, 0}, {2, 1, 2, 1, 6, 0}, {2, 1, 4, 1, 1, 1}, {2, 1, 5, 2, 0, 2},
      {2, 0, 0, 2, 3, 3}, {2, 1, 1, 1, 0, 2}, {2, 1, 3, 2, 5, 0},
      // d = 3
      {3, 0, 0, 1, 0, 6}, {3, 1, 2, 1, 7, 7}, {3, 0, 0, 2, 0, 4}, {3, 1, 1, 1, 0, 4},
      {3, 1, 3, 2, 0, 6}, {3, 1, 7, 1, 0, 6},  // a poster counts as no N-up
      // unchanged: simplex, and N-up codes the table does not name
      {1, 0, 0, 1, 5, 5}, {2, 1, 6, 1, 5, 5}, {3, 1, 10, 2, 1, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "d=" << r.d << " nup=" << r.bNup << "/" << r.nNup << " o=" << r.orientation
                                    << " binding=" << r.before);
    OEMDEV d = Block(r.orientation, r.bNup, r.nNup, r.before);
    // The return value must be true exactly when the binding changed, so a row whose want equals
    // before expects false.
    EXPECT_EQ(dmode::CoupleFourPositionBinding(d, r.d), r.want != r.before);
    // Unary plus yields an int, so a failure prints a number and not a character.
    EXPECT_EQ(+d.nBinding, r.want);
  }
}

// The expected values fit one reading: the edge turns when x is 3 and o equals the sheet
// orientation, or x is 2 and they differ. "R 2up short" has a landscape sheet, edge 17, and x
// swapped from 3 to 2; o = 1 differs from the sheet, so the result is 15.
TEST(AutoBindingCoupling, RulesAAndR) {
  // One paper row: the automatic edge is 15 on portrait sheets, 17 on landscape ones.
  static PaperRow paperRows[2] = {};
  // The second row carries nothing but its size. The first has id 9, the paper that Block selects,
  // so the lookup by nPaperSize can find it.
  paperRows[0].head.rowSize = paperRows[1].head.rowSize = sizeof(PaperRow);
  std::strcpy(paperRows[0].head.keyword, "A4");
  paperRows[0].head.id = 9;
  DeviceDescription desc = {};
  desc.PaperSizeList = &paperRows[0].head;
  const struct {
    const char* name;
    int x, o;
    BYTE pageOrientation, bNup, nNup, bLayout, binding;
    BYTE want;
  } rows[] = {
      {"A short portrait", 3, 1, 1, 0, 0, 0, 14, 17},
      {"A long landscape", 2, 2, 1, 0, 0, 0, 14, 17},
      {"A short landscape sheet", 3, 2, 2, 0, 0, 0, 14, 15},
      {"A long portrait on landscape sheet", 2, 1, 2, 0, 0, 0, 14, 15},
      {"A no match", 2, 1, 1, 0, 0, 0, 14, 14},
      {"A 4up", 3, 1, 1, 1, 2, 0, 14, 17},
      {"R 2up", 2, 1, 1, 1, 1, 0, 14, 14},  // sheet turned to landscape: edge 17; R swaps x
      {"R 2up short", 3, 1, 1, 1, 1, 0, 14, 15},
      {"Layout swaps to R", 3, 1, 1, 0, 0, 1, 14, 15},
      {"Layout with 2up is A", 3, 1, 1, 1, 1, 1, 14, 17},
      {"6up changes nothing", 3, 1, 1, 1, 6, 0, 14, 14},
      {"Poster changes nothing", 3, 1, 1, 1, 8, 0, 14, 14},
      {"Not automatic", 3, 1, 1, 0, 0, 0, 16, 16},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    OEMDEV d = Block(r.pageOrientation, r.bNup, r.nNup, r.binding);
    d.bLayout = r.bLayout;
    dmode::CoupleAutoBinding(desc, d, r.x, r.o);
    EXPECT_EQ(+d.nBinding, r.want);
  }
}

// Only "ExcelV13Untouched" returns current; in all other rows current differs from want, so a
// function that merely passed it through would fail. Without BindingEdge, 15 gives 2 and 17 gives
// 3; with it, codes 0 and 6 do the same.
TEST(PublicDuplex, SpreadsheetAndModels) {
  DeviceDescription plain = {}, fourBind = {};
  fourBind.BindingEdge = 1;
  const struct {
    const char* name;
    const DeviceDescription* desc;
    bool excel;
    DWORD version;
    BYTE nDuplex, binding, musen;
    SHORT current, want;
  } rows[] = {
      {"ExcelV14IsSimplex", &plain, true, 14, 2, 15, 0, 3, 1},
      {"ExcelV13Untouched", &plain, true, 13, 2, 15, 0, 3, 3},
      {"Simplex", &plain, false, 0, 1, 15, 0, 3, 1},
      {"Booklet", &plain, false, 0, 3, 15, 0, 3, 2},
      {"NoTwoSidedBinding", &plain, false, 0, 1, 15, 1, 3, 1},
      {"MusenToji", &plain, false, 0, 2, 17, 1, 3, 2},
      {"LeftBindingLongEdge", &plain, false, 0, 2, 15, 0, 3, 2},
      {"TopBindingShortEdge", &plain, false, 0, 2, 17, 0, 1, 3},
      {"4BindLong", &fourBind, false, 0, 2, 0, 0, 1, 2},
      {"4BindShort", &fourBind, false, 0, 2, 6, 0, 1, 3},
      {"4BindBooklet", &fourBind, false, 0, 4, 6, 0, 1, 2},
      {"4BindSimplex", &fourBind, false, 0, 1, 6, 0, 3, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    OEMDEV d = Block(1, 0, 1, r.binding);
    d.nDuplex = r.nDuplex;
    d.bMusenToji = r.musen;
    d.dwAppMajorVersion = r.version;
    EXPECT_EQ(dmode::PublicDuplex(*r.desc, d, r.excel, r.current), r.want);
  }
}

// The first block is carried from one call to the next, so the order of these steps matters.
TEST(Normalise, BindingPageLayoutBookletOrderLayoutMode) {
  DeviceDescription plain = {}, fourBind = {};
  fourBind.BindingEdge = 1;
  OEMDEV d = Block(2, 0, 1, 0);
  EXPECT_TRUE(dmode::NormBindingEdge(fourBind, d));  // landscape sheet: 0 becomes 2
  EXPECT_EQ(+d.nBinding, 2);
  d.nBinding = 12;
  EXPECT_TRUE(dmode::NormBindingEdge(fourBind, d));
  EXPECT_EQ(+d.nBinding, 2);
  d.nBinding = 3;
  EXPECT_TRUE(dmode::NormBindingEdge(plain, d));
  EXPECT_EQ(+d.nBinding, 14);
  // A second pass over an already normalised binding must report no change.
  EXPECT_FALSE(dmode::NormBindingEdge(plain, d));

  const struct {
    BYTE orientation, bNup, nNup, before, want;
  } layouts[] = {{1, 1, 1, 3, 1}, {1, 1, 1, 1, 1}, {2, 1, 1, 1, 3}, {2, 1, 1, 0, 2}, {1, 1, 2, 2, 4}, {1, 1, 5, 7, 7},
                 {1, 0, 1, 9, 9}, {1, 1, 8, 9, 9}};
  // Codes move only when bNup is set and nNup is 1 or 2; the rows with nNup 5 or 8, or with bNup
  // clear, keep 7 and 9.
  for (const auto& r : layouts) {
    OEMDEV b = Block(r.orientation, r.bNup, r.nNup, 14);
    b.nPageLayout = r.before;
    dmode::NormPageLayout(b);
    EXPECT_EQ(+b.nPageLayout, r.want) << int(r.orientation) << " " << int(r.nNup) << " " << int(r.before);
  }

  const struct {
    BYTE orientation, before, want;
  } orders[] = {{1, 1, 1}, {2, 1, 3}, {2, 2, 4}, {1, 3, 1}, {1, 4, 2}, {2, 4, 4}, {2, 0, 3}, {1, 9, 1}};
  // Portrait uses orders 1 and 2, landscape 3 and 4. A valid order moves to its counterpart, 2 to
  // 4 for example, and an unknown one falls to the first of the orientation: 9 becomes 1.
  for (const auto& r : orders) {
    OEMDEV b = Block(r.orientation, 0, 1, 14);
    b.nBookletOrder = r.before;
    EXPECT_EQ(dmode::NormBookletOrder(b), r.want != r.before);
    EXPECT_EQ(+b.nBookletOrder, r.want);
  }

  const struct {
    BYTE orientation, bNup, nNup, before, want;
  } modes[] = {{1, 0, 1, 2, 4}, {1, 0, 1, 5, 5}, {2, 0, 1, 4, 2}, {2, 0, 1, 3, 3}, {1, 1, 1, 4, 2}, {1, 0, 1, 0, 0},
               {2, 0, 1, 1, 1}};
  // Only 2 and 4 trade places. The row with bNup and nNup both 1 is portrait but gives 2, as a
  // landscape page does, because the sheet is turned.
  for (const auto& r : modes) {
    OEMDEV b = Block(r.orientation, r.bNup, r.nNup, 14);
    b.nLayoutMode = r.before;
    dmode::NormLayoutMode(plain, b);
    EXPECT_EQ(+b.nLayoutMode, r.want) << int(r.orientation) << " " << int(r.nNup) << " " << int(r.before);
  }
}

}  // namespace

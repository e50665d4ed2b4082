// The printed-sheet, binding, tray and paper-name queries, and the decimal
// text of scaled values.
#include <gtest/gtest.h>

#include <string>

#include "stores/geometry/sheet_geometry.h"
#include "records/oemdev.h"
#include "records/paperlist.h"
#include "stores/papers/papers.h"
#include "state/testing/ui_model.h"

namespace {

const char* const kPapers = R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" text2="A4 210 x 297 mm" id=9 width=2100 length=2970
  row key=Banner text="Banner" text2="Banner long" id=300 width=2100 length=9000 valueP=1
  row key=NoName text="" id=301 width=1000 length=1000
  row key=Late text="Late" id=302 width=1000 length=1000
  row key=UserPaper text="Custom size" id=256 width=900 length=1270 maxWidth=3200 maxLength=12000
end
entry OutPaperSize records outpaper_record default=UsePaperSize
  row key=UsePaperSize text="Same as paper" text2="Same" id=356
  row key=A4 text="A4 out" text2="A4 out long" id=9
end
)VPD";

std::string WithSwitches(const char* switches) {
  return std::string("entry FeatureSetting table64\n") + switches + "\nend\n" + kPapers;
}

OEMDEV Doc() { return uitest::PlainDocument(356); }

TEST(SheetGeometry, PrintedSheetWithAndWithoutLayout) {
  vlmtest::TempDir folder;
  uitest::InstalledModel m(uitest::Compile(folder, WithSwitches("Poster = Enable")));
  struct Case {
    const char* name;
    BYTE orientation, bNup, nNup, bLayout;
    int sheet, sheetNoLayout, landscape;
  } cases[] = {
      {"portrait 2up", 1, 1, 1, 0, 2, 2, 1},
      {"portrait 2up with layout", 1, 1, 1, 1, 1, 2, 1},
      {"poster with layout does not turn", 1, 1, 7, 1, 1, 1, 0},
      {"landscape 4up with layout", 2, 1, 2, 1, 1, 2, 1},
      {"unknown N-up 6 keeps portrait", 1, 1, 6, 1, 1, 1, -1},
      {"unknown N-up 6 keeps landscape", 2, 1, 6, 0, 2, 2, -1},
  };
  for (const Case& c : cases) {
    OEMDEV d = Doc();
    d.nOrientation = c.orientation;
    d.bNup = c.bNup;
    d.nNup = c.nNup;
    d.bLayout = c.bLayout;
    EXPECT_EQ(GetPrintedSheetOrientation(m.desc, c.orientation, &d), c.sheet) << c.name;
    EXPECT_EQ(GetPrintedSheetOrientationNoLayout(m.desc, c.orientation, &d), c.sheetNoLayout) << c.name;
    EXPECT_EQ(IsPrintedSheetLandscape(&d), c.landscape) << c.name;
  }
}

TEST(SheetGeometry, BindingEdgesOfDuplexAndBooklet) {
  vlmtest::TempDir folder;
  uitest::InstalledModel m(uitest::Compile(folder, WithSwitches("BookletPrint = Driver")));
  struct Case {
    const char* name;
    BYTE orientation, duplex, binding;
    SHORT paper;
    int effective;
    BOOL duplexLong, duplexShort, bookletLong, bookletShort;
  } cases[] = {
      {"duplex left binding portrait", 1, 2, 15, 9, 15, 1, 0, 0, 0},
      {"duplex left binding landscape", 2, 2, 15, 9, 15, 0, 1, 0, 0},
      {"auto binding landscape A4", 2, 2, 14, 9, 17, 1, 0, 0, 0},
      {"auto binding landscape short-edge paper", 2, 2, 14, 300, 15, 0, 1, 0, 0},
      {"custom paper 515 looks up UserPaper", 2, 2, 14, 515, 17, 1, 0, 0, 0},
      {"driver booklet ignores nBinding", 1, 3, 16, 9, 17, 0, 0, 1, 0},
      {"simplex has no edge", 1, 1, 15, 9, 15, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    OEMDEV d = Doc();
    d.nOrientation = c.orientation;
    d.nDuplex = c.duplex;
    d.nBinding = c.binding;
    d.nPaperSize = c.paper;
    EXPECT_EQ(GetEffectiveBinding(m.desc, c.orientation, &d), c.effective) << c.name;
    EXPECT_EQ(IsDuplexLongEdge(m.desc, c.orientation, &d), c.duplexLong) << c.name;
    EXPECT_EQ(IsDuplexShortEdge(m.desc, c.orientation, &d), c.duplexShort) << c.name;
    EXPECT_EQ(IsBookletLongEdge(m.desc, c.orientation, &d), c.bookletLong) << c.name;
    EXPECT_EQ(IsBookletShortEdge(m.desc, c.orientation, &d), c.bookletShort) << c.name;
  }
}

TEST(SheetGeometry, NormBindingEdgeFollowsTheLibraryModel) {
  struct Case {
    const char* name;
    const char* switches;
    BYTE orientation, binding;
    BOOL changed;
    BYTE after;
  } cases[] = {
      {"4Bind landscape LongEdgeLeft", "BindingEdge = 4Bind", 2, 0, 1, 2},
      {"4Bind landscape LongEdge", "BindingEdge = 4Bind", 2, 12, 1, 2},
      {"4Bind portrait ShortEdgeLeft", "BindingEdge = 4Bind", 1, 4, 1, 6},
      {"4Bind portrait keeps LongEdgeRight", "BindingEdge = 4Bind", 1, 1, 0, 1},
      {"other model LongEdgeBottom", "Poster = Enable", 1, 3, 1, 14},
      {"other model keeps TopBinding", "Poster = Enable", 1, 17, 0, 17},
  };
  for (const Case& c : cases) {
    vlmtest::TempDir folder;
    uitest::InstalledModel m(uitest::Compile(folder, WithSwitches(c.switches)));
    OEMDEV d = Doc();
    d.nOrientation = c.orientation;
    d.nBinding = c.binding;
    EXPECT_EQ(Norm_BindingEdge(&d), c.changed) << c.name;
    EXPECT_EQ(d.nBinding, c.after) << c.name;
  }
}

TEST(SheetGeometry, TrayPaperType) {
  for (bool detail : {false, true}) {
    vlmtest::TempDir folder;
    uitest::InstalledModel m(uitest::Compile(folder, WithSwitches(detail ? "MediaTypeDetail = Enable" : "Poster = Enable")));
    OEMDEV d = Doc();
    d.nDefaultSource = 7;
    d.nMediaType = 270;
    d.PTInfoAuto.nPaperType2 = 280;
    for (int i = 0; i < 10; ++i) d.PTInfoEach[i].nValue = 0;
    d.PTInfoEach[3].nValue = 261;
    d.PTInfoEach[3].nPaperType2 = 290;
    EXPECT_EQ(GetTrayPaperType(kTrayOfJob, &d), detail ? 280 : 270);
    EXPECT_EQ(GetTrayPaperType(261, &d), 290);
    EXPECT_EQ(GetTrayPaperType(262, &d), 0) << "no row holds the tray";
    EXPECT_EQ(FindTrayPaperInfo(261, &d), 3);
    EXPECT_EQ(FindTrayPaperInfo(7, &d), 10);
    EXPECT_EQ(FindTrayPaperInfo(262, &d), 10);
  }
}

TEST(SheetGeometry, FormatScaledDecimal) {
  struct Case {
    LONG value, divisor;
    const char16_t* text;
  } cases[] = {
      {2970, 10, u"297"},   {2105, 10, u"210.5"}, {8268, 1000, u"8.268"}, {8500, 1000, u"8.5"},
      {5, 1, u"5"},         {7, 25, u"0.07"},     {105, 254, u"0.105"},   {-2105, 10, u"-210.5"},
      {-25, 10, u"-2.5"},   {-5, 10, u"-0.5"}, {0, 0, u""},
  };
  for (const Case& c : cases) {
    WCHAR out[16];
    FormatScaledDecimal(c.value, c.divisor, out, 16);
    EXPECT_EQ(std::u16string(out), c.text) << c.value << "/" << c.divisor;
  }
  WCHAR small[4] = {u'x', u'x', u'x', u'x'};
  FormatScaledDecimal(2105, 10, small, 4);
  EXPECT_EQ(std::u16string(small), u"210") << "cut to capacity - 1";
}

TEST(SheetGeometry, PaperDisplayNames) {
  vlmtest::TempDir folder;
  uitest::InstalledModel m(uitest::Compile(folder, kPapers));
  OEMDEV d = Doc();
  d.byUnitInUserDefPaper = 1;
  d.byUnitOutUserDefPaper = 0;
  PaperListEntry entries[2] = {};
  entries[0].paperId = 513;
  const char16_t custom[] = u"My card";
  std::copy(custom, custom + 8, entries[0].name);
  entries[0].unit = 1;
  PaperList sheet{entries, 1};
  struct Case {
    const char* name;
    LONG id;
    int kind;
    const char16_t* text;
    BYTE unit;
  } cases[] = {
      {"input name", 9, kPaperNameInput, u"A4", 1},
      {"input second name", 9, kPaperNameInput2, u"A4 210 x 297 mm", 1},
      {"output second name", 9, kPaperNameOutput2, u"A4 out long", 0},
      {"walk stops at an empty name", 302, kPaperNameInput, u"", 1},
      {"custom paper from the sheet list", 513, kPaperNameOutput, u"My card", 1},
      {"custom paper the sheet lacks", 514, kPaperNameInput, u"", 0},
  };
  for (const Case& c : cases) {
    WCHAR out[64];
    BYTE unit = 9;
    GetPaperDisplayNameFromList(m.desc, &sheet, &d, c.id, out, 64, c.kind, &unit);
    EXPECT_EQ(std::u16string(out), c.text) << c.name;
    EXPECT_EQ(unit, c.unit) << c.name;
  }
  WCHAR cut[3];
  GetPaperDisplayNameFromList(m.desc, &sheet, &d, 9, cut, 3, kPaperNameInput2, nullptr);
  EXPECT_EQ(std::u16string(cut), u"A4");
}

}  // namespace

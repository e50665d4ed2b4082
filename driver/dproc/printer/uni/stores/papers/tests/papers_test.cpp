// Stored custom papers, the form test, the sheet paper lists and the model
// paper lookups over a small model.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fixture.h"
#include "stores/papers/papers.h"
#include "records/oemdev.h"

namespace {

using papers_test::CustomPaper;
using papers_test::CustomPapers;

// Custom paper 100.0-297.0 x 148.0-432.0 mm (355.6 without the A3 unit),
// long-length 210-297 x 432.1-1200 mm, large 297.1-320 x 400-460 mm; the
// outer limits of the UserPaper row take them all in.
const char* const kModel = R"VPD(
entry FeatureSetting table64
  Paper_L_LargerThan_W = Enable
  UseLongLengthPaper = Enable
  UseLargeCustomPaper = Enable
end
entry UserPaper_Width none
  range min=1000 max=2970 default=2100
end
entry UserPaper_Length none
  range min=1480 max=4320 default=2970
end
entry UserLongLengthPaper_Width none
  range firstLow=2100 firstHigh=2970
end
entry UserLongLengthPaper_Length none
  range firstLow=4321 firstHigh=12000
end
entry UserLargePaper_Width none
  range firstLow=2971 firstHigh=3200
end
entry UserLargePaper_Length none
  range firstLow=4000 firstHigh=4600
end
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970
    margins=1 marginLeft=42 marginTop=43 marginRight=44 marginBottom=45
  row key=Small text="Small card" id=300 width=950 length=1300
  row key=A5 text="A5" id=11 width=1480 length=2100
  row key=A4Twice text="A4 twice" id=301 width=2970 length=4200
    extraName=a4 extra1=9 extra2=2100 extra3=2970 extraText="Two A4 pages"
    margins=1 marginLeft=1 marginTop=2 marginRight=3 marginBottom=4
  row key=UserPaper text="Custom size" id=256 width=900 length=1270 maxWidth=3200 maxLength=12000
    margins=1 marginLeft=40 marginTop=41 marginRight=42 marginBottom=43
    range3=1 range3_0=7 range3_1=8 range3_2=9 range3_3=10
end
entry OutPaperSize records outpaper_record default=UsePaperSize
  row key=UsePaperSize text="Same as paper" id=356
  row key=PaperSizeTwice text="Double" id=358
  row key=A4 text="A4 out" id=9
end
entry DeviceOption records record28
  row key=OpA3Unit text="A3 paper unit"
end
entry OpA3Unit elements default=EnaOpA3Unit
  EnaOpA3Unit "Installed"
  DisOpA3Unit "Not installed"
end
)VPD";

// Each test gets its own compiled model and its own printer in a fresh system root, so custom
// papers and forms stored by one test are not seen by another.
class Papers : public ::testing::Test {
 protected:
  Papers() : model_(papers_test::Compile(folder_, kModel)) {}
  // Copies the installed options and picks element 1 of OpA3Unit, which is DisOpA3Unit; the
  // model's default is element 0, EnaOpA3Unit. Index 0 of OptionIndex is the model's first and
  // only DeviceOption row.
  DevOption A3UnitDisabled() const {
    DevOption d = model_.devOption;
    d.OptionIndex[0] = 1;
    return d;
  }
  // The order of the members matters: model_ compiles its description into folder_ while it is
  // constructed, so folder_ must be declared before it.
  vlmtest::TempDir folder_;
  papers_test::Model model_;
  papers_test::Printer printer_;
};

// A stored record comes back byte for byte or not at all. Each bad record differs from the good
// one in a single respect, its size or its count, so a row that fails names the check that broke.
TEST_F(Papers, StoredCustomPapersAreTakenOnlyWhole) {
  CustomPaperData good = CustomPapers({CustomPaper(u"Card", 512, 100000, 150000)});
  CustomPaperData read;
  EXPECT_FALSE(GetCustomPaperData(printer_.handle(), &read));  // nothing stored
  ASSERT_TRUE(SetCustomPaperData(printer_.handle(), &good));
  ASSERT_TRUE(GetCustomPaperData(printer_.handle(), &read));
  EXPECT_EQ(std::memcmp(&read, &good, sizeof good), 0);
  EXPECT_FALSE(GetCustomPaperData(printer_.handle(), nullptr));

  CustomPaperData tooMany = good;
  tooMany.count = 11;
  CustomPaperData negative = good;
  negative.count = -1;
  // One zero byte behind a good record leaves its content valid, so only the exact size test can
  // turn it down.
  std::vector<BYTE> longer(kCustomPaperDataSize + 1, 0), bytes(kCustomPaperDataSize);
  std::memcpy(longer.data(), &good, sizeof good);
  struct Row {
    const char* what;
    const void* data;
    DWORD size;
  } rows[] = {
      {"one byte short", &good, kCustomPaperDataSize - 1},
      {"one byte long", longer.data(), kCustomPaperDataSize + 1},
      {"count 11", &tooMany, kCustomPaperDataSize},
      {"count -1", &negative, kCustomPaperDataSize},
      {"empty", &good, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    printer_.StoreRaw(r.data, r.size);
    // The 0xCC fill makes the zero check below meaningful: it passes only if the failed read
    // itself cleared the whole record.
    std::memset(&read, 0xCC, sizeof read);
    EXPECT_FALSE(GetCustomPaperData(printer_.handle(), &read));
    std::memcpy(bytes.data(), &read, sizeof read);
    for (BYTE b : bytes) ASSERT_EQ(b, 0);
  }
  // The count read from a record is bounded wherever it is used.
  EXPECT_EQ(CustomPaperCount(tooMany), 0);
  // The count 11 gives 0 rather than being cut to ten, while a count in range comes back as it is.
  EXPECT_EQ(CustomPaperCount(good), 1);
}

// Form sizes are in thousandths of a millimetre and the model's in tenths, so 95000 x 130000 is
// compared as 950 x 1300 and matches the row "Small card". 95000 x 140000 lies inside the outer
// limits of 900-3200 x 1270-12000 but meets no range and no row, so it is refused. The 400.0 mm
// length passes up to 432.0 mm and fails once the missing unit lowers the limit to 355.6 mm.
TEST_F(Papers, FormTest) {
  CustomPaperData custom = CustomPapers({CustomPaper(u"My paper", 512, 200000, 250000)});
  DevOption disabled = A3UnitDisabled();
  struct Row {
    const char* what;
    const char16_t* name;
    LONG cx, cy;
    const DevOption* devOption;
    BOOL usable;
    DWORD fits;
  } rows[] = {
      {"custom size", u"Form", 200000, 300000, nullptr, TRUE, 1},
      {"smallest custom size", u"Form", 100000, 148000, nullptr, TRUE, 1},
      {"largest custom size", u"Form", 297000, 432000, nullptr, TRUE, 1},
      {"long-length paper", u"Form", 250000, 800000, nullptr, TRUE, 1},
      {"large custom paper", u"Form", 310000, 420000, nullptr, TRUE, 0},
      {"only a model paper's size", u"Form", 95000, 130000, nullptr, TRUE, 0},
      {"no fit at all", u"Form", 95000, 140000, nullptr, FALSE, 0},
      {"below the outer limits", u"Form", 80000, 100000, nullptr, FALSE, 0},
      {"wider than long", u"Form", 300000, 200000, nullptr, FALSE, 0},
      {"length of the A3 unit, unit installed", u"Form", 200000, 400000, nullptr, TRUE, 1},
      {"length of the A3 unit, unit not installed", u"Form", 200000, 400000, &disabled, FALSE, 0},
      {"a model paper's display name", u"Small card", 200000, 300000, nullptr, FALSE, 0},
      {"a model paper's name in another case", u"small card", 200000, 300000, nullptr, TRUE, 1},
      {"a custom paper's name", u"My paper", 200000, 300000, nullptr, FALSE, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The form record takes a pointer to writable text, so the name is copied into a string that
    // lives as long as the form.
    std::u16string name(r.name);
    FORM_INFO_1W form{FORM_USER, name.data(), {r.cx, r.cy}, {0, 0, r.cx, r.cy}};
    // 7 is neither of the two valid answers, so a call that leaves the flag unwritten is noticed,
    // also when the form is refused.
    DWORD fits = 7;
    EXPECT_EQ(IsFormUsable(model_.desc, model_.table, &custom, form, &fits, r.devOption), r.usable);
    EXPECT_EQ(fits, r.fits);
  }
}

// Without the feature switches a form may be wider than long: 2500 x 2000 lies within 1000-2970 x
// 1000-4320 and is usable. 3000 is over the width limit, and the length 8000 is refused although
// the UserPaper row's outer limit is 12000, because no long-length range takes it in.
TEST_F(Papers, FormTestOnModelsWithoutTheSwitches) {
  vlmtest::TempDir folder;
  papers_test::Model plain(papers_test::Compile(folder, R"VPD(
entry UserPaper_Width none
  range min=1000 max=2970
end
entry UserPaper_Length none
  range min=1000 max=4320
end
entry PaperSize records paper_record
  row key=UserPaper text="Custom size" id=256 width=900 length=900 maxWidth=3200 maxLength=12000
end
)VPD"));
  std::u16string name(u"Landscape");
  FORM_INFO_1W wide{FORM_USER, name.data(), {300000, 200000}, {0, 0, 300000, 200000}};
  FORM_INFO_1W landscape{FORM_USER, name.data(), {250000, 200000}, {0, 0, 250000, 200000}};
  FORM_INFO_1W longForm{FORM_USER, name.data(), {250000, 800000}, {0, 0, 250000, 800000}};
  DWORD fits = 0;
  EXPECT_FALSE(IsFormUsable(plain.desc, plain.table, nullptr, wide, &fits, nullptr));  // too wide for custom
  EXPECT_TRUE(IsFormUsable(plain.desc, plain.table, nullptr, landscape, &fits, nullptr));
  EXPECT_EQ(fits, 1u);
  EXPECT_FALSE(IsFormUsable(plain.desc, plain.table, nullptr, longForm, &fits, nullptr));  // no long-length paper
}

// Looks at the counted rows only, so the closing zero row is never returned. The result points
// into the list and is valid until the list is freed; null means that no row has the id.
const PaperListEntry* FindEntry(const PaperList& list, DWORD id) {
  for (LONG i = 0; i < list.count; ++i)
    if (list.entries[i].paperId == id) return &list.entries[i];
  return nullptr;
}

// Builds the input list from model papers, custom papers and forms, then the output list from it,
// and checks order, ids, rounding, margins and which rows are left out at each stage.
TEST_F(Papers, SheetLists) {
  // Built-in forms come first in the spooler's list; the added ones follow.
  SpoolerFormList builtIn(printer_.handle());
  // Form ids count from 1, so the first form added gets the place after the built-in ones. Taking
  // it from the list keeps the test independent of how many built-in forms there are.
  const DWORD firstAdded = builtIn.size() + 1;
  printer_.AddForm(u"Wide 210.01", 210010, 297000);  // id 0x1000 + firstAdded
  printer_.AddForm(u"Long form", 250000, 800000);    // + 1: fits the long-length range
  printer_.AddForm(u"Large form", 310000, 420000);   // + 2: large paper, not offered as output size
  printer_.AddForm(u"Small card", 100000, 300000);   // + 3: a model paper's name
  // The form list holds what was enumerated when it was constructed, so a new one is read after
  // the forms are added.
  SpoolerFormList forms(printer_.handle());
  ASSERT_EQ(forms.size(), firstAdded + 3);

  CustomPaperData custom = CustomPapers({
      CustomPaper(u"Short", 512, 200000, 300000, {4000, 5000, 196000, 295000}, 1),
      CustomPaper(u"Tall", 513, 210000, 400000),                                  // beyond 355.6 mm
      CustomPaper(u"Skewed", 514, 200000, 300000, {-100, 0, 205000, 310000}, 2),  // printable area past the paper
  });
  DevOption disabled = A3UnitDisabled();

  // The disabled unit sets the custom length limit to 355.6 mm: "Short" with 300.0 mm stays and
  // "Tall" with 400.0 mm drops out.
  PaperList sizes = BuildSheetPaperSizeList(model_.desc, model_.table, &disabled, &custom, &forms);
  ASSERT_NE(sizes.entries, nullptr);
  // Model rows first, in table order, with their heads.
  const DWORD modelIds[] = {9, 300, 11, 301, 256};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sizes.entries[i].paperId, modelIds[i]);
    EXPECT_EQ(sizes.entries[i].head.id, static_cast<LONG>(modelIds[i]));
    EXPECT_EQ(sizes.entries[i].head.rowSize, kPaperListEntrySize);
  }
  EXPECT_STREQ(sizes.entries[0].head.keyword, "A4");
  EXPECT_EQ(std::u16string(sizes.entries[0].name), u"A4");
  EXPECT_EQ(sizes.entries[0].width, 2100);
  // Model rows carry their size in tenths of a millimetre only; the micron fields are filled for
  // custom papers and forms.
  EXPECT_EQ(sizes.entries[0].widthMicrons, 0);
  EXPECT_EQ(sizes.entries[0].margins[3], 45);
  // Custom papers: "Tall" is too long without the A3 unit.
  EXPECT_EQ(FindEntry(sizes, 513), nullptr);
  const PaperListEntry* shortPaper = FindEntry(sizes, 512);
  ASSERT_NE(shortPaper, nullptr);
  EXPECT_STREQ(shortPaper->head.keyword, "CustomPaper");
  EXPECT_EQ(shortPaper->head.id, 512);
  EXPECT_EQ(shortPaper->head.iconId, OPTION_ICON_WARNING);
  EXPECT_EQ(shortPaper->width, 2000);
  EXPECT_EQ(shortPaper->lengthMicrons, 300000);
  // Margins are the distances from the paper's edges to the printable area, in tenths of a
  // millimetre: left 4000 / 100 = 40, top 5000 / 100 = 50, right (200000 - 196000) / 100 = 40,
  // bottom (300000 - 295000) / 100 = 50.
  const LONG shortMargins[4] = {40, 50, 40, 50};
  EXPECT_EQ(std::memcmp(shortPaper->margins, shortMargins, sizeof shortMargins), 0);
  EXPECT_EQ(shortPaper->unit, 1);
  const PaperListEntry* skewed = FindEntry(sizes, 514);
  ASSERT_NE(skewed, nullptr);
  // A printable area beyond the paper would give negative margins, here -100 on the left and
  // 200000 - 205000 = -5000 on the right; these are held at 0.
  const LONG skewedMargins[4] = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(skewed->margins, skewedMargins, sizeof skewedMargins), 0);
  // Forms: sizes rounded up, the custom paper's margins, ids by place among all forms.
  const PaperListEntry* wide = FindEntry(sizes, kServerFormIdBit + firstAdded);
  ASSERT_NE(wide, nullptr);
  EXPECT_STREQ(wide->head.keyword, "OutServerPaper");
  EXPECT_EQ(std::u16string(wide->name), u"Wide 210.01");
  // (210010 + 99) / 100 = 2101, where rounding to nearest would give 2100. The exact width stays
  // in widthMicrons.
  EXPECT_EQ(wide->width, 2101);
  EXPECT_EQ(wide->length, 2970);
  EXPECT_EQ(wide->widthMicrons, 210010);
  const LONG userMargins[4] = {40, 41, 42, 43};
  EXPECT_EQ(std::memcmp(wide->margins, userMargins, sizeof userMargins), 0);
  EXPECT_EQ(wide->formFits, 1u);
  ASSERT_NE(FindEntry(sizes, kServerFormIdBit + firstAdded + 2), nullptr);
  // The large form is usable but lies outside the custom and long-length ranges. This 0 is what
  // keeps it out of the output list below.
  EXPECT_EQ(FindEntry(sizes, kServerFormIdBit + firstAdded + 2)->formFits, 0u);
  // The form's size would fit, but its name is that of a model paper, so it gets no row.
  EXPECT_EQ(FindEntry(sizes, kServerFormIdBit + firstAdded + 3), nullptr);
  // The closing row is all zero.
  const BYTE* closing = reinterpret_cast<const BYTE*>(&sizes.entries[sizes.count]);
  for (size_t i = 0; i < sizeof(PaperListEntry); ++i) ASSERT_EQ(closing[i], 0);

  // The output list is given the input list instead of the spooler's forms, so sizes must still be
  // allocated here.
  PaperList outs = BuildSheetOutPaperSizeList(model_.desc, model_.table, &disabled, &custom, sizes);
  ASSERT_NE(outs.entries, nullptr);
  EXPECT_EQ(outs.entries[0].paperId, 356u);
  EXPECT_EQ(outs.entries[1].paperId, 358u);
  EXPECT_EQ(outs.entries[2].paperId, 9u);
  EXPECT_EQ(std::u16string(outs.entries[2].name), u"A4 out");
  // The model's output rows state no size, so the width stays 0 even for an id that also has an
  // input row.
  EXPECT_EQ(outs.entries[2].width, 0);
  // The custom papers follow the three output rows of the model and carry another keyword than in
  // the input list.
  EXPECT_STREQ(outs.entries[3].head.keyword, "OutCustomPaper");
  EXPECT_EQ(outs.entries[3].paperId, 512u);
  EXPECT_EQ(FindEntry(outs, 513), nullptr);
  ASSERT_NE(FindEntry(outs, kServerFormIdBit + firstAdded + 1), nullptr);
  EXPECT_EQ(FindEntry(outs, kServerFormIdBit + firstAdded + 2), nullptr);  // large paper: no fit flag
  // Every form in the output list is a copy of its PaperSize row.
  const PaperListEntry* outWide = FindEntry(outs, kServerFormIdBit + firstAdded);
  ASSERT_NE(outWide, nullptr);
  // Both pointers lead into their lists, so this comparison has to come before the lists are
  // freed.
  EXPECT_EQ(std::memcmp(outWide, wide, sizeof *wide), 0);

  // With the A3 unit installed the tall custom paper joins both lists.
  PaperList withUnit = BuildSheetPaperSizeList(model_.desc, model_.table, &model_.devOption, &custom, nullptr);
  EXPECT_NE(FindEntry(withUnit, 513), nullptr);
  // Five model rows and all three custom papers; the null form list adds nothing, and count leaves
  // out the closing row.
  EXPECT_EQ(withUnit.count, 5 + 3);

  FreePaperList(&sizes);
  FreePaperList(&outs);
  FreePaperList(&withUnit);
  // Freeing also resets the caller's pointer and count, so the struct does not keep a stale
  // address.
  EXPECT_EQ(sizes.entries, nullptr);
  EXPECT_EQ(sizes.count, 0);
}

// Covers the lookups from the paper id to the double-size paper, on to the size that comes out and
// the half-size page of a booklet. Each step relies on the row A4Twice, whose extraName points
// back to A4.
TEST_F(Papers, ModelPaperLookups) {
  EXPECT_EQ(FindPaperRow(model_.desc, 11)->head.id, 11);
  EXPECT_EQ(FindPaperRow(model_.desc, 12), nullptr);
  struct Row {
    LONG paper, out, resolved;
  } rows[] = {
      {9, 358, 301},    // A4's double is the row naming "a4" (ignoring case)
      {11, 358, 11},    // no row names A5: the paper itself
      {9, 356, 9},     {9, 357, 9},    {9, 11, 11},
      {256, 358, 256}, {513, 358, 513}, {0x1005, 358, 0x1005},
  };
  for (const Row& r : rows) EXPECT_EQ(ResolveOutPaperId(model_.desc, r.paper, r.out), r.resolved) << r.paper << " " << r.out;
  // Id 12 has no model row, so there is no keyword to search for and the answer is 0.
  // ResolveOutPaperId falls back to the paper itself when no double is found, as the row for A5
  // shows.
  EXPECT_EQ(GetDoubleSizePaperId(12, model_.desc), 0);

  OEMDEV o;
  OemDevLoadBuiltInDefaults(o);
  // Every size field gets different numbers, so a result shows which field it was read from.
  o.sizInUserDefPaperMM = OemSizeS{1000, 1500};
  o.sizOutUserDefPaperMM = OemSizeS{1100, 1600};
  o.sizOutPaper = OemSizeS{1200, 1700};
  o.sizServerPaper = OemSizeS{1300, 1800};
  o.sizPaper = OemSizeS{2000, 3000};
  // Doubling makes the old length the new width and twice the old width the new length: 1000 x
  // 1500 becomes 1500 x 2000, and 1300 x 1800 becomes 1800 x 2600. With an output id equal to the
  // paper's own, 256 and 512 read the output fields instead of the input ones.
  struct SizeRow {
    SHORT paper, out;
    BOOL ok;
    LONG w, l;
  } sizes[] = {
      {9, 356, TRUE, 2100, 2970},     {9, 358, TRUE, 2970, 4200},      // model paper: the row, as it is
      {256, 256, TRUE, 1100, 1600},   {256, 357, TRUE, 1000, 1500},    {256, 358, TRUE, 1500, 2000},
      {512, 512, TRUE, 1200, 1700},   {512, 356, TRUE, 1300, 1800},    {0x1003, 358, TRUE, 1800, 2600},
      {12, 356, FALSE, 0, 0},
  };
  for (const SizeRow& r : sizes) {
    o.nPaperSize = r.paper;
    o.nOutPaperSize = r.out;
    // Starting at 0 lets the row that fails be compared like the others: the call must not leave a
    // size behind for a paper without a model row.
    LONG w = 0, l = 0;
    EXPECT_EQ(GetOutPaperSize(model_.desc, &o, &w, &l), r.ok) << r.paper << " " << r.out;
    EXPECT_EQ(w, r.w) << r.paper << " " << r.out;
    EXPECT_EQ(l, r.l) << r.paper << " " << r.out;
  }

  // Booklet page paper: custom kinds take half the sheet with the UserPaper row's geometry.
  BookletPageRecord rec;
  char keyword[32], tail[128];
  LONG id = 0;
  // With outputSide off the sheet is sizPaper, 2000 x 3000. Its length is halved and becomes the
  // width, and the old width becomes the length, which gives 1500 x 2000.
  ASSERT_TRUE(GetBookletPageRecord(&o, 512, &rec, model_.desc, FALSE, keyword, &id, tail));
  EXPECT_EQ(rec.width, 1500);
  EXPECT_EQ(rec.length, 2000);
  EXPECT_EQ(rec.margins[0], 40);
  EXPECT_EQ(rec.range3[3], 10);
  EXPECT_EQ(rec.range3Present, 1u);
  EXPECT_STREQ(keyword, "UserPaper");
  EXPECT_EQ(id, 256);
  // For a model paper the page comes from the row's extra values, so 301 gives A4's id, size and
  // text, while the margins are those of row 301 itself. outputSide plays no part in this size.
  ASSERT_TRUE(GetBookletPageRecord(&o, 301, &rec, model_.desc, TRUE, keyword, &id, tail));
  EXPECT_EQ(rec.width, 2100);
  EXPECT_EQ(rec.length, 2970);
  EXPECT_EQ(rec.margins[3], 4);
  EXPECT_STREQ(keyword, "a4");
  EXPECT_EQ(id, 9);
  EXPECT_STREQ(tail, "Two A4 pages");
  EXPECT_FALSE(GetBookletPageRecord(&o, 9, &rec, model_.desc, TRUE, keyword, &id, tail));  // no extra values

  // Paper 9 with output 358 resolves to 301, the only paper here with complete extra values, so
  // the page found below is "a4".
  o.nPaperSize = 9;
  o.nOutPaperSize = 358;
  o.bLayout = 0;
  o.bMusenToji = 0;
  o.nDuplex = 1;
  // With both layout switches off and nDuplex at 1 the job makes no half-size pages, so the answer
  // is 0 although the paper would have a page record.
  EXPECT_FALSE(GetBookletPagePaper(model_.desc, &o, keyword, &id, &rec, tail));
  o.nDuplex = 3;  // a device booklet on a model without driver booklets
  ASSERT_TRUE(GetBookletPagePaper(model_.desc, &o, keyword, &id, &rec, tail));
  EXPECT_STREQ(keyword, "a4");
}

}  // namespace

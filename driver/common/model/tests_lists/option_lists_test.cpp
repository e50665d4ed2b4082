// Option lists: the row rules of each list kind, the default lookups and
// broken description files.
#include <random>

#include "lists_fixture.h"
#include "model/trays.h"

using namespace liststest;

namespace {

// The row at a position even behind an empty keyword.
const OptionRecord* RowAtForTest(const OptionRecord* list, int index) {
  const OptionRecord* row = list;
  // Steps by row without looking at keywords, so the index must stay within the rows that were
  // built, the closing row included.
  for (int i = 0; i < index; ++i) row = NextOptionRow(row);
  return row;
}

// ---- the sample model -----------------------------------------------------------------------------

class SampleLists : public ::testing::Test {
 protected:
  // The tray table lives outside the fixture, so rows built from it would otherwise depend on
  // which test ran before.
  void SetUp() override { ResetTrayTable(); }
  OpenFile file_{SampleModelBytes()};
};

TEST_F(SampleLists, PaperRowCarriesEveryFieldOfItsRecord) {
  Desc desc = NewDesc();
  List list(BuildPaperSizeList(file_, desc.get()));
  ASSERT_TRUE(list);
  // The lower-case key finds the row whose keyword is A4, so the search ignores case.
  auto* a4 = As<PaperRow>(FindOptionByKeyword(list.get(), "a4"));
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(a4->head.rowSize, 1268u);
  EXPECT_EQ(a4->head.id, 9);
  EXPECT_EQ(a4->head.iconId, OPTION_ICON_WARNING);
  EXPECT_EQ(Narrow(a4->displayName), "A4 (210 x 297 mm)");
  EXPECT_EQ(Narrow(a4->displayNameCopy), "A4 (210 x 297 mm)");
  EXPECT_EQ(Narrow(a4->displayName2), "A4");
  EXPECT_EQ(Narrow(a4->displayName2Copy), "A4");
  EXPECT_STREQ(a4->text, "A4");
  // Paper sizes are in tenths of a millimetre: 2100 is the 210 mm of the display name.
  EXPECT_EQ(a4->width, 2100);
  EXPECT_EQ(a4->length, 2970);
  EXPECT_EQ(a4->dotSizesPresent, 1u);
  EXPECT_EQ(a4->dotSizes[1].dpi, 1200);
  // The same 297 mm in dots: 297 / 25.4 * 1200 is 14031.5, rounded up to 14032.
  EXPECT_EQ(a4->dotSizes[1].length, 14032);
  EXPECT_EQ(a4->marginsPresent, 1u);
  EXPECT_EQ(a4->margins[3], 42);
  EXPECT_EQ(a4->dotMarginsPresent, 1u);
  EXPECT_EQ(a4->dotMargins[1].dpi, 1200);
  // The dot margin matches the metric one above: 42 tenths are 4.2 mm, and 4.2 / 25.4 * 1200 is
  // 198.4, stored as 198.
  EXPECT_EQ(a4->dotMargins[1].bottom, 198);
  EXPECT_EQ(a4->valueP, 1);
  EXPECT_EQ(a4->valueQ, 2);
  EXPECT_EQ(a4->countries[0], 44);
  EXPECT_EQ(a4->countries[5], 31);
  EXPECT_EQ(a4->countries[6], 81);
  EXPECT_EQ(a4->countries[7], 0);

  auto* twice = As<PaperRow>(FindOptionByKeyword(list.get(), "A3Double"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->extraComplete, 1u);
  EXPECT_STREQ(twice->extraName, "A3Half");
  EXPECT_EQ(twice->extraValues[2], 2);
  EXPECT_STREQ(twice->extraText, "Two A3 pages side by side");
  EXPECT_EQ(twice->pairBPresent, 1u);
  EXPECT_EQ(twice->pairB[1], 4200);
  EXPECT_EQ(twice->blockCPresent, 1u);
  EXPECT_EQ(twice->blockC[0][0], 0x58);
  EXPECT_EQ(twice->blockC[1][0], 0xb0);
  // Extra values without their text are not complete.
  EXPECT_EQ(As<PaperRow>(FindOptionByKeyword(list.get(), "A6"))->extraComplete, 0u);

  // The custom paper's limits go to the record.
  EXPECT_EQ(desc->UserPaperMinWidth, 900);
  // The limits use tenths of a millimetre too, so custom paper may be 90 to 320 mm wide and 127 to
  // 1200 mm long.
  EXPECT_EQ(desc->UserPaperMaxWidth, 3200);
  EXPECT_EQ(desc->UserPaperMinLength, 1270);
  EXPECT_EQ(desc->UserPaperMaxLength, 12000);
  EXPECT_EQ(desc->UserPaperMargins[0], 42);
  EXPECT_EQ(desc->UserPaperDotMargins[1].dpi, 1200);
  EXPECT_EQ(desc->UserPaperDotMargins[1].right, 198);
  EXPECT_EQ(desc->UserPaperRange3[3], 12000);
}

TEST_F(SampleLists, ListKindsFollowTheirRules) {
  // Kept alive because the media type tray list below is built from its rows.
  List inTray(BuildInTrayList(file_));
  // The uninstalled fifth tray ends the list.
  EXPECT_EQ(Keywords(inTray.get()), "InTrayAuto,InTray1,InTray2,InTray3,InTray4,InTrayManual");
  EXPECT_STREQ(As<OptionRow256>(OptionRowAt(inTray.get(), 1))->text, "TRAY1");

  List tray(BuildMediaTypeTrayList(file_, inTray.get()));
  // A tray with its own media type element takes that element's keyword. InTrayAuto, InTray3 and
  // InTray4 have none and keep the keyword of the in-tray row, so the order and number of rows
  // stay those of the in-tray list.
  EXPECT_EQ(Keywords(tray.get()),
            "InTrayAuto,MediaType_InTray1,MediaType_InTray2,InTray3,InTray4,MediaType_InTrayManual");
  EXPECT_EQ(tray->rowSize, 112u);
  EXPECT_EQ(OptionRowAt(tray.get(), 1)->id, 257);
  EXPECT_EQ(Narrow(As<MediaTypeTrayRow>(OptionRowAt(tray.get(), 5))->displayName), "Bypass tray paper type");

  List smoothing(BuildDigitIdList(file_, "Smoothing_op"));
  // The id is the number in the keyword: Level12 gives 12, and Off, which has no digits, gives 0.
  EXPECT_EQ(KeywordIds(smoothing.get()),
            "Smoothing_Off=0,Smoothing_Level1=1,Smoothing_Level2=2,Smoothing_Level12=12");
  List density(BuildNmeDensityList(file_));
  EXPECT_EQ(KeywordIds(density.get()), "NME_Density_Light=1,NME_Density_Normal=2,NME_Density_Dark=3");

  List bindingUi(BuildBindingEdgeMfpList(file_, ModelReader::UiLibrary));
  EXPECT_EQ(KeywordIds(bindingUi.get()), "AutoBinding=14,LeftBinding=15,RightBinding=16,TopBinding=17");
  // Same entry, other reader: the keywords stay, but the ids 14 to 17 are given only to the UI
  // library, and the rendering core gets 0 in each row.
  List bindingCore(BuildBindingEdgeMfpList(file_, ModelReader::RenderingCore));
  EXPECT_EQ(KeywordIds(bindingCore.get()), "AutoBinding=0,LeftBinding=0,RightBinding=0,TopBinding=0");

  List fcover(BuildPaperSourceList(file_, "FCoverTray"));
  // Tray n gets 256 + n, so FCover_Tray3 is 259, while the automatic and manual sources have ids
  // outside that run.
  EXPECT_EQ(KeywordIds(fcover.get()),
            "FCover_Auto=32767,FCover_Tray1=257,FCover_Tray2=258,FCover_Tray3=259,FCover_Tray4=260,FCover_Manual=4");
  List pps(BuildPaperSourceList(file_, "PerPageListPaperSrc"));
  // The per-page list numbers its trays from another base, so Tray1 is 1001 here and not 257.
  EXPECT_EQ(FindOptionByKeyword(pps.get(), "PPSPITray1")->id, 1001);
  // An unknown name gives no list at all, unlike an entry without rows, which gives a list with
  // just a closing row.
  EXPECT_EQ(BuildPaperSourceList(file_, "NotAPaperSource"), nullptr);

  List resolution(BuildResolutionList(file_));
  auto* r1200 = As<ResolutionRow>(OptionRowAt(resolution.get(), 1));
  ASSERT_NE(r1200, nullptr);
  // The unary plus hands the macro a promoted copy, so a narrow field prints as a number and no
  // reference to the field itself is taken.
  EXPECT_EQ(+r1200->head.id, 1);
  EXPECT_EQ(+r1200->resolutionH, 1200);
  EXPECT_EQ(+r1200->bitsPerPixel, 1);
  EXPECT_EQ(+r1200->depthCode, 4);
  EXPECT_EQ(+As<ResolutionRow>(resolution.get())->depthCode, 8);

  List collate(BuildCollateList(file_));
  auto* on = As<CollateRow>(FindOptionByKeyword(collate.get(), "Collate_On"));
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->flag, 1u);
  EXPECT_STREQ(on->text1, "ON");
  EXPECT_STREQ(on->text2, "COLLATE");
  // Collate rows have no display name, so callers of OptionDisplayName must be ready for null.
  EXPECT_EQ(OptionDisplayName(&on->head), nullptr);

  List tab(BuildTabPaperList(file_));
  auto* tabA4 = As<TabPaperRow>(tab.get());
  EXPECT_EQ(tabA4->head.id, 9);
  EXPECT_EQ(tabA4->c, 130);

  List out(BuildOutPaperSizeList(file_));
  auto* twice = As<OutPaperRow>(FindOptionByKeyword(out.get(), "PaperSizeTwice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->head.id, 358);
  EXPECT_EQ(twice->value1, 2);
  EXPECT_EQ(twice->value2, 1);
  EXPECT_EQ(Narrow(twice->displayName2Copy), "Double");
}

TEST_F(SampleLists, OptionRecordListsTakeRowSizeAndIconByName) {
  struct Case {
    const char* entry;
    DWORD rowSize;
    WORD iconId;
  };
  // The row size follows from the entry name alone, and the loop below steps through rows of that
  // size. Combination and Folding are the two entries here whose rows carry no icon.
  const Case cases[] = {
      {"OutputTray", 272, OPTION_ICON_WARNING},  {"MediaWeight", 1648, OPTION_ICON_WARNING},
      {"MediaColor", 240, OPTION_ICON_WARNING},  {"Combination", 240, 0},
      {"Folding", 272, 0},                       {"HolePunch", 288, OPTION_ICON_WARNING},
      {"OutputOrder", 240, OPTION_ICON_WARNING}, {"PerPageListPrintType", 240, OPTION_ICON_WARNING},
      {"MediaPrePunched", 240, OPTION_ICON_WARNING}, {"Staple", 288, OPTION_ICON_WARNING},
      {"PerPageListStaple", 240, OPTION_ICON_WARNING}, {"OutputMethod", 272, OPTION_ICON_WARNING},
      {"JobRetention", 144, OPTION_ICON_WARNING}, {"OzuReru_Location", 272, OPTION_ICON_WARNING},
      {"Prof_Location", 272, OPTION_ICON_WARNING}, {"OHP_Interleave", 272, OPTION_ICON_WARNING},
      {"PaperArrangement", 272, OPTION_ICON_WARNING}, {"DoubleSides", 144, OPTION_ICON_WARNING},
      {"SelectColor", 144, OPTION_ICON_WARNING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    List list(BuildOptionRecordList(file_, c.entry));
    ASSERT_TRUE(list);
    // The count leaves out the closing row, which is checked separately after the loop.
    int rows = CountOptionRows(list.get());
    ASSERT_GT(rows, 0);
    const OptionRecord* row = list.get();
    for (int i = 0; i < rows; ++i, row = NextOptionRow(row)) {
      EXPECT_EQ(row->rowSize, c.rowSize);
      EXPECT_EQ(row->iconId, c.iconId);
      EXPECT_NE(OptionDisplayName(row)[0], 0);
    }
    // The loop has stepped once past the last counted row, so row now stands on the closing row.
    // It has the full row size of its kind, and its empty keyword is what ends a walk.
    EXPECT_EQ(row->rowSize, c.rowSize) << "closing row";
    EXPECT_EQ(row->keyword[0], 0);
    // Only JobRetention's closing row carries the icon.
    EXPECT_EQ(row->iconId, std::string(c.entry) == "JobRetention" ? OPTION_ICON_WARNING : 0);
  }
  List weight(BuildOptionRecordList(file_, "MediaWeight"));
  EXPECT_STREQ(As<OptionRow1648>(FindOptionByKeyword(weight.get(), "Weight_Heavy2"))->text, "HEAVY2");
  EXPECT_EQ(BuildOptionRecordList(file_, "NoSuchList"), nullptr);

  Desc desc = NewDesc();
  // The list is built for its side effect on the record: SelectColor2Color goes from the zero of
  // NewDesc to 1.
  List color(BuildSelectColorList(file_, desc.get()));
  EXPECT_EQ(desc->SelectColor2Color, 1);
}

TEST_F(SampleLists, DefaultLookups) {
  // A value that no lookup returns here, so an untouched output can be told from one that was
  // written.
  LONG id = -5;
  EXPECT_TRUE(GetPaperSourceDefaultId(&id, "FCoverTray", file_));
  EXPECT_EQ(id, 32767);
  EXPECT_TRUE(GetPaperSourceDefaultId(&id, "PIBackCover", file_));
  EXPECT_EQ(id, 1001);
  // Set again because the lookups above have overwritten it. A failed lookup must leave the
  // caller's value alone.
  id = -5;
  EXPECT_FALSE(GetPaperSourceDefaultId(&id, "NoSuchList", file_));
  EXPECT_EQ(id, -5);

  List density(BuildNmeDensityList(file_));
  BYTE byteId = 0;
  // The lookup needs both the open file and the list already built from the same entry, and
  // returns the id of the default row, here Normal with 2.
  EXPECT_TRUE(GetListDefaultIdByte("NME_Density", &byteId, density.get(), file_));
  EXPECT_EQ(byteId, 2);
  SHORT wordId = 0;
  // Passed by address, so the length of 41 is part of the argument's type and a buffer of another
  // length does not compile.
  WCHAR name[41] = {};
  EXPECT_TRUE(GetListDefaultIdWord("NME_Density", &wordId, density.get(), file_, &name));
  EXPECT_EQ(wordId, 2);
  EXPECT_EQ(Narrow(name), "Normal");
  wordId = 77;
  // This entry name does not belong to the density list passed with it. The lookup fails and 77
  // stays, and the name output may be null.
  EXPECT_FALSE(GetListDefaultIdWord("MediaTypeList_Size", &wordId, density.get(), file_, nullptr));
  EXPECT_EQ(wordId, 77);

  List location(BuildOptionRecordList(file_, "Prof_Location"));
  EXPECT_TRUE(GetLocationDefaultId("Prof_Location", file_, location.get(), &id));
  EXPECT_EQ(id, 1);

  LONG value = 0;
  EXPECT_TRUE(GetRangeDefault(file_, "Copies", &value));
  EXPECT_EQ(value, 1);
  EXPECT_FALSE(GetRangeDefault(file_, "NoSuchRange", &value));

  // Paper records by keyword (ignoring case), else the default.
  struct Case {
    const char* key;
    LONG id;
  };
  // "letter" matches in spite of its case and gives 1. "Unknown" and the null key both fall back
  // to the default paper, which is A4 with id 9.
  for (Case c : {Case{"letter", 1}, Case{"UserPaper", 256}, Case{"Unknown", 9}, Case{nullptr, 9}}) {
    SCOPED_TRACE(c.key ? c.key : "(none)");
    VpdPaperRecordBytes record = {};
    id = 0;
    EXPECT_TRUE(GetPaperSizeRecord(file_, nullptr, c.key, &id, &record));
    EXPECT_EQ(id, c.id);
    LONG recordId;
    // The id lies 16 bytes into the raw record. Copying it out avoids reading a LONG through a
    // byte pointer, which need not be aligned.
    std::memcpy(&recordId, record.bytes + 16, 4);
    EXPECT_EQ(recordId, c.id);
  }

  Desc desc = NewDesc();
  BYTE arrangement = 0, retention = 0;
  // Both defaults depend on the model record first: while its PaperArrangement and JobRetention
  // are zero, the lookups fail whatever the file holds.
  EXPECT_FALSE(GetPaperArrangementDefault(file_, desc.get(), &arrangement));
  EXPECT_FALSE(GetJobRetentionDefault(file_, desc.get(), &retention));
  desc->PaperArrangement = 1;
  desc->JobRetention = 1;
  EXPECT_TRUE(GetPaperArrangementDefault(file_, desc.get(), &arrangement));
  EXPECT_EQ(arrangement, 1);
  // The sample prints jobs unless told to keep them: no positive default.
  EXPECT_FALSE(GetJobRetentionDefault(file_, desc.get(), &retention));
  // Here the default row is Keep with id 1, so the lookup has a positive id to return, unlike a
  // default such as Print with id 0.
  OpenFile keeping(R"(
entry JobRetention records option_record default=Keep
  row key=Print text="Do not keep" id=0
  row key=Keep text="Keep the job" id=1
end
)");
  EXPECT_TRUE(GetJobRetentionDefault(keeping, desc.get(), &retention));
  EXPECT_EQ(retention, 1);

  // A raw pointer in the record: the deleter of Desc frees only the record itself, so this list
  // has to be freed by hand below.
  desc->InTrayList = BuildInTrayList(file_);
  DefaultTrayRow rows[10] = {};
  // The automatic source is left out, so the six in-tray rows give five: InTray1 comes first and
  // the manual tray, id 4, comes last.
  EXPECT_EQ(GetDefaultTrayRows(desc.get(), rows), 5);
  EXPECT_STREQ(rows[0].keyword, "InTray1");
  EXPECT_EQ(rows[4].id, 4);
  FreeOptionList(desc->InTrayList);
  // The record is still used below, so it must not keep a pointer to the freed list.
  desc->InTrayList = nullptr;

  CoverOptionChoice cover = SelectCoverOptionChoice(desc.get());
  // With no cover flag set the front mode is 4. Setting FCoverPrint turns it to 1 and hands the
  // front cover to the driver, while the back mode stays at 4.
  EXPECT_EQ(cover.frontCoverMode, 4);
  desc->FCoverPrint = 1;
  cover = SelectCoverOptionChoice(desc.get());
  EXPECT_EQ(cover.frontCoverMode, 1);
  EXPECT_TRUE(cover.frontByDriver);
  EXPECT_EQ(cover.backCoverMode, 4);
}

TEST_F(SampleLists, DumpShowsEachRowKind) {
  Desc desc = NewDesc();
  List paper(BuildPaperSizeList(file_, desc.get()));
  List collate(BuildCollateList(file_));
  std::string out;
  DumpOptionList(out, "PaperSize", paper.get());
  DumpOptionList(out, "Collate", collate.get());
  // A null list is allowed and is reported as "none", so a dump can include lists that were not
  // built.
  DumpOptionList(out, "Missing", nullptr);
  EXPECT_NE(out.find("PaperSize: rowSize 1268, 17 rows"), std::string::npos) << out;
  // 32515 is OPTION_ICON_WARNING, the icon the field test expects for A4.
  EXPECT_NE(out.find("A4 id=9 icon=32515 name=\"A4 (210 x 297 mm)\""), std::string::npos) << out;
  EXPECT_NE(out.find("Collate_On id=1 icon=32515 flag=1 text1=\"ON\" text2=\"COLLATE\""), std::string::npos) << out;
  EXPECT_NE(out.find("Missing: none"), std::string::npos);
}

// ---- small files -----------------------------------------------------------------------------------

TEST(OptionLists, EmptyAndMissingEntries) {
  // Both entries exist but hold no rows, which is a different case from the PaperSize entry that
  // this file does not have.
  OpenFile file(std::string("entry Staple records option_record\nend\nentry NME_Density elements\nend\n"));
  List staple(BuildOptionRecordList(file, "Staple"));
  // The closing row is built even with nothing before it, and it already has the row size of
  // Staple, so readers need no special case for an empty list.
  ASSERT_TRUE(staple);
  EXPECT_EQ(staple->rowSize, 288u);
  EXPECT_EQ(staple->keyword[0], 0);
  List density(BuildNmeDensityList(file));
  ASSERT_TRUE(density);
  EXPECT_EQ(CountOptionRows(density.get()), 0);
  EXPECT_EQ(BuildPaperSizeList(file, nullptr), nullptr);
  // A null file is answered with null, just like a missing entry.
  EXPECT_EQ(BuildOptionRecordList(nullptr, "Staple"), nullptr);
}

TEST(OptionLists, IdRulesOfElementLists) {
  OpenFile file(std::string(R"(
entry NME_Density elements
  NME_Density_dark "D"
  Other "O"
end
entry Thinning_op elements
  Level12 "a"
  NoDigits "b"
  Lv3x10 "c"
  7Up "d"
end
entry SeparatePageTray elements
  SPage_Tray9 "nine"
  spage_tray2 "two"
end
)"));
  List density(BuildNmeDensityList(file));
  // The case of "dark" is ignored, giving 3. A keyword that names no known level gets 2, the id
  // that Normal has in the sample model.
  EXPECT_EQ(KeywordIds(density.get()), "NME_Density_dark=3,Other=2");
  List thinning(BuildDigitIdList(file, "Thinning_op"));
  // The last run of digits counts, wherever it stands: Lv3x10 gives 10 and not 3 or 310, and 7Up
  // gives 7.
  EXPECT_EQ(KeywordIds(thinning.get()), "Level12=12,NoDigits=0,Lv3x10=10,7Up=7");
  // Paper source ids depend on the shared tray table, and this test has no fixture that resets it.
  ResetTrayTable();
  List source(BuildPaperSourceList(file, "SeparatePageTray"));
  // After the reset, tray 2 is known and gives 256 + 2 = 258 in spite of its lower-case keyword.
  // Tray 9 is not known and gives 0.
  EXPECT_EQ(KeywordIds(source.get()), "SPage_Tray9=0,spage_tray2=258");
}

TEST(OptionLists, ResolutionBitsAndDepthAreNormalised) {
  // The three rows cover a bit depth that is changed, values that are kept, and a resolution too
  // large for its field.
  OpenFile file(std::string(R"(
entry Resolution records resolution_record
  row key=R1 dpiH=300 dpiV=150 dpi3=75 bpp=8 depth=7
  row key=R2 dpiH=600 dpiV=600 bpp=24 depth=8
  row key=R3 dpiH=70000 bpp=1
end
)"));
  List list(BuildResolutionList(file));
  auto* r = As<ResolutionRow>(list.get());
  // The rows give no id, so it comes from the position: 0 for R1 and 1 for R2.
  EXPECT_EQ(+r->head.id, 0);
  EXPECT_EQ(+r->resolutionV, 150);
  EXPECT_EQ(+r->resolution3, 75);
  // The file says bpp=8, but the row reports 24. The 24 of R2 and the 1 of R3 pass unchanged.
  EXPECT_EQ(+r->bitsPerPixel, 24);
  // A depth of 7 becomes 4, while the 8 of R2 is kept.
  EXPECT_EQ(+r->depthCode, 4);
  r = As<ResolutionRow>(NextOptionRow(list.get()));
  EXPECT_EQ(+r->head.id, 1);
  EXPECT_EQ(+r->bitsPerPixel, 24);
  EXPECT_EQ(+r->depthCode, 8);
  r = As<ResolutionRow>(OptionRowAt(list.get(), 2));
  EXPECT_EQ(+r->bitsPerPixel, 1);
  // Only the low 16 bits are kept: 70000 - 65536 = 4464.
  EXPECT_EQ(+r->resolutionH, static_cast<SHORT>(70000 & 0xFFFF));
}

TEST(OptionLists, LongTextsAreCutToTheirFields) {
  // Each text is longer than its target field can hold with a terminator, or, like fullA, fills
  // its 128 bytes without one.
  const std::string longKey(40, 'K');
  const std::string longName(60, 'n');
  const std::string fullA(128, 'A');
  // Writes each byte as two hex digits, so "A" becomes 41. This is how raw fields get bytes
  // without a terminator.
  auto hex = [](const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) out += {digits[c >> 4], digits[c & 15]};
    return out;
  };
  // These record kinds give the offsets by hand, so a test can fill a text field to its last byte.
  // In raw_item, for example, raw starts at 28 and its 128 bytes end exactly at the record size of
  // 156.
  OpenFile file(R"(
record raw_option 148
  key 0 keyref
  text 8 textref
  id 12 u32
  raw 16 bytes[128]
end
record raw_item 156
  key 0 keyref
  text 8 textref
  id 12 u32
  flag 24 u32
  raw 28 bytes[128]
end
record raw_paper 1136
  key 0 keyref
  text 8 textref
  note 312 bytes[128]
  extraName 452 bytes[32]
  extra1 484 s32
  extra2 488 s32
  extra3 492 s32
  extraText 496 bytes[128]
end
entry DoubleSides records raw_option
  row key=")" + longKey + R"(" text=")" + longName + R"(" raw=)" + hex(fullA) + R"(
end
entry MediaColor records raw_option
  row key=C text=")" + longName + R"(" raw=)" + hex(fullA) + R"(
end
entry Collate records raw_item
  row key=Coll flag=1 raw=)" + hex(std::string(64, 'A') + std::string(64, 'B')) + R"(
end
entry PaperSize records raw_paper
  row key=P note=)" + hex(fullA) + " extraName=" + hex(std::string(32, 'N')) + " extraText=" + hex(fullA) +
                R"( extra1=1 extra2=2 extra3=3
end
)");
  List sides(BuildOptionRecordList(file, "DoubleSides"));
  ASSERT_TRUE(sides);
  // Of 40 letters 31 remain, which with the terminator fill a 32-character keyword.
  EXPECT_EQ(std::string(sides->keyword), std::string(31, 'K'));
  EXPECT_EQ(Narrow(As<OptionRow144>(sides.get())->displayName), std::string(47, 'n'));

  List color(BuildOptionRecordList(file, "MediaColor"));
  auto* c = As<OptionRow240>(color.get());
  // The same 60-letter name is cut to 31 here but to 47 in the DoubleSides row, so the limit
  // depends on the row kind.
  EXPECT_EQ(Narrow(c->displayName), std::string(31, 'n'));
  EXPECT_EQ(std::string(c->text), std::string(127, 'A'));

  List collate(BuildCollateList(file));
  auto* coll = As<CollateRow>(collate.get());
  // The 128 raw bytes are two texts of 64 bytes each. Neither has a terminator, so each is cut to
  // 63 letters and no B runs into the first text.
  EXPECT_EQ(std::string(coll->text1), std::string(63, 'A'));
  EXPECT_EQ(std::string(coll->text2), std::string(63, 'B'));

  List paper(BuildPaperSizeList(file, nullptr));
  auto* p = As<PaperRow>(paper.get());
  EXPECT_EQ(std::string(p->text), std::string(127, 'A'));
  EXPECT_EQ(std::string(p->extraName), std::string(31, 'N'));
  EXPECT_EQ(std::string(p->extraText), std::string(127, 'A'));
  // Name, three values and text are all given here, so the extra block counts as complete even
  // though its texts were cut.
  EXPECT_EQ(p->extraComplete, 1u);
}

TEST(OptionLists, InTrayWithoutFlagEndsTheList) {
  // The middle row has flag=0, with a visible tray on either side of it.
  OpenFile file(std::string(R"(
entry InTray records item_record
  row key=InTray1 text="One" id=257 flag=1 note=T1
  row key=InTray2 text="Two" id=258 flag=0 note=T2
  row key=InTray3 text="Three" id=259 flag=1 note=T3
end
)"));
  List list(BuildInTrayList(file));
  // The hidden row gets an empty keyword, and readers take that as the end of the list, so InTray3
  // is not reached either.
  EXPECT_EQ(Keywords(list.get()), "InTray1");
  // The hidden row keeps its text and the rows behind it are still built.
  auto* hidden = As<OptionRow256>(RowAtForTest(list.get(), 1));
  EXPECT_EQ(hidden->head.rowSize, 256u);
  EXPECT_STREQ(hidden->text, "T2");
  // The id is cleared too: the file gives 258 for this row.
  EXPECT_EQ(hidden->head.id, 0);
  EXPECT_STREQ(RowAtForTest(list.get(), 2)->keyword, "InTray3");
}

// ---- broken files ---------------------------------------------------------------------------------

const char* const kSmallLists = R"(
entry Staple records option_record default=S1
  row key=S1 text="One" id=1 note=ONE
  row key=S2 text="Two" id=2 note=TWO
end
entry InTray records item_record
  row key=InTray1 text="One" id=257 flag=1
  row key=InTray2 text="Two" id=258 flag=1
end
entry MediaTypeList_Tray elements
  X_InTray1 "first"
  X_InTray2 "second"
end
)";

TEST(OptionLists, CountsAndOffsetsPastTheEndCutTheList) {
  // Compiled once as the intact base. Each case below damages its own copy, so the patches do not
  // add up.
  const std::vector<uint8_t> good = Compile(kSmallLists);
  const uint32_t staple = EntryOffset(good, "Staple");
  ASSERT_NE(staple, 0u);
  const uint32_t size = static_cast<uint32_t>(good.size());
  struct Case {
    const char* name;
    uint32_t at;  // offset from the entry
    uint32_t value;
    int most;     // rows readers may see at most
  };
  // In an entry, offset 52 holds the row count and offset 60 the place of the index array, which
  // has one 4-byte record offset per row. With size - 6 the two rows would need 8 bytes where only
  // 6 remain, and 0xFFFFFFFC plus 4 wraps to 0 in 32 bits, so a plain end check on the sum would
  // pass.
  const Case cases[] = {
      {"huge count", 52, 0xFFFFFFFFu, 2},
      {"count past the index array", 52, 1000, 2},
      {"index array past the end", 60, size + 100, 0},
      {"index array in the last bytes", 60, size - 6, 0},
      {"index array wraps", 60, 0xFFFFFFFCu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    PatchU32(bytes, staple + c.at, c.value);
    OpenFile file(bytes);
    List list(BuildOptionRecordList(file, "Staple"));
    // Even with no readable row there must be a list, ended by its closing row.
    ASSERT_TRUE(list);
    // Only an upper bound is checked, since Staple has two real rows and a damaged file may yield
    // fewer.
    EXPECT_LE(CountOptionRows(list.get()), c.most);
  }
}

TEST(OptionLists, RecordsAndTextsPartlyPastTheEndAreCut) {
  std::vector<uint8_t> bytes = Compile(kSmallLists);
  const uint32_t staple = EntryOffset(bytes, "Staple");
  // The index array holds the offsets of the two records, the first at index and the second at
  // index + 4.
  const uint32_t index = GetU32(bytes, staple + 60);
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  // First record: 20 bytes before the end (its keyword offset is read from
  // there); its keyword offset then points at an unterminated text at the end.
  PatchU32(bytes, index, size - 20);
  std::memcpy(bytes.data() + size - 20, "\0\0\0\0", 4);
  // A record starts with its keyword offset, so this sends the first record's keyword to the last
  // 8 bytes of the file.
  PatchU32(bytes, size - 20, size - 8);
  // The eight letters run up to the last byte, so a reader that looks only for a terminator would
  // leave the buffer.
  std::memcpy(bytes.data() + size - 8, "ABCDEFGH", 8);
  // Second record: the keyword offset points past the end.
  const uint32_t second = GetU32(bytes, index + 4);
  // Here the record itself is intact and only its keyword lies outside, 10 bytes behind the end.
  PatchU32(bytes, second, size + 10);
  OpenFile file(bytes);
  List list(BuildOptionRecordList(file, "Staple"));
  ASSERT_TRUE(list);
  EXPECT_STREQ(list->keyword, "ABCDEFGH");
  // The second row has no readable keyword, so it is empty and ends the count at 1.
  EXPECT_EQ(CountOptionRows(list.get()), 1);
}

TEST(OptionLists, LoopingElementChainEnds) {
  std::vector<uint8_t> bytes = Compile(kSmallLists);
  const uint32_t entry = EntryOffset(bytes, "MediaTypeList_Tray");
  // For an entry of elements, offset 32 leads to the first element, and each element holds the
  // offset of its successor at 12.
  const uint32_t first = GetU32(bytes, entry + 32);
  // With the largest possible count, the count cannot end the walk in reasonable time, so the
  // reader has to notice the loop itself.
  PatchU32(bytes, entry + 52, 0xFFFFFFFFu);  // count
  PatchU32(bytes, first + 12, first);        // next points at itself
  OpenFile file(bytes);
  List trays(BuildInTrayList(file));
  List list(BuildMediaTypeTrayList(file, trays.get()));
  ASSERT_TRUE(list);
  // The first element is still used. The second can no longer be reached, so its tray keeps the
  // plain keyword InTray2.
  EXPECT_EQ(Keywords(list.get()), "X_InTray1,InTray2");
}

// Every builder over many randomly damaged copies of the sample model: no
// read or write out of bounds (the sanitizers watch), no hang.
TEST(OptionLists, DamagedSampleModelNeverFaults) {
  const std::vector<uint8_t> good = SampleModelBytes();
  ASSERT_GT(good.size(), 64u);
  // The fixed seed makes each run damage the same places, so a failure can be repeated.
  std::mt19937 random(1234);
  const uint32_t size = static_cast<uint32_t>(good.size());
  const uint32_t entriesEnd = GetU32(good, 4);
  // Mostly edge values: zero, offsets just before, at and behind the end, and the largest signed
  // and unsigned numbers.
  const uint32_t values[] = {0, 1, 7, size - 1, size - 3, size, size + 4, 0x7FFFFFFFu, 0xFFFFFFFFu, 64, 200};
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> bytes = good;
    for (int k = 0; k < 24; ++k) {
      // Mostly the headers (entries), sometimes the records behind them.
      uint32_t limit = (k % 3 == 0) ? size - 4 : entriesEnd - 4;
      // Picks a 4-byte aligned place below the limit, so the patch stays inside. With a size of
      // 100 the limit is 96 and the last possible place is 92.
      uint32_t at = (random() % (limit / 4)) * 4;
      PatchU32(bytes, at, values[random() % std::size(values)]);
    }
    OpenFile file(bytes);
    Desc desc = NewDesc();
    // Fills the shared tray table from the damaged file, so the builders below work with damaged
    // tray data as well.
    UpdateTrayTable(file);
    OptionRecord* lists[] = {
        BuildNmeDensityList(file), BuildPaperSizeList(file, desc.get()), BuildOutPaperSizeList(file),
        BuildMediaTypeList(file), BuildInTrayList(file), BuildResolutionList(file), BuildTabPaperList(file),
        BuildCollateList(file), BuildOptionRecordList(file, "Staple"), BuildOptionRecordList(file, "MediaWeight"),
        BuildSelectColorList(file, desc.get()), BuildPaperSourceList(file, "FCoverTray"),
        BuildDigitIdList(file, "Smoothing_op"), BuildBindingEdgeMfpList(file, ModelReader::UiLibrary),
    };
    // Index 4 is the BuildInTrayList result, so the order of the array above must not change
    // without this number.
    desc->InTrayList = lists[4];
    List tray(BuildMediaTypeTrayList(file, desc->InTrayList));
    std::string dump;
    // Walking each list for the dump reads the rows back, so a bad row size or a missing
    // terminator shows up here too.
    for (OptionRecord* list : lists) DumpOptionList(dump, "L", list);
    // This also frees the in-tray list that desc points to. Nothing frees it again, because the
    // deleter of Desc releases only the record.
    for (OptionRecord* list : lists) FreeOptionList(list);
  }
  // The last round leaves tray data from a damaged file in the shared table, which must not reach
  // other tests.
  ResetTrayTable();
}

}  // namespace

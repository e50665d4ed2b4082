// The tables the core builds beside its model record (colour-setting
// commands, separator-page texts) and the duplex/binding rules of the
// DEVMODE merge, over small description files built by the product's
// compiler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "coremodel/model.h"
#include "testing/model_fixture.h"

namespace {

// Prefixed to the sources that hold a colour table. The pair count is stored beside the reference
// to the pairs, so a source can state a count that differs from the rows it really has; the cases
// below use this to test how the builder bounds its reading.
const char kColorKinds[] = R"VPD(
record color_command 40
  name   0  char[32]
  count  32 u32
  pairs  36 ref
end
record color_pair 64
  key    0  char[32]
  value  32 char[32]
end
)VPD";

// Compiles a source into a temporary folder and keeps the result open for the life of the object.
// The destructor body closes the file before the members, the folder among them, are destroyed, so
// the folder never goes while the file is still open.
struct OpenFile {
  explicit OpenFile(const std::string& source) {
    path = vlmtest::U16(drvtest::CompileModel(folder, source, "model_tables_test.vpds"));
    file = DataFile_OpenW(path.c_str());
    // A fatal gtest assertion returns from its function and cannot stand in a constructor, so a
    // failed open is recorded here and the test goes on with a null file; the destructor allows
    // for that.
    EXPECT_NE(file, nullptr);
  }
  ~OpenFile() {
    if (file) DataFile_Close(file);
  }
  vlmtest::TempDir folder;
  std::u16string path;
  DataFile* file = nullptr;
};

// The table as "mode: key=value ..." lines.
std::vector<std::string> Dump(const ColorSettingCmd* table) {
  std::vector<std::string> out;
  // Both lists end at an entry with an empty string, not at a stored count. A mode without pairs
  // therefore gives just its name and a colon, as in "Color_Auto:", and a null table gives no
  // lines.
  for (const ColorSettingCmd* c = table; c != nullptr && c->name[0]; ++c) {
    std::string line = std::string(c->name) + ":";
    for (const ColorSettingPair* p = c->pairs; p != nullptr && p->key[0]; ++p)
      line += std::string(" ") + p->key + "=" + p->value;
    out.push_back(line);
  }
  return out;
}

TEST(ModelTables, ColorSettingCommands) {
  struct Row {
    const char* name;
    std::string source;
    std::vector<std::string> expected;  // empty: no table
  } rows[] = {
      {"two colour modes in file order",
       std::string(kColorKinds) + R"VPD(
array AutoPairs color_pair
  row key=HPProfile value=HPProfile_sRGB
  row key=Img_Edge value=Img_EdgeON
end
array PhotoPairs color_pair
  row key=Img_Halftone value=Img_Smooth
end
entry ColorSettingCommand records color_command
  row name=Color_Auto count=2 pairs=@AutoPairs
  row name=Color_Photo count=1 pairs=@PhotoPairs
end
)VPD",
       {"Color_Auto: HPProfile=HPProfile_sRGB Img_Edge=Img_EdgeON", "Color_Photo: Img_Halftone=Img_Smooth"}},
      {"rows without a name and pairs without a key are left out",
       std::string(kColorKinds) + R"VPD(
array Pairs color_pair
  row key=Graphics value=Graph_MatchText
  row value=Orphan
  row key=Text_Edge value=Text_EdgeOFF
end
entry ColorSettingCommand records color_command
  row count=3 pairs=@Pairs
  row name=Color_Disable count=3 pairs=@Pairs
end
)VPD",
       {"Color_Disable: Graphics=Graph_MatchText Text_Edge=Text_EdgeOFF"}},
      {"a pair count beyond the file is cut to what the file holds",
       std::string(kColorKinds) + R"VPD(
array Pairs color_pair
  row key=HPProfile value=HPProfile_None
end
entry ColorSettingCommand records color_command
  row name=Color_Auto count=4000000000 pairs=@Pairs
end
)VPD",
       {"Color_Auto: HPProfile=HPProfile_None"}},
      {"pairs beyond the end of the file give an empty mode",
       std::string(kColorKinds) + R"VPD(
entry ColorSettingCommand records color_command
  row name=Color_Auto count=2 pairs=0x7FFFFFF0
end
)VPD",
       {"Color_Auto:"}},
      {"no entry, no table", "entry Other none\nend\n", {}},
      {"an empty entry, no table", std::string(kColorKinds) + "entry ColorSettingCommand records color_command\nend\n",
       {}},
  };
  // ASSERT_NE leaves the whole test, so a table that is missing where one is expected also skips
  // the rows after it; the trace tells which row it was.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    OpenFile f(r.source);
    ColorSettingCmd* table = Model_BuildColorSettingCmds(f.file);
    // Without usable rows the builder has to answer null, not a table that holds just its end
    // mark.
    if (r.expected.empty()) {
      EXPECT_EQ(table, nullptr);
    } else {
      ASSERT_NE(table, nullptr);
      // The keyless pair stands in the middle of three. Dump stops at the first empty key, so
      // seeing Text_Edge after Graphics proves that the builder closes the gap instead of copying
      // the empty row.
      EXPECT_EQ(Dump(table), r.expected);
    }
    // Reached with null in the no-table cases too, so the free function must accept it.
    Model_FreeColorSettingCmds(table);
  }
  EXPECT_EQ(Model_BuildColorSettingCmds(nullptr), nullptr);
}

TEST(ModelTables, SeparatorTexts) {
  SeparatorTextRecord defaults[kSepTextCount];
  Model_DefaultSeparatorTexts(defaults);
  EXPECT_EQ(std::u16string(defaults[kSepStartTitle].text), u"SeparatorPage(Start)");
  EXPECT_EQ(std::u16string(defaults[kSepEndTitle].text), u"SeparatorPage(End)");
  EXPECT_EQ(defaults[kSepStartTitle].value, 48);
  EXPECT_EQ(std::u16string(defaults[kSepSheetNumber].text), u"Sheet Number");
  EXPECT_EQ(defaults[kSepSheetNumber].value, 10);

  // Four kinds of row: a key in another letter case, one without a size, one the core does not
  // know, and one without a text. A known row changes just the fields it gives.
  OpenFile f(R"VPD(
entry SeparatorPage records option_record
  row key=separatorpage_start text="Job start" id=36
  row key=SeparatorPage_UserName text="Owner"
  row key=SeparatorPage_Unknown text="Nothing" id=99
  row key=SeparatorPage_HostName id=12
end
)VPD");
  SeparatorTextRecord rows[kSepTextCount];
  // The defaults must be in place before the section is applied, because the section overwrites
  // single fields and the array starts uninitialised.
  Model_DefaultSeparatorTexts(rows);
  Model_ApplySeparatorSection(f.file, rows);
  struct Expect {
    int row;
    const char16_t* text;
    LONG value;
  } expected[] = {
      {kSepStartTitle, u"Job start", 36},       // keyword case ignored, size taken
      {kSepEndTitle, u"SeparatorPage(End)", 48},  // not in the section
      {kSepUserName, u"Owner", 10},             // no id: the size stays
      {kSepHostName, u"Host Name", 12},          // no text: the text stays
      {kSepAccessNumber, u"Access Number", 10},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(std::u16string(rows[e.row].text), e.text) << e.row;
    EXPECT_EQ(rows[e.row].value, e.value) << e.row;
  }
}

// A model with a few papers: A4 has the short-edge flag, Letter not.
const char kPapers[] = R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970 valueP=1
  row key=Letter text="Letter" id=1 width=2159 length=2794
end
)VPD";

// The four margins of A4 all differ, so a swapped order would show. The output list has no Letter,
// which gives the lookup of id 1 a miss although the paper list knows it.
const char kPaperRows[] = R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970 margins=1 marginLeft=42 marginTop=43 marginRight=44 marginBottom=45
  row key=Letter text="Letter" id=1 width=2159 length=2794
end
entry OutPaperSize records outpaper_record default=A4
  row key=A4 text="A4" id=9
end
)VPD";

// The paper rows by their index in the list; an index the list does not
// have answers FALSE and leaves the outputs alone.
TEST(ModelTables, PaperRowsByIndex) {
  OpenFile f(kPaperRows);
  DeviceDescription* desc = CreateDeviceDescription(f.file, ModelReader::RenderingCore);
  ASSERT_NE(desc, nullptr);
  // The result is a position in the list, not a paper number: id 9 is the first row and gives 0,
  // id 1 is the second and gives 1.
  const int a4 = Model_FindPaper(desc, 9), letter = Model_FindPaper(desc, 1);
  EXPECT_EQ(a4, 0);
  EXPECT_EQ(letter, 1);
  LONG w = 0, l = 0, m[4] = {};
  EXPECT_TRUE(Model_GetPaperSize(desc, letter, &w, &l));
  EXPECT_EQ(w, 2159);
  EXPECT_EQ(l, 2794);
  EXPECT_TRUE(Model_GetPaperMargins(desc, a4, m));
  // The order is left, top, right, bottom, so the first and the last element pin down both ends.
  EXPECT_EQ(m[0], 42);
  EXPECT_EQ(m[3], 45);
  WCHAR name[4] = {};
  EXPECT_TRUE(Model_GetPaperName(desc, letter, name, 4));
  EXPECT_EQ(std::u16string(name), u"Let");  // at most n - 1 characters
  const int missing = Model_FindPaper(desc, 70);
  EXPECT_EQ(missing, -1);
  // Marker values: a refused call that still wrote to its outputs would replace the x or the 7.
  name[0] = u'x';
  w = l = 7;
  EXPECT_FALSE(Model_GetPaperName(desc, missing, name, 4));
  // Two rows have the indexes 0 and 1, so 2 is the first one past the end; the calls around it
  // cover the negative index.
  EXPECT_FALSE(Model_GetPaperSize(desc, 2, &w, &l));
  EXPECT_FALSE(Model_GetPaperMargins(desc, missing, m));
  EXPECT_EQ(name[0], u'x');
  EXPECT_EQ(w, 7);
  EXPECT_NE(Model_FindOutPaperRow(desc, 9), nullptr);
  EXPECT_EQ(Model_FindOutPaperRow(desc, 1), nullptr);
  EXPECT_EQ(Model_FindOutPaperRow(nullptr, 9), nullptr);
  DestroyDeviceDescription(desc);
}

// Builds a job that is zero except for the fields the duplex rules are tested with. The default
// paper 1 is Letter in kPapers, and the output paper is the same number in every job, so the cases
// differ by the arguments alone.
OEMDEV Job(BYTE orientation, BYTE duplex, BYTE binding, SHORT paper = 1, BYTE nup = 0) {
  OEMDEV o{};
  o.nOrientation = orientation;
  o.nDuplex = duplex;
  o.nBinding = binding;
  o.nPaperSize = paper;
  o.nOutPaperSize = 357;
  o.bNup = nup != 0;
  o.nNup = nup;
  return o;
}

TEST(ModelTables, DuplexBindingCoupling) {
  OpenFile f(kPapers);
  DeviceDescription* desc = CreateDeviceDescription(f.file, ModelReader::RenderingCore);
  ASSERT_NE(desc, nullptr);
  // The duplex value in each changed job starts different from the expected one: simplex turns 2
  // into 1 and a duplex request turns 1 into 2. A merge that left the field alone would fail these
  // rows.
  struct Row {
    const char* name;
    bool bindingEdge;  // the model's four-position switch
    OEMDEV job;
    SHORT dmDuplex, dmOrientation;
    BYTE nDuplex, nBinding;  // expected
    // Worked out from the merged job, not copied from the request: with the explicit binding 16 a
    // short-edge request leaves the binding alone, and the public value comes back as
    // DMDUP_VERTICAL.
    SHORT publicDuplex;
  } rows[] = {
      {"simplex keeps the binding", false, Job(1, 2, 14), DMDUP_SIMPLEX, 1, 1, 14, DMDUP_SIMPLEX},
      {"long edge on a portrait Letter keeps automatic binding", false, Job(1, 1, 14), DMDUP_VERTICAL, 1, 2, 14,
       DMDUP_VERTICAL},
      {"short edge on a portrait Letter binds at the top", false, Job(1, 1, 14), DMDUP_HORIZONTAL, 1, 2, 17,
       DMDUP_HORIZONTAL},
      {"long edge on a landscape Letter keeps automatic binding", false, Job(2, 1, 14), DMDUP_VERTICAL, 2, 2, 14,
       DMDUP_VERTICAL},
      {"short edge on a landscape Letter binds at the left", false, Job(2, 1, 14), DMDUP_HORIZONTAL, 2, 2, 15,
       DMDUP_HORIZONTAL},
      {"2-up turns the sheet: short edge binds at the left", false, Job(1, 1, 14, 1, 1), DMDUP_HORIZONTAL, 1, 2, 15,
       DMDUP_HORIZONTAL},
      {"a short-edge paper binds at the left for long-edge duplex", false, Job(1, 1, 14, 9), DMDUP_VERTICAL, 1, 2, 15,
       DMDUP_VERTICAL},
      {"an explicit binding stays", false, Job(1, 1, 16), DMDUP_HORIZONTAL, 1, 2, 16, DMDUP_VERTICAL},
      {"a booklet is not changed", false, Job(1, 3, 14), DMDUP_SIMPLEX, 1, 3, 14, DMDUP_VERTICAL},
      {"four positions: long edge portrait", true, Job(1, 1, 5), DMDUP_VERTICAL, 1, 2, 0, DMDUP_VERTICAL},
      {"four positions: short edge portrait", true, Job(1, 1, 0), DMDUP_HORIZONTAL, 1, 2, 6, DMDUP_HORIZONTAL},
      {"four positions: already in the pair", true, Job(2, 1, 3), DMDUP_VERTICAL, 2, 2, 3, DMDUP_VERTICAL},
      {"four positions: simplex leaves the binding", true, Job(1, 2, 5), DMDUP_SIMPLEX, 1, 1, 5, DMDUP_SIMPLEX},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The rows share one description, so the switch is set on each pass, also back to 0.
    desc->BindingEdge = r.bindingEdge ? 1 : 0;
    // The merge writes into its argument. The checks below, the public duplex included, read this
    // merged copy.
    OEMDEV o = r.job;
    Model_MergeDuplex(desc, o, r.dmDuplex, r.dmOrientation);
    EXPECT_EQ(o.nDuplex, r.nDuplex);
    EXPECT_EQ(o.nBinding, r.nBinding);
    EXPECT_EQ(Model_PublicDuplex(desc, o, 0), r.publicDuplex);
  }
  DestroyDeviceDescription(desc);
}

TEST(ModelTables, AutoBindingEdge) {
  OpenFile f(kPapers);
  DeviceDescription* desc = CreateDeviceDescription(f.file, ModelReader::RenderingCore);
  ASSERT_NE(desc, nullptr);
  // Both jobs are portrait, yet the expected edges differ between sheet 1 and sheet 2: the
  // orientation passed in decides, not the one in the job.
  OEMDEV plain = Job(1, 2, 14);
  OEMDEV booklet = Job(1, 3, 14);
  struct Row {
    const char* name;
    LONG paper;
    int sheet;
    const OEMDEV* job;
    int expected;
  } rows[] = {
      {"Letter portrait", 1, 1, &plain, 15},
      {"Letter landscape", 1, 2, &plain, 17},
      {"short-edge A4 portrait", 9, 1, &plain, 17},
      {"short-edge A4 landscape", 9, 2, &plain, 15},
      {"paper without a row", 70, 2, &plain, 15},
      {"spooler form looks up the user paper (none here)", 0x1005, 2, &plain, 15},
      {"booklet without driver booklets ignores the paper", 9, 1, &booklet, 15},
  };
  // A4 carries the short-edge flag, which swaps the two edges: Letter gives 15 upright and 17
  // turned, A4 gives 17 and 15. The booklet job gets 15 on the same upright A4.
  for (const Row& r : rows) EXPECT_EQ(Model_AutoBindingEdge(desc, r.paper, r.sheet, *r.job), r.expected) << r.name;
  DestroyDeviceDescription(desc);
}

}  // namespace

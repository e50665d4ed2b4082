// The input-tray table, the media-type lists of the media dialogs and the
// device font substitution table.
#include <vlmplat/text.h>

#include <filesystem>

#include "exports/bind_export.h"
#include "lists_fixture.h"
#include "model/trays.h"

using namespace liststest;

namespace {

// ---- tray table --------------------------------------------------------------------------------

TEST(TrayTable, LookupByColumn) {
  // The tray table is shared by the whole process, so the reset keeps the expected ids independent
  // of what an earlier test loaded.
  ResetTrayTable();
  struct Case {
    const char* list;
    const char* keyword;
    BOOL found;
    LONG id;
  };
  const Case cases[] = {
      {"FCoverTray", "FCover_Tray3", TRUE, 259},   {"fcovertray", "fcover_tray3", TRUE, 259},
      {"BCoverTray", "BCover_Auto", TRUE, 32767},  {"SeparatePageTray", "SPage_Manual", TRUE, 4},
      {"OHPIntTray", "OHPInt_LCT", TRUE, 1000},    {"PIFrontCover", "PIFTray2", TRUE, 1002},
      {"PIBackCover", "PIBTray1", TRUE, 1001},     {"PerPageListPaperSrc", "PPSMANUAL", TRUE, 4},
      {"PerPageListPaperSrc", "PPSTraySameAsBody", TRUE, 32767},
      // A keyword of another column, an empty keyword (the automatic tray has
      // empty columns), a list that is none of the seven, a prefix.
      {"FCoverTray", "BCover_Tray1", FALSE, -1},   {"FCoverTray", "", FALSE, -1},
      {"FrontCover", "FCover_Tray1", FALSE, -1},   {"FCoverTray", "FCover_Tray", FALSE, -1},
      {"FCoverTray_op", "FCover_Tray1", FALSE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + "/" + c.keyword);
    // The id starts at -1 and the failing cases expect -1 back, which shows that a failed lookup
    // leaves the caller's variable untouched.
    LONG id = -1;
    EXPECT_EQ(LookupTrayColumnId(c.list, c.keyword, &id), c.found);
    EXPECT_EQ(id, c.id);
  }
}

// Three records meet the table here: "intray3" finds InTray3 although the case differs, InTrayLCT
// gets an id wider than 16 bits, and NoSuchTray matches no row and is dropped without adding one.
TEST(TrayTable, AllInTrayChangesIdsAndTexts) {
  OpenFile file(std::string(R"(
entry ALL_InTray records item_record
  row key=intray3 id=300 note=TRAY3X
  row key=InTrayLCT id=0x12345 note=LCT
  row key=NoSuchTray id=9 note=X
end
entry FCoverTray elements
  FCover_Tray3 "Tray 3"
  FCover_LCT "LCT"
end
)"));
  UpdateTrayTable(file);
  // The elements of FCoverTray carry only a keyword and a text, so the ids in this list can come
  // only from the tray table that was just updated. Updating after building would leave 259 and
  // 1000 in it.
  List list(BuildPaperSourceList(file, "FCoverTray"));
  EXPECT_EQ(KeywordIds(list.get()), "FCover_Tray3=300,FCover_LCT=9029");  // 0x2345: the low 16 bits
  // The walk also stops at the closing row with its empty key. If InTray3 were gone, the text
  // comparison would fail there instead of the loop running past the table.
  const TrayTableRow* row = GetTrayTable();
  while (row->key[0] && std::string(row->key) != "InTray3") ++row;
  EXPECT_STREQ(row->text, "TRAY3X");

  // A file without the entry puts the built-in ids back.
  OpenFile empty(std::string("entry Other none\nend\n"));
  UpdateTrayTable(empty);
  LONG id = 0;
  EXPECT_TRUE(LookupTrayColumnId("FCoverTray", "FCover_Tray3", &id));
  EXPECT_EQ(id, 259);
  // Row 0 is the automatic tray. Its columns are all empty, so no keyword lookup can reach it and
  // its id has to be read from the table directly.
  EXPECT_EQ(GetTrayTable()[0].id, 7);
}

// ---- media-type lists ------------------------------------------------------------------------------

struct MediaListsDeleter {
  // Frees the six lists together with the set that holds them, so a test must not free one of
  // those lists itself.
  void operator()(MediaTypeLists* lists) const { FreeMediaTypeLists(lists); }
};
using MediaLists = std::unique_ptr<MediaTypeLists, MediaListsDeleter>;

TEST(MediaTypeLists, SampleModel) {
  OpenFile file(SampleModelBytes());
  Desc desc = NewDesc();
  // The source lists hang on the description as plain pointers. They must be in place before
  // CreateMediaTypeLists runs, because it sizes its blocks and copies its rows from them.
  desc->OutPaperSizeList = BuildOutPaperSizeList(file);
  desc->MediaTypeList = BuildMediaTypeList(file);
  desc->MediaWeightList = BuildOptionRecordList(file, "MediaWeight");
  desc->MediaColorList = BuildOptionRecordList(file, "MediaColor");
  desc->MediaPrePunchedList = BuildOptionRecordList(file, "MediaPrePunched");
  MediaLists lists(CreateMediaTypeLists(file, desc.get()));
  ASSERT_TRUE(lists);
  EXPECT_EQ(KeywordIds(lists->sizes),
            "A3=8,A4=9,A5=11,B4=12,B5=13,Letter=1,Legal=5,Ledger=4,MediaTypeList_Size_Unknown=-1");
  EXPECT_EQ(KeywordIds(lists->orientations),
            "MediaTypeList_Portrait=1,MediaTypeList_Landscape=2,MediaTypeList_Orient_Unknown=-1");
  EXPECT_EQ(KeywordIds(lists->weights),
            "Weight_Light=258,Weight_Normal=257,Weight_Heavy1=259,Weight_Heavy2=260,MediaTypeList_Weight_Unknown=-1");
  // The unknown row of the punch list has id 255, where the other lists use -1.
  EXPECT_EQ(KeywordIds(lists->prePunched), "PrePunched_Off=0,PrePunched_On=1,MediaTypeList_Hole_Unknown=255");
  // The count leaves out the closing row, so it gives just the rows a dialog could show.
  EXPECT_EQ(CountOptionRows(lists->types), 9);
  EXPECT_EQ(CountOptionRows(lists->colours), 5);
  // Indexes start at 0: the eight paper sizes take rows 0 to 7, and the unknown row follows as row
  // 8.
  const OptionRecord* unknown = OptionRowAt(lists->sizes, 8);
  EXPECT_EQ(unknown->rowSize, 144u);
  EXPECT_EQ(unknown->iconId, OPTION_ICON_WARNING);
  EXPECT_EQ(Narrow(OptionDisplayName(unknown)), "Unknown size");
  // The list pointer is itself the first row, so it can be passed where a row is expected.
  EXPECT_EQ(Narrow(OptionDisplayName(lists->sizes)), "A3 (297 x 420 mm)");
  // The row behind the last one is the closing row. It has no keyword but still carries its row
  // size.
  EXPECT_EQ(NextOptionRow(unknown)->rowSize, 144u);
  // The media lists hold copies of the rows, so the source lists are separate blocks that have to
  // be released one by one.
  for (OptionRecord** list : {&desc->OutPaperSizeList, &desc->MediaTypeList, &desc->MediaWeightList,
                              &desc->MediaColorList, &desc->MediaPrePunchedList}) {
    FreeOptionList(*list);
  }
}

TEST(MediaTypeLists, RowsExistOnlyWithTheirTexts) {
  // No "MediaTypeList_Orient" entry; a landscape element without text; an
  // unknown-size element whose keyword differs in case; the exclusions are
  // case-sensitive ("usepapersize" stays).
  OpenFile file(std::string(R"(
entry OutPaperSize records outpaper_record
  row key=UsePaperSize text="Same" id=356
  row key=usepapersize text="same" id=1
  row key=PaperSizeTwice text="Twice" id=358
end
entry MediaTypeList_Size elements
  mediatypelist_size_unknown "?"
end
entry MediaTypeList_Weight elements
  MediaTypeList_Weight_Unknown
end
)"));
  Desc desc = NewDesc();
  desc->OutPaperSizeList = BuildOutPaperSizeList(file);
  MediaLists lists(CreateMediaTypeLists(file, desc.get()));
  ASSERT_TRUE(lists);
  // The exact spellings "UsePaperSize" and "PaperSizeTwice" are left out. The unknown row matched
  // an element in lower case, yet it shows the spelling the code asked for, not the one in the
  // file.
  EXPECT_EQ(KeywordIds(lists->sizes), "usepapersize=1,MediaTypeList_Size_Unknown=-1");
  EXPECT_EQ(CountOptionRows(lists->orientations), 0);
  // Even a list without rows is an allocated block whose first row is the closing row, so it can
  // be walked like the others.
  EXPECT_EQ(lists->orientations->rowSize, 144u);
  EXPECT_EQ(CountOptionRows(lists->weights), 0);
  // This test builds no media-type source list and the file has no "MediaTypeList_Type" entry, so
  // neither of the two places a row could come from yields one.
  EXPECT_EQ(CountOptionRows(lists->types), 0);
  FreeOptionList(desc->OutPaperSizeList);
  // A null file or description is refused before anything is allocated, so there is nothing to
  // free in these two cases.
  EXPECT_EQ(CreateMediaTypeLists(nullptr, desc.get()), nullptr);
  EXPECT_EQ(CreateMediaTypeLists(file, nullptr), nullptr);
}

// ---- device font list --------------------------------------------------------------------------------

std::u16string FontStubDir() { return vlmtest::U16(VLM_TEST_FONTSTUB_DIR); }

// Holds the stand-in loaded so that its test hooks and state persist while
// the code under test loads and frees it.
class FontStub {
 public:
  // Loading the library here adds a reference to the module. When the code under test calls
  // FreeLibrary, the count does not reach zero, and the counters and fonts set through the hooks
  // survive until the destructor.
  explicit FontStub(const char* name = "FONTSTUB_FULL.DLL") {
    std::u16string path = FontStubDir() + u"/" + vlmtest::U16(name);
    module_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(path.c_str()));
    EXPECT_NE(module_, nullptr);
    // Every new stub starts from the same state, a succeeding initialisation and five fonts,
    // whatever the previous test set. A library that lacks a hook just skips that step.
    if (auto set = Hook<void (*)(BOOL)>("FontStub_SetInitResult")) set(TRUE);
    SetFonts({{u"Arial", 5}, {u"Courier", 11}, {u"Times New Roman", 23}, {u"Symbol", 20}, {u"Wingdings", 26}});
  }
  ~FontStub() {
    if (module_) FreeLibrary(module_);
  }
  template <typename Proc>
  Proc Hook(const char* name) {
    return BindExport<Proc>(module_, name);
  }
  // Passes the fonts as two parallel arrays. The name pointers refer to the strings inside the
  // parameter, which is taken by value and therefore lives until the call is over.
  void SetFonts(std::vector<std::pair<std::u16string, SHORT>> fonts) {
    std::vector<const WCHAR*> names;
    std::vector<SHORT> numbers;
    for (auto& f : fonts) {
      names.push_back(reinterpret_cast<const WCHAR*>(f.first.c_str()));
      numbers.push_back(f.second);
    }
    if (auto set = Hook<void (*)(const WCHAR* const*, const SHORT*, int)>("FontStub_SetFonts")) {
      set(names.data(), numbers.data(), static_cast<int>(names.size()));
    }
  }
  // The counters are called without a null check, so they may be used only while the loaded
  // library exports them.
  int InitCalls() { return Hook<int (*)()>("FontStub_InitCalls")(); }
  int TermCalls() { return Hook<int (*)()>("FontStub_TermCalls")(); }

 private:
  HMODULE module_ = nullptr;
};

void LoadFonts(DataFile* file, const char* library) {
  // The folder string needs a variable because its buffer is used in the call below. The library
  // name can stay a temporary, since that lives until the end of the full expression.
  std::u16string dir = FontStubDir();
  LoadXLFontListFromFolder(reinterpret_cast<LPCWSTR>(dir.c_str()), file,
                           reinterpret_cast<LPCWSTR>(vlmtest::U16(library).c_str()));
}

// Renders the used rows as from>to#number, for example "Courier New>COURIER#11", so one comparison
// covers names, numbers, order and count.
std::string FontRows(const DeviceFontTable* table) {
  std::string out;
  for (int i = 0; i < table->count; ++i) {
    if (!out.empty()) out += ",";
    out += std::string(table->fromName[i]) + ">" + table->toName[i] + "#" + std::to_string(table->fontNumber[i]);
  }
  return out;
}

TEST(DeviceFonts, BuiltInTable) {
  ResetDeviceFontTable();
  const DeviceFontTable* table = GetDeviceFontTable();
  ASSERT_EQ(table->count, 9);
  EXPECT_STREQ(table->fromName[1], "Courier New");
  EXPECT_STREQ(table->toName[1], "Courier");
  EXPECT_EQ(table->fontNumber[8], 32);
  // The check is the sum of the name's bytes: 65 + 114 + 105 + 97 + 108 = 489.
  EXPECT_EQ(table->check[0], 489u);   // "Arial"
  EXPECT_EQ(table->check[5], 1383u);  // the Gothic font's name in code page 932
  EXPECT_EQ(table->check[8], 1410u);
}

TEST(DeviceFonts, SubstitutionsFromTheFontLibrary) {
  ResetDeviceFontTable();
  FontStub stub;
  // 0x105 shows that only the low byte of a font number is kept: 0x105 & 0xFF = 5. "symbol" in
  // lower case must still match the value "Symbol".
  stub.SetFonts({{u"Arial", 0x105}, {u"Courier", 11}, {u"Times New Roman", 23}, {u"symbol", 20},
                 {std::u16string(40, u'L'), 40}});
  OpenFile file(R"(
entry XLFontSubList records kv64
  row key=Arial value=Arial
  row key="Courier New" value=COURIER
  row key=Missing value=NoSuchFont
  row key=Symbol value=Symbol
  row key=Helvetica value=Arial
  row key=Long value=)" + std::string(31, 'L') + R"(
end
)");
  // The stub's counters keep running across tests, so only the difference from these starting
  // values says something about this load.
  int initsBefore = stub.InitCalls(), termsBefore = stub.TermCalls();
  LoadFonts(file, "FONTSTUB_FULL.DLL");
  const DeviceFontTable* table = GetDeviceFontTable();
  // Names compare ignoring case; the number keeps its low byte; a row whose
  // device font is missing is dropped (a 40-unit name is no 31-byte value).
  EXPECT_EQ(FontRows(table), "Arial>Arial#5,Courier New>COURIER#11,Symbol>Symbol#20,Helvetica>Arial#5");
  // The check belongs to the name the application uses, "Helvetica", and not to the device font
  // "Arial" it maps to. The bytes add up to 917.
  EXPECT_EQ(table->check[3], DeviceFontCheck(table->fromName[3]));
  EXPECT_EQ(table->check[3], 72u + 101 + 108 + 118 + 101 + 116 + 105 + 99 + 97);
  // Row 4 lies behind the four loaded rows. A zero here shows that the built-in row that stood
  // there was cleared and not merely hidden by the smaller count.
  EXPECT_EQ(table->check[4], 0u);
  // One load initialises the library once and ends it once, so the two calls stay paired.
  EXPECT_EQ(stub.InitCalls(), initsBefore + 1);
  EXPECT_EQ(stub.TermCalls(), termsBefore + 1);
}

TEST(DeviceFonts, AtMost27Rows) {
  ResetDeviceFontTable();
  FontStub stub;
  std::string source = "entry XLFontSubList records kv64\n";
  // Thirty rows are offered and each one has a device font, so only the row limit can stop the
  // load. App0 to App26 stay, and App27 to App29 are left out.
  for (int i = 0; i < 30; ++i) source += "  row key=App" + std::to_string(i) + " value=Arial\n";
  OpenFile file(source + "end\n");
  LoadFonts(file, "FONTSTUB_FULL.DLL");
  const DeviceFontTable* table = GetDeviceFontTable();
  EXPECT_EQ(table->count, 27);
  EXPECT_STREQ(table->fromName[26], "App26");
}

TEST(DeviceFonts, UnusableLibraryKeepsTheTable) {
  OpenFile file(std::string("entry XLFontSubList records kv64\n  row key=A value=Arial\nend\n"));
  struct Case {
    const char* name;
    const char* library;
    BOOL initResult;
  };
  const Case cases[] = {
      {"library absent", "NO_SUCH_LIBRARY.DLL", TRUE},
      {"export missing", "FONTSTUB_PARTIAL.DLL", TRUE},
      {"InitXLFontData fails", "FONTSTUB_FULL.DLL", FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the nine built-in rows, so a count of 9 afterwards means that the
    // failed load changed nothing.
    ResetDeviceFontTable();
    // With the absent library there is nothing for the stub to hold, so it loads the full one
    // instead. LoadFonts below still gets the name from the case.
    FontStub stub(std::string(c.library).find("FONTSTUB") == 0 ? c.library : "FONTSTUB_FULL.DLL");
    if (auto set = stub.Hook<void (*)(BOOL)>("FontStub_SetInitResult")) set(c.initResult);
    LoadFonts(file, c.library);
    EXPECT_EQ(GetDeviceFontTable()->count, 9);
    EXPECT_STREQ(GetDeviceFontTable()->fromName[0], "Arial");
  }
  // A usable library with no "XLFontSubList" empties the table.
  FontStub stub;
  // The last case left the initialisation set to fail. The constructor of the new stub has
  // switched it back to succeed, without which this load would return early and keep the table.
  OpenFile none(std::string("entry Other none\nend\n"));
  LoadFonts(none, "FONTSTUB_FULL.DLL");
  EXPECT_EQ(GetDeviceFontTable()->count, 0);
  // The table is left empty by the load above, so the built-in rows are put back for whatever runs
  // next.
  ResetDeviceFontTable();
}

TEST(DeviceFonts, LibraryFromTheModuleFolder) {
  // The executable is module 0: its folder holds no font library, so the
  // table stays; a copy of the stand-in there is found.
  ResetDeviceFontTable();
  FontStub stub;
  OpenFile file(std::string("entry XLFontSubList records kv64\n  row key=A value=Arial\nend\n"));
  // A null module makes the loader look up the module that contains its own code, which is the
  // test executable here.
  LoadXLFontList(nullptr, file, u"NO_SUCH_LIBRARY.DLL");
  EXPECT_EQ(GetDeviceFontTable()->count, 9);
  WCHAR exe[MAX_PATH + 1] = {};
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  char host[4096] = {};
  ASSERT_TRUE(VlmHostPath(exe, host, sizeof host));
  std::filesystem::path folder = std::filesystem::path(host).parent_path();
  std::filesystem::path copy = folder / "FONTSTUB_COPY.DLL";
  // Overwriting lets the test run again when a copy from an interrupted run is still in the
  // folder.
  std::filesystem::copy_file(std::string(VLM_TEST_FONTSTUB_DIR) + "/FONTSTUB_FULL.DLL", copy,
                             std::filesystem::copy_options::overwrite_existing);
  LoadXLFontList(nullptr, file, u"FONTSTUB_COPY.DLL");
  // The loader releases the library before it returns, so the copy can be deleted at this point.
  std::filesystem::remove(copy);
  EXPECT_EQ(FontRows(GetDeviceFontTable()), "A>Arial#5");
  ResetDeviceFontTable();
}

}  // namespace

// The loaders, the table registry, the section builds and the whole pass.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "stores/localize/builders.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/switches.h"
#include "model/trays.h"

using loctest::U8;
using loctest::Vpd;

namespace {

// A table of eight 144-byte rows "K1" ... "K8" and a closing row.
std::vector<OptionRow144> EightRows() {
  // A vector of this size value-initialises its rows, so row 8 keeps an empty keyword and closes
  // the table. It still gets a rowSize like the others, so a rowSize of 0 after a load shows that
  // the loader cleared a row.
  std::vector<OptionRow144> rows(9);
  for (int i = 0; i < 9; ++i) {
    rows[i].head.rowSize = sizeof(OptionRow144);
    if (i < 8) {
      std::snprintf(rows[i].head.keyword, sizeof rows[i].head.keyword, "K%d", i + 1);
      rows[i].head.id = i + 1;
    }
  }
  return rows;
}
// Lists the keywords up to the first empty one, the way a reader of the table sees it. A filtered
// load that keeps three of eight rows therefore shows up as a list of three, whatever lies behind
// the closing row.
std::vector<std::string> Keys(const std::vector<OptionRow144>& rows) {
  std::vector<std::string> keys;
  for (const OptionRow144& r : rows) {
    if (r.head.keyword[0] == 0) break;
    keys.push_back(r.head.keyword);
  }
  return keys;
}
// The loaders step through a table by byte pointer and rowSize, so they take rows of different
// layouts. The pointer stays valid only while the vector is not resized.
BYTE* Bytes(std::vector<OptionRow144>& rows) { return reinterpret_cast<BYTE*>(rows.data()); }

// The tables, global texts and limits are shared by the whole process, so they are reset on both
// sides of each test: before it, so that it starts from built-in values, and after it, so that its
// texts do not reach code that runs later.
class Localize : public ::testing::Test {
 protected:
  void SetUp() override { ResetLocalizedTables(); }
  void TearDown() override { ResetLocalizedTables(); }
};

// Elements are applied in file order and keys match without regard to case. "ALPHA" first puts
// "first" into row 0, then "Alpha" overwrites it with "second". "Unknown" has no row and changes
// nothing.
TEST_F(Localize, DisplayTableTakesTextsByKeyIgnoringCaseLaterDuplicateWins) {
  Vpd vpd(R"vpd(
entry Dlg_Test elements
  ALPHA "first"
  beta "B"
  Alpha "second"
  Unknown "ignored"
end
)vpd");
  // The fourth row stays zero and serves as the closing row; the count of 4 passed to the loader
  // includes it.
  DispStringItem table[4] = {};
  std::strcpy(table[0].key, "Alpha");
  std::strcpy(table[1].key, "Beta");
  std::strcpy(table[2].key, "Gamma");
  EXPECT_EQ(SetDlgDispStringTable(vpd.get(), "Dlg_Test", table, 4), 1);
  EXPECT_EQ(U8(table[0].text), "second");
  EXPECT_EQ(U8(table[1].text), "B");
  EXPECT_EQ(U8(table[2].text), "");  // never keyed: stays built in
  EXPECT_EQ(SetDlgDispStringTable(vpd.get(), "Dlg_Missing", table, 4), 0);
  EXPECT_EQ(SetDlgDispStringTable(vpd.get(), "Dlg_Tes", table, 4), 0);  // names match over their full length
}

// Covers both length limits of a display record: 300 characters have to fit a field of 96 units,
// and a key of 100 characters must not be taken for a row that holds just its beginning.
TEST_F(Localize, OverlongTextsAreCutToTheirFieldsAndLongKeysMatchNothing) {
  std::string longText(300, 'x');
  std::string longKey(100, 'k');
  Vpd vpd("entry S elements\n  Key \"" + longText + "\"\n  " + longKey + " \"y\"\nend\n");
  DispStringItem table[3] = {};
  std::strcpy(table[0].key, "Key");
  // The key field has 32 bytes, so 31 characters and the zero left by the initialiser fill it. If
  // the loader cut the long key to the field size before comparing, this row would match and take
  // the text "y".
  std::memcpy(table[1].key, longKey.data(), 31);  // the first 31 characters of the long key
  // Fills the text except for its last unit, which stays zero as the terminator. Two bytes of 0x41
  // make each unit 0x4141, a value the check below can tell from a loaded text.
  std::memset(table[1].text, 0x41, sizeof table[1].text - 2);
  SetDlgDispStringTable(vpd.get(), "S", table, 3);
  EXPECT_EQ(U8(table[0].text), std::string(95, 'x'));
  EXPECT_EQ(table[1].text[0], 0x4141);  // untouched

  std::vector<OptionRow144> rows = EightRows();
  std::strcpy(rows[0].head.keyword, "Key");
  // The name limit passed here is 32 units although the row's field holds 48. The text must end
  // after 31 characters with its terminator in unit 31, and unit 32 must still be zero: the loader
  // obeys the limit it is given, not the size of the row.
  LoadOptionDispNames(vpd.get(), "S", Bytes(rows), 9, sizeof(OptionRow144), 32, 1);
  EXPECT_EQ(U8(rows[0].displayName), std::string(31, 'x'));
  EXPECT_EQ(rows[0].displayName[32], 0);
}

// The list kind decides whether an option row may take a name from the section. Kinds such as 3,
// 14 and 30 lie inside the range 1 to 61 but refuse names; 0, 62 and -1 lie outside it and must be
// refused as well.
TEST_F(Localize, OptionNamesOnlyForKindsThatTakeThem) {
  Vpd vpd("entry S elements\n  k2 \"Two\"\nend\n");
  struct Case {
    int kind;
    bool named;
  } cases[] = {{1, true}, {61, true}, {3, false}, {14, false}, {30, false}, {32, false},
               {40, false}, {50, false}, {60, false}, {0, false}, {62, false}, {-1, false}};
  for (const Case& c : cases) {
    std::vector<OptionRow144> rows = EightRows();
    // The result is 1 for each kind, even those that take no name, because it reports just that
    // the section exists. A caller cannot tell from it whether a name was stored.
    EXPECT_EQ(LoadOptionDispNames(vpd.get(), "S", Bytes(rows), 9, sizeof(OptionRow144), 48, c.kind), 1);
    EXPECT_EQ(U8(rows[1].displayName), c.named ? "Two" : "") << "kind " << c.kind;
  }
}

// A filtered load rebuilds the table from the section: rows the section names are kept in the
// section's order and the rest are dropped. The cases cover the result and the remaining rows
// separately, because the two do not go together.
TEST_F(Localize, FilteredLoads) {
  Vpd vpd(R"vpd(
entry Three flags=0x100 elements
  K7 "Seven"
  K4 "Four"
  K2 "Two"
end
entry NoFlag elements
  K1 "One"
end
entry NoMatch flags=0x100 elements
  X1 "x"
  X2 "y"
end
entry Empty flags=0x100 elements
end
)vpd");
  // "NoFlag" gives 0 and an unchanged table when the flag is required, but filters down to K1 when
  // it is not. "NoMatch" has elements that fit no row, so the table ends up empty. "Empty" has no
  // elements at all: the table stays whole, yet the result is 1.
  struct Case {
    const char* section;
    BOOL requireFlag;
    BOOL result;
    std::vector<std::string> keys;
  } cases[] = {
      {"Three", TRUE, 1, {"K7", "K4", "K2"}},
      {"NoFlag", TRUE, 0, {"K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8"}},
      {"NoFlag", FALSE, 1, {"K1"}},
      {"NoMatch", TRUE, 1, {}},
      {"Empty", TRUE, 1, {"K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8"}},
      {"Missing", FALSE, 0, {"K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8"}},
  };
  for (const Case& c : cases) {
    // The load rewrites the rows in place, so each case needs a fresh table; otherwise "NoFlag"
    // would start from the three rows that "Three" left.
    std::vector<OptionRow144> rows = EightRows();
    EXPECT_EQ(LoadOptionTableFiltered(vpd.get(), c.section, Bytes(rows), 9, sizeof(OptionRow144), 48, 1,
                                      c.requireFlag),
              c.result)
        << c.section;
    EXPECT_EQ(Keys(rows), c.keys) << c.section;
  }
  std::vector<OptionRow144> rows = EightRows();
  LoadOptionTableFiltered(vpd.get(), "Three", Bytes(rows), 9, sizeof(OptionRow144), 48, 1, TRUE);
  // The whole row moves, not just its keyword: K7 was row 6 with id 7 and is now row 0 with the
  // same id.
  EXPECT_EQ(rows[0].head.id, 7);
  EXPECT_EQ(U8(rows[1].displayName), "Four");
  // Row 3 held K4 with a valid rowSize before the load. Zero here shows that the row behind the
  // last kept one was cleared completely, so the old K4 cannot be read as a fourth entry.
  EXPECT_EQ(rows[3].head.rowSize, 0u);  // the empty closing row
}

// Checks how a key is turned into a slot number. "Msg_12_3" goes to slot 12 because the first run
// of digits counts, and a key without digits goes to slot 0. The very long number must not wrap
// round into a valid slot.
TEST_F(Localize, PoolSlotsComeFromTheFirstNumberOfTheKey) {
  Vpd vpd(R"vpd(
entry Pool elements
  Msg_12_3 "twelve"
  NoDigits "zero"
  Msg_998 "last"
  Msg_999 "out"
  Msg_1000 "out"
  Msg_99999999999999 "out"
  Msg_5 "a text longer than its slot"
end
)vpd");
  // With 999 slots the highest valid one is 998, so the elements 998 and 999 in the section sit on
  // either side of the limit.
  const DWORD stride = 8, slots = 999;
  // One unit more than the slots need: 999 x 8 = 7992, so index 7992 is the extra one. A text
  // wrongly stored in slot 999 would begin exactly there and overwrite the guard value.
  std::vector<WCHAR> pool(stride * slots + 1, 0);
  pool.back() = 0x7777;
  EXPECT_EQ(GetDispStringIndexed(vpd.get(), "Pool", pool.data(), stride, slots), 1);
  EXPECT_EQ(U8(&pool[12 * stride]), "twelve");
  EXPECT_EQ(U8(&pool[0]), "zero");
  EXPECT_EQ(U8(&pool[998 * stride]), "last");
  // A slot of 8 units holds 7 characters and the terminator, so the text is cut after "a text "
  // with its trailing blank. Without the cut it would run on into slot 6.
  EXPECT_EQ(U8(&pool[5 * stride]), "a text ");
  EXPECT_EQ(pool.back(), 0x7777);
}

// Covers the small loaders that write to a caller's variables instead of a registered table.
TEST_F(Localize, RangesStringArraysAndKeyedTexts) {
  Vpd vpd(R"vpd(
entry R none
  range min=-5 max=77 default=1
end
entry Overlay elements
  A "first"
  B "last"
end
entry Keyed elements
  one "1"
  Two "2"
end
)vpd");
  // Both start at a value that the section does not contain, so the checks below prove that the
  // loader wrote them.
  LONG lo = 9, hi = 9;
  EXPECT_EQ(GetDescNumericRange(vpd.get(), "R", &lo, &hi), 1);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 77);
  EXPECT_EQ(GetDescNumericRange(vpd.get(), "Missing", &lo, &hi), 0);
  WCHAR none[16] = u"<None>";
  // A stride of 0 puts each element at the same address, so each overwrites the one before and the
  // last of the section remains. This is how a single text can be read through the array loader;
  // 16 is its capacity in units, 100 the limit on elements.
  GetDispStringArray(vpd.get(), "Overlay", reinterpret_cast<BYTE*>(none), 0, 16, 100);
  EXPECT_EQ(U8(none), "last");
  WCHAR out[8] = {};
  EXPECT_EQ(GetDispStringByKey(vpd.get(), "Keyed", "two", out, 8), 1);
  EXPECT_EQ(U8(out), "2");
  EXPECT_EQ(GetDispStringByKey(vpd.get(), "Keyed", "three", out, 8), 0);
  // A missing file is treated like a missing section: the result is 0, so callers need no check of
  // their own before the call.
  EXPECT_EQ(GetDispStringByKey(nullptr, "Keyed", "two", out, 8), 0);
}

// Holds what one run of the pass needs and produces. The pools have to exist before the pass is
// called, and the objects the pass puts into the state belong to this struct afterwards, so they
// stay valid until the end of the test.
struct PassRun {
  LocalizeState state{};
  std::vector<HGLOBAL> pools;
  PassRun() {
    // The loop variable is a reference, so the handles land in the state that is handed to the
    // pass. GHND gives movable memory filled with zeros: a slot that no message reaches reads as
    // an empty text, and the memory must be locked before use.
    for (HGLOBAL& p : state.pools) p = GlobalAlloc(GHND, MESSAGE_POOL_BYTES);
  }
  // The model and the two lists may still be null, for example after a pass without a file, so
  // each is released only when it was set.
  ~PassRun() {
    for (HGLOBAL p : state.pools) GlobalFree(p);
    if (state.model) DestroyDeviceDescription(state.model);
    if (state.installedOptions) FreeDeviceOptionTable(state.installedOptions);
    if (state.mediaTypeLists) FreeMediaTypeLists(state.mediaTypeLists);
  }
  // Slot n starts n x MESSAGE_POOL_SLOT_UNITS characters into the pool. The text is copied into a
  // string before the unlock, because the address may not be used after it. The slot number is not
  // checked; it must lie within the pool.
  std::string Slot(LocalizePool pool, int slot) {
    auto* base = static_cast<WCHAR*>(GlobalLock(state.pools[pool]));
    std::string text = U8(base + slot * MESSAGE_POOL_SLOT_UNITS);
    GlobalUnlock(state.pools[pool]);
    return text;
  }
};

// Every table the pass loads into, copies or offers captions from.
const char* const kPassTargets[] = {
    "Property_0", "Dlg_SaveEasySet", "Dlg_SaveEasySet2", "Dlg_EditEasySet", "Dlg_EasySetOpt", "Dlg_ImportEasySet",
    "Dlg_ExportEasySet", "Property_MT1", "Dlg_MyTab_Setting", "PgBar_MyTab_Waiting", "MyTab_Right_Menu",
    "Dlg_MyTab_Management", "Property_1", "Dlg_UserPaper", "Dlg_MediaTypeAuto", "Dlg_MediaType", "Dlg_UserSetting",
    "Dlg_AuthenticationSetting", "Dlg_AuthenticationSVSetting", "Dlg_InterimAuthenticSetting",
    "Dlg_InterimAuthenticSetting.2", "ServerSetting", "InterimSSC", "Property_2", "Dlg_SetNupStyle",
    "Dlg_SetBookletStyle", "Dlg_SetBindShift", "Dlg_SetImgShiftPrn", "Dlg_PrintPosition", "Nup", "Nup.All",
    "Nup.NoPoster", "Nup.NoPoster2", "NupStyle", "NupStyle.Horizontal", "NupStyle.Vertical", "NupStyle.Corner",
    "BindingEdge_PRN_Portrait", "BindingEdge_PRN_Landscape", "BindingEdge_MFP", "BorderLine", "BookletBinding_Port",
    "BookletBinding_Land", "Property_12", "Dlg_PerfectBinding", "PBCoverMode", "PBCoverTray", "Dlg_TABImageShift",
    "Property_3", "FrontCover", "FrontCover.2", "BackCover", "BackCover.2", "SeparatePage", "Dlg_PerPageSetting",
    "PerPageSetting", "PerPageListStapleEnd", "PerPageListHolePunch", "PerPageListTabPaper",
    "Dlg_PerPageEditListName", "Dlg_PerPagePunch", "Dlg_PerPageStaple", "Dlg_TabPaperSettings", "TabPaperNumofTab",
    "Dlg_TabTextDetails", "PerPageTabPosition", "TabTextOrientation", "TabTextPositionV", "TabTextPositionH",
    "TabTextFontStyle", "Property_4", "Property_4.2", "Dlg_HeaderFooter", "Dlg_HeaderFooter.2",
    "Dlg_HeaderFooterEdit", "HFE_SelectDevSetting", "HFE_PagetoPrint", "HFE_TextColor", "HFE_HeaderPosition",
    "HFE_FooterPosition", "Dlg_NumberingEdit", "Dlg_CopyProtect", "Dlg_CopyProtectDrvEdit", "Dlg_CopyProtectEdit",
    "Dlg_CopyProtectEdit.2", "Dlg_CopyProtect2Edit", "Dlg_CreateOzuReru", "Dlg_ImportOzuReru", "Dlg_ManageOzuReru",
    "Dlg_OverlayInfo", "Ovl_Pages", "Ovl_Placement", "Overlay_Switch", "Dlg_DevOverlayInfo", "DevOvlSurfaceSelName",
    "DevOvlSurfaceSelName.2", "DevOvlSurfaceSelColor", "DevOvlSurfaceSelPlacement", "DevOvlBackSelColor",
    "DevOvlBackSelPlacement", "DevOvlPages", "Dlg_DevOvlDevFile", "Dlg_Watermark", "WM_Style", "WM_Color", "WM_Box",
    "HF_Type", "HF_PagetoPrint", "HF_Color", "HF_DatePagetoPrint", "HF_PrintPage", "NME_Type", "NME_PagetoPrint",
    "NME_Color", "CP_FixedStamp", "CP_RecordStamp", "CP_Date", "CP_Time", "CP_Color", "CP_Pattern", "CP_PatternSize",
    "CP_PatternOverWrite", "CP_Angle", "Dlg_DateTimeFormat", "DateFormat", "TimeFormat", "Dlg_DateTimePageEdit",
    "Dlg_DateTimePageEdit.TYPE1", "Dlg_DateTimePageEdit.TYPE4", "DPE_DateTimePagetoPrint", "DPE_DateTimeColor",
    "DPE_DateTimePosition", "DPE_PageNumPrintCover", "DPE_PageNumSkipPages", "DPE_PageNumColor",
    "DPE_PageNumPosition", "Dlg_PageNumStartNum", "DPE_PN_PageNumFormat", "DPE_NumberingDensity",
    "DPE_NumberingTextSize", "CPE_String", "CPE_String.Driver", "CPE_String.Saved", "CPE_TextSize", "CPE_TextAngle",
    "CPE_CP_Effect", "CPE_CP_Placement", "CPE_CP_Pattern", "CPE_CP_Color", "CPE_SS_Placement", "CPE_SS_Color",
    "CopyProtect_op", "CSE_String", "CSE_String.Saved", "CSE_TextSize", "CSE_TextAngle", "CSE_CP_Color",
    "CSE_CP_Placement", "CSE_CP_Pattern", "CSE_CP_Effect", "Dlg_CPE_CP_ColorSetting", "Dlg_CPE_SS_ColorSetting",
    "Dlg_CSE_CP_ColorSetting", "Dlg_DistributionNumEdit", "Property_6", "Dlg_ColorAdjust", "Dlg_ColorAdjust.2",
    "Dlg_ColorAdjust.3", "Dlg_ColorAdjust.4", "Dlg_ColorAdjust.5", "Dlg_ColorAdjust.6", "Dlg_ColorAdjust.7",
    "Dlg_ColorAdjust_T1", "ColAdj_RGBProf", "ColAdj_DestinationProf", "ColAdj_SimulationProf",
    "ColAdj_Simu_CMYKGray", "Dlg_ICM", "Dlg_ColorSetting", "Dlg_ManageProfile", "Dlg_FontSetting", "ColorSetting",
    "ColAdj_EachObject", "ColAdj_ColorMatchType", "ColAdj_PureBlack", "ColAdj_Screen", "ColAdj_Smoothing",
    "ColAdj_MatchBalance", "ColAdj_ScreenSmooth", "TwoColors", "TwoColors.2", "Pattern", "EdgeType_op",
    "PrintWithBlack_op", "BlackOverPrint_op", "ImageCompression", "FontDownload", "Property_Other",
    "Dlg_VersionInfo", "ChkBlankRatio_op", "Pop_ChkBlankRatio", "Dlg_Overlay_SharedFolder",
    "Dlg_Overlay_SharedFolderEdit", "Property_13", "Dlg_UserAuthenticationSetting", "Dlg_AccountTrackSetting",
    "Dlg_EmailAddressSetting", "Property_10", "Dlg_PaperSourceTraySetting", "Dlg_AcquisitionSetting", "Tellarex",
    "Property_11", "Dlg_CustomPaper", "Dlg_Consumables"};

// Guards against a target whose name was mistyped or left out of the registry: the pass skips a
// table it cannot find, so without this test the dialog would silently keep its built-in texts.
TEST_F(Localize, RegistryHoldsEveryTableThePassNames) {
  for (const char* name : kPassTargets) {
    const LocalizedTable* t = FindLocalizedTable(name);
    ASSERT_NE(t, nullptr) << name;
    // A lookup can be redirected to a table of another name, so the name is compared too: each
    // target must resolve to its own entry.
    EXPECT_STREQ(t->name, name);
    // The count includes the closing row, so 1 would mean a table without a single usable row.
    EXPECT_GT(t->rowCount, 1u) << name;
    if (t->kind == TableKind::Options) {
      // Each option row carries its own size in its head. It must agree with the registered row
      // size, because loaders step by the registered one while other readers may rely on the one
      // in the row.
      EXPECT_EQ(OptionRowIn(t->rows, t->rowSize, 0)->rowSize, t->rowSize) << name;
      EXPECT_EQ(OptionRowIn(t->rows, t->rowSize, t->rowCount - 1)->keyword[0], 0) << name;
    } else {
      // Display tables are closed by a first control id of 0, not by an empty key. A caption
      // record has DISP_STRING_CAPTION there, which is not 0, so it is not mistaken for the end.
      EXPECT_EQ(reinterpret_cast<const DispStringItem*>(t->rows)[t->rowCount - 1].controlIds[0], 0u) << name;
    }
  }
  EXPECT_EQ(FindLocalizedTable("Nup")->rowSize, 146u);
  EXPECT_EQ(FindLocalizedTable("ServerSetting")->rowSize, 145u);
  EXPECT_EQ(FindLocalizedTable("ColAdj_SimulationProf")->rowSize, 241u);
  EXPECT_EQ(FindLocalizedTable("CPE_String.Saved")->rowCount, 17u);
  EXPECT_EQ(FindLocalizedTable("No_Such_Table"), nullptr);
}

// The tables that the pages and dialogs ask for by name, and the section the
// pass fills each from (on a model with TYPE2 copy protect, colour
// adjustment and the first date/time editor).
const struct {
  // The registry name. It differs from the section's name where one section fills several tables:
  // "NupStyle" fills the Horizontal, Vertical and Corner tables.
  const char* table;
  const char* section;
} kDialogTables[] = {
    {"Property_0", "Property_0"}, {"Property_1", "Property_1"}, {"Property_2", "Property_2"},
    {"Property_3", "Property_3"}, {"Property_6", "Property_6"}, {"Property_10", "Property_10"},
    {"Property_11", "Property_11"}, {"Property_12", "Property_12"}, {"Property_13", "Property_13"},
    {"Property_Other", "Property_Other"}, {"Property_MT1", "Property_MT1"}, {"PgBar_MyTab_Waiting", "PgBar_MyTab_Waiting"},
    {"MyTab_Right_Menu", "MyTab_Right_Menu"}, {"Dlg_MyTab_Setting", "Dlg_MyTab_Setting"},
    {"Dlg_MyTab_Management", "Dlg_MyTab_Management"}, {"Dlg_SaveEasySet", "Dlg_SaveEasySet"},
    {"Dlg_SaveEasySet2", "Dlg_SaveEasySet2"}, {"Dlg_EditEasySet", "Dlg_EditEasySet"},
    {"Dlg_EasySetOpt", "Dlg_EasySetOpt"}, {"Dlg_ImportEasySet", "Dlg_ImportEasySet"},
    {"Dlg_ExportEasySet", "Dlg_ExportEasySet"}, {"Dlg_UserPaper", "Dlg_UserPaper"},
    {"Dlg_MediaTypeAuto", "Dlg_MediaTypeAuto"}, {"Dlg_MediaType", "Dlg_MediaType"},
    {"Dlg_UserSetting", "Dlg_UserSetting"}, {"Dlg_AuthenticationSetting", "Dlg_AuthenticationSetting"},
    {"Dlg_InterimAuthenticSetting", "Dlg_InterimAuthenticSetting"}, {"ServerSetting", "ServerSetting"},
    {"Dlg_SetNupStyle", "Dlg_SetNupStyle"}, {"Dlg_SetBookletStyle", "Dlg_SetBookletStyle"},
    {"Dlg_SetBindShift", "Dlg_SetBindShift"}, {"Dlg_SetImgShiftPrn", "Dlg_SetImgShiftPrn"},
    {"Dlg_PrintPosition", "Dlg_PrintPosition"}, {"Nup", "Nup"}, {"NupStyle.Horizontal", "NupStyle"},
    {"NupStyle.Vertical", "NupStyle"}, {"NupStyle.Corner", "NupStyle"}, {"BorderLine", "BorderLine"},
    {"BookletBinding_Port", "BookletBinding_Port"}, {"BookletBinding_Land", "BookletBinding_Land"},
    {"Dlg_PerfectBinding", "Dlg_PerfectBinding"}, {"PBCoverMode", "PBCoverMode"}, {"PBCoverTray", "PBCoverTray"},
    {"Dlg_TABImageShift", "Dlg_TABImageShift"}, {"FrontCover", "FrontCover"}, {"FrontCover.2", "FrontCover"},
    {"BackCover", "BackCover"}, {"BackCover.2", "BackCover"}, {"SeparatePage", "SeparatePage"},
    {"Dlg_HeaderFooterEdit", "Dlg_HeaderFooterEdit"}, {"HFE_SelectDevSetting", "HFE_SelectDevSetting"},
    {"Dlg_NumberingEdit", "Dlg_NumberingEdit"}, {"NME_Type", "NME_Type"}, {"NME_PagetoPrint", "NME_PagetoPrint"},
    {"NME_Color", "NME_Color"}, {"Dlg_CopyProtect", "Dlg_CopyProtect"}, {"Dlg_CopyProtectEdit", "Dlg_CopyProtectEdit"},
    {"Dlg_CopyProtect2Edit", "Dlg_CopyProtect2Edit"}, {"Dlg_CSE_CP_ColorSetting", "Dlg_CSE_CP_ColorSetting"},
    {"CPE_CP_Pattern", "CPE_CP_Pattern"}, {"CSE_String", "CSE_String"},
    {"CopyProtect_op", "CopyProtect_op"}, {"Dlg_ManageOzuReru", "Dlg_ManageOzuReru"},
    {"Dlg_OverlayInfo", "Dlg_OverlayInfo"}, {"Ovl_Pages", "Ovl_Pages"}, {"Ovl_Placement", "Ovl_Placement"},
    {"Dlg_DevOverlayInfo", "Dlg_DevOverlayInfo"}, {"Dlg_DevOvlDevFile", "Dlg_DevOvlDevFile"},
    {"DevOvlSurfaceSelName", "DevOvlSurfaceSelName"}, {"Dlg_Watermark", "Dlg_Watermark"}, {"WM_Style", "WM_Style"},
    {"WM_Box", "WM_Box"}, {"Dlg_DateTimeFormat", "Dlg_DateTimeFormat"}, {"DateFormat", "DateFormat"},
    {"TimeFormat", "TimeFormat"}, {"Dlg_DateTimePageEdit.TYPE1", "Dlg_DateTimePageEdit"},
    {"Dlg_PageNumStartNum", "Dlg_PageNumStartNum"}, {"DPE_PN_PageNumFormat", "DPE_PN_PageNumFormat"},
    {"Dlg_OvlSharedFolder", "Dlg_OvlSharedFolder"}, {"Dlg_DistributionNumEdit", "Dlg_DistributionNumEdit"},
    {"Dlg_ColorAdjust", "Dlg_ColorAdjust"}, {"Dlg_ColorAdjust.2", "Dlg_ColorAdjust"}, {"Dlg_ICM", "Dlg_ICM"},
    {"Dlg_ManageProfile", "Dlg_ManageProfile"}, {"Dlg_FontSetting", "Dlg_FontSetting"}, {"TwoColors", "TwoColors"},
    {"TwoColors.2", "TwoColors"}, {"Pattern", "Pattern"}, {"ImageCompression", "ImageCompression"},
    {"FontDownload", "FontDownload"}, {"Dlg_VersionInfo", "Dlg_VersionInfo"}, {"Pop_ChkBlankRatio", "Pop_ChkBlankRatio"},
    {"Dlg_UserAuthenticationSetting", "Dlg_UserAuthenticationSetting"},
    {"Dlg_AccountTrackSetting", "Dlg_AccountTrackSetting"}, {"Dlg_EmailAddressSetting", "Dlg_EmailAddressSetting"},
    {"Dlg_AcquisitionSetting", "Dlg_AcquisitionSetting"}, {"Tellarex", "Tellarex"},
    {"Dlg_CustomPaper", "Dlg_CustomPaper"}, {"Dlg_Consumables", "Dlg_Consumables"},
};

// The first keyed row of a table (a display table's record or an option row).
std::string FirstKey(const LocalizedTable* t) {
  // The closing row is left out. The test is written as i + 1 < rowCount because the count is
  // unsigned: rowCount - 1 would wrap to a huge number for a count of 0.
  for (DWORD i = 0; i + 1 < t->rowCount; ++i) {
    const char* key = t->kind == TableKind::DispStrings ? reinterpret_cast<const DispStringItem*>(t->rows)[i].key
                                                        : OptionRowIn(t->rows, t->rowSize, i)->keyword;
    if (key[0]) return key;
  }
  // An empty result means that no row has a key; the test below rejects such a table, since there
  // would be nothing to load by key.
  return {};
}
// Finds the row by exact spelling, unlike the loaders, which ignore case. This is enough here
// because the keys come from the tables themselves.
std::string TextOf(const LocalizedTable* t, const std::string& key) {
  for (DWORD i = 0; i + 1 < t->rowCount; ++i) {
    if (t->kind == TableKind::DispStrings) {
      const DispStringItem& item = reinterpret_cast<const DispStringItem*>(t->rows)[i];
      if (key == item.key) return U8(item.text);
    } else if (OptionRecord* row = OptionRowIn(t->rows, t->rowSize, i); key == row->keyword) {
      return U8(OptionRowName(row));
    }
  }
  // Differs from each text the caller expects, so a vanished row shows as a readable failure and
  // is not confused with a row whose text is empty.
  return "(no row)";
}

// Builds a description from the tables themselves: each section gets the first key of each table
// it has to fill. After the pass that row must hold the text, so a dialog table the pass forgets,
// or fills from the wrong section, fails by name.
TEST_F(Localize, EveryTableADialogReadsIsFilledByThePass) {
  // Grouped by section because a section may be written only once in the source but may serve
  // several tables. The set merges equal first keys, so a key shared by two tables becomes one
  // element.
  std::map<std::string, std::set<std::string>> sections;
  for (const auto& d : kDialogTables) {
    const LocalizedTable* t = FindLocalizedTable(d.table);
    ASSERT_NE(t, nullptr) << d.table;
    ASSERT_FALSE(FirstKey(t).empty()) << d.table;
    sections[d.section].insert(FirstKey(t));
  }
  // These values choose the branches of the pass that the table list assumes. With another
  // DateTimePage_DlgType, for instance, the texts would go to a table other than
  // "Dlg_DateTimePageEdit.TYPE1".
  std::string source =
      "entry FeatureSetting table64\n  CopyProtect = TYPE2\n  Dlg_ColorAdjust = Enable\n"
      "  DateTimePage_DlgType = TYPE1\nend\n";
  for (const auto& [section, keys] : sections) {
    source += "entry " + section + " elements\n";
    // The text spells out its origin, such as "Nup/" followed by the key. Two sections with the
    // same key still give different texts, so a mix-up of sections is visible.
    for (const std::string& key : keys) source += "  " + key + " \"" + section + "/" + key + "\"\n";
    source += "end\n";
  }
  Vpd vpd(source);
  PassRun run;
  LoadDispStringTablesFromFile(vpd.get(), nullptr, &run.state);
  ASSERT_NE(run.state.model, nullptr);
  for (const auto& d : kDialogTables) {
    const LocalizedTable* t = FindLocalizedTable(d.table);
    // Read again after the pass, because a load may have reordered or shortened the table since
    // the source was built.
    const std::string key = FirstKey(t);
    EXPECT_EQ(TextOf(t, key), std::string(d.section) + "/" + key) << d.table;
  }
}

// ---- the section builds -----------------------------------------------------------------------------

std::vector<std::pair<std::string, LONG>> ListOf(const char* name) {
  // Returns keyword and id of each row in order. A list that does not exist and a list without
  // rows both give an empty result, so a check for emptiness alone cannot tell them apart.
  std::vector<std::pair<std::string, LONG>> out;
  for (OptionRow144* r = FindBuiltList(name); r && r->head.keyword[0] != 0; ++r)
    out.emplace_back(r->head.keyword, r->head.id);
  return out;
}
using KeyIds = std::vector<std::pair<std::string, LONG>>;

// Each build has its own rule for keys it does not know: some lists drop them, others keep them
// with id 0. The sections therefore mix known and unknown keys, in an order that differs from the
// ids.
TEST_F(Localize, SectionBuildsGiveIdsByTheirRules) {
  Vpd vpd(R"vpd(
entry Overlay_Switch elements
  Ovl_Nosetting "Off"
  Ovl_Host_CreateShare "Shared"
  Bogus "x"
  Ovl_Device_Print "Device"
end
entry ColorSetting elements
  Color_Photo "Photo"
  Color_Unknown "Mine"
end
entry Text_RGBProf elements
  Text_sRGB "a"
  Text_AdobeRGB1998 "b"
  Text_Nope "c"
  Text_BlueAdjust "d"
  Text_RGBProf_SameAs "e"
end
entry Img_Halftone elements
  Img_Smooth "s"
  Graph_HalftoneText "g"
end
entry ChkBlankRatio_op elements
  ChkBlankRatio_50 "50"
  ChkBlankRatio_25 "25"
end
entry BindingEdge_PRN_Landscape elements
  ShortEdgeRight "R"
end
entry Text_Destination elements
  Text_Destination_SameAs "Same"
  text_destauto
end
)vpd");
  DeviceDescription desc{};
  LoadOverlaySwitchList(vpd.get(), &desc);
  // "Bogus" is dropped as unknown. "Ovl_Host_CreateShare" is known but left out too, because
  // Overlay_Shared is still 0 in the zeroed description.
  EXPECT_EQ(ListOf("Overlay_Switch"), (KeyIds{{"Ovl_Nosetting", 0}, {"Ovl_Device_Print", 3}}));
  desc.Overlay_Shared = 1;
  // The second load replaces the list instead of adding to it: the result has three rows, not
  // five. They follow the section's order, so id 4 stands before id 3.
  LoadOverlaySwitchList(vpd.get(), &desc);
  EXPECT_EQ(ListOf("Overlay_Switch"), (KeyIds{{"Ovl_Nosetting", 0}, {"Ovl_Host_CreateShare", 4}, {"Ovl_Device_Print", 3}}));

  LoadColorSettingList(vpd.get());
  // Here an unknown key is kept, with id 0 and the text from the section, so a model can add a
  // colour setting the driver has no number for.
  EXPECT_EQ(ListOf("ColorSetting"), (KeyIds{{"Color_Photo", 2}, {"Color_Unknown", 0}}));
  EXPECT_EQ(U8(FindBuiltList("ColorSetting")[1].displayName), "Mine");

  LoadColorProfileLists(vpd.get());
  // The same section builds two lists. The short one lacks "Text_BlueAdjust" and
  // "Text_RGBProf_SameAs", while the ".Full" one has all five elements, including the unknown
  // "Text_Nope" with id 0.
  EXPECT_EQ(ListOf("Text_RGBProf"), (KeyIds{{"Text_sRGB", 1}, {"Text_AdobeRGB1998", 128}, {"Text_Nope", 0}}));
  EXPECT_EQ(ListOf("Text_RGBProf.Full").size(), 5u);
  EXPECT_EQ(ListOf("Text_RGBProf.Full")[4], (std::pair<std::string, LONG>{"Text_RGBProf_SameAs", 2}));
  EXPECT_TRUE(ListOf("Graph_RGBProf").empty());  // a missing graphics section empties both lists
  EXPECT_TRUE(ListOf("Graph_RGBProf.Full").empty());
  EXPECT_EQ(ListOf("Img_RGBProf").size(), 3u);   // other kinds keep their built-in rows
  // The list belongs to images, so the key "Graph_HalftoneText" gets id 0 there, just like an
  // unknown one.
  EXPECT_EQ(ListOf("Img_Halftone"), (KeyIds{{"Img_Smooth", 2}, {"Graph_HalftoneText", 0}}));

  LoadChkBlankRatioList(vpd.get());
  // A ratio without a known id is dropped here, not kept with 0: of the two elements just the one
  // for 50 remains.
  EXPECT_EQ(ListOf("ChkBlankRatio_op"), (KeyIds{{"ChkBlankRatio_50", 50}}));

  LoadBindingEdgeTables(vpd.get());
  // The two orientations are independent. The portrait section is missing, which empties its list,
  // while the landscape list is built from its own section in the same call.
  EXPECT_TRUE(ListOf("BindingEdge_PRN_Portrait").empty());
  EXPECT_EQ(ListOf("BindingEdge_PRN_Landscape"), (KeyIds{{"ShortEdgeRight", 5}}));

  EXPECT_EQ(LoadDestinationProfileList(vpd.get(), 1), 1);
  // The rows take the order of the section, but the keyword keeps the driver's spelling:
  // "text_destauto" in the file comes out as "Text_DestAuto".
  EXPECT_EQ(ListOf("Text_Destination"), (KeyIds{{"Text_Destination_SameAs", 1}, {"Text_DestAuto", 0}}));
  EXPECT_EQ(U8(FindBuiltList("Text_Destination")[0].displayName), "Same");
  // Unlike the profile lists above, a missing section leaves a destination list as it was. The
  // built-in order, with the automatic entry first, is still visible in the image list.
  EXPECT_EQ(LoadDestinationProfileList(vpd.get(), 2), 0);  // no section: unchanged
  EXPECT_EQ(ListOf("Img_Destination"), (KeyIds{{"Img_DestAuto", 0}, {"Img_Destination_SameAs", 1}}));
  EXPECT_EQ(LoadDestinationProfileList(vpd.get(), 3), 0);
}

// The lists have a fixed size, so a section with more elements must be cut, not written past the
// end: 40 colour settings leave 9.
TEST_F(Localize, ListsNeverGrowPastTheirCapacity) {
  std::string source = "entry ColorSetting elements\n";
  for (int i = 0; i < 40; ++i) source += "  Color_" + std::to_string(i) + " \"n\"\n";
  source += "end\nentry Watermark records wm\n";
  std::string wm = "record wm 80\n  key 0 keyref\n  title 20 textref\nend\n";
  for (int i = 0; i < 25; ++i) source += "  row key=W" + std::to_string(i) + " title=T" + std::to_string(i) + "\n";
  source += "end\n";
  // The record layout goes in front because the Watermark entry refers to it by name.
  Vpd vpd(wm + source);
  LoadColorSettingList(vpd.get());
  EXPECT_EQ(ListOf("ColorSetting").size(), 9u);
  LoadBuiltInWatermarks(vpd.get(), nullptr);
  WatermarkTables& w = GetWatermarkTables();
  // 25 rows are offered; entry 19 holding "W19" shows that the first twenty are stored in the
  // section's order, and that the surplus does not displace them.
  EXPECT_STREQ(w.builtIn[19].szKey, "W19");
}

TEST_F(Localize, WatermarksFontsShopAndMakerWord) {
  Vpd vpd(R"vpd(
record wm 80
  key 0 keyref
  title 20 textref
  text 32 textref
  font 44 textref
  size 52 u16
  angle 60 u16
  x 64 s32
  repeat 78 u8
end
entry Watermark records wm
  row key=WM_Top title=Top text=TOP font=Arial size=60 angle=45 x=-7 repeat=1
  row key=wm_none title="(none)"
  row key=WM_Next title=Next
end
entry WM_Font elements default=F2
  F1 "Courier"
  F2 "Arial"
end
record shop 20
  value 16 u8
end
entry Tessup records shop
  row value=7
end
entry RegistryKeySetting table288
  RegistryKeyVendorName = Maker
  VendorName = Other
end
entry ConsumSetting table288
  URL = first
  URL = second
end
)vpd");
  // Supplies the watermark properties that the section's layout has no field for, here the colour
  // and the first-page flag.
  OEMDEV tmpl{};
  tmpl.WmkInfo.crColor = 0x123456;
  tmpl.WmkInfo.bFstPg = 1;
  LoadWatermarkFontList(vpd.get());
  LoadBuiltInWatermarks(vpd.get(), &tmpl);
  LoadConsumablesSwitch(vpd.get());
  LoadSettingsSections(vpd.get());
  WatermarkTables& w = GetWatermarkTables();
  EXPECT_STREQ(w.builtIn[0].szKey, "WM_Top");
  EXPECT_EQ(U8(w.builtIn[0].szWmkStr), "TOP");
  // The unary plus turns the member into a plain value. EXPECT_EQ takes its arguments by
  // reference, and compilers refuse to bind one to a member of a packed structure.
  EXPECT_EQ(+w.builtIn[0].wSize, 60);
  EXPECT_EQ(+w.builtIn[0].nAngle, 45);
  EXPECT_EQ(+w.builtIn[0].ptWmkPos.x, -7);
  EXPECT_EQ(+w.builtIn[0].bMultiStamp, 1);
  EXPECT_EQ(+w.builtIn[0].crColor, 0x123456u);
  // The "wm_none" row takes no place in the list: its title becomes the separate text for no
  // watermark, so the third row of the section moves up to index 1.
  EXPECT_STREQ(w.builtIn[1].szKey, "WM_Next");
  EXPECT_EQ(U8(w.noneText), "(none)");
  EXPECT_EQ(U8(w.fontNames[1]), "Arial");
  // The template for a new watermark combines two sources: the font comes from the section's
  // default, F2, and the colour and first-page flag from the device settings passed in.
  EXPECT_EQ(U8(w.newTemplate.szFontName), "Arial");
  EXPECT_EQ(+w.newTemplate.crColor, 0x123456u);
  EXPECT_EQ(+w.newTemplate.bFstPg, 1);
  EXPECT_EQ(GetShopSettings().consumablesShop, 7);
  // A keyword given twice keeps its last value.
  EXPECT_STREQ(GetShopSettings().shopAddress, "second");
  EXPECT_EQ(vlmtest::U8(std::u16string(reinterpret_cast<const char16_t*>(RegistryVendorName))), "Maker");
}

// A matching staple or punch row gets position values written into its reserved words, except on a
// model with four binding edges. Both settings are run over the same file.
TEST_F(Localize, FinishingPositionsAreCopiedUnlessFourBinding) {
  Vpd vpd(R"vpd(
record opt 148
  key 0 keyref
  id 12 u32
end
entry Staple records opt
  row key=TwoStaplesLeft id=3
  row key=twostaplesright id=4
end
)vpd");
  for (LONG fourBind : {0, 1}) {
    // The marking changes the rows of the description, so each round reads a new one; values left
    // from the first round would hide a failure in the second.
    DeviceDescription* desc = CreateDeviceDescription(vpd.get(), ModelReader::UiLibrary);
    ASSERT_NE(desc, nullptr);
    desc->BindingEdge = fourBind;
    MarkSupportedFinishingPositions(desc);
    // The loaded rows are larger than the 148-byte records of the file, so they are stepped
    // through as 288-byte rows.
    auto* rows = reinterpret_cast<OptionRow288*>(desc->StapleList);
    LONG words[12];
    // Copied out because the reserved area has no numeric type of its own here; memcpy also works
    // when it is not aligned for a LONG.
    std::memcpy(words, rows[0].reserved, sizeof words);
    EXPECT_EQ(words[5], fourBind ? 0 : 112);
    EXPECT_EQ(words[11], fourBind ? 0 : 113);
    std::memcpy(words, rows[1].reserved, sizeof words);
    EXPECT_EQ(words[0], 0);  // keywords are compared with case
    DestroyDeviceDescription(desc);
  }
}

// ---- the whole pass --------------------------------------------------------------------------------

TEST_F(Localize, PassOverTheSampleModel) {
  std::u16string path = vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
  DataFile* file = DataFile_OpenW(reinterpret_cast<LPCWSTR>(path.c_str()));
  ASSERT_NE(file, nullptr);
  // The sample model carries its display texts and messages: a build without them is broken.
  const bool hasMessages = DataFile_FindEntry(file, "MessageStr") != 0;
  // ASSERT_TRUE leaves the test at once when it fails, so the file has to be closed before it.
  if (!hasMessages) DataFile_Close(file);
  ASSERT_TRUE(hasMessages) << "the sample model's description data has no MessageStr entry";
  PassRun run;
  LoadDispStringTablesFromFile(file, nullptr, &run.state);
  // Closed before the first check on purpose: what the pass produced must stand on its own and may
  // not refer to the open file.
  DataFile_Close(file);
  ASSERT_NE(run.state.model, nullptr);
  EXPECT_NE(run.state.installedOptions, nullptr);

  EXPECT_EQ(U8(FindGlobalText("EasySetDefaults")->text), "Factory Defaults");
  EXPECT_EQ(U8(FindGlobalText("Version_Driver")->text), "Driver version");
  EXPECT_EQ(U8(FindGlobalText("PrinterFontNotUse")->text), "<Do not use>");
  EXPECT_EQ(U8(FindGlobalText("OvlInfo_FormName")->text), "Form name:");
  EXPECT_EQ(U8(FindGlobalText("OvlInfo_Folder")->text), "Folder:");  // not in the section: built in
  EXPECT_EQ(U8(FindGlobalText("Dlg_CreateOzuReru")->text), "Create Overlay Form");
  EXPECT_EQ(U8(FindGlobalText("Dlg_ImportOzuReru")->text), "Import Overlay Form File");
  EXPECT_EQ(U8(FindGlobalText("OzuReru_FileNameList")->text), "File Name");
  EXPECT_EQ(U8(FindGlobalText("OverlayNone")->text), "(none)");
  EXPECT_EQ(U8(FindGlobalText("DPE_PN_Preview_PageNum")->text), "- 1 -");
  // The preview's view button names the view a click shows: record 0 of the
  // common items (applied when a page opens) and its other labels after it.
  auto* common = reinterpret_cast<DispStringItem*>(FindLocalizedTable("Property_0")->rows);
  const char* const kViews[3][2] = {{"ViewPrinter", "Printer &View"}, {"ViewPaper", "Paper &View"}, {"ViewQuality", "Quality &View"}};
  // All three records name the same control, 1130, so the key is what tells them apart and their
  // order matters: record 0 is the one shown first.
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(common[r].controlIds[0], 1130u) << r;
    EXPECT_STREQ(common[r].key, kViews[r][0]);
    EXPECT_EQ(U8(common[r].text), kViews[r][1]);
  }

  // N-up: the page's texts win in the style dialog; the variants take the named rows.
  auto* nupStyleDlg = reinterpret_cast<DispStringItem*>(FindLocalizedTable("Dlg_SetNupStyle")->rows);
  EXPECT_EQ(U8(nupStyleDlg[2].text), "Pages per Sheet:");
  const LocalizedTable* noPoster = FindLocalizedTable("Nup.NoPoster");
  // The rows of the N-up tables are 146 bytes long, as NupOptionRow is; stepping by 144 would
  // drift two bytes further off with each row.
  EXPECT_EQ(U8(OptionRowName(OptionRowIn(noPoster->rows, 146, 1))), "4 pages");
  EXPECT_EQ(U8(OptionRowName(OptionRowIn(FindLocalizedTable("Nup.All")->rows, 146, 5))), "Poster 2 x 2");
  // Row 5 is "Poster 2 x 2" in the full table and the closing row here, so the variant ends
  // exactly where the posters would begin.
  EXPECT_EQ(OptionRowIn(noPoster->rows, 146, 5)->keyword[0], 0);
  const LocalizedTable* corner = FindLocalizedTable("NupStyle.Corner");
  EXPECT_EQ(U8(OptionRowName(OptionRowIn(corner->rows, 144, 0))), "From the top left");
  // The sample draws copy protect itself and still lists its protection types by name.
  EXPECT_EQ(U8(OptionRowName(OptionRowIn(FindLocalizedTable("CopyProtect_op")->rows, 144, 0))), "Copy guard");
  // The short editor's backgrounds the driver draws: all eight, by name.
  const LocalizedTable* patterns = FindLocalizedTable("CPE_CP_Pattern");
  for (DWORD i = 0; i < 8; ++i)
    EXPECT_EQ(U8(OptionRowName(OptionRowIn(patterns->rows, patterns->rowSize, i))), "Background " + std::to_string(i + 1));
  // FontDownload has the filter flag: two rows in the section's order.
  const LocalizedTable* fonts = FindLocalizedTable("FontDownload");
  EXPECT_STREQ(OptionRowIn(fonts->rows, 144, 0)->keyword, "FontDL_Outline");
  EXPECT_STREQ(OptionRowIn(fonts->rows, 144, 1)->keyword, "FontDL_Bitmap");
  EXPECT_EQ(OptionRowIn(fonts->rows, 144, 2)->keyword[0], 0);

  // Ranges: replaced where the model has a section, else built in; the tab
  // image shift value does not move the spine width's limits.
  EXPECT_EQ(FindRangeLimit("BindShift_Front")->maximum, 30);
  EXPECT_EQ(FindRangeLimit("BindShift_Back")->maximum, 50);
  EXPECT_EQ(FindRangeLimit("ImgShiftPrn_FrontH")->minimum, -500);
  EXPECT_EQ(FindRangeLimit("PBSpinWidth")->minimum, 20);
  EXPECT_EQ(FindRangeLimit("PBSpinWidth")->maximum, 250);
  EXPECT_EQ(FindRangeLimit("TABImageShiftValue")->maximum, 127);

  // Pools, device messages, installer messages, version texts.
  EXPECT_EQ(run.Slot(kPoolMessageStr, 427), "The password is not correct.");
  EXPECT_EQ(run.Slot(kPoolCstMessageStr, 112), "Left-edge finishing is not available with this binding.");
  EXPECT_EQ(run.Slot(kPoolHintStr, 1), "Some settings are not available with the installed options.");
  EXPECT_EQ(U8(FindMessageStr(5, "AuthServerBusy")), "The authentication server is busy.");
  // Without a key the message is found by its number alone.
  EXPECT_EQ(U8(FindMessageStr(6, nullptr)), "Communication with the device failed. \nCheck the printer's address.");
  EXPECT_STREQ(GetInstallerErrorMessage(3), "The settings could not be written.");
  // A number without a text of its own gives a general message, not null, so the result can be
  // shown without a check.
  EXPECT_STREQ(GetInstallerErrorMessage(99), "Unknown error.");
  EXPECT_EQ(GetUIEncryptionSetting()->mode, 2);
  EXPECT_EQ(GetUIEncryptionSetting()->modelId, 3);
  EXPECT_EQ(U8(GetVersionText(kVerBasic)), "6");
  EXPECT_EQ(U8(GetVersionNoticeLine(0)), "QX380-2 Series printer driver");
  EXPECT_EQ(U8(GetVersionNoticeLine(2)), "");

  // The per-page print types offer the model's lists of their kinds.
  const PerPagePrintTypeRow* types = GetPerPagePrintTypeTable();
  const DeviceDescription& model = *run.state.model;
  // Must hold before the lists are compared: with a null list the comparison for this kind would
  // also pass on a table that was not filled.
  ASSERT_NE(model.PerPageListPrintTypeList, nullptr);
  const struct {
    const char* key;
    const OptionRecord* list;
  } kinds[] = {{"PPS_PrintType", model.PerPageListPrintTypeList},
               {"PPS_PaperSrc", model.PerPageListPaperSrcList},
               {"PPS_Staple", model.PerPageListStapleList}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(types[i].key, kinds[i].key);
    EXPECT_EQ(types[i].kind, i + 1);
    // Compares addresses, not contents: the table borrows the model's lists and is valid just as
    // long as the model, which this run still owns.
    EXPECT_EQ(types[i].values, kinds[i].list) << kinds[i].key;
  }
  EXPECT_EQ(types[3].key[0], 0);

  EXPECT_EQ(ListOf("Overlay_Switch").size(), 5u);  // the model shares overlays
  EXPECT_EQ(GetShopSettings().consumablesShop, 0);
  // One side is a std::string so that the characters are compared; two plain character pointers
  // would be compared by address.
  EXPECT_EQ(GetWatermarkTables().builtIn[1].szKey, std::string("WM_Draft"));
}

// The per-page dialog's texts name the list columns, the print types and
// the tab-paper view by key.
TEST_F(Localize, PerPageCaptionsReachColumnsAndPrintTypes) {
  Vpd vpd(R"vpd(
entry Dlg_PerPageSetting elements
  PerPageListNum "No."
  PPS_Staple "Staple"
  PPView_PageNumber "Page"
end
entry Dlg_TabPaperSettings elements
  TabPaperViewTopSpace "Space above"
  PPView_TabPositionNUM "Tab %d"
end
)vpd");
  PassRun run;
  LoadDispStringTablesFromFile(vpd.get(), nullptr, &run.state);
  ASSERT_NE(run.state.model, nullptr);
  // Captions from both dialog sections end up in the same set of global texts, found by key alone;
  // the section a caption came from plays no part.
  EXPECT_EQ(U8(FindGlobalText("PerPageListNum")->text), "No.");
  EXPECT_EQ(U8(FindGlobalText("PPView_PageNumber")->text), "Page");
  EXPECT_EQ(U8(FindGlobalText("TabPaperViewTopSpace")->text), "Space above");
  EXPECT_EQ(U8(FindGlobalText("PPView_TabPositionNUM")->text), "Tab %d");
  // Row 2 is the staple kind. Row 0 stays empty because the section has no "PPS_PrintType", which
  // shows that a caption reaches just the row of its own key.
  EXPECT_EQ(U8(GetPerPagePrintTypeTable()[2].caption), "Staple");
  EXPECT_EQ(U8(GetPerPagePrintTypeTable()[0].caption), "");
  // This model has no per-page lists: no print type offers one.
  EXPECT_EQ(GetPerPagePrintTypeTable()[0].values, nullptr);
}

// A missing file must not stop the driver: the pass returns without a model and the dialogs go on
// with their built-in texts.
TEST_F(Localize, PassWithoutAFileLeavesEverythingBuiltIn) {
  PassRun run;
  LoadDispStringTablesFromFile(nullptr, nullptr, &run.state);
  EXPECT_EQ(run.state.model, nullptr);
  EXPECT_EQ(U8(FindGlobalText("EasySetDefaults")->text), "Default");
  // The pool is still filled with the zeros it was allocated with, which read as an empty text.
  // The message lookup below reports the same absence as null instead.
  EXPECT_EQ(run.Slot(kPoolMessageStr, 0), "");
  EXPECT_EQ(FindMessageStr(0, nullptr), nullptr);
}

}  // namespace

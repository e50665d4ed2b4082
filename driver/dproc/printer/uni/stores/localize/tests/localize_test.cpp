// The loaders, the table registry, the section builds and the whole pass.
#include <cstring>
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
std::vector<std::string> Keys(const std::vector<OptionRow144>& rows) {
  std::vector<std::string> keys;
  for (const OptionRow144& r : rows) {
    if (r.head.keyword[0] == 0) break;
    keys.push_back(r.head.keyword);
  }
  return keys;
}
BYTE* Bytes(std::vector<OptionRow144>& rows) { return reinterpret_cast<BYTE*>(rows.data()); }

class Localize : public ::testing::Test {
 protected:
  void SetUp() override { ResetLocalizedTables(); }
  void TearDown() override { ResetLocalizedTables(); }
};

TEST_F(Localize, DisplayTableTakesTextsByKeyIgnoringCaseLaterDuplicateWins) {
  Vpd vpd(R"vpd(
entry Dlg_Test elements
  ALPHA "first"
  beta "B"
  Alpha "second"
  Unknown "ignored"
end
)vpd");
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

TEST_F(Localize, OverlongTextsAreCutToTheirFieldsAndLongKeysMatchNothing) {
  std::string longText(300, 'x');
  std::string longKey(100, 'k');
  Vpd vpd("entry S elements\n  Key \"" + longText + "\"\n  " + longKey + " \"y\"\nend\n");
  DispStringItem table[3] = {};
  std::strcpy(table[0].key, "Key");
  std::memcpy(table[1].key, longKey.data(), 31);  // the first 31 characters of the long key
  std::memset(table[1].text, 0x41, sizeof table[1].text - 2);
  SetDlgDispStringTable(vpd.get(), "S", table, 3);
  EXPECT_EQ(U8(table[0].text), std::string(95, 'x'));
  EXPECT_EQ(table[1].text[0], 0x4141);  // untouched

  std::vector<OptionRow144> rows = EightRows();
  std::strcpy(rows[0].head.keyword, "Key");
  LoadOptionDispNames(vpd.get(), "S", Bytes(rows), 9, sizeof(OptionRow144), 32, 1);
  EXPECT_EQ(U8(rows[0].displayName), std::string(31, 'x'));
  EXPECT_EQ(rows[0].displayName[32], 0);
}

TEST_F(Localize, OptionNamesOnlyForKindsThatTakeThem) {
  Vpd vpd("entry S elements\n  k2 \"Two\"\nend\n");
  struct Case {
    int kind;
    bool named;
  } cases[] = {{1, true}, {61, true}, {3, false}, {14, false}, {30, false}, {32, false},
               {40, false}, {50, false}, {60, false}, {0, false}, {62, false}, {-1, false}};
  for (const Case& c : cases) {
    std::vector<OptionRow144> rows = EightRows();
    EXPECT_EQ(LoadOptionDispNames(vpd.get(), "S", Bytes(rows), 9, sizeof(OptionRow144), 48, c.kind), 1);
    EXPECT_EQ(U8(rows[1].displayName), c.named ? "Two" : "") << "kind " << c.kind;
  }
}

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
    std::vector<OptionRow144> rows = EightRows();
    EXPECT_EQ(LoadOptionTableFiltered(vpd.get(), c.section, Bytes(rows), 9, sizeof(OptionRow144), 48, 1,
                                      c.requireFlag),
              c.result)
        << c.section;
    EXPECT_EQ(Keys(rows), c.keys) << c.section;
  }
  std::vector<OptionRow144> rows = EightRows();
  LoadOptionTableFiltered(vpd.get(), "Three", Bytes(rows), 9, sizeof(OptionRow144), 48, 1, TRUE);
  EXPECT_EQ(rows[0].head.id, 7);
  EXPECT_EQ(U8(rows[1].displayName), "Four");
  EXPECT_EQ(rows[3].head.rowSize, 0u);  // the empty closing row
}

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
  const DWORD stride = 8, slots = 999;
  std::vector<WCHAR> pool(stride * slots + 1, 0);
  pool.back() = 0x7777;
  EXPECT_EQ(GetDispStringIndexed(vpd.get(), "Pool", pool.data(), stride, slots), 1);
  EXPECT_EQ(U8(&pool[12 * stride]), "twelve");
  EXPECT_EQ(U8(&pool[0]), "zero");
  EXPECT_EQ(U8(&pool[998 * stride]), "last");
  EXPECT_EQ(U8(&pool[5 * stride]), "a text ");
  EXPECT_EQ(pool.back(), 0x7777);
}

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
  LONG lo = 9, hi = 9;
  EXPECT_EQ(GetDescNumericRange(vpd.get(), "R", &lo, &hi), 1);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 77);
  EXPECT_EQ(GetDescNumericRange(vpd.get(), "Missing", &lo, &hi), 0);
  WCHAR none[16] = u"<None>";
  GetDispStringArray(vpd.get(), "Overlay", reinterpret_cast<BYTE*>(none), 0, 16, 100);
  EXPECT_EQ(U8(none), "last");
  WCHAR out[8] = {};
  EXPECT_EQ(GetDispStringByKey(vpd.get(), "Keyed", "two", out, 8), 1);
  EXPECT_EQ(U8(out), "2");
  EXPECT_EQ(GetDispStringByKey(vpd.get(), "Keyed", "three", out, 8), 0);
  EXPECT_EQ(GetDispStringByKey(nullptr, "Keyed", "two", out, 8), 0);
}

TEST_F(Localize, RegistryHoldsTheTablesThePassNames) {
  for (const char* name : {"Property_0", "Dlg_SetNupStyle", "Nup", "Nup.NoPoster", "NupStyle.Corner",
                           "FontDownload", "Overlay_Switch", "Text_RGBProf.Full", "Graph_Destination"}) {
    const LocalizedTable* t = FindLocalizedTable(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_GT(t->rowCount, 1u);
    if (t->kind == TableKind::Options) {
      EXPECT_EQ(OptionRowIn(t->rows, t->rowSize, 0)->rowSize, t->rowSize) << name;
    }
  }
  EXPECT_EQ(FindLocalizedTable("Nup")->rowSize, 146u);
  EXPECT_EQ(FindLocalizedTable("ServerSetting")->rowSize, 145u);
  EXPECT_EQ(FindLocalizedTable("No_Such_Table"), nullptr);
}

// ---- the section builds -----------------------------------------------------------------------------

std::vector<std::pair<std::string, LONG>> ListOf(const char* name) {
  std::vector<std::pair<std::string, LONG>> out;
  for (OptionRow144* r = FindBuiltList(name); r && r->head.keyword[0] != 0; ++r)
    out.emplace_back(r->head.keyword, r->head.id);
  return out;
}
using KeyIds = std::vector<std::pair<std::string, LONG>>;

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
  EXPECT_EQ(ListOf("Overlay_Switch"), (KeyIds{{"Ovl_Nosetting", 0}, {"Ovl_Device_Print", 3}}));
  desc.Overlay_Shared = 1;
  LoadOverlaySwitchList(vpd.get(), &desc);
  EXPECT_EQ(ListOf("Overlay_Switch"), (KeyIds{{"Ovl_Nosetting", 0}, {"Ovl_Host_CreateShare", 4}, {"Ovl_Device_Print", 3}}));

  LoadColorSettingList(vpd.get());
  EXPECT_EQ(ListOf("ColorSetting"), (KeyIds{{"Color_Photo", 2}, {"Color_Unknown", 0}}));
  EXPECT_EQ(U8(FindBuiltList("ColorSetting")[1].displayName), "Mine");

  LoadColorProfileLists(vpd.get());
  EXPECT_EQ(ListOf("Text_RGBProf"), (KeyIds{{"Text_sRGB", 1}, {"Text_AdobeRGB1998", 128}, {"Text_Nope", 0}}));
  EXPECT_EQ(ListOf("Text_RGBProf.Full").size(), 5u);
  EXPECT_EQ(ListOf("Text_RGBProf.Full")[4], (std::pair<std::string, LONG>{"Text_RGBProf_SameAs", 2}));
  EXPECT_TRUE(ListOf("Graph_RGBProf").empty());  // a missing graphics section empties both lists
  EXPECT_TRUE(ListOf("Graph_RGBProf.Full").empty());
  EXPECT_EQ(ListOf("Img_RGBProf").size(), 3u);   // other kinds keep their built-in rows
  EXPECT_EQ(ListOf("Img_Halftone"), (KeyIds{{"Img_Smooth", 2}, {"Graph_HalftoneText", 0}}));

  LoadChkBlankRatioList(vpd.get());
  EXPECT_EQ(ListOf("ChkBlankRatio_op"), (KeyIds{{"ChkBlankRatio_50", 50}}));

  LoadBindingEdgeTables(vpd.get());
  EXPECT_TRUE(ListOf("BindingEdge_PRN_Portrait").empty());
  EXPECT_EQ(ListOf("BindingEdge_PRN_Landscape"), (KeyIds{{"ShortEdgeRight", 5}}));

  EXPECT_EQ(LoadDestinationProfileList(vpd.get(), 1), 1);
  EXPECT_EQ(ListOf("Text_Destination"), (KeyIds{{"Text_Destination_SameAs", 1}, {"Text_DestAuto", 0}}));
  EXPECT_EQ(U8(FindBuiltList("Text_Destination")[0].displayName), "Same");
  EXPECT_EQ(LoadDestinationProfileList(vpd.get(), 2), 0);  // no section: unchanged
  EXPECT_EQ(ListOf("Img_Destination"), (KeyIds{{"Img_DestAuto", 0}, {"Img_Destination_SameAs", 1}}));
  EXPECT_EQ(LoadDestinationProfileList(vpd.get(), 3), 0);
}

TEST_F(Localize, ListsNeverGrowPastTheirCapacity) {
  std::string source = "entry ColorSetting elements\n";
  for (int i = 0; i < 40; ++i) source += "  Color_" + std::to_string(i) + " \"n\"\n";
  source += "end\nentry Watermark records wm\n";
  std::string wm = "record wm 80\n  key 0 keyref\n  title 20 textref\nend\n";
  for (int i = 0; i < 25; ++i) source += "  row key=W" + std::to_string(i) + " title=T" + std::to_string(i) + "\n";
  source += "end\n";
  Vpd vpd(wm + source);
  LoadColorSettingList(vpd.get());
  EXPECT_EQ(ListOf("ColorSetting").size(), 9u);
  LoadBuiltInWatermarks(vpd.get(), nullptr);
  WatermarkTables& w = GetWatermarkTables();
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
  EXPECT_EQ(+w.builtIn[0].wSize, 60);
  EXPECT_EQ(+w.builtIn[0].nAngle, 45);
  EXPECT_EQ(+w.builtIn[0].ptWmkPos.x, -7);
  EXPECT_EQ(+w.builtIn[0].bMultiStamp, 1);
  EXPECT_EQ(+w.builtIn[0].crColor, 0x123456u);
  EXPECT_STREQ(w.builtIn[1].szKey, "WM_Next");
  EXPECT_EQ(U8(w.noneText), "(none)");
  EXPECT_EQ(U8(w.fontNames[1]), "Arial");
  EXPECT_EQ(U8(w.newTemplate.szFontName), "Arial");
  EXPECT_EQ(+w.newTemplate.crColor, 0x123456u);
  EXPECT_EQ(+w.newTemplate.bFstPg, 1);
  EXPECT_EQ(GetShopSettings().consumablesShop, 7);
  EXPECT_STREQ(GetShopSettings().shopAddress, "second");
  EXPECT_EQ(vlmtest::U8(std::u16string(reinterpret_cast<const char16_t*>(RegistryVendorName))), "Maker");
}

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
    DeviceDescription* desc = CreateDeviceDescription(vpd.get(), ModelReader::UiLibrary);
    ASSERT_NE(desc, nullptr);
    desc->BindingEdge = fourBind;
    MarkSupportedFinishingPositions(desc);
    auto* rows = reinterpret_cast<OptionRow288*>(desc->StapleList);
    LONG words[12];
    std::memcpy(words, rows[0].reserved, sizeof words);
    EXPECT_EQ(words[5], fourBind ? 0 : 112);
    EXPECT_EQ(words[11], fourBind ? 0 : 113);
    std::memcpy(words, rows[1].reserved, sizeof words);
    EXPECT_EQ(words[0], 0);  // keywords are compared with case
    DestroyDeviceDescription(desc);
  }
}

// ---- the whole pass --------------------------------------------------------------------------------

struct PassRun {
  LocalizeState state{};
  std::vector<HGLOBAL> pools;
  PassRun() {
    for (HGLOBAL& p : state.pools) p = GlobalAlloc(GHND, MESSAGE_POOL_BYTES);
  }
  ~PassRun() {
    for (HGLOBAL p : state.pools) GlobalFree(p);
    if (state.model) DestroyDeviceDescription(state.model);
    if (state.installedOptions) FreeDeviceOptionTable(state.installedOptions);
    if (state.mediaTypeLists) FreeMediaTypeLists(state.mediaTypeLists);
  }
  std::string Slot(LocalizePool pool, int slot) {
    auto* base = static_cast<WCHAR*>(GlobalLock(state.pools[pool]));
    std::string text = U8(base + slot * MESSAGE_POOL_SLOT_UNITS);
    GlobalUnlock(state.pools[pool]);
    return text;
  }
};

TEST_F(Localize, PassOverTheSampleModel) {
  std::u16string path = vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
  DataFile* file = DataFile_OpenW(reinterpret_cast<LPCWSTR>(path.c_str()));
  ASSERT_NE(file, nullptr);
  // The sample model carries its display texts and messages: a build without them is broken.
  const bool hasMessages = DataFile_FindEntry(file, "MessageStr") != 0;
  if (!hasMessages) DataFile_Close(file);
  ASSERT_TRUE(hasMessages) << "the sample model's description data has no MessageStr entry";
  PassRun run;
  LoadDispStringTablesFromFile(file, nullptr, &run.state);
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
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(common[r].controlIds[0], 1130u) << r;
    EXPECT_STREQ(common[r].key, kViews[r][0]);
    EXPECT_EQ(U8(common[r].text), kViews[r][1]);
  }

  // N-up: the page's texts win in the style dialog; the variants take the named rows.
  auto* nupStyleDlg = reinterpret_cast<DispStringItem*>(FindLocalizedTable("Dlg_SetNupStyle")->rows);
  EXPECT_EQ(U8(nupStyleDlg[2].text), "Pages per Sheet:");
  const LocalizedTable* noPoster = FindLocalizedTable("Nup.NoPoster");
  EXPECT_EQ(U8(OptionRowName(OptionRowIn(noPoster->rows, 146, 1))), "4 pages");
  EXPECT_EQ(U8(OptionRowName(OptionRowIn(FindLocalizedTable("Nup.All")->rows, 146, 5))), "Poster 2 x 2");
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
  EXPECT_EQ(U8(FindMessageStr(6, nullptr)), "Communication with the device failed. \nCheck the printer's address.");
  EXPECT_STREQ(GetInstallerErrorMessage(3), "The settings could not be written.");
  EXPECT_STREQ(GetInstallerErrorMessage(99), "Unknown error.");
  EXPECT_EQ(GetUIEncryptionSetting()->mode, 2);
  EXPECT_EQ(GetUIEncryptionSetting()->modelId, 3);
  EXPECT_EQ(U8(GetVersionText(kVerBasic)), "6");
  EXPECT_EQ(U8(GetVersionNoticeLine(0)), "QX380-2 Series printer driver");
  EXPECT_EQ(U8(GetVersionNoticeLine(2)), "");

  EXPECT_EQ(ListOf("Overlay_Switch").size(), 5u);  // the model shares overlays
  EXPECT_EQ(GetShopSettings().consumablesShop, 0);
  EXPECT_EQ(GetWatermarkTables().builtIn[1].szKey, std::string("WM_Draft"));
}

TEST_F(Localize, PassWithoutAFileLeavesEverythingBuiltIn) {
  PassRun run;
  LoadDispStringTablesFromFile(nullptr, nullptr, &run.state);
  EXPECT_EQ(run.state.model, nullptr);
  EXPECT_EQ(U8(FindGlobalText("EasySetDefaults")->text), "Default");
  EXPECT_EQ(run.Slot(kPoolMessageStr, 0), "");
  EXPECT_EQ(FindMessageStr(0, nullptr), nullptr);
}

}  // namespace

// The localisation pass: one walk over the model description at attach that
// fills every registered dialog and option table in a fixed order.
#include <cstring>

#include "stores/localize/builders.h"
#include "stores/localize/localize.h"
#include "state/sibling.h"
#include "stores/localize/tables.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/trays.h"
#include "records/oemdev_values.h"
#include "state/state.h"

namespace {

void DispTables(DataFile* file, std::initializer_list<const char*> sections) {
  for (const char* s : sections) LoadDispTable(file, s, s);
}
void OptionNames(DataFile* file, std::initializer_list<const char*> sections) {
  for (const char* s : sections) LoadOptionNames(file, s, s);
}
void Ranges(DataFile* file, std::initializer_list<const char*> sections) {
  for (const char* s : sections) {
    RangeLimit* limit = FindRangeLimit(s);
    LONG lo = 0, hi = 0;
    if (limit && GetDescNumericRange(file, s, &lo, &hi)) {
      limit->minimum = lo;
      limit->maximum = hi;
    }
  }
}

// Names into a list of the model record (rows of their own size).
void ModelListNames(DataFile* file, const char* section, OptionRecord* list, DWORD nameUnits) {
  if (!list) return;
  LoadOptionDispNames(file, section, reinterpret_cast<BYTE*>(list), static_cast<DWORD>(CountOptionRows(list)) + 1,
                      list->rowSize, nameUnits, 1);
}

// The text of the record `key` (compared with case) of a display table, when not empty.
const WCHAR* RecordText(const char* tableName, const char* key) {
  const LocalizedTable* t = FindLocalizedTable(tableName);
  if (!t || t->kind != TableKind::DispStrings) return nullptr;
  auto* items = reinterpret_cast<const DispStringItem*>(t->rows);
  for (DWORD i = 0; i < t->rowCount && items[i].key[0] != 0; ++i)
    if (std::strncmp(items[i].key, key, sizeof items[i].key) == 0) return items[i].text[0] ? items[i].text : nullptr;
  return nullptr;
}

void ReplaceGlobal(const char* globalKey, const WCHAR* text) {
  GlobalText* g = FindGlobalText(globalKey);
  if (g && text) CopyWideCut(g->text, g->units, text);
}

// Whole rows of one registered table over another: a display table up to and
// including its closing record. The target's own closing row stays, so a
// longer source is cut to the rows before it.
void CopyRows(const char* from, const char* to) {
  const LocalizedTable* a = FindLocalizedTable(from);
  const LocalizedTable* b = FindLocalizedTable(to);
  if (!a || !b || a == b || a->rowSize != b->rowSize || a->kind != b->kind || b->rowCount == 0) return;
  DWORD rows = a->rowCount;
  if (a->kind == TableKind::DispStrings) {
    auto* items = reinterpret_cast<const DispStringItem*>(a->rows);
    DWORD end = 0;
    while (end < a->rowCount && items[end].controlIds[0] != 0) ++end;
    rows = end < a->rowCount ? end + 1 : a->rowCount;
  }
  if (rows > b->rowCount - 1) rows = b->rowCount - 1;
  std::memcpy(b->rows, a->rows, static_cast<size_t>(rows) * a->rowSize);
}

// Step 12: row i of each variant becomes row i of the main N-up table, for
// the variant's own rows (its closing row stays).
void CopyNupVariants() {
  const LocalizedTable* main = FindLocalizedTable("Nup");
  if (!main) return;
  for (const char* name : {"Nup.All", "Nup.NoPoster", "Nup.NoPoster2"}) {
    const LocalizedTable* v = FindLocalizedTable(name);
    if (!v || v->rowSize != main->rowSize) continue;
    for (DWORD i = 0; i + 1 < v->rowCount && i < main->rowCount; ++i)
      std::memcpy(v->rows + i * v->rowSize, main->rows + i * main->rowSize, v->rowSize);
  }
}

// Step 13: each N-up order's name to the rows with the same key in the subsets.
void CopyNupStyleNames() {
  const LocalizedTable* main = FindLocalizedTable("NupStyle");
  if (!main) return;
  for (DWORD i = 0; i < main->rowCount; ++i) {
    OptionRecord* row = OptionRowIn(main->rows, main->rowSize, i);
    if (row->keyword[0] == 0) break;
    for (const char* name : {"NupStyle.Horizontal", "NupStyle.Vertical", "NupStyle.Corner"}) {
      const LocalizedTable* sub = FindLocalizedTable(name);
      if (!sub) continue;
      for (DWORD j = 0; j < sub->rowCount; ++j) {
        OptionRecord* s = OptionRowIn(sub->rows, sub->rowSize, j);
        if (s->keyword[0] == 0) break;
        if (std::strncmp(s->keyword, row->keyword, OPTION_KEYWORD_SIZE) == 0)
          CopyWideCut(OptionRowName(s), sub->nameUnits, OptionRowName(row));
      }
    }
  }
}

// The keyword of the default paper of the user's country, else the
// "PaperSize" list's default, else empty.
void CountryDefaultPaperKey(const DeviceDescription* desc, DataFile* file, char (&out)[128]) {
  out[0] = 0;
  char country[16] = {};
  LONG code = 0;
  if (GetLocaleInfoA(GetUserDefaultLCID(), LOCALE_ICOUNTRY, country, sizeof country) > 0)
    code = DataFile_ParseInt(country);
  if (code != 0 && desc && desc->PaperSizeList) {
    for (const OptionRecord* r = desc->PaperSizeList; r->keyword[0] != 0; r = NextOptionRow(r)) {
      const PaperRow* paper = reinterpret_cast<const PaperRow*>(r);
      for (LONG c : paper->countries)
        if (c == code) {
          CopyNarrowCut(out, sizeof out, r->keyword);
          return;
        }
    }
  }
  DataFile_GetDefaultKey(file, "PaperSize", out, sizeof out);
}

void FillPools(DataFile* file, LocalizeState* st) {
  static const char* const kSections[kPoolCount] = {"MessageStr",  "ChgMessageStr", "CstMessageStr",
                                                    "ToolChipStr", "ViewTipsStr",   "HintStr"};
  // Filled in the order message, change, constraint, tooltip, preview, hint.
  static const LocalizePool kOrder[] = {kPoolMessageStr, kPoolChgMessageStr, kPoolCstMessageStr,
                                        kPoolToolChipStr, kPoolViewTipsStr, kPoolHintStr};
  for (LocalizePool pool : kOrder) {
    HGLOBAL handle = st->pools[pool];
    if (!handle || GlobalSize(handle) < MESSAGE_POOL_BYTES) continue;
    auto* base = static_cast<WCHAR*>(GlobalLock(handle));
    if (!base) continue;
    GetDispStringIndexed(file, kSections[pool], base, MESSAGE_POOL_SLOT_UNITS, MESSAGE_POOL_SLOTS);
    GlobalUnlock(handle);
  }
}

// The lists of the copy-security editor (its strings are loaded with the
// other copy-protect strings).
void CopySecurityNames(DataFile* file) {
  OptionNames(file, {"CSE_TextSize", "CSE_TextAngle", "CSE_CP_Color", "CSE_CP_Placement"});
  LoadOptionFiltered(file, "CSE_CP_Pattern", "CSE_CP_Pattern", FALSE);
  OptionNames(file, {"CSE_CP_Effect"});
}

void CopyProtectSteps(DataFile* file, const DeviceDescription* desc, LocalizeState* st) {
  bool driver = desc->CopyProtect == oemval::kCopyProtectDriver;
  bool type2 = desc->CopyProtect == oemval::kCopyProtectType2;
  // Step 29.
  if (driver) {
    for (const char* t : {"CPE_String", "CPE_TextSize", "CPE_TextAngle", "CPE_CP_Effect", "CPE_CP_Placement",
                          "CPE_CP_Pattern", "CPE_CP_Color"}) {
      char builtIn[48];
      std::strcpy(builtIn, t);
      std::strcat(builtIn, ".Driver");
      CopyRows(builtIn, t);
    }
    LoadOptionFiltered(file, "CPDE_String", "CPE_String", FALSE);
    LoadOptionNames(file, "CSE_String", "CSE_String");
    CopyRows("CSE_String", "CSE_String.Saved");
    if (st->documentTemplate)
      CopyWideCut(st->documentTemplate->szCPFontName, 32, GetWatermarkTables().newTemplate.szFontName);
    LoadOptionNames(file, "CPDE_TextSize", "CPE_TextSize");
    LoadOptionNames(file, "CPDE_TextAngle", "CPE_TextAngle");
    LoadOptionNames(file, "CPDE_Effect", "CPE_CP_Effect");
    LoadOptionNames(file, "CPDE_Placement", "CPE_CP_Placement");
    LoadOptionFiltered(file, "CPDE_Pattern", "CPE_CP_Pattern", FALSE);
    LoadOptionNames(file, "CPDE_Color", "CPE_CP_Color");
    // The Stamp page lists the protection types on these models too; without
    // their names the list would show its keywords. Password copy opens the
    // copy-security editor, whose lists show names too.
    LoadOptionFiltered(file, "CopyProtect_op", "CopyProtect_op", FALSE);
    CopySecurityNames(file);
    return;
  }
  if (type2)
    LoadOptionNames(file, "CSE_String", "CSE_String");
  else if (desc->CopyProtectDriverDlg && desc->CopyProtect_DlgType == 3)
    LoadOptionFiltered(file, "CPE_StringTYPE3_op", "CPE_String", FALSE);
  else
    LoadOptionNames(file, "CPE_String", "CPE_String");
  CopyRows("CPE_String", "CPE_String.Saved");
  CopyRows("CSE_String", "CSE_String.Saved");
  OptionNames(file, {"CPE_TextSize", "CPE_TextAngle", "CPE_CP_Effect", "CPE_CP_Placement"});
  LoadOptionFiltered(file, "CPE_CP_Pattern", "CPE_CP_Pattern", FALSE);
  OptionNames(file, {"CPE_CP_Color", "CPE_SS_Placement", "CPE_SS_Color"});
  LoadOptionFiltered(file, "CopyProtect_op", "CopyProtect_op", FALSE);
  CopySecurityNames(file);
}

// What the display texts' steps read of the model record.
struct DisplayChoices {
  LONG copyProtect;
  LONG dateTimePageDlgType;
  LONG colorAdjust;
};

DisplayChoices ChoicesOf(const DeviceDescription* desc) {
  return {desc->CopyProtect, desc->DateTimePage_DlgType, desc->Dlg_ColorAdjust};
}

// The display tables of steps 8 to 39 and the global texts taken from them,
// in the pass's order. They read only the file, these tables and texts and
// the choices, and no other step reads what they write, so they may run
// apart from the rest of the pass.
void FillDisplayTexts(DataFile* file, const DisplayChoices& c) {
  // 8. Basics page and the two favourite-settings names.
  LoadDispTable(file, "Property_0", "Property_0");
  if (const WCHAR* t = RecordText("Property_0", "EasySetDefaults")) ReplaceGlobal("EasySetDefaults", t);
  if (const WCHAR* t = RecordText("Property_0", "EasySetUntitled")) ReplaceGlobal("EasySetUntitled", t);

  DispTables(file, {"Dlg_SaveEasySet", "Dlg_SaveEasySet2", "Dlg_EditEasySet", "Dlg_EasySetOpt",  // 9
                    "Dlg_ImportEasySet", "Dlg_ExportEasySet", "Property_MT1", "Dlg_MyTab_Setting",
                    "PgBar_MyTab_Waiting", "MyTab_Right_Menu", "Dlg_MyTab_Management", "Property_1",
                    "Dlg_UserPaper", "Dlg_MediaTypeAuto", "Dlg_MediaType", "Dlg_UserSetting",
                    "Dlg_AuthenticationSetting", "Dlg_AuthenticationSVSetting", "Dlg_InterimAuthenticSetting"});
  LoadDispTable(file, "Dlg_InterimAuthenticSetting", "Dlg_InterimAuthenticSetting.2");

  LoadDispTable(file, "Property_2", "Property_2");          // 11
  LoadDispTable(file, "Dlg_SetNupStyle", "Dlg_SetNupStyle");
  LoadDispTable(file, "Property_2", "Dlg_SetNupStyle");
  DispTables(file, {"Dlg_SetBookletStyle", "Dlg_SetBindShift", "Dlg_SetImgShiftPrn", "Dlg_PrintPosition"});

  LoadDispTable(file, "Property_12", "Property_12");        // 17
  LoadDispTable(file, "Dlg_PerfectBinding", "Dlg_PerfectBinding");
  LoadDispTable(file, "Dlg_TABImageShift", "Dlg_TABImageShift");

  LoadDispTable(file, "Property_3", "Property_3");          // 18

  LoadDispTable(file, "Dlg_PerPageSetting", "Dlg_PerPageSetting");  // 19
  PropagateCaptions("Dlg_PerPageSetting");

  DispTables(file, {"Dlg_PerPageEditListName", "Dlg_PerPagePunch", "Dlg_PerPageStaple",  // 20
                    "Dlg_TabPaperSettings"});
  PropagateCaptions("Dlg_TabPaperSettings");
  LoadDispTable(file, "Dlg_TabTextDetails", "Dlg_TabTextDetails");

  LoadDispTable(file, "Property_4", "Property_4");          // 21
  LoadDispTable(file, "Property_4", "Property_4.2");
  LoadDispTable(file, "Dlg_HeaderFooter", "Dlg_HeaderFooter");
  LoadDispTable(file, "Dlg_HeaderFooter", "Dlg_HeaderFooter.2");
  LoadDispTable(file, "Dlg_HeaderFooterEdit", "Dlg_HeaderFooterEdit");
  DispTables(file, {"Dlg_NumberingEdit", "Dlg_CopyProtect"});

  if (c.copyProtect == oemval::kCopyProtectDriver) {        // 22
    CopyRows("Dlg_CopyProtectDrvEdit", "Dlg_CopyProtectEdit");
    LoadDispTable(file, "Dlg_CopyProtectDrvEdit", "Dlg_CopyProtectEdit");
  } else {
    LoadDispTable(file, "Dlg_CopyProtectEdit", "Dlg_CopyProtectEdit");
    LoadDispTable(file, "Dlg_CopyProtectEdit", "Dlg_CopyProtectEdit.2");
  }
  // Password copy opens the copy-security editor on every model that offers
  // it, the driver's own copy protect among them.
  LoadDispTable(file, "Dlg_CopyProtect2Edit", "Dlg_CopyProtect2Edit");

  for (const char* s : {"Dlg_CreateOzuReru", "Dlg_ImportOzuReru"}) {  // 23
    LoadDispTable(file, s, s);
    if (const WCHAR* t = RecordText(s, s)) ReplaceGlobal(s, t);
  }
  LoadDispTable(file, "Dlg_ManageOzuReru", "Dlg_ManageOzuReru");
  PropagateCaptions("Dlg_ManageOzuReru");
  LoadDispTable(file, "Dlg_OverlayInfo", "Dlg_OverlayInfo");
  for (const char* k : {"OvlInfo_FormName", "OvlInfo_FileName", "OvlInfo_Folder", "OvlInfo_Paper",
                        "OvlInfo_Orientation", "OvlInfo_Color", "OvlInfo_Resolution", "OvlInfo_FirstPage",
                        "OvlInfo_OtherPages"})
    if (const WCHAR* t = RecordText("Dlg_OverlayInfo", k)) ReplaceGlobal(k, t);

  if (GlobalText* none = FindGlobalText("OverlayNone"))     // 24: every element writes the same place
    GetDispStringArray(file, "Overlay", reinterpret_cast<BYTE*>(none->text), 0, none->units, MaxSectionElements(file));

  LoadDispTable(file, "Dlg_DevOverlayInfo", "Dlg_DevOverlayInfo");  // 25
  DispTables(file, {"Dlg_DevOvlDevFile", "Dlg_Watermark"});

  LoadDispTable(file, "Dlg_DateTimeFormat", "Dlg_DateTimeFormat");  // 28
  LoadDispTable(file, "Dlg_DateTimePageEdit", DateTimePageEditTableName(c.dateTimePageDlgType));
  LoadDispTable(file, "Dlg_PageNumStartNum", "Dlg_PageNumStartNum");
  LoadDispTable(file, "Dlg_OvlSharedFolder", "Dlg_OvlSharedFolder");
  if (GlobalText* g = FindGlobalText("DPE_PN_Preview_PageNum"))
    GetDispStringByKey(file, "DPE_PN_Preview", "DPE_PN_Preview_PageNum", g->text, g->units);

  if (c.copyProtect != oemval::kCopyProtectDriver)          // 29
    DispTables(file, {"Dlg_CPE_CP_ColorSetting", "Dlg_CPE_SS_ColorSetting"});
  if (c.copyProtect == oemval::kCopyProtectType2 || c.copyProtect == oemval::kCopyProtectDriver)
    LoadDispTable(file, "Dlg_CSE_CP_ColorSetting", "Dlg_CSE_CP_ColorSetting");

  DispTables(file, {"Dlg_DistributionNumEdit", "Property_6"});  // 30
  if (c.colorAdjust) {
    for (const char* t : {"Dlg_ColorAdjust", "Dlg_ColorAdjust.2", "Dlg_ColorAdjust.3", "Dlg_ColorAdjust.4",
                          "Dlg_ColorAdjust.5", "Dlg_ColorAdjust.6", "Dlg_ColorAdjust.7"})
      LoadDispTable(file, "Dlg_ColorAdjust", t);
    LoadDispTable(file, "Dlg_ColorAdjust_T1", "Dlg_ColorAdjust_T1");
  }

  DispTables(file, {"Dlg_ICM", "Dlg_ColorSetting", "Dlg_ManageProfile"});  // 31
  PropagateCaptions("Dlg_ManageProfile");
  LoadDispTable(file, "Dlg_FontSetting", "Dlg_FontSetting");
  if (const WCHAR* t = RecordText("Dlg_FontSetting", "PrinterFontNotUse")) ReplaceGlobal("PrinterFontNotUse", t);

  LoadDispTable(file, "Property_Other", "Property_Other");  // 34
  LoadDispTable(file, "Dlg_VersionInfo", "Dlg_VersionInfo");
  if (const WCHAR* t = RecordText("Dlg_VersionInfo", "Version_Driver")) ReplaceGlobal("Version_Driver", t);

  DispTables(file, {"Pop_ChkBlankRatio", "Dlg_Overlay_SharedFolder", "Dlg_Overlay_SharedFolderEdit"});  // 35

  DispTables(file, {"Property_13", "Dlg_UserAuthenticationSetting", "Dlg_AccountTrackSetting",  // 36
                    "Dlg_EmailAddressSetting", "Property_10", "Dlg_PaperSourceTraySetting", "Dlg_AcquisitionSetting"});

  DispTables(file, {"Property_11", "Dlg_CustomPaper"});      // 37

  LoadDispTable(file, "Dlg_Consumables", "Dlg_Consumables");  // 39
}

// Like the pools, the display texts of the library's own attach are filled
// at their first lookup, from the same file: a print job shows no dialog and
// so never pages those tables in.
HMODULE g_textsModule = nullptr;
DisplayChoices g_textsChoices = {};
bool g_fillTextsLater = false;

void FillDisplayTextsFromDescription() {
  DataFile* file = OpenSiblingFile(g_textsModule, u"VLMDRVXD.VPD");
  if (!file) return;
  FillDisplayTexts(file, g_textsChoices);
  DataFile_Close(file);
}

// The pools are filled when a message is first read, not by the pass at
// attach: a print job reads none and so never pages the texts in. Only the
// library's own pools of an attach are left for later, from the same file.
HMODULE g_poolModule = nullptr;
bool g_fillPoolsLater = false;

void FillPoolsFromDescription() {
  DataFile* file = OpenSiblingFile(g_poolModule, u"VLMDRVXD.VPD");
  if (!file) return;
  LocalizeState pools = {};
  for (int i = 0; i < kPoolCount; ++i) pools.pools[i] = GetMessagePool(static_cast<MessagePool>(i));
  FillPools(file, &pools);
  DataFile_Close(file);
}

bool UsesLibraryPools(const LocalizeState* st) {
  for (int i = 0; i < kPoolCount; ++i)
    if (st->pools[i] != GetMessagePool(static_cast<MessagePool>(i))) return false;
  return true;
}

}  // namespace

void ResetLocalizedTables() {
  ResetRegistry();
  ResetBuilders();
  ResetVersionTexts();
  ResetEncryptionSetting();
  FreeMessageStrTable();
  FreeInstallerErrorMessages();
}

void LoadDispStringTables(HMODULE uiModule, LocalizeState* state) {
  DataFile* file = OpenSiblingFile(uiModule, u"VLMDRVXD.VPD");
  if (!file) {
    if (state && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) state->outOfMemory = true;
    return;
  }
  g_poolModule = uiModule;
  g_fillPoolsLater = state && UsesLibraryPools(state);
  g_textsModule = uiModule;
  g_fillTextsLater = state != nullptr;
  LoadDispStringTablesFromFile(file, uiModule, state);
  g_fillPoolsLater = false;
  g_fillTextsLater = false;
  DataFile_Close(file);
  // Step 42 runs after the file is closed.
  if (state && state->model) {
    if (state->hooks.loadDefaultOemdev) state->hooks.loadDefaultOemdev();
  }
}

void LoadDispStringTablesFromFile(DataFile* file, HMODULE uiModule, LocalizeState* st) {
  SetPerPagePrintTypeLists(nullptr);  // no list of an earlier model stays
  if (!file || !st) return;
  // 2. The model record.
  DeviceDescription* desc = CreateDeviceDescription(file, ModelReader::UiLibrary);
  if (!desc) {
    st->outOfMemory = true;  // the record fails only for want of memory
    return;
  }
  st->model = desc;
  const LocalizeHooks& hooks = st->hooks;

  ReadModelVersionTexts(file);                              // 3
  if (hooks.loadFieldRules) hooks.loadFieldRules(file, desc);  // 4
  char paperKey[128];                                       // 5
  CountryDefaultPaperKey(desc, file, paperKey);
  // Document defaults and ranges: the document-settings code wires this hook.
  if (hooks.loadDocumentDefaults) hooks.loadDocumentDefaults(file, desc, uiModule, u"VLMDRVXF.DLL", paperKey);
  if (st->devOptionTemplate) LoadDevOptionDefaults(file, desc, paperKey, st->devOptionTemplate);
  MarkSupportedFinishingPositions(desc);                    // 7

  if (g_fillTextsLater) {                                   // 8 to 39: the display texts
    g_textsChoices = ChoicesOf(desc);
    FillDisplayTextsOnFirstLookup(FillDisplayTextsFromDescription);
  } else {
    FillDisplayTexts(file, ChoicesOf(desc));
  }

  // The display texts of steps 8 to 39 (display tables and the global texts
  // taken from them) are filled by FillDisplayTexts, apart from the rest.
  OptionNames(file, {"ServerSetting", "InterimSSC"});       // 10

  OptionNames(file, {"Nup"});                               // 12
  CopyNupVariants();
  OptionNames(file, {"NupStyle"});                          // 13
  CopyNupStyleNames();

  LoadBindingEdgeTables(file);                              // 14
  OptionNames(file, {"BindingEdge_MFP", "BorderLine", "BookletBinding_Port", "BookletBinding_Land"});  // 15
  Ranges(file, {"BindShift_Front", "BindShift_Back", "ImgShiftPrn_FrontH", "ImgShiftPrn_FrontV",  // 16
                "ImgShiftPrn_BackH", "ImgShiftPrn_BackV", "ImgShiftMFP_FrontH", "ImgShiftMFP_FrontV",
                "ImgShiftMFP_FrontI", "ImgShiftMFP_FrontO", "ImgShiftMFP_BackH", "ImgShiftMFP_BackV",
                "ImgShiftMFP_BackI", "ImgShiftMFP_BackO"});

  ModelListNames(file, "HolePunch", desc->HolePunchList, 32);
  ModelListNames(file, "Folding", desc->FoldingList, 48);
  ModelListNames(file, "Combination", desc->CombinationList, 32);
  ModelListNames(file, "OutputOrder", desc->OutputOrderList, 32);
  Ranges(file, {"DivideFinish", "TABImageShift"});
  OptionNames(file, {"PBCoverMode", "PBCoverTray"});
  Ranges(file, {"PBSpinWidth"});
  Ranges(file, {"TABImageShiftValue"});

  LoadOptionNames(file, "FrontCover", "FrontCover");        // 18
  LoadOptionNames(file, "FrontCover", "FrontCover.2");
  LoadOptionNames(file, "BackCover", "BackCover");
  LoadOptionNames(file, "BackCover", "BackCover.2");
  Ranges(file, {"PIFInsertPage", "PIBInsertPage"});
  OptionNames(file, {"SeparatePage"});

  OptionNames(file, {"PerPageSetting"});                    // 19
  SetPerPagePrintTypeLists(desc);
  OptionNames(file, {"PerPageListStapleEnd", "PerPageListHolePunch", "PerPageListTabPaper"});

  OptionNames(file, {"TabPaperNumofTab"});                  // 20
  OptionNames(file, {"PerPageTabPosition", "TabTextOrientation", "TabTextPositionV", "TabTextPositionH",
                     "TabTextFontStyle"});

  OptionNames(file, {"HFE_SelectDevSetting", "HFE_PagetoPrint", "HFE_TextColor", "HFE_HeaderPosition",  // 21
                     "HFE_FooterPosition"});

  OptionNames(file, {"Ovl_Pages", "Ovl_Placement"});        // 24
  LoadOverlaySwitchList(file, desc);

  LoadOptionNames(file, "DevOvlSurfaceSelName", "DevOvlSurfaceSelName");  // 25
  LoadOptionNames(file, "DevOvlSurfaceSelName", "DevOvlSurfaceSelName.2");
  OptionNames(file, {"DevOvlSurfaceSelColor", "DevOvlSurfaceSelPlacement", "DevOvlBackSelColor",
                     "DevOvlBackSelPlacement", "DevOvlPages"});

  LoadWatermarkFontList(file);                              // 26
  OptionNames(file, {"WM_Style", "WM_Color", "WM_Box"});
  LoadBuiltInWatermarks(file, st->documentTemplate);

  OptionNames(file, {"HF_Type", "HF_PagetoPrint", "HF_Color", "HF_DatePagetoPrint", "HF_PrintPage",  // 27
                     "NME_Type", "NME_PagetoPrint", "NME_Color", "CP_FixedStamp", "CP_RecordStamp", "CP_Date",
                     "CP_Time", "CP_Color", "CP_Pattern", "CP_PatternSize", "CP_PatternOverWrite", "CP_Angle"});

  OptionNames(file, {"DateFormat", "TimeFormat"});          // 28
  OptionNames(file, {"DPE_DateTimePagetoPrint", "DPE_DateTimeColor", "DPE_DateTimePosition"});
  OptionNames(file, {desc->DateTimePage_DlgType == 1 ? "DPE_PageNumPrintCover" : "DPE_PageNumSkipPages"});
  OptionNames(file, {"DPE_PageNumColor", "DPE_PageNumPosition"});
  OptionNames(file, {"DPE_PN_PageNumFormat"});
  OptionNames(file, {"DPE_NumberingDensity", "DPE_NumberingTextSize"});

  CopyProtectSteps(file, desc, st);                         // 29

  OptionNames(file, {"ColAdj_RGBProf", "ColAdj_DestinationProf", "ColAdj_SimulationProf",  // 31
                     "ColAdj_Simu_CMYKGray"});

  LoadColorSettingList(file);                               // 32
  OptionNames(file, {"ColAdj_EachObject", "ColAdj_ColorMatchType"});
  LoadPureBlackTable(file);
  OptionNames(file, {"ColAdj_Screen", "ColAdj_Smoothing", "ColAdj_MatchBalance", "ColAdj_ScreenSmooth"});
  LoadOptionNames(file, "TwoColors", "TwoColors");
  LoadOptionNames(file, "TwoColors", "TwoColors.2");
  OptionNames(file, {"Pattern"});
  LoadOptionFiltered(file, "EdgeType_op", "EdgeType_op", FALSE);
  LoadPrintWithBlackList(file);
  LoadBlackOverPrintList(file);
  OptionNames(file, {"ImageCompression"});
  if (!LoadOptionFiltered(file, "FontDownload", "FontDownload", TRUE)) OptionNames(file, {"FontDownload"});

  LoadColorProfileLists(file);                              // 33

  LoadChkBlankRatioList(file);                              // 35
  LoadVersionInfoStrings(file);

  {                                                          // 37
    DevOption scratch{};
    SetLastError(ERROR_SUCCESS);
    st->installedOptions = LoadDeviceOptionTable(file, desc, st->devOptionTemplate ? st->devOptionTemplate : &scratch);
    if (!st->installedOptions && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) st->outOfMemory = true;
  }
  OptionNames(file, {"Tellarex"});

  if (g_fillPoolsLater)                                      // 38
    FillMessagePoolsOnFirstUse(FillPoolsFromDescription);
  else
    FillPools(file, st);

  LoadConsumablesSwitch(file);                               // 39
  LoadSettingsSections(file);
  if (st->hooks.loadModelLimits) st->hooks.loadModelLimits(file);

  if (desc->Dlg_ColorSetting == 3 || desc->Dlg_ColorSetting == 4)  // 40
    for (int kind : {1, 2, 4}) LoadDestinationProfileList(file, kind);

  if (st->hooks.loadTabTooltipTexts) st->hooks.loadTabTooltipTexts(file);  // 41
  LoadInstallerErrorMessages(file);
  LoadUIEncryptionSetting(file);
  st->mediaTypeLists = CreateMediaTypeLists(file, desc);
  if (!st->mediaTypeLists) st->outOfMemory = true;  // it fails only for want of memory here
  LoadMessageStrTable(file);
}

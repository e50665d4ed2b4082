// The setting item table: building, binding and lookups.
#include "sheetui/cengine/setting_items.h"

#include <dialog_ids.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout/layout.h"
#include "stores/localize/tables.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/paperlist.h"
#include "state/state.h"
#include "uikit/uictl/uictl.h"

// ---- the static definitions ---------------------------------------------------------------
#define DROP ITEM_KIND_DROPDOWN
#define LIST ITEM_KIND_LISTBOX
#define RADIO ITEM_KIND_RADIO
#define EDIT ITEM_KIND_NUMBER
#define CHECK ITEM_KIND_CHECKBOX
#define PUSH ITEM_KIND_PUSHBUTTON
#define D(...) {__VA_ARGS__}
#define C(...) {__VA_ARGS__}
#define ROW(keyword, option, kind, control, icon, dialogs, companions) \
  SettingItemDef{dialogs, control, kind, keyword, option, icon, companions, 0},
const SettingItemDef kSettingItemDefs[SETTING_ITEM_DEF_COUNT + 1] = {
#include "sheetui/cengine/setting_items.def"
    SettingItemDef{},
};
#undef ROW
#undef D
#undef C
#undef DROP
#undef LIST
#undef RADIO
#undef EDIT
#undef CHECK
#undef PUSH

namespace {

SettingItem* g_items;
LONG g_itemCount;
BOOL g_paperSizeTwiceListed;
// The binding-edge definition row's keyword, rewritten by SelectBindingEdgeItem
// so that a rebuilt table keeps it.
char g_bindingEdgeKeyword[ITEM_TEXT_UNITS] = "BindingEdge";

void Widen(WCHAR (&out)[ITEM_TEXT_UNITS], const char* text) {
  std::memset(out, 0, sizeof out);
  if (!text || !*text) return;
  char cut[ITEM_TEXT_UNITS + 1] = {};
  std::strncpy(cut, text, ITEM_TEXT_UNITS);
  int units = MultiByteToWideChar(CP_ACP, 0, cut, -1, out, ITEM_TEXT_UNITS);
  if (units <= 0) out[0] = 0;
  out[ITEM_TEXT_UNITS - 1] = 0;
}

bool WideEqualsNarrowNoCase(const WCHAR* wide, const char* narrow) {
  for (int i = 0; i < ITEM_TEXT_UNITS; ++i) {
    WCHAR a = wide[i];
    WCHAR b = static_cast<unsigned char>(narrow[i]);
    if (a >= u'a' && a <= u'z') a = WCHAR(a - 32);
    if (b >= u'a' && b <= u'z') b = WCHAR(b - 32);
    if (a != b) return false;
    if (!a) return true;
  }
  return true;
}

bool WideEquals(const WCHAR* a, const WCHAR* b) {
  for (int i = 0; i < ITEM_TEXT_UNITS; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

// Keywords are ASCII; these compare and narrow them without the code page.
bool NoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

void Narrow(const WCHAR* wide, char (&out)[ITEM_TEXT_UNITS + 1]) {
  int i = 0;
  for (; i < ITEM_TEXT_UNITS && wide[i]; ++i) out[i] = wide[i] < 0x80 ? char(wide[i]) : '?';
  out[i] = 0;
}

std::string LowerKey(const char* keyword) {
  std::string key(keyword);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  return key;
}

OptionRecord* StaticTable(const char* keyword) {
  const LocalizedTable* table = FindLocalizedTable(keyword);
  if (!table || table->kind != TableKind::Options) return nullptr;
  return reinterpret_cast<OptionRecord*>(table->rows);
}

// Option list of a non-installable item, by keyword.
OptionRecord* ListForKeyword(const char* keyword, const DeviceDescription* desc, SpecialItemIndexes& special,
                             LONG index) {
  if (!desc) return StaticTable(keyword);
  struct Named {
    const char* keyword;
    OptionRecord* list;
  };
  const Named named[] = {
      {"InTray", desc->InTrayList},
      {"FCoverTray", desc->FCoverTrayList},
      {"BCoverTray", desc->BCoverTrayList},
      {"SeparatePageTray", desc->SeparatePageTrayList},
      {"OHPIntTray", desc->OHPIntTrayList},
      {"PIFrontCover_op", desc->PIFrontCoverList},
      {"PIBackCover_op", desc->PIBackCoverList},
      {"MediaType", desc->MediaTypeList},
      {"MediaType_Tray1", desc->MediaTypeList},
      {"MediaType_Tray2", desc->MediaTypeList},
      {"MediaType_Tray3", desc->MediaTypeList},
      {"MediaType_Tray4", desc->MediaTypeList},
      {"MediaType_LCT", desc->MediaTypeList},
      {"MediaType_Manual", desc->MediaTypeList},
      {"Combination_op", desc->CombinationList},
      {"Folding_op", desc->FoldingList},
      {"OutputTray", desc->OutputTrayList},
      {"OutputOrder", desc->OutputOrderList},
      {"Collate", desc->CollateList},
      {"OHP_Interleave_op", desc->OHPInterleaveList},
      {"PaperArrangement", desc->PaperArrangementList},
      {"NME_Density", desc->NMEDensityList},
      {"JobRetention", desc->JobRetentionList},
      {"SelectColor", desc->SelectColorList},
      // The model's own lists stand in for static tables the localisation
      // pass would fill from them.
      {"DoubleSides", desc->DoubleSidesList},
      {"MediaWeight", desc->MediaWeightList},
      {"MediaColor", desc->MediaColorList},
      {"MediaPrePunched", desc->MediaPrePunchedList},
  };
  if (NoCase(keyword, "PaperSize")) {
    special.paperSize = index;
    return desc->PaperSizeList;
  }
  if (NoCase(keyword, "OutPaperSize")) {
    special.outPaperSize = index;
    return desc->OutPaperSizeList;
  }
  if (NoCase(keyword, "Resolution")) {
    special.resolution = index;
    return desc->ResolutionList;
  }
  if (NoCase(keyword, "Staple_op")) {
    special.stapleOp = index;
    return desc->StapleList;
  }
  if (NoCase(keyword, "HolePunch_op")) {
    special.holePunchOp = index;
    return desc->HolePunchList;
  }
  for (const Named& n : named)
    if (NoCase(keyword, n.keyword)) return n.list;
  return StaticTable(keyword);
}

bool ModelLacksIconFeature(const char* keyword, const DeviceDescription* desc) {
  if (!desc) return false;
  if (NoCase(keyword, "PaperOption1")) return !desc->PaperOption1;
  if (NoCase(keyword, "PaperOption2")) return !desc->PaperOption2;
  if (NoCase(keyword, "OHP_Interleave") || NoCase(keyword, "OHP_Interleave_op") || NoCase(keyword, "OHPIntTray"))
    return !desc->OHP_Interleave;
  if (NoCase(keyword, "TonerSave")) return !desc->TonerSave;
  if (NoCase(keyword, "ColorSeparation")) return !desc->ColorSeparation;
  return false;
}

bool SkipsRow(const char* keyword, const DeviceDescription* desc) {
  if (NoCase(keyword, "NME_Color") || NoCase(keyword, "NME_Density")) return true;
  if (NoCase(keyword, "NME_Type") || NoCase(keyword, "NME_PagetoPrint") || NoCase(keyword, "NME_StartNumber"))
    return !(desc && desc->HeaderFooterNumberNum);
  return false;
}

void CopyIds(DWORD (&out)[ITEM_ID_SLOTS], const DWORD (&in)[ITEM_ID_SLOTS]) { std::memcpy(out, in, sizeof out); }

// ---- binding -------------------------------------------------------------------------------
enum BindCondition { Always, TreeDomainSwitch, ExpenseCodeSwitch, SelectColorCombo, SelectColorRadio, TwoColorList,
                     NoIccProfSwitch };
struct BindRow {
  const char* keyword;
  WORD offset;
  BYTE type;
  BindCondition condition;
};
#define B(keyword, offset, type, condition) BindRow{keyword, offset, type, condition},
const BindRow kOemDevBindings[] = {
#include "sheetui/cengine/binding_list.inc"
};
#undef B

bool ConditionHolds(BindCondition condition, const DeviceDescription* desc) {
  switch (condition) {
    case Always: return true;
    case TreeDomainSwitch: return desc && desc->TreeDomainName;
    case ExpenseCodeSwitch: return desc && desc->ExpenseCode;
    case SelectColorCombo: return desc && desc->SelectColorUI == 1;
    case SelectColorRadio: return !(desc && desc->SelectColorUI == 1);
    case TwoColorList: return desc && desc->SelectColor2Color;
    case NoIccProfSwitch: return !(desc && desc->ColorAdjustIccProf);
  }
  return false;
}

struct DeviceBinding {
  const char* keyword;
  WORD offset;  // 0: marked as a device item without a field
  BYTE type;
};
const DeviceBinding kDeviceBindings[] = {
    {"Tellarex", 558, 4}, {"AutoAcquisition", 560, 5}, {"DestCustomize", 562, 4}, {"EMFSpool", 952, 5},
    {"DisplayConstMsg", 954, 5}, {"UseServerForm", 956, 5}, {"FirstSheetAll", 958, 5},
    {"HardSecurityMode", 960, 5}, {"VerifyAuthentic", 962, 5}, {"PopupAuthenticDlg", 964, 5},
    {"Overlay_Shared", 976, 5}, {"RefreshOption", 0, 0}, {"AcquisitionSetting", 0, 0}, {"StartUp", 0, 0},
    {"MediaType_Size", 0, 0}, {"MediaType_Orientation", 0, 0}, {"MediaType_Paper", 0, 0},
    {"MediaType_Weight", 0, 0}, {"MediaType_Color", 0, 0}, {"MediaType_Hole", 0, 0},
    {"DestPrinterName_op", 0, 0}, {"Settings_UserName", 0, 0}, {"Settings_HostName", 0, 0},
    {"Settings_AccessNumber", 0, 0}, {"CustomPaperList", 0, 0}, {"Paper_Add", 0, 0}, {"Paper_Del", 0, 0},
    {"Paper_Name", 0, 0}, {"Paper_Unit", 0, 0},
};

void Bind(SettingItem& item, void* field, DWORD type) {
  item.boundField = field;
  item.valueType = type;
}

BYTE* At(OEMDEV* oemdev, DWORD offset) { return reinterpret_cast<BYTE*>(oemdev) + offset; }

// The colour-adjustment set that the per-set items edit: "All" unless each
// object has its own, then the object's set.
DWORD ColorAdjustSetOffset(const DeviceDescription* desc, const OEMDEV* oemdev, bool* bound) {
  *bound = true;
  if (oemdev->ColorAdjustMFP.nMatchSettings != 1) return 3481;
  switch (oemdev->ColorAdjustMFP.nMatchType) {
    case 1: return 3505;
    case 2:
      *bound = desc && desc->Dlg_ColorAdjust == 1 && desc->Dlg_ColorAdjustType == 2;
      return 3519;
    default: return 3493;
  }
}

// The binding rows of each keyword, found once.
const std::vector<const BindRow*>* BindRowsOf(const char* keyword) {
  static const std::unordered_map<std::string, std::vector<const BindRow*>> index = [] {
    std::unordered_map<std::string, std::vector<const BindRow*>> map;
    for (const BindRow& row : kOemDevBindings) map[LowerKey(row.keyword)].push_back(&row);
    return map;
  }();
  auto it = index.find(LowerKey(keyword));
  return it == index.end() ? nullptr : &it->second;
}

// The binding rows of every item of the table, found when the table is
// built (the binding-edge item's again when its keyword changes).
std::vector<const std::vector<const BindRow*>*> g_itemRows;

void IndexItemRows(LONG index) {
  if (index < 0 || index >= g_itemCount) return;
  if (g_itemRows.size() != size_t(g_itemCount)) g_itemRows.assign(size_t(g_itemCount), nullptr);
  char keyword[ITEM_TEXT_UNITS + 1];
  Narrow(g_items[index].keyword, keyword);
  g_itemRows[size_t(index)] = BindRowsOf(keyword);
}

void BindOemDevItem(SettingItem& item, const DeviceDescription* desc, OEMDEV* oemdev) {
  char keyword[ITEM_TEXT_UNITS + 1];
  Narrow(item.keyword, keyword);
  const LONG index = LONG(&item - g_items);
  const bool indexed = g_items && index >= 0 && size_t(index) < g_itemRows.size();
  if (const auto* rows = indexed ? g_itemRows[size_t(index)] : BindRowsOf(keyword))
    for (const BindRow* row : *rows)
      if (ConditionHolds(row->condition, desc)) Bind(item, At(oemdev, row->offset), row->type);

  const bool inch = oemdev->byBindingUnit != 0;
  if (NoCase(keyword, "BindShift_Front")) Bind(item, At(oemdev, inch ? 2460 : 2456), 5);
  if (NoCase(keyword, "BindShift_Back")) Bind(item, At(oemdev, inch ? 2462 : 2458), 5);
  const bool shiftInch = oemdev->byImageShiftUnit != 0;
  const char* shifts[] = {"ImgShiftPrn_FrontH", "ImgShiftPrn_FrontV", "ImgShiftPrn_BackH", "ImgShiftPrn_BackV"};
  for (int i = 0; i < 4; ++i)
    if (NoCase(keyword, shifts[i])) Bind(item, At(oemdev, (shiftInch ? 2476 : 2468) + 2 * i), 5);

  // The binding edge: its item keyword follows the printed sheet.
  const bool fourBind = desc && desc->BindingEdge;
  if (fourBind) {
    int landscape = layout::IsPrintedSheetLandscape(*oemdev);
    if ((landscape == 0 && NoCase(keyword, "BindingEdge_PRN_Portrait")) ||
        (landscape == 1 && NoCase(keyword, "BindingEdge_PRN_Landscape")) ||
        (landscape == -1 && NoCase(keyword, "BindingEdge_MFP")))
      Bind(item, At(oemdev, 2453), 4);
  } else if (NoCase(keyword, "BindingEdge_MFP")) {
    Bind(item, At(oemdev, 2453), 4);
  }

  struct SetField {
    const char* keyword;
    DWORD delta;
    BYTE type;
  };
  const SetField setFields[] = {{"ColAdj_ColorMatchType", 0, 4}, {"ColAdj_Saturation", 3, 9}, {"ColAdj_Cyan", 4, 9},
                                {"ColAdj_Magenta", 5, 9},        {"ColAdj_Yellow", 6, 9},     {"ColAdj_Black", 7, 9},
                                {"ColAdj_PureBlack", 8, 4},      {"ColAdj_Screen", 9, 4},     {"ColAdj_Smoothing", 10, 4}};
  for (const SetField& f : setFields) {
    if (!NoCase(keyword, f.keyword)) continue;
    bool bound = false;
    DWORD base = ColorAdjustSetOffset(desc, oemdev, &bound);
    if (bound) Bind(item, At(oemdev, base + f.delta), f.type);
  }
  if (desc && desc->ColorAdjustIccProf && (NoCase(keyword, "ColAdj_RGBProf") || NoCase(keyword, "ColAdj_DestinationProf"))) {
    const bool rgb = NoCase(keyword, "ColAdj_RGBProf");
    DWORD offset = rgb ? 3936 : 4456;
    if (oemdev->ColorAdjustMFP.nMatchSettings == 1) {
      if (oemdev->ColorAdjustMFP.nMatchType == 1) offset = rgb ? 3934 : 4458;
      else if (oemdev->ColorAdjustMFP.nMatchType == 2) offset = rgb ? 3938 : 4460;
    }
    Bind(item, At(oemdev, offset), 5);
  }
}

// The media items: one field for all trays, or the record of the tray in use.
void BindMediaItem(SettingItem& item, const DeviceDescription* desc, OEMDEV* oemdev, const ItemBindingSheet* sheet) {
  char keyword[ITEM_TEXT_UNITS + 1];
  Narrow(item.keyword, keyword);
  if (std::strncmp(keyword, "Media", 5) != 0) return;
  if (!desc || !desc->MediaTypeDetail) {
    if (NoCase(keyword, "MediaType")) Bind(item, At(oemdev, 130), 5);
    const char* trays[][2] = {{"MediaType_Tray1", "InTray1"}, {"MediaType_Tray2", "InTray2"},
                              {"MediaType_Tray3", "InTray3"}, {"MediaType_Tray4", "InTray4"},
                              {"MediaType_LCT", "InTrayLCT"}, {"MediaType_Manual", "InTrayManual"}};
    for (auto& t : trays) {
      if (!NoCase(keyword, t[0])) continue;
      for (int k = 0; k < 10; ++k) {
        char key[33] = {};
        std::memcpy(key, oemdev->PTInfoEach[k].szKey, 32);
        if (std::strcmp(key, t[1]) == 0) {
          Bind(item, At(oemdev, 216 + 45 * k), 5);
          break;
        }
      }
    }
    return;
  }
  struct Media {
    const char* keyword;
    DWORD autoOffset, eachOffset;
    BYTE type;
    bool enabled;
    DWORD control;
  };
  const Media media[] = {{"MediaType", 171, 216, 5, true, ctl::kMediaType},
                         {"MediaWeight", 173, 218, 5, desc->MediaWeight != 0, ctl::kMediaWeight},
                         {"MediaColor", 177, 222, 5, desc->MediaColor != 0, 0},
                         {"MediaPrePunched", 179, 224, 4, desc->MediaPrePunched != 0, ctl::kMediaHole}};
  const bool autoTray = (sheet && sheet->trayPopupIsAuto) || oemdev->nDefaultSource == AUTO_TRAY_ID;
  LONG k = autoTray ? -1 : GetTrayRowIndex(desc, oemdev->nDefaultSource);
  for (const Media& m : media) {
    if (!NoCase(keyword, m.keyword) || !m.enabled) continue;
    if (autoTray) Bind(item, At(oemdev, m.autoOffset), m.type);
    else if (k >= 0) Bind(item, At(oemdev, m.eachOffset + 45 * DWORD(k)), m.type);
    if (item.boundField && m.control) item.controlId = m.control;
  }
}

}  // namespace

// ---- the table -------------------------------------------------------------------------------
SettingItem* GetSettingItemTable() {
  SettingItemsReady();
  return g_items;
}
BOOL PaperSizeTwiceListed() {
  SettingItemsReady();
  return g_paperSizeTwiceListed;
}
LONG GetSettingItemCount() {
  SettingItemsReady();
  return g_itemCount;
}

SettingItem* ItemAt(LONG index) {
  SettingItemsReady();
  if (!g_items || index < 0 || index >= g_itemCount) return nullptr;
  return &g_items[index];
}

void FreeItemTable() {
  if (g_items) GlobalFree(static_cast<HGLOBAL>(static_cast<void*>(g_items)));
  g_items = nullptr;
  g_itemRows.clear();
  g_itemCount = 0;
}

SettingItem* BuildItemTable(const SettingItemDef* defs, const DeviceDescription* desc,
                            const DeviceOptionRow* optionTable) {
  FreeItemTable();
  g_paperSizeTwiceListed = FALSE;
  if (!defs) return nullptr;
  const LONG options = optionTable ? CountDeviceOptions(optionTable) : 0;
  LONG count = 0;
  for (const SettingItemDef* d = defs; d->keyword[0]; ++d) count += NoCase(d->keyword, "OptionSetting") ? options : 1;
  auto* items = static_cast<SettingItem*>(GlobalAlloc(GPTR, SIZE_T(count + 1) * sizeof(SettingItem)));
  if (!items) return nullptr;

  SpecialItemIndexes& special = GetSpecialItemIndexes();
  LONG n = 0;
  for (const SettingItemDef* d = defs; d->keyword[0]; ++d) {
    if (NoCase(d->keyword, "OptionSetting")) {
      for (LONG k = 0; k < options; ++k) {
        SettingItem& item = items[n++];
        item.controlId = d->controlId;
        CopyIds(item.companionIds, d->companionIds);
        item.stopIconId = d->stopIconId;
        CopyIds(item.dialogIds, d->dialogIds);
        item.controlKind = d->controlKind;
        Widen(item.keyword, optionTable[k].keyword);
        item.isInstallableOption = 1;
        item.featureCallbackId = d->featureCallbackId;
        item.pendingValue = NO_PENDING_VALUE;
        item.optionList = optionTable[k].values;
      }
      continue;
    }
    if (SkipsRow(d->keyword, desc)) continue;
    SettingItem& item = items[n];
    item.controlId = d->controlId;
    CopyIds(item.companionIds, d->companionIds);
    item.stopIconId = ModelLacksIconFeature(d->keyword, desc) ? 0 : d->stopIconId;
    CopyIds(item.dialogIds, d->dialogIds);
    item.controlKind = d->controlKind;
    const bool bindingEdge = d->controlId == ctl::kBindingEdgeList && NoCase(d->keyword, "BindingEdge");
    Widen(item.keyword, bindingEdge ? g_bindingEdgeKeyword : d->keyword);
    Widen(item.optionKeyword, d->optionKeyword);
    item.featureCallbackId = d->featureCallbackId;
    item.pendingValue = NO_PENDING_VALUE;
    // Rows with a model-dependent callback take their list from a library
    // this build does not bind: they have none.
    if (!d->featureCallbackId) item.optionList = ListForKeyword(d->keyword, desc, special, n);
    if (desc && NoCase(d->keyword, "PaperSize") && desc->OutPaperSizeList) {
      for (OptionRecord* row = desc->OutPaperSizeList; row->keyword[0]; row = OptionAt(row, 1))
        if (std::strcmp(row->keyword, "PaperSizeTwice") == 0) g_paperSizeTwiceListed = TRUE;
    }
    if (NoCase(d->keyword, "UserPaper_Width")) special.userPaperWidth = n;
    if (NoCase(d->keyword, "UserPaper_Length")) special.userPaperLength = n;
    if (NoCase(d->keyword, "OutUserPaper_Width")) special.outUserPaperWidth = n;
    if (NoCase(d->keyword, "OutUserPaper_Length")) special.outUserPaperLength = n;
    if (NoCase(d->keyword, "ColAdj_Smoothing")) special.colAdjSmoothing = n;
    if (NoCase(d->keyword, "HeaderFooter")) special.headerFooter = n;
    ++n;
  }
  g_items = items;
  g_itemCount = n;
  g_itemRows.clear();
  for (LONG i = 0; i < n; ++i) IndexItemRows(i);
  return items;
}

OptionRecord* OptionAt(OptionRecord* list, LONG position) {
  if (!list || position < 0) return nullptr;
  const DWORD stride = list->rowSize;
  if (stride < sizeof(OptionRecord)) return position == 0 && list->keyword[0] ? list : nullptr;
  OptionRecord* row = list;
  for (LONG i = 0; i < position; ++i) {
    if (!row->keyword[0]) return nullptr;
    row = reinterpret_cast<OptionRecord*>(reinterpret_cast<BYTE*>(row) + stride);
  }
  return row;
}

BOOL ItemKeywordIs(const SettingItem* item, const char* keyword) {
  return item && WideEqualsNarrowNoCase(item->keyword, keyword);
}

BOOL SelectBindingEdgeItem(const DeviceDescription* desc, const OEMDEV* oemdev) {
  if (!oemdev) return FALSE;
  const char* keyword = "BindingEdge_MFP";
  if (desc && desc->BindingEdge)
    keyword = layout::IsPrintedSheetLandscape(*oemdev) == 1 ? "BindingEdge_PRN_Landscape" : "BindingEdge_PRN_Portrait";
  std::memset(g_bindingEdgeKeyword, 0, sizeof g_bindingEdgeKeyword);
  std::strncpy(g_bindingEdgeKeyword, keyword, ITEM_TEXT_UNITS - 1);
  if (!g_items) return TRUE;
  SpecialItemIndexes& special = GetSpecialItemIndexes();
  LONG index = special.bindingEdge > 0 ? special.bindingEdge : FindItemByControl(g_items, ctl::kBindingEdgeList);
  if (index < 0) return TRUE;
  special.bindingEdge = index;
  SettingItem& item = g_items[index];
  Widen(item.keyword, keyword);
  IndexItemRows(index);
  if (NoCase(keyword, "BindingEdge_MFP")) item.optionList = desc ? desc->BindingEdgeMFPList : nullptr;
  else item.optionList = StaticTable(keyword);
  return TRUE;
}

// The paper items list the running sheet's papers, so two sheets open at
// once never mark or read each other's lists.
static void BindPaperLists(SettingItem* table, const DeviceDescription* desc, const ItemBindingSheet* sheet) {
  if (table != g_items || !desc) return;
  const SpecialItemIndexes& special = GetSpecialItemIndexes();
  if (SettingItem* item = ItemAt(special.paperSize); item && ItemKeywordIs(item, "PaperSize"))
    item->optionList = sheet && sheet->paperSizeList ? &sheet->paperSizeList->head : desc->PaperSizeList;
  if (SettingItem* item = ItemAt(special.outPaperSize); item && ItemKeywordIs(item, "OutPaperSize"))
    item->optionList = sheet && sheet->outPaperSizeList ? &sheet->outPaperSizeList->head : desc->OutPaperSizeList;
}

void BindItemsToSettings(HWND dialog, DWORD controlWord, SettingItem* table, const DeviceDescription* desc,
                         OEMDEV* oemdev, DevOption* devOption, const ItemBindingSheet* sheet,
                         const DeviceOptionRow* optionTable) {
  if (!table) return;
  for (SettingItem* item = table; item->keyword[0]; ++item) item->boundField = nullptr;
  BindPaperLists(table, desc, sheet);
  if (desc && desc->BindingEdge && oemdev) SelectBindingEdgeItem(desc, oemdev);
  const LONG options = optionTable ? CountDeviceOptions(optionTable) : 0;
  const WORD controlId = LOWORD(controlWord);
  const bool customPaperSelected =
      sheet && sheet->selectedCustomPaper && dialog && controlId && GetDlgItem(dialog, ctl::kCustomList);
  for (SettingItem* item = table; item->keyword[0]; ++item) {
    if (oemdev && !item->featureCallbackId && !item->isInstallableOption) {
      BindOemDevItem(*item, desc, oemdev);
      BindMediaItem(*item, desc, oemdev, sheet);
    }
    if (devOption && item->isInstallableOption) {
      char keyword[ITEM_TEXT_UNITS + 1];
      Narrow(item->keyword, keyword);
      for (LONG k = 0; k < options && k < DEVOPTION_MAX_OPTIONS; ++k) {
        if (NoCase(keyword, optionTable[k].keyword)) {
          // An installable option is a printer-wide setting: the rules whose
          // subject it is must also run on the printer sheet that edits it.
          Bind(*item, &devOption->OptionIndex[k], 8);
          item->isDeviceItem = 1;
          break;
        }
      }
    } else if (devOption && !item->featureCallbackId) {
      for (const DeviceBinding& d : kDeviceBindings) {
        if (!ItemKeywordIs(item, d.keyword)) continue;
        item->isDeviceItem = 1;
        if (d.offset) Bind(*item, reinterpret_cast<BYTE*>(devOption) + d.offset, d.type);
      }
    }
    if (customPaperSelected && !item->featureCallbackId) {
      auto* paper = const_cast<PaperListEntry*>(sheet->selectedCustomPaper);
      if (ItemKeywordIs(item, "Paper_Width")) {
        Bind(*item, &paper->width, 8);
        item->isDeviceItem = 1;
      } else if (ItemKeywordIs(item, "Paper_Length")) {
        Bind(*item, &paper->length, 8);
        item->isDeviceItem = 1;
      }
    }
  }
}

// ---- lookups ---------------------------------------------------------------------------------
LONG FindItemByKeyword(const SettingItem* table, LPCWSTR keyword, LPCWSTR value, const DeviceDescription* desc) {
  if (!table || !keyword) return NO_ITEM;
  const bool fourBind = desc && desc->BindingEdge;
  for (LONG i = 0; table[i].keyword[0]; ++i) {
    const SettingItem& item = table[i];
    bool match = WideEquals(item.keyword, keyword);
    if (!match && fourBind && item.controlId == ctl::kBindingEdgeList) {
      match = lstrcmpW(keyword, u"BindingEdge_PRN_Portrait") == 0 ||
              lstrcmpW(keyword, u"BindingEdge_PRN_Landscape") == 0 || lstrcmpW(keyword, u"BindingEdge_PS") == 0;
    }
    if (!match) continue;
    if (!value || !value[0] || !item.optionKeyword[0] || WideEquals(item.optionKeyword, value)) return i;
  }
  return NO_ITEM;
}

LONG FindItemIndex(const SettingItem* table, DWORD controlId) {
  if (!table) return NO_ITEM;
  for (LONG i = 0; table[i].keyword[0]; ++i)
    if (LOWORD(table[i].controlId) == LOWORD(controlId)) return i;
  return NO_ITEM;
}

LONG FindItemByControl(const SettingItem* table, DWORD controlId) {
  if (!table) return NO_ITEM;
  for (LONG i = 0; table[i].keyword[0]; ++i)
    if (table[i].controlId == controlId) return i;
  return NO_ITEM;
}

LONG ReadFieldValue(const void* field, DWORD valueType) {
  if (!field) return 0;
  switch (valueType) {
    case 1: case 2: case 3: case 7: case 8: case 10: {
      LONG v;
      std::memcpy(&v, field, 4);
      return v;
    }
    case 4: return *static_cast<const BYTE*>(field);
    case 5: {
      SHORT v;
      std::memcpy(&v, field, 2);
      return v;
    }
    case 6: {
      WORD v;
      std::memcpy(&v, field, 2);
      return v;
    }
    case 9: return static_cast<signed char>(*static_cast<const BYTE*>(field));
    default: return 0;
  }
}

size_t FieldValueSize(DWORD valueType) {
  switch (valueType) {
    case 1: case 2: case 3: case 7: case 8: case 10: return 4;
    case 4: case 9: return 1;
    case 5: case 6: return 2;
    default: return 0;
  }
}

void WriteFieldValue(void* field, DWORD valueType, LONG value) {
  if (!field) return;
  switch (valueType) {
    case 1: case 2: case 3: case 7: case 8: std::memcpy(field, &value, 4); break;
    case 4: case 9: *static_cast<BYTE*>(field) = static_cast<BYTE>(value); break;
    case 5: case 6: {
      WORD v = static_cast<WORD>(value);
      std::memcpy(field, &v, 2);
      break;
    }
    default: break;
  }
}

LONG ReadItemValue(const SettingItem* item) { return item ? ReadFieldValue(item->boundField, item->valueType) : 0; }
void WriteItemValue(SettingItem* item, LONG value) {
  if (item) WriteFieldValue(item->boundField, item->valueType, value);
}

static bool HoldsDialog(const SettingItem& item, DWORD dialogId) {
  if (dialogId == 0) return item.dialogIds[0] != 0;
  for (DWORD id : item.dialogIds) {
    if (!id) return false;
    if (id == dialogId) return true;
  }
  return false;
}

DWORD IsItemDisabled(DWORD dialogId, DWORD controlId, const SettingItem* table) {
  if (!table) return 0;
  for (const SettingItem* item = table; item->keyword[0]; ++item)
    if (LOWORD(item->controlId) == LOWORD(controlId) && HoldsDialog(*item, dialogId)) return item->ruleDisabled;
  return 0;
}

BOOL EnableItemControl(HWND dialog, DWORD dialogId, DWORD controlId, const SettingItem* table, BOOL enable) {
  BOOL state = enable && !IsItemDisabled(dialogId, controlId, table);
  if (dialog) EnableDlgItem(dialog, int(controlId), state);
  return state;
}

LONG GetTrayRowIndex(const DeviceDescription* desc, LONG trayId) {
  if (trayId == AUTO_TRAY_ID || !desc || !desc->InTrayList) return -1;
  LONG k = 0;
  for (OptionRecord* row = desc->InTrayList; row && row->keyword[0]; row = OptionAt(row, 1)) {
    if (row->id == AUTO_TRAY_ID) continue;
    if (row->id == trayId) return k < 10 ? k : -1;  // the OEMDEV holds ten tray records
    ++k;
  }
  return -1;
}

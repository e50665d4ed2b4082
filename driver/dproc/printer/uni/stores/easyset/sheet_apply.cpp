// Applying a favourite entry to a property sheet: its settings, the lists
// its restore items bring, and the settings brought back into their rules.
#include <cstring>
#include <vector>

#include "records/oemdev.h"
#include "stores/dmode/dmode.h"
#include "stores/easyset/entry_ops.h"
#include "stores/easyset/tab_strip.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/normalize/normalize.h"
#include "stores/overlay/form_lists.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/sheet/sheet.h"
#include "stores/sheetcache/sheet_lists.h"
#include "stores/uiquery/ui_query.h"

namespace {

// The overlay forms the sheet offers for the model's kind of overlay.
DWORD SheetFormCount(const PROPSHEETPAGEW* page) {
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!native || !native->pFormList) return 0;
  const bool host = Overlay_ModelKeepsHostForms();
  OverlayFormRow* rows = nullptr;
  DWORD count = 0;
  if (!Overlay_FormRows(host ? static_cast<const FormFileList*>(native->pFormList) : nullptr,
                        host ? nullptr : static_cast<const DevFormList*>(native->pFormList),
                        Overlay_ModelSharesForms(), &rows, &count))
    return 0;
  if (rows) GlobalFree(rows);
  return count;
}

void TakeLists(const PROPSHEETPAGEW* page, const EasySetParts& parts, const BYTE* items) {
  if (items[4]) SetSheetInterSheetLists(page, parts.interSheets);
  if (items[3])
    SetSheetFormList(page, reinterpret_cast<const BYTE*>(parts.forms), parts.forms ? parts.formCount : 0);
  if (items[5]) {
    WCHAR printerName[261] = {};
    GetPrinterNameText(Sheet_GetPrinter(page), printerName, 261);
    if (items[6] && HasPrinterAdminAccess(printerName))
      SetSheetSharedWatermarks(page, parts.sharedWatermarks, parts.sharedWatermarkCount);
    SetSheetUserWatermarks(page, parts.userWatermarks, parts.userWatermarkCount);
    SetSheetWatermarkOrder(page, parts.order, parts.orderCount);
  }
}

}  // namespace

void EasySet_ClampListPositions(const PROPSHEETPAGEW* page, OEMDEV* block) {
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  EasySet_ClampPositions(SheetFormCount(page), work ? work->nSharedWmks : 0, work ? work->nUserWmks : 0, block);
}

void EasySet_BringIntoRules(const PROPSHEETPAGEW* page, OEMDEV* block) {
  Sheet_NormalizeOEMDEV(page, block);
  Sheet_SyncWmkListPos(page, block);
  EasySet_ClampListPositions(page, block);
}

BOOL EasySet_ApplyToSheet(const EasySetRecord* record, const PROPSHEETPAGEW* page) {
  OEMDEV* sheet = Sheet_GetOEMDEV(page);
  if (!record || !sheet) return FALSE;
  // The entry is read into a copy: a text that cannot be read whole leaves
  // the sheet's settings and lists exactly as they were.
  std::vector<BYTE> copy(sizeof(OEMDEV));
  OEMDEV* working = reinterpret_cast<OEMDEV*>(copy.data());
  EasySetParts* parts = nullptr;
  if (!EasySet_ReadEntry(Sheet_GetPrinter(page), record, sheet, Sheet_GetDefaultOEMDEV(page), working, &parts))
    return FALSE;
  TakeLists(page, *parts, record->header.restoreItems);
  EasySetParts_Free(parts);
  std::memcpy(sheet, working, sizeof(OEMDEV));
  // An entry saved with shared overlays meets a printer whose folder may be
  // gone since.
  Overlay_CheckSharedFolder(Sheet_GetDevOption(page), sheet);
  EasySet_BringIntoRules(page, sheet);
  WCHAR printerName[261] = {};
  GetPrinterNameText(Sheet_GetPrinter(page), printerName, 261);
  Prc_UpdateCmnDModeArea(Sheet_GetPublicDevMode(page), sheet, nullptr, 0, printerName);
  return TRUE;
}

BOOL EasySet_ReadSettings(const PROPSHEETPAGEW* page, const EasySetRecord* record, OEMDEV* out) {
  const OEMDEV* sheet = Sheet_GetOEMDEV(page);
  if (!record || !sheet || !out) return FALSE;
  return EasySet_ReadEntry(Sheet_GetPrinter(page), record, sheet, Sheet_GetDefaultOEMDEV(page), out, nullptr);
}

BOOL EasySet_MatchesSheet(const EasySetRecord* record, const PROPSHEETPAGEW* page) {
  const OEMDEV* sheet = Sheet_GetOEMDEV(page);
  if (!record || !sheet) return FALSE;
  std::vector<BYTE> a(sizeof(OEMDEV)), b(sizeof(OEMDEV));
  OEMDEV* mine = reinterpret_cast<OEMDEV*>(a.data());
  OEMDEV* theirs = reinterpret_cast<OEMDEV*>(b.data());
  std::memcpy(mine, sheet, sizeof(OEMDEV));
  if (!EasySet_ReadSettings(page, record, theirs)) return FALSE;
  for (OEMDEV* block : {mine, theirs}) {
    EasySet_BringIntoRules(page, block);
    Norm_PunchNum(block);
  }
  return std::memcmp(a.data(), b.data(), sizeof(OEMDEV)) == 0;
}

void EasySet_SyncSelection(const PROPSHEETPAGEW* page, EasySetList* list, BOOL reapply) {
  const OEMDEV* sheet = Sheet_GetOEMDEV(page);
  if (!list || !sheet) return;
  EasySetRecord* found = nullptr;
  switch (sheet->byEasySetKind) {
    case 0:
      for (EasySetRecord* r = EasySet_First(list); r && !found; r = EasySet_Next(r))
        if (r->isDefault) found = r;
      break;
    case 1:
    case 2: {
      // An entry the user made, never the Default entry, whose stored name
      // an entry of an older store may share.
      WCHAR name[33] = {};
      std::memcpy(name, sheet->szEasySetEntryName, sizeof sheet->szEasySetEntryName);
      const bool personal = sheet->byEasySetKind == 2;
      for (EasySetRecord* r = EasySet_First(list); r && name[0] && !found; r = EasySet_Next(r)) {
        if (r->isDefault || (r->perUser != 0) != personal) continue;
        WCHAR stored[33];
        EasySet_ShownName(r, stored);
        if (lstrcmpW(stored, name) == 0) found = r;
      }
      break;
    }
    default: break;
  }
  if (found && reapply) {
    if (!EasySet_MatchesSheet(found, page) || !EasySet_ApplyToSheet(found, page)) found = nullptr;
  }
  EasySet_SetCurrent(list, found);
  if (!found) EasySet_SelectIndex(list, -1);
}

void EasySet_Resync(EasySetList* list, const PROPSHEETPAGEW* page) { EasySet_SyncSelection(page, list, FALSE); }

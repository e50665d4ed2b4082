// The summary under the Edit dialog's list: the selected tab's rows for the
// entry on the current line.
#include <dialog_ids.h>

#include <cstring>
#include <memory>

#include "records/oemdev.h"
#include "sheetui/favsummary/favsummary.h"
#include "stores/easyset/easyset.h"
#include "stores/setfile/easyset_parts.h"
#include "stores/sheet/sheet.h"

namespace {

void ClearRows(HWND list) { SendMessageW(list, LVM_DELETEALLITEMS, 0, 0); }

int SelectedTab(HWND tabs) {
  const LRESULT index = SendMessageW(tabs, TCM_GETCURSEL, 0, 0);
  TCITEMW item{};
  item.mask = TCIF_PARAM;
  if (index < 0 || !SendMessageW(tabs, TCM_GETITEMW, WPARAM(index), reinterpret_cast<LPARAM>(&item)))
    return kSummaryBasic;
  return int(item.lParam);
}

EasySetParts* ReadWhole(const PROPSHEETPAGEW* sheet, const EasySetRecord* entry, OEMDEV* block) {
  EasySetHeader header = entry->header;
  std::memset(header.restoreItems, 1, sizeof header.restoreItems);
  return LoadSettingRecordFromText(Sheet_GetPrinter(sheet), &header, entry->text, block);
}

}  // namespace

BOOL EasySet_ReadWhole(const PROPSHEETPAGEW* sheet, const EasySetRecord* entry, OEMDEV* block) {
  if (!entry || !block) return FALSE;
  EasySetParts* parts = ReadWhole(sheet, entry, block);
  if (!parts) return FALSE;
  EasySetParts_Free(parts);
  return TRUE;
}

BOOL EasySet_InitSummary(HWND editDialog) {
  HWND tabs = GetDlgItem(editDialog, ctl::kFavEditSummaryTabs);
  HWND list = GetDlgItem(editDialog, ctl::kFavEditSummaryList);
  if (!tabs || !list) return FALSE;
  LoadShowSettingTable();
  InitSummaryTabs(tabs);
  InitSummaryColumns(list);
  return TRUE;
}

void EasySet_FreeSummary(HWND) { FreeShowSettingTable(); }

BOOL EasySet_EditShowSummary(HWND editDialog, const PROPSHEETPAGEW* sheet, const EasySetRecord* entry) {
  HWND tabs = GetDlgItem(editDialog, ctl::kFavEditSummaryTabs);
  HWND list = GetDlgItem(editDialog, ctl::kFavEditSummaryList);
  if (!tabs || !list) return FALSE;
  const OEMDEV* current = Sheet_GetOEMDEV(sheet);
  if (!entry || !current) {
    ClearRows(list);
    return FALSE;
  }
  // Settings the entry does not name show as the sheet holds them; the
  // restore items decide what a pick applies, not what the entry contains.
  auto block = std::make_unique<OEMDEV>(*current);
  EasySetParts* parts = ReadWhole(sheet, entry, block.get());
  if (!parts) {
    ClearRows(list);
    return FALSE;
  }
  AddSummaryGroup(list, SelectedTab(tabs), parts);
  EasySetParts_Free(parts);
  return TRUE;
}

/*
 * Shows the supply state of a printer in twelve rows and opens a shop page on request. Opening the
 * dialog loads the device host name into the sheet's work area if that has not been done, sets the
 * labels and then runs the same refresh as the Refresh command. The refresh takes the host name
 * from that work area, asks the model library for twelve records and gives each one to the row
 * code, which picks a bar, a state text or neither. The host name has to be in place first,
 * because the refresh returns without a query when it is empty.
 */
#include "dialogs/consumables/consumables_dialog.h"

#include <vlmplat/commctrl.h>

#include <cstring>
#include <dialog_ids.h>
#include <outside/vlmdrvxd.h>

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/builders.h"
#include "stores/localize/tables.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/mdlib/model_library.h"
#include "uikit/msgbox/msgbox.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "exports/export_guard.h"

namespace {

// Twelve rows of four ids take up 48 consecutive control ids. The record array and the library
// request use the same count, so changing it also needs the matching controls in the dialog
// template.
constexpr int kRows = 12;
// Has to equal the number of blanks in the literal that Consumables_SetLabels copies, as it sizes
// both the copy and the buffer.
constexpr int kIndentBlanks = 3;
// Used when the model names no shop of its own.
constexpr char kDefaultShop[] = "https://shop.example.invalid/consumables";

// Label, status, bar and percentage of a row; rows 4 ids apart.
int Label(int row) { return ctl::kConsumablesFirstLabel + 4 * row; }
// For row 2 the label is the first id + 8, so its status is + 9, its bar + 10 and its percentage +
// 11.
int Status(int row) { return Label(row) + 1; }
int Bar(int row) { return Label(row) + 2; }
int Percent(int row) { return Label(row) + 3; }

PROPSHEETPAGEW* Page(HWND dialog) { return reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// Counts rows up to the first empty key or rowCount, whichever comes first. Without a table the
// count is 0, so callers can loop over the result without testing for null.
const DispStringItem* Table(DWORD* count) {
  const LocalizedTable* table = FindLocalizedTable("Dlg_Consumables");
  *count = 0;
  if (!table || !table->rows) return nullptr;
  auto* items = reinterpret_cast<const DispStringItem*>(table->rows);
  while (*count < table->rowCount && items[*count].key[0]) ++*count;
  return items;
}

void ShowItem(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }

bool Indented(const char* key) {
  auto list = DDProc_Entries().GET_MrkSupItemList;
  const ModelLibSupplyItem* item = list ? list() : nullptr;
  // The list ends at the first kind outside 0 to 3, and after 64 entries at the latest. Comparing
  // over the size of the name field also handles a name that fills it with no terminator.
  for (int i = 0; item && i < 64 && item[i].kind >= 0 && item[i].kind <= 3; ++i)
    if (std::strncmp(item[i].name, key, sizeof item[i].name) == 0) return item[i].indent != 0;
  return false;
}

void Consumables_SetLabels(HWND dialog) {
  DWORD count = 0;
  const DispStringItem* items = Table(&count);
  for (DWORD r = 0; r < count; ++r) {
    const DispStringItem& item = items[r];
    // An empty text keeps whatever the control already shows.
    if (!item.text[0]) continue;
    WCHAR text[DISP_STRING_TEXT_UNITS + kIndentBlanks] = {};
    // The length given to lstrcpynW includes the terminator, hence the + 1: a length of 4 copies
    // three blanks.
    if (Indented(item.key)) lstrcpynW(text, u"   ", kIndentBlanks + 1);
    lstrcpynW(text + lstrlenW(text), item.text, DISP_STRING_TEXT_UNITS);
    if (r == 0) SetWindowTextW(dialog, text);
    // The first row also names the window. In the id list 0 is the end mark, and the caption id is
    // passed over because it stands for no control.
    for (DWORD id : item.controlIds) {
      if (id == 0) break;
      if (id != DISP_STRING_CAPTION) SetDlgItemTextW(dialog, int(id), text);
    }
  }
}

// The text of a state code: 1 empty, 2 near empty, 3 near full, 4 full,
// 5 ready; empty for another code.
void StateText(LONG state, WCHAR* out, DWORD units) {
  // Ordered by state code, so code 3 reads index 2, "ConsumNearFull".
  static const char* const kKeys[] = {"ConsumEmpty", "ConsumNearEmpty", "ConsumNearFull", "ConsumFull",
                                      "ConsumReady"};
  out[0] = 0;
  if (state < 1 || state > 5) return;
  DWORD count = 0;
  const DispStringItem* items = Table(&count);
  for (DWORD r = 0; r < count; ++r)
    if (std::strncmp(items[r].key, kKeys[state - 1], sizeof items[r].key) == 0) {
      lstrcpynW(out, items[r].text, int(units));
      return;
    }
}

void ShowRow(HWND dialog, int row, const ModelLibConsumable& c) {
  // The kind decides which controls are visible. Each case also hides what an earlier refresh may
  // have shown for another kind, and a kind outside 0 to 3 leaves the row as it is.
  switch (c.kind) {
    case 0:
      for (int id : {Status(row), Bar(row), Percent(row)}) ShowItem(dialog, id, false);
      break;
    case 1: {
      ShowItem(dialog, Status(row), false);
      HWND bar = GetDlgItem(dialog, Bar(row));
      // The range goes in before the position, because a progress bar clamps the position to its
      // current range.
      SendMessageW(bar, PBM_SETRANGE32, 0, 100);
      SendMessageW(bar, PBM_SETBARCOLOR, 0, LPARAM(c.barColour));
      SendMessageW(bar, PBM_SETPOS, WPARAM(c.value), 0);
      ShowItem(dialog, Bar(row), true);
      WCHAR percent[16];
      VlmFormatW(percent, 16, u"%d%%", int(c.value));
      SetDlgItemTextW(dialog, Percent(row), percent);
      ShowItem(dialog, Percent(row), true);
      break;
    }
    case 2: {
      WCHAR text[DISP_STRING_TEXT_UNITS];
      StateText(c.value, text, DISP_STRING_TEXT_UNITS);
      SetDlgItemTextW(dialog, Status(row), text);
      ShowItem(dialog, Status(row), true);
      ShowItem(dialog, Bar(row), false);
      ShowItem(dialog, Percent(row), false);
      break;
    }
    case 3:
      for (int id : {Label(row), Status(row), Bar(row), Percent(row)}) ShowItem(dialog, id, false);
      break;
  }
}

void OpenShop(HWND dialog) {
  const ShopSettings& shop = GetShopSettings();
  const char* address = shop.shopAddress[0] ? shop.shopAddress : kDefaultShop;
  WCHAR wide[256] = {};
  MultiByteToWideChar(CP_ACP, 0, address, -1, wide, 256);
  ShellExecuteW(dialog, u"open", wide, nullptr, nullptr, SW_SHOWNORMAL);
}

BOOL OnInitDialog(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  PROPSHEETPAGEW* page = Page(dialog);
  // The flag lives in the work area, not in the dialog, so opening the dialog again on the same
  // sheet skips the load.
  if (UIWorkArea* work = Sheet_GetWorkArea(page); work && !work->bDeviceHostLoaded) {
    Sheet_LoadDeviceHostName(dialog, page);
    work->bDeviceHostLoaded = 1;
  }
  Consumables_SetLabels(dialog);
  Consumables_Refresh(dialog);
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  if (!GetShopSettings().consumablesShop) {
    HWND order = GetDlgItem(dialog, ctl::kConsumablesOrder);
    // A size of 0 by 0 takes the button out of sight, and disabling it keeps the Tab key from
    // reaching it.
    SetWindowPos(order, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
    EnableWindow(order, FALSE);
  }
  return TRUE;
}

void OnRefresh(const PopupCtx& c, int, WORD) { Consumables_Refresh(c.dialog); }
void OnOrder(const PopupCtx& c, int, WORD) { OpenShop(c.dialog); }

// The dialog has no OK: Enter does not close it.
bool NoOk(const PopupCtx&) { return false; }

const PopupCommand kCommands[] = {
    {ctl::kConsumablesRefresh, kAnyCode, OnRefresh},
    {ctl::kConsumablesOrder, kAnyCode, OnOrder},
    {},
};

const PopupDef kDef{
    .dialogId = tpl::kConsumables,
    .source = PopupSource::Own,
    .windowId = false,  // the rules find no item by this popup's id
    .init = OnInitDialog,
    .commands = kCommands,
    .ok = NoOk,
};

}  // namespace

void Consumables_Refresh(HWND dialog) {
  PROPSHEETPAGEW* page = Page(dialog);
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  if (!work || !work->szDeviceHost[0]) return;
  // One zeroed byte more than the field, so a host name that fills the field completely still ends
  // in a terminator.
  char address[sizeof work->szDeviceHost + 1] = {};
  std::memcpy(address, work->szDeviceHost, sizeof work->szDeviceHost);
  const ModelLibraryEntries& lib = DDProc_Entries();
  // A library without this entry is treated like a model it rejects: the user gets the message and
  // the rows stay as they were.
  if (!lib.MIB_IsModelOK || !lib.MIB_IsModelOK(address)) {
    WCHAR printer[MAX_PATH] = {};
    GetPrinterNameText(Sheet_GetPrinter(page), printer, MAX_PATH);
    ShowMessageBox(dialog, u"Printer is not support.", printer, MB_OK | MB_ICONWARNING);
    return;
  }
  ModelLibConsumable records[kRows] = {};
  // Names count from 1 while rows count from 0: row 0 asks for "Consumable1", row 11 for
  // "Consumable12".
  for (int i = 0; i < kRows; ++i) VlmFormatA(records[i].name, sizeof records[i].name, "Consumable%d", i + 1);
  if (!lib.MIB_MrkSupRequest || !lib.MIB_MrkSupRequest(address, kRows, records)) return;
  for (int i = 0; i < kRows; ++i) ShowRow(dialog, i, records[i]);
}

// The try block covers the whole body, so no C++ exception from it unwinds into the window manager
// that calls this procedure.
INT_PTR Prc_ConsumablesDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) try {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

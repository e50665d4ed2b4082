// The hint pane and the information icons.
#include "sheetui/hints/hint_pane.h"

#include <dialog_ids.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sheetui/cengine/constraint_engine.h"
#include "stores/easyset/easyset.h"
#include "stores/modeldefs/model_defaults.h"
#include "records/sheet_context.h"
#include "model/device_description.h"
#include "uikit/numtext/numtext.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "uikit/uictl/uictl.h"
#include "exports/export_guard.h"

namespace {

// Counts WCHARs, while HINT_TEXT_BYTES gives the same buffer in bytes: 2048 units of 2 bytes are
// 4096. SetHintText takes bytes and the append calls take units, so the two must change together.
#define HINT_TEXT_UNITS 2048
#define HINT_TEXT_BYTES 4096  // the pane's text buffer
#define HINT_ICON_SIZE 32  // the light bulb bitmap

// Lives in the row's extraBlock between calls. A computed of 0 means the rectangles have not been
// measured yet, so the block has to start out zeroed.
struct HintPaneLayout {
  DWORD computed;
  RECT icon;
  RECT text;
};
// Layout casts the raw block to this struct, so a field added here needs the block constant to
// grow with it.
static_assert(sizeof(HintPaneLayout) == DIALOG_HINT_EXTRA_BLOCK_BYTES);

// The table ends at the row whose dialogId is 0, so an id of 0 is never found and yields null like
// an unknown one.
HintRow* FindHintRow(DWORD dialogId) {
  for (HintRow* row = DialogHintTable; row->dialogId; ++row)
    if (row->dialogId == dialogId) return row;
  return nullptr;
}

// MapWindowPoints treats the RECT as two points, which turns the control's client area into dialog
// coordinates, the ones MoveWindow expects for a child. A missing control gives an empty
// rectangle.
RECT ClientRectInDialog(HWND dialog, int id) {
  RECT r{};
  HWND control = GetDlgItem(dialog, id);
  if (!control) return r;
  GetClientRect(control, &r);
  MapWindowPoints(control, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The pane's two rectangles, computed once per dialog id.
bool Layout(HWND dialog, HintRow* row, HintPaneLayout* out) {
  if (!row || !row->extraBlock) return false;
  auto* layout = static_cast<HintPaneLayout*>(GlobalLock(row->extraBlock));
  if (!layout) return false;
  // The controls are measured only before their first move. Hiding shrinks them to nothing, so
  // measuring again later would store empty rectangles and the pane could not come back.
  if (!layout->computed) {
    layout->text = ClientRectInDialog(dialog, ctl::kHintText);
    RECT icon = ClientRectInDialog(dialog, ctl::kHintIcon);
    const LONG cx = icon.left + (icon.right - icon.left) / 2, cy = icon.top + (icon.bottom - icon.top) / 2;
    // The icon area is widened about its centre to at least the bitmap's size. A control from 10
    // to 30 has its centre at 20 and a half width of max(32, 20) / 2 = 16, so it becomes 4 to 36.
    const LONG halfW = std::max<LONG>(HINT_ICON_SIZE, icon.right - icon.left) / 2;
    const LONG halfH = std::max<LONG>(HINT_ICON_SIZE, icon.bottom - icon.top) / 2;
    layout->icon = RECT{cx - halfW, cy - halfH, cx + halfW, cy + halfH};
    layout->computed = 1;
  }
  *out = *layout;
  GlobalUnlock(row->extraBlock);
  return true;
}

void MoveTo(HWND dialog, int id, const RECT& r) {
  if (HWND control = GetDlgItem(dialog, id))
    MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// Hiding moves both controls to an empty rectangle instead of changing their visibility. With no
// row or no layout block nothing moves at all.
void PlacePane(HWND dialog, HintRow* row, bool show) {
  HintPaneLayout layout{};
  if (!Layout(dialog, row, &layout)) return;
  // The rectangles are in device units of the dialog.
  HDC dc = GetDC(dialog);
  // SetMapMode returns the previous mode, or 0 on failure, so 0 also serves below as the sign that
  // there is nothing to restore.
  const int mode = dc ? SetMapMode(dc, MM_TEXT) : 0;
  const RECT none{};
  MoveTo(dialog, ctl::kHintText, show ? layout.text : none);
  MoveTo(dialog, ctl::kHintIcon, show ? layout.icon : none);
  if (dc) {
    if (mode) SetMapMode(dc, mode);
    ReleaseDC(dialog, dc);
  }
}

void ShowHintPane(HWND dialog, HintRow* row) { PlacePane(dialog, row, true); }

void HideHintPane(HWND dialog, HintRow* row) { PlacePane(dialog, row, false); }

std::u16string HintText(LPCWSTR pool, DWORD slot) { return pool ? GetPoolStringAddress(pool, slot) : u""; }

// Text beyond MAX_PATH - 1 characters is cut. The zeroed buffer makes a missing control read as an
// empty string.
std::u16string ItemText(HWND dialog, int id) {
  WCHAR text[MAX_PATH] = {};
  GetDlgItemTextW(dialog, id, text, MAX_PATH);
  return text;
}

std::u16string ListViewText(HWND list, int row, int column) {
  WCHAR text[MAX_PATH] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = MAX_PATH;
  // The row travels in wParam and only the column in the LVITEM. If the call fills nothing in, the
  // zeroed buffer gives an empty string.
  SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

// Whether the edited name is already another entry's: a row of the first
// list other than the selected one, or any row of the second, whose name
// (first column) and file (third column) equal the edited name and the
// selected row's file, both without regard to case.
bool DuplicateName(HWND dialog, int nameId, int firstList, int secondList) {
  HWND first = GetDlgItem(dialog, firstList);
  if (!first) return false;
  const int selected = int(SendMessageW(first, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  if (selected < 0) return false;
  // Column index 2 is the third column. The file comes from the selected row because only the name
  // is being edited, which is why no selection means no duplicate.
  const std::u16string name = ItemText(dialog, nameId), file = ListViewText(first, selected, 2);
  auto matches = [&](HWND list, int row) {
    return lstrcmpiW(ListViewText(list, row, 0).c_str(), name.c_str()) == 0 &&
           lstrcmpiW(ListViewText(list, row, 2).c_str(), file.c_str()) == 0;
  };
  const int firstCount = int(SendMessageW(first, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < firstCount; ++row)
    if (row != selected && matches(first, row)) return true;
  // The second list is optional, and none of its rows is skipped, since the entry being edited
  // belongs to the first list.
  if (HWND second = GetDlgItem(dialog, secondList)) {
    const int count = int(SendMessageW(second, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row)
      if (matches(second, row)) return true;
  }
  return false;
}

// The reason of a name edit of the profile or overlay managers.
DWORD NameEditReason(HWND dialog, int nameId, LONG fileNameType, int firstList, int secondList) {
  // The checks run from the simplest to the most specific and only the first failure is reported:
  // 202 for an empty name, 203 for one that fails the 8.3 check, 204 for a duplicate. The 8.3
  // check applies only when fileNameType is 2. A result of 0 means there is no reason to show.
  const std::u16string name = ItemText(dialog, nameId);
  if (name.empty()) return 202;
  if (fileNameType == 2 && !IsValid8Dot3FileName(name.c_str())) return 203;
  if (DuplicateName(dialog, nameId, firstList, secondList)) return 204;
  return 0;
}

// The favourite selected in the Edit Easy Set list, when the row's data is
// an entry of the sheet's list.
const EasySetRecord* SelectedFavourite(HWND dialog, const PROPSHEETPAGEW* page) {
  HWND list = GetDlgItem(dialog, ctl::kFavEditList);
  UIWorkAreaNative* native = page ? Sheet_GetWorkAreaNative(page) : nullptr;
  if (!list || !native || !native->pEasySetList) return nullptr;
  const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (row == LB_ERR) return nullptr;
  // The item data is only compared with the addresses in the sheet's list and is not dereferenced
  // here. A stale pointer or an LB_ERR result matches no entry and ends in null.
  const auto data = reinterpret_cast<const EasySetRecord*>(SendMessageW(list, LB_GETITEMDATA, WPARAM(row), 0));
  for (const EasySetRecord* r = EasySet_First(static_cast<const EasySetList*>(native->pEasySetList)); r;
       r = EasySet_Next(r))
    if (r == data) return r;
  return nullptr;
}

bool PrinterAdmin(const PROPSHEETPAGEW* page) {
  // The lParam may be read as PropSheetData only after this check; other pages can carry something
  // else there.
  if (!page || !Sheet_IsPropSheetData(page)) return false;
  const auto* sheet = reinterpret_cast<const PropSheetData*>(page->lParam);
  return sheet && HasPrinterAdminAccess(sheet->printerName);
}

void ComposeEasySetReason(HWND dialog, const PROPSHEETPAGEW* page, const std::function<void(DWORD)>& add) {
  const EasySetRecord* entry = SelectedFavourite(dialog, page);
  if (!entry) return;
  // Only the first character is tested, so a name cut to 31 bytes gives the same result.
  char name[32] = {};
  GetDlgItemTextA(dialog, ctl::kFavName, name, 32);
  bool skipName = false;
  // An administrator is stopped only by a preset entry (33), other users also by an entry that is
  // not per-user (34). Either reason suppresses 36 but not 35: a user without admin access who
  // selects a shared entry and clears the name gets 34 and then 35.
  if (PrinterAdmin(page)) {
    if (entry->header.preset) add(33), skipName = true;
  } else if (entry->header.preset || !entry->perUser) {
    add(34), skipName = true;
  }
  const DeviceDescription* desc = GetDeviceDescription();
  if (!skipName && desc && desc->Dlg_EasySet == 2 && name[0]) add(36);
  if (!name[0]) add(35);
}

}  // namespace

// The text may be a string or a string resource id packed into the pointer. A null text leaves the
// buffer empty and so clears the control. The size is in bytes and is rounded down to whole
// WCHARs.
void SetHintText(HWND dialog, int controlId, LPCWSTR text, DWORD bufferBytes) {
  const size_t units = bufferBytes / sizeof(WCHAR);
  if (!dialog || units == 0) return;
  std::vector<WCHAR> buffer(units, 0);
  if (text && IS_INTRESOURCE(text)) LoadStringW(GetUiProcInst(), UINT(reinterpret_cast<UINT_PTR>(text)), buffer.data(), int(units));
  else if (text) lstrcpynW(buffer.data(), text, int(units));
  std::u16string shown;
  for (size_t i = 0; i < units && buffer[i]; ++i) {
    // A backslash followed by the letter n, two separate characters in the stored text, becomes a
    // CR LF pair: the four characters a, \, n, b are shown as a and b on two lines. The bound on i
    // + 1 keeps the look-ahead inside the buffer.
    if (buffer[i] == u'\\' && i + 1 < units && buffer[i + 1] == u'n') {
      shown += u"\r\n";
      ++i;
    } else {
      shown += buffer[i];
    }
  }
  SetDlgItemTextW(dialog, controlId, shown.c_str());
}

// Lines are appended to out, so it must arrive as an empty string with room for
// MESSAGE_POOL_SLOT_UNITS units. For nearly every dialog the result is simply whether out holds
// text at the end.
BOOL ComposeHintReason(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId, WCHAR* out) {
  HGLOBAL block = GetHintStrPool();
  auto* pool = block ? static_cast<LPCWSTR>(GlobalLock(block)) : nullptr;
  const OEMDEV* d = page ? Sheet_GetOEMDEV(page) : nullptr;
  UIWorkArea* work = page ? Sheet_GetWorkArea(page) : nullptr;
  const DeviceDescription* desc = GetDeviceDescription();
  // Reads the locked pool through a reference, so it may be called only before the GlobalUnlock at
  // the end.
  const std::function<void(DWORD)> add = [&](DWORD slot) {
    AppendTextLine(out, MESSAGE_POOL_SLOT_UNITS, HintText(pool, slot).c_str());
  };
  BOOL wrote = FALSE;
  switch (dialogId) {
    case tpl::kLayout:
      if (d && d->nDuplex == oemval::kDuplexBooklet) add(75);
      break;
    case tpl::kConfigure: case tpl::kConfigureTrays: case 177: case tpl::kConfigureAllMedia:
      if (!HintText(pool, 304).empty()) add(304);
      break;
    case 104:
      if (d && d->DateTimePageNo.bNumberingPRN) add(322);
      break;
    case tpl::kCover:
      if (d && d->bNup && (d->bFrontCover || d->bBackCover)) add(130);
      break;
    case tpl::kCustomPaper: {
      // A blank name counts as a reason only when at least one custom paper exists already.
      const std::u16string name = ItemText(dialog, ctl::kCustomName);
      if (work && work->CustomPaperData.count > 0 && (name.empty() || IsAllBlanks(name.c_str(), int(name.size()))))
        add(291);
      break;
    }
    case tpl::kUserSetting: {
      const DWORD flags = work ? work->uUiFlags : 0;
      // When both flags are set, kUiFlagOutSizeA wins and slot 51 is used. Without a work area the
      // flags are 0, which selects 50.
      add(flags & kUiFlagOutSizeA ? 51 : flags & kUiFlagOutSizeB ? 12 : 50);
      break;
    }
    case tpl::kUserPaper:
      // Outside this system's own sheets the dialog says where it comes from.
      if (!page || !Sheet_IsPropSheetData(page)) add(13), wrote = out[0] != 0;
      if (!HintText(pool, 306).empty()) add(306), wrote = TRUE;
      break;
    case tpl::kEditEasyset:
      ComposeEasySetReason(dialog, page, add);
      break;
    case tpl::kOverlaySharedFolder:
      if (!HintText(pool, 307).empty()) add(307);
      break;
    case 2225:
      // A count of 9 still adds the line and a count of 10 does not; without a work area nothing
      // is added.
      if (work && work->CustomPaperData.count < 10) add(290);
      break;
    case 2286:
      // Without a selected Driver row the name check passes: the empty edit is no reason.
      if (SendDlgItemMessageW(dialog, ctl::kProfDriverList, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) < 0) break;
      // Without a device description the file name type is 0, which turns the 8.3 check off.
      if (DWORD slot = NameEditReason(dialog, ctl::kProfFileNameEdit, desc ? desc->ColorProfile_FileName : 0,
                                      ctl::kProfDriverList, ctl::kProfAvailableList))
        add(slot);
      break;
    case 2287: {
      bool any = false;
      // One list with a positive countB is enough for 262. Without a work area the loop does not
      // run and 261 is used.
      for (int i = 0; work && i < 3; ++i) any = any || work->ProfileMgrLists[i].countB > 0;
      add(any ? 262 : 261);
      break;
    }
    case 2516: {
      HWND list = GetDlgItem(dialog, ctl::kFormMgrAvailable);
      add(list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0 ? 201 : 200);
      break;
    }
    case 2517:
      // There is no selection test here as there is for 2286, so an empty name gives 202 even when
      // no row is selected.
      if (DWORD slot = NameEditReason(dialog, ctl::kFormMgrFileName, desc ? desc->PrinterOverlay_FileName : 0,
                                      ctl::kFormMgrDriverList, ctl::kFormMgrAvailable))
        add(slot);
      break;
    default:
      break;
  }
  if (pool) GlobalUnlock(block);
  return dialogId == tpl::kUserPaper ? wrote : out[0] != 0;
}

// Registers slots that DispHintControlEx later shows below the dialog's own reason. The search
// goes on after a match, so every row with this id receives them. Slots must not be 0, because the
// reader stops at the first 0.
void AddDialogHintReasons(DWORD dialogId, const DWORD* slots, int count) {
  for (HintRow* row = DialogHintTable; row->dialogId; ++row) {
    if (row->dialogId != dialogId || !row->messageBlock) continue;
    auto* numbers = static_cast<DWORD*>(GlobalLock(row->messageBlock));
    if (!numbers) continue;
    // Set even when no slot is added; from then on the pane is shown for this row whether or not
    // there is a reason.
    row->paneState = 1;
    // Slots already present are skipped and the rest are dropped once the row is full. A row
    // holding 5 and 7 that is given 7 and 9 ends with 5, 7, 9.
    for (int i = 0; i < count && row->messageCount < DIALOG_HINT_MAX_MESSAGES; ++i)
      if (std::find(numbers, numbers + row->messageCount, slots[i]) == numbers + row->messageCount)
        numbers[row->messageCount++] = slots[i];
    GlobalUnlock(row->messageBlock);
  }
}

// Several dialogs share another dialog's pane row, and with it that row's layout and registered
// slots. ComposeHintReason still gets the original id, so the reason remains specific to the
// dialog.
DWORD HintRowDialogId(DWORD dialogId) {
  switch (dialogId) {
    case 2286: case 2287: return tpl::kProfilePane;
    case 2225: return tpl::kCustomPaper;
    case 2516: case 2517: {
      const DeviceDescription* desc = GetDeviceDescription();
      return desc && desc->PrinterOverlay_MgrType == 2 ? tpl::kFormManagerDevice : tpl::kFormManager;
    }
    default: return dialogId;
  }
}

void DispHintControlEx(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId, BOOL checkMyTab) {
  if (!dialog) return;
  if (checkMyTab && page) {
    // My Tab shows the hints itself: of a page it hosts now, and of its own
    // window, which has no pane of any hosted page (laying one out there
    // would spoil the page's layout, which is made once).
    const MyTabContext* myTab = MyTab_GetContext(dialog, page);
    if (myTab && (myTab->tag != 0 || myTab->child == dialog)) return;
  }
  HGLOBAL block = GetHintStrPool();
  auto* pool = block ? static_cast<LPCWSTR>(GlobalLock(block)) : nullptr;
  WCHAR text[HINT_TEXT_UNITS] = {};
  // The dialog's own reason goes into the zeroed buffer first, so the registered lines follow it.
  const bool own = ComposeHintReason(dialog, page, dialogId, text);
  HintRow* row = FindHintRow(HintRowDialogId(dialogId));
  if (row && row->paneState && row->messageBlock) {
    if (auto* numbers = static_cast<const DWORD*>(GlobalLock(row->messageBlock))) {
      for (DWORD i = 0; i < row->messageCount && numbers[i]; ++i)
        AppendTextLine(text, HINT_TEXT_UNITS, HintText(pool, numbers[i]).c_str());
      GlobalUnlock(row->messageBlock);
    }
    ShowHintPane(dialog, row);
    SetHintText(dialog, ctl::kHintText, text, HINT_TEXT_BYTES);
  } else if (own) {
    // The row may be null here. The controls then stay where they are, but the text is still set.
    ShowHintPane(dialog, row);
    SetHintText(dialog, ctl::kHintText, text, HINT_TEXT_BYTES);
  } else {
    // Only the rectangles shrink; the old text stays in the control until the next SetHintText.
    HideHintPane(dialog, row);
  }
  if (pool) GlobalUnlock(block);
}

// The try covers the whole function, so an exception such as a failed string allocation ends up in
// ExportFailure.
void DispHintControl(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId) try {
  DispHintControlEx(dialog, page, dialogId, TRUE);
} catch (...) {
  ExportFailure();
}

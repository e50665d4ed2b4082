// The hint pane and the information icons.
#include "hints/hint_pane.h"

#include <cstring>
#include <string>

#include "cengine/constraint_engine.h"
#include "model/device_description.h"
#include "numtext/numtext.h"
#include "records/oemdev.h"
#include "sheet/sheet.h"
#include "startup/startup.h"
#include "uictl/uictl.h"

namespace {

// Size of the buffer in which DispHintControlEx joins the dialog's own reason and the listed
// messages.
#define HINT_TEXT_UNITS 2048
#define HINT_ICON_SIZE 32  // the light bulb bitmap

// Kept in a hint row's extraBlock. The static_assert below ties its size to the constant for that
// block, so a changed field needs the constant changed too. A zero computed means the rectangles
// are not measured yet.
struct HintPaneLayout {
  DWORD computed;
  RECT icon;
  RECT text;
};
static_assert(sizeof(HintPaneLayout) == DIALOG_HINT_EXTRA_BLOCK_BYTES);

// A row with dialogId 0 ends the table, so looking up 0 gives null, as an unknown id does.
DialogHintRow* FindHintRow(DWORD dialogId) {
  for (DialogHintRow* row = DialogHintTable; row->dialogId; ++row)
    if (row->dialogId == dialogId) return row;
  return nullptr;
}

RECT ClientRectInDialog(HWND dialog, int id) {
  RECT r{};
  HWND control = GetDlgItem(dialog, id);
  if (!control) return r;
  GetClientRect(control, &r);
  // A RECT is passed as its two corner points, hence the count of 2. A missing control has already
  // returned an empty rectangle.
  MapWindowPoints(control, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The pane's two rectangles, computed once per dialog id.
bool Layout(HWND dialog, DialogHintRow* row, HintPaneLayout* out) {
  if (!row || !row->extraBlock) return false;
  auto* layout = static_cast<HintPaneLayout*>(GlobalLock(row->extraBlock));
  if (!layout) return false;
  // Measured while computed is still zero, which is before ShowPane first moves the controls. A
  // hidden pane is collapsed to nothing, so measuring it later would store empty rectangles and
  // the pane could not come back.
  if (!layout->computed) {
    layout->text = ClientRectInDialog(dialog, 1016);
    RECT icon = ClientRectInDialog(dialog, 1015);
    // The icon keeps its centre and grows to at least the bitmap's size. A control from 10 to 30
    // has its centre at 20 and a half width of max(32, 20) / 2 = 16, so it becomes 4 to 36.
    const LONG cx = icon.left + (icon.right - icon.left) / 2, cy = icon.top + (icon.bottom - icon.top) / 2;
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

// Hiding means moving both controls to an empty rectangle; their visible state is not touched.
// Without a row or its extraBlock nothing moves.
void ShowPane(HWND dialog, DialogHintRow* row, bool show) {
  HintPaneLayout layout{};
  if (!Layout(dialog, row, &layout)) return;
  const RECT none{};
  MoveTo(dialog, 1016, show ? layout.text : none);
  MoveTo(dialog, 1015, show ? layout.icon : none);
}

// The text goes into the edit with its escapes as line breaks.
void SetHintText(HWND dialog, int id, const std::u16string& text) {
  std::u16string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    // The escape is two characters, a backslash and an n, and both are consumed. A backslash at
    // the very end of the text has no partner and is copied as it is.
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      shown += u"\r\n";
      ++i;
    } else {
      shown += text[i];
    }
  }
  SetDlgItemTextW(dialog, id, shown.c_str());
}

std::u16string HintText(LPCWSTR pool, DWORD slot) { return pool ? GetPoolStringAddress(pool, slot) : u""; }

// The dialog's own reason, when its situation calls for one.
bool ComposeHintReason(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId, LPCWSTR pool, WCHAR* out) {
  // Expects `out` to be empty on entry, since the result is simply whether it holds text
  // afterwards. Without a page the cases that need its settings add nothing, apart from 131, which
  // falls back to slot 50.
  const OEMDEV* d = page ? Sheet_GetOEMDEV(page) : nullptr;
  auto add = [&](DWORD slot) { AppendTextLine(out, MESSAGE_POOL_SLOT_UNITS, HintText(pool, slot).c_str()); };
  switch (dialogId) {
    case 101:
      if (d && d->nDuplex == 3) add(75);
      break;
    case 102: case 156: case 177: case 207:
      // Slot 304 is tested first, so a pool without text there leaves these dialogs with no reason
      // of their own.
      if (!HintText(pool, 304).empty()) add(304);
      break;
    case 112:
      if (d && d->bNup && (d->bFrontCover || d->bBackCover)) add(130);
      break;
    case 131: {
      UIWorkArea* work = page ? Sheet_GetWorkArea(page) : nullptr;
      const DWORD flags = work ? work->uUiFlags : 0;
      // Size A wins when both flags are set; slot 50 stands for neither flag and for a missing
      // work area.
      add(flags & kUiFlagOutSizeA ? 51 : flags & kUiFlagOutSizeB ? 12 : 50);
      break;
    }
    case 221:
      if (!HintText(pool, 307).empty()) add(307);
      break;
    case 2225: {
      UIWorkArea* work = page ? Sheet_GetWorkArea(page) : nullptr;
      if (work && work->customPaperData.count < 10) add(290);
      break;
    }
    default:
      break;
  }
  (void)dialog;
  return out[0] != 0;
}

}  // namespace

// The result serves the row lookup only. ComposeHintReason gets the unmapped id, which is why it
// has a case for 2225 although that pane uses row 115.
DWORD HintRowDialogId(DWORD dialogId) {
  switch (dialogId) {
    case 2286: case 2287: return 126;
    case 2225: return 115;
    case 2516: case 2517: {
      const DeviceDescription* desc = GetDeviceDescription();
      return desc && desc->PrinterOverlay_MgrType == 2 ? 194 : 127;
    }
    default: return dialogId;
  }
}

void DispHintControlEx(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId, BOOL checkMyTab) {
  if (!dialog) return;
  if (checkMyTab && page) {
    // A page that My Tab hosts leaves its hints to My Tab.
    UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
    if (native && native->pMyTab && *static_cast<const DWORD*>(native->pMyTab) != 0) return;
  }
  HGLOBAL block = GetHintStrPool();
  auto* pool = block ? static_cast<LPCWSTR>(GlobalLock(block)) : nullptr;
  WCHAR text[HINT_TEXT_UNITS] = {};
  // Composed before the row's messages, so the dialog's own reason comes first and the engine's
  // lines are appended after it.
  const bool own = ComposeHintReason(dialog, page, dialogId, pool, text);
  DialogHintRow* row = FindHintRow(HintRowDialogId(dialogId));
  if (row && row->paneState && row->messageBlock) {
    if (auto* numbers = static_cast<const DWORD*>(GlobalLock(row->messageBlock))) {
      // The list ends at messageCount or at the first zero number, whichever comes first.
      for (DWORD i = 0; i < row->messageCount && numbers[i]; ++i)
        AppendTextLine(text, HINT_TEXT_UNITS, HintText(pool, numbers[i]).c_str());
      GlobalUnlock(row->messageBlock);
    }
    ShowPane(dialog, row, true);
    SetHintText(dialog, 1016, text);
  } else if (own) {
    ShowPane(dialog, row, true);
    SetHintText(dialog, 1016, text);
  } else {
    ShowPane(dialog, row, false);
  }
  if (pool) GlobalUnlock(block);
}

void DispHintControl(HWND dialog, const PROPSHEETPAGEW* page, DWORD dialogId) {
  DispHintControlEx(dialog, page, dialogId, TRUE);
}

void ReqDrawStopInfoIcon(HWND dialog, StopIconRow& row) {
  HWND icon = GetDlgItem(dialog, int(row.iconId));
  if (!icon) return;
  RECT now = ClientRectInDialog(dialog, int(row.iconId));
  // A collapsed icon measures as empty and must not replace the stored place, or it could never be
  // shown again.
  if (now.right > now.left && now.bottom > now.top) row.place = now;  // the place it was laid out at
  if (row.shown) {
    MoveWindow(icon, row.place.left, row.place.top, row.place.right - row.place.left, row.place.bottom - row.place.top,
               TRUE);
    EnableVisibleWindow(icon, TRUE);
  } else {
    MoveWindow(icon, 0, 0, 0, 0, TRUE);
    EnableWindow(icon, FALSE);
  }
}

void SetStopIconTooltip(HWND dialog, StopIconRow& row) {
  HWND icon = GetDlgItem(dialog, int(row.iconId));
  if (!icon) return;
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes uId the icon's window handle, and TTF_SUBCLASS lets the tooltip watch the
  // icon's mouse messages by itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = dialog;
  tool.uId = reinterpret_cast<UINT_PTR>(icon);
  tool.lpszText = row.reason;
  // The stored tooltip is reused only while it is still a window owned by this icon. When the
  // dialog has been created anew, the icon is another window and needs a tooltip of its own.
  if (!row.tooltip || !IsWindow(row.tooltip) || GetParent(row.tooltip) != icon) {
    row.tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                                  0, 0, 0, icon, nullptr, GetUiProcInst(), nullptr);
    if (!row.tooltip) return;
    // Setting a maximum width also lets the tooltip show text on several lines.
    SendMessageW(row.tooltip, TTM_SETMAXTIPWIDTH, 0, 1024);
    SendMessageW(row.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  SendMessageW(row.tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Drop-down lists: extended interface, selection restore and option tips.
#include "combotips/combotips.h"

#include <vlmplat/commctrl.h>

#include <cstring>

#include "model/option_lists.h"
#include "startup/startup.h"

namespace {

// The list opened last and its selection at that moment.
LONG g_savedSelection = -1;
// 0 means that no list is being watched, and a saved selection of -1 means that there is nothing
// to restore. The two are cleared separately because the closing notifications can arrive in
// either order.
WORD g_savedComboId = 0;

// Option tips of the open list.
HWND g_tipCombo;
UINT_PTR g_tipTimer;
HWND g_tipWindow;
// The index seen at the previous timer tick; a difference tells the timer that the tip text has to
// change.
LONG g_lastIndex = -1;

// Node and text share one allocation, with the text directly behind the node, so freeing the node
// frees both.
struct TipNode {
  DWORD controlId;
  LONG value;
  LPWSTR text;
  TipNode* next;
};
TipNode* g_tips;

// Compares the window class without regard to case; a null window is not a combo.
bool IsCombo(HWND window) {
  WCHAR name[32] = {};
  return window && GetClassNameW(window, name, 32) > 0 && lstrcmpiW(name, u"COMBOBOX") == 0;
}

void DestroyTip() {
  if (g_tipWindow) DestroyWindow(g_tipWindow);
  g_tipWindow = nullptr;
}

// The open list of a drop-down combo, or null.
HWND OpenList(HWND combo) {
  (void)combo;
  // Looks the list up by its class name and treats a hidden one as closed.
  HWND list = FindWindowW(u"ComboLBox", nullptr);
  return list && IsWindowVisible(list) ? list : nullptr;
}

// Top of the item `index` of the open list (or below the combo).
LONG ItemTop(HWND combo, HWND list, LONG index, LONG* right) {
  RECT box{};
  GetWindowRect(list ? list : combo, &box);
  *right = box.right;
  LONG y = list ? box.top : box.bottom;
  const LONG top = LONG(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
  // Adds the heights of the items between the first visible one and the target. With item 2 at the
  // top and heights of 16, item 4 lies 32 pixels below the list's upper edge.
  for (LONG i = top; i < index; ++i) y += LONG(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(i), 0));
  return y;
}

// The option value a list item stands for: the lists hold option rows as
// their item data.
LONG ItemOptionValue(HWND combo, LONG index) {
  LRESULT data = SendMessageW(combo, CB_GETITEMDATA, WPARAM(index), 0);
  // -1 also covers items without an attached row, so a null pointer is not followed.
  if (data == CB_ERR || data == 0) return -1;
  return reinterpret_cast<const OptionRecord*>(data)->id;
}

// Runs on each tick while a list is open and polls the current selection. It removes the tip when
// there is no text for the item; otherwise it creates or updates the window and places it beside
// the item.
void CALLBACK OptionTipTimerProc(HWND dialog, UINT, UINT_PTR, DWORD) {
  // KillTimer does not take back a WM_TIMER already in the queue, so a late tick can still arrive
  // after the list has closed.
  if (!g_tipCombo) return;
  const LONG selection = LONG(SendMessageW(g_tipCombo, CB_GETCURSEL, 0, 0));
  const bool changed = selection != g_lastIndex;
  g_lastIndex = selection;
  if (g_lastIndex < 0) return DestroyTip();
  const DWORD controlId = DWORD(GetDlgCtrlID(g_tipCombo));
  LPCWSTR found = OptionTip_Find(controlId, ItemOptionValue(g_tipCombo, g_lastIndex));
  if (!found || !found[0]) return DestroyTip();
  // Works on a copy, because the replacement below must not alter the stored tip. Longer texts are
  // cut to 4095 characters.
  WCHAR text[4096];
  lstrcpynW(text, found, 4096);
  // Two characters are replaced by two, a space and a line break, so nothing has to be moved and
  // the length stays the same.
  for (WCHAR* p = text; p[0] && p[1]; ++p)
    if (p[0] == u'\\' && p[1] == u'n') p[0] = u' ', p[1] = u'\n';

  HWND list = OpenList(g_tipCombo);
  LONG x = 0;
  const LONG y = ItemTop(g_tipCombo, list, g_lastIndex, &x);
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = dialog;
  tool.lpszText = text;
  bool update = changed;
  if (!g_tipWindow) {
    g_tipWindow = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                  0, 0, 0, 0, dialog, nullptr, GetUiProcInst(), nullptr);
    if (!g_tipWindow) return;
    // A tooltip breaks lines only once it has a maximum width, so the line breaks inserted above
    // depend on this message.
    SendMessageW(g_tipWindow, TTM_SETMAXTIPWIDTH, 0, 1024);
    SendMessageW(g_tipWindow, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(g_tipWindow, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    // The tool was just registered with the current text, so there is nothing to update.
    update = false;
  }
  // The tip is hidden before its text changes, so the new text does not appear at the old item's
  // position. Ticks with an unchanged selection skip this step.
  if (update) {
    SendMessageW(g_tipWindow, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(g_tipWindow, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  // Packs x into the low word and y into the high word: 300 and 200 give 200 * 65536 + 300 =
  // 13107500. The WORD casts keep the sign bits of a negative x out of the y half.
  SendMessageW(g_tipWindow, TTM_TRACKPOSITION, 0, LPARAM(DWORD(WORD(x)) | (DWORD(WORD(y)) << 16)));
  SendMessageW(g_tipWindow, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void OptionTipStep(HWND dialog, WPARAM wParam, LPARAM lParam) {
  HWND combo = reinterpret_cast<HWND>(lParam);
  switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
      g_tipCombo = combo;
      // The combo's control id doubles as the timer id, which lets the close-up stop the right
      // timer without g_tipTimer.
      g_tipTimer = SetTimer(dialog, LOWORD(wParam), 100, OptionTipTimerProc);
      break;
    case CBN_CLOSEUP:
      g_tipCombo = nullptr;
      DestroyTip();
      KillTimer(dialog, LOWORD(wParam));
      g_tipTimer = 0;
      break;
    default:
      break;
  }
}

// Visits the dialog's direct children once, at WM_INITDIALOG. SelectionRestore depends on this
// setting, as it handles a combo's notifications only if the extended interface is on.
void ExtendedInterface(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const LONG style = LONG(GetWindowLongPtrW(child, GWL_STYLE));
    if (IsCombo(child) && (style & (CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST)))
      SendMessageW(child, CB_SETEXTENDEDUI, TRUE, 0);
  }
}

// Remembers the selection when a list opens and puts it back when the choice is cancelled. If 0
// was selected and the user moved to 2, a cancel posts 0 again, while accepting discards the saved
// value.
void SelectionRestore(WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(lParam);
  if (IsCombo(control) && SendMessageW(control, CB_GETEXTENDEDUI, 0, 0)) {
    switch (HIWORD(wParam)) {
      case CBN_DROPDOWN:
        g_savedSelection = LONG(SendMessageW(control, CB_GETCURSEL, 0, 0));
        g_savedComboId = LOWORD(wParam);
        break;
      case CBN_SELENDCANCEL:
        // Posted, so it wins over the combo's own handling of the cancel.
        if (g_savedSelection >= 0) PostMessageW(control, CB_SETCURSEL, WPARAM(g_savedSelection), 0);
        g_savedSelection = -1;
        break;
      case CBN_SELENDOK:
        g_savedSelection = -1;
        break;
      // Clears the id but not the saved selection: when the close-up comes first, the cancel that
      // follows still needs it.
      case CBN_CLOSEUP:
        g_savedComboId = 0;
        break;
      default:
        break;
    }
    return;
  }
  // Another control used while a list is open closes it with its old selection.
  if (g_savedComboId && g_savedComboId != LOWORD(wParam) && g_savedSelection >= 0) {
    // The state is copied and cleared before any message is sent, because closing the list makes
    // the combo send notifications that come back into this function.
    const WORD comboId = g_savedComboId;
    const LONG selection = g_savedSelection;
    g_savedComboId = 0;
    g_savedSelection = -1;
    // A command without a control window, such as one from a menu, drops the saved state but
    // closes nothing.
    HWND parent = control ? GetParent(control) : nullptr;
    HWND combo = parent ? GetDlgItem(parent, comboId) : nullptr;
    if (combo) {
      SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
      SendMessageW(combo, CB_SETCURSEL, WPARAM(selection), 0);
    }
  }
}

}  // namespace

// Expects to be called with the dialog's messages before its own handling. The combo setup happens
// at WM_INITDIALOG; notifications then go to the tip code first and to the selection code second.
void CommonDlgPreProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && IsCombo(reinterpret_cast<HWND>(lParam))) OptionTipStep(dialog, wParam, lParam);
  if (message == WM_INITDIALOG) ExtendedInterface(dialog);
  if (message == WM_COMMAND) SelectionRestore(wParam, lParam);
}

// Returns a zeroed buffer for length characters and a terminator, which the caller fills in; the
// list keeps ownership. Null means that the allocation failed. New nodes go to the front, so a
// second tip for the same control and value hides the earlier one.
LPWSTR OptionTip_Add(DWORD controlId, LONG optionValue, DWORD length) {
  const SIZE_T bytes = sizeof(TipNode) + (SIZE_T(length) + 1) * sizeof(WCHAR);
  auto* node = static_cast<TipNode*>(LocalAlloc(LPTR, bytes));
  if (!node) return nullptr;
  node->controlId = controlId;
  node->value = optionValue;
  node->text = reinterpret_cast<LPWSTR>(node + 1);
  node->next = g_tips;
  g_tips = node;
  return node->text;
}

LPCWSTR OptionTip_Find(DWORD controlId, LONG optionValue) {
  for (TipNode* node = g_tips; node; node = node->next)
    if (node->controlId == controlId && node->value == optionValue) return node->text;
  return nullptr;
}

// Text pointers handed out by OptionTip_Add and OptionTip_Find are invalid afterwards. The next
// pointer is read before its node is released.
void OptionTip_FreeAll() {
  while (g_tips) {
    TipNode* next = g_tips->next;
    LocalFree(g_tips);
    g_tips = next;
  }
}

HWND OptionTip_Window() { return g_tipWindow; }

// Returns TRUE, meaning no tooltip is needed, for missing arguments, a hidden combo or a control
// id that has no margin below.
BOOL CbListTip_TextFits(HWND dialog, HWND combo, HWND list, LPCWSTR text) {
  if (!combo || !IsWindowVisible(combo) || !text || !list) return TRUE;
  LONG margin;
  switch (GetDlgCtrlID(combo)) {
    case 1053: margin = LOWORD(GetDialogBaseUnits()) + 32; break;
    case 1144: case 1179: margin = 20; break;
    case 1350: case 2180: margin = 0; break;
    default: return TRUE;
  }
  // With a vertical scroll bar the full 23 pixels are deducted; without one the bar's width is
  // given back, so a 17 pixel bar leaves 6.
  const LONG allowance = (GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL) ? 23 : 23 - GetSystemMetrics(SM_CXVSCROLL);
  RECT box{};
  GetWindowRect(list, &box);
  const LONG available = (box.right - box.left) - allowance - margin;
  // Keeps a reserve of five percent, but at least 4 pixels. An available width of 174 gives 165; a
  // width of 50 would give 47, a reserve of just 3, so 46 is used instead.
  const LONG fivePercent = available - LONG(available * 0.95);
  const LONG display = fivePercent < 4 ? available - 4 : LONG(available * 0.95);
  HDC dc = GetDC(dialog);
  // The width depends on the font, so the combo's own font is selected for measuring and the
  // previous one is put back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return size.cx <= display;
}

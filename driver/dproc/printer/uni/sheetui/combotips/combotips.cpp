// Drop-down lists: extended interface, selection restore and option tips.
#include "sheetui/combotips/combotips.h"

#include <vlmplat/commctrl.h>

#include <cstring>
#include <string>

#include "dialog_ids.h"
#include "stores/constraints/popup_context.h"
#include "stores/easyset/easyset.h"
#include "model/option_lists.h"
#include "uikit/numtext/numtext.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"

namespace {

// The list opened last and its selection at that moment.
LONG g_savedSelection = -1;
// Zero while no list is held open. SelectionRestore reads it together with g_savedSelection, and
// both must be set before another control's command closes the list.
WORD g_savedComboId = 0;

// Option tips of the open list.
HWND g_tipCombo;
UINT_PTR g_tipTimer;
// Null whenever no tip exists. PrepareTrackTip then makes a new window with its text already in
// it, so DestroyTip has to clear the handle.
HWND g_tipWindow;
// Selection seen at the previous timer tick. Opening a list does not reset it: closing destroyed
// the tip, so the next one is created with the right text whether or not the index changed.
LONG g_lastIndex = -1;

// Node and text share one allocation: `text` points just past the node, so a single LocalFree
// releases both.
struct TipNode {
  DWORD controlId;
  LONG value;
  LPWSTR text;
  TipNode* next;
};
TipNode* g_tips;

// Accepts a null handle, which is what WM_COMMAND carries in lParam when it comes from a menu or
// an accelerator.
bool IsCombo(HWND window) {
  WCHAR name[32] = {};
  return window && GetClassNameW(window, name, 32) > 0 && lstrcmpiW(name, u"COMBOBOX") == 0;
}

void DestroyTip() {
  if (g_tipWindow) DestroyWindow(g_tipWindow);
  g_tipWindow = nullptr;
}

// The open list of the drop-down combo (one list is open at a time), or null.
HWND OpenList() {
  // The drop-down part of a combo is a top-level window of class ComboLBox that stays hidden while
  // closed, so the search runs over the desktop's children and visibility picks out the open one.
  for (HWND list = FindWindowExW(nullptr, nullptr, u"ComboLBox", nullptr); list;
       list = FindWindowExW(nullptr, list, u"ComboLBox", nullptr))
    if (IsWindowVisible(list)) return list;
  return nullptr;
}

// Top of the item `index` of the open list (or below the combo).
LONG ItemTop(HWND combo, HWND list, LONG index, LONG* right) {
  RECT box{};
  GetWindowRect(list ? list : combo, &box);
  *right = box.right;
  LONG y = list ? box.top : box.bottom;
  // Counts from the first visible item, since the list may be scrolled. With top index 2, index 4
  // and 16 pixel items, the result is the list's top plus 32. An index above the first visible
  // item gives the list's top itself.
  const LONG top = LONG(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
  for (LONG i = top; i < index; ++i) y += LONG(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(i), 0));
  return y;
}

bool IsNt5OrLater() {
  OSVERSIONINFOW version{};
  // GetVersionExW fails unless the size is set beforehand. A failure makes this function and
  // IsNt4OrEarlier both return false.
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion >= 5;
}

// Not the negation of IsNt5OrLater: on a platform other than NT both are false, so FollowCursor
// still moves the pointer there while SelectionRestore skips its extra deselection.
bool IsNt4OrEarlier() {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  return GetVersionExW(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion <= 4;
}

// Older systems do not move the pointer with a keyboard selection in an
// open list: it is put on the selected item, so the list does not jump back
// to the item under the pointer.
void FollowCursor(HWND combo) {
  if (IsNt5OrLater() || !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) return;
  const LONG selection = LONG(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  const LONG top = LONG(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
  LONG sum = 0;
  for (LONG i = top; i < selection; ++i) sum += LONG(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(i), 0));
  LONG base;
  RECT box{};
  POINT cursor{};
  GetCursorPos(&cursor);
  if (HWND list = OpenList()) {
    GetWindowRect(list, &box);
    // A pointer outside the open list is left where the user put it.
    if (!PtInRect(&box, cursor)) return;
    base = box.top;
  } else {
    GetWindowRect(combo, &box);
    base = box.bottom;
  }
  // Lands a quarter of the way into the item, clear of its upper edge: with 16 pixel items, top
  // index 0 and selection 2, that is 32 + 4 = 36 pixels below the list's top. The horizontal
  // position is kept.
  const LONG height = LONG(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(selection), 0));
  SetCursorPos(cursor.x, base + sum + height / 4);
}

// The rows of the print type combo: its items hold these ids, whose values
// the option tips are registered under.
struct DuplexRow {
  const char* keyword;
  LONG id;
  LONG value;
};
constexpr DuplexRow kDuplexRows[] = {{"Simplex", 1, 1}, {"Duplex", 2, 2}, {"Booklet", 3, 3}, {"Booklet_Noreduction", 4, 4}};

// The option value a list item stands for: the lists hold option rows as
// their item data, the print type combo its duplex row id.
LONG ItemOptionValue(HWND combo, LONG index) {
  LRESULT data = SendMessageW(combo, CB_GETITEMDATA, WPARAM(index), 0);
  // Must come before the pointer cast below: this combo's item data are small row ids, not
  // addresses. CB_ERR matches no row and so gives -1 here as well.
  if (GetDlgCtrlID(combo) == ctl::kDoubleSidesList) return PrintTypeEntryValue(data);
  if (data == CB_ERR || data == 0) return -1;
  // The item data is dereferenced, so the option rows must outlive the list items that point to
  // them.
  return reinterpret_cast<const OptionRecord*>(data)->id;
}

// A tracking tooltip owned by the dialog with its one tool, not yet shown.
HWND CreateTrackTip(HWND dialog, TOOLINFOW* tool) {
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                             0, 0, dialog, nullptr, GetUiProcInst(), nullptr);
  if (!tip) return nullptr;
  // A maximum width turns on multi-line display; without it the tooltip would ignore line breaks
  // in the text.
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 1024);
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(tool));
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(tool));
  return tip;
}

// The tracking tip of a drop-down list with `text`: made on first use (as
// unchanged), or given the new text when the hovered item changed. FALSE when
// no tooltip can be made.
bool PrepareTrackTip(HWND* tip, HWND dialog, LPWSTR text, bool changed, TOOLINFOW* tool) {
  // Filled in on each call because the caller's later TTM_TRACKACTIVATE finds the tool by its
  // window and id. The id stays 0 from the caller's zeroed structure and has to match the one the
  // tool was added with.
  tool->cbSize = sizeof *tool;
  tool->uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool->hwnd = dialog;
  tool->lpszText = text;
  if (!*tip) return (*tip = CreateTrackTip(dialog, tool)) != nullptr;
  // The old tip is hidden before its text is replaced; the caller shows it again after setting the
  // new position.
  if (changed) {
    SendMessageW(*tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(tool));
    SendMessageW(*tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(tool));
  }
  return true;
}

// Cutting both values to 16 bits keeps a negative x, as on a monitor left of the primary one, from
// spilling into y: x = -1 and y = 2 give 0x0002FFFF.
LPARAM TrackPoint(LONG x, LONG y) { return LPARAM(DWORD(WORD(x)) | (DWORD(WORD(y)) << 16)); }

// Polls the open list's selection on each tick and makes the tip match it. A selection of -1, or
// an item with no text registered under its control id and option value, takes the tip away.
void CALLBACK OptionTipTimerProc(HWND dialog, UINT, UINT_PTR, DWORD) {
  // KillTimer does not remove a WM_TIMER already in the queue, so a tick can still arrive after
  // the list has closed.
  if (!g_tipCombo) return;
  const LONG selection = LONG(SendMessageW(g_tipCombo, CB_GETCURSEL, 0, 0));
  const bool changed = selection != g_lastIndex;
  g_lastIndex = selection;
  if (g_lastIndex < 0) return DestroyTip();
  const DWORD controlId = DWORD(GetDlgCtrlID(g_tipCombo));
  LPCWSTR found = OptionTip_Find(controlId, ItemOptionValue(g_tipCombo, g_lastIndex));
  if (!found || !found[0]) return DestroyTip();
  WCHAR text[4096];
  // Works on a local copy, so the registered text keeps its escapes for the next tick. Text beyond
  // 4095 units is cut.
  lstrcpynW(text, found, 4096);
  UnescapeNewlines(text);

  HWND list = OpenList();
  LONG x = 0;
  const LONG y = ItemTop(g_tipCombo, list, g_lastIndex, &x);
  TOOLINFOW tool{};
  if (!PrepareTrackTip(&g_tipWindow, dialog, text, changed, &tool)) return;
  // Positioned before it is activated, so the tip does not appear at the previous item's place
  // first.
  SendMessageW(g_tipWindow, TTM_TRACKPOSITION, 0, TrackPoint(x, y));
  SendMessageW(g_tipWindow, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void OptionTipStep(HWND dialog, WPARAM wParam, LPARAM lParam) {
  HWND combo = reinterpret_cast<HWND>(lParam);
  switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
      g_tipCombo = combo;
      // The control id doubles as the timer id, which lets CBN_CLOSEUP stop the timer with nothing
      // but the notification's wParam.
      g_tipTimer = SetTimer(dialog, LOWORD(wParam), 100, OptionTipTimerProc) ? LOWORD(wParam) : 0;
      break;
    case CBN_CLOSEUP:
      // Cleared first, so that a tick still in the queue finds no combo and does not bring the tip
      // back.
      g_tipCombo = nullptr;
      DestroyTip();
      KillTimer(dialog, LOWORD(wParam));
      g_tipTimer = 0;
      break;
    case CBN_SELCHANGE:
      FollowCursor(combo);
      break;
    default:
      break;
  }
}

void ExtendedInterface(HWND dialog) {
  // Visits direct children only, and only as they exist at WM_INITDIALOG. A combo created later
  // lacks the extended interface, and SelectionRestore then treats it like any other control.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const LONG style = LONG(GetWindowLongPtrW(child, GWL_STYLE));
    if (IsCombo(child) && (style & (CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST)))
      SendMessageW(child, CB_SETEXTENDEDUI, TRUE, 0);
  }
}

void SelectionRestore(HWND dialog, WPARAM wParam, LPARAM lParam) {
  HWND control = reinterpret_cast<HWND>(lParam);
  // The extended interface flag set by ExtendedInterface marks the combos whose selection is saved
  // and restored here.
  if (IsCombo(control) && SendMessageW(control, CB_GETEXTENDEDUI, 0, 0)) {
    switch (HIWORD(wParam)) {
      case CBN_DROPDOWN:
        g_savedSelection = LONG(SendMessageW(control, CB_GETCURSEL, 0, 0));
        g_savedComboId = LOWORD(wParam);
        break;
      case CBN_SELENDCANCEL:
        // Posted, so it wins over the combo's own handling of the cancel.
        if (g_savedSelection >= 0) PostMessageW(control, CB_SETCURSEL, WPARAM(g_savedSelection), 0);
        // Spent by the posted restore; a later command from another control must not apply it
        // again.
        g_savedSelection = -1;
        break;
      case CBN_SELENDOK:
        ComboSelectionEnded();
        break;
      case CBN_CLOSEUP:
        // The selection is kept, so a CBN_SELENDCANCEL that arrives after the close can still
        // restore it. The zero id alone stops the path for other controls.
        g_savedComboId = 0;
        break;
      default:
        break;
    }
    // Extended combos stop here whichever list is open. What follows serves other senders, such as
    // buttons and menu commands.
    return;
  }
  // Another control used while a list is open closes it with its old selection.
  if (g_savedComboId && g_savedComboId != LOWORD(wParam) && g_savedSelection >= 0) {
    // Copied and cleared before any message is sent: closing the list sends its notifications
    // straight back into this function, which must not find the saved state and restore a second
    // time.
    const WORD comboId = g_savedComboId;
    const LONG selection = g_savedSelection;
    g_savedComboId = 0;
    g_savedSelection = -1;
    HWND combo = GetDlgItem(dialog, comboId);
    if (combo) {
      if (IsNt4OrEarlier()) SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0);
      SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
      // Set after the close, so the item hovered at that moment does not remain selected. A list
      // opened on item 0 and hovered at item 2 ends on item 0.
      SendMessageW(combo, CB_SETCURSEL, WPARAM(selection), 0);
    }
  }
}

}  // namespace

LONG PrintTypeEntryValue(LRESULT itemData) {
  // Ids and values coincide in the table, yet the lookup is still needed: data that names no row,
  // CB_ERR included, has to become -1.
  for (const DuplexRow& row : kDuplexRows)
    if (row.id == itemData) return row.value;
  return -1;
}

// With -1 stored, neither a cancel nor another control's command restores anything, even though
// g_savedComboId may still name the open list.
void ComboSelectionEnded() { g_savedSelection = -1; }

void CommonDlgPreProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The message is tested first because lParam holds a window handle for WM_COMMAND but something
  // else for other messages. Option tips work for combos with or without the extended interface.
  if (message == WM_COMMAND && IsCombo(reinterpret_cast<HWND>(lParam))) OptionTipStep(dialog, wParam, lParam);
  if (message == WM_INITDIALOG) ExtendedInterface(dialog);
  if (message == WM_COMMAND) SelectionRestore(dialog, wParam, lParam);
}

LPWSTR OptionTip_Add(DWORD controlId, LONG optionValue, DWORD length) {
  // The extra unit is for the terminator: a length of 20 reserves 21 units behind the node.
  const SIZE_T bytes = sizeof(TipNode) + (SIZE_T(length) + 1) * sizeof(WCHAR);
  auto* node = static_cast<TipNode*>(LocalAlloc(LPTR, bytes));
  if (!node) return nullptr;
  node->controlId = controlId;
  node->value = optionValue;
  node->text = reinterpret_cast<LPWSTR>(node + 1);
  // Linked in before the caller has written the text. Until then the zeroed buffer reads as an
  // empty string, which OptionTipTimerProc treats as no tip.
  node->next = g_tips;
  g_tips = node;
  return node->text;
}

// Returns the first match. As new nodes go to the front, a second tip for the same control and
// value hides the older one.
LPCWSTR OptionTip_Find(DWORD controlId, LONG optionValue) {
  for (TipNode* node = g_tips; node; node = node->next)
    if (node->controlId == controlId && node->value == optionValue) return node->text;
  return nullptr;
}

// Ends the life of every buffer handed out by OptionTip_Add and OptionTip_Find.
void OptionTip_FreeAll() {
  while (g_tips) {
    TipNode* next = g_tips->next;
    LocalFree(g_tips);
    g_tips = next;
  }
}

HWND OptionTip_Window() { return g_tipWindow; }

BOOL CbListTip_TextFits(HWND dialog, HWND combo, HWND list, LPCWSTR text) {
  // Missing input counts as fitting, so TrackListTip shows nothing for it. The same goes for a
  // combo without a margin below.
  if (!combo || !IsWindowVisible(combo) || !text || !list) return TRUE;
  LONG margin;
  switch (GetDlgCtrlID(combo)) {
    case ctl::kFoldMode: margin = LOWORD(GetDialogBaseUnits()) + 32; break;
    case ctl::kOutputOrder: case ctl::kOutTray: margin = 20; break;
    case ctl::kWmkFont: case ctl::kAuthServerList: margin = 0; break;  // 1350 is ctl::kCPFontList too
    default: return TRUE;
  }
  // Without a scroll bar its width is given back to the text: with a 17 pixel bar the allowance
  // drops from 23 to 6.
  const LONG allowance = (GetWindowLongPtrW(list, GWL_STYLE) & WS_VSCROLL) ? 23 : 23 - GetSystemMetrics(SM_CXVSCROLL);
  RECT box{};
  GetWindowRect(list, &box);
  const LONG available = (box.right - box.left) - allowance - margin;
  const LONG fivePercent = available - LONG(available * 0.95);
  // A list 200 wide with a scroll bar and margin 20 leaves 157; 95 percent is 149, which takes off
  // 8, so 149 is used. With 50 left, 95 percent is 47 and takes off only 3, so the fixed 4 applies
  // and gives 46.
  const LONG display = fivePercent < 4 ? available - 4 : LONG(available * 0.95);
  HDC dc = GetDC(dialog);
  // Measured in the combo's own font, as the device context's default font would give a different
  // width.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return size.cx <= display;
}

// ---- list tooltips ----------------------------------------------------------------------------
namespace {

CbListTipBlock* BlockOf(UIWorkAreaNative* work) {
  return work ? static_cast<CbListTipBlock*>(work->pCbListTip) : nullptr;
}

// Null when the combo has no parent or, in mode 0, when its dialog has no page or just a
// placeholder one.
UIWorkAreaNative* WorkAreaOfCombo(HWND combo, int mode) {
  HWND dialog = GetParent(combo);
  if (!dialog) return nullptr;
  if (mode == 1) {
    // A print-time popup's user slot keeps the context it was opened with;
    // the work area is that context's owner (a work area's head).
    void* slot = reinterpret_cast<void*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (const PopupContext* context = PopupCtx_FromHandle(slot, 0))
      return static_cast<UIWorkAreaNative*>(PopupCtx_GetOwner(context, POPUP_OWNER_WORK_AREA));
    return static_cast<UIWorkAreaNative*>(slot);
  }
  PROPSHEETPAGEW* page = Sheet_FromWindow(dialog);
  return page && !Sheet_IsPlaceholder(page) ? Sheet_GetWorkAreaNative(page) : nullptr;
}

// Shows the full text of the selected item beside the open list when it does
// not fit, and hides it otherwise.
void TrackListTip(HWND combo, HWND list, HWND tip) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = combo;
  // The height of item 0 stands for every row, so the position below is right for lists with rows
  // of equal height.
  const LONG height = LONG(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
  const LONG top = LONG(SendMessageW(combo, CB_GETTOPINDEX, 0, 0));
  const LONG selection = LONG(SendMessageW(combo, CB_GETCURSEL, 0, 0));
  RECT box{}, open{};
  GetWindowRect(combo, &box);
  GetWindowRect(list, &open);
  const LONG x = GetDlgCtrlID(combo) == ctl::kAuthServerList ? box.left + 18 : box.right;
  // The list counts as open when it reaches past the combo, either below it or, when it drops
  // upwards, above it.
  if (selection >= 0 && (open.bottom > box.bottom || open.top < box.top)) {
    const LONG y = open.top + (selection - top) * height;
    // Limits the tip to rows wholly inside the list. With top 100, bottom 180, 16 pixel rows and
    // first visible item 2, item 4 lies at 132 and passes; the last position accepted is 164.
    if (y >= 0 && y >= open.top && y <= open.bottom - height) {
      // Hidden before measuring, so the tip stays away if the text fits or its length cannot be
      // read.
      SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
      // The item's own length decides the buffer: a long item is never cut
      // into a text that would then seem to fit.
      const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(selection), 0);
      if (length == CB_ERR) return;
      std::u16string text(size_t(length) + 1, u'\0');
      SendMessageW(combo, CB_GETLBTEXT, WPARAM(selection), reinterpret_cast<LPARAM>(text.data()));
      if (!CbListTip_TextFits(GetParent(combo), combo, list, text.c_str())) {
        tool.lpszText = text.data();
        SendMessageW(tip, TTM_TRACKPOSITION, 0, TrackPoint(x, y));
        SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
        // Raises the tip above the open list, itself a topmost window, without activating it and
        // so without taking the focus from the combo.
        SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      return;
    }
  }
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

LRESULT ListTipProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam, int mode) {
  CbListTipBlock* block = BlockOf(WorkAreaOfCombo(combo, mode));
  if (!block) return 0;
  WNDPROC previous = nullptr;
  const LONG id = GetDlgCtrlID(combo);
  // Runs up to the closing slot with id -1, which CbListTip_Alloc must have written. Free slots
  // hold 0.
  for (CbListTipSlot* slot = block->slots; slot->controlId != -1; ++slot)
    if (slot->controlId == id) previous = slot->previous;
  if (!previous) return 0;
  // The list sends this to its combo each time it is about to be drawn, with its own handle in
  // lParam. A hover redraws items, which makes the message a usable moment to update the tip.
  if (message == WM_CTLCOLORLISTBOX) {
    if (!block->tooltip) {
      block->tooltip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, combo, nullptr,
                                       reinterpret_cast<HINSTANCE>(GetDlgResInst()), nullptr);
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE | TTF_TRANSPARENT;
      tool.hwnd = combo;
      if (block->tooltip) SendMessageW(block->tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    if (block->tooltip) TrackListTip(combo, reinterpret_cast<HWND>(lParam), block->tooltip);
  }
  // The saved procedure has to go through CallWindowProcW, since SetWindowLongPtrW may return a
  // handle to a procedure instead of a callable address.
  return CallWindowProcW(previous, combo, message, wParam, lParam);
}

// A window procedure has no parameter for the mode, so each mode gets its own entry point.
LRESULT CALLBACK ListTipProcMode0(HWND h, UINT m, WPARAM w, LPARAM l) { return ListTipProc(h, m, w, l, 0); }
LRESULT CALLBACK ListTipProcMode1(HWND h, UINT m, WPARAM w, LPARAM l) { return ListTipProc(h, m, w, l, 1); }

}  // namespace

BOOL CbListTip_Alloc(UIWorkAreaNative* work, HWND dialog, DWORD count) {
  if (!work) return FALSE;
  // Combos still subclassed through an old block get their procedures back first; dropping that
  // block would lose them.
  if (work->pCbListTip) CbListTip_Unsubclass(work, dialog);
  // The block type already contains one slot, so adding `count` leaves room for the closing one: a
  // count of 1 gives slot 0 for use and slot 1 as the end. GPTR zeroes the memory, which marks the
  // others free.
  const SIZE_T bytes = sizeof(CbListTipBlock) + SIZE_T(count) * sizeof(CbListTipSlot);
  auto* block = static_cast<CbListTipBlock*>(GlobalAlloc(GPTR, bytes));
  if (!block) return FALSE;
  block->slotCount = count;
  block->slots[count].controlId = -1;
  work->pCbListTip = block;
  return TRUE;
}

BOOL CbListTip_Subclass(UIWorkAreaNative* work, HWND dialog, int comboId, int mode) {
  CbListTipBlock* block = BlockOf(work);
  HWND combo = dialog ? GetDlgItem(dialog, comboId) : nullptr;
  if (!block || !combo) return FALSE;
  for (DWORD i = 0; i < block->slotCount; ++i) {
    CbListTipSlot& slot = block->slots[i];
    // Slots are taken in order and not released one by one; they become free again with a new
    // block from CbListTip_Alloc.
    if (slot.controlId != 0) continue;
    slot.controlId = comboId;
    slot.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mode == 1 ? ListTipProcMode1 : ListTipProcMode0)));
    return TRUE;
  }
  return FALSE;
}

void CbListTip_DestroyTip(UIWorkAreaNative* work) {
  CbListTipBlock* block = BlockOf(work);
  if (!block) return;
  // The window may already be gone, because an owned tooltip is destroyed along with its owner.
  if (block->tooltip && IsWindow(block->tooltip)) DestroyWindow(block->tooltip);
  block->tooltip = nullptr;
}

void CbListTip_Unsubclass(UIWorkAreaNative* work, HWND dialog) {
  CbListTipBlock* block = BlockOf(work);
  if (!block) return;
  CbListTip_DestroyTip(work);
  // Procedures go back before the block is freed, because ListTipProc looks up its block and the
  // previous procedure on each message. Without a dialog nothing can be put back, but the block is
  // still freed.
  for (DWORD i = 0; i < block->slotCount; ++i) {
    const CbListTipSlot& slot = block->slots[i];
    HWND combo = slot.controlId > 0 && dialog ? GetDlgItem(dialog, slot.controlId) : nullptr;
    if (combo && slot.previous) SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(slot.previous));
  }
  GlobalFree(block);
  work->pCbListTip = nullptr;
}

void CbListTip_Reset(UIWorkAreaNative* work) {
  if (work) work->pCbListTip = nullptr;
}

// The page variants look up the page's work area and pass it on. A null page gives FALSE or does
// nothing.
BOOL CbListTip_SheetAlloc(const PROPSHEETPAGEW* page, HWND dialog, DWORD count) {
  return page ? CbListTip_Alloc(Sheet_GetWorkAreaNative(page), dialog, count) : FALSE;
}
BOOL CbListTip_SheetSubclass(const PROPSHEETPAGEW* page, HWND dialog, int comboId) {
  return page ? CbListTip_Subclass(Sheet_GetWorkAreaNative(page), dialog, comboId, 0) : FALSE;
}
void CbListTip_SheetUnsubclass(const PROPSHEETPAGEW* page, HWND dialog) {
  if (page) CbListTip_Unsubclass(Sheet_GetWorkAreaNative(page), dialog);
}
void CbListTip_SheetDestroyTip(const PROPSHEETPAGEW* page) {
  if (page) CbListTip_DestroyTip(Sheet_GetWorkAreaNative(page));
}
void CbListTip_SheetReset(const PROPSHEETPAGEW* page) {
  if (page) CbListTip_Reset(Sheet_GetWorkAreaNative(page));
}

// ---- favourites combo tips --------------------------------------------------------------------

void ComboTip_OnNotify(ComboTip* tip, HWND dialog, WPARAM wParam) {
  if (!tip || !dialog) return;
  HWND combo = GetDlgItem(dialog, LOWORD(wParam));
  switch (HIWORD(wParam)) {
    case CBN_DROPDOWN:
      // No item has this index, so the first tick that finds a selection counts as a change.
      tip->lastIndex = -1;
      tip->combo = combo;
      tip->dialog = dialog;
    {
      // A window's timer is known by the id it was given, not by what
      // SetTimer returns for it.
      const UINT_PTR id = UINT_PTR(LOWORD(wParam)) + GetTickCount();
      // Adding the tick count keeps this timer apart from the option tip timer, which
      // CommonDlgPreProc may have set on the same dialog under the plain control id; SetTimer with
      // an equal id would replace that one.
      tip->timer = SetTimer(dialog, id, 100, ComboTip_TimerProc) ? id : 0;
    }
      break;
    case CBN_CLOSEUP:
      tip->combo = nullptr;
      if (tip->tooltip && IsWindow(tip->tooltip)) DestroyWindow(tip->tooltip);
      tip->tooltip = nullptr;
      if (tip->timer) KillTimer(dialog, tip->timer);
      tip->dialog = nullptr;
      tip->timer = 0;
      break;
    case CBN_SELCHANGE:
      if (combo) FollowCursor(combo);
      break;
    default:
      break;
  }
}

// The callback receives no pointer to its ComboTip, so it goes from the dialog to the page, its
// work area and the favourites list. If a link is missing, the tick does nothing.
void CALLBACK ComboTip_TimerProc(HWND dialog, UINT, UINT_PTR timer, DWORD) {
  PROPSHEETPAGEW* page = Sheet_FromWindow(dialog);
  UIWorkAreaNative* work = page && !Sheet_IsPlaceholder(page) ? Sheet_GetWorkAreaNative(page) : nullptr;
  auto* favourites = work ? static_cast<EasySetList*>(work->pEasySetList) : nullptr;
  if (!favourites) return;
  ComboTip& tip = *EasySet_GetComboTip(favourites);
  // Drops ticks of an earlier timer that were still queued when the list closed or was opened
  // again.
  if (tip.timer != timer || !tip.combo) return;
  const LONG selection = LONG(SendMessageW(tip.combo, CB_GETCURSEL, 0, 0));
  const bool changed = selection != tip.lastIndex;
  tip.lastIndex = selection;
  LPWSTR text = nullptr;
  // Tips are keyed by the item's position in the combo, not by its item data as the option tips
  // are.
  for (ComboTipNode* node = tip.head; node && selection >= 0; node = node->next)
    if (node->index == selection) {
      text = node->text;
      break;
    }
  if (!text || !text[0]) {
    if (tip.tooltip && IsWindow(tip.tooltip)) DestroyWindow(tip.tooltip);
    tip.tooltip = nullptr;
    return;
  }
  HWND list = OpenList();
  LONG x = 0;
  const LONG y = ItemTop(tip.combo, list, selection, &x);
  const LONG itemBottom = y + LONG(SendMessageW(tip.combo, CB_GETITEMHEIGHT, WPARAM(selection), 0));
  RECT box{};
  // Without an open list, y starts at the combo's bottom edge, so the item's bottom lies beyond
  // this box and the tip stays hidden.
  GetWindowRect(list ? list : tip.combo, &box);
  TOOLINFOW tool{};
  if (!PrepareTrackTip(&tip.tooltip, dialog, text, changed, &tool)) return;
  // Shown only while the item lies wholly inside the list.
  const bool inside = itemBottom <= box.bottom && selection >= LONG(SendMessageW(tip.combo, CB_GETTOPINDEX, 0, 0));
  if (inside) SendMessageW(tip.tooltip, TTM_TRACKPOSITION, 0, TrackPoint(x, y));
  // Also hides a tip shown earlier once its item is scrolled out. In a list from 100 to 148 with
  // 16 pixel rows, the third visible row ends at 148 and is shown, while a fourth would end at 164
  // and is not.
  SendMessageW(tip.tooltip, TTM_TRACKACTIVATE, inside, reinterpret_cast<LPARAM>(&tool));
}

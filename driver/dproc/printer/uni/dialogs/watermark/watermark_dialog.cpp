// Watermark Setting: the list of the sheet's watermarks (each item owns a
// copy of its record and its shared flag), the working copy of the current
// item in the settings' WmkInfo, and the commit that checks the working copy
// before another item becomes current.
#include "dialogs/watermark/watermark_dialog.h"

#include <dialog_ids.h>

#include <cstring>
#include <new>
#include <vector>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/popupkit/popup_def.h"
#include "sheetui/watermarkui/watermark_fit.h"
#include "sheetui/watermarkui/watermark_sheet.h"
#include "stores/dispstr/dispstr.h"
#include "stores/easyset/tab_strip.h"
#include "stores/localize/builders.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/sheet/sheet.h"
#include "stores/sheetcache/sheet_lists.h"
#include "state/state.h"
#include "stores/inputrules/inputrules.h"
#include "stores/uiquery/ui_query.h"
#include "stores/watermark/watermark_store.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr WORD kDialogId = tpl::kWatermark;
// Posted, not sent, so that the list box finishes its own click or draw before the switch commits
// and reloads items. A second post for the same item does nothing, because SwitchToSelected
// returns when the selection is already current.
constexpr UINT kSwitchToSelected = WM_USER + 512;
constexpr DWORD kSharedFlag = 0x20, kPersonalFlag = 0x40;
constexpr LONG kMinSize = kWatermarkMinSize, kMaxSize = kWatermarkMaxSize, kMinAngle = kWatermarkMinAngle,
               kMaxAngle = kWatermarkMaxAngle, kMinPos = kWatermarkMinPos, kMaxPos = kWatermarkMaxPos;
// The texts that say which list has no choice: "Choose a font / style /
// frame for the watermark."
constexpr LONG kNoFontText = 170, kNoStyleText = 171, kNoFrameText = 172;
// Buffers that take a whole record field are declared one unit larger than these, so that a field
// filled to its end is still terminated.
constexpr DWORD kNameUnits = 32, kTextUnits = 129;

// State of one open dialog, held by the popup kit. `d` stays null until OnInit has accepted the
// sheet, and CtxOf reports no state until then.
struct Ctx {
  const PROPSHEETPAGEW* page = nullptr;
  OEMDEV* d = nullptr;
  // Mirrors the current item's shared flag as one of the two flag values. The code compares it for
  // equality with kSharedFlag, so the two are not to be combined.
  DWORD wmkShareFlags = 0;
  bool mayShare = false;
  // Set by NewAdd so that LoadItem accepts an item whose list text is still empty; cleared before
  // a commit and on delete.
  bool adding = false;
  // SetDlgItemTextW raises EN_CHANGE before it returns, so the typing handlers test this flag and
  // leave at once while it is set.
  bool filling = false;  // the dialog writes its own controls
  bool editable = true;
  HWND infoTips = nullptr;  // the tooltips of the two information icons
};

// The two information icons beside the name and the text: each always shown,
// in its own bitmap pair, with its own tooltip text.
struct InfoIcon {
  int id;
  WORD image, mask;
  LONG tip;  // "ToolChipStr" slot
};
constexpr InfoIcon kInfoIcons[] = {{ctl::kWmkInfoIcon1, 405, 406, 180}, {ctl::kWmkInfoIcon2, 200, 201, 181}};

// The dialog's state, once it has opened on a sheet's settings.
Ctx* CtxOf(HWND dialog) {
  Ctx* c = PopupKit_State<Ctx>(dialog);
  return c && c->d ? c : nullptr;
}

HWND List(HWND dialog) { return GetDlgItem(dialog, ctl::kWmkList); }
// An error result is negative and counts as an empty list.
DWORD Count(HWND dialog) {
  const LRESULT n = SendMessageW(List(dialog), LB_GETCOUNT, 0, 0);
  return n > 0 ? DWORD(n) : 0;
}
// The pointer still belongs to the list item; Delete and FreeItems are the places that free it.
WatermarkItem* ItemAt(HWND dialog, DWORD index) {
  const LRESULT data = SendMessageW(List(dialog), LB_GETITEMDATA, index, 0);
  return data == LB_ERR || data == 0 ? nullptr : reinterpret_cast<WatermarkItem*>(data);
}
// Skips list items without a record. CommitAndSwitch uses the vector's indices as list indices,
// which holds as long as each list item carries its record.
std::vector<WatermarkItem*> Items(HWND dialog) {
  std::vector<WatermarkItem*> items;
  for (DWORD i = 0; i < Count(dialog); ++i)
    if (WatermarkItem* item = ItemAt(dialog, i)) items.push_back(item);
  return items;
}
LONG Selected(HWND dialog) { return LONG(SendMessageW(List(dialog), LB_GETCURSEL, 0, 0)); }

// The text of a list item (the name the user sees, typed or stored).
void ItemText(HWND dialog, DWORD index, WCHAR (&out)[64]) {
  std::memset(out, 0, sizeof out);
  // LB_GETTEXT takes no buffer size, so the length is checked first; it excludes the terminator,
  // hence at most 63. A longer text reads as empty.
  const LRESULT length = SendMessageW(List(dialog), LB_GETTEXTLEN, index, 0);
  if (length > 0 && length < 64) SendMessageW(List(dialog), LB_GETTEXT, index, reinterpret_cast<LPARAM>(out));
}

void InsertItem(HWND dialog, DWORD index, LPCWSTR text, WatermarkItem* item) {
  // LB_INSERTSTRING keeps the requested place even in a sorted list box; the place matters because
  // the list order becomes the stored order.
  const LRESULT at = SendMessageW(List(dialog), LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendMessageW(List(dialog), LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(item));
}

void RecordName(const WatermarkRecord& r, WCHAR (&out)[kNameUnits + 1]) {
  std::memset(out, 0, sizeof out);
  std::memcpy(out, r.szWmkTitle, sizeof r.szWmkTitle);
}

void Counts(HWND dialog, DWORD* shared, DWORD* personal) {
  *shared = *personal = 0;
  // Counted from the items on each call, so the totals follow a change of an item's shared flag
  // without further bookkeeping.
  for (WatermarkItem* item : Items(dialog)) ++*(item->shared ? shared : personal);
}

void MarkChanged(HWND dialog, Ctx& c) {
  SendMessageW(GetParent(dialog), PSM_CHANGED, 0, 0);
  EasySet_MarkChanged(dialog, c.d);
}

// Callers that can undo their change hand the result to Judge or ConstraintRefused; NewAdd,
// Delete, Default and OnInit run the rules and drop it.
LONG Constraints(HWND dialog, int control) { return DoConstraints(0, dialog, dialog, DWORD(control), -1, 0); }

WatermarkRecord NewTemplate() {
  WatermarkRecord r;
  std::memcpy(&r, &NewWatermarkTemplate(), sizeof r);
  return r;
}

// ---- showing the working copy ----------------------------------------------------------------

void SetNumber(HWND dialog, Ctx& c, int id, LONG value) {
  // Keeps OnNumberTyped from taking the dialog's own write for typing. The flag is cleared at the
  // end, not restored, so a caller must not rely on its own `filling` span reaching past this
  // call; ShowValues ends its span first.
  c.filling = true;
  WCHAR text[16];
  wsprintfW(text, u"%d", int(value));
  SetDlgItemTextW(dialog, id, text);
  c.filling = false;
}

void SelectFace(HWND dialog, const WatermarkRecord& r) {
  WCHAR face[33] = {};
  std::memcpy(face, r.szFontName, sizeof r.szFontName);
  // The search from -1 covers the whole list and matches the full face name without regard to
  // case.
  const LRESULT at = SendDlgItemMessageW(dialog, ctl::kWmkFont, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(face));
  // A face the list lacks clears the selection, and FieldsValid then refuses the commit with the
  // font message until one is chosen.
  SendDlgItemMessageW(dialog, ctl::kWmkFont, CB_SETCURSEL, at >= 0 ? WPARAM(at) : WPARAM(-1), 0);
}

void RefreshPreview(HWND dialog, Ctx& c) {
  // The drawing is recomputed before the control is invalidated, since the later WM_DRAWITEM draws
  // what WatermarkSheet_Drawing holds.
  WatermarkSheet_Refresh(c.page, *c.d, c.d->WmkInfo);
  InvalidateWindow(GetDlgItem(dialog, ctl::kWmkPreview));
}

void ShowValues(HWND dialog, Ctx& c) {
  // One-way: the controls are written from the working copy and nothing is read back. The number
  // edits go through SetNumber, which handles `filling` itself.
  const WatermarkRecord& r = c.d->WmkInfo;
  WCHAR name[kNameUnits + 1];
  RecordName(r, name);
  WCHAR text[kTextUnits + 1] = {};
  std::memcpy(text, r.szWmkStr, sizeof r.szWmkStr);
  c.filling = true;
  // A name being typed is shown as typed: the list item holds it.
  if (Count(dialog) && c.d->wWmkListPos < Count(dialog)) {
    WCHAR typed[64];
    ItemText(dialog, c.d->wWmkListPos, typed);
    SetDlgItemTextW(dialog, ctl::kWmkName, typed);
  } else {
    // With no list item to hold a typed name, the title in the working copy is shown.
    SetDlgItemTextW(dialog, ctl::kWmkName, name);
  }
  SetDlgItemTextW(dialog, ctl::kWmkText, text);
  c.filling = false;
  SetNumber(dialog, c, ctl::kWmkX, r.ptWmkPos.x);
  SetNumber(dialog, c, ctl::kWmkY, r.ptWmkPos.y);
  SetNumber(dialog, c, ctl::kWmkAngle, r.nAngle);
  SetNumber(dialog, c, ctl::kWmkSize, r.wSize);
  SendDlgItemMessageW(dialog, ctl::kWmkXBar, TBM_SETPOS, TRUE, r.ptWmkPos.x);
  // A vertical slider grows downwards while the position grows upwards, so the sign is turned: y =
  // 50 sets the slider to -50. OnScroll, OnNumberTyped and OnNotify turn it the same way.
  SendDlgItemMessageW(dialog, ctl::kWmkYBar, TBM_SETPOS, TRUE, -r.ptWmkPos.y);
  // Density is the reverse of brightness: black (0) gives 255 and a grey of 192 gives 63. One
  // channel is enough because OnScroll writes all three alike.
  SendDlgItemMessageW(dialog, ctl::kWmkDensity, TBM_SETPOS, TRUE, 255 - LONG(GetRValue(r.crColor)));
  SelectFace(dialog, r);
  PageKit_SelectId(dialog, ctl::kWmkStyle, r.nStyle);
  PageKit_SelectId(dialog, ctl::kWmkFrame, r.wFrame);
  PageKit_SetCheck(dialog, ctl::kWmkTransparent, r.bBkGrnd != 0);
  PageKit_SetCheck(dialog, ctl::kWmkFirstPageOnly, r.bFstPg != 0);
  PageKit_SetCheck(dialog, ctl::kWmkRepeat, r.bMultiStamp != 0);
  PageKit_SetCheck(dialog, ctl::kWmkSharing, c.wmkShareFlags == kSharedFlag);
  InvalidateWindow(GetDlgItem(dialog, ctl::kWmkSwatch));
  RefreshPreview(dialog, c);
}

// ---- enable rules ----------------------------------------------------------------------------

constexpr int kEditing[] = {ctl::kWmkName,      ctl::kWmkText,         ctl::kWmkFont,   ctl::kWmkStyle,
                            ctl::kWmkColor,     ctl::kWmkDensity,      ctl::kWmkSize,   ctl::kWmkSizeSpin,
                            ctl::kWmkFrame,     ctl::kWmkTransparent,  ctl::kWmkFirstPageOnly, ctl::kWmkRepeat,
                            ctl::kWmkXBar,      ctl::kWmkYBar,         ctl::kWmkX,      ctl::kWmkXSpin,
                            ctl::kWmkY,         ctl::kWmkYSpin,        ctl::kWmkCenter, ctl::kWmkAngle,
                            ctl::kWmkAngleSpin, ctl::kDefaultButton};

void Enable(HWND dialog, int id, bool on) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return;
  // A control that loses its enabled state with the focus passes the focus on.
  if (!on && GetFocus() == item) {
    EnableWindow(item, FALSE);
    // The Down button looks backwards for the next tab stop, the others forwards.
    if (HWND next = GetNextDlgTabItem(dialog, item, id == ctl::kWmkDown)) SetFocus(next);
    return;
  }
  EnableWindow(item, on ? TRUE : FALSE);
}

void UpdateStates(HWND dialog, Ctx& c) {
  // Collects the facts about the list and leaves the rules to WatermarkDlgEnables, which touches
  // no window. Call this after a change to the items, the position or the sharing flag, because
  // the buttons depend on all three.
  WatermarkListState s{};
  s.empty = Count(dialog) == 0;
  s.mayShare = c.mayShare;
  s.current = c.wmkShareFlags == kSharedFlag;
  // A key marks a built-in only on a shared item; a personal item with a key is treated like any
  // other.
  s.builtIn = s.current && c.d->WmkInfo.szKey[0] != 0;
  Counts(dialog, &s.shared, &s.personal);
  s.position = c.d->wWmkListPos;
  const WatermarkEnables e = WatermarkDlgEnables(s);
  // A sheet that may not be edited overrides the rules and disables the list as well, so the
  // current item cannot change.
  if (!c.editable) {
    for (int id : kEditing) Enable(dialog, id, false);
    for (int id : {ctl::kWmkSharing, ctl::kWmkNewAdd, ctl::kWmkDelete, ctl::kWmkUp, ctl::kWmkDown, ctl::kWmkList})
      Enable(dialog, id, false);
    return;
  }
  for (int id : kEditing) Enable(dialog, id, e.editing);
  Enable(dialog, ctl::kWmkDelete, e.editing && e.remove);
  Enable(dialog, ctl::kWmkSharing, e.sharing);
  PageKit_SetCheck(dialog, ctl::kWmkSharing, s.current);
  Enable(dialog, ctl::kWmkNewAdd, e.newAdd);
  Enable(dialog, ctl::kWmkUp, e.up);
  Enable(dialog, ctl::kWmkDown, e.down);
}

// ---- items -----------------------------------------------------------------------------------

// The item at wWmkListPos becomes the working copy (see the commit for the
// way back).
void LoadItem(HWND dialog, Ctx& c) {
  const DWORD n = Count(dialog);
  // A position past the end of the list falls back to the first item, and because that alters the
  // settings it is reported as a change.
  if (n && c.d->wWmkListPos >= n) {
    c.d->wWmkListPos = 0;
    MarkChanged(dialog, c);
  }
  WatermarkItem* item = n ? ItemAt(dialog, c.d->wWmkListPos) : nullptr;
  if (!item) return;
  WCHAR typed[64];
  ItemText(dialog, c.d->wWmkListPos, typed);
  // An item with an empty list text is copied only while adding; otherwise the working copy stays
  // as it is. The sharing flag and the selection below follow the item in either case.
  if (std::memcmp(&item->record, &c.d->WmkInfo, sizeof(WatermarkRecord)) != 0 && (typed[0] || c.adding))
    std::memcpy(&c.d->WmkInfo, &item->record, sizeof(WatermarkRecord));
  c.wmkShareFlags = item->shared ? kSharedFlag : kPersonalFlag;
  // LB_SETCURSEL sends no LBN_SELCHANGE, so setting the selection here does not start another
  // switch.
  SendMessageW(List(dialog), LB_SETCURSEL, c.d->wWmkListPos, 0);
}

// Reads the whole edit as a decimal number. *ok stays false, with 0 returned, for an empty edit, a
// lone minus, a foreign character or too many digits; callers must test it, since 0 is also a
// valid value.
LONG EditNumber(HWND dialog, int id, bool* ok) {
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, id, text, 16);
  *ok = false;
  if (!text[0]) return 0;
  LONG value = 0;
  int i = text[0] == u'-' ? 1 : 0;
  if (!text[i]) return 0;
  for (; text[i]; ++i) {
    // The bound is tested before the multiplication, so the value can reach at most 100000 * 10 +
    // 9, far inside a LONG. For "-45" the loop builds 4, then 45, and the sign is applied at the
    // return.
    if (text[i] < u'0' || text[i] > u'9' || value > 100000) return 0;
    value = value * 10 + (text[i] - u'0');
  }
  *ok = true;
  return text[0] == u'-' ? -value : value;
}

bool InRange(HWND dialog, int id, LONG lo, LONG hi) {
  bool ok = false;
  const LONG v = EditNumber(dialog, id, &ok);
  // An edit that does not parse counts as out of range, so it gets the same message.
  return ok && v >= lo && v <= hi;
}

bool Fail(HWND dialog, int focus, LONG textSlot, LONG extraSlot, LONG lo = 0, LONG hi = 0) {
  // The box is modal, so the focus is set after the user has closed it. The constant false result
  // lets a check report and leave in one return statement.
  PoolMessageBox(dialog, 1, textSlot, extraSlot, MB_OK | MB_ICONWARNING, lo, hi);
  SetFocus(GetDlgItem(dialog, focus));
  return false;
}

// Every field of the working copy, in the order the user reads them.
bool FieldsValid(HWND dialog) {
  // Looks at the controls and not at the record: OnNumberTyped keeps a number that is out of range
  // out of the record, so the record alone would still look valid while the edit shows something
  // else.
  if (GetWindowTextLengthW(GetDlgItem(dialog, ctl::kWmkText)) == 0) return Fail(dialog, ctl::kWmkText, 3, 141);
  if (SendDlgItemMessageW(dialog, ctl::kWmkFont, CB_GETCURSEL, 0, 0) < 0) return Fail(dialog, ctl::kWmkFont, kNoFontText, 0);
  if (!InRange(dialog, ctl::kWmkSize, kMinSize, kMaxSize))
    return Fail(dialog, ctl::kWmkSize, 2, 70, kMinSize, kMaxSize);
  if (SendDlgItemMessageW(dialog, ctl::kWmkStyle, CB_GETCURSEL, 0, 0) < 0) return Fail(dialog, ctl::kWmkStyle, kNoStyleText, 0);
  if (!InRange(dialog, ctl::kWmkAngle, kMinAngle, kMaxAngle))
    return Fail(dialog, ctl::kWmkAngle, 2, 71, kMinAngle, kMaxAngle);
  if (SendDlgItemMessageW(dialog, ctl::kWmkFrame, CB_GETCURSEL, 0, 0) < 0) return Fail(dialog, ctl::kWmkFrame, kNoFrameText, 0);
  if (!InRange(dialog, ctl::kWmkX, kMinPos, kMaxPos)) return Fail(dialog, ctl::kWmkX, 2, 72, kMinPos, kMaxPos);
  if (!InRange(dialog, ctl::kWmkY, kMinPos, kMaxPos)) return Fail(dialog, ctl::kWmkY, 2, 72, kMinPos, kMaxPos);
  return true;
}

// The one record check every stored watermark passes, on the working copy
// as it goes back into its item: what the edits let through is refused with
// the message of the field it fails. The key and the switches are no edits
// of this dialog; a record failing on them is refused as a list choice.
bool RecordSound(HWND dialog, const WatermarkRecord& r) {
  switch (CheckWatermarkRecord(r)) {
    case WatermarkFault::None: return true;
    case WatermarkFault::Name: return Fail(dialog, ctl::kWmkName, 3, 140);
    case WatermarkFault::Text: return Fail(dialog, ctl::kWmkText, 3, 141);
    case WatermarkFault::Font: return Fail(dialog, ctl::kWmkFont, kNoFontText, 0);
    case WatermarkFault::Style: return Fail(dialog, ctl::kWmkStyle, kNoStyleText, 0);
    case WatermarkFault::Size: return Fail(dialog, ctl::kWmkSize, 2, 70, kMinSize, kMaxSize);
    case WatermarkFault::Angle: return Fail(dialog, ctl::kWmkAngle, 2, 71, kMinAngle, kMaxAngle);
    case WatermarkFault::Frame: return Fail(dialog, ctl::kWmkFrame, kNoFrameText, 0);
    case WatermarkFault::Position: return Fail(dialog, ctl::kWmkX, 2, 72, kMinPos, kMaxPos);
    case WatermarkFault::Key:
    case WatermarkFault::Switch: break;
  }
  return Fail(dialog, ctl::kWmkList, 0, 0);
}

// The working copy goes back into its item, checked, and item `next`
// becomes current. FALSE (the old item loaded again) when a check fails.
bool CommitAndSwitch(HWND dialog, Ctx& c, DWORD next) {
  // The name is checked before anything is written; then the working copy goes into its item, the
  // fields are checked, and only at the end is item `next` loaded. Loading earlier would overwrite
  // the edits before they were saved.
  const DWORD n = Count(dialog);
  // With no items there is nothing to write back, which counts as success so that OK can store
  // empty lists.
  if (n == 0) return true;
  WCHAR typed[64] = {};
  GetDlgItemTextW(dialog, ctl::kWmkName, typed, 64);
  if (!typed[0] && !c.adding) {
    Fail(dialog, ctl::kWmkName, 3, 140);
    return false;
  }
  const std::vector<WatermarkItem*> items = Items(dialog);
  // OnNameTyped changes only the list text, so the titles in the records can be out of date. The
  // comparison therefore works on copies that take their titles from the list. The vector gets its
  // full size here because `view` keeps pointers into it.
  std::vector<WatermarkItem> named(items.size());
  std::vector<const WatermarkItem*> view(items.size());
  for (DWORD i = 0; i < items.size(); ++i) {
    named[i] = *items[i];
    WCHAR text[64];
    ItemText(dialog, i, text);
    WCHAR stored[32];
    WatermarkStoredName(text, stored);
    std::memcpy(named[i].record.szWmkTitle, stored, sizeof stored);
    view[i] = &named[i];
  }
  // The current position is left out of the comparison, or an item would clash with its own name.
  if (typed[0] && WatermarkNameTaken(view.data(), DWORD(view.size()), c.d->wWmkListPos, typed)) {
    PoolMessageBoxText(dialog, 1, 4, 180, MB_OK | MB_ICONWARNING, typed, nullptr);
    SetFocus(GetDlgItem(dialog, ctl::kWmkName));
    return false;
  }
  WCHAR stored[32];
  WatermarkStoredName(typed, stored);
  std::memcpy(c.d->WmkInfo.szWmkTitle, stored, sizeof stored);
  if (WatermarkItem* item = ItemAt(dialog, c.d->wWmkListPos)) {
    // Written before the field checks: after a failure the item holds the same record as the
    // working copy, and LoadItem below settles the flag and the selection on it.
    std::memcpy(&item->record, &c.d->WmkInfo, sizeof(WatermarkRecord));
    item->shared = c.wmkShareFlags == kSharedFlag ? 1 : 0;
  }
  // A name left empty while adding waits for OK, which asks for one.
  if (!FieldsValid(dialog) || ((typed[0] || !c.adding) && !RecordSound(dialog, c.d->WmkInfo))) {
    LoadItem(dialog, c);
    return false;
  }
  // When CommitCurrent passes the current position, this reads back the record just written and
  // changes nothing.
  if (WatermarkItem* item = ItemAt(dialog, next)) {
    std::memcpy(&c.d->WmkInfo, &item->record, sizeof(WatermarkRecord));
    c.d->wWmkListPos = WORD(next);
    c.wmkShareFlags = item->shared ? kSharedFlag : kPersonalFlag;
  }
  return true;
}

// After a switch: the rules may refuse the new item.
void SettleSwitch(HWND dialog, Ctx& c, SettingChange& change) {
  // Judge returning true means refused, with the kept list position put back, so LoadItem loads
  // the item that was current before the switch.
  if (change.Judge(Constraints(dialog, ctl::kWmkList))) LoadItem(dialog, c);
  SendMessageW(List(dialog), LB_SETCURSEL, c.d->wWmkListPos, 0);
  ShowValues(dialog, c);
  UpdateStates(dialog, c);
}

void SwitchToSelected(HWND dialog, Ctx& c) {
  const LONG at = Selected(dialog);
  // Ends repeated posts, and the case where nothing is selected.
  if (at < 0 || DWORD(at) == c.d->wWmkListPos) return;
  SettingChange change(c.d, dialog, dialog, ctl::kWmkList);
  // The position must be kept before CommitAndSwitch changes it, or a refusal would have no old
  // value to return to.
  change.Keep(OEMDEV_FIELD(wWmkListPos));
  c.adding = false;
  if (!CommitAndSwitch(dialog, c, DWORD(at))) {
    // The list box has already moved its selection to the clicked item; after a failed commit it
    // is set back to the item still being edited.
    SendMessageW(List(dialog), LB_SETCURSEL, c.d->wWmkListPos, 0);
    ShowValues(dialog, c);
    UpdateStates(dialog, c);
    return;
  }
  SettleSwitch(dialog, c, change);
}

void FillList(HWND dialog, Ctx& c) {
  const SheetWatermarks lists = GetSheetWatermarks(c.page);
  // The order entries decide the sequence. Each item gets its own copy of the record, so edits do
  // not reach the sheet's lists before OK.
  for (DWORD i = 0; i < lists.orderCount; ++i) {
    auto* item = new (std::nothrow) WatermarkItem{};
    // When memory runs out, the list stays at the items inserted so far.
    if (!item) break;
    item->shared = lists.order[i].bPublic ? 1 : 0;
    // An entry whose record is not found still gets an item, under its name and with an
    // initialised record.
    if (const WatermarkRecord* r = FindOrderedWatermark(lists, lists.order[i])) item->record = *r;
    WCHAR name[kNameUnits + 1] = {};
    std::memcpy(name, lists.order[i].szName, sizeof lists.order[i].szName);
    InsertItem(dialog, i, name, item);
  }
}

void FreeItems(HWND dialog) {
  // The records are reachable only through the item data, so they are deleted before the reset
  // discards the pointers.
  for (WatermarkItem* item : Items(dialog)) delete item;
  SendMessageW(List(dialog), LB_RESETCONTENT, 0, 0);
}

// ---- buttons ---------------------------------------------------------------------------------

void Move(HWND dialog, Ctx& c, int step) {
  const LONG from = LONG(c.d->wWmkListPos), to = from + step;
  // Covers the first item moving up and the last moving down.
  if (to < 0 || DWORD(to) >= Count(dialog)) return;
  WCHAR text[64];
  // Text and pointer are fetched before the deletion, which drops both from the list box but
  // leaves the record itself alive.
  ItemText(dialog, DWORD(from), text);
  WatermarkItem* item = ItemAt(dialog, DWORD(from));
  SendMessageW(List(dialog), LB_DELETESTRING, WPARAM(from), 0);
  // After the removal the target index fits both directions: moving A down in A, B, C leaves B, C,
  // and inserting at 1 gives B, A, C.
  InsertItem(dialog, DWORD(to), text, item);
  // The position is set before the selection is drawn; otherwise OnDrawItem would see a selected
  // item that is not current and post a switch.
  c.d->wWmkListPos = WORD(to);
  SendMessageW(List(dialog), LB_SETCURSEL, WPARAM(to), 0);
  UpdateStates(dialog, c);
}

// The working copy goes back into its own item, then the rules judge the
// list: a failed check shows the item again, a refusal loads it again.
enum class Commit { Done, Failed, Refused };
Commit CommitCurrent(HWND dialog, Ctx& c) {
  SettingChange change(c.d, dialog, dialog, ctl::kWmkList);
  change.Keep(OEMDEV_FIELD(wWmkListPos));
  c.adding = false;
  // Passing the current position as `next` makes this a commit without a change of item.
  if (!CommitAndSwitch(dialog, c, c.d->wWmkListPos)) {
    ShowValues(dialog, c);
    return Commit::Failed;
  }
  // The callers treat the results differently: NewAdd stops only on Failed and carries on after
  // Refused, while OK keeps the dialog open for both.
  if (!change.Judge(Constraints(dialog, ctl::kWmkList))) return Commit::Done;
  LoadItem(dialog, c);
  return Commit::Refused;
}

void NewAdd(HWND dialog, Ctx& c) {
  // The current item has to be committed first, since loading the new one overwrites the working
  // copy.
  if (CommitCurrent(dialog, c) == Commit::Failed) return;
  DWORD shared = 0, personal = 0;
  Counts(dialog, &shared, &personal);
  auto* item = new (std::nothrow) WatermarkItem{};
  if (!item) return;
  // Decided from the counts taken before the insertion, so the new item does not count itself.
  item->shared = WatermarkNewItemShared(c.mayShare, shared);
  item->record = NewTemplate();
  const DWORD at = Count(dialog);
  InsertItem(dialog, at, u"", item);
  c.d->wWmkListPos = WORD(at);
  // Must be set before LoadItem, which otherwise passes over an item without a name and would
  // leave the previous record in the working copy.
  c.adding = true;
  LoadItem(dialog, c);
  ShowValues(dialog, c);
  UpdateStates(dialog, c);
  SetFocus(GetDlgItem(dialog, ctl::kWmkName));
  Constraints(dialog, ctl::kWmkList);
}

void Delete(HWND dialog, Ctx& c) {
  const DWORD at = c.d->wWmkListPos;
  WatermarkItem* item = ItemAt(dialog, at);
  if (!item) return;
  WCHAR name[64];
  ItemText(dialog, at, name);
  if (PoolMessageBoxText(dialog, 5, 6, 320, MB_YESNO | MB_ICONQUESTION, name, nullptr) != IDYES) return;
  // The item leaves the list before its record is freed, so a redraw cannot reach the freed record
  // through the item data.
  SendMessageW(List(dialog), LB_DELETESTRING, at, 0);
  delete item;
  c.adding = false;
  const DWORD n = Count(dialog);
  if (n == 0) {
    c.d->wWmkListPos = 0;
    // With the last item gone, the working copy falls back to the personal template, so that the
    // controls and the preview still have a record to show.
    c.d->WmkInfo = NewTemplate();
    c.wmkShareFlags = kPersonalFlag;
  } else {
    // The item that moved up into the gap becomes current, or the new last one if the end was
    // deleted: removing index 4 of five leaves n = 4 and selects 3.
    c.d->wWmkListPos = WORD(at < n ? at : n - 1);
    WatermarkItem* now = ItemAt(dialog, c.d->wWmkListPos);
    std::memcpy(&c.d->WmkInfo, &now->record, sizeof(WatermarkRecord));
    c.wmkShareFlags = now->shared ? kSharedFlag : kPersonalFlag;
    SendMessageW(List(dialog), LB_SETCURSEL, c.d->wWmkListPos, 0);
  }
  ShowValues(dialog, c);
  Constraints(dialog, 0);
  Constraints(dialog, ctl::kWmkList);
  UpdateStates(dialog, c);
  // The new states may have disabled the control that had the focus, and the keyboard would be
  // lost without this move to the list.
  if (!IsWindowEnabled(GetFocus())) SetFocus(List(dialog));
}

void Default(HWND dialog, Ctx& c) {
  // Starts from the template and carries over the name and text in the edits; the other fields go
  // back to the template's values.
  WatermarkRecord r = NewTemplate();
  WCHAR name[64] = {}, text[kTextUnits + 1] = {};
  GetDlgItemTextW(dialog, ctl::kWmkName, name, 64);
  GetDlgItemTextW(dialog, ctl::kWmkText, text, kTextUnits);
  WCHAR stored[32];
  WatermarkStoredName(name, stored);
  std::memcpy(r.szWmkTitle, stored, sizeof stored);
  std::memcpy(r.szWmkStr, text, sizeof r.szWmkStr - sizeof(WCHAR));
  // A shared item whose key names a built-in takes that record whole, which also replaces the name
  // and text copied above.
  if (c.wmkShareFlags == kSharedFlag)
    if (const OemWmkInfo* builtIn = FindBuiltinWatermark(c.d->WmkInfo.szKey)) std::memcpy(&r, builtIn, sizeof r);
  // Only the working copy is reset here; the item's own record follows at the next commit.
  std::memcpy(&c.d->WmkInfo, &r, sizeof r);
  // The name of the item follows a built-in's.
  if (Count(dialog) && r.szKey[0]) {
    WCHAR title[kNameUnits + 1];
    RecordName(r, title);
    // A list box cannot change the text of an item in place, so the item is removed and inserted
    // again at the same index with the same record pointer.
    WatermarkItem* item = ItemAt(dialog, c.d->wWmkListPos);
    SendMessageW(List(dialog), LB_DELETESTRING, c.d->wWmkListPos, 0);
    InsertItem(dialog, c.d->wWmkListPos, title, item);
    SendMessageW(List(dialog), LB_SETCURSEL, c.d->wWmkListPos, 0);
  }
  Constraints(dialog, 0);
  ShowValues(dialog, c);
  UpdateStates(dialog, c);
}

// Declared here because Ok calls it ahead of its definition.
bool ValidateText(HWND dialog, Ctx& c);

// True when the lists are stored and the dialog may close.
bool Ok(HWND dialog, Ctx& c) {
  // An empty text skips the rule check here; FieldsValid reports it with its own message during
  // the commit.
  if (GetWindowTextLengthW(GetDlgItem(dialog, ctl::kWmkText)) && !ValidateText(dialog, c)) return false;
  // In a plug-in host's sheet the size must fit the text at the sheet's
  // resolution; the search goes down to 1 point and says what fits.
  if (!Sheet_IsPropSheetData(c.page)) {
    LONG dpi = 0;
    WORD fits = 0;
    // A true result means the size does not fit; `fits` then carries the size named in the
    // message, and the focus goes to the size edit.
    if (FitWatermarkSizes(c.page, *c.d, c.d->WmkInfo, &dpi, &fits)) {
      PoolMessageBox(dialog, 7, 251, 0, MB_OK | MB_ICONWARNING, dpi, fits);
      SetFocus(GetDlgItem(dialog, ctl::kWmkSize));
      return false;
    }
  }
  switch (CommitCurrent(dialog, c)) {
    case Commit::Failed: return false;
    // CommitCurrent has already reloaded the item, but the controls still show the refused state
    // until they are written again.
    case Commit::Refused: ShowValues(dialog, c); return false;
    case Commit::Done: break;
  }
  const std::vector<WatermarkItem*> items = Items(dialog);
  // The arrays are sized to the limits in advance because WatermarkListsFromItems fills them by
  // index and stops at the same limits.
  std::vector<WatermarkRecord> shared(kMaxSharedWatermarks), personal(kMaxUserWatermarks);
  std::vector<WatermarkOrderEntry> order(kMaxWatermarkOrder);
  DWORD s = 0, p = 0, o = 0;
  WatermarkListsFromItems(items.data(), DWORD(items.size()), shared.data(), &s, personal.data(), &p, order.data(), &o);
  // The sheet's lists are replaced only here, after all checks have passed.
  SetSheetSharedWatermarks(c.page, shared.data(), s);
  SetSheetUserWatermarks(c.page, personal.data(), p);
  SetSheetWatermarkOrder(c.page, order.data(), o);
  SetSheetWatermarkReduction(c.page, {});
  return true;
}

// ---- immediate changes -----------------------------------------------------------------------

// A character the device cannot print leaves the edit as it is typed, the
// caret staying where it was.
void DropUnprintable(HWND dialog, Ctx& c, int id, WCHAR* text) {
  WCHAR* copy = text;
  DWORD start = 0, end = 0, before = 0;
  SendDlgItemMessageW(dialog, id, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Counts the characters to be dropped in front of the caret. This has to come before the drop,
  // because `copy` points to the same buffer, which is changed in place.
  for (DWORD i = 0; copy[i] && i < start; ++i) before += IsUnprintableWatermarkChar(copy[i]) ? 1 : 0;
  // With nothing to drop the edit is left alone, so ordinary typing does not rewrite it.
  if (!DropUnprintableWatermarkChars(text)) return;
  c.filling = true;
  SetDlgItemTextW(dialog, id, text);
  // Equal start and end set a caret without a selection: one dropped character before position 3
  // puts it at 2.
  SendDlgItemMessageW(dialog, id, EM_SETSEL, start - before, start - before);
  c.filling = false;
}

void OnNameTyped(HWND dialog, Ctx& c) {
  // The typed name goes into the list item's text, which serves as its store until a commit copies
  // it into the record's title.
  if (c.filling || !Count(dialog)) return;
  WCHAR typed[64] = {}, shown[64];
  GetDlgItemTextW(dialog, ctl::kWmkName, typed, 64);
  DropUnprintable(dialog, c, ctl::kWmkName, typed);
  const DWORD at = c.d->wWmkListPos;
  ItemText(dialog, at, shown);
  // Without a difference the item is not replaced, which spares the list a redraw at each
  // notification.
  if (lstrcmpW(typed, shown) == 0) return;
  // The pointer is fetched before the deletion so that the replacement item takes over the same
  // record.
  WatermarkItem* item = ItemAt(dialog, at);
  SendMessageW(List(dialog), LB_DELETESTRING, at, 0);
  InsertItem(dialog, at, typed, item);
  SendMessageW(List(dialog), LB_SETCURSEL, at, 0);
}

void OnTextTyped(HWND dialog, Ctx& c) {
  if (c.filling) return;
  // The model's rule may count the text in the ANSI code page, where one
  // character can take two bytes: the edit's own limit counts characters.
  CorrectFieldText(dialog, const_cast<PROPSHEETPAGEW*>(c.page), ctl::kWmkText, FALSE, 0, 0, 128);
  // Read only after the correction above, so the record gets the text as the edit now holds it.
  WCHAR text[kTextUnits + 1] = {};
  GetDlgItemTextW(dialog, ctl::kWmkText, text, kTextUnits);
  DropUnprintable(dialog, c, ctl::kWmkText, text);
  // The copy leaves out the last unit, which this clearing has set to zero, so the stored text
  // stays terminated at full length.
  std::memset(c.d->WmkInfo.szWmkStr, 0, sizeof c.d->WmkInfo.szWmkStr);
  std::memcpy(c.d->WmkInfo.szWmkStr, text, sizeof c.d->WmkInfo.szWmkStr - sizeof(WCHAR));
  RefreshPreview(dialog, c);
}

// A number typed into an edit: cut at its first character that is neither a
// digit nor a leading minus, stored only within its range.
void OnNumberTyped(HWND dialog, Ctx& c, int id) {
  if (c.filling) return;
  WCHAR text[16] = {};
  GetDlgItemTextW(dialog, id, text, 16);
  if (id != ctl::kWmkSize) {
    c.filling = true;
    TruncateToNumericText(dialog, id, text, TRUE, FALSE);
    // The truncation may rewrite the edit, and the flag kept that from entering this handler
    // again; it must be down before the next real keystroke.
    c.filling = false;
  }
  bool ok = false;
  const LONG v = EditNumber(dialog, id, &ok);
  // A half-typed value such as a lone minus leaves the record and the preview alone. A value out
  // of range is not stored either, and FieldsValid reports it at the commit.
  if (!ok) return;
  WatermarkRecord& r = c.d->WmkInfo;
  switch (id) {
    case ctl::kWmkSize:
      if (v >= kMinSize && v <= kMaxSize) r.wSize = WORD(v);
      break;
    case ctl::kWmkAngle:
      if (v >= kMinAngle && v <= kMaxAngle) r.nAngle = SHORT(v);
      break;
    case ctl::kWmkX:
      if (v < kMinPos || v > kMaxPos) return;
      r.ptWmkPos.x = v;
      SendDlgItemMessageW(dialog, ctl::kWmkXBar, TBM_SETPOS, TRUE, v);
      break;
    case ctl::kWmkY:
      if (v < kMinPos || v > kMaxPos) return;
      r.ptWmkPos.y = v;
      SendDlgItemMessageW(dialog, ctl::kWmkYBar, TBM_SETPOS, TRUE, -v);
      break;
    default: return;
  }
  RefreshPreview(dialog, c);
}

// A list choice: stored, then tested; a refusal puts the old value back.
void OnListChoice(HWND dialog, Ctx& c, int id) {
  WatermarkRecord& r = c.d->WmkInfo;
  SettingChange change(c.d, dialog, dialog, id);
  // The whole record is kept, so one refusal path serves the font, the style and the frame.
  change.Keep(OEMDEV_FIELD(WmkInfo));
  if (id == ctl::kWmkFont) {
    const LRESULT at = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    WCHAR face[80] = {};
    // CB_GETLBTEXT takes no buffer size, so a name of 80 or more characters is turned away first;
    // 79 and the terminator just fit.
    if (at < 0 || SendDlgItemMessageW(dialog, id, CB_GETLBTEXTLEN, at, 0) >= 80) return;
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(face));
    // Clearing first removes the tail of a longer previous name, and the copy below spares the
    // last unit, so a cut name is still terminated.
    std::memset(r.szFontName, 0, sizeof r.szFontName);
    std::memcpy(r.szFontName, face, sizeof r.szFontName - sizeof(WCHAR));
  } else {
    const OptionRecord* row = PageKit_SelectedRow(dialog, id);
    if (!row) return;
    if (id == ctl::kWmkStyle) r.nStyle = SHORT(row->id);
    else r.wFrame = WORD(row->id);
  }
  if (change.Judge(Constraints(dialog, id))) {
    // Writes all controls again from the record, which holds the old values after the refusal.
    ShowValues(dialog, c);
    return;
  }
  RefreshPreview(dialog, c);
}

void OnSwitch(HWND dialog, Ctx& c, int id) {
  WatermarkRecord& r = c.d->WmkInfo;
  // Any id other than the first two falls to the repeat field, so a further check box wired to
  // this handler needs its own case here.
  BYTE* field = id == ctl::kWmkTransparent ? &r.bBkGrnd : id == ctl::kWmkFirstPageOnly ? &r.bFstPg : &r.bMultiStamp;
  SettingChange change(c.d, dialog, dialog, id);
  change.Keep(*field);
  *field = PageKit_Checked(dialog, id) ? 1 : 0;
  if (change.Judge(Constraints(dialog, id))) {
    // After the refusal the field holds its old value again, and the check box, which the click
    // has already changed, is set to match it.
    PageKit_SetCheck(dialog, id, *field != 0);
    return;
  }
  if (change.Changed()) MarkChanged(dialog, c);
  // First page only is the one switch that leaves the preview as it is.
  if (id != ctl::kWmkFirstPageOnly) RefreshPreview(dialog, c);
}

void OnSharing(HWND dialog, Ctx& c) {
  WatermarkItem* item = ItemAt(dialog, c.d->wWmkListPos);
  // Saved by hand so that a refusal can put back both the dialog's flag and the item's.
  const DWORD oldFlags = c.wmkShareFlags;
  const LONG oldShared = item ? item->shared : 0;
  const bool on = PageKit_Checked(dialog, ctl::kWmkSharing);
  // Changed together with the item's flag: UpdateStates takes the current kind from here but
  // counts shared and personal items from the items.
  c.wmkShareFlags = on ? kSharedFlag : kPersonalFlag;
  if (item) item->shared = on ? 1 : 0;
  // The sharing flag lives in the dialog and its item, not in the settings.
  if (ConstraintRefused(Constraints(dialog, ctl::kWmkSharing))) {
    c.wmkShareFlags = oldFlags;
    if (item) item->shared = oldShared;
  }
  // The list draws each item according to its shared flag, so the change shows only after a
  // redraw.
  InvalidateWindow(List(dialog));
  UpdateStates(dialog, c);
}

bool ValidateText(HWND dialog, Ctx& c) {
  return ValidateFieldText(dialog, const_cast<PROPSHEETPAGEW*>(c.page), ctl::kWmkText, FALSE, 0, 0, 128) != 0;
}

// ---- set-up ------------------------------------------------------------------------------------

void FillFonts(HWND dialog, Ctx& c) {
  const FontFaceList* faces = WatermarkSheet_Faces(c.page);
  // Without a face list the combo box stays empty, SelectFace finds nothing, and a commit stops at
  // the font check.
  for (const FontFaceNode* node = faces ? faces->head : nullptr; node; node = node->next)
    SendDlgItemMessageW(dialog, ctl::kWmkFont, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->faceName));
}

void SetRanges(HWND dialog, Ctx& c) {
  const LONG limit = Sheet_GetContextFlag(c.page) ? 60 : 30;
  SendDlgItemMessageW(dialog, ctl::kWmkName, EM_LIMITTEXT, WPARAM(limit), 0);
  LimitEditText(dialog, nullptr, ctl::kWmkText, limit);
  // Four characters leave room for a minus and three digits; the size, which goes into an unsigned
  // field, gets three.
  SendDlgItemMessageW(dialog, ctl::kWmkX, EM_LIMITTEXT, 4, 0);
  SendDlgItemMessageW(dialog, ctl::kWmkY, EM_LIMITTEXT, 4, 0);
  SendDlgItemMessageW(dialog, ctl::kWmkAngle, EM_LIMITTEXT, 4, 0);
  SendDlgItemMessageW(dialog, ctl::kWmkSize, EM_LIMITTEXT, 3, 0);
  for (int bar : {ctl::kWmkXBar, ctl::kWmkYBar}) {
    // The first call does not redraw and the second does, so the slider is painted once. Both
    // sliders share the range, and the turned sign of Y needs it to be symmetric about zero.
    SendDlgItemMessageW(dialog, bar, TBM_SETRANGEMIN, FALSE, kMinPos);
    SendDlgItemMessageW(dialog, bar, TBM_SETRANGEMAX, TRUE, kMaxPos);
    SendDlgItemMessageW(dialog, bar, TBM_SETPAGESIZE, 0, 10);
    SendDlgItemMessageW(dialog, bar, TBM_SETLINESIZE, 0, 1);
  }
  // The range has to match the 255 - grey conversion in ShowValues and OnScroll.
  SendDlgItemMessageW(dialog, ctl::kWmkDensity, TBM_SETRANGE, TRUE, MAKELONG(0, 255));
  SendDlgItemMessageW(dialog, ctl::kWmkDensity, TBM_SETPAGESIZE, 0, 32);
  SendDlgItemMessageW(dialog, ctl::kWmkDensity, TBM_SETTICFREQ, 32, 0);
  UpDown_SetRange32(dialog, ctl::kWmkXSpin, kMaxPos, kMinPos);
  UpDown_SetRange32(dialog, ctl::kWmkYSpin, kMaxPos, kMinPos);
  UpDown_SetRange32(dialog, ctl::kWmkAngleSpin, kMaxAngle, kMinAngle);
  UpDown_SetRange32(dialog, ctl::kWmkSizeSpin, kMaxSize, kMinSize);
}

bool OnInit(const PopupCtx& p) {
  const HWND dialog = p.dialog;
  const PROPSHEETPAGEW* page = p.page;
  OEMDEV* d = p.oemdev;
  OEMDEV* saved = page ? Sheet_GetSavedOEMDEV(page) : nullptr;
  // Without settings or their saved copy there is no state: Open then ends the dialog, and
  // handlers that ask CtxOf find nothing to work on.
  Ctx* state = d && saved ? PopupKit_State<Ctx>(dialog) : nullptr;
  if (!state) return false;
  Ctx& c = *state;
  c.page = page;
  c.d = d;
  c.editable = Sheet_IsEditable(page) != FALSE;
  WCHAR printer[261] = {};
  GetPrinterNameText(Sheet_GetPrinter(page), printer, 261);
  // Sharing needs administrator access to the printer, and is ruled out for a printer connection
  // opened in document mode.
  c.mayShare = HasPrinterAdminAccess(printer) &&
               !(Sheet_IsDocumentMode(page) && IsPrinterConnection(Sheet_GetPrinter(page)));
  StoreStopIconRectExp(dialog);
  DoConstraints(0, dialog, dialog, 0, -1, 0);
  DispHintControl(dialog, page, kDialogId);
  // Takes the copy that Cancel restores, so it must run before the template may replace WmkInfo
  // below.
  PopupKit_Save(p);
  if (UIWorkArea* work = Sheet_GetWorkArea(page)) {
    bool known = false;
    // Looks for the watermark's colour among the custom colours; if it is missing, the first slot
    // is overwritten with it.
    for (size_t i = 0; i < sizeof work->crCustom / sizeof(COLORREF); ++i) known |= work->crCustom[i] == d->WmkInfo.crColor;
    if (!known) work->crCustom[0] = d->WmkInfo.crColor;
  }
  if (GetSheetWatermarks(page).orderCount == 0) d->WmkInfo = NewTemplate();
  RefreshPreview(dialog, c);
  for (int id : {ctl::kWmkColorLabel, ctl::kWmkColor}) {
    ShowDlgItem(dialog, id, FALSE);
    EnableDlgItem(dialog, id, FALSE);
  }
  // The ranges come before ShowValues because a trackbar clamps a position to its current range.
  SetRanges(dialog, c);
  // The list and the three combo boxes are filled before LoadItem and ShowValues, which select
  // entries in them.
  FillList(dialog, c);
  FillFonts(dialog, c);
  PageKit_FillOptionCombo(dialog, ctl::kWmkStyle, FindOptionRows("WM_Style"));
  PageKit_FillOptionCombo(dialog, ctl::kWmkFrame, FindOptionRows("WM_Box"));
  LoadItem(dialog, c);
  ShowValues(dialog, c);
  UpdateStates(dialog, c);
  Constraints(dialog, ctl::kWmkList);
  CbListTip_SheetAlloc(page, dialog, 1);
  CbListTip_SheetSubclass(page, dialog, ctl::kWmkFont);
  c.infoTips = CreateHintTooltipWindow(dialog);
  // The template keeps the icons hidden until their tips exist.
  for (const InfoIcon& icon : kInfoIcons) {
    HWND control = GetDlgItem(dialog, icon.id);
    if (!control) continue;
    AddPoolTextTooltip(control, c.infoTips, icon.tip);
    ShowWindow(control, SW_SHOWNA);
  }
  return true;
}

constexpr HelpIdPair HelpIdPairs[] = {{ctl::kWmkTransparent, 5030}, {ctl::kWmkFirstPageOnly, 5040},
                                {ctl::kWmkRepeat, 5050},      {0, 0}};

// A control's handler runs while the user may edit the sheet.
template <void (*Run)(HWND, Ctx&, int, WORD)>
void Editing(const PopupCtx& p, int id, WORD code) {
  // Wraps a handler into the form the command table expects and drops the command when there is no
  // state or the sheet is read-only, so the handlers need not test either.
  Ctx* c = CtxOf(p.dialog);
  if (c && c->editable) Run(p.dialog, *c, id, code);
}

// Help with the text-clipping test armed: the buttons, the check boxes and
// the items of the lists (those drawn with an icon leave it room).
constexpr int kClipStatics[] = {ctl::kWmkColorLabel};
constexpr int kClipButtons[] = {ctl::kWmkNewAdd, ctl::kWmkDelete,       ctl::kWmkCenter, IDOK,
                                IDCANCEL,        ctl::kDefaultButton, ctl::kHelpButton};
constexpr int kClipChecks[] = {ctl::kWmkSharing, ctl::kWmkTransparent, ctl::kWmkFirstPageOnly, ctl::kWmkRepeat};
constexpr ClipTestCombo kClipCombos[] = {{ctl::kWmkFont, u"WM_Font Combo", ClipComboRoom::None},
                                         {ctl::kWmkStyle, u"WM_Style Combo", ClipComboRoom::Fixed20},
                                         {ctl::kWmkColor, u"WM_Color Combo", ClipComboRoom::Fixed20},
                                         {ctl::kWmkFrame, u"WM_Box Combo", ClipComboRoom::Fixed20}};
constexpr ClipTestCombo kClipLists[] = {{ctl::kWmkList, u"Watermark List", ClipComboRoom::Fixed20}};
constexpr ClipTestPage kClipTest{.banner = u"Edit Watermark Tab",
                                 .statics = kClipStatics,
                                 .buttons = kClipButtons,
                                 .checks = kClipChecks,
                                 .combos = kClipCombos,
                                 .lists = kClipLists};

void OnHelpButton(const PopupCtx& p, int, WORD) {
  // Help opens only when the clipping test did not run.
  if (!ClipTest_RunPage(p.dialog, Sheet_GetPrinter(Sheet_FromWindow(p.dialog)), kClipTest))
    ShowHelp(p.dialog, HELP_CONTEXT, 5000);
}

void OnListChange(HWND dialog, Ctx&, int, WORD code) {
  // The commit may show a message box and change the list, which should not happen inside the
  // list's own notification.
  if (code == LBN_SELCHANGE) PostMessageW(dialog, kSwitchToSelected, 0, 0);
}
void OnName(HWND dialog, Ctx& c, int, WORD) { OnNameTyped(dialog, c); }
void OnText(HWND dialog, Ctx& c, int, WORD) { OnTextTyped(dialog, c); }
void OnNumber(HWND dialog, Ctx& c, int id, WORD) { OnNumberTyped(dialog, c, id); }
void OnFont(HWND dialog, Ctx& c, int id, WORD code) {
  if (code == CBN_CLOSEUP) CbListTip_SheetDestroyTip(c.page);
  if (code == CBN_SELENDOK) OnListChoice(dialog, c, id);
}
void OnChoice(HWND dialog, Ctx& c, int id, WORD) { OnListChoice(dialog, c, id); }
void OnUp(HWND dialog, Ctx& c, int, WORD) { Move(dialog, c, -1); }
void OnDown(HWND dialog, Ctx& c, int, WORD) { Move(dialog, c, 1); }
void OnNewAdd(HWND dialog, Ctx& c, int, WORD) { NewAdd(dialog, c); }
void OnDelete(HWND dialog, Ctx& c, int, WORD) { Delete(dialog, c); }
void OnDefault(HWND dialog, Ctx& c, int, WORD) { Default(dialog, c); }
void OnCenter(HWND dialog, Ctx&, int, WORD) {
  // `filling` is deliberately not set: the EN_CHANGE raised by each write runs OnNumberTyped,
  // which stores the 0, moves the slider and refreshes the preview.
  SetDlgItemTextW(dialog, ctl::kWmkX, u"0");
  SetDlgItemTextW(dialog, ctl::kWmkY, u"0");
}
void OnSwitched(HWND dialog, Ctx& c, int id, WORD) { OnSwitch(dialog, c, id); }
void OnShared(HWND dialog, Ctx& c, int, WORD) { OnSharing(dialog, c); }

// The Help button is the one entry without Editing<>, so it also works on a read-only sheet.
const PopupCommand kCommands[] = {
    {ctl::kHelpButton, kAnyCode, OnHelpButton},
    {ctl::kWmkList, kAnyCode, Editing<OnListChange>},
    {ctl::kWmkName, EN_CHANGE, Editing<OnName>},
    {ctl::kWmkText, EN_CHANGE, Editing<OnText>},
    {ctl::kWmkSize, EN_CHANGE, Editing<OnNumber>},
    {ctl::kWmkAngle, EN_CHANGE, Editing<OnNumber>},
    {ctl::kWmkX, EN_CHANGE, Editing<OnNumber>},
    {ctl::kWmkY, EN_CHANGE, Editing<OnNumber>},
    {ctl::kWmkFont, kAnyCode, Editing<OnFont>},
    {ctl::kWmkStyle, CBN_SELENDOK, Editing<OnChoice>},
    {ctl::kWmkFrame, CBN_SELENDOK, Editing<OnChoice>},
    {ctl::kWmkUp, BN_CLICKED, Editing<OnUp>},
    {ctl::kWmkDown, BN_CLICKED, Editing<OnDown>},
    {ctl::kWmkNewAdd, BN_CLICKED, Editing<OnNewAdd>},
    {ctl::kWmkDelete, BN_CLICKED, Editing<OnDelete>},
    {ctl::kDefaultButton, BN_CLICKED, Editing<OnDefault>},
    {ctl::kWmkCenter, BN_CLICKED, Editing<OnCenter>},
    {ctl::kWmkTransparent, BN_CLICKED, Editing<OnSwitched>},
    {ctl::kWmkFirstPageOnly, BN_CLICKED, Editing<OnSwitched>},
    {ctl::kWmkRepeat, BN_CLICKED, Editing<OnSwitched>},
    {ctl::kWmkSharing, BN_CLICKED, Editing<OnShared>},
    {},
};

void OnScroll(HWND dialog, Ctx& c, HWND bar) {
  // Scroll messages do not pass through the command table, so the test that Editing<> makes is
  // repeated here.
  if (!c.editable) return;
  const int id = GetDlgCtrlID(bar);
  const LONG pos = LONG(SendMessageW(bar, TBM_GETPOS, 0, 0));
  if (id == ctl::kWmkDensity) {
    // The reverse of ShowValues: position 0 gives white (255) and position 255 gives black (0).
    const BYTE grey = BYTE(255 - pos);
    c.d->WmkInfo.crColor = RGB(grey, grey, grey);
    InvalidateWindow(GetDlgItem(dialog, ctl::kWmkSwatch));
    RefreshPreview(dialog, c);
  } else if (id == ctl::kWmkXBar) {
    // SetNumber suppresses the edit's handler, so the record and the preview are updated here
    // instead.
    SetNumber(dialog, c, ctl::kWmkX, pos);
    c.d->WmkInfo.ptWmkPos.x = pos;
    RefreshPreview(dialog, c);
  } else if (id == ctl::kWmkYBar) {
    SetNumber(dialog, c, ctl::kWmkY, -pos);
    c.d->WmkInfo.ptWmkPos.y = -pos;
    RefreshPreview(dialog, c);
  }
}

BOOL OnDrawItem(HWND dialog, Ctx& c, const DRAWITEMSTRUCT* item) {
  switch (int(item->CtlID)) {
    case ctl::kWmkList: {
      const auto* entry = reinterpret_cast<const WatermarkItem*>(item->itemData);
      // An item id of -1 means an empty list box drawing only its focus; `entry` may be read only
      // when all three tests hold.
      const bool valid = item->itemID != UINT(-1) && entry && item->itemData != ULONG_PTR(LB_ERR);
      DrawWatermarkListItem(item, valid && entry->shared);
      // Windows selects an owner-drawn item by drawing it: the switch to the
      // newly selected item follows the draw.
      if ((item->itemAction & ODA_SELECT) && (item->itemState & ODS_SELECTED) && item->itemID != c.d->wWmkListPos)
        PostMessageW(dialog, kSwitchToSelected, 0, 0);
      return TRUE;
    }
    case ctl::kWmkSwatch: {
      const BYTE grey = GetRValue(c.d->WmkInfo.crColor);
      HBRUSH brush = CreateSolidBrush(RGB(grey, grey, grey));
      HGDIOBJ oldBrush = SelectObject(item->hDC, brush);
      HGDIOBJ oldPen = SelectObject(item->hDC, GetStockObject(BLACK_PEN));
      Rectangle(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom);
      // The old pen and brush go back first, because a brush still selected into a device context
      // cannot be deleted.
      SelectObject(item->hDC, oldPen);
      SelectObject(item->hDC, oldBrush);
      DeleteObject(brush);
      return TRUE;
    }
    case ctl::kWmkPreview:
      DrawWatermarkPreview(WatermarkSheet_Drawing(c.page), dialog, ctl::kWmkPreview, c.d);
      return TRUE;
    default: break;
  }
  for (const InfoIcon& icon : kInfoIcons) {
    if (int(item->CtlID) != icon.id) continue;
    ShowMaskedIconCtrl(dialog, icon.id, item, RECT{}, TRUE, icon.image, icon.mask);
    return TRUE;
  }
  // Any other owner-drawn control is passed on as a stop or information icon.
  ReqDrawStopInfoIconExp(dialog, item->CtlID, item);
  return TRUE;
}

BOOL Open(const PopupCtx& p) {
  // Reports the message as handled either way; a failed set-up closes the dialog as if cancelled.
  if (!OnInit(p)) EndDialog(p.dialog, IDCANCEL);
  return TRUE;
}

bool OnOk(const PopupCtx& p) {
  Ctx* c = CtxOf(p.dialog);
  return c && Ok(p.dialog, *c);
}

// Only a dialog that opened on its sheet took the copy Cancel puts back.
void OnCancelled(const PopupCtx& p) {
  if (CtxOf(p.dialog)) PopupKit_Cancel(p);
}

// The up-downs of the position move their sliders with them.
INT_PTR OnNotify(const PopupCtx& p, const NMHDR* header) {
  // UDN_DELTAPOS arrives before the up-down changes, so the new position is iPos + iDelta: 10 and
  // 1 set the X slider to 11 and the Y slider to -11. Returning FALSE lets the change go ahead.
  if (!CtxOf(p.dialog) || !header || header->code != UINT(UDN_DELTAPOS)) return FALSE;
  const auto* delta = reinterpret_cast<const NMUPDOWN*>(header);
  if (header->idFrom == UINT_PTR(ctl::kWmkXSpin))
    SendDlgItemMessageW(p.dialog, ctl::kWmkXBar, TBM_SETPOS, TRUE, delta->iPos + delta->iDelta);
  else if (header->idFrom == UINT_PTR(ctl::kWmkYSpin))
    SendDlgItemMessageW(p.dialog, ctl::kWmkYBar, TBM_SETPOS, TRUE, -(delta->iPos + delta->iDelta));
  return FALSE;
}

BOOL OnDraw(const PopupCtx& p, const DRAWITEMSTRUCT* item) {
  Ctx* c = CtxOf(p.dialog);
  return c ? OnDrawItem(p.dialog, *c, item) : FALSE;
}

BOOL OnMeasure(MEASUREITEMSTRUCT* measure) {
  // Windows asks for the height while a fixed owner-drawn combo box is being created, before
  // OnInit has run, so this works without the dialog's state.
  if (!measure || (measure->CtlID != UINT(ctl::kWmkColor) && measure->CtlID != UINT(ctl::kWmkStyle) &&
                   measure->CtlID != UINT(ctl::kWmkFrame)))
    return FALSE;
  measure->itemHeight = 16;
  return TRUE;
}

// The sliders, the switch to the item chosen in the list, and help.
BOOL OnMessage(const PopupCtx& p, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  Ctx* c = CtxOf(p.dialog);
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
      // A null lParam means the dialog's own scroll bar rather than a slider.
      if (c && lParam) OnScroll(p.dialog, *c, reinterpret_cast<HWND>(lParam));
      *result = TRUE;
      return TRUE;
    case kSwitchToSelected:
      // Posted messages also bypass Editing<>, so the read-only test is made here.
      if (c && c->editable) SwitchToSelected(p.dialog, *c);
      *result = TRUE;
      return TRUE;
    case WM_HELP:
    case WM_CONTEXTMENU:
      *result = ShowDialogContextHelp(message, wParam, lParam, HelpIdPairs);
      return TRUE;
    default:
      return FALSE;
  }
}

void OnDestroy(const PopupCtx& p) {
  if (Ctx* c = CtxOf(p.dialog)) {
    CbListTip_SheetUnsubclass(c->page, p.dialog);
    if (c->infoTips) DestroyWindow(c->infoTips);
  }
  // Runs even when the set-up failed. The records hang on the list items, so the list box must
  // still exist at this point.
  FreeItems(p.dialog);
}

const PopupDef kDef{
    .dialogId = kDialogId,
    .dispTable = "Dlg_Watermark",
    .dropDowns = true,
    .windowId = false,
    .init = Open,
    .commands = kCommands,
    .ok = OnOk,
    .cancel = OnCancelled,
    .notify = OnNotify,
    .drawItem = OnDraw,
    .measureItem = OnMeasure,
    .message = OnMessage,
    .destroy = OnDestroy,
};

}  // namespace

WatermarkEnables WatermarkDlgEnables(const WatermarkListState& s) {
  // Works from the given facts alone, without a window. A user who may not share can edit and
  // remove only personal items.
  WatermarkEnables e{};
  const bool A = s.mayShare, C = s.current, K = s.builtIn;
  e.editing = !s.empty && (!C || A);
  // Changing the kind moves the item to the other group, which must have room: a shared item needs
  // a free personal place and must not be built in, a personal one needs a free shared place.
  e.sharing = A && (C ? s.personal < kMaxUserWatermarks && !K : s.shared < kMaxSharedWatermarks) &&
              (s.shared != 0 || s.personal > 0);
  // One group with room is enough for a user who may share; WatermarkNewItemShared then picks the
  // group.
  e.newAdd = A ? (s.shared < kMaxSharedWatermarks || s.personal < kMaxUserWatermarks) : s.personal < kMaxUserWatermarks;
  e.remove = (!C || (A && !K)) && (s.shared != 0 || s.personal > 0);
  e.up = s.position > 0;
  // False on the last item: with 2 shared and 1 personal, position 1 gives 2 < 3 and position 2
  // gives 3 < 3.
  e.down = s.position + 1 < s.shared + s.personal;
  return e;
}

// Keeps at most 31 units and fills the rest with zeros, so that two stored names can be compared
// as whole blocks. A null name gives an empty one.
void WatermarkStoredName(LPCWSTR typed, WCHAR (&out)[32]) {
  std::memset(out, 0, sizeof out);
  for (int i = 0; typed && typed[i] && i < 31; ++i) out[i] = typed[i];
}

// Compares names in their stored form: two that differ only after unit 31 count as the same, while
// a difference in case keeps them apart.
bool WatermarkNameTaken(const WatermarkItem* const* items, DWORD count, DWORD self, LPCWSTR typed) {
  WCHAR name[32];
  WatermarkStoredName(typed, name);
  for (DWORD i = 0; i < count; ++i) {
    if (i == self || !items[i]) continue;
    WCHAR other[32];
    // The extra unit terminates a title that fills its field.
    WCHAR title[33] = {};
    std::memcpy(title, items[i]->record.szWmkTitle, sizeof items[i]->record.szWmkTitle);
    WatermarkStoredName(title, other);
    if (std::memcmp(name, other, sizeof name) == 0) return true;
  }
  return false;
}

// Once the shared places are used up, a new item becomes personal even for a user who may share.
LONG WatermarkNewItemShared(bool mayShare, DWORD shared) { return mayShare && shared < kMaxSharedWatermarks ? 1 : 0; }

// Splits the items into the two lists and writes the order across both. The caller's arrays must
// hold the respective maximum, since the function knows no other size.
void WatermarkListsFromItems(const WatermarkItem* const* items, DWORD count, WatermarkRecord* shared,
                             DWORD* sharedCount, WatermarkRecord* personal, DWORD* personalCount,
                             WatermarkOrderEntry* order, DWORD* orderCount) {
  *sharedCount = *personalCount = *orderCount = 0;
  for (DWORD i = 0; i < count; ++i) {
    const WatermarkItem* item = items[i];
    if (!item) continue;
    // An item beyond the limit of its kind is left out of the order as well, so the order names no
    // watermark that was not stored.
    if (item->shared ? *sharedCount >= kMaxSharedWatermarks : *personalCount >= kMaxUserWatermarks) continue;
    if (item->shared) shared[(*sharedCount)++] = item->record;
    else personal[(*personalCount)++] = item->record;
    if (*orderCount < kMaxWatermarkOrder) WMOrder_FromWatermark(&order[(*orderCount)++], &item->record, item->shared);
  }
}

INT_PTR CALLBACK Prc_WatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

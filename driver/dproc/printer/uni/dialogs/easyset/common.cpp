// What the favourites' dialogs share: restore-item boxes, the icon list,
// rights and texts.
#include <dialog_ids.h>

#include <cstdio>
#include <cstring>

#include "dialogs/easyset/easyset_dialogs.h"
#include "model/device_description.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/easyset/entry_ops.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/overlay/form_lists.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/popupkit/popup_def.h"
#include "uikit/numtext/numtext.h"

namespace {

// Carries the favourites' settings between plain dialog controls and the data behind them.
// Restore-item bytes go to check boxes and back, an icon number travels as the text of its combo
// item, and the painters read that text or the entry record in the item data. The popup handlers
// take their state from FavDlg_State and do nothing while it gives none. Position i in this table
// is byte i of the restore items, so the set and read loops both rest on its order, with the
// shared watermark box last at index 6.
constexpr int kRestoreBoxes[7] = {ctl::kFavRestorePaper,         ctl::kFavRestoreCopies,
                                  ctl::kFavRestoreTrayTable,     ctl::kFavRestoreOverlayList,
                                  ctl::kFavRestorePerPageList,   ctl::kFavRestoreWatermarkList,
                                  ctl::kFavRestoreSharedWatermarks};

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// A control the dialog's template lacks is passed over, so one call can serve templates with
// different controls.
void ShowItem(HWND dialog, int id, bool shown) {
  if (HWND item = GetDlgItem(dialog, id)) ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
}

}  // namespace

// Reads seven bytes of `items`, where any non-zero value checks the box; the bytes themselves stay
// as they are.
void FavDlg_SetRestoreBoxes(HWND dialog, const BYTE* items, BOOL admin) {
  for (int i = 0; i < 7; ++i) CheckDlgButton(dialog, kRestoreBoxes[i], items[i] ? BST_CHECKED : BST_UNCHECKED);
  if (!admin) CheckDlgButton(dialog, ctl::kFavRestoreSharedWatermarks, BST_UNCHECKED);
  // Has to follow the checks above: the shared box is enabled by the watermark box's mark, and
  // setting a mark from code sends no click that would run FavDlg_OnWatermarkBox.
  FavDlg_UpdateSharedWatermarkBox(dialog, admin);
}

void FavDlg_ReadRestoreBoxes(HWND dialog, BYTE* items, BOOL admin) {
  // Stops before byte 6, which is written for an administrator alone. With items[6] at 1, another
  // user sees the box cleared, yet the byte is still 1 after reading.
  for (int i = 0; i < 6; ++i) items[i] = Checked(dialog, kRestoreBoxes[i]) ? 1 : 0;
  if (admin) items[6] = Checked(dialog, ctl::kFavRestoreSharedWatermarks) ? 1 : 0;
}

// Changes only whether the box is enabled. Its mark stays, and FavDlg_ReadRestoreBoxes goes by the
// mark.
void FavDlg_UpdateSharedWatermarkBox(HWND dialog, BOOL admin) {
  EnableWindow(GetDlgItem(dialog, ctl::kFavRestoreSharedWatermarks),
               admin && Checked(dialog, ctl::kFavRestoreWatermarkList));
}

// Hiding leaves a box's mark alone, so hidden boxes are still set and read with the rest. Without
// a device description the tray and per-page boxes are hidden too.
void FavDlg_HideRestoreBoxesByModel(HWND dialog) {
  const DeviceDescription* desc = GetDeviceDescription();
  ShowItem(dialog, ctl::kFavRestoreTrayTable, desc && desc->PaperSourceTraySetting);
  ShowItem(dialog, ctl::kFavRestoreOverlayList, Overlay_ModelKeepsHostForms() != FALSE);
  ShowItem(dialog, ctl::kFavRestorePerPageList, desc && desc->PerPageSetting);
  // Hidden for every model; this box has no place in kRestoreBoxes and so no byte.
  ShowItem(dialog, ctl::kFavRestoreProfileList, false);
}

// Returns the size of the whole icon set, not the number of items added. FavDlg_SelectIcon needs
// that same count to turn an icon number into a list position.
int FavDlg_FillIcons(HWND dialog) {
  HWND list = GetDlgItem(dialog, ctl::kFavIcon);
  const int count = EasySet_IconCount();
  const DeviceDescription* desc = GetDeviceDescription();
  int offered[256];
  const int n = EasySet_OfferedIcons(count, desc && desc->Staple, desc && desc->HolePunch, offered, 256);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  // The second bound keeps the loop inside `offered` should the returned number exceed the room
  // given.
  for (int i = 0; i < n && i < 256; ++i) {
    WCHAR text[8] = {};
    char narrow[8];
    // The text is the item's only record of its icon: 7 becomes "007", which FavDlg_SelectedIcon
    // and FavDlg_DrawIconItem turn back into 7.
    std::snprintf(narrow, sizeof narrow, "%03d", offered[i]);
    // The terminator is not copied; `text` starts zeroed and `narrow` holds at most seven
    // characters, so the last unit stays 0.
    for (int k = 0; narrow[k]; ++k) text[k] = WCHAR(narrow[k]);
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  return count;
}

int FavDlg_SelectedIcon(HWND dialog) {
  HWND list = GetDlgItem(dialog, ctl::kFavIcon);
  const LRESULT at = SendMessageW(list, CB_GETCURSEL, 0, 0);
  if (at < 0) return -1;
  WCHAR text[16] = {};
  // CB_GETLBTEXT takes no buffer size, so the length is checked before the copy.
  if (SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(at), 0) >= 15) return -1;
  SendMessageW(list, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
  int icon = 0;
  // "012" gives 0, then 1, then 12. Six digits at most keep the number within an int.
  for (int i = 0; text[i] >= u'0' && text[i] <= u'9' && i < 6; ++i) icon = icon * 10 + (text[i] - u'0');
  return icon;
}

// The position differs from the icon number when the model leaves icons out, so the staple and
// punch flags must be the ones FavDlg_FillIcons used.
void FavDlg_SelectIcon(HWND dialog, int icon, int iconCount) {
  const DeviceDescription* desc = GetDeviceDescription();
  SendDlgItemMessageW(dialog, ctl::kFavIcon, CB_SETCURSEL,
                      WPARAM(EasySet_IconPosition(icon, iconCount, desc && desc->Staple, desc && desc->HolePunch)), 0);
}

namespace {

constexpr UINT kIconImage = 480, kIconMask = 481, kSharingImage = 482, kSharingMask = 483;
constexpr int kCell = 16;

// Gives the length of the item's text, or 0 with an empty `text` when there is none or it does not
// fit. With `units` at 16, 15 characters fit and 16 do not.
int TextOfItem(const DRAWITEMSTRUCT* item, LPWSTR text, int units) {
  text[0] = 0;
  const bool combo = item->CtlType == ODT_COMBOBOX;
  const LRESULT length = SendMessageW(item->hwndItem, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, item->itemID, 0);
  if (length < 0 || length >= units) return 0;
  SendMessageW(item->hwndItem, combo ? CB_GETLBTEXT : LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  return int(length);
}

// Selection wins over the disabled grey. The old colour and background mode are put back because
// the device context is the control's, and DT_NOPREFIX keeps an ampersand in a name visible.
void DrawItemText(const DRAWITEMSTRUCT* item, int left, LPCWSTR text) {
  RECT r = item->rcItem;
  r.left = left;
  const int mode = SetBkMode(item->hDC, TRANSPARENT);
  const COLORREF colour = SetTextColor(
      item->hDC, GetSysColor((item->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHTTEXT
                             : (item->itemState & ODS_DISABLED) ? COLOR_GRAYTEXT
                                                                 : COLOR_WINDOWTEXT));
  DrawTextW(item->hDC, text, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SetTextColor(item->hDC, colour);
  SetBkMode(item->hDC, mode);
}

// Centres the cell in the row: top 40 and bottom 60 give 42.
int CellTop(const DRAWITEMSTRUCT* item) { return (item->rcItem.top + item->rcItem.bottom - kCell) / 2; }

}  // namespace

void FavDlg_DrawIconItem(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  DrawItemBackground(item, 0);
  WCHAR text[16];
  // An item number of -1 means the control has no item to paint; background and focus are still
  // drawn.
  if (item->itemID != UINT(-1) && TextOfItem(item, text, 16) > 0) {
    int icon = 0;
    for (int i = 0; text[i] >= u'0' && text[i] <= u'9' && i < 6; ++i) icon = icon * 10 + (text[i] - u'0');
    DrawMaskedBitmapCell(item->hDC, (item->rcItem.left + item->rcItem.right - kCell) / 2, CellTop(item), kIconImage,
                         kIconMask, icon, kCell);
  }
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
}

void EasySet_DrawItem(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  DrawItemBackground(item, 0);
  const auto* r = reinterpret_cast<const EasySetRecord*>(item->itemData);
  // The Edit dialog adds a line before it sets the line's data, so an item may have no record yet.
  if (item->itemID != UINT(-1) && r && item->itemData != ULONG_PTR(LB_ERR)) {
    const int half = LOWORD(GetDialogBaseUnits()) / 2;
    const int left = item->rcItem.left + half;
    DrawMaskedBitmapCell(item->hDC, left, CellTop(item), kSharingImage, kSharingMask, r->perUser ? 1 : 0, kCell);
    // The name starts at the same place whether or not an icon shows. With the item at 0 and
    // `half` at 4, the mark sits at 4, the icon at 22 and the name at 42.
    if (r->header.iconShown)
      DrawMaskedBitmapCell(item->hDC, left + 18, CellTop(item), kIconImage, kIconMask, r->header.icon, kCell);
    WCHAR text[33];
    // The control's text comes first, since the Edit dialog fills it with the shown name, the
    // Default entry's included. The record's name serves when that text is empty or longer than 32
    // characters.
    if (TextOfItem(item, text, 33) == 0) {
      std::memcpy(text, r->header.name, sizeof r->header.name);
      text[32] = 0;
    }
    DrawItemText(item, left + 18 + kCell + half, text);
  }
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
}

namespace {

constexpr DWORD kNoHelp = 0xFFFFFFFF;
// The closing zero pair ends the table, which is passed on without a length; new rows go before
// it.
const HelpIdPair kSaveHelp[] = {{DWORD(ctl::kFavNameLabel), 9600}, {DWORD(ctl::kFavName), 9600},
                                {DWORD(ctl::kFavIconShown), 9630}, {DWORD(ctl::kFavIcon), 9630},
                                {DWORD(ctl::kFavSharing), 9620},   {DWORD(ctl::kFavCommentLabel), 9610},
                                {DWORD(ctl::kFavComment), 9610},   {0, 0}};
const HelpIdPair kSaveItemsHelp[] = {{DWORD(ctl::kFavNameLabel), 9601},
                                     {DWORD(ctl::kFavName), 9601},
                                     {DWORD(ctl::kFavIconShown), 9631},
                                     {DWORD(ctl::kFavIcon), 9631},
                                     {DWORD(ctl::kFavSharing), 9621},
                                     {DWORD(ctl::kFavCommentLabel), 9611},
                                     {DWORD(ctl::kFavComment), 9611},
                                     {DWORD(ctl::kFavRestoreGroup), 9632},
                                     {DWORD(ctl::kFavRestorePaper), 9633},
                                     {DWORD(ctl::kFavRestoreCopies), 9634},
                                     {DWORD(ctl::kFavRestoreTrayTable), 9635},
                                     {DWORD(ctl::kFavRestoreOverlayList), 9636},
                                     {DWORD(ctl::kFavRestorePerPageList), 9637},
                                     {DWORD(ctl::kFavRestoreWatermarkList), 9638},
                                     {DWORD(ctl::kFavRestoreSharedWatermarks), 9639},
                                     {DWORD(ctl::kFavRestoreProfileList), 9640},
                                     {DWORD(ctl::kFavRestoreSelectAll), 9642},
                                     {DWORD(ctl::kDefaultButton), 9643},
                                     {0, 0}};
const HelpIdPair kEditHelp[] = {{DWORD(ctl::kFavEditListLabel), 9650},
                                {DWORD(ctl::kFavEditList), 9650},
                                {DWORD(ctl::kFavEditRemaining), 9660},
                                {DWORD(ctl::kFavEditUp), 9670},
                                {DWORD(ctl::kFavEditDown), 9680},
                                {DWORD(ctl::kFavEditDelete), 9690},
                                {DWORD(ctl::kFavEditImport), 9700},
                                {DWORD(ctl::kFavEditExport), 9710},
                                {DWORD(ctl::kFavNameLabel), 9720},
                                {DWORD(ctl::kFavName), 9720},
                                {DWORD(ctl::kFavCommentLabel), 9730},
                                {DWORD(ctl::kFavComment), 9730},
                                {DWORD(ctl::kFavIconShown), 9740},
                                {DWORD(ctl::kFavIcon), 9740},
                                {DWORD(ctl::kFavSharing), 9750},
                                {DWORD(ctl::kFavEditOption), 9760},
                                {DWORD(ctl::kFavEditSummaryToggle), 9770},
                                {DWORD(ctl::kFavEditSummaryTabs), 9780},
                                {DWORD(ctl::kFavEditPreviewFrame), kNoHelp},
                                {DWORD(ctl::kPreviewPane), kNoHelp},
                                {0, 0}};
// The same control has a different topic in each dialog, such as 9633 for the paper box when
// saving and 9860 here, hence one table per template.
const HelpIdPair kOptionHelp[] = {
    {DWORD(ctl::kFavRestoreGroup), 9850},         {DWORD(ctl::kFavRestorePaper), 9860},
    {DWORD(ctl::kFavRestoreCopies), 9870},        {DWORD(ctl::kFavRestoreTrayTable), 9880},
    {DWORD(ctl::kFavRestoreOverlayList), 9890},   {DWORD(ctl::kFavRestorePerPageList), 9900},
    {DWORD(ctl::kFavRestoreWatermarkList), 9910}, {DWORD(ctl::kFavRestoreSharedWatermarks), 9920},
    {DWORD(ctl::kFavRestoreProfileList), 9921},   {DWORD(ctl::kFavRestoreSelectAll), 9923},
    {DWORD(ctl::kDefaultButton), 9510},           {0, 0}};

// `topic` answers the Help button, `pairs` the help asked for on a single control.
struct DialogHelp {
  WORD templateId;
  ULONG_PTR topic;
  const HelpIdPair* pairs;
};
const DialogHelp kHelp[] = {{tpl::kSaveEasyset, 9595, kSaveHelp},
                            {tpl::kSaveEasysetItems, 9596, kSaveItemsHelp},
                            {tpl::kEditEasyset, 9645, kEditHelp},
                            {tpl::kEasysetOption, 9845, kOptionHelp}};

}  // namespace

BOOL FavDlg_Help(WORD templateId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const DialogHelp* help = nullptr;
  for (const DialogHelp& h : kHelp)
    if (h.templateId == templateId) help = &h;
  // A template without a row in kHelp leaves its messages unhandled, the Help button's included.
  if (!help) return FALSE;
  if (message == WM_COMMAND && LOWORD(wParam) == ctl::kHelpButton) {
    ShowHelp(dialog, HELP_CONTEXT, help->topic);
    return TRUE;
  }
  if (message == WM_HELP || message == WM_CONTEXTMENU) {
    ShowDialogContextHelp(message, wParam, lParam, help->pairs);
    return TRUE;
  }
  return FALSE;
}

BOOL FavDlg_IsAdmin(const PROPSHEETPAGEW* page) {
  WCHAR name[261] = {};
  GetPrinterNameText(Sheet_GetPrinter(page), name, 261);
  return HasPrinterAdminAccess(name);
}

void FavDlg_ApplyTexts(HWND dialog, const char* table) {
  const LocalizedTable* t = FindLocalizedTable(table);
  // The kind is checked before the cast because `rows` holds display strings only in a table of
  // that kind. Otherwise the dialog keeps the texts it has.
  if (t && t->rows && t->kind == TableKind::DispStrings)
    ReplaceDlgDispString(dialog, reinterpret_cast<const DispStringItem*>(t->rows));
}

void FavDlg_GetText(HWND dialog, int id, LPWSTR out, int units) {
  // Leaves an empty string should the control be missing; `units` must be at least 1.
  out[0] = 0;
  GetDlgItemTextW(dialog, id, out, units);
}

FavPopupState* FavDlg_State(HWND dialog) {
  FavPopupState* state = PopupKit_State<FavPopupState>(dialog);
  return state && state->live ? state : nullptr;
}

void FavDlg_OnWatermarkBox(const PopupCtx& c, int, WORD) {
  if (const FavPopupState* state = FavDlg_State(c.dialog)) FavDlg_UpdateSharedWatermarkBox(c.dialog, state->admin);
}

// Sets the boxes only, not the caller's bytes. For a user who is no administrator the shared
// watermark box still ends up cleared.
void FavDlg_OnSelectAll(const PopupCtx& c, int, WORD) {
  const BYTE all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  if (const FavPopupState* state = FavDlg_State(c.dialog)) FavDlg_SetRestoreBoxes(c.dialog, all, state->admin);
}

void FavDlg_ClearRestoreBoxes(const PopupCtx& c) {
  const FavPopupState* state = FavDlg_State(c.dialog);
  if (!state) return;
  const BYTE none[8] = {};
  FavDlg_SetRestoreBoxes(c.dialog, none, state->admin);
  // Comes after the boxes are cleared, as that disables the shared watermark box, which may have
  // held the focus.
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
}

void FavDlg_Cancel(const PopupCtx& c) {
  if (FavDlg_State(c.dialog)) EndDialog(c.dialog, IDCANCEL);
}

BOOL FavDlg_HelpMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  // `*result` is written only when the message was help; otherwise the caller's value stands.
  if (!c.def || !FavDlg_Help(c.def->dialogId, c.dialog, message, wParam, lParam)) return FALSE;
  *result = TRUE;
  return TRUE;
}

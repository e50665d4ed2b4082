// The Stamp page procedure: its set-up, fill, control states, the watermark
// list kept in step with the sheet's lists, the copy-protect password check,
// the popups it opens, Default and its owner-drawn items, on the page
// skeleton. The overlay group is its own module; the page calls it at each
// step.
#include "pages/stamp/stamp_page.h"

#include <dialog_ids.h>

#include <cstring>
#include <vector>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/option_lists.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/overlaygroup/overlay_group.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/preview/preview.h"
#include "sheetui/watermarkui/watermark_fit.h"
#include "sheetui/watermarkui/watermark_sheet.h"
#include "stores/easyset/tab_strip.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/builders.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/sheet/sheet.h"
#include "stores/sheetcache/sheet_lists.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"
#include "stores/watermark/watermark_store.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/hostquery/host_queries.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/marked_combo.h"
#include "uikit/uictl/uictl.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

// A reference to the entire settings record, for changes whose popup may write anywhere in it:
// after Keep(kWholeSettings), Restore puts everything back on Cancel. The size is held as a WORD,
// so OEMDEV has to stay below 64 KB.
constexpr FieldRef kWholeSettings{0, WORD(sizeof(OEMDEV))};
constexpr int kSettingGap = 5;  // pixels between "Copy Protect" and its moved button
// "The watermark chosen for these settings is damaged ...", "... is no
// longer in the list ..."
constexpr LONG kDamagedWatermarkText = 252, kGoneWatermarkText = 253;

const DeviceDescription* Desc() { return GetDeviceDescription(); }
bool Present(HWND w, int id) { return PageKit_Present(w, id); }
bool Checked(HWND w, int id) { return PageKit_Checked(w, id); }
LONG CopyProtectSwitch() { return Desc() ? Desc()->CopyProtect : 0; }
LONG DateTimeDlgType() { return Desc() ? Desc()->DateTimePage_DlgType : 0; }

// The numbering box is answered first because its field depends on the model; the others come from
// the page's control table. A control without a row gives kNoField.
FieldRef FieldOf(int control) {
  if (control == ctl::kNumberingCheck) return StampNumberingField(DateTimeDlgType());
  const PageControl* row = FindPageControl(StampPageDef(), control);
  return row ? row->field : kNoField;
}

// Reports a change directly, for edits a PageChange over the settings record does not see, such as
// new watermark lists, and for a resync made while the page is being filled.
void Changed(PageCtx& c) {
  NotifySettingChanged(c.window, c.page);
  EasySet_MarkChanged(c.window, c.oemdev);
}

void Repaint(HWND w, int id) { InvalidateWindow(GetDlgItem(w, id)); }

// A plug-in host inside the 32-bit printing host of 64-bit Windows, printing
// to a connection, cannot draw the driver's watermark.
bool WatermarkBlocked(const PageCtx& c) {
  // All three conditions must hold, so on a property sheet this is false whatever the printer or
  // host.
  return !Sheet_IsPropSheetData(c.page) && IsPrinterConnection(Sheet_GetPrinter(c.page)) && IsHostSplwow64();
}

// ---- the watermark list ----------------------------------------------------------------------

HWND WatermarkList(HWND w) { return GetDlgItem(w, ctl::kWatermarkList); }

// Each item's data points at the sheet's own order row, not at a copy, and DrawItem reads the
// shared flag through it. After the sheet's order list is replaced, the list box has to be filled
// again.
void FillWatermarkList(PageCtx& c) {
  HWND list = WatermarkList(c.window);
  if (!list) return;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const SheetWatermarks lists = GetSheetWatermarks(c.page);
  for (DWORD i = 0; i < lists.orderCount; ++i) {
    // One unit longer than the 32-unit name field and zeroed, so a name that fills its field
    // without a terminator still ends here.
    WCHAR name[33] = {};
    std::memcpy(name, lists.order[i].szName, sizeof lists.order[i].szName);
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // A failed LB_ADDSTRING answers a negative value, and there is then no item to attach the row
    // to.
    if (at >= 0) SendMessageW(list, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(&lists.order[i]));
  }
}

// The selected item becomes the current watermark; FALSE without a
// selection or a record it names.
bool TakeSelectedWatermark(PageCtx& c) {
  // The list box index serves directly as the index into the sheet's order list. This holds
  // because FillWatermarkList adds the rows in that order; sorting the list box would break it.
  const LRESULT at = SendMessageW(WatermarkList(c.window), LB_GETCURSEL, 0, 0);
  const SheetWatermarks lists = GetSheetWatermarks(c.page);
  // LB_GETCURSEL answers -1 without a selection. The upper bound catches a list box that still
  // shows more rows than the sheet now holds.
  if (at < 0 || DWORD(at) >= lists.orderCount) return false;
  const WatermarkRecord* record = FindOrderedWatermark(lists, lists.order[at]);
  if (!record) return false;
  std::memcpy(&c.oemdev->WmkInfo, record, sizeof(WatermarkRecord));
  c.oemdev->wWmkListPos = WORD(at);
  return true;
}

// The settings are put right first, so the position selected is one the order list holds.
// LB_SETCURSEL sends no LBN_SELCHANGE, so selecting here does not run OnWatermarkSelect.
void ResyncWatermarkList(PageCtx& c) {
  if (Stamp_ResyncWatermark(c.page, c.oemdev)) Changed(c);
  SendMessageW(WatermarkList(c.window), LB_SETCURSEL, c.oemdev->wWmkListPos, 0);
}

// Once per sheet, where the watermark shows (a My Tab that hosts other
// controls of the page stays silent): the settings chose a stored watermark
// that cannot print, or one the lists no longer hold, and the sheet
// switched it off as it loaded its lists.
void TellLostWatermark(PageCtx& c) {
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(c.page);
  if (!native || !(native->bWmkChosenDamaged || native->bWmkChosenGone) || !Present(c.window, ctl::kWatermarkCheck))
    return;
  const LONG text = native->bWmkChosenDamaged ? kDamagedWatermarkText : kGoneWatermarkText;
  // Cleared before the box opens: it runs its own message loop, and another fill of the page
  // during it would otherwise show the message again. The early return above leaves the flags set,
  // so a page that has the check box can still report them.
  native->bWmkChosenDamaged = native->bWmkChosenGone = false;
  PoolMessageBox(c.window, 7, text, 0, MB_OK | MB_ICONWARNING, 0, 0);
}

void RefreshPreviewRecord(PageCtx& c) { WatermarkSheet_Refresh(c.page, *c.oemdev, c.oemdev->WmkInfo); }

// The preview record is refreshed before the windows are invalidated, so the paint that follows
// draws the current settings.
void RepaintDecorations(PageCtx& c) {
  RefreshPreviewRecord(c);
  Repaint(c.window, ctl::kSettingIconGrid);
  if (c.oemdev->bWmk) Repaint(c.window, ctl::kPreviewPane);
}

// ---- copy protect ----------------------------------------------------------------------------

// The second copy-protect type prints under a password: one shorter than the
// model's minimum (or none at all where the model sets no minimum) is asked
// for in the copy-security dialog. FALSE unless a password is in place.
bool PasswordInPlace(PageCtx& c) {
  if (CopyPassword_InPlace(Sheet_GetPrinter(c.page), *c.oemdev)) return true;
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  // The flag is up just while the dialog runs, and it comes down before the answer is looked at,
  // so a cancelled dialog does not leave it set.
  if (work) work->bStampPwdPopup = 1;
  // HOOK(copy security): the copy-security dialog of the copy-security
  // editors asks for the password; its launcher runs whatever is built.
  const INT_PTR answer = Popup_CopySecurityDlg(c.window, reinterpret_cast<LPARAM>(c.page));
  if (work) work->bStampPwdPopup = 0;
  // IDOK alone counts as a password in place. Cancel and a dialog that failed to open both end
  // here, and the callers then undo the user's choice.
  if (answer != IDOK) return false;
  CopyProtect_SelectType(c.window, c.page, ctl::kCopyProtectType);
  return true;
}

// The type list is there for the driver's own copy protect and for the
// second type's switch; a list on show is always filled.
bool CopyProtectTypes() {
  const LONG cp = CopyProtectSwitch();
  return cp == oemval::kCopyProtectDriver || cp == oemval::kCopyProtectType2;
}

void ShowCopyProtectTypes(PageCtx& c) {
  if (!CopyProtectTypes() || !Present(c.window, ctl::kCopyProtectType)) return;
  CopyProtect_FillTypeCombo(c.window, nullptr, ctl::kCopyProtectType);
  CopyProtect_SelectType(c.window, c.page, ctl::kCopyProtectType);
}

// ---- header / footer -------------------------------------------------------------------------

// The device's header/footer list, fetched for the sheet and loaded into its
// rows; the page and the header/footer editor show the same rows.
void FetchDeviceHeaderFooterList(PageCtx& c) { HFList_Fetch(c.window, c.page, FALSE); }

// An empty keyword marks the end of the rows, so an empty first row means the device offers none.
bool HasHeaderFooterRows(const PageCtx& c) {
  const HFDeviceRow* rows = HF_DeviceRows(c.page);
  return rows && rows->head.keyword[0];
}

void FillHeaderFooterList(PageCtx& c) {
  if (!Present(c.window, ctl::kHeaderFooterList)) return;
  HF_FillDeviceSettingCombo(c.window, ctl::kHeaderFooterList, c.page, c.oemdev->nHFE_DevSetting);
}

// Walks the setting table to its empty keyword and compares without regard to case. Only a
// ruleDisabled of exactly 1 counts; a table without the item, or no table at all, rules nothing
// out.
bool HeaderFooterRuledOut() {
  const SettingItem* items = GetSettingItemTable();
  for (const SettingItem* item = items; item && item->keyword[0]; ++item)
    if (lstrcmpiW(item->keyword, u"HeaderFooter") == 0) return item->ruleDisabled == 1;
  return false;
}

// ---- the page's description ------------------------------------------------------------------

void ShowItem(HWND w, int id, bool shown) {
  // Hiding also disables, because a hidden control that is still enabled can be reached by its
  // mnemonic key. Showing does not enable: that is left to Update, which knows the settings.
  if (!GetDlgItem(w, id)) return;
  ShowDlgItem(w, id, shown);
  if (!shown) EnableDlgItem(w, id, FALSE);
}

void Init(PageCtx& c) {
  const HWND w = c.window;
  const DeviceDescription* desc = Desc();
  // Takes a hold on the sheet's shared watermark data, which several pages of one sheet may use
  // together. Prc_DocWOProc gives it back with WatermarkSheet_Detach on WM_DESTROY; the two must
  // stay paired.
  WatermarkSheet_Attach(c.page);
  // A list the sheet fetched before this page opened names the page's rows.
  if (desc && desc->HeaderFooterNumberHF) HF_LoadDeviceSettings(nullptr, c.page);
  // Every custom colour starts out white, and setting up the page again resets them.
  if (UIWorkArea* work = Sheet_GetWorkArea(c.page))
    for (size_t i = 0; i < sizeof work->crCustom / sizeof(COLORREF); ++i) work->crCustom[i] = 0xFFFFFF;
  // Controls of the second layout the model may not use.
  ShowItem(w, ctl::kHeaderFooterList, desc && desc->HeaderFooterNumberHF && HasHeaderFooterRows(c));
  ShowItem(w, ctl::kNumberingSetting, desc && desc->HeaderFooterNumberNum);
  const LONG cp = CopyProtectSwitch();
  if (!CopyProtectTypes()) {
    ShowItem(w, ctl::kCopyProtectType, false);
    // Without the type list the setting button sits right under the check box.
    HWND check = GetDlgItem(w, ctl::kCopyProtectCheck), button = GetDlgItem(w, ctl::kCopyProtectSetting);
    if (check && button) {
      RECT box{}, place{};
      GetWindowRect(check, &box);
      GetWindowRect(button, &place);
      // GetWindowRect answers in screen coordinates while SetWindowPos places a child in its
      // parent's client coordinates. The count of 2 converts both corners of the RECT.
      MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&box), 2);
      MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&place), 2);
      // The button keeps its size and lines up with the check box's left edge: with the check box
      // ending at y = 120 the button starts at 125.
      SetWindowPos(button, nullptr, box.left, box.bottom + kSettingGap, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
  }
  OverlayGroup_Init(c);
  if (WatermarkBlocked(c)) EnableDlgItem(w, ctl::kWatermarkCheck, FALSE);
  const HANDLE printer = Sheet_GetPrinter(c.page);
  // The driver's own copy protect is switched off here only when every condition holds: a
  // connection, a property sheet, a system before Vista and the 32-bit printing host. Update does
  // not touch this check box, just the setting button and type list beside it.
  if (cp == oemval::kCopyProtectDriver && IsPrinterConnection(printer) && Sheet_IsPropSheetData(c.page) &&
      !IsVistaOrLater() && IsHostSplwow64())
    EnableDlgItem(w, ctl::kCopyProtectCheck, FALSE);
}

void Prepare(PageCtx& c) {
  OverlayGroup_Prepare(c);
  FitWatermarkToResolutions(c);
}

// Copy protect of the second type cannot be made by the server's EMF spooling
// of a connection before Vista: the type goes back to the default there.
void ResetCopyProtectTypeForSpooling(PageCtx& c) {
  // Acts only while copy protect is off and the stored type is the password copy, so a choice in
  // use is left alone. Both the model and the device options must have EMF spooling on. Without
  // default settings the type stays as it is.
  const DeviceDescription* desc = Desc();
  const DevOption* options = Sheet_GetDevOption(c.page);
  OEMDEV& d = *c.oemdev;
  if (!desc || !options || !Sheet_IsPropSheetData(c.page) || IsVistaOrLater() ||
      !IsPrinterConnection(Sheet_GetPrinter(c.page)) || !desc->EMFSpool || !options->EMFSpool ||
      desc->CopyProtect != oemval::kCopyProtectType2 || d.bCopyProtect ||
      d.nCSE_CopyProtectOp != oemval::kCopyProtectOpPasswordCopy)
    return;
  if (const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page)) d.nCSE_CopyProtectOp = defaults->nCSE_CopyProtectOp;
}

// Also run after Default and after the date/time dialog, so it must be able to start from controls
// that already hold values: lists are emptied and filled again rather than added to.
void Fill(PageCtx& c) {
  const HWND w = c.window;
  OEMDEV& d = *c.oemdev;
  RefreshPreviewRecord(c);
  FillWatermarkList(c);
  // Has to follow the fill, since resetting the list box drops its selection.
  ResyncWatermarkList(c);
  PageKit_SetCheck(w, ctl::kWatermarkCheck, d.bWmk != 0);
  PageKit_SetCheck(w, ctl::kCopyProtectCheck, d.bCopyProtect != 0);
  // Before the type list is shown, so that its selection is the type after the reset.
  ResetCopyProtectTypeForSpooling(c);
  ShowCopyProtectTypes(c);
  FillHeaderFooterList(c);
  OverlayGroup_Fill(c);
  PageKit_SetCheck(w, ctl::kDateTimeCheck, d.DateTimePageNo.bDateTime != 0);
  PageKit_SetCheck(w, ctl::kPageNumberCheck, d.DateTimePageNo.bPageNo != 0);
  // Read through FieldOf because the numbering flag lives in a different field on models with
  // stamp dialog type 4.
  PageKit_SetCheck(w, ctl::kNumberingCheck, PageKit_ReadField(d, FieldOf(ctl::kNumberingCheck)) != 0);
  PageKit_SetCheck(w, ctl::kHeaderFooterCheck, d.bHeadFooter != 0);
  // Last, because the message box is modal: the page behind it already shows its settings.
  TellLostWatermark(c);
}

void Update(PageCtx& c) {
  const HWND w = c.window;
  OEMDEV& d = *c.oemdev;
  const DeviceDescription* desc = Desc();
  // The constraint rule outranks the setting: when it applies, all three header/footer controls go
  // grey even with bHeadFooter on. The setting button's other case is handled further down, after
  // the overlay group's update.
  if (HeaderFooterRuledOut()) {
    for (int id : {ctl::kHeaderFooterCheck, ctl::kHeaderFooterList, ctl::kHeaderFooterSetting})
      EnableDlgItem(w, id, FALSE);
  } else {
    EnableDlgItem(w, ctl::kHeaderFooterList, d.bHeadFooter != 0);
  }
  EnableDlgItem(w, ctl::kCopyProtectSetting, d.bCopyProtect != 0);
  UpdatePrinterInfoButton(w, c.page);
  if (WatermarkBlocked(c)) {
    EnableDlgItem(w, ctl::kWatermarkCheck, FALSE);
    // This changes the setting, not just the look of the page. It comes before the next two lines
    // so that the watermark list and the edit button go grey as well.
    d.bWmk = 0;
  }
  EnableDlgItem(w, ctl::kWatermarkList, d.bWmk != 0);
  EnableDlgItem(w, ctl::kWatermarkEditButton, d.bWmk != 0);
  OverlayGroup_Update(c);
  if (!HeaderFooterRuledOut()) EnableDlgItem(w, ctl::kHeaderFooterSetting, d.bHeadFooter != 0);
  if (CopyProtectTypes()) EnableDlgItem(w, ctl::kCopyProtectType, d.bCopyProtect != 0);
  const OemDateTimePageNo& stamps = d.DateTimePageNo;
  // The date/time dialog opens if any one of its three stamps is on. bNumberingPRN belongs to it,
  // whereas bNumbering has its own button, enabled just below on models that have it.
  EnableDlgItem(w, ctl::kDateTimeSetting, stamps.bDateTime || stamps.bPageNo || stamps.bNumberingPRN);
  if (desc && desc->HeaderFooterNumberNum) EnableDlgItem(w, ctl::kNumberingSetting, d.bNumbering != 0);
}

int Validate(PageCtx& c) { return OverlayGroup_Validate(c); }

// ---- change handlers -------------------------------------------------------------------------

INT_PTR OnCheck(PageCtx& c, int id) {
  // Serves the date/time, page-number and numbering boxes alike; FieldOf picks the field, so
  // numbering follows the model here too.
  const FieldRef field = FieldOf(id);
  PageChange change(c, id);
  // Keep must come before the write: it holds the old value that the change is compared with and
  // that Restore puts back. The other handlers follow the same order of Keep, write, Test and
  // Finish.
  change.Keep(field);
  PageKit_WriteField(*c.oemdev, field, Checked(c.window, id) ? 1 : 0);
  change.Test();
  change.Finish();
  return 1;
}

INT_PTR OnWatermarkCheck(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  PageChange change(c, ctl::kWatermarkCheck);
  // All three fields are kept because switching on also takes the selected record and its
  // position, and these have to go back together with the switch.
  change.Keep(OEMDEV_FIELD(bWmk)).Keep(OEMDEV_FIELD(wWmkListPos)).Keep(OEMDEV_FIELD(WmkInfo));
  d.bWmk = Checked(c.window, ctl::kWatermarkCheck) ? 1 : 0;
  // Switching off leaves the position and the record in the settings, so the same watermark is
  // there when it is switched on again.
  if (d.bWmk) TakeSelectedWatermark(c);
  FitWatermarkToResolutions(c);
  change.Test();
  const bool changed = change.Changed();
  change.Finish();
  if (changed) RepaintDecorations(c);
  return 1;
}

INT_PTR OnWatermarkSelect(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  PageChange change(c, ctl::kWatermarkList);
  change.Keep(OEMDEV_FIELD(wWmkListPos)).Keep(OEMDEV_FIELD(WmkInfo));
  if (!TakeSelectedWatermark(c)) {
    // The list no longer matches the sheet's: start again from the top.
    FillWatermarkList(c);
    d.wWmkListPos = 0;
    ResyncWatermarkList(c);
    // The resync copies the record only when the title or text differ or a key is missing. Taking
    // the selected row as well brings over the other fields, such as size and angle.
    TakeSelectedWatermark(c);
  }
  FitWatermarkToResolutions(c);
  change.Test();
  // After a refusal the list box still stands on the row the user picked; this moves the selection
  // back to the position in the settings.
  if (change.Refused()) ResyncWatermarkList(c);
  change.Finish();
  RepaintDecorations(c);
  return 1;
}

INT_PTR OnWatermarkEdit(PageCtx& c) {
  PageChange change(c, ctl::kWatermarkEditButton);
  change.Keep(kWholeSettings);
  if (change.RunPopup(Popup_WatermarkDlg) != IDOK) {
    change.Restore();
    change.Finish();
    return 1;
  }
  // The dialog may have replaced the sheet's lists, so the rows and the pointers in their item
  // data are renewed first. The resync then brings the settings in line before the constraints are
  // tested.
  FillWatermarkList(c);
  ResyncWatermarkList(c);
  change.Test();
  change.Finish();
  RepaintDecorations(c);
  // Reported even when the settings record is the same as before: the dialog also edits the
  // watermark lists, which are kept outside that record.
  Changed(c);
  return 1;
}

INT_PTR OnCopyProtect(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  PageChange change(c, ctl::kCopyProtectCheck);
  change.Keep(OEMDEV_FIELD(bCopyProtect));
  d.bCopyProtect = Checked(c.window, ctl::kCopyProtectCheck) ? 1 : 0;
  change.Test();
  // The constraints are tested first, so nobody is asked for a password for a switch that is
  // refused anyway. Other copy-protect types go on without a password.
  if (!change.Refused() && d.bCopyProtect && d.nCSE_CopyProtectOp == oemval::kCopyProtectOpPasswordCopy &&
      !PasswordInPlace(c)) {
    d.bCopyProtect = 0;
    // The user's click has already ticked the box, so it has to be cleared along with the field.
    PageKit_SetCheck(c.window, ctl::kCopyProtectCheck, false);
  }
  change.Finish();
  return 1;
}

INT_PTR OnCopyProtectType(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  PageChange change(c, ctl::kCopyProtectType);
  change.Keep(OEMDEV_FIELD(nCSE_CopyProtectOp));
  // Saved before CopyProtect_ReadType writes the new type into the settings. The password is asked
  // for only on a move to the password copy, not when that type is picked again.
  const BYTE old = d.nCSE_CopyProtectOp;
  if (!CopyProtect_ReadType(c.window, c.page, ctl::kCopyProtectType)) return 1;
  change.Test();
  if (!change.Refused() && d.nCSE_CopyProtectOp == oemval::kCopyProtectOpPasswordCopy &&
      old != oemval::kCopyProtectOpPasswordCopy && !PasswordInPlace(c))
    change.Restore();
  // Runs on every outcome past the read: after a refusal or a missing password the combo still
  // shows the user's pick, while the settings hold the old type.
  CopyProtect_SelectType(c.window, c.page, ctl::kCopyProtectType);
  change.Finish();
  return 1;
}

// Runs a setting dialog over a kept copy of all settings; any answer other than IDOK puts the copy
// back. With updating false the launcher is called directly instead of through
// PageChange::RunPopup. The answer is returned so that a caller can refresh its own controls after
// OK.
INT_PTR RunSettingPopup(PageCtx& c, int id, INT_PTR (*launcher)(HWND, LPARAM), bool updating = true) {
  PageChange change(c, id);
  change.Keep(kWholeSettings);
  const INT_PTR answer =
      updating ? change.RunPopup(launcher) : launcher(c.window, reinterpret_cast<LPARAM>(c.page));
  if (answer != IDOK) change.Restore();
  change.Finish();
  return answer;
}

INT_PTR OnCopyProtectSetting(PageCtx& c) {
  const DeviceDescription* desc = Desc();
  // Dialog type 3 is looked at before the copy-protect switch, so such a model gets the simple
  // dialog even when its switch is the second type.
  if (desc && desc->CopyProtect_DlgType == 3)
    RunSettingPopup(c, ctl::kCopyProtectSetting, Popup_CopyProtectSimpleDlg);
  else if (CopyProtectSwitch() != oemval::kCopyProtectType2)
    RunSettingPopup(c, ctl::kCopyProtectSetting, Popup_CopyProtectEditDlg);
  else if (RunSettingPopup(c, ctl::kCopyProtectSetting, Popup_CopySecurityDlg, false) == IDOK)
    CopyProtect_SelectType(c.window, c.page, ctl::kCopyProtectType);
  return 1;
}

INT_PTR OnDateTimeSetting(PageCtx& c) {
  // The dialog edits the same stamps the page's check boxes show, so after OK the controls are
  // filled again and then their enabled states are worked out from the new settings.
  if (RunSettingPopup(c, ctl::kDateTimeSetting, Popup_DateTimePageEditDlg) == IDOK) Fill(c), PageKit_Update(c);
  return 1;
}

INT_PTR OnHeaderFooter(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  PageChange change(c, ctl::kHeaderFooterCheck);
  change.Keep(OEMDEV_FIELD(bHeadFooter));
  d.bHeadFooter = Checked(c.window, ctl::kHeaderFooterCheck) ? 1 : 0;
  change.Test();
  const DevOption* options = Sheet_GetDevOption(c.page);
  const UIWorkArea* work = Sheet_GetWorkArea(c.page);
  // The device's list is fetched when the user switches header/footer on, the change was accepted,
  // automatic acquisition is enabled and the sheet has no list yet. Later switches on the same
  // sheet use the rows already fetched.
  if (!change.Refused() && d.bHeadFooter && options && options->AutoAcquisition && work &&
      !work->bDevHeaderFooterAcquired) {
    // Asking the device can take a while, so the wait cursor is up for the fetch alone. The combo
    // is filled again afterwards because the rows may have new names.
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    FetchDeviceHeaderFooterList(c);
    SetCursor(old);
    FillHeaderFooterList(c);
  }
  change.Finish();
  RepaintDecorations(c);
  return 1;
}

INT_PTR OnHeaderFooterList(PageCtx& c) {
  const OptionRecord* row = PageKit_SelectedRow(c.window, ctl::kHeaderFooterList);
  if (!row) return 1;
  PageChange change(c, ctl::kHeaderFooterList);
  change.Keep(OEMDEV_FIELD(nHFE_DevSetting));
  // The row's id is stored, not its place in the combo: choosing the first device setting stores
  // 1.
  c.oemdev->nHFE_DevSetting = SHORT(row->id);
  change.Test();
  change.Finish();
  return 1;
}

// The sheet's shared built-in watermarks back to their factory records (and
// their order rows to the factory names). TRUE when one changed.
bool RestoreBuiltinWatermarks(const PROPSHEETPAGEW* page) {
  const SheetWatermarks lists = GetSheetWatermarks(page);
  // Both lists are edited as copies, because the pointers in SheetWatermarks lead to the sheet's
  // own data. The sheet is written once at the end, and not at all when nothing differs.
  std::vector<WatermarkRecord> shared(lists.shared, lists.shared + lists.sharedCount);
  std::vector<WatermarkOrderEntry> order(lists.order, lists.order + lists.orderCount);
  bool changed = false;
  for (WatermarkRecord& r : shared) {
    const WatermarkRecord* factory = FindBuiltinWatermark(r.szKey);
    // A shared watermark without a factory record is an added one and stays as it is; one equal to
    // its factory record needs no work.
    if (!factory || std::memcmp(factory, &r, sizeof r) == 0) continue;
    // The order rows are matched while r still holds the edited record. Once r is overwritten, a
    // row under an edited name such as "Renamed" would no longer match and would keep that name.
    for (WatermarkOrderEntry& row : order)
      if (row.bPublic && WMOrder_IsSameWatermark(&row, &r)) WMOrder_FromWatermark(&row, factory, TRUE);
    std::memcpy(&r, factory, sizeof r);
    changed = true;
  }
  if (!changed) return false;
  SetSheetSharedWatermarks(page, shared.data(), DWORD(shared.size()));
  SetSheetWatermarkOrder(page, order.data(), DWORD(order.size()));
  return true;
}

// Default: the page's fields from the default settings. The shared
// watermarks are the printer's, edited by its administrator: Default on a
// document restores the job's choice only, never the shared list; on the
// printing preferences the shared built-ins get their factory records back.
INT_PTR OnDefault(PageCtx& c) {
  // Without default settings there is nothing to go back to, and the page is left untouched.
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  if (!defaults) return 1;
  OEMDEV& d = *c.oemdev;
  const HWND w = c.window;
  FocusDlgItem(w, ctl::kDefaultButton);
  PageChange change(c, ctl::kDefaultButton);
  change.Keep(kWholeSettings);
  // Resets a field only if its control is on this window. A My Tab hosting a few of the page's
  // controls therefore leaves the settings it does not show alone.
  auto take = [&](int id, FieldRef f) {
    if (Present(w, id)) PageKit_WriteField(d, f, PageKit_ReadField(*defaults, f));
  };
  take(ctl::kWatermarkCheck, OEMDEV_FIELD(bWmk));
  if (Present(w, ctl::kWatermarkList) && d.wWmkListPos != defaults->wWmkListPos) {
    d.wWmkListPos = defaults->wWmkListPos;
    std::memcpy(&d.WmkInfo, &defaults->WmkInfo, sizeof d.WmkInfo);
  }
  take(ctl::kHeaderFooterCheck, OEMDEV_FIELD(bHeadFooter));
  take(ctl::kNumberingCheck, FieldOf(ctl::kNumberingCheck));
  take(ctl::kHeaderFooterList, OEMDEV_FIELD(nHFE_DevSetting));
  take(ctl::kCopyProtectCheck, OEMDEV_FIELD(bCopyProtect));
  take(ctl::kCopyProtectType, OEMDEV_FIELD(nCSE_CopyProtectOp));
  take(ctl::kDateTimeCheck, FieldOf(ctl::kDateTimeCheck));
  take(ctl::kPageNumberCheck, FieldOf(ctl::kPageNumberCheck));
  const BOOL overlayChanged = OverlayGroup_Default(c, *defaults);
  // The restore writes to the sheet, so it stands last: on a document, or without the watermark
  // check box, it is not called.
  const bool listsChanged =
      Present(w, ctl::kWatermarkCheck) && !Sheet_IsDocumentMode(c.page) && RestoreBuiltinWatermarks(c.page);
  // change.Changed() covers the settings record alone; the overlay group and the watermark lists
  // report for themselves. Both were run above, so the short-circuit here cannot skip either of
  // them.
  const bool changed = change.Changed() || overlayChanged || listsChanged;
  // The constraints run before Fill, so the controls show the settings as the rules leave them.
  if (changed) DoConstraints(0, w, c.tooltip, 0, -1, 0);
  Fill(c);
  change.Finish();
  if (changed) {
    if (overlayChanged || listsChanged) Changed(c);
    MyTab_SetResultFlags(w, c.page, 1);
  }
  // The page itself is repainted even when Default changed nothing; a hosting My Tab is repainted
  // only after a change.
  if (changed || !MyTab_IsHosted(c.page)) RepaintDecorations(c);
  return 1;
}

INT_PTR Command(PageCtx& c, int id, WORD code) {
  // The overlay group gets its controls before anything else, with every notification code, so
  // none of its ids may be handled below.
  if (OverlayGroup_OwnsControl(id)) return OverlayGroup_Command(c, id, code);
  switch (id) {
    // The lists are handled ahead of the BN_CLICKED test because their notifications carry other
    // codes. A result of 0 means the command was not handled.
    case ctl::kWatermarkList: return code == LBN_SELCHANGE ? OnWatermarkSelect(c) : 0;
    case ctl::kCopyProtectType: return code == CBN_SELENDOK ? OnCopyProtectType(c) : 0;
    case ctl::kHeaderFooterList: return code == CBN_SELENDOK ? OnHeaderFooterList(c) : 0;
    default: break;
  }
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case ctl::kWatermarkCheck: return OnWatermarkCheck(c);
    case ctl::kWatermarkEditButton: return OnWatermarkEdit(c);
    case ctl::kCopyProtectCheck: return OnCopyProtect(c);
    case ctl::kCopyProtectSetting: return OnCopyProtectSetting(c);
    case ctl::kDateTimeCheck:
    case ctl::kPageNumberCheck:
    case ctl::kNumberingCheck: return OnCheck(c, id);
    case ctl::kDateTimeSetting: return OnDateTimeSetting(c);
    case ctl::kNumberingSetting: RunSettingPopup(c, id, Popup_NumberingDlg); return 1;
    case ctl::kHeaderFooterCheck: return OnHeaderFooter(c);
    case ctl::kHeaderFooterSetting:
      // The editor's Refresh may have renamed the rows even when it was cancelled.
      RunSettingPopup(c, id, Popup_HeaderFooterDetailDlg);
      FillHeaderFooterList(c);
      return 1;
    case ctl::kDefaultButton: return OnDefault(c);
    case ctl::kFavoritesSave:
    case ctl::kFavoritesEdit: PageKit_Update(c); return 1;
    default: return 0;
  }
}

// ---- pictures ----------------------------------------------------------------------------------

BOOL DrawItem(PageCtx& c, const DRAWITEMSTRUCT* item) {
  switch (int(item->CtlID)) {
    case ctl::kWatermarkList: {
      const auto* entry = reinterpret_cast<const WatermarkOrderEntry*>(item->itemData);
      // An empty owner-drawn list asks for its focus to be drawn with item -1, and an item may
      // have no row attached. The test guards the read of bPublic through the pointer; such an
      // item is drawn as not shared.
      const bool valid = item->itemID != UINT(-1) && item->itemData && item->itemData != ULONG_PTR(LB_ERR);
      DrawWatermarkListItem(item, valid && entry->bPublic != 0);
      return TRUE;
    }
    case ctl::kCopyProtectType: CopyProtect_DrawTypeItem(c.window, item); return TRUE;
    case ctl::kHeaderFooterList: DrawMarkedIconComboItem(item); return TRUE;
    default: return OverlayGroup_DrawItem(c, item);
  }
}

UINT ItemHeight(int id) {
  switch (id) {
    case ctl::kCopyProtectType: return 32;
    case ctl::kHeaderFooterList:
    case ctl::kWatermarkList: return 16;
    default: return OverlayGroup_ItemHeight(id);
  }
}

// PSN_HELP with the text-clipping test armed: every text of the page and the
// items of its lists.
BOOL ClipTest(PageCtx& c) {
  // The test sees just the ids named in these arrays, so a control added to the page has to be
  // added to the array of its kind.
  static constexpr int kStatics[] = {ctl::kFavoritesLabel, ctl::kOverlayModeLabel};
  static constexpr int kButtons[] = {
      ctl::kFavoritesSave,       ctl::kFavoritesEdit,       ctl::kWatermarkEditButton, ctl::kCopyProtectSetting,
      ctl::kDateTimeSetting,     ctl::kNumberingSetting,    ctl::kHeaderFooterSetting, ctl::kOverlayDeviceInfoButton,
      ctl::kOverlayInfoButton,   ctl::kDefaultButton,       ctl::kPreviewViewButton,   ctl::kPrinterInfoButton};
  static constexpr int kChecks[] = {ctl::kWatermarkCheck,  ctl::kCopyProtectCheck, ctl::kDateTimeCheck,
                                    ctl::kPageNumberCheck, ctl::kNumberingCheck,   ctl::kHeaderFooterCheck,
                                    ctl::kOverlayCheck,    ctl::kOverlayCreateCheck};
  static constexpr ClipTestCombo kCombos[] = {
      {ctl::kFavoritesCombo, u"EasySet Combo", ClipComboRoom::EvenBasePlus34},
      {ctl::kHeaderFooterList, u"HeaderFooter Combo", ClipComboRoom::Fixed20}};
  static constexpr ClipTestCombo kLists[] = {{ctl::kWatermarkList, u"Watermark List", ClipComboRoom::Fixed20},
                                             {ctl::kOverlayFormList, u"Overlay List", ClipComboRoom::Fixed20}};
  return ClipTest_RunPage(c.window, Sheet_GetPrinter(c.page),
                          {.banner = u"Stamp/Composition Tab",
                           .statics = kStatics,
                           .buttons = kButtons,
                           .checks = kChecks,
                           .combos = kCombos,
                           .lists = kLists});
}

// The table the page skeleton works from: its function pointers are this module's steps.
// Designated initialisers must follow the order in which PageDef declares its members, so a new
// entry cannot go just anywhere.
const PageDef kStamp = {
    .dialogId = tpl::kOverlay,  // the page is template 190
    .hookDialogId = tpl::kOverlay,
    .chain = HookChain::PaperListFirst,
    .refresh = RefreshOrder::PassesThenFill,
    .activationPasses = kPassFixNup | kPassFixBooklet,
    .helpContext = 4000,
    .logoCode = kLogoStamp,
    .destroyResult = 1,
    .dispTable = "Property_4",
    .controls = kStampControls,
    .commonRows = CommonRows::Strip,
    .init = Init,
    .fill = Fill,
    .update = Update,
    .validate = Validate,
    .apply = nullptr,           // nothing to apply beyond the plug-in host's callback
    .command = Command,
    .drawItem = DrawItem,
    .measureItem = ItemHeight,
    .prepare = Prepare,
    .activationReport = PassReport::Each,
    .help = ClipTest,
};

}  // namespace

const PageDef& StampPageDef() { return kStamp; }

FieldRef StampNumberingField(LONG dateTimePageDlgType) {
  // Type 4 keeps numbering as a one-byte flag among the date/time stamps; every other type uses
  // bNumbering. Fill, OnCheck and OnDefault all reach the field through here, so they agree on it.
  return dateTimePageDlgType == 4 ? FieldRef{WORD(offsetof(OEMDEV, DateTimePageNo.bNumberingPRN)), 1}
                                  : OEMDEV_FIELD(bNumbering);
}

// Works in two steps: first the position is brought into range, then the record at it is compared
// with WmkInfo. In a list of six, position 999 becomes 0 and the first record is compared;
// position 1 with just a different size stays as it is and the answer is FALSE.
BOOL Stamp_ResyncWatermark(const PROPSHEETPAGEW* page, OEMDEV* d) {
  const SheetWatermarks lists = GetSheetWatermarks(page);
  if (!d) return FALSE;
  BOOL changed = FALSE;
  // Position 0 is exempt, so an empty list does not report a change on each call.
  if (d->wWmkListPos != 0 && d->wWmkListPos >= lists.orderCount) {
    d->wWmkListPos = 0;
    changed = TRUE;
  }
  // After the fallback this is true only for an empty list; the watermark in the settings is then
  // kept.
  if (d->wWmkListPos >= lists.orderCount) return changed;
  const WatermarkRecord* record = FindOrderedWatermark(lists, lists.order[d->wWmkListPos]);
  // An order row that names no stored record leaves WmkInfo as it was, though a corrected position
  // is still reported.
  if (!record) return changed;
  // A built-in watermark an older build stored without its key becomes the
  // listed record whole, as a job takes it.
  if (!Wmk_SameTitleAndText(*record, d->WmkInfo) || (!d->WmkInfo.szKey[0] && record->szKey[0])) {
    // The record is copied whole, so a difference in title or text also replaces the size, angle
    // and the other fields.
    std::memcpy(&d->WmkInfo, record, sizeof(WatermarkRecord));
    changed = TRUE;
  }
  return changed;
}

// The function-level try keeps C++ exceptions from leaving an exported window procedure; they end
// in ExportFailure with FALSE.
VLM_EXPORT INT_PTR Prc_DocWOProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  if (message == WM_DESTROY) {
    // The page's own clean-up needs its context, so it runs before the skeleton handles
    // WM_DESTROY. A window without a context has nothing to release.
    if (std::optional<PageCtx> c = PageKit_Context(kStamp, window)) {
      OverlayGroup_Destroy(*c);
      WatermarkSheet_Detach(c->page);
    }
  }
  return RunPageProc(kStamp, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

// The page argument is not used: the context comes from the window, and a window without one is
// left alone.
void TabStamp_UpdateControls(HWND window, const PROPSHEETPAGEW*) {
  if (std::optional<PageCtx> c = PageKit_Context(kStamp, window)) PageKit_Update(*c);
}

void TabStamp_MyTabUpdateControls(HWND window, const PROPSHEETPAGEW* page) { TabStamp_UpdateControls(window, page); }

// The Configure page procedure on the page skeleton. Its settings are the
// printer's DevOption, not the document's OEMDEV, so its changes keep and
// restore DevOption fields themselves instead of going through PageChange.
#include "pages/configure/configure_page.h"

#include <dialog_ids.h>
#include <strings.h>
#include <vlmplat/spooler.h>

#include <cstring>

#include "cipher/secure.h"
#include "device/acquire/acquire.h"
#include "device/bidi/bidi_front.h"
#include "device/midsv/control_info.h"
#include "device/qapi/qapi_version.h"
#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "pages/configure/configure_mapping.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "spool/spool.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/medialist/media_list_view.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/pagekit/page_state.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/auth/auth_store.h"
#include "stores/auth/drv_user_pass.h"
#include "stores/auth/password_setup.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"
#include "stores/optitems/opt_items.h"
#include "stores/settings/doc_defaults.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/mdlib/model_library.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"
#include "exports/export_guard.h"

namespace {

constexpr int kKeyLimit = 20;

const DeviceDescription* Desc() { return GetDeviceDescription(); }
const DeviceOptionTable* Table() { return GetDeviceOptionTable(); }
bool Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }
bool KeySwitch() { return Desc() && Desc()->EncryptionKey; }

struct Ctx {
  PageCtx& c;
  DevOption* dev;
  UIWorkArea* work;
  HANDLE printer;
};
Ctx Of(PageCtx& c) { return Ctx{c, Sheet_GetDevOption(c.page), Sheet_GetWorkArea(c.page), Sheet_GetPrinter(c.page)}; }

QapiComRecord* Session(PageCtx& c) {
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(c.page);
  return native ? static_cast<QapiComRecord*>(native->pDeviceSession) : nullptr;
}

// ---- the option list and the value list -------------------------------------------------------
int RowCount() {
  const int n = Table() ? CountDeviceOptions(Table()) : 0;
  return n < DEVOPTION_MAX_OPTIONS ? n : DEVOPTION_MAX_OPTIONS;
}

// The table row of the list's selection, or -1.
int SelectedRow(HWND w) {
  const LRESULT at = ListBoxGetCurSel(w, ctl::kDeviceOptionList);
  if (at < 0) return -1;
  const LRESULT row = ListBoxGetItemData(w, ctl::kDeviceOptionList, int(at));
  return row >= 0 && row < RowCount() ? int(row) : -1;
}

// An option's display name (its keyword when it has none), always terminated.
void RowName(const DeviceOptionRow& row, WCHAR (&name)[49]) {
  std::memset(name, 0, sizeof name);
  std::memcpy(name, row.displayName, sizeof row.displayName);
  if (!name[0]) MultiByteToWideChar(CP_ACP, 0, row.keyword, int(strnlen(row.keyword, sizeof row.keyword)), name, 48);
}

void RowText(const DeviceOptionRow& row, DWORD index, WCHAR* text, int capacity) {
  WCHAR name[49];
  RowName(row, name);
  lstrcpynW(text, name, capacity);
  if (const OptionRecord* value = ValueAt(row, index)) {
    WCHAR name[96];
    OptionRowText(value, name, 96);
    const int used = lstrlenW(text);
    if (used + 1 < capacity) {
      text[used] = u'\t';
      lstrcpynW(text + used + 1, name, capacity - used - 1);
    }
  }
}

void FillOptionList(HWND w, const DevOption& dev) {
  if (!Present(w, ctl::kDeviceOptionList)) return;
  const int keep = SelectedRow(w);
  const LRESULT top = SendDlgItemMessageW(w, ctl::kDeviceOptionList, LB_GETTOPINDEX, 0, 0);
  SendDlgItemMessageW(w, ctl::kDeviceOptionList, WM_SETREDRAW, FALSE, 0);
  ListBoxResetContent(w, ctl::kDeviceOptionList);
  int selectAt = -1, at = 0;
  for (int i = 0; i < RowCount(); ++i) {
    const DeviceOptionRow& row = Table()[i];
    if (ValueCount(row) <= 1) continue;
    WCHAR text[160];
    RowText(row, dev.OptionIndex[i], text, 160);
    ListBoxInsertString(w, ctl::kDeviceOptionList, -1, text);
    ListBoxSetItemData(w, ctl::kDeviceOptionList, at, i);
    if (i == keep) selectAt = at;
    ++at;
  }
  ListBoxSetCurSel(w, ctl::kDeviceOptionList, selectAt >= 0 ? selectAt : 0);
  if (top > 0) SendDlgItemMessageW(w, ctl::kDeviceOptionList, LB_SETTOPINDEX, WPARAM(top), 0);
  SendDlgItemMessageW(w, ctl::kDeviceOptionList, WM_SETREDRAW, TRUE, 0);
}

void FillValueCombo(PageCtx& c, const DevOption& dev) {
  HWND w = c.window;
  if (!Present(w, ctl::kOptionValueCombo)) return;
  ComboResetContent(w, ctl::kOptionValueCombo);
  const int row = SelectedRow(w);
  if (row < 0) return;
  int i = 0;
  for (const OptionRecord* v = Table()[row].values; v && v->keyword[0]; v = NextOptionRow(v), ++i) {
    WCHAR name[96];
    OptionRowText(v, name, 96);
    ComboAddString(w, ctl::kOptionValueCombo, 0, name);
    ComboSetItemData(w, ctl::kOptionValueCombo, i, reinterpret_cast<LPARAM>(v));
  }
  ComboSetCurSel(w, ctl::kOptionValueCombo, dev.OptionIndex[row] < DWORD(i) ? int(dev.OptionIndex[row]) : -1);
  PageState_SetValue(c.page, PageValue::nLastValueSel, LONG(ComboGetCurSel(w, ctl::kOptionValueCombo)));
}

const OptionRecord* ToolTable() {
  return FindOptionRows("Tellarex");
}

void FillToolCombo(HWND w, const DevOption& dev) {
  if (!Present(w, ctl::kDeviceToolCombo)) return;
  ComboResetContent(w, ctl::kDeviceToolCombo);
  int i = 0, select = -1;
  for (const OptionRecord* t = ToolTable(); t && t->keyword[0]; t = NextOptionRow(t), ++i) {
    WCHAR name[96];
    OptionRowText(t, name, 96);
    ComboAddString(w, ctl::kDeviceToolCombo, 0, name);
    ComboSetItemData(w, ctl::kDeviceToolCombo, i, reinterpret_cast<LPARAM>(t));
    if (t->id == dev.Tellarex) select = i;
  }
  ComboSetCurSel(w, ctl::kDeviceToolCombo, select);
}

// ---- the printer encryption key ------------------------------------------------------------------
// The stored key, deciphered (at most 20 characters).
void StoredKey(const Ctx& x, char (&out)[kKeyLimit + 1]) {
  std::memset(out, 0, sizeof out);
  BYTE buffer[80] = {};
  const LONG length = x.dev->EncryptionKeyLen;
  if (length <= 0 || length > 73) return;
  std::memcpy(buffer, x.dev->EncryptionKeyData, size_t(length));
  const INT n = DecryptPassword(x.printer, buffer, length, sizeof buffer);
  if (n > 0) std::memcpy(out, buffer, strnlen(reinterpret_cast<char*>(buffer), kKeyLimit));
  SecureZero(buffer, sizeof buffer);
}

// The key text the edit shows: the device's for a factory or user key it
// sent, else the stored one.
void ShownKey(const Ctx& x, char (&out)[kKeyLimit + 1]) {
  if (x.work && x.work->bDevKeyAcquired && (x.work->nDevKeyKind == 1 || x.work->nDevKeyKind == 2)) {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, x.work->szDevKey, strnlen(x.work->szDevKey, kKeyLimit));
    return;
  }
  StoredKey(x, out);
}

void ShowKey(const Ctx& x) {
  HWND w = x.c.window;
  if (Present(w, ctl::kEncryptionKeyCheck) && KeySwitch())
    CheckDlgButton(w, ctl::kEncryptionKeyCheck, x.dev->EncryptionKey ? BST_CHECKED : BST_UNCHECKED);
  if (!Present(w, ctl::kEncryptionKeyEdit)) return;
  if (x.work && x.work->bDevKeyAcquired && x.work->nDevKeyKind != 1 && x.work->nDevKeyKind != 2) return;
  char key[kKeyLimit + 1];
  ShownKey(x, key);
  WCHAR wide[kKeyLimit + 1] = {};
  MultiByteToWideChar(CP_ACP, 0, key, -1, wide, kKeyLimit + 1);
  SetDlgItemTextW(w, ctl::kEncryptionKeyEdit, wide);
  SecureZero(wide, sizeof wide);
  SecureZero(key, sizeof key);
}

// Stores the key: the text of the key edit; on a template without it, the
// key the device sent (nothing else can have changed it). Every clear copy is
// wiped. False when a key could not be enciphered (none is kept then).
bool StoreKey(const Ctx& x) {
  if (!KeySwitch() || !x.dev) return true;
  char text[73] = {};
  if (Present(x.c.window, ctl::kEncryptionKeyEdit)) {
    GetDlgItemTextA(x.c.window, ctl::kEncryptionKeyEdit, text, 73);
  } else if (x.work && x.work->bDevKeyAcquired && (x.work->nDevKeyKind == 1 || x.work->nDevKeyKind == 2)) {
    std::memcpy(text, x.work->szDevKey, strnlen(x.work->szDevKey, kKeyLimit));
  } else {
    return true;
  }
  if (x.work) {
    std::memset(x.work->szKeyShown, 0, sizeof x.work->szKeyShown);
    std::memcpy(x.work->szKeyShown, text, strnlen(text, kKeyLimit));
  }
  BYTE buffer[73] = {};
  std::memcpy(buffer, text, strnlen(text, 72));
  const INT n = strnlen(text, 72) ? EncryptPassword(x.printer, buffer, sizeof buffer) : 0;
  std::memset(x.dev->EncryptionKeyData, 0, sizeof x.dev->EncryptionKeyData);
  if (n > 0) std::memcpy(x.dev->EncryptionKeyData, buffer, size_t(n) < sizeof buffer ? size_t(n) : sizeof buffer);
  x.dev->EncryptionKeyLen = SHORT(n > 0 ? n : 0);
  const bool kept = n > 0 || !text[0];
  SecureZero(buffer, sizeof buffer);
  SecureZero(text, sizeof text);
  return kept;
}

// ---- the control states ---------------------------------------------------------------------------
void Update(PageCtx& c) {
  const Ctx x = Of(c);
  if (!x.dev || !x.work) return;
  HWND w = c.window;
  const bool answered = x.dev->AutoAcquisition && x.work->bDevAnswered;
  // A machine that speaks the device API reports its options itself.
  EnableDlgItem(w, ctl::kOptionValueCombo,
                !answered || QAPI_GetDeviceApiVersion(Desc(), x.dev, Table()) == 0);
  // The automatic acquisition keeps the tray list current itself.
  EnableDlgItem(w, ctl::kTrayListRefresh, !answered);
  const bool keyFromDevice = x.work->bDevKeyAcquired && x.dev->AutoAcquisition;
  EnableDlgItem(w, ctl::kEncryptionKeyCheck, !keyFromDevice);
  EnableDlgItem(w, ctl::kEncryptionKeyEdit,
                !keyFromDevice && IsDlgButtonChecked(w, ctl::kEncryptionKeyCheck) == BST_CHECKED);
  EnableDlgItem(w, ctl::kDeviceToolStartUp, x.dev->Tellarex != 0 || x.work->szDeviceHost[0] != 0);
  if (!Sheet_IsDeviceEditable(c.page))
    for (const PageControl* row = kConfigureControls; row->id; ++row)
      if (row->flags & kCtlReadOnly) EnableDlgItem(w, row->id, FALSE);
}

// ---- applying an acquisition --------------------------------------------------------------------
void ApplyTrays(const Ctx& x, const OptionRequest& q) {
  const DeviceDescription* desc = Desc();
  const DevOption* tmpl = GetDevOptionTemplate();
  if (!desc || !tmpl) return;
  const TrayMediaGates gates{desc->Dlg_MediaType == 1, desc->Dlg_MediaType != 3};
  ApplyTrayAnswers(q.pTrays, q.nTrays, GetMediaTypeLists(), gates, *tmpl, x.dev);
}

void RefreshLists(const Ctx& x) {
  FillOptionList(x.c.window, *x.dev);
  FillValueCombo(x.c, *x.dev);
  DoConstraints(0, x.c.window, x.c.tooltip, 0, SelectedRow(x.c.window), 0);
  DispHintControl(x.c.window, x.c.page, tpl::kConfigure);
}

void ApplyOptions(const Ctx& x, const OptionRequest& q) {
  if (ApplyOptionAnswers(Table(), q.pOptions, q.nOptions, x.dev)) NotifySettingChanged(x.c.window, x.c.page);
  RefreshLists(x);
  Update(x.c);
}

// The key the device sent; true when the key part ran.
bool ApplyKey(const Ctx& x, const OptionRequest& q) {
  bool ran = false, changed = false;
  if (KeySwitch() && q.pKey && q.bKeyAcquired) {
    ran = true;
    char kind[33] = {}, key[kKeyLimit + 1] = {};
    std::memcpy(kind, q.pKey->kind, strnlen(q.pKey->kind, 32));
    std::memcpy(key, q.pKey->key, strnlen(q.pKey->key, kKeyLimit));
    x.work->nDevKeyKind = ParseEncryptionKeyKind(kind);
    x.work->bDevKeyAcquired = 1;
    std::memset(x.work->szDevKey, 0, sizeof x.work->szDevKey);
    std::memcpy(x.work->szDevKey, key, strlen(key));
    const SHORT on = x.work->nDevKeyKind == 2 ? 1 : 0;
    changed = on != x.dev->EncryptionKey;
    x.dev->EncryptionKey = on;
    char current[kKeyLimit + 1];
    StoredKey(x, current);
    changed = changed || strlen(current) != strlen(key) || strcasecmp(current, key) != 0;
    SecureZero(current, sizeof current);
    SecureZero(key, sizeof key);
  }
  if (q.bAuthChanged || ran) {
    if (changed) NotifySettingChanged(x.c.window, x.c.page);
    RefreshLists(x);
  } else {
    DoConstraints(0, x.c.window, x.c.tooltip, ctl::kRefreshOptions, -1, 0);
  }
  Update(x.c);
  return ran;
}

// Nothing is asked of the device: whether it could be.
void CheckReachable(const Ctx& x) {
  x.work->bDevQueryable = 0;
  x.work->bDevAnswered = 0;
  WCHAR name[MAX_PATH] = {};
  UdcGetPrinterInfo(x.printer, nullptr, name, sizeof name, kInfoPrinterName);
  BOOL usb = FALSE;
  if (CheckDeviceQueryable(TRUE, DDProc_GetModule(), name, x.dev, &usb, x.work->szDeviceHost,
                           sizeof x.work->szDeviceHost) == 0) {
    x.work->bDevUsb = usb ? 1 : 0;
    if (usb || ModelLib_IsEnableBdcLib()) x.work->bDevQueryable = 1;
  }
}

// An acquisition's request lives for one handler.
struct Request {
  OptionRequest q{};
  ~Request() { OptionRequest_Free(&q); }
};

void Acquire(const Ctx& x, bool afterSetting) {
  Request r;
  const BOOL ok = afterSetting
                      ? Bidi_AcquireAfterSetting(x.c.window, x.printer, Session(x.c), x.dev, x.c.oemdev, x.work, &r.q)
                      : Bidi_AcquireDeviceInfo(x.c.window, x.printer, Session(x.c), x.dev, x.c.oemdev, x.work, &r.q);
  if (!ok) return;
  ApplyTrays(x, r.q);
  MediaTypeList_Fill(x.c.window, x.c.page, ctl::kDevMediaList);
  ApplyOptions(x, r.q);
  if (ApplyKey(x, r.q) && x.work->bDevKeyAcquired) ShowKey(x);
}

void LoadDevInfoPassword(const Ctx& x);

// ---- the page's functions -------------------------------------------------------------------------
void Init(PageCtx& c) {
  const Ctx x = Of(c);
  HWND w = c.window;
  // The printer's picture scrolls as the Settings page's does: one pane id
  // for both pages of the printer sheet.
  PreviewPane_Subclass(tpl::kSettings, w, c.page);
  PreviewPane_ResetScroll(w, c.page);
  if (x.work) x.work->bSkipAcquire = 0;
  if (HWND list = GetDlgItem(w, ctl::kDeviceOptionList)) {
    HDC dc = GetDC(list);
    LONG widest = 0;
    for (int i = 0; dc && i < RowCount(); ++i) {
      if (ValueCount(Table()[i]) <= 1) continue;
      SIZE size{};
      WCHAR name[49];
      RowName(Table()[i], name);
      if (GetTextExtentPoint32W(dc, name, lstrlenW(name), &size) && size.cx > widest) widest = size.cx;
    }
    if (dc) ReleaseDC(list, dc);
    int stop = ConfigureTabStop(widest, LOWORD(GetDialogBaseUnits()));
    SendMessageW(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
  }
  if (Present(w, ctl::kEncryptionKeyEdit)) LimitEditText(w, c.page, ctl::kEncryptionKeyEdit, kKeyLimit);
  LoadDevInfoPassword(x);
  if (x.dev) FillOptionList(w, *x.dev);
  ListBoxSetCurSel(w, ctl::kDeviceOptionList, 0);
  if (MediaTypeList_SetupColumns(w, ctl::kDevMediaList)) MediaTypeList_Fill(w, c.page, ctl::kDevMediaList);
  // Opened by an application on Windows NT 4.0, the page's options may not be
  // the printer's: the user is told once, when the page is made.
  if (GetOSClass() == 0) {
    if (!Sheet_IsPropSheetData(c.page)) PoolMessageBox(w, 254, 255, 0, MB_OK | MB_ICONWARNING, 0, 0);
    SendDlgItemMessageW(w, ctl::kDeviceOptionList, WM_SETFONT,
                        reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  }
}

// Activation: the device is asked (unless the apply just before said not
// to) before the page shows the options.
void Correct(PageCtx& c) {
  const Ctx x = Of(c);
  if (!x.dev || !x.work) return;
  PreviewPane_ResetScroll(c.window, c.page);
  Sheet_LoadDeviceHostName(c.window, c.page);
  if (x.work->bSkipAcquire) {
    x.work->bSkipAcquire = 0;
  } else {
    x.work->bDevKeyAcquired = 0;
    if (x.dev->AutoAcquisition) Acquire(x, false);
    else CheckReachable(x);
  }
  PageState_SetValue(c.page, PageValue::bWasInterSV,
                     IsDevOptionSet(x.dev, Table(), "DevUserAuthentication", "DevUserAuthentic_InterSV"));
}

void Fill(PageCtx& c) {
  const Ctx x = Of(c);
  if (!x.dev) return;
  FillOptionList(c.window, *x.dev);
  FillValueCombo(c, *x.dev);
  DoConstraints(0, c.window, c.tooltip, 0, SelectedRow(c.window), 0);
  DispHintControl(c.window, c.page, tpl::kConfigure);
  if (x.work) {
    char key[kKeyLimit + 1];
    StoredKey(x, key);
    std::memset(x.work->szKeyShown, 0, sizeof x.work->szKeyShown);
    std::memcpy(x.work->szKeyShown, key, strlen(key));
    SecureZero(key, sizeof key);
  }
  ShowKey(x);
  FillToolCombo(c.window, *x.dev);
}

// Leaving: the page keeps no host and no skip; a tool must be chosen and an
// accepted key text is stored.
int Validate(PageCtx& c) {
  const Ctx x = Of(c);
  if (!x.dev || !x.work) return 0;
  if (Sheet_GetContextFlag(c.page) == 0) Sheet_SyncOptionItems(c.page, x.dev);
  std::memset(x.work->szDeviceHost, 0, sizeof x.work->szDeviceHost);
  x.work->bSkipAcquire = 0;
  if (Present(c.window, ctl::kDeviceToolCombo)) {
    const LRESULT at = ComboGetCurSel(c.window, ctl::kDeviceToolCombo);
    if (at < 0) return ctl::kDeviceToolCombo;
    const auto* tool = reinterpret_cast<const OptionRecord*>(ComboGetItemData(c.window, ctl::kDeviceToolCombo, int(at)));
    if (tool && ComboGetItemData(c.window, ctl::kDeviceToolCombo, int(at)) != CB_ERR) x.dev->Tellarex = BYTE(tool->id);
  }
  if (!KeySwitch()) return 0;
  if (x.dev->EncryptionKey && Present(c.window, ctl::kEncryptionKeyEdit) &&
      !ValidateFieldText(c.window, c.page, ctl::kEncryptionKeyEdit, FALSE, 0, 0, kKeyLimit))
    return ctl::kEncryptionKeyEdit;
  if (!StoreKey(x)) {
    TellPasswordNotKept(c.window);
    return ctl::kEncryptionKeyEdit;
  }
  return 0;
}

// The stored device-information password, for the popup to show (masked) so
// that the user can change or empty it; wiped when the page goes.
void LoadDevInfoPassword(const Ctx& x) {
  if (!x.work || !Desc() || !Desc()->QAPIDriverUserPassword || x.work->szDevInfoPass[0]) return;
  DrvUserPassRecord record{};
  if (!QAPI_GetDrvUserPass(x.printer, &record)) return;
  BYTE buffer[80] = {};
  std::memcpy(buffer, record.password, sizeof record.password);
  const INT n = record.count > 0 && record.count <= 73 ? DecryptPassword(x.printer, buffer, record.count, 73) : 0;
  if (n > 0) MultiByteToWideChar(1252, 0, reinterpret_cast<char*>(buffer), n, x.work->szDevInfoPass, 72);
  SecureZero(buffer, sizeof buffer);
  SecureZero(&record, sizeof record);
}

// The device-information password the user changed in the popup: code page
// 1252 (the popup refused what it cannot hold), enciphered into printer data;
// emptied, the stored one is deleted.
void StoreDevInfoPassword(const Ctx& x) {
  if (!x.work || !Desc() || !Desc()->QAPIDriverUserPassword) return;
  if (!PageState_Value(x.c.page, PageValue::bDevInfoPassTyped)) return;
  PageState_SetValue(x.c.page, PageValue::bDevInfoPassTyped, 0);
  std::memset(x.work->szDevInfoPassEnc, 0, sizeof x.work->szDevInfoPassEnc);
  const int n = WideCharToMultiByte(1252, 0, x.work->szDevInfoPass, -1, x.work->szDevInfoPassEnc,
                                    sizeof x.work->szDevInfoPassEnc - 1, nullptr, nullptr);
  const INT length = n > 1 ? EncryptPassword(x.printer, reinterpret_cast<BYTE*>(x.work->szDevInfoPassEnc),
                                             sizeof x.work->szDevInfoPassEnc)
                           : 0;
  x.work->nDevInfoPassEncLen = WORD(length > 0 ? length : 0);
  if (length > 0) {
    DrvUserPassRecord record{};
    std::memcpy(record.password, x.work->szDevInfoPassEnc, sizeof record.password);
    record.count = SHORT(length);
    QAPI_SetDrvUserPass(x.printer, &record);
    SecureZero(&record, sizeof record);
  } else {
    DeletePrinterDataW(x.printer, const_cast<LPWSTR>(kDrvUserPassValueName));
  }
}

void Apply(PageCtx& c) {
  const Ctx x = Of(c);
  // A user who may not change the printer stores nothing with OK.
  if (!x.dev || !x.work || !Sheet_IsDeviceEditable(c.page)) return;
  StoreKey(x);
  if (Sheet_GetContextFlag(c.page) == 0) Sheet_WriteFreeMem(c.page);
  // The activation that follows an apply does not ask the device again.
  x.work->bSkipAcquire = 1;
  if (Desc() && Desc()->InterimAuthenticSetting) {
    const LPCWSTR maker = Bidi_CurrentModel().maker;
    static constexpr struct {
      const char* value;
      BYTE type;
    } kTypes[] = {{"DevUserAuthentic_Dis", 1}, {"DevUserAuthentic_Engin", 3}, {"DevUserAuthentic_GeneralSV", 2},
                  {"DevUserAuthentic_InterSV", 4}};
    BYTE type = 0;
    for (const auto& t : kTypes)
      if (IsDevOptionSet(x.dev, Table(), "DevUserAuthentication", t.value)) {
        type = t.type;
        break;
      }
    AuthReg_SetAuthType(x.printer, maker, type);
    const LONG interSV = IsDevOptionSet(x.dev, Table(), "DevUserAuthentication", "DevUserAuthentic_InterSV");
    if (interSV != PageState_Value(c.page, PageValue::bWasInterSV)) {
      ControlInfo_Delete(x.printer, maker);
      MidSvReg_DeleteRenewalFlagValue(x.printer, maker);
      MidSvReg_DeleteInterimUI(x.printer, maker);
      MidSvReg_DeleteInterimUITmp(x.printer, maker);
      MidSvReg_SetUpdateFlag(x.printer, maker, 1);
      MidSvReg_SetResetFlagValue(x.printer, maker, 0);
      AuthReg_SetUserType(x.printer, maker, 0);
    }
  }
  StoreDevInfoPassword(x);
}

// ---- the user's changes -----------------------------------------------------------------------------
void OnRowSelected(PageCtx& c) {
  const Ctx x = Of(c);
  DoConstraints(0, c.window, c.tooltip, ctl::kDeviceOptionList, SelectedRow(c.window), 0);
  DispHintControl(c.window, c.page, tpl::kConfigure);
  FillValueCombo(c, *x.dev);
  Update(c);
}

// A value of the selected row: the feeder cascade, then the rules, which may
// put every feeder row back. Only a change that stays is reported.
void OnValueChosen(PageCtx& c) {
  const Ctx x = Of(c);
  const int row = SelectedRow(c.window);
  const LRESULT at = ComboGetCurSel(c.window, ctl::kOptionValueCombo);
  if (row < 0 || at < 0) return;
  SettingChange change(x.dev, c.window, c.tooltip, ctl::kOptionValueCombo);
  change.Keep(DEVOPTION_FIELD(OptionIndex));
  x.dev->OptionIndex[row] = DWORD(at);
  CascadeInTrays(Table(), x.dev->OptionIndex, row, DWORD(at));
  // The row's own installable option is what the rules judge.
  if (change.Judge(DoConstraints(0, c.window, c.tooltip, ctl::kOptionValueCombo, row, 0))) {
    const LONG last = PageState_Value(c.page, PageValue::nLastValueSel);
    ComboSetCurSel(c.window, ctl::kOptionValueCombo, last);
    if (last >= 0) x.dev->OptionIndex[row] = DWORD(last);
  }
  DispHintControl(c.window, c.page, tpl::kConfigure);
  FillOptionList(c.window, *x.dev);
  PageState_SetValue(c.page, PageValue::nLastValueSel, LONG(ComboGetCurSel(c.window, ctl::kOptionValueCombo)));
  if (change.Changed()) NotifySettingChanged(c.window, c.page);
  Update(c);
  InvalidateWindow(c.window);
}

void OnToolChosen(PageCtx& c) {
  const Ctx x = Of(c);
  const LRESULT at = ComboGetCurSel(c.window, ctl::kDeviceToolCombo);
  const LRESULT data = at >= 0 ? ComboGetItemData(c.window, ctl::kDeviceToolCombo, int(at)) : CB_ERR;
  if (data == CB_ERR || !data) return;
  SettingChange change(x.dev, c.window, c.tooltip, ctl::kDeviceToolCombo);
  change.Keep(DEVOPTION_FIELD(Tellarex));
  x.dev->Tellarex = BYTE(reinterpret_cast<const OptionRecord*>(data)->id);
  change.Test();
  if (change.Refused()) FillToolCombo(c.window, *x.dev);
  DispHintControl(c.window, c.page, tpl::kConfigure);
  if (change.Changed()) NotifySettingChanged(c.window, c.page);
  Update(c);
}

void OnKeyChecked(PageCtx& c) {
  const Ctx x = Of(c);
  if (!KeySwitch()) return;
  SettingChange change(x.dev, c.window, nullptr, ctl::kEncryptionKeyCheck);
  change.Keep(DEVOPTION_FIELD(EncryptionKey));
  x.dev->EncryptionKey = IsDlgButtonChecked(c.window, ctl::kEncryptionKeyCheck) == BST_CHECKED ? 1 : 0;
  change.Test();
  if (change.Refused())
    CheckDlgButton(c.window, ctl::kEncryptionKeyCheck, x.dev->EncryptionKey ? BST_CHECKED : BST_UNCHECKED);
  DispHintControl(c.window, c.page, tpl::kConfigure);
  if (change.Changed()) NotifySettingChanged(c.window, c.page);
  Update(c);
}

void OnKeyTyped(PageCtx& c) {
  const Ctx x = Of(c);
  if (!x.dev->AutoAcquisition) x.work->bDevKeyAcquired = 0;
  if (CorrectFieldText(c.window, c.page, ctl::kEncryptionKeyEdit, FALSE, 0, 0, kKeyLimit) != 1) return;
  char text[kKeyLimit + 2] = {};
  GetDlgItemTextA(c.window, ctl::kEncryptionKeyEdit, text, sizeof text);
  if (std::strncmp(text, x.work->szKeyShown, sizeof x.work->szKeyShown) != 0) NotifySettingChanged(c.window, c.page);
  SecureZero(text, sizeof text);
}

void OnRefresh(PageCtx& c) {
  const Ctx x = Of(c);
  if (PoolMessageBox(c.window, 8, 155, 0, MB_YESNO | MB_ICONQUESTION, 0, 0) != IDYES) return;
  Request r;
  DWORD declined = 0, reset = 0, authChanged = 0;
  if (Bidi_RefreshDeviceInfo(c.window, x.printer, Session(c), x.dev, c.oemdev, x.work, &r.q, &declined, &reset,
                             &authChanged) &&
      !declined) {
    if (reset || authChanged) NotifySettingChanged(c.window, c.page);
    ApplyOptions(x, r.q);
    x.work->bDevKeyAcquired = 0;
    if (ApplyKey(x, r.q)) ShowKey(x);
    DoConstraints(0, c.window, c.tooltip, ctl::kDeviceOptionList, SelectedRow(c.window), 0);
    Update(c);
    ApplyTrays(x, r.q);
  }
  InvalidateWindow(c.window);
  MediaTypeList_Fill(c.window, c.page, ctl::kDevMediaList);
}

void OnAcquisitionSetting(PageCtx& c) {
  const Ctx x = Of(c);
  const SHORT autoBefore = x.dev->AutoAcquisition;
  const BYTE modeBefore = x.dev->CustomAcquisition;
  WCHAR addressBefore[kDevOptionAcqAddressUnits + 1];
  DevOptionGetAcqAddress(*x.dev, addressBefore);
  WCHAR passBefore[73];
  std::memcpy(passBefore, x.work->szDevInfoPass, sizeof passBefore);
  const INT_PTR answer = Popup_AcquisitionSettingDlg(c.window, reinterpret_cast<LPARAM>(c.page));
  WCHAR address[kDevOptionAcqAddressUnits + 1];
  DevOptionGetAcqAddress(*x.dev, address);
  const bool changed = x.dev->AutoAcquisition != autoBefore || x.dev->CustomAcquisition != modeBefore ||
                       lstrcmpW(address, addressBefore) != 0 ||
                       std::memcmp(passBefore, x.work->szDevInfoPass, sizeof passBefore) != 0;
  const bool typed = std::memcmp(passBefore, x.work->szDevInfoPass, sizeof passBefore) != 0;
  SecureZero(passBefore, sizeof passBefore);
  if (answer != IDOK || !changed) return;
  if (typed) PageState_SetValue(c.page, PageValue::bDevInfoPassTyped, 1);
  NotifySettingChanged(c.window, c.page);
  Sheet_LoadDeviceHostName(c.window, c.page);
  if (x.dev->AutoAcquisition) {
    Acquire(x, true);
  } else {
    x.work->bDevKeyAcquired = 0;
    CheckReachable(x);
  }
  DoConstraints(0, c.window, c.tooltip, ctl::kRefreshOptions, -1, 0);
  Update(c);
  InvalidateWindow(c.window);
}

// Start Up: the device's own web page, when the tool is the web connection
// and the host is an address the shell may be given.
void OpenDeviceWebPage(PageCtx& c) {
  const Ctx x = Of(c);
  if (x.dev->Tellarex != 0 || !x.work->szDeviceHost[0]) return;
  char host[65] = {};
  std::memcpy(host, x.work->szDeviceHost, strnlen(x.work->szDeviceHost, 64));
  WCHAR url[128];
  if (FormatPrinterInfoUrl(host, url, 128)) ShellOpen(c.window, url);
}

INT_PTR Command(PageCtx& c, int id, WORD code) {
  const Ctx x = Of(c);
  if (!x.dev || !x.work) return 0;
  switch (id) {
    case ctl::kRefreshOptions: if (code == BN_CLICKED) OnRefresh(c); break;
    case ctl::kAcquisitionSetting: if (code == BN_CLICKED) OnAcquisitionSetting(c); break;
    case ctl::kDeviceToolStartUp: if (code == BN_CLICKED) OpenDeviceWebPage(c); break;
    case ctl::kDeviceOptionList: if (code == LBN_SELCHANGE) OnRowSelected(c); break;
    case ctl::kOptionValueCombo: if (code == CBN_SELENDOK) OnValueChosen(c); break;
    case ctl::kDeviceToolCombo: if (code == CBN_SELENDOK) OnToolChosen(c); break;
    case ctl::kEncryptionKeyCheck: if (code == BN_CLICKED) OnKeyChecked(c); break;
    case ctl::kEncryptionKeyEdit: if (code == EN_UPDATE) OnKeyTyped(c); break;
    case ctl::kTrayListRefresh:
      if (code == BN_CLICKED) MediaTypeList_Fill(c.window, c.page, ctl::kDevMediaList);
      break;
    default: break;
  }
  return 0;
}

BOOL DrawItem(PageCtx& c, const DRAWITEMSTRUCT* item) {
  switch (int(item->CtlID)) {
    case ctl::kDevicePicture:
      DrawPreviewPane(tpl::kConfigure, c.window, item->hDC, &item->rcItem, c.page, 0);
      return TRUE;
    case ctl::kOptionValueCombo:
    case ctl::kDeviceToolCombo: DrawIconComboItem(item); return TRUE;
    case ctl::kDevMediaList: return MediaTypeList_DrawItem(item);
    default: return FALSE;
  }
}

UINT ItemHeight(int id) { return id == ctl::kOptionValueCombo || id == ctl::kDeviceToolCombo ? 16 : 0; }

const PageDef kConfigure = {
    .dialogId = tpl::kConfigure,
    .hookDialogId = tpl::kConfigure,
    .chain = HookChain::Configure,
    .refresh = RefreshOrder::HintsThenFill,
    .activationPasses = 0,  // no normalisation passes: the page edits no document setting
    .helpContext = 7000,
    .logoCode = 0,          // no logo
    .destroyResult = 0,
    .dispTable = "Property_10",
    .controls = kConfigureControls,
    .init = Init,
    .correct = Correct,
    .fill = Fill,
    .update = Update,
    .validate = Validate,
    .apply = Apply,
    .command = Command,
    .drawItem = DrawItem,
    .measureItem = ItemHeight,
};

}  // namespace

WORD ConfigureTabStop(LONG widestPixels, LONG baseUnitX) {
  const LONG base = baseUnitX < 2 ? 1 : baseUnitX;
  return WORD(widestPixels * 4 / base + 10);
}

const PageDef& ConfigurePageDef() { return kConfigure; }

VLM_EXPORT INT_PTR Prc_PrnDeviceOptionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  // The model library's USB status of the last acquisition and the secrets
  // the page held in clear go with the page.
  if (message == WM_DESTROY) {
    PROPSHEETPAGEW* page = Sheet_FromWindow(window);
    if (UIWorkArea* work = Sheet_IsPlaceholder(page) ? nullptr : Sheet_GetWorkArea(page)) {
      if (work->hUsbStatus) ModelLib_DeletePrinterStatusUSB(SheetHandle(work->hUsbStatus));
      work->hUsbStatus = 0;
      SecureZero(work->szDevKey, sizeof work->szDevKey);
      SecureZero(work->szKeyShown, sizeof work->szKeyShown);
      SecureZero(work->szDevInfoPass, sizeof work->szDevInfoPass);
      SecureZero(work->szDevInfoPassSaved, sizeof work->szDevInfoPassSaved);
    }
  }
  return RunPageProc(kConfigure, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

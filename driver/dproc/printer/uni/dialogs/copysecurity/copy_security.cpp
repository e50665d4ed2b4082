#include "dialogs/copysecurity/copy_security.h"

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>

#include <cstring>

#include "cipher/secure.h"
#include "dialogs/launch/launch.h"
#include "dialogs/sharenumber/share_number.h"
#include "model/device_description.h"
#include "records/sheet_context.h"
#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/stampedit/popup_edit.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "state/state.h"
#include "stores/auth/password_setup.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr WORD kDialog = tpl::kCopySecurity, kTypePage = tpl::kCopySecurityType, kDetailPage = tpl::kCopySecurityDetail;
constexpr DWORD kHelp = 4701;
constexpr UINT kEnter = 0x83E9, kLeave = 0x83EA;
constexpr LONG kPasswordCopy = 2, kRepeatableStamp = 4;
constexpr LONG kTitle = 1, kWarningTitle = 7, kNoItem = 260, kOutsideCodePage = 33;
constexpr int kPasswordUnits = 8;
constexpr BYTE kOwnerCopyProtect = 1;

bool Checked(HWND w, int id) { return IsDlgButtonChecked(w, id) == BST_CHECKED; }
void Check(HWND w, int id, bool on) {
  if (GetDlgItem(w, id)) CheckDlgButton(w, id, on ? BST_CHECKED : BST_UNCHECKED);
}
const DispStringItem* Texts() {
  const LocalizedTable* t = FindLocalizedTable("Dlg_CopyProtect2Edit");
  return t ? reinterpret_cast<const DispStringItem*>(t->rows) : nullptr;
}

// ---- the print-item page (213) ----------------------------------------------------------------

struct PrintItem {
  int check;
  FieldRef field;
};
const PrintItem kItems[] = {{ctl::kCSStringCheck, OEMDEV_FIELD(bStamp)},
                            {ctl::kCSDateCheck, OEMDEV_FIELD(bTimeDate)},
                            {ctl::kCSSerialCheck, OEMDEV_FIELD(bSerialNo)},
                            {ctl::kCSShareCheck, OEMDEV_FIELD(bDistributionNumber)},
                            {ctl::kCSJobCheck, OEMDEV_FIELD(bJobNumber)}};

bool AnyItem(const OEMDEV& d) {
  for (const PrintItem& i : kItems)
    if (PageKit_ReadField(d, i.field)) return true;
  return false;
}

// The copy-security strings of the sheet: a device's string as "*name".
void FillStrings(HWND w) {
  ComboResetContent(w, ctl::kCSStringList);
  for (const CopyProtectRow* row = CopyProtect_SheetStrings(PopupEdit_Page(w), TRUE); row && row->head.keyword[0];
       ++row) {
    WCHAR text[64] = {};
    if (!CopyProtectRowText(row, text, 64)) continue;
    const LRESULT at = ComboAddString(w, ctl::kCSStringList, 0, text);
    if (at >= 0) ComboSetItemData(w, ctl::kCSStringList, int(at), reinterpret_cast<LPARAM>(row));
  }
}

void TypeShow(HWND w, bool keepList) {
  const OEMDEV* d = PopupEdit_Settings(w);
  if (!d) return;
  PopupEdit_Refresh(w);
  if (!keepList) FillStrings(w);
  PageKit_SelectId(w, ctl::kCSStringList, d->nFixedStamp);
  for (const PrintItem& i : kItems) Check(w, i.check, PageKit_ReadField(*d, i.field) != 0);
  WCHAR text[kDateTimeTextUnits] = {};
  if (!StampDateTimeText(d->CP_DateTime.wDateFormat, d->CP_DateTime.bTimeFormat != 0, d->CP_DateTime.wTimeFormat, text,
                         kDateTimeTextUnits))
    text[0] = 0;
  SetDlgItemTextW(w, ctl::kCSDateText, text);
  SetDlgItemTextW(w, ctl::kCSShareNumberText, ShareNumberText(d->dwStartNumber, d->bDigit).c_str());
  PopupEdit_Enable(w, kTypePage, ctl::kCSStringList, d->bStamp != 0);
  for (int id : {3183, 3184, 3185}) PopupEdit_Enable(w, kTypePage, id, d->bTimeDate != 0);
  for (int id : {3189, 3190, 3191}) PopupEdit_Enable(w, kTypePage, id, d->bDistributionNumber != 0);
  static const int kReadOnly[] = {3180, 3181, 3182, 3185, 3186, 3188, 3191, 3192, 3193, 0};
  PopupEdit_ApplyReadOnly(w, kReadOnly);
}

// Leaving: at least one item prints, whatever the model's texts say.
bool TypeLeave(HWND w) {
  OEMDEV* d = PopupEdit_Settings(w);
  if (!d || AnyItem(*d)) return true;
  PoolMessageBox(w, kWarningTitle, kNoItem, 0, MB_OK | MB_ICONWARNING, 0, 0);
  const UIWorkArea* work = Sheet_GetWorkArea(PopupEdit_Page(w));
  const PrintItem* again = &kItems[0];
  for (const PrintItem& i : kItems)
    if (work && i.check == work->nCopyProtectFocus) again = &i;
  PageKit_WriteField(*d, again->field, 1);
  TypeShow(w, true);
  if (HWND c = GetDlgItem(w, again->check)) SetFocus(c);
  return false;
}

void TypeCommand(HWND w, int id, WORD code) {
  PROPSHEETPAGEW* page = PopupEdit_Page(w);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  for (const PrintItem& i : kItems)
    if (id == i.check) {
      const bool on = Checked(w, id);
      if (PopupEdit_Change(w, id, [&](OEMDEV& d) { PageKit_WriteField(d, i.field, on ? 1 : 0); }) && work)
        work->nCopyProtectFocus = on ? -1 : id;
      TypeShow(w, true);
      return;
    }
  switch (id) {
    case ctl::kCSStringList: {
      LONG value = 0;
      if (code == CBN_SELENDOK && PopupEdit_ListId(w, id, &value))
        PopupEdit_Change(w, id, [&](OEMDEV& d) { d.nFixedStamp = BYTE(value); });
      break;
    }
    case ctl::kCSDateEditButton:
      if (work) work->nCopyProtectEditMode = kOwnerCopyProtect;
      Popup_DateTimeDlg(w, reinterpret_cast<LPARAM>(page));
      break;
    case ctl::kCSShareNumberButton:
      if (work) work->nNumberingEditMode = kOwnerCopyProtect;
      Popup_ShareNumberDlg(w, reinterpret_cast<LPARAM>(page));
      break;
    case ctl::kCSRefreshButton:
      if (CopyProtect_FetchDeviceStrings(w, page, TRUE)) TypeShow(w, false);
      return;
    case ctl::kDefaultButton: {
      OEMDEV* d = PopupEdit_Settings(w);
      const OEMDEV* q = Sheet_GetDefaultOEMDEV(page);
      if (!d || !q) return;
      d->bStamp = q->bStamp;
      d->nFixedStamp = q->nFixedStamp;
      d->bTimeDate = q->bTimeDate;
      d->CP_DateTime = q->CP_DateTime;
      d->bSerialNo = q->bSerialNo;
      d->bDistributionNumber = q->bDistributionNumber;
      d->dwStartNumber = q->dwStartNumber;
      d->bDigit = q->bDigit;
      d->bJobNumber = q->bJobNumber;
      break;
    }
    default:
      return;
  }
  TypeShow(w, true);
}

// ---- the detail page (214) --------------------------------------------------------------------

struct DetailList {
  int combo;
  const char* table;
  FieldRef field;
};
const DetailList kDetails[] = {{ctl::kCSTextSizeList, "CSE_TextSize", OEMDEV_FIELD(nPatternSize)},
                               {ctl::kCSTextAngleList, "CSE_TextAngle", OEMDEV_FIELD(nAngle)},
                               {ctl::kCSColorList, "CSE_CP_Color", OEMDEV_FIELD(nCPE_CP_Color)},
                               {ctl::kCSPlacementList, "CSE_CP_Placement", OEMDEV_FIELD(nCPE_CP_Placement)},
                               {ctl::kCSPatternList, "CSE_CP_Pattern", OEMDEV_FIELD(nBackPattern)},
                               {ctl::kCSEffectList, "CSE_CP_Effect", OEMDEV_FIELD(nPattern)}};

void DetailShow(HWND w, bool keepLists) {
  const OEMDEV* d = PopupEdit_Settings(w);
  if (!d) return;
  PopupEdit_Refresh(w);
  for (const DetailList& l : kDetails) {
    if (!keepLists) PopupEdit_FillList(w, l.combo, l.table, PageKit_ReadField(*d, l.field));
    else PageKit_SelectId(w, l.combo, PageKit_ReadField(*d, l.field));
  }
  for (int id : {3199, 3200}) PopupEdit_Show(w, id, false);
  const bool patterned = d->nCSE_CopyProtectOp != kRepeatableStamp;
  for (int id : {3206, 3207, 3209, 3210}) PopupEdit_Enable(w, kDetailPage, id, patterned);
  static const int kReadOnly[] = {3195, 3197, 3200, 3201, 3204, 3207, 3210, 0};
  PopupEdit_ApplyReadOnly(w, kReadOnly);
}

void DetailCommand(HWND w, int id, WORD code) {
  if (id == ctl::kCSColorButton) {
    if (Popup_CopySecurityCAdjustDlg(w, reinterpret_cast<LPARAM>(PopupEdit_Page(w))) == IDOK) DetailShow(w, true);
    return;
  }
  if (id == ctl::kDefaultButton) {
    OEMDEV* d = PopupEdit_Settings(w);
    const OEMDEV* q = Sheet_GetDefaultOEMDEV(PopupEdit_Page(w));
    if (!d || !q) return;
    for (const DetailList& l : kDetails) PageKit_WriteField(*d, l.field, PageKit_ReadField(*q, l.field));
    DetailShow(w, true);
    return;
  }
  for (const DetailList& l : kDetails) {
    LONG value = 0;
    if (id != l.combo || code != CBN_SELENDOK || !PopupEdit_ListId(w, id, &value)) continue;
    if (!PopupEdit_Change(w, id, [&](OEMDEV& d) { PageKit_WriteField(d, l.field, value); })) DetailShow(w, true);
    return;
  }
}

// The pages' shared handling of the two private messages.
INT_PTR RunPage(HWND w, UINT message, WPARAM wParam, LPARAM lParam, WORD id, void (*show)(HWND, bool),
                void (*command)(HWND, int, WORD), bool (*leave)(HWND)) {
  INT_PTR result = 0;
  if (PopupEdit_Hooks(id, w, message, wParam, lParam, true, &result)) return result;
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(w, DWLP_USER, lParam);
      if (const DispStringItem* texts = Texts()) ReplaceDlgDispString(w, texts);
      return TRUE;
    case kEnter:
      show(w, lParam == 1);
      return TRUE;
    case kLeave:
      SetWindowLongPtrW(w, DWLP_MSGRESULT, leave && !leave(w) ? 1 : 0);
      return TRUE;
    case WM_COMMAND:
      command(w, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      const int c = int(m->CtlID);
      m->itemHeight = c == ctl::kCSTextAngleList || c == ctl::kCSPlacementList || c == ctl::kCSEffectList ? 32 : 16;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item->itemID == UINT(-1) || !item->itemData) return TRUE;
      WCHAR text[64] = {};
      ComboGetLBText(w, int(item->CtlID), int(item->itemID), text, 64);
      DrawItemBackground(item, 0);
      DrawIconListItem(item, 0, text);
      return TRUE;
    }
  }
  return FALSE;
}

// ---- the editor (215) ---------------------------------------------------------------------------

struct Pages {
  HWND type = nullptr, detail = nullptr;
};
Pages PagesOf(HWND dialog) {
  Pages p;
  // The pages are the dialog's two child dialogs, found by their first controls.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (GetDlgItem(child, ctl::kCSStringCheck)) p.type = child;
    if (GetDlgItem(child, ctl::kCSTextSizeList)) p.detail = child;
  }
  return p;
}

HWND CurrentPage(HWND dialog) {
  const Pages p = PagesOf(dialog);
  return SendDlgItemMessageW(dialog, ctl::kCSTabs, TCM_GETCURSEL, 0, 0) == 1 ? p.detail : p.type;
}

bool HasPasswordType() {
  for (const OptionRecord* row = StampTable("CopyProtect_op"); row && row->keyword[0];
       row = reinterpret_cast<const OptionRecord*>(reinterpret_cast<const BYTE*>(row) + row->rowSize))
    if (OptionRowHead(row).id == kPasswordCopy) return true;
  return false;
}

void EditorUpdate(HWND dialog) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  const bool password = d->nCSE_CopyProtectOp == kPasswordCopy && PopupEdit_Editable(dialog);
  for (int id : {3173, 3174, 3171}) EnableWindow(GetDlgItem(dialog, id), password);
  static const int kReadOnly[] = {3175, 3173, 3174, 3171, 1032, 0};
  PopupEdit_ApplyReadOnly(dialog, kReadOnly);
}

void MakePages(HWND dialog, PROPSHEETPAGEW* page) {
  RECT frame{};
  if (HWND f = GetDlgItem(dialog, ctl::kCSPageFrame)) {
    GetWindowRect(f, &frame);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&frame), 2);
  }
  const struct {
    WORD id;
    DLGPROC proc;
    const char* caption;
  } pages[] = {{kTypePage, Prc_CopySecurityTypeProc, "CSE_Type"}, {kDetailPage, Prc_CopySecurityDetailProc, "CSE_Detail"}};
  int tab = 0;
  for (const auto& p : pages) {
    HWND child = CreateDialogParamW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(p.id), dialog,
                                    p.proc, reinterpret_cast<LPARAM>(page));
    WCHAR text[DISP_STRING_TEXT_UNITS] = {};
    if (!Texts() || !FindDispStringText(Texts(), p.caption, text, DISP_STRING_TEXT_UNITS) || !text[0])
      MultiByteToWideChar(CP_ACP, 0, p.caption, -1, text, DISP_STRING_TEXT_UNITS);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    SendDlgItemMessageW(dialog, ctl::kCSTabs, TCM_INSERTITEMW, WPARAM(tab++), reinterpret_cast<LPARAM>(&item));
    if (!child) continue;  // its tab shows nothing
    SetWindowPos(child, HWND_TOP, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, 0);
    ShowWindow(child, SW_HIDE);
  }
  SendDlgItemMessageW(dialog, ctl::kCSTabs, TCM_SETCURSEL, 0, 0);
  if (HWND first = PagesOf(dialog).type) {
    SendMessageW(first, kEnter, 0, 0);
    ShowWindow(first, SW_SHOW);
  }
}

void EditorInit(HWND dialog) {
  PROPSHEETPAGEW* page = PopupEdit_Page(dialog);
  CopyProtect_FetchWhenAutomatic(dialog, page);
  if (const DispStringItem* texts = Texts()) ReplaceDlgDispString(dialog, texts);
  CopyProtect_FillTypeCombo(dialog, nullptr, ctl::kCSTypeList);
  CopyProtect_SelectType(dialog, page, ctl::kCSTypeList);
  if (!HasPasswordType())
    for (int id : {3179, 3173, 3174, 3171}) PopupEdit_Show(dialog, id, false);
  SendDlgItemMessageW(dialog, ctl::kCSPasswordEdit, EM_LIMITTEXT, kPasswordUnits, 0);
  PopupEdit_Refresh(dialog);
  // The stored password is never shown: the box stays empty, and left empty
  // it keeps the stored one.
  MakePages(dialog, page);
  EditorUpdate(dialog);
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  SetFocus(GetDlgItem(dialog, work && work->bStampPwdPopup ? ctl::kCSPasswordEdit : ctl::kCSTypeList));
}

bool StorePassword(HWND dialog) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return true;
  WCHAR typed[kPasswordUnits + 1] = {};
  GetDlgItemTextW(dialog, ctl::kCSPasswordEdit, typed, kPasswordUnits + 1);
  const std::u16string text(typed);
  SecureZero(typed, sizeof typed);
  // An empty box keeps the stored password (it is never shown to be edited).
  if (text.empty()) return true;
  BYTE buffer[73];
  if (!CopyPasswordToAnsi(text, buffer)) {
    PoolMessageBox(dialog, kTitle, kOutsideCodePage, 0, MB_OK | MB_ICONWARNING, 0, 0);
    SetFocus(GetDlgItem(dialog, ctl::kCSPasswordEdit));
    return false;
  }
  const INT length = EncryptPassword(Sheet_GetPrinter(PopupEdit_Page(dialog)), buffer, sizeof buffer);
  std::memset(d->szCopyPass, 0, sizeof d->szCopyPass);
  if (length > 0) std::memcpy(d->szCopyPass, buffer, size_t(length < 73 ? length : 73));
  d->wCopyPassLen = WORD(length > 0 ? length : 0);
  SecureZero(buffer, sizeof buffer);
  return true;
}

void EditorCommand(HWND dialog, int id, WORD code) {
  switch (id) {
    case IDOK: {
      HWND current = CurrentPage(dialog);
      if (current) {
        SendMessageW(current, kLeave, 0, 0);
        if (GetWindowLongPtrW(current, DWLP_MSGRESULT) != 0) return;
      }
      // Password copy prints under the password: an empty box keeps a stored
      // one, and where none is stored the empty box meets the field's rule
      // like any typed text (and its message).
      const OEMDEV* d = PopupEdit_Settings(dialog);
      const bool typed = GetWindowTextLengthW(GetDlgItem(dialog, ctl::kCSPasswordEdit)) > 0;
      if (d && d->nCSE_CopyProtectOp == kPasswordCopy &&
          (typed || !CopyPassword_InPlace(Sheet_GetPrinter(PopupEdit_Page(dialog)), *d)) &&
          !ValidateFieldText(dialog, PopupEdit_Page(dialog), ctl::kCSPasswordEdit, FALSE, 0, 0, kPasswordUnits))
        return;
      if (StorePassword(dialog)) PopupEdit_End(dialog, IDOK);
      return;
    }
    case IDCANCEL:
      PopupEdit_End(dialog, IDCANCEL);
      return;
    case ctl::kCSTypeList:
      if (code != CBN_SELENDOK) return;
      if (!PopupEdit_Change(dialog, id, [&](OEMDEV&) { CopyProtect_ReadType(dialog, PopupEdit_Page(dialog), id); }))
        CopyProtect_SelectType(dialog, PopupEdit_Page(dialog), id);
      EditorUpdate(dialog);
      if (HWND current = CurrentPage(dialog)) SendMessageW(current, kEnter, 0, 1);
      return;
    case ctl::kDefaultButton:
      if (HWND current = CurrentPage(dialog)) SendMessageW(current, WM_COMMAND, WPARAM(id), 0);
      return;
  }
}

BOOL EditorNotify(HWND dialog, const NMHDR* header) {
  if (header->idFrom != UINT_PTR(ctl::kCSTabs)) return FALSE;
  HWND current = CurrentPage(dialog);
  if (header->code == TCN_SELCHANGING) {
    LONG_PTR refuse = 0;
    if (current) {
      SendMessageW(current, kLeave, 0, 0);
      refuse = GetWindowLongPtrW(current, DWLP_MSGRESULT);
      if (!refuse) ShowWindow(current, SW_HIDE);
    }
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, refuse ? TRUE : FALSE);
    return TRUE;
  }
  if (header->code == TCN_SELCHANGE && current) {
    SendMessageW(current, kEnter, 0, 0);
    ShowWindow(current, SW_SHOW);
    SetFocus(GetDlgItem(dialog, ctl::kCSTabs));
    return TRUE;
  }
  return FALSE;
}

const HelpIdPair kHelpPairs[] = {{ctl::kCSTypeList, kHelp}, {ctl::kCSPasswordEdit, kHelp}, {0, 0}};

}  // namespace

bool CopyPasswordToAnsi(const std::u16string& typed, BYTE (&out)[73]) {
  std::memset(out, 0, sizeof out);
  if (typed.empty()) return true;
  BOOL replaced = FALSE;
  const int n = WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, typed.c_str(), int(typed.size()),
                                    reinterpret_cast<LPSTR>(out), 72, nullptr, &replaced);
  if (n <= 0 || replaced) {
    SecureZero(out, sizeof out);
    return false;
  }
  return true;
}

INT_PTR Prc_CopySecurityTypeProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPage(page, message, wParam, lParam, kTypePage, TypeShow, TypeCommand, TypeLeave);
}

INT_PTR Prc_CopySecurityDetailProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPage(page, message, wParam, lParam, kDetailPage, DetailShow, DetailCommand, nullptr);
}

INT_PTR Prc_CopySecurityDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (PopupEdit_Hooks(kDialog, dialog, message, wParam, lParam, true, &result)) return result;
  if (message != WM_INITDIALOG && Sheet_IsPlaceholder(PopupEdit_Page(dialog))) return FALSE;
  if (PopupEdit_Help(dialog, message, wParam, lParam, kHelpPairs, kHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      PROPSHEETPAGEW* page = PopupEdit_Open(dialog, lParam);
      OEMDEV* d = PopupEdit_Settings(dialog);
      // With nothing to print, the first fixed string prints.
      if (d && !AnyItem(*d)) {
        d->bStamp = 1;
        d->nFixedStamp = 1;
      }
      if (UIWorkArea* work = Sheet_GetWorkArea(page)) work->nCopyProtectFocus = -1;
      EditorInit(dialog);
      return FALSE;
    }
    case WM_COMMAND:
      EditorCommand(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      return EditorNotify(dialog, reinterpret_cast<const NMHDR*>(lParam));
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 32;
      return TRUE;
    case WM_DRAWITEM:
      CopyProtect_DrawTypeItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DESTROY:
      PopupEdit_Close(dialog);
      return FALSE;
  }
  return FALSE;
}

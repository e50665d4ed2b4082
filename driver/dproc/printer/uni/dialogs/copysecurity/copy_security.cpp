#include "dialogs/copysecurity/copy_security.h"

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>

#include <cstring>

#include "cipher/secure.h"
#include "dialogs/launch/launch.h"
#include "dialogs/sharenumber/share_number.h"
#include "model/device_description.h"
#include "records/oemdev_values.h"
#include "records/sheet_context.h"
#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/popupkit/popup_def.h"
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
constexpr LONG kTitle = 1, kWarningTitle = 7, kNoItem = 260, kOutsideCodePage = 33;
constexpr int kPasswordUnits = 8;
constexpr BYTE kOwnerCopyProtect = 1;

constexpr const char* kTextsTable = "Dlg_CopyProtect2Edit";
const DispStringItem* Texts() {
  const LocalizedTable* t = FindLocalizedTable(kTextsTable);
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
  for (const PrintItem& i : kItems) PageKit_SetCheck(w, i.check, PageKit_ReadField(*d, i.field) != 0);
  WCHAR text[kDateTimeTextUnits] = {};
  if (!StampDateTimeText(d->CP_DateTime.wDateFormat, d->CP_DateTime.bTimeFormat != 0, d->CP_DateTime.wTimeFormat, text,
                         kDateTimeTextUnits))
    text[0] = 0;
  SetDlgItemTextW(w, ctl::kCSDateText, text);
  SetDlgItemTextW(w, ctl::kCSShareNumberText, ShareNumberText(d->dwStartNumber, d->bDigit).c_str());
  PopupEdit_Enable(w, kTypePage, ctl::kCSStringList, d->bStamp != 0);
  for (int id : {ctl::kCSDateLabel, ctl::kCSDateText, ctl::kCSDateEditButton})
    PopupEdit_Enable(w, kTypePage, id, d->bTimeDate != 0);
  for (int id : {ctl::kCSShareLabel, ctl::kCSShareNumberText, ctl::kCSShareNumberButton})
    PopupEdit_Enable(w, kTypePage, id, d->bDistributionNumber != 0);
  static const int kReadOnly[] = {ctl::kCSStringCheck, ctl::kCSStringList,         ctl::kCSDateCheck,
                                  ctl::kCSDateEditButton, ctl::kCSSerialCheck,      ctl::kCSShareCheck,
                                  ctl::kCSShareNumberButton, ctl::kCSJobCheck,      ctl::kCSRefreshButton,
                                  0};
  PopupKit_ReadOnly(w, kReadOnly);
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

void OnPrintItem(const PopupCtx& c, int id, WORD) {
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  for (const PrintItem& i : kItems)
    if (id == i.check) {
      const bool on = PageKit_Checked(c.dialog, id);
      if (PopupEdit_Change(c.dialog, id, [&](OEMDEV& d) { PageKit_WriteField(d, i.field, on ? 1 : 0); }) && work)
        work->nCopyProtectFocus = on ? -1 : id;
    }
  TypeShow(c.dialog, true);
}

// Every notice of the list shows the page again; a choice is stored first.
void OnString(const PopupCtx& c, int id, WORD code) {
  LONG value = 0;
  if (code == CBN_SELENDOK && PopupEdit_ListId(c.dialog, id, &value))
    PopupEdit_Change(c.dialog, id, [&](OEMDEV& d) { d.nFixedStamp = BYTE(value); });
  TypeShow(c.dialog, true);
}

void OnDateEdit(const PopupCtx& c, int, WORD) {
  if (UIWorkArea* work = Sheet_GetWorkArea(c.page)) work->nCopyProtectEditMode = kOwnerCopyProtect;
  Popup_DateTimeDlg(c.dialog, reinterpret_cast<LPARAM>(c.page));
  TypeShow(c.dialog, true);
}

void OnShareNumber(const PopupCtx& c, int, WORD) {
  if (UIWorkArea* work = Sheet_GetWorkArea(c.page)) work->nNumberingEditMode = kOwnerCopyProtect;
  Popup_ShareNumberDlg(c.dialog, reinterpret_cast<LPARAM>(c.page));
  TypeShow(c.dialog, true);
}

void OnRefresh(const PopupCtx& c, int, WORD) {
  if (CopyProtect_FetchDeviceStrings(c.dialog, c.page, TRUE)) TypeShow(c.dialog, false);
}

void TypeDefault(const PopupCtx& c) {
  static constexpr FieldRef kFields[] = {
      OEMDEV_FIELD(bStamp),    OEMDEV_FIELD(nFixedStamp),         OEMDEV_FIELD(bTimeDate),
      OEMDEV_FIELD(CP_DateTime), OEMDEV_FIELD(bSerialNo),         OEMDEV_FIELD(bDistributionNumber),
      OEMDEV_FIELD(dwStartNumber), OEMDEV_FIELD(bDigit),          OEMDEV_FIELD(bJobNumber)};
  if (PopupEdit_TakeDefaults(c.dialog, kFields)) TypeShow(c.dialog, true);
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
  for (int id : {ctl::kCSColorLabel, ctl::kCSColorList}) PopupEdit_Show(w, id, false);
  const bool patterned = d->nCSE_CopyProtectOp != oemval::kCopyProtectOpRepeatableStamp;
  for (int id : {ctl::kCSPatternLabel, ctl::kCSPatternList, ctl::kCSEffectLabel, ctl::kCSEffectList})
    PopupEdit_Enable(w, kDetailPage, id, patterned);
  static const int kReadOnly[] = {ctl::kCSTextAngleList, ctl::kCSTextSizeList,  ctl::kCSColorList,
                                  ctl::kCSColorButton,   ctl::kCSPlacementList, ctl::kCSPatternList,
                                  ctl::kCSEffectList,    0};
  PopupKit_ReadOnly(w, kReadOnly);
}

void OnColourAdjust(const PopupCtx& c, int, WORD) {
  if (Popup_CopySecurityCAdjustDlg(c.dialog, reinterpret_cast<LPARAM>(c.page)) == IDOK) DetailShow(c.dialog, true);
}

void DetailDefault(const PopupCtx& c) {
  const OEMDEV* q = Sheet_GetDefaultOEMDEV(c.page);
  if (!q) return;
  for (const DetailList& l : kDetails) PageKit_WriteField(*c.oemdev, l.field, PageKit_ReadField(*q, l.field));
  DetailShow(c.dialog, true);
}

void OnDetailList(const PopupCtx& c, int id, WORD) {
  for (const DetailList& l : kDetails) {
    LONG value = 0;
    if (id != l.combo || !PopupEdit_ListId(c.dialog, id, &value)) continue;
    if (!PopupEdit_Change(c.dialog, id, [&](OEMDEV& d) { PageKit_WriteField(d, l.field, value); }))
      DetailShow(c.dialog, true);
    return;
  }
}

// ---- what the two pages share ----------------------------------------------------------------

// The editor's two private messages: "enter" shows the settings (lParam 1
// keeps the lists), "leave" answers non-zero to stay.
template <void (*Show)(HWND, bool), bool (*Leave)(HWND)>
BOOL PageMessage(const PopupCtx& c, UINT message, WPARAM, LPARAM lParam, INT_PTR* result) {
  if (message == kEnter) {
    Show(c.dialog, lParam == 1);
  } else if (message == kLeave) {
    bool stay = false;
    if constexpr (Leave != nullptr) stay = !Leave(c.dialog);
    SetWindowLongPtrW(c.dialog, DWLP_MSGRESULT, stay ? 1 : 0);
  } else {
    return FALSE;
  }
  *result = TRUE;
  return TRUE;
}

// The lists whose rows carry a picture: 32 pixels high in the dropped list.
bool PictureList(int id) { return id == ctl::kCSTextAngleList || id == ctl::kCSPlacementList || id == ctl::kCSEffectList; }

// The closed field keeps the height the window system gives it (as the
// other drop-down lists): only the dropped rows grow for their pictures.
BOOL PageMeasure(MEASUREITEMSTRUCT* m) {
  if (m->itemID == UINT(-1)) return TRUE;
  m->itemHeight = PictureList(int(m->CtlID)) ? 32 : 16;
  return TRUE;
}

// A row's picture: a cell of the image library's strips, by the row's id.
struct RowPicture {
  UINT image = 0;
  int row = 0;
  int size = 0;
};
RowPicture PictureOf(int id, LONG rowId) {
  constexpr UINT kAngleStrip = 11100, kPlacementStrip = 11104, kEffectStrip = 11106;
  if (id == ctl::kCSTextAngleList) return {kAngleStrip, rowId == 0 ? 2 : rowId == 1 ? 1 : 0, 32};
  if (id == ctl::kCSPlacementList) return {kPlacementStrip, rowId == 1 ? 1 : 0, 32};
  if (id == ctl::kCSEffectList) return {kEffectStrip, rowId == 1 ? 1 : 0, 16};
  return {};
}

// The dropped rows with their pictures; the closed field shows the choice's
// name, centred in it.
BOOL PageDraw(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  if (item->itemID == UINT(-1) || !item->itemData) return TRUE;
  WCHAR text[64] = {};
  ComboGetLBText(c.dialog, int(item->CtlID), int(item->itemID), text, 64);
  DrawItemBackground(item, 0);
  const OptionRecord* row = PopupKit_ItemRow(item);
  const RowPicture picture = PictureOf(int(item->CtlID), row ? OptionRowHead(row).id : -1);
  constexpr UINT kNoIconColumn = 0xFFFF;
  if (picture.image && !(item->itemState & ODS_COMBOBOXEDIT))
    DrawBitmapListItem(item, kNoIconColumn, picture.image, picture.image + 1, picture.row, text, picture.size,
                       picture.size);
  else
    DrawCentredItemText(item, text);
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
  return TRUE;
}

const PopupCommand kTypeCommands[] = {
    {ctl::kCSStringCheck, kAnyCode, OnPrintItem},
    {ctl::kCSDateCheck, kAnyCode, OnPrintItem},
    {ctl::kCSSerialCheck, kAnyCode, OnPrintItem},
    {ctl::kCSShareCheck, kAnyCode, OnPrintItem},
    {ctl::kCSJobCheck, kAnyCode, OnPrintItem},
    {ctl::kCSStringList, kAnyCode, OnString},
    {ctl::kCSDateEditButton, kAnyCode, OnDateEdit},
    {ctl::kCSShareNumberButton, kAnyCode, OnShareNumber},
    {ctl::kCSRefreshButton, kAnyCode, OnRefresh},
    {},
};

const PopupCommand kDetailCommands[] = {
    {ctl::kCSColorButton, kAnyCode, OnColourAdjust},
    {ctl::kCSTextSizeList, CBN_SELENDOK, OnDetailList},
    {ctl::kCSTextAngleList, CBN_SELENDOK, OnDetailList},
    {ctl::kCSColorList, CBN_SELENDOK, OnDetailList},
    {ctl::kCSPlacementList, CBN_SELENDOK, OnDetailList},
    {ctl::kCSPatternList, CBN_SELENDOK, OnDetailList},
    {ctl::kCSEffectList, CBN_SELENDOK, OnDetailList},
    {},
};

// The two pages differ only in their controls, their Default and what they
// show on entering.
constexpr PopupDef PageDef(WORD id, const PopupCommand* commands, void (*defaults)(const PopupCtx&),
                           BOOL (*message)(const PopupCtx&, UINT, WPARAM, LPARAM, INT_PTR*)) {
  return {.dialogId = id,
          .dispTable = kTextsTable,
          .dropDowns = true,
          .windowId = false,
          .commands = commands,
          .defaults = defaults,
          .ok = PopupEdit_PageStays,
          .cancel = PopupEdit_PageIgnores,
          .drawItem = PageDraw,
          .measureItem = PageMeasure,
          .message = message};
}
const PopupDef kTypePageDef = PageDef(kTypePage, kTypeCommands, TypeDefault, PageMessage<TypeShow, TypeLeave>);
const PopupDef kDetailPageDef = PageDef(kDetailPage, kDetailCommands, DetailDefault, PageMessage<DetailShow, nullptr>);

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
  for (const OptionRecord* row = FindOptionRows("CopyProtect_op"); row && row->keyword[0];
       row = reinterpret_cast<const OptionRecord*>(reinterpret_cast<const BYTE*>(row) + row->rowSize))
    if (OptionRowHead(row).id == oemval::kCopyProtectOpPasswordCopy) return true;
  return false;
}

void EditorUpdate(HWND dialog) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  const bool password = d->nCSE_CopyProtectOp == oemval::kCopyProtectOpPasswordCopy && PopupEdit_Editable(dialog);
  for (int id : {ctl::kCSPasswordLabel, ctl::kCSPasswordEdit, ctl::kCSPasswordRange})
    EnableWindow(GetDlgItem(dialog, id), password);
  static const int kReadOnly[] = {ctl::kCSTypeList,      ctl::kCSPasswordLabel, ctl::kCSPasswordEdit,
                                  ctl::kCSPasswordRange, ctl::kDefaultButton,   0};
  PopupKit_ReadOnly(dialog, kReadOnly);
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
    for (int id : {ctl::kCSPasswordIcon, ctl::kCSPasswordLabel, ctl::kCSPasswordEdit, ctl::kCSPasswordRange})
      PopupEdit_Show(dialog, id, false);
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
  if (length <= 0) {
    SecureZero(buffer, sizeof buffer);
    TellPasswordNotKept(dialog);
    SetFocus(GetDlgItem(dialog, ctl::kCSPasswordEdit));
    return false;
  }
  std::memset(d->szCopyPass, 0, sizeof d->szCopyPass);
  std::memcpy(d->szCopyPass, buffer, size_t(length < 73 ? length : 73));
  d->wCopyPassLen = WORD(length);
  SecureZero(buffer, sizeof buffer);
  return true;
}

bool EditorOk(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  HWND current = CurrentPage(dialog);
  if (current) {
    SendMessageW(current, kLeave, 0, 0);
    if (GetWindowLongPtrW(current, DWLP_MSGRESULT) != 0) return false;
  }
  // Password copy prints under the password: an empty box keeps a stored
  // one, and where none is stored the empty box meets the field's rule like
  // any typed text (and its message).
  const OEMDEV* d = c.oemdev;
  const bool typed = GetWindowTextLengthW(GetDlgItem(dialog, ctl::kCSPasswordEdit)) > 0;
  if (d->nCSE_CopyProtectOp == oemval::kCopyProtectOpPasswordCopy &&
      (typed || !CopyPassword_InPlace(Sheet_GetPrinter(c.page), *d)) &&
      !ValidateFieldText(dialog, c.page, ctl::kCSPasswordEdit, FALSE, 0, 0, kPasswordUnits))
    return false;
  return StorePassword(dialog);
}

void OnType(const PopupCtx& c, int id, WORD) {
  const HWND dialog = c.dialog;
  if (!PopupEdit_Change(dialog, id, [&](OEMDEV&) { CopyProtect_ReadType(dialog, c.page, id); }))
    CopyProtect_SelectType(dialog, c.page, id);
  EditorUpdate(dialog);
  if (HWND current = CurrentPage(dialog)) SendMessageW(current, kEnter, 0, 1);
}

// Default is the page's on show.
void EditorDefault(const PopupCtx& c) {
  if (HWND current = CurrentPage(c.dialog)) SendMessageW(current, WM_COMMAND, WPARAM(ctl::kDefaultButton), 0);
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

const HelpIdPair HelpIdPairs[] = {{ctl::kCSTypeList, kHelp}, {ctl::kCSPasswordEdit, kHelp}, {0, 0}};

BOOL EditorOpen(const PopupCtx& c) {
  PopupEdit_Open(c.dialog);
  // With nothing to print, the first fixed string prints.
  if (OEMDEV* d = c.oemdev; d && !AnyItem(*d)) {
    d->bStamp = 1;
    d->nFixedStamp = 1;
  }
  if (UIWorkArea* work = Sheet_GetWorkArea(c.page)) work->nCopyProtectFocus = -1;
  EditorInit(c.dialog);
  return FALSE;
}

// The rows are measured once the editor has its context.
BOOL EditorMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (message == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 32;
    *result = TRUE;
    return TRUE;
  }
  return PopupEdit_HelpMessage<HelpIdPairs, kHelp>(c, message, wParam, lParam, result);
}

INT_PTR EditorNotified(const PopupCtx& c, const NMHDR* header) { return EditorNotify(c.dialog, header); }

BOOL EditorDraw(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  CopyProtect_DrawTypeItem(c.dialog, item);
  return TRUE;
}

const PopupCommand kEditorCommands[] = {
    {ctl::kCSTypeList, CBN_SELENDOK, OnType},
    {},
};

const PopupDef kEditorDef{
    .dialogId = kDialog,
    .dropDowns = true,
    .windowId = false,
    .init = EditorOpen,
    .commands = kEditorCommands,
    .defaults = EditorDefault,
    .ok = EditorOk,
    .notify = EditorNotified,
    .drawItem = EditorDraw,
    .message = EditorMessage,
};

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
  return RunPopupProc(kTypePageDef, page, message, wParam, lParam);
}

INT_PTR Prc_CopySecurityDetailProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDetailPageDef, page, message, wParam, lParam);
}

INT_PTR Prc_CopySecurityDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kEditorDef, dialog, message, wParam, lParam);
}

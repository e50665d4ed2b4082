/*
 * Runs the popup that edits a job's header and footer settings, in a long and a short template
 * that share one set of handlers through the kDef table. OnInit opens the edit before anything
 * reads PopupEdit_Settings, and OnDestroy closes it. Changes to the lists and boxes are stored at
 * once through PopupEdit_Change, and a refused change puts the control back to the stored value.
 * The long form's detail list shows what the chosen device setting prints, taken from the device
 * data in the sheet's work area and turned into texts by HF_DetailCells, which needs no window.
 */
#include "dialogs/headerfooter/header_footer.h"

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>

#include <cstring>
#include <initializer_list>

#include "device/qapi/qapi_version.h"
#include "dialogs/launch/launch.h"
#include "dialogs/sharenumber/share_number.h"
#include "model/device_description.h"
#include "records/sheet_context.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/popupkit/popup_def.h"
#include "sheetui/stampedit/popup_edit.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/uictl/marked_combo.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr DWORD kHelp = 4600;
constexpr BYTE kOwnerHeaderFooter = 2;

// With no description set, this gives one of all zeros, so callers need no null test and Init
// hides the position controls.
const DeviceDescription& Model() {
  static const DeviceDescription kNone{};
  const DeviceDescription* d = GetDeviceDescription();
  return d ? *d : kNone;
}

// Null when the language has no such table. Text then gives empty strings and Init leaves the
// template's own texts alone.
const DispStringItem* Texts() {
  const LocalizedTable* t = FindLocalizedTable("Dlg_HeaderFooterEdit");
  return t ? reinterpret_cast<const DispStringItem*>(t->rows) : nullptr;
}

std::u16string Text(const DispStringItem* texts, const char* key) {
  WCHAR text[DISP_STRING_TEXT_UNITS] = {};
  if (texts) FindDispStringText(texts, key, text, DISP_STRING_TEXT_UNITS);
  return text;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The device-setting list: the sheet's rows, those the device renamed as "*name".
void FillDeviceSettings(HWND dialog, LONG chosen) {
  HF_FillDeviceSettingCombo(dialog, ctl::kHFDeviceSettingList, PopupEdit_Page(dialog), chosen);
}

// Rebuilds the five rows from the stored setting, not from the combo box, so it must run after a
// change has been accepted or put back.
void HF_ShowDetails(HWND dialog) {
  HWND list = GetDlgItem(dialog, ctl::kHFDetailList);
  const OEMDEV* d = PopupEdit_Settings(dialog);
  const UIWorkArea* work = Sheet_GetWorkArea(PopupEdit_Page(dialog));
  if (!list || !d || !work) return;
  const DeviceHeaderFooter* settings = HF_DeviceSettings(PopupEdit_Page(dialog));
  const int n = d->nHFE_DevSetting;
  // Settings are numbered from 1: number 3 is settings[2]. Number 0, one beyond kHFDeviceRows, or
  // missing device data gives null, and HF_DetailCells then fills the rows with one common text.
  const DeviceHeaderFooter* chosen = settings && n >= 1 && n <= kHFDeviceRows ? &settings[n - 1] : nullptr;
  const HFDetailCells cells = HF_DetailCells(Texts(), work->bDevHeaderFooterAcquired != 0,
                                             work->bDevHeaderFooterEmpty != 0, chosen);
  // The order must match the row order of HF_DetailCells, as the index i pairs title and cells.
  static const char* const kRows[] = {"HFE_Detail_String", "HFE_Detail_DateTime", "HFE_Detail_SerialNum",
                                      "HFE_Detail_JobNum", "HFE_Detail_UserName"};
  // Redrawing is off while the rows are replaced, to avoid flicker. Nothing may return before it
  // is switched on again below, or the list would stay frozen.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (int i = 0; i < 5; ++i) {
    std::u16string title = Text(Texts(), kRows[i]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = title.data();
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // Local copies, because pszText needs a writable pointer and the cells are const; they live
    // until the messages have been handled.
    std::u16string header = cells.header[size_t(i)], footer = cells.footer[size_t(i)];
    item.iSubItem = 1;
    item.pszText = header.data();
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 2;
    item.pszText = footer.data();
    SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
}

void MakeColumns(HWND dialog) {
  HWND list = GetDlgItem(dialog, ctl::kHFDetailList);
  if (!list) return;
  RECT r{};
  GetClientRect(list, &r);
  // Three equal columns by whole division: a list 302 pixels wide gives 100 each and leaves 2
  // free.
  const int width = (r.right - r.left) / 3;
  const char* const keys[] = {"HFE_Detail_PrintItem", "HFE_Detail_Header", "HFE_Detail_Footer"};
  for (int i = 0; i < 3; ++i) {
    std::u16string title = Text(Texts(), keys[i]);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.cx = width;
    column.pszText = title.data();
    column.iSubItem = i;
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
  }
}

// The text depends on both the number and bHFE_Digit, so it must be made again when either
// changes.
void ShowStartNumber(HWND dialog) {
  if (const OEMDEV* d = PopupEdit_Settings(dialog))
    SetDlgItemTextW(dialog, ctl::kHFStartNumberText, ShareNumberText(d->dwHFE_StartNumber, d->bHFE_Digit).c_str());
}

// Loads the controls from the settings and stores nothing. Init, Default and Refresh call it
// whenever the settings or the device data may have changed under the controls.
void Show(HWND dialog) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  FillDeviceSettings(dialog, d->nHFE_DevSetting);
  CheckDlgButton(dialog, ctl::kHFPrintHeaderCheck, d->bHFE_PrintHeader ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, ctl::kHFPrintFooterCheck, d->bHFE_PrintFooter ? BST_CHECKED : BST_UNCHECKED);
  PopupEdit_FillList(dialog, ctl::kHFPagesList, "HFE_PagetoPrint", d->nHFE_PagetoPrint);
  // Filled although Init hides this list, because Ok still demands a choice in it.
  PopupEdit_FillList(dialog, ctl::kHFColorList, "HFE_TextColor", d->nHFE_TextColor);
  PopupEdit_FillList(dialog, ctl::kHFHeaderPosList, "HFE_HeaderPosition", d->nHFE_HeaderPos);
  PopupEdit_FillList(dialog, ctl::kHFFooterPosList, "HFE_FooterPosition", d->nHFE_FooterPos);
  ShowStartNumber(dialog);
  HF_ShowDetails(dialog);
}

// The 0 ends the list for PopupEdit_ApplyReadOnly; new controls go before it.
const int kReadOnly[] = {ctl::kHFDeviceSettingList,
                         ctl::kHFRefreshButton,
                         ctl::kHFPrintHeaderCheck,
                         ctl::kHFPrintFooterCheck,
                         ctl::kHFShareNumberButton,
                         ctl::kHFPagesList,
                         ctl::kHFColorList,
                         ctl::kHFHeaderPosList,
                         ctl::kHFFooterPosList,
                         ctl::kDefaultButton,
                         0};

// The columns are made before Show fills rows into them. Hiding comes last, after the lists have
// been filled, and a hidden list keeps its choice, which Ok needs.
void Init(HWND dialog, WORD tpl) {
  if (const DispStringItem* texts = Texts()) ReplaceDlgDispString(dialog, texts);
  StoreStopIconRectExp(dialog);
  MakeColumns(dialog);
  Show(dialog);
  PopupEdit_Refresh(dialog);
  PopupEdit_ApplyReadOnly(dialog, kReadOnly);
  if (IsMonoDriver(PopupEdit_Page(dialog)))
    for (int id : {ctl::kHFColorLabel, ctl::kHFColorList}) PopupEdit_Enable(dialog, tpl, id, false);
  const DeviceDescription& m = Model();
  // A model without selectable header positions loses the label, the list and the hint icon
  // together; the footer below is handled the same way.
  if (!m.HeaderPosition)
    for (int id : {ctl::kHFHeaderPosLabel, ctl::kHFHeaderPosList, ctl::kHFHeaderPosIcon})
      PopupEdit_Show(dialog, id, false);
  if (!m.FooterPosition)
    for (int id : {ctl::kHFFooterPosLabel, ctl::kHFFooterPosList, ctl::kHFFooterPosIcon})
      PopupEdit_Show(dialog, id, false);
  // The colour is never offered; its hint icon follows it.
  for (int id : {ctl::kHFColorLabel, ctl::kHFColorList, ctl::kHFColorIcon}) PopupEdit_Show(dialog, id, false);
  // Version 0 means there is no device interface to fetch from, so the button is taken away.
  if (QAPI_GetDeviceApiVersion(&m, Sheet_GetDevOption(PopupEdit_Page(dialog)), GetDeviceOptionTable()) == 0)
    PopupEdit_Show(dialog, ctl::kHFRefreshButton, false);
}

// Fields by their place: the settings block is packed.
void ListChanged(HWND dialog, int id, FieldRef field) {
  // Without a choice in the list nothing is stored. When PopupEdit_Change refuses the value, the
  // list goes back to the one still in the settings, so control and settings do not drift apart.
  LONG value = 0;
  if (!PopupEdit_ListId(dialog, id, &value)) return;
  if (!PopupEdit_Change(dialog, id, [&](OEMDEV& d) { PageKit_WriteField(d, field, value); }))
    PageKit_SelectId(dialog, id, PageKit_ReadField(*PopupEdit_Settings(dialog), field));
}

// The box's present state is taken as the wanted value, so this must run after the click has
// flipped it; a refusal flips it back from the stored field.
void CheckChanged(HWND dialog, int id, FieldRef field) {
  if (!PopupEdit_Change(dialog, id, [&](OEMDEV& d) { PageKit_WriteField(d, field, Checked(dialog, id) ? 1 : 0); }))
    CheckDlgButton(dialog, id, PageKit_ReadField(*PopupEdit_Settings(dialog), field) ? BST_CHECKED : BST_UNCHECKED);
}

// Copies only the fields this popup edits, as the block holds the job's other settings too. The
// values are written directly, not through PopupEdit_Change, so Show and PopupEdit_Refresh must
// follow to bring the controls into line. A new field of this popup has to be added here as well.
void Default(HWND dialog) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  const OEMDEV* q = Sheet_GetDefaultOEMDEV(PopupEdit_Page(dialog));
  if (!d || !q) return;
  d->nHFE_DevSetting = q->nHFE_DevSetting;
  d->bHFE_PrintHeader = q->bHFE_PrintHeader;
  d->bHFE_PrintFooter = q->bHFE_PrintFooter;
  d->dwHFE_StartNumber = q->dwHFE_StartNumber;
  d->bHFE_Digit = q->bHFE_Digit;
  d->nHFE_PagetoPrint = q->nHFE_PagetoPrint;
  d->nHFE_TextColor = q->nHFE_TextColor;
  d->nHFE_HeaderPos = q->nHFE_HeaderPos;
  d->nHFE_FooterPos = q->nHFE_FooterPos;
  Show(dialog);
  PopupEdit_Refresh(dialog);
}

// Each list must hold a choice; the first without one takes the focus.
bool Ok(HWND dialog, WORD tpl) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  // With no settings there is nothing to check, and true lets the dialog close.
  if (!d) return true;
  static const int kDetailLists[] = {ctl::kHFDeviceSettingList, ctl::kHFPagesList, ctl::kHFColorList,
                                     ctl::kHFHeaderPosList, ctl::kHFFooterPosList, 0};
  // The short form is checked for these two lists only; demanding a choice in a list its template
  // lacks would keep the dialog from closing.
  static const int kShortLists[] = {ctl::kHFPagesList, ctl::kHFColorList, 0};
  // The parameter tpl and the namespace tpl share a name; before "::" the language looks only for
  // namespaces and types, so the comparison is between the two as meant.
  for (const int* list = tpl == tpl::kHeaderFooter ? kDetailLists : kShortLists; *list; ++list) {
    const int id = *list;
    LONG value = 0;
    if (PopupEdit_ListId(dialog, id, &value)) continue;
    if (HWND item = GetDlgItem(dialog, id)) SetFocus(item);
    return false;
  }
  // The list values were stored when they changed; the two boxes are read once more here.
  d->bHFE_PrintHeader = Checked(dialog, ctl::kHFPrintHeaderCheck);
  d->bHFE_PrintFooter = Checked(dialog, ctl::kHFPrintFooterCheck);
  return true;
}

// The device's host name is loaded before the fetch, and the controls are filled again only when
// the fetch reports success.
void Refresh(HWND dialog) {
  PROPSHEETPAGEW* page = PopupEdit_Page(dialog);
  Sheet_LoadDeviceHostName(dialog, page);
  if (HFList_Fetch(dialog, page, TRUE)) Show(dialog);
}

// The lists and boxes: each change judged by the rules.
template <FieldRef (*Field)()>
void OnList(const PopupCtx& c, int id, WORD) {
  // The details follow the change, so after a refusal they show the setting that was kept.
  ListChanged(c.dialog, id, Field());
  if (id == ctl::kHFDeviceSettingList) HF_ShowDetails(c.dialog);
}
template <FieldRef (*Field)()>
void OnCheck(const PopupCtx& c, int id, WORD) {
  CheckChanged(c.dialog, id, Field());
}
// These small functions serve as template arguments, so that each row of kCommands gets a plain
// handler bound to its own field.
FieldRef DevSetting() { return OEMDEV_FIELD(nHFE_DevSetting); }
FieldRef Pages() { return OEMDEV_FIELD(nHFE_PagetoPrint); }
FieldRef Colour() { return OEMDEV_FIELD(nHFE_TextColor); }
FieldRef HeaderPos() { return OEMDEV_FIELD(nHFE_HeaderPos); }
FieldRef FooterPos() { return OEMDEV_FIELD(nHFE_FooterPos); }
FieldRef PrintHeader() { return OEMDEV_FIELD(bHFE_PrintHeader); }
FieldRef PrintFooter() { return OEMDEV_FIELD(bHFE_PrintFooter); }

void OnShareNumber(const PopupCtx& c, int, WORD) {
  const HWND dialog = c.dialog;
  // Tells the number dialog whose start number it edits, so it must be set before that dialog
  // opens. Only OK leads to a new text here.
  if (UIWorkArea* work = Sheet_GetWorkArea(PopupEdit_Page(dialog))) work->nNumberingEditMode = kOwnerHeaderFooter;
  if (Popup_ShareNumberDlg(dialog, reinterpret_cast<LPARAM>(PopupEdit_Page(dialog))) == IDOK) ShowStartNumber(dialog);
}

void OnRefresh(const PopupCtx& c, int, WORD) { Refresh(c.dialog); }

BOOL DrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  const HWND dialog = c.dialog;
  switch (item->CtlID) {
    case ctl::kHFHeaderIcon:
    case ctl::kHFPagesIcon:
    case ctl::kHFColorIcon:
    case ctl::kHFHeaderPosIcon:
    case ctl::kHFFooterPosIcon:
      ReqDrawStopInfoIconExp(dialog, item->CtlID, item);
      return TRUE;
    case ctl::kHFDeviceSettingList:
      // The same rows as the Stamp page's list, drawn from their records.
      DrawMarkedIconComboItem(item);
      return TRUE;
    case ctl::kHFColorList:
      // An itemID of -1 is what an empty combo box sends, and itemData of 0 means the row has no
      // record to draw. Either way the message counts as handled.
      if (item->itemID != UINT(-1) && item->itemData) DrawIconComboItem(item);
      return TRUE;
  }
  return FALSE;
}

// Every listed control leads to the same help topic; the pair of zeros ends the table.
const HelpIdPair HelpIdPairs[] = {{ctl::kHFDeviceSettingList, kHelp}, {ctl::kHFDetailList, kHelp},
                                 {ctl::kHFPrintHeaderCheck, kHelp},  {ctl::kHFPrintFooterCheck, kHelp},
                                 {ctl::kHFShareNumberButton, kHelp}, {ctl::kHFPagesList, kHelp},
                                 {ctl::kHFHeaderPosList, kHelp},     {ctl::kHFFooterPosList, kHelp},
                                 {0, 0}};

BOOL OnInit(const PopupCtx& c) {
  // Must come first, as Init fills the controls from the settings opened here.
  PopupEdit_Open(c.dialog);
  Init(c.dialog, c.def->dialogId);
  return TRUE;
}

// When a list lacks a choice, the popup stays open with the focus on that list.
bool OnOk(const PopupCtx& c) {
  if (Ok(c.dialog, c.def->dialogId)) PopupEdit_End(c.dialog, IDOK);
  return false;  // PopupEdit_End ends the dialog
}

void OnCancel(const PopupCtx& c) { PopupEdit_End(c.dialog, IDCANCEL); }

void OnDefault(const PopupCtx& c) { Default(c.dialog); }

// The list rows' height, measured after the dialog opened only: the lists
// made before it keep their own.
BOOL OnMessage(const PopupCtx&, UINT message, WPARAM, LPARAM lParam, INT_PTR* result) {
  if (message == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 16;
    *result = TRUE;
    return TRUE;
  }
  return FALSE;
}

// The counterpart of PopupEdit_Open in OnInit.
void OnDestroy(const PopupCtx& c) { PopupEdit_Close(c.dialog); }

// Lists react to CBN_SELENDOK, which comes when the user settles on a row and not while moving
// through the open list. The empty entry ends the table, which both templates share.
const PopupCommand kCommands[] = {
    {ctl::kHFDeviceSettingList, CBN_SELENDOK, OnList<DevSetting>},
    {ctl::kHFPagesList, CBN_SELENDOK, OnList<Pages>},
    {ctl::kHFColorList, CBN_SELENDOK, OnList<Colour>},
    {ctl::kHFHeaderPosList, CBN_SELENDOK, OnList<HeaderPos>},
    {ctl::kHFFooterPosList, CBN_SELENDOK, OnList<FooterPos>},
    {ctl::kHFPrintHeaderCheck, kAnyCode, OnCheck<PrintHeader>},
    {ctl::kHFPrintFooterCheck, kAnyCode, OnCheck<PrintFooter>},
    {ctl::kHFShareNumberButton, kAnyCode, OnShareNumber},
    {ctl::kHFRefreshButton, kAnyCode, OnRefresh},
    {},
};

// The long and the short form differ in their template only.
template <WORD kTemplate>
const PopupDef kDef{
    .dialogId = kTemplate,
    .helpContext = kHelp,
    .helpButton = ctl::kHelpButton,
    .helpPairs = HelpIdPairs,
    .windowId = false,
    .init = OnInit,
    .commands = kCommands,
    .defaults = OnDefault,
    .ok = OnOk,
    .cancel = OnCancel,
    .drawItem = DrawItem,
    .message = OnMessage,
    .destroy = OnDestroy,
};

}  // namespace

HFDetailCells HF_DetailCells(const DispStringItem* texts, bool fetched, bool empty, const DeviceHeaderFooter* s) {
  HFDetailCells cells;
  const std::u16string on = Text(texts, "HFE_Detail_ON"), off = Text(texts, "HFE_Detail_OFF");
  // The common text of all ten cells: "unknown" before a fetch, blank when the device has no
  // settings, otherwise "off".
  const std::u16string fill = !fetched ? Text(texts, "HFE_Detail_Unknown") : empty ? u"" : off;
  for (size_t i = 0; i < 5; ++i) cells.header[i] = cells.footer[i] = fill;
  // A setting that is absent or not in use stops here. With data fetched and not empty, even its
  // text row reads "off".
  if (!fetched || empty || !s || !s->inUse) return cells;
  WCHAR when[kDateTimeTextUnits] = {};
  HF_FormatDateTime(s->dateFormat, when, s->timeFormat);
  // Switches: user name, date and time, serial number, job number; rows:
  // text, date and time, serial number, job number, user name.
  const auto fillSide = [&](std::array<std::u16string, 5>& side, const WCHAR* text, const BYTE* sw) {
    // The text row has no switch and is shown as it stands. The user name is switch 0 but row 4,
    // so the order shifts: switches 1, 0, 0, 1 give the text, off, off, on, on.
    side[0] = text;
    side[1] = sw[1] ? std::u16string(when) : off;
    side[2] = sw[2] ? on : off;
    side[3] = sw[3] ? on : off;
    side[4] = sw[0] ? on : off;
  };
  fillSide(cells.header, s->header, s->headerSwitches);
  fillSide(cells.footer, s->footer, s->footerSwitches);
  return cells;
}

// The two procedures differ only in the template number, which also tells Ok which lists must hold
// a choice.
INT_PTR Prc_HeaderFooterDetailDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef<tpl::kHeaderFooter>, dialog, message, wParam, lParam);
}

INT_PTR Prc_HeaderFooterDetail2DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef<tpl::kHeaderFooterShort>, dialog, message, wParam, lParam);
}

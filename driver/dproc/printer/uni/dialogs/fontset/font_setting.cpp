// The Font Setting dialog. The printer's fonts are read from the font
// library each time the dialog opens and live only as long as the dialog, so
// no sheet ever offers the fonts another sheet's library listed.
#include "dialogs/fontset/font_setting.h"

#include <dialog_ids.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/popupkit/popup_def.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/optitems/opt_items.h"
#include "stores/sheet/sheet.h"
#include "uikit/uictl/uictl.h"

namespace {

// Lets the user choose a font download mode, switch TrueType substitution on or off, and pair
// installed faces with printer fonts. RunPopupProc is handed kDef, which names the handlers for
// setup, commands, defaults, OK and owner drawing. The download mode and the switch go into OEMDEV
// as soon as they change, while the pairings stay in the table's item data until OnOk passes them
// to StoreFontTable. A handler that changes a pairing or the selected row must finish with
// EnableRules, because what may be edited depends on both.
constexpr WORD kTemplate = tpl::kFont;
constexpr DWORD kHelpContext = 6350;
constexpr ULONG_PTR kDownloadItemName = 459;  // the core's hidden download item
constexpr BYTE kTrueTypePubId = 8;            // the core's TrueType item
// These controls are hidden on a plug-in host's sheet. The separator and the buttons are left out
// because HideSubstitution moves them instead.
constexpr int kSubstitutionGroup[] = {ctl::kFontTableGroup,    ctl::kFontTrueTypeLabel, ctl::kFontPrinterLabel,
                                      ctl::kFontTableList,     ctl::kFontEditGroup,     ctl::kFontTrueTypeEdit,
                                      ctl::kFontPrinterList};

// Per-dialog state. The table rows and the printer font combo both store positions in fonts, so
// its order must not change once they are filled.
struct FontDialog {
  std::vector<PrinterFont> fonts;
  bool own = true;  // the driver's own sheet, not a plug-in host's
};

FontDialog* State(HWND dialog) { return PopupKit_State<FontDialog>(dialog); }

// Falls back to the built-in text when the table has no entry or an empty one.
std::u16string NotUse() {
  const GlobalText* g = FindGlobalText("PrinterFontNotUse");
  return g && g->text && g->text[0] ? std::u16string(g->text) : std::u16string(u"<Not use>");
}

const OptionRecord* DownloadList() {
  return FindOptionRows("FontDownload");
}

// List rows carry the printer font's index + 1 (0: none).
int RowFont(HWND dialog, int row) {
  // Item data 3 means fonts[2]. Both 0 and LB_ERR come back as -1, so callers need only one test
  // for a row without a printer font.
  const LRESULT data = ListBoxGetItemData(dialog, ctl::kFontTableList, row);
  return data == LB_ERR || data <= 0 ? -1 : int(data - 1);
}

std::u16string RowFace(HWND dialog, int row) {
  WCHAR text[64] = {};
  // LB_GETTEXT takes no buffer size, so the length is checked first: 63 characters and the
  // terminator fit, and a longer text gives an empty string. A bad row gets past this test but
  // leaves the zeroed buffer untouched, which is empty too.
  if (SendDlgItemMessageW(dialog, ctl::kFontTableList, LB_GETTEXTLEN, WPARAM(row), 0) >= 64) return {};
  SendDlgItemMessageW(dialog, ctl::kFontTableList, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text));
  return text;
}

int RowCount(HWND dialog) { return int(SendDlgItemMessageW(dialog, ctl::kFontTableList, LB_GETCOUNT, 0, 0)); }

struct FaceList {
  std::vector<std::u16string> faces;
};

// Collects one name per face, preferring the full name over the family name and cutting it to 63
// characters. The cast holds because EnumFontFamiliesExW passes an ENUMLOGFONTEX behind the
// LOGFONT pointer.
int CALLBACK OnFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  const auto* full = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
  auto* list = reinterpret_cast<FaceList*>(param);
  WCHAR name[64] = {};
  lstrcpynW(name, full->elfFullName[0] ? full->elfFullName : font->lfFaceName, 64);
  if (IsSubstitutableFace(name, type) && std::find(list->faces.begin(), list->faces.end(), std::u16string(name)) == list->faces.end())
    list->faces.emplace_back(name);
  // A nonzero result keeps the enumeration going; 0 would end the list at this face.
  return 1;
}

void FillTable(const PopupCtx& c, const FontDialog& s) {
  ListBoxResetContent(c.dialog, ctl::kFontTableList);
  FaceList list;
  HDC dc = GetDC(c.dialog);
  LOGFONTW query{};
  // DEFAULT_CHARSET without a face name asks for the faces of every character set. The same name
  // can then arrive several times, which is why OnFace looks for duplicates.
  query.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &query, OnFace, reinterpret_cast<LPARAM>(&list), 0);
  ReleaseDC(c.dialog, dc);
  for (const std::u16string& face : list.faces) {
    const LRESULT at = SendDlgItemMessageW(c.dialog, ctl::kFontTableList, LB_ADDSTRING, 0,
                                           reinterpret_cast<LPARAM>(face.c_str()));
    // The position returned by LB_ADDSTRING is used rather than a counter, since a sorted list may
    // place the face anywhere. Adding 1 gives the form RowFont reads, so a result of -1 is stored
    // as 0, no font.
    if (at >= 0) ListBoxSetItemData(c.dialog, ctl::kFontTableList, int(at), StoredFontFor(*c.oemdev, face, s.fonts) + 1);
  }
}

// Unlike the table rows, combo entries carry the plain index into fonts, with -1 for the "<Not
// use>" entry.
void FillPrinterFonts(const PopupCtx& c, const FontDialog& s) {
  ComboResetContent(c.dialog, ctl::kFontPrinterList);
  for (size_t i = 0; i < s.fonts.size(); ++i) {
    const LRESULT at = ComboAddString(c.dialog, ctl::kFontPrinterList, 0, s.fonts[i].name.c_str());
    if (at >= 0) ComboSetItemData(c.dialog, ctl::kFontPrinterList, int(at), LPARAM(i));
  }
  // Goes in at position 0 after the fonts are added, so it is the first entry whatever order they
  // took. ShowRow relies on this when it falls back to entry 0.
  ComboInsertString(c.dialog, ctl::kFontPrinterList, 0, NotUse().c_str());
  ComboSetItemData(c.dialog, ctl::kFontPrinterList, 0, -1);
}

// The selection is taken from OEMDEV, so nFontDownLoad must already hold the wanted value when
// this is called.
void FillDownload(const PopupCtx& c, const FontDialog& s) {
  ComboResetContent(c.dialog, ctl::kFontDownloadList);
  for (const OptionRecord* row : FontDownloadRows(DownloadList(), s.own))
    OptionCombo_AddRow(c.dialog, ctl::kFontDownloadList, row);
  OptionCombo_SelectId(c.dialog, ctl::kFontDownloadList, c.oemdev->nFontDownLoad);
}

// The printer font combo: the row's font, or "<Not use>".
void ShowRow(const PopupCtx& c) {
  const int row = int(ListBoxGetCurSel(c.dialog, ctl::kFontTableList));
  // The temporary string from RowFace lives until the whole call has returned, so the pointer is
  // good for as long as it is needed.
  SetDlgItemTextW(c.dialog, ctl::kFontTrueTypeEdit, row >= 0 ? RowFace(c.dialog, row).c_str() : u"");
  const int font = row >= 0 ? RowFont(c.dialog, row) : -1;
  const FontDialog* s = State(c.dialog);
  LRESULT at = 0;
  if (font >= 0 && s && size_t(font) < s->fonts.size()) {
    // Looks the font up by name because its combo position differs from its index: "<Not use>"
    // shifts the entries and sorting may reorder them. The search starts after entry 0 and wraps
    // round. A name that isn't found shows "<Not use>".
    at = SendDlgItemMessageW(c.dialog, ctl::kFontPrinterList, CB_FINDSTRINGEXACT, 0,
                             reinterpret_cast<LPARAM>(s->fonts[size_t(font)].name.c_str()));
    if (at == CB_ERR) at = 0;
  }
  ComboSetCurSel(c.dialog, ctl::kFontPrinterList, int(at));
}

void EnableRules(const PopupCtx& c) {
  const FontDialog* s = State(c.dialog);
  if (!s) return;
  if (s->own) {
    // At most kSubstitutionRows faces may have a printer font. Once that many are assigned, the
    // combo is disabled for a row without one, but a row that has one can still be changed or set
    // back to "<Not use>".
    int assigned = 0;
    for (int i = 0, n = RowCount(c.dialog); i < n; ++i) assigned += RowFont(c.dialog, i) >= 0;
    const int row = int(ListBoxGetCurSel(c.dialog, ctl::kFontTableList));
    EnableDlgItem(c.dialog, ctl::kFontPrinterList,
                  assigned < kSubstitutionRows || (row >= 0 && RowFont(c.dialog, row) >= 0));
  }
  // A plug-in host's read-only sheet locks the download mode and the switch too.
  PopupKit_ReadOnly(c, {ctl::kFontDownloadLabel, ctl::kFontDownloadList, ctl::kFontSubstituteCheck,
                        ctl::kFontTableGroup, ctl::kFontTrueTypeLabel, ctl::kFontPrinterLabel, ctl::kFontEditGroup,
                        1498, ctl::kFontTrueTypeEdit, 1500, ctl::kFontPrinterList, ctl::kDefaultButton});
}

// A plug-in host's sheet shows only the download mode and the switch: the
// buttons move up to where the table began and the dialog shrinks with them.
void HideSubstitution(HWND dialog) {
  RECT separator{}, group{};
  GetWindowRect(GetDlgItem(dialog, ctl::kFontSeparator), &separator);
  GetWindowRect(GetDlgItem(dialog, ctl::kFontTableGroup), &group);
  // Measured before anything moves. With the separator at 400 and the group at 150, up is 250, so
  // a button at 420 lands at 170 and the dialog loses 250 in height.
  const int up = separator.top - group.top;
  for (int id : kSubstitutionGroup) ShowDlgItem(dialog, id, FALSE);
  for (int id : {int(ctl::kFontSeparator), IDOK, IDCANCEL, int(ctl::kDefaultButton), int(ctl::kHelpButton)}) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) continue;
    RECT r{};
    GetWindowRect(item, &r);
    // The shift is applied in screen coordinates and then converted, because SetWindowPos places a
    // child relative to its parent's client area.
    POINT at{r.left, r.top - up};
    ScreenToClient(dialog, &at);
    SetWindowPos(item, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  RECT frame{};
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top - up, SWP_NOMOVE | SWP_NOZORDER);
}

// The order matters: own decides the layout and the download rows, the fonts must be loaded before
// FillTable matches faces against them, and both lists must be filled before ShowRow and
// EnableRules read them.
BOOL OnInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  FontDialog* s = State(dialog);
  if (!c.oemdev || !s) return TRUE;
  s->own = Sheet_IsPropSheetData(c.page) != FALSE;
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  DispHintControl(dialog, c.page, kTemplate);
  PopupKit_Save(c);
  if (!s->own) HideSubstitution(dialog);
  WCHAR path[MAX_PATH + 1] = {};
  // If the path can't be built, fonts stays empty and the printer font combo offers only "<Not
  // use>".
  if (BuildUiSiblingPath(nullptr, u"VLMDRVXF.DLL", path, MAX_PATH + 1)) s->fonts = LoadPrinterFonts(path);
  FillDownload(c, *s);
  if (s->own) {
    FillTable(c, *s);
    FillPrinterFonts(c, *s);
    ListBoxSetCurSel(dialog, ctl::kFontTableList, 0);
  }
  // The field is inverted: nTTFont 0 means the box is checked, 1 means it is clear.
  PageKit_SetCheck(dialog, ctl::kFontSubstituteCheck, c.oemdev->nTTFont == 0);
  ShowRow(c);
  EnableRules(c);
  return TRUE;
}

void OnDownload(const PopupCtx& c, int, WORD) {
  const OptionRecord* row = OptionCombo_Selected(c.dialog, ctl::kFontDownloadList);
  if (!row) return;
  SettingChange change(c.oemdev, c.dialog, nullptr, ctl::kFontDownloadList);
  // Keep names the field before it is written and Test runs after, so the two must stay on either
  // side of the assignment.
  change.Keep(OEMDEV_FIELD(nFontDownLoad));
  // The id is narrowed to a byte, so only ids from 0 to 255 survive unchanged.
  c.oemdev->nFontDownLoad = BYTE(OptionRowHead(row).id);
  const FontDialog* s = State(c.dialog);
  // The host's item is set by combo position, not by record id, so the order of the rows from
  // FontDownloadRows matters here.
  if (s && !s->own)
    Sheet_SetNamedOptItemSel(c.page, kDownloadItemName, LONG_PTR(ComboGetCurSel(c.dialog, ctl::kFontDownloadList)));
  change.Test();
  // Selects again from the field, so that after a refusal the combo shows what OEMDEV holds.
  if (change.Refused()) OptionCombo_SelectId(c.dialog, ctl::kFontDownloadList, c.oemdev->nFontDownLoad);
  DispHintControl(c.dialog, c.page, kTemplate);
  EnableRules(c);
}

void OnSubstitute(const PopupCtx& c, int, WORD) {
  SettingChange change(c.oemdev, c.dialog, nullptr, ctl::kFontSubstituteCheck);
  change.Keep(OEMDEV_FIELD(nTTFont));
  c.oemdev->nTTFont = PageKit_Checked(c.dialog, ctl::kFontSubstituteCheck) ? 0 : 1;
  change.Test();
  if (change.Refused()) PageKit_SetCheck(c.dialog, ctl::kFontSubstituteCheck, c.oemdev->nTTFont == 0);
}

// Changes only the row's item data; OEMDEV keeps its old table until OnOk.
void OnPrinterFont(const PopupCtx& c, int, WORD) {
  const int row = int(ListBoxGetCurSel(c.dialog, ctl::kFontTableList));
  const int at = int(ComboGetCurSel(c.dialog, ctl::kFontPrinterList));
  if (row < 0 || at < 0) return;
  const LRESULT font = ComboGetItemData(c.dialog, ctl::kFontPrinterList, at);
  // Converts from the combo's form to the row's: index 4 is stored as 5, while "<Not use>" with
  // its -1 is stored as 0.
  ListBoxSetItemData(c.dialog, ctl::kFontTableList, row, font == CB_ERR || font < 0 ? 0 : font + 1);
  // Setting item data doesn't repaint the list, and the printer font column is drawn from that
  // data.
  InvalidateRect(GetDlgItem(c.dialog, ctl::kFontTableList), nullptr, TRUE);
  EnableRules(c);
}

void OnDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page);
  FontDialog* s = State(c.dialog);
  if (!def || !s) return;
  OEMDEV& d = *c.oemdev;
  d.nTTFont = def->nTTFont;
  d.nFontDownLoad = def->nFontDownLoad;
  // Caps the count at the number of rows the code handles. Entries past the new SubFontEntryNum
  // are left as they were in the arrays.
  const int rows = def->SubFontEntryNum < kSubstitutionRows ? def->SubFontEntryNum : kSubstitutionRows;
  for (int k = 0; k < rows; ++k) {
    std::memcpy(d.SubTTFontName[k], def->SubTTFontName[k], sizeof d.SubTTFontName[k]);
    std::memcpy(d.SubPrnFontName[k], def->SubPrnFontName[k], sizeof d.SubPrnFontName[k]);
  }
  d.SubFontEntryNum = WORD(rows);
  FillDownload(c, *s);
  PageKit_SetCheck(c.dialog, ctl::kFontSubstituteCheck, d.nTTFont == 0);
  if (s->own) {
    // Read before FillTable, which empties the list and loses the selection. FillTable in turn
    // must come after the copy above, since it looks up each face in OEMDEV. The printer font
    // combo needs no refill because fonts hasn't changed.
    const int selected = int(ListBoxGetCurSel(c.dialog, ctl::kFontTableList));
    FillTable(c, *s);
    ListBoxSetCurSel(c.dialog, ctl::kFontTableList, selected >= 0 && selected < RowCount(c.dialog) ? selected : 0);
  }
  DoConstraints(0, c.dialog, nullptr, 0, -1, 0);
  DispHintControl(c.dialog, c.page, kTemplate);
  ShowRow(c);
  EnableRules(c);
}

bool OnOk(const PopupCtx& c) {
  const FontDialog* s = State(c.dialog);
  if (const OptionRecord* row = OptionCombo_Selected(c.dialog, ctl::kFontDownloadList))
    c.oemdev->nFontDownLoad = BYTE(OptionRowHead(row).id);
  else
    SetDlgFocus(c.dialog, ctl::kFontDownloadList);
  c.oemdev->nTTFont = PageKit_Checked(c.dialog, ctl::kFontSubstituteCheck) ? 0 : 1;
  // The host's item takes the same sense as the field: selection 0 for substitution on, 1 for off.
  if (s && !s->own) Sheet_SetOptItemSel(c.page, kTrueTypePubId, c.oemdev->nTTFont ? 1 : 0);
  if (s && s->own) {
    std::vector<FontRow> rows;
    // Rows without a printer font are passed too, with font -1. The other values index s->fonts,
    // so that same vector has to go along with them.
    for (int i = 0, n = RowCount(c.dialog); i < n; ++i) rows.push_back(FontRow{RowFace(c.dialog, i), RowFont(c.dialog, i)});
    StoreFontTable(*c.oemdev, rows, s->fonts);
  }
  return true;
}

// When the limit on assigned rows is reached, the combo's state depends on the selected row, so
// moving the selection alone calls for EnableRules.
void OnRow(const PopupCtx& c, int, WORD) {
  ShowRow(c);
  EnableRules(c);
}

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  if (item->CtlID == UINT(ctl::kFontDownloadList)) {
    DrawIconComboItem(item);
    return TRUE;
  }
  // An itemID of -1 is what an empty list sends, when there is no row to read.
  if (item->CtlID != UINT(ctl::kFontTableList) || item->itemID == UINT(-1)) return FALSE;
  const FontDialog* s = State(c.dialog);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(item->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(item->hDC, TRANSPARENT);
  // The printer font's column starts under the "Printer Font" label.
  RECT label{}, list{};
  GetWindowRect(GetDlgItem(c.dialog, ctl::kFontPrinterLabel), &label);
  GetWindowRect(GetDlgItem(c.dialog, ctl::kFontTableList), &list);
  // Both positions are in screen coordinates, so their difference can be added to the row's left
  // edge. With the label at 300, the list at 100 and the row starting at 0, the column starts at
  // 200 and the face gets 2 to 198.
  const int column = item->rcItem.left + (label.left - list.left);
  RECT face = item->rcItem, printer = item->rcItem;
  face.left += 2;
  face.right = column - 2;
  printer.left = column;
  const std::u16string faceText = RowFace(c.dialog, int(item->itemID));
  const int font = RowFont(c.dialog, int(item->itemID));
  const std::u16string fontText = s && font >= 0 && size_t(font) < s->fonts.size() ? s->fonts[size_t(font)].name : NotUse();
  // DrawTextW clips to its rectangle, so a long face name can't run into the printer font column.
  // DT_NOPREFIX keeps an ampersand in a name from being drawn as an underline.
  DrawTextW(item->hDC, faceText.c_str(), -1, &face, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  DrawTextW(item->hDC, fontText.c_str(), -1, &printer, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  // Drawn last because it inverts the pixels beneath it, and the background fill would otherwise
  // cover it.
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
  return TRUE;
}

// Windows can ask for the height of fixed owner-drawn items before the dialog is initialised, so
// this uses no dialog state.
BOOL OnMeasureItem(MEASUREITEMSTRUCT* item) {
  return PopupKit_MeasureItem(reinterpret_cast<LPARAM>(item), {ctl::kFontDownloadList, ctl::kFontTableList}, 16);
}

// CBN_SELENDOK arrives when a choice is accepted, so closing a dropped list with Esc changes
// nothing. The empty last entry marks the end of the table.
const PopupCommand kCommands[] = {
    {ctl::kFontDownloadList, CBN_SELENDOK, OnDownload},
    {ctl::kFontSubstituteCheck, BN_CLICKED, OnSubstitute},
    {ctl::kFontTableList, LBN_SELCHANGE, OnRow},
    {ctl::kFontPrinterList, CBN_SELENDOK, OnPrinterFont},
    {},
};

const PopupDef kDef{
    .dialogId = kTemplate,
    .dispTable = "Dlg_FontSetting",
    .dropDowns = true,
    .helpContext = kHelpContext,
    .helpButton = ctl::kHelpButton,
    .init = OnInit,
    .commands = kCommands,
    .defaults = OnDefault,
    .ok = OnOk,
    .drawItem = OnDrawItem,
    .measureItem = OnMeasureItem,
};

}  // namespace

// kDef is constant and shared by every opening of the dialog; whatever belongs to one opening must
// go in FontDialog.
INT_PTR Prc_FontSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

/*
 * Lets the user choose which overlay forms the driver offers, by moving rows between the forms
 * available on the device and the registered ones, and by adding, renaming or relocating rows. On
 * opening, the device's forms are merged into the sheet's list, and each row shown gets a private
 * copy whose address is the row's item data. The handlers change the copy and the row's text
 * together, then derive the enabling from the selected driver row. While that row's edited name is
 * unsound, the lists, their buttons and OK are disabled. OK empties the sheet's list and builds it
 * again from the rows.
 */
#include <dialog_ids.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/text.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/overlay/overlay_dialogs.h"
#include "model/device_description.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/overlaygroup/overlay_text.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/overlay/form_lists.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "stores/sheetcache/sheet_lists.h"
#include "uikit/uictl/listview_rows.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr ULONG_PTR kHelpContext = 4190;
constexpr DWORD kHintOpen = 2516, kHintEdit = 2517;
constexpr int kNameLimit = 40, kDisplayLimit = 31;

// One per dialog, fetched by the handlers through PopupKit_State. The rows' item data point at the
// nodes in `copies`, so none may be freed while a row can name it. The copy of a deleted row
// simply stays until the whole state goes.
struct Manager {
  PROPSHEETPAGEW* page = nullptr;
  // Read once in OnInit, after the constraints have run; while it is false the location cannot be
  // changed.
  bool stopHidden = false;
  LONG defaultLocation = 0;  // what "New" starts with, and the settings' location after OK
  bool filling = false;      // the edits are being set from a row, not typed
  // The rows' forms: copies the dialog owns, so the sheet's list changes only on OK.
  std::vector<std::unique_ptr<DevFormNode>> copies;
};

DevFormList* SheetList(const Manager& m) {
  return static_cast<DevFormList*>(GetSheetFormList(m.page));
}

HWND View(HWND w, int id) { return GetDlgItem(w, id); }
void Enable(HWND w, int id, bool on) { EnableWindow(GetDlgItem(w, id), on ? TRUE : FALSE); }

// One of the two templates has no Available list. A null view counts as empty here and has no
// selection below, so the handlers can treat both templates alike.
LRESULT Count(HWND view) { return view ? SendMessageW(view, LVM_GETITEMCOUNT, 0, 0) : 0; }
LRESULT Selected(HWND view) { return view ? SendMessageW(view, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) : -1; }

DevFormNode* RowNode(HWND view, LRESULT row) {
  // Takes the result of Selected() as it is: with nothing selected the row is -1 and the answer is
  // null.
  if (!view || row < 0) return nullptr;
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = int(row);
  if (!SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<DevFormNode*>(item.lParam);
}

std::u16string Wide(const char* ansi) {
  // The zeroed buffer and the forced NUL end the text whatever the conversion does. A display name
  // typed in this dialog, at most 63 bytes, fits whole.
  WCHAR text[80] = {};
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, text, 80);
  text[79] = 0;
  return text;
}


void Select(HWND view, LRESULT row) {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  // Item -1 stands for all items, so the old selection goes first and at most one row ends up
  // selected; a negative `row` stops there. Each change notifies the dialog before the call
  // returns: selecting a driver row runs ShowRow through Notify. Clearing does not, so a handler
  // that may leave nothing selected calls ShowRow itself.
  SendMessageW(view, LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&state));
  if (row < 0) return;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(view, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&state));
  SendMessageW(view, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
}

// Appends a row for a copy of `node` (owned by the dialog); its index.
int AddRow(Manager& m, HWND view, const DevFormNode& node) {
  // Held by unique_ptr so that the node keeps its address when the vector grows; the row's item
  // data depend on it.
  m.copies.push_back(std::make_unique<DevFormNode>(node));
  DevFormNode* copy = m.copies.back().get();
  // The links belong to the list the node came from. A copy must not lead back into the sheet's
  // list.
  copy->prev = copy->next = nullptr;
  const std::u16string name = Wide(copy->name);
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // The present count as index puts the row at the end.
  item.iItem = int(Count(view));
  item.pszText = const_cast<LPWSTR>(name.c_str());
  item.lParam = reinterpret_cast<LPARAM>(copy);
  const int at = int(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  SetListViewCellText(view, at, 1, Wide(copy->displayName).c_str());
  SetListViewCellText(view, at, 2, OverlayLocationName(copy->location).c_str());
  return at;
}

void InsertColumns(HWND view) {
  if (!view) return;
  const char* keys[3] = {"OzuReru_FileNameList", "OzuReru_FormNameList", "OzuReru_LocationList"};
  const char16_t* builtIn[3] = {u"File Name", u"Overlay Name", u"Location"};
  LPCWSTR titles[3] = {};
  for (int i = 0; i < 3; ++i) {
    const GlobalText* g = FindGlobalText(keys[i]);
    // A title that is missing or empty in the global texts falls back to the built-in one of the
    // same column.
    titles[i] = g && g->text && g->text[0] ? g->text : builtIn[i];
  }
  InsertListViewColumns(view, titles, 3);
}

// `text` in the system code page in `field`, at most `bytes` bytes and a NUL,
// never ending inside a double-byte character.
void CutAnsi(LPCWSTR text, char* field, int bytes) {
  // Room for MAX_PATH characters of two bytes each and the NUL.
  char whole[2 * MAX_PATH + 2] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, whole, int(sizeof whole) - 1, nullptr, nullptr);
  int n = 0;
  while (whole[n]) {
    // Steps over whole characters, so the cut falls between two of them. With a limit of 40 and 39
    // single bytes before a double-byte character, n is 39, 39 + 2 exceeds 40, and the field gets
    // 39 bytes.
    const int step = IsDBCSLeadByte(BYTE(whole[n])) && whole[n + 1] ? 2 : 1;
    if (n + step > bytes) break;
    n += step;
  }
  // The field must hold bytes + 1. Clearing all of it supplies the NUL and leaves nothing of a
  // longer earlier name behind it.
  std::memset(field, 0, size_t(bytes) + 1);
  std::memcpy(field, whole, size_t(n));
}

// ---- states and validation ----------------------------------------------------------------------

bool LocationLocked(const Manager& m, HWND w) {
  // With fewer than two places there is nothing to choose, so the box is locked then too.
  return !m.stopHidden || ComboGetCount(w, ctl::kFormMgrLocation) < 2;
}

// Looks at the selections and counts, not at whether the edited name is sound: New is enabled here
// without a condition. Validate therefore calls this only for a valid row, and OnNew calls
// Validate after ShowRow. OK and the two lists are left as they are.
void SetStates(const Manager& m, HWND w) {
  HWND avail = View(w, ctl::kFormMgrAvailable), driver = View(w, ctl::kFormMgrDriverList);
  const DevFormNode* row = RowNode(driver, Selected(driver));
  Enable(w, ctl::kFormMgrAddSel, Selected(avail) >= 0);
  Enable(w, ctl::kFormMgrAddAll, Count(avail) > 0);
  Enable(w, ctl::kFormMgrNew, true);
  Enable(w, ctl::kFormMgrRemove, row != nullptr);
  // A form the device reported keeps its file name and place.
  const bool own = row && !row->onDevice;
  Enable(w, ctl::kFormMgrFileLabel, own);
  Enable(w, ctl::kFormMgrFileName, own);
  Enable(w, ctl::kFormMgrLocationLabel, own && !LocationLocked(m, w));
  Enable(w, ctl::kFormMgrLocation, own && !LocationLocked(m, w));
  Enable(w, ctl::kFormMgrFormLabel, row != nullptr);
  Enable(w, ctl::kFormMgrFormName, row != nullptr);
}

// Names are compared without regard to case, and places by the text shown for them, not by id. A
// `skip` of -1 leaves no row out, and a missing view has no rows to clash with.
bool SameEntry(HWND view, LRESULT skip, const std::u16string& name, const std::u16string& where) {
  for (LRESULT i = 0; i < Count(view); ++i) {
    if (i == skip) continue;
    const DevFormNode* n = RowNode(view, i);
    if (n && lstrcmpiW(Wide(n->name).c_str(), name.c_str()) == 0 &&
        lstrcmpiW(OverlayLocationName(n->location).c_str(), where.c_str()) == 0)
      return true;
  }
  return false;
}

// The edited driver row is valid when it has a file name that no other row
// has at the same place (and an 8.3 name where the model asks for one).
bool RowValid(HWND w) {
  HWND driver = View(w, ctl::kFormMgrDriverList);
  const LRESULT row = Selected(driver);
  const DevFormNode* node = RowNode(driver, row);
  // With no driver row selected there is nothing to check, so OK stays possible.
  if (!node) return true;
  WCHAR name[MAX_PATH + 1] = {};
  GetDlgItemTextW(w, ctl::kFormMgrFileName, name, MAX_PATH);
  if (!name[0]) return false;
  // The name is read from the edit box but the place from the row's copy, so OnLocation has to
  // store a new place before it validates.
  const std::u16string where = OverlayLocationName(node->location);
  if (SameEntry(driver, row, name, where) || SameEntry(View(w, ctl::kFormMgrAvailable), -1, name, where)) return false;
  const DeviceDescription* desc = GetDeviceDescription();
  // The 8.3 form is asked for only when the model's setting is 2. Without a description a name
  // that is filled in and not repeated is enough.
  return !(desc && desc->PrinterOverlay_FileName == 2 && !IsValid8Dot3FileName(name));
}

void Validate(Manager& m, HWND w) {
  // For an unsound row the lists are disabled as well, which keeps the selection on that row until
  // its name is mended. For a sound one everything is enabled first, and SetStates then takes back
  // the buttons that the selections do not allow.
  const bool valid = RowValid(w);
  for (int id : {ctl::kFormMgrAddSel, ctl::kFormMgrAddAll, ctl::kFormMgrRemove, ctl::kFormMgrNew, IDOK,
                 ctl::kFormMgrAvailable, ctl::kFormMgrDriverList})
    Enable(w, id, valid);
  if (valid) SetStates(m, w);
  DispHintControl(w, m.page, kHintEdit);
}

// ---- filling ------------------------------------------------------------------------------------

void ShowRow(Manager& m, HWND w) {
  HWND driver = View(w, ctl::kFormMgrDriverList);
  const DevFormNode* node = RowNode(driver, Selected(driver));
  // Setting an edit's text raises its change message at once. Without the flag OnEdit would take
  // the fill for typing, write it back into the row and validate a half-filled dialog.
  m.filling = true;
  SetDlgItemTextW(w, ctl::kFormMgrFileName, node ? Wide(node->name).c_str() : u"");
  SetDlgItemTextW(w, ctl::kFormMgrFormName, node ? Wide(node->displayName).c_str() : u"");
  m.filling = false;
  // The combo's item data are place ids. If none matches the row's place, the combo keeps its
  // earlier selection.
  if (node)
    for (LRESULT i = 0; i < ComboGetCount(w, ctl::kFormMgrLocation); ++i)
      if (ComboGetItemData(w, ctl::kFormMgrLocation, int(i)) == node->location) ComboSetCurSel(w, ctl::kFormMgrLocation, int(i));
  SetStates(m, w);
}

void FillLists(Manager& m, HWND w) {
  HWND avail = View(w, ctl::kFormMgrAvailable), driver = View(w, ctl::kFormMgrDriverList);
  for (HWND view : {avail, driver})
    if (view) SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
  SetDlgItemTextW(w, ctl::kFormMgrFileName, u"");
  SetDlgItemTextW(w, ctl::kFormMgrFormName, u"");
  // A registered form goes to the driver list even when the device holds it too. A form that is
  // neither registered nor on the device gets no row, and since OK rebuilds the list from the
  // rows, it is gone from the sheet afterwards.
  for (const DevFormNode* n = DevFormList_GetFirst(SheetList(m)); n; n = n->next) {
    if (n->registered) AddRow(m, driver, *n);
    else if (n->onDevice && avail) AddRow(m, avail, *n);
  }
  FitListViewColumns(avail);
  FitListViewColumns(driver);
}

void FillLocations(Manager& m, HWND w) {
  ComboResetContent(w, ctl::kFormMgrLocation);
  SendDlgItemMessageW(w, ctl::kFormMgrLocation, CB_SETITEMHEIGHT, 0, 16);
  const DeviceDescription* desc = GetDeviceDescription();
  // The rows end at an empty keyword. Without a description the combo stays empty, which locks the
  // location through LocationLocked.
  for (const OptionRecord* r = desc ? desc->OzuReruLocationList : nullptr; r && r->keyword[0]; r = NextOptionRow(r)) {
    const LRESULT at = ComboAddString(w, ctl::kFormMgrLocation, 0, OverlayLocationName(r->id).c_str());
    // The id is attached at the index the combo returned, and ShowRow and OnLocation read it back
    // from there.
    ComboSetItemData(w, ctl::kFormMgrLocation, int(at), r->id);
    if (r->id == m.defaultLocation) ComboSetCurSel(w, ctl::kFormMgrLocation, int(at));
  }
}

BOOL OnInit(const PopupCtx& c) {
  const HWND w = c.dialog;
  Manager* held = PopupKit_State<Manager>(w);
  if (!held) return TRUE;
  Manager& m = *held;
  m.page = c.page;
  CreateToolWnd(w);
  StoreStopIconRectExp(w);
  // The settings take the model's default place only when the user confirms.
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(m.page);
  m.defaultLocation = defaults ? LONG(defaults->dwOvlSrcType) : 0;
  // Has to come before the stop icon is asked for: the answer is kept as long as the dialog lives
  // and decides whether places can be changed.
  DoConstraints(0, w, w, 0, 0, 0);
  m.stopHidden = IsStopIconHidden(w, ctl::kFormMgrStopIcon) != FALSE;
  InsertColumns(View(w, ctl::kFormMgrAvailable));
  InsertColumns(View(w, ctl::kFormMgrDriverList));
  EditLimitText(w, ctl::kFormMgrFileName, kNameLimit);
  EditLimitText(w, ctl::kFormMgrFormName, kDisplayLimit);
  WCHAR printer[MAX_PATH] = {};
  GetPrinterNameText(Sheet_GetPrinter(m.page), printer, MAX_PATH);
  // This changes the sheet's own list, not a copy, so Cancel alone does not undo it; Destroy
  // prunes the list again. It must precede FillLists, which shows what was merged.
  DevFormList_MergeDevice(SheetList(m), printer);
  FillLists(m, w);
  FillLocations(m, w);
  // Needs the locations filled in, because it counts them to decide whether the location is
  // locked.
  SetStates(m, w);
  DispHintControl(w, m.page, kHintOpen);
  return TRUE;
}

// ---- commands -----------------------------------------------------------------------------------

// Moves available row `row` to the end of the driver list as registered.
int MoveToDriver(Manager& m, HWND w, LRESULT row) {
  HWND avail = View(w, ctl::kFormMgrAvailable), driver = View(w, ctl::kFormMgrDriverList);
  DevFormNode* node = RowNode(avail, row);
  if (!node) return -1;
  // Taken by value, so the move does not depend on the row that is deleted next. AddRow then makes
  // a fresh node for the new row.
  DevFormNode copy = *node;
  copy.registered = 1;
  SendMessageW(avail, LVM_DELETEITEM, WPARAM(row), 0);
  return AddRow(m, driver, copy);
}

void OnAddSelected(Manager& m, HWND w) {
  HWND avail = View(w, ctl::kFormMgrAvailable), driver = View(w, ctl::kFormMgrDriverList);
  Select(driver, -1);
  const LRESULT row = Selected(avail);
  const int at = MoveToDriver(m, w, row);
  // No available row was selected, so nothing moved.
  if (at < 0) return;
  Select(driver, at);
  FitListViewColumns(driver);
  // With nothing left to add, both Add buttons are disabled, so the focus goes to OK and does not
  // stay on one of them.
  if (Count(avail) == 0) {
    SetFocus(GetDlgItem(w, IDOK));
  } else {
    SetFocus(avail);
    // The row that moved up is selected, or the last one if the end was taken. Of three rows,
    // taking row 0 selects the new row 0; taking row 2 leaves two, so row 1 is selected.
    Select(avail, row < Count(avail) ? row : Count(avail) - 1);
  }
  ShowRow(m, w);
}

void OnAddAll(Manager& m, HWND w) {
  HWND avail = View(w, ctl::kFormMgrAvailable), driver = View(w, ctl::kFormMgrDriverList);
  SendMessageW(driver, WM_SETREDRAW, FALSE, 0);
  Select(driver, -1);
  // Row 0 is taken each time because the others move up, which keeps their order. The break is
  // needed for a row without a node: the count would no longer fall and the loop would not end.
  while (Count(avail) > 0) {
    const int at = MoveToDriver(m, w, 0);
    if (at < 0) break;
    // Clears the previous selection each time, so the form added last is the one left selected.
    Select(driver, at);
  }
  FitListViewColumns(driver);
  SendMessageW(driver, WM_SETREDRAW, TRUE, 0);
  ShowRow(m, w);
}

void OnRemove(Manager& m, HWND w) {
  HWND avail = View(w, ctl::kFormMgrAvailable), driver = View(w, ctl::kFormMgrDriverList);
  Select(avail, -1);
  const LRESULT row = Selected(driver);
  DevFormNode* node = RowNode(driver, row);
  if (!node) return;
  WCHAR name[42] = {}, display[33] = {};
  GetDlgItemTextW(w, ctl::kFormMgrFileName, name, 42);
  GetDlgItemTextW(w, ctl::kFormMgrFormName, display, 33);
  if (PoolMessageBoxText(w, 5, 6, 310, MB_ICONQUESTION | MB_YESNO, name, display) == IDNO) return;
  // The values are kept because the row goes next and the form may have to be added to the other
  // list.
  const DevFormNode copy = *node;
  SendMessageW(driver, LVM_DELETEITEM, WPARAM(row), 0);
  // Only after the row is deleted: the change messages this raises then find no selected row.
  // Before it, they would wipe the names of the row's node.
  SetDlgItemTextW(w, ctl::kFormMgrFileName, u"");
  SetDlgItemTextW(w, ctl::kFormMgrFormName, u"");
  // A form the device holds goes back to what it offers.
  if (copy.onDevice && avail) {
    DevFormNode back = copy;
    // Unregistered again, so OK writes it back as a form merely offered. A form that is not on the
    // device gets no new row and is dropped.
    back.registered = 0;
    const int at = AddRow(m, avail, back);
    Select(avail, at);
    FitListViewColumns(avail);
  }
  if (Count(driver) == 0) {
    SetFocus(GetDlgItem(w, IDOK));
  } else {
    SetFocus(driver);
    Select(driver, row < Count(driver) ? row : Count(driver) - 1);
  }
  ShowRow(m, w);
}

void OnNew(Manager& m, HWND w) {
  HWND driver = View(w, ctl::kFormMgrDriverList);
  Select(View(w, ctl::kFormMgrAvailable), -1);
  DevFormNode node{};
  node.registered = 1;
  node.location = m.defaultLocation;
  const int at = AddRow(m, driver, node);
  Select(driver, at);
  ShowRow(m, w);
  // Must follow ShowRow, whose SetStates enables New and the Add buttons again.
  Validate(m, w);  // the empty name keeps OK disabled until a name is typed
  // The file name box can take the focus only once ShowRow has enabled it, which it does because a
  // new form is not on the device.
  SetFocus(GetDlgItem(w, ctl::kFormMgrFileName));
}

void OnEdit(Manager& m, HWND w, int id) {
  if (m.filling) return;
  HWND driver = View(w, ctl::kFormMgrDriverList);
  const LRESULT row = Selected(driver);
  DevFormNode* node = RowNode(driver, row);
  if (node) {
    WCHAR text[MAX_PATH + 1] = {};
    GetDlgItemTextW(w, id, text, MAX_PATH);
    const bool isName = id == ctl::kFormMgrFileName;
    char* field = isName ? node->name : node->displayName;
    // 63 bytes hold the 31 characters the edit accepts even in a double-byte code page, where they
    // take 62. The file name's 40 is a limit in bytes here, so 20 double-byte characters fill it.
    const int bytes = isName ? kNameLimit : 63;
    CutAnsi(text, field, bytes);
    SetListViewCellText(driver, int(row), isName ? 0 : 1, text);
    FitListViewColumns(driver);
  }
  Validate(m, w);
}

void OnLocation(Manager& m, HWND w) {
  HWND driver = View(w, ctl::kFormMgrDriverList);
  const LRESULT row = Selected(driver);
  DevFormNode* node = RowNode(driver, row);
  const LRESULT at = ComboGetCurSel(w, ctl::kFormMgrLocation);
  if (node) {
    // The row stores the place's id from the item data; with nothing selected in the combo it
    // becomes 0.
    node->location = at >= 0 ? LONG(ComboGetItemData(w, ctl::kFormMgrLocation, int(at))) : 0;
    SetListViewCellText(driver, int(row), 2, OverlayLocationName(node->location).c_str());
  }
  // A new place can cause or clear a clash: a name that was unique at the old place may already be
  // in use at this one.
  Validate(m, w);
}

// The sheet's list becomes what the two lists show: the forms offered
// first, then the driver's, each with its flags.
void OnOk(Manager& m, HWND w) {
  // Returning here leaves the dialog open with its rows untouched, before anything of the sheet
  // has changed.
  if (!RowValid(w)) return;
  DevFormList* list = SheetList(m);
  if (list) {
    while (DevFormNode* n = DevFormList_GetFirst(list)) DevFormList_Remove(list, n);
    // The order of the views is the order of the new list. A missing Available view adds nothing.
    for (HWND view : {View(w, ctl::kFormMgrAvailable), View(w, ctl::kFormMgrDriverList)})
      for (LRESULT i = 0; i < Count(view); ++i) {
        const DevFormNode* row = RowNode(view, i);
        if (!row) continue;
        // The list makes its own node from name and place; the display name and the two flags are
        // not passed in, so they are set on it afterwards.
        DevFormNode* n = DevFormList_Add(list, row->name, row->location);
        if (!n) continue;
        std::memcpy(n->displayName, row->displayName, sizeof n->displayName);
        n->onDevice = row->onDevice;
        n->registered = row->registered;
      }
  }
  // The default place is set in OnInit and not changed later, so this stores the model's default
  // and not the place chosen for a row.
  if (OEMDEV* o = Sheet_GetOEMDEV(m.page)) o->dwOvlSrcType = DWORD(m.defaultLocation);
  EndDialog(w, IDOK);
}

// ---- as a popup ------------------------------------------------------------------------------------

// Each handler works on the dialog's own state; none runs before it is made.
template <void (*F)(Manager&, HWND)>
void With(const PopupCtx& c, int, WORD) {
  // F is a template argument, so each use becomes a plain function that fits the command table.
  if (Manager* m = PopupKit_State<Manager>(c.dialog)) F(*m, c.dialog);
}

void OnField(const PopupCtx& c, int id, WORD code) {
  Manager* m = PopupKit_State<Manager>(c.dialog);
  if (!m) return;
  // EN_UPDATE comes before EN_CHANGE, so the text is corrected first and OnEdit copies the
  // corrected one. The flag is tested here because the correction, unlike OnEdit, does not look at
  // it.
  if (code == EN_UPDATE && !m->filling)
    CorrectFieldText(c.dialog, m->page, id, FALSE, 0, 0, id == ctl::kFormMgrFileName ? kNameLimit : 63);
  else if (code == EN_CHANGE)
    OnEdit(*m, c.dialog, id);
}

void Help(const PopupCtx& c, int, WORD) { ShowHelp(c.dialog, HELP_CONTEXT, kHelpContext); }
// OK ends the dialog itself once the rows are sound.
bool Ok(const PopupCtx& c) {
  With<OnOk>(c, IDOK, 0);
  // False keeps the popup kit from closing the dialog: OnOk has either ended it already or left it
  // open for an unsound row.
  return false;
}
// The dialog worked on copies: nothing to put back.
void Cancel(const PopupCtx& c) { EndDialog(c.dialog, IDCANCEL); }

INT_PTR Notify(const PopupCtx& c, const NMHDR* hdr) {
  Manager* m = PopupKit_State<Manager>(c.dialog);
  if (!m || !hdr || hdr->code != LVN_ITEMCHANGED) return FALSE;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(hdr);
  // A change that only takes a selection away is passed over, so going from one row to another
  // fills the edits once, for the new row.
  if (!(change->uNewState & LVIS_SELECTED)) return FALSE;
  // The edits show the driver list's row, so only that list refills them. A selection in the other
  // one affects just the enabling.
  if (hdr->idFrom == UINT(ctl::kFormMgrDriverList)) ShowRow(*m, c.dialog);
  else SetStates(*m, c.dialog);
  return FALSE;
}

BOOL DrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  if (item->CtlID == UINT(ctl::kHintIcon)) {
    DrawHintIcon(c.dialog, item);
    return TRUE;
  }
  if (item->CtlID == UINT(ctl::kFormMgrStopIcon)) {
    ReqDrawStopInfoIconExp(c.dialog, item->CtlID, item);
    return TRUE;
  }
  if (item->CtlID == UINT(ctl::kFormMgrAvailable) || item->CtlID == UINT(ctl::kFormMgrDriverList)) {
    // Every form offered is on the device; a driver row carries the mark
    // only when the device holds its form.
    const DevFormNode* node = RowNode(item->hwndItem, LRESULT(item->itemID));
    const bool marked = item->CtlID == UINT(ctl::kFormMgrAvailable) || (node && node->onDevice);
    return DrawListViewRow(item, marked);
  }
  return FALSE;
}

// The rows are measured while the views are made, before the dialog's own set-up.
BOOL Measure(MEASUREITEMSTRUCT* item) { return MeasureListViewRow(item); }

// Needed after OK as well as Cancel: OnInit merged the device's forms into the sheet's list, and
// OK writes the Available rows back with registered at 0.
void Destroy(const PopupCtx& c) {
  // Forms the device offered that the user did not take stay out of the list.
  if (Manager* m = PopupKit_State<Manager>(c.dialog)) DevFormList_PruneDeviceOnly(SheetList(*m));
}

// The edits take any code because OnField needs both EN_UPDATE and EN_CHANGE. The location reacts
// only to CBN_SELENDOK, a choice the user has confirmed.
const PopupCommand kCommands[] = {
    {ctl::kFormMgrAddSel, kAnyCode, With<OnAddSelected>},
    {ctl::kFormMgrAddAll, kAnyCode, With<OnAddAll>},
    {ctl::kFormMgrRemove, kAnyCode, With<OnRemove>},
    {ctl::kFormMgrNew, kAnyCode, With<OnNew>},
    {ctl::kFormMgrFileName, kAnyCode, OnField},
    {ctl::kFormMgrFormName, kAnyCode, OnField},
    {ctl::kFormMgrLocation, CBN_SELENDOK, With<OnLocation>},
    {ctl::kHelpButton, kAnyCode, Help},
    {},
};

// The model library knows the two templates by their own ids.
constexpr PopupDef Def(WORD dialogId) {
  return PopupDef{
      .dialogId = dialogId,
      .dispTable = "Dlg_ManageOzuReru",
      .dropDowns = true,
      .windowId = false,
      .init = OnInit,
      .commands = kCommands,
      .ok = Ok,
      .cancel = Cancel,
      .notify = Notify,
      .drawItem = DrawItem,
      .measureItem = Measure,
      .destroy = Destroy,
  };
}
constexpr PopupDef kListsDef = Def(tpl::kFormManager), kDeviceDef = Def(tpl::kFormManagerDevice);

}  // namespace

INT_PTR Prc_OverlayFormMgrDlgProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  // Chosen anew for each message by whether the window has the Available list. The two definitions
  // differ in the dialog id alone, so a message that comes before the controls are made reaches
  // the same handlers with either.
  return RunPopupProc(GetDlgItem(w, ctl::kFormMgrAvailable) ? kListsDef : kDeviceDef, w, message, wParam, lParam);
}

// Color Profile Management: a host dialog with the three tabs and a child
// page that holds the logic. The page edits working copies of the sheet's
// per-user profile lists against what the device stores; OK writes the three
// lists to the sheet and to the per-user caches.
#include <dialog_ids.h>

#include <cstring>
#include <iterator>
#include <string>

#include "device/bidi/bidi_front.h"
#include "dialogs/colour/colour_dialogs.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "spool/port_address.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/profiles/device_profiles.h"
#include "stores/profiles/resident_profiles.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/mdlib/model_library.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/listview_rows.h"

namespace {

// Runs a tabbed host dialog and its child page, which share the sheet's work area: the host finds
// the page by the handle stored there and talks to it through private messages. On opening, the
// page copies the user's lists into edit lists, fetches the device's lists and shows the current
// tab's pair in two list views. Adding, removing and typing change the rows on screen; SaveTab
// writes them to the edit list when the tab is left or OK is pressed. Apply then copies the edit
// lists over the user's lists.
PROPSHEETPAGEW* Page(HWND window) { return PopupKit_Context(window).page; }

// Messages from the host to its page, in the range Windows leaves to applications. The answers to
// kLeave and kApply matter: a non-zero kLeave keeps the tab, a zero kApply makes HostOk fail.
constexpr UINT kLeave = 0x83E8, kEnter = 0x83E9, kApply = 0x83EA, kActivate = 0x83EB;
constexpr ULONG_PTR kHelpContext = 6900;
constexpr DWORD kHintSet = 2287, kHintSetCheck = 2286;
// The most rows the user can bring into the driver list by Add, Add All or New.
constexpr int kMaxDriverRows = 10;
constexpr int kRowPicture = 16;
// The removal question has texts of its own: 5 and 6 are the favourites'
// "Delete the favourite %s?", whose placeholder would take the file name.
constexpr LONG kRemoveTitle = 326, kRemoveText = 327, kRemoveExtra = 325;
// Signed, because it is compared with list view counts, which are int here.
constexpr int kWorkRows = int(kProfileListRows);

// Item data of a list row: whether the device stores the profile (bit 0)
// and the kind the row carries (from bit 8).
LPARAM RowData(bool resident, DWORD kind) { return LPARAM((kind << 8) | (resident ? 1 : 0)); }
bool RowResident(LPARAM data) { return (data & 1) != 0; }
DWORD RowKind(LPARAM data) { return DWORD(data >> 8); }

// Null without a device description, so the result is handed on to the option functions and not
// dereferenced here.
const OptionRecord* Locations() {
  const DeviceDescription* desc = GetDeviceDescription();
  return desc ? desc->ProfLocationList : nullptr;
}

// An id without a row, or a row without a display name, gives an empty text.
std::u16string LocationName(DWORD id) {
  const OptionRecord* row = FindOptionById(Locations(), LONG(id));
  LPCWSTR name = row ? OptionDisplayName(row) : nullptr;
  return name ? std::u16string(name) : std::u16string();
}

// The id of the location row whose display name is `name` exactly; -1 when none.
LONG LocationIdByName(const std::u16string& name) {
  for (int i = 0; i < CountOptionRows(Locations()); ++i) {
    const OptionRecord* row = OptionRowAt(Locations(), i);
    LPCWSTR shown = OptionDisplayName(row);
    // The first match wins, so display names need to be unique for the way from name back to id to
    // work.
    if (shown && name == shown) return row->id;
  }
  return -1;
}

// Compares by the user's locale and ignores case.
bool SameNoCase(LPCWSTR a, LPCWSTR b) { return lstrcmpiW(a, b) == 0; }

// Joins the two halves of the lists: the counts live in the work area, the pointers in its native
// part. The index k is the kind of profile, which is also the tab number. A pointer and its count
// must change together, since some loops here trust the count alone.
struct Lists {
  UIWorkArea* work;
  UIWorkAreaNative* native;
  ProfileEntry* edit(int k) { return static_cast<ProfileEntry*>(native->pEditProfileLists[k]); }
  // The work area is packed: its counts are read and written by value.
  DWORD editCount(int k) const { return work->ProfileMgrLists[k].countA; }
  void setEditCount(int k, DWORD n) { work->ProfileMgrLists[k].countA = n; }
  ProfileEntry* device(int k) { return static_cast<ProfileEntry*>(native->pDeviceProfileLists[k]); }
  DWORD deviceCount(int k) const { return work->ProfileMgrLists[k].countB; }
  void setDeviceCount(int k, DWORD n) { work->ProfileMgrLists[k].countB = n; }
  ProfileEntry* user(int k) { return reinterpret_cast<ProfileEntry*>(native->pUserProfileLists[k]); }
  DWORD userCount(int k) const { return work->UserProfileLists[k].count; }
  void setUserCount(int k, DWORD n) { work->UserProfileLists[k].count = n; }
};

// On false one of the two pointers may be null, so the lists must not be used.
bool GetLists(HWND window, Lists* out) {
  PROPSHEETPAGEW* page = Page(window);
  out->work = Sheet_GetWorkArea(page);
  out->native = Sheet_GetWorkAreaNative(page);
  return out->work && out->native;
}

struct PageState {
  HWND hints = nullptr;
  // The list shown at present. SaveTab gets it as its target, so it may change only after the old
  // tab has been saved.
  int kind = kProfilesRgb;
  bool locationFree = false;  // the location stop icon is hidden
  // Rows in the location combo; with fewer than two there is nothing to choose and the combo stays
  // disabled.
  int locationCount = 0;
  bool checking = false;      // the file-name check failed: the rest waits
};

PageState* State(HWND page) { return PopupKit_State<PageState>(page); }

// ---- list views -----------------------------------------------------------------------------------

std::u16string Text(HWND list, int row, int column) { return ListViewCellText(list, row, column, 64); }
// Returns a shared empty buffer for an unknown key, so the result can go into a control structure
// without a null test. The caller does not own the text.
LPWSTR CaptionText(const char* key) {
  static WCHAR none[1] = {};
  GlobalText* text = FindGlobalText(key);
  return text ? text->text : none;
}
void SetText(HWND list, int row, int column, const std::u16string& text) {
  SetListViewCellText(list, row, column, text.c_str());
}

HWND Item(HWND page, int id) { return GetDlgItem(page, id); }
int Count(HWND list) { return int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }
// The search starts before the first row; -1 means that nothing is selected.
int Selected(HWND list) { return int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }


// The item is zeroed first, so a failed read gives 0: not resident, kind 0.
LPARAM Data(HWND list, int row) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  return item.lParam;
}


int Append(HWND list, const std::u16string& file, const std::u16string& profile, const std::u16string& location,
           LPARAM data) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = Count(list);
  item.pszText = const_cast<LPWSTR>(file.c_str());
  item.lParam = data;
  // The control reports where the row really went, and the other two columns must use that index.
  // A negative result means no row was added.
  const int at = int(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  if (at >= 0) {
    SetText(list, at, 1, profile);
    SetText(list, at, 2, location);
  }
  return at;
}

// Row -1 addresses every item of a list view, so with an empty state it clears selection and focus
// throughout. ClearSelection relies on this.
void Select(HWND list, int row) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = row >= 0 ? LVIS_SELECTED | LVIS_FOCUSED : 0;
  SendMessageW(list, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
  if (row >= 0) SendMessageW(list, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
}
void ClearSelection(HWND list) { Select(list, -1); }

// ---- the lists of the current tab ------------------------------------------------------------------

bool OnDevice(Lists& l, int kind, LPCWSTR file, DWORD location) {
  // File name and location together identify a profile: the same file name at another location is
  // a different one.
  for (DWORD i = 0; i < l.deviceCount(kind); ++i)
    if (SameNoCase(l.device(kind)[i].szDownloadName, file) && l.device(kind)[i].dwSrcType == location) return true;
  return false;
}

// Uses the same identity as OnDevice. FillAvailable asks it, so that a profile is not offered
// while the edit list already holds it.
bool InEditList(Lists& l, int kind, const ProfileEntry& e) {
  for (DWORD i = 0; i < l.editCount(kind); ++i)
    if (SameNoCase(l.edit(kind)[i].szDownloadName, e.szDownloadName) && l.edit(kind)[i].dwSrcType == e.dwSrcType)
      return true;
  return false;
}

void FillAvailable(HWND page, Lists& l, int kind) {
  HWND list = Item(page, ctl::kProfAvailableList);
  // Painting is off while the rows are rebuilt, and must be turned on again at the end.
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (DWORD i = 0; l.device(kind) && i < l.deviceCount(kind); ++i) {
    const ProfileEntry& e = l.device(kind)[i];
    // Skips entries of another kind and those the edit list has already taken.
    if (e.dwProfileKind != ProfileKindOfList(kind) || InEditList(l, kind, e)) continue;
    Append(list, e.szDownloadName, e.szProfileName, LocationName(e.dwSrcType), RowData(true, e.dwProfileKind));
  }
  FitListViewColumns(list);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
}

void FillDriver(HWND page, Lists& l, int kind) {
  HWND list = Item(page, ctl::kProfDriverList);
  SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
  for (DWORD i = 0; l.edit(kind) && i < l.editCount(kind); ++i) {
    const ProfileEntry& e = l.edit(kind)[i];
    // The resident mark is worked out from the device's list at each refill and not stored. A
    // profile the device no longer reports thus becomes a row whose file name can be edited.
    Append(list, e.szDownloadName, e.szProfileName, LocationName(e.dwSrcType),
           RowData(OnDevice(l, kind, e.szDownloadName, e.dwSrcType), e.dwProfileKind));
  }
  // A single-line edit control sends EN_CHANGE for this as well. The rows have just been rebuilt
  // and none is selected, so OnEditChange writes into no cell.
  SetDlgItemTextW(page, ctl::kProfFileNameEdit, u"");
  SetDlgItemTextW(page, ctl::kProfNameEdit, u"");
  FitListViewColumns(list);
}

// ---- control states ----------------------------------------------------------------------------------

void Enable(HWND page, int id, bool on) { EnableWindow(Item(page, id), on ? TRUE : FALSE); }

void UpdateStates(HWND page) {
  PageState* s = State(page);
  if (!s) return;
  HWND available = Item(page, ctl::kProfAvailableList), driver = Item(page, ctl::kProfDriverList);
  const int drivers = Count(driver), availables = Count(available);
  const int row = Selected(driver);
  // A selected row whose profile the device does not hold. Its file name and location may be
  // edited; for a resident row just the profile name may.
  const bool handMade = row >= 0 && !RowResident(Data(driver, row));
  Enable(page, ctl::kProfAddSel, Selected(available) >= 0 && drivers < kMaxDriverRows);
  Enable(page, ctl::kProfNew, drivers < kMaxDriverRows);
  // Add All works for the whole list or not at all: 7 driver rows and 3 available ones fit the
  // limit of 10, 7 and 4 do not.
  Enable(page, ctl::kProfAddAll, availables > 0 && drivers + availables <= kMaxDriverRows);
  for (int id : {ctl::kProfRemove, ctl::kProfNameLabel, ctl::kProfNameEdit}) Enable(page, id, row >= 0);
  for (int id : {ctl::kProfFileNameLabel, ctl::kProfFileNameEdit}) Enable(page, id, handMade);
  const bool location = handMade && s->locationFree && s->locationCount >= 2;
  for (int id : {ctl::kProfLocationLabel, ctl::kProfLocationCombo}) Enable(page, id, location);
  // Comes last, so that on a sheet that cannot be edited it overrides what was enabled above.
  if (!Sheet_IsEditable(Page(page)))
    for (int id : {ctl::kProfAvailableLabel, ctl::kProfAvailableList, ctl::kProfAddSel, ctl::kProfAddAll,
                   ctl::kProfRemove, ctl::kProfDriverLabel, ctl::kProfDriverList, ctl::kProfNew,
                   ctl::kProfFileNameLabel, ctl::kProfFileNameEdit, ctl::kProfNameLabel, ctl::kProfNameEdit,
                   ctl::kProfLocationLabel, ctl::kProfLocationCombo})
      Enable(page, id, false);
}

bool FileNameValid(HWND page) {
  HWND driver = Item(page, ctl::kProfDriverList), available = Item(page, ctl::kProfAvailableList);
  const int row = Selected(driver);
  // With no driver row selected there is no name to check.
  if (row < 0) return true;
  WCHAR name[kProfileNameChars + 1] = {};
  GetDlgItemTextW(page, ctl::kProfFileNameEdit, name, int(std::size(name)));
  // An empty name is refused, which holds the user at a row just made by New.
  if (!name[0]) return false;
  // Taken from the row and not from the combo, because the row's cell is what SaveTab reads.
  const std::u16string location = Text(driver, row, 2);
  // A clash needs both the name and the location to match, ignoring case. The argument skip leaves
  // out the row being edited, which would otherwise clash with itself; -1 skips none.
  auto clash = [&](HWND list, int skip) {
    for (int i = 0; i < Count(list); ++i)
      if (i != skip && SameNoCase(Text(list, i, 0).c_str(), name) && SameNoCase(Text(list, i, 2).c_str(), location.c_str()))
        return true;
    return false;
  };
  // The available list counts too: a name typed by hand must not repeat a profile the device
  // offers at that location.
  if (clash(driver, row) || clash(available, -1)) return false;
  const DeviceDescription* desc = GetDeviceDescription();
  // The 8.3 rule applies when the description sets ColorProfile_FileName to 2; with another value,
  // or no description, the checks above are enough.
  return !(desc && desc->ColorProfile_FileName == 2) || IsValid8Dot3FileName(name);
}

// While the name is refused the user can only mend it (or cancel).
bool CheckFileName(HWND page) {
  PageState* s = State(page);
  const bool valid = FileNameValid(page);
  // Set before controls change. While it is true, OnItemChanged does not call UpdateStates, which
  // would enable again the buttons switched off below.
  if (s) s->checking = !valid;
  HWND host = GetParent(page);
  // The list views are given back here: the control states leave them alone.
  for (int id : {ctl::kProfAvailableList, ctl::kProfDriverList}) Enable(page, id, valid);
  // The place matters. It runs after the lists are enabled, so that a sheet that cannot be edited
  // disables them again, and before the four buttons are switched off, because it would turn them
  // on by its own counts.
  UpdateStates(page);
  if (!valid)
    for (int id : {ctl::kProfAddSel, ctl::kProfAddAll, ctl::kProfRemove, ctl::kProfNew}) Enable(page, id, false);
  // With OK and the tabs disabled, a refused name can neither be applied nor left behind on
  // another tab.
  EnableWindow(GetDlgItem(host, IDOK), valid);
  EnableWindow(GetDlgItem(host, ctl::kProfileTabs), valid);
  DispHintControl(page, Page(page), kHintSetCheck);
  return valid;
}

// ---- saving ------------------------------------------------------------------------------------------

void SaveTab(HWND page, Lists& l, int kind) {
  HWND driver = Item(page, ctl::kProfDriverList);
  ProfileEntry* rows = l.edit(kind);
  if (!rows) return;
  // The edit buffer holds kWorkRows entries, so rows beyond that are not written.
  const int count = Count(driver) < kWorkRows ? Count(driver) : kWorkRows;
  for (int j = 0; j < count; ++j) {
    ProfileEntry& e = rows[j];
    // Cuts the text to the field and always ends it with a null.
    lstrcpynW(e.szDownloadName, Text(driver, j, 0).c_str(), int(std::size(e.szDownloadName)));
    lstrcpynW(e.szProfileName, Text(driver, j, 1).c_str(), int(std::size(e.szProfileName)));
    // The cell holds just the display name, so the id has to be looked up from it.
    const LONG location = LocationIdByName(Text(driver, j, 2));
    if (location >= 0) e.dwSrcType = DWORD(location);
    // The kind goes with the row wherever it moved.
    e.dwProfileKind = RowKind(Data(driver, j));
  }
  // Old entries past the new count stay in the buffer; readers stop at the count.
  l.setEditCount(kind, DWORD(count));
}

BOOL Apply(HWND page) {
  PageState* s = State(page);
  Lists l{};
  if (!s || !GetLists(page, &l)) return FALSE;
  // Saves the tab on screen. The other tabs were saved by OnLeave when the user left them.
  SaveTab(page, l, s->kind);
  HANDLE printer = Sheet_GetPrinter(Page(page));
  using Writer = void (*)(HANDLE, const BYTE*, DWORD);
  // The order must follow the list kinds, because the loop index picks both the list and its
  // writer.
  const Writer writers[kProfileListKinds] = {WriteResidentRGBProfiles, WriteResidentSimulationProfiles,
                                             WriteResidentDestinationProfiles};
  for (int k = 0; k < kProfileListKinds; ++k) {
    // A user list is allocated when it is first needed. It belongs to the work area and outlives
    // the dialog; FreeRows does not free it.
    if (!l.user(k)) {
      l.native->pUserProfileLists[k] = static_cast<BYTE*>(LocalAlloc(LPTR, kProfileListRows * kProfileEntrySize));
      if (!l.user(k)) continue;
    }
    const DWORD count = l.editCount(k) < kProfileListRows ? l.editCount(k) : kProfileListRows;
    // Clears the whole buffer first, so that a shorter list leaves no removed rows behind it.
    std::memset(l.user(k), 0, kProfileListRows * kProfileEntrySize);
    if (l.edit(k)) std::memcpy(l.user(k), l.edit(k), count * sizeof(ProfileEntry));
    l.setUserCount(k, count);
    // Called for a count of 0 too, so that an emptied list reaches the cache as well.
    writers[k](printer, reinterpret_cast<const BYTE*>(l.user(k)), count);
  }
  return TRUE;
}

// ---- the device's profiles ---------------------------------------------------------------------------

ModelLibProfileInfo* RequestResidentProfiles(HWND owner, PROPSHEETPAGEW* context) {
  auto buffer = static_cast<ResidentProfileList*>(LocalAlloc(LPTR, sizeof(ResidentProfileList)));
  if (!buffer) return nullptr;
  UIWorkArea* work = Sheet_GetWorkArea(context);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(context);
  // After a failed query the buffer is zeroed, so nothing half filled gets into the sorting.
  if (!Bidi_GetResidentProfiles(owner, Sheet_GetPrinter(context),
                                native ? static_cast<QapiComRecord*>(native->pDeviceSession) : nullptr,
                                Sheet_GetDevOption(context), Sheet_GetOEMDEV(context), work, buffer))
    std::memset(buffer, 0, sizeof *buffer);
  // The sorted list has its own memory, since the buffer is freed right after. The caller gives it
  // back with FreeSortedDeviceProfiles.
  ModelLibProfileInfo* list = SortDeviceProfiles(*buffer);
  LocalFree(buffer);
  return list;
}

// Frees the edit and device lists but leaves the user lists alone. Pointers and counts are reset
// together, so a second call finds nothing to free.
void FreeRows(Lists& l) {
  for (int k = 0; k < kProfileListKinds; ++k) {
    if (l.native->pEditProfileLists[k]) LocalFree(l.native->pEditProfileLists[k]);
    if (l.native->pDeviceProfileLists[k]) LocalFree(l.native->pDeviceProfileLists[k]);
    l.native->pEditProfileLists[k] = l.native->pDeviceProfileLists[k] = nullptr;
    l.setEditCount(k, 0);
    l.setDeviceCount(k, 0);
  }
}

void FetchDeviceProfiles(HWND page, Lists& l) {
  PROPSHEETPAGEW* context = Page(page);
  const DeviceDescription* desc = GetDeviceDescription();
  const ModelLibraryEntries& lib = DDProc_Entries();
  ModelLibProfileInfo* list = nullptr;
  bool ours = false;
  // With source 1 the device is asked through the bidi session. Otherwise the model library is
  // asked by the IP address of the printer's port.
  if (desc && desc->ColorProfileSource == 1) {
    list = RequestResidentProfiles(page, context);
    ours = true;
  } else {
    WCHAR printer[MAX_PATH] = {};
    char address[64] = {};
    DWORD length = 0;
    // Every step must succeed in this order: printer name, port address, library entry points, a
    // known model. If one fails, list stays null.
    if (GetPrinterNameText(Sheet_GetPrinter(context), printer, MAX_PATH) &&
        GetPortIPAddress(printer, address, sizeof address, &length) && address[0] && lib.MIB_IsModelOK &&
        lib.MIB_IsModelOK(address) && lib.MIB_ProfileRequest)
      list = static_cast<ModelLibProfileInfo*>(lib.MIB_ProfileRequest(address));
  }
  // No answer leaves the device lists as they are. On opening they have just been emptied, so
  // nothing is offered and the driver rows count as not resident.
  if (!list) return;
  for (int k = 0; k < kProfileListKinds; ++k) {
    if (l.native->pDeviceProfileLists[k]) LocalFree(l.native->pDeviceProfileLists[k]);
    const ProfileRows rows = BuildDeviceProfileRows(*list, k, Locations());
    // The work area takes over the rows. FreeRows releases them with LocalFree, so they must come
    // from LocalAlloc.
    l.native->pDeviceProfileLists[k] = rows.rows;
    l.setDeviceCount(k, rows.rows ? rows.count : 0);
  }
  // Each list goes back to the allocator that made it.
  if (ours)
    FreeSortedDeviceProfiles(list);
  else if (lib.MIB_FreeProfileInfo)
    lib.MIB_FreeProfileInfo(list);
}

// The location list draws its own rows: the location's name on the state's colours.
void DrawLocationItem(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  DrawItemBackground(item, 0);
  // An item id of -1 means the combo has nothing to show; the background is enough.
  if (item->itemID == UINT(-1)) return;
  WCHAR text[64] = {};
  // The length leaves out the final null, so up to 63 characters fit. A longer name is not fetched
  // and the text stays empty.
  if (SendMessageW(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0) < LRESULT(std::size(text)))
    SendMessageW(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  const bool selected = (item->itemState & ODS_SELECTED) != 0, disabled = (item->itemState & ODS_DISABLED) != 0;
  // Disabled wins over selected.
  SetTextColor(item->hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(item->hDC, TRANSPARENT);
  RECT r = item->rcItem;
  r.left += 2;
  // DT_NOPREFIX draws an ampersand in a name as it stands instead of underlining the next letter.
  DrawTextW(item->hDC, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
}

// ---- the page ----------------------------------------------------------------------------------------

void FillLocations(HWND page, PageState& s, DWORD current) {
  HWND combo = Item(page, ctl::kProfLocationCombo);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  s.locationCount = CountOptionRows(Locations());
  for (int i = 0; i < s.locationCount; ++i) {
    const OptionRecord* row = OptionRowAt(Locations(), i);
    LPCWSTR name = OptionDisplayName(row);
    // A sorted combo may insert the string elsewhere than at i, so the id is attached at the index
    // the control returns.
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name ? name : u""));
    SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(row->id));
    if (DWORD(row->id) == current) SendMessageW(combo, CB_SETCURSEL, WPARAM(at), 0);
  }
  // Index -1 sets the height of the selection field; the next call sets that of the rows in the
  // list.
  SendMessageW(combo, CB_SETITEMHEIGHT, WPARAM(-1), kRowPicture);
  SendMessageW(combo, CB_SETITEMHEIGHT, 0, kRowPicture);
}

void SelectLocationByName(HWND page, const std::u16string& name) {
  HWND combo = Item(page, ctl::kProfLocationCombo);
  int found = -1;
  for (int i = 0; found < 0 && i < int(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i) {
    WCHAR text[64] = {};
    if (SendMessageW(combo, CB_GETLBTEXTLEN, WPARAM(i), 0) < LRESULT(std::size(text)))
      SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    if (SameNoCase(text, name.c_str())) found = i;
  }
  // If nothing matched, found is still -1, which clears the selection. Setting it by message sends
  // no CBN_SELENDOK, so OnLocation does not run.
  SendMessageW(combo, CB_SETCURSEL, WPARAM(found), 0);
}

// Rebuilds both lists from the work area. Changes that are only on screen are lost here, so
// SaveTab must have run before a change of tab.
void Refill(HWND page) {
  PageState* s = State(page);
  Lists l{};
  if (!s || !GetLists(page, &l)) return;
  FillAvailable(page, l, s->kind);
  FillDriver(page, l, s->kind);
  UpdateStates(page);
}

BOOL OnPageInit(const PopupCtx& c) {
  const HWND page = c.dialog;
  PROPSHEETPAGEW* context = c.page;
  PageState* held = State(page);
  if (!held) return TRUE;
  PageState& s = *held;
  s.hints = CreateToolWnd(page);
  StoreStopIconRectExp(page);
  OEMDEV* d = Sheet_GetOEMDEV(context);
  LONG location = 0;
  // A default location, where one is found, replaces the record's value before the constraints see
  // it. It is also the location OnNew gives to a new row.
  if (d && GetDefaultProfileLocation(&location)) d->dwProfSrcType = DWORD(location);
  DoConstraints(0, page, s.hints, 0, -1, 0);
  // Read after the constraint run and kept: a visible stop icon locks the location combo for as
  // long as the page lives.
  s.locationFree = IsStopIconHidden(page, ctl::kProfLocationStopIcon) != FALSE;

  HWND tabs = GetDlgItem(GetParent(page), ctl::kProfileTabs);
  // The kinds of profile and the columns, by the texts the description gives.
  const char* const kinds[] = {"Prof_RGBColor", "Prof_Simulation", "Prof_Destination"};
  // The tab position is used as the list index in OnEnter, so the texts must stand in the order of
  // the kinds.
  for (int i = 0; i < 3; ++i) {
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = CaptionText(kinds[i]);
    SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&tab));
  }
  const LPCWSTR titles[] = {CaptionText("Prof_FileNameList"), CaptionText("Prof_ProfNameList"),
                            CaptionText("Prof_LocationList")};
  // The columns must exist before Refill writes cells 1 and 2.
  for (int id : {ctl::kProfAvailableList, ctl::kProfDriverList}) InsertListViewColumns(Item(page, id), titles, 3);
  Lists l{};
  if (GetLists(page, &l)) {
    // Releases rows still held by the work area before their pointers are overwritten.
    FreeRows(l);
    for (int k = 0; k < kProfileListKinds; ++k) {
      // Room for the full number of rows even when the user's list is shorter, because SaveTab
      // writes into this buffer in place.
      auto* rows = static_cast<ProfileEntry*>(LocalAlloc(LPTR, kProfileListRows * sizeof(ProfileEntry)));
      l.native->pEditProfileLists[k] = rows;
      const DWORD count = l.userCount(k) < kProfileListRows ? l.userCount(k) : kProfileListRows;
      if (rows && l.user(k)) std::memcpy(rows, l.user(k), count * sizeof(ProfileEntry));
      // The count is 0 when the allocation failed or there is no user list, so loops over the
      // count do not touch a null pointer.
      l.setEditCount(k, rows && l.user(k) ? count : 0);
    }
    // Must precede Refill, which needs the device's lists for the offered rows and the resident
    // marks.
    FetchDeviceProfiles(page, l);
  }
  // Keeps the typed text within the buffers of kProfileNameChars + 1 used to read it.
  SendDlgItemMessageW(page, ctl::kProfFileNameEdit, EM_LIMITTEXT, kProfileNameChars, 0);
  SendDlgItemMessageW(page, ctl::kProfNameEdit, EM_LIMITTEXT, kProfileNameChars, 0);
  Refill(page);
  FillLocations(page, s, d ? d->dwProfSrcType : 0);
  // Needed again after Refill: FillLocations has only now set locationCount, which decides whether
  // the location combo can be enabled.
  UpdateStates(page);
  DispHintControl(page, context, kHintSet);
  return TRUE;
}

void AfterMove(HWND page, HWND list, int index, int otherFocus) {
  const int count = Count(list);
  if (count == 0) {
    // An empty list can select nothing, so the focus goes to a button of the host.
    SetFocus(GetDlgItem(GetParent(page), otherFocus));
    return;
  }
  SetFocus(list);
  // Selects the row that moved up into the gap, or the last one. Taking row 3 from four rows
  // leaves a count of 3, so row 2 is selected; taking row 1 selects the new row 1.
  Select(list, index < count ? index : count - 1);
}

void MoveToDriver(HWND page, int row) {
  HWND available = Item(page, ctl::kProfAvailableList), driver = Item(page, ctl::kProfDriverList);
  // The texts are read from the available row, so this comes before the row is deleted.
  const int at = Append(driver, Text(available, row, 0), Text(available, row, 1), Text(available, row, 2),
                        RowData(true, RowKind(Data(available, row))));
  // Deleted before the new row is selected. Selecting fills the edit fields and can start the name
  // check, which would find the profile clashing with itself if it were still offered.
  SendMessageW(available, LVM_DELETEITEM, WPARAM(row), 0);
  Select(driver, at);
}

void OnAddSel(HWND page) {
  HWND available = Item(page, ctl::kProfAvailableList), driver = Item(page, ctl::kProfDriverList);
  ClearSelection(driver);
  const int row = Selected(available);
  // The limit is tested here too, not just through the state of the button.
  if (row < 0 || Count(driver) >= kMaxDriverRows) return;
  MoveToDriver(page, row);
  FitListViewColumns(driver);
  AfterMove(page, available, row, IDOK);
  UpdateStates(page);
}

void OnAddAll(HWND page) {
  HWND available = Item(page, ctl::kProfAvailableList), driver = Item(page, ctl::kProfDriverList);
  // Nothing moves unless everything fits. The loop below takes row 0 each time, so the rows keep
  // their order.
  if (Count(available) + Count(driver) > kMaxDriverRows) return;
  ClearSelection(driver);
  SendMessageW(available, WM_SETREDRAW, FALSE, 0);
  SendMessageW(driver, WM_SETREDRAW, FALSE, 0);
  while (Count(available) > 0) MoveToDriver(page, 0);
  FitListViewColumns(driver);
  SendMessageW(available, WM_SETREDRAW, TRUE, 0);
  SendMessageW(driver, WM_SETREDRAW, TRUE, 0);
  UpdateStates(page);
}

void OnRemove(HWND page) {
  HWND available = Item(page, ctl::kProfAvailableList), driver = Item(page, ctl::kProfDriverList);
  ClearSelection(available);
  const int row = Selected(driver);
  if (row < 0) return;
  // The question shows both names from the edit fields, which mirror the selected row.
  WCHAR file[kProfileNameChars + 1] = {}, name[kProfileNameChars + 1] = {};
  GetDlgItemTextW(page, ctl::kProfFileNameEdit, file, int(std::size(file)));
  GetDlgItemTextW(page, ctl::kProfNameEdit, name, int(std::size(name)));
  if (PoolMessageBoxText(page, kRemoveTitle, kRemoveText, kRemoveExtra, MB_YESNO | MB_ICONQUESTION, file, name) !=
      IDYES)
    return;
  // Data and texts are copied out first, because the deletion below takes them away.
  const LPARAM data = Data(driver, row);
  const std::u16string texts[3] = {Text(driver, row, 0), Text(driver, row, 1), Text(driver, row, 2)};
  SendMessageW(driver, LVM_DELETEITEM, WPARAM(row), 0);
  // Cleared after the row is gone. While it was still selected, the EN_CHANGE this causes would
  // have blanked its cells through OnEditChange.
  SetDlgItemTextW(page, ctl::kProfFileNameEdit, u"");
  SetDlgItemTextW(page, ctl::kProfNameEdit, u"");
  // A profile the device holds goes back to the offered list with its kind; a row made by hand
  // simply disappears.
  if (RowResident(data)) {
    const int at = Append(available, texts[0], texts[1], texts[2], data);
    Select(available, at);
    FitListViewColumns(available);
  }
  AfterMove(page, driver, row, IDOK);
  UpdateStates(page);
}

void OnNew(HWND page) {
  PageState* s = State(page);
  HWND available = Item(page, ctl::kProfAvailableList), driver = Item(page, ctl::kProfDriverList);
  ClearSelection(available);
  if (!s || Count(driver) >= kMaxDriverRows) return;
  const OEMDEV* d = Sheet_GetOEMDEV(Page(page));
  const DWORD location = d ? d->dwProfSrcType : 0;
  const std::u16string name = LocationName(location);
  SelectLocationByName(page, name);
  // A new row is not resident, so its file name can be edited, and it takes the kind of the
  // current tab.
  const int at = Append(driver, u"", u"", name, RowData(false, ProfileKindOfList(s->kind)));
  Select(driver, at);
  // The name is still empty, so the check refuses it and locks OK, the tabs, the lists and the
  // add, remove and new buttons until a valid name is typed.
  CheckFileName(page);
  // Comes after the row is selected and the states are updated, because a disabled field cannot
  // take the focus.
  SetFocus(Item(page, ctl::kProfFileNameEdit));
  DispHintControl(page, Page(page), kHintSetCheck);
}

void OnEditChange(HWND page, int id) {
  HWND driver = Item(page, ctl::kProfDriverList);
  ClearSelection(Item(page, ctl::kProfAvailableList));
  const int row = Selected(driver);
  if (row >= 0) {
    WCHAR text[kProfileNameChars + 1] = {};
    GetDlgItemTextW(page, id, text, int(std::size(text)));
    // The file name belongs to column 0, the profile name to column 1.
    SetText(driver, row, id == ctl::kProfFileNameEdit ? 0 : 1, text);
    // The row shows the name whole while it is typed, as the form manager's does.
    FitListViewColumns(driver);
  }
  CheckFileName(page);
}

void OnLocation(HWND page) {
  HWND driver = Item(page, ctl::kProfDriverList), combo = Item(page, ctl::kProfLocationCombo);
  ClearSelection(Item(page, ctl::kProfAvailableList));
  const int row = Selected(driver);
  const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  // The combo gives the id, but the row stores the display name, from which SaveTab finds the id
  // again. With no choice in the combo at is negative and the cell stays.
  if (row >= 0 && at >= 0) SetText(driver, row, 2, LocationName(DWORD(SendMessageW(combo, CB_GETITEMDATA, WPARAM(at), 0))));
  // Checked again because the location is part of the identity: moving a row can cause a clash or
  // clear one.
  CheckFileName(page);
}

void OnItemChanged(HWND page, const NMLISTVIEW& change) {
  // Acts when a driver row becomes selected. Deselection and other changes leave the edit fields
  // alone.
  if (change.hdr.idFrom == UINT_PTR(ctl::kProfDriverList) && (change.uNewState & LVIS_SELECTED) && change.iItem >= 0) {
    HWND driver = Item(page, ctl::kProfDriverList);
    // Filling a field sends EN_CHANGE, and OnEditChange writes the same text back into the column
    // of that field, so the row does not change.
    SetDlgItemTextW(page, ctl::kProfFileNameEdit, Text(driver, change.iItem, 0).c_str());
    SetDlgItemTextW(page, ctl::kProfNameEdit, Text(driver, change.iItem, 1).c_str());
    SelectLocationByName(page, Text(driver, change.iItem, 2));
  }
  PageState* s = State(page);
  if (s && !s->checking) UpdateStates(page);
}

INT_PTR OnLeave(HWND page) {
  PageState* s = State(page);
  Lists l{};
  // The answer 1 goes back to the tab control, where it stops the change; nothing is saved then.
  if (!CheckFileName(page)) return 1;
  if (s && GetLists(page, &l)) SaveTab(page, l, s->kind);
  return 0;
}

void OnEnter(HWND page) {
  PageState* s = State(page);
  if (!s) return;
  const LRESULT tab = SendDlgItemMessageW(GetParent(page), ctl::kProfileTabs, TCM_GETCURSEL, 0, 0);
  if (tab < 0 || tab >= kProfileListKinds) return;
  // Changed after kLeave has saved the old tab under its old kind. Refill then shows the new one.
  s->kind = int(tab);
  Refill(page);
}

// ---- the host ----------------------------------------------------------------------------------------

HWND PageOf(HWND host) {
  UIWorkArea* work = Sheet_GetWorkArea(Page(host));
  HWND page = work ? reinterpret_cast<HWND>(uintptr_t(work->hProfileMgrChild)) : nullptr;
  // The stored number may be out of date, so the handle counts only while it is a live window and
  // a child of this very host.
  return page && IsWindow(page) && GetParent(page) == host ? page : nullptr;
}

void EnableThemeTexture(HWND page) {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  // Goes on from Windows version 5.1: 5.0 returns here, while 5.1 and 6.0 pass.
  if (!GetVersionExW(&v) || v.dwMajorVersion < 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion < 1)) return;
  HMODULE theme = LoadLibraryW(u"uxtheme.dll");
  if (!theme) return;
  using EnableTexture = HRESULT (*)(HWND, DWORD);
  if (auto enable = reinterpret_cast<EnableTexture>(reinterpret_cast<void*>(GetProcAddress(theme, "EnableThemeDialogTexture"))))
    enable(page, 6);  // ETDT_ENABLETAB
  FreeLibrary(theme);
}

BOOL OnHostInit(const PopupCtx& c) {
  const HWND host = c.dialog;
  const LPARAM param = c.param;
  // The page gets the same parameter as the host and so works on the same sheet. Its
  // initialisation runs inside this call, before the handle is stored, so PageOf gives null until
  // then.
  HWND page = CreateDialogParamW(GetDlgResInst(), MAKEINTRESOURCEW(tpl::kProfilePane), host, Prc_ManageProfileProc,
                                 param);
  // Window handles keep to 32 significant bits, so the DWORD field holds one even in a 64-bit
  // process.
  if (UIWorkArea* work = Sheet_GetWorkArea(Page(host))) work->hProfileMgrChild = DWORD(reinterpret_cast<uintptr_t>(page));
  if (page) EnableThemeTexture(page);
  // Posted, so that the focus moves to the tabs after initialisation has finished. TRUE says that
  // the first parameter is a window handle.
  PostMessageW(host, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(host, ctl::kProfileTabs)), TRUE);
  return TRUE;
}

void PlacePage(HWND host) {
  HWND page = PageOf(host), tabs = GetDlgItem(host, ctl::kProfileTabs);
  if (!page || !tabs) return;
  RECT r{};
  GetWindowRect(tabs, &r);
  // FALSE turns the window rectangle of the tab control into the area inside it, below the tabs.
  SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  // The rectangle is in screen coordinates, while a child is placed in those of its parent. It is
  // converted as two points.
  MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
  // Above the tab control, whose display area it covers.
  SetWindowPos(page, HWND_TOP, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(page, SW_SHOW);
  EnableWindow(page, TRUE);
}

// ---- the two as popups -------------------------------------------------------------------------------

void PageCommand(const PopupCtx& c, int id, WORD code) {
  const HWND page = c.dialog;
  switch (id) {
    case ctl::kProfAddSel: OnAddSel(page); break;
    case ctl::kProfAddAll: OnAddAll(page); break;
    case ctl::kProfRemove: OnRemove(page); break;
    case ctl::kProfNew: OnNew(page); break;
    case ctl::kProfFileNameEdit:
    case ctl::kProfNameEdit:
      // EN_UPDATE comes before EN_CHANGE, so the text has been corrected by the time OnEditChange
      // copies it into the row.
      if (code == EN_UPDATE) CorrectFieldText(page, c.page, id, FALSE, 0, 0, kProfileNameChars);
      if (code == EN_CHANGE) OnEditChange(page, id);
      break;
    case ctl::kProfLocationCombo:
      if (code == CBN_SELENDOK) OnLocation(page);
      break;
  }
}

INT_PTR PageNotify(const PopupCtx& c, const NMHDR* hdr) {
  if (hdr && hdr->code == LVN_ITEMCHANGED) OnItemChanged(c.dialog, *reinterpret_cast<const NMLISTVIEW*>(hdr));
  return FALSE;
}

BOOL PageMeasure(MEASUREITEMSTRUCT* item) { return MeasureListViewRow(item); }

BOOL PageDraw(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  const HWND page = c.dialog;
  switch (int(item->CtlID)) {
    case ctl::kHintIcon: DrawHintIcon(page, item); break;
    // Every profile offered is on the device; a driver row carries the mark
    // only when the device holds its profile.
    case ctl::kProfAvailableList: DrawListViewRow(item, true); break;
    // For a list view row itemData is the value given to Append, so the resident bit can be read
    // straight from it.
    case ctl::kProfDriverList: DrawListViewRow(item, RowResident(LPARAM(item->itemData))); break;
    case ctl::kProfLocationStopIcon: ReqDrawStopInfoIconExp(page, ctl::kProfLocationStopIcon, item); break;
    case ctl::kProfLocationCombo: DrawLocationItem(item); break;
    default: return FALSE;
  }
  return TRUE;
}

// What the host asks of its page.
BOOL PageMessage(const PopupCtx& c, UINT message, WPARAM, LPARAM, INT_PTR* result) {
  const HWND page = c.dialog;
  switch (message) {
    // The return value of a dialog procedure says only whether it handled the message. The answer
    // for SendMessage has to be placed in DWLP_MSGRESULT.
    case kLeave: SetWindowLongPtrW(page, DWLP_MSGRESULT, OnLeave(page)); break;
    case kEnter: OnEnter(page); break;
    case kApply: SetWindowLongPtrW(page, DWLP_MSGRESULT, Apply(page)); break;
    case kActivate: {
      HWND focus = GetFocus();
      // Repaints when one of the lists has the focus.
      if (focus == Item(page, ctl::kProfAvailableList) || focus == Item(page, ctl::kProfDriverList))
        InvalidateRect(page, nullptr, TRUE);
      break;
    }
    default: return FALSE;
  }
  *result = TRUE;
  return TRUE;
}

void PageDestroy(const PopupCtx& c) {
  Lists l{};
  // Frees the working copies and clears the handle, so that PageOf finds no page from here on. The
  // user lists stay with the sheet.
  if (GetLists(c.dialog, &l)) {
    FreeRows(l);
    l.work->hProfileMgrChild = 0;
  }
}

const PopupCommand kPageCommands[] = {
    {ctl::kProfAddSel, kAnyCode, PageCommand},      {ctl::kProfAddAll, kAnyCode, PageCommand},
    {ctl::kProfRemove, kAnyCode, PageCommand},      {ctl::kProfNew, kAnyCode, PageCommand},
    {ctl::kProfFileNameEdit, kAnyCode, PageCommand}, {ctl::kProfNameEdit, kAnyCode, PageCommand},
    {ctl::kProfLocationCombo, kAnyCode, PageCommand}, {},
};

// A child of the host: the host's buttons end the dialog, never the page.
bool Stay(const PopupCtx&) { return false; }
void Ignore(const PopupCtx&) {}

const PopupDef kPageDef{
    .dialogId = tpl::kProfilePane,
    .dispTable = "Dlg_ManageProfile",
    .dropDowns = true,
    .windowId = false,
    .init = OnPageInit,
    .commands = kPageCommands,
    .ok = Stay,
    .cancel = Ignore,
    .notify = PageNotify,
    .drawItem = PageDraw,
    .measureItem = PageMeasure,
    .message = PageMessage,
    .destroy = PageDestroy,
};

INT_PTR HostNotify(const PopupCtx& c, const NMHDR* hdr) {
  const HWND host = c.dialog;
  HWND page = PageOf(host);
  if (!hdr || hdr->idFrom != UINT_PTR(ctl::kProfileTabs) || !page) return FALSE;
  // The page checks and saves the tab being left. Its answer is passed on through DWLP_MSGRESULT,
  // and TRUE makes it count: 1 keeps the old tab.
  if (hdr->code == TCN_SELCHANGING) {
    SetWindowLongPtrW(host, DWLP_MSGRESULT, SendMessageW(page, kLeave, 0, 0));
    return TRUE;
  }
  // Arrives once the new tab is selected, so the page can ask the control for its number.
  if (hdr->code == TCN_SELCHANGE) SendMessageW(page, kEnter, 0, 0);
  return FALSE;
}

// Sent and not posted, so that the lists are written before OK takes effect. Without a page the
// result is false.
bool HostOk(const PopupCtx& c) { return PageOf(c.dialog) && SendMessageW(PageOf(c.dialog), kApply, 0, 0); }
// The page edits copies of the lists; the settings were never touched.
void HostCancel(const PopupCtx& c) { EndDialog(c.dialog, IDCANCEL); }
void HostHelp(const PopupCtx& c, int, WORD) { ShowHelp(c.dialog, HELP_CONTEXT, kHelpContext); }

const HelpIdPair HelpIdPairs[] = {{ctl::kProfileTabs, kHelpContext}, {0, 0}};

// Neither message is taken: the dialog manager still sees them.
BOOL HostMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM, INT_PTR*) {
  const HWND host = c.dialog;
  // The page is placed when the host is about to be shown, and not when it is created.
  if (message == WM_SHOWWINDOW && wParam) PlacePage(host);
  // Posted, so that the page looks at the focus after the activation has settled.
  if (message == WM_ACTIVATE && LOWORD(wParam) && PageOf(host)) PostMessageW(PageOf(host), kActivate, 0, 0);
  return FALSE;
}

void HostDestroy(const PopupCtx& c) {
  // The children still exist while the host handles its destruction, so the page can be found here
  // and frees its lists in PageDestroy.
  if (HWND page = PageOf(c.dialog)) DestroyWindow(page);
}

const PopupCommand kHostCommands[] = {{ctl::kHelpButton, kAnyCode, HostHelp}, {}};

const PopupDef kHostDef{
    .dialogId = tpl::kProfileManager,
    .dispTable = "Dlg_ManageProfile",
    .dropDowns = true,
    .helpPairs = HelpIdPairs,
    .windowId = false,
    .init = OnHostInit,
    .commands = kHostCommands,
    .ok = HostOk,
    .cancel = HostCancel,
    .notify = HostNotify,
    .message = HostMessage,
    .destroy = HostDestroy,
};

}  // namespace

INT_PTR Prc_ManageProfileProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kPageDef, page, message, wParam, lParam);
}

INT_PTR Prc_ColorProfileMgrDlgProc(HWND host, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kHostDef, host, message, wParam, lParam);
}

// The overlay group of the Stamp page. What it shows depends on where the
// model keeps forms: files on this computer (types 1 and 2), forms stored in
// the device (type 0), and for type 2 a mode list that also offers the
// device's own numbered overlays.
#include "sheetui/overlaygroup/overlay_group.h"

#include <dialog_ids.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/devovl/devovl_fetch.h"
#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "model/switches.h"
#include "records/oemdev_values.h"
#include "records/overlay_form.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/overlaygroup/overlay_text.h"
#include "state/state.h"
#include "stores/devovl/devovl_table.h"
#include "stores/easyset/easyset.h"
#include "stores/easyset/tab_strip.h"
#include "stores/localize/builders.h"
#include "stores/overlay/form_lists.h"
#include "stores/sheet/sheet.h"
#include "stores/sheetcache/sheet_lists.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"
#include "records/oemdev_values.h"

namespace {

const int kControls[] = {ctl::kOverlayCheck,     ctl::kOverlayCreateCheck,    ctl::kOverlayFormList,
                         ctl::kOverlayChosenText, ctl::kOverlayModeLabel,      ctl::kOverlayModeList,
                         ctl::kOverlayInfoButton, ctl::kOverlayDeviceInfoButton, ctl::kOverlayStopIcon,
                         ctl::kOverlayCreateStopIcon, ctl::kOverlayModeStopIcon};

constexpr BYTE kModeNone = 0, kModeCreate = 1, kModeHostPrint = 2, kModeDevicePrint = 3, kModeCreateShared = 4;
constexpr UINT kItemHeight = 16;
constexpr LONG kMessageTitle = 7, kNoHostFormText = 295;

// One item of the form list: a form (host file or device form) or a label of
// the two-page list.
struct FormItem {
  std::u16string text;
  std::u16string path;  // host forms
  int form = -1;        // the form's index in the list the settings count in; -1 for a label
  bool shared = false;
};
// The group's own state for one page window: the items the list shows.
struct GroupState {
  std::vector<FormItem> items;
  bool twoPage = false;
};
OverlayGroupPopups& Popups() {
  static OverlayGroupPopups popups{};
  return popups;
}

int Type() {
  const DeviceDescription* desc = GetDeviceDescription();
  return desc ? int(desc->Overlay_DlgType) : 1;
}
bool Shares() {
  const DeviceDescription* desc = GetDeviceDescription();
  return desc && desc->Overlay_Shared == 1;
}
HWND Item(const PageCtx& c, int id) { return GetDlgItem(c.window, id); }

// The state lives on the form list window (its user data: the items it
// shows), made at first use and freed with that window, whose procedure is
// wrapped for it; a template without the list shows no items.
struct HeldGroup {
  GroupState state;
  WNDPROC list = nullptr;
};
LRESULT CALLBACK GroupListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* held = reinterpret_cast<HeldGroup*>(GetWindowLongPtrW(list, GWLP_USERDATA));
  const WNDPROC own = held ? held->list : nullptr;
  if (!own) return DefWindowProcW(list, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    SetWindowUserData(list, 0);
    delete held;
  }
  return CallWindowProcW(own, list, message, wParam, lParam);
}
GroupState& Group(const PageCtx& c) {
  HWND list = Item(c, ctl::kOverlayFormList);
  if (!list) {
    // The sheet's UI runs on one thread; a thread-local would outlive an
    // unloaded library in the threads that touched it.
    static GroupState none;
    none = GroupState{};
    return none;
  }
  auto* held = reinterpret_cast<HeldGroup*>(GetWindowLongPtrW(list, GWLP_USERDATA));
  if (!held) {
    held = new HeldGroup;
    SetWindowUserData(list, reinterpret_cast<LONG_PTR>(held));
    held->list = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GroupListProc)));
  }
  return held->state;
}
bool Checked(const PageCtx& c, int id) { return IsDlgButtonChecked(c.window, id) == BST_CHECKED; }

void MarkChanged(PageCtx& c) {
  NotifySettingChanged(c.window, c.page);
  EasySet_MarkChanged(c.window, c.oemdev);
}

bool TwoPageHost(const OEMDEV& d) {
  const int type = Type();
  return d.bEnable2p && ((type == 2 && d.nOverlay_Switch_op == kModeHostPrint) || (type == 1 && d.bOverlay));
}

// The sheet's form list: the copy the Overlay Information dialog changes and
// the sheet's OK stores. Null when the sheet holds the other kind.
const FormFileList* SheetHostForms(const PageCtx& c) {
  void* list = GetSheetFormList(c.page);
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(c.page);
  return list && native && native->bFormListIsHost ? static_cast<const FormFileList*>(list) : nullptr;
}
DevFormList* SheetDeviceForms(const PageCtx& c) {
  void* list = GetSheetFormList(c.page);
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(c.page);
  return list && native && !native->bFormListIsHost ? static_cast<DevFormList*>(list) : nullptr;
}

// The forms the settings' indexes count: with shared forms, the shared
// folder's first (as the last scan of the folder found them).
std::vector<FormItem> HostForms(const PageCtx& c) {
  std::vector<FormItem> forms;
  const FormFileList* list = SheetHostForms(c);
  const FormFileNode* chains[2] = {FormList_GetFirstShared(list), FormList_GetFirst(list)};
  for (int chain = 0; chain < 2; ++chain)
    for (const FormFileNode* f = chains[chain]; f && forms.size() < kMaxOverlayForms; f = f->next) {
      FormItem item;
      item.path = f->path;
      item.text = OverlayHostRowText(f->path, f->header);
      item.form = int(forms.size());
      item.shared = chain == 0;
      forms.push_back(item);
    }
  return forms;
}

// The shared folder scanned again, where the model and the printer use one.
void RescanSharedForms(const PageCtx& c) {
  if (Type() == 0) return;
  if (FormFileList* list = const_cast<FormFileList*>(SheetHostForms(c)))
    FormList_RescanShared(list, Sheet_GetDevOption(c.page));
}

std::vector<FormItem> DeviceForms(const PageCtx& c) {
  std::vector<FormItem> forms;
  const DevFormList* list = SheetDeviceForms(c);
  if (!list) return forms;
  for (const DevFormNode* f = DevFormList_GetFirst(list); f && forms.size() < kMaxOverlayForms; f = f->next) {
    if (!f->registered) continue;
    char name[sizeof f->name + 1] = {};
    std::memcpy(name, f->name, sizeof f->name);
    WCHAR wideName[64] = {};
    MultiByteToWideChar(CP_ACP, 0, name, -1, wideName, 63);
    FormItem item;
    item.path = wideName;
    item.text = OverlayDeviceRowText(*f);
    item.form = int(forms.size());
    forms.push_back(item);
  }
  return forms;
}

// The form at a settings index of the two-page list: past the end, the first
// shared form (with shared forms) or the last form.
const FormItem* FormAt(const std::vector<FormItem>& forms, int index) {
  if (index < 0 || forms.empty()) return nullptr;
  if (size_t(index) < forms.size()) return &forms[size_t(index)];
  return Shares() ? &forms.front() : &forms.back();
}

void FillList(PageCtx& c) {
  HWND list = Item(c, ctl::kOverlayFormList);
  if (!list) return;
  GroupState& s = Group(c);
  OEMDEV& d = *c.oemdev;
  const bool host = Type() != 0;
  std::vector<FormItem> forms = host ? HostForms(c) : DeviceForms(c);
  // A two-page choice without its other-pages form is no two-page choice.
  if (TwoPageHost(d) && d.nFormListPos2p < 0) {
    d.bEnable2p = 0;
    MarkChanged(c);
  }
  // With shared forms the choice follows its file, wherever the folder now lists it.
  const std::u16string chosen =
      Shares() && !s.twoPage && d.nFormListPos >= 0 && size_t(d.nFormListPos) < s.items.size()
          ? s.items[size_t(d.nFormListPos)].path
          : u"";
  s.items.clear();
  s.twoPage = host && TwoPageHost(d);
  if (s.twoPage) {
    const FormItem *first = FormAt(forms, d.nFormListPos), *other = FormAt(forms, d.nFormListPos2p);
    s.items.push_back({GlobalTextOr("OvlInfo_FirstPage", u"FirstPage"), u"", -1, false});
    if (first) s.items.push_back({u" " + first->text, first->path, first->form, first->shared});
    s.items.push_back({GlobalTextOr("OvlInfo_OtherPages", u"OtherPages"), u"", -1, false});
    if (other) s.items.push_back({u" " + other->text, other->path, other->form, other->shared});
  } else {
    s.items = forms;
    if (!chosen.empty())
      for (const FormItem& f : s.items)
        if (f.path == chosen && f.form != d.nFormListPos) {
          d.nFormListPos = SHORT(f.form);
          break;
        }
  }
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const FormItem& item : s.items) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.text.c_str()));
  // Creating shared forms needs a folder that takes files.
  const bool sharedUsable = IsOvlSharedFolderOn(Sheet_GetDevOption(c.page)) &&
                            IsOvlSharedFolderWritable(Sheet_GetDevOption(c.page));
  SetItemOptionMark(c.page, "Overlay_Switch", "Ovl_Host_CreateShare", sharedUsable ? FALSE : TRUE);
}

void ShowSelection(PageCtx& c) {
  HWND list = Item(c, ctl::kOverlayFormList);
  if (!list) return;
  const GroupState& s = Group(c);
  if (s.twoPage) {
    SendMessageW(list, LB_SETCURSEL, WPARAM(-1), 0);
    return;
  }
  OEMDEV& d = *c.oemdev;
  const int count = int(s.items.size());
  if (d.nFormListPos >= count) {
    d.nFormListPos = SHORT(count > 0 ? 0 : -1);
    MarkChanged(c);
  }
  SendMessageW(list, LB_SETCURSEL, WPARAM(d.nFormListPos), 0);
}

void ShowText(PageCtx& c) {
  const OEMDEV& d = *c.oemdev;
  std::u16string text;
  if (Type() == 2 && d.nOverlay_Switch_op == kModeDevicePrint) {
    text = DeviceOverlayText(d, Sheet_GetWorkArea(c.page));
  } else if (Group(c).twoPage) {
    std::vector<FormItem> forms = Type() != 0 ? HostForms(c) : DeviceForms(c);
    const FormItem *first = FormAt(forms, d.nFormListPos), *other = FormAt(forms, d.nFormListPos2p);
    text = TwoPageOverlayText(first ? first->text : u"", d.nFormListPos < 0, other ? other->text : u"",
                              d.nFormListPos2p < 0);
  }
  SetDlgItemTextW(c.window, ctl::kOverlayChosenText, text.c_str());
}

void FillModes(PageCtx& c) {
  if (Type() != 2) return;
  OptionCombo_Fill(c.window, ctl::kOverlayModeList, reinterpret_cast<const OptionRecord*>(FindBuiltList("Overlay_Switch")));
  OptionCombo_SelectId(c.window, ctl::kOverlayModeList, c.oemdev->nOverlay_Switch_op);
}

void Refresh(PageCtx& c) {
  FillList(c);
  ShowSelection(c);
  ShowText(c);
  OverlayGroup_Update(c);
  InvalidateWindow(c.window);
}

bool ItemOff(const PageCtx& c, int id) {
  return IsItemDisabled(c.def.dialogId, DWORD(id), GetSettingItemTable()) != 0;
}
void Enable(PageCtx& c, int id, bool on) { EnableWindow(Item(c, id), on && !ItemOff(c, id)); }
void Show(PageCtx& c, int id, bool on) { ShowWindow(Item(c, id), on ? SW_SHOW : SW_HIDE); }

// Shows the chosen-forms text or the form list; the text takes the list's place.
void ShowTextForList(PageCtx& c, bool text) {
  HWND list = Item(c, ctl::kOverlayFormList), chosen = Item(c, ctl::kOverlayChosenText);
  if (text && list && chosen) {
    RECT r{};
    GetWindowRect(list, &r);
    MapWindowPoints(nullptr, c.window, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(chosen, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  Show(c, ctl::kOverlayChosenText, text && chosen);
  Show(c, ctl::kOverlayFormList, !(text && chosen));
}

bool AnyHostForm(const PageCtx& c) { return !HostForms(c).empty(); }

void StoreDeviceChoice(PageCtx& c, int index) {
  OEMDEV& d = *c.oemdev;
  const GroupState& s = Group(c);
  d.nFormListPos = SHORT(index);
  std::memset(d.szOvlFname_PS, 0, sizeof d.szOvlFname_PS);
  if (index >= 0 && size_t(index) < s.items.size()) {
    lstrcpynW(d.szOvlFname_PS, s.items[size_t(index)].path.c_str(), 41);
    int k = 0;
    for (const DevFormNode* f = DevFormList_GetFirst(SheetDeviceForms(c)); f; f = f->next)
      if (f->registered && k++ == index) d.dwOvlSrcType = DWORD(f->location);
  } else if (const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page)) {
    d.dwOvlSrcType = defaults->dwOvlSrcType;
  }
}

void OnOverlaySwitch(PageCtx& c) {
  PageChange change(c, ctl::kOverlayCheck);
  change.Keep(OEMDEV_FIELD(bOverlay)).Keep(OEMDEV_FIELD(nFormListPos));
  change.Keep(OEMDEV_FIELD(szOvlFname_PS)).Keep(OEMDEV_FIELD(dwOvlSrcType));
  c.oemdev->bOverlay = Checked(c, ctl::kOverlayCheck) ? 1 : 0;
  change.Test();
  if (!change.Refused() && c.oemdev->bOverlay && !Group(c).items.empty() && c.oemdev->nFormListPos < 0) {
    c.oemdev->nFormListPos = 0;
    if (Type() == 0) StoreDeviceChoice(c, 0);
  }
  change.Finish();
  Refresh(c);
}

void OnCreateSwitch(PageCtx& c) {
  PageChange change(c, ctl::kOverlayCreateCheck);
  change.Keep(OEMDEV_FIELD(bCreateForm));
  c.oemdev->bCreateForm = Checked(c, ctl::kOverlayCreateCheck) ? 1 : 0;
  change.Test();
  change.Finish();
  Refresh(c);
}

void OnListChoice(PageCtx& c) {
  const int index = int(SendMessageW(Item(c, ctl::kOverlayFormList), LB_GETCURSEL, 0, 0));
  if (Group(c).twoPage) return;
  PageChange change(c, ctl::kOverlayFormList);
  change.Keep(OEMDEV_FIELD(nFormListPos)).Keep(OEMDEV_FIELD(szOvlFname_PS)).Keep(OEMDEV_FIELD(dwOvlSrcType));
  if (Type() == 0) StoreDeviceChoice(c, index);
  else c.oemdev->nFormListPos = SHORT(index);
  change.Test();
  change.Finish();
  ShowSelection(c);
}

void OnMode(PageCtx& c) {
  const OptionRecord* row = OptionCombo_Selected(c.window, ctl::kOverlayModeList);
  if (!row) return;
  PageChange change(c, ctl::kOverlayModeList);
  change.Keep(OEMDEV_FIELD(nOverlay_Switch_op)).Keep(OEMDEV_FIELD(nFormListPos));
  const BYTE before = c.oemdev->nOverlay_Switch_op;
  c.oemdev->nOverlay_Switch_op = BYTE(OptionRowHead(row).id);
  change.Test();
  if (change.Refused()) OptionCombo_SelectId(c.window, ctl::kOverlayModeList, c.oemdev->nOverlay_Switch_op);
  // The list shows its first form chosen when none is: so is the setting.
  if (!change.Refused() && c.oemdev->nOverlay_Switch_op == kModeHostPrint && c.oemdev->nFormListPos < 0 &&
      !Group(c).items.empty())
    c.oemdev->nFormListPos = 0;
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  if (!change.Refused() && before != kModeDevicePrint && c.oemdev->nOverlay_Switch_op == kModeDevicePrint && work &&
      !work->bDevOverlayAcquired) {
    const DevOption* option = Sheet_GetDevOption(c.page);
    if (option && option->AutoAcquisition) OverlayGroup_FetchDeviceOverlays(c, FALSE);
  }
  change.Finish();
  Refresh(c);
}

void OnInformation(PageCtx& c, int id) {
  OEMDEV& d = *c.oemdev;
  if (Type() == 2 && d.nOverlay_Switch_op == kModeDevicePrint) {
    PageChange change(c, id);
    change.Keep(FieldRef{0, WORD(sizeof(OEMDEV))});
    if (!Popups().deviceOverlayInfo || change.RunPopup(Popups().deviceOverlayInfo) != IDOK) change.Restore();
    change.Finish();
    ShowText(c);
    return;
  }
  PageChange change(c, 0);
  change.Keep(FieldRef{0, WORD(sizeof(OEMDEV))});
  const INT_PTR answer = Popups().overlayInfo ? change.RunPopup(Popups().overlayInfo) : IDCANCEL;
  if (answer == IDOK) {
    FillList(c);
    if (Group(c).items.empty()) d.bOverlay = 0;
    change.Test(0);
  }
  change.Finish();
  Refresh(c);
}

std::u16string ListText(HWND list, UINT index) {
  const LRESULT n = SendMessageW(list, LB_GETTEXTLEN, index, 0);
  if (n <= 0 || n > 1024) return {};
  std::u16string text(size_t(n) + 1, u'\0');
  SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(size_t(n));
  return text;
}

}  // namespace

void OverlayGroup_SetPopups(const OverlayGroupPopups& popups) { Popups() = popups; }

BOOL OverlayGroup_FetchDeviceOverlays(PageCtx& c, BOOL reportAll) {
  WaitCursor wait{};
  WaitCursor_Init(&wait);
  WaitCursor_Add(&wait, 1);
  const BOOL ok = DevOvlTable_Fetch(c.window, c.page, reportAll);
  WaitCursor_Add(&wait, -1);
  WaitCursor_Destroy(&wait);
  return ok;
}

BOOL OverlayGroup_OwnsControl(int id) {
  for (int control : kControls)
    if (control == id) return TRUE;
  return FALSE;
}

void OverlayGroup_Init(PageCtx& c) {
  OEMDEV& d = *c.oemdev;
  const DeviceDescription* desc = GetDeviceDescription();
  const int type = Type();
  Group(c) = GroupState{};
  // The chosen host forms must still be there: else the first form, or no
  // overlay. No form chosen yet counts as one gone, so that the position
  // names the form the list shows chosen once forms are there. A form of a
  // shared folder that cannot be reached now stays chosen: the jobs that
  // use it say why they are refused until the folder is back.
  if (type != 0) {
    RescanSharedForms(c);
    const std::vector<FormItem> forms = HostForms(c);
    bool changed = false;
    auto check = [&](SHORT& index) {
      if (index >= 0 && size_t(index) < forms.size() &&
          FormList_ChoiceStands(FormList_NodeAt(SheetHostForms(c), index)))
        return;
      if (!forms.empty()) {
        if (index != 0) changed = true;
        index = 0;
      }
    };
    check(d.nFormListPos);
    if (d.bEnable2p) check(d.nFormListPos2p);
    if (forms.empty() && (d.bOverlay || d.nFormListPos != -1 || d.nOverlay_Switch_op == kModeHostPrint)) {
      d.bOverlay = 0;
      d.nFormListPos = -1;
      if (d.nOverlay_Switch_op == kModeHostPrint) d.nOverlay_Switch_op = kModeNone;
      changed = true;
    }
    if (changed) MarkChanged(c);
  }
  const bool model = desc && desc->Overlay;
  auto pair = [&](int a, int b) {
    const bool on = model && IsControlAvailable(c.page, DWORD(a));
    Show(c, a, on);
    Show(c, b, on);
  };
  if (model && type == 2) {
    pair(ctl::kOverlayChosenText, ctl::kOverlayCreateStopIcon);
    pair(ctl::kOverlayCreateCheck, ctl::kOverlayStopIcon);
    pair(ctl::kOverlayCheck, ctl::kOverlayDeviceInfoButton);
    Show(c, ctl::kOverlayDeviceInfoButton, IsControlAvailable(c.page, ctl::kOverlayDeviceInfoButton) != FALSE);
    Show(c, ctl::kOverlayInfoButton, IsControlAvailable(c.page, ctl::kOverlayInfoButton) != FALSE);
    // The mode list stands in for the overlay switch: its information button
    // goes under the form list it belongs to, where the other one would be.
    HWND info = Item(c, ctl::kOverlayDeviceInfoButton), other = Item(c, ctl::kOverlayInfoButton);
    auto shown = [](HWND w) { return (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0; };
    if (info && other && shown(info) && !shown(other)) {
      RECT r{};
      GetWindowRect(other, &r);
      MapWindowPoints(nullptr, c.window, reinterpret_cast<POINT*>(&r), 2);
      SetWindowPos(info, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
  } else {
    pair(ctl::kOverlayModeStopIcon, ctl::kOverlayModeLabel);
    pair(ctl::kOverlayModeList, ctl::kOverlayChosenText);
    pair(ctl::kOverlayCreateCheck, ctl::kOverlayStopIcon);
    pair(ctl::kOverlayCheck, ctl::kOverlayDeviceInfoButton);
    pair(ctl::kOverlayInfoButton, ctl::kOverlayFormList);
    // The device overlays' button belongs to the mode list's models; here it
    // would be a second way into the same form information.
    if (!IsControlAvailable(c.page, ctl::kOverlayDeviceInfoButton)) Show(c, ctl::kOverlayDeviceInfoButton, false);
  }
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(c.page);
  DevOvlTable_Reset(work);
  if (work && native && work->bDevOverlayAcquired && native->pDevOverlay)
    DevOvlTable_Fill(work, native->pDevOverlay, work->nDevOverlaySize);
  // Creating shared forms needs the folder; the correction is the sheet's to know of.
  if (Overlay_CheckSharedFolder(Sheet_GetDevOption(c.page), &d)) MarkChanged(c);
}

void OverlayGroup_Prepare(PageCtx& c) {
  // What the shared folder holds now: the fill that follows keeps the chosen
  // form by its file wherever the folder lists it.
  RescanSharedForms(c);
}

void OverlayGroup_Fill(PageCtx& c) {
  const DeviceDescription* model = GetDeviceDescription();
  if (!model || !model->Overlay) return;
  FillList(c);
  FillModes(c);
  PageKit_SetCheck(c.window, ctl::kOverlayCheck, c.oemdev->bOverlay != 0);
  PageKit_SetCheck(c.window, ctl::kOverlayCreateCheck, c.oemdev->bCreateForm != 0);
  ShowSelection(c);
  ShowText(c);
}

void OverlayGroup_Update(PageCtx& c) {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !desc->Overlay) return;
  const OEMDEV& d = *c.oemdev;
  const int type = Type();
  HWND list = Item(c, ctl::kOverlayFormList);
  const bool hasItems = list && SendMessageW(list, LB_GETCOUNT, 0, 0) > 0;
  if (type == 2) {
    const BYTE mode = d.nOverlay_Switch_op;
    Enable(c, ctl::kOverlayModeList, true);
    const bool text = mode == kModeNone || mode == kModeDevicePrint || (mode == kModeHostPrint && d.bEnable2p);
    ShowTextForList(c, text);
    const bool listOff = mode == kModeCreate || mode == kModeDevicePrint || mode == kModeCreateShared;
    Enable(c, ctl::kOverlayFormList, !listOff);
    if (!listOff && hasItems && SendMessageW(list, LB_GETCURSEL, 0, 0) < 0) SendMessageW(list, LB_SETCURSEL, 0, 0);
    Enable(c, ctl::kOverlayChosenText, mode == kModeDevicePrint || (mode == kModeHostPrint && d.bEnable2p));
    Enable(c, ctl::kOverlayDeviceInfoButton, mode == kModeHostPrint || mode == kModeDevicePrint);
  } else {
    ShowTextForList(c, d.bOverlay && d.bEnable2p);
    Enable(c, ctl::kOverlayChosenText, d.bOverlay != 0);
    Enable(c, ctl::kOverlayFormList, d.bOverlay || !hasItems);
    const bool info = desc->SoftOverlay_DlgType == 2 ? (d.bOverlay || !d.bEnable2p) : !d.bCreateForm;
    Enable(c, ctl::kOverlayInfoButton, info);
  }
  Enable(c, ctl::kOverlayCreateCheck, !d.bOverlay);
  const bool booklet = oemval::IsDriverBooklet(desc, d);
  Enable(c, ctl::kOverlayCheck, !d.bCreateForm && hasItems && !booklet);
}

BOOL OverlayGroup_Command(PageCtx& c, int id, WORD code) {
  if (!OverlayGroup_OwnsControl(id)) return FALSE;
  if (id == ctl::kOverlayCheck && code == BN_CLICKED) OnOverlaySwitch(c);
  else if (id == ctl::kOverlayCreateCheck && code == BN_CLICKED) OnCreateSwitch(c);
  else if (id == ctl::kOverlayFormList && code == LBN_SELCHANGE) OnListChoice(c);
  else if (id == ctl::kOverlayModeList && code == CBN_SELENDOK) OnMode(c);
  else if ((id == ctl::kOverlayInfoButton || id == ctl::kOverlayDeviceInfoButton) && code == BN_CLICKED)
    OnInformation(c, id);
  return TRUE;
}

int OverlayGroup_Validate(PageCtx& c) {
  if (Type() != 2 || c.oemdev->nOverlay_Switch_op != kModeHostPrint || AnyHostForm(c)) return 0;
  PoolMessageBox(c.window, kMessageTitle, kNoHostFormText, 0, MB_OK | MB_ICONWARNING, 0, 0);
  return ctl::kOverlayModeList;
}

BOOL OverlayGroup_Default(PageCtx& c, const OEMDEV& defaults) {
  OEMDEV& d = *c.oemdev;
  const OEMDEV before = d;
  const int type = Type();
  d.nOverlay_Switch_op = defaults.nOverlay_Switch_op;
  d.bOverlay = defaults.bOverlay;
  if ((type == 1 && before.bOverlay) || (type == 2 && before.nOverlay_Switch_op == kModeHostPrint))
    d.nFormListPos = defaults.nFormListPos;
  if (type == 1) {
    d.nOverlay = defaults.nOverlay;
    d.nFormLaying = defaults.nFormLaying;
    d.bCreateForm = defaults.bCreateForm;
  }
  if (type == 0) {
    if (lstrcmpiW(d.szOvlFname_PS, defaults.szOvlFname_PS) != 0)
      std::memcpy(d.szOvlFname_PS, defaults.szOvlFname_PS, sizeof d.szOvlFname_PS);
    d.nOverlay = defaults.nOverlay;
  }
  OverlayGroup_Fill(c);
  return std::memcmp(&before, &d, sizeof d) != 0;
}

BOOL OverlayGroup_DrawItem(PageCtx& c, const DRAWITEMSTRUCT* item) {
  if (!item) return FALSE;
  if (int(item->CtlID) == ctl::kOverlayModeList) {
    DrawIconComboItem(item);
    return TRUE;
  }
  if (int(item->CtlID) != ctl::kOverlayFormList) return FALSE;
  if (item->itemID == UINT(-1)) {
    if (item->itemAction & ODA_FOCUS) DrawItemFocusRect(item, 0);
    return TRUE;
  }
  const GroupState& s = Group(c);
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    DrawItemBackground(item, 0);
    const std::u16string text = ListText(item->hwndItem, item->itemID);
    const bool withIcon = Shares() && item->itemID < s.items.size() && s.items[item->itemID].form >= 0 &&
                          !s.twoPage;
    RECT r = item->rcItem;
    if (withIcon) {
      DrawMaskedBitmapCell(item->hDC, r.left + 1, r.top, 482, 483, s.items[item->itemID].shared ? 0 : 1, 16);
      r.left += 18;
    }
    SetBkMode(item->hDC, TRANSPARENT);
    SetTextColor(item->hDC, GetSysColor(item->itemState & ODS_SELECTED ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    r.left += 2;
    DrawTextW(item->hDC, text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (item->itemAction & ODA_FOCUS) DrawItemFocusRect(item, 0);
  return TRUE;
}

UINT OverlayGroup_ItemHeight(int controlId) {
  return controlId == ctl::kOverlayFormList || controlId == ctl::kOverlayModeList ? kItemHeight : 0;
}

void OverlayGroup_Destroy(PageCtx& c) { Group(c) = GroupState{}; }

// Paper Setting: the paper type, basis weight, colour and holes of the
// paper in each tray (the document's per-tray records), one row per tray.
#include <dialog_ids.h>

#include <cstring>
#include <string>

#include "dialogs/sizes/media_fields.h"
#include "dialogs/sizes/size_common.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/medialist/media_list_view.h"
#include "sheetui/pagekit/option_combo.h"
#include "state/state.h"
#include "stores/papers/media_list.h"
#include "stores/sheet/sheet.h"

namespace {

using sizedlg::kMediaFields;
using sizedlg::MediaField;
using sizedlg::MediaValue;
using sizedlg::SetMediaValue;

constexpr WORD kTemplate = tpl::kPaperSetting;
constexpr ULONG_PTR kHelpContext = 1500;
constexpr int kTrayControl = ctl::kInTray;  // the rules know a tray change by the Basics page's source list

struct State {
  const OptionRecord* trays[DEVOPTION_TRAY_COUNT] = {};
  int count = 0;
  int selected = -1;
  SHORT sourceAtOpen = 0;
  SHORT mediaAtOpen = 0;
  // After a refused tray change the list may still carry the user's
  // gesture on to another row: the next change that no key press in the
  // list explains is put back once, unasked.
  bool undoNextChange = false;
};

std::u16string NameOf(const OptionRecord* list, LONG id) {
  for (const OptionRecord* r = list; r && r->keyword[0]; r = NextOptionRowOf(r))
    if (r->id == id) {
      const WCHAR* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(r) + sizeof(OptionRecord));
      size_t n = 0;
      while (n < 32 && name[n]) ++n;
      return std::u16string(name, n);
    }
  return u"";
}

void SetCell(HWND list, int row, int column, const std::u16string& text) {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = const_cast<LPWSTR>(text.c_str());
  SendMessageW(list, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

void ShowRowTexts(const PopupCtx& c, const State& s, int row) {
  const DeviceDescription* desc = GetDeviceDescription();
  HWND list = GetDlgItem(c.dialog, ctl::kTrayMediaList);
  int column = 1;
  for (const MediaField& x : kMediaFields) {
    if (!IsMediaColumnShown(desc, x.column)) continue;
    SetCell(list, row, column++, NameOf(desc->*x.list, MediaValue(c.oemdev->PTInfoEach[row], x.column)));
  }
  (void)s;
}

void FillList(const PopupCtx& c, State& s) {
  const DeviceDescription* desc = GetDeviceDescription();
  HWND list = GetDlgItem(c.dialog, ctl::kTrayMediaList);
  RECT r{};
  GetClientRect(list, &r);
  const int width = r.right - r.left;
  struct Column {
    MediaColumn column;
    const char16_t* title;
    int percent;
  } columns[] = {{kMediaTray, u"Tray", 20}, {kMediaType, u"Type", 25}, {kMediaWeight, u"Weight", 20},
                 {kMediaColor, u"Colour", 15}, {kMediaHole, u"Punching", 15}};
  int at = 0;
  for (const Column& c : columns) {
    if (!IsMediaColumnShown(desc, c.column)) continue;
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<LPWSTR>(c.title);
    col.cx = width * c.percent / 100 + (c.column == kMediaTray ? 20 : 0);
    SendMessageW(list, LVM_INSERTCOLUMNW, WPARAM(at++), reinterpret_cast<LPARAM>(&col));
  }
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  MediaTypeList_Subclass(list);
  // The rows are drawn here (TrayRowDraw): the one image is the warning a
  // marked tray carries before its name.
  if (HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 0)) {
    ImageList_ReplaceIcon(images, -1, LoadIconW(nullptr, IDI_WARNING));
    auto* previous = reinterpret_cast<HIMAGELIST>(
        SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images)));
    if (previous && previous != images) ImageList_Destroy(previous);
  }
  s.count = MediaTrayRows(desc, s.trays);
  for (int i = 0; i < s.count; ++i) {
    const std::u16string name = NameOf(desc->InTrayList, s.trays[i]->id);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(name.c_str());
    item.lParam = i;
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    ShowRowTexts(c, s, i);
  }
}

// A row of the tray list: the warning before a marked tray's name, the
// texts in the row's state colours, the focus rectangle.
BOOL TrayRowDraw(const State& s, const DRAWITEMSTRUCT* item) {
  const int warning = item->itemData < ULONG_PTR(s.count) && s.trays[item->itemData]->iconShown ? 0 : -1;
  MediaTypeList_DrawRow(item, &warning, 1, true);
  return TRUE;
}

// The rules judge the selected row's tray and media type while the dialog
// is open, and remember the row.
void TellRules(const PopupCtx& c, const State& s) {
  if (s.selected < 0) return;
  SetPaperPopupEdit(c.dialog, s.trays[s.selected]->id, c.oemdev->PTInfoEach[s.selected].nPaperType2);
  SetPaperPopupTrayRow(c.dialog, s.selected);
}

void ShowCombos(const PopupCtx& c, const State& s) {
  sizedlg::ShowMediaCombos(c.dialog, s.selected >= 0 ? &c.oemdev->PTInfoEach[s.selected] : nullptr);
}

void SelectRow(HWND dialog, int row) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendDlgItemMessageW(dialog, ctl::kTrayMediaList, LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
  SendDlgItemMessageW(dialog, ctl::kTrayMediaList, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
}

RECT RectInDialog(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The device group goes; what lies below it moves up by the distance
// between the two groups and the dialog shrinks by as much.
void HideDeviceGroup(HWND dialog) {
  const LONG distance = RectInDialog(dialog, ctl::kTrayMediaGroup).top - RectInDialog(dialog, ctl::kDevMediaGroup).top;
  for (int id : {ctl::kDevMediaGroup, ctl::kDevMediaList, ctl::kDevStatusCopy}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  if (distance <= 0) return;
  for (int id : {ctl::kTrayMediaGroup, ctl::kTrayMediaList, ctl::kMediaTypeLabel, ctl::kMediaType, ctl::kMediaColorLabel,
                 ctl::kMediaColor, ctl::kMediaWeightLabel, ctl::kMediaWeight, ctl::kMediaHoleLabel, ctl::kMediaHole, IDOK,
                 IDCANCEL, IDHELP, ctl::kDefaultButton}) {
    const RECT r = RectInDialog(dialog, id);
    SetWindowPos(GetDlgItem(dialog, id), nullptr, r.left, r.top - distance, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  RECT w{};
  GetWindowRect(dialog, &w);
  SetWindowPos(dialog, nullptr, 0, 0, w.right - w.left, w.bottom - w.top - distance, SWP_NOMOVE | SWP_NOZORDER);
}

BOOL OnInit(const PopupCtx& popup) {
  PopupCtx c;
  State* state = sizedlg::Open<State>(popup, false, &c);
  if (!state) return TRUE;
  const HWND dialog = c.dialog;
  State& s = *state;
  const DeviceDescription* desc = GetDeviceDescription();
  sizedlg::FillMediaCombos(dialog);
  FillList(c, s);
  s.sourceAtOpen = c.oemdev->nDefaultSource;
  s.mediaAtOpen = c.oemdev->nMediaType;
  const int start = s.count ? MediaTrayStartRow(desc, c.oemdev->nDefaultSource) : 0;
  if (s.count) c.oemdev->nDefaultSource = SHORT(s.trays[start]->id);
  s.selected = s.count ? start : -1;
  SetConstraintMediaBinding(dialog, MEDIA_BINDING_TRAY_ROWS);
  TellRules(c, s);
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
  if (s.selected >= 0) SelectRow(dialog, s.selected);
  // Without the device's media information the device group has nothing to
  // show; with it, the trays the device reported when the sheet opened.
  if (!desc || !desc->Dlg_MediaType_DevStatus) {
    HideDeviceGroup(dialog);
  } else {
    MediaTypeList_TakeAcquiredTrays(c.page);
    MediaTypeList_SetupColumns(dialog, ctl::kDevMediaList);
    MediaTypeList_Fill(dialog, c.page, ctl::kDevMediaList);
  }
  ShowCombos(c, s);
  sizedlg::MediaCombosReadOnly(dialog, c.page);
  // The copy changes the document's trays: not on a sheet that may not be changed.
  if (!Sheet_IsEditable(c.page)) EnableWindow(GetDlgItem(dialog, ctl::kDevStatusCopy), FALSE);
  return TRUE;
}

void OnRow(const PopupCtx& c, State& s, int row) {
  if (row < 0 || row >= s.count || row == s.selected) return;
  if (s.undoNextChange && s.selected >= 0) {
    s.undoNextChange = false;
    SelectRow(c.dialog, s.selected);
    return;
  }
  const int previous = s.selected;
  SettingChange change(c.oemdev, c.dialog, nullptr, kTrayControl);
  change.Keep(OEMDEV_FIELD(nDefaultSource));
  s.selected = row;
  c.oemdev->nDefaultSource = SHORT(s.trays[row]->id);
  TellRules(c, s);
  // Only the user's No (100) puts the row back. The other refusal (101) is
  // the rules' warning about a choice marked in the Basics page's source
  // list; a row of this list is no such choice (even a tray marked there is
  // judged here like any other, without a warning), so 101 never comes here.
  if (DoConstraints(0, c.dialog, nullptr, kTrayControl, -1, 0) == CST_RESULT_NO && previous >= 0) {
    change.Restore();
    s.selected = previous;
    SelectRow(c.dialog, previous);
    s.undoNextChange = true;
    TellRules(c, s);
  }
  ShowCombos(c, s);
}

void OnCombo(const PopupCtx& c, State& s, const MediaField& x) {
  const OptionRecord* chosen = OptionCombo_Selected(c.dialog, x.combo);
  if (!chosen || s.selected < 0) return;
  PTInfo& row = c.oemdev->PTInfoEach[s.selected];
  const LONG old = MediaValue(row, x.column);
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), x.combo);
  change.Keep(sizedlg::MediaFieldOf(*c.oemdev, row, x.column)).Keep(OEMDEV_FIELD(nMediaType));
  SetMediaValue(row, x.column, chosen->id);
  if (x.column == kMediaType) c.oemdev->nMediaType = SHORT(chosen->id);
  TellRules(c, s);
  change.Test();
  if (change.Refused()) OptionCombo_SelectId(c.dialog, x.combo, old);
  TellRules(c, s);
  sizedlg::Hints(c, kTemplate);
  ShowRowTexts(c, s, s.selected);
}

void OnDefault(const PopupCtx& c, State& s) {
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page);
  if (!def || s.selected < 0) return;
  for (const MediaField& x : kMediaFields)
    SetMediaValue(c.oemdev->PTInfoEach[s.selected], x.column, MediaValue(def->PTInfoEach[s.selected], x.column));
  TellRules(c, s);
  ShowCombos(c, s);
  ShowRowTexts(c, s, s.selected);
}

// DevStatus Copy: what the device reported loaded in each tray becomes the
// document's paper of that tray, field by field; a field the device left
// unreported (or the model does not show) keeps the document's value.
void OnDevStatusCopy(const PopupCtx& c, State& s) {
  const DeviceDescription* desc = GetDeviceDescription();
  const DevOption* dev = Sheet_GetDevOption(c.page);
  if (!desc || !dev) return;
  auto same = [](const char (&a)[32], const char* b) { return std::strncmp(a, b, sizeof a) == 0; };
  for (int i = 0; i < s.count; ++i) {
    const char* key = s.trays[i]->keyword;
    const DevOptionTray* from = nullptr;
    for (const DevOptionTray& t : dev->InTrayInfo)
      if (t.keyword[0] && same(t.keyword, key)) {
        from = &t;
        break;
      }
    PTInfo* to = nullptr;
    for (PTInfo& row : c.oemdev->PTInfoEach) {
      if (!row.szKey[0]) break;
      if (same(row.szKey, key)) {
        to = &row;
        break;
      }
    }
    if (!from || !to) continue;
    const struct {
      MediaColumn column;
      LONG value, unset;
    } reported[] = {{kMediaType, from->mediaType, -1},
                    {kMediaWeight, from->mediaWeight, -1},
                    {kMediaColor, from->mediaColor, -1},
                    {kMediaHole, from->prePunched, 255}};
    for (const auto& r : reported)
      if (IsMediaColumnShown(desc, r.column) && r.value != r.unset) SetMediaValue(*to, r.column, r.value);
  }
  for (int i = 0; i < s.count; ++i) ShowRowTexts(c, s, i);
  TellRules(c, s);
  ShowCombos(c, s);
}

void Close(const PopupCtx& c, State& s, int answer) {
  if (answer == IDCANCEL) PopupKit_RestoreCopy(c.dialog, c.oemdev);
  // The tray and media type in use are the Basics page's: the dialog only
  // borrowed them to show each tray.
  c.oemdev->nDefaultSource = s.sourceAtOpen;
  c.oemdev->nMediaType = s.mediaAtOpen;
  SetPaperPopupEdit(c.dialog, -1, -1);
  SetConstraintMediaBinding(c.dialog, MEDIA_BINDING_TRAY_IN_USE);
  EndDialog(c.dialog, answer);
}

void Combo(const PopupCtx& c, State& s, int id, WORD) { OnCombo(c, s, *sizedlg::FindMediaField(id)); }
void Copy(const PopupCtx& c, State& s, int, WORD) { OnDevStatusCopy(c, s); }
bool Ok(const PopupCtx& c, State& s) {
  Close(c, s, IDOK);
  return false;
}
void Cancel(const PopupCtx& c, State& s) { Close(c, s, IDCANCEL); }

INT_PTR OnNotify(const PopupCtx& popup, const NMHDR* hdr) {
  PopupCtx c;
  State* f = sizedlg::Of<State>(popup, &c);
  if (!f || hdr->idFrom != UINT_PTR(ctl::kTrayMediaList)) return FALSE;
  State& s = *f;
  // A key pressed in the list (Up among them) is the user moving on:
  // the change it brings is judged, not put back.
  if (hdr->code == LVN_KEYDOWN) s.undoNextChange = false;
  if (hdr->code != LVN_ITEMCHANGED) return FALSE;
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(hdr);
  if ((change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED)) OnRow(c, s, change->iItem);
  return FALSE;
}

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  PopupCtx sheet;
  const State* s = sizedlg::Of<State>(c, &sheet);
  if (!s) return FALSE;
  if (item->CtlType == ODT_LISTVIEW && item->CtlID == UINT(ctl::kTrayMediaList)) return TrayRowDraw(*s, item);
  return MediaTypeList_DrawItem(item) || sizedlg::MediaCombosDrawMessage(WM_DRAWITEM, reinterpret_cast<LPARAM>(item));
}

// The combos measure their rows once the dialog has its sheet.
BOOL OnMessage(const PopupCtx& c, UINT message, WPARAM, LPARAM lParam, INT_PTR* result) {
  PopupCtx sheet;
  if (message != WM_MEASUREITEM || !sizedlg::Of<State>(c, &sheet)) return FALSE;
  *result = sizedlg::MediaCombosDrawMessage(message, lParam);
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kDevStatusCopy, BN_CLICKED, sizedlg::OnSheet<State, Copy>},
    {ctl::kMediaType, CBN_SELENDOK, sizedlg::OnSheet<State, Combo>},
    {ctl::kMediaWeight, CBN_SELENDOK, sizedlg::OnSheet<State, Combo>},
    {ctl::kMediaColor, CBN_SELENDOK, sizedlg::OnSheet<State, Combo>},
    {ctl::kMediaHole, CBN_SELENDOK, sizedlg::OnSheet<State, Combo>},
    {},
};

const PopupDef kDef = sizedlg::SizePopup<State, OnDefault, Ok>({
    .dialogId = kTemplate,
    .dispTable = "Dlg_MediaType",
    .dropDowns = true,
    .helpContext = kHelpContext,
    .init = OnInit,
    .commands = kCommands,
    .cancel = sizedlg::CancelOf<State, Cancel>,
    .notify = OnNotify,
    .drawItem = OnDrawItem,
    .message = OnMessage,
});

}  // namespace

INT_PTR CALLBACK Prc_PaperSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

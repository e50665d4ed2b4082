// Edit Easy Set: rename, describe, re-icon, share, reorder, delete, export
// and import favourites. The dialog works on copies of the entries; OK
// stores them and only then do they become the sheet's list.
#include <dialog_ids.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/easyset/easyset_dialogs.h"
#include "dialogs/launch/launch.h"
#include "records/oemdev.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "sheetui/preview/preview.h"
#include "sheetui/favfiles/favfiles.h"
#include "sheetui/favsummary/favsummary.h"
#include "stores/easyset/entry_ops.h"
#include "stores/easyset/tab_strip.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr LONG kTitleSlot = 1;
constexpr LONG kTakenNameSlot = 4, kTakenNameExtra = 161;
constexpr LONG kDeleteTitleSlot = 5, kDeleteSlot = 6, kDeleteExtra = 300;
constexpr LONG kNotStoredSlot = 12;

struct EditCtx {
  const PROPSHEETPAGEW* page;
  EasySetList* lines;           // copies of the sheet's entries, in list order
  EasySetRecord* wasCurrent;    // the copy of the entry current when the dialog opened
  LONG current;                 // the line whose fields are shown
  BOOL admin;
  int iconCount;
  bool expanded;
  bool filling;                 // the dialog writes its own fields
  bool summary;                 // the summary's label table is held for this dialog
  std::vector<BYTE> savedOemdev;
  std::u16string remainingFormat;  // the text of the remaining-count label
  std::u16string shownName;        // the current line's name when it was shown
};

// The dialog's own state, in its popup slot; its user slot holds the page
// context, as the constraint engine reads the sheet from there. None until
// the dialog found the sheet's list, and none once it is destroyed.
EditCtx* Ctx(HWND dialog) {
  EditCtx* c = PopupKit_State<EditCtx>(dialog);
  return c && c->page ? c : nullptr;
}
HWND List(HWND dialog) { return GetDlgItem(dialog, ctl::kFavEditList); }

EasySetRecord* LineRecord(HWND dialog, LONG line) {
  const LRESULT data = SendMessageW(List(dialog), LB_GETITEMDATA, WPARAM(line), 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<EasySetRecord*>(data);
}

LONG LineCount(HWND dialog) { return LONG(SendMessageW(List(dialog), LB_GETCOUNT, 0, 0)); }

// The name the strip shows, the Default entry's included.
void NameOf(const EasySetRecord* r, WCHAR (&out)[33]) { EasySet_ShownName(r, out); }

void SetLineText(HWND dialog, LONG line, EasySetRecord* r) {
  WCHAR name[33];
  NameOf(r, name);
  HWND list = List(dialog);
  SendMessageW(list, LB_DELETESTRING, WPARAM(line), 0);
  SendMessageW(list, LB_INSERTSTRING, WPARAM(line), reinterpret_cast<LPARAM>(name));
  SendMessageW(list, LB_SETITEMDATA, WPARAM(line), reinterpret_cast<LPARAM>(r));
}

void FillList(HWND dialog, EditCtx* c) {
  HWND list = List(dialog);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (EasySetRecord* r = EasySet_First(c->lines); r; r = EasySet_Next(r)) {
    WCHAR name[33];
    NameOf(r, name);
    const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    SendMessageW(list, LB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(r));
  }
}

bool Editable(const EditCtx* c, const EasySetRecord* r) {
  return r && EasySet_IsEditable(r->header, r->perUser, c->admin);
}

void UpdateStates(HWND dialog, EditCtx* c) {
  const EasySetRecord* r = LineRecord(dialog, c->current);
  const bool editable = Editable(c, r);
  const EasySetCounts counts = EasySet_Counts(c->lines);
  WCHAR name[kEasySetNameStored + 1];
  FavDlg_GetText(dialog, ctl::kFavName, name, kEasySetNameStored + 1);
  const bool named = name[0] != 0;
  for (int id : {ctl::kFavNameLabel, ctl::kFavName, ctl::kFavCommentLabel, ctl::kFavComment, ctl::kFavIconShown,
                 ctl::kFavEditDelete, ctl::kFavEditOption})
    EnableWindow(GetDlgItem(dialog, id), editable);
  EnableWindow(GetDlgItem(dialog, ctl::kFavIcon), editable && r->header.iconShown);
  const bool sharing = editable && (r->perUser ? c->admin && counts.shared < kEasySetMaxShared
                                               : counts.personal < kEasySetMaxPersonal);
  EnableWindow(GetDlgItem(dialog, ctl::kFavSharing), sharing);
  EnableWindow(GetDlgItem(dialog, ctl::kFavEditImport), named && counts.personal < kEasySetMaxPersonal);
  EnableWindow(GetDlgItem(dialog, ctl::kFavEditExport), named && editable);
  // Up at the top or Down at the bottom goes grey under the user's focus:
  // the focus moves on to the list rather than into nowhere.
  HWND focus = GetFocus();
  const std::pair<int, bool> moves[] = {{ctl::kFavEditUp, named && c->current > 0},
                                        {ctl::kFavEditDown, named && c->current + 1 < LineCount(dialog)}};
  for (const auto& [id, enabled] : moves) {
    HWND button = GetDlgItem(dialog, id);
    EnableWindow(button, enabled);
    if (!enabled && button && button == focus) SetFocus(List(dialog));
  }
  EnableWindow(List(dialog), named);
  EnableWindow(GetDlgItem(dialog, IDOK), named);
  // The remaining count, by the label's format.
  WCHAR text[160] = {};
  const LONG remaining = EasySet_Remaining(counts, c->admin);
  wsprintfW(text, c->remainingFormat.find(u"%d") != std::u16string::npos ? c->remainingFormat.c_str() : u"%d",
            int(remaining));
  SetDlgItemTextW(dialog, ctl::kFavEditRemaining, text);
}

// The preview paints the sheet's settings: the current line's, read over
// what the sheet held when the dialog opened (that copy itself when the line
// does not read), go into the sheet until the dialog closes.
void ShowPreview(HWND dialog, EditCtx* c) {
  OEMDEV* oemdev = Sheet_GetOEMDEV(c->page);
  if (!oemdev || c->savedOemdev.size() != sizeof(OEMDEV)) return;
  auto block = std::make_unique<OEMDEV>();
  std::memcpy(block.get(), c->savedOemdev.data(), sizeof(OEMDEV));
  if (!EasySet_ReadWhole(c->page, LineRecord(dialog, c->current), block.get()))
    std::memcpy(block.get(), c->savedOemdev.data(), sizeof(OEMDEV));
  std::memcpy(oemdev, block.get(), sizeof(OEMDEV));
  for (int id : {ctl::kPreviewPane, ctl::kHintIcon}) InvalidateWindow(GetDlgItem(dialog, id));
}

void ShowFields(HWND dialog, EditCtx* c) {
  ShowPreview(dialog, c);
  const EasySetRecord* r = LineRecord(dialog, c->current);
  if (!r) return;
  c->filling = true;
  WCHAR name[33], comment[257] = {};
  NameOf(r, name);
  c->shownName = name;
  std::memcpy(comment, r->header.comment, sizeof r->header.comment);
  SetDlgItemTextW(dialog, ctl::kFavName, name);
  SetDlgItemTextW(dialog, ctl::kFavComment, comment);
  CheckDlgButton(dialog, ctl::kFavIconShown, r->header.iconShown ? BST_CHECKED : BST_UNCHECKED);
  FavDlg_SelectIcon(dialog, r->header.icon, c->iconCount);
  CheckDlgButton(dialog, ctl::kFavSharing, r->perUser ? BST_UNCHECKED : BST_CHECKED);
  c->filling = false;
  SendMessageW(List(dialog), LB_SETCURSEL, WPARAM(c->current), 0);
  EasySet_EditShowSummary(dialog, c->page, r);
}

// The shown fields into the current line; false (the line stays current,
// the focus on the name) when the name is empty or taken.
bool CommitFields(HWND dialog, EditCtx* c) {
  EasySetRecord* r = LineRecord(dialog, c->current);
  if (!r) return true;
  if (!Editable(c, r)) return true;
  WCHAR name[kEasySetNameStored + 1], comment[kEasySetCommentChars + 1];
  FavDlg_GetText(dialog, ctl::kFavName, name, kEasySetNameStored + 1);
  FavDlg_GetText(dialog, ctl::kFavComment, comment, kEasySetCommentChars + 1);
  EasySet_TrimName(name);
  // A name the line kept from its store is let stand, though an older store
  // may hold it twice or under a name now kept for the driver's own items:
  // the user may leave the line as it is and loses nothing.
  if (lstrcmpW(name, c->shownName.c_str()) != 0 && EasySet_CheckName(c->lines, name, r) != kEasySetNameOk) {
    PoolMessageBoxText(dialog, kTitleSlot, kTakenNameSlot, kTakenNameExtra, MB_OK | MB_ICONWARNING, name, nullptr);
    SendMessageW(List(dialog), LB_SETCURSEL, WPARAM(c->current), 0);
    SetFocus(GetDlgItem(dialog, ctl::kFavName));
    return false;
  }
  std::memset(r->header.name, 0, sizeof r->header.name);
  std::memcpy(r->header.name, name, size_t(lstrlenW(name)) * sizeof(WCHAR));
  std::memset(r->header.comment, 0, sizeof r->header.comment);
  std::memcpy(r->header.comment, comment, size_t(lstrlenW(comment)) * sizeof(WCHAR));
  r->header.iconShown = IsDlgButtonChecked(dialog, ctl::kFavIconShown) == BST_CHECKED ? 1 : 0;
  if (c->iconCount > 0 && FavDlg_SelectedIcon(dialog) >= 0) r->header.icon = WORD(FavDlg_SelectedIcon(dialog));
  // The entry's text carries its header: written again in a new block that
  // takes the old one's place in the lines.
  EasySetRecord* prev = r->prev;
  EasySetRecord* next = r->next;
  const bool wasCurrent = c->wasCurrent == r;
  const LONG perUser = r->perUser, isDefault = r->isDefault;
  r->prev = r->next = nullptr;
  EasySetRecord* fresh = EasySet_RewriteText(r);
  if (fresh == r || !fresh) {
    r->prev = prev;
    r->next = next;
    return true;
  }
  fresh->perUser = perUser;
  fresh->isDefault = isDefault;
  fresh->prev = prev;
  fresh->next = next;
  if (prev) prev->next = fresh;
  else c->lines->first = fresh;
  if (next) next->prev = fresh;
  else c->lines->last = fresh;
  if (wasCurrent) c->wasCurrent = fresh;
  SetLineText(dialog, c->current, fresh);
  return true;
}

void SelectLine(HWND dialog, EditCtx* c, LONG line) {
  if (line < 0 || line >= LineCount(dialog)) return;
  if (line != c->current && !CommitFields(dialog, c)) return;
  c->current = line;
  DoConstraints(0, dialog, dialog, ctl::kFavEditList, 0, 0);
  ShowFields(dialog, c);
  UpdateStates(dialog, c);
}

void OnNameTyped(HWND dialog, EditCtx* c) {
  if (c->filling) return;
  EasySetRecord* r = LineRecord(dialog, c->current);
  if (!r || !Editable(c, r)) return;
  WCHAR name[kEasySetNameStored + 1];
  FavDlg_GetText(dialog, ctl::kFavName, name, kEasySetNameStored + 1);
  std::memset(r->header.name, 0, sizeof r->header.name);
  std::memcpy(r->header.name, name, size_t(lstrlenW(name)) * sizeof(WCHAR));
  SetLineText(dialog, c->current, r);
  SendMessageW(List(dialog), LB_SETCURSEL, WPARAM(c->current), 0);
  UpdateStates(dialog, c);
}

// Swaps the current line with its neighbour (`step` -1 or 1) in the lines.
void Move(HWND dialog, EditCtx* c, int step) {
  if (!CommitFields(dialog, c)) return;
  const LONG other = c->current + step;
  if (other < 0 || other >= LineCount(dialog)) return;
  EasySetRecord* a = LineRecord(dialog, step < 0 ? other : c->current);
  EasySetRecord* b = LineRecord(dialog, step < 0 ? c->current : other);
  // a comes just before b: b takes a's place.
  EasySet_Unlink(c->lines, b);
  b->next = a;
  b->prev = a->prev;
  if (a->prev) a->prev->next = b;
  else c->lines->first = b;
  a->prev = b;
  const LONG first = step < 0 ? other : c->current;
  SetLineText(dialog, first, b);
  SetLineText(dialog, first + 1, a);
  c->current = other;
  SendMessageW(List(dialog), LB_SETCURSEL, WPARAM(other), 0);
  UpdateStates(dialog, c);
}

void OnDelete(HWND dialog, EditCtx* c) {
  EasySetRecord* r = LineRecord(dialog, c->current);
  if (!r || !Editable(c, r)) return;
  WCHAR name[33];
  NameOf(r, name);
  if (PoolMessageBoxText(dialog, kDeleteTitleSlot, kDeleteSlot, kDeleteExtra, MB_YESNO | MB_ICONQUESTION, name,
                         nullptr) != IDYES)
    return;
  SendMessageW(List(dialog), LB_DELETESTRING, WPARAM(c->current), 0);
  if (c->wasCurrent == r) c->wasCurrent = nullptr;
  EasySet_Unlink(c->lines, r);
  EasySet_FreeRecord(r);
  c->filling = true;
  SetDlgItemTextW(dialog, ctl::kFavName, u"");
  SetDlgItemTextW(dialog, ctl::kFavComment, u"");
  c->filling = false;
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  const LONG count = LineCount(dialog);
  if (count == 0) {
    ShowPreview(dialog, c);
    SetFocus(GetDlgItem(dialog, IDOK));
    return;
  }
  c->current = c->current < count ? c->current : count - 1;
  ShowFields(dialog, c);
  UpdateStates(dialog, c);
}

void OnOption(HWND dialog, EditCtx* c) {
  EasySetRecord* r = LineRecord(dialog, c->current);
  if (!r || !Editable(c, r)) return;
  EasySetOptionParam param{c->page, r->header.restoreItems};
  if (Popup_EasySetOptionDlg(dialog, reinterpret_cast<LPARAM>(&param)) == IDOK) ShowPreview(dialog, c);
}

void OnImport(HWND dialog, EditCtx* c) {
  if (!CommitFields(dialog, c)) return;
  EasySetStoreTarget t;
  const HANDLE printer = Sheet_GetPrinter(c->page);
  if (!EasySet_TargetOfPrinter(printer, &t)) return;
  EasySetRecord* made =
      EasySet_ImportEntry(dialog, printer, t.printerName, t.maker, EasySet_NameTakenInList, c->lines);
  if (!made) return;
  if (!EasySet_Append(c->lines, made, 1)) {
    EasySet_FreeRecord(made);
    return;
  }
  FillList(dialog, c);
  c->current = LineCount(dialog) - 1;
  ShowFields(dialog, c);
  UpdateStates(dialog, c);
}

void OnExport(HWND dialog, EditCtx* c) {
  if (!CommitFields(dialog, c)) return;
  EasySetStoreTarget t;
  const HANDLE printer = Sheet_GetPrinter(c->page);
  const EasySetRecord* r = LineRecord(dialog, c->current);
  if (r && EasySet_TargetOfPrinter(printer, &t)) EasySet_ExportEntry(dialog, printer, t.printerName, t.maker, r);
}

// A control's rectangle in the dialog's client coordinates.
RECT ItemRect(HWND dialog, int id) {
  RECT r{};
  if (HWND item = GetDlgItem(dialog, id)) {
    GetWindowRect(item, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  return r;
}

// The summary toggle's label for the form the dialog is in, from the
// model's texts ("EditEasy_ShowSetting" / "EditEasy_HideSetting").
void SetToggleText(HWND dialog, bool expanded) {
  WCHAR text[64] = {};
  const LocalizedTable* t = FindLocalizedTable("Dlg_EditEasySet");
  const auto* rows = t && t->kind == TableKind::DispStrings ? reinterpret_cast<const DispStringItem*>(t->rows) : nullptr;
  if (!rows || !FindDispStringText(rows, expanded ? "EditEasy_HideSetting" : "EditEasy_ShowSetting", text, 64) ||
      !text[0])
    lstrcpyW(text, expanded ? u"<< Hide Setting" : u"Show Setting >>");
  SetDlgItemTextW(dialog, ctl::kFavEditSummaryToggle, text);
}

// Collapsed, OK, Cancel and Help sit in the toggle's row and the dialog
// ends a little below it; expanded, the summary shows under that row and
// the buttons move below it.
void LayOutSummary(HWND dialog, bool expanded) {
  constexpr LONG kBelowToggle = 12, kBelowTabs = 5, kBelowButtons = 17;  // pixels
  for (int id : {ctl::kFavEditSummaryTabs, ctl::kFavEditSummaryList})
    if (HWND item = GetDlgItem(dialog, id)) ShowWindow(item, expanded ? SW_SHOW : SW_HIDE);
  const RECT toggle = ItemRect(dialog, ctl::kFavEditSummaryToggle);
  const LONG top = expanded ? ItemRect(dialog, ctl::kFavEditSummaryTabs).bottom + kBelowTabs : toggle.top;
  LONG buttonsBottom = top;
  for (int id : {IDOK, IDCANCEL, int(IDHELP)}) {
    HWND button = GetDlgItem(dialog, id);
    if (!button) continue;
    const RECT r = ItemRect(dialog, id);
    SetWindowPos(button, nullptr, r.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    buttonsBottom = std::max(buttonsBottom, top + (r.bottom - r.top));
  }
  const LONG clientBottom = expanded ? buttonsBottom + kBelowButtons : toggle.bottom + kBelowToggle;
  RECT window{}, client{};
  GetWindowRect(dialog, &window);
  GetClientRect(dialog, &client);
  const LONG frame = (window.bottom - window.top) - (client.bottom - client.top);
  SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, clientBottom + frame,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetToggleText(dialog, expanded);
}

void ToggleSummary(HWND dialog, EditCtx* c) {
  c->expanded = !c->expanded;
  LayOutSummary(dialog, c->expanded);
  if (c->expanded) EasySet_EditShowSummary(dialog, c->page, LineRecord(dialog, c->current));
}

// OK: the lines become the sheet's list once every store took them.
void OnOk(HWND dialog, EditCtx* c) {
  if (!CommitFields(dialog, c)) return;
  EasySetList* sheetList = EasySet_SheetList(c->page);
  EasySetStoreTarget target;
  if (!sheetList || !EasySet_TargetOfPrinter(Sheet_GetPrinter(c->page), &target)) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  EasySet_SetCurrent(c->lines, c->wasCurrent);
  if (!c->wasCurrent) EasySet_SelectIndex(c->lines, -1);
  // Shared entries are stored only by a user who may administer the printer.
  const DWORD which = kEasySetStorePersonal | kEasySetStoreOrder | (c->admin ? kEasySetStoreShared : 0);
  if (!EasySet_StoreList(c->lines, target, which)) {
    PoolMessageBox(dialog, kTitleSlot, kNotStoredSlot, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return;
  }
  // The stored lines replace the sheet's entries; the combo's tips stay.
  EasySet_Clear(sheetList);
  while (EasySetRecord* r = EasySet_First(c->lines)) {
    const LONG perUser = r->perUser;
    const bool current = EasySet_GetCurrent(c->lines) == r;
    EasySet_Unlink(c->lines, r);
    EasySet_Append(sheetList, r, perUser);
    if (current) EasySet_SetCurrent(sheetList, r);
  }
  EasySet_CopyStoredNote(c->lines, sheetList);
  SendMessageW(List(dialog), LB_RESETCONTENT, 0, 0);
  EndDialog(dialog, IDOK);
}

bool OnInit(HWND dialog, const PROPSHEETPAGEW* page) {
  EasySetList* sheetList = EasySet_SheetList(page);
  OEMDEV* oemdev = Sheet_GetOEMDEV(page);
  if (!sheetList || !oemdev) return false;
  EditCtx* c = PopupKit_State<EditCtx>(dialog);
  if (!c) return false;
  *c = EditCtx{page, EasySet_NewList(), nullptr, 0, FavDlg_IsAdmin(page), 0, false, false, false, {}, {}, {}};
  if (!c->lines) return false;
  // What the sheet held, put back whatever the outcome.
  c->savedOemdev.assign(reinterpret_cast<const BYTE*>(oemdev), reinterpret_cast<const BYTE*>(oemdev) + sizeof(OEMDEV));
  std::memcpy(Sheet_GetSavedOEMDEV(page), oemdev, sizeof(OEMDEV));
  LONG index = 0;
  for (EasySetRecord* r = EasySet_First(sheetList); r; r = EasySet_Next(r), ++index) {
    EasySetRecord* copy = EasySet_Clone(r);
    if (!copy) return false;
    const LONG isDefault = r->isDefault;
    copy->prev = copy->next = nullptr;
    if (!EasySet_Append(c->lines, copy, r->perUser)) {
      EasySet_FreeRecord(copy);
      return false;
    }
    copy->isDefault = isDefault;
    if (r == EasySet_GetCurrent(sheetList)) {
      c->wasCurrent = copy;
      c->current = index;
    }
  }
  EasySet_CopyStoredNote(sheetList, c->lines);
  FavDlg_ApplyTexts(dialog, "Dlg_EditEasySet");
  WCHAR format[128] = {};
  GetDlgItemTextW(dialog, ctl::kFavEditRemaining, format, 128);
  c->remainingFormat = format;
  // The dialog opens collapsed; it is laid out out of sight.
  ShowWindow(dialog, SW_HIDE);
  LayOutSummary(dialog, false);
  ShowWindow(dialog, SW_SHOW);
  c->summary = EasySet_InitSummary(dialog) != FALSE;
  CreateToolWnd(dialog);
  StoreStopIconRectExp(dialog);
  LimitEditText(dialog, nullptr, ctl::kFavName, kEasySetNameTyped);
  LimitEditText(dialog, nullptr, ctl::kFavComment, kEasySetCommentChars);
  FillList(dialog, c);
  c->iconCount = FavDlg_FillIcons(dialog);
  if (c->iconCount == 0)
    for (int id : {ctl::kFavIconShown, ctl::kFavIcon}) EnableWindow(GetDlgItem(dialog, id), FALSE);
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  ShowFields(dialog, c);
  UpdateStates(dialog, c);
  // The focus rests on the preview's frame, so that no field of the line
  // opens selected for typing over.
  PostMessageW(dialog, WM_NEXTDLGCTL, WPARAM(GetDlgItem(dialog, ctl::kFavEditPreviewFrame)), TRUE);
  return true;
}

void OnDestroy(HWND dialog, EditCtx* c) {
  if (!c) return;
  if (c->summary) EasySet_FreeSummary(dialog);
  if (OEMDEV* oemdev = Sheet_GetOEMDEV(c->page); oemdev && c->savedOemdev.size() == sizeof(OEMDEV))
    std::memcpy(oemdev, c->savedOemdev.data(), sizeof(OEMDEV));
  EasySet_FreeList(c->lines);
  *c = EditCtx{};
}

// A control's handler over the dialog's state; a dialog without it ignores
// its controls.
template <void (*Run)(HWND dialog, EditCtx* c, int id, WORD code)>
void Command(const PopupCtx& p, int id, WORD code) {
  if (EditCtx* c = Ctx(p.dialog)) Run(p.dialog, c, id, code);
}
template <void (*Run)(HWND dialog, EditCtx* c)>
void Button(const PopupCtx& p, int, WORD) {
  if (EditCtx* c = Ctx(p.dialog)) Run(p.dialog, c);
}

void OnLineChosen(HWND dialog, EditCtx* c, int, WORD code) {
  if (code != LBN_SELCHANGE) return;
  const LRESULT line = SendMessageW(List(dialog), LB_GETCURSEL, 0, 0);
  if (line >= 0 && LONG(line) != c->current) SelectLine(dialog, c, LONG(line));
}

void OnNameChanged(HWND dialog, EditCtx* c, int, WORD code) {
  if (code == EN_CHANGE) OnNameTyped(dialog, c);
}

void OnIconShown(HWND dialog, EditCtx* c, int id, WORD) {
  EasySetRecord* r = LineRecord(dialog, c->current);
  if (r && Editable(c, r)) r->header.iconShown = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
  UpdateStates(dialog, c);
}

void OnIconChosen(HWND dialog, EditCtx* c, int, WORD code) {
  EasySetRecord* r = LineRecord(dialog, c->current);
  if (code == CBN_SELCHANGE && r && Editable(c, r) && FavDlg_SelectedIcon(dialog) >= 0)
    r->header.icon = WORD(FavDlg_SelectedIcon(dialog));
}

void OnSharing(HWND dialog, EditCtx* c, int id, WORD) {
  EasySetRecord* r = LineRecord(dialog, c->current);
  if (r && Editable(c, r)) r->perUser = IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 0 : 1;
  DoConstraints(0, dialog, dialog, 0, 0, 0);
  UpdateStates(dialog, c);
}

void OnMove(HWND dialog, EditCtx* c, int id, WORD) { Move(dialog, c, id == ctl::kFavEditUp ? -1 : 1); }

BOOL Init(const PopupCtx& p) {
  if (!OnInit(p.dialog, reinterpret_cast<const PROPSHEETPAGEW*>(p.param))) EndDialog(p.dialog, IDCANCEL);
  return TRUE;
}

bool Ok(const PopupCtx& p) {
  if (EditCtx* c = Ctx(p.dialog)) OnOk(p.dialog, c);
  return false;  // OnOk ends the dialog once the list is stored
}

void Cancel(const PopupCtx& p) {
  if (Ctx(p.dialog)) EndDialog(p.dialog, IDCANCEL);
}

BOOL DrawItem(const PopupCtx& p, const DRAWITEMSTRUCT* item) {
  const EditCtx* c = Ctx(p.dialog);
  const int id = int(item->CtlID);
  if (id == ctl::kFavIcon)
    FavDlg_DrawIconItem(item);
  else if (id == ctl::kFavEditList)
    EasySet_DrawItem(item);
  else if (id == ctl::kPreviewPane && c)
    DrawPaperPreview(item->hDC, &item->rcItem, c->page, FALSE);
  else if (id == ctl::kHintIcon)
    DrawHintIcon(p.dialog, item);
  else
    return FALSE;
  return TRUE;
}

INT_PTR Notify(const PopupCtx& p, const NMHDR* header) {
  const EditCtx* c = Ctx(p.dialog);
  if (c && header && header->idFrom == UINT_PTR(ctl::kFavEditSummaryTabs) && header->code == UINT(TCN_SELCHANGE))
    EasySet_EditShowSummary(p.dialog, c->page, LineRecord(p.dialog, c->current));
  return FALSE;
}

void Destroy(const PopupCtx& p) { OnDestroy(p.dialog, Ctx(p.dialog)); }

const PopupCommand kCommands[] = {
    {ctl::kFavEditList, kAnyCode, Command<OnLineChosen>},
    {ctl::kFavName, kAnyCode, Command<OnNameChanged>},
    {ctl::kFavIconShown, kAnyCode, Command<OnIconShown>},
    {ctl::kFavIcon, kAnyCode, Command<OnIconChosen>},
    {ctl::kFavSharing, kAnyCode, Command<OnSharing>},
    {ctl::kFavEditUp, kAnyCode, Command<OnMove>},
    {ctl::kFavEditDown, kAnyCode, Command<OnMove>},
    {ctl::kFavEditDelete, kAnyCode, Button<OnDelete>},
    {ctl::kFavEditOption, kAnyCode, Button<OnOption>},
    {ctl::kFavEditImport, kAnyCode, Button<OnImport>},
    {ctl::kFavEditExport, kAnyCode, Button<OnExport>},
    {ctl::kFavEditSummaryToggle, kAnyCode, Button<ToggleSummary>},
    {},
};

const PopupDef kDef{
    .dialogId = tpl::kEditEasyset,
    .source = PopupSource::Own,
    .modelLibrary = false,
    .dropDowns = true,
    .windowId = false,
    .init = Init,
    .commands = kCommands,
    .ok = Ok,
    .cancel = Cancel,
    .notify = Notify,
    .drawItem = DrawItem,
    .message = FavDlg_HelpMessage,
    .destroy = Destroy,
};

}  // namespace

INT_PTR CALLBACK Prc_EditEasySetDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

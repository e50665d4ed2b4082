// The device overlay settings dialog: the print switch, overlay number,
// colour, density and placement of each side, "same as the front" and the
// pages, with what the sheet knows of the chosen slots beside them.
#include <dialog_ids.h>

#include <cstring>

#include "device/devovl/devovl_fetch.h"
#include "device/qapi/qapi_version.h"
#include "dialogs/devoverlay/devoverlay_common.h"
#include "dialogs/devoverlay/devoverlay_dialogs.h"
#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "sheetui/cengine/constraint_engine.h"
#include "state/state.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/devovl/devovl_table.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/limits/model_limits.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

using devovl::Page;

namespace {

constexpr WORD kTemplate = tpl::kDeviceOverlay;
constexpr ULONG_PTR kHelpContext = 13300;
constexpr LONG kDensityMin = 20, kDensityMax = 100;
// The placement id for which EnableSide greys a side's density even while that side prints.
constexpr BYTE kPlacementOverPage = 2;
constexpr UINT kItemHeight = 16;
constexpr int kTableRows = 6;
constexpr LONG kNoBothSidesText = 296, kMessageTitle = 7;

// The controls of one side, in the order OK reads them.
struct SideControls {
  int print, noLabel, number, choose, colourLabel, colour, densityLabel, density, spin, range, placementLabel,
      placement;
  // Names for FindLocalizedTable. The colour and placement rows go into their combos as they
  // stand; the number rows are added one by one in the user's order by FillNumbers.
  const char* numberTable;
  const char* colourTable;
  const char* placementTable;
};
// The sides are told apart by address (&s == &kFront), so code must hand on a reference or pointer
// to one of these two objects. A copy of kFront would be taken for the back, and its values would
// land in the wrong half of DevOvlInfo.
constexpr SideControls kFront = {
    ctl::kDevOvlFrontPrint,   ctl::kDevOvlFrontNoLabel,        ctl::kDevOvlFrontNo,
    ctl::kDevOvlFrontChoose,  ctl::kDevOvlFrontColourLabel,    ctl::kDevOvlFrontColour,
    ctl::kDevOvlFrontDensityLabel, ctl::kDevOvlFrontDensity,   ctl::kDevOvlFrontDensitySpin,
    ctl::kDevOvlFrontDensityRange, ctl::kDevOvlFrontPlacementLabel, ctl::kDevOvlFrontPlacement,
    "DevOvlSurfaceSelName",   "DevOvlSurfaceSelColor",         "DevOvlSurfaceSelPlacement"};
constexpr SideControls kBack = {
    ctl::kDevOvlBackPrint,   ctl::kDevOvlBackNoLabel,        ctl::kDevOvlBackNo,
    ctl::kDevOvlBackChoose,  ctl::kDevOvlBackColourLabel,    ctl::kDevOvlBackColour,
    ctl::kDevOvlBackDensityLabel, ctl::kDevOvlBackDensity,   ctl::kDevOvlBackDensitySpin,
    ctl::kDevOvlBackDensityRange, ctl::kDevOvlBackPlacementLabel, ctl::kDevOvlBackPlacement,
    "DevOvlSurfaceSelName.2", "DevOvlBackSelColor",          "DevOvlBackSelPlacement"};

const HelpIdPair HelpIdPairs[] = {
    {ctl::kDevOvlListLabel, kHelpContext}, {ctl::kDevOvlList, kHelpContext},   {ctl::kDevOvlFetch, kHelpContext},
    {ctl::kDevOvlFrontGroup, kHelpContext}, {ctl::kDevOvlBackGroup, kHelpContext},
    {ctl::kDevOvlFrontPrint, kHelpContext}, {ctl::kDevOvlFrontNo, kHelpContext},
    {ctl::kDevOvlFrontChoose, kHelpContext}, {ctl::kDevOvlFrontColour, kHelpContext},
    {ctl::kDevOvlFrontDensity, kHelpContext}, {ctl::kDevOvlFrontPlacement, kHelpContext},
    {ctl::kDevOvlBackPrint, kHelpContext},  {ctl::kDevOvlBackNo, kHelpContext},
    {ctl::kDevOvlBackChoose, kHelpContext}, {ctl::kDevOvlBackColour, kHelpContext},
    {ctl::kDevOvlBackDensity, kHelpContext}, {ctl::kDevOvlBackPlacement, kHelpContext},
    {ctl::kDevOvlSameSurface, kHelpContext}, {ctl::kDevOvlPages, kHelpContext},
    {ctl::kDefaultButton, kHelpContext},    {ctl::kDevOvlFrontStopIcon, 0xFFFFFFFF},
    {ctl::kDevOvlBackStopIcon, 0xFFFFFFFF}, {0, 0},
};

// What the dialog keeps between messages.
struct State {
  bool writing = false;     // the dialog writes a density edit itself: its EN_CHANGE is not the user's
  WNDPROC table = nullptr;  // the table's own procedure, replaced at opening by the painter below
};
State* Own(HWND dialog) { return PopupKit_State<State>(dialog); }
bool Writing(HWND dialog) {
  const State* s = Own(dialog);
  return s && s->writing;
}
// A flag, not a count: SetDensity clears it when it returns, so calling SetDensity inside a longer
// guarded stretch would end that guard early.
void SetWriting(HWND dialog, bool on) {
  if (State* s = Own(dialog)) s->writing = on;
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The table's background: the labels' column on the button face, a side's
// column on the window colour while that side prints (the button face
// otherwise), and the rest of the width in the last column's colour. The
// header keeps its own band.
LRESULT CALLBACK TablePainter(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(list);
  const State* held = Own(dialog);
  if (!held || !held->table) return DefWindowProcW(list, message, wParam, lParam);
  const WNDPROC own = held->table;
  // Only the erase is painted here; every other message, or an erase without a DC, goes on to the
  // list's own procedure.
  if (message != WM_ERASEBKGND || !wParam) return CallWindowProcW(own, list, message, wParam, lParam);
  HDC dc = reinterpret_cast<HDC>(wParam);
  RECT client{}, band{};
  GetClientRect(list, &client);
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  if (header && IsWindowVisible(header)) GetWindowRect(header, &band);
  // A missing or hidden header leaves band all zero, so painting starts at the client's top; a
  // visible header 20 pixels high moves the start down to 20. The area begins with no width, which
  // lets the loop open each strip where the last one ended.
  RECT area{client.left, client.top + (band.bottom - band.top), client.left, client.bottom};
  const int sideBoxes[] = {0, ctl::kDevOvlFrontPrint, ctl::kDevOvlBackPrint};
  int colour = COLOR_BTNFACE;
  // With columns of 90 pixels the strips run 0-90, 90-180 and 180-270. The colour keeps the last
  // strip's value after the loop, and the fill of the remaining width relies on that.
  for (int c = 0; c < 3; ++c) {
    colour = c > 0 && Checked(dialog, sideBoxes[c]) ? COLOR_WINDOW : COLOR_BTNFACE;
    area.left = area.right;
    area.right = area.left + LONG(SendMessageW(list, LVM_GETCOLUMNWIDTH, WPARAM(c), 0));
    FillRect(dc, &area, GetSysColorBrush(colour));
  }
  area.left = area.right;
  area.right = client.right;
  if (area.left < area.right) FillRect(dc, &area, GetSysColorBrush(colour));
  // Nonzero reports the background as erased, so nothing is erased over the strips.
  return 1;
}

OEMDEV* Oem(HWND dialog) { return Sheet_GetOEMDEV(Page(dialog)); }
// The result refers into the given OEMDEV, so a write through it changes the settings at once.
// OnOk avoids this by filling a copy of DevOvlInfo.
OemDevOvlSide& SideOf(OEMDEV& d, const SideControls& s) {
  return &s == &kFront ? d.DevOvlInfo.DevOvlSurface : d.DevOvlInfo.DevOvlBack;
}
BYTE& PrintOf(OEMDEV& d, const SideControls& s) {
  return &s == &kFront ? d.DevOvlInfo.bDevOvlSurfacePrint : d.DevOvlInfo.bDevOvlBackPrint;
}
void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Null when the table is not found or has no rows.
const OptionRecord* Table(const char* name) {
  const LocalizedTable* t = FindLocalizedTable(name);
  return t && t->rows ? reinterpret_cast<const OptionRecord*>(t->rows) : nullptr;
}

// Runs the constraint engine for one control. Opening the dialog and restoring the defaults use
// DoConstraints directly instead, with control 0 and -1.
LONG Rules(HWND dialog, int control) { return DoConstraints(0, dialog, dialog, DWORD(control), 0, 0); }

// Setting the edit's text makes it send EN_CHANGE before SetDlgItemInt returns, and
// OnDensityChange ignores that while the flag is up. Without the guard, merely showing the front's
// value would be handled as typing and carried over to the back when the sides are the same.
void SetDensity(HWND dialog, const SideControls& s, LONG value) {
  SetWriting(dialog, true);
  SetDlgItemInt(dialog, s.density, UINT(value), FALSE);
  UpDown_SetPos32(dialog, s.spin, value);
  SetWriting(dialog, false);
}

// The number combos list the slots in the user's order.
void FillNumbers(HWND dialog, const SideControls& s) {
  HWND combo = GetDlgItem(dialog, s.number);
  const LocalizedTable* table = FindLocalizedTable(s.numberTable);
  if (!combo || !table || !table->rows) return;
  DWORD order[kDevOvlSlots];
  DevOvlOrder_Load(Page(dialog), order);
  // Redrawing is held back while up to 100 rows are added, then switched on again.
  SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // Slot numbers start at 1 and table rows at 0, so number 5 adds row 4. The strict comparison
  // keeps the table's last row out: in a table of 101 rows, number 100 adds row 99 and row 100 is
  // not offered.
  for (DWORD number : order)
    if (number >= 1 && number < table->rowCount)
      OptionCombo_AddRow(dialog, s.number, OptionRowIn(table->rows, table->rowSize, number - 1));
  SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
}

// Fills the two side columns from the numbers stored in OEMDEV, not from the combos, so a new
// number must be stored before this is called.
void ShowTable(HWND dialog) {
  HWND list = GetDlgItem(dialog, ctl::kDevOvlList);
  const OEMDEV* d = Oem(dialog);
  const UIWorkArea* work = Sheet_GetWorkArea(Page(dialog));
  if (!list || !d) return;
  const LONG numbers[2] = {d->DevOvlInfo.DevOvlSurface.nDevOvlNo, d->DevOvlInfo.DevOvlBack.nDevOvlNo};
  for (int side = 0; side < 2; ++side) {
    const DevOvlListRecord* r = DevOvlTable_Record(work, numbers[side]);
    // Without a record these pointers stay null and the loop below writes empty texts, which
    // clears what an earlier slot left in the column.
    const WCHAR* fields[kTableRows] = {};
    if (r) {
      // The order must match the row titles that InitTable inserts, since both are tied together
      // by row index alone.
      const WCHAR* all[kTableRows] = {r->name, r->paper, r->orientation, r->colour, r->resolution, r->date};
      std::memcpy(fields, all, sizeof all);
    }
    for (int row = 0; row < kTableRows; ++row) devovl::SetCell(list, row, side + 1, fields[row] ? fields[row] : u"");
  }
  // The erase flag is needed: DrawRowTexts writes with a transparent background, so old letters
  // would show through the new ones unless TablePainter fills the columns first.
  InvalidateRect(list, nullptr, TRUE);
}

// Brings one side's controls in line with OEMDEV. CheckDlgButton sends no BN_CLICKED and
// SetDensity guards its edit, so neither step is taken for the user's own change.
void ShowSide(HWND dialog, const SideControls& s) {
  OEMDEV* d = Oem(dialog);
  if (!d) return;
  const OemDevOvlSide& side = SideOf(*d, s);
  Check(dialog, s.print, PrintOf(*d, s) != 0);
  OptionCombo_SelectId(dialog, s.number, side.nDevOvlNo);
  OptionCombo_SelectId(dialog, s.colour, side.nDevOvlColor);
  OptionCombo_SelectId(dialog, s.placement, side.nDevOvlPlacement);
  SetDensity(dialog, s, side.nDevOvlDensity);
}

// Shows values only and enables nothing. Callers run UpdateStates afterwards, because that reads
// the boxes and combos set here.
void ShowAll(HWND dialog) {
  OEMDEV* d = Oem(dialog);
  if (!d) return;
  ShowSide(dialog, kFront);
  ShowSide(dialog, kBack);
  Check(dialog, ctl::kDevOvlSameSurface, d->DevOvlInfo.bDevOvlSameSurface != 0);
  OptionCombo_SelectId(dialog, ctl::kDevOvlPages, d->DevOvlInfo.nDevOvlPages);
  ShowTable(dialog);
}

// Enables a side's controls together with their labels and buttons. Nothing is requested as
// enabled on a sheet that cannot be edited, whatever the boxes say.
void EnableSide(HWND dialog, const SideControls& s, bool on, bool editable) {
  const SettingItem* items = GetSettingItemTable();
  const bool overPage = Checked(dialog, s.print) && OptionCombo_Selected(dialog, s.placement) &&
                        OptionCombo_Selected(dialog, s.placement)->id == kPlacementOverPage;
  auto enable = [&](int control, const int* companions, size_t n, bool want) {
    // The companions take the state that EnableItemControl returns rather than the one asked for,
    // so a label cannot differ from its control if the two disagree.
    const BOOL state = EnableItemControl(dialog, kTemplate, DWORD(control), items, want && editable);
    for (size_t i = 0; i < n; ++i) EnableWindow(GetDlgItem(dialog, companions[i]), state);
  };
  const int numberLabels[] = {s.noLabel, s.choose};
  const int colourLabels[] = {s.colourLabel};
  const int densityParts[] = {s.densityLabel, s.spin, s.range};
  const int placementLabels[] = {s.placementLabel};
  enable(s.number, numberLabels, 2, on);
  // Under a mono driver the colour stays off even for a side that prints.
  enable(s.colour, colourLabels, 1, on && !IsMonoDriver(Page(dialog)));
  enable(s.density, densityParts, 3, on && !overPage);
  enable(s.placement, placementLabels, 1, on);
}

// Works out what is enabled from the controls as shown, not from OEMDEV, so it must come after
// they are updated. With both sides printing and "same as the front" checked, the front's choices
// are on and the back's are off, while the box itself stays on so that it can be cleared. With the
// back not printing, the box is off too.
void UpdateStates(HWND dialog) {
  const bool editable = Sheet_IsEditable(Page(dialog)) != FALSE;
  const SettingItem* items = GetSettingItemTable();
  const bool front = Checked(dialog, kFront.print), back = Checked(dialog, kBack.print);
  const bool same = Checked(dialog, ctl::kDevOvlSameSurface);
  EnableItemControl(dialog, kTemplate, DWORD(kFront.print), items, editable);
  EnableItemControl(dialog, kTemplate, DWORD(kBack.print), items, editable);
  EnableSide(dialog, kFront, front, editable);
  EnableItemControl(dialog, kTemplate, DWORD(ctl::kDevOvlSameSurface), items, back && editable);
  EnableSide(dialog, kBack, back && !same, editable);
  const BOOL pages =
      EnableItemControl(dialog, kTemplate, DWORD(ctl::kDevOvlPages), items, (front || back) && editable);
  EnableWindow(GetDlgItem(dialog, ctl::kDevOvlPagesLabel), pages);
  // These are only ever switched off here; on an editable sheet their state is left alone.
  for (int id : {ctl::kDevOvlListLabel, ctl::kDevOvlList, ctl::kDevOvlFetch, ctl::kDefaultButton})
    if (!editable) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

// The states are refreshed even when nothing changed, since a refused choice may have put a box or
// combo back. The page is notified only of a real change.
void AfterChange(HWND dialog, bool changed) {
  UpdateStates(dialog);
  if (!changed) return;
  devovl::NotifyChanged(dialog);
}

void InitTable(HWND dialog) {
  HWND list = GetDlgItem(dialog, ctl::kDevOvlList);
  if (!list) return;
  // The titles only name the sides: the table is not sorted by them.
  if (HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)))
    SetWindowLongW(header, GWL_STYLE, GetWindowLongW(header, GWL_STYLE) & ~LONG(HDS_BUTTONS));
  RECT r{};
  GetClientRect(list, &r);
  // Three equal columns, with 3 pixels held back before the division: a client width of 303 gives
  // 100 each. What is left over at the right is filled by TablePainter.
  const int width = int((r.right - r.left - 3) / 3);
  devovl::InsertColumn(list, 0, u"", width, LVCFMT_LEFT);
  devovl::InsertColumn(list, 1, DevOvl_Text("DevOvlSurface"), width, LVCFMT_LEFT);
  devovl::InsertColumn(list, 2, DevOvl_Text("DevOvlBack"), width, LVCFMT_LEFT);
  const char* rows[kTableRows] = {"DevOvlName", "DevOvlPaper", "DevOvlOrientation",
                                  "DevOvlColor", "DevOvlResolution", "DevOvlDate"};
  // The rows must exist before ShowTable runs, as it only sets cells in columns 1 and 2 of rows
  // already there.
  for (int i = 0; i < kTableRows; ++i) {
    std::u16string title = DevOvl_Text(rows[i]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = title.data();
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
}

BOOL OnInitDialog(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  // The replaced procedure is kept in the dialog's State, since TablePainter needs it for all
  // messages it does not paint itself; Destroy puts it back.
  if (HWND list = GetDlgItem(dialog, ctl::kDevOvlList); list && Own(dialog))
    Own(dialog)->table = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TablePainter)));
  PROPSHEETPAGEW* page = c.page;
  PopupKit_Save(c);
  StoreStopIconRectExp(dialog);
  for (const SideControls* s : {&kFront, &kBack}) {
    // The edit accepts no more characters than the range of 20 to 100 needs.
    SendDlgItemMessageW(dialog, s->density, EM_LIMITTEXT, GetRangeTextLength(kDensityMin, kDensityMax), 0);
    SendDlgItemMessageW(dialog, s->spin, UDM_SETBASE, 10, 0);
    const bool front = s == &kFront;
    UpDown_SetRange32(dialog, s->spin, front ? Range_DevOvlFrontDensityMax() : Range_DevOvlBackDensityMax(),
                      front ? Range_DevOvlFrontDensityMin() : Range_DevOvlBackDensityMin());
  }
  InitTable(dialog);
  FillNumbers(dialog, kFront);
  for (const SideControls* s : {&kFront, &kBack}) {
    OptionCombo_Fill(dialog, s->colour, Table(s->colourTable));
    OptionCombo_Fill(dialog, s->placement, Table(s->placementTable));
  }
  OptionCombo_Fill(dialog, ctl::kDevOvlPages, Table("DevOvlPages"));
  FillNumbers(dialog, kBack);
  // The order matters from here on: the combos already have their rows, so the stored ids can be
  // selected; the constraints then run over the shown settings; and UpdateStates comes last
  // because it reads the resulting checks and selections.
  ShowAll(dialog);
  DoConstraints(0, dialog, dialog, 0, static_cast<LONG>(-1), 0);
  UpdateStates(dialog);
  const DeviceDescription* desc = GetDeviceDescription();
  // A device API version of 0 hides the fetch button; the rest of the dialog stays usable.
  if (QAPI_GetDeviceApiVersion(desc, Sheet_GetDevOption(page), GetDeviceOptionTable()) == 0)
    ShowWindow(GetDlgItem(dialog, ctl::kDevOvlFetch), SW_HIDE);
  return TRUE;
}

// Handles three boxes, both print switches and "same as the front", through one reference to the
// field behind the clicked box. The new value is stored first, then the rules are run and judged,
// and after a refusal the box is shown again from the field.
void OnPrintBox(HWND dialog, int id) {
  OEMDEV* d = Oem(dialog);
  if (!d) return;
  BYTE& field = id == kFront.print ? d->DevOvlInfo.bDevOvlSurfacePrint
                : id == kBack.print ? d->DevOvlInfo.bDevOvlBackPrint
                                    : d->DevOvlInfo.bDevOvlSameSurface;
  // Read before the field is overwritten: the front is copied only when the box goes from off to
  // on.
  const bool wasSame = d->DevOvlInfo.bDevOvlSameSurface != 0;
  SettingChange change(d, dialog, dialog, id);
  // Has to precede the write below, so that it sees the old values. It covers the whole
  // DevOvlInfo, not just the clicked field.
  change.Keep(OEMDEV_FIELD(DevOvlInfo));
  field = Checked(dialog, id) ? 1 : 0;
  if (change.Judge(Rules(dialog, id))) {
    Check(dialog, id, field != 0);
  } else if (id == ctl::kDevOvlSameSurface && field && !wasSame) {
    DevOvl_CopyFrontToBack(*d);
    ShowSide(dialog, kBack);
    Check(dialog, kBack.print, d->DevOvlInfo.bDevOvlBackPrint != 0);
    ShowTable(dialog);
    // The rules run once more because the copy has changed the back since the judged run.
    Rules(dialog, id);
  }
  // The table's side columns follow the print boxes' colours.
  InvalidateRect(GetDlgItem(dialog, ctl::kDevOvlList), nullptr, TRUE);
  AfterChange(dialog, change.Changed());
}

// A combo's choice: number, colour or placement of a side, or the pages.
void OnCombo(HWND dialog, int id) {
  OEMDEV* d = Oem(dialog);
  const OptionRecord* row = OptionCombo_Selected(dialog, id);
  if (!d || !row) return;
  // The pages combo belongs to neither side and ends up with kFront here, which is why the test
  // for copying the front further down excludes it by id.
  const SideControls& s = (id == kBack.number || id == kBack.colour || id == kBack.placement) ? kBack : kFront;
  OemDevOvlSide& side = SideOf(*d, s);
  BYTE& field = id == ctl::kDevOvlPages ? d->DevOvlInfo.nDevOvlPages
                : id == s.number        ? side.nDevOvlNo
                : id == s.colour        ? side.nDevOvlColor
                                        : side.nDevOvlPlacement;
  SettingChange change(d, dialog, dialog, id);
  change.Keep(OEMDEV_FIELD(DevOvlInfo));
  field = BYTE(row->id);
  // After a refusal the combo goes back to what the field now holds, and neither the page nor the
  // favourites are told.
  if (change.Judge(Rules(dialog, id))) {
    OptionCombo_SelectId(dialog, id, field);
    UpdateStates(dialog);
    return;
  }
  const bool changed = change.Changed();
  if (changed) {
    // With the sides kept the same, a choice on the front copies all of that side's values, not
    // just the one chosen.
    if (&s == &kFront && d->DevOvlInfo.bDevOvlSameSurface && id != ctl::kDevOvlPages) {
      DevOvl_CopyFrontToBack(*d);
      ShowSide(dialog, kBack);
      // A copied placement is also put to the rule of the back's own control; a copied number or
      // colour is not.
      if (id == s.placement) Rules(dialog, kBack.placement);
    }
    devovl::MarkFavouritesChanged(dialog);
    // The table depends only on the two slot numbers, so a colour or placement chosen while the
    // sides differ leaves it as it is.
    if (id == s.number || d->DevOvlInfo.bDevOvlSameSurface) ShowTable(dialog);
  }
  AfterChange(dialog, changed);
}

void OnDensityChange(HWND dialog, const SideControls& s) {
  // Leaves at once for a text the dialog is writing itself, as in SetDensity or the write-back
  // below.
  if (Writing(dialog)) return;
  WCHAR text[8] = {};
  GetDlgItemTextW(dialog, s.density, text, 8);
  // The cut text is written back: its own EN_CHANGE is not the user's.
  SetWriting(dialog, true);
  TruncateToNumericText(dialog, s.density, text, FALSE, FALSE);
  SetWriting(dialog, false);
  // The back's value waits for OK; the front's is taken as soon as it is in range.
  if (&s != &kFront || !text[0]) return;
  OEMDEV* d = Oem(dialog);
  const LONG value = LONG(GetDlgItemInt(dialog, s.density, nullptr, FALSE));
  // Half-typed values are passed over without a message. Typing 45 gives 4, which is ignored, then
  // 45, which is stored; typing 100 gives 1 and 10, both below 20, before 100 counts.
  if (!d || value < kDensityMin || value > kDensityMax) return;
  // Stored without running the rules, which wait until the edit loses the focus.
  d->DevOvlInfo.DevOvlSurface.nDevOvlDensity = BYTE(value);
  if (d->DevOvlInfo.bDevOvlSameSurface) {
    d->DevOvlInfo.DevOvlBack.nDevOvlDensity = BYTE(value);
    // Goes through SetDensity so that the back's edit and spin both follow and its EN_CHANGE is
    // ignored.
    SetDensity(dialog, kBack, value);
  }
}

// A value the rules refuse sends the focus back to the edit, so the user stays at it until it is
// changed.
void OnDensityLeave(HWND dialog, const SideControls& s) {
  if (Rules(dialog, s.density) == CST_RESULT_NO) SetFocus(GetDlgItem(dialog, s.density));
}

// Rebuilds both number combos after a fetch or after the file dialog's OK, which may have saved a
// new slot order. The selection is restored from OEMDEV because refilling drops it.
void RefreshNumbers(HWND dialog) {
  FillNumbers(dialog, kFront);
  FillNumbers(dialog, kBack);
  if (const OEMDEV* d = Oem(dialog)) {
    OptionCombo_SelectId(dialog, kFront.number, d->DevOvlInfo.DevOvlSurface.nDevOvlNo);
    OptionCombo_SelectId(dialog, kBack.number, d->DevOvlInfo.DevOvlBack.nDevOvlNo);
  }
  ShowTable(dialog);
  // The combos' names are looked up at paint time, so a repaint is needed even where the selected
  // number is still the same.
  InvalidateRect(GetDlgItem(dialog, kFront.number), nullptr, TRUE);
  InvalidateRect(GetDlgItem(dialog, kBack.number), nullptr, TRUE);
}

void OnFetch(HWND dialog) {
  PROPSHEETPAGEW* page = Page(dialog);
  Sheet_LoadDeviceHostName(dialog, page);
  // After a failed fetch the combos and the table keep what they show.
  if (DevOvlTable_Fetch(dialog, page, TRUE)) RefreshNumbers(dialog);
}

// The slot number travels through the work area's nDevOverlaySelected: it is set to the side's
// current number, the file dialog selects that row when it opens, and its OK writes the picked
// number back to the same field.
void OnChoose(HWND dialog, const SideControls& s) {
  PROPSHEETPAGEW* page = Page(dialog);
  UIWorkArea* work = Sheet_GetWorkArea(page);
  OEMDEV* d = Oem(dialog);
  if (!work || !d) return;
  // The slots are fetched here only if that has not been done yet. The result is not looked at, so
  // the list opens after a failed fetch as well and a slot can still be picked by its number.
  if (!work->bDevOverlayAcquired) {
    WaitCursor wait{};
    WaitCursor_Init(&wait);
    WaitCursor_Add(&wait, 1);
    DevOvlTable_Fetch(dialog, page, FALSE);
    WaitCursor_Add(&wait, -1);
    WaitCursor_Destroy(&wait);
  }
  OemDevOvlSide& side = SideOf(*d, s);
  work->nDevOverlaySelected = side.nDevOvlNo;
  // Any ending but OK leaves the side's number and the combos as they were.
  if (Popup_DevOvlDevFileDlg(dialog, reinterpret_cast<LPARAM>(page)) != IDOK) return;
  const DWORD chosen = work->nDevOverlaySelected;
  // Only 1 to 100 is taken over, which also fits the BYTE field; for any other value the side
  // keeps its number.
  if (chosen >= 1 && chosen <= DWORD(kDevOvlSlots)) {
    side.nDevOvlNo = BYTE(chosen);
    if (&s == &kFront && d->DevOvlInfo.bDevOvlSameSurface) DevOvl_CopyFrontToBack(*d);
  }
  // Needed even if the same slot was picked, since the order of the rows may have been changed.
  RefreshNumbers(dialog);
  devovl::MarkFavouritesChanged(dialog);
  // An OK counts as a change whether or not the number differs from before.
  AfterChange(dialog, true);
}

void OnDefault(HWND dialog) {
  // A density edit that has the focus sends EN_KILLFOCUS during this call, so its check runs
  // against the old settings before the defaults replace them.
  SetFocus(GetDlgItem(dialog, ctl::kDefaultButton));
  OEMDEV* d = Oem(dialog);
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(Page(dialog));
  if (!d || !defaults) return;
  d->DevOvlInfo = defaults->DevOvlInfo;
  // Makes the back equal to the front whenever the defaults ask for the same sides, even if their
  // two halves differ.
  if (d->DevOvlInfo.bDevOvlSameSurface) DevOvl_CopyFrontToBack(*d);
  ShowAll(dialog);
  DoConstraints(0, dialog, dialog, 0, static_cast<LONG>(-1), 0);
  UpdateStates(dialog);
}

// A density that is no number within range: refused for a side that prints
// (message when the model has one), quietly held in range for the other.
bool ReadDensity(HWND dialog, const SideControls& s, OemDevOvlSide& side, bool printing) {
  BOOL ok = FALSE;
  const UINT value = GetDlgItemInt(dialog, s.density, &ok, FALSE);
  // An empty or overflowing text leaves ok FALSE and so takes the same path as a number outside 20
  // to 100.
  if (ok && value >= UINT(kDensityMin) && value <= UINT(kDensityMax)) {
    side.nDevOvlDensity = BYTE(value);
    return true;
  }
  if (printing) {
    WCHAR text[8] = {};
    // The text is fetched only to learn whether there is a message to show; with or without it,
    // the focus returns to the edit and OK is refused.
    GetPoolString(96, text, 8);
    if (text[0]) PoolMessageBox(dialog, 1, 2, 96, MB_OK | MB_ICONWARNING, kDensityMin, kDensityMax);
    SetFocus(GetDlgItem(dialog, s.density));
    return false;
  }
  // Holds the value already stored for the side, not the edit's text: 10 becomes 20, 120 becomes
  // 100 and 45 stays.
  side.nDevOvlDensity = BYTE(side.nDevOvlDensity < kDensityMin   ? kDensityMin
                             : side.nDevOvlDensity > kDensityMax ? kDensityMax
                                                                 : side.nDevOvlDensity);
  return true;
}

// Collects every choice into a copy and writes it back in one step at the end. A missing selection
// or a refused density returns early with the dialog still open and none of the collected values
// stored.
void OnOk(HWND dialog) {
  OEMDEV* d = Oem(dialog);
  if (!d) {
    EndDialog(dialog, IDCANCEL);
    return;
  }
  // Done before the copy is taken, so the back starts out with the front's stored values,
  // including the density that is not read from its edit below.
  if (d->DevOvlInfo.bDevOvlSameSurface) DevOvl_CopyFrontToBack(*d);
  const bool front = Checked(dialog, kFront.print), back = Checked(dialog, kBack.print);
  // At least one side has to print; otherwise a message is shown and the dialog stays open.
  if (!front && !back) {
    PoolMessageBox(dialog, kMessageTitle, kNoBothSidesText, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return;
  }
  OemDevOvlInfo read = d->DevOvlInfo;
  for (const SideControls* s : {&kFront, &kBack}) {
    OemDevOvlSide& side = s == &kFront ? read.DevOvlSurface : read.DevOvlBack;
    const bool printing = Checked(dialog, s->print);
    (s == &kFront ? read.bDevOvlSurfacePrint : read.bDevOvlBackPrint) = printing ? 1 : 0;
    // A number and a colour must be selected even for a side that does not print; the first combo
    // without a selection gets the focus.
    for (int id : {s->number, s->colour}) {
      const OptionRecord* row = OptionCombo_Selected(dialog, id);
      if (!row) {
        SetFocus(GetDlgItem(dialog, id));
        return;
      }
      (id == s->number ? side.nDevOvlNo : side.nDevOvlColor) = BYTE(row->id);
    }
    // The back follows the front while it is the same: its edit may be stale.
    const bool followsFront = s == &kBack && read.bDevOvlSameSurface;
    if (!followsFront && !ReadDensity(dialog, *s, side, printing)) return;
    const OptionRecord* placement = OptionCombo_Selected(dialog, s->placement);
    if (!placement) {
      SetFocus(GetDlgItem(dialog, s->placement));
      return;
    }
    side.nDevOvlPlacement = BYTE(placement->id);
  }
  // Set only after the loop, which goes by the flag as stored so far.
  read.bDevOvlSameSurface = Checked(dialog, ctl::kDevOvlSameSurface) ? 1 : 0;
  const OptionRecord* pages = OptionCombo_Selected(dialog, ctl::kDevOvlPages);
  if (!pages) {
    SetFocus(GetDlgItem(dialog, ctl::kDevOvlPages));
    return;
  }
  read.nDevOvlPages = BYTE(pages->id);
  if (read.bDevOvlSameSurface) {
    // Replaces whatever the loop read for the back with the front's values just collected. The
    // print switches lie outside the side's record, so the back keeps its own.
    read.DevOvlBack = read.DevOvlSurface;
  }
  // The only place where the collected choices reach the sheet's settings; EndDialog follows
  // directly.
  d->DevOvlInfo = read;
  EndDialog(dialog, IDOK);
}


// The number combos show each slot's row icon with the name the sheet knows
// for the slot ("*Logo" for a stored overlay).
void DrawNumberItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  // Without a row or its data there is no slot to look up, so the common combo drawing takes over.
  if (item->itemID == UINT(-1) || !item->itemData) {
    DrawIconComboItem(item);
    return;
  }
  const auto* row = reinterpret_cast<const OptionRecord*>(item->itemData);
  const OptionRecord head = OptionRowHead(row);
  // The row's id doubles as the slot number. If the sheet has no record for it, the name comes
  // from DevOvl_SlotName instead.
  const DevOvlListRecord* record = DevOvlTable_Record(Sheet_GetWorkArea(Page(dialog)), head.id);
  // An action of ODA_FOCUS alone skips the background and text and goes straight to the focus
  // rectangle.
  if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    DrawItemBackground(item, 0);
    const std::u16string name = record ? std::u16string(record->name) : DevOvl_SlotName(head.id);
    DrawIconListItem(item, head.iconShown ? head.iconId : 0, name.c_str());
  }
  if ((item->itemAction & ODA_FOCUS) || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
    DrawItemFocusRect(item, 0);
}

// A table row: its texts in the window-text colour over the columns'
// background; the table marks no row as chosen.
void DrawTableRow(const DRAWITEMSTRUCT* item) {
  if (item->itemID == UINT(-1)) return;
  // The DC's earlier text colour is put back after drawing, since the DC belongs to the caller.
  const COLORREF ink = SetTextColor(item->hDC, GetSysColor(COLOR_WINDOWTEXT));
  devovl::DrawRowTexts(item);
  SetTextColor(item->hDC, ink);
}

BOOL OnDrawItem(HWND dialog, int id, const DRAWITEMSTRUCT* item) {
  if (id == ctl::kDevOvlList) {
    DrawTableRow(item);
    return TRUE;
  }
  if (id == ctl::kDevOvlFrontStopIcon || id == ctl::kDevOvlBackStopIcon) {
    ReqDrawStopInfoIconExp(dialog, DWORD(id), item);
    return TRUE;
  }
  // Must come before the general combo case below, which would otherwise catch these two and draw
  // them without looking up the slot's name.
  if (id == kFront.number || id == kBack.number) {
    DrawNumberItem(dialog, item);
    return TRUE;
  }
  if (item->CtlType == ODT_COMBOBOX) {
    DrawIconComboItem(item);
    return TRUE;
  }
  return FALSE;
}

// ---- as a popup ------------------------------------------------------------------------------------

const SideControls& SideOfControl(int id) {
  // Knows only the density edits and the choose buttons. The back's other controls would be
  // answered with kFront, so a new caller for them has to extend the test.
  return id == kBack.density || id == kBack.choose ? kBack : kFront;
}
void PrintBox(const PopupCtx& c, int id, WORD) { OnPrintBox(c.dialog, id); }
void Combo(const PopupCtx& c, int id, WORD) { OnCombo(c.dialog, id); }
void Density(const PopupCtx& c, int id, WORD code) {
  // Registered for any notification code, so the edit's other notices arrive here too and are
  // dropped.
  if (code == EN_CHANGE) OnDensityChange(c.dialog, SideOfControl(id));
  else if (code == EN_KILLFOCUS) OnDensityLeave(c.dialog, SideOfControl(id));
}
void Choose(const PopupCtx& c, int id, WORD) { OnChoose(c.dialog, SideOfControl(id)); }
void Fetch(const PopupCtx& c, int, WORD) { OnFetch(c.dialog); }
void Help(const PopupCtx& c, int, WORD) { ShowHelp(c.dialog, HELP_CONTEXT, kHelpContext); }
void Defaults(const PopupCtx& c) { OnDefault(c.dialog); }
// OK ends the dialog itself once every choice is there.
bool Ok(const PopupCtx& c) {
  OnOk(c.dialog);
  return false;
}
BOOL DrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) { return OnDrawItem(c.dialog, int(item->CtlID), item); }
BOOL Measure(MEASUREITEMSTRUCT* item) {
  item->itemHeight = kItemHeight;
  return TRUE;
}
// The table gets its own procedure back.
void Destroy(const PopupCtx& c) {
  State* s = Own(c.dialog);
  HWND list = GetDlgItem(c.dialog, ctl::kDevOvlList);
  if (s && list && s->table) SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->table));
  // With this cleared, a message still reaching TablePainter goes to DefWindowProcW instead of the
  // old procedure.
  if (s) s->table = nullptr;
}

// The combos react to CBN_SELENDOK, which is sent once the user settles on a row, so merely moving
// through an open list does not run the rules. The empty entry ends the table.
const PopupCommand kCommands[] = {
    {kFront.print, BN_CLICKED, PrintBox},
    {kBack.print, BN_CLICKED, PrintBox},
    {ctl::kDevOvlSameSurface, BN_CLICKED, PrintBox},
    {kFront.number, CBN_SELENDOK, Combo},
    {kFront.colour, CBN_SELENDOK, Combo},
    {kFront.placement, CBN_SELENDOK, Combo},
    {kBack.number, CBN_SELENDOK, Combo},
    {kBack.colour, CBN_SELENDOK, Combo},
    {kBack.placement, CBN_SELENDOK, Combo},
    {ctl::kDevOvlPages, CBN_SELENDOK, Combo},
    {kFront.density, kAnyCode, Density},
    {kBack.density, kAnyCode, Density},
    {kFront.choose, BN_CLICKED, Choose},
    {kBack.choose, BN_CLICKED, Choose},
    {ctl::kDevOvlFetch, kAnyCode, Fetch},
    {ctl::kHelpButton, kAnyCode, Help},
    {},
};

const PopupDef kDef{
    .dialogId = kTemplate,
    .dispTable = "Dlg_DevOverlayInfo",
    .helpPairs = HelpIdPairs,
    .windowId = false,
    .init = OnInitDialog,
    .commands = kCommands,
    .defaults = Defaults,
    .ok = Ok,
    .drawItem = DrawItem,
    .measureItem = Measure,
    .destroy = Destroy,
};

}  // namespace

// Assigns the whole side record. The print switches, the pages and the "same" flag are fields of
// DevOvlInfo itself and stay as they are; controls are not touched, so callers refresh those they
// need.
void DevOvl_CopyFrontToBack(OEMDEV& d) { d.DevOvlInfo.DevOvlBack = d.DevOvlInfo.DevOvlSurface; }

INT_PTR Prc_DevOverlayInfoDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

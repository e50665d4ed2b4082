// Color Adjustment (templates 197 and 225): brightness, contrast and density
// of monochrome output, each a trackbar, an edit and an up-down that follow
// one another.
#include <dialog_ids.h>

#include <cstdlib>

#include "dialogs/colour/colour_dialogs.h"
#include "model/device_description.h"
#include "records/oemdev.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"
#include "uikit/limits/model_limits.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr ULONG_PTR kHelpContext = 6150;
constexpr LONG kWarnTitle = 1, kWarnText = 2;

// One group: label, trackbar, minimum, maximum, middle "0", edit, up-down, unit.
enum { kLabel, kBar, kMin, kMax, kZero, kEdit, kSpin, kUnit, kGroupControls };
// These values index the groups, minimum and maximum arrays of AdjustState, and Field maps them to
// the matching record member.
enum Group { kDensity, kBrightness, kContrast, kGroups };

// What differs between the two templates. AdjustState keeps a pointer to one of the two constants
// below, and the code tells the forms apart by comparing that address, so a copy of a Form would
// not be recognised.
struct Form {
  WORD dialogId;
  const char* table;
  int densityUnit;
  bool steppedDensity;  // density limits through the stepped accessors
};
constexpr Form kForm197 = {tpl::kColorAdjust197, "Dlg_ColorAdjust", ctl::kAdjDensityUnit, false};
constexpr Form kForm225 = {tpl::kColorAdjust225, "Dlg_ColorAdjust.2", ctl::kAdjDensityUnit2, true};

// The controls array is indexed by the kLabel to kUnit constants, which lets one loop serve all
// groups. The step is the multiple that values are stored in, and warnEntry selects the text OnOk
// passes to its warning.
struct GroupInfo {
  int controls[kGroupControls];
  LONG step;
  LONG warnEntry;
};

struct AdjustState {
  const Form* form = nullptr;
  GroupInfo groups[kGroups] = {};
  LONG minimum[kGroups] = {}, maximum[kGroups] = {};
  bool correcting = false;  // the edit's text is being put back, which reports a change again
};

AdjustState* State(HWND dialog) { return PopupKit_State<AdjustState>(dialog); }
PROPSHEETPAGEW* Page(HWND dialog) { return PopupKit_Context(dialog).page; }

// Gives a pointer to member, used as d->*Field(group), so one piece of code can read and write
// each setting. Any group other than density and brightness falls to contrast.
int8_t OEMDEV::*Field(int group) {
  switch (group) {
    case kDensity: return &OEMDEV::nMonoDensity;
    case kBrightness: return &OEMDEV::nMonoBrightness;
    default: return &OEMDEV::nMonoContrast;
  }
}

RECT ClientRect(HWND dialog, int id) {
  RECT r{};
  GetDlgItemClientRect(dialog, id, &r);
  return r;
}

void MoveTo(HWND dialog, int id, LONG x, LONG y) {
  const RECT r = ClientRect(dialog, id);
  SetWindowPos(GetDlgItem(dialog, id), nullptr, x, y, r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

// Each control of `from` takes the place of its counterpart in `onto`; the
// middle labels keep their own horizontal place.
void MoveGroupOnto(HWND dialog, const GroupInfo& from, const GroupInfo& onto) {
  // Target places are read live, not from the template, so a group must be used as a target before
  // it is moved itself. Sizes are kept; only positions change.
  for (int i = 0; i < kGroupControls; ++i) {
    const RECT own = ClientRect(dialog, from.controls[i]);
    const RECT target = ClientRect(dialog, onto.controls[i]);
    MoveTo(dialog, from.controls[i], i == kZero ? own.left : target.left, target.top);
  }
}

void ShowGroup(HWND dialog, const GroupInfo& g, bool show) {
  for (int id : g.controls) ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

// Closes the gap left by a hidden group. Form 197 always hides density and moves the others up a
// place; form 225 hides contrast and puts density there unless the sheet has property sheet data.
// Runs once, from OnInitDialog, because it takes the current positions as the template's.
void Arrange(HWND dialog, const AdjustState& s, bool propSheetData) {
  const int zero[kGroups] = {s.groups[kDensity].controls[kZero], s.groups[kBrightness].controls[kZero],
                             s.groups[kContrast].controls[kZero]};
  // The template's places, before anything moves.
  RECT zeroBefore[kGroups];
  for (int g = 0; g < kGroups; ++g) zeroBefore[g] = ClientRect(dialog, zero[g]);
  const RECT okBefore = ClientRect(dialog, IDOK);
  RECT window{};
  GetWindowRect(dialog, &window);
  RECT client{};
  GetClientRect(dialog, &client);
  // Distance from the top of OK to the bottom of the client area, kept so that the margin below
  // the buttons is the same after the window shrinks.
  const LONG okToBottom = client.bottom - okBefore.top;

  int lowest;
  if (s.form == &kForm197) {
    const DeviceDescription* desc = GetDeviceDescription();
    const bool contrast = propSheetData || (desc && desc->Dlg_ColorAdjust && desc->Dlg_ColorAdjustType == 2);
    // Contrast has to move first: once brightness has moved onto density, its old place can no
    // longer be read from its controls.
    if (contrast) MoveGroupOnto(dialog, s.groups[kContrast], s.groups[kBrightness]);
    MoveGroupOnto(dialog, s.groups[kBrightness], s.groups[kDensity]);
    ShowGroup(dialog, s.groups[kDensity], false);
    if (!contrast) ShowGroup(dialog, s.groups[kContrast], false);
    lowest = contrast ? kContrast : kBrightness;
  } else {
    if (!propSheetData) {
      MoveGroupOnto(dialog, s.groups[kDensity], s.groups[kContrast]);
      ShowGroup(dialog, s.groups[kContrast], false);
    }
    lowest = kDensity;
  }
  // The separator and the buttons follow the lowest group up, never down.
  const LONG shift = ClientRect(dialog, zero[lowest]).top - zeroBefore[lowest].top;
  if (shift < 0) {
    for (int id : {int(ctl::kAdjSeparator), int(IDOK), int(IDCANCEL), int(ctl::kHelpButton), int(ctl::kDefaultButton)}) {
      const RECT r = ClientRect(dialog, id);
      MoveTo(dialog, id, r.left, r.top + shift);
    }
    const LONG okTop = ClientRect(dialog, IDOK).top;
    const LONG frame = (window.bottom - window.top) - (client.bottom - client.top);
    // Rebuilds the outer height from the new OK position. With OK moved from 260 to 220 in a
    // client area 300 high and a frame of 30, the window gets 220 + 40 + 30 = 290.
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, okTop + okToBottom + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// The edit's text as a number; FALSE for text that is none.
bool ReadEdit(HWND dialog, int edit, LONG* value) {
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, edit, text, 64);
  if (!text[0] || (text[0] == u'-' && !text[1])) return false;
  LONG v = 0;
  int i = text[0] == u'-' ? 1 : 0;
  // The limit is tested before each multiplication, so v never passes 1000009 and cannot overflow.
  // A plus sign or a space makes the text invalid, and value is left untouched on failure.
  for (; text[i]; ++i) {
    if (text[i] < u'0' || text[i] > u'9' || v > 100000) return false;
    v = v * 10 + (text[i] - u'0');
  }
  *value = text[0] == u'-' ? -v : v;
  return true;
}

// Bars of step 5 count in fives, so a stored 35 sits at position 7; OnScroll multiplies back by
// the step. A density bar uses the value itself.
void SetBar(HWND dialog, const GroupInfo& g, LONG stored) {
  SendDlgItemMessageW(dialog, g.controls[kBar], TBM_SETPOS, TRUE, g.step == 5 ? stored / 5 : stored);
}

// The one place where edit text reaches the record; typing, scrolling and ShowValues all end up
// here. Text that is no number or lies out of range leaves the record and the bar at the last good
// value, which is why OnOk checks the edits again.
void OnEditChange(HWND dialog, int group) {
  AdjustState* s = State(dialog);
  OEMDEV* d = Sheet_GetOEMDEV(Page(dialog));
  if (!s || !d || s->correcting) return;
  const GroupInfo& g = s->groups[group];
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, g.controls[kEdit], text, 64);
  // Rewriting the edit's text raises EN_CHANGE, which calls this function again; the flag makes
  // that inner call return at once.
  s->correcting = true;
  TruncateToNumericText(dialog, g.controls[kEdit], text, TRUE, FALSE);
  s->correcting = false;
  LONG typed = 0, stored = 0;
  if (!ReadEdit(dialog, g.controls[kEdit], &typed) ||
      !AdjustValueToStore(typed, s->minimum[group], s->maximum[group], g.step, &stored))
    return;
  // The field is an int8_t, so the group's limits must stay within -128 to 127.
  d->*Field(group) = int8_t(stored);
  SetBar(dialog, g, stored);
}

// Does not touch the trackbars: setting an edit's text raises EN_CHANGE, and OnEditChange then
// moves the bar and stores the value. The limits in the state must be set before this runs.
void ShowValues(HWND dialog, const AdjustState& s, const OEMDEV& d) {
  for (int group = 0; group < kGroups; ++group) {
    const GroupInfo& g = s.groups[group];
    const LONG value = d.*Field(group);
    UpDown_SetPos32(dialog, g.controls[kSpin], value);
    SetDlgItemInt(dialog, g.controls[kEdit], UINT(value), TRUE);
  }
}

// Only disables and never enables, so it belongs after the calls that may change the state of
// controls.
void ApplyEditable(HWND dialog, const AdjustState& s) {
  if (Sheet_IsEditable(Page(dialog))) return;
  for (const GroupInfo& g : s.groups)
    for (int id : g.controls) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

void OnInitDialog(const PopupCtx& c, const Form& form) {
  const HWND dialog = c.dialog;
  PROPSHEETPAGEW* page = c.page;
  AdjustState* held = State(dialog);
  if (!held) return;
  AdjustState& s = *held;
  s.form = &form;
  s.groups[kDensity] = {{ctl::kAdjDensityLabel, ctl::kAdjDensityBar, ctl::kAdjDensityMin, ctl::kAdjDensityMax,
                         ctl::kAdjDensityZero, ctl::kAdjDensityEdit, ctl::kAdjDensitySpin, form.densityUnit},
                        1, 79};
  s.groups[kBrightness] = {{ctl::kAdjBrightnessLabel, ctl::kAdjBrightnessBar, ctl::kAdjBrightnessMin,
                            ctl::kAdjBrightnessMax, ctl::kAdjBrightnessZero, ctl::kAdjBrightnessEdit,
                            ctl::kAdjBrightnessSpin, ctl::kAdjBrightnessUnit},
                           5, 80};
  s.groups[kContrast] = {{ctl::kAdjContrastLabel, ctl::kAdjContrastBar, ctl::kAdjContrastMin, ctl::kAdjContrastMax,
                          ctl::kAdjContrastZero, ctl::kAdjContrastEdit, ctl::kAdjContrastSpin, ctl::kAdjContrastUnit},
                         5, 81};
  // Brightness and contrast limits are asked for in steps of 5, matching the step in their
  // GroupInfo. Density uses step 1, and the form decides which pair of accessors supplies its
  // limits.
  s.minimum[kBrightness] = Range_BrightnessMinStep(5);
  s.maximum[kBrightness] = Range_BrightnessMaxStep(5);
  s.minimum[kContrast] = Range_ContrastMinStep(5);
  s.maximum[kContrast] = Range_ContrastMaxStep(5);
  s.minimum[kDensity] = form.steppedDensity ? Range_DensityMinStep(1) : Range_DensityMin();
  s.maximum[kDensity] = form.steppedDensity ? Range_DensityMaxStep(1) : Range_DensityMax();

  OEMDEV* d = c.oemdev;
  // Comes before ShowValues, whose change notifications already write into the record.
  PopupKit_Save(c);
  DispHintControl(dialog, page, form.dialogId);
  Arrange(dialog, s, Sheet_IsPropSheetData(page) != FALSE);

  // Ranges and text limits are set up before values are shown, because a trackbar forces a
  // position into the range it has at that moment.
  for (int group = 0; group < kGroups; ++group) {
    const GroupInfo& g = s.groups[group];
    const LONG lo = s.minimum[group], hi = s.maximum[group];
    SendDlgItemMessageW(dialog, g.controls[kEdit], EM_LIMITTEXT, WPARAM(GetRangeTextLength(lo, hi)), 0);
    UpDown_SetRange32(dialog, g.controls[kSpin], hi, lo);
    // An up-down normally moves by 1; this single entry makes it move by the group's step from the
    // first second on.
    UDACCEL accel = {0, UINT(g.step)};
    SendDlgItemMessageW(dialog, g.controls[kSpin], UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
    const HWND bar = GetDlgItem(dialog, g.controls[kBar]);
    // Scaled as in SetBar: limits of -50 and 50 give a step 5 bar the range -10 to 10. Only the
    // second message redraws the bar.
    SendMessageW(bar, TBM_SETRANGEMIN, FALSE, g.step == 5 ? lo / 5 : lo);
    SendMessageW(bar, TBM_SETRANGEMAX, TRUE, g.step == 5 ? hi / 5 : hi);
    SendMessageW(bar, TBM_SETTICFREQ, 1, 0);
    SendMessageW(bar, TBM_SETLINESIZE, 0, 1);
    SendMessageW(bar, TBM_SETPAGESIZE, 0, 1);
    WCHAR text[32];
    wsprintfW(text, u"%d", int(lo));
    SetDlgItemTextW(dialog, g.controls[kMin], text);
    wsprintfW(text, u"+%d", int(hi));
    SetDlgItemTextW(dialog, g.controls[kMax], text);
  }
  if (d) ShowValues(dialog, s, *d);
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  // Arrange already hid this unit with its group on form 197; hiding it after DoConstraints makes
  // that hold whatever the constraints did to it.
  if (&form == &kForm197) ShowWindow(GetDlgItem(dialog, ctl::kAdjDensityUnit), SW_HIDE);
  ApplyEditable(dialog, s);
}

// Finds the group by its trackbar's handle and then treats the position like typed text. Position
// -3 on a step 5 bar puts -15 in the edit, which OnEditChange stores. The bar is null when the
// message comes from a window's own scroll bar.
void OnScroll(HWND dialog, HWND bar) {
  AdjustState* s = State(dialog);
  if (!s || !bar) return;
  for (int group = 0; group < kGroups; ++group) {
    const GroupInfo& g = s->groups[group];
    if (GetDlgItem(dialog, g.controls[kBar]) != bar) continue;
    const LONG position = LONG(SendMessageW(bar, TBM_GETPOS, 0, 0)) * g.step;
    UpDown_SetPos32(dialog, g.controls[kSpin], position);
    SetDlgItemInt(dialog, g.controls[kEdit], UINT(position), TRUE);
    OnEditChange(dialog, group);
  }
}

// Accepts only if the checked edits hold valid numbers. The converted value is dropped, since
// OnEditChange stored it when the text changed. The first bad group gets the warning and the
// focus, and false refuses the OK.
bool OnOk(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  AdjustState* s = State(dialog);
  if (!s) return false;
  const bool propSheetData = Sheet_IsPropSheetData(c.page) != FALSE;
  // Indexed by Group. Density counts only on form 225, because form 197 hides it and the user
  // could not correct it there.
  const bool checks[kGroups] = {s->form == &kForm225, true, propSheetData};
  for (int group : {kBrightness, kContrast, kDensity}) {
    if (!checks[group]) continue;
    const GroupInfo& g = s->groups[group];
    LONG typed = 0, stored = 0;
    if (ReadEdit(dialog, g.controls[kEdit], &typed) &&
        AdjustValueToStore(typed, s->minimum[group], s->maximum[group], g.step, &stored))
      continue;
    PoolMessageBox(dialog, kWarnTitle, kWarnText, g.warnEntry, MB_OK | MB_ICONWARNING, s->minimum[group],
                   s->maximum[group]);
    SetFocus(GetDlgItem(dialog, g.controls[kEdit]));
    return false;
  }
  return true;
}

void OnDefault(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  AdjustState* s = State(dialog);
  SetFocus(GetDlgItem(dialog, ctl::kDefaultButton));
  OEMDEV* d = c.oemdev;
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  if (!s || !defaults) return;
  // Has to be worked out before the copy below, after which the two records agree on these fields.
  // Constraints and hints are refreshed only when something really changed.
  const bool changed = d->nMonoDensity != defaults->nMonoDensity ||
                       d->nMonoBrightness != defaults->nMonoBrightness ||
                       d->nMonoContrast != defaults->nMonoContrast;
  d->nMonoDensity = defaults->nMonoDensity;
  d->nMonoBrightness = defaults->nMonoBrightness;
  d->nMonoContrast = defaults->nMonoContrast;
  ShowValues(dialog, *s, *d);
  if (changed) {
    DoConstraints(0, dialog, nullptr, 0, -1, 0);
    DispHintControl(dialog, c.page, s->form->dialogId);
  }
  ApplyEditable(dialog, *s);
}

// The command table sends only the three edits here, so an id that is neither density nor
// brightness must be contrast.
void OnEdit(const PopupCtx& c, int id, WORD) {
  const int group = id == ctl::kAdjDensityEdit ? kDensity : id == ctl::kAdjBrightnessEdit ? kBrightness : kContrast;
  OnEditChange(c.dialog, group);
}

void OnHelpButton(const PopupCtx& c, int, WORD) { ShowHelp(c.dialog, HELP_CONTEXT, kHelpContext); }

const HelpIdPair HelpIdPairs[] = {
    {ctl::kAdjDensityBar, kHelpContext},    {ctl::kAdjDensityEdit, kHelpContext},
    {ctl::kAdjDensitySpin, kHelpContext},   {ctl::kAdjBrightnessBar, kHelpContext},
    {ctl::kAdjBrightnessEdit, kHelpContext}, {ctl::kAdjBrightnessSpin, kHelpContext},
    {ctl::kAdjContrastBar, kHelpContext},   {ctl::kAdjContrastEdit, kHelpContext},
    {ctl::kAdjContrastSpin, kHelpContext},  {ctl::kDefaultButton, kHelpContext},
    {0, 0},
};

// A trackbar reports through WM_HSCROLL with its own handle in lParam. The scroll code is ignored,
// because OnScroll asks the bar for its position.
BOOL OnMessage(const PopupCtx& c, UINT message, WPARAM, LPARAM lParam, INT_PTR* result) {
  if (message != WM_HSCROLL) return FALSE;
  OnScroll(c.dialog, reinterpret_cast<HWND>(lParam));
  *result = TRUE;
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kAdjDensityEdit, EN_CHANGE, OnEdit},
    {ctl::kAdjBrightnessEdit, EN_CHANGE, OnEdit},
    {ctl::kAdjContrastEdit, EN_CHANGE, OnEdit},
    {ctl::kHelpButton, kAnyCode, OnHelpButton},
    {},
};

// The init handler receives nothing but the context, so the form is bound as a template argument.
// Taking it by reference keeps the address that the form comparisons rely on.
template <const Form& F>
BOOL Init(const PopupCtx& c) {
  OnInitDialog(c, F);
  return TRUE;
}

// Both popups share every handler and differ only in template id, text table and the form given to
// Init.
template <const Form& F>
PopupDef Def() {
  return PopupDef{
      .dialogId = F.dialogId,
      .dispTable = F.table,
      .helpPairs = HelpIdPairs,
      .windowId = false,
      .init = Init<F>,
      .commands = kCommands,
      .defaults = OnDefault,
      .ok = OnOk,
      .message = OnMessage,
  };
}
const PopupDef kDef197 = Def<kForm197>();
const PopupDef kDef225 = Def<kForm225>();

}  // namespace

// The range is tested on the typed value, before the cut. Cutting toward zero cannot leave a range
// that contains 0. On FALSE nothing is written to stored.
BOOL AdjustValueToStore(LONG typed, LONG minimum, LONG maximum, LONG step, LONG* stored) {
  if (typed < minimum || typed > maximum || !stored) return FALSE;
  // Division in C++ cuts toward zero, so -13 becomes -10 as 13 becomes 10.
  *stored = step > 1 ? typed / step * step : typed;
  return TRUE;
}

INT_PTR Prc_ColorAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef197, dialog, message, wParam, lParam);
}

INT_PTR Prc_ColorAdjust2DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef225, dialog, message, wParam, lParam);
}

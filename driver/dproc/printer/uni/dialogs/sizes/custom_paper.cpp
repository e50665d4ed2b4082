// Custom Paper Setting: the printer's named custom papers (at most ten),
// each with its size in thousandths of a millimetre and the unit it is
// edited in. OK writes the list, then registers the papers as forms.
#include <dialog_ids.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/sizes/long_paper.h"
#include "dialogs/sizes/size_common.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "model/paper_ranges.h"
#include "records/paperlist.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "state/state.h"
#include "stores/inputrules/inputrules.h"
#include "stores/papers/custom_papers.h"
#include "stores/papers/papers.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/units/units.h"

namespace {

constexpr WORD kTemplate = tpl::kCustomPaper;
constexpr ULONG_PTR kHelpContext = 8090;
constexpr int kNameChars = 31;
constexpr LONG kCaptionSlot = 1, kTakenSlot = 240, kEmptySlot = 241, kDeleteTitle = 244, kDeleteSlot = 245,
               kNotStoredSlot = 248;
constexpr int kTabStop = 200;

using sizedlg::Dim;
const Dim kWidth{ctl::kCustomWidth, ctl::kCustomWidthSpin, ctl::kCustomWidthRange, false};
const Dim kLength{ctl::kCustomLength, ctl::kCustomLengthSpin, ctl::kCustomLengthRange, true};

struct State {
  const PROPSHEETPAGEW* page = nullptr;
  HANDLE printer = nullptr;
  HWND tips = nullptr;  // the hint owner the rules report to
  CustomPaperData snapshot{};
  std::vector<CustomPaperEntry> rows;
  int selected = -1;
  bool fine = false;
  PaperExtent min{}, max{};
  bool showing = false;
  bool spinSet = false;
};
State* Of(HWND dialog) { return PopupKit_State<State>(dialog); }

LONG& SizeOf(CustomPaperEntry& e, const Dim& x) { return x.length ? e.length : e.width; }
LONG SizeOf(const CustomPaperEntry& e, const Dim& x) { return x.length ? e.length : e.width; }
LONG MinOf(const State& s, const Dim& x) { return x.length ? s.min.length : s.min.width; }
LONG MaxOf(const State& s, const Dim& x) { return x.length ? s.max.length : s.max.width; }
bool Inch(const CustomPaperEntry& e) { return e.unit == 1; }
// The unit a new paper is edited in when none is chosen to copy from.
BYTE NewPaperUnit() { return IsUserMeasureInch() ? 1 : 0; }
int InchDecimals(const State& s) { return s.fine ? 3 : 2; }

// A size as the edit and the row show it, in the entry's unit.
std::u16string Shown(const State& s, const CustomPaperEntry& e, const Dim& x) {
  const LONG v = SizeOf(e, x);
  if (Inch(e)) return sizedlg::Fixed(CustomShownInch(v, s.fine, MinOf(s, x), MaxOf(s, x)), InchDecimals(s));
  LONG mm = CustomShownMm(v, s.fine);
  // Rows keep shown millimetres within the range.
  const LONG low = s.fine ? MinOf(s, x) : WholeMm(MinOf(s, x)), high = s.fine ? MaxOf(s, x) : WholeMm(MaxOf(s, x));
  mm = mm < low ? low : mm > high ? high : mm;
  return sizedlg::Fixed(mm, s.fine ? 1 : 0);
}

std::u16string RowText(const State& s, const CustomPaperEntry& e) {
  std::u16string name(e.name, 0, 35);
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  return name + u"\t(" + Shown(s, e, kWidth) + u" x " + Shown(s, e, kLength) + (Inch(e) ? u"inch)" : u"mm)");
}

void RewriteRow(HWND dialog, const State& s, int row) {
  if (row < 0 || row >= int(s.rows.size())) return;
  HWND list = GetDlgItem(dialog, ctl::kCustomList);
  const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
  SendMessageW(list, LB_DELETESTRING, WPARAM(row), 0);
  SendMessageW(list, LB_INSERTSTRING, WPARAM(row), reinterpret_cast<LPARAM>(RowText(s, s.rows[row]).c_str()));
  SendMessageW(list, LB_SETCURSEL, WPARAM(at), 0);
}

void FillList(HWND dialog, const State& s) {
  HWND list = GetDlgItem(dialog, ctl::kCustomList);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const CustomPaperEntry& e : s.rows)
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(s, e).c_str()));
  SendMessageW(list, LB_SETCURSEL, WPARAM(s.selected), 0);
}

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on); }

// The sheet's working list follows the rows: the rules and the hints judge
// the number of papers (room for another, the stop icon of a full list) by it.
void SyncWorkingList(const State& s) {
  UIWorkArea* work = Sheet_GetWorkArea(s.page);
  if (!work) return;
  work->CustomPaperData = CustomPaper_Record(s.rows);
}

LONG RunRules(HWND dialog, const State& s, int control) {
  const LONG result = DoConstraints(0, dialog, s.tips, DWORD(control), -1, 0);
  DispHintControl(dialog, s.page, kTemplate);
  return result;
}

void UpdateButtons(HWND dialog, const State& s) {
  const bool editable = Sheet_IsEditable(s.page) != FALSE;
  const bool full = !CustomPaper_CanAdd(s.rows.size());
  ShowWindow(GetDlgItem(dialog, ctl::kCustomStopIcon), full ? SW_SHOW : SW_HIDE);
  bool nameMissing = false;
  if (s.selected >= 0) {
    const std::u16string name = sizedlg::Text(dialog, ctl::kCustomName);
    nameMissing = name.find_first_not_of(u' ') == std::u16string::npos;
  }
  Enable(dialog, ctl::kCustomAdd, editable && !full && !nameMissing);
  Enable(dialog, ctl::kCustomDelete, editable && !s.rows.empty());
  Enable(dialog, ctl::kCustomList, !s.rows.empty() && !nameMissing);
  Enable(dialog, ctl::kCustomListLabel, !nameMissing);
  Enable(dialog, IDOK, !nameMissing);
}

// The range of one size in the unit shown, as the label and the edit's
// check read it.
void RangeTexts(const State& s, const Dim& x, bool inch, std::u16string* a, std::u16string* b) {
  const LONG low = MinOf(s, x), high = MaxOf(s, x);
  if (inch) {
    *a = sizedlg::Fixed(InchLimitMin(low, s.fine), InchDecimals(s));
    *b = sizedlg::Fixed(InchLimitMax(high, s.fine), InchDecimals(s));
  } else {
    *a = s.fine ? sizedlg::Fixed(low, 1) : sizedlg::Fixed(WholeMm(low), 0);
    *b = s.fine ? sizedlg::Fixed(high, 1) : sizedlg::Fixed(WholeMm(high), 0);
  }
}

void ShowRange(HWND dialog, const Dim& x, bool inch, const std::u16string& a, const std::u16string& b) {
  SetDlgItemTextW(dialog, x.range, ((inch ? u"inch [" : u"mm [") + a + u"..." + b + u"]").c_str());
}

void ShowEntry(HWND dialog, State& s) {
  const bool on = s.selected >= 0 && Sheet_IsEditable(s.page);
  // Labels and ranges grey with the fields they belong to.
  for (int id : {ctl::kCustomNameLabel, ctl::kCustomName, ctl::kCustomWidthLabel, ctl::kCustomWidth,
                 ctl::kCustomWidthSpin, ctl::kCustomWidthRange, ctl::kCustomLengthLabel, ctl::kCustomLength,
                 ctl::kCustomLengthSpin, ctl::kCustomLengthRange, ctl::kUnitMm, ctl::kUnitInch})
    Enable(dialog, id, on);
  s.showing = true;
  if (s.selected < 0) {
    for (int id : {ctl::kCustomName, ctl::kCustomWidth, ctl::kCustomLength}) SetDlgItemTextW(dialog, id, u"");
    // With nothing chosen the labels still give the model's range, in the
    // unit (ticked, greyed) that the next paper added is edited in.
    const bool inch = NewPaperUnit() == 1;
    sizedlg::Check(dialog, ctl::kUnitMm, !inch);
    sizedlg::Check(dialog, ctl::kUnitInch, inch);
    for (const Dim& x : {kWidth, kLength}) {
      std::u16string a, b;
      RangeTexts(s, x, inch, &a, &b);
      ShowRange(dialog, x, inch, a, b);
    }
    s.showing = false;
    return;
  }
  const CustomPaperEntry& e = s.rows[size_t(s.selected)];
  std::u16string name(e.name, 0, 35);
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  SetDlgItemTextW(dialog, ctl::kCustomName, name.c_str());
  sizedlg::Check(dialog, ctl::kUnitMm, !Inch(e));
  sizedlg::Check(dialog, ctl::kUnitInch, Inch(e));
  for (const Dim& x : {kWidth, kLength}) {
    const LONG low = MinOf(s, x), high = MaxOf(s, x);
    std::u16string a, b;
    RangeTexts(s, x, Inch(e), &a, &b);
    if (Inch(e))
      sizedlg::SetSpin(dialog, x.spin, InchLimitMin(low, s.fine), InchLimitMax(high, s.fine),
                       CustomShownInch(SizeOf(e, x), s.fine, low, high));
    else
      sizedlg::SetSpin(dialog, x.spin, s.fine ? low : WholeMm(low), s.fine ? high : WholeMm(high),
                       CustomShownMm(SizeOf(e, x), s.fine));
    ShowRange(dialog, x, Inch(e), a, b);
    sizedlg::LimitToRange(dialog, x.edit, a, b);
    SetDlgItemTextW(dialog, x.edit, Shown(s, e, x).c_str());
  }
  s.showing = false;
}

// A new size; the printable area keeps its distances to the right and
// bottom edges.
void SetSize(CustomPaperEntry& e, const Dim& x, LONG v) {
  LONG& size = SizeOf(e, x);
  LONG& edge = x.length ? e.printableBottom : e.printableRight;
  edge += v - size;
  size = v;
}

// A size typed in the entry's unit, to thousandths of a millimetre.
void CommitSize(State& s, CustomPaperEntry& e, const Dim& x, const std::u16string& text) {
  LONG v;
  if (Inch(e)) {
    v = CustomInchToMicro(s.fine ? ParseFixed3Text(text.c_str()) : ParseFixed2Text(text.c_str()), s.fine, MaxOf(s, x));
  } else {
    v = CustomMmToMicro(s.fine ? ParseFixed1(text.c_str()) : ParseFixed2Text(text.c_str()) / 100, s.fine, MinOf(s, x),
                        MaxOf(s, x));
  }
  SetSize(e, x, v);
}

// The remembered entry passes the name and size rules; the first failure
// focuses its control and puts the selection back on the entry.
bool Validate(HWND dialog, State& s) {
  if (s.selected < 0) return true;
  const CustomPaperEntry& e = s.rows[size_t(s.selected)];
  auto fail = [&](int focus) {
    SendDlgItemMessageW(dialog, ctl::kCustomList, LB_SETCURSEL, WPARAM(s.selected), 0);
    SetFocus(GetDlgItem(dialog, focus));
    return false;
  };
  const std::vector<std::u16string> forms = CustomPaper_FormNames(s.printer);
  std::u16string name(e.name, 0, 35);
  name.resize(std::char_traits<char16_t>::length(name.c_str()));
  switch (CustomPaper_CheckName(name.c_str(), s.rows, size_t(s.selected), GetDeviceDescription(), &forms,
                                &s.snapshot)) {
    case PaperNameCheck::Empty:
      PoolMessageBox(dialog, kCaptionSlot, kEmptySlot, 0, MB_OK | MB_ICONWARNING, 0, 0);
      return fail(ctl::kCustomName);
    case PaperNameCheck::Taken:
      PoolMessageBoxText(dialog, kCaptionSlot, kTakenSlot, 0, MB_OK | MB_ICONWARNING, name.c_str(), nullptr);
      return fail(ctl::kCustomName);
    case PaperNameCheck::Free: break;
  }
  if (sizedlg::ShorterThanWideRefused(dialog, e.width, e.length)) return fail(kWidth.edit);
  for (const Dim& x : {kWidth, kLength}) {
    const LONG v = SizeOf(e, x), low = MinOf(s, x), high = MaxOf(s, x);
    const bool inch = Inch(e);
    const std::u16string text = sizedlg::Text(dialog, x.edit);
    bool outside = LONGLONG(v) < LONGLONG(low) * 100 || LONGLONG(v) > LONGLONG(high) * 100;
    // Typed inches were capped at the maximum when stored: the text itself
    // tells whether the user asked for more.
    if (inch) {
      const LONG typed = s.fine ? ParseFixed3Text(text.c_str()) : ParseFixed2Text(text.c_str());
      outside = outside || typed < InchLimitMin(low, s.fine) || typed > InchLimitMax(high, s.fine);
    }
    if (text.empty() || outside) {
      const int d = inch ? InchDecimals(s) : (s.fine ? 1 : 0);
      const LONG a = inch ? InchLimitMin(low, s.fine) : s.fine ? low : WholeMm(low);
      const LONG b = inch ? InchLimitMax(high, s.fine) : s.fine ? high : WholeMm(high);
      sizedlg::RangeWarning(dialog, x.length ? (inch ? 15 : 14) : (inch ? 17 : 16), sizedlg::Fixed(a, d),
                            sizedlg::Fixed(b, d), x.edit);
      // The fields show again what the entry holds (the range's limit for a
      // size beyond it), as its row does.
      s.showing = true;
      for (const Dim& y : {kWidth, kLength}) SetDlgItemTextW(dialog, y.edit, Shown(s, e, y).c_str());
      s.showing = false;
      return fail(x.edit);
    }
  }
  return true;
}

// A long paper narrower or wider than long paper may be: the user may take
// the width limit. False when the action stops.
bool LongLengthAccepted(HWND dialog, State& s) {
  if (s.selected < 0) return true;
  CustomPaperEntry& e = s.rows[size_t(s.selected)];
  const sizedlg::LongPaperAnswer a = sizedlg::AskLongPaperWidth(dialog, e.width / 100, e.length / 100);
  if (!a.asked) return true;
  if (!a.accepted) {
    SendDlgItemMessageW(dialog, ctl::kCustomList, LB_SETCURSEL, WPARAM(s.selected), 0);
    SetFocus(GetDlgItem(dialog, kWidth.edit));
    return false;
  }
  SetSize(e, kWidth, a.limit * 100);
  ShowEntry(dialog, s);
  RewriteRow(dialog, s, s.selected);
  return true;
}

// The paper size rules over the entry in tenths of a millimetre. A size the
// rules changed takes their value; one they left keeps its exact value (a
// round trip through tenths would move an inch size). False when refused.
bool RulesAccepted(HWND dialog, State& s) {
  if (s.selected < 0) return true;
  CustomPaperEntry& e = s.rows[size_t(s.selected)];
  PaperListEntry paper{};
  paper.paperId = e.paperId;
  paper.width = e.width / 100;
  paper.length = e.length / 100;
  paper.widthMicrons = e.width;
  paper.lengthMicrons = e.length;
  paper.unit = e.unit;
  SetConstraintCustomPaper(dialog, &paper);
  const LONG result = DoConstraints(0, dialog, s.tips, DWORD(kLength.edit), -1, 0);
  SetConstraintCustomPaper(dialog, nullptr);
  if (ConstraintRefused(result)) {
    SendDlgItemMessageW(dialog, ctl::kCustomList, LB_SETCURSEL, WPARAM(s.selected), 0);
    SetFocus(GetDlgItem(dialog, kWidth.edit));
    return false;
  }
  bool changed = false;
  for (const Dim& x : {kWidth, kLength}) {
    const LONG ruled = x.length ? paper.length : paper.width;
    if (ruled == SizeOf(e, x) / 100) continue;
    SetSize(e, x, ruled * 100);
    changed = true;
  }
  if (changed) {
    ShowEntry(dialog, s);
    RewriteRow(dialog, s, s.selected);
  }
  return true;
}

// Every check an entry passes before the list moves on from it.
bool Accepted(HWND dialog, State& s) {
  return Validate(dialog, s) && LongLengthAccepted(dialog, s) && RulesAccepted(dialog, s);
}

void Select(HWND dialog, State& s, int row) {
  s.selected = row;
  SendDlgItemMessageW(dialog, ctl::kCustomList, LB_SETCURSEL, WPARAM(row), 0);
  ShowEntry(dialog, s);
  UpdateButtons(dialog, s);
}

// The size range the edits offer and check: the custom paper range of the
// printer's options, unless the model gives the width or length edit an
// input rule of its own, whose limits then hold. Such a rule's maximum length
// is the longest ordinary custom paper the installed options allow.
void TakeSizeRange(State& s, const DeviceDescription* desc) {
  const DevOption* options = s.page ? Sheet_GetDevOption(s.page) : nullptr;
  GetUserPaperSizeRange(options, GetDeviceOptionTable(), desc, &s.min, &s.max);
  auto take = [](LONG bound, LONG& into) {
    if (bound != FIELD_NO_BOUND) into = bound;
  };
  if (const FieldRule* width = FindFieldRule(kWidth.edit)) {
    take(width->minimum, s.min.width);
    take(width->maximum, s.max.width);
  }
  if (const FieldRule* length = FindFieldRule(kLength.edit)) {
    take(length->minimum, s.min.length);
    s.max.length = GetMaxUserPaperLength(options, GetDeviceOptionTable(), desc);
  }
}

// The kit keeps the parameter and makes the template id the dialog's id (the
// rules find the items of a change by it).
BOOL OnInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  State* state = Of(dialog);
  if (!state) return TRUE;
  State& s = *state;
  s.page = reinterpret_cast<const PROPSHEETPAGEW*>(c.param);
  s.printer = s.page ? Sheet_GetPrinter(s.page) : nullptr;
  const DeviceDescription* desc = GetDeviceDescription();
  s.fine = desc && desc->PaperSizeFigureMFP != 0;
  if (desc) TakeSizeRange(s, desc);
  GetCustomPaperData(s.printer, &s.snapshot);
  s.rows.assign(s.snapshot.entries, s.snapshot.entries + CustomPaperCount(s.snapshot));
  for (CustomPaperEntry& e : s.rows) e.name[35] = 0;
  PopupKit_ApplyTexts(dialog, "Dlg_CustomPaper");
  s.tips = PopupKit_MakeTooltip(dialog);
  LimitEditText(dialog, nullptr, ctl::kCustomName, kNameChars);
  const int stops[] = {kTabStop};
  SendDlgItemMessageW(dialog, ctl::kCustomList, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(stops));
  for (const Dim& x : {kWidth, kLength}) sizedlg::OwnEdit(dialog, x.edit, x.spin);
  s.selected = s.rows.empty() ? -1 : 0;
  SyncWorkingList(s);
  FillList(dialog, s);
  Select(dialog, s, s.selected);
  RunRules(dialog, s, 0);
  return TRUE;
}

void OnAdd(HWND dialog, State& s) {
  if (!Accepted(dialog, s) || !CustomPaper_CanAdd(s.rows.size())) return;
  CustomPaperEntry e{};
  if (s.selected >= 0) {
    e = s.rows[size_t(s.selected)];
  } else {
    const OEMDEV* def = Sheet_GetDefaultOEMDEV(s.page);
    e.width = (def ? def->sizInUserDefPaperMM.cx : 2100) * 100;
    e.length = (def ? def->sizInUserDefPaperMM.cy : 2970) * 100;
    LONG m[4];
    GetUserPaperMargins(m);
    e.printableLeft = m[0] * 100;
    e.printableTop = m[1] * 100;
    e.printableRight = e.width - m[2] * 100;
    e.printableBottom = e.length - m[3] * 100;
    e.unit = NewPaperUnit();
  }
  std::memset(e.name, 0, sizeof e.name);
  e.paperId = CustomPaper_LowestFreeId(s.rows);
  s.rows.push_back(e);
  SyncWorkingList(s);
  SendDlgItemMessageW(dialog, ctl::kCustomList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(s, e).c_str()));
  Select(dialog, s, int(s.rows.size()) - 1);
  SetFocus(GetDlgItem(dialog, ctl::kCustomName));
}

void OnDelete(HWND dialog, State& s) {
  if (s.selected < 0) return;
  const std::u16string name = sizedlg::Text(dialog, ctl::kCustomName);
  if (PoolMessageBoxText(dialog, kDeleteTitle, kDeleteSlot, 0, MB_YESNO | MB_ICONQUESTION, name.c_str(), nullptr) !=
      IDYES)
    return;
  const int at = s.selected;
  s.rows.erase(s.rows.begin() + at);
  SendDlgItemMessageW(dialog, ctl::kCustomList, LB_DELETESTRING, WPARAM(at), 0);
  Select(dialog, s, s.rows.empty() ? -1 : at < int(s.rows.size()) ? at : int(s.rows.size()) - 1);
  SyncWorkingList(s);
  RunRules(dialog, s, 0);
  SetFocus(GetDlgItem(dialog, s.rows.empty() ? ctl::kCustomAdd : ctl::kCustomList));
}

bool OnOk(HWND dialog, State& s) {
  if (!Accepted(dialog, s)) return false;
  const bool keepForms = Sheet_GetContextFlag(s.page) != 0;
  // The forms' printable area follows the machine installed now.
  if (!keepForms) ApplyMachinePrintableWidth(Sheet_GetDevOption(s.page), GetDeviceOptionTable());
  if (!CustomPaper_Store(s.printer, s.snapshot, s.rows, keepForms, GetDeviceDescription())) {
    // Nothing was written and no form changed: the user may try again or cancel.
    PoolMessageBox(dialog, kCaptionSlot, kNotStoredSlot, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return false;
  }
  SyncWorkingList(s);
  return true;
}

void OnTyped(HWND dialog, State& s, int id) {
  if (s.showing || s.selected < 0) return;
  CustomPaperEntry& e = s.rows[size_t(s.selected)];
  if (id == ctl::kCustomName) {
    WCHAR text[40] = {};
    GetDlgItemTextW(dialog, id, text, 36);
    std::memset(e.name, 0, sizeof e.name);
    lstrcpynW(e.name, text, 36);
    RewriteRow(dialog, s, s.selected);
    UpdateButtons(dialog, s);
    return;
  }
  const Dim& x = id == kWidth.edit ? kWidth : kLength;
  if (sizedlg::CutToNumber(dialog, x.edit, false, Inch(e) || s.fine)) return;
  const std::u16string text = sizedlg::Text(dialog, x.edit);
  if (text.empty()) return;
  if (s.spinSet) {
    s.spinSet = false;
  } else {
    const LONG pos = Inch(e) ? (s.fine ? ParseFixed3Text(text.c_str()) : ParseFixed2Text(text.c_str()))
                             : (s.fine ? ParseFixed1(text.c_str()) : ParseFixed2Text(text.c_str()) / 100);
    sizedlg::SetSpinPos(dialog, x.spin, pos);
  }
  CommitSize(s, e, x, text);
  RewriteRow(dialog, s, s.selected);
}

void OnUnit(HWND dialog, State& s, int radio) {
  if (s.selected < 0) return;
  CustomPaperEntry& e = s.rows[size_t(s.selected)];
  const BYTE old = e.unit;
  e.unit = sizedlg::Checked(dialog, ctl::kUnitInch) ? 1 : 0;
  // ShowEntry below puts the radios back with a refused unit.
  const LONG result = RunRules(dialog, s, radio);
  // The unit is the paper row's, not a field of the settings.
  if (ConstraintRefused(result)) e.unit = old;
  // Stored sizes stay; only a size outside the range takes the limit.
  for (const Dim& x : {kWidth, kLength}) {
    const LONG v = SizeOf(e, x);
    const LONG low = MinOf(s, x) * 100, high = MaxOf(s, x) * 100;
    SetSize(e, x, v < low ? low : v > high ? high : v);
  }
  ShowEntry(dialog, s);
  RewriteRow(dialog, s, s.selected);
}

// The handlers of the popup's own state (made when it opens).
template <void (*Run)(HWND, State&, int, WORD)>
void With(const PopupCtx& c, int id, WORD code) {
  if (State* s = Of(c.dialog)) Run(c.dialog, *s, id, code);
}

void Add(HWND dialog, State& s, int, WORD) { OnAdd(dialog, s); }
void Delete(HWND dialog, State& s, int, WORD) { OnDelete(dialog, s); }
void Unit(HWND dialog, State& s, int id, WORD) { OnUnit(dialog, s, id); }

void Row(HWND dialog, State& s, int, WORD) {
  const int row = int(SendDlgItemMessageW(dialog, ctl::kCustomList, LB_GETCURSEL, 0, 0));
  if (row != s.selected && Accepted(dialog, s)) Select(dialog, s, row);
}

void Field(HWND dialog, State& s, int id, WORD code) {
  // A model's input rule for the name cuts what may not be typed.
  if (code == EN_UPDATE && id == ctl::kCustomName)
    CorrectFieldText(dialog, const_cast<PROPSHEETPAGEW*>(s.page), id, FALSE, 0, 0, kNameChars);
  if (code == EN_CHANGE) OnTyped(dialog, s, id);
}

bool Ok(const PopupCtx& c) {
  State* s = Of(c.dialog);
  return s && OnOk(c.dialog, *s);
}

void Cancel(const PopupCtx& c) {
  // The sheet's working list as it was: nothing of this visit stays.
  if (State* s = Of(c.dialog))
    if (UIWorkArea* work = Sheet_GetWorkArea(s->page)) work->CustomPaperData = s->snapshot;
  EndDialog(c.dialog, IDCANCEL);
}

INT_PTR OnSpin(const PopupCtx& c, const NMHDR* hdr) {
  State* state = Of(c.dialog);
  if (!state || hdr->code != UDN_DELTAPOS || state->selected < 0) return FALSE;
  State& s = *state;
  const Dim* x = hdr->idFrom == UINT_PTR(kWidth.spin) ? &kWidth : hdr->idFrom == UINT_PTR(kLength.spin) ? &kLength : nullptr;
  if (!x) return FALSE;
  const LONG v = sizedlg::SpinTarget(reinterpret_cast<const NMUPDOWN*>(hdr));
  const bool inch = Inch(s.rows[size_t(s.selected)]);
  s.spinSet = true;
  SetDlgItemTextW(c.dialog, x->edit, sizedlg::Fixed(v, inch ? InchDecimals(s) : s.fine ? 1 : 0).c_str());
  return FALSE;
}

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  return sizedlg::DrawStopIcon(c.dialog, item, ctl::kCustomStopIcon);
}

const PopupCommand kCommands[] = {
    {ctl::kCustomAdd, kAnyCode, With<Add>},
    {ctl::kCustomDelete, kAnyCode, With<Delete>},
    {ctl::kUnitMm, BN_CLICKED, With<Unit>},
    {ctl::kUnitInch, BN_CLICKED, With<Unit>},
    {ctl::kCustomList, LBN_SELCHANGE, With<Row>},
    {ctl::kCustomName, kAnyCode, With<Field>},
    {ctl::kCustomWidth, kAnyCode, With<Field>},
    {ctl::kCustomLength, kAnyCode, With<Field>},
    {},
};

const PopupDef kDef{
    .dialogId = kTemplate,
    .source = PopupSource::Own,
    .helpContext = kHelpContext,
    .helpButton = IDHELP,
    .init = OnInit,
    .commands = kCommands,
    .ok = Ok,
    .cancel = Cancel,
    .notify = OnSpin,
    .drawItem = OnDrawItem,
};

}  // namespace

INT_PTR CALLBACK Prc_CustomPaperSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

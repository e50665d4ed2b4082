// User Defined Paper: the width and length of the document's user size, for
// the paper itself or for the output paper of zoomed printing, in
// millimetres or inches (both sizes always stored).
#include <dialog_ids.h>

#include "dialogs/sizes/long_paper.h"
#include "dialogs/sizes/size_common.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "model/paper_ranges.h"
#include "sheetui/cengine/constraint_engine.h"
#include "state/state.h"
#include "stores/sheet/sheet.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/units/units.h"

namespace {

constexpr WORD kTemplate = tpl::kUserPaper;
constexpr ULONG_PTR kHelpContext = 1190;
// Range messages (after MessageStr 2): width in mm and inch, length in mm and inch.
constexpr LONG kWidthMmSlot = 16, kWidthInchSlot = 17, kLengthMmSlot = 14, kLengthInchSlot = 15;

// Per dialog, beside the frame: which size it edits, the model's precision
// and the flags of what the user typed in inches.
struct State {
  bool output = false;
  bool fine = false;
  PaperExtent min{}, max{};
  bool typedInch[2] = {};
};
struct Popup : sizedlg::Edits {
  State s;
};

using sizedlg::Dim;
const Dim kWidth{ctl::kUserWidthEdit, ctl::kUserWidthSpin, ctl::kUserWidthRange, false};
const Dim kLength{ctl::kUserLengthEdit, ctl::kUserLengthSpin, ctl::kUserLengthRange, true};

// The size group of the purpose.
struct Group {
  BYTE* unit;
  OemSizeS* mm;
  OemSizeL* inch;
};
Group GroupOf(OEMDEV& d, const State& s) {
  return s.output ? Group{&d.byUnitOutUserDefPaper, &d.sizOutUserDefPaperMM, &d.sizOutUserDefPaperIN}
                  : Group{&d.byUnitInUserDefPaper, &d.sizInUserDefPaperMM, &d.sizInUserDefPaperIN};
}
LONG MmOf(const Group& g, const Dim& x) { return x.length ? g.mm->cy : g.mm->cx; }
LONG InchOf(const Group& g, const Dim& x) { return x.length ? g.inch->cy : g.inch->cx; }
void Store(const Group& g, const Dim& x, LONG mm, LONG inch) {
  if (x.length) {
    g.mm->cy = SHORT(mm);
    g.inch->cy = inch;
  } else {
    g.mm->cx = SHORT(mm);
    g.inch->cx = inch;
  }
}
bool Inch(const Group& g) { return *g.unit == 1; }

struct Limits {
  LONG min, max;  // tenths of a millimetre
  LONG inchMin, inchMax;
};
Limits LimitsOf(const State& s, const Dim& x) {
  Limits l{x.length ? s.min.length : s.min.width, x.length ? s.max.length : s.max.width, 0, 0};
  l.inchMin = InchLimitMin(l.min, s.fine);
  l.inchMax = InchLimitMax(l.max, s.fine);
  return l;
}

std::u16string InchText(LONG v, const State& s) { return sizedlg::Fixed(v, s.fine ? 3 : 2); }
// A millimetre value in the display unit: "%d.%d" with fine units, else whole.
std::u16string MmText(LONG tenths, const State& s) {
  return s.fine ? sizedlg::Fixed(tenths, 1) : sizedlg::Fixed(WholeMm(tenths), 0);
}
LONG MmSpin(LONG tenths, const State& s) { return s.fine ? tenths : WholeMm(tenths); }

void ShowDim(const PopupCtx& c, sizedlg::Edits& f, const State& s, const Dim& x) {
  const Group g = GroupOf(*c.oemdev, s);
  const Limits l = LimitsOf(s, x);
  const bool inch = Inch(g);
  const std::u16string a = inch ? InchText(l.inchMin, s) : MmText(l.min, s);
  const std::u16string b = inch ? InchText(l.inchMax, s) : MmText(l.max, s);
  SetDlgItemTextW(c.dialog, x.range, ((inch ? u"inch [" : u"mm [") + a + u"..." + b + u"]").c_str());
  sizedlg::LimitToRange(c.dialog, x.edit, a, b);
  if (inch) {
    sizedlg::SetSpin(c.dialog, x.spin, l.inchMin, l.inchMax, InchOf(g, x));
    sizedlg::Show(c.dialog, f, x.edit, InchText(InchOf(g, x), s));
  } else {
    sizedlg::SetSpin(c.dialog, x.spin, MmSpin(l.min, s), MmSpin(l.max, s), MmSpin(MmOf(g, x), s));
    sizedlg::Show(c.dialog, f, x.edit, MmText(MmOf(g, x), s));
  }
}

void ShowAll(const PopupCtx& c, sizedlg::Edits& f, const State& s) {
  const bool inch = Inch(GroupOf(*c.oemdev, s));
  sizedlg::Check(c.dialog, ctl::kUnitMm, !inch);
  sizedlg::Check(c.dialog, ctl::kUnitInch, inch);
  ShowDim(c, f, s, kWidth);
  ShowDim(c, f, s, kLength);
}

// The number typed, in the unit's spin steps.
LONG Parsed(const std::u16string& text, bool inch, const State& s) {
  if (inch) return s.fine ? ParseFixed3Text(text.c_str()) : ParseFixed2Text(text.c_str());
  return s.fine ? ParseFixed1(text.c_str()) : ParseFixed2Text(text.c_str()) / 100;
}

// A dimension from its edit, without clamping: an empty text or a value out
// of range stores nothing and fails.
bool Commit(const PopupCtx& c, const State& s, const Dim& x) {
  const std::u16string text = sizedlg::Text(c.dialog, x.edit);
  if (text.empty()) return false;
  const Group g = GroupOf(*c.oemdev, s);
  const Limits l = LimitsOf(s, x);
  const LONG v = Parsed(text, Inch(g), s);
  if (Inch(g)) {
    if (v < l.inchMin || v > l.inchMax) return false;
    Store(g, x, UserInchToTenths(v, s.fine), v);
    return true;
  }
  const LONG tenths = s.fine ? v : WholeMmToTenths(v, l.min, l.max);
  if (tenths < l.min || tenths > l.max) return false;
  Store(g, x, tenths, UserTenthsToInch(tenths, s.fine, l.inchMin, l.inchMax));
  return true;
}

// After a unit switch: a size inside the range of the new unit stays as
// stored; one outside takes the limit, in both units.
void HoldInRange(const PopupCtx& c, const State& s, const Dim& x) {
  const Group g = GroupOf(*c.oemdev, s);
  const Limits l = LimitsOf(s, x);
  const LONG v = Inch(g) ? InchOf(g, x) : MmOf(g, x);
  const LONG low = Inch(g) ? l.inchMin : l.min, high = Inch(g) ? l.inchMax : l.max;
  if (v < low) Store(g, x, l.min, l.inchMin);
  else if (v > high) Store(g, x, l.max, l.inchMax);
}

BOOL OnInit(const PopupCtx& popup) {
  PopupCtx c;
  Popup* f = sizedlg::Open<Popup>(popup, false, &c);
  if (!f) return TRUE;
  const HWND dialog = c.dialog;
  State& s = f->s;
  const UIWorkArea* work = Sheet_GetWorkArea(c.page);
  s.output = work && (work->uUiFlags & kUiFlagPaperPopupA);
  const DeviceDescription* desc = GetDeviceDescription();
  s.fine = desc && desc->PaperSizeFigureMFP != 0;
  if (desc) GetUserPaperSizeRange(Sheet_GetDevOption(c.page), GetDeviceOptionTable(), desc, &s.min, &s.max);
  sizedlg::Hints(c, kTemplate);
  for (const Dim& x : {kWidth, kLength}) sizedlg::OwnEdit(dialog, x.edit, x.spin);
  ShowAll(c, *f, s);
  return TRUE;
}

void OnTyped(const PopupCtx& c, sizedlg::Edits& f, State& s, const Dim& x) {
  if (f.showing) return;
  const bool inch = Inch(GroupOf(*c.oemdev, s));
  if (sizedlg::CutToNumber(c.dialog, x.edit, false, inch || s.fine)) return;
  const std::u16string text = sizedlg::Text(c.dialog, x.edit);
  if (f.spinSet) f.spinSet = false;
  else sizedlg::SetSpinPos(c.dialog, x.spin, Parsed(text, inch, s));
  Commit(c, s, x);
  if (inch) s.typedInch[x.length] = true;
}

void OnUnit(const PopupCtx& c, sizedlg::Edits& f, State& s, int id) {
  const Group g = GroupOf(*c.oemdev, s);
  const BYTE old = *g.unit;
  SettingChange change(c.oemdev, c.dialog, nullptr, id);
  change.Keep(*g.unit);
  *g.unit = sizedlg::Checked(c.dialog, ctl::kUnitInch) ? 1 : 0;
  change.Test();
  if (*g.unit == 1 && old != 1) s.typedInch[0] = s.typedInch[1] = false;
  sizedlg::Hints(c, kTemplate);
  HoldInRange(c, s, kWidth);
  HoldInRange(c, s, kLength);
  ShowAll(c, f, s);
}

void OnDefault(const PopupCtx& c, sizedlg::Edits& f, State& s) {
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
  if (OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page)) {
    const Group from = GroupOf(*def, s), to = GroupOf(*c.oemdev, s);
    *to.unit = *from.unit;
    *to.mm = *from.mm;
    const LONG scale = InchScale(s.fine);
    *to.inch = {(LONG(from.mm->cx) * scale + 127) / 254, (LONG(from.mm->cy) * scale + 127) / 254};
  }
  DoConstraints(0, c.dialog, nullptr, 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
  ShowAll(c, f, s);
}

// A limit as the range message names it: whole millimetres show the exact
// limit in brackets when the rounded one lies outside the range.
std::u16string LimitText(const State& s, LONG tenths, bool low, bool inch, LONG inchLimit) {
  if (inch) return InchText(inchLimit, s);
  if (s.fine) return sizedlg::Fixed(tenths, 1);
  const LONG whole = WholeMm(tenths);
  const bool outside = low ? whole * 10 < tenths : whole * 10 > tenths;
  return outside ? sizedlg::Fixed(whole, 0) + u"(" + sizedlg::Fixed(tenths, 1) + u")" : sizedlg::Fixed(whole, 0);
}

bool RangeRefused(HWND dialog, const State& s, const Dim& x, bool inch) {
  const Limits l = LimitsOf(s, x);
  const LONG slot = x.length ? (inch ? kLengthInchSlot : kLengthMmSlot) : (inch ? kWidthInchSlot : kWidthMmSlot);
  sizedlg::RangeWarning(dialog, slot, LimitText(s, l.min, true, inch, l.inchMin),
                        LimitText(s, l.max, false, inch, l.inchMax), x.edit);
  return true;
}

// A long paper narrower or wider than long paper may be: the user may take
// the width limit. False when the dialog stays open.
bool LongLengthAccepted(const PopupCtx& c, const State& s) {
  const Group g = GroupOf(*c.oemdev, s);
  const sizedlg::LongPaperAnswer a = sizedlg::AskLongPaperWidth(c.dialog, g.mm->cx, g.mm->cy);
  if (!a.asked) return true;
  if (!a.accepted) {
    SetFocus(GetDlgItem(c.dialog, kWidth.edit));
    return false;
  }
  Store(g, kWidth, a.limit, a.below ? InchLimitMin(a.limit, s.fine) : InchLimitMax(a.limit, s.fine));
  return true;
}

bool OnOk(const PopupCtx& c, State& s) {
  // What the edits stand for now; every other change made while the dialog
  // was open (the rules' adjustments included) is dropped.
  Group g = GroupOf(*c.oemdev, s);
  const OemSizeS mm = *g.mm;
  const OemSizeL inch = *g.inch;
  PopupKit_RestoreCopy(c.dialog, c.oemdev);
  g = GroupOf(*c.oemdev, s);
  *g.unit = sizedlg::Checked(c.dialog, ctl::kUnitInch) ? 1 : 0;
  *g.mm = mm;
  *g.inch = inch;
  for (const Dim& x : {kWidth, kLength}) {
    // Hundredths of an inch do not name every tenth of a millimetre: a size
    // the user did not type keeps its exact stored values.
    if (Inch(g) && !s.fine && !s.typedInch[x.length] && !sizedlg::Text(c.dialog, x.edit).empty()) continue;
    if (!Commit(c, s, x)) {
      RangeRefused(c.dialog, s, x, Inch(g));
      return false;
    }
  }
  // Compared in the unit shown: the numbers the user sees decide.
  const LONG width = Inch(g) ? g.inch->cx : g.mm->cx, length = Inch(g) ? g.inch->cy : g.mm->cy;
  if (sizedlg::ShorterThanWideRefused(c.dialog, width, length)) {
    SetFocus(GetDlgItem(c.dialog, kWidth.edit));
    return false;
  }
  if (!LongLengthAccepted(c, s)) return false;
  // The rules see the final size and unit before the dialog closes on it.
  const int paperControl = s.output ? ctl::kOutPaperSize : ctl::kPaperSize;
  if (ConstraintRefused(DoConstraints(0, c.dialog, nullptr, DWORD(paperControl), -1, 0))) {
    SetFocus(GetDlgItem(c.dialog, kWidth.edit));
    return false;
  }
  return true;
}

void Typed(const PopupCtx& c, Popup& p, int id, WORD) { OnTyped(c, p, p.s, id == kWidth.edit ? kWidth : kLength); }
void Unit(const PopupCtx& c, Popup& p, int id, WORD) { OnUnit(c, p, p.s, id); }
void Default(const PopupCtx& c, Popup& p) { OnDefault(c, p, p.s); }
bool Ok(const PopupCtx& c, Popup& p) { return OnOk(c, p.s); }

INT_PTR OnSpin(const PopupCtx& popup, const NMHDR* hdr) {
  PopupCtx c;
  Popup* f = sizedlg::Of<Popup>(popup, &c);
  if (!f || hdr->code != UDN_DELTAPOS || (hdr->idFrom != UINT_PTR(kWidth.spin) && hdr->idFrom != UINT_PTR(kLength.spin)))
    return FALSE;
  const State& s = f->s;
  const Dim& x = hdr->idFrom == UINT_PTR(kWidth.spin) ? kWidth : kLength;
  const LONG v = sizedlg::SpinTarget(reinterpret_cast<const NMUPDOWN*>(hdr));
  const bool inch = Inch(GroupOf(*c.oemdev, s));
  f->spinSet = true;
  const std::u16string text = inch ? InchText(v, s) : s.fine ? sizedlg::Fixed(v, 1) : sizedlg::Fixed(v, 0);
  SetDlgItemTextW(c.dialog, x.edit, text.c_str());
  return FALSE;
}

const PopupCommand kCommands[] = {
    {ctl::kUnitMm, BN_CLICKED, sizedlg::OnSheet<Popup, Unit>},
    {ctl::kUnitInch, BN_CLICKED, sizedlg::OnSheet<Popup, Unit>},
    {ctl::kUserWidthEdit, EN_CHANGE, sizedlg::OnSheet<Popup, Typed>},
    {ctl::kUserLengthEdit, EN_CHANGE, sizedlg::OnSheet<Popup, Typed>},
    {},
};

// Help with the text-clipping test armed: the labels, ranges, unit and buttons.
constexpr int kClipStatics[] = {ctl::kUserWidthLabel, ctl::kUserWidthRange, ctl::kUserLengthLabel,
                                ctl::kUserLengthRange};
constexpr int kClipButtons[] = {IDOK, IDCANCEL, ctl::kDefaultButton, ctl::kHelpButton};
constexpr int kClipRadios[] = {ctl::kUnitMm, ctl::kUnitInch};
constexpr int kClipGroups[] = {ctl::kUnitGroup};
constexpr ClipTestPage kClipTest{.banner = u"Custom Size Settings Dialog",
                                 .statics = kClipStatics,
                                 .buttons = kClipButtons,
                                 .radios = kClipRadios,
                                 .groups = kClipGroups};

const PopupDef kDef = sizedlg::SizePopup<Popup, Default, Ok>({
    .dialogId = kTemplate,
    .dispTable = "Dlg_UserPaper",
    .helpContext = kHelpContext,
    .clipTest = &kClipTest,
    .init = OnInit,
    .commands = kCommands,
    .notify = OnSpin,
});

}  // namespace

INT_PTR CALLBACK Prc_UserDefinedPaperDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

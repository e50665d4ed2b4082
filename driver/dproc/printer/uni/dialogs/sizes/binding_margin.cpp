// Binding Margin Setting: the front and back binding margins in whole
// millimetres or hundredths of an inch (both kept, so the unit changes
// without loss), "Same as Front Side" and the shift mode with its picture.
#include <dialog_ids.h>

#include "dialogs/sizes/size_common.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "records/oemdev_values.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/geometry/sheet_geometry.h"
#include "stores/sheet/sheet.h"
#include "uikit/limits/model_limits.h"
#include "uikit/numtext/numtext.h"
#include "uikit/units/units.h"

namespace {

using sizedlg::Frame;

constexpr WORD kTemplate = tpl::kBindingMargin;
constexpr LONG kMmSlot = 40, kInchSlot = 41;
constexpr ULONG_PTR kHelpContext = 2290;

struct Side {
  int edit, spin, range;
  SHORT OEMDEV::*mm;
  SHORT OEMDEV::*inch;
  LONG (*min)();
  LONG (*max)();
};
const Side kFront{ctl::kBindFrontEdit, ctl::kBindFrontSpin, ctl::kBindFrontRange, &OEMDEV::nBindingUp,
                  &OEMDEV::nBindingUp_Inch, Range_BindShiftFrontMin, Range_BindShiftFrontMax};
const Side kBack{ctl::kBindBackEdit, ctl::kBindBackSpin, ctl::kBindBackRange, &OEMDEV::nBindingDown,
                 &OEMDEV::nBindingDown_Inch, Range_BindShiftBackMin, Range_BindShiftBackMax};

// Everything a sheet without permission may not touch.
const int kSettingControls[] = {ctl::kBindModeGroup,
                                ctl::kBindParallel,
                                ctl::kBindStretch,
                                ctl::kBindFrontLabel,
                                ctl::kBindFrontEdit,
                                ctl::kBindFrontSpin,
                                ctl::kBindFrontRange,
                                ctl::kBindBackLabel,
                                ctl::kBindBackEdit,
                                ctl::kBindBackSpin,
                                ctl::kBindBackRange,
                                ctl::kBindSameAsFront,
                                ctl::kUnitGroup,
                                ctl::kUnitMm,
                                ctl::kUnitInch,
                                ctl::kDefaultButton};

bool Inch(const OEMDEV& d) { return d.byBindingUnit == 1; }

// The side's limits in the unit on show.
void Limits(const Side& s, bool inch, LONG* low, LONG* high) {
  *low = inch ? BindInchMin(s.min()) : s.min();
  *high = inch ? BindInchMax(s.max()) : s.max();
}
std::u16string Shown(LONG v, bool inch) { return sizedlg::Fixed(v, inch ? 2 : 0); }

void ShowSide(HWND dialog, Frame& f, const Side& s) {
  const bool inch = Inch(*f.d);
  LONG low, high;
  Limits(s, inch, &low, &high);
  const std::u16string a = Shown(low, inch), b = Shown(high, inch);
  const std::u16string label = (inch ? u"inch [" : u"mm [") + a + u"..." + b + u"]";
  SetDlgItemTextW(dialog, s.range, label.c_str());
  sizedlg::LimitToRange(dialog, s.edit, a, b);
  const LONG v = inch ? f.d->*s.inch : f.d->*s.mm;
  sizedlg::SetSpin(dialog, s.spin, low, high, v);
  sizedlg::Show(dialog, f, s.edit, Shown(v, inch));
}

// The side from its edit; an empty text or (without `clamp`) a value out of
// range fails and stores nothing.
bool Commit(HWND dialog, Frame& f, const Side& s, bool clamp) {
  const std::u16string text = sizedlg::Text(dialog, s.edit);
  if (text.empty()) return false;
  const bool inch = Inch(*f.d);
  // An edit that still shows the stored value leaves both units as stored.
  LONG low, high;
  Limits(s, inch, &low, &high);
  const LONG stored = inch ? f.d->*s.inch : f.d->*s.mm;
  if (text == Shown(stored, inch) && stored >= low && stored <= high) return true;
  LONG v = inch ? ParseFixed2Text(text.c_str()) : ParseFixed2Text(text.c_str()) / 100;
  if (v < low || v > high) {
    if (!clamp) return false;
    v = v < low ? low : high;
  }
  f.d->*s.mm = SHORT(inch ? BindMmFromInch(v) : v);
  f.d->*s.inch = SHORT(inch ? v : BindInchFromMm(v));
  return true;
}

void CopyFrontToBack(OEMDEV& d) {
  d.nBindingDown = d.nBindingUp;
  d.nBindingDown_Inch = d.nBindingUp_Inch;
}

void EnableBack(HWND dialog, const Frame& f) {
  if (!Sheet_IsEditable(f.page)) return;
  const bool oneSided = f.d->nDuplex == oemval::kDuplexOneSided;
  EnableWindow(GetDlgItem(dialog, ctl::kBindSameAsFront), !oneSided);
  const bool back = !oneSided && !f.d->bBindingSame;
  for (int id : {ctl::kBindBackLabel, ctl::kBindBackEdit, ctl::kBindBackSpin, ctl::kBindBackRange})
    EnableWindow(GetDlgItem(dialog, id), back);
}

void ShowAll(HWND dialog, Frame& f) {
  const OEMDEV& d = *f.d;
  sizedlg::Check(dialog, ctl::kUnitMm, !Inch(d));
  sizedlg::Check(dialog, ctl::kUnitInch, Inch(d));
  sizedlg::Check(dialog, ctl::kBindParallel, d.nBindingMode == 0);
  sizedlg::Check(dialog, ctl::kBindStretch, d.nBindingMode != 0);
  sizedlg::Check(dialog, ctl::kBindSameAsFront, d.bBindingSame != 0);
  ShowSide(dialog, f, kFront);
  ShowSide(dialog, f, kBack);
  EnableBack(dialog, f);
  InvalidateRect(GetDlgItem(dialog, ctl::kBindPicture), nullptr, TRUE);
}

BOOL OnInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  Frame* f = sizedlg::Open(c, "Dlg_SetBindShift", true);
  if (!f) return TRUE;
  DoConstraints(0, dialog, f->tips, 0, -1, 0);
  sizedlg::Hints(dialog, *f, kTemplate);
  // One-sided printing has one margin: the back side follows the front.
  if (f->d->nDuplex == oemval::kDuplexOneSided) {
    CopyFrontToBack(*f->d);
    f->d->bBindingSame = 1;
  }
  sizedlg::OwnEdit(dialog, ctl::kBindFrontEdit, ctl::kBindFrontSpin);
  sizedlg::OwnEdit(dialog, ctl::kBindBackEdit, ctl::kBindBackSpin);
  ShowAll(dialog, *f);
  if (!Sheet_IsEditable(f->page))
    for (int id : kSettingControls) EnableWindow(GetDlgItem(dialog, id), FALSE);
  return TRUE;
}

void OnTyped(HWND dialog, Frame& f, int id, WORD) {
  const Side& s = id == ctl::kBindFrontEdit ? kFront : kBack;
  if (f.showing) return;
  const bool inch = Inch(*f.d);
  if (sizedlg::CutToNumber(dialog, s.edit, false, inch)) return;
  const std::u16string text = sizedlg::Text(dialog, s.edit);
  if (f.spinSet) f.spinSet = false;
  else sizedlg::SetSpinPos(dialog, s.spin, inch ? ParseFixed2Text(text.c_str()) : (ParseFixed1(text.c_str()) + 5) / 10);
  Commit(dialog, f, s, false);
  if (&s == &kFront && f.d->bBindingSame) {
    SetDlgItemTextW(dialog, kBack.edit, text.c_str());
  }
}

// Both sides from their edits, held within their ranges; the back side
// follows the front while they are the same.
void CommitClamped(HWND dialog, Frame& f) {
  Commit(dialog, f, kFront, true);
  if (f.d->bBindingSame) CopyFrontToBack(*f.d);
  else Commit(dialog, f, kBack, true);
}

void OnUnit(HWND dialog, Frame& f, int id, WORD) {
  CommitClamped(dialog, f);
  SettingChange change(f.d, dialog, f.tips, id);
  change.Keep(OEMDEV_FIELD(byBindingUnit));
  f.d->byBindingUnit = sizedlg::Checked(dialog, ctl::kUnitInch) ? 1 : 0;
  change.Test();
  ShowAll(dialog, f);
  CommitClamped(dialog, f);
  ShowAll(dialog, f);
}

void OnMode(HWND dialog, Frame& f, int id, WORD) {
  SettingChange change(f.d, dialog, f.tips, id);
  change.Keep(OEMDEV_FIELD(nBindingMode));
  f.d->nBindingMode = sizedlg::Checked(dialog, ctl::kBindParallel) ? 0 : 1;
  change.Test();
  if (change.Refused()) {
    sizedlg::Check(dialog, ctl::kBindParallel, f.d->nBindingMode == 0);
    sizedlg::Check(dialog, ctl::kBindStretch, f.d->nBindingMode != 0);
  }
  InvalidateRect(GetDlgItem(dialog, ctl::kBindPicture), nullptr, TRUE);
}

void OnSame(HWND dialog, Frame& f, int, WORD) {
  SettingChange change(f.d, dialog, f.tips, ctl::kBindSameAsFront);
  change.Keep(OEMDEV_FIELD(bBindingSame));
  f.d->bBindingSame = sizedlg::Checked(dialog, ctl::kBindSameAsFront) ? 1 : 0;
  change.Test();
  if (f.d->bBindingSame) CopyFrontToBack(*f.d);
  ShowAll(dialog, f);
}

void OnDefault(HWND dialog, Frame& f) {
  SetFocus(GetDlgItem(dialog, ctl::kDefaultButton));
  if (const OEMDEV* def = Sheet_GetDefaultOEMDEV(f.page)) {
    OEMDEV& d = *f.d;
    d.nBindingMode = def->nBindingMode;
    d.bBindingSame = def->bBindingSame;
    d.nBindingUp = def->nBindingUp;
    d.nBindingDown = def->nBindingDown;
    d.byBindingUnit = def->byBindingUnit;
    d.nBindingUp_Inch = SHORT(BindInchFromMm(d.nBindingUp));
    d.nBindingDown_Inch = SHORT(BindInchFromMm(d.nBindingDown));
    if (d.bBindingSame || d.nDuplex == oemval::kDuplexOneSided) CopyFrontToBack(d);
  }
  ShowAll(dialog, f);
  DoConstraints(0, dialog, f.tips, 0, -1, 0);
  sizedlg::Hints(dialog, f, kTemplate);
}

void RangeWarning(HWND dialog, const Side& s, bool inch) {
  LONG low, high;
  Limits(s, inch, &low, &high);
  sizedlg::RangeWarning(dialog, inch ? kInchSlot : kMmSlot, Shown(low, inch), Shown(high, inch), s.edit);
}

bool OnOk(HWND dialog, Frame& f) {
  OEMDEV& d = *f.d;
  d.byBindingUnit = sizedlg::Checked(dialog, ctl::kUnitInch) ? 1 : 0;
  d.bBindingSame = sizedlg::Checked(dialog, ctl::kBindSameAsFront) ? 1 : 0;
  if (!Commit(dialog, f, kFront, false)) {
    RangeWarning(dialog, kFront, Inch(d));
    return false;
  }
  if (d.bBindingSame) {
    CopyFrontToBack(d);
  } else if (!Commit(dialog, f, kBack, false)) {
    RangeWarning(dialog, kBack, Inch(d));
    return false;
  }
  d.nBindingMode = sizedlg::Checked(dialog, ctl::kBindParallel) ? 0 : 1;
  return true;
}

void OnDrawPicture(const Frame& f, const DRAWITEMSTRUCT* item) {
  const DeviceDescription* desc = GetDeviceDescription();
  const OEMDEV& d = *f.d;
  const BindingPicture p = BindingMargin_Picture(GetPrintedSheetOrientation(desc, d.nOrientation, &d),
                                                 GetEffectiveBinding(desc, d.nOrientation, &d), d.nBindingMode);
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  DrawLibraryPicture(item->hDC, p.image, p.mask, item->rcItem.left, item->rcItem.top, SRCCOPY);
}

INT_PTR OnSpin(const PopupCtx& c, const NMHDR* hdr) {
  Frame* f = sizedlg::Of(c.dialog);
  if (!f || hdr->code != UDN_DELTAPOS || (hdr->idFrom != UINT_PTR(kFront.spin) && hdr->idFrom != UINT_PTR(kBack.spin)))
    return FALSE;
  const auto* change = reinterpret_cast<const NMUPDOWN*>(hdr);
  const Side& s = change->hdr.idFrom == UINT_PTR(kFront.spin) ? kFront : kBack;
  f->spinSet = true;
  SetDlgItemTextW(c.dialog, s.edit, Shown(sizedlg::SpinTarget(change), Inch(*f->d)).c_str());
  return FALSE;
}

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  if (sizedlg::DrawStopIcon(c.dialog, item, ctl::kBindStopIcon)) return TRUE;
  const Frame* f = sizedlg::Of(c.dialog);
  if (!f || item->CtlID != UINT(ctl::kBindPicture)) return FALSE;
  OnDrawPicture(*f, item);
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kUnitMm, BN_CLICKED, sizedlg::OnFrame<Frame, OnUnit>},
    {ctl::kUnitInch, BN_CLICKED, sizedlg::OnFrame<Frame, OnUnit>},
    {ctl::kBindParallel, BN_CLICKED, sizedlg::OnFrame<Frame, OnMode>},
    {ctl::kBindStretch, BN_CLICKED, sizedlg::OnFrame<Frame, OnMode>},
    {ctl::kBindSameAsFront, BN_CLICKED, sizedlg::OnFrame<Frame, OnSame>},
    {ctl::kBindFrontEdit, EN_CHANGE, sizedlg::OnFrame<Frame, OnTyped>},
    {ctl::kBindBackEdit, EN_CHANGE, sizedlg::OnFrame<Frame, OnTyped>},
    {},
};

const PopupDef kDef = sizedlg::SizePopup<Frame, OnDefault, OnOk>({
    .dialogId = kTemplate,
    .helpContext = kHelpContext,
    .init = OnInit,
    .commands = kCommands,
    .notify = OnSpin,
    .drawItem = OnDrawItem,
});

}  // namespace

BindingPicture BindingMargin_Picture(int sheetOrientation, int edge, BYTE mode) {
  enum { kRight, kTop, kBottom, kOther };
  int at = kOther;
  if (sheetOrientation == 2) {
    if (edge == 2 || edge == 17) at = kTop;         // LongEdgeTop, TopBinding
    else if (edge == 3) at = kBottom;               // LongEdgeBottom
    else if (edge == 5 || edge == 16) at = kRight;  // ShortEdgeRight, RightBinding
  } else {
    if (edge == 1 || edge == 16) at = kRight;     // LongEdgeRight, RightBinding
    else if (edge == 6 || edge == 17) at = kTop;  // ShortEdgeTop, TopBinding
    else if (edge == 7) at = kBottom;             // ShortEdgeBottom
  }
  // [landscape][edge][stretch]
  static const BindingPicture kPictures[2][4][2] = {
      {{{1025, 1037}, {1031, 1043}}, {{1026, 1038}, {1032, 1044}}, {{1074, 1075}, {1078, 1079}},
       {{1024, 1036}, {1030, 1042}}},
      {{{1028, 1040}, {1034, 1046}}, {{1029, 1041}, {1035, 1047}}, {{1076, 1077}, {1080, 1081}},
       {{1027, 1039}, {1033, 1045}}}};
  return kPictures[sheetOrientation == 2 ? 1 : 0][at][mode ? 1 : 0];
}

INT_PTR CALLBACK Prc_BindingMarginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

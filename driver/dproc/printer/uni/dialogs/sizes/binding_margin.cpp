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

void ShowSide(const PopupCtx& c, sizedlg::Edits& f, const Side& s) {
  const bool inch = Inch(*c.oemdev);
  LONG low, high;
  Limits(s, inch, &low, &high);
  const std::u16string a = Shown(low, inch), b = Shown(high, inch);
  const std::u16string label = (inch ? u"inch [" : u"mm [") + a + u"..." + b + u"]";
  SetDlgItemTextW(c.dialog, s.range, label.c_str());
  sizedlg::LimitToRange(c.dialog, s.edit, a, b);
  const LONG v = inch ? c.oemdev->*s.inch : c.oemdev->*s.mm;
  sizedlg::SetSpin(c.dialog, s.spin, low, high, v);
  sizedlg::Show(c.dialog, f, s.edit, Shown(v, inch));
}

// The side from its edit; an empty text or (without `clamp`) a value out of
// range fails and stores nothing.
bool Commit(const PopupCtx& c, const Side& s, bool clamp) {
  const std::u16string text = sizedlg::Text(c.dialog, s.edit);
  if (text.empty()) return false;
  const bool inch = Inch(*c.oemdev);
  // An edit that still shows the stored value leaves both units as stored.
  LONG low, high;
  Limits(s, inch, &low, &high);
  const LONG stored = inch ? c.oemdev->*s.inch : c.oemdev->*s.mm;
  if (text == Shown(stored, inch) && stored >= low && stored <= high) return true;
  LONG v = inch ? ParseFixed2Text(text.c_str()) : ParseFixed2Text(text.c_str()) / 100;
  if (v < low || v > high) {
    if (!clamp) return false;
    v = v < low ? low : high;
  }
  c.oemdev->*s.mm = SHORT(inch ? BindMmFromInch(v) : v);
  c.oemdev->*s.inch = SHORT(inch ? v : BindInchFromMm(v));
  return true;
}

void CopyFrontToBack(OEMDEV& d) {
  d.nBindingDown = d.nBindingUp;
  d.nBindingDown_Inch = d.nBindingUp_Inch;
}

void EnableBack(const PopupCtx& c) {
  if (!Sheet_IsEditable(c.page)) return;
  const bool oneSided = c.oemdev->nDuplex == oemval::kDuplexOneSided;
  EnableWindow(GetDlgItem(c.dialog, ctl::kBindSameAsFront), !oneSided);
  const bool back = !oneSided && !c.oemdev->bBindingSame;
  for (int id : {ctl::kBindBackLabel, ctl::kBindBackEdit, ctl::kBindBackSpin, ctl::kBindBackRange})
    EnableWindow(GetDlgItem(c.dialog, id), back);
}

void ShowAll(const PopupCtx& c, sizedlg::Edits& f) {
  const OEMDEV& d = *c.oemdev;
  sizedlg::Check(c.dialog, ctl::kUnitMm, !Inch(d));
  sizedlg::Check(c.dialog, ctl::kUnitInch, Inch(d));
  sizedlg::Check(c.dialog, ctl::kBindParallel, d.nBindingMode == 0);
  sizedlg::Check(c.dialog, ctl::kBindStretch, d.nBindingMode != 0);
  sizedlg::Check(c.dialog, ctl::kBindSameAsFront, d.bBindingSame != 0);
  ShowSide(c, f, kFront);
  ShowSide(c, f, kBack);
  EnableBack(c);
  InvalidateRect(GetDlgItem(c.dialog, ctl::kBindPicture), nullptr, TRUE);
}

BOOL OnInit(const PopupCtx& popup) {
  PopupCtx c;
  sizedlg::Edits* f = sizedlg::Open(popup, true, &c);
  if (!f) return TRUE;
  DoConstraints(0, c.dialog, PopupKit_Tooltip(c.dialog), 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
  // One-sided printing has one margin: the back side follows the front.
  if (c.oemdev->nDuplex == oemval::kDuplexOneSided) {
    CopyFrontToBack(*c.oemdev);
    c.oemdev->bBindingSame = 1;
  }
  sizedlg::OwnEdit(c.dialog, ctl::kBindFrontEdit, ctl::kBindFrontSpin);
  sizedlg::OwnEdit(c.dialog, ctl::kBindBackEdit, ctl::kBindBackSpin);
  ShowAll(c, *f);
  if (!Sheet_IsEditable(c.page))
    for (int id : kSettingControls) EnableWindow(GetDlgItem(c.dialog, id), FALSE);
  return TRUE;
}

void OnTyped(const PopupCtx& c, sizedlg::Edits& f, int id, WORD) {
  const Side& s = id == ctl::kBindFrontEdit ? kFront : kBack;
  if (f.showing) return;
  const bool inch = Inch(*c.oemdev);
  if (sizedlg::CutToNumber(c.dialog, s.edit, false, inch)) return;
  const std::u16string text = sizedlg::Text(c.dialog, s.edit);
  if (f.spinSet) f.spinSet = false;
  else sizedlg::SetSpinPos(c.dialog, s.spin, inch ? ParseFixed2Text(text.c_str()) : (ParseFixed1(text.c_str()) + 5) / 10);
  Commit(c, s, false);
  if (&s == &kFront && c.oemdev->bBindingSame) {
    SetDlgItemTextW(c.dialog, kBack.edit, text.c_str());
  }
}

// Both sides from their edits, held within their ranges; the back side
// follows the front while they are the same.
void CommitClamped(const PopupCtx& c) {
  Commit(c, kFront, true);
  if (c.oemdev->bBindingSame) CopyFrontToBack(*c.oemdev);
  else Commit(c, kBack, true);
}

void OnUnit(const PopupCtx& c, sizedlg::Edits& f, int id, WORD) {
  CommitClamped(c);
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), id);
  change.Keep(OEMDEV_FIELD(byBindingUnit));
  c.oemdev->byBindingUnit = sizedlg::Checked(c.dialog, ctl::kUnitInch) ? 1 : 0;
  change.Test();
  ShowAll(c, f);
  CommitClamped(c);
  ShowAll(c, f);
}

void OnMode(const PopupCtx& c, sizedlg::Edits&, int id, WORD) {
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), id);
  change.Keep(OEMDEV_FIELD(nBindingMode));
  c.oemdev->nBindingMode = sizedlg::Checked(c.dialog, ctl::kBindParallel) ? 0 : 1;
  change.Test();
  if (change.Refused()) {
    sizedlg::Check(c.dialog, ctl::kBindParallel, c.oemdev->nBindingMode == 0);
    sizedlg::Check(c.dialog, ctl::kBindStretch, c.oemdev->nBindingMode != 0);
  }
  InvalidateRect(GetDlgItem(c.dialog, ctl::kBindPicture), nullptr, TRUE);
}

void OnSame(const PopupCtx& c, sizedlg::Edits& f, int, WORD) {
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), ctl::kBindSameAsFront);
  change.Keep(OEMDEV_FIELD(bBindingSame));
  c.oemdev->bBindingSame = sizedlg::Checked(c.dialog, ctl::kBindSameAsFront) ? 1 : 0;
  change.Test();
  if (c.oemdev->bBindingSame) CopyFrontToBack(*c.oemdev);
  ShowAll(c, f);
}

void OnDefault(const PopupCtx& c, sizedlg::Edits& f) {
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
  if (const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page)) {
    OEMDEV& d = *c.oemdev;
    d.nBindingMode = def->nBindingMode;
    d.bBindingSame = def->bBindingSame;
    d.nBindingUp = def->nBindingUp;
    d.nBindingDown = def->nBindingDown;
    d.byBindingUnit = def->byBindingUnit;
    d.nBindingUp_Inch = SHORT(BindInchFromMm(d.nBindingUp));
    d.nBindingDown_Inch = SHORT(BindInchFromMm(d.nBindingDown));
    if (d.bBindingSame || d.nDuplex == oemval::kDuplexOneSided) CopyFrontToBack(d);
  }
  ShowAll(c, f);
  DoConstraints(0, c.dialog, PopupKit_Tooltip(c.dialog), 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
}

void RangeWarning(HWND dialog, const Side& s, bool inch) {
  LONG low, high;
  Limits(s, inch, &low, &high);
  sizedlg::RangeWarning(dialog, inch ? kInchSlot : kMmSlot, Shown(low, inch), Shown(high, inch), s.edit);
}

bool OnOk(const PopupCtx& c, sizedlg::Edits&) {
  OEMDEV& d = *c.oemdev;
  d.byBindingUnit = sizedlg::Checked(c.dialog, ctl::kUnitInch) ? 1 : 0;
  d.bBindingSame = sizedlg::Checked(c.dialog, ctl::kBindSameAsFront) ? 1 : 0;
  if (!Commit(c, kFront, false)) {
    RangeWarning(c.dialog, kFront, Inch(d));
    return false;
  }
  if (d.bBindingSame) {
    CopyFrontToBack(d);
  } else if (!Commit(c, kBack, false)) {
    RangeWarning(c.dialog, kBack, Inch(d));
    return false;
  }
  d.nBindingMode = sizedlg::Checked(c.dialog, ctl::kBindParallel) ? 0 : 1;
  return true;
}

void OnDrawPicture(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  const DeviceDescription* desc = GetDeviceDescription();
  const OEMDEV& d = *c.oemdev;
  const BindingPicture p = BindingMargin_Picture(GetPrintedSheetOrientation(desc, d.nOrientation, &d),
                                                 GetEffectiveBinding(desc, d.nOrientation, &d), d.nBindingMode);
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  DrawLibraryPicture(item->hDC, p.image, p.mask, item->rcItem.left, item->rcItem.top, SRCCOPY);
}

INT_PTR OnSpin(const PopupCtx& popup, const NMHDR* hdr) {
  PopupCtx c;
  sizedlg::Edits* f = sizedlg::Of(popup, &c);
  if (!f || hdr->code != UDN_DELTAPOS || (hdr->idFrom != UINT_PTR(kFront.spin) && hdr->idFrom != UINT_PTR(kBack.spin)))
    return FALSE;
  const auto* change = reinterpret_cast<const NMUPDOWN*>(hdr);
  const Side& s = change->hdr.idFrom == UINT_PTR(kFront.spin) ? kFront : kBack;
  f->spinSet = true;
  SetDlgItemTextW(c.dialog, s.edit, Shown(sizedlg::SpinTarget(change), Inch(*c.oemdev)).c_str());
  return FALSE;
}

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  if (sizedlg::DrawStopIcon(c.dialog, item, ctl::kBindStopIcon)) return TRUE;
  PopupCtx sheet;
  if (!sizedlg::Of(c, &sheet) || item->CtlID != UINT(ctl::kBindPicture)) return FALSE;
  OnDrawPicture(sheet, item);
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kUnitMm, BN_CLICKED, sizedlg::OnSheet<sizedlg::Edits, OnUnit>},
    {ctl::kUnitInch, BN_CLICKED, sizedlg::OnSheet<sizedlg::Edits, OnUnit>},
    {ctl::kBindParallel, BN_CLICKED, sizedlg::OnSheet<sizedlg::Edits, OnMode>},
    {ctl::kBindStretch, BN_CLICKED, sizedlg::OnSheet<sizedlg::Edits, OnMode>},
    {ctl::kBindSameAsFront, BN_CLICKED, sizedlg::OnSheet<sizedlg::Edits, OnSame>},
    {ctl::kBindFrontEdit, EN_CHANGE, sizedlg::OnSheet<sizedlg::Edits, OnTyped>},
    {ctl::kBindBackEdit, EN_CHANGE, sizedlg::OnSheet<sizedlg::Edits, OnTyped>},
    {},
};

const PopupDef kDef = sizedlg::SizePopup<sizedlg::Edits, OnDefault, OnOk>({
    .dialogId = kTemplate,
    .dispTable = "Dlg_SetBindShift",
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

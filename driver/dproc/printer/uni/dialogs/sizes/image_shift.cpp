// Image Shift Setting: the image moved horizontally and vertically on each
// side, in tenths of a millimetre or hundredths of an inch (both kept).
#include <dialog_ids.h>

#include "dialogs/sizes/size_common.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "records/oemdev_values.h"
#include "sheetui/cengine/constraint_engine.h"
#include "stores/sheet/sheet.h"
#include "uikit/limits/model_limits.h"
#include "uikit/numtext/numtext.h"
#include "uikit/units/units.h"

namespace {

constexpr WORD kTemplate = tpl::kImageShift;
constexpr LONG kMmSlot = 42, kInchSlot = 43;
constexpr ULONG_PTR kHelpContext = 2390;

struct Field {
  int edit, spin, unit;
  SHORT OEMDEV::*mm;
  SHORT OEMDEV::*inch;
  LONG (*min)();
  LONG (*max)();
  bool back;
};
// In the order OK checks them.
const Field kFields[] = {
    {ctl::kShiftFrontXEdit, ctl::kShiftFrontXSpin, ctl::kShiftFrontXUnit, &OEMDEV::nFrontImgShiftX,
     &OEMDEV::nFrontImgShiftX_Inch, Range_ImgShiftPrnFrontHMin, Range_ImgShiftPrnFrontHMax, false},
    {ctl::kShiftFrontYEdit, ctl::kShiftFrontYSpin, ctl::kShiftFrontYUnit, &OEMDEV::nFrontImgShiftY,
     &OEMDEV::nFrontImgShiftY_Inch, Range_ImgShiftPrnFrontVMin, Range_ImgShiftPrnFrontVMax, false},
    {ctl::kShiftBackXEdit, ctl::kShiftBackXSpin, ctl::kShiftBackXUnit, &OEMDEV::nBackImgShiftX,
     &OEMDEV::nBackImgShiftX_Inch, Range_ImgShiftPrnBackHMin, Range_ImgShiftPrnBackHMax, true},
    {ctl::kShiftBackYEdit, ctl::kShiftBackYSpin, ctl::kShiftBackYUnit, &OEMDEV::nBackImgShiftY,
     &OEMDEV::nBackImgShiftY_Inch, Range_ImgShiftPrnBackVMin, Range_ImgShiftPrnBackVMax, true},
};

const int kSettingControls[] = {ctl::kShiftFrontGroup, ctl::kShiftFrontXEdit, ctl::kShiftFrontXSpin,
                                ctl::kShiftFrontXUnit, ctl::kShiftFrontYEdit, ctl::kShiftFrontYSpin,
                                ctl::kShiftFrontYUnit, ctl::kShiftBackGroup,  ctl::kShiftBackXEdit,
                                ctl::kShiftBackXSpin,  ctl::kShiftBackXUnit,  ctl::kShiftBackYEdit,
                                ctl::kShiftBackYSpin,  ctl::kShiftBackYUnit,  ctl::kUnitGroup,
                                ctl::kUnitMm,          ctl::kUnitInch,        ctl::kDefaultButton};

bool Inch(const OEMDEV& d) { return d.byImageShiftUnit == 1; }
ShiftRange Tenths(const Field& x) { return {x.min(), x.max()}; }
ShiftRange RangeOf(const Field& x, bool inch) { return inch ? ShiftInchRange(Tenths(x)) : Tenths(x); }
std::u16string Shown(LONG v, bool inch) { return sizedlg::Fixed(v, inch ? 2 : 1); }
bool Skipped(const PopupCtx& c, const Field& x) { return x.back && c.oemdev->nDuplex == oemval::kDuplexOneSided; }

// "+12.3" / "-12.3": the sign always shown, as the range captions write it.
std::u16string Signed(LONG v, bool inch) { return (v < 0 ? u"-" : u"+") + Shown(v < 0 ? -v : v, inch); }

// A group caption keeps its text up to "[" and gets the side's horizontal range.
void ShowCaption(HWND dialog, int group, const Field& x, bool inch) {
  WCHAR text[128] = {};
  GetDlgItemTextW(dialog, group, text, 128);
  std::u16string caption = text;
  const size_t at = caption.find(u'[');
  if (at == std::u16string::npos) return;
  const ShiftRange r = RangeOf(x, inch);
  caption = caption.substr(0, at + 1) + Signed(r.min, inch) + u"..." + Signed(r.max, inch) + (inch ? u"inch]" : u"mm]");
  SetDlgItemTextW(dialog, group, caption.c_str());
}

void ShowAll(const PopupCtx& c, sizedlg::Edits& f) {
  const bool inch = Inch(*c.oemdev);
  sizedlg::Check(c.dialog, ctl::kUnitMm, !inch);
  sizedlg::Check(c.dialog, ctl::kUnitInch, inch);
  ShowCaption(c.dialog, ctl::kShiftFrontGroup, kFields[0], inch);
  ShowCaption(c.dialog, ctl::kShiftBackGroup, kFields[2], inch);
  for (const Field& x : kFields) {
    SetDlgItemTextW(c.dialog, x.unit, inch ? u"inch" : u"mm");
    const ShiftRange r = RangeOf(x, inch);
    sizedlg::LimitToRange(c.dialog, x.edit, Shown(r.min, inch), Shown(r.max, inch));
    if (Skipped(c, x)) continue;
    const LONG v = inch ? c.oemdev->*x.inch : c.oemdev->*x.mm;
    sizedlg::SetSpin(c.dialog, x.spin, r.min, r.max, v);
    sizedlg::Show(c.dialog, f, x.edit, Shown(v, inch));
  }
}

// One field from its edit; an empty text or (without `clamp`) a value out of
// range fails. The back side of one-sided printing is not read and passes.
bool Commit(const PopupCtx& c, const Field& x, bool clamp) {
  if (Skipped(c, x)) return true;
  const std::u16string text = sizedlg::Text(c.dialog, x.edit);
  if (text.empty()) return false;
  const bool inch = Inch(*c.oemdev);
  // An edit that still shows the stored value leaves both units as stored:
  // re-reading a rounded inch text would move the millimetres.
  const ShiftRange r = RangeOf(x, inch);
  const LONG stored = inch ? c.oemdev->*x.inch : c.oemdev->*x.mm;
  if (text == Shown(stored, inch) && stored == ClampTo(stored, r)) return true;
  LONG v = inch ? ParseFixed2Text(text.c_str()) : ParseFixed1(text.c_str());
  if (v < r.min || v > r.max) {
    if (!clamp) return false;
    v = ClampTo(v, r);
  }
  if (inch) {
    c.oemdev->*x.inch = SHORT(v);
    c.oemdev->*x.mm = SHORT(ShiftInchToTenths(v));
  } else {
    c.oemdev->*x.mm = SHORT(v);
    c.oemdev->*x.inch = SHORT(ClampTo(ShiftTenthsToInch(v), RangeOf(x, true)));
  }
  return true;
}

// The stored values held within the ranges of the unit now chosen.
void ClampStored(const PopupCtx& c) {
  for (const Field& x : kFields) {
    c.oemdev->*x.mm = SHORT(ClampTo(c.oemdev->*x.mm, Tenths(x)));
    c.oemdev->*x.inch = SHORT(ClampTo(c.oemdev->*x.inch, RangeOf(x, true)));
  }
}

BOOL OnInit(const PopupCtx& popup) {
  PopupCtx c;
  sizedlg::Edits* f = sizedlg::Open(popup, true, &c);
  if (!f) return TRUE;
  const HWND dialog = c.dialog;
  DoConstraints(0, dialog, PopupKit_Tooltip(dialog), 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
  for (const Field& x : kFields) sizedlg::OwnEdit(dialog, x.edit, x.spin);
  ShowAll(c, *f);
  if (c.oemdev->nDuplex == oemval::kDuplexOneSided)
    for (int id : {ctl::kShiftBackGroup, ctl::kShiftBackXEdit, ctl::kShiftBackXSpin, ctl::kShiftBackXUnit,
                   ctl::kShiftBackYEdit, ctl::kShiftBackYSpin, ctl::kShiftBackYUnit})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  if (!Sheet_IsEditable(c.page))
    for (int id : kSettingControls) EnableWindow(GetDlgItem(dialog, id), FALSE);
  return TRUE;
}

const Field* FieldOf(UINT_PTR id, bool spin) {
  for (const Field& x : kFields)
    if (UINT_PTR(spin ? x.spin : x.edit) == id) return &x;
  return nullptr;
}

void OnTyped(const PopupCtx& c, sizedlg::Edits& f, int id, WORD) {
  const Field& x = *FieldOf(UINT_PTR(id), false);
  if (f.showing) return;
  if (sizedlg::CutToNumber(c.dialog, x.edit, true, true)) return;
  const std::u16string text = sizedlg::Text(c.dialog, x.edit);
  const bool inch = Inch(*c.oemdev);
  if (f.spinSet) f.spinSet = false;
  else sizedlg::SetSpinPos(c.dialog, x.spin, inch ? ParseFixed2Text(text.c_str()) : ParseFixed1(text.c_str()));
  Commit(c, x, false);
}

void OnUnit(const PopupCtx& c, sizedlg::Edits& f, int id, WORD) {
  for (const Field& x : kFields) Commit(c, x, true);
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), id);
  change.Keep(OEMDEV_FIELD(byImageShiftUnit));
  c.oemdev->byImageShiftUnit = sizedlg::Checked(c.dialog, ctl::kUnitInch) ? 1 : 0;
  change.Test();
  if (change.Refused()) ClampStored(c);
  ShowAll(c, f);
}

void OnDefault(const PopupCtx& c, sizedlg::Edits& f) {
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
  if (const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page)) {
    c.oemdev->byImageShiftUnit = def->byImageShiftUnit;
    for (const Field& x : kFields) {
      c.oemdev->*x.mm = def->*x.mm;
      c.oemdev->*x.inch = SHORT(ClampTo(ShiftTenthsToInch(c.oemdev->*x.mm), RangeOf(x, true)));
    }
  }
  DoConstraints(0, c.dialog, PopupKit_Tooltip(c.dialog), 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
  ShowAll(c, f);
}

bool OnOk(const PopupCtx& c, sizedlg::Edits&) {
  c.oemdev->byImageShiftUnit = sizedlg::Checked(c.dialog, ctl::kUnitInch) ? 1 : 0;
  const bool inch = Inch(*c.oemdev);
  for (const Field& x : kFields) {
    if (Commit(c, x, false)) continue;
    const ShiftRange r = RangeOf(x, inch);
    // Millimetre limits are named in whole millimetres, inch limits in hundredths.
    if (inch) sizedlg::RangeWarning(c.dialog, kInchSlot, Shown(r.min, true), Shown(r.max, true), x.edit);
    else sizedlg::RangeWarning(c.dialog, kMmSlot, sizedlg::Fixed(r.min / 10, 0), sizedlg::Fixed(r.max / 10, 0), x.edit);
    return false;
  }
  return true;
}

INT_PTR OnSpin(const PopupCtx& popup, const NMHDR* hdr) {
  PopupCtx c;
  sizedlg::Edits* f = sizedlg::Of(popup, &c);
  const Field* x = f && hdr->code == UDN_DELTAPOS ? FieldOf(hdr->idFrom, true) : nullptr;
  if (!x) return FALSE;
  f->spinSet = true;
  const LONG v = sizedlg::SpinTarget(reinterpret_cast<const NMUPDOWN*>(hdr));
  SetDlgItemTextW(c.dialog, x->edit, Shown(v, Inch(*c.oemdev)).c_str());
  return FALSE;
}

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  return sizedlg::DrawStopIcon(c.dialog, item, ctl::kShiftStopIcon);
}

const PopupCommand kCommands[] = {
    {ctl::kUnitMm, BN_CLICKED, sizedlg::OnSheet<sizedlg::Edits, OnUnit>},
    {ctl::kUnitInch, BN_CLICKED, sizedlg::OnSheet<sizedlg::Edits, OnUnit>},
    {ctl::kShiftFrontXEdit, EN_CHANGE, sizedlg::OnSheet<sizedlg::Edits, OnTyped>},
    {ctl::kShiftFrontYEdit, EN_CHANGE, sizedlg::OnSheet<sizedlg::Edits, OnTyped>},
    {ctl::kShiftBackXEdit, EN_CHANGE, sizedlg::OnSheet<sizedlg::Edits, OnTyped>},
    {ctl::kShiftBackYEdit, EN_CHANGE, sizedlg::OnSheet<sizedlg::Edits, OnTyped>},
    {},
};

const PopupDef kDef = sizedlg::SizePopup<sizedlg::Edits, OnDefault, OnOk>({
    .dialogId = kTemplate,
    .dispTable = "Dlg_SetImgShiftPrn",
    .helpContext = kHelpContext,
    .init = OnInit,
    .commands = kCommands,
    .notify = OnSpin,
    .drawItem = OnDrawItem,
});

}  // namespace

INT_PTR CALLBACK Prc_ImageShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

// Image Shift Setting: the image moved horizontally and vertically on each
// side, in tenths of a millimetre or hundredths of an inch (both kept).
#include <dialog_ids.h>

#include "dialogs/sizes/size_common.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "dialogs/sizes/unit_fields.h"
#include "records/oemdev_values.h"
#include "sheetui/cengine/constraint_engine.h"
#include "stores/sheet/sheet.h"
#include "uikit/limits/model_limits.h"
#include "uikit/units/units.h"

namespace {

using sizedlg::UnitField;

// Lets the user edit four signed image shifts, each stored in the sheet's OEMDEV once in
// millimetres and once in inches. The kFields table drives nearly every step: showing, typing,
// spinning, defaults and the check on OK look up or walk its entries and hand them to the sizedlg
// helpers together with kScale. Typing commits without clamping, a unit change commits with
// clamping and then rewrites the dialog, and OK stops at the first field that does not commit.
// Back side fields pass unread while nDuplex is one-sided. kDef binds these handlers to the dialog
// procedure at the end.
constexpr WORD kTemplate = tpl::kImageShift;
constexpr ULONG_PTR kHelpContext = 2390;

// The lambda holds the converted inch value within the field's inch range, so a millimetre value
// whose conversion lands past an end still gives an allowed inch value.
const sizedlg::UnitScale kScale{OEMDEV_FIELD(byImageShiftUnit), 1, true, 42, 43, ShiftInchRange, ShiftInchToTenths,
                                [](LONG mm, ShiftRange inch) { return ClampTo(ShiftTenthsToInch(mm), inch); }};

// One row of the table below; FieldOf finds it by its edit or spin id, and ShowCaption takes its
// range for the group caption.
struct Field {
  UnitField f;
  int unit;   // the unit's label after the edit
  bool back;  // the back side, not read in one-sided printing
};
// In the order OK checks them.
const Field kFields[] = {
    {{ctl::kShiftFrontXEdit, ctl::kShiftFrontXSpin, &OEMDEV::nFrontImgShiftX, &OEMDEV::nFrontImgShiftX_Inch,
      Range_ImgShiftPrnFrontHMin, Range_ImgShiftPrnFrontHMax},
     ctl::kShiftFrontXUnit, false},
    {{ctl::kShiftFrontYEdit, ctl::kShiftFrontYSpin, &OEMDEV::nFrontImgShiftY, &OEMDEV::nFrontImgShiftY_Inch,
      Range_ImgShiftPrnFrontVMin, Range_ImgShiftPrnFrontVMax},
     ctl::kShiftFrontYUnit, false},
    {{ctl::kShiftBackXEdit, ctl::kShiftBackXSpin, &OEMDEV::nBackImgShiftX, &OEMDEV::nBackImgShiftX_Inch,
      Range_ImgShiftPrnBackHMin, Range_ImgShiftPrnBackHMax},
     ctl::kShiftBackXUnit, true},
    {{ctl::kShiftBackYEdit, ctl::kShiftBackYSpin, &OEMDEV::nBackImgShiftY, &OEMDEV::nBackImgShiftY_Inch,
      Range_ImgShiftPrnBackVMin, Range_ImgShiftPrnBackVMax},
     ctl::kShiftBackYUnit, true},
};

// Everything OnInit disables on a sheet that may not be edited, the unit choice and the default
// button included. A new setting control has to be added here too, or it stays usable on such a
// sheet.
const int kSettingControls[] = {ctl::kShiftFrontGroup, ctl::kShiftFrontXEdit, ctl::kShiftFrontXSpin,
                                ctl::kShiftFrontXUnit, ctl::kShiftFrontYEdit, ctl::kShiftFrontYSpin,
                                ctl::kShiftFrontYUnit, ctl::kShiftBackGroup,  ctl::kShiftBackXEdit,
                                ctl::kShiftBackXSpin,  ctl::kShiftBackXUnit,  ctl::kShiftBackYEdit,
                                ctl::kShiftBackYSpin,  ctl::kShiftBackYUnit,  ctl::kUnitGroup,
                                ctl::kUnitMm,          ctl::kUnitInch,        ctl::kDefaultButton};

// Asked afresh from nDuplex at each commit, so a number left in a greyed back side edit cannot
// hold up OK.
bool Skipped(const PopupCtx& c, const Field& x) { return x.back && c.oemdev->nDuplex == oemval::kDuplexOneSided; }

// "+12.3" / "-12.3": the sign always shown, as the range captions write it.
std::u16string Signed(LONG v, bool inch) { return (v < 0 ? u"-" : u"+") + sizedlg::Shown(kScale, v < 0 ? -v : v, inch); }

// A group caption keeps its text up to "[" and gets the side's horizontal range.
void ShowCaption(HWND dialog, int group, const Field& x, bool inch) {
  WCHAR text[128] = {};
  GetDlgItemTextW(dialog, group, text, 128);
  std::u16string caption = text;
  const size_t at = caption.find(u'[');
  // A caption without a bracket has no place for the range and stays as it is.
  if (at == std::u16string::npos) return;
  const ShiftRange r = sizedlg::RangeOf(kScale, x.f, inch);
  // The bracket itself is kept, so the next call finds it again and replaces the old range. In
  // millimetres a range of -123 to 123 gives "[-12.3...+12.3mm]"; the unit is written once, after
  // the maximum.
  caption = caption.substr(0, at + 1) + Signed(r.min, inch) + u"..." + Signed(r.max, inch) + (inch ? u"inch]" : u"mm]");
  SetDlgItemTextW(dialog, group, caption.c_str());
}

void ShowAll(const PopupCtx& c, sizedlg::Edits& e) {
  const bool inch = sizedlg::InInch(kScale, *c.oemdev);
  sizedlg::ShowUnit(c, kScale);
  // Entries 0 and 2 must stay the horizontal fields of the front and back, since the captions take
  // their ranges by position.
  ShowCaption(c.dialog, ctl::kShiftFrontGroup, kFields[0], inch);
  ShowCaption(c.dialog, ctl::kShiftBackGroup, kFields[2], inch);
  for (const Field& x : kFields) {
    SetDlgItemTextW(c.dialog, x.unit, inch ? u"inch" : u"mm");
    sizedlg::LimitField(c, kScale, x.f);
    // The back side of one-sided printing shows its (unread) values greyed,
    // written as the front's.
    sizedlg::ShowField(c, e, kScale, x.f);
  }
}

// One field from its edit; the back side of one-sided printing is not read
// and passes.
bool Commit(const PopupCtx& c, const Field& x, bool clamp) {
  return Skipped(c, x) || sizedlg::Commit(c, kScale, x.f, clamp);
}

// The stored values held within the ranges of the unit now chosen.
void ClampStored(const PopupCtx& c) {
  // Both stored numbers are clamped, each to the range of its own unit, whichever unit is chosen.
  // The back side is included even in one-sided printing, where Commit passes it over.
  for (const Field& x : kFields) {
    c.oemdev->*x.f.mm = SHORT(ClampTo(c.oemdev->*x.f.mm, sizedlg::RangeOf(kScale, x.f, false)));
    c.oemdev->*x.f.inch = SHORT(ClampTo(c.oemdev->*x.f.inch, sizedlg::RangeOf(kScale, x.f, true)));
  }
}

BOOL OnInit(const PopupCtx& popup) {
  PopupCtx c;
  sizedlg::Edits* e = sizedlg::Open(popup, true, &c);
  // Without edits there is nothing to show, and c is not used before this check.
  if (!e) return TRUE;
  const HWND dialog = c.dialog;
  DoConstraints(0, dialog, PopupKit_Tooltip(dialog), 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
  for (const Field& x : kFields) sizedlg::OwnEdit(dialog, x.f.edit, x.f.spin);
  ShowAll(c, *e);
  // This comes after ShowAll, so the back side edits are already filled when they are greyed.
  if (c.oemdev->nDuplex == oemval::kDuplexOneSided)
    for (int id : {ctl::kShiftBackGroup, ctl::kShiftBackXEdit, ctl::kShiftBackXSpin, ctl::kShiftBackXUnit,
                   ctl::kShiftBackYEdit, ctl::kShiftBackYSpin, ctl::kShiftBackYUnit})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  if (!Sheet_IsEditable(c.page))
    for (int id : kSettingControls) EnableWindow(GetDlgItem(dialog, id), FALSE);
  return TRUE;
}

// Spin and edit ids are searched separately; null means the id belongs to no field, which both
// callers check.
const Field* FieldOf(UINT_PTR id, bool spin) {
  for (const Field& x : kFields)
    if (UINT_PTR(spin ? x.f.spin : x.f.edit) == id) return &x;
  return nullptr;
}

void OnTyped(const PopupCtx& c, sizedlg::Edits& e, int id, WORD) {
  const Field* x = FieldOf(UINT_PTR(id), false);
  // The result of Commit is dropped on purpose: a half-typed number may be out of range, and the
  // refusal waits for OnOk.
  if (x && sizedlg::Typed(c, e, kScale, x->f)) Commit(c, *x, false);
}

void OnUnit(const PopupCtx& c, sizedlg::Edits& e, int id, WORD) {
  // The edits still hold numbers written in the old unit, so they are read before UnitChanged
  // deals with the switch. ShowAll then runs in either case, which brings clamped values back into
  // the edits.
  for (const Field& x : kFields) Commit(c, x, true);
  if (sizedlg::UnitChanged(c, kScale, id)) ClampStored(c);
  ShowAll(c, e);
}

void OnDefault(const PopupCtx& c, sizedlg::Edits& e) {
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
  // With no default record the current values stay, but the constraints, hints and fields are
  // still refreshed.
  if (const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page)) {
    // ShowAll reads the unit from this record, so the default unit has to be in place before the
    // fields are rewritten.
    c.oemdev->byImageShiftUnit = def->byImageShiftUnit;
    for (const Field& x : kFields) sizedlg::TakeDefault(c, kScale, x.f, *def);
  }
  DoConstraints(0, c.dialog, PopupKit_Tooltip(c.dialog), 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
  ShowAll(c, e);
}

bool OnOk(const PopupCtx& c, sizedlg::Edits&) {
  sizedlg::TakeUnit(c, kScale);
  for (const Field& x : kFields) {
    // Nothing is clamped here. Fields ahead of the refused one have already been committed when
    // false is returned.
    if (Commit(c, x, false)) continue;
    sizedlg::RangeRefused(c, kScale, x.f);
    return false;
  }
  return true;
}

INT_PTR OnSpin(const PopupCtx& popup, const NMHDR* hdr) {
  PopupCtx c;
  sizedlg::Edits* e = sizedlg::Of(popup, &c);
  // The null test on e comes first, so a notification without open edits is ignored, as is any
  // code other than UDN_DELTAPOS.
  const Field* x = e && hdr->code == UDN_DELTAPOS ? FieldOf(hdr->idFrom, true) : nullptr;
  if (x) sizedlg::Spun(c, *e, kScale, x->f, hdr);
  return FALSE;
}

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  return sizedlg::DrawStopIcon(c.dialog, item, ctl::kShiftStopIcon);
}

// The handlers are shared and tell their controls apart by id. New entries go above the empty one
// that closes the table.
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

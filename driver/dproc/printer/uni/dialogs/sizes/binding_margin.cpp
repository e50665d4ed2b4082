// Binding Margin Setting: the front and back binding margins in whole
// millimetres or hundredths of an inch (both kept, so the unit changes
// without loss), "Same as Front Side" and the shift mode with its picture.
#include <dialog_ids.h>

#include "dialogs/sizes/size_common.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "dialogs/sizes/unit_fields.h"
#include "records/oemdev_values.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/geometry/sheet_geometry.h"
#include "stores/sheet/sheet.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/limits/model_limits.h"
#include "uikit/units/units.h"

namespace {

using sizedlg::UnitField;

constexpr WORD kTemplate = tpl::kBindingMargin;
constexpr ULONG_PTR kHelpContext = 2290;

// Whole millimetres; the inches are not held to the inch range.
const sizedlg::UnitScale kScale{OEMDEV_FIELD(byBindingUnit), 0, false, 40, 41,
                                [](ShiftRange mm) { return ShiftRange{BindInchMin(mm.min), BindInchMax(mm.max)}; },
                                BindMmFromInch, [](LONG mm, ShiftRange) { return BindInchFromMm(mm); }};

// Ties one margin's edit, spin, millimetre and inch members and range ids to its label, so that
// both sides run through the same code.
struct Side {
  UnitField f;
  int range;  // the range label after the edit
};
const Side kFront{{ctl::kBindFrontEdit, ctl::kBindFrontSpin, &OEMDEV::nBindingUp, &OEMDEV::nBindingUp_Inch,
                   Range_BindShiftFrontMin, Range_BindShiftFrontMax},
                  ctl::kBindFrontRange};
const Side kBack{{ctl::kBindBackEdit, ctl::kBindBackSpin, &OEMDEV::nBindingDown, &OEMDEV::nBindingDown_Inch,
                  Range_BindShiftBackMin, Range_BindShiftBackMax},
                 ctl::kBindBackRange};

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

void ShowSide(const PopupCtx& c, sizedlg::Edits& e, const Side& s) {
  const bool inch = sizedlg::InInch(kScale, *c.oemdev);
  // The range is taken in the unit now chosen, so the label has to be rebuilt whenever the unit
  // changes.
  const ShiftRange r = sizedlg::RangeOf(kScale, s.f, inch);
  const std::u16string label = (inch ? u"inch [" : u"mm [") + sizedlg::Shown(kScale, r.min, inch) + u"..." +
                               sizedlg::Shown(kScale, r.max, inch) + u"]";
  SetDlgItemTextW(c.dialog, s.range, label.c_str());
  sizedlg::LimitField(c, kScale, s.f);
  sizedlg::ShowField(c, e, kScale, s.f);
}

// Both units are copied; with only one of them, the sides would differ again after a change of
// unit.
void CopyFrontToBack(OEMDEV& d) {
  d.nBindingDown = d.nBindingUp;
  d.nBindingDown_Inch = d.nBindingUp_Inch;
}

void EnableBack(const PopupCtx& c) {
  // On a read-only sheet OnInit greys the controls, and going on here could enable some of them
  // again.
  if (!Sheet_IsEditable(c.page)) return;
  const bool oneSided = c.oemdev->nDuplex == oemval::kDuplexOneSided;
  EnableWindow(GetDlgItem(c.dialog, ctl::kBindSameAsFront), !oneSided);
  // The back fields open only for two-sided printing with "same" off. One-sided printing greys the
  // check box as well, so the link cannot be undone there.
  const bool back = !oneSided && !c.oemdev->bBindingSame;
  for (int id : {ctl::kBindBackLabel, ctl::kBindBackEdit, ctl::kBindBackSpin, ctl::kBindBackRange})
    EnableWindow(GetDlgItem(c.dialog, id), back);
}

void ShowAll(const PopupCtx& c, sizedlg::Edits& e) {
  const OEMDEV& d = *c.oemdev;
  sizedlg::ShowUnit(c, kScale);
  sizedlg::Check(c.dialog, ctl::kBindParallel, d.nBindingMode == oemval::kBindingMarginShift);
  // Every mode other than shift shows as stretch, so one of the two radios is ticked whatever the
  // record holds.
  sizedlg::Check(c.dialog, ctl::kBindStretch, d.nBindingMode != oemval::kBindingMarginShift);
  sizedlg::Check(c.dialog, ctl::kBindSameAsFront, d.bBindingSame != 0);
  ShowSide(c, e, kFront);
  ShowSide(c, e, kBack);
  EnableBack(c);
  // The picture depends on the mode and the binding, so it is drawn again through OnDrawItem.
  InvalidateRect(GetDlgItem(c.dialog, ctl::kBindPicture), nullptr, TRUE);
}

BOOL OnInit(const PopupCtx& popup) {
  PopupCtx c;
  // Open fills `c` with the context that carries the sheet's settings; the steps below use it and
  // not `popup`.
  sizedlg::Edits* e = sizedlg::Open(popup, true, &c);
  if (!e) return TRUE;
  // The rules run before the fields are filled, so ShowAll shows the settings as the rules leave
  // them.
  DoConstraints(0, c.dialog, PopupKit_Tooltip(c.dialog), 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
  // One-sided printing has one margin: the back side follows the front.
  if (c.oemdev->nDuplex == oemval::kDuplexOneSided) {
    CopyFrontToBack(*c.oemdev);
    c.oemdev->bBindingSame = 1;
  }
  for (const Side* s : {&kFront, &kBack}) sizedlg::OwnEdit(c.dialog, s->f.edit, s->f.spin);
  ShowAll(c, *e);
  // This comes after ShowAll, so that the whole group ends up greyed on a read-only sheet.
  if (!Sheet_IsEditable(c.page))
    for (int id : kSettingControls) EnableWindow(GetDlgItem(c.dialog, id), FALSE);
  return TRUE;
}

void OnTyped(const PopupCtx& c, sizedlg::Edits& e, int id, WORD) {
  // The command table sends just the two margin edits here, so an id that is not the front's is
  // the back's.
  const Side& s = id == ctl::kBindFrontEdit ? kFront : kBack;
  if (!sizedlg::Typed(c, e, kScale, s.f)) return;
  // Nothing is clamped while the user types, since a half-typed number may lie outside the range
  // for a moment.
  sizedlg::Commit(c, kScale, s.f, false);
  // Passes the front text on to the back edit, whose own EN_CHANGE can bring control back here for
  // the back side. The test for the front side keeps that second pass from writing again.
  if (&s == &kFront && c.oemdev->bBindingSame)
    SetDlgItemTextW(c.dialog, kBack.f.edit, sizedlg::Text(c.dialog, kFront.f.edit).c_str());
}

// Both sides from their edits, held within their ranges; the back side
// follows the front while they are the same.
void CommitClamped(const PopupCtx& c) {
  // The front goes first, because the back may be copied from it.
  sizedlg::Commit(c, kScale, kFront.f, true);
  if (c.oemdev->bBindingSame) CopyFrontToBack(*c.oemdev);
  else sizedlg::Commit(c, kScale, kBack.f, true);
}

void OnUnit(const PopupCtx& c, sizedlg::Edits& e, int id, WORD) {
  // The edits still hold text in the old unit, so they are stored before the unit changes.
  CommitClamped(c);
  sizedlg::UnitChanged(c, kScale, id);
  ShowAll(c, e);
  // ShowAll has rewritten the edits in the new unit, and this second pass holds them to that
  // unit's range. The last ShowAll then shows what the clamping left.
  CommitClamped(c);
  ShowAll(c, e);
}

void OnMode(const PopupCtx& c, sizedlg::Edits&, int id, WORD) {
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), id);
  // The field is registered before it is written, so that a refused change can be taken back.
  change.Keep(OEMDEV_FIELD(nBindingMode));
  c.oemdev->nBindingMode =
      sizedlg::Checked(c.dialog, ctl::kBindParallel) ? oemval::kBindingMarginShift : oemval::kBindingMarginShrink;
  change.Test();
  if (change.Refused()) {
    // After a refusal the radios are set from the record again, as the click has already moved
    // them.
    sizedlg::Check(c.dialog, ctl::kBindParallel, c.oemdev->nBindingMode == oemval::kBindingMarginShift);
    sizedlg::Check(c.dialog, ctl::kBindStretch, c.oemdev->nBindingMode != oemval::kBindingMarginShift);
  }
  InvalidateRect(GetDlgItem(c.dialog, ctl::kBindPicture), nullptr, TRUE);
}

void OnSame(const PopupCtx& c, sizedlg::Edits& e, int, WORD) {
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), ctl::kBindSameAsFront);
  change.Keep(OEMDEV_FIELD(bBindingSame));
  c.oemdev->bBindingSame = sizedlg::Checked(c.dialog, ctl::kBindSameAsFront) ? 1 : 0;
  change.Test();
  // The record is asked and not the check box, because the rules may have turned the change down;
  // ShowAll then brings the box into line. Switching "same" off leaves the back margin at the
  // value it shared until then.
  if (c.oemdev->bBindingSame) CopyFrontToBack(*c.oemdev);
  ShowAll(c, e);
}

void OnDefault(const PopupCtx& c, sizedlg::Edits& e) {
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
  // Without default settings the record stays as it is, and the display and the rules are still
  // refreshed.
  if (const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page)) {
    OEMDEV& d = *c.oemdev;
    d.nBindingMode = def->nBindingMode;
    d.bBindingSame = def->bBindingSame;
    d.byBindingUnit = def->byBindingUnit;
    for (const Side* s : {&kFront, &kBack}) sizedlg::TakeDefault(c, kScale, s->f, *def);
    // One-sided printing copies the front margin even when the defaults have "same" off, which
    // overrides the back default just taken.
    if (d.bBindingSame || d.nDuplex == oemval::kDuplexOneSided) CopyFrontToBack(d);
  }
  ShowAll(c, e);
  DoConstraints(0, c.dialog, PopupKit_Tooltip(c.dialog), 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
}

bool OnOk(const PopupCtx& c, sizedlg::Edits&) {
  OEMDEV& d = *c.oemdev;
  // The unit is settled first, because the commits below read the edits in it.
  sizedlg::TakeUnit(c, kScale);
  d.bBindingSame = sizedlg::Checked(c.dialog, ctl::kBindSameAsFront) ? 1 : 0;
  // Unlike a change of unit, OK does not clamp: a margin out of range is reported and the popup
  // stays open.
  if (!sizedlg::Commit(c, kScale, kFront.f, false)) {
    sizedlg::RangeRefused(c, kScale, kFront.f);
    return false;
  }
  if (d.bBindingSame) {
    // While the sides are the same, the back edit is not read, so its text cannot block OK.
    CopyFrontToBack(d);
  } else if (!sizedlg::Commit(c, kScale, kBack.f, false)) {
    sizedlg::RangeRefused(c, kScale, kBack.f);
    return false;
  }
  d.nBindingMode =
      sizedlg::Checked(c.dialog, ctl::kBindParallel) ? oemval::kBindingMarginShift : oemval::kBindingMarginShrink;
  return true;
}

void OnDrawPicture(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  const DeviceDescription* desc = GetDeviceDescription();
  const OEMDEV& d = *c.oemdev;
  // The picture follows the orientation and binding edge worked out for the printed sheet, not the
  // raw orientation setting alone.
  const BindingPicture p = BindingMargin_Picture(GetPrintedSheetOrientation(desc, d.nOrientation, &d),
                                                 GetEffectiveBinding(desc, d.nOrientation, &d), d.nBindingMode);
  // The button-face background goes down first, as the masked picture may leave parts of the item
  // uncovered.
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  DrawLibraryPicture(item->hDC, p.image, p.mask, item->rcItem.left, item->rcItem.top, SRCCOPY);
}

INT_PTR OnSpin(const PopupCtx& popup, const NMHDR* hdr) {
  PopupCtx c;
  sizedlg::Edits* e = sizedlg::Of(popup, &c);
  if (!e || hdr->code != UDN_DELTAPOS) return FALSE;
  for (const Side* s : {&kFront, &kBack})
    if (hdr->idFrom == UINT_PTR(s->f.spin)) sizedlg::Spun(c, *e, kScale, s->f, hdr);
  // FALSE lets the up-down control carry on with its step; a nonzero answer to UDN_DELTAPOS would
  // stop it.
  return FALSE;
}

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  // The stop icon needs no sheet settings, so it is tried before the state is looked up.
  if (sizedlg::DrawStopIcon(c.dialog, item, ctl::kBindStopIcon)) return TRUE;
  PopupCtx sheet;
  // The picture reads the settings, so nothing is drawn without the popup's state, and items other
  // than the picture are left unhandled.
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

// Help with the text-clipping test armed: every text of the dialog.
constexpr int kClipStatics[] = {ctl::kBindFrontLabel, ctl::kBindFrontRange, ctl::kBindBackLabel,
                                ctl::kBindBackRange};
constexpr int kClipButtons[] = {IDOK, IDCANCEL, ctl::kDefaultButton, ctl::kHelpButton};
constexpr int kClipChecks[] = {ctl::kBindSameAsFront};
constexpr int kClipRadios[] = {ctl::kBindParallel, ctl::kBindStretch, ctl::kUnitMm, ctl::kUnitInch};
constexpr int kClipGroups[] = {ctl::kBindModeGroup, ctl::kUnitGroup};
constexpr ClipTestPage kClipTest{.banner = u"Binding Margin Settings Dialog",
                                 .statics = kClipStatics,
                                 .buttons = kClipButtons,
                                 .checks = kClipChecks,
                                 .radios = kClipRadios,
                                 .groups = kClipGroups};

// OnDefault and OnOk are template arguments because they take the Edits state directly; OnInit,
// OnSpin and OnDrawItem have the plain slot signatures and fetch the state themselves.
const PopupDef kDef = sizedlg::SizePopup<sizedlg::Edits, OnDefault, OnOk>({
    .dialogId = kTemplate,
    .dispTable = "Dlg_SetBindShift",
    .helpContext = kHelpContext,
    .clipTest = &kClipTest,
    .init = OnInit,
    .commands = kCommands,
    .notify = OnSpin,
    .drawItem = OnDrawItem,
});

}  // namespace

BindingPicture BindingMargin_Picture(int sheetOrientation, int edge, BYTE mode) {
  // These values index the second dimension of kPictures, so their order must match its rows.
  enum { kRight, kTop, kBottom, kOther };
  using namespace oemval;
  // An edge that no branch below names keeps this value and takes the last row.
  int at = kOther;
  // Orientation 2 is landscape, where the long edges lie at the top and bottom; in the other
  // branch the long edge is at the side and the short ones at the top and bottom.
  if (sheetOrientation == 2) {
    if (edge == kBindLongEdgeTop || edge == kBindTop) at = kTop;
    else if (edge == kBindLongEdgeBottom) at = kBottom;
    else if (edge == kBindShortEdgeRight || edge == kBindRight) at = kRight;
  } else {
    if (edge == kBindLongEdgeRight || edge == kBindRight) at = kRight;
    else if (edge == kBindShortEdgeTop || edge == kBindTop) at = kTop;
    else if (edge == kBindShortEdgeBottom) at = kBottom;
  }
  // [landscape][edge][stretch]
  static const BindingPicture kPictures[2][4][2] = {
      {{{1025, 1037}, {1031, 1043}}, {{1026, 1038}, {1032, 1044}}, {{1074, 1075}, {1078, 1079}},
       {{1024, 1036}, {1030, 1042}}},
      {{{1028, 1040}, {1034, 1046}}, {{1029, 1041}, {1035, 1047}}, {{1076, 1077}, {1080, 1081}},
       {{1027, 1039}, {1033, 1045}}}};
  // Orientation 2 with kBindTop and mode 0 reads [1][1][0], image 1029 with mask 1041. Portrait
  // with kBindShortEdgeBottom and a nonzero mode reads [0][2][1], image 1078 with mask 1079.
  return kPictures[sheetOrientation == 2 ? 1 : 0][at][mode ? 1 : 0];
}

INT_PTR CALLBACK Prc_BindingMarginDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

// The quality controls both Quality pages share.
#include "pages/quality/quality_controls.h"

#include <dialog_ids.h>

#include <cstring>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "records/sheet_context.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/watermarkui/watermark_fit.h"
#include "state/state.h"
#include "stores/localize/tables.h"
#include "stores/optitems/opt_items.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "uikit/hostquery/host_queries.h"
#include "uikit/uictl/uictl.h"
#include "records/oemdev_values.h"

namespace {

// The core option items of a plug-in host (DMPubID).
enum : BYTE { kPubPrintQuality = 5, kPubIcmMethod = 10 };
// Row ids of the colour matching list, stored unchanged in nColorMatch; QualityColorDetail opens a
// popup for these two values only.
constexpr LONG kColorMatchIcm = 7, kColorMatchCustom = 8;

bool Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }
// The colour matching list is a real list box while the other lists are combos. LB_ and CB_
// messages are not interchangeable, so each helper that talks to a list asks here first.
bool IsListBox(int id) { return id == ctl::kColorMatch; }

// Rows are walked by their own rowSize, because a table may hold records longer than OptionRecord,
// such as ResolutionRow. A size too small for an OptionRecord ends the walk, so a zero size cannot
// loop forever on one row.
const OptionRecord* NextRow(const OptionRecord* row) {
  return row->rowSize >= sizeof(OptionRecord)
             ? reinterpret_cast<const OptionRecord*>(reinterpret_cast<const BYTE*>(row) + row->rowSize)
             : nullptr;
}

// A check box and the settings byte it sets.
struct CheckField {
  int id;
  FieldRef field;
};
// Membership in this table is what makes a control a check box: QualityField, QualitySelect and
// QualityRead look here before they try radios or lists. A new check box needs only a row here for
// all three.
const CheckField kChecks[] = {
    {ctl::kTonerSave, OEMDEV_FIELD(bTonerSave)},         {ctl::kPrintBlack, OEMDEV_FIELD(bPrintBlack)},
    {ctl::kEdgeType, OEMDEV_FIELD(bEdgeType)},           {ctl::kGlossyMode, OEMDEV_FIELD(bGlossyMode)},
    {ctl::kPoint4Char, OEMDEV_FIELD(bPoint4Char)},       {ctl::kDiminBarcode, OEMDEV_FIELD(bDiminBarcode)},
    {ctl::kColorSeparation, OEMDEV_FIELD(bColorSeparation)}, {ctl::kAutoTrapping, OEMDEV_FIELD(bAutoTrapping)},
    {ctl::kBlackOverPrint, OEMDEV_FIELD(bBlackOverPrint)},
};
const CheckField* FindCheck(int id) {
  for (const CheckField& c : kChecks)
    if (c.id == id) return &c;
  return nullptr;
}
// Reaches the first byte of the field only and ignores its size. A wider field, like the
// resolution span, must therefore begin with the byte that identifies the selected row.
BYTE& Byte(OEMDEV& d, FieldRef f) { return reinterpret_cast<BYTE*>(&d)[f.offset]; }

LRESULT Count(HWND w, int id) {
  return IsListBox(id) ? SendDlgItemMessageW(w, id, LB_GETCOUNT, 0, 0) : ComboGetCount(w, id);
}
const OptionRecord* ItemRow(HWND w, int id, int index) {
  const LRESULT data = IsListBox(id) ? ListBoxGetItemData(w, id, index) : ComboGetItemData(w, id, index);
  // CB_ERR and LB_ERR are both -1, so one test covers both kinds of list. Zero is an item that was
  // given no row.
  return data == CB_ERR || data == 0 ? nullptr : reinterpret_cast<const OptionRecord*>(data);
}
const OptionRecord* SelectedRow(HWND w, int id) {
  const LRESULT at = IsListBox(id) ? ListBoxGetCurSel(w, id) : ComboGetCurSel(w, id);
  return at < 0 ? nullptr : ItemRow(w, id, int(at));
}

void SetResolution(PageCtx& c, const OptionRecord* row) {
  OEMDEV& d = *c.oemdev;
  d.byResolution = BYTE(row->id);
  // The row's size tells whether it carries the resolution figures. A plain OptionRecord changes
  // byResolution alone and leaves nResoH, nResoV and nBitsPixel as they were.
  if (row->rowSize == sizeof(ResolutionRow)) {
    const auto* r = reinterpret_cast<const ResolutionRow*>(row);
    d.nResoH = r->resolutionH;
    d.nResoV = r->resolutionV;
    d.nBitsPixel = r->bitsPerPixel;
  }
  if (Sheet_IsPropSheetData(c.page)) return;
  if (DEVMODEW* dm = Sheet_GetPublicDevMode(c.page)) {
    // Must follow the copy from the row above, since the public fields repeat the values now in
    // the settings.
    dm->dmPrintQuality = d.nResoH;
    dm->dmYResolution = d.nResoV;
  }
  Sheet_SetOptItemSel(c.page, kPubPrintQuality, d.byResolution);
}

// A plug-in host's ICM method follows the colour matching: ICM matching
// turns the host's own method on, any other matching leaves it to the driver.
void SetColorMatch(PageCtx& c, LONG id) {
  OEMDEV& d = *c.oemdev;
  d.nColorMatch = BYTE(id);
  if (Sheet_IsPropSheetData(c.page)) return;
  // Returning to ICM matching raises method 1 to 2 but keeps any other method already chosen. Any
  // other matching forces 1.
  if (id != kColorMatchIcm) d.ColorICM.nMethod = 1;
  else if (d.ColorICM.nMethod == 1) d.ColorICM.nMethod = 2;
  // The host's selection counts from 0 while nMethod counts from 1: method 1 selects item 0,
  // method 2 selects item 1.
  Sheet_SetOptItemSel(c.page, kPubIcmMethod, LONG_PTR(d.ColorICM.nMethod) - 1);
}

}  // namespace

// A table ends at a row with an empty keyword. Without a device description the resolution and
// colour lists are null, which QualityFill turns into an empty list. DrawQualityItem also uses a
// null answer to tell that a control is not one of its lists.
const OptionRecord* QualityRows(int id) {
  const DeviceDescription* desc = GetDeviceDescription();
  switch (id) {
    case ctl::kResolution: return desc ? desc->ResolutionList : nullptr;
    case ctl::kSelectColor: return desc ? desc->SelectColorList : nullptr;
    case ctl::kCompression: return FindOptionRows("ImageCompression");
    case ctl::kPattern: return FindOptionRows("Pattern");
    case ctl::kPrintBlackScope: return FindOptionRows("PrintWithBlack_op");
    case ctl::kColorMatch: return FindOptionRows("ColorSetting");
    case ctl::kEdgeLevel: return FindOptionRows("EdgeType_op");
    case ctl::kBlackOverPrintScope: return FindOptionRows("BlackOverPrint_op");
    case ctl::kTwoColors: return FindOptionRows(desc && desc->BlackCNRed ? "TwoColors.2" : "TwoColors");
    default: return nullptr;
  }
}

FieldRef QualityField(int id) {
  if (const CheckField* check = FindCheck(id)) return check->field;
  switch (id) {
    // The span runs from byResolution through the two bytes of nBitsPixel, so keeping the field or
    // taking its default covers the whole stretch and not just the row id. It relies on the order
    // of these fields in OEMDEV.
    case ctl::kResolution: return FieldRef{WORD(offsetof(OEMDEV, byResolution)), WORD(offsetof(OEMDEV, nBitsPixel) + 2 - offsetof(OEMDEV, byResolution))};
    case ctl::kColorModeColor:
    case ctl::kColorModeGray:
    case ctl::kSelectColor: return OEMDEV_FIELD(nColorMode);
    case ctl::kCompression: return OEMDEV_FIELD(nCompressMode);
    case ctl::kPattern: return OEMDEV_FIELD(nColorPattern);
    case ctl::kPrintBlackScope: return OEMDEV_FIELD(nPrintBlack);
    case ctl::kColorMatch: return OEMDEV_FIELD(nColorMatch);
    case ctl::kEdgeLevel: return OEMDEV_FIELD(nEdgeType);
    case ctl::kBlackOverPrintScope: return OEMDEV_FIELD(nBlackOverPrint);
    case ctl::kTwoColors: return OEMDEV_FIELD(nSelectTwoColors);
    default: return kNoField;
  }
}

void QualityFill(HWND w, int id) {
  if (!Present(w, id)) return;
  const bool listBox = IsListBox(id);
  // The colour matching list is not repainted row by row while it fills.
  if (listBox) SendDlgItemMessageW(w, id, WM_SETREDRAW, FALSE, 0);
  if (listBox) ListBoxResetContent(w, id);
  else ComboResetContent(w, id);
  // Each item keeps a pointer to its row, not a copy, so the table must outlive the filled list.
  // ItemRow later gets the row back from that pointer.
  for (const OptionRecord* row = QualityRows(id); row && row->keyword[0]; row = NextRow(row)) {
    WCHAR text[96];
    OptionRowText(row, text, 96);
    if (listBox) {
      const LRESULT at = ListBoxInsertString(w, id, -1, text);
      if (at >= 0) ListBoxSetItemData(w, id, int(at), reinterpret_cast<LPARAM>(row));
    } else {
      // The item data goes to the index the combo returns, not to a running count, so text and row
      // stay paired wherever the combo places the string. A failed add is skipped.
      const LRESULT at = ComboAddString(w, id, 0, text);
      if (at >= 0) ComboSetItemData(w, id, int(at), reinterpret_cast<LPARAM>(row));
    }
  }
  // Without turning redraw on again the list would stay unpainted after the fill.
  if (listBox) SendDlgItemMessageW(w, id, WM_SETREDRAW, TRUE, 0);
}

void QualitySelect(const PageCtx& c, int id) {
  const HWND w = c.window;
  if (!Present(w, id)) return;
  OEMDEV& d = *c.oemdev;
  if (const CheckField* check = FindCheck(id)) {
    ButtonSetCheck(w, id, Byte(d, check->field) ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  if (id == ctl::kColorModeColor || id == ctl::kColorModeGray) {
    // Only the two modes the radios stand for move them.
    if (d.nColorMode > 1) return;
    ButtonSetCheck(w, ctl::kColorModeColor, d.nColorMode == oemval::kColorModeFull ? BST_CHECKED : BST_UNCHECKED);
    ButtonSetCheck(w, ctl::kColorModeGray, d.nColorMode == oemval::kColorModeGrey ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  const FieldRef field = QualityField(id);
  if (!field.size) return;
  // The stored value is one byte but is compared with the full row id, so an id must lie in 0 to
  // 255 to be found again after QualityRead has stored it.
  const LONG value = Byte(d, field);
  const LRESULT count = Count(w, id);
  // Ids are not positions, so the items are searched: with rows 0, 7 and 8 and a stored 8, found
  // becomes 2. If no row matches, -1 clears the selection.
  int found = -1;
  for (LRESULT i = 0; i < count && found < 0; ++i)
    if (const OptionRecord* row = ItemRow(w, id, int(i)); row && row->id == value) found = int(i);
  if (IsListBox(id)) ListBoxSetCurSel(w, id, found);
  else ComboSetCurSel(w, id, found);
}

int QualityRead(PageCtx& c, int id) {
  const HWND w = c.window;
  if (!Present(w, id)) return 1;
  OEMDEV& d = *c.oemdev;
  if (const CheckField* check = FindCheck(id)) {
    // Only BST_CHECKED counts as on; an indeterminate box is stored as 0.
    Byte(d, check->field) = ButtonGetCheck(w, id) == BST_CHECKED ? 1 : 0;
    return 1;
  }
  if (id == ctl::kColorModeColor || id == ctl::kColorModeGray) {
    // The colour radio alone decides: checked stores 0, anything else stores 1, even when neither
    // radio is checked.
    d.nColorMode = ButtonGetCheck(w, ctl::kColorModeColor) == BST_CHECKED ? 0 : 1;
    return 1;
  }
  const OptionRecord* row = SelectedRow(w, id);
  if (!row) return 0;
  // These two lists need more than their own byte stored, so they go through their setters; the
  // remaining lists store just the row id.
  if (id == ctl::kResolution) SetResolution(c, row);
  else if (id == ctl::kColorMatch) SetColorMatch(c, row->id);
  else if (const FieldRef field = QualityField(id); field.size) Byte(d, field) = BYTE(row->id);
  return 1;
}

// Changes the settings only. The caller has to select the controls again afterwards, or the page
// keeps showing the old values.
void QualityTakeDefaults(const PageCtx& c, const OEMDEV& defaults, std::initializer_list<int> ids) {
  OEMDEV& d = *c.oemdev;
  for (int id : ids) {
    if (!Present(c.window, id)) continue;
    // This comparison has to come before the copy below, which makes the two modes equal.
    if (id == ctl::kCompression && d.nCompressMode != defaults.nCompressMode) {
      d.nJpegCompressRatio = defaults.nJpegCompressRatio;
      d.nJpegSamplingRate = defaults.nJpegSamplingRate;
    }
    const FieldRef f = QualityField(id);
    std::memcpy(reinterpret_cast<BYTE*>(&d) + f.offset, reinterpret_cast<const BYTE*>(&defaults) + f.offset, f.size);
  }
}

void CopyColorSettings(const OEMDEV& from, OEMDEV& to) {
  // The profile source type at 3928 and the edge enhancement bytes are no
  // colour popup's.
  const FieldRef ranges[] = {
      OEMDEV_FIELD(ColorICM),
      {WORD(offsetof(OEMDEV, ColorImage)), WORD(offsetof(OEMDEV, nSimProfileMode) - offsetof(OEMDEV, ColorImage))},
      {WORD(offsetof(OEMDEV, nSimProfileMode)), WORD(offsetof(OEMDEV, DestProfile) + 172 - offsetof(OEMDEV, nSimProfileMode))},
      {WORD(offsetof(OEMDEV, nCommonRGBColor)), WORD(offsetof(OEMDEV, GraphDestSc) + 172 - offsetof(OEMDEV, nCommonRGBColor))},
      {WORD(offsetof(OEMDEV, bMatchPaperColor)), WORD(offsetof(OEMDEV, nJpegCompressRatio) - offsetof(OEMDEV, bMatchPaperColor))},
  };
  // Each span is cut by field offsets, so moving or inserting a field in OEMDEV changes what is
  // copied here.
  for (const FieldRef& r : ranges)
    std::memcpy(reinterpret_cast<BYTE*>(&to) + r.offset, reinterpret_cast<const BYTE*>(&from) + r.offset, r.size);
}

// Asks the items of the control, not the table, so QualityFill must have run first; an empty list
// answers false.
bool ColorMatchHasSettings(HWND w) {
  const LRESULT count = Count(w, ctl::kColorMatch);
  for (LRESULT i = 0; i < count; ++i)
    if (const OptionRecord* row = ItemRow(w, ctl::kColorMatch, int(i));
        row && (row->id == kColorMatchIcm || row->id == kColorMatchCustom))
      return true;
  return false;
}

bool ColorDetailEnabled(const PageCtx& c) {
  const BYTE match = c.oemdev->nColorMatch;
  // Judges by the stored matching, not by the list's selection, so a new choice must be read into
  // the settings first.
  return match == kColorMatchCustom || (match == kColorMatchIcm && !Sheet_GetContextFlag(c.page));
}

void UpdateEdgeControls(const PageCtx& c) {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!desc || !desc->EdgeType) return;
  // The level count comes from the control, so the list must be filled before this runs. On a
  // model without EdgeType the control's state is left alone.
  EnableDlgItem(c.window, ctl::kEdgeLevel, c.oemdev->bEdgeType && Count(c.window, ctl::kEdgeLevel) != 1);
}

INT_PTR QualityChange(PageCtx& c, int id, int (*read)(PageCtx& c, int id)) {
  PageChange change(c, id);
  // The old value must be kept before the reader overwrites it, or a refused change could not be
  // put back.
  change.Keep(QualityField(id));
  // A plug-in host's ICM method follows the colour matching.
  if (id == ctl::kColorMatch) change.Keep(OEMDEV_FIELD(ColorICM));
  // With nothing selected no setting was written, so the rules are not run and the command still
  // counts as handled.
  if (!read(c, id)) return 1;
  change.Test();
  // Waits for the rules' verdict, so the watermark is fitted only to a resolution that stands.
  if (id == ctl::kResolution && !change.Refused()) FitWatermarkToResolutions(c);
  change.Finish();
  return 1;
}

INT_PTR QualityPopup(PageCtx& c, int id, INT_PTR (*launcher)(HWND, LPARAM)) {
  PageChange change(c, id);
  // The whole record is kept because a popup may edit many fields, and cancelling has to bring
  // back every one.
  change.Keep(FieldRef{0, WORD(sizeof(OEMDEV))});
  // Restoring comes before Finish, so that Finish already meets the old settings after a cancel.
  if (change.RunPopup(launcher) != IDOK) change.Restore();
  change.Finish();
  return 1;
}

INT_PTR QualityColorDetail(PageCtx& c) {
  const BYTE match = c.oemdev->nColorMatch;
  if (match == kColorMatchIcm) return QualityPopup(c, ctl::kColorDetailButton, Popup_ICMSettingDlg);
  if (match == kColorMatchCustom) return QualityPopup(c, ctl::kColorDetailButton, Popup_ColorSettingDlg);
  // Any other matching has no popup; the page is only brought up to date.
  PageKit_Update(c);
  return 1;
}

BOOL DrawQualityItem(const DRAWITEMSTRUCT* item) {
  if (!item || !QualityRows(int(item->CtlID))) return FALSE;
  DrawIconComboItem(item);
  return TRUE;
}

// Booklet Setting (the opening direction and the border of a booklet) and
// Print Position (where the image sits on the sheet). Both judge their
// changes with the Layout page's hint window, having none of their own.
#include <dialog_ids.h>

#include "dialogs/layoutsets/layout_sets.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/pagekit/page_state.h"
#include "sheetui/popupkit/popup_def.h"
#include "sheetui/preview/preview.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/normalize/normalize.h"
#include "stores/sheet/sheet.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/uictl/uictl.h"

namespace {

HWND LayoutTooltip(const PopupCtx& c) { return PageState_Tooltip(c.page, tpl::kLayout); }

// ---- Booklet Setting ------------------------------------------------------------------------------
constexpr WORD kBooklet = tpl::kBooklet;

// Any orientation other than portrait gets the landscape rows.
const OptionRecord* DirectionRows(const OEMDEV& d) {
  return FindOptionRows(d.nOrientation == DMORIENT_PORTRAIT ? "BookletBinding_Port" : "BookletBinding_Land");
}

// Copies the record into the controls, never the other way. The handlers call it whenever the
// record may differ from what the user clicked, after a refusal, a normalisation or a return to
// defaults.
void ShowBooklet(const PopupCtx& c) {
  OptionCombo_SelectId(c.dialog, ctl::kBookletDirectionList, c.oemdev->nBookletOrder);
  PageKit_SetCheck(c.dialog, ctl::kBookletBorderCheck, c.oemdev->bBookletBorder != 0);
}

// The list is filled before anything is selected in it, and the order is normalised before it is
// shown and before PopupKit_Save, so both work with the normalised value. Without a settings
// record only the stop icon's place is stored.
BOOL BookletInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  StoreStopIconRectExp(dialog);
  if (!c.oemdev) return TRUE;
  OptionCombo_Fill(dialog, ctl::kBookletDirectionList, DirectionRows(*c.oemdev));
  Sheet_NormBookletOrder(c.page);
  ShowBooklet(c);
  PopupKit_Save(c);
  PopupKit_ReadOnly(c, {ctl::kPreviewPane, ctl::kBookletDirectionLabel, ctl::kBookletDirectionList,
                        ctl::kBookletBorderCheck, ctl::kDefaultButton});
  return TRUE;
}

// The change runs in a fixed order: Keep names the field while it still has its old value, then
// the new value is written, then Test judges it. On a refusal the controls are loaded from the
// record again, so they do not go on showing the rejected click.
void BookletChange(const PopupCtx& c, int id, WORD) {
  const BYTE order = c.oemdev->nBookletOrder;
  SettingChange change(c.oemdev, c.dialog, LayoutTooltip(c), id);
  if (id == ctl::kBookletDirectionList) {
    const OptionRecord* row = OptionCombo_Selected(c.dialog, id);
    if (!row) return;
    change.Keep(OEMDEV_FIELD(nBookletOrder));
    // The row id is narrowed to a byte, so ids in the direction tables must stay within 0 to 255;
    // 256 would be stored as 0 and select another row.
    c.oemdev->nBookletOrder = BYTE(OptionRowHead(row).id);
    Sheet_NormBookletOrder(c.page);
  } else {
    change.Keep(OEMDEV_FIELD(bBookletBorder));
    c.oemdev->bBookletBorder = PageKit_Checked(c.dialog, id) ? 1 : 0;
  }
  change.Test();
  if (change.Refused()) ShowBooklet(c);
  DispHintControl(c.dialog, c.page, kBooklet);
  // Compares with the value on entry, not with the row picked, so it also catches an order that
  // moved during normalising or the test. The list is then shown again from the normalised record.
  if (c.oemdev->nBookletOrder != order) {
    Sheet_NormBookletOrder(c.page);
    ShowBooklet(c);
  }
  InvalidateWindow(c.dialog);
}

// Without default settings the record stays as it is and only the focus moves. The order is
// normalised only when the default differs from the current one, and the rules run once both
// fields are in place.
void BookletDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page);
  if (!def) return;
  if (c.oemdev->nBookletOrder != def->nBookletOrder) {
    c.oemdev->nBookletOrder = def->nBookletOrder;
    Sheet_NormBookletOrder(c.page);
  }
  c.oemdev->bBookletBorder = def->bBookletBorder;
  ShowBooklet(c);
  DoConstraints(0, c.dialog, LayoutTooltip(c), 0, -1, 0);
  DispHintControl(c.dialog, c.page, kBooklet);
  InvalidateWindow(c.dialog);
}

// The preview draws from the page's shared work area, so the printer view flag is cleared just for
// this drawing and then put back; otherwise painting the popup would change the view of the sheet
// behind it. With no work area it draws without the switch.
void DrawPane(const PopupCtx& c, int dialogId, const DRAWITEMSTRUCT* item) {
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  const DWORD view = work ? work->bPrinterView : 0;
  if (work) work->bPrinterView = 0;
  DrawPreviewPane(dialogId, c.dialog, item->hDC, &item->rcItem, c.page, 0);
  if (work) work->bPrinterView = view;
}

BOOL BookletDraw(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  switch (int(item->CtlID)) {
    // The pane is drawn under the Layout page's id, not the popup's own, so it shows the layout
    // preview.
    case ctl::kPreviewPane: DrawPane(c, tpl::kLayout, item); return TRUE;
    case ctl::kBookletDirectionList: return PopupKit_DrawPictureRow(item, 6050, 6051, 0);
    case ctl::kBookletStopIcon: ReqDrawStopInfoIconExp(c.dialog, item->CtlID, item); return TRUE;
  }
  return FALSE;
}

BOOL BookletMeasure(MEASUREITEMSTRUCT* item) {
  return PopupKit_MeasureItem(reinterpret_cast<LPARAM>(item), {ctl::kBookletDirectionList}, 32);
}

// OK waits for a direction.
bool BookletOk(const PopupCtx& c) {
  // The selection is checked before either field is written, so a refused OK leaves the record
  // unchanged.
  const OptionRecord* row = OptionCombo_Selected(c.dialog, ctl::kBookletDirectionList);
  if (!row) return false;
  c.oemdev->nBookletOrder = BYTE(OptionRowHead(row).id);
  c.oemdev->bBookletBorder = PageKit_Checked(c.dialog, ctl::kBookletBorderCheck) ? 1 : 0;
  return true;
}

// CBN_SELENDOK arrives when the user accepts a row, so merely moving through the open list does
// not start a test of the rules.
const PopupCommand kBookletCommands[] = {
    {ctl::kBookletDirectionList, CBN_SELENDOK, BookletChange},
    {ctl::kBookletBorderCheck, BN_CLICKED, BookletChange},
    {},
};

// Help with the text-clipping test armed.
constexpr int kClipButtons[] = {IDOK, IDCANCEL, ctl::kDefaultButton, ctl::kHelpButton};
constexpr int kBookletClipStatics[] = {ctl::kBookletDirectionLabel};
constexpr int kBookletClipChecks[] = {ctl::kBookletBorderCheck};
constexpr ClipTestCombo kBookletClipCombos[] = {
    {ctl::kBookletDirectionList, u"BookletBinding Combo", ClipComboRoom::BasePlus32}};
constexpr ClipTestPage kBookletClipTest{.banner = u"Combination Details Dialog",
                                        .statics = kBookletClipStatics,
                                        .buttons = kClipButtons,
                                        .checks = kBookletClipChecks,
                                        .combos = kBookletClipCombos};

// RunPopupProc gets at this dialog through this record, so a new handler has no effect until it is
// named here or in the command table.
const PopupDef kBookletDef{
    .dialogId = kBooklet,
    .dispTable = "Dlg_SetBookletStyle",
    .helpContext = 2800,
    .helpButton = IDHELP,
    .clipTest = &kBookletClipTest,
    .init = BookletInit,
    .commands = kBookletCommands,
    .defaults = BookletDefault,
    .ok = BookletOk,
    .drawItem = BookletDraw,
    .measureItem = BookletMeasure,
};

// ---- Print Position -------------------------------------------------------------------------------
constexpr WORD kPosition = tpl::kPrintPosition;
// The index is the value stored in nPrintPosition: 0 top edge, 1 centre, 2 back edge. Reordering
// the array would change the meaning of settings already stored.
constexpr int kRadios[3] = {ctl::kPositionTopEdge, ctl::kPositionCenter, ctl::kPositionBackEdge};

// Sets all three each time, so the old mark goes away; a stored value above 2 leaves none checked,
// and CheckedPosition then returns -1.
void ShowRadios(const PopupCtx& c) {
  for (int i = 0; i < 3; ++i) PageKit_SetCheck(c.dialog, kRadios[i], c.oemdev->nPrintPosition == i);
}

// The checked radio's position; -1 when none is checked.
int CheckedPosition(HWND dialog) {
  for (int i = 0; i < 3; ++i)
    if (PageKit_Checked(dialog, kRadios[i])) return i;
  return -1;
}

// The rules run before the save and before the radios are set, so both start from a position the
// rules have already dealt with.
BOOL PositionInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  StoreStopIconRectExp(dialog);
  if (!c.oemdev) return TRUE;
  DoConstraints(0, dialog, LayoutTooltip(c), 0, -1, 0);
  DispHintControl(dialog, c.page, kPosition);
  PopupKit_Save(c);
  ShowRadios(c);
  PopupKit_ReadOnly(c, {ctl::kPositionTopEdge, ctl::kPositionCenter, ctl::kPositionBackEdge,
                        ctl::kPositionDirectionLabel, ctl::kDefaultButton});
  return TRUE;
}

// Reads the position from the radios, not from the control id. The radios are shown again after
// every test, so a refusal needs no branch of its own as in BookletChange.
void PositionClick(const PopupCtx& c, int id, WORD) {
  const int position = CheckedPosition(c.dialog);
  if (position < 0) return;
  SettingChange change(c.oemdev, c.dialog, LayoutTooltip(c), id);
  change.Keep(OEMDEV_FIELD(nPrintPosition));
  c.oemdev->nPrintPosition = BYTE(position);
  change.Test();
  DispHintControl(c.dialog, c.page, kPosition);
  ShowRadios(c);
  InvalidateWindow(c.dialog);
}

// With no default settings the current position stays, but the rules still run and the display is
// still refreshed.
void PositionDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  if (const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page)) c.oemdev->nPrintPosition = def->nPrintPosition;
  DoConstraints(0, c.dialog, LayoutTooltip(c), 0, -1, 0);
  DispHintControl(c.dialog, c.page, kPosition);
  ShowRadios(c);
  InvalidateWindow(c.dialog);
}

BOOL PositionDraw(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  switch (int(item->CtlID)) {
    case ctl::kPositionPicture: {
      // The picture follows the record, not the radios, so it changes only when the window is
      // repainted; that is why the handlers end by invalidating it. A position without an image
      // draws nothing but still counts as handled.
      const PicturePair p = PrintPositionPicture(c.oemdev->nPrintPosition);
      if (p.image) DrawCenteredMaskedBitmap(item, p.image, p.mask);
      return TRUE;
    }
    case ctl::kPositionDirectionPicture: DrawCenteredMaskedBitmap(item, 471, 472); return TRUE;
    case ctl::kPositionStopIcon: ReqDrawStopInfoIconExp(c.dialog, item->CtlID, item); return TRUE;
  }
  return FALSE;
}

// Unlike the booklet's OK, a dialog with no radio checked still closes and keeps the position
// already in the record.
bool PositionOk(const PopupCtx& c) {
  const int position = CheckedPosition(c.dialog);
  if (position >= 0) c.oemdev->nPrintPosition = BYTE(position);
  return true;
}

const PopupCommand kPositionCommands[] = {
    {ctl::kPositionTopEdge, BN_CLICKED, PositionClick},
    {ctl::kPositionCenter, BN_CLICKED, PositionClick},
    {ctl::kPositionBackEdge, BN_CLICKED, PositionClick},
    {},
};

constexpr int kPositionClipStatics[] = {ctl::kPositionDirectionLabel};
constexpr int kPositionClipRadios[] = {ctl::kPositionTopEdge, ctl::kPositionCenter, ctl::kPositionBackEdge};
constexpr ClipTestPage kPositionClipTest{.banner = u"Print Position Settings Dialog",
                                         .statics = kPositionClipStatics,
                                         .buttons = kClipButtons,
                                         .radios = kPositionClipRadios};

const PopupDef kPositionDef{
    .dialogId = kPosition,
    .dispTable = "Dlg_PrintPosition",
    .helpContext = 9300,
    .helpButton = IDHELP,
    .clipTest = &kPositionClipTest,
    .init = PositionInit,
    .commands = kPositionCommands,
    .defaults = PositionDefault,
    .ok = PositionOk,
    .drawItem = PositionDraw,
};

}  // namespace

// The definition is constant and shared by every opening, so handlers keep nothing in it; what the
// user sets goes into the record the context points to.
INT_PTR Prc_BookletSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kBookletDef, dialog, message, wParam, lParam);
}

INT_PTR Prc_PrintPositionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kPositionDef, dialog, message, wParam, lParam);
}

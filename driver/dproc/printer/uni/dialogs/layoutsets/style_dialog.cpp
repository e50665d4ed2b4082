// Style Setting: pages per sheet, the order of the pages on a side and the
// border lines of N-up printing, or the paste border of posters.
#include <dialog_ids.h>

#include "dialogs/layoutsets/layout_sets.h"
#include "model/device_description.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/popupkit/popup_def.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/geometry/sheet_geometry.h"
#include "stores/localize/tables.h"
#include "stores/normalize/normalize.h"
#include "stores/optitems/opt_items.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "uikit/cliptest/cliptest.h"
#include "uikit/uictl/uictl.h"

namespace {

// One id serves the dialog template in kDef, the hints in Refresh and the preview in OnDrawItem.
constexpr WORD kTemplate = tpl::kStyle;
constexpr DWORD kHelpContext = 2200;
constexpr BYTE kNupPubId = 16;             // the common UI's N-up item
constexpr ULONG_PTR kNupItemOff = 0xFD61;  // its "one page per side" parameter

const DeviceDescription* Desc() { return GetDeviceDescription(); }
// False as well when no device description is loaded. The N-up table then comes without its poster
// rows: on the sample model the list holds 1 to 5 and 7 to 9, without posters only 1 to 5.
bool PosterModel() { return Desc() && Desc()->Poster; }

// The set follows the pages per side: 2-up on an upright page offers orders 0 and 1, 4-up offers
// the corner orders 4 to 7. Any other set has no rows, so callers must take nullptr.
const OptionRecord* PageLayoutRows(const OEMDEV& d) {
  switch (GetNupStyleSet(&d)) {
    case 0: return FindOptionRows("NupStyle.Horizontal");
    case 1: return FindOptionRows("NupStyle.Vertical");
    case 2: return FindOptionRows("NupStyle.Corner");
    default: return nullptr;
  }
}

LONG RowId(const OptionRecord* row) { return OptionRowHead(row).id; }

// Whether pages share a side (the page-order and border controls apply).
bool NupActive(LONG nup) { return nup != 0 && !IsPosterNup(nup); }

// Rebuilds both lists from the settings, never from what the dialog shows. A choice the rules put
// back therefore disappears from the lists at the next call.
void FillLists(const PopupCtx& c) {
  const OEMDEV& d = *c.oemdev;
  OptionCombo_Fill(c.dialog, ctl::kNupList,
                   reinterpret_cast<const OptionRecord*>(GetNupOptionTable(c.page, !PosterModel())));
  OptionCombo_SelectId(c.dialog, ctl::kNupList, d.nNup);
  // PageLayoutRows may give nullptr and then no fill follows; without this reset the orders of the
  // previous N-up choice would stay in the list.
  ComboResetContent(c.dialog, ctl::kStylePageLayoutList);
  if (const OptionRecord* rows = PageLayoutRows(d)) OptionCombo_Fill(c.dialog, ctl::kStylePageLayoutList, rows);
  OptionCombo_SelectId(c.dialog, ctl::kStylePageLayoutList, d.nPageLayout);
}

// Runs once, from OnInit, because the border types do not depend on any other choice. Later
// changes only move the selection, in ShowChecks.
void FillBorderList(const PopupCtx& c) {
  ComboResetContent(c.dialog, ctl::kStyleBorderList);
  // The border types are the frame (1) and the line (2); the table's "no
  // border" row is the check box's job.
  for (const OptionRecord* row = FindOptionRows("BorderLine"); row && OptionRowHead(row).keyword[0];
       row = NextOptionRowOf(row))
    if (RowId(row) == 1 || RowId(row) == 2) OptionCombo_AddRow(c.dialog, ctl::kStyleBorderList, row);
  OptionCombo_SelectId(c.dialog, ctl::kStyleBorderList, c.oemdev->bPageBorder);
}

// The lists are refilled first because the page orders on offer depend on nNup. With 4-up the four
// order and border controls show and Paste Border hides; with a poster code such as 7, or with 0,
// it is the other way round.
void ApplyVisibility(const PopupCtx& c) {
  FillLists(c);
  const bool nup = NupActive(c.oemdev->nNup);
  for (int id : {ctl::kStylePageLayoutLabel, ctl::kStylePageLayoutList, ctl::kStyleBorderCheck, ctl::kStyleBorderList})
    ShowDlgItem(c.dialog, id, nup);
  ShowDlgItem(c.dialog, ctl::kStylePasteBorder, !nup);
  if (nup) EnableDlgItem(c.dialog, ctl::kStyleBorderList, c.oemdev->bNupBorder_ui == 1);
  // Must stay after the enabling above, which looks only at the border setting and could otherwise
  // leave the border list usable on a sheet that may not be edited.
  PopupKit_ReadOnly(c, {ctl::kPreviewPane, ctl::kStyleNupLabel, ctl::kNupList, ctl::kStylePasteBorder,
                        ctl::kStylePageLayoutLabel, ctl::kStylePageLayoutList, ctl::kStyleBorderCheck,
                        ctl::kStyleBorderList, ctl::kDefaultButton});
}

// Covers the controls FillLists leaves alone, the two check boxes and the border selection. Call
// it whenever their settings change other than by the user's click.
void ShowChecks(const PopupCtx& c) {
  PageKit_SetCheck(c.dialog, ctl::kStyleBorderCheck, c.oemdev->bNupBorder_ui != 0);
  PageKit_SetCheck(c.dialog, ctl::kStylePasteBorder, c.oemdev->nPosterMarginLine != 0);
  OptionCombo_SelectId(c.dialog, ctl::kStyleBorderList, c.oemdev->bPageBorder);
}

// Every handler ends here, after a refused change too: the lists are selected again from the
// settings and the whole dialog, with its preview, is repainted.
void Refresh(const PopupCtx& c) {
  DispHintControl(c.dialog, c.page, kTemplate);
  ApplyVisibility(c);
  InvalidateWindow(c.dialog);
}

// The page order is normalised before the lists are filled, so that the stored order is among the
// rows offered. Example: 4-up stored with order 0, a 2-up order, gets another order before the
// corner rows 4 to 7 are listed.
BOOL OnInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  PopupKit_MakeTooltip(dialog);
  if (!c.oemdev) return TRUE;
  FillBorderList(c);
  Sheet_NormPageLayout(c.page);
  FillLists(c);
  ShowChecks(c);
  ApplyVisibility(c);
  // The save area takes the page order as normalised here, so Cancel keeps
  // the normalisation the opening made.
  PopupKit_Save(c);
  InvalidateWindow(dialog);
  return TRUE;
}

// The common UI of a plug-in host shows its own N-up item: it follows the
// choice the settings hold (the row's parameter, or "one page" without N-up).
void SyncHostNup(const PopupCtx& c) {
  // A sheet with its own property sheet data has no host item to follow.
  if (Sheet_IsPropSheetData(c.page)) return;
  WORD parameter = 0;
  // An empty keyword ends the table. If no row has the id nNup, the parameter stays 0.
  for (const NupOptionRow* row = GetNupOptionTable(c.page, !PosterModel()); row && row->head.keyword[0]; ++row)
    if (row->head.id == c.oemdev->nNup) parameter = row->parameter;
  Sheet_SelectOptItemParam(c.page, kNupPubId, c.oemdev->bNup ? parameter : kNupItemOff);
}

// Writes the new choice with everything derived from it, lets the rules judge the result, and
// tidies the dependent settings only if the choice stood.
void OnNup(const PopupCtx& c, int, WORD) {
  const OptionRecord* row = OptionCombo_Selected(c.dialog, ctl::kNupList);
  if (!row) return;
  const BYTE before = c.oemdev->nNup;
  // The preview draws the previous choice while the rules judge the new one.
  SetPaperViewOverride(c.page, PaperView::Nup, true);
  SetPaperViewOverride(c.page, PaperView::PageLayout, true);
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), ctl::kNupList);
  // All three fields are kept before the first write, since a refusal must undo the derived values
  // along with nNup: byPosterPages follows from it (7 gives 2, 4 gives 1) and Sheet_NormPageLayout
  // may change the order.
  change.Keep(OEMDEV_FIELD(nNup)).Keep(OEMDEV_FIELD(nPageLayout)).Keep(OEMDEV_FIELD(byPosterPages));
  c.oemdev->nNup = BYTE(RowId(row));
  c.oemdev->byPosterPages = BYTE(GetPosterPages(c.oemdev));
  SyncHostNup(c);
  Sheet_NormPageLayout(c.page);
  change.Test();
  // The host was already told the new choice above, so after a refusal it has to be told the
  // restored one.
  if (change.Refused()) SyncHostNup(c);
  SetPaperViewOverride(c.page, PaperView::Nup, false);
  SetPaperViewOverride(c.page, PaperView::PageLayout, false);
  // A refusal or picking the same row again leaves nNup as it was, and the settings that depend on
  // it then need no new normalisation.
  if (c.oemdev->nNup != before) {
    Sheet_NormBindingEdge(c.page);
    Sheet_NormPageLayout(c.page);
    Sheet_NormLayoutMode(c.page);
  }
  Refresh(c);
}

// Nothing is derived from the page order, so one field is kept. After a refusal Refresh selects
// the old order again.
void OnPageLayout(const PopupCtx& c, int, WORD) {
  const OptionRecord* row = OptionCombo_Selected(c.dialog, ctl::kStylePageLayoutList);
  if (!row) return;
  SetPaperViewOverride(c.page, PaperView::PageLayout, true);
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), ctl::kStylePageLayoutList);
  change.Keep(OEMDEV_FIELD(nPageLayout));
  c.oemdev->nPageLayout = BYTE(RowId(row));
  change.Test();
  SetPaperViewOverride(c.page, PaperView::PageLayout, false);
  Refresh(c);
}

// Serves three controls, each with a setting of its own; only that setting is kept for undoing. By
// kCommands the default case is the Paste Border check box.
void OnBorder(const PopupCtx& c, int id, WORD) {
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), id);
  switch (id) {
    case ctl::kStyleBorderList: {
      const OptionRecord* row = OptionCombo_Selected(c.dialog, id);
      if (!row) return;
      change.Keep(OEMDEV_FIELD(bPageBorder));
      c.oemdev->bPageBorder = BYTE(RowId(row));
      break;
    }
    case ctl::kStyleBorderCheck:
      change.Keep(OEMDEV_FIELD(bNupBorder_ui));
      c.oemdev->bNupBorder_ui = PageKit_Checked(c.dialog, id) ? 1 : 0;
      break;
    default:
      change.Keep(OEMDEV_FIELD(nPosterMarginLine));
      c.oemdev->nPosterMarginLine = PageKit_Checked(c.dialog, id) ? 1 : 0;
      break;
  }
  change.Test();
  // Refresh reselects the N-up and order lists only, so the check boxes and the border list must
  // be put back here.
  if (change.Refused()) ShowChecks(c);
  Refresh(c);
}

// Writes the defaults straight into the settings and runs the rules once over the finished set,
// instead of testing each field. Without default settings only the focus moves.
void OnDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page);
  if (!def) return;
  c.oemdev->nNup = def->nNup;
  c.oemdev->byPosterPages = BYTE(GetPosterPages(c.oemdev));
  Sheet_NormBindingEdge(c.page);
  // Comes after nNup, because the normalisation that follows fits the order to the pages per side
  // now set.
  c.oemdev->nPageLayout = def->nPageLayout;
  Sheet_NormPageLayout(c.page);
  c.oemdev->nPosterMarginLine = def->nPosterMarginLine;
  c.oemdev->bNupBorder_ui = def->bNupBorder_ui;
  c.oemdev->bPageBorder = def->bPageBorder;
  FillLists(c);
  ShowChecks(c);
  DoConstraints(0, c.dialog, PopupKit_Tooltip(c.dialog), 0, -1, 0);
  Refresh(c);
}

// OK keeps the dialog open on a list without a choice, with the focus there.
bool TakeChoices(const PopupCtx& c) {
  // Reads the choices back from the controls. Only the visible group is stored: with a poster the
  // page order and border settings keep their values, with N-up the paste border does.
  const OptionRecord* nup = OptionCombo_Selected(c.dialog, ctl::kNupList);
  if (!nup) {
    SetDlgFocus(c.dialog, ctl::kNupList);
    return false;
  }
  c.oemdev->nNup = BYTE(RowId(nup));
  c.oemdev->byPosterPages = BYTE(GetPosterPages(c.oemdev));
  if (NupActive(c.oemdev->nNup)) {
    const OptionRecord* layout = OptionCombo_Selected(c.dialog, ctl::kStylePageLayoutList);
    if (!layout) {
      SetDlgFocus(c.dialog, ctl::kStylePageLayoutList);
      return false;
    }
    const OptionRecord* border = OptionCombo_Selected(c.dialog, ctl::kStyleBorderList);
    if (!border) {
      SetDlgFocus(c.dialog, ctl::kStyleBorderList);
      return false;
    }
    // Written only once both lists are known to have a choice, so a refused OK never stores an
    // order without its border type.
    c.oemdev->nPageLayout = BYTE(RowId(layout));
    c.oemdev->bPageBorder = BYTE(RowId(border));
    c.oemdev->bNupBorder_ui = PageKit_Checked(c.dialog, ctl::kStyleBorderCheck) ? 1 : 0;
  } else {
    c.oemdev->nPosterMarginLine = PageKit_Checked(c.dialog, ctl::kStylePasteBorder) ? 1 : 0;
  }
  return true;
}

// A refused OK answers 1.
bool OnOk(const PopupCtx& c) {
  if (TakeChoices(c)) return true;
  // A dialog procedure hands its answer to a message back through DWLP_MSGRESULT; the false below
  // keeps the dialog open.
  SetWindowLongPtrW(c.dialog, DWLP_MSGRESULT, 1);
  return false;
}

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  const OEMDEV& d = *c.oemdev;
  const OptionRecord* row = PopupKit_ItemRow(item);
  // An item without a row gets -1, which the order strip answers with its row 0.
  const LONG id = row ? RowId(row) : -1;
  const bool portrait = d.nOrientation == DMORIENT_PORTRAIT;
  switch (int(item->CtlID)) {
    case ctl::kPreviewPane: {
      UIWorkArea* work = Sheet_GetWorkArea(c.page);
      const DWORD view = work ? work->bPrinterView : 0;
      // The printer view flag belongs to the sheet's shared work area. It is cleared just for this
      // drawing and put back right after, so the popup's preview ignores it and the page's own
      // view does not change.
      if (work) work->bPrinterView = 0;
      DrawPreviewPane(kTemplate, c.dialog, item->hDC, &item->rcItem, c.page, 0);
      if (work) work->bPrinterView = view;
      return TRUE;
    }
    case ctl::kNupList:
      return PopupKit_DrawPictureRow(item, 6050, 6051, NupPictureRow(id, portrait, PosterModel()));
    case ctl::kStylePageLayoutList:
      // Example: order 5 with 4-up (code 2) on an upright page draws row 8; on a turned page the
      // same choice draws row 9.
      return PopupKit_DrawPictureRow(item, 5191, 5190, StylePageLayoutPictureRow(id, d.nNup, portrait));
    case ctl::kStyleBorderList: {
      // The border strip goes by the sheet as printed, which may differ from the page orientation
      // used for the other two lists. Border type 2 on a sheet that is not upright draws row 3.
      const bool sheetPortrait = GetPrintedSheetOrientationNoLayout(Desc(), d.nOrientation, &d) == 1;
      return PopupKit_DrawPictureRow(item, 1008, 1007, StyleBorderPictureRow(id, sheetPortrait));
    }
    case ctl::kStyleNupStopIcon:
    case ctl::kStylePageLayoutStopIcon:
      ReqDrawStopInfoIconExp(c.dialog, item->CtlID, item);
      return TRUE;
  }
  return FALSE;
}

BOOL OnMeasureItem(MEASUREITEMSTRUCT* item) {
  return PopupKit_MeasureItem(reinterpret_cast<LPARAM>(item),
                              {ctl::kNupList, ctl::kStylePageLayoutList, ctl::kStyleBorderList}, 32);
}

// CBN_SELENDOK arrives when the user settles on an item, not while moving through the open list,
// so the rules run once per choice. The empty entry ends the table.
const PopupCommand kCommands[] = {
    {ctl::kNupList, CBN_SELENDOK, OnNup},
    {ctl::kStylePageLayoutList, CBN_SELENDOK, OnPageLayout},
    {ctl::kStyleBorderList, CBN_SELENDOK, OnBorder},
    {ctl::kStyleBorderCheck, BN_CLICKED, OnBorder},
    {ctl::kStylePasteBorder, BN_CLICKED, OnBorder},
    {},
};

// Help with the text-clipping test armed: the labels, the buttons and the
// items of the three lists beside their pictures.
constexpr int kClipStatics[] = {ctl::kStyleNupLabel, ctl::kStylePageLayoutLabel};
constexpr int kClipButtons[] = {IDOK, IDCANCEL, ctl::kDefaultButton, ctl::kHelpButton};
constexpr int kClipChecks[] = {ctl::kStyleBorderCheck, ctl::kStylePasteBorder};
constexpr ClipTestCombo kClipCombos[] = {{ctl::kNupList, u"Nup Combo", ClipComboRoom::BasePlus32},
                                         {ctl::kStylePageLayoutList, u"NupStyle Combo", ClipComboRoom::BasePlus32},
                                         {ctl::kStyleBorderList, u"BorderLine Combo", ClipComboRoom::BasePlus32}};
constexpr ClipTestPage kClipTest{.banner = u"Combination Details Dialog",
                                 .statics = kClipStatics,
                                 .buttons = kClipButtons,
                                 .checks = kClipChecks,
                                 .combos = kClipCombos};

// Default, OK and the drawing go through their own members, so kCommands holds only the setting
// controls.
const PopupDef kDef{
    .dialogId = kTemplate,
    .dispTable = "Dlg_SetNupStyle",
    .dropDowns = true,
    .helpContext = kHelpContext,
    .helpButton = IDHELP,
    .clipTest = &kClipTest,
    .init = OnInit,
    .commands = kCommands,
    .defaults = OnDefault,
    .ok = OnOk,
    .drawItem = OnDrawItem,
    .measureItem = OnMeasureItem,
};

}  // namespace

// No state is kept in this procedure or its handlers between messages; it lives in the settings,
// the sheet and the dialog that PopupCtx leads to.
INT_PTR Prc_StyleSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

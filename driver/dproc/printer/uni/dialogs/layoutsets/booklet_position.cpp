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
#include "sheetui/popupkit/popup_kit.h"
#include "sheetui/preview/preview.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/normalize/normalize.h"
#include "stores/sheet/sheet.h"
#include "uikit/uictl/uictl.h"

namespace {

HWND LayoutTooltip(const PopupCtx& c) { return PageState_Tooltip(c.page, tpl::kLayout); }

INT_PTR Help(HWND dialog, DWORD context) {
  ShowHelp(dialog, HELP_CONTEXT, context);
  return TRUE;
}

// ---- Booklet Setting ------------------------------------------------------------------------------
constexpr WORD kBooklet = tpl::kBooklet;

const OptionRecord* DirectionRows(const OEMDEV& d) {
  const LocalizedTable* t = FindLocalizedTable(d.nOrientation == 1 ? "BookletBinding_Port" : "BookletBinding_Land");
  return t && t->kind == TableKind::Options ? reinterpret_cast<const OptionRecord*>(t->rows) : nullptr;
}

void ShowBooklet(const PopupCtx& c) {
  OptionCombo_SelectId(c.dialog, ctl::kBookletDirectionList, c.oemdev->nBookletOrder);
  PageKit_SetCheck(c.dialog, ctl::kBookletBorderCheck, c.oemdev->bBookletBorder != 0);
}

void BookletInit(HWND dialog, LPARAM param) {
  const PopupCtx c = PopupKit_Begin(dialog, kBooklet, param, "Dlg_SetBookletStyle");
  StoreStopIconRectExp(dialog);
  if (!c.oemdev) return;
  OptionCombo_Fill(dialog, ctl::kBookletDirectionList, DirectionRows(*c.oemdev));
  Sheet_NormBookletOrder(c.page);
  ShowBooklet(c);
  PopupKit_Save(c);
  PopupKit_ReadOnly(c, {ctl::kPreviewPane, ctl::kBookletDirectionLabel, ctl::kBookletDirectionList,
                        ctl::kBookletBorderCheck, ctl::kDefaultButton});
}

void BookletChange(const PopupCtx& c, int id) {
  const BYTE order = c.oemdev->nBookletOrder;
  PopupChange change(c, id, LayoutTooltip(c));
  if (id == ctl::kBookletDirectionList) {
    const OptionRecord* row = OptionCombo_Selected(c.dialog, id);
    if (!row) return;
    change.Keep(OEMDEV_FIELD(nBookletOrder));
    c.oemdev->nBookletOrder = BYTE(OptionRowHead(row).id);
    Sheet_NormBookletOrder(c.page);
  } else {
    change.Keep(OEMDEV_FIELD(bBookletBorder));
    c.oemdev->bBookletBorder = PageKit_Checked(c.dialog, id) ? 1 : 0;
  }
  if (!change.Test()) ShowBooklet(c);
  DispHintControl(c.dialog, c.page, kBooklet);
  if (c.oemdev->nBookletOrder != order) {
    Sheet_NormBookletOrder(c.page);
    ShowBooklet(c);
  }
  InvalidateRect(c.dialog, nullptr, FALSE);
}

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
  InvalidateRect(c.dialog, nullptr, FALSE);
}

void DrawPane(const PopupCtx& c, int dialogId, const DRAWITEMSTRUCT* item) {
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  const DWORD view = work ? work->bPrinterView : 0;
  if (work) work->bPrinterView = 0;
  DrawPreviewPane(dialogId, c.dialog, item->hDC, &item->rcItem, c.page, 0);
  if (work) work->bPrinterView = view;
}

BOOL BookletDraw(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  switch (int(item->CtlID)) {
    case ctl::kPreviewPane: DrawPane(c, tpl::kLayout, item); return TRUE;
    case ctl::kBookletDirectionList: return PopupKit_DrawPictureRow(item, 6050, 6051, 0);
    case ctl::kBookletStopIcon: ReqDrawStopInfoIconExp(c.dialog, item->CtlID, item); return TRUE;
  }
  return FALSE;
}

// ---- Print Position -------------------------------------------------------------------------------
constexpr WORD kPosition = tpl::kPrintPosition;
constexpr int kRadios[3] = {ctl::kPositionTopEdge, ctl::kPositionCenter, ctl::kPositionBackEdge};

void ShowRadios(const PopupCtx& c) {
  for (int i = 0; i < 3; ++i) PageKit_SetCheck(c.dialog, kRadios[i], c.oemdev->nPrintPosition == i);
}

// The checked radio's position; -1 when none is checked.
int CheckedPosition(HWND dialog) {
  for (int i = 0; i < 3; ++i)
    if (PageKit_Checked(dialog, kRadios[i])) return i;
  return -1;
}

void PositionInit(HWND dialog, LPARAM param) {
  const PopupCtx c = PopupKit_Begin(dialog, kPosition, param, "Dlg_PrintPosition");
  StoreStopIconRectExp(dialog);
  if (!c.oemdev) return;
  DoConstraints(0, dialog, LayoutTooltip(c), 0, -1, 0);
  DispHintControl(dialog, c.page, kPosition);
  PopupKit_Save(c);
  ShowRadios(c);
  PopupKit_ReadOnly(c, {ctl::kPositionTopEdge, ctl::kPositionCenter, ctl::kPositionBackEdge,
                        ctl::kPositionDirectionLabel, ctl::kDefaultButton});
}

void PositionClick(const PopupCtx& c, int id) {
  const int position = CheckedPosition(c.dialog);
  if (position < 0) return;
  PopupChange change(c, id, LayoutTooltip(c));
  change.Keep(OEMDEV_FIELD(nPrintPosition));
  c.oemdev->nPrintPosition = BYTE(position);
  change.Test();
  DispHintControl(c.dialog, c.page, kPosition);
  ShowRadios(c);
  InvalidateRect(c.dialog, nullptr, FALSE);
}

void PositionDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  if (const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page)) c.oemdev->nPrintPosition = def->nPrintPosition;
  DoConstraints(0, c.dialog, LayoutTooltip(c), 0, -1, 0);
  DispHintControl(c.dialog, c.page, kPosition);
  ShowRadios(c);
  InvalidateRect(c.dialog, nullptr, FALSE);
}

BOOL PositionDraw(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  switch (int(item->CtlID)) {
    case ctl::kPositionPicture: {
      const PicturePair p = PrintPositionPicture(c.oemdev->nPrintPosition);
      if (p.image) DrawCenteredMaskedBitmap(item, p.image, p.mask);
      return TRUE;
    }
    case ctl::kPositionDirectionPicture: DrawCenteredMaskedBitmap(item, 471, 472); return TRUE;
    case ctl::kPositionStopIcon: ReqDrawStopInfoIconExp(c.dialog, item->CtlID, item); return TRUE;
  }
  return FALSE;
}

}  // namespace

INT_PTR Prc_BookletSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (PopupKit_PreProc(kBooklet, dialog, message, wParam, lParam, FALSE, &result)) return result;
  if (message == WM_INITDIALOG) {
    BookletInit(dialog, lParam);
    return TRUE;
  }
  if (message == WM_MEASUREITEM) return PopupKit_MeasureItem(lParam, {ctl::kBookletDirectionList}, 32);
  const PopupCtx c = PopupKit_Ctx(dialog);
  if (!c.oemdev) return FALSE;
  switch (message) {
    case WM_DRAWITEM: return BookletDraw(c, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP: return Help(dialog, 2800);
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          if (const OptionRecord* row = OptionCombo_Selected(dialog, ctl::kBookletDirectionList)) {
            c.oemdev->nBookletOrder = BYTE(OptionRowHead(row).id);
            c.oemdev->bBookletBorder = PageKit_Checked(dialog, ctl::kBookletBorderCheck) ? 1 : 0;
            EndDialog(dialog, IDOK);
          }
          return TRUE;
        case IDCANCEL: PopupKit_Cancel(c); return TRUE;
        case ctl::kDefaultButton: BookletDefault(c); return TRUE;
        case ctl::kBookletDirectionList:
          if (HIWORD(wParam) == CBN_SELENDOK) BookletChange(c, ctl::kBookletDirectionList);
          return TRUE;
        case ctl::kBookletBorderCheck:
          if (HIWORD(wParam) == BN_CLICKED) BookletChange(c, ctl::kBookletBorderCheck);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

INT_PTR Prc_PrintPositionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (PopupKit_PreProc(kPosition, dialog, message, wParam, lParam, FALSE, &result)) return result;
  if (message == WM_INITDIALOG) {
    PositionInit(dialog, lParam);
    return TRUE;
  }
  const PopupCtx c = PopupKit_Ctx(dialog);
  if (!c.oemdev) return FALSE;
  switch (message) {
    case WM_DRAWITEM: return PositionDraw(c, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP: return Help(dialog, 9300);
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      switch (id) {
        case IDOK: {
          const int position = CheckedPosition(dialog);
          if (position >= 0) c.oemdev->nPrintPosition = BYTE(position);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL: PopupKit_Cancel(c); return TRUE;
        case ctl::kDefaultButton: PositionDefault(c); return TRUE;
        case ctl::kPositionTopEdge:
        case ctl::kPositionCenter:
        case ctl::kPositionBackEdge:
          if (HIWORD(wParam) == BN_CLICKED) PositionClick(c, id);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// The short copy-protect editor: the string printed and the background
// pattern, from the lists the Stamp page and the full editors share.
#include <dialog_ids.h>

#include "dialogs/smallsets/small_sets.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_kit.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr WORD kTemplate = tpl::kCopyProtectShort;
constexpr DWORD kHelpContext = 4700;

void Show(const PopupCtx& c) {
  CopyProtect_SelectString(c.dialog, c.page);
  CopyProtect_SelectPattern(c.dialog, c.page);
}

void OnInit(HWND dialog, LPARAM param) {
  const PopupCtx c = PopupKit_Begin(dialog, kTemplate, param, "Dlg_CopyProtect");
  StoreStopIconRectExp(dialog);
  if (!c.oemdev) return;
  PopupKit_Save(c);
  CopyProtect_FillStringCombo(dialog);
  CopyProtect_FillPatternCombo(dialog);
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  DispHintControl(dialog, c.page, kTemplate);
  Show(c);
  PopupKit_ReadOnly(c, {ctl::kCopyProtectString, ctl::kCopyProtectPatternLabel, ctl::kCopyProtectPattern,
                        ctl::kDefaultButton});
}

void OnString(const PopupCtx& c) {
  PopupChange change(c, ctl::kCopyProtectString, nullptr);
  change.Keep(OEMDEV_FIELD(nStampType)).Keep(OEMDEV_FIELD(nFixedStamp)).Keep(OEMDEV_FIELD(nRecordStamp));
  if (!CopyProtect_ReadString(c.dialog, c.page)) return;
  if (!change.Test()) Show(c);
}

void OnPattern(const PopupCtx& c) {
  PopupChange change(c, ctl::kCopyProtectPattern, nullptr);
  change.Keep(OEMDEV_FIELD(nBackPattern));
  if (!CopyProtect_ReadPattern(c.dialog, c.page)) return;
  if (!change.Test()) Show(c);
}

void OnDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page);
  if (!def) return;
  c.oemdev->nStampType = def->nStampType;
  c.oemdev->nFixedStamp = def->nFixedStamp;
  c.oemdev->nRecordStamp = def->nRecordStamp;
  c.oemdev->nBackPattern = def->nBackPattern;
  Show(c);
  DoConstraints(0, c.dialog, nullptr, 0, -1, 0);
  DispHintControl(c.dialog, c.page, kTemplate);
}

BOOL OnDrawItem(const DRAWITEMSTRUCT* item) {
  if (item->CtlID != UINT(ctl::kCopyProtectString) && item->CtlID != UINT(ctl::kCopyProtectPattern)) return FALSE;
  DrawItemBackground(item, 0);
  WCHAR text[64] = {};
  if (item->itemID != UINT(-1) && item->itemData && item->itemData != ULONG_PTR(CB_ERR) &&
      CopyProtectRowText(reinterpret_cast<const CopyProtectRow*>(item->itemData), text, 64))
    DrawIconListItem(item, 0, text);
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
  return TRUE;
}

}  // namespace

INT_PTR Prc_CopyProtectShortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR result = 0;
  if (PopupKit_PreProc(kTemplate, dialog, message, wParam, lParam, TRUE, &result)) return result;
  if (message == WM_INITDIALOG) {
    OnInit(dialog, lParam);
    return TRUE;
  }
  if (message == WM_MEASUREITEM)
    return PopupKit_MeasureItem(lParam, {ctl::kCopyProtectString, ctl::kCopyProtectPattern}, 16);
  const PopupCtx c = PopupKit_Ctx(dialog);
  if (!c.oemdev) return FALSE;
  switch (message) {
    case WM_DRAWITEM: return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    case WM_HELP: ShowHelp(dialog, HELP_CONTEXT, kHelpContext); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          CopyProtect_ReadString(dialog, c.page);
          CopyProtect_ReadPattern(dialog, c.page);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: PopupKit_Cancel(c); return TRUE;
        case ctl::kHelpButton: ShowHelp(dialog, HELP_CONTEXT, kHelpContext); return TRUE;
        case ctl::kDefaultButton: OnDefault(c); return TRUE;
        case ctl::kCopyProtectString:
          if (HIWORD(wParam) == CBN_SELENDOK) OnString(c);
          return TRUE;
        case ctl::kCopyProtectPattern:
          if (HIWORD(wParam) == CBN_SELENDOK) OnPattern(c);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// The short copy-protect editor: the string printed and the background
// pattern, from the lists the Stamp page and the full editors share.
#include <dialog_ids.h>

#include "dialogs/smallsets/small_sets.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/sheet/sheet.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

// Two owner-drawn lists edit the copy-protect part of the working settings, with the CopyProtect_
// helpers moving values between the lists and c.oemdev. Each pick is written at once and tested
// against the rules, and a refused one makes both lists show the settings again. OK reads both
// lists a last time.
constexpr WORD kTemplate = tpl::kCopyProtectShort;
constexpr DWORD kHelpContext = 4700;

void Show(const PopupCtx& c) {
  CopyProtect_SelectString(c.dialog, c.page);
  CopyProtect_SelectPattern(c.dialog, c.page);
}

BOOL OnInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  StoreStopIconRectExp(dialog);
  if (!c.oemdev) return TRUE;
  PopupKit_Save(c);
  // The lists are filled before Show, which needs rows to select from.
  CopyProtect_FillStringCombo(dialog);
  CopyProtect_FillPatternCombo(dialog);
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  DispHintControl(dialog, c.page, kTemplate);
  Show(c);
  PopupKit_ReadOnly(c, {ctl::kCopyProtectString, ctl::kCopyProtectPatternLabel, ctl::kCopyProtectPattern,
                        ctl::kDefaultButton});
  return TRUE;
}

void OnString(const PopupCtx& c, int, WORD) {
  SettingChange change(c.oemdev, c.dialog, nullptr, ctl::kCopyProtectString);
  // The chosen string is held in three fields, the same three that OnDefault copies. All are named
  // before CopyProtect_ReadString runs, since it may change them.
  change.Keep(OEMDEV_FIELD(nStampType)).Keep(OEMDEV_FIELD(nFixedStamp)).Keep(OEMDEV_FIELD(nRecordStamp));
  // When no string can be read, the handler leaves before the rules are run.
  if (!CopyProtect_ReadString(c.dialog, c.page)) return;
  change.Test();
  if (change.Refused()) Show(c);
}

void OnPattern(const PopupCtx& c, int, WORD) {
  SettingChange change(c.oemdev, c.dialog, nullptr, ctl::kCopyProtectPattern);
  change.Keep(OEMDEV_FIELD(nBackPattern));
  if (!CopyProtect_ReadPattern(c.dialog, c.page)) return;
  change.Test();
  if (change.Refused()) Show(c);
}

void OnDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page);
  // Without default settings both choices stay as they are.
  if (!def) return;
  c.oemdev->nStampType = def->nStampType;
  c.oemdev->nFixedStamp = def->nFixedStamp;
  c.oemdev->nRecordStamp = def->nRecordStamp;
  c.oemdev->nBackPattern = def->nBackPattern;
  Show(c);
  DoConstraints(0, c.dialog, nullptr, 0, -1, 0);
  DispHintControl(c.dialog, c.page, kTemplate);
}

BOOL OnDrawItem(const PopupCtx&, const DRAWITEMSTRUCT* item) {
  if (item->CtlID != UINT(ctl::kCopyProtectString) && item->CtlID != UINT(ctl::kCopyProtectPattern)) return FALSE;
  DrawItemBackground(item, 0);
  // The buffer starts empty, and the text is drawn only if CopyProtectRowText succeeds.
  WCHAR text[64] = {};
  // Windows passes item -1 when there is no item to draw, as in an empty list. The item data is
  // cast to a row pointer, so zero and CB_ERR are ruled out first; the background is painted in
  // every case.
  if (item->itemID != UINT(-1) && item->itemData && item->itemData != ULONG_PTR(CB_ERR) &&
      CopyProtectRowText(reinterpret_cast<const CopyProtectRow*>(item->itemData), text, 64))
    DrawIconListItem(item, 0, text);
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
  return TRUE;
}

BOOL OnMeasureItem(MEASUREITEMSTRUCT* item) {
  return PopupKit_MeasureItem(reinterpret_cast<LPARAM>(item), {ctl::kCopyProtectString, ctl::kCopyProtectPattern}, 16);
}

bool OnOk(const PopupCtx& c) {
  // The results are ignored on purpose of the flow: OK closes the dialog even when a list has
  // nothing selected.
  CopyProtect_ReadString(c.dialog, c.page);
  CopyProtect_ReadPattern(c.dialog, c.page);
  return true;
}

const PopupCommand kCommands[] = {
    {ctl::kCopyProtectString, CBN_SELENDOK, OnString},
    {ctl::kCopyProtectPattern, CBN_SELENDOK, OnPattern},
    {},
};

const PopupDef kDef{
    .dialogId = kTemplate,
    .dispTable = "Dlg_CopyProtect",
    .dropDowns = true,
    .helpContext = kHelpContext,
    .helpButton = ctl::kHelpButton,
    .init = OnInit,
    .commands = kCommands,
    .defaults = OnDefault,
    .ok = OnOk,
    .drawItem = OnDrawItem,
    .measureItem = OnMeasureItem,
};

}  // namespace

INT_PTR Prc_CopyProtectShortDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

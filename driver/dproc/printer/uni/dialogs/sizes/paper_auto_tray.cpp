// Paper Settings - auto tray: the paper type, basis weight, colour and holes
// the automatic tray looks for (the document's record of the automatic tray).
#include <dialog_ids.h>

#include "dialogs/sizes/media_fields.h"
#include "dialogs/sizes/size_common.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/medialist/media_list_view.h"
#include "sheetui/pagekit/option_combo.h"
#include "stores/sheet/sheet.h"

namespace {

using sizedlg::kMediaFields;
using sizedlg::MediaField;
using sizedlg::MediaValue;
using sizedlg::SetMediaValue;

constexpr WORD kTemplate = tpl::kPaperAutoTray;
constexpr ULONG_PTR kHelpContext = 1560;

BOOL OnInit(const PopupCtx& popup) {
  PopupCtx c;
  if (!sizedlg::Open(popup, false, &c)) return TRUE;
  const HWND dialog = c.dialog;
  // The rules judge the automatic tray's record while this dialog is open,
  // whichever tray the document uses.
  SetConstraintMediaBinding(dialog, MEDIA_BINDING_AUTO_TRAY);
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  sizedlg::Hints(c, kTemplate);
  sizedlg::FillMediaCombos(dialog);
  // What the device holds in each tray, read-only beside the choice: the
  // answer of the sheet's opening when there is one, else the installed
  // options as stored.
  MediaTypeList_TakeAcquiredTrays(c.page);
  MediaTypeList_SetupColumns(dialog, ctl::kDevMediaList);
  MediaTypeList_Fill(dialog, c.page, ctl::kDevMediaList);
  sizedlg::ShowMediaCombos(dialog, &c.oemdev->PTInfoAuto);
  sizedlg::MediaCombosReadOnly(dialog, c.page);
  return TRUE;
}

void OnCombo(const PopupCtx& c, sizedlg::Edits&, int id, WORD) {
  const MediaField& x = *sizedlg::FindMediaField(id);
  const OptionRecord* chosen = OptionCombo_Selected(c.dialog, x.combo);
  if (!chosen) return;
  PTInfo& row = c.oemdev->PTInfoAuto;
  const LONG old = MediaValue(row, x.column);
  SettingChange change(c.oemdev, c.dialog, PopupKit_Tooltip(c.dialog), x.combo);
  change.Keep(sizedlg::MediaFieldOf(*c.oemdev, row, x.column));
  // The rules may carry a media type over to the document's own type.
  if (x.column == kMediaType) change.Keep(OEMDEV_FIELD(nMediaType));
  SetMediaValue(row, x.column, chosen->id);
  change.Test();
  if (change.Refused()) OptionCombo_SelectId(c.dialog, x.combo, old);
  sizedlg::Hints(c, kTemplate);
}

void OnDefault(const PopupCtx& c, sizedlg::Edits&) {
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page);
  if (!def) return;
  for (const MediaField& x : kMediaFields)
    SetMediaValue(c.oemdev->PTInfoAuto, x.column, MediaValue(def->PTInfoAuto, x.column));
  sizedlg::ShowMediaCombos(c.dialog, &c.oemdev->PTInfoAuto);
}

bool OnOk(const PopupCtx&, sizedlg::Edits&) { return true; }

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  PopupCtx sheet;
  if (!sizedlg::Of(c, &sheet)) return FALSE;
  return MediaTypeList_DrawItem(item) || sizedlg::MediaCombosDrawMessage(WM_DRAWITEM, reinterpret_cast<LPARAM>(item));
}

// The combos measure their rows once the dialog has its sheet.
BOOL OnMessage(const PopupCtx& c, UINT message, WPARAM, LPARAM lParam, INT_PTR* result) {
  PopupCtx sheet;
  if (message != WM_MEASUREITEM || !sizedlg::Of(c, &sheet)) return FALSE;
  *result = sizedlg::MediaCombosDrawMessage(message, lParam);
  return TRUE;
}

void OnDestroy(const PopupCtx& c) {
  PopupCtx sheet;
  if (sizedlg::Of(c, &sheet)) SetConstraintMediaBinding(c.dialog, MEDIA_BINDING_TRAY_IN_USE);
}

const PopupCommand kCommands[] = {
    {ctl::kMediaType, CBN_SELENDOK, sizedlg::OnSheet<sizedlg::Edits, OnCombo>},
    {ctl::kMediaWeight, CBN_SELENDOK, sizedlg::OnSheet<sizedlg::Edits, OnCombo>},
    {ctl::kMediaColor, CBN_SELENDOK, sizedlg::OnSheet<sizedlg::Edits, OnCombo>},
    {ctl::kMediaHole, CBN_SELENDOK, sizedlg::OnSheet<sizedlg::Edits, OnCombo>},
    {},
};

const PopupDef kDef = sizedlg::SizePopup<sizedlg::Edits, OnDefault, OnOk>({
    .dialogId = kTemplate,
    .dispTable = "Dlg_MediaTypeAuto",
    .dropDowns = true,
    .helpContext = kHelpContext,
    .init = OnInit,
    .commands = kCommands,
    .drawItem = OnDrawItem,
    .message = OnMessage,
    .destroy = OnDestroy,
});

}  // namespace

INT_PTR CALLBACK Prc_PaperAutoTrayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

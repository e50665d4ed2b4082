// Paper Settings - auto tray: the paper type, basis weight, colour and holes
// the automatic tray looks for (the document's record of the automatic tray).
#include <dialog_ids.h>

#include "dialogs/sizes/media_fields.h"
#include "dialogs/sizes/size_common.h"
#include "dialogs/sizes/sizes_dialogs.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/medialist/media_list_view.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/popupkit/popup_kit.h"
#include "stores/sheet/sheet.h"

namespace {

using sizedlg::Frame;
using sizedlg::kMediaFields;
using sizedlg::MediaField;
using sizedlg::MediaValue;
using sizedlg::SetMediaValue;

constexpr WORD kTemplate = tpl::kPaperAutoTray;
constexpr ULONG_PTR kHelpContext = 1560;

void OnInit(HWND dialog, LPARAM param) {
  Frame* f = sizedlg::Open(dialog, kTemplate, param, "Dlg_MediaTypeAuto", false);
  if (!f) return;
  // The rules judge the automatic tray's record while this dialog is open,
  // whichever tray the document uses.
  SetConstraintMediaBinding(dialog, MEDIA_BINDING_AUTO_TRAY);
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  sizedlg::Hints(dialog, *f, kTemplate);
  sizedlg::FillMediaCombos(dialog);
  // What the device holds in each tray, read-only beside the choice: the
  // answer of the sheet's opening when there is one, else the installed
  // options as stored.
  MediaTypeList_TakeAcquiredTrays(f->page);
  MediaTypeList_SetupColumns(dialog, ctl::kDevMediaList);
  MediaTypeList_Fill(dialog, f->page, ctl::kDevMediaList);
  sizedlg::ShowMediaCombos(dialog, &f->d->PTInfoAuto);
  sizedlg::MediaCombosReadOnly(dialog, f->page);
}

void OnCombo(HWND dialog, Frame& f, const MediaField& x) {
  const OptionRecord* chosen = OptionCombo_Selected(dialog, x.combo);
  if (!chosen) return;
  PTInfo& row = f.d->PTInfoAuto;
  const LONG old = MediaValue(row, x.column);
  // The rules may carry a media type over to the document's own type.
  const SHORT oldMedia = f.d->nMediaType;
  SetMediaValue(row, x.column, chosen->id);
  if (sizedlg::Refused(dialog, f, x.combo)) {
    SetMediaValue(row, x.column, old);
    if (x.column == kMediaType) f.d->nMediaType = oldMedia;
    OptionCombo_SelectId(dialog, x.combo, old);
  }
  sizedlg::Hints(dialog, f, kTemplate);
}

void OnDefault(HWND dialog, Frame& f) {
  SetFocus(GetDlgItem(dialog, ctl::kDefaultButton));
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(f.page);
  if (!def) return;
  for (const MediaField& x : kMediaFields)
    SetMediaValue(f.d->PTInfoAuto, x.column, MediaValue(def->PTInfoAuto, x.column));
  sizedlg::ShowMediaCombos(dialog, &f.d->PTInfoAuto);
}

}  // namespace

INT_PTR CALLBACK Prc_PaperAutoTrayDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  INT_PTR answer = 0;
  if (PopupKit_PreProc(kTemplate, dialog, message, wParam, lParam, TRUE, &answer)) return answer;
  if (message == WM_INITDIALOG) {
    OnInit(dialog, lParam);
    return TRUE;
  }
  if (sizedlg::CommonMessage(dialog, message, wParam, lParam, kHelpContext, 0)) return TRUE;
  Frame* f = sizedlg::Of(dialog);
  if (!f) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) EndDialog(dialog, IDCANCEL);
    return FALSE;
  }
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        if (id == IDCANCEL) sizedlg::RestoreSaved(*f);
        EndDialog(dialog, id);
        return TRUE;
      }
      if (id == ctl::kDefaultButton) {
        OnDefault(dialog, *f);
        return TRUE;
      }
      for (const MediaField& x : kMediaFields)
        if (id == x.combo && HIWORD(wParam) == CBN_SELENDOK) {
          OnCombo(dialog, *f, x);
          return TRUE;
        }
      return FALSE;
    }
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      if (message == WM_DRAWITEM && MediaTypeList_DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      return sizedlg::MediaCombosDrawMessage(message, lParam);
    case WM_DESTROY:
      SetConstraintMediaBinding(dialog, MEDIA_BINDING_TRAY_IN_USE);
      sizedlg::Close(dialog);
      return FALSE;
    default: return FALSE;
  }
}

/*
 * Fills, shows, disables and draws the media combos by walking kMediaFields, so a field added to
 * that table is handled in each of these steps. The combos are filled first, because
 * ShowMediaCombos can only select among rows already there.
 */
#include "dialogs/sizes/media_fields.h"

#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "state/state.h"
#include "stores/sheet/sheet.h"

namespace sizedlg {

void FillMediaCombos(HWND dialog) {
  const DeviceDescription* desc = GetDeviceDescription();
  for (const MediaField& x : kMediaFields) OptionCombo_Fill(dialog, x.combo, desc ? desc->*x.list : nullptr);
}

void ShowMediaCombos(HWND dialog, const PTInfo* row) {
  const DeviceDescription* desc = GetDeviceDescription();
  for (const MediaField& x : kMediaFields) {
    const bool shown = IsMediaColumnShown(desc, x.column);
    ShowWindow(GetDlgItem(dialog, x.combo), shown ? SW_SHOW : SW_HIDE);
    ShowWindow(GetDlgItem(dialog, x.label), shown ? SW_SHOW : SW_HIDE);
    // A missing record is looked up as -1. When no row matches, the selection is cleared, or the
    // combo would go on showing the previous record's value.
    if (!OptionCombo_SelectId(dialog, x.combo, row ? MediaValue(*row, x.column) : -1))
      SendDlgItemMessageW(dialog, x.combo, CB_SETCURSEL, WPARAM(-1), 0);
  }
}

void MediaCombosReadOnly(HWND dialog, const PROPSHEETPAGEW* page) {
  if (Sheet_IsEditable(page)) return;
  for (const MediaField& x : kMediaFields) {
    EnableWindow(GetDlgItem(dialog, x.combo), FALSE);
    EnableWindow(GetDlgItem(dialog, x.label), FALSE);
  }
}

BOOL MediaCombosDrawMessage(UINT message, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item->CtlType != ODT_COMBOBOX) return FALSE;
    item->itemHeight = 16;
    return TRUE;
  }
  if (message != WM_DRAWITEM) return FALSE;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  // Other owner-drawn controls get FALSE, which leaves their messages to the caller.
  if (item->CtlType != ODT_COMBOBOX) return FALSE;
  DrawIconComboItem(item);
  return TRUE;
}

}  // namespace sizedlg

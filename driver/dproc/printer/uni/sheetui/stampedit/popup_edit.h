// What the Stamp page's editor dialogs share beside the popup kit: the sheet
// context, a copy of the settings of the dialog's own taken when it opens (so
// a dialog opened from another one restores only its own changes; the copy
// lives in the kit's slot, so the dialog runs through RunPopupProc), each
// change a SettingChange of the whole settings block, and Cancel putting the
// whole settings block back.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <span>

#include "model/option_lists.h"
#include "records/oemdev.h"
#include "sheetui/pagekit/page_def.h"
#include "sheetui/popupkit/popup_kit.h"

struct HelpIdPair;

// WM_INITDIALOG: keeps the copy of the settings. The sheet context.
PROPSHEETPAGEW* PopupEdit_Open(HWND dialog);
PROPSHEETPAGEW* PopupEdit_Page(HWND dialog);
OEMDEV* PopupEdit_Settings(HWND dialog);
// Ends the dialog with `result`; IDCANCEL first puts the copy back.
void PopupEdit_End(HWND dialog, INT_PTR result);
// WM_DESTROY: drops the copy.
void PopupEdit_Close(HWND dialog);
// Whether the user may change the sheet's settings.
bool PopupEdit_Editable(HWND dialog);

// Writes a change through `write(OEMDEV&)` and tests it against the rules
// for `control`; a refusal puts the whole settings block back. True when the
// change stands.
template <typename Write>
bool PopupEdit_Change(HWND dialog, int control, Write write) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return false;
  SettingChange change(d, dialog, nullptr, control);
  change.KeepAll();
  write(*d);
  change.Test();
  return !change.Refused();
}
// Default: the listed fields of the sheet's default settings into its
// working settings. False (nothing copied) when the sheet has no defaults.
bool PopupEdit_TakeDefaults(HWND dialog, std::span<const FieldRef> fields);
// The rules over the whole dialog (a refresh).
void PopupEdit_Refresh(HWND dialog);

// The model library's procedure first, then (when `common`) the drop-down
// tips; true when the model library took the message (*result its answer).
bool PopupEdit_Hooks(WORD hookId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool common,
                     INT_PTR* result);
// Enables the control when asked and the rules allow it (dialog `rulesId`).
void PopupEdit_Enable(HWND dialog, WORD rulesId, int control, bool enable);
void PopupEdit_Show(HWND dialog, int control, bool show);
// The focus to the control, when the dialog has it.
void PopupEdit_Focus(HWND dialog, int control);
// Disables every listed control (zero-ended) while the sheet may not be changed.
void PopupEdit_ApplyReadOnly(HWND dialog, const int* controls);
// The Help button, F1 and right clicks.
bool PopupEdit_Help(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, const HelpIdPair* pairs,
                    DWORD context);

// The OK and Cancel of a tab page inside an editor: they belong to the
// editor, and a page that is sent them stays open.
bool PopupEdit_PageStays(const PopupCtx& c);
void PopupEdit_PageIgnores(const PopupCtx& c);

// The `message` slot of a popup whose help is PopupEdit_Help's.
template <const HelpIdPair* Pairs, DWORD Context>
BOOL PopupEdit_HelpMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (!PopupEdit_Help(c.dialog, message, wParam, lParam, Pairs, Context)) return FALSE;
  *result = TRUE;
  return TRUE;
}

// Fills the combo with the table's rows and selects `id` (none when no row has it).
void PopupEdit_FillList(HWND dialog, int combo, const char* table, LONG id);
// The id of the combo's selection; false without one.
bool PopupEdit_ListId(HWND dialog, int combo, LONG* id);
// The number in an edit within [minimum, maximum]; false otherwise.
bool PopupEdit_EditNumber(HWND dialog, int edit, LONG minimum, LONG maximum, LONG* value);
// Cuts the edit's text at its first character that is not a digit (the
// edit's own change notice then comes back with digits only).
void PopupEdit_CutToDigits(HWND dialog, int edit);
// Number of decimal digits of `value` (at least 1).
int DecimalDigits(LONG value);

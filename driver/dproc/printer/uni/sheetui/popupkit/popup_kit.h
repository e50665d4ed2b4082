// What every settings popup of the document pages does the same way: the
// sheet context its parameter names, the model library and the common
// drop-down handling before the dialog's own switch, the copy of the
// settings taken at open and put back on Cancel. A change the rules may
// refuse is a SettingChange, as on the pages.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "model/option_lists.h"
#include "records/oemdev.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/page_def.h"

struct DispStringItem;
struct HelpIdPair;

struct PopupDef;
struct PopupCtx {
  HWND dialog;
  PROPSHEETPAGEW* page;  // the sheet's page context (the popup's parameter)
  OEMDEV* oemdev;        // the sheet's working settings; never null for a sheet
  const PopupDef* def = nullptr;  // the popup's definition (popups RunPopupProc runs)
  LPARAM param = 0;               // the parameter the popup was opened with (DWLP_USER)
};

// The context of a popup RunPopupProc runs: its definition from the kit's
// slot, its parameter from the dialog's user slot (DWLP_USER, where the kit
// puts it at WM_INITDIALOG and where the rules, hints and help find the sheet
// of any window), and for a sheet popup the page and settings the parameter
// names; the empty context before WM_INITDIALOG and for a window the kit
// does not run.
PopupCtx PopupKit_Context(HWND dialog);
// The sheet context the parameter names (a page context), whatever the
// popup's source: for a popup that reads its sheet itself, as it may run
// without one.
PopupCtx PopupKit_SheetOf(const PopupCtx& c);

// The model library first; then, with `dropDowns`, the common drop-down
// handling. TRUE when the library took the message (its answer in *result).
BOOL PopupKit_PreProc(WORD dialogId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, BOOL dropDowns,
                      INT_PTR* result);

// The sheet's save area: the settings as the popup found them. The popup
// also keeps its own copy, so a popup opened over another one (which writes
// the save area again) still cancels to what it found.
void PopupKit_Save(const PopupCtx& c);
// Cancel: the settings from the popup's copy, then the dialog ends with IDCANCEL.
void PopupKit_Cancel(const PopupCtx& c);

// The copy of the settings a popup took when it opened. A copy belongs to its
// dialog, never to the sheet: it lives in the popup's slot and goes with its
// window. Only popups RunPopupProc runs have a slot.
void PopupKit_KeepCopy(HWND dialog, const OEMDEV& settings);
// Puts the dialog's copy back into `settings`; false when it has none.
bool PopupKit_RestoreCopy(HWND dialog, OEMDEV* settings);
void PopupKit_DropCopy(HWND dialog);

// The tooltip window the rules report a popup's refusals to: made once, with
// the places of the dialog's stop icons recorded, and kept in the popup's
// slot. PopupKit_Tooltip is null for a popup that made none.
HWND PopupKit_MakeTooltip(HWND dialog);
HWND PopupKit_Tooltip(HWND dialog);

// The display strings of table `dispTable`, when the model has it.
void PopupKit_ApplyTexts(HWND dialog, const char* dispTable);
// EN_CHANGE filter of a number edit: true when the text held characters other
// than digits (and "-" or "." where allowed); the text is then cut and written
// back, and the change that follows carries the clean text.
bool PopupKit_CutToNumber(HWND dialog, int edit, bool minus, bool point);

// WM_MEASUREITEM of owner-drawn lists: `height` for the listed controls.
// Answered before the dialog's WM_INITDIALOG (lists measure their items as
// they are made), so it needs no context.
BOOL PopupKit_MeasureItem(LPARAM lParam, std::initializer_list<int> controls, UINT height);

// An owner-drawn option row (the item's data): background in the item's
// state, row `row` of the 32-pixel picture strip, the row's name, focus.
BOOL PopupKit_DrawPictureRow(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, int row);
// The option row of an owner-drawn item; none for the empty selection field.
const OptionRecord* PopupKit_ItemRow(const DRAWITEMSTRUCT* item);

// Disables the controls while the sheet may not be edited.
void PopupKit_ReadOnly(const PopupCtx& c, std::initializer_list<int> controls);
// The same over a zero-ended list.
void PopupKit_ReadOnly(HWND dialog, const int* controls);

// A width in tenths of a millimetre typed in an edit with an up-down beside
// it and a range label after them ("mm [1.0...30.0]"), as the binding
// popups show it.
struct TenthsField {
  int edit, spin, label;
  LONG minimum, maximum;  // tenths of a millimetre
};
// The range label's numbers: "mm" and "[%d.%0d...%d.%0d]" of the limits;
// "mm" alone when both limits are 0.
std::u16string TenthsRangeLabel(LONG minimum, LONG maximum);
// Edit limit, spin base and range, label; the edit and spin show `value`.
void TenthsField_Init(HWND dialog, const TenthsField& f, LONG value);
void TenthsField_Show(HWND dialog, const TenthsField& f, LONG value);
// EN_UPDATE: the text cut to a number (digits, a minus, a point), the spin
// following it unless the spin itself wrote the text; TRUE with *value when
// the text is a number in range (an empty or out-of-range text is not taken).
BOOL TenthsField_OnUpdate(const PopupCtx& c, const TenthsField& f, LONG* value);
// UDN_DELTAPOS: the new position, within the range, written into the edit;
// the up-down's own change is refused (the dialog wrote it).
void TenthsField_OnSpin(const PopupCtx& c, const TenthsField& f, const NMHDR* header);
// The value the edit holds, when it is a number in range.
BOOL TenthsField_Read(HWND dialog, const TenthsField& f, LONG* value);

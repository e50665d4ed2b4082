// The controls that show one field of the settings: option lists whose items
// carry their option rows, check boxes, and the field itself read and
// written by its place (the settings block is packed).
#pragma once

#include <vlmplat/windows.h>

#include "sheetui/pagekit/page_def.h"

struct OptionRecord;

// The field's value: a byte unsigned, a 16-bit or 32-bit field signed; 0 for no field.
LONG PageKit_ReadField(const OEMDEV& d, FieldRef field);
// Writes the low bytes of `value` into the field.
void PageKit_WriteField(OEMDEV& d, FieldRef field, LONG value);

bool PageKit_Present(HWND dialog, int id);
// A present check box shows `on`.
void PageKit_SetCheck(HWND dialog, int id, bool on);
bool PageKit_Checked(HWND dialog, int id);

// Every row of the list (up to its empty keyword) as an item whose data is
// the row; `keep` (when given) leaves rows out. Nothing when the combo is absent.
void PageKit_FillOptionCombo(HWND dialog, int combo, const OptionRecord* list,
                             bool (*keep)(const OptionRecord* row, const void* context) = nullptr,
                             const void* context = nullptr);
// The option row of the combo's selection; null without one.
const OptionRecord* PageKit_SelectedRow(HWND dialog, int combo);
// Selects the item whose row has the id, or none (false then).
bool PageKit_SelectId(HWND dialog, int combo, LONG id);

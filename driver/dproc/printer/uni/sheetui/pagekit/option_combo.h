// Combo boxes whose items are option rows (each item's data is its row):
// filling, reading and selecting them by the rows' ids. Rows are read
// through aligned copies of their heads, so packed tables serve as well.
#pragma once

#include <vlmplat/windows.h>

#include "model/option_lists.h"

// The row after `row` in its table (by the row's own size); none at a size of 0.
const OptionRecord* NextOptionRowOf(const OptionRecord* row);
// Adds the row's name with the row as the item's data.
void OptionCombo_AddRow(HWND dialog, int comboId, const OptionRecord* row);
// Empties the combo and adds every row of `list`; nothing when the dialog lacks the combo.
void OptionCombo_Fill(HWND dialog, int comboId, const OptionRecord* list);
// The row of the selection; none without a selection.
const OptionRecord* OptionCombo_Selected(HWND dialog, int comboId);
// Selects the item whose row has the id; no selection (and false) when none has it.
bool OptionCombo_SelectId(HWND dialog, int comboId, LONG id);

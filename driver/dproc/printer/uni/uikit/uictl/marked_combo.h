// Combo rows of lists whose entries the device can register or rename (its
// stored header/footer settings, its authentication servers): an entry the
// device registered shows "*" before its name, so a user tells it from the
// model's own placeholder rows. The item data of each combo item is its row,
// which must outlive the combo; the painter and the item text read the row
// the same way, so what the list shows and what a tooltip or a search by
// text sees never differ.
#pragma once

#include <cstddef>

#include <vlmplat/windows.h>

#include "model/option_lists.h"

// The part of such a row the painter reads. The lists of 145 bytes end with
// the mark; those of 146 bytes carry one byte more after it (present on the
// device), which the painter never reads, so either size can be item data.
#pragma pack(push, 1)
struct MarkedOptionRow {
  OptionRecord head;
  WCHAR displayName[48];  // not ended when all 48 units are used
  BYTE deviceMark;        // non-zero: the device registered this entry
};
#pragma pack(pop)
static_assert(sizeof(MarkedOptionRow) == 145);
static_assert(offsetof(MarkedOptionRow, displayName) == 48);
static_assert(offsetof(MarkedOptionRow, deviceMark) == 144);

// Units of a row's text with its end: the mark and a full name field.
inline constexpr int kMarkedRowTextUnits = 1 + 48 + 1;
// Characters of an unmarked row's name that are shown.
inline constexpr int kUnmarkedNameChars = 47;

// What the row shows: "*" and its display name when the device marked it,
// else its display name cut to 47 characters; cut to `capacity` - 1 units.
// A row without a display name shows its keyword instead. The name is read
// within its field (rows may lie at odd addresses).
void MarkedComboRowText(const void* row, LPWSTR out, int capacity);
// Adds `row` to the combo: its text and, as item data, the row itself.
// Returns the item's index, or CB_ERR/CB_ERRSPACE.
LRESULT ComboAddMarkedRow(HWND dialog, int comboId, const void* row);
// Draws an item of such a combo in the icon-combo style: for item -1 only the
// focus rectangle; else the background and, when the item has a row, the
// row's warning icon when the rules marked it and the row's text; then the
// focus rectangle when the focus changes, or for the focused item while its
// combo has the keyboard focus.
void DrawMarkedIconComboItem(const DRAWITEMSTRUCT* item);

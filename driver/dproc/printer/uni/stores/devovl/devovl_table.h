// What the sheet knows of the device's 100 overlay slots (kept in the work
// area, one 580-byte record per slot), the per-user order in which the
// slots are listed, and the ordering of the slot list's rows.
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>
#include <string>

#include "records/sheet_context.h"

inline constexpr int kDevOvlSlots = 100;
inline constexpr DWORD kDevOvlTextUnits = 48;

#pragma pack(push, 1)
struct DevOvlListRecord {
  DWORD present;  // 1 when the device reported an overlay in this slot
  WCHAR name[kDevOvlTextUnits];
  WCHAR paper[kDevOvlTextUnits];
  WCHAR orientation[kDevOvlTextUnits];
  WCHAR colour[kDevOvlTextUnits];
  WCHAR date[kDevOvlTextUnits];
  WCHAR resolution[kDevOvlTextUnits];
};
#pragma pack(pop)
static_assert(sizeof(DevOvlListRecord) == kDeviceOverlayRowSize);
static_assert(offsetof(DevOvlListRecord, name) == 4);
static_assert(offsetof(DevOvlListRecord, paper) == 100);
static_assert(offsetof(DevOvlListRecord, orientation) == 196);
static_assert(offsetof(DevOvlListRecord, colour) == 292);
static_assert(offsetof(DevOvlListRecord, date) == 388);
static_assert(offsetof(DevOvlListRecord, resolution) == 484);

// The text of `key` in the display table `table` (keys compared ignoring
// case); empty when the key is missing. DevOvl_Text reads the settings
// dialog's table, which holds the texts of the device's keywords.
std::u16string DevOvl_TextIn(const char* table, const char* key);
std::u16string DevOvl_Text(const char* key);
// The display name of slot `number`'s option row; empty outside 1..100.
std::u16string DevOvl_SlotName(LONG number);

// The record of overlay `number`; null outside 1..100 or without a work area.
DevOvlListRecord* DevOvlTable_Record(UIWorkArea* work, LONG number);
const DevOvlListRecord* DevOvlTable_Record(const UIWorkArea* work, LONG number);
// Every slot as not yet asked: its row name and the "unknown" texts.
void DevOvlTable_Reset(UIWorkArea* work);
// The records from a device overlay list of `size` bytes (count, then up to
// 100 records of 184 bytes): slots the device holds get "*" and the name and
// the texts of the keywords, the others the "off" texts. The count is held
// to what the buffer and the 100 slots allow, records with a number outside
// 1..100 are passed over, and every text is read within its field. FALSE
// (table reset) when the buffer is too short for the list.
BOOL DevOvlTable_Fill(UIWorkArea* work, const BYTE* list, size_t size);

// ---- the slot order ------------------------------------------------------------------------------
inline constexpr DWORD kDevOvlOrderBytes = kDevOvlSlots * sizeof(DWORD);

// 1..100 in turn.
void DevOvlOrder_Default(DWORD* numbers);
// Whether the 100 numbers hold each of 1..100 once.
BOOL DevOvlOrder_IsPermutation(const DWORD* numbers);
// The stored order of the sheet's printer (per user, value "Order" of the
// key "DevOvlDevFile" under the printer's key). 1 when a usable order was
// read; otherwise 0 and `numbers` holds 1..100 (a stored value that is not
// 400 bytes of a permutation of 1..100 is never used).
BOOL DevOvlOrder_Load(const PROPSHEETPAGEW* page, DWORD* numbers);
BOOL DevOvlOrder_LoadFor(HANDLE printer, DWORD* numbers);
// Stores the order (the key is created when missing); 0 when it is not a
// permutation of 1..100 or cannot be written.
BOOL DevOvlOrder_Save(const PROPSHEETPAGEW* page, const DWORD* numbers);
BOOL DevOvlOrder_SaveFor(HANDLE printer, const DWORD* numbers);

// ---- the slot list's rows ------------------------------------------------------------------------
inline constexpr int kDevOvlFileColumns = 7;
// A row's texts: number ("%4d"), name, paper, orientation, colour,
// resolution, date.
struct DevOvlFileRow {
  std::u16string text[kDevOvlFileColumns];
};
DevOvlFileRow DevOvlFile_Row(const UIWorkArea* work, LONG number);
// The number in a row's first column: its decimal digits, other characters
// skipped; 0 when it has none.
DWORD DevOvlFile_Number(const std::u16string& text);
// Sort steps: 0 the order the list had at opening, 1 ascending, 2 descending.
// The step after `step` when `column` is clicked with `current` sorted.
int DevOvlFile_NextStep(int current, int step, int column);
// <0, 0, >0 as row `a` goes before, beside or after row `b`. Steps 1 and 2
// compare the column's texts unit by unit (descending negates), equal texts
// go by the number column ascending; step 0 goes by `openingRow` (entry
// n - 1 = the row number n stood at when the list opened).
int DevOvlFile_Compare(const DevOvlFileRow& a, const DevOvlFileRow& b, int column, int step, const DWORD* openingRow);

// The sheet list cache: the lists a document's settings refer to but that
// live outside the OEMDEV (overlay forms, shared and personal watermarks and
// their display order, the ten insert-sheet page lists, the printer-resident
// colour profile caches). While a sheet is open all its pages work on one
// copy held in the sheet's work area: loaded once, written back on apply,
// freed when the pages go away, replaced in parts when favourite settings are
// applied. A null pointer marks a list that is not loaded.
#pragma once

#include <vlmplat/windows.h>

#include "records/watermark.h"

struct InterSheetList;
struct OEMDEV;
struct PROPSHEETPAGEW;

// Form entries handed to SetSheetFormList: 1,040 bytes each; a host form
// file's path (UTF-16) or a device form's ANSI name at 0, ANSI display name
// at 41 and number (s32) at 108.
constexpr DWORD kSheetFormEntrySize = 1040;

// Loads what is not loaded yet and refreshes the per-sheet values; TRUE when
// the printer's fixed-settings record was read whole.
BOOL LoadSheetLists(const PROPSHEETPAGEW* page);
// The sheet's overlay form list (a FormFileList of host form files, or a
// DevFormList of device forms, by the model), loaded when it is not yet;
// NULL when it cannot be. The pages and dialogs change this copy; only the
// sheet's OK (SaveSheetLists) stores it.
void* GetSheetFormList(const PROPSHEETPAGEW* page);
// Writes the loaded lists back; TRUE when every write succeeded (the shared
// watermarks of a user who may not write them aside). Stored watermark
// records the watermark check refuses, which the sheet leaves out of its
// lists, stay in the stored lists where they were.
BOOL SaveSheetLists(const PROPSHEETPAGEW* page);
// Frees the lists and clears their pointers and counts. 0.
BOOL FreeSheetLists(const PROPSHEETPAGEW* page);

void SetSheetFormList(const PROPSHEETPAGEW* page, const BYTE* entries, DWORD count);
void SetSheetSharedWatermarks(const PROPSHEETPAGEW* page, const WatermarkRecord* records, DWORD count);
void SetSheetUserWatermarks(const PROPSHEETPAGEW* page, const WatermarkRecord* records, DWORD count);
void SetSheetWatermarkOrder(const PROPSHEETPAGEW* page, const WatermarkOrderEntry* rows, DWORD count);
// Replaces each of the ten lists whose new pointer is not null by a copy.
void SetSheetInterSheetLists(const PROPSHEETPAGEW* page, InterSheetList* const lists[10]);

// The sheet's watermark lists as loaded (null and 0 where a list is not).
struct SheetWatermarks {
  const WatermarkRecord* shared = nullptr;
  DWORD sharedCount = 0;
  const WatermarkRecord* user = nullptr;
  DWORD userCount = 0;
  const WatermarkOrderEntry* order = nullptr;
  DWORD orderCount = 0;
};
SheetWatermarks GetSheetWatermarks(const PROPSHEETPAGEW* page);
// The first record of the list an order row names (shared or personal) that
// the row matches; null when there is none.
const WatermarkRecord* FindOrderedWatermark(const SheetWatermarks& lists, const WatermarkOrderEntry& row);

// Brings wWmkListPos and WmkInfo of `oemdev` in step with the sheet's lists.
void Sheet_SyncWmkListPos(const PROPSHEETPAGEW* page, OEMDEV* oemdev);
// Replaces the record's font face by "Arial" when no TrueType font of that
// face is installed.
void Wmk_CheckFontFace(WatermarkRecord* record);
// True when the two records show the same name and text: the current
// watermark then counts as that list row's own, whatever else was changed.
bool Wmk_SameTitleAndText(const WatermarkRecord& a, const WatermarkRecord& b);

// The settings summary of a favourite entry: under the Edit dialog's list,
// a tab per document page (control 1915) and a report list (1916) with one
// row per setting of that page that the entry holds and the model offers.
// The rows are produced from the entry's part set, one producer per page,
// into a plain row list the list view shows and tests read.
//
//   LoadShowSettingTable();                  // when the Edit dialog opens
//   InitSummaryTabs(tab); InitSummaryColumns(list);
//   AddSummaryGroup(list, kSummaryLayout, parts);   // on every selection or tab change
//   FreeShowSettingTable();                  // when it closes
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "stores/setfile/easyset_parts.h"

enum SummaryTab : int {
  kSummaryBasic = 1,
  kSummaryLayout = 2,
  kSummaryFinishing = 3,
  kSummaryCoverPage = 4,
  kSummaryWatermarks = 5,
  kSummaryQuality = 6,
  kSummaryOther = 7,
};

// Images of a row's first column (the three-state check-box list).
enum : int { kSummaryNoCheck = 0, kSummaryUnchecked = 1, kSummaryChecked = 2 };
// Item data of a separator row.
constexpr LPARAM kSummarySeparator = 1;

struct SummaryRow {
  std::string key;  // the row's label key, empty for a continuation or separator row
  std::u16string label;
  int indent = 0;
  int image = kSummaryNoCheck;
  std::u16string value1, value2;
  LPARAM data = 0;
};
using SummaryRows = std::vector<SummaryRow>;

// The labels: section "Easy_ShowSetting" of the description beside this
// library, read when the Edit dialog opens and freed when it closes (two
// open dialogs share one table). A key is found without case; an unknown
// key, or no table, gives an empty text.
BOOL LoadShowSettingTable();
void FreeShowSettingTable();
void GetShowSettingText(LPCSTR key, LPWSTR buffer, DWORD capacity);

// The rows of one tab for an entry's part set (read with every restore item).
BOOL EasySet_BuildSummary(int tab, const EasySetParts* parts, SummaryRows* rows);

void InitSummaryTabs(HWND tab);
void InitSummaryColumns(HWND listView);
// Fills the list view with the tab's rows (none without parts), sizes the
// columns to their contents.
BOOL AddSummaryGroup(HWND listView, int tab, const EasySetParts* parts);
// One row at `index`: its label with its indent, check-box image and item
// data, then its value columns.
void AddSummaryRow(HWND listView, SummaryRow& row, int index);
// An empty row at `index` with the separator's item data.
void AddSummaryBlankRow(HWND listView, int index);

// ---- the Edit dialog's summary ------------------------------------------------------------------
struct EasySetRecord;
struct OEMDEV;
struct PROPSHEETPAGEW;
// Sets up the summary's tabs and columns of the Edit dialog and holds the
// summary's label table until EasySet_FreeSummary (only after a 1); 0 when
// there is no summary.
BOOL EasySet_InitSummary(HWND editDialog);
void EasySet_FreeSummary(HWND editDialog);
// Shows the settings `entry` holds (read whole, every restore item) for the
// selected tab; an entry that does not read shows no rows and gives 0.
BOOL EasySet_EditShowSummary(HWND editDialog, const PROPSHEETPAGEW* sheet, const EasySetRecord* entry);
// `entry` read whole (every restore item) over `block`: 1, or 0 when its text
// does not read (what was read before the failure stays in `block`).
BOOL EasySet_ReadWhole(const PROPSHEETPAGEW* sheet, const EasySetRecord* entry, OEMDEV* block);

// The favourites strip every document page carries at its top (combo 1132,
// Save 1133, Edit 1134): one page hook that also owns the life of the
// sheet's favourites list and of its cached lists (loaded when the first page
// opens, saved on apply by the sheet's saving page, freed when the first page
// goes away), and the mark the pages set after each change of a setting.
//
// Applying a picked entry (which runs the constraint engine) and the Save
// and Edit buttons (which open dialogs) belong to the layers above:
// sheetui/favstrip handles them after this hook.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

struct OEMDEV;
struct EasySetList;
struct EasySetRecord;

// byEasySetKind: where the settings came from.
inline constexpr BYTE kEasySetKindDefault = 0;
inline constexpr BYTE kEasySetKindShared = 1;
inline constexpr BYTE kEasySetKindPersonal = 2;
inline constexpr BYTE kEasySetKindUntitled = 3;

// The page hook (window, message, wParam, lParam: the page context on
// WM_INITDIALOG). TRUE when it answered the message itself (DWLP_MSGRESULT
// set): a PSN_APPLY whose lists could not be stored, which the page refuses.
BOOL EasySet_TabStripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// After a user change of a setting: the settings no longer come from an entry
// ("Untitled"). Nothing when the page has no sheet or the sheet no list.
void EasySet_MarkChanged(HWND window, OEMDEV* oemdev);
// The strip on activation: refill, select, buttons.
void EasySet_StripActivate(HWND window, const PROPSHEETPAGEW* page);
// The sheet's favourites list; null before the first page opened it.
EasySetList* EasySet_SheetList(const PROPSHEETPAGEW* page);
// Fills the combo of `strip` with the list's entries (their comments as the
// tips), then "Untitled" when no entry is current, and selects the current
// item.
void EasySet_FillCombo(HWND strip, EasySetList* list);
// Save and Edit of `strip` by the list's state and the sheet's flags.
void EasySet_UpdateButtons(HWND strip, const EasySetList* list);
// The strip whose combo a page's marks go to: My Tab's for a page it hosts.
HWND EasySet_StripWindow(HWND window, const PROPSHEETPAGEW* page);

// Writes an entry into the sheet's settings and lists. The entry is read
// into a copy first: when its text or a key cannot be read the sheet keeps
// its settings and lists and 0 comes back.
BOOL EasySet_ApplyToSheet(const EasySetRecord* record, const PROPSHEETPAGEW* page);
// Reads the entry as the sheet would take it into `out` (EasySet_ReadEntry
// over the sheet's settings and defaults, without the lists); 0 when its
// text or one of its keys cannot be read.
BOOL EasySet_ReadSettings(const PROPSHEETPAGEW* page, const EasySetRecord* record, OEMDEV* out);
// Whether the sheet's settings still equal the entry, both brought into
// their rules.
BOOL EasySet_MatchesSheet(const EasySetRecord* record, const PROPSHEETPAGEW* page);
// Makes the entry the sheet's settings name current; with `reapply` only
// when the settings still equal it, and then applies it again (its lists).
void EasySet_SyncSelection(const PROPSHEETPAGEW* page, EasySetList* list, BOOL reapply);
// The same without applying anything again: only which entry is current.
void EasySet_Resync(EasySetList* list, const PROPSHEETPAGEW* page);
// The normalisation passes, the watermark position and the list positions.
void EasySet_BringIntoRules(const PROPSHEETPAGEW* page, OEMDEV* block);
void EasySet_ClampListPositions(const PROPSHEETPAGEW* page, OEMDEV* block);

// The favourites strip every document page carries at its top (combo 1132,
// Save 1133, Edit 1134): one page hook that also owns the life of the
// sheet's favourites list and of its cached lists (loaded when the first page
// opens, saved on apply by the sheet's saving page, freed when the first page
// goes away), and the mark the pages set after each change of a setting.
//
// Filling and picking in the combo, Save and Edit are the strip's own
// business and come with the favourites dialogs; the seam is
// EasySet_StripActivate and the combo's commands, which do nothing more yet.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

struct OEMDEV;

// byEasySetKind: where the settings came from.
inline constexpr BYTE kEasySetKindDefault = 0;
inline constexpr BYTE kEasySetKindShared = 1;
inline constexpr BYTE kEasySetKindPersonal = 2;
inline constexpr BYTE kEasySetKindUntitled = 3;

// The page hook (window, message, wParam, lParam: the page context on
// WM_INITDIALOG). Its result means nothing.
void EasySet_TabStripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// After a user change of a setting: the settings no longer come from an entry
// ("Untitled"). Nothing when the page has no sheet or the sheet no list.
void EasySet_MarkChanged(HWND window, OEMDEV* oemdev);
// The strip on activation: refill, select, buttons (with the favourites dialogs).
void EasySet_StripActivate(HWND window, const PROPSHEETPAGEW* page);

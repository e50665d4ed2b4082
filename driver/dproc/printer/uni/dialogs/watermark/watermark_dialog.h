// Watermark Setting (template 111): the sheet's shared and personal
// watermarks in their display order, the one being edited, and the preview.
// The dialog works on copies: the sheet's lists change only on OK, and
// Cancel puts the settings back as they were when it opened.
#pragma once

#include <vlmplat/windows.h>

#include "records/watermark.h"

INT_PTR CALLBACK Prc_WatermarkDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// What the enable rules of the dialog decide from.
struct WatermarkListState {
  bool empty;        // the list has no item
  bool mayShare;     // the user may change shared watermarks
  bool current;      // the current item is shared
  bool builtIn;      // ... and is one of the built-in watermarks (it has a key)
  DWORD shared, personal;
  DWORD position;    // the current item
};
struct WatermarkEnables {
  bool editing;      // the editing controls, "Default" included
  bool sharing;
  bool newAdd;
  bool remove;
  bool up, down;
};
WatermarkEnables WatermarkDlgEnables(const WatermarkListState& s);

// The list the dialog edits, and the operations the buttons make on it.
struct WatermarkItem {
  LONG shared;  // 1 shared, 0 personal
  WatermarkRecord record;
};
// The name a watermark stores (its first 31 characters) of `typed`.
void WatermarkStoredName(LPCWSTR typed, WCHAR (&out)[32]);
// Whether `typed` stores as the name of another item than `self`.
bool WatermarkNameTaken(const WatermarkItem* const* items, DWORD count, DWORD self, LPCWSTR typed);
// A new watermark is shared when the user may change shared watermarks and
// fewer than 30 are shared; else personal.
LONG WatermarkNewItemShared(bool mayShare, DWORD shared);
// Splits the items into the work area's three lists (at most 30 shared, 20
// personal, 50 order rows); counts go out.
void WatermarkListsFromItems(const WatermarkItem* const* items, DWORD count, WatermarkRecord* shared,
                             DWORD* sharedCount, WatermarkRecord* personal, DWORD* personalCount,
                             WatermarkOrderEntry* order, DWORD* orderCount);

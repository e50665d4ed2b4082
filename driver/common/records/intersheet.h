// The insert-sheet page lists ("per page settings"): ten lists per user and
// printer, each a head with a name, its page rows and its tab-paper settings.
// The page row is a byte contract (578 bytes, packed): it is stored as
// per-user registry values and travels to the rendering core. The list head
// holds the address of its rows; its 32-bit form is 78 bytes with a 4-byte
// address at byte 38, so the in-memory head below (name, count, pointer, tab
// paper in this order) is larger on a 64-bit machine.
#pragma once

#include <vlmplat/base.h>

#include <cstddef>

constexpr int kInterSheetListCount = 10;

#pragma pack(push, 1)

struct InterSheetTabText {
  WCHAR szText[193];
  LONG nTabPos;
  LONG nOrient;
  LONG nPositionV;
  LONG nPositionH;
  WCHAR szFontName[32];
  LONG nStyle;
  DWORD dwSize;
  LONG nRealTabPos;
  BYTE reserved[4];
};

struct InterSheetPage {
  WCHAR szPageNumber[33];  // "1,3-5": the pages the sheet goes before
  LONG nPrintType;
  LONG nPaperSource;       // tray id; 0x7FFF the job's paper source
  SHORT nStaple;
  SHORT nHolePunch;
  LONG fgStapleEnd;        // 1 on the last row
  LONG fgUseTabPaper;
  InterSheetTabText TabText;
  LONG nIndex;
  WORD wPageCount;
  WORD wInvalid;           // 0 for a valid row
  BYTE reserved[2];
};
static_assert(sizeof(InterSheetPage) == 578);
static_assert(offsetof(InterSheetPage, nPrintType) == 66);
static_assert(offsetof(InterSheetPage, nStaple) == 74);
static_assert(offsetof(InterSheetPage, fgStapleEnd) == 78);
static_assert(offsetof(InterSheetPage, TabText) == 86);
static_assert(offsetof(InterSheetPage, TabText.nTabPos) == 472);
static_assert(offsetof(InterSheetPage, TabText.szFontName) == 488);
static_assert(offsetof(InterSheetPage, TabText.nStyle) == 552);
static_assert(offsetof(InterSheetPage, TabText.nRealTabPos) == 560);
static_assert(offsetof(InterSheetPage, nIndex) == 568);
static_assert(offsetof(InterSheetPage, wPageCount) == 572);
static_assert(offsetof(InterSheetPage, wInvalid) == 574);

// The list's tab paper (36 bytes, registry value "TabSettingData").
struct InterSheetTabPaper {
  LONG nPaperSize;
  LONG cx;
  LONG cy;
  LONG ofsHorzTab;
  LONG nNumberOfTab;
  LONG nSpaceAbove;
  LONG nSpaceBelow;
  LONG nGap;
  LONG nTextPosition;
};
static_assert(sizeof(InterSheetTabPaper) == 36);

#pragma pack(pop)

// In memory: a zeroed global-heap block; `pages` is a global-heap block of
// `count` rows owned by the list.
struct InterSheetList {
  WCHAR name[17];
  DWORD count;
  InterSheetPage* pages;
  InterSheetTabPaper TabPaper;
};

// Frees the rows and the head; nothing for null.
inline void FreeInterSheetList(InterSheetList* list) {
  if (!list) return;
  if (list->pages) GlobalFree(list->pages);
  GlobalFree(list);
}

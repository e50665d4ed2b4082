// The My Tab context of a sheet and the tables it shares with the pages: the
// record the My Tab page keeps in the work area while it hosts copies of the
// other pages' controls, the questions every layer asks of it (does the
// sheet have a My Tab page, is My Tab running this handler now), the table
// of the pages My Tab can host and the table of their control groups.
//
// The context lives only in memory, so its layout is ours, except its head:
// the dialog launcher reads the first DWORD as the tag and the second as the
// popup-open flag.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

// "VLMT" in memory order: the tag while My Tab runs a hosted page's handlers.
inline constexpr DWORD kMyTabTag = 0x544D4C56u;

// MyTabContext::flags
inline constexpr DWORD kMyTabRebuild = 0x01;           // a rebuild is requested or running
inline constexpr DWORD kMyTabFollowUpRefresh = 0x02;   // the refresh after a command is being dispatched
inline constexpr DWORD kMyTabFavouritesCheck = 0x04;   // the favourites strip is validating the page
inline constexpr DWORD kMyTabRightClickDone = 0x08;    // the child already answered a right click
inline constexpr DWORD kMyTabActivating = 0x10;        // an activation is being dispatched
// The child is being destroyed and made again around the same context: what
// the hosted pages hear of it is no end of the sheet. (The rebuild request
// alone, kMyTabRebuild, must not keep the context alive: a sheet may close
// with a request from another page's menu still pending.)
inline constexpr DWORD kMyTabRebuilding = 0x200;

inline constexpr int kMyTabPages = 7;  // rows of the tab table

struct MyTabContext {
  DWORD tag;        // kMyTabTag while My Tab runs hosted handlers, else 0
  DWORD popupOpen;  // 1 while a popup opened through the launcher runs
  DWORD flags;
  HWND child;
  DWORD cloneCount;
  DWORD hostedPageCount;
  LONG scrollPos, scrollMax, scrollStep, scrollPage;  // pixels
  LONG contentHeight;                                  // dialog units
  DWORD resultFlags;  // what the hosted handlers reported during the last dispatch
  void* templates;
  void* hostedRows;
  void* availableGroups;
  void* arrangement;
  void* cloneList;
  HWND* cloneWindows;
  void* cloneProcs;
  void* rights;
  DWORD arrangementCapacity;  // entries arrangement has room for
};

// One row of a page's recorded group rectangles; a zero row ends the block.
struct MyTabGroupRect {
  DWORD controlId;
  RECT rect;  // the control's window rectangle in the page's client coordinates
};
static_assert(sizeof(MyTabGroupRect) == 20);

// ---- the questions -----------------------------------------------------------------------------
// bMyTabEnabled of the sheet of the window's page context; 0 without one.
BOOL MyTab_IsEnabled(HWND window);
// The sheet's My Tab context (the page context taken from the window when
// `page` is null); null when there is none.
MyTabContext* MyTab_GetContext(HWND window, const PROPSHEETPAGEW* page);
// 1 while My Tab runs the caller's handler: the context exists and carries a tag.
BOOL MyTab_IsHosted(const PROPSHEETPAGEW* page);
// 1 while My Tab's clones are being made again (kMyTabRebuilding).
BOOL MyTab_IsRebuilding(const PROPSHEETPAGEW* page);

// ---- the clones --------------------------------------------------------------------------------
// The clone list My Tab's clone builder keeps: the count, then one entry per
// clone (its cloneWindows entry has the same index).
struct MyTabCloneList {
  DWORD count;
  struct Entry {
    DWORD controlId;
    const void* templateItem;
    // The clone's rectangle in pixels of the child window as it was made,
    // before any scrolling. Kept apart from the window: a clone the pages
    // collapse (a hidden stop icon) must still find its place again.
    RECT place;
  } entries[1];  // count entries
};
// A clone's place on My Tab in pixels of the child window, where it stands
// now (scrolled).
struct MyTabClonePos {
  LONG x, y, width, height;
};
// While My Tab runs the hosted pages and its child window `window` holds a
// clone of the control: 1 and the clone's place, its top less the scroll
// position. 0 otherwise.
BOOL MyTab_GetClonePos(HWND window, DWORD controlId, MyTabClonePos* out);

// ---- the tab table -----------------------------------------------------------------------------
struct MyTabPageRow {
  WORD dialogId;
  const char* procedure;     // the page procedure's export name
  const char* displayTable;  // the key of the page's display-string table
};
const MyTabPageRow* MyTabPageTable();  // kMyTabPages rows
// The row of a dialog id, or -1.
int MyTab_PageRow(DWORD dialogId);

// ---- the group table -----------------------------------------------------------------------------
// The flat table: page id, each group's control ids followed by -1, -2 after
// the page's last group; 0 in place of a page id ends it. A group's first
// control is its key.
inline constexpr int kMyTabGroupTableValues = 305;
const LONG* MyTabGroupTable();
// Calls `visit` for every control of the page's groups, in table order.
template <typename Visit>
void ForEachMyTabGroupControl(DWORD dialogId, Visit visit) {
  const LONG* v = MyTabGroupTable();
  while (*v != 0) {
    const bool mine = DWORD(*v) == dialogId;
    for (++v; *v != -2; ++v)
      if (mine && *v != -1) visit(DWORD(*v));
    ++v;
  }
}

// The hooks every page procedure runs before its own message switch: an
// empty first hook, the tab tooltips of the property sheet, and the notices
// of the first page (settings this host cannot print, a missing user for
// authentication, one redraw of the sheet frame).
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "datafile/datafile.h"

// Posted to a page so that the sheet frame is redrawn once after start-up.
#define WM_START_NOTICES 0x81F4

// One tab of the tooltip table, filled from the model description at start-up.
#pragma pack(push, 1)
struct TabTipRow {
  char section[32];    // entry holding the tab titles
  char titleKey[32];   // key of this tab's title there
  WCHAR title[48];     // the title read
  char tipSection[32]; // entry whose option texts form the tip
  WCHAR tip[512];      // lines joined by CR LF, at most 511 units
};
#pragma pack(pop)
static_assert(sizeof(TabTipRow) == 1216);

// The nine rows and the closing row with an empty section name.
TabTipRow* TabTipTable();
// Fills titles and tips from the open model description (once, at start-up).
void LoadTabTooltipTexts(DataFile* file);

// Hooks: (page window, message, wParam, lParam = the page context).
void PageHook_Empty(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void SetupTabTooltips(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
void PageHook_StartNotices(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

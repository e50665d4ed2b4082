// The My Tab page: the user's own first page, made of clones of the other
// document pages' controls that act through those pages' own procedures.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "sheetui/pagekit/page_def.h"

extern "C" {
VLM_EXPORT INT_PTR Prc_DocMyTabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}
// The child window 802 that holds the clones.
INT_PTR Prc_DocMyTabChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The waiting window 840, shown while a change from My Tab's own menu
// builds the clones again.
INT_PTR Prc_DocMyTabWaitingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

extern const PageControl kMyTabControls[];

// A page My Tab can host: its row of the group table, the template its
// controls are cloned from and the procedure that handles them.
struct MyTabHostedPage {
  WORD groupPage;   // the page id of the group table
  WORD templateId;  // the template (and the dialog id the procedure knows its page by)
  DLGPROC proc;     // null: the page is not built, its groups are not offered
};
// The page of a group-table page id, or null.
const MyTabHostedPage* MyTab_HostedPage(WORD groupPage);
// Replaces a page's procedure (tests: a recording procedure, or a page that
// is not built); returns the one it had.
DLGPROC MyTab_SetHostedProc(WORD groupPage, DLGPROC proc);

// Runs the hosted pages' procedures on a message of the child window, with
// the clones' own window procedures in place; the stop rules: a WM_COMMAND
// ends at the first page that takes it (except Default, which every page
// gets), PSN_KILLACTIVE at the first page that refuses. The result flags
// the pages reported are collected in the context. Returns the last result.
INT_PTR MyTab_Dispatch(HWND child, UINT message, WPARAM wParam, LPARAM lParam, const PROPSHEETPAGEW* page);

// Scrolls the child window to `position` (pixels, clamped).
void MyTab_ScrollTo(HWND myTabPage, LONG position);

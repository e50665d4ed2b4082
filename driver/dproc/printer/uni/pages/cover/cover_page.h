// The Cover Page page (template 112): front and back covers, separator
// pages and transparency interleave sheets, each with its mode and tray.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "sheetui/pagekit/page_def.h"

VLM_EXPORT INT_PTR Prc_DocCoverPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& CoverPageDef();
extern const PageControl kCoverControls[];

// The control-state update (My Tab calls it for the page's clones too).
void TabCover_UpdateControls(HWND window, const PROPSHEETPAGEW* page);
// The text-clipping test of the page (PSN_HELP); TRUE when it is armed.
BOOL TabCover_ClipTest(HWND window, const PROPSHEETPAGEW* page);

// The strip row of a mode combo's picture by the row's id: `combo` is the
// front or back cover, separator or transparency mode combo.
int CoverModePictureRow(int combo, LONG id);

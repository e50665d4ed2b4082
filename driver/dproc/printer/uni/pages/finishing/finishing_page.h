// The Finishing page (template 110): stapling, punching, folding, centre
// erase, trimming, division into sets, the finishing tray and its order,
// paper arrangement, upper load, tandem printing and perfect binding.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "sheetui/pagekit/page_def.h"

VLM_EXPORT INT_PTR Prc_DocFinishingProc_T2(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& FinishingPageDef();
extern const PageControl kFinishingControls[];

// The control-state update, and My Tab's entry to it for the page's clones.
void TabFinish_UpdateControls(HWND window, const PROPSHEETPAGEW* page);
void TabFinish_MyTabUpdateControls(HWND window, const PROPSHEETPAGEW* page);
// The text-clipping test of the page (PSN_HELP); TRUE when it is armed.
BOOL TabFinish_ClipTest(HWND window, const PROPSHEETPAGEW* page);

// The picture pair (image, mask) of a folding mode's row.
struct FoldPicture {
  UINT image, mask;
};
FoldPicture FoldingPicture(LONG foldingId);

// Page procedures the template library names but no sheet of this system
// uses as pages: they take every message and do nothing with it.
VLM_EXPORT INT_PTR FPB_Request_Abbr(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VLM_EXPORT INT_PTR Prc_DocFaxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VLM_EXPORT INT_PTR Prc_DocCoverPageProc_T2(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VLM_EXPORT INT_PTR Prc_DocCoverPageProc_T3(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VLM_EXPORT INT_PTR Prc_DocFinishingProc_T1(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
VLM_EXPORT INT_PTR Prc_DocQualityMonoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

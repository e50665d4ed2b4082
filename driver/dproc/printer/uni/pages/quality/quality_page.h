// The Quality pages: the monochrome printer's page (template 2531), which the
// document sheet shows, and the colour-capable page (template 105), which
// the My Tab page hosts.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "sheetui/pagekit/page_def.h"

VLM_EXPORT INT_PTR Prc_DocQualityPrnMonoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& QualityMonoPageDef();
extern const PageControl kQualityMonoControls[];

VLM_EXPORT INT_PTR Prc_DocQualityProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& QualityColourPageDef();
extern const PageControl kQualityColourControls[];
// The control states of the colour-capable page (My Tab calls it for the
// page's clones after its own changes).
void TabQuality_UpdateControls(HWND window, const PROPSHEETPAGEW* page);

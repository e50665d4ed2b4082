// The Stamp page (template 190): the watermark and its list, copy protect,
// the date/time, page-number and numbering stamps, the header/footer and
// the overlay group; the details are edited in the popups it opens.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "sheetui/pagekit/page_def.h"

VLM_EXPORT INT_PTR Prc_DocWOProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& StampPageDef();
extern const PageControl kStampControls[];

// The control-state update; My Tab calls the second for the page's clones.
void TabStamp_UpdateControls(HWND window, const PROPSHEETPAGEW* page);
void TabStamp_MyTabUpdateControls(HWND window, const PROPSHEETPAGEW* page);

// The field the "Numbering" check box writes for the model's stamp dialog type.
FieldRef StampNumberingField(LONG dateTimePageDlgType);

// Brings the page's watermark choice in step with the sheet's display order:
// a position past the list falls back to 0, and the record at the position
// replaces WmkInfo when its title or text differ (other fields alone do
// not). TRUE when the settings changed.
BOOL Stamp_ResyncWatermark(const PROPSHEETPAGEW* page, OEMDEV* oemdev);

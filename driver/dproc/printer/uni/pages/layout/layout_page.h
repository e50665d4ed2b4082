// The Layout page (template 101): pages per sheet and posters, consolidation,
// rotation, blank-page saving, chapter pages, double-sided and booklet
// printing, adhesive binding, the binding edge and margin, image shift and
// tab image shift, with the popups that hold their details.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "records/oemdev.h"
#include "sheetui/pagekit/page_def.h"

struct DeviceDescription;

// The page procedure (an export the printer-interface library's trampolines
// find by name), the page's description and its control map.
VLM_EXPORT INT_PTR Prc_DocPaper2Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
const PageDef& LayoutPageDef();
extern const PageControl kLayoutControls[];

// The control-state update, and the entry My Tab calls for the page's clones.
void TabLayout_UpdateControls(HWND window, const PROPSHEETPAGEW* page);
void TabLayout_MyTabUpdateControls(HWND window, const PROPSHEETPAGEW* page);
// The text-clipping test of the page (PSN_HELP); TRUE when it is armed.
BOOL TabLayout_ClipTest(HWND window, const PROPSHEETPAGEW* page);

// 1 unless the rules marked a poster row (2x2, 3x3, 4x4) of the N-up list.
BOOL ArePosterRowsUnmarked();
// 1 unless the rules marked the double-sided list's Booklet row (or its
// Booklet_Noreduction row).
BOOL IsBookletRowUnmarked();
BOOL IsBookletNoReductionRowUnmarked();

// ---- pure pieces ----------------------------------------------------------------------------------
// The fields the job takes its N-up, booklet and border choices from,
// derived from what the page shows: `osClass` as GetOSClass answers (the
// booklet's order and pages only from Windows 2000 on).
void DeriveLayoutJobFields(const DeviceDescription* desc, LONG osClass, OEMDEV* d);

// The most bytes the chapter list may take in the ANSI code page.
inline constexpr int kChapterAnsiBytes = 512;
// Cuts `text` (at most 512 units) to 511 bytes of the ANSI code page, or 510
// when the 511th byte would split a double-byte character; TRUE when it cut.
BOOL CutChapterTextToAnsi(LPWSTR text, int capacity);
// The chapter edit's limit in characters: 5 per page the model allows (31 to
// 99) when that is at least 160, else 160.
int ChapterEditLimit(const DeviceDescription* desc);
// The most pages a chapter list may name: the model's count (31 to 99), else 30.
DWORD ChapterMaxPages(const DeviceDescription* desc);

// The picture of a list row: the strip's row for the double-sided choice
// `id`, and for the binding edge `edge` already resolved from automatic
// binding (`sheetOrientation` 1 upright). The N-up list's is NupPictureRow.
int DoubleSidesPictureRow(LONG id, bool bookletUnmarked, bool noReductionUnmarked);
int BindingPictureRow(LONG edge, int sheetOrientation);

// Layout questions the pages and previews share (N-up style sets, poster
// pages, the N-up option rows, the page-number label), the glyph test of the
// watermark previews, and small window, palette and shell helpers.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "model/option_lists.h"

struct DevOption;
struct DeviceOptionRow;
struct NupOptionRow;
struct OEMDEV;

// ---- sheet geometry -----------------------------------------------------------------------------
// IsPrintedSheetLandscape of the sheet's working OEMDEV; 0 without one.
int Sheet_IsPrintedSheetLandscape(const PROPSHEETPAGEW* page);
// Which page-order choices apply: 2-up 0 in portrait and 1 in landscape, 4-
// to 16-up 2, no N-up and poster -1.
int GetNupStyleSet(const OEMDEV* oemdev);
// Pages per side of the poster codes 7, 8, 9 (2, 3, 4); 1 otherwise.
int GetPosterPages(const OEMDEV* oemdev);
// The row of the N-up picture strip (images 6050/6051) for N-up choice `id`
// on an upright (`portrait`) or turned page; 0 for a code without a picture.
// `laterPosters` draws the posters from the strip's later set of rows: the
// Style Setting dialog does on a model that prints posters, the Layout page
// while the rules rule posters out.
int NupPictureRow(LONG id, bool portrait, bool laterPosters);
// The N-up rows the pages fill their combo from ("2up" ... "16up" and,
// without `noPoster`, "2x2" ... "4x4"), closed by a row with an empty
// keyword; a plug-in sheet on Windows NT 4 has a pair of its own. None for a
// null page.
const NupOptionRow* GetNupOptionTable(const PROPSHEETPAGEW* page, BOOL noPoster);
DWORD Sheet_GetReserved(const PROPSHEETPAGEW* page);

// ---- page-number label ------------------------------------------------------------------------
void FormatPageNumberLabel(const OEMDEV* oemdev, LPWSTR buffer, int capacity);
void SetPageNumberLabel(HWND dialog, const PROPSHEETPAGEW* page, int controlId);

// ---- watermark glyph test ---------------------------------------------------------------------
// 1 when the selected font gives the character's ABC widths; A + B + C goes out.
BOOL HasGlyphWidths(HDC dc, WCHAR character, int* width);
// 0 for a null text; 1 when every character before the first NUL and before
// `length` has widths.
BOOL TextHasGlyphWidths(HDC dc, LPCWSTR text, int length);
// The tests of a single and of a tiled watermark: the layout values are at
// hand for the caller's sake; the answer depends on the text and font only.
BOOL PlaceWatermarkText(HDC dc, const POINT* position, const TEXTMETRICW* metrics, int textWidth,
                        const void* frameSettings, LPCWSTR text, int frameType, int angle);
BOOL TileWatermarkText(HDC dc, int resolution, const TEXTMETRICW* metrics, int textWidth, const void* frameSettings,
                       LPCWSTR text, int angle, int frameType, const POINT* offsets, const SIZE* areaSize);

// ---- other helpers ------------------------------------------------------------------------------
// A palette of the DIB's colour table (2, 16 or 256 entries for 1, 4 or 8
// bits); none when memory runs out.
HPALETTE CreateDibPalette(const BITMAPINFOHEADER* header);
// Opens a file or an address with the shell; 1 when that worked.
BOOL ShellOpen(HWND owner, LPCWSTR target);
// A box whose caption and text start at the given unit positions of the
// MessageStr pool (slot x 350); 1 when both were there and the box shown.
BOOL PoolMessageBoxAt(HWND owner, DWORD captionPosition, DWORD textPosition, UINT flags);
void CenterLabelUnderTrackbarThumb(HWND dialog, LPVOID unused, int trackbarId, int labelId);
void CenterWindowOnDesktop(HWND window);
// WM_SHOWWINDOW of a file dialog's hook child: an open or save dialog without
// an owner that was made topmost stays on top of the user's other windows,
// so it gives that up and comes to the front instead.
void FileDlg_OnShowWindow(HWND dialog);
BOOL IsInstalledOptionSet(const DevOption* devOption, LPCSTR option, LPCSTR value);
// 1 when the row selected in the option list 1078 is "DevUserAuthentication"
// or "DevAccountTrack".
BOOL IsAuthOptionSelected(HWND dialog, const DeviceOptionRow* table);
// The item data of the entry selected in the custom paper list 1547; none
// without that list or a selection.
void* GetSelectedCustomPaper(HWND dialog);
// The printable width of the machine chosen for "OpMachine" becomes the model's.
void ApplyMachinePrintableWidth(const DevOption* devOption, const DeviceOptionRow* table);

// The left column of the document pages: the paper preview composed off
// screen from the image library's pictures, and the pure parts of the pane
// handler (the printer-view option block, the "Printer Info" address, the
// view button's caption key and the scroll arithmetic).
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>
#include <string>

#include "outside/vlmdrvxd.h"

struct OEMDEV;
struct PROPSHEETPAGEW;
struct PaperSize32;
struct PaperMargins32;

// ---- paper preview ------------------------------------------------------------------------------

// The caption band above the sheet, in pixels.
inline constexpr int kPreviewCaptionBand = 27;

// Paints the paper view into `rect` of `dc`: composed in a memory DC and
// copied with one blit. The paper-preview override slots of the sheet are
// written into the OEMDEV for the time of the paint and the 7,664 bytes put
// back before it returns.
void DrawPaperPreview(HDC dc, const RECT* rect, const PROPSHEETPAGEW* page, BOOL fromBackup);

// The sheet step: which picture, where its paper area lies, whether the sheet
// lies landscape.
struct PreviewSheet {
  UINT image = 0;  // 0: no sheet is drawn
  UINT mask = 0;
  RECT insets{};
  BOOL landscape = FALSE;
};
PreviewSheet ChoosePreviewSheet(const OEMDEV& d);
// Places the sheet centred below the caption band; outputs the paper and the
// sheet rectangle for a picture of width x height.
void PlacePreviewSheet(const RECT& inner, const PreviewSheet& sheet, int width, int height, RECT* paper,
                       RECT* sheetRect);
// The content picture id for (N-up code, row 0-7, column 0-2, grey set).
UINT PreviewContentId(int nup, int row, int column, bool grey);
// Row and column of the content picture for these settings.
int PreviewContentRow(const OEMDEV& d, BOOL landscape);
void DrawPreviewSheet(const OEMDEV& d, HDC dc, const RECT& inner, RECT* paper, BOOL* landscape, RECT* sheetRect);
void DrawPreviewBackground(HDC dc, const RECT& inner, const OEMDEV& d);
void DrawPageContent(const PROPSHEETPAGEW* page, const OEMDEV& d, const RECT& paper, HDC dc, BOOL landscape);
void DrawPageFrames(const RECT& paper, HDC dc, const OEMDEV& d, BOOL landscape, RECT* frame);
void DrawPaperSizeLabel(const LOGFONTW& font, const RECT& inner, HDC dc, const PROPSHEETPAGEW* page,
                        const OEMDEV& d);
// The size of a paper for the caption: tenths of a millimetre and
// micrometres (0 when the sheet's list gives none; the user paper's from its
// inch fields), and a model paper's margins. FALSE when the paper is in
// neither the sheet's list nor the model.
BOOL GetPaperSizeForLabel(const PROPSHEETPAGEW* page, PaperSize32* microns, const OEMDEV& d, LONG paperId,
                          BOOL output, PaperSize32* tenths, PaperMargins32* margins);
// Where one side of a custom paper stands in the model's range: -1 at (or
// below) the minimum, 1 at (or above) the maximum, 0 between. With a size in
// micrometres the limits are compared in micrometres.
int CaptionSizeLimit(LONG tenths, LONG microns, LONG minimum, LONG maximum);
// That side in thousandths (or hundredths) of an inch: rounded up at the
// minimum, truncated at the maximum, rounded to the nearest between.
LONG CaptionInchFigure(LONG tenths, LONG microns, int limit, bool thousandths);
// Shortens `text` (of `length` characters, `width` pixels wide) in place to the
// characters that fit `limit` followed by "...".
void FitTextWithEllipsis(HDC dc, LPWSTR text, int length, int width, int limit);

// The image library's picture `image` at (x, y): with a mask, the mask with
// SRCAND then the image with SRCINVERT; without one, the image with `rop`.
// The size comes from the image; FALSE when the image cannot be loaded.
BOOL DrawLibraryPicture(HDC dc, UINT image, UINT mask, int x, int y, DWORD rop, SIZE* size = nullptr);
// The same centred on `r`; the picture's rectangle in `placed` when given.
BOOL DrawLibraryPictureCentred(HDC dc, UINT image, UINT mask, const RECT& r, DWORD rop, RECT* placed = nullptr);
SIZE LibraryPictureSize(UINT image);
// While set, every picture drawn appends "ID/MASK x,y ROP\n" (mask 0 for
// none) to the text, so a test sees which picture went where.
void SetPreviewPictureTrace(std::string* trace);
// Appends one such line while a trace is set.
void TracePreviewPicture(UINT image, UINT mask, int x, int y, DWORD rop);

// The pane's frame: shadow colour top and left, light colour bottom and right.
void DrawSunkenFrame(HDC dc, const RECT* rect);

// ---- pane handler ---------------------------------------------------------------------------------

// PrinterViewInfo, the option block of the printer view, is the outside
// library's record (outside/vlmdrvxd.h).

// Fills a zeroed block: offsets 0, 1 and 5 always (when the sheet has a
// DevOption), the document fields only for a document sheet.
void BuildPrinterViewInfo(PrinterViewInfo* block, BOOL document, const PROPSHEETPAGEW* page);
// The same from explicit inputs, for the sheet-less callers and the tests.
struct PrinterViewInputs {
  const void* optionTable = nullptr;
  const void* devOption = nullptr;
  const char* trayKeyword = nullptr;  // the InTray row of nDefaultSource, or none
  LONG outBin = 0;
  LONG centerStapleFold = 0;
  LONG trim = 0;
  LONG folding = 0;
  LONG foldingMode = 0;
};
void FillPrinterViewInfo(PrinterViewInfo* block, BOOL document, const PrinterViewInputs& in);

// "http://HOST/" for the device's address; an address with ':' or '%' is
// cut at its first '%' and bracketed. FALSE (and no URL) for an empty address
// or one with characters no host name or address holds.
BOOL FormatPrinterInfoUrl(const char* host, LPWSTR url, int capacity);

// The display-string key of button 1130's caption for (dialog id, view flag).
const char* PreviewPane_ViewButtonKey(int dialogId, DWORD printerView);
// The pane control of a page template; 0 for none.
int PreviewPane_PaneControlId(int dialogId);
// The new position of a scroll bar for a request word.
int PreviewPane_ScrollPosition(const SCROLLINFO& info, WPARAM request);

// ---- finishing marks, page labels, watermark, overlay ---------------------------------------------

void DrawBookletSpine(const OEMDEV& d, HDC dc, const RECT& sheet, BOOL landscape);
void DrawBindingMark(const RECT& paper, HDC dc, const OEMDEV& d, BOOL landscape);
void DrawPunchMarks(const RECT& paper, HDC dc, const OEMDEV& d, BOOL landscape);
void DrawStapleMarks(HDC dc, const RECT& paper, const OEMDEV& d, BOOL landscape);
void DrawDuplexMark(BOOL landscape, const OEMDEV& d, const RECT& paper, HDC dc);
void DrawBookletFinishingBadge(const OEMDEV& d, HDC dc, const RECT& sheet, BOOL landscape);
// The six above in their order.
void DrawFinishingMarks(const RECT& paper, const RECT& sheet, HDC dc, const OEMDEV& d, BOOL landscape);
void DrawOverlayMark(const RECT& paper, HDC dc, const OEMDEV& d, BOOL landscape);
void DrawPageOrderLabels(const RECT& frame, HDC dc, const OEMDEV& d, BOOL landscape);
// coreSheet: the page context is the core's own sheet data.
void DrawWatermarkMarks(const RECT& frame, HDC dc, const OEMDEV& d, BOOL landscape, BOOL coreSheet);
BOOL IsLayoutTwoPages(const OEMDEV& d, BOOL landscape);
int GetLayoutKind(const OEMDEV& d);
int WatermarkEscapement(int angle);

// The quality view: the colour-match sample and the two-colour badge.
void DrawQualityPreview(HDC dc, const RECT* rect, const PROPSHEETPAGEW* page, BOOL fromBackup);

// ---- settings icon grid -------------------------------------------------------------------------------

struct DeviceDescription;
// What one cell of the grid draws: up to three picture pairs in drawing
// order and up to three tip slots of the ViewTipsStr pool. Empty when the
// model lacks the cell's function.
struct SettingIconCell {
  UINT pictures[3] = {};
  UINT masks[3] = {};
  int count = 0;
  int tips[3] = {};
  int tipCount = 0;
};
struct SettingIconInputs {
  const DeviceDescription* model = nullptr;
  const OEMDEV* oemdev = nullptr;
  bool coreSheet = true;                  // the page context is the core's own sheet data
  bool userAuthenticationDisabled = false;  // installed option DevUserAuthentic_Dis
  bool accountTrackEnabled = false;         // installed option DevAccountTrack_Ena
  bool deviceHeaderFooterAcquired = false;
  bool deviceHeaderFooterEmpty = false;
  bool deviceEntryHeader = false;  // the device entry nHFE_DevSetting has a header item set
  bool deviceEntryFooter = false;
};
// The header/footer inputs from the sheet's work area: the acquired and
// empty flags, and whether the device entry nHFE_DevSetting prints a header
// or a footer.
void SettingIconDeviceHeaderFooter(const PROPSHEETPAGEW* context, const OEMDEV& d, SettingIconInputs* in);
// The cell in row 0-2, column 0-4.
SettingIconCell SettingIconCellFor(int row, int column, const SettingIconInputs& in);
// One picture pair into a cell: its own size at the top-left corner when it
// fits, else shrunk by the smaller ratio and centred.
void DrawFittedMaskedBitmap(HDC dc, int left, int top, int right, int bottom, HBITMAP image, HBITMAP mask);
// Control 1123: the 5 x 3 grid composed off screen and copied in one blit.
void DrawSettingIconGrid(HDC dc, const RECT* item, HWND page, HWND tooltip);
void DrawSettingIcons(HDC dc, const RECT* item, HWND page, HWND tooltip);

// ---- the pane's window side ---------------------------------------------------------------------------

// The hook each document page offers every message to first; consumes none.
void Prc_PreviewPaneHandler(int dialogId, HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// WM_DRAWITEM of the pane: the paper or quality view, or the printer view.
// Flags 0x10000: draw from the OEMDEV backup.
void DrawPreviewPane(int dialogId, HWND page, HDC dc, const RECT* item, const PROPSHEETPAGEW* context, DWORD flags);
void PreviewPane_SetViewButtonText(int dialogId, HWND page, DWORD printerView);
HWND PreviewPane_GetPaneWindow(int dialogId, HWND page);
void PreviewPane_Subclass(int dialogId, HWND page, const PROPSHEETPAGEW* context);
void PreviewPane_ResetScroll(HWND page, const PROPSHEETPAGEW* context);
LRESULT CALLBACK PreviewPaneSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PreviewPane_OnHScroll(WPARAM request, HWND pane);
void PreviewPane_OnVScroll(WPARAM request, HWND pane);
void UpdatePrinterInfoButton(HWND page, const PROPSHEETPAGEW* context);

// The information icons: small owner-drawn buttons beside restricted
// controls, each a speech bubble from the image library with a tooltip that
// gives the reasons. One table of rows describes every icon (its control, its
// bitmap pair); the constraint engine decides which are shown and fills their
// reasons, this module places, paints and explains them.
//
// Each sheet keeps its own copy of the table (see the constraint engine's
// sheet state), so two sheets open at once never show each other's reasons;
// a dialog without a sheet uses the process-wide copy.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <cstddef>

#define STOP_ICON_REASON_UNITS 4096
// The icons in table order, without the closing row (icon id 0).
#define STOP_ICON_TABLE_ROWS 182

// Bitmap pairs (image, mask) of the image library: speech bubbles whose tail
// points towards the control, and the hint pane's light bulb.
#define STOP_ICON_BITMAP_DEFAULT 198
#define HINT_BULB_BITMAP 410
#define HINT_BULB_MASK 411

// One icon. The 32-bit record is 8,228 bytes; here the tooltip handle takes
// 8 bytes, so the reason starts at 40 and the row is 8,232 bytes.
struct StopIconRow {
  RECT place;     // where the dialog lays the icon out, in client coordinates
  DWORD iconId;   // control id of the icon; 0 ends the table
  WORD imageId;   // bitmap pair in the image library
  WORD maskId;
  DWORD shown;    // set by the constraint engine when the icon must be visible
  DWORD flags;    // bit n: heading text n + 1 of "ToolChipStr" is in the reason
  HWND tooltip;   // the icon's tooltip, owned by the icon control
  WCHAR reason[STOP_ICON_REASON_UNITS];  // lines separated by CR LF
};
static_assert(offsetof(StopIconRow, iconId) == 16 && offsetof(StopIconRow, imageId) == 20 &&
              offsetof(StopIconRow, maskId) == 22 && offsetof(StopIconRow, shown) == 24 &&
              offsetof(StopIconRow, flags) == 28 && offsetof(StopIconRow, tooltip) == 32 &&
              offsetof(StopIconRow, reason) == 40 && sizeof(StopIconRow) == 8232);

// Fills STOP_ICON_TABLE_ROWS + 1 rows: every icon with its bitmap pair, no
// place, hidden, no reason, no tooltip, then the closing row.
void InitStopIconTable(StopIconRow* table);
// The process-wide table (filled on first use).
StopIconRow* GlobalStopIconTable();
// The index of the first row with that icon id, or -1.
int FindStopIconRowIndex(const StopIconRow* table, DWORD iconId);

// Records the place of every row whose control exists in the dialog. Called
// on WM_INITDIALOG, before any icon is hidden.
void StoreStopIconRect(HWND dialog, StopIconRow* table);
// Shows, places, enables and paints the icon, or collapses and disables it,
// by its rows (an id with two rows ends in its later row's state). A shown
// icon that My Tab holds a clone of goes to the clone's place. `item` is the
// WM_DRAWITEM record, or null to paint on the control's own DC.
void ReqDrawStopInfoIcon(HWND dialog, DWORD iconId, const DRAWITEMSTRUCT* item, StopIconRow* table);
// Draws and explains every icon of the dialog after a constraint run.
void RefreshStopIcons(HWND dialog, StopIconRow* table);
// Paints the row's bitmap pair into its control: the mask with SRCAND, then
// the image with SRCINVERT; nothing when either bitmap is missing.
void DrawStopIconBitmap(HWND ignored, const DRAWITEMSTRUCT* item, const StopIconRow& row);
// As ReqDrawStopInfoIcon for one control outside the table.
void ShowMaskedIconCtrl(HWND dialog, int controlId, const DRAWITEMSTRUCT* item, const RECT& place, BOOL show,
                        WORD imageId, WORD maskId);
// 0 when the first row with that id is shown; 1 when it is hidden or no row
// has the id. The window picks the sheet's table (the process-wide one when it
// has none).
BOOL IsStopIconHidden(HWND window, DWORD iconId);

// ---- tooltips --------------------------------------------------------------------------------
// A new tooltip window owned by `owner` (the common controls initialised first).
HWND CreateHintTooltipWindow(HWND owner);
// Destroys the tooltip of every row whose control is in the dialog and gives
// it a new one owned by the icon control.
void CreateStopIconToolWnds(HWND dialog, StopIconRow* table);
// The same for the first row of one icon; its new tooltip, or null when the
// control is not in the dialog or the id is not in the table.
HWND RecreateStopIconToolWnd(HWND dialog, DWORD iconId, StopIconRow* table);
// Makes `text` the tooltip of the row's icon control (replacing the one an
// earlier run set). An empty text leaves the icon without a tip.
void SetStopIconTooltip(HWND dialog, HWND tooltip, LPCWSTR text, StopIconRow* table, int rowIndex);
// Destroys and forgets the tooltip window of every row of the table.
void DestroyStopIconToolWindows(StopIconRow* table);
// The library's detach: the process-wide table's tooltip windows.
void DestroyHintToolWindows();

// Every tool is added the same way: the text's backslash-n escapes become a
// blank and a line feed, the tip may grow to 1,024 pixels wide, shows at once
// and stays 30 seconds. `toolId` 0 is the plain form.
void AddHintTool(HWND tooltip, HWND window, const RECT& rect, LPCWSTR text, UINT_PTR toolId = 0);
// Text `slot` of "ToolChipStr" over the whole window; slot -1 adds nothing.
void AddPoolTextTooltip(HWND window, HWND tooltip, LONG slot);
// A tooltip over a rectangle of the dialog.
void AddRectTooltip(HWND dialog, HWND tooltip, LPCWSTR text, LONG left, LONG top, LONG right, LONG bottom);
// A tooltip of "ViewTipsStr" slots, one line each, over a rectangle given
// relative to the settings icon grid (control 1123). Slots 151 and 152 take
// the current watermark's title.
void AddViewTipTooltip(HWND dialog, HWND tooltip, LONG left, LONG top, LONG right, LONG bottom, const int* slots,
                       int count);
// The same with its own tool id, so that a later call with that id replaces it.
void AddViewTipTooltipEx(HWND dialog, HWND tooltip, LONG left, LONG top, LONG right, LONG bottom, const int* slots,
                         int count, UINT_PTR toolId);
// A title put into a watermark tip's text: only a text whose one conversion
// is %s (or %ls) is filled, anything else is shown as it stands.
void FormatWatermarkTip(LPWSTR out, int capacity, LPCWSTR text, LPCWSTR title);

// ---- exports (the process-wide table, or the table of the dialog's sheet) ----------------------
// Recreates the tooltips of the dialog's icons and returns a new tooltip
// window owned by the dialog, for the page's other tips.
VLM_EXPORT HWND CreateToolWnd(HWND dialog);
VLM_EXPORT void StoreStopIconRectExp(HWND dialog);
VLM_EXPORT void ReqDrawStopInfoIconExp(HWND dialog, DWORD iconId, const DRAWITEMSTRUCT* item);

// ---- small helpers ---------------------------------------------------------------------------------
// A control's window rectangle in the dialog's client coordinates; `out` is
// left alone when the control does not exist.
void GetDlgItemClientRect(HWND dialog, int controlId, RECT* out);
BOOL IsDlgItemPresent(HWND dialog, int controlId);
// Paints the light bulb of the hint pane centred in the item (WM_DRAWITEM of 1015).
void DrawHintIcon(HWND dialog, const DRAWITEMSTRUCT* item);

// Normalisation passes: a field that only makes sense together with others
// (the N-up page order with the N-up count, staple and punch positions with
// the binding edge, the booklet order and the two-page layout mode with the
// orientation) is brought back into a valid state after one of its deciding
// fields changed. Each pass works on one block and returns TRUE when it
// changed its field. The binding-edge pass lives with the geometry queries
// (stores/geometry/sheet_geometry.h).
//
// Beside them the paper geometry the pages, previews and zoom share: paper
// size with unprintable margins, paper size in micrometres, the fit zoom.
#pragma once

#include <vlmplat/windows.h>

struct DeviceDescription;
struct OEMDEV;
struct OptionRecord;
struct PaperList;
struct PROPSHEETPAGEW;

BOOL Norm_PageLayout(OEMDEV* oemdev);
BOOL Norm_StapleMode(OEMDEV* oemdev);
BOOL Norm_PunchNum(OEMDEV* oemdev);
BOOL Norm_BookletOrder(OEMDEV* oemdev);
BOOL Norm_LayoutMode(OEMDEV* oemdev);

// The position-table pass over one finishing list ("Staple" or "HolePunch"):
// the row whose id is `*field` is replaced by its alternative for the
// effective binding when it cannot be used at that edge.
BOOL NormFinishingPosition(const DeviceDescription* desc, const OEMDEV& d, const OptionRecord* list, BYTE* field);

struct PaperSize32 {
  LONG width, length;
};
struct PaperMargins32 {
  LONG left, top, right, bottom;
};
// Size and unprintable margins of paper `paperId` of the block, 0.1 mm;
// `output` 1 takes the output paper's custom fields. 0 for a model paper the
// table lacks. The first and third arguments are not used.
BOOL GetPaperSizeAndMargins(const void* unused1, const OEMDEV* oemdev, const void* unused2, LONG paperId, BOOL output,
                            PaperSize32* outSize, PaperMargins32* outMargins);
// The size in micrometres, custom papers and forms from `sheetList` (the
// sheet's OutPaperSize list for `output`, else its PaperSize list). 0 when the
// list is missing or empty, or when the paper is in neither it nor the model.
BOOL GetPaperSizeMicronsFromList(const PaperList* sheetList, const OEMDEV* oemdev, LONG paperId, BOOL output,
                                 PaperSize32* outSize);
// The zoom percent that fits the input paper's printable area into the
// output paper's; 100 when either paper is unknown or has no printable area.
LONG GetFitScale(const void* unused1, const OEMDEV* oemdev, const void* unused2);

// Control ids of the finishing figure: 0 both, 1026 and 1047 the staple
// controls, 1029 and 1050 the punch controls.
// Marks the staple and punch rows that the current binding edge rules out
// (the rows' conflict marks, OR-ed); nothing on four-position models.
void MarkFinishingConflicts(const DeviceDescription* desc, const OEMDEV& d, int controlId);

// ---- the sheet's forms ---------------------------------------------------------------------------
// The passes over the sheet's working OEMDEV; 0 without a sheet. The binding
// edge pass runs on four-position models only.
BOOL Sheet_NormBindingEdge(const PROPSHEETPAGEW* page);
BOOL Sheet_NormPageLayout(const PROPSHEETPAGEW* page);
BOOL Sheet_NormStapleMode(const PROPSHEETPAGEW* page);
BOOL Sheet_NormBookletOrder(const PROPSHEETPAGEW* page);
BOOL Sheet_NormLayoutMode(const PROPSHEETPAGEW* page);
// The spooling fixes of a plug-in sheet (PluginFixNup, PluginFixBooklet on
// its document plug-in context); 0 for a PropSheetData or no sheet.
BOOL Sheet_FixNupForSpooling(const PROPSHEETPAGEW* page);
BOOL Sheet_FixBookletForSpooling(const PROPSHEETPAGEW* page);
// Runs every pass, then the monochrome defaults of the sheet's printer, on
// `oemdev` (which may be another block than the sheet's own; the sheet's own
// is left exactly as it was). TRUE when a pass changed it; 0 without sheet or block.
BOOL Sheet_NormalizeOEMDEV(const PROPSHEETPAGEW* page, OEMDEV* oemdev);
// GetPaperSizeMicronsFromList over the sheet's OutPaperSize (`output`) or
// PaperSize list.
BOOL GetPaperSizeMicrons(const PROPSHEETPAGEW* page, const void* unused, const OEMDEV* oemdev, LONG paperId,
                         BOOL output, PaperSize32* outSize);
// Marks the finishing rows the sheet's binding edge rules out and repaints
// `window` (nothing at all on four-position models). 1.
BOOL UpdateFinishingFigure(HWND window, const PROPSHEETPAGEW* page, int controlId);

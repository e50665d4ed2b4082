// Questions about a document's settings that pages, popups, the settings
// exchange and the previews share: how the printed sheet lies, on which edge
// the document is bound, whether a two-sided job turns on the long or the
// short edge, what paper type a tray holds and what a paper is called. Pure
// functions over the model record and one document block; only
// Norm_BindingEdge writes, and only nBinding.
//
// The orientation and binding rules are the ones the settings merge and the
// rendering core apply (driver/common/layout); these are their forms under
// the names the pages call.
#pragma once

#include <vlmplat/windows.h>

struct DeviceDescription;
struct OEMDEV;
struct PaperList;
struct PROPSHEETPAGEW;

// 1 portrait or 2 landscape: the printed sheet after driver booklet, N-up and
// the two-page layout; the page orientation itself for an N-up code that is
// not recognised.
BYTE GetPrintedSheetOrientation(const DeviceDescription* desc, int pageOrientation, const OEMDEV* oemdev);
// The same without the two-page layout's turn.
BYTE GetPrintedSheetOrientationNoLayout(const DeviceDescription* desc, int pageOrientation, const OEMDEV* oemdev);
// 1 landscape, 0 portrait, -1 for an N-up code that is not recognised; by the
// block's own nOrientation and N-up alone.
int IsPrintedSheetLandscape(const OEMDEV* oemdev);
// 15 (left) or 17 (top): the edge automatic binding stands for.
int GetAutoBindingEdge(const DeviceDescription* desc, LONG paperId, int sheetOrientation, const OEMDEV* oemdev);
// nBinding, or the automatic edge for automatic binding and driver booklets.
int GetEffectiveBinding(const DeviceDescription* desc, int pageOrientation, const OEMDEV* oemdev);
BOOL IsLongEdgeBinding(const DeviceDescription* desc, int pageOrientation, const OEMDEV* oemdev);
BOOL IsDuplexShortEdge(const DeviceDescription* desc, int pageOrientation, const OEMDEV* oemdev);
BOOL IsDuplexLongEdge(const DeviceDescription* desc, int pageOrientation, const OEMDEV* oemdev);
BOOL IsBookletShortEdge(const DeviceDescription* desc, int pageOrientation, const OEMDEV* oemdev);
BOOL IsBookletLongEdge(const DeviceDescription* desc, int pageOrientation, const OEMDEV* oemdev);

// The tray id that stands for the job's own paper source.
constexpr LONG kTrayOfJob = 0x7FFF;
// The paper type loaded in `tray` (kTrayOfJob: the block's nDefaultSource);
// 0 when no tray row names it.
WORD GetTrayPaperType(LONG tray, const OEMDEV* oemdev);
// The row 0-9 of PTInfoEach that holds `tray`; 10 for the automatic tray or none.
int FindTrayPaperInfo(LONG tray, const OEMDEV* oemdev);

// Brings nBinding back to a code of the library's model: on four-position
// models the pair member for the printed sheet, on others automatic binding
// for a code outside 14-17. TRUE when it wrote a new value.
BOOL Norm_BindingEdge(OEMDEV* oemdev);

// value / divisor as decimal text without trailing zeros in the fraction
// ("297", "210.5", "8.268"); the buffer is zeroed over its capacity and
// receives at most capacity - 1 characters.
void FormatScaledDecimal(LONG value, LONG divisor, LPWSTR buffer, int capacity);

// Which display name GetPaperDisplayName picks.
enum PaperNameKind : int {
  kPaperNameInput = 0,
  kPaperNameInput2 = 1,
  kPaperNameOutput = 2,
  kPaperNameOutput2 = 3,
};
// The display name of paper `paperId` (custom papers and forms from
// `sheetPapers`, the sheet's PaperSize list, which may be none; others from
// the model's lists by `kind`) and the unit byte that goes with it. The
// buffer is empty when nothing was found.
void GetPaperDisplayNameFromList(const DeviceDescription* desc, const PaperList* sheetPapers, const OEMDEV* oemdev,
                                 LONG paperId, LPWSTR buffer, int capacity, int kind, BYTE* outUnit);
// The same for the sheet of `page`: its PaperSize list and its OEMDEV's unit bytes.
void GetPaperDisplayName(LONG paperId, const PROPSHEETPAGEW* page, LPWSTR buffer, int capacity, int kind,
                         BYTE* outUnit);

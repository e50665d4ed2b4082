// The duplex and binding rules of the settings merge, shared by every library
// that merges an application's DEVMODE into the job settings. Pure functions
// over the model record and one OEMDEV; a missing model record (none) reads
// as a model without driver booklet, four binding positions or paper rows.
#pragma once

#include <vlmplat/windows.h>

struct DeviceDescription;
struct OEMDEV;

namespace layout {

// Special output paper ids (nOutPaperSize): the input paper itself, the
// paper the device picks (prints on the input paper), and the paper twice
// the size of the input paper.
enum : LONG {
  kOutPaperSameAsInput = 356,
  kOutPaperAuto = 357,
  kOutPaperDoubleSize = 358,
};
inline bool IsSpecialOutPaper(LONG id) { return id >= kOutPaperSameAsInput && id <= kOutPaperDoubleSize; }

// The paper twice as large as paper `id` (the first complete row whose extra
// name is this paper's keyword); forms, custom papers and 256 come back
// unchanged; 0 when none.
LONG DoubleSizePaperId(const DeviceDescription* desc, LONG id);
// The paper that comes out: kOutPaperDoubleSize the double-size paper (or the
// paper itself when the model has none), kOutPaperSameAsInput and
// kOutPaperAuto the paper, any other `outId` itself.
LONG ResolveOutPaperId(const DeviceDescription* desc, LONG paperId, LONG outId);

// 1 portrait or 2 landscape: the page orientation turned by driver booklet,
// 2-up and 6-up, and once more by the two-page layout (not for posters).
int PrintedSheetOrientation(const DeviceDescription* desc, int pageOrientation, const OEMDEV& d);
// 1 landscape, 0 portrait, -1 for an N-up code that is not recognised.
int IsPrintedSheetLandscape(const OEMDEV& d);
// The edge automatic binding stands for on `paperId`: 15 (left) or 17 (top).
int AutoBindingEdge(const DeviceDescription* desc, LONG paperId, int sheetOrientation, const OEMDEV& d);
// Whether binding code `binding` lies on the long edge of a sheet of
// orientation `sheetOrientation` (1 portrait): the long-edge codes 0-3, 10 and
// 12 always, left and right binding on a portrait sheet, top binding on a
// landscape one; every other code (automatic binding included) never.
bool BindsLongEdge(int binding, int sheetOrientation);
// nBinding, or the edge automatic binding (and driver booklet) stands for.
int EffectiveBinding(const DeviceDescription* desc, int pageOrientation, const OEMDEV& d);
bool IsDuplexLongEdge(const DeviceDescription* desc, int pageOrientation, const OEMDEV& d);
bool IsDuplexShortEdge(const DeviceDescription* desc, int pageOrientation, const OEMDEV& d);

// Binding coupling of an incoming duplex d (1, 2 or 3); true when nBinding changed.
// Four binding positions (models with the BindingEdge switch): the pairs
// {0,1}, {2,3}, {4,5}, {6,7} count as one edge.
bool CoupleFourPositionBinding(OEMDEV& d, int duplex);
// Automatic binding (other models, d 2 or 3): the edge automatic binding
// stands for is made explicit when the application's duplex edge asks for the
// other one. `incomingOrientation` is the application's dmOrientation.
bool CoupleAutoBinding(const DeviceDescription* desc, OEMDEV& d, int duplex, int incomingOrientation);
// An application's dmDuplex merged into the job: nDuplex 1 or 2 (a booklet
// stays), then the binding position follows the duplex edge.
void MergeDuplex(const DeviceDescription* desc, OEMDEV& d, SHORT dmDuplex, SHORT dmOrientation);

// The zoom percent that fits a printable area of inW x inL into one of
// outW x outL (all 0.1 mm): the smaller of the two ratios, rounded half away
// from zero; 100 when the input has no printable area.
LONG FitPercent(LONG inW, LONG inL, LONG outW, LONG outL);

// The public dmDuplex for the job, or `current` when the rule leaves it.
// `excelRule`: the host is the spreadsheet and its job control is on.
SHORT PublicDuplex(const DeviceDescription* desc, const OEMDEV& d, bool excelRule, SHORT current);

}  // namespace layout

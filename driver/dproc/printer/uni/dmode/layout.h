// The layout rules the merge needs: orientation of the printed sheet, the
// automatic binding edge, long- and short-edge duplex, the normalisation of
// the fields that depend on orientation, N-up and duplex, the duplex coupling
// of the binding position, and the fit zoom. Pure functions over the model
// record and one document block.
#pragma once

#include <vlmplat/windows.h>

struct DeviceDescription;
struct OEMDEV;

namespace dmode {

// nBinding codes.
enum : BYTE {
  kBindAuto = 14,
  kBindLeft = 15,
  kBindRight = 16,
  kBindTop = 17,
};

// nNup when bNup is set, else 0; the poster layouts 7, 8 and 9 count as 0.
int NupCode(const OEMDEV& d);
// 1 portrait or 2 landscape: the page orientation turned by driver booklet,
// 2-up and 6-up, and once more by the two-page layout (not for posters).
int PrintedSheetOrientation(const DeviceDescription& desc, int pageOrientation, const OEMDEV& d);
// 1 landscape, 0 portrait, -1 for an N-up code that is not recognised.
int IsPrintedSheetLandscape(const OEMDEV& d);
// The edge automatic binding stands for on `paperId`: 15 or 17.
int AutoBindingEdge(const DeviceDescription& desc, LONG paperId, int sheetOrientation, const OEMDEV& d);
int EffectiveBinding(const DeviceDescription& desc, int pageOrientation, const OEMDEV& d);
bool IsDuplexLongEdge(const DeviceDescription& desc, int pageOrientation, const OEMDEV& d);
bool IsDuplexShortEdge(const DeviceDescription& desc, int pageOrientation, const OEMDEV& d);

// Normalisation passes; true when the field changed.
bool NormBindingEdge(const DeviceDescription& desc, OEMDEV& d);
bool NormPageLayout(OEMDEV& d);
bool NormBookletOrder(OEMDEV& d);
bool NormLayoutMode(const DeviceDescription& desc, OEMDEV& d);

// Binding coupling of an incoming duplex d (1, 2 or 3); true when nBinding changed.
// Four binding positions (models with the BindingEdge switch).
bool CoupleFourPositionBinding(OEMDEV& d, int duplex);
// Automatic binding (other models, d 2 or 3); `incomingOrientation` is the
// application's dmOrientation.
bool CoupleAutoBinding(const DeviceDescription& desc, OEMDEV& d, int duplex, int incomingOrientation);

// The public dmDuplex for the block, or `current` when the rule leaves it.
// `excelRule`: the host is the spreadsheet and its job control is on.
SHORT PublicDuplex(const DeviceDescription& desc, const OEMDEV& d, bool excelRule, SHORT current);

// The zoom percent that fits the source paper's printable area into the
// output paper's; 100 when either is unknown.
LONG FitScale(const DeviceDescription& desc, const OEMDEV& d);

}  // namespace dmode

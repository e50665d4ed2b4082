// The layout rules the merge needs: orientation of the printed sheet, the
// automatic binding edge, long- and short-edge duplex, the normalisation of
// the fields that depend on orientation, N-up and duplex, the duplex coupling
// of the binding position, and the fit zoom. Pure functions over the model
// record and one document block.
//
// The duplex and binding rules are the ones the rendering core applies too
// (driver/common/layout); this header offers them over the model record the
// library always holds.
#pragma once

#include <vlmplat/windows.h>

#include "layout/layout.h"

struct DeviceDescription;
struct OEMDEV;

namespace dmode {

using layout::CoupleFourPositionBinding;
using layout::IsPrintedSheetLandscape;

inline int PrintedSheetOrientation(const DeviceDescription& desc, int pageOrientation, const OEMDEV& d) {
  return layout::PrintedSheetOrientation(&desc, pageOrientation, d);
}
inline int AutoBindingEdge(const DeviceDescription& desc, LONG paperId, int sheetOrientation, const OEMDEV& d) {
  return layout::AutoBindingEdge(&desc, paperId, sheetOrientation, d);
}
inline int EffectiveBinding(const DeviceDescription& desc, int pageOrientation, const OEMDEV& d) {
  return layout::EffectiveBinding(&desc, pageOrientation, d);
}
inline bool IsDuplexLongEdge(const DeviceDescription& desc, int pageOrientation, const OEMDEV& d) {
  return layout::IsDuplexLongEdge(&desc, pageOrientation, d);
}
inline bool IsDuplexShortEdge(const DeviceDescription& desc, int pageOrientation, const OEMDEV& d) {
  return layout::IsDuplexShortEdge(&desc, pageOrientation, d);
}
inline bool CoupleAutoBinding(const DeviceDescription& desc, OEMDEV& d, int duplex, int incomingOrientation) {
  return layout::CoupleAutoBinding(&desc, d, duplex, incomingOrientation);
}
inline SHORT PublicDuplex(const DeviceDescription& desc, const OEMDEV& d, bool excelRule, SHORT current) {
  return layout::PublicDuplex(&desc, d, excelRule, current);
}

// Normalisation passes; true when the field changed.
bool NormBindingEdge(const DeviceDescription& desc, OEMDEV& d);
bool NormPageLayout(OEMDEV& d);
bool NormBookletOrder(OEMDEV& d);
bool NormLayoutMode(const DeviceDescription& desc, OEMDEV& d);

// Size and margins (left, top, right, bottom) of paper `id` of the block, all
// 0.1 mm: spooler forms and custom papers take the block's server or output
// paper size, the user-defined size its millimetre fields, both with the
// UserPaper margins; a model paper its row. False for a model paper the table
// lacks. `output` picks the output paper's fields.
struct SizeAndMargins {
  LONG width, length;
  LONG margins[4];
};
bool PaperSizeAndMargins(const DeviceDescription& desc, const OEMDEV& d, LONG id, bool output, SizeAndMargins& out);

// The zoom percent that fits the source paper's printable area into the
// output paper's; 100 when either is unknown.
LONG FitScale(const DeviceDescription& desc, const OEMDEV& d);

}  // namespace dmode

// The engine's own drawing that is not done yet: text and path rendering fail
// with ERROR_NOT_SUPPORTED, never pretending to have drawn. The raster services
// (transfers, stretching, gradients) live in raster_*.cpp.
#include <cstring>

#include "gdi/gdi_internal.h"

namespace {

BOOL NotSupported() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace

BOOL EngTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return NotSupported();
}
BOOL EngStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                          FLONG) {
  return NotSupported();
}

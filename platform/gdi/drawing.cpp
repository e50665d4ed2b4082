// The engine's own drawing that is not done yet: path rendering fails with
// ERROR_NOT_SUPPORTED, never pretending to have drawn. The raster services
// (transfers, stretching, gradients) live in raster_*.cpp, text in
// engine_text.cpp.
#include <cstring>

#include "gdi/gdi_internal.h"

namespace {

BOOL NotSupported() {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace

BOOL EngStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                          FLONG) {
  return NotSupported();
}

// Stand-in of text output until it comes: nothing drawn.
#include "core/core_internal.h"

BOOL Text_Output(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  return TRUE;
}

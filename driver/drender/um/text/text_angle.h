// The text direction and the em height of a font object's transform.
#pragma once

#include <vlmplat/gdifont.h>

// The baseline angle in whole degrees (0 to 360) of the transform, from the
// direction of the em's side vector, by a series arctangent in integers.
LONG Text_ComputeAngle(FONTOBJ* font, XFORMOBJ* xform, LONG unitsPerEm);
// The em height in device pixels.
LONG Text_GetCharHeight(FONTOBJ* font, XFORMOBJ* xform, LONG unitsPerEm);

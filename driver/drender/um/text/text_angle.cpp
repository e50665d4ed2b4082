// Angles in integers, so that every machine sends the same CharAngle.
#include "text/text_angle.h"

#include "xlgfx/xlfont.h"

namespace {

// Sends the em's side (0, -unitsPerEm) through the transform. XF_LTOFX gives 28.4 fixed point, so
// 16 units make one pixel.
POINTFIX SideVector(XFORMOBJ* xform, LONG unitsPerEm) {
  POINTL in = {0, -unitsPerEm};
  POINTFIX out = {0, 0};
  XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &in, &out);
  return out;
}

}  // namespace

LONG Text_ComputeAngle(FONTOBJ*, XFORMOBJ* xform, LONG unitsPerEm) {
  const POINTFIX v = SideVector(xform, unitsPerEm);
  const LONGLONG X = v.x, Y = v.y;
  if (Y == 0) return 270;
  LONGLONG t = X * 10000 / Y;
  int q = 0;
  // Ratios steeper than 1 (10000 here) are inverted to keep the series accurate; q remembers the
  // sign so that the quarter turn can be undone below.
  if (t > 10000) t = 100000000 / t, q = 1;
  else if (t < -10000) t = 100000000 / t, q = -1;
  LONGLONG c = 0;
  // A continued fraction for the arctangent, worked from its innermost term outwards. It leaves r
  // in 1/10000 radian, about 174 to a degree: X = Y > 0 gives 45, and the quadrant step makes it
  // 225.
  for (LONGLONG k = 8; k >= 1; --k) c = (k * k * t * t) / ((2 * k + 1) * 10000 + c);
  LONGLONG r = t * 10000 / (c + 10000);
  if (q == -1) r = -15707 - r;
  LONGLONG deg = r / 174;
  if (q == 1) deg = 90 - deg;
  if (q == -1) {
    deg += (X > 0 && Y < 0) ? 360 : 180;
  } else {
    if (X > 0 && Y > 0) deg += 180;
    else if (X > 0 && Y < 0) deg += 360;
    else if (X < 0 && Y > 0) deg += 180;
  }
  return LONG(deg);
}

LONG Text_GetCharHeight(FONTOBJ*, XFORMOBJ* xform, LONG unitsPerEm) {
  const POINTFIX v = SideVector(xform, unitsPerEm);
  // The shift drops the four fraction bits only after the root is taken.
  const LONG h = LONG(Gfx_IntHypot(v.x, v.y)) >> 4;
  return h < 0 ? -h : h;
}

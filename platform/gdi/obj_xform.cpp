// Transforms (world to device) and line attributes.
#include <cmath>
#include <new>

#include "gdi/obj_internal.h"

namespace vlmplat::gdi {
namespace {

// Keeps a world-to-device matrix behind an XFORMOBJ, classifies it, maps arrays of points through
// it in either direction, and fills in line attribute records. The matrix is copied in at creation
// and only read after that; its class is worked out at each query. Points are computed in double
// and then rounded into LONG range. AsXform casts the public pointer to this type, so obj must
// stay the first member.
struct XformImpl {
  XFORMOBJ obj{};
  ULONG magic = kXformMagic;
  XFORML m{};
};

XformImpl* AsXform(XFORMOBJ* xform) {
  if (xform == nullptr) return nullptr;
  XformImpl* x = reinterpret_cast<XformImpl*>(xform);
  return x->magic == kXformMagic ? x : nullptr;
}

// Tests run from most to least general, and the first match wins: a scale of 2 with an offset of 5
// reports GX_SCALE, not GX_OFFSET.
ULONG Complexity(const XFORML& m) {
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  if (m.eDx != 0 || m.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

// Clamps to the LONG range first, since converting a larger value would be undefined. Halves round
// away from zero: 2.5 gives 3 and -2.5 gives -3.
LONG RoundToLong(double v) {
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return LONG(-0x7FFFFFFF - 1);
  return static_cast<LONG>(std::lround(v));
}

}  // namespace
}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* matrix) {
  XformImpl* x = AsXform(xform);
  if (x == nullptr) return 0xFFFFFFFF;
  // The matrix is optional; passing null asks for the complexity alone.
  if (matrix != nullptr) *matrix = x->m;
  return Complexity(x->m);
}

ULONG XFORMOBJ_iGetFloatObjXform(XFORMOBJ* xform, FLOATOBJ_XFORM* matrix) {
  XformImpl* x = AsXform(xform);
  if (x == nullptr) return 0xFFFFFFFF;
  if (matrix != nullptr) *matrix = FLOATOBJ_XFORM{x->m.eM11, x->m.eM12, x->m.eM21, x->m.eM22, x->m.eDx, x->m.eDy};
  return Complexity(x->m);
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* xform, ULONG mode, ULONG count, PVOID in, PVOID out) {
  XformImpl* x = AsXform(xform);
  if (x == nullptr || mode > XF_INV_FXTOL || (count != 0 && (in == nullptr || out == nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const XFORML& m = x->m;
  double a = m.eM11, b = m.eM12, c = m.eM21, d = m.eM22, dx = m.eDx, dy = m.eDy;
  bool inverse = mode == XF_INV_LTOL || mode == XF_INV_FXTOL;
  // A zero determinant means the matrix flattens the plane and has no inverse; forward modes still
  // accept it.
  double det = a * d - b * c;
  if (inverse && det == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // In and out may be the same array: each point is read before it is written.
  for (ULONG i = 0; i < count; ++i) {
    double px, py;
    if (mode == XF_INV_FXTOL) {
      const POINTFIX& p = static_cast<const POINTFIX*>(in)[i];
      px = p.x / 16.0, py = p.y / 16.0;
    } else {
      const POINTL& p = static_cast<const POINTL*>(in)[i];
      px = p.x, py = p.y;
    }
    double ox, oy;
    if (inverse) {
      // The inverse takes off the offset first, then solves for the point. With scale 2 and offset
      // 10, 3 maps to 16, and back through (16 - 10) * 2 / 4 to 3.
      double ux = px - dx, uy = py - dy;
      ox = (ux * d - uy * c) / det;
      oy = (uy * a - ux * b) / det;
    } else {
      ox = px * a + py * c + dx;
      oy = px * b + py * d + dy;
    }
    // Scaling by 16 before rounding keeps the fraction: 1.5 becomes 24.
    if (mode == XF_LTOFX) static_cast<POINTFIX*>(out)[i] = POINTFIX{RoundToLong(ox * 16), RoundToLong(oy * 16)};
    else static_cast<POINTL*>(out)[i] = POINTL{RoundToLong(ox), RoundToLong(oy)};
  }
  return TRUE;
}

XFORMOBJ* VlmCreateXform(const XFORML* matrix) {
  if (matrix == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  XformImpl* x = new (std::nothrow) XformImpl;
  if (x == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  x->m = *matrix;
  return &x->obj;
}

void VlmDeleteXform(XFORMOBJ* xform) {
  if (XformImpl* x = AsXform(xform)) {
    x->magic = 0;
    delete x;
  }
}

void VlmInitLineAttrs(LINEATTRS* attrs, FLONG flags, ULONG join, ULONG endCap, FLOAT width, FLOAT miterLimit,
                      FLOAT_LONG* style, ULONG count) {
  if (attrs == nullptr) return;
  *attrs = LINEATTRS{};
  attrs->fl = flags;
  attrs->iJoin = join;
  attrs->iEndCap = endCap;
  // elWidth holds a float for geometric lines and an integer otherwise, with the fraction dropped,
  // so 1.9 becomes 1.
  if (flags & LA_GEOMETRIC) attrs->elWidth.e = width;
  else attrs->elWidth.l = RoundToLong(std::trunc(width));
  attrs->eMiterLimit = miterLimit;
  if (style != nullptr && count != 0) {
    attrs->fl |= LA_STYLED;
    // The style array is referenced, not copied, so it must outlive the attributes.
    attrs->pstyle = style;
    attrs->cstyle = count;
  }
}

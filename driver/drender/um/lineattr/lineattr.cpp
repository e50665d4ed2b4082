// Line attributes to the pen record.
#include "lineattr/lineattr.h"

#include <cmath>
#include <cstring>

namespace {

// Cosmetic style entries are in units of the style step, 12 dots each.
constexpr LONGLONG kCosmeticStyleStep = 12;

LONG ClampToLong(LONGLONG v) {
  if (v > LONGLONG(INT32_MAX)) return INT32_MAX;
  if (v < LONGLONG(INT32_MIN)) return INT32_MIN;
  return LONG(v);
}

// Truncation toward zero; values the application sends beyond LONG's range
// (or not numbers at all) are held at the range's ends (or 0) instead of
// being converted with undefined results.
LONG TruncToLong(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return LONG(v);
}

}  // namespace

BOOL Gfx_ConvertLineAttrs(LONG horzResolution, const LineAttrsRecord* attrs, const LineTransform* transform,
                          PenRecord* pen) {
  if (!pen) return 0;
  std::memset(pen, 0, sizeof(*pen));
  pen->kind = PEN_KIND_UNSET;
  pen->cap = XL_CAP_BUTT;
  pen->join = XL_JOIN_NONE;
  if (!attrs) return 0;

  const bool geometric = attrs->fl & LINE_GEOMETRIC;

  // Style: the dash lengths in device dots.
  bool anyDash = false;
  if (attrs->pstyle && attrs->cstyle) {
    pen->kind = PEN_KIND_DASHED;
    const DWORD taken = attrs->cstyle < PEN_MAX_DASHES ? attrs->cstyle : PEN_MAX_DASHES;
    for (DWORD i = 0; i < taken; ++i) {
      const LineFloatLong& entry = attrs->pstyle[i];
      pen->dashes[i] = geometric ? TruncToLong(entry.e) : ClampToLong(LONGLONG(entry.l) * kCosmeticStyleStep);
      anyDash |= pen->dashes[i] != 0;
    }
    pen->styleCount = taken;
    pen->dashCount = taken;
  }
  if (!anyDash) {
    pen->kind = PEN_KIND_SOLID;
    pen->styleCount = 0;
    pen->dashCount = 0;
  }

  switch (attrs->iEndCap) {
    case LINE_ENDCAP_ROUND: pen->cap = XL_CAP_ROUND; break;
    case LINE_ENDCAP_SQUARE: pen->cap = XL_CAP_SQUARE; break;
    case LINE_ENDCAP_BUTT: pen->cap = XL_CAP_BUTT; break;
    default: break;
  }
  switch (attrs->iJoin) {
    case LINE_JOIN_ROUND: pen->join = XL_JOIN_ROUND; break;
    case LINE_JOIN_BEVEL: pen->join = XL_JOIN_BEVEL; break;
    case LINE_JOIN_MITER: pen->join = XL_JOIN_MITER; break;
    default: break;
  }

  if (geometric) {
    pen->width = TruncToLong(attrs->elWidth.e);
    // A pure scale maps the width with the drawing (computed in 1/256 dots,
    // then cut to whole dots); rotations and shears leave it as given.
    if (transform && transform->iClass == LINE_XFORM_SCALE)
      pen->width = TruncToLong(double(attrs->elWidth.e) * 256.0 * double(transform->eM11)) >> 8;
  } else {
    pen->width = attrs->elWidth.l;
  }
  if (pen->width < 0) pen->width = horzResolution == 300 ? 4 : 8;
  return 1;
}

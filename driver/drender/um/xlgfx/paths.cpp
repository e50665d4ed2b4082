// Path construction and painting, the cursor, and the clip operators.
#include <algorithm>
#include <cstring>
#include <utility>

#include "xlgfx/xlgfx.h"
#include "xlgfx/xlgfx_internal.h"

namespace {

BOOL Op(XLGfx* g, XLOperator op) { return XL_WriteOperator(g->w, op); }

// NumberOfPoints, PointType and the operator, then the points as embedded
// data, `bytesPerPoint` 4 (two sint16) or 2 (two low bytes); the one-byte
// length holds up to 63 or 127 points.
BOOL PathPoints(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType, DWORD bytesPerPoint, XLOperator op) {
  XLSeq s(g->w);
  s.UInt16(static_cast<WORD>(count)).Attr(XLA_NumberOfPoints);
  s.UByte(pointType).Attr(XLA_PointType);
  s.Op(op);
  const DWORD limit = bytesPerPoint == 4 ? 64 : 128;
  if (count < limit) s.DataLengthByte(static_cast<BYTE>(count * bytesPerPoint));
  else s.DataLength(count * bytesPerPoint);
  for (DWORD i = 0; i < count; ++i) {
    if (bytesPerPoint == 4) {
      s.Raw16(WORD(points[i].x)).Raw16(WORD(points[i].y));
    } else {
      s.Raw8(static_cast<BYTE>(points[i].x)).Raw8(static_cast<BYTE>(points[i].y));
    }
  }
  return s.Send();
}

BOOL CountFits(const XLPoint* points, DWORD count) { return points && count > 0 && count <= XL_MAX_PATH_POINTS; }

BOOL AbsolutePath(XLGfx* g, const XLPoint* points, DWORD count, XLOperator op) {
  return PathPoints(g, points, count, XL_POINT_SINT16, 4, op);
}

// A byte point type is kept only when every coordinate fits it.
BYTE FittingType(const XLPoint* points, DWORD count, BYTE pointType) {
  if (pointType > XL_POINT_SBYTE) return pointType;
  const LONG lo = pointType == XL_POINT_SBYTE ? -128 : 0;
  const LONG hi = pointType == XL_POINT_SBYTE ? 127 : 255;
  for (DWORD i = 0; i < count; ++i) {
    if (points[i].x < lo || points[i].x > hi || points[i].y < lo || points[i].y > hi) return XL_POINT_SINT16;
  }
  return pointType;
}

BOOL RelativePath(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType, XLOperator op) {
  const BYTE type = FittingType(points, count, pointType);
  return PathPoints(g, points, count, type, type > XL_POINT_SBYTE ? 4 : 2, op);
}

// BoundingBox as a sint16 or uint16 box, each side clamped to the type's range.
XLSeq& SignedBox(XLSeq& s, const XLBox& box) {
  return s.SInt16Box(ClampS16(box.left), ClampS16(box.top), ClampS16(box.right), ClampS16(box.bottom))
      .Attr(XLA_BoundingBox);
}

XLSeq& UnsignedBox(XLSeq& s, const XLBox& box) {
  return s.UInt16Box(ClampU16(box.left), ClampU16(box.top), ClampU16(box.right), ClampU16(box.bottom))
      .Attr(XLA_BoundingBox);
}

BOOL ClipRegion(XLGfx* g, BYTE region, XLOperator op) {
  return XLSeq(g->w).UByte(region).Attr(XLA_ClipRegion).Op(op).Send();
}

BOOL CursorOp(XLGfx* g, SHORT x, SHORT y, XLOperator op) {
  return XLSeq(g->w).SInt16XY(x, y).Attr(XLA_Point).Op(op).Send();
}

}  // namespace

// ---- paths -------------------------------------------------------------------------------------

BOOL XL_NewPath(XLGfx* g) { return Op(g, XLOP_NewPath); }

BOOL XL_CloseSubPath(XLGfx* g) {
  Gfx_MarkPage(g, GFX_MARK_CLOSESUBPATH);
  return Op(g, XLOP_CloseSubPath);
}

BOOL XL_PaintPath(XLGfx* g) {
  Gfx_MarkPage(g, GFX_MARK_PAINTPATH);
  return Op(g, XLOP_PaintPath);
}

BOOL XL_BezierPath(XLGfx* g, const XLPoint* points, DWORD count) {
  if (!CountFits(points, count)) return FALSE;
  Gfx_MarkPage(g, GFX_MARK_BEZIERPATH);
  return AbsolutePath(g, points, count, XLOP_BezierPath);
}

BOOL XL_LinePath(XLGfx* g, const XLPoint* points, DWORD count) {
  if (!CountFits(points, count)) return FALSE;
  Gfx_MarkPage(g, GFX_MARK_LINEPATH);
  if (count == 1) return XLSeq(g->w).SInt16XY(points[0].x, points[0].y).Attr(XLA_EndPoint).Op(XLOP_LinePath).Send();
  return AbsolutePath(g, points, count, XLOP_LinePath);
}

BOOL XL_BezierRelPath(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType) {
  if (!CountFits(points, count)) return FALSE;
  Gfx_MarkPage(g, GFX_MARK_BEZIERRELPATH);
  return RelativePath(g, points, count, pointType, XLOP_BezierRelPath);
}

BOOL XL_LineRelPath(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType) {
  if (!CountFits(points, count)) return FALSE;
  Gfx_MarkPage(g, GFX_MARK_LINERELPATH);
  return RelativePath(g, points, count, pointType, XLOP_LineRelPath);
}

BOOL XL_RectanglePath(XLGfx* g, DWORD count, const XLBox& box) {
  if (count < 2) return TRUE;
  Gfx_MarkPage(g, GFX_MARK_RECTPATH);
  XLSeq s(g->w);
  return SignedBox(s, box).Op(XLOP_RectanglePath).Send();
}

BOOL XL_RectanglePathUnsigned(XLGfx* g, const XLBox& box, BOOL mark) {
  if (mark) Gfx_MarkPage(g, GFX_MARK_RECTPATH_UNSIGNED);
  XLSeq s(g->w);
  return UnsignedBox(s, box).Op(XLOP_RectanglePath).Send();
}

BOOL XL_Rectangle(XLGfx* g, const XLBox& box) {
  Gfx_MarkPage(g, GFX_MARK_RECTANGLE);
  XLSeq s(g->w);
  return SignedBox(s, box).Op(XLOP_Rectangle).Send();
}

BOOL XL_RectangleOrPath(XLGfx* g, DWORD count, const XLBox& box, BOOL path) {
  return path ? XL_RectanglePath(g, count, box) : XL_Rectangle(g, box);
}

BOOL XL_SetCursor(XLGfx* g, LONG x, LONG y) {
  const BOOL xOut = x < -32768 || x > 32767;
  const BOOL yOut = y < -32768 || y > 32767;
  if (!xOut && !yOut) return CursorOp(g, SHORT(x), SHORT(y), XLOP_SetCursor);
  // The far point is reached in two steps: the range's end first, then the
  // rest relative to it.
  const LONG fx = xOut ? ClampS16(x) : 0;
  const LONG fy = yOut ? ClampS16(y) : 0;
  BOOL ok = CursorOp(g, SHORT(fx), SHORT(fy), XLOP_SetCursor);
  return CursorOp(g, ClampS16(LONGLONG(x) - fx), ClampS16(LONGLONG(y) - fy), XLOP_SetCursorRel) && ok;
}

BOOL XL_MoveToFirstPoint(XLGfx* g, DWORD count, const XLPoint* points) {
  if (count == 0 || !points) return TRUE;
  return XL_SetCursor(g, points[0].x, points[0].y);
}

BOOL XL_LineRelPathCb(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType) {
  XL_LineRelPath(g, points, count, pointType);
  return TRUE;
}
BOOL XL_BezierRelPathCb(XLGfx* g, const XLPoint* points, DWORD count, BYTE pointType) {
  XL_BezierRelPath(g, points, count, pointType);
  return TRUE;
}
BOOL XL_LinePathCb(XLGfx* g, const XLPoint* points, DWORD count, BYTE) {
  XL_LinePath(g, points, count);
  return TRUE;
}
BOOL XL_BezierPathCb(XLGfx* g, const XLPoint* points, DWORD count, BYTE) {
  XL_BezierPath(g, points, count);
  return TRUE;
}

// ---- clips -------------------------------------------------------------------------------------

BOOL XL_SetClipReplace(XLGfx* g, BYTE region) { return ClipRegion(g, region, XLOP_SetClipReplace); }
BOOL XL_SetClipIntersect(XLGfx* g, BYTE region) { return ClipRegion(g, region, XLOP_SetClipIntersect); }

BOOL XL_SetClipRectangle(XLGfx* g, BYTE region, const XLBox& box) {
  XLSeq s(g->w);
  return SignedBox(s, box).UByte(region).Attr(XLA_ClipRegion).Op(XLOP_SetClipRectangle).Send();
}

BOOL XL_SetClipRectangleUnsigned(XLGfx* g, BYTE region, const XLBox& box) {
  XLSeq s(g->w);
  return UnsignedBox(s, box).UByte(region).Attr(XLA_ClipRegion).Op(XLOP_SetClipRectangle).Send();
}

BOOL XL_SetClipToPage(XLGfx* g) { return Op(g, XLOP_SetClipToPage); }

BOOL Gfx_PrintableSize(const PrintableArea& a, LONG* width, LONG* length) {
  LONGLONG w, h;
  if (a.nupOrBooklet) {
    // The cell at the page's zoom: the page's printable area over the zoom.
    w = a.pageWidth;
    h = a.pageLength;
    if (a.zoomPercent > 0) {
      w = w * 100 / a.zoomPercent;
      h = h * 100 / a.zoomPercent;
    }
  } else {
    if (a.sameAsOutput && a.scaleAuto) return FALSE;
    w = a.pageWidth;
    h = a.pageLength;
    const LONGLONG ow = a.outputWidth, oh = a.outputLength;
    if (ow > 0 && oh > 0 && w > 0 && h > 0 && (w > ow || h > oh)) {
      // The smaller of the two ratios fits the page onto the output paper.
      if (w * oh >= h * ow) {
        h = h * ow / w;
        w = ow;
      } else {
        w = w * oh / h;
        h = oh;
      }
    }
  }
  *width = static_cast<LONG>(w < 0 ? 0 : w > 0x7FFFFFFF ? 0x7FFFFFFF : w);
  *length = static_cast<LONG>(h < 0 ? 0 : h > 0x7FFFFFFF ? 0x7FFFFFFF : h);
  return TRUE;
}

namespace {

// The part of the printable area that stays on the sheet after the shift, in
// the page's units; FALSE when no clip is needed.
BOOL PrintableBox(const PrintableArea& a, XLBox* box) {
  LONG w = 0, h = 0;
  const bool shifted = !a.nupOrBooklet && (a.shiftX != 0 || a.shiftY != 0);
  if (!Gfx_PrintableSize(a, &w, &h)) {
    // The page on its own paper needs no clip of its own, unless a shift
    // moved it: then the sheet's printable area is where it must stop.
    if (!shifted) return FALSE;
    w = a.pageWidth;
    h = a.pageLength;
  }
  *box = XLBox{0, 0, w, h};
  if (!shifted) return TRUE;
  // The sheet's printable area lies at (-shift) in the moved page's units.
  const LONGLONG left = std::max<LONGLONG>(0, -LONGLONG(a.shiftX)), top = std::max<LONGLONG>(0, -LONGLONG(a.shiftY));
  const LONGLONG right = std::max<LONGLONG>(left, LONGLONG(w) - std::max<LONGLONG>(0, a.shiftX));
  const LONGLONG bottom = std::max<LONGLONG>(top, LONGLONG(h) - std::max<LONGLONG>(0, a.shiftY));
  auto fit = [](LONGLONG v) { return static_cast<LONG>(std::min<LONGLONG>(v, 0x7FFFFFFF)); };
  *box = XLBox{fit(left), fit(top), fit(right), fit(bottom)};
  return TRUE;
}

}  // namespace

BOOL Gfx_ClipToPrintable(XLGfx* g, BYTE region, const PrintableArea& area) {
  XLBox box{};
  if (!PrintableBox(area, &box)) return TRUE;
  BOOL ok = XL_RectanglePathUnsigned(g, box, FALSE);
  return XL_SetClipIntersect(g, region) && ok;
}

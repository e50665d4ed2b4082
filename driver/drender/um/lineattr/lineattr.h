// GDI's description of a line (its line attributes and the transform of the
// drawing call) turned into the pen record from which the pen selection
// writes PenWidth, LineCap, LineJoin and the dash array of stroked paths.
#pragma once

#include <vlmplat/windows.h>

// PCL XL LineCap and LineJoin codes.
constexpr BYTE XL_CAP_BUTT = 0;
constexpr BYTE XL_CAP_ROUND = 1;
constexpr BYTE XL_CAP_SQUARE = 2;
constexpr BYTE XL_JOIN_MITER = 0;
constexpr BYTE XL_JOIN_ROUND = 1;
constexpr BYTE XL_JOIN_BEVEL = 2;
constexpr BYTE XL_JOIN_NONE = 3;

constexpr WORD PEN_KIND_UNSET = 0xFFFF;
constexpr WORD PEN_KIND_SOLID = 1;
constexpr WORD PEN_KIND_DASHED = 7;
constexpr DWORD PEN_MAX_DASHES = 20;

struct PenRecord {
  WORD kind;         // PEN_KIND_*
  BYTE cap;          // XL_CAP_*
  BYTE join;         // XL_JOIN_*
  LONG width;        // device pixels; the pen selection sends the low 16 bits
  DWORD styleCount;  // entries taken from the style array
  LONG dashes[PEN_MAX_DASHES];  // device pixels; low 16 bits sent
  DWORD dashCount;   // 0 for a solid line
};
static_assert(sizeof(PenRecord) == 96);

// ---- what the conversion reads of GDI's records -------------------------------------
// The engine's line attributes, in the layout of the DDI record (a style entry
// or width is a float for geometric lines and an integer for cosmetic ones).
union LineFloatLong {
  FLOAT e;
  LONG l;
};
struct LineAttrsRecord {
  ULONG fl;        // LINE_GEOMETRIC, ...
  ULONG iJoin;     // LINE_JOIN_*
  ULONG iEndCap;   // LINE_ENDCAP_*
  LineFloatLong elWidth;
  FLOAT eMiterLimit;
  ULONG cstyle;    // entries of pstyle
  const LineFloatLong* pstyle;
  LineFloatLong elStyleState;
};
constexpr ULONG LINE_GEOMETRIC = 0x1;
constexpr ULONG LINE_JOIN_ROUND = 0;
constexpr ULONG LINE_JOIN_BEVEL = 1;
constexpr ULONG LINE_JOIN_MITER = 2;
constexpr ULONG LINE_ENDCAP_ROUND = 0;
constexpr ULONG LINE_ENDCAP_SQUARE = 1;
constexpr ULONG LINE_ENDCAP_BUTT = 2;

// The drawing call's transform as the engine classifies it (the transform
// object's class and matrix element M11).
struct LineTransform {
  ULONG iClass;  // LINE_XFORM_*
  FLOAT eM11;
};
constexpr ULONG LINE_XFORM_SCALE = 2;  // scale only, no rotation or shear

// Fills `pen` from the line attributes; `transform` may be NULL. A negative
// width becomes the thin-line default of the resolution: 4 dots at 300 dpi,
// else 8. Style arrays longer than PEN_MAX_DASHES keep their first entries.
// Returns 1, or 0 without a record or attributes.
BOOL Gfx_ConvertLineAttrs(LONG horzResolution, const LineAttrsRecord* attrs, const LineTransform* transform,
                          PenRecord* pen);

// The value emitters and the fixed operator sequences. Each emitter builds its
// bytes in a small stack buffer and hands them to the job's output in one call;
// the framing operators use one call per value.
#include "pclxl/xlwriter.h"

#include <cstring>

const BYTE kXLTypeTags[26] = {
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4,        // ubyte uint16 uint32 sint16 sint32
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4,        // the xy forms
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4,        // the box forms
    0xC8, 0xC9, 0xCA, 0xCB, 0xCC,        // the arrays
    0xFA, 0xFB, 0xF8, 0xF9, 0xC5, 0xD5,  // dataLength dataLengthByte attr attr2 real32 real32_xy
};

const BYTE kXLOperators[kXLOperatorCount] = {
    0x41, 0x42, 0x43, 0x44, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0xFF,  // 0
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x4F,  // 12
    0x50, 0x51, 0xFF, 0x52, 0x53, 0xFF, 0x54, 0x55, 0xFF, 0xFF, 0xFF, 0xFF,  // 24
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x61, 0x62,  // 36
    0x63, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x65, 0x56,  // 48
    0x66, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x67,  // 60
    0x68, 0x69, 0x6A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x6B, 0x6C, 0xFF,  // 72
    0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78,  // 84
    0x79, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7A, 0x7B, 0x7C,  // 96
    0x7D, 0x7F, 0x80, 0x81, 0x84, 0xFF, 0x85, 0x86, 0xFF, 0xFF, 0x91, 0xFF,  // 108
    0x93, 0xFF, 0x95, 0xFF, 0x96, 0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9E, 0x9F,  // 120
    0xA0, 0xA1, 0xA2, 0xA3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xA8, 0xA9,  // 132
    0xAA, 0xB0, 0xB1, 0xB2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xB3, 0xB4, 0xFF,  // 144
    0xFF, 0xFF, 0xB5, 0xB6, 0xFF, 0xB8, 0xB9, 0x5F, 0x46,                    // 156
};

namespace {

BOOL Emit(XLWriter* w, const BYTE* bytes, DWORD count) { return w->out(w->sink, bytes, count); }

BYTE* Put16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  return p + 2;
}

BYTE* Put32(BYTE* p, DWORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
  p[3] = static_cast<BYTE>(v >> 24);
  return p + 4;
}

BOOL Emit16(XLWriter* w, BYTE tag, WORD v) {
  BYTE b[3] = {tag};
  Put16(b + 1, v);
  return Emit(w, b, 3);
}

BOOL Emit32(XLWriter* w, BYTE tag, DWORD v) {
  BYTE b[5] = {tag};
  Put32(b + 1, v);
  return Emit(w, b, 5);
}

BOOL EmitArray16(XLWriter* w, BYTE tag, const WORD* values, WORD count) {
  BYTE head[4] = {tag, XL_TAG_UINT16};
  Put16(head + 2, count);
  BOOL ok = Emit(w, head, 4);
  BYTE chunk[256];
  for (WORD i = 0; i < count;) {
    DWORD n = 0;
    for (; i < count && n < sizeof chunk; ++i, n += 2) Put16(chunk + n, values[i]);
    ok = Emit(w, chunk, n);
  }
  return ok;
}

// The name of a stream as a ubyte_array attribute value, then F8 8B.
BOOL EmitStreamName(XLWriter* w, const char* name) {
  size_t n = name ? std::strlen(name) : 0;
  if (n > 0xFFFF) n = 0xFFFF;
  XL_WriteUByteArray(w, reinterpret_cast<const BYTE*>(name ? name : ""), static_cast<WORD>(n));
  return XL_WriteUByte(w, XLA_StreamName, TRUE);
}

}  // namespace

// ---- values ------------------------------------------------------------------------

BOOL XL_WriteOperator(XLWriter* w, int op) {
  BYTE b = (op >= 0 && op < kXLOperatorCount) ? kXLOperators[op] : 0xFF;
  return Emit(w, &b, 1);
}

BOOL XL_WriteUByte(XLWriter* w, BYTE value, BOOL attribute) {
  BYTE b[2] = {attribute ? XL_TAG_ATTR_UBYTE : XL_TAG_UBYTE, value};
  return Emit(w, b, 2);
}

BOOL XL_WriteUInt16(XLWriter* w, WORD value, BOOL attribute) {
  return Emit16(w, attribute ? XL_TAG_ATTR_UINT16 : XL_TAG_UINT16, value);
}

BOOL XL_WriteSInt16(XLWriter* w, SHORT value) { return Emit16(w, XL_TAG_SINT16, static_cast<WORD>(value)); }
BOOL XL_WriteUInt32(XLWriter* w, DWORD value) { return Emit32(w, XL_TAG_UINT32, value); }
BOOL XL_WriteSInt32(XLWriter* w, LONG value) { return Emit32(w, XL_TAG_SINT32, static_cast<DWORD>(value)); }
BOOL XL_WriteReal32(XLWriter* w, DWORD bits) { return Emit32(w, XL_TAG_REAL32, bits); }

BOOL XL_WriteUInt16XY(XLWriter* w, WORD x, WORD y) {
  BYTE b[5] = {XL_TAG_UINT16_XY};
  Put16(Put16(b + 1, x), y);
  return Emit(w, b, 5);
}

BOOL XL_WriteSInt16XY(XLWriter* w, SHORT x, SHORT y) {
  BYTE b[5] = {XL_TAG_SINT16_XY};
  Put16(Put16(b + 1, static_cast<WORD>(x)), static_cast<WORD>(y));
  return Emit(w, b, 5);
}

BOOL XL_WriteReal32XY(XLWriter* w, DWORD xBits, DWORD yBits) {
  BYTE b[9] = {XL_TAG_REAL32_XY};
  Put32(Put32(b + 1, xBits), yBits);
  return Emit(w, b, 9);
}

BOOL XL_WriteUInt16Box(XLWriter* w, WORD a, WORD b2, WORD c, WORD d) {
  BYTE b[9] = {XL_TAG_UINT16_BOX};
  Put16(Put16(Put16(Put16(b + 1, a), b2), c), d);
  return Emit(w, b, 9);
}

BOOL XL_WriteSInt16Box(XLWriter* w, SHORT a, SHORT b2, SHORT c, SHORT d) {
  BYTE b[9] = {XL_TAG_SINT16_BOX};
  Put16(Put16(Put16(Put16(b + 1, static_cast<WORD>(a)), static_cast<WORD>(b2)), static_cast<WORD>(c)),
        static_cast<WORD>(d));
  return Emit(w, b, 9);
}

BOOL XL_WriteUByteArray(XLWriter* w, const BYTE* bytes, WORD count) {
  BYTE head[4] = {XL_TAG_UBYTE_ARRAY, XL_TAG_UINT16};
  Put16(head + 2, count);
  BOOL ok = Emit(w, head, 4);
  if (count) ok = Emit(w, bytes, count);
  return ok;
}

BOOL XL_WriteUInt16Array(XLWriter* w, const WORD* values, WORD count) {
  return EmitArray16(w, XL_TAG_UINT16_ARRAY, values, count);
}

BOOL XL_WriteSInt16Array(XLWriter* w, const SHORT* values, WORD count) {
  return EmitArray16(w, XL_TAG_SINT16_ARRAY, reinterpret_cast<const WORD*>(values), count);
}

BOOL XL_WriteAttr(XLWriter* w, BYTE id) { return XL_WriteUByte(w, id, TRUE); }
BOOL XL_WriteDataLength(XLWriter* w, DWORD count) { return Emit32(w, XL_TAG_DATA_LENGTH, count); }

BOOL XL_WriteDataLengthByte(XLWriter* w, BYTE count) {
  BYTE b[2] = {XL_TAG_DATA_LENGTH_BYTE, count};
  return Emit(w, b, 2);
}

BOOL XL_WriteRaw(XLWriter* w, const void* bytes, DWORD count) {
  if (count == 0) return TRUE;
  return Emit(w, static_cast<const BYTE*>(bytes), count);
}

// ---- session, data source and page framing -------------------------------------------

BOOL XL_BeginSession(XLWriter* w) {
  XL_WriteUInt16XY(w, w->resX, w->resY);
  XL_WriteAttr(w, XLA_UnitsPerMeasure);
  XL_WriteUByte(w, 0, FALSE);  // eInch
  XL_WriteAttr(w, XLA_Measure);
  XL_WriteUByte(w, 2, FALSE);  // eErrorPage
  XL_WriteAttr(w, XLA_ErrorReport);
  return XL_WriteOperator(w, XLOP_BeginSession);
}

BOOL XL_EndSession(XLWriter* w) { return XL_WriteOperator(w, XLOP_EndSession); }

BOOL XL_OpenDataSource(XLWriter* w) {
  XL_WriteUByte(w, 0, FALSE);  // eDefaultDataSource
  XL_WriteAttr(w, XLA_SourceType);
  XL_WriteUByte(w, 1, FALSE);  // eBinaryLowByteFirst
  XL_WriteAttr(w, XLA_DataOrg);
  return XL_WriteOperator(w, XLOP_OpenDataSource);
}

BOOL XL_CloseDataSource(XLWriter* w) { return XL_WriteOperator(w, XLOP_CloseDataSource); }

BOOL XL_SetPageOrigin(XLWriter* w) {
  XL_WriteSInt16XY(w, w->originX, w->originY);
  XL_WriteAttr(w, XLA_PageOrigin);
  return XL_WriteOperator(w, XLOP_SetPageOrigin);
}

BOOL XL_SetPageRotation(XLWriter* w, SHORT angle) {
  XL_WriteSInt16(w, angle);
  XL_WriteAttr(w, XLA_PageAngle);
  return XL_WriteOperator(w, XLOP_SetPageRotation);
}

BOOL XL_SetPageScale(XLWriter* w, LONG sx, LONG sy) {
  XL_WriteReal32XY(w, XL_FixedToReal32(sx), XL_FixedToReal32(sy));
  XL_WriteAttr(w, XLA_PageScale);
  return XL_WriteOperator(w, XLOP_SetPageScale);
}

BOOL XL_SetPageDefaultCTM(XLWriter* w) { return XL_WriteOperator(w, XLOP_SetPageDefaultCTM); }
BOOL XL_PushGS(XLWriter* w) { return XL_WriteOperator(w, XLOP_PushGS); }

// The device restores its graphics state, so whatever the cache remembers of
// the state being popped is no longer true.
BOOL XL_PopGS(XLWriter* w) {
  if (w->forgetGraphicsState) w->forgetGraphicsState(w->sink);
  return XL_WriteOperator(w, XLOP_PopGS);
}

// ---- streams ----------------------------------------------------------------------------

BOOL XL_BeginStream(XLWriter* w, const char* name) {
  EmitStreamName(w, name);
  return XL_WriteOperator(w, XLOP_BeginStream);
}

BOOL XL_ReadStream(XLWriter* w, DWORD length) {
  XL_WriteUInt32(w, length);
  XL_WriteAttr(w, XLA_StreamDataLength);
  XL_WriteOperator(w, XLOP_ReadStream);
  return XL_WriteDataLength(w, length);
}

BOOL XL_EndStream(XLWriter* w) { return XL_WriteOperator(w, XLOP_EndStream); }

BOOL XL_ExecStream(XLWriter* w, const char* name) {
  EmitStreamName(w, name);
  return XL_WriteOperator(w, XLOP_ExecStream);
}

BOOL XL_RemoveStream(XLWriter* w, const char* name) {
  EmitStreamName(w, name);
  return XL_WriteOperator(w, XLOP_RemoveStream);
}

// ---- images ------------------------------------------------------------------------------

BOOL XL_BeginImage(XLWriter* w, DWORD sourceWidth, DWORD sourceHeight, int colourKind, BYTE colourMapping,
                   const RECTL* destination) {
  BYTE depth = colourKind == 1 ? 0 : colourKind == 2 ? 1 : 2;  // e1Bit, e4Bit, e8Bit
  BYTE b[26];
  BYTE* p = b;
  *p++ = XL_TAG_UBYTE, *p++ = colourMapping, *p++ = XL_TAG_ATTR_UBYTE, *p++ = XLA_ColorMapping;
  *p++ = XL_TAG_UBYTE, *p++ = depth, *p++ = XL_TAG_ATTR_UBYTE, *p++ = XLA_ColorDepth;
  *p++ = XL_TAG_UINT16, p = Put16(p, static_cast<WORD>(sourceWidth));
  *p++ = XL_TAG_ATTR_UBYTE, *p++ = XLA_SourceWidth;
  *p++ = XL_TAG_UINT16, p = Put16(p, static_cast<WORD>(sourceHeight));
  *p++ = XL_TAG_ATTR_UBYTE, *p++ = XLA_SourceHeight;
  *p++ = XL_TAG_UINT16_XY;
  p = Put16(p, static_cast<WORD>(destination->right - destination->left));
  p = Put16(p, static_cast<WORD>(destination->bottom - destination->top));
  *p++ = XL_TAG_ATTR_UBYTE, *p++ = XLA_DestinationSize;
  *p++ = kXLOperators[XLOP_BeginImage];
  return Emit(w, b, static_cast<DWORD>(p - b));
}

BOOL XL_ReadImage(XLWriter* w, const BYTE* data, DWORD startLine, DWORD blockHeight, DWORD count,
                  BYTE compressMode) {
  BYTE b[15];
  BYTE* p = b;
  *p++ = XL_TAG_UINT16, p = Put16(p, static_cast<WORD>(startLine));
  *p++ = XL_TAG_ATTR_UBYTE, *p++ = XLA_StartLine;
  *p++ = XL_TAG_UINT16, p = Put16(p, static_cast<WORD>(blockHeight));
  *p++ = XL_TAG_ATTR_UBYTE, *p++ = XLA_BlockHeight;
  *p++ = XL_TAG_UBYTE, *p++ = compressMode, *p++ = XL_TAG_ATTR_UBYTE, *p++ = XLA_CompressMode;
  *p++ = kXLOperators[XLOP_ReadImage];
  Emit(w, b, 15);
  if (count < 256) XL_WriteDataLengthByte(w, static_cast<BYTE>(count));
  else XL_WriteDataLength(w, count);
  return XL_WriteRaw(w, data, count);
}

BOOL XL_EndImage(XLWriter* w) { return XL_WriteOperator(w, XLOP_EndImage); }

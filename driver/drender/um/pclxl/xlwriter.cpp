// The byte builder, the value emitters and the fixed operator sequences.
// Each emitter builds its bytes in a small stack buffer and hands them to the
// job's output in one call; the framing operators use one call per value.
#include "pclxl/xlwriter.h"

#include <algorithm>
#include <cstring>

// ---- the operator table, checked when it is compiled ---------------------------------------

namespace {

// Starting previous at -1 lets number 0 pass. The comparison is strict, so a repeated number fails
// as well; XL_BuildOperatorTable would otherwise let the later row overwrite the earlier one.
constexpr bool RowsAscend() {
  int previous = -1;
  for (const XLOperatorRow& r : kXLOperatorRows) {
    if (r.number >= kXLOperatorCount || r.opcode == kXLNoOperator || r.number <= previous) return false;
    previous = r.number;
  }
  return true;
}

// Every opcode has one row, except VendorUnique's, which has two.
constexpr bool OpcodesUnique() {
  // Each row is compared with the whole table, itself included, so a count of 1 means no other row
  // has its opcode. 0x46 must count 2, for the rows numbered 4 and 164.
  for (const XLOperatorRow& a : kXLOperatorRows) {
    int same = 0;
    for (const XLOperatorRow& b : kXLOperatorRows) same += a.opcode == b.opcode;
    if (same != (a.opcode == kXLOperators[XLOP_VendorUnique] ? 2 : 1)) return false;
  }
  return true;
}

}  // namespace

static_assert(RowsAscend(), "operator rows are in ascending number order, inside the table");
static_assert(OpcodesUnique(), "an opcode belongs to one operator");
static_assert(kXLOperators[XLOP_VendorUniqueMain] == kXLOperators[XLOP_VendorUnique]);
// Ties three things together for each row: the enumerator, the row's number and the opcode found
// by look-up. For BeginImage it asserts that XLOP_BeginImage is 145 and that kXLOperators[145] is
// 0xB0.
#define XL_CHECK_ROW(name, number, opcode) \
  static_assert(XLOP_##name == (number) && kXLOperators[XLOP_##name] == (opcode), #name);
XL_OPERATOR_ROWS(XL_CHECK_ROW)
#undef XL_CHECK_ROW

// ---- the byte builder ------------------------------------------------------------------------

XLSeq& XLSeq::Data(const void* bytes, DWORD count) {
  // An empty put leaves before memcpy, so its pointer is not read. An empty array is therefore
  // just its tag and a zero count.
  if (count == 0) return *this;
  // Pending bytes must leave first to keep the stream in order. With 250 bytes waiting and 10 more
  // to add, 260 exceeds 256, so the 250 are sent and the 10 start an empty buffer.
  if (n_ + count > sizeof buf_) Send();
  if (count > sizeof buf_) {
    // The output call stands left of the && so that it is made even after an earlier failure,
    // while ok_ still remembers that failure.
    ok_ = w_->out(w_->sink, static_cast<const BYTE*>(bytes), count) && ok_;
    return *this;
  }
  std::memcpy(buf_ + n_, bytes, count);
  n_ += count;
  return *this;
}

// With nothing pending no output call is made and the result so far is returned. The buffer is
// emptied even when the call fails, so those bytes are not sent again, and the same builder can go
// on to the next piece.
BOOL XLSeq::Send() {
  if (n_) ok_ = w_->out(w_->sink, buf_, n_) && ok_;
  n_ = 0;
  return ok_;
}

namespace {

// The name of a stream as a ubyte_array attribute value, then F8 8B.
XLSeq& StreamName(XLSeq& s, const char* name) {
  // A null name becomes an empty array. Longer names are cut at 65,535 bytes because the array's
  // element count is a uint16.
  size_t n = name ? std::strlen(name) : 0;
  if (n > 0xFFFF) n = 0xFFFF;
  return s.UByteArray(reinterpret_cast<const BYTE*>(name ? name : ""), static_cast<WORD>(n)).Attr(XLA_StreamName);
}

}  // namespace

// ---- values ------------------------------------------------------------------------

BOOL XL_WriteOperator(XLWriter* w, int op) {
  // The range test keeps a bad number from reading outside the table. Such a number, like one
  // without a row, still writes one byte, 0xFF.
  const BYTE b = (op >= 0 && op < kXLOperatorCount) ? kXLOperators[op] : kXLNoOperator;
  return XLSeq(w).Data(&b, 1).Send();
}

// The emitters below each use a temporary builder for one value. The closing Send is essential:
// XLSeq does not flush on destruction, so bytes left in it would be lost.
BOOL XL_WriteUByte(XLWriter* w, BYTE value) { return XLSeq(w).UByte(value).Send(); }
BOOL XL_WriteUInt16(XLWriter* w, WORD value) { return XLSeq(w).UInt16(value).Send(); }
BOOL XL_WriteSInt16(XLWriter* w, SHORT value) { return XLSeq(w).SInt16(value).Send(); }
BOOL XL_WriteUInt32(XLWriter* w, DWORD value) { return XLSeq(w).UInt32(value).Send(); }
BOOL XL_WriteSInt32(XLWriter* w, LONG value) { return XLSeq(w).SInt32(value).Send(); }
// Takes the finished IEEE bit pattern, such as XL_FixedToReal32 returns, not a number to convert:
// 1.0 is passed as 0x3F800000.
BOOL XL_WriteReal32(XLWriter* w, DWORD bits) { return XLSeq(w).Real32(bits).Send(); }
BOOL XL_WriteUInt16XY(XLWriter* w, WORD x, WORD y) { return XLSeq(w).UInt16XY(x, y).Send(); }
BOOL XL_WriteSInt16XY(XLWriter* w, SHORT x, SHORT y) { return XLSeq(w).SInt16XY(x, y).Send(); }
BOOL XL_WriteReal32XY(XLWriter* w, DWORD xBits, DWORD yBits) { return XLSeq(w).Real32XY(xBits, yBits).Send(); }
BOOL XL_WriteUInt16Box(XLWriter* w, WORD a, WORD b, WORD c, WORD d) { return XLSeq(w).UInt16Box(a, b, c, d).Send(); }
BOOL XL_WriteSInt16Box(XLWriter* w, SHORT a, SHORT b, SHORT c, SHORT d) {
  return XLSeq(w).SInt16Box(a, b, c, d).Send();
}
BOOL XL_WriteUByteArray(XLWriter* w, const BYTE* bytes, WORD count) {
  return XLSeq(w).UByteArray(bytes, count).Send();
}
// The count is in elements, not bytes. An array that outgrows the 256-byte buffer goes out in
// several output calls, split between elements.
BOOL XL_WriteUInt16Array(XLWriter* w, const WORD* values, WORD count) {
  return XLSeq(w).UInt16Array(values, count).Send();
}
BOOL XL_WriteSInt16Array(XLWriter* w, const SHORT* values, WORD count) {
  return XLSeq(w).SInt16Array(values, count).Send();
}
BOOL XL_WriteAttributeId(XLWriter* w, BYTE id) { return XLSeq(w).Attr(id).Send(); }
BOOL XL_WriteAttributeId16(XLWriter* w, WORD id) { return XLSeq(w).Attr16(id).Send(); }
BOOL XL_WriteDataLength(XLWriter* w, DWORD count) { return XLSeq(w).DataLength(count).Send(); }
BOOL XL_WriteDataLengthByte(XLWriter* w, BYTE count) { return XLSeq(w).DataLengthByte(count).Send(); }

BOOL XL_WriteRaw(XLWriter* w, const void* bytes, DWORD count) {
  if (count == 0) return TRUE;
  return w->out(w->sink, static_cast<const BYTE*>(bytes), count);
}

// ---- session, data source and page framing -------------------------------------------

BOOL XL_BeginSession(XLWriter* w) {
  XL_WriteUInt16XY(w, w->resX, w->resY);
  XL_WriteAttributeId(w, XLA_UnitsPerMeasure);
  XL_WriteUByte(w, XL_MEASURE_INCH);
  XL_WriteAttributeId(w, XLA_Measure);
  XL_WriteUByte(w, XL_ERROR_PAGE);
  XL_WriteAttributeId(w, XLA_ErrorReport);
  return XL_WriteOperator(w, XLOP_BeginSession);
}

BOOL XL_EndSession(XLWriter* w) { return XL_WriteOperator(w, XLOP_EndSession); }

BOOL XL_OpenDataSource(XLWriter* w) {
  XL_WriteUByte(w, XL_SOURCE_DEFAULT);
  XL_WriteAttributeId(w, XLA_SourceType);
  // This declaration has to agree with Raw16 and Raw32, which put the low byte first.
  XL_WriteUByte(w, XL_DATAORG_LOW_BYTE_FIRST);
  XL_WriteAttributeId(w, XLA_DataOrg);
  return XL_WriteOperator(w, XLOP_OpenDataSource);
}

BOOL XL_CloseDataSource(XLWriter* w) { return XL_WriteOperator(w, XLOP_CloseDataSource); }

BOOL XL_SetPageOrigin(XLWriter* w, LONG x, LONG y) {
  // The operator takes 16 bits: an origin beyond them (a large custom paper,
  // a shift or a shrink from a damaged record) stays at the sheet's edge
  // instead of wrapping to its far side.
  w->originX = static_cast<SHORT>(std::clamp<LONG>(x, -32768, 32767));
  w->originY = static_cast<SHORT>(std::clamp<LONG>(y, -32768, 32767));
  // The context holds what is sent, not what was asked for: an x of 40000 is stored and written as
  // 32767, where a plain cast would have made it -25536.
  XL_WriteSInt16XY(w, w->originX, w->originY);
  XL_WriteAttributeId(w, XLA_PageOrigin);
  return XL_WriteOperator(w, XLOP_SetPageOrigin);
}

BOOL XL_SetPageRotation(XLWriter* w, SHORT angle) {
  XL_WriteSInt16(w, angle);
  XL_WriteAttributeId(w, XLA_PageAngle);
  return XL_WriteOperator(w, XLOP_SetPageRotation);
}

BOOL XL_SetPageScale(XLWriter* w, LONG sx, LONG sy) {
  // For example, 500,000 becomes 0x3F000000 (0.5) and 1,500,000 becomes 0x3FC00000 (1.5).
  XL_WriteReal32XY(w, XL_FixedToReal32(sx), XL_FixedToReal32(sy));
  XL_WriteAttributeId(w, XLA_PageScale);
  return XL_WriteOperator(w, XLOP_SetPageScale);
}

BOOL XL_SetPageDefaultCTM(XLWriter* w) { return XL_WriteOperator(w, XLOP_SetPageDefaultCTM); }
BOOL XL_PushGS(XLWriter* w) { return XL_WriteOperator(w, XLOP_PushGS); }

// The device restores its graphics state, so whatever the cache remembers of
// the state being popped is no longer true.
BOOL XL_PopGS(XLWriter* w) {
  // The hook is optional. It runs before the write, so the cache is dropped even if the output
  // call then fails.
  if (w->forgetGraphicsState) w->forgetGraphicsState(w->sink);
  return XL_WriteOperator(w, XLOP_PopGS);
}

// ---- streams ----------------------------------------------------------------------------

BOOL XL_BeginStream(XLWriter* w, const char* name) {
  // The builder needs a name here because StreamName takes a non-const reference, which a
  // temporary cannot bind to.
  XLSeq s(w);
  return StreamName(s, name).Op(XLOP_BeginStream).Send();
}

// The length always goes as FA and four bytes.
BOOL XL_ReadStream(XLWriter* w, DWORD length) {
  // The length goes out twice, as the attribute's value and as the embedded-data length after the
  // operator. A length of 10 gives C2 0A 00 00 00 F8 8C 5C FA 0A 00 00 00, and the caller owes
  // exactly 10 bytes next.
  return XLSeq(w).UInt32(length).Attr(XLA_StreamDataLength).Op(XLOP_ReadStream).DataLength(length).Send();
}

BOOL XL_EndStream(XLWriter* w) { return XL_WriteOperator(w, XLOP_EndStream); }

BOOL XL_ExecStream(XLWriter* w, const char* name) {
  XLSeq s(w);
  return StreamName(s, name).Op(XLOP_ExecStream).Send();
}

BOOL XL_RemoveStream(XLWriter* w, const char* name) {
  XLSeq s(w);
  return StreamName(s, name).Op(XLOP_RemoveStream).Send();
}

// ---- images ------------------------------------------------------------------------------

void XL_PutImageHead(XLSeq& s, BYTE colourMapping, int colourKind, WORD sourceWidth, WORD sourceHeight,
                     WORD destWidth, WORD destHeight) {
  // Only appends to the caller's builder; the caller still has to add the operator and call Send,
  // as XL_BeginImage does.
  s.UByte(colourMapping).Attr(XLA_ColorMapping);
  s.UByte(XL_DepthOfKind(colourKind)).Attr(XLA_ColorDepth);
  s.UInt16(sourceWidth).Attr(XLA_SourceWidth);
  s.UInt16(sourceHeight).Attr(XLA_SourceHeight);
  s.UInt16XY(destWidth, destHeight).Attr(XLA_DestinationSize);
}

void XL_PutBlockHead(XLSeq& s, WORD startLine, WORD blockHeight, BYTE compressMode) {
  s.UInt16(startLine).Attr(XLA_StartLine);
  s.UInt16(blockHeight).Attr(XLA_BlockHeight);
  s.UByte(compressMode).Attr(XLA_CompressMode);
}

BOOL XL_BeginImage(XLWriter* w, DWORD sourceWidth, DWORD sourceHeight, int colourKind, BYTE colourMapping,
                   const RECTL* destination) {
  XLSeq s(w);
  // The casts keep the low 16 bits, so source and destination sizes must lie within 0 to 65,535.
  // Right and bottom are exclusive: left 100 and right 300 give a width of 200.
  XL_PutImageHead(s, colourMapping, colourKind, static_cast<WORD>(sourceWidth), static_cast<WORD>(sourceHeight),
                  static_cast<WORD>(destination->right - destination->left),
                  static_cast<WORD>(destination->bottom - destination->top));
  return s.Op(XLOP_BeginImage).Send();
}

// The operator goes out on its own, the data length and the data after it.
BOOL XL_ReadImage(XLWriter* w, const BYTE* data, DWORD startLine, DWORD blockHeight, DWORD count,
                  BYTE compressMode) {
  XLSeq s(w);
  XL_PutBlockHead(s, static_cast<WORD>(startLine), static_cast<WORD>(blockHeight), compressMode);
  // This Send empties the builder but keeps its success flag, so the final Send reports on both
  // parts.
  s.Op(XLOP_ReadImage).Send();
  // 255 bytes are announced as FB FF, 256 as FA 00 01 00 00. Data larger than the buffer is passed
  // to the output straight from the caller's memory, after the length has been sent.
  return s.DataLengthFor(count).Data(data, count).Send();
}

BOOL XL_EndImage(XLWriter* w) { return XL_WriteOperator(w, XLOP_EndImage); }

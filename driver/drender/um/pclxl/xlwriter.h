// PCL XL writer: binary stream, low byte first. A value is its data-type tag
// followed by little-endian bytes; an attribute is a value followed by F8 and
// a one-byte id; an operator is one byte after its attributes; embedded data
// follows its operator behind FA (four-byte length) or FB (one-byte length).
//
// Every byte goes through the writer's output procedure (the job's Out_Write),
// which decides between the spooler buffer and the page store. The writer
// keeps no state of its own beyond its context, so jobs on several threads
// never meet.
#pragma once

#include <vlmplat/windows.h>

// ---- data-type tags ---------------------------------------------------------------
constexpr BYTE XL_TAG_UBYTE = 0xC0;
constexpr BYTE XL_TAG_UINT16 = 0xC1;
constexpr BYTE XL_TAG_UINT32 = 0xC2;
constexpr BYTE XL_TAG_SINT16 = 0xC3;
constexpr BYTE XL_TAG_SINT32 = 0xC4;
constexpr BYTE XL_TAG_REAL32 = 0xC5;
constexpr BYTE XL_TAG_UBYTE_ARRAY = 0xC8;
constexpr BYTE XL_TAG_UINT16_ARRAY = 0xC9;
constexpr BYTE XL_TAG_UINT32_ARRAY = 0xCA;
constexpr BYTE XL_TAG_SINT16_ARRAY = 0xCB;
constexpr BYTE XL_TAG_SINT32_ARRAY = 0xCC;
constexpr BYTE XL_TAG_UBYTE_XY = 0xD0;
constexpr BYTE XL_TAG_UINT16_XY = 0xD1;
constexpr BYTE XL_TAG_UINT32_XY = 0xD2;
constexpr BYTE XL_TAG_SINT16_XY = 0xD3;
constexpr BYTE XL_TAG_SINT32_XY = 0xD4;
constexpr BYTE XL_TAG_REAL32_XY = 0xD5;
constexpr BYTE XL_TAG_UBYTE_BOX = 0xE0;
constexpr BYTE XL_TAG_UINT16_BOX = 0xE1;
constexpr BYTE XL_TAG_UINT32_BOX = 0xE2;
constexpr BYTE XL_TAG_SINT16_BOX = 0xE3;
constexpr BYTE XL_TAG_SINT32_BOX = 0xE4;
constexpr BYTE XL_TAG_ATTR_UBYTE = 0xF8;
constexpr BYTE XL_TAG_ATTR_UINT16 = 0xF9;
constexpr BYTE XL_TAG_DATA_LENGTH = 0xFA;
constexpr BYTE XL_TAG_DATA_LENGTH_BYTE = 0xFB;

// The writer's data-type table, indexed by its type number.
inline constexpr BYTE kXLTypeTags[26] = {
    XL_TAG_UBYTE,       XL_TAG_UINT16,        XL_TAG_UINT32,       XL_TAG_SINT16,       XL_TAG_SINT32,        // 0
    XL_TAG_UBYTE_XY,    XL_TAG_UINT16_XY,     XL_TAG_UINT32_XY,    XL_TAG_SINT16_XY,    XL_TAG_SINT32_XY,     // 5
    XL_TAG_UBYTE_BOX,   XL_TAG_UINT16_BOX,    XL_TAG_UINT32_BOX,   XL_TAG_SINT16_BOX,   XL_TAG_SINT32_BOX,    // 10
    XL_TAG_UBYTE_ARRAY, XL_TAG_UINT16_ARRAY,  XL_TAG_UINT32_ARRAY, XL_TAG_SINT16_ARRAY, XL_TAG_SINT32_ARRAY,  // 15
    XL_TAG_DATA_LENGTH, XL_TAG_DATA_LENGTH_BYTE, XL_TAG_ATTR_UBYTE, XL_TAG_ATTR_UINT16, XL_TAG_REAL32,        // 20
    XL_TAG_REAL32_XY,                                                                                        // 25
};

// ---- operators ---------------------------------------------------------------------------
// The writer's operator table, one row per operator: its name, the writer's
// operator number (what callers pass) and the opcode the format gives it.
// The rows are in number order; a number without a row has no operator.
// VendorUnique's opcode appears twice: at 4 inside the main range and at 164
// after it, which is the number callers use. Number 10 holds 4C, an opcode
// no emitter here needs a name for.
#define XL_OPERATOR_ROWS(X)          \
  X(BeginSession, 0, 0x41)           \
  X(EndSession, 1, 0x42)             \
  X(BeginPage, 2, 0x43)              \
  X(EndPage, 3, 0x44)                \
  X(VendorUniqueMain, 4, 0x46)       \
  X(Comment, 5, 0x47)                \
  X(OpenDataSource, 6, 0x48)         \
  X(CloseDataSource, 7, 0x49)        \
  X(EchoComment, 8, 0x4A)            \
  X(Query, 9, 0x4B)                  \
  X(Op4C, 10, 0x4C)                  \
  X(BeginFontHeader, 23, 0x4F)       \
  X(ReadFontHeader, 24, 0x50)        \
  X(EndFontHeader, 25, 0x51)         \
  X(BeginChar, 27, 0x52)             \
  X(ReadChar, 28, 0x53)              \
  X(EndChar, 30, 0x54)               \
  X(RemoveFont, 31, 0x55)            \
  X(BeginStream, 41, 0x5B)           \
  X(ReadStream, 42, 0x5C)            \
  X(EndStream, 43, 0x5D)             \
  X(ExecStream, 44, 0x5E)            \
  X(PopGS, 45, 0x60)                 \
  X(PushGS, 46, 0x61)                \
  X(SetClipReplace, 47, 0x62)        \
  X(SetBrushSource, 48, 0x63)        \
  X(SetCharAngle, 57, 0x64)          \
  X(SetCharScale, 58, 0x65)          \
  X(SetCharAttributes, 59, 0x56)     \
  X(SetCharShear, 60, 0x66)          \
  X(SetClipIntersect, 71, 0x67)      \
  X(SetClipRectangle, 72, 0x68)      \
  X(SetClipToPage, 73, 0x69)         \
  X(SetColorSpace, 74, 0x6A)         \
  X(SetCursor, 81, 0x6B)             \
  X(SetCursorRel, 82, 0x6C)          \
  X(SetHalftoneMethod, 84, 0x6D)     \
  X(SetFillMode, 85, 0x6E)           \
  X(SetFont, 86, 0x6F)               \
  X(SetLineDash, 87, 0x70)           \
  X(SetLineCap, 88, 0x71)            \
  X(SetLineJoin, 89, 0x72)           \
  X(SetMiterLimit, 90, 0x73)         \
  X(SetPageDefaultCTM, 91, 0x74)     \
  X(SetPageOrigin, 92, 0x75)         \
  X(SetPageRotation, 93, 0x76)       \
  X(SetPageScale, 94, 0x77)          \
  X(SetPaintTxMode, 95, 0x78)        \
  X(SetPenSource, 96, 0x79)          \
  X(SetPenWidth, 105, 0x7A)          \
  X(SetROP, 106, 0x7B)               \
  X(SetSourceTxMode, 107, 0x7C)      \
  X(SetCharBoldValue, 108, 0x7D)     \
  X(SetClipMode, 109, 0x7F)          \
  X(SetPathToClip, 110, 0x80)        \
  X(SetCharSubMode, 111, 0x81)       \
  X(CloseSubPath, 112, 0x84)         \
  X(NewPath, 114, 0x85)              \
  X(PaintPath, 115, 0x86)            \
  X(ArcPath, 118, 0x91)              \
  X(BezierPath, 120, 0x93)           \
  X(BezierRelPath, 122, 0x95)        \
  X(Chord, 124, 0x96)                \
  X(ChordPath, 125, 0x97)            \
  X(Ellipse, 126, 0x98)              \
  X(EllipsePath, 127, 0x99)          \
  X(LinePath, 128, 0x9B)             \
  X(LineRelPath, 129, 0x9D)          \
  X(Pie, 130, 0x9E)                  \
  X(PiePath, 131, 0x9F)              \
  X(Rectangle, 132, 0xA0)            \
  X(RectanglePath, 133, 0xA1)        \
  X(RoundRectangle, 134, 0xA2)       \
  X(RoundRectanglePath, 135, 0xA3)   \
  X(Text, 142, 0xA8)                 \
  X(TextPath, 143, 0xA9)             \
  X(SystemText, 144, 0xAA)           \
  X(BeginImage, 145, 0xB0)           \
  X(ReadImage, 146, 0xB1)            \
  X(EndImage, 147, 0xB2)             \
  X(BeginRastPattern, 153, 0xB3)     \
  X(ReadRastPattern, 154, 0xB4)      \
  X(EndRastPattern, 158, 0xB5)       \
  X(BeginScan, 159, 0xB6)            \
  X(EndScan, 161, 0xB8)              \
  X(ScanLineRel, 162, 0xB9)          \
  X(RemoveStream, 163, 0x5F)         \
  X(VendorUnique, 164, 0x46)

enum XLOperator : BYTE {
#define XL_OPERATOR_NUMBER(name, number, opcode) XLOP_##name = number,
  XL_OPERATOR_ROWS(XL_OPERATOR_NUMBER)
#undef XL_OPERATOR_NUMBER
};

struct XLOperatorRow {
  const char* name;
  BYTE number;
  BYTE opcode;
};
inline constexpr XLOperatorRow kXLOperatorRows[] = {
#define XL_OPERATOR_ROW(name, number, opcode) {#name, number, opcode},
    XL_OPERATOR_ROWS(XL_OPERATOR_ROW)
#undef XL_OPERATOR_ROW
};

constexpr int kXLOperatorCount = 165;
constexpr BYTE kXLNoOperator = 0xFF;

// Opcode per operator number, kXLNoOperator where the number has no row.
struct XLOperatorTable {
  BYTE opcodes[kXLOperatorCount];
  constexpr BYTE operator[](int number) const { return opcodes[number]; }
  constexpr const BYTE* begin() const { return opcodes; }
  constexpr const BYTE* end() const { return opcodes + kXLOperatorCount; }
};
constexpr XLOperatorTable XL_BuildOperatorTable() {
  XLOperatorTable t{};
  for (BYTE& b : t.opcodes) b = kXLNoOperator;
  for (const XLOperatorRow& r : kXLOperatorRows) t.opcodes[r.number] = r.opcode;
  return t;
}
inline constexpr XLOperatorTable kXLOperators = XL_BuildOperatorTable();

// ---- attribute ids (published) ------------------------------------------------------
enum XLAttribute : BYTE {
  XLA_PaletteDepth = 0x02,
  XLA_ColorSpace = 0x03,
  XLA_NullBrush = 0x04,
  XLA_NullPen = 0x05,
  XLA_PaletteData = 0x06,
  XLA_PatternSelectID = 0x08,
  XLA_GrayLevel = 0x09,
  XLA_RGBColor = 0x0B,
  XLA_MediaSize = 0x25,
  XLA_MediaSource = 0x26,
  XLA_MediaType = 0x27,
  XLA_Orientation = 0x28,
  XLA_PageAngle = 0x29,
  XLA_PageOrigin = 0x2A,
  XLA_PageScale = 0x2B,
  XLA_ROP3 = 0x2C,
  XLA_TxMode = 0x2D,
  XLA_CustomMediaSize = 0x2F,
  XLA_CustomMediaSizeUnits = 0x30,
  XLA_PageCopies = 0x31,
  XLA_SimplexPageMode = 0x34,
  XLA_DuplexPageMode = 0x35,
  XLA_BoundingBox = 0x42,
  XLA_DashOffset = 0x43,
  XLA_EndPoint = 0x45,
  XLA_FillMode = 0x46,
  XLA_LineCapStyle = 0x47,
  XLA_LineJoinStyle = 0x48,
  XLA_LineDashStyle = 0x4A,
  XLA_PenWidth = 0x4B,
  XLA_Point = 0x4C,
  XLA_NumberOfPoints = 0x4D,
  XLA_SolidLine = 0x4E,
  XLA_PointType = 0x50,
  XLA_ClipRegion = 0x53,
  XLA_ClipMode = 0x54,
  XLA_ColorDepth = 0x62,
  XLA_BlockHeight = 0x63,
  XLA_ColorMapping = 0x64,
  XLA_CompressMode = 0x65,
  XLA_DestinationSize = 0x67,
  XLA_PatternPersistence = 0x68,
  XLA_PatternDefineID = 0x69,
  XLA_SourceHeight = 0x6B,
  XLA_SourceWidth = 0x6C,
  XLA_StartLine = 0x6D,
  XLA_DataOrg = 0x82,
  XLA_Measure = 0x86,
  XLA_SourceType = 0x88,
  XLA_UnitsPerMeasure = 0x89,
  XLA_StreamName = 0x8B,
  XLA_StreamDataLength = 0x8C,
  XLA_ErrorReport = 0x8F,
  XLA_CharAngle = 0xA1,
  XLA_CharCode = 0xA2,
  XLA_CharDataSize = 0xA3,
  XLA_CharScale = 0xA4,
  XLA_CharShear = 0xA5,
  XLA_CharSize = 0xA6,
  XLA_FontHeaderLength = 0xA7,
  XLA_FontName = 0xA8,
  XLA_FontFormat = 0xA9,
  XLA_SymbolSet = 0xAA,
  XLA_TextData = 0xAB,
  XLA_XSpacingData = 0xAF,
  XLA_YSpacingData = 0xB0,
  XLA_CharBoldValue = 0xB1,
};

// ---- enumerated attribute values (the format's names in the comments) ------------------
// ColorSpace
constexpr BYTE XL_SPACE_GREY = 1;  // eGray
constexpr BYTE XL_SPACE_RGB = 2;   // eRGB
// ColorMapping
constexpr BYTE XL_MAPPING_DIRECT = 0;   // eDirectPixel
constexpr BYTE XL_MAPPING_INDEXED = 1;  // eIndexedPixel
// ColorDepth and PaletteDepth
constexpr BYTE XL_DEPTH_1BIT = 0;  // e1Bit
constexpr BYTE XL_DEPTH_4BIT = 1;  // e4Bit
constexpr BYTE XL_DEPTH_8BIT = 2;  // e8Bit
// CompressMode
constexpr BYTE XL_COMPRESS_NONE = 0;      // eNoCompression
constexpr BYTE XL_COMPRESS_RLE = 1;       // eRLECompression
constexpr BYTE XL_COMPRESS_JPEG = 2;      // eJPEGCompression
constexpr BYTE XL_COMPRESS_DELTAROW = 3;  // eDeltaRowCompression
// TxMode of SetPaintTxMode and SetSourceTxMode
constexpr BYTE XL_TX_OPAQUE = 0;       // eOpaque
constexpr BYTE XL_TX_TRANSPARENT = 1;  // eTransparent
// FillMode and ClipMode
constexpr BYTE XL_FILL_NONZERO = 0;  // eNonZeroWinding
constexpr BYTE XL_FILL_EVENODD = 1;  // eEvenOdd
// ClipRegion
constexpr BYTE XL_CLIP_INTERIOR = 0;  // eInterior
constexpr BYTE XL_CLIP_EXTERIOR = 1;  // eExterior
// PointType of the path operators
constexpr BYTE XL_POINT_UBYTE = 0;   // eUByte
constexpr BYTE XL_POINT_SBYTE = 1;   // eSByte
constexpr BYTE XL_POINT_UINT16 = 2;  // eUInt16
constexpr BYTE XL_POINT_SINT16 = 3;  // eSInt16
// PatternPersistence
constexpr BYTE XL_PATTERN_PAGE = 1;  // ePagePattern
// Measure, ErrorReport, SourceType and DataOrg of the session
constexpr BYTE XL_MEASURE_INCH = 0;             // eInch
constexpr BYTE XL_MEASURE_TENTH_MM = 2;         // eTenthsOfAMillimeter (also CustomMediaSizeUnits)
constexpr BYTE XL_ERROR_PAGE = 2;               // eErrorPage
constexpr BYTE XL_SOURCE_DEFAULT = 0;           // eDefaultDataSource
constexpr BYTE XL_DATAORG_LOW_BYTE_FIRST = 1;   // eBinaryLowByteFirst
// SimplexPageMode and DuplexPageMode
constexpr BYTE XL_SIMPLEX_FRONT = 0;             // eSimplexFrontSide
constexpr BYTE XL_DUPLEX_HORIZONTAL = 0;         // eDuplexHorizontalBinding
constexpr BYTE XL_DUPLEX_VERTICAL = 1;           // eDuplexVerticalBinding
// FontFormat: the one format the format defines.
constexpr BYTE XL_FONT_FORMAT = 0;

// ColorDepth of the driver's colour kinds: 1 one bit, 2 four bits, 3 and 5
// eight bits per component.
constexpr BYTE XL_DepthOfKind(int colourKind) {
  return colourKind == 1 ? XL_DEPTH_1BIT : colourKind == 2 ? XL_DEPTH_4BIT : XL_DEPTH_8BIT;
}

// ---- the writer's context ----------------------------------------------------------
// Lives in (or beside) the device record. `out` is the job's Out_Write and
// `sink` its device record; the resolution is the job's, in dots per inch; the
// page origin is the one SetPageOrigin sends; `forgetGraphicsState`, when set,
// drops the graphics-state cache before PopGS.
typedef BOOL (*XL_OutProc)(void* sink, const BYTE* bytes, DWORD count);
struct XLWriter {
  XL_OutProc out;
  void* sink;
  WORD resX, resY;
  SHORT originX, originY;
  void (*forgetGraphicsState)(void* sink);
};

// ---- the byte builder ------------------------------------------------------------------
// One operator with its attributes, built on the stack in the order the
// format's table gives and handed to the job's output by Send in one call.
// Each put writes one PCL XL value: its data-type tag, then its bytes low
// byte first. A sequence longer than the buffer goes out in pieces (never
// an overrun), and embedded data too large for it is handed over directly.
class XLSeq {
 public:
  explicit XLSeq(XLWriter* w) : w_(w) {}
  XLSeq(const XLSeq&) = delete;
  XLSeq& operator=(const XLSeq&) = delete;

  XLSeq& UByte(BYTE v) { return Raw8(XL_TAG_UBYTE).Raw8(v); }
  XLSeq& UInt16(WORD v) { return Raw8(XL_TAG_UINT16).Raw16(v); }
  XLSeq& SInt16(SHORT v) { return Raw8(XL_TAG_SINT16).Raw16(static_cast<WORD>(v)); }
  XLSeq& UInt32(DWORD v) { return Raw8(XL_TAG_UINT32).Raw32(v); }
  XLSeq& SInt32(LONG v) { return Raw8(XL_TAG_SINT32).Raw32(static_cast<DWORD>(v)); }
  XLSeq& Real32(DWORD bits) { return Raw8(XL_TAG_REAL32).Raw32(bits); }
  XLSeq& UInt16XY(WORD x, WORD y) { return Raw8(XL_TAG_UINT16_XY).Raw16(x).Raw16(y); }
  XLSeq& SInt16XY(SHORT x, SHORT y) {
    return Raw8(XL_TAG_SINT16_XY).Raw16(static_cast<WORD>(x)).Raw16(static_cast<WORD>(y));
  }
  XLSeq& Real32XY(DWORD xBits, DWORD yBits) { return Raw8(XL_TAG_REAL32_XY).Raw32(xBits).Raw32(yBits); }
  XLSeq& UInt16Box(WORD left, WORD top, WORD right, WORD bottom) {
    return Raw8(XL_TAG_UINT16_BOX).Raw16(left).Raw16(top).Raw16(right).Raw16(bottom);
  }
  XLSeq& SInt16Box(SHORT left, SHORT top, SHORT right, SHORT bottom) {
    return Raw8(XL_TAG_SINT16_BOX)
        .Raw16(static_cast<WORD>(left))
        .Raw16(static_cast<WORD>(top))
        .Raw16(static_cast<WORD>(right))
        .Raw16(static_cast<WORD>(bottom));
  }

  // Arrays: the array tag, the element count as a uint16 value, the elements.
  XLSeq& ArrayHead(BYTE tag, WORD count) { return Raw8(tag).UInt16(count); }
  XLSeq& UByteArray(const BYTE* bytes, WORD count) { return ArrayHead(XL_TAG_UBYTE_ARRAY, count).Data(bytes, count); }
  XLSeq& UInt16Array(const WORD* values, WORD count) {
    ArrayHead(XL_TAG_UINT16_ARRAY, count);
    for (WORD i = 0; i < count; ++i) Raw16(values[i]);
    return *this;
  }
  XLSeq& SInt16Array(const SHORT* values, WORD count) {
    ArrayHead(XL_TAG_SINT16_ARRAY, count);
    for (WORD i = 0; i < count; ++i) Raw16(static_cast<WORD>(values[i]));
    return *this;
  }

  // F8 id: the attribute that takes the value just put; F9 and two bytes.
  XLSeq& Attr(BYTE id) { return Raw8(XL_TAG_ATTR_UBYTE).Raw8(id); }
  XLSeq& Attr16(WORD id) { return Raw8(XL_TAG_ATTR_UINT16).Raw16(id); }
  XLSeq& Op(XLOperator op) { return Raw8(kXLOperators[op]); }

  // Embedded data: FA and four bytes, FB and one byte, or the choice the
  // image, pattern and character operators make (FB below 256 bytes).
  XLSeq& DataLength(DWORD count) { return Raw8(XL_TAG_DATA_LENGTH).Raw32(count); }
  XLSeq& DataLengthByte(BYTE count) { return Raw8(XL_TAG_DATA_LENGTH_BYTE).Raw8(count); }
  XLSeq& DataLengthFor(DWORD count) {
    return count < 256 ? DataLengthByte(static_cast<BYTE>(count)) : DataLength(count);
  }
  // Bytes as they stand.
  XLSeq& Data(const void* bytes, DWORD count);

  // Hands what is built to the output; 1 when every output call succeeded
  // since the sequence began.
  BOOL Send();

  // Untagged values inside arrays and embedded data, low byte first.
  XLSeq& Raw8(BYTE v) {
    Room(1);
    buf_[n_++] = v;
    return *this;
  }
  XLSeq& Raw16(WORD v) {
    Room(2);
    buf_[n_++] = static_cast<BYTE>(v);
    buf_[n_++] = static_cast<BYTE>(v >> 8);
    return *this;
  }
  XLSeq& Raw32(DWORD v) {
    Room(4);
    buf_[n_++] = static_cast<BYTE>(v);
    buf_[n_++] = static_cast<BYTE>(v >> 8);
    buf_[n_++] = static_cast<BYTE>(v >> 16);
    buf_[n_++] = static_cast<BYTE>(v >> 24);
    return *this;
  }

 private:
  void Room(DWORD count) {
    if (n_ + count > sizeof buf_) Send();
  }
  XLWriter* w_;
  DWORD n_ = 0;
  BOOL ok_ = TRUE;
  BYTE buf_[256];
};

// ---- values --------------------------------------------------------------------------
BOOL XL_WriteOperator(XLWriter* w, int op);
BOOL XL_WriteUByte(XLWriter* w, BYTE value);
BOOL XL_WriteUInt16(XLWriter* w, WORD value);
BOOL XL_WriteSInt16(XLWriter* w, SHORT value);
BOOL XL_WriteUInt32(XLWriter* w, DWORD value);
BOOL XL_WriteSInt32(XLWriter* w, LONG value);
BOOL XL_WriteReal32(XLWriter* w, DWORD bits);
BOOL XL_WriteUInt16XY(XLWriter* w, WORD x, WORD y);
BOOL XL_WriteSInt16XY(XLWriter* w, SHORT x, SHORT y);
BOOL XL_WriteReal32XY(XLWriter* w, DWORD xBits, DWORD yBits);
BOOL XL_WriteUInt16Box(XLWriter* w, WORD a, WORD b, WORD c, WORD d);
BOOL XL_WriteSInt16Box(XLWriter* w, SHORT a, SHORT b, SHORT c, SHORT d);
BOOL XL_WriteUByteArray(XLWriter* w, const BYTE* bytes, WORD count);
BOOL XL_WriteUInt16Array(XLWriter* w, const WORD* values, WORD count);
BOOL XL_WriteSInt16Array(XLWriter* w, const SHORT* values, WORD count);
// F8 id, or F9 and a two-byte id: the attribute that takes the value just written.
BOOL XL_WriteAttributeId(XLWriter* w, BYTE id);
BOOL XL_WriteAttributeId16(XLWriter* w, WORD id);
// Embedded-data lengths: FA and four bytes, or FB and one byte.
BOOL XL_WriteDataLength(XLWriter* w, DWORD count);
BOOL XL_WriteDataLengthByte(XLWriter* w, BYTE count);
// Bytes as they stand (stream bodies, embedded data).
BOOL XL_WriteRaw(XLWriter* w, const void* bytes, DWORD count);

// ---- session, data source and page framing ------------------------------------------
BOOL XL_BeginSession(XLWriter* w);
BOOL XL_EndSession(XLWriter* w);
BOOL XL_OpenDataSource(XLWriter* w);
BOOL XL_CloseDataSource(XLWriter* w);
// The page origin (dots of the current coordinate system), held to 16 bits
// and kept in the context.
BOOL XL_SetPageOrigin(XLWriter* w, LONG x, LONG y);
BOOL XL_SetPageRotation(XLWriter* w, SHORT angle);
// Scales in fixed point with six decimals (1,000,000 = 1.0).
BOOL XL_SetPageScale(XLWriter* w, LONG sx, LONG sy);
BOOL XL_SetPageDefaultCTM(XLWriter* w);
BOOL XL_PushGS(XLWriter* w);
BOOL XL_PopGS(XLWriter* w);

// ---- streams (names without their NUL, at most 65,535 characters) ----------------
BOOL XL_BeginStream(XLWriter* w, const char* name);
// Announces `length` body bytes; the caller then writes them with XL_WriteRaw.
BOOL XL_ReadStream(XLWriter* w, DWORD length);
BOOL XL_EndStream(XLWriter* w);
BOOL XL_ExecStream(XLWriter* w, const char* name);
BOOL XL_RemoveStream(XLWriter* w, const char* name);

// ---- images --------------------------------------------------------------------------
// The attributes images and raster patterns share: ColorMapping, ColorDepth
// (from the colour kind), SourceWidth, SourceHeight and DestinationSize.
void XL_PutImageHead(XLSeq& s, BYTE colourMapping, int colourKind, WORD sourceWidth, WORD sourceHeight,
                     WORD destWidth, WORD destHeight);
// StartLine, BlockHeight and CompressMode of a block of image or pattern rows.
void XL_PutBlockHead(XLSeq& s, WORD startLine, WORD blockHeight, BYTE compressMode);
// Colour kind 1: 1 bit, 2: 4 bits, 3 and 5: 8 bits per component.
BOOL XL_BeginImage(XLWriter* w, DWORD sourceWidth, DWORD sourceHeight, int colourKind, BYTE colourMapping,
                   const RECTL* destination);
BOOL XL_ReadImage(XLWriter* w, const BYTE* data, DWORD startLine, DWORD blockHeight, DWORD count,
                  BYTE compressMode);
BOOL XL_EndImage(XLWriter* w);

// ---- vendor-unique commands of the description data ---------------------------------
// "VDU/" followed by items "<type>_<value>/": 194 uint32, 200 ubyte_array,
// 248 attribute id; other types are skipped. Ends with the VendorUnique operator.
BOOL XL_IsVendorUnique(const char* text);
BOOL XL_WriteVendorUnique(XLWriter* w, const char* text);

// ---- helpers ---------------------------------------------------------------------------
// Decimal value of a digit text, read from its end; NULL gives 0.
DWORD XL_ParseDecimal(const char* text);
// 1 when the text holds a character other than '0'-'9'; 0 for NULL or empty.
BOOL XL_HasNonDigit(const char* text);
// IEEE single bits of a fixed-point value with six decimals, rounded towards
// zero, plus one unit in the last place when bits were cut off.
DWORD XL_FixedToReal32(LONG value);

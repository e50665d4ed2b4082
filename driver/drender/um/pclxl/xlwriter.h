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
extern const BYTE kXLTypeTags[26];

// ---- operators: the writer's operator numbers (index into kXLOperators) ----------
enum XLOperator : BYTE {
  XLOP_BeginSession = 0,
  XLOP_EndSession = 1,
  XLOP_BeginPage = 2,
  XLOP_EndPage = 3,
  XLOP_OpenDataSource = 6,
  XLOP_CloseDataSource = 7,
  XLOP_BeginFontHeader = 23,
  XLOP_ReadFontHeader = 24,
  XLOP_EndFontHeader = 25,
  XLOP_BeginChar = 27,
  XLOP_ReadChar = 28,
  XLOP_EndChar = 30,
  XLOP_RemoveFont = 31,
  XLOP_BeginStream = 41,
  XLOP_ReadStream = 42,
  XLOP_EndStream = 43,
  XLOP_ExecStream = 44,
  XLOP_PopGS = 45,
  XLOP_PushGS = 46,
  XLOP_SetClipReplace = 47,
  XLOP_SetBrushSource = 48,
  XLOP_SetCharAngle = 57,
  XLOP_SetCharScale = 58,
  XLOP_SetCharShear = 60,
  XLOP_SetClipIntersect = 71,
  XLOP_SetClipRectangle = 72,
  XLOP_SetClipToPage = 73,
  XLOP_SetColorSpace = 74,
  XLOP_SetCursor = 81,
  XLOP_SetCursorRel = 82,
  XLOP_SetFillMode = 85,
  XLOP_SetFont = 86,
  XLOP_SetLineDash = 87,
  XLOP_SetLineCap = 88,
  XLOP_SetLineJoin = 89,
  XLOP_SetPageDefaultCTM = 91,
  XLOP_SetPageOrigin = 92,
  XLOP_SetPageRotation = 93,
  XLOP_SetPageScale = 94,
  XLOP_SetPaintTxMode = 95,
  XLOP_SetPenSource = 96,
  XLOP_SetPenWidth = 105,
  XLOP_SetROP = 106,
  XLOP_SetSourceTxMode = 107,
  XLOP_SetCharBoldValue = 108,
  XLOP_SetClipMode = 109,
  XLOP_CloseSubPath = 112,
  XLOP_NewPath = 114,
  XLOP_PaintPath = 115,
  XLOP_BezierPath = 120,
  XLOP_BezierRelPath = 122,
  XLOP_LinePath = 128,
  XLOP_LineRelPath = 129,
  XLOP_Rectangle = 132,
  XLOP_RectanglePath = 133,
  XLOP_Text = 142,
  XLOP_BeginImage = 145,
  XLOP_ReadImage = 146,
  XLOP_EndImage = 147,
  XLOP_BeginRastPattern = 153,
  XLOP_ReadRastPattern = 154,
  XLOP_EndRastPattern = 158,
  XLOP_RemoveStream = 163,
  XLOP_VendorUnique = 164,
};
constexpr int kXLOperatorCount = 165;
// Opcode per operator number; 0xFF where the number has no operator.
extern const BYTE kXLOperators[kXLOperatorCount];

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

// Image compression modes (CompressMode).
constexpr BYTE XL_COMPRESS_NONE = 0;
constexpr BYTE XL_COMPRESS_RLE = 1;
constexpr BYTE XL_COMPRESS_JPEG = 2;
constexpr BYTE XL_COMPRESS_DELTAROW = 3;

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

// ---- values --------------------------------------------------------------------------
BOOL XL_WriteOperator(XLWriter* w, int op);
// With `attribute` set, writes F8 and the value as an attribute id.
BOOL XL_WriteUByte(XLWriter* w, BYTE value, BOOL attribute);
// With `attribute` set, writes F9 and the value as a two-byte attribute id.
BOOL XL_WriteUInt16(XLWriter* w, WORD value, BOOL attribute);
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
// F8 id: the attribute that takes the value just written.
BOOL XL_WriteAttr(XLWriter* w, BYTE id);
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
BOOL XL_SetPageOrigin(XLWriter* w);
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

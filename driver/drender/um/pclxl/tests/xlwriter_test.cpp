#include "pclxl/xlwriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Collects what the writer hands to the job's output, call by call.
struct Capture {
  std::vector<BYTE> bytes;
  std::vector<DWORD> calls;
  int forgotten = 0;
};

BOOL CaptureOut(void* sink, const BYTE* bytes, DWORD count) {
  auto* c = static_cast<Capture*>(sink);
  c->bytes.insert(c->bytes.end(), bytes, bytes + count);
  c->calls.push_back(count);
  return TRUE;
}

void Forget(void* sink) { ++static_cast<Capture*>(sink)->forgotten; }

XLWriter MakeWriter(Capture* c) { return XLWriter{CaptureOut, c, 600, 600, 0, 0, Forget}; }

std::string Hex(const std::vector<BYTE>& b) {
  std::string s;
  char x[4];
  for (BYTE v : b) {
    std::snprintf(x, sizeof x, "%02X ", v);
    s += x;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

struct BytesCase {
  const char* name;
  std::function<void(XLWriter*)> emit;
  std::string hex;
};

void RunBytes(const std::vector<BytesCase>& cases) {
  for (const BytesCase& c : cases) {
    Capture cap;
    XLWriter w = MakeWriter(&cap);
    c.emit(&w);
    EXPECT_EQ(Hex(cap.bytes), c.hex) << c.name;
  }
}

}  // namespace

TEST(XLWriter, SessionDataSourceAndFraming) {
  RunBytes({
      {"BeginSession 600 dpi", [](XLWriter* w) { XL_BeginSession(w); },
       "D1 58 02 58 02 F8 89 C0 00 F8 86 C0 02 F8 8F 41"},
      {"BeginSession 1200x600",
       [](XLWriter* w) {
         w->resX = 1200;
         XL_BeginSession(w);
       },
       "D1 B0 04 58 02 F8 89 C0 00 F8 86 C0 02 F8 8F 41"},
      {"OpenDataSource", [](XLWriter* w) { XL_OpenDataSource(w); }, "C0 00 F8 88 C0 01 F8 82 48"},
      {"CloseDataSource", [](XLWriter* w) { XL_CloseDataSource(w); }, "49"},
      {"EndSession", [](XLWriter* w) { XL_EndSession(w); }, "42"},
      {"SetPageOrigin", [](XLWriter* w) { XL_SetPageOrigin(w, 300, -2); }, "D3 2C 01 FE FF F8 2A 75"},
      // Beyond 16 bits the origin stays at the limit on its own side.
      {"SetPageOrigin at the limits", [](XLWriter* w) { XL_SetPageOrigin(w, 32767, -32768); },
       "D3 FF 7F 00 80 F8 2A 75"},
      {"SetPageOrigin one past the limits", [](XLWriter* w) { XL_SetPageOrigin(w, 32768, -32769); },
       "D3 FF 7F 00 80 F8 2A 75"},
      {"SetPageOrigin far past the limits", [](XLWriter* w) { XL_SetPageOrigin(w, -70000, 0x7FFFFFFF); },
       "D3 00 80 FF 7F F8 2A 75"},
      {"SetPageOrigin of a value that wraps to a small one", [](XLWriter* w) { XL_SetPageOrigin(w, 65536 + 100, -65536 - 100); },
       "D3 FF 7F 00 80 F8 2A 75"},
      {"SetPageRotation 90", [](XLWriter* w) { XL_SetPageRotation(w, 90); }, "C3 5A 00 F8 29 76"},
      {"SetPageRotation -90", [](XLWriter* w) { XL_SetPageRotation(w, -90); }, "C3 A6 FF F8 29 76"},
      {"SetPageScale 1.0 x 0.5", [](XLWriter* w) { XL_SetPageScale(w, 1000000, 500000); },
       "D5 00 00 80 3F 00 00 00 3F F8 2B 77"},
      {"SetPageDefaultCTM", [](XLWriter* w) { XL_SetPageDefaultCTM(w); }, "74"},
      {"PushGS", [](XLWriter* w) { XL_PushGS(w); }, "61"},
      {"PopGS", [](XLWriter* w) { XL_PopGS(w); }, "60"},
  });
}

TEST(XLWriter, ValuesAndAttributes) {
  RunBytes({
      {"operator by number", [](XLWriter* w) { XL_WriteOperator(w, XLOP_BeginPage); }, "43"},
      {"operator number without operator", [](XLWriter* w) { XL_WriteOperator(w, 11); }, "FF"},
      {"ubyte", [](XLWriter* w) { XL_WriteUByte(w, 0x7E); }, "C0 7E"},
      {"attribute id", [](XLWriter* w) { XL_WriteAttributeId(w, XLA_MediaSize); }, "F8 25"},
      {"uint16", [](XLWriter* w) { XL_WriteUInt16(w, 0x1234); }, "C1 34 12"},
      {"two-byte attribute id", [](XLWriter* w) { XL_WriteAttributeId16(w, 0x0131); }, "F9 31 01"},
      {"sint16", [](XLWriter* w) { XL_WriteSInt16(w, -1); }, "C3 FF FF"},
      {"uint32", [](XLWriter* w) { XL_WriteUInt32(w, 0x01020304); }, "C2 04 03 02 01"},
      {"sint32", [](XLWriter* w) { XL_WriteSInt32(w, -2); }, "C4 FE FF FF FF"},
      {"real32 1.0", [](XLWriter* w) { XL_WriteReal32(w, XL_FixedToReal32(1000000)); }, "C5 00 00 80 3F"},
      {"uint16_xy", [](XLWriter* w) { XL_WriteUInt16XY(w, 1, 0x0203); }, "D1 01 00 03 02"},
      {"sint16_xy", [](XLWriter* w) { XL_WriteSInt16XY(w, -1, 2); }, "D3 FF FF 02 00"},
      {"real32_xy", [](XLWriter* w) { XL_WriteReal32XY(w, 0x3F800000, 0xBF000000); },
       "D5 00 00 80 3F 00 00 00 BF"},
      {"uint16_box", [](XLWriter* w) { XL_WriteUInt16Box(w, 1, 2, 3, 0xFFFF); }, "E1 01 00 02 00 03 00 FF FF"},
      {"sint16_box", [](XLWriter* w) { XL_WriteSInt16Box(w, -1, 2, -3, 4); }, "E3 FF FF 02 00 FD FF 04 00"},
      {"attribute after value (PageCopies 2)",
       [](XLWriter* w) {
         XL_WriteUInt16(w, 2);
         XL_WriteAttributeId(w, XLA_PageCopies);
         XL_WriteOperator(w, XLOP_EndPage);
       },
       "C1 02 00 F8 31 44"},
  });
}

TEST(XLWriter, ArraysAndEmbeddedData) {
  static const BYTE kText[] = {'A', 'B', 'C'};
  static const WORD kU16[] = {1, 0x0302};
  static const SHORT kS16[] = {-1, 5};
  RunBytes({
      {"ubyte_array", [](XLWriter* w) { XL_WriteUByteArray(w, kText, 3); }, "C8 C1 03 00 41 42 43"},
      {"empty ubyte_array", [](XLWriter* w) { XL_WriteUByteArray(w, kText, 0); }, "C8 C1 00 00"},
      {"uint16_array", [](XLWriter* w) { XL_WriteUInt16Array(w, kU16, 2); }, "C9 C1 02 00 01 00 02 03"},
      {"sint16_array", [](XLWriter* w) { XL_WriteSInt16Array(w, kS16, 2); }, "CB C1 02 00 FF FF 05 00"},
      {"dataLength", [](XLWriter* w) { XL_WriteDataLength(w, 0x10000); }, "FA 00 00 01 00"},
      {"dataLengthByte", [](XLWriter* w) { XL_WriteDataLengthByte(w, 7); }, "FB 07"},
      {"BeginStream", [](XLWriter* w) { XL_BeginStream(w, "P1"); }, "C8 C1 02 00 50 31 F8 8B 5B"},
      {"ReadStream always FA", [](XLWriter* w) { XL_ReadStream(w, 16); }, "C2 10 00 00 00 F8 8C 5C FA 10 00 00 00"},
      {"EndStream", [](XLWriter* w) { XL_EndStream(w); }, "5D"},
      {"ExecStream", [](XLWriter* w) { XL_ExecStream(w, "TABPROC"); },
       "C8 C1 07 00 54 41 42 50 52 4F 43 F8 8B 5E"},
      {"RemoveStream", [](XLWriter* w) { XL_RemoveStream(w, "O1"); }, "C8 C1 02 00 4F 31 F8 8B 5F"},
      {"raw bytes unchanged", [](XLWriter* w) { XL_WriteRaw(w, "\x1B%", 2); }, "1B 25"},
      {"EndImage", [](XLWriter* w) { XL_EndImage(w); }, "B2"},
  });
}

TEST(XLWriter, ImageOperators) {
  RECTL dest{10, 20, 110, 70};
  struct Case {
    int kind;
    std::string depth;
  } kinds[] = {{1, "00"}, {2, "01"}, {3, "02"}, {5, "02"}};
  for (const Case& k : kinds) {
    Capture cap;
    XLWriter w = MakeWriter(&cap);
    XL_BeginImage(&w, 300, 2, k.kind, 1, &dest);
    EXPECT_EQ(Hex(cap.bytes),
              "C0 01 F8 64 C0 " + k.depth + " F8 62 C1 2C 01 F8 6C C1 02 00 F8 6B D1 64 00 32 00 F8 67 B0")
        << k.kind;
    EXPECT_EQ(cap.calls, std::vector<DWORD>{26}) << "one write of 26 bytes";
  }

  // Block framing: FB below 256 bytes, FA from 256 on.
  struct Block {
    DWORD count;
    std::string framing;
  } blocks[] = {{0, "FB 00"}, {255, "FB FF"}, {256, "FA 00 01 00 00"}, {70000, "FA 70 11 01 00"}};
  for (const Block& b : blocks) {
    Capture cap;
    XLWriter w = MakeWriter(&cap);
    std::vector<BYTE> data(b.count, 0xAB);
    XL_ReadImage(&w, data.data(), 8, 4, b.count, XL_COMPRESS_DELTAROW);
    std::vector<BYTE> head(cap.bytes.begin(), cap.bytes.begin() + 15);
    EXPECT_EQ(Hex(head), "C1 08 00 F8 6D C1 04 00 F8 63 C0 03 F8 65 B1") << b.count;
    size_t framing = b.count < 256 ? 2 : 5;
    std::vector<BYTE> len(cap.bytes.begin() + 15, cap.bytes.begin() + 15 + framing);
    EXPECT_EQ(Hex(len), b.framing);
    ASSERT_EQ(cap.bytes.size(), 15 + framing + b.count);
    EXPECT_EQ(std::vector<BYTE>(cap.bytes.begin() + 15 + framing, cap.bytes.end()), data);
    EXPECT_EQ(cap.calls.front(), 15u) << "one write of 15 bytes first";
  }
}

TEST(XLWriter, PopGSForgetsTheGraphicsStateFirst) {
  Capture cap;
  XLWriter w = MakeWriter(&cap);
  XL_PopGS(&w);
  EXPECT_EQ(cap.forgotten, 1);
  w.forgetGraphicsState = nullptr;
  XL_PopGS(&w);
  EXPECT_EQ(Hex(cap.bytes), "60 60");
}

TEST(XLWriter, VendorUniqueCommands) {
  struct Case {
    const char* text;
    BOOL isVendor;
    std::string hex;
  } cases[] = {
      {"VDU/", TRUE, "46"},
      {"VDU/194_4/", TRUE, "C2 04 00 00 00 46"},
      {"VDU/194_70000/248_38/", TRUE, "C2 70 11 01 00 F8 26 46"},
      {"VDU/200_AB/248_39/", TRUE, "C8 C1 02 00 41 42 F8 27 46"},
      {"VDU/193_5/194_1/", TRUE, "C2 01 00 00 00 46"},  // other types are skipped
      {"VDU/nounderscore/194_2/", TRUE, "C2 02 00 00 00 46"},
      {"VDU/194_3", TRUE, "C2 03 00 00 00 46"},  // last item without its slash
      {"VDU/200_0123456789012345678901234567890123456789/", TRUE,
       "C8 C1 1F 00 30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 "
       "30 46"},  // values are cut at 31 characters
      {"VDU", FALSE, ""},
      {"vdu/194_1/", FALSE, ""},
      {"eManualFeed", FALSE, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XL_IsVendorUnique(c.text), c.isVendor) << c.text;
    Capture cap;
    XLWriter w = MakeWriter(&cap);
    XL_WriteVendorUnique(&w, c.text);
    EXPECT_EQ(Hex(cap.bytes), c.hex) << c.text;
  }
  EXPECT_FALSE(XL_IsVendorUnique(nullptr));
}

TEST(XLWriter, DecimalHelpers) {
  struct Case {
    const char* text;
    DWORD value;
    BOOL nonDigit;
  } cases[] = {
      {nullptr, 0, FALSE},
      {"", 0, FALSE},
      {"0", 0, FALSE},
      {"4", 4, FALSE},
      {"255", 255, FALSE},
      {"4294967295", 4294967295u, FALSE},
      {"12345678901", 2345678901u, FALSE},  // ten places at most
      {"1a", 11, TRUE},                       // 'a' is 0x61: its low bits give 1
      {"e4", 54, TRUE},                       // 'e' is 0x65: its low bits give 5
      {"?9", 9, TRUE},                        // '?' is 0x3F: low bits above 9 add nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XL_ParseDecimal(c.text), c.value) << (c.text ? c.text : "NULL");
    EXPECT_EQ(XL_HasNonDigit(c.text), c.nonDigit) << (c.text ? c.text : "NULL");
  }
}

TEST(XLWriter, FixedToReal32) {
  struct Case {
    LONG value;
    DWORD bits;
  } cases[] = {
      {0, 0x00000000},        {1000000, 0x3F800000},  {-500000, 0xBF000000}, {2500000, 0x40200000},
      {250000, 0x3E800000},   {-1000000, 0xBF800000}, {3000000, 0x40400000}, {100000000, 0x42C80000},
  };
  for (const Case& c : cases) EXPECT_EQ(XL_FixedToReal32(c.value), c.bits) << c.value;

  // 0.123456 cannot be held exactly: the result lies one unit above the value cut towards zero.
  float f;
  DWORD bits = XL_FixedToReal32(123456);
  std::memcpy(&f, &bits, 4);
  EXPECT_GT(double(f), 0.123456);
  EXPECT_LT(double(std::nextafter(f, 0.0f)), 0.123456);

  // Every value lands within one unit in the last place of |v| / 10^6, with
  // the right sign, including values just below a power of two (31999999,
  // 63999999, 127999999) where the added unit carries into the exponent.
  // (Below 2^-9 the 32 fraction digits hold fewer than 24 significant bits,
  // so tiny values come out coarser.)
  for (LONG v : {1953, 999999, 1999999, 3999999, 7999999, 15999999, 31999999, 63999999, 127999999, 2147483647,
                 -2147483647 - 1, 123456789, -987654}) {
    DWORD b = XL_FixedToReal32(v);
    float r;
    std::memcpy(&r, &b, 4);
    double exact = double(v) / 1e6;
    float a = std::fabs(float(exact));  // nearest single to |v| / 10^6
    EXPECT_EQ(std::signbit(r), v < 0) << v;
    EXPECT_GE(std::fabs(r), std::nextafter(a, 0.0f)) << v;
    EXPECT_LE(std::fabs(r), std::nextafter(std::nextafter(a, INFINITY), INFINITY)) << v;
  }
}

TEST(XLWriter, OperatorTableMatchesTheNamedOperators) {
  struct Case {
    int number;
    BYTE opcode;
  } cases[] = {
      {XLOP_BeginSession, 0x41},     {XLOP_EndSession, 0x42},        {XLOP_BeginPage, 0x43},
      {XLOP_EndPage, 0x44},          {XLOP_OpenDataSource, 0x48},    {XLOP_CloseDataSource, 0x49},
      {XLOP_BeginFontHeader, 0x4F},  {XLOP_ReadFontHeader, 0x50},    {XLOP_EndFontHeader, 0x51},
      {XLOP_BeginChar, 0x52},        {XLOP_ReadChar, 0x53},          {XLOP_EndChar, 0x54},
      {XLOP_RemoveFont, 0x55},       {XLOP_BeginStream, 0x5B},       {XLOP_ReadStream, 0x5C},
      {XLOP_EndStream, 0x5D},        {XLOP_ExecStream, 0x5E},        {XLOP_PopGS, 0x60},
      {XLOP_PushGS, 0x61},           {XLOP_SetClipReplace, 0x62},    {XLOP_SetBrushSource, 0x63},
      {XLOP_SetCharAngle, 0x64},     {XLOP_SetCharScale, 0x65},      {XLOP_SetCharShear, 0x66},
      {XLOP_SetClipIntersect, 0x67}, {XLOP_SetClipRectangle, 0x68},  {XLOP_SetClipToPage, 0x69},
      {XLOP_SetColorSpace, 0x6A},    {XLOP_SetCursor, 0x6B},         {XLOP_SetCursorRel, 0x6C},
      {XLOP_SetFillMode, 0x6E},      {XLOP_SetFont, 0x6F},           {XLOP_SetLineDash, 0x70},
      {XLOP_SetLineCap, 0x71},       {XLOP_SetLineJoin, 0x72},       {XLOP_SetPageDefaultCTM, 0x74},
      {XLOP_SetPageOrigin, 0x75},    {XLOP_SetPageRotation, 0x76},   {XLOP_SetPageScale, 0x77},
      {XLOP_SetPaintTxMode, 0x78},   {XLOP_SetPenSource, 0x79},      {XLOP_SetPenWidth, 0x7A},
      {XLOP_SetROP, 0x7B},           {XLOP_SetSourceTxMode, 0x7C},   {XLOP_SetCharBoldValue, 0x7D},
      {XLOP_SetClipMode, 0x7F},      {XLOP_CloseSubPath, 0x84},      {XLOP_NewPath, 0x85},
      {XLOP_PaintPath, 0x86},        {XLOP_BezierPath, 0x93},        {XLOP_BezierRelPath, 0x95},
      {XLOP_LinePath, 0x9B},         {XLOP_LineRelPath, 0x9D},       {XLOP_Rectangle, 0xA0},
      {XLOP_RectanglePath, 0xA1},    {XLOP_Text, 0xA8},              {XLOP_BeginImage, 0xB0},
      {XLOP_ReadImage, 0xB1},        {XLOP_EndImage, 0xB2},          {XLOP_BeginRastPattern, 0xB3},
      {XLOP_ReadRastPattern, 0xB4},  {XLOP_EndRastPattern, 0xB5},    {XLOP_RemoveStream, 0x5F},
      {XLOP_VendorUnique, 0x46},
  };
  for (const Case& c : cases) EXPECT_EQ(kXLOperators[c.number], c.opcode) << c.number;
  int used = 0;
  for (BYTE b : kXLOperators) used += b != 0xFF;
  EXPECT_EQ(used, 88);
  EXPECT_EQ(kXLTypeTags[0], 0xC0);
  EXPECT_EQ(kXLTypeTags[22], 0xF8);
  EXPECT_EQ(kXLTypeTags[25], 0xD5);
}

// The builder holds 256 bytes: values that straddle its end, arrays longer
// than it and embedded data larger than it keep every byte in order, and an
// operator that fits goes to the output in one call.
TEST(XLWriter, SequencesAcrossTheBuilderBuffer) {
  for (WORD n : {WORD(0), WORD(1), WORD(125), WORD(126), WORD(127), WORD(252), WORD(253), WORD(254), WORD(300),
                 WORD(1000)}) {
    std::vector<BYTE> bytes(n);
    std::vector<WORD> words(n);
    for (WORD i = 0; i < n; ++i) bytes[i] = BYTE(i * 7), words[i] = WORD(0x0100 * i + 3);

    Capture cap;
    XLWriter w = MakeWriter(&cap);
    XLSeq s(&w);
    s.UByteArray(bytes.data(), n).Attr(XLA_TextData);
    s.UInt16Array(words.data(), n).Attr(XLA_XSpacingData);
    s.UInt32(0x01020304).Attr(XLA_CharDataSize).Op(XLOP_Text);
    EXPECT_TRUE(s.Send());

    std::vector<BYTE> want = {XL_TAG_UBYTE_ARRAY, XL_TAG_UINT16, BYTE(n), BYTE(n >> 8)};
    want.insert(want.end(), bytes.begin(), bytes.end());
    want.insert(want.end(), {XL_TAG_ATTR_UBYTE, XLA_TextData, XL_TAG_UINT16_ARRAY, XL_TAG_UINT16, BYTE(n), BYTE(n >> 8)});
    for (WORD v : words) want.insert(want.end(), {BYTE(v), BYTE(v >> 8)});
    want.insert(want.end(), {XL_TAG_ATTR_UBYTE, XLA_XSpacingData, XL_TAG_UINT32, 4, 3, 2, 1, XL_TAG_ATTR_UBYTE,
                             XLA_CharDataSize, 0xA8});
    EXPECT_EQ(Hex(cap.bytes), Hex(want)) << n;
    if (want.size() <= 256) {
      EXPECT_EQ(cap.calls.size(), 1u) << n;
    }
    for (DWORD c : cap.calls) EXPECT_TRUE(c <= 256 || c == n) << n << ": only large data bypasses the buffer";
  }

  Capture cap;
  XLWriter w = MakeWriter(&cap);
  XL_ExecStream(&w, "TABPROC");
  XL_ReadStream(&w, 16);
  EXPECT_EQ(cap.calls, (std::vector<DWORD>{14, 13})) << "one call per operator";
}

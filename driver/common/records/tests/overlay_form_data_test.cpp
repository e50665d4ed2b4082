// The check of an overlay form's data: what a captured page holds passes,
// job framing, damage and anything cut short are refused with the place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/overlay_form.h"
#include "testsupport/form_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The data handed over in pieces of at most `piece` bytes.
struct Pieces {
  const Bytes* data;
  size_t piece;
  size_t at = 0;
  bool fail = false;

  static BOOL Read(void* context, BYTE* buffer, DWORD want, DWORD* got) {
    auto* p = static_cast<Pieces*>(context);
    *got = 0;
    if (p->fail) return FALSE;
    size_t n = p->data->size() - p->at;
    if (n > want) n = want;
    if (n > p->piece) n = p->piece;
    std::copy(p->data->begin() + long(p->at), p->data->begin() + long(p->at + n), buffer);
    p->at += n;
    *got = DWORD(n);
    return TRUE;
  }
};

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An image of one row: BeginImage's attributes, ReadImage with `data`
// (announced as `announced` bytes), EndImage.
Bytes Image(const Bytes& data, uint32_t announced) {
  Bytes b = {0xC0, 0x00, 0xF8, 0x02, 0xB0,  // BeginImage ColorMapping=0
             0xC1, 0x00, 0x00, 0xF8, 0x6D, 0xB1,  // ReadImage StartLine=0
             0xFA, uint8_t(announced), uint8_t(announced >> 8), uint8_t(announced >> 16), uint8_t(announced >> 24)};
  return b + data + Bytes{0xB2};
}

// A font of the name "F1" whose header announces `announced` bytes and
// carries `header`: BeginFontHeader, ReadFontHeader, EndFontHeader.
Bytes FontHeader(const Bytes& header, uint16_t announced) {
  return Bytes{0xC8, 0xC1, 0x02, 0x00, 'F', '1', 0xF8, 0xA8, 0xC0, 0x00, 0xF8, 0xA9, 0x4F,  // FontName, FontFormat
               0xC1, uint8_t(announced), uint8_t(announced >> 8), 0xF8, 0xA7, 0x50,         // FontHeaderLength
               0xFB, uint8_t(header.size())} +
         header + Bytes{0x51};
}
// The first eight bytes of a font header: format 0, upright, the font's
// technology (1 TrueType, 254 bitmap), one character.
Bytes FontDescriptor(uint8_t technology) { return {0, 0, 0, 0, technology, 0, 0, 1}; }
// One character of font "F1" announced as `announced` bytes: BeginChar,
// ReadChar with `data`, EndChar. Its data begins kCharData bytes in.
Bytes Char(const Bytes& data, uint32_t announced) {
  return Bytes{0xC8, 0xC1, 0x02, 0x00, 'F', '1', 0xF8, 0xA8, 0x52,                               // BeginChar
               0xC1, 0x41, 0x00, 0xF8, 0xA2,                                                      // CharCode
               0xC2, uint8_t(announced), uint8_t(announced >> 8), 0, 0, 0xF8, 0xA3, 0x53,          // CharDataSize
               0xFB, uint8_t(data.size())} +
         data + Bytes{0x54};
}
constexpr DWORD64 kCharOperator = 21, kCharData = 24;
// An outline character of class 1 (the size after format and class, its
// side bearing, advance and glyph id, then two glyph bytes) and a bitmap
// character of 9 x 2 dots (two bytes a row).
const Bytes kOutline = {1, 1, 0, 10, 0, 0, 0, 0, 0, 1, 0xAB, 0xCD};
const Bytes kBitmap = {0, 0, 0, 0, 0, 2, 0, 9, 0, 2, 0xFF, 0x80, 0x7F, 0x00};

Bytes With(Bytes b, size_t at, uint8_t value) {
  b[at] = value;
  return b;
}

TEST(FormData, WhatACapturedPageHoldsAndWhatBreaksIt) {
  const Bytes small = vlmtest::SmallFormData();
  const Bytes row(70000, 0x5A);  // longer than the reader's piece
  const Bytes points = {0xC0, 0x02, 0xF8, 0x4D, 0xC0, 0x00, 0xF8, 0x50, 0x9D, 0xFB, 0x04, 1, 2, 3, 4};  // LineRelPath
  const Bytes outlines = FontHeader(FontDescriptor(1), 8), bitmaps = FontHeader(FontDescriptor(254), 8);
  const Bytes font = outlines + Char(kOutline, 12);
  const Bytes unended = Image(Bytes(4, 1), 4);  // its last byte is the EndImage
  struct Case {
    const char* what;
    Bytes data;
    FormDataFault fault;
    DWORD64 offset;
  };
  const Case cases[] = {
      {"a filled rectangle", small, FormDataFault::None, 0},
      {"an image whose row outlasts a piece", small + Image(row, 70000), FormDataFault::None, 0},
      {"a path given its points as data", points, FormDataFault::None, 0},
      {"a downloaded font and its characters", font + small, FormDataFault::None, 0},
      {"an array value", Bytes{0xC9, 0xC0, 0x02, 1, 0, 2, 0, 0xF8, 0x43, 0x70}, FormDataFault::None, 0},
      {"nothing", {}, FormDataFault::Empty, 0},
      {"a UEL before the page", Text("\x1B%-12345X") + small, FormDataFault::JobControl, 0},
      {"a PJL line after an operator", small + Text("@PJL SET HOLD=OFF\r\n"), FormDataFault::JobControl, small.size()},
      {"a stream header", Text(") HP-PCL XL;2;1\n") + small, FormDataFault::NotAToken, 0},
      {"blank bytes", Bytes{0x00} + small, FormDataFault::NotAToken, 0},
      {"an opcode the format lacks", small + Bytes{0x45}, FormDataFault::NotAToken, small.size()},
      {"a page of its own", Bytes{0x43} + small, FormDataFault::NotInForm, 0},
      {"a session's end", small + Bytes{0x42}, FormDataFault::NotInForm, small.size()},
      {"a stream executed", small + Bytes{0xC0, 0x01, 0xF8, 0x8B, 0x5E}, FormDataFault::NotInForm, small.size() + 4},
      {"a value without its attribute", Bytes{0xC0, 0x01, 0x6A}, FormDataFault::Misplaced, 2},
      {"an attribute without a value", Bytes{0xF8, 0x03, 0x6A}, FormDataFault::Misplaced, 0},
      {"embedded data after a rectangle", small + Bytes{0xFB, 0x01, 0x00}, FormDataFault::Misplaced, small.size()},
      {"image data outside an image", Bytes{0xB1, 0xFB, 0x00}, FormDataFault::Misplaced, 0},
      {"drawing inside an image", Bytes{0xB0, 0x85, 0xB2}, FormDataFault::Misplaced, 1},
      {"a row without its data", Bytes{0xB0, 0xB1, 0xB2}, FormDataFault::Misplaced, 2},
      {"a bad array length", Bytes{0xC8, 0xC5, 0, 0, 0, 0}, FormDataFault::NotAToken, 1},
      {"cut inside a value", Bytes{0xC1, 0x01}, FormDataFault::Cut, 0},
      {"cut inside a row's data", small + Image(Bytes(10, 1), 12), FormDataFault::Cut, small.size() + 10},
      {"cut inside a path's points", Bytes(points.begin(), points.end() - 1), FormDataFault::Cut, 9},
      {"cut before the operator", small + Bytes{0xC0, 0x01, 0xF8, 0x03}, FormDataFault::Cut, small.size()},
      {"an image never ended", Bytes(unended.begin(), unended.end() - 1), FormDataFault::Cut, 4},
      // The form is executed inside a later job's page: it restores what it
      // saves and nothing else, or that page's own drawing moves.
      {"graphics states saved and restored", Bytes{0x61, 0x61} + small + Bytes{0x60, 0x61, 0x60, 0x60},
       FormDataFault::None, 0},
      {"a PushGS left at its end", small + Bytes{0x61}, FormDataFault::Misplaced, small.size()},
      {"a PushGS never restored before others", Bytes{0x61} + small + Bytes{0x61, 0x60}, FormDataFault::Misplaced, 0},
      {"a PopGS before its data", Bytes{0x60} + small, FormDataFault::Misplaced, 0},
      {"a PopGS more than saved", Bytes{0x61, 0x60} + small + Bytes{0x60}, FormDataFault::Misplaced, small.size() + 2},
      // The printer keeps a character by its own header and by the size
      // ReadChar announces: one that disagrees stops its interpreter.
      {"a bitmap font and its character", bitmaps + Char(kBitmap, 14) + small, FormDataFault::None, 0},
      {"an outline character of class 0", outlines + Char({1, 0, 0, 6, 0, 1, 0xAB, 0xCD}, 8), FormDataFault::None, 0},
      {"a character longer than announced", outlines + Char(kOutline, 11), FormDataFault::Damaged,
       outlines.size() + kCharOperator},
      {"a character without its size", outlines + With(Char(kOutline, 12), 20, 0xA2), FormDataFault::Damaged,
       outlines.size() + kCharOperator},
      {"an outline character's size damaged", outlines + Char(With(kOutline, 3, 11), 12), FormDataFault::Damaged,
       outlines.size() + kCharData},
      {"an outline character of a class the format lacks", outlines + Char(With(kOutline, 1, 3), 12),
       FormDataFault::Damaged, outlines.size() + kCharData},
      {"an outline character cut inside its header", outlines + Char({1, 2, 0, 8, 0, 0, 0, 0, 0, 1}, 10),
       FormDataFault::Damaged, outlines.size() + kCharData},
      {"a bitmap character's height damaged", bitmaps + Char(With(kBitmap, 9, 3), 14), FormDataFault::Damaged,
       bitmaps.size() + kCharData},
      {"a bitmap character of another class", bitmaps + Char(With(kBitmap, 1, 1), 14), FormDataFault::Damaged,
       bitmaps.size() + kCharData},
      {"a character of a format the printer lacks", outlines + Char(With(kOutline, 0, 2), 12), FormDataFault::Damaged,
       outlines.size() + kCharData},
      {"font header data longer than announced", FontHeader(FontDescriptor(1), 7), FormDataFault::Damaged, 18},
      {"a font header of another technology", FontHeader(FontDescriptor(2), 8), FormDataFault::Damaged, 21},
      {"a font header cut short", FontHeader({0, 0, 0, 0, 1}, 5), FormDataFault::Damaged, 12},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1} << 20, size_t{1}, size_t{7}}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      Pieces source{&c.data, piece};
      FormDataCheck check{};
      EXPECT_EQ(Form_CheckData(Pieces::Read, &source, &check), c.fault == FormDataFault::None);
      EXPECT_EQ(check.fault, c.fault);
      EXPECT_EQ(check.offset, c.offset);
    }
  }
}

TEST(FormData, AFailedReadIsNoVerdictOnTheForm) {
  const Bytes small = vlmtest::SmallFormData();
  Pieces source{&small, 4};
  source.fail = true;
  FormDataCheck check{};
  EXPECT_FALSE(Form_CheckData(Pieces::Read, &source, &check));
  EXPECT_EQ(check.fault, FormDataFault::Unreadable);
}

TEST(FormData, ReasonsNameThePlace) {
  char text[200];
  Form_DescribeCheck({FormDataFault::Cut, 812, 0xB1, "ReadImage"}, text, sizeof text);
  EXPECT_STREQ(text, "its data ends inside ReadImage begun at byte 812");
  Form_DescribeCheck({FormDataFault::JobControl, 0, 0x1B, nullptr}, text, sizeof text);
  EXPECT_STREQ(text, "job control (a UEL or a PJL line) at byte 0 of its data");
  Form_DescribeCheck({FormDataFault::NotInForm, 5, 0x43, nullptr}, text, 20);
  EXPECT_EQ(std::string(text).size(), 19u);  // cut to the buffer
}

}  // namespace

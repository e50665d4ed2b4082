// Jpeg_EncodeStart as the rendering core calls it: status codes, exact
// measuring, decodability and fidelity, agreement with the reference encoder,
// and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <jpeglib.h>

#include "jpeg_internal.h"
#include "jpeg_test_support.h"

using namespace jpegtest;

namespace {

// mutate spoils one valid record in place. It is a plain function pointer, so the lambdas in the
// table cannot capture anything.
struct StatusCase {
  const char* name;
  void (*mutate)(JpegParams&);
  DWORD mode;
  WORD expected;
};

TEST(JpegStatus, ParameterChecksAndModes) {
  const Picture pic = MakePicture(40, 24);
  const StatusCase cases[] = {
      {"width 0", [](JpegParams& p) { p.width = 0; }, 0, 0x2030},
      {"height 0", [](JpegParams& p) { p.height = 0; }, 1, 0x2030},
      {"width above 65535", [](JpegParams& p) { p.width = 65536; }, 0, 0x2030},
      {"height above 65535", [](JpegParams& p) { p.height = 0x80000001u; }, 0, 0x2030},
      {"quality 0", [](JpegParams& p) { p.quality = 0; }, 0, 0x2F00},
      {"quality 101", [](JpegParams& p) { p.quality = 101; }, 0, 0x2F00},
      {"sampling 3", [](JpegParams& p) { p.sampling = 3; }, 0, 0x2F00},
      {"sampling 3 on grey", [](JpegParams& p) { p.sampling = 3; p.bitsPerPixel = 8; }, 0, 0x2F00},
      {"1 bit", [](JpegParams& p) { p.bitsPerPixel = 1; }, 0, 0x21A0},
      {"4 bits", [](JpegParams& p) { p.bitsPerPixel = 4; }, 0, 0x21A0},
      {"mode 2", [](JpegParams&) {}, 2, 0x2F00},
      {"mode 0xFF", [](JpegParams&) {}, 0xFF, 0x2F00},
  };
  // Each case starts from a fresh, valid 24-bit record, so the one mutation or the mode alone
  // decides the status.
  for (const StatusCase& c : cases) {
    std::vector<uint8_t> src = PackBottomUp(pic, 24, false);
    JpegParams p = MakeParams(src, pic.width, pic.height, 24, 75, 0, false);
    c.mutate(p);
    // An arbitrary value that shows whether a rejected call touched the field.
    p.outputSize = 12345;
    EXPECT_EQ(Jpeg_EncodeStart(&p, c.mode), c.expected) << c.name;
    EXPECT_EQ(p.outputSize, 12345u) << c.name << ": a rejected record keeps its output size";
  }
  EXPECT_EQ(Jpeg_EncodeStart(nullptr, 0), 0x2F00);
}

// 0x100 has a low byte of 0 and measures; 0xABCD01 has a low byte of 1 and encodes. The size left
// in p by the first call is the capacity for the second.
TEST(JpegStatus, OnlyTheLowByteOfTheModeCounts) {
  const Picture pic = MakePicture(17, 9);
  std::vector<uint8_t> src = PackBottomUp(pic, 24, false);
  JpegParams p = MakeParams(src, pic.width, pic.height, 24, 100, 0, false);
  ASSERT_EQ(Jpeg_EncodeStart(&p, 0x100), 0);
  const DWORD measured = p.outputSize;
  std::vector<uint8_t> out(measured);
  p.output = out.data();
  EXPECT_EQ(Jpeg_EncodeStart(&p, 0xABCD01), 0);
  EXPECT_EQ(p.outputSize, measured);
}

// Output buffers that end inside each stage of the stream.
TEST(JpegStatus, OutputBufferTooShort) {
  const Picture pic = MakePicture(50, 30);
  std::vector<uint8_t> src = PackBottomUp(pic, 24, false);
  JpegParams p = MakeParams(src, pic.width, pic.height, 24, 75, 0, false);
  const std::vector<uint8_t> full = EncodeBoth(p);
  // The headers take 607 bytes. A stream above 700 bytes puts the capacity of size / 2 + 300 past
  // them, yet short of the end marker, so that case does fail within coded data.
  ASSERT_GT(full.size(), 700u);
  // Colour: SOI 2, APP0 18, DHT 420, DQT 134, SOF0 19, SOS 14.
  struct Case {
    // Capacities are sums of the whole segments before the cut plus a few bytes into the next: 2 +
    // 18 + 420 + 70 = 510 ends 70 bytes into DQT. The last two cases cut the two-byte end marker.
    const char* name;
    DWORD capacity;
    WORD expected;
  } cases[] = {
      {"no room", 0, 0x2005},
      {"inside SOI", 1, 0x2005},
      {"inside APP0", 10, 0x2095},
      {"inside DHT", 2 + 18 + 100, 0x2045},
      {"inside DQT", 2 + 18 + 420 + 70, 0x2055},
      {"inside SOF0", 2 + 18 + 420 + 134 + 5, 0x2075},
      {"inside SOS", 2 + 18 + 420 + 134 + 19 + 3, 0x2085},
      {"inside the coded blocks", static_cast<DWORD>(full.size() / 2 + 300), 0x2080},
      {"one byte short", static_cast<DWORD>(full.size() - 1), 0x2005},
      {"two bytes short", static_cast<DWORD>(full.size() - 2), 0x2005},
  };
  for (const Case& c : cases) {
    // The buffer is really as long as the full stream and only the claimed capacity is shorter, so
    // a write past the capacity lands on the 0xEE fill and is seen below.
    std::vector<uint8_t> out(full.size(), 0xEE);
    JpegParams q = p;
    q.output = out.data();
    q.outputSize = c.capacity;
    EXPECT_EQ(Jpeg_EncodeStart(&q, 1), c.expected) << c.name;
    // A failed encode reports no usable bytes, unlike a rejected record, whose size field is left
    // alone.
    EXPECT_EQ(q.outputSize, 0u) << c.name;
    // What was written before the failure is the stream's beginning, and
    // nothing lies past the capacity.
    EXPECT_EQ(0, std::memcmp(out.data(), full.data(), std::min<size_t>(c.capacity, 500))) << c.name;
    for (size_t i = c.capacity; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << c.name << " at " << i;
  }
  // A missing buffer holds nothing, whatever capacity is claimed.
  JpegParams q = p;
  // Every other field stays valid, so the null output alone must cause the failure.
  q.output = nullptr;
  q.outputSize = 100000;
  EXPECT_EQ(Jpeg_EncodeStart(&q, 1), 0x2005);
}

// Sources shorter than the rows they claim fail in both passes, never reading past them.
TEST(JpegStatus, SourceShorterThanItsRows) {
  // Rows are stored bottom-up, so bytes missing at the end belong to the top of the picture. In
  // the 32-bit case 16 pixels take 64 bytes, and dropping 64 removes exactly the top row. A
  // shortBy of -1 marks the case with no source pointer.
  struct Case {
    const char* name;
    int bpp, width, height;
    long shortBy;  // bytes missing from the packed rows' true end
    WORD expected;
  } cases[] = {
      {"24-bit one byte short", 24, 33, 20, 1, 0x2085},
      {"32-bit one row short", 32, 16, 16, 64, 0x2085},
      {"16-bit half the rows", 16, 40, 30, 40 * 2 * 15, 0x2085},
      {"grey last byte missing", 8, 20, 10, 1, 0x2085},
      {"grey last row missing", 8, 24, 10, 24, 0x2080},
      {"grey without the last row's padding", 8, 22, 10, 0, 0},
      {"no source at all", 24, 8, 8, -1, 0x2085},
  };
  for (const Case& c : cases) {
    const Picture pic = MakePicture(c.width, c.height);
    std::vector<uint8_t> src = PackBottomUp(pic, c.bpp, false);
    const size_t stride = ((static_cast<size_t>(c.width) * c.bpp + 31) / 32) * 4;
    // The last row counts without its padding. For 22 x 10 grey the stride is 24, and 24 * 9 + 22
    // = 238 bytes are needed where the packed image has 240.
    const size_t needed = stride * (c.height - 1) + static_cast<size_t>(c.width) * c.bpp / 8;
    // An exact-size heap copy so that AddressSanitizer sees any read past it.
    std::vector<uint8_t> shortSource(src.begin(), src.begin() + (c.shortBy < 0 ? 0 : needed - c.shortBy));
    JpegParams p = MakeParams(shortSource, c.width, c.height, c.bpp, 90, 0, false);
    // The size still claims 1000 bytes, so the null pointer itself has to be noticed.
    if (c.shortBy < 0) p.source = nullptr, p.sourceSize = 1000;
    const WORD expected = c.expected;
    // A zero status marks the one case that must succeed, where only padding is missing; it is
    // compared with the reference instead.
    if (expected == 0) {
      // The padding after the last row is never read.
      EXPECT_EQ(EncodeBoth(p), ReferenceEncode(p)) << c.name;
      continue;
    }
    // The measuring pass reads the source too, so it must stop with the same status as encoding,
    // not return a size that could never be filled.
    EXPECT_EQ(Jpeg_EncodeStart(&p, 0), expected) << c.name << " (measuring)";
    EXPECT_EQ(p.outputSize, 0u);
    // Far more room than these small images need, so a failure in the second pass comes from the
    // source and not from the output.
    std::vector<uint8_t> out(1 << 16);
    p.output = out.data();
    p.outputSize = static_cast<DWORD>(out.size());
    EXPECT_EQ(Jpeg_EncodeStart(&p, 1), expected) << c.name << " (encoding)";
  }
}

// minPsnr is a floor in dB for this picture and these settings, so changing MakePicture can mean
// choosing new floors.
struct RoundTripCase {
  const char* name;
  int bpp;
  bool blueFirst;
  int sampling, quality, width, height;
  double minPsnr;
};

// Every stream decodes with libjpeg, matches the source within a bound per
// quality and sampling, and equals the reference encoder's bytes.
TEST(JpegRoundTrip, DecodesAndMatchesTheReference) {
  // Sizes that are no multiple of the MCU exercise edge filling: 67 x 45 at 4:2:0 needs 5 x 3
  // MCUs, the last column with 3 real pixels and the last row with 13. The one-pixel sizes take
  // this to its extreme.
  const RoundTripCase cases[] = {
      {"24 rgb 420 q75", 24, false, 0, 75, 64, 48, 25},
      {"24 bgr 420 q75 odd size", 24, true, 0, 75, 67, 45, 25},
      {"24 rgb 422 q90", 24, false, 1, 90, 51, 33, 26},
      {"24 bgr 444 q100", 24, true, 2, 100, 37, 29, 45},
      {"32 rgb 420 q50", 32, false, 0, 50, 40, 40, 23},
      {"32 bgr 422 q60 odd size", 32, true, 1, 60, 45, 23, 25},
      {"32 rgb 444 q95", 32, false, 2, 95, 30, 17, 35},
      {"16 rgb 420 q85", 16, false, 0, 85, 33, 35, 25},
      {"16 bgr 444 q100", 16, true, 2, 100, 26, 18, 45},
      {"16 bgr 422 q70", 16, true, 1, 70, 18, 9, 22},
      {"grey q75", 8, false, 0, 75, 50, 37, 31},
      {"grey q100 444 flag", 8, true, 2, 100, 9, 9, 50},
      {"grey q1", 8, false, 0, 1, 40, 40, 17},
      {"24 rgb 420 q1", 24, false, 0, 1, 40, 40, 16},
      {"24 rgb 420 q10", 24, false, 0, 10, 40, 40, 20},
      {"1x1 colour", 24, false, 0, 75, 1, 1, 40},
      {"1x1 grey", 8, false, 0, 75, 1, 1, 40},
      {"one pixel wide 420", 24, false, 0, 80, 1, 37, 35},
      {"one pixel wide grey", 8, false, 0, 80, 1, 21, 40},
      {"one row 422", 32, true, 1, 80, 45, 1, 24},
      {"one row grey", 8, false, 0, 80, 45, 1, 40},
      {"wider than a chunk", 24, false, 0, 75, 300, 20, 25},
      {"wider than a chunk 444", 24, true, 2, 75, 131, 9, 27},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The seed follows from the size, so pictures differ between sizes yet repeat on every run; 64
    // x 48 gives seed 496.
    const Picture pic = MakePicture(c.width, c.height, static_cast<unsigned>(c.width * 7 + c.height));
    std::vector<uint8_t> src = PackBottomUp(pic, c.bpp, c.blueFirst);
    JpegParams p = MakeParams(src, c.width, c.height, c.bpp, c.quality, c.sampling, c.blueFirst);
    const std::vector<uint8_t> jpeg = EncodeBoth(p);
    // Equality with the reference cannot reveal a mistake both encoders share. The libjpeg decode
    // and the PSNR below cover that.
    EXPECT_EQ(jpeg, ReferenceEncode(p)) << "bytes differ from the reference encoder";
    Picture decoded;
    int components = 0;
    std::string error;
    // This and the size checks stop the test at once, because the comparison below means nothing
    // without a full picture of the right size.
    ASSERT_TRUE(Decode(jpeg, decoded, components, error)) << error;
    EXPECT_EQ(components, c.bpp == 8 ? 1 : 3);
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    // The decoded picture is measured against the packed form, so the bits lost at depth 16 and
    // the colour lost at depth 8 do not lower the score.
    const double psnr = Psnr(Effective(pic, c.bpp), decoded, components);
    EXPECT_GE(psnr, c.minPsnr);
  }
}

// The portable forms of the stages give the same bytes as the AVX2 forms on
// images with the largest coefficients (hard black and white edges at every
// spacing) and on ordinary ones, for every sampling.
TEST(JpegRoundTrip, PortableAndVectorFormsAgree) {
  Picture edges = MakePicture(97, 41);
  for (int y = 0; y < edges.height; ++y) {
    for (int x = 0; x < edges.width; ++x) {
      // The checker period goes from 1 to 4 pixels and changes every 16 columns and every 8 rows,
      // so neighbouring blocks get different edge spacings.
      const int period = 1 + (x / 16 + y / 8) % 4;
      const bool dark = ((x / period) + (y / period)) % 2 != 0;
      uint8_t* px = &edges.rgb[(static_cast<size_t>(y) * edges.width + x) * 3];
      px[0] = dark ? 0 : 255;
      // Green is the inverse of red in even 8-pixel strips and equal to it in odd ones, which
      // drives the chrominance to large values as well.
      px[1] = (x / 8) % 2 ? px[0] : static_cast<uint8_t>(255 - px[0]);
      // Blue flips on every row, the fastest vertical change a picture can hold.
      px[2] = y % 2 ? 0 : 255;
    }
  }
  const Picture pictures[] = {edges, MakePicture(61, 35, 9)};
  for (const Picture& pic : pictures) {
    for (int bpp : {8, 16, 24, 32}) {
      for (int sampling = 0; sampling < 3; ++sampling) {
        for (int quality : {100, 75}) {
          SCOPED_TRACE(testing::Message() << "bpp " << bpp << " sampling " << sampling << " quality " << quality);
          // Tying the colour order to the sampling covers both orders without doubling the 48
          // combinations.
          const bool blueFirst = sampling == 1;
          std::vector<uint8_t> src = PackBottomUp(pic, bpp, blueFirst);
          JpegParams p = MakeParams(src, pic.width, pic.height, bpp, quality, sampling, blueFirst);
          const std::vector<uint8_t> vector = EncodeBoth(p);
          // The switch takes no context, so it holds for later calls too. It is set back before
          // the comparisons, or the next round's first encode would be portable as well and the
          // test would compare a form with itself.
          vlmjpeg::Jpeg_AllowAvx2(false);
          const std::vector<uint8_t> portable = EncodeBoth(p);
          vlmjpeg::Jpeg_AllowAvx2(true);
          EXPECT_EQ(vector, portable);
          // Agreement between the two forms alone could hide an error common to both, so the bytes
          // are also held against the reference.
          EXPECT_EQ(vector, ReferenceEncode(p));
        }
      }
    }
  }
}

// Streams that stuff many 0xFF bytes still measure exactly.
TEST(JpegRoundTrip, NoiseAtQuality100MeasuresExactly) {
  Picture pic = MakePicture(129, 67, 5);
  uint32_t x = 12345;
  // Each byte takes the top eight bits of the generator and overwrites the picture, leaving only
  // its size in use. The fixed start value keeps the noise the same on every run.
  for (uint8_t& b : pic.rgb) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  for (int sampling = 0; sampling < 3; ++sampling) {
    std::vector<uint8_t> src = PackBottomUp(pic, 24, false);
    JpegParams p = MakeParams(src, pic.width, pic.height, 24, 100, sampling, false);
    // EncodeBoth itself checks that the measured and written sizes match; a stuffed zero missed
    // while measuring would show there.
    const std::vector<uint8_t> jpeg = EncodeBoth(p);
    EXPECT_EQ(jpeg, ReferenceEncode(p));
  }
}

TEST(JpegRoundTrip, ColourOrderDoesNotMatterWhenRedEqualsBlue) {
  Picture pic = MakePicture(35, 19);
  // Blue is set to red before packing, so the same source bytes describe the same picture in
  // either order and one buffer serves both calls.
  for (size_t i = 0; i < pic.rgb.size(); i += 3) pic.rgb[i + 2] = pic.rgb[i];
  std::vector<uint8_t> src = PackBottomUp(pic, 24, false);
  EXPECT_EQ(EncodeBoth(MakeParams(src, 35, 19, 24, 75, 0, false)),
            EncodeBoth(MakeParams(src, 35, 19, 24, 75, 0, true)));
}

// Fixed bytes of fixed images: any change to the arithmetic shows here.
TEST(JpegRoundTrip, GoldenChecksums) {
  // The sums cover the generator, the packing and the encoder together. A deliberate change to any
  // of these needs new values, while an unexpected mismatch means the output bytes have moved.
  struct Case {
    int bpp, sampling, quality;
    bool blueFirst;
    uint64_t fnv;
  } cases[] = {
      {24, 0, 75, false, 1413695985371582965ull},
      {24, 1, 50, true, 12949381208432336374ull},
      {32, 2, 90, false, 11198251470574844415ull},
      {16, 0, 30, true, 8377195832644590734ull},
      {8, 0, 85, false, 14703239395674583252ull},
  };
  for (const Case& c : cases) {
    // 77 x 53 is a multiple of neither 8 nor 16, so edge filling on both sides is part of each
    // checksum.
    const Picture pic = MakePicture(77, 53, 3);
    std::vector<uint8_t> src = PackBottomUp(pic, c.bpp, c.blueFirst);
    const std::vector<uint8_t> jpeg = EncodeBoth(MakeParams(src, 77, 53, c.bpp, c.quality, c.sampling, c.blueFirst));
    EXPECT_EQ(Fnv1a(jpeg), c.fnv) << "bpp " << c.bpp << " sampling " << c.sampling << " size " << jpeg.size();
  }
}

TEST(JpegSegments, GreyAndColourHeaders) {
  const Picture pic = MakePicture(8, 8);
  std::vector<uint8_t> grey = PackBottomUp(pic, 8, false);
  const auto g = Segments(EncodeBoth(MakeParams(grey, 8, 8, 8, 75, 0, false)));
  // Lengths leave out the two marker bytes, and SOI and EOI have none. Grey has two Huffman
  // tables, 2 + (17 + 12) + (17 + 162) = 210, and one quantisation table, 2 + 65 = 67.
  const std::vector<std::pair<int, int>> greyExpected = {
      {0xFFD8, 0}, {0xFFE0, 16}, {0xFFC4, 210}, {0xFFDB, 67}, {0xFFC0, 11}, {0xFFDA, 8}, {0xFFD9, 0}};
  EXPECT_EQ(g, greyExpected);

  std::vector<uint8_t> colour = PackBottomUp(pic, 24, false);
  const std::vector<uint8_t> jpeg = EncodeBoth(MakeParams(colour, 8, 8, 24, 75, 0, false));
  const std::vector<std::pair<int, int>> colourExpected = {
      {0xFFD8, 0}, {0xFFE0, 16}, {0xFFC4, 418}, {0xFFDB, 132}, {0xFFC0, 17}, {0xFFDA, 12}, {0xFFD9, 0}};
  EXPECT_EQ(Segments(jpeg), colourExpected);
  // APP0, then SOF0's and SOS's component bytes for 4:2:0.
  const std::vector<uint8_t> app0(jpeg.begin() + 2, jpeg.begin() + 20);
  const std::vector<uint8_t> app0Expected = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  EXPECT_EQ(app0, app0Expected);
  // Offsets count whole segments, two marker bytes more than the lengths above: 418 becomes 420
  // and 132 becomes 134, so SOF0 starts at byte 574.
  const size_t sof = 2 + 18 + 420 + 134;
  const std::vector<uint8_t> sofBytes(jpeg.begin() + sof, jpeg.begin() + sof + 19);
  // After the length come precision 8, height 8 and width 8 as two bytes each, and three
  // components of id, sampling factors and quantisation table. Only the first component has 0x22.
  const std::vector<uint8_t> sofExpected = {0xFF, 0xC0, 0, 17, 8, 0, 8, 0, 8, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
  EXPECT_EQ(sofBytes, sofExpected);
  const size_t sos = sof + 19;
  const std::vector<uint8_t> sosBytes(jpeg.begin() + sos, jpeg.begin() + sos + 14);
  // Each component id is followed by its DC and AC table numbers in one byte: 0x00 for luminance,
  // 0x11 for both chrominance components. The last three bytes are the spectral range 0 to 63 and
  // a zero.
  const std::vector<uint8_t> sosExpected = {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  EXPECT_EQ(sosBytes, sosExpected);
}

// The DQT segment holds libjpeg's scaled standard tables for every quality.
TEST(JpegSegments, QuantTablesMatchTheStandardScaling) {
  const Picture pic = MakePicture(8, 8);
  std::vector<uint8_t> src = PackBottomUp(pic, 24, false);
  // Each quality from 1 to 100 is tried, so a rounding or clamping difference at a single setting
  // is found. The 8 x 8 picture at sampling 2 is one MCU, which keeps the hundred encodes short.
  for (int q = 1; q <= 100; ++q) {
    const std::vector<uint8_t> jpeg = EncodeBoth(MakeParams(src, 8, 8, 24, q, 2, false));
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    c.in_color_space = JCS_RGB;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, q, TRUE);
    // SOI, APP0 and the colour DHT come first, so the DQT marker is at byte 440.
    const size_t dqt = 2 + 18 + 420;
    for (int t = 0; t < 2; ++t) {
      // Marker and length take 4 bytes, and each table is an id byte and 64 values. The id of
      // table 1 is therefore at 440 + 4 + 65 = 509.
      ASSERT_EQ(jpeg[dqt + 4 + t * 65], t);
      for (int k = 0; k < 64; ++k) {
        // libjpeg keeps natural order; the segment holds zigzag order.
        static const int zz[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                   12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                   35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                   58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
        // The k-th value in the segment belongs to natural position zz[k]: for k = 2 that is 8,
        // the first entry of the second row.
        ASSERT_EQ(jpeg[dqt + 5 + t * 65 + k], c.quant_tbl_ptrs[t]->quantval[zz[k]]) << "quality " << q;
      }
    }
    jpeg_destroy_compress(&c);
  }
}

// Calls share nothing: two threads encoding different images at once get
// what each gets alone.
TEST(JpegConcurrency, ParallelCallsAreIndependent) {
  // The two images differ in size, depth, quality, sampling and colour order, so state shared
  // between calls would be likely to show in the bytes.
  const Picture a = MakePicture(200, 120, 1), b = MakePicture(150, 90, 2);
  std::vector<uint8_t> sa = PackBottomUp(a, 24, false), sb = PackBottomUp(b, 32, true);
  const JpegParams pa = MakeParams(sa, 200, 120, 24, 75, 0, false);
  const JpegParams pb = MakeParams(sb, 150, 90, 32, 60, 1, true);
  // The expected streams are made before the threads start, while nothing else is encoding.
  const std::vector<uint8_t> ea = EncodeBoth(pa), eb = EncodeBoth(pb);
  std::vector<uint8_t> ra, rb;
  // Each thread writes only its own result vector, and these are read after both joins. Twenty
  // rounds give the calls many chances to overlap, though only the last result of each is
  // compared; EncodeBoth checks status and size in every round.
  std::thread t1([&] { for (int i = 0; i < 20; ++i) ra = EncodeBoth(pa); });
  std::thread t2([&] { for (int i = 0; i < 20; ++i) rb = EncodeBoth(pb); });
  t1.join();
  t2.join();
  EXPECT_EQ(ra, ea);
  EXPECT_EQ(rb, eb);
}

}  // namespace

// The stages on their own: the worked examples of colour conversion, the DCT,
// quantisation and block coding, and the streams' padding and stuffing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "jpeg_internal.h"

using namespace vlmjpeg;

namespace {

// Red pins 77 where rounding 0.299 * 255 = 76.2 would give 76, so the converter's integer
// arithmetic is part of the contract. The fourth byte of a 32-bit pixel (99 here) must not change
// the result. A 5-bit field is widened by shifting, 31 << 3 = 248, which is why 16-bit white has a
// Y of 248 and not 255.
TEST(JpegConvert, PixelExamples) {
  struct Case {
    const char* name;
    JpegConverter converter;
    std::vector<BYTE> pixel;
    int y, cb, cr;
  } cases[] = {
      {"red, red first", JpegConverter::Rgb24, {255, 0, 0}, 77, 85, 255},
      {"red, blue first", JpegConverter::Bgr24, {0, 0, 255}, 77, 85, 255},
      {"blue, red first", JpegConverter::Rgb24, {0, 0, 255}, 29, 255, 107},
      {"black", JpegConverter::Rgb24, {0, 0, 0}, 0, 128, 128},
      {"white", JpegConverter::Rgb24, {255, 255, 255}, 255, 128, 128},
      {"red 32-bit", JpegConverter::Rgb32, {255, 0, 0, 99}, 77, 85, 255},
      {"red 32-bit blue first", JpegConverter::Bgr32, {0, 0, 255, 99}, 77, 85, 255},
      {"16-bit white", JpegConverter::Rgb16, {0xFF, 0x7F}, 248, 128, 128},
      {"16-bit red in bits 0-4", JpegConverter::Rgb16, {0x1F, 0x00}, Jpeg_ToY(248, 0, 0), Jpeg_ToCb(248, 0, 0), Jpeg_ToCr(248, 0, 0)},
      {"16-bit red in bits 10-14", JpegConverter::Bgr16, {0x00, 0x7C}, Jpeg_ToY(248, 0, 0), Jpeg_ToCb(248, 0, 0), Jpeg_ToCr(248, 0, 0)},
  };
  for (const Case& c : cases) {
    BYTE y = 0, cb = 0, cr = 0;
    Jpeg_ConvertRow(c.converter, c.pixel.data(), 1, &y, &cb, &cr);
    EXPECT_EQ(y, c.y) << c.name;
    EXPECT_EQ(cb, c.cb) << c.name;
    EXPECT_EQ(cr, c.cr) << c.name;
  }
}

// Samples are centred on 128 before the transform, so a flat 128 gives zeros. Flat 255 gives 127 *
// 64 = 8128, eight times the usual DCT scale; the quantiser's divisors carry the same factor of 8.
TEST(JpegDct, FlatBlocksAndTheVectorPath) {
  BYTE samples[64];
  int32_t coef[64];
  std::memset(samples, 128, 64);
  Jpeg_ForwardDct(samples, coef);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(coef[i], 0) << i;
  std::memset(samples, 255, 64);
  Jpeg_ForwardDct(samples, coef);
  EXPECT_EQ(coef[0], 8128);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(coef[i], 0) << i;
  // The extreme blocks stay far inside the range the fast quantiser divides exactly.
  const BYTE patterns[][2] = {{0, 255}, {255, 0}, {0, 0}};
  // The modes lay the two values out as a checkerboard, left and right halves, then top and bottom
  // halves. The {0, 0} pair is the flat darkest block.
  for (auto& pat : patterns) {
    for (int mode = 0; mode < 3; ++mode) {
      for (int i = 0; i < 64; ++i) {
        int r = i / 8, c = i % 8;
        int bit = mode == 0 ? (r + c) & 1 : mode == 1 ? c < 4 : r < 4;
        samples[i] = pat[bit];
      }
      Jpeg_ForwardDct(samples, coef);
      // 1020 is half the largest divisor, 8 * 255 = 2040, which is what rounding can add before
      // the division. The flat zero block reaches 128 * 64 + 1020 = 9212, well under 32768.
      for (int i = 0; i < 64; ++i) EXPECT_LT(std::abs(coef[i]) + 1020, 1 << 15);
    }
  }
}

// Runs the real table writer into a local buffer and returns the table it built. Table 1 needs a
// three-component context. A non-null `segment` receives 65 bytes.
JpegQuantTable TableFor(int quality, int id, BYTE segment[67]) {
  JpegContext ctx;
  WORD status = 0;
  ctx.status = &status;
  ctx.componentCount = id == 0 ? 1 : 3;
  ctx.quality = static_cast<BYTE>(quality);
  BYTE buffer[200];
  Jpeg_InitMemoryStream(ctx.out, sizeof buffer, buffer, &status);
  ctx.out.bigEndian = true;
  EXPECT_TRUE(Jpeg_WriteQuantTables(ctx));
  // Skips the marker and length (4 bytes), then 65 bytes for each earlier table: one id byte and
  // 64 values.
  if (segment) std::memcpy(segment, buffer + 4 + 65 * id, 65);
  return ctx.quant[id];
}

// Quality 50 is the unscaled table. Quality 25 doubles it (16 to 32), and 75 halves it with
// rounding (11 to 6). Results are held to 1..255, so quality 100 gives 1 everywhere and quality 1
// gives 255.
TEST(JpegQuant, TableScaling) {
  BYTE seg[67];
  struct Case {
    int quality, table, naturalIndex, expectedQ;
  } cases[] = {
      {50, 0, 0, 16}, {50, 0, 63, 99}, {50, 1, 0, 17}, {50, 1, 63, 99},
      {25, 0, 0, 32}, {75, 0, 0, 8},   {75, 0, 1, 6},  {1, 0, 2, 255},
      {1, 1, 0, 255}, {100, 0, 0, 1},  {100, 1, 63, 1},
  };
  for (const Case& c : cases) {
    JpegQuantTable t = TableFor(c.quality, c.table, nullptr);
    EXPECT_EQ(t.divisor[c.naturalIndex], 8 * c.expectedQ) << "quality " << c.quality;
  }
  TableFor(100, 1, seg);
  // The high four bits are the precision (0 for 8-bit values), the low four the table id.
  EXPECT_EQ(seg[0], 0x01);
  for (int k = 1; k < 65; ++k) EXPECT_EQ(seg[k], 1);
  TableFor(1, 0, seg);
  for (int k = 1; k < 65; ++k) EXPECT_EQ(seg[k], 255);
  // Zigzag order in the segment: position 2 is natural index 8 (12 at quality 50).
  TableFor(50, 0, seg);
  EXPECT_EQ(seg[1 + 2], 12);
}

TEST(JpegQuant, RoundsHalfAwayFromZeroAndTheFastDivisionIsExact) {
  JpegQuantTable t = TableFor(100, 0, nullptr);  // divisor 8 everywhere
  struct Case {
    int32_t c;
    int16_t q;
  } cases[] = {{4, 1}, {-4, -1}, {3, 0}, {-3, 0}, {12, 2}, {-12, -2}, {11, 1}, {8128, 1016}};
  // Half the divisor is added to the magnitude before dividing: 11 gives 15 / 8 = 1, 12 gives 16 /
  // 8 = 2, and the sign is put back afterwards.
  for (const Case& c : cases) EXPECT_EQ(Jpeg_Quantise(c.c, t, 0), c.q) << c.c;
  // Every divisor any quality makes, every numerator below 2^15.
  for (int quality = 1; quality <= 100; ++quality) {
    for (int id = 0; id < 2; ++id) {
      JpegQuantTable q = TableFor(quality, id, nullptr);
      for (int i = 0; i < 64; ++i) {
        const uint32_t d = q.divisor[i];
        // Entry 0 is tried with each numerator; the other entries are sampled in steps of 97.
        for (uint32_t n = 0; n < (1u << 15); n += (i == 0 ? 1 : 97)) {
          ASSERT_EQ((n * q.reciprocal[i]) >> q.shift[i], n / d) << "d " << d << " n " << n;
        }
        // The 16-bit lanes' form: the high half of a 16 x 16-bit product, shifted.
        for (uint32_t n = 0; n < (1u << 14); n += (i == 0 ? 1 : 31)) {
          ASSERT_EQ(((n * q.reciprocal16[i]) >> 16) >> q.shift16[i], n / d) << "d " << d << " n " << n;
        }
      }
    }
  }
}

// A scan of the given blocks through the scan writer, as bits ('0'/'1') of the
// bytes written, without the zero bytes stuffed after 0xFF.
struct ScanHarness {
  // `ctx` points at `status` and `buffer` in this same object, so a harness must not be copied or
  // moved.
  JpegContext ctx;
  WORD status = 0;
  BYTE buffer[4096];
  ScanHarness() {
    ctx.status = &status;
    ctx.componentCount = 1;
    Jpeg_InitMemoryStream(ctx.out, sizeof buffer, buffer, &status);
    ctx.out.bigEndian = true;
    // Called for its side effect of filling `ctx.huff`; the segment bytes it writes are dropped by
    // the rewind.
    EXPECT_TRUE(Jpeg_WriteHuffmanTables(ctx));
    ctx.out.position = 0;
  }
  // Rewinds the stream and clears the DC predictor first, so each call stands alone and only
  // blocks within one call affect each other.
  std::string Bits(const std::vector<std::vector<int16_t>>& blocks) {
    JpegScanWriter w;
    ctx.out.position = 0;
    ctx.component[0].dcPredictor = 0;
    Jpeg_BeginScanData(ctx, w);
    for (const auto& b : blocks) EXPECT_TRUE(Jpeg_EncodeBlock(w, ctx.component[0], b.data()));
    EXPECT_TRUE(Jpeg_EndScanData(ctx, w));
    std::string s;
    for (uint64_t i = 0; i < ctx.out.position; ++i) {
      for (int b = 7; b >= 0; --b) s += ((buffer[i] >> b) & 1) ? '1' : '0';
      if (buffer[i] == 0xFF) {
        // The increment steps over the stuffed zero, keeping it out of the returned bits.
        EXPECT_EQ(buffer[++i], 0x00);
      }
    }
    return s;
  }
  std::string Code(const JpegHuffTable& t, int symbol) {
    std::string s;
    for (int b = t.size[symbol] - 1; b >= 0; --b) s += ((t.code[symbol] >> b) & 1) ? '1' : '0';
    return s;
  }
};

// Mirrors the end of a scan: "001010" becomes "00101011", and a string already on a byte boundary
// is left alone.
std::string PadOnes(std::string bits) {
  while (bits.size() % 8) bits += '1';
  return bits;
}

TEST(JpegCoding, BlockExamples) {
  ScanHarness h;
  const JpegHuffTable& dc = h.ctx.huff[0];
  const JpegHuffTable& ac = h.ctx.huff[1];
  EXPECT_EQ(h.Code(dc, 0), "00");
  EXPECT_EQ(h.Code(ac, 0x00), "1010");
  EXPECT_EQ(h.Code(ac, 0xF0), "11111111001");

  std::vector<int16_t> zero(64, 0);
  // DC difference 0 has no value bits, and the end-of-block code covers all 63 AC zeros.
  EXPECT_EQ(h.Bits({zero}), PadOnes("00" "1010"));

  std::vector<int16_t> last = zero;
  last[63] = 1;  // zigzag position 63 is natural index 63
  // 62 zeros precede the value: three codes for 16 zeros, then run 14 with size 1. No end-of-block
  // follows, since position 63 is filled.
  EXPECT_EQ(h.Bits({last}), PadOnes("00" + h.Code(ac, 0xF0) + h.Code(ac, 0xF0) + h.Code(ac, 0xF0) +
                                    h.Code(ac, 0xE1) + "1"));

  std::vector<int16_t> run17 = zero;
  run17[kJpegZigzag[18]] = -3;  // 17 zeros at positions 1 .. 17
  // 17 zeros are one code for 16 plus a run of 1. -3 has size 2 and is sent as -3 + 3 = 0, hence
  // "00".
  EXPECT_EQ(h.Bits({run17}), PadOnes("00" + h.Code(ac, 0xF0) + h.Code(ac, 0x12) + "00" + "1010"));

  std::vector<int16_t> minusOne = zero, plusOne = zero;
  minusOne[0] = -1;
  plusOne[0] = 1;
  EXPECT_EQ(h.Bits({minusOne}), PadOnes(h.Code(dc, 1) + "0" + "1010"));
  EXPECT_EQ(h.Bits({plusOne}), PadOnes(h.Code(dc, 1) + "1" + "1010"));
  // The predictor carries over: a second equal DC codes as difference 0.
  EXPECT_EQ(h.Bits({plusOne, plusOne}), PadOnes(h.Code(dc, 1) + "1" + "1010" + "00" + "1010"));
}

TEST(JpegStream, FlushPadsWithOnesAndStuffsBothPasses) {
  WORD status = 0;
  BYTE buffer[4] = {};
  JpegStream mem;
  Jpeg_InitMemoryStream(mem, sizeof buffer, buffer, &status);
  // Pending bits sit at the low end of `bitBuffer`: 1111 padded with four ones makes 0xFF, which
  // then needs its zero byte.
  mem.bitBuffer = 0xF;
  mem.bitCount = 4;
  EXPECT_TRUE(Jpeg_FlushBits(mem));
  EXPECT_EQ(mem.position, 2u);
  EXPECT_EQ(buffer[0], 0xFF);
  EXPECT_EQ(buffer[1], 0x00);
  JpegStream count;
  Jpeg_InitCountingStream(count, &status);
  count.bitBuffer = 0x7F;
  count.bitCount = 7;
  EXPECT_TRUE(Jpeg_FlushBits(count));
  // A counting stream has no buffer and reports its total in `limit`, stuffed zero included, so
  // measured and written sizes agree.
  EXPECT_EQ(count.limit, 2u);
  // No room for the stuffed zero: the stream bound.
  JpegStream tight;
  Jpeg_InitMemoryStream(tight, 1, buffer, &status);
  tight.bitBuffer = 1;
  tight.bitCount = 1;
  EXPECT_FALSE(Jpeg_FlushBits(tight));
  EXPECT_EQ(status, kJpegStatusStreamBound);
  // A pending partial byte goes out before the next whole byte.
  status = 0;
  Jpeg_InitMemoryStream(mem, sizeof buffer, buffer, &status);
  mem.bitBuffer = 0x5;
  mem.bitCount = 3;
  EXPECT_TRUE(Jpeg_WriteByte(mem, 0x42));
  // Unlike a flush, this pads with zeros: 101 becomes 10100000.
  EXPECT_EQ(buffer[0], 0xA0);
  EXPECT_EQ(buffer[1], 0x42);
}

}  // namespace

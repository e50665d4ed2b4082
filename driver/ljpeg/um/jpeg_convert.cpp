// Colour conversion and sampling: reads the pixels of a run of MCUs from the
// bottom-up source rows, converts them to Y, Cb and Cr (grey samples stay as
// they are), repeats the last column and row where an MCU reaches past the
// image, and lays the samples out as the blocks of each MCU.
//
// The work is done a row of pixels at a time for up to kChunkMcus MCUs of one
// MCU row, so each source row is read once per MCU row and the per-pixel
// arithmetic runs in plain loops without branches.
#include <algorithm>
#include <cstring>

#include "jpeg_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace vlmjpeg {
namespace {

int BytesPerPixel(JpegConverter converter) {
  switch (converter) {
    case JpegConverter::Gray8: return 1;
    case JpegConverter::Rgb16:
    case JpegConverter::Bgr16: return 2;
    case JpegConverter::Rgb24:
    case JpegConverter::Bgr24: return 3;
    case JpegConverter::Rgb32:
    case JpegConverter::Bgr32: return 4;
  }
  return 1;
}

inline BYTE Y8(int r, int g, int b) {
  return static_cast<BYTE>(std::min((77 * r + 150 * g + 29 * b + 128) >> 8, 255));
}
inline BYTE Cb8(int r, int g, int b) {
  return static_cast<BYTE>(std::clamp(((128 * b + 128 - 43 * r - 85 * g) >> 8) + 128, 0, 255));
}
inline BYTE Cr8(int r, int g, int b) {
  return static_cast<BYTE>(std::clamp(((128 * r + 128 - 107 * g - 21 * b) >> 8) + 128, 0, 255));
}

void Jpeg_ConvertGray8(const BYTE* p, int n, BYTE* y) { std::memcpy(y, p, static_cast<size_t>(n)); }

// The three conversions over unpacked channels: plain loops over arrays that
// the compiler runs several pixels at a time (min and max, no branches).
__attribute__((always_inline)) inline void ConvertChannels(const int32_t* r, const int32_t* g, const int32_t* b,
                                                           int n, BYTE* y, BYTE* cb, BYTE* cr) {
  for (int x = 0; x < n; ++x) {
    y[x] = static_cast<BYTE>(std::min((77 * r[x] + 150 * g[x] + 29 * b[x] + 128) >> 8, 255));
  }
  for (int x = 0; x < n; ++x) {
    int32_t v = ((128 * b[x] + 128 - 43 * r[x] - 85 * g[x]) >> 8) + 128;
    cb[x] = static_cast<BYTE>(std::max(0, std::min(v, 255)));
  }
  for (int x = 0; x < n; ++x) {
    int32_t v = ((128 * r[x] + 128 - 107 * g[x] - 21 * b[x]) >> 8) + 128;
    cr[x] = static_cast<BYTE>(std::max(0, std::min(v, 255)));
  }
}

constexpr int kMaxRowPixels = kChunkMcus * 16;

// Bytes of 24- and 32-bit pixels: red at offset R, green at 1, blue at B.
template <int Bpp, int R, int B>
__attribute__((always_inline)) inline void ConvertBytes(const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) {
  alignas(32) int32_t r[kMaxRowPixels], g[kMaxRowPixels], b[kMaxRowPixels];
  for (int x = 0; x < n; ++x) {
    r[x] = p[x * Bpp + R];
    g[x] = p[x * Bpp + 1];
    b[x] = p[x * Bpp + B];
  }
  ConvertChannels(r, g, b, n, y, cb, cr);
}

// Little-endian 16-bit pixels: three 5-bit fields widened by three zero bits;
// red in the field at RShift, blue in the one at BShift.
template <int RShift, int BShift>
__attribute__((always_inline)) inline void Convert16(const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) {
  alignas(32) int32_t r[kMaxRowPixels], g[kMaxRowPixels], b[kMaxRowPixels];
  for (int x = 0; x < n; ++x) {
    int32_t v = p[2 * x] | (p[2 * x + 1] << 8);
    r[x] = ((v >> RShift) & 0x1F) << 3;
    g[x] = ((v >> 5) & 0x1F) << 3;
    b[x] = ((v >> BShift) & 0x1F) << 3;
  }
  ConvertChannels(r, g, b, n, y, cb, cr);
}

__attribute__((always_inline)) inline void Jpeg_Convert16(const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) { Convert16<0, 10>(p, n, y, cb, cr); }
__attribute__((always_inline)) inline void Jpeg_Convert16Bgr(const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) { Convert16<10, 0>(p, n, y, cb, cr); }
__attribute__((always_inline)) inline void Jpeg_Convert24(const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) { ConvertBytes<3, 0, 2>(p, n, y, cb, cr); }
__attribute__((always_inline)) inline void Jpeg_Convert24Bgr(const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) { ConvertBytes<3, 2, 0>(p, n, y, cb, cr); }
__attribute__((always_inline)) inline void Jpeg_Convert32(const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) { ConvertBytes<4, 0, 2>(p, n, y, cb, cr); }
__attribute__((always_inline)) inline void Jpeg_Convert32Bgr(const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) { ConvertBytes<4, 2, 0>(p, n, y, cb, cr); }

__attribute__((always_inline)) inline void ConvertRowBody(JpegConverter converter, const BYTE* p, int n, BYTE* y,
                                                          BYTE* cb, BYTE* cr) {
  switch (converter) {
    case JpegConverter::Gray8: Jpeg_ConvertGray8(p, n, y); break;
    case JpegConverter::Rgb16: Jpeg_Convert16(p, n, y, cb, cr); break;
    case JpegConverter::Bgr16: Jpeg_Convert16Bgr(p, n, y, cb, cr); break;
    case JpegConverter::Rgb24: Jpeg_Convert24(p, n, y, cb, cr); break;
    case JpegConverter::Bgr24: Jpeg_Convert24Bgr(p, n, y, cb, cr); break;
    case JpegConverter::Rgb32: Jpeg_Convert32(p, n, y, cb, cr); break;
    case JpegConverter::Bgr32: Jpeg_Convert32Bgr(p, n, y, cb, cr); break;
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// ---- AVX2: 16 pixels a step in 16-bit lanes ---------------------------------------
//
// Y's sum stays below 2^16 and is shifted as unsigned. The Cb and Cr sums
// without their rounding term lie within +-32,640; adding the 128 saturates,
// which changes only the one sum of 32,768 (B or R 255, the others 0) into
// 32,767: both give 255 after the shift, the offset and the clamp to a byte.
#define VLMJPEG_AVX2 __attribute__((target("avx2"), always_inline)) inline

struct Channels16 {
  __m256i r, g, b;  // 16 samples 0 .. 255 each
};

VLMJPEG_AVX2 void StoreBytes(__m256i v, BYTE* out) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

VLMJPEG_AVX2 __m256i Mul(__m256i v, int k) { return _mm256_mullo_epi16(v, _mm256_set1_epi16(static_cast<short>(k))); }

// ((128 x a + 128 - ka x b - kb x c) >> 8) + 128 as 16 signed results (before the clamp).
VLMJPEG_AVX2 __m256i Chroma(__m256i a, __m256i b, __m256i c, int kb, int kc) {
  const __m256i sum = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_slli_epi16(a, 7), Mul(b, kb)), Mul(c, kc));
  const __m256i rounded = _mm256_adds_epi16(sum, _mm256_set1_epi16(128));
  return _mm256_add_epi16(_mm256_srai_epi16(rounded, 8), _mm256_set1_epi16(128));
}

VLMJPEG_AVX2 void StoreYcc(const Channels16& c, BYTE* y, BYTE* cb, BYTE* cr) {
  const __m256i ySum = _mm256_add_epi16(_mm256_add_epi16(Mul(c.r, 77), Mul(c.g, 150)),
                                        _mm256_add_epi16(Mul(c.b, 29), _mm256_set1_epi16(128)));
  StoreBytes(_mm256_srli_epi16(ySum, 8), y);
  StoreBytes(Chroma(c.b, c.r, c.g, 43, 85), cb);
  StoreBytes(Chroma(c.r, c.g, c.b, 107, 21), cr);
}

// Byte-shuffle masks that pick byte `Channel` of each of 16 pixels of Bpp
// bytes out of the Bpp 16-byte pieces of the pixels: piece t's mask places
// the bytes it holds and zeroes the rest.
template <int Bpp>
struct ShuffleMasks {
  alignas(16) int8_t mask[4][Bpp][16];  // [channel][piece][output byte]
  constexpr ShuffleMasks() : mask{} {
    for (int channel = 0; channel < 4; ++channel) {
      for (int t = 0; t < Bpp; ++t) {
        for (int k = 0; k < 16; ++k) {
          const int source = k * Bpp + channel;
          mask[channel][t][k] = static_cast<int8_t>(source / 16 == t ? source % 16 : -128);
        }
      }
    }
  }
};
constexpr ShuffleMasks<3> kShuffle24;
constexpr ShuffleMasks<4> kShuffle32;

template <int Bpp>
VLMJPEG_AVX2 __m256i PickChannel(const __m128i piece[Bpp], const ShuffleMasks<Bpp>& masks, int channel) {
  __m128i bytes = _mm_setzero_si128();
  for (int t = 0; t < Bpp; ++t) {
    const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.mask[channel][t]));
    bytes = _mm_or_si128(bytes, _mm_shuffle_epi8(piece[t], m));
  }
  return _mm256_cvtepu8_epi16(bytes);
}

// 24- and 32-bit pixels: red at byte R, green at 1, blue at B.
template <int Bpp, int R, int B>
VLMJPEG_AVX2 Channels16 Load16Bytes(const BYTE* p) {
  const ShuffleMasks<Bpp>& masks = [] {
    if constexpr (Bpp == 3) {
      return kShuffle24;
    } else {
      return kShuffle32;
    }
  }();
  __m128i piece[Bpp];
  for (int t = 0; t < Bpp; ++t) piece[t] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * t));
  return {PickChannel<Bpp>(piece, masks, R), PickChannel<Bpp>(piece, masks, 1), PickChannel<Bpp>(piece, masks, B)};
}

// Little-endian 16-bit pixels: red in the field at RShift, blue at BShift.
template <int Shift>
VLMJPEG_AVX2 __m256i Field5(__m256i v) {
  return _mm256_slli_epi16(_mm256_and_si256(_mm256_srli_epi16(v, Shift), _mm256_set1_epi16(0x1F)), 3);
}

template <int RShift, int BShift>
VLMJPEG_AVX2 Channels16 Load16Words(const BYTE* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return {Field5<RShift>(v), Field5<5>(v), Field5<BShift>(v)};
}

template <int Bpp, Channels16 (*Load)(const BYTE*)>
VLMJPEG_AVX2 int ConvertBlocks16(const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) {
  int x = 0;
  for (; x + 16 <= n; x += 16) StoreYcc(Load(p + x * Bpp), y + x, cb + x, cr + x);
  return x;
}

// Whole groups of 16 pixels with AVX2, the rest as the portable code does it.
__attribute__((target("avx2"))) void ConvertRowAvx2(JpegConverter converter, const BYTE* p, int n, BYTE* y,
                                                    BYTE* cb, BYTE* cr) {
  int done = 0, bpp = 1;
  switch (converter) {
    case JpegConverter::Gray8: Jpeg_ConvertGray8(p, n, y); return;
    case JpegConverter::Rgb16: done = ConvertBlocks16<2, Load16Words<0, 10>>(p, n, y, cb, cr); bpp = 2; break;
    case JpegConverter::Bgr16: done = ConvertBlocks16<2, Load16Words<10, 0>>(p, n, y, cb, cr); bpp = 2; break;
    case JpegConverter::Rgb24: done = ConvertBlocks16<3, Load16Bytes<3, 0, 2>>(p, n, y, cb, cr); bpp = 3; break;
    case JpegConverter::Bgr24: done = ConvertBlocks16<3, Load16Bytes<3, 2, 0>>(p, n, y, cb, cr); bpp = 3; break;
    case JpegConverter::Rgb32: done = ConvertBlocks16<4, Load16Bytes<4, 0, 2>>(p, n, y, cb, cr); bpp = 4; break;
    case JpegConverter::Bgr32: done = ConvertBlocks16<4, Load16Bytes<4, 2, 0>>(p, n, y, cb, cr); bpp = 4; break;
  }
  if (done < n) ConvertRowBody(converter, p + done * bpp, n - done, y + done, cb + done, cr + done);
}
#undef VLMJPEG_AVX2
#define VLMJPEG_HAVE_AVX2_CONVERT 1
#endif

void ConvertRowGeneric(JpegConverter converter, const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) {
  ConvertRowBody(converter, p, n, y, cb, cr);
}

// Samplers: from the chunk's planes to its block groups (lane j = MCU j).
// Every average truncates.

// One block row of every MCU of the chunk: MCU j's eight samples start at
// row + j x mcuStride; out[c][j] becomes sample c of MCU j. A 16 x 8 byte
// transpose.
void GatherBlockRow(const BYTE* row, int mcuStride, BYTE out[8][kChunkMcus]) {
  static_assert(kChunkMcus == 16, "one MCU per byte of a 16-byte row");
#if defined(__SSE2__)
  __m128i a[16], b[8], c[8], d[8];
  for (int j = 0; j < 16; ++j) a[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + j * mcuStride));
  for (int k = 0; k < 8; ++k) b[k] = _mm_unpacklo_epi8(a[2 * k], a[2 * k + 1]);  // MCU pairs
  for (int k = 0; k < 4; ++k) {
    c[2 * k] = _mm_unpacklo_epi16(b[2 * k], b[2 * k + 1]);  // samples 0-3 of four MCUs
    c[2 * k + 1] = _mm_unpackhi_epi16(b[2 * k], b[2 * k + 1]);  // samples 4-7
  }
  for (int h = 0; h < 2; ++h) {  // samples 0-3, then 4-7
    for (int k = 0; k < 2; ++k) {  // MCUs 0-7, then 8-15
      d[h * 4 + k * 2] = _mm_unpacklo_epi32(c[k * 4 + h], c[k * 4 + 2 + h]);
      d[h * 4 + k * 2 + 1] = _mm_unpackhi_epi32(c[k * 4 + h], c[k * 4 + 2 + h]);
    }
  }
  for (int h = 0; h < 2; ++h) {
    for (int k = 0; k < 2; ++k) {  // d[h*4 + k]: two samples of MCUs 0-7; d[h*4 + 2 + k]: of MCUs 8-15
      const __m128i low = d[h * 4 + k], high = d[h * 4 + 2 + k];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[h * 4 + k * 2]), _mm_unpacklo_epi64(low, high));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[h * 4 + k * 2 + 1]), _mm_unpackhi_epi64(low, high));
    }
  }
#else
  for (int c = 0; c < 8; ++c) {
    for (int j = 0; j < kChunkMcus; ++j) out[c][j] = row[j * mcuStride + c];
  }
#endif
}

// The block rows of one 8 x 8 block of every MCU: rows top .. top + 7 of a
// plane, columns left .. left + 7 of each MCU.
void GatherBlock(const BYTE plane[16][kChunkMcus * 16], int top, int left, int mcuStride,
                 BYTE samples[64][kChunkMcus]) {
  for (int r = 0; r < 8; ++r) GatherBlockRow(&plane[top + r][left], mcuStride, &samples[r * 8]);
}

// Averages of horizontal pairs (and, with `below`, of the 2 x 2 squares) of
// a chroma plane row: out[x] from the samples 2x and 2x + 1.
void AverageRow(const BYTE* row, const BYTE* below, BYTE* out, int outCount) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(0x00FF);
  auto pairSums = [&](const BYTE* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_add_epi16(_mm_and_si128(v, low), _mm_srli_epi16(v, 8));
  };
  for (; x + 16 <= outCount; x += 16) {
    __m128i first = pairSums(row + 2 * x), second = pairSums(row + 2 * x + 16);
    if (below) {
      first = _mm_srli_epi16(_mm_add_epi16(first, pairSums(below + 2 * x)), 2);
      second = _mm_srli_epi16(_mm_add_epi16(second, pairSums(below + 2 * x + 16)), 2);
    } else {
      first = _mm_srli_epi16(first, 1);
      second = _mm_srli_epi16(second, 1);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first, second));
  }
#endif
  const BYTE* pair = row + 2 * x;
  const BYTE* pairBelow = below ? below + 2 * x : nullptr;
  for (BYTE *o = out + x, *end = out + outCount; o < end; ++o, pair += 2) {
    if (pairBelow) {
      *o = static_cast<BYTE>((pair[0] + pair[1] + pairBelow[0] + pairBelow[1]) >> 2);
      pairBelow += 2;
    } else {
      *o = static_cast<BYTE>((pair[0] + pair[1]) >> 1);
    }
  }
}

void Jpeg_SampleGray(JpegChunk& c) { GatherBlock(c.plane[0], 0, 0, 8, c.samples[0]); }

void Jpeg_Sample444(JpegChunk& c) {
  for (int g = 0; g < 3; ++g) GatherBlock(c.plane[g], 0, 0, 8, c.samples[g]);
}

// Chroma block of every MCU from its plane: 8 rows of averages laid out as
// 8 samples per MCU, then gathered.
void SampleChroma(const BYTE plane[16][kChunkMcus * 16], bool vertical, BYTE samples[64][kChunkMcus]) {
  alignas(16) BYTE averaged[8][kChunkMcus * 8];
  for (int r = 0; r < 8; ++r) {
    const BYTE* row = vertical ? plane[2 * r] : plane[r];
    AverageRow(row, vertical ? plane[2 * r + 1] : nullptr, averaged[r], kChunkMcus * 8);
  }
  for (int r = 0; r < 8; ++r) GatherBlockRow(averaged[r], 8, &samples[r * 8]);
}

void Jpeg_Sample422(JpegChunk& c) {
  for (int l = 0; l < 2; ++l) GatherBlock(c.plane[0], 0, l * 8, 16, c.samples[l]);
  for (int p = 1; p < 3; ++p) SampleChroma(c.plane[p], false, c.samples[1 + p]);
}

void Jpeg_Sample420(JpegChunk& c) {
  for (int g = 0; g < 4; ++g) GatherBlock(c.plane[0], (g / 2) * 8, (g % 2) * 8, 16, c.samples[g]);
  for (int p = 1; p < 3; ++p) SampleChroma(c.plane[p], true, c.samples[3 + p]);
}

}  // namespace

BYTE Jpeg_ToY(int r, int g, int b) { return Y8(r, g, b); }
BYTE Jpeg_ToCb(int r, int g, int b) { return Cb8(r, g, b); }
BYTE Jpeg_ToCr(int r, int g, int b) { return Cr8(r, g, b); }

void Jpeg_ConvertRow(JpegConverter converter, const BYTE* p, int n, BYTE* y, BYTE* cb, BYTE* cr) {
#ifdef VLMJPEG_HAVE_AVX2_CONVERT
  if (Jpeg_HaveAvx2()) return ConvertRowAvx2(converter, p, n, y, cb, cr);
#endif
  ConvertRowGeneric(converter, p, n, y, cb, cr);
}

void Jpeg_FindSourceLimit(const JpegContext& ctx, DWORD& firstBadMcu, WORD& failBits) {
  firstBadMcu = ctx.totalMcus;
  failBits = 0;
  // Rows lie bottom-up, so the top MCU row reads the highest offsets, and
  // within it each MCU reaches further than the one before: the first MCU
  // that reads past the source, if any, is in the top MCU row.
  const uint64_t bpp = static_cast<uint64_t>(BytesPerPixel(ctx.converter));
  const uint64_t topRow = ctx.sourceBase + static_cast<uint64_t>(ctx.frameHeight - 1) * ctx.stride;
  for (DWORD m = 0; m < ctx.mcusPerRow && m < ctx.totalMcus; ++m) {
    uint64_t x0 = static_cast<uint64_t>(m) * ctx.mcuWidth;
    uint64_t n = std::min<uint64_t>(ctx.mcuWidth, ctx.frameWidth - x0);
    uint64_t start = topRow + x0 * bpp;
    uint64_t end = start + n * bpp;
    if (end <= ctx.source.size) continue;
    firstBadMcu = m;
    // The grey converter fails quietly on a row that starts past the source
    // and with the stream bound on a byte past it; the colour converters
    // check the whole row first.
    failBits = (ctx.converter == JpegConverter::Gray8 && start >= ctx.source.size) ? 0 : kJpegStatusStreamBound;
    return;
  }
}

void Jpeg_ConvertChunk(const JpegContext& ctx, DWORD first, int count, JpegChunk& chunk) {
  const int w = ctx.mcuWidth, h = ctx.mcuHeight;
  const DWORD mcuRow = first / ctx.mcusPerRow;
  const DWORD x0 = (first % ctx.mcusPerRow) * static_cast<DWORD>(w);
  const int span = count * w;
  const int valid = static_cast<int>(std::min<DWORD>(static_cast<DWORD>(span), ctx.frameWidth - x0));
  const int rowsLeft = static_cast<int>(std::min<DWORD>(static_cast<DWORD>(h), ctx.frameHeight - mcuRow * h));
  const int planes = ctx.componentCount;
  const uint64_t bpp = static_cast<uint64_t>(BytesPerPixel(ctx.converter));
  for (int i = 0; i < h; ++i) {
    if (i >= rowsLeft) {
      // Below the image: repeat the row above.
      for (int p = 0; p < planes; ++p) std::memcpy(chunk.plane[p][i], chunk.plane[p][i - 1], static_cast<size_t>(span));
      continue;
    }
    // Image row mcuRow * h + i lies (R - 1 - i) rows above the first row in memory.
    const uint64_t rowsAbove = static_cast<uint64_t>(ctx.frameHeight - mcuRow * h) - 1 - static_cast<uint64_t>(i);
    const BYTE* pixels = ctx.source.data + ctx.sourceBase + rowsAbove * ctx.stride + x0 * bpp;
    Jpeg_ConvertRow(ctx.converter, pixels, valid, chunk.plane[0][i], chunk.plane[1][i], chunk.plane[2][i]);
    // The chunk reads a short piece of each of h rows, too many streams for
    // the processor to guess: ask for the next chunk's piece of this row now
    // (the hint reads nothing and never faults).
    const uint64_t rowEnd = static_cast<uint64_t>(ctx.frameWidth) * bpp;
    const uint64_t next = x0 * bpp + static_cast<uint64_t>(valid) * bpp;
    const uint64_t ahead = std::min<uint64_t>(rowEnd - next, static_cast<uint64_t>(span) * bpp);
    for (uint64_t k = 0; k < ahead; k += 64) __builtin_prefetch(pixels - x0 * bpp + next + k);
    // Past the right edge: repeat the last sample.
    if (valid < span) {
      for (int p = 0; p < planes; ++p) {
        BYTE* row = chunk.plane[p][i];
        std::memset(row + valid, row[valid - 1], static_cast<size_t>(span - valid));
      }
    }
  }
  if (planes == 1) {
    Jpeg_SampleGray(chunk);
  } else if (ctx.sampling == 0) {
    Jpeg_Sample420(chunk);
  } else if (ctx.sampling == 1) {
    Jpeg_Sample422(chunk);
  } else {
    Jpeg_Sample444(chunk);
  }
}

}  // namespace vlmjpeg

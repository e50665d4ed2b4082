// Forward DCT and quantisation: the MCU loop of the scan, the 8 x 8 integer
// DCT, the quantisation of its outputs and the quantisation tables with their
// DQT segment.
//
// The DCT runs on the blocks of one component in a chunk at a time, one block
// per vector lane, so every step below is the scalar arithmetic done side by
// side; Jpeg_ForwardDct runs the same template on one block. With AVX2 the
// lanes are 16 bits wide (16 blocks a step): the products go through
// multiply-add pairs into 32 bits and are rounded and shifted exactly where the
// scalar code rounds and shifts, so the results are the same integers.
#include <algorithm>
#include <cstring>

#include "jpeg_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VLMJPEG_HAVE_AVX2 1
#endif

namespace vlmjpeg {

// Natural index of each zigzag position (ITU T.81 Figure A.6).
const BYTE kJpegZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

namespace {

// Base tables in natural order with their precision-and-id bytes: luminance
// (ITU T.81 Table K.1) and chrominance (Table K.2).
struct BaseQuantTable {
  BYTE precisionAndId;
  BYTE values[64];
};
constexpr BaseQuantTable kBaseQuantTables[2] = {
    {0x00,
     {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
      14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
      18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
      49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99}},
    {0x01,
     {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
      24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
      99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99}},
};

constexpr WORD kMarkerDqt = 0xFFDB;

// 13-bit fixed-point cosine factors.
constexpr int kFix0_298 = 2446;
constexpr int kFix0_390 = 3196;
constexpr int kFix0_541 = 4433;
constexpr int kFix0_765 = 6270;
constexpr int kFix0_899 = 7373;
constexpr int kFix1_175 = 9633;
constexpr int kFix1_501 = 12299;
constexpr int kFix1_847 = 15137;
constexpr int kFix1_961 = 16069;
constexpr int kFix2_053 = 16819;
constexpr int kFix2_562 = 20995;
constexpr int kFix3_072 = 25172;

// The quotient of a numerator below 2^15 by a divisor d of 8 .. 2040 is
// (n * m) >> s with s = 15 + ceil(log2 d) and m = ceil(2^s / d): exact for
// every such n, and n * m stays below 2^31. DCT outputs are at most about
// 8 x 1024 in magnitude, so |c| + d / 2 is far below 2^15.
constexpr int kNumeratorBits = 15;
// The 16-bit lanes divide numerators below 2^14 (|c| up to about 8 x 1024 plus
// half a divisor of at most 2,040).
constexpr int kNumeratorBits16 = 14;

typedef int32_t Lanes __attribute__((vector_size(32)));
typedef uint32_t ULanes __attribute__((vector_size(32)));
typedef uint8_t ByteLanes __attribute__((vector_size(8)));
typedef int16_t ShortLanes __attribute__((vector_size(16)));

// From [position][block] to [block][position], eight positions of eight
// blocks at a time: in[k * stride + j] is position first + k of block j.
__attribute__((always_inline)) inline void Transpose8(const int16_t* in, int stride, int16_t out[][64], int first) {
#if defined(__SSE2__)
  __m128i a[8], b[8], c[8];
  for (int k = 0; k < 8; ++k) a[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k * stride));
  for (int k = 0; k < 8; k += 2) {
    b[k] = _mm_unpacklo_epi16(a[k], a[k + 1]);
    b[k + 1] = _mm_unpackhi_epi16(a[k], a[k + 1]);
  }
  c[0] = _mm_unpacklo_epi32(b[0], b[2]);
  c[1] = _mm_unpackhi_epi32(b[0], b[2]);
  c[2] = _mm_unpacklo_epi32(b[1], b[3]);
  c[3] = _mm_unpackhi_epi32(b[1], b[3]);
  c[4] = _mm_unpacklo_epi32(b[4], b[6]);
  c[5] = _mm_unpackhi_epi32(b[4], b[6]);
  c[6] = _mm_unpacklo_epi32(b[5], b[7]);
  c[7] = _mm_unpackhi_epi32(b[5], b[7]);
  for (int k = 0; k < 4; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[2 * k][first]), _mm_unpacklo_epi64(c[k], c[k + 4]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out[2 * k + 1][first]), _mm_unpackhi_epi64(c[k], c[k + 4]));
  }
#else
  for (int k = 0; k < 8; ++k) {
    for (int j = 0; j < 8; ++j) out[j][first + k] = in[k * stride + j];
  }
#endif
}

// One pass of the DCT over eight values d[0 .. 7] (a row in pass 1, a column
// in pass 2); V is int32_t or a vector of lanes doing the same eight times.
template <typename V, bool FirstPass>
__attribute__((always_inline)) inline void DctPass(const V d[8], V out[8]) {
  constexpr int kShift = FirstPass ? 11 : 15;
  constexpr int kRound = 1 << (kShift - 1);
  V tmp0 = d[0] + d[7], tmp7 = d[0] - d[7];
  V tmp1 = d[1] + d[6], tmp6 = d[1] - d[6];
  V tmp2 = d[2] + d[5], tmp5 = d[2] - d[5];
  V tmp3 = d[3] + d[4], tmp4 = d[3] - d[4];

  V tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
  V tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  if constexpr (FirstPass) {
    out[0] = (tmp10 + tmp11) * 4;
    out[4] = (tmp10 - tmp11) * 4;
  } else {
    out[0] = (tmp10 + tmp11 + 2) >> 2;
    out[4] = (tmp10 - tmp11 + 2) >> 2;
  }
  V z1 = (tmp12 + tmp13) * kFix0_541;
  out[2] = (z1 + tmp13 * kFix0_765 + kRound) >> kShift;
  out[6] = (z1 - tmp12 * kFix1_847 + kRound) >> kShift;

  z1 = tmp4 + tmp7;
  V z2 = tmp5 + tmp6;
  V z3 = tmp4 + tmp6;
  V z4 = tmp5 + tmp7;
  V z5 = (z3 + z4) * kFix1_175;
  tmp4 = tmp4 * kFix0_298;
  tmp5 = tmp5 * kFix2_053;
  tmp6 = tmp6 * kFix3_072;
  tmp7 = tmp7 * kFix1_501;
  z1 = z1 * -kFix0_899;
  z2 = z2 * -kFix2_562;
  z3 = z5 - z3 * kFix1_961;
  z4 = z5 - z4 * kFix0_390;
  out[7] = (tmp4 + z1 + z3 + kRound) >> kShift;
  out[5] = (tmp5 + z2 + z4 + kRound) >> kShift;
  out[3] = (tmp6 + z2 + z3 + kRound) >> kShift;
  out[1] = (tmp7 + z1 + z4 + kRound) >> kShift;
}

// The two passes, rows first. in(i) gives natural sample i level-shifted.
template <typename V, typename In>
__attribute__((always_inline)) inline void DctBlock(In in, V out[64]) {
  V work[64];
  for (int r = 0; r < 8; ++r) {
    V d[8];
    for (int c = 0; c < 8; ++c) d[c] = in(r * 8 + c);
    DctPass<V, true>(d, &work[r * 8]);
  }
  for (int c = 0; c < 8; ++c) {
    V d[8], o[8];
    for (int r = 0; r < 8; ++r) d[r] = work[r * 8 + c];
    DctPass<V, false>(d, o);
    for (int r = 0; r < 8; ++r) out[r * 8 + c] = o[r];
  }
}

// DCT and quantisation of eight blocks of one group (lanes first .. first + 7
// of the chunk); writes each block's 64 quantised coefficients in zigzag order.
__attribute__((always_inline)) inline void TransformEightBody(const BYTE samples[64][kChunkMcus], int first,
                                                             const JpegQuantTable& q,
                                                             int16_t out[kChunkMcus][64]) {
  Lanes coef[64];
  alignas(16) int16_t zigzag[64][8];
  DctBlock<Lanes>(
      [&](int i) __attribute__((always_inline)) {
        ByteLanes b;
        std::memcpy(&b, &samples[i][first], sizeof b);
        return __builtin_convertvector(b, Lanes) - 128;
      },
      coef);
  for (int p = 0; p < 64; ++p) {
    const int n = kJpegZigzag[p];
    Lanes c = coef[n];
    Lanes negative = c < 0;  // all ones where negative
    ULanes magnitude = reinterpret_cast<ULanes>((c ^ negative) - negative);
    ULanes quotient = ((magnitude + static_cast<uint32_t>(q.divisor[n] >> 1)) * q.reciprocal[n]) >> q.shift[n];
    Lanes signedQuotient = (reinterpret_cast<Lanes>(quotient) ^ negative) - negative;
    ShortLanes narrow = __builtin_convertvector(signedQuotient, ShortLanes);
    std::memcpy(zigzag[p], &narrow, sizeof narrow);
  }
  for (int k = 0; k < 64; k += 8) Transpose8(zigzag[k], 8, out + first, k);
}

void TransformGroupGeneric(const BYTE samples[64][kChunkMcus], const JpegQuantTable& q,
                           int16_t out[kChunkMcus][64]) {
  for (int first = 0; first < kChunkMcus; first += 8) TransformEightBody(samples, first, q, out);
}

#ifdef VLMJPEG_HAVE_AVX2
// ---- 16-bit lanes (AVX2) -------------------------------------------------------

#define VLMJPEG_AVX2 __attribute__((target("avx2"), always_inline)) inline

// A 32-bit product sum of 16 lanes: lanes of the low and high unpacked halves.
struct Wide {
  __m256i lo, hi;
};

// a x ca + b x cb for each lane, in 32 bits.
VLMJPEG_AVX2 Wide MulAdd(__m256i a, __m256i b, int ca, int cb) {
  const __m256i k = _mm256_set1_epi32(static_cast<int>((static_cast<uint32_t>(cb) << 16) | (static_cast<uint32_t>(ca) & 0xFFFF)));
  return {_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), k), _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), k)};
}
VLMJPEG_AVX2 Wide Add(Wide x, Wide y) { return {_mm256_add_epi32(x.lo, y.lo), _mm256_add_epi32(x.hi, y.hi)}; }
// (x + 2^(shift - 1)) >> shift, back in 16 bits (the values fit).
template <int Shift>
VLMJPEG_AVX2 __m256i Descale(Wide x) {
  const __m256i round = _mm256_set1_epi32(1 << (Shift - 1));
  return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(x.lo, round), Shift),
                            _mm256_srai_epi32(_mm256_add_epi32(x.hi, round), Shift));
}

// DctPass with the products regrouped into pairs: z1 = (tmp12 + tmp13) x c
// becomes tmp12 x c + tmp13 x c, and so on, which is the same integer.
template <bool FirstPass>
VLMJPEG_AVX2 void DctPass16(const __m256i d[8], __m256i out[8]) {
  constexpr int kShift = FirstPass ? 11 : 15;
  const __m256i tmp0 = _mm256_add_epi16(d[0], d[7]), tmp7 = _mm256_sub_epi16(d[0], d[7]);
  const __m256i tmp1 = _mm256_add_epi16(d[1], d[6]), tmp6 = _mm256_sub_epi16(d[1], d[6]);
  const __m256i tmp2 = _mm256_add_epi16(d[2], d[5]), tmp5 = _mm256_sub_epi16(d[2], d[5]);
  const __m256i tmp3 = _mm256_add_epi16(d[3], d[4]), tmp4 = _mm256_sub_epi16(d[3], d[4]);

  const __m256i tmp10 = _mm256_add_epi16(tmp0, tmp3), tmp13 = _mm256_sub_epi16(tmp0, tmp3);
  const __m256i tmp11 = _mm256_add_epi16(tmp1, tmp2), tmp12 = _mm256_sub_epi16(tmp1, tmp2);
  if constexpr (FirstPass) {
    out[0] = _mm256_slli_epi16(_mm256_add_epi16(tmp10, tmp11), 2);
    out[4] = _mm256_slli_epi16(_mm256_sub_epi16(tmp10, tmp11), 2);
  } else {
    const __m256i two = _mm256_set1_epi16(2);
    out[0] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(tmp10, tmp11), two), 2);
    out[4] = _mm256_srai_epi16(_mm256_add_epi16(_mm256_sub_epi16(tmp10, tmp11), two), 2);
  }
  out[2] = Descale<kShift>(MulAdd(tmp12, tmp13, kFix0_541, kFix0_541 + kFix0_765));
  out[6] = Descale<kShift>(MulAdd(tmp12, tmp13, kFix0_541 - kFix1_847, kFix0_541));

  const __m256i z3 = _mm256_add_epi16(tmp4, tmp6), z4 = _mm256_add_epi16(tmp5, tmp7);
  // z5 = (z3 + z4) x 1.175; z3' = z5 - z3 x 1.961; z4' = z5 - z4 x 0.390.
  const Wide z3p = MulAdd(z3, z4, kFix1_175 - kFix1_961, kFix1_175);
  const Wide z4p = MulAdd(z3, z4, kFix1_175, kFix1_175 - kFix0_390);
  // z1 = tmp4 + tmp7 (x -0.899), z2 = tmp5 + tmp6 (x -2.562).
  out[7] = Descale<kShift>(Add(MulAdd(tmp4, tmp7, kFix0_298 - kFix0_899, -kFix0_899), z3p));
  out[1] = Descale<kShift>(Add(MulAdd(tmp4, tmp7, -kFix0_899, kFix1_501 - kFix0_899), z4p));
  out[5] = Descale<kShift>(Add(MulAdd(tmp5, tmp6, kFix2_053 - kFix2_562, -kFix2_562), z4p));
  out[3] = Descale<kShift>(Add(MulAdd(tmp5, tmp6, -kFix2_562, kFix3_072 - kFix2_562), z3p));
}

__attribute__((target("avx2"))) void TransformGroupAvx2(const BYTE samples[64][kChunkMcus],
                                                        const JpegQuantTable& q,
                                                        int16_t out[kChunkMcus][64]) {
  static_assert(kChunkMcus == 16, "one block per 16-bit lane");
  __m256i work[64];
  const __m256i level = _mm256_set1_epi16(128);
  for (int r = 0; r < 8; ++r) {
    __m256i d[8];
    for (int c = 0; c < 8; ++c) {
      const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(samples[r * 8 + c]));
      d[c] = _mm256_sub_epi16(_mm256_cvtepu8_epi16(bytes), level);
    }
    DctPass16<true>(d, &work[r * 8]);
  }
  __m256i coef[64];
  for (int c = 0; c < 8; ++c) {
    __m256i d[8], o[8];
    for (int r = 0; r < 8; ++r) d[r] = work[r * 8 + c];
    DctPass16<false>(d, o);
    for (int r = 0; r < 8; ++r) coef[r * 8 + c] = o[r];
  }
  alignas(32) int16_t zigzag[64][kChunkMcus];
  for (int p = 0; p < 64; ++p) {
    const int n = kJpegZigzag[p];
    const __m256i c = coef[n];
    const __m256i numerator = _mm256_add_epi16(_mm256_abs_epi16(c), _mm256_set1_epi16(static_cast<short>(q.divisor[n] >> 1)));
    const __m256i quotient = _mm256_srl_epi16(_mm256_mulhi_epu16(numerator, _mm256_set1_epi16(static_cast<short>(q.reciprocal16[n]))),
                                              _mm_cvtsi32_si128(q.shift16[n]));
    _mm256_store_si256(reinterpret_cast<__m256i*>(zigzag[p]), _mm256_sign_epi16(quotient, c));
  }
  for (int half = 0; half < kChunkMcus; half += 8) {
    for (int k = 0; k < 64; k += 8) Transpose8(&zigzag[k][half], kChunkMcus, out + half, k);
  }
}
#undef VLMJPEG_AVX2
#endif

typedef void (*TransformGroupFn)(const BYTE[64][kChunkMcus], const JpegQuantTable&, int16_t[kChunkMcus][64]);

TransformGroupFn PickTransform() {
#ifdef VLMJPEG_HAVE_AVX2
  if (Jpeg_HaveAvx2()) return TransformGroupAvx2;
#endif
  return TransformGroupGeneric;
}

void BuildQuantTable(int quality, const BaseQuantTable& base, JpegQuantTable& table) {
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  table.precisionAndId = base.precisionAndId;
  for (int i = 0; i < 64; ++i) {
    int q = (base.values[i] * scale + 50) / 100;
    if (q > 255) q = 255;
    if (q == 0) q = 1;
    const DWORD d = static_cast<DWORD>(8 * q);
    table.divisor[i] = static_cast<WORD>(d);
    int ceilLog2 = 0;
    while ((1u << ceilLog2) < d) ++ceilLog2;
    const int s = kNumeratorBits + ceilLog2;
    table.shift[i] = static_cast<BYTE>(s);
    table.reciprocal[i] = static_cast<DWORD>(((uint64_t{1} << s) + d - 1) / d);
    // The 16-bit form: numerators below 2^14, m = ceil(2^(14 + l) / d) with
    // l = ceil(log2 d) (below 2^15 + 1), quotient (n x m) >> (16 + l - 2).
    const int s16 = kNumeratorBits16 + ceilLog2;
    table.reciprocal16[i] = static_cast<WORD>(((uint64_t{1} << s16) + d - 1) / d);
    table.shift16[i] = static_cast<BYTE>(s16 - 16);
  }
}

}  // namespace

void Jpeg_ForwardDct(const BYTE samples[64], int32_t coefficients[64]) {
  DctBlock<int32_t>([&](int i) { return static_cast<int32_t>(samples[i]) - 128; }, coefficients);
}

int16_t Jpeg_Quantise(int32_t c, const JpegQuantTable& table, int index) {
  const int32_t t = table.divisor[index];
  const int32_t half = t >> 1;
  if (c >= 0) return static_cast<int16_t>(c + half < t ? 0 : (c + half) / t);
  return static_cast<int16_t>(half - c < t ? 0 : -((half - c) / t));
}

bool Jpeg_WriteQuantTables(JpegContext& ctx) {
  const int n = ctx.componentCount == 1 ? 1 : 2;
  if (ctx.quality < 1 || ctx.quality > 100) return false;
  if (!Jpeg_WriteWord(ctx.out, kMarkerDqt) || !Jpeg_WriteWord(ctx.out, static_cast<WORD>(2 + 65 * n))) {
    return false;
  }
  for (int t = 0; t < n; ++t) {
    JpegQuantTable& table = ctx.quant[t];
    BuildQuantTable(ctx.quality, kBaseQuantTables[t], table);
    if (!Jpeg_WriteByte(ctx.out, table.precisionAndId)) return false;
    for (int p = 0; p < 64; ++p) {
      if (!Jpeg_WriteByte(ctx.out, static_cast<BYTE>(table.divisor[kJpegZigzag[p]] / 8))) return false;
    }
  }
  for (int i = 0; i < ctx.componentCount; ++i) ctx.component[i].quant = &ctx.quant[i == 0 ? 0 : 1];
  return true;
}

bool Jpeg_EncodeMcus(JpegContext& ctx) {
  for (JpegComponent& c : ctx.component) c.dcPredictor = 0;
  JpegScanWriter writer;
  Jpeg_BeginScanData(ctx, writer);

  DWORD firstBad;
  WORD failBits;
  Jpeg_FindSourceLimit(ctx, firstBad, failBits);

  const int lumaBlocks = ctx.component[0].h * ctx.component[0].v;
  const int groups = ctx.componentCount == 1 ? 1 : lumaBlocks + 2;
  JpegComponent* groupComponent[kMaxGroups];
  for (int g = 0; g < groups; ++g) groupComponent[g] = &ctx.component[g < lumaBlocks ? 0 : g - lumaBlocks + 1];

  const TransformGroupFn transform = PickTransform();
  JpegChunk chunk;
  std::memset(chunk.samples, 0, sizeof chunk.samples);
  std::memset(chunk.plane, 0, sizeof chunk.plane);
  chunk.groups = groups;
  alignas(32) int16_t coefficients[kMaxGroups][kChunkMcus][64];

  DWORD m = ctx.nextMcu;
  while (m < ctx.totalMcus) {
    if (m >= firstBad) {
      *ctx.status |= failBits;
      return false;
    }
    const DWORD column = m % ctx.mcusPerRow;
    const int count = static_cast<int>(
        std::min<DWORD>({static_cast<DWORD>(kChunkMcus), ctx.mcusPerRow - column, firstBad - m}));
    if (!Jpeg_MakeScanRoom(ctx, writer, count * groups)) return false;
    Jpeg_ConvertChunk(ctx, m, count, chunk);
    for (int g = 0; g < groups; ++g) {
      transform(chunk.samples[g], *groupComponent[g]->quant, coefficients[g]);
    }
    if (!Jpeg_EncodeChunk(writer, groupComponent, groups, coefficients, count)) return false;
    m += static_cast<DWORD>(count);
    ctx.nextMcu = m;
    if (ctx.printer && m % ctx.mcusPerRow == 0) {
      // The MCU row's source rows were just read and are still in the
      // cache (the lowest in memory is its last one); taking them before
      // would stall on each row's first read instead of letting the
      // conversion's own reads overlap the coding.
      const DWORD top = (m / ctx.mcusPerRow - 1) * static_cast<DWORD>(ctx.mcuHeight);
      const DWORD rows = std::min<DWORD>(static_cast<DWORD>(ctx.mcuHeight), ctx.frameHeight - top);
      ctx.printer->Cover(ctx.sourceBase + static_cast<uint64_t>(ctx.frameHeight - top - rows) * ctx.stride);
    }
  }
  return Jpeg_EndScanData(ctx, writer);
}

}  // namespace vlmjpeg

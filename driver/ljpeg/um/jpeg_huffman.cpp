// Entropy coding: the built-in Huffman tables, their DHT segment and code
// tables, and the coding of quantised blocks into the scan's bit stream with
// byte stuffing.
#include <cstring>

#include "jpeg_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VLMJPEG_HAVE_BMI2 1
#endif

namespace vlmjpeg {
namespace {

// The DHT content of the four standard tables (ITU T.81 Annex K, Tables K.3
// to K.6), each as its class-and-id byte, 16 code counts and the symbols:
// DC 0 (luminance), AC 0, DC 1 (chrominance), AC 1.
constexpr BYTE kHuffmanTableData[416] = {
    // DC 0
    0x00,
    0x00, 0x01, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    // AC 0
    0x10,
    0x00, 0x02, 0x01, 0x03, 0x03, 0x02, 0x04, 0x03, 0x05, 0x05, 0x04, 0x04, 0x00, 0x00, 0x01, 0x7D,
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
    0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5,
    0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
    0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0xFA,
    // DC 1
    0x01,
    0x00, 0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    // AC 1
    0x11,
    0x00, 0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04, 0x04, 0x00, 0x01, 0x02, 0x77,
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71,
    0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0,
    0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26,
    0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48,
    0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5,
    0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
    0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
    0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
    0xF9, 0xFA,
};

// The luminance tables end where the chrominance tables begin.
constexpr DWORD kChromaTablesOffset = 208;

constexpr WORD kMarkerDht = 0xFFC4;

constexpr int kSymbolEob = 0x00;
constexpr int kSymbolZrl = 0xF0;

// Room that one block can need at most: 27 bits of DC, 63 AC codes of at most
// 26 bits and an EOB, every byte stuffed, plus the accumulator's pending bytes.
constexpr uint64_t kBlockMargin = 512;

// Builds one code table from the table data at `offset`; returns the offset
// after it, or 0 when the data is inconsistent.
DWORD BuildCodeTable(DWORD offset, JpegHuffTable& table) {
  if (offset + 17 > sizeof kHuffmanTableData) return 0;
  const BYTE* counts = &kHuffmanTableData[offset + 1];
  BYTE sizes[257];
  int n = Jpeg_HuffmanSizes(counts, sizes);
  if (n == 0 || n > 256 || offset + 17 + n > sizeof kHuffmanTableData) return 0;
  WORD codes[256];
  Jpeg_HuffmanCodes(sizes, codes);
  const BYTE* symbols = &kHuffmanTableData[offset + 17];
  table = JpegHuffTable{};
  table.id = kHuffmanTableData[offset] & 0x0F;
  for (int k = 0; k < n; ++k) {
    table.code[symbols[k]] = codes[k];
    table.size[symbols[k]] = sizes[k];
  }
  return offset + 17 + n;
}

// ---- the bit writer -----------------------------------------------------------
//
// Measuring is a template argument: the counting pass makes the same bits and
// finds the same 0xFF bytes but stores nothing.

template <bool Measuring>
__attribute__((always_inline)) inline void EmitByte(JpegScanWriter& w, unsigned byte) {
  if constexpr (Measuring) {
    w.count += byte == 0xFF ? 2 : 1;
  } else {
    *w.next++ = static_cast<BYTE>(byte);
    if (byte == 0xFF) *w.next++ = 0x00;
  }
}

// The number of 0xFF bytes in a word (exact: no borrow between bytes).
__attribute__((always_inline)) inline unsigned CountFFBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t inverted = ~word;  // 0xFF bytes become zero bytes
  const uint64_t nonZero = ((inverted & kLow7) + kLow7) | inverted;
  return static_cast<unsigned>(__builtin_popcountll(~(nonZero | kLow7)));
}

// Eight bytes, most significant first, each 0xFF followed by 0x00; returns
// the byte after them. Out of line: a word holds a 0xFF byte seldom, and the
// coder's loops keep more in registers without this.
__attribute__((noinline, cold)) BYTE* EmitStuffed(BYTE* next, uint64_t word) {
  // Each byte is followed by a zero, which the next byte overwrites unless
  // it follows 0xFF: no branch on the bytes. (The room kept for a block
  // holds the one zero after the last byte.)
  for (int shift = 56; shift >= 0; shift -= 8) {
    const BYTE byte = static_cast<BYTE>(word >> shift);
    next[0] = byte;
    next[1] = 0x00;
    next += 1 + (byte == 0xFF);
  }
  return next;
}

// Eight complete bytes, most significant first.
template <bool Measuring>
__attribute__((always_inline)) inline void Emit8(JpegScanWriter& w, uint64_t word) {
  const unsigned ff = CountFFBytes(word);
  if constexpr (Measuring) {
    w.count += 8 + ff;
  } else if (__builtin_expect(ff == 0, 1)) {
    const uint64_t bigEndian = __builtin_bswap64(word);
    std::memcpy(w.next, &bigEndian, 8);
    w.next += 8;
  } else {
    w.next = EmitStuffed(w.next, word);
  }
}

// Appends `length` (at most 32) bits; value holds no bits above them. The
// accumulator goes out as eight bytes each time it fills up.
template <bool Measuring>
__attribute__((always_inline)) inline void PutBits(JpegScanWriter& w, uint32_t value, unsigned length) {
  const unsigned room = 64 - w.bits;  // 1 .. 64
  if (__builtin_expect(length < room, 1)) {
    w.acc = (w.acc << length) | value;
    w.bits += length;
    return;
  }
  // room <= length <= 32: the top `room` bits of value complete the word;
  // the rest start the next one (bits above them are shifted out later).
  const unsigned rest = length - room;
  Emit8<Measuring>(w, (w.acc << room) | (value >> rest));
  w.acc = value;
  w.bits = rest;
}

// Emits every complete byte, leaving fewer than 8 pending bits.
template <bool Measuring>
inline void Settle(JpegScanWriter& w) {
  while (w.bits >= 8) {
    w.bits -= 8;
    EmitByte<Measuring>(w, static_cast<unsigned>(w.acc >> w.bits) & 0xFF);
  }
}

// The code of a coefficient or difference c and its category's extra bits:
// for |c| = m of category s, the extra bits are those of c, or of c - 1 when
// c is negative, which for negative c is 2^s - 1 - m; so code and extra bits
// together are ((code + 1) << s) - 1 - m = ((code + 1) << s) + ~m. For c = 0
// (category 0, no extra bits) that is the code alone. `symbolBase` is the run
// of zeros before c times 16.
__attribute__((always_inline)) inline void CodeOf(const JpegHuffTable& table, unsigned symbolBase, int32_t c,
                                                  uint32_t& bits, unsigned& length) {
  const uint32_t negative = static_cast<uint32_t>(c >> 31);  // all ones or zero
  const uint32_t m = (static_cast<uint32_t>(c) ^ negative) - negative;
  // The bit length of m, 0 for 0: the index of the highest bit of 2m + 1.
  const unsigned s = 31 ^ static_cast<unsigned>(__builtin_clz(2 * m + 1));
  const unsigned symbol = symbolBase + s;
  bits = ((static_cast<uint32_t>(table.code[symbol]) - negative) << s) + (m ^ negative);
  length = table.size[symbol] + s;
}

template <bool Measuring>
__attribute__((always_inline)) inline void Jpeg_EncodeDc(JpegScanWriter& w, const JpegHuffTable& table, int diff) {
  uint32_t bits;
  unsigned length;
  CodeOf(table, 0, diff, bits, length);
  PutBits<Measuring>(w, bits, length);
}

// The mask of non-zero coefficients at zigzag positions 1 .. 63 (bit i).
__attribute__((always_inline)) inline uint64_t NonZeroMask(const int16_t zigzag[64]) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  uint64_t zeros = 0;
  for (int i = 0; i < 64; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zigzag + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zigzag + i + 8));
    __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    zeros |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(packed))) << i;
  }
  return ~zeros & ~uint64_t{1};
#else
  uint64_t mask = 0;
  for (int i = 1; i < 64; ++i) mask |= static_cast<uint64_t>(zigzag[i] != 0) << i;
  return mask;
#endif
}

#ifdef VLMJPEG_HAVE_BMI2
// The same mask sixteen coefficients a step.
__attribute__((target("avx2"), always_inline)) inline uint64_t NonZeroMaskAvx2(const int16_t zigzag[64]) {
  const __m256i zero = _mm256_setzero_si256();
  uint64_t zeros = 0;
  for (int i = 0; i < 64; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zigzag + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(zigzag + i + 16));
    // Packing interleaves the halves: a 0-7, b 0-7, a 8-15, b 8-15.
    const __m256i packed = _mm256_packs_epi16(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(b, zero));
    const __m256i ordered = _mm256_permute4x64_epi64(packed, 0xD8);
    zeros |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(ordered))) << i;
  }
  return ~zeros & ~uint64_t{1};
}
#endif

// Codes the AC coefficients whose positions are the bits of `mask`.
template <bool Measuring>
__attribute__((always_inline)) inline void Jpeg_EncodeAcMasked(JpegScanWriter& w, const JpegHuffTable& table,
                                                                const int16_t zigzag[64], uint64_t mask) {
  unsigned previous = 0;  // zigzag position of the last coded coefficient
  while (mask != 0) {
    unsigned k = static_cast<unsigned>(__builtin_ctzll(mask));
    mask &= mask - 1;
    unsigned run = k - previous - 1;
    previous = k;
    while (run >= 16) {
      PutBits<Measuring>(w, table.code[kSymbolZrl], table.size[kSymbolZrl]);
      run -= 16;
    }
    uint32_t bits;
    unsigned length;
    CodeOf(table, run * 16, zigzag[k], bits, length);
    PutBits<Measuring>(w, bits, length);
  }
  if (previous != 63) PutBits<Measuring>(w, table.code[kSymbolEob], table.size[kSymbolEob]);
}

template <bool Measuring>
__attribute__((always_inline)) inline void Jpeg_EncodeAc(JpegScanWriter& w, const JpegHuffTable& table,
                                                          const int16_t zigzag[64]) {
  Jpeg_EncodeAcMasked<Measuring>(w, table, zigzag, NonZeroMask(zigzag));
}

// Near the end of the buffer each coder call's bytes are made in a scratch
// buffer and appended in one piece only when they fit.
template <typename Code>
bool CheckedCall(JpegScanWriter& w, Code code) {
  BYTE scratch[kBlockMargin];
  JpegScanWriter local = w;
  local.next = scratch;
  code(local);
  Settle<false>(local);
  size_t n = static_cast<size_t>(local.next - scratch);
  if (n > static_cast<size_t>(w.end - w.next)) return false;
  std::memcpy(w.next, scratch, n);
  w.next += n;
  w.acc = local.acc;
  w.bits = local.bits;
  return true;
}

}  // namespace

int Jpeg_HuffmanSizes(const BYTE counts[16], BYTE sizes[257]) {
  int k = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int i = 0; i < counts[length - 1]; ++i) {
      if (k >= 256) return 0;
      sizes[k++] = static_cast<BYTE>(length);
    }
  }
  sizes[k] = 0;
  return k;
}

void Jpeg_HuffmanCodes(const BYTE sizes[257], WORD codes[256]) {
  unsigned code = 0;
  int k = 0;
  unsigned size = sizes[0];
  while (sizes[k] != 0) {
    while (sizes[k] == size) codes[k++] = static_cast<WORD>(code++);
    code <<= 1;
    ++size;
  }
}

bool Jpeg_WriteHuffmanTables(JpegContext& ctx) {
  const int tables = ctx.componentCount == 1 ? 2 : 4;
  const WORD length = ctx.componentCount == 1 ? 210 : 418;
  if (!Jpeg_WriteWord(ctx.out, kMarkerDht) || !Jpeg_WriteWord(ctx.out, length)) return false;
  DWORD offset = 0;
  for (int t = 0; t < tables; ++t) {
    if (t == 2 && offset != kChromaTablesOffset) return false;
    DWORD next = BuildCodeTable(offset, ctx.huff[t]);
    if (next == 0) return false;
    if (!Jpeg_WriteBytes(ctx.out, &kHuffmanTableData[offset], next - offset)) return false;
    offset = next;
  }
  for (int i = 0; i < ctx.componentCount; ++i) {
    ctx.component[i].dc = &ctx.huff[i == 0 ? 0 : 2];
    ctx.component[i].ac = &ctx.huff[i == 0 ? 1 : 3];
  }
  return true;
}

void Jpeg_BeginScanData(JpegContext& ctx, JpegScanWriter& w) {
  w = JpegScanWriter{};
  w.stream = &ctx.out;
  w.measuring = ctx.out.counting;
  // The bit buffer starts empty for the scan.
  ctx.out.bitBuffer = 0;
  ctx.out.bitCount = 0;
  if (!w.measuring) {
    w.next = ctx.out.data + ctx.out.position;
    w.end = ctx.out.data + ctx.out.limit;
  }
}

bool Jpeg_MakeScanRoom(JpegContext& ctx, JpegScanWriter& w, int blocks) {
  JpegStream& s = ctx.out;
  if (w.measuring || s.growLimit == 0) return true;
  // The last block's codes may leave up to a block's margin of bytes pending.
  const uint64_t used = static_cast<uint64_t>(w.next - s.data);
  if (!Jpeg_GrowStream(s, used + (static_cast<uint64_t>(blocks) + 1) * kBlockMargin)) return false;
  w.next = s.data + used;
  w.end = s.data + s.limit;
  return true;
}

namespace {

__attribute__((always_inline)) inline bool EncodeBlockBody(JpegScanWriter& w, JpegComponent& component,
                                                          const int16_t zigzag[64]) {
  int diff = zigzag[0] - component.dcPredictor;
  component.dcPredictor = zigzag[0];
  const JpegHuffTable& dc = *component.dc;
  const JpegHuffTable& ac = *component.ac;
  // The coders work on a local copy: the output bytes they store could
  // otherwise alias the writer, which would then live in memory, not registers.
  if (w.measuring) {
    JpegScanWriter local = w;
    Jpeg_EncodeDc<true>(local, dc, diff);
    Jpeg_EncodeAc<true>(local, ac, zigzag);
    w = local;
    return true;
  }
  if (!w.checked && static_cast<uint64_t>(w.end - w.next) < kBlockMargin) {
    Settle<false>(w);
    w.checked = true;
  }
  if (!w.checked) {
    JpegScanWriter local = w;
    Jpeg_EncodeDc<false>(local, dc, diff);
    Jpeg_EncodeAc<false>(local, ac, zigzag);
    w = local;
    return true;
  }
  return CheckedCall(w, [&](JpegScanWriter& l) { Jpeg_EncodeDc<false>(l, dc, diff); }) &&
         CheckedCall(w, [&](JpegScanWriter& l) { Jpeg_EncodeAc<false>(l, ac, zigzag); });
}

// The masks of a chunk's blocks, masks[j * groups + g] for MCU j's group g.
using ChunkMasks = uint64_t[kChunkMcus * kMaxGroups];

void MasksGeneric(const int16_t coefficients[][kChunkMcus][64], int groups, int count, ChunkMasks masks) {
  for (int j = 0; j < count; ++j) {
    for (int g = 0; g < groups; ++g) masks[j * groups + g] = NonZeroMask(coefficients[g][j]);
  }
}

#ifdef VLMJPEG_HAVE_BMI2
__attribute__((target("avx2"))) void MasksAvx2(const int16_t coefficients[][kChunkMcus][64], int groups, int count,
                                               ChunkMasks masks) {
  for (int j = 0; j < count; ++j) {
    for (int g = 0; g < groups; ++g) masks[j * groups + g] = NonZeroMaskAvx2(coefficients[g][j]);
  }
}
#endif

// Codes the chunk's blocks with the writer in registers throughout.
template <bool Measuring>
__attribute__((always_inline)) inline void EncodeChunkFast(JpegScanWriter& w, JpegComponent* const component[],
                                                           int groups, const int16_t coefficients[][kChunkMcus][64],
                                                           int count, const ChunkMasks masks) {
  JpegScanWriter local = w;
  for (int j = 0; j < count; ++j) {
    for (int g = 0; g < groups; ++g) {
      JpegComponent& c = *component[g];
      const int16_t* zigzag = coefficients[g][j];
      const int diff = zigzag[0] - c.dcPredictor;
      c.dcPredictor = zigzag[0];
      Jpeg_EncodeDc<Measuring>(local, *c.dc, diff);
      Jpeg_EncodeAcMasked<Measuring>(local, *c.ac, zigzag, masks[j * groups + g]);
    }
  }
  w = local;
}

template <bool Avx2>
__attribute__((always_inline)) inline bool EncodeChunkBody(JpegScanWriter& w, JpegComponent* const component[],
                                                          int groups, const int16_t coefficients[][kChunkMcus][64],
                                                          int count) {
  // With room for every block's worst case (always so on a growing stream),
  // no block checks the room left.
  const uint64_t worst = static_cast<uint64_t>(count) * static_cast<uint64_t>(groups) * kBlockMargin;
  if (w.measuring || (!w.checked && static_cast<uint64_t>(w.end - w.next) >= worst)) {
    ChunkMasks masks;
#ifdef VLMJPEG_HAVE_BMI2
    if constexpr (Avx2) {
      MasksAvx2(coefficients, groups, count, masks);
    } else {
      MasksGeneric(coefficients, groups, count, masks);
    }
#else
    MasksGeneric(coefficients, groups, count, masks);
#endif
    if (w.measuring) {
      EncodeChunkFast<true>(w, component, groups, coefficients, count, masks);
    } else {
      EncodeChunkFast<false>(w, component, groups, coefficients, count, masks);
    }
    return true;
  }
  for (int j = 0; j < count; ++j) {
    for (int g = 0; g < groups; ++g) {
      if (!EncodeBlockBody(w, *component[g], coefficients[g][j])) return false;
    }
  }
  return true;
}

bool EncodeChunkGeneric(JpegScanWriter& w, JpegComponent* const component[], int groups,
                        const int16_t coefficients[][kChunkMcus][64], int count) {
  return EncodeChunkBody<false>(w, component, groups, coefficients, count);
}

#ifdef VLMJPEG_HAVE_BMI2
// The same code with the processor's flag-free variable shifts and bit-field
// instructions, which most of the coder's steps are.
__attribute__((target("bmi,bmi2"))) bool EncodeChunkBmi2(JpegScanWriter& w, JpegComponent* const component[],
                                                              int groups,
                                                              const int16_t coefficients[][kChunkMcus][64],
                                                              int count) {
  return EncodeChunkBody<true>(w, component, groups, coefficients, count);
}
#endif

}  // namespace

bool Jpeg_EncodeBlockZigzag(JpegScanWriter& w, JpegComponent& component, const int16_t zigzag[64]) {
  return EncodeBlockBody(w, component, zigzag);
}

bool Jpeg_EncodeChunk(JpegScanWriter& w, JpegComponent* const component[], int groups,
                      const int16_t coefficients[][kChunkMcus][64], int count) {
#ifdef VLMJPEG_HAVE_BMI2
  static const bool bmi2 = __builtin_cpu_supports("bmi2");
  // The vector switch governs this form too, so tests reach both.
  if (bmi2 && Jpeg_HaveAvx2()) return EncodeChunkBmi2(w, component, groups, coefficients, count);
#endif
  return EncodeChunkGeneric(w, component, groups, coefficients, count);
}

bool Jpeg_EncodeBlock(JpegScanWriter& w, JpegComponent& component, const int16_t coefficients[64]) {
  int16_t zigzag[64];
  for (int i = 0; i < 64; ++i) zigzag[i] = coefficients[kJpegZigzag[i]];
  return Jpeg_EncodeBlockZigzag(w, component, zigzag);
}

bool Jpeg_EndScanData(JpegContext& ctx, JpegScanWriter& w) {
  if (w.measuring) {
    Settle<true>(w);
  } else {
    Settle<false>(w);
  }
  JpegStream& s = ctx.out;
  if (w.measuring) {
    s.position += w.count;
  } else {
    s.position = static_cast<uint64_t>(w.next - s.data);
  }
  if (s.position > s.limit && s.counting) s.limit = s.position;
  s.bitBuffer = static_cast<DWORD>(w.acc & ((1u << w.bits) - 1));
  s.bitCount = w.bits;
  return Jpeg_FlushBits(s);
}

}  // namespace vlmjpeg

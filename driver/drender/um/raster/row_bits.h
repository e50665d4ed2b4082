// Bit masks over a row that the row encoders scan instead of comparing byte
// by byte: bit i of a mask says whether a byte pair at position start + i
// passes the encoder's test (row against seed for delta-row, each byte
// against the next for run length). Sixteen bytes are compared at a time.
#pragma once

#include <vlmplat/windows.h>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster_bits {

// Bit i set where a[i] == b[i], for i < n (n at most 64); higher bits clear.
inline uint64_t EqualMask(const BYTE* a, const BYTE* b, DWORD n) {
  uint64_t mask = 0;
  DWORD i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    mask |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)))) << i;
  }
#endif
  for (; i < n; ++i) mask |= uint64_t(a[i] == b[i]) << i;
  return mask;
}

// A window of 64 mask bits that follows the scan along the row. Mask(start)
// gives the bits of positions start .. start + 63 (clear at and past the
// end); the window moves on when the scan leaves it, so each byte is compared
// once per pass. Positions asked for never go back.
template <typename MaskAt>
class Scanner {
 public:
  explicit Scanner(MaskAt mask) : mask_(mask), bits_(mask(0)) {}

  // Number of consecutive positions from `pos` whose bit is `value`, at most `cap`.
  DWORD Count(DWORD pos, bool value, DWORD cap) {
    DWORD n = 0;
    while (n < cap) {
      DWORD offset = pos + n - start_;
      if (offset >= 64) {
        start_ = pos + n;
        bits_ = mask_(start_);
        offset = 0;
      }
      // Set where the run ends (bits shifted in past the window are clear, so
      // a run of ones ends there too; a run of zeros is capped below).
      const uint64_t ends = value ? ~(bits_ >> offset) : bits_ >> offset;
      const DWORD run = ends == 0 ? 64 : DWORD(__builtin_ctzll(ends));
      const DWORD available = 64 - offset;
      if (run < available) {
        n += run;
        break;
      }
      n += available;
    }
    return n < cap ? n : cap;
  }

 private:
  MaskAt mask_;
  DWORD start_ = 0;
  uint64_t bits_;
};

}  // namespace raster_bits

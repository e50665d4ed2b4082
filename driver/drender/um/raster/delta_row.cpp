// Delta-row encoding of one row against its seed. A command replaces 1 to 8
// bytes: its byte holds (count - 1) in the top three bits and, in the low five,
// the number of unchanged bytes since the end of the previous command; an
// offset of 31 or more is 31 followed by extension bytes (255 while at least
// 255 remain, then the rest, possibly 0). The replacement bytes follow.
//
// The scan runs over masks of changed bytes (row_bits.h): the stretches of
// equal and of changed bytes are measured with bit counts, not byte compares.
#include "raster/raster.h"

#include <climits>
#include <cstring>

#include "raster/row_bits.h"

namespace {

constexpr DWORD kMaxCommandBytes = 8;
constexpr DWORD kOffsetInCommand = 31;
constexpr DWORD kExtensionStep = 255;

DWORD ExtensionBytes(DWORD offset) {
  return offset < kOffsetInCommand ? 0 : 1 + (offset - kOffsetInCommand) / kExtensionStep;
}

// The output is never longer than INT can report.
DWORD UsableCapacity(DWORD capacity) { return capacity > DWORD(INT_MAX) ? DWORD(INT_MAX) : capacity; }

}  // namespace

INT XL_CompressDeltaRow(const BYTE* row, const BYTE* seed, BYTE* out, DWORD capacity, DWORD length) {
  if (length == 0) return 0;
  if (!row || !seed || !out) return -1;
  capacity = UsableCapacity(capacity);
  // Most rows of text and drawings equal the row before: the library's
  // compare settles that faster than the scan below.
  if (std::memcmp(row, seed, length) == 0) return 0;

  DWORD written = 0;
  DWORD commandEnd = 0;  // end of the previous command's bytes in the row
  // The row in windows of 64 bytes, each with its mask of changed bytes (bit
  // i: position start + i differs). A window ends early at a change too close
  // to its end for a full command, which then starts the next window.
  for (DWORD start = 0; start < length;) {
    const DWORD size = length - start < 64 ? length - start : 64;
    const bool lastWindow = size < 64 || start + 64 == length;
    uint64_t changed = ~raster_bits::EqualMask(row + start, seed + start, size);
    if (size < 64) changed &= (uint64_t{1} << size) - 1;
    DWORD next = start + 64;
    while (changed != 0) {
      const DWORD at = DWORD(__builtin_ctzll(changed));
      if (at > 64 - kMaxCommandBytes && !lastWindow) {
        next = start + at;
        break;
      }
      // Bits past the window's end are clear and end the run; so does a
      // change past the row's end, which has no bit. The bit at 8 caps the count.
      const DWORD count = DWORD(__builtin_ctzll(~(changed >> at) | (uint64_t{1} << kMaxCommandBytes)));
      const DWORD pos = start + at;

      const DWORD offset = pos - commandEnd;
      const DWORD extension = ExtensionBytes(offset);
      if (capacity - written < 1 + extension + count) return -1;

      out[written++] = BYTE(((count - 1) << 5) | (offset < kOffsetInCommand ? offset : kOffsetInCommand));
      if (extension) {
        DWORD rest = offset - kOffsetInCommand;
        for (; rest >= kExtensionStep; rest -= kExtensionStep) out[written++] = BYTE(kExtensionStep);
        out[written++] = BYTE(rest);
      }
      // A whole command's worth in one move where row and output have room.
      if (length - pos >= kMaxCommandBytes && capacity - written >= kMaxCommandBytes) {
        std::memcpy(out + written, row + pos, kMaxCommandBytes);
      } else {
        std::memcpy(out + written, row + pos, count);
      }
      written += count;
      commandEnd = pos + count;
      // A run longer than eight bytes goes on in the next command at offset 0.
      const DWORD used = at + count;  // at most 64
      changed = used >= 64 ? 0 : changed & (~uint64_t{0} << used);
    }
    start = next;
  }
  return INT(written);
}

INT XL_EncodeRowLiteral(const BYTE* row, BYTE* out, DWORD capacity, DWORD length) {
  if (length == 0) return 0;
  if (!row || !out) return -1;
  const DWORD64 needed = XL_DeltaRowBound(length);
  if (needed > UsableCapacity(capacity)) return -1;

  DWORD written = 0;
  for (DWORD pos = 0; pos < length; pos += kMaxCommandBytes) {
    DWORD count = length - pos < kMaxCommandBytes ? length - pos : kMaxCommandBytes;
    out[written++] = BYTE((count - 1) << 5);
    std::memcpy(out + written, row + pos, count);
    written += count;
  }
  return INT(written);
}

// Each stretch of m changed bytes costs m bytes and ceil(m / 8) commands,
// that is one command and floor((m - 1) / 8) more, and floor((m - 1) / 8) is
// at least (m - 8) / 8: an eighth of the bytes that lie eight or more into
// their stretch. Offsets past 30 only add extension bytes.
namespace {

__attribute__((always_inline)) inline DWORD LowerBoundBody(const BYTE* row, const BYTE* seed, DWORD length) {
  DWORD64 changedBytes = 0, stretches = 0, deepBytes = 0;
  // Bit i: byte start + i differs from the seed; the `...Before` words are
  // those of the previous window.
  uint64_t before = 0, twoBefore = 0, fourBefore = 0, eightBefore = 0;
  for (DWORD start = 0; start < length; start += 64) {
    const DWORD size = length - start < 64 ? length - start : 64;
    uint64_t changed = ~raster_bits::EqualMask(row + start, seed + start, size);
    if (size < 64) changed &= (uint64_t{1} << size) - 1;
    // Bit i of `two`, `four`, `eight`: bytes i - 1 .. i, i - 3 .. i, i - 7 .. i all changed.
    const uint64_t two = changed & ((changed << 1) | (before >> 63));
    const uint64_t four = two & ((two << 2) | (twoBefore >> 62));
    const uint64_t eight = four & ((four << 4) | (fourBefore >> 60));
    changedBytes += DWORD64(__builtin_popcountll(changed));
    stretches += DWORD64(__builtin_popcountll(changed & ~((changed << 1) | (before >> 63))));
    deepBytes += DWORD64(__builtin_popcountll(changed & ((eight << 1) | (eightBefore >> 63))));
    before = changed, twoBefore = two, fourBefore = four, eightBefore = eight;
  }
  return DWORD(changedBytes + stretches + (deepBytes + kMaxCommandBytes - 1) / kMaxCommandBytes);
}

DWORD LowerBoundGeneric(const BYTE* row, const BYTE* seed, DWORD length) {
  return LowerBoundBody(row, seed, length);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same with the processor's bit count, which most of the work is.
__attribute__((target("popcnt"))) DWORD LowerBoundPopcnt(const BYTE* row, const BYTE* seed, DWORD length) {
  return LowerBoundBody(row, seed, length);
}
#define VLM_RASTER_HAVE_POPCNT 1
#endif

}  // namespace

DWORD XL_DeltaRowLowerBound(const BYTE* row, const BYTE* seed, DWORD length) {
  if (!seed) return DWORD(XL_DeltaRowBound(length));  // the seedless form is always that long
  if (std::memcmp(row, seed, length) == 0) return 0;
#ifdef VLM_RASTER_HAVE_POPCNT
  static const bool popcnt = __builtin_cpu_supports("popcnt");
  if (popcnt) return LowerBoundPopcnt(row, seed, length);
#endif
  return LowerBoundGeneric(row, seed, length);
}

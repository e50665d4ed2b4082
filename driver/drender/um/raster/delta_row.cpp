// Delta-row encoding of one row against its seed. A command replaces 1 to 8
// bytes: its byte holds (count - 1) in the top three bits and, in the low five,
// the number of unchanged bytes since the end of the previous command; an
// offset of 31 or more is 31 followed by extension bytes (255 while at least
// 255 remain, then the rest, possibly 0). The replacement bytes follow.
#include "raster/raster.h"

#include <climits>
#include <cstring>

namespace {

constexpr DWORD kMaxCommandBytes = 8;
constexpr DWORD kOffsetInCommand = 31;
constexpr DWORD kExtensionStep = 255;

DWORD ExtensionBytes(DWORD offset) {
  return offset < kOffsetInCommand ? 0 : 1 + (offset - kOffsetInCommand) / kExtensionStep;
}

// The output is never longer than INT can report.
DWORD UsableCapacity(DWORD capacity) { return capacity > DWORD(INT_MAX) ? DWORD(INT_MAX) : capacity; }

// Index of the first byte at or after `pos` where row and seed differ, or
// `length`. Equal stretches are skipped a word at a time: most rows of a page
// repeat most of the row above.
DWORD NextDifference(const BYTE* row, const BYTE* seed, DWORD pos, DWORD length) {
  while (length - pos >= 8) {
    ULONGLONG a, b;
    std::memcpy(&a, row + pos, 8);
    std::memcpy(&b, seed + pos, 8);
    if (a != b) break;
    pos += 8;
  }
  while (pos < length && row[pos] == seed[pos]) ++pos;
  return pos;
}

}  // namespace

INT XL_CompressDeltaRow(const BYTE* row, const BYTE* seed, BYTE* out, DWORD capacity, DWORD length) {
  if (length == 0) return 0;
  if (!row || !seed || !out) return -1;
  capacity = UsableCapacity(capacity);

  DWORD written = 0;
  DWORD commandEnd = 0;  // end of the previous command's bytes in the row
  DWORD pos = NextDifference(row, seed, 0, length);
  while (pos < length) {
    DWORD count = 1;
    while (count < kMaxCommandBytes && pos + count < length && row[pos + count] != seed[pos + count]) ++count;

    DWORD offset = pos - commandEnd;
    DWORD extension = ExtensionBytes(offset);
    if (capacity - written < 1 + extension + count) return -1;

    out[written++] = BYTE(((count - 1) << 5) | (offset < kOffsetInCommand ? offset : kOffsetInCommand));
    if (extension) {
      DWORD rest = offset - kOffsetInCommand;
      for (; rest >= kExtensionStep; rest -= kExtensionStep) out[written++] = BYTE(kExtensionStep);
      out[written++] = BYTE(rest);
    }
    std::memcpy(out + written, row + pos, count);
    written += count;

    commandEnd = pos + count;
    // A run longer than eight bytes goes on in the next command at offset 0.
    pos = NextDifference(row, seed, commandEnd, length);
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

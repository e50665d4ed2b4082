// PackBits-style run length. A repeat run of n equal bytes (2 to 128) is the
// control byte 1 - n and the byte; a literal run of n bytes (1 to 128) is the
// control byte n - 1 and the bytes. A literal ends at the first byte of an
// equal pair, which stays in the literal; its partner starts the next run.
//
// The runs are measured on a mask of equal neighbours (row_bits.h): bit i says
// that byte i equals byte i + 1.
#include "raster/raster.h"

#include <cstring>

#include "raster/row_bits.h"

namespace {
constexpr DWORD kMaxRun = 128;
}

DWORD Gfx_CompressRLE(BYTE* out, DWORD capacity, const BYTE* in, DWORD length) {
  if (!out || !in || length == 0) return 0;

  // Bit i: in[start + i] == in[start + i + 1]; clear where there is no next byte.
  raster_bits::Scanner pairs([=](DWORD start) -> uint64_t {
    if (start + 1 >= length) return 0;
    const DWORD n = length - 1 - start < 64 ? length - 1 - start : 64;
    return raster_bits::EqualMask(in + start, in + start + 1, n);
  });

  DWORD written = 0, pos = 0;
  // The scan stops one byte before the end: a run needs a next byte to compare
  // with. Repeats and literals share one path (no branch on the data): a
  // repeat is a run of equal neighbours and sends one byte, a literal a run of
  // unequal ones and sends its bytes, up to and including the first byte that
  // equals its successor.
  while (pos + 1 < length) {
    const bool repeat = in[pos + 1] == in[pos];
    DWORD n = 1 + pairs.Count(pos, repeat, kMaxRun - 1);
    if (n > length - pos) n = length - pos;
    const DWORD sent = repeat ? 1 : n;
    if (capacity - written < 1 + sent) return 0;
    out[written++] = BYTE(repeat ? 1 - INT(n) : INT(n) - 1);
    if (sent <= 16 && length - pos >= 16 && capacity - written >= 16) {
      std::memcpy(out + written, in + pos, 16);  // bytes past `sent` are not counted
    } else {
      std::memcpy(out + written, in + pos, sent);
    }
    written += sent;
    pos += n;
  }
  if (pos < length) {  // one byte left: a literal of one
    if (capacity - written < 2) return 0;
    out[written++] = 0;
    out[written++] = in[pos];
  }
  return written;
}

// The shortest form: a pair of equal bytes inside a literal stays there (two
// bytes either way, and the literal needs no new control byte); runs of three
// or more, and a pair that would start a literal, are repeats. A run that
// leaves one byte over after its repeats gives that byte to the literal in
// front of it, where it costs one byte instead of two.
DWORD Gfx_PackBitsShortest(BYTE* out, DWORD capacity, const BYTE* in, DWORD length) {
  if (!out || !in || length == 0) return 0;
  DWORD written = 0, literalStart = 0, literalLength = 0;
  auto flushLiteral = [&]() {
    if (literalLength == 0) return true;
    if (capacity - written < 1 + literalLength) return false;
    out[written++] = BYTE(literalLength - 1);
    std::memcpy(out + written, in + literalStart, literalLength);
    written += literalLength;
    literalLength = 0;
    return true;
  };
  // Appends in[pos] to the literal, sending the literal first when it is full.
  auto extendLiteral = [&](DWORD pos) {
    if (literalLength == kMaxRun && !flushLiteral()) return false;
    if (literalLength == 0) literalStart = pos;
    ++literalLength;
    return true;
  };
  for (DWORD pos = 0; pos < length;) {
    DWORD run = 1;
    while (pos + run < length && in[pos + run] == in[pos]) ++run;
    if (run >= 3 || (run == 2 && literalLength == 0)) {
      if (run % kMaxRun == 1 && literalLength > 0 && literalLength < kMaxRun) {
        extendLiteral(pos);
        ++pos, --run;
      }
      if (!flushLiteral()) return 0;
      for (; run >= 2; run -= run < kMaxRun ? run : kMaxRun) {
        const DWORD n = run < kMaxRun ? run : kMaxRun;
        if (capacity - written < 2) return 0;
        out[written++] = BYTE(1 - INT(n));
        out[written++] = in[pos];
        pos += n;
      }
    }
    // What is left: a single byte, or a pair inside a literal.
    for (; run > 0; --run, ++pos)
      if (!extendLiteral(pos)) return 0;
  }
  return flushLiteral() ? written : 0;
}

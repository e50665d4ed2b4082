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
  // The scan stops one byte before the end: a run needs a next byte to compare with.
  while (pos + 1 < length) {
    if (in[pos + 1] == in[pos]) {
      // The byte and the equal neighbours that follow it.
      const DWORD n = 1 + pairs.Count(pos, true, kMaxRun - 1);
      if (capacity - written < 2) return 0;
      out[written++] = BYTE(1 - INT(n));
      out[written++] = in[pos];
      pos += n;
    } else {
      // Up to and including the first byte that equals its successor.
      DWORD n = 1 + pairs.Count(pos, false, kMaxRun - 1);
      if (n > length - pos) n = length - pos;
      if (capacity - written < 1 + n) return 0;
      out[written++] = BYTE(n - 1);
      std::memcpy(out + written, in + pos, n);
      written += n;
      pos += n;
    }
  }
  if (pos < length) {  // one byte left: a literal of one
    if (capacity - written < 2) return 0;
    out[written++] = 0;
    out[written++] = in[pos];
  }
  return written;
}

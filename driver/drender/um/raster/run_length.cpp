// PackBits-style run length. A repeat run of n equal bytes (2 to 128) is the
// control byte 1 - n and the byte; a literal run of n bytes (1 to 128) is the
// control byte n - 1 and the bytes. A literal ends at the first byte of an
// equal pair, which stays in the literal; its partner starts the next run.
#include "raster/raster.h"

#include <cstring>

namespace {
constexpr DWORD kMaxRun = 128;
}

DWORD Gfx_CompressRLE(BYTE* out, DWORD capacity, const BYTE* in, DWORD length) {
  if (!out || !in || length == 0) return 0;

  DWORD written = 0, pos = 0;
  // The scan stops one byte before the end: a run needs a next byte to compare with.
  while (pos + 1 < length) {
    if (in[pos + 1] == in[pos]) {
      DWORD n = 2;
      while (n < kMaxRun && pos + n < length && in[pos + n] == in[pos]) ++n;
      if (capacity - written < 2) return 0;
      out[written++] = BYTE(1 - INT(n));
      out[written++] = in[pos];
      pos += n;
    } else {
      DWORD n = 1;
      while (n < kMaxRun && pos + n < length && in[pos + n] != in[pos + n - 1]) ++n;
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

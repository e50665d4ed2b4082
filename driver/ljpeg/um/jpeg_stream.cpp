// Output streams and the marker segments around the entropy-coded data.
// Markers and segment lengths go out high byte first.
#include <cstdlib>
#include <cstring>

#include "jpeg_internal.h"

namespace vlmjpeg {
namespace {

// These 14 bytes follow the two length bytes, which is why Jpeg_WriteApp0 writes a length of 16. A
// longer or shorter body needs that number changed with it.
constexpr BYTE kApp0Body[14] = {
    0x4A, 0x46, 0x49, 0x46, 0x00,  // "JFIF" and its terminator
    0x01, 0x01,                    // version 1.1
    0x00,                          // no density unit
    0x00, 0x01, 0x00, 0x01,        // densities 1 and 1
    0x00, 0x00,                    // no thumbnail
};

constexpr WORD kMarkerSof0 = 0xFFC0;
constexpr WORD kMarkerSos = 0xFFDA;
constexpr WORD kMarkerApp0 = 0xFFE0;

}  // namespace

void Jpeg_InitMemoryStream(JpegStream& stream, DWORD capacity, BYTE* data, WORD* status) {
  stream = JpegStream{};
  // A missing buffer holds nothing, whatever capacity the caller claimed.
  stream.data = data;
  stream.limit = data ? capacity : 0;
  stream.status = status;
}

// No buffer is attached: PutRawByte only advances position, so the writers below can measure a
// stream without storing it.
void Jpeg_InitCountingStream(JpegStream& stream, WORD* status) {
  stream = JpegStream{};
  stream.counting = true;
  stream.status = status;
}

// No buffer exists yet; the first byte makes Jpeg_GrowStream allocate one. It comes from realloc,
// so it has to be released with free.
void Jpeg_InitGrowingStream(JpegStream& stream, uint64_t growLimit, WORD* status) {
  stream = JpegStream{};
  stream.status = status;
  stream.growLimit = growLimit;
}

// Capacity starts at 65536 and doubles, capped by growLimit. With a growLimit of 100000, byte
// 65537 asks for 131072 and gets 100000. On failure the old data and limit stay in place and
// growFailed is set.
bool Jpeg_GrowStream(JpegStream& s, uint64_t needed) {
  if (needed <= s.limit) return true;
  if (needed > s.growLimit) {
    s.growFailed = true;
    return false;
  }
  // Doubling keeps the copies to about the final size in all.
  uint64_t capacity = s.limit < 65536 ? 65536 : s.limit * 2;
  if (capacity < needed) capacity = needed;
  if (capacity > s.growLimit) capacity = s.growLimit;
  // The result goes into its own variable because a failed realloc leaves the old block allocated;
  // assigning straight to s.data would lose it.
  BYTE* grown = static_cast<BYTE*>(std::realloc(s.data, static_cast<size_t>(capacity)));
  if (!grown) {
    s.growFailed = true;
    return false;
  }
  s.data = grown;
  s.limit = capacity;
  return true;
}

static bool PutRawByte(JpegStream& s, BYTE value) {
  if (s.counting) {
    ++s.position;
    if (s.position > s.limit) s.limit = s.position;
    return true;
  }
  // Growth is tried only when growLimit is non-zero. A fixed buffer, or a growth that fails, sets
  // the bound status and leaves position where it was.
  if (s.position + 1 > s.limit && !(s.growLimit && Jpeg_GrowStream(s, s.position + 1))) {
    *s.status |= kJpegStatusStreamBound;
    return false;
  }
  s.data[s.position++] = value;
  return true;
}

// Bits still pending go out first, padded with zeros to a whole byte: the three bits 101 become
// 0xA0. No 0x00 follows a 0xFF here, since markers must reach the stream unstuffed.
bool Jpeg_WriteByte(JpegStream& s, BYTE value) {
  if (s.bitCount != 0) {
    BYTE pending = static_cast<BYTE>(s.bitBuffer << (8 - s.bitCount));
    s.bitBuffer = 0;
    s.bitCount = 0;
    if (!PutRawByte(s, pending)) return false;
  }
  return PutRawByte(s, value);
}

bool Jpeg_WriteWord(JpegStream& s, WORD value) {
  BYTE high = static_cast<BYTE>(value >> 8), low = static_cast<BYTE>(value);
  if (s.bigEndian) return Jpeg_WriteByte(s, high) && Jpeg_WriteByte(s, low);
  return Jpeg_WriteByte(s, low) && Jpeg_WriteByte(s, high);
}

bool Jpeg_WriteBytes(JpegStream& s, const BYTE* bytes, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    if (!Jpeg_WriteByte(s, bytes[i])) return false;
  }
  return true;
}

// Ends the entropy-coded data by filling the last byte with ones: the three bits 101 become 0xBF.
// With no bits pending it writes nothing.
bool Jpeg_FlushBits(JpegStream& s) {
  if (s.bitCount == 0) return true;
  DWORD pad = 8 - s.bitCount;
  BYTE last = static_cast<BYTE>((s.bitBuffer << pad) | ((1u << pad) - 1));
  s.bitBuffer = 0;
  s.bitCount = 0;
  if (!PutRawByte(s, last)) return false;
  // A last byte of 0xFF would read as the start of a marker, so a zero is stuffed after it.
  return last != 0xFF || PutRawByte(s, 0x00);
}

bool Jpeg_WriteApp0(JpegContext& ctx) {
  return Jpeg_WriteWord(ctx.out, kMarkerApp0) && Jpeg_WriteWord(ctx.out, 16) &&
         Jpeg_WriteBytes(ctx.out, kApp0Body, sizeof kApp0Body);
}

bool Jpeg_WriteFrameHeader(JpegContext& ctx) {
  JpegStream& s = ctx.out;
  int n = ctx.componentCount;
  // The length counts itself (2), precision (1), height and width (4) and the component count (1),
  // then 3 bytes a component: 17 for three components.
  if (!Jpeg_WriteWord(s, kMarkerSof0) || !Jpeg_WriteWord(s, static_cast<WORD>(8 + 3 * n)) ||
      !Jpeg_WriteByte(s, 8) || !Jpeg_WriteWord(s, ctx.frameHeight) ||
      !Jpeg_WriteWord(s, ctx.frameWidth) || !Jpeg_WriteByte(s, static_cast<BYTE>(n))) {
    return false;
  }
  for (int i = 0; i < n; ++i) {
    const JpegComponent& c = ctx.component[i];
    // The sampling factors share a byte, horizontal in the high half: 2 and 2 give 0x22. Only the
    // table id, the low half of precisionAndId, goes out.
    if (!Jpeg_WriteByte(s, c.id) || !Jpeg_WriteByte(s, static_cast<BYTE>(c.h * 16 + c.v)) ||
        !Jpeg_WriteByte(s, c.quant->precisionAndId & 0x0F)) {
      return false;
    }
  }
  return true;
}

bool Jpeg_WriteScanHeader(JpegContext& ctx) {
  JpegStream& s = ctx.out;
  int n = ctx.componentCount;
  if (!Jpeg_WriteWord(s, kMarkerSos) || !Jpeg_WriteWord(s, static_cast<WORD>(6 + 2 * n)) ||
      !Jpeg_WriteByte(s, static_cast<BYTE>(n))) {
    return false;
  }
  for (int i = 0; i < n; ++i) {
    const JpegComponent& c = ctx.component[i];
    if (!Jpeg_WriteByte(s, c.id) || !Jpeg_WriteByte(s, static_cast<BYTE>(c.dc->id * 16 + c.ac->id))) {
      return false;
    }
  }
  // Spectral selection 0 .. 63 and no successive approximation: baseline.
  return Jpeg_WriteByte(s, 0) && Jpeg_WriteByte(s, 63) && Jpeg_WriteByte(s, 0);
}

// Partial MCUs at the right and bottom count as whole ones: 50 x 30 pixels with 16 x 16 MCUs give
// 4 columns, 2 rows and 8 MCUs. The counters are set before Jpeg_EncodeMcus runs.
bool Jpeg_WriteScan(JpegContext& ctx) {
  if (!Jpeg_WriteScanHeader(ctx)) return false;
  const DWORD mcuCols = (ctx.frameWidth + ctx.mcuWidth - 1) / ctx.mcuWidth;
  const DWORD mcuRows = (ctx.frameHeight + ctx.mcuHeight - 1) / ctx.mcuHeight;
  ctx.mcusPerRow = static_cast<WORD>(mcuCols);
  ctx.totalMcus = mcuRows * mcuCols;
  ctx.nextMcu = 0;
  return Jpeg_EncodeMcus(ctx);
}

}  // namespace vlmjpeg

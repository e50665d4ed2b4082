// The path operators under random point lists, point types, cursor moves and
// boxes. Every call either refuses cleanly or writes operators that the
// stream reader parses, and what it writes reads back to the points given:
// nothing is cut to fit a byte or a 16-bit value without saying so.
//
// Input: a sequence of commands. Byte 0 of a command picks the operator,
// bytes 1-2 the point count (at most 1,200), byte 3 the point type; the
// points follow, four bytes each, repeated from the input when it runs short.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pxlread.h"
#include "xlgfx/xlgfx.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

struct Sink {
  std::vector<uint8_t> bytes;
};

BOOL Capture(void* s, const BYTE* b, DWORD n) {
  auto* sink = static_cast<Sink*>(s);
  sink->bytes.insert(sink->bytes.end(), b, b + n);
  return TRUE;
}

int16_t S16(const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); }

LONG Clamp16(int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : LONG(v); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Sink sink;
  XLWriter w{Capture, &sink, 600, 600, 0, 0, nullptr};
  DWORD marks = 0, ui = 0;
  XLGfx g;
  Gfx_Init(&g, &w, GfxJobFacts{2, TRUE, FALSE, 0, 1, 0}, &marks, &ui);

  size_t pos = 0;
  int commands = 0;
  while (pos + 4 <= size && commands++ < 64) {
    const uint8_t* c = data + pos;
    pos += 4;
    const DWORD count = (c[1] | (DWORD(c[2]) << 8)) % 1201;
    const BYTE type = c[3] & 3;
    std::vector<XLPoint> points(count);
    for (DWORD i = 0; i < count; ++i) {
      const size_t at = (pos + 4 * size_t(i)) % (size - 3);
      points[i] = XLPoint{S16(data + at), S16(data + at + 2)};
    }
    pos += std::min<size_t>(4 * size_t(count), size - pos);

    sink.bytes.clear();
    BOOL ok = TRUE;
    const int op = c[0] % 8;
    switch (op) {
      case 0: ok = XL_LinePath(&g, points.data(), count); break;
      case 1: ok = XL_BezierPath(&g, points.data(), count); break;
      case 2: ok = XL_LineRelPath(&g, points.data(), count, type); break;
      case 3: ok = XL_BezierRelPath(&g, points.data(), count, type); break;
      case 4: {
        // Far cursor moves: two coordinates spread over the whole LONG range.
        const LONG x = LONG(uint32_t(c[1]) << 24 | uint32_t(c[2]) << 8 | c[3]);
        const LONG y = count ? LONG(int32_t(points[0].x) * 3) : -40000;
        ok = XL_SetCursor(&g, x, y);
        std::vector<pxl::Op> ops;
        size_t used = 0, ignored = 0;
        std::string error;
        Check(pxl::ParseOps(sink.bytes.data(), sink.bytes.size(), &ops, &used, &ignored, &error));
        Check(ops.size() == 1 || ops.size() == 2);
        int64_t px = 0, py = 0;
        for (const pxl::Op& o : ops) {
          const pxl::Attribute* a = o.Find(XLA_Point);
          Check(a && a->value.ints.size() == 2);
          px += a->value.ints[0], py += a->value.ints[1];
        }
        // In range: exact, in one SetCursor. Beyond: the range's end plus a
        // relative step, which reaches every point within twice the range.
        auto reach = [](int64_t v) { return (v >= -32768 && v <= 32767) ? v : Clamp16(v) + Clamp16(v - Clamp16(v)); };
        Check(px == reach(x) && py == reach(y));
        if (x >= -65536 && x <= 65534) Check(px == x);
        if (x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767) Check(ops.size() == 1);
        continue;
      }
      case 5: ok = XL_RectanglePath(&g, count, XLBox{points.empty() ? 0 : points[0].x * 2, -70000, 70000, LONG(count)}); break;
      case 6: {
        const BYTE grey[3] = {c[1], c[2], c[3]};
        ok = XL_SetBrushSource(&g, grey, 0, 0, 0, c[3] & 1);
        break;
      }
      case 7: ok = XL_SetClipRectangle(&g, c[3] & 1, XLBox{LONG(count) * 100, -LONG(count) * 100, 1, 2}); break;
    }
    if (!ok) {
      Check(sink.bytes.empty());
      continue;
    }
    std::vector<pxl::Op> ops;
    size_t used = 0, ignored = 0;
    std::string error;
    Check(pxl::ParseOps(sink.bytes.data(), sink.bytes.size(), &ops, &used, &ignored, &error));
    Check(used == sink.bytes.size());
    if (op > 3) continue;
    Check(ops.size() == 1);
    const pxl::Op& o = ops[0];
    if (count == 1 && op == 0) {
      const pxl::Attribute* a = o.Find(XLA_EndPoint);
      Check(a && a->value.ints[0] == points[0].x && a->value.ints[1] == points[0].y);
      continue;
    }
    Check(o.Int(XLA_NumberOfPoints) == count);
    const int64_t sent = o.Int(XLA_PointType);
    const size_t per = sent <= XL_POINT_SBYTE ? 2 : 4;
    Check(o.data.size() == per * count);
    for (DWORD i = 0; i < count; ++i) {
      const uint8_t* d = o.data.data() + per * i;
      int x, y;
      if (per == 4) {
        x = S16(d), y = S16(d + 2);
      } else if (sent == XL_POINT_SBYTE) {
        x = int8_t(d[0]), y = int8_t(d[1]);
      } else {
        x = d[0], y = d[1];
      }
      Check(x == points[i].x && y == points[i].y);
    }
  }
  Gfx_Release(&g);
  return 0;
}

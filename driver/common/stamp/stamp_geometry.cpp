#include "stamp/stamp_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace stamp {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

DegreeTable MakeDegrees(bool round) {
  DegreeTable t{};
  for (int i = 0; i <= 360; ++i) {
    const double a = (i - 180) * kDegree;
    const double c = std::cos(a) * 1e6, s = std::sin(a) * 1e6;
    t.cos[size_t(i)] = LONG(round ? std::lround(c) : std::trunc(c));
    t.sin[size_t(i)] = LONG(round ? std::lround(s) : std::trunc(s));
  }
  return t;
}

struct TenthTables {
  std::array<SHORT, 3601> sin;
  std::array<SHORT, 3601> cos;
};

// 1000 x sin(90 degrees) is exactly 1000 in floating point, which the 16-bit
// table must not hold: its users take entries as strictly below one.
SHORT Tenth(double value) { return SHORT(std::clamp<double>(std::trunc(value * 1000.0), -999.0, 999.0)); }

const TenthTables& Tenths() {
  static const TenthTables tables = [] {
    TenthTables t{};
    for (int i = 0; i <= 3600; ++i) {
      const double a = (i + 5) / 10.0 * kDegree;
      t.sin[size_t(i)] = Tenth(std::sin(a));
      t.cos[size_t(i)] = Tenth(std::cos(a));
    }
    return t;
  }();
  return tables;
}

size_t TenthIndex(WORD tenths) { return tenths > 3600 ? size_t(tenths % 3600) : size_t(tenths); }

}  // namespace

const DegreeTable& RoundedDegrees() {
  static const DegreeTable table = MakeDegrees(true);
  return table;
}

const DegreeTable& TruncatedDegrees() {
  static const DegreeTable table = MakeDegrees(false);
  return table;
}

size_t DegreeIndex(LONG angle) {
  const int64_t i = (int64_t(angle) + 180) % 360;
  return size_t(i < 0 ? i + 360 : i);
}

Turn TurnOf(const DegreeTable& table, LONG angle) {
  const size_t i = DegreeIndex(angle);
  return Turn{table.cos[i] / 100, table.sin[i] / 100};
}

POINT Rotate(POINT centre, const Turn& turn, POINT p) {
  const int64_t dx = int64_t(p.x) - centre.x, dy = int64_t(p.y) - centre.y;
  return POINT{LONG(centre.x + (turn.c * dx + turn.s * dy) / 10000), LONG(centre.y + (turn.c * dy - turn.s * dx) / 10000)};
}

SHORT SinTenthDeg(WORD tenths) { return Tenths().sin[TenthIndex(tenths)]; }
SHORT CosTenthDeg(WORD tenths) { return Tenths().cos[TenthIndex(tenths)]; }

POINT SingleCentre(LONG width, LONG height, LONG posX, LONG posY) {
  return POINT{LONG(width / 2 + int64_t(posX) * (width / 2) / 100), LONG(height / 2 - int64_t(posY) * (height / 2) / 100)};
}

SIZE RotatedSpan(LONG halfWidth, LONG halfHeight, const Turn& turn) {
  const LONG w = std::max(halfWidth, halfHeight), v = halfHeight;
  const POINT origin{0, 0};
  const POINT p1 = Rotate(origin, turn, POINT{-w, v}), p2 = Rotate(origin, turn, POINT{w, v});
  const POINT p3 = Rotate(origin, turn, POINT{w, -v}), p4 = Rotate(origin, turn, POINT{-w, -v});
  auto dist = [](LONG a, LONG b) { return LONG(std::llabs(int64_t(a) - b)); };
  return SIZE{std::max(dist(p3.x, p1.x), dist(p4.x, p2.x)), std::max(dist(p3.y, p1.y), dist(p4.y, p2.y))};
}

bool TileCentres(LONG width, LONG height, LONG posX, LONG posY, LONG dx, LONG dy, std::vector<POINT>* centres) {
  centres->clear();
  if (dx <= 0 || dy <= 0 || width <= 0 || height <= 0) return false;
  int64_t y0 = (int64_t(height) / 2 + dy - int64_t(posY) * dy / 100) % dy;
  if (y0 > 0) y0 -= dy;
  int64_t x0 = (int64_t(dx) + int64_t(posX) * dx / 100 + width / 2) % dx;
  if (x0 > 0) x0 -= dx;
  // Both loops end: each step is at least one pixel and the count is bounded
  // before a single centre is kept.
  const int64_t rows = (height - y0 + dy / 2 + dy - 1) / dy + 1, columns = (width - x0 + dx / 2 + dx - 1) / dx + 1;
  if (rows * columns > int64_t(kMaxTiles)) return false;
  for (int64_t y = y0; y - dy / 2 < height; y += dy)
    for (int64_t x = x0; x - dx / 2 < width; x += dx) centres->push_back(POINT{LONG(x), LONG(y)});
  return true;
}

SIZE FrameHalfExtents(LONG textWidth, LONG textHeight) {
  const LONG rx = LONG(0.75 * textWidth), ry = LONG(0.75 * textHeight);
  return SIZE{std::max(rx, ry), ry};
}

LONG FramePenWidth(LONG dpi, LONG points) { return LONG(std::lround(dpi * 0.00167 * points)); }

SIZE TileSteps(LONG textWidth, LONG textHeight, bool framed, LONG framePen, const Turn& turn, LONG dpiX, LONG dpiY) {
  const LONG w = framed ? LONG(0.75 * (textWidth + framePen / 2)) : textWidth / 2;
  const LONG v = framed ? LONG(0.75 * (textHeight + framePen / 2)) : textHeight / 2;
  const SIZE span = RotatedSpan(w, v, turn);
  return SIZE{span.cx + 2 * LONG(std::lround(0.167 * dpiX)), span.cy + 2 * LONG(std::lround(0.167 * dpiY))};
}

std::vector<POINT> EllipseFrame(POINT centre, LONG a, LONG b, const DegreeTable& table, const Turn& turn) {
  std::vector<POINT> points;
  points.reserve(361);
  for (LONG p = 0; p <= 360; ++p) {
    const Turn at = TurnOf(table, p);
    const POINT q{LONG(centre.x + int64_t(a) * at.c / 10000), LONG(centre.y + int64_t(b) * at.s / 10000)};
    points.push_back(Rotate(centre, turn, q));
  }
  return points;
}

std::vector<POINT> BoxFrame(POINT centre, LONG a, LONG b, const Turn& turn) {
  const POINT corners[5] = {{-a, b}, {a, b}, {a, -b}, {-a, -b}, {-a, b}};
  std::vector<POINT> points;
  for (const POINT& c : corners) points.push_back(Rotate(centre, turn, POINT{centre.x + c.x, centre.y + c.y}));
  return points;
}

COLORREF GreyOf(COLORREF colour) {
  const DWORD r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  return ((30 * r + 59 * g + 11 * b) / 100) * 0x010101;
}

COLORREF LightenedOf(COLORREF colour) {
  auto light = [](DWORD c) { return c * 5 / 10 + 125; };
  return RGB(light(GetRValue(colour)), light(GetGValue(colour)), light(GetBValue(colour)));
}

LONG TenthMmToHundredthInch(LONG tenthMm) { return LONG((int64_t(tenthMm) * 100 + 127) / 254); }
LONG HundredthInchToPoints(LONG hundredths) { return LONG(int64_t(hundredths) * 72 / 100); }

RECT PlacePage(LONG controlWidth, LONG controlHeight, LONG pageWidth, LONG pageLength) {
  if (pageWidth <= 0 || pageLength <= 0) return RECT{0, 0, 0, 0};
  double scale = pageWidth >= pageLength ? 0.8 * controlWidth / pageWidth : 0.8 * controlHeight / pageLength;
  // A control much wider (or taller) than the page would cut the page off
  // along its other side: the page is then fitted to that side instead.
  if (pageWidth * scale > controlWidth || pageLength * scale > controlHeight)
    scale = std::min(0.8 * controlWidth / pageWidth, 0.8 * controlHeight / pageLength);
  const LONG w = LONG(pageWidth * scale), l = LONG(pageLength * scale);
  const LONG left = (controlWidth - w) / 2, top = (controlHeight - l) / 2;
  return RECT{left, top, left + w, top + l};
}

}  // namespace stamp

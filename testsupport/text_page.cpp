#include "testsupport/text_page.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vlmtest {

namespace {

const char* Name(const pxl::Op& op) {
  const char* n = pxl::OperatorName(op.opcode);
  return n ? n : "";
}

double Real(const pxl::Attribute* a, size_t i) {
  if (!a) return 0;
  if (!a->value.reals.empty()) return i < a->value.reals.size() ? a->value.reals[i] : 0;
  return i < a->value.ints.size() ? static_cast<double>(a->value.ints[i]) : 0;
}

uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t BE32(const uint8_t* p) { return uint32_t(BE16(p)) << 16 | BE16(p + 2); }

struct Font {
  std::vector<uint8_t> header;              // the ReadFontHeader pieces joined
  double unitsPerEm = 0;
  std::map<int64_t, std::vector<uint8_t>> chars;  // code -> record
};

// unitsPerEm from the head table of the GT segment.
bool UnitsPerEm(const std::vector<uint8_t>& h, double* units) {
  size_t at = 8;  // after the descriptor
  while (at + 6 <= h.size()) {
    const uint32_t size = BE32(&h[at + 2]);
    if (h[at] == 'G' && h[at + 1] == 'T') {
      const size_t gt = at + 6;
      if (gt + 12 > h.size()) return false;
      const uint16_t tables = BE16(&h[gt + 4]);
      for (uint16_t i = 0; i < tables && gt + 12 + 16 * (i + 1) <= h.size(); ++i) {
        const uint8_t* e = &h[gt + 12 + 16 * i];
        if (std::string(reinterpret_cast<const char*>(e), 4) != "head") continue;
        const size_t head = gt + BE32(e + 8);
        if (head + 20 > h.size()) return false;
        *units = BE16(&h[head + 18]);
        return *units > 0;
      }
      return false;
    }
    if (h[at] == 0xFF && h[at + 1] == 0xFF) break;
    at += 6 + size;
  }
  return false;
}

// The points of a simple glyph's glyf data.
bool DecodeGlyph(const uint8_t* g, size_t n, std::vector<int>* xs, std::vector<int>* ys, std::vector<bool>* on,
                 std::vector<int>* ends, std::string* error) {
  const int contours = static_cast<int16_t>(BE16(g));
  if (contours < 0) {
    *error = "a composite glyph: where it prints depends on how the printer finds its components";
    return false;
  }
  auto fail = [&] {
    *error = "a malformed glyph";
    return false;
  };
  if (n < size_t(10 + 2 * contours + 2)) return fail();
  for (int i = 0; i < contours; ++i) ends->push_back(BE16(g + 10 + 2 * i));
  const int count = contours ? ends->back() + 1 : 0;
  size_t at = 10 + 2 * size_t(contours);
  at += 2 + BE16(g + at);
  std::vector<uint8_t> flags;
  while (int(flags.size()) < count) {
    if (at >= n) return fail();
    const uint8_t f = g[at++];
    flags.push_back(f);
    if (f & 8) {
      if (at >= n) return fail();
      for (int r = g[at++]; r > 0; --r) flags.push_back(f);
    }
  }
  for (int axis = 0; axis < 2; ++axis) {
    int v = 0;
    const uint8_t shortBit = axis ? 4 : 2, sameBit = axis ? 32 : 16;
    for (int i = 0; i < count; ++i) {
      if (flags[i] & shortBit) {
        if (at >= n) return fail();
        v += (flags[i] & sameBit) ? g[at] : -int(g[at]);
        at += 1;
      } else if (!(flags[i] & sameBit)) {
        if (at + 2 > n) return fail();
        v += static_cast<int16_t>(BE16(g + at));
        at += 2;
      }
      (axis ? ys : xs)->push_back(v);
    }
  }
  for (int i = 0; i < count; ++i) on->push_back(flags[i] & 1);
  return true;
}

}  // namespace

void FillOutline(const std::vector<int>& xs, const std::vector<int>& ys, const std::vector<bool>& onCurve,
                 const std::vector<int>& ends, double originX, double originY, double scaleX, double scaleY,
                 TextPicture* picture) {
  struct Edge {
    double x0, y0, x1, y1;
  };
  std::vector<Edge> edges;
  auto device = [&](double x, double y) { return std::pair<double, double>{originX + x * scaleX, originY - y * scaleY}; };
  int first = 0;
  for (int end : ends) {
    const int n = end - first + 1;
    if (n <= 0) break;
    // The contour's points with the implied on-curve midpoints of two
    // off-curve points in a row, starting at an on-curve point.
    std::vector<std::pair<double, double>> p;
    std::vector<bool> on;
    for (int k = 0; k < n; ++k) {
      const int i = first + k, j = first + (k + 1) % n;
      p.push_back({double(xs[i]), double(ys[i])});
      on.push_back(onCurve[i]);
      if (!onCurve[i] && !onCurve[j]) {
        p.push_back({(xs[i] + xs[j]) / 2.0, (ys[i] + ys[j]) / 2.0});
        on.push_back(true);
      }
    }
    size_t start = 0;
    while (start < p.size() && !on[start]) ++start;
    if (start == p.size()) {
      first = end + 1;
      continue;
    }
    const size_t m = p.size();
    auto at = [&](size_t k) { return p[(start + k) % m]; };
    auto onAt = [&](size_t k) { return bool(on[(start + k) % m]); };
    std::pair<double, double> last = device(at(0).first, at(0).second);
    for (size_t k = 1; k <= m;) {
      if (onAt(k)) {
        const auto q = device(at(k).first, at(k).second);
        edges.push_back({last.first, last.second, q.first, q.second});
        last = q;
        k += 1;
      } else {
        const auto c = device(at(k).first, at(k).second), e = device(at(k + 1).first, at(k + 1).second);
        const auto s = last;
        for (int t = 1; t <= 16; ++t) {
          const double u = t / 16.0, a = (1 - u) * (1 - u), b = 2 * u * (1 - u), d = u * u;
          const std::pair<double, double> q{a * s.first + b * c.first + d * e.first, a * s.second + b * c.second + d * e.second};
          edges.push_back({last.first, last.second, q.first, q.second});
          last = q;
        }
        k += 2;
      }
    }
    first = end + 1;
  }
  if (edges.empty()) return;
  double top = 1e300, bottom = -1e300;
  for (const Edge& e : edges) top = std::min({top, e.y0, e.y1}), bottom = std::max({bottom, e.y0, e.y1});
  const int r0 = std::max(0, int(std::floor(top))), r1 = std::min(picture->height, int(std::ceil(bottom)) + 1);
  std::vector<std::pair<double, int>> crossings;
  for (int r = r0; r < r1; ++r) {
    const double y = r + 0.5;
    crossings.clear();
    for (const Edge& e : edges) {
      if ((e.y0 <= y) == (e.y1 <= y)) continue;
      crossings.push_back({e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.y1 > e.y0 ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].second;
      if (winding == 0) continue;
      for (int c = std::max(0, int(std::ceil(crossings[i].first - 0.5))); c + 0.5 < crossings[i + 1].first; ++c)
        picture->Set(c, r);
    }
  }
}

bool PaintPageText(const std::vector<pxl::Op>& ops, int width, int height, TextPicture* picture, std::string* error) {
  picture->width = width, picture->height = height;
  picture->black.assign(size_t(width) * size_t(height), 0);
  std::map<std::string, Font> fonts;
  std::string header, block, current;
  double size = 0, scaleX = 1, scaleY = 1, cursorX = 0, cursorY = 0;
  bool inPage = false;
  for (const pxl::Op& op : ops) {
    const std::string name = Name(op);
    const pxl::Attribute* fontName = op.Find(0xA8);
    if (name == "BeginFontHeader") {
      header = fontName ? fontName->value.Text() : "";
      fonts[header] = Font{};
    } else if (name == "ReadFontHeader") {
      fonts[header].header.insert(fonts[header].header.end(), op.data.begin(), op.data.end());
    } else if (name == "EndFontHeader") {
      Font& f = fonts[header];
      if (!UnitsPerEm(f.header, &f.unitsPerEm)) {
        *error = "font " + header + ": no head table in its GT segment";
        return false;
      }
    } else if (name == "BeginChar") {
      block = fontName ? fontName->value.Text() : "";
    } else if (name == "ReadChar") {
      fonts[block].chars[op.Int(0xA2)] = op.data;
    } else if (name == "BeginPage") {
      if (inPage) break;
      inPage = true;
    } else if (name == "EndPage") {
      break;
    } else if (name == "SetFont") {
      current = fontName ? fontName->value.Text() : "";
      size = Real(op.Find(0xA6), 0);
    } else if (name == "SetCharScale") {
      scaleX = Real(op.Find(0xA4), 0), scaleY = Real(op.Find(0xA4), 1);
    } else if (name == "SetCharAngle" || name == "SetCharShear" || name == "SetCharBoldValue") {
      const pxl::Attribute* a = op.attrs.empty() ? nullptr : &op.attrs.front();
      if (Real(a, 0) != 0 || Real(a, 1) != 0) {
        *error = name + " is not painted";
        return false;
      }
    } else if (name == "SetCursor") {
      cursorX = Real(op.Find(0x4C), 0), cursorY = Real(op.Find(0x4C), 1);
    } else if (name == "SetCursorRel") {
      cursorX += Real(op.Find(0x4C), 0), cursorY += Real(op.Find(0x4C), 1);
    } else if (name == "Text" && inPage) {
      auto f = fonts.find(current);
      if (f == fonts.end() || f->second.unitsPerEm <= 0) {
        *error = "text in font \"" + current + "\", which was not downloaded";
        return false;
      }
      const pxl::Attribute* codes = op.Find(0xAB);
      const pxl::Attribute* dx = op.Find(0xAF);
      const pxl::Attribute* dy = op.Find(0xB0);
      const size_t count = codes ? codes->value.ints.size() : 0;
      const double unit = size / f->second.unitsPerEm;
      for (size_t i = 0; i < count; ++i) {
        const int64_t code = codes->value.ints[i];
        auto c = f->second.chars.find(code);
        if (c == f->second.chars.end()) {
          *error = "character " + std::to_string(code) + " of " + current + " was not downloaded";
          return false;
        }
        const std::vector<uint8_t>& r = c->second;
        if (r.size() < 10 || r[0] != 1 || r[1] != 1) {
          *error = "character " + std::to_string(code) + ": not a class 1 TrueType record";
          return false;
        }
        if (r.size() > 10) {
          std::vector<int> xs, ys, ends;
          std::vector<bool> on;
          if (!DecodeGlyph(r.data() + 10, r.size() - 10, &xs, &ys, &on, &ends, error)) {
            *error = "character " + std::to_string(code) + ": " + *error;
            return false;
          }
          // The record's left side bearing places the glyph's left edge (its xMin).
          const double shift = static_cast<int16_t>(BE16(&r[4])) - static_cast<int16_t>(BE16(&r[12]));
          FillOutline(xs, ys, on, ends, cursorX + shift * unit * scaleX, cursorY, unit * scaleX, unit * scaleY,
                      picture);
        }
        cursorX += Real(dx, i), cursorY += Real(dy, i);
      }
    }
  }
  return true;
}

}  // namespace vlmtest

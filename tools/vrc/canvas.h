// The drawing surface of the picture recipes: RGB pixels and, beside them,
// which pixels belong to the figure (the black of a mask, the non-black of a
// cut image). Shared by the recipe families (pictures.cpp, pictograms.cpp).
#pragma once

#include <vlmplat/wintypes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vrc::art {

struct Rgb {
  BYTE r, g, b;
};

// The 16 standard colours of a 4-bit picture (the 8-bit cube holds them too).
constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kGrey{128, 128, 128}, kLight{192, 192, 192},
    kDark{100, 100, 100}, kBlue{0, 0, 255}, kNavy{0, 0, 128}, kRed{255, 0, 0}, kYellow{255, 255, 0},
    kGreen{0, 128, 0}, kTeal{0, 128, 128}, kCyan{0, 255, 255}, kMagenta{255, 0, 255}, kMaroon{128, 0, 0},
    kOlive{128, 128, 0}, kLime{0, 255, 0}, kPurple{128, 0, 128};

struct Canvas {
  int w, h;
  std::vector<Rgb> px;
  std::vector<bool> figure;
  Rgb back;
  Canvas(int width, int height, Rgb background)
      : w(width), h(height), px(size_t(width) * height, background), figure(px.size()), back(background) {}
  void Put(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    px[size_t(y) * w + x] = c;
    figure[size_t(y) * w + x] = true;
  }
  // Gives a pixel back to the background.
  void Clear(int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    px[size_t(y) * w + x] = back;
    figure[size_t(y) * w + x] = false;
  }
  void Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Put(x, y, c);
  }
  void Frame(int x0, int y0, int x1, int y1, Rgb c) {
    Fill(x0, y0, x1, y0 + 1, c), Fill(x0, y1 - 1, x1, y1, c), Fill(x0, y0, x0 + 1, y1, c), Fill(x1 - 1, y0, x1, y1, c);
  }
  void Disc(double cx, double cy, double r, Rgb c) {
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
      for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x)
        if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) Put(x, y, c);
  }
  // A circle's outline of width `t`.
  void Ring(double cx, double cy, double r, double t, Rgb c) {
    for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
      for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
        const double d = std::sqrt((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy));
        if (d <= r && d > r - t) Put(x, y, c);
      }
  }
  // A straight line one pixel wide, both ends drawn.
  void Line(int x0, int y0, int x1, int y1, Rgb c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      Put(x0, y0, c);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  // A filled polygon (even-odd rule over pixel centres) and its outline.
  void Polygon(const std::vector<std::pair<int, int>>& pts, Rgb fill, Rgb edge) {
    int top = h, bottom = 0;
    for (auto [x, y] : pts) top = std::min(top, y), bottom = std::max(bottom, y);
    for (int y = std::max(0, top); y <= std::min(h - 1, bottom); ++y) {
      std::vector<double> xs;
      for (size_t i = 0; i < pts.size(); ++i) {
        auto [ax, ay] = pts[i];
        auto [bx, by] = pts[(i + 1) % pts.size()];
        const double yc = y + 0.5;
        if ((ay <= yc) != (by <= yc)) xs.push_back(ax + (yc - ay) * (bx - ax) / double(by - ay));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        for (int x = int(std::ceil(xs[i] - 0.5)); x <= int(std::floor(xs[i + 1] - 0.5)); ++x) Put(x, y, fill);
    }
    for (size_t i = 0; i < pts.size(); ++i)
      Line(pts[i].first, pts[i].second, pts[(i + 1) % pts.size()].first, pts[(i + 1) % pts.size()].second, edge);
  }
};

// The pictograms of the settings icon grid, the favourite icons and the
// other small pictures (pictograms.cpp): true when `name` is one of them.
bool DrawPictogram(const std::string& name, int variant, Canvas& c);

}  // namespace vrc::art

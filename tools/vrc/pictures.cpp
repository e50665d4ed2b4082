// Placeholder pictures: each recipe draws a plain picture of what it stands
// for (a sheet of paper with text lines and a turned corner, a staple, punch
// holes, a fold, ...) on a canvas that also knows which pixels belong to the
// figure. Prefixes choose the form the drawing Parts expect:
//   cut:R    the figure on black (the image of a masked pair)
//   mask:R   the figure black on white (its mask)
//   strip:R  a vertical strip of square cells, each a variant of R
// and one literal form, for patterns whose every pixel matters:
//   bits:H.H.H  rows of hexadecimal digits, most significant bit leftmost,
//            1 white and 0 black; the rows repeat down and across the size
// The canvas is then written as a DIB of the asked depth with a fixed palette.
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "vrc/vrc.h"

namespace vrc {
namespace {

struct Rgb {
  BYTE r, g, b;
};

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
};

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kGrey{128, 128, 128}, kLight{192, 192, 192},
    kDark{100, 100, 100}, kBlue{0, 0, 255}, kNavy{0, 0, 128}, kRed{255, 0, 0}, kYellow{255, 255, 0},
    kGreen{0, 128, 0}, kTeal{0, 128, 128};

// A sheet of paper: shadow, white page with a frame, a turned top-right
// corner and grey text lines (variant: how many blocks of lines).
void Sheet(Canvas& c, int x0, int y0, int w, int h, int variant) {
  if (w < 4 || h < 4) {  // a line, as frames and grid lines are
    c.Fill(x0, y0, x0 + w, y0 + h, kGrey);
    return;
  }
  const int s = std::max(1, std::min(w, h) / 16);  // shadow width
  c.Fill(x0 + s, y0 + s, x0 + w, y0 + h, kGrey);
  const int pw = w - s, ph = h - s;
  c.Fill(x0, y0, x0 + pw, y0 + ph, kWhite);
  c.Frame(x0, y0, x0 + pw, y0 + ph, kBlack);
  const int corner = std::max(2, std::min(pw, ph) / 5);
  for (int i = 0; i < corner; ++i) {
    for (int x = x0 + pw - corner + i + 1; x < x0 + pw + s; ++x) c.Clear(x, y0 + i);  // folded away
    c.Put(x0 + pw - corner + i, y0 + i, kBlack);
    c.Fill(x0 + pw - corner, y0 + i, x0 + pw - corner + i, y0 + i + 1, kLight);
  }
  const int margin = std::max(2, pw / 8), gap = std::max(2, ph / 10);
  int line = 0;
  for (int y = y0 + corner + gap / 2; y + 1 < y0 + ph - margin; y += gap, ++line) {
    const int len = (line + variant) % 4 == 3 ? (pw - 2 * margin) / 2 : pw - 2 * margin;
    c.Fill(x0 + margin, y, x0 + margin + len, y + std::max(1, gap / 3), kGrey);
  }
}

// A staple: a silver wire with dark ends.
void Staple(Canvas& c, int variant) {
  const bool vertical = c.h > c.w || variant % 2;
  const Rgb wire = kLight;
  if (vertical) {
    const int x = c.w / 2, len = std::max(3, c.h * 2 / 3), y0 = (c.h - len) / 2;
    c.Fill(x - 1, y0, x + 1, y0 + len, wire);
    c.Fill(x - 2, y0, x + 2, y0 + 2, kDark), c.Fill(x - 2, y0 + len - 2, x + 2, y0 + len, kDark);
  } else {
    const int y = c.h / 2, len = std::max(3, c.w * 2 / 3), x0 = (c.w - len) / 2;
    c.Fill(x0, y - 1, x0 + len, y + 1, wire);
    c.Fill(x0, y - 2, x0 + 2, y + 2, kDark), c.Fill(x0 + len - 2, y - 2, x0 + len, y + 2, kDark);
  }
}

void Punch(Canvas& c, int variant) {
  const int holes = 2 + variant % 3;
  const bool vertical = c.h >= c.w;
  const int along = vertical ? c.h : c.w, across = vertical ? c.w : c.h;
  const double r = std::max(1.0, std::min(across, along / (holes * 2)) / 2.5);
  for (int i = 0; i < holes; ++i) {
    const double p = along * (i + 0.5) / holes;
    if (vertical) c.Disc(across / 2.0, p, r, kDark);
    else c.Disc(p, across / 2.0, r, kDark);
  }
}

void Fold(Canvas& c, int) {
  Sheet(c, 0, 0, c.w, c.h, 0);
  for (int y = 0; y < c.h; y += 3) c.Fill(c.w / 2, y, c.w / 2 + 1, y + 2, kBlue);
}

void Label(Canvas& c, int variant) {
  c.Fill(0, 0, c.w, c.h, kWhite);
  c.Frame(0, 0, c.w, c.h, kBlack);
  // A digit-like mark: a bar per variant step.
  const int bars = 1 + variant % 3;
  for (int i = 0; i < bars; ++i) c.Fill(2 + i * 3, 2, 3 + i * 3, c.h - 2, kBlack);
}

void Arrow(Canvas& c, int variant) {
  const int cx = c.w / 2, cy = c.h / 2, n = std::min(c.w, c.h) / 2;
  for (int i = 0; i < n; ++i) {
    const int y = variant % 2 ? cy + n / 2 - i : cy - n / 2 + i;
    c.Fill(cx - i / 2, y, cx + i / 2 + 1, y + 1, kBlack);
  }
}

void Swatch(Canvas& c, int variant) {
  static const Rgb kColours[] = {kRed, kGreen, kBlue, kYellow, kTeal, kNavy, kGrey, kBlack};
  c.Fill(1, 1, c.w - 1, c.h - 1, kColours[variant % 8]);
  c.Frame(0, 0, c.w, c.h, kBlack);
}

void Checker(Canvas& c, int) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) c.Put(x, y, ((x / 8) + (y / 8)) % 2 ? kLight : kGrey);
}

void Tab(Canvas& c, int variant) {
  // A card with a tab: the index tab of a divider or the My Tab page.
  const int tw = std::max(3, c.w / 3), th = std::max(2, c.h / 4), tx = (variant % 3) * (c.w - tw) / 2;
  c.Fill(tx, 0, tx + tw, th + 1, kYellow);
  c.Frame(tx, 0, tx + tw, th + 1, kBlack);
  c.Fill(0, th, c.w, c.h, kWhite);
  c.Frame(0, th, c.w, c.h, kBlack);
}

void Marker(Canvas& c, int variant) {
  const Rgb colour = variant % 2 ? kRed : kBlue;
  for (int y = 0; y < c.h; ++y) {
    const int half = std::min(y, c.h - 1 - y) * c.w / c.h;
    if (variant % 2) c.Fill(c.w - 1 - 2 * half, y, c.w, y + 1, colour);
    else c.Fill(0, y, 2 * half + 1, y + 1, colour);
  }
}

void Bubble(Canvas& c, int) {
  c.Fill(0, 0, c.w, c.h * 3 / 4, kWhite);
  c.Frame(0, 0, c.w, c.h * 3 / 4, kBlack);
  for (int i = 0; i < c.h / 4; ++i) c.Fill(c.w / 4, c.h * 3 / 4 + i, c.w / 4 + c.h / 4 - i, c.h * 3 / 4 + i + 1, kBlack);
  c.Fill(c.w / 2 - 1, 2, c.w / 2 + 1, c.h / 2 - 2, kBlue);
  c.Fill(c.w / 2 - 1, c.h / 2, c.w / 2 + 1, c.h / 2 + 2, kBlue);
}

void Bulb(Canvas& c, int) {
  c.Disc(c.w / 2.0, c.h * 0.4, c.w * 0.3, kYellow);
  c.Fill(c.w * 2 / 5, c.h * 2 / 3, c.w * 3 / 5, c.h * 9 / 10, kGrey);
}

void Check(Canvas& c, int variant) {
  c.Fill(0, 0, c.w, c.h, variant == 2 ? kLight : kWhite);
  c.Frame(0, 0, c.w, c.h, kBlack);
  if (variant % 3 == 1)
    for (int i = 0; i < c.w - 6; ++i) c.Fill(3 + i, c.h / 2 + (i < c.w / 3 ? i : c.w / 3 * 2 - i) - 1, 4 + i, c.h / 2 + (i < c.w / 3 ? i : c.w / 3 * 2 - i) + 1, kBlack);
}

void Landscape(Canvas& c, int v) { Sheet(c, 0, c.h / 6, c.w, c.h * 2 / 3, v); }
void Portrait(Canvas& c, int v) { Sheet(c, c.w / 6, 0, c.w * 2 / 3, c.h, v); }
void Page(Canvas& c, int v) { Sheet(c, 0, 0, c.w, c.h, v); }
void Pages(Canvas& c, int v) {  // several pages, as a layout picture
  const int n = 1 + v % 4;
  for (int i = n - 1; i >= 0; --i) Sheet(c, i * c.w / 8, i * c.h / 8, c.w * 3 / 4, c.h * 3 / 4, v + i);
}

using Recipe = void (*)(Canvas&, int);
const std::map<std::string, Recipe>& Recipes() {
  static const std::map<std::string, Recipe> m = {
      {"sheet", Page},   {"portrait", Portrait}, {"landscape", Landscape}, {"pages", Pages},
      {"staple", Staple}, {"punch", Punch},      {"fold", Fold},           {"label", Label},
      {"arrow", Arrow},  {"swatch", Swatch},     {"checker", Checker},     {"tab", Tab},
      {"marker", Marker}, {"marker-right", [](Canvas& c, int) { Marker(c, 1); }}, {"bubble", Bubble},    {"bulb", Bulb},           {"check", Check},
  };
  return m;
}

// The literal rows of a "bits:" recipe, tiled over w x h.
bool DrawBits(const std::string& rows, int w, int h, Canvas* out) {
  std::vector<std::vector<bool>> bits;
  std::vector<bool> row;
  for (size_t i = 0; i <= rows.size(); ++i) {
    const char ch = i < rows.size() ? rows[i] : '.';
    if (ch == '.') {
      if (row.empty()) return false;
      bits.push_back(row);
      row.clear();
      continue;
    }
    int v = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (v < 0) return false;
    for (int b = 3; b >= 0; --b) row.push_back((v >> b) & 1);
  }
  Canvas c(w, h, kBlack);
  for (int y = 0; y < h; ++y) {
    const std::vector<bool>& r = bits[size_t(y) % bits.size()];
    for (int x = 0; x < w; ++x) c.Put(x, y, r[size_t(x) % r.size()] ? kWhite : kBlack);
  }
  *out = std::move(c);
  return true;
}

// Draws `recipe` (with its prefixes) onto a canvas of w x h.
bool Draw(std::string recipe, int w, int h, Canvas* out, bool* mask) {
  bool cut = false, strip = false;
  *mask = false;
  if (recipe.rfind("bits:", 0) == 0) return DrawBits(recipe.substr(5), w, h, out);
  for (;;) {
    if (recipe.rfind("cut:", 0) == 0) cut = true, recipe.erase(0, 4);
    else if (recipe.rfind("mask:", 0) == 0) *mask = true, recipe.erase(0, 5);
    else if (recipe.rfind("strip:", 0) == 0) strip = true, recipe.erase(0, 6);
    else break;
  }
  auto it = Recipes().find(recipe);
  if (it == Recipes().end()) return false;
  const Rgb back = (cut || *mask) ? kBlack : Rgb{212, 208, 200};
  Canvas c(w, h, back);
  if (strip) {
    for (int cell = 0; cell * w < h; ++cell) {
      Canvas sq(w, w, back);
      it->second(sq, cell);
      for (int y = 0; y < w && cell * w + y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (sq.figure[size_t(y) * w + x]) c.Put(x, cell * w + y, sq.px[size_t(y) * w + x]);
    }
  } else {
    it->second(c, 0);
  }
  if (*mask)
    for (size_t i = 0; i < c.px.size(); ++i) c.px[i] = c.figure[i] ? kBlack : kWhite;
  *out = std::move(c);
  return true;
}

std::vector<Rgb> Palette(int bpp) {
  std::vector<Rgb> p;
  if (bpp == 1) return {kBlack, kWhite};
  if (bpp == 4)
    return {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
            {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
            {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back({BYTE(r * 51), BYTE(g * 51), BYTE(b * 51)});
  for (int i = 0; p.size() < 256; ++i) p.push_back({BYTE(8 + i * 6), BYTE(8 + i * 6), BYTE(8 + i * 6)});
  p[255 - 39] = {212, 208, 200};  // the dialog face colour
  p[255 - 38] = {192, 192, 192};
  p[255 - 37] = {128, 128, 128};
  return p;
}

int Nearest(const std::vector<Rgb>& p, Rgb c) {
  int best = 0;
  long bestD = -1;
  for (size_t i = 0; i < p.size(); ++i) {
    const long d = (p[i].r - c.r) * (p[i].r - c.r) + (p[i].g - c.g) * (p[i].g - c.g) + (p[i].b - c.b) * (p[i].b - c.b);
    if (bestD < 0 || d < bestD) best = int(i), bestD = d;
  }
  return best;
}

void Put16(std::vector<BYTE>& o, WORD v) { o.push_back(BYTE(v)), o.push_back(BYTE(v >> 8)); }
void Put32(std::vector<BYTE>& o, DWORD v) { Put16(o, WORD(v)), Put16(o, WORD(v >> 16)); }

// BITMAPINFOHEADER, colour table and bottom-up rows of the canvas;
// `heightFactor` 2 for an icon image.
void WriteDib(const Canvas& c, int bpp, int heightFactor, std::vector<BYTE>* out) {
  std::vector<BYTE>& o = *out;
  const std::vector<Rgb> pal = bpp <= 8 ? Palette(bpp) : std::vector<Rgb>{};
  const DWORD stride = DWORD((c.w * bpp + 31) / 32 * 4);
  Put32(o, 40), Put32(o, DWORD(c.w)), Put32(o, DWORD(c.h * heightFactor)), Put16(o, 1), Put16(o, WORD(bpp));
  Put32(o, 0), Put32(o, stride * DWORD(c.h)), Put32(o, 0), Put32(o, 0), Put32(o, 0), Put32(o, 0);
  for (const Rgb& p : pal) o.push_back(p.b), o.push_back(p.g), o.push_back(p.r), o.push_back(0);
  std::map<DWORD, int> cache;
  for (int y = c.h - 1; y >= 0; --y) {
    std::vector<BYTE> row(stride, 0);
    for (int x = 0; x < c.w; ++x) {
      const Rgb px = c.px[size_t(y) * c.w + x];
      if (bpp == 24) {
        row[3 * x] = px.b, row[3 * x + 1] = px.g, row[3 * x + 2] = px.r;
        continue;
      }
      const DWORD key = DWORD(px.r) << 16 | px.g << 8 | px.b;
      auto it = cache.find(key);
      const int index = it != cache.end() ? it->second : cache[key] = Nearest(pal, px);
      if (bpp == 1) row[x / 8] |= BYTE(index << (7 - x % 8));
      else if (bpp == 4) row[x / 2] |= BYTE(index << (x % 2 ? 0 : 4));
      else row[x] = BYTE(index);
    }
    o.insert(o.end(), row.begin(), row.end());
  }
}

}  // namespace

bool PictureDib(const std::string& recipe, int width, int height, int bpp, std::vector<BYTE>* out) {
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
  Canvas c(1, 1, kBlack);
  bool mask;
  if (!Draw(recipe, width, height, &c, &mask)) return false;
  out->clear();
  WriteDib(c, bpp, 1, out);
  return true;
}

bool IconImage(const std::string& recipe, int width, int height, int bpp, std::vector<BYTE>* out) {
  if (bpp != 4 && bpp != 8 && bpp != 24) return false;
  Canvas c(1, 1, kBlack);
  bool mask;
  if (!Draw("cut:" + recipe, width, height, &c, &mask)) return false;
  out->clear();
  WriteDib(c, bpp, 2, out);
  // The AND mask: 1 where the background shows.
  const DWORD stride = DWORD((width + 31) / 32 * 4);
  for (int y = height - 1; y >= 0; --y) {
    std::vector<BYTE> row(stride, 0);
    for (int x = 0; x < width; ++x)
      if (!c.figure[size_t(y) * width + x]) row[x / 8] |= BYTE(0x80 >> (x % 8));
    out->insert(out->end(), row.begin(), row.end());
  }
  return true;
}

std::vector<BYTE> BusyAnimation() {
  // Twelve 32 x 32 frames, 24 bits, 100 ms each: a ring of twelve grey dots
  // with one blue dot moving clockwise; magenta corners stay transparent.
  constexpr int kFrames = 12, kSide = 32;
  constexpr DWORD kFrameBytes = kSide * kSide * 3;
  std::vector<BYTE> o;
  auto tag = [&](const char* t) { o.insert(o.end(), t, t + 4); };
  auto patch = [&](size_t at, DWORD v) { std::memcpy(&o[at], &v, 4); };
  tag("RIFF"), Put32(o, 0), tag("AVI ");
  tag("LIST"), Put32(o, 192), tag("hdrl");
  tag("avih"), Put32(o, 56);
  Put32(o, 100000), Put32(o, kFrameBytes * 10), Put32(o, 0), Put32(o, 0x10);  // AVIF_HASINDEX
  Put32(o, kFrames), Put32(o, 0), Put32(o, 1), Put32(o, kFrameBytes), Put32(o, kSide), Put32(o, kSide);
  for (int i = 0; i < 4; ++i) Put32(o, 0);
  tag("LIST"), Put32(o, 116), tag("strl");
  tag("strh"), Put32(o, 56), tag("vids"), Put32(o, 0), Put32(o, 0), Put16(o, 0), Put16(o, 0), Put32(o, 0);
  Put32(o, 100000), Put32(o, 1000000), Put32(o, 0), Put32(o, kFrames), Put32(o, kFrameBytes), Put32(o, DWORD(-1));
  Put32(o, 0), Put16(o, 0), Put16(o, 0), Put16(o, kSide), Put16(o, kSide);
  tag("strf"), Put32(o, 40);
  Put32(o, 40), Put32(o, kSide), Put32(o, kSide), Put16(o, 1), Put16(o, 24), Put32(o, 0), Put32(o, kFrameBytes);
  Put32(o, 0), Put32(o, 0), Put32(o, 0), Put32(o, 0);
  // The frames start on a 2 KB boundary, as capture tools lay them out.
  tag("JUNK");
  Put32(o, DWORD(2048 - o.size() - 4));
  o.resize(2048, 0);
  const size_t movi = o.size();
  tag("LIST"), Put32(o, 0), tag("movi");
  std::vector<DWORD> offsets;
  for (int f = 0; f < kFrames; ++f) {
    Canvas c(kSide, kSide, {255, 0, 255});
    c.Disc(16, 16, 15, {212, 208, 200});
    for (int d = 0; d < 12; ++d) {
      const double a = d * M_PI / 6;
      c.Disc(16 + 11 * std::sin(a), 16 - 11 * std::cos(a), 2.6, d == f ? kBlue : kGrey);
    }
    offsets.push_back(DWORD(o.size() - movi - 8));
    tag("00db"), Put32(o, kFrameBytes);
    std::vector<BYTE> dib;
    WriteDib(c, 24, 1, &dib);
    o.insert(o.end(), dib.begin() + 40, dib.end());
  }
  patch(movi + 4, DWORD(o.size() - movi - 8));
  tag("idx1"), Put32(o, kFrames * 16);
  for (DWORD at : offsets) tag("00db"), Put32(o, 0x10), Put32(o, at), Put32(o, kFrameBytes);  // AVIIF_KEYFRAME
  // Padded to whole 512-byte sectors.
  const size_t padded = (o.size() + 8 + 511) / 512 * 512;
  tag("JUNK"), Put32(o, DWORD(padded - o.size() - 4));
  o.resize(padded, 0);
  patch(4, DWORD(o.size() - 8));
  return o;
}

}  // namespace vrc

// The pictures: each recipe draws a plain picture of what it stands for (a
// sheet of paper with text lines and a turned corner, a staple, punch holes,
// a fold, ...; the pictograms of pictograms.cpp) on a canvas that also knows
// which pixels belong to the figure. Prefixes choose the form the drawing
// code expects:
//   cut:R    the figure on black (the image of a masked pair)
//   mask:R   the figure black on white (its mask)
//   strip:R  a vertical strip of square cells, each a variant of R
//   turn:R   the picture turned by 180 degrees (the upside-down labels)
// A recipe may end in ~N (its variant); the page label `number` also takes
// @TEXT, its number in a 3 x 5 pixel font. No other picture carries text.
// And one literal form, for patterns whose every pixel matters:
//   bits:H.H.H  rows of hexadecimal digits, most significant bit leftmost,
//            1 white and 0 black; the rows repeat down and across the size
// The canvas is then written as a DIB of the asked depth with a fixed palette.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "vrc/canvas.h"
#include "vrc/vrc.h"

namespace vrc {
namespace {

using namespace art;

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

// Punch holes along a strip (variant: 2, 3 or 4 holes), spread over its
// middle half as on the paper, so staples at the corners stay visible.
void Punch(Canvas& c, int variant) {
  const int holes = 2 + variant % 3;
  const bool vertical = c.h >= c.w;
  const int along = vertical ? c.h : c.w, across = vertical ? c.w : c.h;
  const double r = std::max(1.0, std::min(across, along / (holes * 2)) / 2.5);
  for (int i = 0; i < holes; ++i) {
    const double p = along * (0.25 + 0.5 * (i + 0.5) / holes);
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

// The plain backdrop of the paper preview: one even grey, so tiles meet
// without a seam and the white caption reads on it.
void Backdrop(Canvas& c, int) { c.Fill(0, 0, c.w, c.h, kGrey); }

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

// The owner mark of a favourite in a list: two people for a shared entry,
// one for a personal one.
void Person(Canvas& c, double cx, Rgb colour) {
  c.Disc(cx, c.h * 0.3, c.h * 0.15, colour);
  c.Disc(cx, c.h * 0.9, c.h * 0.27, colour);
}

void Owner(Canvas& c, int variant) {
  if (variant % 2) {
    Person(c, c.w / 2.0, kMaroon);
    return;
  }
  Person(c, c.w * 0.7, kBlue);
  Person(c, c.w * 0.3, kNavy);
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

// The three cells of a list's check marks: none (nothing drawn), an empty
// box, a ticked box.
void CheckCell(Canvas& c, int variant) {
  if (variant == 1 || variant == 2) Check(c, variant == 2 ? 1 : 0);
}

void Landscape(Canvas& c, int v) { Sheet(c, 0, c.h / 6, c.w, c.h * 2 / 3, v); }
void Portrait(Canvas& c, int v) { Sheet(c, c.w / 6, 0, c.w * 2 / 3, c.h, v); }
void Page(Canvas& c, int v) { Sheet(c, 0, 0, c.w, c.h, v); }
void Pages(Canvas& c, int v) {  // several pages, as a layout picture
  const int n = 1 + v % 4;
  for (int i = n - 1; i >= 0; --i) Sheet(c, i * c.w / 8, i * c.h / 8, c.w * 3 / 4, c.h * 3 / 4, v + i);
}

// ---- text: a 3 x 5 pixel font, one row of three bits per line ----

const BYTE* Glyph(char ch) {
  static const std::map<char, std::array<BYTE, 5>> font = {
      {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
      {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
      {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
      {'C', {7, 4, 4, 4, 7}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
      {'G', {7, 4, 5, 5, 7}}, {'H', {5, 5, 7, 5, 5}}, {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 7}},
      {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
      {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
      {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
      {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
      {'-', {0, 0, 7, 0, 0}}, {'+', {0, 2, 7, 2, 0}}, {'/', {1, 1, 2, 4, 4}}, {'.', {0, 0, 0, 0, 2}},
      {'?', {7, 1, 3, 0, 2}}, {' ', {0, 0, 0, 0, 0}}};
  auto it = font.find(ch);
  return it == font.end() ? font.at('?').data() : it->second.data();
}

int TextWidth(const std::string& text) { return text.empty() ? 0 : int(text.size()) * 4 - 1; }

void Text(Canvas& c, const std::string& text, int x, int y, Rgb colour) {
  for (char ch : text) {
    const BYTE* g = Glyph(ch);
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (g[row] & (4 >> col)) c.Put(x + col, y + row, colour);
    x += 4;
  }
}

// ---- the paper preview's pictures ----

// A blank sheet: white paper with a black frame and a grey shadow of four
// pixels right and below (the shadow insets of the sheet pictures).
void Paper(Canvas& c, int x0, int y0, int w, int h) {
  c.Fill(x0 + 4, y0 + 4, x0 + w, y0 + h, kGrey);
  c.Fill(x0, y0, x0 + w - 4, y0 + h - 4, kWhite);
  c.Frame(x0, y0, x0 + w - 4, y0 + h - 4, kBlack);
}

void BlankSheet(Canvas& c, int, const std::string&) { Paper(c, 0, 0, c.w, c.h); }

// A poster sheet: the paper cut into v x v tiles by dashed lines; variant
// 10 + v adds the glue margins beside each cut.
void Poster(Canvas& c, int v, const std::string&) {
  Paper(c, 0, 0, c.w, c.h);
  const int n = std::max(2, v % 10), pw = c.w - 4, ph = c.h - 4;
  for (int i = 1; i < n; ++i) {
    const int x = pw * i / n, y = ph * i / n;
    for (int k = 1; k < ph - 1; k += 4) c.Fill(x, k, x + 1, k + 2, kRed);
    for (int k = 1; k < pw - 1; k += 4) c.Fill(k, y, k + 2, y + 1, kRed);
    if (v >= 10) {
      c.Fill(x + 3, 1, x + 4, ph - 1, kLight);
      c.Fill(1, y + 3, pw - 1, y + 4, kLight);
    }
  }
}

// A bound book: the paper and, on the inset side, the edges of its pages
// (variant 0: 30 pixels at the right; 1: 30 below; 2: 10 right and 30 below).
void Book(Canvas& c, int v, const std::string&) {
  const int right = v == 1 ? 0 : v == 2 ? 10 : 30, below = v == 0 ? 0 : 30;
  const int pw = c.w - right, ph = c.h - below;
  for (int i = 0; i < std::max(right, below); i += 3) {
    if (right) c.Frame(std::min(i, right), std::min(i, below), pw + std::min(i, right), ph + std::min(i, below), kDark);
    else c.Frame(0, i, pw, ph + i, kDark);
  }
  c.Fill(0, 0, pw, ph, kWhite);
  c.Frame(0, 0, pw, ph, kBlack);
  c.Fill(right ? pw - 3 : 0, below ? ph - 3 : 0, pw, ph, kNavy);  // the glued spine
}

// The columns and rows of the cells of N-up code `nup` on a wide or a tall page.
void NupGrid(int nup, bool wide, int* cols, int* rows) {
  static const int kGrid[6][2] = {{1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {4, 4}};
  const int* g = kGrid[std::clamp(nup, 0, 5)];
  *cols = wide ? g[0] : g[1];
  *rows = wide ? g[1] : g[0];
}

// One small page of content: text lines and, in the colour set, a picture.
void MiniPage(Canvas& c, int x0, int y0, int x1, int y1, bool grey, int zoom, bool upsideDown) {
  c.Frame(x0, y0, x1, y1, kLight);
  int w = x1 - x0, h = y1 - y0;
  // Reduced content keeps to the upper left; enlarged content runs off the page.
  if (zoom == 2) w = w * 2 / 3, h = h * 2 / 3;
  const int line = std::max(1, h / 12), step = std::max(2, h / 7), inset = std::max(1, w / 8);
  const int width = zoom == 1 ? x1 - x0 - 1 - inset : w - 2 * inset;
  for (int k = 0, y = y0 + inset; y + line < y0 + h - 1; y += step, ++k) {
    const int yy = upsideDown ? y1 - (y - y0) - line : y;
    const int len = k == 0 ? width / 2 : width;
    const int xx = upsideDown ? x1 - inset - len : x0 + inset;
    c.Fill(xx, yy, xx + len, yy + line, k == 0 ? kBlack : kGrey);
  }
  const int s = std::max(2, std::min(w, h) / 4);
  const int px = upsideDown ? x0 + inset : x0 + inset + width - s, py = upsideDown ? y1 - inset - s : y0 + h - inset - s;
  if (px > x0 && py > y0) c.Fill(px, py, px + s, py + s, grey ? kDark : kRed);
}

// Page content: variant = 100 x grey + 10 x N-up code + zoom column; rows of
// two pages add 1000 x (1 + which half is upside down: 0 none, 1 first, 2 second).
void Content(Canvas& c, int v, const std::string&) {
  c.Fill(0, 0, c.w, c.h, kWhite);
  const bool grey = (v / 100) % 10 == 1;
  // turned: 0 no page, 1 the first, 2 the second.
  const int nup = (v / 10) % 10, zoom = v % 10, pages = v >= 1000 ? 2 : 1, turned = v / 1000 - 1;
  const bool wide = c.w > c.h;
  for (int p = 0; p < pages; ++p) {
    int x0 = 0, y0 = 0, x1 = c.w, y1 = c.h;
    if (pages == 2) {
      if (wide) x0 = p ? c.w / 2 + 1 : 0, x1 = p ? c.w : c.w / 2 - 1;
      else y0 = p ? c.h / 2 + 1 : 0, y1 = p ? c.h : c.h / 2 - 1;
    }
    int cols = 1, rows = 1;
    NupGrid(nup, x1 - x0 > y1 - y0, &cols, &rows);
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < cols; ++k)
        MiniPage(c, x0 + (x1 - x0) * k / cols, y0 + (y1 - y0) * r / rows, x0 + (x1 - x0) * (k + 1) / cols,
                 y0 + (y1 - y0) * (r + 1) / rows, grey, zoom, turned == p + 1);
  }
  if (pages == 2) {
    if (wide) c.Fill(c.w / 2, 0, c.w / 2 + 1, c.h, kDark);
    else c.Fill(0, c.h / 2, c.w, c.h / 2 + 1, kDark);
  }
}

// Where the printed image sits on its sheet, the sheet fed upwards (as the
// paper-direction arrow beside it shows): variant 0 at the top (leading)
// edge, 1 in the middle, 2 at the back edge. The image is a page of content
// less than half the sheet's height, so each place reads at a glance.
void PrintPosition(Canvas& c, int v, const std::string&) {
  Paper(c, 0, 0, c.w, c.h);
  const int pw = c.w - 4, ph = c.h - 4;  // the sheet inside its shadow
  const int inset = std::max(2, pw / 12), height = std::max(4, ph * 2 / 5);
  const int top = v % 3 == 0 ? 2 : v % 3 == 1 ? (ph - height) / 2 : ph - 2 - height;
  c.Fill(inset, top, pw - inset, top + height, kWhite);
  MiniPage(c, inset, top, pw - inset, top + height, false, 0, false);
  c.Frame(inset, top, pw - inset, top + height, kNavy);
}

// A page frame or the N-up grid lines, black on white (drawn with SRCAND):
// variant 0 the frame; 10 + n the grid of N-up code n; 20 + n the grid of
// two pages; 30 the frame of two pages.
void Frame(Canvas& c, int v, const std::string&) {
  c.Fill(0, 0, c.w, c.h, kWhite);
  if (c.w <= 2 || c.h <= 2) {  // the single line of 2up
    c.Fill(0, 0, c.w, c.h, kBlack);
    return;
  }
  if (v == 0 || v == 30) c.Frame(0, 0, c.w, c.h, kBlack);
  if (v == 30 || v >= 20) {
    if (c.w > c.h) c.Fill(c.w / 2, 0, c.w / 2 + 1, c.h, kBlack);
    else c.Fill(0, c.h / 2, c.w, c.h / 2 + 1, kBlack);
  }
  if (v < 10 || v == 30) return;
  const int nup = v % 10, pages = v >= 20 ? 2 : 1;
  for (int p = 0; p < pages; ++p) {
    int x0 = 0, y0 = 0, x1 = c.w, y1 = c.h;
    if (pages == 2) {
      if (c.w > c.h) x0 = p ? c.w / 2 : 0, x1 = p ? c.w : c.w / 2;
      else y0 = p ? c.h / 2 : 0, y1 = p ? c.h : c.h / 2;
    }
    int cols = 1, rows = 1;
    NupGrid(nup, x1 - x0 > y1 - y0, &cols, &rows);
    for (int k = 1; k < cols; ++k) c.Fill(x0 + (x1 - x0) * k / cols, y0, x0 + (x1 - x0) * k / cols + 1, y1, kBlack);
    for (int r = 1; r < rows; ++r) c.Fill(x0, y0 + (y1 - y0) * r / rows, x1, y0 + (y1 - y0) * r / rows + 1, kBlack);
  }
}

// The overlay form: a dashed outline, a letterhead block and the ruled
// fields of a form, on white (SRCAND) or cut.
void Overlay(Canvas& c, int, const std::string&) {
  for (int x = 2; x < c.w - 2; x += 4) c.Fill(x, 2, x + 2, 3, kTeal), c.Fill(x, c.h - 3, x + 2, c.h - 2, kTeal);
  for (int y = 2; y < c.h - 2; y += 4) c.Fill(2, y, 3, y + 2, kTeal), c.Fill(c.w - 3, y, c.w - 2, y + 2, kTeal);
  const int s = std::max(2, std::min(c.w, c.h) / 8);
  c.Fill(2 + s, 2 + s, 2 + 3 * s, 2 + 2 * s, kTeal);
  for (int y = c.h / 2; y + s < c.h - 2; y += s + 1) c.Fill(2 + s, y, c.w - 2 - s, y + 1, kTeal);
}

// A page-number label: a white box with the number.
void NumberLabel(Canvas& c, int, const std::string& text) {
  c.Fill(0, 0, c.w, c.h, kWhite);
  c.Frame(0, 0, c.w, c.h, kBlack);
  Text(c, text, (c.w - TextWidth(text)) / 2, (c.h - 5) / 2, kBlack);
}

// A hatched strip along the binding edge.
void Hatch(Canvas& c, int, const std::string&) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if ((x + y) % 4 < 2) c.Put(x, y, kNavy);
}

// A strip along an edge with staples: variant 0 one at its start (left or
// top end), 1 one at its end, 2 two near the ends, 3 two about the middle.
// Those at the ends stay clear of the punch holes of the same edge.
void StapleStrip(Canvas& c, int v, const std::string&) {
  const bool across = c.w > c.h;
  const int len = across ? c.w : c.h, thick = across ? c.h : c.w;
  auto staple = [&](int at) {
    // A wire of three pixels with its two legs, black so it shows on the paper.
    const int a = std::max(1, thick / 2 - 1), b = std::min(len - 1, at + 14);
    if (across) c.Fill(at, a - 1, b, a + 2, kBlack), c.Fill(at, a - 3, at + 2, a + 4, kBlack), c.Fill(b - 2, a - 3, b, a + 4, kBlack);
    else c.Fill(a - 1, at, a + 2, b, kBlack), c.Fill(a - 3, at, a + 4, at + 2, kBlack), c.Fill(a - 3, b - 2, a + 4, b, kBlack);
  };
  if (v == 0) staple(2);
  if (v == 1) staple(len - 16);
  if (v == 2) staple(len / 10), staple(len - len / 10 - 14);
  if (v == 3) staple(len / 2 - 22), staple(len / 2 + 8);
}

// The page-turn mark of duplex printing: a dashed turning line along the
// strip, a turned-over corner at its start and a curved arrow of the turn.
void TurnMark(Canvas& c, int v, const std::string&) {
  const Rgb ink = v % 2 ? kDark : kBlue;
  const bool across = c.w > c.h;
  if (across)
    for (int x = 0; x < c.w; x += 4) c.Fill(x, c.h / 2, x + 2, c.h / 2 + 1, ink);
  else
    for (int y = 0; y < c.h; y += 4) c.Fill(c.w / 2, y, c.w / 2 + 1, y + 2, ink);
  const int s = std::min(c.w, c.h) / 2;
  for (int i = 0; i < s; ++i) c.Fill(0, i, s - i, i + 1, ink);
  // The arrow: half a ring over the turning line, its head at the far end.
  const double r = std::min(c.w, c.h) / 3.0, cx = across ? c.w / 2.0 : c.w / 2.0, cy = across ? c.h / 2.0 : c.h / 2.0;
  for (int y = int(cy - r) - 1; y <= int(cy + r) + 1; ++y)
    for (int x = int(cx - r) - 1; x <= int(cx + r) + 1; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d <= r && d > r - 2 && (across ? y + 0.5 < cy : x + 0.5 > cx)) c.Put(x, y, ink);
    }
  if (across) c.Polygon({{int(cx + r) - 4, int(cy) - 1}, {int(cx + r) + 3, int(cy) - 1}, {int(cx + r) - 1, int(cy) + 3}}, ink, ink);
  else c.Polygon({{int(cx) - 1, int(cy + r) - 4}, {int(cx) - 1, int(cy + r) + 3}, {int(cx) + 3, int(cy + r) - 1}}, ink, ink);
}

// One opened booklet page on its half of the sheet: the cover's outline and
// the spine at the fold (variant 0: spine at the right; 1 left; 2 below; 3 above).
// Like the sheet pictures it leaves four pixels right and below for the
// sheet's shadow, so the cover ends at the fold and on the paper's edges.
void Spine(Canvas& c, int v, const std::string&) {
  const int w = c.w - 4, h = c.h - 4;
  c.Frame(0, 0, w, h, kNavy);
  if (v == 0) c.Fill(w - 4, 0, w, h, kNavy);
  if (v == 1) c.Fill(0, 0, 4, h, kNavy);
  if (v == 2) c.Fill(0, h - 4, w, h, kNavy);
  if (v == 3) c.Fill(0, 0, w, 4, kNavy);
}

// The fold line of a booklet, dark on white (drawn with SRCAND).
void FoldLine(Canvas& c, int, const std::string&) {
  c.Fill(0, 0, c.w, c.h, kWhite);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if ((c.w > c.h ? x : y) % 6 < 3) c.Put(x, y, kDark);
}

// The booklet badge: an open book turned by the sheet (variant = row b x 4
// + column c) and what finishes it below (staples, a fold, both).
void Badge(Canvas& c, int v, const std::string&) {
  c.Fill(0, 0, c.w, c.h, kWhite);
  c.Frame(0, 0, c.w, c.h, kBlack);
  const int b = v / 4, col = v % 4;
  const bool wide = b < 2, reversed = b % 2;
  if (wide) {
    c.Frame(4, 4, c.w / 2, 20, kNavy), c.Frame(c.w / 2, 4, c.w - 4, 20, kNavy);
    c.Fill(reversed ? c.w / 2 : 4, 4, reversed ? c.w - 4 : c.w / 2, 7, kNavy);
  } else {
    c.Frame(10, 3, c.w - 10, 12, kNavy), c.Frame(10, 12, c.w - 10, 21, kNavy);
    c.Fill(10, reversed ? 12 : 3, 13, reversed ? 21 : 12, kNavy);
  }
  // Below the book: a fold (a V of the folded sheet) and/or two staples.
  const int y = c.h - 11;
  if (col >= 2) {
    c.Line(c.w / 2 - 7, y, c.w / 2, y + 7, kBlack), c.Line(c.w / 2, y + 7, c.w / 2 + 7, y, kBlack);
    c.Line(c.w / 2 - 6, y, c.w / 2, y + 6, kBlack), c.Line(c.w / 2, y + 6, c.w / 2 + 6, y, kBlack);
  }
  if (col == 1 || col == 3) {
    const int x = col == 3 ? c.w - 10 : c.w / 2 - 3;
    c.Fill(x, y + 1, x + 6, y + 2, kDark), c.Fill(x, y + 5, x + 6, y + 6, kDark);
    c.Fill(x, y + 1, x + 1, y + 3, kDark), c.Fill(x + 5, y + 1, x + 6, y + 3, kDark);
    c.Fill(x, y + 4, x + 1, y + 6, kDark), c.Fill(x + 5, y + 4, x + 6, y + 6, kDark);
  }
  if (col == 0) c.Fill(c.w / 2 - 5, y + 3, c.w / 2 + 5, y + 4, kLight);
}

// The two-colour badge: black over the second colour (variant 0-6 in the
// order of nSelectTwoColors; 6 the user's own pair).
void TwoColour(Canvas& c, int v, const std::string&) {
  static const Rgb kSecond[7] = {kRed, kGreen, kBlue, {0, 255, 255}, {255, 0, 255}, kYellow, kLight};
  c.Fill(0, 0, c.w, c.h, kBlack);
  c.Fill(1, c.h / 2, c.w - 1, c.h - 1, kSecond[v % 7]);
  c.Frame(0, 0, c.w, c.h, kWhite);
  if (v % 7 == 6) {  // the user's own pair: the second colour any of three
    const int third = (c.w - 2) / 3;
    c.Fill(1, c.h / 2, 1 + third, c.h - 1, kRed);
    c.Fill(1 + third, c.h / 2, 1 + 2 * third, c.h - 1, kGreen);
    c.Fill(1 + 2 * third, c.h / 2, c.w - 1, c.h - 1, kBlue);
  }
}

// The binding margin picture (variant = landscape x 8 + edge x 2 + stretch;
// edge 0 left, 1 right, 2 top, 3 bottom): the sheet with a hatched strip
// along its binding edge, the page image moved away from the edge (Parallel,
// its far side running off the sheet) or shrunk into the rest of the sheet
// (Stretch, framed), and an arrow for the move.
void Binding(Canvas& c, int v, const std::string& text) {
  const bool landscape = v / 8 % 2, stretch = v % 2;
  const int edge = v / 2 % 4;
  const int sh = std::max(8, c.h - (landscape ? 4 : 2)), sw = landscape ? sh * 7 / 5 : sh * 5 / 7;
  const int x0 = 1, y0 = 1, x1 = x0 + sw, y1 = y0 + sh;
  c.Fill(x0, y0, x1, y1, kWhite);
  // The page image: text lines over the sheet's inside, moved or shrunk.
  const int m = std::max(3, std::min(sw, sh) / 5);  // the margin
  const bool across = edge < 2;                     // the move runs along x
  const int sign = edge == 0 || edge == 2 ? 1 : -1;
  int ix0 = x0 + 3, iy0 = y0 + 3, ix1 = x1 - 3, iy1 = y1 - 3;
  if (!stretch) {
    (across ? ix0 : iy0) += sign * m, (across ? ix1 : iy1) += sign * m;
  } else {
    // Shrunk to leave the margin free, proportions kept, centred across.
    if (sign > 0) (across ? ix0 : iy0) += m;
    else (across ? ix1 : iy1) -= m;
    const int along = across ? ix1 - ix0 : iy1 - iy0, full = across ? sw - 6 : sh - 6;
    const int other = across ? iy1 - iy0 : ix1 - ix0, kept = other * along / std::max(1, full);
    if (across) iy0 += (other - kept) / 2, iy1 = iy0 + kept;
    else ix0 += (other - kept) / 2, ix1 = ix0 + kept;
  }
  for (int y = iy0, line = 0; y + 1 < iy1; y += 3, ++line) {
    const int end = line % 4 == 3 ? (ix0 + ix1) / 2 : ix1;
    for (int x = std::max(ix0, x0 + 1); x < std::min(end, x1 - 1); ++x)
      if (y > y0 && y < y1 - 1) c.Put(x, y, kGrey);
  }
  if (stretch) c.Frame(ix0 - 1, iy0 - 1, ix1 + 1, iy1 + 1, kTeal);
  // The binding strip over the margin, then the sheet's frame.
  const int bx0 = edge == 1 ? x1 - m : x0, bx1 = edge == 0 ? x0 + m : x1;
  const int by0 = edge == 3 ? y1 - m : y0, by1 = edge == 2 ? y0 + m : y1;
  for (int y = by0; y < by1; ++y)
    for (int x = bx0; x < bx1; ++x)
      if ((x + y) % 4 < 2) c.Put(x, y, kNavy);
  c.Frame(x0, y0, x1, y1, kBlack);
  // The arrow of the move, away from the binding edge.
  const int ax = x1 + 12, ay = 9, dx = across ? sign : 0, dy = across ? 0 : sign;
  for (int i = -7; i <= 7; ++i) c.Put(ax + dx * i, ay + dy * i, kRed), c.Put(ax + dx * i + dy, ay + dy * i + dx, kRed);
  for (int k = 0; k < 4; ++k)
    for (int j = -k; j <= k + 1; ++j) c.Put(ax + dx * (7 - k) + dy * j, ay + dy * (7 - k) + dx * j, kRed);
  (void)text;
}

using Recipe = void (*)(Canvas&, int);
using TextRecipe = void (*)(Canvas&, int, const std::string&);
const std::map<std::string, TextRecipe>& TextRecipes() {
  static const std::map<std::string, TextRecipe> m = {
      {"paper", BlankSheet},     {"poster", Poster},     {"book", Book},   {"content", Content},
      {"frame", Frame},          {"overlay", Overlay},   {"number", NumberLabel}, {"hatch", Hatch},
      {"staples", StapleStrip},  {"turn", TurnMark},     {"spine", Spine}, {"foldline", FoldLine},
      {"badge", Badge},          {"twocolour", TwoColour},
      {"binding", Binding},      {"position", PrintPosition},
  };
  return m;
}

const std::map<std::string, Recipe>& Recipes() {
  static const std::map<std::string, Recipe> m = {
      {"sheet", Page},   {"portrait", Portrait}, {"landscape", Landscape}, {"pages", Pages},
      {"staple", Staple}, {"punch", Punch},      {"fold", Fold},           {"label", Label},
      {"arrow", Arrow},  {"swatch", Swatch},     {"checker", Checker},     {"backdrop", Backdrop},     {"tab", Tab},
      {"marker", Marker}, {"owner", Owner}, {"marker-right", [](Canvas& c, int) { Marker(c, 1); }}, {"bubble", Bubble},    {"bulb", Bulb},           {"check", Check}, {"checkcell", CheckCell},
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
  bool cut = false, strip = false, turned = false;
  *mask = false;
  if (recipe.rfind("bits:", 0) == 0) return DrawBits(recipe.substr(5), w, h, out);
  for (;;) {
    if (recipe.rfind("cut:", 0) == 0) cut = true, recipe.erase(0, 4);
    else if (recipe.rfind("mask:", 0) == 0) *mask = true, recipe.erase(0, 5);
    else if (recipe.rfind("strip:", 0) == 0) strip = true, recipe.erase(0, 6);
    else if (recipe.rfind("turn:", 0) == 0) turned = true, recipe.erase(0, 5);
    else break;
  }
  std::string text;
  if (const size_t at = recipe.find('@'); at != std::string::npos) text = recipe.substr(at + 1), recipe.erase(at);
  int variant = 0;
  if (const size_t at = recipe.find('~'); at != std::string::npos) {
    const std::string digits = recipe.substr(at + 1);
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    variant = std::stoi(digits);
    recipe.erase(at);
  }
  // Only a page label carries a text: its number. A picture is drawn, never
  // named by a caption.
  if (!text.empty() && recipe != "number") return false;
  const Rgb back = (cut || *mask) ? kBlack : Rgb{212, 208, 200};
  Canvas c(w, h, back);
  if (auto t = TextRecipes().find(recipe); t != TextRecipes().end()) {
    if (strip) return false;
    t->second(c, variant, text);
    if (turned) {
      std::reverse(c.px.begin(), c.px.end());
      std::reverse(c.figure.begin(), c.figure.end());
    }
    if (*mask)
      for (size_t i = 0; i < c.px.size(); ++i) c.px[i] = c.figure[i] ? kBlack : kWhite;
    *out = std::move(c);
    return true;
  }
  auto it = Recipes().find(recipe);
  const Recipe plain = it != Recipes().end() ? it->second : nullptr;
  {
    Canvas probe(1, 1, back);
    if ((!plain && !DrawPictogram(recipe, 0, probe)) || turned) return false;
  }
  auto draw = [&](Canvas& on, int v) {
    if (plain) plain(on, v);
    else DrawPictogram(recipe, v, on);
  };
  if (strip) {
    for (int cell = 0; cell * w < h; ++cell) {
      Canvas sq(w, w, back);
      draw(sq, cell);
      for (int y = 0; y < w && cell * w + y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (sq.figure[size_t(y) * w + x]) c.Put(x, cell * w + y, sq.px[size_t(y) * w + x]);
    }
  } else {
    draw(c, variant);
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
// A RIFF chunk or list id is four characters read as a little-endian DWORD.
void PutTag(std::vector<BYTE>& o, const char (&tag)[5]) {
  Put32(o, DWORD(BYTE(tag[0])) | DWORD(BYTE(tag[1])) << 8 | DWORD(BYTE(tag[2])) << 16 | DWORD(BYTE(tag[3])) << 24);
}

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
  auto tag = [&](const char (&t)[5]) { PutTag(o, t); };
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

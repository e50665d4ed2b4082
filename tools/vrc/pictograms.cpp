// Pictograms: the small pictures that stand for a setting (the settings icon
// grid under the preview, the favourite icons), drawn from simple shapes:
// sheets of paper, a printer, staples, folds, a padlock, a clock, a person.
// Each family takes its variant from the recipe (`output~2`); a variant that
// shares a mask with its siblings keeps their outline, so one mask fits all.
#include <array>
#include <functional>
#include <map>

#include "vrc/canvas.h"

namespace vrc::art {
namespace {

using Points = std::vector<std::pair<int, int>>;

// ---- shapes ----

// A sheet: white paper, a black edge and (with `lines`) grey text lines.
void Sheet(Canvas& c, int x0, int y0, int x1, int y1, bool lines = true, Rgb paper = kWhite) {
  c.Fill(x0, y0, x1, y1, paper);
  c.Frame(x0, y0, x1, y1, kBlack);
  if (!lines) return;
  for (int y = y0 + 3, k = 0; y + 2 < y1; y += 3, ++k) {
    const int end = k % 3 == 2 ? (x0 + x1) / 2 + 1 : x1 - 3;
    if (end > x0 + 3) c.Fill(x0 + 3, y, end, y + 1, kGrey);
  }
}

// A stack of `n` sheets, each behind the one before, up and to the right.
void Stack(Canvas& c, int x0, int y0, int x1, int y1, int n, bool lines = true) {
  for (int i = n - 1; i >= 0; --i) Sheet(c, x0 + 2 * i, y0 - 2 * i, x1 + 2 * i, y1 - 2 * i, lines && i == 0);
}

// The printer seen from the front: a scanner lid, the body with its output
// slot, a paper drawer and a status light; `sheet` adds a printed sheet
// coming out of the top.
void Printer(Canvas& c, int dx, int dy, bool sheet, Rgb body = kLight) {
  if (sheet) Sheet(c, dx + 9, dy + 2, dx + 23, dy + 14);
  c.Fill(dx + 3, dy + 11, dx + 29, dy + 16, kGrey);
  c.Frame(dx + 3, dy + 11, dx + 29, dy + 16, kBlack);
  c.Fill(dx + 2, dy + 15, dx + 30, dy + 32, body);
  c.Frame(dx + 2, dy + 15, dx + 30, dy + 32, kBlack);
  c.Fill(dx + 6, dy + 18, dx + 24, dy + 20, kBlack);
  c.Fill(dx + 4, dy + 24, dx + 28, dy + 25, kGrey);
  c.Fill(dx + 13, dy + 27, dx + 19, dy + 29, kDark);
  c.Fill(dx + 25, dy + 18, dx + 28, dy + 20, kLime);
}

void Padlock(Canvas& c, int x, int y) {
  c.Ring(x + 6, y + 6, 4.5, 1.8, kDark);
  c.Fill(x + 1, y + 6, x + 12, y + 15, kYellow);
  c.Frame(x + 1, y + 6, x + 12, y + 15, kBlack);
  c.Fill(x + 6, y + 9, x + 7, y + 12, kBlack);
}

void Clock(Canvas& c, double cx, double cy, double r) {
  c.Disc(cx, cy, r, kWhite);
  c.Ring(cx, cy, r, 1.5, kNavy);
  c.Line(int(cx), int(cy), int(cx), int(cy - r + 3), kBlack);
  c.Line(int(cx), int(cy), int(cx + r - 3), int(cy), kBlack);
}

void Tick(Canvas& c, int x, int y, Rgb ink = kGreen) {
  for (int t = 0; t < 2; ++t) c.Line(x, y + 3 + t, x + 2, y + 5 + t, ink), c.Line(x + 2, y + 5 + t, x + 7, y + t, ink);
}

void Folder(Canvas& c, int x, int y, int w, int h) {
  c.Fill(x, y, x + w / 2, y + 3, kOlive);
  c.Frame(x, y, x + w / 2, y + 3, kBlack);
  c.Fill(x, y + 2, x + w, y + h, kYellow);
  c.Frame(x, y + 2, x + w, y + h, kBlack);
}

// A pencil from its tip at (x, y) up to the right.
void Pencil(Canvas& c, int x, int y, int len) {
  for (int i = 2; i < len; ++i) {
    c.Put(x + i, y - i, kYellow), c.Put(x + i + 1, y - i, kYellow), c.Put(x + i, y - i - 1, kYellow);
    c.Put(x + i - 1, y - i - 1, kBlack), c.Put(x + i + 2, y - i, kBlack);
  }
  c.Put(x, y, kBlack), c.Put(x + 1, y - 1, kBlack), c.Put(x + 1, y, kBlack), c.Put(x, y - 1, kBlack);
  c.Fill(x + len - 1, y - len - 1, x + len + 2, y - len + 2, kRed);
}

void Person(Canvas& c, double cx, int y, Rgb coat) {
  c.Disc(cx, y + 4, 3.6, kOlive);
  c.Disc(cx, y + 4, 2.6, {255, 204, 153});
  for (int row = 0; row < 8; ++row) {
    const int half = std::min(6, 3 + row);
    c.Fill(int(cx) - half, y + 9 + row, int(cx) + half + 1, y + 10 + row, coat);
  }
}

// An arrow along x from x0 to x1 (pointing at x1) at row y.
void ArrowX(Canvas& c, int x0, int x1, int y, Rgb ink) {
  const int dir = x1 > x0 ? 1 : -1;
  c.Fill(std::min(x0, x1 - 3 * dir), y - 1, std::max(x0, x1 - 3 * dir) + 1, y + 1, ink);
  c.Polygon({{x1, y}, {x1 - 4 * dir, y - 4}, {x1 - 4 * dir, y + 3}}, ink, ink);
}

// The dashed outline of an overlay form over a sheet.
void FormMark(Canvas& c, int x0, int y0, int x1, int y1, Rgb ink) {
  for (int x = x0; x < x1; x += 3) c.Put(x, y0, ink), c.Put(x + 1, y0, ink), c.Put(x, y1 - 1, ink), c.Put(x + 1, y1 - 1, ink);
  for (int y = y0; y < y1; y += 3) c.Put(x0, y, ink), c.Put(x0, y + 1, ink), c.Put(x1 - 1, y, ink), c.Put(x1 - 1, y + 1, ink);
  c.Fill(x0 + 2, y0 + 2, x0 + 7, y0 + 5, ink);  // the form's logo
}

// The diagonal band of a watermark across a sheet.
void WatermarkBand(Canvas& c, int x0, int y0, int x1, int y1, Rgb ink) {
  for (int y = y0 + 2; y < y1 - 2; ++y)
    for (int x = x0 + 2; x < x1 - 2; ++x) {
      const int d = (x - x0) + (y - y0) * (x1 - x0) / (y1 - y0) - (x1 - x0);
      if (d >= -2 && d <= 1) c.Put(x, y, ink);
    }
}

// ---- the settings icon grid (39 x 34) ----

// Output method: 0 the printer, 1 print, 2 secure print (padlock), 3 the proof
// mark drawn over the printer, 4 hold (clock), 5 the second printer of tandem
// output (drawn first, behind), 6 the store mark drawn over the printer,
// 7 store and print, 8 creating an overlay form.
void Output(Canvas& c, int v) {
  switch (v) {
    case 0: Printer(c, 0, 0, false); break;
    case 1: Printer(c, 0, 0, true); break;
    case 2: Printer(c, 0, 0, false), Padlock(c, 25, 1); break;
    case 3:
      Sheet(c, 26, 1, 37, 14, false);
      Tick(c, 28, 4);
      break;
    case 4: Printer(c, 0, 0, false), Clock(c, 31, 7, 6.5); break;
    case 5: c.Fill(12, 6, 37, 22, kGrey), c.Frame(12, 6, 37, 22, kBlack), c.Fill(31, 9, 35, 11, kLime); break;
    case 6: Folder(c, 25, 2, 13, 11); break;
    case 7: Printer(c, 0, 0, true), Folder(c, 25, 2, 13, 11); break;
    default:
      Sheet(c, 5, 3, 27, 31, false);
      FormMark(c, 8, 6, 24, 28, kTeal);
      Pencil(c, 20, 27, 13);
      break;
  }
}

// Image shift: the page image in the middle (0) or moved right, with the
// arrow of the move (1).
void Shift(Canvas& c, int v) {
  Sheet(c, 8, 2, 31, 32, false);
  const int dx = v ? 5 : 0;
  c.Fill(12 + dx, 7, 27 + dx - (v ? 3 : 0), 20, kLight);
  c.Frame(12 + dx, 7, 27 + dx - (v ? 3 : 0), 20, kNavy);
  for (int y = 23; y < 30; y += 3) c.Fill(12 + dx, y, 27 + dx - (v ? 3 : 0), y + 1, kGrey);
  if (v) ArrowX(c, 9, 17, 13, kBlue);
}

// Chapters: a stack of pages (0); with a chapter page marked by a tab (1).
void Chapter(Canvas& c, int v) {
  Stack(c, 6, 9, 27, 32, 3);
  if (v) {
    c.Fill(31, 10, 36, 16, kBlue), c.Frame(31, 10, 36, 16, kBlack);
    c.Fill(31, 19, 36, 25, kBlue), c.Frame(31, 19, 36, 25, kBlack);
  }
}

// Divided output: one stack (0); two stacks offset from each other (1).
void Divide(Canvas& c, int v) {
  if (!v) {
    Stack(c, 10, 10, 28, 32, 4);
    return;
  }
  Stack(c, 2, 12, 17, 32, 3);
  Stack(c, 19, 8, 34, 28, 3);
}

// The side view of a folded sheet: the path of the paper.
void FoldPath(Canvas& c, const Points& p, Rgb ink) {
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    c.Line(p[i].first, p[i].second, p[i + 1].first, p[i + 1].second, ink);
    c.Line(p[i].first + 1, p[i].second, p[i + 1].first + 1, p[i + 1].second, ink);
  }
}

// Folding: 0 a flat sheet, 1 a saddle-stitched booklet, 2 the same trimmed,
// 10 + k the fold of folding mode k (side views of the paper's path).
void Folding(Canvas& c, int v) {
  if (v < 10) {
    Sheet(c, 4, 4, 35, 30, v == 0);
    if (v >= 1) {
      c.Fill(19, 4, 20, 30, kNavy);
      c.Fill(18, 9, 21, 13, kDark), c.Fill(18, 21, 21, 25, kDark);  // the staples on the fold
    }
    if (v == 2) {
      for (int y = 2; y < 32; y += 3) c.Fill(33, y, 35, y + 2, kRed);  // the trimmed edge
    }
    return;
  }
  static const Points kPaths[] = {
      {{4, 28}, {19, 6}, {34, 28}},                           // 10: half fold
      {{4, 10}, {34, 10}, {34, 26}, {4, 26}},                 // 11: half fold, printing inside
      {{6, 8}, {34, 8}, {34, 24}, {8, 24}, {8, 12}},          // 12: letter fold in
      {{4, 8}, {34, 8}, {4, 18}, {34, 28}},                   // 13: Z fold
      {{8, 8}, {30, 8}, {30, 26}, {8, 26}, {8, 14}, {22, 14}},  // 14: tri-fold
      {{4, 26}, {12, 8}, {26, 8}, {34, 26}},                  // 15: gate fold
      {{4, 8}, {34, 8}, {34, 18}, {4, 18}, {4, 28}, {34, 28}},  // 16: double parallel
      {{4, 6}, {14, 28}, {24, 6}, {34, 28}},                  // 17: accordion
      {{4, 28}, {4, 8}, {34, 8}, {34, 28}},                   // 18: open gate
      {{4, 18}, {12, 8}, {19, 18}, {26, 8}, {34, 18}},        // 19: double gate
      {{4, 10}, {34, 10}, {34, 22}, {14, 22}},                // 20: half Z fold
      {{10, 8}, {34, 8}, {34, 26}, {4, 26}},                  // 21: letter fold out
      {{4, 28}, {19, 8}, {34, 28}, {4, 28}},                  // 22: cross fold
      {{4, 8}, {34, 8}, {34, 28}, {4, 28}, {4, 14}},          // 23: saddle fold
      {{4, 8}, {34, 8}, {34, 28}, {4, 28}, {4, 14}},          // 24: saddle fold, trimmed
  };
  const int k = std::clamp(v - 10, 0, int(std::size(kPaths)) - 1);
  c.Fill(2, 2, 37, 32, kWhite);  // a white card: the path reads on it and the mask is whole
  c.Frame(2, 2, 37, 32, kLight);
  FoldPath(c, kPaths[k], kNavy);
  if (k == 14)
    for (int y = 4; y < 31; y += 3) c.Fill(35, y, 36, y + 2, kRed);
}

// Covers: 0 / 1 the back cover blank / printed (behind), 2 the body alone,
// 3 the body between covers, 4 / 5 the front cover blank / printed (in front).
void Cover(Canvas& c, int v) {
  const Rgb cover{0, 255, 255};
  switch (v) {
    case 0:
    case 1: Sheet(c, 18, 4, 36, 29, v == 1, cover); break;
    case 2: Stack(c, 10, 8, 28, 32, 3); break;
    case 3: Sheet(c, 11, 6, 29, 31, true); break;
    default: Sheet(c, 3, 8, 21, 33, v == 5, cover); break;
  }
}

// Separator sheets: 0 sets without separators, 1 a sheet before the job, 2 before each
// copy, 3 after each copy, 4 any other placement.
void Separator(Canvas& c, int v) {
  const Rgb slip = kYellow;
  auto set = [&](int x, int y, bool before, bool after) {
    if (after) Sheet(c, x + 4, y - 4, x + 17, y + 16, false, slip);
    Stack(c, x, y, x + 13, y + 20, 2);
    if (before) Sheet(c, x - 2, y + 2, x + 11, y + 22, false, slip);
  };
  switch (v) {
    case 0: set(4, 10, false, false), set(21, 10, false, false); break;
    case 1: Stack(c, 12, 10, 30, 32, 3), Sheet(c, 7, 13, 25, 33, false, slip); break;
    case 2: set(4, 10, true, false), set(21, 10, true, false); break;
    case 3: set(4, 10, false, true), set(21, 10, false, true); break;
    default: set(12, 10, true, true); break;
  }
}

// Transparencies with interleaved sheets; one mask for the three: 0 the film
// alone, 1 a blank sheet between films, 2 a printed one. The unused part of
// the shared outline is white like the grid.
void Ohp(Canvas& c, int v) {
  c.Fill(15, 9, 35, 32, kWhite);
  if (v) Sheet(c, 15, 9, 35, 32, v == 2);
  const Rgb film{0, 255, 255};
  c.Fill(4, 2, 24, 25, film);
  c.Frame(4, 2, 24, 25, kTeal);
  c.Fill(6, 4, 22, 6, kWhite);
  c.Fill(7, 9, 20, 10, kTeal), c.Fill(7, 13, 17, 14, kTeal);
}

// Watermark, one mask for the three: 0 a plain page, 1 a watermark over the
// text, 2 a watermark behind it.
void Watermark(Canvas& c, int v) {
  c.Fill(7, 2, 32, 32, kWhite);
  c.Frame(7, 2, 32, 32, kBlack);
  if (v == 2) WatermarkBand(c, 7, 2, 32, 32, kLight);
  for (int y = 6; y < 29; y += 3) c.Fill(10, y, y % 9 == 0 ? 20 : 29, y + 1, kGrey);
  if (v == 1) WatermarkBand(c, 7, 2, 32, 32, kBlue);
}

// Overlay cell: variant = 3 x (watermark shown) + state (0 none, 1 an
// overlay form printed, 2 a form being created).
void Overlay(Canvas& c, int v) {
  const bool wmk = v >= 3;
  const int state = v % 3;
  Sheet(c, 7, 2, 32, 32, true);
  if (wmk) WatermarkBand(c, 7, 2, 32, 32, kBlue);
  if (state) FormMark(c, 9, 4, 30, 30, kTeal);
  if (state == 2) Pencil(c, 23, 30, 12);
}

// Copy protection: 0 a page with a pale stamp (off), 1 a stamp on it, 2 a hidden pattern that
// shows on copies.
void Protect(Canvas& c, int v) {
  Sheet(c, 7, 2, 32, 32, v != 2);
  if (v <= 1) {  // the stamp, pale while copy protection is off
    c.Ring(24, 22, 6.5, 2, v ? kRed : kLight);
    c.Fill(21, 21, 28, 23, v ? kRed : kLight);
  }
  if (v == 2) {
    for (int y = 4; y < 30; y += 2)
      for (int x = 9 + (y / 2) % 2; x < 30; x += 2) c.Put(x, y, kGrey);
    Padlock(c, 13, 10);
  }
}

// The kinds of copy protection in their list (32 x 32 cells): 0 copy guard
// (a shield over the page), 1 password copy (a padlock), 2 copy protect (a
// hidden pattern), 3 repeatable stamp (stamps across the page); 4-7 the same
// kinds not available: pale, with a warning corner.
void ProtectKind(Canvas& c, int v) {
  const int kind = v % 4;
  const bool unavailable = v >= 4;
  const Rgb ink = unavailable ? kLight : kBlue, red = unavailable ? kLight : kRed;
  Sheet(c, 5, 2, 27, 30, kind != 2, kWhite);
  if (kind == 0) c.Polygon({{16, 8}, {24, 11}, {23, 20}, {16, 26}, {9, 20}, {8, 11}}, ink, unavailable ? kGrey : kNavy);
  if (kind == 1) {
    if (unavailable) c.Fill(12, 14, 23, 23, kLight), c.Frame(12, 14, 23, 23, kGrey);
    else Padlock(c, 11, 8);
  }
  if (kind == 2)
    for (int y = 4; y < 29; y += 2)
      for (int x = 7 + (y / 2) % 2; x < 26; x += 2) c.Put(x, y, unavailable ? kLight : kGrey);
  if (kind == 3)
    for (int i = 0; i < 3; ++i) c.Ring(11 + 5 * i, 9 + 8 * i, 3.5, 1.2, red);
  if (unavailable) {
    c.Polygon({{24, 18}, {31, 31}, {17, 31}}, kYellow, kBlack);
    c.Fill(24, 22, 25, 27, kBlack);
    c.Fill(24, 28, 25, 30, kBlack);
  }
}

// Colour matching: the three colour circles, or three greys, with the mark of
// the matching kind (variant = the row: 0 any other, 1-9 nColorMatch).
void ColourCell(Canvas& c, int v, bool grey) {
  const Rgb a = grey ? kBlack : kRed, b = grey ? kGrey : kLime, d = grey ? kLight : kBlue;
  c.Disc(12, 11, 7.5, a);
  c.Disc(22, 11, 7.5, b);
  c.Disc(17, 20, 7.5, d);
  c.Ring(12, 11, 7.5, 1, kBlack), c.Ring(22, 11, 7.5, 1, kBlack), c.Ring(17, 20, 7.5, 1, kBlack);
  const int m = std::clamp(v, 0, 9);
  if (m == 0) return;
  // The kind's mark in the lower right corner, on a small white tile.
  c.Fill(26, 20, 38, 33, kWhite);
  c.Frame(26, 20, 38, 33, kBlack);
  switch (m) {
    case 1: c.Polygon({{28, 31}, {31, 24}, {34, 31}}, kDark, kDark); break;                 // automatic
    case 2: c.Polygon({{27, 31}, {31, 25}, {33, 28}, {34, 26}, {37, 31}}, kGreen, kGreen); break;  // photo
    case 3: c.Fill(28, 27, 30, 31, kNavy), c.Fill(31, 24, 33, 31, kNavy), c.Fill(34, 22, 36, 31, kNavy); break;
    case 4: for (int y = 23; y < 32; y += 3) c.Fill(28, y, 36, y + 1, kBlack); break;       // text
    case 5: c.Line(28, 31, 36, 22, kBlack), c.Line(28, 22, 36, 31, kGrey); break;          // lines
    case 6: c.Disc(32, 26.5, 4.5, kNavy), c.Fill(32, 22, 37, 27, kYellow); break;        // presentation
    case 7: c.Fill(28, 25, 36, 26, kBlack), c.Fill(30, 23, 32, 28, kDark); break;          // profile
    case 8: c.Fill(28, 22, 31, 31, kRed), c.Fill(31, 22, 34, 31, kLime), c.Fill(34, 22, 37, 31, kBlue); break;
    default: c.Line(28, 31, 36, 22, kRed), c.Line(29, 31, 37, 22, kRed); break;            // none
  }
  if (grey && m == 8) c.Fill(28, 22, 31, 31, kBlack), c.Fill(31, 22, 34, 31, kGrey), c.Fill(34, 22, 37, 31, kLight);
  if (grey && m == 9) c.Line(28, 31, 36, 22, kBlack), c.Line(29, 31, 37, 22, kBlack);
  if (grey && m == 2) c.Polygon({{27, 31}, {31, 25}, {33, 28}, {34, 26}, {37, 31}}, kGrey, kDark);
}
void Colour(Canvas& c, int v) { ColourCell(c, v, false); }
void Grey(Canvas& c, int v) { ColourCell(c, v, true); }

// User authentication: a person, off (0, greyed) or with a key (1).
void Auth(Canvas& c, int v) {
  Person(c, 15, 6, v ? kNavy : kGrey);
  if (!v) return;
  c.Ring(28, 18, 4, 1.8, kOlive);
  c.Fill(28, 21, 30, 32, kOlive);
  c.Fill(30, 27, 33, 29, kOlive), c.Fill(30, 30, 32, 32, kOlive);
}

// Account tracking: a ledger, off (0) or counted (1, with a tick).
void Account(Canvas& c, int v) {
  c.Fill(6, 3, 28, 32, v ? kNavy : kGrey);
  c.Frame(6, 3, 28, 32, kBlack);
  c.Fill(9, 3, 28, 29, kWhite);
  c.Frame(9, 3, 28, 29, kBlack);
  for (int y = 7; y < 27; y += 4) c.Fill(12, y, 25, y + 1, kLight), c.Fill(21, y - 1, 25, y + 1, kGrey);
  if (v) Tick(c, 27, 21, kGreen);
}

// Date, time and page number: 0 a plain page, 1 with a page number, 2 with
// the date and time, 3 with both.
void DateTime(Canvas& c, int v) {
  Sheet(c, 7, 2, 32, 32, true);
  if (v & 1) {
    c.Fill(15, 26, 24, 31, kWhite);
    c.Frame(15, 26, 24, 31, kNavy);
    c.Fill(19, 27, 20, 30, kNavy);  // the page number
  }
  if (v & 2) Clock(c, 26, 8, 6.5);
  if (v == 0) c.Ring(26, 8, 6.5, 1.5, kLight);  // the place of the date, pale while off
}

// Header and footer: 0 none, 1 a footer, 2 a header, 3 both; the bands that
// do not print are pale.
void HeadFoot(Canvas& c, int v) {
  Sheet(c, 7, 2, 32, 32, false);
  for (int y = 10; y < 25; y += 3) c.Fill(10, y, 29, y + 1, kGrey);
  c.Fill(9, 4, 30, 7, v & 2 ? kBlue : kLight);
  c.Fill(9, 27, 30, 30, v & 1 ? kBlue : kLight);
}

// The fold pictures of the folding list (32 x 32 at the top of a 32 x 128
// strip): the grid's fold of the same variant, scaled down.
void FoldCell(Canvas& c, int v) {
  Canvas big(39, 34, c.back);
  Folding(big, v);
  const int side = std::min(c.w, 32);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const size_t at = size_t(y * 34 / side) * 39 + size_t(x * 39 / side);
      if (big.figure[at]) c.Put(x, y, big.px[at]);
    }
}

// ---- the quality samples (a page of the kind of document a colour
// matching suits; 144 x 135) ----

// Variant = kind + 10 for the grey set. Kinds: 0 a mixed document, 1 a
// presentation, 2 a page layout of columns, 3 a photograph, 4 business
// graphics, 5 text, 6 a web page, 8 a technical drawing, 9 colour bars.
void Sample(Canvas& c, int v) {
  const bool grey = v >= 10;
  const int kind = v % 10;
  auto ink = [&](Rgb colour) {
    if (!grey) return colour;
    const BYTE y = BYTE((30 * colour.r + 59 * colour.g + 11 * colour.b) / 100);
    return Rgb{y, y, y};
  };
  const int x0 = 30, y0 = 8, x1 = 110, y1 = 124;  // the page, portrait
  c.Fill(x0 + 5, y0 + 5, x1 + 5, y1 + 5, kGrey);  // its shadow
  c.Fill(x0, y0, x1, y1, kWhite);
  c.Frame(x0, y0, x1, y1, kBlack);
  auto lines = [&](int l, int t, int r, int b, int step) {
    for (int y = t, k = 0; y + 1 < b; y += step, ++k) c.Fill(l, y, k % 4 == 3 ? (l + r) / 2 : r, y + 2, kGrey);
  };
  switch (kind) {
    case 1:  // presentation: a title band and a bar chart
      c.Fill(x0 + 6, y0 + 6, x1 - 6, y0 + 20, ink(kNavy));
      c.Fill(x0 + 10, y0 + 11, x0 + 50, y0 + 15, kWhite);
      for (int i = 0; i < 5; ++i) {
        static const Rgb kBars[5] = {kRed, kBlue, kGreen, kYellow, kPurple};
        const int h = 18 + (i * 37) % 50;
        c.Fill(x0 + 12 + i * 12, y1 - 14 - h, x0 + 21 + i * 12, y1 - 14, ink(kBars[i]));
      }
      c.Fill(x0 + 8, y1 - 14, x1 - 8, y1 - 13, kBlack);
      break;
    case 2:  // page layout: a heading, two columns and a picture
      c.Fill(x0 + 6, y0 + 6, x1 - 6, y0 + 14, kBlack);
      lines(x0 + 6, y0 + 20, (x0 + x1) / 2 - 3, y1 - 6, 5);
      c.Fill((x0 + x1) / 2 + 3, y0 + 20, x1 - 6, y0 + 56, ink(kTeal));
      c.Disc((x0 + x1) / 2 + 22, y0 + 34, 8, ink(kYellow));
      lines((x0 + x1) / 2 + 3, y0 + 62, x1 - 6, y1 - 6, 5);
      break;
    case 3:  // photograph: sky, sun, hills
      c.Fill(x0 + 6, y0 + 6, x1 - 6, y1 - 6, ink({120, 190, 255}));
      c.Disc(x1 - 24, y0 + 26, 10, ink({255, 220, 0}));
      for (int x = x0 + 6; x < x1 - 6; ++x) {
        const int hill = int(18 * std::sin((x - x0) / 11.0) + 22 * std::sin((x - x0) / 29.0));
        c.Fill(x, y1 - 50 - hill / 2, x + 1, y1 - 6, ink({40, 140, 40}));
      }
      break;
    case 4:  // business graphics: a pie chart and its legend
      for (int y = -28; y <= 28; ++y)
        for (int x = -28; x <= 28; ++x) {
          if (x * x + y * y > 28 * 28) continue;
          const double a = std::atan2(y, x);
          const Rgb part = a < -1.2 ? kRed : a < 0.9 ? kBlue : a < 2.2 ? kYellow : kGreen;
          c.Put((x0 + x1) / 2 + x, y0 + 42 + y, ink(part));
        }
      for (int i = 0; i < 4; ++i) {
        static const Rgb kKey[4] = {kRed, kBlue, kYellow, kGreen};
        c.Fill(x0 + 12, y0 + 82 + 8 * i, x0 + 18, y0 + 88 + 8 * i, ink(kKey[i]));
        c.Fill(x0 + 22, y0 + 84 + 8 * i, x1 - 20, y0 + 86 + 8 * i, kGrey);
      }
      break;
    case 5:  // text
      c.Fill(x0 + 8, y0 + 8, x0 + 50, y0 + 12, kBlack);
      lines(x0 + 8, y0 + 18, x1 - 8, y1 - 8, 5);
      break;
    case 6:  // web page: a header bar, a menu, blocks and links
      c.Fill(x0 + 1, y0 + 1, x1 - 1, y0 + 14, ink({0, 102, 204}));
      c.Fill(x0 + 1, y0 + 14, x0 + 22, y1 - 1, ink({230, 230, 230}));
      for (int y = y0 + 20; y < y1 - 10; y += 8) c.Fill(x0 + 4, y, x0 + 18, y + 2, ink(kBlue));
      c.Fill(x0 + 28, y0 + 20, x1 - 6, y0 + 50, ink({255, 160, 60}));
      lines(x0 + 28, y0 + 56, x1 - 6, y1 - 6, 5);
      break;
    case 8:  // technical drawing: a part with centre lines and dimensions
      c.Frame(x0 + 20, y0 + 30, x1 - 20, y1 - 40, ink(kNavy));
      c.Ring((x0 + x1) / 2.0, (y0 + 30 + y1 - 40) / 2.0, 12, 1.2, ink(kNavy));
      for (int x = x0 + 12; x < x1 - 12; x += 6) c.Fill(x, (y0 + y1 - 10) / 2, x + 3, (y0 + y1 - 10) / 2 + 1, ink(kRed));
      c.Fill(x0 + 20, y1 - 30, x1 - 20, y1 - 29, kBlack);
      c.Fill(x0 + 20, y1 - 33, x0 + 21, y1 - 26, kBlack), c.Fill(x1 - 21, y1 - 33, x1 - 20, y1 - 26, kBlack);
      c.Frame(x1 - 40, y1 - 20, x1 - 6, y1 - 6, kBlack);  // the title block
      break;
    case 9:  // colour bars
      for (int i = 0; i < 6; ++i) {
        static const Rgb kBars[6] = {{0, 255, 255}, {255, 0, 255}, {255, 255, 0}, kRed, kGreen, kBlue};
        c.Fill(x0 + 8 + i * 11, y0 + 10, x0 + 18 + i * 11, y0 + 60, ink(kBars[i]));
      }
      for (int i = 0; i < 8; ++i) {
        const BYTE g = BYTE(255 - i * 36);
        c.Fill(x0 + 8 + i * 8, y0 + 70, x0 + 16 + i * 8, y0 + 90, {g, g, g});
      }
      break;
    default:  // a mixed document: heading, text, a chart and a photo
      c.Fill(x0 + 8, y0 + 8, x0 + 56, y0 + 13, kBlack);
      lines(x0 + 8, y0 + 18, x1 - 8, y0 + 50, 5);
      c.Fill(x0 + 8, y0 + 56, x0 + 38, y0 + 86, ink({120, 190, 255}));
      c.Disc(x0 + 30, y0 + 64, 4, ink(kYellow));
      c.Fill(x0 + 8, y0 + 76, x0 + 38, y0 + 86, ink(kGreen));
      for (int i = 0; i < 3; ++i) c.Fill(x0 + 46 + 9 * i, y0 + 86 - 10 * (i + 1), x0 + 53 + 9 * i, y0 + 86, ink(i ? kBlue : kRed));
      lines(x0 + 8, y0 + 92, x1 - 8, y1 - 8, 5);
      break;
  }
}

// ---- the favourite icons (16 x 16 cells of a strip) ----

// A small page.
void SmallPage(Canvas& c, int x0, int y0, int x1, int y1) {
  c.Fill(x0, y0, x1, y1, kWhite);
  c.Frame(x0, y0, x1, y1, kBlack);
}

// Icon n of the strip: 0-2 documents, 3-5 punched, 6-7 stapled, 8-31 a page
// set of one kind in one of eight colours, 32-43 staples at the twelve
// positions, 44-55 punch holes along the four edges, 56-79 folders, stars and
// flags in eight colours.
void Favourite(Canvas& c, int n) {
  static const Rgb kTints[8] = {kBlue, kRed, kGreen, kOlive, kTeal, kPurple, kMaroon, kNavy};
  const Rgb tint = kTints[n % 8];
  if (n < 3) {
    SmallPage(c, 3, 1, 13, 15);
    for (int y = 4; y < 13; y += 2) c.Fill(5, y, n == 1 && y > 8 ? 8 : 11, y + 1, n == 2 ? kBlue : kGrey);
    return;
  }
  if (n < 6 || (n >= 44 && n < 56)) {  // punched
    SmallPage(c, 3, 1, 14, 15);
    const int edge = n < 6 ? 0 : (n - 44) / 3, holes = n < 6 ? n - 1 : 2 + (n - 44) % 3;
    for (int i = 0; i < holes; ++i) {
      const int along = 3 + (i * 9) / std::max(1, holes - 1);
      if (edge == 0) c.Fill(5, along, 7, along + 2, kBlack);
      if (edge == 1) c.Fill(10, along, 12, along + 2, kBlack);
      if (edge == 2) c.Fill(4 + along * 7 / 10, 3, 6 + along * 7 / 10, 5, kBlack);
      if (edge == 3) c.Fill(4 + along * 7 / 10, 11, 6 + along * 7 / 10, 13, kBlack);
    }
    return;
  }
  if (n < 8 || (n >= 32 && n < 44)) {  // stapled
    SmallPage(c, 5, 1, 15, 13), SmallPage(c, 2, 3, 12, 15);
    const int pos = n < 8 ? n - 6 : n - 32;
    auto staple = [&](int x, int y, bool across) {
      if (across) c.Fill(x, y, x + 4, y + 1, kDark);
      else c.Fill(x, y, x + 1, y + 4, kDark);
    };
    switch (pos % 12) {
      case 0: staple(3, 5, true); break;
      case 1: staple(7, 5, true); break;
      case 2: staple(4, 5, false), staple(4, 10, false); break;
      case 3: staple(9, 5, false), staple(9, 10, false); break;
      case 4: staple(3, 4, true), staple(7, 4, true); break;
      case 5: staple(3, 13, true), staple(7, 13, true); break;
      case 6: staple(3, 12, true); break;
      case 7: staple(7, 12, true); break;
      case 8: staple(6, 5, false), staple(6, 10, false); break;
      case 9: c.Line(3, 6, 6, 4, kDark); break;
      case 10: c.Line(8, 4, 10, 6, kDark); break;
      default: staple(4, 7, false); break;
    }
    return;
  }
  const int kind = n < 32 ? (n - 8) / 8 : (n - 56) / 8;
  if (n < 32) {  // a page set in a colour: one page, two pages, an open booklet
    if (kind == 0) SmallPage(c, 3, 1, 13, 15), c.Fill(5, 3, 11, 6, tint);
    if (kind == 1) SmallPage(c, 6, 1, 15, 12), SmallPage(c, 1, 4, 10, 15), c.Fill(3, 6, 8, 9, tint);
    if (kind == 2) {
      c.Polygon({{1, 3}, {8, 5}, {15, 3}, {15, 14}, {8, 15}, {1, 14}}, kWhite, kBlack);
      c.Line(8, 5, 8, 15, tint), c.Fill(3, 7, 7, 8, tint), c.Fill(10, 7, 14, 8, tint);
    }
    return;
  }
  if (kind == 0) Folder(c, 1, 3, 14, 11), c.Fill(3, 7, 13, 9, tint);
  if (kind == 1)
    c.Polygon({{8, 1}, {10, 6}, {15, 6}, {11, 9}, {13, 15}, {8, 11}, {3, 15}, {5, 9}, {1, 6}, {6, 6}}, tint, kBlack);
  if (kind == 2) {
    c.Fill(3, 1, 5, 15, kDark);
    c.Polygon({{5, 2}, {14, 4}, {5, 8}}, tint, kBlack);
  }
}

using Draw = void (*)(Canvas&, int);
const std::map<std::string, Draw>& Families() {
  static const std::map<std::string, Draw> m = {
      {"output", Output},     {"shift", Shift},       {"chapter", Chapter}, {"divide", Divide},
      {"folding", Folding},   {"cover", Cover},       {"separator", Separator}, {"ohp", Ohp},
      {"watermark", Watermark}, {"overlaycell", Overlay}, {"protect", Protect}, {"protectkind", ProtectKind}, {"colour", Colour},
      {"grey", Grey},         {"auth", Auth},         {"account", Account}, {"datetime", DateTime},
      {"headfoot", HeadFoot}, {"favourite", Favourite}, {"sample", Sample},
      {"foldcell", FoldCell},
  };
  return m;
}

}  // namespace

bool DrawPictogram(const std::string& name, int variant, Canvas& c) {
  auto it = Families().find(name);
  if (it == Families().end()) return false;
  it->second(c, variant);
  return true;
}

}  // namespace vrc::art

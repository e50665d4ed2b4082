// Page-order labels in the corner cells of the N-up grid, the two pages of a
// layout or a booklet sheet, and the row of asterisks that stands for the
// watermark in every cell.
#include <vlmplat/text.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "sheetui/preview/preview.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "state/state.h"
#include "sheetui/preview/watermark_drawing.h"

namespace {

struct Label {
  RECT cell;
  int number;
  bool upsideDown;
};

UINT LabelPicture(int number, bool upsideDown) {
  struct Entry {
    int number;
    UINT id;
  };
  static const Entry kUpright[] = {{1, 307},  {2, 309},  {3, 311},  {4, 313},  {5, 315},  {6, 317},  {7, 319},
                                   {8, 491},  {9, 321},  {10, 493}, {11, 495}, {12, 497}, {13, 323}, {16, 325},
                                   {17, 499}, {18, 501}, {20, 503}, {29, 505}, {32, 507}};
  static const Entry kDown[] = {{1, 509}, {2, 511}, {3, 513},  {4, 515},  {5, 517},
                                {6, 519}, {7, 521}, {9, 523}, {13, 525}, {16, 527}};
  if (upsideDown) {
    for (const Entry& e : kDown)
      if (e.number == number) return e.id;
  } else {
    for (const Entry& e : kUpright)
      if (e.number == number) return e.id;
  }
  return 0;
}

// Corner cells TL, TR, BL, BR of a cols x rows grid over `r`, each edge
// computed as size x index / count from the top-left corner.
std::vector<RECT> CornerCells(const RECT& r, int cols, int rows) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int c1 = w / cols, c2 = w * (cols - 1) / cols, r1 = h / rows, r2 = h * (rows - 1) / rows;
  return {{r.left, r.top, r.left + c1, r.top + r1},
          {r.left + c2, r.top, r.right, r.top + r1},
          {r.left, r.top + r2, r.left + c1, r.bottom},
          {r.left + c2, r.top + r2, r.right, r.bottom}};
}

// The corner cells of a page of N-up code n lying landscape or not; 2up: its
// two cells in reading order.
std::vector<RECT> PageCells(const RECT& r, int n, bool landscape) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  switch (n) {
    case 1:
      if (landscape) return {{r.left, r.top, r.left + w / 2, r.bottom}, {r.left + w / 2, r.top, r.right, r.bottom}};
      return {{r.left, r.top, r.right, r.top + h / 2}, {r.left, r.top + h / 2, r.right, r.bottom}};
    case 2: return CornerCells(r, 2, 2);
    case 3: return landscape ? CornerCells(r, 3, 2) : CornerCells(r, 2, 3);
    case 4: return CornerCells(r, 3, 3);
    case 5: return CornerCells(r, 4, 4);
    default: return {r};
  }
}

// The labels of the corner cells of one page (TL, TR, BL, BR; 2up: two) for
// the page order, or none when the order names no corner labels.
std::vector<int> BaseLabels(int n, bool landscape, int order) {
  switch (n) {
    case 0: return {1};
    case 1:
      if (landscape) return (order == 1 || order == 3) ? std::vector<int>{2, 1} : std::vector<int>{1, 2};
      return order == 3 ? std::vector<int>{2, 1} : std::vector<int>{1, 2};
    default: break;
  }
  if (order < 4 || order > 7) return {};
  static const int k4[4][4] = {{1, 2, 3, 4}, {1, 3, 2, 4}, {2, 1, 4, 3}, {3, 1, 4, 2}};
  static const int k6l[4][4] = {{1, 3, 4, 6}, {1, 5, 2, 6}, {3, 1, 6, 4}, {5, 1, 6, 2}};
  static const int k6p[4][4] = {{1, 2, 5, 6}, {1, 4, 3, 6}, {2, 1, 6, 5}, {4, 1, 6, 3}};
  static const int k9[4][4] = {{1, 3, 7, 9}, {1, 7, 3, 9}, {3, 1, 9, 7}, {7, 1, 9, 3}};
  static const int k16[4][4] = {{1, 4, 13, 16}, {1, 13, 4, 16}, {4, 1, 16, 13}, {13, 1, 16, 4}};
  const int(*t)[4] = n == 2 ? k4 : n == 3 ? (landscape ? k6l : k6p) : n == 4 ? k9 : k16;
  const int* row = t[order - 4];
  return {row[0], row[1], row[2], row[3]};
}

void DrawLabel(HDC dc, const Label& l, bool outerCorner, int corner) {
  const UINT id = LabelPicture(l.number, l.upsideDown);
  if (!id) return;
  const SIZE s = LibraryPictureSize(id);
  if (s.cx == 0) return;
  int x = l.cell.left + (l.cell.right - l.cell.left - s.cx) / 2;
  int y = l.upsideDown ? l.cell.top + 1 : l.cell.bottom - s.cy - 1;
  if (outerCorner) {
    x = (corner == 0 || corner == 2) ? l.cell.left + 1 : l.cell.right - s.cx - 1;
    y = corner < 2 ? l.cell.top + 1 : l.cell.bottom - s.cy - 1;
  }
  DrawLibraryPicture(dc, id, id + 1, x, y, SRCCOPY);
}

// Labels of one page into its cells, at the bottom centre (top centre upside
// down); with outer corners, cell i keeps to corner i (TL, TR, BL, BR).
void DrawCellLabels(int count, bool outerCorners, HDC dc, const RECT* cells, const int* labels, bool upsideDown) {
  for (int i = 0; i < count; ++i) DrawLabel(dc, {cells[i], labels[i], upsideDown}, outerCorners, i);
}

// Only the plain rule's labels 1-7, 9, 13 and 16, upright at the bottom
// centre of each cell.
int DrawPageNumberLabels(const RECT* cells, HDC dc, int count, const int* labels) {
  for (int i = 0; i < count; ++i) {
    const int v = labels[i];
    if ((v >= 1 && v <= 7) || v == 9 || v == 13 || v == 16) DrawLabel(dc, {cells[i], v, false}, false, 0);
  }
  return count;
}

// The two pages of a divided frame; the cells next to the line between them
// stop one pixel short of it.
void SplitPages(const RECT& f, BOOL landscape, RECT* first, RECT* second) {
  if (landscape) {
    const int mid = f.left + (f.right - f.left) / 2;
    *first = {f.left, f.top, mid, f.bottom};
    *second = {mid, f.top, f.right, f.bottom};
  } else {
    const int mid = f.top + (f.bottom - f.top) / 2;
    *first = {f.left, f.top, f.right, mid};
    *second = {f.left, mid, f.right, f.bottom};
  }
}

void KeepOffLine(std::vector<RECT>& cells, const RECT& f, BOOL landscape, bool firstPage) {
  const int mid = landscape ? f.left + (f.right - f.left) / 2 : f.top + (f.bottom - f.top) / 2;
  for (RECT& c : cells) {
    LONG& near = landscape ? (firstPage ? c.right : c.left) : (firstPage ? c.bottom : c.top);
    if (firstPage && near >= mid) near = mid - 1;
    if (!firstPage && near <= mid) near = mid + 1;
  }
}

// The booklet or two-page member; false when it declines.
bool DrawTwoPageLabels(const RECT& frame, HDC dc, const OEMDEV& d, BOOL landscape, int n, bool booklet) {
  const int order = d.nPageLayout;
  std::vector<int> base;
  const bool pageLandscape = !landscape;
  if (n == 1) {
    if (booklet) {
      if (order >= 4) return false;
      base = (order == 1 || order == 3) ? std::vector<int>{2, 1} : std::vector<int>{1, 2};
    } else {
      if (landscape ? (order != 2 && order != 3) : (order != 0 && order != 1)) return false;
      const bool reversed = landscape ? order == 3 : order == 1;
      base = reversed ? std::vector<int>{2, 1} : std::vector<int>{1, 2};
    }
  } else if (n == 0) {
    base = {1};
  } else {
    if (order < 4 || order > 7) return false;
    base = BaseLabels(n, pageLandscape, order);
  }
  static const int kPerSide[6] = {1, 2, 4, 6, 9, 16};
  const int kind = booklet ? 1 : GetLayoutKind(d);
  std::vector<int> firstLabels = base, secondLabels = base;
  std::vector<int> reversedBase(base.rbegin(), base.rend());
  bool firstDown = false, secondDown = false;
  if (kind == 0)
    for (int& v : secondLabels) v += kPerSide[n];
  if (kind == 2) firstLabels = reversedBase, firstDown = true;
  if (kind == 3) secondLabels = reversedBase, secondDown = true;
  RECT pages[2];
  SplitPages(frame, landscape, &pages[0], &pages[1]);
  const bool outer = n == 4 || n == 5;
  for (int p = 0; p < 2; ++p) {
    std::vector<RECT> cells = PageCells(pages[p], n, pageLandscape);
    KeepOffLine(cells, frame, landscape, p == 0);
    const std::vector<int>& labels = p == 0 ? firstLabels : secondLabels;
    const bool down = p == 0 ? firstDown : secondDown;
    DrawCellLabels(int(std::min(cells.size(), labels.size())), outer && !down, dc, cells.data(), labels.data(), down);
  }
  return true;
}

}  // namespace

BOOL IsLayoutTwoPages(const OEMDEV& d, BOOL landscape) {
  return d.bLayout && oemval::DividesSheet(d.nLayoutMode, landscape);
}

int GetLayoutKind(const OEMDEV& d) {
  if (!d.bLayout) return 0;
  switch (d.nLayoutMode) {
    case oemval::kLayoutTwoRepeat: return 1;
    case oemval::kLayoutRepeatLeft:
    case oemval::kLayoutRepeatUp: return 2;
    case oemval::kLayoutRepeatRight:
    case oemval::kLayoutRepeatDown: return 3;
    default: return 0;
  }
}

void DrawPageOrderLabels(const RECT& frame, HDC dc, const OEMDEV& d, BOOL landscape) {
  const int n = oemval::ListedNup(d);
  bool drawn = false;
  if (oemval::IsBooklet(d))
    drawn = DrawTwoPageLabels(frame, dc, d, landscape, n, true);
  else if (IsLayoutTwoPages(d, landscape))
    drawn = DrawTwoPageLabels(frame, dc, d, landscape, n, false);
  if (drawn) return;
  const std::vector<int> labels = BaseLabels(n, landscape, d.nPageLayout);
  if (n == 2 || n == 4 || n == 5 || n == 3 || n == 1 || n == 0) {
    const std::vector<RECT> cells = PageCells(frame, n, landscape);
    DrawPageNumberLabels(cells.data(), dc, int(std::min(cells.size(), labels.size())), labels.data());
  }
}

int WatermarkEscapement(int angle) {
  int e = angle * 10;
  if (e < 0) e += 3600;
  else if (e > 3600) e -= 3600;
  return e;
}

COLORREF WatermarkColour(const OEMDEV& d) {
  int r = GetRValue(d.WmkInfo.crColor), g = GetGValue(d.WmkInfo.crColor), b = GetBValue(d.WmkInfo.crColor);
  if (d.WmkInfo.bBkGrnd) r = r * 5 / 10 + 125, g = g * 5 / 10 + 125, b = b * 5 / 10 + 125;
  if (d.nColorMode == oemval::kColorModeGrey) r = g = b = (30 * r + 59 * g + 11 * b) / 100;
  return RGB(r, g, b);
}

void DrawWatermarkMarks(const RECT& frame, HDC dc, const OEMDEV& d, BOOL landscape, BOOL coreSheet) {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!coreSheet && oemval::IsDriverBooklet(desc, d)) return;
  RECT pages[2] = {frame, frame};
  int count = 1, turned = -1;
  bool divided = oemval::IsBooklet(d);
  if (d.bLayout) {
    const int m = d.nLayoutMode;
    if (oemval::DividesSheet(m, landscape)) divided = true;
    if (m == oemval::kLayoutRepeatLeft || m == oemval::kLayoutRepeatUp) turned = 0;
    if (m == oemval::kLayoutRepeatRight || m == oemval::kLayoutRepeatDown) turned = divided ? 1 : -1;
  }
  bool pageLandscape = landscape;
  if (divided) {
    SplitPages(frame, landscape, &pages[0], &pages[1]);
    count = 2;
    pageLandscape = !landscape;
  }
  if (!d.bWmk) return;
  const int n = oemval::ListedNup(d);
  static const int kPoints[6][2] = {{10, 6}, {6, 4}, {4, 3}, {4, 2}, {3, 1}, {2, 1}};
  int cols = 1, rows = 1;
  switch (n) {
    case 1: cols = pageLandscape ? 2 : 1, rows = pageLandscape ? 1 : 2; break;
    case 2: cols = rows = 2; break;
    case 3: cols = pageLandscape ? 3 : 2, rows = pageLandscape ? 2 : 3; break;
    case 4: cols = rows = 3; break;
    case 5: cols = rows = 4; break;
    default: break;
  }
  const int points = kPoints[n][count == 2 ? 1 : 0];
  const int escapement = WatermarkEscapement(d.WmkInfo.nAngle);
  const int c = CosTenthDeg(WORD(escapement)), s = SinTenthDeg(WORD(escapement));
  static const WCHAR kStars[] = u"********";
  for (int p = 0; p < count; ++p) {
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWeight = 400;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfEscapement = lf.lfOrientation = escapement;
    lstrcpyW(lf.lfFaceName, u"Times New Roman");
    HFONT font = CreateFontIndirectW(&lf);
    if (!font) continue;
    HGDIOBJ old = SelectObject(dc, font);
    const COLORREF oldColour = SetTextColor(dc, WatermarkColour(d));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    SIZE t{};
    GetTextExtentPoint32W(dc, kStars, 8, &t);
    const int hx = t.cx / 2, hy = t.cy / 2;
    const RECT& pg = pages[p];
    const int pw = pg.right - pg.left, ph = pg.bottom - pg.top;
    const int sign = p == turned || (count == 1 && turned == 0) ? -1 : 1;
    for (int row = 0; row < rows; ++row)
      for (int col = 0; col < cols; ++col) {
        const RECT cell{pg.left + MulDiv(pw, col, cols), pg.top + MulDiv(ph, row, rows),
                        pg.left + MulDiv(pw, col + 1, cols), pg.top + MulDiv(ph, row + 1, rows)};
        int x = (cell.left + cell.right) / 2 - (hx * c + hy * s) / 1000;
        int y = (cell.top + cell.bottom) / 2 + (hx * s - hy * c) / 1000;
        const LONG px = d.WmkInfo.ptWmkPos.x, py = d.WmkInfo.ptWmkPos.y;
        const int third = (cell.right - cell.left) / 3, thirdY = (cell.bottom - cell.top) / 3;
        if (px >= -100 && px <= -34) x -= sign * third;
        else if (px >= 34 && px <= 100) x += sign * third;
        if (py >= -100 && py <= -34) y += sign * thirdY;
        else if (py >= 34 && py <= 100) y -= sign * thirdY;
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &cell, kStars, 8, nullptr);
      }
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
    SelectObject(dc, old);
    DeleteObject(font);
  }
}

void DrawOverlayMark(const RECT& paper, HDC dc, const OEMDEV& d, BOOL landscape) {
  const DeviceDescription* desc = GetDeviceDescription();
  const LONG type = desc ? desc->Overlay_DlgType : 0;
  const bool shown = ((type == 0 || type == 1) && d.bOverlay) ||
                     (type == 2 && (d.nOverlay_Switch_op == 2 || d.nOverlay_Switch_op == 3));
  if (!shown) return;
  if (!oemval::IsBooklet(d)) {
    DrawLibraryPictureCentred(dc, landscape ? 331 : 332, 0, paper, SRCAND);
    return;
  }
  const UINT id = landscape ? 11020 : 11018;
  const SIZE s = LibraryPictureSize(id);
  if (s.cx == 0) return;
  int x = (paper.left + paper.right) / 2 - s.cx / 2, y = (paper.top + paper.bottom) / 2 - s.cy / 2;
  const bool driverBooklet = oemval::DriverMakesBooklets(desc);
  if (landscape) {
    const int w = paper.right - paper.left;
    const bool left = driverBooklet ? d.nBookletOrder == oemval::kBookletRight : d.nBinding == oemval::kBindRight;
    x += left ? 4 - w / 4 : w / 4 - 4;
  } else {
    const int h = paper.bottom - paper.top;
    y += (driverBooklet && d.nBookletOrder == oemval::kBookletBottom) ? 4 - h / 4 : h / 4 - 4;
  }
  DrawLibraryPicture(dc, id, id + 1, x, y, SRCCOPY);
}

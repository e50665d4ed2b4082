// Imposition: several pages per printed sheet (N-up), the driver booklet's
// two cells a side, and poster tiles. Pages keep their own coordinates; each
// is moved, turned and scaled into its cell with SetPageOrigin,
// SetPageRotation and SetPageScale, which add up in the device.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "jobctl/impose.h"

#include "intake/intake.h"
#include "jobctl/jobctl_internal.h"
#include "model/device_description.h"
#include "coremodel/model.h"
#include "records/oemdev_values.h"
#include "xlgfx/xlgfx.h"

namespace {

constexpr LONG kScaleOne = 1000000;

// clang-format off
// N-up code (0 none); cells; sheet orientation for a portrait / landscape
// page; cols x rows on a landscape sheet; cols x rows on a portrait sheet.
struct CodedLayout {
  int code;
  SheetLayout layout;
};
constexpr CodedLayout kLayouts[] = {
  {0,              { 1, 1, 2, 1, 1, 1, 1}},
  {oemval::kNup2,  { 2, 2, 1, 2, 1, 1, 2}},
  {oemval::kNup4,  { 4, 1, 2, 2, 2, 2, 2}},
  {oemval::kNup6,  { 6, 2, 1, 3, 2, 2, 3}},
  {oemval::kNup9,  { 9, 1, 2, 3, 3, 3, 3}},
  {oemval::kNup16, {16, 1, 2, 4, 4, 4, 4}},
};
constexpr SheetLayout kBookletLayout = {2, 2, 1, 2, 1, 1, 2};
// clang-format on

// Nup_GetLayout reads the table at the code's own row.
constexpr bool RowsFollowCodes() {
  for (size_t i = 0; i < std::size(kLayouts); ++i)
    if (kLayouts[i].code != static_cast<int>(i)) return false;
  return std::size(kLayouts) == oemval::kNup16 + 1;
}
static_assert(RowsFollowCodes(), "kLayouts holds one row per N-up code, at the code's index");
static_assert(kNupBooklet > oemval::kNup16 && !oemval::IsPosterCode(kNupBooklet), "the booklet kind is no N-up code");

}  // namespace

int Nup_Kind(const CorePDEV* pdev) {
  if (Job_IsBooklet(pdev)) return kNupBooklet;
  return oemval::ListedNup(pdev->job.oemdev);
}

int Nup_KindOf(const PageSettings& ps) { return oemval::ListedNup(ps.bNup, ps.nNup); }

const SheetLayout& Nup_GetLayout(int kind) {
  if (kind == kNupBooklet) return kBookletLayout;
  return kLayouts[oemval::IsListedNupCode(kind) ? kind : 0].layout;
}

BYTE Nup_GetSheetOrientation(CorePDEV* pdev, BYTE pageOrientation) {
  const int kind = Nup_Kind(pdev);
  if (kind == 0) return pageOrientation == 2 ? 2 : 1;
  const SheetLayout& l = Nup_GetLayout(kind);
  return static_cast<BYTE>(pageOrientation == 2 ? l.sheetForLandscape : l.sheetForPortrait);
}

// Layout 5 fills columns from the upper left, 6 rows from the upper right, 7
// columns from the upper right, every other value rows from the upper left;
// 2-up and the booklet only know right-to-left (1, 3) and left-to-right.
DWORD Nup_GetCellOrder(int kind, BYTE pageLayout, DWORD cols, DWORD rows, BYTE* order) {
  if (kind == oemval::kNup2 || kind == kNupBooklet) {
    BOOL reversed = pageLayout == 1 || pageLayout == 3;
    order[0] = reversed ? 1 : 0;
    order[1] = reversed ? 0 : 1;
    return 2;
  }
  DWORD k = 0;
  if (pageLayout == 5 || pageLayout == 7) {
    for (DWORD c = 0; c < cols; ++c) {
      DWORD col = pageLayout == 5 ? c : cols - 1 - c;
      for (DWORD r = 0; r < rows; ++r) order[k++] = static_cast<BYTE>(r * cols + col);
    }
  } else {
    for (DWORD r = 0; r < rows; ++r)
      for (DWORD c = 0; c < cols; ++c) order[k++] = static_cast<BYTE>(r * cols + (pageLayout == 6 ? cols - 1 - c : c));
  }
  return k;
}

SheetMetrics Nup_Metrics(const CorePDEV* pdev, BYTE orientation) {
  // The record's geometry is that of the job orientation; the other one is
  // the same paper turned (its left margin is the former bottom margin).
  const LONG* g = pdev->geometry;
  SheetMetrics m{g[kGeoPaperWDots], g[kGeoPaperLDots], g[kGeoPrintWDots], g[kGeoPrintLDots], g[kGeoLeftDots],
                 g[kGeoTopDots]};
  BYTE own = pdev->job.oemdev.nOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if ((orientation == 2 ? 2 : 1) != own) {
    SheetMetrics t{m.height, m.width, m.printHeight, m.printWidth, m.height - m.printHeight - m.top, m.left};
    m = t;
  }
  return m;
}

namespace {

// The paper a page is printed on, when it is not the page's own.
BOOL OnOtherPaper(const CorePDEV* pdev, const PageSettings& ps, PagePaper* paper) {
  Model_GetOutputPaperForPage(pdev, ps, paper);
  return paper->width != ps.sizPaperCx || paper->length != ps.sizPaperCy;
}

SheetMetrics MetricsOf(const CorePDEV* pdev, const PagePaper& paper, BYTE orientation) {
  LONG g[kGeoCount] = {};
  Job_GetPaperDots(g, pdev->job.oemdev, pdev->native.desc, paper.id, paper.width, paper.length,
                   orientation == 2 ? 2 : 1);
  return SheetMetrics{g[kGeoPaperWDots], g[kGeoPaperLDots], g[kGeoPrintWDots], g[kGeoPrintLDots], g[kGeoLeftDots],
                      g[kGeoTopDots]};
}

// Where a page without imposition lands: the origin of its printable area
// and the scale that fits it to its sheet.
struct SinglePlacement {
  LONG originX, originY;
  LONG fitScale;  // 1,000,000 = 1.0
};

SinglePlacement Page_GetPlacement(const CorePDEV* pdev, const PageSettings& ps) {
  const BYTE orientation = ps.nOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  const SheetMetrics page = Nup_Metrics(pdev, orientation);
  SinglePlacement place{page.left, page.top, kScaleOne};
  PagePaper paper;
  if (!OnOtherPaper(pdev, ps, &paper)) return place;
  const SheetMetrics sheet = MetricsOf(pdev, paper, orientation);
  place.originX = sheet.left;
  place.originY = sheet.top;
  if (page.printWidth <= 0 || page.printHeight <= 0) return place;
  // The page's printable area fitted into the sheet's and centred in it,
  // between the larger margins of each axis; under binding shrink it stays
  // at the printable corner, where the shrink moves it off the binding.
  const LONG marginX = std::max(sheet.left, sheet.width - sheet.printWidth - sheet.left);
  const LONG marginY = std::max(sheet.top, sheet.height - sheet.printHeight - sheet.top);
  const LONG areaW = std::max<LONG>(sheet.width - 2 * marginX, 1), areaH = std::max<LONG>(sheet.height - 2 * marginY, 1);
  place.fitScale = static_cast<LONG>(std::min(static_cast<LONGLONG>(areaW) * kScaleOne / page.printWidth,
                                              static_cast<LONGLONG>(areaH) * kScaleOne / page.printHeight));
  const LONG placedW = static_cast<LONG>(static_cast<LONGLONG>(page.printWidth) * place.fitScale / kScaleOne);
  const LONG placedH = static_cast<LONG>(static_cast<LONGLONG>(page.printHeight) * place.fitScale / kScaleOne);
  if (pdev->job.oemdev.nBindingMode != oemval::kBindingMarginShrink) {
    place.originX = marginX + (areaW - placedW) / 2;
    place.originY = marginY + (areaH - placedH) / 2;
  }
  return place;
}

}  // namespace

SheetMetrics Page_GetPaperMetrics(const CorePDEV* pdev, const PageSettings& ps, BYTE orientation) {
  PagePaper paper;
  return OnOtherPaper(pdev, ps, &paper) ? MetricsOf(pdev, paper, orientation) : Nup_Metrics(pdev, orientation);
}

LONG Page_GetFitPercent(CorePDEV* pdev) {
  const OEMDEV& o = pdev->job.oemdev;
  const DeviceDescription* desc = pdev->native.desc;
  if (!Job_IsNupOrBooklet(pdev) || Model_IsSameAsInputPaper(desc, o.nPaperSize, o.nOutPaperSize)) return 100;
  const BYTE orientation = o.nOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  const SheetMetrics page = Nup_Metrics(pdev, orientation);
  const SheetMetrics sheet = MetricsOf(pdev, Model_GetOutputPaperRow(desc, o), orientation);
  if (page.printWidth <= 0 || page.printHeight <= 0) return 100;
  auto percent = [](LONGLONG out, LONGLONG in) { return (out * 1000 / in + 5) / 10; };
  return static_cast<LONG>(
      std::min(percent(sheet.printWidth, page.printWidth), percent(sheet.printHeight, page.printHeight)));
}

LONG Nup_GetZoomPercent(CorePDEV* pdev) {
  const OEMDEV& o = pdev->job.oemdev;
  if (o.bScaleAuto || o.nScale <= 0) return 0;
  const LONG fit = Page_GetFitPercent(pdev);
  if (fit <= 0) return 0;
  // A damaged zoom or a page a hundred times its sheet stays within what a
  // page scale holds (a thousand times).
  return static_cast<LONG>(std::min<LONGLONG>(static_cast<LONGLONG>(o.nScale) * 100 / fit, 100000));
}

void Page_GetPrintableArea(CorePDEV* pdev, PrintableArea* area) {
  const OEMDEV& o = pdev->job.oemdev;
  const DeviceDescription* desc = pdev->native.desc;
  *area = PrintableArea{};
  area->scaleAuto = o.bScaleAuto ? TRUE : FALSE;
  const OutputPaper out = Model_GetOutputPaperRow(desc, o);
  area->samePaper = Model_IsSameAsInputPaper(desc, o.nPaperSize, o.nOutPaperSize) ||
                    (out.width == o.sizPaper.cx && out.length == o.sizPaper.cy);
  const BYTE pageOrientation = o.nOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  area->pageWidth = pdev->geometry[kGeoPrintWDots];
  area->pageLength = pdev->geometry[kGeoPrintLDots];
  area->nupOrBooklet = Job_IsNupOrBooklet(pdev);
  if (area->nupOrBooklet) {
    // The cell holds the page's printable area at the cell's scale, on any
    // sheet: the sheet's own area, taken in the page's units, would cut a
    // page larger than the sheet and never be the cell of a smaller one.
    area->zoomPercent = Nup_GetZoomPercent(pdev);
    return;
  }
  area->sameAsOutput = area->samePaper || o.nPaperSize == DMPAPER_USER;
  // On another paper at the manual zoom the sheet shows the page only as far
  // as its printable area reaches, which the page's units measure divided by
  // the zoom; a page fitted to the sheet is shown whole.
  if (!area->samePaper && !area->scaleAuto) {
    const SheetMetrics sheet = MetricsOf(pdev, out, pageOrientation);
    const LONGLONG zoom = o.nScale > 0 ? o.nScale : 100;
    area->outputWidth = static_cast<LONG>(std::min<LONGLONG>(sheet.printWidth * 100LL / zoom, 0x7FFFFFFF));
    area->outputLength = static_cast<LONG>(std::min<LONGLONG>(sheet.printHeight * 100LL / zoom, 0x7FFFFFFF));
  }
  area->shiftX = pdev->native.clip.pageShiftX;
  area->shiftY = pdev->native.clip.pageShiftY;
}

void Page_PlaceSingle(CorePDEV* pdev, const PageSettings& ps, BOOL withZoom) {
  XLWriter* w = &pdev->native.job->xl;
  const OEMDEV& o = pdev->job.oemdev;
  const SinglePlacement place = Page_GetPlacement(pdev, ps);
  // Without imposition the sheet takes the page's own orientation.
  const BYTE sheetOrientation = ps.nOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  const BOOL backSide = (pdev->native.job->sideCounter & 1) != 0;
  const BindingShrink shrink = Page_GetBindingScale(pdev, ps, sheetOrientation, backSide);
  // A poster's tiles enlarge the page over several sheets: no margin or
  // shift belongs to one tile.
  LONG dx = 0, dy = 0;
  const bool poster = oemval::IsPoster(ps.bNup, ps.nNup);
  if (!poster) Page_GetShifts(pdev, ps, sheetOrientation, backSide, &dx, &dy);
  XL_SetPageOrigin(w, place.originX + shrink.dx + dx, place.originY + shrink.dy + dy);
  // The fit under automatic zoom, else the manual zoom.
  LONG scale = place.fitScale;
  if (withZoom && !o.bScaleAuto) scale = o.nScale > 0 ? static_cast<LONG>(o.nScale) * 10000 : kScaleOne;
  if (scale != kScaleOne) XL_SetPageScale(w, scale, scale);
  if (shrink.factor != kScaleOne) XL_SetPageScale(w, shrink.factor, shrink.factor);
  // The clip to the printable area is drawn in the page's own units, which
  // the shift moved: it needs the shift in those units to keep the moved
  // image inside the sheet's printable area.
  const LONGLONG total = static_cast<LONGLONG>(scale) * shrink.factor / kScaleOne;
  CoreClipState& clip = pdev->native.clip;
  clip.pageShiftX = total > 0 ? static_cast<LONG>(static_cast<LONGLONG>(dx) * kScaleOne / total) : 0;
  clip.pageShiftY = total > 0 ? static_cast<LONG>(static_cast<LONGLONG>(dy) * kScaleOne / total) : 0;
}

// The sheet's coordinates follow its BeginPage orientation, and each kind's
// sheet orientation is chosen so that its cells take the page upright: a
// page is turned only when its orientation is not the one the sheet was
// chosen for (a page whose orientation changed within the sheet).
static BOOL PageIsTurned(const NupState* s, BYTE pageOrientation) {
  BYTE expected = s->sheetOrientation;
  if (oemval::IsSidewaysNup(s->kind) || s->kind == kNupBooklet) expected = expected == 2 ? 1 : 2;
  return (pageOrientation == 2 ? 2 : 1) != expected;
}

void Nup_ComputeCells(CorePDEV* pdev, NupState* s, int kind, const PageSettings& ps) {
  const SheetLayout& l = Nup_GetLayout(kind);
  const BYTE pageOrientation = ps.nOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  s->kind = kind;
  s->cells = l.cells;
  s->sheetOrientation = pageOrientation == 2 ? l.sheetForLandscape : l.sheetForPortrait;
  BOOL landscapeSheet = s->sheetOrientation == 2;
  DWORD cols = landscapeSheet ? l.landCols : l.portCols;
  DWORD rows = landscapeSheet ? l.landRows : l.portRows;
  s->cols = cols;
  s->rows = rows;
  // The cells divide the sheet the pages are printed on; each page keeps
  // the proportions of its own paper.
  SheetMetrics sheet = Page_GetPaperMetrics(pdev, ps, s->sheetOrientation);
  LONG marginX = std::max(sheet.left, sheet.width - sheet.printWidth - sheet.left);
  LONG marginY = std::max(sheet.top, sheet.height - sheet.printHeight - sheet.top);
  s->cellWidth = (sheet.width - 2 * marginX) / static_cast<LONG>(cols);
  s->cellHeight = (sheet.height - 2 * marginY) / static_cast<LONG>(rows);
  SheetMetrics page = Nup_Metrics(pdev, pageOrientation);
  s->turned = PageIsTurned(s, pageOrientation);
  LONG w = std::max<LONG>(page.width, 1), h = std::max<LONG>(page.height, 1);
  LONG sx, sy;
  if (s->turned) {
    sx = s->cellWidth * 10000 / h * 100;
    sy = s->cellHeight * 10000 / w * 100;
  } else {
    sx = s->cellWidth * 10000 / w * 100;
    sy = s->cellHeight * 10000 / h * 100;
  }
  s->scale = std::min(sx, sy);
  auto scaled = [s](LONG v) { return static_cast<LONG>(static_cast<long long>(s->scale / 100) * v / 10000); };
  s->placedWidth = scaled(s->turned ? page.printHeight : page.printWidth);
  s->placedHeight = scaled(s->turned ? page.printWidth : page.printHeight);
  s->offsetX = (s->cellWidth - s->placedWidth) / 2;
  s->offsetY = (s->cellHeight - s->placedHeight) / 2;
  for (DWORD i = 0; i < l.cells && i < 16; ++i) {
    s->cellX[i] = sheet.left + static_cast<LONG>(i % cols) * s->cellWidth;
    s->cellY[i] = sheet.top + static_cast<LONG>((i / cols) % rows) * s->cellHeight;
  }
  Nup_GetCellOrder(kind, ps.nPageLayout, cols, rows, s->order);
}

int Page_MapBindingEdge(int edge, BYTE sheetOrientation, BOOL turnedLeft) {
  using namespace oemval;
  // clang-format off
  struct Map { int from, firstChoice, otherChoice; };
  static const Map kPortrait[] = {
    {kBindLongEdgeTop,     kBindLongEdgeLeft,    kBindLongEdgeRight},
    {kBindLongEdgeBottom,  kBindLongEdgeRight,   kBindLongEdgeLeft},
    {kBindShortEdgeLeft,   kBindShortEdgeBottom, kBindShortEdgeTop},
    {kBindShortEdgeRight,  kBindShortEdgeTop,    kBindShortEdgeBottom},
  };
  static const Map kLandscape[] = {
    {kBindLongEdgeLeft,    kBindLongEdgeTop,     kBindLongEdgeBottom},
    {kBindLongEdgeRight,   kBindLongEdgeBottom,  kBindLongEdgeTop},
    {kBindShortEdgeTop,    kBindShortEdgeRight,  kBindShortEdgeLeft},
    {kBindShortEdgeBottom, kBindShortEdgeLeft,   kBindShortEdgeRight},
  };
  // clang-format on
  const Map* table = sheetOrientation == 2 ? kLandscape : kPortrait;
  for (int i = 0; i < 4; ++i)
    if (table[i].from == edge) return turnedLeft ? table[i].firstChoice : table[i].otherChoice;
  return edge;
}

namespace {

// The binding edge of a page as the printed sheet sees it, and the binding
// margin in dots on this side; -1 without a binding margin.
int BindingEdge(const CorePDEV* pdev, const PageSettings& ps, BYTE sheetOrientation, BOOL backSide, LONG* distance) {
  const OEMDEV& o = pdev->job.oemdev;
  const DeviceDescription* desc = pdev->native.desc;
  if (!ps.bBinding) return -1;
  const LONG res = o.nResoH ? o.nResoH : 600;
  *distance = (res * (backSide ? ps.nBindingDown : ps.nBindingUp) * 10 + 253) / 254;
  int edge = ps.nBinding;
  if (edge == oemval::kBindAuto) edge = Model_AutoBindingEdge(desc, ps.nPaperSize, sheetOrientation, o);
  if (desc && desc->BindingEdge) edge = Page_MapBindingEdge(edge, sheetOrientation, o.bOrient270 == 0);
  return edge;
}

// +1 or -1 along x (axis 0) or y (axis 1) for a binding edge on a front side;
// 0 for an edge that moves nothing.
int EdgeDirection(int edge, int* axis) {
  using namespace oemval;
  switch (edge) {
    case kBindLongEdgeLeft: case kBindShortEdgeLeft: case kBindLeft: *axis = 0; return 1;
    case kBindLongEdgeRight: case kBindShortEdgeRight: case kBindRight: *axis = 0; return -1;
    case kBindLongEdgeTop: case kBindShortEdgeTop: case kBindTop: *axis = 1; return 1;
    case kBindLongEdgeBottom: case kBindShortEdgeBottom: *axis = 1; return -1;
    default: return 0;
  }
}

}  // namespace

// Binding-margin and image shifts of a page on a front or back side (dots).
// Under binding shrink the margin is made by the shrink instead.
void Page_ApplyBindingShift(const CorePDEV* pdev, const PageSettings& ps, BYTE sheetOrientation, BOOL backSide,
                            LONG* dx, LONG* dy) {
  if (pdev->job.oemdev.nBindingMode == oemval::kBindingMarginShrink) return;
  LONG d = 0;
  const int edge = BindingEdge(pdev, ps, sheetOrientation, backSide, &d);
  int axis = 0;
  const int direction = EdgeDirection(edge, &axis) * (backSide ? -1 : 1);
  if (direction != 0) (axis == 0 ? *dx : *dy) += direction * d;
}

void Page_ApplyImageShift(const CorePDEV* pdev, const PageSettings& ps, BOOL backSide, LONG* dx, LONG* dy) {
  if (!ps.bImgShift || !Model_IsImageShiftJob(pdev->native.desc, pdev->job.oemdev)) return;
  const OEMDEV& o = pdev->job.oemdev;
  const LONG res = o.nResoH ? o.nResoH : 600;
  SHORT vx = backSide ? ps.nBackImgShiftX : ps.nFrontImgShiftX;
  SHORT vy = backSide ? ps.nBackImgShiftY : ps.nFrontImgShiftY;
  auto dots = [res](SHORT v) { return (res * (v < 0 ? -v : v) + 253) / 254; };
  *dx += vx < 0 ? -dots(vx) : dots(vx);
  *dy -= vy < 0 ? -dots(vy) : dots(vy);
}

void Page_GetShifts(const CorePDEV* pdev, const PageSettings& ps, BYTE sheetOrientation, BOOL backSide, LONG* dx,
                    LONG* dy) {
  *dx = *dy = 0;
  Page_ApplyBindingShift(pdev, ps, sheetOrientation, backSide, dx, dy);
  Page_ApplyImageShift(pdev, ps, backSide, dx, dy);
}

BindingShrink Page_GetBindingScale(const CorePDEV* pdev, const PageSettings& ps, BYTE sheetOrientation,
                                   BOOL backSide) {
  BindingShrink shrink;
  if (pdev->job.oemdev.nBindingMode != oemval::kBindingMarginShrink) return shrink;
  LONG d = 0;
  const int edge = BindingEdge(pdev, ps, sheetOrientation, backSide, &d);
  int axis = 0;
  const int direction = EdgeDirection(edge, &axis) * (backSide ? -1 : 1);
  const SheetMetrics m = Page_GetPaperMetrics(pdev, ps, sheetOrientation);
  const LONG along = axis == 0 ? m.printWidth : m.printHeight, across = axis == 0 ? m.printHeight : m.printWidth;
  if (direction == 0 || d <= 0 || along <= 0 || d >= along) return shrink;
  // The page keeps its proportions: the axis across the edge loses the
  // margin, the other shrinks alike and is centred.
  shrink.factor = static_cast<LONG>(static_cast<LONGLONG>(along - d) * kScaleOne / along);
  const LONG alongShift = direction > 0 ? d : 0;
  const LONG acrossShift =
      static_cast<LONG>((across - static_cast<LONGLONG>(across) * shrink.factor / kScaleOne) / 2);
  shrink.dx = axis == 0 ? alongShift : acrossShift;
  shrink.dy = axis == 0 ? acrossShift : alongShift;
  return shrink;
}

void Nup_PlacePage(CorePDEV* pdev, NupState* s, const PageSettings& ps, DWORD n, BOOL backSide) {
  XLWriter* w = &pdev->native.job->xl;
  if (n % s->cells != 0) {
    XL_SetPageDefaultCTM(w);
    XL_SetPageScale(w, kScaleOne, kScaleOne);
  } else {
    s->firstRotate180 = ps.bRotate180;
  }
  Nup_TransformToCell(pdev, s, ps, n, backSide, TRUE);
}

void Nup_TransformToCell(CorePDEV* pdev, const NupState* s, const PageSettings& ps, DWORD n, BOOL backSide,
                         BOOL withZoom) {
  XLWriter* w = &pdev->native.job->xl;
  DWORD cell = s->order[n % s->cells];
  LONG dx, dy;
  Page_GetShifts(pdev, ps, s->sheetOrientation, backSide, &dx, &dy);
  const BindingShrink shrink = Page_GetBindingScale(pdev, ps, s->sheetOrientation, backSide);
  // Under binding shrink the cells draw together towards the first one.
  const LONG f = shrink.factor / 10000;
  XL_SetPageOrigin(w, s->cellX[0] + f * (s->cellX[cell] + s->offsetX - s->cellX[0]) / 100 + dx + shrink.dx,
                   s->cellY[0] + f * (s->cellY[cell] + s->offsetY - s->cellY[0]) / 100 + dy + shrink.dy);
  LONG placedW = s->placedWidth, placedH = s->placedHeight;
  BYTE pageOrientation = ps.nOrientation == DMORIENT_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  if (PageIsTurned(s, pageOrientation)) {
    BOOL portrait = pageOrientation == 1;
    SHORT angle;
    if (oemval::IsSidewaysNup(s->kind) || s->kind == kNupBooklet) {
      XL_SetPageOrigin(w, portrait ? 0 : placedW, portrait ? placedH : 0);
      angle = portrait ? 90 : -90;
    } else {
      XL_SetPageOrigin(w, portrait ? placedW : 0, portrait ? 0 : placedH);
      angle = portrait ? -90 : 90;
    }
    XL_SetPageRotation(w, angle);
    std::swap(placedW, placedH);
  }
  if (ps.bRotate180 != s->firstRotate180) {
    XL_SetPageOrigin(w, placedW, placedH);
    XL_SetPageRotation(w, 180);
  }
  XL_SetPageScale(w, s->scale, s->scale);
  // The manual zoom is relative to the page's fit to the sheet, as the clip
  // takes it.
  const LONG zoom = withZoom ? Nup_GetZoomPercent(pdev) : 0;
  if (zoom > 0 && zoom != 100) XL_SetPageScale(w, zoom * 10000, zoom * 10000);
  if (shrink.factor != kScaleOne) XL_SetPageScale(w, shrink.factor, shrink.factor);
}

void Poster_PlaceTile(CorePDEV* pdev, const PageSettings& ps, DWORD tiles, DWORD column, DWORD row) {
  XLWriter* w = &pdev->native.job->xl;
  const LONG* g = pdev->geometry;
  const OEMDEV& o = pdev->job.oemdev;
  // The tiles are never shifted: no earlier page's shift may narrow their clip.
  pdev->native.clip.pageShiftX = pdev->native.clip.pageShiftY = 0;
  // Each tile's share of the page lies on its sheet where the whole page
  // would lie printed alone there: fitted to the sheet's printable area (on
  // its own paper at the printable corner, 1.0) or at the manual zoom. The
  // shares then take n times that scale, and every part of the page lies on
  // exactly one sheet, whatever paper the tiles are printed on.
  const SinglePlacement place = Page_GetPlacement(pdev, ps);
  XL_SetPageOrigin(w, place.originX, place.originY);
  XL_SetPageScale(w, static_cast<LONG>(tiles) * kScaleOne, static_cast<LONG>(tiles) * kScaleOne);
  LONG scale = place.fitScale;
  if (!o.bScaleAuto && o.nScale > 0) scale = static_cast<LONG>(o.nScale) * 10000;
  if (scale != kScaleOne) XL_SetPageScale(w, scale, scale);
  // In the enlarged page's units: one tile's share of the printable area.
  XL_SetPageOrigin(w, -static_cast<LONG>(column) * g[kGeoPrintWDots] / static_cast<LONG>(tiles),
                   -static_cast<LONG>(row) * g[kGeoPrintLDots] / static_cast<LONG>(tiles));
}

// Orders a booklet run of `count` pages (a multiple of four) into sheets:
// for each sheet from the outside in, the front's two cells then the back's.
void Booklet_Order(DWORD count, BYTE bookletOrder, DWORD* out) {
  DWORD k = 0;
  for (DWORD sheet = 0; sheet < count / 4; ++sheet) {
    DWORD first = 2 * sheet, last = count - 1 - 2 * sheet;
    if (bookletOrder == oemval::kBookletRight || bookletOrder == oemval::kBookletBottom) {
      out[k++] = first;
      out[k++] = last;
      out[k++] = last - 1;
      out[k++] = first + 1;
    } else {
      out[k++] = last;
      out[k++] = first;
      out[k++] = first + 1;
      out[k++] = last - 1;
    }
  }
}

void Nup_DrawCellBorder(CorePDEV* pdev, const NupState* s, const PageSettings& ps, DWORD n, BOOL backSide,
                        BOOL innerEdgesOnly) {
  XLWriter* w = &pdev->native.job->xl;
  XLGfx* g = &pdev->native.gfx;
  const DWORD cell = s->order[n % s->cells];
  // The frames move and shrink with the pages they frame.
  LONG dx, dy;
  Page_GetShifts(pdev, ps, s->sheetOrientation, backSide, &dx, &dy);
  const BindingShrink shrink = Page_GetBindingScale(pdev, ps, s->sheetOrientation, backSide);
  XL_SetPageDefaultCTM(w);
  XL_SetPageOrigin(w, s->cellX[0] + dx + shrink.dx, s->cellY[0] + dy + shrink.dy);
  if (shrink.factor != kScaleOne) XL_SetPageScale(w, shrink.factor, shrink.factor);
  const BOOL grey = pdev->job.oemdev.nColorMode == oemval::kColorModeGrey;
  XL_SetColorSpace(g, grey ? 1 : 2, nullptr, 0);
  XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE);
  XL_SetROP(g, 240);
  XL_SetClipToPage(g);
  XL_SetFillModeRaw(g, 1);
  XL_SetLineDash(g, nullptr, -1);
  XL_SetPenWidth(g, 2);
  const BYTE black[3] = {0, 0, 0};
  XL_SetPenSource(g, black, FALSE);
  XL_NewPath(g);
  const DWORD column = cell % s->cols, row = (cell / s->cols) % s->rows;
  const LONG left = s->cellX[cell] - s->cellX[0], top = s->cellY[cell] - s->cellY[0];
  const LONG right = left + s->cellWidth, bottom = top + s->cellHeight;
  if (innerEdgesOnly) {
    auto edge = [g](LONG x0, LONG y0, LONG x1, LONG y1) {
      XLPoint to{static_cast<SHORT>(x1), static_cast<SHORT>(y1)};
      XL_SetCursor(g, x0, y0);
      XL_LinePath(g, &to, 1);
    };
    if (column > 0) edge(left, top, left, bottom);
    if (column + 1 < s->cols) edge(right, top, right, bottom);
    if (row > 0) edge(left, top, right, top);
    if (row + 1 < s->rows) edge(left, bottom, right, bottom);
  } else {
    XL_RectanglePath(g, 2, XLBox{left, top, right, bottom});
  }
  XL_PaintPath(g);
}

void Poster_MaskTile(CorePDEV* pdev, DWORD tiles, DWORD column, DWORD row) {
  XLGfx* g = &pdev->native.gfx;
  const LONG* geo = pdev->geometry;
  const LONG pw = geo[kGeoPrintWDots], ph = geo[kGeoPrintLDots];
  const LONG n = static_cast<LONG>(tiles);
  XL_SetClipToPage(g);
  // White over the enlarged page except the tile's own share (even-odd).
  const BOOL grey = pdev->job.oemdev.nColorMode == oemval::kColorModeGrey;
  XL_SetColorSpace(g, grey ? 1 : 2, nullptr, 0);
  const BYTE white[3] = {255, 255, 255};
  XL_SetBrushSource(g, white, 0, 0, 0, FALSE);
  XL_SetPenSource(g, nullptr, TRUE);
  XL_SetROP(g, 240);
  XL_SetFillModeRaw(g, 1);
  XL_NewPath(g);
  XL_RectanglePath(g, 2, XLBox{0, 0, pw, ph});
  XL_RectanglePath(g, 2, XLBox{static_cast<LONG>(column) * pw / n, static_cast<LONG>(row) * ph / n,
                               static_cast<LONG>(column + 1) * pw / n, static_cast<LONG>(row + 1) * ph / n});
  XL_PaintPath(g);
}

void Poster_DrawCutLines(CorePDEV* pdev) {
  XLGfx* g = &pdev->native.gfx;
  const LONG* geo = pdev->geometry;
  static const WORD kDots[2] = {8, 8};
  XL_SetColorSpace(g, pdev->job.oemdev.nColorMode == oemval::kColorModeGrey ? 1 : 2, nullptr, 0);
  XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE);
  const BYTE black[3] = {0, 0, 0};
  XL_SetPenSource(g, black, FALSE);
  XL_SetPenWidth(g, 2);
  XL_SetLineDash(g, kDots, 2);
  XL_NewPath(g);
  XL_RectanglePath(g, 2, XLBox{0, 0, geo[kGeoPrintWDots], geo[kGeoPrintLDots]});
  XL_PaintPath(g);
}

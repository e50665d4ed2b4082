// The finishing marks on the preview sheet: booklet spine, binding strip,
// punch holes, staples, the duplex page-turn corner and the booklet badge.
#include "stores/geometry/sheet_geometry.h"
#include "model/device_description.h"
#include "model/oemdev_model.h"
#include "stores/papers/papers.h"
#include "sheetui/preview/preview.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "state/state.h"

namespace {

struct Model {
  const DeviceDescription* desc = GetDeviceDescription();
  bool driverBooklet = oemval::DriverMakesBooklets(desc);
  bool fourBind = desc && desc->BindingEdge;
};

bool IsReversedBooklet(const Model& m, const OEMDEV& d, BOOL landscape) {
  if (m.driverBooklet) return d.nBookletOrder == (landscape ? oemval::kBookletRight : oemval::kBookletBottom);
  return landscape && d.nBinding == oemval::kBindRight;
}

RECT Shrunk(const RECT& p) { return {p.left + 1, p.top + 1, p.right - 1, p.bottom - 1}; }

void DrawPair(HDC dc, UINT image, int x, int y) { DrawLibraryPicture(dc, image, image + 1, x, y, SRCCOPY); }

// Where a strip goes by the stored binding code: the right edge for 16, the
// left or top for 14, 15 and 17, the corner of the canvas otherwise.
void PlaceByStoredBinding(HDC dc, UINT image, const RECT& r, int binding) {
  const SIZE s = LibraryPictureSize(image);
  if (s.cx == 0) return;
  if (binding == oemval::kBindRight)
    DrawPair(dc, image, r.right - s.cx, r.top);
  else if (binding == oemval::kBindAuto || binding == oemval::kBindLeft || binding == oemval::kBindTop)
    DrawPair(dc, image, r.left, r.top);
  else
    DrawPair(dc, image, 0, 0);
}

void DrawCentredMoved(HDC dc, UINT image, UINT mask, const RECT& on, int dx, int dy, DWORD rop) {
  const SIZE s = LibraryPictureSize(image);
  if (s.cx == 0) return;
  const int x = (on.left + on.right) / 2 - s.cx / 2 + dx, y = (on.top + on.bottom) / 2 - s.cy / 2 + dy;
  DrawLibraryPicture(dc, image, mask, x, y, rop);
}

}  // namespace

void DrawBookletSpine(const OEMDEV& d, HDC dc, const RECT& s, BOOL landscape) {
  if (!oemval::IsBooklet(d)) return;
  const Model m;
  const bool reversed = IsReversedBooklet(m, d, landscape) && (landscape || m.driverBooklet);
  if (landscape)
    reversed ? DrawPair(dc, 11014, s.left + (s.right - s.left) / 2 - 3, s.top - 2) : DrawPair(dc, 11012, s.left, s.top - 2);
  else
    reversed ? DrawPair(dc, 11052, s.left - 2, s.top + (s.bottom - s.top) / 2 - 3) : DrawPair(dc, 11016, s.left - 2, s.top);
}

void DrawBindingMark(const RECT& p, HDC dc, const OEMDEV& d, BOOL landscape) {
  if (d.bMusenToji) return;
  const Model m;
  const RECT r = Shrunk(p);
  const UINT extra = d.bBinding ? 2 : 0;
  if (oemval::IsBooklet(d)) {
    const bool reversed = IsReversedBooklet(m, d, landscape);
    if (landscape)
      DrawCentredMoved(dc, d.bBinding ? 11023 : 11063, 0, r, reversed ? 4 : -4, -2, SRCAND);
    else
      DrawCentredMoved(dc, d.bBinding ? 11022 : 11062, 0, r, -2, reversed ? 4 : -4, SRCAND);
    return;
  }
  if (m.fourBind) {
    UINT id = 0;
    bool right = false, bottom = false;
    switch (d.nBinding) {
      case oemval::kBindLongEdgeLeft: id = 437; break;
      case oemval::kBindLongEdgeRight: id = 437, right = true; break;
      case oemval::kBindLongEdgeTop: id = 433; break;
      case oemval::kBindLongEdgeBottom: id = 433, bottom = true; break;
      case oemval::kBindShortEdgeLeft: id = 445; break;
      case oemval::kBindShortEdgeRight: id = 445, right = true; break;
      case oemval::kBindShortEdgeTop: id = 441; break;
      case oemval::kBindShortEdgeBottom: id = 441, bottom = true; break;
      case 10: id = landscape ? 433 : 437; break;
      case 11: id = landscape ? 445 : 441; break;
      default: return;
    }
    id += extra;
    const SIZE s = LibraryPictureSize(id);
    if (s.cx == 0) return;
    DrawPair(dc, id, right ? r.right - s.cx : r.left, bottom ? r.bottom - s.cy : r.top);
    return;
  }
  const int e = GetEffectiveBinding(m.desc, d.nOrientation, &d);
  UINT id = 0;
  if (e >= oemval::kBindAuto && e <= oemval::kBindRight) id = landscape ? 445 : 437;
  else if (e == oemval::kBindTop) id = landscape ? 433 : 441;
  else return;
  PlaceByStoredBinding(dc, id + extra, r, d.nBinding);
}

void DrawPunchMarks(const RECT& p, HDC dc, const OEMDEV& d, BOOL landscape) {
  const Model m;
  if (!d.bPunch || oemval::IsBooklet(d) || d.bMusenToji || m.fourBind) return;
  const int e = GetEffectiveBinding(m.desc, d.nOrientation, &d);
  // Which table: side edge (vertical strips) or top edge, on which sheet.
  enum { kSideLandscape, kSidePortrait, kTopLandscape, kTopPortrait, kNone } table = kNone;
  if (e >= oemval::kBindAuto && e <= oemval::kBindRight) table = landscape ? kSideLandscape : kSidePortrait;
  else if (e == oemval::kBindTop) table = landscape ? kTopLandscape : kTopPortrait;
  else if (e == 10) table = landscape ? kTopLandscape : kSidePortrait;
  else if (e == 11) table = landscape ? kTopPortrait : kSideLandscape;
  if (table == kNone) return;
  const int k = d.nPunchNum;
  int holes = -1;  // 0, 1, 2 for two, three, four holes
  if (table == kSideLandscape || table == kSidePortrait) {
    if (k == 1 || k == 4 || k == 5) holes = 0;
    else if (k == 2 || k == 7 || k == 8) holes = 1;
    else if (k == 3 || k == 10 || k == 11) holes = 2;
  } else {
    if (k == 1 || k == 6) holes = 0;
    else if (k == 2 || k == 9) holes = 1;
    else if (k == 3 || k == 12) holes = 2;
  }
  if (holes < 0) return;
  static const UINT kIds[4][3] = {
      {10022, 10026, 10030}, {10010, 10014, 10018}, {10008, 10012, 10016}, {10020, 10024, 10028}};
  PlaceByStoredBinding(dc, kIds[table][holes], Shrunk(p), d.nBinding);
}

void DrawStapleMarks(HDC dc, const RECT& p, const OEMDEV& d, BOOL landscape) {
  if (d.bMusenToji || !(d.bStaple || d.bCenterStapleFold)) return;
  const Model m;
  const int e = GetEffectiveBinding(m.desc, d.nOrientation, &d);
  const int mode = d.nStapleMode;
  const RECT r = Shrunk(p);
  if (oemval::IsBooklet(d)) {
    const bool reversed = IsReversedBooklet(m, d, landscape);
    if (landscape) {
      if (!m.driverBooklet && !(e >= 14 && e <= 17)) return;
      reversed ? DrawCentredMoved(dc, 10006, 10007, p, 5, 0, SRCCOPY) : DrawCentredMoved(dc, 10004, 10005, p, -4, 0, SRCCOPY);
    } else {
      reversed && m.driverBooklet ? DrawCentredMoved(dc, 11064, 11065, p, 0, 5, SRCCOPY)
                                  : DrawCentredMoved(dc, 10002, 10003, p, 0, -4, SRCCOPY);
    }
    return;
  }
  if (!d.bStaple || mode == 8) {
    const UINT id = landscape ? 10004 : 10002;
    const SIZE s = LibraryPictureSize(id);
    if (s.cx == 0) return;
    if (landscape)
      DrawPair(dc, id, r.left + (r.right - r.left) / 2 - s.cx / 2, r.top);
    else
      DrawPair(dc, id, r.left, r.top + (r.bottom - r.top) / 2 - s.cy / 2);
    return;
  }
  UINT id = 0;
  auto pick = [&](std::initializer_list<int> modes, UINT image) {
    for (int x : modes)
      if (x == mode && id == 0) id = image;
  };
  if (e == 0 || e == 4 || e == 14 || e == 15) {
    landscape ? (pick({1, 3}, 9988), pick({2, 5}, 10004)) : (pick({1, 3}, 9990), pick({2, 5}, 9998));
  } else if (e == 1 || e == 5 || e == 16) {
    landscape ? (pick({1, 4}, 9992), pick({2, 6}, 10006)) : (pick({1, 4}, 9994), pick({2, 6}, 10000));
  } else if (e == 2) {
    if (landscape) pick({3}, 9988), pick({4}, 9992), pick({7}, 9996);
  } else if (e == 6) {
    if (!landscape) pick({3}, 9988), pick({4}, 9992), pick({7}, 10002);
  } else if (e == 17) {
    landscape ? (pick({1, 3}, 9988), pick({2, 7}, 9996), pick({4}, 9992))
              : (pick({1, 3}, 9990), pick({2, 7}, 10002), pick({4}, 9994));
  }
  if (id == 0) return;
  const SIZE s = LibraryPictureSize(id);
  if (s.cx == 0) return;
  bool right = false;
  if (e == 1 || e == 2 || e == 5 || e == 16) right = true;
  else if (e == 0 || e == 6) right = mode == 4;
  else if (e == 17) right = mode == 4 && !landscape;
  DrawPair(dc, id, right ? r.right - s.cx : r.left, r.top);
}

void DrawDuplexMark(BOOL landscape, const OEMDEV& d, const RECT& p, HDC dc) {
  if (d.nDuplex != oemval::kDuplexTwoSided && !oemval::IsBooklet(d)) return;
  const Model m;
  int g = d.nBinding;
  if (g == oemval::kBindAuto) {
    const LONG out = ResolveOutPaperId(m.desc, d.nPaperSize, d.nOutPaperSize);
    g = GetAutoBindingEdge(m.desc, out, GetPrintedSheetOrientation(m.desc, d.nOrientation, &d), &d);
  }
  int r = d.nBinding;
  switch (g) {
    case 10: r = landscape ? 2 : 0; break;
    case 11: r = landscape ? 4 : 6; break;
    case oemval::kBindLeft: r = landscape ? 4 : 0; break;
    case oemval::kBindRight: r = landscape ? 5 : 1; break;
    case oemval::kBindTop: r = landscape ? 2 : 6; break;
    default: break;
  }
  if (m.driverBooklet && oemval::IsBooklet(d) && oemval::IsBookletOrderCode(d.nBookletOrder)) {
    static const int kOrder[4][2] = {{4, 0}, {5, 1}, {2, 6}, {3, 7}};
    r = kOrder[d.nBookletOrder - oemval::kBookletLeft][landscape ? 0 : 1];
  }
  if (r < 0 || r > 7) return;
  const bool colour = oemval::IsColourPictureMode(d.nColorMode);
  static const UINT kColour[8] = {425, 423, 421, 419, 417, 415, 429, 427};
  static const UINT kGrey[8] = {11008, 11006, 11004, 11048, 11002, 11000, 11010, 11050};
  const UINT id = (colour ? kColour : kGrey)[r];
  const SIZE s = LibraryPictureSize(id);
  if (s.cx == 0) return;
  int x = p.left - 2, y = p.top - 2;
  if (r == 0 || r == 4) x = p.right - s.cx + 6;
  if (r == 2 || r == 6) y = p.bottom - s.cy + 6;
  if (r == 3 || r == 7) y = p.top - 4;
  DrawPair(dc, id, x, y);
}

void DrawBookletFinishingBadge(const OEMDEV& d, HDC dc, const RECT& s, BOOL landscape) {
  if (!oemval::IsBooklet(d)) return;
  const Model m;
  const bool reversed = IsReversedBooklet(m, d, landscape);
  int b = landscape ? (reversed ? 1 : 0) : (reversed && m.driverBooklet ? 3 : 2);
  int c = 0;
  if ((d.bStaple && d.bFolding) || d.bCenterStapleFold) c = 3;
  else if (d.bFolding) c = 2;
  else if (d.bStaple) c = 1;
  static const UINT kRows[4] = {11032, 11040, 11024, 11054};
  DrawPair(dc, kRows[b] + 2 * UINT(c), 5, s.top);
}

void DrawFinishingMarks(const RECT& paper, const RECT& sheet, HDC dc, const OEMDEV& d, BOOL landscape) {
  DrawBookletSpine(d, dc, sheet, landscape);
  DrawBindingMark(paper, dc, d, landscape);
  DrawPunchMarks(paper, dc, d, landscape);
  DrawStapleMarks(dc, paper, d, landscape);
  DrawDuplexMark(landscape, d, paper, dc);
  DrawBookletFinishingBadge(d, dc, sheet, landscape);
}

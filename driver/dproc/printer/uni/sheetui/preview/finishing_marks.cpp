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

// Made anew by each drawing function, so a mark follows the device description of that moment.
// Without a description the model counts as one that does not bind on four edges.
struct Model {
  const DeviceDescription* desc = GetDeviceDescription();
  bool driverBooklet = oemval::DriverMakesBooklets(desc);
  bool fourBind = desc && desc->BindingEdge;
};

// Where the driver makes booklets, the booklet order decides: right on a landscape sheet, bottom
// on a portrait one. Elsewhere only right binding on a landscape sheet reverses, so a portrait
// booklet is then never reversed.
bool IsReversedBooklet(const Model& m, const OEMDEV& d, BOOL landscape) {
  if (m.driverBooklet) return d.nBookletOrder == (landscape ? oemval::kBookletRight : oemval::kBookletBottom);
  return landscape && d.nBinding == oemval::kBindRight;
}

// Takes one pixel off each side: 10, 10, 110, 160 becomes 11, 11, 109, 159.
RECT Shrunk(const RECT& p) { return {p.left + 1, p.top + 1, p.right - 1, p.bottom - 1}; }

// The mask is taken to be the picture's next id, 11015 for 11014, so pictures drawn through here
// must be stored in such pairs.
void DrawPair(HDC dc, UINT image, int x, int y) { DrawLibraryPicture(dc, image, image + 1, x, y, SRCCOPY); }

// Where a strip goes by the stored binding code: the right edge for 16, the
// left or top for 14, 15 and 17, the corner of the canvas otherwise.
void PlaceByStoredBinding(HDC dc, UINT image, const RECT& r, int binding) {
  // The width is needed to align at the right edge, and a width of 0 means there is no picture to
  // draw. With r.right at 109, a strip 12 pixels wide starts at 97.
  const SIZE s = LibraryPictureSize(image);
  if (s.cx == 0) return;
  if (binding == oemval::kBindRight)
    DrawPair(dc, image, r.right - s.cx, r.top);
  else if (binding == oemval::kBindAuto || binding == oemval::kBindLeft || binding == oemval::kBindTop)
    DrawPair(dc, image, r.left, r.top);
  else
    DrawPair(dc, image, 0, 0);
}

// Centres the picture on the rectangle and then moves it by dx and dy. Between 11 and 109 a
// picture 20 wide with dx -4 starts at 60 - 10 - 4 = 46.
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
  // A reversed spine starts near the middle of the sheet, the other at its left or top edge. On a
  // landscape sheet from 10 to 110 that is x = 10 + 50 - 3 = 57 against x = 10.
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
  // Each strip has a second picture pair for bBinding two ids further on: 437 with mask 438
  // becomes 439 with mask 440.
  const UINT extra = d.bBinding ? 2 : 0;
  if (oemval::IsBooklet(d)) {
    const bool reversed = IsReversedBooklet(m, d, landscape);
    // The strip of a booklet lies along the fold, four pixels to one side of the centre depending
    // on the direction. It has no mask and is combined with SRCAND, so it can only darken what is
    // already drawn.
    if (landscape)
      DrawCentredMoved(dc, d.bBinding ? 11023 : 11063, 0, r, reversed ? 4 : -4, -2, SRCAND);
    else
      DrawCentredMoved(dc, d.bBinding ? 11022 : 11062, 0, r, -2, reversed ? 4 : -4, SRCAND);
    return;
  }
  if (m.fourBind) {
    UINT id = 0;
    bool right = false, bottom = false;
    // Opposite edges share one picture, and the flags move it to the right or bottom. The two
    // sheet-edge codes choose the picture by orientation and stay at the left or top; any other
    // code draws nothing.
    switch (d.nBinding) {
      case oemval::kBindLongEdgeLeft: id = 437; break;
      case oemval::kBindLongEdgeRight: id = 437, right = true; break;
      case oemval::kBindLongEdgeTop: id = 433; break;
      case oemval::kBindLongEdgeBottom: id = 433, bottom = true; break;
      case oemval::kBindShortEdgeLeft: id = 445; break;
      case oemval::kBindShortEdgeRight: id = 445, right = true; break;
      case oemval::kBindShortEdgeTop: id = 441; break;
      case oemval::kBindShortEdgeBottom: id = 441, bottom = true; break;
      case oemval::kBindSheetLongEdge: id = landscape ? 433 : 437; break;
      case oemval::kBindSheetShortEdge: id = landscape ? 445 : 441; break;
      default: return;
    }
    id += extra;
    const SIZE s = LibraryPictureSize(id);
    if (s.cx == 0) return;
    DrawPair(dc, id, right ? r.right - s.cx : r.left, bottom ? r.bottom - s.cy : r.top);
    return;
  }
  // The effective binding chooses the picture, while the stored code chooses the place. A side
  // strip on a portrait sheet is 437 and on a landscape one 445, the same pictures the four-edge
  // codes use for a long and a short left edge.
  const int e = GetEffectiveBinding(m.desc, d.nOrientation, &d);
  UINT id = 0;
  if (e >= oemval::kBindAuto && e <= oemval::kBindRight) id = landscape ? 445 : 437;
  else if (e == oemval::kBindTop) id = landscape ? 433 : 441;
  else return;
  PlaceByStoredBinding(dc, id + extra, r, d.nBinding);
}

void DrawPunchMarks(const RECT& p, HDC dc, const OEMDEV& d, BOOL landscape) {
  const Model m;
  // Models that bind on four edges get no punch marks here, nor do booklets or sheets with
  // bMusenToji.
  if (!d.bPunch || oemval::IsBooklet(d) || d.bMusenToji || m.fourBind) return;
  const int e = GetEffectiveBinding(m.desc, d.nOrientation, &d);
  // Which table: side edge (vertical strips) or top edge, on which sheet.
  enum { kSideLandscape, kSidePortrait, kTopLandscape, kTopPortrait, kNone } table = kNone;
  if (e >= oemval::kBindAuto && e <= oemval::kBindRight) table = landscape ? kSideLandscape : kSidePortrait;
  else if (e == oemval::kBindTop) table = landscape ? kTopLandscape : kTopPortrait;
  else if (e == oemval::kBindSheetLongEdge) table = landscape ? kTopLandscape : kSidePortrait;
  else if (e == oemval::kBindSheetShortEdge) table = landscape ? kTopPortrait : kSideLandscape;
  if (table == kNone) return;
  // A side strip shows the choices at the binding edge, left or right; a top
  // strip those at the binding edge or the top.
  const oemval::PunchEdge edge = oemval::PunchEdgeOf(d.nPunchNum);
  const bool side = table == kSideLandscape || table == kSidePortrait;
  // A choice at the binding edge always passes. Of the others, a top choice is dropped for a side
  // strip, and any choice but top is dropped for a top strip.
  if (edge != oemval::PunchEdge::Binding && (edge == oemval::PunchEdge::Top) == side) return;
  // The result is also the column of kIds, so PunchHoles must not give more than four.
  const int holes = oemval::PunchHoles(d.nPunchNum) - 2;  // 0, 1, 2 for two, three, four holes
  if (holes < 0) return;
  // The rows follow the order of the table enum, so the two must change together. Three holes at
  // the side of a portrait sheet give row 1, column 1, which is 10014.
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
  // Booklets show their staples near the fold whatever the staple mode is, so they are finished
  // with before the mode is looked at.
  if (oemval::IsBooklet(d)) {
    const bool reversed = IsReversedBooklet(m, d, landscape);
    if (landscape) {
      if (!m.driverBooklet && !(e >= oemval::kBindAuto && e <= oemval::kBindTop)) return;
      reversed ? DrawCentredMoved(dc, 10006, 10007, p, 5, 0, SRCCOPY) : DrawCentredMoved(dc, 10004, 10005, p, -4, 0, SRCCOPY);
    } else {
      reversed && m.driverBooklet ? DrawCentredMoved(dc, 11064, 11065, p, 0, 5, SRCCOPY)
                                  : DrawCentredMoved(dc, 10002, 10003, p, 0, -4, SRCCOPY);
    }
    return;
  }
  // Past the first test of the function, a clear bStaple means the centre staple and fold is set,
  // so both cases draw staples on the middle line. Between 11 and 109 a picture 20 wide starts at
  // 11 + 49 - 10 = 50.
  if (!d.bStaple || mode == oemval::kStapleSaddle) {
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
  // The first list that holds the mode sets the picture, and later calls leave it alone. A mode in
  // none of the lists for this edge leaves id at 0, and nothing is drawn.
  auto pick = [&](std::initializer_list<int> modes, UINT image) {
    for (int x : modes)
      if (x == mode && id == 0) id = image;
  };
  using namespace oemval;
  const bool left = e == kBindLongEdgeLeft || e == kBindShortEdgeLeft || e == kBindAuto || e == kBindLeft;
  const bool rightEdge = e == kBindLongEdgeRight || e == kBindShortEdgeRight || e == kBindRight;
  if (left) {
    landscape ? (pick({kStapleOneAtEdge, kStapleTopLeft}, 9988), pick({kStapleTwoAtEdge, kStapleTwoLeft}, 10004))
              : (pick({kStapleOneAtEdge, kStapleTopLeft}, 9990), pick({kStapleTwoAtEdge, kStapleTwoLeft}, 9998));
  } else if (rightEdge) {
    landscape ? (pick({kStapleOneAtEdge, kStapleTopRight}, 9992), pick({kStapleTwoAtEdge, kStapleTwoRight}, 10006))
              : (pick({kStapleOneAtEdge, kStapleTopRight}, 9994), pick({kStapleTwoAtEdge, kStapleTwoRight}, 10000));
  } else if (e == kBindLongEdgeTop) {
    if (landscape) pick({kStapleTopLeft}, 9988), pick({kStapleTopRight}, 9992), pick({kStapleTwoTop}, 9996);
  } else if (e == kBindShortEdgeTop) {
    if (!landscape) pick({kStapleTopLeft}, 9988), pick({kStapleTopRight}, 9992), pick({kStapleTwoTop}, 10002);
  } else if (e == kBindTop) {
    landscape ? (pick({kStapleOneAtEdge, kStapleTopLeft}, 9988), pick({kStapleTwoAtEdge, kStapleTwoTop}, 9996),
                 pick({kStapleTopRight}, 9992))
              : (pick({kStapleOneAtEdge, kStapleTopLeft}, 9990), pick({kStapleTwoAtEdge, kStapleTwoTop}, 10002),
                 pick({kStapleTopRight}, 9994));
  }
  if (id == 0) return;
  const SIZE s = LibraryPictureSize(id);
  if (s.cx == 0) return;
  bool right = false;
  if (rightEdge || e == kBindLongEdgeTop) right = true;
  else if (e == kBindLongEdgeLeft || e == kBindShortEdgeTop) right = mode == kStapleTopRight;
  else if (e == kBindTop) right = mode == kStapleTopRight && !landscape;
  DrawPair(dc, id, right ? r.right - s.cx : r.left, r.top);
}

void DrawDuplexMark(BOOL landscape, const OEMDEV& d, const RECT& p, HDC dc) {
  if (d.nDuplex != oemval::kDuplexTwoSided && !oemval::IsBooklet(d)) return;
  const Model m;
  int g = d.nBinding;
  // Automatic binding is first resolved to an edge, from the output paper and the orientation of
  // the printed sheet, so the corner matches the edge chosen for that paper.
  if (g == oemval::kBindAuto) {
    const LONG out = ResolveOutPaperId(m.desc, d.nPaperSize, d.nOutPaperSize);
    g = GetAutoBindingEdge(m.desc, out, GetPrintedSheetOrientation(m.desc, d.nOrientation, &d), &d);
  }
  // The number r picks both the picture and its place. A stored code the switch does not list is
  // used as r itself, and the range test below drops it unless it lies in 0 to 7.
  int r = d.nBinding;
  switch (g) {
    case oemval::kBindSheetLongEdge: r = landscape ? 2 : 0; break;
    case oemval::kBindSheetShortEdge: r = landscape ? 4 : 6; break;
    case oemval::kBindLeft: r = landscape ? 4 : 0; break;
    case oemval::kBindRight: r = landscape ? 5 : 1; break;
    case oemval::kBindTop: r = landscape ? 2 : 6; break;
    default: break;
  }
  // For driver booklets the order code overrides the binding. The row counts from kBookletLeft, so
  // that code on a portrait sheet gives row 0, column 1, and r = 0.
  if (m.driverBooklet && oemval::IsBooklet(d) && oemval::IsBookletOrderCode(d.nBookletOrder)) {
    static const int kOrder[4][2] = {{4, 0}, {5, 1}, {2, 6}, {3, 7}};
    r = kOrder[d.nBookletOrder - oemval::kBookletLeft][landscape ? 0 : 1];
  }
  if (r < 0 || r > 7) return;
  const bool colour = oemval::IsColourPictureMode(d.nColorMode);
  // Both tables are indexed by r and must stay in step: r = 0 is 425 in colour and 11008 in grey.
  static const UINT kColour[8] = {425, 423, 421, 419, 417, 415, 429, 427};
  static const UINT kGrey[8] = {11008, 11006, 11004, 11048, 11002, 11000, 11010, 11050};
  const UINT id = (colour ? kColour : kGrey)[r];
  const SIZE s = LibraryPictureSize(id);
  if (s.cx == 0) return;
  // The corner starts two pixels outside the left and top of the paper. For 0 and 4 it moves to
  // the right side and for 2 and 6 to the bottom, reaching six pixels past the edge: with p.right
  // at 110 and a width of 30, x is 86.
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
  // The row stands for orientation and direction, the column c for the finishing: none, staple,
  // fold, or both. Columns are two ids apart as each picture is followed by its mask, so a
  // portrait booklet that is only folded shows 11024 + 4 = 11028.
  int b = landscape ? (reversed ? 1 : 0) : (reversed && m.driverBooklet ? 3 : 2);
  int c = 0;
  if ((d.bStaple && d.bFolding) || d.bCenterStapleFold) c = 3;
  else if (d.bFolding) c = 2;
  else if (d.bStaple) c = 1;
  static const UINT kRows[4] = {11032, 11040, 11024, 11054};
  DrawPair(dc, kRows[b] + 2 * UINT(c), 5, s.top);
}

// Each function tests for itself whether its mark applies. The order matters where marks overlap,
// as a later one is painted over the earlier ones.
void DrawFinishingMarks(const RECT& paper, const RECT& sheet, HDC dc, const OEMDEV& d, BOOL landscape) {
  DrawBookletSpine(d, dc, sheet, landscape);
  DrawBindingMark(paper, dc, d, landscape);
  DrawPunchMarks(paper, dc, d, landscape);
  DrawStapleMarks(dc, paper, d, landscape);
  DrawDuplexMark(landscape, d, paper, dc);
  DrawBookletFinishingBadge(d, dc, sheet, landscape);
}

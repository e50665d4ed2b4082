/*
 * Keeps a small record of a watermark and its paper, and paints a miniature page with that
 * watermark into a dialog control. DrawWatermarkPreview composes the picture in an off-screen
 * bitmap: the page first, then the overlay corners, then the text in a logical space of points
 * clipped to the printable area; Present copies it to the screen. LayOutWatermark places the text,
 * frames and tiles through the stamp geometry helpers. WatermarkDrawing_SetPaper has to run before
 * painting, because rcPaperPoint scales the page. The record's lf supplies the face, weight and
 * slant, while text, size, angle, position, colour and frame are read from the OEMDEV's own
 * watermark.
 */
#include "sheetui/preview/watermark_drawing.h"

#include <algorithm>
#include <cstring>

#include "model/device_description.h"
#include "sheetui/preview/preview.h"
#include "stamp/stamp_geometry.h"
#include "state/state.h"

#include "exports/vlmdrvxu.h"
#include "records/oemdev_values.h"

namespace {

// TrueType fonts only (OUT_TT_ONLY_PRECIS).
constexpr BYTE kTrueTypeOnly = 7;
// The preview's logical space is the page in points: 72 to the inch.
constexpr LONG kPointsPerInch = 72;

// A field filled to its last character has no terminator; the count then stops at `capacity`
// instead of reading on.
size_t TextLength(const WCHAR* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return n;
}

// Copies at most `capacity` - 1 characters of a text that may lack its end.
void CopyText(WCHAR* to, size_t capacity, const WCHAR* from, size_t fromCapacity) {
  // One place is kept for the terminator, so `capacity` must be at least 1; with 0 the subtraction
  // would wrap around.
  const size_t n = std::min(TextLength(from, fromCapacity), capacity - 1);
  std::memcpy(to, from, n * sizeof(WCHAR));
  // The whole tail is zeroed, not just one terminator, so CopyWatermarkDef can copy its complete
  // face array without stray stack contents.
  std::fill(to + n, to + capacity, WCHAR(0));
}

// Text positions, box frames and tile steps take their turn from here, so they agree on the same
// truncated table; `angle` is in whole degrees.
stamp::Turn TurnOf(LONG angle) { return stamp::TurnOf(stamp::TruncatedDegrees(), angle); }

}  // namespace

WatermarkDrawing* CreateWatermarkDrawing() {
  // Zeroed memory means an empty rcPaperPoint until WatermarkDrawing_SetPaper runs, and
  // DrawWatermarkPreview then leaves the watermark out. The block must go back through LocalFree.
  return static_cast<WatermarkDrawing*>(LocalAlloc(LMEM_ZEROINIT, sizeof(WatermarkDrawing)));
}

void FreeWatermarkDrawing(WatermarkDrawing* drawing) {
  if (drawing) LocalFree(drawing);
}

void WatermarkDrawing_SetText(WatermarkDrawing* drawing, LPCWSTR text) {
  if (!drawing) return;
  if (!text) text = u"";
  // 63 also bounds the read: CopyWatermarkDef passes a record text that may run to 128 characters
  // without an end.
  CopyText(drawing->szText, 64, text, 63);
}

void WatermarkDrawing_SetColor(WatermarkDrawing* drawing, COLORREF colour) {
  if (drawing) drawing->crColor = colour;
}
void WatermarkDrawing_SetPosX(WatermarkDrawing* drawing, LONG x) {
  if (drawing) drawing->nPosX = x;
}
void WatermarkDrawing_SetPosY(WatermarkDrawing* drawing, LONG y) {
  if (drawing) drawing->nPosY = y;
}
void WatermarkDrawing_SetFrame(WatermarkDrawing* drawing, LONG frame) {
  if (drawing) drawing->nFrame = frame;
}

void WatermarkDrawing_SetPaper(WatermarkDrawing* drawing, BOOL portrait, LONG width, LONG length) {
  if (!drawing) return;
  // Not portrait, 2100 x 2970 becomes 2970 wide and 2100 long. The points are then derived from
  // the whole hundredths of an inch, the same two steps WatermarkPrintableArea uses for the
  // margins, so page and margins are converted alike.
  const LONG w = portrait ? width : length, l = portrait ? length : width;
  drawing->rcPaper = RECT{0, 0, w, l};
  const LONG wi = stamp::TenthMmToHundredthInch(w), li = stamp::TenthMmToHundredthInch(l);
  drawing->rcPaperInch = RECT{0, 0, wi, li};
  drawing->rcPaperPoint = RECT{0, 0, stamp::HundredthInchToPoints(wi), stamp::HundredthInchToPoints(li)};
}

void WatermarkDrawing_SetStyle(WatermarkDrawing* drawing, SHORT style) {
  if (!drawing || style < 1 || style > 4) return;
  drawing->lf.lfWeight = style >= 3 ? FW_BOLD : FW_NORMAL;
  drawing->lf.lfItalic = (style == 2 || style == 4) ? 1 : 0;
}

namespace {

// Travels through the enumeration's LPARAM; `font` means something only once `found` is set.
struct FamilySearch {
  const WCHAR* face;
  bool found;
  LOGFONTW font;
};

// Returning 0 ends the enumeration, so the first match wins, and 1 asks for the next family. The
// comparison is case-sensitive: "arial" does not find "Arial".
int OnFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM lParam) {
  auto* s = reinterpret_cast<FamilySearch*>(lParam);
  if (lstrcmpW(font->lfFaceName, s->face) != 0) return 1;
  s->font = *font;
  s->found = true;
  return 0;
}

}  // namespace

void FindFontFamily(LPCWSTR face, LOGFONTW* font) {
  if (!font) return;
  FamilySearch s{face ? face : u"", false, {}};
  if (HDC display = GetDC(nullptr)) {
    // An empty face name with DEFAULT_CHARSET makes GDI enumerate the families of every character
    // set; OnFamily does the filtering.
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    if (s.face[0]) EnumFontFamiliesExW(display, &all, &OnFamily, reinterpret_cast<LPARAM>(&s), 0);
    ReleaseDC(nullptr, display);
  }
  if (s.found) {
    *font = s.font;
    return;
  }
  *font = LOGFONTW{};
  // The result was zeroed just before, so it holds defined values even if the stock font cannot be
  // read.
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONTW), font);
}

void CopyWatermarkDef(WatermarkDrawing* drawing, const WatermarkRecord& record) {
  if (!drawing) return;
  WatermarkDrawing_SetText(drawing, record.szWmkStr);
  WCHAR face[32];
  CopyText(face, 32, record.szFontName, 32);
  // This replaces the whole LOGFONTW, so it has to come before the size, angle, face and style are
  // set below.
  FindFontFamily(face, &drawing->lf);
  // Stored as a positive number; DrawWatermarkText puts its own negative height into a copy before
  // it creates the font.
  drawing->lf.lfHeight = record.wSize;
  drawing->lf.lfWidth = 0;
  // GDI counts escapement in tenths of a degree: 45 becomes 450.
  drawing->lf.lfEscapement = record.nAngle * 10;
  drawing->lf.lfOutPrecision = kTrueTypeOnly;
  // The preview draws the fixed-pitch face under its TrueType name.
  if (lstrcmpW(face, u"Courier") == 0) lstrcpynW(face, u"Courier New", 32);
  // Written even when the lookup fell back to the default GUI font, so lf names the wanted face
  // either way. Both arrays hold 32 characters.
  std::memcpy(drawing->lf.lfFaceName, face, sizeof face);
  WatermarkDrawing_SetStyle(drawing, record.nStyle);
  WatermarkDrawing_SetColor(drawing, record.crColor);
  WatermarkDrawing_SetPosX(drawing, record.ptWmkPos.x);
  WatermarkDrawing_SetPosY(drawing, record.ptWmkPos.y);
  WatermarkDrawing_SetFrame(drawing, record.wFrame);
}

SHORT SinTenthDeg(WORD tenths) { return stamp::SinTenthDeg(tenths); }
SHORT CosTenthDeg(WORD tenths) { return stamp::CosTenthDeg(tenths); }

// Either output pointer may be null when only one coordinate is wanted.
void RotateWatermarkPoint(LONG centreX, LONG centreY, LONG angle, LONG x, LONG y, LONG* outX, LONG* outY) {
  const POINT p = stamp::Rotate(POINT{centreX, centreY}, TurnOf(angle), POINT{x, y});
  if (outX) *outX = p.x;
  if (outY) *outY = p.y;
}

// ---- geometry -----------------------------------------------------------------------------------
// The copies, frames and tiles as the page prints them (in points): the
// preview shows what prints.

namespace {

// The upper left corner of the unturned text box is turned about the centre, which gives the point
// where the slanted text has to start. For centre (300, 400) and a text of 100 x 20, that corner
// is (250, 390) before the turn. Frame values other than 2 and 3 leave `frame` empty, and the
// painter then draws none.
WatermarkCopy CopyAt(POINT centre, const WatermarkLayoutInput& in, const stamp::Turn& turn) {
  WatermarkCopy copy;
  copy.centre = centre;
  copy.textAt = stamp::Rotate(centre, turn, POINT{centre.x - in.textWidth / 2, centre.y - in.textHeight / 2});
  const SIZE half = stamp::FrameHalfExtents(in.textWidth, in.textHeight);
  if (in.mark->wFrame == 2)
    copy.frame = stamp::EllipseFrame(centre, half.cx, half.cy, stamp::TruncatedDegrees(), turn);
  if (in.mark->wFrame == 3) copy.frame = stamp::BoxFrame(centre, half.cx, half.cy, turn);
  return copy;
}

}  // namespace

BOOL LayOutWatermark(const WatermarkLayoutInput& in, std::vector<WatermarkCopy>* copies) {
  // Cleared first, so a FALSE return leaves no copies from an earlier layout.
  copies->clear();
  const WatermarkRecord& w = *in.mark;
  const stamp::Turn turn = TurnOf(w.nAngle);
  if (!w.bMultiStamp) {
    copies->push_back(CopyAt(stamp::SingleCentre(in.pageWidth, in.pageHeight, w.ptWmkPos.x, w.ptWmkPos.y), in, turn));
    return TRUE;
  }
  const bool framed = w.wFrame == 2 || w.wFrame == 3;
  // The text box, frame, pen width and turn all go into the step, so the pen passed here should
  // stay the one DrawWatermarkText draws with.
  const SIZE step = stamp::TileSteps(in.textWidth, in.textHeight, framed, WatermarkFramePen(w.wSize), turn,
                                     kPointsPerInch, kPointsPerInch);
  std::vector<POINT> centres;
  if (!stamp::TileCentres(in.pageWidth, in.pageHeight, w.ptWmkPos.x, w.ptWmkPos.y, step.cx, step.cy, &centres))
    return FALSE;
  for (const POINT& c : centres) copies->push_back(CopyAt(c, in, turn));
  return TRUE;
}

LONG WatermarkFramePen(LONG size) { return stamp::FramePenWidth(kPointsPerInch, size); }

// Margins given in tenths of a millimetre are converted, then assigned to the sides they occupy on
// the turned page. With margins of left 10, top 20, right 30 and bottom 40 points, a 600 x 800
// portrait page gives (10, 20, 570, 760). An 800 x 600 landscape page gives (40, 10, 780, 570), or
// (20, 30, 760, 590) with bOrient270.
RECT WatermarkPrintableArea(const OEMDEV& o, LONG pageWidth, LONG pageHeight) {
  auto points = [](LONG tenthMm) {
    // A zero or negative margin counts as none.
    return tenthMm > 0 ? stamp::HundredthInchToPoints(stamp::TenthMmToHundredthInch(tenthMm)) : 0;
  };
  const LONG left = points(o.rcMargin.left), top = points(o.rcMargin.top), right = points(o.rcMargin.right),
             bottom = points(o.rcMargin.bottom);
  // A landscape page's margins turn with it, as the job lays the page on
  // the paper.
  RECT r{left, top, pageWidth - right, pageHeight - bottom};
  if (o.nOrientation != 1)
    r = o.bOrient270 ? RECT{top, right, pageWidth - bottom, pageHeight - left}
                     : RECT{bottom, left, pageWidth - top, pageHeight - right};
  // Left and top are clamped first because they are the lower bounds for right and bottom.
  // Oversized margins therefore yield an empty rectangle, not an inverted one. The page sizes must
  // not be negative.
  r.left = std::clamp(r.left, LONG(0), pageWidth);
  r.top = std::clamp(r.top, LONG(0), pageHeight);
  r.right = std::clamp(r.right, r.left, pageWidth);
  r.bottom = std::clamp(r.bottom, r.top, pageHeight);
  return r;
}

COLORREF WatermarkPreviewColor(const WatermarkRecord& mark, BYTE colorMode) {
  // The top byte of a COLORREF is a type flag, not colour. Lightening comes before the grey
  // conversion, so the grey is that of the lightened colour.
  COLORREF c = mark.crColor & 0xFFFFFF;
  if (mark.bBkGrnd) c = stamp::LightenedOf(c);
  if (colorMode == 1) c = stamp::GreyOf(c);
  return c;
}

void WatermarkPreviewPalette(const PALETTEENTRY* system, UINT systemCount, COLORREF colour, PALETTEENTRY (&out)[256]) {
  std::memset(out, 0, sizeof out);
  // Fills entries 0 to 252 at most, leaving the last three for the preview's own colours. With 20
  // system entries, 20 to 252 stay black from the clearing above.
  for (UINT i = 0; i < 253 && i < systemCount && system; ++i) out[i] = system[i];
  auto entry = [](COLORREF c) { return PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0}; };
  out[253] = entry(RGB(255, 255, 255));
  out[254] = entry(colour);
  out[255] = entry(stamp::LightenedOf(colour));
}

// ---- painting -----------------------------------------------------------------------------------

namespace {

// Corner brackets at the page's corners when an overlay form is in use.
void DrawOverlayCorners(HDC dc, const RECT& page, const OEMDEV& o) {
  // Without a device description the type counts as 0, so bOverlay decides.
  const DeviceDescription* desc = GetDeviceDescription();
  const LONG type = desc ? desc->Overlay_DlgType : 0;
  const bool shown = ((type == 0 || type == 1) && o.bOverlay) ||
                     (type == 2 && (o.nOverlay_Switch_op == 2 || o.nOverlay_Switch_op == 3));
  if (!shown) return;
  HPEN pen = CreatePen(PS_SOLID, 1, o.nColorMode == oemval::kColorModeGrey ? RGB(128, 128, 128) : RGB(0, 0, 0));
  if (!pen) return;
  HGDIOBJ old = SelectObject(dc, pen);
  constexpr LONG kSide = 5, kEnd = 8, kStroke = 12;
  // x and y are the bracket's corner, dx and dy the direction of its arms into the page. For a
  // page at left 10, top 20 the first corner is (15, 28), with arms running to x = 27 and y = 40.
  const struct { LONG x, y, dx, dy; } corners[4] = {
      {page.left + kSide, page.top + kEnd, 1, 1},
      {page.right - kSide, page.top + kEnd, -1, 1},
      {page.left + kSide, page.bottom - kEnd, 1, -1},
      {page.right - kSide, page.bottom - kEnd, -1, -1},
  };
  for (const auto& c : corners) {
    MoveToEx(dc, c.x + c.dx * kStroke, c.y, nullptr);
    LineTo(dc, c.x, c.y);
    LineTo(dc, c.x, c.y + c.dy * kStroke);
  }
  // A pen still selected into a DC cannot be deleted, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The width is in logical units; under the preview's mapping these are points, so the line shrinks
// with the page.
bool DrawPolyline(HDC dc, const std::vector<POINT>& points, LONG width, COLORREF colour) {
  HPEN pen = CreatePen(PS_SOLID, width, colour);
  if (!pen) return false;
  HGDIOBJ old = SelectObject(dc, pen);
  const bool ok = Polyline(dc, points.data(), int(points.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
  return ok;
}

// The watermark in the page's logical space of points.
void DrawWatermarkText(HDC dc, const WatermarkDrawing& drawing, const OEMDEV& o, LONG pageWidth, LONG pageHeight) {
  const WatermarkRecord& w = o.WmkInfo;
  // Measured on the watermark's own text, up to 128 characters, not on the record's shorter
  // szText.
  const size_t length = TextLength(w.szWmkStr, 128);
  if (length == 0 || w.wSize == 0) return;
  LOGFONTW lf = drawing.lf;
  // A negative height asks for the character height without internal leading. One logical unit is
  // a point here, so size 48 gives 48 units.
  lf.lfHeight = -LONG(w.wSize);
  lf.lfEscapement = lf.lfOrientation = w.nAngle * 10;
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return;
  HGDIOBJ oldFont = SelectObject(dc, font);
  const COLORREF colour = WatermarkPreviewColor(w, o.nColorMode);
  SetTextColor(dc, colour);
  // Keeps a character's background from blanking the page or neighbouring copies it overlaps.
  SetBkMode(dc, TRANSPARENT);
  SIZE extent{};
  TEXTMETRICW tm{};
  std::vector<WatermarkCopy> copies;
  // Both measurements need the font selected above. GDI measures as if the text ran horizontally,
  // which is the unturned box CopyAt expects.
  if (GetTextExtentPoint32W(dc, w.szWmkStr, int(length), &extent) && GetTextMetricsW(dc, &tm) &&
      LayOutWatermark(WatermarkLayoutInput{pageWidth, pageHeight, extent.cx, tm.tmHeight, &w}, &copies)) {
    const LONG pen = WatermarkFramePen(w.wSize);
    for (const WatermarkCopy& c : copies) {
      ExtTextOutW(dc, c.textAt.x, c.textAt.y, 0, nullptr, w.szWmkStr, UINT(length), nullptr);
      if (!c.frame.empty()) DrawPolyline(dc, c.frame, pen, colour);
    }
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

// Copies the finished picture to the control; an 8-bit screen gets a palette
// holding the watermark's colours first.
void Present(HDC screen, HDC memory, const BITMAPINFO& info, const void* bits, LONG width, LONG height,
             COLORREF colour) {
  // Other depths take the finished bitmap as it is. On an 8-bit screen the 24-bit pixels are drawn
  // again from `bits`, so that they are matched against the palette realised here.
  if (GetDeviceCaps(screen, BITSPIXEL) != 8) {
    BitBlt(screen, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    return;
  }
  PALETTEENTRY system[256] = {};
  const UINT count = GetSystemPaletteEntries(screen, 0, 253, system);
  // Has to match the layout of LOGPALETTE, two WORDs followed by the entries, because it is cast
  // to one; LOGPALETTE itself declares a single entry.
  struct {
    WORD version, count;
    PALETTEENTRY entries[256];
  } logical{0x300, 256, {}};
  WatermarkPreviewPalette(system, count, colour, logical.entries);
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
  // If no palette could be made, the picture is still drawn with the one the DC already has.
  HPALETTE old = palette ? SelectPalette(screen, palette, FALSE) : nullptr;
  if (palette) RealizePalette(screen);
  StretchDIBits(screen, 0, 0, width, height, 0, 0, width, height, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  if (old) SelectPalette(screen, old, FALSE);
  if (palette) DeleteObject(palette);
}

}  // namespace

// Returns FALSE before anything is painted if the control, its area, a DC or the bitmap is
// lacking. Otherwise the picture is presented and the result is TRUE, even if the watermark itself
// had to be left out.
BOOL DrawWatermarkPreview(WatermarkDrawing* drawing, HWND dialog, int controlId, const OEMDEV* oemdev) {
  if (!drawing || !oemdev) return FALSE;
  HWND control = GetDlgItem(dialog, controlId);
  if (!control) return FALSE;
  RECT client{};
  GetClientRect(control, &client);
  const LONG width = client.right - client.left, height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return FALSE;
  HDC screen = GetDC(control);
  if (!screen) return FALSE;
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // 24 bits whatever the screen's depth, so colours are reduced only in Present.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = memory ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!dib) {
    if (memory) DeleteDC(memory);
    ReleaseDC(control, screen);
    return FALSE;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, dib);
  PatBlt(memory, 0, 0, width, height, WHITENESS);
  DrawSunkenFrame(memory, &client);

  // The rectangle starts at 0, 0, so right and bottom are the page's width and height.
  const LONG pageWidth = drawing->rcPaperPoint.right, pageHeight = drawing->rcPaperPoint.bottom;
  drawing->rcPreview = stamp::PlacePage(width, height, pageWidth, pageHeight);
  const RECT& page = drawing->rcPreview;
  HGDIOBJ oldPen = SelectObject(memory, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(memory, GetStockObject(WHITE_BRUSH));
  Rectangle(memory, page.left, page.top, page.right, page.bottom);
  SelectObject(memory, oldBrush);
  SelectObject(memory, oldPen);
  DrawOverlayCorners(memory, page, *oemdev);

  // Zero extents cannot make a mapping; an unset paper size ends up here and gives a preview
  // without a watermark.
  if (pageWidth > 0 && pageHeight > 0 && page.right > page.left && page.bottom > page.top) {
    const int saved = SaveDC(memory);
    // The extents take effect only in this mapping mode, so it is set first. A page of 600 x 800
    // points shown on 150 x 200 pixels gets 4 points to the pixel.
    SetMapMode(memory, MM_ANISOTROPIC);
    SetWindowExtEx(memory, pageWidth, pageHeight, nullptr);
    SetViewportExtEx(memory, page.right - page.left, page.bottom - page.top, nullptr);
    SetViewportOrgEx(memory, page.left, page.top, nullptr);
    // The watermark is placed on, and cut at, the part of the page that
    // prints, as the job draws it.
    const RECT printable = WatermarkPrintableArea(*oemdev, pageWidth, pageHeight);
    // Moves logical (0, 0) to the printable area's corner: with a left margin of 40 points at 4
    // points to the pixel, it lands 10 pixels right of the page's edge. The clip below is in
    // logical units and so relies on this origin.
    SetWindowOrgEx(memory, -printable.left, -printable.top, nullptr);
    const LONG printWidth = printable.right - printable.left, printHeight = printable.bottom - printable.top;
    IntersectClipRect(memory, 0, 0, printWidth, printHeight);
    DrawWatermarkText(memory, *drawing, *oemdev, printWidth, printHeight);
    RestoreDC(memory, saved);  // the mapping and the clip go with it
  }

  // The plain colour is passed because WatermarkPreviewPalette adds the lightened form itself.
  Present(screen, memory, info, bits, width, height, oemdev->WmkInfo.crColor & 0xFFFFFF);
  // The bitmap must leave the DC before it can be deleted.
  SelectObject(memory, oldBitmap);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(control, screen);
  return TRUE;
}

// Display DCs and their objects: window and memory DCs, stock and made
// pens, brushes, fonts and palettes, and the drawing calls. Every pixel
// operation goes through the graphics engine's raster loop (RunRop), so
// each raster operation has one implementation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <mutex>
#include <variant>

#include "base/internal.h"
#include "gdi/display_internal.h"
#include "gdi/printer_internal.h"
#include <vlmplat/user.h>
#include <vlmplat/winuser.h>
#include "gdi/raster_internal.h"
#include "gdi/regions.h"

namespace vlmplat::gdi {
namespace {

// One table under this kind holds pens, brushes, fonts, palettes and DCs together, so a valid
// handle says nothing about what it names. Object::type has to be checked before the variant is
// read, which is what Get and FindDC do.
constexpr HandleKind kDisplayKind = static_cast<HandleKind>(0x31);

// Drawing here reads only the LOGPEN. The other fields keep what ExtCreatePen was given, so that
// PenDetailOf can hand out the full pen.
struct PenObj {
  LOGPEN pen{};
  DWORD style = 0;  // ExtCreatePen's style bits
  bool extended = false;
  // Filled only for PS_USERSTYLE pens and empty for the rest.
  std::vector<DWORD> dashes;
};
// Display drawing paints hatched and pattern brushes in their colour.
struct BrushObj {
  // A null brush paints nothing: BrushColour fails for it, and the shape functions then leave out
  // the fill. It is reported outside as BS_NULL whatever its style field says.
  bool null = false;
  COLORREF colour = 0;
  UINT style = BS_SOLID;
  ULONG hatch = 0;
  // Set only through AddPatternBrush. Such a brush has colour 0, so display fills treat it as
  // black.
  std::shared_ptr<const PatternPicture> pattern;
};
struct FontObj {
  LOGFONTW font{};
};
struct PaletteObj {
  std::vector<PALETTEENTRY> entries;
};
struct DcObj {
  std::shared_ptr<DeviceContext> dc;
};

// The type and the variant's alternative must agree, because std::get throws on a mismatch. OBJ_DC
// and OBJ_MEMDC both carry a DcObj. Stock objects are marked so that deleting them does nothing.
struct Object {
  DWORD type = 0;
  bool stock = false;
  std::variant<PenObj, BrushObj, FontObj, PaletteObj, DcObj> v;
};

// The table is allocated once and never freed, so no static destructor takes it down while other
// code may still hold handles at exit.
HandleTable<Object>& Objects() {
  static auto* t = new HandleTable<Object>(kDisplayKind);
  return *t;
}

// The caller must pass the alternative that belongs to the type, as nothing here compares the two.
// The handle comes straight from the table's Add.
HGDIOBJ AddObject(DWORD type, decltype(Object::v) v, bool stock = false) {
  auto o = std::make_shared<Object>();
  o->type = type;
  o->stock = stock;
  o->v = std::move(v);
  return Objects().Add(o);
}

// Gives null both for an unknown handle and for one of another type, so a caller that gets an
// object may read the matching alternative with std::get.
std::shared_ptr<Object> Get(HGDIOBJ h, DWORD type) {
  auto o = Objects().Get(h);
  return (o && o->type == type) ? o : nullptr;
}

// A negative height asks for a character height and a positive one for a cell height, as in GDI.
// At most 31 characters of the face are copied, and the zeroed structure supplies the terminator.
LOGFONTW MakeFont(LONG height, LONG weight, const char16_t* face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  for (int i = 0; face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

// The slots are indexed by the stock constants themselves, so an index that stands for no object
// stays null. The monochrome bitmap has no handle; memory DCs share it until a bitmap is selected
// into them.
struct Stock {
  HGDIOBJ objects[20] = {};
  std::shared_ptr<DeviceBitmap> monoDefault;
};

// Built on the first call by the static's initialiser, which C++ runs once even when threads race
// for it. Nothing inside the lambda may call Stocks again, since re-entering the initialiser is
// undefined.
Stock& Stocks() {
  static Stock* s = [] {
    auto* st = new Stock;
    auto brush = [](COLORREF c) { return AddObject(OBJ_BRUSH, BrushObj{false, c, BS_SOLID, 0, nullptr}, true); };
    st->objects[WHITE_BRUSH] = brush(RGB(255, 255, 255));
    st->objects[LTGRAY_BRUSH] = brush(RGB(192, 192, 192));
    st->objects[GRAY_BRUSH] = brush(RGB(128, 128, 128));
    st->objects[DKGRAY_BRUSH] = brush(RGB(64, 64, 64));
    st->objects[BLACK_BRUSH] = brush(RGB(0, 0, 0));
    st->objects[NULL_BRUSH] = AddObject(OBJ_BRUSH, BrushObj{true, 0, BS_SOLID, 0, nullptr}, true);
    st->objects[WHITE_PEN] = AddObject(OBJ_PEN, PenObj{LOGPEN{PS_SOLID, {1, 0}, RGB(255, 255, 255)}, 0, false, {}}, true);
    st->objects[BLACK_PEN] = AddObject(OBJ_PEN, PenObj{LOGPEN{PS_SOLID, {1, 0}, RGB(0, 0, 0)}, 0, false, {}}, true);
    st->objects[NULL_PEN] = AddObject(OBJ_PEN, PenObj{LOGPEN{PS_NULL, {1, 0}, 0}, 0, false, {}}, true);
    st->objects[OEM_FIXED_FONT] = AddObject(OBJ_FONT, FontObj{MakeFont(12, FW_NORMAL, u"Terminal")}, true);
    st->objects[ANSI_FIXED_FONT] = AddObject(OBJ_FONT, FontObj{MakeFont(-13, FW_NORMAL, u"Courier New")}, true);
    st->objects[ANSI_VAR_FONT] = AddObject(OBJ_FONT, FontObj{MakeFont(-11, FW_NORMAL, u"MS Sans Serif")}, true);
    st->objects[SYSTEM_FONT] = AddObject(OBJ_FONT, FontObj{MakeFont(16, FW_BOLD, u"System")}, true);
    // An alias and not a second font: both indexes return the same handle. DC_BRUSH and DC_PEN
    // below share the white brush and the black pen in the same way.
    st->objects[DEVICE_DEFAULT_FONT] = st->objects[SYSTEM_FONT];
    st->objects[DEFAULT_PALETTE] = AddObject(OBJ_PAL, PaletteObj{}, true);
    st->objects[SYSTEM_FIXED_FONT] = AddObject(OBJ_FONT, FontObj{MakeFont(-13, FW_NORMAL, u"Courier New")}, true);
    st->objects[DEFAULT_GUI_FONT] = AddObject(OBJ_FONT, FontObj{MakeFont(-11, FW_NORMAL, u"MS Shell Dlg")}, true);
    st->objects[DC_BRUSH] = st->objects[WHITE_BRUSH];
    st->objects[DC_PEN] = st->objects[BLACK_PEN];
    auto mono = std::make_shared<DeviceBitmap>();
    // One pixel of one bit, with its row padded to 16 bits, gives the stride of 2 bytes. The bits
    // are filled with 0xFF, so the pixel reads as 1, which is white.
    mono->info = BITMAP{0, 1, 1, 2, 1, 1, nullptr};
    mono->bits.assign(2, 0xFF);
    st->monoDefault = mono;
    return st;
  }();
  return *s;
}

// The clip is copied from baseClip, so baseClip must be set before this runs. Fields not named
// here keep DcState's own defaults.
DcState FreshState(const DeviceContext& dc) {
  DcState s;
  Stock& st = Stocks();
  s.pen = st.objects[BLACK_PEN];
  s.brush = st.objects[WHITE_BRUSH];
  s.font = st.objects[SYSTEM_FONT];
  s.palette = st.objects[DEFAULT_PALETTE];
  s.clip = dc.baseClip;
  return s;
}

// The DC's state is replaced here, so anything a caller put into it earlier is lost; target,
// origin and baseClip lie outside the state and survive. The type is worked out before the move,
// which leaves dc empty.
HDC AddDC(std::shared_ptr<DeviceContext> dc) {
  dc->s = FreshState(*dc);
  const DWORD type = dc->memory ? OBJ_MEMDC : OBJ_DC;
  return static_cast<HDC>(AddObject(type, DcObj{std::move(dc)}));
}

RECT Normalized(RECT r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Rectangles that don't meet give an empty result and not an inverted one. Cutting 0..10 with
// 20..30 gives left 20 and right 10, and right is then raised to 20.
RECT Cut(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

POINT ToDevice(const DeviceContext& dc, LONG x, LONG y) { return LogicalToDevice(dc, x, y); }

// v x num / den rounded half away from zero, as the mapping rounds.
LONG ScaleRounded(int64_t v, int64_t num, int64_t den) {
  // The sign moves to the numerator so that the rounding below has to look at the sign of n alone.
  // A zero den is not allowed.
  if (den < 0) num = -num, den = -den;
  const int64_t n = v * num;
  // Integer division drops the fraction, so half the divisor is first added away from zero. With
  // den 2, n = 5 gives (5 + 1) / 2 = 3 and n = -5 gives (-5 - 1) / 2 = -3.
  const int64_t q = (n >= 0 ? n + den / 2 : n - den / 2) / den;
  // The result is held to the 32-bit range, so a far-off coordinate stops at the limit and doesn't
  // wrap to the other side.
  return LONG(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

bool Mapped(const DeviceContext& dc) { return dc.s.mapMode != MM_TEXT; }

// MM_ISOTROPIC keeps one unit the same size along both axes: the viewport
// extent of the axis with the larger scale is cut to the other's.
void KeepIsotropic(DcState& s) {
  if (s.mapMode != MM_ISOTROPIC) return;
  // The signs are left out of the comparison, since an axis may be flipped. A window of 100 x 100
  // in a viewport of 200 x 300 has scales 2 and 3, so the viewport's height is cut to 2 x 100 =
  // 200.
  const double sx = std::fabs(double(s.viewportExt.cx) / s.windowExt.cx);
  const double sy = std::fabs(double(s.viewportExt.cy) / s.windowExt.cy);
  if (sx > sy) {
    const LONG cx = LONG(std::lround(sy * std::labs(s.windowExt.cx)));
    // The extent keeps its sign, so an axis that ran backwards still does after the cut.
    s.viewportExt.cx = s.viewportExt.cx < 0 ? -cx : cx;
  } else if (sy > sx) {
    const LONG cy = LONG(std::lround(sx * std::labs(s.windowExt.cy)));
    s.viewportExt.cy = s.viewportExt.cy < 0 ? -cy : cy;
  }
}

// Extents of opposite sign flip an axis and swap the corners, so the result is put in order again
// before it is used for filling or clipping.
RECT ToDevice(const DeviceContext& dc, const RECT& r) {
  POINT a = ToDevice(dc, r.left, r.top), b = ToDevice(dc, r.right, r.bottom);
  return Normalized(RECT{a.x, a.y, b.x, b.y});
}

// Fills device rectangle `r` (clipped) with a solid colour under a raster operation.
void FillDevice(const DeviceContext& dc, RECT r, COLORREF colour, ULONG rop3) {
  Bits bits;
  if (!TargetBits(dc, &bits)) return;
  // Cutting to the bitmap as well as to the clip is what keeps the direct row writes below inside
  // the pixel buffer. The clip alone may reach past the bitmap.
  r = Cut(Cut(r, dc.s.clip), RECT{0, 0, bits.cx, bits.cy});
  if (r.left >= r.right || r.top >= r.bottom) return;
  BrushPattern pattern;
  pattern.solid = true;
  pattern.color = ColourToPixel(colour, bits.bpp);
  // A plain solid fill of 32-bit pixels is a row copy of one value.
  if (rop3 == 0xF0 && bits.bpp == 32) {
    // The row address is y times delta from scan0, which also holds for bottom-up bitmaps, whose
    // delta is negative.
    for (LONG y = r.top; y < r.bottom; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(bits.scan0 + ptrdiff_t(y) * bits.delta) + r.left;
      std::fill_n(row, size_t(r.right - r.left), uint32_t(pattern.color));
    }
    return;
  }
  // Other operations and 1-bit or 24-bit targets go through RunRop. The rop3 is repeated in both
  // bytes, so foreground and background get the same operation. The source callback returns 0, as
  // a fill has no source picture.
  std::vector<RECTL> rects{r};
  RunRop(bits, rects, rop3 | rop3 << 8, &pattern, POINTL{0, 0}, [](LONG, LONG) { return 0u; },
         [](LONG, LONG) { return false; });
}

// Gives the one colour a brush paints with. FALSE stands for a null brush or a handle that is no
// brush, and callers then leave the area as it is.
bool BrushColour(HGDIOBJ brush, COLORREF* colour) {
  ULONG_PTR v = reinterpret_cast<ULONG_PTR>(brush);
  // Window classes pass a system colour as its index plus one, cast to a brush. The value 16
  // therefore means GetSysColor(15), the button face colour. These small values must be caught
  // before the table lookup.
  if (v > 0 && v <= 31) {  // a system colour index + 1, as window classes give it
    *colour = GetSysColor(int(v) - 1);
    return true;
  }
  auto o = Get(brush, OBJ_BRUSH);
  if (!o) return false;
  const BrushObj& b = std::get<BrushObj>(o->v);
  if (b.null) return false;
  *colour = b.colour;
  return true;
}

// The pen is copied out, so callers may scale its width without touching the selected object. A
// deleted or PS_NULL pen gives false, which means no outline.
bool PenOf(const DeviceContext& dc, LOGPEN* pen) {
  auto o = Get(dc.s.pen, OBJ_PEN);
  if (!o) return false;
  *pen = std::get<PenObj>(o->v).pen;
  return pen->lopnStyle != PS_NULL;
}

// One step of a thick line: a square around the point. Width 3 at x = 10 covers 9 to 11; width 4
// covers 8 to 11, with the extra pixel on the left and top side.
void Plot(const DeviceContext& dc, LONG x, LONG y, LONG width, COLORREF c) {
  LONG h = width / 2;
  FillDevice(dc, RECT{x - h, y - h, x - h + std::max<LONG>(width, 1), y - h + std::max<LONG>(width, 1)}, c, 0xF0);
}

// A line from a to b without its last point, in device coordinates.
void DeviceLine(const DeviceContext& dc, POINT a, POINT b, const LOGPEN& pen) {
  // Bresenham's line for any direction. dy is kept negative, so err can hold the balance of both
  // axes in one number.
  LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
  LONG sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  LONG err = dx + dy;
  LONG x = a.x, y = a.y, step = 0;
  // A thin solid horizontal or vertical line is filled as one rectangle, which saves a fill for
  // each pixel.
  if (pen.lopnWidth.x <= 1 && pen.lopnStyle == PS_SOLID && (a.x == b.x || a.y == b.y)) {
    RECT r = a.x == b.x ? RECT{a.x, std::min(a.y, b.y + 1), a.x + 1, std::max(a.y + 1, b.y)}
                        : RECT{std::min(a.x, b.x + 1), a.y, std::max(a.x + 1, b.x), a.y + 1};
    // When the ends differ, exactly one of these four cases replaces r. Each takes in point a and
    // leaves out b: going up from y = 10 to y = 5 fills rows 6 to 10.
    if (a.x == b.x && a.y < b.y) r = RECT{a.x, a.y, a.x + 1, b.y};
    if (a.x == b.x && a.y > b.y) r = RECT{a.x, b.y + 1, a.x + 1, a.y + 1};
    if (a.y == b.y && a.x < b.x) r = RECT{a.x, a.y, b.x, a.y + 1};
    if (a.y == b.y && a.x > b.x) r = RECT{b.x + 1, a.y, a.x + 1, a.y + 1};
    FillDevice(dc, r, pen.lopnColor, 0xF0);
    return;
  }
  while (!(x == b.x && y == b.y)) {
    // step counts the pixels walked, including those not drawn. Dots are on for every second
    // pixel, and a dash is 18 pixels on and 6 off.
    bool on = pen.lopnStyle == PS_SOLID || pen.lopnStyle == PS_INSIDEFRAME ||
              (pen.lopnStyle == PS_DOT && step % 2 == 0) || (pen.lopnStyle == PS_DASH && step % 24 < 18);
    if (on) Plot(dc, x, y, pen.lopnWidth.x, pen.lopnColor);
    ++step;
    // e2 is fixed before both tests, so one round can move along both axes. From 0,0 to 4,2 the
    // line plots 0,0, then 1,1, then 2,1, then 3,2, and stops on reaching 4,2 without drawing it.
    LONG e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

std::string Utf8(const WCHAR* s, size_t n) { return ToUtf8(std::u16string(s, n)); }

}  // namespace

// The result is a position on the target surface, with the DC's origin already added. In a scaled
// mode with window origin 10, window extent 100, viewport extent 200, viewport origin 5 and DC
// origin 0, x = 60 becomes 50 x 200 / 100 + 5 = 105.
POINT LogicalToDevice(const DeviceContext& dc, LONG x, LONG y) {
  if (!Mapped(dc)) return POINT{x + dc.s.viewport.x + dc.origin.x, y + dc.s.viewport.y + dc.origin.y};
  const DcState& m = dc.s;
  return POINT{ScaleRounded(int64_t(x) - m.windowOrg.x, m.viewportExt.cx, m.windowExt.cx) + m.viewport.x + dc.origin.x,
               ScaleRounded(int64_t(y) - m.windowOrg.y, m.viewportExt.cy, m.windowExt.cy) + m.viewport.y + dc.origin.y};
}

// Lengths take the extents without sign, so a flipped axis doesn't turn a pen width negative.
// Origins play no part, and in MM_TEXT the length passes unchanged.
LONG LengthToDeviceX(const DeviceContext& dc, LONG v) {
  return Mapped(dc) ? ScaleRounded(v, std::labs(dc.s.viewportExt.cx), std::labs(dc.s.windowExt.cx)) : v;
}
LONG LengthToDeviceY(const DeviceContext& dc, LONG v) {
  return Mapped(dc) ? ScaleRounded(v, std::labs(dc.s.viewportExt.cy), std::labs(dc.s.windowExt.cy)) : v;
}
// The same ratio turned over. Both directions round, so a length taken to device units and back
// may differ from what it was.
LONG LengthToLogicalX(const DeviceContext& dc, LONG v) {
  return Mapped(dc) ? ScaleRounded(v, std::labs(dc.s.windowExt.cx), std::labs(dc.s.viewportExt.cx)) : v;
}
LONG LengthToLogicalY(const DeviceContext& dc, LONG v) {
  return Mapped(dc) ? ScaleRounded(v, std::labs(dc.s.windowExt.cy), std::labs(dc.s.viewportExt.cy)) : v;
}

// The clip is given in surface coordinates and not relative to origin, because fills compare it
// with points that already include the origin. The DC shares the bitmap object and so keeps its
// pixels in memory.
HDC MakeSurfaceDC(HBITMAP surface, POINT origin, RECT clip, HWND window) {
  auto dc = std::make_shared<DeviceContext>();
  dc->target = FindDeviceBitmap(surface);
  dc->origin = origin;
  dc->window = window;
  dc->baseClip = clip;
  return AddDC(dc);
}

// Takes both kinds of DC of this table and returns null for other handles. The shared pointer
// keeps the context alive through a call even if its handle is deleted meanwhile.
std::shared_ptr<DeviceContext> FindDC(HDC h) {
  auto o = Objects().Get(h);
  if (!o || (o->type != OBJ_DC && o->type != OBJ_MEMDC)) return nullptr;
  return std::get<DcObj>(o->v).dc;
}

// Gives a view of the bitmap's own memory and not a copy: drawing writes through it, and it holds
// only as long as the bitmap does. A window DC without a bitmap gives false, and the drawing
// functions then paint nothing.
bool TargetBits(const DeviceContext& dc, Bits* bits) {
  const DeviceBitmap* b = dc.target.get();
  if (dc.memory && b == nullptr) b = Stocks().monoDefault.get();
  if (b == nullptr || b->bits.empty()) return false;
  const BITMAP& i = b->info;
  bits->bpp = i.bmBitsPixel;
  bits->cx = i.bmWidth;
  bits->cy = i.bmHeight;
  // The DC is const to the drawing code, but its pixels are meant to be written through the view,
  // hence the cast.
  BYTE* data = const_cast<BYTE*>(b->bits.data());
  if (b->bottomUp) {
    // Row 0 is the top row, which a bottom-up bitmap stores last. With 3 rows of 8 bytes, scan0 is
    // at byte 16 and delta is -8, so row 2 lands on byte 0.
    bits->scan0 = data + size_t(i.bmHeight - 1) * size_t(i.bmWidthBytes);
    bits->delta = -i.bmWidthBytes;
  } else {
    bits->scan0 = data;
    bits->delta = i.bmWidthBytes;
  }
  return true;
}

// A COLORREF has red in its low byte while a pixel has blue there, so the two are swapped:
// RGB(255, 0, 0), 0x0000FF, becomes 0xFF0000. On one bit the weighted brightness decides: grey 128
// gives 12800 and turns white, grey 127 turns black.
ULONG ColourToPixel(COLORREF c, ULONG bpp) {
  BYTE r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  if (bpp == 1) return (r * 30 + g * 59 + b * 11) >= 128 * 100 ? 1 : 0;
  return ULONG(b) | ULONG(g) << 8 | ULONG(r) << 16;
}

// Undoes the byte swap of ColourToPixel. A 1-bit pixel comes back as pure white or black, so a
// colour drawn on such a bitmap is not what is read back.
COLORREF PixelToColour(ULONG v, ULONG bpp) {
  if (bpp == 1) return v ? RGB(255, 255, 255) : RGB(0, 0, 0);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

bool LogFontOf(HGDIOBJ font, LOGFONTW* out) {
  auto o = Get(font, OBJ_FONT);
  if (!o) return false;
  *out = std::get<FontObj>(o->v).font;
  return true;
}

bool DeleteDisplayObject(HGDIOBJ object) {
  auto o = Objects().Get(object);
  if (!o) return false;
  // Deleting a stock object reports success and leaves it in place, since new DCs keep selecting
  // those handles.
  if (o->stock) return true;
  if (o->type == OBJ_DC || o->type == OBJ_MEMDC) return false;  // DeleteDC frees those
  // Only the table's reference goes. A DC that still has the object selected keeps a handle that
  // no longer resolves, so PenOf and BrushColour fail and that part of the drawing is left out.
  Objects().Remove(object);
  return true;
}

// Returns -1 when the handle isn't in this table, so that a caller can tell that from 0, a
// failure. With no buffer it returns the size needed; otherwise it copies at most size bytes and
// returns how many.
int GetDisplayObject(HGDIOBJ object, int size, LPVOID buffer) {
  auto o = Objects().Get(object);
  if (!o) return -1;
  const void* src = nullptr;
  int n = 0;
  // Declared outside the switch because src points at it until the copy at the end.
  LOGBRUSH lb{};
  switch (o->type) {
    case OBJ_PEN: src = &std::get<PenObj>(o->v).pen; n = int(sizeof(LOGPEN)); break;
    case OBJ_FONT: src = &std::get<FontObj>(o->v).font; n = int(sizeof(LOGFONTW)); break;
    case OBJ_BRUSH: {
      const BrushObj& b = std::get<BrushObj>(o->v);
      // The brush is turned into a LOGBRUSH on the spot, as BrushObj has another layout. A null
      // brush shows BS_NULL here.
      lb = LOGBRUSH{UINT(b.null ? BS_NULL : b.style), b.colour, b.hatch};
      src = &lb;
      n = int(sizeof(LOGBRUSH));
      break;
    }
    default: SetLastError(ERROR_INVALID_HANDLE); return 0;
  }
  if (buffer == nullptr) return n;
  n = std::min(n, size);
  if (n <= 0) return 0;
  std::memcpy(buffer, src, size_t(n));
  return n;
}

// ---- recording ----
namespace {
// Holds the log of drawing calls. The text outlives the end of a recording and is cleared when the
// next one starts.
struct Recorder {
  std::mutex mu;
  bool on = false;
  std::string text;
};
Recorder& Rec() {
  static Recorder* r = new Recorder;
  return *r;
}
}  // namespace

void Record(const std::string& line) {
  Recorder& r = Rec();
  std::lock_guard<std::mutex> lock(r.mu);
  // The flag is tested again under the lock, because recording may have been switched off while
  // the caller was formatting its line.
  if (r.on) r.text += line + "\n";
}
bool Recording() { return Rec().on; }

}  // namespace vlmplat::gdi

using namespace vlmplat;
using namespace vlmplat::gdi;

// Stopping leaves the text in place, so it can be fetched afterwards with VlmGdiRecordText.
void VlmGdiRecord(BOOL on) {
  std::lock_guard<std::mutex> lock(Rec().mu);
  Rec().on = on != FALSE;
  if (on) Rec().text.clear();
}

// The return value is the full size with the terminator, whatever was copied, so a first call
// without a buffer tells how much to allocate. With 10 characters of text and a size of 5, it
// copies 4 and a zero and returns 11.
DWORD VlmGdiRecordText(char* buffer, DWORD size) {
  std::lock_guard<std::mutex> lock(Rec().mu);
  const std::string& t = Rec().text;
  if (buffer && size) {
    size_t n = std::min<size_t>(t.size(), size - 1);
    std::memcpy(buffer, t.data(), n);
    buffer[n] = 0;
  }
  return DWORD(t.size() + 1);
}

// The arguments are evaluated and formatted only while recording, so they must have no side
// effects. Lines longer than 255 characters are cut by snprintf.
#define RECORD(...)                                   \
  do {                                                \
    if (Recording()) {                                \
      char line_[256];                                \
      std::snprintf(line_, sizeof line_, __VA_ARGS__); \
      Record(line_);                                  \
    }                                                 \
  } while (0)

// ---- DCs ------------------------------------------------------------------------------------

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR, const DEVMODEW* mode) {
  // Anything but the name DISPLAY, in any case, goes to the printer side, including a null driver.
  if (driver == nullptr || !EqualsNoCase(driver, u"DISPLAY")) return CreatePrinterDC(driver, device, mode);
  auto dc = std::make_shared<DeviceContext>();
  // This DC has no bitmap and an empty clip. It answers questions such as GetDeviceCaps, but
  // drawing on it leaves no trace.
  dc->baseClip = RECT{0, 0, 0, 0};
  return AddDC(dc);
}

// The DC passed in has no influence. The new one starts on the shared 1 x 1 monochrome bitmap with
// a clip to match, and selecting a bitmap replaces both.
HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_shared<DeviceContext>();
  dc->memory = true;
  dc->target = Stocks().monoDefault;
  dc->baseClip = RECT{0, 0, 1, 1};
  return AddDC(dc);
}

BOOL DeleteDC(HDC h) {
  if (IsPrinterDC(h)) return DeletePrinterDC(h);
  if (!FindDC(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Removes the handle. The context itself goes when the last shared pointer to it does, and
  // objects selected into it are not deleted with it.
  Objects().Remove(h);
  return TRUE;
}

// The returned number is the depth of the stack and also the level that RestoreDC takes to come
// back to this state; 0 means failure.
int SaveDC(HDC h) {
  if (IsPrinterDC(h)) return SavePrinterDC(h);
  auto dc = FindDC(h);
  if (!dc) return 0;
  dc->saved.push_back(dc->s);
  return int(dc->saved.size());
}

BOOL RestoreDC(HDC h, int saved) {
  if (IsPrinterDC(h)) return RestorePrinterDC(h, saved);
  auto dc = FindDC(h);
  if (!dc) return FALSE;
  int n = int(dc->saved.size());
  // A negative number counts back from the latest save and a positive one names a level from 1.
  // With three saved states, -1 gives index 2 and 1 gives index 0. Zero gives -1 and is refused
  // below.
  int index = saved < 0 ? n + saved : saved - 1;
  if (index < 0 || index >= n) return FALSE;
  dc->s = dc->saved[size_t(index)];
  // The restored level is dropped together with those saved after it. The state has to be copied
  // out first, since the resize destroys it.
  dc->saved.resize(size_t(index));
  // The bitmap of a memory DC follows its state.
  if (dc->memory) dc->target = dc->s.bitmap ? FindDeviceBitmap(dc->s.bitmap) : Stocks().monoDefault;
  return TRUE;
}

// A memory DC answers with the size and depth of its bitmap, other display DCs with the screen's
// size and 32 bits. Indexes not listed give 0.
int GetDeviceCaps(HDC h, int index) {
  if (IsPrinterDC(h)) return PrinterDeviceCaps(h, index);
  auto dc = FindDC(h);
  if (!dc) return 0;
  Bits bits{};
  bool has = TargetBits(*dc, &bits);
  switch (index) {
    case HORZRES: return dc->memory && has ? bits.cx : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return dc->memory && has ? bits.cy : GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return dc->memory && has ? int(bits.bpp) : 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

int SetMapMode(HDC h, int mode) {
  if (IsPrinterDC(h)) return SetPrinterMapMode(h, mode);
  auto dc = FindDC(h);
  // Only pixel mode and the two scalable modes exist on display DCs. The metric modes are refused
  // with 0, and the mapping stays as it was.
  if (!dc || (mode != MM_TEXT && mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC)) return 0;
  const int previous = dc->s.mapMode;
  dc->s.mapMode = mode;
  // MM_TEXT is one pixel per unit; the scalable modes start from the extents
  // they find.
  if (mode == MM_TEXT) dc->s.windowExt = dc->s.viewportExt = SIZE{1, 1};
  KeepIsotropic(dc->s);
  return previous;
}
int GetMapMode(HDC h) {
  if (IsPrinterDC(h)) return GetPrinterMapMode(h);
  auto dc = FindDC(h);
  return dc ? dc->s.mapMode : 0;
}

namespace {

// Serves both origins, with the flag picking the field. The old value is stored before the new one
// is written, since origin is a reference into the state itself.
BOOL SetOrigin(HDC h, int x, int y, LPPOINT previous, bool viewport) {
  auto dc = FindDC(h);
  if (!dc) return FALSE;
  POINT& origin = viewport ? dc->s.viewport : dc->s.windowOrg;
  if (previous) *previous = origin;
  origin = POINT{x, y};
  return TRUE;
}

BOOL GetOrigin(HDC h, LPPOINT out, bool viewport) {
  auto dc = FindDC(h);
  if (!dc || !out) return FALSE;
  *out = viewport ? dc->s.viewport : dc->s.windowOrg;
  return TRUE;
}

}  // namespace

BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT previous) { return SetOrigin(h, x, y, previous, true); }
BOOL GetViewportOrgEx(HDC h, LPPOINT origin) { return GetOrigin(h, origin, true); }
BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT previous) { return SetOrigin(h, x, y, previous, false); }
BOOL GetWindowOrgEx(HDC h, LPPOINT origin) { return GetOrigin(h, origin, false); }

namespace {

// Sets one extent of the mapping. The old value is handed back even in the cases below where
// nothing changes.
BOOL SetExtent(HDC h, int x, int y, SIZE* previous, bool viewport) {
  auto dc = FindDC(h);
  if (!dc) return FALSE;
  SIZE& extent = viewport ? dc->s.viewportExt : dc->s.windowExt;
  if (previous) *previous = extent;
  // MM_TEXT has fixed extents, so the call succeeds without effect.
  if (dc->s.mapMode == MM_TEXT) return TRUE;
  // Both extents serve as divisors in one direction of the mapping, so zero is refused.
  if (x == 0 || y == 0) return FALSE;
  extent = SIZE{x, y};
  // In MM_ISOTROPIC only the viewport is ever cut, so the window extent should come first. With a
  // 1 x 1 window, a 300 x 200 viewport shrinks to 200 x 200, and a later 300 x 200 window cuts it
  // to 200 x 133. Set the other way round, it stays 300 x 200.
  KeepIsotropic(dc->s);
  return TRUE;
}

}  // namespace

BOOL SetViewportExtEx(HDC h, int x, int y, SIZE* previous) { return SetExtent(h, x, y, previous, true); }
BOOL SetWindowExtEx(HDC h, int x, int y, SIZE* previous) { return SetExtent(h, x, y, previous, false); }
BOOL GetViewportExtEx(HDC h, SIZE* size) {
  auto dc = FindDC(h);
  if (!dc || !size) return FALSE;
  *size = dc->s.viewportExt;
  return TRUE;
}
BOOL GetWindowExtEx(HDC h, SIZE* size) {
  auto dc = FindDC(h);
  if (!dc || !size) return FALSE;
  *size = dc->s.windowExt;
  return TRUE;
}
// Device points relative to the DC's own pixels (the surface origin is not
// part of them).
BOOL DPtoLP(HDC h, LPPOINT points, int count) {
  auto dc = FindDC(h);
  if (!dc) return FALSE;
  // The mapping run backwards: the viewport origin comes off, the scale is turned over and the
  // window origin is added. With viewport origin 5, extents 200 to 100 and window origin 10,
  // device 105 becomes 100 x 100 / 200 + 10 = 60.
  const DcState& m = dc->s;
  for (int i = 0; points && i < count; ++i) {
    points[i].x = ScaleRounded(int64_t(points[i].x) - m.viewport.x, m.windowExt.cx, m.viewportExt.cx) + m.windowOrg.x;
    points[i].y = ScaleRounded(int64_t(points[i].y) - m.viewport.y, m.windowExt.cy, m.viewportExt.cy) + m.windowOrg.y;
  }
  return TRUE;
}
BOOL LPtoDP(HDC h, LPPOINT points, int count) {
  auto dc = FindDC(h);
  if (!dc) return FALSE;
  for (int i = 0; points && i < count; ++i) {
    // LogicalToDevice adds the DC's place on the surface, so it is taken off again to give points
    // relative to the DC, the same space DPtoLP starts from.
    const POINT p = LogicalToDevice(*dc, points[i].x, points[i].y);
    points[i] = POINT{p.x - dc->origin.x, p.y - dc->origin.y};
  }
  return TRUE;
}

// The clip is kept in surface coordinates and can only shrink here. It grows again through
// RestoreDC, or when a bitmap is selected into a memory DC.
int IntersectClipRect(HDC h, int left, int top, int right, int bottom) {
  if (IsPrinterDC(h)) return PrinterClipRect(h, left, top, right, bottom, RGN_AND);
  auto dc = FindDC(h);
  if (!dc) return ERROR;
  dc->s.clip = Cut(dc->s.clip, ToDevice(*dc, RECT{left, top, right, bottom}));
  return (dc->s.clip.left >= dc->s.clip.right || dc->s.clip.top >= dc->s.clip.bottom) ? NULLREGION : SIMPLEREGION;
}

int GetClipBox(HDC h, LPRECT rect) {
  if (IsPrinterDC(h)) return PrinterClipBox(h, rect);
  auto dc = FindDC(h);
  if (!dc || !rect) return ERROR;
  const RECT& c = dc->s.clip;
  // The DC's origin is taken off first, because DPtoLP expects points without it.
  POINT corners[2] = {{c.left - dc->origin.x, c.top - dc->origin.y}, {c.right - dc->origin.x, c.bottom - dc->origin.y}};
  DPtoLP(h, corners, 2);
  *rect = Normalized(RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
  // Emptiness is judged on the device clip, since converting to logical units can round a narrow
  // area down to nothing.
  return IsRectEmpty(&c) ? NULLREGION : SIMPLEREGION;
}

// ---- objects ------------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int index) {
  // Indexes outside the array are refused; one inside that has no object gives null from its empty
  // slot. The handles are shared between callers and the same on each call.
  if (index < 0 || index >= 20) return nullptr;
  return Stocks().objects[index];
}

HPEN CreatePen(int style, int width, COLORREF colour) {
  if (style < 0 || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A width of zero or less becomes 1, so the stored pen has a usable width.
  return static_cast<HPEN>(AddObject(OBJ_PEN, PenObj{LOGPEN{UINT(style), {std::max(width, 1), 0}, colour}, 0, false, {}}));
}

// Checks the request, then stores the pen twice over: as a plain LOGPEN that display drawing
// understands, and as the original style bits and dashes for PenDetailOf. A request that fails a
// check gives null and ERROR_INVALID_PARAMETER.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
  const DWORD line = style & PS_STYLE_MASK, type = style & PS_TYPE_MASK;
  const DWORD cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
  const bool geometric = type == PS_GEOMETRIC;
  const bool user = line == PS_USERSTYLE;
  // A user style needs 1 to 16 dash lengths, each within the positive 32-bit range and at least
  // one of them not zero. The checks run in this order so that a null or overlong array is never
  // read.
  bool dashes = user && styleCount >= 1 && styleCount <= 16 && styles;
  for (DWORD i = 0; dashes && i < styleCount; ++i) dashes = styles[i] <= 0x7FFFFFFF;
  if (dashes) dashes = std::any_of(styles, styles + styleCount, [](DWORD d) { return d != 0; });
  // As Windows: a cosmetic pen is one pixel wide and solid-coloured, the
  // alternate style is cosmetic only, and dashes come with the user style.
  if (!brush || brush->lbStyle != BS_SOLID || line > PS_ALTERNATE || (type != PS_COSMETIC && !geometric) ||
      cap > PS_ENDCAP_FLAT || join > PS_JOIN_MITER || style & ~(PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK) ||
      width > 0x7FFFFFFF || (!geometric && width != 1) || (geometric && line == PS_ALTERNATE) ||
      (user ? !dashes : styleCount != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A geometric pen of no width draws one pixel wide, as a cosmetic one.
  if (geometric && width == 0) style &= ~DWORD(PS_TYPE_MASK);
  // A LOGPEN can't express user dashes or the alternate style, so PS_DASH takes their place for
  // display drawing. The style field keeps the real bits.
  PenObj pen{LOGPEN{line == PS_USERSTYLE || line == PS_ALTERNATE ? UINT(PS_DASH) : UINT(line),
                    {std::max(LONG(width), LONG(1)), 0}, brush->lbColor & 0xFFFFFF},
             style, true, {}};
  // The lengths are copied, so the caller's array may go once the call returns.
  if (user) pen.dashes.assign(styles, styles + styleCount);
  return static_cast<HPEN>(AddObject(OBJ_PEN, std::move(pen)));
}

// The top byte of a COLORREF is a flag and not colour, so it is dropped.
HBRUSH CreateSolidBrush(COLORREF colour) { return static_cast<HBRUSH>(AddObject(OBJ_BRUSH, BrushObj{false, colour & 0xFFFFFF, BS_SOLID, 0, nullptr})); }

// The hatch is kept for BrushDetailOf and GetDisplayObject. Fills on display DCs use the colour
// alone.
HBRUSH CreateHatchBrush(int hatch, COLORREF colour) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HBRUSH>(AddObject(OBJ_BRUSH, BrushObj{false, colour & 0xFFFFFF, BS_HATCHED, ULONG(hatch), nullptr}));
}

// The brush shares the picture with the caller, as a pointer to const, and doesn't copy it.
HBRUSH vlmplat::gdi::AddPatternBrush(UINT style, std::shared_ptr<const PatternPicture> pattern) {
  return static_cast<HBRUSH>(AddObject(OBJ_BRUSH, BrushObj{false, 0, style, 0, std::move(pattern)}));
}

// The bitmap is copied: the brush keeps its picture when the bitmap goes.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bm = FindDeviceBitmap(bitmap);
  // Only 1-bit and 32-bit pictures can be patterns, so a bitmap made from a 24-bit DIB is refused.
  if (!bm || (bm->info.bmBitsPixel != 1 && bm->info.bmBitsPixel != 32) || bm->info.bmWidth <= 0 ||
      bm->info.bmHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto pattern = std::make_shared<PatternPicture>();
  const LONG bpp = bm->info.bmBitsPixel;
  pattern->width = bm->info.bmWidth;
  pattern->height = bm->info.bmHeight;
  pattern->format = bpp == 1 ? BMF_1BPP : BMF_32BPP;
  // Pattern rows are padded to whole 32-bit words, while row is the count of bytes that hold
  // pixels. A 1-bit picture 33 pixels wide has a stride of 8 bytes, of which 5 are copied.
  pattern->stride = LONG((int64_t(pattern->width) * bpp + 31) / 32 * 4);
  const size_t row = (size_t(pattern->width) * size_t(bpp) + 7) / 8;
  const size_t from = size_t(bm->info.bmWidthBytes);
  // Makes sure that the copy below stays inside the source: a row has to fit its stride, and all
  // rows together the buffer.
  if (row > from || from * size_t(pattern->height) > bm->bits.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  pattern->bits.assign(size_t(pattern->stride) * size_t(pattern->height), 0);
  for (LONG y = 0; y < pattern->height; ++y) {
    // The pattern is stored top row first, so the rows of a bottom-up bitmap are taken in reverse.
    const LONG source = bm->bottomUp ? pattern->height - 1 - y : y;
    std::memcpy(pattern->bits.data() + size_t(y) * size_t(pattern->stride), bm->bits.data() + size_t(source) * from, row);
  }
  return AddPatternBrush(BS_PATTERN, std::move(pattern));
}

// The style field is the one to trust for an extended pen, because its LOGPEN may show PS_DASH in
// place of the style asked for.
bool vlmplat::gdi::PenDetailOf(HGDIOBJ pen, PenDetail* out) {
  auto o = Get(pen, OBJ_PEN);
  if (!o) return false;
  const PenObj& p = std::get<PenObj>(o->v);
  *out = PenDetail{p.pen, p.style, p.extended, p.dashes};
  return true;
}

// The pattern pointer is shared and is null for brushes made without a picture.
bool vlmplat::gdi::BrushDetailOf(HGDIOBJ brush, BrushDetail* out) {
  auto o = Get(brush, OBJ_BRUSH);
  if (!o) return false;
  const BrushObj& b = std::get<BrushObj>(o->v);
  *out = BrushDetail{LOGBRUSH{UINT(b.null ? BS_NULL : b.style), b.colour, b.hatch}, b.pattern};
  return true;
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return static_cast<HFONT>(AddObject(OBJ_FONT, FontObj{*font}));
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
  // The values fill LOGFONTW in the order of its fields, so the order of this list matters. The
  // narrow fields keep only the low byte of their argument.
  LOGFONTW lf{height, width, escapement, orientation, weight, BYTE(italic), BYTE(underline), BYTE(strikeOut),
              BYTE(charSet), BYTE(outPrecision), BYTE(clipPrecision), BYTE(quality), BYTE(pitchAndFamily), {}};
  for (int i = 0; face && face[i] && i < 31; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (palette == nullptr || palette->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PaletteObj p;
  // palPalEntry is declared with one element but stands for as many as palNumEntries says, so the
  // caller's memory must really hold that many.
  p.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return static_cast<HPALETTE>(AddObject(OBJ_PAL, std::move(p)));
}

// Returns the palette selected before, or null without a change if either handle is wrong. The
// display pixels here are direct colours, so the palette is only remembered.
HPALETTE SelectPalette(HDC h, HPALETTE palette, BOOL) {
  auto dc = FindDC(h);
  if (!dc || !Get(palette, OBJ_PAL)) return nullptr;
  HGDIOBJ old = dc->s.palette;
  dc->s.palette = palette;
  return static_cast<HPALETTE>(old);
}

// Returns 0 because no entries had to be mapped, and the error value for a handle that isn't a
// display DC.
UINT RealizePalette(HDC h) { return FindDC(h) ? 0 : UINT(-1); }

UINT GetSystemPaletteEntries(HDC h, UINT, UINT, PALETTEENTRY*) {
  if (!FindDC(h)) SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

// Bitmaps and regions live outside this table, so they are asked for first; what is left is looked
// up here by its stored type.
DWORD GetObjectType(HGDIOBJ object) {
  if (FindDeviceBitmap(object)) return OBJ_BITMAP;
  if (IsRegion(object)) return OBJ_REGION;
  auto o = Objects().Get(object);
  return o ? o->type : 0;
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ object) {
  if (IsPrinterDC(h)) return SelectPrinterObject(h, object);
  auto dc = FindDC(h);
  if (!dc || object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Bitmaps have a path of their own: they belong to another table, and selecting one changes what
  // the DC draws on and not just its state.
  if (auto bm = FindDeviceBitmap(object)) {
    if (!dc->memory) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    HGDIOBJ old = dc->s.bitmap ? static_cast<HGDIOBJ>(dc->s.bitmap) : nullptr;
    dc->s.bitmap = static_cast<HBITMAP>(object);
    // The DC holds the bitmap object itself, so drawing goes on working if the bitmap's handle is
    // deleted while selected.
    dc->target = bm;
    dc->baseClip = RECT{0, 0, bm->info.bmWidth, bm->info.bmHeight};
    // Selecting a bitmap discards an earlier clip and starts again with the whole picture, since
    // the old clip was cut for another size.
    dc->s.clip = dc->baseClip;
    // The first selection hands back the DC's own 1 x 1 bitmap, which has no handle here.
    return old ? old : object;
  }
  auto o = Objects().Get(object);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = nullptr;
  switch (o->type) {
    case OBJ_PEN: old = dc->s.pen; dc->s.pen = object; break;
    case OBJ_BRUSH: old = dc->s.brush; dc->s.brush = object; break;
    case OBJ_FONT: old = dc->s.font; dc->s.font = object; break;
    case OBJ_PAL: old = dc->s.palette; dc->s.palette = object; break;
    // DC handles are in the same table but can't be selected, so they end here with the state
    // unchanged.
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
  }
  return old;
}

HGDIOBJ GetCurrentObject(HDC h, UINT type) {
  auto dc = FindDC(h);
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->s.pen;
    case OBJ_BRUSH: return dc->s.brush;
    case OBJ_FONT: return dc->s.font;
    case OBJ_PAL: return dc->s.palette;
    // Null for a memory DC that still has its starting bitmap, which has no handle.
    case OBJ_BITMAP: return dc->s.bitmap;
    default: return nullptr;
  }
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  // The limit of 2^26 pixels is computed in 64 bits, so a huge width times height can't wrap round
  // and pass. It also keeps the 32-bit size to 256 MB.
  if (width <= 0 || height <= 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32) ||
      int64_t(width) * height > (int64_t(1) << 26)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DeviceBitmap b;
  DWORD64 row = DeviceRowBytes(DWORD(width), bitsPerPixel);
  b.info = BITMAP{0, width, height, LONG(row), 1, WORD(bitsPerPixel), nullptr};
  b.bits.assign(size_t(row * DWORD64(height)), 0);
  // Without bits the picture starts as zeros. With them, the caller's memory must hold height rows
  // of the stride worked out above, as the whole buffer is copied in one go.
  if (bits) std::memcpy(b.bits.data(), bits, b.bits.size());
  return AddDeviceBitmap(std::move(b));
}

HBITMAP CreateCompatibleBitmap(HDC h, int width, int height) {
  auto dc = FindDC(h);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Bits bits{};
  // A memory DC that still has its 1 x 1 monochrome bitmap makes monochrome bitmaps.
  bool mono = dc->memory && dc->s.bitmap == nullptr;
  if (dc->memory && dc->s.bitmap && TargetBits(*dc, &bits)) mono = bits.bpp == 1;
  // A width or height below 1 is raised to 1, so CreateBitmap doesn't refuse it for that.
  HBITMAP b = CreateBitmap(std::max(width, 1), std::max(height, 1), 1, mono ? 1 : 32, nullptr);
  return b;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  // Cleared before the checks, so a caller that ignores the result finds null and not an old
  // pointer.
  if (bits) *bits = nullptr;
  if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& hdr = info->bmiHeader;
  // The sign of the height tells the row order and not the size: negative means that the top row
  // comes first.
  LONG height = hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight;
  if (hdr.biSize < sizeof(BITMAPINFOHEADER) || hdr.biWidth <= 0 || height <= 0 || hdr.biPlanes != 1 ||
      hdr.biCompression != BI_RGB || (hdr.biBitCount != 24 && hdr.biBitCount != 32) ||
      int64_t(hdr.biWidth) * height > (int64_t(1) << 26)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DeviceBitmap b;
  // Rows are padded to 32 bits. Three pixels of 24 bits make 72 bits, so (72 + 31) / 32 = 3 words,
  // or 12 bytes.
  LONG stride = LONG((DWORD64(hdr.biWidth) * hdr.biBitCount + 31) / 32 * 4);
  b.info = BITMAP{0, hdr.biWidth, height, stride, 1, hdr.biBitCount, nullptr};
  b.bits.assign(size_t(stride) * size_t(height), 0);
  b.bottomUp = hdr.biHeight > 0;
  b.info.bmBits = b.bits.data();
  // Taken before the bitmap is moved away. A vector keeps its buffer when moved, so the pointer
  // stays good as long as the bitmap is moved and not copied on its way into the table.
  void* data = b.bits.data();
  HBITMAP handle = AddDeviceBitmap(std::move(b));
  if (handle && bits) *bits = data;
  return handle;
}

// ---- colours and modes ---------------------------------------------------------------------------

COLORREF SetTextColor(HDC h, COLORREF colour) {
  DWORD previous = 0;
  if (IsPrinterDC(h)) return PrinterTextState(h, PrinterTextField::Colour, colour, &previous) ? previous : CLR_INVALID;
  auto dc = FindDC(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->s.text;
  dc->s.text = colour & 0xFFFFFF;
  return old;
}
COLORREF GetTextColor(HDC h) {
  DWORD value = 0;
  if (IsPrinterDC(h)) return PrinterTextValue(h, PrinterTextField::Colour, &value) ? value : CLR_INVALID;
  auto dc = FindDC(h);
  return dc ? dc->s.text : CLR_INVALID;
}
// Blits use this colour in two ways: 1 bits of a monochrome source are drawn in it, and in a blit
// from colour to one bit, the source pixels of this colour become 1.
COLORREF SetBkColor(HDC h, COLORREF colour) {
  DWORD previous = 0;
  if (IsPrinterDC(h)) return PrinterTextState(h, PrinterTextField::BkColour, colour, &previous) ? previous : CLR_INVALID;
  auto dc = FindDC(h);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->s.bk;
  dc->s.bk = colour & 0xFFFFFF;
  return old;
}
COLORREF GetBkColor(HDC h) {
  DWORD value = 0;
  if (IsPrinterDC(h)) return PrinterTextValue(h, PrinterTextField::BkColour, &value) ? value : CLR_INVALID;
  auto dc = FindDC(h);
  return dc ? dc->s.bk : CLR_INVALID;
}
int SetBkMode(HDC h, int mode) {
  DWORD previous = 0;
  if (IsPrinterDC(h)) return PrinterTextState(h, PrinterTextField::BkMode, DWORD(mode), &previous) ? int(previous) : 0;
  auto dc = FindDC(h);
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->s.bkMode;
  dc->s.bkMode = mode;
  return old;
}
int GetBkMode(HDC h) {
  DWORD value = 0;
  if (IsPrinterDC(h)) return PrinterTextValue(h, PrinterTextField::BkMode, &value) ? int(value) : 0;
  auto dc = FindDC(h);
  return dc ? dc->s.bkMode : 0;
}
// The mode is stored and handed back, but Transfer doesn't read it: display blits pick one source
// pixel for each target pixel in any mode.
int SetStretchBltMode(HDC h, int mode) {
  DWORD previous = 0;
  if (IsPrinterDC(h)) return PrinterTextState(h, PrinterTextField::StretchMode, DWORD(mode), &previous) ? int(previous) : 0;
  auto dc = FindDC(h);
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->s.stretchMode;
  dc->s.stretchMode = mode;
  return old;
}
// The flags are stored unchecked. Zero is a valid alignment, so failure is reported as -1.
UINT SetTextAlign(HDC h, UINT align) {
  DWORD previous = 0;
  if (IsPrinterDC(h)) return PrinterTextState(h, PrinterTextField::Align, align, &previous) ? previous : UINT(-1);
  auto dc = FindDC(h);
  if (!dc) return UINT(-1);
  UINT old = dc->s.align;
  dc->s.align = align;
  return old;
}

UINT GetTextAlign(HDC h) {
  DWORD value = 0;
  if (IsPrinterDC(h)) return PrinterTextValue(h, PrinterTextField::Align, &value) ? value : UINT(-1);
  auto dc = FindDC(h);
  return dc ? dc->s.align : UINT(-1);
}

// Display DCs draw every figure with the alternate rule and R2_COPYPEN; the
// modes are kept only by printer DCs, whose driver receives them.
int SetPolyFillMode(HDC h, int mode) {
  DWORD previous = 0;
  if (IsPrinterDC(h)) return PrinterTextState(h, PrinterTextField::FillMode, DWORD(mode), &previous) ? int(previous) : 0;
  // Returns the value that was in force before, and as this never changes on a display DC, it is
  // the alternate rule each time. Zero means a bad handle or mode.
  return FindDC(h) && (mode == ALTERNATE || mode == WINDING) ? ALTERNATE : 0;
}

int GetPolyFillMode(HDC h) {
  DWORD value = 0;
  if (IsPrinterDC(h)) return PrinterTextValue(h, PrinterTextField::FillMode, &value) ? int(value) : 0;
  return FindDC(h) ? ALTERNATE : 0;
}

int SetROP2(HDC h, int mode) {
  DWORD previous = 0;
  if (IsPrinterDC(h)) return PrinterTextState(h, PrinterTextField::Rop2, DWORD(mode), &previous) ? int(previous) : 0;
  return FindDC(h) && mode >= 1 && mode <= 16 ? R2_COPYPEN : 0;
}

namespace {
// Paths exist on printer DCs only. The last error tells a display DC, where they aren't supported,
// from a handle that is no DC.
BOOL PathStep(HDC h, PrinterPathStepKind step) {
  if (IsPrinterDC(h)) return PrinterPathStep(h, step);
  SetLastError(FindDC(h) ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
  return FALSE;
}
}  // namespace

BOOL BeginPath(HDC h) { return PathStep(h, PrinterPathStepKind::Begin); }
BOOL EndPath(HDC h) { return PathStep(h, PrinterPathStepKind::End); }
BOOL AbortPath(HDC h) { return PathStep(h, PrinterPathStepKind::Abort); }
BOOL StrokePath(HDC h) { return PathStep(h, PrinterPathStepKind::Stroke); }
BOOL FillPath(HDC h) { return PathStep(h, PrinterPathStepKind::Fill); }
BOOL StrokeAndFillPath(HDC h) { return PathStep(h, PrinterPathStepKind::StrokeAndFill); }

COLORREF SetPixel(HDC h, int x, int y, COLORREF colour) {
  auto dc = FindDC(h);
  if (!dc) return CLR_INVALID;
  POINT p = ToDevice(*dc, x, y);
  FillDevice(*dc, RECT{p.x, p.y, p.x + 1, p.y + 1}, colour, 0xF0);
  // The pixel is read back, so the result is the colour really stored. On a 1-bit bitmap that is
  // black or white, and where the clip stopped the write it is the old pixel.
  return GetPixel(h, x, y);
}

COLORREF GetPixel(HDC h, int x, int y) {
  auto dc = FindDC(h);
  Bits bits;
  if (!dc || !TargetBits(*dc, &bits)) return CLR_INVALID;
  POINT p = ToDevice(*dc, x, y);
  // Only the bitmap's bounds count here and not the clip, so pixels outside the clip can still be
  // read.
  if (p.x < 0 || p.y < 0 || p.x >= bits.cx || p.y >= bits.cy) return CLR_INVALID;
  return PixelToColour(ReadPixel(bits, p.x, p.y), bits.bpp);
}

// ---- shapes --------------------------------------------------------------------------------------------

BOOL MoveToEx(HDC h, int x, int y, LPPOINT previous) {
  if (IsPrinterDC(h)) return PrinterMoveTo(h, x, y, previous);
  auto dc = FindDC(h);
  if (!dc) return FALSE;
  if (previous) *previous = dc->s.current;
  // The position is kept in logical units and converted when a line is drawn, so a change of
  // mapping in between moves the start of that line.
  dc->s.current = POINT{x, y};
  return TRUE;
}

BOOL LineTo(HDC h, int x, int y) {
  if (IsPrinterDC(h)) return PrinterLineTo(h, x, y);
  auto dc = FindDC(h);
  if (!dc) return FALSE;
  RECORD("LineTo %d,%d -> %d,%d", dc->s.current.x, dc->s.current.y, x, y);
  LOGPEN pen;
  if (PenOf(*dc, &pen)) {
    // The width is scaled along the x axis and never falls below one device pixel, so a line can't
    // vanish at a small scale.
    pen.lopnWidth.x = std::max<LONG>(LengthToDeviceX(*dc, pen.lopnWidth.x), 1);
    DeviceLine(*dc, ToDevice(*dc, dc->s.current.x, dc->s.current.y), ToDevice(*dc, x, y), pen);
  }
  // The position moves even when the pen draws nothing, so a chain of lines goes on from the right
  // place.
  dc->s.current = POINT{x, y};
  return TRUE;
}

// The brush may be a handle or a system colour index plus one. The right and bottom edges are not
// painted, and a null brush gives 0.
int FillRect(HDC h, const RECT* rect, HBRUSH brush) {
  auto dc = FindDC(h);
  if (!dc || !rect) return 0;
  COLORREF c;
  if (!BrushColour(brush, &c)) return 0;
  RECORD("FillRect %d,%d,%d,%d #%06X", rect->left, rect->top, rect->right, rect->bottom, c);
  FillDevice(*dc, ToDevice(*dc, *rect), c, 0xF0);
  return 1;
}

int FrameRect(HDC h, const RECT* rect, HBRUSH brush) {
  auto dc = FindDC(h);
  if (!dc || !rect) return 0;
  COLORREF c;
  if (!BrushColour(brush, &c)) return 0;
  RECT r = ToDevice(*dc, *rect);
  // An empty rectangle has no border but counts as success. Without this test the edges below
  // would be drawn outside it.
  if (r.left >= r.right || r.top >= r.bottom) return 1;
  // The frame is one device pixel thick whatever the mapping. The sides overlap at the corners,
  // which does no harm because the fill is a plain copy.
  FillDevice(*dc, RECT{r.left, r.top, r.right, r.top + 1}, c, 0xF0);
  FillDevice(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c, 0xF0);
  FillDevice(*dc, RECT{r.left, r.top, r.left + 1, r.bottom}, c, 0xF0);
  FillDevice(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c, 0xF0);
  return 1;
}

BOOL Rectangle(HDC h, int left, int top, int right, int bottom) {
  if (IsPrinterDC(h)) return PrinterRectangle(h, left, top, right, bottom);
  auto dc = FindDC(h);
  if (!dc) return FALSE;
  RECORD("Rectangle %d,%d,%d,%d", left, top, right, bottom);
  RECT r = ToDevice(*dc, RECT{left, top, right, bottom});
  COLORREF fill;
  LOGPEN pen;
  bool outline = PenOf(*dc, &pen);
  // The pen's width moves the fill inwards so that it stays clear of the outline. For 0,0,10,10
  // and a width of 1 the fill covers 1 to 8 and the outline rows and columns 0 and 9. Without a
  // pen the fill takes the whole area.
  LONG w = outline ? std::max<LONG>(LengthToDeviceX(*dc, pen.lopnWidth.x), 1) : 0;
  if (BrushColour(dc->s.brush, &fill)) FillDevice(*dc, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, fill, 0xF0);
  if (outline) {
    FillDevice(*dc, RECT{r.left, r.top, r.right, r.top + w}, pen.lopnColor, 0xF0);
    FillDevice(*dc, RECT{r.left, r.bottom - w, r.right, r.bottom}, pen.lopnColor, 0xF0);
    FillDevice(*dc, RECT{r.left, r.top, r.left + w, r.bottom}, pen.lopnColor, 0xF0);
    FillDevice(*dc, RECT{r.right - w, r.top, r.right, r.bottom}, pen.lopnColor, 0xF0);
  }
  return TRUE;
}

BOOL Polygon(HDC h, const POINT* points, int count) {
  if (IsPrinterDC(h)) return PrinterPolygon(h, points, count);
  auto dc = FindDC(h);
  if (!dc || points == nullptr || count < 2) return FALSE;
  std::vector<POINT> p;
  p.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) p[size_t(i)] = ToDevice(*dc, points[i].x, points[i].y);
  COLORREF fill;
  if (BrushColour(dc->s.brush, &fill)) {
    LONG top = p[0].y, bottom = p[0].y;
    for (auto& q : p) top = std::min(top, q.y), bottom = std::max(bottom, q.y);
    // The fill goes row by row and looks for the edges that cross the middle of each row. Filling
    // between pairs of crossings gives the alternate rule, so overlapping parts of the figure stay
    // empty.
    for (LONG y = top; y < bottom; ++y) {
      std::vector<double> xs;
      double cy = y + 0.5;
      for (size_t i = 0; i < p.size(); ++i) {
        POINT a = p[i], b = p[(i + 1) % p.size()];
        // An edge counts only if its ends lie on different sides of the row's middle, which leaves
        // out horizontal edges and with them a division by zero. The edge from 0,0 to 10,10
        // crosses row 3, whose middle is 3.5, at x = 3.5.
        if ((a.y <= cy && b.y > cy) || (b.y <= cy && a.y > cy)) xs.push_back(a.x + (cy - a.y) * double(b.x - a.x) / double(b.y - a.y));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        FillDevice(*dc, RECT{LONG(xs[i] + 0.5), y, LONG(xs[i + 1] + 0.5), y + 1}, fill, 0xF0);
    }
  }
  LOGPEN pen;
  if (PenOf(*dc, &pen)) {
    pen.lopnWidth.x = std::max<LONG>(LengthToDeviceX(*dc, pen.lopnWidth.x), 1);
    // Each side leaves out its last point, which the next side draws as its first. The modulo adds
    // the side that closes the figure.
    for (size_t i = 0; i < p.size(); ++i) DeviceLine(*dc, p[i], p[(i + 1) % p.size()], pen);
  }
  return TRUE;
}

BOOL DrawFocusRect(HDC h, const RECT* rect) {
  auto dc = FindDC(h);
  if (!dc || !rect) return FALSE;
  RECT r = ToDevice(*dc, *rect);
  // Every other pixel of the border inverted.
  for (LONG x = r.left; x < r.right; x += 2) {
    // 0x55 inverts the target and ignores the colour, so drawing the same focus rectangle a second
    // time takes it away again.
    FillDevice(*dc, RECT{x, r.top, x + 1, r.top + 1}, 0, 0x55);
    FillDevice(*dc, RECT{x, r.bottom - 1, x + 1, r.bottom}, 0, 0x55);
  }
  // Starts two rows down and stops before the last row, since those corners were inverted above
  // and a second inversion would undo them.
  for (LONG y = r.top + 2; y < r.bottom - 1; y += 2) {
    FillDevice(*dc, RECT{r.left, y, r.left + 1, y + 1}, 0, 0x55);
    FillDevice(*dc, RECT{r.right - 1, y, r.right, y + 1}, 0, 0x55);
  }
  return TRUE;
}

BOOL DrawEdge(HDC h, LPRECT rect, UINT edge, UINT flags) {
  auto dc = FindDC(h);
  if (!dc || !rect) return FALSE;
  RECT r = ToDevice(*dc, *rect);
  // Draws one ring of the edge and then moves r inwards on the flagged sides, so that a second
  // call draws inside the first. Bottom and right come later and therefore own the corners they
  // share with the top and left.
  auto line = [&](COLORREF topLeft, COLORREF bottomRight) {
    if (flags & BF_TOP) FillDevice(*dc, RECT{r.left, r.top, r.right, r.top + 1}, topLeft, 0xF0);
    if (flags & BF_LEFT) FillDevice(*dc, RECT{r.left, r.top, r.left + 1, r.bottom}, topLeft, 0xF0);
    if (flags & BF_BOTTOM) FillDevice(*dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight, 0xF0);
    if (flags & BF_RIGHT) FillDevice(*dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight, 0xF0);
    if (flags & BF_LEFT) r.left++;
    if (flags & BF_TOP) r.top++;
    if (flags & BF_RIGHT) r.right--;
    if (flags & BF_BOTTOM) r.bottom--;
  };
  const COLORREF light = GetSysColor(COLOR_3DLIGHT), hi = GetSysColor(COLOR_BTNHIGHLIGHT),
                 shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
  // The light falls from the upper left: a raised ring has its lighter colour at the top and left,
  // a sunken one at the bottom and right. The outer ring must be drawn first, because line shrinks
  // r.
  if (edge & BDR_RAISEDOUTER) line(light, dark);
  else if (edge & BDR_SUNKENOUTER) line(shadow, hi);
  if (edge & BDR_RAISEDINNER) line(hi, shadow);
  else if (edge & BDR_SUNKENINNER) line(dark, light);
  if (flags & BF_ADJUST) {
    // In MM_TEXT device and logical points differ by a fixed offset, which is where logical 0,0
    // lands. Taking it off gives the caller the area left inside the edge.
    POINT o = ToDevice(*dc, 0, 0);
    OffsetRect(&r, -o.x, -o.y);
    *rect = r;
  }
  return TRUE;
}

// ---- blits ---------------------------------------------------------------------------------------------

namespace {

// The bulk of off-screen composing: an unstretched copy, AND, XOR or OR
// between two 32-bit bitmaps with the source wholly inside its bitmap, done a
// row at a time. The source area is copied out first, so a blit within one
// bitmap reads what was there before. FALSE (nothing done) for any other blit,
// which takes the pixel-by-pixel path.
bool FastTransfer32(const Bits& db, const RECT& area, const Bits& sb, LONG sx, LONG sy, bool unstretched,
                    ULONG rop3) {
  if (!unstretched || db.bpp != 32 || sb.bpp != 32) return false;
  // The four codes are copy, AND, XOR and OR, in that order. They need no brush, which is why none
  // is passed in.
  if (rop3 != 0xCC && rop3 != 0x88 && rop3 != 0x66 && rop3 != 0xEE) return false;
  const LONG aw = area.right - area.left, ah = area.bottom - area.top;
  // Only the source is checked here. The caller must have cut area to the target bitmap and made
  // sure that it isn't empty.
  if (sx < 0 || sy < 0 || sx + aw > sb.cx || sy + ah > sb.cy) return false;
  std::vector<uint32_t> source(size_t(aw) * size_t(ah));
  for (LONG row = 0; row < ah; ++row)
    std::memcpy(&source[size_t(row) * size_t(aw)], sb.scan0 + ptrdiff_t(sy + row) * sb.delta + ptrdiff_t(sx) * 4,
                size_t(aw) * 4);
  for (LONG row = 0; row < ah; ++row) {
    BYTE* line = db.scan0 + ptrdiff_t(area.top + row) * db.delta + ptrdiff_t(area.left) * 4;
    const uint32_t* s = &source[size_t(row) * size_t(aw)];
    for (LONG i = 0; i < aw; ++i) {
      uint32_t d;
      // Pixels are read and written through memcpy, which makes no demand on the alignment of the
      // byte pointer.
      std::memcpy(&d, line + ptrdiff_t(i) * 4, 4);
      switch (rop3) {
        case 0xCC: d = s[i]; break;
        case 0x88: d &= s[i]; break;
        case 0x66: d ^= s[i]; break;
        default: d |= s[i]; break;
      }
      // A colour target keeps its fourth byte clear.
      d &= 0x00FFFFFFu;
      std::memcpy(line + ptrdiff_t(i) * 4, &d, 4);
    }
  }
  return true;
}

// The transfer shared by BitBlt and StretchBlt: each target pixel takes the
// source pixel its position maps to, translated into the target's format.
BOOL Transfer(HDC target, int x, int y, int w, int hgt, HDC source, int sx, int sy, int sw, int sh, DWORD rop) {
  auto dst = FindDC(target);
  if (!dst) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The raster operation proper is in bits 16 to 23 of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
  const ULONG rop3 = (rop >> 16) & 0xFF;
  Bits db;
  if (!TargetBits(*dst, &db)) return FALSE;
  std::shared_ptr<DeviceContext> src;
  Bits sbits{};
  const bool needSource = RopUsesSource(rop3);
  // A source is demanded only if the operation reads one, which is how PatBlt can pass a null DC.
  if (needSource) {
    src = FindDC(source);
    if (!src || !TargetBits(*src, &sbits)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if (w == 0 || hgt == 0) return TRUE;
  POINT p0 = ToDevice(*dst, x, y);
  RECT area = Normalized(RECT{p0.x, p0.y, p0.x + w, p0.y + hgt});
  area = Cut(Cut(area, dst->s.clip), RECT{0, 0, db.cx, db.cy});
  // Nothing visible is left to draw, which counts as success and not as an error.
  if (area.left >= area.right || area.top >= area.bottom) return TRUE;
  POINT s0 = needSource ? ToDevice(*src, sx, sy) : POINT{0, 0};
  const LONG aw = area.right - area.left, ah = area.bottom - area.top;
  // What the clip cut off at the left and top is skipped in the source too. A blit to x = -5 that
  // is cut at 0 starts reading 5 pixels further in. Equal sizes compared with a positive width and
  // height rule out stretching and mirroring.
  if (needSource && FastTransfer32(db, area, sbits, s0.x + (area.left - p0.x), s0.y + (area.top - p0.y),
                                   w == sw && hgt == sh && w > 0 && hgt > 0, rop3))
    return TRUE;
  // Source values in the target's format. A target pixel whose source lies
  // outside the source bitmap is clipped away, as Windows clips the blit to
  // its source: it keeps what it had (a picture blitted over a larger place
  // leaves the rest of the place alone).
  std::vector<ULONG> snapshot;
  // A target pixel without a source and the value it had. RunRop works on whole rectangles, so
  // such pixels are overwritten and then put back.
  struct Kept {
    LONG x, y;
    ULONG value;
  };
  std::vector<Kept> outside;
  // Scales a target offset to a source offset in 64 bits and rounds it down. C++ division rounds
  // towards zero, so 1 is taken off an inexact negative quotient: -3 / 4 gives -1 and not 0.
  auto map = [&](LONG tx, LONG ty, LONG* ox, LONG* oy) {
    int64_t fx = int64_t(tx - p0.x) * sw, fy = int64_t(ty - p0.y) * sh;
    *ox = s0.x + LONG(fx / w - (fx % w != 0 && ((fx < 0) != (w < 0)) ? 1 : 0));
    *oy = s0.y + LONG(fy / hgt - (fy % hgt != 0 && ((fy < 0) != (hgt < 0)) ? 1 : 0));
  };
  if (needSource) {
    snapshot.resize(size_t(aw) * size_t(ah));
    const ULONG textPix = ColourToPixel(dst->s.text, db.bpp), bkPix = ColourToPixel(dst->s.bk, db.bpp);
    // This value is compared with the pixels of a colour source only; for a 1-bit source it isn't
    // used.
    const ULONG srcBk = sbits.bpp == 1 ? 1 : ColourToPixel(src->s.bk, sbits.bpp);
    for (LONG ty = area.top; ty < area.bottom; ++ty) {
      for (LONG tx = area.left; tx < area.right; ++tx) {
        LONG ox, oy;
        map(tx, ty, &ox, &oy);
        ULONG v = 0;
        if (ox >= 0 && oy >= 0 && ox < sbits.cx && oy < sbits.cy) {
          ULONG raw = ReadPixel(sbits, ox, oy);
          // From one bit to colour, 1 takes the target's background colour and 0 its text colour.
          // From colour to one bit, pixels of the source's background colour become 1 and others
          // 0. Between equal kinds the value passes as it is.
          if (sbits.bpp == 1 && db.bpp != 1) v = raw ? bkPix : textPix;
          else if (sbits.bpp != 1 && db.bpp == 1) v = (raw & 0xFFFFFF) == (srcBk & 0xFFFFFF) ? 1 : 0;
          else v = raw & 0xFFFFFF;
        } else {
          outside.push_back(Kept{tx, ty, ReadPixel(db, tx, ty)});
        }
        snapshot[size_t(ty - area.top) * size_t(aw) + size_t(tx - area.left)] = v;
      }
    }
  }
  BrushPattern pattern;
  COLORREF brush = 0;
  pattern.solid = true;
  // The brush selected into the target supplies the pattern, as one solid colour. If it has none,
  // 0 is used, so an operation that reads the pattern sees black.
  pattern.color = BrushColour(dst->s.brush, &brush) ? ColourToPixel(brush, db.bpp) : 0;
  std::vector<RECTL> rects{area};
  RunRop(db, rects, rop3 | rop3 << 8, &pattern, POINTL{0, 0},
         [&](LONG tx, LONG ty) { return snapshot[size_t(ty - area.top) * size_t(aw) + size_t(tx - area.left)]; },
         [](LONG, LONG) { return false; });
  // Has to come after RunRop, which has just written over these pixels.
  for (const Kept& k : outside) WritePixel(db, k.x, k.y, k.value);
  // A colour target keeps its fourth byte clear.
  if (db.bpp == 32) {
    for (LONG ty = area.top; ty < area.bottom; ++ty)
      for (LONG tx = area.left; tx < area.right; ++tx) db.scan0[ptrdiff_t(ty) * db.delta + ptrdiff_t(tx) * 4 + 3] = 0;
  }
  return TRUE;
}

}  // namespace

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int srcX, int srcY, DWORD rop) {
  if (IsPrinterDC(dc)) return PrinterBlt(dc, x, y, width, height, source, srcX, srcY, width, height, rop);
  RECORD("BitBlt %d,%d %dx%d <- %d,%d rop=%06X", x, y, width, height, srcX, srcY, rop);
  // Passing the same size for source and target marks the blit as unstretched, so it can take the
  // quick 32-bit path.
  return Transfer(dc, x, y, width, height, source, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  if (IsPrinterDC(dc)) return PrinterBlt(dc, x, y, width, height, source, srcX, srcY, srcWidth, srcHeight, rop);
  RECORD("StretchBlt %d,%d %dx%d <- %d,%d %dx%d rop=%06X", x, y, width, height, srcX, srcY, srcWidth, srcHeight, rop);
  return Transfer(dc, x, y, width, height, source, srcX, srcY, srcWidth, srcHeight, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  if (IsPrinterDC(dc)) return PrinterPatBlt(dc, x, y, width, height, rop);
  RECORD("PatBlt %d,%d %dx%d rop=%06X", x, y, width, height, rop);
  // No source DC comes with this call, so an operation that needs one, such as SRCCOPY, is refused
  // before Transfer looks for it.
  if (RopUsesSource((rop >> 16) & 0xFF)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Transfer(dc, x, y, width, height, nullptr, 0, 0, width, height, rop);
}

// Works in two stages. A DIB with a colour table is expanded to 32 bits and passed to this
// function again; a 24-bit or 32-bit one is copied into a temporary DIB section and drawn with
// StretchBlt.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (IsPrinterDC(dc))
    return PrinterDIBits(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, bits, info, usage, rop);
  if (!FindDC(dc) || bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& hdr = info->bmiHeader;
  // A palette DIB is drawn through its colour table, as a 32-bit one.
  if (hdr.biBitCount == 1 || hdr.biBitCount == 4 || hdr.biBitCount == 8) {
    if (hdr.biCompression != BI_RGB || hdr.biWidth <= 0 || hdr.biHeight == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // A biClrUsed of 0 means a full table, 256 colours for 8 bits. A larger count than the depth
    // can address is cut to that limit.
    const DWORD entries = hdr.biClrUsed ? std::min<DWORD>(hdr.biClrUsed, 1u << hdr.biBitCount) : 1u << hdr.biBitCount;
    // The colours follow the header, whose own size field gives the distance, so longer header
    // versions work as well.
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + hdr.biSize);
    const LONG rows = hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight;
    const size_t stride = size_t((DWORD64(hdr.biWidth) * hdr.biBitCount + 31) / 32 * 4);
    std::vector<DWORD> expanded(size_t(hdr.biWidth) * size_t(rows));
    const auto* src = static_cast<const BYTE*>(bits);
    for (LONG row = 0; row < rows; ++row)
      for (LONG col = 0; col < hdr.biWidth; ++col) {
        const BYTE byte = src[size_t(row) * stride + size_t(col) * hdr.biBitCount / 8];
        // The leftmost pixel sits in the highest bits of a byte. For 4 bits and column 3 the byte
        // is 12 / 8 = 1 and the shift 8 - 4 - 4 = 0, so the lower half of the second byte is
        // taken.
        const int shift = 8 - hdr.biBitCount - int(size_t(col) * hdr.biBitCount % 8);
        const DWORD index = (byte >> shift) & ((1u << hdr.biBitCount) - 1);
        // An index past the end of a short table gives black, so memory behind the table isn't
        // read.
        const RGBQUAD q = index < entries ? table[index] : RGBQUAD{};
        expanded[size_t(row) * size_t(hdr.biWidth) + size_t(col)] =
            DWORD(q.rgbBlue) | DWORD(q.rgbGreen) << 8 | DWORD(q.rgbRed) << 16;
      }
    BITMAPINFO wide{};
    // The height is taken over with its sign, since the expanded rows are in the same order as the
    // original ones. Rows of 32-bit pixels need no padding, so the packed buffer already has the
    // right stride.
    wide.bmiHeader = hdr;
    wide.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    wide.bmiHeader.biBitCount = 32;
    wide.bmiHeader.biClrUsed = 0;
    wide.bmiHeader.biSizeImage = 0;
    return StretchDIBits(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, expanded.data(), &wide, usage, rop);
  }
  if (hdr.biBitCount != 24 && hdr.biBitCount != 32) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  void* dib = nullptr;
  HBITMAP b = CreateDIBSection(dc, info, usage, &dib, nullptr, 0);
  if (b == nullptr) return 0;
  LONG rows = hdr.biHeight < 0 ? -hdr.biHeight : hdr.biHeight;
  // The row size is the same formula as in CreateDIBSection, so the rows match and one copy does
  // for the picture. That call has also checked the header's size, planes, compression and
  // dimensions.
  std::memcpy(dib, bits, size_t((DWORD64(hdr.biWidth) * hdr.biBitCount + 31) / 32 * 4) * size_t(rows));
  HDC mem = CreateCompatibleDC(dc);
  SelectObject(mem, b);
  // DIB source coordinates count from the bottom row.
  int top = hdr.biHeight > 0 ? int(rows) - srcY - srcHeight : srcY;
  BOOL ok = StretchBlt(dc, x, y, width, height, mem, srcX, top, srcWidth, srcHeight, rop);
  DeleteDC(mem);
  DeleteObject(b);
  return ok ? height : 0;
}

namespace {

// Draws a picture bitmap stretched into the box.
void StretchPicture(HDC dc, int x, int y, int w, int h, HBITMAP picture, const BITMAP& info, DWORD rop) {
  // A blit needs a DC as its source, so the bitmap is selected into a temporary one. The whole
  // picture is drawn, and the DC is gone again on return.
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, picture);
  StretchBlt(dc, x, y, w, h, mem, 0, 0, info.bmWidth, info.bmHeight, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH, UINT flags) {
  if (!FindDC(dc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A plain bitmap handed in as an icon is drawn as it stands.
  if (auto bm = FindDeviceBitmap(icon)) {
    // A width or height of 0 stands for the picture's own size, here and for real icons below.
    StretchPicture(dc, x, y, width ? width : bm->info.bmWidth, height ? height : bm->info.bmHeight,
                   reinterpret_cast<HBITMAP>(icon), bm->info, SRCCOPY);
    return TRUE;
  }
  ICONINFO ii{};
  if (!GetIconInfo(icon, &ii)) return FALSE;
  auto mask = FindDeviceBitmap(ii.hbmMask), colour = FindDeviceBitmap(ii.hbmColor);
  // Both bitmaps are needed; without one of them nothing is drawn and the result is FALSE, though
  // the bitmaps are still deleted at the end.
  BOOL ok = mask && colour;
  if (ok) {
    // The mask clears the icon's shape and keeps the background elsewhere;
    // the colour, black where the mask shows through, is then ORed in.
    const BITMAP& m = mask->info;
    // Mask bits of 1 mark where the background shows through. The colour pixels there are set to
    // zero, because the OR below would otherwise mix them into the background.
    for (LONG row = 0; row < m.bmHeight; ++row)
      for (LONG col = 0; col < m.bmWidth; ++col)
        if (mask->bits[size_t(row) * size_t(m.bmWidthBytes) + size_t(col / 8)] & (0x80 >> (col % 8)))
          std::memset(&colour->bits[size_t(row) * size_t(colour->info.bmWidthBytes) + size_t(col) * 4], 0, 4);
    const int w = width ? width : m.bmWidth, h = height ? height : m.bmHeight;
    // The 1-bit mask is drawn in the target's text and background colours. Black for 0 and white
    // for 1 make the AND clear the shape and keep the rest. The caller's colours are put back
    // afterwards.
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), bk = SetBkColor(dc, RGB(255, 255, 255));
    // With both flags the mask is ANDed first and the colour ORed in after it; the order matters,
    // as the OR needs a cleared shape. With one flag alone, that picture is simply copied.
    if (flags & DI_MASK) StretchPicture(dc, x, y, w, h, ii.hbmMask, m, (flags & DI_IMAGE) ? SRCAND : SRCCOPY);
    if (flags & DI_IMAGE)
      StretchPicture(dc, x, y, w, h, ii.hbmColor, colour->info, (flags & DI_MASK) ? SRCPAINT : SRCCOPY);
    SetTextColor(dc, text);
    SetBkColor(dc, bk);
  }
  // The bitmaps that GetIconInfo returned belong to the caller, so they are deleted whether or not
  // the drawing took place.
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  return ok;
}

// Text calls record through here (display_text.cpp).
namespace vlmplat::gdi {
// Makes the file's own Utf8 helper available elsewhere. The length is explicit, so the text needs
// no terminator.
std::string RecordText(const WCHAR* s, size_t n) { return Utf8(s, n); }
}  // namespace vlmplat::gdi

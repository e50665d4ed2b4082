// What an application's images and clip regions on a printer DC become for
// the driver: pictures as engine bitmaps handed to the blit hooks, and the
// clip every hook receives.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "gdi/display_internal.h"
#include "gdi/obj_internal.h"
#include "gdi/printer_dc_internal.h"

namespace vlmplat::gdi::printer {

// ---- images ----------------------------------------------------------------------------------

using BitBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
                          POINTL*, ROP4);
using CopyBitsFn = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
using StretchBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                              RECTL*, POINTL*, ULONG);
using StretchBltROPFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
                                 RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4);

// The engine keeps at most this much of one picture (a DIB's rows).
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 30;
// The largest DIB header there is (the fifth version); a longer one is no
// header, and its colour table would lie where the caller gave nothing.
constexpr DWORD kLargestDibHeader = 124;

// An application's picture as an engine bitmap: its rows in a format the
// engine knows, and the colours of an indexed one (red in the low byte);
// none: blue, green, red pixels. The rows are a copy when a band journal
// plays the picture after the call has returned; a blit played at once reads
// the caller's rows where they are, which spares a photo's worth of fresh
// pages on every image.
struct SourceImage {
  std::vector<BYTE> bits;
  const BYTE* borrowed = nullptr;
  const BYTE* Rows() const { return borrowed ? borrowed : bits.data(); }
  LONG width = 0, height = 0, stride = 0;
  ULONG format = 0;
  bool topDown = true;
  std::vector<ULONG> colours;
};

RECTL Ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

bool PlayBlit(const PrinterDc& dc, const BlitCall& call) {
  CallClip clip(dc, call.clip, Ordered(call.dest));
  if (clip.empty) return true;
  if (!clip.obj) return false;
  SURFOBJ* so = dc.dev.so;
  BRUSHOBJ* brush = call.hasBrush && RopUsesPattern(call.rop3) ? RealizeBrush(dc, call.brush, call.text, call.bk) : nullptr;
  HSURF surface = nullptr;
  SURFOBJ* src = nullptr;
  XLATEOBJ* xlate = nullptr;
  bool ok = !RopUsesPattern(call.rop3) || !call.hasBrush || brush;
  if (ok && call.source) {
    const SourceImage& image = *call.source;
    surface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{image.width, image.height}, image.stride, image.format,
                                                      image.topDown ? BMF_TOPDOWN : 0,
                                                      const_cast<BYTE*>(image.Rows())));
    src = surface ? EngLockSurface(surface) : nullptr;
    const VLM_PALETTE from = image.colours.empty() ? VLM_PALETTE{PAL_BGR, 0, nullptr, 0, 0, 0}
                                                   : VLM_PALETTE{PAL_INDEXED, ULONG(image.colours.size()),
                                                                 const_cast<ULONG*>(image.colours.data()), 0, 0, 0};
    if (src) xlate = XlateToDevice(dc, from);
    ok = src && xlate;
  }
  RECTL dest = call.dest, from = call.from;
  POINTL zero{0, 0}, at{from.left, from.top};
  const ROP4 rop4 = call.rop3 | call.rop3 << 8;
  const bool sameSize = from.right - from.left == dest.right - dest.left && from.bottom - from.top == dest.bottom - dest.top;
  BitBltFn bitBlt = nullptr;
  CopyBitsFn copyBits = nullptr;
  StretchBltFn stretchBlt = nullptr;
  StretchBltROPFn stretchBltROP = nullptr;
  dc.hooks.Find(INDEX_DrvBitBlt, &bitBlt);
  dc.hooks.Find(INDEX_DrvCopyBits, &copyBits);
  dc.hooks.Find(INDEX_DrvStretchBlt, &stretchBlt);
  dc.hooks.Find(INDEX_DrvStretchBltROP, &stretchBltROP);
  COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  if (ok && (!call.source || sameSize)) {
    if (call.source && call.rop3 == 0xCC && copyBits) ok = copyBits(so, src, clip.obj, xlate, &dest, &at);
    else if (bitBlt) ok = bitBlt(so, src, nullptr, clip.obj, xlate, &dest, call.source ? &at : nullptr, nullptr, brush, &zero, rop4);
    else ok = false, SetLastError(ERROR_NOT_SUPPORTED);
  } else if (ok) {
    if (call.rop3 == 0xCC && stretchBlt)
      ok = stretchBlt(so, src, nullptr, clip.obj, xlate, &ca, &zero, &dest, &from, nullptr, ULONG(call.stretchMode));
    else if (stretchBltROP)
      ok = stretchBltROP(so, src, nullptr, clip.obj, xlate, &ca, &zero, &dest, &from, nullptr, ULONG(call.stretchMode),
                         brush, rop4);
    else ok = false, SetLastError(ERROR_NOT_SUPPORTED);
  }
  if (xlate) VlmDeleteXlate(xlate);
  if (src) EngUnlockSurface(src);
  if (surface) EngDeleteSurface(surface);
  if (brush) VlmDeleteBrush(brush);
  return ok;
}

// The destination of a blit in device pixels: the world transform of its
// corners. A turned or sheared world has no rectangle to give.
bool BlitDestination(const PrinterDc& dc, int x, int y, int width, int height, RECTL* dest) {
  const XFORM& m = dc.s.world;
  if (m.eM12 != 0 || m.eM21 != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  const double corners[4] = {x * double(m.eM11) + m.eDx, y * double(m.eM22) + m.eDy,
                             (double(x) + width) * m.eM11 + m.eDx, (double(y) + height) * m.eM22 + m.eDy};
  for (double v : corners)
    if (!InDeviceRange(v)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  *dest = RECTL{LONG(std::lround(corners[0])), LONG(std::lround(corners[1])), LONG(std::lround(corners[2])),
                LONG(std::lround(corners[3]))};
  return true;
}

BOOL Blit(PrinterDc& dc, BlitCall call, const COLORREF* colour) {
  if (call.dest.left == call.dest.right || call.dest.top == call.dest.bottom) return TRUE;
  call.brush = colour ? BrushDetail{LOGBRUSH{BS_SOLID, *colour, 0}, nullptr} : BrushOf(dc);
  call.hasBrush = call.brush.brush.lbStyle != BS_NULL;
  call.text = dc.s.text;
  call.bk = dc.s.bk;
  if (RopUsesPattern(call.rop3) && !call.hasBrush) call.rop3 = (call.rop3 & 0x0F) | (call.rop3 & 0x0F) << 4;
  call.stretchMode = dc.s.stretchMode;
  call.clip = dc.s.clip;
  return Draw(dc, [call = std::move(call)](const PrinterDc& d) { return PlayBlit(d, call); });
}

// An application's DIB as a source picture: the header and colour table
// checked, the rows copied when `keep` (else only pointed at). False (and the
// reason as the last error) for a header the engine does not take.
bool ImageOfDib(const BITMAPINFO* info, UINT usage, const void* bits, LONG firstRow, LONG rows, bool keep,
                SourceImage* out) {
  if (!info || !bits || usage != DIB_RGB_COLORS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  ULONG format = 0;
  switch (h.biBitCount) {
    case 1: format = BMF_1BPP; break;
    case 4: format = BMF_4BPP; break;
    case 8: format = BMF_8BPP; break;
    case 24: format = BMF_24BPP; break;
    case 32: format = BMF_32BPP; break;
    default: SetLastError(ERROR_NOT_SUPPORTED); return false;
  }
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > kLargestDibHeader || h.biPlanes != 1 ||
      h.biCompression != BI_RGB || h.biWidth <= 0 ||
      h.biHeight == 0 || h.biHeight == LONG(0x80000000) || (h.biBitCount <= 8 && h.biClrUsed > (1u << h.biBitCount))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const uint64_t stride = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  if (rows <= 0 || stride * uint64_t(rows) > kMaxImageBytes) {
    SetLastError(rows <= 0 ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  out->width = h.biWidth;
  out->height = rows;
  out->stride = LONG(stride);
  out->format = format;
  out->topDown = h.biHeight < 0;
  if (h.biBitCount <= 8) {
    const ULONG n = h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount;
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    for (ULONG i = 0; i < n; ++i)
      out->colours.push_back(table[i].rgbRed | ULONG(table[i].rgbGreen) << 8 | ULONG(table[i].rgbBlue) << 16);
    out->colours.resize(size_t(1) << h.biBitCount, 0);
  }
  const auto* b = static_cast<const BYTE*>(bits) + size_t(stride) * size_t(firstRow);
  if (!keep) {
    out->borrowed = b;
    return true;
  }
  try {
    out->bits.assign(b, b + size_t(stride) * size_t(rows));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

}  // namespace vlmplat::gdi::printer

// The brush keeps a copy of the DIB's picture, rows top-down.
HBRUSH CreateDIBPatternBrushPt(const void* packed, UINT usage) {
  using namespace vlmplat::gdi;
  const auto* info = static_cast<const BITMAPINFO*>(packed);
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const uint64_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || colours > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE* bits = reinterpret_cast<const BYTE*>(info) + h.biSize + colours * sizeof(RGBQUAD);
  const LONG rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  printer::SourceImage image;
  if (!printer::ImageOfDib(info, usage, bits, 0, rows, true, &image)) return nullptr;
  auto pattern = std::make_shared<PatternPicture>();
  pattern->width = image.width;
  pattern->height = image.height;
  pattern->stride = image.stride;
  pattern->format = image.format;
  pattern->colours = std::move(image.colours);
  pattern->bits.resize(image.bits.size());
  for (LONG y = 0; y < rows; ++y) {
    const LONG from = image.topDown ? y : rows - 1 - y;
    std::memcpy(pattern->bits.data() + size_t(y) * size_t(image.stride),
                image.bits.data() + size_t(from) * size_t(image.stride), size_t(image.stride));
  }
  return AddPatternBrush(BS_DIBPATTERNPT, std::move(pattern));
}

namespace vlmplat::gdi::printer {

// A memory DC's bitmap as a source picture: 32-bit pixels as they are, a
// monochrome bitmap's 0 bits in the printer DC's text colour and its 1 bits in
// the background colour.
bool ImageOfDC(const PrinterDc& dc, HDC source, SourceImage* out) {
  auto from = FindDC(source);
  Bits bits{};
  if (!from || !TargetBits(*from, &bits) || (bits.bpp != 1 && bits.bpp != 32)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  out->width = bits.cx;
  out->height = bits.cy;
  out->format = bits.bpp == 1 ? BMF_1BPP : BMF_32BPP;
  out->stride = LONG((uint64_t(bits.cx) * bits.bpp + 31) / 32 * 4);
  out->topDown = true;
  if (bits.bpp == 1) out->colours = {dc.s.text, dc.s.bk};
  const size_t row = (size_t(bits.cx) * bits.bpp + 7) / 8;
  try {
    out->bits.assign(size_t(out->stride) * size_t(bits.cy), 0);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  for (LONG y = 0; y < bits.cy; ++y)
    std::memcpy(out->bits.data() + size_t(y) * size_t(out->stride), bits.scan0 + ptrdiff_t(y) * bits.delta, row);
  return true;
}

// The source rectangle inside the picture, or false.
bool InsidePicture(const SourceImage& image, const RECTL& from) {
  return from.left >= 0 && from.top >= 0 && from.right <= image.width && from.bottom <= image.height &&
         from.left < from.right && from.top < from.bottom;
}

// ---- clipping ---------------------------------------------------------------------------------

RECTL DeviceBox(const PrinterDc& dc, int left, int top, int right, int bottom) {
  const POINT p[4] = {ToDevice(dc.s.world, left, top), ToDevice(dc.s.world, right, top),
                      ToDevice(dc.s.world, right, bottom), ToDevice(dc.s.world, left, bottom)};
  RECTL r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const POINT& q : p)
    r = RECTL{std::min<LONG>(r.left, q.x), std::min<LONG>(r.top, q.y), std::max<LONG>(r.right, q.x),
              std::max<LONG>(r.bottom, q.y)};
  return r;
}

int CombineClip(PrinterDc& dc, const RectList* region, int mode) {
  if (mode < RGN_AND || mode > RGN_COPY || (!region && mode != RGN_COPY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  if (!region) {
    dc.s.clip.reset();
    return SIMPLEREGION;
  }
  const RectList now = dc.s.clip ? dc.s.clip->rects : SurfaceRect(dc);
  RectList next = mode == RGN_COPY ? *region : CombineRects(now, *region, mode);
  next = IntersectRects(next, SurfaceRect(dc));
  dc.s.clip = NewClip(std::move(next));
  return ComplexityOf(dc.s.clip->rects);
}

}  // namespace vlmplat::gdi::printer

namespace vlmplat::gdi {

using namespace printer;

BOOL PrinterBlt(HDC h, int x, int y, int width, int height, HDC source, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  auto dc = Find(h);
  if (!Drawable(dc)) return FALSE;
  BlitCall call;
  call.rop3 = (rop >> 16) & 0xFF;
  if (!BlitDestination(*dc, x, y, width, height, &call.dest)) return FALSE;
  if (!RopUsesSource(call.rop3)) return Blit(*dc, std::move(call));
  auto image = std::make_shared<SourceImage>();
  if (!ImageOfDC(*dc, source, image.get())) return FALSE;
  call.from = RECTL{srcX, srcY, srcX + srcWidth, srcY + srcHeight};
  if (srcWidth < 0 || srcHeight < 0) {
    // A reversed source mirrors like a reversed destination.
    call.from = Ordered(call.from);
    if (srcWidth < 0) std::swap(call.dest.left, call.dest.right);
    if (srcHeight < 0) std::swap(call.dest.top, call.dest.bottom);
  }
  if (!InsidePicture(*image, call.from)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  call.source = std::move(image);
  return Blit(*dc, std::move(call));
}

BOOL PrinterPatBlt(HDC h, int x, int y, int width, int height, DWORD rop) {
  auto dc = Find(h);
  if (!Drawable(dc)) return FALSE;
  BlitCall call;
  call.rop3 = (rop >> 16) & 0xFF;
  if (RopUsesSource(call.rop3)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // PatBlt fills its rectangle whichever way round it is given.
  if (!BlitDestination(*dc, x, y, width, height, &call.dest)) return FALSE;
  call.dest = Ordered(call.dest);
  return Blit(*dc, std::move(call));
}

int PrinterDIBits(HDC h, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto dc = Find(h);
  if (!Drawable(dc)) return 0;
  BlitCall call;
  call.rop3 = (rop >> 16) & 0xFF;
  // Success answers the source's scan lines, as GDI does, also when the
  // destination covers nothing (a width or height of 0 draws nothing).
  if (!BlitDestination(*dc, x, y, width, height, &call.dest)) return 0;
  if (!RopUsesSource(call.rop3)) return Blit(*dc, std::move(call)) ? srcHeight : 0;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LONG rows = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  auto image = std::make_shared<SourceImage>();
  // A band journal plays the blit after the caller may have freed its rows.
  if (!ImageOfDib(info, usage, bits, 0, rows, dc->dev.banding, image.get())) return 0;
  // The source rectangle of a bottom-up DIB counts from its bottom row.
  const LONG top = image->topDown ? srcY : rows - srcY - srcHeight;
  call.from = Ordered(RECTL{srcX, top, srcX + srcWidth, top + srcHeight});
  if (srcWidth < 0) std::swap(call.dest.left, call.dest.right);
  if (srcHeight < 0) std::swap(call.dest.top, call.dest.bottom);
  if (!InsidePicture(*image, call.from)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  call.source = std::move(image);
  return Blit(*dc, std::move(call)) ? srcHeight : 0;
}

int PrinterClipRect(HDC h, int left, int top, int right, int bottom, int mode) {
  auto dc = Find(h);
  if (!dc) return ERROR;
  const RECTL box = DeviceBox(*dc, left, top, right, bottom);
  const RectList rect = box.left < box.right && box.top < box.bottom ? RectList{box} : RectList{};
  return CombineClip(*dc, &rect, mode);
}

int PrinterClipBox(HDC h, LPRECT rect) {
  auto dc = Find(h);
  if (!dc || !rect) return ERROR;
  const RectList clip = dc->s.clip ? dc->s.clip->rects : SurfaceRect(*dc);
  const RECTL b = BoundsOf(clip);
  // Back to logical units through the inverse of the world transform's
  // scale and offset (a turning transform gives the box of the device box).
  const XFORM& m = dc->s.world;
  const double det = double(m.eM11) * m.eM22 - double(m.eM12) * m.eM21;
  auto back = [&](double dx, double dy) {
    dx -= m.eDx, dy -= m.eDy;
    return POINT{LONG(std::lround((dx * m.eM22 - dy * m.eM21) / det)), LONG(std::lround((dy * m.eM11 - dx * m.eM12) / det))};
  };
  const POINT p[4] = {back(b.left, b.top), back(b.right, b.top), back(b.right, b.bottom), back(b.left, b.bottom)};
  RECT r{p[0].x, p[0].y, p[0].x, p[0].y};
  for (const POINT& q : p)
    r = RECT{std::min(r.left, q.x), std::min(r.top, q.y), std::max(r.right, q.x), std::max(r.bottom, q.y)};
  *rect = r;
  return ComplexityOf(clip);
}

}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;
using namespace vlmplat::gdi::printer;

int ExtSelectClipRgn(HDC h, HRGN region, int mode) {
  auto dc = Find(h);
  if (!dc) return ERROR;
  RectList rects;
  if (region && !RegionRects(region, &rects)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  return CombineClip(*dc, region ? &rects : nullptr, mode);
}

int SelectClipRgn(HDC h, HRGN region) { return ExtSelectClipRgn(h, region, RGN_COPY); }

int ExcludeClipRect(HDC h, int left, int top, int right, int bottom) {
  if (!IsPrinterDC(h)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  return PrinterClipRect(h, left, top, right, bottom, RGN_DIFF);
}

// The closed path becomes a region of the pixels whose centres it covers
// under the fill mode, combined with the clip; the path is gone after.
BOOL SelectClipPath(HDC h, int mode) {
  auto dc = Find(h);
  if (!dc) return FALSE;
  if (dc->path.state != OpenPath::State::Closed || mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(dc->path.state != OpenPath::State::Closed ? ERROR_CAN_NOT_COMPLETE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  PATHOBJ* path = VlmCreatePath(dc->path.points.data(), dc->path.kinds.data(), ULONG(dc->path.points.size()));
  dc->path = OpenPath{};
  CLIPOBJ* clip = path ? VlmCreateClipPath(path, FillModeOf(*dc)) : nullptr;
  if (path) EngDeletePath(path);
  if (!clip) return FALSE;
  RectList rects;
  CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
  struct {
    ULONG c;
    RECTL r[64];
  } batch;
  BOOL more = TRUE;
  while (more) {
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    rects.insert(rects.end(), batch.r, batch.r + std::min<ULONG>(batch.c, 64));
  }
  EngDeleteClip(clip);
  return CombineClip(*dc, &rects, mode) != ERROR;
}

// Same size and SRCCOPY; the bits hold `lines` rows of the DIB from scan
// `startScan`, counted from the bottom of a bottom-up DIB. Only the rows the
// bits hold are read: the part of the source in that band is drawn.
int SetDIBitsToDevice(HDC h, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!info || !bits || lines == 0 || width > 0x7FFFFFF || height > 0x7FFFFFF || startScan > 0x7FFFFFF ||
      info->bmiHeader.biHeight == LONG(0x80000000)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const LONG rows = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  lines = UINT(std::min<int64_t>(lines, int64_t(rows) - startScan));
  if (int64_t(startScan) >= rows) return 0;
  if (startScan == 0 && LONG(lines) == rows)
    return StretchDIBits(h, x, y, int(width), int(height), srcX, srcY, int(width), int(height), bits, info, usage,
                         SRCCOPY)
               ? int(lines)
               : 0;
  // A band of a bottom-up DIB on a printer DC: the band is a DIB of its own.
  if (!IsPrinterDC(h) || info->bmiHeader.biHeight < 0 || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
      info->bmiHeader.biSize > kLargestDibHeader) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  const int64_t first = std::max<int64_t>(srcY, startScan), last = std::min<int64_t>(int64_t(srcY) + height, int64_t(startScan) + lines);
  if (first >= last) return int(lines);
  const DWORD colours = info->bmiHeader.biBitCount <= 8 ? (info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : 1u << info->bmiHeader.biBitCount) : 0;
  if (colours > 256) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<BYTE> band(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD));
  std::memcpy(band.data(), info, sizeof(BITMAPINFOHEADER));
  std::memcpy(band.data() + sizeof(BITMAPINFOHEADER), reinterpret_cast<const BYTE*>(info) + info->bmiHeader.biSize,
              colours * sizeof(RGBQUAD));
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(band.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biHeight = LONG(lines);
  const int rowsDrawn = int(last - first);
  // The source's top row lands on y; a lower row lands further down.
  const int top = y + int(int64_t(srcY) + height - last);
  return PrinterDIBits(h, x, top, int(width), rowsDrawn, srcX, int(first - startScan), int(width), rowsDrawn, bits,
                       reinterpret_cast<const BITMAPINFO*>(band.data()), usage, SRCCOPY)
             ? int(lines)
             : 0;
}

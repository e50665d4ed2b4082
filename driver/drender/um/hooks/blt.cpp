// Bit-block transfers onto the page. The page is a device surface, so none of
// these can be left to the engine: an operation without a source becomes an
// area fill with the current brush, anything else an image of the source
// (mirrored, reduced or converted first where needed).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "pdev/library_folder.h"
#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "hooks/clip.h"
#include "hooks/geometry.h"
#include "hooks/hooks.h"
#include "hooks/images.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

constexpr DWORD kCapBitBlt = 0x10000;
constexpr DWORD kBandOwnStretch = 0x2;
constexpr DWORD kBandOwnStretchROP = 0x2000;
constexpr DWORD kFeatureKeepAdjustment = 0x40;
constexpr DWORD kFeatureKeepStretchMode = 0x20;

BOOL SourceFree(BYTE rop3) { return ((rop3 >> 2) & 0x33) == (rop3 & 0x33); }
BOOL PatternFree(BYTE rop3) { return ((rop3 >> 4) & 0x0F) == (rop3 & 0x0F); }

// GDI passes no brush with an operation that reads neither source nor
// pattern (BLACKNESS, WHITENESS, DSTINVERT), but a PCL XL interpreter paints
// nothing under a null brush whatever the operation. Such an operation gets
// the solid brush of what it leaves on white paper (black or white), so that
// it paints the same under the operation and under a plain fill.
BRUSHOBJ DestinationOnlyBrush(BYTE rop3) {
  BRUSHOBJ brush{};
  brush.iSolidColor = (rop3 & 0x02) ? 0xFFFFFF : 0x000000;  // the result for D = 1, P = S = 0
  return brush;
}

BOOL BlackOnlyJob(CorePDEV* p) {
  const OEMDEV& o = CoreOemDev(p);
  return o.bPrintBlack && o.nPrintBlack == 1 && !p->InWatermark;
}

// The per-call context of the image and brush code, from the record.
DrawImageContext ContextOf(CorePDEV* p, WCHAR* jpegPath) {
  DrawImageContext c;
  const OEMDEV& o = CoreOemDev(p);
  c.g = Core_Gfx(p);
  c.raster.compressKind = p->compressMode;
  c.raster.jpegQuality = static_cast<BYTE>(p->jpegQuality);
  c.raster.jpegSampling = static_cast<BYTE>(p->jpegSampling);
  c.raster.nCompressMode = o.nCompressMode;
  if (p->native.desc) {
    c.raster.pdlClass = p->native.desc->PDLClass;
    c.raster.pdlRevision = p->native.desc->PDLRevision;
  }
  c.grey = o.nColorMode == oemval::kColorModeGrey;
  c.blackOnly = BlackOnlyJob(p);
  c.pdev = p;
  if (VlmFormatW(jpegPath, MAX_PATH, u"%sVLMDRVXJ.DLL", Core_LibraryFolder()) >= 0) c.jpegLibrary = jpegPath;
  return c;
}

// Steps every transfer shares: 0 when the caller returns TRUE without drawing.
BOOL Enter(CorePDEV* p) {
  p->pageHasMarks = 1;
  if (p->suppress) return FALSE;
  if (p->currentBand < kMaxBands + 1 && p->bandCount > 0 && !(p->bands[p->currentBand].flags & 1)) return FALSE;
  return TRUE;
}

COLORADJUSTMENT* Adjustment(CorePDEV* p, COLORADJUSTMENT* caller) {
  return (p->featureBits & kFeatureKeepAdjustment) && caller ? caller : &p->colorAdjustment;
}

// A temporary engine bitmap, locked, with the bits it was made over.
struct TempBitmap {
  HBITMAP handle = nullptr;
  SURFOBJ* so = nullptr;
  BYTE* ownBits = nullptr;
  // `bottomUp`: rows stored as in an application's bitmap (a grey copy keeps
  // its source's order, which decides whether it may go out as JPEG). Made
  // over `bits`, the bitmap owns them from here on.
  BOOL Create(CorePDEV* p, LONG cx, LONG cy, ULONG format, BOOL bottomUp = FALSE, BYTE* bits = nullptr) {
    ownBits = bits;
    so = Gfx_MakeLockedBitmap(p, &handle, cx, cy, format, bits, bottomUp ? 0 : BMF_TOPDOWN);
    return so != nullptr;
  }
  BOOL Delete() {
    if (so) EngUnlockSurface(so);
    so = nullptr;
    BOOL ok = handle ? EngDeleteSurface(reinterpret_cast<HSURF>(handle)) : TRUE;
    handle = nullptr;
    std::free(ownBits);
    ownBits = nullptr;
    return ok;
  }
  ~TempBitmap() { Delete(); }
};

BYTE* RowOf(const SURFOBJ* so, LONG y) { return static_cast<BYTE*>(so->pvScan0) + LONG_PTR(y) * so->lDelta; }

// Normalises a reversed target; the mirror flags of what was reversed.
DWORD Normalise(RECTL* r, BOOL vertical = TRUE) {
  DWORD flags = 0;
  if (r->left > r->right) std::swap(r->left, r->right), flags |= 2;
  if (r->top > r->bottom) {
    std::swap(r->top, r->bottom);
    if (vertical) flags |= 1;
  }
  return flags;
}

// The page in device pixels: what a transfer can show.
RECTL PageRect(CorePDEV* p) {
  return RECTL{0, 0, static_cast<LONG>(p->pageRecord[0]), static_cast<LONG>(p->pageRecord[1])};
}

bool Fits16(LONG v) { return v >= -32768 && v <= 32767; }

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// a / b to the nearest whole number (halves up), for b > 0.
int64_t RoundDiv(int64_t a, int64_t b) { return FloorDiv(2 * a + b, 2 * b); }

// How much of a scaled transfer is sent: the source pixels whose target lies
// on the page, over the target they cover. The target's edges are rounded
// to the nearest pixel, never outwards: a few rows cut from a long stretch
// keep its scale (rounding both edges out would stretch them by up to two
// pixels), and the page's part of the target stays covered.
enum class Cut { kNothing, kSend, kRender };
Cut CutTransfer(const RECTL& page, RECTL* dest, POINTL* origin, LONG* sw, LONG* sh) {
  RECTL seen;
  if (!Geo_IntersectRect(*dest, page, &seen)) return Cut::kNothing;
  if (seen.left == dest->left && seen.top == dest->top && seen.right == dest->right && seen.bottom == dest->bottom)
    return Cut::kSend;
  const int64_t tw = int64_t(dest->right) - dest->left, th = int64_t(dest->bottom) - dest->top;
  const int64_t x0 = FloorDiv((int64_t(seen.left) - dest->left) * *sw, tw);
  const int64_t x1 = CeilDiv((int64_t(seen.right) - dest->left) * *sw, tw);
  const int64_t y0 = FloorDiv((int64_t(seen.top) - dest->top) * *sh, th);
  const int64_t y1 = CeilDiv((int64_t(seen.bottom) - dest->top) * *sh, th);
  const RECTL cover{static_cast<LONG>(dest->left + RoundDiv(x0 * tw, *sw)),
                    static_cast<LONG>(dest->top + RoundDiv(y0 * th, *sh)),
                    static_cast<LONG>(dest->left + RoundDiv(x1 * tw, *sw)),
                    static_cast<LONG>(dest->top + RoundDiv(y1 * th, *sh))};
  // One source pixel may cover more than the stream's coordinates reach:
  // then the part on the page is scaled here.
  if (!Fits16(cover.left) || !Fits16(cover.top) || !Fits16(cover.right) || !Fits16(cover.bottom))
    return Cut::kRender;
  origin->x += static_cast<LONG>(x0), origin->y += static_cast<LONG>(y0);
  *sw = static_cast<LONG>(x1 - x0), *sh = static_cast<LONG>(y1 - y0);
  *dest = cover;
  return Cut::kSend;
}

// The reduction serves an image that may go out as JPEG: palette images
// (1-bit ones among them) never do, and keep their full resolution.
BOOL Reduces(CorePDEV* p, ULONG format, LONG sw, LONG sh) {
  return CoreOemDev(p).nCompressMode == 5 && p->compressMode == 2 && VlmBitsOfFormat(format) > 8 && sw >= 1024 &&
         sh >= 1024;
}

// What an image of a stretch or copy sets before it: the context, the clip
// (unless set already), the brush and the raster operation.
DrawImageContext ImageContextOf(CorePDEV* p, BOOL form, WCHAR* jpegPath) {
  DrawImageContext c = ContextOf(p, jpegPath);
  const OEMDEV& o = CoreOemDev(p);
  if (form) {
    // A job that captures a form or prints over one keeps the shades of its
    // forms. Which settings say so depends on the model's overlay dialog: the
    // form and overlay check boxes of type 1, the overlay switch of type 2.
    const LONG dialog = p->native.desc ? p->native.desc->Overlay_DlgType : 0;
    const bool overlay = (dialog == 1 && (o.bCreateForm || o.bOverlay)) ||
                         (dialog == 2 && (o.nOverlay_Switch_op == 1 || o.nOverlay_Switch_op == 2 ||
                                          o.nOverlay_Switch_op == 4));
    c.blackOnly = o.bPrintBlack && !overlay && !p->InWatermark;
  }
  return c;
}

BOOL BeginImageState(CorePDEV* p, CLIPOBJ* clip, BRUSHOBJ* brush, ROP4 rop, BOOL clipSet, BOOL form,
                     WCHAR* jpegPath, DrawImageContext* c) {
  *c = ImageContextOf(p, form, jpegPath);
  if (!clipSet && !Gfx_SetClip(p, clip)) return FALSE;
  Gfx_SelectBrush(c, &p->native.brushCache, brush, nullptr, FALSE);
  XL_SelectROP(c->g, static_cast<BYTE>(rop));
  XL_SetPenSource(c->g, nullptr, TRUE);
  return TRUE;
}

// A grey job's 8-bit copy of a colour region.
BOOL ConvertForGreyJob(const DrawImageContext& c, SURFOBJ* src, LONG w, LONG h, POINTL at, XLATEOBJ* xlo,
                       SURFOBJ* grey) {
  return c.blackOnly ? Gfx_ConvertToBinary8(src, w, h, at, xlo, grey) : Gfx_ConvertToGrey8(src, w, h, at, xlo, grey);
}

// ---- gradients in bands ----

// Rows of a gradient rendered at a time: the bitmap of the whole fill would
// be the largest thing a page holds.
constexpr LONG kGradientBandRows = 128;

// One gradient call, as the hook was given it; `bounds` is the part rendered.
struct GradientCall {
  CLIPOBJ* clip;
  XLATEOBJ* xlo;
  TRIVERTEX* v;
  ULONG nv;
  PVOID mesh;
  ULONG nm;
  ULONG mode;
  POINTL origin;
  RECTL bounds;
};

// Shifts the vertices and the clip by (sx, sy).
void ShiftGradient(const GradientCall& g, LONG sx, LONG sy) {
  if (g.clip) g.clip->rclBounds.left += sx, g.clip->rclBounds.right += sx, g.clip->rclBounds.top += sy,
              g.clip->rclBounds.bottom += sy;
  for (ULONG i = 0; g.v && i < g.nv; ++i) g.v[i].x += sx, g.v[i].y += sy;
}

// Rows [top, top + rows) of the bounds, rendered over white into the top of `bmp`.
BOOL RenderGradientRows(const GradientCall& g, SURFOBJ* bmp, LONG top, LONG rows) {
  RECTL all{0, 0, bmp->sizlBitmap.cx, bmp->sizlBitmap.cy};
  EngEraseSurface(bmp, &all, 0xFFFFFFFF);
  const LONG dx = g.bounds.left, dy = g.bounds.top + top;
  ShiftGradient(g, -dx, -dy);
  RECTL local{0, 0, g.bounds.right - g.bounds.left, rows};
  POINTL origin = g.origin;
  const BOOL filled = EngGradientFill(bmp, g.clip, g.xlo, g.v, g.nv, g.mesh, g.nm, &local, &origin, g.mode);
  ShiftGradient(g, dx, dy);
  return filled;
}

// Whether the gradient can go out band by band with the bytes of the whole
// bitmap: only the row form takes rows as they come (JPEG and the reduction
// need the whole image).
BOOL BandsFit(CorePDEV* p, LONG w, LONG h) {
  WCHAR jpegPath[MAX_PATH];
  DrawImageContext c = ImageContextOf(p, TRUE, jpegPath);
  return h > kGradientBandRows && !Reduces(p, BMF_32BPP, w, h) &&
         Gfx_WritesRows(&c, c.grey ? BMF_8BPP : BMF_32BPP, w, h, nullptr, FALSE);
}

// Rows of a grey job's copy of a colour image converted at a time: about
// 64 KiB, which stays in the cache and reuses the heap's pages, where a copy
// of the whole image would touch as many fresh pages as the image has grey
// bytes.
constexpr LONG kGreyBandBytes = 64 * 1024;

// Whether the grey copy of the region may go out a band at a time: it is sent
// in rows (not as JPEG, which needs the whole image) and lies inside the
// source, so every band converts whole.
BOOL SendsGreyInBands(DrawImageContext* c, const SURFOBJ* src, LONG w, LONG h, POINTL at) {
  return at.x >= 0 && at.y >= 0 && w > 0 && h > 0 && int64_t(at.x) + w <= src->sizlBitmap.cx &&
         int64_t(at.y) + h <= src->sizlBitmap.cy &&
         Gfx_WritesRows(c, BMF_8BPP, w, h, nullptr, FALSE, src->lDelta < 0);
}

// The grey copy of the region as one image over `dest`, converted and sent a
// band of rows at a time; the bytes are those of the whole copy sent by
// Gfx_WriteImage.
BOOL SendGreyBands(CorePDEV* p, DrawImageContext* c, const RECTL* clipRect, SURFOBJ* src, LONG w, LONG h, POINTL at,
                   XLATEOBJ* xlo, const RECTL* dest, BOOL form) {
  const LONG band = std::clamp<LONG>(kGreyBandBytes / w, 1, h);
  TempBitmap grey;
  if (!grey.Create(p, w, band, BMF_8BPP)) return FALSE;
  RowImage* image = Gfx_BeginRowImage(c, clipRect, BMF_8BPP, w, h, dest, nullptr, FALSE, form);
  if (!image) return FALSE;
  for (LONG top = 0; top < h; top += band) {
    const LONG n = std::min(band, h - top);
    if (!ConvertForGreyJob(*c, src, w, n, POINTL{at.x, at.y + top}, xlo, grey.so)) break;
    Gfx_AddImageRows(image, grey.so, n);
  }
  const BOOL ok = Gfx_EndRowImage(image);
  return grey.Delete() && ok;
}

}  // namespace

void Gfx_OffsetPoint(CorePDEV* p, POINTL* out, const POINTL* in) {
  if (in->x < 0 || in->y < 0) {
    *out = *in;
    return;
  }
  *out = POINTL{in->x - p->bandOriginX, in->y - p->bandOriginY};
}

// ---- the image path of stretches and copies ----------------------------------------------------------

BOOL Gfx_StretchImage(CorePDEV* p, CLIPOBJ* clip, SURFOBJ* src, LONG sw, LONG sh, POINTL origin, RECTL* target,
                      XLATEOBJ* xlo, COLORADJUSTMENT* ca, POINTL* ht, BRUSHOBJ* brush, ROP4 rop, BOOL clipSet,
                      BOOL form) {
  WCHAR jpegPath[MAX_PATH];
  DrawImageContext c;
  if (!BeginImageState(p, clip, brush, rop, clipSet, form, jpegPath, &c)) return FALSE;
  if (!src || !src->pvScan0) return FALSE;

  RECTL dest = target ? *target : RECTL{0, 0, sw, sh};
  const DWORD mirrored = Normalise(&dest);
  SURFOBJ view = *src;
  if (mirrored & 1) {
    // Read the region's rows from the bottom up.
    view.pvScan0 = static_cast<BYTE*>(src->pvScan0) + LONG_PTR(origin.y + sh - 1) * src->lDelta;
    view.lDelta = -src->lDelta;
    view.sizlBitmap.cy = sh;
    origin.y = 0;
  }
  TempBitmap scaled;
  switch (CutTransfer(PageRect(p), &dest, &origin, &sw, &sh)) {
    case Cut::kNothing: return TRUE;
    case Cut::kSend: break;
    case Cut::kRender: {
      // The part on the page at the page's resolution, from the region's pixels.
      RECTL seen;
      Geo_IntersectRect(dest, PageRect(p), &seen);
      if (!scaled.Create(p, seen.right - seen.left, seen.bottom - seen.top, view.iBitmapFormat)) return FALSE;
      RECTL to{dest.left - seen.left, dest.top - seen.top, dest.right - seen.left, dest.bottom - seen.top};
      RECTL from{origin.x, origin.y, origin.x + sw, origin.y + sh};
      if (!EngStretchBlt(scaled.so, &view, nullptr, nullptr, nullptr, ca, ht, &to, &from, nullptr, COLORONCOLOR))
        return FALSE;
      view = *scaled.so;
      origin = POINTL{0, 0};
      sw = seen.right - seen.left, sh = seen.bottom - seen.top;
      dest = seen;
      break;
    }
  }
  const LONG tw = dest.right - dest.left, th = dest.bottom - dest.top;

  LONG rw = sw, rh = sh;
  const BOOL reduce = Reduces(p, view.iBitmapFormat, sw, sh);
  if (reduce) {
    if (sw >= 2048 || sh >= 2048) rw = sw / 2, rh = sh / 2;
    else if (sw >= sh) rw = 1024, rh = static_cast<LONG>(int64_t(sh) * 1024 / sw);
    else rh = 1024, rw = static_cast<LONG>(int64_t(sw) * 1024 / sh);
  }
  TempBitmap copy;
  SURFOBJ* send = &view;
  POINTL at = origin;
  if (reduce || (int64_t(tw) * th < int64_t(sw) * sh && !mirrored)) {
    if (!copy.Create(p, rw, rh, view.iBitmapFormat)) return FALSE;
    RECTL to{0, 0, rw, rh}, from{origin.x, origin.y, origin.x + sw, origin.y + sh};
    if (!EngStretchBlt(copy.so, &view, nullptr, nullptr, nullptr, ca, ht, &to, &from, nullptr, COLORONCOLOR))
      return FALSE;
    send = copy.so, at = POINTL{0, 0}, sw = rw, sh = rh;
  }
  const RECTL* clipRect = clip && clip->iDComplexity != DC_TRIVIAL ? &clip->rclBounds : nullptr;
  BOOL ok = TRUE;
  if (c.grey && VlmBitsOfFormat(send->iBitmapFormat) > 8 && SendsGreyInBands(&c, send, sw, sh, at)) {
    ok = SendGreyBands(p, &c, clipRect, send, sw, sh, at, xlo, &dest, form);
  } else if (c.grey && VlmBitsOfFormat(send->iBitmapFormat) > 8) {
    TempBitmap grey;
    if (!grey.Create(p, sw, sh, BMF_8BPP, send->lDelta < 0)) return FALSE;
    if (ConvertForGreyJob(c, send, sw, sh, at, xlo, grey.so))
      ok = Gfx_WriteImage(&c, clipRect, grey.so, sw, sh, POINTL{0, 0}, &dest, nullptr, FALSE, form);
    ok = grey.Delete() && ok;
  } else {
    ok = Gfx_WriteImage(&c, clipRect, send, sw, sh, at, &dest, xlo, FALSE, form);
  }
  return copy.Delete() && ok;
}

BOOL Gfx_BitBlt(CorePDEV* p, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rc, POINTL* ps, BRUSHOBJ* bo,
                POINTL* pb, ROP4 rop) {
  if (!Gfx_SetClip(p, clip)) return FALSE;
  WCHAR jpegPath[MAX_PATH];
  DrawImageContext c = ContextOf(p, jpegPath);
  const BYTE rop3 = static_cast<BYTE>(rop);
  const BOOL sourceFree = SourceFree(rop3);
  BRUSHOBJ paint;
  if (!bo && sourceFree && PatternFree(rop3)) paint = DestinationOnlyBrush(rop3), bo = &paint;
  Gfx_SelectBrush(&c, &p->native.brushCache, bo, pb, sourceFree && rc && c.blackOnly);
  XL_SelectROP(c.g, rop3);
  XL_SetPenSource(c.g, nullptr, TRUE);
  const RECTL* clipRect = clip && clip->iDComplexity != DC_TRIVIAL ? &clip->rclBounds : nullptr;
  if (sourceFree) {
    RECTL area;
    if (!rc || !Geo_IntersectRect(*rc, PageRect(p), &area)) return TRUE;  // only the page is painted
    XL_Rectangle(c.g, XLBox{area.left, area.top, area.right, area.bottom});
    if (Page_PaintedListActive(p) && Gfx_IsVisibleMark(c.g)) Page_AddPaintedRect(p, &area, clipRect);
    return TRUE;
  }
  if (!src || !rc || !ps) return TRUE;
  // Only the pixels that land on the page are sent.
  RECTL dest;
  if (!Geo_IntersectRect(*rc, PageRect(p), &dest)) return TRUE;
  const POINTL at{static_cast<LONG>(ps->x + (int64_t(dest.left) - std::min(rc->left, rc->right))),
                  static_cast<LONG>(ps->y + (int64_t(dest.top) - std::min(rc->top, rc->bottom)))};
  const LONG w = dest.right - dest.left, h = dest.bottom - dest.top;
  if (c.grey && VlmBitsOfFormat(src->iBitmapFormat) > 8) {
    // The grey copy holds the region sent, not the whole source.
    const OEMDEV& o = CoreOemDev(p);
    TempBitmap grey;
    if (!grey.Create(p, w, h, BMF_8BPP, src->lDelta < 0)) return FALSE;
    const BOOL converted = o.bPrintBlack && o.nPrintBlack == 1 ? Gfx_ConvertToBinary8(src, w, h, at, xlo, grey.so)
                                                               : Gfx_ConvertToGrey8(src, w, h, at, xlo, grey.so);
    if (!converted) return TRUE;
    return Gfx_WriteImage(&c, clipRect, grey.so, w, h, POINTL{0, 0}, &dest, nullptr, TRUE, FALSE);
  }
  return Gfx_WriteImage(&c, clipRect, src, w, h, at, &dest, xlo, TRUE, FALSE);
}

namespace {
// The bytes of a row of `width` pixels of `bpp` bits, in whole DWORDs.
LONGLONG AlignedRowBytes(LONG width, ULONG bpp) { return ((LONGLONG(width) * bpp + 7) / 8 + 3) & ~3LL; }
}  // namespace

SURFOBJ* Gfx_MakeLockedBitmap(CorePDEV* p, HBITMAP* handle, LONG width, LONG height, ULONG format, PVOID bits,
                               FLONG flags) {
  *handle = nullptr;
  const ULONG bpp = VlmBitsOfFormat(format);
  if (width <= 0 || height <= 0 || bpp == 0) return nullptr;
  // Rows of whole DWORDs, as the caller's own bits are laid out.
  const LONGLONG rowBytes = AlignedRowBytes(width, bpp);
  if (rowBytes > 0x7FFFFFFF) return nullptr;
  *handle = EngCreateBitmap(SIZEL{width, height}, static_cast<LONG>(rowBytes), format, flags, bits);
  if (!*handle) return nullptr;
  EngAssociateSurface(reinterpret_cast<HSURF>(*handle), CoreHandle<HDEV>(p->hDev), 0);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(*handle));
  if (!so) {
    EngDeleteSurface(reinterpret_cast<HSURF>(*handle));
    *handle = nullptr;
  }
  return so;
}

BYTE* Gfx_MirrorBitmapCopy(const BYTE* bits, LONG width, LONG height, ULONG format, LONG delta, DWORD flags,
                           LONG* bitOffset) {
  *bitOffset = 0;
  const ULONG bpp = VlmBitsOfFormat(format);
  const LONGLONG sourceBytes = delta < 0 ? -LONGLONG(delta) : delta;
  const LONGLONG usedBytes = (LONGLONG(width) * bpp + 7) / 8;
  if (!bits || width <= 0 || height <= 0 || bpp == 0 || sourceBytes < usedBytes) return nullptr;
  // The copy's rows are those of Gfx_MakeLockedBitmap, whatever the source's
  // stride; like the engine's own bitmaps it holds at most 1 GiB.
  const LONGLONG rowBytes = AlignedRowBytes(width, bpp);
  BYTE* copy = rowBytes * height <= (LONGLONG(1) << 30)
                   ? static_cast<BYTE*>(std::calloc(static_cast<size_t>(height), static_cast<size_t>(rowBytes)))
                   : nullptr;
  if (!copy) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The copy lists its rows top-down: a bottom-up source is reversed unless
  // the rows are to be reversed, a top-down one only then.
  const bool reverseRows = (flags & 1) ? delta > 0 : delta < 0;
  for (LONG y = 0; y < height; ++y) {
    const BYTE* from = bits + LONGLONG(reverseRows ? height - 1 - y : y) * sourceBytes;
    BYTE* to = copy + LONGLONG(y) * rowBytes;
    if (!(flags & 2)) {
      std::memcpy(to, from, static_cast<size_t>(usedBytes));
      continue;
    }
    // Pixel by pixel within the row's width: the unused bits stay at the
    // row's end, so no offset is left to report.
    for (LONG x = 0; x < width; ++x) VlmWritePixel(to, width - 1 - x, bpp, VlmReadPixel(from, x, bpp));
  }
  return copy;
}

// The source region, mirrored by `flags` into a copy first, as an image over `target`.
BOOL Gfx_StretchMirrored(CorePDEV* p, CLIPOBJ* clip, SURFOBJ* src, RECTL source, RECTL target, DWORD flags,
                         XLATEOBJ* xlo, COLORADJUSTMENT* ca, POINTL* ht, BRUSHOBJ* bo, ROP4 rop) {
  POINTL origin{source.left, source.top};
  const LONG sw = source.right - source.left, sh = source.bottom - source.top;
  TempBitmap mirror;
  SURFOBJ* use = src;
  if (flags) {
    if (!src->pvScan0 || VlmBitsOfFormat(src->iBitmapFormat) == 0) return FALSE;
    const LONG cx = src->sizlBitmap.cx, cy = src->sizlBitmap.cy;
    // The rows as they lie in memory: the first is the bottom one of a
    // bottom-up bitmap.
    const BYTE* first = src->lDelta < 0 ? RowOf(src, cy - 1) : RowOf(src, 0);
    LONG bitOffset = 0;
    BYTE* copy = Gfx_MirrorBitmapCopy(first, cx, cy, src->iBitmapFormat, src->lDelta, flags, &bitOffset);
    if (!copy) return FALSE;
    if (!mirror.Create(p, cx, cy, src->iBitmapFormat, FALSE, copy)) return FALSE;
    if (flags & 2) origin.x = src->sizlBitmap.cx - source.right;
    if (flags & 1) origin.y = src->sizlBitmap.cy - source.bottom;
    use = mirror.so;
  }
  const BOOL ok = Gfx_StretchImage(p, clip, use, sw, sh, origin, &target, xlo, ca, ht, bo, rop, FALSE, FALSE);
  return mirror.Delete() && ok;
}

// ---- the hooks ----------------------------------------------------------------------------------------

VLM_EXPORT BOOL DrvBitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rc,
                          POINTL* ps, POINTL* pm, BRUSHOBJ* bo, POINTL* pb, ROP4 rop) try {
  CorePDEV* p = HookRecord(trg);
  if (!Core_IsValidPDEV(p)) return EngBitBlt(trg, src, mask, clip, xlo, rc, ps, pm, bo, pb, rop);
  if (Hook_OutputFailed(p)) return FALSE;
  const BOOL firstOfPage = !p->pageHasMarks;
  if (!Enter(p)) return TRUE;
  const OEMDEV& o = CoreOemDev(p);
  // Presentation software of that age clears each page with a white (or
  // inverted black) rectangle first; it would make every page look drawn.
  if (firstOfPage && bo && bo->iSolidColor != 0xFFFFFFFF && o.bPPTRmvWhiteBkg && o.dwAppMajorVersion < 12 &&
      lstrcmpiW(o.szAppFileName, u"POWERPNT.EXE") == 0) {
    const BYTE rop3 = static_cast<BYTE>(rop);
    const DWORD colour = BRUSHOBJ_ulGetBrushColor(bo) & 0xFFFFFF;
    if ((rop3 == 0x0F && colour == 0) || (rop3 == 0xF0 && colour == 0xFFFFFF) || rop3 == 0xFF) return TRUE;
  }
  if (!(p->gfxCaps & kCapBitBlt)) return FALSE;
  return Gfx_BitBlt(p, src, clip, xlo, rc, ps, bo, pb, rop);
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo,
                              COLORADJUSTMENT* ca, POINTL* ht, RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode) try {
  CorePDEV* p = HookRecord(dst);
  if (!Core_IsValidPDEV(p)) return EngStretchBlt(dst, src, mask, clip, xlo, ca, ht, rd, rs, pm, mode);
  if (Hook_OutputFailed(p)) return FALSE;
  if (!Enter(p)) return TRUE;
  if (!(p->bandOptions & kBandOwnStretch))
    return EngStretchBlt(dst, src, mask, clip, xlo, Adjustment(p, ca), ht, rd, rs, pm,
                         (p->featureBits & kFeatureKeepStretchMode) ? mode : HALFTONE);
  if (!src || !rd || !rs) return FALSE;
  RECTL target = *rd, source = *rs;
  Normalise(&source);
  const DWORD flags = Normalise(&target);
  return Gfx_StretchMirrored(p, clip, src, source, target, flags, xlo, ca, ht, nullptr, 0xCCCC);
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rd, POINTL* ps) try {
  if (src && src->iType != STYPE_BITMAP) {
    // A read-back of the page: the page holds nothing the core could give back.
    const ULONG white = xlo ? XLATEOBJ_iXlate(xlo, 0xFFFFFF) : 0xFFFFFF;
    return EngEraseSurface(dst, rd, white);
  }
  if (!dst || dst->iType != STYPE_DEVICE) return FALSE;
  CorePDEV* p = HookRecord(dst);
  if (!Core_IsValidPDEV(p)) return EngCopyBits(dst, src, clip, xlo, rd, ps);
  if (Hook_OutputFailed(p)) return FALSE;
  if (!Enter(p)) return TRUE;
  if (rd && ps && src) {
    LONG w = rd->right - rd->left, h = rd->bottom - rd->top;
    if (int64_t(src->sizlBitmap.cx) * src->sizlBitmap.cy == int64_t(w) * h) w = src->sizlBitmap.cx, h = src->sizlBitmap.cy;
    if (p->bandOptions & kBandOwnStretch)
      return Gfx_StretchImage(p, clip, src, w, h, *ps, rd, xlo, nullptr, nullptr, nullptr, 0xCCCC, FALSE, FALSE);
    RECTL source{ps->x, ps->y, ps->x + w, ps->y + h};
    POINTL origin{0, 0};
    return EngStretchBlt(dst, src, nullptr, clip, xlo, &p->colorAdjustment, &origin, rd, &source, nullptr, HALFTONE);
  }
  return p->captureMode == 2 ? TRUE : EngCopyBits(dst, src, clip, xlo, rd, ps);
} catch (...) {
  return ExportFailure(FALSE);
}

VLM_EXPORT BOOL DrvStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo,
                                 COLORADJUSTMENT* ca, POINTL* ht, RECTL* rd, RECTL* rs, POINTL* pm, ULONG mode,
                                 BRUSHOBJ* bo, ROP4 rop) try {
  CorePDEV* p = HookRecord(dst);
  if (!Core_IsValidPDEV(p)) return EngStretchBltROP(dst, src, mask, clip, xlo, ca, ht, rd, rs, pm, mode, bo, rop);
  if (Hook_OutputFailed(p)) return FALSE;
  if (!Enter(p)) return TRUE;
  if (!rd) return FALSE;
  if (mask) {
    // The bitmap holds the part of the target on the page.
    RECTL target;
    if (!Geo_IntersectRect(*rd, PageRect(p), &target)) return TRUE;
    TempBitmap bmp;
    if (bmp.Create(p, target.right - target.left, target.bottom - target.top, BMF_24BPP)) {
      // Render the masked stretch into a bitmap of that size, then send that.
      const LONG dx = target.left, dy = target.top;
      RECTL local = *rd;
      local.left -= dx, local.right -= dx, local.top -= dy, local.bottom -= dy;
      if (clip) clip->rclBounds.left -= dx, clip->rclBounds.right -= dx, clip->rclBounds.top -= dy,
                clip->rclBounds.bottom -= dy;
      POINTL origin = ht ? *ht : POINTL{0, 0};
      Gfx_OffsetPoint(p, &origin, &origin);
      COLORADJUSTMENT* adjust = (p->bandOptions & kBandOwnStretchROP) ? ca : Adjustment(p, ca);
      RECTL all{0, 0, bmp.so->sizlBitmap.cx, bmp.so->sizlBitmap.cy};
      EngEraseSurface(bmp.so, &all, 0xFFFFFF);
      const BOOL rendered = EngStretchBltROP(bmp.so, src, mask, clip, xlo, adjust, &origin, &local, rs, pm, HALFTONE,
                                             bo, rop);
      if (clip) clip->rclBounds.left += dx, clip->rclBounds.right += dx, clip->rclBounds.top += dy,
                clip->rclBounds.bottom += dy;
      if (rendered)
        Gfx_StretchImage(p, clip, bmp.so, bmp.so->sizlBitmap.cx, bmp.so->sizlBitmap.cy, POINTL{0, 0}, &target,
                         nullptr, ca, ht, nullptr, 0xCCCC, FALSE, FALSE);
      return bmp.Delete() && rendered;
    }
  }
  if (!(p->bandOptions & kBandOwnStretchROP))
    return EngStretchBltROP(dst, src, mask, clip, xlo, Adjustment(p, ca), ht, rd, rs, pm,
                            (p->featureBits & kFeatureKeepStretchMode) ? mode : HALFTONE, bo, rop);
  if (!src || !rs) return FALSE;
  RECTL target = *rd, source = *rs;
  Normalise(&source);
  // A one-row source looks the same either way up.
  const DWORD flags = Normalise(&target, source.bottom - source.top > 1);
  return Gfx_StretchMirrored(p, clip, src, source, target, flags, xlo, ca, ht, bo, rop);
} catch (...) {
  return ExportFailure(FALSE);
}

namespace {

// The gradient's mesh as the clip of its image: the bitmap's white outside
// the mesh must not paint. Its parts off the page are cut away as the paths' are.
void SetMeshClip(CorePDEV* p, const TRIVERTEX* v, ULONG nv, PVOID mesh, ULONG nm, ULONG mode, const RECTL& page) {
  XLGfx* g = Core_Gfx(p);
  Gfx_ClipToPage(p);
  XL_SelectClipMode(g, XL_FILL_EVENODD);
  XL_NewPath(g);
  const GeoBox box = Geo_SurfaceBox(page.right, page.bottom, 16);
  if (mode == GRADIENT_FILL_TRIANGLE) {
    const GRADIENT_TRIANGLE* t = static_cast<const GRADIENT_TRIANGLE*>(mesh);
    for (ULONG i = 0; i < nm; ++i) {
      if (t[i].Vertex1 >= nv || t[i].Vertex2 >= nv || t[i].Vertex3 >= nv) continue;
      GeoFigure f;
      for (ULONG k : {t[i].Vertex1, t[i].Vertex2, t[i].Vertex3}) {
        f.points.push_back(POINTFIX{LTOFX(v[k].x), LTOFX(v[k].y)});
        f.bezier.push_back(0);
      }
      f.closed = true;
      for (const GeoFigure& cut : Geo_ClipFigures({f}, box, true)) {
        XL_SetCursor(g, cut.points[0].x >> 4, cut.points[0].y >> 4);
        std::vector<XLPoint> rest;
        for (size_t k = 1; k < cut.points.size(); ++k)
          rest.push_back(XLPoint{static_cast<SHORT>(cut.points[k].x >> 4), static_cast<SHORT>(cut.points[k].y >> 4)});
        XL_LinePath(g, rest.data(), static_cast<DWORD>(rest.size()));
        XL_CloseSubPath(g);
      }
    }
  } else {
    const GRADIENT_RECT* r = static_cast<const GRADIENT_RECT*>(mesh);
    const RECTL near{box.left >> 4, box.top >> 4, box.right >> 4, box.bottom >> 4};
    for (ULONG i = 0; i < nm; ++i) {
      if (r[i].UpperLeft >= nv || r[i].LowerRight >= nv) continue;
      const TRIVERTEX& a = v[r[i].UpperLeft];
      const TRIVERTEX& b = v[r[i].LowerRight];
      RECTL on;
      if (!Geo_IntersectRect(RECTL{a.x, a.y, b.x, b.y}, near, &on)) continue;
      // The corners keep the order the application gave them.
      const bool flipX = a.x > b.x, flipY = a.y > b.y;
      XL_RectanglePath(g, 2, XLBox{SHORT(flipX ? on.right : on.left), SHORT(flipY ? on.bottom : on.top),
                                   SHORT(flipX ? on.left : on.right), SHORT(flipY ? on.top : on.bottom)});
    }
  }
  Gfx_ClipReplace(p, 0);
}

// The gradient as one image whose rows are rendered a band at a time into
// `bmp` (its first band rendered already); the bytes are those of the whole
// bitmap sent by Gfx_StretchImage.
BOOL SendGradientBands(CorePDEV* p, const GradientCall& call, TempBitmap* bmp, CLIPOBJ* clip, BOOL clipSet) {
  WCHAR jpegPath[MAX_PATH];
  DrawImageContext c;
  if (!BeginImageState(p, clip, nullptr, 0xCCCC, clipSet, TRUE, jpegPath, &c)) return FALSE;
  const RECTL& dest = call.bounds;
  const LONG w = dest.right - dest.left, h = dest.bottom - dest.top, band = bmp->so->sizlBitmap.cy;
  const RECTL* clipRect = clip && clip->iDComplexity != DC_TRIVIAL ? &clip->rclBounds : nullptr;
  TempBitmap grey;
  if (c.grey && !grey.Create(p, w, band, BMF_8BPP)) return FALSE;
  SURFOBJ* rows = c.grey ? grey.so : bmp->so;
  if (c.grey && !ConvertForGreyJob(c, bmp->so, w, std::min(band, h), POINTL{0, 0}, nullptr, grey.so)) return FALSE;
  RowImage* image = Gfx_BeginRowImage(&c, clipRect, rows->iBitmapFormat, w, h, &dest, nullptr, FALSE, TRUE);
  if (!image) return FALSE;
  // A band that cannot be drawn ends the image short: it is padded to its
  // height, so that the stream stays whole, and the call fails.
  for (LONG top = 0; top < h; top += band) {
    const LONG n = std::min(band, h - top);
    if (top > 0) {
      if (!RenderGradientRows(call, bmp->so, top, n)) break;
      if (c.grey && !ConvertForGreyJob(c, bmp->so, w, n, POINTL{0, 0}, nullptr, grey.so)) break;
    }
    Gfx_AddImageRows(image, rows, n);
  }
  const DWORD error = GetLastError();
  const BOOL ok = Gfx_EndRowImage(image);
  if (!ok) SetLastError(error ? error : ERROR_NOT_ENOUGH_MEMORY);
  return grey.Delete() && ok;
}

}  // namespace

VLM_EXPORT BOOL DrvGradientFill(SURFOBJ* so, CLIPOBJ* clip, XLATEOBJ* xlo, TRIVERTEX* v, ULONG nv, PVOID mesh,
                                ULONG nm, RECTL* ext, POINTL* org, ULONG mode) try {
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p)) return EngGradientFill(so, clip, xlo, v, nv, mesh, nm, ext, org, mode);
  if (Hook_OutputFailed(p)) return FALSE;
  if (!Enter(p)) return TRUE;
  if (!org || !ext) return EngGradientFill(so, clip, xlo, v, nv, mesh, nm, ext, org, mode);
  // Only the part of the fill on the page (and in the clip) is rendered.
  RECTL bounds;
  RECTL page = PageRect(p);
  if (clip && clip->iDComplexity != DC_TRIVIAL && !Geo_IntersectRect(page, clip->rclBounds, &page)) return TRUE;
  if (!Geo_IntersectRect(*ext, page, &bounds)) return TRUE;
  const LONG w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  GradientCall call{clip, xlo, v, nv, mesh, nm, mode, POINTL{}, bounds};
  Gfx_OffsetPoint(p, &call.origin, org);
  const BOOL banded = BandsFit(p, w, h);
  TempBitmap bmp;
  if (!bmp.Create(p, w, banded ? kGradientBandRows : h, BMF_32BPP)) return FALSE;
  // The first band (or the whole fill) before anything is written: a fill
  // the engine refuses writes nothing.
  if (!RenderGradientRows(call, bmp.so, 0, banded ? kGradientBandRows : h)) return FALSE;
  const BOOL meshClip = v && nv && mesh && nm;
  if (meshClip) SetMeshClip(p, v, nv, mesh, nm, mode, page);
  CLIPOBJ* imageClip = meshClip ? nullptr : clip;
  // A gradient that cannot be sent (no memory for a band) fails the call:
  // the page would print without it.
  const BOOL sent = banded ? SendGradientBands(p, call, &bmp, imageClip, meshClip)
                           : Gfx_StretchImage(p, imageClip, bmp.so, w, h, POINTL{0, 0}, &bounds, nullptr, nullptr,
                                              nullptr, nullptr, 0xCCCC, meshClip, TRUE);
  const DWORD error = GetLastError();
  if (meshClip) Gfx_ForgetClipId(p);
  bmp.Delete();
  if (!sent) SetLastError(error);
  return sent;
} catch (...) {
  return ExportFailure(FALSE);
}

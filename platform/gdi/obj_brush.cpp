// Brushes: solid, hatch and pattern brushes as GDI hands them to a driver,
// their realisation through the driver's DrvRealizeBrush, and the pattern the
// engine's own drawing paints with.
#include <new>

#include "gdi/obj_internal.h"

namespace vlmplat::gdi {
namespace {

// The hatch styles as 8 x 8 one-bit patterns, one byte per row, most
// significant bit leftmost; 0 bits are the lines (painted in the foreground).
// Hatch tiles: the lines are the 1 bits, so the brush's translation gives
// index 1 the foreground (line) colour and index 0 the background, the
// convention the driver's DrvRealizeBrush reads.
constexpr BYTE kHatches[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal: top left to bottom right
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal: bottom left to top right
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Largest realisation a driver may ask for, 64 MiB; BRUSHOBJ_pvAllocRbrush refuses anything above
// it.
constexpr ULONG kMaxRealization = 64u << 20;

// Private record behind a BRUSHOBJ. AsBrush casts the public pointer straight to this type, so obj
// must stay the first member. A solid brush has no pattern surface; hatch and pattern brushes
// carry 0xFFFFFFFF in iSolidColor and own a locked bitmap in patternObj.
struct BrushImpl {
  BRUSHOBJ obj{};
  ULONG magic = kBrushMagic;
  COLORREF rgb = 0xFFFFFFFF;
  ULONG hatch = HS_DDI_MAX;
  HSURF pattern = nullptr;
  HSURF mask = nullptr;
  SURFOBJ* patternObj = nullptr;
  SURFOBJ* maskObj = nullptr;
  std::unique_ptr<XlateImpl> xlate;
  // realize and target are borrowed from VlmBindBrush; the destructor leaves them alone.
  PFN_DrvRealizeBrush realize = nullptr;
  SURFOBJ* target = nullptr;
  // Owns the buffers given to the driver. obj.pvRbrush points into one of them, so they live until
  // the brush is deleted.
  std::vector<std::unique_ptr<BYTE[]>> allocations;
  // Latest buffer allocated during a realisation; it becomes pvRbrush only if the driver reports
  // success.
  BYTE* pending = nullptr;
  bool realizing = false;

  ~BrushImpl() {
    for (HSURF* h : {&pattern, &mask}) {
      if (*h == nullptr) continue;
      SURFOBJ* so = (h == &pattern) ? patternObj : maskObj;
      // The lock is released before the surface is deleted. The handle can be set with no lock
      // held when creation stopped halfway, hence the separate test.
      if (so != nullptr) EngUnlockSurface(so);
      EngDeleteSurface(*h);
    }
  }
};

BrushImpl* AsBrush(BRUSHOBJ* brush) {
  if (brush == nullptr) return nullptr;
  BrushImpl* b = reinterpret_cast<BrushImpl*>(brush);
  return b->magic == kBrushMagic ? b : nullptr;
}

// A private copy of an engine bitmap (same format, size and row order).
bool CopyBitmap(SURFOBJ* source, HSURF* handle, SURFOBJ** locked) {
  Bits from;
  if (!GetBits(source, &from)) return false;
  // A positive stride means the top row comes first in memory; the copy is created with the same
  // row order.
  FLONG flags = source->lDelta > 0 ? BMF_TOPDOWN : 0;
  HBITMAP bm = EngCreateBitmap(source->sizlBitmap, 0, source->iBitmapFormat, flags, nullptr);
  if (bm == nullptr) return false;
  *handle = reinterpret_cast<HSURF>(bm);
  *locked = EngLockSurface(*handle);
  Bits to;
  // On failure the handle stays in the caller's brush, whose destructor frees the surface.
  if (*locked == nullptr || !GetBits(*locked, &to)) return false;
  for (LONG y = 0; y < from.cy; ++y) {
    for (LONG x = 0; x < from.cx; ++x) WritePixel(to, x, y, ReadPixel(from, x, y));
  }
  return true;
}

BrushImpl* NewBrush() {
  BrushImpl* b = new (std::nothrow) BrushImpl;
  if (b == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return b;
}

// A null translation is valid and leaves xlate empty. Otherwise the brush holds its own clone, so
// it does not depend on the caller's object.
bool TakeXlate(BrushImpl* b, XLATEOBJ* xlate) {
  if (xlate == nullptr) return true;
  XlateImpl* x = AsXlate(xlate);
  if (x == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  b->xlate = CloneXlate(*x);
  return true;
}

}  // namespace

ULONG BrushPattern::At(LONG x, LONG y, const POINTL& origin) const {
  if (solid) return color;
  // Subtracting in 64 bits avoids overflow for far-apart coordinates. The remainder takes the sign
  // of the dividend, so negatives are shifted up: with cx 8, origin 0 and x -3, the remainder -3
  // becomes column 5.
  LONG px = static_cast<LONG>((int64_t(x) - origin.x) % cx), py = static_cast<LONG>((int64_t(y) - origin.y) % cy);
  if (px < 0) px += cx;
  if (py < 0) py += cy;
  return tile[size_t(py) * size_t(cx) + size_t(px)];
}

bool GetBrushPattern(BRUSHOBJ* brush, BrushPattern* out) {
  if (brush == nullptr) return false;
  // Solid brushes are answered from the public field alone, before AsBrush, so a record the engine
  // did not make works here too.
  if (brush->iSolidColor != 0xFFFFFFFF) {
    out->solid = true;
    out->color = brush->iSolidColor;
    return true;
  }
  BrushImpl* b = AsBrush(brush);
  Bits bits;
  if (b == nullptr || b->patternObj == nullptr || !GetBits(b->patternObj, &bits)) return false;
  out->solid = false;
  out->cx = bits.cx;
  out->cy = bits.cy;
  out->tile.resize(size_t(bits.cx) * size_t(bits.cy));
  XLATEOBJ* x = b->xlate ? &b->xlate->obj : nullptr;
  for (LONG y = 0; y < bits.cy; ++y) {
    // Colours are translated once here, so At can return target pixel values directly.
    for (LONG xx = 0; xx < bits.cx; ++xx) out->tile[size_t(y) * bits.cx + xx] = XLATEOBJ_iXlate(x, ReadPixel(bits, xx, y));
  }
  return true;
}

}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size) {
  BrushImpl* b = AsBrush(brush);
  if (b == nullptr || size > kMaxRealization) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A zero size still yields a distinct non-null pointer, because null means failure. The trailing
  // parentheses zero the buffer.
  BYTE* p = new (std::nothrow) BYTE[size == 0 ? 1 : size]();
  if (p == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  b->allocations.emplace_back(p);
  b->pending = p;
  return p;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush) {
  if (brush == nullptr) return nullptr;
  // A finished realisation is cached in pvRbrush and the driver is not called again.
  if (brush->pvRbrush != nullptr) return brush->pvRbrush;
  BrushImpl* b = AsBrush(brush);
  // The realizing flag stops recursion if the driver asks for the realisation from inside its own
  // callback.
  if (b == nullptr || b->realize == nullptr || b->realizing) return nullptr;
  b->realizing = true;
  b->pending = nullptr;
  // Marks where this attempt's buffers begin, so a failed attempt can drop exactly those and keep
  // earlier ones.
  size_t before = b->allocations.size();
  BOOL ok = b->realize(&b->obj, b->target, b->patternObj, b->maskObj, b->xlate ? &b->xlate->obj : nullptr, b->hatch);
  b->realizing = false;
  // Success needs both a true result and an allocation. If the driver allocated several times, the
  // last buffer is the realisation. A failure is not remembered, so the next call tries again.
  if (ok && b->pending != nullptr) {
    b->obj.pvRbrush = b->pending;
  } else {
    // A refused realisation leaves nothing behind.
    b->allocations.resize(before);
  }
  b->pending = nullptr;
  return b->obj.pvRbrush;
}

ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush) {
  BrushImpl* b = AsBrush(brush);
  if (b == nullptr || brush->iSolidColor == 0xFFFFFFFF) return 0xFFFFFFFF;
  return b->rgb & 0xFFFFFF;
}

BRUSHOBJ* VlmCreateSolidBrush(ULONG color, COLORREF rgb) {
  BrushImpl* b = NewBrush();
  if (b == nullptr) return nullptr;
  // 0xFFFFFFFF in iSolidColor marks a brush as not solid, so a solid colour with that value is
  // stored as 0x00FFFFFF.
  b->obj.iSolidColor = color == 0xFFFFFFFF ? 0x00FFFFFF : color;
  b->rgb = rgb;
  return &b->obj;
}

BRUSHOBJ* VlmCreateHatchBrush(ULONG hatch, XLATEOBJ* xlate) {
  if (hatch >= HS_DDI_MAX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BrushImpl* b = NewBrush();
  if (b == nullptr) return nullptr;
  b->obj.iSolidColor = 0xFFFFFFFF;
  b->hatch = hatch;
  HBITMAP bm = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  // The handle is stored before locking so that deleting the brush also frees a bitmap that could
  // not be locked.
  if (bm != nullptr) b->pattern = reinterpret_cast<HSURF>(bm);
  if (bm != nullptr) b->patternObj = EngLockSurface(b->pattern);
  Bits bits;
  if (b->patternObj == nullptr || !GetBits(b->patternObj, &bits) || !TakeXlate(b, xlate)) {
    delete b;
    return nullptr;
  }
  // Eight one-bit pixels fill one byte, so each row is a single write; stepping by delta skips the
  // row padding.
  for (LONG y = 0; y < 8; ++y) bits.scan0[ptrdiff_t(y) * bits.delta] = kHatches[hatch][y];
  return &b->obj;
}

BRUSHOBJ* VlmCreatePatternBrush(SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate) {
  // A mask must be one bit per pixel and exactly as large as the pattern.
  if (pattern == nullptr || (mask != nullptr && (mask->iBitmapFormat != BMF_1BPP ||
                                                 mask->sizlBitmap.cx != pattern->sizlBitmap.cx ||
                                                 mask->sizlBitmap.cy != pattern->sizlBitmap.cy))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  BrushImpl* b = NewBrush();
  if (b == nullptr) return nullptr;
  b->obj.iSolidColor = 0xFFFFFFFF;
  if (!CopyBitmap(pattern, &b->pattern, &b->patternObj) ||
      (mask != nullptr && !CopyBitmap(mask, &b->mask, &b->maskObj)) || !TakeXlate(b, xlate)) {
    // GetBits reports an unusable surface as not supported; for this caller that is a bad
    // argument.
    if (GetLastError() == ERROR_NOT_SUPPORTED) SetLastError(ERROR_INVALID_PARAMETER);
    delete b;
    return nullptr;
  }
  return &b->obj;
}

// Until a realize function is bound, BRUSHOBJ_pvGetRbrush returns null. The target is kept as a
// bare pointer, so it must stay valid until the realisation has been made.
BOOL VlmBindBrush(BRUSHOBJ* brush, PFN_DrvRealizeBrush realize, SURFOBJ* target) {
  BrushImpl* b = AsBrush(brush);
  if (b == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  b->realize = realize;
  b->target = target;
  return TRUE;
}

void VlmDeleteBrush(BRUSHOBJ* brush) {
  if (BrushImpl* b = AsBrush(brush)) {
    b->magic = 0;
    delete b;
  }
}

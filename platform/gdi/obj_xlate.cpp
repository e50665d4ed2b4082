// Colour translations between two palettes: identity, table (indexed
// sources), red/blue swap and general (through red, green and blue).
#include <bit>
#include <new>

#include "gdi/obj_internal.h"

namespace vlmplat::gdi {

XlateImpl* AsXlate(XLATEOBJ* xlate) {
  if (xlate == nullptr) return nullptr;
  XlateImpl* x = reinterpret_cast<XlateImpl*>(xlate);
  return x->magic == kXlateMagic ? x : nullptr;
}

bool ValidPalette(const PaletteDesc& p) {
  switch (p.mode) {
    case PAL_INDEXED: return !p.colors.empty() && p.colors.size() <= 65536;
    case PAL_BITFIELDS: return p.masks[0] != 0 && p.masks[1] != 0 && p.masks[2] != 0;
    case PAL_RGB:
    case PAL_BGR: return true;
    default: return false;
  }
}

namespace {

ULONG SwapRedBlue(ULONG v) { return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16); }

ULONG FieldTo8(ULONG v, FLONG mask) {
  ULONG shift = std::countr_zero(mask);
  ULONG max = mask >> shift;
  return max == 0 ? 0 : static_cast<ULONG>((uint64_t((v & mask) >> shift) * 255 + max / 2) / max);
}

ULONG FieldFrom8(ULONG c, FLONG mask) {
  ULONG shift = std::countr_zero(mask);
  ULONG max = mask >> shift;
  return static_cast<ULONG>(((uint64_t(c) * max + 127) / 255) << shift) & mask;
}

bool SamePalette(const PaletteDesc& a, const PaletteDesc& b) {
  if (a.mode != b.mode) return false;
  if (a.mode == PAL_INDEXED) return a.colors == b.colors;
  if (a.mode == PAL_BITFIELDS) return a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] && a.masks[2] == b.masks[2];
  return true;
}

void Link(XlateImpl* x) {
  x->obj.cEntries = static_cast<ULONG>(x->table.size());
  x->obj.pulXlate = x->table.empty() ? nullptr : x->table.data();
}

XLATEOBJ* Build(const PaletteDesc& src, const PaletteDesc& dst) {
  if (!ValidPalette(src) || !ValidPalette(dst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  XlateImpl* x = new (std::nothrow) XlateImpl;
  if (x == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  try {
    x->src = src;
    x->dst = dst;
    x->obj.iUniq = NextObjectUniq();
    x->obj.iSrcType = static_cast<USHORT>(src.mode);
    x->obj.iDstType = static_cast<USHORT>(dst.mode);
    if (SamePalette(src, dst)) {
      x->kind = XlateImpl::Kind::Identity;
      x->obj.flXlate = XO_TRIVIAL;
    } else if (src.mode == PAL_INDEXED) {
      x->kind = XlateImpl::Kind::Table;
      x->obj.flXlate = XO_TABLE;
      x->table.resize(src.colors.size());
      for (size_t i = 0; i < src.colors.size(); ++i) x->table[i] = RgbToPalette(dst, PaletteToRgb(src, ULONG(i)));
    } else if ((src.mode == PAL_RGB && dst.mode == PAL_BGR) || (src.mode == PAL_BGR && dst.mode == PAL_RGB)) {
      x->kind = XlateImpl::Kind::Swap;
    } else {
      x->kind = XlateImpl::Kind::General;
    }
  } catch (const std::bad_alloc&) {
    delete x;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Link(x);
  return &x->obj;
}

PaletteDesc FromVlm(const VLM_PALETTE& p) {
  PaletteDesc d;
  d.mode = p.mode;
  if (p.mode == PAL_INDEXED && p.colors != nullptr && p.count <= 65536) d.colors.assign(p.colors, p.colors + p.count);
  d.masks[0] = p.red;
  d.masks[1] = p.green;
  d.masks[2] = p.blue;
  return d;
}

bool FromHandle(HPALETTE h, PaletteDesc* d) {
  ULONG mode = 0, count = 0;
  FLONG masks[3] = {};
  if (!VlmGdiGetPalette(h, &mode, masks, nullptr, 0, &count)) return false;
  d->mode = mode;
  d->colors.assign(count, 0);
  if (!VlmGdiGetPalette(h, &mode, masks, d->colors.data(), count, &count)) return false;
  for (int i = 0; i < 3; ++i) d->masks[i] = masks[i];
  return true;
}

}  // namespace

ULONG PaletteToRgb(const PaletteDesc& p, ULONG v) {
  switch (p.mode) {
    case PAL_INDEXED: return p.colors[v % p.colors.size()] & 0xFFFFFF;
    case PAL_RGB: return v & 0xFFFFFF;
    case PAL_BGR: return SwapRedBlue(v) & 0xFFFFFF;
    default: return FieldTo8(v, p.masks[0]) | FieldTo8(v, p.masks[1]) << 8 | FieldTo8(v, p.masks[2]) << 16;
  }
}

ULONG RgbToPalette(const PaletteDesc& p, ULONG rgb) {
  ULONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  switch (p.mode) {
    case PAL_INDEXED: {
      // The nearest entry; the first of equally near ones.
      ULONG best = 0;
      uint64_t bestDist = ~uint64_t(0);
      for (size_t i = 0; i < p.colors.size(); ++i) {
        ULONG c = p.colors[i];
        int dr = int(c & 0xFF) - int(r), dg = int((c >> 8) & 0xFF) - int(g), db = int((c >> 16) & 0xFF) - int(b);
        uint64_t dist = uint64_t(dr * dr + dg * dg + db * db);
        if (dist < bestDist) {
          bestDist = dist;
          best = ULONG(i);
          if (dist == 0) break;
        }
      }
      return best;
    }
    case PAL_RGB: return rgb & 0xFFFFFF;
    case PAL_BGR: return SwapRedBlue(rgb) & 0xFFFFFF;
    default: return FieldFrom8(r, p.masks[0]) | FieldFrom8(g, p.masks[1]) | FieldFrom8(b, p.masks[2]);
  }
}

std::unique_ptr<XlateImpl> CloneXlate(const XlateImpl& x) {
  auto c = std::make_unique<XlateImpl>(x);
  Link(c.get());
  return c;
}

}  // namespace vlmplat::gdi

using namespace vlmplat::gdi;

ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color) {
  if (xlate == nullptr) return color;
  XlateImpl* x = AsXlate(xlate);
  if (x == nullptr) {
    // A translation made by someone else: only its public contract counts.
    if (xlate->flXlate & XO_TRIVIAL) return color;
    if ((xlate->flXlate & XO_TABLE) && xlate->pulXlate != nullptr && xlate->cEntries != 0)
      return xlate->pulXlate[color % xlate->cEntries];
    return color;
  }
  switch (x->kind) {
    case XlateImpl::Kind::Identity: return color;
    case XlateImpl::Kind::Table: return x->table[color % x->table.size()];
    case XlateImpl::Kind::Swap: return SwapRedBlue(color) & 0xFFFFFF;
    default: return RgbToPalette(x->dst, PaletteToRgb(x->src, color));
  }
}

ULONG* XLATEOBJ_piVector(XLATEOBJ* xlate) { return xlate == nullptr ? nullptr : xlate->pulXlate; }

ULONG XLATEOBJ_cGetPalette(XLATEOBJ* xlate, ULONG which, ULONG count, ULONG* colors) {
  XlateImpl* x = AsXlate(xlate);
  if (x == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const PaletteDesc* p = nullptr;
  bool masks = false;
  switch (which) {
    case XO_SRCPALETTE: p = &x->src; break;
    case XO_DESTPALETTE:
    case XO_DESTDCPALETTE: p = &x->dst; break;
    case XO_SRCBITFIELDS: p = &x->src; masks = true; break;
    case XO_DESTBITFIELDS: p = &x->dst; masks = true; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
  }
  if (masks) {
    ULONG m[3];
    if (p->mode == PAL_BITFIELDS) {
      m[0] = p->masks[0], m[1] = p->masks[1], m[2] = p->masks[2];
    } else if (p->mode == PAL_RGB) {
      m[0] = 0x0000FF, m[1] = 0x00FF00, m[2] = 0xFF0000;
    } else if (p->mode == PAL_BGR) {
      m[0] = 0xFF0000, m[1] = 0x00FF00, m[2] = 0x0000FF;
    } else {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    if (colors == nullptr) return 3;
    if (count < 3) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    for (int i = 0; i < 3; ++i) colors[i] = m[i];
    return 3;
  }
  ULONG n = static_cast<ULONG>(p->colors.size());
  if (colors == nullptr) return n;
  if (count < n) n = count;
  for (ULONG i = 0; i < n; ++i) colors[i] = p->colors[i];
  return n;
}

XLATEOBJ* VlmCreateXlate(const VLM_PALETTE* source, const VLM_PALETTE* target) {
  if (source == nullptr || target == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Build(FromVlm(*source), FromVlm(*target));
}

XLATEOBJ* VlmCreateXlateFromPalettes(HPALETTE source, HPALETTE target) {
  PaletteDesc s, d;
  if (!FromHandle(source, &s) || !FromHandle(target, &d)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Build(s, d);
}

void VlmDeleteXlate(XLATEOBJ* xlate) {
  if (XlateImpl* x = AsXlate(xlate)) {
    x->magic = 0;
    delete x;
  }
}

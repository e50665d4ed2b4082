// vlmprint's graphics engine for drawing commands.
#include "draw.h"

#include <vlmplat/gdifont.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlmprint {
namespace {

constexpr MIX kCopyPen = R2_COPYPEN | R2_COPYPEN << 8;
constexpr FLOAT kMiterLimit = 10.0f;  // GDI's default

bool UsesPattern(ULONG rop3) { return ((rop3 >> 4) ^ rop3) & 0x0F; }

RECTL Ordered(LONG l, LONG t, LONG r, LONG b) { return RECTL{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }

RECTL Intersect(const RECTL& a, const RECTL& b) {
  RECTL r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) r = RECTL{0, 0, 0, 0};
  return r;
}

bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// The styles GDI gives its standard pens, as dash and gap lengths in style
// steps (cosmetic) or in pen widths (geometric).
std::vector<LONG> StyleLengths(PenStyle style) {
  switch (style) {
    case PenStyle::Dash: return {3, 1};
    case PenStyle::Dot: return {1, 1};
    case PenStyle::DashDot: return {3, 1, 1, 1};
    case PenStyle::DashDotDot: return {3, 1, 1, 1, 1, 1};
    case PenStyle::Alternate: return {1, 1};
    default: return {};
  }
}

// A clip made for one drawing call, freed after it.
struct CallClip {
  CLIPOBJ* clip = nullptr;
  bool owned = false;
  ~CallClip() {
    if (owned && clip) EngDeleteClip(clip);
  }
};

}  // namespace

void DrawHooks::Take(const DRVFN* table, ULONG count) {
  using namespace vlmdrvxx;
  realizeBrush = FindHook(table, count, kDrvRealizeBrush);
  strokePath = FindHook(table, count, kDrvStrokePath);
  fillPath = FindHook(table, count, kDrvFillPath);
  strokeAndFillPath = FindHook(table, count, kDrvStrokeAndFillPath);
  bitBlt = FindHook(table, count, kDrvBitBlt);
  copyBits = FindHook(table, count, kDrvCopyBits);
  stretchBlt = FindHook(table, count, kDrvStretchBlt);
  stretchBltROP = FindHook(table, count, kDrvStretchBltROP);
  gradientFill = FindHook(table, count, kDrvGradientFill);
  textOut = FindHook(table, count, kDrvTextOut);
}

// The device context's drawing state for one page.
struct PageDrawer::State {
  PenSpec pen;
  BRUSHOBJ* penBrush = nullptr;
  LINEATTRS line{};
  std::vector<FLOAT_LONG> style;
  BrushSpec brushSpec;
  BRUSHOBJ* brush = nullptr;
  ULONG fillMode = FP_ALTERNATEMODE;
  std::vector<POINTFIX> points;
  std::vector<BYTE> kinds;
  CLIPOBJ* clip = nullptr;
  FONTOBJ* font = nullptr;
  FontSpec fontSpec;
  ULONG fontCount = 0;   // fonts made on the page: each its own iUniq
  COLORREF textColor = 0;
  bool opaqueText = true;  // GDI's default background mode

  ~State() {
    if (font) VlmDeleteFontObject(font);
    if (penBrush) VlmDeleteBrush(penBrush);
    if (brush) VlmDeleteBrush(brush);
    if (clip) EngDeleteClip(clip);
  }
};

PageDrawer::PageDrawer(const DrawHooks& hooks, SURFOBJ* target, HPALETTE devicePalette)
    : hooks_(hooks), target_(target) {
  ULONG mode = 0, count = 0;
  FLONG masks[3] = {};
  deviceColors_.assign(256, 0);
  if (devicePalette && VlmGdiGetPalette(devicePalette, &mode, masks, deviceColors_.data(), 256, &count)) {
    deviceColors_.resize(std::min<ULONG>(count, 256));
    device_ = VLM_PALETTE{mode, static_cast<ULONG>(deviceColors_.size()), deviceColors_.data(), masks[0], masks[1],
                          masks[2]};
    VLM_PALETTE rgb{PAL_RGB, 0, nullptr, 0, 0, 0};
    rgbToDevice_ = VlmCreateXlate(&rgb, &device_);
  }
  XFORML identity{1, 0, 0, 1, 0, 0};
  identity_ = VlmCreateXform(&identity);
}

PageDrawer::~PageDrawer() {
  for (Image& image : images_) {
    if (image.xlate) VlmDeleteXlate(image.xlate);
    if (image.surfobj) EngUnlockSurface(image.surfobj);
    if (image.surface) EngDeleteSurface(image.surface);
  }
  if (rgbToDevice_) VlmDeleteXlate(rgbToDevice_);
  if (identity_) VlmDeleteXform(identity_);
}

ULONG PageDrawer::DeviceColor(COLORREF rgb) const { return XLATEOBJ_iXlate(rgbToDevice_, rgb); }

bool PageDrawer::Prepare(const std::vector<JobImage>& images, std::string* error) {
  if (!rgbToDevice_ || !identity_) {
    *error = "the device palette cannot be read";
    return false;
  }
  for (const JobImage& from : images) {
    images_.emplace_back();
    Image& image = images_.back();
    image.width = from.width;
    image.height = from.height;
    const int bits = int(VlmBitsOfFormat(from.format));
    // The engine bitmap lies over the decoded image's own rows: a job of many
    // large images keeps each once. The drawing only reads them.
    image.surface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{from.width, from.height}, from.stride, from.format,
                                                            BMF_TOPDOWN, const_cast<BYTE*>(from.bits.data())));
    image.surfobj = image.surface ? EngLockSurface(image.surface) : nullptr;
    VLM_PALETTE palette{PAL_BGR, 0, nullptr, 0, 0, 0};
    if (bits <= 8) palette = VLM_PALETTE{PAL_INDEXED, static_cast<ULONG>(from.palette.size()), from.palette.data(), 0, 0, 0};
    image.xlate = VlmCreateXlate(&palette, &device_);
    if (!image.surfobj || !image.xlate) {
      *error = "line " + std::to_string(from.line) + ": image " + from.name + ": no engine bitmap (error " +
               std::to_string(GetLastError()) + ")";
      return false;
    }
  }
  return true;
}

BRUSHOBJ* PageDrawer::MakeBrush(const BrushSpec& spec) {
  BRUSHOBJ* brush = nullptr;
  if (spec.kind == BrushKind::Null) return nullptr;
  if (spec.kind == BrushKind::Solid) {
    brush = VlmCreateSolidBrush(DeviceColor(spec.color), spec.color);
  } else {
    // A hatch's lines are its 1 bits (index 1 the foreground colour); a
    // monochrome pattern paints its 0 bits in the foreground, as GDI does.
    const bool hatch = spec.kind == BrushKind::Hatch;
    const ULONG colors[2] = {hatch ? spec.background : spec.color, hatch ? spec.color : spec.background};
    VLM_PALETTE two{PAL_INDEXED, 2, colors, 0, 0, 0};
    XLATEOBJ* xlate = VlmCreateXlate(&two, &device_);
    if (xlate && spec.kind == BrushKind::Hatch) {
      brush = VlmCreateHatchBrush(spec.hatch, xlate);
    } else if (xlate) {
      HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
      SURFOBJ* pattern = bitmap ? EngLockSurface(reinterpret_cast<HSURF>(bitmap)) : nullptr;
      if (pattern) {
        for (int y = 0; y < 8; ++y) static_cast<BYTE*>(pattern->pvScan0)[y * pattern->lDelta] = spec.pattern[y];
        brush = VlmCreatePatternBrush(pattern, nullptr, xlate);
        EngUnlockSurface(pattern);
      }
      if (bitmap) EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
    }
    if (xlate) VlmDeleteXlate(xlate);
  }
  if (brush && hooks_.realizeBrush) VlmBindBrush(brush, hooks_.realizeBrush, target_);
  return brush;
}

// The clip of a drawing call over `extent`: the page's clip, or a trivial
// one of the drawing's extent on the surface. `empty` when nothing of the
// drawing can show (the engine then does not call the driver).
CLIPOBJ* PageDrawer::ClipFor(State& s, RECTL extent, bool* empty) {
  const RECTL surface{0, 0, target_->sizlBitmap.cx, target_->sizlBitmap.cy};
  RECTL visible = Intersect(extent, surface);
  if (s.clip) visible = Intersect(visible, s.clip->rclBounds);
  *empty = Empty(visible);
  if (*empty) return nullptr;
  return s.clip ? s.clip : VlmCreateClipTrivial(&visible);
}

bool PageDrawer::DrawPage(const std::vector<DrawCommand>& commands, std::string* error) {
  State s;
  s.penBrush = MakeBrush(BrushSpec{BrushKind::Solid, 0, 0, 0, {}});
  VlmInitLineAttrs(&s.line, 0, JOIN_ROUND, ENDCAP_ROUND, 1, kMiterLimit, nullptr, 0);
  s.brush = MakeBrush(s.brushSpec);
  for (const DrawCommand& c : commands) {
    std::string why;
    if (!Draw(c, s, &why)) {
      *error = "line " + std::to_string(c.line) + ": " + why;
      return false;
    }
  }
  return true;
}

bool PageDrawer::Draw(const DrawCommand& c, State& s, std::string* error) {
  POINTL brushOrigin{0, 0};
  const std::vector<LONG>& p = c.points;
  auto missing = [&](const void* hook, const char* name) {
    if (hook) return false;
    *error = std::string("the rendering core has no ") + name;
    return true;
  };
  auto call = [&](BOOL ok, const char* name) {
    if (!ok) *error = CallFailed(name);
    return ok != FALSE;
  };
  auto noObject = [&](const char* what) {
    *error = std::string("the engine cannot make the ") + what + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  };
  // The clip of one drawing call over `extent`, into `clip`. False when the
  // call is not made; `*result` is then the command's result: true when none
  // of it shows, false when the engine cannot make the clip.
  auto clipTo = [&](RECTL extent, CallClip* clip, bool* result) {
    bool empty = false;
    clip->clip = ClipFor(s, extent, &empty);
    clip->owned = clip->clip != s.clip;
    if (empty) {
      *result = true;
      return false;
    }
    if (!clip->clip) {
      *result = noObject("clip");
      return false;
    }
    return true;
  };
  auto addPoints = [&](BYTE kind) {
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
      s.points.push_back(POINTFIX{LTOFX(p[i]), LTOFX(p[i + 1])});
      s.kinds.push_back(kind);
    }
  };
  // Strokes and fills of a path: what GDI calls for the pen and brush in use.
  auto drawPath = [&](PATHOBJ* path, bool stroke, bool fill) {
    const bool pen = stroke && s.pen.style != PenStyle::Null;
    const bool brush = fill && s.brush != nullptr;
    if (!pen && !brush) return true;
    RECTFX fx{};
    PATHOBJ_vGetBounds(path, &fx);
    const LONG grow = pen ? s.pen.width / 2 + 2 : 1;
    RECTL extent{FXTOL(fx.xLeft) - grow, FXTOL(fx.yTop) - grow, FXTOL(fx.xRight) + grow, FXTOL(fx.yBottom) + grow};
    CallClip clip;
    bool result = true;
    if (!clipTo(extent, &clip, &result)) return result;
    if (pen && brush) {
      if (missing(reinterpret_cast<void*>(hooks_.strokeAndFillPath), "DrvStrokeAndFillPath")) return false;
      return call(hooks_.strokeAndFillPath(target_, path, clip.clip, identity_, s.penBrush, &s.line, s.brush,
                                           &brushOrigin, kCopyPen, s.fillMode),
                  "DrvStrokeAndFillPath");
    }
    if (pen) {
      if (missing(reinterpret_cast<void*>(hooks_.strokePath), "DrvStrokePath")) return false;
      return call(hooks_.strokePath(target_, path, clip.clip, identity_, s.penBrush, &brushOrigin, &s.line, kCopyPen),
                  "DrvStrokePath");
    }
    if (missing(reinterpret_cast<void*>(hooks_.fillPath), "DrvFillPath")) return false;
    return call(hooks_.fillPath(target_, path, clip.clip, s.brush, &brushOrigin, kCopyPen, s.fillMode), "DrvFillPath");
  };
  auto takePath = [&]() {
    PATHOBJ* path = VlmCreatePath(s.points.data(), s.kinds.data(), static_cast<ULONG>(s.points.size()));
    s.points.clear();
    s.kinds.clear();
    return path;
  };
  // The brush a raster operation reads, when it reads one.
  auto ropBrush = [&](ULONG rop3, BRUSHOBJ** out) {
    *out = nullptr;
    if (!UsesPattern(rop3)) return true;
    if (!s.brush) {
      *error = "the raster operation needs a brush (not brush null)";
      return false;
    }
    *out = s.brush;
    return true;
  };
  COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};

  switch (c.op) {
    case DrawOp::Pen: {
      s.pen = c.pen;
      if (s.penBrush) VlmDeleteBrush(s.penBrush);
      s.penBrush = nullptr;
      if (s.pen.style == PenStyle::Null) return true;
      s.penBrush = MakeBrush(BrushSpec{BrushKind::Solid, s.pen.color, 0, 0, {}});
      if (!s.penBrush) return noObject("pen's brush");
      std::vector<LONG> lengths = s.pen.style == PenStyle::User ? s.pen.dashes : StyleLengths(s.pen.style);
      s.style.clear();
      for (LONG len : lengths) {
        FLOAT_LONG entry;
        if (s.pen.geometric && s.pen.style != PenStyle::User) entry.e = static_cast<FLOAT>(len) * s.pen.width;
        else if (s.pen.geometric) entry.e = static_cast<FLOAT>(len);
        else entry.l = len;
        s.style.push_back(entry);
      }
      FLONG flags = (s.pen.geometric ? LA_GEOMETRIC : 0) | (s.pen.style == PenStyle::Alternate ? LA_ALTERNATE : 0);
      VlmInitLineAttrs(&s.line, flags, s.pen.join, s.pen.cap, static_cast<FLOAT>(s.pen.width), kMiterLimit,
                       s.style.empty() ? nullptr : s.style.data(), static_cast<ULONG>(s.style.size()));
      return true;
    }
    case DrawOp::Brush:
      if (s.brush) VlmDeleteBrush(s.brush);
      s.brushSpec = c.brush;
      s.brush = MakeBrush(c.brush);
      if (!s.brush && c.brush.kind != BrushKind::Null) return noObject("brush");
      return true;
    case DrawOp::FillMode:
      s.fillMode = c.fillMode;
      return true;
    case DrawOp::Font: {
      if (s.font) VlmDeleteFontObject(s.font);
      s.font = nullptr;
      s.fontSpec = c.font;
      // The engine's transform takes the font's own units to pixels, turned
      // counter-clockwise by the angle on a page whose y runs down.
      VLM_FONTOBJ_DESC d{0, FO_TYPE_TRUETYPE, ++s.fontCount + 100, nullptr, XFORML{1, 0, 0, 1, 0, 0},
                         c.font.face.c_str(), c.font.bold, c.font.italic};
      FONTOBJ* probe = VlmCreateFontObject(&d);
      const IFIMETRICS* ifi = probe ? FONTOBJ_pifi(probe) : nullptr;
      const FLOAT units = ifi && ifi->fwdUnitsPerEm > 0 ? ifi->fwdUnitsPerEm : 2048;
      if (probe) VlmDeleteFontObject(probe);
      if (!ifi) {
        *error = "font: the platform has no face \"" + std::string(c.font.face.begin(), c.font.face.end()) + "\"";
        return false;
      }
      const double r = c.font.angle * 3.14159265358979 / 180.0;
      const FLOAT k = static_cast<FLOAT>(c.font.size) / units;
      const FLOAT cs = static_cast<FLOAT>(std::cos(r)) * k, sn = static_cast<FLOAT>(std::sin(r)) * k;
      d.xform = XFORML{cs, -sn, sn, cs, 0, 0};
      s.font = VlmCreateFontObject(&d);
      if (!s.font) return noObject("font");
      if (IFIMETRICS* own = FONTOBJ_pifi(s.font))
        own->jWinCharSet = c.font.codePage == 42 ? SYMBOL_CHARSET : c.font.codePage == 932 ? SHIFTJIS_CHARSET : own->jWinCharSet;
      return true;
    }
    case DrawOp::TextColor:
      s.textColor = c.colors[0];
      return true;
    case DrawOp::BkMode:
      s.opaqueText = c.mode == 2;
      return true;
    case DrawOp::Text: {
      if (!s.font) {
        *error = "text needs a font first";
        return false;
      }
      STROBJ* run = VlmCreateStrObj(s.font, c.text.c_str(), static_cast<ULONG>(c.text.size()), POINTL{p[0], p[1]},
                                    s.fontSpec.codePage);
      if (!run) return noObject("text run");
      CallClip clip;
      bool result = true;
      if (!clipTo(run->rclBkGround, &clip, &result)) {
        VlmDeleteStrObj(run);
        return result;
      }
      BRUSHOBJ* fore = MakeBrush(BrushSpec{BrushKind::Solid, s.textColor, 0, 0, {}});
      BRUSHOBJ* back = MakeBrush(BrushSpec{BrushKind::Solid, 0xFFFFFF, 0, 0, {}});
      bool ok = false;
      if (!fore || !back) {
        ok = noObject("text brush");
      } else if (!missing(reinterpret_cast<void*>(hooks_.textOut), "DrvTextOut")) {
        RECTL box = run->rclBkGround;
        const MIX mix = s.opaqueText ? kCopyPen : (R2_COPYPEN | R2_NOP << 8);
        ok = call(hooks_.textOut(target_, run, s.font, clip.clip, nullptr, s.opaqueText ? &box : nullptr, fore, back,
                                 &brushOrigin, mix),
                  "DrvTextOut");
      }
      if (fore) VlmDeleteBrush(fore);
      if (back) VlmDeleteBrush(back);
      VlmDeleteStrObj(run);
      return ok;
    }
    case DrawOp::Move:
      addPoints(PT_MOVETO);
      return true;
    case DrawOp::Line:
      addPoints(PT_LINETO);
      return true;
    case DrawOp::Bezier:
      addPoints(PT_BEZIERTO);
      return true;
    case DrawOp::Close:
      if (!s.kinds.empty()) s.kinds.back() |= PT_CLOSEFIGURE;
      return true;
    case DrawOp::Stroke:
    case DrawOp::Fill:
    case DrawOp::StrokeFill:
    case DrawOp::Rect: {
      if (c.op == DrawOp::Rect) {
        const LONG x[4] = {p[0], p[2], p[2], p[0]}, y[4] = {p[1], p[1], p[3], p[3]};
        std::vector<POINTFIX> saved;
        saved.swap(s.points);
        std::vector<BYTE> savedKinds;
        savedKinds.swap(s.kinds);
        for (int i = 0; i < 4; ++i) {
          s.points.push_back(POINTFIX{LTOFX(x[i]), LTOFX(y[i])});
          s.kinds.push_back(i == 0 ? PT_MOVETO : i == 3 ? (PT_LINETO | PT_CLOSEFIGURE) : PT_LINETO);
        }
        PATHOBJ* path = takePath();
        s.points.swap(saved);
        s.kinds.swap(savedKinds);
        if (!path) return noObject("path");
        bool ok = drawPath(path, true, true);
        EngDeletePath(path);
        return ok;
      }
      PATHOBJ* path = takePath();
      if (!path) return noObject("path");
      bool ok = drawPath(path, c.op != DrawOp::Fill, c.op != DrawOp::Stroke);
      EngDeletePath(path);
      return ok;
    }
    case DrawOp::ClipRects: {
      const RECTL surface{0, 0, target_->sizlBitmap.cx, target_->sizlBitmap.cy};
      std::vector<RECTL> rects;
      for (size_t i = 0; i + 3 < p.size(); i += 4) {
        RECTL r = Intersect(Ordered(p[i], p[i + 1], p[i + 2], p[i + 3]), surface);
        if (!Empty(r)) rects.push_back(r);
      }
      if (s.clip) EngDeleteClip(s.clip);
      s.clip = VlmCreateClipRects(rects.data(), static_cast<ULONG>(rects.size()));
      return s.clip ? true : noObject("clip");
    }
    case DrawOp::ClipPath: {
      PATHOBJ* path = takePath();
      if (!path) return noObject("path");
      if (s.clip) EngDeleteClip(s.clip);
      s.clip = VlmCreateClipPath(path, s.fillMode);
      EngDeletePath(path);
      return s.clip ? true : noObject("clip");
    }
    case DrawOp::ClipNone:
      if (s.clip) EngDeleteClip(s.clip);
      s.clip = nullptr;
      return true;
    case DrawOp::BitBlt:
    case DrawOp::CopyBits: {
      Image& image = images_[static_cast<size_t>(c.image)];
      RECTL rect{p[0], p[1], p[0] + image.width, p[1] + image.height};
      POINTL source{0, 0};
      CallClip clip;
      bool result = true;
      if (!clipTo(rect, &clip, &result)) return result;
      if (c.op == DrawOp::CopyBits) {
        if (missing(reinterpret_cast<void*>(hooks_.copyBits), "DrvCopyBits")) return false;
        return call(hooks_.copyBits(target_, image.surfobj, clip.clip, image.xlate, &rect, &source), "DrvCopyBits");
      }
      BRUSHOBJ* brush = nullptr;
      if (!ropBrush(c.rop3, &brush)) return false;
      if (missing(reinterpret_cast<void*>(hooks_.bitBlt), "DrvBitBlt")) return false;
      return call(hooks_.bitBlt(target_, image.surfobj, nullptr, clip.clip, image.xlate, &rect, &source, nullptr, brush,
                                &brushOrigin, c.rop3 | c.rop3 << 8),
                  "DrvBitBlt");
    }
    case DrawOp::Stretch:
    case DrawOp::StretchRop: {
      Image& image = images_[static_cast<size_t>(c.image)];
      RECTL target{p[0], p[1], p[2], p[3]};  // reversed: mirrored, as GDI passes it
      RECTL source{0, 0, image.width, image.height};
      POINTL halftoneOrigin{0, 0};
      CallClip clip;
      bool result = true;
      if (!clipTo(Ordered(p[0], p[1], p[2], p[3]), &clip, &result)) return result;
      if (c.op == DrawOp::Stretch) {
        if (missing(reinterpret_cast<void*>(hooks_.stretchBlt), "DrvStretchBlt")) return false;
        return call(hooks_.stretchBlt(target_, image.surfobj, nullptr, clip.clip, image.xlate, &ca, &halftoneOrigin,
                                      &target, &source, nullptr, c.mode),
                    "DrvStretchBlt");
      }
      BRUSHOBJ* brush = nullptr;
      if (!ropBrush(c.rop3, &brush)) return false;
      if (missing(reinterpret_cast<void*>(hooks_.stretchBltROP), "DrvStretchBltROP")) return false;
      return call(hooks_.stretchBltROP(target_, image.surfobj, nullptr, clip.clip, image.xlate, &ca, &halftoneOrigin,
                                       &target, &source, nullptr, c.mode, brush, c.rop3 | c.rop3 << 8),
                  "DrvStretchBltROP");
    }
    case DrawOp::PatBlt: {
      RECTL rect = Ordered(p[0], p[1], p[2], p[3]);
      CallClip clip;
      bool result = true;
      if (!clipTo(rect, &clip, &result)) return result;
      BRUSHOBJ* brush = nullptr;
      if (!ropBrush(c.rop3, &brush)) return false;
      if (missing(reinterpret_cast<void*>(hooks_.bitBlt), "DrvBitBlt")) return false;
      return call(hooks_.bitBlt(target_, nullptr, nullptr, clip.clip, nullptr, &rect, nullptr, nullptr, brush,
                                &brushOrigin, c.rop3 | c.rop3 << 8),
                  "DrvBitBlt");
    }
    case DrawOp::GradientRect:
    case DrawOp::GradientTriangle: {
      std::vector<TRIVERTEX> vertices;
      RECTL bounds{kMaxCoordinate, kMaxCoordinate, -kMaxCoordinate, -kMaxCoordinate};
      const size_t n = c.op == DrawOp::GradientRect ? 2 : 3;
      for (size_t i = 0; i < n; ++i) {
        const LONG x = p[2 * i], y = p[2 * i + 1];
        const COLORREF rgb = c.colors[i];
        vertices.push_back(TRIVERTEX{x, y, static_cast<COLOR16>((rgb & 0xFF) << 8),
                                     static_cast<COLOR16>(rgb & 0xFF00), static_cast<COLOR16>((rgb >> 8) & 0xFF00), 0});
        bounds = RECTL{std::min(bounds.left, x), std::min(bounds.top, y), std::max(bounds.right, x),
                       std::max(bounds.bottom, y)};
      }
      POINTL ditherOrigin{0, 0};
      CallClip clip;
      bool result = true;
      if (!clipTo(bounds, &clip, &result)) return result;
      GRADIENT_RECT rect{0, 1};
      GRADIENT_TRIANGLE triangle{0, 1, 2};
      PVOID mesh = c.op == DrawOp::GradientRect ? static_cast<PVOID>(&rect) : static_cast<PVOID>(&triangle);
      if (missing(reinterpret_cast<void*>(hooks_.gradientFill), "DrvGradientFill")) return false;
      return call(hooks_.gradientFill(target_, clip.clip, rgbToDevice_, vertices.data(),
                                      static_cast<ULONG>(vertices.size()), mesh, 1, &bounds, &ditherOrigin, c.mode),
                  "DrvGradientFill");
    }
  }
  return true;
}

std::string CallFailed(const char* what) {
  std::string text = std::string(what) + " failed (error " + std::to_string(GetLastError()) + ")";
  char detail[1024];
  if (VlmGetLastErrorDetail(detail, sizeof detail) > 0) text += std::string(": ") + detail;
  return text;
}

}  // namespace vlmprint

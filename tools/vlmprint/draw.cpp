// vlmprint's drawing commands as an application's GDI calls.
#include "draw.h"

#include <vlmplat/gdifont.h>

#include "file_io.h"

#include <algorithm>
#include <cstring>

namespace vlmprint {
namespace {

bool UsesPattern(ULONG rop3) { return ((rop3 >> 4) ^ rop3) & 0x0F; }

// A GDI raster operation of a ternary one (the engine reads its high word).
DWORD RopOf(ULONG rop3) { return DWORD(rop3 & 0xFF) << 16; }

DWORD PenStyleOf(PenStyle style) {
  switch (style) {
    case PenStyle::Dash: return PS_DASH;
    case PenStyle::Dot: return PS_DOT;
    case PenStyle::DashDot: return PS_DASHDOT;
    case PenStyle::DashDotDot: return PS_DASHDOTDOT;
    case PenStyle::Alternate: return PS_ALTERNATE;
    case PenStyle::User: return PS_USERSTYLE;
    case PenStyle::Null: return PS_NULL;
    default: return PS_SOLID;
  }
}

DWORD CapOf(ULONG cap) { return cap == ENDCAP_SQUARE ? PS_ENDCAP_SQUARE : cap == ENDCAP_BUTT ? PS_ENDCAP_FLAT : PS_ENDCAP_ROUND; }
DWORD JoinOf(ULONG join) { return join == JOIN_BEVEL ? PS_JOIN_BEVEL : join == JOIN_MITER ? PS_JOIN_MITER : PS_JOIN_ROUND; }

RGBQUAD Quad(COLORREF rgb) { return RGBQUAD{GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 0}; }

// A packed DIB: the header, `colours` and the rows, top row first or (as
// Windows applications mostly keep theirs) bottom row first.
std::vector<BYTE> PackedDib(LONG width, LONG height, WORD bits, const std::vector<COLORREF>& colours,
                            const BYTE* rows, size_t rowBytes, bool topDown = true) {
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + colours.size() * sizeof(RGBQUAD) + rowBytes, 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = topDown ? -height : height;
  h.biPlanes = 1;
  h.biBitCount = bits;
  h.biClrUsed = DWORD(colours.size());
  std::memcpy(dib.data(), &h, sizeof h);
  for (size_t i = 0; i < colours.size(); ++i) {
    const RGBQUAD q = Quad(colours[i]);
    std::memcpy(dib.data() + sizeof h + i * sizeof q, &q, sizeof q);
  }
  if (rowBytes) std::memcpy(dib.data() + dib.size() - rowBytes, rows, rowBytes);
  return dib;
}

// Turns `count` rows of `stride` bytes upside down, in place.
void TurnRows(BYTE* rows, LONG count, LONG stride) {
  for (LONG a = 0, b = count - 1; a < b; ++a, --b)
    std::swap_ranges(rows + size_t(a) * size_t(stride), rows + size_t(a + 1) * size_t(stride),
                     rows + size_t(b) * size_t(stride));
}

// The row of a target `h` rows high where source row `row` of `height` starts,
// to the nearest row.
LONG BandEdge(LONG row, LONG h, LONG height) {
  return LONG((2 * (long long)row * h + height) / (2 * (long long)height));
}

}  // namespace

// What the page made and selected into the DC; put back and freed when the
// page's drawing ends.
struct PageDrawer::State {
  HDC dc;
  int saved = 0;
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  BrushSpec brushSpec;
  bool inPath = false;
  COLORREF textColor = 0;
  bool topDownDibs = false;  // the images are handed bottom row first unless the page says otherwise

  explicit State(HDC d) : dc(d) { saved = SaveDC(dc); }
  ~State() {
    if (inPath) AbortPath(dc);
    if (saved > 0) RestoreDC(dc, saved);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
    if (font) DeleteObject(font);
  }
  // Selects `object` in place of `*slot`, freeing the one it replaces.
  template <typename H>
  void Select(H* slot, H object) {
    SelectObject(dc, object ? static_cast<HGDIOBJ>(object) : nullptr);
    if (*slot) DeleteObject(*slot);
    *slot = object;
  }
};

bool PageDrawer::Prepare(const std::vector<JobImage>& images, std::string*) {
  source_ = &images;
  images_.clear();
  images_.resize(images.size());
  return true;
}

const PageDrawer::Image* PageDrawer::ImageFor(int index, bool topDown, std::string* error) {
  Image& image = images_.at(size_t(index));
  const JobImage& from = source_->at(size_t(index));
  // A file that is damaged or changed is bad input; one that the machine
  // lacked the memory or a descriptor to decode is not.
  auto failed = [&](const std::string& why, bool shortage = false) -> const Image* {
    *error = "image " + from.name + ": " + why;
    imageDamaged_ = !shortage;
    return nullptr;
  };
  if (!image.ready && from.sameFileAs >= 0 && from.sameFileAs < index) {
    const Image* shared = ImageFor(from.sameFileAs, topDown, error);
    if (!shared) return nullptr;
    // The holder's facts; the rows stay the holder's.
    image.holder = shared->holder;
    image.colours = shared->colours;
    image.bitCount = shared->bitCount;
    image.width = shared->width, image.height = shared->height, image.stride = shared->stride;
  } else if (!image.ready) {
    const JobImage* rows = &from;
    if (from.bits.empty()) {
      // First drawn here: decoded now and kept for the pages after.
      std::string why;
      bool shortage = false;
      if (from.path.empty()) return failed("not loaded");
      if (!(from.encoded.empty() ? DecodePngFile(from.path, &image.decoded, &why, &shortage)
                                 : DecodePng(from.encoded, &image.decoded, &why, &shortage)))
        return failed(why, shortage);
      if (image.decoded.format != from.format || image.decoded.width != from.width ||
          image.decoded.height != from.height)
        return failed(from.path + " changed while the job printed");
      rows = &image.decoded;
    }
    image.bitCount = WORD(VlmBitsOfFormat(rows->format));
    if (image.bitCount == 0 || rows->bits.size() < size_t(rows->stride) * size_t(rows->height))
      return failed("not loaded");
    if (image.bitCount <= 8) image.colours.assign(rows->palette.begin(), rows->palette.end());
    image.holder = index;
    image.bits = const_cast<BYTE*>(rows->bits.data());  // the job's own rows are copied before they are turned
    image.width = rows->width;
    image.height = rows->height;
    image.stride = rows->stride;
    image.bottomUp = false;
  }
  image.ready = true;
  Image& holder = images_.at(size_t(image.holder));
  if (holder.bottomUp != !topDown) {
    if (holder.decoded.bits.empty()) {
      const BYTE* own = holder.bits;
      try {
        holder.decoded.bits.assign(own, own + size_t(holder.stride) * size_t(holder.height));
      } catch (const std::bad_alloc&) {
        return failed("not enough memory to turn its rows", true);
      }
      holder.bits = holder.decoded.bits.data();
    }
    TurnRows(holder.bits, holder.height, holder.stride);
    holder.bottomUp = !topDown;
  }
  return &image;
}

bool PageDrawer::DrawBands(const JobImage& from, LONG x, LONG y, LONG w, LONG h, DWORD rop, bool topDown,
                           bool* tried, std::string* error) {
  *tried = false;
  // Each band goes to the rows of the target its rows take in the whole
  // image's stretch; a target of fewer rows than the image, or a mirrored
  // one, is drawn from the whole image.
  if (w <= 0 || h < from.height) return true;
  PngRowReader reader;
  std::string why;
  bool shortage = false;
  if (!reader.Open(from.path, from, &why, &shortage)) {
    if (why.empty()) return true;
    *error = "image " + from.name + ": " + why;
    imageDamaged_ = !shortage;
    return false;
  }
  *tried = true;
  const LONG bandRows = std::clamp<LONG>(LONG(kBandBytes / size_t(from.stride)) / 4 * 4, 4, from.height);
  BitmapBytes band;
  try {
    band.resize(size_t(from.stride) * size_t(bandRows) + 4);
  } catch (const std::bad_alloc&) {
    *error = "image " + from.name + ": not enough memory to decode the PNG file";
    return false;
  }
  const WORD bits = WORD(VlmBitsOfFormat(from.format));
  std::vector<COLORREF> colours;
  if (bits == 8)
    for (ULONG g = 0; g < 256; ++g) colours.push_back(g | g << 8 | g << 16);
  for (LONG top = 0; top < from.height; top += bandRows) {
    const LONG rows = std::min(bandRows, from.height - top);
    if (!reader.Read(rows, band.data(), from.stride, &why) ||
        (top + rows == from.height && !reader.Finish(&why))) {
      *error = "image " + from.name + ": " + why;
      imageDamaged_ = why.find("memory") == std::string::npos;
      return false;
    }
    // Each band's edges at the nearest rows of the whole image's stretch:
    // its rows keep the drawing's scale within half a row, wherever the
    // target starts (a band cut at the page's edge shows only its end).
    const LONG y0 = y + BandEdge(top, h, from.height);
    const LONG y1 = y + BandEdge(top + rows, h, from.height);
    if (!topDown) TurnRows(band.data(), rows, from.stride);
    const std::vector<BYTE> info = PackedDib(from.width, rows, bits, colours, nullptr, 0, topDown);
    if (!StretchDIBits(dc_, x, y0, w, y1 - y0, 0, 0, from.width, rows, band.data(),
                       reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, rop)) {
      *error = CallFailed("StretchDIBits");
      return false;
    }
  }
  return true;
}

bool PageDrawer::DrawPage(const std::vector<DrawCommand>& commands, std::string* error) {
  State s(dc_);
  // GDI's defaults, whatever the DC held before the page.
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  SetPolyFillMode(dc_, ALTERNATE);
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, 0xFFFFFF);
  SetTextColor(dc_, 0);
  SetROP2(dc_, R2_COPYPEN);
  SetTextAlign(dc_, TA_BASELINE);
  SelectClipRgn(dc_, nullptr);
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
  const std::vector<LONG>& p = c.points;
  auto call = [&](BOOL ok, const char* name) {
    if (!ok) *error = CallFailed(name);
    return ok != FALSE;
  };
  auto noObject = [&](const char* what) {
    *error = std::string("the graphics engine cannot make the ") + what + " (" +
             toolio::SystemErrorText(GetLastError()) + ")";
    return false;
  };
  auto needBrush = [&](ULONG rop3) {
    if (!UsesPattern(rop3) || s.brushSpec.kind != BrushKind::Null) return true;
    *error = "the raster operation needs a brush (not brush null)";
    return false;
  };
  // A hatch's gaps take its own background colour (the DC's background).
  auto fillColours = [&]() {
    if (s.brushSpec.kind == BrushKind::Hatch) SetBkColor(dc_, s.brushSpec.background);
  };
  // Points of a figure, in the path bracket the figure commands open.
  auto addPoints = [&](BYTE kind) {
    if (!s.inPath) {
      if (!BeginPath(dc_)) return call(FALSE, "BeginPath");
      s.inPath = true;
    }
    std::vector<POINT> points;
    for (size_t i = 0; i + 1 < p.size(); i += 2) points.push_back(POINT{p[i], p[i + 1]});
    std::vector<BYTE> kinds(points.size(), kind);
    return call(PolyDraw(dc_, points.data(), kinds.data(), int(points.size())), "PolyDraw");
  };
  auto endPath = [&]() {
    s.inPath = false;
    return call(EndPath(dc_), "EndPath");
  };

  switch (c.op) {
    case DrawOp::Pen: {
      if (c.pen.style == PenStyle::Null) {
        s.Select(&s.pen, HPEN(nullptr));
        SelectObject(dc_, GetStockObject(NULL_PEN));
        return true;
      }
      LOGBRUSH solid{BS_SOLID, c.pen.color, 0};
      std::vector<DWORD> dashes(c.pen.dashes.begin(), c.pen.dashes.end());
      DWORD style = PenStyleOf(c.pen.style);
      DWORD width = 1;
      if (c.pen.geometric) {
        style |= PS_GEOMETRIC | CapOf(c.pen.cap) | JoinOf(c.pen.join);
        width = DWORD(c.pen.width);
      }
      HPEN pen = ExtCreatePen(style, width, &solid, DWORD(dashes.size()), dashes.empty() ? nullptr : dashes.data());
      if (!pen) return noObject("pen");
      s.Select(&s.pen, pen);
      return true;
    }
    case DrawOp::Brush: {
      s.brushSpec = c.brush;
      HBRUSH brush = nullptr;
      switch (c.brush.kind) {
        case BrushKind::Null:
          s.Select(&s.brush, HBRUSH(nullptr));
          SelectObject(dc_, GetStockObject(NULL_BRUSH));
          return true;
        case BrushKind::Solid: brush = CreateSolidBrush(c.brush.color); break;
        case BrushKind::Hatch: brush = CreateHatchBrush(int(c.brush.hatch), c.brush.color); break;
        case BrushKind::Pattern: {
          // 0 bits are the foreground: the colour table's first entry.
          BYTE rows[8 * 4] = {};
          for (int y = 0; y < 8; ++y) rows[y * 4] = c.brush.pattern[y];
          std::vector<BYTE> dib = PackedDib(8, 8, 1, {c.brush.color, c.brush.background}, rows, sizeof rows);
          brush = CreateDIBPatternBrushPt(dib.data(), DIB_RGB_COLORS);
          break;
        }
      }
      if (!brush) return noObject("brush");
      s.Select(&s.brush, brush);
      return true;
    }
    case DrawOp::FillMode:
      SetPolyFillMode(dc_, c.fillMode == FP_WINDINGMODE ? WINDING : ALTERNATE);
      return true;
    case DrawOp::Font: {
      LOGFONTW lf{};
      lf.lfHeight = -c.font.size;  // the em height
      lf.lfEscapement = lf.lfOrientation = c.font.angle * 10;
      lf.lfWeight = c.font.bold ? 700 : 400;
      lf.lfItalic = c.font.italic ? 1 : 0;
      lf.lfCharSet = c.font.codePage == 42 ? SYMBOL_CHARSET : c.font.codePage == 932 ? SHIFTJIS_CHARSET : ANSI_CHARSET;
      const size_t n = std::min<size_t>(c.font.face.size(), 31);
      std::copy_n(c.font.face.begin(), n, lf.lfFaceName);
      HFONT font = CreateFontIndirectW(&lf);
      if (!font) return noObject("font");
      s.Select(&s.font, font);
      return true;
    }
    case DrawOp::TextColor:
      s.textColor = c.colors[0];
      SetTextColor(dc_, c.colors[0]);
      return true;
    case DrawOp::BkMode:
      SetBkMode(dc_, c.mode == OPAQUE ? OPAQUE : TRANSPARENT);
      return true;
    case DrawOp::DibRows:
      s.topDownDibs = c.mode == 1;
      return true;
    case DrawOp::Text:
      if (!s.font) {
        *error = "text needs a font first";
        return false;
      }
      SetBkColor(dc_, 0xFFFFFF);
      return call(ExtTextOutW(dc_, p[0], p[1], 0, nullptr, reinterpret_cast<LPCWSTR>(c.text.c_str()),
                              UINT(c.text.size()), nullptr),
                  "ExtTextOut");
    case DrawOp::Move: return addPoints(PT_MOVETO);
    case DrawOp::Line: return addPoints(PT_LINETO);
    case DrawOp::Bezier: return addPoints(PT_BEZIERTO);
    case DrawOp::Close: return call(CloseFigure(dc_), "CloseFigure");
    case DrawOp::Stroke:
      if (!endPath()) return false;
      return call(StrokePath(dc_), "StrokePath");
    case DrawOp::Fill:
      if (!endPath()) return false;
      fillColours();
      return call(FillPath(dc_), "FillPath");
    case DrawOp::StrokeFill:
      if (!endPath()) return false;
      fillColours();
      return call(StrokeAndFillPath(dc_), "StrokeAndFillPath");
    case DrawOp::Rect: {
      // The exact corners as a closed figure: GDI's Rectangle stops one
      // pixel short of the right and bottom edges.
      const POINT corners[4] = {{p[0], p[1]}, {p[2], p[1]}, {p[2], p[3]}, {p[0], p[3]}};
      const BYTE kinds[4] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
      if (!BeginPath(dc_)) return call(FALSE, "BeginPath");
      if (!PolyDraw(dc_, corners, kinds, 4)) {
        AbortPath(dc_);
        return call(FALSE, "PolyDraw");
      }
      if (!call(EndPath(dc_), "EndPath")) return false;
      fillColours();
      return call(StrokeAndFillPath(dc_), "StrokeAndFillPath");
    }
    case DrawOp::ClipRects: {
      HRGN region = CreateRectRgn(0, 0, 0, 0);
      if (!region) return noObject("clip");
      bool ok = true;
      for (size_t i = 0; ok && i + 3 < p.size(); i += 4) {
        HRGN r = CreateRectRgn(std::min(p[i], p[i + 2]), std::min(p[i + 1], p[i + 3]), std::max(p[i], p[i + 2]),
                               std::max(p[i + 1], p[i + 3]));
        ok = r && CombineRgn(region, region, r, RGN_OR) != ERROR;
        if (r) DeleteObject(r);
      }
      ok = ok && SelectClipRgn(dc_, region) != ERROR;
      DeleteObject(region);
      return ok ? true : noObject("clip");
    }
    case DrawOp::ClipPath:
      if (!endPath()) return false;
      return call(SelectClipPath(dc_, RGN_COPY), "SelectClipPath");
    case DrawOp::ClipNone:
      return SelectClipRgn(dc_, nullptr) != ERROR ? true : noObject("clip");
    case DrawOp::BitBlt:
    case DrawOp::CopyBits:
    case DrawOp::Stretch:
    case DrawOp::StretchRop: {
      const JobImage& job = source_->at(size_t(c.image));
      if (job.streamed && !images_.at(size_t(c.image)).ready) {
        const ULONG rop3 = c.op == DrawOp::CopyBits || c.op == DrawOp::Stretch ? 0xCC : c.rop3;
        if (!needBrush(rop3)) return false;
        const bool stretch = c.op == DrawOp::Stretch || c.op == DrawOp::StretchRop;
        const LONG w = stretch ? p[2] - p[0] : job.width, h = stretch ? p[3] - p[1] : job.height;
        if (stretch) SetStretchBltMode(dc_, int(c.mode));
        fillColours();
        bool tried = false;
        if (!DrawBands(job, p[0], p[1], w, h, RopOf(rop3), s.topDownDibs, &tried, error)) return false;
        if (tried) return true;
      }
      const Image* found = ImageFor(c.image, s.topDownDibs, error);
      if (!found) return false;
      const Image& image = *found;
      const ULONG rop3 = c.op == DrawOp::CopyBits || c.op == DrawOp::Stretch ? 0xCC : c.rop3;
      if (!needBrush(rop3)) return false;
      LONG x = p[0], y = p[1], w = image.width, h = image.height;
      if (c.op == DrawOp::Stretch || c.op == DrawOp::StretchRop) {
        w = p[2] - p[0];  // reversed: mirrored
        h = p[3] - p[1];
        SetStretchBltMode(dc_, int(c.mode));
      }
      fillColours();
      const std::vector<BYTE> info =
          PackedDib(image.width, image.height, image.bitCount, image.colours, nullptr, 0, s.topDownDibs);
      return call(StretchDIBits(dc_, x, y, w, h, 0, 0, image.width, image.height, images_.at(size_t(image.holder)).bits,
                                reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, RopOf(rop3)) != 0,
                  "StretchDIBits");
    }
    case DrawOp::PatBlt: {
      if (!needBrush(c.rop3)) return false;
      fillColours();
      const LONG l = std::min(p[0], p[2]), t = std::min(p[1], p[3]);
      return call(PatBlt(dc_, l, t, std::max(p[0], p[2]) - l, std::max(p[1], p[3]) - t, RopOf(c.rop3)), "PatBlt");
    }
    case DrawOp::GradientRect:
    case DrawOp::GradientTriangle: {
      std::vector<TRIVERTEX> vertices;
      const size_t n = c.op == DrawOp::GradientRect ? 2 : 3;
      for (size_t i = 0; i < n; ++i) {
        const COLORREF rgb = c.colors[i];
        vertices.push_back(TRIVERTEX{p[2 * i], p[2 * i + 1], static_cast<COLOR16>((rgb & 0xFF) << 8),
                                     static_cast<COLOR16>(rgb & 0xFF00), static_cast<COLOR16>((rgb >> 8) & 0xFF00), 0});
      }
      GRADIENT_RECT rect{0, 1};
      GRADIENT_TRIANGLE triangle{0, 1, 2};
      PVOID mesh = c.op == DrawOp::GradientRect ? static_cast<PVOID>(&rect) : static_cast<PVOID>(&triangle);
      return call(GradientFill(dc_, vertices.data(), ULONG(n), mesh, 1, c.mode), "GradientFill");
    }
  }
  return true;
}

std::string CallFailed(const char* what) { return std::string(what) + " failed: " + toolio::SystemErrorText(GetLastError()); }

}  // namespace vlmprint

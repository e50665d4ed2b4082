// Images and brushes: see images.h.
#include "hooks/images.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "pdev/corepdev.h"
#include "hooks/hooks.h"
#include "raster/image_blocks.h"
#include "exports/vlmdrvxj.h"

namespace {

constexpr DWORD kBlockBytes = 65532;

// Work memory of one image; every buffer is taken before anything is written.
// Zeroed memory of the image path; none, with ERROR_NOT_ENOUGH_MEMORY, when
// it cannot be had.
BYTE* Take(DrawImageContext* c, DWORD64 size) {
  BYTE* p = nullptr;
  if (c->allocBudget != 0) {
    if (c->allocBudget > 0) --c->allocBudget;
    if (size != 0 && size <= 0x7FFFFFFFull) p = static_cast<BYTE*>(std::calloc(1, static_cast<size_t>(size)));
  }
  if (p == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

BYTE* Row(SURFOBJ* so, LONG y) { return static_cast<BYTE*>(so->pvScan0) + LONG_PTR(y) * so->lDelta; }

BYTE RedOf(DWORD c) { return static_cast<BYTE>(c); }
BYTE GreenOf(DWORD c) { return static_cast<BYTE>(c >> 8); }
BYTE BlueOf(DWORD c) { return static_cast<BYTE>(c >> 16); }

BYTE GreyOf(DWORD colour, BOOL blackOnly) {
  BYTE level = Gfx_GreyLevel(RedOf(colour), GreenOf(colour), BlueOf(colour));
  return blackOnly && level != 255 ? 0 : level;
}

BOOL IsIdentity(XLATEOBJ* xlo) { return xlo == nullptr || (xlo->flXlate & XO_TRIVIAL) != 0; }
BOOL IsSwap(XLATEOBJ* xlo) {
  return xlo != nullptr && (xlo->flXlate & (XO_TRIVIAL | XO_TABLE)) == 0 &&
         ((xlo->iSrcType == PAL_BGR && xlo->iDstType == PAL_RGB) ||
          (xlo->iSrcType == PAL_RGB && xlo->iDstType == PAL_BGR));
}

// A 16-bit pixel without translation: 5-5-5.
DWORD Expand555(WORD v) {
  const DWORD b = (v << 3) & 0xF8, g = (v >> 2) & 0xF8, r = (v >> 7) & 0xF8;
  return r | (g << 8) | (b << 16);
}

BOOL ClipRegion(SURFOBJ* so, LONG* x, LONG* y, LONG* width, LONG* height) {
  if (*x < 0) *width += *x, *x = 0;
  if (*y < 0) *height += *y, *y = 0;
  if (*x >= so->sizlBitmap.cx || *y >= so->sizlBitmap.cy) return FALSE;
  if (*width > so->sizlBitmap.cx - *x) *width = so->sizlBitmap.cx - *x;
  if (*height > so->sizlBitmap.cy - *y) *height = so->sizlBitmap.cy - *y;
  return *width > 0 && *height > 0;
}

void MarkImage(DrawImageContext* c, BOOL* painted) {
  XLGfx* g = c->g;
  if (g->job.stopBlankPaper && g->blankMarks && !(*g->blankMarks & GFX_MARK_IMAGE)) *g->blankMarks |= GFX_MARK_IMAGE;
  if (c->pdev && Page_PaintedListActive(c->pdev)) *painted = TRUE;
}

// The rows of one image, gathered into ReadImage blocks.
struct BlockWriter {
  XLWriter* w;
  BYTE* data;
  DWORD used = 0, rows = 0, start = 0, maxRows = 1;
  BYTE mode = 0;
  BOOL ok = TRUE;
  void Flush() {
    if (rows) ok = XL_ReadImage(w, data, start, rows, used, mode) && ok;
    start += rows;
    rows = used = 0;
  }
  void Add(const BYTE* bytes, DWORD count, BYTE rowMode, const BYTE* prefix, DWORD prefixCount) {
    if (rows && (rowMode != mode || rows == maxRows)) Flush();
    mode = rowMode;
    if (prefixCount) std::memcpy(data + used, prefix, prefixCount);
    used += prefixCount;
    std::memcpy(data + used, bytes, count);
    used += count;
    ++rows;
  }
};

// Blocks of a delta-row image go straight to ReadImage.
BOOL SendBlock(void* writer, const BYTE* data, DWORD startLine, DWORD rows, DWORD bytes, BYTE mode) {
  return XL_ReadImage(static_cast<XLWriter*>(writer), data, startLine, rows, bytes, mode);
}

}  // namespace

DWORD Gfx_ClassifyTranslation(XLATEOBJ* xlo, UINT bitsPerPixel, BOOL flag32) {
  if (bitsPerPixel < 16) return 0;
  if (bitsPerPixel == 24 && IsIdentity(xlo)) return 0;
  if (bitsPerPixel == 32 && IsIdentity(xlo)) return GFX_XL_32BIT;
  if (bitsPerPixel != 16 && IsSwap(xlo)) return GFX_XL_SWAP | GFX_XL_TRANSLATE;
  if (bitsPerPixel == 32 && flag32) return GFX_XL_32BIT | GFX_XL_TRANSLATE;
  return GFX_XL_TRANSLATE;
}

void Gfx_ConvertRowToRgb24(const BYTE* s, BYTE* t, XLATEOBJ* xlo, DWORD flags, UINT bits, DWORD count) {
  const DWORD step = bits / 8;
  for (DWORD i = 0; i < count; ++i, s += step, t += 3) {
    DWORD c;
    if (bits == 16) {
      const WORD v = static_cast<WORD>(s[0] | (s[1] << 8));
      c = xlo ? XLATEOBJ_iXlate(xlo, v) : Expand555(v);
    } else if ((flags & GFX_XL_SWAP) != 0) {
      c = DWORD(s[2]) | (DWORD(s[1]) << 8) | (DWORD(s[0]) << 16);
    } else {
      // The source value as the device holds it (red in the low byte).
      c = DWORD(s[0]) | (DWORD(s[1]) << 8) | (DWORD(s[2]) << 16);
      if ((flags & GFX_XL_TRANSLATE) != 0 && !IsIdentity(xlo)) {
        const DWORD v = bits == 32 ? c | (DWORD(s[3]) << 24) : c;
        c = XLATEOBJ_iXlate(xlo, v);
      }
    }
    t[0] = RedOf(c), t[1] = GreenOf(c), t[2] = BlueOf(c);
  }
}

void Gfx_ShiftRow(const BYTE* source, BYTE* target, DWORD bitCount, DWORD bitOffset) {
  source += bitOffset / 8;
  bitOffset %= 8;
  const DWORD bytes = (bitCount + 7) / 8;
  if (bitOffset == 0) {
    std::memcpy(target, source, bytes);
    return;
  }
  const DWORD available = (bitOffset + bitCount + 7) / 8;  // source bytes that may be read
  for (DWORD i = 0; i < bytes; ++i) {
    const BYTE hi = source[i];
    const BYTE lo = i + 1 < available ? source[i + 1] : 0;
    target[i] = bitOffset ? static_cast<BYTE>((hi << bitOffset) | (lo >> (8 - bitOffset))) : hi;
  }
}

// ---- JPEG ---------------------------------------------------------------------------------------

namespace {
BOOL WhitePixel(const BYTE* p, UINT bits) {
  if (bits == 16) return (p[0] | (p[1] << 8)) == 0x7FFF;
  return XL_IsWhiteRow(p, bits, bits) == 0;
}
}  // namespace

BOOL Gfx_HasInk(const JpegParams* jp, UINT bits) {
  const DWORD step = bits / 8;
  for (DWORD y = 0; y < jp->height; ++y) {
    const BYTE* row = jp->source + DWORD64(y) * jp->stride;
    for (DWORD x = 0; x < jp->width; ++x)
      if (!WhitePixel(row + x * step, bits)) return TRUE;
  }
  return FALSE;
}

BOOL Gfx_WriteJpegImage(DrawImageContext* c, SURFOBJ* so, LONG x, LONG y, LONG width, LONG height, XLATEOBJ* xlo,
                        DWORD flags, const RECTL* dest, BYTE quality, BYTE sampling, const RECTL* clip) {
  if (!c->jpegLibrary) return FALSE;
  const UINT bits = VlmBitsOfFormat(so->iBitmapFormat);
  // 8 bits: grey levels (a grey job's copy of a colour source).
  if (bits < 16 && bits != 8) return FALSE;
  HMODULE lib = LoadLibraryW(c->jpegLibrary);
  if (!lib) return FALSE;
  BOOL result = FALSE;
  BYTE* copy = nullptr;
  BYTE* out = nullptr;
  auto encode = BindExport(lib, vlmdrvxj::kJpeg_EncodeStart);
  // A translation the encoder cannot express goes to it as converted RGB rows.
  const BOOL straight = bits == 16 ? IsIdentity(xlo) : (flags & ~(GFX_XL_32BIT | GFX_XL_SWAP)) == 0 ||
                                                            (flags & GFX_XL_SWAP) != 0 || IsIdentity(xlo);
  JpegParams jp{};
  jp.width = static_cast<DWORD>(width);
  jp.height = static_cast<DWORD>(height);
  jp.quality = quality;
  jp.sampling = sampling;
  jp.bitsPerPixel = static_cast<WORD>(straight ? bits : 24);
  jp.colourOrder = bits == 16 ? 1 : (bits != 8 && straight && (flags & GFX_XL_SWAP) != 0) ? 1 : 0;
  const BOOL whole = x == 0 && y == 0 && width == so->sizlBitmap.cx && height == so->sizlBitmap.cy;
  if (encode) {
    if (straight && whole && so->lDelta < 0) {
      jp.source = static_cast<const BYTE*>(so->pvBits);
      jp.stride = static_cast<DWORD>(-so->lDelta);
      jp.sourceSize = static_cast<DWORD>(DWORD64(height) * jp.stride);
    } else {
      jp.stride = ((DWORD(width) * jp.bitsPerPixel + 31) / 32) * 4;
      copy = Take(c, DWORD64(jp.stride) * height);
      if (copy) {
        for (LONG r = 0; r < height; ++r) {
          const BYTE* s = Row(so, y + r) + DWORD64(x) * (bits / 8);
          BYTE* t = copy + DWORD64(height - 1 - r) * jp.stride;
          if (straight) std::memcpy(t, s, DWORD(width) * (bits / 8));
          else Gfx_ConvertRowToRgb24(s, t, xlo, flags, bits, width);
        }
        jp.source = copy;
        jp.sourceSize = jp.stride * static_cast<DWORD>(height);
      }
    }
  }
  if (jp.source && encode(&jp, kJpegModeMeasure) == 0 && jp.outputSize > 0) {
    const DWORD size = jp.outputSize;
    out = Take(c, size);
    if (out) {
      jp.output = out;
      jp.outputSize = size;
      if (encode(&jp, kJpegModeEncode) == 0 && jp.outputSize > 0 && jp.outputSize <= size) {
        BOOL painted = FALSE;
        if (Gfx_HasInk(&jp, jp.bitsPerPixel)) MarkImage(c, &painted);
        XLWriter* w = c->g->w;
        XL_SetCursor(c->g, dest->left, dest->top);
        XL_BeginImage(w, width, height, 3, 0, dest);
        XL_ReadImage(w, out, 0, height, jp.outputSize, XL_COMPRESS_JPEG);
        XL_EndImage(w);
        if (painted) Page_AddPaintedRect(c->pdev, dest, clip);
        result = TRUE;
      }
    }
  }
  std::free(out);
  std::free(copy);
  FreeLibrary(lib);
  return result;
}

// ---- images -------------------------------------------------------------------------------------

namespace {

// How an image goes out: JPEG is tried only where this says so; every other
// image, and a failed try, goes in the row form.
struct ImageForm {
  CompressionChoice choice{};
  INT rowMode = XL_COMPRESS_RLE;  // the row form's
  BOOL tryJpeg = FALSE;
};

ImageForm FormOf(DrawImageContext* c, UINT bits, LONG width, LONG height, BOOL bottomUp, XLATEOBJ* xlo,
                 BOOL sourceFlag) {
  ImageForm f;
  XL_ChooseCompression(c->raster, width, height, &f.choice);
  const INT rowChoice = XL_HasDeltaRow(c->raster) ? XL_COMPRESS_DELTAROW : XL_COMPRESS_RLE;
  INT mode = f.choice.compressMode;
  if (sourceFlag && c->raster.nCompressMode != 5) mode = rowChoice;
  // Palette images keep the form chosen for them; colour images (and JPEG
  // that is not tried or fails) take the job's row form.
  f.rowMode = bits <= 8 && mode != XL_COMPRESS_JPEG ? mode : rowChoice;
  if (mode != XL_COMPRESS_JPEG) return f;
  const BOOL anyWay = c->raster.nCompressMode == 5 || bottomUp;
  // A grey job's copy of a colour image holds plain grey levels and goes
  // out as JPEG by the colour image's rule; black-only copies and palette
  // images stay lossless.
  if (bits > 8) f.tryJpeg = anyWay;
  else f.tryJpeg = bits == 8 && xlo == nullptr && c->grey && !c->blackOnly && anyWay;
  return f;
}

}  // namespace

// The row form of one image: its colour space, palette and work buffers,
// and the writers its rows go through.
struct RowImage {
  DrawImageContext* c = nullptr;
  const RECTL* clip = nullptr;
  const RECTL* dest = nullptr;
  XLATEOBJ* xlo = nullptr;
  LONG width = 0, height = 0, rowsSent = 0;
  UINT bits = 0, outBits = 0;
  BOOL indexed = FALSE;
  DWORD flags = 0, bitOffset = 0;
  BYTE palette[768];
  WORD paletteBytes = 0;
  int colourKind = 3;
  BYTE space = XL_SPACE_RGB;
  DWORD rawRow = 0, paddedRow = 0;
  BYTE *row = nullptr, *seed = nullptr, *packed = nullptr, *block = nullptr, *raw = nullptr;
  BOOL perBlock = FALSE;  // delta-row: a block's rows are kept to choose its form when it is full
  BlockWriter bw{nullptr, nullptr};
  SmallestBlocks sb{};
  BOOL painted = FALSE, marked = FALSE, ok = FALSE;
  ~RowImage() {
    std::free(raw);
    std::free(block);
    std::free(packed);
    std::free(seed);
    std::free(row);
  }
};

namespace {

// The image's colour space and palette, from the source's format and translation.
void ChooseColours(RowImage* m) {
  DrawImageContext* c = m->c;
  XLATEOBJ* xlo = m->xlo;
  m->space = c->grey ? XL_SPACE_GREY : XL_SPACE_RGB;
  if (!m->indexed) {
    m->space = XL_SPACE_RGB;
    return;
  }
  m->colourKind = int(XL_PixelFormatOfBits(m->bits));
  const BOOL table = xlo == nullptr || ((xlo->flXlate & XO_TABLE) != 0 && xlo->pulXlate != nullptr);
  if (!table) {
    // Indices without a table are grey levels: one component per pixel.
    m->space = XL_SPACE_GREY;
    return;
  }
  const DWORD entries = 1u << m->bits;
  BYTE* palette = m->palette;
  WORD& n = m->paletteBytes;
  for (DWORD i = 0; i < entries; ++i) {
    DWORD colour = 0xFFFFFF;
    if (xlo && i < xlo->cEntries) colour = xlo->pulXlate[i] & 0xFFFFFF;
    if (c->grey) {
      BYTE level = xlo ? Gfx_GreyLevel(RedOf(colour), GreenOf(colour), BlueOf(colour)) : static_cast<BYTE>(i);
      palette[n++] = c->blackOnly && level != 255 ? 0 : level;
    } else if (xlo) {
      palette[n++] = RedOf(colour), palette[n++] = GreenOf(colour);
      palette[n++] = BlueOf(colour);
    } else {
      const BYTE v = static_cast<BYTE>(i);
      palette[n++] = v, palette[n++] = v, palette[n++] = v;
    }
  }
}

// Takes every buffer, then writes the image's header: a failure before the
// header writes nothing.
BOOL BeginRows(RowImage* m, DrawImageContext* c, const RECTL* clip, UINT bits, LONG x, LONG width, LONG height,
               const RECTL* dest, XLATEOBJ* xlo, BOOL flag32, INT mode) {
  m->c = c, m->clip = clip, m->dest = dest, m->xlo = xlo;
  m->width = width, m->height = height, m->bits = bits;
  m->indexed = bits <= 8;
  m->flags = Gfx_ClassifyTranslation(xlo, bits, flag32);
  m->bitOffset = m->indexed ? (DWORD(x) * bits) % 8 : 0;
  if (m->bitOffset) m->flags |= GFX_XL_SHIFT;
  ChooseColours(m);

  m->outBits = m->indexed ? bits : 24;
  m->rawRow = static_cast<DWORD>((DWORD64(width) * m->outBits + 7) / 8);
  m->paddedRow = (m->rawRow + 3) & ~DWORD(3);
  const DWORD maxRows = m->paddedRow > 32766 ? 1 : (kBlockBytes / m->paddedRow) / 2;
  const DWORD64 blockCapacity = XL_SmallestBlockCapacity(m->rawRow, m->paddedRow, maxRows);
  m->row = Take(c, m->paddedRow);
  m->seed = Take(c, m->paddedRow);
  m->packed = Take(c, blockCapacity);
  m->block = Take(c, blockCapacity);
  m->perBlock = mode == XL_COMPRESS_DELTAROW;
  m->raw = m->perBlock ? Take(c, DWORD64(m->paddedRow) * maxRows) : nullptr;
  if (!m->row || !m->seed || !m->packed || !m->block || (m->perBlock && !m->raw)) return FALSE;

  XLGfx* g = c->g;
  // A previous image's colour space in the cache may be the same; the image needs its own.
  XL_SetColorSpace(g, m->space, m->paletteBytes ? m->palette : nullptr, m->paletteBytes);
  XL_SetCursor(g, dest->left, dest->top);
  XLWriter* w = g->w;
  m->ok = XL_BeginImage(w, width, height, m->colourKind, m->paletteBytes ? 1 : 0, dest);
  m->bw = BlockWriter{w, m->block};
  m->bw.maxRows = maxRows;
  m->sb = SmallestBlocks{SendBlock, w, m->rawRow, m->paddedRow, maxRows, m->raw, m->block, m->packed, m->seed,
                         blockCapacity};
  return TRUE;
}

// `rows` rows of the source from row `y`, `x` pixels in.
void AddRows(RowImage* m, SURFOBJ* so, LONG x, LONG y, LONG rows) {
  DrawImageContext* c = m->c;
  const UINT bits = m->bits;
  const DWORD rawRow = m->rawRow, paddedRow = m->paddedRow;
  BYTE* row = m->row;
  const DWORD srcStep = m->indexed ? 0 : bits / 8;
  // Palette rows that start on a byte and fill the padded row with whole
  // bytes are sent from the source as they stand, without a copy.
  const BOOL wholeSourceRows =
      m->indexed && m->bitOffset == 0 && rawRow == paddedRow && (DWORD(m->width) * bits) % 8 == 0;
  for (LONG r = 0; r < rows; ++r) {
    const BYTE* src = Row(so, y + r);
    const BYTE* line = row;
    if (wholeSourceRows) {
      line = src + (DWORD64(x) * bits) / 8;
    } else if (m->indexed) {
      std::memset(row + rawRow, 0, paddedRow - rawRow);
      Gfx_ShiftRow(src + (DWORD64(x) * bits) / 8, row, DWORD(m->width) * bits, m->bitOffset);
      const DWORD tail = (DWORD(m->width) * bits) % 8;
      if (tail) row[rawRow - 1] &= static_cast<BYTE>(0xFF << (8 - tail));
    } else {
      std::memset(row + rawRow, 0, paddedRow - rawRow);
      Gfx_ConvertRowToRgb24(src + DWORD64(x) * srcStep, row, m->xlo, m->flags, bits, m->width);
    }
    if (!m->marked) {
      INT ink;
      if (m->paletteBytes)
        ink = XL_IsWhitePaletteRow(c->raster, line, rawRow, m->space == XL_SPACE_RGB ? 2 : 1, m->palette,
                                   m->paletteBytes, XL_PixelFormatOfBits(bits), m->width);
      else
        ink = XL_IsWhiteRow(line, m->outBits, DWORD(m->width) * m->outBits);
      if (ink) MarkImage(c, &m->painted), m->marked = TRUE;
    }

    if (m->perBlock) {
      m->sb.Add(line);
      continue;
    }
    // Run-length jobs: each row packed, or uncompressed where packing would make it longer.
    const DWORD n = Gfx_CompressRLE(m->packed, paddedRow, line, paddedRow);
    if (n) m->bw.Add(m->packed, n, XL_COMPRESS_RLE, nullptr, 0);
    else m->bw.Add(line, paddedRow, XL_COMPRESS_NONE, nullptr, 0);
  }
  m->rowsSent += rows;
}

BOOL EndRows(RowImage* m) {
  m->bw.Flush();
  m->sb.Flush();
  const BOOL ok = XL_EndImage(m->c->g->w) && m->bw.ok && m->sb.ok && m->ok;
  if (m->painted) Page_AddPaintedRect(m->c->pdev, m->dest, m->clip);
  return ok;
}

}  // namespace

BOOL Gfx_WriteImage(DrawImageContext* c, const RECTL* clip, SURFOBJ* so, LONG width, LONG height, POINTL origin,
                    const RECTL* dest, XLATEOBJ* xlo, BOOL sourceFlag, BOOL flag32) {
  if (!c || !c->g || !so || !dest || !so->pvScan0) return FALSE;
  const UINT bits = VlmBitsOfFormat(so->iBitmapFormat);
  if (bits == 0) return FALSE;
  LONG x = origin.x, y = origin.y;
  if (!ClipRegion(so, &x, &y, &width, &height)) return TRUE;  // nothing of the source lies inside
  if (width > 0xFFFF || height > 0xFFFF) return FALSE;

  const ImageForm form = FormOf(c, bits, width, height, so->lDelta < 0, xlo, sourceFlag);
  if (form.tryJpeg) {
    // The image is drawn in the colour space in force when it begins; the
    // row form that a failed try falls back to needs the same one.
    const BOOL indexed = bits <= 8;
    const BYTE space = indexed ? XL_SPACE_GREY : XL_SPACE_RGB;
    const DWORD flags = indexed ? 0 : Gfx_ClassifyTranslation(xlo, bits, flag32);
    XL_SetColorSpace(c->g, space, nullptr, 0);
    if (Gfx_WriteJpegImage(c, so, x, y, width, height, indexed ? nullptr : xlo, flags, dest,
                           form.choice.jpegQuality, form.choice.jpegSampling, clip))
      return TRUE;
  }
  RowImage m;
  if (!BeginRows(&m, c, clip, bits, x, width, height, dest, xlo, flag32, form.rowMode)) return FALSE;
  AddRows(&m, so, x, y, height);
  return EndRows(&m);
}

BOOL Gfx_WritesRows(DrawImageContext* c, ULONG format, LONG width, LONG height, XLATEOBJ* xlo, BOOL sourceFlag,
                    BOOL bottomUp) {
  const UINT bits = VlmBitsOfFormat(format);
  return bits != 0 && !FormOf(c, bits, width, height, bottomUp, xlo, sourceFlag).tryJpeg;
}

RowImage* Gfx_BeginRowImage(DrawImageContext* c, const RECTL* clip, ULONG format, LONG width, LONG height,
                            const RECTL* dest, XLATEOBJ* xlo, BOOL sourceFlag, BOOL flag32) {
  const UINT bits = VlmBitsOfFormat(format);
  if (!c || !c->g || !dest || bits == 0 || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF)
    return nullptr;
  const ImageForm form = FormOf(c, bits, width, height, FALSE, xlo, sourceFlag);
  if (form.tryJpeg) return nullptr;
  RowImage* m = new (std::nothrow) RowImage;
  if (!m) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (m && !BeginRows(m, c, clip, bits, 0, width, height, dest, xlo, flag32, form.rowMode)) {
    delete m;
    return nullptr;
  }
  return m;
}

void Gfx_AddImageRows(RowImage* m, SURFOBJ* band, LONG rows) {
  if (band && band->pvScan0 && rows > 0 && rows <= band->sizlBitmap.cy && rows <= m->height - m->rowsSent &&
      VlmBitsOfFormat(band->iBitmapFormat) == m->bits && band->sizlBitmap.cx >= m->width)
    AddRows(m, band, 0, 0, rows);
  else
    m->ok = FALSE;
}

BOOL Gfx_EndRowImage(RowImage* m) {
  // Rows never given (a band that failed) go out as 0xFF bytes so that the
  // image stays whole; the image then reports its failure.
  if (m->rowsSent < m->height) {
    m->ok = FALSE;
    const DWORD bytes = static_cast<DWORD>((DWORD64(m->width) * m->bits + 7) / 8);
    if (BYTE* pad = static_cast<BYTE*>(std::malloc(bytes))) {
      std::memset(pad, 0xFF, bytes);
      SURFOBJ same{};
      same.pvScan0 = pad;
      same.lDelta = 0;  // every row the same
      AddRows(m, &same, 0, 0, m->height - m->rowsSent);
      std::free(pad);
    }
  }
  const BOOL ok = EndRows(m);
  delete m;
  return ok;
}

// ---- conversions to 8 bits ---------------------------------------------------------------------

namespace {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VLM_GREY_ROWS_SSSE3 1
#define VLM_SSSE3_INLINE __attribute__((target("ssse3"), always_inline)) inline

// Gfx_GreyLevel of eight pixels in 16-bit lanes.
VLM_SSSE3_INLINE __m128i GreyLevels(__m128i red, __m128i green, __m128i blue) {
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(red, _mm_set1_epi16(30)),
                                                  _mm_mullo_epi16(green, _mm_set1_epi16(59))),
                                    _mm_mullo_epi16(blue, _mm_set1_epi16(11)));
  return _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(static_cast<short>(41944))), 6);
}

// Sixteen pixels at a time: each channel's bytes are gathered out of the
// pixels' kStep 16-byte loads by byte shuffles (the compiler does not widen
// a loop whose pixels are 3 bytes apart), the rest one by one.
template <DWORD kStep, DWORD kRed>
__attribute__((target("ssse3"))) void GreyRowSsse3(const BYTE* p, BYTE* t, LONG width) {
  // pick[v][c]: where channel c of each of the 16 pixels lies in load v (0x80: not in it).
  alignas(16) BYTE pick[kStep][3][16];
  for (DWORD v = 0; v < kStep; ++v)
    for (DWORD c = 0; c < 3; ++c)
      for (DWORD j = 0; j < 16; ++j) {
        const DWORD at = j * kStep + c;
        pick[v][c][j] = at / 16 == v ? static_cast<BYTE>(at % 16) : 0x80;
      }
  const __m128i zero = _mm_setzero_si128();
  LONG i = 0;
  for (; i + 16 <= width; i += 16, p += 16 * kStep) {
    __m128i channel[3] = {zero, zero, zero};
    for (DWORD v = 0; v < kStep; ++v) {
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * v));
      for (DWORD c = 0; c < 3; ++c)
        channel[c] = _mm_or_si128(channel[c],
                                  _mm_shuffle_epi8(in, _mm_load_si128(reinterpret_cast<const __m128i*>(pick[v][c]))));
    }
    const __m128i red = channel[kRed], green = channel[1], blue = channel[2 - kRed];
    const __m128i low = GreyLevels(_mm_unpacklo_epi8(red, zero), _mm_unpacklo_epi8(green, zero),
                                   _mm_unpacklo_epi8(blue, zero));
    const __m128i high = GreyLevels(_mm_unpackhi_epi8(red, zero), _mm_unpackhi_epi8(green, zero),
                                    _mm_unpackhi_epi8(blue, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i), _mm_packus_epi16(low, high));
  }
  for (; i < width; ++i, p += kStep) t[i] = Gfx_GreyLevel(p[kRed], p[1], p[2 - kRed]);
}
#endif

// Grey levels of a row of 3- or 4-byte pixels with red at byte kRed.
template <DWORD kStep, DWORD kRed>
void GreyRow(const BYTE* p, BYTE* t, LONG width) {
#ifdef VLM_GREY_ROWS_SSSE3
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return GreyRowSsse3<kStep, kRed>(p, t, width);
#endif
  for (LONG i = 0; i < width; ++i, p += kStep) t[i] = Gfx_GreyLevel(p[kRed], p[1], p[2 - kRed]);
}

BOOL ConvertTo8(SURFOBJ* so, LONG width, LONG height, POINTL origin, XLATEOBJ* xlo, SURFOBJ* target, BOOL binary) {
  if (!so || !target || VlmBitsOfFormat(target->iBitmapFormat) != 8 || !so->pvScan0) return FALSE;
  const UINT bits = VlmBitsOfFormat(so->iBitmapFormat);
  if (bits == 0) return FALSE;
  if (bits <= 8 && (!xlo || !(xlo->flXlate & XO_TABLE) || !xlo->pulXlate)) return FALSE;
  LONG x = origin.x, y = origin.y;
  if (!ClipRegion(so, &x, &y, &width, &height)) return FALSE;
  if (width > target->sizlBitmap.cx) width = target->sizlBitmap.cx;
  if (height > target->sizlBitmap.cy) height = target->sizlBitmap.cy;
  // Direct-colour rows are read as the colour image path reads them, through
  // the translation, so a grey job prints each colour at its own grey; a
  // piece of a row at a time, so that the conversion needs no memory of its own.
  constexpr DWORD kPiece = 1024;
  BYTE rgb[kPiece * 3];
  const DWORD flags = Gfx_ClassifyTranslation(xlo, bits, FALSE);
  const bool direct = (bits == 24 || bits == 32) &&
                      ((flags & GFX_XL_SWAP) != 0 || (flags & GFX_XL_TRANSLATE) == 0 || IsIdentity(xlo));
  const DWORD step = bits / 8, red = (flags & GFX_XL_SWAP) != 0 ? 2 : 0;
  // A palette image has at most 256 colours: each index's level once.
  BYTE indexLevel[256];
  if (bits <= 8) {
    for (DWORD i = 0; i < (1u << bits); ++i) {
      const DWORD colour = XLATEOBJ_iXlate(xlo, i) & 0xFFFFFF;
      indexLevel[i] = Gfx_GreyLevel(RedOf(colour), GreenOf(colour), BlueOf(colour));
    }
  }
  for (LONG r = 0; r < height; ++r) {
    const BYTE* s = Row(so, y + r);
    BYTE* t = Row(target, r);
    if (direct) {
      // Untranslated (or only swapped) 24- and 32-bit pixels: the levels straight from the bytes.
      const BYTE* p = s + DWORD64(x) * step;
      if (step == 4) red ? GreyRow<4, 2>(p, t, width) : GreyRow<4, 0>(p, t, width);
      else red ? GreyRow<3, 2>(p, t, width) : GreyRow<3, 0>(p, t, width);
    } else if (bits > 8) {
      for (DWORD from = 0; from < DWORD(width); from += kPiece) {
        const DWORD n = std::min<DWORD>(kPiece, DWORD(width) - from);
        Gfx_ConvertRowToRgb24(s + (DWORD64(x) + from) * (bits / 8), rgb, xlo, flags, bits, n);
        for (DWORD i = 0; i < n; ++i) t[from + i] = Gfx_GreyLevel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
      }
    } else {
      for (LONG i = 0; i < width; ++i) t[i] = indexLevel[VlmReadPixel(s, x + i, bits)];
    }
    if (binary)
      for (LONG i = 0; i < width; ++i) t[i] = t[i] == 255 ? 255 : 0;
  }
  return TRUE;
}
}  // namespace

BOOL Gfx_ConvertToGrey8(SURFOBJ* so, LONG width, LONG height, POINTL origin, XLATEOBJ* xlo, SURFOBJ* target) {
  return ConvertTo8(so, width, height, origin, xlo, target, FALSE);
}
BOOL Gfx_ConvertToBinary8(SURFOBJ* so, LONG width, LONG height, POINTL origin, XLATEOBJ* xlo, SURFOBJ* target) {
  return ConvertTo8(so, width, height, origin, xlo, target, TRUE);
}

// ---- brushes ------------------------------------------------------------------------------------

LONG Gfx_RealizeBrushRecord(BrushCache* cache, const LogicalBrush* brush, RealizedBrush* out) {
  if (!out) return sizeof(RealizedBrush);
  std::memset(out, 0, sizeof *out);
  out->valid = 1;
  out->width = out->height = 16;
  out->foreground = brush->colour;
  out->background = brush->background;
  switch (brush->style) {
    case GFX_BS_SOLID: {
      const DWORD k = (5 * DWORD(RedOf(brush->colour)) + 9 * DWORD(GreenOf(brush->colour)) +
                       2 * DWORD(BlueOf(brush->colour))) / 16;
      out->kind = k <= 7 ? GFX_BRUSH_DARK_SOLID : GFX_BRUSH_SOLID;
      break;
    }
    case GFX_BS_NULL:
      out->kind = GFX_BRUSH_NONE;
      out->foreground = out->background = 0xFFFFFFFF;
      break;
    case GFX_BS_HATCHED: {
      static const WORD kHatch[6] = {1, 2, 4, 3, 5, 6};  // horizontal, vertical, forward, backward, cross, diagonal cross
      out->kind = GFX_BRUSH_HATCH;
      out->width = out->height = 32;
      out->hatch = brush->hatch >= 0 && brush->hatch < 6 ? kHatch[brush->hatch] : 1;
      break;
    }
    case GFX_BS_PATTERN: out->kind = GFX_BRUSH_PATTERN_BITS; break;
    default: out->kind = GFX_BRUSH_DARK_SOLID; break;
  }
  out->patternId = brush->patternId;
  out->sourceUniq = brush->sourceUniq;
  if (cache) {
    if (cache->patternId != brush->patternId || cache->colour != out->foreground ||
        cache->background != out->background)
      cache->changed = TRUE;
    cache->patternId = brush->patternId;
    cache->colour = out->foreground;
    cache->background = out->background;
  }
  return 1;
}

LONG Gfx_GetBrushKind(BRUSHOBJ* brush) {
  if (!brush || brush->iSolidColor != 0xFFFFFFFF) return -1;
  const RealizedBrush* rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  return rb ? static_cast<SHORT>(rb->kind) : -1;
}

namespace {
BOOL SelectSolid(DrawImageContext* c, DWORD colour, BOOL blackOnly) {
  XLGfx* g = c->g;
  if (colour > 0xFFFFFF) return XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE);
  if (c->grey) {
    const BYTE level = GreyOf(colour, blackOnly);
    XL_SetColorSpace(g, XL_SPACE_GREY, nullptr, 0);
    return XL_SetBrushSource(g, &level, 0, 0, 0, FALSE);
  }
  const BYTE rgb[3] = {RedOf(colour), GreenOf(colour), BlueOf(colour)};
  XL_SetColorSpace(g, XL_SPACE_RGB, nullptr, 0);
  return XL_SetBrushSource(g, rgb, 0, 0, 0, FALSE);
}

// A two-colour palette of the job's colour space; the bytes written.
WORD TwoColourPalette(DrawImageContext* c, DWORD first, DWORD second, BOOL blackOnly, BYTE* palette) {
  if (c->grey) {
    palette[0] = GreyOf(first, blackOnly), palette[1] = GreyOf(second, blackOnly);
    return 2;
  }
  const BYTE p[6] = {RedOf(first), GreenOf(first), BlueOf(first), RedOf(second), GreenOf(second), BlueOf(second)};
  std::memcpy(palette, p, 6);
  return 6;
}

// What the download of `rb` depends on.
PatternKey KeyOf(const DrawImageContext* c, const RealizedBrush* rb, LONG originX, LONG originY, BOOL blackOnly) {
  PatternKey key{};
  key.kind = rb->kind;
  key.hatch = rb->kind == GFX_BRUSH_HATCH ? rb->hatch : 0;
  key.uniq = rb->sourceUniq ? rb->sourceUniq : static_cast<DWORD>(static_cast<WORD>(rb->patternId));
  key.foreground = rb->foreground;
  key.background = rb->background;
  key.originX = originX;
  key.originY = originY;
  key.blackOnly = blackOnly ? 1 : 0;
  key.grey = c->grey ? 1 : 0;
  return key;
}

// 1 when the current pattern id does not hold `key`'s pattern. Without a
// cache every selection downloads.
bool NeedsDownload(const XLGfx* g, const BrushCache* cache, const PatternKey& key) {
  if (!cache || g->cache.newPattern) return true;
  return !cache->downloadedValid || std::memcmp(&cache->downloaded, &key, sizeof key) != 0;
}

void NoteDownload(BrushCache* cache, const PatternKey& key, bool downloaded) {
  if (!cache) return;
  cache->downloaded = key;
  cache->downloadedValid = TRUE;
  cache->changed = downloaded ? TRUE : FALSE;
}

// A pattern brush counts as invisible when its palette holds only white;
// whether its bitmap is white is the white-pattern list's business.
void NotePatternVisibility(XLGfx* g) {
  g->cache.brushInvisible = g->cache.colorSpace.kind == GFX_SPACE_PALETTE && !g->cache.paletteNonWhite;
}

// The pattern's rows from the brush origin, delta-row encoded, downloaded and
// selected; only selected when the printer's pattern already holds them.
BOOL SelectPatternBits(DrawImageContext* c, BrushCache* cache, const RealizedBrush* rb, const POINTL* origin,
                       BOOL blackOnly) {
  XLGfx* g = c->g;
  const UINT bits = VlmBitsOfFormat(rb->format);
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) || rb->cx <= 0 || rb->cy <= 0 || rb->cx > 256 ||
      rb->cy > 256 || rb->rowBytes < (rb->cx * LONG(bits) + 7) / 8 ||
      DWORD64(rb->rowBytes) * rb->cy > rb->bitsSize)
    return SelectSolid(c, rb->foreground, blackOnly);
  const BYTE* bitsStart = reinterpret_cast<const BYTE*>(rb + 1);
  const DWORD* table = reinterpret_cast<const DWORD*>(bitsStart + rb->bitsSize);
  BYTE palette[768];
  WORD paletteBytes = 0;
  if (bits <= 8) {
    const DWORD entries = 1u << bits;
    for (DWORD i = 0; i < entries; ++i) {
      DWORD colour = 0xFFFFFF;
      if (i < rb->colours) std::memcpy(&colour, table + i, 4);
      colour &= 0xFFFFFF;
      if (c->grey) palette[paletteBytes++] = GreyOf(colour, blackOnly);
      else palette[paletteBytes++] = RedOf(colour), palette[paletteBytes++] = GreenOf(colour),
           palette[paletteBytes++] = BlueOf(colour);
    }
  }
  const DWORD rowLen = static_cast<DWORD>((rb->cx * LONG(bits) + 7) / 8);
  const LONG ox = origin ? ((origin->x % rb->cx) + rb->cx) % rb->cx : 0;
  const LONG oy = origin ? ((origin->y % rb->cy) + rb->cy) % rb->cy : 0;
  BYTE row[768], seed[768], enc[1024];
  const BYTE space = bits == 24 ? XL_SPACE_RGB : c->grey ? XL_SPACE_GREY : XL_SPACE_RGB;
  XL_SetColorSpace(g, space, paletteBytes ? palette : nullptr, paletteBytes);
  NotePatternVisibility(g);
  const PatternKey key = KeyOf(c, rb, ox, oy, blackOnly);
  if (!NeedsDownload(g, cache, key)) {
    NoteDownload(cache, key, false);
    return XL_SelectPattern(g);
  }
  const int kind = int(XL_PixelFormatOfBits(bits));
  BOOL ok = XL_BeginPatternScaled(g, WORD(rb->cx), WORD(rb->cy), WORD(rb->cx), WORD(rb->cy), kind,
                                  paletteBytes ? 1 : 0);
  const DWORD maxRows = kBlockBytes / rowLen;
  BYTE* block = static_cast<BYTE*>(std::malloc(kBlockBytes + 2048));
  if (!block) {
    // The pattern goes out empty, so that the stream stays whole; the
    // drawing would print without it, so the document fails.
    if (cache) cache->downloadedValid = FALSE;
    XL_ReadRastPattern(g, nullptr, 0, 0, 0, XL_COMPRESS_DELTAROW);
    XL_EndPatternAndSelect(g);
    if (c->pdev) Core_FailDocument(c->pdev, ERROR_NOT_ENOUGH_MEMORY);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  DWORD used = 0, rows = 0, start = 0;
  BOOL ink = FALSE;
  for (LONG r = 0; r < rb->cy; ++r) {
    const LONG sr = (r + oy) % rb->cy;
    const LONG stored = (rb->flags & GFX_PATTERN_BOTTOM_UP) ? rb->cy - 1 - sr : sr;
    const BYTE* src = bitsStart + DWORD(stored) * rb->rowBytes;
    for (LONG i = 0; i < rb->cx; ++i) {  // wrap horizontally from the origin, pixel by pixel
      const LONG sx = (i + ox) % rb->cx;
      if (bits >= 8) std::memcpy(row + i * (bits / 8), src + sx * (bits / 8), bits / 8);
      else {
        const UINT per = 8 / bits;
        const BYTE mask = static_cast<BYTE>((1u << bits) - 1);
        const BYTE v = (src[sx / per] >> ((per - 1 - sx % per) * bits)) & mask;
        BYTE& t = row[i / per];
        if (i % per == 0) t = 0;
        t |= static_cast<BYTE>(v << ((per - 1 - i % per) * bits));
      }
    }
    if (bits == 24) {  // stored blue, green, red
      for (LONG i = 0; i < rb->cx; ++i) std::swap(row[3 * i], row[3 * i + 2]);
    }
    if (!ink) {
      ink = paletteBytes ? XL_IsWhitePaletteRow(c->raster, row, rowLen, space == XL_SPACE_RGB ? 2 : 1, palette,
                                                paletteBytes, XL_PixelFormatOfBits(bits), rb->cx)
                         : XL_IsWhiteRow(row, 24, rb->cx * 24);
    }
    const INT n = r == 0 ? XL_EncodeRowLiteral(row, enc, sizeof enc, rowLen)
                         : XL_CompressDeltaRow(row, seed, enc, sizeof enc, rowLen);
    if (n < 0) { ok = FALSE; break; }
    if (rows == maxRows || used + 2 + DWORD(n) > kBlockBytes) {
      ok = XL_ReadRastPattern(g, block, WORD(start), WORD(rows), used, XL_COMPRESS_DELTAROW) && ok;
      start += rows, rows = used = 0;
    }
    block[used++] = static_cast<BYTE>(n), block[used++] = static_cast<BYTE>(n >> 8);
    std::memcpy(block + used, enc, n);
    used += n;
    ++rows;
    std::memcpy(seed, row, rowLen);
  }
  if (rows) ok = XL_ReadRastPattern(g, block, WORD(start), WORD(rows), used, XL_COMPRESS_DELTAROW) && ok;
  std::free(block);
  ok = XL_EndPatternAndSelect(g) && ok;
  if (g->job.stopBlankPaper) Gfx_MarkPatternWhite(g, static_cast<SHORT>(g->cache.nextPatternId), !ink);
  // The pattern id now holds this brush (a later hatch must define its own).
  g->cache.newPattern = 0;
  if (ok) NoteDownload(cache, key, true);
  else if (cache) cache->downloadedValid = FALSE;
  return ok;
}
}  // namespace

BOOL Gfx_SelectBrush(DrawImageContext* c, BrushCache* cache, BRUSHOBJ* brush, const POINTL* origin, BOOL forceBlack) {
  XLGfx* g = c->g;
  if (!brush) {
    XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE);
    return FALSE;
  }
  const BOOL blackOnly = c->blackOnly || forceBlack;
  if (brush->iSolidColor != 0xFFFFFFFF) return SelectSolid(c, brush->iSolidColor, blackOnly), TRUE;
  const RealizedBrush* rb = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
  if (!rb || rb->kind == GFX_BRUSH_NONE) return XL_SetBrushSource(g, nullptr, 0, 0, 0, TRUE), TRUE;
  switch (rb->kind) {
    case GFX_BRUSH_HATCH: {
      BYTE palette[6];
      const WORD n = TwoColourPalette(c, rb->foreground, rb->background, blackOnly, palette);
      XL_SetColorSpace(g, c->grey ? XL_SPACE_GREY : XL_SPACE_RGB, palette, n);
      const PatternKey key = KeyOf(c, rb, 0, 0, blackOnly);
      const bool download = NeedsDownload(g, cache, key);
      // The pattern id names the last definition: anything else it holds is
      // replaced by this hatch.
      if (download) g->cache.newPattern = 1;
      const BYTE* rows = Gfx_HatchPattern(rb->hatch);
      if (!rows) rows = Gfx_HatchPattern(1);
      if (XL_SetBrushSource(g, rows, 8, 8, 8, FALSE)) NoteDownload(cache, key, download);
      else if (cache) cache->downloadedValid = FALSE;
      return TRUE;
    }
    case GFX_BRUSH_PATTERN_BITS:
      SelectPatternBits(c, cache, rb, origin, blackOnly);
      return TRUE;
    default:
      SelectSolid(c, rb->foreground, blackOnly);
      return TRUE;
  }
}

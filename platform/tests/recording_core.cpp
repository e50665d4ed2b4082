// A rendering core that only records: each drawing hook of the printer DC
// reports one line (its objects as the engine handed them) to the test
// executable, which defines PrinterDcTestRecord. The device is 600 dots per
// inch, 4800 x 6600 pixels; VlmRecordingCoreBands sets how many bands a page
// is played in (0: no banding).
#include <vlmplat/gdifont.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <string>
#include <vector>

// Acts as a printer driver that draws nothing: QueryFunctionTblPtr hands out kTable, the engine
// calls the hooks in it, and the drawing hooks describe their arguments through helpers such as
// Rect, ClipText and Brush, then pass the line to Record. State is kept in globals: CompletePDEV
// stores the device handle that EnableSurface needs, and the band count must be set before the
// surface is enabled for banding to be marked. The symbol is weak, so the module can load into a
// program that does not define it.
extern "C" __attribute__((weak)) void PrinterDcTestRecord(const char* line);

namespace {

int g_bands = 0;
int g_band = 0;
HDEV g_hdev = nullptr;
HSURF g_surface = nullptr;
HPALETTE g_palette = nullptr;
int g_pdev = 1;

// An undefined weak function has a null address; the line is then dropped instead of calling
// through null.
void Record(const std::string& line) {
  if (PrinterDcTestRecord) PrinterDcTestRecord(line.c_str());
}

std::string Rect(const RECTL& r) {
  char b[96];
  std::snprintf(b, sizeof b, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  return b;
}

// With VlmRecordingCoreClipIds on: the clip ids seen, in order, so that a
// clip is named by the order of its id's first use ("#1", "#2", ...).
bool g_clipIds = false;
std::vector<ULONG> g_seenIds;

std::string ClipId(const CLIPOBJ* clip) {
  if (!g_clipIds) return "";
  // Id 0 never enters the list, so it does not use up a number.
  if (clip->iUniq == 0) return "#0";
  auto at = std::find(g_seenIds.begin(), g_seenIds.end(), clip->iUniq);
  // insert may move the vector's storage, so the iterator it returns replaces the old one before
  // the position is taken. Ids 70, 90, 70 come out as #1, #2, #1.
  if (at == g_seenIds.end()) at = g_seenIds.insert(g_seenIds.end(), clip->iUniq);
  return "#" + std::to_string(at - g_seenIds.begin() + 1);
}

// T(bounds), R(bounds) or C[rect;rect...], then the clip's id when asked for.
std::string ClipText(CLIPOBJ* clip) {
  if (!clip) return "none";
  if (clip->iDComplexity == DC_TRIVIAL) return "T(" + Rect(clip->rclBounds) + ")" + ClipId(clip);
  if (clip->iDComplexity == DC_RECT) return "R(" + Rect(clip->rclBounds) + ")" + ClipId(clip);
  std::string text = "C[";
  // CD_ANY leaves the order of the rectangles to the engine, and the text keeps whatever order it
  // delivers.
  CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, CD_ANY, 0);
  // Laid out like the engine's rectangle batch, a count followed by the rectangles, with room for
  // eight at a time.
  struct {
    ULONG c;
    RECTL r[8];
  } batch;
  BOOL more = TRUE;
  bool first = true;
  while (more) {
    // The result tells whether more batches follow, not whether this one holds anything, so the
    // batch is written out before the loop tests it.
    more = CLIPOBJ_bEnum(clip, sizeof batch, reinterpret_cast<ULONG*>(&batch));
    for (ULONG i = 0; i < batch.c && i < 8; ++i) {
      text += (first ? "" : ";") + Rect(batch.r[i]);
      first = false;
    }
  }
  return text + "]" + ClipId(clip);
}

ULONG PixelAt(SURFOBJ* so, LONG x, LONG y) {
  // lDelta is signed: in a bottom-up bitmap it is negative and pvScan0 points at the top picture
  // row, so the same sum serves both directions.
  const BYTE* row = static_cast<const BYTE*>(so->pvScan0) + ptrdiff_t(y) * so->lDelta;
  switch (so->iBitmapFormat) {
    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
    case BMF_1BPP: return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
    case BMF_8BPP: return row[x];
    case BMF_24BPP: return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    // The fourth byte is left out, so two pixels differing only there are recorded alike.
    case BMF_32BPP: return row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16;
  }
  // Formats without a case above, 16 bits per pixel among them, yield 0.
  return 0;
}

// The source as "BPP:WxH px=RRGGBB" with its pixel at `at` in device colour
// (the device's palette holds blue, green, red pixels).
std::string Source(SURFOBJ* src, XLATEOBJ* xlate, const POINTL* at) {
  // Without a source, neither the translation nor the point is touched, so both may be null then.
  if (!src) return "none";
  // Indexed by the BMF_ format number, where 1 is BMF_1BPP and 6 is BMF_32BPP; 0 and anything
  // above 6 print as "?".
  static const char* kBits[] = {"?", "1", "4", "8", "16", "24", "32"};
  char b[96];
  const ULONG device = XLATEOBJ_iXlate(xlate, PixelAt(src, at->x, at->y));
  std::snprintf(b, sizeof b, "%s:%dx%d px=%06X", src->iBitmapFormat < 7 ? kBits[src->iBitmapFormat] : "?",
                src->sizlBitmap.cx, src->sizlBitmap.cy, unsigned(device));
  return b;
}

std::string Hex(ULONG v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", unsigned(v));
  return b;
}

// Describes the device to the engine. Both structures start zeroed, so fields not set here are
// reported as 0.
DHPDEV EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF*, ULONG gdiSize, ULONG* gdi, ULONG infoSize, DEVINFO* info, HDEV,
                  LPWSTR, HANDLE) {
  GDIINFO g{};
  g.ulHorzRes = 4800;
  g.ulVertRes = 6600;
  g.ulLogPixelsX = g.ulLogPixelsY = 600;
  g.cBitsPixel = 24;
  g.cPlanes = 1;
  // Copies no more than the caller's block holds, as its structure may be shorter than this one.
  std::memcpy(gdi, &g, std::min<size_t>(gdiSize, sizeof g));
  // The palette is made once and reused by later calls.
  if (!g_palette) g_palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  DEVINFO d{};
  d.hpalDefault = g_palette;
  std::memcpy(info, &d, std::min<size_t>(infoSize, sizeof d));
  // The engine only needs a non-null value to hand back; it is the address of a static, so
  // DisablePDEV has nothing to free.
  return reinterpret_cast<DHPDEV>(&g_pdev);
}
// Runs between EnablePDEV and EnableSurface, which cannot associate its surface without this
// handle.
void CompletePDEV(DHPDEV, HDEV hdev) { g_hdev = hdev; }
BOOL ResetPDEV(DHPDEV, DHPDEV) { return TRUE; }
void DisablePDEV(DHPDEV) {}
HSURF EnableSurface(DHPDEV) {
  g_surface = EngCreateDeviceSurface(nullptr, SIZEL{4800, 6600}, BMF_24BPP);
  // The engine sends a drawing call to the driver only if its HOOK_ flag is given here; a new hook
  // of that kind needs its flag as well as its row in kTable.
  EngAssociateSurface(g_surface, g_hdev,
                      HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                          HOOK_STROKEANDFILLPATH | HOOK_COPYBITS | HOOK_STRETCHBLTROP);
  if (g_bands > 0) EngMarkBandingSurface(g_surface);
  return g_surface;
}
void DisableSurface(DHPDEV) { EngDeleteSurface(g_surface); }
BOOL StartDoc(SURFOBJ*, LPWSTR, DWORD) { return TRUE; }
BOOL EndDoc(SURFOBJ*, FLONG) { return TRUE; }
BOOL StartPage(SURFOBJ*) { return TRUE; }
BOOL SendPage(SURFOBJ*) { return TRUE; }
// Starts a page at band 0. The origin stays 0,0 for each band, so the page's drawing is played
// again at the same coordinates.
BOOL StartBanding(SURFOBJ*, POINTL* origin) {
  g_band = 0;
  *origin = POINTL{0, 0};
  Record("band 0");
  return TRUE;
}
BOOL NextBand(SURFOBJ*, POINTL* origin) {
  // An origin of -1,-1 tells the engine the page is finished. With g_bands = 2, StartBanding
  // records band 0, the first call here records band 1 and the second ends the page.
  if (++g_band >= g_bands) {
    *origin = POINTL{-1, -1};
    return TRUE;
  }
  *origin = POINTL{0, 0};
  Record("band " + std::to_string(g_band));
  return TRUE;
}

BOOL TextOut(SURFOBJ*, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL*, RECTL* opaque, BRUSHOBJ* fore,
             BRUSHOBJ*, POINTL*, MIX mix) {
  XFORML m{};
  XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(font), &m);
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  std::string face;
  // dpwszFaceName is an offset in bytes from the start of the metrics, hence the byte pointer
  // before the cast. Characters are narrowed to char, which keeps ASCII names intact.
  if (ifi)
    for (const auto* c = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName); *c; ++c)
      face += char(*c);
  // The transform as the em's pixels across and down and its turn in degrees.
  const double em = std::hypot(m.eM11, m.eM12) * (ifi ? ifi->fwdUnitsPerEm : 0);
  // eM12 is negated because device y grows downwards, so a turn to the left counts as positive:
  // eM11 = 0 and eM12 = -1 give 90.
  const long turn = std::lround(std::atan2(-m.eM12, m.eM11) * 180 / 3.14159265358979323846);
  char b[256];
  // Only the first glyph's position is recorded, along with the number of glyphs.
  std::snprintf(b, sizeof b, "TextOut \"%s\" n=%u at=%d,%d em=%ld turn=%ld fore=%06X opaque=%s mix=%X cp=%u",
                face.c_str(), unsigned(str->cGlyphs), str->pgp[0].ptl.x, str->pgp[0].ptl.y, std::lround(em), turn,
                unsigned(BRUSHOBJ_ulGetBrushColor(fore)), opaque ? Rect(*opaque).c_str() : "none", unsigned(mix),
                unsigned(STROBJ_dwGetCodePage(str)));
  Record(std::string(b) + " clip=" + ClipText(clip));
  return TRUE;
}

// Declared early for the hooks below; the definition has to follow Realized.
std::string Brush(BRUSHOBJ* brush);
BOOL BitBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dest, POINTL* at, POINTL*,
            BRUSHOBJ* brush, POINTL*, ROP4 rop) {
  Record("BitBlt src=" + Source(src, xlate, at) + " dest=" + Rect(*dest) + " rop=" + Hex(rop) +
         " brush=" + Brush(brush) + " clip=" + ClipText(clip));
  return TRUE;
}
BOOL CopyBits(SURFOBJ*, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dest, POINTL* at) {
  Record("CopyBits src=" + Source(src, xlate, at) + " dest=" + Rect(*dest) + " clip=" + ClipText(clip));
  return TRUE;
}
BOOL StretchBlt(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT*, POINTL*,
                RECTL* dest, RECTL* from, POINTL*, ULONG mode) {
  // The recorded source pixel is the top left corner of the source rectangle.
  const POINTL at{from->left, from->top};
  Record("StretchBlt src=" + Source(src, xlate, &at) + " dest=" + Rect(*dest) + " from=" + Rect(*from) +
         " mode=" + std::to_string(mode) + " clip=" + ClipText(clip));
  return TRUE;
}
// Unlike BitBlt, this reads the brush's colour directly and does not ask for a realisation.
BOOL StretchBltROP(SURFOBJ*, SURFOBJ* src, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT*, POINTL*,
                   RECTL* dest, RECTL* from, POINTL*, ULONG mode, BRUSHOBJ* brush, ROP4 rop) {
  const POINTL at{from->left, from->top};
  Record("StretchBltROP src=" + Source(src, xlate, &at) + " dest=" + Rect(*dest) + " from=" + Rect(*from) +
         " mode=" + std::to_string(mode) + " rop=" + Hex(rop) +
         " brush=" + (brush ? Hex(BRUSHOBJ_ulGetBrushColor(brush)) : "none") + " clip=" + ClipText(clip));
  return TRUE;
}
// The path's bounds, with " bez" when it holds Bezier segments.
std::string Bounds(PATHOBJ* path) {
  RECTFX b{};
  PATHOBJ_vGetBounds(path, &b);
  bool beziers = false;
  int figures = 0, closed = 0;
  PATHDATA data{};
  PATHOBJ_vEnumStart(path);
  // As with the clip, the batch delivered together with a false result still counts. Flags are
  // gathered over all batches, since a figure may span several.
  for (BOOL more = TRUE; more;) {
    more = PATHOBJ_bEnum(path, &data);
    beziers = beziers || (data.flags & PD_BEZIERS);
    figures += (data.flags & PD_BEGINSUBPATH) ? 1 : 0;
    closed += (data.flags & PD_CLOSEFIGURE) ? 1 : 0;
  }
  // Two figures of which one is closed give "figs=2/1"; a single open figure adds nothing.
  std::string shape = figures > 1 || closed ? " figs=" + std::to_string(figures) + "/" + std::to_string(closed) : "";
  // Path coordinates carry four fraction bits, so the shift leaves whole pixels: 1608 is 100.5 and
  // prints as 100.
  return Rect(RECTL{b.xLeft >> 4, b.yTop >> 4, b.xRight >> 4, b.yBottom >> 4}) + (beziers ? " bez" : "") + shape;
}

// What DrvRealizeBrush saw, kept as the brush's realisation.
struct Realized {
  // A plain array, because the engine supplies and releases the raw block and runs no destructor
  // on it. Longer text is cut to fit.
  char text[96];
};
BOOL RealizeBrush(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  auto* r = static_cast<Realized*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(Realized)));
  if (!r) return FALSE;
  const POINTL origin{0, 0};
  // A hatch number below HS_DDI_MAX names a standard hatch, whose two colours come from
  // translating indexes 0 and 1; otherwise the pattern surface is described by its first pixel.
  if (hatch < HS_DDI_MAX)
    std::snprintf(r->text, sizeof r->text, "hatch%u(%06X,%06X)", unsigned(hatch), unsigned(XLATEOBJ_iXlate(xlate, 0)),
                  unsigned(XLATEOBJ_iXlate(xlate, 1)));
  else
    std::snprintf(r->text, sizeof r->text, "pattern(%s)", Source(pattern, xlate, &origin).c_str());
  return TRUE;
}
// A solid brush's colour, or what its realisation holds.
std::string Brush(BRUSHOBJ* brush) {
  if (!brush) return "none";
  // 0xFFFFFFFF marks a brush that is not solid and must be realised.
  if (brush->iSolidColor != 0xFFFFFFFF) return Hex(BRUSHOBJ_ulGetBrushColor(brush));
  // The engine calls RealizeBrush from here if the brush has no realisation yet, and returns null
  // if that fails.
  const auto* r = static_cast<const Realized*>(BRUSHOBJ_pvGetRbrush(brush));
  return r ? r->text : "unrealized";
}
// C<width> (cosmetic) or G<width> with join, end cap and miter limit; the
// style's dashes; A for the alternate style.
std::string Line(const LINEATTRS* la) {
  char b[64];
  std::string text;
  // Widths and dashes are unions: the geometric flag decides whether the float or the integer
  // member is valid.
  if (la->fl & LA_GEOMETRIC) {
    std::snprintf(b, sizeof b, "G%g join=%u cap=%u miter=%g", double(la->elWidth.e), unsigned(la->iJoin),
                  unsigned(la->iEndCap), double(la->eMiterLimit));
  } else {
    std::snprintf(b, sizeof b, "C%d", la->elWidth.l);
  }
  text = b;
  if (la->fl & LA_ALTERNATE) text += " A";
  for (ULONG i = 0; (la->fl & LA_STYLED) && i < la->cstyle; ++i) {
    if (la->fl & LA_GEOMETRIC) std::snprintf(b, sizeof b, "%g", double(la->pstyle[i].e));
    else std::snprintf(b, sizeof b, "%d", la->pstyle[i].l);
    // Dashes of 3 and 1 come out as " style=3,1".
    text += (i == 0 ? " style=" : ",") + std::string(b);
  }
  return text;
}
BOOL FillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL*, MIX mix, FLONG) {
  // The mix is written only when it differs from 0x0D0D, so a line without "mix=" had exactly that
  // value. The stroke hooks do the same.
  Record("FillPath " + Bounds(path) + " brush=" + Brush(brush) + (mix != 0x0D0D ? " mix=" + Hex(mix) : "") +
         " clip=" + ClipText(clip));
  return TRUE;
}
BOOL StrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* pen, POINTL*, LINEATTRS* line, MIX mix) {
  Record("StrokePath " + Bounds(path) + " pen=" + Brush(pen) + " " + Line(line) +
         (mix != 0x0D0D ? " mix=" + Hex(mix) : "") + " clip=" + ClipText(clip));
  return TRUE;
}
BOOL StrokeAndFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ*, BRUSHOBJ* pen, LINEATTRS* line,
                       BRUSHOBJ* brush, POINTL*, MIX mix, FLONG) {
  Record("StrokeAndFillPath " + Bounds(path) + " pen=" + Brush(pen) + " " + Line(line) + " brush=" + Brush(brush) +
         (mix != 0x0D0D ? " mix=" + Hex(mix) : "") + " clip=" + ClipText(clip));
  return TRUE;
}
// Each vertex as x,y and its colour's top bytes RRGGBB, then the mesh.
BOOL GradientFill(SURFOBJ*, CLIPOBJ* clip, XLATEOBJ*, TRIVERTEX* v, ULONG nv, PVOID mesh, ULONG nm, RECTL* bounds,
                  POINTL*, ULONG mode) {
  std::string text = "GradientFill mode=" + std::to_string(mode);
  char b[64];
  for (ULONG i = 0; i < nv; ++i) {
    // Vertex colours have 16 bits per channel; the shift keeps the top byte, so 0xFF00 prints as
    // FF.
    std::snprintf(b, sizeof b, " %d,%d:%02X%02X%02X", v[i].x, v[i].y, v[i].Red >> 8, v[i].Green >> 8, v[i].Blue >> 8);
    text += b;
  }
  const ULONG* index = static_cast<const ULONG*>(mesh);
  // The mesh is read as bare indexes, three for a triangle and two for a rectangle: two triangles
  // list six numbers.
  const ULONG per = mode == GRADIENT_FILL_TRIANGLE ? 3 : 2;
  text += " mesh=";
  for (ULONG i = 0; i < nm * per; ++i) text += (i ? "," : "") + std::to_string(index[i]);
  Record(text + " bounds=" + Rect(*bounds) + " clip=" + ClipText(clip));
  return TRUE;
}
void DestroyFont(FONTOBJ*) { Record("DestroyFont"); }

// The casts hide each hook's signature from the compiler, so its parameters must be matched to the
// engine's by hand.
#define HOOK(index, fn) DRVFN{index, reinterpret_cast<PFN>(reinterpret_cast<void*>(fn))}
const DRVFN kTable[] = {
    HOOK(INDEX_DrvEnablePDEV, EnablePDEV),
    HOOK(INDEX_DrvCompletePDEV, CompletePDEV),
    HOOK(INDEX_DrvResetPDEV, ResetPDEV),
    HOOK(INDEX_DrvDisablePDEV, DisablePDEV),
    HOOK(INDEX_DrvEnableSurface, EnableSurface),
    HOOK(INDEX_DrvDisableSurface, DisableSurface),
    HOOK(INDEX_DrvStartDoc, StartDoc),
    HOOK(INDEX_DrvEndDoc, EndDoc),
    HOOK(INDEX_DrvStartPage, StartPage),
    HOOK(INDEX_DrvSendPage, SendPage),
    HOOK(INDEX_DrvStartBanding, StartBanding),
    HOOK(INDEX_DrvNextBand, NextBand),
    HOOK(INDEX_DrvTextOut, TextOut),
    HOOK(INDEX_DrvBitBlt, BitBlt),
    HOOK(INDEX_DrvCopyBits, CopyBits),
    HOOK(INDEX_DrvStretchBlt, StretchBlt),
    HOOK(INDEX_DrvStretchBltROP, StretchBltROP),
    HOOK(INDEX_DrvFillPath, FillPath),
    HOOK(INDEX_DrvStrokePath, StrokePath),
    HOOK(INDEX_DrvStrokeAndFillPath, StrokeAndFillPath),
    HOOK(INDEX_DrvDestroyFont, DestroyFont),
    HOOK(INDEX_DrvRealizeBrush, RealizeBrush),
    HOOK(INDEX_DrvGradientFill, GradientFill),
};

}  // namespace

// A null table asks for the number of entries. Otherwise at most count entries are copied and the
// number copied is returned, so a shorter table gets the leading entries.
VLM_EXPORT ULONG QueryFunctionTblPtr(DRVFN* table, ULONG count) {
  const ULONG n = ULONG(sizeof kTable / sizeof kTable[0]);
  if (!table) return n;
  for (ULONG i = 0; i < n && i < count; ++i) table[i] = kTable[i];
  return std::min(n, count);
}

// Takes effect for banding when the next surface is enabled, while NextBand reads the number at
// each call.
VLM_EXPORT void VlmRecordingCoreBands(int bands) { g_bands = bands; }

// Either setting forgets the ids seen so far, so numbering starts again at #1.
VLM_EXPORT void VlmRecordingCoreClipIds(int on) {
  g_clipIds = on != 0;
  g_seenIds.clear();
}

// Fonts and text of display drawing: logical fonts mapped onto the DejaVu
// files of a fixed folder, rendered by FreeType with hinting, glyphs cached
// per face and size. Metrics come from the font files alone, so layouts are
// the same on every machine that has the same files.
#include "gdi/freetype_lib.h"

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

#include "base/internal.h"
#include "gdi/display_internal.h"
#include "gdi/printer_internal.h"
#include "gdi/fonts_internal.h"
#include "gdi/raster_internal.h"

namespace vlmplat::gdi {

std::string RecordText(const WCHAR* s, size_t n);

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu/";
// Text is drawn up to this size (pixels per em); larger requests get it.
constexpr LONG kLargestEm = 300;
// Outlines and measures go up to this size.
constexpr LONG kLargestFullEm = 16384;
constexpr size_t kCachedFaces = 48;

struct Family {
  const char16_t* name;
  const char* const* files;  // regular, bold, italic, bold italic
  bool raster;
  BYTE pitchAndFamily;
};

// The four styles of each DejaVu family; the sans faces slant as obliques.
constexpr const char* kSansFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                       "DejaVuSans-BoldOblique.ttf"};
constexpr const char* kCondensedFiles[4] = {"DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf",
                                            "DejaVuSansCondensed-Oblique.ttf", "DejaVuSansCondensed-BoldOblique.ttf"};
constexpr const char* kMonoFiles[4] = {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
                                       "DejaVuSansMono-BoldOblique.ttf"};
constexpr const char* kSerifFiles[4] = {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf",
                                        "DejaVuSerif-BoldItalic.ttf"};

// The catalogue: what a face name maps to.
constexpr Family kFamilies[] = {
    {u"Arial", kSansFiles, false, VARIABLE_PITCH | FF_SWISS},
    {u"Courier New", kMonoFiles, false, FIXED_PITCH | FF_MODERN},
    {u"DejaVu Sans", kSansFiles, false, VARIABLE_PITCH | FF_SWISS},
    {u"DejaVu Sans Condensed", kCondensedFiles, false, VARIABLE_PITCH | FF_SWISS},
    {u"DejaVu Sans Mono", kMonoFiles, false, FIXED_PITCH | FF_MODERN},
    {u"DejaVu Serif", kSerifFiles, false, VARIABLE_PITCH | FF_ROMAN},
    {u"MS Sans Serif", kCondensedFiles, true, VARIABLE_PITCH | FF_SWISS},
    {u"MS Shell Dlg", kCondensedFiles, false, VARIABLE_PITCH | FF_SWISS},
    {u"MS Shell Dlg 2", kCondensedFiles, false, VARIABLE_PITCH | FF_SWISS},
    {u"MS UI Gothic", kCondensedFiles, false, VARIABLE_PITCH | FF_SWISS},
    {u"Segoe UI", kCondensedFiles, false, VARIABLE_PITCH | FF_SWISS},
    {u"System", kCondensedFiles, true, VARIABLE_PITCH | FF_SWISS},
    {u"Tahoma", kCondensedFiles, false, VARIABLE_PITCH | FF_SWISS},
    {u"Terminal", kMonoFiles, true, FIXED_PITCH | FF_MODERN},
    {u"Times New Roman", kSerifFiles, false, VARIABLE_PITCH | FF_ROMAN},
};

std::u16string FaceName(const LOGFONTW& lf) {
  return std::u16string(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + 32, u'\0'));
}

const Family* ListedFamily(const std::u16string& face) {
  for (const Family& f : kFamilies)
    if (EqualsNoCase(face, f.name)) return &f;
  return nullptr;
}

const Family& FamilyOf(const LOGFONTW& lf) {
  std::u16string face = FaceName(lf);
  if (const Family* f = ListedFamily(face)) return *f;
  if (face.empty()) return kFamilies[7];  // MS Shell Dlg
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN) return kFamilies[1];
  if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return kFamilies[14];
  return kFamilies[2];
}

struct Glyph {
  LONG advance = 0;
  LONG advanceX = 0, advanceY = 0;  // turned glyphs: the advance vector in 1/64 pixel, y up
  LONG left = 0, top = 0;
  LONG width = 0, rows = 0;
  std::vector<BYTE> coverage;
};

// Faces are made and freed under one lock (FreeType's library is shared);
// a face freed while the cache is cleared takes it again.
std::recursive_mutex& FontLock() {
  static std::recursive_mutex mu;
  return mu;
}

// Made on first use; one that could not be made (FreeType missing, or no
// descriptor or memory to load it) is tried again by the next use.
FT_Library Library() {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  static FT_Library lib = nullptr;
  if (!lib && vlmft::Init_FreeType(&lib) != 0) lib = nullptr;
  return lib;
}

// Opens a face of a font file; on failure `shortage` says whether the
// process lacked descriptors or memory for it (else the file is missing or
// no font).
FT_Face OpenFace(const std::string& file, LONG index, DWORD* shortage) {
  FT_Face face = nullptr;
  FT_Library library = Library();
  const FT_Error error = library ? vlmft::New_Face(library, file.c_str(), index, &face) : FT_Err_Cannot_Open_Resource;
  *shortage = error ? VlmFaceShortage(file.c_str(), error) : ERROR_SUCCESS;
  return error ? nullptr : face;
}

}  // namespace

FT_Matrix Rotation(LONG tenths);

constexpr const char* kLinkedFontFile = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

struct FontFace {
  FT_Face face = nullptr;  // null when the file is missing: fixed fallback metrics
  std::string file;
  LONG index = 0;  // the face inside a collection
  BYTE charSet = ANSI_CHARSET;
  bool symbol = false;
  LONG em = 12;
  LONG fullEm = 12;  // the em asked for, before drawing's limit
  LONG ascent = 10, descent = 3;
  bool raster = false;
  bool bold = false, italic = false, underline = false, strike = false;
  std::u16string name;
  BYTE pitchAndFamily = 0;
  std::unordered_map<char32_t, Glyph> glyphs;
  std::vector<BYTE> image;  // the file, once GetFontData asked for it
  // The escapement in tenths of a degree, counter-clockwise: text runs along
  // it and its glyphs are drawn turned by it.
  LONG escapement = 0;
  std::unordered_map<char32_t, Glyph> turned;
  // Its file could not be opened for want of descriptors or memory: such a
  // face is not kept, and text calls with it fail with this error rather
  // than measure with the fallback metrics of a missing file.
  DWORD shortage = ERROR_SUCCESS;

  FontFace() = default;
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace() {
    std::lock_guard<std::recursive_mutex> lock(FontLock());
    if (face) vlmft::Done_Face(face);
    if (linked) vlmft::Done_Face(linked);
    if (linkedFull) vlmft::Done_Face(linkedFull);
    if (full) vlmft::Done_Face(full);
  }

  // The face at the em asked for, for outlines and measures of fonts larger
  // than drawing renders.
  FT_Face full = nullptr;
  FT_Face Full() {
    if (!face || fullEm == em) return face;
    if (!full) {
      full = OpenFace(file, index, &shortage);
      if (full && vlmft::Set_Pixel_Sizes(full, 0, FT_UInt(fullEm)) != 0) {
        vlmft::Done_Face(full);
        full = nullptr;
      }
    }
    return full ? full : face;
  }

  // The glyph of a character of this font (glyph 0 when it has none).
  FT_UInt GlyphOf(FT_Face in, UINT c) const {
    if (symbol) {
      const char16_t u = c <= 0xFFFF ? VlmSymbolToUnicode(WCHAR(c)) : 0;
      return u ? vlmft::Get_Char_Index(in, u) : 0;
    }
    return vlmft::Get_Char_Index(in, c);
  }

  // Characters the face lacks (Japanese text in a Western dialog font) come
  // from the Japanese face at the same size, as Windows links its fonts.
  FT_Face linked = nullptr;
  bool linkTried = false;
  FT_Face Linked() {
    if (!linkTried) {
      linkTried = true;
      if (Library() && vlmft::New_Face(Library(), kLinkedFontFile, 0, &linked) == 0)
        vlmft::Set_Pixel_Sizes(linked, 0, FT_UInt(em));
      else
        linked = nullptr;
    }
    return linked ? linked : face;
  }

  // The linked face at the em asked for, for the measures of fonts larger
  // than drawing renders.
  FT_Face linkedFull = nullptr;
  bool linkedFullTried = false;
  FT_Face LinkedFull() {
    if (!face || fullEm == em) return Linked();
    if (!linkedFullTried) {
      linkedFullTried = true;
      if (Library() && vlmft::New_Face(Library(), kLinkedFontFile, 0, &linkedFull) == 0) {
        if (vlmft::Set_Pixel_Sizes(linkedFull, 0, FT_UInt(fullEm)) != 0) {
          vlmft::Done_Face(linkedFull);
          linkedFull = nullptr;
        }
      } else {
        linkedFull = nullptr;
      }
    }
    return linkedFull ? linkedFull : Full();
  }

  // Renders a character into `g` (turned by `turn` when given); false when
  // the face cannot. A symbol face draws the character its code stands for.
  bool Render(char32_t c, const FT_Matrix* turn, Glyph* g) {
    const char16_t meant = symbol && c <= 0xFFFF ? VlmSymbolToUnicode(WCHAR(c)) : 0;
    const char32_t shown = meant ? char32_t(meant) : c;
    FT_Face from = face && shown >= 0x80 && vlmft::Get_Char_Index(face, shown) == 0 ? Linked() : face;
    if (!from) return false;
    FT_Matrix m = turn ? *turn : FT_Matrix{0x10000, 0, 0, 0x10000};
    if (turn) vlmft::Set_Transform(from, &m, nullptr);
    const FT_Int32 load = FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL | (turn ? FT_LOAD_NO_BITMAP : 0);
    const bool ok = vlmft::Load_Char(from, shown, load) == 0;
    if (turn) vlmft::Set_Transform(from, nullptr, nullptr);
    if (!ok) return false;
    FT_GlyphSlot s = from->glyph;
    g->advance = LONG((s->advance.x + 32) >> 6);
    g->advanceX = LONG(s->advance.x);
    g->advanceY = LONG(s->advance.y);
    g->left = s->bitmap_left;
    g->top = s->bitmap_top;
    g->width = LONG(s->bitmap.width);
    g->rows = LONG(s->bitmap.rows);
    g->coverage.resize(size_t(g->width) * size_t(g->rows));
    for (LONG y = 0; y < g->rows; ++y) {
      const BYTE* row = s->bitmap.buffer + ptrdiff_t(y) * s->bitmap.pitch;
      std::memcpy(g->coverage.data() + size_t(y) * size_t(g->width), row, size_t(g->width));
    }
    return true;
  }

  const Glyph& Get(char32_t c) {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    if (!Render(c, nullptr, &g)) g.advance = (em * 55 + 50) / 100;
    return glyphs.emplace(c, std::move(g)).first->second;
  }

  // A glyph turned by the escapement: its coverage as FreeType renders the
  // turned outline, its advance a vector in 1/64 pixel (y up).
  const Glyph& GetTurned(char32_t c) {
    auto it = turned.find(c);
    if (it != turned.end()) return it->second;
    Glyph g;
    const FT_Matrix turn = Rotation(escapement);
    Render(c, &turn, &g);
    return turned.emplace(c, std::move(g)).first->second;
  }
};

// A counter-clockwise turn by tenths of a degree, in FreeType's y-up space.
FT_Matrix Rotation(LONG tenths) {
  const double a = double(tenths % 3600) * M_PI / 1800.0;
  const FT_Fixed c = FT_Fixed(std::lround(std::cos(a) * 65536.0)), s = FT_Fixed(std::lround(std::sin(a) * 65536.0));
  return FT_Matrix{c, -s, s, c};
}

std::shared_ptr<FontFace> ResolveFont(const LOGFONTW& lf) {
  static std::map<std::string, std::shared_ptr<FontFace>> cache;
  const std::u16string asked = FaceName(lf);
  const bool bold = lf.lfWeight >= 600;
  // A face the display list does not name may be one of the engine's.
  VlmFace engine;
  const bool fromEngine = !ListedFamily(asked) && VlmFaceOf(reinterpret_cast<const WCHAR*>(asked.c_str()), bold,
                                                            lf.lfItalic != 0, &engine);
  const Family& fam = FamilyOf(lf);
  const std::string file = fromEngine ? std::string(engine.path)
                                      : std::string(kFontFolder) + fam.files[(bold ? 1 : 0) + (lf.lfItalic ? 2 : 0)];
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  // The em size in pixels: a negative height is the character height, a
  // positive one the cell height, 0 the default of 12.
  LONG height = lf.lfHeight == 0 ? -12 : lf.lfHeight;
  const std::u16string name = fromEngine ? engine.family : std::u16string(fam.name);
  std::string key = file + "|" + std::to_string(fromEngine ? engine.index : 0) + "|" + std::to_string(height) + "|" +
                    std::to_string(lf.lfItalic) + std::to_string(lf.lfUnderline) + std::to_string(lf.lfStrikeOut) +
                    (fam.raster && !fromEngine ? "r" : "t") + ToUtf8(name) + "|" + std::to_string(lf.lfEscapement % 3600);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  // Faces in use stay alive through their holders; the cache only forgets them.
  if (cache.size() >= kCachedFaces) cache.clear();
  auto f = std::make_shared<FontFace>();
  f->raster = fromEngine ? false : fam.raster;
  f->bold = bold;
  f->italic = lf.lfItalic != 0;
  f->underline = lf.lfUnderline != 0;
  f->strike = lf.lfStrikeOut != 0;
  f->name = name;
  f->file = file;
  f->index = fromEngine ? engine.index : 0;
  f->charSet = fromEngine ? engine.charSet : BYTE(ANSI_CHARSET);
  f->symbol = fromEngine && engine.symbol;
  f->pitchAndFamily = fam.pitchAndFamily;
  f->escapement = lf.lfEscapement % 3600;
  FT_Face face = OpenFace(file, f->index, &f->shortage);
  if (face) {
    if (fromEngine) f->pitchAndFamily = FT_IS_FIXED_WIDTH(face) ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
    LONG em = -height;
    if (height > 0) {
      double cell = double(face->ascender - face->descender) / face->units_per_EM;
      em = LONG(std::lround(height / cell));
    }
    f->fullEm = std::clamp<LONG>(em, 1, kLargestFullEm);
    em = std::clamp<LONG>(em, 1, kLargestEm);
    vlmft::Set_Pixel_Sizes(face, 0, FT_UInt(em));
    f->face = face;
    f->em = em;
    f->ascent = LONG((face->size->metrics.ascender + 63) >> 6);
    f->descent = LONG((-face->size->metrics.descender + 63) >> 6);
    // The face at the em asked for is opened now, so that a shortage fails
    // the font here rather than change its measures later.
    f->Full();
  } else {
    f->em = std::clamp<LONG>(height < 0 ? -height : height * 4 / 5, 1, kLargestEm);
    f->fullEm = f->em;
    f->ascent = (f->em * 93 + 50) / 100;
    f->descent = (f->em * 24 + 50) / 100;
  }
  if (!f->shortage) cache.emplace(key, f);
  return f;
}

// Whether a text call fails for the face: see FontFace::shortage.
bool Unopened(const FontFace& f) {
  if (!f.shortage) return false;
  SetLastError(f.shortage);
  return true;
}

// A character's widths at the em asked for, from the unrendered glyph.
ABC FullWidths(FontFace& f, UINT c) {
  FT_Face face = f.Full();
  FT_UInt g = f.GlyphOf(face, c);
  // A character the face lacks is measured in the linked face it is drawn
  // from, as at the sizes drawing renders.
  if (g == 0 && c >= 0x80 && !f.symbol) {
    face = f.LinkedFull();
    g = vlmft::Get_Char_Index(face, c);
  }
  if (vlmft::Load_Glyph(face, g, FT_LOAD_DEFAULT) != 0) return ABC{0, 0, 0};
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  const LONG a = LONG(m.horiBearingX >> 6), b = LONG((m.width + 63) >> 6),
             advance = LONG((face->glyph->advance.x + 32) >> 6);
  return ABC{a, UINT(b), advance - a - b};
}

void Metrics(const FontFace& f, TEXTMETRICW* tm) {
  *tm = TEXTMETRICW{};
  FontFace& m = const_cast<FontFace&>(f);
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  tm->tmAscent = f.ascent;
  tm->tmDescent = f.descent;
  tm->tmHeight = f.ascent + f.descent;
  tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - f.em);
  tm->tmExternalLeading = 0;
  tm->tmAveCharWidth = m.Get(U'x').advance;
  tm->tmMaxCharWidth = f.face ? LONG((f.face->size->metrics.max_advance + 63) >> 6) : f.em;
  if (f.face && f.fullEm != f.em) {
    // A font larger than drawing renders is measured at its own size.
    FT_Face full = m.Full();
    tm->tmAscent = LONG((full->size->metrics.ascender + 63) >> 6);
    tm->tmDescent = LONG((-full->size->metrics.descender + 63) >> 6);
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - f.fullEm);
    const ABC x = FullWidths(m, U'x');
    tm->tmAveCharWidth = x.abcA + LONG(x.abcB) + x.abcC;
    tm->tmMaxCharWidth = LONG((full->size->metrics.max_advance + 63) >> 6);
  }
  tm->tmWeight = f.bold ? FW_BOLD : FW_NORMAL;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f.italic;
  tm->tmUnderlined = f.underline;
  tm->tmStruckOut = f.strike;
  // Windows' pitch bit is set for variable pitch; TrueType faces carry 0x04.
  tm->tmPitchAndFamily = BYTE((f.pitchAndFamily & 0xF0) | ((f.pitchAndFamily & 3) == VARIABLE_PITCH ? 1 : 0) |
                              (f.raster ? 0 : 0x04));
  tm->tmCharSet = f.charSet;
}

LONG TextWidth(FontFace& f, const char16_t* text, size_t n) {
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  LONG w = 0;
  for (size_t i = 0; i < n; ++i) w += f.Get(text[i]).advance;
  return w;
}

namespace {

// One pixel of a glyph: the text colour mixed in by the glyph's coverage (a
// 1-bit target takes it where the coverage is at least half).
void BlendCoverage(const Bits& bits, LONG px, LONG py, int a, COLORREF col) {
  if (a == 0) return;
  if (bits.bpp == 1) {
    if (a >= 128) WritePixel(bits, px, py, ColourToPixel(col, 1));
    return;
  }
  const int tr = col & 0xFF, tg = (col >> 8) & 0xFF, tb = (col >> 16) & 0xFF;
  const ULONG d = ReadPixel(bits, px, py);
  const int db = d & 0xFF, dg = (d >> 8) & 0xFF, dr = (d >> 16) & 0xFF;
  auto mix = [a](int dv, int tv) { return (dv * (255 - a) + tv * a + 127) / 255; };
  WritePixel(bits, px, py, ULONG(mix(db, tb)) | ULONG(mix(dg, tg)) << 8 | ULONG(mix(dr, tr)) << 16);
}

// The pixels text is drawn into and the part of them the clip leaves.
bool GlyphTarget(const DeviceContext& dc, const RECT& clip, Bits* bits, RECT* c) {
  if (!TargetBits(dc, bits)) return false;
  *c = RECT{std::max<LONG>(clip.left, 0), std::max<LONG>(clip.top, 0), std::min(clip.right, bits->cx),
            std::min(clip.bottom, bits->cy)};
  return c->left < c->right && c->top < c->bottom;
}

// A glyph whose origin is at device (x, baseline), cut to `c`.
void PutGlyph(const Bits& bits, const RECT& c, const Glyph& g, LONG x, LONG baseline, COLORREF col) {
  for (LONG gy = 0; gy < g.rows; ++gy) {
    const LONG py = baseline - g.top + gy;
    if (py < c.top || py >= c.bottom) continue;
    for (LONG gx = 0; gx < g.width; ++gx) {
      const LONG px = x + g.left + gx;
      if (px < c.left || px >= c.right) continue;
      BlendCoverage(bits, px, py, g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)], col);
    }
  }
}

}  // namespace

void DrawGlyphs(const DeviceContext& dc, FontFace& f, LONG x, LONG y, const char16_t* text, size_t n, const RECT& clip) {
  Bits bits;
  RECT c;
  if (!GlyphTarget(dc, clip, &bits, &c)) return;
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  const COLORREF col = dc.s.text;
  LONG pen = x;
  const LONG baseline = y + f.ascent;
  for (size_t i = 0; i < n; ++i) {
    const Glyph& g = f.Get(text[i]);
    PutGlyph(bits, c, g, pen, baseline, col);
    pen += g.advance;
  }
  if (f.underline || f.strike) {
    LONG ly = f.underline ? baseline + 1 : baseline - f.ascent / 3;
    for (LONG px = std::max(x, c.left); px < std::min(pen, c.right); ++px)
      if (ly >= c.top && ly < c.bottom) WritePixel(bits, px, ly, ColourToPixel(col, bits.bpp));
  }
}

namespace {

// The DC's font at its size in device pixels: a mapped DC scales the height
// and width it was made with.
std::shared_ptr<FontFace> FaceOfDC(const DeviceContext& dc) {
  LOGFONTW lf{};
  if (!LogFontOf(dc.s.font, &lf)) LogFontOf(GetStockObject(SYSTEM_FONT), &lf);
  if (lf.lfHeight != 0) {
    const LONG h = std::max<LONG>(LengthToDeviceY(dc, std::labs(lf.lfHeight)), 1);
    lf.lfHeight = lf.lfHeight < 0 ? -h : h;
  }
  if (lf.lfWidth != 0) lf.lfWidth = std::max<LONG>(LengthToDeviceX(dc, std::labs(lf.lfWidth)), 1);
  return ResolveFont(lf);
}

POINT DeviceOf(const DeviceContext& dc, LONG x, LONG y) { return LogicalToDevice(dc, x, y); }

bool Turned(const FontFace& f) { return f.escapement != 0 && f.face && !f.raster; }

// Text along the font's escapement from the baseline origin (x, y) in 1/64
// device pixel; each glyph is the turned rendering of its outline.
void DrawTurnedGlyphs(const DeviceContext& dc, FontFace& f, int64_t x, int64_t y, const char16_t* text, size_t n,
                      const RECT& clip) {
  Bits bits;
  RECT c;
  if (!GlyphTarget(dc, clip, &bits, &c)) return;
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  const COLORREF col = dc.s.text;
  for (size_t i = 0; i < n; ++i) {
    const Glyph& g = f.GetTurned(text[i]);
    const LONG ox = LONG((x + 32) >> 6), oy = LONG((y + 32) >> 6);
    PutGlyph(bits, c, g, ox, oy, col);
    x += g.advanceX;
    y -= g.advanceY;  // device y grows downwards
  }
}

// One line of text at logical (x, y) with the DC's alignment, background and clip.
void TextLine(DeviceContext& dc, FontFace& f, LONG x, LONG y, const char16_t* text, size_t n, const RECT* clipTo,
              bool opaqueRect) {
  LONG w = TextWidth(f, text, n);
  POINT p = DeviceOf(dc, x, y);
  UINT hAlign = dc.s.align & 6, vAlign = dc.s.align & 24;
  if (Turned(f)) {
    // The reference point is the aligned corner of the text's own box, which
    // turns with it: move along the baseline (cos, -sin) and across it
    // (sin, cos) to the baseline's start. The background is left as it is.
    const double a = double(f.escapement) * M_PI / 1800.0, cs = std::cos(a), sn = std::sin(a);
    const double along = hAlign == TA_RIGHT ? -w : hAlign == TA_CENTER ? -w / 2.0 : 0.0;
    const double across = vAlign == TA_BASELINE ? 0.0 : vAlign == TA_BOTTOM ? -double(f.descent) : double(f.ascent);
    const double bx = p.x + along * cs + across * sn, by = p.y - along * sn + across * cs;
    RECT clip = dc.s.clip;
    if (clipTo) {
      POINT a0 = DeviceOf(dc, clipTo->left, clipTo->top), b0 = DeviceOf(dc, clipTo->right, clipTo->bottom);
      clip = RECT{std::max(clip.left, std::min(a0.x, b0.x)), std::max(clip.top, std::min(a0.y, b0.y)),
                  std::min(clip.right, std::max(a0.x, b0.x)), std::min(clip.bottom, std::max(a0.y, b0.y))};
    }
    DrawTurnedGlyphs(dc, f, std::llround(bx * 64.0), std::llround(by * 64.0), text, n, clip);
    return;
  }
  if (hAlign == TA_RIGHT) p.x -= w;
  else if (hAlign == TA_CENTER) p.x -= w / 2;
  if (vAlign == TA_BOTTOM) p.y -= f.ascent + f.descent;
  else if (vAlign == TA_BASELINE) p.y -= f.ascent;
  RECT clip = dc.s.clip;
  if (clipTo) {
    POINT a = DeviceOf(dc, clipTo->left, clipTo->top), b = DeviceOf(dc, clipTo->right, clipTo->bottom);
    clip = RECT{std::max(clip.left, a.x), std::max(clip.top, a.y), std::min(clip.right, b.x), std::min(clip.bottom, b.y)};
  }
  if (dc.s.bkMode == OPAQUE && !opaqueRect) {
    Bits bits;
    if (TargetBits(dc, &bits)) {
      RECT bg{std::max(p.x, clip.left), std::max(p.y, clip.top), std::min(p.x + w, clip.right),
              std::min(p.y + f.ascent + f.descent, clip.bottom)};
      bg = RECT{std::max<LONG>(bg.left, 0), std::max<LONG>(bg.top, 0), std::min(bg.right, bits.cx), std::min(bg.bottom, bits.cy)};
      ULONG v = ColourToPixel(dc.s.bk, bits.bpp);
      for (LONG yy = bg.top; yy < bg.bottom; ++yy)
        for (LONG xx = bg.left; xx < bg.right; ++xx) WritePixel(bits, xx, yy, v);
    }
  }
  DrawGlyphs(dc, f, p.x, p.y, text, n, clip);
}

struct Line {
  std::u16string text;
  int underline = -1;  // index of the character a prefix marks
};

// Breaks text into lines as DrawTextW's flags ask.
std::vector<Line> Layout(FontFace& f, const std::u16string& in, UINT format, LONG width) {
  std::u16string text;
  std::vector<int> marks;
  int mark = -1;
  for (size_t i = 0; i < in.size(); ++i) {
    char16_t ch = in[i];
    if (!(format & DT_NOPREFIX) && ch == u'&') {
      if (i + 1 < in.size() && in[i + 1] == u'&') {
        text.push_back(u'&');
        ++i;
      } else {
        mark = int(text.size());
      }
      continue;
    }
    if (ch == u'\t' && (format & DT_EXPANDTABS)) {
      text.append(8, u' ');
      continue;
    }
    text.push_back(ch);
  }
  std::vector<Line> lines;
  std::vector<std::u16string> paragraphs;
  if (format & DT_SINGLELINE) {
    std::u16string one;
    for (char16_t ch : text) one.push_back(ch == u'\r' || ch == u'\n' ? u' ' : ch);
    paragraphs.push_back(one);
  } else {
    std::u16string cur;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r') {
        if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        paragraphs.push_back(cur);
        cur.clear();
      } else if (text[i] == u'\n') {
        paragraphs.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(text[i]);
      }
    }
    paragraphs.push_back(cur);
  }
  for (const std::u16string& p : paragraphs) {
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE) || width <= 0) {
      lines.push_back(Line{p, -1});
      continue;
    }
    // Words go on a line while they fit; a word too long for any line stays whole.
    std::u16string line;
    size_t at = 0;
    bool any = false;
    while (at <= p.size()) {
      size_t next = p.find(u' ', at);
      if (next == std::u16string::npos) next = p.size();
      std::u16string word = p.substr(at, next - at);
      std::u16string candidate = any ? line + u" " + word : word;
      if (!any || TextWidth(f, candidate.data(), candidate.size()) <= width) {
        line = candidate;
      } else {
        lines.push_back(Line{line, -1});
        line = word;
      }
      any = true;
      at = next + 1;
    }
    lines.push_back(Line{line, -1});
  }
  // Where the prefix mark falls (first line that holds the index).
  if (mark >= 0) {
    int offset = 0;
    for (Line& l : lines) {
      if (mark < offset + int(l.text.size())) {
        l.underline = mark - offset;
        break;
      }
      offset += int(l.text.size()) + 1;
    }
  }
  return lines;
}

}  // namespace

// The face and em height of a printer DC's text for a logical font: the
// engine's face when its table holds the name, else the engine's form of the
// DejaVu face the display draws the name with.
bool PrinterFontOf(const LOGFONTW& lf, std::u16string* face, LONG* em) {
  auto f = ResolveFont(lf);
  if (Unopened(*f)) return false;
  *em = f->fullEm;
  const std::u16string asked = FaceName(lf);
  char path[1024];
  if (!asked.empty() && VlmFindFontFile(reinterpret_cast<const WCHAR*>(asked.c_str()), lf.lfWeight >= 600,
                                        lf.lfItalic != 0, path, sizeof path)) {
    *face = asked;
    return true;
  }
  static constexpr std::pair<const char*, const char16_t*> kFiles[] = {
      {"DejaVuSansMono", u"DejaVu Sans Mono"}, {"DejaVuSansCondensed", u"DejaVu Sans Condensed"},
      {"DejaVuSerif", u"DejaVu Serif"}};
  *face = u"DejaVu Sans";
  const std::string file = f->file.substr(f->file.find_last_of('/') + 1);
  for (const auto& [stem, name] : kFiles)
    if (file.rfind(stem, 0) == 0 &&
        VlmFindFontFile(reinterpret_cast<const WCHAR*>(name), FALSE, FALSE, path, sizeof path)) {
      *face = name;
      break;
    }
  return true;
}

}  // namespace vlmplat::gdi

using namespace vlmplat;
using namespace vlmplat::gdi;

BOOL GetTextMetricsW(HDC h, LPTEXTMETRICW metrics) {
  if (IsPrinterDC(h)) return PrinterTextMetrics(h, metrics);
  auto dc = FindDC(h);
  if (!dc || !metrics) return FALSE;
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return FALSE;
  Metrics(*f, metrics);
  if (dc->s.mapMode != MM_TEXT) {
    for (LONG* v : {&metrics->tmHeight, &metrics->tmAscent, &metrics->tmDescent, &metrics->tmInternalLeading,
                    &metrics->tmExternalLeading})
      *v = LengthToLogicalY(*dc, *v);
    for (LONG* v : {&metrics->tmAveCharWidth, &metrics->tmMaxCharWidth, &metrics->tmOverhang})
      *v = LengthToLogicalX(*dc, *v);
  }
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC h, LPCWSTR text, int count, SIZE* size) {
  if (IsPrinterDC(h)) return PrinterTextExtent(h, text, count, size);
  auto dc = FindDC(h);
  if (!dc || !size || count < 0 || (text == nullptr && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return FALSE;
  if (f->face && f->fullEm != f->em) {
    // A font larger than drawing renders is measured at its own size, as
    // its metrics and glyph outlines are.
    std::lock_guard<std::recursive_mutex> lock(FontLock());
    LONG width = 0;
    for (int i = 0; i < count; ++i) {
      const ABC w = FullWidths(*f, text[i]);
      width += w.abcA + LONG(w.abcB) + w.abcC;
    }
    FT_Face full = f->Full();
    size->cx = LengthToLogicalX(*dc, width);
    size->cy = LengthToLogicalY(*dc, LONG((full->size->metrics.ascender + 63) >> 6) +
                                         LONG((-full->size->metrics.descender + 63) >> 6));
    return TRUE;
  }
  size->cx = LengthToLogicalX(*dc, TextWidth(*f, text, size_t(count)));
  size->cy = LengthToLogicalY(*dc, f->ascent + f->descent);
  return TRUE;
}

BOOL GetCharABCWidthsW(HDC h, UINT first, UINT last, ABC* widths) {
  auto dc = FindDC(h);
  if (!dc || !widths || last < first) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return FALSE;
  if (f->raster) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  for (UINT c = first; c <= last; ++c) {
    if (f->face && f->fullEm != f->em) {
      widths[c - first] = FullWidths(*f, c);
      continue;
    }
    const auto& g = f->Get(char32_t(c));
    widths[c - first] = ABC{g.left, UINT(g.width), g.advance - g.left - g.width};
  }
  return TRUE;
}

BOOL GetCharWidth32W(HDC h, UINT first, UINT last, LPINT widths) {
  auto dc = FindDC(h);
  if (!dc || !widths || last < first) return FALSE;
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  for (UINT c = first; c <= last; ++c) widths[c - first] = f->Get(char32_t(c)).advance;
  return TRUE;
}

int GetTextFaceW(HDC h, int size, LPWSTR face) {
  auto dc = FindDC(h);
  if (!dc) return 0;
  LOGFONTW lf{};
  LogFontOf(dc->s.font, &lf);
  std::u16string name(lf.lfFaceName, std::find(lf.lfFaceName, lf.lfFaceName + 32, u'\0'));
  if (face == nullptr) return int(name.size()) + 1;
  if (size <= 0) return 0;
  size_t n = std::min<size_t>(name.size(), size_t(size) - 1);
  std::copy(name.begin(), name.begin() + n, face);
  face[n] = 0;
  return int(n) + 1;
}

int EnumFontFamiliesExW(HDC h, LOGFONTW* font, FONTENUMPROCW proc, LPARAM lParam, DWORD) {
  if (!FindDC(h) || font == nullptr || proc == nullptr) return 0;
  const std::u16string want = FaceName(*font);
  // The display list first, then the engine's faces it does not name.
  std::vector<std::u16string> names;
  for (const Family& fam : kFamilies) names.push_back(fam.name);
  for (const char16_t* name : {u"Liberation Sans", u"Liberation Sans Narrow", u"Liberation Serif", u"Liberation Mono",
                               u"Arial Narrow", u"Helvetica", u"IPAGothic", u"IPAPGothic", u"MS Gothic", u"MS PGothic",
                               u"WenQuanYi Micro Hei", u"WenQuanYi Micro Hei Mono", u"Symbol",
                               // the vertical forms of the Japanese faces, as families of their own
                               u"@IPAGothic", u"@IPAPGothic", u"@MS Gothic", u"@MS PGothic"})
    names.push_back(name);
  int result = 1;
  for (const std::u16string& name : names) {
    if (!want.empty() && !EqualsNoCase(want, name)) continue;
    ENUMLOGFONTEXW elf{};
    for (size_t i = 0; i < name.size() && i < 31; ++i) elf.elfLogFont.lfFaceName[i] = name[i];
    for (size_t i = 0; i < name.size() && i < 63; ++i) elf.elfFullName[i] = name[i];
    const char16_t* style = u"Regular";
    for (int i = 0; style[i]; ++i) elf.elfStyle[i] = style[i];
    elf.elfLogFont.lfHeight = -12;
    elf.elfLogFont.lfWeight = FW_NORMAL;
    std::shared_ptr<FontFace> face = ResolveFont(elf.elfLogFont);
    if (!ListedFamily(name) && !face->face) continue;  // an engine face whose file is missing
    if (font->lfCharSet != DEFAULT_CHARSET && font->lfCharSet != face->charSet) continue;
    elf.elfLogFont.lfCharSet = face->charSet;
    elf.elfLogFont.lfPitchAndFamily = face->pitchAndFamily;
    NEWTEXTMETRICEXW tm{};
    Metrics(*face, &tm.ntmTm);
    tm.ntmTm.ntmSizeEM = face->face ? face->face->units_per_EM : 2048;
    tm.ntmTm.ntmCellHeight = UINT(tm.ntmTm.tmHeight);
    tm.ntmTm.ntmAvgWidth = UINT(tm.ntmTm.tmAveCharWidth);
    result = proc(&elf.elfLogFont, &tm.ntmTm, face->raster ? RASTER_FONTTYPE : TRUETYPE_FONTTYPE, lParam);
    if (result == 0) break;
  }
  return result;
}

namespace {

FIXED ToFixed(FT_Pos v26_6) {
  const LONG v = LONG(v26_6) << 10;  // 16.16
  return FIXED{WORD(v & 0xFFFF), SHORT(v >> 16)};
}
FT_Fixed FromFixed(const FIXED& f) { return FT_Fixed(LONG(f.value) * 65536 + f.fract); }

// The native outline of GGO_NATIVE: each contour a polygon header and its
// line and quadratic-spline records, ending at the contour's start.
std::vector<BYTE> NativeOutline(const FT_Outline& o) {
  std::vector<BYTE> out;
  auto put = [&](const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    out.insert(out.end(), b, b + n);
  };
  auto pfx = [](const FT_Vector& v) { return POINTFX{ToFixed(v.x), ToFixed(v.y)}; };
  LONG first = 0;
  for (LONG c = 0; c < o.n_contours; ++c) {
    const LONG last = o.contours[c];
    const LONG n = last - first + 1;
    if (n <= 0) continue;
    auto pt = [&](LONG i) { return o.points[first + ((i % n) + n) % n]; };
    auto on = [&](LONG i) { return (FT_CURVE_TAG(o.tags[first + ((i % n) + n) % n]) == FT_CURVE_TAG_ON); };
    // Start at an on-curve point, or between two off-curve ones.
    LONG s = 0;
    while (s < n && !on(s)) ++s;
    const bool allOff = s == n;
    const FT_Vector start =
        allOff ? FT_Vector{(pt(n - 1).x + pt(0).x) / 2, (pt(n - 1).y + pt(0).y) / 2} : pt(s);
    if (allOff) s = 0;
    const size_t header = out.size();
    TTPOLYGONHEADER h{0, TT_POLYGON_TYPE, pfx(start)};
    put(&h, sizeof h);
    std::vector<POINTFX> run;
    WORD type = 0;
    auto flush = [&]() {
      if (!run.empty()) {
        const WORD head[2] = {type, WORD(run.size())};
        put(head, sizeof head);
        put(run.data(), run.size() * sizeof(POINTFX));
        run.clear();
      }
      type = 0;
    };
    // Every point after the start, then the start again to close.
    for (LONG k = allOff ? 0 : 1; k <= n; ++k) {
      const bool closing = k == n;
      const FT_Vector p = closing ? start : pt(s + k);
      if (closing || on(s + k)) {
        if (type == TT_PRIM_QSPLINE) {
          run.push_back(pfx(p));  // a spline ends on the curve
          flush();
          continue;
        }
        type = TT_PRIM_LINE;
        run.push_back(pfx(p));
      } else {
        if (type == TT_PRIM_LINE) flush();
        type = TT_PRIM_QSPLINE;
        run.push_back(pfx(p));
      }
    }
    flush();
    const DWORD cb = DWORD(out.size() - header);
    std::memcpy(out.data() + header, &cb, sizeof cb);
    first = last + 1;
  }
  return out;
}

}  // namespace

DWORD GetGlyphOutlineW(HDC h, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD size, PVOID buffer,
                       const MAT2* transform) {
  auto dc = FindDC(h);
  if (!dc || !transform || !metrics) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return GDI_ERROR;
  const UINT kind = format & ~UINT(GGO_GLYPH_INDEX | GGO_UNHINTED);
  if (f->raster || !f->face || (kind != GGO_METRICS && kind != GGO_BITMAP && kind != GGO_NATIVE)) {
    SetLastError(f->raster || !f->face ? ERROR_INVALID_FUNCTION : ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  FT_Face face = f->Full();
  const FT_UInt glyph = (format & GGO_GLYPH_INDEX) ? character : f->GlyphOf(face, character);
  FT_Matrix m{FromFixed(transform->eM11), FromFixed(transform->eM21), FromFixed(transform->eM12),
              FromFixed(transform->eM22)};
  // The glyph is turned by the font's escapement first, then by the matrix
  // the caller gives.
  if (Turned(*f)) {
    FT_Matrix turn = Rotation(f->escapement);
    vlmft::Matrix_Multiply(&m, &turn);
    m = turn;
  }
  vlmft::Set_Transform(face, &m, nullptr);
  const FT_Int32 load = (format & GGO_UNHINTED) ? FT_LOAD_NO_HINTING : FT_LOAD_DEFAULT;
  const FT_Error error = glyph < FT_UInt(face->num_glyphs) ? vlmft::Load_Glyph(face, glyph, load | FT_LOAD_NO_BITMAP) : 1;
  vlmft::Set_Transform(face, nullptr, nullptr);
  if (error != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  FT_GlyphSlot slot = face->glyph;
  FT_BBox box;
  vlmft::Outline_Get_CBox(&slot->outline, &box);
  const bool blank = slot->outline.n_points == 0;
  *metrics = GLYPHMETRICS{};
  metrics->gmBlackBoxX = blank ? 1 : UINT((((box.xMax + 63) & ~63) - (box.xMin & ~63)) >> 6);
  metrics->gmBlackBoxY = blank ? 1 : UINT((((box.yMax + 63) & ~63) - (box.yMin & ~63)) >> 6);
  metrics->gmptGlyphOrigin = blank ? POINT{0, 0} : POINT{LONG(box.xMin >> 6), LONG((box.yMax + 63) >> 6)};
  metrics->gmCellIncX = SHORT((slot->advance.x + 32) >> 6);
  metrics->gmCellIncY = SHORT(-((slot->advance.y + 32) >> 6));
  if (kind == GGO_METRICS) return 0;
  std::vector<BYTE> data;
  if (kind == GGO_NATIVE) {
    data = NativeOutline(slot->outline);
  } else if (!blank) {
    const UINT width = metrics->gmBlackBoxX, rows = metrics->gmBlackBoxY;
    const UINT pitch = (width + 31) / 32 * 4;
    data.assign(size_t(pitch) * rows, 0);
    vlmft::Outline_Translate(&slot->outline, -(box.xMin & ~63), -(box.yMin & ~63));
    // Rendered in grey, a pixel is black when the outline covers at least
    // half of it.
    std::vector<BYTE> grey(size_t(width) * rows, 0);
    FT_Bitmap g;
    vlmft::Bitmap_Init(&g);
    g.width = width;
    g.rows = rows;
    g.pitch = INT(width);
    g.buffer = grey.data();
    g.pixel_mode = FT_PIXEL_MODE_GRAY;
    g.num_grays = 256;
    vlmft::Outline_Get_Bitmap(Library(), &slot->outline, &g);
    for (UINT y = 0; y < rows; ++y)
      for (UINT x = 0; x < width; ++x)
        if (grey[size_t(y) * width + x] >= 128) data[size_t(y) * pitch + x / 8] |= BYTE(0x80 >> (x % 8));
  }
  if (!buffer || size == 0) return DWORD(data.size());
  if (size < data.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return GDI_ERROR;
  }
  if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
  return DWORD(data.size());
}

UINT GetOutlineTextMetricsW(HDC h, UINT size, OUTLINETEXTMETRICW* metrics) {
  if (IsPrinterDC(h)) return PrinterOutlineMetrics(h, size, metrics);
  auto dc = FindDC(h);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return 0;
  if (f->raster || !f->face) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return 0;
  }
  OUTLINETEXTMETRICW o{};
  Metrics(*f, &o.otmTextMetrics);
  std::u16string family, style, full;
  {
    std::lock_guard<std::recursive_mutex> lock(FontLock());
    FT_Face face = f->Full();
    const FT_Fixed ys = face->size->metrics.y_scale, xs = face->size->metrics.x_scale;
    auto y = [&](FT_Long v) { return LengthToLogicalY(*dc, LONG((vlmft::MulFix(v, ys) + 32) >> 6)); };
    auto x = [&](FT_Long v) { return LengthToLogicalX(*dc, LONG((vlmft::MulFix(v, xs) + 32) >> 6)); };
    for (LONG* v : {&o.otmTextMetrics.tmHeight, &o.otmTextMetrics.tmAscent, &o.otmTextMetrics.tmDescent,
                    &o.otmTextMetrics.tmInternalLeading, &o.otmTextMetrics.tmExternalLeading})
      *v = LengthToLogicalY(*dc, *v);
    for (LONG* v : {&o.otmTextMetrics.tmAveCharWidth, &o.otmTextMetrics.tmMaxCharWidth})
      *v = LengthToLogicalX(*dc, *v);
    const auto* os2 = static_cast<const TT_OS2*>(vlmft::Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(vlmft::Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(vlmft::Get_Sfnt_Table(face, FT_SFNT_POST));
    const auto* head = static_cast<const TT_Header*>(vlmft::Get_Sfnt_Table(face, FT_SFNT_HEAD));
    o.otmEMSquare = face->units_per_EM;
    o.otmrcFontBox = RECT{x(face->bbox.xMin), y(face->bbox.yMax), x(face->bbox.xMax), y(face->bbox.yMin)};
    if (os2 && os2->version != 0xFFFF) {
      std::memcpy(&o.otmPanoseNumber, os2->panose, sizeof o.otmPanoseNumber);
      // Windows keeps the selection bits it knows (italic to bold).
      o.otmfsSelection = os2->fsSelection & 0x7F;
      o.otmfsType = os2->fsType;
      o.otmAscent = y(os2->sTypoAscender);
      o.otmDescent = y(os2->sTypoDescender);
      o.otmLineGap = UINT(y(os2->sTypoLineGap));
      o.otmsCapEmHeight = os2->version >= 2 ? UINT(y(os2->sCapHeight)) : 0;
      o.otmsXHeight = os2->version >= 2 ? UINT(y(os2->sxHeight)) : 0;
      o.otmptSubscriptSize = POINT{x(os2->ySubscriptXSize), y(os2->ySubscriptYSize)};
      o.otmptSubscriptOffset = POINT{x(os2->ySubscriptXOffset), y(os2->ySubscriptYOffset)};
      o.otmptSuperscriptSize = POINT{x(os2->ySuperscriptXSize), y(os2->ySuperscriptYSize)};
      o.otmptSuperscriptOffset = POINT{x(os2->ySuperscriptXOffset), y(os2->ySuperscriptYOffset)};
      o.otmsStrikeoutSize = UINT(y(os2->yStrikeoutSize));
      o.otmsStrikeoutPosition = y(os2->yStrikeoutPosition);
    }
    if (hhea) {
      o.otmsCharSlopeRise = hhea->caret_Slope_Rise;
      o.otmsCharSlopeRun = hhea->caret_Slope_Run;
      o.otmMacAscent = y(hhea->Ascender);
      o.otmMacDescent = y(hhea->Descender);
      o.otmMacLineGap = UINT(y(hhea->Line_Gap));
    }
    if (post) {
      o.otmItalicAngle = LONG(std::lround(double(post->italicAngle) / 65536.0 * 10.0));
      o.otmsUnderscoreSize = y(post->underlineThickness);
      o.otmsUnderscorePosition = y(post->underlinePosition);
    }
    if (head) o.otmusMinimumPPEM = head->Lowest_Rec_PPEM;
    // The names the font shows under its catalogue family.
    family = f->name;
    style = f->bold ? (f->italic ? u"Bold Italic" : u"Bold") : (f->italic ? u"Italic" : u"Regular");
    full = f->bold || f->italic ? family + u" " + style : family;
  }
  const std::u16string* names[4] = {&family, &full, &style, &full};
  PSTR* fields[4] = {&o.otmpFamilyName, &o.otmpFaceName, &o.otmpStyleName, &o.otmpFullName};
  std::vector<BYTE> answer(sizeof o);
  for (int i = 0; i < 4; ++i) {
    *fields[i] = reinterpret_cast<PSTR>(uintptr_t(answer.size()));
    const BYTE* text = reinterpret_cast<const BYTE*>(names[i]->c_str());
    answer.insert(answer.end(), text, text + (names[i]->size() + 1) * sizeof(char16_t));
  }
  o.otmSize = UINT(answer.size());
  std::memcpy(answer.data(), &o, sizeof o);
  if (!metrics) return o.otmSize;
  const UINT n = std::min<UINT>(size, o.otmSize);
  std::memcpy(metrics, answer.data(), n);
  return n;
}

DWORD GetFontData(HDC h, DWORD table, DWORD offset, PVOID buffer, DWORD size) {
  auto dc = FindDC(h);
  if (!dc) return GDI_ERROR;
  auto f = FaceOfDC(*dc);
  if (Unopened(*f) || f->raster || !f->face) return GDI_ERROR;
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  // The file is read once per face and kept with it.
  if (f->image.empty()) {
    if (const DWORD error = VlmReadFontFile(f->file.c_str(), &f->image)) {
      SetLastError(error);
      return GDI_ERROR;
    }
  }
  const std::vector<BYTE>& file = f->image;
  auto be32 = [&](size_t at) -> DWORD {
    return at + 4 <= file.size() ? DWORD(file[at]) << 24 | DWORD(file[at + 1]) << 16 | DWORD(file[at + 2]) << 8 | file[at + 3]
                                 : 0;
  };
  const bool collection = file.size() >= 12 && std::memcmp(file.data(), "ttcf", 4) == 0;
  // The face's own offset table.
  size_t faceAt = 0;
  if (collection) {
    if (DWORD(f->index) >= be32(8)) return GDI_ERROR;
    faceAt = be32(12 + 4 * size_t(f->index));
  }
  size_t start = 0, length = 0;
  if (table == 0x66637474) {  // 'ttcf': the whole collection
    if (!collection) return GDI_ERROR;
    length = file.size();
  } else if (table == 0) {
    start = faceAt;
    length = faceAt <= file.size() ? file.size() - faceAt : 0;
  } else {
    const DWORD tag = (table & 0xFF) << 24 | (table & 0xFF00) << 8 | (table >> 8 & 0xFF00) | table >> 24;
    const size_t count = faceAt + 6 <= file.size() ? size_t(file[faceAt + 4]) << 8 | file[faceAt + 5] : 0;
    bool found = false;
    for (size_t i = 0; i < count && !found; ++i) {
      const size_t entry = faceAt + 12 + 16 * i;
      if (be32(entry) != tag) continue;
      start = be32(entry + 8);
      length = be32(entry + 12);
      found = true;
    }
    if (!found || start > file.size() || length > file.size() - start) return GDI_ERROR;
  }
  if (offset > length) return GDI_ERROR;
  const size_t available = length - offset;
  if (!buffer || size == 0) return DWORD(available);
  const size_t n = std::min<size_t>(available, size);
  std::memcpy(buffer, file.data() + start + offset, n);
  return DWORD(n);
}

BOOL TextOutW(HDC h, int x, int y, LPCWSTR text, int count) {
  if (IsPrinterDC(h)) return count >= 0 && PrinterTextOut(h, x, y, 0, nullptr, text, UINT(count), nullptr);
  auto dc = FindDC(h);
  if (!dc || count < 0 || (text == nullptr && count > 0)) return FALSE;
  if (Recording()) Record("TextOutW " + std::to_string(x) + "," + std::to_string(y) + " \"" + RecordText(text, size_t(count)) + "\"");
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return FALSE;
  TextLine(*dc, *f, x, y, text, size_t(count), nullptr, false);
  return TRUE;
}

BOOL ExtTextOutW(HDC h, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
  if (IsPrinterDC(h)) return PrinterTextOut(h, x, y, options, rect, text, count, dx);
  auto dc = FindDC(h);
  if (!dc || (text == nullptr && count > 0)) return FALSE;
  if (Recording()) Record("ExtTextOutW " + std::to_string(x) + "," + std::to_string(y) + " \"" + RecordText(text, count) + "\"");
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return FALSE;
  if (rect && (options & ETO_OPAQUE)) {
    HBRUSH b = CreateSolidBrush(dc->s.bk);
    FillRect(h, rect, b);
    DeleteObject(b);
  }
  TextLine(*dc, *f, x, y, text, count, (rect && (options & ETO_CLIPPED)) ? rect : nullptr, rect && (options & ETO_OPAQUE));
  return TRUE;
}

int DrawTextW(HDC h, LPCWSTR text, int count, LPRECT rect, UINT format) {
  auto dc = FindDC(h);
  if (!dc || rect == nullptr || text == nullptr) return 0;
  std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, size_t(count));
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return 0;
  const LONG lineHeight = f->ascent + f->descent;
  const LONG width = rect->right - rect->left;
  std::vector<Line> lines = Layout(*f, s, format, width);
  if (format & DT_END_ELLIPSIS) {
    for (Line& l : lines) {
      if (TextWidth(*f, l.text.data(), l.text.size()) <= width) continue;
      const std::u16string dots = u"...";
      LONG room = width - TextWidth(*f, dots.data(), dots.size());
      while (!l.text.empty() && TextWidth(*f, l.text.data(), l.text.size()) > room) l.text.pop_back();
      l.text += dots;
      if ((format & DT_SINGLELINE) || !(format & DT_WORDBREAK)) {}
    }
  }
  LONG maxWidth = 0;
  for (const Line& l : lines) maxWidth = std::max(maxWidth, TextWidth(*f, l.text.data(), l.text.size()));
  const LONG total = lineHeight * LONG(lines.size());
  if (format & DT_CALCRECT) {
    if (!(format & DT_WORDBREAK) || maxWidth > width || width <= 0) rect->right = rect->left + maxWidth;
    if ((format & DT_WORDBREAK) && width > 0 && maxWidth <= width) rect->right = rect->left + std::max(maxWidth, LONG(0));
    rect->bottom = rect->top + total;
    return total;
  }
  if (Recording()) Record("DrawTextW " + std::to_string(rect->left) + "," + std::to_string(rect->top) + "," +
                          std::to_string(rect->right) + "," + std::to_string(rect->bottom) + " \"" +
                          RecordText(s.data(), s.size()) + "\"");
  LONG y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  const UINT savedAlign = dc->s.align;
  dc->s.align = TA_LEFT | TA_TOP;
  for (const Line& l : lines) {
    LONG w = TextWidth(*f, l.text.data(), l.text.size());
    LONG x = rect->left;
    if (format & DT_CENTER) x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    TextLine(*dc, *f, x, y, l.text.data(), l.text.size(), (format & DT_NOCLIP) ? nullptr : rect, false);
    if (l.underline >= 0 && !(format & DT_HIDEPREFIX) && size_t(l.underline) < l.text.size()) {
      LONG ux = x + TextWidth(*f, l.text.data(), size_t(l.underline));
      LONG uw = TextWidth(*f, l.text.data() + l.underline, 1);
      RECT u{ux, y + f->ascent + 1, ux + uw, y + f->ascent + 2};
      HBRUSH b = CreateSolidBrush(dc->s.text);
      FillRect(h, &u, b);
      DeleteObject(b);
    }
    y += lineHeight;
  }
  dc->s.align = savedAlign;
  return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? (y - rect->top) : total;
}

DWORD GetGlyphIndicesW(HDC h, LPCWSTR text, int count, WORD* indices, DWORD flags) {
  auto dc = FindDC(h);
  if (!dc || count < 0 || (count > 0 && (!text || !indices))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return GDI_ERROR;
  }
  auto f = FaceOfDC(*dc);
  if (Unopened(*f)) return GDI_ERROR;
  std::lock_guard<std::recursive_mutex> lock(FontLock());
  // A raster font or a missing file knows no glyph indices: every character
  // is missing.
  const WORD missing = (flags & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : 0;
  for (int i = 0; i < count; ++i) {
    const FT_UInt glyph = f->face && !f->raster ? vlmft::Get_Char_Index(f->face, FT_ULong(text[i])) : 0;
    indices[i] = glyph == 0 || glyph > 0xFFFE ? missing : WORD(glyph);
  }
  return DWORD(count);
}

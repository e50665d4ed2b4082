// Font objects the engine hands to the driver's text hooks. Only objects made
// here are answered: a pointer the engine did not make reads as none.
// TrueType fonts are realised from the packaged font files through FreeType.
#include <vlmplat/gdifont.h>

#include "gdi/freetype_lib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "base/internal.h"
#include "gdi/fonts_internal.h"

namespace {

struct EngineFont {
  FONTOBJ fo;  // first: the driver sees only this
  XFORMOBJ* xform = nullptr;
  XFORML matrix = {};
  const IFIMETRICS* ifi = nullptr;
  // TrueType fonts
  std::vector<BYTE> file;
  std::vector<BYTE> metrics;  // IFIMETRICS and its names
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  bool symbol = false;
  bool vertical = false;       // a "@" face
  std::set<FT_UInt> turned;    // its glyphs of full-width characters, drawn turned
  GLYPHDATA glyph = {};
  std::vector<BYTE> bits;
  PATHOBJ* outline = nullptr;  // the last glyph's outline (FO_PATHOBJ)
};

std::mutex g_lock;
std::set<const FONTOBJ*>& Fonts() {
  static std::set<const FONTOBJ*> fonts;
  return fonts;
}

EngineFont* Known(FONTOBJ* font) {
  std::lock_guard<std::mutex> hold(g_lock);
  return Fonts().count(font) ? reinterpret_cast<EngineFont*>(font) : nullptr;
}

// The metrics GDI reports for a realised TrueType font; the family name is
// the face asked for, as Windows reports it.
void BuildMetrics(EngineFont* f, const WCHAR* family, BYTE charSet, BOOL bold, BOOL italic) {
  FT_Face face = f->face;
  const auto* os2 = static_cast<const TT_OS2*>(vlmft::Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(vlmft::Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* post = static_cast<const TT_Postscript*>(vlmft::Get_Sfnt_Table(face, FT_SFNT_POST));
  IFIMETRICS ifi = {};
  ifi.jWinCharSet = charSet;
  const bool fixed = FT_IS_FIXED_WIDTH(face);
  ifi.jWinPitchAndFamily = BYTE((fixed ? FIXED_PITCH : VARIABLE_PITCH) | (fixed ? FF_MODERN : FF_SWISS));
  ifi.usWinWeight = USHORT(os2 ? os2->usWeightClass : (bold ? FW_BOLD : FW_NORMAL));
  ifi.flInfo = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES | FM_INFO_RETURNS_BITMAPS |
               FM_INFO_1BPP | FM_INFO_RIGHT_HANDED | (fixed ? FM_INFO_CONSTANT_WIDTH : 0);
  ifi.fsSelection = USHORT((bold ? FM_SEL_BOLD : 0) | (italic ? FM_SEL_ITALIC : 0));
  if (!bold && !italic) ifi.fsSelection = FM_SEL_REGULAR;
  ifi.fwdUnitsPerEm = FWORD(face->units_per_EM);
  ifi.fwdWinAscender = FWORD(os2 ? os2->usWinAscent : face->ascender);
  ifi.fwdWinDescender = FWORD(os2 ? os2->usWinDescent : -face->descender);
  ifi.fwdMacAscender = face->ascender;
  ifi.fwdMacDescender = face->descender;
  ifi.fwdMacLineGap = FWORD(face->height - face->ascender + face->descender);
  ifi.fwdTypoAscender = os2 ? os2->sTypoAscender : face->ascender;
  ifi.fwdTypoDescender = os2 ? os2->sTypoDescender : face->descender;
  ifi.fwdAveCharWidth = os2 ? os2->xAvgCharWidth : FWORD(face->max_advance_width / 2);
  ifi.fwdMaxCharInc = FWORD(hhea ? hhea->advance_Width_Max : face->max_advance_width);
  ifi.fwdCapHeight = os2 && os2->version >= 2 ? os2->sCapHeight : FWORD(face->ascender * 7 / 10);
  ifi.fwdXHeight = os2 && os2->version >= 2 ? os2->sxHeight : FWORD(face->ascender / 2);
  ifi.fwdUnderscoreSize = post ? post->underlineThickness : face->underline_thickness;
  ifi.fwdUnderscorePosition = post ? post->underlinePosition : face->underline_position;
  ifi.fwdStrikeoutSize = os2 ? os2->yStrikeoutSize : ifi.fwdUnderscoreSize;
  ifi.fwdStrikeoutPosition = os2 ? os2->yStrikeoutPosition : FWORD(face->ascender / 3);
  ifi.chFirstChar = 32;
  ifi.chLastChar = 255;
  ifi.chDefaultChar = 31;
  ifi.chBreakChar = 32;
  ifi.wcFirstChar = 0x20;
  ifi.wcLastChar = 0xFFFF;
  ifi.wcDefaultChar = 0x1F;
  ifi.wcBreakChar = 0x20;
  ifi.ptlBaseline = {1, 0};
  ifi.ptlAspect = {1, 1};
  ifi.ptlCaret = {0, 1};
  ifi.rclFontBox = {LONG(face->bbox.xMin), LONG(face->bbox.yMax), LONG(face->bbox.xMax), LONG(face->bbox.yMin)};
  if (os2) std::memcpy(ifi.achVendId, os2->achVendID, 4), std::memcpy(&ifi.panose, os2->panose, sizeof ifi.panose);

  std::u16string names[4];
  names[0] = reinterpret_cast<const char16_t*>(family);
  const char* style = face->style_name ? face->style_name : "Regular";
  names[1] = std::u16string(style, style + std::strlen(style));
  names[2] = names[0];
  if (bold || italic) names[2] += u" " + names[1];
  names[3] = names[2];
  f->metrics.assign(sizeof ifi, 0);
  PTRDIFF* offsets[4] = {&ifi.dpwszFamilyName, &ifi.dpwszStyleName, &ifi.dpwszFaceName, &ifi.dpwszUniqueName};
  for (int i = 0; i < 4; ++i) {
    *offsets[i] = PTRDIFF(f->metrics.size());
    for (char16_t c : names[i]) f->metrics.push_back(BYTE(c)), f->metrics.push_back(BYTE(c >> 8));
    f->metrics.push_back(0), f->metrics.push_back(0);
  }
  while (f->metrics.size() % 4) f->metrics.push_back(0);
  ifi.cjThis = ULONG(f->metrics.size());
  std::memcpy(f->metrics.data(), &ifi, sizeof ifi);
  f->ifi = reinterpret_cast<const IFIMETRICS*>(f->metrics.data());
}

// The notional-to-device transform as FreeType's (y up on both sides, 16.16).
void SetTransform(EngineFont* f) {
  const XFORML& m = f->matrix;
  FT_Matrix t;
  t.xx = FT_Fixed(std::lround(m.eM11 * 65536.0));
  t.xy = FT_Fixed(std::lround(-m.eM21 * 65536.0));
  t.yx = FT_Fixed(std::lround(-m.eM12 * 65536.0));
  t.yy = FT_Fixed(std::lround(m.eM22 * 65536.0));
  vlmft::Set_Transform(f->face, &t, nullptr);
}

// A vertical face turns its full-width characters a quarter counter-clockwise
// within the em box, so that a line turned a quarter clockwise shows them
// upright; the others stay as they are.
bool FullWidth(WCHAR c) {
  return (c >= 0x2E80 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
         (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// The em box's height in font units: the advance of a turned glyph.
LONG TurnedAdvance(const EngineFont* f) { return LONG(f->face->ascender - f->face->descender); }

// Loads a glyph, turned when the vertical face turns it; the advance along
// the baseline in device pixels (y down) in `ax`, `ay`.
FT_Error LoadGlyph(EngineFont* f, FT_UInt glyph, FT_Int32 flags, double* ax, double* ay) {
  const bool turn = f->vertical && f->turned.count(glyph);
  if (turn) {
    const XFORML& m = f->matrix;
    const double xx = m.eM11, xy = -m.eM21, yx = -m.eM12, yy = m.eM22;
    const double asc = f->face->ascender, desc = -f->face->descender;
    // First (x, y) -> (asc - y, x - desc) in font units, then the font's transform.
    FT_Matrix t{FT_Fixed(std::lround(xy * 65536)), FT_Fixed(std::lround(-xx * 65536)), FT_Fixed(std::lround(yy * 65536)),
                FT_Fixed(std::lround(-yx * 65536))};
    FT_Vector d{FT_Pos(std::lround((xx * asc - xy * desc) * 64)), FT_Pos(std::lround((yx * asc - yy * desc) * 64))};
    vlmft::Set_Transform(f->face, &t, &d);
  }
  const FT_Error error = vlmft::Load_Glyph(f->face, glyph, flags);
  if (turn) {
    SetTransform(f);
    const double em = TurnedAdvance(f);
    *ax = em * f->matrix.eM11, *ay = em * f->matrix.eM12;
  } else if (error == 0) {
    *ax = f->face->glyph->advance.x / 64.0, *ay = -f->face->glyph->advance.y / 64.0;
  }
  return error;
}

// ERROR_SUCCESS, or why the font cannot be realised: a shortage of the
// process (descriptors, memory) as such, anything else as a bad parameter.
DWORD RealiseTrueType(EngineFont* f, const VLM_FONTOBJ_DESC* desc) {
  VlmFace face;
  if (!VlmFaceOf(desc->faceName, desc->bold, desc->italic, &face)) return ERROR_INVALID_PARAMETER;
  if (const DWORD error = VlmReadFontFile(face.path, &f->file)) {
    return vlmplat::IsShortageError(error) ? error : ERROR_INVALID_PARAMETER;
  }
  FT_Error error = f->file.empty() ? FT_Err_Invalid_File_Format : vlmft::Init_FreeType(&f->library);
  if (error == 0)
    error = vlmft::New_Memory_Face(f->library, f->file.data(), FT_Long(f->file.size()), face.index, &f->face);
  if (error != 0) {
    const DWORD shortage = VlmFaceShortage(face.path, error);
    return shortage ? shortage : ERROR_INVALID_PARAMETER;
  }
  // One font unit to one pixel before the transform.
  if (const FT_Error sized = vlmft::Set_Char_Size(f->face, 0, FT_F26Dot6(f->face->units_per_EM) * 64, 72, 72))
    return sized == FT_Err_Out_Of_Memory ? ERROR_NOT_ENOUGH_MEMORY : ERROR_INVALID_PARAMETER;
  SetTransform(f);
  f->symbol = face.symbol;
  f->vertical = face.vertical;
  BuildMetrics(f, reinterpret_cast<const WCHAR*>(face.family.c_str()), face.charSet, desc->bold, desc->italic);
  return ERROR_SUCCESS;
}

// The glyph of a code: a symbol face's codes, and symbol codes the face
// itself lacks, are looked up by the character they stand for.
FT_UInt CharIndex(const EngineFont* f, WCHAR code) {
  const FT_UInt own = f->symbol ? 0 : vlmft::Get_Char_Index(f->face, code);
  if (own || (!f->symbol && (code < 0xF020 || code > 0xF0FF))) return own;
  const char16_t c = VlmSymbolToUnicode(code);
  return c ? vlmft::Get_Char_Index(f->face, c) : 0;
}

// FreeType's outline (y up, 26.6) as an engine path in 28.4 device units
// relative to the glyph's origin, quadratic pieces raised to cubic ones.
struct OutlineSink {
  PATHOBJ* path;
  FT_Vector last;
  bool open;
  bool ok;
};
POINTFIX Fix(const FT_Vector* v) { return POINTFIX{FIX(v->x / 4), FIX(-v->y / 4)}; }
int OutlineMove(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  if (s->open) s->ok = PATHOBJ_bCloseFigure(s->path) && s->ok;
  s->ok = PATHOBJ_bMoveTo(s->path, Fix(to)) && s->ok;
  s->last = *to;
  s->open = true;
  return 0;
}
int OutlineLine(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  POINTFIX p = Fix(to);
  s->ok = PATHOBJ_bPolyLineTo(s->path, &p, 1) && s->ok;
  s->last = *to;
  return 0;
}
int OutlineConic(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  const FT_Vector& a = s->last;
  FT_Vector c1{a.x + 2 * (control->x - a.x) / 3, a.y + 2 * (control->y - a.y) / 3};
  FT_Vector c2{to->x + 2 * (control->x - to->x) / 3, to->y + 2 * (control->y - to->y) / 3};
  POINTFIX p[3] = {Fix(&c1), Fix(&c2), Fix(to)};
  s->ok = PATHOBJ_bPolyBezierTo(s->path, p, 3) && s->ok;
  s->last = *to;
  return 0;
}
int OutlineCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  POINTFIX p[3] = {Fix(c1), Fix(c2), Fix(to)};
  s->ok = PATHOBJ_bPolyBezierTo(s->path, p, 3) && s->ok;
  s->last = *to;
  return 0;
}

PATHOBJ* OutlinePath(const FT_Outline& outline) {
  PATHOBJ* path = EngCreatePath();
  if (!path) return nullptr;
  OutlineSink sink{path, {0, 0}, false, true};
  const FT_Outline_Funcs funcs{OutlineMove, OutlineLine, OutlineConic, OutlineCubic, 0, 0};
  if (vlmft::Outline_Decompose(const_cast<FT_Outline*>(&outline), &funcs, &sink) != 0) sink.ok = false;
  if (sink.open) sink.ok = PATHOBJ_bCloseFigure(path) && sink.ok;
  if (!sink.ok) {
    EngDeletePath(path);
    return nullptr;
  }
  return path;
}

void Release(EngineFont* f) {
  if (f->outline) EngDeletePath(f->outline);
  if (f->face) vlmft::Done_Face(f->face);
  if (f->library) vlmft::Done_FreeType(f->library);
  VlmDeleteXform(f->xform);
  delete f;
}

}  // namespace

FONTOBJ* VlmCreateFontObject(const VLM_FONTOBJ_DESC* desc) try {
  if (!desc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* font = new (std::nothrow) EngineFont{};
  if (!font) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  font->fo.iFace = desc->iFace;
  font->fo.flFontType = desc->flFontType;
  font->fo.iUniq = desc->iUniq;
  font->ifi = desc->ifi;
  font->matrix = desc->xform;
  font->xform = VlmCreateXform(&desc->xform);
  const bool trueType = (desc->flFontType & FO_TYPE_TRUETYPE) && desc->faceName;
  DWORD error = ERROR_NOT_ENOUGH_MEMORY;
  try {
    error = !font->xform ? ERROR_NOT_ENOUGH_MEMORY : trueType ? RealiseTrueType(font, desc) : ERROR_SUCCESS;
    if (!error) {
      std::lock_guard<std::mutex> hold(g_lock);
      Fonts().insert(&font->fo);
    }
  } catch (const std::bad_alloc&) {
    error = ERROR_NOT_ENOUGH_MEMORY;
  }
  if (error) {
    Release(font);
    SetLastError(error);
    return nullptr;
  }
  return &font->fo;
} catch (const std::bad_alloc&) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

void VlmDeleteFontObject(FONTOBJ* font) {
  EngineFont* f = Known(font);
  if (!f) return;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    Fonts().erase(font);
  }
  Release(f);
}

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font) {
  EngineFont* f = Known(font);
  return f ? const_cast<IFIMETRICS*>(f->ifi) : nullptr;
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font) {
  EngineFont* f = Known(font);
  return f ? f->xform : nullptr;
}

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* font, ULONG* size) {
  EngineFont* f = Known(font);
  if (size) *size = 0;
  if (!f || !f->face) return nullptr;
  if (size) *size = ULONG(f->file.size());
  return f->file.data();
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* font, ULONG mode, ULONG count, HGLYPH* glyphs, PVOID* out) {
  EngineFont* f = Known(font);
  if (!f || !f->face || (mode != FO_GLYPHBITS && mode != FO_PATHOBJ) || count != 1 || !glyphs || !out) return 0;
  if (glyphs[0] >= ULONG(f->face->num_glyphs)) return 0;
  double ax = 0, ay = 0;
  if (LoadGlyph(f, glyphs[0], FT_LOAD_NO_HINTING | (mode == FO_GLYPHBITS ? FT_LOAD_TARGET_MONO : 0), &ax, &ay) != 0)
    return 0;
  const FT_GlyphSlot slot = f->face->glyph;
  f->glyph = {};
  f->glyph.hg = glyphs[0];
  f->glyph.fxD = FIX(std::lround(std::sqrt(ax * ax + ay * ay) * 16));
  f->glyph.fxAB = f->glyph.fxD;
  f->glyph.ptqD.x = LONGLONG(std::llround(ax * 65536.0)) << 16;
  f->glyph.ptqD.y = LONGLONG(std::llround(ay * 65536.0)) << 16;
  if (mode == FO_PATHOBJ) {
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return 0;
    FT_BBox box;
    vlmft::Outline_Get_CBox(&slot->outline, &box);
    PATHOBJ* path = OutlinePath(slot->outline);
    if (!path) return 0;
    if (f->outline) EngDeletePath(f->outline);
    f->outline = path;
    f->glyph.gdf.ppo = path;
    f->glyph.fxA = FIX(box.xMin / 4);
    f->glyph.fxInkTop = FIX(box.yMax / 4);
    f->glyph.fxInkBottom = FIX(box.yMin / 4);
    f->glyph.rclInk = {LONG(box.xMin >> 6), LONG(-((box.yMax + 63) >> 6)), LONG((box.xMax + 63) >> 6),
                       LONG(-(box.yMin >> 6))};
    *out = &f->glyph;
    return 1;
  }
  if (vlmft::Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return 0;
  const FT_Bitmap& b = slot->bitmap;
  const ULONG rowBytes = (b.width + 7) / 8;
  f->bits.assign(offsetof(GLYPHBITS, aj) + std::max<size_t>(1, size_t(rowBytes) * b.rows), 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(f->bits.data());
  gb->ptlOrigin = {slot->bitmap_left, -slot->bitmap_top};
  gb->sizlBitmap = {LONG(b.width), LONG(b.rows)};
  for (unsigned row = 0; row < b.rows; ++row)
    std::memcpy(gb->aj + row * rowBytes, b.buffer + LONG(row) * b.pitch, rowBytes);
  f->glyph.gdf.pgb = gb;
  f->glyph.fxA = FIX(slot->bitmap_left * 16);
  f->glyph.fxInkTop = FIX(slot->bitmap_top * 16);
  f->glyph.fxInkBottom = FIX((slot->bitmap_top - LONG(b.rows)) * 16);
  f->glyph.rclInk = {gb->ptlOrigin.x, gb->ptlOrigin.y, gb->ptlOrigin.x + LONG(b.width),
                     gb->ptlOrigin.y + LONG(b.rows)};
  *out = &f->glyph;
  return 1;
}

// ---- runs of glyphs --------------------------------------------------------------------------------
namespace {

struct EngineRun {
  STROBJ so;
  DWORD codePage;
  std::vector<GLYPHPOS> glyphs;
  std::u16string text;
};

// GDI hands the codes of a symbol font (of the symbol character set) on in
// the private-use range, where the font's symbol encoding lives.
bool SymbolFont(const EngineFont* f) { return f->symbol || (f->ifi && f->ifi->jWinCharSet == SYMBOL_CHARSET); }
WCHAR RunCode(const EngineFont* f, WCHAR c) {
  return SymbolFont(f) && c >= 0x20 && c <= 0xFF ? WCHAR(0xF000 + c) : c;
}

std::set<const STROBJ*>& Runs() {
  static std::set<const STROBJ*> runs;
  return runs;
}

EngineRun* KnownRun(STROBJ* run) {
  std::lock_guard<std::mutex> hold(g_lock);
  return Runs().count(run) ? reinterpret_cast<EngineRun*>(run) : nullptr;
}

}  // namespace

STROBJ* VlmCreateStrObj(FONTOBJ* font, const WCHAR* text, ULONG count, POINTL origin, ULONG codePage) {
  EngineFont* f = Known(font);
  if (!f || !text || count == 0) return nullptr;
  auto* run = new (std::nothrow) EngineRun{};
  if (!run) return nullptr;
  run->codePage = codePage;
  run->text.resize(count);
  for (ULONG i = 0; i < count; ++i) run->text[i] = RunCode(f, text[i]);
  run->glyphs.resize(count);
  double x = origin.x, y = origin.y;
  RECTL box = {origin.x, origin.y, origin.x, origin.y};
  for (ULONG i = 0; i < count; ++i) {
    GLYPHPOS& g = run->glyphs[i];
    g.ptl = {LONG(std::lround(x)), LONG(std::lround(y))};
    double ax = 0, ay = 0;
    if (f->face) {
      g.hg = CharIndex(f, run->text[i]);
      if (f->vertical && FullWidth(run->text[i])) f->turned.insert(g.hg);
      LoadGlyph(f, g.hg, FT_LOAD_NO_HINTING, &ax, &ay);
    } else {
      // A printer font's handles are its codes: a symbol font's are bytes.
      g.hg = SymbolFont(f) && run->text[i] >= 0xF020 && run->text[i] <= 0xF0FF ? HGLYPH(run->text[i] & 0xFF) : text[i];
      // A device font advances by its average width along the baseline.
      if (f->ifi) ax = f->ifi->fwdAveCharWidth * f->matrix.eM11, ay = f->ifi->fwdAveCharWidth * f->matrix.eM12;
    }
    x += ax, y += ay;
    box.left = std::min(box.left, LONG(std::floor(x))), box.right = std::max(box.right, LONG(std::ceil(x)));
    box.top = std::min(box.top, LONG(std::floor(y))), box.bottom = std::max(box.bottom, LONG(std::ceil(y)));
  }
  // The box spans the ascent and descent of the em along the side vector.
  if (f->ifi) {
    const double up = f->ifi->fwdWinAscender, down = f->ifi->fwdWinDescender;
    box.top -= LONG(std::ceil(std::fabs(up * f->matrix.eM22)));
    box.bottom += LONG(std::ceil(std::fabs(down * f->matrix.eM22)));
    // A turned run's side vector also reaches across: the box must hold it,
    // or a run drawn straight up has no width at all.
    const LONG across = LONG(std::ceil(std::max(std::fabs(up), std::fabs(down)) * std::fabs(f->matrix.eM21)));
    box.left -= across;
    box.right += across;
  }
  run->so.cGlyphs = count;
  run->so.flAccel = SO_FLAG_DEFAULT_PLACEMENT | (f->matrix.eM12 == 0 ? SO_HORIZONTAL : 0);
  run->so.rclBkGround = box;
  run->so.pgp = run->glyphs.data();
  run->so.pwszOrg = reinterpret_cast<LPWSTR>(run->text.data());
  std::lock_guard<std::mutex> hold(g_lock);
  Runs().insert(&run->so);
  return &run->so;
}

void VlmDeleteStrObj(STROBJ* run) {
  EngineRun* r = KnownRun(run);
  if (!r) return;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    Runs().erase(run);
  }
  delete r;
}

void STROBJ_vEnumStart(STROBJ*) {}

BOOL STROBJ_bEnum(STROBJ* run, ULONG* count, GLYPHPOS** glyphs) {
  EngineRun* r = KnownRun(run);
  if (count) *count = r ? r->so.cGlyphs : 0;
  if (glyphs) *glyphs = r ? r->so.pgp : nullptr;
  return FALSE;  // no more batches
}

DWORD STROBJ_dwGetCodePage(STROBJ* run) {
  EngineRun* r = KnownRun(run);
  return r ? r->codePage : 0;
}

// Text output: one run of glyphs in one font turned into PCL XL. The run is
// printed with a printer-resident font (selected directly or substituted for
// a TrueType font through the job's substitution table), with a TrueType font
// downloaded as outlines, or with glyphs downloaded as engine-rendered
// bitmaps; fonts of other technologies are dropped.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "hooks/clip.h"
#include "hooks/hooks.h"
#include "text/device_fonts.h"
#include "text/download_fonts.h"
#include "text/download_list.h"
#include "text/text_angle.h"
#include "text/text_coverage.h"

namespace {

constexpr UINT kCodePageSymbol = 42;
constexpr FLOAT kBoldValue = 0.015f;
constexpr FLOAT kShearX = 0.31623f;
constexpr DWORD kMaxSubstitutions = 27;

// Simulation and face styles share one coding.
BYTE StyleOf(bool bold, bool italic) {
  if (bold && italic) return 4;
  if (italic) return 2;
  return bold ? 1 : 0;
}

WORD SymbolSetOf(BYTE charSet) {
  if (charSet == SYMBOL_CHARSET) return 621;
  if (charSet == SHIFTJIS_CHARSET) return 619;
  return 629;
}

const WCHAR* FamilyName(const IFIMETRICS* ifi) {
  if (!ifi || ifi->dpwszFamilyName <= 0) return u"";
  return reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName);
}

// The family name in the code page of the font's character set, at most 63 bytes.
void NarrowFaceName(const IFIMETRICS* ifi, char* out, int size) {
  const UINT cp = ifi->jWinCharSet == ANSI_CHARSET      ? 1252
                  : ifi->jWinCharSet == SHIFTJIS_CHARSET ? 932
                                                         : CP_ACP;
  Core_WideToMultiByte(static_cast<int>(cp), FamilyName(ifi), out, size);
}

// What the run is printed with.
struct Choice {
  const IFIMETRICS* ifi = nullptr;
  LONG deviceFont = -1;  // device font number, or -1
  WORD symbolSet = 0;
  LONG unitsPerEm = 0;
};

// The codes of a run converted with a code page into bytes; empty on failure.
std::vector<BYTE> ToBytes(UINT cp, const WCHAR* codes, ULONG count) {
  std::vector<BYTE> out(2 * count + 1, 0);
  int n = WideCharToMultiByte(cp, 0, codes, static_cast<int>(count), reinterpret_cast<char*>(out.data()),
                              static_cast<int>(2 * count), nullptr, nullptr);
  if (n <= 0) return {};
  out[2 * count] = 0;
  out.resize(static_cast<size_t>(n));
  return out;
}

// Whether the device font of character set `charSet` prints every code.
bool DeviceFontCovers(BYTE charSet, DWORD codePage, const WCHAR* codes, ULONG count) {
  if (charSet == SHIFTJIS_CHARSET) {
    for (ULONG i = 0; i < count; ++i)
      if (!Text_IsDoubleByteCovered(codes[i])) return false;
    return true;
  }
  if (charSet == SYMBOL_CHARSET) {
    std::vector<BYTE> bytes(2 * count, 0);
    WideCharToMultiByte(kCodePageSymbol, 0, codes, static_cast<int>(count), reinterpret_cast<char*>(bytes.data()),
                        static_cast<int>(2 * count), nullptr, nullptr);
    bytes[2 * count - 1] = 0;
    for (ULONG i = 0; i < count; ++i)
      if (bytes[i] == 0) return false;
    return true;
  }
  if (charSet == ANSI_CHARSET) {
    // Its codes go out as code page 1252 bytes: a character that page lacks
    // (a CJK character beside Latin ones) would print as '?', so the text
    // keeps its TrueType face and is downloaded as every such text is.
    BOOL usedDefault = FALSE;
    std::vector<char> bytes(2 * count + 1, 0);
    return WideCharToMultiByte(1252, 0, codes, static_cast<int>(count), bytes.data(), static_cast<int>(2 * count),
                               nullptr, &usedDefault) > 0 &&
           !usedDefault;
  }
  if (codePage != 1252)
    for (ULONG i = 0; i < count; ++i)
      if (codes[i] > 0xFF) return false;
  return true;
}

// The device font substituted for a TrueType font, or -1.
LONG Substitute(CorePDEV* p, FONTOBJ* font, const IFIMETRICS* ifi, const char* face, bool vertical,
                const STROBJ* str, DWORD codePage) {
  const OEMDEV& oem = CoreOemDev(p);
  if (oem.nTTFont != 0 || oem.SubFontEntryNum == 0 || (str->flAccel & SO_GLYPHINDEX_TEXTOUT)) return -1;
  if (codePage != 0 && codePage != 932 && codePage != 1252 && !(ifi->flInfo & FM_INFO_DSIG)) return -1;
  const char* name = face + (vertical ? 1 : 0);
  LONG sum = 0;
  for (const char* c = name; *c; ++c) sum += static_cast<BYTE>(*c);
  const DWORD entries = std::min<DWORD>(oem.SubFontEntryNum, kMaxSubstitutions);
  // The byte sum alone would take any face of the same sum (an anagram) for
  // the row's face: a row that names its face must name this one.
  auto sameName = [&](const char (&row)[32]) {
    if (row[0] == 0) return true;
    size_t k = 0;
    for (; k < sizeof row && row[k] && name[k]; ++k)
      if (std::tolower(static_cast<unsigned char>(row[k])) != std::tolower(static_cast<unsigned char>(name[k])))
        return false;
    return (k == sizeof row || row[k] == 0) && name[k] == 0;
  };
  DWORD i = 0;
  while (i < entries && (oem.SubTTFontNameNumber[i] != sum || !sameName(oem.SubTTFontName[i]))) ++i;
  if (i == entries) return -1;
  if (!DeviceFontCovers(ifi->jWinCharSet, codePage, str->pwszOrg, str->cGlyphs)) return -1;
  LONG number = (static_cast<LONG>(oem.bySubPrnFontIndex[i]) - 1) * 4;
  if ((font->flFontType & FO_SIM_BOLD) || (ifi->fsSelection & FM_SEL_BOLD)) number += 1;
  if ((font->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC)) number += 2;
  DeviceFontRecord* table = Font_DeviceFontTable(p);
  if (number < 0 || number >= DEVICE_FONT_MAX || static_cast<ULONG>(number) >= Font_DeviceFontCount(p) || !table ||
      !table[number].ifi)
    return -1;
  if (table[number].ifi->jWinCharSet != ifi->jWinCharSet) return -1;
  return number;
}

// Text angle from the transform: the axis cases directly, others computed.
LONG AngleOf(FONTOBJ* font, XFORMOBJ* xo, const XFORML& m, LONG unitsPerEm) {
  const float s = static_cast<float>(unitsPerEm) * 256.0f;
  auto part = [&](FLOAT e) { return static_cast<LONG>(s * e) >> 8; };
  const LONG a = part(m.eM11), b = part(m.eM12), c = part(m.eM21), d = part(m.eM22);
  if ((a == 0 && d == 0) || (a == -1 && d == -1)) return b > 0 ? 270 : 90;
  if ((b == 0 && c == 0) || (b == -1 && c == -1)) return a > 0 ? 0 : 180;
  return Text_ComputeAngle(font, xo, unitsPerEm);
}

constexpr FLONG kFixedCellRun = SO_ZERO_BEARINGS | SO_CHAR_INC_EQUAL_BM_BASE | SO_MAXEXT_EQUAL_BM_SIDE;

// The advance of glyph `g` in pixels from its width: a printer font's own
// width table, else the engine's glyph data; 0 when it cannot be had.
SHORT GlyphWidth(CorePDEV* p, FONTOBJ* font, bool device, HGLYPH g) {
  GLYPHDATA data{};
  if (device) {
    if (Font_QueryFontData(reinterpret_cast<DHPDEV>(p), font, QFD_GLYPHANDBITMAP, g, &data, nullptr, 0) ==
        static_cast<LONG>(GDI_ERROR))
      return 0;
  } else {
    GLYPHDATA* out = nullptr;
    if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &g, reinterpret_cast<PVOID*>(&out)) != 1 || !out) return 0;
    data = *out;
  }
  return static_cast<SHORT>(data.fxD >> 4);
}

// The advances between consecutive glyph origins (the last glyph's stay 0);
// in a run of fixed cells, each glyph's own width along the angle.
void Text_GetSpacing(CorePDEV* p, FONTOBJ* font, bool device, const STROBJ* str,
                     const std::vector<GLYPHPOS>& glyphs, LONG angle, std::vector<SHORT>* x, std::vector<SHORT>* y) {
  const size_t count = glyphs.size();
  x->assign(count, 0);
  y->assign(count, 0);
  const bool cells = (str->flAccel & kFixedCellRun) == kFixedCellRun;
  const LONG c = std::abs(Gfx_CosX1000(angle * 10)), s = std::abs(Gfx_SinX1000(angle * 10));
  for (size_t i = 0; i + 1 < count; ++i) {
    if (!cells) {
      (*x)[i] = static_cast<SHORT>(glyphs[i + 1].ptl.x - glyphs[i].ptl.x);
      (*y)[i] = static_cast<SHORT>(glyphs[i + 1].ptl.y - glyphs[i].ptl.y);
      continue;
    }
    const LONG w = GlyphWidth(p, font, device, glyphs[i].hg);
    if (w == 0) continue;
    LONG dx = c ? w * c / 1000 : 0, dy = s ? w * s / 1000 : 0;
    if (angle >= 90 && angle <= 270) dx = -dx;
    if (angle >= 0 && angle <= 180) dy = -dy;
    (*x)[i] = static_cast<SHORT>(dx);
    (*y)[i] = static_cast<SHORT>(dy);
  }
}

// The glyph positions of the run: pgp, or the enumeration's copy.
std::vector<GLYPHPOS> Glyphs(STROBJ* str) {
  if (str->pgp) return std::vector<GLYPHPOS>(str->pgp, str->pgp + str->cGlyphs);
  std::vector<GLYPHPOS> out;
  STROBJ_vEnumStart(str);
  BOOL more;
  do {
    ULONG n = 0;
    GLYPHPOS* batch = nullptr;
    more = STROBJ_bEnum(str, &n, &batch);
    if (batch) out.insert(out.end(), batch, batch + n);
  } while (more && out.size() < str->cGlyphs);
  out.resize(str->cGlyphs);
  return out;
}

bool UnderWatermarkBackground(CorePDEV* p) {
  return p->native.desc && p->native.desc->Watermark_DrawType == 2 && p->InWatermark &&
         CoreOemDev(p).WmkInfo.bBkGrnd;
}

void NeutralAttributes(XLFont* f) {
  XL_SetCharBoldValue(f, 0);
  XL_SetCharShear(f, 0, 0);
  XL_SetCharScale(f, 1, 1);
  XL_SetCharAngle(f, 0);
}

// Downloads the font and the run's new glyphs; the download name in `name`.
void Download(CorePDEV* p, FONTOBJ* font, const IFIMETRICS* ifi, DWORD key, BYTE faceStyle, bool glyphIndex,
              const char* face, bool bitmap, const std::vector<GLYPHPOS>& glyphs, const WCHAR* codes,
              char* name) {
  XLFont* f = &p->native.font;
  TrueTypeImage image{};
  if (!bitmap) {
    ULONG size = 0;
    auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
    image.file = file;
    image.fileSize = size;
    if (file && size >= 4 && std::memcmp(file, "ttcf", 4) == 0)
      image.directoryOffset = Font_FindCollectionFace(file, size, FamilyName(ifi), ifi->jWinCharSet);
  }
  const TrueTypeImage* img = bitmap || !image.file ? nullptr : &image;
  Font_MakeDownloadName(key, faceStyle, glyphIndex, face, name, 64, bitmap);
  const SHORT reso = CoreOemDev(p).nResoV;
  const DWORD limit = p->FontMemoryLimit;
  if (limit == 0) {
    f->FontMemoryUsed = 0;
  } else {
    DWORD cost = 0;
    if (!Font_IsDownloaded(f, name, key, faceStyle, glyphIndex, bitmap)) {
      cost = Font_DownloadHeader(f, name, img, bitmap, reso, reso, TRUE) + 3;
      if (!bitmap) cost += Font_DownloadTrueTypeChar(f, font, name, ifi->wcDefaultChar, ifi->wcDefaultChar, TRUE, img,
                                                     glyphIndex, TRUE);
      cost += 1;
    }
    if (f->FontMemoryUsed + cost >= limit) {
      Font_RemoveDownloaded(f);
      f->FontMemoryUsed = 0;
      cost = 0;
    }
    DWORD total = cost + 3;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (Font_TestAndMarkGlyph(f, codes[i], TRUE)) continue;
      total += bitmap ? Font_DownloadBitmapChar(f, &glyphs[i], font, name, codes[i], TRUE)
                      : Font_DownloadTrueTypeChar(f, font, name, codes[i], glyphs[i].hg, FALSE, img, glyphIndex, TRUE);
    }
    if (f->FontMemoryUsed + total + 1 >= limit) {
      Font_RemoveDownloaded(f);
      f->FontMemoryUsed = 0;
    }
  }
  if (!Font_SelectDownload(f, name, key, faceStyle, glyphIndex, bitmap)) {
    Font_DownloadHeader(f, name, img, bitmap, reso, reso, FALSE);
    if (!bitmap) {
      Font_DownloadTrueTypeChar(f, font, name, 0xFFFF, ifi->wcDefaultChar, TRUE, img, glyphIndex, FALSE);
      XL_CloseChar(f);
    }
  }
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (Font_TestAndMarkGlyph(f, codes[i], FALSE)) continue;
    if (bitmap)
      Font_DownloadBitmapChar(f, &glyphs[i], font, name, codes[i], FALSE);
    else
      Font_DownloadTrueTypeChar(f, font, name, codes[i], glyphs[i].hg, FALSE, img, glyphIndex, FALSE);
  }
  XL_CloseChar(f);
}

}  // namespace

BOOL Text_Output(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL*, RECTL* opaque, BRUSHOBJ* fore,
                 BRUSHOBJ* back, POINTL* origin, MIX mix) {
  CorePDEV* p = HookRecord(so);
  if (!p || !str || !font || str->cGlyphs == 0 || !str->pwszOrg) return TRUE;
  const OEMDEV& oem = CoreOemDev(p);
  XLGfx* g = Core_Gfx(p);
  XLFont* f = &p->native.font;
  const ULONG count = str->cGlyphs;
  const DWORD codePage = STROBJ_dwGetCodePage(str);
  const bool glyphIndex = (str->flAccel & SO_GLYPHINDEX_TEXTOUT) != 0;
  IFIMETRICS* ownIfi = FONTOBJ_pifi(font);
  const bool postScript = (font->flFontType & FO_POSTSCRIPT) || (ownIfi && (ownIfi->flInfo & FM_INFO_TECH_TYPE1));
  const bool simBold = font->flFontType & FO_SIM_BOLD, simItalic = font->flFontType & FO_SIM_ITALIC;
  const BYTE simStyle = StyleOf(simBold, simItalic);

  if (!Gfx_SetClip(p, clip)) return FALSE;

  const bool wmBackground = UnderWatermarkBackground(p);
  if (opaque) {
    Gfx_SelectFillBrush(p, back, origin);
    if (wmBackground) {
      XL_SetROP(g, 0xA8);
    } else {
      const LONG r = Gfx_MapRop2Rop3((mix >> 8) & 0xFF, 1);
      XL_SelectROP(g, r < 0 ? BYTE(0xF0) : static_cast<BYTE>(DWORD(r) >> 16));
    }
    Gfx_SelectPen(g, nullptr, 0, nullptr, 0);
    XL_SelectFillMode(g, XL_FILL_EVENODD);
    XL_Rectangle(g, XLBox{static_cast<SHORT>(opaque->left), static_cast<SHORT>(opaque->top), static_cast<SHORT>(opaque->right),
                          static_cast<SHORT>(opaque->bottom)});
  }
  Gfx_SelectFillBrush(p, fore, origin);
  if (wmBackground)
    XL_SetROP(g, 0xA8);
  else
    XL_SelectROP(g, 0xFC);
  Gfx_SelectPen(g, nullptr, 0, nullptr, 0);
  XL_SelectFillMode(g, XL_FILL_EVENODD);

  // The font.
  Choice ch;
  DWORD key = font->iUniq + codePage;
  BYTE faceStyle = 0, style = 0;
  bool vertical = false;
  char face[64] = {};
  DeviceFontRecord* table = Font_DeviceFontTable(p);
  const ULONG deviceCount = Font_DeviceFontCount(p);
  if (font->iFace >= 1 && font->iFace <= deviceCount && (font->flFontType & FO_TYPE_DEVICE)) {
    if (!table || !table[font->iFace - 1].ifi) return TRUE;
    ch.deviceFont = static_cast<LONG>(font->iFace - 1);
    key = font->iUniq;
  } else if (font->flFontType & FO_TYPE_TRUETYPE) {
    if (!ownIfi) return TRUE;
    ch.ifi = ownIfi;
    ch.unitsPerEm = ownIfi->fwdUnitsPerEm;
    ch.symbolSet = SymbolSetOf(ownIfi->jWinCharSet);
    style = simStyle;
    faceStyle = StyleOf(ownIfi->fsSelection & FM_SEL_BOLD, ownIfi->fsSelection & FM_SEL_ITALIC);
    NarrowFaceName(ownIfi, face, sizeof face);
    vertical = FamilyName(ownIfi)[0] == u'@';
    ch.deviceFont = Substitute(p, font, ownIfi, face, vertical, str, codePage);
  } else if (postScript && ownIfi) {
    ch.ifi = ownIfi;
    ch.unitsPerEm = ownIfi->fwdUnitsPerEm;
    NarrowFaceName(ownIfi, face, sizeof face);
  } else {
    return TRUE;
  }
  const DeviceFontRecord* dev = ch.deviceFont >= 0 ? &table[ch.deviceFont] : nullptr;
  if (dev) {
    ch.ifi = dev->ifi;
    ch.symbolSet = dev->symbolSet;
    if (font->iFace >= 1 && font->iFace <= deviceCount && (font->flFontType & FO_TYPE_DEVICE))
      ch.unitsPerEm = dev->ifi->fwdUnitsPerEm;
  }

  XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
  XFORML m{};
  LONG angle = 0;
  if (xo && ch.ifi) {
    XFORMOBJ_iGetXform(xo, &m);
    angle = AngleOf(font, xo, m, ch.ifi->fwdUnitsPerEm);
  }

  XL_NewPath(g);

  const std::vector<GLYPHPOS> glyphs = Glyphs(str);
  bool bitmap = false;
  char name[64] = {};
  if (!dev) {
    bitmap = oem.nFontDownLoad == 2;
    // Outlines come from the font file; a font that shows none goes as the
    // engine's bitmaps rather than as a header without characters.
    const bool noFile = !bitmap && !FONTOBJ_pvTrueTypeFontFile(font, nullptr);
    if (vertical || postScript || noFile) {
      bitmap = true;
      NeutralAttributes(f);
    }
    Download(p, font, ch.ifi, key, faceStyle, glyphIndex, face, bitmap, glyphs, str->pwszOrg, name);
  }
  if (!xo) return TRUE;

  if (!bitmap) {
    FLOAT bold = 0, shear = 0;
    if (dev) {
      const LONG v = ch.deviceFont & 3;
      if ((v == 1 || v == 3) && dev->boldSim) bold = kBoldValue;
      if ((v == 2 || v == 3) && dev->italicSim) shear = kShearX;
    } else {
      if (style == 4 || style == 1) bold = kBoldValue;
      if (style == 4 || style == 2) shear = kShearX;
    }
    // A bold or sheared character at an angle is drawn wrong by the device
    // unless the angle is cleared first.
    if ((bold != 0 || shear != 0) && angle != 0) XL_SetCharAngle(f, 0);
    XL_SetCharBoldValue(f, bold);
    XL_SetCharShear(f, shear, 0);
    const float s = static_cast<float>(ch.ifi->fwdUnitsPerEm) * 256.0f;
    const float a = s * m.eM11, b = s * m.eM12, c = s * m.eM21, d = s * m.eM22;
    FLOAT scale = 1;
    if (a != 0 && d != 0)
      scale = a / d;
    else if (b != 0 && c != 0)
      scale = std::fabs(b) / std::fabs(c);
    XL_SetCharScale(f, scale, 1);
  }
  XL_SetCharAngle(f, static_cast<SHORT>(bitmap && !dev ? 0 : angle));

  // SetFont only when the font changed.
  FontSelectRecord rec{};
  if (dev) {
    if (vertical) {
      rec.name[0] = '@';
      std::memcpy(rec.name + 1, dev->xlName, 15);
    } else {
      std::memcpy(rec.name, dev->xlName, 16);
    }
  } else {
    std::memcpy(rec.name, name, sizeof name);
  }
  if (key != f->LastFontKey || font->iUniq == 0 || std::memcmp(rec.name, f->LastFontName, 64) != 0) {
    LONG height = Text_GetCharHeight(font, xo, ch.unitsPerEm ? ch.unitsPerEm : ch.ifi->fwdUnitsPerEm);
    rec.size = static_cast<WORD>(height < 1 ? 1 : height > 0xFFFF ? 0xFFFF : height);
    rec.symbolSet = dev ? ch.symbolSet : 0;
    XL_SetFont(f, &rec, FALSE);
    std::memcpy(f->LastFontName, rec.name, 64);
  }
  f->LastFontKey = key;

  XL_SetCursor(g, glyphs[0].ptl.x, glyphs[0].ptl.y);
  std::vector<SHORT> xs, ys;
  const bool directDevice = font->iFace >= 1 && font->iFace <= deviceCount && (font->flFontType & FO_TYPE_DEVICE);
  Text_GetSpacing(p, font, directDevice, str, glyphs, angle, &xs, &ys);

  bool wide = true, doubleByte = false;
  std::vector<BYTE> bytes;
  std::vector<WORD> words;
  if (dev) {
    const BYTE cs = dev->ifi->jWinCharSet;
    if (cs == SHIFTJIS_CHARSET) {
      doubleByte = true;
      bool single = true;
      for (ULONG i = 0; i < count; ++i) {
        const WCHAR c = str->pwszOrg[i];
        if (!(c <= 0x7E || (c >= 0xFF61 && c <= 0xFF9F))) single = false;
      }
      if (single) {
        bytes = ToBytes(932, str->pwszOrg, count);
        wide = bytes.size() != count;
      } else {
        for (ULONG i = 0; i < count; ++i) {
          std::vector<BYTE> one = ToBytes(932, &str->pwszOrg[i], 1);
          words.push_back(one.size() == 2 ? WORD(one[0] << 8 | one[1]) : one.size() == 1 ? one[0] : 0);
        }
      }
    } else if (cs == SYMBOL_CHARSET || cs == ANSI_CHARSET) {
      bytes = ToBytes(cs == SYMBOL_CHARSET ? kCodePageSymbol : 1252, str->pwszOrg, count);
      if (cs == SYMBOL_CHARSET) bytes.resize(count, 0);
      wide = bytes.size() != count;
    }
  }
  const void* codes = str->pwszOrg;
  if (!wide)
    codes = bytes.data();
  else if (words.size() == count)
    codes = words.data();
  // One Text operator carries at most 65,535 codes; a longer run goes on in
  // further operators from where the cursor was left, so nothing is lost.
  const size_t unit = wide ? 2 : 1;
  for (ULONG at = 0; at < count; at += 0xFFFF) {
    const WORD n = static_cast<WORD>(std::min<ULONG>(count - at, 0xFFFF));
    XL_Text(f, wide, glyphIndex, doubleByte, static_cast<const BYTE*>(codes) + at * unit, xs.data() + at,
            ys.data() + at, n);
  }
  Page_RecordTextArea(p, clip, str);
  return TRUE;
}

// vlmfontgen: writes the device-font resources of the font resource library
// at build time.
//   vlmfontgen OUTDIR
// OUTDIR receives one metrics record per device font (259-N.bin, 258-N.bin),
// the glyph set of the SHIFTJIS fonts (260-1.bin), fonts.vrc naming them for
// vrc, and cp932_coverage.inc, the runs of the double-byte coverage set.
//
// The printer's resident fonts are not at hand; their metrics come from
// metric-compatible fonts of the system's font packages (fixed paths, so every
// machine builds the same bytes). The glyph set comes from glibc's CP932
// converter.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <vlmplat/gdifont.h>

#include "fonts/device_font_records.h"
#include "file_io.h"
#include "options.h"

namespace {

// ---- the device fonts -----------------------------------------------------------------------
enum Source { kSans, kSansNarrow, kSerif, kSerifItalic, kMono, kSymbol, kGothic, kPGothic };

struct Family {
  const char* name;
  BYTE charSet;
  bool fixed;
  BYTE family;  // FF_* nibble
  Source source;
  const char* pclNames[4];  // regular, bold, italic, bold italic
  const char* simulated;    // per variant: '-' none, 'B' bold, 'I' italic, 'X' both
};

const Family kFamilies[32] = {
    {"ITC AvantGarde Book", 0, false, FF_SWISS, kSans,
     {"ITCAvantGard  Bk", "ITCAvantGard  Db", "ITCAvantGardBkOb", "ITCAvantGardDbOb"}, "----"},
    {"Albertus Extra", 0, false, FF_SWISS, kSans,
     {"Albertus      Xb", "Albertus      Xb", "Albertus      Xb", "Albertus      Xb"}, "-BIX"},
    {"Albertus Medium", 0, false, FF_SWISS, kSans,
     {"Albertus      Md", "Albertus      Md", "Albertus      Md", "Albertus      Md"}, "-BIX"},
    {"Antique Olive", 0, false, FF_SWISS, kSans,
     {"AntiqOlive      ", "AntiqOlive    Bd", "AntiqOlive    It", "AntiqOlive    Bd"}, "---X"},
    {"Arial", 0, false, FF_SWISS, kSans, {"Arial           ", "Arial         Bd", "Arial         It", "Arial       BdIt"},
     "----"},
    {"ITC Bookman Light", 0, false, FF_ROMAN, kSerif,
     {"ITCBookman    Lt", "ITCBookman    Db", "ITCBookman  LtIt", "ITCBookman  DbIt"}, "----"},
    {"Clarendon Condensed", 0, false, FF_ROMAN, kSerif,
     {"Clarendon   CdBd", "Clarendon   CdBd", "Clarendon   CdBd", "Clarendon   CdBd"}, "-BIX"},
    {"CG Omega", 0, false, FF_SWISS, kSans,
     {"CG Omega        ", "CG Omega      Bd", "CG Omega      It", "CG Omega    BdIt"}, "----"},
    {"CG Times", 0, false, FF_ROMAN, kSerif,
     {"CG Times        ", "CG Times      Bd", "CG Times      It", "CG Times    BdIt"}, "----"},
    {"Coronet", 0, false, FF_SCRIPT, kSerifItalic,
     {"Coronet         ", "Coronet         ", "Coronet         ", "Coronet         "}, "-BIX"},
    {"Courier", 0, true, FF_MODERN, kMono, {"Courier         ", "Courier       Bd", "Courier       It", "Courier     BdIt"},
     "----"},
    {"Courier PS", 0, true, FF_MODERN, kMono,
     {"CourierPS       ", "CourierPS     Bd", "CourierPS     Ob", "CourierPS   BdOb"}, "----"},
    {"Garamond", 0, false, FF_ROMAN, kSerif,
     {"Garamond Antiqua", "Garamond     Hlb", "Garamond    Krsv", "Garamond KrsvHlb"}, "----"},
    {"Helvetica", 0, false, FF_SWISS, kSans,
     {"Helvetica       ", "Helvetica     Bd", "Helvetica     Ob", "Helvetica   BdOb"}, "----"},
    {"Helvetica Narrow", 0, false, FF_SWISS, kSansNarrow,
     {"Helvetica     Nr", "Helvetica   NrBd", "Helvetica   NrOb", "Helvetica NrBdOb"}, "----"},
    {"Letter Gothic", 0, true, FF_MODERN, kMono,
     {"LetterGothic    ", "LetterGothic  Bd", "LetterGothic  It", "LetterGothic  It"}, "---B"},
    {"Marigold", 0, false, FF_SCRIPT, kSerifItalic,
     {"Marigold        ", "Marigold        ", "Marigold        ", "Marigold        "}, "-BIX"},
    {"New Century Schoolbook", 0, false, FF_ROMAN, kSerif,
     {"NwCentSchlbk Rmn", "NwCentSchlbk  Bd", "NwCentSchlbk  It", "NwCentSchlbkBdIt"}, "----"},
    {"Palatino", 0, false, FF_ROMAN, kSerif,
     {"Palatino     Rmn", "Palatino      Bd", "Palatino      It", "Palatino    BdIt"}, "----"},
    {"Symbol", 2, false, FF_DECORATIVE, kSymbol,
     {"Symbol          ", "Symbol          ", "Symbol          ", "Symbol          "}, "-BIX"},
    {"Symbol PS", 2, false, FF_DECORATIVE, kSymbol,
     {"SymbolPS        ", "SymbolPS        ", "SymbolPS        ", "SymbolPS        "}, "-BIX"},
    {"Times", 0, false, FF_ROMAN, kSerif, {"Times        Rmn", "Times         Bd", "Times         It", "Times       BdIt"},
     "----"},
    {"Times New Roman", 0, false, FF_ROMAN, kSerif,
     {"TimesNewRmn     ", "TimesNewRmn   Bd", "TimesNewRmn   It", "TimesNewRmn BdIt"}, "----"},
    {"Univers", 0, false, FF_SWISS, kSans,
     {"Univers       Md", "Univers       Bd", "Univers     MdIt", "Univers     BdIt"}, "----"},
    {"Univers Condensed", 0, false, FF_SWISS, kSansNarrow,
     {"Univers     CdMd", "Univers     CdBd", "Univers   CdMdIt", "Univers   CdBdIt"}, "----"},
    {"Wingdings", 2, false, FF_DECORATIVE, kSymbol,
     {"Wingdings       ", "Wingdings       ", "Wingdings       ", "Wingdings       "}, "-BIX"},
    {"ITC Zapf Chancery", 0, false, FF_SCRIPT, kSerifItalic,
     {"ZapfChanceryMdIt", "ZapfChanceryMdIt", "ZapfChanceryMdIt", "ZapfChanceryMdIt"}, "-B-B"},
    {"ITC Zapf Dingbats", 2, false, FF_DECORATIVE, kSymbol,
     {"ZapfDingbats    ", "ZapfDingbats    ", "ZapfDingbats    ", "ZapfDingbats    "}, "-BIX"},
    {"HGGothic-Bold", 128, true, FF_MODERN, kGothic,
     {"HGGothicB       ", "HGGothicB       ", "HGGothicB       ", "HGGothicB       "}, "-BIX"},
    {"HGPGothic-Bold", 128, false, FF_SWISS, kPGothic,
     {"HGPGothicB      ", "HGPGothicB      ", "HGPGothicB      ", "HGPGothicB      "}, "-BIX"},
    {"HGMincho-Light", 128, true, FF_ROMAN, kGothic,
     {"HGMinchoL       ", "HGMinchoL       ", "HGMinchoL       ", "HGMinchoL       "}, "-BIX"},
    {"HGPMincho-Light", 128, false, FF_ROMAN, kPGothic,
     {"HGPMinchoL      ", "HGPMinchoL      ", "HGPMinchoL      ", "HGPMinchoL      "}, "-BIX"},
};

// The font file whose metrics stand for a source's style (0 regular, 1 bold,
// 2 italic, 3 bold italic).
std::string SourceFile(Source source, int style) {
  static const char* const kLiberation = "/usr/share/fonts/truetype/liberation/";
  static const char* const kStyles[4] = {"Regular", "Bold", "Italic", "BoldItalic"};
  switch (source) {
    case kSans: return std::string(kLiberation) + "LiberationSans-" + kStyles[style] + ".ttf";
    case kSansNarrow: return std::string(kLiberation) + "LiberationSansNarrow-" + kStyles[style] + ".ttf";
    case kSerif: return std::string(kLiberation) + "LiberationSerif-" + kStyles[style] + ".ttf";
    case kSerifItalic: return std::string(kLiberation) + "LiberationSerif-" + kStyles[(style & 1) | 2] + ".ttf";
    case kMono: return std::string(kLiberation) + "LiberationMono-" + kStyles[style] + ".ttf";
    case kSymbol: return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    case kGothic: return "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
    case kPGothic: return "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
  }
  return {};
}

// ---- code pages -----------------------------------------------------------------------------
// The Unicode value of a code of an iconv code page; 0 when it has none.
WCHAR Decode(iconv_t cd, const BYTE* bytes, size_t count) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {char(bytes[0]), count > 1 ? char(bytes[1]) : char(0)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  size_t inLeft = count, outLeft = sizeof out;
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0 || sizeof out - outLeft != 2) return 0;
  return WCHAR(BYTE(out[0]) | BYTE(out[1]) << 8);
}

// Each covered Unicode value and its code page 932 code (see the glyph set's
// content rule: ASCII, half-width katakana, and every two-byte character
// outside the user-defined rows, taking the smallest code outside the rows
// 0xED and 0xEE when a character has several).
std::map<WCHAR, DWORD> Cp932Glyphs() {
  std::map<WCHAR, DWORD> glyphs;
  for (DWORD c = 0x20; c <= 0x7E; ++c) glyphs[WCHAR(c)] = c;
  for (DWORD c = 0xA1; c <= 0xDF; ++c) glyphs[WCHAR(0xFF61 + c - 0xA1)] = c;
  iconv_t cd = iconv_open("UTF-16LE", "CP932");
  if (cd == iconv_t(-1)) {
    std::cerr << "vlmfontgen: no CP932 converter\n";
    std::exit(1);
  }
  auto preferred = [](DWORD code) { return (code >> 8) != 0xED && (code >> 8) != 0xEE; };
  for (DWORD lead = 0x81; lead <= 0xFC; ++lead) {
    if ((lead >= 0xA0 && lead <= 0xDF) || (lead >= 0xF0 && lead <= 0xF9)) continue;
    for (DWORD trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const BYTE bytes[2] = {BYTE(lead), BYTE(trail)};
      const WCHAR u = Decode(cd, bytes, 2);
      if (u == 0 || (u >= 0xD800 && u <= 0xDFFF)) continue;
      const DWORD code = lead << 8 | trail;
      auto it = glyphs.find(u);
      if (it == glyphs.end()) glyphs[u] = code;
      else if (preferred(code) && (!preferred(it->second) || code < it->second)) it->second = code;
    }
  }
  iconv_close(cd);
  return glyphs;
}

// ---- byte writers ---------------------------------------------------------------------------
struct Bytes {
  std::vector<BYTE> b;
  void Byte(BYTE v) { b.push_back(v); }
  void Word(WORD v) { Byte(BYTE(v)), Byte(BYTE(v >> 8)); }
  void Dword(DWORD v) { Word(WORD(v)), Word(WORD(v >> 16)); }
  void Align4() {
    while (b.size() % 4 != 0) Byte(0);
  }
  void PutDword(size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); }
};

// Whole or not at all; a failure is said with its cause.
bool WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::string error;
  if (toolio::WriteOutputFile(path, bytes.data(), bytes.size(), &error)) return true;
  std::fprintf(stderr, "vlmfontgen: %s\n", error.c_str());
  return false;
}

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// ---- metrics ----------------------------------------------------------------------------------
// The Unicode value each single-byte code 32..255 stands for in a character set.
WCHAR SingleByteUnicode(BYTE charSet, DWORD code, iconv_t cp1252) {
  if (charSet == SHIFTJIS_CHARSET) {
    if (code <= 0x7E) return WCHAR(code);
    if (code >= 0xA1 && code <= 0xDF) return WCHAR(0xFF61 + code - 0xA1);
    return 0;
  }
  if (charSet == SYMBOL_CHARSET) return WCHAR(code);
  const BYTE byte = BYTE(code);
  return Decode(cp1252, &byte, 1);
}

FWORD Advance(FT_Face face, WCHAR u) {
  const FT_UInt glyph = u ? FT_Get_Char_Index(face, u) : 0;
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0) return 0;
  return FWORD(face->glyph->metrics.horiAdvance);
}

constexpr size_t kSmallestRecord = 424;

std::vector<BYTE> MetricsRecord(const Family& fam, int variant, FT_Library ft, iconv_t cp1252) {
  // A variant that reuses another variant's printer font takes that font's metrics.
  int style = variant;
  for (int v = 0; v < variant; ++v)
    if (std::strcmp(fam.pclNames[v], fam.pclNames[variant]) == 0) {
      style = v;
      break;
    }
  const std::string file = SourceFile(fam.source, style);
  FT_Face face;
  if (FT_New_Face(ft, file.c_str(), 0, &face) != 0) {
    std::cerr << "vlmfontgen: cannot open " << file << "\n";
    std::exit(1);
  }
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  if (!os2 || !hhea || !head || !post) {
    std::cerr << "vlmfontgen: " << file << " lacks a metrics table\n";
    std::exit(1);
  }
  const bool bold = variant & 1, italic = variant & 2;
  const bool symbol = fam.charSet == SYMBOL_CHARSET, sjis = fam.charSet == SHIFTJIS_CHARSET;

  // Names: family, style, face, unique (symbol fonts keep theirs in the private-use range).
  static const char* const kStyleNames[4] = {"Regular", "Bold", "Italic", "Bold Italic"};
  const std::string faceName = variant == 0 ? fam.name : std::string(fam.name) + " " + kStyleNames[variant];
  std::u16string names[4] = {Utf16(fam.name), Utf16(kStyleNames[variant]), Utf16(faceName), Utf16(faceName)};
  if (symbol)
    for (auto& n : names)
      for (auto& c : n) c = char16_t(0xF000 + c);

  IFIMETRICS ifi = {};
  ifi.jWinCharSet = fam.charSet;
  ifi.jWinPitchAndFamily = BYTE((fam.fixed ? FIXED_PITCH : VARIABLE_PITCH) | fam.family);
  ifi.usWinWeight = USHORT(bold ? std::max<USHORT>(os2->usWeightClass, FW_BOLD) : os2->usWeightClass);
  ifi.flInfo = FM_INFO_TECH_OUTLINE_NOT_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RIGHT_HANDED;
  if (fam.fixed) ifi.flInfo |= sjis ? FM_INFO_DBCS_FIXED_PITCH : FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH;
  if (sjis) ifi.flInfo |= FM_INFO_NOT_CONTIGUOUS;
  ifi.fsSelection = USHORT((bold ? FM_SEL_BOLD : 0) | (italic ? FM_SEL_ITALIC : 0));
  if (!bold && !italic) ifi.fsSelection = FM_SEL_REGULAR;
  ifi.fwdUnitsPerEm = FWORD(face->units_per_EM);
  ifi.fwdLowestPPEm = FWORD(head->Lowest_Rec_PPEM);
  ifi.fwdWinAscender = FWORD(os2->usWinAscent);
  ifi.fwdWinDescender = FWORD(os2->usWinDescent);
  ifi.fwdMacAscender = hhea->Ascender;
  ifi.fwdMacDescender = hhea->Descender;
  ifi.fwdMacLineGap = hhea->Line_Gap;
  ifi.fwdTypoAscender = os2->sTypoAscender;
  ifi.fwdTypoDescender = os2->sTypoDescender;
  ifi.fwdTypoLineGap = os2->sTypoLineGap;
  ifi.fwdAveCharWidth = os2->xAvgCharWidth;
  ifi.fwdMaxCharInc = FWORD(hhea->advance_Width_Max);
  ifi.fwdCapHeight = os2->version >= 2 && os2->sCapHeight ? os2->sCapHeight : FWORD(os2->sTypoAscender * 7 / 10);
  ifi.fwdXHeight = os2->version >= 2 && os2->sxHeight ? os2->sxHeight : FWORD(os2->sTypoAscender / 2);
  ifi.fwdSubscriptXSize = os2->ySubscriptXSize;
  ifi.fwdSubscriptYSize = os2->ySubscriptYSize;
  ifi.fwdSubscriptXOffset = os2->ySubscriptXOffset;
  ifi.fwdSubscriptYOffset = os2->ySubscriptYOffset;
  ifi.fwdSuperscriptXSize = os2->ySuperscriptXSize;
  ifi.fwdSuperscriptYSize = os2->ySuperscriptYSize;
  ifi.fwdSuperscriptXOffset = os2->ySuperscriptXOffset;
  ifi.fwdSuperscriptYOffset = os2->ySuperscriptYOffset;
  ifi.fwdUnderscoreSize = post->underlineThickness;
  ifi.fwdUnderscorePosition = post->underlinePosition;
  ifi.fwdStrikeoutSize = os2->yStrikeoutSize;
  ifi.fwdStrikeoutPosition = os2->yStrikeoutPosition;
  ifi.chFirstChar = 32;
  ifi.chLastChar = 255;
  ifi.chDefaultChar = 46;
  ifi.chBreakChar = 32;
  ifi.wcFirstChar = symbol ? 0xF020 : 0x20;
  ifi.wcLastChar = symbol ? 0xF0FF : sjis ? 0xFFE5 : 0x2122;
  ifi.wcDefaultChar = symbol ? 0xF02E : 0x2E;
  ifi.wcBreakChar = symbol ? 0xF020 : 0x20;
  ifi.ptlBaseline = {1, 0};
  ifi.ptlAspect = {1, 1};
  ifi.ptlCaret = italic ? POINTL{hhea->caret_Slope_Run ? hhea->caret_Slope_Run : 1, hhea->caret_Slope_Rise}
                        : POINTL{0, 1};
  if (italic && hhea->caret_Slope_Run == 0) ifi.ptlCaret = {1, 5};  // a plain 11 degree slant
  ifi.lItalicAngle = italic ? (post->italicAngle ? LONG(post->italicAngle / 6554) : -110) : 0;
  ifi.rclFontBox = {LONG(face->bbox.xMin), LONG(face->bbox.yMax), LONG(face->bbox.xMax), LONG(face->bbox.yMin)};
  std::memcpy(ifi.achVendId, os2->achVendID, 4);
  std::memcpy(&ifi.panose, os2->panose, sizeof ifi.panose);

  // The IFIMETRICS block: the record, then its names at the offsets it gives;
  // cjThis covers both.
  Bytes block;
  block.b.resize(sizeof ifi);
  PTRDIFF* offsets[4] = {&ifi.dpwszFamilyName, &ifi.dpwszStyleName, &ifi.dpwszFaceName, &ifi.dpwszUniqueName};
  for (int i = 0; i < 4; ++i) {
    *offsets[i] = PTRDIFF(block.b.size());
    for (char16_t c : names[i]) block.Word(c);
    block.Word(0);
  }
  block.Align4();
  ifi.cjThis = ULONG(block.b.size());  // the record with its names
  std::memcpy(block.b.data(), &ifi, sizeof ifi);

  Bytes r;
  r.b.resize(sizeof(DeviceFontResourceHeader));
  DeviceFontResourceHeader header = {};
  header.headerSize = sizeof header;
  header.metricsOffset = DWORD(r.b.size());
  r.b.insert(r.b.end(), block.b.begin(), block.b.end());
  r.Align4();

  // The printer's name and the flags of what the driver simulates.
  header.nameOffset = DWORD(r.b.size());
  const char sim = fam.simulated[variant];
  std::string pcl = fam.pclNames[variant];
  if (sim == 'B') pcl += " B";
  else if (sim == 'I') pcl += "  I";
  else if (sim == 'X') pcl += " BI";
  r.Dword(sjis ? 0x16DF16DF : 0);
  r.Word(WORD(pcl.size()));
  // Readers take 20 name bytes whatever the length: the tail is zeros.
  pcl.resize(std::max<size_t>(pcl.size(), DEVICE_FONT_NAME_BYTES_READ), '\0');
  for (char c : pcl) r.Byte(BYTE(c));
  r.Align4();

  if (!fam.fixed) {
    header.widthOffset = DWORD(r.b.size());
    const FWORD fallback = Advance(face, '.');
    for (DWORD code = ifi.chFirstChar; code <= ifi.chLastChar; ++code) {
      const FWORD w = Advance(face, SingleByteUnicode(fam.charSet, code, cp1252));
      r.Word(WORD(w ? w : fallback));
    }
    r.Word(WORD(fallback));
  }
  // The printer's records are never shorter; the tail is not read.
  if (r.b.size() < kSmallestRecord) r.b.resize(kSmallestRecord, 0);
  std::memcpy(r.b.data(), &header, sizeof header);
  FT_Done_Face(face);
  return r.b;
}

// The second metrics form: only its character set (byte 19) and the offset of
// its ANSI name (byte 39) are ever read.
std::vector<BYTE> SecondMetricsRecord(const Family& fam) {
  std::vector<BYTE> r(DEVICE_FONT_ALT_NAME_AT, 0);
  r[DEVICE_FONT_ALT_CHARSET_AT] = fam.charSet;
  const DWORD at = DEVICE_FONT_ALT_NAME_AT;
  std::memcpy(r.data() + DEVICE_FONT_ALT_NAME_OFFSET_AT, &at, 4);
  for (const char* p = fam.name; *p; ++p) r.push_back(BYTE(*p));
  r.push_back(0);
  return r;
}

// The stored glyph set: header, 8-byte runs, then the handles of all runs.
std::vector<BYTE> GlyphSet(const std::map<WCHAR, DWORD>& glyphs, std::vector<std::pair<WCHAR, WORD>>* runs) {
  for (const auto& [u, code] : glyphs) {
    if (!runs->empty() && runs->back().first + runs->back().second == u) ++runs->back().second;
    else runs->push_back({u, 1});
  }
  Bytes b;
  b.Dword(DWORD(sizeof(StoredGlyphSetHeader) + runs->size() * sizeof(StoredWcRun)));
  b.Dword(0);
  b.Dword(DWORD(glyphs.size()));
  b.Dword(DWORD(runs->size()));
  for (const auto& [low, count] : *runs) b.Word(low), b.Word(count), b.Dword(0);
  for (const auto& [u, code] : glyphs) b.Dword(code);
  return b.b;
}

}  // namespace

const toolio::CommandLine kCommandLine{
    "vlmfontgen",
    {"OUTDIR"},
    "Writes the device-font resources of the font library from the packaged\n"
    "fonts and the C library's code page 932 table into OUTDIR: the metrics\n"
    "(259-N.bin), the glyph sets (258-N.bin), the family list (260-1.bin),\n"
    "fonts.vrc naming them and cp932_coverage.inc. The build runs it.\n",
    {},
    "Exit status: 0 written; 1 a font or a table could not be read, or a file\n"
    "could not be written; 2 a mistake in the arguments.\n",
};

// Every resource file into the folder `out` ("OUTDIR/").
bool WriteAll(const std::string& out, FT_Library ft, iconv_t cp1252) {
  std::string vrc = "# Written by vlmfontgen; do not edit.\n";
  for (int f = 0; f < 32; ++f)
    for (int v = 0; v < 4; ++v) {
      const int id = f * 4 + v + 1;
      const std::string n = std::to_string(id);
      if (!WriteFile(out + "259-" + n + ".bin", MetricsRecord(kFamilies[f], v, ft, cp1252)) ||
          !WriteFile(out + "258-" + n + ".bin", SecondMetricsRecord(kFamilies[f])))
        return false;
      vrc += "raw 259 " + n + " \"259-" + n + ".bin\"\nraw 258 " + n + " \"258-" + n + ".bin\"\n";
    }
  const std::map<WCHAR, DWORD> glyphs = Cp932Glyphs();
  std::vector<std::pair<WCHAR, WORD>> runs;
  if (!WriteFile(out + "260-1.bin", GlyphSet(glyphs, &runs))) return false;
  vrc += "raw 260 1 \"260-1.bin\"\n";
  if (!WriteFile(out + "fonts.vrc", std::vector<BYTE>(vrc.begin(), vrc.end()))) return false;

  std::string inc = "// Written by vlmfontgen; do not edit. {first value, count} of each run.\n";
  char line[32];
  for (const auto& [low, count] : runs) {
    std::snprintf(line, sizeof line, "{0x%04X, %u},\n", unsigned(low), unsigned(count));
    inc += line;
  }
  return WriteFile(out + "cp932_coverage.inc", std::vector<BYTE>(inc.begin(), inc.end()));
}

int main(int argc, char** argv) {
  toolio::Arguments args;
  if (const int status = toolio::ParseCommandLine(kCommandLine, argc, argv, &args); status >= 0) return status;
  if (args.operands.size() != 1)
    return toolio::Usage(kCommandLine, args.operands.empty() ? "no output folder" : "only one output folder");
  if (toolio::IsStandardStream(args.operands[0]))
    return toolio::Refuse(kCommandLine, toolio::NoStandardStream("OUTDIR"));
  const std::string out = args.operands[0] + "/";
  FT_Library ft;
  if (FT_Init_FreeType(&ft) != 0) {
    std::fprintf(stderr, "vlmfontgen: the font library cannot start\n");
    return 1;
  }
  iconv_t cp1252 = iconv_open("UTF-16LE", "CP1252");
  if (cp1252 == iconv_t(-1)) {
    std::fprintf(stderr, "vlmfontgen: the C library has no code page 1252 table\n");
    FT_Done_FreeType(ft);
    return 1;
  }
  const bool written = WriteAll(out, ft, cp1252);
  iconv_close(cp1252);
  FT_Done_FreeType(ft);
  return written ? 0 : 1;
}


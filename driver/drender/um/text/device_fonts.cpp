// The device-font table: loaded from the font library's type 259 and 260
// resources (mapped as data, never called) and the answers of the font hooks.
// Resource bytes are outside input: every offset is checked against the
// resource's size before it is read.
#include "text/device_fonts.h"

#include <cstring>

#include "pdev/corepdev.h"
#include "coremodel/model.h"
#include "fonts/device_font_records.h"
#include "xlgfx/xlfont.h"

namespace {

// PANOSE serif style "normal sans" and proportion "monospaced".
constexpr BYTE kPanoseSans = 11, kPanoseMonospaced = 9;
// Font_LoadDeviceFont overwrites the resource's flInfo with one of these three values, so the
// later tests for FM_INFO_DBCS_FIXED_PITCH and FM_INFO_CONSTANT_WIDTH depend on the bits chosen
// here.
constexpr FLONG kInfoProportional = 0x82038;
constexpr FLONG kInfoFixed = 0x483038;
constexpr FLONG kInfoDbcsFixed = 273162296;

// The bytes returned belong to the font module, so callers copy what they keep and do not free
// them. The size is 0 whenever the result is null.
const BYTE* Font_FindResource(CorePDEV* p, ULONG id, ULONG type, ULONG* size) {
  *size = 0;
  if (p->hFontModule == 0) return nullptr;
  const BYTE* data = static_cast<const BYTE*>(EngFindResource(CoreHandle<HANDLE>(p->hFontModule), int(id), int(type), size));
  if (!data) *size = 0;
  return data;
}

// Takes the resource id, which is the table index plus one: index 76 passes 77 and gets 621. Ids
// outside the listed ranges get 629.
WORD SymbolSetOf(ULONG id) {
  if (id >= 77 && id <= 84) return 621;
  if (id >= 101 && id <= 104) return 18540;
  if (id >= 109 && id <= 112) return 460;
  if (id >= 113 && id <= 128) return 619;
  return 629;
}

bool IsFixedPitch(const IFIMETRICS* ifi) { return (ifi->jWinPitchAndFamily & 0x0F) == FIXED_PITCH; }

// A native glyph set from the stored one: the header and runs are rebuilt,
// the handles copied after them, and each run pointed at its own handles.
FD_GLYPHSET* NativeGlyphSet(const BYTE* data, ULONG size) {
  StoredGlyphSetHeader h;
  if (size < sizeof h) return nullptr;
  std::memcpy(&h, data, sizeof h);
  // Dividing the bytes left by the run size, rather than multiplying cRuns, keeps a huge stored
  // count from overflowing past the check.
  if (h.cRuns == 0 || h.cRuns > (size - sizeof h) / sizeof(StoredWcRun)) return nullptr;
  const ULONG runsEnd = ULONG(sizeof h + h.cRuns * sizeof(StoredWcRun));
  ULONG handles = 0;
  for (ULONG k = 0; k < h.cRuns; ++k) {
    StoredWcRun run;
    // Copied out rather than read through a cast pointer, because resource data need not be
    // aligned for the structure.
    std::memcpy(&run, data + sizeof h + k * sizeof run, sizeof run);
    handles += run.cGlyphs;
  }
  if (handles > (size - runsEnd) / 4) return nullptr;
  // Counting from the offset of awcrun avoids including the run already declared inside
  // FD_GLYPHSET a second time.
  const size_t head = offsetof(FD_GLYPHSET, awcrun) + sizeof(WCRUN) * h.cRuns;
  // Header, runs and handles share one block, so a single EngFreeMem releases the whole set.
  auto* set = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, ULONG(head + 4 * size_t(handles)), 0));
  if (!set) return nullptr;
  // Covers the header and runs but not the handles that follow them.
  set->cjThis = ULONG(head);
  set->flAccel = GS_UNICODE_HANDLES;
  set->cGlyphsSupported = handles;
  set->cRuns = h.cRuns;
  auto* out = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + head);
  std::memcpy(out, data + runsEnd, 4 * size_t(handles));
  // The stored handles lie in run order, so out advances by each run's glyph count: with runs of 3
  // and 5 glyphs, the second run's phg points at handle 3.
  for (ULONG k = 0; k < h.cRuns; ++k) {
    StoredWcRun run;
    std::memcpy(&run, data + sizeof h + k * sizeof run, sizeof run);
    set->awcrun[k].wcLow = run.wcLow;
    set->awcrun[k].cGlyphs = run.cGlyphs;
    set->awcrun[k].phg = out;
    out += run.cGlyphs;
  }
  return set;
}

// The header of a type 259 record, or false when it is too short.
bool ReadHeader(const BYTE* data, ULONG size, DeviceFontResourceHeader* h) {
  if (!data || size < sizeof *h) return false;
  std::memcpy(h, data, sizeof *h);
  return true;
}

// Keeps the low 12 bits of each character in place, so 0xF041 becomes 0x0041. It stops at the
// terminator or the end of the block, and an offset that falls inside the fixed structure or past
// the block changes nothing.
void MaskSymbolName(IFIMETRICS* ifi, PTRDIFF offset) {
  if (offset < PTRDIFF(sizeof(IFIMETRICS)) || ULONG(offset) >= ifi->cjThis) return;
  BYTE* base = reinterpret_cast<BYTE*>(ifi);
  for (ULONG at = ULONG(offset); at + 2 <= ifi->cjThis; at += 2) {
    WCHAR c;
    std::memcpy(&c, base + at, 2);
    if (c == 0) break;
    c &= 0x0FFF;
    std::memcpy(base + at, &c, 2);
  }
}

// The family name of a record's IFIMETRICS, bounded by the copy.
const BYTE* FamilyName(const IFIMETRICS* ifi, ULONG* bytes) {
  if (ifi->dpwszFamilyName < PTRDIFF(sizeof(IFIMETRICS)) || ULONG(ifi->dpwszFamilyName) >= ifi->cjThis) return nullptr;
  *bytes = ifi->cjThis - ULONG(ifi->dpwszFamilyName);
  return reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName;
}

// Names match only if they are equal up to and including the terminator. A missing name, or one
// that runs to the end of its block without a terminator, matches nothing.
bool SameFamily(const IFIMETRICS* a, const IFIMETRICS* b) {
  ULONG na = 0, nb = 0;
  const BYTE* fa = FamilyName(a, &na);
  const BYTE* fb = FamilyName(b, &nb);
  if (!fa || !fb) return false;
  for (ULONG at = 0; at + 2 <= na && at + 2 <= nb; at += 2) {
    WCHAR ca, cb;
    std::memcpy(&ca, fa + at, 2);
    std::memcpy(&cb, fb + at, 2);
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
  return false;
}

// 28.4 rounded to whole pixels.
FIX RoundFix(LONG v) { return FIX((v + 8) & ~15); }

// Gives 28.4 device coordinates, while ToDevice below gives whole device units. Mixing the two
// puts a value out by a factor of 16.
POINTFIX ToFix(XFORMOBJ* xo, LONG x, LONG y) {
  POINTL in = {x, y};
  POINTFIX out = {0, 0};
  XFORMOBJ_bApplyXform(xo, XF_LTOFX, 1, &in, &out);
  return out;
}

POINTL ToDevice(XFORMOBJ* xo, LONG x, LONG y) {
  POINTL in = {x, y}, out = {0, 0};
  XFORMOBJ_bApplyXform(xo, XF_LTOL, 1, &in, &out);
  return out;
}

// The length keeps the unit of its input but loses direction, so callers that need a sign take it
// again from the font box.
LONG Length(POINTFIX v) { return LONG(Gfx_IntHypot(v.x, v.y)); }
LONG Length(POINTL v) { return LONG(Gfx_IntHypot(v.x, v.y)); }

}  // namespace

ULONG Font_DeviceFontCount(const CorePDEV* p) {
  // The clamp matters because the table has exactly DEVICE_FONT_MAX records and the loader fills
  // one for each font counted.
  ULONG n = p->job.oemdev.byDeviceFontCount;
  return n > DEVICE_FONT_MAX ? DEVICE_FONT_MAX : n;
}

BOOL Font_InitDeviceFontInfo(CorePDEV* p) {
  p->deviceFontCount = 0;
  p->fontCaps = 0;
  p->fontMemory = 0;
  return TRUE;
}

// Event 1 only notes how many fonts the table will hold: it is loaded when a
// font is first asked for (Font_DeviceFontTable).
BOOL Font_SetupDeviceFonts(CorePDEV* p, FullDMode*, int event) {
  if (event == 1) {
    Font_FreeDeviceFontTable(p);
    // A non-zero count with no table is what tells Font_DeviceFontTable that a load is still due.
    p->deviceFontTableCount = Font_DeviceFontCount(p);
  } else if (event == 2) {
    // With the count at zero, a late call to Font_DeviceFontTable returns null instead of loading
    // the table again.
    p->deviceFontTableCount = 0;
    Font_FreeDeviceFontTable(p);
  }
  return TRUE;
}

DeviceFontRecord* Font_DeviceFontTable(CorePDEV* p) {
  if (!Font_LoadedDeviceFontTable(p) && p->deviceFontTableCount != 0) Font_LoadDeviceFontTable(p);
  return Font_LoadedDeviceFontTable(p);
}

// Call this only when no table is loaded, since the old pointer is dropped without being freed. If
// the allocation fails the count stays 0, so later requests do not try again.
void Font_LoadDeviceFontTable(CorePDEV* p) {
  const ULONG count = Font_DeviceFontCount(p);
  p->native.deviceFontTable = nullptr;
  p->deviceFontTableCount = 0;
  auto* table = static_cast<DeviceFontRecord*>(EngAllocMem(FL_ZERO_MEMORY, sizeof(DeviceFontRecord) * DEVICE_FONT_MAX, 0));
  if (!table) return;
  // The pointer must be stored before the loop: Font_LoadWidthTable finds its record through
  // Font_DeviceFontTable, which would otherwise return null, and no widths would be loaded.
  p->native.deviceFontTable = table;
  for (ULONG n = 0; n < count; ++n) Font_LoadDeviceFont(p, &table[n], n);
  // The count includes fonts that failed to load, which is why users of a record test its ifi
  // first.
  p->deviceFontTableCount = count;
}

// The record must be entry n of the table, because the width table is stored through the table and
// not through this pointer. A result of 1 does not mean the metrics were loaded; a non-null ifi
// does.
BOOL Font_LoadDeviceFont(CorePDEV* p, DeviceFontRecord* record, ULONG n) {
  ULONG size = 0;
  const BYTE* data = Font_FindResource(p, n + 1, RT_DEVICE_FONT, &size);
  DeviceFontResourceHeader h;
  if (!ReadHeader(data, size, &h)) return 0;

  // The IFIMETRICS block: its own size first; a block that leaves the
  // resource, or is smaller than the record, is not loaded.
  ULONG cjThis = 0;
  // An offset too near the end leaves cjThis at 0, so the next test stops at its first half,
  // before its subtraction could wrap.
  if (h.metricsOffset <= size - 4) std::memcpy(&cjThis, data + h.metricsOffset, 4);
  if (cjThis < sizeof(IFIMETRICS) || cjThis > size - h.metricsOffset) return 1;
  auto* ifi = static_cast<IFIMETRICS*>(EngAllocMem(FL_ZERO_MEMORY, cjThis, 0));
  if (!ifi) return 1;
  std::memcpy(ifi, data + h.metricsOffset, cjThis);
  ifi->cjThis = cjThis;
  record->ifi = ifi;
  const bool fixed = IsFixedPitch(ifi);
  ifi->flInfo = !fixed ? kInfoProportional : ifi->jWinCharSet == SHIFTJIS_CHARSET ? kInfoDbcsFixed : kInfoFixed;
  if (ifi->fsSelection == 0) ifi->fsSelection = FM_SEL_REGULAR;
  ifi->fsType = 2;
  ifi->ulPanoseCulture = 0;
  if (ifi->jWinCharSet == SYMBOL_CHARSET) {
    ifi->lCharBias = 0;
    // The masking is done on the record's own copy, so both Font_QueryFont and the family
    // comparison see the masked names.
    for (PTRDIFF name : {ifi->dpwszFamilyName, ifi->dpwszStyleName, ifi->dpwszFaceName, ifi->dpwszUniqueName})
      MaskSymbolName(ifi, name);
  }
  ifi->panose = {};
  ifi->panose.bSerifStyle = (ifi->jWinPitchAndFamily & 0xF0) == FF_SWISS ? kPanoseSans : 0;
  // Maps the weight to the PANOSE scale: 400 gives 5 and 700 gives 8.
  ifi->panose.bWeight = BYTE(ifi->usWinWeight / 100 + 1);
  ifi->panose.bProportion = (ifi->jWinPitchAndFamily & 1) ? kPanoseMonospaced : 0;

  if (ifi->jWinCharSet == ANSI_CHARSET || ifi->jWinCharSet == SYMBOL_CHARSET) {
    record->glyphSet = EngComputeGlyphSet(0, 0, 256);
  } else if (ifi->jWinCharSet == SHIFTJIS_CHARSET) {
    ULONG setSize = 0;
    // Shift-JIS fonts all read glyph-set resource 1, but each record builds its own copy, so the
    // records can be freed independently.
    const BYTE* set = Font_FindResource(p, 1, RT_DEVICE_GLYPHSET, &setSize);
    if (set) record->glyphSet = NativeGlyphSet(set, setSize);
  }
  // Has to follow the metrics setup, since it reads the pitch and character range from the
  // record's ifi.
  Font_LoadWidthTable(p, n);

  if (h.nameOffset != 0 && h.nameOffset <= size && size - h.nameOffset >= sizeof(DeviceFontNameBlock)) {
    DeviceFontNameBlock block;
    std::memcpy(&block, data + h.nameOffset, sizeof block);
    std::memcpy(record->xlName, block.name, DEVICE_FONT_PCL_NAME_LENGTH);
    record->xlName[DEVICE_FONT_PCL_NAME_LENGTH] = 0;
    // Fonts come in groups of four: plain, bold, italic, bold italic. Index 7 is variant 3 and can
    // set both flags, but each also needs its letter in the name block.
    const ULONG variant = n % 4;
    record->boldSim = (variant == 1 || variant == 3) && block.name[17] == 'B';
    record->italicSim = (variant == 2 || variant == 3) && block.name[18] == 'I';
  }
  record->symbolSet = SymbolSetOf(n + 1);
  return 1;
}

void Font_LoadWidthTable(CorePDEV* p, ULONG n) {
  DeviceFontRecord* table = Font_DeviceFontTable(p);
  if (!table || n >= DEVICE_FONT_MAX) return;
  DeviceFontRecord& r = table[n];
  ULONG size = 0;
  const BYTE* data = Font_FindResource(p, n + 1, RT_DEVICE_FONT, &size);
  DeviceFontResourceHeader h;
  // Fixed-pitch fonts keep no table; Font_GetGlyphWidth answers for them from a single width in
  // the metrics.
  if (!r.ifi || IsFixedPitch(r.ifi) || !ReadHeader(data, size, &h)) {
    if (r.widths) EngFreeMem(r.widths);
    r.widths = nullptr;
    r.widthBytes = 0;
    return;
  }
  if (r.ifi->chLastChar < r.ifi->chFirstChar) return;
  // Two bytes for each character in the range plus one extra entry: 32 to 255 gives 225 entries,
  // or 450 bytes.
  r.widthBytes = WORD((r.ifi->chLastChar - r.ifi->chFirstChar + 2) * 2);
  if (!r.widths) {
    r.widths = static_cast<WORD*>(EngAllocMem(FL_ZERO_MEMORY, r.widthBytes, 0));
    if (!r.widths) {
      r.widthBytes = 0;
      return;
    }
    // A table that would run off the resource stays zero.
    if (h.widthOffset != 0 && h.widthOffset <= size && size - h.widthOffset >= r.widthBytes)
      std::memcpy(r.widths, data + h.widthOffset, r.widthBytes);
  }
}

void Font_FreeDeviceFontTable(CorePDEV* p) {
  // Uses the loaded pointer directly, because Font_DeviceFontTable could load the whole table just
  // to free it.
  DeviceFontRecord* table = Font_LoadedDeviceFontTable(p);
  if (!table) return;
  // Walks every record instead of using deviceFontTableCount, which Font_SetupDeviceFonts may
  // already have set to zero.
  for (ULONG n = 0; n < DEVICE_FONT_MAX; ++n) {
    DeviceFontRecord& r = table[n];
    EngFreeMem(r.widths);
    EngFreeMem(r.glyphSet);
    EngFreeMem(r.ifi);
    r = {};
  }
  EngFreeMem(table);
  p->native.deviceFontTable = nullptr;
}

WORD Font_GetGlyphWidth(CorePDEV* p, ULONG face, HGLYPH glyph) {
  DeviceFontRecord* table = Font_DeviceFontTable(p);
  if (!table || face < 1 || face > p->deviceFontTableCount) return 0;
  const DeviceFontRecord& r = table[face - 1];
  if (!r.ifi) return 0;
  // Glyphs beyond one byte, and fonts without a table, share one width: the maximum for
  // double-byte fixed pitch, otherwise the average.
  if (glyph > 255 || !r.widths)
    return WORD((r.ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) ? r.ifi->fwdMaxCharInc : r.ifi->fwdAveCharWidth);
  // The index counts entries and never goes below the table.
  LONG index = (glyph >= r.ifi->chFirstChar && glyph <= r.ifi->chLastChar) ? LONG(glyph) - r.ifi->chFirstChar
                                                                             : LONG(r.ifi->chDefaultChar) - r.ifi->chFirstChar;
  // With a first character of 32, glyph 65 reads entry 33. A default character below the first
  // gives a negative index and so width 0.
  if (index < 0 || ULONG(index) >= r.widthBytes / 2u) return 0;
  return r.widths[index];
}

IFIMETRICS* Font_QueryFont(CorePDEV* p, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  if (id) *id = 0;
  DeviceFontRecord* table = Font_DeviceFontTable(p);
  if (!table || face < 1 || face > p->deviceFontTableCount) return nullptr;
  // This is the table's own block, valid until the table is freed, and null if the font failed to
  // load.
  return table[face - 1].ifi;
}

PVOID Font_QueryFontTree(CorePDEV* p, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  if (id) *id = 0;
  DeviceFontRecord* table = Font_DeviceFontTable(p);
  if (mode != QFT_GLYPHSET || !table || face < 1 || face > p->deviceFontTableCount) return nullptr;
  return table[face - 1].glyphSet;
}

LONG Font_QueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID out, ULONG) {
  constexpr LONG kError = LONG(FD_ERROR);
  auto* p = reinterpret_cast<CorePDEV*>(dhpdev);
  DeviceFontRecord* table = Font_DeviceFontTable(p);
  if (!font || !table || font->iFace == 0 || font->iFace > p->deviceFontTableCount) return kError;
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
  IFIMETRICS* fontIfi = FONTOBJ_pifi(font);
  if (!xo || !fontIfi) return kError;
  bool known = false;
  // A face number in range does not prove that the font is one of the table's, so its family name
  // must also match some record.
  for (ULONG n = 0; n < p->deviceFontTableCount && !known; ++n) known = table[n].ifi && SameFamily(table[n].ifi, fontIfi);
  if (!known) return kError;
  DeviceFontRecord& r = table[font->iFace - 1];
  if (!r.ifi) return kError;
  XFORMOBJ_iGetFloatObjXform(xo, &r.lastXform);
  const IFIMETRICS* ifi = r.ifi;
  const bool sjis = ifi->jWinCharSet == SHIFTJIS_CHARSET;
  const bool fixed = IsFixedPitch(ifi);

  if (mode == QFD_GLYPHANDBITMAP) {
    if (!data) return 0;
    const LONG w = Font_GetGlyphWidth(p, font->iFace, glyph);
    const LONG bottom = RoundFix(Length(ToFix(xo, 0, ifi->rclFontBox.bottom)));
    const LONG top = RoundFix(Length(ToFix(xo, 0, ifi->rclFontBox.top)));
    // Puts back the sign that Length removed.
    data->fxInkBottom = ifi->rclFontBox.bottom < 0 ? -bottom : bottom;
    data->fxInkTop = ifi->rclFontBox.top < 0 ? -top : top;
    // Transforming 4096 units and shifting the product right by 12 keeps precision that a single
    // unit would lose. If 4096 units measure 3277 and w is 600, the result is 480, or 30 pixels in
    // 28.4. The product is 64-bit so it cannot overflow.
    const POINTFIX unit = ToFix(xo, 4096, 0);
    data->fxD = data->fxAB = RoundFix(LONG((LONGLONG(Length(unit)) * w) >> 12));
    // The shift by 32 turns a 28.4 value into the 28.36 form of ptqD.
    data->ptqD.x = LONGLONG(RoundFix(LONG((LONGLONG(unit.x) * w) >> 12))) << 32;
    data->ptqD.y = LONGLONG(RoundFix(LONG((LONGLONG(unit.y) * w) >> 12))) << 32;
    data->fxA = 0;
    data->hg = glyph;
    return 0;
  }
  if (mode != QFD_MAXEXTENTS) return kError;
  // A null buffer asks for the size needed.
  if (!out) return sizeof(FD_DEVICEMETRICS);
  auto* m = static_cast<FD_DEVICEMETRICS*>(out);
  m->flRealizedType = 0;
  const POINTFIX base = ToFix(xo, ifi->fwdUnitsPerEm, 0);
  const POINTFIX side = ToFix(xo, 0, -ifi->fwdUnitsPerEm);
  const LONG mBase = Length(base), u = Length(side);
  // Dividing by the length gives a unit vector; a zero length gives a zero vector instead of a
  // division by zero.
  m->pteBase = {mBase ? FLOATL(base.x) / mBase : 0, mBase ? FLOATL(base.y) / mBase : 0};
  m->pteSide = {u ? FLOATL(side.x) / u : 0, u ? FLOATL(side.y) / u : 0};
  const LONG h = (u >> 4) < 0 ? -(u >> 4) : (u >> 4);
  const LONG reso = p->job.oemdev.nResoV > 0 ? p->job.oemdev.nResoV : 600;
  // The em height in pixels becomes points: 100 pixels at 600 dpi is 12.
  const LONG points = h * 72 / reso;
  LONG leading;
  // Leading is in points here. For the 0x20 family, 12 points gives 2, 13 gives 3 and 14 gives 4;
  // other families take 196/1000 of the size, so 20 points gives 3.
  if (ifi->jWinPitchAndFamily & 0x10) leading = 2;
  else if (ifi->jWinPitchAndFamily & 0x20) leading = points <= 12 ? 2 : points < 14 ? 3 : 4;
  else leading = points * 196 / 1000;
  // The part of the font box above 1000 units, scaled to pixels: top 850 and bottom -200 exceed it
  // by 50, which is 5 pixels at a height of 100.
  LONG internal = (ifi->rclFontBox.top - ifi->rclFontBox.bottom - 1000) * h / 1000;
  if (internal < 0) internal = 0;
  // Leading in pixels less the internal part, then times 16 for 28.4: 2 points at 600 dpi is 16
  // pixels, less 5 leaves 11, stored as 176.
  LONG external = (leading * reso / 72 - internal) * 16;
  if (external < 0 || fixed) external = 0;
  m->lNonLinearExtLeading = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) ? 0 : external;
  // For other fonts the field keeps the value the caller put there.
  if (fixed || (sjis && (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH))) m->lNonLinearIntLeading = 0;
  m->cxMax = ULONG(Length(ToDevice(xo, ifi->fwdMaxCharInc, 0)));
  // Shift-JIS fonts go by flInfo rather than the pitch bit, and the values set at load give them
  // no constant-width bit, so their lD is 0.
  const bool fixedWidth = sjis ? (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0 : (ifi->jWinPitchAndFamily & 1) != 0;
  m->lD = fixedWidth ? LONG(m->cxMax) : 0;
  m->fxMaxAscender = RoundFix(Length(ToFix(xo, 0, ifi->rclFontBox.top)));
  LONG g = ifi->rclFontBox.bottom < 0 ? -ifi->rclFontBox.bottom : ifi->rclFontBox.bottom;
  if ((fixed && !sjis) || (sjis && fixed && !(ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH))) {
    // With bottom below zero this comes to 1000 - top, so ascent and descent together fill 1000
    // units: top 800 and bottom -300 give 200, not 300. A top above 1000 gives 0.
    g = g + ifi->rclFontBox.bottom - ifi->rclFontBox.top + 1000;
    if (g < 0) g = 0;
  }
  m->fxMaxDescender = RoundFix(Length(ToFix(xo, 0, g)));
  // Font positions count up from the baseline and device rows count down, hence the negation; the
  // thickness is a size and keeps its sign.
  m->ptlUnderline1 = ToDevice(xo, 0, -ifi->fwdUnderscorePosition);
  m->ptlStrikeout = ToDevice(xo, 0, -ifi->fwdStrikeoutPosition);
  m->ptlULThickness = ToDevice(xo, 0, ifi->fwdUnderscoreSize);
  m->ptlSOThickness = m->ptlULThickness;
  return sizeof(FD_DEVICEMETRICS);
}

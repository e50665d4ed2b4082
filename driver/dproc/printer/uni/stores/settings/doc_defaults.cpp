// The model's document defaults, written into the document template at
// start-up. Every entry that the description lacks leaves the template's
// value; nothing is reported.
#include <vlmplat/windows.h>

#include <algorithm>
#include <cstring>

#include "datafile/datafile.h"
#include "doc_defaults.h"
#include "layout/layout.h"
#include "model/device_description.h"
#include "model/file_access.h"
#include "model/fixed_keys.h"
#include "model/option_lists.h"
#include "model/option_records.h"
#include "model/trays.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "stores/localize/tables.h"
#include "settings_internal.h"

namespace {

using model_io::EqualsNoCase;

// ---- reading rules ---------------------------------------------------------------------

struct ListEntry {
  DWORD entry = 0;
  DWORD flags = 0;
  DWORD count = 0;  // index slots that lie inside the file
  DWORD defaultOffset = 0;
  DWORD indexOffset = 0;
};

bool OpenEntry(DataFile* file, LPCSTR name, ListEntry* out) {
  if (!file) return false;
  DWORD entry = DataFile_FindEntry(file, name);
  if (entry == 0) return false;
  VpdEntryHeader header = {};
  VpdListHeader list = {};
  DataFile_ReadEntry(file, entry, &header);
  DataFile_ReadListHeader(file, entry + VPD_LIST_HEADER_OFFSET, &list);
  out->entry = entry;
  out->flags = header.flags;
  out->count = DataFile_RangeInFile(file, list.indexOffset, 4) ? DataFile_BoundCount(file, list.count, 4) : 0;
  out->defaultOffset = list.defaultOffset;
  out->indexOffset = list.indexOffset;
  return true;
}

DWORD IndexAt(DataFile* file, const ListEntry& entry, DWORD i) {
  DWORD at = 0;
  DataFile_ReadDword(file, entry.indexOffset + 4 * i, &at);
  return at;
}

// The keyword of the entry's default element (at most 127 characters).
bool DefaultKey(DataFile* file, LPCSTR name, char (&key)[128]) {
  return file && DataFile_GetDefaultKey(file, name, key, sizeof key) && key[0];
}

// The id of the entry's default record: option, item and small records hold
// it at byte 12, output paper records at byte 16.
bool DefaultId(DataFile* file, LPCSTR name, LONG* out, DWORD idOffset = 12) {
  ListEntry entry;
  if (!OpenEntry(file, name, &entry) || entry.defaultOffset == 0) return false;
  if (!DataFile_RangeInFile(file, entry.defaultOffset + idOffset, 4)) return false;
  DWORD id = 0;
  if (!DataFile_ReadDword(file, entry.defaultOffset + idOffset, &id)) return false;
  *out = static_cast<LONG>(id);
  return true;
}

bool RangeDefault(DataFile* file, LPCSTR name, LONG* out) { return GetRangeDefault(file, name, out) != FALSE; }

// Position of the default element in the entry's listed order.
bool DefaultPosition(DataFile* file, LPCSTR name, LONG* out) {
  ListEntry entry;
  char key[128];
  if (!OpenEntry(file, name, &entry) || !DefaultKey(file, name, key)) return false;
  for (DWORD i = 0; i < entry.count; ++i) {
    DWORD keyOffset = 0;
    DataFile_ReadDword(file, IndexAt(file, entry, i), &keyOffset);
    char text[DATAFILE_STRING_BUFFER] = {};
    if (keyOffset != 0 && DataFile_ReadString(file, keyOffset, text) && EqualsNoCase(text, key)) {
      *out = static_cast<LONG>(i);
      return true;
    }
  }
  return false;
}

// The display text of the entry's default element.
bool DefaultText(DataFile* file, LPCSTR name, WCHAR (&text)[DATAFILE_WSTRING_BUFFER]) {
  ListEntry entry;
  if (!OpenEntry(file, name, &entry) || entry.defaultOffset == 0) return false;
  VpdElement element = {};
  DataFile_ReadElement(file, entry.defaultOffset, &element);
  return element.textOffset != 0 && DataFile_ReadWString(file, element.textOffset, text);
}

// ---- default keyword: the setting's option table ----------------------------------------------

using fixedkeys::FixedTable;
using fixedkeys::kFixedTables;
using fixedkeys::kPositionSettings;

bool StartsWithNoCase(const char* text, const char* prefix, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b || a == 0) return false;
  }
  return true;
}

// The row that the default keyword picks. An exact keyword (ignoring case)
// wins; only without one does a row whose keyword agrees over the length of
// the shorter of the two count, and never for an empty keyword.
struct KeywordMatch {
  bool found = false;
  bool exact = false;
  LONG value = 0;
  const OptionRecord* row = nullptr;

  void Offer(const char* rowKey, const char* keyword, LONG rowValue, const OptionRecord* optionRow) {
    if (exact || !rowKey[0] || !keyword[0]) return;
    if (EqualsNoCase(rowKey, keyword)) {
      *this = {true, true, rowValue, optionRow};
      return;
    }
    size_t shorter = std::min(std::strlen(rowKey), std::strlen(keyword));
    if (!found && StartsWithNoCase(rowKey, keyword, shorter)) *this = {true, false, rowValue, optionRow};
  }
};

void OfferList(KeywordMatch& match, const OptionRecord* list, const char* keyword) {
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row)) {
    if (row->rowSize < sizeof(OptionRecord)) break;  // a broken table ends here
    match.Offer(row->keyword, keyword, row->id, row);
  }
}

// The UI's built-in option table of the setting ("FontDownload",
// "EdgeType_op", ...), as registered for the localisation pass. Its built-in
// rows are read, so a table that the pass has already cut still offers every
// keyword the driver knows.
const OptionRecord* BuiltInOptionTable(const char* setting) {
  const LocalizedTable* table = FindLocalizedTable(setting);
  if (!table || table->kind != TableKind::Options || table->rowSize < sizeof(OptionRecord)) return nullptr;
  return reinterpret_cast<const OptionRecord*>(table->builtIn);
}

// The model's own lists that the settings of the same name use.
const OptionRecord* ModelList(const DeviceDescription* desc, const char* setting) {
  if (!desc) return nullptr;
  if (EqualsNoCase(setting, "NME_Density")) return desc->NMEDensityList;
  if (EqualsNoCase(setting, "Smoothing_op")) return desc->SmoothingOpList;
  if (EqualsNoCase(setting, "Thinning_op")) return desc->ThinningOpList;
  if (EqualsNoCase(setting, "BindingEdge_MFP")) return desc->BindingEdgeMFPList;
  return nullptr;
}

void OfferFixed(KeywordMatch& match, const char* setting, const char* keyword) {
  const char* under = std::strchr(setting, '_');
  for (const FixedTable& table : kFixedTables) {
    if (!table.perObject) {
      if (!EqualsNoCase(table.setting, setting)) continue;
      for (size_t i = 0; i < table.count; ++i) match.Offer(table.rows[i].key, keyword, table.rows[i].value, nullptr);
      return;
    }
    // "Text_RGBGray", "Img_RGBGray", "Graph_RGBGray" share the text keys.
    if (!under || !EqualsNoCase(under + 1, table.setting)) continue;
    size_t prefix = static_cast<size_t>(under - setting) + 1;
    if (!(prefix == 5 && StartsWithNoCase(setting, "Text_", 5)) && !(prefix == 4 && StartsWithNoCase(setting, "Img_", 4)) &&
        !(prefix == 6 && StartsWithNoCase(setting, "Graph_", 6)))
      continue;
    for (size_t i = 0; i < table.count; ++i) {
      char key[64];
      std::memcpy(key, setting, prefix);
      std::strncpy(key + prefix, table.rows[i].key + 5, sizeof key - prefix - 1);
      key[sizeof key - 1] = 0;
      match.Offer(key, keyword, table.rows[i].value, nullptr);
    }
    return;
  }
}

struct Context {
  OEMDEV* t;
  DataFile* file;
  DeviceDescription* desc;
  BOOL full;
};

// The value of the setting's row for the entry's default keyword.
bool KeywordValue(const Context& c, const char* setting, LONG* out, const OptionRecord** outRow = nullptr) {
  char key[128];
  if (!DefaultKey(c.file, setting, key)) return false;
  KeywordMatch match;
  if (DocDefaultsTableFinder finder = GetDocDefaultsTableFinder()) OfferList(match, finder(setting), key);
  if (!match.found) OfferList(match, ModelList(c.desc, setting), key);
  if (!match.found) OfferFixed(match, setting, key);
  // Last, so that its few rows never shadow an exact keyword of the rule tables.
  if (!match.found) OfferList(match, BuiltInOptionTable(setting), key);
  if (!match.found) {
    for (const char* name : kPositionSettings) {
      LONG position = 0;
      if (EqualsNoCase(name, setting) && DefaultPosition(c.file, setting, &position)) {
        *out = position;
        return true;
      }
    }
    return false;
  }
  *out = match.value;
  if (outRow) *outRow = match.row;
  return true;
}

// ---- the rules ----------------------------------------------------------------------------------

// The packed fields are written by value (no reference binds to them).
#define VLM_SET(getter, name, field)                                      \
  do {                                                                    \
    LONG value_ = 0;                                                      \
    if (getter(c, name, &value_)) field = static_cast<decltype(field)>(value_); \
  } while (0)
#define SetId(c, name, field) VLM_SET(IdOf, name, field)
#define SetRange(c, name, field) VLM_SET(RangeOf, name, field)
#define SetKeyword(c, name, field) VLM_SET(KeywordOf, name, field)
#define SetTray(c, name, field) VLM_SET(TrayOf, name, field)

bool IdOf(const Context& c, const char* name, LONG* out) { return DefaultId(c.file, name, out); }
bool RangeOf(const Context& c, const char* name, LONG* out) { return RangeDefault(c.file, name, out); }
bool KeywordOf(const Context& c, const char* name, LONG* out) { return KeywordValue(c, name, out); }
bool TrayOf(const Context& c, const char* name, LONG* out) { return GetPaperSourceDefaultId(out, name, c.file) != FALSE; }

void CopyWide(WCHAR* out, size_t capacity, const WCHAR* text) {
  size_t i = 0;
  for (; i + 1 < capacity && text[i]; ++i) out[i] = text[i];
  for (; i < capacity; ++i) out[i] = 0;
}

void LoadPaper(const Context& c, LPCSTR paperKey) {
  OEMDEV& t = *c.t;
  LONG id = 0;
  VpdPaperRecordBytes bytes = {};
  if (!GetPaperSizeRecord(c.file, c.desc, paperKey && paperKey[0] ? paperKey : nullptr, &id, &bytes)) return;
  PaperFileRecord paper = RecordView<PaperFileRecord>(bytes);
  // An entry without a default record names no paper.
  if (paper.keyOffset == 0 && paper.id == 0 && paper.width == 0) return;
  t.nPaperSize = static_cast<SHORT>(id);
  t.sizPaper.cx = static_cast<SHORT>(paper.width);
  t.sizPaper.cy = static_cast<SHORT>(paper.length);
  t.rcMargin.left = static_cast<SHORT>(paper.margins[0]);
  t.rcMargin.top = static_cast<SHORT>(paper.margins[1]);
  t.rcMargin.right = static_cast<SHORT>(paper.margins[2]);
  t.rcMargin.bottom = static_cast<SHORT>(paper.margins[3]);
}

void LoadOutPaper(const Context& c) {
  OEMDEV& t = *c.t;
  LONG id = 0;
  if (!DefaultId(c.file, "OutPaperSize", &id, 16)) return;
  t.nOutPaperSize = static_cast<SHORT>(id);
  // "Same as paper size" and "Auto" print on the paper itself.
  if (id == layout::kOutPaperAuto || id == layout::kOutPaperSameAsInput) {
    t.sizOutPaper.cx = t.sizPaper.cx;
    t.sizOutPaper.cy = t.sizPaper.cy;
    return;
  }
  // Output paper records carry no size: the paper of the same id gives it.
  const OptionRecord* row = c.desc ? FindOptionById(c.desc->PaperSizeList, id) : nullptr;
  if (row && row->rowSize == sizeof(PaperRow)) {
    const PaperRow* paper = reinterpret_cast<const PaperRow*>(row);
    t.sizOutPaper.cx = static_cast<SHORT>(paper->width);
    t.sizOutPaper.cy = static_cast<SHORT>(paper->length);
  }
}

// Watermark elements are 80 bytes.
#pragma pack(push, 1)
struct WatermarkElement {
  DWORD keyOffset;
  BYTE reserved4[16];
  DWORD titleOffset;  // 20
  BYTE reserved24[8];
  DWORD textOffset;  // 32
  BYTE reserved36[8];
  DWORD fontOffset;  // 44
  WORD style;        // 48
  BYTE reserved50[2];
  WORD size;  // 52
  BYTE reserved54[2];
  DWORD color;  // 56
  WORD angle;   // 60
  BYTE reserved62[2];
  LONG x;      // 64
  LONG y;      // 68
  WORD frame;  // 72
  BYTE reserved74[2];
  BYTE background;  // 76
  BYTE firstPage;   // 77
  BYTE repeat;      // 78
  BYTE reserved79;
};
#pragma pack(pop)
static_assert(sizeof(WatermarkElement) == 80);
static_assert(offsetof(WatermarkElement, titleOffset) == 20 && offsetof(WatermarkElement, fontOffset) == 44);
static_assert(offsetof(WatermarkElement, color) == 56 && offsetof(WatermarkElement, angle) == 60);
static_assert(offsetof(WatermarkElement, frame) == 72 && offsetof(WatermarkElement, repeat) == 78);

void ReadWideInto(DataFile* file, DWORD offset, WCHAR* out, size_t capacity) {
  WCHAR text[DATAFILE_WSTRING_BUFFER] = {};
  if (offset != 0) DataFile_ReadWString(file, offset, text);
  CopyWide(out, capacity, text);
}

void LoadWatermark(const Context& c) {
  OEMDEV& t = *c.t;
  ListEntry entry;
  char key[128];
  if (OpenEntry(c.file, "Watermark", &entry) && DefaultKey(c.file, "Watermark", key)) {
    for (DWORD i = 0; i < entry.count; ++i) {
      WatermarkElement e = {};
      DWORD at = IndexAt(c.file, entry, i);
      if (at == 0) continue;
      DataFile_ReadBytes(c.file, at, sizeof e, &e);
      char text[DATAFILE_STRING_BUFFER] = {};
      if (e.keyOffset == 0 || !DataFile_ReadString(c.file, e.keyOffset, text) || !EqualsNoCase(text, key)) continue;
      t.wWmkListPos = static_cast<WORD>(i);
      if (!EqualsNoCase(key, "WM_None")) {
        // A fresh document's watermark is the list's row whole: its key (by
        // which the lists find it) and its switches too, so that a job that
        // only switches the watermark on prints what the list offers.
        std::memset(t.WmkInfo.szKey, 0, sizeof t.WmkInfo.szKey);
        std::memcpy(t.WmkInfo.szKey, text, strnlen(text, sizeof t.WmkInfo.szKey - 1));
        t.WmkInfo.bBkGrnd = e.background;
        t.WmkInfo.bFstPg = e.firstPage;
        t.WmkInfo.bMultiStamp = e.repeat;
        ReadWideInto(c.file, e.titleOffset, t.WmkInfo.szWmkTitle, 32);
        ReadWideInto(c.file, e.textOffset, t.WmkInfo.szWmkStr, 129);
        ReadWideInto(c.file, e.fontOffset, t.WmkInfo.szFontName, 32);
        t.WmkInfo.nStyle = static_cast<SHORT>(e.style);
        t.WmkInfo.wSize = e.size;
        t.WmkInfo.crColor = e.color;
        t.WmkInfo.nAngle = static_cast<SHORT>(e.angle);
        t.WmkInfo.ptWmkPos.x = e.x;
        t.WmkInfo.ptWmkPos.y = e.y;
        t.WmkInfo.wFrame = e.frame;
        if (!c.desc || !c.desc->ColorDevice) t.WmkInfo.crColor = 0x808080;
      }
      break;
    }
  }
  if (c.desc && !c.desc->ColorDevice) {
    LONG d = 0;
    if (RangeDefault(c.file, "WM_TextDensity", &d)) {
      if (d < 0) d = 0;
      t.WmkInfo.crColor = d < 256 ? static_cast<DWORD>(255 - d) * 0x010101u : 0;
    } else {
      t.WmkInfo.crColor = 0x808080;
    }
  }
}

void LoadResolution(const Context& c) {
  OEMDEV& t = *c.t;
  char key[128];
  if (!c.desc || !DefaultKey(c.file, "Resolution", key)) return;
  int position = FindOptionIndex(c.desc->ResolutionList, key);
  const OptionRecord* row = OptionRowAt(c.desc->ResolutionList, position);
  if (position < 0 || !row || row->rowSize != sizeof(ResolutionRow)) return;
  const ResolutionRow* r = reinterpret_cast<const ResolutionRow*>(row);
  t.byResolution = static_cast<BYTE>(position);
  t.nResoH = r->resolutionH;
  t.nResoV = r->resolutionV;
  t.nResoHV = r->resolution3;
  t.nBitsPixel = r->bitsPerPixel == 1 ? 1 : 24;
}

void LoadProfile(const Context& c, const char* setting, SHORT& value, OemProfile* profile) {
  LONG v = 0;
  const OptionRecord* row = nullptr;
  if (!KeywordValue(c, setting, &v, &row)) return;
  value = static_cast<SHORT>(v);
  if (!profile) return;
  // The name shown for the row; a table row without one takes the element's text.
  LPCWSTR name = row ? OptionDisplayName(row) : nullptr;
  WCHAR text[DATAFILE_WSTRING_BUFFER] = {};
  if (!name && DefaultText(c.file, setting, text)) name = text;
  if (name && name[0]) CopyWide(profile->szProfileName, 41, name);
}

void LoadColour(const Context& c) {
  OEMDEV& t = *c.t;
  SetKeyword(c, "ColorSetting", t.nColorMatch);
  SetKeyword(c, "Text_RGBColorMatch", t.ColorChar.nColorChg);
  SetKeyword(c, "Text_Halftone", t.ColorChar.nScreen);
  SetKeyword(c, "Text_RGBGray", t.ColorChar.nMkBlack);
  SetKeyword(c, "Img_RGBColorMatch", t.ColorImage.nColorChg);
  SetKeyword(c, "Img_Halftone", t.ColorImage.nScreen);
  SetKeyword(c, "Img_RGBGray", t.ColorImage.nMkBlack);
  char key[128];
  if (DefaultKey(c.file, "Graphics", key)) t.nColorGraphics = EqualsNoCase(key, "Graph_MatchImage") ? 1 : 0;
  SetKeyword(c, "Graph_RGBColorMatch", t.ColorGraphics.nColorChg);
  SetKeyword(c, "Graph_Halftone", t.ColorGraphics.nScreen);
  SetKeyword(c, "Graph_RGBGray", t.ColorGraphics.nMkBlack);
  LoadResolution(c);
  SHORT common = t.nCommonRGBColor, text = t.nCharRGBColor, image = t.nImageRGBColor, graph = t.nGraphicsRGBColor;
  LoadProfile(c, "RGBProf", common, nullptr);
  LoadProfile(c, "Text_RGBProf", text, &t.CharRGBSc);
  LoadProfile(c, "Img_RGBProf", image, &t.ImageRGBSc);
  LoadProfile(c, "Graph_RGBProf", graph, &t.GraphRGBSc);
  t.nCommonRGBColor = common;
  t.nCharRGBColor = text;
  t.nImageRGBColor = image;
  t.nGraphicsRGBColor = graph;
  if (c.desc && ApplyLocationDefaults("Prof_Location", &t, c.file, c.desc->ProfLocationList) && !c.full)
    t.dwProfSrcType = t.CharRGBSc.dwSrcType;
  SetKeyword(c, "Text_Destination", t.nCharDestColor);
  SetKeyword(c, "Img_Destination", t.nImageDestColor);
  SetKeyword(c, "Graph_Destination", t.nGraphDestColor);
  SetKeyword(c, "SimulationProf", t.nSimProfileMode);
  SetKeyword(c, "DestinationProf", t.nDestProfileMode);
  if (DefaultKey(c.file, "MatchPaperColor", key)) t.bMatchPaperColor = EqualsNoCase(key, "MatchPaperColorON") ? 1 : 0;
  SetKeyword(c, "Simu_CMYKGray", t.nSimCMYKGray);
  SetKeyword(c, "NME_Density", t.nNumberingDensity);
  SetKeyword(c, "Smoothing_op", t.nSmoothing);
  SetKeyword(c, "Thinning_op", t.nThinning);
  SetKeyword(c, "EdgeType_op", t.nEdgeType);
}

// The simple copy-protect dialog names its default string in
// "CPE_StringTYPE3_op": a row of the copy-protect string table, whose flag
// tells a string registered on the device (a recorded stamp) from a fixed one.
void LoadStampStringDefault(const Context& c) {
  char key[128];
  if (!DefaultKey(c.file, "CPE_StringTYPE3_op", key)) return;
  KeywordMatch match;
  OfferList(match, BuiltInOptionTable("CPE_String"), key);
  if (!match.row || match.row->rowSize != sizeof(FlaggedOptionRow)) return;
  const auto* row = reinterpret_cast<const FlaggedOptionRow*>(match.row);
  OEMDEV& t = *c.t;
  t.nStampType = row->deviceRegistered ? 1 : 0;
  if (row->deviceRegistered) t.nRecordStamp = static_cast<BYTE>(row->head.id);
  else t.nFixedStamp = static_cast<BYTE>(row->head.id);
}

void LoadCopyProtect(const Context& c) {
  OEMDEV& t = *c.t;
  if (!c.desc) return;
  if (c.desc->CopyProtect == oemval::kCopyProtectDriver) {
    SetKeyword(c, "CPDE_String", t.nFixedStamp);
    SetKeyword(c, "CPDE_Pattern", t.nBackPattern);
    return;
  }
  if (c.desc->CopyProtect_DlgType == 3) LoadStampStringDefault(c);
  SetKeyword(c, "CPE_CP_Pattern", t.nBackPattern);
  SetKeyword(c, "HFE_HeaderPosition", t.nHFE_HeaderPos);
  SetKeyword(c, "HFE_FooterPosition", t.nHFE_FooterPos);
  SetKeyword(c, "CopyProtect_op", t.nCSE_CopyProtectOp);
  SetKeyword(c, "CSE_CP_Pattern", t.nBackPattern);
}

void LoadFontSubstitution(const Context& c) {
  OEMDEV& t = *c.t;
  // The built-in block holds the five Western rows followed by the four Japanese ones.
  static const OEMDEV builtIn = [] {
    OEMDEV block;
    OemDevLoadBuiltInDefaults(block);
    return block;
  }();
  int rows = 9;
  if (c.full && c.desc && (c.desc->Dlg_ColorSetting == 2 || c.desc->Dlg_ColorSetting == 7)) rows = 5;
  std::memset(t.SubTTFontName, 0, sizeof t.SubTTFontName);
  std::memset(t.bySubPrnFontIndex, 0, sizeof t.bySubPrnFontIndex);
  std::memset(t.SubPrnFontName, 0, sizeof t.SubPrnFontName);
  std::memset(t.SubTTFontNameNumber, 0, sizeof t.SubTTFontNameNumber);
  for (int i = 0; i < rows; ++i) {
    std::memcpy(t.SubTTFontName[i], builtIn.SubTTFontName[i], 32);
    t.bySubPrnFontIndex[i] = builtIn.bySubPrnFontIndex[i];
    std::memcpy(t.SubPrnFontName[i], builtIn.SubPrnFontName[i], 32);
    LONG sum = 0;
    for (int k = 0; k < 32; ++k) sum += static_cast<BYTE>(t.SubTTFontName[i][k]);
    t.SubTTFontNameNumber[i] = sum;
  }
  t.SubFontEntryNum = static_cast<WORD>(rows);
}

void LoadBinding(const Context& c) {
  OEMDEV& t = *c.t;
  if (c.desc && c.desc->BindingEdge) {
    LONG portrait = oemval::kBindLongEdgeLeft, landscape = oemval::kBindLongEdgeTop;
    KeywordValue(c, "BindingEdge_PRN_Portrait", &portrait);
    KeywordValue(c, "BindingEdge_PRN_Landscape", &landscape);
    t.nBinding = static_cast<BYTE>(t.nOrientation == DMORIENT_PORTRAIT ? portrait : landscape);
  } else {
    if (!oemval::IsBindingEdgeMfpCode(t.nBinding)) t.nBinding = oemval::kBindAuto;
    SetKeyword(c, "BindingEdge_MFP", t.nBinding);
  }
  t.bBindingSame = t.nBindingUp == t.nBindingDown ? 1 : 0;
}

void LoadFonts(const Context& c) {
  OEMDEV& t = *c.t;
  ListEntry entry;
  LONG v = 0;
  t.nFontDownLoad = 1;
  if (OpenEntry(c.file, "FontDownload", &entry) && (entry.flags & VPD_ENTRY_FLAG_LOCALISE) &&
      KeywordValue(c, "FontDownload", &v))
    t.nFontDownLoad = static_cast<BYTE>(v);
  t.nTTFont = 1;
  char key[128];
  if (OpenEntry(c.file, "FontSubstitute", &entry) && (entry.flags & VPD_ENTRY_FLAG_LOCALISE) &&
      DefaultKey(c.file, "FontSubstitute", key) && EqualsNoCase(key, "FontSubstituteON"))
    t.nTTFont = 0;
}

void LoadWatermarkFonts(const Context& c) {
  ListEntry entry;
  if (!OpenEntry(c.file, "WM_Font", &entry)) return;
  WatermarkFontName* fonts = MutableWatermarkFontList();
  std::memset(fonts, 0, sizeof(WatermarkFontName) * WATERMARK_FONT_COUNT);
  char defaultKey[128] = {};
  DefaultKey(c.file, "WM_Font", defaultKey);
  for (DWORD i = 0, n = 0; i < entry.count && n < WATERMARK_FONT_COUNT; ++i) {
    VpdElement element = {};
    DWORD at = IndexAt(c.file, entry, i);
    if (at == 0) continue;
    DataFile_ReadElement(c.file, at, &element);
    WCHAR text[DATAFILE_WSTRING_BUFFER] = {};
    if (element.textOffset != 0) DataFile_ReadWString(c.file, element.textOffset, text);
    CopyWide(fonts[n], WATERMARK_FONT_UNITS, text);
    char key[DATAFILE_STRING_BUFFER] = {};
    if (defaultKey[0] && element.keyOffset != 0 && DataFile_ReadString(c.file, element.keyOffset, key) &&
        EqualsNoCase(key, defaultKey))
      CopyWide(c.t->szCPFontName, 32, text);
    ++n;
  }
}

void LoadTraysAndCovers(const Context& c) {
  if (!c.desc) return;
  FillDefaultTrayRows(c.desc, c.t);
  SelectCoverOptionTables(c.desc, c.t);
  LoadPaperArrangementDefault(c.file, c.desc, c.t);
}

}  // namespace

BOOL ApplyLocationDefaults(LPCSTR entryName, OEMDEV* block, DataFile* file, const OptionRecord* list) {
  LONG id = 0;
  if (!block || !entryName || !GetLocationDefaultId(entryName, file, list, &id)) return FALSE;
  const DWORD v = static_cast<DWORD>(id);
  if (EqualsNoCase(entryName, "OzuReru_Location")) {
    block->dwOvlSrcType = v;
  } else if (EqualsNoCase(entryName, "Prof_Location")) {
    block->CharRGBSc.dwSrcType = v;
    block->ImageRGBSc.dwSrcType = v;
    block->GraphRGBSc.dwSrcType = v;
    block->SimProfile.dwSrcType = v;
    block->DestProfile.dwSrcType = v;
  }
  return TRUE;
}

void LoadPaperArrangementDefault(DataFile* file, const DeviceDescription* desc, OEMDEV* block) {
  BYTE arrangement = 0;
  if (block && GetPaperArrangementDefault(file, desc, &arrangement)) block->bPaperArrangement = arrangement;
}

void LoadJobRetentionDefault(DataFile* file, const DeviceDescription* desc, OEMDEV* block) {
  BYTE retention = 0;
  if (block && GetJobRetentionDefault(file, desc, &retention)) block->nOutputMethod = retention;
}

void FillDefaultTrayRows(const DeviceDescription* desc, OEMDEV* block) {
  DefaultTrayRow rows[10] = {};
  const int n = block ? GetDefaultTrayRows(desc, rows) : 0;
  for (int i = 0; i < n; ++i) {
    PTInfo& tray = block->PTInfoEach[i];
    std::memset(tray.szKey, 0, sizeof tray.szKey);
    model_io::CopyField(tray.szKey, sizeof tray.szKey, rows[i].keyword, sizeof rows[i].keyword);
    tray.nValue = rows[i].id;
    tray.nPaperType2 = block->nMediaType;
    tray.nPaperWeight = block->PTInfoAuto.nPaperWeight;
    tray.nPaperColor = block->PTInfoAuto.nPaperColor;
    tray.nPaperPrePunched = block->PTInfoAuto.nPaperPrePunched;
  }
}

void SelectCoverOptionTables(const DeviceDescription* desc, OEMDEV* block) {
  const CoverOptionChoice covers = SelectCoverOptionChoice(desc);
  block->nFrontCoverMode = covers.frontCoverMode;
  block->nBackCoverMode = covers.backCoverMode;
  PointStaticOptionTable("FrontCover_op", covers.frontByDriver ? "FrontCover" : "FrontCover.2");
  PointStaticOptionTable("BackCover_op", covers.backByDriver ? "BackCover" : "BackCover.2");
}

void ApplyDocDefaults(OEMDEV* block, DataFile* file, DeviceDescription* desc, BOOL full, LPCSTR paperKey,
                      HMODULE fontLibraryInstance, LPCWSTR fontLibraryName) {
  if (!block || !file) return;
  const Context c{block, file, desc, full};
  OEMDEV& t = *block;
  const bool mfp = desc && desc->PaperSizeFigureMFP;
  LONG v = 0;

  LoadPaper(c, paperKey);
  LoadOutPaper(c);
  if (DefaultId(file, "MediaType", &v)) {
    t.nMediaType = static_cast<SHORT>(v);
    t.PTInfoAuto.nPaperType2 = static_cast<SHORT>(v);
  }
  SetId(c, "MediaWeight", t.PTInfoAuto.nPaperWeight);
  SetId(c, "MediaColor", t.PTInfoAuto.nPaperColor);
  SetId(c, "MediaPrePunched", t.PTInfoAuto.nPaperPrePunched);
  SetId(c, "InTray", t.nDefaultSource);
  SetRange(c, "Copies", t.nCopies);
  SetId(c, "Collate", t.bCollate);
  SetRange(c, "Zoom", t.nScale);
  LoadJobRetentionDefault(file, desc, &t);
  SetCustomPaperDefaults(&t, mfp);
  SetId(c, "PaperOption1", t.bPaperOption1);
  SetId(c, "PaperOption2", t.bPaperOption2);
  SetId(c, "Staple", t.nStapleMode);
  SetId(c, "HolePunch", t.nPunchNum);
  SetId(c, "Folding", t.nFoldingMode);
  SetId(c, "Combination", t.nLayoutMode);
  SetId(c, "OutputTray", t.nOutBin);
  SetId(c, "OutputOrder", t.nOutputMode);

  PerPageListDefaults* perPage = MutablePerPageListDefaults();
  SetId(c, "PerPageListStaple", perPage->staple);
  SetTray(c, "PerPageListPaperSrc", perPage->paperSource);
  SetId(c, "PerPageListPrintType", perPage->printType);
  SetRange(c, "PPSInsertPage", perPage->insertPages);

  if (RangeDefault(file, "BindShift_Front", &v)) {
    t.nBindingUp = static_cast<SHORT>(v);
    t.nBindingUp_Inch = static_cast<SHORT>(Mm10ToInch(v, true));
  }
  if (RangeDefault(file, "BindShift_Back", &v)) {
    t.nBindingDown = static_cast<SHORT>(v);
    t.nBindingDown_Inch = static_cast<SHORT>(Mm10ToInch(v, true));
  }
  SetId(c, "DoubleSides", t.nDuplex);
  // The description gives millimetres.
  if (RangeDefault(file, "ImgShiftPrn_FrontH", &v)) {
    t.nFrontImgShiftX = static_cast<SHORT>(v * 10);
    t.nFrontImgShiftX_Inch = static_cast<SHORT>(Mm10ToInch(v * 10, false));
  }
  if (RangeDefault(file, "ImgShiftPrn_FrontV", &v)) {
    t.nFrontImgShiftY = static_cast<SHORT>(v * 10);
    t.nFrontImgShiftY_Inch = static_cast<SHORT>(Mm10ToInch(v * 10, false));
  }
  if (RangeDefault(file, "ImgShiftPrn_BackH", &v)) {
    t.nBackImgShiftX = static_cast<SHORT>(v * 10);
    t.nBackImgShiftX_Inch = static_cast<SHORT>(Mm10ToInch(v * 10, false));
  }
  if (RangeDefault(file, "ImgShiftPrn_BackV", &v)) {
    t.nBackImgShiftY = static_cast<SHORT>(v * 10);
    t.nBackImgShiftY_Inch = static_cast<SHORT>(Mm10ToInch(v * 10, false));
  }
  SetRange(c, "DivideFinish", t.nPageLoopNum);
  SetId(c, "OHP_Interleave", t.nOHPMode);
  SetTray(c, "FCoverTray", t.nFrontCoverTray);
  SetTray(c, "BCoverTray", t.nBackCoverTray);
  SetTray(c, "SeparatePageTray", t.CoverPrinter.nSeparatorTray);
  SetTray(c, "OHPIntTray", t.nOHPTray);
  if (desc) ApplyLocationDefaults("OzuReru_Location", &t, file, desc->OzuReruLocationList);
  LoadWatermark(c);
  SetRange(c, "NME_StartNumber", t.nNumberingStartNum);
  SetRange(c, "CPE_CP_Density", t.nCPE_CP_Density);
  SetRange(c, "CPE_SS_Density", t.nCPE_SS_Density);
  t.DateTimePageNo.nPN_PrintCover = desc && desc->DateTimePage_DlgType == 1 ? 1 : 0;
  SetRange(c, "DPE_PageNumStartNum", t.DateTimePageNo.nPN_StartNum);
  SetRange(c, "DPE_NumberingStartNum", t.DateTimePageNo.nNM_StartNumPRN);
  t.nSelectTwoColors = desc && desc->BlackCNRed ? 6 : 0;
  LoadColour(c);
  LoadCopyProtect(c);
  SetRange(c, "Dnst_Density", t.nMonoDensity);
  SetRange(c, "ColAdj_Brightness", t.nMonoBrightness);
  SetRange(c, "ColAdj_Contrast", t.nMonoContrast);
  SetId(c, "Img_Edge", t.bImageEdgeEnhance);
  SetId(c, "Text_Edge", t.bCharEdgeEnhance);
  SetId(c, "Graph_Edge", t.bGraphEdgeEnhance);
  SetId(c, "EdgeType", t.bEdgeType);
  SetKeyword(c, "PrintWithBlack_op", t.nPrintBlack);
  SetId(c, "AutoTrapping", t.bAutoTrapping);
  if (KeywordValue(c, "ColAdj_PureBlack", &v)) {
    int8_t pureBlack = static_cast<int8_t>(v);
    t.ColorAdjustMFP.OthersAll.nPureBlack = pureBlack;
    t.ColorAdjustMFP.EachText.Others.nPureBlack = pureBlack;
    t.ColorAdjustMFP.EachPhoto.Others.nPureBlack = pureBlack;
    t.ColorAdjustMFP.EachEtcType2.Others.nPureBlack = pureBlack;
  }
  LoadFontSubstitution(c);
  if (desc) {
    desc->ExcelJobCtrlDefault = 1;
    if (DefaultId(file, "ExcelJobCtrl", &v)) desc->ExcelJobCtrlDefault = v;
  }
  SetId(c, "RectOutMode", t.bRectOutMode);
  SetId(c, "ChkBlankRatio", t.bChkBlankRatio);
  SetKeyword(c, "ChkBlankRatio_op", t.nChkBlankRatio);
  LoadBinding(c);
  if (full) LoadFonts(c);
  t.sizServerPaper.cx = t.sizInUserDefPaperMM.cx;
  t.sizServerPaper.cy = t.sizInUserDefPaperMM.cy;
  if (fontLibraryInstance && fontLibraryName) LoadXLFontList(fontLibraryInstance, file, fontLibraryName);
  LoadTraysAndCovers(c);
  if (desc && desc->Dlg_ColorAdjust == 1 && desc->Dlg_ColorAdjustType == 3) {
    t.ColorAdjustMFP.nMatchSettings = 1;
    t.ColorAdjustMFP.nMatchType = 0;
  }
  LoadWatermarkFonts(c);
}

void LoadDocDefaults(DataFile* file, DeviceDescription* desc, BOOL full, LPCSTR paperKey,
                     HMODULE fontLibraryInstance, LPCWSTR fontLibraryName) {
  ApplyDocDefaults(GetDocumentTemplate(), file, desc, full, paperKey, fontLibraryInstance, fontLibraryName);
}

/*
 * Folds the announced fields of an incoming DEVMODE into the driver's OEMDEV block, normalizes the
 * block and copies the result to the public fields of a target DEVMODE. Prc_MergeDMode filters the
 * announcement first, merges one setting at a time, runs the dmode::Norm steps and ends in
 * Prc_UpdateCmnDModeArea, so the target receives normalized values. The block is the state the
 * helpers share: a paper, tray, media type or resolution not found in its list leaves that setting
 * as it was. Both directions ask ReadExcelJobCtrl about Excel, the merge for the application named
 * in the block, the update for the running process.
 */
#include <vlmplat/windows.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "dmode/dmode.h"
#include "dmode/layout.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "model/paper_ranges.h"
#include "model/switches.h"
#include "papers/papers.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "settings/opened_printer.h"
#include "startup/startup.h"

namespace {

// The printer the paper lists read: the block's own handle, else the one
// opened by name.
HANDLE PaperPrinter(const OEMDEV& block, HANDLE byName) {
  // The block keeps the handle in 32 bits. Zero and 0xFFFFFFFF, the low half of
  // INVALID_HANDLE_VALUE, count as no handle; other values are widened without sign extension.
  DWORD h = block.hPrinter;
  if (h != 0 && h != 0xFFFFFFFFu) return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(h));
  return byName;
}

// Ten units are compared, the nine characters and the terminator, so "EXCEL.EXE2" fails on the
// last one. Only a-z is folded, which keeps the result independent of the locale. A shorter name
// fails at its own terminator and is read no further, while maxUnits bounds a name that has none.
bool EqualsExcel(const WCHAR* name, int maxUnits) {
  static const char16_t kExcel[] = u"EXCEL.EXE";
  for (int i = 0; i < 10; ++i) {
    if (i >= maxUnits) return false;
    WCHAR c = name[i];
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
    if (c != kExcel[i]) return false;
  }
  return true;
}

// The announced fields of an incoming DEVMODE: bits of fields that lie past
// its dmSize are dropped, so nothing beyond the record is read.
DWORD AnnouncedFields(const DEVMODEW* in) {
  constexpr DWORD kHeadEnd = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (!in || in->dmSize < kHeadEnd) return 0;
  DWORD size = in->dmSize;
  DWORD fields = in->dmFields;
  struct Field {
    DWORD bit;
    size_t end;
  };
  // Each end is the first byte past the field. With a dmSize of 96 the record stops just before
  // dmYResolution, so DM_PRINTQUALITY is dropped even though dmPrintQuality itself fits, because
  // MergeResolution reads both. Bits without a row here pass through unchanged.
  static const Field kFields[] = {
      {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation) + 2},
      {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize) + 2},
      {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength) + 2},
      {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth) + 2},
      {DM_COPIES, offsetof(DEVMODEW, dmCopies) + 2},
      {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource) + 2},
      {DM_PRINTQUALITY, offsetof(DEVMODEW, dmYResolution) + 2},  // read as a pair
      {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution) + 2},
      {DM_COLOR, offsetof(DEVMODEW, dmColor) + 2},
      {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex) + 2},
      {DM_COLLATE, offsetof(DEVMODEW, dmCollate) + 2},
      {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType) + 4},
  };
  for (const Field& f : kFields)
    if (f.end > size) fields &= ~f.bit;
  return fields;
}

LONG Clamp(LONG v, LONG low, LONG high) { return v < low ? low : v > high ? high : v; }

// Adding 127, half of 254, rounds to the nearest unit for sizes that are not negative. 2970 (297
// mm) gives 2970127 / 254 = 11693 thousandths or 297127 / 254 = 1169 hundredths of an inch.
LONG TenthsToInch(LONG v, bool thousandths) { return thousandths ? (v * 1000 + 127) / 254 : (v * 100 + 127) / 254; }

// The first model paper row within 3 (0.1 mm) of the size, both bounds inclusive.
const PaperRow* MatchPaperRow(const DeviceDescription& desc, LONG width, LONG length) {
  for (const OptionRecord* r = desc.PaperSizeList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const PaperRow* row = reinterpret_cast<const PaperRow*>(r);
    LONG dw = row->width - width, dl = row->length - length;
    if (dw >= -3 && dw <= 3 && dl >= -3 && dl <= 3) return row;
  }
  return nullptr;
}

// Resolves the paper id, looks it up in the list and only then touches the block, so an unknown
// paper changes nothing. Paper 256 takes its size from the request or the block, held to the
// device's range; other papers take theirs from the list entry. Margins come from the entry in
// both cases.
void MergePaper(const DeviceDescription& desc, OEMDEV& d, const DEVMODEW& in, DWORD fields,
                const std::vector<CapsPaper>& papers, const DevOption* devOption) {
  // A size the application did not announce is the block's current custom size.
  LONG width = (fields & DM_PAPERWIDTH) ? LONG{in.dmPaperWidth} : LONG{d.sizInUserDefPaperMM.cx};
  LONG length = (fields & DM_PAPERLENGTH) ? LONG{in.dmPaperLength} : LONG{d.sizInUserDefPaperMM.cy};
  LONG id = in.dmPaperSize;
  // With id 0 the size alone chooses the paper: 2098 x 2972 finds a 2100 x 2970 row, and a size
  // near no row becomes the custom paper 256.
  if (id == 0) {
    const PaperRow* row = MatchPaperRow(desc, width, length);
    id = row ? row->head.id : 256;
  }
  LONG position = FindCapsPaper(papers, id);
  if (position < 0) return;
  // A block already on the announced paper keeps its sizes and margins. Paper 256 goes on, since
  // its size can change while its id stays the same.
  if (d.nPaperSize == in.dmPaperSize && d.nPaperSize != 256) return;
  d.nPaperSize = static_cast<SHORT>(id);

  const CapsPaper& entry = papers[position];
  LONG cx = entry.width, cy = entry.length;
  if (id == 256) {
    PaperExtent lo = {}, hi = {};
    GetPaperExtentRange(devOption, GetDeviceOptionTable(), &desc, &lo, &hi);
    // The upper limit is applied last and therefore wins. With a range of 900 to 3200, a width of
    // 500 becomes 900 and one of 4000 becomes 3200.
    cx = width < lo.width ? lo.width : width;
    if (cx > hi.width) cx = hi.width;
    cy = length < lo.length ? lo.length : length;
    if (cy > hi.length) cy = hi.length;
    // The inch pair is derived from the 0.1 mm pair and is recomputed only when that pair changes,
    // so both must be written together.
    if (cx != d.sizInUserDefPaperMM.cx || cy != d.sizInUserDefPaperMM.cy) {
      d.sizInUserDefPaperMM.cx = static_cast<SHORT>(cx);
      d.sizInUserDefPaperMM.cy = static_cast<SHORT>(cy);
      bool mfp = desc.PaperSizeFigureMFP != 0;
      d.sizInUserDefPaperIN.cx = TenthsToInch(cx, mfp);
      d.sizInUserDefPaperIN.cy = TenthsToInch(cy, mfp);
    }
  }
  d.rcMargin.left = static_cast<SHORT>(entry.margins[0]);
  d.rcMargin.top = static_cast<SHORT>(entry.margins[1]);
  d.rcMargin.right = static_cast<SHORT>(entry.margins[2]);
  d.rcMargin.bottom = static_cast<SHORT>(entry.margins[3]);
  d.sizPaper.cx = static_cast<SHORT>(cx);
  d.sizPaper.cy = static_cast<SHORT>(cy);
  // Bit 0x1000 is the one PaperPositions sets in the ids of spooler forms, the first being 0x1001.
  // Custom paper ids (512-522) do not have it.
  if (id & 0x1000) d.sizServerPaper = d.sizPaper;
  // FitScale receives the block, so this stays after the new paper id, margins and size are in
  // place.
  if (d.bScaleAuto) d.nScale = static_cast<SHORT>(dmode::FitScale(desc, d));
  if (d.nOutPaperSize == 356 || d.nOutPaperSize == 357) d.sizOutPaper = d.sizPaper;
}

// Takes a resolution only when a model row has exactly this pair. Several rows may share it: the
// first match stores the pair and its nResoHV, after which the later ones no longer differ from
// the block, and the last match supplies byResolution. With matching rows of ids 4 and 7, nResoHV
// comes from row 4 and byResolution is 7. A block that already holds the pair keeps all its
// values.
void MergeResolution(const DeviceDescription& desc, OEMDEV& d, const DEVMODEW& in) {
  const ResolutionRow* last = nullptr;
  bool changed = false;
  for (const OptionRecord* r = desc.ResolutionList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const ResolutionRow* row = reinterpret_cast<const ResolutionRow*>(r);
    if (row->resolutionH != in.dmPrintQuality || row->resolutionV != in.dmYResolution) continue;
    last = row;
    if (d.nResoH != in.dmPrintQuality || d.nResoV != in.dmYResolution) {
      d.nResoH = in.dmPrintQuality;
      d.nResoV = in.dmYResolution;
      d.nResoHV = row->resolution3;
      changed = true;
    }
  }
  // Every matching row holds the new pair: the last of them names it.
  if (changed) d.byResolution = static_cast<BYTE>(last->head.id);
}

// Only a model whose DmColor is 3 lets the application choose. Monochrome is taken when the colour
// list has a row with id 1; otherwise the block keeps its mode.
void MergeColor(const DeviceDescription& desc, OEMDEV& d, SHORT color) {
  if (desc.DmColor != 3) return;
  if (color == DMCOLOR_COLOR) {
    d.nColorMode = 0;
  } else if (color == DMCOLOR_MONOCHROME && d.nColorMode != 1) {
    if (const OptionRecord* row = FindOptionById(desc.SelectColorList, 1)) d.nColorMode = static_cast<BYTE>(row->id);
  }
}

// The merge's spreadsheet rule: the job control is on and the block was
// made for the spreadsheet.
bool MergeExcelRule(const DeviceDescription& desc, const OEMDEV& d, HANDLE byName, LPCWSTR printerName) {
  if (!byName) return false;
  DWORD ctrl = ReadExcelJobCtrl(byName, printerName, static_cast<DWORD>(desc.ExcelJobCtrlDefault));
  WCHAR app[16];
  std::memcpy(app, d.szAppFileName, sizeof app);
  return ctrl != 0 && EqualsExcel(app, 16) && app[9] == 0;
}

}  // namespace

bool IsHostExcel() {
  // The extra unit keeps path[n] inside the array when n equals MAX_PATH.
  WCHAR path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return false;
  path[n] = 0;
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  return EqualsExcel(name, 10);
}

// Reads the user's ExcelJobCtrl value for this printer and returns `fallback` whenever a step
// fails, so callers cannot tell a missing value from a stored one equal to the default.
DWORD ReadExcelJobCtrl(HANDLE printer, LPCWSTR printerName, DWORD fallback) {
  if (!printer || !printerName) return fallback;
  DWORD needed = 0;
  // The first call only asks for the size. The buffer must hold the whole result, because
  // pDriverName points to a string inside it.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W) || needed > (1u << 20)) return fallback;
  std::unique_ptr<BYTE[]> buffer(new BYTE[needed]());
  if (!GetPrinterW(printer, 2, buffer.get(), needed, &needed)) return fallback;
  const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
  if (!info->pDriverName) return fallback;
  while (*printerName == u'\\') ++printerName;
  // Leading backslashes are gone by now, so "\\srv\P1" ends the key as "srv\P1"; the backslash
  // left in it opens one more key level.
  WCHAR key[1024];
  if (VlmFormatW(key, 1024, u"Software\\%s\\%s\\%s", RegistryVendorName, info->pDriverName, printerName) <= 0)
    return fallback;
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return fallback;
  DWORD type = 0, value = 0, size = sizeof value;
  LSTATUS rc = RegQueryValueExW(h, u"ExcelJobCtrl", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return fallback;
  return value;
}

VLM_EXPORT void Prc_NormalizeDMode(DEVMODEW*, OEMDEV*, DWORD, LPCWSTR) {}

VLM_EXPORT void Prc_MergeDMode(DEVMODEW* target, OEMDEV* block, DWORD passThrough, const DEVMODEW* incoming,
                               LPCWSTR printerName, const DevOption* devOption) {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!block || !desc) return;
  OEMDEV& d = *block;
  // Later calls get this zeroed copy, so without a devOption they see all-zero options instead of
  // a null pointer.
  DevDMode local = {};
  if (devOption) std::memcpy(&local.devOption, devOption, sizeof local.devOption);

  DWORD fields = AnnouncedFields(incoming);
  OpenedPrinter printer(printerName);
  // Without usable fields the merge is skipped, yet the block is still normalized and copied to
  // the target.
  if (fields) {
    const DEVMODEW& in = *incoming;
    if ((fields & DM_ORIENTATION) && (in.dmOrientation == 1 || in.dmOrientation == 2))
      d.nOrientation = static_cast<BYTE>(in.dmOrientation);
    if (fields & DM_PAPERSIZE) {
      auto papers = CollectMergePapers(desc, GetDeviceOptionTable(), &local.devOption, PaperPrinter(d, printer.get()));
      MergePaper(*desc, d, in, fields, papers, &local.devOption);
    }
    if ((fields & DM_MEDIATYPE) && FindOptionById(desc->MediaTypeList, static_cast<LONG>(in.dmMediaType)))
      d.nMediaType = static_cast<SHORT>(in.dmMediaType);
    if (fields & DM_COPIES) {
      // A CopiesMax of zero or less counts as 1, so the upper bound never falls below the lower.
      // With a maximum of 999, 0 copies become 1 and 1500 become 999.
      LONG maxCopies = desc->CopiesMax > 0 ? desc->CopiesMax : 1;
      d.nCopies = static_cast<WORD>(Clamp(in.dmCopies, 1, maxCopies));
    }
    if ((fields & DM_DEFAULTSOURCE) && FindOptionById(desc->InTrayList, in.dmDefaultSource))
      d.nDefaultSource = in.dmDefaultSource;
    if (fields & (DM_PRINTQUALITY | DM_YRESOLUTION)) MergeResolution(*desc, d, in);
    if (fields & DM_COLOR) MergeColor(*desc, d, in.dmColor);
    bool excel = MergeExcelRule(*desc, d, printer.get(), printerName);
    // dmOrientation lies before dmDuplex in the record, so it can be read here even when
    // DM_ORIENTATION was not announced.
    if ((fields & DM_DUPLEX) && !excel) layout::MergeDuplex(desc, d, in.dmDuplex, in.dmOrientation);
    // Collation goes straight to the target, as Prc_UpdateCmnDModeArea sets only its field bit and
    // never the value.
    if ((fields & DM_COLLATE) && target && (in.dmCollate == 0 || in.dmCollate == 1)) target->dmCollate = in.dmCollate;
  }
  dmode::NormBindingEdge(*desc, d);
  dmode::NormPageLayout(d);
  dmode::NormBookletOrder(d);
  dmode::NormLayoutMode(*desc, d);
  Prc_UpdateCmnDModeArea(target, block, &local, passThrough, printerName);
}

VLM_EXPORT void Prc_UpdateCmnDModeArea(DEVMODEW* target, OEMDEV* block, DevDMode* devDMode, DWORD,
                                       LPCWSTR printerName) {
  const DeviceDescription* desc = GetDeviceDescription();
  if (!target || !block || !desc) return;
  const OEMDEV& d = *block;
  if (printerName) {
    // Clearing first leaves no rest of a longer old name behind the terminator; lstrcpynW cuts the
    // new one to 31 units.
    std::memset(target->dmDeviceName, 0, sizeof target->dmDeviceName);
    lstrcpynW(target->dmDeviceName, printerName, CCHDEVICENAME);
  }
  OpenedPrinter printer(printerName);
  auto papers = CollectMergePapers(desc, GetDeviceOptionTable(), devDMode ? &devDMode->devOption : nullptr,
                                   PaperPrinter(d, printer.get()));
  LONG position = FindCapsPaper(papers, d.nPaperSize);

  target->dmOrientation = d.nOrientation;
  target->dmPaperSize = d.nPaperSize;
  target->dmPaperLength = d.sizPaper.cy;
  target->dmPaperWidth = d.sizPaper.cx;
  target->dmCopies = static_cast<SHORT>(d.nCopies);
  target->dmDefaultSource = d.nDefaultSource;
  target->dmPrintQuality = d.nResoH;
  target->dmColor = desc->DmColor == 2 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  bool excel = false;
  if (IsHostExcel())
    excel = ReadExcelJobCtrl(printer.get(), printerName, static_cast<DWORD>(desc->ExcelJobCtrlDefault)) != 0;
  // The target's old dmDuplex is an input here, so it must not be overwritten earlier.
  target->dmDuplex = dmode::PublicDuplex(*desc, d, excel, target->dmDuplex);
  target->dmYResolution = d.nResoV;
  // An nTTFont other than 0 or 1 leaves the target's dmTTOption as it was.
  if (d.nTTFont == 0) target->dmTTOption = DMTT_SUBDEV;
  if (d.nTTFont == 1) target->dmTTOption = DMTT_DOWNLOAD;
  target->dmMediaType = static_cast<DWORD>(static_cast<LONG>(d.nMediaType));
  target->dmICMMethod = d.ColorICM.nMethod;
  target->dmICMIntent = d.ColorICM.nIntent;
  target->dmFields |= DM_COLLATE;
  std::memset(target->dmFormName, 0, sizeof target->dmFormName);
  // A paper missing from the list leaves the form name empty and withdraws DM_FORMNAME. A found
  // one fills in the name but does not set the bit.
  if (position >= 0) {
    lstrcpynW(target->dmFormName, papers[position].name, CCHFORMNAME);
  } else {
    target->dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
  }
}

// The pure parts of the preview pane: the option block of the printer view,
// the "Printer Info" address, the view button's caption key, the pane of a
// template and the scroll arithmetic.
#include <vlmplat/text.h>

#include <cstring>

#include <string>

#include "dialog_ids.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "sheetui/preview/preview.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"

namespace {

// The offsets used here, such as 1, 41 and 165, are not multiples of four, so the value is copied
// bytewise instead of stored through a DWORD pointer. The caller must keep offset + 4 inside the
// block.
void PutU32(PrinterViewInfo* b, size_t offset, DWORD v) { std::memcpy(b->bytes + offset, &v, 4); }

// An active slot wins over the stored setting; without a work area the stored setting is used.
LONG OverrideOr(const UIWorkArea* work, int slot, LONG value) {
  if (work && work->PrinterView[slot].active) return work->PrinterView[slot].value;
  return value;
}

}  // namespace

// The block is cleared first, so a field that is skipped below reads as zero. Without a devOption
// it stays entirely zero, and for a printer view only the two pointers are filled in.
void FillPrinterViewInfo(PrinterViewInfo* b, BOOL document, const PrinterViewInputs& in) {
  std::memset(b, 0, sizeof *b);
  if (!in.devOption) return;
  b->bytes[0] = document ? 1 : 0;
  const auto table = reinterpret_cast<ULONGLONG>(in.optionTable);
  const auto devOption = reinterpret_cast<ULONGLONG>(in.devOption);
  // Each pointer is stored twice: its low 32 bits here and its full 64 bits in the fields below.
  PutU32(b, 1, DWORD(table));
  PutU32(b, 5, DWORD(devOption));
  b->optionTable64 = table;
  b->devOption64 = devOption;
  if (!document) return;
  if (in.trayKeyword) {
    // At most 31 characters are copied, so byte 40 keeps the zero from the memset and ends the
    // keyword just before the bin flags at 41.
    size_t n = strnlen(in.trayKeyword, 32);
    std::memcpy(b->bytes + 9, in.trayKeyword, n < 32 ? n : 31);
  }
  // The position in this table, not the numeric order, gives the flag: 258 lands at 41, 273 at
  // index 5 and so at 61, 281 at 85. An unlisted bin sets no flag.
  static const LONG kBins[12] = {258, 271, 272, 274, 276, 273, 275, 277, 278, 279, 280, 281};
  for (int i = 0; i < 12; ++i)
    if (in.outBin == kBins[i]) PutU32(b, 41 + size_t(i) * 4, 1);
  PutU32(b, 89, in.centerStapleFold ? 1 : 0);
  PutU32(b, 117, in.trim ? 1 : 0);
  if (in.folding) {
    struct Slot {
      LONG mode;
      size_t offset;
    };
    static const Slot kModes[] = {{3, 101}, {4, 105}, {5, 109}, {6, 113}, {15, 121}, {13, 125}, {14, 129},
                                  {1, 133}, {2, 137}, {7, 141}, {8, 145}, {9, 149}, {10, 153}, {11, 157},
                                  {12, 161}};
    for (const Slot& s : kModes)
      if (in.foldingMode == s.mode) PutU32(b, s.offset, 1);
  }
  // This holds the folding value itself, not a flag reduced to 0 or 1.
  PutU32(b, 165, DWORD(in.folding));
}

// Collects the inputs from the sheet and leaves the layout to FillPrinterViewInfo. Active
// PrinterView slots 0 to 4 take precedence over the record; trim has no slot and comes from the
// record.
void BuildPrinterViewInfo(PrinterViewInfo* block, BOOL document, const PROPSHEETPAGEW* page) {
  PrinterViewInputs in;
  in.devOption = Sheet_GetDevOption(page);
  in.optionTable = GetDeviceOptionTable();
  const OEMDEV* d = Sheet_GetOEMDEV(page);
  if (document && d) {
    const UIWorkArea* work = Sheet_GetWorkArea(page);
    const SHORT tray = SHORT(OverrideOr(work, 0, d->nDefaultSource));
    const DeviceDescription* desc = GetDeviceDescription();
    for (const BYTE* row = desc ? reinterpret_cast<const BYTE*>(desc->InTrayList) : nullptr; row;) {
      const auto* r = reinterpret_cast<const OptionRecord*>(row);
      // Rows are stepped by their own rowSize. An empty keyword ends the list, and a row shorter
      // than the record ends it too, which also stops a zero size from looping forever.
      if (r->keyword[0] == 0 || r->rowSize < sizeof(OptionRecord)) break;
      if (SHORT(r->id) == tray) {
        in.trayKeyword = r->keyword;
        break;
      }
      row += r->rowSize;
    }
    in.outBin = OverrideOr(work, 1, d->nOutBin);
    in.centerStapleFold = OverrideOr(work, 2, d->bCenterStapleFold);
    in.trim = d->bTrim;
    in.folding = OverrideOr(work, 3, d->bFolding);
    in.foldingMode = OverrideOr(work, 4, d->nFoldingMode);
  }
  FillPrinterViewInfo(block, document, in);
}

namespace {

bool IsDigits(const std::u16string& s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool IsHostLabelChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
}

// A host name or an IPv4 address: dot-separated labels of letters, digits
// and hyphens, none empty and none starting or ending with a hyphen.
bool IsHostName(const std::u16string& h) {
  if (h.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t dot = h.find(u'.', start);
    const std::u16string label = h.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start);
    // A leading, trailing or doubled dot yields an empty label, so "a..b" is refused here.
    if (label.empty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-') return false;
    for (char16_t c : label)
      if (!IsHostLabelChar(c)) return false;
    if (dot == std::u16string::npos) return true;
    start = dot + 1;
  }
}

// An IPv6 address: hexadecimal groups and colons (two to seven), an IPv4
// tail allowed.
bool IsIpv6(const std::u16string& h) {
  int colons = 0;
  for (char16_t c : h) {
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (c == u':') ++colons;
    else if (!hex && c != u'.') return false;
  }
  return colons >= 2 && colons <= 7;
}

}  // namespace

BOOL FormatPrinterInfoUrl(const char* host, LPWSTR url, int capacity) {
  if (!host || !host[0] || !url || capacity <= 0) return FALSE;
  url[0] = 0;
  WCHAR wide[64] = {};
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, host, -1, wide, 64) <= 0) wide[63] = 0;
  // A name too long for the buffer makes the conversion fail; the last element is zeroed so that
  // the string built below still ends.
  wide[63] = 0;
  // The address goes to the shell: a host name, an IPv4 address (either with
  // the port the device answers on) or an IPv6 address, and nothing else.
  std::u16string h = wide;
  std::u16string shown;
  const size_t colon = h.find(u':');
  // A percent sign or a second colon marks IPv6; a single colon separates a port.
  if (h.find(u'%') != std::u16string::npos || (colon != std::u16string::npos && h.find(u':', colon + 1) != std::u16string::npos)) {
    // The zone after the percent sign is dropped and the rest bracketed: fe80::1%12 becomes
    // [fe80::1].
    h = h.substr(0, h.find(u'%'));
    if (!IsIpv6(h)) return FALSE;
    shown = u"[" + h + u"]";
  } else {
    const std::u16string name = h.substr(0, colon);
    if (!IsHostName(name)) return FALSE;
    if (colon != std::u16string::npos) {
      const std::u16string port = h.substr(colon + 1);
      // The tests run in this order because std::stol throws on text without digits; five digits
      // give at most 99999, which fits a long.
      if (!IsDigits(port) || port.size() > 5 || std::stol(std::string(port.begin(), port.end())) > 65535) return FALSE;
    }
    shown = h;
  }
  return VlmFormatW(url, size_t(capacity), u"http://%s/", shown.c_str()) > 0;
}

const char* PreviewPane_ViewButtonKey(int dialogId, DWORD printerView) {
  if (printerView == 0) return "ViewPrinter";
  return (dialogId == tpl::kQuality || dialogId == 196 || dialogId == tpl::kQualityMono) ? "ViewQuality" : "ViewPaper";
}

// No id stands in two lists, so their order does not matter; an unlisted template gives 0.
int PreviewPane_PaneControlId(int dialogId) {
  static const int k1235[] = {100, 101, 104, 109, 110, 112, 113, 161, 171, 187, 190, 200, 201, 202, 203, 204, 206, 2288};
  static const int k1104[] = {102, 107, 156, 157, 207, 208};
  static const int k1236[] = {105, 196, 205, 2531};
  for (int id : k1235)
    if (id == dialogId) return 1235;
  for (int id : k1104)
    if (id == dialogId) return 1104;
  for (int id : k1236)
    if (id == dialogId) return 1236;
  return 0;
}

int PreviewPane_ScrollPosition(const SCROLLINFO& info, WPARAM request) {
  // The last position still shows a full page: a maximum of 100 with a page of 20 gives 80.
  const int last = info.nMax - int(info.nPage);
  int pos = info.nPos;
  switch (LOWORD(request)) {
    case SB_LINEUP: pos -= 10; break;
    case SB_LINEDOWN: pos += 10; break;
    case SB_PAGEUP: pos -= int(info.nPage); break;
    case SB_PAGEDOWN: pos += int(info.nPage); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = HIWORD(request); break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = last; break;
    default: break;
  }
  // The lower bound is applied last, so a page larger than the range ends at nMin instead of a
  // negative position.
  if (pos > last) pos = last;
  if (pos < info.nMin) pos = info.nMin;
  return pos;
}

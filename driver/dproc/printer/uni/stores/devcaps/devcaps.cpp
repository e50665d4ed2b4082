// Device capability answers: the paper lists in their capability form, the
// custom size extents, resolutions, media types and the device facts of the
// model, with the machine in use refining the print rates.
#include "stores/devcaps/devcaps.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "uikit/mdlib/model_library.h"
#include "model/option_lists.h"
#include "model/paper_ranges.h"
#include "stores/papers/papers.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "state/state.h"
#include "exports/export_guard.h"

namespace {

// A slot takes 128 bytes, so name n starts at byte n * 128 and the caller's buffer must hold the
// count times that.
constexpr int kNameSlot = 64;  // UTF-16 units per name in the name answers

// -1 other, 0 NT 4, 1 for 5.0, 2 for 5.1, 3 for 5.2, 4 for 6.0 and later.
LONG OsClass() {
  // The size field must be set before the call, since GetVersionExW uses it to tell which
  // structure it was given.
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info) || info.dwPlatformId != VER_PLATFORM_WIN32_NT) return -1;
  if (info.dwMajorVersion >= 6) return 4;
  // Minor 0 gives 1 and minor 1 gives 2; a minor of 2 or more is held at 3.
  if (info.dwMajorVersion == 5) return info.dwMinorVersion >= 2 ? 3 : static_cast<LONG>(info.dwMinorVersion) + 1;
  return info.dwMajorVersion == 4 ? 0 : -1;
}

// Writes one name slot: the text cut to 63 units and zero-filled.
void WriteNameSlot(BYTE* output, size_t index, const WCHAR* name, int max) {
  WCHAR slot[kNameSlot] = {};
  // Both limits are tested before name[i] is read, so a name that fills its field without a
  // terminator is not read past `max`. Stopping at 63 units leaves the last unit of the slot zero.
  for (int i = 0; i < max && i < kNameSlot - 1 && name[i]; ++i) slot[i] = name[i];
  std::memcpy(output + index * sizeof slot, slot, sizeof slot);
}

// `index` counts LONGs, not bytes or pairs, so the second half of pair i is at 2 * i + 1. The copy
// by memcpy asks no alignment of the caller's buffer.
void WriteLong(BYTE* output, size_t index, LONG value) { std::memcpy(output + index * 4, &value, 4); }

// The keyword of the value that installed option `option` holds, or none.
const char* InstalledValue(const DevOption* devOption, const DeviceOptionTable* table, const char* option) {
  // The path is option name, table row, the row's index into OptionIndex, the id stored there, and
  // finally the keyword of the value with that id. A break at any step gives null, which callers
  // take as no choice known.
  if (!devOption || !table) return nullptr;
  const DeviceOptionRow* row = FindDeviceOption(table, option);
  if (!row || !row->values || row->index < 0) return nullptr;
  DWORD k = static_cast<DWORD>(row->index);
  // The slot must lie inside the fixed array and also below the count the block itself declares,
  // since slots past that count hold no choice.
  if (k >= DEVOPTION_MAX_OPTIONS || k >= devOption->OptionCount) return nullptr;
  const OptionRecord* value = FindOptionById(row->values, static_cast<LONG>(devOption->OptionIndex[k]));
  return value ? value->keyword : nullptr;
}

// The machine named by the installed option "OpMachine" matches a machine
// row when the two names agree over the length of the shorter one. An empty
// keyword names no machine.
bool MachineMatches(const MachineRow& machine, const char* keyword) {
  // The name field may be full without a terminator, hence the bounded length; the keyword has to
  // be terminated.
  size_t a = strnlen(machine.name, sizeof machine.name), b = std::strlen(keyword);
  if (a == 0 || b == 0) return false;
  // A keyword "M1" matches rows "M1", "M1-X" and "M1-Y", so one keyword can match several rows and
  // the order of the list matters.
  return strncasecmp(machine.name, keyword, a < b ? a : b) == 0;
}

// Finds an item by its whole key, ignoring case. An empty key ends the list even before itemCount
// is reached.
const MachineItem* FindItem(const MachineRow& machine, const char* key) {
  if (!machine.items) return nullptr;
  for (LONG i = 0; i < machine.itemCount; ++i) {
    const MachineItem& item = machine.items[i];
    if (!item.key[0]) break;
    // The comparison stops at the size of the field, so a longer `key` that begins with a full
    // field would pass it; the equal length rules that out.
    if (strncasecmp(item.key, key, sizeof item.key) == 0 && strnlen(item.key, sizeof item.key) == std::strlen(key))
      return &item;
  }
  return nullptr;
}

LONG Decimal(const MachineItem& item) {
  // The extra zero byte terminates a value that fills its whole field, which strtol needs. Text
  // without leading digits gives 0.
  char text[sizeof item.value + 1] = {};
  std::memcpy(text, item.value, sizeof item.value);
  return static_cast<LONG>(std::strtol(text, nullptr, 10));
}

// Calls `visit` for each machine that matches the machine in use, in order,
// until it returns true.
template <class Visit>
void ForMachineInUse(const DeviceDescription* desc, const DeviceOptionTable* table, const DevDMode* devDMode,
                     Visit visit) {
  // Without the settings block, or in a model without this option, no machine is visited and the
  // callers keep the device facts they started from.
  if (!devDMode || !FindDeviceOption(table, "OpMachine")) return;
  const char* keyword = InstalledValue(&devDMode->devOption, table, "OpMachine");
  if (!keyword || !desc->MachineList) return;
  for (LONG m = 0; m < desc->MachineCount; ++m) {
    const MachineRow& machine = desc->MachineList[m];
    if (!machine.name[0]) break;
    // A visitor that returns false passes the row over, so the search goes on to the next matching
    // machine.
    if (MachineMatches(machine, keyword) && visit(machine)) return;
  }
}

struct PrintRate {
  LONG rate;
  LONG unit;
};

PrintRate GetPrintRate(const DeviceDescription* desc, const DeviceOptionTable* table, const DevDMode* devDMode) {
  BYTE unit = desc->PrintRateUnit;
  // Units 2 to 4 are kept and other values become 1: a stored 0 or 9 is answered as 1, a stored 3
  // as 3.
  PrintRate r{desc->PrintRate, unit >= 2 && unit <= 4 ? unit : 1};
  ForMachineInUse(desc, table, devDMode, [&](const MachineRow& machine) {
    const MachineItem* rate = FindItem(machine, "PrintRate");
    const MachineItem* unitItem = FindItem(machine, "PrintRateUnit");
    // A machine with neither key does not decide. With only one of the two, the other half of the
    // answer stays the device's own.
    if (!rate && !unitItem) return false;
    if (rate) r.rate = Decimal(*rate);
    if (unitItem) {
      const char* v = unitItem->value;
      // The text is compared without case and mapped to the numbers that the device record uses.
      // An unknown word leaves the unit unchanged.
      if (strncasecmp(v, "CPS", sizeof unitItem->value) == 0) r.unit = 2;
      else if (strncasecmp(v, "LPM", sizeof unitItem->value) == 0) r.unit = 3;
      else if (strncasecmp(v, "IPM", sizeof unitItem->value) == 0) r.unit = 4;
      else if (strncasecmp(v, "PPM", sizeof unitItem->value) == 0) r.unit = 1;
    }
    return true;
  });
  return r;
}

LONG GetPrintRatePPM(const DeviceDescription* desc, const DeviceOptionTable* table, const DevDMode* devDMode) {
  LONG ppm = desc->PrintRatePPM;
  // This search is separate from the one for the rate and its unit, so the two answers may come
  // from different machine rows when several match.
  ForMachineInUse(desc, table, devDMode, [&](const MachineRow& machine) {
    const MachineItem* item = FindItem(machine, "PrintRatePPM");
    if (!item) return false;
    ppm = Decimal(*item);
    return true;
  });
  return ppm;
}

// Writes one entry per paper in list order, so index i means the same paper in the id, size and
// name answers. The output carries no length: the caller asks with null first and sizes the buffer
// by the count.
LONG AnswerPapers(const std::vector<CapsPaper>& papers, WORD capability, BYTE* output) {
  if (output) {
    for (size_t i = 0; i < papers.size(); ++i) {
      const CapsPaper& p = papers[i];
      switch (capability) {
        case DC_PAPERS: {
          // Ids go out as 16-bit values packed two bytes apart, unlike the LONG pairs of the
          // sizes.
          WORD id = static_cast<WORD>(p.id);
          std::memcpy(output + i * 2, &id, 2);
          break;
        }
        case DC_PAPERSIZE:
          WriteLong(output, 2 * i, p.width);
          WriteLong(output, 2 * i + 1, p.length);
          break;
        default:  // DC_PAPERNAMES, DC_MEDIAREADY
          WriteNameSlot(output, i, p.name, kNameSlot - 1);
          break;
      }
    }
  }
  return static_cast<LONG>(papers.size());
}

LONG AnswerExtent(const DeviceDescription* desc, const DeviceOptionTable* table, const DevDMode* devDMode,
                  bool maximum, BYTE* output) {
  PaperExtent lo{}, hi{};
  GetPaperExtentRange(devDMode ? &devDMode->devOption : nullptr, table, desc, &lo, &hi);
  const PaperExtent& e = maximum ? hi : lo;
  if (output) {
    WriteLong(output, 0, e.width);
    WriteLong(output, 1, e.length);
  }
  // Width goes in the low word and length in the high word: 900 by 1270 gives 900 | (1270 << 16).
  // Each is cut to 16 bits here, while the output buffer gets the full values.
  return static_cast<LONG>((static_cast<DWORD>(e.width) & 0xFFFF) | ((static_cast<DWORD>(e.length) & 0xFFFF) << 16));
}

LONG AnswerResolutions(const DeviceDescription* desc, BYTE* output) {
  std::vector<std::pair<LONG, LONG>> kept;
  for (const OptionRecord* r = desc->ResolutionList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const ResolutionRow* row = reinterpret_cast<const ResolutionRow*>(r);
    std::pair<LONG, LONG> pair{row->resolutionH, row->resolutionV};
    bool seen = false;
    // Rows that differ in other fields but share both resolutions count once, at the place of the
    // first. The same filtered list serves count and output, so the two agree.
    for (const auto& k : kept) seen = seen || k == pair;
    if (!seen) kept.push_back(pair);
  }
  if (output) {
    for (size_t i = 0; i < kept.size(); ++i) {
      WriteLong(output, 2 * i, kept[i].first);
      WriteLong(output, 2 * i + 1, kept[i].second);
    }
  }
  return static_cast<LONG>(kept.size());
}

LONG AnswerMediaTypes(const DeviceDescription* desc, bool names, BYTE* output) {
  LONG n = 0;
  // The step in the loop head also runs after `continue`, so rows are counted when there is no
  // output.
  for (const OptionRecord* r = desc->MediaTypeList; r && r->keyword[0]; r = NextOptionRow(r), ++n) {
    if (!output) continue;
    if (names) {
      // At most 32 units of the display name are read, though the slot has room for 63.
      WriteNameSlot(output, n, reinterpret_cast<const OptionRow240*>(r)->displayName, 32);
    } else {
      WriteLong(output, n, r->id);
    }
  }
  return n;
}

}  // namespace

LONG AnswerDeviceCapability(const DeviceDescription* desc, const DeviceOptionTable* table, const DEVMODEW* devmode,
                            const OEMDEV* oemdev, const DevDMode* devDMode, WORD capability, void* output,
                            HANDLE printer) {
  // These tests come before the model is needed, so a caller without a model record still gets the
  // DEVMODE answers below.
  if (!devmode || !oemdev) return -1;
  BYTE* out = static_cast<BYTE*>(output);
  // The answers of the DEVMODE and the settings block need no model.
  switch (capability) {
    case DC_FIELDS: return static_cast<LONG>(devmode->dmFields);
    case DC_SIZE: return devmode->dmSize;
    case DC_EXTRA: return devmode->dmDriverExtra;
    case DC_VERSION: return devmode->dmSpecVersion;
    case DC_DRIVER: return devmode->dmDriverVersion;
    case DC_DUPLEX: return 1;
    case DC_COLLATE: return 1;
    case DC_TRUETYPE: {
      BYTE tt = oemdev->nTTFont;
      return tt == 0 ? DCTT_SUBDEV : tt == 1 ? DCTT_DOWNLOAD : 0;
    }
    case DC_ORIENTATION: return oemdev->bOrient270 ? 270 : 90;
    default: break;
  }
  if (!desc) return -1;
  switch (capability) {
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
      return AnswerPapers(CollectCapsPapers(desc, table, oemdev, devDMode, printer), capability, out);
    case DC_MEDIAREADY:
      // Always the settings block's own printer.
      return AnswerPapers(CollectCapsPapers(desc, table, oemdev, devDMode, nullptr), capability, out);
    case DC_MINEXTENT: return AnswerExtent(desc, table, devDMode, false, out);
    case DC_MAXEXTENT: return AnswerExtent(desc, table, devDMode, true, out);
    case DC_ENUMRESOLUTIONS: return AnswerResolutions(desc, out);
    case DC_COPIES: return desc->CopiesMax;
    case DC_STAPLE: return OsClass() >= 1 && desc->DevStaple ? 1 : 0;
    case DC_COLORDEVICE: return OsClass() >= 1 && desc->ColorDevice ? 1 : 0;
    case DC_PRINTRATE:
    case DC_PRINTRATEUNIT: {
      // Class 0 and the failure value -1 both end here, so the print rate queries are answered
      // from 5.0 on.
      if (OsClass() <= 0) return -1;
      PrintRate r = GetPrintRate(desc, table, devDMode);
      return capability == DC_PRINTRATE ? r.rate : r.unit;
    }
    case DC_PRINTRATEPPM:
      if (OsClass() <= 0) return -1;
      return GetPrintRatePPM(desc, table, devDMode);
    case DC_MEDIATYPENAMES: return AnswerMediaTypes(desc, true, out);
    case DC_MEDIATYPES: return AnswerMediaTypes(desc, false, out);
    default: return -1;  // bins, bin names, dependencies, NUp, memory and the rest
  }
}

// The function-level try also covers the calls into the model code, so a C++ exception becomes -1
// instead of leaving the export.
LONG Prc_DeviceCapabilities(const DEVMODEW* devmode, const OEMDEV* oemdev, const DevDMode* devDMode, DWORD,
                            DWORD capability, void* output, HANDLE printer) try {
  if (!devmode || !oemdev) return -1;
  const WORD index = static_cast<WORD>(capability & 0xFFFF);
  const DeviceDescription* desc = GetDeviceDescription();
  const DeviceOptionTable* table = GetDeviceOptionTable();
  // The model's library is asked even when there is no model record. Its return value decides, not
  // the answer: when it returns true, even an answer of -1 stands.
  if (PFN_DDProc_DeviceCapabilities ask = DDProc_Entries().DDProc_DeviceCapabilities) {
    LONG answer = -1;
    if (ask(desc, table, oemdev, devDMode ? &devDMode->devOption : nullptr, index, output, &answer)) return answer;
  }
  return AnswerDeviceCapability(desc, table, devmode, oemdev, devDMode, index, output, printer);
} catch (...) {
  return ExportFailure(LONG{-1});
}

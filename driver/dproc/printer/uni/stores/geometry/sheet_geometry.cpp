#include "stores/geometry/sheet_geometry.h"

#include <cstdio>
#include <cstring>

#include "stores/dmode/layout.h"
#include "layout/layout.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "stores/papers/papers.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "records/paperlist.h"
#include "stores/sheet/sheet.h"
#include "state/state.h"

namespace {

// The automatic tray ("InTrayAuto").
constexpr LONG kAutoTray = 7;

// A ceiling on the characters of a formatted decimal: sign, ten digits, point, ten digits.
constexpr int kDecimalChars = 32;

void CopyCut(LPWSTR out, int capacity, LPCWSTR text) {
  int i = 0;
  for (; text && text[i] && i < capacity - 1; ++i) out[i] = text[i];
  out[i] = 0;
}

}  // namespace

BYTE GetPrintedSheetOrientation(const DeviceDescription* desc, int o, const OEMDEV* d) {
  return static_cast<BYTE>(layout::PrintedSheetOrientation(desc, o, *d));
}

BYTE GetPrintedSheetOrientationNoLayout(const DeviceDescription* desc, int o, const OEMDEV* d) {
  if (!d->bLayout) return GetPrintedSheetOrientation(desc, o, d);
  OEMDEV flat = *d;
  flat.bLayout = 0;
  return GetPrintedSheetOrientation(desc, o, &flat);
}

int IsPrintedSheetLandscape(const OEMDEV* d) { return layout::IsPrintedSheetLandscape(*d); }

int GetAutoBindingEdge(const DeviceDescription* desc, LONG paperId, int s, const OEMDEV* d) {
  return layout::AutoBindingEdge(desc, paperId, s, *d);
}

int GetEffectiveBinding(const DeviceDescription* desc, int o, const OEMDEV* d) {
  return layout::EffectiveBinding(desc, o, *d);
}

BOOL IsLongEdgeBinding(const DeviceDescription* desc, int o, const OEMDEV* d) {
  return layout::BindsLongEdge(layout::EffectiveBinding(desc, o, *d), layout::PrintedSheetOrientation(desc, o, *d));
}

BOOL IsDuplexShortEdge(const DeviceDescription* desc, int o, const OEMDEV* d) {
  return layout::IsDuplexShortEdge(desc, o, *d);
}
BOOL IsDuplexLongEdge(const DeviceDescription* desc, int o, const OEMDEV* d) {
  return layout::IsDuplexLongEdge(desc, o, *d);
}
BOOL IsBookletShortEdge(const DeviceDescription* desc, int o, const OEMDEV* d) {
  return oemval::IsBooklet(*d) && !IsLongEdgeBinding(desc, o, d);
}
BOOL IsBookletLongEdge(const DeviceDescription* desc, int o, const OEMDEV* d) {
  return oemval::IsBooklet(*d) && IsLongEdgeBinding(desc, o, d);
}

WORD GetTrayPaperType(LONG tray, const OEMDEV* d) {
  if (tray == kTrayOfJob) tray = d->nDefaultSource;
  if (tray == kAutoTray) {
    const DeviceDescription* desc = GetDeviceDescription();
    return static_cast<WORD>(desc && desc->MediaTypeDetail ? d->PTInfoAuto.nPaperType2 : d->nMediaType);
  }
  const int row = FindTrayPaperInfo(tray, d);
  return row < 10 ? static_cast<WORD>(d->PTInfoEach[row].nPaperType2) : 0;
}

int FindTrayPaperInfo(LONG tray, const OEMDEV* d) {
  if (tray == kAutoTray) return 10;
  for (int i = 0; i < 10; ++i)
    if (d->PTInfoEach[i].nValue == tray) return i;
  return 10;
}

BOOL Norm_BindingEdge(OEMDEV* d) {
  static const DeviceDescription kNoModel = {};
  const DeviceDescription* desc = GetDeviceDescription();
  return dmode::NormBindingEdge(desc ? *desc : kNoModel, *d);
}

void FormatScaledDecimal(LONG value, LONG divisor, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  std::memset(buffer, 0, static_cast<size_t>(capacity) * sizeof(WCHAR));
  if (divisor == 0) return;
  char text[kDecimalChars * 2] = {};
  // In 64 bits so that the most negative value divides without overflow.
  const long long v = value, q = divisor;
  int n = std::snprintf(text, sizeof text, "%lld", v / q);
  if (divisor >= 2) {
    int digits = 1;
    for (long long p = 10; p < q; p *= 10) ++digits;
    long long r = v % q;
    if (r < 0) r = -r;
    // The remainder zero-padded to `digits` places (at most ten).
    char fraction[kDecimalChars] = {};
    for (int i = digits - 1; i >= 0; --i, r /= 10) fraction[i] = static_cast<char>('0' + r % 10);
    for (int i = static_cast<int>(std::strlen(fraction)) - 1; i >= 0 && fraction[i] == '0'; --i) fraction[i] = 0;
    if (fraction[0]) {
      // A negative value whose integer part is 0 keeps its sign.
      if (v < 0 && v / q == 0) n = std::snprintf(text, sizeof text, "-0");
      std::snprintf(text + n, sizeof text - n, ".%s", fraction);
    }
  }
  for (int i = 0; text[i] && i < capacity - 1; ++i) buffer[i] = static_cast<WCHAR>(text[i]);
}

void GetPaperDisplayNameFromList(const DeviceDescription* desc, const PaperList* sheetPapers, const OEMDEV* d,
                                 LONG paperId, LPWSTR buffer, int capacity, int kind, BYTE* outUnit) {
  if (buffer && capacity > 0) std::memset(buffer, 0, static_cast<size_t>(capacity) * sizeof(WCHAR));
  BYTE unit = 0;
  LPCWSTR name = nullptr;
  if (IsServerFormId(paperId) || IsCustomPaperId(paperId)) {
    for (LONG i = 0; sheetPapers && sheetPapers->entries && i < sheetPapers->count; ++i) {
      const PaperListEntry& e = sheetPapers->entries[i];
      if (static_cast<LONG>(e.paperId) == paperId) {
        name = e.name;
        unit = static_cast<BYTE>(e.unit);
        break;
      }
    }
  } else {
    const bool output = kind == kPaperNameOutput || kind == kPaperNameOutput2;
    const bool second = kind == kPaperNameInput2 || kind == kPaperNameOutput2;
    const OptionRecord* list = desc ? (output ? desc->OutPaperSizeList : desc->PaperSizeList) : nullptr;
    for (const OptionRecord* r = list; r && r->keyword[0]; r = NextOptionRow(r)) {
      LPCWSTR candidate;
      if (output) {
        const auto* row = reinterpret_cast<const OutPaperRow*>(r);
        candidate = second ? row->displayName2 : row->displayName;
      } else {
        const auto* row = reinterpret_cast<const PaperRow*>(r);
        candidate = second ? row->displayName2 : row->displayName;
      }
      if (!candidate[0]) break;  // the walk stops at the first empty name
      if (r->id == paperId) {
        name = candidate;
        break;
      }
    }
    unit = output ? d->byUnitOutUserDefPaper : d->byUnitInUserDefPaper;
  }
  if (name && buffer && capacity > 0) CopyCut(buffer, capacity, name);
  if (outUnit) *outUnit = unit;
}

void GetPaperDisplayName(LONG paperId, const PROPSHEETPAGEW* page, LPWSTR buffer, int capacity, int kind,
                         BYTE* outUnit) {
  static const OEMDEV kNoSettings = {};
  const OEMDEV* d = Sheet_GetOEMDEV(page);
  const PaperList list = Sheet_PaperList(page, FALSE);
  GetPaperDisplayNameFromList(GetDeviceDescription(), &list, d ? d : &kNoSettings, paperId, buffer, capacity, kind,
                              outUnit);
}

/*
 * Carries print settings between the public DEVMODEW fields and the private OEMDEV block.
 * AnnouncedFields tells which public fields the input really contains; the Merge functions take
 * over a value if it is valid for the device and otherwise leave the block as it was.
 * MirrorJobFields goes the other way and fills the public fields from the block. The Excel
 * functions decide, from a per-user registry value and the application's name, whether special
 * rules apply to a job.
 */
#include "dmmerge/dmmerge.h"

#include <cstddef>
#include <cstring>
#include <memory>

#include "layout/layout.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "model/switches.h"
#include "records/oemdev.h"

namespace dmmerge {

// Clears the bits of fields that lie wholly or partly behind dmSize, so that callers don't read
// past a short structure. Bits not in the table pass unchanged.
DWORD AnnouncedFields(const DEVMODEW* in) {
  constexpr DWORD kHeadEnd = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (!in || in->dmSize < kHeadEnd) return 0;
  struct Field {
    DWORD bit;
    size_t end;
  };
  // Print quality is tied to the end of dmYResolution, at byte 98. An input of 96 bytes does
  // contain dmPrintQuality, but its bit is dropped, while colour and duplex remain.
  static const Field kFields[] = {
      {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation) + 2},
      {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize) + 2},
      {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength) + 2},
      {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth) + 2},
      {DM_COPIES, offsetof(DEVMODEW, dmCopies) + 2},
      {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource) + 2},
      {DM_PRINTQUALITY, offsetof(DEVMODEW, dmYResolution) + 2},
      {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution) + 2},
      {DM_COLOR, offsetof(DEVMODEW, dmColor) + 2},
      {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex) + 2},
      {DM_COLLATE, offsetof(DEVMODEW, dmCollate) + 2},
      {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType) + 4},
  };
  DWORD fields = in->dmFields;
  for (const Field& f : kFields)
    if (f.end > in->dmSize) fields &= ~f.bit;
  return fields;
}

void MergeOrientation(OEMDEV& d, SHORT dmOrientation) {
  if (dmOrientation == DMORIENT_PORTRAIT || dmOrientation == DMORIENT_LANDSCAPE)
    d.nOrientation = static_cast<BYTE>(dmOrientation);
}

// Accepts an id found in the device's tray list; without a description the old tray stays. Media
// types work alike.
void MergeDefaultSource(const DeviceDescription* desc, OEMDEV& d, SHORT dmDefaultSource) {
  if (desc && FindOptionById(desc->InTrayList, dmDefaultSource)) d.nDefaultSource = dmDefaultSource;
}

void MergeMediaType(const DeviceDescription* desc, OEMDEV& d, DWORD dmMediaType) {
  if (desc && FindOptionById(desc->MediaTypeList, static_cast<LONG>(dmMediaType)))
    d.nMediaType = static_cast<SHORT>(dmMediaType);
}

LONG CopiesMax(const DeviceDescription* desc) { return desc && desc->CopiesMax > 0 ? desc->CopiesMax : 1; }

// With a maximum of 999, 0 becomes 1 and 1200 becomes 999. Without a description the maximum is 1,
// so the result is too.
WORD ClampCopies(const DeviceDescription* desc, LONG dmCopies) {
  const LONG max = CopiesMax(desc);
  return static_cast<WORD>(dmCopies < 1 ? 1 : dmCopies > max ? max : dmCopies);
}

void MergeCollate(OEMDEV& d, SHORT dmCollate) {
  if (dmCollate == DMCOLLATE_TRUE) d.bCollate = 1;
  if (dmCollate == DMCOLLATE_FALSE) d.bCollate = 0;
}

// Several rows may share a resolution; last picks the final match instead of the first. An empty
// keyword ends the list.
const ResolutionRow* FindResolutionRow(const DeviceDescription* desc, LONG h, LONG v, bool last) {
  if (!desc) return nullptr;
  const ResolutionRow* found = nullptr;
  for (const OptionRecord* r = desc->ResolutionList; r && r->keyword[0]; r = NextOptionRow(r)) {
    const auto* row = reinterpret_cast<const ResolutionRow*>(r);
    if (row->resolutionH != h || row->resolutionV != v) continue;
    found = row;
    if (!last) break;
  }
  return found;
}

// Ten units are compared, nine letters and the zero, so "EXCEL.EXE.BAK" fails at the tenth. Small
// ASCII letters are raised first.
bool IsExcelName(const WCHAR* name, int maxUnits) {
  static const char16_t kExcel[] = u"EXCEL.EXE";  // the terminator is compared too
  for (int i = 0; i < 10; ++i) {
    if (i >= maxUnits) return false;
    WCHAR c = name[i];
    if (c >= u'a' && c <= u'z') c = static_cast<WCHAR>(c - 32);
    if (c != kExcel[i]) return false;
  }
  return true;
}

bool IsExcelJob(const OEMDEV& d) {
  WCHAR app[16];  // a copy: the block is packed
  static_assert(sizeof app == sizeof d.szAppFileName);
  std::memcpy(app, d.szAppFileName, sizeof app);
  return IsExcelName(app, 16);
}

bool IsHostExcel() {
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n > MAX_PATH) return false;
  path[n] = 0;
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') name = p + 1;
  // The length includes the terminator: for C:\EXCEL.EXE, 12 + 1 - 3 = 10, just what the
  // comparison needs.
  return IsExcelName(name, static_cast<int>(path + n + 1 - name));
}

DWORD ReadExcelJobCtrl(HANDLE printer, LPCWSTR printerName, DWORD fallback) {
  if (!printer || !printerName) return fallback;
  DWORD needed = 0;
  // This first call has no buffer and serves to learn the size.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  // The spooler's own answer sizes the buffer; a size no printer record has is refused.
  if (needed < sizeof(PRINTER_INFO_2W) || needed > (1u << 20)) return fallback;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]());
  if (!buffer || !GetPrinterW(printer, 2, buffer.get(), needed, &needed)) return fallback;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
  if (!info->pDriverName) return fallback;
  while (*printerName == u'\\') ++printerName;
  WCHAR key[1024];
  // Leading backslashes of the printer name are gone by now, so they can't add empty levels to the
  // key path.
  const LPCWSTR texts[3] = {RegistryVendorName, info->pDriverName, printerName};
  if (VlmSubstituteW(key, 1024, u"Software\\%s\\%s\\%s", texts, 3) <= 0) return fallback;
  HKEY h = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return fallback;
  DWORD type = 0, value = 0, size = sizeof value;
  const LSTATUS rc = RegQueryValueExW(h, u"ExcelJobCtrl", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return fallback;
  return value;
}

// Looks at the application name stored in the job, whereas PublicDuplex asks which program hosts
// the current process. Without a printer handle the answer is no.
bool ExcelMergeRule(const DeviceDescription* desc, const OEMDEV& d, HANDLE printer, LPCWSTR printerName) {
  if (!desc || !printer) return false;
  return ReadExcelJobCtrl(printer, printerName, static_cast<DWORD>(desc->ExcelJobCtrlDefault)) != 0 &&
         IsExcelJob(d);
}

SHORT PublicDuplex(const DeviceDescription* desc, const OEMDEV& d, HANDLE printer, LPCWSTR printerName,
                   SHORT current) {
  // The host is tested first, so other programs cause no spooler or registry access.
  const bool excel = desc && IsHostExcel() &&
                     ReadExcelJobCtrl(printer, printerName, static_cast<DWORD>(desc->ExcelJobCtrlDefault)) != 0;
  return layout::PublicDuplex(desc, d, excel, current);
}

void MirrorJobFields(const DeviceDescription* desc, const OEMDEV& d, CmnDModeArea& target) {
  target.dmOrientation = d.nOrientation;
  target.dmPaperSize = d.nPaperSize;
  target.dmPaperLength = d.sizPaper.cy;
  target.dmPaperWidth = d.sizPaper.cx;
  target.dmCopies = static_cast<SHORT>(d.nCopies);
  target.dmDefaultSource = d.nDefaultSource;
  target.dmPrintQuality = d.nResoH;
  // Without a description the target keeps its colour value.
  if (desc) target.dmColor = desc->DmColor == 2 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
  target.dmYResolution = d.nResoV;
  target.dmMediaType = static_cast<DWORD>(static_cast<LONG>(d.nMediaType));  // sign-extended
}

}  // namespace dmmerge

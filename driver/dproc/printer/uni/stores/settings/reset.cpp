// Reset of the settings records: the exports that the printer-interface core
// and the rendering core bind by name, and the readers of a printer's stored
// defaults.
#include <vlmplat/windows.h>

#include <cstring>
#include <memory>

#include "datafile/datafile.h"
#include "doc_defaults.h"
#include "opened_printer.h"
#include "records/devdmode.h"
#include "records/oemdev.h"
#include "settings.h"
#include "settings_internal.h"
#include "exports/export_guard.h"

namespace {

// Reads printer data `name` into `out` when it holds exactly `size` bytes.
bool ReadExactPrinterData(HANDLE printer, const char16_t* name, void* out, DWORD size) {
  // A null handle, as an OpenedPrinter without a printer gives, counts as a value that is not
  // stored, so callers need no check of their own.
  if (!printer) return false;
  WCHAR valueName[64];
  lstrcpynW(valueName, name, 64);
  // The value is read into a scratch buffer first, so a failed or short read never leaves `out`
  // half written.
  std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, valueName, &type, buffer.get(), size, &needed);
  // A longer value fails in GetPrinterDataW with ERROR_MORE_DATA; a shorter one succeeds but
  // reports a smaller `needed`, so both tests are required.
  if (rc != ERROR_SUCCESS || needed != size) return false;
  std::memcpy(out, buffer.get(), size);
  return true;
}

// A stored document block is used only when it is one of this model's: the
// head, the fixed roles and the checksum must hold.
bool ReadStoredBlock(HANDLE printer, const char16_t* name, OEMDEV* out) {
  OEMDEV stored;
  if (!ReadExactPrinterData(printer, name, &stored, sizeof stored)) return false;
  // The model name comes from the document template, so the template must already hold this
  // model's defaults when a stored block is read.
  if (OemDevCheckHead(stored, GetDocumentTemplate()->szModelName) != OemDevHeadResult::Ok) return false;
  if (!OemDevChecksumValid(stored)) return false;
  // `out` is written only after every test has passed; on false it keeps what the caller put
  // there, which ResetDocumentBlock relies on.
  std::memcpy(out, &stored, sizeof stored);
  return true;
}

bool IsMonoPrinter(HANDLE printer) {
  if (!printer) return false;
  DWORD needed = 0;
  // This call only asks for the size. It is expected to fail, so its result is ignored and
  // `needed` is judged instead: at least the fixed structure, at most 1 MiB.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W) || needed > (1u << 20)) return false;
  std::unique_ptr<BYTE[]> buffer(new BYTE[needed]());
  if (!GetPrinterW(printer, 2, buffer.get(), needed, &needed)) return false;
  const PRINTER_INFO_2W* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.get());
  // pDriverName points into `buffer`, so the name has to be tested before the buffer is released.
  return IsMonoDriverName(info->pDriverName);
}

}  // namespace

bool IsMonoDriverName(LPCWSTR driverName) {
  if (!driverName) return false;
  int n = lstrlenW(driverName);
  if (n < 4) return false;
  // Compares the last four characters without the terminator: for "ABC Mono" (8 characters) the
  // comparison starts at index 4. "Mono" alone matches too, "MONO" does not.
  return std::memcmp(driverName + n - 4, u"Mono", 4 * sizeof(WCHAR)) == 0;
}

void ApplyMonoDefaults(OEMDEV* block) {
  block->nColorMode = 1;
  block->nCPE_CP_Color = 1;
  block->nCPE_SS_Color = 1;
  block->DateTimePageNo.nDT_Color = 1;
  block->DateTimePageNo.nPN_PrintNumColor = 1;
  block->nHFE_TextColor = 1;
  block->DevOvlInfo.DevOvlSurface.nDevOvlColor = 2;
  block->DevOvlInfo.DevOvlBack.nDevOvlColor = 2;
}

bool ReadStoredDefaultDevOption(HANDLE printer, DevOption* out) {
  if (!out) return false;
  if (ReadExactPrinterData(printer, u"DefaultDevOption", out, sizeof *out)) return true;
  // `out` is filled either way; the result only tells whether the values came from the printer or
  // from the template.
  std::memcpy(out, GetDevOptionTemplate(), sizeof *out);
  return false;
}

bool ReadStoredDefaultOEMDEV(HANDLE printer, OEMDEV* out) {
  return out && ReadStoredBlock(printer, u"DefaultOEMDEV", out);
}

bool ReadStoredStartPreset(HANDLE printer, OEMDEV* out) {
  return out && ReadStoredBlock(printer, u"EasySetFirstOEMDev", out);
}

void ApplyMonoDefaultsForPrinter(OEMDEV* block, HANDLE printer) {
  if (block && IsMonoPrinter(printer)) ApplyMonoDefaults(block);
}

// Builds the block in layers, later ones winning: template, locale, monochrome values, stored
// preset. The caller's block is written once, at the end.
void ResetDocumentBlock(OEMDEV* block, LPCWSTR descriptionPath, LPCWSTR printerName) {
  if (!block) return;
  // The template is only read: the locale adjustment works on this call's copy.
  OEMDEV fresh;
  std::memcpy(&fresh, GetDocumentTemplate(), sizeof fresh);
  DataFile* file = descriptionPath ? DataFile_OpenW(descriptionPath) : nullptr;
  // Runs without a description too; `file` is null when no path was given or the open failed.
  ApplyLocaleDefaults(&fresh, file);
  if (file) DataFile_Close(file);

  OpenedPrinter printer(printerName);
  if (IsMonoPrinter(printer.get())) ApplyMonoDefaults(&fresh);
  // The first-use favourite replaces the whole block as it was stored.
  ReadStoredStartPreset(printer.get(), &fresh);
  std::memcpy(block, &fresh, sizeof fresh);
}

VLM_EXPORT DWORD Prc_GetDriverVersion() { return VLM_DRIVER_VERSION; }

VLM_EXPORT LONG Prc_ResetDevDMode(DevDMode* block, LPVOID, LPVOID) try {
  if (!block) return 1;
  // Clears the whole record first, so whatever the two assignments below don't cover is zero.
  std::memset(block, 0, sizeof *block);
  block->halftone = kDevHalftoneDefaults;
  std::memcpy(&block->devOption, GetDevOptionTemplate(), sizeof block->devOption);
  return 1;
} catch (...) {
  return ExportFailure(LONG{0});
}

VLM_EXPORT void Prc_ResetDevOption(DevOption* block) {
  if (block) std::memcpy(block, GetDevOptionTemplate(), sizeof *block);
}

void ResetDocumentBlockOfLibrary(OEMDEV* block, LPCWSTR printerName) {
  WCHAR path[MAX_PATH + 1];
  // When the path can't be determined, null is passed on and the reset continues without a
  // description.
  ResetDocumentBlock(block, GetDescriptionPath(path) ? path : nullptr, printerName);
}

// ---- language codes -------------------------------------------------------------------------------

namespace {

struct LanguageCode {
  LANGID langId;
  const char* code;
};
constexpr LanguageCode kLanguageCodes[] = {
    {9, "EN"},     {1033, "EN-US"}, {2057, "EN-GB"}, {12, "FR"},      {7, "DE"},       {16, "IT"},    {10, "ES"},
    {17, "JA"},    {2052, "ZH-CN"}, {1028, "ZH-TW"}, {18, "KO"},      {5, "CS"},       {13, "HE"},    {14, "HU"},
    {21, "PL"},    {22, "PT"},      {1046, "PT-BR"}, {2070, "PT-PT"}, {25, "RU"},      {27, "SK"},    {1, "AR"},
    {6, "DA"},     {29, "SV"},      {11, "FI"},      {20, "NO"},      {19, "NL"},      {24, "RO"},    {31, "TR"},
    {8, "EL"},     {39, "LT"},      {37, "ET"},      {38, "LV"},      {36, "SL"},      {34, "UK"},    {26, "HR"},
    {62, "MS"},    {33, "ID"},      {30, "TH"},      {42, "VI"},      {32, "UR"},      {57, "HI"},    {80, "MN"},
    {54, "AF"},    {3, "CA"},       {41, "FA"},      {35, "BE"},      {2, "BG"},       {58, "MT"},    {15, "IS"},
    {1069, "EU-ES"},
};
static_assert(sizeof kLanguageCodes / sizeof kLanguageCodes[0] == 50);

}  // namespace

// Matches the whole LANGID, with no fallback to the primary language: 1033 gives "EN-US" and 7
// gives "DE", but 1031 (German, Germany) has no row and gives null. The result points to a string
// literal and must not be freed.
LPCSTR GetLanguageCode(LANGID langId) {
  for (const LanguageCode& row : kLanguageCodes)
    if (row.langId == langId) return row.code;
  return nullptr;
}

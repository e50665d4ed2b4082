// The private block's checksum and the printer-wide settings block as the
// installer reads and writes it.
#include <cstring>

#include "stores/installer/installer.h"
#include <type_traits>

#include "records/devdmode.h"
#include "records/find_oemdev.h"
#include "records/oemdev.h"
#include "stores/settings/settings.h"
#include "spool/private_devmode.h"

namespace {

constexpr char16_t kPrivateDevMode[] = u"Private DevMode";

}  // namespace

DWORD CalcOEMDevChecksum(const OEMDEV* block) { return block ? OemDevChecksum(*block) : 0; }

void UpdateOEMDevChecksum(OEMDEV* block) {
  if (block) OemDevStoreChecksum(*block);
}

LONG ReadPrivateDevModeData(void* buffer, HANDLE printer, DWORD* error) {
  if (error) *error = ERROR_SUCCESS;
  if (!buffer) return kInstallCannotReadPrinterSettings;
  std::memset(buffer, 0, kDevDModeSize);
  if (ReadChunkedPrinterData(printer, kPrivateDevMode, 1, buffer, kDevDModeSize)) return kInstallOk;
  // Tell a printer without the block from one whose values cannot be read.
  WCHAR first[] = u"Private DevMode01";
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, first, &type, nullptr, 0, &needed);
  if (rc == ERROR_MORE_DATA || rc == ERROR_SUCCESS) rc = ERROR_INVALID_DATA;
  std::memset(buffer, 0, kDevDModeSize);
  if (error) *error = rc;
  return kInstallCannotReadPrinterSettings;
}

LONG WritePrivateDevModeData(const void* buffer, HANDLE printer) {
  if (!buffer) return kInstallCannotWritePrinterSettings;
  return WriteChunkedPrinterData(printer, kPrivateDevMode, 1, buffer, kDevDModeSize)
             ? kInstallOk
             : kInstallCannotWritePrinterSettings;
}

LONG ReadPrinterDevOption(HANDLE printer, DevOption* out) {
  if (!out) return kInstallCannotReadPrinterSettings;
  DevDMode block;
  DWORD error = ERROR_SUCCESS;
  if (ReadPrivateDevModeData(&block, printer, &error) == kInstallOk) {
    *out = block.devOption;
    return kInstallOk;
  }
  // A record that a stopped write left behind counts as none, as for the
  // printer-interface library that resets it.
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_INVALID_DATA) return kInstallCannotReadPrinterSettings;
  Prc_ResetDevOption(out);
  return kInstallOk;
}

LONG WritePrinterDevOption(const DevOption* devOption, HANDLE printer) {
  if (!devOption) return kInstallCannotWritePrinterSettings;
  DevDMode block;
  DWORD error = ERROR_SUCCESS;
  if (ReadPrivateDevModeData(&block, printer, &error) != kInstallOk) {
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_INVALID_DATA) return kInstallCannotWritePrinterSettings;
    Prc_ResetDevDMode(&block, nullptr, nullptr);
  }
  block.devOption = *devOption;
  return WritePrivateDevModeData(&block, printer);
}

// The export FindOEMDevPtr. The library's own code calls the C++ overloads of
// the same name (records/find_oemdev.h), so the C symbol is given here under
// another C++ name; its type is checked against the exports header below.
extern "C" __attribute__((visibility("default"))) OEMDEV* ExportedFindOEMDevPtr(DEVMODEW* devmode) __asm__(
    "FindOEMDevPtr");
OEMDEV* ExportedFindOEMDevPtr(DEVMODEW* devmode) { return FindOEMDevPtr(devmode); }
static_assert(std::is_same_v<decltype(&ExportedFindOEMDevPtr), vlmdrvxu::PFN_FindOEMDevPtr>);

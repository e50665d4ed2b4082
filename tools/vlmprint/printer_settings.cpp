/*
 * Parses KEY=VALUE texts into printer settings and stores them in the printer's own data through
 * the spooler. A switch ends up as a 16-bit field inside one large block that is read, patched and
 * written back whole, while ClipTest is a separate value written directly. Before patching, the
 * driver library is loaded to create the default settings and the block where they are absent.
 * Storing relies on parsing having accepted each key, because it looks the key up again without
 * checking the result. Failures travel as the thread's last error until the message text is built.
 */
#include "printer_settings.h"

#include <vlmplat/windows.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include <vlmplat/winddiui.h>

#include "draw.h"
#include "exports/vlmdrvxc.h"
#include "records/devdmode.h"
#include "records/fulldmode.h"
#include "spool/private_devmode.h"

namespace vlmprint {
namespace {

constexpr char16_t kBlockName[] = u"Private DevMode";

// The printer's 16-bit switches by the names the model's settings items give them.
struct SwitchField {
  const char* key;
  size_t offset;
};
// A row added here is at once accepted by the parser, listed in its error message and patched by
// the store. The field must be 16 bits wide, since the store copies a SHORT to its offset.
constexpr SwitchField kSwitches[] = {
    {"AutoAcquisition", offsetof(DevOption, AutoAcquisition)},
    {"VerifyAuthentic", offsetof(DevOption, VerifyAuthentic)},
    {"PopupAuthenticDlg", offsetof(DevOption, PopupAuthenticDlg)},
    {"EMFSpool", offsetof(DevOption, EMFSpool)},
};

const SwitchField* FindSwitch(const std::string& key) {
  for (const SwitchField& f : kSwitches)
    if (key == f.key) return &f;
  return nullptr;
}

// The printer's data the text-clipping test of the property sheets reads: 3
// reports every text, 2 the texts that do not fit, 0 leaves the test off.
constexpr char kClipTest[] = "ClipTest";

constexpr DWORD kDriverDefault = 4;  // DrvConvertDevMode: the driver's default settings

bool HasDefaultDevMode(HANDLE printer) {
  DWORD needed = 0;
  // The first call passes no buffer and serves only to learn the size; needed stays 0 if the query
  // fails for another reason. The size exceeds the structure because the strings and the DEVMODE
  // it points to follow it in the same buffer.
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  std::vector<BYTE> info(needed);
  return GetPrinterW(printer, 2, info.data(), needed, &needed) &&
         reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode != nullptr;
}

// A printer added without the spooler's installation steps has neither the
// default settings nor the printer-wide block: the driver makes both, as at
// installation (without a default the job would not read the block).
bool InitialisePrinter(const std::string& driverFolder, HANDLE printer, std::u16string& name) {
  std::string path = driverFolder + "/VLMDRVXC.DLL";
  HMODULE module = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
  if (!module) return false;
  auto event = BindExport(module, vlmdrvxc::kDrvPrinterEvent);
  auto convert = BindExport(module, vlmdrvxc::kDrvConvertDevMode);
  bool ok = event && convert;
  if (ok && !HasDefaultDevMode(printer)) {
    std::vector<BYTE> dm(kFullDModeSize, 0);
    LONG size = LONG(dm.size());
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(dm.data())};
    ok = convert(name.data(), nullptr, info.pDevMode, &size, kDriverDefault) &&
         SetPrinterW(printer, 8, reinterpret_cast<LPBYTE>(&info), 0);
  }
  auto block = std::make_unique<DevDMode>();
  // The block read here is thrown away: the read only tells whether one exists, so an already
  // initialised printer keeps its settings.
  if (ok && !ReadChunkedPrinterData(printer, kBlockName, 1, block.get(), sizeof(DevDMode)))
    ok = event(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0) != FALSE;
  // FreeLibrary may change the last error, so it is saved and restored for the caller's message.
  const DWORD error = GetLastError();
  FreeLibrary(module);
  SetLastError(error);
  return ok;
}

}  // namespace

bool ParsePrinterSetting(const std::string& text, PrinterSetting* out, std::string* error) {
  size_t eq = text.find('=');
  // "EMFSpool=1" gives the key "EMFSpool" and the value "1". Without '=' the whole text is the key
  // and the value is empty, which both value checks below refuse.
  std::string key = text.substr(0, eq), value = eq == std::string::npos ? "" : text.substr(eq + 1);
  if (key == kClipTest) {
    if (value != "0" && value != "2" && value != "3") {
      *error = "--printer-set ClipTest takes 0, 2 or 3";
      return false;
    }
    out->key = key;
    out->value = value[0] - '0';
    return true;
  }
  if (!FindSwitch(key)) {
    std::string known;
    for (const SwitchField& f : kSwitches) known += std::string(known.empty() ? "" : ", ") + f.key;
    *error = "--printer-set: \"" + key + "\" is not a printer setting (" + known + ", " + kClipTest + ")";
    return false;
  }
  if (value != "0" && value != "1") {
    *error = "--printer-set " + key + " takes 0 or 1";
    return false;
  }
  out->key = key;
  out->value = value == "1" ? 1 : 0;
  return true;
}

bool StorePrinterSettings(const std::string& driverFolder, const std::u16string& printer,
                          const std::vector<PrinterSetting>& settings, std::string* error) {
  // With nothing to store, the printer is not opened, so such a job needs no administrator access.
  if (settings.empty()) return true;
  std::u16string name = printer;
  HANDLE handle = nullptr;
  PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW(name.data(), &handle, &admin)) {
    *error = "the printer cannot be opened to store its settings";
    return false;
  }
  auto block = std::make_unique<DevDMode>();
  // A failed write names its cause (a full disk, the store busy).
  bool ok = InitialisePrinter(driverFolder, handle, name);
  if (!ok) *error = CallFailed("setting up the printer's settings");
  if (ok && !ReadChunkedPrinterData(handle, kBlockName, 1, block.get(), sizeof(DevDMode))) {
    ok = false;
    *error = "the printer has no stored printer settings";
  } else if (ok) {
    BYTE* option = reinterpret_cast<BYTE*>(&block->devOption);
    for (const PrinterSetting& s : settings) {
      if (s.key == kClipTest) {
        DWORD mode = DWORD(s.value);
        WCHAR value[] = u"ClipTest";
        // SetPrinterDataW returns its error code, which is therefore put into the last error
        // below. After one failure, later ClipTest entries are skipped and count as 0, leaving
        // that first error in place.
        const DWORD stored =
            ok ? SetPrinterDataW(handle, value, REG_DWORD, reinterpret_cast<LPBYTE>(&mode), sizeof mode) : 0;
        if (stored != ERROR_SUCCESS) {
          SetLastError(stored);
          ok = false;
        }
        continue;
      }
      const SHORT value = SHORT(s.value);
      // Only these two bytes change; the rest of the block goes back as it was read.
      std::memcpy(option + FindSwitch(s.key)->offset, &value, sizeof value);
    }
    // One write covers all switches. A ClipTest value stored in the loop stays even if this write
    // fails.
    ok = ok && WriteChunkedPrinterData(handle, kBlockName, 1, block.get(), sizeof(DevDMode)) != FALSE;
    if (!ok) *error = CallFailed("storing the printer's settings");
  }
  ClosePrinter(handle);
  return ok;
}

}  // namespace vlmprint

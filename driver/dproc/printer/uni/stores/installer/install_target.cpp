// The opening every installer operation shares: the printer, its current
// DEVMODE and the private block inside it.
#include "stores/installer/install_target.h"

#include <cstring>
#include <new>

#include "stores/installer/installer.h"
#include "records/find_oemdev.h"

// A name the installer gives: ANSI text of the system code page, cut to 259
// characters.
std::u16string InstallerPath(LPCSTR text) {
  if (!text) return std::u16string();
  WCHAR wide[MAX_PATH] = {};
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, MAX_PATH) <= 0) {
    std::vector<WCHAR> longer(std::strlen(text) + 1);
    MultiByteToWideChar(CP_ACP, 0, text, -1, longer.data(), static_cast<int>(longer.size()));
    lstrcpynW(wide, longer.data(), MAX_PATH);
  }
  wide[MAX_PATH - 1] = 0;
  return std::u16string(wide);
}

LONG OpenForInstall(LPCSTR printerName, InstallAccess access, InstallTarget* out) {
  out->name = InstallerPath(printerName);
  if (out->name.empty()) return kInstallCannotOpenPrinter;
  PRINTER_DEFAULTSW full = {nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (access != InstallAccess::Default && OpenPrinterW(out->name.data(), &out->printer, &full)) {
    out->admin = true;
  } else if (access == InstallAccess::Full || !OpenPrinterW(out->name.data(), &out->printer, nullptr)) {
    out->printer = nullptr;
    return kInstallCannotOpenPrinter;
  }
  const LONG size = DocumentPropertiesW(nullptr, out->printer, out->name.data(), nullptr, nullptr, 0);
  if (size <= 0) return kInstallNoDevMode;
  try {
    out->devmode.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return kInstallOutOfMemory;
  }
  if (DocumentPropertiesW(nullptr, out->printer, out->name.data(), out->dm(), nullptr, DM_OUT_BUFFER) < 0)
    return kInstallNoDevMode;
  // The driver's answer must lie inside the buffer it asked for.
  if (size_t{out->dm()->dmSize} + out->dm()->dmDriverExtra > out->devmode.size()) return kInstallNoDevMode;
  out->block = FindOEMDevPtr(out->dm());
  return out->block ? kInstallOk : kInstallNoDevMode;
}


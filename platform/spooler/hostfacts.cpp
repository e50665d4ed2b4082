// The host and printer facts of vlmplat/hostfacts.h.
#include <vlmplat/hostfacts.h>
#include <vlmplat/text.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
bool g_overridden;
VlmHostFacts g_override;

void HostExeName(WCHAR (&name)[MAX_PATH]) {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  path[MAX_PATH - 1] = 0;
  const WCHAR* start = path;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'\\' || *p == u'/') start = p + 1;
  lstrcpynW(name, start, MAX_PATH);
}

// Level 2 of the printer: its attributes and, for the connection test, its
// server name (a connection names the computer that shares the printer).
void PrinterFacts(HANDLE printer, VlmHostFacts* facts) {
  if (!printer) return;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed)) return;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  facts->isRawOnly = (info->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0;
  facts->isConnection = (info->Attributes & PRINTER_ATTRIBUTE_NETWORK) != 0 &&
                        (info->Attributes & PRINTER_ATTRIBUTE_LOCAL) == 0;
  if (info->pPrinterName) {
    PRINTER_DEFAULTSW defaults{};
    defaults.DesiredAccess = PRINTER_ACCESS_ADMINISTER;
    HANDLE admin = nullptr;
    if (OpenPrinterW(info->pPrinterName, &admin, &defaults)) {
      facts->isAdmin = TRUE;
      ClosePrinter(admin);
    }
  }
}

}  // namespace

BOOL VlmQueryHostFacts(HANDLE printer, VlmHostFacts* facts) {
  if (!facts) return FALSE;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_overridden) {
      *facts = g_override;
      return TRUE;
    }
  }
  std::memset(facts, 0, sizeof *facts);
  HostExeName(facts->hostExeName);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (GetVersionExW(&version)) {
    facts->osMajor = version.dwMajorVersion;
    facts->osMinor = version.dwMinorVersion;
  }
  facts->isVistaOrLater = facts->osMajor >= 6;
  PrinterFacts(printer, facts);
  return TRUE;
}

void VlmSetHostFacts(const VlmHostFacts* facts) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_overridden = facts != nullptr;
  if (facts) g_override = *facts;
}

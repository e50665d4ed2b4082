#include "device_trust.h"

#include <cstring>
#include <vector>

namespace devtrust {

namespace {

// An open printer for one lookup.
struct OpenedPrinter {
  HANDLE handle = nullptr;
  explicit OpenedPrinter(LPCWSTR name) {
    std::u16string n = name;
    if (!OpenPrinterW(n.data(), &handle, nullptr)) handle = nullptr;
  }
  ~OpenedPrinter() {
    if (handle) ClosePrinter(handle);
  }
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
};

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? char(*text) : '?');
  return out;
}

// The certificate path the printer's record names, as a host path.
bool CertificateOf(LPCWSTR printerName, std::string& path) {
  OpenedPrinter printer(printerName);
  if (!printer.handle) return false;
  WCHAR value[MAX_PATH + 1] = {};
  WCHAR name[] = QAPI_DEVICE_CERTIFICATE_VALUE;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer.handle, name, &type, reinterpret_cast<LPBYTE>(value), sizeof value - sizeof(WCHAR),
                      &needed) != ERROR_SUCCESS ||
      type != REG_SZ || !value[0])
    return false;
  char host[4096];
  if (!VlmHostPath(value, host, sizeof host)) return false;
  path = host;
  return true;
}

}  // namespace

bool PortMonitorAddress(LPCWSTR printerName, std::string& out) {
  if (!printerName) return false;
  std::u16string port;
  {
    OpenedPrinter printer(printerName);
    if (!printer.handle) return false;
    // One call in the common case: a buffer that holds most printers' record.
    DWORD needed = 0;
    std::vector<BYTE> info(1024);
    BOOL got = GetPrinterW(printer.handle, 5, info.data(), DWORD(info.size()), &needed);
    if (!got && needed > info.size()) {
      info.resize(needed);
      got = GetPrinterW(printer.handle, 5, info.data(), needed, &needed);
    }
    if (got) {
      auto* p5 = reinterpret_cast<const PRINTER_INFO_5W*>(info.data());
      if (p5->pPortName) port = p5->pPortName;
    }
  }
  if (port.empty()) return false;
  std::u16string xcvName = u",XcvPort " + port;
  HANDLE xcv = nullptr;
  if (!OpenPrinterW(xcvName.data(), &xcv, nullptr)) return false;
  WCHAR text[260] = {};
  DWORD needed = 0, status = 0;
  bool ok = XcvDataW(xcv, u"IPAddress", nullptr, 0, reinterpret_cast<PBYTE>(text), sizeof text - 2, &needed,
                     &status) &&
            status == ERROR_SUCCESS;
  ClosePrinter(xcv);
  if (!ok) return false;
  out = Narrow(text);
  return !out.empty();
}

bool NamedCertificate(const char* address, std::string& path) {
  if (!address || !*address) return false;
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  if (needed == 0) return false;
  std::vector<BYTE> list(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, list.data(), needed, &needed, &count)) return false;
  const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(list.data());
  for (DWORD i = 0; i < count; ++i) {
    std::string leadsTo;
    if (PortMonitorAddress(printers[i].pPrinterName, leadsTo) && leadsTo == address &&
        CertificateOf(printers[i].pPrinterName, path))
      return true;
  }
  return false;
}

}  // namespace devtrust

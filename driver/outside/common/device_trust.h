// What the printers of this machine say about the device behind an address:
// the address a printer's port leads to, and the certificate a printer's
// record names for the device's secure sessions.
#pragma once

#include <vlmplat/windows.h>

#include <string>

#include "outside/vlmdrvxo.h"

namespace devtrust {

// The address the port monitor gives for the printer's port.
bool PortMonitorAddress(LPCWSTR printerName, std::string& out);

// The host path of the certificate (QAPI_DEVICE_CERTIFICATE_VALUE) named by
// the first printer, in name order, whose port leads to `address` and whose
// record names one; false when no printer does.
bool NamedCertificate(const char* address, std::string& path);

}  // namespace devtrust

// The network address of the device behind a print queue, found from its
// port: the port monitor's own answer, the registry of the known TCP/IP port
// monitors, the WSD device records, the port name itself and, last, the
// printer data "IPAddress". Results are ANSI texts.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

// 1 when an address was found and written; *length is the number of bytes
// written with the NUL. An address that does not fit `size` is a failure:
// 0, *length the size needed, the last error ERROR_INSUFFICIENT_BUFFER and
// the empty text in `out`, so no caller goes on with a cut address.
BOOL GetPortIPAddress(LPCWSTR printerName, LPSTR out, DWORD size, DWORD* length);
BOOL GetPortIPAddressByHandle(HANDLE printer, BOOL allowPrinterData, LPSTR out, DWORD size, DWORD* length);

// Stores the device address the printer's port gives (its own answer, not the
// stored value this refreshes) as the printer data "IPAddress" (REG_SZ),
// when it is one a device can have; an unchanged address is not written
// again. TRUE when the data holds it afterwards. Needs a handle with the
// right to administer the printer.
BOOL StoreDeviceAddress(HANDLE printer);

// Whether an address found for a device is one a device can have: a host
// name (letters, digits, '-' and '_' in dot-separated labels of at most 63
// characters, no label starting or ending with '-', at most 253 characters),
// an IPv4 address, or an IPv6 address (bare, with a zone after '%', or in
// brackets), each but a bare IPv6 address optionally followed by ':' and a
// port from 1 to 65535; at most 259 characters in all. Anything else, such
// as a text with blanks, slashes, quotes or control characters, is not.
bool IsValidDeviceAddress(LPCSTR address);

// The names of the sub-keys of HKEY_LOCAL_MACHINE\`path` (none when it
// cannot be opened); empty names are left out.
std::vector<std::u16string> UdcMachineSubKeys(const std::u16string& path);

// The steps, for their callers and tests. Each gives a UTF-16 address.
BOOL GetPortAddress(LPCWSTR port, LPCWSTR server, LPWSTR out, DWORD chars);
BOOL GetXcvIPAddress(LPCWSTR xcvName, LPWSTR out, DWORD chars);
BOOL GetPortAddressFromMonitors(LPCWSTR port, LPWSTR out, DWORD chars);
BOOL GetWsdAddressSwd(LPCWSTR deviceId, LPWSTR out, DWORD chars);
BOOL GetWsdAddressUmb(LPCWSTR deviceId, LPWSTR out, DWORD chars);
// "http://host[:port]/ipp..." or "https://..." (or a name without "/" after
// the scheme) gives host[:port]; "\\host\..." gives host.
BOOL ParsePortNameHost(LPCWSTR port, LPWSTR out, DWORD chars);
// The host of a URL, an IPv6 literal without its brackets.
BOOL ParseUrlHost(LPCWSTR url, LPWSTR out, DWORD chars);

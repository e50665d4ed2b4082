#include "spool/port_address.h"

#include <cstring>
#include <string>
#include <vector>

#include "spool/spool.h"

namespace {

using Text = std::u16string;

const char16_t kMonitorsKey[] = u"System\\CurrentControlSet\\Control\\Print\\Monitors\\";

struct MonitorValue {
  const char16_t* key;
  const char16_t* value;
};
const MonitorValue kMonitorValues[] = {
    {u"Standard TCP/IP Port\\Ports\\", u"IPAddress"},     {u"HBN Port\\Ports\\", u"IPAddress"},
    {u"Regalo Port\\Ports\\", u"IPAddress"},              {u"LPR Port\\Ports\\", u"Server Name"},
    {u"Regalo Port+\\Ports\\", u"IPAddress"},             {u"Digital Network Port\\Ports\\", u"TCP/IP Address"},
    {u"HP Standard TCP/IP Port\\Ports\\", u"IPAddress"},
};

BOOL Put(const Text& text, LPWSTR out, DWORD chars) {
  if (text.empty() || !out || chars == 0) return FALSE;
  size_t n = text.size() < chars - 1 ? text.size() : chars - 1;
  text.copy(out, n);
  out[n] = 0;
  return TRUE;
}

bool StartsWithNoCase(const Text& s, const char16_t* prefix) {
  size_t n = std::char_traits<char16_t>::length(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t a = s[i], b = prefix[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}

// A REG_SZ value of at most `maxBytes` bytes.
bool ReadText(HKEY root, const Text& path, const char16_t* value, DWORD maxBytes, Text* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::vector<WCHAR> buffer(maxBytes / sizeof(WCHAR) + 1, 0);
  DWORD type = 0, size = maxBytes;
  LSTATUS rc = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  *out = buffer.data();
  return !out->empty();
}

// One answer of the port monitor's data exchange: size first, then the data.
bool XcvText(HANDLE xcv, const char16_t* command, Text* out) {
  DWORD needed = 0, status = 0;
  if (!XcvDataW(xcv, command, nullptr, 0, nullptr, 0, &needed, &status) || needed == 0) return false;
  std::vector<BYTE> data(needed + sizeof(WCHAR), 0);
  if (!XcvDataW(xcv, command, nullptr, 0, data.data(), needed, &needed, &status) || status != ERROR_SUCCESS)
    return false;
  *out = reinterpret_cast<const char16_t*>(data.data());
  return !out->empty();
}

HANDLE OpenXcv(LPCWSTR name) {
  Text n = name;
  for (ACCESS_MASK access : {ACCESS_MASK(SERVER_ACCESS_ADMINISTER), ACCESS_MASK(0)}) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE h = nullptr;
    if (OpenPrinterW(n.data(), &h, access ? &defaults : nullptr)) return h;
  }
  return nullptr;
}

bool IsWindows8OrLater() {
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return false;
  return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= 2);
}

bool PortIsNetworkAttached(LPCWSTR server, const Text& port) {
  DWORD needed = 0, returned = 0;
  Text s = server ? server : u"";
  LPWSTR serverArg = s.empty() ? nullptr : s.data();
  EnumPortsW(serverArg, 2, nullptr, 0, &needed, &returned);
  if (needed == 0) return false;
  std::vector<BYTE> buffer(needed);
  if (!EnumPortsW(serverArg, 2, buffer.data(), needed, &needed, &returned)) return false;
  auto* info = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i)
    if (info[i].pPortName && port == info[i].pPortName) return (info[i].fPortType & PORT_TYPE_NET_ATTACHED) != 0;
  return false;
}

bool AllOf(const std::string& s, bool (*allowed)(char)) {
  for (char c : s)
    if (!allowed(c)) return false;
  return true;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLabelChar(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'; }
bool IsZoneChar(char c) { return IsLabelChar(c) || c == '.'; }

std::vector<std::string> Split(const std::string& s, char at) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t i = s.find(at); i != std::string::npos; i = s.find(at, from)) {
    parts.push_back(s.substr(from, i - from));
    from = i + 1;
  }
  parts.push_back(s.substr(from));
  return parts;
}

bool IsPort(const std::string& s) {
  if (s.empty() || s.size() > 5 || !AllOf(s, IsDigit)) return false;
  const long port = std::stol(s);
  return port >= 1 && port <= 65535;
}

bool IsIpv4(const std::string& s) {
  const std::vector<std::string> parts = Split(s, '.');
  if (parts.size() != 4) return false;
  for (const std::string& p : parts)
    if (p.empty() || p.size() > 3 || !AllOf(p, IsDigit) || std::stoi(p) > 255) return false;
  return true;
}

bool IsHostName(const std::string& s) {
  std::string name = s;
  if (!name.empty() && name.back() == '.') name.pop_back();  // the root's dot
  if (name.empty() || name.size() > 253) return false;
  for (const std::string& label : Split(name, '.'))
    if (label.empty() || label.size() > 63 || !AllOf(label, IsLabelChar) || label.front() == '-' ||
        label.back() == '-')
      return false;
  return true;
}

// Colon-separated groups of 1 to 4 hexadecimal digits (with `ipv4Last` the
// last one may be an IPv4 address standing for two); their number in *count.
bool Ipv6Groups(const std::string& s, bool ipv4Last, size_t* count) {
  *count = 0;
  if (s.empty()) return true;
  const std::vector<std::string> groups = Split(s, ':');
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string& g = groups[i];
    if (ipv4Last && i + 1 == groups.size() && IsIpv4(g)) {
      *count += 2;
    } else {
      if (g.empty() || g.size() > 4 || !AllOf(g, IsHexDigit)) return false;
      *count += 1;
    }
  }
  return true;
}

bool IsIpv6(const std::string& text) {
  std::string s = text;
  const size_t percent = s.find('%');
  if (percent != std::string::npos) {
    const std::string zone = s.substr(percent + 1);
    if (zone.empty() || !AllOf(zone, IsZoneChar)) return false;
    s.resize(percent);
  }
  const size_t gap = s.find("::");
  size_t head = 0, tail = 0;
  if (gap == std::string::npos) return Ipv6Groups(s, true, &head) && head == 8;
  if (s.find("::", gap + 1) != std::string::npos) return false;
  return Ipv6Groups(s.substr(0, gap), false, &head) && Ipv6Groups(s.substr(gap + 2), true, &tail) &&
         head + tail <= 7;
}

}  // namespace

std::vector<std::u16string> UdcMachineSubKeys(const std::u16string& path) {
  std::vector<Text> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD n = 256;
    if (RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (n) names.emplace_back(name, n);
  }
  RegCloseKey(key);
  return names;
}

BOOL ParseUrlHost(LPCWSTR url, LPWSTR out, DWORD chars) {
  if (!url) return FALSE;
  // No URL library of the system stands in here: parse by hand.
  Text s = url;
  size_t at = s.find(u"//");
  if (at != Text::npos) s = s.substr(at + 2);
  size_t slash = s.find(u'/');
  if (slash != Text::npos) s.resize(slash);
  bool inBrackets = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'[') inBrackets = true;
    else if (s[i] == u']') inBrackets = false;
    else if (s[i] == u':' && !inBrackets) {
      s.resize(i);
      break;
    }
  }
  if (!s.empty() && s.back() == u']') s.pop_back();
  if (!s.empty() && s.front() == u'[') s.erase(0, 1);
  return Put(s, out, chars);
}

BOOL ParsePortNameHost(LPCWSTR port, LPWSTR out, DWORD chars) {
  if (!port) return FALSE;
  Text s = port;
  for (const char16_t* scheme : {u"http://", u"https://"}) {
    if (!StartsWithNoCase(s, scheme)) continue;
    Text rest = s.substr(std::char_traits<char16_t>::length(scheme));
    size_t slash = rest.find(u'/');
    if (slash == Text::npos) return Put(rest, out, chars);
    if (!StartsWithNoCase(rest.substr(slash), u"/ipp")) return FALSE;
    return Put(rest.substr(0, slash), out, chars);
  }
  if (s.size() > 2 && s[0] == u'\\' && s[1] == u'\\') {
    Text rest = s.substr(2);
    size_t slash = rest.find(u'\\');
    return Put(slash == Text::npos ? rest : rest.substr(0, slash), out, chars);
  }
  return FALSE;
}

BOOL GetPortAddressFromMonitors(LPCWSTR port, LPWSTR out, DWORD chars) {
  if (!port || !*port) return FALSE;
  for (const MonitorValue& m : kMonitorValues) {
    Text value;
    if (ReadText(HKEY_LOCAL_MACHINE, Text(kMonitorsKey) + m.key + port, m.value, 512, &value))
      return Put(value, out, chars);
  }
  return FALSE;
}

BOOL GetWsdAddressSwd(LPCWSTR deviceId, LPWSTR out, DWORD chars) {
  if (!deviceId || !*deviceId) return FALSE;
  Text location;
  if (!ReadText(HKEY_LOCAL_MACHINE, Text(u"SYSTEM\\CurrentControlSet\\Enum\\SWD\\DAFWSDProvider\\") + deviceId,
                u"LocationInformation", 2048, &location))
    return FALSE;
  return ParseUrlHost(location.c_str(), out, chars);
}

BOOL GetWsdAddressUmb(LPCWSTR deviceId, LPWSTR out, DWORD chars) {
  if (!deviceId || !*deviceId) return FALSE;
  Text umb = Text(u"SYSTEM\\CurrentControlSet\\Enum\\") + deviceId + u"\\UMB";
  for (const Text& sub : UdcMachineSubKeys(umb)) {
    Text cls, location;
    if (ReadText(HKEY_LOCAL_MACHINE, umb + u"\\" + sub, u"Class", 512, &cls) && cls == u"WSDPrintDevice" &&
        ReadText(HKEY_LOCAL_MACHINE, umb + u"\\" + sub, u"LocationInformation", 2048, &location) &&
        ParseUrlHost(location.c_str(), out, chars))
      return TRUE;
  }
  Text root = u"SYSTEM\\CurrentControlSet\\Enum\\IPBusEnumRoot\\UMB";
  Text id = deviceId;
  for (const Text& sub : UdcMachineSubKeys(root)) {
    bool contains = false;
    for (size_t i = 0; !contains && i + id.size() <= sub.size(); ++i) contains = StartsWithNoCase(sub.substr(i), id.c_str());
    Text location;
    if (contains && ReadText(HKEY_LOCAL_MACHINE, root + u"\\" + sub, u"LocationInformation", 2048, &location) &&
        ParseUrlHost(location.c_str(), out, chars))
      return TRUE;
  }
  return FALSE;
}

BOOL GetXcvIPAddress(LPCWSTR xcvName, LPWSTR out, DWORD chars) {
  HANDLE xcv = OpenXcv(xcvName);
  if (!xcv) return FALSE;
  Text address;
  BOOL ok = FALSE;
  if (XcvText(xcv, u"IPAddress", &address)) {
    ok = Put(address, out, chars);
  } else {
    // A WSD port's monitor gives no address: the device records do.
    Text deviceId;
    if (XcvText(xcv, u"DeviceID", &deviceId)) {
      WCHAR wsd[260] = {};
      bool found = IsWindows8OrLater() ? GetWsdAddressSwd(deviceId.c_str(), wsd, 260)
                                       : GetWsdAddressUmb(deviceId.c_str(), wsd, 260);
      ok = found && Put(wsd, out, chars);
    }
  }
  ClosePrinter(xcv);
  return ok;
}

BOOL GetPortAddress(LPCWSTR port, LPCWSTR server, LPWSTR out, DWORD chars) {
  if (!port || !*port) return FALSE;
  LONG os = UdcOsVersion();
  if (os == -1 || os >= 103) {
    Text name = server && *server ? Text(server) + u"\\" : Text();
    name += Text(u",XcvPort ") + port;
    if (GetXcvIPAddress(name.c_str(), out, chars)) return TRUE;
  }
  if (GetPortAddressFromMonitors(port, out, chars)) return TRUE;
  if (os != 102 && ParsePortNameHost(port, out, chars)) return TRUE;
  return FALSE;
}

BOOL GetPortIPAddressByHandle(HANDLE printer, BOOL allowPrinterData, LPSTR out, DWORD size, DWORD* length) {
  if (length) *length = 0;
  if (out && size) out[0] = 0;
  if (!printer) return FALSE;
  WCHAR server[MAX_PATH] = {}, port[MAX_PATH] = {};
  {
    DWORD needed = 0;
    GetPrinterW(printer, 4, nullptr, 0, &needed);
    std::vector<BYTE> info(needed ? needed : 1);
    if (needed && GetPrinterW(printer, 4, info.data(), needed, &needed)) {
      auto* p4 = reinterpret_cast<const PRINTER_INFO_4W*>(info.data());
      if (p4->pServerName) lstrcpynW(server, p4->pServerName, MAX_PATH);
    }
  }
  if (!UdcGetPrinterInfo(printer, nullptr, port, sizeof port, kInfoPortName)) return FALSE;
  Text portName = port;
  // A local port (USB, a file) never borrows the stored address.
  bool networkPort = (portName.size() > 1 && portName[0] == u'\\' && portName[1] == u'\\') ||
                     PortIsNetworkAttached(server, portName);
  WCHAR address[512] = {};
  bool found = GetPortAddress(port, server, address, 512);
  if (!found && allowPrinterData && networkPort) {
    WCHAR stored[261] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"IPAddress"), &type, reinterpret_cast<LPBYTE>(stored),
                        260 * sizeof(WCHAR), &needed) == ERROR_SUCCESS &&
        type == REG_SZ && stored[0]) {
      lstrcpynW(address, stored, 261);
      found = true;
    }
  }
  if (!found) return FALSE;
  int bytes = WideCharToMultiByte(CP_ACP, 0, address, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return FALSE;
  if (length) *length = DWORD(bytes);
  if (!out || DWORD(bytes) > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  WideCharToMultiByte(CP_ACP, 0, address, -1, out, int(size), nullptr, nullptr);
  return TRUE;
}

BOOL GetPortIPAddress(LPCWSTR printerName, LPSTR out, DWORD size, DWORD* length) {
  if (length) *length = 0;
  if (!printerName) return FALSE;
  Text name = printerName;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return FALSE;
  BOOL ok = GetPortIPAddressByHandle(printer, TRUE, out, size, length);
  DWORD error = GetLastError();
  ClosePrinter(printer);
  SetLastError(error);
  return ok;
}

BOOL StoreDeviceAddress(HANDLE printer) {
  // At most 259 ANSI characters, as a port gives them.
  constexpr DWORD kAddressBytes = 260;
  WCHAR name[] = u"IPAddress";
  char address[kAddressBytes] = {};
  DWORD length = 0;
  // The port's own answer only (the stored value is what this refreshes);
  // it comes from the port's configuration, written by whoever added the
  // port, so only an address a device can have is kept.
  if (!GetPortIPAddressByHandle(printer, FALSE, address, sizeof address, &length) || !IsValidDeviceAddress(address))
    return FALSE;
  WCHAR text[kAddressBytes] = {};
  const int units = MultiByteToWideChar(CP_ACP, 0, address, -1, text, kAddressBytes);
  const DWORD bytes = units > 0 ? DWORD(units) * sizeof(WCHAR) : 0;
  // An unchanged address is not written again (a printer sheet closes
  // without touching the printer's data when nothing changed).
  WCHAR current[kAddressBytes] = {};
  DWORD type = 0, needed = 0;
  const bool same = GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(current), sizeof current,
                                    &needed) == ERROR_SUCCESS &&
                    type == REG_SZ && needed == bytes && std::memcmp(current, text, bytes) == 0;
  return bytes && (same || SetPrinterDataW(printer, name, REG_SZ, reinterpret_cast<LPBYTE>(text), bytes) ==
                               ERROR_SUCCESS);
}

bool IsValidDeviceAddress(LPCSTR address) {
  if (!address) return false;
  size_t n = 0;
  while (n < 260 && address[n]) ++n;
  if (n == 0 || n > 259) return false;
  const std::string a(address, n);
  if (a[0] == '[') {
    const size_t close = a.find(']');
    if (close == std::string::npos || !IsIpv6(a.substr(1, close - 1))) return false;
    const std::string rest = a.substr(close + 1);
    return rest.empty() || (rest[0] == ':' && IsPort(rest.substr(1)));
  }
  const size_t colon = a.find(':');
  if (colon != std::string::npos && a.find(':', colon + 1) != std::string::npos) return IsIpv6(a);
  const std::string host = a.substr(0, colon);
  if (colon != std::string::npos && !IsPort(a.substr(colon + 1))) return false;
  return AllOf(host, [](char c) { return IsDigit(c) || c == '.'; }) ? IsIpv4(host) : IsHostName(host);
}

// Ports of the simulated machine: the local ports every machine has and the
// ports of the port monitors, kept where the monitors keep them (their keys
// under HKLM\System\CurrentControlSet\Control\Print\Monitors), so the
// monitors' registry is what a driver reading it finds. EnumPortsW lists
// them; a port monitor's data handle ("[\\server\],XcvPort <port>") answers
// XcvDataW as the monitor does.
#include "spooler/spooler_internal.h"

#include <vlmplat/registry.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vlmplat {

namespace {

const char16_t kMonitorsKey[] = u"System\\CurrentControlSet\\Control\\Print\\Monitors";

struct MonitorKind {
  const char16_t* name;
  const char16_t* addressValue;  // null: the monitor gives no address
  DWORD type;
};
const MonitorKind kMonitors[] = {
    {u"Standard TCP/IP Port", u"IPAddress", PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED},
    {u"LPR Port", u"Server Name", PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED},
    {u"WSD Port", nullptr, PORT_TYPE_WRITE | PORT_TYPE_READ | PORT_TYPE_NET_ATTACHED},
    {u"Internet Port", nullptr, PORT_TYPE_WRITE | PORT_TYPE_NET_ATTACHED},
    {u"USB Monitor", nullptr, PORT_TYPE_WRITE | PORT_TYPE_READ},
};
const char16_t* const kLocalPorts[] = {u"COM1:", u"FILE:", u"LPT1:"};

const MonitorKind* FindMonitor(const std::u16string& name) {
  for (const MonitorKind& m : kMonitors)
    if (name == m.name) return &m;
  return nullptr;
}

struct PortRow {
  std::u16string name, monitor;
  DWORD type;
};

std::u16string Lower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

std::u16string PortKeyPath(const std::u16string& monitor, const std::u16string& port) {
  return std::u16string(kMonitorsKey) + u"\\" + monitor + u"\\Ports\\" + port;
}

std::vector<std::u16string> SubKeys(HKEY root, const std::u16string& path) {
  std::vector<std::u16string> out;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD n = 256;
    if (RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    out.emplace_back(name, n);
  }
  RegCloseKey(key);
  return out;
}

std::vector<PortRow> AllPorts() {
  std::vector<PortRow> rows;
  for (const char16_t* p : kLocalPorts) rows.push_back({p, u"Local Port", PORT_TYPE_WRITE | PORT_TYPE_READ});
  std::vector<PortRow> added;
  for (const MonitorKind& m : kMonitors)
    for (const std::u16string& port : SubKeys(HKEY_LOCAL_MACHINE, PortKeyPath(m.name, u"").substr(
                                                                      0, PortKeyPath(m.name, u"").size() - 1)))
      added.push_back({port, m.name, m.type});
  std::sort(added.begin(), added.end(), [](const PortRow& a, const PortRow& b) { return Lower(a.name) < Lower(b.name); });
  rows.insert(rows.end(), added.begin(), added.end());
  return rows;
}

// A port by name: a local one, or the first monitor whose key holds it.
bool FindPort(const std::u16string& name, PortRow* out) {
  for (const char16_t* p : kLocalPorts)
    if (Lower(p) == Lower(name)) {
      *out = {p, u"Local Port", PORT_TYPE_WRITE | PORT_TYPE_READ};
      return true;
    }
  if (name.empty()) return false;
  for (const MonitorKind& m : kMonitors) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PortKeyPath(m.name, name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      continue;
    RegCloseKey(key);
    *out = {name, m.name, m.type};
    return true;
  }
  return false;
}

}  // namespace

bool PortExists(const std::u16string& name) {
  PortRow row;
  return FindPort(name, &row);
}

namespace {

// A text value of the port's key, without its terminator.
bool ReadPortText(const PortRow& port, const char16_t* value, std::u16string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, PortKeyPath(port.monitor, port.name).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return false;
  WCHAR buffer[512] = {};
  DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
  LSTATUS rc = RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
  *out = buffer;
  return !out->empty();
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

bool LocalServer(LPCWSTR server) {
  if (!server || !*server) return true;
  // "\\name" of this machine only.
  std::u16string s = server;
  return s == u"\\\\localhost" || s == u"\\\\LOCALHOST";
}

}  // namespace

bool OpenXcvName(const std::u16string& name, ACCESS_MASK access, HANDLE* out, BOOL* result) {
  static const std::u16string kTag = u",XcvPort ";
  size_t at = name.find(kTag);
  if (at == std::u16string::npos) return false;
  std::u16string server = name.substr(0, at);
  if (!server.empty() && server.back() == u'\\') server.pop_back();
  std::u16string port = name.substr(at + kTag.size());
  PortRow row;
  if (!LocalServer(server.c_str()) || port.empty() || !FindPort(port, &row)) {
    *result = Fail(ERROR_INVALID_PRINTER_NAME);
    return true;
  }
  if ((access & SERVER_ACCESS_ADMINISTER) && !IsUserAdmin()) {
    *result = Fail(ERROR_ACCESS_DENIED);
    return true;
  }
  HANDLE h = AddXcvHandle(row.name, row.monitor, access);
  if (!h) {
    *result = Fail(ERROR_NOT_ENOUGH_MEMORY);
    return true;
  }
  *out = h;
  *result = TRUE;
  return true;
}

}  // namespace vlmplat

using namespace vlmplat;

BOOL VlmAddPort(const VlmPortSetup* setup) {
  if (!setup || !setup->portName || !*setup->portName || !setup->monitorName) return Fail(ERROR_INVALID_PARAMETER);
  const MonitorKind* monitor = FindMonitor(setup->monitorName);
  if (!monitor) return Fail(ERROR_UNKNOWN_PORT);
  std::u16string port = setup->portName;
  if (port.find(u'\\') != std::u16string::npos && monitor != &kMonitors[3]) return Fail(ERROR_INVALID_PARAMETER);
  PortRow existing;
  if (FindPort(port, &existing)) return Fail(ERROR_ALREADY_EXISTS);
  // An Internet port's name is its URL; the registry key keeps it with its
  // slashes, which a key name may hold.
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, PortKeyPath(monitor->name, port).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return Fail(ERROR_CANTWRITE);
  bool ok = true;
  auto put = [&](const char16_t* value, LPCWSTR text) {
    if (!text) return;
    DWORD bytes = DWORD((std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t));
    ok &= RegSetValueExW(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes) == ERROR_SUCCESS;
  };
  if (monitor->addressValue) put(monitor->addressValue, setup->address);
  put(u"DeviceID", setup->deviceId);
  RegCloseKey(key);
  if (ok && monitor->name == std::u16string(u"USB Monitor")) {
    // The USB printer device that the port belongs to, as the device
    // enumeration lists it under its enumerator.
    std::u16string device = u"SYSTEM\\CurrentControlSet\\Enum\\USBPRINT\\VlmPrinter\\" + port + u"\\Device Parameters";
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, device.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return Fail(ERROR_CANTWRITE);
    put(u"PortName", setup->portName);
    RegCloseKey(key);
  }
  return ok ? TRUE : Fail(ERROR_CANTWRITE);
}

BOOL VlmDeletePort(LPCWSTR portName) {
  PortRow row;
  if (!portName || !FindPort(portName, &row) || row.monitor == u"Local Port") return Fail(ERROR_UNKNOWN_PORT);
  return RegDeleteKeyW(HKEY_LOCAL_MACHINE, PortKeyPath(row.monitor, row.name).c_str()) == ERROR_SUCCESS
             ? TRUE
             : Fail(ERROR_CANTWRITE);
}

BOOL EnumPortsW(LPWSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned) {
  if (!needed || !returned) return Fail(RPC_X_NULL_REF_POINTER);
  *needed = 0;
  *returned = 0;
  if (level != 1 && level != 2) return Fail(ERROR_INVALID_LEVEL);
  if (!LocalServer(server)) return Fail(ERROR_INVALID_NAME);
  std::vector<PortRow> rows = AllPorts();
  const size_t record = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
  size_t bytes = rows.size() * record;
  for (const PortRow& r : rows) {
    bytes += (r.name.size() + 1) * sizeof(char16_t);
    if (level == 2) bytes += (r.monitor.size() + 1 + r.monitor.size() + 1) * sizeof(char16_t);
  }
  *needed = DWORD(bytes);
  if (!buffer || size < bytes) return Fail(ERROR_INSUFFICIENT_BUFFER);
  TailStrings strings(buffer, bytes);
  for (size_t i = 0; i < rows.size(); ++i) {
    if (level == 1) {
      reinterpret_cast<PORT_INFO_1W*>(buffer)[i].pName = strings.Place(rows[i].name);
    } else {
      PORT_INFO_2W& info = reinterpret_cast<PORT_INFO_2W*>(buffer)[i];
      info.pPortName = strings.Place(rows[i].name);
      info.pMonitorName = strings.Place(rows[i].monitor);
      info.pDescription = strings.Place(rows[i].monitor);
      info.fPortType = rows[i].type;
      info.Reserved = 0;
    }
  }
  *returned = DWORD(rows.size());
  return TRUE;
}

BOOL XcvDataW(HANDLE xcv, LPCWSTR dataName, PBYTE, DWORD, PBYTE output, DWORD outputSize, PDWORD outputNeeded,
              PDWORD status) {
  PortRow port;
  if (!XcvHandlePort(xcv, &port.name, &port.monitor)) return Fail(ERROR_INVALID_HANDLE);
  if (!dataName || !outputNeeded || !status) return Fail(ERROR_INVALID_PARAMETER);
  *outputNeeded = 0;
  const MonitorKind* monitor = FindMonitor(port.monitor);
  std::u16string command = dataName, answer;
  bool known = false;
  if (command == u"IPAddress" && monitor && monitor->addressValue)
    known = ReadPortText(port, monitor->addressValue, &answer);
  else if (command == u"DeviceID" && monitor && port.monitor == u"WSD Port")
    known = ReadPortText(port, u"DeviceID", &answer);
  if (!known) {
    *status = ERROR_NOT_SUPPORTED;
    return TRUE;
  }
  DWORD bytes = DWORD((answer.size() + 1) * sizeof(char16_t));
  *outputNeeded = bytes;
  if (!output || outputSize < bytes) {
    *status = ERROR_INSUFFICIENT_BUFFER;
    return TRUE;
  }
  std::memcpy(output, answer.c_str(), bytes);
  *status = ERROR_SUCCESS;
  return TRUE;
}

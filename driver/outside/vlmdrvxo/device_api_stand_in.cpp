// Stand-in of the maker's device-API library VLMDRVXO.DLL: each entry point
// is one HTTP request to the device at the address the driver gives
// ("host" or "host:port", an IPv6 literal in brackets; port 50001 when none),
// in the wire format of the simulated printers (tools/vlmdevice). Every
// request has a time-out (5 seconds, or VLMDRVXO_TIMEOUT_MS); a device that
// cannot be reached, does not answer in time, breaks off or answers
// something else fails with code 4 and a detail text that says which.
//
// Built twice: the full library, and with VLMDRVXO_PARTIAL one that lacks
// QAPIGetAbbr, which the driver must refuse as a whole.
#include <vlmplat/base.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>

#include "outside/qapi_records.h"
#include "outside/vlmdrvxo.h"
#include "qapi_wire.h"

namespace {

constexpr DWORD kFailed = qapiwire::kFailed;
constexpr int kDefaultPort = 50001;

struct Endpoint {
  std::string host;
  int port = kDefaultPort;
};

struct Access {
  Endpoint endpoint;
  DWORD deviceHandle = 0;
};

std::mutex g_mutex;
std::map<DWORD, Access> g_access;
std::map<DWORD, std::string> g_detail;  // last detail text per access handle (0: before access)
DWORD g_nextHandle = 1;

int TimeoutMs() {
  const char* v = std::getenv("VLMDRVXO_TIMEOUT_MS");
  long ms = v ? std::strtol(v, nullptr, 10) : 0;
  return ms > 0 && ms <= 600000 ? int(ms) : 5000;
}

// "host", "host:port", "[v6]" or "[v6]:port".
bool ParseAddress(LPCSTR address, Endpoint& out) {
  if (!address) return false;
  std::string a(address, strnlen(address, 259));
  std::string port;
  if (!a.empty() && a[0] == '[') {
    size_t close = a.find(']');
    if (close == std::string::npos) return false;
    out.host = a.substr(1, close - 1);
    if (close + 1 < a.size()) {
      if (a[close + 1] != ':') return false;
      port = a.substr(close + 2);
    }
  } else {
    size_t colon = a.find(':');
    if (colon != std::string::npos && a.find(':', colon + 1) == std::string::npos) {
      out.host = a.substr(0, colon);
      port = a.substr(colon + 1);
    } else {
      out.host = a;
    }
  }
  if (out.host.empty()) return false;
  if (!port.empty()) {
    char* end = nullptr;
    long p = std::strtol(port.c_str(), &end, 10);
    if (*end || p <= 0 || p > 65535) return false;
    out.port = int(p);
  }
  return true;
}

void SetDetail(DWORD handle, const std::string& detail) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_detail[handle] = detail;
}

// One request; false with the detail set when no whole answer came.
bool Post(const Endpoint& e, const char* path, const std::string& body, std::string& answer, DWORD handle) {
  httplib::Client client(e.host, e.port);
  int ms = TimeoutMs();
  client.set_connection_timeout(ms / 1000, (ms % 1000) * 1000);
  client.set_read_timeout(ms / 1000, (ms % 1000) * 1000);
  client.set_write_timeout(ms / 1000, (ms % 1000) * 1000);
  client.set_keep_alive(false);
  auto res = client.Post(path, body, "application/json");
  if (!res) {
    httplib::Error err = res.error();
    SetDetail(handle, err == httplib::Error::Connection ? "DeviceUnreachable"
                      : err == httplib::Error::Read      ? "DeviceNoAnswer"
                                                         : "DeviceCommunicationFailed");
    return false;
  }
  if (res->status != 200) {
    SetDetail(handle, "DeviceAnswerMalformed");
    return false;
  }
  answer = res->body;
  return true;
}

bool FindAccess(DWORD handle, Access& out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_access.find(handle);
  if (it == g_access.end()) return false;
  out = it->second;
  return true;
}

// A request in an open access; the answer is parsed by `parse`.
template <typename Parse>
DWORD Request(DWORD handle, const char* path, nlohmann::json body, Parse parse) {
  Access a;
  if (!FindAccess(handle, a)) {
    SetDetail(handle, "AccessNotOpen");
    return kFailed;
  }
  body["handle"] = a.deviceHandle;
  std::string answer;
  if (!Post(a.endpoint, path, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), answer, handle))
    return kFailed;
  std::string detail;
  DWORD code = parse(answer, detail);
  if (code != 0) SetDetail(handle, detail);
  return code;
}

std::string Text(LPCSTR s) { return s ? std::string(s, strnlen(s, 1024)) : std::string(); }

void Wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
}

}  // namespace

VLM_EXPORT DWORD QAPIConfigurationCheck(double apiVersion, double interfaceVersion, LPCSTR address, void* result) {
  if (!result) return kFailed;
  std::memset(result, 0, QAPI_CONFIGURATION_CHECK_SIZE);
  Endpoint e;
  if (!ParseAddress(address, e)) {
    SetDetail(0, "DeviceAddressInvalid");
    return kFailed;
  }
  nlohmann::json body{{"version", apiVersion}, {"interface", interfaceVersion}};
  std::string answer, detail;
  if (!Post(e, "/check", body.dump(), answer, 0)) return kFailed;
  DWORD code = qapiwire::ParseCheck(answer, static_cast<ConfigurationCheckResult*>(result), detail);
  if (code != 0) SetDetail(0, detail);
  return code;
}

VLM_EXPORT void QAPIAccessWarmUp() {}

VLM_EXPORT DWORD QAPIAccessInit(double apiVersion, DWORD, DWORD, LPCSTR address, WORD port, BYTE secure) {
  Endpoint e;
  if (!ParseAddress(address, e)) {
    SetDetail(0, "DeviceAddressInvalid");
    return 0;
  }
  if (port) e.port = port;
  nlohmann::json body{{"version", apiVersion}, {"secure", secure ? 1 : 0}};
  std::string answer, detail;
  if (!Post(e, "/access", body.dump(), answer, 0)) return 0;
  DWORD deviceHandle = 0;
  if (qapiwire::ParseAccess(answer, &deviceHandle, detail) != 0) {
    SetDetail(0, detail);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  DWORD handle = g_nextHandle++;
  if (g_nextHandle == 0) g_nextHandle = 1;
  g_access[handle] = Access{e, deviceHandle};
  return handle;
}

VLM_EXPORT void QAPIAccessEnd(DWORD access) {
  Access a;
  if (!FindAccess(access, a)) return;
  std::string answer;
  Post(a.endpoint, "/end", nlohmann::json{{"handle", a.deviceHandle}}.dump(), answer, access);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_access.erase(access);
  g_detail.erase(access);
}

VLM_EXPORT LPCSTR QAPIGetErrorDetail(DWORD access) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_detail[access].c_str();
}

VLM_EXPORT DWORD QAPIGetAuthCapability(DWORD access, void* capability) {
  if (!capability) return kFailed;
  return Request(access, "/capability", {}, [&](const std::string& a, std::string& d) {
    return qapiwire::ParseCapability(a, static_cast<DeviceCapability*>(capability), d);
  });
}

VLM_EXPORT DWORD QAPILogin(DWORD access, const void* credentials, LPCSTR settingName, const void* itemList) {
  Access a;
  if (!FindAccess(access, a)) {
    SetDetail(access, "AccessNotOpen");
    return kFailed;
  }
  std::string body = qapiwire::LoginRequest(a.deviceHandle, static_cast<const LoginCredentials*>(credentials),
                                            settingName, static_cast<const LoginItemList*>(itemList));
  std::string answer, detail;
  bool sent = Post(a.endpoint, "/login", body, answer, access);
  Wipe(body);
  if (!sent) return kFailed;
  DWORD code = qapiwire::ParseResult(answer, detail);
  if (code != 0) SetDetail(access, detail);
  return code;
}

VLM_EXPORT void QAPILogout(DWORD access) {
  Request(access, "/logout", {}, [](const std::string& a, std::string& d) { return qapiwire::ParseResult(a, d); });
}

VLM_EXPORT DWORD QAPIGetDeviceInfo(DWORD, void*) { return kFailed; }
VLM_EXPORT DWORD QAPIGetDeviceInfoDetail(DWORD, void*) { return kFailed; }

namespace {

DWORD Encryption(DWORD access, const nlohmann::json& body, void* setting) {
  if (!setting) return kFailed;
  return Request(access, "/encryption", body, [&](const std::string& a, std::string& d) {
    return qapiwire::ParseEncryption(a, static_cast<PrinterEncryptionSetting*>(setting), d);
  });
}

DWORD Permanent(DWORD access, nlohmann::json body, DWORD kind, void* buffer) {
  if (!buffer) return kFailed;
  body["kind"] = kind;
  return Request(access, "/permanent", body, [&](const std::string& a, std::string& d) {
    return qapiwire::ParseHeaderFooter(a, static_cast<HeaderFooterList*>(buffer), d);
  });
}

DWORD FileInfo(DWORD access, nlohmann::json body, DWORD kind, const void* filter, void* buffer) {
  if (!buffer || !filter) return kFailed;
  DWORD maxEntries = static_cast<const QapiFetchFilter*>(filter)->maxEntries;
  body["kind"] = kind;
  body["max"] = maxEntries;
  return Request(access, "/fileinfo", body, [&](const std::string& a, std::string& d) {
    return qapiwire::ParseFileInfo(a, kind, maxEntries, buffer, d);
  });
}

nlohmann::json WithPassword(LPCSTR password) {
  return nlohmann::json{{"driverPassword", Text(password)}};
}

}  // namespace

VLM_EXPORT DWORD QAPIGetPrinterEncryptionSetting(DWORD access, void* setting) {
  return Encryption(access, nlohmann::json::object(), setting);
}
VLM_EXPORT DWORD QAPIGetDevicePermanentSetting(DWORD access, DWORD kind, void* buffer) {
  return Permanent(access, nlohmann::json::object(), kind, buffer);
}
VLM_EXPORT DWORD QAPIGetFileInfo(DWORD access, DWORD kind, const void* filter, void* buffer) {
  return FileInfo(access, nlohmann::json::object(), kind, filter, buffer);
}
VLM_EXPORT DWORD QAPIGetMiddleServerSetting(DWORD access, LPCSTR language, void* setting) {
  if (!setting) return kFailed;
  return Request(access, "/middleserver", {{"language", Text(language)}}, [&](const std::string& a, std::string& d) {
    return qapiwire::ParseMiddleServer(a, static_cast<MiddleServerSetting*>(setting), d);
  });
}
VLM_EXPORT DWORD QAPIGetAbbrConfiguration(DWORD, void*) { return kFailed; }
#ifndef VLMDRVXO_PARTIAL
VLM_EXPORT DWORD QAPIGetAbbr(DWORD, void*) { return kFailed; }
#endif
VLM_EXPORT DWORD QAPIGetPrinterEncryptionSettingForDriver(DWORD access, LPCSTR password, void* setting) {
  return Encryption(access, WithPassword(password), setting);
}
VLM_EXPORT DWORD QAPIGetDevicePermanentSettingForDriver(DWORD access, LPCSTR password, DWORD kind, void* buffer) {
  return Permanent(access, WithPassword(password), kind, buffer);
}
VLM_EXPORT DWORD QAPIGetFileInfoForDriver(DWORD access, LPCSTR password, DWORD kind, const void* filter,
                                          void* buffer) {
  return FileInfo(access, WithPassword(password), kind, filter, buffer);
}

#ifndef VLMDRVXO_PARTIAL
// Every export has the type the driver calls it through.
#define VLM_CHECK_EXPORT_TYPE(name) static_assert(std::is_same_v<decltype(&name), PFN_##name>, #name);
VLMDRVXO_ENTRY_POINTS(VLM_CHECK_EXPORT_TYPE)
#undef VLM_CHECK_EXPORT_TYPE
#endif

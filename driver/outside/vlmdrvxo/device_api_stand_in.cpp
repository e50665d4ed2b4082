// Stand-in of the maker's device-API library VLMDRVXO.DLL: each entry point
// is one HTTP request to the device at the address the driver gives
// (device_client.h), in the wire format of the simulated printers
// (tools/vlmdevice); the requests of one access share a kept-open
// connection, over TLS for a secure access, verified against the certificate
// the printer's record names (device_trust.h); a device at an address a
// printer names a certificate for gets only such accesses. A device that
// cannot be reached, does not answer within the time-out, breaks off,
// answers something else, presents another certificate or offers no secure
// session where one is required fails with code 4 and a detail text that
// says which.
//
// Built twice: the full library, and with VLMDRVXO_PARTIAL one that lacks
// QAPIGetAbbr, which the driver must refuse as a whole.
#include <vlmplat/base.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "outside/qapi_records.h"
#include "outside/vlmdrvxo.h"
#include "device_client.h"
#include "device_trust.h"
#include "qapi_wire.h"

namespace {

constexpr DWORD kFailed = qapiwire::kFailed;
using devclient::Connection;
using devclient::Endpoint;

struct Access {
  std::shared_ptr<Connection> connection;
  DWORD deviceHandle = 0;
};

// The end of an access is a courtesy to the device (it drops an idle session
// by itself): it waits for the answer at most this long, and not at all on a
// device that left a request of the access unanswered.
constexpr int kEndTimeoutMs = 1000;
std::map<DWORD, bool> g_silent;

std::mutex g_mutex;
std::map<DWORD, Access> g_access;
// The last detail text per access handle (0: before access), each in a
// buffer of its own that stays put while the handle lives, so a text handed
// out is never freed under its reader; a later failure only rewrites it.
std::map<DWORD, std::array<char, 256>> g_detail;
DWORD g_nextHandle = 1;


void SetDetail(DWORD handle, const std::string& detail) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::array<char, 256>& text = g_detail[handle];
  size_t n = detail.size() < text.size() - 1 ? detail.size() : text.size() - 1;
  memcpy(text.data(), detail.data(), n);
  text[n] = 0;
}

// One request; false with the detail set when no whole answer came.
bool Post(Connection& c, const char* path, const std::string& body, std::string& answer, DWORD handle,
          int timeoutMs = 0) {
  std::string detail;
  if (c.Post(path, body, answer, detail, timeoutMs)) return true;
  SetDetail(handle, detail);
  if (handle && (detail == "DeviceNoAnswer" || detail == "DeviceUnreachable")) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_silent[handle] = true;
  }
  return false;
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
  if (!Post(*a.connection, path, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), answer, handle))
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
  if (!devclient::ParseAddress(address, e)) {
    SetDetail(0, "DeviceAddressInvalid");
    return kFailed;
  }
  nlohmann::json body{{"version", apiVersion}, {"interface", interfaceVersion}};
  std::string answer, detail;
  Connection connection(e);
  if (!Post(connection, "/check", body.dump(), answer, 0)) return kFailed;
  DWORD code = qapiwire::ParseCheck(answer, static_cast<ConfigurationCheckResult*>(result), detail);
  if (code != 0) SetDetail(0, detail);
  return code;
}

VLM_EXPORT void QAPIAccessWarmUp() {}

VLM_EXPORT DWORD QAPIAccessInit(double apiVersion, DWORD, DWORD, LPCSTR address, WORD port, BYTE secure) {
  Endpoint e;
  if (!devclient::ParseAddress(address, e)) {
    SetDetail(0, "DeviceAddressInvalid");
    return 0;
  }
  if (port) e.port = port;
  // A secure session is one with the device the printer's administrator
  // named a certificate for; without one there is no telling the device from
  // whoever answers in its place, so no session opens. A device a printer
  // names a certificate for gets no plain session either: whoever answers at
  // its address without showing that certificate is not taken for it.
  const bool named = devtrust::NamedCertificate(address, e.certificate);
  if (secure && !named) {
    SetDetail(0, "DeviceCertificateUnknown");
    return 0;
  }
  if (!secure && named) {
    SetDetail(0, "DeviceSessionsNotSecure");
    return 0;
  }
  e.secure = secure != 0;
  nlohmann::json body{{"version", apiVersion}};
  std::string answer, detail;
  auto connection = std::make_shared<Connection>(e);
  if (!Post(*connection, "/access", body.dump(), answer, 0)) return 0;
  DWORD deviceHandle = 0;
  if (qapiwire::ParseAccess(answer, &deviceHandle, detail) != 0) {
    SetDetail(0, detail);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  DWORD handle = g_nextHandle++;
  if (g_nextHandle == 0) g_nextHandle = 1;
  g_access[handle] = Access{std::move(connection), deviceHandle};
  return handle;
}

VLM_EXPORT void QAPIAccessEnd(DWORD access) {
  Access a;
  if (!FindAccess(access, a)) return;
  bool silent;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    silent = g_silent.count(access) != 0;
  }
  std::string answer;
  if (!silent)
    Post(*a.connection, "/end", nlohmann::json{{"handle", a.deviceHandle}}.dump(), answer, access, kEndTimeoutMs);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_access.erase(access);
  g_detail.erase(access);
  g_silent.erase(access);
}

VLM_EXPORT LPCSTR QAPIGetErrorDetail(DWORD access) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_detail[access].data();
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
  bool sent = Post(*a.connection, "/login", body, answer, access);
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

#include "device_client.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "device_transport.h"

namespace devclient {

bool ParseAddress(const char* address, Endpoint& out) {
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
      if (port.empty()) return false;
    }
  } else {
    size_t colon = a.find(':');
    if (colon != std::string::npos && a.find(':', colon + 1) == std::string::npos) {
      out.host = a.substr(0, colon);
      port = a.substr(colon + 1);
      if (port.empty()) return false;
    } else {
      out.host = a;
    }
  }
  if (out.host.empty()) return false;
  for (char c : out.host)
    if (c == '/' || c == ' ' || c == '\\' || c == '@') return false;
  if (!port.empty()) {
    char* end = nullptr;
    long p = std::strtol(port.c_str(), &end, 10);
    if (*end || p <= 0 || p > 65535) return false;
    out.port = int(p);
  }
  return true;
}

int TimeoutMs() {
  const char* v = std::getenv("VLMDRVXO_TIMEOUT_MS");
  long ms = v ? std::strtol(v, nullptr, 10) : 0;
  return ms > 0 && ms <= 600000 ? int(ms) : 5000;
}

namespace {

// The transport module, loaded once, at the first request; null when it cannot be.
const Transport* LoadedTransport() {
  static const Transport* transport = [] {
    void* module = dlopen(VLM_DEVICE_TRANSPORT_PATH, RTLD_NOW | RTLD_LOCAL);
    auto get = module ? reinterpret_cast<decltype(&VlmDeviceTransport)>(dlsym(module, "VlmDeviceTransport")) : nullptr;
    return get ? get() : nullptr;
  }();
  return transport;
}

std::unique_ptr<httplib::Client, ClientDeleter> NewClient(const Endpoint& e, bool keepAlive) {
  const Transport* t = LoadedTransport();
  return std::unique_ptr<httplib::Client, ClientDeleter>(t ? t->newClient(e, keepAlive) : nullptr);
}

bool Send(httplib::Client* client, const char* path, const std::string& body, std::string& answer,
          std::string& detail, int timeoutMs = 0) {
  if (!client) {
    detail = "DeviceCommunicationFailed";
    return false;
  }
  const int limit = TimeoutMs();
  return LoadedTransport()->send(*client, path, body, timeoutMs > 0 && timeoutMs < limit ? timeoutMs : limit, answer,
                                 detail);
}

}  // namespace

void ClientDeleter::operator()(httplib::Client* client) const {
  if (client) LoadedTransport()->deleteClient(client);
}

bool Post(const Endpoint& e, const char* path, const std::string& body, std::string& answer, std::string& detail) {
  return Send(NewClient(e, false).get(), path, body, answer, detail);
}

Connection::Connection(const Endpoint& endpoint) : endpoint_(endpoint) {}
Connection::~Connection() = default;

bool Connection::Post(const char* path, const std::string& body, std::string& answer, std::string& detail,
                      int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return Send(NewClient(endpoint_, false).get(), path, body, answer, detail, timeoutMs);
  const auto now = std::chrono::steady_clock::now();
  if (client_ && now - lastAnswer_ > std::chrono::milliseconds(kReuseIdleMs)) client_.reset();
  if (!client_) {
    client_ = NewClient(endpoint_, true);
    if (client_) ++opened_;
  }
  if (!Send(client_.get(), path, body, answer, detail, timeoutMs)) {
    client_.reset();
    return false;
  }
  lastAnswer_ = std::chrono::steady_clock::now();
  return true;
}

}  // namespace devclient

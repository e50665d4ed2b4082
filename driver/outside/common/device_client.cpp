#include "device_client.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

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

std::unique_ptr<httplib::Client> NewClient(const Endpoint& e, bool keepAlive) {
  std::unique_ptr<httplib::Client> client;
  if (e.secure) {
    const std::string host = e.host.find(':') != std::string::npos ? "[" + e.host + "]" : e.host;
    client = std::make_unique<httplib::Client>("https://" + host + ":" + std::to_string(e.port));
    // The named certificate is the only one trusted: no system authority
    // vouches for a device instead.
    client->set_ca_cert_path(e.certificate);
    client->enable_server_certificate_verification(true);
  } else {
    client = std::make_unique<httplib::Client>(e.host, e.port);
  }
  client->set_keep_alive(keepAlive);
  // A request's head and body are written apart: the body must not wait for
  // the device to acknowledge the head.
  client->set_tcp_nodelay(true);
  return client;
}

bool Send(httplib::Client& client, const char* path, const std::string& body, std::string& answer,
          std::string& detail) {
  int ms = TimeoutMs();
  client.set_connection_timeout(ms / 1000, (ms % 1000) * 1000);
  client.set_read_timeout(ms / 1000, (ms % 1000) * 1000);
  client.set_write_timeout(ms / 1000, (ms % 1000) * 1000);
  // The answer is read within the time-out as a whole and within its size
  // limit, so a device that drips or floods is cut off.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  bool tooLarge = false, tooSlow = false;
  std::string received;
  httplib::Request req;
  req.method = "POST";
  req.path = path;
  req.body = body;
  req.set_header("Content-Type", "application/json");
  req.content_receiver = [&](const char* data, size_t length, uint64_t, uint64_t) {
    if (received.size() + length > kMaxAnswerBytes) return !(tooLarge = true);
    if (std::chrono::steady_clock::now() > deadline) return !(tooSlow = true);
    received.append(data, length);
    return true;
  };
  auto res = client.send(req);
  if (!res) {
    httplib::Error err = res.error();
    detail = tooLarge                                            ? "DeviceAnswerTooLarge"
             : tooSlow || err == httplib::Error::Read             ? "DeviceNoAnswer"
             : err == httplib::Error::Connection                  ? "DeviceUnreachable"
             : err == httplib::Error::SSLServerVerification       ? "DeviceCertificateRefused"
             : err == httplib::Error::SSLLoadingCerts             ? "DeviceCertificateUnreadable"
             : err == httplib::Error::SSLConnection               ? "DeviceSecureChannelFailed"
                                                                  : "DeviceCommunicationFailed";
    return false;
  }
  if (res->status != 200) {
    detail = "DeviceAnswerMalformed";
    return false;
  }
  answer = std::move(received);
  return true;
}

}  // namespace

bool Post(const Endpoint& e, const char* path, const std::string& body, std::string& answer, std::string& detail) {
  return Send(*NewClient(e, false), path, body, answer, detail);
}

Connection::Connection(const Endpoint& endpoint) : endpoint_(endpoint) {}
Connection::~Connection() = default;

bool Connection::Post(const char* path, const std::string& body, std::string& answer, std::string& detail) {
  std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return devclient::Post(endpoint_, path, body, answer, detail);
  const auto now = std::chrono::steady_clock::now();
  if (client_ && now - lastAnswer_ > std::chrono::milliseconds(kReuseIdleMs)) client_.reset();
  if (!client_) {
    client_ = NewClient(endpoint_, true);
    ++opened_;
  }
  if (!Send(*client_, path, body, answer, detail)) {
    client_.reset();
    return false;
  }
  lastAnswer_ = std::chrono::steady_clock::now();
  return true;
}

}  // namespace devclient

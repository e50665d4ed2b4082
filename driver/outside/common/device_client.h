// The HTTP exchange of the outside-library stand-ins with a simulated
// printer (tools/vlmdevice): the device address, one request with a
// time-out, and what went wrong when no whole answer came.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Client;
}

namespace devclient {

constexpr int kDefaultPort = 50001;
// The largest answer taken from a device (the biggest record it fills is
// under 1 MiB).
constexpr size_t kMaxAnswerBytes = 4 << 20;

struct Endpoint {
  std::string host;
  int port = kDefaultPort;
  // A secure endpoint speaks TLS and is trusted only when it presents the
  // certificate of this PEM file.
  bool secure = false;
  std::string certificate;
};

// "host", "host:port", "[v6]" or "[v6]:port" (at most 259 characters).
bool ParseAddress(const char* address, Endpoint& out);

// The time-out of every request: 5 seconds, or VLMDRVXO_TIMEOUT_MS.
int TimeoutMs();

// Posts `body` to `path`; true with the answer text, or false with a detail
// text: "DeviceUnreachable", "DeviceNoAnswer" (time-out or broken off),
// "DeviceAnswerMalformed" (not a successful HTTP answer),
// "DeviceAnswerTooLarge", "DeviceCommunicationFailed", or for a secure
// endpoint "DeviceCertificateRefused" (the device presented another
// certificate; nothing was sent), "DeviceCertificateUnreadable" (the named
// file holds none) or "DeviceSecureChannelFailed" (no TLS session came about).
// The request goes over a connection of its own, closed after the answer.
bool Post(const Endpoint& endpoint, const char* path, const std::string& body, std::string& answer,
          std::string& detail);

// Frees a client of the transport module (device_transport.h).
struct ClientDeleter {
  void operator()(httplib::Client* client) const;
};

// A connection to one device kept open across the requests of a session, so
// that they do not each pay for a connection's set-up and tear-down. A
// request that fails closes it (the next one connects afresh); one idle
// longer than kReuseIdleMs is not reused, so a request never races the
// device closing an idle connection (the simulated printers keep one twice
// as long). A request made while another thread uses the connection goes
// over a connection of its own.
class Connection {
 public:
  static constexpr int kReuseIdleMs = 1000;

  explicit Connection(const Endpoint& endpoint);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  const Endpoint& endpoint() const { return endpoint_; }

  // As the one-shot Post, with the same time-out (or a shorter one, when
  // `timeoutMs` gives one) and the same detail texts.
  bool Post(const char* path, const std::string& body, std::string& answer, std::string& detail, int timeoutMs = 0);
  // How many times it has connected.
  int opened() const { return opened_; }

 private:
  const Endpoint endpoint_;
  std::mutex mutex_;
  std::unique_ptr<httplib::Client, ClientDeleter> client_;
  std::chrono::steady_clock::time_point lastAnswer_;
  int opened_ = 0;
};

}  // namespace devclient

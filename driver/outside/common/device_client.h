// The HTTP exchange of the outside-library stand-ins with a simulated
// printer (tools/vlmdevice): the device address, one request with a
// time-out, and what went wrong when no whole answer came.
#pragma once

#include <string>

namespace devclient {

constexpr int kDefaultPort = 50001;
// The largest answer taken from a device (the biggest record it fills is
// under 1 MiB).
constexpr size_t kMaxAnswerBytes = 4 << 20;

struct Endpoint {
  std::string host;
  int port = kDefaultPort;
};

// "host", "host:port", "[v6]" or "[v6]:port" (at most 259 characters).
bool ParseAddress(const char* address, Endpoint& out);

// The time-out of every request: 5 seconds, or VLMDRVXO_TIMEOUT_MS.
int TimeoutMs();

// Posts `body` to `path`; true with the answer text, or false with a detail
// text: "DeviceUnreachable", "DeviceNoAnswer" (time-out or broken off),
// "DeviceAnswerMalformed" (not a successful HTTP answer),
// "DeviceAnswerTooLarge" or "DeviceCommunicationFailed".
bool Post(const Endpoint& endpoint, const char* path, const std::string& body, std::string& answer,
          std::string& detail);

}  // namespace devclient

// The HTTP side of the device client in a module of its own
// (vlm_device_transport), which the client loads at its first request:
// loading a stand-in then loads neither the HTTP library nor the TLS and
// compression libraries behind it, which a print job never needs.
#pragma once

#include <string>

namespace httplib {
class Client;
}

namespace devclient {

struct Endpoint;

struct Transport {
  httplib::Client* (*newClient)(const Endpoint& endpoint, bool keepAlive);
  void (*deleteClient)(httplib::Client* client);
  // One request within `timeoutMs`; false with a detail text (device_client.h).
  bool (*send)(httplib::Client& client, const char* path, const std::string& body, int timeoutMs,
               std::string& answer, std::string& detail);
};

}  // namespace devclient

// The module's one export, looked up by this name.
extern "C" const devclient::Transport* VlmDeviceTransport();

// The HTTP exchange of the device client (device_transport.h).
#include "device_transport.h"

#include <httplib.h>

#include <chrono>

#include "device_client.h"

namespace devclient {
namespace {

httplib::Client* NewClient(const Endpoint& e, bool keepAlive) {
  httplib::Client* client = nullptr;
  if (e.secure) {
    const std::string host = e.host.find(':') != std::string::npos ? "[" + e.host + "]" : e.host;
    client = new httplib::Client("https://" + host + ":" + std::to_string(e.port));
    // The named certificate is the only one trusted: no system authority
    // vouches for a device instead.
    client->set_ca_cert_path(e.certificate);
    client->enable_server_certificate_verification(true);
  } else {
    client = new httplib::Client(e.host, e.port);
  }
  client->set_keep_alive(keepAlive);
  // A request's head and body are written apart: the body must not wait for
  // the device to acknowledge the head.
  client->set_tcp_nodelay(true);
  return client;
}

void DeleteClient(httplib::Client* client) { delete client; }

bool Send(httplib::Client& client, const char* path, const std::string& body, int ms, std::string& answer,
          std::string& detail) {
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
    detail = tooLarge                                      ? "DeviceAnswerTooLarge"
             : tooSlow || err == httplib::Error::Read       ? "DeviceNoAnswer"
             : err == httplib::Error::Connection            ? "DeviceUnreachable"
             : err == httplib::Error::SSLServerVerification ? "DeviceCertificateRefused"
             : err == httplib::Error::SSLLoadingCerts       ? "DeviceCertificateUnreadable"
             : err == httplib::Error::SSLConnection         ? "DeviceSecureChannelFailed"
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

constexpr Transport kTransport = {NewClient, DeleteClient, Send};

}  // namespace
}  // namespace devclient

extern "C" __attribute__((visibility("default"))) const devclient::Transport* VlmDeviceTransport() {
  return &devclient::kTransport;
}

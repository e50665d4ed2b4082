#include "device_sim.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

namespace devsim {

using nlohmann::json;

namespace {

constexpr int kDetailCode = 4;
constexpr size_t kWorkers = 16;

json Failure(const std::string& detail) { return json{{"result", kDetailCode}, {"detail", detail}}; }

std::string Text(const json& j, const char* key, const std::string& fallback = "") {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

long Number(const json& j, const char* key, long fallback = 0) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<long>() : fallback;
}

bool Flag(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  return it->is_number_integer() && it->get<long>() != 0;
}

// The key and self-signed certificate a printer serves its secure sessions
// with, made when it starts: for 127.0.0.1 and localhost, valid from an hour
// ago for 30 days.
struct Identity {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
  std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
  std::string pem;
};

bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  bool ok = ext && X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  return ok;
}

bool MakeIdentity(const std::string& name, Identity& out) {
  out.key.reset(EVP_EC_gen("P-256"));
  out.cert.reset(X509_new());
  X509* cert = out.cert.get();
  unsigned char serial[8];
  if (!out.key || !cert || RAND_bytes(serial, sizeof serial) != 1) return false;
  serial[0] &= 0x7F;
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  bool ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert));
  BN_free(number);
  const std::string cn = "vlmdevice " + name.substr(0, 48);
  X509_NAME* subject = X509_get_subject_name(cert);
  ok = ok && X509_set_version(cert, 2) && X509_gmtime_adj(X509_getm_notBefore(cert), -3600) &&
       X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 24 * 3600) && X509_set_pubkey(cert, out.key.get()) &&
       X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()),
                                  -1, -1, 0) &&
       X509_set_issuer_name(cert, subject) &&
       AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
       AddExtension(cert, NID_ext_key_usage, "serverAuth") && X509_sign(cert, out.key.get(), EVP_sha256()) > 0;
  if (!ok) return false;
  BIO* mem = BIO_new(BIO_s_mem());
  if (!mem || !PEM_write_bio_X509(mem, cert)) {
    BIO_free(mem);
    return false;
  }
  char* data = nullptr;
  long size = BIO_get_mem_data(mem, &data);
  out.pem.assign(data, size > 0 ? size_t(size) : 0);
  BIO_free(mem);
  return !out.pem.empty();
}

}  // namespace

class Device {
 public:
  Device(std::string name, json spec) : name_(std::move(name)), spec_(std::move(spec)) {
    const json& f = spec_.value("faults", json::object());
    faults_.refuse = Flag(f, "refuse");
    faults_.slowMs = int(Number(f, "slow_ms"));
    faults_.drop = Flag(f, "drop");
    faults_.garbage = Flag(f, "garbage");
    faults_.floodBytes = long(Number(f, "flood_bytes"));
    faults_.requireSecure = Flag(f, "require_secure");
  }
  ~Device() { Stop(); }

  const std::string& name() const { return name_; }
  int port() const { return port_; }
  int securePort() const { return securePort_; }
  const std::string& certificate() const { return identity_.pem; }

  bool Start(std::string& error) {
    Route(server_, false);
    // A driver keeps a connection open for the requests of a session and
    // reuses it only within a second of its last answer: an idle connection
    // is kept twice that, and each kept one holds a worker, so there are
    // workers to spare for sessions open at the same time.
    server_.set_keep_alive_timeout(2);
    server_.set_keep_alive_max_count(1000);
    server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // An answer's head and body are written apart: on a kept connection the
    // body must not wait for the acknowledgement of the head.
    server_.set_tcp_nodelay(true);
    int wanted = int(Number(spec_, "port"));
    if (faults_.refuse) return Reserve(wanted, error);
    if (wanted > 0) {
      if (!server_.bind_to_port("127.0.0.1", wanted)) {
        error = name_ + ": cannot listen on port " + std::to_string(wanted);
        return false;
      }
      port_ = wanted;
    } else {
      port_ = server_.bind_to_any_port("127.0.0.1");
      if (port_ <= 0) {
        error = name_ + ": cannot listen on a loopback port";
        return false;
      }
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A printer that declares its sessions secure, or requires them, serves
    // them over TLS on a port of its own, the one its configuration check names.
    const bool secure = Flag(Section("check"), "secure") || faults_.requireSecure;
    return !secure || StartSecure(error);
  }

  void Stop() {
    for (auto [server, thread] : {std::pair<httplib::Server*, std::thread*>{&server_, &thread_},
                                  std::pair<httplib::Server*, std::thread*>{tls_.get(), &tlsThread_}})
      if (thread->joinable()) {
        server->stop();
        thread->join();
      }
    if (reserved_ >= 0) close(reserved_);
    reserved_ = -1;
  }

  void SetFaults(const Faults& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.slowMs = f.slowMs;
    faults_.drop = f.drop;
    faults_.garbage = f.garbage;
    faults_.floodBytes = f.floodBytes;
    faults_.requireSecure = f.requireSecure;
    // Refusal is decided when the printer starts: the port is held without listening.
  }

  std::map<std::string, int> Counters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
  }
  void ResetCounters() {
    std::lock_guard<std::mutex> lock(mutex_);
    counters_.clear();
  }

 private:
  struct Session {
    bool secure = false;
    bool loggedIn = false;
  };

  bool StartSecure(std::string& error) {
    if (!MakeIdentity(name_, identity_)) {
      error = name_ + ": cannot make a certificate";
      return false;
    }
    tls_ = std::make_unique<httplib::SSLServer>(identity_.cert.get(), identity_.key.get());
    if (!tls_->is_valid()) {
      error = name_ + ": cannot serve secure sessions";
      return false;
    }
    Route(*tls_, true);
    tls_->set_keep_alive_timeout(2);
    tls_->set_keep_alive_max_count(1000);
    tls_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    tls_->set_tcp_nodelay(true);
    securePort_ = tls_->bind_to_any_port("127.0.0.1");
    if (securePort_ <= 0) {
      error = name_ + ": cannot listen on a loopback port for secure sessions";
      return false;
    }
    tlsThread_ = std::thread([this] { tls_->listen_after_bind(); });
    for (int i = 0; i < 5000 && !tls_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }

  // A port that refuses: bound, never listening.
  bool Reserve(int wanted, std::string& error) {
    reserved_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(wanted > 0 ? wanted : 0));
    socklen_t len = sizeof a;
    if (reserved_ < 0 || bind(reserved_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(reserved_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      error = name_ + ": cannot reserve a loopback port";
      return false;
    }
    port_ = ntohs(a.sin_port);
    return true;
  }

  // The requests on `server`; `secure` for the TLS one, whose sessions are
  // the secure ones.
  void Route(httplib::Server& server, bool secure) {
    // `list`: an answer that carries a list (the ones a flood makes oversized).
    auto add = [this, &server, secure](const char* path, json (Device::*handler)(const json&, bool),
                                       bool list = false) {
      std::string request = path + 1;
      server.Post(path, [this, handler, request, list, secure](const httplib::Request& req, httplib::Response& res) {
        Faults f;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++counters_[request];
          f = faults_;
        }
        if (f.slowMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f.slowMs));
        if (f.garbage) {
          res.set_content("\x01\xffnot an answer{{", "application/json");
          return;
        }
        json body = json::parse(req.body, nullptr, false);
        json answer =
            body.is_discarded() || !body.is_object() ? Failure("RequestMalformed") : (this->*handler)(body, secure);
        std::string text = answer.dump();
        if (list && f.floodBytes > 0) text.append(size_t(f.floodBytes), ' ');
        if (f.drop) {
          // Announce the whole answer, send half of it and break off.
          auto half = std::make_shared<std::string>(text.substr(0, text.size() / 2));
          res.set_content_provider(text.size(), "application/json",
                                   [half](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0) sink.write(half->data(), half->size());
                                     return offset == 0;
                                   });
          return;
        }
        res.set_content(text, "application/json");
      });
    };
    add("/check", &Device::Check);
    add("/access", &Device::Access);
    add("/end", &Device::End);
    add("/capability", &Device::Capability);
    add("/login", &Device::Login);
    add("/logout", &Device::Logout);
    add("/encryption", &Device::Encryption);
    add("/permanent", &Device::Permanent);
    add("/fileinfo", &Device::FileInfo, true);
    add("/middleserver", &Device::MiddleServer, true);
    add("/mib/access", &Device::MibAccess);
    add("/mib/info", &Device::MibInfo, true);
    add("/mib/supplies", &Device::MibSupplies, true);
    add("/mib/overlays", &Device::MibOverlays, true);
    if (!secure)
      server.Get("/counters", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(json(Counters()).dump(), "application/json");
      });
  }

  const json& Section(const char* key) const {
    static const json empty = json::object();
    auto it = spec_.find(key);
    return it != spec_.end() ? *it : empty;
  }

  json Check(const json&, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    const json& c = Section("check");
    bool secure = securePort_ > 0;
    return json{{"result", 0},
                {"port", Number(c, "port", secure ? securePort_ : port_)},
                {"secure", secure ? 1 : 0},
                {"refuse", Flag(c, "refuse_driver") ? 1 : 0},
                {"driverPassword", Flag(c, "driver_password_mode") ? 1 : 0}};
  }

  json Access(const json&, bool secure) {
    std::lock_guard<std::mutex> lock(mutex_);
    long handle = ++lastHandle_;
    sessions_[handle].secure = secure;
    return json{{"result", 0}, {"handle", handle}};
  }

  Session* Find(const json& body) {
    auto it = sessions_.find(Number(body, "handle"));
    return it == sessions_.end() ? nullptr : &it->second;
  }

  json End(const json& body, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.erase(Number(body, "handle"));
    return json{{"result", 0}};
  }

  json Capability(const json& body, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Find(body)) return Failure("SessionUnknown");
    const json& a = Section("auth");
    json out{{"result", 0},
             {"authType", Text(a, "type", "None")},
             {"accountTrack", Text(a, "account_track", "None")},
             {"accountOnly", Flag(a, "account_only") ? 1 : 0},
             {"revision", Number(a, "revision")},
             {"servers", a.value("servers", json::array())}};
    return out;
  }

  json Login(const json& body, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = Find(body);
    if (!s) return Failure("SessionUnknown");
    if (faults_.requireSecure && !s->secure) return Failure("SecureChannelRequired");
    const json& a = Section("auth");
    std::string type = Text(a, "type", "None");
    if (body.contains("items")) {
      // A middle-server login: every listed field must carry the expected value.
      const json& expected = Section("middle_server").value("accept", json::object());
      for (auto& [id, value] : expected.items()) {
        bool found = false;
        for (const json& item : body["items"])
          if (Text(item, "name") == id && item.value("values", json::array()).size() == 1 &&
              item["values"][0] == value)
            found = true;
        if (!found) return Failure("AuthIllegalAccount");
      }
      s->loggedIn = true;
      return json{{"result", 0}};
    }
    std::string user = Text(body, "user"), password = Text(body, "password");
    std::string dept = Text(body, "department"), deptPassword = Text(body, "departmentPassword");
    if (type != "None" && !user.empty()) {
      bool known = false;
      for (const json& acc : Section("accounts").is_array() ? Section("accounts") : json::array()) {
        if (Text(acc, "user") != user) continue;
        known = true;
        if (Text(acc, "password") != password) return Failure("AuthIllegalPassword");
        if (type == "Server" && Number(acc, "server", 0) != 0 && Number(acc, "server") != Number(body, "server"))
          return Failure("AuthServerAuthFailure");
      }
      if (!known) return Failure("AuthIllegalAccount");
    } else if (type != "None" && !Flag(a, "account_only")) {
      return Failure("AuthIllegalAccount");
    }
    if (Text(a, "account_track", "None") != "None") {
      bool ok = false;
      for (const json& d : Section("departments").is_array() ? Section("departments") : json::array())
        if (Text(d, "name") == dept) {
          if (Text(d, "password") != deptPassword) return Failure("AuthIllegalPasswordTrack");
          ok = true;
        }
      if (!ok) return Failure("AuthNotFoundTrack");
    }
    s->loggedIn = true;
    return json{{"result", 0}};
  }

  json Logout(const json& body, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = Find(body);
    if (!s) return Failure("SessionUnknown");
    s->loggedIn = false;
    return json{{"result", 0}};
  }

  // A fetch is allowed in a logged-in session, in any session of a device
  // without authentication, or with the right driver password.
  json Allowed(const json& body) {
    Session* s = Find(body);
    if (!s) return Failure("SessionUnknown");
    if (body.contains("driverPassword")) {
      if (faults_.requireSecure && !s->secure) return Failure("SecureChannelRequired");
      if (Text(body, "driverPassword") != Text(spec_, "driver_password")) return Failure("GeneralPasswordMismatch");
      return json{{"result", 0}};
    }
    bool open = Text(Section("auth"), "type", "None") == "None" &&
                Text(Section("auth"), "account_track", "None") == "None";
    if (!open && !s->loggedIn) return Failure("AuthAccessDenied");
    return json{{"result", 0}};
  }

  json Encryption(const json& body, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    json ok = Allowed(body);
    if (ok["result"] != 0) return ok;
    const json& e = Section("encryption");
    return json{{"result", 0}, {"kind", Text(e, "kind", "FactoryDefault")}, {"key", Text(e, "key")}};
  }

  json Permanent(const json& body, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    json ok = Allowed(body);
    if (ok["result"] != 0) return ok;
    if (Number(body, "kind") != 5) return Failure("KindUnknown");
    return json{{"result", 0}, {"entries", spec_.value("header_footer", json::array())}};
  }

  json FileInfo(const json& body, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    json ok = Allowed(body);
    if (ok["result"] != 0) return ok;
    const char* key = nullptr;
    switch (Number(body, "kind")) {
      case 6: key = "copy_protect"; break;
      case 8: key = "profiles"; break;
      case 9: key = "overlays"; break;
      default: return Failure("KindUnknown");
    }
    return json{{"result", 0}, {"entries", spec_.value(key, json::array())}};
  }

  json MiddleServer(const json& body, bool) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Find(body)) return Failure("SessionUnknown");
    const json& m = Section("middle_server");
    return json{{"result", 0},
                {"name", Text(m, "name")},
                {"trailer", Text(m, "trailer")},
                {"fields", m.value("fields", json::array())}};
  }

  json MibAccess(const json&, bool) { return json{{"result", 0}}; }

  json MibInfo(const json& body, bool) {
    const json& options = Section("options");
    const json& trays = Section("trays");
    json out{{"result", 0}, {"found", 1}, {"options", json::object()}, {"trays", json::object()}};
    for (const json& k : body.value("options", json::array()))
      if (k.is_string() && options.contains(k.get<std::string>())) out["options"][k.get<std::string>()] = options[k.get<std::string>()];
    for (const json& k : body.value("trays", json::array()))
      if (k.is_string() && trays.contains(k.get<std::string>())) out["trays"][k.get<std::string>()] = trays[k.get<std::string>()];
    return out;
  }

  json MibSupplies(const json&, bool) { return json{{"result", 0}, {"items", spec_.value("consumables", json::array())}}; }

  json MibOverlays(const json&, bool) {
    return json{{"result", 0}, {"entries", spec_.value("device_overlays", json::array())}};
  }

  std::string name_;
  json spec_;
  mutable std::mutex mutex_;
  Faults faults_;
  std::map<std::string, int> counters_;
  std::map<long, Session> sessions_;
  long lastHandle_ = 0x100;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  int reserved_ = -1;
  Identity identity_;
  std::unique_ptr<httplib::SSLServer> tls_;
  std::thread tlsThread_;
  int securePort_ = 0;
};

Simulator::Simulator() = default;
Simulator::~Simulator() { Stop(); }

bool Simulator::Start(const std::string& description, std::string& error) {
  json doc = json::parse(description, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the description is not a JSON object";
    return false;
  }
  auto printers = doc.find("printers");
  if (printers == doc.end() || !printers->is_array() || printers->empty()) {
    error = "the description has no \"printers\" list";
    return false;
  }
  for (const json& p : *printers) {
    if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || p["name"].get<std::string>().empty()) {
      error = "a printer without a \"name\"";
      Stop();
      return false;
    }
    std::string name = p["name"].get<std::string>();
    if (name.find('/') != std::string::npos || name[0] == '.') {
      // Its certificate is written under its name.
      error = "a printer's name cannot hold '/' or start with '.': \"" + name + "\"";
      Stop();
      return false;
    }
    if (Find(name)) {
      error = "two printers named \"" + name + "\"";
      Stop();
      return false;
    }
    for (const char* list : {"accounts", "departments", "header_footer", "copy_protect", "profiles", "overlays",
                             "consumables", "device_overlays"})
      if (p.contains(list) && !p[list].is_array()) {
        error = name + ": \"" + list + "\" must be a list";
        Stop();
        return false;
      }
    auto device = std::make_unique<Device>(name, p);
    if (!device->Start(error)) {
      Stop();
      return false;
    }
    devices_.push_back(std::move(device));
  }
  return true;
}

void Simulator::Stop() {
  for (auto& d : devices_) d->Stop();
  devices_.clear();
}

Device* Simulator::Find(const std::string& name) const {
  for (auto& d : devices_)
    if (d->name() == name) return d.get();
  return nullptr;
}

std::vector<std::string> Simulator::Names() const {
  std::vector<std::string> out;
  for (auto& d : devices_) out.push_back(d->name());
  return out;
}

int Simulator::Port(const std::string& name) const {
  Device* d = Find(name);
  return d ? d->port() : 0;
}

std::string Simulator::Address(const std::string& name) const { return "127.0.0.1:" + std::to_string(Port(name)); }

int Simulator::SecurePort(const std::string& name) const {
  Device* d = Find(name);
  return d ? d->securePort() : 0;
}

std::string Simulator::Certificate(const std::string& name) const {
  Device* d = Find(name);
  return d ? d->certificate() : std::string();
}

void Simulator::SetFaults(const std::string& name, const Faults& faults) {
  if (Device* d = Find(name)) d->SetFaults(faults);
}

std::map<std::string, int> Simulator::Counters(const std::string& name) const {
  Device* d = Find(name);
  return d ? d->Counters() : std::map<std::string, int>{};
}

int Simulator::Count(const std::string& name, const std::string& request) const {
  auto c = Counters(name);
  auto it = c.find(request);
  return it == c.end() ? 0 : it->second;
}

void Simulator::ResetCounters(const std::string& name) {
  if (Device* d = Find(name)) d->ResetCounters();
}

}  // namespace devsim

// Simulated printers on loopback: each printer of a description file answers
// the device-API and MIB requests of the driver's outside libraries over HTTP
// (a JSON wire format of our own) on a port of its own, with fault knobs and
// call counters.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace devsim {

struct Faults {
  bool refuse = false;        // connections are refused
  int slowMs = 0;             // every answer waits this long first
  bool drop = false;          // answers break off half-way
  bool garbage = false;       // answers are not JSON
  long floodBytes = 0;        // answers carry this many blanks after them
  bool requireSecure = false;  // credentials only on a secure session (set at start: it serves them)
};

class Device;

// The printers of one description file, each listening on 127.0.0.1.
class Simulator {
 public:
  Simulator();
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Loads a description (JSON text) and starts its printers; false with
  // `error` set when the description is malformed or a port cannot be bound.
  bool Start(const std::string& description, std::string& error);
  void Stop();

  std::vector<std::string> Names() const;
  // The port a printer listens on (0 when unknown).
  int Port(const std::string& name) const;
  // "127.0.0.1:<port>", the address the driver is given.
  std::string Address(const std::string& name) const;
  // A printer whose configuration check declares its sessions secure (or
  // that requires them) serves them over TLS on a port of its own, with a
  // key and self-signed certificate made when it started: that port (0 for
  // another printer) and the certificate as PEM text (empty likewise).
  int SecurePort(const std::string& name) const;
  std::string Certificate(const std::string& name) const;
  void SetFaults(const std::string& name, const Faults& faults);
  // Calls answered per request name ("check", "access", "capability", "login", ...).
  std::map<std::string, int> Counters(const std::string& name) const;
  int Count(const std::string& name, const std::string& request) const;
  void ResetCounters(const std::string& name);

 private:
  std::vector<std::unique_ptr<Device>> devices_;
  Device* Find(const std::string& name) const;
};

}  // namespace devsim

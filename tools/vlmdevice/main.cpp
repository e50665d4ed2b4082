// vlmdevice DESCRIPTION [--ports FILE] [--certificates DIR]: serves the
// simulated printers of a description file on loopback until it is stopped
// (SIGINT or SIGTERM). Once every printer listens it writes the certificate
// of each printer that serves secure sessions to DIR/NAME.pem (with
// --certificates), then one line per printer, "NAME ADDRESS", to FILE
// (written whole, then renamed into place) or to standard output.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "device_sim.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: vlmdevice DESCRIPTION.json [--ports FILE] [--certificates DIR] [--requests FILE]\n");
  return 2;
}

// Writes `text` to `path` whole: a temporary file renamed into place.
bool WriteWhole(const std::string& path, const std::string& text) {
  std::string temp = path + ".tmp";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return out && std::rename(temp.c_str(), path.c_str()) == 0;
}

constexpr std::streamoff kMaxDescription = 16 << 20;

}  // namespace

int main(int argc, char** argv) {
  std::string description, portsFile, certificates, requestsFile;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ports" && i + 1 < argc) portsFile = argv[++i];
    else if (a == "--certificates" && i + 1 < argc) certificates = argv[++i];
    else if (a == "--requests" && i + 1 < argc) requestsFile = argv[++i];
    else if (!a.empty() && a[0] != '-' && description.empty()) description = a;
    else return Usage();
  }
  if (description.empty()) return Usage();
  std::ifstream in(description, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vlmdevice: %s: cannot be read\n", description.c_str());
    return 2;
  }
  in.seekg(0, std::ios::end);
  if (in.tellg() > kMaxDescription) {
    std::fprintf(stderr, "vlmdevice: %s: larger than 16 MiB\n", description.c_str());
    return 2;
  }
  in.seekg(0);
  std::stringstream text;
  text << in.rdbuf();

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the server threads inherit the mask

  devsim::Simulator sim;
  std::string error;
  if (!sim.Start(text.str(), error)) {
    std::fprintf(stderr, "vlmdevice: %s: %s\n", description.c_str(), error.c_str());
    return 2;
  }
  std::string lines;
  for (const std::string& name : sim.Names()) {
    lines += name + " " + sim.Address(name) + "\n";
    const std::string pem = sim.Certificate(name), file = certificates + "/" + name + ".pem";
    if (!certificates.empty() && !pem.empty() && !WriteWhole(file, pem)) {
      std::fprintf(stderr, "vlmdevice: %s: cannot be written\n", file.c_str());
      return 1;
    }
  }
  if (portsFile.empty()) {
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
  } else if (!WriteWhole(portsFile, lines)) {
    std::fprintf(stderr, "vlmdevice: %s: cannot be written\n", portsFile.c_str());
    return 1;
  }
  // The requests answered so far, rewritten whenever they change, so that a
  // test can tell what the driver asked a printer while the simulator runs.
  std::string written;
  const timespec tick{0, 50 * 1000 * 1000};
  while (sigtimedwait(&stop, nullptr, &tick) < 0) {
    if (requestsFile.empty()) continue;
    std::string counts;
    for (const std::string& name : sim.Names())
      for (const auto& [request, count] : sim.Counters(name))
        counts += name + "\t" + request + "\t" + std::to_string(count) + "\n";
    if (counts != written && WriteWhole(requestsFile, counts)) written = counts;
  }
  sim.Stop();
  return 0;
}

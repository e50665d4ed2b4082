// vlmdevice: serves the simulated printers of a description file on loopback
// (kUsage; tools/vlmdevice/README.md). The certificates are written before
// the ports, so that a port line means the printer's certificate is there.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "device_sim.h"
#include "usage.h"

namespace {

const char kUsage[] =
    "usage: vlmdevice DESCRIPTION.json [--ports FILE] [--certificates DIR] [--requests FILE]\n"
    "Serves the simulated printers of DESCRIPTION.json, each on a loopback port of\n"
    "its own, until it is stopped (SIGINT or SIGTERM); scripts/device starts and\n"
    "stops it in the background.\n"
    "  --ports FILE          once every printer listens, one line \"NAME ADDRESS\" per\n"
    "                        printer into FILE (written whole) instead of standard output\n"
    "  --certificates DIR    the certificate of each printer that serves secure\n"
    "                        sessions, as DIR/NAME.pem\n"
    "  --requests FILE       the requests each printer answered so far, one line\n"
    "                        \"NAME<TAB>REQUEST<TAB>COUNT\" each, kept up to date\n"
    "  -h, --help            this text\n"
    "Exit status: 0 stopped; 1 a file could not be written; 2 bad input (a\n"
    "description that cannot be read, is over 16 MiB or is broken).\n";

int Usage(const std::string& mistake = {}) { return toolio::Usage("vlmdevice", kUsage, mistake); }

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
    if (toolio::IsHelpOption(argv[i])) return Usage();
    if (a == "--ports" && i + 1 < argc) portsFile = argv[++i];
    else if (a == "--certificates" && i + 1 < argc) certificates = argv[++i];
    else if (a == "--requests" && i + 1 < argc) requestsFile = argv[++i];
    else if (!a.empty() && a[0] != '-' && description.empty()) description = a;
    else if (!a.empty() && a[0] != '-') return Usage("only one description");
    else return Usage(a == "--ports" || a == "--certificates" || a == "--requests" ? a + " needs a value"
                                                                                    : "unknown option " + a);
  }
  if (description.empty()) return Usage("no description");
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

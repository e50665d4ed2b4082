// vlmdevice: serves the simulated printers of a description file on loopback
// (kCommandLine; tools/vlmdevice/README.md). The certificates are written before
// the ports, so that a port line means the printer's certificate is there.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "device_sim.h"
#include "file_io.h"
#include "options.h"

namespace {

const toolio::CommandLine kCommandLine{
    "vlmdevice",
    {"[options] DESCRIPTION.json"},
    "Serves the simulated printers of DESCRIPTION.json (- reads it from standard\n"
    "input), each on a loopback port of its own, until it is stopped (SIGINT or\n"
    "SIGTERM); scripts/device starts and stops it in the background.\n",
    {
        {0, "ports", "FILE",
         "once every printer listens, one line \"NAME ADDRESS\" per printer into FILE (written whole) instead of "
         "standard output",
         toolio::Dash::Refused},
        {0, "certificates", "DIR",
         "the certificate of each printer that serves secure sessions, as DIR/NAME.pem", toolio::Dash::Refused},
        {0, "requests", "FILE",
         "the requests each printer answered so far, one line \"NAME<TAB>REQUEST<TAB>COUNT\" each, kept up to date",
         toolio::Dash::Refused},
    },
    "Exit status: 0 stopped; 1 a file could not be written; 2 bad input (a\n"
    "description that cannot be read, is over 16 MiB or is broken).\n",
};

int Usage(const std::string& mistake = {}) { return toolio::Usage(kCommandLine, mistake); }

// Writes `text` to `path` whole: a temporary file renamed into place.
bool WriteWhole(const std::string& path, const std::string& text) {
  std::string temp = path + ".tmp";
  std::ofstream out(temp, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return out && std::rename(temp.c_str(), path.c_str()) == 0;
}

constexpr size_t kMaxDescription = size_t(16) << 20;

}  // namespace

int main(int argc, char** argv) {
  toolio::Arguments args;
  if (const int status = toolio::ParseCommandLine(kCommandLine, argc, argv, &args); status >= 0) return status;
  if (args.operands.size() > 1) return Usage("only one description");
  if (args.operands.empty()) return Usage("no description");
  const std::string description = args.operands[0];
  const std::string portsFile = args.Has("ports") ? *args.Last("ports") : "";
  const std::string certificates = args.Has("certificates") ? *args.Last("certificates") : "";
  const std::string requestsFile = args.Has("requests") ? *args.Last("requests") : "";
  std::string text, error;
  if (!toolio::ReadInput(description, kMaxDescription, &text, &error)) {
    std::fprintf(stderr, "vlmdevice: %s\n", error.c_str());
    return 2;
  }

  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the server threads inherit the mask

  devsim::Simulator sim;
  if (!sim.Start(text, error)) {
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

// A built tool run as its own process, as a user runs it: its standard
// output and error kept in files, its exit status, time and peak memory.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What a child does before it becomes the tool.
struct ChildSetup {
  // RLIMIT_FSIZE when not 0, with SIGXFSZ as `ulimit -f` leaves it (its
  // default action ends the process, unless the tool keeps it from that)
  rlim_t fileSizeLimit = 0;
  bool withoutRoot = false;  // drop to the unprivileged "nobody" when running as root
  rlim_t descriptorLimit = 0;  // RLIMIT_NOFILE when not 0, with only the standard streams open
  std::vector<std::pair<std::string, std::string>> environment = {};  // set in the child
};

struct Result {
  int status = -1;  // the exit status; -1 when killed or timed out
  std::string out, err;
  double seconds = 0;
  long peakKb = 0;         // the child's peak resident memory (wait4's ru_maxrss)
  bool overMemory = false;  // killed for passing the resident limit
};

// The resident memory of a running process, in KiB (0 when it cannot be read).
inline long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

class Process {
 public:
  Process(const std::vector<std::string>& argv, const std::string& sysroot, const std::string& logs,
          const ChildSetup& setup = {})
      : outPath_(logs + ".out"), errPath_(logs + ".err"), start_(std::chrono::steady_clock::now()) {
    pid_ = fork();
    if (pid_ != 0) return;
    int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    setenv("VLM_SYSROOT", sysroot.c_str(), 1);
    for (const auto& [name, value] : setup.environment) setenv(name.c_str(), value.c_str(), 1);
    if (setup.descriptorLimit) {
      close_range(3, ~0u, 0);
      rlimit limit{setup.descriptorLimit, setup.descriptorLimit};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (setup.fileSizeLimit) {
      signal(SIGXFSZ, SIG_DFL);
      rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (setup.withoutRoot && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
      _exit(97);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(98);
  }

  // A child whose resident memory passes `residentLimitKb` (when not 0) is
  // killed before it can exhaust the machine.
  Result Wait(int timeoutSeconds = 180, long residentLimitKb = 0) {
    Result r;
    int status = 0;
    rusage usage{};
    for (;;) {
      pid_t done = wait4(pid_, &status, WNOHANG, &usage);
      if (done == pid_) break;
      const bool late = std::chrono::steady_clock::now() - start_ > std::chrono::seconds(timeoutSeconds);
      r.overMemory = residentLimitKb != 0 && ResidentKb(pid_) > residentLimitKb;
      if (late || r.overMemory) {
        kill(pid_, SIGKILL);
        wait4(pid_, &status, 0, &usage);
        status = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    r.peakKb = usage.ru_maxrss;
    r.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(outPath_);
    r.err = Slurp(errPath_);
    return r;
  }

  // Ends a tool that runs until it is stopped (SIGTERM).
  Result Stop() {
    kill(pid_, SIGTERM);
    return Wait(30);
  }

  // The child's process id, for a test that stops and resumes it.
  pid_t pid() const { return pid_; }

  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::string outPath_, errPath_;
  std::chrono::steady_clock::time_point start_;
  pid_t pid_ = -1;
};

}  // namespace

// What every benchmark of whole jobs through vlmprint's host sets up first:
// a system root of its own and the printer on the build's driver folder.
// The including target defines VLM_BENCH_DRIVER_DIR.
#pragma once

#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host.h"

namespace vlmbench {

// A system root of its own for the run, removed at exit.
class BenchRoot {
 public:
  explicit BenchRoot(const std::string& prefix) {
    std::string templ = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(templ.data()) != nullptr) {
      path_ = templ;
      VlmSetSystemRoot(path_.c_str());
    }
  }
  ~BenchRoot() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
};

// Options for the build's driver folder, with the printer installed under the
// run's own system root (made at the first call, its name starting with
// `rootPrefix`); false, with the benchmark skipped, when the printer cannot
// be set up.
inline bool SetUpPrinter(benchmark::State& state, const std::string& rootPrefix, vlmprint::HostOptions* options) {
  static BenchRoot root(rootPrefix);
  options->driverFolder = VLM_BENCH_DRIVER_DIR;
  std::string error;
  if (!vlmprint::EnsurePrinter(*options, &error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  return true;
}

// Prints `job` once per iteration of `state`; the last job's result in
// `last`. False, with the benchmark skipped, when a job fails.
inline bool PrintEachIteration(benchmark::State& state, const vlmprint::HostOptions& options,
                               const vlmprint::JobFile& job, vlmprint::JobResult* last) {
  std::string error;
  for (auto _ : state) {
    *last = vlmprint::JobResult();
    if (!vlmprint::PrintJob(options, job, last, &error)) {
      state.SkipWithError(error.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace vlmbench

// The per-page overhead of the rendering core: a long job of empty pages
// through the hooks (DrvStartPage, DrvSendPage: BeginPage, placement and
// EndPage through the buffered writer onto the spooler), reported as the
// counter "pages_per_second". The one-page job in the same run is the
// reference: the fixed cost of a job (settings, enable, PJL header, spooler
// job) that the long job spreads over its pages.
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host.h"
#include "jobfile.h"

namespace {

// A system root of its own for the run, removed at exit.
class BenchRoot {
 public:
  BenchRoot() {
    std::string templ = (std::filesystem::temp_directory_path() / "vlm-bench-pagesXXXXXX").string();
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

void EmptyPages(benchmark::State& state) {
  static BenchRoot root;
  vlmprint::HostOptions options;
  options.driverFolder = VLM_BENCH_DRIVER_DIR;
  std::string error;
  if (!vlmprint::EnsurePrinter(options, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  vlmprint::JobFile job;
  if (!vlmprint::ParseJobFile("document Bench\npage " + std::to_string(state.range(0)) + "\n", &job, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  DWORD pages = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    vlmprint::JobResult result;
    if (!vlmprint::PrintJob(options, job, &result, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    pages += result.pages;
    bytes += result.bytes.size();
  }
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
  state.counters["bytes_per_page"] = benchmark::Counter(pages ? static_cast<double>(bytes) / pages : 0);
}

}  // namespace

BENCHMARK(EmptyPages)->Arg(1)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

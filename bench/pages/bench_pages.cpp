// The per-page overhead of the rendering core: a long job of empty pages
// through the hooks (DrvStartPage, DrvSendPage: BeginPage, placement and
// EndPage through the buffered writer onto the spooler), reported as the
// counter "pages_per_second". The one-page job in the same run is the
// reference: the fixed cost of a job (settings, enable, PJL header, spooler
// job) that the long job spreads over its pages.
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <string>

#include "../common/print_fixture.h"
#include "host.h"
#include "jobfile.h"

namespace {

void EmptyPages(benchmark::State& state) {
  vlmprint::HostOptions options;
  if (!vlmbench::SetUpPrinter(state, "vlm-bench-pages", &options)) return;
  std::string error;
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

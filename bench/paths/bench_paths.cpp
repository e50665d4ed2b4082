// Time per point of one long path: a job of one page whose path of N points
// (1,000 to 64,000) is stroked and filled, less the same job's empty page
// measured in the same run. Building, enumerating, bounding and writing a
// path are linear, so the time per point stays flat as N grows.
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <chrono>
#include <string>

#include "../common/print_fixture.h"
#include "host.h"
#include "jobfile.h"

namespace {

// A zigzag over the page: N points, 200 to a line of the job file.
std::string PathJob(long points) {
  std::string text = "document Bench\npage\npen cosmetic\nbrush solid #808080\nmove 100 100\n";
  for (long i = 1; i < points;) {
    text += "line";
    for (int k = 0; k < 200 && i < points; ++k, ++i)
      text.append(" ").append(std::to_string(100 + (i * 37) % 4700)).append(" ").append(
          std::to_string(100 + (i * 53) % 6800));
    text += "\n";
  }
  return text + "close\nstrokefill\n";
}

bool Parse(benchmark::State& state, const std::string& text, vlmprint::JobFile* job) {
  std::string error;
  if (vlmprint::ParseJobFile(text, job, &error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

double Seconds(const vlmprint::HostOptions& options, const vlmprint::JobFile& job, std::string* error) {
  const auto start = std::chrono::steady_clock::now();
  vlmprint::JobResult result;
  if (!vlmprint::PrintJob(options, job, &result, error)) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PathPoints(benchmark::State& state) {
  vlmprint::HostOptions options;
  if (!vlmbench::SetUpPrinter(state, "vlm-bench-paths", &options)) return;
  const long points = static_cast<long>(state.range(0));
  vlmprint::JobFile empty, drawn;
  if (!Parse(state, "document Bench\npage\n", &empty) || !Parse(state, PathJob(points), &drawn)) return;
  std::string error;
  // The empty page: the best of a few runs.
  double fixed = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double s = Seconds(options, empty, &error);
    if (s < 0) return state.SkipWithError(error.c_str());
    fixed = std::min(fixed, s);
  }
  double total = 0;
  for (auto _ : state) {
    const double s = Seconds(options, drawn, &error);
    if (s < 0) return state.SkipWithError(error.c_str());
    total += s;
    state.SetIterationTime(s);
  }
  const double perPoint = (total / static_cast<double>(state.iterations()) - fixed) / static_cast<double>(points);
  state.counters["ns_per_point"] = benchmark::Counter(perPoint * 1e9);
  state.counters["empty_page_ms"] = benchmark::Counter(fixed * 1e3);
  state.SetComplexityN(points);
}

}  // namespace

BENCHMARK(PathPoints)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(64000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();

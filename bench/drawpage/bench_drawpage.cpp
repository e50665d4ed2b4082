// The time of a whole drawn page through the rendering core's hooks: the
// drawn first page of the sample job (samples/demo.job), played as a job of
// one page through vlmprint's host (settings, enable, every drawing call with
// the engine's objects, the page's PCL XL onto the spooler). The one empty
// page in the same run is the reference: the job's fixed cost.
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "../common/print_fixture.h"
#include "host.h"
#include "jobfile.h"

namespace {

// The sample job up to its second page line: its settings, images and the drawn page.
std::string FirstPage() {
  std::ifstream in(std::string(VLM_BENCH_SAMPLES_DIR) + "/demo.job");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t first = text.find("\npage\n");
  size_t second = first == std::string::npos ? first : text.find("\npage", first + 6);
  return second == std::string::npos ? text : text.substr(0, second + 1);
}

void PrintPage(benchmark::State& state, const std::string& text) {
  vlmprint::HostOptions options;
  if (!vlmbench::SetUpPrinter(state, "vlm-bench-drawpage", &options)) return;
  std::string error;
  vlmprint::JobFile job;
  if (!vlmprint::ParseJobFile(text, &job, &error) || !vlmprint::LoadJobImages(&job, VLM_BENCH_SAMPLES_DIR, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  size_t commands = 0;
  for (const auto& step : job.steps) commands += step.drawing.size();
  vlmprint::JobResult result;
  if (!vlmbench::PrintEachIteration(state, options, job, &result)) return;
  state.counters["job_bytes"] = benchmark::Counter(static_cast<double>(result.bytes.size()));
  state.counters["drawing_commands"] = benchmark::Counter(static_cast<double>(commands));
}

void EmptyPage(benchmark::State& state) { PrintPage(state, "document Bench\nset copies 2\npage\n"); }
void DrawnPage(benchmark::State& state) { PrintPage(state, FirstPage()); }

}  // namespace

BENCHMARK(EmptyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawnPage)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

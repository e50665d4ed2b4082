// The cost of imposition: samples/pages10.job printed through a printer DC 1-up (the reference),
// 1-up with a binding margin and an image shift on both sides of a
// double-sided job (against the double-sided job without them), 4-up and as
// a booklet (recorded, then replayed at the job end). Compare each job's time
// with its reference of the same run.
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "../common/print_fixture.h"
#include "host.h"
#include "jobfile.h"

namespace {

void TenPages(benchmark::State& state, const std::string& settings) {
  vlmprint::HostOptions options;
  if (!vlmbench::SetUpPrinter(state, "vlm-bench-impose", &options)) return;
  std::ifstream in(std::string(VLM_BENCH_SAMPLES_DIR) + "/pages10.job");
  std::stringstream text;
  text << settings << in.rdbuf();
  std::string error;
  vlmprint::JobFile job;
  if (!vlmprint::ParseJobFile(text.str(), &job, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    vlmprint::JobResult result;
    if (!vlmprint::PrintJob(options, job, &result, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(result.bytes.data());
  }
}

void OneUp(benchmark::State& state) { TenPages(state, ""); }
void TwoSided(benchmark::State& state) { TenPages(state, "set duplex 2\nset nDuplex 2\n"); }
void TwoSidedShifted(benchmark::State& state) {
  TenPages(state,
           "set duplex 2\nset nDuplex 2\nset bBinding 1\nset nBindingUp 20\nset nBindingDown 10\n"
           "set bImgShift 1\nset nFrontImgShiftX 50\nset nFrontImgShiftY -30\nset nBackImgShiftX -50\n");
}
void FourUp(benchmark::State& state) { TenPages(state, "set bNup 1\nset nNup 2\n"); }
void Booklet(benchmark::State& state) { TenPages(state, "set nDuplex 3\n"); }

}  // namespace

BENCHMARK(OneUp)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoSided)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoSidedShifted)->Unit(benchmark::kMillisecond);
BENCHMARK(FourUp)->Unit(benchmark::kMillisecond);
BENCHMARK(Booklet)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

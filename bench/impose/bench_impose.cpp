// The cost of imposition: samples/pages10.job printed through a printer DC 1-up (the reference),
// 1-up with a binding margin and an image shift on both sides of a
// double-sided job (against the double-sided job without them), 4-up and as
// a booklet (recorded, then replayed at the job end). Compare each job's time
// with its reference of the same run. Then long jobs of 1,000, 4,000 and
// 16,000 small pages as a booklet, as a 2 x 2 poster and 1-up (the
// reference): a recorded job's time grows with its pages as the 1-up job's
// does (the fitted complexity is printed under each family).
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

// state.range(0) pages, each a frame and its own mark, after the settings.
void LongJob(benchmark::State& state, const std::string& settings) {
  vlmprint::HostOptions options;
  if (!vlmbench::SetUpPrinter(state, "vlm-bench-impose", &options)) return;
  const std::string text = settings + "page " + std::to_string(state.range(0)) +
                           "\npen cosmetic color=#000000\nbrush null\nrect 100 100 4700 6200\n"
                           "brush solid #000000\nrect 300 300 900 500\n";
  std::string error;
  vlmprint::JobFile job;
  if (!vlmprint::ParseJobFile(text, &job, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  vlmprint::JobResult result;
  if (!vlmbench::PrintEachIteration(state, options, job, &result)) return;
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(result.bytes.size());
}

void LongOneUp(benchmark::State& state) { LongJob(state, ""); }
void LongBooklet(benchmark::State& state) { LongJob(state, "set nDuplex 3\n"); }
void LongPoster(benchmark::State& state) { LongJob(state, "set bNup 1\nset nNup 7\n"); }

}  // namespace

BENCHMARK(OneUp)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoSided)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoSidedShifted)->Unit(benchmark::kMillisecond);
BENCHMARK(FourUp)->Unit(benchmark::kMillisecond);
BENCHMARK(Booklet)->Unit(benchmark::kMillisecond);
// The page counts of the long jobs; each family fits its times to a straight line.
void LongJobs(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(4000)->Arg(16000)->Complexity(benchmark::oN)->UseRealTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(LongOneUp)->Apply(LongJobs);
BENCHMARK(LongBooklet)->Apply(LongJobs);
BENCHMARK(LongPoster)->Apply(LongJobs);

BENCHMARK_MAIN();

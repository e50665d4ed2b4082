// What a page decoration costs: the same ten-page job plain (argument 0),
// with a tiled, turned and framed text watermark (1) and with copy protect
// (2). Compare each decorated time with the plain one of the same run.
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <string>

#include "../common/print_fixture.h"
#include "host.h"
#include "jobfile.h"

namespace {

const char* const kDecorations[] = {
    "set bWmk 0\nset bCopyProtect 0\n",
    ("set bWmk 1\nset WmkInfo.szWmkStr CONFIDENTIAL\nset WmkInfo.szFontName DejaVu Sans\nset WmkInfo.wSize 48\n"
     "set WmkInfo.nAngle 30\nset WmkInfo.bMultiStamp 1\nset WmkInfo.wFrame 3\n"),
    "set bCopyProtect 1\n",
};

void DecoratedPages(benchmark::State& state) {
  vlmprint::HostOptions options;
  if (!vlmbench::SetUpPrinter(state, "vlm-bench-decor", &options)) return;
  std::string text = std::string("document Bench\n") + kDecorations[state.range(0)];
  for (int k = 0; k < 10; ++k)
    text += "page\npen geometric width=12 color=#203040\nbrush solid #E8EEF4\nrect 300 300 4600 1100\n"
            "font \"Arial\" 120\ntext 400 2000 Quarterly report\n";
  std::string error;
  vlmprint::JobFile job;
  if (!vlmprint::ParseJobFile(text, &job, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  vlmprint::JobResult last;
  if (!vlmbench::PrintEachIteration(state, options, job, &last)) return;
  const double pages = static_cast<double>(last.pages) * static_cast<double>(state.iterations());
  state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(DecoratedPages)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

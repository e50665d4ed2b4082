// Opening the sheet on My Tab with ten arranged groups of four pages (the
// clones made from the templates, the hosted pages' set-up and activation)
// against opening the same sheet on Basics. The counter ratio_to_basics is
// the time of one over the other in the same run; the goal is under 2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "pages/basics/basics_page.h"
#include "pages/mytab/mytab_page.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/mytab/mytab_store.h"

namespace {

constexpr DLGPROC kMyTab = pagetest::Trampoline<Prc_DocMyTabProc>;
constexpr DLGPROC kBasics = pagetest::Trampoline<Prc_DocPaper1Proc>;

double OpenSeconds(HANDLE printer, UINT startPage, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    pagetest::TestSheet sheet(printer, {{800, kMyTab}, {100, kBasics}});
    sheet.data().work.bMyTabEnabled = 1;
    benchmark::DoNotOptimize(sheet.Open(startPage));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_OpenOnMyTab(benchmark::State& state) {
  pagetest::UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Bench");
  const LONG arrangement[] = {1063, 1001, 1064, 1008, 1779, -1, 1065, 1049, 1296, 1148, 1150, 0};
  if (!MyTab_WriteLayout(printer, arrangement, sizeof arrangement, kMyTabData))
    return state.SkipWithError("no arrangement stored");
  for (auto _ : state) benchmark::DoNotOptimize(OpenSeconds(printer, 0, 1));
  // The two sides in turn, A B B A ..., so a change in the machine's load
  // falls on both alike.
  double myTab = 0, basics = 0;
  for (int round = 0; round < 5; ++round) {
    myTab += OpenSeconds(printer, 0, 1), basics += OpenSeconds(printer, 1, 1);
    basics += OpenSeconds(printer, 1, 1), myTab += OpenSeconds(printer, 0, 1);
  }
  myTab /= 10, basics /= 10;
  state.counters["mytab_ms"] = myTab * 1000;
  state.counters["basics_ms"] = basics * 1000;
  state.counters["ratio_to_basics"] = basics > 0 ? myTab / basics : 0;
  ClosePrinter(printer);
}
BENCHMARK(BM_OpenOnMyTab)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// A user's pick in the favourites strip of the Basics page: the entry read
// into the sheet, the constraint engine, the page's refresh. Two entries are
// picked in turn. The counter ratio_to_merge is the time of one pick over
// one settings merge (DrvDocumentProperties with DM_IN_BUFFER |
// DM_OUT_BUFFER on the same printer) timed in the same run; the goal is a
// pick within a keystroke's 16 ms.
#include <benchmark/benchmark.h>
#include <dialog_ids.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "exports/vlmdrvxc.h"
#include "pages/basics/basics_page.h"
#include "records/fulldmode.h"
#include "records/oemdev.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/easyset/entry_ops.h"
#include "stores/easyset/tab_strip.h"

namespace {

constexpr DLGPROC kBasics = pagetest::Trampoline<Prc_DocPaper1Proc>;

// Seconds per merge, over `rounds` merges of changed public fields.
double MergeSeconds(HMODULE library, const char16_t* printer, int rounds) {
  auto convert = BindExport(library, vlmdrvxc::kDrvConvertDevMode);
  auto props = BindExport(library, vlmdrvxc::kDrvDocumentProperties);
  if (!convert || !props) return 0;
  std::u16string name(printer);
  std::vector<BYTE> in(kWireDModeSize), out(kWireDModeSize);
  LONG size = kWireDModeSize;
  convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, 4);
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  dm->dmOrientation = 2;
  dm->dmCopies = 3;
  dm->dmFields = DM_ORIENTATION | DM_COPIES;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    props(nullptr, nullptr, name.data(), reinterpret_cast<DEVMODEW*>(out.data()), dm, 2 | 8);
    benchmark::DoNotOptimize(out.data());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_ApplyFavourite(benchmark::State& state) {
  pagetest::UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Bench");
  EasySetStoreTarget target;
  if (!EasySet_TargetOfPrinter(printer, &target)) return state.SkipWithError("no printer");
  {
    pagetest::TestSheet sheet(printer, {{100, kBasics}});
    sheet.Open();
    EasySetList* list = EasySet_SheetList(sheet.context());
    const char16_t* names[2] = {u"Landscape", u"Three copies"};
    for (int i = 0; i < 2; ++i) {
      OEMDEV block = sheet.oemdev();
      block.nOrientation = i == 0 ? 2 : 1;
      block.nCopies = i == 0 ? 1 : 3;
      block.bJobOffset = BYTE(i);
      const BYTE all[8] = {1, 1, 1, 1, 1, 1, 0, 0};
      EasySetRecord* r = EasySet_CreateFromSheet(names[i], u"", all, 0, 0, 0, printer, target.printerName, &block,
                                                 sheet.context());
      if (!r || !EasySet_AddEntry(list, r, 1, target)) return state.SkipWithError("entry not stored");
    }
    sheet.Leave();
    sheet.Back();
    int picks = 0;
    for (auto _ : state) {
      if (!sheet.Select(ctl::kFavoritesCombo, names[picks++ & 1])) return state.SkipWithError("pick failed");
    }
    state.SetItemsProcessed(picks);
    HMODULE settings = LoadLibraryW(vlmtest::U16(lib.folder().file("VLMDRVXC.DLL")).c_str());
    // Picks and merges in turn, A B B A ..., so a change in the machine's
    // load falls on both.
    double pick = 0, merge = 0;
    auto pickSeconds = [&](int i) {
      const auto start = std::chrono::steady_clock::now();
      sheet.Select(ctl::kFavoritesCombo, names[i & 1]);
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < 20; ++i) {
      if (i % 2 == 0) pick += pickSeconds(i);
      merge += settings ? MergeSeconds(settings, u"Bench", 3) : 0;
      if (i % 2 == 1) pick += pickSeconds(i);
    }
    pick /= 20, merge /= 20;
    state.counters["pick_ms"] = pick * 1000;
    state.counters["merge_ms"] = merge * 1000;
    state.counters["ratio_to_merge"] = merge > 0 ? pick / merge : 0;
  }
  ClosePrinter(printer);
}

}  // namespace

BENCHMARK(BM_ApplyFavourite)->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK_MAIN();

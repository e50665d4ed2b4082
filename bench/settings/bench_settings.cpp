// The per-call cost of the settings road through VLMDRVXC.DLL: the default
// record (CDM_DRIVER_DEFAULT), a merge of changed public fields
// (DrvDocumentProperties with DM_IN_BUFFER | DM_OUT_BUFFER), and the whole
// round trip. The reference is the bare default fetch in the same run.
// BM_PreferencesOpenOk opens the printing preferences (sheet context, page
// table and titles, the pages from their templates) and closes them with OK;
// its counter ratio_to_round_trip is its time over one round trip of an
// application (the default, a merge, an update) timed in the same run.
// BM_PreferencesVisitPagesOk visits every page before OK.
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "exports/vlmdrvxc.h"
#include "records/fulldmode.h"
#include "spool/driver_package.h"

namespace {

struct Driver {
  vlmdrvxc::PFN_DrvConvertDevMode convert = nullptr;
  vlmdrvxc::PFN_DrvDocumentProperties props = nullptr;
  std::u16string printer = u"Bench";
  HANDLE handle = nullptr;
  std::string root;
  Driver() {
    char folder[] = "/tmp/bench-settings-root-XXXXXX";
    if (!mkdtemp(folder)) return;
    root = folder;
    if (!VlmSetSystemRoot(folder)) return;
    std::string dir = VLM_BENCH_DRIVER_DIR;
    std::u16string wdir(dir.begin(), dir.end());
    VlmPrinterSetup setup = {printer.c_str(), u"QX380-2 Series", u"IP_1", 0};
    AddPrinterWithDriverPackage(setup, wdir.c_str());
    HMODULE m = LoadLibraryW((wdir + u"/VLMDRVXC.DLL").c_str());
    if (!m) return;
    convert = BindExport(m, vlmdrvxc::kDrvConvertDevMode);
    props = BindExport(m, vlmdrvxc::kDrvDocumentProperties);
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(printer.data(), &handle, &defaults);
  }
  // The temporary system root goes with the run.
  ~Driver() {
    if (handle) ClosePrinter(handle);
    if (!root.empty()) std::filesystem::remove_all(root);
  }
};

Driver& D() {
  static Driver d;
  return d;
}

void GetDefault(Driver& d, std::vector<BYTE>& out) {
  LONG size = kWireDModeSize;
  d.convert(d.printer.data(), nullptr, reinterpret_cast<DEVMODEW*>(out.data()), &size, 4);
}

void BM_GetDefault(benchmark::State& state) {
  Driver& d = D();
  if (!d.convert) return state.SkipWithError("driver not loaded");
  std::vector<BYTE> out(kWireDModeSize);
  for (auto _ : state) {
    GetDefault(d, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Merge(benchmark::State& state) {
  Driver& d = D();
  if (!d.props) return state.SkipWithError("driver not loaded");
  std::vector<BYTE> in(kWireDModeSize), out(kWireDModeSize);
  GetDefault(d, in);
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  dm->dmOrientation = 2;
  dm->dmCopies = 3;
  dm->dmFields = DM_ORIENTATION | DM_COPIES;
  for (auto _ : state) {
    d.props(nullptr, nullptr, d.printer.data(), reinterpret_cast<DEVMODEW*>(out.data()), dm, 2 | 8);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_RoundTrip(benchmark::State& state) {
  Driver& d = D();
  if (!d.props) return state.SkipWithError("driver not loaded");
  std::vector<BYTE> rec(kWireDModeSize), out(kWireDModeSize);
  for (auto _ : state) {
    GetDefault(d, rec);
    auto* dm = reinterpret_cast<DEVMODEW*>(rec.data());
    dm->dmPaperSize = 9;
    dm->dmDuplex = 2;
    dm->dmFields = DM_PAPERSIZE | DM_DUPLEX;
    d.props(nullptr, nullptr, d.printer.data(), reinterpret_cast<DEVMODEW*>(out.data()), dm, 2 | 8);
    benchmark::DoNotOptimize(out.data());
  }
}

// The round trip of an application that stores its change: the default, a
// merge of changed public fields, an update.
void StoredRoundTrip(Driver& d, std::vector<BYTE>& rec, std::vector<BYTE>& out) {
  GetDefault(d, rec);
  auto* dm = reinterpret_cast<DEVMODEW*>(rec.data());
  dm->dmPaperSize = 9;
  dm->dmDuplex = 2;
  dm->dmFields = DM_PAPERSIZE | DM_DUPLEX;
  d.props(nullptr, d.handle, d.printer.data(), reinterpret_cast<DEVMODEW*>(out.data()), dm, 2 | 8);
  d.props(nullptr, d.handle, d.printer.data(), reinterpret_cast<DEVMODEW*>(rec.data()),
          reinterpret_cast<DEVMODEW*>(out.data()), 1 | 2 | 8);
}

BOOL PressOk(HWND sheet, int depth, void*) {
  if (depth == 1) VlmPressSheetButton(sheet, PSBTN_OK);
  return FALSE;
}

void BM_PreferencesOpenOk(benchmark::State& state) {
  Driver& d = D();
  if (!d.props) return state.SkipWithError("driver not loaded");
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  std::vector<BYTE> in(kWireDModeSize), out(kWireDModeSize);
  GetDefault(d, in);
  using Clock = std::chrono::steady_clock;
  constexpr int kReferenceRuns = 50;
  std::vector<BYTE> rec(kWireDModeSize), tmp(kWireDModeSize);
  auto start = Clock::now();
  for (int i = 0; i < kReferenceRuns; ++i) StoredRoundTrip(d, rec, tmp);
  const double roundTrip = std::chrono::duration<double>(Clock::now() - start).count() / kReferenceRuns;
  VlmSetModalScript(PressOk, nullptr);
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    LONG r = d.props(nullptr, d.handle, d.printer.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                     reinterpret_cast<DEVMODEW*>(in.data()), 2 | 4 | 8 | 0x40 /* DM_USER_DEFAULT */);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    if (r < 0) return state.SkipWithError("the sheet did not open");
    benchmark::DoNotOptimize(out.data());
  }
  VlmSetModalScript(nullptr, nullptr);
  const double perSheet = total / static_cast<double>(state.iterations());
  state.counters["sheet_ms"] = perSheet * 1000;
  state.counters["round_trip_ms"] = roundTrip * 1000;
  state.counters["ratio_to_round_trip"] = roundTrip > 0 ? perSheet / roundTrip : 0;
}

// The printing preferences opened, every page visited once (the pages made
// and brought up to date as a user clicks their tabs), closed with OK: the
// whole visit, the longest page switch, and the visit over one stored round
// trip of an application timed in the same run.
struct Visit {
  double longestSwitch = 0, switches = 0;
  int step = 0;
};

BOOL VisitPages(HWND sheet, int depth, void* context) {
  auto* v = static_cast<Visit*>(context);
  if (depth != 1) return FALSE;
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  const int pages = int(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  if (++v->step < pages) {
    const auto t0 = std::chrono::steady_clock::now();
    VlmSelectTab(tab, v->step);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (seconds > v->longestSwitch) v->longestSwitch = seconds;
    v->switches += seconds;
    return TRUE;
  }
  VlmPressSheetButton(sheet, PSBTN_OK);
  return FALSE;
}

void BM_PreferencesVisitPagesOk(benchmark::State& state) {
  Driver& d = D();
  if (!d.props) return state.SkipWithError("driver not loaded");
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  std::vector<BYTE> in(kWireDModeSize), out(kWireDModeSize), rec(kWireDModeSize), tmp(kWireDModeSize);
  GetDefault(d, in);
  using Clock = std::chrono::steady_clock;
  constexpr int kReferenceRuns = 50;
  auto start = Clock::now();
  for (int i = 0; i < kReferenceRuns; ++i) StoredRoundTrip(d, rec, tmp);
  const double roundTrip = std::chrono::duration<double>(Clock::now() - start).count() / kReferenceRuns;
  double total = 0, longest = 0, switchTotal = 0;
  int switchCount = 0;
  for (auto _ : state) {
    Visit visit;
    VlmSetModalScript(VisitPages, &visit);
    auto t0 = Clock::now();
    LONG r = d.props(nullptr, d.handle, d.printer.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                     reinterpret_cast<DEVMODEW*>(in.data()), 2 | 4 | 8 | 0x40 /* DM_USER_DEFAULT */);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    VlmSetModalScript(nullptr, nullptr);
    if (r < 0) return state.SkipWithError("the sheet did not open");
    if (visit.longestSwitch > longest) longest = visit.longestSwitch;
    switchTotal += visit.switches;
    switchCount += visit.step - 1;
    benchmark::DoNotOptimize(out.data());
  }
  const double perVisit = total / static_cast<double>(state.iterations());
  state.counters["visit_ms"] = perVisit * 1000;
  // The longest switch of a loaded machine is the scheduler's; the mean is the pages'.
  state.counters["longest_switch_ms"] = longest * 1000;
  state.counters["mean_switch_ms"] = switchCount > 0 ? switchTotal / switchCount * 1000 : 0;
  state.counters["round_trip_ms"] = roundTrip * 1000;
  state.counters["ratio_to_round_trip"] = roundTrip > 0 ? perVisit / roundTrip : 0;
}

BENCHMARK(BM_GetDefault);
BENCHMARK(BM_Merge);
BENCHMARK(BM_RoundTrip);
BENCHMARK(BM_PreferencesOpenOk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreferencesVisitPagesOk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// The per-call cost of the settings road through VLMDRVXC.DLL: the default
// record (CDM_DRIVER_DEFAULT), a merge of changed public fields
// (DrvDocumentProperties with DM_IN_BUFFER | DM_OUT_BUFFER), and the whole
// round trip. The reference is the bare default fetch in the same run.
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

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
  }
  // The temporary system root goes with the run.
  ~Driver() {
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

BENCHMARK(BM_GetDefault);
BENCHMARK(BM_Merge);
BENCHMARK(BM_RoundTrip);

}  // namespace

BENCHMARK_MAIN();

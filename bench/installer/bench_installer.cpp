// The installer's round trip through VLMDRVXU.DLL: SPRINST_SettingExport of
// the sample printer's full settings to a settings file, then
// SPRINST_SettingImport of that file into a second printer. The reference in
// the same run is one settings merge (DrvDocumentProperties with
// DM_IN_BUFFER | DM_OUT_BUFFER through VLMDRVXC.DLL).
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "exports/vlmdrvxc.h"
#include "exports/vlmdrvxu.h"
#include "records/fulldmode.h"
#include "spool/driver_package.h"

namespace {

// Holds the temporary system root, the settings file in it and the four driver entry points. A
// setup step that returns early leaves the pointers null, which each benchmark tests before its
// loop.
struct Driver {
  vlmdrvxc::PFN_DrvConvertDevMode convert = nullptr;
  vlmdrvxc::PFN_DrvDocumentProperties props = nullptr;
  vlmdrvxu::PFN_SPRINST_SettingExport exportFn = nullptr;
  vlmdrvxu::PFN_SPRINST_SettingImport importFn = nullptr;
  std::string root, file;
  Driver() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/bench-installer-root-XXXXXX";
    if (!mkdtemp(folder)) return;
    // Set before the system root is switched, so the destructor removes the folder even if that
    // switch fails.
    root = folder;
    file = root + "/settings.vsf";
    if (!VlmSetSystemRoot(folder)) return;
    std::string dir = VLM_BENCH_DRIVER_DIR;
    // Widens byte by byte, which gives the right path only for ASCII.
    std::u16string wdir(dir.begin(), dir.end());
    for (const char16_t* name : {u"Source", u"Target"}) {
      VlmPrinterSetup setup = {name, u"QX380-2 Series", u"IP_1", 0};
      AddPrinterWithDriverPackage(setup, wdir.c_str());
    }
    HMODULE core = LoadLibraryW((wdir + u"/VLMDRVXC.DLL").c_str());
    HMODULE ui = LoadLibraryW((wdir + u"/VLMDRVXU.DLL").c_str());
    convert = BindExport(core, vlmdrvxc::kDrvConvertDevMode);
    props = BindExport(core, vlmdrvxc::kDrvDocumentProperties);
    exportFn = BindExport(ui, vlmdrvxu::kSPRINST_SettingExport);
    importFn = BindExport(ui, vlmdrvxu::kSPRINST_SettingImport);
  }
  ~Driver() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
};

// Built on the first call and shared by both benchmarks; its folder goes when the process exits.
Driver& D() {
  static Driver d;
  return d;
}

void BM_SettingsMerge(benchmark::State& state) {
  Driver& d = D();
  if (!d.props || !d.convert) return state.SkipWithError("driver not loaded");
  std::u16string printer = u"Source";
  std::vector<BYTE> in(kWireDModeSize), out(kWireDModeSize);
  LONG size = kWireDModeSize;
  // Mode 4 is CDM_DRIVER_DEFAULT: the record is filled from the driver's defaults, with no input
  // record needed.
  d.convert(printer.data(), nullptr, reinterpret_cast<DEVMODEW*>(in.data()), &size, 4);
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  dm->dmOrientation = 2;
  dm->dmCopies = 3;
  // dmFields names the members that count as set, here landscape (2) and three copies.
  dm->dmFields = DM_ORIENTATION | DM_COPIES;
  for (auto _ : state) {
    d.props(nullptr, nullptr, printer.data(), reinterpret_cast<DEVMODEW*>(out.data()), dm, 2 | 8);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_ExportImport(benchmark::State& state) {
  Driver& d = D();
  if (!d.exportFn || !d.importFn) return state.SkipWithError("driver not loaded");
  for (auto _ : state) {
    // Export must come first, as import reads the file it writes; a nonzero export result skips
    // the import.
    if (d.exportFn("Source", d.file.c_str()) != 0 || d.importFn("Target", d.file.c_str()) != 0)
      return state.SkipWithError("round trip failed");
  }
}

BENCHMARK(BM_SettingsMerge);
// Reported in milliseconds, the merge above in the default nanoseconds: 1 ms here equals 1,000,000
// there.
BENCHMARK(BM_ExportImport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

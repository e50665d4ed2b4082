// The cost of DoConstraints for one control change on the Basics page of the
// sample model (its rules, its items, a dialog made from the compiled
// template), and as the reference one settings merge (Prc_MergeDMode) of the
// same library in the same run. A keystroke has 16 ms; the goal for the
// engine is below 1 ms per change.
#include <benchmark/benchmark.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/rule_map.h"
#include "stores/constraints/constraint_file.h"
#include "stores/dmode/dmode.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "state/state.h"

namespace {

// Builds one shared fixture of model tables, settings records and an open dialog, then times a
// full constraint run, its item binding alone and a settings merge against it. The constraint run
// finds its data indirectly: a resolver turns the page's window handle into a sheet of pointers to
// the fixture's own fields. The loaded tables are process-wide state, so each benchmark asks for
// the fixture before it touches them.
INT_PTR CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

struct Bench {
  std::string root;
  DeviceDescription* desc = nullptr;
  HWND page = nullptr;
  OEMDEV oemdev;
  DevOption devOption;
  BYTE flags = 0;
  SheetEngineState* engine = nullptr;  // kept for the life of the process

  Bench() {
    // An early return leaves page and desc null, which the benchmarks test in order to skip.
    char folder[] = "/tmp/bench-constraints-root-XXXXXX";
    if (!mkdtemp(folder)) return;
    root = folder;
    VlmSetSystemRoot(folder);
    std::string dir = VLM_BENCH_DRIVER_DIR;
    std::u16string wdir(dir.begin(), dir.end());
    DataFile* file = DataFile_OpenW((wdir + u"/VLMDRVXD.VPD").c_str());
    desc = CreateDeviceDescription(file, ModelReader::UiLibrary);
    DevOptionLoadBuiltInDefaults(devOption);
    DeviceOptionTable* options = file ? LoadDeviceOptionTable(file, desc, &devOption) : nullptr;
    if (file) DataFile_Close(file);
    SetDeviceDescription(desc);
    SetDeviceOptionTable(options);
    LoadConstraintTablesFromPath((wdir + u"/VLMDRVXC.VPD").c_str(), GetConstraintHeader());
    BuildItemTable(kSettingItemDefs, desc, options);
    // Joins the rules to the items, so it has to follow the two calls above that set them up.
    BuildRuleItemMap(GetConstraintRules(), LONG(GetConstraintRuleCount()), GetSettingItemTable(), desc, options);
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    HMODULE dialogs = LoadLibraryW((wdir + u"/VLMDRVXS.DLL").c_str());
    page = CreateDialogParamW(reinterpret_cast<HINSTANCE>(dialogs), MAKEINTRESOURCEW(100), nullptr, PageProc, 0);
    if (page) {
      SetWindowLongPtrW(page, GWLP_ID, 100);
      ShowWindow(page, SW_SHOW);
    }
    OemDevLoadBuiltInDefaults(oemdev);
    devOption.DisplayConstMsg = 1;
    oemdev.nCopies = 3;
  }
  ~Bench() {
    if (!root.empty()) std::filesystem::remove_all(root);
  }
};

Bench& B() {
  // Built at the first call, not at program start, and shared by all three benchmarks.
  static Bench b;
  return b;
}

BOOL Resolve(HWND dialog, ConstraintSheet* out) {
  Bench& b = B();
  if (dialog != b.page) return FALSE;
  // Cleared first, so a field not set below reads as zero. The pointers borrow from the fixture,
  // so edits and engine state carry over from call to call.
  std::memset(out, 0, sizeof *out);
  out->key = &b;
  out->engineState = &b.engine;
  out->oemdev = &b.oemdev;
  out->devOption = &b.devOption;
  out->ruleFlags = &b.flags;
  out->isCoreSheet = TRUE;
  out->editedTray = -1;
  return TRUE;
}

void BM_DoConstraintsCopiesChange(benchmark::State& state) {
  Bench& b = B();
  if (!b.page || !b.desc) return state.SkipWithError("sample model or Basics page not available");
  SetConstraintSheetResolver(Resolve);
  // Nothing is reset between iterations: each call starts from the records the previous one left.
  for (auto _ : state) benchmark::DoNotOptimize(DoConstraints(0, b.page, nullptr, 1011, -1, 0));
  state.counters["rules"] = double(GetRuleMapCount());
}

// The binding pass alone, which every call makes before any rule.
void BM_BindItems(benchmark::State& state) {
  Bench& b = B();
  if (!b.desc) return state.SkipWithError("sample model not available");
  // The same page and control number as the full run, so the two times compare directly.
  for (auto _ : state)
    BindItemsToSettings(b.page, 1011, GetSettingItemTable(), b.desc, &b.oemdev, &b.devOption, nullptr,
                        GetDeviceOptionTable());
}

void BM_SettingsMergeReference(benchmark::State& state) {
  Bench& b = B();
  if (!b.desc) return state.SkipWithError("sample model not available");
  DEVMODEW target{}, incoming{};
  target.dmSize = incoming.dmSize = sizeof(DEVMODEW);
  incoming.dmOrientation = 2;
  incoming.dmCopies = 3;
  incoming.dmFields = DM_ORIENTATION | DM_COPIES;
  // A copy keeps the merge out of the shared fixture. It is made once, so later iterations merge
  // into an already merged block.
  OEMDEV block = b.oemdev;
  for (auto _ : state) {
    Prc_MergeDMode(&target, &block, 0, &incoming, nullptr, &b.devOption);
    benchmark::DoNotOptimize(&block);
  }
}

}  // namespace

// In this unit the 1 ms goal reads as 1000.
BENCHMARK(BM_DoConstraintsCopiesChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BindItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SettingsMergeReference)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

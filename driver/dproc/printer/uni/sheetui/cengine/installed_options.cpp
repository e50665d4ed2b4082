// A job's settings settled against the printer's installed options, away from
// any sheet: whatever record a job prints with (the user's preferences, the
// printer's defaults, an application's own), a setting that needs an option
// the printer lacks is put back as a sheet's rules would put it back, before
// the job says anything to the printer; so is a value the model does not
// offer at all (unoffered_values.cpp).
#include <cstring>
#include <vector>

#include "sheetui/cengine/engine_internal.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "exports/export_guard.h"
#include "sheetui/cengine/rule_map.h"
#include "sheetui/cengine/setting_items.h"

namespace {

// The ties between a setting and the option it needs; the model's other
// forcing rules stay the sheet's, where the user sees them act.
std::vector<BYTE> RulesOnInstalledOptions(const Run& run) {
  std::vector<BYTE> on(size_t(run.ruleCount), 0);
  for (LONG i = 0; i < run.ruleCount; ++i) on[size_t(i)] = TestsInstalledOption(run, i) ? 1 : 0;
  return on;
}

}  // namespace

VLM_EXPORT BOOL Prc_ApplyInstalledOptions(OEMDEV* block, const DevOption* devOption) try {
  if (!block || !devOption) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  // A print job's process builds the sheet's item table only for this; it
  // gives the table back when done, and a sheet opened later builds it again.
  const bool builtForTheJob = SettingItemsPending();
  struct GiveBack {
    bool armed;
    ~GiveBack() {
      if (armed) ReleaseSettingItems([] {
          FreeRuleItemMap();
          FreeItemTable();
        });
    }
  } giveBack{builtForTheJob};
  // A value no list of the model offers goes back to the model's default
  // first, so the rules judge the settings the job prints with.
  const bool settled = SettleJobUnofferedValues(block);
  Run run;
  LoadRunRules(run);
  if (!run.items || run.ruleCount <= 0) return settled;
  run.rulesTakingPart = RulesOnInstalledOptions(run);
  SheetEngineState state;
  run.state = &state;
  DevOption options = *devOption;
  run.sheet.oemdev = block;
  run.sheet.devOption = &options;

  // A sheet open in this process finds its items as it left them.
  std::vector<SettingItem> sheetItems;
  if (!builtForTheJob) sheetItems.assign(run.items, run.items + GetSettingItemCount());
  BindItemsToSettings(nullptr, 0, run.items, run.desc, block, &options, nullptr, run.optionTable);
  const OEMDEV before = *block;
  // One setting put back can take away the condition of another rule (no
  // staple, then no finisher tray); each round settles what the last one
  // left, and a round that changes nothing ends it.
  for (LONG round = 0; round <= run.ruleCount; ++round) {
    const OEMDEV last = *block;
    run.changed.assign(size_t(run.ruleCount), 0);
    CollectForcedChanges(run);
    ApplyForcedValues(run);
    if (std::memcmp(&last, block, sizeof last) == 0) break;
  }
  if (!sheetItems.empty())
    std::memcpy(static_cast<void*>(run.items), sheetItems.data(), sheetItems.size() * sizeof(SettingItem));
  return settled || std::memcmp(&before, block, sizeof before) != 0;
} catch (...) {
  return ExportFailure(FALSE);
}

// Arbitrary bytes as VLMDRVXC.VPD: loaded into the constraint tables (where
// every rule's program is checked), walked the way the engine walks them
// (every rule's conditions, ids and actions through its list pointers), the
// version text read; then the rules are mapped onto the setting items of the
// sample model and DoConstraints runs over them, once as a refresh and once
// for a changed control, before everything is freed again.
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/rule_map.h"
#include "stores/constraints/constraint_file.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "state/state.h"

#include <vlmplat/useract.h>

#include <cstdint>
#include <cstring>

#include "../common/fuzz_file.h"

namespace {

// Keeps the walk from being optimised away.
volatile uint32_t g_sink;

struct Sheet {
  OEMDEV oemdev;
  DevOption devOption;
  BYTE flags;
  HWND window;
  SheetEngineState* engine;
};
Sheet g_sheet;

BOOL Resolve(HWND dialog, ConstraintSheet* out) {
  if (dialog != g_sheet.window) return FALSE;
  std::memset(out, 0, sizeof *out);
  out->key = &g_sheet;
  out->engineState = &g_sheet.engine;
  out->oemdev = &g_sheet.oemdev;
  out->devOption = &g_sheet.devOption;
  out->ruleFlags = &g_sheet.flags;
  out->isCoreSheet = TRUE;
  out->editedTray = -1;
  return TRUE;
}

// The sample model's record and installable options (the model of the
// build's driver folder), made once.
DevOption g_devTemplate;
DeviceOptionTable* g_options;
DeviceDescription* Model() {
  static DeviceDescription* desc = [] {
    DataFile* file = DataFile_OpenW(u"" VLM_FUZZ_DRIVER_DIR "/VLMDRVXD.VPD");
    DeviceDescription* d = CreateDeviceDescription(file, ModelReader::UiLibrary);
    DevOptionLoadBuiltInDefaults(g_devTemplate);
    if (file) g_options = LoadDeviceOptionTable(file, d, &g_devTemplate);
    if (file) DataFile_Close(file);
    return d;
  }();
  return desc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzfile::InputFile input("fuzz_constraints", ".VPD");
  if (!input.Write(data, size)) return 0;

  ConstraintHeader* header = GetConstraintHeader();
  LoadConstraintTablesFromPath(input.wide(), header);
  uint32_t sum = 0;
  ConstraintRule* rules = GetConstraintRules();
  for (DWORD r = 0; r < GetConstraintRuleCount(); ++r) {
    const ConstraintRule& rule = rules[r];
    sum += uint32_t(rule.ruleGroup) + rule.subject.keyword[0] + rule.target.value[31];
    for (int c = 0; c < rule.conditionCount; ++c) sum += rule.conditions[c].keyword[0] + uint32_t(rule.conditions[c].compareOp);
    for (LONG i = 0; i < rule.idCount; ++i) sum += rule.ids[i];
    for (int a = 0; a < rule.actionCount; ++a) sum += uint32_t(rule.actions[a].actionArg);
    // One row past each list is the next rule's first row or the zero row behind the table.
    sum += rule.conditions[rule.conditionCount].compareOp;
    sum += rule.ids[rule.idCount];
    sum += uint32_t(rule.actions[rule.actionCount].actionCode);
  }
  g_sink = sum;
  WCHAR version[CST_VERSION_TEXT_UNITS] = {};
  GetConstraintVersionText(header, version);

  // The engine over whatever rules were taken.
  DeviceDescription* desc = Model();
  SetDeviceDescription(desc);
  SetDeviceOptionTable(g_options);
  ResetSpecialItemIndexes();
  BuildItemTable(kSettingItemDefs, desc, g_options);
  BuildRuleItemMap(GetConstraintRules(), LONG(GetConstraintRuleCount()), GetSettingItemTable(), desc, g_options);
  if (!g_sheet.window) g_sheet.window = CreateWindowExW(0, u"STATIC", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  OemDevLoadBuiltInDefaults(g_sheet.oemdev);
  g_sheet.devOption = g_devTemplate;
  g_sheet.devOption.DisplayConstMsg = 1;
  SetWindowLongPtrW(g_sheet.window, GWLP_ID, 100);
  SetConstraintSheetResolver(Resolve);
  DoConstraints(0, g_sheet.window, nullptr, 0, -1, 0);
  VlmQueueMessageBoxAnswer(IDYES);
  DoConstraints(0, g_sheet.window, nullptr, 1011, -1, 0);
  VlmResetMessageBoxes();
  FreeConstraintSheetState(g_sheet.engine);
  g_sheet.engine = nullptr;
  VlmResetDebugOutput();  // the notes on rules naming no setting, one run's worth at a time
  SetConstraintSheetResolver(nullptr);
  FreeRuleItemMap();
  FreeItemTable();
  SetDeviceOptionTable(nullptr);
  SetDeviceDescription(nullptr);
  FreeConstraintTables(header);
  return 0;
}

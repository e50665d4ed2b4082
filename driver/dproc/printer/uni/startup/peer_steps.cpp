// Calls into the localisation, document-defaults, constraint and version code
// for the start-up sequence.
#include "startup/peer_steps.h"

#include "stores/constraints/constraint_file.h"
#include "stores/inputrules/inputrules.h"
#include "uikit/limits/model_limits.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "sheetui/pagehooks/pagehooks.h"
#include "stores/settings/doc_defaults.h"
#include "state/state.h"

// The pass fills the pools by its own numbering, which must be the start-up's.
static_assert(kPoolCount == MESSAGE_POOL_COUNT);
static_assert(kPoolMessageStr == static_cast<int>(MessagePool::MessageStr));
static_assert(kPoolHintStr == static_cast<int>(MessagePool::HintStr));

namespace {

// The UI library loads the document defaults with the font settings on.
void LoadDocumentDefaultsForUi(DataFile* file, DeviceDescription* desc, HMODULE uiModule, LPCWSTR fontLibrary,
                               LPCSTR paperKey) {
  LoadDocDefaults(file, desc, TRUE, paperKey, uiModule, fontLibrary);
}

}  // namespace

bool RunLocalisationPass() {
  // The templates start from their built-in values; the pass adjusts them.
  ResetSettingsTemplates();
  LoadModelLimitVariables(nullptr);
  ResetTabPaperDefaults();
  SetSettingsUiModule(GetUiProcInst());

  LocalizeState state = {};
  for (int i = 0; i < kPoolCount; ++i) state.pools[i] = GetMessagePool(static_cast<MessagePool>(i));
  state.documentTemplate = GetDocumentTemplate();
  state.devOptionTemplate = GetDevOptionTemplate();
  state.hooks.loadDocumentDefaults = LoadDocumentDefaultsForUi;
  state.hooks.loadDefaultOemdev = LoadDefaultOEMDEV;
  state.hooks.loadFieldRules = LoadFieldRules;
  state.hooks.loadModelLimits = LoadModelLimitVariables;
  state.hooks.loadTabTooltipTexts = LoadTabTooltipTexts;
  // The tab-paper defaults read the model record, which is the library's only
  // once the pass returns: they are set right after it (below).
  LoadDispStringTables(GetUiProcInst(), &state);

  SetDeviceDescription(state.model);
  if (state.model) InitFontAndTabPaperDefaults();
  SetDeviceOptionTable(state.installedOptions);
  SetMediaTypeLists(state.mediaTypeLists);
  return !state.outOfMemory;
}

void LoadConstraintRules() { LoadConstraintTables(GetUiProcInst(), GetConstraintHeader()); }

void ReadVersionEntries() {
  ReadDriverVersionText(GetUiProcInst());
  ReadCommandVersionText(GetUiProcInst());
  ReadConstraintVersionText(GetConstraintHeader());
}

void FreeConstraintRules() { FreeConstraintTables(GetConstraintHeader()); }

void FreeDeviceMessages() {
  FreeMessageStrTable();
  // The display texts are filled from this library's file: a fill still
  // pending ends with the library.
  FillDisplayTextsOnFirstLookup(nullptr);
}

void FreeInstallerMessages() { FreeInstallerErrorMessages(); }

// The run of one DoConstraints call, shared by the walk, the actions and the
// hand-written checks. Everything a run needs is in this record or in the
// sheet's own state; nothing of one run is left in process-wide variables.
#pragma once

#include <vlmplat/hostfacts.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/rule_map.h"
#include "state/state.h"

struct DeviceDescription;

// Option states beside an option's position.
#define STATE_LARGE_PAPER 0xFFEC
#define STATE_LONG_PAPER 0xFFED
#define STATE_USER_PAPER 0xFFEE
#define STATE_DEFAULT_PAPER 0xFFEF
#define VALUE_NOT_COMPARABLE 0xFFFC
#define STATE_EMPTY 0xFFFD
#define VALUE_NO_LIST 0xFFFE
#define STATE_NOT_FOUND 0xFFFF
#define EVAL_DONE 110
#define EVAL_NOT_CHANGED 111

inline bool IsUserPaperState(LONG s) { return s >= STATE_LARGE_PAPER && s <= STATE_USER_PAPER; }

// The options a rule marked as conflicting since the last refresh, in order.
using ConflictMarkList = std::vector<OptionRecord*>;
// The list's node of `row`, or null.
inline OptionRecord* const* PtrList_Find(const ConflictMarkList& list, const OptionRecord* row) {
  const auto at = std::find(list.begin(), list.end(), row);
  return at == list.end() ? nullptr : &*at;
}
// Appends `row` when the list does not hold it yet.
inline void PtrList_AddUnique(ConflictMarkList& list, OptionRecord* row) {
  if (!PtrList_Find(list, row)) list.push_back(row);
}
inline void PtrList_Clear(ConflictMarkList& list) { list.clear(); }

// The state a sheet keeps from one run to the next.
struct SheetEngineState {
  ConflictMarkList conflictMarks;
  std::vector<StopIconRow> stopIcons;  // the sheet's copy of the stop-icon table, closing row included
  PaperPopupState paperPopup;                    // what the sheet's paper popups tell the rules
  const PaperListEntry* customPaper = nullptr;     // the custom paper entry being judged, or null
  WatermarkReduction reduction{};      // what the last watermark fit reduced, for the watermark icon
  bool openingSettled = false;         // the sheet's first run settled the settings it opened with
};

// The option positions one call has looked up, by value text and item, so
// that a text repeated across rules is searched for once.
using OptionNameCache = std::unordered_map<std::u16string, LONG>;

// A forced change the hand-written checks make.
struct ChangeRecord {
  LONG controlId;
  void* field;
  DWORD valueType;
  LONG value;
  LONG item;
};

struct Run {
  HWND dialog = nullptr;
  DWORD dialogId = 0;
  WORD controlId = 0;
  bool changeFlag = false;
  bool printerSheet = false;
  LONG displayConstMsg = 0;
  LONG installableOption = -1;
  ConstraintSheet sheet{};
  SheetEngineState* state = nullptr;
  VlmHostFacts facts{};
  bool host32 = false, hostExplorer = false, hostExcel = false;
  const DeviceDescription* desc = nullptr;
  const DeviceOptionRow* optionTable = nullptr;
  const ConstraintRule* rules = nullptr;
  LONG ruleCount = 0;
  SettingItem* items = nullptr;
  RuleGroupRange ranges[4]{};

  // The forcing rules that take part, by rule index; empty: every rule.
  std::vector<BYTE> rulesTakingPart;
  // Items whose bound field the change wrote besides the control's own item
  // (DoConstraintsForChange); the rules run for them as for that item.
  std::vector<LONG> writtenItems;

  std::vector<BYTE> changed;
  std::vector<LONG> markItems, markStates, markValues;
  std::u16string conflictText, changeText;
  OptionNameCache optionCache;
  std::unordered_map<DWORD, bool> controlsPresent;        // control id -> on the dialog
};

// Whether forcing rule `rule` takes part in the run.
inline bool RuleTakesPart(const Run& run, LONG rule) {
  return run.rulesTakingPart.empty() || (rule >= 0 && size_t(rule) < run.rulesTakingPart.size() &&
                                         run.rulesTakingPart[size_t(rule)] != 0);
}

// The engine's item bindings and pending values are the library's own: a
// run holds this lock from binding to its end, so a job settling its
// settings on another thread never sees a sheet's run half done.
std::recursive_mutex& EngineLock();

// The state kept in `slot` (made on first use); null for no slot.
SheetEngineState* SheetStateIn(SheetEngineState** slot);

// ---- values the model does not offer (unoffered_values.cpp) ------------------------------------
// A refresh run puts back the sheet's choices that hold a value the model
// does not offer; the text that tells the user, empty when none changed.
std::u16string SettleUnofferedChoices(Run& run);
// A job's settings likewise, every field; a debugger note names them. True
// when a field changed.
bool SettleJobUnofferedValues(OEMDEV* block);

// ---- texts ---------------------------------------------------------------------------------
std::u16string PoolText(MessagePool pool, DWORD number);  // escapes converted
void AppendLine(std::u16string& text, const std::u16string& line, size_t capacity);
void ShowConstraintWarning(Run& run, const std::u16string& text);
bool AskConstraintChange(Run& run, const std::u16string& text);

// ---- evaluation (walk.cpp) ---------------------------------------------------------------------
// The rules, the item table and the model a run works with.
void LoadRunRules(Run& run);
// Whether a condition of rule `rule` tests an installable option: the rule
// ties a setting to an option the printer may lack.
bool TestsInstalledOption(const Run& run, LONG rule);
// The walk of a call whose sheet is resolved and whose items are bound.
LONG DoConstraintsMain(Run& run);
LONG GetOptionState(Run& run, const WCHAR* value, LONG item);
LONG GetComparableValue(Run& run, LONG item, LONG state);
bool CompareValues(LONG compareOp, LONG current, LONG value);
LONG RunRuleProgram(const ConstraintRule& rule, const std::vector<BYTE>& results);
LONG EvaluateRuleConditions(Run& run, LONG rule, LONG n, bool checkChanged, LONG* firstItem, LONG* outcome);
LONG GetChangedItem(Run& run);
bool ControlOnDialog(Run& run, DWORD controlId);
int UserPaperClassOf(Run& run, LONG itemIndex, LONG paperId);
bool UserPaperClassMatches(Run& run, const WCHAR* keyword, LONG state, bool* isCustom);
// Whether paper `paperId` of the PaperSize or OutPaperSize item is of the size
// class of user-paper `state`.
bool SelectedPaperClassMatches(Run& run, LONG itemIndex, LONG state, LONG paperId);
bool IsCustomOrFormPaper(LONG id);

// ---- actions (actions.cpp) ----------------------------------------------------------------------
LONG RefuseMarkedChange(Run& run, LONG item, LONG state, const std::u16string& text);
bool CollectForcedChanges(Run& run);
bool ApplyPendingValue(Run& run, LONG item, BYTE& changedFlag);
// Applies the pending values the forcing rules collected, then puts back
// each forced value whose rule the other forced values made false; the rules
// whose forced values stood.
std::vector<LONG> ApplyForcedValues(Run& run);
bool ApplyChangeList(Run& run, const std::vector<ChangeRecord>& changes);
// Whether a row of the fixed settings locks the item of that keyword.
bool FixesItem(const FixSettingRecord* fix, const char* itemKeyword);
void ApplyFixSettings(Run& run);
void DisableFixedItems(Run& run);
void RecordOptionMark(Run& run, LONG item, LONG state, LONG outcome, DWORD userPaperRule);
bool SetOptionMark(Run& run, const char* itemKeyword, const char* optionKeyword, bool mark);
void ResetOverlayAndCopyMarks(Run& run);
void ResetBookletNupMarks(Run& run);
void MarkOverlayPageOptions(Run& run);
void ComputeDisabledItems(Run& run);
bool RunRuleActions(Run& run, LONG rule, LONG item, LONG state, bool* applied, LONG* outcome, LONG* firstItem);
void EnableRuleItemControls(Run& run, LONG item, LONG state);
void ResetDialogHintLists();
void ApplyHintRule(Run& run, LONG rule, LONG firstItem, LONG outcome, bool applied);
void RunDeviceItemRules(Run& run);
StopIconRow* StopIconRowOf(Run& run, DWORD iconId);
void AddStopReason(StopIconRow& row, const std::u16string& line);

// EMF spooling on in the model and in the printer's settings.
bool EmfSpoolOn(const Run& run);
// A driver booklet (nDuplex 3 or 4).

// ---- hand-written checks (checks.cpp, icon_rules.cpp) ------------------------------------------------
bool CheckMarkedSelection(Run& run);
bool CheckLayoutWarnings(Run& run, bool compose);
bool IsFinishingRelatedControl(Run& run, WORD controlId);
bool CheckFinishingChanges(Run& run, std::vector<ChangeRecord>& changes);
void CheckOtherForcedChanges(Run& run, std::vector<ChangeRecord>& changes);
void ComputeHandWrittenStopIcons(Run& run);
void CheckOhpInterleave(Run& run, std::vector<ChangeRecord>& changes);

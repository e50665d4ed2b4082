// DoConstraints: the run context, the rule walk and the evaluation of a
// rule's conditions.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "dialog_ids.h"
#include "sheetui/cengine/engine_internal.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/favstrip/fav_strip.h"
#include "sheetui/pagekit/page_state.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "stores/constraints/constraint_file.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/paper_ranges.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/paperlist.h"
#include "stores/sheet/sheet.h"
#include "uikit/hostquery/host_queries.h"
#include "uikit/uictl/uictl.h"
#include "exports/export_guard.h"

namespace {

ConstraintSheetResolver g_resolver;
// The states sheets hold now, for the library's detach only: a state leaves
// the set when its sheet frees it, so nothing here outlives its sheet.
std::set<SheetEngineState*> g_heldStates;

bool Equals32(const WCHAR* a, const char16_t* b, int units = CST_TEXT_UNITS) {
  for (int i = 0; i < units; ++i) {
    if (a[i] != b[i]) return false;
    if (!a[i]) return true;
  }
  return true;
}

size_t Length32(const WCHAR* text) {
  size_t n = 0;
  while (n < CST_TEXT_UNITS && text[n]) ++n;
  return n;
}

SheetEngineState* NewSheetState() {
  auto* state = new (std::nothrow) SheetEngineState();
  if (!state) return nullptr;
  state->stopIcons.resize(STOP_ICON_TABLE_ROWS + 1);
  InitStopIconTable(state->stopIcons.data());
  return state;
}

// The state of the sheet behind a dialog (made on first use); null for a
// dialog without a sheet or a sheet that keeps none.
SheetEngineState* StateOfDialog(HWND dialog) {
  ConstraintSheetResolver resolver = g_resolver ? g_resolver : ResolveSheetFromContext;
  ConstraintSheet sheet{};
  return dialog && resolver(dialog, &sheet) ? SheetStateIn(sheet.engineState) : nullptr;
}

void GatherFacts(Run& run) {
  VlmQueryHostFacts(run.sheet.printer, &run.facts);
  run.host32 = IsSplwow64ExeName(run.facts.hostExeName);
  run.hostExplorer = IsHostExplorerExe(run.facts.hostExeName);
  run.hostExcel = lstrcmpiW(run.facts.hostExeName, u"EXCEL.EXE") == 0;
}

LONG RunConstraintRules(Run& run);

}  // namespace

SheetEngineState* SheetStateIn(SheetEngineState** slot) {
  if (!slot) return nullptr;
  if (!*slot && (*slot = NewSheetState())) g_heldStates.insert(*slot);
  return *slot;
}

std::recursive_mutex& EngineLock() {
  static std::recursive_mutex lock;
  return lock;
}

void LoadRunRules(Run& run) {
  run.desc = GetDeviceDescription();
  run.optionTable = GetDeviceOptionTable();
  run.items = GetSettingItemTable();
  run.rules = GetConstraintRules();
  run.ruleCount = GetRuleMapCount() > 0 ? LONG(GetConstraintRuleCount()) : 0;
  if (run.ruleCount > GetRuleMapCount()) run.ruleCount = GetRuleMapCount();
  std::memcpy(run.ranges, GetRuleGroupRanges(), sizeof run.ranges);
}

bool TestsInstalledOption(const Run& run, LONG rule) {
  if (rule < 0 || rule >= run.ruleCount) return false;
  for (LONG j = 0; j < run.rules[rule].conditionCount; ++j) {
    const SettingItem* item = ItemAt(GetConditionItem(rule, j));
    if (item && item->isInstallableOption) return true;
  }
  return false;
}

void SetConstraintSheetResolver(ConstraintSheetResolver resolver) { g_resolver = resolver; }

void FreeConstraintSheetState(SheetEngineState* state) {
  if (!state) return;
  g_heldStates.erase(state);
  DestroyStopIconToolWindows(state->stopIcons.data());
  delete state;
}

void SetConstraintMediaBinding(HWND dialog, LONG mode) {
  if (SheetEngineState* state = StateOfDialog(dialog)) state->paperPopup.mediaBinding = mode;
}

void SetPaperPopupEdit(HWND dialog, LONG tray, LONG mediaType) {
  if (SheetEngineState* state = StateOfDialog(dialog)) {
    state->paperPopup.editedTray = tray;
    state->paperPopup.editedMediaType = mediaType;
  }
}

void SetPaperPopupTrayRow(HWND dialog, LONG row) {
  if (SheetEngineState* state = StateOfDialog(dialog)) state->paperPopup.selectedTrayRow = row;
}

void SetConstraintCustomPaper(HWND dialog, const PaperListEntry* paper) {
  if (SheetEngineState* state = StateOfDialog(dialog)) state->customPaper = paper;
}

void SetSheetWatermarkReduction(const PROPSHEETPAGEW* page, WatermarkReduction reduction) {
  if (SheetEngineState* state = SheetStateIn(PageState_EngineSlot(page))) state->reduction = reduction;
}

WatermarkReduction SheetWatermarkReduction(const PROPSHEETPAGEW* page) {
  SheetEngineState** slot = PageState_EngineSlot(page);
  return slot && *slot ? (*slot)->reduction : WatermarkReduction{};
}

StopIconRow* FindStopIconRow(SheetEngineState* state, DWORD iconId) {
  if (!state) return nullptr;
  StopIconRow* table = state->stopIcons.data();
  const int i = FindStopIconRowIndex(table, iconId);
  return i < 0 ? nullptr : &table[i];
}

StopIconRow* StopIconTableOfDialog(HWND dialog) {
  if (SheetEngineState* state = StateOfDialog(dialog)) return state->stopIcons.data();
  return GlobalStopIconTable();
}

void DestroySheetStopIconToolWindows() {
  for (SheetEngineState* state : g_heldStates) DestroyStopIconToolWindows(state->stopIcons.data());
}


BOOL IsHostExplorerExe(LPCWSTR exeName) { return exeName && lstrcmpiW(exeName, u"Explorer.EXE") == 0; }

bool ControlOnDialog(Run& run, DWORD controlId) {
  if (!controlId || !run.dialog) return false;
  auto known = run.controlsPresent.find(controlId);
  if (known != run.controlsPresent.end()) return known->second;
  const bool present = GetDlgItem(run.dialog, int(controlId)) != nullptr;
  run.controlsPresent.emplace(controlId, present);
  return present;
}

bool IsCustomOrFormPaper(LONG id) { return (id >= 512 && id <= 522) || (id & 0x1000) != 0; }

// ---- option states -------------------------------------------------------------------------------
namespace {
bool IsBoxValue(const WCHAR* value) { return (value[0] == u'0' || value[0] == u'1') && value[1] == 0; }
}  // namespace

LONG GetOptionState(Run& run, const WCHAR* value, LONG itemIndex) {
  SettingItem* item = ItemAt(itemIndex);
  if (!value || !value[0]) return STATE_EMPTY;
  if (!item) return STATE_NOT_FOUND;
  // A check box has no option list; a rule's 0 or 1 for it compares as a
  // number, so a rule can ask whether the box is ticked and not only what the
  // list beside it shows. Any other text stays without a state, as before.
  if (item->controlKind == ITEM_KIND_NUMBER || (item->controlKind == ITEM_KIND_CHECKBOX && IsBoxValue(value))) {
    WCHAR number[CST_TEXT_UNITS + 1] = {};
    std::memcpy(number, value, Length32(value) * sizeof(WCHAR));
    // A rule's number adds the first digit behind the point to the integer
    // part ("1.5" compares as 6), so the tenths the parser keeps fold back.
    const LONG value = ParseOptionNumber(number);
    bool point = false;
    for (const WCHAR* p = number; *p; ++p) point = point || *p == u'.';
    return point ? value / 10 + value % 10 : value;
  }
  if (Equals32(value, u"DefaultPaper")) return STATE_DEFAULT_PAPER;
  if (Equals32(value, u"UserPaper")) return STATE_USER_PAPER;
  if (Equals32(value, u"UserLongLengthPaper")) return STATE_LONG_PAPER;
  if (Equals32(value, u"UserLargePaper")) return STATE_LARGE_PAPER;
  if (!item->optionList) return STATE_NOT_FOUND;

  // Repeated texts are looked up once per run.
  std::u16string key(value, Length32(value));
  key.push_back(char16_t(0));
  key.push_back(char16_t(itemIndex & 0xFFFF));
  key.push_back(char16_t((itemIndex >> 16) & 0xFFFF));
  auto cached = run.optionCache.find(key);
  if (cached != run.optionCache.end()) return cached->second;

  WCHAR wide[CST_TEXT_UNITS + 1] = {};
  std::memcpy(wide, value, Length32(value) * sizeof(WCHAR));
  char narrow[34] = {};
  WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, 33, nullptr, nullptr);
  narrow[32] = 0;
  LONG position = 0;
  LONG found = STATE_NOT_FOUND;
  for (OptionRecord* row = item->optionList; row && row->keyword[0]; row = OptionAt(row, 1), ++position) {
    char keyword[OPTION_KEYWORD_SIZE + 1] = {};
    std::memcpy(keyword, row->keyword, OPTION_KEYWORD_SIZE);
    if (lstrcmpiA(keyword, narrow) == 0) {
      found = position;
      break;
    }
  }
  if (found != STATE_NOT_FOUND) run.optionCache.emplace(std::move(key), found);
  return found;
}

LONG GetComparableValue(Run&, LONG itemIndex, LONG state) {
  SettingItem* item = ItemAt(itemIndex);
  if (!item) return VALUE_NO_LIST;
  if (item->controlKind == ITEM_KIND_NUMBER || item->controlKind == ITEM_KIND_CHECKBOX) return state;
  if (state == STATE_EMPTY || IsUserPaperState(state)) return VALUE_NOT_COMPARABLE;
  if (state == STATE_DEFAULT_PAPER) return DEFAULT_PAPER_ID;
  if (!item->optionList) return VALUE_NO_LIST;
  OptionRecord* row = OptionAt(item->optionList, state);
  return row && row->keyword[0] ? row->id : VALUE_NO_LIST;
}

bool CompareValues(LONG compareOp, LONG current, LONG value) {
  switch (compareOp) {
    case CST_CMP_EQUAL: return current == value;
    case CST_CMP_NOT_EQUAL: return current != value;
    case CST_CMP_LESS: return current < value;
    case CST_CMP_GREATER: return current > value;
    case CST_CMP_LESS_EQUAL: case CST_CMP_LESS_EQUAL2: return current <= value;
    case CST_CMP_GREATER_EQUAL: case CST_CMP_GREATER_EQUAL2: return current >= value;
    default: return false;  // 1007, 1008 and unknown codes never hold
  }
}

// The rule's postfix program over its condition results. Programs are
// checked when the file loads; the guards here only keep a program that
// slipped past from reading outside its results or its stack.
LONG RunRuleProgram(const ConstraintRule& rule, const std::vector<BYTE>& results) {
  LONG stack[CST_EXPRESSION_STACK];
  int depth = 0;
  for (LONG i = 0; i < rule.idCount; ++i) {
    const DWORD id = rule.ids[i];
    if (id == CST_ID_END) return depth > 0 ? stack[depth - 1] : 0;
    if (id == CST_ID_AND || id == CST_ID_OR) {
      if (depth < 2) return 0;
      LONG b = stack[--depth];
      LONG a = stack[depth - 1];
      stack[depth - 1] = id == CST_ID_AND ? (a && b) : (a || b);
      continue;
    }
    if (id >= results.size() || depth >= CST_EXPRESSION_STACK) return 0;
    stack[depth++] = results[id] != 0;
  }
  return 0;
}

// ---- user papers -------------------------------------------------------------------------------
// The size class of paper `paperId` of the PaperSize or OutPaperSize item:
// the user size for 256, the sheet's custom paper or form for their ids, 0
// for any other paper.
int UserPaperClassOf(Run& run, LONG itemIndex, LONG paperId) {
  OEMDEV* d = run.sheet.oemdev;
  if (!d) return 0;
  const SpecialItemIndexes& special = GetSpecialItemIndexes();
  const bool out = itemIndex == special.outPaperSize;
  if (paperId == 256) {
    OemSizeS size = out ? d->sizOutUserDefPaperMM : d->sizInUserDefPaperMM;
    return ClassifyCustomPaperSize(run.desc, size.cx, size.cy);
  }
  if (!IsCustomOrFormPaper(paperId) || !run.sheet.userPaperListsBuilt) return 0;
  SettingItem* item = ItemAt(itemIndex);
  if (!item || !item->optionList) return 0;
  for (OptionRecord* row = item->optionList; row && row->keyword[0]; row = OptionAt(row, 1)) {
    if (row->rowSize < sizeof(PaperListEntry) || row->id != paperId) continue;
    auto* entry = reinterpret_cast<PaperListEntry*>(row);
    return ClassifyCustomPaperSize(run.desc, entry->width, entry->length);
  }
  return 0;
}

bool UserPaperClassMatches(Run& run, const WCHAR* keyword, LONG state, bool* isCustom) {
  if (isCustom) *isCustom = false;
  OEMDEV* d = run.sheet.oemdev;
  if (!d) return false;
  const SpecialItemIndexes& special = GetSpecialItemIndexes();
  LONG item, paper;
  if (Equals32(keyword, u"PaperSize", 31)) {
    item = special.paperSize;
    paper = d->nPaperSize;
  } else if (Equals32(keyword, u"OutPaperSize", 31)) {
    item = special.outPaperSize;
    paper = d->nOutPaperSize;
  } else {
    return false;
  }
  if (isCustom) *isCustom = IsCustomOrFormPaper(paper);
  return SelectedPaperClassMatches(run, item, state, paper);
}

bool SelectedPaperClassMatches(Run& run, LONG itemIndex, LONG state, LONG paperId) {
  const int wanted = state == STATE_USER_PAPER ? 1 : state == STATE_LONG_PAPER ? 2 : 3;
  return UserPaperClassOf(run, itemIndex, paperId) == wanted;
}

// ---- conditions ----------------------------------------------------------------------------------
LONG GetChangedItem(Run& run) {
  if (run.installableOption >= 0) {
    LONG first = NO_ITEM;
    for (LONG i = 0; run.items && run.items[i].keyword[0]; ++i) {
      if (!run.items[i].isInstallableOption) continue;
      if (first == NO_ITEM) first = i;
      if (run.optionTable && run.optionTable[0].keyword[0]) {
        for (const DeviceOptionRow* row = run.optionTable; row->keyword[0]; ++row) {
          if (row->index != run.installableOption) continue;
          if (ItemKeywordIs(&run.items[i], row->keyword)) return i;
        }
      }
    }
    return first == NO_ITEM ? LONG(STATE_NOT_FOUND) : first;
  }
  for (LONG i = 0; run.items && run.items[i].keyword[0]; ++i) {
    const SettingItem& item = run.items[i];
    if (item.controlId != run.controlId) continue;
    for (DWORD id : item.dialogIds) {
      if (!id) break;
      if (id == run.dialogId) return i;
    }
  }
  return STATE_NOT_FOUND;
}

namespace {

bool ComparePendingCondition(Run& run, const ConstraintRule& rule, const ConstraintCondition& c, LONG item,
                             LONG value) {
  if (rule.ruleGroup == CST_GROUP_FORCING && run.sheet.fixSettings && run.sheet.fixSettings->count) {
    char target[CST_TEXT_UNITS + 1] = {};
    WideCharToMultiByte(CP_ACP, 0, rule.target.keyword, CST_TEXT_UNITS, target, CST_TEXT_UNITS, nullptr, nullptr);
    if (FixesItem(run.sheet.fixSettings, target)) return false;
  }
  SettingItem* it = ItemAt(item);
  if (!it || !it->boundField) return false;
  return CompareValues(c.compareOp, ReadItemValue(it), value);
}

// The size of the current custom paper behind a UserPaper condition.
bool CustomPaperSize(Run& run, const WCHAR* keyword, LONG* size) {
  const bool out = Equals32(keyword, u"OutUserPaper_Width") || Equals32(keyword, u"OutUserPaper_Length");
  const bool width = Equals32(keyword, u"UserPaper_Width") || Equals32(keyword, u"OutUserPaper_Width");
  const SpecialItemIndexes& special = GetSpecialItemIndexes();
  SettingItem* item = ItemAt(out ? special.outPaperSize : special.paperSize);
  if (!item || !item->optionList || !run.sheet.oemdev) return false;
  LONG paper = out ? run.sheet.oemdev->nOutPaperSize : run.sheet.oemdev->nPaperSize;
  if (!IsCustomOrFormPaper(paper)) return false;
  for (OptionRecord* row = item->optionList; row && row->keyword[0]; row = OptionAt(row, 1)) {
    if (row->rowSize < sizeof(PaperListEntry) || row->id != paper) continue;
    auto* entry = reinterpret_cast<PaperListEntry*>(row);
    *size = width ? entry->width : entry->length;
    return *size != 0;
  }
  return false;
}

bool IsUserSizeKeyword(const WCHAR* keyword) {
  return Equals32(keyword, u"UserPaper_Width") || Equals32(keyword, u"UserPaper_Length") ||
         Equals32(keyword, u"OutUserPaper_Width") || Equals32(keyword, u"OutUserPaper_Length");
}

}  // namespace

LONG EvaluateRuleConditions(Run& run, LONG ruleIndex, LONG n, bool checkChanged, LONG* firstItem, LONG* outcome) {
  if (ruleIndex < 0 || ruleIndex >= run.ruleCount) return STATE_NOT_FOUND;
  const ConstraintRule& rule = run.rules[ruleIndex];
  if (n > rule.conditionCount) n = rule.conditionCount;
  if (n < 0) n = 0;
  if (checkChanged) {
    LONG changed = GetChangedItem(run);
    if (changed == LONG(STATE_NOT_FOUND) && run.writtenItems.empty()) return STATE_NOT_FOUND;
    auto testsItem = [&](LONG item) {
      for (LONG j = 0; j < n; ++j)
        if (Equals32(rule.conditions[j].keyword, run.items[item].keyword)) return true;
      return false;
    };
    bool tests = changed != LONG(STATE_NOT_FOUND) && testsItem(changed);
    for (size_t w = 0; w < run.writtenItems.size() && !tests; ++w) tests = testsItem(run.writtenItems[w]);
    if (!tests) return EVAL_NOT_CHANGED;
  }
  const bool relaxed = run.installableOption < 0 && run.sheet.userPaperListsBuilt && IsUserPaperRule(ruleIndex);
  for (int pass = 0; pass < 2; ++pass) {
    const bool relaxedPass = relaxed && pass == 0;
    const bool secondPass = relaxed && pass == 1;
    // Conditions past n are left out of this evaluation: they count as holding.
    std::vector<BYTE> results(rule.conditionCount, 1);
    for (LONG j = 0; j < n; ++j) {
      const ConstraintCondition& c = rule.conditions[j];
      LONG item = GetConditionItem(ruleIndex, j);
      if (item < 0) return STATE_NOT_FOUND;
      if (j == 0 && firstItem) *firstItem = item;
      LONG state = GetOptionState(run, c.value, item);
      if (state == LONG(STATE_NOT_FOUND)) return STATE_NOT_FOUND;
      if (IsUserPaperState(state)) {
        bool custom = false;
        bool match = UserPaperClassMatches(run, c.keyword, state, &custom);
        results[j] = (relaxedPass && custom) ? 0 : match;
        continue;
      }
      LONG value = GetComparableValue(run, item, state);
      if (value == LONG(VALUE_NO_LIST)) return VALUE_NO_LIST;
      if (secondPass && IsUserSizeKeyword(c.keyword)) {
        LONG size = 0;
        results[j] = CustomPaperSize(run, c.keyword, &size) && CompareValues(c.compareOp, size, state);
        continue;
      }
      results[j] = ComparePendingCondition(run, rule, c, item, value);
    }
    LONG result = RunRuleProgram(rule, results);
    if (result == 0 && relaxedPass) continue;
    if (outcome) *outcome = result;
    return EVAL_DONE;
  }
  if (outcome) *outcome = 0;
  return EVAL_DONE;
}

// ---- the walk ------------------------------------------------------------------------------------
namespace {

template <typename F>
void ForRange(Run& run, int range, F f) {
  const RuleGroupRange& r = run.ranges[range];
  for (LONG i = r.first; i < r.first + r.count && i < run.ruleCount; ++i) f(i);
}

// The first run of a document sheet settles the settings it opened with
// (a refresh forces without asking). What the printer's installed options
// took away is told once, as settings a host cannot print are (the first-page
// notices), in the rules' own words and under the same switch as every
// announcement; the model's other rules stay silent on a refresh. Choices
// the model does not offer, which any refresh puts back (`settled`), are
// told in the same box.
void TellSettledOnOpening(Run& run, const std::vector<LONG>& stood, std::u16string text) {
  const bool opening = !run.printerSheet && run.sheet.engineState && !run.state->openingSettled;
  if (opening) run.state->openingSettled = true;
  if (run.changeFlag || !run.displayConstMsg) return;
  std::vector<LONG> told;
  for (LONG i : stood) {
    if (!opening || !TestsInstalledOption(run, i)) continue;
    const ConstraintRule& rule = run.rules[i];
    for (int a = 0; a < rule.actionCount; ++a) {
      const ConstraintAction& action = rule.actions[a];
      if (action.actionCode != CST_ACTION_MESSAGE || std::count(told.begin(), told.end(), action.actionArg)) continue;
      told.push_back(action.actionArg);
      AppendLine(text, PoolText(MessagePool::ChgMessageStr, DWORD(action.actionArg)), CST_TEXT_CAPACITY);
    }
  }
  if (!text.empty()) ShowInfoMessage(run.dialog, text.c_str());
}

LONG RunConstraintRules(Run& run) {
  run.changed.assign(size_t(run.ruleCount), 0);
  run.markItems.assign(size_t(run.ruleCount), -1);
  run.markStates.assign(size_t(run.ruleCount), -1);
  run.markValues.assign(size_t(run.ruleCount), 0);
  run.conflictText.clear();
  run.changeText.clear();

  if (!run.changeFlag) PtrList_Clear(run.state->conflictMarks);
  ResetOverlayAndCopyMarks(run);

  if (run.changeFlag) {
    const bool conflict = CheckMarkedSelection(run);
    const bool layoutWarning = CheckLayoutWarnings(run, true);
    if (conflict) {
      LONG refused = 0;
      ForRange(run, RULE_RANGE_MARKING, [&](LONG i) {
        if (refused) return;
        LONG item = GetRuleSubjectItem(run.items, run.printerSheet, i);
        if (item < 0) return;
        LONG state = GetOptionState(run, run.rules[i].target.value, item);
        if (state == LONG(STATE_NOT_FOUND) || state == STATE_EMPTY || state == STATE_DEFAULT_PAPER) return;
        if (IsUserPaperState(state)) {
          const SpecialItemIndexes& special = GetSpecialItemIndexes();
          SettingItem* it = ItemAt(item);
          if (!run.sheet.oemdev || !it->optionList) return;
          LONG paper = item == special.paperSize ? run.sheet.oemdev->nPaperSize
                       : item == special.outPaperSize ? run.sheet.oemdev->nOutPaperSize : LONG(-1);
          if (paper < 0) return;
          LONG position = 0, found = -1;
          for (OptionRecord* row = it->optionList; row && row->keyword[0]; row = OptionAt(row, 1), ++position)
            if (row->id == paper) {
              found = position;
              break;
            }
          if (found < 0) return;
          state = found;
        }
        if (RefuseMarkedChange(run, item, state, run.conflictText) == CST_RESULT_REFUSED) refused = 1;
      });
      if (refused) return CST_RESULT_REFUSED;
    }
    if (layoutWarning) {
      ShowConstraintWarning(run, run.conflictText);
      return CST_RESULT_REFUSED;
    }
  }
  std::u16string settled;
  if (!run.changeFlag) {
    ApplyFixSettings(run);
    ResetBookletNupMarks(run);
    settled = SettleUnofferedChoices(run);
  }

  bool composed = CollectForcedChanges(run);
  std::vector<ChangeRecord> finishing;
  if (IsFinishingRelatedControl(run, run.controlId) && CheckFinishingChanges(run, finishing)) composed = true;
  const size_t announced = run.changeText.size();
  CheckOhpInterleave(run, finishing);
  if (run.changeText.size() != announced) composed = true;

  if (composed && run.changeFlag && !AskConstraintChange(run, run.changeText)) {
    const SpecialItemIndexes& special = GetSpecialItemIndexes();
    if (SettingItem* staple =
            ItemAt(special.stapleOp > 0 ? special.stapleOp : FindItemByControl(run.items, ctl::kStapleMode)))
      staple->pendingValue = NO_PENDING_VALUE;
    if (SettingItem* punch =
            ItemAt(special.holePunchOp > 0 ? special.holePunchOp : FindItemByControl(run.items, ctl::kPunchMode)))
      punch->pendingValue = NO_PENDING_VALUE;
    // Pending values of this walk's rules must not be applied by a later one.
    ForRange(run, RULE_RANGE_FORCING, [&](LONG i) {
      LONG item = GetRuleSubjectItem(run.items, run.printerSheet, i);
      if (item >= 0 && run.changed[size_t(i)]) run.items[item].pendingValue = NO_PENDING_VALUE;
    });
    return CST_RESULT_NO;
  }

  TellSettledOnOpening(run, ApplyForcedValues(run), std::move(settled));

  if (!finishing.empty()) ApplyChangeList(run, finishing);
  std::vector<ChangeRecord> others;
  CheckOtherForcedChanges(run, others);
  if (!others.empty()) ApplyChangeList(run, others);

  ComputeDisabledItems(run);
  ResetDialogHintLists();

  ForRange(run, RULE_RANGE_FORCING, [&](LONG i) {
    LONG item = GetRuleSubjectItem(run.items, run.printerSheet, i);
    if (item < 0 || !ControlOnDialog(run, run.items[item].controlId)) return;
    LONG state = GetOptionState(run, run.rules[i].target.value, item);
    if (state == LONG(STATE_NOT_FOUND) || IsUserPaperState(state)) return;
    bool applied = false;
    LONG outcome = 0, first = NO_ITEM;
    RunRuleActions(run, i, item, state, &applied, &outcome, &first);
  });

  MarkOverlayPageOptions(run);
  OptionTip_FreeAll();

  ForRange(run, RULE_RANGE_MARKING, [&](LONG i) {
    LONG item = GetRuleSubjectItem(run.items, run.printerSheet, i);
    if (item < 0) return;
    LONG state = GetOptionState(run, run.rules[i].target.value, item);
    if (state == LONG(STATE_NOT_FOUND)) return;
    LONG outcome = 0;
    if (EvaluateRuleConditions(run, i, run.rules[i].conditionCount, false, nullptr, &outcome) == EVAL_DONE)
      RecordOptionMark(run, item, state, outcome, IsUserPaperRule(i));
  });

  ForRange(run, RULE_RANGE_HINT, [&](LONG i) {
    bool applied = false;
    LONG outcome = 0, first = NO_ITEM;
    RunRuleActions(run, i, NO_ITEM, 0, &applied, &outcome, &first);
    ApplyHintRule(run, i, first, outcome, applied);
  });

  CheckLayoutWarnings(run, false);
  DisableFixedItems(run);
  RunDeviceItemRules(run);
  if (run.dialog) InvalidateWindow(run.dialog);
  return CST_RESULT_DONE;
}

}  // namespace

// The walk with the printer's facts, then the plug-in host's own document
// items take the settings as the walk left them. Only a completed walk is
// shown there: after a refusal or a No the caller puts the old value back
// into the settings, and the host's items must not keep the refused one.
LONG DoConstraintsMain(Run& run) {
  GatherFacts(run);
  if (run.controlId) {
    InvalidateWindow(run.dialog);
    run.changeFlag = true;
  }
  const LONG result = RunConstraintRules(run);
  if (result == CST_RESULT_DONE && !run.sheet.isCoreSheet && !run.printerSheet) {
    const PROPSHEETPAGEW* page = Sheet_FromWindow(run.dialog);
    if (!Sheet_IsPlaceholder(page)) SyncDocOptionItems(page);
  }
  return result;
}

namespace {

// The items bound to a field the change altered within the kept bytes.
std::vector<LONG> WrittenItems(const SettingItem* items, const KeptBytes* kept, size_t count) {
  std::vector<LONG> written;
  for (LONG i = 0; items && items[i].keyword[0]; ++i) {
    const auto* field = static_cast<const BYTE*>(items[i].boundField);
    const size_t size = FieldValueSize(items[i].valueType);
    if (!field || !size) continue;
    const uintptr_t place = reinterpret_cast<uintptr_t>(field);
    for (size_t k = 0; k < count; ++k) {
      const KeptBytes& b = kept[k];
      const uintptr_t begin = reinterpret_cast<uintptr_t>(b.at);
      if (place < begin || place + size > begin + b.size) continue;
      if (std::memcmp(field, b.before + (place - begin), size) != 0) written.push_back(i);
      break;
    }
  }
  return written;
}

LONG RunDoConstraints(LONG mode, HWND dialog, DWORD controlWord, LONG installableOptionId, const KeptBytes* kept,
                      size_t keptCount) {
  Run run;
  run.installableOption = installableOptionId >= 0 ? installableOptionId : -1;
  ConstraintSheetResolver resolver = g_resolver ? g_resolver : ResolveSheetFromContext;
  if (!dialog || !resolver(dialog, &run.sheet)) return CST_RESULT_NONE;

  std::lock_guard<std::recursive_mutex> lock(EngineLock());
  run.dialog = dialog;
  run.dialogId = DWORD(GetWindowLongPtrW(dialog, GWLP_ID));
  run.controlId = LOWORD(controlWord);
  LoadRunRules(run);

  if (const SheetEngineState* state = run.sheet.engineState ? *run.sheet.engineState : nullptr) {
    if (state->paperPopup.mediaBinding == MEDIA_BINDING_AUTO_TRAY) run.sheet.binding.trayPopupIsAuto = TRUE;
    if (state->paperPopup.editedTray >= 0) {
      run.sheet.editedTray = state->paperPopup.editedTray;
      run.sheet.editedMediaType = state->paperPopup.editedMediaType;
    }
    if (state->customPaper) run.sheet.binding.selectedCustomPaper = state->customPaper;
  }
  BindItemsToSettings(dialog, controlWord, run.items, run.desc, run.sheet.oemdev, run.sheet.devOption,
                      &run.sheet.binding, run.optionTable);
  if (keptCount) run.writtenItems = WrittenItems(run.items, kept, keptCount);
  run.displayConstMsg = run.sheet.devOption ? run.sheet.devOption->DisplayConstMsg : 0;
  run.printerSheet = run.sheet.isPrinterSheet;
  if (mode != 0 || !run.items) return CST_RESULT_NONE;

  // A sheet that keeps no state gets one for this call alone.
  std::unique_ptr<SheetEngineState, void (*)(SheetEngineState*)> callOnly(nullptr, FreeConstraintSheetState);
  run.state = SheetStateIn(run.sheet.engineState);
  if (!run.state) {
    callOnly.reset(NewSheetState());
    run.state = callOnly.get();
  }
  if (!run.state) return CST_RESULT_NONE;
  return DoConstraintsMain(run);
}

}  // namespace

LONG DoConstraints(LONG mode, HWND dialog, HWND /*hintOwner*/, DWORD controlWord, LONG installableOptionId,
                   LONG /*reserved*/) try {
  return RunDoConstraints(mode, dialog, controlWord, installableOptionId, nullptr, 0);
} catch (...) {
  return ExportFailure(LONG{CST_RESULT_NONE});
}

LONG DoConstraintsForChange(HWND dialog, HWND /*hintOwner*/, DWORD controlWord, const KeptBytes* kept,
                            size_t count) try {
  return RunDoConstraints(0, dialog, controlWord, -1, kept, count);
} catch (...) {
  return ExportFailure(LONG{CST_RESULT_NONE});
}

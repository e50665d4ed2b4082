// What the engine does when rules hold: forced values, refusals, marks,
// disabled controls, stop icons with their reasons, option tips, hint lists,
// and the engine's message boxes.
#include <algorithm>
#include <cstring>

#include "dialog_ids.h"
#include "sheetui/cengine/engine_internal.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/pagekit/page_state.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"
#include "model/box_text.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/paper_ranges.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "records/paperlist.h"

// ---- texts ---------------------------------------------------------------------------------------
std::u16string PoolText(MessagePool pool, DWORD number) {
  std::u16string text;
  HGLOBAL block = GetMessagePool(pool);
  if (!block) return text;
  auto* locked = static_cast<LPCWSTR>(GlobalLock(block));
  if (!locked) return text;
  // The text is copied out under the lock and unescaped in the copy, so the shared pool keeps its
  // escaped form. A text that fills the slot is cut to MESSAGE_POOL_SLOT_UNITS - 1 units plus the
  // terminator.
  WCHAR copy[MESSAGE_POOL_SLOT_UNITS] = {};
  lstrcpynW(copy, GetPoolStringAddress(locked, number), MESSAGE_POOL_SLOT_UNITS);
  GlobalUnlock(block);
  UnescapeNewlines(copy);
  text = copy;
  return text;
}

// The capacity counts the terminator, and old text and new line both pass through a buffer of that
// size, so the result is cut and cannot grow past it. With capacity 8, "abc\n" and "defgh" give
// "abc\ndef": four units stay, and the remaining room of 4 takes three letters and the terminator.
void AppendLine(std::u16string& text, const std::u16string& line, size_t capacity) {
  // With no capacity the buffer would have no element for even a terminator, so the text is left
  // as it is.
  if (capacity == 0) return;
  std::vector<WCHAR> buffer(capacity, 0);
  lstrcpynW(buffer.data(), text.c_str(), int(capacity));
  // A heading that ends in its own line break (it is also shown joined
  // straight to a reason) takes no second one: no empty line in the box.
  const size_t length = size_t(lstrlenW(buffer.data()));
  if (length > 0 && buffer[length - 1] == u'\n')
    lstrcpynW(buffer.data() + length, line.c_str(), int(capacity - length));
  else
    AppendTextLine(buffer.data(), int(capacity), line.c_str());
  text = buffer.data();
}

// Slot 0 of the pool is the caption here. The question box takes its caption from slot 0 of its
// own pool, ChgMessageStr, whose slot 1 is the heading that CollectForcedChanges puts before the
// first message.
void ShowConstraintWarning(Run&, const std::u16string& text) {
  std::u16string caption = PoolText(MessagePool::CstMessageStr, 0);
  MessageBoxW(GetActiveWindow(), BoxText(text.c_str()).c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
}

bool AskConstraintChange(Run&, const std::u16string& text) {
  std::u16string caption = PoolText(MessagePool::ChgMessageStr, 0);
  // Whatever is not an explicit No counts as consent, including the 0 that MessageBoxW returns
  // when it cannot show the box.
  return MessageBoxW(GetActiveWindow(), BoxText(text.c_str()).c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) !=
         IDNO;
}

// ---- refusal -------------------------------------------------------------------------------------
LONG RefuseMarkedChange(Run& run, LONG itemIndex, LONG state, const std::u16string& text) {
  // Works on marks set earlier: an option whose iconShown is clear is never refused. The result is
  // 0 when nothing is refused, STATE_NOT_FOUND when the changed item is unknown, and
  // CST_RESULT_REFUSED after the warning box was shown.
  SettingItem* item = ItemAt(itemIndex);
  if (!item || !item->optionList) return 0;
  OptionRecord* row = OptionAt(item->optionList, state);
  // The state is an offset from the head of the option list, and an empty keyword ends that list,
  // so an offset that lands on the end row refuses nothing.
  if (!row || !row->keyword[0] || !row->iconShown) return 0;
  LONG changed = GetChangedItem(run);
  if (changed == LONG(STATE_NOT_FOUND)) return STATE_NOT_FOUND;
  if (changed != itemIndex) return 0;
  const SpecialItemIndexes& special = GetSpecialItemIndexes();
  LONG current = ReadItemValue(item);
  LONG value = GetComparableValue(run, itemIndex, state);
  // Custom papers, forms and id 256 count as one class on the two paper items. A marked state
  // whose value is 256 is therefore refused while the current paper is some custom id, although
  // the two numbers differ. On other items the values must be equal.
  auto customId = [](LONG id) { return IsCustomOrFormPaper(id) || id == 256; };
  const bool paperItem = itemIndex == special.paperSize || itemIndex == special.outPaperSize;
  if (value == current || (paperItem && customId(value) && customId(current))) {
    ShowConstraintWarning(run, text);
    return CST_RESULT_REFUSED;
  }
  return 0;
}

// ---- forced changes ------------------------------------------------------------------------------
namespace {

template <typename F>
void ForRange(Run& run, int range, F f) {
  // The range is cut at ruleCount as well as at its own count. What the callback returns is
  // ignored, so a return inside a caller's lambda moves on to the next rule and does not end the
  // walk.
  const RuleGroupRange& r = run.ranges[range];
  for (LONG i = r.first; i < r.first + r.count && i < run.ruleCount; ++i) f(i);
}

bool ConditionTests(const ConstraintRule& rule, const char16_t* keyword) {
  for (int j = 0; j < rule.conditionCount; ++j)
    if (lstrcmpW(rule.conditions[j].keyword, keyword) == 0) return true;
  return false;
}

// Evaluates a forcing rule; in the media popup of a tray the media type being
// edited there stands in for the sheet's own while the rule is evaluated.
LONG EvaluateForcing(Run& run, LONG i, LONG* outcome, bool checkChanged) {
  const ConstraintRule& rule = run.rules[i];
  // Callers start outcome at 0 and test it together with the return code. A path that returns
  // without evaluating leaves it at 0, so no value is forced.
  LONG subject = GetRuleSubjectItem(run.items, run.printerSheet, i);
  if (ControlOnDialog(run, ctl::kTrayMediaList) && subject >= 0 && run.sheet.oemdev) {
    // While the tray control itself is the one being handled in the tray popup, no forcing rule is
    // evaluated.
    if (run.controlId == ctl::kInTray) return 0;
    LONG mediaIndex = FindItemByKeyword(run.items, u"MediaType", nullptr, run.desc);
    SettingItem* media = ItemAt(mediaIndex);
    const bool swap = media && media->boundField && run.sheet.editedTray >= 0 &&
                      ((run.controlId == ctl::kMediaType && run.sheet.oemdev->nDefaultSource != run.sheet.editedTray &&
                        subject != mediaIndex) ||
                       (run.controlId == 0 && ConditionTests(rule, u"MediaType")));
    if (swap) {
      // The evaluation reads the bound field, so the edited tray's media type is written there for
      // the length of the call. It must be put back before returning, or the popup's choice would
      // become the sheet's media type.
      LONG saved = ReadItemValue(media);
      WriteItemValue(media, run.sheet.editedMediaType);
      LONG result = EvaluateRuleConditions(run, i, rule.conditionCount, checkChanged, nullptr, outcome);
      WriteItemValue(media, saved);
      return result;
    }
  }
  return EvaluateRuleConditions(run, i, rule.conditionCount, checkChanged, nullptr, outcome);
}

bool ForcingHolds(Run& run, LONG i) {
  LONG outcome = 0;
  return EvaluateForcing(run, i, &outcome, false) == EVAL_DONE && outcome;
}

}  // namespace

// First half of forcing: each rule is judged and its value parked in the item's pendingValue, with
// run.changed flagged for the rule, but no setting is changed yet. ApplyForcedValues reads both
// and must come after. The result tells whether run.changeText received a message, not whether
// something will be forced.
bool CollectForcedChanges(Run& run) {
  bool composed = false;
  std::vector<LONG> announced;
  ForRange(run, RULE_RANGE_FORCING, [&](LONG i) {
    const ConstraintRule& rule = run.rules[i];
    LONG outcome = 0;
    if (!RuleTakesPart(run, i)) return;
    if (EvaluateForcing(run, i, &outcome, run.changeFlag) != EVAL_DONE || !outcome) return;
    LONG itemIndex = GetRuleSubjectItem(run.items, run.printerSheet, i);
    SettingItem* item = ItemAt(itemIndex);
    if (!item || !item->boundField) return;
    LONG state = GetOptionState(run, rule.target.value, itemIndex);
    // These states do not stand for one option of the list, so there is no single value to force.
    if (IsUserPaperState(state) || state == STATE_EMPTY || state == LONG(STATE_NOT_FOUND)) return;
    LONG value = GetComparableValue(run, itemIndex, state);
    if (value == LONG(VALUE_NOT_COMPARABLE)) return;
    if (value == ReadItemValue(item)) {
      // An earlier rule may have parked another value for this item. With the item at 1, rule A
      // parks 2 and rule B then asks for 1: the parked 2 is dropped. The flag of rule A stays set,
      // but ApplyPendingValue finds nothing pending and changes nothing.
      item->pendingValue = NO_PENDING_VALUE;
      return;
    }
    // When several rules force the same item to differing values, the last one in rule order wins,
    // because each overwrites the parked value.
    item->pendingValue = value;
    run.changed[size_t(i)] = 1;
    // The value stays parked and flagged even when messages are switched off; just the text is
    // left out.
    if (!run.displayConstMsg) return;
    for (int a = 0; a < rule.actionCount; ++a) {
      const ConstraintAction& action = rule.actions[a];
      if (action.actionCode != CST_ACTION_MESSAGE) continue;
      // Several rules can carry the same message, and each is shown once. Messages 5, 5 and 7 give
      // two lines: the heading joined to message 5, then message 7 alone.
      if (std::find(announced.begin(), announced.end(), action.actionArg) != announced.end()) continue;
      std::u16string line = announced.empty() ? PoolText(MessagePool::ChgMessageStr, 1) : std::u16string();
      line += PoolText(MessagePool::ChgMessageStr, DWORD(action.actionArg));
      AppendLine(run.changeText, line, CST_TEXT_CAPACITY);
      announced.push_back(action.actionArg);
      composed = true;
    }
  });
  return composed;
}

namespace {

// The messages are passed in so that the same search serves combo boxes and list boxes. The item
// data must be OptionRecord pointers, and when no row has the id the selection stays as it was.
void SelectComboById(HWND control, UINT getCount, UINT getData, UINT setSel, LONG id) {
  LRESULT count = SendMessageW(control, getCount, 0, 0);
  for (LRESULT k = 0; k < count; ++k) {
    auto* row = reinterpret_cast<OptionRecord*>(SendMessageW(control, getData, WPARAM(k), 0));
    // CB_ERR and LB_ERR are both -1, so a failed data query arrives as that pointer value and must
    // not be dereferenced.
    if (row && row != reinterpret_cast<OptionRecord*>(-1) && row->id == id) {
      SendMessageW(control, setSel, WPARAM(k), 0);
      return;
    }
  }
}

// The Double Sides list holds duplex table ids, not option rows, as its item
// data: the entry of the forced value, when the model's list offers it.
void SelectPrintTypeEntry(HWND control, const SettingItem& item, LONG value) {
  bool offered = false;
  for (OptionRecord* row = item.optionList; row && row->keyword[0] && !offered; row = OptionAt(row, 1))
    offered = row->id == value;
  if (!offered) return;
  const LRESULT count = SendMessageW(control, CB_GETCOUNT, 0, 0);
  for (LRESULT k = 0; k < count; ++k)
    if (PrintTypeEntryValue(SendMessageW(control, CB_GETITEMDATA, WPARAM(k), 0)) == value) {
      SendMessageW(control, CB_SETCURSEL, WPARAM(k), 0);
      return;
    }
}

}  // namespace

// Moves the parked value into the bound field and then into the control that shows it. The flag
// and pendingValue are both used up, so a second call for the same item does nothing. False means
// that the control is of a kind the switch does not handle; the field has been written even then.
bool ApplyPendingValue(Run& run, LONG itemIndex, BYTE& changedFlag) {
  SettingItem* item = ItemAt(itemIndex);
  if (!changedFlag || !item) {
    changedFlag = 0;
    return true;
  }
  changedFlag = 0;
  if (item->pendingValue == NO_PENDING_VALUE) return true;
  const LONG value = item->pendingValue;
  WriteItemValue(item, value);
  bool known = true;
  HWND control = run.dialog ? GetDlgItem(run.dialog, int(item->controlId)) : nullptr;
  // The field is already written at this point. Without a dialog or a control, or while an
  // installable option is being handled, just the display is left alone.
  if (control && run.installableOption < 0) {
    switch (item->controlKind) {
      case ITEM_KIND_DROPDOWN:
        if (ItemKeywordIs(item, "DoubleSides"))
          SelectPrintTypeEntry(control, *item, value);
        else
          SelectComboById(control, CB_GETCOUNT, CB_GETITEMDATA, CB_SETCURSEL, value);
        break;
      case ITEM_KIND_LISTBOX:
        SelectComboById(control, LB_GETCOUNT, LB_GETITEMDATA, LB_SETCURSEL, value);
        break;
      case ITEM_KIND_RADIO:
        // Each button of a radio group is an item of its own, with the same keyword and its own
        // option keyword. The walk goes over all options of the list to find each one's button,
        // checks the one whose id is the value and unchecks the others, since CheckDlgButton does
        // not clear the rest of a group.
        for (OptionRecord* row = item->optionList; row && row->keyword[0]; row = OptionAt(row, 1)) {
          WCHAR option[ITEM_TEXT_UNITS] = {};
          MultiByteToWideChar(CP_ACP, 0, row->keyword, -1, option, ITEM_TEXT_UNITS);
          // MultiByteToWideChar leaves no terminator when the keyword does not fit, so the last
          // unit is closed by hand before the string is compared.
          option[ITEM_TEXT_UNITS - 1] = 0;
          LONG button = lstrcmpW(option, item->optionKeyword) == 0 ? itemIndex
                                                                    : FindItemByKeyword(run.items, item->keyword, option, run.desc);
          SettingItem* b = ItemAt(button);
          // The button that was found is compared once more with the option, so that a button
          // standing for another option is not checked or cleared in its place.
          if (b && b->optionKeyword[0] && lstrcmpW(b->optionKeyword, option) == 0)
            CheckDlgButton(run.dialog, int(b->controlId), row->id == value ? BST_CHECKED : BST_UNCHECKED);
        }
        break;
      case ITEM_KIND_NUMBER:
        if (run.sheet.ruleFlags) *run.sheet.ruleFlags |= 0x80;
        // The two paper size fields take the new value in the setting, but their edit controls are
        // not rewritten here.
        if (!ItemKeywordIs(item, "Paper_Width") && !ItemKeywordIs(item, "Paper_Length"))
          SetDlgItemInt(run.dialog, int(item->controlId), UINT(value), TRUE);
        break;
      case ITEM_KIND_CHECKBOX:
        CheckDlgButton(run.dialog, int(item->controlId), UINT(value));
        break;
      default:
        known = false;
        break;
    }
  }
  item->pendingValue = NO_PENDING_VALUE;
  return known;
}

// Second half of forcing: applies what CollectForcedChanges parked, then takes back forcings whose
// conditions have gone. Returns the indexes of the rules whose forcing stood, in rule order.
std::vector<LONG> ApplyForcedValues(Run& run) {
  struct Forced {
    LONG rule, item, before, value;
  };
  std::vector<Forced> forced;
  ForRange(run, RULE_RANGE_FORCING, [&](LONG i) {
    LONG itemIndex = GetRuleSubjectItem(run.items, run.printerSheet, i);
    SettingItem* item = ItemAt(itemIndex);
    if (!item) return;
    LONG state = GetOptionState(run, run.rules[i].target.value, itemIndex);
    if (state == LONG(STATE_NOT_FOUND) || IsUserPaperState(state) || !run.changed[size_t(i)]) return;
    // Both values are read before ApplyPendingValue, which overwrites the field and clears the
    // pending value.
    const LONG before = ReadItemValue(item), value = item->pendingValue;
    ApplyPendingValue(run, itemIndex, run.changed[size_t(i)]);
    // Real changes alone are recorded. When two rules force one item, the first call uses up the
    // pending value and the second sees none, so the item gets one record, under the first rule.
    if (value != NO_PENDING_VALUE && value != before) forced.push_back({i, itemIndex, before, value});
  });

  // All rules were judged on the values before any was applied, so a later
  // rule can take away the condition of an earlier one (stapling forced off
  // after it forced the finisher tray). A forced value that no rule of its
  // item holds for any more goes back to what it was. The rules are judged
  // with the item at that earlier value, as when they forced it: a rule that
  // tests its own item ("staple only while stapling") is not undone by its
  // own change. Each pass may take away further conditions, and each pass
  // undoes at least one forcing, so the loop ends.
  for (bool undone = true; undone;) {
    undone = false;
    for (Forced& f : forced) {
      SettingItem* item = ItemAt(f.item);
      // Skips a forcing already undone, and one whose item no longer holds the forced value,
      // because putting back the earlier value would then overwrite a newer one.
      if (f.rule < 0 || ReadItemValue(item) != f.value) continue;
      WriteItemValue(item, f.before);
      bool held = false;
      // Any rule that targets this item and still holds keeps the forced value, not just the rule
      // that is recorded for it.
      ForRange(run, RULE_RANGE_FORCING, [&](LONG i) {
        held = held || (RuleTakesPart(run, i) && GetRuleSubjectItem(run.items, run.printerSheet, i) == f.item &&
                        ForcingHolds(run, i));
      });
      // The earlier value was there for the judging alone, so the forced one is put back first. If
      // 0 was forced to 2, the item goes 2, 0 while judged, and 2 again, and it returns to 0 below
      // if no rule held.
      WriteItemValue(item, f.value);
      if (held) continue;
      // The way back also goes through ApplyPendingValue, so the control on the dialog follows the
      // field.
      item->pendingValue = f.before;
      BYTE flag = 1;
      ApplyPendingValue(run, f.item, flag);
      f.rule = -1;
      undone = true;
    }
  }
  std::vector<LONG> stood;
  for (const Forced& f : forced)
    if (f.rule >= 0) stood.push_back(f.rule);
  return stood;
}

// Carries out change records for the listed check boxes and drop-down lists; records for other
// controls are passed over. The result is true when a combo box on the dialog was searched for its
// new row, even if no row matched.
bool ApplyChangeList(Run& run, const std::vector<ChangeRecord>& changes) {
  static const LONG kChecks[] = {ctl::kTonerSave,          1159,
                                 ctl::kOverlayCheck,       ctl::kOhpInterleave,
                                 ctl::kOverlayCreateCheck, ctl::kNupCheck,
                                 ctl::kVerifyAuthentic,    ctl::kPopupAuthenticDlg,
                                 ctl::kEmfSpool,           ctl::kChkBlankRatio};
  static const LONG kDrops[] = {ctl::kNupList,          ctl::kOutPaperSize, ctl::kStapleMode,      ctl::kPunchMode,
                                ctl::kOptionValueCombo, ctl::kOvlInfoPages, ctl::kOverlayModeList, ctl::kCPColorList};
  bool selected = false;
  for (const ChangeRecord& c : changes) {
    const bool check = std::find(std::begin(kChecks), std::end(kChecks), c.controlId) != std::end(kChecks);
    bool drop = std::find(std::begin(kDrops), std::end(kDrops), c.controlId) != std::end(kDrops);
    // The colour list follows a change just for models with this kind of copy protection. For
    // others the record is skipped whole, so the field is not written either.
    if (c.controlId == ctl::kCPColorList && !(run.desc && run.desc->CopyProtect == oemval::kCopyProtectDriver)) drop = false;
    if (!check && !drop) continue;
    // Item 0 is a real item: only a record without one ends the list.
    if (c.item < 0) break;
    // The field is written before the dialog is looked at, so a run without a dialog still changes
    // the settings.
    WriteFieldValue(c.field, c.valueType, c.value);
    if (!run.dialog) continue;
    if (check) {
      CheckDlgButton(run.dialog, int(c.controlId), UINT(c.value));
    } else if (HWND control = GetDlgItem(run.dialog, int(c.controlId))) {
      SelectComboById(control, CB_GETCOUNT, CB_GETITEMDATA, CB_SETCURSEL, c.value);
      selected = true;
    }
  }
  return selected;
}

// ---- fixed settings ------------------------------------------------------------------------------
namespace {

// The item a fixed-settings key locks: the installer names the output
// method by its own key, where the item that binds `nOutputMethod` is the
// job-retention list; every other key is the item's own keyword.
const char* FixedItemKeyword(const char* key) {
  return lstrcmpiA(key, "OutputMethod") == 0 ? "JobRetention" : key;
}

}  // namespace

bool FixesItem(const FixSettingRecord* fix, const char* itemKeyword) {
  if (!fix || !itemKeyword) return false;
  // The count comes from the record, so it is limited to the rows the record can hold.
  const DWORD rows = fix->count < FIXSETTING_MAX_ROWS ? fix->count : FIXSETTING_MAX_ROWS;
  for (DWORD r = 0; r < rows; ++r) {
    // A key may fill all 32 bytes without a terminator. The extra zero byte closes the copy, which
    // makes the string calls below safe to bound.
    char key[33] = {};
    std::memcpy(key, fix->rows[r].key, 32);
    if (key[0] && lstrcmpiA(FixedItemKeyword(key), itemKeyword) == 0) return true;
  }
  return false;
}

namespace {

// Each item a row of the fixed settings names, with the option state of the
// row's value and the value its bound field takes (VALUE_NO_LIST when the
// item cannot take it). An output method is named by the model's
// "OutputMethod" list and taken by its record value, which the item's list
// need not offer; other rows name an option of the item's own list and are
// passed over when they name none.
template <typename F>
void ForFixedItems(Run& run, F f) {
  // Does nothing without a fixed-settings record or an item table. The callback receives the item
  // index, the option state and the value, and one row may call it several times.
  const FixSettingRecord* fix = run.sheet.fixSettings;
  if (!fix || !run.items) return;
  const DWORD rows = fix->count < FIXSETTING_MAX_ROWS ? fix->count : FIXSETTING_MAX_ROWS;
  for (DWORD r = 0; r < rows; ++r) {
    char key[33] = {}, value[33] = {};
    std::memcpy(key, fix->rows[r].key, 32);
    std::memcpy(value, fix->rows[r].value, 32);
    if (!key[0]) continue;
    const bool outputMethod = lstrcmpiA(key, "OutputMethod") == 0;
    const LONG method = outputMethod ? FixedOutputMethodValue(run.desc, value) : -1;
    if (outputMethod && method < 0) continue;
    WCHAR wideValue[CST_TEXT_UNITS] = {};
    MultiByteToWideChar(CP_ACP, 0, value, -1, wideValue, CST_TEXT_UNITS);
    wideValue[CST_TEXT_UNITS - 1] = 0;
    const char* keyword = FixedItemKeyword(key);
    // The search does not stop at the first match, because several items can share a keyword, as
    // the buttons of a radio group do.
    for (LONG i = 0; run.items[i].keyword[0]; ++i) {
      if (!ItemKeywordIs(&run.items[i], keyword)) continue;
      if (outputMethod) {
        // The state is the position of the method in the item's list. With ids 4, 7 and 9, method
        // 9 gives state 2. Method 5 gives STATE_NOT_FOUND but is still passed on as the value 5,
        // so it can be applied though the list does not offer it.
        LONG state = 0;
        OptionRecord* row = run.items[i].optionList;
        for (; row && row->keyword[0] && row->id != method; row = OptionAt(row, 1)) ++state;
        f(i, row && row->keyword[0] ? state : LONG(STATE_NOT_FOUND), method);
        continue;
      }
      const LONG state = GetOptionState(run, wideValue, i);
      if (state == LONG(STATE_NOT_FOUND)) continue;
      f(i, state, GetComparableValue(run, i, state));
    }
  }
}

}  // namespace

void ApplyFixSettings(Run& run) {
  // Every page runs a refresh when it is shown: reading the printer's fixed
  // settings here holds them whichever page or dialog of the sheet comes
  // first, and an installer's change reaches an open sheet at its next page.
  if (run.sheet.fixSettings && run.sheet.printer) GetFixSetting(run.sheet.printer, run.sheet.fixSettings);
  ForFixedItems(run, [&](LONG i, LONG, LONG v) {
    // Markers that stand for "no value" must not reach the bound field, and an item already at its
    // fixed value needs no write.
    if (v == LONG(VALUE_NOT_COMPARABLE) || v == LONG(VALUE_NO_LIST) || v == ReadItemValue(&run.items[i])) return;
    run.items[i].pendingValue = v;
    // ApplyPendingValue does nothing unless the flag it is given is set, and it clears that flag,
    // so each call needs a fresh one.
    BYTE changed = 1;
    ApplyPendingValue(run, i, changed);
  });
}

void DisableFixedItems(Run& run) {
  // A fixed setting is shown and never chosen: its control is disabled
  // whatever the value, also one its list does not offer.
  ForFixedItems(run, [&](LONG i, LONG state, LONG) {
    // ComputeDisabledItems rewrites this flag for the items its rules name. It must therefore run
    // before this function, or a fixed item could become selectable again.
    run.items[i].ruleDisabled = 1;
    EnableRuleItemControls(run, i, state);
  });
}

// ---- marks ---------------------------------------------------------------------------------------
namespace {

// Searches the first item with this keyword and no later one, so it returns null when that item
// lacks the option, even if another item of the same keyword has it.
OptionRecord* FindItemOption(Run& run, const char* itemKeyword, const char* optionKeyword) {
  for (LONG i = 0; run.items && run.items[i].keyword[0]; ++i) {
    if (!ItemKeywordIs(&run.items[i], itemKeyword)) continue;
    for (OptionRecord* row = run.items[i].optionList; row && row->keyword[0]; row = OptionAt(row, 1)) {
      // The keyword may fill its field without a terminator, so it is compared through a copy with
      // one extra zero byte.
      char keyword[OPTION_KEYWORD_SIZE + 1] = {};
      std::memcpy(keyword, row->keyword, OPTION_KEYWORD_SIZE);
      if (lstrcmpiA(keyword, optionKeyword) == 0) return row;
    }
    return nullptr;
  }
  return nullptr;
}

// A user paper state stands for a class of papers rather than one row, so the mark goes to each
// row of the list whose paper falls in that class. Items other than the two paper sizes are left
// alone.
void MarkUserPaperOptions(Run& run, LONG itemIndex, LONG state, LONG mark) {
  const SpecialItemIndexes& special = GetSpecialItemIndexes();
  SettingItem* item = ItemAt(itemIndex);
  if (!item || !item->optionList || (itemIndex != special.paperSize && itemIndex != special.outPaperSize)) return;
  for (OptionRecord* row = item->optionList; row && row->keyword[0]; row = OptionAt(row, 1)) {
    if (row->id != 256 && !IsCustomOrFormPaper(row->id)) continue;
    if (SelectedPaperClassMatches(run, itemIndex, state, row->id)) row->iconShown = mark ? 1 : 0;
  }
}

}  // namespace

// The result is true just when a mark was set; it is false for a cleared mark and for an option
// that was not found.
bool SetOptionMark(Run& run, const char* itemKeyword, const char* optionKeyword, bool mark) {
  OptionRecord* row = FindItemOption(run, itemKeyword, optionKeyword);
  if (!row) return false;
  if (mark) {
    row->iconShown = 1;
    return true;
  }
  // Rows on conflictMarks were marked by RecordOptionMark from a rule's outcome. A caller that
  // clears its own mark must not wipe that one out.
  if (!PtrList_Find(run.state->conflictMarks, row)) row->iconShown = 0;
  return false;
}

BOOL SetItemOptionMark(const PROPSHEETPAGEW* page, const char* itemKeyword, const char* optionKeyword, BOOL mark) {
  Run run;
  run.items = GetSettingItemTable();
  // SetOptionMark looks into run.state when it clears a mark, so the pointer must not be null. A
  // page without an engine state gets this empty one, which has to live as long as the run.
  SheetEngineState none;
  SheetEngineState** slot = PageState_EngineSlot(page);
  run.state = slot && *slot ? *slot : &none;
  return SetOptionMark(run, itemKeyword, optionKeyword, mark != 0);
}

void RecordOptionMark(Run& run, LONG item, LONG state, LONG outcome, DWORD /*userPaperRule*/) {
  // Looks for the slot of this item and state, and remembers the first free one (item -1) on the
  // way in case the pair is new. The size of the table means that neither was found, and the mark
  // is then dropped.
  size_t slot = run.markItems.size();
  for (size_t k = 0; k < run.markItems.size(); ++k) {
    if (run.markItems[k] == item && run.markStates[k] == state) {
      slot = k;
      break;
    }
    if (run.markItems[k] == -1 && slot == run.markItems.size()) slot = k;
  }
  if (slot == run.markItems.size()) return;
  if (run.markItems[slot] == -1) {
    run.markItems[slot] = item;
    run.markStates[slot] = state;
  }
  // A non-zero outcome sticks for the pair: outcomes 0, 1, 0 from three rules leave the mark at 0,
  // 1, 1. A later rule that does not hold therefore cannot hide the conflict found by an earlier
  // one.
  if (outcome) run.markValues[slot] = outcome;
  const LONG mark = run.markValues[slot];
  if (IsUserPaperState(state)) {
    MarkUserPaperOptions(run, item, state, mark);
    return;
  }
  SettingItem* it = ItemAt(item);
  OptionRecord* row = it ? OptionAt(it->optionList, state) : nullptr;
  if (!row || !row->keyword[0]) return;
  row->iconShown = mark ? 1 : 0;
  // The row joins the list whatever its mark is, and from then on SetOptionMark no longer clears
  // it. Rows marked through a user paper state returned above and are not listed.
  PtrList_AddUnique(run.state->conflictMarks, row);
}

// Clears through SetOptionMark, so a mark that a conflict rule placed on one of these options
// stays.
void ResetOverlayAndCopyMarks(Run& run) {
  if (!run.desc) return;
  if (run.desc->Overlay_DlgType == 2) {
    SetOptionMark(run, "Overlay_Switch", "Ovl_Host_Create", false);
    SetOptionMark(run, "Overlay_Switch", "Ovl_Host_Print", false);
  }
  if (run.desc->CopyProtect == oemval::kCopyProtectType2)
    SetOptionMark(run, "CopyProtect_op", "CP_PasswordCopy", false);
}

// Writes iconShown directly, unlike ResetOverlayAndCopyMarks, so these options lose their mark
// even when they are on conflictMarks.
void ResetBookletNupMarks(Run& run) {
  if (OptionRecord* row = FindItemOption(run, "DoubleSides", "Booklet")) row->iconShown = 0;
  for (const char* nup : {"2x2", "3x3", "4x4"})
    if (OptionRecord* row = FindItemOption(run, "Nup_op", nup)) row->iconShown = 0;
}

void MarkOverlayPageOptions(Run& run) {
  if (!run.desc || run.desc->SoftOverlay_DlgType != 2 || !run.sheet.oemdev) return;
  // All four page choices are marked together while bEnable2p is set. When it is not, their marks
  // are cleared except where a conflict rule owns them.
  const bool mark = run.sheet.oemdev->bEnable2p != 0;
  for (const char* page : {"Ovl_FirstPage", "Ovl_EvenPage", "Ovl_OddPage", "Ovl_FirstPageOnly"})
    SetOptionMark(run, "Ovl_Pages", page, mark);
}

// ---- disabled controls and stop icons ---------------------------------------------------------------
StopIconRow* StopIconRowOf(Run& run, DWORD iconId) {
  const int i = FindStopIconRowIndex(run.state->stopIcons.data(), iconId);
  return i < 0 ? nullptr : &run.state->stopIcons[size_t(i)];
}

void AddStopReason(StopIconRow& row, const std::u16string& line) {
  AppendTextLine(row.reason, STOP_ICON_REASON_UNITS, line.c_str());
}

namespace {

LONG ConditionsForIcons(const ConstraintRule& rule) {
  // A rule whose subject names a value is judged for icons without its last condition: three
  // conditions become two. Without a subject value all three count.
  return rule.subject.value[0] && rule.conditionCount > 0 ? rule.conditionCount - 1 : rule.conditionCount;
}

bool SubjectIsChangedOption(Run& run, const ConstraintRule& rule) {
  // Outside the handling of an installable option each rule passes. During it, just the rules
  // whose subject is the item that was changed do.
  if (run.installableOption < 0) return true;
  LONG changed = GetChangedItem(run);
  SettingItem* item = ItemAt(changed);
  return item && lstrcmpW(item->keyword, rule.subject.keyword) == 0;
}

}  // namespace

// Collects a verdict for each item first and writes the flags afterwards, since several rules can
// speak about one item and one that does not hold must not cancel one that does.
// RunDeviceItemRules relies on the shown flags and empty reasons left here, so it has to come
// later.
void ComputeDisabledItems(Run& run) {
  for (StopIconRow& row : run.state->stopIcons) {
    // Rows of icons that are not on this dialog keep their state and reasons.
    if (!ControlOnDialog(run, row.iconId)) continue;
    row.shown = 0;
    row.flags = 0;
    row.reason[0] = 0;
  }
  struct Touched {
    LONG item;
    bool disable, icon;
  };
  std::vector<Touched> touched;
  // The reference points into the vector, and the next call may move the elements, so it must be
  // used up before touch is called again.
  auto touch = [&](LONG item) -> Touched& {
    for (Touched& t : touched)
      if (t.item == item) return t;
    touched.push_back({item, false, false});
    return touched.back();
  };
  for (int range : {RULE_RANGE_FORCING, RULE_RANGE_LISTING}) {
    ForRange(run, range, [&](LONG i) {
      const ConstraintRule& rule = run.rules[i];
      for (int a = 0; a < rule.actionCount; ++a) {
        const LONG code = rule.actions[a].actionCode;
        if (code != CST_ACTION_DISABLE && code != CST_ACTION_STOP_ICON) continue;
        LONG item = GetRuleSubjectItem(run.items, run.printerSheet, i);
        if (item < 0 || !ControlOnDialog(run, run.items[item].controlId)) continue;
        // The item is recorded before the rule is judged, and for listing rules too. An item whose
        // rules no longer hold thus ends with both flags false, which enables it again and hides
        // its icon.
        Touched& t = touch(item);
        if (range != RULE_RANGE_FORCING) continue;
        LONG outcome = 0;
        if (EvaluateRuleConditions(run, i, ConditionsForIcons(rule), false, nullptr, &outcome) != EVAL_DONE ||
            !outcome || !SubjectIsChangedOption(run, rule))
          continue;
        if (code == CST_ACTION_DISABLE) t.disable = true;
        else t.icon = true;
      }
    });
  }
  for (const Touched& t : touched) {
    SettingItem& item = run.items[t.item];
    // Items that no disabling or stop-icon rule names are not in the list and keep the flag they
    // had.
    item.ruleDisabled = t.disable ? 1 : 0;
    if (StopIconRow* row = StopIconRowOf(run, item.stopIconId)) row->shown = t.icon ? 1 : 0;
  }
}

void EnableRuleItemControls(Run& run, LONG itemIndex, LONG state) {
  SettingItem* item = ItemAt(itemIndex);
  if (!item || !run.dialog) return;
  const BOOL enable = !item->ruleDisabled;
  auto set = [&](DWORD id) {
    HWND control = GetDlgItem(run.dialog, int(id));
    if (!control) return;
    // A disabled window that keeps the focus would swallow the keyboard, so the focus goes to the
    // dialog before the control is disabled.
    if (!enable && id == run.controlId && GetFocus() == control) SetFocus(run.dialog);
    EnableDlgItem(run.dialog, int(id), enable);
  };
  if (item->controlKind == ITEM_KIND_RADIO) {
    // For a radio item the state must either be one of the special paper or marker states or name
    // an option that has a button in the item table; otherwise its own control is left alone.
    // Companion controls follow in both cases.
    const bool special = (state >= STATE_LARGE_PAPER && state <= STATE_DEFAULT_PAPER) ||
                         (state >= LONG(VALUE_NOT_COMPARABLE) && state <= LONG(STATE_NOT_FOUND));
    bool touch = special;
    if (!touch) {
      OptionRecord* row = OptionAt(item->optionList, state);
      if (row && row->keyword[0]) {
        WCHAR option[ITEM_TEXT_UNITS] = {};
        MultiByteToWideChar(CP_ACP, 0, row->keyword, -1, option, ITEM_TEXT_UNITS);
        option[ITEM_TEXT_UNITS - 1] = 0;
        touch = FindItemByKeyword(run.items, item->keyword, option, run.desc) >= 0;
      }
    }
    if (touch) set(item->controlId);
  } else if (LONG(item->controlId) > 0) {
    set(item->controlId);
  }
  for (DWORD id : item->companionIds) {
    // The first zero ends the companion list.
    if (!id) break;
    set(id);
  }
}

// Carries out a rule's actions in order and leaves applied, outcome and firstItem for
// ApplyHintRule. An evaluation that does not finish returns false at once: later actions are not
// run, and applied is not set by it.
bool RunRuleActions(Run& run, LONG i, LONG item, LONG state, bool* applied, LONG* outcome, LONG* firstItem) {
  const ConstraintRule& rule = run.rules[i];
  for (int a = 0; a < rule.actionCount; ++a) {
    switch (rule.actions[a].actionCode) {
      case CST_ACTION_DISABLE:
        EnableRuleItemControls(run, item, state);
        break;
      case CST_ACTION_EVALUATE:
        if (EvaluateRuleConditions(run, i, rule.conditionCount, false, firstItem, outcome) != EVAL_DONE) return false;
        *applied = true;
        break;
      default:
        break;
    }
  }
  return true;
}

// ---- hints ---------------------------------------------------------------------------------------
void ResetDialogHintLists() {
  // Empties the message lists of all dialogs, so reasons from an earlier pass do not stay beside
  // those that ApplyHintRule adds. A dialog id of 0 ends the table.
  for (HintRow* row = DialogHintTable; row->dialogId; ++row) {
    row->paneState = 0;
    row->messageCount = 0;
  }
}

void ApplyHintRule(Run& run, LONG i, LONG firstItem, LONG outcome, bool applied) {
  SettingItem* item = ItemAt(firstItem);
  if (!applied || !outcome || !item) return;
  const ConstraintRule& rule = run.rules[i];
  std::vector<DWORD> slots;
  // The argument of each action is taken as a message slot, whatever the action's code.
  for (int a = 0; a < rule.actionCount; ++a) slots.push_back(DWORD(rule.actions[a].actionArg));
  for (DWORD dialogId : item->dialogIds) {
    if (!dialogId) break;
    AddDialogHintReasons(dialogId, slots.data(), int(slots.size()));
  }
}

// ---- stop-icon reasons and option tips ------------------------------------------------------------
void RunDeviceItemRules(Run& run) {
  // Two items can share one stop icon, so the same message is remembered per icon and would
  // otherwise appear twice in its reason.
  std::vector<std::pair<DWORD, LONG>> added;  // (icon, message) once per run
  for (int range : {RULE_RANGE_FORCING, RULE_RANGE_MARKING, RULE_RANGE_LISTING}) {
    ForRange(run, range, [&](LONG i) {
      const ConstraintRule& rule = run.rules[i];
      for (int a = 0; a < rule.actionCount; ++a) {
        if (rule.actions[a].actionCode != CST_ACTION_STOP_ICON) continue;
        const LONG message = rule.actions[a].actionArg;
        LONG itemIndex = GetRuleSubjectItem(run.items, run.printerSheet, i);
        if (itemIndex < 0 || !ControlOnDialog(run, run.items[itemIndex].controlId)) continue;
        // Rules of the listing range add neither a reason nor a tip.
        if (range == RULE_RANGE_LISTING) continue;
        const LONG n = range == RULE_RANGE_FORCING ? ConditionsForIcons(rule) : rule.conditionCount;
        LONG outcome = 0;
        if (EvaluateRuleConditions(run, i, n, false, nullptr, &outcome) != EVAL_DONE || !outcome) continue;
        SettingItem& item = run.items[itemIndex];
        if (range == RULE_RANGE_FORCING) {
          StopIconRow* row = StopIconRowOf(run, item.stopIconId);
          // The icon was switched on or off by ComputeDisabledItems; a hidden one collects no
          // reasons.
          if (!row || !row->shown) continue;
          if (std::find(added.begin(), added.end(), std::make_pair(row->iconId, message)) != added.end()) continue;
          added.emplace_back(row->iconId, message);
          std::u16string line;
          // Bit 0 records that the heading is already in the reason. With messages 4 and 6 the
          // first line is the heading joined to message 4 and the second is message 6 alone.
          // ComputeDisabledItems clears the bit together with the text.
          if (!(row->flags & 1)) {
            line = PoolText(MessagePool::ToolChipStr, 1);
            row->flags |= 1;
          }
          line += PoolText(MessagePool::ToolChipStr, DWORD(message));
          AddStopReason(*row, line);
        } else {
          char subjectValue[CST_TEXT_UNITS + 1] = {};
          // The rule holds its subject value as wide text while option keywords are narrow, so it
          // is converted once before the walk through the list.
          WideCharToMultiByte(CP_ACP, 0, rule.subject.value, CST_TEXT_UNITS, subjectValue, CST_TEXT_UNITS, nullptr,
                              nullptr);
          for (OptionRecord* row = item.optionList; row && row->keyword[0]; row = OptionAt(row, 1)) {
            char keyword[OPTION_KEYWORD_SIZE + 1] = {};
            std::memcpy(keyword, row->keyword, OPTION_KEYWORD_SIZE);
            // The tip goes to an option that already carries a mark, so the marks must be in place
            // before this function runs.
            if (!row->iconShown || lstrcmpiA(keyword, subjectValue) != 0) continue;
            LPCWSTR old = OptionTip_Find(item.controlId, row->id);
            std::u16string tip = old ? old : u"";
            // A further reason is added below the tip the option already has, and the whole is cut
            // at OPTION_TIP_UNITS.
            AppendLine(tip, PoolText(MessagePool::ToolChipStr, DWORD(message)), OPTION_TIP_UNITS);
            if (LPWSTR text = OptionTip_Add(item.controlId, row->id, DWORD(tip.size())))
              std::memcpy(text, tip.c_str(), tip.size() * sizeof(WCHAR));
          }
        }
      }
    });
  }
  // The icons decided in code come after those of the rules and before the refresh, so that the
  // dialog is drawn once from the finished table.
  ComputeHandWrittenStopIcons(run);
  if (run.dialog) RefreshStopIcons(run.dialog, run.state->stopIcons.data());
}

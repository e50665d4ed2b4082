// The checks written into the engine beside the rules: a marked selection,
// the layout warnings, the finishing changes and the other forced changes.
#include <algorithm>
#include <cstring>

#include "dialog_ids.h"
#include "sheetui/cengine/engine_internal.h"
#include "layout/layout.h"
#include "uikit/mdlib/model_library.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/oemdev_model.h"
#include "model/paper_ranges.h"
#include "records/devoption.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"

bool EmfSpoolOn(const Run& run) {
  return run.desc && run.desc->EMFSpool && run.sheet.devOption && run.sheet.devOption->EMFSpool;
}

namespace {


// "headed": the pool's text 1 heads an empty text.
void ComposeHeaded(Run& run, std::u16string& text, MessagePool pool, DWORD number) {
  if (text.empty()) AppendLine(text, PoolText(pool, 1), CST_TEXT_CAPACITY);
  AppendLine(text, PoolText(pool, number), CST_TEXT_CAPACITY);
  (void)run;
}

// "trimmed": as headed, with the heading's last two characters cut.
void ComposeTrimmed(std::u16string& text, MessagePool pool, DWORD number) {
  if (text.empty()) {
    AppendLine(text, PoolText(pool, 1), CST_TEXT_CAPACITY);
    text.resize(text.size() >= 2 ? text.size() - 2 : 0);
  }
  std::u16string line = PoolText(pool, number);
  if (!line.empty()) AppendLine(text, line, CST_TEXT_CAPACITY);
}

void AddChange(Run& run, std::vector<ChangeRecord>& changes, LONG controlId, LONG value) {
  LONG item = FindItemByControl(run.items, DWORD(controlId));
  SettingItem* it = ItemAt(item);
  if (!it || !it->boundField) return;
  changes.push_back(ChangeRecord{controlId, it->boundField, it->valueType, value, item});
}

bool IsLargeUserPaperSelected(Run& run) {
  const OEMDEV* d = run.sheet.oemdev;
  if (!d) return false;
  if (d->nPaperSize == 256)
    return ClassifyCustomPaperSize(run.desc, d->sizInUserDefPaperMM.cx, d->sizInUserDefPaperMM.cy) == CUSTOM_PAPER_LARGE;
  if (d->nPaperSize & 0x1000)
    return UserPaperClassOf(run, GetSpecialItemIndexes().paperSize, d->nPaperSize) == CUSTOM_PAPER_LARGE;
  return false;
}

// The conditions of a marking rule, where a condition that cannot be
// evaluated counts as not holding.
bool MarkingRuleHolds(Run& run, LONG i) {
  const ConstraintRule& rule = run.rules[i];
  const bool relaxed = run.installableOption < 0 && run.sheet.userPaperListsBuilt && IsUserPaperRule(i);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<BYTE> results(rule.conditionCount, 0);
    for (LONG j = 0; j < rule.conditionCount; ++j) {
      const ConstraintCondition& c = rule.conditions[j];
      LONG item = GetConditionItem(i, j);
      SettingItem* it = ItemAt(item);
      if (!it) continue;
      LONG state = GetOptionState(run, c.value, item);
      if (state == LONG(STATE_NOT_FOUND)) continue;
      if (IsUserPaperState(state)) {
        bool custom = false;
        bool match = UserPaperClassMatches(run, c.keyword, state, &custom);
        results[size_t(j)] = (relaxed && pass == 0 && custom) ? 0 : match;
        continue;
      }
      LONG value = GetComparableValue(run, item, state);
      if (value == LONG(VALUE_NO_LIST) || !it->boundField) continue;
      results[size_t(j)] = CompareValues(c.compareOp, ReadItemValue(it), value);
    }
    if (RunRuleProgram(rule, results)) return true;
    if (!relaxed) break;
  }
  return false;
}

// The finishing groups at the end of a Staple or HolePunch row: one per
// effective binding edge 15, 16 and 17.
struct FinishingGroup {
  DWORD flag;            // the position clashes with that binding edge
  DWORD bindingMessage;  // "CstMessageStr" text refusing it
  DWORD replacement;     // the option id that takes its place
  DWORD changeMessage;   // "ChgMessageStr" text announcing the replacement
};
#define FINISHING_GROUPS_BYTES 48

const FinishingGroup* GroupOf(OptionRecord* list, LONG id, int code) {
  if (code < 15 || code > 17) return nullptr;
  for (OptionRecord* row = list; row && row->keyword[0]; row = OptionAt(row, 1)) {
    if (row->id != id || row->rowSize < sizeof(OptionRecord) + FINISHING_GROUPS_BYTES) continue;
    auto* groups = reinterpret_cast<const FinishingGroup*>(reinterpret_cast<const BYTE*>(row) + row->rowSize -
                                                             FINISHING_GROUPS_BYTES);
    return groups + (code - 15);
  }
  return nullptr;
}

int BindingCode(Run& run) {
  const OEMDEV* d = run.sheet.oemdev;
  return layout::EffectiveBinding(run.desc, d->nOrientation, *d);
}

// The refusal of a finishing position that clashes with the binding edge,
// or of a shared overlay that cannot be made.
bool AppendFinishingBindingMessage(Run& run, std::u16string& text) {
  const OEMDEV* d = run.sheet.oemdev;
  DWORD number = 0;
  if (run.controlId == ctl::kStapleMode || run.controlId == ctl::kPunchMode) {
    const bool staple = run.controlId == ctl::kStapleMode;
    const FinishingGroup* group = GroupOf(staple ? run.desc->StapleList : run.desc->HolePunchList,
                                          staple ? d->nStapleMode : d->nPunchNum, BindingCode(run));
    number = group ? group->bindingMessage : 0;
  } else if (run.controlId == ctl::kOverlayModeList && d->nOverlay_Switch_op == 4) {
    number = run.sheet.devOption && run.sheet.devOption->OverlayShared ? 149 : 148;
  }
  if (!number) return false;
  if (text.empty()) AppendLine(text, PoolText(MessagePool::CstMessageStr, number == 149 ? 2 : 1), CST_TEXT_CAPACITY);
  AppendLine(text, PoolText(MessagePool::CstMessageStr, number), CST_TEXT_CAPACITY);
  return true;
}

}  // namespace

bool CheckMarkedSelection(Run& run) {
  if (run.controlId == 1539) return false;
  LONG changed = GetChangedItem(run);
  if (changed == LONG(STATE_NOT_FOUND)) return false;
  bool found = false;
  std::vector<LONG> added;
  const RuleGroupRange& r = run.ranges[RULE_RANGE_MARKING];
  for (LONG i = r.first; i < r.first + r.count && i < run.ruleCount; ++i) {
    const ConstraintRule& rule = run.rules[i];
    if (GetRuleSubjectItem(run.items, run.printerSheet, i) != changed) continue;
    for (int a = 0; a < rule.actionCount; ++a) {
      if (rule.actions[a].actionCode != CST_ACTION_MARK_WARN || !MarkingRuleHolds(run, i)) continue;
      found = true;
      const LONG message = rule.actions[a].actionArg;
      if (std::find(added.begin(), added.end(), message) != added.end()) continue;
      SettingItem& item = run.items[changed];
      LONG state = GetOptionState(run, rule.target.value, changed);
      bool selected;
      if (IsUserPaperState(state)) {
        selected = UserPaperClassMatches(run, item.keyword, state, nullptr);
      } else {
        LONG target = GetComparableValue(run, changed, state);
        LONG current = ReadItemValue(&item);
        selected = target == current || (IsCustomOrFormPaper(target) && IsCustomOrFormPaper(current));
      }
      if (!selected) continue;
      std::u16string line = added.empty() ? PoolText(MessagePool::CstMessageStr, 1) : std::u16string();
      line += PoolText(MessagePool::CstMessageStr, DWORD(message));
      AppendLine(run.conflictText, line, CST_TEXT_CAPACITY);
      added.push_back(message);
    }
  }
  return found;
}

bool CheckLayoutWarnings(Run& run, bool compose) {
  const OEMDEV* d = run.sheet.oemdev;
  if (!run.desc) return false;
  bool warned = false;
  std::u16string& text = run.conflictText;
  auto warn = [&](DWORD number) {
    if (!compose) return;
    ComposeHeaded(run, text, MessagePool::CstMessageStr, number);
    warned = true;
  };
  auto markNup = [&](bool booklet) {
    if (booklet) SetOptionMark(run, "DoubleSides", "Booklet", true);
    for (const char* nup : {"2x2", "3x3", "4x4"}) SetOptionMark(run, "Nup_op", nup, true);
  };
  const bool core = run.sheet.isCoreSheet;
  const WORD control = run.controlId;
  // The shared overlay folder's state is not known here; the check stands
  // on the model's switch and the device setting.
  if (compose && d &&
      (((control == ctl::kStapleMode || control == ctl::kPunchMode) && !run.desc->BindingEdge) ||
       (control == ctl::kOverlayModeList && !(run.sheet.devOption && run.sheet.devOption->OverlayShared))) &&
      AppendFinishingBindingMessage(run, text))
    warned = true;
  // A raw-only printer, or a plug-in sheet whose host spools raw, can print
  // neither posters nor booklets.
  if (d && !core && (run.facts.isRawOnly || run.sheet.hostSpoolsRaw)) {
    if ((control == ctl::kNupList && oemval::IsPoster(*d)) ||
        (control == ctl::kDoubleSidesList && oemval::IsDriverBooklet(run.desc, *d)))
      warn(run.facts.isRawOnly ? 71 : 70);
    markNup(oemval::DriverMakesBooklets(run.desc));
  } else if (d && !d->bScaleAuto) {
    if (!core && control == ctl::kDoubleSidesList && oemval::IsDriverBooklet(run.desc, *d)) warn(72);
    if (!core && oemval::DriverMakesBooklets(run.desc)) SetOptionMark(run, "DoubleSides", "Booklet", true);
  }
  if (d && !d->bScaleAuto) {
    if (control == ctl::kNupList && oemval::IsPoster(*d) && run.desc->Poster) warn(72);
    markNup(false);
  }
  if (d && run.desc->Overlay_DlgType == 2 && core && run.host32 && run.facts.isConnection) {
    const bool emf = EmfSpoolOn(run);
    const LONG op = d->nOverlay_Switch_op;
    if (!run.facts.isVistaOrLater && emf) {
      SetOptionMark(run, "Overlay_Switch", "Ovl_Host_Create", true);
      if (control == ctl::kOverlayModeList && (op == 1 || op == 4)) warn(141);
    }
    if (emf) {
      SetOptionMark(run, "Overlay_Switch", "Ovl_Host_Print", true);
      if (control == ctl::kOverlayModeList && op == 2) warn(141);
    }
    if (run.facts.isVistaOrLater && d->bWmk) {
      SetOptionMark(run, "Overlay_Switch", "Ovl_Host_Print", true);
      if (control == ctl::kOverlayModeList && op == 2) warn(142);
    }
    if (run.facts.isVistaOrLater && d->CoverPrinter.bSeparator) {
      SetOptionMark(run, "Overlay_Switch", "Ovl_Host_Print", true);
      if (control == ctl::kOverlayModeList && op == 2) warn(144);
    }
  }
  if (d && core && !run.facts.isVistaOrLater && run.facts.isConnection && EmfSpoolOn(run) && run.host32 &&
      run.desc->CopyProtect == oemval::kCopyProtectType2 && d->bCopyProtect) {
    SetOptionMark(run, "CopyProtect_op", "CP_PasswordCopy", true);
    if (control == ctl::kCSTypeList && d->nCSE_CopyProtectOp == oemval::kCopyProtectOpPasswordCopy) warn(141);
  }
  if (d && run.desc->SoftOverlay_DlgType == 2 && d->bEnable2p && control == ctl::kOvlInfoPages && d->nOverlay != 2)
    warn(145);
  if (d && run.desc->UseLargeCustomPaper) {
    const bool large = IsLargeUserPaperSelected(run);
    SetOptionMark(run, "OutPaperSize", "UsePaperSize", large);
    SetOptionMark(run, "OutPaperSize", "PaperSizeTwice", large);
    if (large && control == ctl::kOutPaperSize && (d->nOutPaperSize == 357 || d->nOutPaperSize == 358) && compose) {
      AppendLine(text, PoolText(MessagePool::CstMessageStr, 2), CST_TEXT_CAPACITY);
      AppendLine(text, PoolText(MessagePool::CstMessageStr, 146), CST_TEXT_CAPACITY);
      warned = true;
    }
  }
  if (d && run.desc->CopyProtect == oemval::kCopyProtectDriver && control == ctl::kCPColorList && (d->nColorMode == oemval::kColorModeGrey || d->nColorMode == oemval::kColorModeTwoColor) &&
      d->nCPE_CP_Color != 1 && compose) {
    AppendLine(text, PoolText(MessagePool::CstMessageStr, 1), CST_TEXT_CAPACITY);
    AppendLine(text, PoolText(MessagePool::CstMessageStr, 147), CST_TEXT_CAPACITY);
    warned = true;
  }
  return warned;
}

bool IsFinishingRelatedControl(Run& run, WORD controlId) {
  static const WORD kWithoutFourBind[] = {ctl::kPaperSize,        ctl::kPortrait,     ctl::kLandscape,
                                          ctl::kNupList,          ctl::kOutPaperSize, ctl::kBindingEdgeList,
                                          ctl::kConsolidateCheck, ctl::kNupCheck};
  static const WORD kAlways[] = {ctl::kPaperSize,
                                 ctl::kColorModeColor,
                                 ctl::kColorModeGray,
                                 ctl::kDeviceOptionList,
                                 ctl::kOptionValueCombo,
                                 ctl::kOutputMethod,
                                 ctl::kSeparator,
                                 ctl::kCopyProtectCheck,
                                 ctl::kWatermarkCheck,
                                 ctl::kZoomAuto,
                                 ctl::kZoomManual,
                                 ctl::kAdhesiveBinding,
                                 ctl::kDoubleSidesList,
                                 1610,
                                 ctl::kNupCheck,
                                 ctl::kSelectColor,
                                 ctl::kVerifyAuthentic,
                                 ctl::kPopupAuthenticDlg,
                                 ctl::kEmfSpool,
                                 2583,
                                 2585,
                                 ctl::kOvlInfoEnable2p};
  if (!controlId) return false;
  if (!(run.desc && run.desc->BindingEdge) &&
      std::find(std::begin(kWithoutFourBind), std::end(kWithoutFourBind), controlId) != std::end(kWithoutFourBind))
    return true;
  return std::find(std::begin(kAlways), std::end(kAlways), controlId) != std::end(kAlways);
}

bool CheckFinishingChanges(Run& run, std::vector<ChangeRecord>& changes) {
  OEMDEV* d = run.sheet.oemdev;
  if (!d || !run.desc) return false;
  std::u16string& text = run.changeText;
  const WORD control = run.controlId;
  const bool core = run.sheet.isCoreSheet;
  const DevOption* dev = run.sheet.devOption;
  const size_t textBefore = text.size();
  std::vector<ChangeRecord> staplePunch;
  auto trimmed = [&](DWORD n) { ComposeTrimmed(text, MessagePool::ChgMessageStr, n); };
  auto plain = [&](DWORD heading, DWORD n) {
    if (heading) AppendLine(text, PoolText(MessagePool::ChgMessageStr, heading), CST_TEXT_CAPACITY);
    AppendLine(text, PoolText(MessagePool::ChgMessageStr, n), CST_TEXT_CAPACITY);
  };
  bool found = false;
  // Staple and punch positions that clash with the binding edge in effect
  // are replaced, announced when stapling (punching) is on.
  if (control == ctl::kBindingEdgeList || d->nBinding == oemval::kBindAuto) {
    const int code = BindingCode(run);
    const ModelLibraryEntries& lib = DDProc_Entries();
    void* page = const_cast<void*>(run.sheet.key);
    const LONG before = run.sheet.paperSizeBefore, outBefore = run.sheet.outPaperSizeBefore;
    const bool quietCase = PaperSizeTwiceListed() &&
                           (control == ctl::kConsolidateCheck || control == ctl::kAdhesiveBinding ||
                            control == ctl::kDoubleSidesList || d->bLayout || d->bMusenToji || d->nDuplex == oemval::kDuplexBookletNoReduction);
    SettingItem* staple = ItemAt(FindItemByControl(run.items, ctl::kStapleMode));
    if (staple && staple->boundField && staple->pendingValue == NO_PENDING_VALUE && lib.DDProc_Chk_AvailableStaple &&
        lib.DDProc_Chk_AvailableStaple(page, control, before, outBefore)) {
      const FinishingGroup* group = GroupOf(run.desc->StapleList, d->nStapleMode, code);
      if (group && group->flag) {
        staplePunch.push_back(ChangeRecord{ctl::kStapleMode, staple->boundField, staple->valueType,
                                           LONG(group->replacement), FindItemByControl(run.items, ctl::kStapleMode)});
        const bool quiet = quietCase && lib.DDProc_Chk_ChangeMessage_Staple &&
                           !lib.DDProc_Chk_ChangeMessage_Staple(page, control, before, outBefore,
                                                                  run.state->paperPopup.selectedTrayRow);
        if (d->bStaple && !quiet) ComposeHeaded(run, text, MessagePool::ChgMessageStr, group->changeMessage);
      }
    }
    SettingItem* punch = ItemAt(FindItemByControl(run.items, ctl::kPunchMode));
    if (punch && punch->boundField && punch->pendingValue == NO_PENDING_VALUE && lib.DDProc_Chk_AvailablePunch &&
        lib.DDProc_Chk_AvailablePunch(page, code, before, outBefore, control, run.optionTable)) {
      const FinishingGroup* group = GroupOf(run.desc->HolePunchList, d->nPunchNum, code);
      if (group && group->flag) {
        staplePunch.push_back(ChangeRecord{ctl::kPunchMode, punch->boundField, punch->valueType,
                                           LONG(group->replacement), FindItemByControl(run.items, ctl::kPunchMode)});
        const bool quiet = quietCase && lib.DDProc_Chk_ChangeMessage_Punch &&
                           !lib.DDProc_Chk_ChangeMessage_Punch(page, control, before, outBefore);
        if (d->bPunch && !quiet) ComposeHeaded(run, text, MessagePool::ChgMessageStr, group->changeMessage);
      }
    }
  }
  if (control == ctl::kEmfSpool && core && !run.facts.isVistaOrLater && run.facts.isConnection && EmfSpoolOn(run) &&
      oemval::IsPasswordCopy(run.desc->CopyProtect, *d)) {
    trimmed(168);
    found = true;
  }
  if (control == ctl::kCopyProtectCheck && core && run.desc->CopyProtect == oemval::kCopyProtectDriver &&
      run.desc->CopyProtectDriverDlg == 1 && run.desc->CopyProtect_DlgType == 1 && d->bTonerSave && d->bCopyProtect) {
    trimmed(174);
    AddChange(run, changes, ctl::kTonerSave, 0);
    found = true;
  }
  if (core && run.facts.isConnection && !run.facts.isVistaOrLater && dev && dev->EMFSpool && text.empty()) {
    const bool fixedMode = run.desc->FixSecurePrintMode != 0 && dev->FixSecurePrint;
    const bool enabledMode2 = run.desc->FixSecurePrintMode == 2 &&
                              IsDevOptionSet(dev, run.optionTable, "OpFixSecurePrint", "EnaOpFixSecurePrint");
    if ((control == 2583 && fixedMode) || enabledMode2) trimmed(149);
  }
  if (control == ctl::kEmfSpool && core && dev && EmfSpoolOn(run)) {
    if (run.desc->VerifyAuthentic && dev->VerifyAuthentic) {
      trimmed(157);
      AddChange(run, changes, ctl::kVerifyAuthentic, 0);
      found = true;
    }
    if (dev->PopupAuthenticDlg) {
      trimmed(158);
      AddChange(run, changes, ctl::kPopupAuthenticDlg, 0);
      found = true;
    }
  }
  if (control == ctl::kEmfSpool && EmfSpoolOn(run) && run.desc->ChkBlankRatio) {
    trimmed(166);
    found = true;
  }
  if ((control == ctl::kZoomManual || control == ctl::kZoomAuto) && oemval::IsPoster(*d) && run.desc->Poster && !d->bScaleAuto) {
    trimmed(73);
    AddChange(run, changes, ctl::kNupCheck, 0);
    found = true;
  }
  if (control == ctl::kNupCheck && oemval::IsPoster(*d) && run.desc->Poster && !d->bScaleAuto) {
    trimmed(74);
    AddChange(run, changes, ctl::kNupList, 1);
    found = true;
  }
  if (run.desc->SoftOverlay_DlgType == 2 && control == ctl::kOvlInfoEnable2p && d->bEnable2p && d->nOverlay != 2) {
    trimmed(165);
    AddChange(run, changes, ctl::kOvlInfoPages, 2);
    found = true;
  }
  if (control == ctl::kPaperSize && run.desc->UseLargeCustomPaper && IsLargeUserPaperSelected(run) &&
      (d->nOutPaperSize == 357 || d->nOutPaperSize == 358)) {
    plain(d->nOutPaperSize == 357 ? 170 : 171, 172);
    AddChange(run, changes, ctl::kOutPaperSize, DEFAULT_PAPER_ID);
    found = true;
  }
  if ((control == ctl::kColorModeColor || control == ctl::kColorModeGray || control == ctl::kSelectColor) &&
      run.desc->CopyProtect == oemval::kCopyProtectDriver && (d->nColorMode == oemval::kColorModeGrey || d->nColorMode == oemval::kColorModeTwoColor) && d->nCPE_CP_Color != 1) {
    plain(1, 173);
    AddChange(run, changes, ctl::kCPColorList, 1);
    found = true;
  }
  if (control == ctl::kDoubleSidesList && oemval::IsDriverBooklet(run.desc, *d) && d->bOverlay) {
    plain(1, 160);
    AddChange(run, changes, ctl::kOverlayCheck, 0);
    found = true;
  }
  (void)found;
  // The staple and punch replacements come first in the change list.
  changes.insert(changes.begin(), staplePunch.begin(), staplePunch.end());
  return text.size() != textBefore && run.displayConstMsg != 0;
}

void CheckOtherForcedChanges(Run& run, std::vector<ChangeRecord>& changes) {
  OEMDEV* d = run.sheet.oemdev;
  if (!d || !run.desc) return;
  const bool core = run.sheet.isCoreSheet;
  const bool vista = run.facts.isVistaOrLater, connection = run.facts.isConnection;
  const LONG op = d->nOverlay_Switch_op;
  const bool emf = EmfSpoolOn(run);
  if (run.desc->Overlay_DlgType == 2 && core && run.host32 && connection && op != 0) {
    if ((!vista && emf && (op == 1 || op == 4)) || (emf && op == 2) || (vista && d->bWmk && op == 2) ||
        (vista && d->CoverPrinter.bSeparator && op == 2))
      AddChange(run, changes, ctl::kOverlayModeList, 0);
  }
  if (core && connection && !vista && IsFixSecurePrint(run.desc, run.sheet.devOption, run.optionTable))
    AddChange(run, changes, ctl::kEmfSpool, 0);
  if (run.desc->UseLargeCustomPaper && IsLargeUserPaperSelected(run) &&
      (d->nOutPaperSize == 357 || d->nOutPaperSize == 358))
    AddChange(run, changes, ctl::kOutPaperSize, DEFAULT_PAPER_ID);
  if (run.desc->CopyProtect == oemval::kCopyProtectDriver &&
      (run.controlId == ctl::kColorModeColor || run.controlId == ctl::kColorModeGray ||
       run.controlId == ctl::kSelectColor) &&
      (d->nColorMode == oemval::kColorModeGrey || d->nColorMode == oemval::kColorModeTwoColor) && d->nCPE_CP_Color != 1)
    AddChange(run, changes, ctl::kCPColorList, 1);
}

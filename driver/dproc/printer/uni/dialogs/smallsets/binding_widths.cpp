// Perfect Binding and TAB image shift: two popups around a width in tenths
// of a millimetre that is taken while typed only when it is in range, and
// refused at OK with the range in whole millimetres.
#include <dialog_ids.h>

#include "dialogs/smallsets/small_sets.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/limits/model_limits.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"

namespace {

// Two popups are described by tables: each PopupDef names its handlers, and RunPopupProc calls
// them. Edits go straight into the working settings in c.oemdev, so a typed width is stored as
// soon as the field helper accepts it. The constraint rules run when a popup opens, after Default
// and after a list or check box choice. OK reads the width from the edit once more and keeps the
// dialog open if that fails. The width handlers are templates over a field function and an OEMDEV
// member, so one implementation serves both popups.
constexpr LONG kCaptionSlot = 1, kRangeSlot = 2, kSpineRangeSlot = 57, kTabRangeSlot = 55;

// The description is built anew on each call, so its limits are what the range functions return at
// that moment rather than values frozen at start-up.
TenthsField Spine() {
  return {ctl::kPBSpineEdit, ctl::kPBSpineSpin, ctl::kPBSpineRange, Range_PBSpinWidthMin(), Range_PBSpinWidthMax()};
}
TenthsField Tab() {
  return {ctl::kTabWidthEdit, ctl::kTabWidthSpin, ctl::kTabWidthRange, Range_TabImageShiftMin(),
          Range_TabImageShiftMax()};
}

// OK: a width out of range names the range in whole millimetres.
bool CommitWidth(const PopupCtx& c, const TenthsField& f, LONG slot, SHORT* field) {
  LONG value = 0;
  if (!TenthsField_Read(c.dialog, f, &value)) {
    // The limits are held in tenths, so the message divides them by ten: 10 and 600 are named as 1
    // and 60.
    PoolMessageBox(c.dialog, kCaptionSlot, kRangeSlot, slot, MB_OK | MB_ICONWARNING, f.minimum / 10, f.maximum / 10);
    // The focus goes back to the edit for a correction, and false keeps the dialog open; *field
    // still holds the last accepted width.
    SetDlgFocus(c.dialog, f.edit);
    return false;
  }
  *field = SHORT(value);
  return true;
}

// ---- Perfect Binding ------------------------------------------------------------------------------
constexpr WORD kBinding = tpl::kPerfectBinding;

void EnableSpine(const PopupCtx& c) {
  // The spine controls are live only for cover modes above 2: mode 3 enables all four, while 0, 1
  // and 2 grey them.
  const bool spine = c.oemdev->nCoverMode > 2;
  for (int id : {ctl::kPBSpineLabel, ctl::kPBSpineEdit, ctl::kPBSpineSpin, ctl::kPBSpineRange})
    EnableDlgItem(c.dialog, id, spine);
  // This comes after the loop so that it has the last word on the spine edit and spin, which may
  // just have been enabled.
  PopupKit_ReadOnly(c, {ctl::kPBCoverModeLabel, ctl::kPBCoverModeList, ctl::kPBCoverTrayLabel, ctl::kPBCoverTrayList,
                        ctl::kPBCoverDuplex, ctl::kPBCoverTrim, ctl::kPBSpineEdit, ctl::kPBSpineSpin,
                        ctl::kDefaultButton});
}

void ShowBinding(const PopupCtx& c) {
  // Only the controls are written here, never the settings, so this can run again after a refused
  // choice or after Default to bring the dialog back in line with c.oemdev.
  const OEMDEV& d = *c.oemdev;
  OptionCombo_SelectId(c.dialog, ctl::kPBCoverModeList, d.nCoverMode);
  OptionCombo_SelectId(c.dialog, ctl::kPBCoverTrayList, d.nCoverTray);
  PageKit_SetCheck(c.dialog, ctl::kPBCoverDuplex, d.bCoverDuplex != 0);
  PageKit_SetCheck(c.dialog, ctl::kPBCoverTrim, d.bCoverTrim != 0);
  TenthsField_Show(c.dialog, Spine(), d.nSpinWidth_mm);
}

BOOL BindingInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  PopupKit_MakeTooltip(dialog);
  // Everything below dereferences c.oemdev, so without settings the popup stops here with its
  // controls unfilled.
  if (!c.oemdev) return TRUE;
  // The rules run before anything is shown, so the controls start from values the rules have
  // already seen.
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  // Both lists need their rows before ShowBinding can select one by id.
  OptionCombo_Fill(dialog, ctl::kPBCoverModeList, FindOptionRows("PBCoverMode"));
  OptionCombo_Fill(dialog, ctl::kPBCoverTrayList, FindOptionRows("PBCoverTray"));
  TenthsField_Init(dialog, Spine(), c.oemdev->nSpinWidth_mm);
  ShowBinding(c);
  EnableSpine(c);
  PopupKit_Save(c);
  return TRUE;
}

void BindingChoice(const PopupCtx& c, int id, WORD) {
  OEMDEV& d = *c.oemdev;
  // The order of calls matters: Keep names the field before it is overwritten, Test runs once the
  // new value is in place, and only then do Refused and Changed have an answer.
  SettingChange change(c.oemdev, c.dialog, nullptr, id);
  switch (id) {
    case ctl::kPBCoverModeList:
    case ctl::kPBCoverTrayList: {
      const OptionRecord* row = OptionCombo_Selected(c.dialog, id);
      // With no row selected the setting stays as it was, and neither the rules nor the hints run.
      if (!row) return;
      BYTE& field = id == ctl::kPBCoverModeList ? d.nCoverMode : d.nCoverTray;
      change.Keep(id == ctl::kPBCoverModeList ? OEMDEV_FIELD(nCoverMode) : OEMDEV_FIELD(nCoverTray));
      // The row's id is stored, not its position in the list; ShowBinding selects by the same id.
      field = BYTE(OptionRowHead(row).id);
      break;
    }
    case ctl::kPBCoverDuplex:
      change.Keep(OEMDEV_FIELD(bCoverDuplex));
      d.bCoverDuplex = PageKit_Checked(c.dialog, id) ? 1 : 0;
      break;
    // The command table sends only the trim check box here. Another control routed to this handler
    // needs a case of its own, or it would overwrite bCoverTrim.
    default:
      change.Keep(OEMDEV_FIELD(bCoverTrim));
      d.bCoverTrim = PageKit_Checked(c.dialog, id) ? 1 : 0;
      break;
  }
  change.Test();
  // After a refusal the controls still show the user's pick, so all of them are set again from the
  // settings.
  if (change.Refused()) ShowBinding(c);
  DispHintControl(c.dialog, c.page, kBinding);
  // Only the two check boxes report to the popup's owner, and only for a real change. PSM_CHANGED
  // is the message by which a property sheet learns that a page has unsaved changes.
  if ((id == ctl::kPBCoverDuplex || id == ctl::kPBCoverTrim) && change.Changed())
    SendMessageW(GetWindow(c.dialog, GW_OWNER), PSM_CHANGED, reinterpret_cast<WPARAM>(c.dialog), 0);
  // The mode may just have crossed the limit: going from 2 to 3 has to open the spine controls.
  EnableSpine(c);
}

void BindingDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page);
  // Without default settings nothing is copied; only the focus has moved.
  if (!def) return;
  OEMDEV& d = *c.oemdev;
  // Just the five settings this popup edits are copied, so the rest of c.oemdev survives Default.
  d.nCoverMode = def->nCoverMode;
  d.nCoverTray = def->nCoverTray;
  d.bCoverDuplex = def->bCoverDuplex;
  d.bCoverTrim = def->bCoverTrim;
  d.nSpinWidth_mm = def->nSpinWidth_mm;
  ShowBinding(c);
  DoConstraints(0, c.dialog, nullptr, 0, -1, 0);
  DispHintControl(c.dialog, c.page, kBinding);
  EnableSpine(c);
}

// ---- TAB image shift ------------------------------------------------------------------------------
constexpr WORD kTab = tpl::kTabImageShift;

BOOL TabInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  StoreStopIconRectExp(dialog);
  if (!c.oemdev) return TRUE;
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  // The rules have run by now, so the field is set up with the width as they left it.
  TenthsField_Init(dialog, Tab(), c.oemdev->nTABWidth_mm);
  PopupKit_Save(c);
  PopupKit_ReadOnly(c, {ctl::kTabWidthEdit, ctl::kTabWidthSpin, ctl::kDefaultButton});
  return TRUE;
}

void TabDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  // If there are no defaults the width stays, but the field is still shown again below, which
  // replaces typed text that was never accepted.
  if (const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page)) c.oemdev->nTABWidth_mm = def->nTABWidth_mm;
  TenthsField_Show(c.dialog, Tab(), c.oemdev->nTABWidth_mm);
  DoConstraints(0, c.dialog, nullptr, 0, -1, 0);
  DispHintControl(c.dialog, c.page, kTab);
}

// What the two share: the width typed and spun, and OK.
template <TenthsField (*Field)(), SHORT OEMDEV::*Width>
void OnWidthTyped(const PopupCtx& c, int, WORD) {
  // The member is written only when the helper reports a value. While the text is incomplete or
  // out of range, the settings keep the last accepted width.
  LONG value = 0;
  if (TenthsField_OnUpdate(c, Field(), &value)) c.oemdev->*Width = SHORT(value);
}

template <TenthsField (*Field)()>
INT_PTR OnWidthSpun(const PopupCtx& c, const NMHDR* header) {
  // This is the popup's only notify handler, so it checks both the sender and the code and answers
  // FALSE to everything else.
  if (header->idFrom != UINT_PTR(Field().spin) || header->code != UDN_DELTAPOS) return FALSE;
  TenthsField_OnSpin(c, Field(), header);
  return TRUE;
}

template <TenthsField (*Field)(), SHORT OEMDEV::*Width, LONG kRangeText>
bool CommitWidthOk(const PopupCtx& c) {
  // The message slot is a template argument because an ok handler receives nothing but the
  // context; each popup gets an instance with its own slot built in.
  return CommitWidth(c, Field(), kRangeText, &(c.oemdev->*Width));
}

// The empty entry ends the table, so new rows belong above it.
const PopupCommand kBindingCommands[] = {
    {ctl::kPBSpineEdit, EN_UPDATE, OnWidthTyped<Spine, &OEMDEV::nSpinWidth_mm>},
    {ctl::kPBCoverModeList, CBN_SELENDOK, BindingChoice},
    {ctl::kPBCoverTrayList, CBN_SELENDOK, BindingChoice},
    {ctl::kPBCoverDuplex, BN_CLICKED, BindingChoice},
    {ctl::kPBCoverTrim, BN_CLICKED, BindingChoice},
    {},
};

const PopupDef kBindingDef{
    .dialogId = kBinding,
    .dispTable = "Dlg_PerfectBinding",
    .init = BindingInit,
    .commands = kBindingCommands,
    .defaults = BindingDefault,
    .ok = CommitWidthOk<Spine, &OEMDEV::nSpinWidth_mm, kSpineRangeSlot>,
    .notify = OnWidthSpun<Spine>,
};

const PopupCommand kTabCommands[] = {
    {ctl::kTabWidthEdit, EN_UPDATE, OnWidthTyped<Tab, &OEMDEV::nTABWidth_mm>},
    {},
};

const PopupDef kTabDef{
    .dialogId = kTab,
    .dispTable = "Dlg_TABImageShift",
    .helpContext = 12430,
    .helpButton = ctl::kHelpButton,
    .init = TabInit,
    .commands = kTabCommands,
    .defaults = TabDefault,
    .ok = CommitWidthOk<Tab, &OEMDEV::nTABWidth_mm, kTabRangeSlot>,
    .notify = OnWidthSpun<Tab>,
};

}  // namespace

INT_PTR Prc_PerfectBindingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kBindingDef, dialog, message, wParam, lParam);
}

INT_PTR Prc_TabImageShiftDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kTabDef, dialog, message, wParam, lParam);
}

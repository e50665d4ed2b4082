// ICM Setting: the image colour management method and intent of the job.
#include <dialog_ids.h>

#include "dialogs/colour/colour_dialogs.h"
#include "records/oemdev.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/popupkit/popup_def.h"
#include "stores/dispstr/dispstr.h"
#include "stores/optitems/opt_items.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_calls.h"

namespace {

// Shows the colour management method and the rendering intent of a job as two groups of radio
// buttons and writes the user's choice into the job's ColorICM record. Opening runs the
// constraints first and then marks the radios from the record. A click stores its value in the
// record at once, tests it against the constraints and marks the group again from what the record
// then holds. OK passes the stored values on to the sheet's option items. Three mapping functions
// at the end tie stored values to radio ids.
constexpr WORD kTemplate = tpl::kIcm;
constexpr ULONG_PTR kHelpContext = 6520;
constexpr BYTE kItemIcmMethod = 10, kItemIcmIntent = 11;  // DMPUB_ICMMETHOD, DMPUB_ICMINTENT

// The zero pair ends the table. The stop icon carries the help value that means no help.
const HelpIdPair HelpIdPairs[] = {
    {ctl::kIcmMethodGroup, kHelpContext},   {ctl::kIcmByHost, kHelpContext},
    {ctl::kIcmByPrinter, kHelpContext},     {ctl::kIcmByPrinterCalibration, kHelpContext},
    {ctl::kIcmIntentGroup, kHelpContext},   {ctl::kIcmIntentPictures, kHelpContext},
    {ctl::kIcmIntentGraphics, kHelpContext}, {ctl::kIcmIntentProof, kHelpContext},
    {ctl::kIcmIntentMatch, kHelpContext},   {ctl::kDefaultButton, kHelpContext},
    {ctl::kIcmStopIcon, 0xFFFFFFFF},        {0, 0},
};

const int kMethodRadios[] = {ctl::kIcmByHost, ctl::kIcmByPrinter, ctl::kIcmByPrinterCalibration};
const int kIntentRadios[] = {ctl::kIcmIntentPictures, ctl::kIcmIntentGraphics, ctl::kIcmIntentProof,
                             ctl::kIcmIntentMatch};

// Kept per open dialog, so that the click and default handlers can hand the hint window made at
// the start to later constraint runs.
struct IcmState {
  HWND hints = nullptr;
};

// Tests a range, so the three method ids must stay consecutive and the intent ids must stay
// outside them.
bool IsMethodRadio(int id) { return id >= ctl::kIcmByHost && id <= ctl::kIcmByPrinterCalibration; }

// A value no radio shows leaves its group as the template has it.
void ShowGroup(HWND dialog, const int* radios, size_t count, int checked) {
  if (!checked) return;
  // CheckDlgButton changes one button at a time, so the others are cleared here explicitly.
  for (size_t i = 0; i < count; ++i) CheckDlgButton(dialog, radios[i], radios[i] == checked ? BST_CHECKED : BST_UNCHECKED);
}

void ShowGroups(HWND dialog, const OEMDEV& d) {
  ShowGroup(dialog, kMethodRadios, std::size(kMethodRadios), IcmMethodRadio(d.ColorICM.nMethod));
  ShowGroup(dialog, kIntentRadios, std::size(kIntentRadios), IcmIntentRadio(d.ColorICM.nIntent));
}

HWND Hints(HWND dialog) {
  const IcmState* state = PopupKit_State<IcmState>(dialog);
  return state ? state->hints : nullptr;
}

BOOL OnInitDialog(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  // Saved before the constraint run, so that Cancel also takes back what the
  // run changed.
  PopupKit_Save(c);
  const HWND hints = CreateToolWnd(dialog);
  if (IcmState* state = PopupKit_State<IcmState>(dialog)) state->hints = hints;
  StoreStopIconRectExp(dialog);
  // The constraints may change the record, so they run before ShowGroups reads it.
  DoConstraints(0, dialog, hints, 0, -1, 0);
  DispHintControl(dialog, c.page, kTemplate);
  if (c.oemdev) ShowGroups(dialog, *c.oemdev);
  PopupKit_ReadOnly(c, {ctl::kIcmMethodGroup, ctl::kIcmByHost, ctl::kIcmByPrinter, ctl::kIcmByPrinterCalibration,
                        ctl::kIcmIntentGroup, ctl::kIcmIntentPictures, ctl::kIcmIntentGraphics, ctl::kIcmIntentProof,
                        ctl::kIcmIntentMatch, ctl::kDefaultButton});
  // From Windows Vista on the printer cannot take the colour management over.
  if (IsVistaOrLater())
    for (int id : {ctl::kIcmByPrinter, ctl::kIcmByPrinterCalibration}) EnableWindow(GetDlgItem(dialog, id), FALSE);
  return TRUE;
}

// The user's click is the only way a stored value that no radio shows (the
// method "none") is replaced.
void OnRadio(const PopupCtx& c, int id, WORD) {
  OEMDEV* d = c.oemdev;
  // A reference into the record itself: the write below changes the job's settings directly, not a
  // copy.
  BYTE& field = IsMethodRadio(id) ? d->ColorICM.nMethod : d->ColorICM.nIntent;
  SettingChange change(d, c.dialog, Hints(c.dialog), id);
  // Must come before the write, while the field still holds the old value.
  change.Keep(field);
  // A click can normalise a value: method 1 shows the host radio, and clicking that radio stores
  // 2.
  field = IcmRadioValue(id);
  change.Test();
  DispHintControl(c.dialog, c.page, kTemplate);
  // The mark is taken from the record and not from id, so it shows the value that stands after the
  // test.
  if (IsMethodRadio(id))
    ShowGroup(c.dialog, kMethodRadios, std::size(kMethodRadios), IcmMethodRadio(d->ColorICM.nMethod));
  else
    ShowGroup(c.dialog, kIntentRadios, std::size(kIntentRadios), IcmIntentRadio(d->ColorICM.nIntent));
}

bool OnOk(const PopupCtx& c) {
  // Each click stored its value already; a value no radio shows stays as it
  // was found.
  const OEMDEV* d = c.oemdev;
  // Option items count from 0 and stored values from 1, so method 3 selects item 2. The test keeps
  // out method 0, which would give -1.
  if (IcmMethodRadio(d->ColorICM.nMethod))
    Sheet_SetOptItemSel(c.page, kItemIcmMethod, LONG_PTR(d->ColorICM.nMethod) - 1);
  if (IcmIntentRadio(d->ColorICM.nIntent))
    Sheet_SetOptItemSel(c.page, kItemIcmIntent, LONG_PTR(d->ColorICM.nIntent) - 1);
  return true;
}

void OnDefault(const PopupCtx& c) {
  SetFocus(GetDlgItem(c.dialog, ctl::kDefaultButton));
  OEMDEV* d = c.oemdev;
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page);
  // Without defaults the record and the radios stay as they are.
  if (!defaults) return;
  d->ColorICM.nMethod = defaults->ColorICM.nMethod;
  d->ColorICM.nIntent = defaults->ColorICM.nIntent;
  // The defaults pass through the constraints too, and the radios are marked last, from the
  // result.
  DoConstraints(0, c.dialog, Hints(c.dialog), 0, -1, 0);
  DispHintControl(c.dialog, c.page, kTemplate);
  ShowGroups(c.dialog, *d);
}

void OnHelpButton(const PopupCtx& c, int, WORD) { ShowHelp(c.dialog, HELP_CONTEXT, kHelpContext); }

BOOL OnDrawItem(const PopupCtx& c, const DRAWITEMSTRUCT* item) {
  // FALSE tells the caller that the item was not drawn here.
  if (int(item->CtlID) != ctl::kIcmStopIcon) return FALSE;
  ReqDrawStopInfoIconExp(c.dialog, ctl::kIcmStopIcon, item);
  return TRUE;
}

const PopupCommand kCommands[] = {
    {ctl::kIcmByHost, BN_CLICKED, OnRadio},
    {ctl::kIcmByPrinter, BN_CLICKED, OnRadio},
    {ctl::kIcmByPrinterCalibration, BN_CLICKED, OnRadio},
    {ctl::kIcmIntentPictures, BN_CLICKED, OnRadio},
    {ctl::kIcmIntentGraphics, BN_CLICKED, OnRadio},
    {ctl::kIcmIntentProof, BN_CLICKED, OnRadio},
    {ctl::kIcmIntentMatch, BN_CLICKED, OnRadio},
    {ctl::kHelpButton, kAnyCode, OnHelpButton},
    {},
};

const PopupDef kDef{
    .dialogId = kTemplate,
    .dispTable = "Dlg_ICM",
    .helpPairs = HelpIdPairs,
    .windowId = false,
    .init = OnInitDialog,
    .commands = kCommands,
    .defaults = OnDefault,
    .ok = OnOk,
    .drawItem = OnDrawItem,
};

}  // namespace

// Values 1 and 2 share the host radio. The result 0 means that no radio shows the value, which
// ShowGroup and OnOk test for.
int IcmMethodRadio(BYTE method) {
  switch (method) {
    case 1:
    case 2: return ctl::kIcmByHost;
    case 3: return ctl::kIcmByPrinter;
    case 4: return ctl::kIcmByPrinterCalibration;
  }
  return 0;
}

// The values do not follow the order of the radios: 1 is graphics and 2 is pictures, although
// pictures stands first in kIntentRadios.
int IcmIntentRadio(BYTE intent) {
  switch (intent) {
    case 1: return ctl::kIcmIntentGraphics;
    case 2: return ctl::kIcmIntentPictures;
    case 3: return ctl::kIcmIntentProof;
    case 4: return ctl::kIcmIntentMatch;
  }
  return 0;
}

// The way back for both groups in one switch, which works because the radio ids differ although
// the values overlap. The host radio gives 2, so method 1 does not survive a round trip. An
// unknown id gives 0.
BYTE IcmRadioValue(int radio) {
  switch (radio) {
    case ctl::kIcmByHost: return 2;
    case ctl::kIcmByPrinter: return 3;
    case ctl::kIcmByPrinterCalibration: return 4;
    case ctl::kIcmIntentPictures: return 2;
    case ctl::kIcmIntentGraphics: return 1;
    case ctl::kIcmIntentProof: return 3;
    case ctl::kIcmIntentMatch: return 4;
  }
  return 0;
}

INT_PTR Prc_ICMSettingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

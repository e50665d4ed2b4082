// ICM Setting: the image colour management method and intent of the job.
#include <dialog_ids.h>

#include <cstring>

#include "dialogs/colour/colour_common.h"
#include "dialogs/colour/colour_dialogs.h"
#include "records/oemdev.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"
#include "stores/dispstr/dispstr.h"
#include "stores/optitems/opt_items.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_calls.h"

using colourdlg::Page;

namespace {

constexpr WORD kTemplate = tpl::kIcm;
constexpr ULONG_PTR kHelpContext = 6520;
constexpr BYTE kItemIcmMethod = 10, kItemIcmIntent = 11;  // DMPUB_ICMMETHOD, DMPUB_ICMINTENT

const HelpIdPair kHelpPairs[] = {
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

struct IcmState {
  HWND hints = nullptr;
};

bool IsMethodRadio(int id) { return id >= ctl::kIcmByHost && id <= ctl::kIcmByPrinterCalibration; }
bool IsIntentRadio(int id) { return id >= ctl::kIcmIntentPictures && id <= ctl::kIcmIntentMatch; }

// A value no radio shows leaves its group as the template has it.
void ShowGroup(HWND dialog, const int* radios, size_t count, int checked) {
  if (!checked) return;
  for (size_t i = 0; i < count; ++i) CheckDlgButton(dialog, radios[i], radios[i] == checked ? BST_CHECKED : BST_UNCHECKED);
}

void ShowGroups(HWND dialog, const OEMDEV& d) {
  ShowGroup(dialog, kMethodRadios, std::size(kMethodRadios), IcmMethodRadio(d.ColorICM.nMethod));
  ShowGroup(dialog, kIntentRadios, std::size(kIntentRadios), IcmIntentRadio(d.ColorICM.nIntent));
}

HWND Hints(HWND dialog) {
  auto it = colourdlg::States<IcmState>().find(dialog);
  return it == colourdlg::States<IcmState>().end() ? nullptr : it->second.hints;
}

void OnInitDialog(HWND dialog, LPARAM param) {
  SetWindowLongPtrW(dialog, DWLP_USER, param);
  PROPSHEETPAGEW* page = Page(dialog);
  OEMDEV* d = Sheet_GetOEMDEV(page);
  // Saved before the constraint run, so that Cancel also takes back what the
  // run changed.
  if (OEMDEV* saved = Sheet_GetSavedOEMDEV(page); saved && d) std::memcpy(saved, d, sizeof(OEMDEV));
  colourdlg::SetDialogTexts(dialog, "Dlg_ICMSetting");
  IcmState& state = colourdlg::States<IcmState>()[dialog];
  state.hints = CreateToolWnd(dialog);
  StoreStopIconRectExp(dialog);
  DoConstraints(0, dialog, state.hints, 0, -1, 0);
  DispHintControl(dialog, page, kTemplate);
  if (d) ShowGroups(dialog, *d);
  if (!Sheet_IsEditable(page))
    for (int id : {ctl::kIcmMethodGroup, ctl::kIcmByHost, ctl::kIcmByPrinter, ctl::kIcmByPrinterCalibration,
                   ctl::kIcmIntentGroup, ctl::kIcmIntentPictures, ctl::kIcmIntentGraphics, ctl::kIcmIntentProof,
                   ctl::kIcmIntentMatch, ctl::kDefaultButton})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  // From Windows Vista on the printer cannot take the colour management over.
  if (IsVistaOrLater())
    for (int id : {ctl::kIcmByPrinter, ctl::kIcmByPrinterCalibration}) EnableWindow(GetDlgItem(dialog, id), FALSE);
}

// The user's click is the only way a stored value that no radio shows (the
// method "none") is replaced.
void OnRadio(HWND dialog, int id) {
  PROPSHEETPAGEW* page = Page(dialog);
  OEMDEV* d = Sheet_GetOEMDEV(page);
  if (!d) return;
  BYTE& field = IsMethodRadio(id) ? d->ColorICM.nMethod : d->ColorICM.nIntent;
  const BYTE before = field;
  field = IcmRadioValue(id);
  const LONG result = DoConstraints(0, dialog, Hints(dialog), DWORD(id), -1, 0);
  if (result == CST_RESULT_NO || result == CST_RESULT_REFUSED) field = before;
  DispHintControl(dialog, page, kTemplate);
  if (IsMethodRadio(id))
    ShowGroup(dialog, kMethodRadios, std::size(kMethodRadios), IcmMethodRadio(d->ColorICM.nMethod));
  else
    ShowGroup(dialog, kIntentRadios, std::size(kIntentRadios), IcmIntentRadio(d->ColorICM.nIntent));
}

void OnOk(HWND dialog) {
  PROPSHEETPAGEW* page = Page(dialog);
  // Each click stored its value already; a value no radio shows stays as it
  // was found.
  if (const OEMDEV* d = Sheet_GetOEMDEV(page)) {
    if (IcmMethodRadio(d->ColorICM.nMethod))
      Sheet_SetOptItemSel(page, kItemIcmMethod, LONG_PTR(d->ColorICM.nMethod) - 1);
    if (IcmIntentRadio(d->ColorICM.nIntent)) Sheet_SetOptItemSel(page, kItemIcmIntent, LONG_PTR(d->ColorICM.nIntent) - 1);
  }
  EndDialog(dialog, IDOK);
}

void OnCancel(HWND dialog) {
  PROPSHEETPAGEW* page = Page(dialog);
  OEMDEV* d = Sheet_GetOEMDEV(page);
  const OEMDEV* saved = Sheet_GetSavedOEMDEV(page);
  if (d && saved) std::memcpy(d, saved, sizeof(OEMDEV));
  EndDialog(dialog, IDCANCEL);
}

void OnDefault(HWND dialog) {
  PROPSHEETPAGEW* page = Page(dialog);
  SetFocus(GetDlgItem(dialog, ctl::kDefaultButton));
  OEMDEV* d = Sheet_GetOEMDEV(page);
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(page);
  if (!d || !defaults) return;
  d->ColorICM.nMethod = defaults->ColorICM.nMethod;
  d->ColorICM.nIntent = defaults->ColorICM.nIntent;
  DoConstraints(0, dialog, Hints(dialog), 0, -1, 0);
  DispHintControl(dialog, page, kTemplate);
  ShowGroups(dialog, *d);
}

}  // namespace

int IcmMethodRadio(BYTE method) {
  switch (method) {
    case 1:
    case 2: return ctl::kIcmByHost;
    case 3: return ctl::kIcmByPrinter;
    case 4: return ctl::kIcmByPrinterCalibration;
  }
  return 0;
}

int IcmIntentRadio(BYTE intent) {
  switch (intent) {
    case 1: return ctl::kIcmIntentGraphics;
    case 2: return ctl::kIcmIntentPictures;
    case 3: return ctl::kIcmIntentProof;
    case 4: return ctl::kIcmIntentMatch;
  }
  return 0;
}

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
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(kTemplate, dialog, message, wParam, lParam, &handled);
  if (handled) return answer;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog, lParam);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (IsMethodRadio(id) || IsIntentRadio(id)) {
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        OnRadio(dialog, id);
        return TRUE;
      }
      switch (id) {
        case IDOK: OnOk(dialog); return TRUE;
        case IDCANCEL: OnCancel(dialog); return TRUE;
        case ctl::kDefaultButton: OnDefault(dialog); return TRUE;
        case ctl::kHelpButton: ShowHelp(dialog, HELP_CONTEXT, kHelpContext); return TRUE;
      }
      return FALSE;
    }
    case WM_HELP:
    case WM_CONTEXTMENU:
      ShowDialogContextHelp(message, wParam, lParam, kHelpPairs);
      return TRUE;
    case WM_DRAWITEM:
      if (int(wParam) != ctl::kIcmStopIcon) return FALSE;
      ReqDrawStopInfoIconExp(dialog, ctl::kIcmStopIcon, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_DESTROY:
      colourdlg::States<IcmState>().erase(dialog);
      return FALSE;
  }
  return FALSE;
}

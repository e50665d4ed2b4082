/*
 * Lets the user edit a start number and its digit style, held in one of two places in the settings
 * record. Init takes the settings copy and fills the controls from it. A valid typed number then
 * goes into the copy at once, while a click on a style radio only redraws the preview, and OK
 * stores the style. Handlers look the pair up anew through PairOf rather than keeping pointers,
 * and the command, default, OK and Cancel handlers do nothing on a placeholder sheet.
 */
#include "dialogs/sharenumber/share_number.h"

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>

#include <cstdio>

#include "records/sheet_context.h"
#include "dialogs/sharenumber/editor_popup.h"
#include "sheetui/stampedit/popup_edit.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/limits/model_limits.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr WORD kDialog = tpl::kShareNumber;
constexpr DWORD kHelp = 5940;
// The maximum is the largest number of eight digits, in step with the edit's limit of 8 characters
// and the eight-digit style.
constexpr LONG kMinimum = 1, kMaximum = 99999999;
constexpr LONG kTitle = 1, kRangeText = 2, kStartNumberRange = 544;
// Only this value picks the copy protect's fields; another mode, or a sheet without a work area,
// falls to the header/footer's.
constexpr BYTE kOwnerCopyProtect = 1;

// The pair the dialog edits.
struct Pair {
  DWORD* number;
  // Exactly one of the two style pointers is set, since the record keeps the styles in different
  // widths; digit() and setDigit() rely on it.
  BYTE* digit8;   // the header/footer's one-byte style
  LONG* digit32;  // the copy protect's four-byte style
  LONG digit() const { return digit8 ? *digit8 : *digit32; }
  void setDigit(LONG v) {
    if (digit8) *digit8 = BYTE(v);
    else *digit32 = v;
  }
};

bool CopyProtectOwns(HWND dialog) {
  const UIWorkArea* work = Sheet_GetWorkArea(PopupEdit_Page(dialog));
  return work && work->nNumberingEditMode == kOwnerCopyProtect;
}

// The pointers lead into `d` itself, so a Pair must not outlive the record it was made from.
Pair PairOf(HWND dialog, OEMDEV& d) {
  if (CopyProtectOwns(dialog)) return Pair{&d.dwStartNumber, nullptr, &d.bDigit};
  return Pair{&d.dwHFE_StartNumber, &d.bHFE_Digit, nullptr};
}

LONG StyleChecked(HWND dialog) { return IsDlgButtonChecked(dialog, ctl::kShareAsNeeded) == BST_CHECKED ? 1 : 0; }

void Preview(HWND dialog) {
  LONG value = 0;
  // While the edit holds no number in range, the preview falls back to the stored one: with 120
  // stored and 0 typed, it still shows 120.
  if (!PopupEdit_EditNumber(dialog, ctl::kShareNumberEdit, kMinimum, kMaximum, &value)) {
    OEMDEV* d = PopupEdit_Settings(dialog);
    if (!d) return;
    value = LONG(*PairOf(dialog, *d).number);
  }
  // The style is read from the radios, because the copy does not have a newly clicked one until
  // OK.
  SetDlgItemTextW(dialog, ctl::kShareNumberPreview, ShareNumberText(DWORD(value), StyleChecked(dialog)).c_str());
}

void Show(HWND dialog) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  const Pair p = PairOf(dialog, *d);
  SetDlgItemInt(dialog, ctl::kShareNumberEdit, UINT(*p.number), FALSE);
  // Any style other than 0 ticks "as needed". The closing Preview is needed because setting the
  // edit's text may already have run one with the old radio state.
  CheckRadioButton(dialog, ctl::kShareEightDigits, ctl::kShareAsNeeded,
                   p.digit() == 0 ? ctl::kShareEightDigits : ctl::kShareAsNeeded);
  Preview(dialog);
}

BOOL Init(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  // The copy must exist before Show, which reads the settings from it.
  EditorPopup_Open(c);
  if (const LocalizedTable* t = FindLocalizedTable("Dlg_DistributionNumEdit"))
    ReplaceDlgDispString(dialog, reinterpret_cast<const DispStringItem*>(t->rows));
  SendDlgItemMessageW(dialog, ctl::kShareNumberEdit, EM_LIMITTEXT, 8, 0);
  SendDlgItemMessageW(dialog, ctl::kShareNumberSpin, UDM_SETBASE, 10, 0);
  UpDown_SetRange32(dialog, ctl::kShareNumberSpin, kMaximum, kMinimum);
  Show(dialog);
  static const int kReadOnly[] = {ctl::kShareNumberEdit, ctl::kShareNumberSpin, ctl::kShareEightDigits,
                                  ctl::kShareAsNeeded, ctl::kDefaultButton, 0};
  PopupEdit_ApplyReadOnly(dialog, kReadOnly);
  return TRUE;
}

void Typed(HWND dialog) {
  PopupEdit_CutToDigits(dialog, ctl::kShareNumberEdit);
  LONG value = 0;
  OEMDEV* d = PopupEdit_Settings(dialog);
  // A number out of range leaves the last good one in the copy.
  if (d && PopupEdit_EditNumber(dialog, ctl::kShareNumberEdit, kMinimum, kMaximum, &value))
    *PairOf(dialog, *d).number = DWORD(value);
  Preview(dialog);
}

bool Ok(HWND dialog) {
  LONG value = 0;
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!PopupEdit_EditNumber(dialog, ctl::kShareNumberEdit, kMinimum, kMaximum, &value)) {
    // The message names the range the edit takes, which is what the check
    // enforces; the model's own range may say otherwise.
    PoolMessageBox(dialog, kTitle, kRangeText, kStartNumberRange, MB_OK | MB_ICONWARNING, kMinimum, kMaximum);
    if (HWND edit = GetDlgItem(dialog, ctl::kShareNumberEdit)) SetFocus(edit);
    return false;
  }
  // Without a settings copy there is nothing to write, yet OK still succeeds.
  if (d) {
    Pair p = PairOf(dialog, *d);
    *p.number = DWORD(value);
    p.setDigit(StyleChecked(dialog));
  }
  return true;
}

void Default(HWND dialog) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(PopupEdit_Page(dialog));
  if (!d || !defaults) return;
  // PairOf needs a record it may point into for writing, so the constant defaults are copied
  // first. Both pairs follow the same owner, so only that owner's number and style are reset.
  OEMDEV copy = *defaults;
  Pair to = PairOf(dialog, *d), from = PairOf(dialog, copy);
  *to.number = *from.number;
  to.setDigit(from.digit());
  Show(dialog);
}

const HelpIdPair HelpIdPairs[] = {{ctl::kShareNumberEdit, kHelp}, {ctl::kShareEightDigits, kHelp},
                                 {ctl::kShareAsNeeded, kHelp},   {ctl::kShareNumberPreview, kHelp},
                                 {0, 0}};

void OnTyped(const PopupCtx& c, int, WORD) {
  if (EditorPopup_Live(c.dialog)) Typed(c.dialog);
}
void OnStyle(const PopupCtx& c, int, WORD) {
  if (EditorPopup_Live(c.dialog)) Preview(c.dialog);
}
void OnDefault(const PopupCtx& c) {
  if (EditorPopup_Live(c.dialog)) Default(c.dialog);
}
bool OnOk(const PopupCtx& c) { return EditorPopup_Live(c.dialog) && Ok(c.dialog); }

const PopupCommand kCommands[] = {
    {ctl::kShareNumberEdit, EN_CHANGE, OnTyped},
    {ctl::kShareEightDigits, kAnyCode, OnStyle},
    {ctl::kShareAsNeeded, kAnyCode, OnStyle},
    {},
};

const PopupDef kDef{
    .dialogId = kDialog,
    .source = PopupSource::Own,
    .windowId = false,
    .init = Init,
    .commands = kCommands,
    .defaults = OnDefault,
    .ok = OnOk,
    .cancel = EditorPopup_Cancel,
    .message = EditorPopup_Help<HelpIdPairs, kHelp>,
};

}  // namespace

std::u16string ShareNumberText(DWORD number, LONG digitStyle) {
  // Room enough for any DWORD: 4294967295 takes ten characters and the terminator.
  char text[16] = {};
  // Number 42 gives "00000042" for style 0 and "42" otherwise. The eight is a minimum width, so a
  // longer number is not cut.
  std::snprintf(text, sizeof text, digitStyle == 0 ? "%08lu" : "%lu", static_cast<unsigned long>(number));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

INT_PTR Prc_ShareNumberDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

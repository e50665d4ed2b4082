// The density dialogs of the copy protect pattern, the stamp and the copy
// security: one shape, told apart by their controls and fields.
#include "dialogs/copyprotect/copy_protect_editors.h"
#include <dialog_ids.h>
#include <vlmplat/commctrl.h>
#include <algorithm>
#include <cstring>
#include "device/qapi/qapi_version.h"
#include "dialogs/launch/launch.h"
#include "dialogs/sharenumber/share_number.h"
#include "model/device_description.h"
#include "records/oemdev_values.h"
#include "records/sheet_context.h"
#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/popupkit/popup_def.h"
#include "sheetui/stampedit/popup_edit.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/inputrules/inputrules.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_library.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr WORD kPatternAdjust = tpl::kCopyPatternAdjust, kStampAdjust = tpl::kStampAdjust,
               kSecurityAdjust = tpl::kCopySecurityAdjust;
constexpr DWORD kPatternAdjustHelp = 5800, kStampAdjustHelp = 5850, kSecurityAdjustHelp = 5801;
constexpr LONG kTitle = 1, kRangeText = 2, kDensityRange = 94, kContrastRange = 95;
// Each dialog's display strings (its caption, labels and the formats of its range ends).
constexpr char kPatternTexts[] = "Dlg_CPE_CP_ColorSetting", kStampTexts[] = "Dlg_CPE_SS_ColorSetting",
               kSecurityTexts[] = "Dlg_CSE_CP_ColorSetting";

// Everything the shared handlers need to know about one dialog. They take ids and fields from here
// instead of branching on the dialog, so a control id of 0 has to mean "not there", as the
// contrast members do.
struct Adjust {
  WORD dialogId;
  DWORD help;
  int colorList, slider, edit, spin, lightLabel, darkLabel;
  int contrastSlider, contrastEdit, contrastSpin;  // 0 without contrast
  FieldRef color, density, contrast;
  int colorRule;  // the control whose rules a colour change runs
  const char* lightKey;
  const char* darkKey;
  const char* colorTable;
  const char* texts;  // the dialog's display-string table
};
const Adjust kPattern{kPatternAdjust, kPatternAdjustHelp, ctl::kAdjColorList, ctl::kAdjDensitySlider,
                      ctl::kCpAdjDensityEdit, ctl::kCpAdjDensitySpin, ctl::kAdjDensityLight, ctl::kAdjDensityDark,
                      ctl::kAdjContrastSlider, ctl::kCpAdjContrastEdit, ctl::kCpAdjContrastSpin,
                      OEMDEV_FIELD(nCPE_CP_Color), OEMDEV_FIELD(nCPE_CP_Density), OEMDEV_FIELD(nCPE_CP_Contrast),
                      ctl::kCPColorList, "CPE_CP_Density_Light", "CPE_CP_Density_Dark", "CPE_CP_Color",
                      kPatternTexts};
// The three zeros and kNoField switch contrast off: AdjustShow sets up no contrast pair, AdjustOk
// skips its check and the scroll handler never matches its slider.
const Adjust kStamp{kStampAdjust, kStampAdjustHelp, ctl::kSSColorList, ctl::kSSAdjDensitySlider,
                    ctl::kSSAdjDensityEdit, ctl::kSSAdjDensitySpin, ctl::kSSAdjDensityLight, ctl::kSSAdjDensityDark, 0, 0, 0,
                    OEMDEV_FIELD(nCPE_SS_Color), OEMDEV_FIELD(nCPE_SS_Density), kNoField,
                    ctl::kSSColorList, "CPE_SS_Density_Light", "CPE_SS_Density_Dark", "CPE_SS_Color",
                    kStampTexts};
// Edits the same colour, density and contrast fields as kPattern; only the controls, texts, colour
// table and rule control differ. A value set in one dialog is therefore the one the other reads
// from the same settings.
const Adjust kSecurity{kSecurityAdjust, kSecurityAdjustHelp, ctl::kCSAdjColorList, ctl::kCSAdjDensitySlider,
                       ctl::kCSAdjDensityEdit, ctl::kCSAdjDensitySpin, ctl::kCSAdjDensityLight, ctl::kCSAdjDensityDark,
                       ctl::kCSAdjContrastSlider, ctl::kCSAdjContrastEdit, ctl::kCSAdjContrastSpin,
                       OEMDEV_FIELD(nCPE_CP_Color), OEMDEV_FIELD(nCPE_CP_Density), OEMDEV_FIELD(nCPE_CP_Contrast),
                       ctl::kCSColorList, "CSE_CP_Density_Light", "CSE_CP_Density_Dark", "CSE_CP_Color",
                       kSecurityTexts};
// Contrast has fixed ends, while the density ends can come from an input rule.
constexpr LONG kContrastMin = -2, kContrastMax = 2;

// The density range of the box's input rule, -1 to 1 without one.
void DensityRange(const Adjust& a, LONG* minimum, LONG* maximum) {
  *minimum = -1;
  *maximum = 1;
  // Each end is replaced on its own. A rule with a maximum of 3 and no minimum gives -1 to 3.
  if (const FieldRule* rule = FindFieldRule(a.edit)) {
    if (rule->minimum != FIELD_NO_BOUND) *minimum = rule->minimum;
    if (rule->maximum != FIELD_NO_BOUND) *maximum = rule->maximum;
  }
}

// The signed number in a box, the text after its first non-number dropped.
bool SignedNumber(HWND dialog, int edit, LONG* value) {
  // With "-2" the scan starts after the sign and stops at 2, so the digits give 2 and the sign
  // makes it -2. An empty box or a lone sign has no digits and fails, leaving *value untouched.
  WCHAR text[8] = {};
  GetDlgItemTextW(dialog, edit, text, 8);
  int end = text[0] == u'-' || text[0] == u'+' ? 1 : 0;
  while (text[end] >= u'0' && text[end] <= u'9') ++end;
  // With "1x" the box is set to "1" and this call fails. Setting the text raises EN_CHANGE again,
  // and that nested pass reads the 1.
  if (text[end]) {
    text[end] = 0;
    SetDlgItemTextW(dialog, edit, text);
    return false;  // the edit's own notice follows with the cut text
  }
  const int start = text[0] == u'-' || text[0] == u'+' ? 1 : 0;
  if (end == start) return false;
  LONG v = 0;
  for (int i = start; i < end; ++i) v = v * 10 + (text[i] - u'0');
  *value = text[0] == u'-' ? -v : v;
  return true;
}

void SetupPair(HWND dialog, int slider, int edit, int spin, LONG minimum, LONG maximum, LONG value) {
  // Two characters are enough for a sign and one digit, such as "-2"; a range with an end like -10
  // would no longer fit.
  SendDlgItemMessageW(dialog, edit, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessageW(dialog, spin, UDM_SETBASE, 10, 0);
  UpDown_SetRange32(dialog, spin, maximum, minimum);
  // Both ends travel in one LPARAM as 16-bit halves. Going through SHORT keeps the sign: -2
  // becomes 0xFFFE, which the trackbar reads back as -2.
  SendDlgItemMessageW(dialog, slider, TBM_SETRANGE, TRUE, MAKELONG(WORD(SHORT(minimum)), WORD(SHORT(maximum))));
  // Follows the range, since a trackbar moves a position outside its current range to the nearest
  // end.
  SendDlgItemMessageW(dialog, slider, TBM_SETPOS, TRUE, value);
  // TRUE asks for signed output; otherwise -1 would appear as 4294967295.
  SetDlgItemInt(dialog, edit, UINT(value), TRUE);
}

// Rebuilds every value on screen from the settings. It runs on opening, after defaults were taken
// and after a colour change that did not go through, so the controls never need undoing one by
// one.
void AdjustShow(HWND dialog, const Adjust& a) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  LONG minimum = 0, maximum = 0;
  DensityRange(a, &minimum, &maximum);
  PopupEdit_FillList(dialog, a.colorList, a.colorTable, PageKit_ReadField(*d, a.color));
  SetupPair(dialog, a.slider, a.edit, a.spin, minimum, maximum, PageKit_ReadField(*d, a.density));
  if (a.contrastEdit)
    SetupPair(dialog, a.contrastSlider, a.contrastEdit, a.contrastSpin, kContrastMin, kContrastMax,
              PageKit_ReadField(*d, a.contrast));
  const LocalizedTable* t = FindLocalizedTable(a.texts);
  // The rows are cast to display strings, which only holds for a table of that kind. With another
  // kind, or no table, the end labels keep their present text.
  const auto* texts =
      t && t->kind == TableKind::DispStrings ? reinterpret_cast<const DispStringItem*>(t->rows) : nullptr;
  if (a.lightLabel && texts) {
    // The two labels show the actual ends of the range, so they follow the input rule instead of
    // carrying fixed numbers.
    SetDlgItemDispInt(dialog, nullptr, a.lightKey, lstrlenA(a.lightKey), texts, minimum, a.lightLabel, TRUE);
    SetDlgItemDispInt(dialog, nullptr, a.darkKey, lstrlenA(a.darkKey), texts, maximum, a.darkLabel, FALSE);
  }
}

void AdjustTyped(HWND dialog, int edit, int slider, FieldRef field, LONG minimum, LONG maximum) {
  LONG value = 0;
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d || !SignedNumber(dialog, edit, &value)) return;
  // The number is stored before the range test, which only guards the slider. With a range of -1
  // to 1, typing 5 stores 5 and leaves the slider alone; AdjustOk is what then refuses to close.
  PageKit_WriteField(*d, field, value);
  if (value >= minimum && value <= maximum) SendDlgItemMessageW(dialog, slider, TBM_SETPOS, TRUE, value);
}

// Checks run in the order colour, density, contrast. The first one to fail puts the focus on its
// control and keeps the dialog open, so the user sees one message at a time.
bool AdjustOk(HWND dialog, const Adjust& a) {
  LONG value = 0, minimum = 0, maximum = 0;
  if (!PopupEdit_ListId(dialog, a.colorList, &value)) {
    PopupEdit_Focus(dialog, a.colorList);
    return false;
  }
  DensityRange(a, &minimum, &maximum);
  // The comparisons run only after a successful read, because a failed one leaves value holding
  // the colour id from the check above.
  if (!SignedNumber(dialog, a.edit, &value) || value < minimum || value > maximum) {
    // Out of range keeps the dialog open whether or not the model words it.
    if (HasPoolString(kDensityRange))
      PoolMessageBox(dialog, kTitle, kRangeText, kDensityRange, MB_OK | MB_ICONWARNING, minimum, maximum);
    PopupEdit_Focus(dialog, a.edit);
    return false;
  }
  // The id test comes first so that the stamp, which has no contrast box, passes here.
  if (a.contrastEdit &&
      (!SignedNumber(dialog, a.contrastEdit, &value) || value < kContrastMin || value > kContrastMax)) {
    PoolMessageBox(dialog, kTitle, kRangeText, kContrastRange, MB_OK | MB_ICONWARNING, kContrastMin, kContrastMax);
    PopupEdit_Focus(dialog, a.contrastEdit);
    return false;
  }
  return true;
}

// The security dialog is the default case. A further dialog id needs its own case, or its handlers
// would work on the security controls.
const Adjust& AdjustOf(const PopupCtx& c) {
  switch (c.def->dialogId) {
    case kPatternAdjust: return kPattern;
    case kStampAdjust: return kStamp;
    default: return kSecurity;
  }
}

BOOL AdjustOpen(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  const Adjust& a = AdjustOf(c);
  PopupEdit_Open(dialog);
  AdjustShow(dialog, a);
  // The colour is never offered.
  PopupEdit_Show(dialog, a.colorList, false);
  // Goes through the label ids of all three dialogs, so the record needs no member for a label
  // that is only ever hidden.
  for (int label : {ctl::kAdjColorLabel, ctl::kSSAdjColorLabel, ctl::kCSAdjColorLabel})
    PopupEdit_Show(dialog, label, false);
  // A repeatable stamp has no contrast.
  if (a.dialogId == kSecurityAdjust && c.oemdev &&
      c.oemdev->nCSE_CopyProtectOp == oemval::kCopyProtectOpRepeatableStamp)
    for (int id : {ctl::kCSAdjContrastLabel, ctl::kCSAdjContrastSlider, ctl::kCSAdjContrastEdit,
                   ctl::kCSAdjContrastSpin, ctl::kCSAdjContrastMin, ctl::kCSAdjContrastZero, ctl::kCSAdjContrastMax})
      EnableWindow(GetDlgItem(dialog, id), FALSE);
  const int readOnly[] = {a.colorList,     a.slider,       a.edit,         a.spin, a.contrastSlider,
                          a.contrastEdit, a.contrastSpin, ctl::kDefaultButton, 0};
  PopupKit_ReadOnly(dialog, readOnly);
  return TRUE;
}

void AdjustDensityTyped(const PopupCtx& c, int, WORD) {
  const Adjust& a = AdjustOf(c);
  LONG minimum = 0, maximum = 0;
  // Looked up at each change of the box and not kept, so the slider is tested against the same
  // rule that AdjustOk applies.
  DensityRange(a, &minimum, &maximum);
  AdjustTyped(c.dialog, a.edit, a.slider, a.density, minimum, maximum);
}

void AdjustContrastTyped(const PopupCtx& c, int, WORD) {
  const Adjust& a = AdjustOf(c);
  AdjustTyped(c.dialog, a.contrastEdit, a.contrastSlider, a.contrast, kContrastMin, kContrastMax);
}

// Unlike density and contrast, which are written straight to the field, a colour goes through
// PopupEdit_Change with the control whose rules apply. When that returns false the dialog is
// redrawn from the settings, so the list does not keep a colour that was not taken.
void AdjustColour(const PopupCtx& c, int id, WORD) {
  const Adjust& a = AdjustOf(c);
  LONG value = 0;
  if (PopupEdit_ListId(c.dialog, id, &value) &&
      !PopupEdit_Change(c.dialog, a.colorRule, [&](OEMDEV& d) { PageKit_WriteField(d, a.color, value); }))
    AdjustShow(c.dialog, a);
}

void AdjustDefault(const PopupCtx& c) {
  const Adjust& a = AdjustOf(c);
  const FieldRef fields[] = {a.color, a.density, a.contrast};
  // Redraws only when defaults were taken; otherwise the controls still match the settings.
  if (PopupEdit_TakeDefaults(c.dialog, fields)) AdjustShow(c.dialog, a);
}

bool AdjustOkay(const PopupCtx& c) { return AdjustOk(c.dialog, AdjustOf(c)); }

BOOL AdjustDraw(const PopupCtx&, const DRAWITEMSTRUCT* item) {
  // Windows passes an item id of -1 when an owner-drawn list has no item to paint, and an entry
  // without data is not drawn either. Both still count as handled.
  if (item->itemID != UINT(-1) && item->itemData) DrawIconComboItem(item);
  return TRUE;
}

// A slider moved: its number follows. Rows are measured once the dialog has
// its context.
template <const HelpIdPair* Pairs, DWORD Help>
BOOL AdjustMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (message == WM_MEASUREITEM) {
    // A fixed row height, answered without touching the dialog's record or settings.
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
    *result = TRUE;
    return TRUE;
  }
  if (message == WM_HSCROLL) {
    const Adjust& a = AdjustOf(c);
    const HWND from = reinterpret_cast<HWND>(lParam);
    // The id test matters for the stamp: a window's own scroll bar sends a null handle, and a
    // lookup of id 0 that finds nothing is null too, so the two would compare equal.
    const bool contrast = a.contrastSlider && from == GetDlgItem(c.dialog, a.contrastSlider);
    // Scrolling from any other control is reported as not handled.
    if (!contrast && from != GetDlgItem(c.dialog, a.slider)) return FALSE;
    // Read from the control because wParam carries a position only for the thumb codes, not for
    // arrow keys or clicks on the channel.
    const LONG pos = LONG(SendMessageW(from, TBM_GETPOS, 0, 0));
    // No range test is needed, as the trackbar stays within the range SetupPair gave it.
    PageKit_WriteField(*c.oemdev, contrast ? a.contrast : a.density, pos);
    SetDlgItemInt(c.dialog, contrast ? a.contrastEdit : a.edit, UINT(pos), TRUE);
    *result = TRUE;
    return TRUE;
  }
  return PopupEdit_HelpMessage<Pairs, Help>(c, message, wParam, lParam, result);
}

// Slider and number box lead to the same help page. The pair of zeros ends the list, as in the two
// lists below.
constexpr HelpIdPair kPatternHelp[] = {{ctl::kAdjDensitySlider, kPatternAdjustHelp},
                                       {ctl::kCpAdjDensityEdit, kPatternAdjustHelp},
                                       {0, 0}};
constexpr HelpIdPair kStampHelp[] = {{ctl::kSSAdjDensitySlider, kStampAdjustHelp},
                                     {ctl::kSSAdjDensityEdit, kStampAdjustHelp},
                                     {0, 0}};
constexpr HelpIdPair kSecurityHelp[] = {{ctl::kCSAdjDensitySlider, kSecurityAdjustHelp},
                                        {ctl::kCSAdjDensityEdit, kSecurityAdjustHelp},
                                        {0, 0}};

// EN_CHANGE also arrives when code sets the text, which SignedNumber relies on after cutting a
// box. The empty entry ends the table.
const PopupCommand kPatternCommands[] = {
    {ctl::kCpAdjDensityEdit, EN_CHANGE, AdjustDensityTyped},
    {ctl::kCpAdjContrastEdit, EN_CHANGE, AdjustContrastTyped},
    {ctl::kAdjColorList, CBN_SELENDOK, AdjustColour},
    {},
};
// Has no contrast entry, so AdjustContrastTyped is never reached with the stamp's zero ids.
const PopupCommand kStampCommands[] = {
    {ctl::kSSAdjDensityEdit, EN_CHANGE, AdjustDensityTyped},
    {ctl::kSSColorList, CBN_SELENDOK, AdjustColour},
    {},
};
const PopupCommand kSecurityCommands[] = {
    {ctl::kCSAdjDensityEdit, EN_CHANGE, AdjustDensityTyped},
    {ctl::kCSAdjContrastEdit, EN_CHANGE, AdjustContrastTyped},
    {ctl::kCSAdjColorList, CBN_SELENDOK, AdjustColour},
    {},
};

// One definition serves the three dialogs. The help pairs and page are template arguments because
// the message member is a plain function pointer and cannot carry data, so each dialog gets its
// own instance of AdjustMessage. The arrays sit at namespace scope, which gives them the constant
// addresses that template arguments need.
template <WORD Id, const char* Texts, const PopupCommand* Commands, const HelpIdPair* Pairs, DWORD Help>
constexpr PopupDef kAdjustDef{
    .dialogId = Id,
    .dispTable = Texts,
    .windowId = false,
    .init = AdjustOpen,
    .commands = Commands,
    .defaults = AdjustDefault,
    .ok = AdjustOkay,
    .drawItem = AdjustDraw,
    .message = AdjustMessage<Pairs, Help>,
};

}  // namespace

// All five arguments have to belong to the same dialog: the id selects the record in AdjustOf,
// while commands and help name that dialog's controls directly.
INT_PTR Prc_UCopyCAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kAdjustDef<kPatternAdjust, kPatternTexts, kPatternCommands, kPatternHelp, kPatternAdjustHelp>,
                      dialog, message, wParam, lParam);
}

INT_PTR Prc_PspCAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kAdjustDef<kStampAdjust, kStampTexts, kStampCommands, kStampHelp, kStampAdjustHelp>, dialog,
                      message, wParam, lParam);
}

// This id has no case of its own in AdjustOf and gets its record through the default branch.
INT_PTR Prc_CopySecurityCAdjustDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(
      kAdjustDef<kSecurityAdjust, kSecurityTexts, kSecurityCommands, kSecurityHelp, kSecurityAdjustHelp>, dialog,
      message, wParam, lParam);
}

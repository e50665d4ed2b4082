// Numbering: the page numbers the Stamp page prints, as a stamp or a
// watermark, on every page or the first, in a colour, from a start number.
#include <dialog_ids.h>

#include <string>

#include "dialogs/smallsets/small_sets.h"
#include "model/device_description.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_combo.h"
#include "sheetui/popupkit/popup_def.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/limits/model_limits.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

// Three option lists and a start number are edited directly in the working settings. The lists are
// driven by kLists, which ties each combo box to its option table and its field, so filling,
// showing and reading share the same code. A list pick is tested against the rules at once, while
// the start number is stored as it is typed and tested when the edit loses the focus. OK reads
// everything again from the controls and stays open at the first one without a valid value.
constexpr WORD kTemplate = tpl::kNumbering;
constexpr LONG kCaptionSlot = 1, kRangeSlot = 2, kStartRangeSlot = 96;

struct ListField {
  int combo;
  const char* table;
  FieldRef field;
};
const ListField kLists[] = {
    {ctl::kNumberingTypeList, "NME_Type", OEMDEV_FIELD(nNumberingType)},
    {ctl::kNumberingPagesList, "NME_PagetoPrint", OEMDEV_FIELD(nNumberingMode)},
    {ctl::kNumberingColorList, "NME_Color", OEMDEV_FIELD(nNumberingColor)},
};

// The field is reached by its byte offset in OEMDEV, so this works only for one-byte members. The
// start number, stored as a SHORT, therefore has its own code.
BYTE& Field(OEMDEV& d, FieldRef f) { return reinterpret_cast<BYTE*>(&d)[f.offset]; }

// Callers dereference the result without a test, so every combo box routed to OnList or read in
// OnOk must have a row in kLists.
const ListField* FindList(int combo) {
  for (const ListField& l : kLists)
    if (l.combo == combo) return &l;
  return nullptr;
}

void ShowLists(const PopupCtx& c) {
  for (const ListField& l : kLists) OptionCombo_SelectId(c.dialog, l.combo, Field(*c.oemdev, l.field));
}

void ShowStart(const PopupCtx& c) { UpDownSetPos(c.dialog, ctl::kNumberingStartSpin, c.oemdev->nNumberingStartNum); }

BOOL OnInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  PopupKit_MakeTooltip(dialog);
  if (!c.oemdev) return TRUE;
  PopupKit_Save(c);
  const LONG lo = Range_NMEStartNumberMin(), hi = Range_NMEStartNumberMax();
  EditLimitText(dialog, ctl::kNumberingStartEdit, GetRangeTextLength(lo, hi));
  UpDownSetBase(dialog, ctl::kNumberingStartSpin, 10);
  // The upper limit goes first here, unlike in the label call below.
  UpDownSetRange(dialog, ctl::kNumberingStartSpin, hi, lo);
  // The label's text comes from the model: only its two "%d" are filled.
  FormatDlgItemRange(dialog, ctl::kNumberingRangeLabel, lo, hi);
  for (const ListField& l : kLists) OptionCombo_Fill(dialog, l.combo, FindOptionRows(l.table));
  DoConstraints(0, dialog, nullptr, 0, -1, 0);
  DispHintControl(dialog, c.page, kTemplate);
  ShowLists(c);
  ShowStart(c);
  const DeviceDescription* desc = GetDeviceDescription();
  // Type and colour appear only if the model's description has them, and a missing description
  // hides both. ReadList later skips hidden lists, so their stored values survive OK.
  for (int id : {ctl::kNumberingTypeLabel, ctl::kNumberingTypeList}) ShowDlgItem(dialog, id, desc && desc->NumberDlg_Type);
  for (int id : {ctl::kNumberingColorLabel, ctl::kNumberingColorList})
    ShowDlgItem(dialog, id, desc && desc->NumberDlg_Color);
  // The density controls are hidden for every model, although OnDefault still copies the density
  // setting.
  for (int id : {ctl::kNumberingDensityLabel, ctl::kNumberingDensityList}) ShowDlgItem(dialog, id, FALSE);
  PopupKit_ReadOnly(c, {ctl::kNumberingTypeLabel, ctl::kNumberingTypeList, ctl::kNumberingPagesLabel,
                        ctl::kNumberingPagesList, ctl::kNumberingColorLabel, ctl::kNumberingColorList,
                        ctl::kNumberingDensityLabel, ctl::kNumberingDensityList, ctl::kNumberingStartLabel,
                        ctl::kNumberingStartEdit, ctl::kNumberingStartSpin, ctl::kNumberingRangeLabel,
                        ctl::kNumberingGroup, ctl::kDefaultButton});
  return TRUE;
}

void OnList(const PopupCtx& c, int combo, WORD) {
  const ListField& l = *FindList(combo);
  const OptionRecord* row = OptionCombo_Selected(c.dialog, l.combo);
  // This return comes before the change is opened, so an empty selection touches neither the field
  // nor the rules.
  if (!row) return;
  SettingChange change(c.oemdev, c.dialog, nullptr, l.combo);
  change.Keep(l.field);
  Field(*c.oemdev, l.field) = BYTE(OptionRowHead(row).id);
  change.Test();
  // A refusal leaves the user's pick in the list, so the selection is set again from the field.
  if (change.Refused()) OptionCombo_SelectId(c.dialog, l.combo, Field(*c.oemdev, l.field));
}

std::u16string EditText(HWND dialog) {
  WCHAR text[32] = {};
  GetDlgItemTextW(dialog, ctl::kNumberingStartEdit, text, 32);
  return text;
}

// Typing keeps the digits; a number in range is the start number.
void OnStartChange(const PopupCtx& c) {
  // Pasted text can hold anything, so the digits are collected in order: "12a4" becomes "124".
  std::u16string text = EditText(c.dialog), digits;
  for (char16_t ch : text)
    if (ch >= u'0' && ch <= u'9') digits += ch;
  // Writing the text raises EN_CHANGE again. The comparison ends that: on the second pass the text
  // is all digits and is not rewritten.
  if (digits != text) SetDlgItemTextW(c.dialog, ctl::kNumberingStartEdit, digits.c_str());
  LONG value = 0;
  // An empty or out-of-range number leaves the previous start number in the settings; OK is where
  // it gets refused.
  if (ParseStartNumber(digits.c_str(), Range_NMEStartNumberMin(), Range_NMEStartNumberMax(), &value))
    c.oemdev->nNumberingStartNum = SHORT(value);
}

void OnStartLeave(const PopupCtx& c) {
  // The rules run on leaving the edit rather than on each digit, so a half-typed number is not
  // judged. A refusal brings the focus back and skips the hint update.
  if (DoConstraints(0, c.dialog, nullptr, ctl::kNumberingStartEdit, -1, 0) == CST_RESULT_NO) {
    FocusDlgItem(c.dialog, ctl::kNumberingStartEdit);
    SetWindowLongPtrW(c.dialog, DWLP_MSGRESULT, 1);
    return;
  }
  DispHintControl(c.dialog, c.page, kTemplate);
}

void OnDefault(const PopupCtx& c) {
  SetDlgFocus(c.dialog, ctl::kDefaultButton);
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(c.page);
  if (!def) return;
  OEMDEV& d = *c.oemdev;
  bool changed = false;
  // Copies a value only if it differs and remembers that something did, so that the rules can be
  // skipped below.
  auto take = [&](auto& field, auto value) {
    if (field == value) return;
    field = value;
    changed = true;
  };
  take(d.nNumberingType, def->nNumberingType);
  take(d.nNumberingColor, def->nNumberingColor);
  take(d.nNumberingMode, def->nNumberingMode);
  take(d.nNumberingStartNum, def->nNumberingStartNum);
  take(d.nNumberingDensity, def->nNumberingDensity);
  // The controls are refreshed even when no setting differs, because the edit may hold text that
  // was never stored.
  ShowLists(c);
  ShowStart(c);
  if (!changed) return;
  DoConstraints(0, c.dialog, nullptr, 0, -1, 0);
  DispHintControl(c.dialog, c.page, kTemplate);
}

// A shown list without a choice keeps the dialog open there.
bool ReadList(const PopupCtx& c, const ListField& l) {
  // A hidden list counts as read and its field is left alone.
  if (!IsWindowVisible(GetDlgItem(c.dialog, l.combo))) return true;
  const OptionRecord* row = OptionCombo_Selected(c.dialog, l.combo);
  if (!row) {
    SetDlgFocus(c.dialog, l.combo);
    return false;
  }
  Field(*c.oemdev, l.field) = BYTE(OptionRowHead(row).id);
  return true;
}

bool OnOk(const PopupCtx& c) {
  // The order decides where the focus lands: the first visible list without a choice stops the
  // loop.
  for (const int combo : {ctl::kNumberingTypeList, ctl::kNumberingColorList, ctl::kNumberingPagesList})
    if (!ReadList(c, *FindList(combo))) return false;
  const LONG lo = Range_NMEStartNumberMin(), hi = Range_NMEStartNumberMax();
  LONG value = 0;
  // The edit is parsed again because the settings may still hold an earlier valid number while the
  // edit is empty or out of range.
  if (!ParseStartNumber(EditText(c.dialog).c_str(), lo, hi, &value)) {
    PoolMessageBox(c.dialog, kCaptionSlot, kRangeSlot, kStartRangeSlot, MB_OK | MB_ICONWARNING, lo, hi);
    SetDlgFocus(c.dialog, ctl::kNumberingStartEdit);
    return false;
  }
  c.oemdev->nNumberingStartNum = SHORT(value);
  return true;
}

// The table routes every code of the edit here; all but these two are ignored.
void OnStart(const PopupCtx& c, int, WORD code) {
  if (code == EN_CHANGE) OnStartChange(c);
  if (code == EN_KILLFOCUS) OnStartLeave(c);
}

const PopupCommand kCommands[] = {
    {ctl::kNumberingStartEdit, kAnyCode, OnStart},
    {ctl::kNumberingTypeList, CBN_SELENDOK, OnList},
    {ctl::kNumberingPagesList, CBN_SELENDOK, OnList},
    {ctl::kNumberingColorList, CBN_SELENDOK, OnList},
    {},
};

const PopupDef kDef{
    .dialogId = kTemplate,
    .dispTable = "Dlg_NumberingEdit",
    .dropDowns = true,
    .init = OnInit,
    .commands = kCommands,
    .defaults = OnDefault,
    .ok = OnOk,
};

}  // namespace

// Accepts plain digits only, with no sign or spaces. For a range of 1 to 500, "050" gives 50,
// "501" fails at its last digit, and "0" passes the loop but fails the minimum.
BOOL ParseStartNumber(LPCWSTR text, LONG minimum, LONG maximum, LONG* value) {
  if (!text || !text[0]) return FALSE;
  LONG n = 0;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return FALSE;
    n = n * 10 + (*p - u'0');
    // Testing after each digit stops a long string as soon as it passes the maximum, before n can
    // grow towards overflow for limits of ordinary size.
    if (n > maximum) return FALSE;
  }
  if (n < minimum) return FALSE;
  // The result is written only on success, so a failed call leaves the caller's variable
  // untouched; a null pointer just tests the text.
  if (value) *value = n;
  return TRUE;
}

INT_PTR Prc_NumberingDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

#include "dialogs/datetime/datetime_dialogs.h"

#include <dialog_ids.h>
#include <vlmplat/commctrl.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "records/sheet_context.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/popupkit/popup_def.h"
#include "sheetui/stampedit/popup_edit.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/easyset/tab_strip.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "uikit/limits/model_limits.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr WORD kFormatDialog = tpl::kDateTimeFormat, kEditorType1 = tpl::kDateTimePage,
               kEditorShort = tpl::kDateTimePageShort, kEditorNumbering = tpl::kNumberingDateTimePage;
constexpr DWORD kFormatHelp = 5900, kEditorHelp = 4400;
// Messages: the title, the range text and the number each range names.
constexpr LONG kTitle = 1, kRangeText = 2, kStartPageRange = 97, kStartNumRange = 98, kNumberingRange = 99;
// The engine's mark of an edit it wrote itself (UIWorkArea::uUiFlags).
constexpr DWORD kEngineWroteEdit = 0x80;
// The date/time target: the copy-protect block.
constexpr BYTE kTargetCopyProtect = 1, kTargetStamp = 2;
constexpr UINT kPositionStrip = 1065, kPositionMask = 1064;

const DeviceDescription& Model() {
  static const DeviceDescription kNone{};
  const DeviceDescription* d = GetDeviceDescription();
  return d ? *d : kNone;
}

UIWorkArea* Work(HWND dialog) { return Sheet_GetWorkArea(PopupEdit_Page(dialog)); }

void LimitNumberEdit(HWND dialog, int edit, int spin, LONG minimum, LONG maximum) {
  SendDlgItemMessageW(dialog, edit, EM_LIMITTEXT, WPARAM(DecimalDigits(maximum)), 0);
  SendDlgItemMessageW(dialog, spin, UDM_SETBASE, 10, 0);
  UpDown_SetRange32(dialog, spin, maximum, minimum);
}

void ShowNumber(HWND dialog, int edit, LONG value) {
  if (GetDlgItem(dialog, edit)) SetDlgItemInt(dialog, edit, UINT(value), TRUE);
}

// ---- the date/time format dialog ------------------------------------------------------------

OemDateTimeFormat* Target(HWND dialog) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  const UIWorkArea* work = Work(dialog);
  if (!d) return nullptr;
  return work && work->nCopyProtectEditMode == kTargetCopyProtect ? &d->CP_DateTime : &d->DPE_DateTime;
}

void FormatPreview(HWND dialog) {
  LONG date = 0, time = 0;
  if (!PopupEdit_ListId(dialog, ctl::kDateFormatList, &date)) return;
  if (!PopupEdit_ListId(dialog, ctl::kTimeFormatList, &time)) time = -1;
  WCHAR text[kDateTimeTextUnits] = {};
  const bool timeOn = PageKit_Checked(dialog, ctl::kTimeFormatCheck);
  // Without the time its list need not hold a row.
  if (!timeOn && time < 0) time = 1;
  if (StampDateTimeText(date, timeOn, time, text, kDateTimeTextUnits)) SetDlgItemTextW(dialog, ctl::kDateTimePreview, text);
}

void FormatUpdate(HWND dialog) {
  PopupEdit_Enable(dialog, kFormatDialog, ctl::kTimeFormatList, PageKit_Checked(dialog, ctl::kTimeFormatCheck));
  static const int kReadOnly[] = {ctl::kFormatDateLabel,    ctl::kDateFormatList,     ctl::kTimeFormatCheck,
                                  ctl::kTimeFormatList,      ctl::kFormatPreviewLabel, ctl::kDateTimePreview,
                                  ctl::kDefaultButton,       0};
  PopupKit_ReadOnly(dialog, kReadOnly);
}

void FormatShow(HWND dialog) {
  const OemDateTimeFormat* t = Target(dialog);
  if (!t) return;
  PopupEdit_FillList(dialog, ctl::kDateFormatList, "DateFormat", t->wDateFormat);
  PopupEdit_FillList(dialog, ctl::kTimeFormatList, "TimeFormat", t->wTimeFormat);
  PageKit_SetCheck(dialog, ctl::kTimeFormatCheck, t->bTimeFormat != 0);
  FormatPreview(dialog);
  FormatUpdate(dialog);
}

bool FormatOk(HWND dialog) {
  LONG date = 0, time = 0;
  int failed = 0;
  if (!PopupEdit_ListId(dialog, ctl::kDateFormatList, &date)) failed = ctl::kDateFormatList;
  else if (!PopupEdit_ListId(dialog, ctl::kTimeFormatList, &time)) failed = ctl::kTimeFormatList;
  if (failed) {
    PopupEdit_Focus(dialog, failed);
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
    return false;
  }
  if (OemDateTimeFormat* t = Target(dialog)) {
    t->wDateFormat = WORD(date);
    t->wTimeFormat = WORD(time);
    t->bTimeFormat = PageKit_Checked(dialog, ctl::kTimeFormatCheck) ? 1 : 0;
  }
  return true;
}

void FormatChanged(const PopupCtx& c, int id, WORD) {
  const HWND dialog = c.dialog;
  if (id == ctl::kTimeFormatCheck) {
    PopupEdit_Change(dialog, id, [&](OEMDEV&) { Target(dialog)->bTimeFormat = PageKit_Checked(dialog, id) ? 1 : 0; });
  } else {
    LONG value = 0;
    if (!PopupEdit_ListId(dialog, id, &value)) return;
    PopupEdit_Change(dialog, id, [&](OEMDEV&) {
      OemDateTimeFormat* t = Target(dialog);
      (id == ctl::kDateFormatList ? t->wDateFormat : t->wTimeFormat) = WORD(value);
    });
  }
  FormatShow(dialog);
}

void FormatDefault(const PopupCtx& c) {
  PopupEdit_Focus(c.dialog, ctl::kDefaultButton);
  if (const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(c.page)) {
    const UIWorkArea* work = Work(c.dialog);
    const bool cp = work && work->nCopyProtectEditMode == kTargetCopyProtect;
    *Target(c.dialog) = cp ? defaults->CP_DateTime : defaults->DPE_DateTime;
  }
  PopupEdit_Refresh(c.dialog);
  FormatShow(c.dialog);
}

const HelpIdPair kFormatHelpPairs[] = {{ctl::kDateFormatList, kFormatHelp}, {ctl::kTimeFormatCheck, kFormatHelp},
                                       {ctl::kTimeFormatList, kFormatHelp}, {ctl::kDateTimePreview, kFormatHelp},
                                       {0, 0}};

// ---- the date/time/page editors -------------------------------------------------------------

struct Editor {
  WORD tpl;
  LONG type;        // DateTimePage_DlgType
  LONG numberType;  // PageNumberType
  bool full() const { return tpl == kEditorType1; }
  bool numbering() const { return tpl == kEditorNumbering; }
  // The start-number edit is live on every template but 2055 with a page
  // number type other than 1; it is checked wherever it is live.
  bool startNumberLive() const { return !full() || numberType == 1; }
};

Editor EditorOf() {
  const DeviceDescription& d = Model();
  return Editor{DateTimeEditorTemplate(&d), d.DateTimePage_DlgType, d.PageNumberType};
}

const char* CoverTable(const Editor& e) { return e.type == 1 ? "DPE_PageNumPrintCover" : "DPE_PageNumSkipPages"; }

void ShowDateText(HWND dialog) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  WCHAR text[kDateTimeTextUnits] = {};
  if (d && StampDateTimeText(d->DPE_DateTime.wDateFormat, d->DPE_DateTime.bTimeFormat != 0,
                             d->DPE_DateTime.wTimeFormat, text, kDateTimeTextUnits))
    SetDlgItemTextW(dialog, ctl::kDateFormatText, text);
}

void EditorShow(HWND dialog, const Editor& e) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  const OemDateTimePageNo& p = d->DateTimePageNo;
  PageKit_SetCheck(dialog, ctl::kDateCheck, p.bDateTime != 0);
  PopupEdit_FillList(dialog, ctl::kDatePagesList, "DPE_DateTimePagetoPrint", p.nDT_PagetoPrint);
  PopupEdit_FillList(dialog, ctl::kDateColorList, "DPE_DateTimeColor", p.nDT_Color);
  PopupEdit_FillList(dialog, ctl::kDatePositionList, "DPE_DateTimePosition", p.nDT_Position);
  PageKit_SetCheck(dialog, ctl::kPageNumCheck, p.bPageNo != 0);
  ShowNumber(dialog, ctl::kStartPageEdit, p.nPN_StartPage);
  ShowNumber(dialog, ctl::kStartNumEdit, p.nPN_StartNum);
  PageKit_SetCheck(dialog, ctl::kPrintCoverCheck, p.bPN_PrintCoverCK != 0);
  PopupEdit_FillList(dialog, ctl::kCoverList, CoverTable(e), p.nPN_PrintCover);
  PopupEdit_FillList(dialog, ctl::kPageNumColorList, "DPE_PageNumColor", p.nPN_PrintNumColor);
  PopupEdit_FillList(dialog, ctl::kPageNumPositionList, "DPE_PageNumPosition", p.nPN_PrintNumPos);
  PageKit_SetCheck(dialog, ctl::kNumberingEditCheck, p.bNumberingPRN != 0);
  ShowNumber(dialog, ctl::kNumberingStartEdit, p.nNM_StartNumPRN);
  PopupEdit_FillList(dialog, ctl::kNumberingEditDensityList, "DPE_NumberingDensity", p.nNM_DensityPRN);
  PopupEdit_FillList(dialog, ctl::kNumberingSizeList, "DPE_NumberingTextSize", p.nNM_TextSizePRN);
  if (e.full() && e.numberType == 2) SetPageNumberLabel(dialog, PopupEdit_Page(dialog), ctl::kStartNumText);
  ShowDateText(dialog);
}

const int kEditorReadOnly[] = {ctl::kDateGroup,
                               ctl::kDateCheck,
                               ctl::kDateFormatLabel,
                               ctl::kDateFormatText,
                               ctl::kDatePagesLabel,
                               ctl::kDatePagesList,
                               ctl::kDateColorLabel,
                               ctl::kDateColorList,
                               ctl::kDatePositionLabel,
                               ctl::kDatePositionList,
                               ctl::kPageNumGroup,
                               ctl::kPageNumCheck,
                               ctl::kStartPageLabel,
                               ctl::kStartPageEdit,
                               ctl::kStartPageSpin,
                               ctl::kStartPageRange,
                               ctl::kStartNumLabel,
                               ctl::kStartNumEdit,
                               ctl::kStartNumSpin,
                               ctl::kStartNumRange,
                               ctl::kPrintCoverCheck,
                               ctl::kCoverLabel,
                               ctl::kCoverList,
                               ctl::kPageNumColorLabel,
                               ctl::kPageNumColorList,
                               ctl::kPageNumPositionLabel,
                               ctl::kPageNumPositionList,
                               ctl::kDefaultButton,
                               0};
const int kNumberingReadOnly[] = {ctl::kNumberingEditCheck,
                                  ctl::kNumberingEditGroup,
                                  ctl::kNumberingStartLabel,
                                  ctl::kNumberingStartEdit,
                                  ctl::kNumberingStartSpin,
                                  ctl::kNumberingEditDensityLabel,
                                  ctl::kNumberingEditDensityList,
                                  ctl::kNumberingSizeLabel,
                                  ctl::kNumberingSizeList,
                                  ctl::kDateGroup,
                                  ctl::kDateCheck,
                                  ctl::kDateFormatLabel,
                                  ctl::kDateFormatText,
                                  ctl::kDatePositionLabel,
                                  ctl::kDatePositionList,
                                  ctl::kPageNumGroup,
                                  ctl::kPageNumCheck,
                                  ctl::kStartNumLabel,
                                  ctl::kStartNumEdit,
                                  ctl::kStartNumSpin,
                                  ctl::kStartNumRange,
                                  ctl::kPageNumPositionLabel,
                                  ctl::kPageNumPositionList,
                                  ctl::kDefaultButton,
                                  0};

void EnableAll(HWND dialog, const Editor& e, std::initializer_list<int> ids, bool on) {
  for (int id : ids) PopupEdit_Enable(dialog, e.tpl, id, on);
}

void EditorUpdate(HWND dialog, const Editor& e) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  const OemDateTimePageNo& p = d->DateTimePageNo;
  const bool date = p.bDateTime != 0, page = p.bPageNo != 0;
  if (e.numbering()) {
    EnableAll(dialog, e,
              {ctl::kNumberingStartLabel, ctl::kNumberingStartEdit, ctl::kNumberingStartSpin, ctl::kNumberingStartRange,
               ctl::kNumberingEditDensityLabel, ctl::kNumberingEditDensityList, ctl::kNumberingSizeLabel,
               ctl::kNumberingSizeList},
              p.bNumberingPRN != 0);
    EnableAll(dialog, e,
              {ctl::kDateFormatLabel, ctl::kDateFormatText, ctl::kDateEditButton, ctl::kDatePositionLabel,
               ctl::kDatePositionList},
              date);
    EnableAll(dialog, e,
              {ctl::kStartNumLabel, ctl::kStartNumEdit, ctl::kStartNumSpin, ctl::kStartNumRange,
               ctl::kPageNumPositionLabel, ctl::kPageNumPositionList},
              page);
    ShowDateText(dialog);
    PopupKit_ReadOnly(dialog, kNumberingReadOnly);
    return;
  }
  if (e.full())
    EnableAll(dialog, e,
              {ctl::kDateFormatLabel, ctl::kDateFormatText, ctl::kDateEditButton, ctl::kDatePagesLabel,
               ctl::kDatePagesList, ctl::kDatePositionLabel, ctl::kDatePositionList},
              date);
  else
    EnableAll(dialog, e, {ctl::kDatePagesLabel, ctl::kDatePagesList}, date);
  EnableAll(dialog, e, {ctl::kStartPageLabel, ctl::kStartPageEdit, ctl::kStartPageSpin, ctl::kStartPageRange}, page);
  if (e.startNumberLive())
    EnableAll(dialog, e, {ctl::kStartNumLabel, ctl::kStartNumEdit, ctl::kStartNumSpin, ctl::kStartNumRange}, page);
  if (e.full() && e.numberType == 2) EnableAll(dialog, e, {ctl::kStartNumText, ctl::kStartNumButton}, page);
  PopupEdit_Enable(dialog, e.tpl, ctl::kCoverList,
                   page && (!e.full() || PageKit_Checked(dialog, ctl::kPrintCoverCheck)));
  // The short template's label greys with the list, whichever rule disabled it.
  EnableDlgItem(dialog, ctl::kCoverLabel, IsWindowEnabled(GetDlgItem(dialog, ctl::kCoverList)));
  if (e.full())
    EnableAll(dialog, e,
              {ctl::kPageNumColorLabel, ctl::kPageNumColorList, ctl::kPageNumPositionLabel, ctl::kPageNumPositionList},
              page);
  if (IsMonoDriver(PopupEdit_Page(dialog)))
    EnableAll(dialog, e, {ctl::kDateColorLabel, ctl::kDateColorList, ctl::kPageNumColorLabel, ctl::kPageNumColorList},
              false);
  PopupKit_ReadOnly(dialog, kEditorReadOnly);
}

void EditorInit(HWND dialog, const Editor& e) {
  if (const LocalizedTable* t = FindLocalizedTable(DateTimePageEditTableName(e.type)))
    ReplaceDlgDispString(dialog, reinterpret_cast<const DispStringItem*>(t->rows));
  StoreStopIconRectExp(dialog);
  PopupEdit_Refresh(dialog);
  LimitNumberEdit(dialog, ctl::kStartPageEdit, ctl::kStartPageSpin, Range_PageNumStartPageMin(),
                  Range_PageNumStartPageMax());
  LimitNumberEdit(dialog, ctl::kStartNumEdit, ctl::kStartNumSpin, Range_DPEPageNumStartNumMin(),
                  Range_DPEPageNumStartNumMax());
  LimitNumberEdit(dialog, ctl::kNumberingStartEdit, ctl::kNumberingStartSpin, Range_DPENumberingStartNumMin(),
                  Range_DPENumberingStartNumMax());
  // The range labels name the model's limits, not the template's.
  FormatDlgItemRange(dialog, ctl::kStartPageRange, Range_PageNumStartPageMin(), Range_PageNumStartPageMax());
  FormatDlgItemRange(dialog, ctl::kStartNumRange, Range_DPEPageNumStartNumMin(), Range_DPEPageNumStartNumMax());
  FormatDlgItemRange(dialog, ctl::kNumberingStartRange, Range_DPENumberingStartNumMin(),
                     Range_DPENumberingStartNumMax());
  EditorShow(dialog, e);
  if (e.full()) {
    if (e.numberType == 1)
      for (int id : {ctl::kStartNumLabel2, ctl::kStartNumText, ctl::kStartNumButton}) PopupEdit_Show(dialog, id, false);
    if (e.numberType == 2)
      for (int id : {ctl::kStartNumLabel, ctl::kStartNumEdit, ctl::kStartNumSpin, ctl::kStartNumRange})
        PopupEdit_Show(dialog, id, false);
  }
  // The colour lists and their labels are never offered.
  for (int id : {ctl::kDateColorLabel, ctl::kDateColorList, ctl::kPageNumColorLabel, ctl::kPageNumColorList})
    PopupEdit_Show(dialog, id, false);
  EditorUpdate(dialog, e);
}

// The block is packed: its fields are reached by their place, never by
// pointers to members (which would assume their alignment).
struct NumberField {
  int edit;
  FieldRef field;
  LONG (*minimum)();
  LONG (*maximum)();
  LONG message;
};
const NumberField kStartPage{ctl::kStartPageEdit, OEMDEV_FIELD(DateTimePageNo.nPN_StartPage),
                             Range_PageNumStartPageMin, Range_PageNumStartPageMax, kStartPageRange};
const NumberField kStartNum{ctl::kStartNumEdit, OEMDEV_FIELD(DateTimePageNo.nPN_StartNum),
                            Range_DPEPageNumStartNumMin, Range_DPEPageNumStartNumMax, kStartNumRange};
const NumberField kNumberingStart{ctl::kNumberingStartEdit, OEMDEV_FIELD(DateTimePageNo.nNM_StartNumPRN),
                                  Range_DPENumberingStartNumMin, Range_DPENumberingStartNumMax, kNumberingRange};

LONG Read(const OEMDEV& d, const NumberField& f) { return PageKit_ReadField(d, f.field); }
void Write(OEMDEV& d, const NumberField& f, LONG v) { PageKit_WriteField(d, f.field, v); }

// A number typed into its edit: cut at the first non-digit, stored when in
// range, judged by the rules unless the rules wrote it themselves.
void NumberTyped(HWND dialog, const NumberField& f) {
  PopupEdit_CutToDigits(dialog, f.edit);
  LONG value = 0;
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d || !PopupEdit_EditNumber(dialog, f.edit, f.minimum(), f.maximum(), &value)) return;
  if (value == Read(*d, f)) return;
  UIWorkArea* work = Work(dialog);
  if (work && (work->uUiFlags & kEngineWroteEdit)) {
    work->uUiFlags &= ~kEngineWroteEdit;
    Write(*d, f, value);
    return;
  }
  if (!PopupEdit_Change(dialog, f.edit, [&](OEMDEV& o) { Write(o, f, value); }))
    ShowNumber(dialog, f.edit, Read(*d, f));
}

// With the switch off, a number left out of range in its edit is replaced by
// the default settings' value, so it never blocks OK. True when one was.
bool ReplaceOutOfRange(HWND dialog, std::initializer_list<const NumberField*> fields) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  const OEMDEV* defaults = Sheet_GetDefaultOEMDEV(PopupEdit_Page(dialog));
  bool replaced = false;
  for (const NumberField* f : fields) {
    LONG value = 0;
    if (!d || !defaults || !GetDlgItem(dialog, f->edit) ||
        PopupEdit_EditNumber(dialog, f->edit, f->minimum(), f->maximum(), &value))
      continue;
    Write(*d, *f, Read(*defaults, *f));
    ShowNumber(dialog, f->edit, Read(*d, *f));
    replaced = true;
  }
  if (replaced) {
    PopupEdit_Refresh(dialog);
    EasySet_MarkChanged(dialog, d);
  }
  return replaced;
}

// A switch of the editor: stored, out-of-range numbers replaced when it goes
// off, then the rules of its item; a refusal restores only the switch.
void SwitchClicked(HWND dialog, int id, FieldRef field, int item, std::initializer_list<const NumberField*> numbers) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  const LONG old = PageKit_ReadField(*d, field);
  const bool on = PageKit_Checked(dialog, id);
  PageKit_WriteField(*d, field, on ? 1 : 0);
  if (!on) ReplaceOutOfRange(dialog, numbers);
  // The numbers replaced stand whatever the rules say of the switch.
  PageKit_WriteField(*d, field, old);
  SettingChange change(d, dialog, nullptr, item);
  change.KeepAll();
  PageKit_WriteField(*d, field, on ? 1 : 0);
  change.Test();
  if (change.Refused()) PageKit_SetCheck(dialog, id, old != 0);
}

bool ListChanged(HWND dialog, int id, FieldRef field) {
  LONG value = 0;
  if (!PopupEdit_ListId(dialog, id, &value)) return false;
  if (!PopupEdit_Change(dialog, id, [&](OEMDEV& o) { PageKit_WriteField(o, field, value); }))
    PageKit_SelectId(dialog, id, PageKit_ReadField(*PopupEdit_Settings(dialog), field));
  return true;
}

void DateEdit(HWND dialog) {
  if (UIWorkArea* work = Work(dialog)) work->nCopyProtectEditMode = kTargetStamp;
  Popup_DateTimeDlg(dialog, reinterpret_cast<LPARAM>(PopupEdit_Page(dialog)));
  ShowDateText(dialog);
}

#define PAGE_FIELD(name) OEMDEV_FIELD(DateTimePageNo.name)
// What Default takes back: the two switches on every editor, then the
// numbering editor's fields or the others'.
constexpr FieldRef kSwitchDefaults[] = {PAGE_FIELD(bDateTime), PAGE_FIELD(bPageNo)};
constexpr FieldRef kNumberingDefaults[] = {PAGE_FIELD(nDT_Position),    PAGE_FIELD(nPN_PrintNumPos),
                                           PAGE_FIELD(bNumberingPRN),   PAGE_FIELD(nNM_StartNumPRN),
                                           PAGE_FIELD(nNM_DensityPRN),  PAGE_FIELD(nNM_TextSizePRN),
                                           OEMDEV_FIELD(DPE_DateTime)};
constexpr FieldRef kStampDefaults[] = {PAGE_FIELD(nDT_PagetoPrint),  PAGE_FIELD(nDT_Color),
                                       PAGE_FIELD(nDT_Position),     PAGE_FIELD(nPN_StartPage),
                                       PAGE_FIELD(bPN_PrintCoverCK), PAGE_FIELD(nPN_PrintCover),
                                       PAGE_FIELD(nPN_PrintNumColor), PAGE_FIELD(nPN_PrintNumPos)};
constexpr FieldRef kStartNumberDefault[] = {PAGE_FIELD(nPN_StartNum)};
#undef PAGE_FIELD

void EditorDefault(HWND dialog, const Editor& e) {
  PopupEdit_Focus(dialog, ctl::kDefaultButton);
  if (!PopupEdit_TakeDefaults(dialog, kSwitchDefaults)) return;
  // On template 2055 with the label form of the number, the number belongs
  // to the page-number start dialog and Default leaves it.
  if (!e.full() || e.numberType == 1 || e.numbering()) PopupEdit_TakeDefaults(dialog, kStartNumberDefault);
  PopupEdit_TakeDefaults(dialog, e.numbering() ? std::span<const FieldRef>(kNumberingDefaults) : kStampDefaults);
  EditorShow(dialog, e);
}

bool RangeOk(HWND dialog, const NumberField& f) {
  LONG value = 0;
  if (PopupEdit_EditNumber(dialog, f.edit, f.minimum(), f.maximum(), &value)) {
    Write(*PopupEdit_Settings(dialog), f, value);
    return true;
  }
  PoolMessageBox(dialog, kTitle, kRangeText, f.message, MB_OK | MB_ICONWARNING, f.minimum(), f.maximum());
  PopupEdit_Focus(dialog, f.edit);
  return false;
}

// Each list must have a choice; the first without one takes the focus.
bool ListsChosen(HWND dialog, std::initializer_list<std::pair<int, FieldRef>> lists) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  for (const auto& [id, field] : lists) {
    LONG value = 0;
    if (!PopupEdit_ListId(dialog, id, &value)) {
      PopupEdit_Focus(dialog, id);
      return false;
    }
    PageKit_WriteField(*d, field, value);
  }
  return true;
}

bool EditorOk(HWND dialog, const Editor& e) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return true;
  OemDateTimePageNo& p = d->DateTimePageNo;
  if (e.numbering()) {
    p.bNumberingPRN = PageKit_Checked(dialog, ctl::kNumberingEditCheck);
    if (!p.bNumberingPRN) ReplaceOutOfRange(dialog, {&kNumberingStart});
    if (!ListsChosen(dialog, {{ctl::kNumberingEditDensityList, OEMDEV_FIELD(DateTimePageNo.nNM_DensityPRN)},
                              {ctl::kNumberingSizeList, OEMDEV_FIELD(DateTimePageNo.nNM_TextSizePRN)}}))
      return false;
    if (p.bNumberingPRN && !RangeOk(dialog, kNumberingStart)) return false;
    p.bDateTime = PageKit_Checked(dialog, ctl::kDateCheck);
    if (!ListsChosen(dialog, {{ctl::kDatePositionList, OEMDEV_FIELD(DateTimePageNo.nDT_Position)}})) return false;
    p.bPageNo = PageKit_Checked(dialog, ctl::kPageNumCheck);
    if (!p.bPageNo) ReplaceOutOfRange(dialog, {&kStartNum});
    if (p.bPageNo && !RangeOk(dialog, kStartNum)) return false;
    return ListsChosen(dialog, {{ctl::kPageNumPositionList, OEMDEV_FIELD(DateTimePageNo.nPN_PrintNumPos)}});
  }
  p.bDateTime = PageKit_Checked(dialog, ctl::kDateCheck);
  if (!ListsChosen(dialog, {{ctl::kDatePagesList, OEMDEV_FIELD(DateTimePageNo.nDT_PagetoPrint)}})) return false;
  if (e.full() && !ListsChosen(dialog, {{ctl::kDateColorList, OEMDEV_FIELD(DateTimePageNo.nDT_Color)}, {ctl::kDatePositionList, OEMDEV_FIELD(DateTimePageNo.nDT_Position)}}))
    return false;
  p.bPageNo = PageKit_Checked(dialog, ctl::kPageNumCheck);
  if (!p.bPageNo) ReplaceOutOfRange(dialog, {&kStartPage, &kStartNum});
  if (!RangeOk(dialog, kStartPage)) return false;
  if (e.startNumberLive() && !RangeOk(dialog, kStartNum)) return false;
  if (GetDlgItem(dialog, ctl::kPrintCoverCheck)) p.bPN_PrintCoverCK = PageKit_Checked(dialog, ctl::kPrintCoverCheck);
  if (!ListsChosen(dialog, {{ctl::kCoverList, OEMDEV_FIELD(DateTimePageNo.nPN_PrintCover)}})) return false;
  if (e.full() && !ListsChosen(dialog, {{ctl::kPageNumColorList, OEMDEV_FIELD(DateTimePageNo.nPN_PrintNumColor)},
                                        {ctl::kPageNumPositionList, OEMDEV_FIELD(DateTimePageNo.nPN_PrintNumPos)}}))
    return false;
  return true;
}

// Every change of the editor ends with the enables following it.
void Updated(HWND dialog) { EditorUpdate(dialog, EditorOf()); }

// The date and page-number switches answer to the rule items of the Stamp
// page's own switches (the model's rules know them by the page's controls).
void OnSwitch(const PopupCtx& c, int id, WORD) {
  switch (id) {
    case ctl::kDateCheck:
      SwitchClicked(c.dialog, id, OEMDEV_FIELD(DateTimePageNo.bDateTime), ctl::kDateTimeCheck, {});
      break;
    case ctl::kPageNumCheck:
      SwitchClicked(c.dialog, id, OEMDEV_FIELD(DateTimePageNo.bPageNo), ctl::kPageNumberCheck,
                    {&kStartPage, &kStartNum});
      break;
    default:
      SwitchClicked(c.dialog, id, OEMDEV_FIELD(DateTimePageNo.bNumberingPRN), ctl::kNumberingEditCheck,
                    {&kNumberingStart});
      break;
  }
  Updated(c.dialog);
}

void OnNumberTyped(const PopupCtx& c, int id, WORD) {
  NumberTyped(c.dialog, id == ctl::kStartPageEdit  ? kStartPage
                        : id == ctl::kStartNumEdit ? kStartNum
                                                   : kNumberingStart);
  Updated(c.dialog);
}

void OnColour(const PopupCtx& c, int id, WORD) {
  ListChanged(c.dialog, id,
              id == ctl::kDateColorList ? OEMDEV_FIELD(DateTimePageNo.nDT_Color)
                                        : OEMDEV_FIELD(DateTimePageNo.nPN_PrintNumColor));
  Updated(c.dialog);
}

// The check mark itself is stored at OK; the cover choice now.
void OnPrintCover(const PopupCtx& c, int, WORD) {
  ListChanged(c.dialog, ctl::kCoverList, OEMDEV_FIELD(DateTimePageNo.nPN_PrintCover));
  Updated(c.dialog);
}

void OnDateEdit(const PopupCtx& c, int, WORD) {
  DateEdit(c.dialog);
  Updated(c.dialog);
}

void OnStartNumber(const PopupCtx& c, int, WORD) {
  if (Popup_PageNumStartNumDlg(c.dialog, reinterpret_cast<LPARAM>(c.page)) == IDOK) {
    PopupEdit_Refresh(c.dialog);
    ShowNumber(c.dialog, ctl::kStartPageEdit, c.oemdev->DateTimePageNo.nPN_StartPage);
    SetPageNumberLabel(c.dialog, c.page, ctl::kStartNumText);
  }
  Updated(c.dialog);
}

BOOL EditorDrawItem(HWND dialog, const DRAWITEMSTRUCT* item) {
  switch (item->CtlID) {
    case ctl::kDateInfoIcon:
    case ctl::kPageNumInfoIcon:
    case ctl::kCoverInfoIcon:
      ReqDrawStopInfoIconExp(dialog, item->CtlID, item);
      return TRUE;
    case ctl::kDatePositionList:
    case ctl::kPageNumPositionList: {
      if (item->itemID == UINT(-1) || !item->itemData) return TRUE;
      const auto* row = reinterpret_cast<const OptionRecord*>(item->itemData);
      WCHAR text[48] = {};
      OptionRowText(row, text, 48);
      DrawItemBackground(item, 0);
      DrawBitmapListItem32(item, kPositionStrip, kPositionMask, int(2 * OptionRowHead(row).id - 2), text);
      return TRUE;
    }
    case ctl::kDateColorList:
    case ctl::kPageNumColorList:
      if (item->itemID != UINT(-1) && item->itemData) DrawIconComboItem(item);
      return TRUE;
  }
  return FALSE;
}

template <WORD Tpl>
constexpr HelpIdPair kEditorHelpPairs[] = {{Tpl, kEditorHelp},
                                           {ctl::kDateCheck, kEditorHelp},
                                           {ctl::kPageNumCheck, kEditorHelp},
                                           {ctl::kNumberingEditCheck, kEditorHelp},
                                           {ctl::kStartPageEdit, kEditorHelp},
                                           {ctl::kStartNumEdit, kEditorHelp},
                                           {0, 0}};

BOOL EditorOpen(const PopupCtx& c) {
  PopupEdit_Open(c.dialog);
  EditorInit(c.dialog, EditorOf());
  return TRUE;
}

bool EditorOkay(const PopupCtx& c) { return EditorOk(c.dialog, EditorOf()); }

void EditorDefaults(const PopupCtx& c) {
  const Editor e = EditorOf();
  EditorDefault(c.dialog, e);
  EditorUpdate(c.dialog, e);
}

BOOL EditorDraw(const PopupCtx& c, const DRAWITEMSTRUCT* item) { return EditorDrawItem(c.dialog, item); }

// Rows are measured once the editor has its context: the lists made with the
// dialog keep their own height.
template <WORD Tpl>
BOOL EditorMessage(const PopupCtx& c, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  if (message == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    const bool position = m->CtlID == UINT(ctl::kDatePositionList) || m->CtlID == UINT(ctl::kPageNumPositionList);
    m->itemHeight = position ? 32 : 20;
    *result = TRUE;
    return TRUE;
  }
  return PopupEdit_HelpMessage<kEditorHelpPairs<Tpl>, kEditorHelp>(c, message, wParam, lParam, result);
}

const PopupCommand kEditorCommands[] = {
    {ctl::kDateCheck, kAnyCode, OnSwitch},
    {ctl::kPageNumCheck, kAnyCode, OnSwitch},
    {ctl::kNumberingEditCheck, kAnyCode, OnSwitch},
    {ctl::kStartPageEdit, EN_CHANGE, OnNumberTyped},
    {ctl::kStartNumEdit, EN_CHANGE, OnNumberTyped},
    {ctl::kNumberingStartEdit, EN_CHANGE, OnNumberTyped},
    {ctl::kDateColorList, CBN_SELENDOK, OnColour},
    {ctl::kPageNumColorList, CBN_SELENDOK, OnColour},
    {ctl::kPrintCoverCheck, BN_CLICKED, OnPrintCover},
    {ctl::kDateEditButton, kAnyCode, OnDateEdit},
    {ctl::kStartNumButton, kAnyCode, OnStartNumber},
    {},
};

// One editor for each template: the model library knows each by its own.
template <WORD Tpl>
constexpr PopupDef kEditorDef{
    .dialogId = Tpl,
    .dropDowns = true,
    .windowId = false,
    .init = EditorOpen,
    .commands = kEditorCommands,
    .defaults = EditorDefaults,
    .ok = EditorOkay,
    .drawItem = EditorDraw,
    .message = EditorMessage<Tpl>,
};

const PopupDef& EditorDef() {
  switch (EditorOf().tpl) {
    case kEditorType1: return kEditorDef<kEditorType1>;
    case kEditorNumbering: return kEditorDef<kEditorNumbering>;
    default: return kEditorDef<kEditorShort>;
  }
}

// ---- the format dialog's definition ------------------------------------------------------------

BOOL FormatOpen(const PopupCtx& c) {
  PopupEdit_Open(c.dialog);
  FormatShow(c.dialog);
  return TRUE;
}

bool FormatOkay(const PopupCtx& c) { return FormatOk(c.dialog); }

const PopupCommand kFormatCommands[] = {
    {ctl::kDateFormatList, CBN_SELENDOK, FormatChanged},
    {ctl::kTimeFormatList, CBN_SELENDOK, FormatChanged},
    {ctl::kTimeFormatCheck, BN_CLICKED, FormatChanged},
    {},
};

const PopupDef kFormatDef{
    .dialogId = kFormatDialog,
    .dispTable = "Dlg_DateTimeFormat",
    .dropDowns = true,
    .windowId = false,
    .init = FormatOpen,
    .commands = kFormatCommands,
    .defaults = FormatDefault,
    .ok = FormatOkay,
    .message = PopupEdit_HelpMessage<kFormatHelpPairs, kFormatHelp>,
};

}  // namespace

WORD DateTimeEditorTemplate(const DeviceDescription* desc) {
  const LONG type = desc ? desc->DateTimePage_DlgType : 0;
  return type == 1 ? kEditorType1 : type == 4 ? kEditorNumbering : kEditorShort;
}

INT_PTR Prc_DateTimeDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kFormatDef, dialog, message, wParam, lParam);
}

INT_PTR Prc_DateTimePageEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(EditorDef(), dialog, message, wParam, lParam);
}

INT_PTR Prc_NumberingEditDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(EditorDef(), dialog, message, wParam, lParam);
}

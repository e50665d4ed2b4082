// Page-number start: the form of the page numbers, the chapter number the
// chapter form prints and the first number, opened from the date/time and
// page-number editor of the Stamp page.
#include <dialog_ids.h>
#include <vlmplat/commctrl.h>

#include <cstring>

#include "dialogs/sharenumber/editor_popup.h"
#include "dialogs/smallsets/small_sets.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/cengine/setting_items.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/pagekit/option_controls.h"
#include "sheetui/stampedit/popup_edit.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "stores/uigeom/uigeom.h"
#include "uikit/limits/model_limits.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"

namespace {

// Runs a popup that edits three page-number fields of the sheet's OEMDEV. RunPopupProc drives it
// through kDef: OnInit sets limits, texts and lists, then shows the stored numbers. A control's
// change goes through Changed, whose handler offers the value to PopupEdit_Change and puts the
// stored one back when it is refused; the preview and chapter pages are then redrawn. Since an
// out-of-range number stays in its edit without being stored, OnOk reads the controls once more
// before the dialog may close.
constexpr WORD kTemplate = tpl::kPageNumberStart;
constexpr DWORD kHelpContext = 4560;
// The chapter range follows the shared range text: pool entry 447 is the
// device-information password's refusal, which the same sheet can show.
constexpr LONG kTitle = 1, kRangeText = 2, kStartNumRange = 98, kChapterRange = 96;
// These limits bound the up-down, the typed number and OK's check, while the range label and OK's
// warning print Range_PageNumChapterNumMin and Max. Keep the two pairs equal, or the user is told
// a range that is not the one applied.
constexpr LONG kChapterMin = 1, kChapterMax = 100;
// Three digits leave room for 100 but also for 999, so the digit limit does not replace the range
// check.
constexpr int kChapterDigits = 3, kStartDigits = 5;
// The engine's mark of an edit it wrote itself (UIWorkArea::uUiFlags).
constexpr DWORD kEngineWroteEdit = 0x80;
// The chapter pages text the preview shows, at most.
constexpr size_t kChapterPagesUnits = 512;

const int kReadOnly[] = {ctl::kPageNumFormatLabel, ctl::kPageNumFormatList, ctl::kChapterNumLabel,
                         ctl::kChapterNumEdit,     ctl::kChapterNumSpin,     ctl::kChapterNumRange,
                         ctl::kStartNumLabel,      ctl::kStartNumEdit,       ctl::kStartNumSpin,
                         ctl::kStartNumRange,      ctl::kPageNumPreviewLabel, ctl::kPageNumPreview,
                         ctl::kChapterPagesLabel,  ctl::kChapterPagesText,   ctl::kDefaultButton,
                         0};

// Gives a writable row inside the table itself, which lets ApplyTexts change a text in place. A
// missing table, one of another kind or an unknown key gives null, so callers can pass on a failed
// lookup unchecked.
DispStringItem* FindRow(const LocalizedTable* t, const char* key) {
  if (!t || t->kind != TableKind::DispStrings || !t->rows) return nullptr;
  auto* rows = reinterpret_cast<DispStringItem*>(t->rows);
  // The rows end at rowCount or at the first empty key, whichever comes first.
  for (DWORD i = 0; i < t->rowCount && rows[i].key[0]; ++i)
    if (std::strncmp(rows[i].key, key, sizeof rows[i].key) == 0) return &rows[i];
  return nullptr;
}

// The start number's label and range read as the editor that opened the
// dialog words them.
void ApplyTexts(HWND dialog) {
  // The wording is copied into this dialog's own table in memory, not just into the window, so it
  // stays there after the dialog closes.
  const LocalizedTable* own = FindLocalizedTable("Dlg_PageNumStartNum");
  const DeviceDescription* model = GetDeviceDescription();
  const LocalizedTable* editor =
      FindLocalizedTable(DateTimePageEditTableName(model ? model->DateTimePage_DlgType : 0));
  if (!own || own->kind != TableKind::DispStrings) return;
  for (const char* key : {"DPE_PageNumStartNum", "DPE_PageNumStartNumRange"}) {
    DispStringItem* to = FindRow(own, key);
    const DispStringItem* from = FindRow(editor, key);
    // An empty or missing editor text leaves the dialog's own wording. Both rows have the same
    // type, so the whole field is copied, terminator included.
    if (to && from && from->text[0]) std::memcpy(to->text, from->text, sizeof to->text);
  }
  ReplaceDlgDispString(dialog, reinterpret_cast<const DispStringItem*>(own->rows));
}

UIWorkArea* Work(HWND dialog) { return Sheet_GetWorkArea(PopupEdit_Page(dialog)); }

void Preview(HWND dialog) { SetPageNumberLabel(dialog, PopupEdit_Page(dialog), ctl::kPageNumPreview); }

// The chapter pages go grey and blank when the rules took the chapter
// number away.
void ChapterState(HWND dialog) {
  const bool off = IsItemDisabled(kTemplate, ctl::kChapterNumEdit, GetSettingItemTable()) != 0;
  EnableWindow(GetDlgItem(dialog, ctl::kChapterPagesLabel), off ? FALSE : TRUE);
  EnableWindow(GetDlgItem(dialog, ctl::kChapterPagesText), off ? FALSE : TRUE);
  const OEMDEV* d = PopupEdit_Settings(dialog);
  WCHAR text[kChapterPagesUnits + 1] = {};
  // The field is copied at its full size, so kChapterPagesUnits must not be smaller than it. The
  // extra unit ends a text that fills the field.
  if (!off && d) std::memcpy(text, d->szChapterPage, sizeof d->szChapterPage);
  text[kChapterPagesUnits] = 0;
  SetDlgItemTextW(dialog, ctl::kChapterPagesText, text);
  // Comes last because both chapter-pages controls are in kReadOnly too: the EnableWindow calls
  // above must not have the final word on them.
  PopupEdit_ApplyReadOnly(dialog, kReadOnly);
}

// Writing the edits sends EN_CHANGE, so OnChapter and OnStartNumber can run from here. They find
// the number already stored and return without a change, which is why the settings must be written
// before this is called.
void ShowNumbers(HWND dialog) {
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return;
  PageKit_SelectId(dialog, ctl::kPageNumFormatList, d->DateTimePageNo.bPN_PageNumFormat);
  SetDlgItemInt(dialog, ctl::kChapterNumEdit, UINT(d->DateTimePageNo.nPN_ChapterNum), TRUE);
  UpDownSetPos(dialog, ctl::kChapterNumSpin, int(d->DateTimePageNo.nPN_ChapterNum));
  ShowPageNumStartNum(dialog, PopupEdit_Page(dialog));
}

BOOL OnInit(const PopupCtx& c) {
  const HWND dialog = c.dialog;
  EditorPopup_Open(c);
  ApplyTexts(dialog);
  PopupKit_MakeTooltip(dialog);
  PopupEdit_Refresh(dialog);
  DispHintControl(dialog, PopupEdit_Page(dialog), kTemplate);
  const OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return TRUE;
  EditLimitText(dialog, ctl::kChapterNumEdit, kChapterDigits);
  UpDownSetBase(dialog, ctl::kChapterNumSpin, 10);
  // The up-down takes its upper limit first, the range texts below their lower one. An up-down
  // clamps its position to its range, so the ranges are set before ShowNumbers.
  UpDownSetRange(dialog, ctl::kChapterNumSpin, kChapterMax, kChapterMin);
  EditLimitText(dialog, ctl::kStartNumEdit, kStartDigits);
  UpDownSetBase(dialog, ctl::kStartNumSpin, 10);
  UpDownSetRange(dialog, ctl::kStartNumSpin, int(Range_DPEPageNumStartNumMax()), int(Range_DPEPageNumStartNumMin()));
  // Must follow ApplyTexts: that call puts in the raw range wording, which would otherwise
  // overwrite the limits filled in here.
  FormatDlgItemRange(dialog, ctl::kChapterNumRange, Range_PageNumChapterNumMin(), Range_PageNumChapterNumMax());
  FormatDlgItemRange(dialog, ctl::kStartNumRange, Range_DPEPageNumStartNumMin(), Range_DPEPageNumStartNumMax());
  PopupEdit_FillList(dialog, ctl::kPageNumFormatList, "DPE_PN_PageNumFormat", d->DateTimePageNo.bPN_PageNumFormat);
  ShowNumbers(dialog);
  Preview(dialog);
  ChapterState(dialog);
  return TRUE;
}

void OnFormat(HWND dialog) {
  LONG id = 0;
  if (!PopupEdit_ListId(dialog, ctl::kPageNumFormatList, &id)) return;
  // A refused format leaves the settings alone, so the list is turned back to the row of the
  // stored one.
  if (!PopupEdit_Change(dialog, ctl::kPageNumFormatList,
                        [&](OEMDEV& o) { o.DateTimePageNo.bPN_PageNumFormat = BYTE(id); }))
    PageKit_SelectId(dialog, ctl::kPageNumFormatList, PopupEdit_Settings(dialog)->DateTimePageNo.bPN_PageNumFormat);
}

// A chapter number outside its range is not taken while typing; OK names
// the range.
void OnChapter(HWND dialog) {
  LONG value = 0;
  OEMDEV* d = PopupEdit_Settings(dialog);
  // Typing 12 passes here twice, first offering 1 and then 12. Typing 0 returns here, and the
  // settings keep the earlier number while the edit shows 0.
  if (!d || !PopupEdit_EditNumber(dialog, ctl::kChapterNumEdit, kChapterMin, kChapterMax, &value)) return;
  // Also ends the loop that the write-back below would start: restoring the old number sends
  // EN_CHANGE again, and that call stops here.
  if (value == d->DateTimePageNo.nPN_ChapterNum) return;
  if (!PopupEdit_Change(dialog, ctl::kChapterNumEdit, [&](OEMDEV& o) { o.DateTimePageNo.nPN_ChapterNum = value; })) {
    SetDlgItemInt(dialog, ctl::kChapterNumEdit, UINT(d->DateTimePageNo.nPN_ChapterNum), TRUE);
    UpDownSetPos(dialog, ctl::kChapterNumSpin, int(d->DateTimePageNo.nPN_ChapterNum));
  }
}

void OnStartNumber(HWND dialog) {
  PopupEdit_CutToDigits(dialog, ctl::kStartNumEdit);
  LONG value = 0;
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d || !PopupEdit_EditNumber(dialog, ctl::kStartNumEdit, Range_DPEPageNumStartNumMin(),
                                  Range_DPEPageNumStartNumMax(), &value))
    return;
  UIWorkArea* work = Work(dialog);
  // The mark covers a single edit. It is cleared on use, so the next number typed goes through
  // PopupEdit_Change again. A text that is no valid number has returned above and leaves the mark
  // set.
  if (work && (work->uUiFlags & kEngineWroteEdit)) {
    // The rules wrote this number themselves: it stands without a second run.
    work->uUiFlags &= ~kEngineWroteEdit;
    d->DateTimePageNo.nPN_StartNum = value;
    return;
  }
  if (value == d->DateTimePageNo.nPN_StartNum) return;
  if (!PopupEdit_Change(dialog, ctl::kStartNumEdit, [&](OEMDEV& o) { o.DateTimePageNo.nPN_StartNum = value; }))
    ShowPageNumStartNum(dialog, PopupEdit_Page(dialog));
}

void OnDefault(HWND dialog) {
  SetDlgFocus(dialog, ctl::kDefaultButton);
  OEMDEV* d = PopupEdit_Settings(dialog);
  const OEMDEV* def = Sheet_GetDefaultOEMDEV(PopupEdit_Page(dialog));
  if (!d || !def) return;
  // Only these three fields take their defaults. Others in DateTimePageNo, such as bPageNo, belong
  // to the editor beneath and keep their values. The write is direct, without PopupEdit_Change.
  d->DateTimePageNo.bPN_PageNumFormat = def->DateTimePageNo.bPN_PageNumFormat;
  d->DateTimePageNo.nPN_ChapterNum = def->DateTimePageNo.nPN_ChapterNum;
  d->DateTimePageNo.nPN_StartNum = def->DateTimePageNo.nPN_StartNum;
  ShowNumbers(dialog);
}

// Returning false keeps the dialog open. The controls are checked from the top and each good value
// is stored at once, so with chapter 0 the format is already written when the warning appears;
// Cancel is what undoes it.
bool OnOk(HWND dialog) {
  OEMDEV* d = PopupEdit_Settings(dialog);
  if (!d) return true;
  LONG value = 0;
  if (!PopupEdit_ListId(dialog, ctl::kPageNumFormatList, &value)) {
    SetDlgFocus(dialog, ctl::kPageNumFormatList);
    return false;
  }
  d->DateTimePageNo.bPN_PageNumFormat = BYTE(value);
  if (!PopupEdit_EditNumber(dialog, ctl::kChapterNumEdit, kChapterMin, kChapterMax, &value)) {
    PoolMessageBox(dialog, kTitle, kRangeText, kChapterRange, MB_OK | MB_ICONWARNING, Range_PageNumChapterNumMin(),
                   Range_PageNumChapterNumMax());
    SetDlgFocus(dialog, ctl::kChapterNumEdit);
    return false;
  }
  d->DateTimePageNo.nPN_ChapterNum = value;
  // Read once, so that the check and the warning use the same limits.
  const LONG lo = Range_DPEPageNumStartNumMin(), hi = Range_DPEPageNumStartNumMax();
  if (!PopupEdit_EditNumber(dialog, ctl::kStartNumEdit, lo, hi, &value)) {
    PoolMessageBox(dialog, kTitle, kRangeText, kStartNumRange, MB_OK | MB_ICONWARNING, lo, hi);
    SetDlgFocus(dialog, ctl::kStartNumEdit);
    return false;
  }
  d->DateTimePageNo.nPN_StartNum = value;
  return true;
}

// Passed to EditorPopup_Help as a template argument, so it has to stay an object at namespace
// scope. The zero pair ends it.
const HelpIdPair HelpIdPairs[] = {{ctl::kPageNumFormatList, kHelpContext}, {ctl::kChapterNumEdit, kHelpContext},
                                 {ctl::kStartNumEdit, kHelpContext}, {0, 0}};

// Every change shows the preview and the chapter pages again.
template <void (*Change)(HWND)>
void Changed(const PopupCtx& c, int, WORD) {
  // Default comes through here as well, so a dialog that EditorPopup_Live turns down has nothing
  // read, stored or redrawn.
  if (!EditorPopup_Live(c.dialog)) return;
  Change(c.dialog);
  Preview(c.dialog);
  ChapterState(c.dialog);
}

void Default(const PopupCtx& c) { Changed<OnDefault>(c, 0, 0); }
bool Ok(const PopupCtx& c) { return EditorPopup_Live(c.dialog) && OnOk(c.dialog); }

// CBN_SELENDOK comes only from the user's choice, so resetting the list in code does not call
// OnFormat again. EN_CHANGE also follows text set by code, hence the equality tests in the two
// edit handlers.
const PopupCommand kCommands[] = {
    {ctl::kPageNumFormatList, CBN_SELENDOK, Changed<OnFormat>},
    {ctl::kChapterNumEdit, EN_CHANGE, Changed<OnChapter>},
    {ctl::kStartNumEdit, EN_CHANGE, Changed<OnStartNumber>},
    {},
};

// No dispTable is named, unlike in a popup with fixed wording, because ApplyTexts puts the texts
// in after swapping two of them.
const PopupDef kDef{
    .dialogId = kTemplate,
    .source = PopupSource::Own,
    .dropDowns = true,
    .windowId = false,
    .init = OnInit,
    .commands = kCommands,
    .defaults = Default,
    .ok = Ok,
    .cancel = EditorPopup_Cancel,
    .message = EditorPopup_Help<HelpIdPairs, kHelpContext>,
};

}  // namespace

// Does nothing on a dialog without the start-number edit, so it can be called for a window that
// may not be this popup.
void ShowPageNumStartNum(HWND dialog, const PROPSHEETPAGEW* page) {
  const OEMDEV* d = Sheet_GetOEMDEV(page);
  if (!d || !GetDlgItem(dialog, ctl::kStartNumEdit)) return;
  SetDlgItemInt(dialog, ctl::kStartNumEdit, UINT(d->DateTimePageNo.nPN_StartNum), TRUE);
  UpDownSetPos(dialog, ctl::kStartNumSpin, int(d->DateTimePageNo.nPN_StartNum));
}

INT_PTR Prc_PageNumStartNumDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return RunPopupProc(kDef, dialog, message, wParam, lParam);
}

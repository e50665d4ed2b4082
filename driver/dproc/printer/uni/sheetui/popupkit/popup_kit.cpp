/*
 * Gives popup dialogs their shared steps: reading the sheet behind the popup, putting localized
 * texts in, offering messages to the model library, keeping or undoing settings, drawing picture
 * rows and editing lengths in tenths of a millimetre. Settings are edited in place in the sheet's
 * OEMDEV, so PopupKit_Save and PopupKit_Cancel work with a per-dialog copy that cancelling can
 * restore. The tenths functions keep an edit and its up-down in step, sharing
 * kUiFlagIgnoreEditChange in the sheet's work area to recognise text they wrote themselves.
 */
#include "sheetui/popupkit/popup_kit.h"

#include <algorithm>
#include <cstring>

#include "sheetui/combotips/combotips.h"
#include "sheetui/pagekit/draw_items.h"
#include "stores/dispstr/dispstr.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

// Reads c.param as a property sheet page, so the caller must know that it holds one or null; a
// null param gives null page and settings.
PopupCtx PopupKit_SheetOf(const PopupCtx& c) {
  auto* page = reinterpret_cast<PROPSHEETPAGEW*>(c.param);
  return PopupCtx{c.dialog, page, page ? Sheet_GetOEMDEV(page) : nullptr, c.def, c.param};
}

void PopupKit_ApplyTexts(HWND dialog, const char* dispTable) {
  const LocalizedTable* table = dispTable ? FindLocalizedTable(dispTable) : nullptr;
  // The kind is checked because the cast below is valid only for display-string rows.
  if (table && table->kind == TableKind::DispStrings && table->rows)
    ReplaceDlgDispString(dialog, reinterpret_cast<const DispStringItem*>(table->rows));
}

// *result is written only when the library takes the message, and the drop-down handling is then
// skipped.
BOOL PopupKit_PreProc(WORD dialogId, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, BOOL dropDowns,
                      INT_PTR* result) {
  BOOL handled = FALSE;
  const LRESULT answer = ModelLib_DlgProc(dialogId, dialog, message, wParam, lParam, &handled);
  if (handled) {
    *result = answer;
    return TRUE;
  }
  if (dropDowns) CommonDlgPreProc(dialog, message, wParam, lParam);
  return FALSE;
}

void PopupKit_Save(const PopupCtx& c) {
  if (!c.oemdev) return;
  OEMDEV* saved = Sheet_GetSavedOEMDEV(c.page);
  if (saved && saved != c.oemdev) std::memcpy(saved, c.oemdev, sizeof(OEMDEV));
  // Renews the copy that PopupKit_Cancel tries first, so a later cancel does not go back past this
  // save.
  PopupKit_KeepCopy(c.dialog, *c.oemdev);
}

// Without a kept copy, the sheet's saved settings are put back instead.
void PopupKit_Cancel(const PopupCtx& c) {
  if (!PopupKit_RestoreCopy(c.dialog, c.oemdev)) {
    const OEMDEV* saved = Sheet_GetSavedOEMDEV(c.page);
    if (saved && c.oemdev && saved != c.oemdev) std::memcpy(c.oemdev, saved, sizeof(OEMDEV));
  }
  PopupKit_DropCopy(c.dialog);
  EndDialog(c.dialog, IDCANCEL);
}

// True means the text was cut: "12a" stops at the "a", while an empty text or "12" returns false
// and leaves the edit alone.
bool PopupKit_CutToNumber(HWND dialog, int edit, bool minus, bool point) {
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, edit, text, 64);
  const WCHAR* p = text;
  while ((*p >= u'0' && *p <= u'9') || (minus && *p == u'-') || (point && *p == u'.')) ++p;
  if (!*p) return false;
  TruncateToNumericText(dialog, edit, text, minus, point);
  return true;
}

BOOL PopupKit_MeasureItem(LPARAM lParam, std::initializer_list<int> controls, UINT height) {
  auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  if (!item) return FALSE;
  for (int id : controls)
    if (item->CtlID == UINT(id)) {
      item->itemHeight = height;
      return TRUE;
    }
  return FALSE;
}

// Null for an item without a row, such as the -1 item drawn for an empty list.
const OptionRecord* PopupKit_ItemRow(const DRAWITEMSTRUCT* item) {
  return !item || item->itemID == UINT(-1) || item->itemData == ULONG_PTR(CB_ERR) || !item->itemData
             ? nullptr
             : reinterpret_cast<const OptionRecord*>(item->itemData);
}

BOOL PopupKit_DrawPictureRow(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, int row) {
  DrawItemBackground(item, 0);
  if (const OptionRecord* option = PopupKit_ItemRow(item)) {
    WCHAR text[96];
    OptionRowText(option, text, 96);
    DrawBitmapListItem32(item, imageId, maskId, row, text);
  }
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
  return TRUE;
}

void PopupKit_ReadOnly(const PopupCtx& c, std::initializer_list<int> controls) {
  if (Sheet_IsEditable(c.page)) return;
  for (int id : controls) EnableDlgItem(c.dialog, id, FALSE);
}

void PopupKit_ReadOnly(HWND dialog, const int* controls) {
  if (Sheet_IsEditable(PopupKit_Context(dialog).page)) return;
  for (; *controls; ++controls) EnableDlgItem(dialog, *controls, FALSE);
}

// ---- tenths of a millimetre ----------------------------------------------------------------------
namespace {

std::u16string Tenths(LONG value) {
  WCHAR text[32] = {};
  FormatFixed1(value, text, 32);
  return text;
}

std::u16string EditText(HWND dialog, int id) {
  WCHAR text[64] = {};
  GetDlgItemTextW(dialog, id, text, 64);
  return text;
}

// Both limits are allowed values. On failure *value keeps what it had, so half-typed input such as
// "-" changes nothing.
BOOL ParseTenths(const std::u16string& text, const TenthsField& f, LONG* value) {
  if (text.empty() || text == u"-" || text == u".") return FALSE;
  const LONG v = ParseFixed1(text.c_str());
  if (v < f.minimum || v > f.maximum) return FALSE;
  *value = v;
  return TRUE;
}

}  // namespace

// Limits of 5 and 1250 split into 0, 5, 125 and 0, giving "mm [0.5...125.0]".
std::u16string TenthsRangeLabel(LONG minimum, LONG maximum) {
  if (minimum == 0 && maximum == 0) return u"mm";
  const LONG values[4] = {minimum / 10, minimum % 10, maximum / 10, maximum % 10};
  WCHAR text[64] = {};
  VlmSubstituteNumbersW(text, 64, u"[%d.%0d...%d.%0d]", values, 4);
  return u"mm " + std::u16string(text);
}

void TenthsField_Init(HWND dialog, const TenthsField& f, LONG value) {
  // The dialog writes the edit itself in tenths ("12.5"): the up-down's own
  // integer text ("125") would lose the point and come back as a new value.
  if (HWND spin = GetDlgItem(dialog, f.spin))
    SetWindowLongPtrW(spin, GWL_STYLE, GetWindowLongPtrW(spin, GWL_STYLE) & ~LONG_PTR(UDS_SETBUDDYINT));
  // Either limit can have the longer text, since a minus sign takes a place too.
  EditLimitText(dialog, f.edit, int(std::max(Tenths(f.minimum).size(), Tenths(f.maximum).size())));
  UpDownSetBase(dialog, f.spin, 10);
  UpDownSetRange(dialog, f.spin, f.maximum, f.minimum);
  SetDlgItemTextW(dialog, f.label, TenthsRangeLabel(f.minimum, f.maximum).c_str());
  TenthsField_Show(dialog, f, value);
}

void TenthsField_Show(HWND dialog, const TenthsField& f, LONG value) {
  UpDownSetPos(dialog, f.spin, value);
  UIWorkArea* work = Sheet_GetWorkArea(PopupKit_Context(dialog).page);
  // Must be set before the text is written: the edit sends EN_UPDATE during that call, and
  // TenthsField_OnUpdate clears the flag there instead of moving the up-down again.
  if (work) work->uUiFlags |= kUiFlagIgnoreEditChange;
  SetDlgItemTextW(dialog, f.edit, Tenths(value).c_str());
}

// Typing "1a2" rewrites the edit as "12" and returns FALSE; the update this causes delivers the
// number.
BOOL TenthsField_OnUpdate(const PopupCtx& c, const TenthsField& f, LONG* value) {
  const std::u16string text = EditText(c.dialog, f.edit);
  std::u16string number;
  for (char16_t ch : text)
    if ((ch >= u'0' && ch <= u'9') || ch == u'-' || ch == u'.') number += ch;
  if (number != text) {
    SetDlgItemTextW(c.dialog, f.edit, number.c_str());
    return FALSE;  // the text set here comes back through EN_UPDATE
  }
  UIWorkArea* work = Sheet_GetWorkArea(c.page);
  if (work && (work->uUiFlags & kUiFlagIgnoreEditChange))
    work->uUiFlags &= ~kUiFlagIgnoreEditChange;
  else if (!number.empty())
    UpDownSetPos(c.dialog, f.spin, ParseFixed1(number.c_str()));
  return ParseTenths(number, f, value);
}

void TenthsField_OnSpin(const PopupCtx& c, const TenthsField& f, const NMHDR* header) {
  const auto* change = reinterpret_cast<const NMUPDOWN*>(header);
  // With a maximum of 1250, position 1245 and a step of 10 end at 1250, not 1255.
  const LONG at = std::clamp<LONG>(LONG(change->iPos) + change->iDelta, f.minimum, f.maximum);
  TenthsField_Show(c.dialog, f, at);
  // A nonzero answer makes the up-down drop its own change, as TenthsField_Show has already set
  // the position.
  SetWindowLongPtrW(c.dialog, DWLP_MSGRESULT, 1);
}

BOOL TenthsField_Read(HWND dialog, const TenthsField& f, LONG* value) {
  return ParseTenths(EditText(dialog, f.edit), f, value);
}

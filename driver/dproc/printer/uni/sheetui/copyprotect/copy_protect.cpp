// The copy-protect lists shared by the Stamp page and its editors.
#include "sheetui/copyprotect/copy_protect.h"

#include <dialog_ids.h>

#include <cstring>
#include <new>
#include <vector>

#include "cipher/secure.h"
#include "records/oemdev.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/pagekit/draw_items.h"
#include "stores/auth/password_setup.h"
#include "stores/inputrules/inputrules.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "stores/localize/tables.h"
#include "stores/sheet/sheet.h"
#include "uikit/numtext/numtext.h"
#include "uikit/uictl/uictl.h"

namespace {

// The strip of copy-protect pictures and its mask in the image library.
constexpr UINT kTypePictures = 11142, kTypePictureMask = 11143;
// The fill sets each type row to this height and the drawing compares the item's rectangle with
// it, so the two must change together.
constexpr int kTypeItemHeight = 32;
constexpr int kNameUnits = 47;  // at most 47 characters of a name are shown

bool Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }

// The table is looked up by name and cast only when it is an option table whose rows are exactly
// as large as `Row`. A table of another row size would be walked at the wrong stride, so it counts
// as absent and the list stays empty.
template <typename Row>
const Row* Rows(const char* name) {
  const LocalizedTable* t = FindLocalizedTable(name);
  return t && t->kind == TableKind::Options && t->rowSize == sizeof(Row) ? reinterpret_cast<const Row*>(t->rows)
                                                                          : nullptr;
}

// A row with an empty keyword ends the table, so no row count is needed. Null rows visit nothing.
template <typename Row, typename Visit>
void ForEachRow(const Row* rows, Visit visit) {
  for (const Row* row = rows; row && row->head.keyword[0]; ++row) visit(row);
}

// Item data is the address of the table row, put there by the fill. CB_ERR (no such item) and 0
// (an item without a row) both become null, so callers test for one value only.
template <typename Row>
const Row* ItemRow(HWND w, int id, int index) {
  const LRESULT data = ComboGetItemData(w, id, index);
  return data == CB_ERR || data == 0 ? nullptr : reinterpret_cast<const Row*>(data);
}

template <typename Row>
const Row* SelectedRow(HWND w, int id) {
  const LRESULT at = ComboGetCurSel(w, id);
  return at < 0 ? nullptr : ItemRow<Row>(w, id, int(at));
}

// Selects the first item that `match` takes, or none.
template <typename Row, typename Match>
void SelectWhere(HWND w, int id, Match match) {
  // A negative count, as an error gives, runs no loop and ends in the cleared selection below.
  const LRESULT count = ComboGetCount(w, id);
  for (LRESULT i = 0; i < count; ++i)
    if (const Row* row = ItemRow<Row>(w, id, int(i)); row && match(row)) {
      ComboSetCurSel(w, id, int(i));
      return;
    }
  // Clearing matters when the stored value is not offered: the item chosen before would otherwise
  // stay selected and be read back as the user's choice.
  ComboSetCurSel(w, id, -1);
}

// Each item keeps a pointer to its row, not an index, because rows without a text are skipped and
// positions in the list and the table then differ. The rows must therefore outlive the list's
// contents.
void FillFlagged(HWND w, int id, const CopyProtectRow* rows) {
  if (!Present(w, id)) return;
  ComboResetContent(w, id);
  ForEachRow(rows, [&](const CopyProtectRow* row) {
    // Room for the star, 47 characters and the terminator: 49 units.
    WCHAR text[kNameUnits + 2];
    // This leaves only the visit of this row; the walk goes on with the next one.
    if (!CopyProtectRowText(row, text, kNameUnits + 2)) return;
    const LRESULT at = ComboAddString(w, id, 0, text);
    if (at >= 0) ComboSetItemData(w, id, int(at), reinterpret_cast<LPARAM>(row));
  });
}

OEMDEV* Settings(const PROPSHEETPAGEW* page) { return page ? Sheet_GetOEMDEV(page) : nullptr; }

}  // namespace

// The strip holds the plain pictures of ids 1 to 4 at 0 to 3 and the marked ones at 4 to 7: id 3
// gives 2, or 6 with `iconShown` set. A null row or an id out of range falls back to picture 0.
int CopyProtectTypePicture(const OptionRecord* row) {
  if (!row || row->id < 1 || row->id > 4) return 0;
  return row->iconShown ? int(row->id) + 3 : int(row->id) - 1;
}

bool CopyProtectRowText(const CopyProtectRow* row, LPWSTR text, int capacity) {
  if (!row || capacity < 2) return false;
  // The copy stops after 47 units and the array starts zeroed, so the name is terminated even when
  // `displayName` fills its field.
  WCHAR name[kNameUnits + 1] = {};
  for (int i = 0; i < kNameUnits && row->displayName[i]; ++i) name[i] = row->displayName[i];
  // Both flags are needed for the star. A registered row that is not defined shows its plain name,
  // and is offered even if that name is empty.
  if (row->deviceRegistered && row->defined) {
    if (!name[0]) return false;
    text[0] = u'*';
    // The star has used one unit, so one less is left for the name and its terminator.
    lstrcpynW(text + 1, name, capacity - 1);
    return true;
  }
  lstrcpynW(text, name, capacity);
  return true;
}

void CopyProtect_FillTypeCombo(HWND w, LPVOID, int id) {
  if (!Present(w, id)) return;
  ComboResetContent(w, id);
  ForEachRow(Rows<OptionRow144>("CopyProtect_op"), [&](const OptionRow144* row) {
    WCHAR text[96];
    OptionRowText(&row->head, text, 96);
    const LRESULT at = ComboAddString(w, id, 0, text);
    if (at < 0) return;
    ComboSetItemData(w, id, int(at), reinterpret_cast<LPARAM>(row));
    // The height is set for this item alone. The closed field of the combo box keeps its own
    // height, which is why the drawing also copes with lower rectangles.
    SendDlgItemMessageW(w, id, CB_SETITEMHEIGHT, WPARAM(at), kTypeItemHeight);
  });
}

// A type that no row carries leaves the list without a selection, and `CopyProtect_ReadType` then
// returns 0 and keeps the stored value.
void CopyProtect_SelectType(HWND w, const PROPSHEETPAGEW* page, int id) {
  const OEMDEV* d = Settings(page);
  if (!d || !Present(w, id)) return;
  const LONG type = d->nCSE_CopyProtectOp;
  SelectWhere<OptionRow144>(w, id, [&](const OptionRow144* row) { return row->head.id == type; });
}

int CopyProtect_ReadType(HWND w, const PROPSHEETPAGEW* page, int id) {
  // The control is tested before the settings, so a window without the list succeeds even when
  // `page` is null.
  if (!Present(w, id)) return 1;
  OEMDEV* d = Settings(page);
  const OptionRow144* row = SelectedRow<OptionRow144>(w, id);
  if (!row || !d) return 0;
  d->nCSE_CopyProtectOp = BYTE(row->head.id);
  return 1;
}

void CopyProtect_DrawTypeItem(HWND, const DRAWITEMSTRUCT* item) {
  if (!item) return;
  // Windows passes item -1 when an empty combo box has the focus. There is no row to draw then,
  // only the focus rectangle.
  const bool real = item->itemID != UINT(-1);
  if (real && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
    DrawItemBackground(item, 0);
    const auto* row = reinterpret_cast<const OptionRow144*>(item->itemData);
    if (row && item->itemData != ULONG_PTR(CB_ERR)) {
      WCHAR text[96];
      OptionRowText(&row->head, text, 96);
      // A field too low for the picture (a dialog's list of normal height)
      // shows the name alone rather than a cut picture.
      if (item->rcItem.bottom - item->rcItem.top < kTypeItemHeight)
        DrawCentredItemText(item, text);
      else
        DrawBitmapListItem32(item, kTypePictures, kTypePictureMask, CopyProtectTypePicture(&row->head), text);
    }
  }
  // Besides a focus change, the rectangle is drawn after a full or selection redraw if the item is
  // marked as focused and its control really holds the keyboard focus.
  if (!real || (item->itemAction & ODA_FOCUS) ||
      ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
    DrawItemFocusRect(item, 0);
}

// The strings the device registered are the sheet's own (another printer's
// sheet in the process has its own device); without a sheet, the model's.
void CopyProtect_FillStringCombo(HWND w) {
  const CopyProtectRow* rows = CopyProtect_SheetStrings(Sheet_FromWindow(w), FALSE);
  FillFlagged(w, ctl::kCopyProtectString, rows ? rows : Rows<CopyProtectRow>("CPE_String"));
}
void CopyProtect_FillPatternCombo(HWND w) {
  FillFlagged(w, ctl::kCopyProtectPattern, Rows<CopyProtectRow>("CPE_CP_Pattern"));
}

void CopyProtect_SelectString(HWND w, const PROPSHEETPAGEW* page) {
  const OEMDEV* d = Settings(page);
  if (!d || !Present(w, ctl::kCopyProtectString)) return;
  // Any nonzero kind counts as registered, and it decides which of the two stored ids is looked
  // up.
  const bool registered = d->nStampType != 0;
  const LONG id = registered ? d->nRecordStamp : d->nFixedStamp;
  // Ids repeat between fixed and registered strings: the kind tells them apart.
  SelectWhere<CopyProtectRow>(w, ctl::kCopyProtectString, [&](const CopyProtectRow* row) {
    return (row->deviceRegistered != 0) == registered && row->head.id == id;
  });
}

void CopyProtect_SelectPattern(HWND w, const PROPSHEETPAGEW* page) {
  const OEMDEV* d = Settings(page);
  if (!d || !Present(w, ctl::kCopyProtectPattern)) return;
  const LONG id = d->nBackPattern;
  // A fixed row with the same id is passed over, since `CopyProtect_ReadPattern` never stores one.
  SelectWhere<CopyProtectRow>(w, ctl::kCopyProtectPattern,
                              [&](const CopyProtectRow* row) { return row->deviceRegistered && row->head.id == id; });
}

// Unlike the type list, a missing string list returns 0, the same as no selection.
int CopyProtect_ReadString(HWND w, const PROPSHEETPAGEW* page) {
  OEMDEV* d = Settings(page);
  const CopyProtectRow* row = Present(w, ctl::kCopyProtectString) ? SelectedRow<CopyProtectRow>(w, ctl::kCopyProtectString) : nullptr;
  if (!row || !d) return 0;
  // Only the id of the chosen kind is written, together with the kind. The other id keeps its
  // earlier value.
  if (row->deviceRegistered) {
    d->nRecordStamp = BYTE(row->head.id);
    d->nStampType = 1;
  } else {
    d->nFixedStamp = BYTE(row->head.id);
    d->nStampType = 0;
  }
  return 1;
}

int CopyProtect_ReadPattern(HWND w, const PROPSHEETPAGEW* page) {
  OEMDEV* d = Settings(page);
  const CopyProtectRow* row = Present(w, ctl::kCopyProtectPattern) ? SelectedRow<CopyProtectRow>(w, ctl::kCopyProtectPattern) : nullptr;
  if (!row || !d) return 0;
  // Choosing a fixed row still returns 1, but the pattern stored before stays in force.
  if (row->deviceRegistered) d->nBackPattern = BYTE(row->head.id);
  return 1;
}

void DecryptPasswordToWide(HANDLE printer, const BYTE* stored, LONG storedLength, DWORD size, LPWSTR output) {
  if (!stored || !output || size == 0) return;
  std::vector<BYTE> clear;
  std::vector<WCHAR> wide;
  try {
    // One byte more than `size` leaves room for a terminator even when the deciphered text fills
    // the whole field.
    clear.assign(size + 1, 0);
    wide.assign(size + 1, 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  // Deciphering works in place, so it is done on a copy and the stored bytes stay as they are.
  std::memcpy(clear.data(), stored, size);
  // A negative length or one past the field becomes 0, which gives an empty text: 500 for a field
  // of 73 bytes is treated like no password.
  const LONG length = storedLength >= 0 && DWORD(storedLength) <= size ? storedLength : 0;
  if (length > 0 && DecryptPassword(printer, clear.data(), length, size) <= 0) clear[0] = 0;
  if (length == 0) clear[0] = 0;
  clear[size] = 0;
  MultiByteToWideChar(1252, 0, reinterpret_cast<LPCSTR>(clear.data()), -1, wide.data(), int(size));
  wide[size - 1] = 0;
  // All `size` units are copied, so the caller's buffer must hold that many. The zeros behind the
  // text overwrite whatever the buffer held before.
  std::memcpy(output, wide.data(), size * sizeof(WCHAR));
  // The clear text lives on in the caller's buffer alone.
  SecureZero(clear.data(), clear.size());
  SecureZero(wide.data(), wide.size() * sizeof(WCHAR));
}

BOOL CopyPassword_InPlace(HANDLE printer, const OEMDEV& settings) {
  WCHAR password[80] = {};
  DecryptPasswordToWide(printer, settings.szCopyPass, settings.wCopyPassLen, 80, password);
  const FieldRule* rule = FindFieldRule(ctl::kCSPasswordEdit);
  // The minimum is never below 1, so an empty password, or one that could not be deciphered, does
  // not pass under a rule that sets none.
  const LONG minimum = rule && rule->minLength > 0 ? rule->minLength : 1;
  const bool longEnough = lstrlenW(password) >= minimum;
  // The length is taken first, because the wipe leaves nothing to measure.
  SecureZero(password, sizeof password);
  return longEnough ? TRUE : FALSE;
}

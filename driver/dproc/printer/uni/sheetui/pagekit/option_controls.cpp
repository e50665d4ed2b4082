// Option lists, check boxes and fields by place.
#include "sheetui/pagekit/option_controls.h"

#include <cstring>

#include "model/option_lists.h"
#include "sheetui/pagekit/draw_items.h"
#include "sheetui/hints/stop_icons.h"
#include "uikit/uictl/uictl.h"

// Moves values between the packed settings block, the dialog's controls and the option rows.
// Fields are reached by offset and size and copied with memcpy, because a packed field may be
// unaligned; sizes other than 1, 2 and 4 read as 0 and write nothing. Combo items carry the
// address of their row, so the tables must outlive the items.
LONG PageKit_ReadField(const OEMDEV& d, FieldRef f) {
  const BYTE* at = reinterpret_cast<const BYTE*>(&d) + f.offset;
  if (f.size == 1) return *at;
  if (f.size == 2) {
    SHORT v;
    std::memcpy(&v, at, 2);
    return v;
  }
  if (f.size == 4) {
    LONG v;
    std::memcpy(&v, at, 4);
    return v;
  }
  return 0;
}

void PageKit_WriteField(OEMDEV& d, FieldRef f, LONG value) {
  BYTE* at = reinterpret_cast<BYTE*>(&d) + f.offset;
  // The sign is lost here: -1 is stored as 255 and PageKit_ReadField gives 255 back.
  if (f.size == 1) {
    *at = BYTE(value);
  } else if (f.size == 2) {
    // Only the low 16 bits survive, so 70000 is stored as 4464.
    const SHORT v = SHORT(value);
    std::memcpy(at, &v, 2);
  } else if (f.size == 4) {
    std::memcpy(at, &value, 4);
  }
}

bool PageKit_Present(HWND w, int id) { return IsDlgItemPresent(w, id) != FALSE; }

void PageKit_SetCheck(HWND w, int id, bool on) {
  if (PageKit_Present(w, id)) ButtonSetCheck(w, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// A three-state box in its indeterminate state counts as not checked.
bool PageKit_Checked(HWND w, int id) { return ButtonGetCheck(w, id) == BST_CHECKED; }

void PageKit_FillOptionCombo(HWND w, int combo, const OptionRecord* list,
                             bool (*keep)(const OptionRecord*, const void*), const void* context) {
  if (!PageKit_Present(w, combo)) return;
  ComboResetContent(w, combo);
  for (const OptionRecord* row = list; row && row->keyword[0]; row = NextOptionRow(row)) {
    // The loop has already stopped at an empty keyword, so `keep` never sees the end row.
    if (keep && !keep(row, context)) continue;
    WCHAR text[96];
    OptionRowText(row, text, 96);
    const LRESULT at = ComboAddString(w, combo, 0, text);
    // The index comes from the combo because a sorted one need not append.
    if (at >= 0) ComboSetItemData(w, combo, int(at), reinterpret_cast<LPARAM>(row));
  }
}

const OptionRecord* PageKit_SelectedRow(HWND w, int combo) {
  const LRESULT at = ComboGetCurSel(w, combo);
  if (at < 0) return nullptr;
  const LRESULT data = ComboGetItemData(w, combo, int(at));
  return data == CB_ERR || data == 0 ? nullptr : reinterpret_cast<const OptionRecord*>(data);
}

bool PageKit_SelectId(HWND w, int combo, LONG id) {
  const LRESULT count = ComboGetCount(w, combo);
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT data = ComboGetItemData(w, combo, int(i));
    if (data != CB_ERR && data && reinterpret_cast<const OptionRecord*>(data)->id == id) {
      ComboSetCurSel(w, combo, int(i));
      return true;
    }
  }
  // A row that `keep` left out has no item, so its id ends here and clears the selection.
  ComboSetCurSel(w, combo, -1);
  return false;
}

// What the two device overlay dialogs share: the sheet behind a dialog and
// the notices a change sends to the page that opened it.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <string>

#include "records/oemdev.h"
#include "records/sheet_context.h"

namespace devovl {

inline PROPSHEETPAGEW* Page(HWND dialog) {
  return reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(dialog, DWLP_USER));
}
// The page a modal dialog was opened from (its owner, or the sheet frame's
// current page when the frame owns it).
HWND OwnerPage(HWND dialog);
// PSM_CHANGED for the opening page; the favourite choice becomes "Untitled".
void NotifyChanged(HWND dialog);
void MarkFavouritesChanged(HWND dialog);

// Report-view helpers: a column and a row's cell.
void InsertColumn(HWND list, int column, const std::u16string& title, int width, int format);
void SetCell(HWND list, int row, int column, const std::u16string& text);
std::u16string Cell(HWND list, int row, int column);

// The texts of an owner-drawn report row in the DC's text colour over what
// is there: each clipped to its column, 1 pixel (column 0) or 3 pixels
// (the others) right of the column's edge and 2 below the row's top.
void DrawRowTexts(const DRAWITEMSTRUCT* item);

}  // namespace devovl

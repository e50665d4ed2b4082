// Owner-drawn option rows and pictures.
#include "sheetui/pagekit/draw_items.h"

#include <cstring>

#include "model/option_lists.h"
#include "uikit/numtext/numtext.h"
#include "state/state.h"
#include "uikit/uictl/uictl.h"

namespace {

// Paints owner-drawn list items and masked pictures. List items take their text and icon from the
// option row that the item data points to, while each picture is a bitmap plus a mask from the
// image library. The picture routines all end in DrawMaskedPart, which loads both bitmaps, asks a
// callback which part to draw and where, and releases what it created before it returns. The
// callbacks differ only in how they place the picture or cut a cell out of it.
HBITMAP LoadImageBitmap(UINT id) {
  return LoadBitmapW(reinterpret_cast<HINSTANCE>(GetImgResInst()), MAKEINTRESOURCEW(id));
}

// Draws the part of the pair that `source` picks given the picture's size
// (its left, top, width and height, and where its top-left corner goes).
template <typename Source>
void DrawMaskedPart(HDC dc, UINT imageId, UINT maskId, Source source) {
  HBITMAP image = LoadImageBitmap(imageId), mask = LoadImageBitmap(maskId);
  BITMAP info{};
  RECT part{};
  POINT at{};
  // The callback runs last because it needs the picture's size. A failed load or a false from the
  // callback skips the drawing but still reaches the two deletes below.
  if (image && mask && GetObjectW(image, sizeof info, &info) && source(info.bmWidth, info.bmHeight, &part, &at)) {
    HDC memory = CreateCompatibleDC(dc);
    // A monochrome mask takes the target's text colour for its 0 bits and the background colour
    // for its 1 bits, so black and white make it a true AND mask whatever colours the caller had
    // set.
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), back = SetBkColor(dc, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(memory, mask);
    BitBlt(dc, at.x, at.y, part.right, part.bottom, memory, part.left, part.top, SRCAND);
    SelectObject(memory, image);
    // The AND left black where the mask is black, so XOR puts the picture's own colours there;
    // where the mask is white, a black picture pixel leaves the background as it was.
    BitBlt(dc, at.x, at.y, part.right, part.bottom, memory, part.left, part.top, SRCINVERT);
    // A bitmap cannot be deleted while it is selected into a DC, so the first object goes back
    // before the deletes.
    SelectObject(memory, old);
    SetBkColor(dc, back);
    SetTextColor(dc, text);
    DeleteDC(memory);
  }
  if (mask) DeleteObject(mask);
  if (image) DeleteObject(image);
}

// Draws the whole pair with its top-left corner placed by `place` (given the picture's size).
template <typename Place>
void DrawMasked(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, Place place) {
  if (!item) return;
  DrawMaskedPart(item->hDC, imageId, maskId, [&](LONG w, LONG h, RECT* part, POINT* at) {
    *at = place(w, h);
    *part = RECT{0, 0, w, h};
    return true;
  });
}

}  // namespace

OptionRecord OptionRowHead(const OptionRecord* row) {
  OptionRecord head{};
  // A null row gives an all-zero head, whose rowSize of 0 also ends a walk in NextOptionRowOf.
  if (row) std::memcpy(&head, row, sizeof head);
  return head;
}

void OptionRowText(const OptionRecord* row, LPWSTR text, int capacity) {
  if (!text || capacity <= 0) return;
  text[0] = 0;
  if (!row) return;
  const auto* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(row) + sizeof(OptionRecord));
  const DWORD rowSize = OptionRowHead(row).rowSize;
  // The size test comes first so that name[0] is read only when the row has at least two units
  // behind its head.
  if (rowSize >= sizeof(OptionRecord) + 2 * sizeof(WCHAR) && name[0]) {
    // With the name at byte 48, a row of 146 bytes has room for (146 - 48) / 2 = 49 units,
    // terminator included. The smaller of this and the buffer is the limit, so a name without a
    // terminator cannot run on into the next row.
    const int units = int((rowSize - sizeof(OptionRecord)) / sizeof(WCHAR));
    lstrcpynW(text, name, capacity < units ? capacity : units);
    return;
  }
  MultiByteToWideChar(CP_ACP, 0, row->keyword, -1, text, capacity);
  // The conversion fails when the keyword does not fit and may then leave no terminator.
  text[capacity - 1] = 0;
}

void DrawIconComboItem(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  DrawItemBackground(item, 0);
  const auto* row = reinterpret_cast<const OptionRecord*>(item->itemData);
  if (item->itemID != UINT(-1) && row && item->itemData != ULONG_PTR(CB_ERR)) {
    WCHAR text[96];
    OptionRowText(row, text, 96);
    const OptionRecord head = OptionRowHead(row);
    // A marked row without an icon of its own gets the warning icon; an unmarked row passes 0 even
    // if it has an iconId.
    DrawIconListItem(item, head.iconShown ? (head.iconId ? head.iconId : OPTION_ICON_WARNING) : 0, text);
  }
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
}

void DrawMarkedListItem(HWND, const DRAWITEMSTRUCT* item, bool focusOnChangeOnly) {
  if (!item) return;
  const bool focusChange = (item->itemAction & ODA_FOCUS) != 0;
  // The item state alone is not enough: the control must also hold the keyboard focus.
  const bool focused = (item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem;
  if (item->itemID != UINT(-1)) {
    DrawItemBackground(item, 0);
    const auto* row = reinterpret_cast<const OptionRecord*>(item->itemData);
    if (row && item->itemData != ULONG_PTR(CB_ERR)) {
      WCHAR text[96];
      OptionRowText(row, text, 96);
      DrawIconListItem(item, row->iconShown ? OPTION_ICON_WARNING : 0, text);
    }
  }
  if (focusChange || (!focusOnChangeOnly && focused)) DrawItemFocusRect(item, 0);
}

void DrawCenteredMaskedBitmap(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId) {
  DrawMasked(item, imageId, maskId, [&](LONG w, LONG h) {
    // An item from 10 to 110 and a picture 40 wide give (10 + 110 - 40) / 2 = 40, which leaves 30
    // on each side. A picture larger than the item sticks out evenly.
    return POINT{(item->rcItem.left + item->rcItem.right - w) / 2, (item->rcItem.top + item->rcItem.bottom - h) / 2};
  });
}

void DrawMaskedBitmapCell(HDC dc, int x, int y, UINT imageId, UINT maskId, int row, int size) {
  if (!dc || row < 0 || size <= 0) return;
  DrawMaskedPart(dc, imageId, maskId, [&](LONG w, LONG h, RECT* part, POINT* at) {
    // The whole cell must lie inside the picture: at size 16 a picture 48 high has rows 0 to 2,
    // since row 2 needs 3 * 16 = 48 and row 3 would need 64.
    if (LONG(row + 1) * size > h || size > w) return false;
    *part = RECT{0, row * size, size, size};
    *at = POINT{x, y};
    return true;
  });
}

void DrawTopCenteredMaskedBitmap(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId) {
  DrawMasked(item, imageId, maskId,
             [&](LONG w, LONG) { return POINT{(item->rcItem.left + item->rcItem.right - w) / 2, item->rcItem.top}; });
}

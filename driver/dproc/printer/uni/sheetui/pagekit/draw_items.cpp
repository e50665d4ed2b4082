// Owner-drawn option rows and pictures.
#include "sheetui/pagekit/draw_items.h"

#include <cstring>

#include "model/option_lists.h"
#include "uikit/numtext/numtext.h"
#include "state/state.h"
#include "uikit/uictl/uictl.h"

namespace {

HBITMAP LoadImageBitmap(UINT id) {
  return LoadBitmapW(reinterpret_cast<HINSTANCE>(GetImgResInst()), MAKEINTRESOURCEW(id));
}

// Draws the pair with its top-left corner placed by `place` (given the picture's size).
template <typename Place>
void DrawMasked(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, Place place) {
  if (!item) return;
  HBITMAP image = LoadImageBitmap(imageId), mask = LoadImageBitmap(maskId);
  BITMAP info{};
  if (image && mask && GetObjectW(image, sizeof info, &info)) {
    const POINT at = place(info.bmWidth, info.bmHeight);
    HDC memory = CreateCompatibleDC(item->hDC);
    const COLORREF text = SetTextColor(item->hDC, RGB(0, 0, 0)), back = SetBkColor(item->hDC, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(memory, mask);
    BitBlt(item->hDC, at.x, at.y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCAND);
    SelectObject(memory, image);
    BitBlt(item->hDC, at.x, at.y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCINVERT);
    SelectObject(memory, old);
    SetBkColor(item->hDC, back);
    SetTextColor(item->hDC, text);
    DeleteDC(memory);
  }
  if (mask) DeleteObject(mask);
  if (image) DeleteObject(image);
}

}  // namespace

OptionRecord OptionRowHead(const OptionRecord* row) {
  OptionRecord head{};
  if (row) std::memcpy(&head, row, sizeof head);
  return head;
}

void OptionRowText(const OptionRecord* row, LPWSTR text, int capacity) {
  if (!text || capacity <= 0) return;
  text[0] = 0;
  if (!row) return;
  const auto* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(row) + sizeof(OptionRecord));
  const DWORD rowSize = OptionRowHead(row).rowSize;
  if (rowSize >= sizeof(OptionRecord) + 2 * sizeof(WCHAR) && name[0]) {
    const int units = int((rowSize - sizeof(OptionRecord)) / sizeof(WCHAR));
    lstrcpynW(text, name, capacity < units ? capacity : units);
    return;
  }
  MultiByteToWideChar(CP_ACP, 0, row->keyword, -1, text, capacity);
  text[capacity - 1] = 0;
}

void DrawOptionRowItem(const DRAWITEMSTRUCT* item) {
  if (!item) return;
  DrawItemBackground(item, 0);
  const auto* row = reinterpret_cast<const OptionRecord*>(item->itemData);
  if (item->itemID != UINT(-1) && row && item->itemData != ULONG_PTR(CB_ERR)) {
    WCHAR text[96];
    OptionRowText(row, text, 96);
    const OptionRecord head = OptionRowHead(row);
    DrawIconListItem(item, head.iconShown ? (head.iconId ? head.iconId : OPTION_ICON_WARNING) : 0, text);
  }
  if (item->itemState & ODS_FOCUS) DrawItemFocusRect(item, 0);
}

void DrawMarkedListItem(HWND, const DRAWITEMSTRUCT* item, bool focusOnChangeOnly) {
  if (!item) return;
  const bool focusChange = (item->itemAction & ODA_FOCUS) != 0;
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
    return POINT{(item->rcItem.left + item->rcItem.right - w) / 2, (item->rcItem.top + item->rcItem.bottom - h) / 2};
  });
}

void DrawTopCenteredMaskedBitmap(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId) {
  DrawMasked(item, imageId, maskId,
             [&](LONG w, LONG) { return POINT{(item->rcItem.left + item->rcItem.right - w) / 2, item->rcItem.top}; });
}

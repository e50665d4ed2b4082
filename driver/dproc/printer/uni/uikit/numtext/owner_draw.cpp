// Painting helpers of the owner-drawn list and combo boxes.
#include "uikit/numtext/numtext.h"

void DrawItemBackground(const DRAWITEMSTRUCT* item, int inflate) {
  if (!item) return;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  // A disabled combo keeps the face colour; a list box item never greys its background.
  const bool greyed = (item->itemState & ODS_DISABLED) != 0 && item->CtlType != ODT_LISTBOX;
  const int colour = selected ? (greyed ? COLOR_INACTIVECAPTION : COLOR_HIGHLIGHT) : (greyed ? COLOR_BTNFACE : COLOR_WINDOW);
  RECT r = item->rcItem;
  InflateRect(&r, inflate, inflate);
  HBRUSH brush = CreateSolidBrush(GetSysColor(colour));
  FillRect(item->hDC, &r, brush);
  DeleteObject(brush);
}

void DrawItemFocusRect(const DRAWITEMSTRUCT* item, int inflate) {
  if (!item) return;
  RECT r = item->rcItem;
  InflateRect(&r, inflate, inflate);
  DrawFocusRect(item->hDC, &r);
}

ULONGLONG GetBitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP || GetObjectW(bitmap, sizeof info, &info) != static_cast<int>(sizeof info)) return 0;
  return static_cast<ULONGLONG>(static_cast<DWORD>(info.bmWidth)) |
         (static_cast<ULONGLONG>(static_cast<DWORD>(info.bmHeight)) << 32);
}

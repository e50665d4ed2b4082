// Owner-drawn list and combo items: a system icon, a masked picture of the
// image library, the text in the colour of the item's state.
#include "state/state.h"
#include "uikit/uictl/uictl.h"

namespace {

// DrawBitmapListItem alone tests for this value; DrawIconListItem2 would hand it to LoadIconW like
// any other id.
constexpr UINT kNoIconColumn = 0xFFFF;

// The low word of the dialog base units is the system font's average character width. A width of 8
// gives gaps of 4 pixels, the figure the tests count with.
int HalfBaseUnit() { return LOWORD(GetDialogBaseUnits()) / 2; }

// Selection is tested first, so an item that is both selected and disabled gets the highlight text
// colour, not grey.
COLORREF StateTextColour(UINT state) {
  if (state & ODS_SELECTED) return GetSysColor(COLOR_HIGHLIGHTTEXT);
  if (state & ODS_DISABLED) return GetSysColor(COLOR_GRAYTEXT);
  return GetSysColor(COLOR_WINDOWTEXT);
}

// The DC belongs to the caller, so its colour and mode are put back. Transparent mode keeps the
// glyph cells from wiping out the background already painted.
BOOL DrawItemText(const DRAWITEMSTRUCT* item, int x, int y, LPCWSTR text) {
  const COLORREF oldColour = SetTextColor(item->hDC, StateTextColour(item->itemState));
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  const BOOL ok = TextOutW(item->hDC, x, y, text, lstrlenW(text));
  SetBkMode(item->hDC, oldMode);
  SetTextColor(item->hDC, oldColour);
  return ok;
}

// The height comes from the font selected into the item's DC, so that font must already be in
// place. For an item from 0 to 40 and a text 16 high the top is (40 + 0 - 16) / 2 = 12.
int CentredTextTop(const DRAWITEMSTRUCT* item, LPCWSTR text) {
  SIZE extent{};
  GetTextExtentPoint32W(item->hDC, text, lstrlenW(text), &extent);
  return (item->rcItem.bottom + item->rcItem.top - extent.cy) / 2;
}

// The caller owns the bitmap and frees it with DeleteObject; the result is null when the load
// fails.
HBITMAP LoadImageBitmap(UINT id) {
  return LoadBitmapW(reinterpret_cast<HINSTANCE>(GetImgResInst()), MAKEINTRESOURCEW(id));
}

// Row `row` of a picture strip, stretched to size x size at (x, y): the mask
// with SRCAND, then the picture with SRCINVERT; the picture alone with SRCAND.
void DrawMaskedCell(HDC dc, int x, int y, int size, HBITMAP image, HBITMAP mask, int row, int sourceWidth) {
  HDC memory = CreateCompatibleDC(dc);
  if (!memory) return;
  // When a monochrome mask goes to a colour DC, its 0 bits take the text colour and its 1 bits the
  // background colour. With black and white, SRCAND clears the 0 bits and keeps what lies under
  // the 1 bits.
  const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
  HGDIOBJ old = nullptr;
  if (mask) {
    old = SelectObject(memory, mask);
    StretchBlt(dc, x, y, size, size, memory, 0, row * size, sourceWidth, size, SRCAND);
    SelectObject(memory, image);
    // XOR leaves the destination alone only where the picture is black, so the picture must be
    // black wherever its mask is white.
    StretchBlt(dc, x, y, size, size, memory, 0, row * size, sourceWidth, size, SRCINVERT);
  } else {
    old = SelectObject(memory, image);
    StretchBlt(dc, x, y, size, size, memory, 0, row * size, sourceWidth, size, SRCAND);
  }
  // The first bitmap goes back before the callers delete image and mask, as GDI does not delete a
  // bitmap that is still selected into a DC.
  SelectObject(memory, old);
  SetBkColor(dc, oldBack);
  SetTextColor(dc, oldText);
  DeleteDC(memory);
}

void DrawSystemIcon(HDC dc, UINT iconId, int x, int y, int size) {
  // Icons loaded with a null instance are shared by the system and must not be destroyed here.
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(iconId));
  if (icon) DrawIconEx(dc, x, y, icon, size, size, 0, nullptr, DI_NORMAL);
}

}  // namespace

BOOL DrawIconListItem2(const DRAWITEMSTRUCT* item, UINT iconId, LPCWSTR text) {
  if (!item) return FALSE;
  const RECT& r = item->rcItem;
  if (iconId) DrawSystemIcon(item->hDC, iconId, r.left, r.top, r.bottom - r.top);
  if (!text) return TRUE;
  // Only a combo's edit field without an icon moves its text to the left. List rows without an
  // icon keep the 20 pixels, so their texts line up with rows that have one.
  const int x = iconId == 0 && (item->itemState & ODS_COMBOBOXEDIT) ? r.left + 4 : r.left + 20;
  return DrawItemText(item, x, r.top + 1, text);
}

void DrawIconListItem(const DRAWITEMSTRUCT* item, UINT iconId, LPCWSTR text) { DrawIconListItem2(item, iconId, text); }

void DrawCentredItemText(const DRAWITEMSTRUCT* item, LPCWSTR text) {
  if (item && text) DrawItemText(item, item->rcItem.left + 4, CentredTextTop(item, text), text);
}

void DrawBitmapListItem(const DRAWITEMSTRUCT* item, UINT iconId, UINT imageId, UINT maskId, int row, LPCWSTR text,
                        int size, int sourceWidth) {
  if (!item) return;
  const RECT& r = item->rcItem;
  const int half = HalfBaseUnit();
  const bool iconColumn = iconId != kNoIconColumn;
  const int columnWidth = iconColumn ? half + 16 : 0;
  // With left 10, half 4, an icon column, size 16 and source width 32 in a 40 high item, the top
  // is 12, the picture starts at 10 + 4 + 20 = 34 and the text at 10 + 8 + 32 + 20 = 70. The text
  // offset uses the source width, not the drawn size.
  const int top = r.top + (r.bottom - r.top - size) / 2;
  if (iconColumn && iconId != 0) DrawSystemIcon(item->hDC, iconId, r.left + half, top, size);
  HBITMAP image = LoadImageBitmap(imageId);
  // A mask that fails to load ends up like mask id 0: the picture is drawn alone with SRCAND.
  HBITMAP mask = maskId ? LoadImageBitmap(maskId) : nullptr;
  if (image) DrawMaskedCell(item->hDC, r.left + half + columnWidth, top, size, image, mask, row, sourceWidth);
  if (mask) DeleteObject(mask);
  if (image) DeleteObject(image);
  if (text) DrawItemText(item, r.left + 2 * half + sourceWidth + columnWidth, CentredTextTop(item, text), text);
}

void DrawBitmapListItem32(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, int row, LPCWSTR text) {
  DrawBitmapListItem(item, kNoIconColumn, imageId, maskId, row, text, 32, 32);
}

void DrawBitmapListItemOverlay(const DRAWITEMSTRUCT* item, UINT imageId, UINT maskId, int row, LPCWSTR text,
                               UINT overlayImageId, UINT overlayMaskId) {
  if (!item) return;
  const RECT& r = item->rcItem;
  const int half = HalfBaseUnit();
  const int x = r.left + half, top = r.top + (r.bottom - r.top - 32) / 2;
  HBITMAP image = LoadImageBitmap(imageId), mask = LoadImageBitmap(maskId);
  // Unlike DrawBitmapListItem, a missing mask suppresses the picture here, and the overlay with
  // it; the text is drawn regardless.
  if (image && mask) {
    DrawMaskedCell(item->hDC, x, top, 32, image, mask, row, 32);
    HBITMAP overlay = LoadImageBitmap(overlayImageId), overlayMask = LoadImageBitmap(overlayMaskId);
    // The overlay uses row 0 of its own strip whatever `row` is, and has to come second to lie on
    // top.
    if (overlay && overlayMask) DrawMaskedCell(item->hDC, x, top, 32, overlay, overlayMask, 0, 32);
    if (overlayMask) DeleteObject(overlayMask);
    if (overlay) DeleteObject(overlay);
  }
  if (mask) DeleteObject(mask);
  if (image) DeleteObject(image);
  if (text) DrawItemText(item, r.left + 2 * half + 32, CentredTextTop(item, text), text);
}

#include "sheetui/watermarkui/watermark_sheet.h"

#include <cstring>
#include <new>

#include "records/sheet_context.h"
#include "sheetui/pagekit/draw_items.h"
#include "stores/localize/builders.h"
#include "stores/sheet/sheet.h"
#include "stores/watermark/watermark_store.h"

namespace {

constexpr UINT kListIcons = 482, kListIconMask = 483;
constexpr int kIconCell = 16;

int CALLBACK OnFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (!(type & TRUETYPE_FONTTYPE) || (type & DEVICE_FONTTYPE)) return 1;
  const WCHAR first = font->lfFaceName[0];
  if (first == u'$' || first == u'&' || first == u'@' || first == 0) return 1;
  FontFaceList_Add(reinterpret_cast<FontFaceList*>(param), font->lfFaceName, font);
  return 1;
}

}  // namespace

void BuildFontFaceList(HDC dc, FontFaceList* list) {
  if (!dc || !list) return;
  LOGFONTW all{};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(dc, &all, &OnFace, reinterpret_cast<LPARAM>(list), 0);
}

void WatermarkSheet_Attach(const PROPSHEETPAGEW* page) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!work || !native) return;
  if (!native->pWmkDrawCache) native->pWmkDrawCache = CreateWatermarkDrawing();
  WatermarkSheet_Faces(page);
  ++work->nWmkDrawRefs;
}

void WatermarkSheet_Detach(const PROPSHEETPAGEW* page) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!work || !native || work->nWmkDrawRefs <= 0) return;
  if (--work->nWmkDrawRefs > 0) return;
  FreeWatermarkDrawing(static_cast<WatermarkDrawing*>(native->pWmkDrawCache));
  native->pWmkDrawCache = nullptr;
  delete static_cast<FontFaceList*>(native->pFontFaces);
  native->pFontFaces = nullptr;
}

LONG WatermarkSheet_Holders(const PROPSHEETPAGEW* page) {
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  return work ? work->nWmkDrawRefs : 0;
}

WatermarkDrawing* WatermarkSheet_Drawing(const PROPSHEETPAGEW* page) {
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  return native ? static_cast<WatermarkDrawing*>(native->pWmkDrawCache) : nullptr;
}

void WatermarkSheet_Refresh(const PROPSHEETPAGEW* page, const OEMDEV& oemdev, const OemWmkInfo& watermark) {
  WatermarkDrawing* drawing = WatermarkSheet_Drawing(page);
  if (!drawing) return;
  WatermarkDrawing_SetPaper(drawing, oemdev.nOrientation == DMORIENT_PORTRAIT, oemdev.sizPaper.cx, oemdev.sizPaper.cy);
  WatermarkRecord copy;
  std::memcpy(&copy, &watermark, sizeof copy);
  CopyWatermarkDef(drawing, copy);
}

const FontFaceList* WatermarkSheet_Faces(const PROPSHEETPAGEW* page) {
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!native) return nullptr;
  if (!native->pFontFaces) {
    auto* list = new (std::nothrow) FontFaceList;
    if (!list) return nullptr;
    HDC dc = GetDC(nullptr);
    BuildFontFaceList(dc, list);
    if (dc) ReleaseDC(nullptr, dc);
    native->pFontFaces = list;
  }
  return static_cast<const FontFaceList*>(native->pFontFaces);
}

const OemWmkInfo* FindBuiltinWatermark(const char* key) {
  char wanted[33] = {};
  std::memcpy(wanted, key, 32);
  if (!wanted[0]) return nullptr;
  const WatermarkRecord* table = BuiltinWatermarkTable();
  for (DWORD i = 0; i < BUILTIN_WATERMARK_COUNT; ++i) {
    char other[33] = {};
    std::memcpy(other, table[i].szKey, sizeof table[i].szKey);
    if (other[0] && lstrcmpiA(wanted, other) == 0) return &table[i];
  }
  return nullptr;
}

void DrawWatermarkListItem(const DRAWITEMSTRUCT* item, bool shared) {
  if (!item || item->itemID == UINT(-1)) return;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  // A disabled list (the watermark switched off) greys its names and shows
  // its choice as a face-coloured band, as the system's own lists do.
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  FillRect(item->hDC, &item->rcItem,
           GetSysColorBrush(selected ? (disabled ? COLOR_BTNFACE : COLOR_HIGHLIGHT) : COLOR_WINDOW));
  const int top = (item->rcItem.top + item->rcItem.bottom - kIconCell) / 2;
  DrawMaskedBitmapCell(item->hDC, item->rcItem.left + 1, top, kListIcons, kListIconMask, shared ? 0 : 1, kIconCell);
  WCHAR text[64] = {};
  const LRESULT length = SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0);
  if (length > 0 && length < 64) SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  RECT r = item->rcItem;
  r.left += kIconCell + 4;
  const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
  const COLORREF oldColour =
      SetTextColor(item->hDC, GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextW(item->hDC, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SetTextColor(item->hDC, oldColour);
  SetBkMode(item->hDC, oldMode);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
}

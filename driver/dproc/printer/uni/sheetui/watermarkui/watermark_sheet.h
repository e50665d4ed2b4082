// What the Stamp pages and the Watermark Setting dialog of one sheet share:
// the sheet's installed TrueType faces, the preview record, and the way a
// watermark list item is drawn. Every Stamp page of the sheet (the page, and
// My Tab when it hosts the page's controls) holds the faces and the preview
// record; they go away with the last one, never under another page.
#pragma once

#include <vlmplat/windows.h>

#include "records/oemdev.h"
#include "sheetui/preview/watermark_drawing.h"
#include "stores/modeldefs/model_defaults.h"

struct PROPSHEETPAGEW;

// A Stamp page opens: the first one of the sheet makes the preview record
// and the face list.
void WatermarkSheet_Attach(const PROPSHEETPAGEW* page);
// A Stamp page goes away: the last one frees them.
void WatermarkSheet_Detach(const PROPSHEETPAGEW* page);
// The sheet's Stamp pages open.
LONG WatermarkSheet_Holders(const PROPSHEETPAGEW* page);

// The preview record of the sheet; null while no Stamp page holds it.
WatermarkDrawing* WatermarkSheet_Drawing(const PROPSHEETPAGEW* page);
// The preview record mirrors `watermark` on the paper of `oemdev`.
void WatermarkSheet_Refresh(const PROPSHEETPAGEW* page, const OEMDEV& oemdev, const OemWmkInfo& watermark);
// The installed faces; built on first use for a sheet without them.
const FontFaceList* WatermarkSheet_Faces(const PROPSHEETPAGEW* page);

// Adds to `list` every TrueType face of `dc` that is not a device font and
// whose name does not begin with "$", "&" or "@", each once.
void BuildFontFaceList(HDC dc, FontFaceList* list);

// The built-in watermark whose key equals `key` (a record's 32-byte key
// field), ignoring case; null for an empty key or none.
const OemWmkInfo* FindBuiltinWatermark(const char* key);

// A watermark list item: the shared or personal icon, then its text.
void DrawWatermarkListItem(const DRAWITEMSTRUCT* item, bool shared);

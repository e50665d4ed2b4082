// Helpers shared by the hook files.
#pragma once

#include "pdev/corepdev.h"
#include "exports/vlmdrvxx.h"

// The device record a surface hook receives through its SURFOBJ.
inline CorePDEV* HookRecord(SURFOBJ* so) { return so != nullptr ? reinterpret_cast<CorePDEV*>(so->dhpdev) : nullptr; }

// True once a spooler write of the document has failed, with that write's
// error as the last error. Nothing more of the job can reach the printer: a
// hook then fails rather than report a page or a drawing that is lost.
inline bool Hook_OutputFailed(const CorePDEV* p) {
  if (p->native.outputError == 0) return false;
  SetLastError(p->native.outputError);
  return true;
}

// The band layout for `bands` bands over the printable page.
void Core_SetBandLayout(CorePDEV* p, DWORD bands);
HSURF Core_CreateBandSurface(CorePDEV* p);

// ---- painted-area list of the page (the blank-page check) -------------------------------------
// 1 while the job keeps the list: no EMF spooling, no form creation, no
// overlay printing, and the blank ratio is asked for.
BOOL Page_PaintedListActive(const CorePDEV* p);
// Adds what a drawing hook painted (page coordinates), cut to `clip` when given.
void Page_AddPaintedRect(CorePDEV* p, const RECTL* rect, const RECTL* clip);
void Page_RecordTextArea(CorePDEV* p, const CLIPOBJ* clip, const STROBJ* str);
void Page_FreePaintedRects(CorePDEV* p);
// Measures the listed area into `lastPage` (the last recorded page's
// settings) and empties the list; without a recorded page, or while the list
// is not kept, nothing happens and the list stays. FALSE, with
// ERROR_NOT_ENOUGH_MEMORY, when memory ran out for the measurement.
BOOL Page_MeasureInkRatio(CorePDEV* p, PageSettings* lastPage);

// ---- text --------------------------------------------------------------------------------------
// DrvTextOut's work (text_output.cpp): the run in device fonts or downloaded
// glyphs, with the opaque box.
BOOL Text_Output(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                 BRUSHOBJ* fore, BRUSHOBJ* back, POINTL* origin, MIX mix);

// ---- brushes ----------------------------------------------------------------------------------
struct DrawImageContext;
// The image context of the job's drawing calls.
void FillImageContext(CorePDEV* p, DrawImageContext* c);
// Realises (when needed) and selects a fill brush, black-only output allowed.
BOOL Gfx_SelectFillBrush(CorePDEV* p, BRUSHOBJ* brush, POINTL* origin);

// The clip of a drawing call and the record's graphics context.
//
// Every drawing hook sets the clip of its call before it writes anything:
// Gfx_SetClip turns the CLIPOBJ into the PCL XL clip (nothing for an
// unchanged rectangle, a rectangle for DC_RECT, a clip path for DC_COMPLEX,
// the page for none or DC_TRIVIAL). A call that builds a clip of its own (a
// gradient mesh) sends the page clip, clip mode 1 and NewPath, writes its
// path and ends it with Gfx_ClipReplace, then forgets the remembered clip id
// so that the next call sends its clip anew.
//
// Every clip rectangle or clip replacement sent through these functions is
// followed at once by the clip to the printable area with the same region,
// and clears the page-clip-sent mark.
#pragma once

#include <vlmplat/windows.h>

#include "pdev/corepdev.h"
#include "xlgfx/xlgfx.h"

// The record's graphics context (bound to the job's writer at the job start).
inline XLGfx* Core_Gfx(CorePDEV* p) { return &p->native.gfx; }

// 1 when the clip of the call is in force, 0 when it could not be set (the
// hook then draws nothing and fails). `clip` may be NULL.
BOOL Gfx_SetClip(CorePDEV* p, CLIPOBJ* clip);
// The clip to the page (or the page's printable box), once per clip change.
BOOL Gfx_ClipToPage(CorePDEV* p);
// SetClipReplace with `region`, then the printable-area clip.
BOOL Gfx_ClipReplace(CorePDEV* p, BYTE region);
// SetClipRectangle (signed box, or unsigned with `unsignedBox`), then the
// printable-area clip.
BOOL Gfx_ClipRectangle(CorePDEV* p, BYTE region, const XLBox& box, BOOL unsignedBox);
// Forgets the remembered clip id and complexity (the next call sends its clip).
void Gfx_ForgetClipId(CorePDEV* p);
// Forgets the last complex clip path sent.
void Gfx_ForgetClipPath(CorePDEV* p);

// Writes a GDI path: mode 0 draws it (the caller paints), mode 1 sends it as
// the clip (nothing when it equals the last clip path sent). 1, or 0 when a
// copy of the path could not be made.
constexpr int GFX_PATH_DRAW = 0;
constexpr int GFX_PATH_CLIP = 1;
BOOL Gfx_WritePath(CorePDEV* p, PATHOBJ* path, int mode);

// Drawing hooks of hooks/paths.cpp: DrvStrokePath, DrvFillPath,
// DrvStrokeAndFillPath, DrvLineTo, DrvPaint and DrvRealizeBrush (which calls
// Gfx_RealizeBrushRecord of the image and brush output).
// 1 for a solid colour or a brush realised as kind 1, 11, 21 or 22; 0 for an
// invalid or null brush.
BOOL Gfx_EnsureBrushRealized(CorePDEV* p, BRUSHOBJ* brush);

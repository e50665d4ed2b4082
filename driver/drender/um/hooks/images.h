// Bitmaps and brushes on their way into the stream: a region of an engine
// bitmap becomes one PCL XL image (palette or RGB, rows run-length or
// delta-row compressed, or the whole image JPEG through VLMDRVXJ), and a GDI
// brush becomes the brush source of the next fill; the bit-block transfers
// that send them (hooks/blt.cpp).
#pragma once

#include <vlmplat/windows.h>

#include "pdev/images.h"

struct CorePDEV;

// ---- images (hooks/images.cpp) ------------------------------------------------------------------
// 0 (24-bit identity), 8 (32-bit identity), 6 (red/blue swapped), 10 (32-bit
// with `flag32`), 2 (translate each pixel); 0 below 16 bits per pixel.
DWORD Gfx_ClassifyTranslation(XLATEOBJ* xlo, UINT bitsPerPixel, BOOL flag32);
// `count` pixels of a 16-, 24- or 32-bit row as R, G, B bytes.
void Gfx_ConvertRowToRgb24(const BYTE* source, BYTE* target, XLATEOBJ* xlo, DWORD flags, UINT bitsPerPixel,
                           DWORD count);
// `bitCount` bits of `source` starting `bitOffset` bits in, to the start of `target`.
void Gfx_ShiftRow(const BYTE* source, BYTE* target, DWORD bitCount, DWORD bitOffset);

// One image of the source region (`width` x `height` at `origin`) drawn over
// `dest`. 1 on success; 0 for an unsupported format or a failed allocation
// (then nothing of the image was written).
BOOL Gfx_WriteImage(DrawImageContext* c, const RECTL* clip, SURFOBJ* source, LONG width, LONG height,
                    POINTL origin, const RECTL* dest, XLATEOBJ* xlo, BOOL sourceFlag, BOOL flag32);
// An image whose source comes in bands of rows (rendered a band at a time):
// the row form Gfx_WriteImage sends, with the same bytes, for a whole
// `width` x `height` source of `format`. Gfx_WritesRows: whether
// Gfx_WriteImage sends such a source that way, and never as JPEG, which
// needs the whole image (`bottomUp`: the source's rows are stored bottom-up,
// which may make it JPEG). Gfx_BeginRowImage takes every buffer before it
// writes the header (the size is all the header needs; nullptr: nothing
// written); Gfx_AddImageRows sends the first `rows` rows of a band, from
// its left edge; Gfx_EndRowImage closes the image, rows never given sent as
// 0xFF bytes and reported as a failure, and frees it.
struct RowImage;
BOOL Gfx_WritesRows(DrawImageContext* c, ULONG format, LONG width, LONG height, XLATEOBJ* xlo, BOOL sourceFlag,
                    BOOL bottomUp = FALSE);
RowImage* Gfx_BeginRowImage(DrawImageContext* c, const RECTL* clip, ULONG format, LONG width, LONG height,
                            const RECTL* dest, XLATEOBJ* xlo, BOOL sourceFlag, BOOL flag32);
void Gfx_AddImageRows(RowImage* image, SURFOBJ* band, LONG rows);
BOOL Gfx_EndRowImage(RowImage* image);
// The region as one JPEG image; 0 when the caller must send it with row compression.
BOOL Gfx_WriteJpegImage(DrawImageContext* c, SURFOBJ* source, LONG x, LONG y, LONG width, LONG height,
                        XLATEOBJ* xlo, DWORD classFlags, const RECTL* dest, BYTE quality, BYTE sampling,
                        const RECTL* clip);

// 8-bit grey (or binary: 255 white, 0 anything else) copy of the region into
// `target` (an 8-bit engine bitmap at least that large). 0 when nothing is to
// be converted (8 bits or fewer without a colour table, empty region).
BOOL Gfx_ConvertToGrey8(SURFOBJ* source, LONG width, LONG height, POINTL origin, XLATEOBJ* xlo, SURFOBJ* target);
BOOL Gfx_ConvertToBinary8(SURFOBJ* source, LONG width, LONG height, POINTL origin, XLATEOBJ* xlo,
                          SURFOBJ* target);

// ---- brushes (hooks/images.cpp) -----------------------------------------------------------------
// Fills `out` (when given); 1, or the record size 56 without `out`.
LONG Gfx_RealizeBrushRecord(BrushCache* cache, const LogicalBrush* brush, RealizedBrush* out);
// The kind of the brush's realisation, -1 when none.
LONG Gfx_GetBrushKind(BRUSHOBJ* brush);
// Sets the brush source for the next fill; 0 only for a missing brush object
// (the null brush is then selected). `forceBlack` turns every non-white grey black.
BOOL Gfx_SelectBrush(DrawImageContext* c, BrushCache* cache, BRUSHOBJ* brush, const POINTL* origin, BOOL forceBlack);

// ---- transfers (hooks/blt.cpp) -------------------------------------------------------------------
struct CLIPOBJ;
// Subtracts the band origin from a point without a negative coordinate.
void Gfx_OffsetPoint(CorePDEV* p, POINTL* out, const POINTL* in);
// A new engine bitmap associated with the device, locked; over `bits` when
// given (rows of whole DWORDs). None, with no bitmap left, when it cannot be made.
SURFOBJ* Gfx_MakeLockedBitmap(CorePDEV* p, HBITMAP* handle, LONG width, LONG height, ULONG format, PVOID bits,
                              FLONG flags);
// A copy of `height` rows of |`delta`| bytes from `bits` (the row stored
// first; `delta` negative for a bottom-up bitmap), rows listed top-down:
// reversed when flag bit value 1 is set for top-down rows or clear for
// bottom-up ones; the pixels of each row reversed with bit value 2. Free it
// with std::free; none (ERROR_NOT_ENOUGH_MEMORY) above 1 GiB or when memory
// is short. `bitOffset`: the unused bits the copy leaves at the start of a
// row (0: the pixels are reversed within the row's width).
BYTE* Gfx_MirrorBitmapCopy(const BYTE* bits, LONG width, LONG height, ULONG format, LONG delta, DWORD flags,
                           LONG* bitOffset);
BOOL Gfx_StretchImage(CorePDEV* p, CLIPOBJ* clip, SURFOBJ* src, LONG sw, LONG sh, POINTL origin, RECTL* target,
                      XLATEOBJ* xlo, COLORADJUSTMENT* ca, POINTL* ht, BRUSHOBJ* brush, ROP4 rop, BOOL clipSet,
                      BOOL form);
BOOL Gfx_BitBlt(CorePDEV* p, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlo, RECTL* rc, POINTL* ps, BRUSHOBJ* bo,
                POINTL* pb, ROP4 rop);

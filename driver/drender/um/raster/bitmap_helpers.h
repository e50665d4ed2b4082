// 1-bit bitmap helpers with which the copy-protect decoration composes its
// tile: load a bitmap resource, OR a tiled pattern in, combine two tiled
// patterns under a tiled mask, and place a glyph's rows.
//
// The bitmaps are described by the Windows BITMAP record (width in pixels,
// height, bytes per row, bits). Sources tile by (width / 8) bytes across and
// by their height down; a target's every byte is (height x bytes per row).
// A record that is inconsistent (negative sizes, a row shorter than its
// width) is refused, never read past.
#pragma once

#include <vlmplat/windows.h>

// Built-in patterns of Bmp_OrPattern.
constexpr UINT BMP_PATTERN_BANDS = 1;  // 16 rows x 2 bytes
constexpr UINT BMP_PATTERN_DOTS = 2;   // 4 rows x 1 byte

// ORs `source` (tiled), or without a source the built-in pattern `kind`, into
// every byte of `target`. Nothing is changed for an unusable target or source
// or an unknown kind.
void Bmp_OrPattern(BITMAP* target, const BITMAP* source, UINT kind);

// target byte (i, j) = (B[i mod hB][j mod wB] OR A[i mod hA][j mod wA]) AND
// mask[i mod hM][j mod wM]. 0 when a bitmap or its bits is missing or unusable, else 1.
BOOL Bmp_CombinePatterns(BITMAP* target, const BITMAP* patternA, const BITMAP* mask,
                         const BITMAP* patternB);

// Copies `height` rows of a glyph image (rows of ((width + 31) / 32) x 4 bytes)
// into `bitmap` from byte x / 8 of row y, cut at the bitmap's right and bottom
// edges. 0 when the image or bitmap is missing or the position lies outside
// the bitmap (negative coordinates included), else 1.
BOOL Bmp_PutImage(BITMAP* bitmap, const BYTE* image, LONG width, LONG height, LONG x, LONG y);
// The same glyph image merged in at pixel (x, y): set pixels are ORed in at
// their own bit, neighbours already drawn stay, and the image is cut at every
// edge of the bitmap. 0 when the image or bitmap is missing, else 1.
BOOL Bmp_OrImage(BITMAP* bitmap, const BYTE* image, LONG width, LONG height, LONG x, LONG y);

// Loads bitmap resource `bitmapId` of `module` as the window manager makes it
// (rows top-down, each padded to 16 bits), fills *bitmap with its record and
// puts a copy of its pixels in new global memory at bitmap->bmBits, which the
// caller frees with GlobalFree. Returns the bytes copied; 0 on any failure,
// with nothing left allocated and bmBits null.
DWORD Bmp_LoadResource(HMODULE module, UINT bitmapId, BITMAP* bitmap);

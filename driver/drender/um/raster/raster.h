// Raster rows on their way into ReadImage and ReadRastPattern blocks: the
// white-row tests that let the image path skip or mark rows, the choice of
// PCL XL compression for an image, and the two row encoders (delta-row, with
// its seedless form, and PackBits-style run length).
//
// The encoders work in one pass over the row, allocate nothing, and write only
// inside the output capacity they are given; the bounds below are the largest
// output any row of a given length can produce, so a buffer of that size never
// makes an encoder fail.
#pragma once

#include <vlmplat/windows.h>

#include "pclxl/xlwriter.h"  // the XL_COMPRESS_* CompressMode values

// Bit of the raster option byte: white rows must be sent, never skipped.
constexpr BYTE XL_RASTER_KEEP_WHITE_ROWS = 0x02;

// What the raster code reads of the device record; the core fills it from its
// own fields so that this code stays free of the record's layout.
struct RasterContext {
  BYTE rasterOptions = 0;   // XL_RASTER_KEEP_WHITE_ROWS, ...
  INT compressKind = -1;    // the job's compression mode: -1 (run length), 0, 1, 2 (JPEG), 3
  BYTE jpegQuality = 0;     // for kind 2
  BYTE jpegSampling = 0;    // for kind 2: 0, 1 or 2
  INT nCompressMode = 0;    // OEMDEV nCompressMode as it stands (5: JPEG for every size)
  INT pdlClass = 2;         // the model's PCL XL protocol class ...
  INT pdlRevision = 0;      // ... and revision; delta-row needs 2.1
};

// Delta-row arrived with PCL XL 2.1: older printers get run length instead.
inline bool XL_HasDeltaRow(const RasterContext& ctx) { return ctx.pdlClass > 2 || ctx.pdlRevision != 0; }

// The compression of one image.
struct CompressionChoice {
  INT compressMode;  // XL_COMPRESS_*
  BYTE jpegQuality;  // set for JPEG jobs, else 0
  BYTE jpegSampling;
};

// 0 when every pixel of the row is white, 1 otherwise. Rows of 1 to 15 bits
// per pixel count as white when every byte is 0xFF or 0xFE; 16-bit pixels when
// each is 0x7FFF; 24- and 32-bit pixels when each is one of the six near-white
// triples. Other depths are never white.
INT XL_IsWhiteRow(const BYTE* row, UINT bitsPerPixel, DWORD rowBits);

// Pixel formats of palette rows.
constexpr UINT XL_PIXELS_1BIT = 1;
constexpr UINT XL_PIXELS_4BIT = 2;
constexpr UINT XL_PIXELS_8BIT = 3;
// The pixel format of a row of `bits` per pixel, which is also the colour kind
// of BeginImage and of a raster pattern: deeper rows count as 8 bits per component.
constexpr UINT XL_PixelFormatOfBits(UINT bits) {
  return bits == 1 ? XL_PIXELS_1BIT : bits == 4 ? XL_PIXELS_4BIT : XL_PIXELS_8BIT;
}

// 0 when every pixel of a palette row names a white palette entry, 1
// otherwise (and always 1 when the context keeps white rows). The colour kind's
// low byte 2 means three bytes (R, G, B) per palette entry, anything else one
// grey byte; `paletteBytes` is the palette's length in bytes. An index beyond
// the palette counts as ink. 1- and 4-bit rows are read to the end of their
// `byteCount` bytes, padding bits included; 8-bit rows to at most `pixelCount`.
INT XL_IsWhitePaletteRow(const RasterContext& ctx, const BYTE* row, DWORD byteCount, UINT colourKind,
                         const BYTE* palette, DWORD paletteBytes, UINT pixelFormat, DWORD pixelCount);

// Fills `choice` for an image of the given size: XL_COMPRESS_RLE,
// XL_COMPRESS_JPEG or XL_COMPRESS_DELTAROW (kinds 0 and 3 both ask for
// delta-row; a printer without it gets run length).
void XL_ChooseCompression(const RasterContext& ctx, LONG width, LONG height, CompressionChoice* choice);

// Largest output of the delta-row encoders (either form) for a row of `length` bytes.
constexpr DWORD64 XL_DeltaRowBound(DWORD length) { return DWORD64(length) + (DWORD64(length) + 7) / 8; }
// Largest output of Gfx_CompressRLE for `length` input bytes. A literal run
// stops at the first byte of an equal pair, so two-byte literals (three bytes
// out) are the worst case.
constexpr DWORD64 Gfx_RLEBound(DWORD length) { return DWORD64(length) + DWORD64(length) / 2 + 2; }

// Delta-row commands that turn `seed` into `row` (both `length` bytes), without
// the two-byte row length the caller writes in front. Returns the bytes
// written (0 for a row equal to its seed), or -1 when a pointer is missing or
// the commands would not fit in `capacity` bytes.
INT XL_CompressDeltaRow(const BYTE* row, const BYTE* seed, BYTE* out, DWORD capacity, DWORD length);

// A lower bound of XL_CompressDeltaRow's output for `row` against `seed`
// (the exact length of XL_EncodeRowLiteral's without a seed), worked out from
// the counts of changed bytes, of their stretches and of the bytes eight or
// more into a stretch, at a fraction of the encoder's cost: it tells when a
// block cannot go delta-row without encoding it.
DWORD XL_DeltaRowLowerBound(const BYTE* row, const BYTE* seed, DWORD length);

// Delta-row commands that replace the whole row (the form of a row without a
// seed): 9 x (length / 8) bytes plus, for a remainder k, k + 1. Returns the
// bytes written, or -1 when a pointer is missing or the output would not fit.
INT XL_EncodeRowLiteral(const BYTE* row, BYTE* out, DWORD capacity, DWORD length);

// PackBits-style run length of `length` input bytes. Returns the bytes
// written; 0 for missing buffers, an empty input, or an output that would not
// fit in `capacity` bytes (a caller that passes the raw length as capacity
// learns at once that the row is better sent raw).
DWORD Gfx_CompressRLE(BYTE* out, DWORD capacity, const BYTE* in, DWORD length);
// Run length in the fewest bytes PackBits allows for these rules (a literal
// goes on through a pair of equal bytes), for the images whose blocks take
// whichever form is shortest. Never longer than `length` plus one control
// byte per 128 bytes; returns as Gfx_CompressRLE.
DWORD Gfx_PackBitsShortest(BYTE* out, DWORD capacity, const BYTE* in, DWORD length);
// A lower bound of Gfx_PackBitsShortest's output, from counts of equal
// neighbours at a fraction of the packer's cost: it tells when run length
// cannot win a block without packing it. The count stops early, at a value
// still a lower bound, once it is above `enough`.
DWORD64 Gfx_PackBitsLowerBound(const BYTE* in, DWORD length, DWORD64 enough = ~DWORD64{0});

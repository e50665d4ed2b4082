// Which compression an image gets. JPEG is kept for images large enough to be
// worth its block structure; small ones fall back to run length (very low
// images) or delta-row, and delta-row itself falls back to run length on
// printers whose protocol predates it.
//
// The job kinds 0 and 3 both ask for delta-row: kind 3 is the settings'
// delta-row choice and kind 0 its uncompressed one, which the image path has
// never sent raw (a raw row is only the run-length fallback of a row that
// does not pack). The answer is always one of the three CompressMode values
// an image's rows or blocks carry (run length, JPEG, delta-row), so every
// image path reads the same answer the same way.
#include "raster/raster.h"

namespace {

// JPEG only pays from a 1,280-pixel width on, unless the settings ask for JPEG
// at every size.
constexpr LONG kJpegMinWidth = 1280;
constexpr INT kCompressModeJpegAlways = 5;

// The mode a JPEG job's image gets by its size and the JPEG sampling.
INT JpegModeBySize(BYTE sampling, LONG width, LONG height) {
  LONG minWidth, minHeight;
  switch (sampling) {
    case 0: minWidth = 16; minHeight = 16; break;
    case 1: minWidth = 16; minHeight = 8; break;
    case 2: minWidth = 8; minHeight = 8; break;
    default: return XL_COMPRESS_DELTAROW;
  }
  if (width < minWidth || height < minHeight)
    return height < minHeight ? XL_COMPRESS_RLE : XL_COMPRESS_DELTAROW;
  return XL_COMPRESS_JPEG;
}

}  // namespace

void XL_ChooseCompression(const RasterContext& ctx, LONG width, LONG height, CompressionChoice* choice) {
  if (!choice) return;
  *choice = CompressionChoice{XL_COMPRESS_RLE, 0, 0};
  // -1 and 1 (and anything the job intake never produces) are run length.
  if (ctx.compressKind == XL_COMPRESS_NONE || ctx.compressKind == XL_COMPRESS_DELTAROW)
    choice->compressMode = XL_COMPRESS_DELTAROW;

  if (ctx.compressKind == XL_COMPRESS_JPEG) {
    choice->jpegQuality = ctx.jpegQuality;
    choice->jpegSampling = ctx.jpegSampling;
    choice->compressMode = JpegModeBySize(ctx.jpegSampling, width, height);
    if (width < kJpegMinWidth && ctx.nCompressMode != kCompressModeJpegAlways)
      choice->compressMode = XL_COMPRESS_DELTAROW;
  }

  if (!XL_HasDeltaRow(ctx) && choice->compressMode == XL_COMPRESS_DELTAROW) choice->compressMode = XL_COMPRESS_RLE;
}

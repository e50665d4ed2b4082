// Which compression an image gets. JPEG is kept for images large enough to be
// worth its block structure; small ones fall back to run length (very low
// images) or delta-row, and delta-row itself falls back to run length on
// printers whose protocol predates it.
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
  // -1 (and anything the job intake never produces) is run length.
  if (ctx.compressKind == XL_COMPRESS_NONE || ctx.compressKind == XL_COMPRESS_DELTAROW)
    choice->compressMode = ctx.compressKind;

  if (ctx.compressKind == XL_COMPRESS_JPEG) {
    choice->jpegQuality = ctx.jpegQuality;
    choice->jpegSampling = ctx.jpegSampling;
    choice->compressMode = JpegModeBySize(ctx.jpegSampling, width, height);
    if (width < kJpegMinWidth && ctx.nCompressMode != kCompressModeJpegAlways)
      choice->compressMode = XL_COMPRESS_DELTAROW;
  }

  // Kind 0 rows are sent delta-row by the image path as well, so both fall
  // back to run length where the printer cannot read delta-row.
  const bool hasDeltaRow = ctx.pdlClass > 2 || ctx.pdlRevision != 0;
  if (!hasDeltaRow && (choice->compressMode == XL_COMPRESS_DELTAROW || choice->compressMode == XL_COMPRESS_NONE))
    choice->compressMode = XL_COMPRESS_RLE;
}

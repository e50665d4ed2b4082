// Jpeg_EncodeStart: measures or encodes one bottom-up image as a baseline
// JPEG stream. The rendering core calls it twice per image, first to measure,
// then with a buffer of exactly the measured size; what the measuring call
// keeps for the encoding call is in jpeg_reuse.cpp.
#include <atomic>

#include "jpeg_internal.h"

namespace vlmjpeg {
namespace {

// Process-wide switch read by the DCT and the entropy coder. Relaxed order is enough because the
// flag guards no other data, and both DCT forms give the same integers.
std::atomic<bool> avx2Allowed{true};

// The frame header holds 16-bit dimensions.
constexpr DWORD kMaxDimension = 65535;

constexpr WORD kMarkerSoi = 0xFFD8;
constexpr WORD kMarkerEoi = 0xFFD9;

}  // namespace

bool Jpeg_HaveAvx2() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // The processor is queried once, on the first call; the flag is read again on each call, so a
  // change also reaches passes started later.
  static const bool present = __builtin_cpu_supports("avx2");
  return present && avx2Allowed.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

void Jpeg_AllowAvx2(bool allowed) { avx2Allowed.store(allowed, std::memory_order_relaxed); }

// Fills `validated` completely only when it returns true. Failure bits are ORed into *status, so
// the bits already there stay.
bool Jpeg_CheckParams(const JpegParams& p, JpegValidated& validated, WORD* status) {
  if (p.width == 0 || p.height == 0 || p.width > kMaxDimension || p.height > kMaxDimension) {
    *status |= kJpegStatusBadSize;
    return false;
  }
  // BuildQuantTable divides 5000 by the quality, so zero must not get past here.
  if (p.quality == 0 || p.quality > 100 || p.sampling > 2) {
    *status |= kJpegStatusBadParam;
    return false;
  }
  // Any order other than 1 selects the Rgb converters; 8-bit images ignore the field.
  const bool blueFirst = p.colourOrder == 1;
  switch (p.bitsPerPixel) {
    case 8: validated.converter = JpegConverter::Gray8; break;
    case 16: validated.converter = blueFirst ? JpegConverter::Bgr16 : JpegConverter::Rgb16; break;
    case 24: validated.converter = blueFirst ? JpegConverter::Bgr24 : JpegConverter::Rgb24; break;
    case 32: validated.converter = blueFirst ? JpegConverter::Bgr32 : JpegConverter::Rgb32; break;
    default: *status |= kJpegStatusBadDepth; return false;
  }
  validated.quality = p.quality;
  validated.sampling = p.sampling;
  return true;
}

// Runs one complete pass and returns the stream length in bytes, or 0 on failure. The context
// works on a copy of `out`, which is copied back even when the pass fails.
uint64_t Jpeg_RunPass(const JpegParams& params, const JpegValidated& validated, JpegStream& out, bool measuring,
                      JpegSourcePrinter* printer) {
  JpegContext ctx;
  ctx.printer = printer;
  ctx.status = out.status;
  ctx.measuring = measuring;
  ctx.source.data = params.source;
  // A null source counts as zero bytes, whatever sourceSize says.
  ctx.source.size = params.source ? params.sourceSize : 0;
  ctx.out = out;
  const bool done = Jpeg_InitContext(params, validated, ctx);
  out = ctx.out;  // a growing stream's buffer may have moved
  if (!done) return 0;
  // When counting, `limit` is the high-water mark: Jpeg_EndScanData raises it to the position
  // reached.
  if (out.counting) {
    // The length travels back in a 32-bit field.
    if (out.limit > 0xFFFFFFFFu) {
      *out.status |= kJpegStatusStreamBound;
      return 0;
    }
    return out.limit;
  }
  return out.position;
}

// Measuring keeps the encoded bytes where it can (jpeg_reuse.cpp), so that
// the encoding call that follows only copies them.
uint64_t Jpeg_MeasureImage(const JpegParams& params, const JpegValidated& validated, WORD* status) {
  const uint64_t kept = Jpeg_MeasureAndKeep(params, validated, status);
  if (kept != kJpegNotKept) return kept;
  JpegStream out;
  Jpeg_InitCountingStream(out, status);
  return Jpeg_RunPass(params, validated, out, true);
}

// On entry outputSize is the capacity of the output buffer; Jpeg_EncodeStart later replaces it
// with the length written.
uint64_t Jpeg_EncodeImage(const JpegParams& params, const JpegValidated& validated, WORD* status) {
  const uint64_t kept = Jpeg_TakeKept(params);
  if (kept != kJpegNotKept) return kept;
  JpegStream out;
  Jpeg_InitMemoryStream(out, params.outputSize, params.output, status);
  return Jpeg_RunPass(params, validated, out, false);
}

// Sets the geometry, then writes the whole image, so the result is that of the entire pass. Needs
// parameters accepted by Jpeg_CheckParams: the 16-bit frame dimensions would otherwise be cut
// short.
bool Jpeg_InitContext(const JpegParams& params, const JpegValidated& validated, JpegContext& ctx) {
  ctx.quality = validated.quality;
  ctx.sampling = validated.sampling;
  ctx.converter = validated.converter;
  ctx.out.bigEndian = true;
  ctx.sourceBase = 0;
  ctx.width = params.width;
  ctx.height = params.height;
  ctx.frameWidth = static_cast<WORD>(params.width);
  ctx.frameHeight = static_cast<WORD>(params.height);
  if (params.bitsPerPixel == 8) {
    ctx.componentCount = 1;
    ctx.mcuWidth = ctx.mcuHeight = 8;
  } else {
    ctx.componentCount = 3;
    // Sampling 0 gives 16 x 16 MCUs, 1 gives 16 x 8 and 2 gives 8 x 8; with the two chrominance
    // blocks that is 6, 4 or 3 blocks per MCU.
    ctx.mcuWidth = validated.sampling == 2 ? 8 : 16;
    ctx.mcuHeight = validated.sampling == 0 ? 16 : 8;
  }
  // At most 65,535 x 32 bits: no overflow in 32 bits.
  ctx.stride = ((params.width * params.bitsPerPixel + 31) / 32) * 4;
  return Jpeg_WriteImage(ctx);
}

bool Jpeg_WriteImage(JpegContext& ctx) {
  for (int i = 0; i < ctx.componentCount; ++i) {
    JpegComponent& c = ctx.component[i];
    c.id = static_cast<BYTE>(i + 1);
    if (i == 0 && ctx.componentCount == 3) {
      // Sampling factors count 8-sample blocks: a 16 x 8 MCU gives h = 2, v = 1, hence two
      // luminance blocks.
      c.h = static_cast<BYTE>(ctx.mcuWidth / 8);
      c.v = static_cast<BYTE>(ctx.mcuHeight / 8);
    } else {
      c.h = c.v = 1;
    }
  }
  if (!Jpeg_WriteWord(ctx.out, kMarkerSoi)) return false;
  struct Stage {
    bool (*write)(JpegContext&);
    WORD failBit;
  };
  // The scan must come last: the two table stages also set the component pointers to the code and
  // quantisation tables that the scan follows.
  static constexpr Stage kStages[] = {
      {Jpeg_WriteApp0, kJpegStatusApp0},        {Jpeg_WriteHuffmanTables, kJpegStatusDht},
      {Jpeg_WriteQuantTables, kJpegStatusDqt},  {Jpeg_WriteFrameHeader, kJpegStatusSof0},
      {Jpeg_WriteScan, kJpegStatusScan},
  };
  for (const Stage& stage : kStages) {
    // The first failing stage ends the image, and its bit joins any the stage set itself.
    if (!stage.write(ctx)) {
      *ctx.status |= stage.failBit;
      return false;
    }
  }
  return Jpeg_WriteWord(ctx.out, kMarkerEoi);
}

}  // namespace vlmjpeg

using namespace vlmjpeg;

// Returns 0 on success, otherwise kJpegStatusFailed with the bits that narrow down the cause.
VLM_EXPORT WORD Jpeg_EncodeStart(JpegParams* params, DWORD mode) {
  WORD status = kJpegStatusFailed;
  if (params == nullptr) return status | kJpegStatusBadParam;
  JpegValidated validated;
  if (!Jpeg_CheckParams(*params, validated, &status)) return status;
  uint64_t result;
  // Only the low byte of mode selects the operation; higher bits are ignored.
  switch (mode & 0xFF) {
    case kJpegModeMeasure: result = Jpeg_MeasureImage(*params, validated, &status); break;
    case kJpegModeEncode: result = Jpeg_EncodeImage(*params, validated, &status); break;
    default: return status | kJpegStatusBadParam;
  }
  // A failed pass stores 0 here, while the early returns above leave outputSize unchanged.
  params->outputSize = static_cast<DWORD>(result);
  return result != 0 ? 0 : status;
}

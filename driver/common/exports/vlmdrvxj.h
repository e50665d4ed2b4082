// The exports of the JPEG encoder VLMDRVXJ.DLL: Jpeg_EncodeStart, its
// argument record and the status bits it returns. The rendering core and the
// encoder both use this declaration; neither adds offsets to the record
// itself. VLMDRVXJ compiles the declaration below against its definition.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#include "exports/bind_export.h"

// On 32-bit Windows the record is 33 packed bytes with 32-bit addresses at 0
// and 8. On this 64-bit machine both sides are ours, so the two address
// fields are widened to pointers; the field order, the packing and every other
// width stay as they were. 64-bit layout (41 bytes, packed, little-endian):
//
//   offset  size  field         32-bit offset
//        0     8  source                    0
//        8     4  sourceSize                4
//       12     8  output                    8
//       20     4  outputSize               12
//       24     4  width                    16
//       28     4  height                   20
//       32     4  stride                   24
//       36     2  bitsPerPixel             28
//       38     1  quality                  30
//       39     1  sampling                 31
//       40     1  colourOrder              32
#pragma pack(push, 1)
struct JpegParams {
  const BYTE* source;  // first byte of the bottom-up source rows
  DWORD sourceSize;    // bytes readable from source; no row is read past it
  BYTE* output;        // output buffer; not used when measuring
  DWORD outputSize;    // in: capacity when encoding; out: measured/written length, 0 after a failed run
  DWORD width;         // 1 .. 65,535 pixels
  DWORD height;        // 1 .. 65,535 rows
  DWORD stride;        // the caller's row pitch; the encoder computes its own
  WORD bitsPerPixel;   // 8, 16, 24 or 32
  BYTE quality;        // 1 .. 100
  BYTE sampling;       // 0 = 4:2:0, 1 = 4:2:2, 2 = 4:4:4
  BYTE colourOrder;    // 1 = blue first; anything else = red first
};
#pragma pack(pop)

static_assert(sizeof(void*) == 8, "the widened layout below is the 64-bit one");
static_assert(sizeof(JpegParams) == 41);
static_assert(offsetof(JpegParams, source) == 0);
static_assert(offsetof(JpegParams, sourceSize) == 8);
static_assert(offsetof(JpegParams, output) == 12);
static_assert(offsetof(JpegParams, outputSize) == 20);
static_assert(offsetof(JpegParams, width) == 24);
static_assert(offsetof(JpegParams, height) == 28);
static_assert(offsetof(JpegParams, stride) == 32);
static_assert(offsetof(JpegParams, bitsPerPixel) == 36);
static_assert(offsetof(JpegParams, quality) == 38);
static_assert(offsetof(JpegParams, sampling) == 39);
static_assert(offsetof(JpegParams, colourOrder) == 40);

// Modes (only the low byte of the mode argument counts).
constexpr DWORD kJpegModeMeasure = 0;
constexpr DWORD kJpegModeEncode = 1;

// Status: 0 is success; anything else is kJpegStatusFailed with the failure
// bits of the call ORed in (they accumulate within one call).
constexpr WORD kJpegStatusFailed = 0x2000;
constexpr WORD kJpegStatusBadSize = 0x0030;      // width or height 0 (or above 65,535)
constexpr WORD kJpegStatusBadParam = 0x0F00;     // quality, sampling or mode out of range
constexpr WORD kJpegStatusBadDepth = 0x01A0;     // bits per pixel not 8, 16, 24 or 32
constexpr WORD kJpegStatusStreamBound = 0x0005;  // a source row or an output byte past its buffer
constexpr WORD kJpegStatusApp0 = 0x0090;
constexpr WORD kJpegStatusDht = 0x0040;
constexpr WORD kJpegStatusDqt = 0x0050;
constexpr WORD kJpegStatusSof0 = 0x0070;
constexpr WORD kJpegStatusScan = 0x0080;

namespace vlmdrvxj {

// Measures (mode 0) or encodes (mode 1) one image.
using PFN_Jpeg_EncodeStart = WORD (*)(JpegParams* params, DWORD mode);

#define VLMDRVXJ_EXPORTS(X) X(Jpeg_EncodeStart)

VLMDRVXJ_EXPORTS(VLM_EXPORT_NAME)

}  // namespace vlmdrvxj

// Declared for every includer: no other library has an export of this name,
// and the encoder's tests, benchmark and fuzz target link its stages and call
// the entry point directly.
#define VLMDRVXJ_DECLARE(name) VLM_DECLARE_EXPORT(vlmdrvxj, name)
VLMDRVXJ_EXPORTS(VLMDRVXJ_DECLARE)
#undef VLMDRVXJ_DECLARE

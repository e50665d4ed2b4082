// Record kinds of the description file read by the list builders, with the
// fields they take. The reader hands them over as bytes of their exact sizes;
// these views give the bytes their names.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>
#include <cstring>

#include "datafile/datafile.h"

#pragma pack(push, 1)

// "PaperSize" (1,136 bytes).
struct PaperFileRecord {
  // The views lay packed fields over a record, so the reserved fields hold their place: dropping
  // or resizing one would move every field after it.
  DWORD keyOffset;
  DWORD reserved4;
  DWORD textOffset;
  DWORD reserved12;
  LONG id;
  DWORD reserved20;
  LONG width, length;        // 24, 28: 0.1 mm; the smallest custom size for "UserPaper"
  LONG maxWidth, maxLength;  // 32, 36: the largest custom size for "UserPaper"
  DWORD dotSizesPresent;     // 40
  // Six rows of three LONGs take 72 bytes, so the next field starts at 44 + 72 = 116.
  LONG dotSizes[6][3];       // 44
  BYTE reserved116[8];
  DWORD pairBPresent;  // 124
  LONG pairB[2];       // 128
  LONG margins[4];     // 136
  LONG dotMargins[6][5];  // 152
  LONG range3[4];         // 272
  // These three words stand together behind the arrays at 136, 152 and 272, whereas
  // dotSizesPresent, pairBPresent and blockCPresent sit directly before their data.
  DWORD marginsPresent, dotMarginsPresent, range3Present;  // 288, 292, 296
  BYTE reserved300[8];
  DWORD text2Offset;  // 308
  // Text held in the record itself rather than reached through an offset. It may fill all 128
  // bytes without a NUL, so copy it with the field size as a limit, as CopyText does.
  char text[128];     // 312
  LONG valueP;        // 440
  DWORD reserved444;
  LONG valueQ;          // 448
  char extraName[32];   // 452
  LONG extraValues[3];  // 484
  char extraText[128];  // 496
  DWORD blockCPresent;  // 624
  BYTE blockC[6][12];   // 628
  LONG countries[47];   // 700
  BYTE reserved888[248];
};
// The size check alone would miss two errors that cancel out, such as one reserved field four
// bytes too long and another four too short. The offset checks below catch those.
static_assert(sizeof(PaperFileRecord) == VPD_PAPER_RECORD_SIZE);
static_assert(offsetof(PaperFileRecord, id) == 16);
static_assert(offsetof(PaperFileRecord, width) == 24);
static_assert(offsetof(PaperFileRecord, maxLength) == 36);
static_assert(offsetof(PaperFileRecord, dotSizes) == 44);
static_assert(offsetof(PaperFileRecord, pairBPresent) == 124);
static_assert(offsetof(PaperFileRecord, margins) == 136);
static_assert(offsetof(PaperFileRecord, dotMargins) == 152);
static_assert(offsetof(PaperFileRecord, range3) == 272);
static_assert(offsetof(PaperFileRecord, marginsPresent) == 288);
static_assert(offsetof(PaperFileRecord, range3Present) == 296);
static_assert(offsetof(PaperFileRecord, text2Offset) == 308);
static_assert(offsetof(PaperFileRecord, text) == 312);
static_assert(offsetof(PaperFileRecord, valueP) == 440);
static_assert(offsetof(PaperFileRecord, valueQ) == 448);
static_assert(offsetof(PaperFileRecord, extraName) == 452);
static_assert(offsetof(PaperFileRecord, extraValues) == 484);
static_assert(offsetof(PaperFileRecord, extraText) == 496);
static_assert(offsetof(PaperFileRecord, blockCPresent) == 624);
static_assert(offsetof(PaperFileRecord, blockC) == 628);
static_assert(offsetof(PaperFileRecord, countries) == 700);

// "OutPaperSize" (324 bytes).
struct OutPaperFileRecord {
  DWORD keyOffset;
  DWORD reserved4;
  DWORD textOffset;
  DWORD reserved12;
  LONG id;  // 16
  // Fills bytes 20 to 307, which puts text2Offset at 308, the same place as in PaperFileRecord.
  BYTE reserved20[288];
  DWORD text2Offset;  // 308
  LONG value1;        // 312
  DWORD reserved316;
  LONG value2;  // 320
};
static_assert(sizeof(OutPaperFileRecord) == VPD_OUT_PAPER_RECORD_SIZE);
static_assert(offsetof(OutPaperFileRecord, id) == 16);
static_assert(offsetof(OutPaperFileRecord, text2Offset) == 308);
static_assert(offsetof(OutPaperFileRecord, value1) == 312);
static_assert(offsetof(OutPaperFileRecord, value2) == 320);

// "Resolution" (40 bytes).
struct ResolutionFileRecord {
  DWORD keyOffset;
  DWORD reserved4;
  DWORD textOffset;
  // Two reserved words here, so the first value starts at 20 and not at 16 as the paper id does.
  DWORD reserved12[2];
  LONG resolutionH;   // 20
  LONG resolutionV;   // 24
  LONG resolution3;   // 28
  LONG bitsPerPixel;  // 32
  LONG depth;         // 36
};
static_assert(sizeof(ResolutionFileRecord) == VPD_RESOLUTION_RECORD_SIZE);
static_assert(offsetof(ResolutionFileRecord, resolutionH) == 20);
static_assert(offsetof(ResolutionFileRecord, depth) == 36);

// "TabPaperPaperSize" rows and the default records of "AutoAcquisition",
// "EMFSpool", "EncryptionKey", "ConfirmFaxNumber", "Overlay_Shared" (28 bytes).
struct TabPaperFileRecord {
  DWORD keyOffset;
  DWORD reserved4;
  DWORD textOffset;
  // The id follows three words and sits at 12, while the paper and output paper records have it at
  // 16.
  LONG id;  // 12
  LONG a, b, c;
};
static_assert(sizeof(TabPaperFileRecord) == VPD_TAB_PAPER_RECORD_SIZE);
static_assert(offsetof(TabPaperFileRecord, id) == 12);
static_assert(offsetof(TabPaperFileRecord, a) == 16);

// "DeviceOption" rows (28 bytes).
struct DeviceOptionFileRecord {
  DWORD keyOffset;
  DWORD reserved4;
  DWORD textOffset;
  DWORD reserved12[4];
};
// This is also the size of TabPaperFileRecord, so the size check in RecordView cannot tell these
// two kinds apart. The caller has to pick the right view.
static_assert(sizeof(DeviceOptionFileRecord) == 28);

#pragma pack(pop)

// The reader moves these records as bytes; the views above name them.
template <typename View, typename Bytes>
inline View RecordView(const Bytes& bytes) {
  // A view of the wrong size stops the build instead of reading past the bytes or leaving fields
  // unset.
  static_assert(sizeof(View) == sizeof(Bytes));
  View view;
  // Copying avoids the alignment and aliasing trouble of casting the bytes to a struct pointer.
  // The result is independent of `bytes`, but its offsets still refer to the file and have to be
  // read from there.
  std::memcpy(&view, &bytes, sizeof view);
  return view;
}

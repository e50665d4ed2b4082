// The stored watermark and the display-order row, declared once for every
// library that reads them. A watermark record has the layout of the current
// watermark inside the document block (OemWmkInfo, 449 bytes); the same bytes
// are kept in the printer data, the per-user registry and the settings files.
// The order row (100 bytes) names a record of the shared or the personal list.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#include "records/oemdev.h"

typedef OemWmkInfo WatermarkRecord;
static_assert(sizeof(WatermarkRecord) == 449);
static_assert(offsetof(WatermarkRecord, szWmkTitle) == 32 && offsetof(WatermarkRecord, szWmkStr) == 96 &&
              offsetof(WatermarkRecord, szFontName) == 354 && offsetof(WatermarkRecord, nStyle) == 418 &&
              offsetof(WatermarkRecord, crColor) == 422 && offsetof(WatermarkRecord, ptWmkPos) == 428 &&
              offsetof(WatermarkRecord, ptStrPOS) == 436 && offsetof(WatermarkRecord, wFrame) == 444 &&
              offsetof(WatermarkRecord, bMultiStamp) == 448);

#pragma pack(push, 1)
struct WatermarkOrderEntry {
  char szKey[32];     // the record's szKey
  LONG bPublic;       // 1 shared list, 0 personal list
  WCHAR szName[32];   // the record's szWmkTitle when the entry was made
};
#pragma pack(pop)
static_assert(sizeof(WatermarkOrderEntry) == 100);
static_assert(offsetof(WatermarkOrderEntry, bPublic) == 32 && offsetof(WatermarkOrderEntry, szName) == 36);

// Limits of the lists a sheet, a settings file or a job holds.
constexpr DWORD kMaxSharedWatermarks = 30;
constexpr DWORD kMaxUserWatermarks = 20;
constexpr DWORD kMaxWatermarkOrder = 50;

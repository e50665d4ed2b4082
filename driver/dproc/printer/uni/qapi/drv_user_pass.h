// The driver password for the device API's driver entry points: printer data
// "QuorAPIDrvUserPass", REG_BINARY of exactly 76 bytes (73 bytes of the
// enciphered password, one fill byte, the length as a 16-bit value).
#pragma once

#include <vlmplat/windows.h>

#include <cstddef>

inline constexpr DWORD kDrvUserPassBytes = 73;

#pragma pack(push, 1)
struct DrvUserPassRecord {
  BYTE password[kDrvUserPassBytes];
  BYTE fill;
  SHORT count;
};
#pragma pack(pop)
static_assert(sizeof(DrvUserPassRecord) == 76 && offsetof(DrvUserPassRecord, count) == 74);

// 1 when the value was read with exactly 76 bytes.
BOOL QAPI_GetDrvUserPass(HANDLE printer, DrvUserPassRecord* out);
BOOL QAPI_SetDrvUserPass(HANDLE printer, const DrvUserPassRecord* record);

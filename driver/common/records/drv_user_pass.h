// The stored driver password of the device API's driver entry points:
// printer data "QuorAPIDrvUserPass", REG_BINARY of exactly 76 bytes (73 bytes
// of the enciphered password, one fill byte, the length as a 16-bit value).
// Written by the UI procedure library, read by it and by the sheets of the
// printer-interface library; always enciphered.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

constexpr DWORD kDrvUserPassBytes = 73;
inline constexpr char16_t kDrvUserPassValueName[] = u"QuorAPIDrvUserPass";

#pragma pack(push, 1)
struct DrvUserPassRecord {
  BYTE password[kDrvUserPassBytes];
  BYTE fill;
  SHORT count;
};
#pragma pack(pop)
static_assert(sizeof(DrvUserPassRecord) == 76 && offsetof(DrvUserPassRecord, count) == 74);

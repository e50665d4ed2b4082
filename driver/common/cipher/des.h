// The DES block cipher (FIPS 46-3): key schedule and one 8-byte block. The
// schedule lives in the caller's storage, so operations on several threads
// never share it.
#pragma once

#include <vlmplat/wintypes.h>

struct DesSchedule {
  ULONGLONG subkey[16];  // 48-bit round keys, in the order the rounds use them
};

// The 8 key bytes form the 64-bit key, most significant bit first; parity bits
// are ignored. With decrypt set the round keys are stored in reverse order.
void DesPrepare(DesSchedule* schedule, const BYTE key[8], bool decrypt);

// Enciphers or deciphers one block in place, as the schedule was prepared.
void DesBlock(const DesSchedule* schedule, BYTE block[8]);

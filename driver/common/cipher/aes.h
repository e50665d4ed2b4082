// The AES block cipher with a 256-bit key (FIPS 197, 14 rounds) and the CBC
// mode (NIST SP 800-38A) over whole blocks. The expanded key lives in the
// caller's storage.
#pragma once

#include <vlmplat/wintypes.h>

struct Aes256Key {
  BYTE roundKey[240];  // 15 round keys of 16 bytes
};

void Aes256Prepare(Aes256Key* key, const BYTE secret[32]);
void Aes256EncryptBlock(const Aes256Key* key, BYTE block[16]);
void Aes256DecryptBlock(const Aes256Key* key, BYTE block[16]);

// CBC over `blocks` whole blocks in place, starting from `iv`; `iv` is left
// unchanged.
void Aes256CbcEncrypt(const Aes256Key* key, const BYTE iv[16], BYTE* data, SIZE_T blocks);
void Aes256CbcDecrypt(const Aes256Key* key, const BYTE iv[16], BYTE* data, SIZE_T blocks);

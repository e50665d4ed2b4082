// SHA-256 (FIPS 180-4): the digest that turns key material into the AES key
// and initialisation vector.
#pragma once

#include <vlmplat/wintypes.h>

struct SHA256_CTX {
  DWORD state[8];
  ULONGLONG bitCount;
  BYTE block[64];
  DWORD blockUsed;
};

void SHA256_Init(SHA256_CTX* ctx);
void SHA256_Update(SHA256_CTX* ctx, const void* data, SIZE_T length);
// Writes the 32-byte digest (most significant byte of each word first) and
// clears the context.
void SHA256_Final(SHA256_CTX* ctx, BYTE digest[32]);

// One-shot digest into the caller's 32 bytes; returns them. A null output does
// nothing and returns null: there is no shared result buffer, so two threads
// may hash at once.
BYTE* SHA256_Digest(const void* data, SIZE_T length, BYTE* digest);

/*
 * Hashes a byte stream in 64-byte blocks. Init loads the start state, Update gathers bytes in the
 * context and hands full blocks to Compress, and Final pads, writes the digest and wipes the
 * context. A context therefore needs Init before its first Update and again after Final. How the
 * data is split over Update calls does not change the digest.
 */
#include "cipher/sha256.h"

#include "cipher/secure.h"

namespace {

const DWORD kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

const DWORD kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31, since a shift by 32 would be undefined.
inline DWORD Rotr(DWORD x, int n) { return (x >> n) | (x << (32 - n)); }

// Mixes one block into the state. The sums rely on DWORD arithmetic wrapping modulo 2^32, and w is
// wiped because it is derived from the input.
void Compress(DWORD state[8], const BYTE block[64]) {
  DWORD w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = (DWORD(block[4 * i]) << 24) | (DWORD(block[4 * i + 1]) << 16) | (DWORD(block[4 * i + 2]) << 8) |
           DWORD(block[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    DWORD s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    DWORD s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  DWORD a = state[0], b = state[1], c = state[2], d = state[3];
  DWORD e = state[4], f = state[5], g = state[6], h = state[7];
  for (int i = 0; i < 64; ++i) {
    DWORD t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
    DWORD t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g; g = f; f = e; e = d + t1;
    d = c; c = b; b = a; a = t1 + t2;
  }
  state[0] += a; state[1] += b; state[2] += c; state[3] += d;
  state[4] += e; state[5] += f; state[6] += g; state[7] += h;
  SecureZero(w, sizeof w);
}

}  // namespace

void SHA256_Init(SHA256_CTX* ctx) {
  for (int i = 0; i < 8; ++i) ctx->state[i] = kInitial[i];
  ctx->bitCount = 0;
  ctx->blockUsed = 0;
}

void SHA256_Update(SHA256_CTX* ctx, const void* data, SIZE_T length) {
  if (!ctx || !data) return;
  const BYTE* p = static_cast<const BYTE*>(data);
  ctx->bitCount += ULONGLONG(length) * 8;
  while (length > 0) {
    // With 60 bytes waiting and 10 arriving, this takes 4, compresses, then stores 6. blockUsed is
    // below 64 between calls, so take is never 0 here.
    SIZE_T take = 64 - ctx->blockUsed;
    if (take > length) take = length;
    for (SIZE_T i = 0; i < take; ++i) ctx->block[ctx->blockUsed + i] = p[i];
    ctx->blockUsed += DWORD(take);
    p += take;
    length -= take;
    if (ctx->blockUsed == 64) {
      Compress(ctx->state, ctx->block);
      ctx->blockUsed = 0;
    }
  }
}

void SHA256_Final(SHA256_CTX* ctx, BYTE digest[32]) {
  // Update counts the padding as well, so the message length is saved first. For 3 bytes, 0x80 and
  // 52 zeros reach offset 56; for 60 bytes, the zeros fill this block and 56 of the next.
  ULONGLONG bits = ctx->bitCount;
  BYTE pad = 0x80;
  // The length field is fixed before padding is fed through Update.
  SHA256_Update(ctx, &pad, 1);
  BYTE zero = 0;
  while (ctx->blockUsed != 56) SHA256_Update(ctx, &zero, 1);
  BYTE len[8];
  for (int i = 0; i < 8; ++i) len[i] = BYTE(bits >> (56 - 8 * i));
  // These 8 bytes complete the block and trigger the last Compress, so the state must not be read
  // earlier.
  SHA256_Update(ctx, len, 8);
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = BYTE(ctx->state[i] >> 24);
    digest[4 * i + 1] = BYTE(ctx->state[i] >> 16);
    digest[4 * i + 2] = BYTE(ctx->state[i] >> 8);
    digest[4 * i + 3] = BYTE(ctx->state[i]);
  }
  SecureZero(ctx, sizeof *ctx);
}

BYTE* SHA256_Digest(const void* data, SIZE_T length, BYTE* digest) {
  if (!digest) return nullptr;
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  // Null data or length 0 gives the digest of the empty message.
  if (data && length) SHA256_Update(&ctx, data, length);
  SHA256_Final(&ctx, digest);
  return digest;
}

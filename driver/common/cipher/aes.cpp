#include "cipher/aes.h"

#include "cipher/secure.h"

namespace {

struct SBoxes {
  BYTE forward[256];
  BYTE inverse[256];
};

constexpr BYTE Rotl8(BYTE x, int n) { return BYTE((x << n) | (x >> (8 - n))); }

// The S-box is derived rather than typed in: multiplicative inverse in
// GF(2^8) followed by the affine map, walking the field by powers of 3.
constexpr SBoxes MakeSBoxes() {
  SBoxes s{};
  BYTE p = 1, q = 1;
  do {
    p = BYTE(p ^ BYTE(p << 1) ^ ((p & 0x80) ? 0x1b : 0));
    q = BYTE(q ^ BYTE(q << 1));
    q = BYTE(q ^ BYTE(q << 2));
    q = BYTE(q ^ BYTE(q << 4));
    if (q & 0x80) q = BYTE(q ^ 0x09);
    BYTE x = BYTE(q ^ Rotl8(q, 1) ^ Rotl8(q, 2) ^ Rotl8(q, 3) ^ Rotl8(q, 4));
    s.forward[p] = BYTE(x ^ 0x63);
  } while (p != 1);
  s.forward[0] = 0x63;
  for (int i = 0; i < 256; ++i) s.inverse[s.forward[i]] = BYTE(i);
  return s;
}

constexpr SBoxes kBoxes = MakeSBoxes();
static_assert(kBoxes.forward[0x00] == 0x63 && kBoxes.forward[0x01] == 0x7c && kBoxes.forward[0x53] == 0xed &&
              kBoxes.forward[0xff] == 0x16);
static_assert(kBoxes.inverse[0x63] == 0x00 && kBoxes.inverse[0x16] == 0xff);

inline BYTE Xtime(BYTE x) { return BYTE((x << 1) ^ ((x & 0x80) ? 0x1b : 0)); }

BYTE Mul(BYTE a, BYTE b) {
  BYTE r = 0;
  while (b) {
    if (b & 1) r ^= a;
    a = Xtime(a);
    b >>= 1;
  }
  return r;
}

void AddRoundKey(BYTE s[16], const BYTE* rk) {
  for (int i = 0; i < 16; ++i) s[i] ^= rk[i];
}

// The state is kept in the byte order of the input: byte 4c + r is row r of column c.
void SubShift(BYTE s[16]) {
  BYTE t[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * c + r] = kBoxes.forward[s[4 * ((c + r) % 4) + r]];
  for (int i = 0; i < 16; ++i) s[i] = t[i];
}

void InvShiftSub(BYTE s[16]) {
  BYTE t[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * ((c + r) % 4) + r] = kBoxes.inverse[s[4 * c + r]];
  for (int i = 0; i < 16; ++i) s[i] = t[i];
}

void MixColumns(BYTE s[16]) {
  for (int c = 0; c < 4; ++c) {
    BYTE* col = s + 4 * c;
    BYTE a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    BYTE all = BYTE(a0 ^ a1 ^ a2 ^ a3);
    col[0] = BYTE(a0 ^ all ^ Xtime(BYTE(a0 ^ a1)));
    col[1] = BYTE(a1 ^ all ^ Xtime(BYTE(a1 ^ a2)));
    col[2] = BYTE(a2 ^ all ^ Xtime(BYTE(a2 ^ a3)));
    col[3] = BYTE(a3 ^ all ^ Xtime(BYTE(a3 ^ a0)));
  }
}

void InvMixColumns(BYTE s[16]) {
  for (int c = 0; c < 4; ++c) {
    BYTE* col = s + 4 * c;
    BYTE a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
    col[0] = BYTE(Mul(a0, 14) ^ Mul(a1, 11) ^ Mul(a2, 13) ^ Mul(a3, 9));
    col[1] = BYTE(Mul(a0, 9) ^ Mul(a1, 14) ^ Mul(a2, 11) ^ Mul(a3, 13));
    col[2] = BYTE(Mul(a0, 13) ^ Mul(a1, 9) ^ Mul(a2, 14) ^ Mul(a3, 11));
    col[3] = BYTE(Mul(a0, 11) ^ Mul(a1, 13) ^ Mul(a2, 9) ^ Mul(a3, 14));
  }
}

const int kRounds = 14;

}  // namespace

void Aes256Prepare(Aes256Key* key, const BYTE secret[32]) {
  BYTE* w = key->roundKey;
  for (int i = 0; i < 32; ++i) w[i] = secret[i];
  BYTE rcon = 1;
  for (int i = 8; i < 60; ++i) {
    BYTE t[4] = {w[4 * (i - 1)], w[4 * (i - 1) + 1], w[4 * (i - 1) + 2], w[4 * (i - 1) + 3]};
    if (i % 8 == 0) {
      BYTE first = t[0];
      t[0] = BYTE(kBoxes.forward[t[1]] ^ rcon);
      t[1] = kBoxes.forward[t[2]];
      t[2] = kBoxes.forward[t[3]];
      t[3] = kBoxes.forward[first];
      rcon = Xtime(rcon);
    } else if (i % 8 == 4) {
      for (BYTE& b : t) b = kBoxes.forward[b];
    }
    for (int j = 0; j < 4; ++j) w[4 * i + j] = BYTE(w[4 * (i - 8) + j] ^ t[j]);
  }
}

void Aes256EncryptBlock(const Aes256Key* key, BYTE block[16]) {
  AddRoundKey(block, key->roundKey);
  for (int round = 1; round < kRounds; ++round) {
    SubShift(block);
    MixColumns(block);
    AddRoundKey(block, key->roundKey + 16 * round);
  }
  SubShift(block);
  AddRoundKey(block, key->roundKey + 16 * kRounds);
}

void Aes256DecryptBlock(const Aes256Key* key, BYTE block[16]) {
  AddRoundKey(block, key->roundKey + 16 * kRounds);
  for (int round = kRounds - 1; round >= 1; --round) {
    InvShiftSub(block);
    AddRoundKey(block, key->roundKey + 16 * round);
    InvMixColumns(block);
  }
  InvShiftSub(block);
  AddRoundKey(block, key->roundKey);
}

void Aes256CbcEncrypt(const Aes256Key* key, const BYTE iv[16], BYTE* data, SIZE_T blocks) {
  const BYTE* chain = iv;
  for (SIZE_T b = 0; b < blocks; ++b) {
    BYTE* block = data + 16 * b;
    for (int i = 0; i < 16; ++i) block[i] ^= chain[i];
    Aes256EncryptBlock(key, block);
    chain = block;
  }
}

void Aes256CbcDecrypt(const Aes256Key* key, const BYTE iv[16], BYTE* data, SIZE_T blocks) {
  BYTE chain[16], next[16];
  for (int i = 0; i < 16; ++i) chain[i] = iv[i];
  for (SIZE_T b = 0; b < blocks; ++b) {
    BYTE* block = data + 16 * b;
    for (int i = 0; i < 16; ++i) next[i] = block[i];
    Aes256DecryptBlock(key, block);
    for (int i = 0; i < 16; ++i) {
      block[i] ^= chain[i];
      chain[i] = next[i];
    }
  }
  SecureZero(chain, sizeof chain);
  SecureZero(next, sizeof next);
}

#include "cipher/cipher.h"

#include "cipher/aes.h"
#include "cipher/des.h"
#include "cipher/secure.h"

#include <string.h>

namespace {

// The end row of a table: the first row with key id -1. The parser always
// puts it last; a key set built another way must do the same.
template <class Row>
INT EndRow(const Row* rows, INT count, INT max) {
  if (count < 1 || count > max) return -1;
  for (INT i = 0; i < count; ++i)
    if (rows[i].keyId == CIPHER_END_ROW_ID) return i;
  return -1;
}

template <class Row>
const Row* SelectRow(const Row* rows, INT end, INT keyId, INT subId) {
  for (INT i = 0; i < end; ++i) {
    if (rows[i].keyId != keyId) continue;
    if (subId == 0) return &rows[i];
    for (INT j = i; j < end && rows[j].keyId == keyId; ++j)
      if (rows[j].subId == subId) return &rows[j];
    break;
  }
  return &rows[end];
}

const DesKeyRow* SelectDes(const CipherKeys* keys, INT keyId, INT subId) {
  if (!keys) return nullptr;
  INT end = EndRow(keys->des, keys->desRows, CIPHER_DES_ROWS_MAX);
  return end < 0 ? nullptr : SelectRow(keys->des, end, keyId, subId);
}

const AesKeyRow* SelectAes(const CipherKeys* keys, INT keyId, INT subId) {
  if (!keys) return nullptr;
  INT end = EndRow(keys->aes, keys->aesRows, CIPHER_AES_ROWS_MAX);
  return end < 0 ? nullptr : SelectRow(keys->aes, end, keyId, subId);
}

bool IsPermutation(const BYTE* order, int n) {
  bool seen[20] = {};
  for (int i = 0; i < n; ++i) {
    if (order[i] >= n || seen[order[i]]) return false;
    seen[order[i]] = true;
  }
  return true;
}

// Builds the DES schedule of the selected key in its working byte order.
bool PrepareDes(const CipherKeys* keys, INT keyId, INT subId, bool decrypt, DesSchedule* schedule) {
  if (!CipherKeys_IsValid(keys)) return false;
  const DesKeyRow* row = SelectDes(keys, keyId, subId);
  BYTE key[8];
  for (int i = 0; i < 8; ++i) key[i] = row->key[keys->desOrder[i]];
  DesPrepare(schedule, key, decrypt);
  SecureZero(key, sizeof key);
  return true;
}

// The AES key is SHA-256 of material bytes 0-9, the vector the first 16
// bytes of SHA-256 of bytes 10-19.
bool PrepareAes(const CipherKeys* keys, const BYTE* callerMaterial, INT keyId, INT subId, Aes256Key* aes,
                BYTE iv[16]) {
  BYTE material[20];
  if (keyId == 0) {
    memcpy(material, callerMaterial, sizeof material);
  } else {
    if (!CipherKeys_IsValid(keys)) return false;
    const AesKeyRow* row = SelectAes(keys, keyId, subId);
    for (int i = 0; i < 20; ++i) material[i] = row->material[keys->aesOrder[i]];
  }
  BYTE digest[32];
  SHA256_Digest(material, 10, digest);
  Aes256Prepare(aes, digest);
  SHA256_Digest(material + 10, 10, digest);
  memcpy(iv, digest, 16);
  SecureZero(digest, sizeof digest);
  SecureZero(material, sizeof material);
  return true;
}

void SetOut(DWORD* out, DWORD value) {
  if (out) *out = value;
}

}  // namespace

bool CipherKeys_IsValid(const CipherKeys* keys) {
  return keys && EndRow(keys->des, keys->desRows, CIPHER_DES_ROWS_MAX) >= 0 &&
         EndRow(keys->aes, keys->aesRows, CIPHER_AES_ROWS_MAX) >= 0 && IsPermutation(keys->desOrder, 8) &&
         IsPermutation(keys->aesOrder, 20);
}

BOOL DES_LookupKey(const CipherKeys* keys, INT keyId, INT subId, BYTE key[8]) {
  if (!key || !CipherKeys_IsValid(keys)) return FALSE;
  memcpy(key, SelectDes(keys, keyId, subId)->key, 8);
  return TRUE;
}

BOOL AES_LookupKeyMaterial(const CipherKeys* keys, INT keyId, INT subId, BYTE material[20]) {
  if (!material || !CipherKeys_IsValid(keys)) return FALSE;
  memcpy(material, SelectAes(keys, keyId, subId)->material, 20);
  return TRUE;
}

BOOL DES_EncryptBuffer(const CipherKeys* keys, BYTE* buffer, DWORD length, DWORD capacity, INT padMode,
                       DWORD* outLength, INT keyId, INT subId) {
  SetOut(outLength, 0);
  if (!buffer) return FALSE;
  DWORD whole = length / 8 * 8;
  ULONGLONG total = padMode == DES_PAD_COUNT ? ULONGLONG(whole) + 8 : length;
  if (total > capacity) return FALSE;
  DesSchedule schedule;
  if (!PrepareDes(keys, keyId, subId, false, &schedule)) return FALSE;
  for (DWORD at = 0; at < whole; at += 8) DesBlock(&schedule, buffer + at);
  if (padMode == DES_PAD_COUNT) {
    BYTE count = BYTE(8 - (length - whole));
    for (DWORD at = length; at < whole + 8; ++at) buffer[at] = count;
    DesBlock(&schedule, buffer + whole);
  }
  SecureZero(&schedule, sizeof schedule);
  SetOut(outLength, DWORD(total));
  return TRUE;
}

BOOL DES_DecryptBuffer(const CipherKeys* keys, BYTE* buffer, DWORD length, INT padMode, INT keyId, INT subId) {
  if (!buffer) return FALSE;
  DesSchedule schedule;
  if (!PrepareDes(keys, keyId, subId, true, &schedule)) return FALSE;
  DWORD whole = length / 8 * 8;
  for (DWORD at = 0; at < whole; at += 8) DesBlock(&schedule, buffer + at);
  SecureZero(&schedule, sizeof schedule);
  if (padMode == DES_PAD_COUNT && whole > 0) {
    BYTE count = buffer[whole - 1];
    if (count >= 1 && count <= 8) buffer[whole - count] = 0;
  }
  return TRUE;
}

BOOL AES_EncryptString(const CipherKeys* keys, BYTE* buffer, DWORD length, DWORD capacity, BOOL noPadding,
                       const BYTE* material, DWORD* outLength, INT keyId, INT subId) {
  if (!buffer || !material || !outLength) return FALSE;
  *outLength = 0;
  ULONGLONG total = noPadding ? length : (ULONGLONG(length) / 16 + 1) * 16;
  // Unpadded data must be whole blocks: a plain tail would go out in clear.
  if (total % 16 != 0 || total > capacity) return FALSE;
  Aes256Key aes;
  BYTE iv[16];
  if (!PrepareAes(keys, material, keyId, subId, &aes, iv)) return FALSE;
  BYTE pad = BYTE(15 - length % 16);
  for (ULONGLONG at = length; at < total; ++at) buffer[at] = pad;
  Aes256CbcEncrypt(&aes, iv, buffer, SIZE_T(total / 16));
  SecureZero(&aes, sizeof aes);
  SecureZero(iv, sizeof iv);
  *outLength = DWORD(total);
  return TRUE;
}

BOOL AES_DecryptString(const CipherKeys* keys, BYTE* buffer, DWORD length, const BYTE* material,
                       DWORD* outLength, INT keyId, INT subId) {
  if (!buffer || !material || !outLength) return FALSE;
  *outLength = 0;
  if (length == 0) return TRUE;
  if (length % 16 != 0) {
    // A stored length that is not whole blocks is damage; leave no
    // half-deciphered bytes behind.
    SecureZero(buffer, length);
    return FALSE;
  }
  Aes256Key aes;
  BYTE iv[16];
  if (!PrepareAes(keys, material, keyId, subId, &aes, iv)) return FALSE;
  Aes256CbcDecrypt(&aes, iv, buffer, length / 16);
  SecureZero(&aes, sizeof aes);
  SecureZero(iv, sizeof iv);
  DWORD padded = DWORD(buffer[length - 1]) + 1;
  if (padded > length) {
    SecureZero(buffer, length);
    return TRUE;
  }
  SecureZero(buffer + (length - padded), padded);
  *outLength = length - padded;
  return TRUE;
}

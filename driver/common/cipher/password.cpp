#include "cipher/cipher.h"

#include "cipher/secure.h"
#include "folder/driver_files.h"

#include <vlmplat/base.h>

#include <string.h>

namespace {

const DWORD kDesTextLength = 64;   // texts are padded with "+" to this length
const DWORD kDesFillLength = 73;   // the stored field the result sits in
const DWORD kDesResultLength = 72;

DWORD TextLength(const BYTE* text, DWORD bufferSize) {
  DWORD n = 0;
  while (n < bufferSize && text[n]) ++n;
  return n;
}

// The key file of the calling library's folder; when it cannot be read the
// encoder fails and the last error names the file.
bool LoadKeys(CipherKeys* keys) {
  if (CipherKeys_LoadForModule(keys, nullptr) == CIPHER_KEYS_OK) return true;
  SetLastError(VLM_ERROR_KEY_FILE);
  return false;
}

}  // namespace

INT EncryptPasswordDES(const CipherKeys* keys, DWORD bufferSize, INT keyId, INT modelId, BYTE* text) {
  if (!text || bufferSize < kDesResultLength || !CipherKeys_IsValid(keys)) return 0;
  DWORD length = TextLength(text, bufferSize);
  if (length < kDesTextLength) memset(text + length, '+', kDesTextLength - length);
  DWORD fillEnd = bufferSize < kDesFillLength ? bufferSize : kDesFillLength;
  memset(text + kDesTextLength, 0, fillEnd - kDesTextLength);
  DWORD out = 0;
  if (!DES_EncryptBuffer(keys, text, kDesTextLength, bufferSize, DES_PAD_COUNT, &out, keyId, modelId)) return 0;
  return INT(out);
}

INT EncryptPasswordDES(DWORD bufferSize, INT keyId, INT modelId, BYTE* text) {
  if (!text || bufferSize < kDesResultLength) return 0;
  CipherKeys keys;
  INT result = 0;
  if (LoadKeys(&keys)) result = EncryptPasswordDES(&keys, bufferSize, keyId, modelId, text);
  CipherKeys_Clear(&keys);
  return result;
}

INT EncryptPasswordAES(const CipherKeys* keys, const CHAR* keyText, BYTE* text, DWORD bufferSize, INT keyId,
                       INT modelId) {
  if (!text) return 0;
  BYTE material[CIPHER_KEY_TEXT_LENGTH] = {};
  if (keyText) {
    // A key text shorter than 20 characters is taken with zeros behind it.
    for (DWORD i = 0; i < CIPHER_KEY_TEXT_LENGTH && keyText[i]; ++i) material[i] = BYTE(keyText[i]);
  } else {
    if (!CipherKeys_IsValid(keys)) return 0;
    memcpy(material, keys->defaultKeyText, CIPHER_KEY_TEXT_LENGTH);
  }
  DWORD length = TextLength(text, bufferSize);
  DWORD out = 0;
  BOOL ok = AES_EncryptString(keys, text, length, bufferSize, FALSE, material, &out, keyId, modelId);
  SecureZero(material, sizeof material);
  return ok ? INT(out) : 0;
}

INT EncryptPasswordAES(const CHAR* keyText, BYTE* text, DWORD bufferSize, INT keyId, INT modelId) {
  if (!text) return 0;
  // The key set is needed only for the default key text or the table.
  if (keyText && keyId == 0) return EncryptPasswordAES(nullptr, keyText, text, bufferSize, keyId, modelId);
  CipherKeys keys;
  INT result = 0;
  if (LoadKeys(&keys)) result = EncryptPasswordAES(&keys, keyText, text, bufferSize, keyId, modelId);
  CipherKeys_Clear(&keys);
  return result;
}

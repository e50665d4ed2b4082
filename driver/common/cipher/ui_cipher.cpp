/*
 * Enciphers and deciphers passwords and cached texts in place, in the caller's buffer, with the
 * cipher chosen by the mode of the setting. For passwords, mode 1 is DES, mode 2 is AES and other
 * modes leave plain text; cached texts use AES in every mode but 0. A null setting stands for
 * kUIEncryptionDefault. Results are lengths, with 0 for failure or an empty text. Deciphered
 * results pass through FinishDecrypt, which wipes the buffer on failure.
 */
#include "cipher/ui_cipher.h"

#include "cipher/cipher.h"
#include "cipher/secure.h"

#include <string.h>

namespace {

// The scan stops at the capacity, so a buffer without a zero byte counts as full.
DWORD TextLength(const BYTE* text, DWORD capacity) {
  DWORD n = 0;
  while (n < capacity && text[n]) ++n;
  return n;
}

// A result that fills the whole buffer gets no terminator, so callers must go by the returned
// length.
INT Terminate(BYTE* buffer, INT result, DWORD capacity) {
  if (result > 0 && DWORD(result) < capacity) buffer[result] = 0;
  return result;
}

INT EncryptAes(const CipherKeys* keys, BYTE* buffer, DWORD capacity, LONG keyId, LONG modelId) {
  // The text and its padding must fit: whole blocks of 16 above the text.
  DWORD length = TextLength(buffer, capacity);
  // Padding is added even to whole blocks: 15 characters need 16 bytes, but 16 characters need 32.
  if (capacity < ((length + 16) & ~15u)) return 0;
  return EncryptPasswordAES(keys, nullptr, buffer, capacity, keyId, modelId);
}

// Needs the length of the ciphertext from the caller, since enciphered bytes may include zeros.
INT DecryptPasswordAES(const CipherKeys* keys, BYTE* buffer, DWORD length, LONG keyId, LONG modelId) {
  if (length == 0 || !CipherKeys_IsValid(keys)) return 0;
  BYTE material[CIPHER_KEY_TEXT_LENGTH];
  memcpy(material, keys->defaultKeyText, sizeof material);
  DWORD out = 0;
  BOOL ok = AES_DecryptString(keys, buffer, length, material, &out, keyId, modelId);
  // The local copy of the key text is wiped before the result is looked at, so it is cleared on
  // failure too.
  SecureZero(material, sizeof material);
  return ok ? INT(out) : 0;
}

INT DecryptPasswordDES(const CipherKeys* keys, BYTE* buffer, DWORD length, DWORD capacity, LONG keyId, LONG modelId) {
  // Only whole blocks can be deciphered: 73 becomes 72, and anything under 8 becomes 0 and fails.
  length &= ~7u;
  if (length == 0 || !CipherKeys_IsValid(keys)) return 0;
  if (!DES_DecryptBuffer(keys, buffer, length, DES_PAD_COUNT, keyId, modelId)) return 0;
  // Stored DES passwords are padded with "+": the text ends at the first one.
  DWORD n = 0;
  while (n < capacity && buffer[n] && buffer[n] != '+') ++n;
  // Clears the padding and everything behind it, which also terminates the text when it is shorter
  // than the buffer.
  SecureZero(buffer + n, capacity - n);
  return INT(n);
}

// The sign is tested before the cast, as -1 would turn into a huge DWORD. The 0 returned for a bad
// length makes the decipher functions fail.
DWORD CheckedLength(LONG storedLength, DWORD capacity) {
  if (storedLength <= 0 || DWORD(storedLength) > capacity) return 0;
  return DWORD(storedLength);
}

// An empty text is handled like a failure: both clear the whole buffer and return 0.
INT FinishDecrypt(BYTE* buffer, INT result, DWORD capacity) {
  if (result <= 0) {
    SecureZero(buffer, capacity);
    return 0;
  }
  return Terminate(buffer, result, capacity);
}

}  // namespace

INT UiCipher_EncryptPassword(const CipherKeys* keys, const UIEncryptionSetting* setting, BYTE* buffer,
                             DWORD capacity) {
  if (!buffer || !capacity) return 0;
  const UIEncryptionSetting s = setting ? *setting : kUIEncryptionDefault;
  INT result = 0;
  switch (s.mode) {
    case 1:
      result = CipherKeys_IsValid(keys) ? EncryptPasswordDES(keys, capacity, s.encKeyId, s.modelId, buffer) : 0;
      break;
    case 2:
      result = CipherKeys_IsValid(keys) ? EncryptAes(keys, buffer, capacity, s.encKeyId, s.modelId) : 0;
      break;
    default:
      result = INT(TextLength(buffer, capacity));
      break;
  }
  return Terminate(buffer, result < 0 ? 0 : result, capacity);
}

// In plain mode the stored length is ignored and the text ends at its first zero byte.
INT UiCipher_DecryptPassword(const CipherKeys* keys, const UIEncryptionSetting* setting, BYTE* buffer,
                             LONG storedLength, DWORD capacity) {
  if (!buffer || !capacity) return 0;
  const UIEncryptionSetting s = setting ? *setting : kUIEncryptionDefault;
  DWORD length = CheckedLength(storedLength, capacity);
  switch (s.mode) {
    case 1:
      return FinishDecrypt(buffer, DecryptPasswordDES(keys, buffer, length, capacity, s.encKeyId, s.modelId),
                           capacity);
    case 2:
      return FinishDecrypt(buffer, DecryptPasswordAES(keys, buffer, length, s.encKeyId, s.modelId), capacity);
    default:
      return Terminate(buffer, INT(TextLength(buffer, capacity)), capacity);
  }
}

INT UiCipher_EncryptCacheText(const CipherKeys* keys, const UIEncryptionSetting* setting, BYTE* buffer,
                              DWORD capacity) {
  if (!buffer || !capacity) return 0;
  const UIEncryptionSetting s = setting ? *setting : kUIEncryptionDefault;
  if (s.mode == 0) return Terminate(buffer, INT(TextLength(buffer, capacity)), capacity);
  if (!CipherKeys_IsValid(keys)) return 0;
  // Only mode 2 supplies its own ids. Other modes, DES included, use AES with key id 1 and model
  // id 0.
  LONG keyId = s.mode == 2 ? s.encKeyId : 1;
  LONG modelId = s.mode == 2 ? s.modelId : 0;
  return Terminate(buffer, EncryptAes(keys, buffer, capacity, keyId, modelId), capacity);
}

INT UiCipher_DecryptCacheText(const CipherKeys* keys, const UIEncryptionSetting* setting, BYTE* buffer,
                              LONG storedLength, DWORD capacity) {
  if (!buffer || !capacity) return 0;
  const UIEncryptionSetting s = setting ? *setting : kUIEncryptionDefault;
  if (s.mode == 0) return Terminate(buffer, INT(TextLength(buffer, capacity)), capacity);
  // This choice must match the one in UiCipher_EncryptCacheText, or cached texts could not be read
  // back.
  LONG keyId = s.mode == 2 ? s.encKeyId : 1;
  LONG modelId = s.mode == 2 ? s.modelId : 0;
  DWORD length = CheckedLength(storedLength, capacity);
  return FinishDecrypt(buffer, DecryptPasswordAES(keys, buffer, length, keyId, modelId), capacity);
}

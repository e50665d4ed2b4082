// The key-file parser on arbitrary bytes: it must fail cleanly or yield a key
// set that every operation can use.
#include "cipher/cipher.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CipherKeys keys;
  int line = 0;
  CipherKeyResult result = CipherKeys_Parse(reinterpret_cast<const char*>(data), size, &keys, &line);
  if (result != CIPHER_KEYS_OK) {
    if (CipherKeys_IsValid(&keys)) __builtin_trap();
    return 0;
  }
  if (!CipherKeys_IsValid(&keys)) __builtin_trap();
  // Exercise selection and both ciphers with ids taken from the input.
  INT keyId = size ? data[0] : 1;
  INT subId = size > 1 ? data[1] % 8 : 0;
  BYTE buf[96] = {};
  std::memcpy(buf, "fuzz", 4);
  if (EncryptPasswordDES(&keys, sizeof buf, keyId, subId, buf) != 72) __builtin_trap();
  if (!DES_DecryptBuffer(&keys, buf, 72, DES_PAD_COUNT, keyId, subId)) __builtin_trap();
  BYTE text[32] = {};
  std::memcpy(text, "fuzz", 4);
  INT n = EncryptPasswordAES(&keys, nullptr, text, sizeof text, keyId, 0);
  DWORD back = 0;
  if (n != 16 || !AES_DecryptString(&keys, text, DWORD(n), reinterpret_cast<const BYTE*>(keys.defaultKeyText),
                                    &back, keyId, 0))
    __builtin_trap();
  if (keyId == 0 && (back != 4 || std::memcmp(text, "fuzz", 4) != 0)) __builtin_trap();
  CipherKeys_Clear(&keys);
  return 0;
}

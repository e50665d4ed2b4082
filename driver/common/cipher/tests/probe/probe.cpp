// A stand-in driver library for the tests: it links the ciphers in and
// exports the password encoders that read the key file of its own folder.
#include "cipher/cipher.h"

VLM_EXPORT INT CipherProbe_EncryptDES(DWORD bufferSize, INT keyId, INT modelId, BYTE* text) {
  return EncryptPasswordDES(bufferSize, keyId, modelId, text);
}

VLM_EXPORT INT CipherProbe_EncryptAES(const CHAR* keyText, BYTE* text, DWORD bufferSize, INT keyId, INT modelId) {
  return EncryptPasswordAES(keyText, text, bufferSize, keyId, modelId);
}

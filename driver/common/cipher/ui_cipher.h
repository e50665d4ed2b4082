// The password cipher of the user interface: which cipher stored passwords
// and cached texts are enciphered with (the model description's
// "UI_Encryption" entry), and the one dispatch that the UI procedure library,
// the printer-interface library and the rendering core share, so each reads
// what another stored.
#pragma once

#include "cipher/keys.h"

struct UIEncryptionSetting {
  LONG mode;      // 0 none, 1 DES, 2 AES
  LONG encKeyId;  // 1 unless the model names a positive id
  LONG modelId;   // 0 unless the model names a positive id
};
inline constexpr UIEncryptionSetting kUIEncryptionDefault = {0, 1, 0};

// Enciphers the NUL-terminated text in `buffer` (capacity bytes) in place: the
// number of enciphered bytes, 0 when it cannot (buffer too small, no keys).
// Mode 0 leaves the text and gives its length. A NUL follows a result r with
// 0 < r < capacity.
INT UiCipher_EncryptPassword(const CipherKeys* keys, const UIEncryptionSetting* setting, BYTE* buffer,
                             DWORD capacity);
// Deciphers `storedLength` bytes in place: the length of the text now in the
// buffer. A stored length outside the buffer counts as 0. When nothing could
// be deciphered the buffer is wiped, so cipher bytes never pass for a password.
INT UiCipher_DecryptPassword(const CipherKeys* keys, const UIEncryptionSetting* setting, BYTE* buffer,
                             LONG storedLength, DWORD capacity);
// The cached texts of the middle-server login: always AES, with the model's
// ids in mode 2, key id 1 and model id 0 in mode 1; mode 0 leaves the text.
INT UiCipher_EncryptCacheText(const CipherKeys* keys, const UIEncryptionSetting* setting, BYTE* buffer,
                              DWORD capacity);
INT UiCipher_DecryptCacheText(const CipherKeys* keys, const UIEncryptionSetting* setting, BYTE* buffer,
                              LONG storedLength, DWORD capacity);

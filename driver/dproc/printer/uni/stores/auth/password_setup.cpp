/*
 * Runs the password and cache-text ciphers under the model's setting. When the setting needs keys,
 * each operation loads the key file from the driver folder anew and clears the keys as it returns.
 * A failure comes back as a length of 0, which a dialog can turn into a message naming what is
 * wrong with the key file. The device's key text takes the same password cipher on its way into
 * the DevOption.
 */
#include "stores/auth/password_setup.h"

#include "cipher/secure.h"
#include "cipher/ui_cipher.h"
#include "folder/driver_files.h"
#include "stores/localize/localize.h"
#include "records/devoption.h"
#include "state/state.h"
#include "uikit/msgbox/msgbox.h"

#include <string.h>

#include <iterator>

namespace {

constexpr DWORD kDeviceKeyBytes = 73;

// The key file beside this library, read for one operation only.
class FolderKeys {
 public:
  // A failed path or load leaves ok_ false, so get() returns null and the cipher never sees partly
  // loaded keys.
  FolderKeys() {
    WCHAR folder[MAX_PATH + 1];
    if (BuildUiSiblingPath(nullptr, u"", folder, MAX_PATH + 1))
      ok_ = CipherKeys_LoadFolder(folder, &keys_, nullptr) == CIPHER_KEYS_OK;
  }
  ~FolderKeys() { CipherKeys_Clear(&keys_); }
  const CipherKeys* get() const { return ok_ ? &keys_ : nullptr; }

 private:
  CipherKeys keys_{};
  bool ok_ = false;
};

// Mode 0 enciphers nothing, so it must keep working without a key file.
bool NeedsKeys() { return GetUIEncryptionSetting()->mode != 0; }

}  // namespace

INT EncryptPassword(HANDLE, BYTE* buffer, DWORD capacity) {
  if (!NeedsKeys()) return UiCipher_EncryptPassword(nullptr, GetUIEncryptionSetting(), buffer, capacity);
  FolderKeys keys;
  return UiCipher_EncryptPassword(keys.get(), GetUIEncryptionSetting(), buffer, capacity);
}

INT DecryptPassword(HANDLE, BYTE* buffer, LONG storedLength, DWORD capacity) {
  if (!NeedsKeys())
    return UiCipher_DecryptPassword(nullptr, GetUIEncryptionSetting(), buffer, storedLength, capacity);
  FolderKeys keys;
  return UiCipher_DecryptPassword(keys.get(), GetUIEncryptionSetting(), buffer, storedLength, capacity);
}

INT EncryptCacheText(HANDLE, BYTE* buffer, DWORD capacity) {
  if (!NeedsKeys()) return UiCipher_EncryptCacheText(nullptr, GetUIEncryptionSetting(), buffer, capacity);
  FolderKeys keys;
  return UiCipher_EncryptCacheText(keys.get(), GetUIEncryptionSetting(), buffer, capacity);
}

INT DecryptCacheText(HANDLE, BYTE* buffer, LONG storedLength, DWORD capacity) {
  if (!NeedsKeys())
    return UiCipher_DecryptCacheText(nullptr, GetUIEncryptionSetting(), buffer, storedLength, capacity);
  FolderKeys keys;
  return UiCipher_DecryptCacheText(keys.get(), GetUIEncryptionSetting(), buffer, storedLength, capacity);
}

std::u16string PasswordKeysFault() {
  if (!NeedsKeys()) return {};
  WCHAR folder[MAX_PATH + 1];
  if (!BuildUiSiblingPath(nullptr, u"", folder, MAX_PATH + 1)) return {};
  return DriverFile_Fault(folder, kDriverFileKeys);
}

void TellPasswordNotKept(HWND owner, const char16_t* what, const char16_t* instead) {
  std::u16string fault = PasswordKeysFault();
  // The key file can be sound while the cipher still refuses, as when a text is too long for its
  // field.
  if (fault.empty()) fault = u"it cannot be enciphered";
  const std::u16string text =
      std::u16string(what) + u" cannot be kept: " + fault + u". Install the driver again, or " + instead + u".";
  WCHAR caption[256] = {};
  GetWindowTextW(owner, caption, int(std::size(caption)));
  OutputDebugStringW((text + u"\n").c_str());
  ShowMessageBox(owner, text.c_str(), caption, MB_OK | MB_ICONWARNING);
}

void SetUIAesKeyInfo(HANDLE) {}

LONG StoreEncryptionKey(HANDLE printer, LPCSTR keyText, DWORD length, SHORT kind, DevOption* devOption) {
  if (!devOption) return 0;
  BYTE buffer[kDeviceKeyBytes] = {};
  // Copies up to the first NUL: a length of 100 is cut to 73, and a length of 16 leaves the rest
  // zero.
  if (keyText) memcpy(buffer, keyText, strnlen(keyText, length < kDeviceKeyBytes ? length : kDeviceKeyBytes));
  INT n = EncryptPassword(printer, buffer, kDeviceKeyBytes);
  if (n > 0) {
    memcpy(devOption->EncryptionKeyData, buffer, DWORD(n));
    devOption->EncryptionKeyLen = SHORT(n);
  }
  // After a failure the earlier key bytes and length stay in the DevOption, and only this flag
  // turns the key off.
  devOption->EncryptionKey = (kind == 2 && n > 0) ? 1 : 0;
  // Under mode 0, the buffer still holds the plain key text.
  SecureZero(buffer, sizeof buffer);
  return 0;
}

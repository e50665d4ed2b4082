// The password cipher dispatch under each model cipher, with the test keys
// of the build's driver folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cipher/ui_cipher.h"
#include "testsupport/sysroot.h"

namespace {

// Loads the test keys anew for each test. A failed ASSERT in SetUp skips the test body, so no
// cipher check runs on empty keys.
class UiCipher : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CipherKeys_LoadFolder(vlmtest::U16(VLM_TEST_DRIVER_DIR).c_str(), &keys_, nullptr), CIPHER_KEYS_OK);
  }
  void TearDown() override { CipherKeys_Clear(&keys_); }
  CipherKeys keys_{};
};

// The fields are the mode, the key id and the model id; modes 0, 1 and 2 select no cipher, DES and
// AES.
const UIEncryptionSetting kNone = {0, 1, 0};
const UIEncryptionSetting kDes = {1, 1, 0};
const UIEncryptionSetting kAes = {2, 1, 3};

TEST_F(UiCipher, PasswordsRoundTripUnderEachCipher) {
  // AES results are whole 16-byte blocks: 60 characters become 64 bytes and fit 73, while 64
  // characters would need a further block, 80 bytes, and are refused. DES fills 72 bytes even for
  // a short text, so a capacity of 71 fails.
  struct Case {
    const char* name;
    UIEncryptionSetting setting;
    DWORD capacity;
    const char* text;
    INT encryptedLength;
    const char* decrypted;
  } cases[] = {
      {"none keeps the text", kNone, 73, "secret", 6, "secret"},
      {"DES pads to 72", kDes, 73, "secret", 72, "secret"},
      {"DES cuts at a plus", kDes, 73, "a+bc", 72, "a"},
      {"DES needs 72 bytes", kDes, 71, "secret", 0, ""},
      {"AES 60 chars in 73", kAes, 73, "012345678901234567890123456789012345678901234567890123456789", 64,
       "012345678901234567890123456789012345678901234567890123456789"},
      {"AES 64 chars do not fit 73", kAes, 73,
       "0123456789012345678901234567890123456789012345678901234567890123", 0, ""},
      {"AES user password in 81", kAes, 81, "pw", 16, "pw"},
  };
  for (const Case& c : cases) {
    // Larger than the biggest capacity, 81, and zeroed so that the copied text is terminated.
    BYTE buffer[96] = {};
    std::memcpy(buffer, c.text, std::strlen(c.text));
    INT n = UiCipher_EncryptPassword(&keys_, &c.setting, buffer, c.capacity);
    EXPECT_EQ(n, c.encryptedLength) << c.name;
    if (n == 0) continue;
    if (c.setting.mode != 0) {
      EXPECT_NE(std::memcmp(buffer, c.text, std::strlen(c.text)), 0) << c.name;
    }
    INT m = UiCipher_DecryptPassword(&keys_, &c.setting, buffer, n, c.capacity);
    // Built from the returned length, so a wrong count fails even when the text is right.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(m)), c.decrypted) << c.name;
  }
}

TEST_F(UiCipher, CacheTextsUseAesEvenUnderDes) {
  BYTE buffer[33] = "field";
  INT n = UiCipher_EncryptCacheText(&keys_, &kDes, buffer, sizeof buffer);
  EXPECT_EQ(n, 16);
  BYTE copy[33];
  std::memcpy(copy, buffer, sizeof copy);
  // Key id 1 and model id 0 under DES: the same bytes as AES with those ids.
  const UIEncryptionSetting aesDefault = {2, 1, 0};
  BYTE again[33] = "field";
  EXPECT_EQ(UiCipher_EncryptCacheText(&keys_, &aesDefault, again, sizeof again), 16);
  EXPECT_EQ(std::memcmp(copy, again, 16), 0);
  // Deciphering under the DES setting must choose AES as well, or these 16 bytes would not turn
  // back into the text.
  EXPECT_EQ(UiCipher_DecryptCacheText(&keys_, &kDes, buffer, n, sizeof buffer), 5);
  EXPECT_STREQ(reinterpret_cast<char*>(buffer), "field");
}

TEST_F(UiCipher, UndecipherableBytesLeaveNothingBehind) {
  BYTE buffer[73];
  // A nonzero fill, so a zero found afterwards proves that the field was wiped.
  std::memset(buffer, 0x5A, sizeof buffer);
  // A stored length that is not whole cipher blocks, or longer than the field.
  EXPECT_EQ(UiCipher_DecryptPassword(&keys_, &kAes, buffer, 15, sizeof buffer), 0);
  EXPECT_EQ(buffer[0], 0);
  std::memset(buffer, 0x5A, sizeof buffer);
  // 200 is 25 whole DES blocks, so the refusal must come from the 73-byte field and not from the
  // block check.
  EXPECT_EQ(UiCipher_DecryptPassword(&keys_, &kDes, buffer, 200, sizeof buffer), 0);
  EXPECT_EQ(buffer[10], 0);
  // Without keys nothing is enciphered.
  BYTE text[73] = "pw";
  EXPECT_EQ(UiCipher_EncryptPassword(nullptr, &kAes, text, sizeof text), 0);
}

}  // namespace

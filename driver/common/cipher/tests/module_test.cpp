// The password encoders read the key file beside the library they are linked
// into, and fail cleanly without it.
#include "cipher/cipher.h"
#include "exports/bind_export.h"
#include "test_keys.h"
#include "testsupport/sysroot.h"

#include <vlmplat/base.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using ciphertest::ToHex;

namespace {

typedef INT (*EncryptDesProc)(DWORD, INT, INT, BYTE*);
typedef INT (*EncryptAesProc)(const CHAR*, BYTE*, DWORD, INT, INT);

class ProbeLibrary : public ::testing::Test {
 protected:
  vlmtest::TempSysRoot root;
  vlmtest::TempDir dir;

  // Copies the probe into the temporary folder (with the shipped key file
  // when asked) and loads it from there.
  HMODULE Load(bool withKeyFile) {
    namespace fs = std::filesystem;
    fs::copy_file(CIPHER_PROBE_PATH, dir.file("CIPHPROB.DLL"));
    if (withKeyFile) fs::copy_file(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXK.DAT", dir.file("VLMDRVXK.DAT"));
    std::u16string path = vlmtest::U16(dir.file("CIPHPROB.DLL"));
    HMODULE module = LoadLibraryW(path.c_str());
    EXPECT_NE(module, nullptr);
    return module;
  }

  CipherKeys ShippedKeys() {
    CipherKeys keys;
    std::u16string folder = vlmtest::U16(VLM_TEST_DRIVER_DIR);
    EXPECT_EQ(CipherKeys_LoadFolder(folder.c_str(), &keys, nullptr), CIPHER_KEYS_OK);
    return keys;
  }
};

TEST_F(ProbeLibrary, UsesTheKeyFileOfItsFolder) {
  HMODULE module = Load(true);
  ASSERT_NE(module, nullptr);
  auto des = BindExport<EncryptDesProc>(module, "CipherProbe_EncryptDES");
  auto aes = BindExport<EncryptAesProc>(module, "CipherProbe_EncryptAES");
  ASSERT_TRUE(des && aes);
  CipherKeys keys = ShippedKeys();

  BYTE got[73] = "password", want[73] = "password";
  ASSERT_EQ(des(73, 3, 5, got), 72);
  ASSERT_EQ(EncryptPasswordDES(&keys, 73, 3, 5, want), 72);
  EXPECT_EQ(ToHex(got, 72), ToHex(want, 72));

  // Without a key text: the key file's default key text.
  BYTE a[32] = "password", b[32] = "password";
  ASSERT_EQ(aes(nullptr, a, 32, 0, 0), 16);
  ASSERT_EQ(EncryptPasswordAES(&keys, nullptr, b, 32, 0, 0), 16);
  EXPECT_EQ(ToHex(a, 16), ToHex(b, 16));
  FreeLibrary(module);
}

TEST_F(ProbeLibrary, WithoutKeyFileEncipheringFails) {
  HMODULE module = Load(false);
  ASSERT_NE(module, nullptr);
  auto des = BindExport<EncryptDesProc>(module, "CipherProbe_EncryptDES");
  auto aes = BindExport<EncryptAesProc>(module, "CipherProbe_EncryptAES");
  ASSERT_TRUE(des && aes);
  BYTE text[73] = "password";
  EXPECT_EQ(des(73, 1, 0, text), 0);
  EXPECT_EQ(aes(nullptr, text, 73, 0, 0), 0);
  EXPECT_EQ(aes("12345678901234567890", text, 73, 1, 0), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "password");
  // The printer's own key text with key id 0 needs no key file.
  EXPECT_EQ(aes("12345678901234567890", text, 73, 0, 0), 16);
  FreeLibrary(module);
}

}  // namespace

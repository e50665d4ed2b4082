// The cipher operations: key selection, padding rules, round trips, the
// password encoders and their failures, and concurrent use.
#include "cipher/cipher.h"
#include "cipher/aes.h"
#include "cipher/des.h"
#include "folder/driver_files.h"
#include "test_keys.h"

#include <vlmplat/base.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using ciphertest::Hex;
using ciphertest::kIdentityKeys;
using ciphertest::ParseKeys;
using ciphertest::ToHex;

namespace {

// Replaces the line that starts with `start`.
void ReplaceLine(std::string& text, const std::string& start, const std::string& line) {
  size_t at = text.find(start);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, text.find('\n', at) - at, line);
}

// memcmp that allows empty ranges (an empty vector's data may be null).
bool Same(const BYTE* a, const BYTE* b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

const BYTE* Material(const char* text) { return reinterpret_cast<const BYTE*>(text); }

class CipherTest : public ::testing::Test {
 protected:
  CipherKeys keys = ParseKeys(kIdentityKeys);
};

struct SelectCase {
  const char* name;
  INT keyId, subId;
  const char* key;
};

TEST_F(CipherTest, DesKeySelection) {
  const SelectCase cases[] = {
      {"first_row_of_id", 1, 0, "133457799BBCDFF1"},
      {"sub_id_among_consecutive_rows", 1, 3, "1300000000000000"},
      {"last_consecutive_sub_id", 1, 4, "1400000000000000"},
      {"sub_id_after_another_id_not_reached", 1, 5, "FF00000000000000"},
      {"unknown_sub_id", 1, 9, "FF00000000000000"},
      {"second_id", 2, 0, "2000000000000000"},
      {"second_id_unknown_sub", 2, 1, "FF00000000000000"},
      {"sub_id_0_takes_first_row_whatever_its_sub_id", 7, 0, "7200000000000000"},
      {"exact_sub_id", 7, 2, "7200000000000000"},
      {"unknown_id", 99, 0, "FF00000000000000"},
      {"id_0", 0, 0, "FF00000000000000"},
      {"end_row_id", -1, 0, "FF00000000000000"},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    BYTE key[8] = {};
    ASSERT_TRUE(DES_LookupKey(&keys, c.keyId, c.subId, key));
    EXPECT_EQ(ToHex(key, 8), c.key);
  }
}

TEST_F(CipherTest, AesKeySelection) {
  const SelectCase cases[] = {
      {"first", 1, 0, "0101010101010101010101010101010101010101"},
      {"third", 3, 0, "3535353535353535353535353535353535353535"},
      {"unknown_id", 9, 0, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {"unknown_sub_id", 2, 5, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    BYTE material[20] = {};
    ASSERT_TRUE(AES_LookupKeyMaterial(&keys, c.keyId, c.subId, material));
    EXPECT_EQ(ToHex(material, 20), c.key);
  }
}

TEST_F(CipherTest, DesEncryptsWithTheSelectedKey) {
  auto data = Hex("0123456789ABCDEF");
  DWORD out = 99;
  ASSERT_TRUE(DES_EncryptBuffer(&keys, data.data(), 8, 8, DES_PAD_NONE, &out, 1, 0));
  EXPECT_EQ(out, 8u);
  EXPECT_EQ(ToHex(data.data(), 8), "85E813540F0AB405");
}

// Deciphers whole blocks with the raw cipher, to see the pad bytes.
std::vector<BYTE> RawDesDecrypt(const char* keyHex, std::vector<BYTE> data, size_t length) {
  auto key = Hex(keyHex);
  DesSchedule s;
  DesPrepare(&s, key.data(), true);
  for (size_t at = 0; at + 8 <= length; at += 8) DesBlock(&s, data.data() + at);
  return data;
}

TEST_F(CipherTest, DesPadding) {
  struct Case {
    DWORD length;
    INT padMode;
    DWORD outLength;
  } cases[] = {
      {0, DES_PAD_COUNT, 8},   {13, DES_PAD_COUNT, 16}, {15, DES_PAD_COUNT, 16}, {16, DES_PAD_COUNT, 24},
      {17, DES_PAD_COUNT, 24}, {63, DES_PAD_COUNT, 64}, {64, DES_PAD_COUNT, 72}, {13, DES_PAD_NONE, 13},
      {16, DES_PAD_NONE, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " pad mode " + std::to_string(c.padMode));
    std::vector<BYTE> plain(c.length);
    for (DWORD i = 0; i < c.length; ++i) plain[i] = BYTE('a' + i % 26);
    std::vector<BYTE> buf(plain);
    buf.resize(c.outLength);  // exactly the room the result needs
    DWORD out = 0;
    ASSERT_TRUE(DES_EncryptBuffer(&keys, buf.data(), c.length, DWORD(buf.size()), c.padMode, &out, 1, 0));
    ASSERT_EQ(out, c.outLength);
    DWORD whole = c.length / 8 * 8;
    if (c.padMode == DES_PAD_NONE) {
      // The tail stays as it is.
      EXPECT_TRUE(Same(buf.data() + whole, plain.data() + whole, c.length - whole));
    }
    auto back = RawDesDecrypt("133457799BBCDFF1", buf, out);
    EXPECT_TRUE(Same(back.data(), plain.data(), c.length));
    for (DWORD i = c.length; i < out; ++i) EXPECT_EQ(back[i], out - c.length) << "pad byte " << i;
  }
}

TEST_F(CipherTest, DesRoundTripEndsTextAtThePadding) {
  for (DWORD length : {0u, 5u, 8u, 13u, 16u, 64u}) {
    SCOPED_TRACE(length);
    std::vector<BYTE> buf(length + 8, 0xEE);
    for (DWORD i = 0; i < length; ++i) buf[i] = BYTE('A' + i % 26);
    DWORD out = 0;
    ASSERT_TRUE(DES_EncryptBuffer(&keys, buf.data(), length, DWORD(buf.size()), DES_PAD_COUNT, &out, 2, 0));
    ASSERT_TRUE(DES_DecryptBuffer(&keys, buf.data(), out, DES_PAD_COUNT, 2, 0));
    EXPECT_EQ(buf[length], 0);
    for (DWORD i = 0; i < length; ++i) ASSERT_EQ(buf[i], BYTE('A' + i % 26));
  }
}

TEST_F(CipherTest, DesDecryptEdges) {
  // Below one block nothing is touched.
  BYTE small[7] = {1, 2, 3, 4, 5, 6, 7};
  ASSERT_TRUE(DES_DecryptBuffer(&keys, small, 7, DES_PAD_COUNT, 1, 0));
  EXPECT_EQ(ToHex(small, 7), "01020304050607");
  // A last byte outside 1-8 is no padding: no NUL is written.
  auto block = Hex("4142434445464709");
  DWORD out = 0;
  ASSERT_TRUE(DES_EncryptBuffer(&keys, block.data(), 8, 8, DES_PAD_NONE, &out, 1, 0));
  ASSERT_TRUE(DES_DecryptBuffer(&keys, block.data(), 8, DES_PAD_COUNT, 1, 0));
  EXPECT_EQ(ToHex(block.data(), 8), "4142434445464709");
}

TEST_F(CipherTest, BufferTooSmallLeavesItUntouched) {
  std::vector<BYTE> buf(31, 'x');
  DWORD out = 5;
  EXPECT_FALSE(DES_EncryptBuffer(&keys, buf.data(), 16, 23, DES_PAD_COUNT, &out, 1, 0));
  EXPECT_EQ(out, 0u);
  EXPECT_FALSE(DES_EncryptBuffer(&keys, buf.data(), 16, 15, DES_PAD_NONE, &out, 1, 0));
  out = 5;
  EXPECT_FALSE(AES_EncryptString(&keys, buf.data(), 16, 31, FALSE, Material("58204719363058142796"), &out, 0, 0));
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(buf, std::vector<BYTE>(31, 'x'));
  // Lengths near the top of the range do not wrap around.
  EXPECT_FALSE(AES_EncryptString(&keys, buf.data(), 0xFFFFFFF8u, 0xFFFFFFFFu, FALSE, Material("58204719363058142796"),
                                 &out, 0, 0));
  EXPECT_FALSE(DES_EncryptBuffer(&keys, buf.data(), 0xFFFFFFFCu, 0xFFFFFFFFu, DES_PAD_COUNT, &out, 1, 0));
}

TEST_F(CipherTest, AesKnownAnswersWithCallersMaterial) {
  struct Case {
    const char* plain;
    const char* cipher;
  } cases[] = {
      {"", "857F5EAE4571ABE7F9F302C29386C4BE"},
      {"password", "E3C16AB92AF75F340F9483D02E0110EF"},
      {"0123456789ABCDEF", "5F2B67F2E3635EF9A0491281639367A909AD15FCD50157D931421D4F3141A1CD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    size_t n = std::strlen(c.plain);
    std::vector<BYTE> buf(48, 0);
    std::memcpy(buf.data(), c.plain, n);
    DWORD out = 0;
    // Key id 0: the caller's material; no key set is needed.
    ASSERT_TRUE(AES_EncryptString(nullptr, buf.data(), DWORD(n), 48, FALSE, Material("58204719363058142796"), &out,
                                  0, 7));
    EXPECT_EQ(ToHex(buf.data(), out), c.cipher);
  }
}

TEST_F(CipherTest, AesPaddingAndRoundTrip) {
  const BYTE* material = Material("58204719363058142796");
  for (DWORD length : {0u, 15u, 16u, 17u, 20u, 63u, 64u}) {
    SCOPED_TRACE(length);
    DWORD expected = (length / 16 + 1) * 16;
    std::vector<BYTE> plain(length);
    for (DWORD i = 0; i < length; ++i) plain[i] = BYTE(0x30 + i % 40);
    std::vector<BYTE> buf(plain);
    buf.resize(expected);
    DWORD out = 0;
    ASSERT_TRUE(AES_EncryptString(&keys, buf.data(), length, expected, FALSE, material, &out, 0, 0));
    ASSERT_EQ(out, expected);
    DWORD back = 0;
    ASSERT_TRUE(AES_DecryptString(&keys, buf.data(), out, material, &back, 0, 0));
    EXPECT_EQ(back, length);
    EXPECT_TRUE(Same(buf.data(), plain.data(), length));
    for (DWORD i = length; i < out; ++i) EXPECT_EQ(buf[i], 0) << "padding not cleared at " << i;
  }
}

// Deciphers with a key and vector derived here, to see the pad bytes.
std::vector<BYTE> RawAesDecrypt(const char* material, std::vector<BYTE> data) {
  BYTE key[32], iv[32];
  SHA256_Digest(material, 10, key);
  SHA256_Digest(material + 10, 10, iv);
  Aes256Key aes;
  Aes256Prepare(&aes, key);
  Aes256CbcDecrypt(&aes, iv, data.data(), data.size() / 16);
  return data;
}

TEST_F(CipherTest, AesPadValues) {
  // 16 bytes give a whole block of 15s; 20 bytes twelve bytes of 11.
  const char* material = "58204719363058142796";
  for (auto [length, padValue] : {std::pair<DWORD, BYTE>{16, 15}, {20, 11}, {0, 15}, {17, 14}, {31, 0}}) {
    SCOPED_TRACE(length);
    std::vector<BYTE> buf(32, 'p');
    DWORD out = 0;
    ASSERT_TRUE(AES_EncryptString(&keys, buf.data(), length, 32, FALSE, Material(material), &out, 0, 0));
    ASSERT_EQ(out, length < 16 ? 16u : 32u);
    buf.resize(out);
    auto plain = RawAesDecrypt(material, buf);
    for (DWORD i = 0; i < length; ++i) ASSERT_EQ(plain[i], 'p');
    for (DWORD i = length; i < out; ++i) EXPECT_EQ(plain[i], padValue) << "pad byte " << i;
  }
}

TEST_F(CipherTest, AesTableMaterialAndDefaultRow) {
  // A table row gives the same as passing its material as the caller's.
  auto run = [&](INT keyId, const BYTE* material) {
    std::vector<BYTE> buf(16, 0);
    std::memcpy(buf.data(), "secret", 6);
    DWORD out = 0;
    EXPECT_TRUE(AES_EncryptString(&keys, buf.data(), 6, 16, FALSE, material, &out, keyId, 0));
    return ToHex(buf.data(), out);
  };
  const BYTE* unused = Material("00000000000000000000");
  EXPECT_EQ(run(2, unused), run(0, Hex("0202020202020202020202020202020202020202").data()));
  EXPECT_EQ(run(200, unused), run(0, Hex("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF").data()));
  EXPECT_NE(run(1, unused), run(2, unused));
}

TEST_F(CipherTest, KeyReorderingAppliesWhereverAKeyIsPrepared) {
  std::string text = kIdentityKeys;
  ReplaceLine(text, "des-order", "des-order 7 6 5 4 3 2 1 0");
  ReplaceLine(text, "aes-order", "aes-order 19 18 17 16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 0");
  CipherKeys reordered = ParseKeys(text);

  // DES: the stored key 133457799BBCDFF1 works as F1DFBC9B79573413.
  auto data = Hex("0123456789ABCDEF");
  DWORD out = 0;
  ASSERT_TRUE(DES_EncryptBuffer(&reordered, data.data(), 8, 8, DES_PAD_NONE, &out, 1, 0));
  auto expected = Hex("0123456789ABCDEF");
  auto key = Hex("F1DFBC9B79573413");
  DesSchedule s;
  DesPrepare(&s, key.data(), false);
  DesBlock(&s, expected.data());
  EXPECT_EQ(ToHex(data.data(), 8), ToHex(expected.data(), 8));
  ASSERT_TRUE(DES_DecryptBuffer(&reordered, data.data(), 8, DES_PAD_NONE, 1, 0));
  EXPECT_EQ(ToHex(data.data(), 8), "0123456789ABCDEF");

  // AES: the table rows of this key set read the same both ways; the end
  // row gets a pattern that shows the order.
  std::string aesText = text;
  ReplaceLine(aesText, "aes-default", "aes-default 000102030405060708090A0B0C0D0E0F10111213");
  CipherKeys aesKeys = ParseKeys(aesText);
  std::vector<BYTE> a(16, 0), b(16, 0);
  DWORD outA = 0, outB = 0;
  ASSERT_TRUE(AES_EncryptString(&aesKeys, a.data(), 3, 16, FALSE, Material("...................."), &outA, 77, 0));
  auto reversed = Hex("131211100F0E0D0C0B0A09080706050403020100");
  ASSERT_TRUE(AES_EncryptString(nullptr, b.data(), 3, 16, FALSE, reversed.data(), &outB, 0, 0));
  EXPECT_EQ(ToHex(a.data(), 16), ToHex(b.data(), 16));
}

TEST_F(CipherTest, AesWithoutPaddingNeedsWholeBlocks) {
  const BYTE* material = Material("58204719363058142796");
  std::vector<BYTE> buf(32, 'z');
  DWORD out = 0;
  ASSERT_TRUE(AES_EncryptString(&keys, buf.data(), 32, 32, TRUE, material, &out, 0, 0));
  EXPECT_EQ(out, 32u);
  std::vector<BYTE> part(32, 'z');
  EXPECT_FALSE(AES_EncryptString(&keys, part.data(), 20, 32, TRUE, material, &out, 0, 0));
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(part, std::vector<BYTE>(32, 'z'));
}

TEST_F(CipherTest, AesDecryptOfDamagedData) {
  const BYTE* material = Material("58204719363058142796");
  // A last plaintext byte larger than the data: everything is cleared.
  std::vector<BYTE> buf(16, 200);
  DWORD out = 0;
  ASSERT_TRUE(AES_EncryptString(&keys, buf.data(), 16, 16, TRUE, material, &out, 0, 0));
  DWORD back = 9;
  ASSERT_TRUE(AES_DecryptString(&keys, buf.data(), 16, material, &back, 0, 0));
  EXPECT_EQ(back, 0u);
  EXPECT_EQ(buf, std::vector<BYTE>(16, 0));
  // A length that is not whole blocks: cleared, failure.
  std::vector<BYTE> odd(20, 7);
  back = 9;
  EXPECT_FALSE(AES_DecryptString(&keys, odd.data(), 20, material, &back, 0, 0));
  EXPECT_EQ(back, 0u);
  EXPECT_EQ(odd, std::vector<BYTE>(20, 0));
  // Length 0: nothing to do.
  EXPECT_TRUE(AES_DecryptString(&keys, odd.data(), 0, material, &back, 0, 0));
  EXPECT_EQ(back, 0u);
}

TEST_F(CipherTest, NullArgumentsAndMissingKeySet) {
  BYTE buf[32] = {'a', 'b', 'c'};
  DWORD out = 7;
  const BYTE* material = Material("58204719363058142796");
  EXPECT_FALSE(AES_EncryptString(&keys, nullptr, 3, 32, FALSE, material, &out, 0, 0));
  EXPECT_FALSE(AES_EncryptString(&keys, buf, 3, 32, FALSE, nullptr, &out, 0, 0));
  EXPECT_FALSE(AES_EncryptString(&keys, buf, 3, 32, FALSE, material, nullptr, 0, 0));
  EXPECT_FALSE(AES_DecryptString(&keys, buf, 16, material, nullptr, 0, 0));
  EXPECT_EQ(buf[0], 'a');
  // The table is needed: no key set, no work.
  EXPECT_FALSE(AES_EncryptString(nullptr, buf, 3, 32, FALSE, material, &out, 1, 0));
  EXPECT_EQ(out, 0u);
  EXPECT_FALSE(DES_EncryptBuffer(nullptr, buf, 3, 32, DES_PAD_COUNT, &out, 1, 0));
  EXPECT_FALSE(DES_DecryptBuffer(nullptr, buf, 16, DES_PAD_COUNT, 1, 0));
  BYTE key[8];
  EXPECT_FALSE(DES_LookupKey(nullptr, 1, 0, key));
  EXPECT_EQ(buf[0], 'a');
  // A cleared key set (what a failed load leaves) is no key set.
  CipherKeys cleared;
  CipherKeys_Clear(&cleared);
  EXPECT_FALSE(CipherKeys_IsValid(&cleared));
  EXPECT_FALSE(DES_EncryptBuffer(&cleared, buf, 3, 32, DES_PAD_COUNT, &out, 1, 0));
  EXPECT_EQ(buf[0], 'a');
}

TEST_F(CipherTest, EncryptPasswordDes) {
  // "secret" padded with "+" to 64 bytes, then a block of eights, under key id 1.
  std::vector<BYTE> buf(73, 0xEE);
  std::memcpy(buf.data(), "secret", 7);
  ASSERT_EQ(EncryptPasswordDES(&keys, 73, 1, 0, buf.data()), 72);
  EXPECT_EQ(ToHex(buf.data(), 72),
            "DE5FDC410900F035B73FE1141B3B471EB73FE1141B3B471EB73FE1141B3B471EB73FE1141B3B471E"
            "B73FE1141B3B471EB73FE1141B3B471EB73FE1141B3B471EFDF2E174492922F8");
  EXPECT_EQ(buf[72], 0);

  // Exactly 72 bytes of room is enough and nothing is written past it.
  std::vector<BYTE> exact(72, 0);
  std::memcpy(exact.data(), "pw", 2);
  EXPECT_EQ(EncryptPasswordDES(&keys, 72, 1, 0, exact.data()), 72);

  // 71 bytes are too few: the text stays.
  std::vector<BYTE> small(71, 0);
  std::memcpy(small.data(), "pw", 2);
  EXPECT_EQ(EncryptPasswordDES(&keys, 71, 1, 0, small.data()), 0);
  EXPECT_EQ(small[0], 'p');
  EXPECT_EQ(small[2], 0);

  // Without a key set nothing changes.
  std::vector<BYTE> none(73, 0);
  std::memcpy(none.data(), "pw", 2);
  EXPECT_EQ(EncryptPasswordDES(nullptr, 73, 1, 0, none.data()), 0);
  EXPECT_EQ(none[2], 0);
  // The encoders that read the key file of their own folder (this test's,
  // which has none) fail, and the last error names the key file.
  SetLastError(0);
  EXPECT_EQ(EncryptPasswordDES(73, 1, 0, none.data()), 0);
  EXPECT_EQ(GetLastError(), VLM_ERROR_KEY_FILE);
  SetLastError(0);
  EXPECT_EQ(EncryptPasswordAES(nullptr, none.data(), 73, 1, 3), 0);
  EXPECT_EQ(GetLastError(), VLM_ERROR_KEY_FILE);
  EXPECT_EQ(none[2], 0);

  // Texts of 63, 64 and 70 bytes: the first 64 bytes are enciphered.
  for (size_t n : {63u, 64u, 70u}) {
    SCOPED_TRACE(n);
    std::vector<BYTE> t(81, 0);
    std::memset(t.data(), 'k', n);
    ASSERT_EQ(EncryptPasswordDES(&keys, 81, 1, 0, t.data()), 72);
    ASSERT_TRUE(DES_DecryptBuffer(&keys, t.data(), 72, DES_PAD_COUNT, 1, 0));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.data())),
              std::string(n < 64 ? n : 64, 'k') + std::string(n < 64 ? 64 - n : 0, '+'));
  }
}

TEST_F(CipherTest, EncryptPasswordAes) {
  auto encipher = [&](const CipherKeys* k, const char* keyText, const char* text, DWORD size, INT keyId) {
    std::vector<BYTE> buf(size, 0);
    std::memcpy(buf.data(), text, std::strlen(text));
    INT n = EncryptPasswordAES(k, keyText, buf.data(), size, keyId, 0);
    return std::make_pair(n, ToHex(buf.data(), n > 0 ? n : 0));
  };
  // Without a key text the key set's default key text is the material.
  EXPECT_EQ(encipher(&keys, nullptr, "password", 16, 0), std::make_pair(16, std::string("E3C16AB92AF75F340F9483D02E0110EF")));
  EXPECT_EQ(encipher(&keys, "58204719363058142796", "password", 16, 0).second, "E3C16AB92AF75F340F9483D02E0110EF");
  // A printer's own key text needs no key set.
  EXPECT_EQ(encipher(nullptr, "58204719363058142796", "password", 16, 0).first, 16);
  EXPECT_EQ(encipher(nullptr, nullptr, "password", 16, 0).first, 0);
  // 16 bytes need 32.
  EXPECT_EQ(encipher(&keys, nullptr, "0123456789ABCDEF", 31, 0).first, 0);
  EXPECT_EQ(encipher(&keys, nullptr, "0123456789ABCDEF", 32, 0).first, 32);
  // A key id selects the table's material over the key text.
  EXPECT_EQ(encipher(&keys, "58204719363058142796", "password", 16, 2).second,
            encipher(&keys, nullptr, "password", 16, 2).second);
  EXPECT_NE(encipher(&keys, nullptr, "password", 16, 2).second, "E3C16AB92AF75F340F9483D02E0110EF");
}

TEST(CipherModule, WithoutADriverLibraryTheKeySetIsMissing) {
  // The test program is no driver library: there is no key file to find,
  // so the encoders fail and leave the text.
  std::vector<BYTE> buf(73, 0);
  std::memcpy(buf.data(), "pw", 2);
  EXPECT_EQ(EncryptPasswordDES(73, 1, 0, buf.data()), 0);
  EXPECT_EQ(EncryptPasswordAES(nullptr, buf.data(), 73, 1, 0), 0);
  EXPECT_EQ(buf[0], 'p');
  EXPECT_EQ(buf[2], 0);
}

TEST_F(CipherTest, ConcurrentUseGivesTheSingleThreadResults) {
  auto work = [this]() {
    std::string result;
    for (int i = 0; i < 200; ++i) {
      std::vector<BYTE> d(73, 0);
      std::string text = "pass" + std::to_string(i);
      std::memcpy(d.data(), text.data(), text.size());
      EncryptPasswordDES(&keys, 73, 1 + i % 3, 0, d.data());
      std::vector<BYTE> a(64, 0);
      std::memcpy(a.data(), text.data(), text.size());
      INT n = EncryptPasswordAES(&keys, i % 2 ? nullptr : "12345678901234567890", a.data(), 64, i % 4, 0);
      result += ToHex(d.data(), 72) + ToHex(a.data(), n);
    }
    return result;
  };
  const std::string single = work();
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&r, &work] { r = work(); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, single);
}

}  // namespace

// The block ciphers and the digest against published known answers.
#include "cipher/aes.h"
#include "cipher/des.h"
#include "cipher/sha256.h"
#include "test_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using ciphertest::Hex;
using ciphertest::ToHex;

namespace {

// Also checks that the one-call digest returns the output pointer it was given.
std::string Sha(const std::string& text) {
  BYTE digest[32];
  EXPECT_EQ(SHA256_Digest(text.data(), text.size(), digest), digest);
  return ToHex(digest, 32);
}

// The last text is 56 bytes long. With the marker byte and the 8-byte length it no longer fits one
// 64-byte block, so it forces the padding into a second block, which the two shorter texts do not.
TEST(Sha256, Fips180Examples) {
  EXPECT_EQ(Sha("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(Sha(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
  EXPECT_EQ(Sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1");
}

// One million bytes make 1003 pieces of 997 and a last one of 9. As 997 is 15 * 64 + 37, each full
// piece shifts the position within the block by 37, and over the run every offset from 0 to 63
// occurs.
TEST(Sha256, MillionAInUnevenPieces) {
  // Pieces that straddle block edges exercise the incremental form.
  std::string chunk(997, 'a');
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  size_t left = 1000000;
  while (left) {
    size_t n = left < chunk.size() ? left : chunk.size();
    SHA256_Update(&ctx, chunk.data(), n);
    left -= n;
  }
  BYTE digest[32];
  SHA256_Final(&ctx, digest);
  EXPECT_EQ(ToHex(digest, 32), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0");
}

// A null output must be reported by a null return, without a write through the pointer.
TEST(Sha256, NullOutputDoesNothing) {
  EXPECT_EQ(SHA256_Digest("abc", 3, nullptr), nullptr);
}

// Both directions work in place and share one prepared key, so the decryption starts from the
// ciphertext left in the block and must restore the original.
TEST(Aes256, Fips197AppendixC3) {
  auto key = Hex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
  auto block = Hex("00112233445566778899AABBCCDDEEFF");
  Aes256Key aes;
  Aes256Prepare(&aes, key.data());
  Aes256EncryptBlock(&aes, block.data());
  EXPECT_EQ(ToHex(block.data(), 16), "8EA2B7CA516745BFEAFC49904B496089");
  Aes256DecryptBlock(&aes, block.data());
  EXPECT_EQ(ToHex(block.data(), 16), "00112233445566778899AABBCCDDEEFF");
}

TEST(Aes256, Sp800_38aCbcExample) {
  auto key = Hex("603DEB1015CA71BE2B73AEF0857D77811F352C073B6108D72D9810A30914DFF4");
  auto iv = Hex("000102030405060708090A0B0C0D0E0F");
  const std::string plain =
      "6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51"
      "30C81C46A35CE411E5FBC1191A0A52EFF69F2445DF4F9B17AD2B417BE66C3710";
  const std::string cipher =
      "F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D"
      "39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B";
  auto data = Hex(plain);
  Aes256Key aes;
  Aes256Prepare(&aes, key.data());
  // The last argument counts 16-byte blocks, not bytes: 4 stands for the 64 bytes of data.
  Aes256CbcEncrypt(&aes, iv.data(), data.data(), 4);
  EXPECT_EQ(ToHex(data.data(), data.size()), cipher);
  // The same iv buffer is passed again, so encryption must leave it unchanged. In CBC a wrong iv
  // would spoil the first decrypted block.
  Aes256CbcDecrypt(&aes, iv.data(), data.data(), 4);
  EXPECT_EQ(ToHex(data.data(), data.size()), plain);
}

// Key and blocks are 16 hex digits, or 8 bytes, each. They must be in capitals, because they are
// compared as strings with the output of ToHex.
struct DesCase {
  const char* name;
  const char* key;
  const char* plain;
  const char* cipher;
};

// The classic worked example and rows of the NIST SP 800-17 tables (variable
// plaintext, variable key, S-box tests).
const DesCase kDesCases[] = {
    {"worked_example", "133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"var_plain_1", "0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"var_plain_2", "0101010101010101", "4000000000000000", "DD7F121CA5015619"},
    {"var_plain_3", "0101010101010101", "2000000000000000", "2E8653104F3834EA"},
    {"var_key_1", "8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"var_key_2", "4001010101010101", "0000000000000000", "0EEC1487DD8C26D5"},
    {"sbox_1", "7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"sbox_2", "0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    // Parity bits are ignored: the same key with every low bit flipped.
    {"parity_ignored", "123556789ABDDEF0", "0123456789ABCDEF", "85E813540F0AB405"},
};

// DesBlock has no direction argument: the flag given to DesPrepare builds the schedule for
// enciphering (false) or deciphering (true).
TEST(Des, KnownAnswers) {
  for (const DesCase& c : kDesCases) {
    SCOPED_TRACE(c.name);
    auto key = Hex(c.key);
    auto block = Hex(c.plain);
    DesSchedule schedule;
    DesPrepare(&schedule, key.data(), false);
    DesBlock(&schedule, block.data());
    EXPECT_EQ(ToHex(block.data(), 8), c.cipher);
    // The schedule has to be rebuilt before the second pass, which takes the ciphertext still in
    // the block as its input.
    DesPrepare(&schedule, key.data(), true);
    DesBlock(&schedule, block.data());
    EXPECT_EQ(ToHex(block.data(), 8), c.plain);
  }
}

}  // namespace

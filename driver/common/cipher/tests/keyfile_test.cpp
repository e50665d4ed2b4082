// The key file: its parser, the loader from a folder and the shipped test keys.
#include "cipher/cipher.h"
#include "test_keys.h"
#include "testsupport/sysroot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

using ciphertest::kIdentityKeys;
using ciphertest::ToHex;

namespace {

// Only the first match is replaced. A pattern that is absent fails the test but returns the text
// unchanged, so a case that no longer fits kIdentityKeys shows up instead of testing the wrong
// input.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Builds rows with ids from 100 up and sub id 0. The largest count used here, 109, ends at id 208,
// which stays under the rejected 256 and clear of the ids 1, 2, 3 and 7 in kIdentityKeys, so the
// row limit is the only rule such rows can break.
std::string Rows(const char* kind, int count, size_t hexDigits) {
  std::string s;
  for (int i = 0; i < count; ++i)
    s += std::string(kind) + " " + std::to_string(100 + i) + " 0 " + std::string(hexDigits, 'A') + "\n";
  return s;
}

// The row counts include the end row made from the default statement: six des rows plus one give
// 7, and three aes rows plus one give 4. Index 6 is therefore the des default, although that
// statement stands before the aes rows in the text.
TEST(KeyFile, ParsesTablesInFileOrderWithTheEndRowLast) {
  CipherKeys keys;
  int line = -1;
  ASSERT_EQ(CipherKeys_Parse(kIdentityKeys, std::strlen(kIdentityKeys), &keys, &line), CIPHER_KEYS_OK);
  // Starting from -1 proves that a successful parse writes the line number, and writes it as 0.
  EXPECT_EQ(line, 0);
  EXPECT_TRUE(CipherKeys_IsValid(&keys));
  ASSERT_EQ(keys.desRows, 7);
  EXPECT_EQ(keys.des[1].keyId, 1);
  EXPECT_EQ(keys.des[1].subId, 3);
  EXPECT_EQ(keys.des[6].keyId, CIPHER_END_ROW_ID);
  EXPECT_EQ(ToHex(keys.des[6].key, 8), "FF00000000000000");
  ASSERT_EQ(keys.aesRows, 4);
  EXPECT_EQ(keys.aes[3].keyId, CIPHER_END_ROW_ID);
  EXPECT_STREQ(keys.defaultKeyText, "58204719363058142796");
}

// Each edit must leave the meaning of the file unchanged. The des table ends with 6 + 14 named
// rows and its end row, the aes table with 3 + 108 and its end row, and both totals must equal the
// row limits.
TEST(KeyFile, AcceptsCommentsBlanksTabsCrLfAndFullTables) {
  // This moves the header to the third line, so it has to be the first statement, not the first
  // line.
  std::string text = std::string("# heading\r\n\r\n") + kIdentityKeys;
  text = Replace(text, "des-order 0 1", "des-order\t0 1");
  text = Replace(text, "des 1 0 133457799BBCDFF1\n", "des 1 0 133457799bbcdff1   # lower case\r\n");
  // Fill both tables to their limits.
  text += Rows("des", 20 - 6, 16) + Rows("aes", 111 - 3, 40);
  CipherKeys keys;
  ASSERT_EQ(CipherKeys_Parse(text.data(), text.size(), &keys, nullptr), CIPHER_KEYS_OK);
  EXPECT_EQ(keys.desRows, CIPHER_DES_ROWS_MAX);
  EXPECT_EQ(keys.aesRows, CIPHER_AES_ROWS_MAX);
  // ToHex writes capitals, so the lower-case key read above compares equal to its upper-case form.
  EXPECT_EQ(ToHex(keys.des[0].key, 8), "133457799BBCDFF1");
}

// One broken text with the result and the line number that the parser must report for it.
struct BadCase {
  const char* name;
  std::string text;
  CipherKeyResult result;
  int line;  // 0: not one line's fault
};

TEST(KeyFile, RejectsBrokenFiles) {
  const std::string good = kIdentityKeys;
  // Line numbers in kIdentityKeys: 1 header, 2 key text, 3 des-order,
  // 4 aes-order, 5-10 des rows, 11 des-default, 12-14 aes rows, 15 aes-default.
  const BadCase cases[] = {
      {"empty", "", CIPHER_KEYS_BAD_HEADER, 0},
      {"comments_only", "# nothing\n\n", CIPHER_KEYS_BAD_HEADER, 0},
      {"wrong_header", Replace(good, "VLMDRVXK 1", "VLMDRVXK 2"), CIPHER_KEYS_BAD_HEADER, 1},
      {"header_not_first", "des-default FF00000000000000\n" + good, CIPHER_KEYS_BAD_HEADER, 1},
      {"unknown_keyword", good + "rsa 1 0 00\n", CIPHER_KEYS_BAD_STATEMENT, 16},
      {"keyword_case", Replace(good, "des 2 0", "DES 2 0"), CIPHER_KEYS_BAD_STATEMENT, 8},
      {"truncated_des_row", Replace(good, "des 2 0 2000000000000000", "des 2 0"), CIPHER_KEYS_BAD_STATEMENT, 8},
      {"truncated_file", good.substr(0, good.find("des 2 0 2000") + 12), CIPHER_KEYS_BAD_HEX, 8},
      {"extra_field", Replace(good, "des 2 0 2000000000000000", "des 2 0 2000000000000000 1"),
       CIPHER_KEYS_BAD_STATEMENT, 8},
      {"short_hex", Replace(good, "2000000000000000", "200000000000000"), CIPHER_KEYS_BAD_HEX, 8},
      {"long_hex", Replace(good, "2000000000000000", "20000000000000000"), CIPHER_KEYS_BAD_HEX, 8},
      {"bad_hex_digit", Replace(good, "2000000000000000", "20000000000000G0"), CIPHER_KEYS_BAD_HEX, 8},
      {"bad_aes_hex", Replace(good, "aes 2 0 0202", "aes 2 0 0x02"), CIPHER_KEYS_BAD_HEX, 13},
      {"key_id_0", Replace(good, "des 2 0", "des 0 0"), CIPHER_KEYS_BAD_NUMBER, 8},
      {"key_id_256", Replace(good, "des 2 0", "des 256 0"), CIPHER_KEYS_BAD_NUMBER, 8},
      {"negative_key_id", Replace(good, "des 2 0", "des -1 0"), CIPHER_KEYS_BAD_NUMBER, 8},
      {"sub_id_too_large", Replace(good, "des 2 0", "des 2 2147483648"), CIPHER_KEYS_BAD_NUMBER, 8},
      {"order_not_permutation", Replace(good, "des-order 0 1 2", "des-order 0 0 2"), CIPHER_KEYS_BAD_ORDER, 3},
      {"order_out_of_range", Replace(good, "des-order 0 1 2", "des-order 8 1 2"), CIPHER_KEYS_BAD_NUMBER, 3},
      {"order_too_short", Replace(good, "des-order 0 1 2 3 4 5 6 7", "des-order 0 1 2 3 4 5 6"),
       CIPHER_KEYS_BAD_STATEMENT, 3},
      {"aes_order_too_long", Replace(good, "17 18 19", "17 18 19 0"), CIPHER_KEYS_BAD_STATEMENT, 4},
      {"key_text_short", Replace(good, "58204719363058142796", "5820471936305814279"), CIPHER_KEYS_BAD_KEY_TEXT, 2},
      {"key_text_not_digits", Replace(good, "58204719363058142796", "5820471936305814279X"),
       CIPHER_KEYS_BAD_KEY_TEXT, 2},
      {"duplicate_default", good + "des-default 0000000000000000\n", CIPHER_KEYS_DUPLICATE, 16},
      {"duplicate_order", good + "aes-order 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19\n",
       CIPHER_KEYS_DUPLICATE, 16},
      {"too_many_des_rows", good + Rows("des", 15, 16), CIPHER_KEYS_TOO_MANY_ROWS, 30},
      {"too_many_aes_rows", good + Rows("aes", 109, 40), CIPHER_KEYS_TOO_MANY_ROWS, 124},
      {"missing_des_default", Replace(good, "des-default FF00000000000000\n", ""), CIPHER_KEYS_MISSING, 0},
      {"missing_key_text", Replace(good, "default-key-text 58204719363058142796\n", ""), CIPHER_KEYS_MISSING, 0},
      {"control_character", Replace(good, "des 2 0", "des\x01 2 0"), CIPHER_KEYS_BAD_STATEMENT, 8},
      {"nul_byte", Replace(good, "des 2 0", std::string("des 2\0 0", 8)), CIPHER_KEYS_BAD_STATEMENT, 8},
      {"eight_bit_byte", Replace(good, "des 2 0", "des 2 \xc3\xa9"), CIPHER_KEYS_BAD_STATEMENT, 8},
      {"too_many_fields", good + "des" + std::string(60, ' ') + " 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n",
       CIPHER_KEYS_BAD_STATEMENT, 16},
      {"too_large", good + std::string(70000, '#'), CIPHER_KEYS_TOO_LARGE, 0},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    CipherKeys keys;
    int line = -1;
    // The text is parsed again only when the comparison fails, to put the actual result into the
    // message.
    EXPECT_EQ(CipherKeys_Parse(c.text.data(), c.text.size(), &keys, &line), c.result)
        << CipherKeys_ResultText(CipherKeys_Parse(c.text.data(), c.text.size(), &keys, nullptr));
    EXPECT_EQ(line, c.line);
    // A failed parse leaves no half key set behind.
    EXPECT_FALSE(CipherKeys_IsValid(&keys));
    // The count must be zero even when many rows were accepted before the error, as in
    // too_many_des_rows, where twenty good des rows precede the bad one.
    EXPECT_EQ(keys.desRows, 0);
  }
}

// The loop walks the numeric range of the results, so a new code placed after
// CIPHER_KEYS_NO_MODULE is not covered until the bound is moved. The digits searched for are the
// start of the default key text in kIdentityKeys.
TEST(KeyFile, ResultTextsNameNoKey) {
  for (int r = CIPHER_KEYS_OK; r <= CIPHER_KEYS_NO_MODULE; ++r) {
    std::string text = CipherKeys_ResultText(static_cast<CipherKeyResult>(r));
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find("5820"), std::string::npos);
  }
}

// Googletest builds a new fixture object for each test, so every test starts with its own folder
// and no key file in it.
class KeyFileFolder : public ::testing::Test {
 protected:
  vlmtest::TempDir dir;
  void Write(const std::string& text) {
    // Binary mode keeps the bytes exactly as given. The unnamed stream is destroyed at the end of
    // the statement, which closes the file before a following Load reads it. A second Write
    // replaces the earlier content.
    std::ofstream(dir.file("VLMDRVXK.DAT"), std::ios::binary) << text;
  }
  CipherKeyResult Load(CipherKeys* keys, int* line) {
    std::u16string folder = vlmtest::U16(dir.path());
    return CipherKeys_LoadFolder(folder.c_str(), keys, line);
  }
};

TEST_F(KeyFileFolder, LoadsTheFileOfTheFolder) {
  Write(kIdentityKeys);
  CipherKeys keys;
  int line = -1;
  ASSERT_EQ(Load(&keys, &line), CIPHER_KEYS_OK);
  EXPECT_TRUE(CipherKeys_IsValid(&keys));
  EXPECT_EQ(keys.desRows, 7);
  // A trailing separator is allowed.
  std::u16string folder = vlmtest::U16(dir.path() + "/");
  EXPECT_EQ(CipherKeys_LoadFolder(folder.c_str(), &keys, nullptr), CIPHER_KEYS_OK);
}

// The order matters: the first load has to run before any Write, while the folder is still empty.
// A null folder must give the same result as a missing file.
TEST_F(KeyFileFolder, MissingOrBrokenFileFailsClearly) {
  CipherKeys keys;
  int line = -1;
  EXPECT_EQ(Load(&keys, &line), CIPHER_KEYS_NO_FILE);
  EXPECT_FALSE(CipherKeys_IsValid(&keys));
  EXPECT_EQ(CipherKeys_LoadFolder(nullptr, &keys, &line), CIPHER_KEYS_NO_FILE);

  std::string truncated = kIdentityKeys;
  // "des 2 0" has 7 characters, so 9 keeps the space and one hex digit. The key field is present
  // but too short, hence a hex error instead of a statement error.
  truncated.resize(truncated.find("des 2 0") + 9);
  Write(truncated);
  EXPECT_EQ(Load(&keys, &line), CIPHER_KEYS_BAD_HEX);
  EXPECT_EQ(line, 8);
  EXPECT_FALSE(CipherKeys_IsValid(&keys));

  Write(std::string(kIdentityKeys) + std::string(70000, '#'));
  EXPECT_EQ(Load(&keys, &line), CIPHER_KEYS_TOO_LARGE);
}

// Checks the real key file in the driver folder, which must fill both tables completely.
TEST(ShippedKeyFile, TheSampleModelsTestKeysLoad) {
  std::u16string folder = vlmtest::U16(VLM_TEST_DRIVER_DIR);
  CipherKeys keys;
  int line = -1;
  ASSERT_EQ(CipherKeys_LoadFolder(folder.c_str(), &keys, &line), CIPHER_KEYS_OK)
      << CipherKeys_ResultText(CipherKeys_LoadFolder(folder.c_str(), &keys, nullptr)) << " at line " << line;
  EXPECT_EQ(keys.desRows, CIPHER_DES_ROWS_MAX);
  EXPECT_EQ(keys.aesRows, CIPHER_AES_ROWS_MAX);
  EXPECT_STREQ(keys.defaultKeyText, "58204719363058142796");
  // Key id 1 of each table and an unknown id give working, different keys.
  std::vector<BYTE> a(73, 0), b(73, 0);
  // Both buffers hold the same two letters followed by zeros, so only the chosen key row can make
  // the results differ. The expected 72 is nine DES blocks of 8 bytes, the most that fit in 73
  // bytes, however short the password is.
  std::memcpy(a.data(), "pw", 2);
  std::memcpy(b.data(), "pw", 2);
  EXPECT_EQ(EncryptPasswordDES(&keys, 73, 1, 0, a.data()), 72);
  EXPECT_EQ(EncryptPasswordDES(&keys, 73, 200, 0, b.data()), 72);
  EXPECT_NE(ToHex(a.data(), 72), ToHex(b.data(), 72));
}

}  // namespace

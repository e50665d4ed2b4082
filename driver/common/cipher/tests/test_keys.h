// Key sets for the cipher tests, built by the same parser the driver uses.
#pragma once

#include "cipher/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ciphertest {

inline std::vector<unsigned char> Hex(const std::string& hex) {
  std::vector<unsigned char> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Identity orders; the row keys name their row so a wrong pick shows.
inline const char* kIdentityKeys =
    "VLMDRVXK 1\n"
    "default-key-text 58204719363058142796\n"
    "des-order 0 1 2 3 4 5 6 7\n"
    "aes-order 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19\n"
    "des 1 0 133457799BBCDFF1\n"
    "des 1 3 1300000000000000\n"
    "des 1 4 1400000000000000\n"
    "des 2 0 2000000000000000\n"
    "des 1 5 1500000000000000\n"  // not consecutive with the first rows of id 1
    "des 7 2 7200000000000000\n"
    "des-default FF00000000000000\n"
    "aes 1 0 0101010101010101010101010101010101010101\n"
    "aes 2 0 0202020202020202020202020202020202020202\n"
    "aes 3 0 3535353535353535353535353535353535353535\n"
    "aes-default FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n";

inline CipherKeys ParseKeys(const std::string& text) {
  CipherKeys keys;
  int line = -1;
  CipherKeyResult r = CipherKeys_Parse(text.data(), text.size(), &keys, &line);
  EXPECT_EQ(r, CIPHER_KEYS_OK) << "line " << line;
  return keys;
}

}  // namespace ciphertest

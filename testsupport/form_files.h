// Overlay form files for tests: the data of a small captured page and whole
// files around it, so every suite builds its forms one way.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vlmtest {

// The operators of a small captured page: a grey filled rectangle.
inline std::vector<uint8_t> SmallFormData() {
  return {
      0xC0, 0x01, 0xF8, 0x03, 0x6A,                                      // SetColorSpace ColorSpace=1
      0xC0, 0x80, 0xF8, 0x09, 0x63,                                      // SetBrushSource GrayLevel=128
      0xE1, 0x64, 0x00, 0x64, 0x00, 0xC8, 0x00, 0xC8, 0x00, 0xF8, 0x42,  // BoundingBox=(100,100,200,200)
      0xA0,                                                              // Rectangle
  };
}

// A form file of `version` (1: 96-byte header, 2: 224; other versions get
// 224) with the ANSI name `name` and `data` behind its header.
inline std::vector<uint8_t> FormFileBytes(uint16_t version, const char* name = "",
                                          const std::vector<uint8_t>& data = SmallFormData()) {
  const uint16_t headerSize = version == 1 ? 96 : 224;
  std::vector<uint8_t> bytes(headerSize, 0);
  std::memcpy(bytes.data(), "VFO1", 4);
  std::memcpy(bytes.data() + 4, &version, 2);
  std::memcpy(bytes.data() + 6, &headerSize, 2);
  std::memcpy(bytes.data() + 16, name, std::strlen(name) < 63 ? std::strlen(name) : 63);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

}  // namespace vlmtest

// A stored watermark for tests: a record the watermark check takes, its
// title printed as its text in Arial, style regular, no frame.
#pragma once

#include <cstring>
#include <string>

#include "records/watermark.h"

namespace drvtest {

inline WatermarkRecord SoundWatermark(const char* key, const char16_t* title, WORD size = 48) {
  WatermarkRecord r{};
  std::strncpy(r.szKey, key, sizeof r.szKey - 1);
  const size_t bytes = (std::char_traits<char16_t>::length(title) + 1) * 2;
  std::memcpy(r.szWmkTitle, title, bytes);
  std::memcpy(r.szWmkStr, title, bytes);
  std::memcpy(r.szFontName, u"Arial", sizeof u"Arial");
  r.nStyle = 1;
  r.wFrame = 1;
  r.wSize = size;
  return r;
}

}  // namespace drvtest

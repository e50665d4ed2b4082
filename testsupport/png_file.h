// PNG files for the tests that print images, written a row at a time so that
// a large image costs the test one row of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vlmtest {

// Writes an 8-bit RGB PNG of width x height; `row` fills the width * 3 bytes
// (red, green, blue) of row y. False when the file cannot be written.
bool WriteRgbPng(const std::string& path, uint32_t width, uint32_t height,
                 const std::function<void(uint32_t y, uint8_t* rgb)>& row);

// Reads any PNG file as 8-bit RGB, three bytes a pixel, row by row. False
// when it cannot be read.
bool ReadRgbPng(const std::string& path, uint32_t* width, uint32_t* height, std::vector<uint8_t>* rgb);

}  // namespace vlmtest

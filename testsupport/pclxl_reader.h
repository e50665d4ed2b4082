// The PCL XL side of the test support: the reader of tools/pxlread with a
// libjpeg decoder for JPEG image blocks and a few shorthands for assertions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/pxlread/pxlread.h"

namespace vlmtest {

// Decodes a baseline JPEG (grey or RGB) for pxl::DecodeImage.
bool DecodeJpeg(const uint8_t* data, size_t size, pxl::Image* image, std::string* error);

// The bytes of a file (empty when it cannot be read).
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Parses a spooled job; a malformed stream is a test failure with the reader's message.
pxl::Job ReadJob(const std::vector<uint8_t>& bytes);

// The operator names of a job in order, for sequence assertions.
std::vector<std::string> OperatorNames(const pxl::Job& job);

// The image that starts at ops[begin], JPEG blocks included; a decoding error
// is a test failure.
pxl::Image ReadImage(const pxl::Job& job, size_t begin);

}  // namespace vlmtest

// Test helpers: source images in the encoder's bottom-up layout, a straight
// reference encoder written from the format's rules, decoding with libjpeg and
// the PSNR of a decoded image against its source.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exports/vlmdrvxj.h"

namespace jpegtest {

// An RGB picture, top row first, 3 bytes a pixel.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// A picture with edges, gradients and texture; `seed` varies it.
Picture MakePicture(int width, int height, unsigned seed = 1);

// The picture packed as bottom-up rows of the given depth and colour order
// (rows padded to 4 bytes). For 8 bits the green channel is the grey level;
// for 16 bits each channel keeps its top five bits.
std::vector<uint8_t> PackBottomUp(const Picture& picture, int bitsPerPixel, bool blueFirst);

// What the encoder sees of the picture: the picture after packing (grey for
// 8 bits, 5 bits a channel widened again for 16 bits).
Picture Effective(const Picture& picture, int bitsPerPixel);

JpegParams MakeParams(const std::vector<uint8_t>& source, int width, int height, int bitsPerPixel,
                      int quality, int sampling, bool blueFirst);

// Measures, then encodes into a buffer of exactly the measured size.
// Fails the current test on any non-zero status.
std::vector<uint8_t> EncodeBoth(JpegParams params);

// Decodes with libjpeg; false on any decoder error or warning. Colour streams
// decode to RGB, grey ones to one byte a pixel.
bool Decode(const std::vector<uint8_t>& jpeg, Picture& out, int& components, std::string& error);

// PSNR in dB of a decoded picture against the source over `components`
// channels (1: the green channel as grey).
double Psnr(const Picture& source, const Picture& decoded, int components);

// The reference encoder: a direct transcription of the format rules, MCU by
// MCU and bit by bit, with its quantisation and Huffman tables taken from
// libjpeg's standard tables. Input must be valid.
std::vector<uint8_t> ReferenceEncode(const JpegParams& params);

// Splits a stream into its marker segments: (marker, length) in order; the
// entropy-coded data is skipped.
std::vector<std::pair<int, int>> Segments(const std::vector<uint8_t>& jpeg);

uint64_t Fnv1a(const std::vector<uint8_t>& bytes);

}  // namespace jpegtest

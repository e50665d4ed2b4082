// Jpeg_EncodeStart with arbitrary parameters over a bounded source buffer:
// the first 24 bytes are the record's fields, the rest is the source. Checks
// that measuring and encoding agree and that a short buffer fails cleanly.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "exports/vlmdrvxj.h"

namespace {

uint32_t Take32(const uint8_t* d) { return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 24) return 0;
  // An exact-size copy, so that any read past the claimed source is caught.
  std::vector<uint8_t> source(data + 24, data + size);
  JpegParams p{};
  p.source = source.empty() ? nullptr : source.data();
  const uint32_t sizeSlack = Take32(data + 16);
  // Mostly the true size; sometimes a claim below it (never above: the
  // caller vouches for the bytes it claims).
  p.sourceSize = static_cast<DWORD>(source.size() - (sizeSlack & 0x80000000u ? (sizeSlack & 0xFF) % (source.size() + 1) : 0));
  p.width = Take32(data + 0);
  p.height = Take32(data + 4);
  // Keep most cases small enough to run fast, but let every value through sometimes.
  if (!(data[12] & 0x80)) {
    p.width &= 0x3FF;
    p.height &= 0x3FF;
  }
  p.stride = Take32(data + 8);
  p.bitsPerPixel = static_cast<WORD>(data[13] & 0x80 ? data[13] | (data[14] << 8) : (1 + (data[13] & 3)) * 8);
  p.quality = data[15];
  p.sampling = data[12] & 0x7F;
  if (!(data[12] & 0x40)) p.sampling &= 3;
  p.colourOrder = data[14];
  const DWORD mode = Take32(data + 20) & 0x1FF;
  const bool fuzzMode = mode & 0x100;

  p.output = nullptr;
  p.outputSize = 0;
  WORD status = Jpeg_EncodeStart(&p, fuzzMode ? mode : 0);
  if (status != 0 || fuzzMode) return 0;
  const DWORD measured = p.outputSize;
  if (measured == 0) abort();
  const DWORD cut = (mode & 0x80) ? (mode & 0x7F) % (measured + 1) : 0;
  std::vector<uint8_t> out(measured - cut);
  p.output = out.data();
  p.outputSize = measured - cut;
  status = Jpeg_EncodeStart(&p, 1);
  if (cut == 0 && (status != 0 || p.outputSize != measured)) abort();
  if (cut != 0 && (status == 0 || p.outputSize != 0)) abort();
  if (cut == 0 && (out[0] != 0xFF || out[1] != 0xD8 || out[measured - 2] != 0xFF || out[measured - 1] != 0xD9)) abort();
  return 0;
}

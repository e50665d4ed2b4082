// The raster encoders (both run-length forms among them) and the lower bounds
// of the image blocks' chooser under random rows, seeds, lengths and output
// capacities.
// Every encoder either fails cleanly or writes within its capacity, and what it
// writes decodes back to the row through the stream reader's decoders.
//
// Input: byte 0 selects the row length (with byte 1), bytes 2-3 the output
// capacity as a share of the row's bound; the rest fills the row and the seed
// (repeated when short, so that long rows stay cheap to reach).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pxlread.h"
#include "raster/raster.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const DWORD length = 1 + ((data[0] | (DWORD(data[1]) << 8)) % 2048);
  const DWORD share = data[2] | (DWORD(data[3]) << 8);  // 0..65535 -> 0..100% of the bound, then some
  const uint8_t* body = data + 4;
  const size_t bodySize = size - 4;

  std::vector<BYTE> row(length), seed(length);
  for (DWORD i = 0; i < length; ++i) {
    row[i] = body[i % bodySize];
    // The seed differs from the row where the body says so, and keeps long equal stretches.
    BYTE k = body[(i * 7 + 3) % bodySize];
    seed[i] = (k & 3) ? row[i] : BYTE(row[i] ^ k);
  }

  std::string error;
  // Delta-row against the seed.
  {
    const DWORD64 bound = XL_DeltaRowBound(length);
    const DWORD capacity = DWORD(bound * share / 60000);
    std::vector<BYTE> out(capacity);
    INT n = XL_CompressDeltaRow(row.data(), seed.data(), out.data(), capacity, length);
    Check(n >= -1 && (n < 0 || DWORD(n) <= capacity));
    if (capacity >= bound) Check(n >= 0);
    if (n >= 0) {
      // The chooser's estimate never exceeds what the encoder writes.
      Check(XL_DeltaRowLowerBound(row.data(), seed.data(), length) <= DWORD(n));
      std::vector<uint8_t> stream{uint8_t(n), uint8_t(n >> 8)};
      stream.insert(stream.end(), out.begin(), out.begin() + n);
      std::vector<uint8_t> decodedSeed(seed.begin(), seed.end()), decoded;
      Check(pxl::DecodeDeltaRows(stream.data(), stream.size(), 1, &decodedSeed, &decoded, &error));
      Check(decoded == std::vector<uint8_t>(row.begin(), row.end()));
    }
  }
  // The seedless form.
  {
    const DWORD64 bound = XL_DeltaRowBound(length);
    const DWORD capacity = DWORD(bound * share / 60000);
    std::vector<BYTE> out(capacity);
    INT n = XL_EncodeRowLiteral(row.data(), out.data(), capacity, length);
    Check(capacity >= bound ? n == INT(bound) : n == -1);
    if (n > 0) {
      std::vector<uint8_t> stream{uint8_t(n), uint8_t(n >> 8)};
      stream.insert(stream.end(), out.begin(), out.begin() + n);
      std::vector<uint8_t> zeros(length, 0), decoded;
      Check(pxl::DecodeDeltaRows(stream.data(), stream.size(), 1, &zeros, &decoded, &error));
      Check(decoded == std::vector<uint8_t>(row.begin(), row.end()));
    }
  }
  // Run length: the fixed form and the shortest form, which is never longer.
  DWORD fixedLength = 0;
  for (auto encode : {Gfx_CompressRLE, Gfx_PackBitsShortest}) {
    const DWORD64 bound = Gfx_RLEBound(length);
    const DWORD capacity = DWORD(bound * share / 60000);
    std::vector<BYTE> out(capacity);
    DWORD n = encode(out.data(), capacity, row.data(), length);
    Check(n <= capacity);
    if (capacity >= bound) Check(n > 0);
    if (n > 0) {
      std::vector<uint8_t> decoded;
      Check(pxl::DecodeRunLength(out.data(), n, length, &decoded, &error));
      Check(decoded == std::vector<uint8_t>(row.begin(), row.end()));
    }
    if (encode == Gfx_CompressRLE) fixedLength = n;
    else if (n > 0 && fixedLength > 0) Check(n <= fixedLength);
    // The chooser's estimate of the shortest form, whole and stopped early, never exceeds it.
    if (encode == Gfx_PackBitsShortest && n > 0) {
      Check(Gfx_PackBitsLowerBound(row.data(), length) <= n);
      Check(Gfx_PackBitsLowerBound(row.data(), length, share % (n + 1)) <= n);
    }
  }
  return 0;
}

// The measuring call keeps its bytes for the encoding call: the encoding call
// gives the bytes of what it is passed even when the caller changed the image
// or the parameters in between, and the kept memory stays bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "jpeg_internal.h"
#include "jpeg_test_support.h"

using namespace jpegtest;
using vlmjpeg::Jpeg_KeptBytes;
using vlmjpeg::Jpeg_LimitKeptBytes;

namespace {

// An encoding call into a buffer of `capacity` bytes (and 16 more, filled
// with 0xEE, to show nothing is written past it).
struct Encoded {
  WORD status;
  DWORD length;
  std::vector<uint8_t> buffer;
  bool operator==(const Encoded&) const = default;
};
Encoded EncodeInto(JpegParams p, DWORD capacity) {
  std::vector<uint8_t> out(capacity + 16, 0xEE);
  p.output = out.data();
  p.outputSize = capacity;
  const WORD status = Jpeg_EncodeStart(&p, kJpegModeEncode);
  return Encoded{status, p.outputSize, out};
}

// The same call on a thread that measured nothing.
Encoded Fresh(const JpegParams& p, DWORD capacity) {
  Encoded e;
  std::thread([&] { e = EncodeInto(p, capacity); }).join();
  return e;
}

DWORD Measure(JpegParams p) {
  EXPECT_EQ(Jpeg_EncodeStart(&p, kJpegModeMeasure), 0);
  return p.outputSize;
}

TEST(JpegReuse, EncodeGivesTheBytesOfWhatItIsPassed) {
  const Picture pic = MakePicture(70, 50, 4);
  struct Case {
    const char* name;
    void (*change)(JpegParams&, std::vector<uint8_t>&);
  } cases[] = {
      {"nothing changed", [](JpegParams&, std::vector<uint8_t>&) {}},
      {"first byte of the source", [](JpegParams&, std::vector<uint8_t>& s) { s[0] ^= 0x40; }},
      {"one pixel in the middle", [](JpegParams&, std::vector<uint8_t>& s) { s[s.size() / 2 + 1] += 9; }},
      {"the top row's last pixel", [](JpegParams& p, std::vector<uint8_t>& s) { s[p.stride * p.height - 3] ^= 1; }},
      {"a pixel changed and changed back", [](JpegParams&, std::vector<uint8_t>& s) { s[77] ^= 3, s[77] ^= 3; }},
      {"quality", [](JpegParams& p, std::vector<uint8_t>&) { p.quality = 40; }},
      {"sampling", [](JpegParams& p, std::vector<uint8_t>&) { p.sampling = 2; }},
      {"colour order", [](JpegParams& p, std::vector<uint8_t>&) { p.colourOrder = 1; }},
      {"height", [](JpegParams& p, std::vector<uint8_t>&) { p.height -= 3; }},
      {"source size", [](JpegParams& p, std::vector<uint8_t>&) { p.sourceSize -= 1; }},
      {"the same pixels elsewhere", [](JpegParams& p, std::vector<uint8_t>& s) {
         const size_t n = s.size();
         s.insert(s.end(), s.begin(), s.end());  // room was reserved: the first copy stays put
         p.source = s.data() + n;
       }},
  };
  for (const auto& c : cases) {
    // A roomy buffer, exactly what was measured, and one byte less.
    for (int room : {200, 0, -1}) {
      std::vector<uint8_t> src = PackBottomUp(pic, 24, false);
      src.reserve(src.size() * 2);
      JpegParams p = MakeParams(src, pic.width, pic.height, 24, 75, 0, false);
      const DWORD capacity = Measure(p) + room;
      c.change(p, src);
      EXPECT_EQ(EncodeInto(p, capacity), Fresh(p, capacity)) << c.name << ", " << room << " bytes of room";
    }
  }
  EXPECT_EQ(Jpeg_KeptBytes(), 0u) << "every encoding call lets go of what was kept";
}

// The measuring call takes the source's fingerprint in pieces as it comes to
// the rows, top rows first; the encoding call takes it in one go from the
// first byte. A source of several pieces: a change in any of them, a pixel
// across the seam of two, or two pieces changing places is seen.
TEST(JpegReuse, ChangesAnywhereInALargeSourceAreSeen) {
  const Picture pic = MakePicture(256, 120, 5);  // 92,160 bytes: pieces of 32 KiB and a short last one
  constexpr size_t kPiece = 32768;
  struct Case {
    const char* name;
    void (*change)(std::vector<uint8_t>&);
  } cases[] = {
      {"nothing changed", [](std::vector<uint8_t>&) {}},
      {"a byte of the last piece", [](std::vector<uint8_t>& s) { s[s.size() - 5] ^= 0x10; }},
      {"a pixel across the first seam", [](std::vector<uint8_t>& s) { s[kPiece - 1] ^= 1, s[kPiece] ^= 1; }},
      {"the first two pieces swapped",
       [](std::vector<uint8_t>& s) { std::swap_ranges(s.begin(), s.begin() + kPiece, s.begin() + kPiece); }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> src = PackBottomUp(pic, 24, true);
    ASSERT_GT(src.size(), 2 * kPiece);
    JpegParams p = MakeParams(src, pic.width, pic.height, 24, 75, 0, true);
    const DWORD capacity = Measure(p) + 100;
    c.change(src);
    EXPECT_EQ(EncodeInto(p, capacity), Fresh(p, capacity)) << c.name;
  }
  EXPECT_EQ(Jpeg_KeptBytes(), 0u);
}

// The measuring run takes the print piecewise with whichever form the
// processor runs; the encoding call takes it in one go. Both forms and both
// ways give the same print, over sources that end inside a step and inside
// a block, so an unchanged image is never encoded twice.
TEST(JpegReuse, PrintsAgreeWhicheverWayTheyAreTaken) {
  std::vector<uint8_t> bytes(3 * 32768 + 777);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
  for (uint64_t size : {uint64_t{1}, uint64_t{511}, uint64_t{512}, uint64_t{32768 + 5}, uint64_t{bytes.size()}}) {
    const vlmjpeg::JpegFingerprint vector = vlmjpeg::Jpeg_SourceFingerprint(bytes.data(), size);
    vlmjpeg::Jpeg_AllowAvx2(false);
    const vlmjpeg::JpegFingerprint portable = vlmjpeg::Jpeg_SourceFingerprint(bytes.data(), size);
    vlmjpeg::JpegSourcePrinter printer(bytes.data(), size);
    for (uint64_t offset = size; offset > 0; offset -= std::min<uint64_t>(offset, 10000)) printer.Cover(offset);
    const vlmjpeg::JpegFingerprint piecewise = printer.Finish();
    vlmjpeg::Jpeg_AllowAvx2(true);
    EXPECT_EQ(vector, portable) << size << " bytes";
    EXPECT_EQ(piecewise, portable) << size << " bytes";
  }
}

TEST(JpegReuse, KeptMemoryIsBounded) {
  const Picture pic = MakePicture(120, 90, 6);
  std::vector<uint8_t> src = PackBottomUp(pic, 24, false);
  const JpegParams p = MakeParams(src, pic.width, pic.height, 24, 95, 2, false);
  const std::vector<uint8_t> expected = ReferenceEncode(p);

  // Kept until the encoding call; a thread's next measuring call replaces it.
  Measure(p);
  const uint64_t one = Jpeg_KeptBytes();
  EXPECT_GE(one, expected.size());
  Measure(p);
  EXPECT_EQ(Jpeg_KeptBytes(), one);

  // More threads than places: the oldest results go, and their encoding
  // calls encode afresh with the same bytes.
  std::vector<std::thread> threads;
  std::vector<std::vector<uint8_t>> results(6);
  for (auto& r : results) threads.emplace_back([&] { r = EncodeBoth(p); });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
  EXPECT_LE(Jpeg_KeptBytes(), 4 * one);
  EXPECT_EQ(EncodeInto(p, DWORD(expected.size())).status, 0);
  EXPECT_EQ(Jpeg_KeptBytes(), 0u);

  // An image whose bytes are more than may be kept is measured by counting.
  Jpeg_LimitKeptBytes(expected.size() / 2);
  EXPECT_EQ(Measure(p), expected.size());
  EXPECT_EQ(Jpeg_KeptBytes(), 0u);
  EXPECT_EQ(EncodeBoth(p), expected);
  Jpeg_LimitKeptBytes(0);
}

// A failed measuring run keeps nothing and reports what it always did.
TEST(JpegReuse, FailedMeasureKeepsNothing) {
  const Picture pic = MakePicture(40, 30, 2);
  std::vector<uint8_t> src = PackBottomUp(pic, 24, false);
  JpegParams p = MakeParams(src, pic.width, pic.height, 24, 75, 0, false);
  p.sourceSize -= 1;
  EXPECT_EQ(Jpeg_EncodeStart(&p, kJpegModeMeasure), 0x2085);
  EXPECT_EQ(p.outputSize, 0u);
  EXPECT_EQ(Jpeg_KeptBytes(), 0u);
}

}  // namespace

// Raster rows of a 600 dpi A4 page (4961 x 7016 pixels) on their way into
// ReadImage blocks: a text-like 1-bit page, a photo-like 8-bit grey page (the
// grey copy a grey job sends) and a photo-like 24-bit page.
//
//   ImageBlocks_*:  the image path's block choice as hooks/images.cpp runs it
//                   in a default (delta-row) job: every row into
//                   SmallestBlocks, each block sent as the smallest of
//                   delta-row, run length and raw;
//   DeltaRow_*, RunLength_*: each row encoder alone, row by row.
// The whole image path of a job (hook, grey conversion, row copy, block
// choice, spooler) is timed by bench_imagepath.
//
// Counters:
//   vs_memcpy:  throughput as a share of memcpy's over the same rows (memcpy
//               of each row into a one-row buffer, run before each iteration,
//               so the two are interleaved); times are the thread's processor
//               time, which other programs on a shared machine do not stretch;
//   size_ratio: the bytes produced (with delta-row's 2-byte row lengths) over
//               the raw bytes;
//   delta_blocks, rle_blocks, raw_blocks (ImageBlocks_*): the forms chosen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <time.h>
#include <vector>

#include "raster/image_blocks.h"
#include "raster/raster.h"

namespace {

constexpr int kWidth = 4961;   // 210 mm at 600 dpi
constexpr int kHeight = 7016;  // 297 mm at 600 dpi

// Rows of `rowBytes` pixel bytes, stored `stride` (padded to four) apart as
// the image path holds them.
struct Page {
  int rowBytes;
  int stride;
  std::vector<BYTE> bits;
  Page(int bytes) : rowBytes(bytes), stride((bytes + 3) & ~3), bits(size_t(stride) * kHeight, 0) {}
  BYTE* Row(int y) { return bits.data() + size_t(y) * stride; }
  const BYTE* Row(int y) const { return bits.data() + size_t(y) * stride; }
  double Bytes() const { return double(rowBytes) * kHeight; }
};

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Lines of "text": 64 random glyph shapes of 28 x 40 pixels on a 36 x 100
// pixel grid, with word gaps and ragged line ends, black (0) on white (1).
const Page& TextPage() {
  static const Page page = [] {
    Page p((kWidth + 7) / 8);
    for (int y = 0; y < kHeight; ++y) std::memset(p.Row(y), 0xFF, p.rowBytes);
    std::mt19937 rng(1);
    std::vector<std::vector<bool>> glyphs(64, std::vector<bool>(28 * 40));
    for (auto& g : glyphs) {
      // Strokes: a few vertical, horizontal and diagonal bars 4 pixels thick.
      for (int s = 0, n = 2 + rng() % 3; s < n; ++s) {
        int kind = rng() % 3, at = rng() % 24;
        for (int y = 0; y < 40; ++y)
          for (int x = 0; x < 28; ++x) {
            bool on = kind == 0 ? (x >= at && x < at + 4) : kind == 1 ? (y >= at && y < at + 4)
                                                                       : std::abs(x - y * 28 / 40 - (at - 12)) < 3;
            if (on) g[y * 28 + x] = true;
          }
      }
    }
    const int margin = 600;  // one inch
    for (int line = margin; line + 40 < kHeight - margin; line += 100) {
      int end = kWidth - margin - int(rng() % 1200);
      for (int x = margin; x + 28 < end; x += 36) {
        if (rng() % 6 == 0) continue;  // a word gap
        const auto& g = glyphs[rng() % 64];
        for (int y = 0; y < 40; ++y)
          for (int gx = 0; gx < 28; ++gx)
            if (g[y * 28 + gx]) {
              int px = x + gx;
              p.Row(line + y)[px / 8] &= BYTE(~(0x80 >> (px % 8)));
            }
      }
    }
    return p;
  }();
  return page;
}

// A "photo": smooth colour fields and soft edges with a little sensor noise;
// `channels` 3 for colour, 1 for its grey levels.
Page MakePhoto(int channels) {
  Page p(kWidth * channels);
  std::mt19937 rng(2);
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = p.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      double fx = x / double(kWidth), fy = y / double(kHeight);
      double base[3] = {128 + 100 * std::sin(fx * 7 + fy * 3), 128 + 90 * std::cos(fx * 4 - fy * 9),
                        128 + 80 * std::sin((fx + fy) * 5)};
      if (channels == 1) base[0] = (30 * base[0] + 59 * base[1] + 11 * base[2]) / 100;
      for (int c = 0; c < channels; ++c) {
        int v = int(base[c]) + int(rng() % 7) - 3;
        row[x * channels + c] = BYTE(std::clamp(v, 0, 255));
      }
    }
  }
  return p;
}
const Page& PhotoPage() {
  static const Page page = MakePhoto(3);
  return page;
}
const Page& GreyPhotoPage() {
  static const Page page = MakePhoto(1);
  return page;
}

// memcpy of every row of the page into a one-row buffer.
double MemcpySeconds(const Page& page, BYTE* out) {
  const double t0 = ThreadSeconds();
  for (int y = 0; y < kHeight; ++y) {
    std::memcpy(out, page.Row(y), page.rowBytes);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  return ThreadSeconds() - t0;
}

// The first row seedless, every later row against the row before it.
size_t EncodeDeltaRow(const Page& page, BYTE* out, DWORD capacity) {
  size_t total = 0;
  for (int y = 0; y < kHeight; ++y) {
    INT n = y == 0 ? XL_EncodeRowLiteral(page.Row(y), out, capacity, page.rowBytes)
                   : XL_CompressDeltaRow(page.Row(y), page.Row(y - 1), out, capacity, page.rowBytes);
    benchmark::DoNotOptimize(out);
    total += 2 + size_t(n);
  }
  return total;
}

size_t EncodeRunLength(const Page& page, BYTE* out, DWORD capacity) {
  size_t total = 0;
  for (int y = 0; y < kHeight; ++y) {
    total += Gfx_CompressRLE(out, capacity, page.Row(y), page.rowBytes);
    benchmark::DoNotOptimize(out);
  }
  return total;
}

// The blocks of one image as the image path makes them, counted by form.
struct BlockCount {
  size_t bytes = 0, forms[4] = {};
};
BOOL CountBlock(void* context, const BYTE*, DWORD, DWORD, DWORD bytes, BYTE mode) {
  auto* count = static_cast<BlockCount*>(context);
  count->bytes += bytes;
  ++count->forms[mode & 3];
  return TRUE;
}

// The page as one image through the blocks of a delta-row job, with the
// image path's rows per block and buffers.
struct ImagePath {
  DWORD maxRows;
  DWORD64 capacity;
  std::vector<BYTE> raw, delta, packed, seed;
  explicit ImagePath(const Page& page)
      : maxRows(page.stride > 32766 ? 1 : (65532 / page.stride) / 2),
        capacity(XL_SmallestBlockCapacity(page.rowBytes, page.stride, maxRows)),
        raw(size_t(page.stride) * maxRows), delta(capacity), packed(capacity), seed(page.stride) {}
  BlockCount Run(const Page& page) {
    BlockCount count;
    SmallestBlocks blocks{CountBlock, &count, DWORD(page.rowBytes), DWORD(page.stride), maxRows, raw.data(),
                          delta.data(), packed.data(), seed.data(), capacity};
    for (int y = 0; y < kHeight; ++y) blocks.Add(page.Row(y));
    blocks.Flush();
    return count;
  }
};

// Each iteration copies the page with memcpy, then runs `encode` over it, so
// both see the same machine load; the iteration time is the encoder's.
template <typename Encode>
void Interleave(benchmark::State& state, const Page& page, Encode encode) {
  std::vector<BYTE> out(page.stride);
  size_t produced = 0;
  double seconds = 0, memcpySeconds = 0;
  for (auto _ : state) {
    memcpySeconds += MemcpySeconds(page, out.data());
    const double t0 = ThreadSeconds();
    produced = encode();
    const double s = ThreadSeconds() - t0;
    state.SetIterationTime(s);
    seconds += s;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.Bytes()));
  state.counters["vs_memcpy"] = memcpySeconds / seconds;
  state.counters["size_ratio"] = double(produced) / page.Bytes();
}

template <size_t (*Encode)(const Page&, BYTE*, DWORD)>
void Run(benchmark::State& state, const Page& page) {
  const DWORD capacity = DWORD(std::max(XL_DeltaRowBound(page.rowBytes), Gfx_RLEBound(page.rowBytes)));
  std::vector<BYTE> out(capacity);
  Interleave(state, page, [&] { return Encode(page, out.data(), capacity); });
}

void RunImagePath(benchmark::State& state, const Page& page) {
  ImagePath path(page);
  BlockCount count;
  Interleave(state, page, [&] {
    count = path.Run(page);
    return count.bytes;
  });
  state.counters["delta_blocks"] = double(count.forms[XL_COMPRESS_DELTAROW]);
  state.counters["rle_blocks"] = double(count.forms[XL_COMPRESS_RLE]);
  state.counters["raw_blocks"] = double(count.forms[XL_COMPRESS_NONE]);
}

void Memcpy(benchmark::State& state, const Page& page) {
  std::vector<BYTE> out(page.stride);
  for (auto _ : state)
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(out.data(), page.Row(y), page.rowBytes);
      benchmark::ClobberMemory();
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.Bytes()));
}

void BM_Memcpy_Text1bit(benchmark::State& state) { Memcpy(state, TextPage()); }
void BM_Memcpy_GreyPhoto8bit(benchmark::State& state) { Memcpy(state, GreyPhotoPage()); }
void BM_Memcpy_Photo24bit(benchmark::State& state) { Memcpy(state, PhotoPage()); }
void BM_ImageBlocks_Text1bit(benchmark::State& state) { RunImagePath(state, TextPage()); }
void BM_ImageBlocks_GreyPhoto8bit(benchmark::State& state) { RunImagePath(state, GreyPhotoPage()); }
void BM_ImageBlocks_Photo24bit(benchmark::State& state) { RunImagePath(state, PhotoPage()); }
void BM_DeltaRow_Text1bit(benchmark::State& state) { Run<EncodeDeltaRow>(state, TextPage()); }
void BM_RunLength_Text1bit(benchmark::State& state) { Run<EncodeRunLength>(state, TextPage()); }
void BM_DeltaRow_Photo24bit(benchmark::State& state) { Run<EncodeDeltaRow>(state, PhotoPage()); }
void BM_RunLength_Photo24bit(benchmark::State& state) { Run<EncodeRunLength>(state, PhotoPage()); }

}  // namespace

BENCHMARK(BM_Memcpy_Text1bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageBlocks_Text1bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaRow_Text1bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLength_Text1bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy_GreyPhoto8bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageBlocks_GreyPhoto8bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy_Photo24bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageBlocks_Photo24bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaRow_Photo24bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLength_Photo24bit)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

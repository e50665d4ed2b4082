// Delta-row and run-length encoding of a 600 dpi A4 page (4961 x 7016 pixels)
// as the image path sends it, row by row: a text-like 1-bit page and a
// photo-like 24-bit page. Each encoder reports
//   vs_memcpy:  its throughput as a share of memcpy's over the same rows
//               (memcpy of each row into a one-row buffer, run before each
//               iteration of the encoder, so the two are interleaved);
//   size_ratio: the bytes it produced (delta-row with its 2-byte row lengths)
//               over the raw bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "raster/raster.h"

namespace {

constexpr int kWidth = 4961;   // 210 mm at 600 dpi
constexpr int kHeight = 7016;  // 297 mm at 600 dpi

struct Page {
  int rowBytes;
  std::vector<BYTE> bits;
  const BYTE* Row(int y) const { return bits.data() + size_t(y) * rowBytes; }
};

// Lines of "text": 64 random glyph shapes of 28 x 40 pixels on a 36 x 100
// pixel grid, with word gaps and ragged line ends, black (0) on white (1).
const Page& TextPage() {
  static const Page page = [] {
    Page p{(kWidth + 7) / 8, {}};
    p.bits.assign(size_t(p.rowBytes) * kHeight, 0xFF);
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
              p.bits[size_t(line + y) * p.rowBytes + px / 8] &= BYTE(~(0x80 >> (px % 8)));
            }
      }
    }
    return p;
  }();
  return page;
}

// A "photo": smooth colour fields and soft edges with a little sensor noise.
const Page& PhotoPage() {
  static const Page page = [] {
    Page p{kWidth * 3, {}};
    p.bits.resize(size_t(p.rowBytes) * kHeight);
    std::mt19937 rng(2);
    for (int y = 0; y < kHeight; ++y) {
      BYTE* row = p.bits.data() + size_t(y) * p.rowBytes;
      for (int x = 0; x < kWidth; ++x) {
        double fx = x / double(kWidth), fy = y / double(kHeight);
        double base[3] = {128 + 100 * std::sin(fx * 7 + fy * 3), 128 + 90 * std::cos(fx * 4 - fy * 9),
                          128 + 80 * std::sin((fx + fy) * 5)};
        for (int c = 0; c < 3; ++c) {
          int v = int(base[c]) + int(rng() % 7) - 3;
          row[x * 3 + c] = BYTE(std::clamp(v, 0, 255));
        }
      }
    }
    return p;
  }();
  return page;
}

// memcpy of every row of the page into a one-row buffer.
double MemcpySeconds(const Page& page, BYTE* out) {
  auto t0 = std::chrono::steady_clock::now();
  for (int y = 0; y < kHeight; ++y) {
    std::memcpy(out, page.Row(y), page.rowBytes);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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

// Each iteration copies the page with memcpy, then encodes it, so both see
// the same machine load; the iteration time is the encoder's.
template <size_t (*Encode)(const Page&, BYTE*, DWORD)>
void Run(benchmark::State& state, const Page& page) {
  const DWORD capacity = DWORD(std::max(XL_DeltaRowBound(page.rowBytes), Gfx_RLEBound(page.rowBytes)));
  std::vector<BYTE> out(capacity);
  size_t produced = 0;
  double seconds = 0, memcpySeconds = 0;
  for (auto _ : state) {
    memcpySeconds += MemcpySeconds(page, out.data());
    auto t0 = std::chrono::steady_clock::now();
    produced = Encode(page, out.data(), capacity);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    seconds += s;
  }
  const double raw = double(page.bits.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.bits.size()));
  state.counters["vs_memcpy"] = memcpySeconds / seconds;
  state.counters["size_ratio"] = double(produced) / raw;
}

void BM_Memcpy_Text1bit(benchmark::State& state) {
  const Page& page = TextPage();
  std::vector<BYTE> out(page.rowBytes);
  for (auto _ : state)
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(out.data(), page.Row(y), page.rowBytes);
      benchmark::ClobberMemory();
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.bits.size()));
}
void BM_Memcpy_Photo24bit(benchmark::State& state) {
  const Page& page = PhotoPage();
  std::vector<BYTE> out(page.rowBytes);
  for (auto _ : state)
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(out.data(), page.Row(y), page.rowBytes);
      benchmark::ClobberMemory();
    }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.bits.size()));
}
void BM_DeltaRow_Text1bit(benchmark::State& state) { Run<EncodeDeltaRow>(state, TextPage()); }
void BM_RunLength_Text1bit(benchmark::State& state) { Run<EncodeRunLength>(state, TextPage()); }
void BM_DeltaRow_Photo24bit(benchmark::State& state) { Run<EncodeDeltaRow>(state, PhotoPage()); }
void BM_RunLength_Photo24bit(benchmark::State& state) { Run<EncodeRunLength>(state, PhotoPage()); }

}  // namespace

BENCHMARK(BM_Memcpy_Text1bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaRow_Text1bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLength_Text1bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy_Photo24bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeltaRow_Photo24bit)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLength_Photo24bit)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

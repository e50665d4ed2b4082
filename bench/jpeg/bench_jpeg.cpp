// Jpeg_EncodeStart against libjpeg-turbo on one A4 page at 300 dpi
// (2,480 x 3,508, 24 bits, quality 75, 4:2:0), in the same run.
//
// The rendering core measures and then encodes each image, so
// "MeasureAndEncode" is the time of one image as printed; libjpeg-turbo
// encodes once, into a buffer allocated before the clock starts (its own
// memory destination, given a buffer large enough for the page).
//
// "Interleaved" is the figure to quote: every iteration runs libjpeg-turbo,
// then our measure + encode (the measuring call keeps its bytes for the
// encoding call), then our encode alone, so all three see the same machine
// load; its counters are the ratios of the summed times (above 1 = ours
// faster), timed as the thread's processor time, which other programs on a
// shared machine do not stretch. Run with --benchmark_repetitions=5 and read
// the medians. Run once as it is (libjpeg-turbo with its SIMD code) and once
// with JSIMD_FORCENONE=1 (without it).
#include <benchmark/benchmark.h>

#include <time.h>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "exports/vlmdrvxj.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3508;

// A page: light ground, lines of dark "text", a colour photo area and a
// grey-ramp chart; stored bottom-up, blue first, as the rendering core holds it.
const std::vector<uint8_t>& PageRgb() {
  static const std::vector<uint8_t> page = [] {
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    uint32_t noise = 1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        noise = noise * 1664525u + 1013904223u;
        int r = 250, g = 250, b = 245;
        const bool photo = x > 300 && x < 2180 && y > 1200 && y < 2400;
        const bool chart = y > 2600 && y < 3000 && x > 300 && x < 2180;
        if (photo) {
          int n = static_cast<int>(noise >> 27) - 16;
          r = 128 + (x - 1240) / 8 + n;
          g = 100 + (y - 1800) / 6 + n / 2;
          b = 160 - (x + y) / 40 + n;
        } else if (chart) {
          r = g = b = (x - 300) * 255 / 1880;
          if ((x / 235) % 2) r = 255 - r;
        } else if (y % 60 < 36 && x > 250 && x < 2230 && ((x / 5) * 7 + (y / 3) * 3 + y / 60) % 11 < 4) {
          r = g = b = 25;  // glyph strokes
        }
        uint8_t* px = &rgb[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
        px[0] = static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
        px[1] = static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
        px[2] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
      }
    }
    return rgb;
  }();
  return page;
}

JpegParams PageParams() {
  const std::vector<uint8_t>& page = PageRgb();
  JpegParams p{};
  p.source = page.data();
  p.sourceSize = static_cast<DWORD>(page.size());
  p.width = kWidth;
  p.height = kHeight;
  p.stride = kWidth * 3;
  p.bitsPerPixel = 24;
  p.quality = 75;
  p.sampling = 0;
  p.colourOrder = 1;
  return p;
}

// libjpeg-turbo with its compressor object and output buffer made once; each
// Encode() is one page into the same buffer.
class Turbo {
 public:
  Turbo() : buffer_(kBufferSize) {
    const std::vector<uint8_t>& page = PageRgb();
    rows_.resize(kHeight);
    for (int y = 0; y < kHeight; ++y) {
      rows_[y] = const_cast<JSAMPROW>(&page[static_cast<size_t>(kHeight - 1 - y) * kWidth * 3]);
    }
    c_.err = jpeg_std_error(&e_);
    jpeg_create_compress(&c_);
  }
  ~Turbo() {
    jpeg_destroy_compress(&c_);
    // The memory destination replaces the buffer only when it runs out.
    if (out_ != buffer_.data()) free(out_);
  }
  Turbo(const Turbo&) = delete;
  Turbo& operator=(const Turbo&) = delete;

  unsigned long Encode() {
    out_ = buffer_.data();
    size_ = buffer_.size();
    jpeg_mem_dest(&c_, &out_, &size_);
    c_.image_width = kWidth;
    c_.image_height = kHeight;
    c_.input_components = 3;
    c_.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c_);
    jpeg_set_quality(&c_, 75, TRUE);
    c_.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&c_, TRUE);
    jpeg_write_scanlines(&c_, rows_.data(), kHeight);
    jpeg_finish_compress(&c_);
    return size_;
  }

 private:
  static constexpr size_t kBufferSize = size_t{kWidth} * kHeight * 3;
  std::vector<uint8_t> buffer_;
  std::vector<JSAMPROW> rows_;
  jpeg_compress_struct c_;
  jpeg_error_mgr e_;
  unsigned char* out_ = nullptr;
  unsigned long size_ = 0;
};

bool SimdOff() { return std::getenv("JSIMD_FORCENONE") != nullptr; }

void LibjpegTurbo(benchmark::State& state) {
  Turbo turbo;
  unsigned long size = 0;
  for (auto _ : state) size = turbo.Encode();
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["simd"] = SimdOff() ? 0 : 1;
}

// Our two calls as the rendering core makes them: measure, then encode into
// a buffer of the measured size. Returns false on a failed call.
bool MeasureAndEncode(JpegParams& p, std::vector<uint8_t>& out) {
  p.output = nullptr;
  p.outputSize = 0;
  if (Jpeg_EncodeStart(&p, kJpegModeMeasure) != 0) return false;
  if (out.size() < p.outputSize) return false;
  p.output = out.data();
  return Jpeg_EncodeStart(&p, kJpegModeEncode) == 0;
}

bool EncodeOnce(JpegParams& p, std::vector<uint8_t>& out, DWORD measured) {
  p.output = out.data();
  p.outputSize = measured;
  return Jpeg_EncodeStart(&p, kJpegModeEncode) == 0;
}

// Our side of a benchmark: the page's record, its measured length and an
// output buffer of that length; false (and the benchmark skipped) when
// measuring fails.
struct Ours {
  JpegParams params = PageParams();
  DWORD measured = 0;
  std::vector<uint8_t> out;

  bool Prepare(benchmark::State& state) {
    JpegParams p = params;
    if (Jpeg_EncodeStart(&p, kJpegModeMeasure) != 0 || p.outputSize == 0) {
      state.SkipWithError("measuring failed");
      return false;
    }
    measured = p.outputSize;
    out.resize(measured);
    return true;
  }
};

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void Interleaved(benchmark::State& state) {
  Turbo turbo;
  Ours ours;
  if (!ours.Prepare(state)) return;
  double turboSeconds = 0, bothSeconds = 0, encodeSeconds = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    benchmark::DoNotOptimize(turbo.Encode());
    const double t1 = ThreadSeconds();
    if (!MeasureAndEncode(ours.params, ours.out)) state.SkipWithError("measure and encode failed");
    const double t2 = ThreadSeconds();
    if (!EncodeOnce(ours.params, ours.out, ours.measured)) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(ours.out.data());
    const double t3 = ThreadSeconds();
    turboSeconds += t1 - t0;
    bothSeconds += t2 - t1;
    encodeSeconds += t3 - t2;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["turbo_ms"] = 1e3 * turboSeconds / n;
  state.counters["both_ms"] = 1e3 * bothSeconds / n;
  state.counters["encode_ms"] = 1e3 * encodeSeconds / n;
  state.counters["both_vs_turbo"] = turboSeconds / bothSeconds;
  state.counters["encode_vs_turbo"] = turboSeconds / encodeSeconds;
  state.counters["simd"] = SimdOff() ? 0 : 1;
}

template <bool Both>
void Encoder(benchmark::State& state) {
  Ours ours;
  if (!ours.Prepare(state)) return;
  for (auto _ : state) {
    const bool ok = Both ? MeasureAndEncode(ours.params, ours.out) : EncodeOnce(ours.params, ours.out, ours.measured);
    if (!ok) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(ours.out.data());
  }
  state.counters["bytes"] = ours.measured;
}

}  // namespace

BENCHMARK(Interleaved)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(LibjpegTurbo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(Encoder, false)->Name("Encoder/EncodeOnly")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(Encoder, true)->Name("Encoder/MeasureAndEncode")->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();

// Jpeg_EncodeStart against libjpeg-turbo on A4 pages, in the same run (24
// bits, quality 75, 4:2:0):
//   Page:     2,480 x 3,508 (300 dpi): text, a small colour photo, a chart;
//   Photo300: 2,480 x 3,508 (300 dpi), a colour photo over the whole page;
//   Photo600: 4,960 x 7,016 (600 dpi), the same photo at twice the size.
//
// The rendering core measures and then encodes each image, so
// "MeasureAndEncode" is the time of one image as printed; libjpeg-turbo
// encodes once, into a buffer allocated before the clock starts (its own
// memory destination, given a buffer large enough for the page).
//
// "Interleaved/PAGE" is the figure to quote: every iteration runs
// libjpeg-turbo, then our measure + encode (the measuring call keeps its
// bytes for the encoding call), then our encode alone, so all three see the
// same machine load; its counters are the ratios of the summed times (above
// 1 = ours faster), timed as the thread's processor time, which other
// programs on a shared machine do not stretch. Run with
// --benchmark_repetitions=5 and read the medians. Run once as it is
// (libjpeg-turbo with its SIMD code) and once with JSIMD_FORCENONE=1
// (without it).
//
// `bench_jpeg --once SIDE PAGE` makes one call of one side and nothing else
// (SIDE: turbo, both or encode; PAGE: page, photo300 or photo600), for
// counting its instructions under a simulator, e.g.
//   valgrind --tool=callgrind --toggle-collect=BenchOnceCall bench_jpeg --once both page
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "exports/vlmdrvxj.h"

namespace {

// An image to encode: stored bottom-up, blue first, as the rendering core
// holds it.
struct Image {
  int width, height;
  std::vector<uint8_t> bgr;
};

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// A page: light ground, lines of dark "text", a colour photo area and a
// grey-ramp chart.
Image MakePage() {
  constexpr int kWidth = 2480, kHeight = 3508;
  Image image{kWidth, kHeight, std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 3)};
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
      uint8_t* px = &image.bgr[(static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3];
      px[0] = Clamp(b), px[1] = Clamp(g), px[2] = Clamp(r);
    }
  }
  return image;
}

// A colour photo over a whole A4 page at `dpi` (300 or 600): smooth shapes
// and texture whose sizes scale with the resolution, each channel shifted a
// little apart, and sensor noise of +-3 from a fixed seed. The shapes are
// sums of products of per-row and per-column waves, made from tables.
Image MakePhoto(int dpi) {
  const int width = 2480 * dpi / 300, height = 3508 * dpi / 300;
  const double scale = dpi / 300.0;
  Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  std::vector<double> sx(width), cx(width), tsx(width), tcx(width), cy(height), ty1(height), ty2(height);
  for (int x = 0; x < width; ++x) {
    sx[x] = std::sin(x / (97.0 * scale));
    cx[x] = std::cos(x / (173.0 * scale));
    tsx[x] = std::sin(x / (23.0 * scale)), tcx[x] = std::cos(x / (23.0 * scale));
  }
  for (int y = 0; y < height; ++y) {
    cy[y] = std::cos(y / (131.0 * scale));
    ty1[y] = std::cos(2 * y / (23.0 * scale)), ty2[y] = std::sin(2 * y / (23.0 * scale));
  }
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    const double shift = std::sin(y / (61.0 * scale));
    for (int x = 0; x < width; ++x) {
      // sin((x + 2y) / 23) from the tables: sin a cos b + cos a sin b.
      const double base = 128 + 70 * sx[x] * cy[y] + 30 * (tsx[x] * ty1[y] + tcx[x] * ty2[y]) + 20 * cx[x] * cy[y];
      uint8_t* px = &image.bgr[(static_cast<size_t>(height - 1 - y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) {
        state = state * 1103515245u + 12345u;
        const int noise = static_cast<int>((state >> 16) % 7) - 3;
        px[2 - c] = Clamp(static_cast<int>(base + noise + (c - 1) * 25 * shift));
      }
    }
  }
  return image;
}

enum PageId { kPage, kPhoto300, kPhoto600 };
constexpr const char* kPageNames[] = {"page", "photo300", "photo600"};

// Each image is made once, when first asked for.
const Image& ImageOf(PageId id) {
  static const Image* images[3] = {};
  if (!images[id]) images[id] = new Image(id == kPage ? MakePage() : MakePhoto(id == kPhoto300 ? 300 : 600));
  return *images[id];
}

JpegParams ParamsOf(const Image& image) {
  JpegParams p{};
  p.source = image.bgr.data();
  p.sourceSize = static_cast<DWORD>(image.bgr.size());
  p.width = static_cast<DWORD>(image.width);
  p.height = static_cast<DWORD>(image.height);
  p.stride = static_cast<DWORD>(image.width * 3);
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
  explicit Turbo(const Image& image) : image_(image), buffer_(image.bgr.size()) {
    const int w = image.width, h = image.height;
    rows_.resize(h);
    for (int y = 0; y < h; ++y) {
      rows_[y] = const_cast<JSAMPROW>(&image.bgr[static_cast<size_t>(h - 1 - y) * w * 3]);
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
    c_.image_width = static_cast<JDIMENSION>(image_.width);
    c_.image_height = static_cast<JDIMENSION>(image_.height);
    c_.input_components = 3;
    c_.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c_);
    jpeg_set_quality(&c_, 75, TRUE);
    c_.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&c_, TRUE);
    jpeg_write_scanlines(&c_, rows_.data(), static_cast<JDIMENSION>(image_.height));
    jpeg_finish_compress(&c_);
    return size_;
  }

 private:
  const Image& image_;
  std::vector<uint8_t> buffer_;
  std::vector<JSAMPROW> rows_;
  jpeg_compress_struct c_;
  jpeg_error_mgr e_;
  unsigned char* out_ = nullptr;
  unsigned long size_ = 0;
};

bool SimdOff() { return std::getenv("JSIMD_FORCENONE") != nullptr; }

void LibjpegTurbo(benchmark::State& state) {
  Turbo turbo(ImageOf(kPage));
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
  explicit Ours(PageId page) : params(ParamsOf(ImageOf(page))) {}
  JpegParams params;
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

void Interleaved(benchmark::State& state, PageId page) {
  Turbo turbo(ImageOf(page));
  Ours ours(page);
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
  Ours ours(kPage);
  if (!ours.Prepare(state)) return;
  for (auto _ : state) {
    const bool ok = Both ? MeasureAndEncode(ours.params, ours.out) : EncodeOnce(ours.params, ours.out, ours.measured);
    if (!ok) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(ours.out.data());
  }
  state.counters["bytes"] = ours.measured;
}

}  // namespace

// One call of one side, for counting its instructions: the simulator counts
// this function alone (the image, the compressor and the output buffer are
// made before it).
extern "C" __attribute__((noinline)) int BenchOnceCall(Turbo* turbo, Ours* ours, bool both) {
  if (turbo) return turbo->Encode() > 0 ? 0 : 1;
  const bool ok = both ? MeasureAndEncode(ours->params, ours->out) : EncodeOnce(ours->params, ours->out, ours->measured);
  return ok ? 0 : 1;
}

namespace {

int RunOnce(const std::string& side, const std::string& pageName) {
  int page = -1;
  for (int i = 0; i < 3; ++i)
    if (pageName == kPageNames[i]) page = i;
  if (page < 0 || (side != "turbo" && side != "both" && side != "encode")) {
    std::fprintf(stderr, "usage: bench_jpeg --once turbo|both|encode page|photo300|photo600\n");
    return 2;
  }
  const PageId id = static_cast<PageId>(page);
  if (side == "turbo") {
    Turbo turbo(ImageOf(id));
    return BenchOnceCall(&turbo, nullptr, false);
  }
  Ours ours(id);
  JpegParams p = ours.params;
  if (Jpeg_EncodeStart(&p, kJpegModeMeasure) != 0) return 1;
  ours.measured = p.outputSize;
  ours.out.resize(ours.measured);
  p.output = ours.out.data();
  if (Jpeg_EncodeStart(&p, kJpegModeEncode) != 0) return 1;  // lets go of what the measuring call kept
  return BenchOnceCall(nullptr, &ours, side == "both");
}

}  // namespace

BENCHMARK_CAPTURE(Interleaved, Page, kPage)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(Interleaved, Photo300, kPhoto300)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_CAPTURE(Interleaved, Photo600, kPhoto600)->Unit(benchmark::kMillisecond)->MinTime(6.0);
BENCHMARK(LibjpegTurbo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(Encoder, false)->Name("Encoder/EncodeOnly")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(Encoder, true)->Name("Encoder/MeasureAndEncode")->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--once") == 0) return RunOnce(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

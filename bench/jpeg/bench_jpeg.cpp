// Jpeg_EncodeStart against libjpeg-turbo on one A4 page at 300 dpi
// (2,480 x 3,508, 24 bits, quality 75, 4:2:0), in the same run.
//
// The rendering core measures and then encodes each image, so "Encoder/Both"
// is the time of one image as printed; libjpeg-turbo encodes once. Run once
// as it is (libjpeg-turbo with its SIMD code) and once with
// JSIMD_FORCENONE=1 (without it); the ratio counters say how many times
// faster this encoder is (above 1 = faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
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

void LibjpegTurbo(benchmark::State& state) {
  const std::vector<uint8_t>& page = PageRgb();
  std::vector<JSAMPROW> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) {
    rows[y] = const_cast<JSAMPROW>(&page[static_cast<size_t>(kHeight - 1 - y) * kWidth * 3]);
  }
  unsigned long size = 0;
  for (auto _ : state) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = 3;
    c.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    c.dct_method = JDCT_ISLOW;
    jpeg_start_compress(&c, TRUE);
    jpeg_write_scanlines(&c, rows.data(), kHeight);
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    free(out);
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["simd"] = std::getenv("JSIMD_FORCENONE") ? 0 : 1;
}

template <bool Both>
void Encoder(benchmark::State& state) {
  JpegParams p = PageParams();
  p.outputSize = 0;
  if (Jpeg_EncodeStart(&p, kJpegModeMeasure) != 0) {
    state.SkipWithError("measuring failed");
    return;
  }
  std::vector<uint8_t> out(p.outputSize);
  const DWORD measured = p.outputSize;
  for (auto _ : state) {
    if (Both) {
      p.output = nullptr;
      p.outputSize = 0;
      if (Jpeg_EncodeStart(&p, kJpegModeMeasure) != 0) state.SkipWithError("measuring failed");
    }
    p.output = out.data();
    p.outputSize = measured;
    if (Jpeg_EncodeStart(&p, kJpegModeEncode) != 0) state.SkipWithError("encoding failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = measured;
}

}  // namespace

BENCHMARK(LibjpegTurbo)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(Encoder, false)->Name("Encoder/EncodeOnly")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(Encoder, true)->Name("Encoder/MeasureAndEncode")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Prints the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      seconds_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double turbo = seconds_["LibjpegTurbo/min_time:2.000"];
    const char* mode = std::getenv("JSIMD_FORCENONE") ? "libjpeg-turbo without SIMD (JSIMD_FORCENONE=1)"
                                                      : "libjpeg-turbo with SIMD";
    for (const char* name : {"Encoder/EncodeOnly/min_time:2.000", "Encoder/MeasureAndEncode/min_time:2.000"}) {
      const double ours = seconds_[name];
      if (turbo > 0 && ours > 0) {
        std::printf("%s vs %s: %.2fx (%.2f ms vs %.2f ms; above 1 = ours faster)\n", name, mode, turbo / ours,
                    ours, turbo);
      }
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

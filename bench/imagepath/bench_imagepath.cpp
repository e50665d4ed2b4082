// An image page through the whole path a job runs, against Ghostscript's
// pxlmono device printing the same page, in one run.
//
// The driver's side is a one-page grey job through vlmprint's host: the
// application's StretchDIBits, the image hook, the grey conversion of colour
// rows, the row copy, the block choice and every byte onto the spooler. Its
// figure is that job's processor time (user + system, the process's own
// getrusage) less that of the same job with an empty page, so the job's fixed
// cost is left out. The image's rows are handed to the host already decoded
// (JobImage::bits), so no PNG decoding is timed.
//
// Ghostscript's side is `gs -sDEVICE=pxlmono -r600` on a PostScript file
// drawing the same pixels into the same place of an A4 page, timed from
// wait4's accounting of the child, less the same for an empty page.
//
// Each iteration runs both sides (the driver's image and empty jobs,
// Ghostscript's image and empty pages), the driver first in one iteration and
// Ghostscript first in the next (A B B A ...), so a change in the machine's
// load falls on both alike.
//
// Pages (all drawn onto 300,300 - 4500,6300 at 600 dpi, 4200 x 6000 dots):
//   GreyPhoto:   1200 x 1600 grey photo (8 bits, noise +-4), stretched;
//   ColourPhoto: 1200 x 1600 colour photo (24 bits, noise +-2), stretched,
//                printed grey (the driver's grey conversion);
//   Text1bit:    4200 x 6000 one-bit lines of glyphs, one source pixel per dot.
//
// Counters (medians over the iterations): driver_ms and gs_ms (the image's
// share of each side's job), gs_page_ms (Ghostscript's whole process for the
// image page), ratio_to_gs
// (driver_ms / gs_ms) and ratio_to_gs_page (driver_ms / gs_page_ms),
// driver_ns_per_dot and gs_ns_per_dot over the 4200 x 6000 dots drawn.
#include <benchmark/benchmark.h>
#include <vlmplat/windows.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../common/print_fixture.h"
#include "host.h"
#include "jobfile.h"

extern char** environ;

namespace {

constexpr LONG kDestWidth = 4200, kDestHeight = 6000;

// The page's pixels, top-down, as the host holds a decoded image.
struct Picture {
  ULONG format;
  LONG width, height, stride;
  std::vector<BYTE> bits;  // 24 bits: blue, green, red
  std::vector<ULONG> palette;
};

LONG StrideOf(LONG width, int bits) { return LONG(((long long)width * bits + 31) / 32 * 4); }

// The photo of the stream comparison's photo.py: smooth shapes, texture and
// a little noise from a fixed seed.
Picture Photo(int channels, int amplitude) {
  const LONG width = 1200, height = 1600;
  Picture p{channels == 1 ? ULONG(BMF_8BPP) : ULONG(BMF_24BPP), width, height, StrideOf(width, 8 * channels), {}, {}};
  p.bits.assign(size_t(p.stride) * height, 0);
  unsigned state = 12345;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      const double base = 128 + 70 * std::sin(x / 97.0) * std::cos(y / 131.0) + 30 * std::sin((x + 2 * y) / 23.0) +
                          20 * std::cos(std::hypot(x - width / 3.0, y - height / 2.0) / 17.0);
      for (int c = 0; c < channels; ++c) {
        state = (state * 1103515245u + 12345u) & 0x7FFFFFFF;
        const int noise = int((state >> 16) % unsigned(2 * amplitude + 1)) - amplitude;
        const double v = base + noise + (c - 1) * 25 * std::sin(y / 61.0 + c);
        // RGB order in, stored blue first.
        const int at = channels == 1 ? 0 : 2 - c;
        p.bits[size_t(y) * p.stride + size_t(x) * channels + at] = BYTE(std::clamp(int(v), 0, 255));
      }
    }
  if (channels == 1)
    for (ULONG g = 0; g < 256; ++g) p.palette.push_back(g | g << 8 | g << 16);
  return p;
}

// Lines of "text": 64 random glyph shapes of 28 x 40 pixels on a 36 x 100
// pixel grid, black (0) on white (1).
Picture Text() {
  Picture p{BMF_1BPP, kDestWidth, kDestHeight, StrideOf(kDestWidth, 1), {}, {0x000000, 0xFFFFFF}};
  p.bits.assign(size_t(p.stride) * p.height, 0xFF);
  std::mt19937 rng(1);
  std::vector<std::vector<bool>> glyphs(64, std::vector<bool>(28 * 40));
  for (auto& g : glyphs)
    for (int s = 0, n = 2 + int(rng() % 3); s < n; ++s) {
      const int kind = int(rng() % 3), at = int(rng() % 24);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 28; ++x)
          if (kind == 0 ? (x >= at && x < at + 4) : kind == 1 ? (y >= at && y < at + 4)
                                                             : std::abs(x - y * 28 / 40 - (at - 12)) < 3)
            g[size_t(y) * 28 + x] = true;
    }
  for (LONG line = 300; line + 40 < p.height - 300; line += 100) {
    const LONG end = p.width - 300 - LONG(rng() % 1200);
    for (LONG x = 300; x + 28 < end; x += 36) {
      if (rng() % 6 == 0) continue;
      const auto& g = glyphs[rng() % 64];
      for (int y = 0; y < 40; ++y)
        for (int gx = 0; gx < 28; ++gx)
          if (g[size_t(y) * 28 + gx]) {
            const LONG px = x + gx;
            p.bits[size_t(line + y) * p.stride + size_t(px) / 8] &= BYTE(~(0x80 >> (px % 8)));
          }
    }
  }
  return p;
}

// The same picture as PostScript, drawn into the job's rectangle (36 pt
// from the top left corner, 504 x 720 pt) of an A4 page.
void WritePostScript(const Picture& p, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  f << "%!PS\n<< /PageSize [595 842] >> setpagedevice\ngsave 36 86 translate 504 720 scale\n";
  const int bits = p.format == BMF_1BPP ? 1 : 8;
  const int channels = p.format == BMF_24BPP ? 3 : 1;
  f << p.width << ' ' << p.height << ' ' << bits << " [" << p.width << " 0 0 -" << p.height << " 0 " << p.height
    << "] currentfile " << (channels == 3 ? "false 3 colorimage\n" : "image\n");
  const size_t rowBytes = size_t(((long long)p.width * bits * channels + 7) / 8);
  std::vector<BYTE> row(rowBytes);
  for (LONG y = 0; y < p.height; ++y) {
    const BYTE* s = &p.bits[size_t(y) * p.stride];
    if (channels == 3)
      for (LONG x = 0; x < p.width; ++x) row[3 * x] = s[3 * x + 2], row[3 * x + 1] = s[3 * x + 1], row[3 * x + 2] = s[3 * x];
    else
      std::copy(s, s + rowBytes, row.begin());
    f.write(reinterpret_cast<const char*>(row.data()), std::streamsize(rowBytes));
  }
  f << "\ngrestore showpage\n";
}

double Seconds(const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); }
double Cpu(const rusage& r) { return Seconds(r.ru_utime) + Seconds(r.ru_stime); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double SelfCpu() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return Cpu(r);
}

// Ghostscript's processor time for one page, from wait4; negative when it
// could not run.
double GhostscriptCpu(const std::string& ps, const std::string& out) {
  std::string device = "-sDEVICE=pxlmono", resolution = "-r600", output = "-o", q = "-q", gs = "gs";
  std::vector<char*> argv{gs.data(), q.data(), device.data(), resolution.data(), output.data(),
                          const_cast<char*>(out.c_str()), const_cast<char*>(ps.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "gs", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  rusage r{};
  if (wait4(pid, &status, 0, &r) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Cpu(r);
}

class Work {
 public:
  Work() {
    std::string templ = (std::filesystem::temp_directory_path() / "vlm-bench-imagepath-XXXXXX").string();
    if (mkdtemp(templ.data())) path_ = templ;
  }
  ~Work() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void ImagePage(benchmark::State& state, const Picture& picture, const char* command) {
  vlmprint::HostOptions options;
  if (!vlmbench::SetUpPrinter(state, "vlm-bench-imagepath", &options)) return;
  std::string error;
  vlmprint::JobFile image, empty;
  const std::string head = "document Image page\nset nColorMode 1\n";
  if (!vlmprint::ParseJobFile(head + "image photo photo.png\npage\n" + command + "\n", &image, &error) ||
      !vlmprint::ParseJobFile(head + "page\n", &empty, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  vlmprint::JobImage& rows = image.images.at(0);
  rows.format = picture.format, rows.width = picture.width, rows.height = picture.height;
  rows.stride = picture.stride, rows.bits = picture.bits, rows.palette = picture.palette;

  Work work;
  const std::string pagePs = work.File("page.ps"), blankPs = work.File("blank.ps"), out = work.File("out.pxl");
  WritePostScript(picture, pagePs);
  std::ofstream(blankPs) << "%!PS\n<< /PageSize [595 842] >> setpagedevice\nshowpage\n";
  bool withGs = GhostscriptCpu(blankPs, out) >= 0;  // also the warm-up of its files

  // Counts the job's bytes and keeps none of them.
  DWORD64 bytes = 0;
  const vlmprint::JobOutput discard = [&](const BYTE*, size_t count, std::string*) {
    bytes += count;
    return true;
  };
  auto driver = [&](const vlmprint::JobFile& job) {
    vlmprint::JobResult result;
    bytes = 0;
    const double t0 = SelfCpu();
    if (!vlmprint::PrintJob(options, job, &result, &error, discard)) return -1.0;
    return SelfCpu() - t0;
  };
  if (driver(image) < 0 || driver(empty) < 0) return state.SkipWithError(error.c_str());  // warm-up

  // Each iteration's image share of each side; the medians are quoted.
  std::vector<double> driverShare, gsShare, gsPage;
  DWORD64 imageBytes = 0;
  bool reverse = false;
  for (auto _ : state) {
    double d[2] = {}, g[2] = {};
    auto runDriver = [&] {
      d[0] = driver(image), imageBytes = bytes;
      d[1] = driver(empty);
    };
    auto runGs = [&] {
      if (withGs) g[0] = GhostscriptCpu(pagePs, out), g[1] = GhostscriptCpu(blankPs, out);
    };
    if (!reverse) runDriver(), runGs();
    else runGs(), runDriver();
    reverse = !reverse;
    if (d[0] < 0 || d[1] < 0) return state.SkipWithError(error.c_str());
    if (g[0] < 0 || g[1] < 0) withGs = false;
    driverShare.push_back(d[0] - d[1]), gsShare.push_back(g[0] - g[1]), gsPage.push_back(g[0]);
  }
  const double dots = double(kDestWidth) * kDestHeight;
  const double driverMs = 1000 * Median(driverShare);
  state.counters["driver_ms"] = driverMs;
  state.counters["driver_ns_per_dot"] = driverMs * 1e6 / dots;
  state.counters["job_bytes"] = double(imageBytes);
  if (!withGs) return;
  const double gsMs = 1000 * Median(gsShare), gsPageMs = 1000 * Median(gsPage);
  state.counters["gs_ms"] = gsMs;
  state.counters["gs_page_ms"] = gsPageMs;
  state.counters["gs_ns_per_dot"] = gsMs * 1e6 / dots;
  state.counters["ratio_to_gs"] = gsMs > 0 ? driverMs / gsMs : 0;
  state.counters["ratio_to_gs_page"] = gsPageMs > 0 ? driverMs / gsPageMs : 0;
}

const char* const kStretch = "stretch photo 300 300 4500 6300 coloroncolor";

void GreyPhoto(benchmark::State& state) { ImagePage(state, Photo(1, 4), kStretch); }
void ColourPhoto(benchmark::State& state) { ImagePage(state, Photo(3, 2), kStretch); }
void Text1bit(benchmark::State& state) { ImagePage(state, Text(), kStretch); }

}  // namespace

BENCHMARK(GreyPhoto)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ColourPhoto)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(Text1bit)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();

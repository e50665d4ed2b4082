// An image page as a whole job, against Ghostscript's pxlmono device printing
// the same pixels: both sides are whole processes, started alike and timed
// alike, in one run.
//
// The driver's side is vlmprint printing a one-page grey job from a PNG file
// (reading and decoding it, the application's StretchDIBits, the image hook,
// the grey conversion of colour rows, the row copy, the block choice and
// every byte onto the spooler's file). Ghostscript's side is
// `gs -sDEVICE=pxlmono -r600` on a PostScript file drawing the same pixels
// into the same place of an A4 page. Each side also prints the same page
// without the image, and the image's share is the page less that empty page.
// A process's figure is its processor time (user + system, wait4's
// accounting of the child).
//
// Each round runs both sides, each its image page then its empty page, the
// driver first in one round and Ghostscript first in the next (A B B A ...),
// so a change in the machine's load falls on both alike.
//
// Pages (all drawn onto 300,300 - 4500,6300 at 600 dpi, 4200 x 6000 dots):
//   GreyPhoto:   1200 x 1600 grey photo (8 bits, noise +-4), stretched;
//   ColourPhoto: 1200 x 1600 colour photo (24 bits, noise +-2), stretched,
//                printed grey (the driver's grey conversion);
//   ColourPhotoA4: a colour photo over the page at 300 dpi, 2480 x 3508
//                (24 bits, noise +-3, finer texture), stretched, printed grey;
//   Text1bit:    4200 x 6000 one-bit lines of glyphs, one source pixel per dot.
//
// Counters, medians over the rounds (milliseconds): driver_job_ms and
// gs_job_ms (the image page's whole process), driver_empty_ms and
// gs_empty_ms (the empty page's), driver_image_ms and gs_image_ms (the page
// less the empty page). job_ratio is driver_job_ms / gs_job_ms, the median
// of the rounds' ratios, with job_ratio_min and job_ratio_max the spread over
// the rounds; image_ratio the same of the image's shares, from the rounds
// where both shares came out positive (conclusive_rounds of them). A ratio
// from a share of zero or less means nothing: when the median share of
// either side is not positive, or fewer than half the rounds are conclusive,
// no image_ratio is given and the label says the measure is inconclusive.
// The label repeats the ratios with their spread.
//
// The rounds are the benchmark's iterations: 10, or VLM_BENCH_ROUNDS. With
// VLM_BENCH_PAGES set, each page's files (the PNG file and the job, the
// PostScript file, the empty pages, the system root vlmprint prints under)
// are kept in a folder of that name. vlmprint prints under a system root of
// the page's own, made before the first print, whatever VLM_SYSROOT this
// program was given.
#include <benchmark/benchmark.h>
#include <png.h>
#include <vlmplat/windows.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr LONG kDestWidth = 4200, kDestHeight = 6000;

// The page's pixels, top-down, rows `stride` bytes apart.
struct Picture {
  ULONG format;
  LONG width, height, stride;
  std::vector<BYTE> bits;  // 24 bits: blue, green, red
  std::vector<ULONG> palette;
};

LONG StrideOf(LONG width, int bits) { return LONG(((long long)width * bits + 31) / 32 * 4); }

// The photo of the stream comparison's photo.py: smooth shapes, texture and
// a little noise from a fixed seed; `scale` shrinks the shapes.
Picture Photo(int channels, int amplitude, LONG width = 1200, LONG height = 1600, double scale = 1) {
  Picture p{channels == 1 ? ULONG(BMF_8BPP) : ULONG(BMF_24BPP), width, height, StrideOf(width, 8 * channels), {}, {}};
  p.bits.assign(size_t(p.stride) * height, 0);
  unsigned state = 12345;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x) {
      const double base = 128 + 70 * std::sin(x / 97.0 / scale) * std::cos(y / 131.0 / scale) +
                          30 * std::sin((x + 2 * y) / 23.0 / scale) +
                          20 * std::cos(std::hypot(x - width / 3.0, y - height / 2.0) / 17.0 / scale);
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

// The picture as the PNG file the driver's job reads: grey (8 bits), colour
// (8 bits a sample) or two-colour (one bit, 0 black).
bool WritePng(const Picture& p, const std::string& path) {
  if (p.format == BMF_1BPP) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(f);
      return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (LONG y = 0; y < p.height; ++y) png_write_row(png, &p.bits[size_t(y) * p.stride]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(p.width), image.height = png_uint_32(p.height);
  image.format = p.format == BMF_8BPP ? PNG_FORMAT_GRAY : PNG_FORMAT_BGR;
  return png_image_write_to_file(&image, path.c_str(), 0, p.bits.data(), p.stride, nullptr) != 0;
}

double Seconds(const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); }

// The median, and the spread as the least and the greatest.
struct Spread {
  double median = 0, least = 0, most = 0;
};
Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  s.least = v.front(), s.most = v.back();
  return s;
}

// A whole process's processor time in seconds, from wait4; negative when it
// could not run or failed. `env` ("NAME=value") is set in the process's
// environment, in place of any value of that name this program has.
double ProcessCpu(const std::vector<std::string>& args, const std::string& env = {}) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string name = env.substr(0, env.find('=') + 1);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e)
    if (name.empty() || std::strncmp(*e, name.c_str(), name.size()) != 0) envp.push_back(*e);
  if (!env.empty()) envp.push_back(const_cast<char*>(env.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return -1;
  int status = 0;
  rusage r{};
  if (wait4(pid, &status, 0, &r) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Seconds(r.ru_utime) + Seconds(r.ru_stime);
}

// The files of one page: in a temporary folder, or kept in the folder
// VLM_BENCH_PAGES names (a folder a page), to be timed again by other means.
class Work {
 public:
  explicit Work(const std::string& page) {
    if (const char* keep = std::getenv("VLM_BENCH_PAGES")) {
      std::error_code ec;
      std::filesystem::create_directories(std::string(keep) + "/" + page, ec);
      if (!ec) path_ = std::string(keep) + "/" + page, keep_ = true;
      return;
    }
    std::string templ = (std::filesystem::temp_directory_path() / "vlm-bench-imagepath-XXXXXX").string();
    if (mkdtemp(templ.data())) path_ = templ;
  }
  ~Work() {
    std::error_code ec;
    if (!path_.empty() && !keep_) std::filesystem::remove_all(path_, ec);
  }
  bool Ready() const { return !path_.empty(); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool keep_ = false;
};

// vlmprint beside this program.
std::string Vlmprint() {
  std::error_code ec;
  return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "vlmprint").string();
}

int Rounds() {
  const char* text = std::getenv("VLM_BENCH_ROUNDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 10;
}

std::string Figure(const Spread& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", s.median, s.least, s.most);
  return text;
}

void ImagePage(benchmark::State& state, const char* page, const Picture& picture) {
  Work work(page);
  if (!work.Ready()) return state.SkipWithError("no working folder");
  const std::string png = work.File("photo.png"), imageJob = work.File("image.job"), emptyJob = work.File("empty.job");
  const std::string pagePs = work.File("page.ps"), blankPs = work.File("blank.ps");
  const std::string prn = work.File("out.prn"), pxl = work.File("out.pxl");
  if (!WritePng(picture, png)) return state.SkipWithError("cannot write the PNG file");
  const std::string head = "document Image page\nset nColorMode 1\n";
  std::ofstream(imageJob) << head << "image photo photo.png\npage\nstretch photo 300 300 4500 6300 coloroncolor\n";
  std::ofstream(emptyJob) << head << "page\n";
  WritePostScript(picture, pagePs);
  std::ofstream(blankPs) << "%!PS\n<< /PageSize [595 842] >> setpagedevice\nshowpage\n";

  std::error_code made;
  std::filesystem::create_directories(work.File("root"), made);
  if (made) return state.SkipWithError("cannot make the system root");
  const std::string root = "VLM_SYSROOT=" + work.File("root");
  auto driver = [&](const std::string& job) {
    return ProcessCpu({Vlmprint(), "-d", VLM_BENCH_DRIVER_DIR, "-o", prn, job}, root);
  };
  auto gs = [&](const std::string& ps) { return ProcessCpu({"gs", "-q", "-sDEVICE=pxlmono", "-r600", "-o", pxl, ps}); };
  // Warm-up: the printer is installed under the root, and the files are read once.
  if (driver(imageJob) < 0 || driver(emptyJob) < 0) return state.SkipWithError("vlmprint failed");
  const bool withGs = gs(blankPs) >= 0 && gs(pagePs) >= 0;

  std::vector<double> driverJob, driverEmpty, gsJob, gsEmpty, driverShare, gsShare, jobRatio, imageRatio;
  bool reverse = false;
  for (auto _ : state) {
    double d[2] = {}, g[2] = {};
    auto runDriver = [&] { d[0] = driver(imageJob), d[1] = driver(emptyJob); };
    auto runGs = [&] {
      if (withGs) g[0] = gs(pagePs), g[1] = gs(blankPs);
    };
    if (!reverse) runDriver(), runGs();
    else runGs(), runDriver();
    reverse = !reverse;
    if (d[0] < 0 || d[1] < 0) return state.SkipWithError("vlmprint failed");
    if (withGs && (g[0] < 0 || g[1] < 0)) return state.SkipWithError("gs failed");
    driverJob.push_back(d[0]), driverEmpty.push_back(d[1]), driverShare.push_back(d[0] - d[1]);
    if (!withGs) continue;
    gsJob.push_back(g[0]), gsEmpty.push_back(g[1]), gsShare.push_back(g[0] - g[1]);
    if (g[0] > 0) jobRatio.push_back(d[0] / g[0]);
    if (d[0] - d[1] > 0 && g[0] - g[1] > 0) imageRatio.push_back((d[0] - d[1]) / (g[0] - g[1]));
  }
  const size_t rounds = driverJob.size();
  state.counters["driver_job_ms"] = 1000 * SpreadOf(driverJob).median;
  state.counters["driver_empty_ms"] = 1000 * SpreadOf(driverEmpty).median;
  const double driverImage = SpreadOf(driverShare).median;
  state.counters["driver_image_ms"] = 1000 * driverImage;
  if (!withGs) return state.SetLabel("no gs: the driver's figures alone");
  state.counters["gs_job_ms"] = 1000 * SpreadOf(gsJob).median;
  state.counters["gs_empty_ms"] = 1000 * SpreadOf(gsEmpty).median;
  const double gsImage = SpreadOf(gsShare).median;
  state.counters["gs_image_ms"] = 1000 * gsImage;
  const Spread job = SpreadOf(jobRatio);
  state.counters["job_ratio"] = job.median;
  state.counters["job_ratio_min"] = job.least;
  state.counters["job_ratio_max"] = job.most;
  state.counters["conclusive_rounds"] = double(imageRatio.size());
  std::string label = "job " + Figure(job) + " over " + std::to_string(rounds) + " rounds; image path ";
  if (driverImage <= 0 || gsImage <= 0 || imageRatio.size() * 2 < rounds) {
    label += "inconclusive (a share of zero or less: " + std::to_string(rounds - imageRatio.size()) + " of " +
             std::to_string(rounds) + " rounds)";
  } else {
    const Spread image = SpreadOf(imageRatio);
    state.counters["image_ratio"] = image.median;
    state.counters["image_ratio_min"] = image.least;
    state.counters["image_ratio_max"] = image.most;
    label += Figure(image);
  }
  state.SetLabel(label);
}

void GreyPhoto(benchmark::State& state) { ImagePage(state, "grey", Photo(1, 4)); }
void ColourPhoto(benchmark::State& state) { ImagePage(state, "colour", Photo(3, 2)); }
void ColourPhotoA4(benchmark::State& state) { ImagePage(state, "colourA4", Photo(3, 3, 2480, 3508, 0.6)); }
void Text1bit(benchmark::State& state) { ImagePage(state, "1bit", Text()); }

}  // namespace

BENCHMARK(GreyPhoto)->Unit(benchmark::kMillisecond)->Iterations(Rounds());
BENCHMARK(ColourPhoto)->Unit(benchmark::kMillisecond)->Iterations(Rounds());
BENCHMARK(ColourPhotoA4)->Unit(benchmark::kMillisecond)->Iterations(Rounds());
BENCHMARK(Text1bit)->Unit(benchmark::kMillisecond)->Iterations(Rounds());

BENCHMARK_MAIN();

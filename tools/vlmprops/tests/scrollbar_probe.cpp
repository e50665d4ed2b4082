// Finds the scroll bars in a window picture (a PNG that vlmprops wrote): the
// tracks of the classic bars, 17 pixels across in the scroll bar grey, and
// whether the arrows beside them are drawn live (black) or idle (grey).
// One line for each piece of track:
//   v|h X Y LENGTH live|idle
// (a thumb in the middle of a track parts it in two). Exit status 2 when
// the picture cannot be read.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kBar = 17;
constexpr int kMinTrack = 4;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  bool Is(int x, int y, int r, int g, int b) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return p[0] == r && p[1] == g && p[2] == b;
  }
  bool Track(int x, int y) const { return Is(x, y, 192, 192, 192); }
};

bool Load(const char* path, Picture* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return false;
  image.format = PNG_FORMAT_RGB;
  if (image.width == 0 || image.height == 0 || image.width > 20000 || image.height > 20000) {
    png_image_free(&image);
    return false;
  }
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

// The arrow box of kBar x kBar at (x, y): "live" with a black glyph, "idle"
// with a grey one, "" when none is there.
const char* Arrow(const Picture& p, int x, int y) {
  bool grey = false;
  for (int j = y; j < y + kBar; ++j)
    for (int i = x; i < x + kBar; ++i) {
      if (p.Is(i, j, 0, 0, 0)) return "live";
      grey |= p.Is(i, j, 128, 128, 128);
    }
  return grey ? "idle" : "";
}

// Vertical tracks: runs of track grey kBar columns wide whose neighbours
// left and right are not; `vertical` false looks at the picture turned.
void Find(const Picture& p, bool vertical) {
  const int across = vertical ? p.width : p.height, along = vertical ? p.height : p.width;
  auto track = [&](int a, int l) { return vertical ? p.Track(a, l) : p.Track(l, a); };
  for (int a = 0; a + kBar <= across; ++a) {
    for (int l = 0; l < along;) {
      if (!track(a, l) || track(a - 1, l)) {
        ++l;
        continue;
      }
      int end = l;
      while (end < along && track(a, end) && !track(a - 1, end)) ++end;
      bool whole = end - l >= kMinTrack && !track(a + kBar, (l + end) / 2);
      for (int k = 1; whole && k < kBar; ++k) whole = track(a + k, (l + end) / 2) && track(a + k, l) && track(a + k, end - 1);
      if (whole) {
        const char* before = vertical ? Arrow(p, a, l - kBar) : Arrow(p, l - kBar, a);
        const char* after = vertical ? Arrow(p, a, end) : Arrow(p, end, a);
        const bool live = !std::strcmp(before, "live") || !std::strcmp(after, "live");
        const bool idle = !std::strcmp(before, "idle") || !std::strcmp(after, "idle");
        if (live || idle)
          std::printf("%c %d %d %d %s\n", vertical ? 'v' : 'h', vertical ? a : l, vertical ? l : a, end - l, live ? "live" : "idle");
      }
      l = end;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vlmprops_barprobe PICTURE.png\n", stderr);
    return 2;
  }
  Picture p;
  if (!Load(argv[1], &p)) {
    std::fprintf(stderr, "vlmprops_barprobe: cannot read %s\n", argv[1]);
    return 2;
  }
  Find(p, true);
  Find(p, false);
  return 0;
}

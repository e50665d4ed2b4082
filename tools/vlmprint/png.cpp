// PNG images of job files, read with libpng into the bitmap formats an
// application hands GDI: 1 bit per pixel (two-colour images), 8 bits with a
// palette (grey and palette images), 24 bits (colour) and 32 bits (colour
// with alpha, composited onto white; the fourth byte is unused).
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <new>

#include "file_io.h"
#include "jobfile.h"

namespace vlmprint {
namespace {

// The IHDR chunk comes first in every PNG file (after the 8-byte signature,
// its length and type); only its bit depth and colour type are read here,
// libpng checks the rest.
constexpr size_t kIhdrBitDepth = 24;
constexpr size_t kIhdrColorType = 25;
constexpr size_t kIhdrEnd = 33;
constexpr LONG kMaxSide = 30000;
constexpr unsigned long long kMaxPixels = 64ull << 20;
constexpr size_t kMaxPngFile = size_t(64) << 20;

LONG Stride(LONG width, int bits) { return static_cast<LONG>(((static_cast<long long>(width) * bits + 31) / 32) * 4); }

const png_color kWhite = {255, 255, 255};

// The bitmap format a PNG image becomes: grey and palette images 8 bits per
// pixel, two-colour ones of one bit per sample 1; colour 24, with alpha 32.
ULONG BitmapFormat(int colorType, int bitDepth, size_t paletteEntries) {
  if (colorType == PNG_COLOR_TYPE_PALETTE || !(colorType & PNG_COLOR_MASK_COLOR))
    return bitDepth == 1 && (colorType != PNG_COLOR_TYPE_PALETTE || paletteEntries <= 2) ? BMF_1BPP : BMF_8BPP;
  return colorType & PNG_COLOR_MASK_ALPHA ? BMF_32BPP : BMF_24BPP;
}

int BitsOf(ULONG format) { return format == BMF_1BPP ? 1 : format == BMF_8BPP ? 8 : format == BMF_24BPP ? 24 : 32; }

// libpng, and zlib beneath it, tell an allocation that failed only in words
// ("Out of memory", "IDAT: insufficient memory", "Memory allocation failed
// while processing sCAL"); its refusals of sizes it will not take ("memory
// image too large", "Row has too many bytes to allocate in memory") are the
// file's fault and say none of these.
bool OutOfMemory(const char* message) {
  for (const char* words : {"out of memory", "insufficient memory", "memory allocation failed"})
    if (strcasestr(message, words)) return true;
  return false;
}

// What libpng said, as the failure of the file or of the machine.
std::string PngFailure(const char* what, const char* message, bool* shortage) {
  const bool memory = OutOfMemory(message);
  if (shortage) *shortage = memory;
  return (memory ? std::string("not enough memory to decode the PNG file (") : std::string(what) + " (") + message +
         ")";
}

// Reads the header of a PNG file into `image` (freed by the caller when this
// succeeds) and checks its size against the limits.
bool BeginRead(const std::vector<BYTE>& bytes, png_image* image, int* colorType, int* bitDepth, std::string* error,
               bool* shortage) {
  if (bytes.size() < kIhdrEnd || png_sig_cmp(bytes.data(), 0, 8) != 0 || std::memcmp(&bytes[12], "IHDR", 4) != 0) {
    *error = "not a PNG file";
    return false;
  }
  *bitDepth = bytes[kIhdrBitDepth];
  *colorType = bytes[kIhdrColorType];
  std::memset(image, 0, sizeof *image);
  image->version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(image, bytes.data(), bytes.size())) {
    *error = PngFailure("not a readable PNG file", image->message, shortage);
    return false;
  }
  if (image->width == 0 || image->height == 0 || image->width > kMaxSide || image->height > kMaxSide ||
      static_cast<unsigned long long>(image->width) * image->height > kMaxPixels) {
    png_image_free(image);
    *error = "the image is larger than 30000 pixels a side or 64 megapixels";
    return false;
  }
  return true;
}

// Two-colour images of one bit per sample are read as libpng stores their
// rows, already packed as a 1-bit bitmap is (the leftmost pixel in the high
// bit), rather than widened to a byte a pixel and packed back. This holds
// where libpng's simplified reader would give the same pixels and palette:
// no transparent colour (it composites that onto white), and for a palette
// no gamma or colour profile (it converts those colours to sRGB).
struct MemoryInput {
  const BYTE* data;
  size_t size;
  size_t at;
};

// The texts of a failure, as the simplified reader keeps them (its message
// field), so that both readers tell a file's faults in the same words.
struct PngMessage {
  char text[64];
};

void ReadFromMemory(png_structp png, png_bytep to, size_t count) {
  auto* in = static_cast<MemoryInput*>(png_get_io_ptr(png));
  if (count > in->size - in->at) png_error(png, "read beyond end of data");
  std::memcpy(to, in->data + in->at, count);
  in->at += count;
}

void KeepErrorAndLeave(png_structp png, png_const_charp message) {
  auto* kept = static_cast<PngMessage*>(png_get_error_ptr(png));
  std::strncpy(kept->text, message, sizeof kept->text - 1);
  kept->text[sizeof kept->text - 1] = 0;
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

enum class OneBitRead { kDone, kNotPlain, kFailed };

// Reads the rows of a one-bit image into `rows` (its `height` row pointers,
// each row at least (width + 7) / 8 bytes) and its palette (two entries, for
// a palette image) into `palette`. kNotPlain when the image is not one the
// rows can be taken as they are. No C++ object lives here: libpng leaves a
// failure by longjmp.
OneBitRead ReadOneBitRows(const std::vector<BYTE>& bytes, png_bytepp rows, ULONG* palette, size_t* paletteEntries,
                          PngMessage* message) {
  MemoryInput in{bytes.data(), bytes.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, KeepErrorAndLeave, IgnoreWarning);
  if (!png) {
    std::strcpy(message->text, "Out of memory");
    return OneBitRead::kFailed;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::strcpy(message->text, "Out of memory");
    return OneBitRead::kFailed;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return OneBitRead::kFailed;
  }
  png_set_read_fn(png, &in, ReadFromMemory);
  png_read_info(png, info);
  const int colorType = png_get_color_type(png, info);
  const bool indexed = colorType == PNG_COLOR_TYPE_PALETTE;
  png_colorp entries = nullptr;
  int count = 0;
  if (png_get_bit_depth(png, info) != 1 || png_get_valid(png, info, PNG_INFO_tRNS) ||
      (indexed && (png_get_valid(png, info, PNG_INFO_gAMA) || png_get_valid(png, info, PNG_INFO_iCCP) ||
                   !png_get_PLTE(png, info, &entries, &count) || count > 2))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return OneBitRead::kNotPlain;
  }
  *paletteEntries = indexed ? size_t(count) : 2;
  for (int i = 0; i < count; ++i) palette[i] = entries[i].red | entries[i].green << 8 | entries[i].blue << 16;
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  png_read_image(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return OneBitRead::kDone;
}

// The rows of a one-bit image as libpng stores them; false with `*plain`
// cleared when the image is not one they can be taken from (the caller
// decodes it the long way), or with the failure in `*error`.
bool DecodeOneBitRows(const std::vector<BYTE>& bytes, int colorType, LONG width, LONG height, JobImage* out,
                      bool* plain, std::string* error, bool* shortage) {
  *plain = true;
  out->stride = Stride(width, 1);
  out->bits.assign(static_cast<size_t>(out->stride) * height, 0);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (LONG y = 0; y < height; ++y) rows[size_t(y)] = &out->bits[static_cast<size_t>(y) * out->stride];
  ULONG palette[2] = {};
  size_t entries = 0;
  PngMessage message{};
  const OneBitRead read = ReadOneBitRows(bytes, rows.data(), palette, &entries, &message);
  if (read != OneBitRead::kDone) {
    out->bits.clear();
    *plain = read != OneBitRead::kNotPlain;
    if (read == OneBitRead::kFailed) *error = PngFailure("the PNG file is damaged", message.text, shortage);
    return false;
  }
  // The bits past the width are the encoder's; a bitmap's are clear.
  if (width % 8)
    for (LONG y = 0; y < height; ++y) rows[size_t(y)][width / 8] &= static_cast<BYTE>(0xFF00 >> (width % 8));
  if (colorType == PNG_COLOR_TYPE_GRAY) out->palette = {0x000000, 0xFFFFFF};
  else out->palette.assign(palette, palette + entries);
  out->palette.resize(2, 0xFFFFFF);
  out->format = BMF_1BPP;
  return true;
}

// Decodes the rows of an image begun by BeginRead, which it frees.
bool DecodeRows(const std::vector<BYTE>& bytes, png_image& image, int colorType, int bitDepth, JobImage* out,
                std::string* error, bool* shortage) {
  const LONG width = static_cast<LONG>(image.width), height = static_cast<LONG>(image.height);

  out->width = width;
  out->height = height;
  out->palette.clear();
  if (BitmapFormat(colorType, bitDepth, image.colormap_entries) == BMF_1BPP) {
    bool plain = false;
    const bool done = DecodeOneBitRows(bytes, colorType, width, height, out, &plain, error, shortage);
    if (done || plain) {
      png_image_free(&image);
      return done;
    }
  }
  std::vector<BYTE> read;  // 8-bit samples before packing
  bool ok = false;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    image.format = PNG_FORMAT_RGB_COLORMAP;
    std::vector<BYTE> colormap(PNG_IMAGE_COLORMAP_SIZE(image));
    out->stride = Stride(width, 8);
    read.assign(static_cast<size_t>(out->stride) * height, 0);
    ok = png_image_finish_read(&image, &kWhite, read.data(), out->stride, colormap.data());
    if (ok) {
      for (png_uint_32 i = 0; i < image.colormap_entries; ++i)
        out->palette.push_back(colormap[3 * i] | colormap[3 * i + 1] << 8 | colormap[3 * i + 2] << 16);
      out->format = BMF_8BPP;
      out->bits.swap(read);
    }
  } else if (!(colorType & PNG_COLOR_MASK_COLOR)) {
    image.format = PNG_FORMAT_GRAY;
    out->stride = Stride(width, 8);
    read.assign(static_cast<size_t>(out->stride) * height, 0);
    ok = png_image_finish_read(&image, &kWhite, read.data(), out->stride, nullptr);
    if (ok) {
      out->format = BMF_8BPP;
      for (ULONG g = 0; g < 256; ++g) out->palette.push_back(g | g << 8 | g << 16);
      out->bits.swap(read);
    }
  } else {
    image.format = PNG_FORMAT_BGR;
    const LONG packed = Stride(width, 24);
    read.assign(static_cast<size_t>(packed) * height, 0);
    ok = png_image_finish_read(&image, &kWhite, read.data(), packed, nullptr);
    if (ok && (colorType & PNG_COLOR_MASK_ALPHA)) {
      out->format = BMF_32BPP;
      out->stride = Stride(width, 32);
      out->bits.assign(static_cast<size_t>(out->stride) * height, 0);
      for (LONG y = 0; y < height; ++y) {
        const BYTE* from = &read[static_cast<size_t>(y) * packed];
        BYTE* to = &out->bits[static_cast<size_t>(y) * out->stride];
        for (LONG x = 0; x < width; ++x) std::memcpy(to + 4 * x, from + 3 * x, 3);
      }
    } else if (ok) {
      out->format = BMF_24BPP;
      out->stride = packed;
      out->bits.swap(read);
    }
  }
  if (!ok) {
    *error = PngFailure("the PNG file is damaged", image.message, shortage);
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);

  // Two-colour images of one bit per sample become 1-bit bitmaps.
  if (BitmapFormat(colorType, bitDepth, out->palette.size()) == BMF_1BPP) {
    std::vector<BYTE> samples;
    samples.swap(out->bits);
    const LONG from = out->stride;
    out->stride = Stride(width, 1);
    out->bits.assign(static_cast<size_t>(out->stride) * height, 0);
    for (LONG y = 0; y < height; ++y) {
      for (LONG x = 0; x < width; ++x) {
        BYTE s = samples[static_cast<size_t>(y) * from + x];
        bool one = colorType == PNG_COLOR_TYPE_GRAY ? s >= 128 : s == 1;
        if (one) out->bits[static_cast<size_t>(y) * out->stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      }
    }
    if (colorType == PNG_COLOR_TYPE_GRAY) out->palette = {0x000000, 0xFFFFFF};
    out->palette.resize(2, 0xFFFFFF);
    out->format = BMF_1BPP;
  }
  return true;
}

}  // namespace

bool ReadPngHeader(const std::vector<BYTE>& bytes, JobImage* out, std::string* error, bool* shortage) {
  if (shortage) *shortage = false;
  png_image image;
  int colorType = 0, bitDepth = 0;
  if (!BeginRead(bytes, &image, &colorType, &bitDepth, error, shortage)) return false;
  out->width = static_cast<LONG>(image.width);
  out->height = static_cast<LONG>(image.height);
  out->format = BitmapFormat(colorType, bitDepth, image.colormap_entries);
  out->stride = Stride(out->width, BitsOf(out->format));
  png_image_free(&image);
  return true;
}

bool DecodePng(const std::vector<BYTE>& bytes, JobImage* out, std::string* error, bool* shortage) {
  if (shortage) *shortage = false;
  png_image image;
  int colorType = 0, bitDepth = 0;
  if (!BeginRead(bytes, &image, &colorType, &bitDepth, error, shortage)) return false;
  // From here on the image must be freed on every path.
  try {
    return DecodeRows(bytes, image, colorType, bitDepth, out, error, shortage);
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    out->bits.clear();
    out->palette.clear();
    if (shortage) *shortage = true;
    *error = "not enough memory to decode the PNG file";
    return false;
  }
}

bool DecodePngFile(const std::string& path, JobImage* out, std::string* error, bool* shortage) {
  std::vector<BYTE> bytes;
  int cause = 0;
  if (!toolio::ReadInputFile(path, kMaxPngFile, &bytes, error, &cause)) {
    if (shortage) *shortage = toolio::IsShortage(cause);
    return false;
  }
  return DecodePng(bytes, out, error, shortage);
}

bool LoadJobImages(JobFile* job, const std::string& folder, std::string* error, bool* shortage) {
  namespace fs = std::filesystem;
  if (shortage) *shortage = false;
  std::vector<std::string> identities;  // of each image's file
  // The bytes of each file are kept from this one reading for its decoding,
  // as long as all those kept stay within what a job may hold decoded; a file
  // past that is read again when drawn.
  unsigned long long kept = 0;
  for (JobImage& image : job->images) {
    std::string path = image.file;
    if (!path.empty() && path[0] != '/' && !folder.empty()) path = folder + "/" + path;
    std::vector<BYTE> bytes;
    std::string why;
    int cause = 0;
    if (!toolio::ReadInputFile(path, kMaxPngFile, &bytes, &why, &cause)) {
      *error = "line " + std::to_string(image.line) + ": image " + image.name + ": " + why;
      if (shortage) *shortage = toolio::IsShortage(cause);
      return false;
    }
    if (!ReadPngHeader(bytes, &image, &why, shortage)) {
      *error = "line " + std::to_string(image.line) + ": image " + image.name + ": " + why + ": " + image.file;
      return false;
    }
    image.path = path;
    std::error_code ec;
    identities.push_back(fs::weakly_canonical(path, ec).string());
    image.sameFileAs = -1;
    for (size_t i = 0; i + 1 < identities.size() && image.sameFileAs < 0; ++i)
      if (identities[i] == identities.back()) image.sameFileAs = int(i);
    image.encoded.clear();
    if (image.sameFileAs < 0 && kept + bytes.size() <= kMaxDecodedImageBytes) {
      kept += bytes.size();
      image.encoded.swap(bytes);
    }
  }
  // What the drawn images take decoded, each file once.
  std::vector<bool> drawn(job->images.size(), false);
  for (const JobStep& step : job->steps)
    for (const DrawCommand& c : step.drawing)
      if (c.image >= 0 && size_t(c.image) < drawn.size()) {
        const JobImage& image = job->images[size_t(c.image)];
        drawn[image.sameFileAs >= 0 ? size_t(image.sameFileAs) : size_t(c.image)] = true;
      }
  unsigned long long decoded = 0;
  for (size_t i = 0; i < drawn.size(); ++i)
    if (drawn[i]) decoded += static_cast<unsigned long long>(job->images[i].stride) * job->images[i].height;
    else std::vector<BYTE>().swap(job->images[i].encoded);  // never decoded
  if (decoded > kMaxDecodedImageBytes) {
    *error = "the images the job draws take " + std::to_string((decoded + (1 << 20) - 1) >> 20) +
             " MiB decoded, more than the " + std::to_string(kMaxDecodedImageBytes >> 20) + " MiB a job may hold";
    return false;
  }
  return true;
}

}  // namespace vlmprint

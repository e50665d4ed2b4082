// PNG images of job files, read with libpng into the bitmap formats an
// application hands GDI: 1 bit per pixel (two-colour images), 8 bits with a
// palette (grey and palette images), 24 bits (colour) and 32 bits (colour
// with alpha, composited onto white; the fourth byte is unused). Plain 8-bit
// grey and colour images, nearly every photo, are read by code of their own
// that gives the same pixels sooner (see ReadPlainImage).
#include <dlfcn.h>
#include <emmintrin.h>
#include <immintrin.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#if __has_include(<isa-l/igzip_lib.h>)
#include <isa-l/igzip_lib.h>
#define VLM_HAVE_ISAL 1
#endif

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <memory>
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
// A file of this size or more, drawn once, is read when drawn, a band at a
// time; its header is read from its first bytes.
constexpr size_t kStreamedFileBytes = size_t(4) << 20;
constexpr size_t kHeadBytes = size_t(64) << 10;

LONG Stride(LONG width, int bits) { return static_cast<LONG>(((static_cast<long long>(width) * bits + 31) / 32) * 4); }

const png_color kWhite = {255, 255, 255};

// A sample of `alpha` coverage over white, on the encoded values.
inline BYTE OntoWhite(BYTE sample, BYTE alpha) {
  return static_cast<BYTE>((sample * alpha + 255 * (255 - alpha) + 127) / 255);
}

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

// ---- plain 8-bit grey and colour images ------------------------------------
//
// Nearly all of a photo's decoding time goes to inflating its image data and
// undoing the row filters, which libpng and zlib do a byte at a time. Images
// of the plainest kind are read here instead, with a whole-buffer inflater
// and filters that work on a whole pixel at a time: 8 bits a sample, grey or
// colour without alpha, not interlaced, and before the image data no chunks
// but those that change nothing in what libpng's simplified reader gives
// (text, time, physical size, background, chromaticities, the sRGB chunk and
// the sRGB gamma). Every chunk walked must have its check value right, and
// the image data must be one zlib stream that holds exactly the rows and ends
// with the last IDAT chunk. Anything else, a fault of the file or memory that
// runs out on the way, leaves the image to libpng, which then reads or
// refuses it as it always has: this path only ever gives what libpng gives.

constexpr size_t kChunkHeader = 8;   // length and type
constexpr size_t kChunkTrailer = 4;  // check value
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr uint32_t kGammaOfSrgb = 45455;  // the gAMA value of the sRGB curve, 1/2.2 in 100,000ths

uint32_t BigEndian32(const BYTE* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

bool TypeIs(const BYTE* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Chunks before the image data that leave the simplified reader's pixels of
// an 8-bit grey or colour image as they are stored.
bool ChangesNoPixel(const BYTE* type, const BYTE* data, uint32_t length) {
  if (TypeIs(type, "gAMA")) return length == 4 && BigEndian32(data) == kGammaOfSrgb;
  for (const char* name : {"sRGB", "cHRM", "pHYs", "tIME", "tEXt", "zTXt", "iTXt", "bKGD"})
    if (TypeIs(type, name)) return true;
  return false;
}

// The image data of a plain image: its IDAT chunks, one after the other,
// in `pieces` (each chunk's offset in the file and its data's length) and the
// length of their data in all; false when the file is not plain, or a chunk
// walked is cut short or fails its check value.
struct Piece {
  size_t at;
  uint32_t length;
};
bool FindImageData(const std::vector<BYTE>& bytes, std::vector<Piece>* pieces, size_t* total) {
  const BYTE* const file = bytes.data();
  const size_t size = bytes.size();
  if (size < kIhdrEnd || bytes[kIhdrBitDepth] != 8 ||
      (bytes[kIhdrColorType] != PNG_COLOR_TYPE_GRAY && bytes[kIhdrColorType] != PNG_COLOR_TYPE_RGB))
    return false;
  if (bytes[26] != 0 || bytes[27] != 0 || bytes[28] != 0) return false;  // compression, filters, interlace
  size_t at = 8;  // past the signature
  bool first = true, inData = false;
  *total = 0;
  while (size - at >= kChunkHeader) {
    const uint32_t length = BigEndian32(file + at);
    const BYTE* type = file + at + 4;
    const BYTE* data = file + at + kChunkHeader;
    const bool image = TypeIs(type, "IDAT");
    if (inData && !image) break;  // libpng reads no further
    if (length > kMaxChunkLength || size - at - kChunkHeader < size_t(length) + kChunkTrailer) return false;
    if (libdeflate_crc32(0, type, 4 + size_t(length)) != BigEndian32(data + length)) return false;
    if (first) {
      if (!TypeIs(type, "IHDR") || length != 13) return false;
      first = false;
    } else if (image) {
      inData = true;
      pieces->push_back(Piece{at, length});
      *total += length;
    } else if (!ChangesNoPixel(type, data, length)) {
      return false;
    }
    at += kChunkHeader + length + kChunkTrailer;
  }
  return inData;
}

void PutBigEndian32(BYTE* p, uint32_t v) {
  p[0] = BYTE(v >> 24), p[1] = BYTE(v >> 16), p[2] = BYTE(v >> 8), p[3] = BYTE(v);
}

}  // namespace

// The IDAT chunks are joined so that the image data can be inflated where it
// lies. The file stays one that libpng reads, or refuses, as it did: its
// image data is the same stream, and only files whose chunks are all whole
// and right are joined.
void JoinImageData(std::vector<BYTE>* bytes) {
  std::vector<Piece> pieces;
  size_t total = 0;
  if (!FindImageData(*bytes, &pieces, &total) || pieces.size() < 2 || total > kMaxChunkLength) return;
  BYTE* const file = bytes->data();
  const size_t first = pieces.front().at;
  size_t to = first + kChunkHeader;
  for (const Piece& piece : pieces) {
    std::memmove(file + to, file + piece.at + kChunkHeader, piece.length);
    to += piece.length;
  }
  PutBigEndian32(file + first, uint32_t(total));
  PutBigEndian32(file + to, libdeflate_crc32(0, file + first + 4, 4 + total));
  to += kChunkTrailer;
  const size_t rest = pieces.back().at + kChunkHeader + pieces.back().length + kChunkTrailer;
  std::memmove(file + to, file + rest, bytes->size() - rest);
  bytes->resize(to + bytes->size() - rest);
}

namespace {

// Undoing the filters: a row's filtered bytes `from` become its samples in
// `to`, from the samples of the row above in `prior` (zeros above the first
// row). Colour rows are undone a pixel at a time in 16-bit lanes, the file's
// red-first pixels turned blue-first on the way: each channel is a chain of
// its own bytes, which the lanes take side by side, so the order of the
// channels within a pixel does not matter to the filters.
//
// A pixel is read and written as four bytes, the fourth lane going along
// unused: `from` and `prior` have a byte to spare past each row, and the
// fourth byte written lies where the next pixel, or the next row, is
// written after it, or in the room ReadPlainImage leaves past the rows.
inline __m128i LoadPixel(const BYTE* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}
inline int32_t Packed(__m128i v) { return _mm_cvtsi128_si32(_mm_packus_epi16(v, v)); }
inline __m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The predictor of the Paeth filter: of left (a), above (b) and above left
// (c), the one nearest a + b - c, ties to a, then b.
inline __m128i Paeth(__m128i a, __m128i b, __m128i c) {
  const __m128i toB = _mm_sub_epi16(b, c), toA = _mm_sub_epi16(a, c);
  const __m128i pa = Abs16(toB), pb = Abs16(toA), pc = Abs16(_mm_add_epi16(toA, toB));
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i useC = _mm_cmpgt_epi16(pb, pc);
  const __m128i bOrC = _mm_or_si128(_mm_and_si128(useC, c), _mm_andnot_si128(useC, b));
  return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
}

template <int Filter>
void UnfilterColour(const BYTE* from, BYTE* to, const BYTE* prior, size_t pixels) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  for (size_t i = 0; i < pixels; ++i) {
    const __m128i x = _mm_shufflelo_epi16(LoadPixel(from + 3 * i), _MM_SHUFFLE(3, 0, 1, 2));
    const __m128i b = LoadPixel(prior + 3 * i);
    __m128i predicted;
    if constexpr (Filter == 0) predicted = _mm_setzero_si128();
    else if constexpr (Filter == 1) predicted = a;
    else if constexpr (Filter == 2) predicted = b;
    else if constexpr (Filter == 3) predicted = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
    else predicted = Paeth(a, b, c);
    a = _mm_and_si128(_mm_add_epi16(x, predicted), low);
    c = b;
    const int32_t bytes = Packed(a);
    std::memcpy(to + 3 * i, &bytes, 4);
  }
}

// Two colour rows that both use the Paeth filter, undone side by side: each
// step takes pixel i of the first row in the low lanes and pixel i - 1 of the
// second in the high lanes, whose pixels above are those the step before has
// just made. The two chains then run at once. The first row's filtered bytes
// are a copy of their own (`from0`, with a byte to spare): the second row's
// samples may be written over where they lay.
inline __m128i RedFirst(__m128i v) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
}
void UnfilterPaethPair(const BYTE* from0, const BYTE* from1, BYTE* to0, BYTE* to1, const BYTE* prior,
                       size_t pixels) {
  const __m128i low = _mm_set1_epi16(0xFF), zero = _mm_setzero_si128();
  __m128i a = zero, b = zero;  // left and above: [first row | second row]
  // Step i makes the first row's pixel i and the second row's pixel i - 1;
  // its result is the bytes of both, four each. The loads stay within the
  // rows and the bytes to spare around them.
  auto step = [&](size_t i) __attribute__((always_inline)) {
    const __m128i c = b;
    b = _mm_unpacklo_epi64(LoadPixel(prior + 3 * i), a);
    const __m128i x = RedFirst(_mm_unpacklo_epi64(LoadPixel(from0 + 3 * i), LoadPixel(from1 + 3 * i - 3)));
    a = _mm_and_si128(_mm_add_epi16(x, Paeth(a, b, c)), low);
    return _mm_packus_epi16(a, a);
  };
  auto first = [](__m128i packed) { return _mm_cvtsi128_si32(packed); };
  auto second = [](__m128i packed) { return _mm_cvtsi128_si32(_mm_srli_si128(packed, 4)); };
  // Step 0 makes the first row's first pixel alone: the second row's left
  // of its first pixel is zero.
  int32_t bytes = first(step(0));
  a = _mm_unpacklo_epi64(a, zero);
  size_t i = 1;
  if (pixels > 1) {
    std::memcpy(to0, &bytes, 4);
    for (; i + 1 < pixels; ++i) {
      const __m128i packed = step(i);
      bytes = first(packed);
      std::memcpy(to0 + 3 * i, &bytes, 4);
      bytes = second(packed);
      std::memcpy(to1 + 3 * i - 3, &bytes, 4);
    }
    // The first row's last pixel comes after the second row's first: its
    // fourth byte would fall on that pixel.
    const __m128i packed = step(i);
    bytes = first(packed);
    std::memcpy(to0 + 3 * i, &bytes, 3);
    bytes = second(packed);
    std::memcpy(to1 + 3 * i - 3, &bytes, 4);
    ++i;
  } else {
    std::memcpy(to0, &bytes, 3);
  }
  // The last step makes the second row's last pixel alone.
  bytes = second(step(i));
  std::memcpy(to1 + 3 * i - 3, &bytes, 4);
}

// Four colour rows that all use the Paeth filter, undone as two pairs side
// by side: step s makes pixel s of the first row, s - 1 of the second, s - 2
// of the third and s - 3 of the fourth. The second pair's pixels above are
// those the first pair's second row made the step before, so the two pairs'
// chains run at once. The first three rows' filtered bytes are copies of
// their own (each with a byte to spare): the rows below them may write over
// where they lay.
void UnfilterPaethQuad(const BYTE* const from[4], BYTE* const to[4], const BYTE* prior, size_t pixels) {
  const __m128i low = _mm_set1_epi16(0xFF), zero = _mm_setzero_si128();
  // Left and above of each pair's two rows: [first | second], [third | fourth].
  __m128i aA = zero, bA = zero, aB = zero, bB = zero;
  auto step = [&](__m128i xA, __m128i xB, __m128i above) __attribute__((always_inline)) {
    const __m128i cA = bA, cB = bB;
    bB = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(aA), _mm_castsi128_pd(aB), 1));
    bA = _mm_unpacklo_epi64(above, aA);
    aA = _mm_and_si128(_mm_add_epi16(RedFirst(xA), Paeth(aA, bA, cA)), low);
    aB = _mm_and_si128(_mm_add_epi16(RedFirst(xB), Paeth(aB, bB, cB)), low);
  };
  auto lane = [&](int k) {
    const __m128i packed = k < 2 ? _mm_packus_epi16(aA, aA) : _mm_packus_epi16(aB, aB);
    return _mm_cvtsi128_si32(k % 2 ? _mm_srli_si128(packed, 4) : packed);
  };
  // The first and last steps, where a row has not begun or has ended: only
  // pixels within the rows are read and written, three bytes each, and the
  // rows not begun keep zeros (their left and above left at their first
  // pixel).
  auto edgeStep = [&](size_t s) {
    auto pixel = [&](size_t k) { return s >= k && s - k < pixels ? LoadPixel(from[k] + 3 * (s - k)) : zero; };
    step(_mm_unpacklo_epi64(pixel(0), pixel(1)), _mm_unpacklo_epi64(pixel(2), pixel(3)),
         s < pixels ? LoadPixel(prior + 3 * s) : zero);
    if (s < 1) aA = _mm_unpacklo_epi64(aA, zero);
    if (s < 2) aB = zero;
    else if (s < 3) aB = _mm_unpacklo_epi64(aB, zero);
    for (size_t k = 0; k < 4; ++k)
      if (s >= k && s - k < pixels) {
        const int32_t bytes = lane(int(k));
        std::memcpy(to[k] + 3 * (s - k), &bytes, 3);
      }
  };
  size_t s = 0;
  for (; s < 3; ++s) edgeStep(s);
  // Every row within its pixels, none at its last: a pixel's fourth byte
  // falls on the next pixel of its own row, made later.
  for (; s + 1 < pixels; ++s) {
    step(_mm_unpacklo_epi64(LoadPixel(from[0] + 3 * s), LoadPixel(from[1] + 3 * s - 3)),
         _mm_unpacklo_epi64(LoadPixel(from[2] + 3 * s - 6), LoadPixel(from[3] + 3 * s - 9)),
         LoadPixel(prior + 3 * s));
    for (int k = 0; k < 4; ++k) {
      const int32_t bytes = lane(k);
      std::memcpy(to[k] + 3 * (s - size_t(k)), &bytes, 4);
    }
  }
  for (; s < pixels + 3; ++s) edgeStep(s);
}

// Eight colour rows that all use the Paeth filter, undone side by side with
// the 256-bit instructions where the processor has them: step s makes pixel
// s - k of row k, whose pixels left and above left are the ones the step
// before made for rows k and k - 1. A step's eight pixels, four 16-bit lanes
// each, are two registers: rows [0 1 | 4 5] and [2 3 | 6 7] (128-bit halves).
//
// The pixels go in and out eight steps at a time: each row's eight pixels
// of those steps are read as one piece, the pieces turned about (8 x 8
// pixels) into the steps' pixels, and the results turned back into the
// rows' pieces. Only the rows' own pixels are read and written: the first
// and last pieces of a row, which reach past its ends, pass through a copy
// of their own.
#define VLM_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

VLM_AVX2_INLINE __m256i Paeth8(__m256i a, __m256i b, __m256i c) {
  const __m256i toB = _mm256_sub_epi16(b, c), toA = _mm256_sub_epi16(a, c);
  const __m256i pa = _mm256_abs_epi16(toB), pb = _mm256_abs_epi16(toA);
  const __m256i pc = _mm256_abs_epi16(_mm256_add_epi16(toA, toB));
  const __m256i notA = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
  const __m256i bOrC = _mm256_blendv_epi8(b, c, _mm256_cmpgt_epi16(pb, pc));
  return _mm256_blendv_epi8(a, bOrC, notA);
}

// out[j]'s 32-bit lane k is in[k]'s lane j.
VLM_AVX2_INLINE void TurnAbout(const __m256i in[8], __m256i out[8]) {
  const __m256i t0 = _mm256_unpacklo_epi32(in[0], in[1]), t1 = _mm256_unpackhi_epi32(in[0], in[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(in[2], in[3]), t3 = _mm256_unpackhi_epi32(in[2], in[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(in[4], in[5]), t5 = _mm256_unpackhi_epi32(in[4], in[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(in[6], in[7]), t7 = _mm256_unpackhi_epi32(in[6], in[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  out[0] = _mm256_permute2x128_si256(u0, u4, 0x20), out[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  out[2] = _mm256_permute2x128_si256(u2, u6, 0x20), out[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  out[4] = _mm256_permute2x128_si256(u0, u4, 0x31), out[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  out[6] = _mm256_permute2x128_si256(u2, u6, 0x31), out[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// The eight red-first pixels of 24 bytes at `p` as 32-bit lanes, blue first,
// the fourth byte zero.
VLM_AVX2_INLINE __m256i PieceIn(const BYTE* p) {
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  const __m128i low = _mm_shuffle_epi8(first, _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1));
  const __m128i high =
      _mm_shuffle_epi8(second, _mm_setr_epi8(6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13, -1));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// Eight pixels of 32-bit lanes as the 24 bytes at `p`.
VLM_AVX2_INLINE void PieceOut(__m256i v, BYTE* p) {
  const __m256i packed = _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                                                 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  const __m128i low = _mm256_castsi256_si128(packed), high = _mm256_extracti128_si256(packed, 1);
  const int32_t lowEnd = _mm_extract_epi32(low, 2), highEnd = _mm_extract_epi32(high, 2);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), low);
  std::memcpy(p + 8, &lowEnd, 4);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 12), high);
  std::memcpy(p + 20, &highEnd, 4);
}

__attribute__((target("avx2"))) void UnfilterPaethOcto(const BYTE* const from[8], BYTE* const to[8],
                                                         const BYTE* prior, size_t pixels) {
  const __m256i low = _mm256_set1_epi16(0xFF);
  __m256i aX = _mm256_setzero_si256(), aY = aX, bX = aX, bY = aX;  // left and above: rows [0 1 | 4 5], [2 3 | 6 7]
  // The rows in the order whose turning about gives a step's pixels as
  // [0 1 4 5 | 2 3 6 7].
  constexpr size_t kOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  for (size_t first = 0; first < pixels + 7; first += 8) {
    // Row k's piece holds its pixels first - k to first - k + 7.
    __m256i pieces[8], steps[8];
    for (size_t i = 0; i < 8; ++i) {
      const size_t k = kOrder[i];
      if (first >= k && first - k + 8 <= pixels) {
        pieces[i] = PieceIn(from[k] + 3 * (first - k));
      } else {
        BYTE part[24] = {};  // zeros before a row begins: its left and above left at its first pixel
        for (size_t j = 0; j < 8; ++j)
          if (first + j >= k && first + j - k < pixels) std::memcpy(part + 3 * j, from[k] + 3 * (first + j - k), 3);
        pieces[i] = PieceIn(part);
      }
    }
    TurnAbout(pieces, steps);
    for (size_t j = 0; j < 8; ++j) {
      const size_t s = first + j;
      int32_t above = 0;
      if (s < pixels) std::memcpy(&above, prior + 3 * s, 3);
      __m128i b0 = _mm_cvtepu8_epi16(_mm_cvtsi32_si128(above));
      b0 = _mm_unpacklo_epi64(b0, b0);
      const __m256i x = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(steps[j]));
      const __m256i y = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(steps[j], 1));
      const __m256i cX = bX, cY = bY;
      // Above row 0 the prior row, above row 4 row 3; above the others the
      // row before them in their register.
      bX = _mm256_alignr_epi8(aX, _mm256_permute2x128_si256(_mm256_castsi128_si256(b0), aY, 0x20), 8);
      bY = _mm256_alignr_epi8(aY, aX, 8);
      aX = _mm256_and_si256(_mm256_add_epi16(x, Paeth8(aX, bX, cX)), low);
      aY = _mm256_and_si256(_mm256_add_epi16(y, Paeth8(aY, bY, cY)), low);
      steps[j] = _mm256_packus_epi16(aX, aY);  // rows 0 to 7 in order
    }
    TurnAbout(steps, pieces);
    for (size_t k = 0; k < 8; ++k) {
      if (first >= k && first - k + 8 <= pixels) {
        PieceOut(pieces[k], to[k] + 3 * (first - k));
        continue;
      }
      BYTE part[24];
      PieceOut(pieces[k], part);
      for (size_t j = 0; j < 8; ++j)
        if (first + j >= k && first + j - k < pixels) std::memcpy(to[k] + 3 * (first + j - k), part + 3 * j, 3);
    }
  }
}

bool HaveAvx2() {
  static const bool have = __builtin_cpu_supports("avx2");
  return have;
}

template <int Filter>
void UnfilterGrey(const BYTE* from, BYTE* to, const BYTE* prior, size_t n) {
  int a = 0, c = 0;
  for (size_t i = 0; i < n; ++i) {
    const int b = prior[i];
    int predicted;
    if constexpr (Filter == 0) {
      predicted = 0;
    } else if constexpr (Filter == 1) {
      predicted = a;
    } else if constexpr (Filter == 2) {
      predicted = b;
    } else if constexpr (Filter == 3) {
      predicted = (a + b) >> 1;
    } else {
      const int toB = b - c, toA = a - c;
      const int pa = toB < 0 ? -toB : toB, pb = toA < 0 ? -toA : toA, pc = toA + toB < 0 ? -(toA + toB) : toA + toB;
      predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    a = (from[i] + predicted) & 0xFF;
    c = b;
    to[i] = static_cast<BYTE>(a);
  }
}

template <int Filter>
void UnfilterRow(const BYTE* from, BYTE* to, const BYTE* prior, size_t width, bool colour) {
  if (colour) UnfilterColour<Filter>(from, to, prior, width);
  else if constexpr (Filter == 0) std::memmove(to, from, width);  // `to` may reach into `from`
  else UnfilterGrey<Filter>(from, to, prior, width);
}

// False for a filter type no PNG file may hold.
bool Unfilter(int filter, const BYTE* from, BYTE* to, const BYTE* prior, size_t width, bool colour) {
  switch (filter) {
    case 0: UnfilterRow<0>(from, to, prior, width, colour); return true;
    case 1: UnfilterRow<1>(from, to, prior, width, colour); return true;
    case 2: UnfilterRow<2>(from, to, prior, width, colour); return true;
    case 3: UnfilterRow<3>(from, to, prior, width, colour); return true;
    case 4: UnfilterRow<4>(from, to, prior, width, colour); return true;
    default: return false;
  }
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Reads a plain image into `out` (grey: 8 bits with the grey palette;
// colour: 24 bits); false when the image is not plain, its data is not as
// it should be, or memory runs out (`out` is then as it was given).
bool ReadPlainImage(const std::vector<BYTE>& bytes, int colorType, LONG width, LONG height, JobImage* out) {
  const bool colour = colorType == PNG_COLOR_TYPE_RGB;
  try {
    std::vector<Piece> pieces;
    size_t total = 0;
    if (!FindImageData(bytes, &pieces, &total)) return false;
    // The chunks of a job's image were joined when it was read; those of
    // other callers are joined here, in a copy.
    std::vector<BYTE> joined;
    const BYTE* data = bytes.data() + pieces.front().at + kChunkHeader;
    if (pieces.size() > 1) {
      joined.reserve(total);
      for (const Piece& piece : pieces) {
        const BYTE* from = bytes.data() + piece.at + kChunkHeader;
        joined.insert(joined.end(), from, from + piece.length);
      }
      data = joined.data();
    }
    // libdeflate reads every stream with a window of 32 KiB; zlib, under
    // libpng, takes the window the stream's header names and refuses a copy
    // from farther back. A stream that names a smaller one is left to libpng.
    if (total < 2 || data[0] >> 4 != 7) return false;
    // The rows are inflated into the end of the bitmap's own buffer and
    // undone from its start: row y's samples (at y x stride) never reach
    // past the start of row y's filtered bytes, so every filtered byte is read
    // before a sample is written over it. The buffer holds the filtered rows
    // and a byte to spare past them, and a row's samples and a fourth byte
    // past them; it is cut to the bitmap's size at the end.
    const size_t rowBytes = size_t(width) * (colour ? 3 : 1);
    const size_t rawSize = (rowBytes + 1) * size_t(height);
    const LONG stride = Stride(width, colour ? 24 : 8);
    const size_t bitmapSize = size_t(stride) * size_t(height);
    std::vector<ULONG> palette;
    if (!colour)
      for (ULONG g = 0; g < 256; ++g) palette.push_back(g | g << 8 | g << 16);
    const std::vector<BYTE> zeros(rowBytes + 4, 0);
    BitmapBytes bits;
    toolio::ResizeLarge(&bits, std::max(bitmapSize, rawSize) + 1);
    BYTE* const raw = bits.data() + bits.size() - 1 - rawSize;
    {
      std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
      if (!inflater) return false;
      size_t used = 0;
      if (libdeflate_zlib_decompress_ex(inflater.get(), data, total, raw, rawSize, &used, nullptr) !=
              LIBDEFLATE_SUCCESS ||
          used != total)
        return false;
    }
    std::vector<BYTE>().swap(joined);
    const bool avx2 = colour && HaveAvx2();
    std::vector<BYTE> firstOfPair(colour ? rowBytes + 4 : 0);
    std::vector<BYTE> firstsOfQuad(colour ? 3 * (rowBytes + 4) : 0);
    std::vector<BYTE> firstsOfOcto(avx2 ? 7 * rowBytes : 0);
    for (LONG y = 0; y < height; ++y) {
      const BYTE* from = raw + size_t(y) * (rowBytes + 1);
      BYTE* row = bits.data() + size_t(y) * size_t(stride);
      const BYTE* prior = y == 0 ? zeros.data() : row - stride;
      const BYTE* next = from + rowBytes + 1;
      const auto paethFrom = [&](LONG k) { return y + k < height && from[size_t(k) * (rowBytes + 1)] == 4; };
      const auto paethRows = [&](LONG count) {
        for (LONG k = 0; k < count; ++k)
          if (!paethFrom(k)) return false;
        return true;
      };
      if (avx2 && paethRows(8)) {
        // The first seven rows' filtered bytes are copies of their own: the
        // rows below them may write over where they lay.
        const BYTE* octoFrom[8];
        BYTE* octoTo[8];
        for (size_t k = 0; k < 8; ++k) {
          octoFrom[k] = from + k * (rowBytes + 1) + 1;
          if (k < 7) {
            BYTE* copy = firstsOfOcto.data() + k * rowBytes;
            std::memcpy(copy, octoFrom[k], rowBytes);
            octoFrom[k] = copy;
          }
          octoTo[k] = row + k * size_t(stride);
        }
        UnfilterPaethOcto(octoFrom, octoTo, prior, size_t(width));
        y += 7;
      } else if (colour && paethRows(4)) {
        const BYTE* quadFrom[4];
        BYTE* quadTo[4];
        for (size_t k = 0; k < 4; ++k) {
          const BYTE* filtered = from + k * (rowBytes + 1) + 1;
          quadFrom[k] = filtered;
          if (k < 3) {
            BYTE* copy = firstsOfQuad.data() + k * (rowBytes + 4);
            std::memcpy(copy, filtered, rowBytes + 1);
            quadFrom[k] = copy;
          }
          quadTo[k] = row + k * size_t(stride);
        }
        UnfilterPaethQuad(quadFrom, quadTo, prior, size_t(width));
        y += 3;
      } else if (colour && from[0] == 4 && y + 1 < height && next[0] == 4) {
        std::memcpy(firstOfPair.data(), from + 1, rowBytes + 1);
        UnfilterPaethPair(firstOfPair.data(), next + 1, row, row + stride, prior, size_t(width));
        ++y;
      } else if (!Unfilter(from[0], from + 1, row, prior, size_t(width), colour)) {
        return false;
      }
    }
    // What is left of the filtered rows between the bitmap's rows: the
    // bitmap's padding is zero.
    for (LONG y = 0; y < height && size_t(stride) > rowBytes; ++y)
      std::memset(bits.data() + size_t(y) * size_t(stride) + rowBytes, 0, size_t(stride) - rowBytes);
    bits.resize(bitmapSize);
    out->bits.swap(bits);
    out->palette.swap(palette);
    out->stride = stride;
    out->format = colour ? BMF_24BPP : BMF_8BPP;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Decodes the rows of an image begun by BeginRead, which it frees.
bool DecodeRows(const std::vector<BYTE>& bytes, png_image& image, int colorType, int bitDepth, JobImage* out,
                std::string* error, bool* shortage) {
  const LONG width = static_cast<LONG>(image.width), height = static_cast<LONG>(image.height);

  out->width = width;
  out->height = height;
  out->palette.clear();
  if (ReadPlainImage(bytes, colorType, width, height, out)) {
    png_image_free(&image);
    return true;
  }
  if (BitmapFormat(colorType, bitDepth, image.colormap_entries) == BMF_1BPP) {
    bool plain = false;
    const bool done = DecodeOneBitRows(bytes, colorType, width, height, out, &plain, error, shortage);
    if (done || plain) {
      png_image_free(&image);
      return done;
    }
  }
  BitmapBytes read;  // 8-bit samples before packing
  bool ok = false;
  // Samples of 16 bits are sRGB-encoded, as 8-bit ones are, unless the file
  // says otherwise (gAMA, sRGB, iCCP): libpng would take them as linear light
  // and print them lighter.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  // Transparency (an alpha channel or a tRNS chunk) is composited onto white
  // here, on the sRGB-encoded values as the display does, rather than by
  // libpng in linear light, which prints every translucent pixel lighter.
  const bool alpha = image.format & PNG_FORMAT_FLAG_ALPHA;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    image.format = alpha ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
    const int n = alpha ? 4 : 3;
    std::vector<BYTE> colormap(PNG_IMAGE_COLORMAP_SIZE(image));
    out->stride = Stride(width, 8);
    read.assign(static_cast<size_t>(out->stride) * height, 0);
    ok = png_image_finish_read(&image, &kWhite, read.data(), out->stride, colormap.data());
    if (ok) {
      for (png_uint_32 i = 0; i < image.colormap_entries; ++i) {
        const BYTE* e = &colormap[n * i];
        const BYTE a = alpha ? e[3] : 255;
        out->palette.push_back(OntoWhite(e[0], a) | OntoWhite(e[1], a) << 8 | OntoWhite(e[2], a) << 16);
      }
      out->format = BMF_8BPP;
      out->bits.swap(read);
    }
  } else if (!(colorType & PNG_COLOR_MASK_COLOR)) {
    image.format = alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY;
    out->stride = Stride(width, 8);
    if (alpha) {
      const LONG pairs = Stride(width, 16);
      BitmapBytes both(static_cast<size_t>(pairs) * height, 0);
      ok = png_image_finish_read(&image, nullptr, both.data(), pairs, nullptr);
      if (ok) {
        read.assign(static_cast<size_t>(out->stride) * height, 0);
        for (LONG y = 0; y < height; ++y) {
          const BYTE* from = &both[static_cast<size_t>(y) * pairs];
          BYTE* to = &read[static_cast<size_t>(y) * out->stride];
          for (LONG x = 0; x < width; ++x) to[x] = OntoWhite(from[2 * x], from[2 * x + 1]);
        }
      }
    } else {
      read.assign(static_cast<size_t>(out->stride) * height, 0);
      ok = png_image_finish_read(&image, &kWhite, read.data(), out->stride, nullptr);
    }
    if (ok) {
      out->format = BMF_8BPP;
      for (ULONG g = 0; g < 256; ++g) out->palette.push_back(g | g << 8 | g << 16);
      out->bits.swap(read);
    }
  } else if (alpha) {
    // A 32-bit bitmap whose fourth byte is unused: the colour composited.
    image.format = PNG_FORMAT_BGRA;
    out->stride = Stride(width, 32);
    read.assign(static_cast<size_t>(out->stride) * height, 0);
    ok = png_image_finish_read(&image, nullptr, read.data(), out->stride, nullptr);
    if (ok) {
      for (LONG y = 0; y < height; ++y) {
        BYTE* p = &read[static_cast<size_t>(y) * out->stride];
        for (LONG x = 0; x < width; ++x, p += 4) p[0] = OntoWhite(p[0], p[3]), p[1] = OntoWhite(p[1], p[3]),
                                                   p[2] = OntoWhite(p[2], p[3]), p[3] = 0;
      }
      out->format = (colorType & PNG_COLOR_MASK_ALPHA) ? BMF_32BPP : BMF_24BPP;
      if (out->format == BMF_24BPP) {
        // A colour image made transparent by a tRNS colour keeps its 24-bit form.
        const LONG packed = Stride(width, 24);
        BitmapBytes rows(static_cast<size_t>(packed) * height, 0);
        for (LONG y = 0; y < height; ++y) {
          const BYTE* from = &read[static_cast<size_t>(y) * out->stride];
          BYTE* to = &rows[static_cast<size_t>(y) * packed];
          for (LONG x = 0; x < width; ++x) std::memcpy(to + 3 * x, from + 4 * x, 3);
        }
        read.swap(rows);
        out->stride = packed;
      }
      out->bits.swap(read);
    }
  } else {
    image.format = PNG_FORMAT_BGR;
    const LONG packed = Stride(width, 24);
    read.assign(static_cast<size_t>(packed) * height, 0);
    ok = png_image_finish_read(&image, &kWhite, read.data(), packed, nullptr);
    if (ok) {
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
    BitmapBytes samples;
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

bool ReadPlainPng(const std::vector<BYTE>& bytes, JobImage* out) {
  png_image image;
  int colorType = 0, bitDepth = 0;
  std::string error;
  if (!BeginRead(bytes, &image, &colorType, &bitDepth, &error, nullptr)) return false;
  png_image_free(&image);
  out->width = LONG(image.width);
  out->height = LONG(image.height);
  return ReadPlainImage(bytes, colorType, out->width, out->height, out);
}

bool DecodePngFile(const std::string& path, JobImage* out, std::string* error, bool* shortage) {
  std::vector<BYTE> bytes;
  int cause = 0;
  if (!toolio::ReadInputFile(path, kMaxPngFile, &bytes, error, &cause)) {
    if (shortage) *shortage = toolio::IsShortage(cause);
    return false;
  }
  JoinImageData(&bytes);
  return DecodePng(bytes, out, error, shortage);
}

bool ReadPngHead(const std::string& path, size_t least, size_t count, std::vector<BYTE>* head) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) >= least &&
            size_t(st.st_size) <= kMaxPngFile;
  if (ok) {
    head->resize(count);
    size_t got = 0;
    while (got < count) {
      const ssize_t n = read(fd, head->data() + got, count - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += size_t(n);
    }
    head->resize(got);
    ok = got == count;
  }
  close(fd);
  return ok;
}

bool IsPlainHeader(const std::vector<BYTE>& head) {
  return head.size() >= kIhdrEnd && png_sig_cmp(head.data(), 0, 8) == 0 && TypeIs(&head[12], "IHDR") &&
         head[kIhdrBitDepth] == 8 &&
         (head[kIhdrColorType] == PNG_COLOR_TYPE_GRAY || head[kIhdrColorType] == PNG_COLOR_TYPE_RGB) &&
         head[26] == 0 && head[27] == 0 && head[28] == 0;
}

namespace {

#ifdef VLM_HAVE_ISAL
// The streaming inflater of the storage acceleration library, which takes a
// photo's image data in about half zlib's time. It is loaded when a band is
// first read, so that a job without such an image maps none of it; without
// it zlib inflates.
struct FastInflater {
  void (*init)(inflate_state*) = nullptr;
  int (*run)(inflate_state*) = nullptr;
};
const FastInflater& TheFastInflater() {
  static const FastInflater found = [] {
    FastInflater f;
    if (void* lib = dlopen("libisal.so.2", RTLD_NOW | RTLD_LOCAL)) {
      f.init = reinterpret_cast<void (*)(inflate_state*)>(dlsym(lib, "isal_inflate_init"));
      f.run = reinterpret_cast<int (*)(inflate_state*)>(dlsym(lib, "isal_inflate"));
      if (!f.init || !f.run) f = FastInflater{};
    }
    return f;
  }();
  return found;
}
#endif

}  // namespace

// The file is read a piece at a time into a buffer of its own; the image
// data goes through a streaming inflater as it comes, with each chunk's
// check value checked.
struct PngRowReader::Impl {
  static constexpr size_t kBufferBytes = size_t(256) << 10;
  // The filtered rows are inflated a few at a time, about this many bytes of
  // them (whole groups of eight rows, for the Paeth rows undone eight or
  // four at a time), and undone into the caller's band: every page of a buffer the
  // size of a band would be faulted in for one pass.
  static constexpr size_t kFilteredBytes = size_t(128) << 10;
  int fd = -1;
  std::vector<BYTE> buffer = std::vector<BYTE>(kBufferBytes);
  size_t at = 0, end = 0;  // the bytes read and not yet taken
  uint32_t chunkLeft = 0;  // of the current image data chunk
  uint32_t crc = 0;        // of the current chunk so far
  bool inflating = false, streamEnded = false;
  bool dataEnded = false;  // the chunk after the image data was reached
  z_stream z{};
  const BYTE* inNext = nullptr;  // image data not yet taken by the inflater
  size_t inAvail = 0;
#ifdef VLM_HAVE_ISAL
  std::unique_ptr<inflate_state> fast;  // the fast inflater's state, when it runs
#endif
  LONG width = 0, height = 0, rowsRead = 0;
  bool colour = false;
  size_t rowBytes = 0;
  std::vector<BYTE> raw;    // a few filtered rows
  std::vector<BYTE> prior;  // the row above the next one (zeros above the first)

  ~Impl() {
    if (fd >= 0) close(fd);
    if (inflating) inflateEnd(&z);
  }

  // At least `n` bytes (at most the buffer's size) ready at `at`; false at
  // the file's end or on a failed read.
  bool Want(size_t n) {
    if (end - at >= n) return true;
    std::memmove(buffer.data(), buffer.data() + at, end - at);
    end -= at;
    at = 0;
    while (end < n) {
      const ssize_t got = read(fd, buffer.data() + end, buffer.size() - end);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      end += size_t(got);
    }
    return true;
  }

  // Takes `length` bytes of a chunk's data, adding them to its check value;
  // the first `keep` of them (at most 4) go to `kept`.
  bool Skip(uint32_t length, uint32_t* check, BYTE* kept = nullptr, size_t keep = 0) {
    while (length > 0) {
      if (!Want(1)) return false;
      const size_t n = std::min<size_t>(length, end - at);
      if (kept && keep > 0) std::memcpy(kept, buffer.data() + at, std::min(n, keep));
      keep = 0;
      *check = uint32_t(libdeflate_crc32(*check, buffer.data() + at, n));
      at += n;
      length -= uint32_t(n);
    }
    return true;
  }

  // A chunk's check value, against the one computed.
  bool CheckValue(uint32_t check) {
    if (!Want(kChunkTrailer)) return false;
    const bool same = BigEndian32(buffer.data() + at) == check;
    at += kChunkTrailer;
    return same;
  }

  // The next piece of image data for the inflater, none when the image data
  // has ended (`dataEnded`, the last chunk's check value checked); false
  // with what is wrong.
  bool NextInput(std::string* error) {
    while (chunkLeft == 0) {
      if (!CheckValue(crc)) return *error = "IDAT: CRC error", false;
      if (!Want(kChunkHeader)) return dataEnded = true;
      const uint32_t length = BigEndian32(buffer.data() + at);
      if (!TypeIs(buffer.data() + at + 4, "IDAT")) return dataEnded = true;
      if (length > kMaxChunkLength) return *error = "IDAT: bad length", false;
      crc = uint32_t(libdeflate_crc32(0, buffer.data() + at + 4, 4));
      at += kChunkHeader;
      chunkLeft = length;
    }
    if (!Want(1)) return *error = "Not enough image data", false;
    const size_t n = std::min<size_t>(chunkLeft, end - at);
    crc = uint32_t(libdeflate_crc32(crc, buffer.data() + at, n));
    inNext = buffer.data() + at;
    inAvail = n;
    at += n;
    chunkLeft -= uint32_t(n);
    return true;
  }

  // Exactly `count` bytes of inflated image data into `to`.
  bool Inflate(BYTE* to, size_t count, std::string* error, bool* shortage) {
    while (count > 0) {
      // An inflater may still hold bytes it made when its stream has ended.
      if (inAvail == 0 && !streamEnded && !dataEnded && !NextInput(error)) return false;
      const size_t given = inAvail;
      size_t left = count;
#ifdef VLM_HAVE_ISAL
      if (fast) {
        fast->next_in = const_cast<BYTE*>(inNext);
        fast->avail_in = uint32_t(inAvail);
        fast->next_out = to;
        fast->avail_out = uint32_t(count);
        const int result = TheFastInflater().run(fast.get());
        inNext = fast->next_in, inAvail = fast->avail_in, left = fast->avail_out;
        if (result < 0) return *error = "IDAT: invalid data", false;
        streamEnded = fast->block_state == ISAL_BLOCK_FINISH;
      } else
#endif
      {
        z.next_in = const_cast<BYTE*>(inNext);
        z.avail_in = uInt(inAvail);
        z.next_out = to;
        z.avail_out = uInt(count);
        const int result = inflate(&z, Z_NO_FLUSH);
        inNext = z.next_in, inAvail = z.avail_in, left = z.avail_out;
        if (result == Z_STREAM_END) streamEnded = true;
        else if (result == Z_MEM_ERROR) return *shortage = true, *error = "Out of memory", false;
        else if (result != Z_OK && result != Z_BUF_ERROR) return *error = z.msg ? z.msg : "IDAT: bad data", false;
      }
      if (left == count && inAvail == given) return *error = "Not enough image data", false;
      to += count - left;
      count = left;
    }
    return true;
  }
};

PngRowReader::PngRowReader() : impl_(new Impl) {}
PngRowReader::~PngRowReader() { delete impl_; }

bool PngRowReader::Open(const std::string& path, const JobImage& expected, std::string* error, bool* shortage) {
  Impl& r = *impl_;
  error->clear();
  if (shortage) *shortage = false;
  r.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (r.fd < 0 || !r.Want(kIhdrEnd)) return false;
  std::vector<BYTE> head(r.buffer.begin(), r.buffer.begin() + kIhdrEnd);
  if (!IsPlainHeader(head) || BigEndian32(&head[8]) != 13 ||
      libdeflate_crc32(0, &head[12], 17) != BigEndian32(&head[kIhdrEnd - kChunkTrailer]))
    return false;
  r.width = LONG(BigEndian32(&head[16]));
  r.height = LONG(BigEndian32(&head[20]));
  r.colour = head[kIhdrColorType] == PNG_COLOR_TYPE_RGB;
  if (r.width != expected.width || r.height != expected.height ||
      expected.format != (r.colour ? ULONG(BMF_24BPP) : ULONG(BMF_8BPP)))
    return false;
  r.at = kIhdrEnd;
  // The chunks before the image data: only those that change no pixel.
  for (;;) {
    if (!r.Want(kChunkHeader)) return false;
    const uint32_t length = BigEndian32(r.buffer.data() + r.at);
    BYTE type[4];
    std::memcpy(type, r.buffer.data() + r.at + 4, 4);
    if (length > kMaxChunkLength) return false;
    uint32_t check = uint32_t(libdeflate_crc32(0, type, 4));
    r.at += kChunkHeader;
    if (TypeIs(type, "IDAT")) {
      r.chunkLeft = length;
      r.crc = check;
      break;
    }
    BYTE data[4] = {};
    if (!r.Skip(length, &check, data, 4) || !r.CheckValue(check) || !ChangesNoPixel(type, data, length)) return false;
  }
  r.rowBytes = size_t(r.width) * (r.colour ? 3 : 1);
  r.prior.assign(r.rowBytes + 4, 0);
#ifdef VLM_HAVE_ISAL
  if (TheFastInflater().run) {
    try {
      r.fast = std::make_unique<inflate_state>();
    } catch (const std::bad_alloc&) {
      return false;
    }
    TheFastInflater().init(r.fast.get());
    r.fast->crc_flag = ISAL_ZLIB;
    return true;
  }
#endif
  if (inflateInit(&r.z) != Z_OK) return false;
  r.inflating = true;
  return true;
}

bool PngRowReader::Read(LONG count, BYTE* to, LONG stride, std::string* error) {
  Impl& r = *impl_;
  bool shortage = false;
  if (count <= 0 || count > r.height - r.rowsRead) return *error = "rows past the image", false;
  const size_t filtered = r.rowBytes + 1;
  const LONG most = LONG(std::min<size_t>(std::max<size_t>(Impl::kFilteredBytes / filtered / 8 * 8, 8), size_t(count)));
  const bool avx2 = HaveAvx2();
  try {
    if (r.raw.size() < filtered * size_t(most) + 4) r.raw.resize(filtered * size_t(most) + 4);
  } catch (const std::bad_alloc&) {
    return *error = "not enough memory to decode the PNG file", false;
  }
  const size_t width = size_t(r.width);
  for (LONG first = 0; first < count; first += most) {
    const LONG n = std::min(most, count - first);
    if (!r.Inflate(r.raw.data(), filtered * size_t(n), error, &shortage)) {
      if (!shortage) *error = "the PNG file is damaged (" + *error + ")";
      else *error = "not enough memory to decode the PNG file";
      return false;
    }
    for (LONG y = 0; y < n; ++y) {
      const BYTE* from = r.raw.data() + size_t(y) * filtered;
      BYTE* row = to + size_t(first + y) * size_t(stride);
      const BYTE* prior = first + y == 0 ? r.prior.data() : row - stride;
      const auto paethFrom = [&](LONG k) { return y + k < n && from[size_t(k) * filtered] == 4; };
      const auto paethRows = [&](LONG count) {
        for (LONG k = 0; k < count; ++k)
          if (!paethFrom(k)) return false;
        return true;
      };
      if (r.colour && avx2 && paethRows(8)) {
        const BYTE* octoFrom[8];
        BYTE* octoTo[8];
        for (size_t k = 0; k < 8; ++k) octoFrom[k] = from + k * filtered + 1, octoTo[k] = row + k * size_t(stride);
        UnfilterPaethOcto(octoFrom, octoTo, prior, width);
        y += 7;
      } else if (r.colour && paethRows(4)) {
        const BYTE* quadFrom[4];
        BYTE* quadTo[4];
        for (size_t k = 0; k < 4; ++k) quadFrom[k] = from + k * filtered + 1, quadTo[k] = row + k * size_t(stride);
        UnfilterPaethQuad(quadFrom, quadTo, prior, width);
        y += 3;
      } else if (r.colour && paethFrom(0) && paethFrom(1)) {
        UnfilterPaethPair(from + 1, from + filtered + 1, row, row + stride, prior, width);
        ++y;
      } else if (!Unfilter(from[0], from + 1, row, prior, width, r.colour)) {
        *error = "the PNG file is damaged (bad adaptive filter value)";
        return false;
      }
    }
  }
  // The padding of each row is zero, as a bitmap's is.
  if (size_t(stride) > r.rowBytes)
    for (LONG y = 0; y < count; ++y) std::memset(to + size_t(y) * size_t(stride) + r.rowBytes, 0, size_t(stride) - r.rowBytes);
  std::memcpy(r.prior.data(), to + size_t(count - 1) * size_t(stride), r.rowBytes);
  r.rowsRead += count;
  return true;
}

bool PngRowReader::Finish(std::string* error) {
  Impl& r = *impl_;
  // What follows the rows in the image data is not read: libpng only warns
  // of data too many or a stream that ends badly there. The chunk the last
  // rows came from still has its check value checked, over what the
  // inflater did not take too.
  r.inAvail = 0;
  if (!r.dataEnded && (!r.Skip(r.chunkLeft, &r.crc) || !r.CheckValue(r.crc))) {
    *error = "the PNG file is damaged (IDAT: CRC error)";
    return false;
  }
  r.chunkLeft = 0;
  return true;
}

bool LoadJobImages(JobFile* job, const std::string& folder, std::string* error, bool* shortage) {
  namespace fs = std::filesystem;
  if (shortage) *shortage = false;
  std::vector<std::string> identities;  // of each image's file
  // The bytes of each file are kept from this one reading for its decoding,
  // as long as all those kept stay within what a job may hold decoded; a file
  // past that is read again when drawn.
  unsigned long long kept = 0;
  // How many times each image is drawn: a large photo drawn once is read
  // from its file a band at a time when drawn (PngRowReader), and only its
  // header is read here.
  std::vector<unsigned long long> uses(job->images.size(), 0);
  for (const JobStep& step : job->steps)
    for (const DrawCommand& c : step.drawing)
      if (c.image >= 0 && size_t(c.image) < uses.size()) uses[size_t(c.image)] += step.pages;
  for (JobImage& image : job->images) {
    std::string path = image.file;
    if (!path.empty() && path[0] != '/' && !folder.empty()) path = folder + "/" + path;
    std::vector<BYTE> bytes;
    std::string why;
    int cause = 0;
    image.streamed = uses[size_t(&image - job->images.data())] == 1 &&
                     ReadPngHead(path, kStreamedFileBytes, kHeadBytes, &bytes) && IsPlainHeader(bytes) &&
                     ReadPngHeader(bytes, &image, &why, nullptr);
    if (!image.streamed && !toolio::ReadInputFile(path, kMaxPngFile, &bytes, &why, &cause)) {
      *error = "line " + std::to_string(image.line) + ": image " + image.name + ": " + why;
      if (shortage) *shortage = toolio::IsShortage(cause);
      return false;
    }
    if (!image.streamed && !ReadPngHeader(bytes, &image, &why, shortage)) {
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
    if (!image.streamed && image.sameFileAs < 0 && kept + bytes.size() <= kMaxDecodedImageBytes) {
      kept += bytes.size();
      JoinImageData(&bytes);
      image.encoded.swap(bytes);
    }
  }
  // An image whose file another image names too is decoded whole, once.
  for (JobImage& image : job->images)
    if (image.sameFileAs >= 0) image.streamed = job->images[size_t(image.sameFileAs)].streamed = false;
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

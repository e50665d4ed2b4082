/*
 * Builds repeatable source images, runs the encoder under test on them and gives the tests
 * independent ways to judge the bytes it returns. A picture is made top row first, packed into
 * bottom-up rows and wrapped in a parameter record, which EncodeBoth passes through a measuring
 * and an encoding call. The same record can go to ReferenceEncode for a byte-for-byte comparison,
 * while Decode and Psnr compare what libjpeg recovers with the source. The parameter record only
 * points at the packed pixels, so their vector must outlive each call that uses it.
 */
#include "jpeg_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace jpegtest {

// The result depends on the arguments alone, and the golden checksums rely on that. The noise
// advances once a pixel in row order, so changing the loop order changes the picture.
Picture MakePicture(int width, int height, unsigned seed) {
  Picture p;
  p.width = width;
  p.height = height;
  p.rgb.resize(static_cast<size_t>(width) * height * 3);
  uint32_t noise = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the texture runs from -8 to 7.
      int n = static_cast<int>(noise >> 28) - 8;  // small texture
      uint8_t* px = &p.rgb[(static_cast<size_t>(y) * width + x) * 3];
      // The max keeps a picture one pixel wide from dividing by zero.
      int r = (x * 255) / std::max(1, width - 1);
      int g = (y * 255) / std::max(1, height - 1);
      // A seed larger than width plus height drives this below zero: seed 390 at 51 x 33 starts at
      // -928. The clamp below then holds blue at 0.
      int b = 255 - ((x + y + static_cast<int>(seed)) * 255) / std::max(1, width + height);
      // Dark strokes on a light ground, as text is: sharp edges in luminance.
      if ((x / 3 + y / 4 + static_cast<int>(seed)) % 7 == 0 && (y / 12) % 2 == 0) r = g = b = 20;
      px[0] = static_cast<uint8_t>(std::clamp(r + n, 0, 255));
      px[1] = static_cast<uint8_t>(std::clamp(g + n, 0, 255));
      px[2] = static_cast<uint8_t>(std::clamp(b + n, 0, 255));
    }
  }
  return p;
}

std::vector<uint8_t> PackBottomUp(const Picture& pic, int bpp, bool blueFirst) {
  // Rows round up to whole 32-bit units: 33 pixels of 24 bits take 99 bytes and get a stride of
  // 100.
  const size_t stride = ((static_cast<size_t>(pic.width) * bpp + 31) / 32) * 4;
  // Padding keeps this non-zero fill, so an encoder that took padding for pixels would give bytes
  // unlike the reference's.
  std::vector<uint8_t> out(stride * pic.height, 0xA5);
  for (int y = 0; y < pic.height; ++y) {
    uint8_t* row = &out[stride * (pic.height - 1 - y)];
    for (int x = 0; x < pic.width; ++x) {
      const uint8_t* px = &pic.rgb[(static_cast<size_t>(y) * pic.width + x) * 3];
      uint8_t r = px[0], g = px[1], b = px[2];
      // After the swap r means the channel stored first and b the one stored last, whatever their
      // colours.
      if (blueFirst) std::swap(r, b);
      switch (bpp) {
        case 8: row[x] = px[1]; break;
        case 16: {
          // The first channel takes the low five bits and the top bit stays 0. Pure red with red
          // first is 0x001F, stored as 1F 00.
          int v = (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24: row[3 * x] = r; row[3 * x + 1] = g; row[3 * x + 2] = b; break;
        // The fourth byte carries no colour; its non-zero value would show if it were read as one.
        case 32: row[4 * x] = r; row[4 * x + 1] = g; row[4 * x + 2] = b; row[4 * x + 3] = 0x5A; break;
      }
    }
  }
  return out;
}

// Used as the PSNR source so that the loss from packing is not blamed on the encoder. At 16 bits
// 255 becomes 248; 24 and 32 bits pass unchanged.
Picture Effective(const Picture& pic, int bpp) {
  Picture e = pic;
  for (size_t i = 0; i < e.rgb.size(); i += 3) {
    if (bpp == 8) e.rgb[i] = e.rgb[i + 2] = e.rgb[i + 1];
    if (bpp == 16) {
      for (int c = 0; c < 3; ++c) e.rgb[i + c] = static_cast<uint8_t>((e.rgb[i + c] >> 3) << 3);
    }
  }
  return e;
}

// Only the address of the source is kept, so a temporary vector must not be passed. The output
// fields are left for the caller or EncodeBoth to fill.
JpegParams MakeParams(const std::vector<uint8_t>& source, int width, int height, int bpp, int quality,
                      int sampling, bool blueFirst) {
  JpegParams p{};
  p.source = source.data();
  p.sourceSize = static_cast<DWORD>(source.size());
  p.width = static_cast<DWORD>(width);
  p.height = static_cast<DWORD>(height);
  p.stride = static_cast<DWORD>(((static_cast<size_t>(width) * bpp + 31) / 32) * 4);
  p.bitsPerPixel = static_cast<WORD>(bpp);
  p.quality = static_cast<BYTE>(quality);
  p.sampling = static_cast<BYTE>(sampling);
  p.colourOrder = blueFirst ? 1 : 0;
  return p;
}

// The record is taken by value, so the caller's output fields stay as they were and one record can
// serve several calls, even from several threads.
std::vector<uint8_t> EncodeBoth(JpegParams p) {
  p.output = nullptr;
  p.outputSize = 0;
  EXPECT_EQ(Jpeg_EncodeStart(&p, kJpegModeMeasure), 0);
  const DWORD measured = p.outputSize;
  std::vector<uint8_t> out(measured);
  p.output = out.data();
  // outputSize works both ways: it still holds the measured size as the capacity going in, and
  // comes back as the bytes written.
  EXPECT_EQ(Jpeg_EncodeStart(&p, kJpegModeEncode), 0);
  EXPECT_EQ(p.outputSize, measured);
  out.resize(p.outputSize);
  return out;
}

namespace {

// pub must stay the first member: libjpeg hands the callbacks a pointer to it, and they cast that
// back to the whole struct.
struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int warnings;
};

// libjpeg requires that error_exit does not return. The text is formatted first, then control
// jumps back to the setjmp in Decode.
void OnError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  longjmp(e->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
  // Negative levels are libjpeg's warnings about damaged data; trace messages are dropped. The
  // text of the latest warning is the one kept.
  if (level < 0) {
    ++e->warnings;
    (*cinfo->err->format_message)(cinfo, e->message);
  }
}

}  // namespace

bool Decode(const std::vector<uint8_t>& jpeg, Picture& out, int& components, std::string& error) {
  jpeg_decompress_struct d;
  ErrorManager err{};
  // jpeg_std_error fills in every handler, so the two replacements must come after it.
  d.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  // Returns 0 when the jump point is set, and 1 when OnError jumps back from a later libjpeg call.
  if (setjmp(err.jump)) {
    error = err.message;
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  components = d.num_components;
  d.out_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d);
  out.width = static_cast<int>(d.output_width);
  out.height = static_cast<int>(d.output_height);
  out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  std::vector<uint8_t> row(static_cast<size_t>(out.width) * d.output_components);
  while (d.output_scanline < d.output_height) {
    // The row number is read before jpeg_read_scanlines, which advances output_scanline.
    int y = static_cast<int>(d.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        // A grey sample is copied into all three channels, so out holds 3 bytes a pixel for both
        // kinds of stream.
        out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] =
            row[static_cast<size_t>(x) * d.output_components + (components == 1 ? 0 : c)];
      }
    }
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  // A warning fails the decode even though every row was delivered, because libjpeg carries on
  // over damaged data.
  if (err.warnings > 0) {
    error = std::string("warning: ") + err.message;
    return false;
  }
  return true;
}

// Pictures of different sizes score 0, and identical ones 99 in place of infinity. An error of 1
// in every compared sample gives a mean square of 1, about 48.1 dB.
double Psnr(const Picture& a, const Picture& b, int components) {
  if (a.width != b.width || a.height != b.height) return 0;
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    for (int c = 0; c < 3; ++c) {
      if (components == 1 && c != 1) continue;
      double d = static_cast<double>(a.rgb[i + c]) - b.rgb[i + c];
      sum += d * d;
      ++count;
    }
  }
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / count));
}

// ---- reference encoder ----------------------------------------------------------

namespace {

// The first index of the Huffman arrays runs luminance DC, luminance AC, chrominance DC,
// chrominance AC. In quant, 0 is luminance and 1 chrominance.
struct Tables {
  int quant[2][64];  // Q in natural order
  uint8_t bits[4][17];
  uint8_t values[4][256];
  int valueCount[4];
  int zigzag[64];
  uint16_t code[4][256];
  uint8_t size[4][256];
};

// A libjpeg compressor is set up just for its tables and never started. Everything needed is
// copied before jpeg_destroy_compress frees them.
void LoadTables(int quality, Tables& t) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  c.in_color_space = JCS_RGB;
  c.input_components = 3;
  jpeg_set_defaults(&c);
  // TRUE keeps each divisor within 255, so it fits the single byte a baseline DQT entry has.
  jpeg_set_quality(&c, quality, TRUE);
  for (int q = 0; q < 2; ++q) {
    for (int i = 0; i < 64; ++i) t.quant[q][i] = c.quant_tbl_ptrs[q]->quantval[i];
  }
  JHUFF_TBL* huff[4] = {c.dc_huff_tbl_ptrs[0], c.ac_huff_tbl_ptrs[0], c.dc_huff_tbl_ptrs[1], c.ac_huff_tbl_ptrs[1]};
  for (int h = 0; h < 4; ++h) {
    int n = 0;
    for (int l = 1; l <= 16; ++l) {
      t.bits[h][l] = huff[h]->bits[l];
      n += huff[h]->bits[l];
    }
    t.valueCount[h] = n;
    std::memcpy(t.values[h], huff[h]->huffval, static_cast<size_t>(n));
    // Canonical codes, shortest first.
    std::memset(t.size[h], 0, sizeof t.size[h]);
    // Codes of one length count upwards, and each step to the next length appends a zero bit. One
    // code of length 2 and two of length 3 become 00, 010 and 011.
    unsigned code = 0;
    int k = 0;
    for (int l = 1; l <= 16; ++l) {
      for (int i = 0; i < t.bits[h][l]; ++i, ++k) {
        t.code[h][t.values[h][k]] = static_cast<uint16_t>(code++);
        t.size[h][t.values[h][k]] = static_cast<uint8_t>(l);
      }
      code <<= 1;
    }
  }
  jpeg_destroy_compress(&c);
  // The zigzag walk over the anti-diagonals.
  int k = 0;
  // s is row plus column. Even diagonals climb from bottom left and odd ones descend, so the walk
  // starts 0, 1, 8, 16, 9, 2.
  for (int s = 0; s < 15; ++s) {
    int lo = std::max(0, s - 7), hi = std::min(s, 7);
    if (s % 2 == 0) {
      for (int row = hi; row >= lo; --row) t.zigzag[k++] = row * 8 + (s - row);
    } else {
      for (int row = lo; row <= hi; ++row) t.zigzag[k++] = row * 8 + (s - row);
    }
  }
}

// Collects bits, high bit first, and appends each full byte to the caller's vector. That vector
// must outlive it and take no other bytes until Flush.
struct BitOut {
  std::vector<uint8_t>& out;
  int acc = 0, n = 0;
  void Bit(int b) {
    acc = (acc << 1) | b;
    if (++n == 8) {
      out.push_back(static_cast<uint8_t>(acc));
      // The stuffed zero keeps a data byte of 0xFF from reading as a marker.
      if (acc == 0xFF) out.push_back(0);
      acc = n = 0;
    }
  }
  // A length of 0 writes nothing, which the coding of a zero DC difference relies on.
  void Put(unsigned value, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((value >> i) & 1);
  }
  // Bit sets n back to 0 on a full byte, which ends the loop; on a byte boundary nothing is added.
  void Flush() {
    while (n != 0) Bit(1);
  }
};

void Word(std::vector<uint8_t>& o, int v) {
  o.push_back(static_cast<uint8_t>(v >> 8));
  o.push_back(static_cast<uint8_t>(v));
}

// Adds half the divisor, then shifts: with n = 2, 7 gives 2 and -7 gives -2. n must be at least 1.
int Descale(int64_t x, int n) { return static_cast<int>((x + (int64_t{1} << (n - 1))) >> n); }

// One 8-point pass in integer arithmetic. The row pass leaves its results 4 times too large to
// keep precision, and the column pass takes that out again. After both, coefficients are 8 times
// their true size: a flat block of 10 gives a DC of 640, not 80.
void Dct1d(const int in[8], int out[8], bool first) {
  int t0 = in[0] + in[7], t7 = in[0] - in[7], t1 = in[1] + in[6], t6 = in[1] - in[6];
  int t2 = in[2] + in[5], t5 = in[2] - in[5], t3 = in[3] + in[4], t4 = in[3] - in[4];
  int t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
  const int sh = first ? 11 : 15;
  out[0] = first ? (t10 + t11) * 4 : Descale(t10 + t11, 2);
  out[4] = first ? (t10 - t11) * 4 : Descale(t10 - t11, 2);
  int z1 = (t12 + t13) * 4433;
  out[2] = Descale(z1 + t13 * 6270, sh);
  out[6] = Descale(z1 - t12 * 15137, sh);
  int a = t4 + t7, b = t5 + t6, c = t4 + t6, d = t5 + t7;
  // z5 needs the plain sums c and d, so it is formed before they are scaled below.
  int z5 = (c + d) * 9633;
  int p4 = t4 * 2446, p5 = t5 * 16819, p6 = t6 * 25172, p7 = t7 * 12299;
  a *= -7373;
  b *= -20995;
  c = z5 - c * 16069;
  d = z5 - d * 3196;
  out[7] = Descale(p4 + a + c, sh);
  out[5] = Descale(p5 + b + d, sh);
  out[3] = Descale(p6 + b + c, sh);
  out[1] = Descale(p7 + a + d, sh);
}

// The number of bits in the magnitude: 0 gives 0, while 5 and -5 both give 3.
int Category(int v) {
  int m = v < 0 ? -v : v, s = 0;
  while (m) {
    ++s;
    m >>= 1;
  }
  return s;
}

}  // namespace

// Writes all headers first, then takes each MCU through sampling, transform, quantisation and
// Huffman coding. Source reads are not checked against sourceSize.
std::vector<uint8_t> ReferenceEncode(const JpegParams& p) {
  Tables t;
  LoadTables(p.quality, t);
  const int bpp = p.bitsPerPixel;
  const int comps = bpp == 8 ? 1 : 3;
  // Sampling 0 gives 16 x 16 MCUs, 1 gives 16 x 8 and 2 gives 8 x 8; grey uses 8 x 8 whatever the
  // sampling says.
  const int w = comps == 1 ? 8 : (p.sampling == 2 ? 8 : 16);
  const int h = comps == 1 ? 8 : (p.sampling == 0 ? 16 : 8);
  const int width = static_cast<int>(p.width), height = static_cast<int>(p.height);
  const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  const bool blueFirst = p.colourOrder == 1;

  std::vector<uint8_t> o;
  Word(o, 0xFFD8);
  const uint8_t app0[] = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  o.insert(o.end(), app0, app0 + sizeof app0);
  const int tables = comps == 1 ? 2 : 4;
  int dhtLength = 2;
  // Each table takes a class and id byte, 16 counts and its values.
  for (int i = 0; i < tables; ++i) dhtLength += 17 + t.valueCount[i];
  Word(o, 0xFFC4);
  Word(o, dhtLength);
  const int classId[4] = {0x00, 0x10, 0x01, 0x11};
  for (int i = 0; i < tables; ++i) {
    o.push_back(static_cast<uint8_t>(classId[i]));
    o.insert(o.end(), t.bits[i] + 1, t.bits[i] + 17);
    o.insert(o.end(), t.values[i], t.values[i] + t.valueCount[i]);
  }
  const int qn = comps == 1 ? 1 : 2;
  Word(o, 0xFFDB);
  Word(o, 2 + 65 * qn);
  for (int q = 0; q < qn; ++q) {
    o.push_back(static_cast<uint8_t>(q));
    for (int k = 0; k < 64; ++k) o.push_back(static_cast<uint8_t>(t.quant[q][t.zigzag[k]]));
  }
  Word(o, 0xFFC0);
  Word(o, 8 + 3 * comps);
  o.push_back(8);
  Word(o, height);
  Word(o, width);
  o.push_back(static_cast<uint8_t>(comps));
  for (int c = 0; c < comps; ++c) {
    o.push_back(static_cast<uint8_t>(c + 1));
    // Luminance factors are the MCU size in blocks, 0x22 for 16 x 16 and 0x21 for 16 x 8;
    // chrominance has one block each.
    o.push_back(static_cast<uint8_t>(c == 0 ? (w / 8) * 16 + h / 8 : 0x11));
    o.push_back(static_cast<uint8_t>(c == 0 ? 0 : 1));
  }
  Word(o, 0xFFDA);
  Word(o, 6 + 2 * comps);
  o.push_back(static_cast<uint8_t>(comps));
  for (int c = 0; c < comps; ++c) {
    o.push_back(static_cast<uint8_t>(c + 1));
    o.push_back(c == 0 ? 0x00 : 0x11);
  }
  o.push_back(0);
  o.push_back(63);
  o.push_back(0);

  BitOut bits{o};
  int predictor[3] = {0, 0, 0};
  const int cols = (width + w - 1) / w, rows = (height + h - 1) / h;
  for (int m = 0; m < cols * rows; ++m) {
    // left is how many picture rows remain from the top of this MCU row: for height 24 and h 16
    // the second row has 8.
    const int x0 = (m % cols) * w, r = m / cols, left = height - r * h;
    const int n = std::min(w, width - x0);
    int plane[3][16][16];
    for (int i = 0; i < h; ++i) {
      // Rows below the picture repeat the last real one. left is at least 1, so row i - 1 exists.
      if (i >= left) {
        for (int c = 0; c < comps; ++c) std::memcpy(plane[c][i], plane[c][i - 1], sizeof plane[c][i]);
        continue;
      }
      // Picture row r * h + i lies at height - 1 - (r * h + i) in the bottom-up source, which is
      // left - 1 - i.
      const uint8_t* row = p.source + static_cast<size_t>(left - 1 - i) * stride;
      for (int x = 0; x < w; ++x) {
        // Columns past the right edge repeat the last pixel: at width 17 the second MCU has n = 1
        // and reads column 16 throughout.
        const int sx = x0 + std::min(x, n - 1);
        if (comps == 1) {
          plane[0][i][x] = row[sx];
          continue;
        }
        int R, G, B;
        if (bpp == 16) {
          int v = row[2 * sx] | (row[2 * sx + 1] << 8);
          int lo = (v & 31) * 8, mid = ((v >> 5) & 31) * 8, hi = ((v >> 10) & 31) * 8;
          R = blueFirst ? hi : lo;
          G = mid;
          B = blueFirst ? lo : hi;
        } else {
          const uint8_t* px = row + static_cast<size_t>(sx) * (bpp / 8);
          R = blueFirst ? px[2] : px[0];
          G = px[1];
          B = blueFirst ? px[0] : px[2];
        }
        // The luminance weights add up to 256, so white stays 255. The chrominance weights cancel,
        // so grey gives 128; pure blue or red reaches 256 and needs the clamp.
        plane[0][i][x] = std::min((77 * R + 150 * G + 29 * B + 128) >> 8, 255);
        plane[1][i][x] = std::clamp(((128 * B + 128 - 43 * R - 85 * G) >> 8) + 128, 0, 255);
        plane[2][i][x] = std::clamp(((128 * R + 128 - 107 * G - 21 * B) >> 8) + 128, 0, 255);
      }
    }
    // Blocks of the MCU in coding order, each with its component.
    std::vector<std::pair<int, std::vector<int>>> blocks;
    for (int by = 0; by < h / 8; ++by) {
      for (int bx = 0; bx < w / 8; ++bx) {
        std::vector<int> b(64);
        for (int k = 0; k < 64; ++k) b[k] = plane[0][by * 8 + k / 8][bx * 8 + k % 8];
        blocks.push_back({0, b});
      }
    }
    for (int c = 1; c < comps; ++c) {
      std::vector<int> b(64);
      for (int k = 0; k < 64; ++k) {
        const int y = k / 8, x = k % 8;
        if (w == 16 && h == 16) {
          // The average is cut, not rounded: samples 1, 2, 2, 2 add up to 7 and give 1.
          b[k] = (plane[c][2 * y][2 * x] + plane[c][2 * y][2 * x + 1] + plane[c][2 * y + 1][2 * x] +
                  plane[c][2 * y + 1][2 * x + 1]) >> 2;
        } else if (w == 16) {
          b[k] = (plane[c][y][2 * x] + plane[c][y][2 * x + 1]) >> 1;
        } else {
          b[k] = plane[c][y][x];
        }
      }
      blocks.push_back({c, b});
    }
    for (auto& [c, b] : blocks) {
      int work[64], coef[64], in[8], out[8];
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) in[x] = b[y * 8 + x] - 128;
        Dct1d(in, out, true);
        for (int x = 0; x < 8; ++x) work[y * 8 + x] = out[x];
      }
      for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) in[y] = work[y * 8 + x];
        Dct1d(in, out, false);
        for (int y = 0; y < 8; ++y) coef[y * 8 + x] = out[y];
      }
      int q[64];
      const int table = c == 0 ? 0 : 1;
      for (int k = 0; k < 64; ++k) {
        // The factor 8 removes the scale the two transform passes leave. A DC of 640 with divisor
        // 16 gives (640 + 64) / 128 = 5.
        const int div = 8 * t.quant[table][k];
        // Rounding works on the magnitude, so halves move away from zero on both sides; rounding
        // the signed value would treat negatives differently.
        const int mag = (std::abs(coef[k]) + div / 2) / div;
        q[k] = coef[k] < 0 ? -mag : mag;
      }
      const int dcT = c == 0 ? 0 : 2, acT = dcT + 1;
      // DC is coded as the change from the previous block of the same component, so block order
      // affects the bytes.
      const int diff = q[0] - predictor[c];
      predictor[c] = q[0];
      int s = Category(diff);
      bits.Put(t.code[dcT][s], t.size[dcT][s]);
      // A negative value is sent as the low s bits of value - 1: -5 has s = 3 and goes out as 010.
      bits.Put(static_cast<unsigned>(diff < 0 ? diff - 1 : diff) & ((1u << s) - 1), s);
      int run = 0;
      for (int k = 1; k < 64; ++k) {
        const int v = q[t.zigzag[k]];
        if (v == 0) {
          ++run;
          continue;
        }
        // A symbol holds a run of at most 15, so longer runs first emit 0xF0 for each 16 zeros. A
        // run of 35 becomes two of these and a run of 3.
        for (; run >= 16; run -= 16) bits.Put(t.code[acT][0xF0], t.size[acT][0xF0]);
        s = Category(v);
        bits.Put(t.code[acT][run * 16 + s], t.size[acT][run * 16 + s]);
        bits.Put(static_cast<unsigned>(v < 0 ? v - 1 : v) & ((1u << s) - 1), s);
        run = 0;
      }
      // The end-of-block code replaces trailing zeros; a block whose last zigzag coefficient is
      // non-zero is already full and gets none.
      if (q[t.zigzag[63]] == 0) bits.Put(t.code[acT][0], t.size[acT][0]);
    }
  }
  bits.Flush();
  Word(o, 0xFFD9);
  return o;
}

// Headers are jumped over by their length field, while coded data is walked byte by byte, passing
// stuffed zeros and restart markers. A stream cut off before a length field ends the list early.
std::vector<std::pair<int, int>> Segments(const std::vector<uint8_t>& j) {
  std::vector<std::pair<int, int>> s;
  size_t i = 0;
  while (i + 1 < j.size()) {
    if (j[i] != 0xFF) {
      ++i;  // entropy-coded data
      continue;
    }
    const int marker = 0xFF00 | j[i + 1];
    if (j[i + 1] == 0x00 || (j[i + 1] >= 0xD0 && j[i + 1] <= 0xD7)) {
      i += 2;
      continue;
    }
    if (marker == 0xFFD8 || marker == 0xFFD9) {
      s.push_back({marker, 0});
      i += 2;
      continue;
    }
    if (i + 3 >= j.size()) break;
    const int length = (j[i + 2] << 8) | j[i + 3];
    s.push_back({marker, length});
    // The length counts its own two bytes but not the marker's, hence the extra 2.
    i += 2 + static_cast<size_t>(length);
  }
  return s;
}

// The golden checksums depend on both constants and on the byte order, so changing any of them
// invalidates the stored values.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace jpegtest

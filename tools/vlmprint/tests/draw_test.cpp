// vlmprint's drawing commands: what the parser accepts and refuses, the PNG
// images it reads, and pages drawn through the printer DC and the real
// rendering core, read back from the stream.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host.h"
#include "jobfile.h"
#include "refused_jobs.h"
#include "testsupport/pclxl_reader.h"
#include "testsupport/pjl_reader.h"
#include "testsupport/png_file.h"
#include "testsupport/sysroot.h"

namespace {

using vlmprint::DrawOp;
using vlmprint::JobFile;
using vlmprint::ParseJobFile;

// ---- parser -------------------------------------------------------------------------------

TEST(DrawCommands, Accepted) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile("image pic some file.png\npage\n"
                           "pen geometric width=20 style=30,10 cap=flat join=miter color=#102030\n"
                           "brush hatch diagcross #FF0000 #00FF00\nbrush pattern 00FF00FF00FF00FF #000000\n"
                           "fillmode winding\nmove 10 20\nline 30 40 50 60\nbezier 1 2 3 4 5 6\nclose\nstrokefill\n"
                           "rect 0 0 100 -134217727\nclip rect 0 0 10 10 20 20 30 30\nmove 0 0\nline 5 5\nclip path\n"
                           "clip none\nbitblt pic 5 6 0x66\ncopybits pic 1 2\nstretch pic 100 0 0 100 halftone\n"
                           "stretchrop pic 0 0 9 9 mergecopy\npatblt 0 0 9 9 patinvert\n"
                           "gradient v 0 0 10 10 #000000 #FFFFFF\ngradient triangle 0 0 #FF0000 9 0 #00FF00 5 9 #0000FF\n"
                           "dib topdown\ndib bottomup\n",
                           &job, &error))
      << error;
  ASSERT_EQ(job.images.size(), 1u);
  EXPECT_EQ(job.images[0].file, "some file.png");
  ASSERT_EQ(job.steps.size(), 1u);
  const auto& d = job.steps[0].drawing;
  std::vector<DrawOp> ops;
  for (const auto& c : d) ops.push_back(c.op);
  const std::vector<DrawOp> expected = {
      DrawOp::Pen,       DrawOp::Brush,    DrawOp::Brush,    DrawOp::FillMode,     DrawOp::Move,
      DrawOp::Line,      DrawOp::Bezier,   DrawOp::Close,    DrawOp::StrokeFill,   DrawOp::Rect,
      DrawOp::ClipRects, DrawOp::Move,     DrawOp::Line,     DrawOp::ClipPath,     DrawOp::ClipNone,
      DrawOp::BitBlt,    DrawOp::CopyBits, DrawOp::Stretch,  DrawOp::StretchRop,   DrawOp::PatBlt,
      DrawOp::GradientRect, DrawOp::GradientTriangle, DrawOp::DibRows, DrawOp::DibRows};
  EXPECT_EQ(ops, expected);
  EXPECT_EQ(d[0].pen.width, 20);
  EXPECT_EQ(d[0].pen.dashes, (std::vector<LONG>{30, 10}));
  EXPECT_EQ(d[0].pen.cap, ULONG(ENDCAP_BUTT));
  EXPECT_EQ(d[0].pen.join, ULONG(JOIN_MITER));
  EXPECT_EQ(d[0].pen.color, COLORREF(0x302010));  // red in the low byte
  EXPECT_EQ(d[1].brush.hatch, ULONG(HS_DIAGCROSS));
  EXPECT_EQ(d[1].brush.background, COLORREF(0x00FF00));
  EXPECT_EQ(d[2].brush.pattern[1], 0xFF);
  EXPECT_EQ(d[2].brush.background, COLORREF(0xFFFFFF));
  EXPECT_EQ(d[9].points[3], -134217727);
  EXPECT_EQ(d[10].points.size(), 8u);
  EXPECT_EQ(d[15].rop3, 0x66u);
  EXPECT_EQ(d[17].mode, ULONG(HALFTONE));
  EXPECT_EQ(d[18].rop3, 0xC0u);
  EXPECT_EQ(d[20].mode, ULONG(GRADIENT_FILL_RECT_V));
  EXPECT_EQ(d[21].colors.size(), 3u);
  EXPECT_EQ(d[22].mode, 1u) << "topdown";
  EXPECT_EQ(d[23].mode, 0u) << "bottomup";
}

TEST(DrawCommands, TextCommands) {
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile("page\nfont \"DejaVu Sans\" 120 bold italic angle=90 charset=symbol\n"
                           "textcolor #FF0000\nbkmode transparent\ntext 10 20  two  words \xC3\xA9\n",
                           &job, &error))
      << error;
  const auto& d = job.steps[0].drawing;
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].font.face, u"DejaVu Sans");
  EXPECT_EQ(d[0].font.size, 120);
  EXPECT_TRUE(d[0].font.bold && d[0].font.italic);
  EXPECT_EQ(d[0].font.angle, 90);
  EXPECT_EQ(d[0].font.codePage, 42u);
  EXPECT_EQ(d[1].colors, (std::vector<COLORREF>{0x0000FF}));
  EXPECT_EQ(d[2].mode, 1u);
  EXPECT_EQ(d[3].points, (std::vector<LONG>{10, 20}));
  EXPECT_EQ(d[3].text, u"two  words \u00E9") << "the string keeps its inner spaces";
}

TEST(DrawCommands, Refused) {
  const vlmprinttest::RefusedJob cases[] = {
      {"rect 0 0 1 1\n", "line 1: drawing commands follow a page line"},
      {"page\nset copies 2\nrect 0 0 1 1\npage\n", "line 3: drawing commands follow a page line, not a setting"},
      {"page\nrect 0 0 1\n", "line 2: rect takes LEFT TOP RIGHT BOTTOM"},
      {"page\nrect 0 0 1 134217728\n", "line 2: rect takes LEFT TOP RIGHT BOTTOM"},
      {"page\nline 1 1\n", "line 2: line needs a move first"},
      {"page\nmove 0 0\nline 1\n", "line 3: line takes points X Y ..."},
      {"page\nmove 0 0\nbezier 1 2 3 4\n", "line 3: bezier takes three points X Y per segment"},
      {"page\nmove 0 0\nclose\n", "line 3: close needs a figure with a line or a bezier"},
      {"page\nstroke\n", "line 2: stroke needs a path (move, line, bezier)"},
      {"page\nclip path\n", "line 2: clip path needs a path (move, line, bezier)"},
      {"page\nmove 0 0\nline 1 1\npage\n", "line 2: the path is never drawn (stroke, fill, strokefill or clip path)"},
      {"page\nmove 0 0\nline 1 1\n", "line 2: the path is never drawn (stroke, fill, strokefill or clip path)"},
      {"page\npen cosmetic width=3\n", "line 2: pen: a cosmetic pen is 1 pixel wide and has no cap or join"},
      {"page\npen geometric style=alternate\n", "line 2: pen: the alternate style is for cosmetic pens"},
      {"page\npen geometric width=0\n", "line 2: pen: width takes a width from 1 to 100000, not \"0\""},
      {"page\npen geometric width=2 width=3\n", "line 2: pen: width given twice"},
      {"page\npen geometric colour=#000000\n",
       "line 2: pen: \"colour=#000000\" is not width=, style=, cap=, join= or color="},
      {"page\npen geometric color=red\n", "line 2: pen: color takes a colour #RRGGBB, not \"red\""},
      {"page\npen dotted\n", "line 2: pen takes null, cosmetic or geometric"},
      {"page\nbrush solid #12345\n", "line 2: brush solid takes a colour #RRGGBB"},
      {"page\nbrush hatch zigzag #000000\n",
       "line 2: brush takes null, solid #RRGGBB, hatch horizontal|vertical|fdiagonal|bdiagonal|cross|diagcross "
       "#FG [#BG], or pattern HEX16 #FG [#BG]"},
      {"page\nbrush pattern 00FF00FF00FF00F #000000\n",
       "line 2: brush takes null, solid #RRGGBB, hatch horizontal|vertical|fdiagonal|bdiagonal|cross|diagcross "
       "#FG [#BG], or pattern HEX16 #FG [#BG]"},
      {"page\nfillmode evenodd\n", "line 2: fillmode takes alternate or winding"},
      {"page\nbitblt pic 0 0\n", "line 2: bitblt needs an image named by an earlier image command"},
      {"image pic a.png\npage\nbitblt pic 0 0 0x5A\n",
       "line 3: bitblt: the raster operation does not read the image (use patblt)"},
      {"image pic a.png\npage\nbitblt pic 0 0 0xG0\n", "line 3: bitblt takes IMAGE X Y [ROP]"},
      {"image pic a.png\npage\nstretch pic 0 0 1 1 bilinear\n",
       "line 3: stretch takes IMAGE LEFT TOP RIGHT BOTTOM [coloroncolor|halftone]"},
      {"page\npatblt 0 0 1 1 srccopy\n", "line 2: patblt: the raster operation reads a source (use bitblt)"},
      {"page\ngradient d 0 0 1 1 #000000 #FFFFFF\n",
       "line 2: gradient takes h|v LEFT TOP RIGHT BOTTOM #RRGGBB #RRGGBB, or triangle ..."},
      {"page\ngradient triangle 0 0 #000000 1 1 #FFFFFF\n",
       "line 2: gradient triangle takes X Y #RRGGBB three times"},
      {"page\nclip rect 0 0 1\n", "line 2: clip takes none, path, or rect LEFT TOP RIGHT BOTTOM ..."},
      {"image a x.png\nimage a y.png\n", "line 2: image \"a\" is named twice"},
      {"image a\n", "line 1: image needs a name and a PNG file"},
      {"page\nfont Sans\n", "line 2: font takes FACE SIZE [bold] [italic] [angle=DEGREES] [charset=ansi|symbol|shiftjis]"},
      {"page\nfont \"Sans 12\n", "line 2: font: the quoted face has no end"},
      {"page\nfont Sans 12 charset=koi8\n",
       "line 2: font takes FACE SIZE [bold] [italic] [angle=DEGREES] [charset=ansi|symbol|shiftjis]"},
      {"page\ntext 1 2\n", "line 2: text takes X Y STRING"},
      {"page\ntext 1 2 \xFF\n", "line 2: text: the string is not UTF-8 text"},
      {"page\ntextcolor red\n", "line 2: textcolor takes #RRGGBB"},
      {"page\nbkmode clear\n", "line 2: bkmode takes opaque or transparent"},
      {"page\ndib upsidedown\n", "line 2: dib takes bottomup or topdown"},
  };
  vlmprinttest::ExpectRefused(cases);
}

// ---- PNG images ------------------------------------------------------------------------------

std::vector<BYTE> EncodePng(int width, int height, png_uint_32 format, const std::vector<BYTE>& pixels,
                            const std::vector<BYTE>& colormap = {}, int entries = 0) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(entries);
  png_alloc_size_t size = 0;
  const void* map = colormap.empty() ? nullptr : colormap.data();
  EXPECT_TRUE(png_image_write_get_memory_size(image, size, 0, pixels.data(), 0, map));
  std::vector<BYTE> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map));
  out.resize(size);
  return out;
}

TEST(PngImages, FormatsAndPixels) {
  struct Case {
    const char* name;
    std::vector<BYTE> png;
    ULONG format;
    std::vector<BYTE> firstRow;  // the bitmap's first bytes
    std::vector<ULONG> palette;  // first entries
  };
  const std::vector<BYTE> rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90};  // three pixels, one row
  const std::vector<BYTE> rgba = {10, 20, 30, 255, 0, 0, 0, 0};        // opaque, then transparent
  const std::vector<BYTE> grey = {0, 128, 255};
  const std::vector<BYTE> indices = {1, 0, 2};
  const std::vector<BYTE> map = {255, 0, 0, 0, 255, 0, 0, 0, 255};
  const Case cases[] = {
      {"rgb", EncodePng(3, 1, PNG_FORMAT_RGB, rgb), BMF_24BPP, {30, 20, 10, 60, 50, 40}, {}},
      {"rgba onto white", EncodePng(2, 1, PNG_FORMAT_RGBA, rgba), BMF_32BPP, {30, 20, 10, 0, 255, 255, 255, 0}, {}},
      {"grey", EncodePng(3, 1, PNG_FORMAT_GRAY, grey), BMF_8BPP, {0, 128, 255}, {0x000000, 0x010101}},
      {"palette", EncodePng(3, 1, PNG_FORMAT_RGB_COLORMAP, indices, map, 3), BMF_8BPP, {1, 0, 2},
       {0x0000FF, 0x00FF00, 0xFF0000}},
      {"one bit", vlmtest::ReadFileBytes(std::string(VLM_TEST_SOURCE_DIR) + "/samples/mark.png"), BMF_1BPP, {},
       {0x000000, 0xFFFFFF}},
      {"photo", vlmtest::ReadFileBytes(std::string(VLM_TEST_SOURCE_DIR) + "/samples/photo.png"), BMF_24BPP, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vlmprint::JobImage image, header;
    std::string error;
    ASSERT_TRUE(vlmprint::DecodePng(c.png, &image, &error)) << error;
    EXPECT_EQ(image.format, c.format);
    // The header alone tells what the rows will take.
    ASSERT_TRUE(vlmprint::ReadPngHeader(c.png, &header, &error)) << error;
    EXPECT_EQ(header.format, image.format);
    EXPECT_EQ(header.stride, image.stride);
    EXPECT_EQ(header.height, image.height);
    EXPECT_TRUE(header.bits.empty());
    EXPECT_EQ(image.stride % 4, 0);
    EXPECT_EQ(image.bits.size(), static_cast<size_t>(image.stride) * image.height);
    ASSERT_GE(image.bits.size(), c.firstRow.size());
    EXPECT_EQ(std::vector<BYTE>(image.bits.begin(), image.bits.begin() + c.firstRow.size()), c.firstRow);
    ASSERT_GE(image.palette.size(), c.palette.size());
    for (size_t i = 0; i < c.palette.size(); ++i) EXPECT_EQ(image.palette[i], c.palette[i]) << i;
  }
}

TEST(PngImages, BadFilesAreRefused) {
  std::vector<BYTE> good = EncodePng(3, 1, PNG_FORMAT_RGB, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  std::vector<BYTE> truncated(good.begin(), good.end() - 20);
  std::vector<BYTE> crc = good;
  crc[40] ^= 0xFF;  // inside the image data
  std::vector<BYTE> huge = good;
  huge[16] = 0x7F;  // width 2^31-ish (the IHDR CRC then fails too)
  std::vector<BYTE> text = {'h', 'e', 'l', 'l', 'o'};
  for (const auto& bytes : {truncated, crc, huge, text, std::vector<BYTE>{}}) {
    vlmprint::JobImage image;
    std::string error;
    EXPECT_FALSE(vlmprint::DecodePng(bytes, &image, &error));
    EXPECT_FALSE(error.empty());
  }

  vlmtest::TempDir dir;
  std::ofstream(dir.file("bad.png"), std::ios::binary) << "not a png";
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile("image a bad.png\n", &job, &error));
  EXPECT_FALSE(vlmprint::LoadJobImages(&job, dir.path(), &error));
  EXPECT_EQ(error, "line 1: image a: not a PNG file: bad.png");
  ASSERT_TRUE(ParseJobFile("\nimage b missing.png\n", &job, &error));
  EXPECT_FALSE(vlmprint::LoadJobImages(&job, dir.path(), &error));
  EXPECT_EQ(error, "line 2: image b: cannot read " + dir.file("missing.png") + ": No such file or directory");
  ASSERT_TRUE(ParseJobFile("image c .\n", &job, &error));
  EXPECT_FALSE(vlmprint::LoadJobImages(&job, dir.path(), &error));
  EXPECT_EQ(error, "line 1: image c: " + dir.path() + "/. is a folder, not a file");
}

// Images are decoded when a page draws them, not when the job is read: a
// job naming one image of 64 megapixels (192 MiB decoded) 64 times is read
// without decoding it, its names share one file, and a job whose drawn
// images would take more than a job may hold is refused before it prints.
TEST(JobImages, DecodedWhenDrawnAndHeldWithinABound) {
  vlmtest::TempDir dir;
  ASSERT_TRUE(vlmtest::WriteRgbPng(dir.file("plain.png"), 8192, 8192,
                                   [](uint32_t, uint8_t* rgb) { std::memset(rgb, 0xFF, 8192 * 3); }));
  ASSERT_LT(std::filesystem::file_size(dir.file("plain.png")), 1u << 20);
  std::string text;
  for (int i = 0; i < 64; ++i) text += "image n" + std::to_string(i) + " plain.png\n";
  text += "page\ncopybits n0 0 0\ncopybits n63 0 0\n";
  JobFile job;
  std::string error;
  ASSERT_TRUE(ParseJobFile(text, &job, &error)) << error;
  ASSERT_TRUE(vlmprint::LoadJobImages(&job, dir.path(), &error)) << error;
  for (size_t i = 0; i < job.images.size(); ++i) {
    EXPECT_TRUE(job.images[i].bits.empty()) << i;
    EXPECT_EQ(job.images[i].sameFileAs, i == 0 ? -1 : 0) << i;
  }
  EXPECT_EQ(job.images[0].format, ULONG(BMF_24BPP));
  EXPECT_EQ(job.images[0].stride, 8192 * 3);

  // Five files of 192 MiB each fit the bound; six do not, named or drawn
  // however often.
  text.clear();
  for (int i = 0; i < 6; ++i) {
    std::filesystem::copy_file(dir.file("plain.png"), dir.file("copy" + std::to_string(i) + ".png"));
    text += "image c" + std::to_string(i) + " copy" + std::to_string(i) + ".png\n";
  }
  text += "page\n";
  for (int i = 0; i < 5; ++i) text += "copybits c" + std::to_string(i) + " 0 0\n";
  ASSERT_TRUE(ParseJobFile(text, &job, &error)) << error;
  EXPECT_TRUE(vlmprint::LoadJobImages(&job, dir.path(), &error)) << error;
  ASSERT_TRUE(ParseJobFile(text + "page\ncopybits c5 0 0\ncopybits c0 0 0\n", &job, &error)) << error;
  EXPECT_FALSE(vlmprint::LoadJobImages(&job, dir.path(), &error));
  EXPECT_EQ(error, "the images the job draws take 1152 MiB decoded, more than the 1024 MiB a job may hold");
}

// A PNG chunk with its length and check value.
std::vector<BYTE> Chunk(const char* type, const std::vector<BYTE>& data) {
  std::vector<BYTE> out;
  auto be32 = [&](uLong v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(BYTE(v >> shift));
  };
  be32(data.size());
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  be32(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(), uInt(data.size())));
  return out;
}

// A 16 x 16 grey PNG whose image data is `idat`, every chunk's check value right.
std::vector<BYTE> GreyPng(const std::vector<BYTE>& idat) {
  std::vector<BYTE> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& c : {Chunk("IHDR", {0, 0, 0, 16, 0, 0, 0, 16, 8, 0, 0, 0, 0}), Chunk("IDAT", idat), Chunk("IEND", {})})
    png.insert(png.end(), c.begin(), c.end());
  return png;
}

std::vector<BYTE> Deflated(size_t rows) {
  std::vector<BYTE> raw;
  for (size_t y = 0; y < rows; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < 16; ++x) raw.push_back(BYTE(x * 16 + y));
  }
  std::vector<BYTE> out(compressBound(uLong(raw.size())));
  uLongf size = uLongf(out.size());
  EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

// A one-bit PNG written by libpng: `rows` hold the packed rows as the file
// stores them (padding bits included), `palette` the PLTE entries of a
// palette image; `trns` adds a transparent colour (grey 0) or entry (0),
// `gamma` a gAMA chunk.
std::vector<BYTE> OneBitPng(int width, int height, int colorType, bool interlaced, const std::vector<BYTE>& rows,
                            const std::vector<png_color>& palette = {}, bool trns = false, bool gamma = false) {
  std::vector<BYTE> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    ADD_FAILURE() << "libpng could not write the test image";
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, size_t n) {
        auto* to = static_cast<std::vector<BYTE>*>(png_get_io_ptr(p));
        to->insert(to->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 1, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  png_byte alpha = 0;
  png_color_16 grey{};
  if (trns) png_set_tRNS(png, info, &alpha, colorType == PNG_COLOR_TYPE_PALETTE ? 1 : 0, &grey);
  if (gamma) png_set_gAMA_fixed(png, info, 100000);
  png_write_info(png, info);
  const size_t rowBytes = size_t(width + 7) / 8;
  std::vector<png_bytep> pointers;
  for (int y = 0; y < height; ++y) pointers.push_back(const_cast<BYTE*>(&rows[size_t(y) * rowBytes]));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// libpng's simplified reader begun on `bytes`; false with its message.
bool BeginReference(const std::vector<BYTE>& bytes, png_image* image, std::string* message) {
  std::memset(image, 0, sizeof *image);
  image->version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(image, bytes.data(), bytes.size())) return true;
  *message = image->message;
  return false;
}

// What libpng's simplified reader makes of a two-colour image, packed into a
// 1-bit bitmap pixel by pixel: the reference the row reading must equal.
bool ReferenceOneBit(const std::vector<BYTE>& bytes, vlmprint::JobImage* out, std::string* message) {
  png_image image;
  if (!BeginReference(bytes, &image, message)) return false;
  const bool grey = !(image.format & PNG_FORMAT_FLAG_COLORMAP);
  image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB_COLORMAP;
  const png_color white = {255, 255, 255};
  std::vector<BYTE> samples(size_t(image.width) * image.height), colormap(3 * 256);
  if (!png_image_finish_read(&image, &white, samples.data(), 0, colormap.data())) {
    *message = image.message;
    return false;
  }
  out->width = LONG(image.width), out->height = LONG(image.height);
  out->stride = LONG((image.width + 31) / 32 * 4);
  out->bits.assign(size_t(out->stride) * image.height, 0);
  for (png_uint_32 y = 0; y < image.height; ++y)
    for (png_uint_32 x = 0; x < image.width; ++x) {
      const BYTE v = samples[size_t(y) * image.width + x];
      if (grey ? v >= 128 : v == 1) out->bits[size_t(y) * out->stride + x / 8] |= BYTE(0x80 >> (x % 8));
    }
  out->palette.clear();
  if (grey) out->palette = {0x000000, 0xFFFFFF};
  else
    for (png_uint_32 i = 0; i < image.colormap_entries; ++i)
      out->palette.push_back(colormap[3 * i] | colormap[3 * i + 1] << 8 | colormap[3 * i + 2] << 16);
  out->palette.resize(2, 0xFFFFFF);
  return true;
}

// Two-colour images are read as rows of bits, and give the pixels and
// palette the simplified reader gives: plain grey and palette images of odd
// widths (the file's padding bits set), interlaced ones, and those the rows
// cannot be taken from as they are (a transparent colour, a palette under a
// gamma). A file cut anywhere fails in the same words either way.
TEST(PngImages, OneBitRowsAsTheSimplifiedReaderGivesThem) {
  const int width = 13, height = 9;
  std::vector<BYTE> rows(size_t(width + 7) / 8 * height);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = BYTE(i * 37 + 11) | (i % 2 ? 0x07 : 0);
  const std::vector<png_color> two = {{200, 10, 20}, {5, 250, 60}}, one = {{40, 40, 40}};
  const struct {
    const char* what;
    std::vector<BYTE> png;
  } cases[] = {
      {"grey", OneBitPng(width, height, PNG_COLOR_TYPE_GRAY, false, rows)},
      {"grey interlaced", OneBitPng(width, height, PNG_COLOR_TYPE_GRAY, true, rows)},
      {"grey with a transparent black", OneBitPng(width, height, PNG_COLOR_TYPE_GRAY, false, rows, {}, true)},
      {"grey under a gamma", OneBitPng(width, height, PNG_COLOR_TYPE_GRAY, false, rows, {}, false, true)},
      {"palette of two", OneBitPng(width, height, PNG_COLOR_TYPE_PALETTE, false, rows, two)},
      {"palette of two interlaced", OneBitPng(width, height, PNG_COLOR_TYPE_PALETTE, true, rows, two)},
      {"palette of one", OneBitPng(width, height, PNG_COLOR_TYPE_PALETTE, false, std::vector<BYTE>(rows.size()), one)},
      {"palette with a transparent entry", OneBitPng(width, height, PNG_COLOR_TYPE_PALETTE, false, rows, two, true)},
      {"palette under a gamma", OneBitPng(width, height, PNG_COLOR_TYPE_PALETTE, false, rows, two, false, true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.png.empty());
    for (size_t size = c.png.size() + 1; size-- > 0;) {
      SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
      const std::vector<BYTE> bytes(c.png.begin(), c.png.begin() + long(size));
      vlmprint::JobImage image, reference;
      std::string error, message;
      const bool read = vlmprint::DecodePng(bytes, &image, &error);
      ASSERT_EQ(read, ReferenceOneBit(bytes, &reference, &message)) << error << " / " << message;
      if (!read) {
        if (size >= 33) {
          EXPECT_NE(error.find("(" + message + ")"), std::string::npos) << error;
        }
        continue;
      }
      EXPECT_EQ(image.format, ULONG(BMF_1BPP));
      EXPECT_EQ(image.stride, reference.stride);
      EXPECT_EQ(image.bits, reference.bits);
      EXPECT_EQ(image.palette, reference.palette);
    }
  }
}

// ---- plain 8-bit images, read before libpng ----------------------------------------------

// A PNG file of 8-bit grey or colour rows of random bytes under the filter
// types `filters` gives each row (cycled), its image data split into IDAT
// chunks of `piece` bytes. `before` and `after` are chunks put before and
// after the image data; `mangle` changes the zlib stream before it is split.
struct PlainSpec {
  int width = 13, height = 7;
  bool colour = true;
  std::vector<BYTE> filters = {0, 1, 2, 3, 4};
  size_t piece = 97;
  std::vector<std::vector<BYTE>> before{}, after{};
  unsigned seed = 1;
  void (*mangle)(std::vector<BYTE>&, std::vector<BYTE>&) = nullptr;  // (raw rows, zlib stream)
  BYTE bitDepth = 8, interlace = 0;
};

std::vector<BYTE> BigEndian(uint32_t v) { return {BYTE(v >> 24), BYTE(v >> 16), BYTE(v >> 8), BYTE(v)}; }

std::vector<BYTE> PlainPng(const PlainSpec& spec) {
  const size_t rowBytes = size_t(spec.width) * (spec.colour ? 3 : 1) * spec.bitDepth / 8;
  std::vector<BYTE> raw;
  unsigned state = spec.seed;
  for (int y = 0; y < spec.height; ++y) {
    raw.push_back(spec.filters[size_t(y) % spec.filters.size()]);
    for (size_t i = 0; i < rowBytes; ++i) raw.push_back(BYTE((state = state * 1103515245u + 12345u) >> 16));
  }
  std::vector<BYTE> zlib(compressBound(uLong(raw.size())));
  uLongf size = uLongf(zlib.size());
  EXPECT_EQ(compress(zlib.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  zlib.resize(size);
  if (spec.mangle) spec.mangle(raw, zlib);
  std::vector<BYTE> header = BigEndian(uint32_t(spec.width));
  for (BYTE b : BigEndian(uint32_t(spec.height))) header.push_back(b);
  for (BYTE b : {spec.bitDepth, BYTE(spec.colour ? 2 : 0), BYTE(0), BYTE(0), spec.interlace}) header.push_back(b);
  std::vector<BYTE> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto add = [&](const std::vector<BYTE>& chunk) { png.insert(png.end(), chunk.begin(), chunk.end()); };
  add(Chunk("IHDR", header));
  for (const auto& c : spec.before) add(c);
  for (size_t at = 0; at < zlib.size(); at += spec.piece)
    add(Chunk("IDAT", std::vector<BYTE>(zlib.begin() + long(at), zlib.begin() + long(std::min(zlib.size(), at + spec.piece)))));
  for (const auto& c : spec.after) add(c);
  add(Chunk("IEND", {}));
  return png;
}

// What the reading before this one gave: libpng's simplified reader into the
// bitmap DecodePng makes of an 8-bit grey or colour image (16-bit samples
// taken as sRGB-encoded, as 8-bit ones are).
bool ReferencePlain(const std::vector<BYTE>& bytes, vlmprint::JobImage* out, std::string* message) {
  png_image image;
  if (!BeginReference(bytes, &image, message)) return false;
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  const bool colour = image.format & PNG_FORMAT_FLAG_COLOR;
  image.format = colour ? PNG_FORMAT_BGR : PNG_FORMAT_GRAY;
  out->width = LONG(image.width), out->height = LONG(image.height);
  out->stride = LONG((image.width * (colour ? 24 : 8) + 31) / 32 * 4);
  out->bits.assign(size_t(out->stride) * image.height, 0);
  const png_color white = {255, 255, 255};
  if (!png_image_finish_read(&image, &white, out->bits.data(), out->stride, nullptr)) {
    *message = image.message;
    return false;
  }
  out->format = colour ? BMF_24BPP : BMF_8BPP;
  out->palette.clear();
  for (ULONG g = 0; !colour && g < 256; ++g) out->palette.push_back(g | g << 8 | g << 16);
  return true;
}

// DecodePng's outcome is the reference's: the same bitmap, or a failure in
// its words.
void ExpectAsReference(const std::vector<BYTE>& bytes) {
  vlmprint::JobImage image, reference;
  std::string error, message;
  const bool read = vlmprint::DecodePng(bytes, &image, &error);
  ASSERT_EQ(read, ReferencePlain(bytes, &reference, &message)) << error << " / " << message;
  if (!read) {
    EXPECT_NE(error.find("(" + message + ")"), std::string::npos) << error;
    return;
  }
  EXPECT_EQ(image.format, reference.format);
  EXPECT_EQ(image.stride, reference.stride);
  EXPECT_EQ(image.bits, reference.bits);
  EXPECT_EQ(image.palette, reference.palette);
}

size_t CountChunks(const std::vector<BYTE>& png, const char* type) {
  size_t n = 0;
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    n += std::memcmp(&png[at + 4], type, 4) == 0;
    at += 12 + length;
  }
  return n;
}

// Grey and colour images of every filter type, of widths that leave each
// amount of row padding and heights that pair rows or leave one over, are
// read before libpng and give libpng's bitmap, their chunks split or joined.
TEST(PngImages, PlainImagesGiveWhatLibpngGives) {
  const std::vector<std::vector<BYTE>> patterns = {{0, 1, 2, 3, 4}, {4}, {4, 4, 3, 4, 1, 4, 4, 4, 2, 0}, {2, 4}};
  for (bool colour : {false, true})
    for (int width : {1, 2, 3, 5, 8, 13, 64})
      for (int height : {1, 2, 3, 5, 7, 8})
        for (size_t p = 0; p < patterns.size(); ++p) {
          SCOPED_TRACE(std::string(colour ? "colour " : "grey ") + std::to_string(width) + " x " +
                       std::to_string(height) + ", filters " + std::to_string(p));
          PlainSpec spec;
          spec.colour = colour, spec.width = width, spec.height = height, spec.filters = patterns[p];
          spec.seed = unsigned(width * 131 + height * 7 + int(p));
          std::vector<BYTE> png = PlainPng(spec);
          vlmprint::JobImage plain, reference;
          std::string message;
          ASSERT_TRUE(ReferencePlain(png, &reference, &message)) << message;
          ASSERT_TRUE(vlmprint::ReadPlainPng(png, &plain));
          EXPECT_EQ(plain.bits, reference.bits);
          EXPECT_EQ(plain.palette, reference.palette);
          ExpectAsReference(png);
          vlmprint::JoinImageData(&png);
          EXPECT_EQ(CountChunks(png, "IDAT"), 1u);
          ExpectAsReference(png);
        }
}

// Colour rows that run long under the Paeth filter (undone eight or four at
// a time), of widths about each multiple of eight pixels, give libpng's
// bitmap read whole and read a band at a time.
TEST(PngImages, LongPaethRunsGiveWhatLibpngGives) {
  vlmtest::TempDir dir;
  const std::string file = dir.file("paeth.png");
  const std::vector<std::vector<BYTE>> patterns = {{4}, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 1, 4, 4, 4, 4, 4, 4, 4, 4, 4, 2}};
  for (int width : {1, 2, 7, 8, 9, 15, 16, 17, 24, 25, 64, 203})
    for (int height : {8, 9, 16, 23})
      for (size_t p = 0; p < patterns.size(); ++p) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", filters " + std::to_string(p));
        PlainSpec spec;
        spec.width = width, spec.height = height, spec.filters = patterns[p], spec.piece = 1 << 20;
        spec.seed = unsigned(width * 31 + height + int(p));
        const std::vector<BYTE> png = PlainPng(spec);
        vlmprint::JobImage plain, reference;
        std::string message;
        ASSERT_TRUE(ReferencePlain(png, &reference, &message)) << message;
        ASSERT_TRUE(vlmprint::ReadPlainPng(png, &plain));
        EXPECT_EQ(plain.bits, reference.bits);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        for (LONG band : {LONG(5), LONG(9), LONG(height)}) {
          vlmprint::PngRowReader reader;
          std::string error;
          bool shortage = false;
          ASSERT_TRUE(reader.Open(file, plain, &error, &shortage)) << error;
          std::vector<BYTE> rows(reference.bits.size() + size_t(reference.stride) * size_t(band) + 4, 0xEE);
          for (LONG top = 0; top < height; top += band)
            ASSERT_TRUE(reader.Read(std::min(band, height - top), rows.data() + size_t(top) * size_t(reference.stride),
                                    reference.stride, &error))
                << error;
          EXPECT_TRUE(reader.Finish(&error)) << error;
          rows.resize(reference.bits.size());
          EXPECT_TRUE(std::equal(rows.begin(), rows.end(), reference.bits.begin())) << "bands of " << band;
        }
      }
}

// Files that are not plain, or not whole and right, are left to libpng,
// which reads or refuses them as it did; chunks that change no pixel leave
// an image plain.
TEST(PngImages, OtherFilesAreLeftToLibpng) {
  auto corruptFirstIdat = [](std::vector<BYTE>& png) {
    for (size_t at = 8;;) {
      const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
      if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) return void(png[at + 8 + length] ^= 1);  // its check value
      at += 12 + length;
    }
  };
  auto badCrc = [](std::vector<BYTE> chunk) {
    chunk.back() ^= 0x55;
    return chunk;
  };
  const std::vector<BYTE> text = {'T', 'i', 't', 'l', 'e', 0, 'x'};
  struct Case {
    const char* what;
    bool plain;
    PlainSpec spec;
    void (*damage)(std::vector<BYTE>&) = nullptr;
  } cases[] = {
      {"plain", true, {}},
      {"sRGB, text, time, physical size", true,
       {.before = {Chunk("sRGB", {0}), Chunk("tEXt", text), Chunk("tIME", {7, 233, 1, 2, 3, 4, 5}),
                   Chunk("pHYs", {0, 0, 11, 19, 0, 0, 11, 19, 1})}}},
      {"the sRGB gamma", true, {.before = {Chunk("gAMA", BigEndian(45455))}}},
      {"a chunk after the image data", true, {.after = {Chunk("tEXt", text)}}},
      {"another gamma", false, {.before = {Chunk("gAMA", BigEndian(100000))}}},
      {"a transparent colour", false, {.before = {Chunk("tRNS", {0, 1, 0, 2, 0, 3})}}},
      {"a suggested palette", false, {.before = {Chunk("PLTE", {1, 2, 3})}}},
      {"a chunk of a private kind", false, {.before = {Chunk("prIv", {1})}}},
      {"a text chunk whose check value is wrong", false, {.before = {badCrc(Chunk("tEXt", text))}}},
      {"16 bits a sample", false, {.bitDepth = 16}},
      {"interlaced", false, {.interlace = 1}},
      {"an image data chunk whose check value is wrong", false, {}, corruptFirstIdat},
      {"a filter type past Paeth", false,
       {.mangle = [](std::vector<BYTE>& raw, std::vector<BYTE>& zlib) {
          raw[0] = 5;
          uLongf size = uLongf(compressBound(uLong(raw.size())));
          zlib.resize(size);
          compress(zlib.data(), &size, raw.data(), uLong(raw.size()));
          zlib.resize(size);
        }}},
      {"a wrong Adler-32", false, {.mangle = [](std::vector<BYTE>&, std::vector<BYTE>& z) { z.back() ^= 1; }}},
      {"bytes past the zlib stream", false,
       {.mangle = [](std::vector<BYTE>&, std::vector<BYTE>& z) { z.insert(z.end(), {0, 0, 0}); }}},
      {"the zlib stream cut short", false,
       {.mangle = [](std::vector<BYTE>&, std::vector<BYTE>& z) { z.resize(z.size() - 9); }}},
      {"a damaged zlib stream", false,
       {.mangle = [](std::vector<BYTE>&, std::vector<BYTE>& z) {
          for (size_t i = 2; i < 12; ++i) z[i] ^= 0xA5;
        }}},
      {"rows short of the height", false,
       {.mangle = [](std::vector<BYTE>& raw, std::vector<BYTE>& zlib) {
          raw.resize(raw.size() - 40);
          uLongf size = uLongf(compressBound(uLong(raw.size())));
          zlib.resize(size);
          compress(zlib.data(), &size, raw.data(), uLong(raw.size()));
          zlib.resize(size);
        }}},
      // The stream's header claims a window of 1 KiB; its copies reach 3 KiB back.
      {"a zlib window smaller than the stream's distances", false,
       {.width = 400, .height = 4, .filters = {0}, .mangle = [](std::vector<BYTE>& raw, std::vector<BYTE>& zlib) {
          std::copy(raw.begin(), raw.begin() + 1201, raw.begin() + 3 * 1201);
          uLongf size = uLongf(compressBound(uLong(raw.size())));
          zlib.resize(size);
          compress2(zlib.data(), &size, raw.data(), uLong(raw.size()), 9);
          zlib.resize(size);
          zlib[0] = 0x28;
          zlib[1] = BYTE(zlib[1] & 0xE0);
          zlib[1] = BYTE(zlib[1] + (31 - (zlib[0] * 256 + zlib[1]) % 31) % 31);
        }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> png = PlainPng(c.spec);
    if (c.damage) c.damage(png);
    vlmprint::JobImage image;
    EXPECT_EQ(vlmprint::ReadPlainPng(png, &image), c.plain);
    ExpectAsReference(png);
    vlmprint::JoinImageData(&png);
    ExpectAsReference(png);
    // Cut anywhere, the file fails, or reads, as libpng has it.
    for (size_t size : {png.size() - 1, png.size() - 13, png.size() / 2, size_t(40)}) {
      SCOPED_TRACE("the first " + std::to_string(size) + " bytes");
      ExpectAsReference(std::vector<BYTE>(png.begin(), png.begin() + long(size)));
    }
  }
}

// Only an image's header is read before printing; the rest of a damaged file
// is found when the page draws it. The job is then refused as bad input with
// the image's fault, and no output file is left.
// A plain image read from its file a band at a time gives the rows of the
// whole bitmap, whatever the bands' heights and however the image data is
// split (rows wide enough that a band is inflated a few rows at a time, too);
// a damaged chunk fails the read, and a file that is not plain is left to the
// whole decoder.
TEST(PngImages, RowReaderGivesTheBitmapBandByBand) {
  vlmtest::TempDir dir;
  const std::string file = dir.file("bands.png");
  auto write = [&](const std::vector<BYTE>& png) {
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  };
  for (bool colour : {false, true})
    for (int width : {1, 5, 64, 4400})
      for (size_t piece : {size_t(width > 1000 ? 1021 : 7), size_t(1) << 20})
        for (LONG band : {1, 3, 4, 9, 40}) {
          SCOPED_TRACE(std::string(colour ? "colour " : "grey ") + std::to_string(width) + " wide, pieces of " +
                       std::to_string(piece) + ", bands of " + std::to_string(band));
          PlainSpec spec;
          spec.colour = colour, spec.width = width, spec.height = 23, spec.piece = piece;
          spec.filters = {4, 4, 4, 4, 4, 1, 4, 4, 2, 0, 3, 4};
          spec.seed = unsigned(width + band);
          const std::vector<BYTE> png = PlainPng(spec);
          write(png);
          vlmprint::JobImage whole;
          ASSERT_TRUE(vlmprint::ReadPlainPng(png, &whole));
          vlmprint::PngRowReader reader;
          std::string error;
          bool shortage = false;
          ASSERT_TRUE(reader.Open(file, whole, &error, &shortage)) << error;
          std::vector<BYTE> rows(whole.bits.size() + size_t(whole.stride) * size_t(band) + 4, 0xEE);
          for (LONG top = 0; top < whole.height; top += band) {
            const LONG count = std::min(band, whole.height - top);
            ASSERT_TRUE(reader.Read(count, rows.data() + size_t(top) * size_t(whole.stride), whole.stride, &error))
                << error;
          }
          EXPECT_TRUE(reader.Finish(&error)) << error;
          rows.resize(whole.bits.size());
          EXPECT_TRUE(std::equal(rows.begin(), rows.end(), whole.bits.begin()));
        }

  PlainSpec spec;
  spec.width = 40, spec.height = 30, spec.piece = 64;
  std::vector<BYTE> png = PlainPng(spec);
  vlmprint::JobImage whole;
  ASSERT_TRUE(vlmprint::ReadPlainPng(png, &whole));
  // A byte of the last image data chunk changed: its check value fails once
  // its rows are read.
  size_t last = 0;
  for (size_t at = 8; at + 8 <= png.size();) {
    const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) last = at;
    at += 12 + length;
  }
  std::vector<BYTE> damaged = png;
  damaged[last + 8 + 2] ^= 0x01;
  write(damaged);
  {
    vlmprint::PngRowReader reader;
    std::string error;
    bool shortage = false;
    ASSERT_TRUE(reader.Open(file, whole, &error, &shortage)) << error;
    std::vector<BYTE> rows(whole.bits.size() + 4);
    const bool read = reader.Read(whole.height, rows.data(), whole.stride, &error) && reader.Finish(&error);
    EXPECT_FALSE(read);
    EXPECT_NE(error.find("the PNG file is damaged"), std::string::npos) << error;
    EXPECT_FALSE(shortage);
  }
  // A chunk before the image data that may change pixels: not plain.
  spec.before = {Chunk("gAMA", {0, 0, 0x9C, 0x40})};
  write(PlainPng(spec));
  {
    vlmprint::PngRowReader reader;
    std::string error = "x";
    bool shortage = false;
    EXPECT_FALSE(reader.Open(file, whole, &error, &shortage));
    EXPECT_EQ(error, "");
  }
}

// A large photo drawn once is read from its file when drawn, a band at a
// time, and LoadJobImages keeps none of its bytes; drawn twice it is
// decoded whole once. The bands cover the target's rows one after the other.
TEST(JobImages, LargePhotoDrawnOnceIsReadInBands) {
  vlmtest::TempDir dir;
  PlainSpec spec;
  spec.width = 1200, spec.height = 1300, spec.piece = 65536, spec.filters = {0, 1, 4};
  const std::vector<BYTE> png = PlainPng(spec);
  ASSERT_GE(png.size(), size_t(4) << 20);
  std::ofstream(dir.file("photo.png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  for (int pages : {1, 2}) {
    SCOPED_TRACE(std::to_string(pages) + " page(s)");
    JobFile job;
    std::string error;
    ASSERT_TRUE(ParseJobFile("image p photo.png\npage " + std::to_string(pages) +
                                 "\nstretch p 100 200 3100 4200 coloroncolor\n",
                             &job, &error))
        << error;
    ASSERT_TRUE(vlmprint::LoadJobImages(&job, dir.path(), &error)) << error;
    EXPECT_EQ(job.images[0].streamed, pages == 1);
    EXPECT_EQ(job.images[0].encoded.empty(), pages == 1);
    EXPECT_EQ(job.images[0].width, 1200);
    EXPECT_EQ(job.images[0].format, ULONG(BMF_24BPP));
    vlmprint::HostOptions options;
    options.driverFolder = VLM_TEST_DRIVER_DIR;
    const std::string root = dir.file("root");
    std::filesystem::create_directories(root);
    ASSERT_TRUE(VlmSetSystemRoot(root.c_str()));
    ASSERT_TRUE(vlmprint::EnsurePrinter(options, &error)) << error;
    vlmprint::JobResult result;
    ASSERT_TRUE(vlmprint::PrintJob(options, job, &result, &error)) << error;
    pxl::Job stream = vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
    // Each image's rows and the rows of the target they fill.
    int64_t sourceRows = 0, targetRows = 0, images = 0;
    for (const pxl::Op& op : stream.ops)
      if (std::string(pxl::OperatorName(op.opcode)) == "BeginImage") {
        ++images;
        const pxl::Attribute* height = op.Find(0x6B);
        const pxl::Attribute* size = op.Find(0x67);
        ASSERT_TRUE(height && size && size->value.ints.size() == 2);
        sourceRows += height->value.ints.at(0);
        EXPECT_EQ(size->value.ints[0], 3000);
        targetRows += size->value.ints[1];
      }
    EXPECT_EQ(sourceRows, 1300 * pages);
    EXPECT_EQ(targetRows, 4000 * pages);
    if (pages == 1) EXPECT_GT(images, 1);
    else EXPECT_EQ(images, 2);
  }
}

// A large photo stretched past the page's top and left edges: every row and
// column it prints lands where the drawing's own scale puts it, within a
// pixel, whether it is read in bands (drawn once: the first band shows only
// its end) or whole (drawn on two pages). Every eighth pixel of the photo
// names its row and column; the rest is noise, so the file is one read in bands.
TEST(JobImages, PhotoPastTheEdgesKeepsTheDrawingsScale) {
  vlmtest::TempDir dir;
  constexpr LONG kWidth = 1500, kHeight = 2000, kLeft = -700, kTop = -900, kRight = 5462, kBottom = 7718;
  unsigned state = 7;
  ASSERT_TRUE(vlmtest::WriteRgbPng(dir.file("photo.png"), kWidth, kHeight, [&](uint32_t y, uint8_t* rgb) {
    for (uint32_t x = 0; x < kWidth; ++x, rgb += 3) {
      if (x % 8 == 0) {
        rgb[0] = uint8_t(y), rgb[1] = uint8_t(0xA0 | y >> 8), rgb[2] = uint8_t(x / 8);
        continue;
      }
      for (int c = 0; c < 3; ++c) rgb[c] = uint8_t((state = state * 1103515245u + 12345u) >> 16);
    }
  }));
  ASSERT_GE(std::filesystem::file_size(dir.file("photo.png")), std::uintmax_t(4) << 20);
  for (int pages : {1, 2}) {
    SCOPED_TRACE(pages == 1 ? "read in bands" : "read whole");
    JobFile job;
    std::string error;
    // A colour job in lossless rows, so that the marks come back as drawn.
    ASSERT_TRUE(ParseJobFile("set nColorMode 0\nset nCompressMode 3\nimage p photo.png\npage " +
                                 std::to_string(pages) + "\nstretch p " + std::to_string(kLeft) + " " +
                                 std::to_string(kTop) + " " + std::to_string(kRight) + " " +
                                 std::to_string(kBottom) + " coloroncolor\n",
                             &job, &error))
        << error;
    ASSERT_TRUE(vlmprint::LoadJobImages(&job, dir.path(), &error)) << error;
    EXPECT_EQ(job.images[0].streamed, pages == 1);
    vlmprint::HostOptions options;
    options.driverFolder = VLM_TEST_DRIVER_DIR;
    const std::string root = dir.file("root" + std::to_string(pages));
    std::filesystem::create_directories(root);
    ASSERT_TRUE(VlmSetSystemRoot(root.c_str()));
    ASSERT_TRUE(vlmprint::EnsurePrinter(options, &error)) << error;
    vlmprint::JobResult result;
    ASSERT_TRUE(vlmprint::PrintJob(options, job, &result, &error)) << error;
    const pxl::Job stream = vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
    // Where the drawing puts the top (left) edge of a source row (column).
    auto rowAt = [&](double row) { return kTop + row * (kBottom - kTop) / kHeight; };
    auto columnAt = [&](double column) { return kLeft + column * (kRight - kLeft) / kWidth; };
    double cursorX = 0, cursorY = 0, worstRow = 0, worstColumn = 0;
    LONG firstRow = -1, lastRow = -1, images = 0;
    for (size_t i = 0; i < stream.ops.size(); ++i) {
      const std::string name = pxl::OperatorName(stream.ops[i].opcode);
      if (name == "EndPage") break;  // the first page
      if (name == "SetCursor") {
        const pxl::Attribute* point = stream.ops[i].Find(0x4C);
        ASSERT_TRUE(point && point->value.ints.size() == 2);
        cursorX = double(point->value.ints[0]), cursorY = double(point->value.ints[1]);
      }
      if (name != "BeginImage") continue;
      ++images;
      const pxl::Attribute* size = stream.ops[i].Find(0x67);
      ASSERT_TRUE(size && size->value.ints.size() == 2);
      const pxl::Image image = vlmtest::ReadImage(stream, i);
      ASSERT_EQ(image.components, 3);
      // The phase of the marks in the sent columns.
      LONG phase = -1;
      for (LONG p = 0; p < 8 && phase < 0; ++p) {
        bool all = true;
        for (size_t x = size_t(p); all && x < image.width; x += 8) all = (image.pixels[x * 3 + 1] & 0xF8) == 0xA0;
        if (all) phase = p;
      }
      ASSERT_GE(phase, 0) << "no marks in image " << images;
      const double rowStep = double(size->value.ints[1]) / image.height;
      const double columnStep = double(size->value.ints[0]) / image.width;
      for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* mark = &image.pixels[y * image.rowBytes + size_t(phase) * 3];
        const LONG row = LONG(mark[0]) | LONG(mark[1] & 7) << 8, column = LONG(mark[2]) * 8;
        if (firstRow < 0) firstRow = row;
        EXPECT_TRUE(lastRow < 0 || row == lastRow + 1) << "row " << row << " after " << lastRow;
        lastRow = row;
        worstRow = std::max(worstRow, std::abs(cursorY + y * rowStep - rowAt(row)));
        if (y == 0) worstColumn = std::max(worstColumn, std::abs(cursorX + phase * columnStep - columnAt(column)));
      }
    }
    EXPECT_EQ(images > 1, pages == 1);
    // The rows that reach the page, from the one that crosses its top edge.
    EXPECT_EQ(firstRow, LONG(-kTop * kHeight / (kBottom - kTop)));
    EXPECT_LT(worstRow, 1.0) << "a row printed off its place by this many page rows";
    EXPECT_LT(worstColumn, 1.0) << "a column printed off its place by this many page columns";
  }
}

TEST(PngImages, DamagedImageFoundWhileDrawingRefusesTheJob) {
  const std::vector<BYTE> good = GreyPng(Deflated(16));
  std::vector<BYTE> zlib = Deflated(16);
  for (size_t i = 4; i < 12 && i < zlib.size(); ++i) zlib[i] ^= 0xA5;
  struct Case {
    const char* what;
    std::vector<BYTE> png;
    int exitCode;
    const char* words;
  } cases[] = {
      {"whole", good, 0, "1 page(s)"},
      {"cut short", std::vector<BYTE>(good.begin(), good.begin() + 60), 2, "image pic: the PNG file is damaged"},
      {"damaged zlib stream", GreyPng(zlib), 2, "image pic: the PNG file is damaged"},
      {"short image data", GreyPng(Deflated(8)), 2, "image pic: the PNG file is damaged"},
  };
  const std::string exe = std::string(VLM_TEST_BINARY_DIR) + "/bin/vlmprint";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vlmtest::TempDir dir;
    std::ofstream(dir.file("pic.png"), std::ios::binary).write(reinterpret_cast<const char*>(c.png.data()),
                                                                std::streamsize(c.png.size()));
    std::ofstream(dir.file("job")) << "document pictures\nimage pic pic.png\npage\ncopybits pic 100 100\n";
    const std::string out = dir.file("out.prn"), messages = dir.file("messages");
    const std::string command = "VLM_SYSROOT=" + dir.file("root") + " " + exe + " -d " + VLM_TEST_DRIVER_DIR +
                                " -o " + out + " " + dir.file("job") + " >" + messages + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    std::ifstream in(messages);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(std::filesystem::exists(out), c.exitCode == 0);
  }
}

// ---- drawing commands through the printer DC and the real rendering core ----------------------

// Prints `text` (after a page line; images from the samples folder) and
// reads the page's stream back.
class Drawn : public ::testing::Test {
 protected:
  void SetUp() override {
    options_.driverFolder = VLM_TEST_DRIVER_DIR;
    std::string error;
    ASSERT_TRUE(vlmprint::EnsurePrinter(options_, &error)) << error;
  }
  bool Print(const std::string& text, std::vector<pxl::Op>* ops, std::string* error) {
    JobFile job;
    if (!ParseJobFile("page\n" + text, &job, error)) return false;
    if (!vlmprint::LoadJobImages(&job, std::string(VLM_TEST_SOURCE_DIR) + "/samples", error)) return false;
    vlmprint::JobResult result;
    if (!vlmprint::PrintJob(options_, job, &result, error)) return false;
    pxl::Job stream = vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
    bool inPage = false;
    for (const pxl::Op& op : stream.ops) {
      const std::string name = pxl::OperatorName(op.opcode);
      if (name == "EndPage") inPage = false;
      if (inPage) ops->push_back(op);
      if (name == "BeginPage") inPage = true;
    }
    return true;
  }
  std::vector<pxl::Op> Ops(const std::string& text) {
    std::vector<pxl::Op> ops;
    std::string error;
    EXPECT_TRUE(Print(text, &ops, &error)) << error;
    return ops;
  }
  // The index of the first operator `name` at or after `from` (ops.size() when none).
  static size_t Next(const std::vector<pxl::Op>& ops, const char* name, size_t from = 0) {
    while (from < ops.size() && std::string(pxl::OperatorName(ops[from].opcode)) != name) ++from;
    return from;
  }
  static std::vector<int64_t> Ints(const pxl::Op& op, uint16_t attribute) {
    const pxl::Attribute* a = op.Find(attribute);
    return a ? a->value.ints : std::vector<int64_t>{};
  }
  // The relative points of a LineRelPath of 16-bit points.
  static std::vector<int> RelPoints(const pxl::Op& op) {
    std::vector<int> out;
    for (size_t i = 0; i + 1 < op.data.size(); i += 2) out.push_back(int16_t(op.data[i] | op.data[i + 1] << 8));
    return out;
  }

  vlmtest::TempSysRoot root_;
  vlmprint::HostOptions options_;
};

constexpr uint16_t kPoint = 0x4C, kPaletteData = 0x06, kLineDashStyle = 0x4A, kPenWidth = 0x4B,
                   kFillMode = 0x46, kTxMode = 0x2D, kBoundingBox = 0x42, kDestinationSize = 0x67;

// Each image file is read once: the job prints what was read when it was
// loaded, though the file is replaced before the page draws it.
TEST_F(Drawn, ImageFilesAreReadOnce) {
  vlmtest::TempDir dir;
  const std::string png = dir.file("mark.png");
  std::filesystem::copy_file(std::string(VLM_TEST_SOURCE_DIR) + "/samples/mark.png", png);
  auto print = [&](bool replace) {
    JobFile job;
    std::string error;
    EXPECT_TRUE(ParseJobFile("image mark mark.png\npage\nstretch mark 100 100 900 900\n", &job, &error)) << error;
    EXPECT_TRUE(vlmprint::LoadJobImages(&job, dir.path(), &error)) << error;
    if (replace) std::ofstream(png, std::ios::trunc) << "not a png";
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    return pjlread::MaskPerJobFields(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
  };
  const std::vector<uint8_t> expected = print(false);
  EXPECT_EQ(print(true), expected);
}

TEST_F(Drawn, PathsPensAndBrushes) {
  auto ops = Ops("rect 10 20 110 220\n"
                 "pen geometric width=30 style=dash cap=flat join=bevel color=#FF0000\nbrush null\n"
                 "move 0 0\nline 100 0\nbezier 100 50 50 100 0 100\nstroke\n"
                 "pen null\nbrush pattern 8142241818244281 #303030 #FFFFFF\nfillmode winding\n"
                 "move 0 0\nline 50 0 50 50\nclose\nfill\n"
                 "brush hatch cross #000000 #FFFF00\nbkmode transparent\nrect 200 200 300 300\n");
  // A rectangle reaches its exact corners (GDI's own Rectangle stops one pixel short).
  size_t i = Next(ops, "NewPath");
  ASSERT_LT(i + 2, ops.size());
  EXPECT_EQ(Ints(ops[i + 1], kPoint), (std::vector<int64_t>{10, 20}));
  EXPECT_EQ(RelPoints(ops[i + 2]), (std::vector<int>{100, 0, 0, 200, -100, 0}));
  // The styled geometric pen: its width, flat caps, bevel joins, dashes of three widths.
  i = Next(ops, "SetLineDash", i);
  ASSERT_LT(i, ops.size());
  EXPECT_EQ(Ints(ops[i], kLineDashStyle), (std::vector<int64_t>{90, 30}));
  EXPECT_EQ(Ints(ops[Next(ops, "SetPenWidth", Next(ops, "PaintPath"))], kPenWidth), std::vector<int64_t>{30});
  EXPECT_NE(Next(ops, "BezierRelPath", i), ops.size());
  // The pattern's 0 bits are its foreground: the palette's first entry.
  i = Next(ops, "BeginRastPattern", i);
  ASSERT_LT(i, ops.size());
  EXPECT_EQ(Ints(ops[i - 1], kPaletteData), (std::vector<int64_t>{48, 255}));
  // Filled under the winding rule.
  size_t mode = Next(ops, "PaintPath", i);
  while (mode > 0 && std::string(pxl::OperatorName(ops[mode].opcode)) != "SetFillMode") --mode;
  EXPECT_EQ(Ints(ops[mode], kFillMode), std::vector<int64_t>{0});
  // The hatch's gaps carry its own background, left alone in the transparent mode.
  i = Next(ops, "BeginRastPattern", i + 1);
  ASSERT_LT(i, ops.size());
  EXPECT_NE(Ints(ops[i - 1], kPaletteData).at(1), 255);
  i = Next(ops, "SetPaintTxMode", i);
  ASSERT_LT(i, ops.size());
  EXPECT_EQ(Ints(ops[i], kTxMode), std::vector<int64_t>{1});
}

TEST_F(Drawn, ClipsAndImages) {
  auto ops = Ops("image m mark.png\nclip rect 100 100 200 200\nbitblt m 150 150\nclip none\n"
                 "stretch m 300 300 100 200\nbitblt m 50000 50000\npatblt 0 0 40 40 patcopy\n");
  size_t i = Next(ops, "SetClipRectangle");
  ASSERT_LT(i, ops.size());
  EXPECT_EQ(Ints(ops[i], kBoundingBox), (std::vector<int64_t>{150, 150, 200, 200}));  // the clip over the image
  i = Next(ops, "BeginImage", i);
  ASSERT_LT(i, ops.size());
  EXPECT_EQ(Ints(ops[i], kDestinationSize), (std::vector<int64_t>{96, 96}));
  EXPECT_LT(Next(ops, "SetClipToPage", i), Next(ops, "BeginImage", i + 1)) << "clip none lifts the clip";
  i = Next(ops, "BeginImage", i + 1);
  ASSERT_LT(i, ops.size());
  EXPECT_EQ(Ints(ops[i], kDestinationSize), (std::vector<int64_t>{200, 100}));
  EXPECT_EQ(Next(ops, "BeginImage", i + 1), ops.size()) << "the image beyond the page reaches nothing";
  i = Next(ops, "Rectangle", i);
  ASSERT_LT(i, ops.size());
  EXPECT_EQ(Ints(ops[i], kBoundingBox), (std::vector<int64_t>{0, 0, 40, 40}));
}

// Two names of one file draw the same rows, decoded once.
// Names of one file share its rows, which are turned for a drawing that
// hands them the other way up (dib): each prints upright.
TEST_F(Drawn, NamesOfOneFileDrawTheSameImage) {
  auto ops = Ops("image m mark.png\nimage n mark.png\nimage p photo.png\nimage q photo.png\n"
                 "bitblt n 100 100\nbitblt m 400 100\ncopybits p 100 400\ndib topdown\ncopybits q 400 400\n"
                 "copybits p 700 400\ndib bottomup\ncopybits q 1000 400\n");
  std::vector<pxl::Image> images;
  for (size_t at = Next(ops, "BeginImage"); at < ops.size(); at = Next(ops, "BeginImage", at + 1)) {
    pxl::Image image;
    std::string error;
    ASSERT_TRUE(pxl::DecodeImage(ops, at, &image, &error)) << error;
    images.push_back(image);
  }
  ASSERT_EQ(images.size(), 6u);
  // The photo's sky (light) above its hills (dark).
  const pxl::Image& photo = images[2];
  auto rowSum = [&](uint32_t y) {
    long sum = 0;
    for (size_t x = 0; x < photo.rowBytes; ++x) sum += photo.pixels[y * photo.rowBytes + x];
    return sum;
  };
  EXPECT_GT(rowSum(0), rowSum(photo.height - 1)) << "the photo prints upside down";
  for (size_t i = 0; i < images.size(); ++i) {
    const pxl::Image& same = images[i < 2 ? 0 : 2];
    EXPECT_EQ(images[i].width, i < 2 ? 96u : 192u) << i;
    EXPECT_EQ(images[i].pixels, same.pixels) << "image " << i << " is not the picture of its file, upright";
  }
}

// A PNG file of 4 x 4 pixels all alike: `pixel` holds the samples of one
// pixel (grey, grey and alpha, RGB, RGB and alpha, or a palette index) at the
// file's bit depth, `chunks` go before the image data.
std::vector<BYTE> FlatPng(BYTE colorType, BYTE bitDepth, const std::vector<WORD>& pixel,
                          const std::vector<std::vector<BYTE>>& chunks = {}) {
  std::vector<BYTE> raw;
  for (int y = 0; y < 4; ++y) {
    raw.push_back(0);
    for (int x = 0; x < 4; ++x)
      for (WORD v : pixel) {
        if (bitDepth == 16) raw.push_back(BYTE(v >> 8));
        raw.push_back(BYTE(v));
      }
  }
  std::vector<BYTE> zlib(compressBound(uLong(raw.size())));
  uLongf size = uLongf(zlib.size());
  EXPECT_EQ(compress(zlib.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  zlib.resize(size);
  std::vector<BYTE> header = BigEndian(4);
  for (BYTE b : BigEndian(4)) header.push_back(b);
  for (BYTE b : {bitDepth, colorType, BYTE(0), BYTE(0), BYTE(0)}) header.push_back(b);
  std::vector<BYTE> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto add = [&](const std::vector<BYTE>& chunk) { png.insert(png.end(), chunk.begin(), chunk.end()); };
  add(Chunk("IHDR", header));
  for (const auto& c : chunks) add(c);
  add(Chunk("IDAT", zlib));
  add(Chunk("IEND", {}));
  return png;
}

// Same picture, same grey: a 16-bit image prints as the 8-bit image of the
// same sRGB values, and an image with transparency as its colours put onto
// white on their sRGB values (how it shows on screen), each printed beside
// the plain 8-bit file of the colours it should come to.
TEST_F(Drawn, DeepAndTranslucentImagesPrintTheGreyOfTheirColours) {
  // A sample of `alpha` coverage onto white, on the encoded values.
  auto onto = [](int v, int alpha) { return WORD((v * alpha + 255 * (255 - alpha) + 127) / 255); };
  const std::vector<BYTE> blackAndGrey = {0, 0, 0, 90, 90, 90};
  const struct Case {
    const char* name;
    std::vector<BYTE> png, plain;
  } cases[] = {
      {"16-bit grey", FlatPng(0, 16, {32896}), FlatPng(0, 8, {128})},
      {"16-bit colour", FlatPng(2, 16, {0xC8C8, 0x6464, 0x3232}), FlatPng(2, 8, {200, 100, 50})},
      {"grey and alpha", FlatPng(4, 8, {0, 128}), FlatPng(0, 8, {onto(0, 128)})},
      {"colour and alpha", FlatPng(6, 8, {200, 100, 50, 100}),
       FlatPng(2, 8, {onto(200, 100), onto(100, 100), onto(50, 100)})},
      {"16-bit colour and alpha", FlatPng(6, 16, {0xC8C8, 0x6464, 0x3232, 0x6464}),
       FlatPng(2, 8, {onto(200, 100), onto(100, 100), onto(50, 100)})},
      {"a palette with a translucent entry", FlatPng(3, 8, {1}, {Chunk("PLTE", blackAndGrey), Chunk("tRNS", {255, 128})}),
       FlatPng(0, 8, {onto(90, 128)})},
  };
  // The first pixel of the image a one-image job prints from `png`.
  auto printed = [&](const std::vector<BYTE>& png) -> std::vector<uint8_t> {
    vlmtest::TempDir dir;
    std::ofstream(dir.file("a.png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                             std::streamsize(png.size()));
    JobFile job;
    std::string error;
    EXPECT_TRUE(ParseJobFile("image a a.png\npage\ncopybits a 100 100\n", &job, &error)) << error;
    EXPECT_TRUE(vlmprint::LoadJobImages(&job, dir.path(), &error)) << error;
    vlmprint::JobResult result;
    EXPECT_TRUE(vlmprint::PrintJob(options_, job, &result, &error)) << error;
    const pxl::Job stream = vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
    std::vector<int64_t> palette;  // of the colour space in force
    size_t perEntry = 1;           // grey 1, RGB 3
    for (size_t i = 0; i < stream.ops.size(); ++i) {
      const pxl::Op& op = stream.ops[i];
      const std::string name = pxl::OperatorName(op.opcode);
      if (name == "SetColorSpace") palette = Ints(op, kPaletteData), perEntry = op.Int(0x03) == 2 ? 3 : 1;
      if (name != "BeginImage") continue;
      const pxl::Image image = vlmtest::ReadImage(stream, i);
      if (palette.empty()) return std::vector<uint8_t>(image.pixels.begin(), image.pixels.begin() + image.components);
      std::vector<uint8_t> colour;  // the first pixel's palette entry
      for (size_t k = 0; k < perEntry; ++k) colour.push_back(uint8_t(palette.at(image.pixels.at(0) * perEntry + k)));
      return colour;
    }
    ADD_FAILURE() << "no image printed";
    return {};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> got = printed(c.png), want = printed(c.plain);
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 1) << "sample " << k;
  }
}

TEST_F(Drawn, FailuresNameTheLine) {
  std::vector<pxl::Op> ops;
  std::string error;
  EXPECT_FALSE(Print("brush null\npatblt 0 0 5 5 patcopy\n", &ops, &error));
  EXPECT_EQ(error, "line 3: the raster operation needs a brush (not brush null)");
}

// ---- a drawn job through the real rendering core ----------------------------------------------

// The sample job draws paths, brushes, images and clips; the stream carries
// them as PCL XL path, paint, pattern and image operators. (This assertion
// depends on the rendering core's drawing hooks being in place.)
TEST(DrawnJob, SampleJobReachesThePage) {
  vlmtest::TempSysRoot root;
  vlmprint::HostOptions options;
  options.driverFolder = VLM_TEST_DRIVER_DIR;
  std::string error;
  ASSERT_TRUE(vlmprint::EnsurePrinter(options, &error)) << error;
  const std::string samples = std::string(VLM_TEST_SOURCE_DIR) + "/samples";
  std::ifstream in(samples + "/demo.job");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  JobFile job;
  ASSERT_TRUE(ParseJobFile(text, &job, &error)) << error;
  ASSERT_TRUE(vlmprint::LoadJobImages(&job, samples, &error)) << error;
  vlmprint::JobResult result;
  ASSERT_TRUE(vlmprint::PrintJob(options, job, &result, &error)) << error;
  EXPECT_EQ(result.pages, 4u);
  pxl::Job stream = vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
  std::vector<std::string> names = vlmtest::OperatorNames(stream);
  auto count = [&](const char* name) { return std::count(names.begin(), names.end(), std::string(name)); };
  EXPECT_EQ(count("BeginPage"), 4);
  EXPECT_GE(count("NewPath"), 10);
  EXPECT_GE(count("PaintPath"), 10);
  EXPECT_GE(count("BezierRelPath") + count("BezierPath"), 1);
  EXPECT_GE(count("BeginRastPattern"), 1);
  EXPECT_GE(count("BeginImage"), 6);
  EXPECT_EQ(count("BeginImage"), count("EndImage"));
  EXPECT_GE(count("SetClipReplace") + count("SetClipIntersect"), 1);
  EXPECT_GE(count("SetLineDash"), 1);
}

// Text in a TrueType font reaches the page as a downloaded font and Text.
TEST(DrawnJob, TextJobReachesThePage) {
  vlmtest::TempSysRoot root;
  vlmprint::HostOptions options;
  options.driverFolder = VLM_TEST_DRIVER_DIR;
  std::string error;
  ASSERT_TRUE(vlmprint::EnsurePrinter(options, &error)) << error;
  JobFile job;
  ASSERT_TRUE(ParseJobFile("page\nfont \"DejaVu Sans\" 100\ntext 300 400 Hello\n"
                           "font \"DejaVu Sans\" 100 angle=90\ntext 300 2000 Up\n",
                           &job, &error))
      << error;
  vlmprint::JobResult result;
  ASSERT_TRUE(vlmprint::PrintJob(options, job, &result, &error)) << error;
  pxl::Job stream = vlmtest::ReadJob(std::vector<uint8_t>(result.bytes.begin(), result.bytes.end()));
  std::vector<std::string> names = vlmtest::OperatorNames(stream);
  auto count = [&](const char* name) { return std::count(names.begin(), names.end(), std::string(name)); };
  EXPECT_EQ(count("Text"), 2);
  EXPECT_GE(count("BeginFontHeader"), 1);
  EXPECT_GE(count("ReadChar"), 5);
  std::vector<double> angles;
  for (const pxl::Op& op : stream.ops) {
    const pxl::Attribute* a = op.Find(0xA1);  // CharAngle
    if (a) angles.push_back(a->value.reals.empty() ? double(a->value.ints.at(0)) : a->value.reals[0]);
  }
  EXPECT_NE(std::find(angles.begin(), angles.end(), 90), angles.end()) << "the turned run is sent at 90 degrees";
}

}  // namespace

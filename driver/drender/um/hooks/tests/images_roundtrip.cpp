// Images written by the image path and read back by the test-support reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pdev/images.h"
#include "testsupport/pclxl_reader.h"

namespace {

BOOL Append(void* sink, const BYTE* bytes, DWORD count) {
  auto* v = static_cast<std::vector<uint8_t>*>(sink);
  v->insert(v->end(), bytes, bytes + count);
  return TRUE;
}

struct Rig {
  std::vector<uint8_t> bytes;
  XLWriter w{Append, &bytes, 600, 600, 0, 0, nullptr};
  XLGfx g{};
  DWORD marks = 0;
  DrawImageContext c;
  std::u16string jpeg;
  explicit Rig(int pdlClass = 3, int nCompressMode = 4, int compressKind = 3) {
    GfxJobFacts facts{};
    facts.colorMode = 2;
    facts.stopBlankPaper = TRUE;
    facts.patternScale = 1;
    Gfx_Init(&g, &w, facts, &marks, nullptr);
    c.g = &g;
    c.raster.pdlClass = pdlClass;
    c.raster.pdlRevision = 0;
    c.raster.nCompressMode = nCompressMode;
    c.raster.compressKind = compressKind;
    c.raster.jpegQuality = 90;
    c.raster.jpegSampling = 2;
    jpeg = std::u16string(VLM_DRIVER_DIR_U) + u"/VLMDRVXJ.DLL";
    c.jpegLibrary = jpeg.c_str();
  }
  ~Rig() { Gfx_Release(&g); }
  std::vector<pxl::Op> Ops() {
    std::vector<pxl::Op> ops;
    size_t consumed = 0, ignored = 0;
    std::string error;
    EXPECT_TRUE(pxl::ParseOps(bytes.data(), bytes.size(), &ops, &consumed, &ignored, &error)) << error;
    return ops;
  }
  pxl::Image Image() {
    auto ops = Ops();
    for (size_t i = 0; i < ops.size(); ++i)
      if (std::string(pxl::OperatorName(ops[i].opcode)) == "BeginImage") {
        pxl::Image image;
        std::string error;
        EXPECT_TRUE(pxl::DecodeImage(ops, i, &image, &error, vlmtest::DecodeJpeg)) << error;
        return image;
      }
    ADD_FAILURE() << "no image";
    return {};
  }
};

struct Bitmap {
  HBITMAP h;
  SURFOBJ* so;
  Bitmap(LONG cx, LONG cy, ULONG format, FLONG flags) {
    h = EngCreateBitmap(SIZEL{cx, cy}, 0, format, flags, nullptr);
    so = EngLockSurface(reinterpret_cast<HSURF>(h));
  }
  ~Bitmap() {
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(h));
  }
  BYTE* Row(LONG y) { return static_cast<BYTE*>(so->pvScan0) + y * so->lDelta; }
};

// A photo-like 24-bit picture (blue, green, red bytes) with some noise.
void Paint24(Bitmap& b, unsigned seed) {
  std::mt19937 rng(seed);
  for (LONG y = 0; y < b.so->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < b.so->sizlBitmap.cx; ++x) {
      BYTE* p = b.Row(y) + 3 * x;
      p[0] = BYTE(x * 3 + (rng() & 3)), p[1] = BYTE(y * 2), p[2] = BYTE((x + y) & 0xFF);
    }
}

struct Case {
  const char* name;
  int pdlClass;
  ULONG format;
  FLONG flags;
  LONG cx, cy;
  int expectMode;  // CompressMode of the blocks (all), -1: any mix of row modes
};

TEST(ImageRoundTrip, LosslessRowsEqualSource) {
  const Case cases[] = {
      {"24-bit bottom-up, delta-row or smaller", 3, BMF_24BPP, 0, 37, 21, -1},
      {"24-bit top-down, class 2 rev 0 never delta-row", 2, BMF_24BPP, BMF_TOPDOWN, 37, 21, -1},
      {"8-bit palette, delta-row or smaller", 3, BMF_8BPP, BMF_TOPDOWN, 50, 9, -1},
      {"1-bit palette, run length", 2, BMF_1BPP, BMF_TOPDOWN, 61, 13, -1},
      {"4-bit palette", 3, BMF_4BPP, 0, 29, 7, -1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    Rig rig(t.pdlClass);
    Bitmap b(t.cx, t.cy, t.format, t.flags);
    std::mt19937 rng(7);
    ULONG table[256];
    for (ULONG i = 0; i < 256; ++i) table[i] = (i * 0x010203) & 0xFFFFFF;
    if (t.format == BMF_24BPP) Paint24(b, 3);
    else
      for (LONG y = 0; y < t.cy; ++y)
        for (LONG i = 0; i < std::abs(b.so->lDelta); ++i) b.Row(y)[i] = BYTE(y < 3 ? 0 : rng());
    VLM_PALETTE src{PAL_INDEXED, 1u << (t.format == BMF_1BPP ? 1 : t.format == BMF_4BPP ? 4 : 8), table, 0, 0, 0};
    VLM_PALETTE dst{PAL_RGB, 0, nullptr, 0, 0, 0};
    XLATEOBJ* xlo = t.format == BMF_24BPP ? nullptr : VlmCreateXlate(&src, &dst);
    const RECTL dest{100, 200, 100 + t.cx, 200 + t.cy};
    ASSERT_TRUE(Gfx_WriteImage(&rig.c, nullptr, b.so, t.cx, t.cy, POINTL{0, 0}, &dest, xlo, FALSE, FALSE));
    pxl::Image image = rig.Image();
    ASSERT_EQ(image.width, DWORD(t.cx));
    ASSERT_EQ(image.height, DWORD(t.cy));
    for (int m : image.modes) {
      if (t.expectMode >= 0) {
        EXPECT_EQ(m, t.expectMode);
      }
      if (t.pdlClass == 2) {
        EXPECT_NE(m, XL_COMPRESS_DELTAROW);
      }
    }
    for (LONG y = 0; y < t.cy; ++y) {
      const BYTE* got = image.pixels.data() + y * image.rowBytes;
      if (t.format == BMF_24BPP) {
        for (LONG x = 0; x < t.cx; ++x) {
          // The 24-bit source holds the device's values: red in the first byte.
          ASSERT_EQ(got[3 * x], b.Row(y)[3 * x]) << y << "," << x;
          ASSERT_EQ(got[3 * x + 2], b.Row(y)[3 * x + 2]);
        }
      } else {
        const UINT bits = VlmBitsOfFormat(t.format);
        const DWORD full = DWORD(t.cx) * bits / 8;
        ASSERT_EQ(0, std::memcmp(got, b.Row(y), full)) << "row " << y;
      }
    }
    EXPECT_EQ(rig.marks & GFX_MARK_IMAGE, GFX_MARK_IMAGE);
    if (xlo) VlmDeleteXlate(xlo);
  }
}

TEST(ImageRoundTrip, UnalignedOneBitRegionIsShifted) {
  Rig rig(2);
  Bitmap b(40, 4, BMF_1BPP, BMF_TOPDOWN);
  for (LONG y = 0; y < 4; ++y)
    for (int i = 0; i < 5; ++i) b.Row(y)[i] = BYTE(0x5A ^ (y * 17 + i));
  const RECTL dest{0, 0, 20, 4};
  ASSERT_TRUE(Gfx_WriteImage(&rig.c, nullptr, b.so, 20, 4, POINTL{3, 0}, &dest, nullptr, FALSE, FALSE));
  pxl::Image image = rig.Image();
  for (LONG y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x) {
      const int want = (b.Row(y)[(x + 3) / 8] >> (7 - (x + 3) % 8)) & 1;
      const int got = (image.pixels[y * image.rowBytes + x / 8] >> (7 - x % 8)) & 1;
      ASSERT_EQ(got, want) << y << "," << x;
    }
}

TEST(ImageRoundTrip, JpegWithinPsnr) {
  // nCompressMode 5 with a JPEG job sends even a top-down 24-bit image as JPEG.
  Rig rig(3, 5, 2);
  Bitmap b(64, 48, BMF_24BPP, BMF_TOPDOWN);
  Paint24(b, 9);
  const RECTL dest{0, 0, 64, 48};
  ASSERT_TRUE(Gfx_WriteImage(&rig.c, nullptr, b.so, 64, 48, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE));
  pxl::Image image = rig.Image();
  ASSERT_EQ(image.modes, std::vector<int>{XL_COMPRESS_JPEG});
  ASSERT_EQ(image.components, 3);
  // The printer draws the image in the colour space in force when it begins.
  int space = -1;
  for (const pxl::Op& op : rig.Ops()) {
    const std::string name = pxl::OperatorName(op.opcode);
    if (name == "SetColorSpace") space = int(op.Int(0x03));
    if (name == "BeginImage") break;
  }
  EXPECT_EQ(space, 2) << "RGB before BeginImage";
  double se = 0;
  for (LONG y = 0; y < 48; ++y)
    for (LONG x = 0; x < 64 * 3; ++x) {
      const double d = double(image.pixels[y * image.rowBytes + x]) - b.Row(y)[x];
      se += d * d;
    }
  const double psnr = 10 * std::log10(255.0 * 255.0 / (se / (64 * 48 * 3)));
  EXPECT_GT(psnr, 30.0);
}

TEST(ImageRoundTrip, GreyJobsSendGreyLevelsAsJpeg) {
  // A grey job's 8-bit copy of a colour image (grey levels, no translation)
  // follows the colour image's rule; black-only copies stay lossless.
  const struct {
    const char* name;
    int nCompressMode;
    FLONG order;
    BOOL blackOnly;
    bool jpeg;
  } cases[] = {
      {"JPEG at every size, top-down", 5, BMF_TOPDOWN, FALSE, true},
      {"JPEG for large images, bottom-up", 4, 0, FALSE, true},
      {"JPEG for large images, top-down", 4, BMF_TOPDOWN, FALSE, false},
      {"black-only", 5, BMF_TOPDOWN, TRUE, false},
  };
  const LONG cx = 1296, cy = 40;
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    Rig rig(3, t.nCompressMode, 2);
    rig.c.grey = TRUE;
    rig.c.blackOnly = t.blackOnly;
    Bitmap b(cx, cy, BMF_8BPP, t.order);
    for (LONG y = 0; y < cy; ++y)
      for (LONG x = 0; x < cx; ++x) b.Row(y)[x] = BYTE(40 + (x / 8 + y * 3) % 180);
    const RECTL dest{0, 0, cx, cy};
    ASSERT_TRUE(Gfx_WriteImage(&rig.c, nullptr, b.so, cx, cy, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE));
    pxl::Image image = rig.Image();
    if (!t.jpeg) {
      for (int m : image.modes) EXPECT_NE(m, XL_COMPRESS_JPEG);
      continue;
    }
    ASSERT_EQ(image.modes, std::vector<int>{XL_COMPRESS_JPEG});
    ASSERT_EQ(image.components, 1);
    int space = -1;
    bool palette = false;
    for (const pxl::Op& op : rig.Ops()) {
      const std::string name = pxl::OperatorName(op.opcode);
      if (name == "SetColorSpace") space = int(op.Int(0x03)), palette = op.Find(0x06) != nullptr;
      if (name == "BeginImage") break;
    }
    EXPECT_EQ(space, 1) << "grey before BeginImage";
    EXPECT_FALSE(palette);
    double se = 0;
    for (LONG y = 0; y < cy; ++y)
      for (LONG x = 0; x < cx; ++x) {
        const double d = double(image.pixels[y * image.rowBytes + x]) - b.Row(y)[x];
        se += d * d;
      }
    EXPECT_GT(10 * std::log10(255.0 * 255.0 / (se / (cx * cy))), 30.0);
  }
}

// A grey job's copy of 24- and 32-bit rows: every pixel's level is
// Gfx_GreyLevel of its colour, whatever the width (whole groups of pixels and
// the ones left over), the byte order and where the region starts.
TEST(GreyCopy, EveryPixelIsItsGreyLevel) {
  XLATEOBJ swap{0, 0, PAL_BGR, PAL_RGB, 0, nullptr};
  std::mt19937 rng(7);
  for (ULONG format : {ULONG(BMF_24BPP), ULONG(BMF_32BPP)})
    for (XLATEOBJ* xlo : {static_cast<XLATEOBJ*>(nullptr), &swap})
      for (LONG width : {1, 15, 16, 17, 33, 100}) {
        SCOPED_TRACE(testing::Message() << "format " << format << (xlo ? " swapped" : "") << " width " << width);
        const LONG step = format == BMF_24BPP ? 3 : 4, left = 3, height = 3;
        Bitmap source(left + width, height, format, BMF_TOPDOWN);
        Bitmap grey(width, height, BMF_8BPP, BMF_TOPDOWN);
        for (LONG y = 0; y < height; ++y)
          for (LONG i = 0; i < (left + width) * step; ++i) source.Row(y)[i] = BYTE(rng());
        ASSERT_TRUE(Gfx_ConvertToGrey8(source.so, width, height, POINTL{left, 0}, xlo, grey.so));
        for (LONG y = 0; y < height; ++y)
          for (LONG x = 0; x < width; ++x) {
            const BYTE* p = source.Row(y) + (left + x) * step;
            const BYTE level = xlo ? Gfx_GreyLevel(p[2], p[1], p[0]) : Gfx_GreyLevel(p[0], p[1], p[2]);
            ASSERT_EQ(grey.Row(y)[x], level) << "pixel " << x << " row " << y;
          }
      }
  // The extremes of the weighted sum.
  Bitmap source(16, 1, BMF_24BPP, BMF_TOPDOWN), grey(16, 1, BMF_8BPP, BMF_TOPDOWN);
  for (LONG x = 0; x < 16; ++x) std::memset(source.Row(0) + 3 * x, x % 2 ? 0xFF : 0x00, 3);
  ASSERT_TRUE(Gfx_ConvertToGrey8(source.so, 16, 1, POINTL{0, 0}, nullptr, grey.so));
  for (LONG x = 0; x < 16; ++x) EXPECT_EQ(grey.Row(0)[x], x % 2 ? 255 : 0);
}

TEST(ImageRoundTrip, FailedAllocationWritesNoHalfImage) {
  for (LONG budget = 0; budget < 4; ++budget) {
    Rig rig(3);
    rig.c.allocBudget = budget;
    Bitmap b(30, 10, BMF_24BPP, BMF_TOPDOWN);
    Paint24(b, 1);
    const RECTL dest{0, 0, 30, 10};
    EXPECT_FALSE(Gfx_WriteImage(&rig.c, nullptr, b.so, 30, 10, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE));
    for (const pxl::Op& op : rig.Ops()) {
      const std::string name = pxl::OperatorName(op.opcode);
      EXPECT_NE(name, "BeginImage") << "budget " << budget;
    }
  }
}

TEST(ImageRoundTrip, RowChoiceRunLengthOrRaw) {
  // A white-free row of zeros packs; random bytes go out uncompressed.
  Rig rig(2);
  Bitmap b(64, 2, BMF_8BPP, BMF_TOPDOWN);
  std::mt19937 rng(5);
  for (int i = 0; i < 64; ++i) b.Row(1)[i] = BYTE(rng());
  const RECTL dest{0, 0, 64, 2};
  ASSERT_TRUE(Gfx_WriteImage(&rig.c, nullptr, b.so, 64, 2, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE));
  EXPECT_EQ(rig.Image().modes, (std::vector<int>{XL_COMPRESS_RLE, XL_COMPRESS_NONE}));
}

TEST(ImageRoundTrip, EveryJobKindGetsOneRowCompression) {
  // A palette image of a stretch (no source flag) follows the job's kind:
  // kinds 0 and 3 both mean delta-row, the others run length.
  const struct {
    const char* name;
    int kind;
    int mode;
  } cases[] = {
      {"kind -1", -1, XL_COMPRESS_RLE},
      {"kind 0", 0, XL_COMPRESS_DELTAROW},
      {"kind 1", 1, XL_COMPRESS_RLE},
      {"kind 3", 3, XL_COMPRESS_DELTAROW},
  };
  for (const auto& t : cases) {
    Rig rig(3, 0, t.kind);
    Bitmap b(32, 4, BMF_8BPP, BMF_TOPDOWN);
    // Rows that pack, and that differ from each other in one byte: delta-row
    // is the smallest form.
    for (LONG y = 0; y < 4; ++y)
      for (int i = 0; i < 32; ++i) b.Row(y)[i] = BYTE(i < 16 ? 0 : i * 7 + (i == 20 ? y : 0));
    const RECTL dest{0, 0, 32, 4};
    ASSERT_TRUE(Gfx_WriteImage(&rig.c, nullptr, b.so, 32, 4, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE)) << t.name;
    EXPECT_EQ(rig.Image().modes, std::vector<int>{t.mode}) << t.name;
  }
}

TEST(ImageRoundTrip, DeltaRowJobsSendEachBlockInItsSmallestForm) {
  // Rows of 4,000 bytes: eight rows to a block. Each block of eight rows is
  // made for one form to be the smallest; the last one goes delta-row against
  // the last row sent that way, three blocks back.
  const LONG cx = 4000, cy = 32;
  Rig rig(3, 0, 3);
  Bitmap b(cx, cy, BMF_8BPP, BMF_TOPDOWN);
  std::mt19937 rng(11);
  for (LONG y = 0; y < cy; ++y)
    for (LONG i = 0; i < cx; ++i) {
      BYTE v = BYTE(i * 13 + i / 7);                         // rows 0-7: one row, seven repeats
      if (y >= 8 && y < 16) v = BYTE(rng());                 // noise: uncompressed
      if (y >= 16 && y < 24) v = BYTE(y * 5);                // one byte per row: run length
      if (y >= 24 && i % 500 == 0) v = BYTE(v + y);          // the first rows again, a little changed
      b.Row(y)[i] = v;
    }
  const RECTL dest{0, 0, cx, cy};
  ASSERT_TRUE(Gfx_WriteImage(&rig.c, nullptr, b.so, cx, cy, POINTL{0, 0}, &dest, nullptr, FALSE, FALSE));
  pxl::Image image = rig.Image();
  EXPECT_EQ(image.modes,
            (std::vector<int>{XL_COMPRESS_DELTAROW, XL_COMPRESS_NONE, XL_COMPRESS_RLE, XL_COMPRESS_DELTAROW}));
  for (LONG y = 0; y < cy; ++y)
    ASSERT_EQ(0, std::memcmp(image.pixels.data() + y * image.rowBytes, b.Row(y), cx)) << "row " << y;
  // No block is longer than its rows uncompressed.
  for (const pxl::Op& op : rig.Ops())
    if (std::string(pxl::OperatorName(op.opcode)) == "ReadImage") {
      EXPECT_LE(op.data.size(), size_t(op.Int(0x63)) * cx) << "block at row " << op.Int(0x6D);
    }
}

}  // namespace

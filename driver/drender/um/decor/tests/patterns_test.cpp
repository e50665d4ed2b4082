/*
 * Loads a set of bitmap resources from the model library by id and compares each one's size, depth
 * and opening rows with known values.
 */
#include <gtest/gtest.h>

#include <string>

#include "raster/bitmap_helpers.h"
#include "testsupport/sysroot.h"

namespace {

// The copy-protect patterns of the model library, as the window manager hands
// them out: rows top-down, each padded to 16 bits, 1 white and 0 ink.
TEST(CopyProtectPatterns, TheModelLibraryCarriesEveryPattern) {
  std::u16string path = vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.DLL");
  HMODULE library = LoadLibraryW(path.c_str());
  ASSERT_NE(library, nullptr);
  struct Case {
    UINT id;
    LONG size;
    BYTE firstRows[4];
  } cases[] = {
      {1001, 8, {0x77, 0xFF, 0xDD, 0xFF}}, {1003, 8, {0x77, 0xFF, 0xDD, 0xFF}}, {1004, 8, {0x33, 0x33, 0xFF, 0xFF}},
      {1006, 8, {0x33, 0x33, 0xFF, 0xFF}}, {1011, 8, {0x00, 0x00, 0x00, 0x00}}, {1013, 8, {0x01, 0x02, 0x04, 0x08}},
      {1018, 8, {0x81, 0x42, 0x24, 0x18}}, {1021, 16, {0x00, 0x00, 0x00, 0x00}}, {1027, 16, {0xFF, 0x80, 0x80, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    BITMAP bm{};
    ASSERT_GT(Bmp_LoadResource(library, c.id, &bm), 0u);
    EXPECT_EQ(bm.bmWidth, c.size);
    EXPECT_EQ(bm.bmHeight, c.size);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    const BYTE* bits = static_cast<const BYTE*>(bm.bmBits);
    // Rows are bmWidthBytes apart, not width / 8: an 8-pixel row holds one byte of pattern and one
    // of padding, so row 1 starts at byte 2. Only the first byte of a row is compared, which for
    // the 16-pixel patterns is the left half.
    for (int y = 0; y < 4; ++y) EXPECT_EQ(bits[y * bm.bmWidthBytes], c.firstRows[y]) << y;
    // The bits are a separate allocation owned by the caller.
    GlobalFree(bm.bmBits);
  }
  FreeLibrary(library);
}

}  // namespace

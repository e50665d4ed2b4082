// Bitmap resources: LoadImageW makes device-dependent bitmaps from a module's
// packed DIBs; GetObjectW, GetBitmapBits and DeleteObject serve them.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitmap_resources.h"
#include "testsupport/sysroot.h"

namespace {

using Bytes = std::vector<BYTE>;

// Loads the packed DIBs of bitmap_resources.h from built test modules and compares size, layout
// and bits with values worked out by hand. The fixture keeps the module loaded for each test, and
// LoadBitmapResource asks for an image at its own size. The tests cover successful conversions,
// the object calls before and after deletion, the error for each refused request, and a module
// mapped as data. Expected bits are tied to the arrays in that header, so the two must change
// together.
std::u16string ModulePath(const char* file) { return vlmtest::U16(std::string(VLMTEST_MODULE_DIR) + "/" + file); }

HANDLE LoadBitmapResource(HMODULE module, DWORD id) {
  return LoadImageW(reinterpret_cast<HINSTANCE>(module), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR);
}

class BitmapResources : public ::testing::Test {
 protected:
  void SetUp() override {
    std::u16string path = ModulePath("VLMTESTOK.DLL");
    module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
  }
  void TearDown() override { FreeLibrary(module); }
  HMODULE module = nullptr;
};

TEST_F(BitmapResources, BecomeDeviceBitmapsInWindowsLayout) {
  // Expected rows run top-down. Monochrome rows are padded to 16 bits, so 10 pixels take 2 bytes
  // where the DIB used 4; colour rows hold 4 bytes per pixel in blue, green, red order. In the
  // 8-bit case the second row's indexes 2, 5, 0 become blue, black and red, because index 5 lies
  // past the three colours.
  struct Case {
    const char* name;
    DWORD id;
    LONG width, height, widthBytes;
    WORD bitsPixel;
    Bytes bits;  // top-down rows
  } cases[] = {
      {"bottom-up mono rows come out top-down, word-aligned", vlmtest::kBmpMono10x3, 10, 3, 2, 1,
       {0xFF, 0xC0, 0xAA, 0x80, 0xC0, 0x40}},
      {"white as colour 0: 1 bits are still the white pixels", vlmtest::kBmpMonoInverted, 8, 2, 2, 1,
       {0x0F, 0x00, 0xF0, 0x00}},
      {"8-bit through the colour table; beyond it black", vlmtest::kBmp8BitTopDown, 3, 2, 12, 32,
       {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0}},
      {"1-bit in colours is a colour bitmap", vlmtest::kBmpTwoColours, 3, 1, 12, 32,
       {0, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0}},
      {"24-bit pixel", vlmtest::kBmp24Bit, 1, 1, 4, 32, {0x10, 0x20, 0x30, 0}},
  };
  for (const Case& c : cases) {
    HANDLE h = LoadBitmapResource(module, c.id);
    ASSERT_NE(h, nullptr) << c.name << " error " << GetLastError();
    BITMAP bm;
    // Filled with a non-zero pattern so that a field the call leaves unwritten cannot pass the
    // checks for 0 and null.
    std::memset(&bm, 0x5A, sizeof bm);
    ASSERT_EQ(GetObjectW(h, sizeof bm, &bm), int(sizeof(BITMAP))) << c.name;
    EXPECT_EQ(bm.bmType, 0) << c.name;
    EXPECT_EQ(bm.bmWidth, c.width) << c.name;
    EXPECT_EQ(bm.bmHeight, c.height) << c.name;
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.name;
    EXPECT_EQ(bm.bmPlanes, 1) << c.name;
    EXPECT_EQ(bm.bmBitsPixel, c.bitsPixel) << c.name;
    EXPECT_EQ(bm.bmBits, nullptr) << c.name;
    // With no buffer the call reports how many bytes the bitmap holds.
    ASSERT_EQ(GetBitmapBits(static_cast<HBITMAP>(h), 0, nullptr), LONG(c.bits.size())) << c.name;
    // Four bytes too many, to show that the result counts the bitmap's bytes and not the buffer's.
    Bytes got(c.bits.size() + 4, 0xEE);
    ASSERT_EQ(GetBitmapBits(static_cast<HBITMAP>(h), LONG(got.size()), got.data()), LONG(c.bits.size())) << c.name;
    got.resize(c.bits.size());
    EXPECT_EQ(got, c.bits) << c.name;
    EXPECT_TRUE(DeleteObject(h)) << c.name;
  }
}

TEST_F(BitmapResources, ObjectCallsOnTheHandle) {
  HANDLE h = LoadBitmapResource(module, vlmtest::kBmpMono10x3);
  ASSERT_NE(h, nullptr);
  HBITMAP hb = static_cast<HBITMAP>(h);
  EXPECT_EQ(GetObjectW(h, 0, nullptr), int(sizeof(BITMAP)));  // the size it needs
  BITMAP bm{};
  SetLastError(0);
  // One byte short of a BITMAP is refused outright, not filled in part.
  EXPECT_EQ(GetObjectW(h, int(sizeof bm) - 1, &bm), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // The third byte is a guard: it must still be 0xEE after two bytes are asked for.
  BYTE two[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_EQ(GetBitmapBits(hb, 2, two), 2);  // a short buffer gets the first bytes
  EXPECT_EQ(Bytes(two, two + 3), (Bytes{0xFF, 0xC0, 0xEE}));
  EXPECT_EQ(GetBitmapBits(hb, -1, two), 0);

  ASSERT_TRUE(DeleteObject(h));
  // Cleared so that the error checked below must come from the second deletion. From here on the
  // handle is stale, and each call has to notice that by itself.
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetObjectW(h, sizeof bm, &bm), 0);
  EXPECT_EQ(GetBitmapBits(hb, 2, two), 0);
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_FALSE(DeleteObject(module));  // not a GDI object
}

TEST_F(BitmapResources, Failures) {
  std::u16string failPath = ModulePath("VLMTESTFAIL.DLL");
  HMODULE noTable = LoadLibraryExW(failPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(noTable, nullptr);
  // A made-up value that is expected to match no loaded module.
  HMODULE bogus = reinterpret_cast<HMODULE>(ULONG_PTR(0x4FFFFC));
  // Most cases change one thing in an otherwise plain request, so the error can be put down to it.
  // The truncated bitmap claims 100 rows of 4 bytes, 400 in all, but carries 4; the stretched one
  // asks for a width of 20 where the picture has 10.
  struct Case {
    const char* name;
    HMODULE module;
    LPCWSTR resource;
    UINT type, flags;
    int cx;
    DWORD error;
  } cases[] = {
      {"no such id", module, MAKEINTRESOURCEW(999), IMAGE_BITMAP, LR_DEFAULTCOLOR, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"names by text are not stored", module, u"LOGO", IMAGE_BITMAP, LR_DEFAULTCOLOR, 0,
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"rows beyond the resource", module, MAKEINTRESOURCEW(vlmtest::kBmpTruncated), IMAGE_BITMAP, LR_DEFAULTCOLOR,
       0, ERROR_INVALID_DATA},
      {"2 bits per pixel", module, MAKEINTRESOURCEW(vlmtest::kBmpBadDepth), IMAGE_BITMAP, LR_DEFAULTCOLOR, 0,
       ERROR_INVALID_DATA},
      {"module without resources", noTable, MAKEINTRESOURCEW(vlmtest::kBmpMono10x3), IMAGE_BITMAP, LR_DEFAULTCOLOR,
       0, ERROR_RESOURCE_DATA_NOT_FOUND},
      {"null module: no built-in images", nullptr, MAKEINTRESOURCEW(vlmtest::kBmpMono10x3), IMAGE_BITMAP,
       LR_DEFAULTCOLOR, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"unknown module", bogus, MAKEINTRESOURCEW(vlmtest::kBmpMono10x3), IMAGE_BITMAP, LR_DEFAULTCOLOR, 0,
       ERROR_INVALID_HANDLE},
      {"no icon groups", module, MAKEINTRESOURCEW(vlmtest::kBmpMono10x3), IMAGE_ICON, LR_DEFAULTCOLOR, 0,
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"DIB sections", module, MAKEINTRESOURCEW(vlmtest::kBmpMono10x3), IMAGE_BITMAP, LR_CREATEDIBSECTION, 0,
       ERROR_NOT_SUPPORTED},
      {"stretched", module, MAKEINTRESOURCEW(vlmtest::kBmpMono10x3), IMAGE_BITMAP, LR_DEFAULTCOLOR, 20,
       ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    // Reset for each case, so an error left by the one before cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(LoadImageW(reinterpret_cast<HINSTANCE>(c.module), c.resource, c.type, c.cx, 0, c.flags), nullptr)
        << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  FreeLibrary(noTable);
}

TEST(BitmapResourceModules, ModuleMappedAsDataServesItsBitmaps) {
  // Mapped as data, its code never ran; the bitmaps are read all the same.
  std::u16string path = ModulePath("VLMTESTOK.DLL");
  HMODULE data = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(data, nullptr);
  HANDLE h = LoadBitmapResource(data, vlmtest::kBmpMonoInverted);
  ASSERT_NE(h, nullptr) << GetLastError();
  BYTE bits[4] = {};
  EXPECT_EQ(GetBitmapBits(static_cast<HBITMAP>(h), 4, bits), 4);
  // Two rows of one pixel byte and one padding byte. The top row is stored last as 0xF0; colour 0
  // is white here, so its bits are inverted to 0x0F.
  EXPECT_EQ(Bytes(bits, bits + 4), (Bytes{0x0F, 0x00, 0xF0, 0x00}));
  EXPECT_TRUE(DeleteObject(h));
  FreeLibrary(data);
}

}  // namespace

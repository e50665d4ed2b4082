// Bmp_LoadResource against the platform's image loader. The test executable
// is the module: it exports the resource table. It also stands between the
// helper and the platform for the calls whose failure or leak matters
// (allocation, the bitmap handle), so a fault can be injected and every
// handle and block accounted for.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "raster/bitmap_helpers.h"

namespace {

#pragma pack(push, 1)
// One-byte packing leaves no gaps between header, colour table and pixel bytes, so the object's
// own memory is a packed DIB and its sizeof can go straight into the resource table: kMono takes
// 40 + 2 x 4 + 12 = 60 bytes.
template <int Colours, int Bytes>
struct PackedDib {
  BITMAPINFOHEADER header;
  RGBQUAD colours[Colours];
  BYTE bits[Bytes];
};
#pragma pack(pop)

// The 40 is the header's own size, a positive height means the bottom row is stored first, and a
// zero colour count stands for the full table of the depth, so Colours has to be 2 for 1 bit and
// 256 for 8 bits.
constexpr BITMAPINFOHEADER Header(LONG width, LONG height, WORD bpp) {
  return {40, width, height, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
}

// kBrokenId names a bitmap whose header asks for 50 rows of 4 bytes, 200 in all, over 4 bytes of
// pixels.
enum : UINT { kMonoId = 7, kGreyId = 8, kBrokenId = 9 };

// 10 x 3 black and white, bottom-up.
constexpr PackedDib<2, 12> kMono = {
    Header(10, 3, 1), {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}}, {0xC0, 0x40, 0, 0, 0xAA, 0x80, 0, 0, 0xFF, 0xC0, 0, 0}};

// 3 x 2 at 8 bits through a table whose entry i is grey level i * 16.
constexpr PackedDib<256, 8> MakeGrey() {
  // Rows are padded to 4 bytes and stored bottom-up, so 4, 5, 6 is the top row and is expected
  // first, as 0x40, 0x50, 0x60.
  PackedDib<256, 8> d{Header(3, 2, 8), {}, {1, 2, 3, 0, 4, 5, 6, 0}};
  for (int i = 0; i < 256; ++i) d.colours[i] = RGBQUAD{BYTE(i * 16), BYTE(i * 16), BYTE(i * 16), 0};
  return d;
}
constexpr PackedDib<256, 8> kGrey = MakeGrey();

// Claims more rows than it holds.
constexpr PackedDib<2, 4> kBroken = {Header(8, 50, 1), {{0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}}, {0xFF, 0, 0, 0}};

}  // namespace

VLM_EXPORT const VLM_RESOURCE VlmResourceTable[] = {{VLM_RT_BITMAP, kMonoId, &kMono, sizeof kMono},
                                                   {VLM_RT_BITMAP, kGreyId, &kGrey, sizeof kGrey},
                                                   {VLM_RT_BITMAP, kBrokenId, &kBroken, sizeof kBroken},
                                                   {0, 0, nullptr, 0}};

// ---- the calls between the helper and the platform --------------------------------
namespace {

enum class Fault { None, Allocation, ShortCopy };
Fault g_fault = Fault::None;
// What the platform has handed out and not yet taken back. The wrappers below add on success and
// erase on a successful release, so whatever is left after a call is still held.
std::set<HANDLE> g_liveImages;
std::set<void*> g_liveBlocks;

// RTLD_NEXT searches past this executable, whose own exported definition would otherwise be found
// again and call itself without end. The wrappers keep the pointer in a static, so the lookup runs
// once per function.
template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

VLM_EXPORT HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  static auto next = Next<HANDLE (*)(HINSTANCE, LPCWSTR, UINT, int, int, UINT)>("LoadImageW");
  HANDLE h = next(instance, name, type, cx, cy, flags);
  if (h) g_liveImages.insert(h);
  return h;
}

VLM_EXPORT BOOL DeleteObject(HGDIOBJ object) {
  static auto next = Next<BOOL (*)(HGDIOBJ)>("DeleteObject");
  BOOL ok = next(object);
  if (ok) g_liveImages.erase(object);
  return ok;
}

VLM_EXPORT LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits) {
  static auto next = Next<LONG (*)(HBITMAP, LONG, LPVOID)>("GetBitmapBits");
  LONG n = next(bitmap, size, bits);
  // The copy itself has already run in full; just the reported count drops by one, and a result of
  // 0 stays 0.
  return g_fault == Fault::ShortCopy && n > 0 ? n - 1 : n;
}

VLM_EXPORT HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  static auto next = Next<HGLOBAL (*)(UINT, SIZE_T)>("GlobalAlloc");
  // Fails before the platform is asked, so the failed call leaves no block to account for.
  if (g_fault == Fault::Allocation) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HGLOBAL h = next(flags, bytes);
  if (h) g_liveBlocks.insert(h);
  return h;
}

VLM_EXPORT HGLOBAL GlobalFree(HGLOBAL mem) {
  static auto next = Next<HGLOBAL (*)(HGLOBAL)>("GlobalFree");
  HGLOBAL left = next(mem);
  // GlobalFree returns null on success and the handle itself on failure, so a failed free keeps
  // the block listed.
  if (!left) g_liveBlocks.erase(mem);
  return left;
}

}  // extern "C"

namespace {

using Bytes = std::vector<BYTE>;

class LoadResource : public ::testing::Test {
 protected:
  // The table-driven tests call this again for each case, so that leftovers of one case do not
  // count against the next.
  void SetUp() override {
    g_fault = Fault::None;
    g_liveImages.clear();
    g_liveBlocks.clear();
  }
  void TearDown() override { g_fault = Fault::None; }
  HMODULE self = GetModuleHandleW(nullptr);
};

TEST_F(LoadResource, CopiesTheBitsIntoGlobalMemory) {
  struct Case {
    const char* name;
    UINT id;
    LONG width, height, widthBytes;
    WORD bitsPixel;
    Bytes bits;  // top-down, rows padded to 16 bits
  } cases[] = {
      {"1-bit", kMonoId, 10, 3, 2, 1, {0xFF, 0xC0, 0xAA, 0x80, 0xC0, 0x40}},
      {"8-bit comes at the display's depth", kGreyId, 3, 2, 12, 32,
       {0x40, 0x40, 0x40, 0, 0x50, 0x50, 0x50, 0, 0x60, 0x60, 0x60, 0,
        0x10, 0x10, 0x10, 0, 0x20, 0x20, 0x20, 0, 0x30, 0x30, 0x30, 0}},
  };
  for (const Case& c : cases) {
    SetUp();
    BITMAP bm{};
    ASSERT_EQ(Bmp_LoadResource(self, c.id, &bm), DWORD(c.bits.size())) << c.name;
    EXPECT_EQ(bm.bmWidth, c.width) << c.name;
    EXPECT_EQ(bm.bmHeight, c.height) << c.name;
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes) << c.name;
    EXPECT_EQ(bm.bmBitsPixel, c.bitsPixel) << c.name;
    ASSERT_NE(bm.bmBits, nullptr) << c.name;
    EXPECT_EQ(GlobalSize(bm.bmBits), c.bits.size()) << c.name;
    const BYTE* got = static_cast<const BYTE*>(bm.bmBits);
    EXPECT_EQ(Bytes(got, got + c.bits.size()), c.bits) << c.name;
    EXPECT_TRUE(g_liveImages.empty()) << c.name << ": the bitmap handle is deleted";
    // Exactly one block may remain, the one handed to the caller, who releases it with GlobalFree.
    EXPECT_EQ(g_liveBlocks, std::set<void*>{bm.bmBits}) << c.name;
    EXPECT_EQ(GlobalFree(bm.bmBits), nullptr) << c.name;
  }
}

TEST_F(LoadResource, FailuresLeaveNothingAllocated) {
  struct Case {
    const char* name;
    HMODULE module;
    UINT id;
    Fault fault;
  } cases[] = {
      {"no such bitmap", self, 99, Fault::None},
      {"damaged bitmap", self, kBrokenId, Fault::None},
      {"no module", nullptr, kMonoId, Fault::None},
      {"unknown module", reinterpret_cast<HMODULE>(ULONG_PTR(0x4FFFFC)), kMonoId, Fault::None},
      {"global memory runs out", self, kMonoId, Fault::Allocation},
      {"the bits come back short", self, kGreyId, Fault::ShortCopy},
  };
  for (const Case& c : cases) {
    SetUp();
    g_fault = c.fault;
    BITMAP bm{};
    bm.bmBits = &bm;  // whatever was there is not taken for a block
    EXPECT_EQ(Bmp_LoadResource(c.module, c.id, &bm), 0u) << c.name;
    EXPECT_EQ(bm.bmBits, nullptr) << c.name;
    EXPECT_TRUE(g_liveImages.empty()) << c.name;
    EXPECT_TRUE(g_liveBlocks.empty()) << c.name;
  }
  // Without a BITMAP to fill there is nowhere to return the block, so the call has to report 0 and
  // keep no image handle.
  EXPECT_EQ(Bmp_LoadResource(self, kMonoId, nullptr), 0u);
  EXPECT_TRUE(g_liveImages.empty());
}

}  // namespace

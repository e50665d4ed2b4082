// The graphics-engine stand-in: the services a printer driver's hooks call,
// with the answers the engine gives for bad handles and bad arguments.
#include <gtest/gtest.h>

#include <vlmplat/windows.h>

#include <string>

#include "testsupport/sysroot.h"

namespace {

// Returns the path by value. Callers keep it in a local variable, because EngLoadModule is given
// the string's own writable storage.
std::u16string TestModule(const char* file) { return vlmtest::U16(std::string(VLMTEST_MODULE_DIR) + "/" + file); }

// Every test leaves the engine as it found it.
class GdiTest : public ::testing::Test {
 protected:
  // The counts are compared with this snapshot and not with zero, so objects that existed before
  // the test do not matter. A test that forgets to delete a surface, palette, module or device
  // fails in TearDown.
  void SetUp() override { VlmGdiGetCounts(&before); }
  void TearDown() override {
    VlmGdiCounts after{};
    VlmGdiGetCounts(&after);
    EXPECT_EQ(after.surfaces, before.surfaces);
    EXPECT_EQ(after.palettes, before.palettes);
    EXPECT_EQ(after.modules, before.modules);
    EXPECT_EQ(after.devices, before.devices);
  }
  VlmGdiCounts before{};
};

TEST_F(GdiTest, SurfaceCreationRefusesBadArguments) {
  // Rows with ok false must leave ERROR_INVALID_PARAMETER. The oversized bitmap is one of them
  // although its bits would take only 256 MiB (0x7FFFFFFF pixels at one bit each), so it is not
  // the byte bound tested at the end that stops it.
  struct Row {
    const char* name;
    bool device;  // EngCreateDeviceSurface, else EngCreateBitmap
    SIZEL size;
    ULONG format;
    bool ok;
  } rows[] = {
      {"device 24 bpp", true, {4960, 7016}, BMF_24BPP, true},
      {"device unknown format", true, {10, 10}, 99, false},
      {"device empty width", true, {0, 10}, BMF_24BPP, false},
      {"device negative height", true, {10, -1}, BMF_24BPP, false},
      {"bitmap 1 bpp", false, {33, 2}, BMF_1BPP, true},
      {"bitmap zero format", false, {10, 10}, 0, false},
      {"bitmap oversized", false, {0x7FFFFFFF, 1}, BMF_1BPP, false},
  };
  for (const Row& r : rows) {
    SetLastError(0);
    // A bitmap handle also serves as a surface handle, so both kinds go through the same checks
    // after the cast.
    HSURF s = r.device ? EngCreateDeviceSurface(nullptr, r.size, r.format)
                       : reinterpret_cast<HSURF>(EngCreateBitmap(r.size, 0, r.format, 0, nullptr));
    EXPECT_EQ(s != nullptr, r.ok) << r.name;
    if (s == nullptr) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << r.name;
      continue;
    }
    VlmGdiSurfaceInfo info{};
    ASSERT_TRUE(VlmGdiGetSurfaceInfo(s, &info)) << r.name;
    EXPECT_EQ(info.type, ULONG(r.device ? STYPE_DEVICE : STYPE_BITMAP)) << r.name;
    EXPECT_EQ(info.format, r.format) << r.name;
    EXPECT_EQ(info.size.cx, r.size.cx) << r.name;
    // A new surface belongs to no device until EngAssociateSurface ties it to one.
    EXPECT_EQ(info.device, nullptr) << r.name;
    EXPECT_TRUE(EngDeleteSurface(s)) << r.name;
  }
  // Bits beyond the engine's 1 GiB bound are refused as memory the engine
  // will not take, before anything is allocated.
  SetLastError(0);
  // 17000 x 17000 pixels at 4 bytes each are 1,156,000,000 bytes, just over the 1,073,741,824 of 1
  // GiB.
  EXPECT_EQ(EngCreateBitmap(SIZEL{17000, 17000}, 0, BMF_32BPP, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(GdiTest, BitmapRowsAreDwordAlignedAndZeroed) {
  HBITMAP b = EngCreateBitmap(SIZEL{33, 3}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(b, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(b));
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->lDelta, 8);  // 33 bits round up to two DWORDs
  // Three rows of 8 bytes; the padding of each row is counted.
  EXPECT_EQ(so->cjBits, 24u);
  // In a top-down bitmap the first scan line is also the first in memory, so both pointers agree.
  EXPECT_EQ(so->pvScan0, so->pvBits);
  for (ULONG i = 0; i < so->cjBits; ++i) EXPECT_EQ(static_cast<BYTE*>(so->pvBits)[i], 0) << i;
  EngUnlockSurface(so);
  // Bottom-up: the first scan line is the last in memory.
  HBITMAP up = EngCreateBitmap(SIZEL{8, 4}, 0, BMF_8BPP, 0, nullptr);
  SURFOBJ* uo = EngLockSurface(reinterpret_cast<HSURF>(up));
  ASSERT_NE(uo, nullptr);
  // The negative step walks back through memory. Four rows of 8 bytes put the first scan line at
  // offset 24, and adding lDelta three times reaches offset 0.
  EXPECT_EQ(uo->lDelta, -8);
  EXPECT_EQ(static_cast<BYTE*>(uo->pvScan0), static_cast<BYTE*>(uo->pvBits) + 24);
  EngUnlockSurface(uo);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(up)));
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(b)));
}

TEST_F(GdiTest, AssociationHooksAndBanding) {
  HDEV dev = VlmGdiCreateDevice();
  ASSERT_NE(dev, nullptr);
  HSURF s = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
  ASSERT_NE(s, nullptr);
  // Banding needs an associated surface.
  EXPECT_FALSE(EngMarkBandingSurface(s));
  // The refused rows come first and the accepted one last, so the surface information read
  // afterwards must show the last row's device and hooks. Each refused row has a single wrong
  // argument; 0x00000200 is a bit that the accepted set 0x225FB does not contain.
  struct Row {
    const char* name;
    HSURF surface;
    HDEV device;
    FLONG hooks;
    bool ok;
  } rows[] = {
      {"hook outside the engine's set", s, dev, 0x00000200, false},
      {"unknown device", s, reinterpret_cast<HDEV>(0x7777), HOOK_BITBLT, false},
      {"unknown surface", reinterpret_cast<HSURF>(0x7777), dev, HOOK_BITBLT, false},
      {"the driver's hooks", s, dev, 0x225FB, true},
  };
  for (const Row& r : rows) {
    SetLastError(0);
    EXPECT_EQ(EngAssociateSurface(r.surface, r.device, r.hooks) != FALSE, r.ok) << r.name;
    if (!r.ok) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << r.name;
    }
  }
  VlmGdiSurfaceInfo info{};
  ASSERT_TRUE(VlmGdiGetSurfaceInfo(s, &info));
  EXPECT_EQ(info.device, dev);
  EXPECT_EQ(info.hooks, 0x225FBu);
  // Association alone does not turn banding on; it takes the separate call that follows, which was
  // refused while the surface had no device.
  EXPECT_FALSE(info.banding);
  EXPECT_TRUE(EngMarkBandingSurface(s));
  ASSERT_TRUE(VlmGdiGetSurfaceInfo(s, &info));
  EXPECT_TRUE(info.banding);

  // The device record bound after the association reaches the SURFOBJ.
  DHPDEV pdev = reinterpret_cast<DHPDEV>(0x1234);
  ASSERT_TRUE(VlmGdiBindDevice(dev, pdev));
  SURFOBJ* so = EngLockSurface(s);
  ASSERT_NE(so, nullptr);
  EXPECT_EQ(so->dhpdev, pdev);
  EXPECT_EQ(so->hdev, dev);
  EXPECT_EQ(so->hsurf, s);
  EXPECT_EQ(so->pvBits, nullptr);  // the driver draws a device surface itself
  EngUnlockSurface(so);

  // A deleted device takes the association with it.
  EXPECT_TRUE(VlmGdiDeleteDevice(dev));
  // The handle is unknown after the first delete, so a second one has to fail.
  EXPECT_FALSE(VlmGdiDeleteDevice(dev));
  ASSERT_TRUE(VlmGdiGetSurfaceInfo(s, &info));
  EXPECT_EQ(info.device, nullptr);
  EXPECT_EQ(info.hooks, 0u);
  // The surface outlives its device and still has to be deleted here, or the count in TearDown
  // would not match.
  EXPECT_TRUE(EngDeleteSurface(s));
}

TEST_F(GdiTest, DeletedAndUnknownHandles) {
  HSURF s = EngCreateDeviceSurface(nullptr, SIZEL{1, 1}, BMF_24BPP);
  ASSERT_TRUE(EngDeleteSurface(s));
  SetLastError(0);
  // The stale value of s is used on purpose: once deleted, it must be rejected by delete, lock and
  // query alike.
  EXPECT_FALSE(EngDeleteSurface(s));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(EngLockSurface(s), nullptr);
  EXPECT_EQ(EngLockSurface(nullptr), nullptr);
  EngUnlockSurface(nullptr);
  VlmGdiSurfaceInfo info{};
  EXPECT_FALSE(VlmGdiGetSurfaceInfo(s, &info));
  EXPECT_FALSE(VlmGdiBindDevice(reinterpret_cast<HDEV>(0x5555), nullptr));
  // A handle of one kind is not a handle of another.
  HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
  ASSERT_NE(pal, nullptr);
  // The refusal must also leave the palette intact, which the successful EngDeletePalette on the
  // next line shows.
  EXPECT_FALSE(EngDeleteSurface(reinterpret_cast<HSURF>(pal)));
  EXPECT_TRUE(EngDeletePalette(pal));
  EXPECT_FALSE(EngDeletePalette(pal));
}

TEST_F(GdiTest, Palettes) {
  ULONG colors[2] = {0x000000, 0xFFFFFF};
  // What a palette needs depends on its mode: an indexed one needs colours, and a bitfields one
  // needs all three masks, so a green mask of 0 is refused. RGB and BGR need neither.
  struct Row {
    const char* name;
    ULONG mode;
    ULONG count;
    ULONG* colors;
    FLONG r, g, b;
    bool ok;
  } rows[] = {
      {"RGB", PAL_RGB, 0, nullptr, 0, 0, 0, true},
      {"BGR", PAL_BGR, 0, nullptr, 0, 0, 0, true},
      {"indexed with colours", PAL_INDEXED, 2, colors, 0, 0, 0, true},
      {"indexed without colours", PAL_INDEXED, 0, nullptr, 0, 0, 0, false},
      {"bitfields", PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0xFF00, 0xFF, true},
      {"bitfields without a mask", PAL_BITFIELDS, 0, nullptr, 0xFF0000, 0, 0xFF, false},
      {"unknown mode", 0x40, 0, nullptr, 0, 0, 0, false},
  };
  for (const Row& r : rows) {
    SetLastError(0);
    HPALETTE p = EngCreatePalette(r.mode, r.count, r.colors, r.r, r.g, r.b);
    EXPECT_EQ(p != nullptr, r.ok) << r.name;
    if (p != nullptr) {
      EXPECT_TRUE(EngDeletePalette(p)) << r.name;
    } else {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER)) << r.name;
    }
  }
}

TEST_F(GdiTest, ResourceModules) {
  // A module is mapped as data: its DllMain does not run, so one that refuses
  // to attach still maps.
  std::u16string path = TestModule("VLMTESTFAIL.DLL");
  HANDLE m = EngLoadModule(path.data());
  ASSERT_NE(m, nullptr);
  // Starts at 77 so that the zero checked below must come from the failing call.
  ULONG size = 77;
  SetLastError(0);
  EXPECT_EQ(EngFindResource(m, 1, 259, &size), nullptr);  // it has no resource table
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_FOUND));
  EngFreeModule(m);
  size = 77;
  SetLastError(0);
  // The same lookup now fails for another reason: a live module without the resource gives
  // ERROR_NOT_FOUND, a freed one gives ERROR_INVALID_HANDLE.
  EXPECT_EQ(EngFindResource(m, 1, 259, &size), nullptr);  // freed
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  // A module with a resource table: its resources are found although it is
  // mapped as data (its exports are not reachable through GetProcAddress).
  std::u16string withTable = TestModule("VLMTESTOK.DLL");
  HANDLE t = EngLoadModule(withTable.data());
  ASSERT_NE(t, nullptr);
  size = 0;
  EXPECT_NE(EngFindResource(t, 101, 2, &size), nullptr);  // bitmap 101 (RT_BITMAP)
  // A bitmap resource starts with a 40-byte BITMAPINFOHEADER, so a larger size means that more
  // than the header was found.
  EXPECT_GT(size, 40u);
  // Number and type must both match: 101 exists as a bitmap, but not under type 259.
  EXPECT_EQ(EngFindResource(t, 101, 259, &size), nullptr);  // not of that type
  EngFreeModule(t);
  std::u16string missing = TestModule("NOSUCH.DLL");
  EXPECT_EQ(EngLoadModule(missing.data()), nullptr);
  EXPECT_EQ(EngLoadModule(nullptr), nullptr);
  WCHAR empty[1] = {0};
  EXPECT_EQ(EngLoadModule(empty), nullptr);
}

TEST_F(GdiTest, SolidFillsOfEngineBitmaps) {
  HBITMAP b = EngCreateBitmap(SIZEL{20, 4}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(b));
  ASSERT_NE(so, nullptr);
  // The rows draw on one bitmap in sequence, so their order counts: the clearing row removes a
  // pixel that the first row set. Right and bottom edges are exclusive. An empty rectangle
  // succeeds without drawing, and 0xCCCC, a copy from a source, is refused.
  struct Row {
    const char* name;
    RECTL rect;
    ROP4 rop;
    BOOL ok;
  } rows[] = {
      {"ones across a byte boundary", {6, 1, 10, 3}, 0xFFFF, TRUE},
      {"cut to the bitmap", {18, 3, 40, 9}, 0xFFFF, TRUE},
      {"zeros clear", {6, 2, 7, 3}, 0x0000, TRUE},
      {"empty rectangle", {5, 5, 5, 9}, 0xFFFF, TRUE},
      {"other raster operations are not done", {0, 0, 4, 4}, 0xCCCC, FALSE},
  };
  for (const Row& r : rows) {
    // EngBitBlt takes a pointer to a non-const rectangle, so it gets a copy of the const row's.
    RECTL rect = r.rect;
    EXPECT_EQ(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr, r.rop), r.ok)
        << r.name;
  }
  const BYTE* bits = static_cast<const BYTE*>(so->pvScan0);
  // The leftmost pixel is the high bit. Columns 6 to 9 in rows 1 and 2 give 0x03 and 0xC0;
  // clearing column 6 in row 2 leaves 0x01. The rectangle from (18, 3) to (40, 9) is cut to
  // columns 18 and 19 of row 3, which are 0x30 in the third byte.
  const BYTE expected[4][3] = {{0, 0, 0}, {0x03, 0xC0, 0}, {0x01, 0xC0, 0}, {0, 0, 0x30}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bits[y * so->lDelta + x], expected[y][x]) << "row " << y << " byte " << x;
  // A device surface has no bits for the engine to draw on.
  HSURF dev = EngCreateDeviceSurface(nullptr, SIZEL{4, 4}, BMF_24BPP);
  SURFOBJ* dso = EngLockSurface(dev);
  RECTL all{0, 0, 4, 4};
  SetLastError(0);
  // The operation is the same 0xFFFF fill that worked on the bitmap, so the refusal comes from the
  // surface and not from the raster operation.
  EXPECT_FALSE(EngBitBlt(dso, nullptr, nullptr, nullptr, nullptr, &all, nullptr, nullptr, nullptr, nullptr, 0xFFFF));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
  // Both locks are released before the surfaces they refer to are deleted.
  EngUnlockSurface(dso);
  EngUnlockSurface(so);
  EXPECT_TRUE(EngDeleteSurface(dev));
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(b)));
}

}  // namespace

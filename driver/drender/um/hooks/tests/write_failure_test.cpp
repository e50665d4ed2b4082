// A spooler write that fails in the middle of a job (a full disk under the
// spool folder, a cancelled port): the hooks must say so instead of going on
// as if the job printed.
#include <functional>
#include <vector>

#include "hooks/tests/draw_rig.h"

namespace vlmdraw {
namespace {

class WriteFailure : public DrawRig {
 protected:
  DWORD Spooled() {
    VlmJobInfo info{};
    EXPECT_TRUE(VlmGetJobInfo(jobId, &info));
    return info.bytes;
  }
  BOOL Line() { return Hook(vlmdrvxx::kDrvLineTo)(so, Trivial(), Solid(0), 100, 100, 900, 700, nullptr, kCopyPen); }
  BOOL Rectangle() {
    return Fill(Path({Fx(100, 100), Fx(900, 100), Fx(900, 900), Fx(100, 900)},
                     {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE}),
                Solid(0x808080));
  }
  // A block larger than the writer's buffer, which goes to the spooler at once.
  BOOL Image() {
    HBITMAP h = EngCreateBitmap(SIZEL{200, 200}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(h));
    for (LONG y = 0; y < 200; ++y)
      for (LONG x = 0; x < 600; ++x) static_cast<BYTE*>(src->pvScan0)[y * src->lDelta + x] = BYTE(x * 7 + y * 13);
    RECTL to{1000, 1000, 1200, 1200};
    POINTL from{0, 0};
    const BOOL ok = Hook(vlmdrvxx::kDrvBitBlt)(so, src, nullptr, Trivial(), nullptr, &to, &from, nullptr, nullptr,
                                               nullptr, 0xCCCC);
    EngUnlockSurface(src);
    EngDeleteSurface(reinterpret_cast<HSURF>(h));
    return ok;
  }
};

// Each row lets the spooler fail at one point of a page; from the hook that
// meets the failure on, every page, document and drawing hook fails with the
// write's error and nothing more is written. The next document prints again.
TEST_F(WriteFailure, HooksFailOnceTheJobsOutputIsLost) {
  enum Meets { kSendPage, kNextBand, kDrawing };
  struct Case {
    const char* name;
    DWORD fault;
    DWORD error;     // the fault's error
    DWORD expected;  // the hooks' last error
    Meets meets;     // where the failing write happens
  } cases[] = {
      {"disk full at the page's end", VLM_WP_FAIL, ERROR_DISK_FULL, ERROR_DISK_FULL, kSendPage},
      {"disk full at the last band", VLM_WP_FAIL, ERROR_DISK_FULL, ERROR_DISK_FULL, kNextBand},
      {"cancelled job during an image", VLM_WP_FAIL, ERROR_PRINT_CANCELLED, ERROR_PRINT_CANCELLED, kDrawing},
      {"a port that takes nothing", VLM_WP_ZERO, 0, ERROR_WRITE_FAULT, kSendPage},
  };
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvStartDoc)(so, const_cast<LPWSTR>(u"drawing"), jobId));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Hook(vlmdrvxx::kDrvStartPage)(so));
    ASSERT_TRUE(Rectangle());
    VlmWritePrinterFault fault{0, 0, c.fault, c.error};
    VlmSetWritePrinterFault(&fault);
    const DWORD before = Spooled();
    SetLastError(0);
    POINTL origin{};
    switch (c.meets) {
      case kSendPage: EXPECT_FALSE(Hook(vlmdrvxx::kDrvSendPage)(so)); break;
      case kNextBand: EXPECT_FALSE(Hook(vlmdrvxx::kDrvNextBand)(so, &origin)); break;
      case kDrawing:
        Image();
        EXPECT_FALSE(Line());
        break;
    }
    EXPECT_EQ(GetLastError(), c.expected);
    VlmSetWritePrinterFault(nullptr);
    // The spooler would take bytes again: the job is lost all the same.
    const std::vector<std::function<BOOL()>> later = {
        [&] { return Rectangle(); }, [&] { return Line(); }, [&] { return Image(); },
        [&] { return Hook(vlmdrvxx::kDrvSendPage)(so); }, [&] { return Hook(vlmdrvxx::kDrvStartPage)(so); }};
    for (const auto& hook : later) {
      SetLastError(0);
      EXPECT_FALSE(hook());
      EXPECT_EQ(GetLastError(), c.expected);
    }
    SetLastError(0);
    EXPECT_FALSE(Hook(vlmdrvxx::kDrvEndDoc)(so, 0));
    EXPECT_EQ(GetLastError(), c.expected);
    EXPECT_EQ(Spooled(), before);

    // The next document on the same device prints.
    ASSERT_TRUE(Hook(vlmdrvxx::kDrvStartDoc)(so, const_cast<LPWSTR>(u"drawing"), jobId));
    ASSERT_TRUE(Hook(vlmdrvxx::kDrvStartPage)(so));
    EXPECT_TRUE(Rectangle());
    EXPECT_TRUE(Hook(vlmdrvxx::kDrvSendPage)(so));
    EXPECT_TRUE(Hook(vlmdrvxx::kDrvEndDoc)(so, 0));
    EXPECT_GT(Spooled(), before);
    ASSERT_TRUE(Hook(vlmdrvxx::kDrvStartDoc)(so, const_cast<LPWSTR>(u"drawing"), jobId));
  }
  EXPECT_TRUE(Hook(vlmdrvxx::kDrvEndDoc)(so, 0));
}

// A failure found when the settings change between pages (DrvResetPDEV
// flushes the old device) stays with the job on the new device.
TEST_F(WriteFailure, TheFailureMovesToTheResetDevice) {
  StartPage();
  ASSERT_TRUE(Rectangle());
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvSendPage)(so));
  ASSERT_TRUE(Hook(vlmdrvxx::kDrvStartPage)(so));
  ASSERT_TRUE(Rectangle());
  HDEV nextDev = VlmGdiCreateDevice();
  DEVINFO devinfo{};
  GDIINFO nextGdi{};
  DHPDEV next = Hook(vlmdrvxx::kDrvEnablePDEV)(nullptr, const_cast<LPWSTR>(u"IP_192.0.2.10"), 0, nullptr,
                                               sizeof nextGdi, reinterpret_cast<ULONG*>(&nextGdi), sizeof devinfo,
                                               &devinfo, nextDev, const_cast<LPWSTR>(u"QX Draw"), printer);
  ASSERT_NE(next, nullptr);
  VlmGdiBindDevice(nextDev, next);
  Hook(vlmdrvxx::kDrvCompletePDEV)(next, nextDev);
  VlmWritePrinterFault fault{0, 0, VLM_WP_FAIL, ERROR_DISK_FULL};
  VlmSetWritePrinterFault(&fault);
  EXPECT_TRUE(Hook(vlmdrvxx::kDrvResetPDEV)(dhpdev, next));
  VlmSetWritePrinterFault(nullptr);
  HSURF nextSurface = Hook(vlmdrvxx::kDrvEnableSurface)(next);
  ASSERT_NE(nextSurface, nullptr);
  SURFOBJ* nextSo = EngLockSurface(nextSurface);
  SetLastError(0);
  EXPECT_FALSE(Hook(vlmdrvxx::kDrvStartPage)(nextSo));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
  EXPECT_FALSE(Hook(vlmdrvxx::kDrvEndDoc)(nextSo, 0));
  EngUnlockSurface(nextSo);
  Hook(vlmdrvxx::kDrvDisableSurface)(next);
  Hook(vlmdrvxx::kDrvDisablePDEV)(next);
  VlmGdiDeleteDevice(nextDev);
}

// An application that abandons its document gets no failure for it.
TEST_F(WriteFailure, AnAbortedDocumentEndsWell) {
  StartPage();
  ASSERT_TRUE(Rectangle());
  const DWORD before = Spooled();
  EXPECT_TRUE(Hook(vlmdrvxx::kDrvEndDoc)(so, ED_ABORTDOC));
  EXPECT_EQ(Spooled(), before);
}

}  // namespace
}  // namespace vlmdraw

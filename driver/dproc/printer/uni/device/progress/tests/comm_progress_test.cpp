// The progress window's counted starts and stops on the headless window system.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <string>

#include "device/progress/comm_progress.h"
#include "state/state.h"
#include "testsupport/sysroot.h"

namespace {

// Loads the dialog and image modules that the window draws on; without the dialog module a start
// would only count and open nothing.
class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = VLM_TEST_DRIVER_DIR;
    SetDlgResInst(LoadLibraryW(vlmtest::U16(dir + "/VLMDRVXS.DLL").c_str()));
    SetImgResInst(LoadLibraryW(vlmtest::U16(dir + "/VLMDRVXR.DLL").c_str()));
    ASSERT_NE(GetDlgResInst(), nullptr);
  }
  void TearDown() override {
    // The module handles are shared state, so they are reset to keep one test from affecting the
    // next.
    SetDlgResInst(nullptr);
    SetImgResInst(nullptr);
  }
  vlmtest::TempSysRoot root_;
};

// Follows the count through an unmatched stop, a nested pair and a forced close.
TEST_F(Progress, FirstStartOpensAndLastStopCloses) {
  CommProgress p;
  CommProgress_Init(&p, nullptr, u"Office printer");
  CommProgress_Stop(&p);  // nothing started: nothing happens
  EXPECT_EQ(p.count, 0);

  CommProgress_Start(&p);
  // Kept separately because the last stop clears p.window, while IsWindow still needs the old
  // handle.
  HWND window = p.window;
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window));
  WCHAR caption[64] = {};
  GetWindowTextW(window, caption, 64);
  EXPECT_EQ(vlmtest::U8(caption), "Office printer");
  EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_NE(GetDlgItem(window, kCommProgressAnimationControl), nullptr);

  CommProgress_Start(&p);  // a nested operation shares the window
  EXPECT_EQ(p.window, window);
  CommProgress_Stop(&p);
  EXPECT_TRUE(IsWindow(window));
  CommProgress_Stop(&p);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(p.count, 0);

  // Leaves the count at 2, so Destroy has to close a window that a single stop would keep.
  CommProgress_Start(&p);
  CommProgress_Start(&p);
  window = p.window;
  CommProgress_Destroy(&p);  // whatever the count
  EXPECT_FALSE(IsWindow(window));
  // Destroy cleared the signature, so this start returns before it counts or creates anything.
  CommProgress_Start(&p);  // a destroyed object opens nothing
  EXPECT_EQ(p.window, nullptr);
}

}  // namespace

// The model-dependent library calls with the stand-in library, the older
// library that lacks some exports, and no library at all.
#include <gtest/gtest.h>

#include "uikit/mdlib/model_calls.h"
#include "uikit/mdlib/model_library.h"
#include "state/state.h"
#include "startup/tests/driver_folder.h"

namespace {

using uitest::DriverFolder;

// Binds the VLMDRVXD.DLL of `folder` as the library's own start-up does.
class Bound {
 public:
  explicit Bound(DriverFolder& folder) {
    folder.Add("VLMDRVXU.DLL");
    self_ = LoadLibraryExW(folder.Path("VLMDRVXU.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    SetUiProcInst(self_);
    DDProc_Bind();
  }
  ~Bound() {
    DDProc_Unbind();
    SetUiProcInst(nullptr);
    if (self_) FreeLibrary(self_);
  }

 private:
  HINSTANCE self_ = nullptr;
};

TEST(ModelCalls, DialogProcedureHandledFlag) {
  DriverFolder folder({"VLMDRVXD.DLL"});
  folder.Write("VLMDRVXD.CFG", "dlgproc 100 272 7\n");
  Bound lib(folder);
  BOOL handled = TRUE;
  EXPECT_EQ(ModelLib_DlgProc(100, nullptr, 272, 0, 0, &handled), 7);
  EXPECT_TRUE(handled);
  EXPECT_EQ(ModelLib_DlgProc(100, nullptr, 273, 0, 0, &handled), 0);
  EXPECT_FALSE(handled) << "the flag starts at 0 for every call";
  EXPECT_EQ(ModelLib_DlgProc(101, nullptr, 272, 0, 0, nullptr), 0);
}

TEST(ModelCalls, MissingLibraryOrExportsCountAsNotHandled) {
  {
    DriverFolder folder;  // no VLMDRVXD.DLL
    Bound lib(folder);
    BOOL handled = TRUE;
    EXPECT_EQ(ModelLib_DlgProc(100, nullptr, 272, 0, 0, &handled), 0);
    EXPECT_FALSE(handled);
    RECT area = {0, 0, 10, 10};
    ModelLib_DrawLogoImage(nullptr, nullptr, &area, kLogoCoverPage);
    ModelLib_DrawLogoVersionTab(nullptr, nullptr, 5, 5);
    EXPECT_FALSE(ModelLib_DrawPrinterView(nullptr, &area, nullptr));
    EXPECT_FALSE(ModelLib_IsEnableBdcLib());
    ModelLib_DeletePrinterStatusUSB(reinterpret_cast<HANDLE>(1));
  }
  {
    DriverFolder folder;
    folder.Add("VLMDRVXD.DLL", uitest::kPartialDir);
    Bound lib(folder);
    RECT area = {0, 0, 10, 10};
    EXPECT_FALSE(ModelLib_DrawPrinterView(nullptr, &area, nullptr)) << "the older library has no printer view";
  }
  {
    DriverFolder folder({"VLMDRVXD.DLL"});
    folder.Write("VLMDRVXD.CFG", "bdc 1\n");
    Bound lib(folder);
    RECT area = {0, 0, 10, 10};
    EXPECT_TRUE(ModelLib_DrawPrinterView(nullptr, &area, nullptr));
    EXPECT_TRUE(ModelLib_IsEnableBdcLib());
  }
}

}  // namespace

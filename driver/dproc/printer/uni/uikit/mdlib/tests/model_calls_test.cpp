// The model-dependent library calls with the stand-in library, the older
// library that lacks some exports, and no library at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/device_options.h"
#include "outside/vlmdrvxd.h"

#include "uikit/mdlib/model_calls.h"
#include "uikit/mdlib/model_library.h"
#include "state/state.h"
#include "startup/tests/driver_folder.h"

namespace {

using uitest::DriverFolder;

// Binds the VLMDRVXD.DLL of `folder` as the library's own start-up does.
class Bound {
 public:
  // The interface library is mapped as a data file, so none of its code runs; its handle only
  // tells the binding which folder to look in. It must be registered before DDProc_Bind builds the
  // path.
  explicit Bound(DriverFolder& folder) {
    folder.Add("VLMDRVXU.DLL");
    self_ = LoadLibraryExW(folder.Path("VLMDRVXU.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    SetUiProcInst(self_);
    // The answer is not checked, because some tests bind a folder without the library and expect
    // the calls to cope.
    DDProc_Bind();
  }
  // Undoes the constructor in reverse, so no registered handle outlives its module. Each test
  // declares its folder before the Bound object, which means the libraries are released before the
  // folder object is destroyed.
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
  // Starts as TRUE so that a flag left untouched by the call would show.
  BOOL handled = TRUE;
  EXPECT_EQ(ModelLib_DlgProc(100, nullptr, 272, 0, 0, &handled), 7);
  EXPECT_TRUE(handled);
  EXPECT_EQ(ModelLib_DlgProc(100, nullptr, 273, 0, 0, &handled), 0);
  EXPECT_FALSE(handled) << "the flag starts at 0 for every call";
  // A caller that does not want the flag may pass null.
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
    // The value 1 is no real handle; without the export it must not be used at all.
    ModelLib_DeletePrinterStatusUSB(reinterpret_cast<HANDLE>(1));
  }
  {
    DriverFolder folder;
    // Binding succeeds here although an export is missing, since each pointer is resolved on its
    // own.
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

// The stand-in's printer view is a picture of the printer as installed: the
// paper feeder's trays and the finisher appear when the DevOption has them,
// the tray that feeds the job shows in the highlight colour, and nothing of
// the option block is written out as text.
TEST(ModelCalls, PrinterViewShowsTheInstalledOptions) {
  DriverFolder folder({"VLMDRVXD.DLL"});
  Bound lib(folder);
  // Builds a value list with one row more than there are keywords, the last one keeping an empty
  // keyword. Each id equals the row's position, so value 2 of the feeder list means
  // OpPaperFeeder2Tray.
  auto values = [](std::initializer_list<const char*> keys) {
    std::vector<OptionRecord> rows(keys.size() + 1);
    int i = 0;
    for (const char* key : keys) {
      rows[size_t(i)].rowSize = sizeof(OptionRecord);
      std::strcpy(rows[size_t(i)].keyword, key);
      rows[size_t(i)].id = i;
      ++i;
    }
    rows.back().rowSize = sizeof(OptionRecord);
    return rows;
  };
  std::vector<OptionRecord> feeder = values({"NoneOpPaperFeeder", "OpPaperFeeder1Tray", "OpPaperFeeder2Tray"});
  std::vector<OptionRecord> finisher = values({"NoneOpFinisher", "OpInnerFinisher", "OpSaddleFinisher"});
  // Two rows are filled and the third keeps an empty keyword, yet all three get their row size.
  DeviceOptionRow table[3] = {};
  std::strcpy(table[0].keyword, "OpPaperFeeder"), table[0].index = 0, table[0].values = feeder.data();
  std::strcpy(table[1].keyword, "OpFinisher"), table[1].index = 1, table[1].values = finisher.data();
  for (DeviceOptionRow& row : table) row.rowSize = DEVICE_OPTION_ROW_SIZE;
  auto dev = std::make_unique<DevOption>();
  dev->OptionCount = 2;

  constexpr int kW = 240, kH = 260;
  // Paints the view with the feeder and finisher values and `tray`; the
  // pixels, and the GDI calls in `calls`.
  auto paint = [&](DWORD feederValue, DWORD finisherValue, const char* tray, std::string* calls) {
    // The positions match the index fields of the table rows: 0 is the feeder and 1 the finisher.
    dev->OptionIndex[0] = feederValue, dev->OptionIndex[1] = finisherValue;
    PrinterViewInfo info{};
    info.bytes[0] = 1;
    std::strncpy(reinterpret_cast<char*>(info.bytes + 9), tray, 31);
    // The structure carries plain addresses as integers, so the table and the option block have to
    // stay alive until the drawing call returns.
    info.optionTable64 = reinterpret_cast<ULONG_PTR>(table);
    info.devOption64 = reinterpret_cast<ULONG_PTR>(dev.get());
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bits = CreateCompatibleBitmap(screen, kW, kH);
    HGDIOBJ old = SelectObject(dc, bits);
    RECT area{0, 0, kW, kH};
    // Recording covers the drawing call alone, which keeps the set-up and the pixel reads out of
    // the recorded text.
    VlmGdiRecord(TRUE);
    EXPECT_TRUE(ModelLib_DrawPrinterView(dc, &area, &info));
    VlmGdiRecord(FALSE);
    // The first call asks for the length, and one unit is added for the terminator; the second
    // fills the string, and its return value trims it again.
    std::string text(VlmGdiRecordText(nullptr, 0) + 1, '\0');
    text.resize(VlmGdiRecordText(text.data(), DWORD(text.size())));
    if (calls) *calls = text;
    std::vector<COLORREF> pixels;
    // Pixels are collected row by row in a fixed order, so two pictures can be compared as whole
    // vectors.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) pixels.push_back(GetPixel(dc, x, y));
    // The old bitmap goes back first, because a bitmap must not be deleted while it is selected
    // into a device context.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bits);
    ReleaseDC(nullptr, screen);
    return pixels;
  };
  auto count = [](const std::vector<COLORREF>& p, COLORREF c) { return std::count(p.begin(), p.end(), c); };
  const COLORREF highlight = RGB(0, 120, 215);
  std::string calls;
  // The picture without options is the baseline that the later ones are compared with.
  const auto bare = paint(0, 0, "InTrayAuto", &calls);
  EXPECT_EQ(calls.find("TextOut"), std::string::npos) << calls;
  EXPECT_EQ(count(bare, highlight), 0) << "automatic tray choice picks no drawer";
  const auto tray2 = paint(0, 0, "InTray2", nullptr);
  // More than 20 highlighted pixels are asked for, so a few stray ones do not pass as a picked
  // tray.
  EXPECT_GT(count(tray2, highlight), 20) << "tray 2 is picked";
  const auto feederOn = paint(2, 0, "InTray4", nullptr);
  EXPECT_NE(feederOn, bare) << "the feeder's trays";
  EXPECT_GT(count(feederOn, highlight), 20) << "tray 4 of the feeder is picked";
  const auto saddle = paint(0, 2, "InTrayAuto", nullptr);
  EXPECT_NE(saddle, bare) << "the saddle-stitch finisher";
  const auto inner = paint(0, 1, "InTrayAuto", nullptr);
  EXPECT_NE(inner, bare) << "the inner finisher";
  // Both finishers already differ from the baseline; this shows that they also differ from each
  // other.
  EXPECT_NE(inner, saddle);
}

}  // namespace

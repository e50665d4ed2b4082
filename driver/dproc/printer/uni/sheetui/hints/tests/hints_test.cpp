// The information icons and the hint pane: the icon table, an icon shown,
// painted and explained through the window system, the dialogs' own hint
// reasons, and the tips of the settings icon grid.
#include "sheetui/hints/hint_pane.h"
#include "sheetui/hints/stop_icons.h"

#include "model/device_description.h"
#include "sheetui/preview/preview.h"
#include "records/oemdev.h"
#include "records/sheet_context.h"
#include "stores/sheet/tests/fixture.h"
#include "state/state.h"
#include "testsupport/sysroot.h"

#include <gtest/gtest.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/useract.h>

#include <cstdlib>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using vlmtest::U16;

INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) StoreStopIconRect(dialog, GlobalStopIconTable());
  if (message == WM_DRAWITEM) {
    auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->CtlID == 1015) DrawHintIcon(dialog, item);
    else ReqDrawStopInfoIcon(dialog, item->CtlID, item, GlobalStopIconTable());
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

class HintsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    dialogs_ = LoadLibraryW(U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
    images_ = LoadLibraryW(U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXR.DLL").c_str());
    ASSERT_NE(dialogs_, nullptr);
    ASSERT_NE(images_, nullptr);
    SetImgResInst(images_);
    for (MessagePool pool : {MessagePool::ToolChipStr, MessagePool::ViewTipsStr, MessagePool::HintStr})
      AllocMessagePool(pool);
    AllocDialogHintBlocks();
    InitStopIconTable(GlobalStopIconTable());
  }
  void TearDown() override {
    if (page_) DestroyWindow(page_);
    DestroyHintToolWindows();
    InitStopIconTable(GlobalStopIconTable());
    FreeDialogHintBlocks();
    for (MessagePool pool : {MessagePool::ToolChipStr, MessagePool::ViewTipsStr, MessagePool::HintStr})
      FreeMessagePool(pool);
    SetImgResInst(nullptr);
    if (images_) FreeLibrary(images_);
    if (dialogs_) FreeLibrary(dialogs_);
  }

  HWND Open(WORD templateId, LPARAM context = 0) {
    page_ = CreateDialogParamW(reinterpret_cast<HINSTANCE>(dialogs_), MAKEINTRESOURCEW(templateId), nullptr, PageProc,
                               0);
    EXPECT_NE(page_, nullptr);
    if (context) SetWindowLongPtrW(page_, DWLP_USER, context);
    ShowWindow(page_, SW_SHOW);
    // The icon the tests show is visible as its page leaves it.
    ShowWindow(GetDlgItem(page_, 1110), SW_SHOW);
    return page_;
  }

  static void SetText(MessagePool pool, DWORD n, const char16_t* text) {
    auto* base = static_cast<WCHAR*>(GlobalLock(GetMessagePool(pool)));
    ASSERT_NE(base, nullptr);
    lstrcpynW(base + n * MESSAGE_POOL_SLOT_UNITS, text, MESSAGE_POOL_SLOT_UNITS);
    GlobalUnlock(GetMessagePool(pool));
  }

  static StopIconRow& Row(DWORD id) { return GlobalStopIconTable()[FindStopIconRowIndex(GlobalStopIconTable(), id)]; }

  // The text of the tool a tooltip keeps for (window, id); empty when it has none.
  static std::u16string ToolText(HWND tooltip, HWND window, UINT_PTR id = 0) {
    WCHAR text[1024] = {};
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = window;
    tool.uId = id;
    tool.lpszText = text;
    SendMessageW(tooltip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
    return text;
  }

  static RECT RectInDialog(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  HMODULE dialogs_ = nullptr, images_ = nullptr;
  HWND page_ = nullptr;
  vlmtest::TempSysRoot root_;
};

// The table names every icon once (1120 twice) with the bitmap pair of its
// bubble; a mistyped id or pair shows in the counts or in the sampled rows.
TEST_F(HintsTest, IconTableRowsAndBitmapPairs) {
  const StopIconRow* table = GlobalStopIconTable();
  std::map<WORD, int> pairs;
  std::map<DWORD, int> ids;
  int rows = 0;
  for (const StopIconRow* row = table; row->iconId; ++row, ++rows) {
    ++pairs[row->imageId];
    ++ids[row->iconId];
    EXPECT_EQ(row->maskId, row->imageId + 1) << row->iconId;
  }
  EXPECT_EQ(rows, STOP_ICON_TABLE_ROWS);
  EXPECT_EQ(ids[1120], 2);
  EXPECT_EQ(ids.size(), size_t(STOP_ICON_TABLE_ROWS - 1));
  EXPECT_EQ(pairs[202], 51);
  EXPECT_EQ(pairs[403], 2);
  EXPECT_EQ(pairs[405], 4);
  EXPECT_EQ(pairs[198], STOP_ICON_TABLE_ROWS - 57);
  const struct {
    DWORD id;
    WORD image;
  } samples[] = {{1115, 198}, {2279, 202}, {1929, 403}, {2538, 403}, {2226, 405}, {2233, 405}, {3289, 202}, {1530, 198}};
  for (const auto& s : samples) EXPECT_EQ(Row(s.id).imageId, s.image) << s.id;
}

// A shown icon goes to its place, is enabled and explains itself (backslash-n
// as blank + line feed); the next run's reason replaces the first; a hidden
// icon collapses and is disabled; an unknown id counts as hidden.
TEST_F(HintsTest, IconShownExplainedAndHidden) {
  HWND page = Open(100);
  const RECT place = RectInDialog(page, 1110);
  ASSERT_GT(place.right - place.left, 0);
  HWND tooltip = CreateToolWnd(page);
  ASSERT_NE(tooltip, nullptr);
  EXPECT_TRUE(IsWindow(Row(1110).tooltip));

  StopIconRow& row = Row(1110);
  row.shown = 1;
  lstrcpynW(row.reason, u"The tray is fixed\\nby the administrator.", STOP_ICON_REASON_UNITS);
  RefreshStopIcons(page, GlobalStopIconTable());
  HWND icon = GetDlgItem(page, 1110);
  const RECT now = RectInDialog(page, 1110);
  EXPECT_EQ(now.left, place.left);
  EXPECT_EQ(now.right, place.right);
  EXPECT_TRUE(IsWindowEnabled(icon));
  EXPECT_EQ(IsStopIconHidden(page, 1110), FALSE);
  EXPECT_EQ(ToolText(row.tooltip, icon), u"The tray is fixed \nby the administrator.");

  lstrcpynW(row.reason, u"Another reason.", STOP_ICON_REASON_UNITS);
  RefreshStopIcons(page, GlobalStopIconTable());
  EXPECT_EQ(ToolText(row.tooltip, icon), u"Another reason.");
  EXPECT_EQ(SendMessageW(row.tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);

  row.shown = 0;
  RefreshStopIcons(page, GlobalStopIconTable());
  RECT r{};
  GetWindowRect(icon, &r);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_FALSE(IsWindowEnabled(icon));
  EXPECT_EQ(IsStopIconHidden(page, 1110), TRUE);
  EXPECT_EQ(IsStopIconHidden(page, 4242), TRUE);

  // An icon its page keeps hidden is never enabled, shown or not.
  ShowWindow(GetDlgItem(page, 1108), SW_HIDE);
  Row(1108).shown = 1;
  ReqDrawStopInfoIcon(page, 1108, nullptr, GlobalStopIconTable());
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1108)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1108)));

  // Shown again, it comes back to the place stored at WM_INITDIALOG.
  row.shown = 1;
  ReqDrawStopInfoIcon(page, 1110, nullptr, GlobalStopIconTable());
  EXPECT_EQ(RectInDialog(page, 1110).left, place.left);
}

// An icon with two rows ends in the state of its later row.
TEST_F(HintsTest, IconWithTwoRowsTakesTheLater) {
  HWND page = Open(102);
  HWND icon = GetDlgItem(page, 1120);
  ASSERT_NE(icon, nullptr);
  ShowWindow(icon, SW_SHOW);
  StopIconRow* table = GlobalStopIconTable();
  std::vector<StopIconRow*> rows;
  for (StopIconRow* row = table; row->iconId; ++row)
    if (row->iconId == 1120) rows.push_back(row);
  ASSERT_EQ(rows.size(), 2u);
  for (int later : {0, 1}) {
    rows[0]->shown = 1 - later;
    rows[1]->shown = later;
    ReqDrawStopInfoIcon(page, 1120, nullptr, table);
    RECT r{};
    GetWindowRect(icon, &r);
    EXPECT_EQ(r.right - r.left > 0, later == 1);
    EXPECT_EQ(IsWindowEnabled(icon) != FALSE, later == 1);
  }
  // Look-ups by id take the first row.
  EXPECT_EQ(IsStopIconHidden(page, 1120), TRUE);
}

// The icon is painted with the mask (SRCAND) and then the image (SRCINVERT):
// the bubble's pixels show the image's colours, the others keep the
// background. Copying the image instead blackens the background.
TEST_F(HintsTest, IconPaintedWithMaskThenImage) {
  HWND page = Open(100);
  Row(1110).shown = 1;
  RefreshStopIcons(page, GlobalStopIconTable());
  // The pane lists the reason the engine left for the page.
  SetText(MessagePool::HintStr, 5, u"Paper Source is fixed:\\nthe tray settings choose the tray.");
  for (HintRow* hint = DialogHintTable; hint->dialogId; ++hint) {
    if (hint->dialogId != 100) continue;
    auto* numbers = static_cast<DWORD*>(GlobalLock(hint->messageBlock));
    numbers[0] = 5;
    GlobalUnlock(hint->messageBlock);
    hint->messageCount = 1;
    hint->paneState = 1;
  }
  for (int id : {1015, 1016}) ShowWindow(GetDlgItem(page, id), SW_SHOW);
  DispHintControlEx(page, nullptr, 100, FALSE);
  WCHAR pane[128] = {};
  GetDlgItemTextW(page, 1016, pane, 128);
  EXPECT_EQ(std::u16string(pane), u"Paper Source is fixed:\r\nthe tray settings choose the tray.");
  if (const char* dir = std::getenv("VLM_TEST_PICTURES"))
    VlmSaveWindowPng(page, U16(std::string(dir) + "/stop_icon.png").c_str());
  SIZE size{};
  ASSERT_TRUE(VlmPaintWindowPixels(page, nullptr, 0, &size));
  std::vector<BYTE> pixels(size_t(size.cx) * size.cy * 4);
  ASSERT_TRUE(VlmPaintWindowPixels(page, pixels.data(), DWORD(pixels.size()), &size));
  auto screen = [&](int x, int y) {
    const BYTE* p = &pixels[(size_t(y) * size.cx + x) * 4];
    return RGB(p[2], p[1], p[0]);
  };

  HBITMAP image = LoadBitmapW(images_, MAKEINTRESOURCEW(198));
  HBITMAP mask = LoadBitmapW(images_, MAKEINTRESOURCEW(199));
  ASSERT_NE(image, nullptr);
  ASSERT_NE(mask, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  // The picture is the page's window rectangle, caption included.
  RECT pageBox{}, iconBox{};
  GetWindowRect(page, &pageBox);
  GetWindowRect(GetDlgItem(page, 1110), &iconBox);
  const POINT origin{iconBox.left - pageBox.left, iconBox.top - pageBox.top};
  RECT client{};
  GetClientRect(GetDlgItem(page, 1110), &client);
  const int w = std::min<int>(client.right, 21), h = std::min<int>(client.bottom, 22);
  int figure = 0, around = 0;
  COLORREF background = CLR_INVALID;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      SelectObject(dc, mask);
      const COLORREF m = GetPixel(dc, x, y);
      SelectObject(dc, image);
      const COLORREF i = GetPixel(dc, x, y);
      const COLORREF s = screen(origin.x + x, origin.y + y);
      if (m == RGB(0, 0, 0)) {
        EXPECT_EQ(s, i) << x << "," << y;
        ++figure;
      } else {
        if (background == CLR_INVALID) background = s;
        EXPECT_EQ(s, background) << x << "," << y;
        EXPECT_NE(s, RGB(0, 0, 0));
        ++around;
      }
    }
  EXPECT_GT(figure, 20);
  EXPECT_GT(around, 20);
  DeleteDC(dc);
  DeleteObject(image);
  DeleteObject(mask);
}

// The dialogs' own reasons, one row per situation.
TEST_F(HintsTest, DialogReasons) {
  for (DWORD n : {12u, 13u, 50u, 51u, 75u, 130u, 200u, 201u, 202u, 290u, 306u, 322u})
    SetText(MessagePool::HintStr, n, (u"text " + U16(std::to_string(n))).c_str());
  struct Case {
    const char* name;
    DWORD dialogId;
    void (*setUp)(OEMDEV&, UIWorkArea&);
    bool sheet;
    const char16_t* expected;  // null: no reason
  } cases[] = {
      {"booklet on the layout page", 101, [](OEMDEV& d, UIWorkArea&) { d.nDuplex = 3; }, true, u"text 75"},
      {"2-sided on the layout page", 101, [](OEMDEV& d, UIWorkArea&) { d.nDuplex = 2; }, true, nullptr},
      {"page numbers on the stamp page", 104, [](OEMDEV& d, UIWorkArea&) { d.DateTimePageNo.bNumberingPRN = 1; }, true, u"text 322"},
      {"N-up with a cover", 112, [](OEMDEV& d, UIWorkArea&) { d.bNup = 1, d.bBackCover = 1; }, true, u"text 130"},
      {"N-up without covers", 112, [](OEMDEV& d, UIWorkArea&) { d.bNup = 1; }, true, nullptr},
      {"user setting, flag 0x08", 131, [](OEMDEV&, UIWorkArea& w) { w.uUiFlags = 0x18; }, true, u"text 51"},
      {"user setting, flag 0x10", 131, [](OEMDEV&, UIWorkArea& w) { w.uUiFlags = 0x10; }, true, u"text 12"},
      {"user setting, no flag", 131, [](OEMDEV&, UIWorkArea&) {}, true, u"text 50"},
      {"user paper in a plug-in", 151, [](OEMDEV&, UIWorkArea&) {}, false, u"text 13\r\ntext 306"},
      {"user paper in the own sheet", 151, [](OEMDEV&, UIWorkArea&) {}, true, u"text 306"},
      {"custom paper list with room", 2225, [](OEMDEV&, UIWorkArea& w) { w.CustomPaperData.count = 9; }, true, u"text 290"},
      {"custom paper list full", 2225, [](OEMDEV&, UIWorkArea& w) { w.CustomPaperData.count = 10; }, true, nullptr},
      {"a dialog without rules", 999, [](OEMDEV&, UIWorkArea&) {}, true, nullptr},
  };
  for (const Case& c : cases) {
    sheettest::SheetFixture sheet(kSheetModeDocument);
    c.setUp(*reinterpret_cast<OEMDEV*>(reinterpret_cast<BYTE*>(&sheet.sheet->working) + 224), sheet.sheet->work);
    WCHAR out[2048] = {};
    const BOOL wrote = ComposeHintReason(nullptr, c.sheet ? &sheet.page : nullptr, c.dialogId, out);
    EXPECT_EQ(wrote, c.expected != nullptr) << c.name;
    EXPECT_EQ(std::u16string(out), c.expected ? c.expected : u"") << c.name;
  }
}

// A dialog's reasons keep their order, each once, and stop at a hundred; the
// pane lists them under the dialog's own reason.
TEST_F(HintsTest, ReasonListCappedWithoutDuplicates) {
  std::vector<DWORD> slots;
  for (DWORD n = 1; n <= 120; ++n) slots.push_back(n);
  const DWORD first[] = {7, 3, 7, 3};
  AddDialogHintReasons(101, first, 4);
  AddDialogHintReasons(101, slots.data(), int(slots.size()));
  for (HintRow* row = DialogHintTable; row->dialogId; ++row) {
    if (row->dialogId != 101) continue;
    EXPECT_EQ(row->paneState, 1u);
    ASSERT_EQ(row->messageCount, 100u);
    auto* numbers = static_cast<const DWORD*>(GlobalLock(row->messageBlock));
    EXPECT_EQ(numbers[0], 7u);
    EXPECT_EQ(numbers[1], 3u);
    EXPECT_EQ(numbers[2], 1u);
    EXPECT_EQ(numbers[3], 2u);
    EXPECT_EQ(numbers[4], 4u) << "3 is listed once";
    EXPECT_EQ(numbers[99], 100u);
    GlobalUnlock(row->messageBlock);
  }

  sheettest::SheetFixture sheet(kSheetModeDocument);
  reinterpret_cast<OEMDEV*>(reinterpret_cast<BYTE*>(&sheet.sheet->working) + 224)->nDuplex = 3;
  SetText(MessagePool::HintStr, 75, u"Booklet");
  SetText(MessagePool::HintStr, 7, u"Seven");
  SetText(MessagePool::HintStr, 3, u"Three");
  HWND page = Open(101);
  DispHintControlEx(page, &sheet.page, 101, TRUE);
  WCHAR text[64] = {};
  GetDlgItemTextW(page, 1016, text, 64);
  EXPECT_EQ(std::u16string(text).substr(0, 21), u"Booklet\r\nSeven\r\nThree");

  // While My Tab runs the page's handlers the page leaves its pane alone.
  DWORD tag = 0x544D4C56;
  sheet.sheet->native.work.pMyTab = &tag;
  SetDlgItemTextW(page, 1016, u"untouched");
  DispHintControl(page, &sheet.page, 101);
  GetDlgItemTextW(page, 1016, text, 64);
  EXPECT_EQ(std::u16string(text), u"untouched");
  DispHintControlEx(page, &sheet.page, 101, FALSE);
  GetDlgItemTextW(page, 1016, text, 64);
  EXPECT_NE(std::u16string(text), u"untouched");
}

// The pane text shows backslash-n as CR LF; a text given as a resource id is
// loaded; a long text is cut to the buffer.
TEST_F(HintsTest, HintTextLineBreaks) {
  HWND page = Open(100);
  SetHintText(page, 1016, u"First\\nSecond", 4096);
  WCHAR text[64] = {};
  GetDlgItemTextW(page, 1016, text, 64);
  EXPECT_EQ(std::u16string(text), u"First\r\nSecond");
  SetHintText(page, 1016, u"abcdef", 8);
  GetDlgItemTextW(page, 1016, text, 64);
  EXPECT_EQ(std::u16string(text), u"abc");
}

// Watermark tips take the title only in a text whose one conversion is a string.
TEST(WatermarkTip, OnlyAStringConversionIsFilled) {
  const struct {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"Watermark: %s", u"Watermark: CONFIDENTIAL"},
      {u"%ls on every page", u"CONFIDENTIAL on every page"},
      {u"100%% %s", u"100% CONFIDENTIAL"},
      {u"%d copies of %s", u"%d copies of %s"},
      {u"%s and %s", u"%s and %s"},
      {u"%n%s", u"%n%s"},
      {u"No watermark", u"No watermark"},
  };
  for (const auto& c : cases) {
    WCHAR out[382] = {};
    FormatWatermarkTip(out, 382, c.text, u"CONFIDENTIAL");
    EXPECT_EQ(std::u16string(out), c.expected) << std::u16string(c.text).size();
  }
  WCHAR small[8] = {};
  FormatWatermarkTip(small, 8, u"Mark %s", u"CONFIDENTIAL");
  EXPECT_EQ(std::u16string(small), u"Mark CO");
}

// A grid cell's tip: the slots one per line, the watermark slot with the
// sheet's watermark title, over the cell relative to the grid; the same tool
// id replaces the earlier tip.
TEST_F(HintsTest, ViewTipOverAGridCell) {
  sheettest::SheetFixture sheet(kSheetModeDocument);
  auto* d = reinterpret_cast<OEMDEV*>(reinterpret_cast<BYTE*>(&sheet.sheet->working) + 224);
  lstrcpynW(d->WmkInfo.szWmkTitle, u"DRAFT", 32);
  SetText(MessagePool::ViewTipsStr, 151, u"Watermark \"%s\" behind the text");
  SetText(MessagePool::ViewTipsStr, 7, u"Tandem");
  HWND page = Open(100, reinterpret_cast<LPARAM>(&sheet.page));
  HWND tooltip = CreateHintTooltipWindow(page);
  const int slots[] = {151, 7};
  AddViewTipTooltipEx(page, tooltip, 3, 3, 30, 25, slots, 2, 77);
  EXPECT_EQ(ToolText(tooltip, page, 77), u"Watermark \"DRAFT\" behind the text\r\nTandem");
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = page;
  tool.uId = 77;
  ASSERT_TRUE(SendMessageW(tooltip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
  const RECT grid = RectInDialog(page, 1123);
  EXPECT_EQ(tool.rect.left, grid.left + 3);
  EXPECT_EQ(tool.rect.bottom, grid.top + 25);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 30000);
  DestroyWindow(tooltip);
}

// Every paint of the settings icon grid gives each drawn cell its tip again:
// the texts are the last paint's and the tools do not pile up.
TEST_F(HintsTest, GridCellTipsReplacedOnEachPaint) {
  auto model = std::make_unique<DeviceDescription>();
  SetDeviceDescription(model.get());
  sheettest::SheetFixture sheet(kSheetModeDocument);
  SetText(MessagePool::ViewTipsStr, 103, u"No front cover");
  SetText(MessagePool::ViewTipsStr, 108, u"No back cover");
  SetText(MessagePool::ViewTipsStr, 150, u"No watermark");
  HWND page = Open(100, reinterpret_cast<LPARAM>(&sheet.page));
  HWND grid = GetDlgItem(page, 1123);
  HWND tooltip = CreateHintTooltipWindow(page);
  RECT item{};
  GetClientRect(grid, &item);
  auto texts = [&]() {
    std::vector<std::u16string> all;
    const LRESULT count = SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR text[80] = {};
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.lpszText = text;
      SendMessageW(tooltip, TTM_ENUMTOOLSW, WPARAM(i), reinterpret_cast<LPARAM>(&tool));
      all.push_back(text);
    }
    return all;
  };
  HDC dc = GetDC(grid);
  DrawSettingIconGrid(dc, &item, page, tooltip);
  const auto first = texts();
  EXPECT_EQ(first.size(), 3u) << "cover, watermark and colour";
  EXPECT_NE(std::find(first.begin(), first.end(), u"No front cover\r\nNo back cover"), first.end());
  EXPECT_NE(std::find(first.begin(), first.end(), u"No watermark"), first.end());
  DrawSettingIconGrid(dc, &item, page, tooltip);
  EXPECT_EQ(texts(), first);
  ReleaseDC(grid, dc);
  DestroyWindow(tooltip);
  SetDeviceDescription(nullptr);
}

}  // namespace

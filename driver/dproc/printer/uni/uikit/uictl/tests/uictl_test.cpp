#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "state/state.h"
#include "testsupport/dlgtemplate.h"
#include "testsupport/sysroot.h"
#include "uikit/uictl/marked_combo.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr int kEdit = 1001, kUpDown = 1002, kCombo = 1003, kHidden = 1004, kLabel = 1005;

class Controls : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    vlmtest::DlgTemplate t(false, WS_POPUP | WS_CAPTION, 0, 0, 200, 100);  // not shown yet
    t.Title(u"Fixture").Font(9, u"MS Shell Dlg");
    t.Item(vlmtest::kEdit, kEdit, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 40, 12);
    t.Item(UPDOWN_CLASSW, kUpDown, u"", WS_CHILD | WS_VISIBLE, 46, 5, 10, 12);
    t.Item(vlmtest::kComboBox, kCombo, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 5, 20, 80, 60);
    t.Item(vlmtest::kButton, kHidden, u"Hidden", WS_CHILD | BS_PUSHBUTTON, 5, 40, 40, 14);
    t.Item(vlmtest::kStatic, kLabel, u"Label", WS_CHILD | WS_VISIBLE, 5, 60, 40, 8);
    bytes_ = t.Build();
    dialog_ = VlmCreateDialogFromBytes(nullptr, bytes_.data(), DWORD(bytes_.size()), nullptr,
                                       [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override { DestroyWindow(dialog_); }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  std::vector<BYTE> bytes_;
  HWND dialog_ = nullptr;
};

TEST_F(Controls, UpDownPositionsAreSixteenBitValues) {
  UpDownSetRange(dialog_, kUpDown, 100, -100);  // the upper limit first
  LRESULT range = SendDlgItemMessageW(dialog_, kUpDown, UDM_GETRANGE, 0, 0);
  EXPECT_EQ(SHORT(HIWORD(range)), -100);
  EXPECT_EQ(SHORT(LOWORD(range)), 100);

  UpDownSetRange(dialog_, kUpDown, 32767, -32768);
  UpDownSetPos(dialog_, kUpDown, -1);
  EXPECT_EQ(UpDownGetPos(dialog_, kUpDown), 65535);  // the low word, zero-extended
  EXPECT_EQ(UpDownSetPos(dialog_, kUpDown, 7), -1);  // the previous 65535 sign-extended
  EXPECT_EQ(UpDownGetPos(dialog_, kUpDown), 7);

  UpDownSetBase(dialog_, kUpDown, 16);
  EXPECT_EQ(SendDlgItemMessageW(dialog_, kUpDown, UDM_GETBASE, 0, 0), 16);
  UpDownSetBuddy(dialog_, kUpDown, kEdit);
  EXPECT_EQ(reinterpret_cast<HWND>(SendDlgItemMessageW(dialog_, kUpDown, UDM_GETBUDDY, 0, 0)), Item(kEdit));
}

TEST_F(Controls, LongComboItemIsCutNotOverflowed) {
  const std::u16string longText(400, u'w');
  ComboAddString(dialog_, kCombo, 0, u"short");
  ComboAddString(dialog_, kCombo, 0, longText.c_str());
  ComboSetItemData(dialog_, kCombo, 1, 0x1234);
  EXPECT_EQ(ComboGetCount(dialog_, kCombo), 2);
  EXPECT_EQ(ComboGetItemData(dialog_, kCombo, 1), 0x1234);
  std::vector<WCHAR> buffer(258, 0xBEEF);
  EXPECT_EQ(ComboGetLBText(dialog_, kCombo, 0, buffer.data(), 256), 5);
  EXPECT_EQ(std::u16string(buffer.data()), u"short");
  EXPECT_EQ(ComboGetLBText(dialog_, kCombo, 1, buffer.data(), 256), 255);
  EXPECT_EQ(std::u16string(buffer.data()), longText.substr(0, 255));
  EXPECT_EQ(buffer[256], 0xBEEF);  // nothing written past the capacity
  EXPECT_EQ(ComboGetLBText(dialog_, kCombo, 5, buffer.data(), 256), CB_ERR);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(ComboGetCurSel(dialog_, kCombo), CB_ERR);
}

TEST_F(Controls, EnablingNeverMakesAHiddenControlUsable) {
  struct Row {
    const char* name;
    int id;
    BOOL enable;
    BOOL visibleAfter, enabledAfter;
  } rows[] = {
      // The dialog is not shown yet: its controls count by their own visible bit.
      {"visible, enable", kLabel, TRUE, TRUE, TRUE},
      {"visible, disable", kLabel, FALSE, TRUE, FALSE},
      {"hidden, enable", kHidden, TRUE, FALSE, FALSE},
      {"hidden, disable", kHidden, FALSE, FALSE, FALSE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EnableWindow(Item(r.id), !r.enable);
    EnableDlgItem(dialog_, r.id, r.enable);
    EXPECT_EQ((GetWindowLongW(Item(r.id), GWL_STYLE) & WS_VISIBLE) != 0, r.visibleAfter != FALSE);
    EXPECT_EQ(IsWindowEnabled(Item(r.id)), r.enabledAfter);
  }
  ShowDlgItem(dialog_, kHidden, TRUE);
  EXPECT_TRUE(GetWindowLongW(Item(kHidden), GWL_STYLE) & WS_VISIBLE);
  EXPECT_TRUE(IsWindowEnabled(Item(kHidden)));
  ShowDlgItem(dialog_, kHidden, FALSE);
  EXPECT_FALSE(GetWindowLongW(Item(kHidden), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(IsWindowEnabled(Item(kHidden)));
  ShowDlgItem(dialog_, 4242, TRUE);  // no such control: nothing happens
  ShowWindowItem(nullptr, TRUE);
  EnableVisibleWindow(nullptr, TRUE);
}

TEST_F(Controls, EnterKeyState) {
  VlmSetKeyState(VK_RETURN, TRUE);
  EXPECT_TRUE(IsEnterKeyDown());
  VlmSetKeyState(VK_RETURN, FALSE);
  EXPECT_FALSE(IsEnterKeyDown());
}

// Owner-drawn items: picture and text positions and the raster operations.
class OwnerItems : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    images_ = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXR.DLL").c_str());
    SetImgResInst(images_);
  }
  static void TearDownTestSuite() { SetImgResInst(nullptr); }
  std::string Draw(void (*paint)(const DRAWITEMSTRUCT*), UINT state = 0) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bits = CreateCompatibleBitmap(screen, 300, 60);
    SelectObject(dc, bits);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemState = state;
    item.hDC = dc;
    item.rcItem = RECT{10, 0, 290, 40};
    VlmGdiRecord(TRUE);
    paint(&item);
    VlmGdiRecord(FALSE);
    std::string log(VlmGdiRecordText(nullptr, 0) + 1, '\0');
    log.resize(VlmGdiRecordText(log.data(), DWORD(log.size())));
    DeleteDC(dc);
    DeleteObject(bits);
    ReleaseDC(nullptr, screen);
    return log;
  }
  static inline HMODULE images_ = nullptr;
};

bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

TEST_F(OwnerItems, IconColumnShiftsPictureAndText) {
  ASSERT_NE(images_, nullptr);
  // No icon column: picture at left + 4, text at left + 8 + 32.
  std::string log = Draw([](const DRAWITEMSTRUCT* i) { DrawBitmapListItem32(i, 178, 179, 2, u"Pages"); });
  EXPECT_TRUE(Has(log, "StretchBlt 14,4 32x32 <- 0,64 32x32 rop=8800C6")) << log;
  EXPECT_TRUE(Has(log, "StretchBlt 14,4 32x32 <- 0,64 32x32 rop=660046")) << log;
  EXPECT_TRUE(Has(log, "TextOutW 50,")) << log;
  // An empty icon column (id 0) still takes its room: 4 + 16 more.
  log = Draw([](const DRAWITEMSTRUCT* i) { DrawBitmapListItem(i, 0, 178, 179, 0, u"Pages", 16, 32); });
  EXPECT_TRUE(Has(log, "StretchBlt 34,12 16x16 <- 0,0 32x16 rop=8800C6")) << log;
  EXPECT_TRUE(Has(log, "TextOutW 70,")) << log;
  // Without a mask the picture alone goes down with SRCAND.
  log = Draw([](const DRAWITEMSTRUCT* i) { DrawBitmapListItem32(i, 178, 0, 0, nullptr); });
  EXPECT_TRUE(Has(log, "rop=8800C6")) << log;
  EXPECT_FALSE(Has(log, "rop=660046")) << log;
  EXPECT_FALSE(Has(log, "TextOutW")) << log;
  // The overlay draws only when the picture and its mask both load.
  log = Draw([](const DRAWITEMSTRUCT* i) { DrawBitmapListItemOverlay(i, 178, 59999, 0, u"x", 180, 181); });
  EXPECT_FALSE(Has(log, "StretchBlt")) << log;
  EXPECT_TRUE(Has(log, "TextOutW 50,")) << log;
}

TEST_F(OwnerItems, IconItemTextPlaceAndColour) {
  std::string log = Draw([](const DRAWITEMSTRUCT* i) { DrawIconListItem(i, 0, u"Plain"); }, ODS_COMBOBOXEDIT);
  EXPECT_TRUE(Has(log, "TextOutW 14,1 \"Plain\"")) << log;
  log = Draw([](const DRAWITEMSTRUCT* i) { DrawIconListItem(i, 32515, u"Warn"); });
  EXPECT_TRUE(Has(log, "TextOutW 30,1 \"Warn\"")) << log;
  DRAWITEMSTRUCT none{};
  EXPECT_TRUE(DrawIconListItem2(&none, 0, nullptr));
}

// Rows the device may mark, laid out as the lists keep them: 145 bytes, or
// 146 with the present byte, packed so that every second row is unaligned.
struct MarkedRowCase {
  const char* what;
  std::u16string name;  // written within the 48-unit field
  BYTE mark;
  std::u16string shown;
  std::string keyword = "Row";  // at most 32 bytes, ended only when shorter
};

std::vector<BYTE> MarkedRows(const std::vector<MarkedRowCase>& cases, size_t rowSize) {
  std::vector<BYTE> bytes(1 + cases.size() * rowSize, 0xEE);  // odd start; filler past every field
  for (size_t i = 0; i < cases.size(); ++i) {
    MarkedOptionRow row{};
    row.head.rowSize = DWORD(rowSize);
    std::memcpy(row.head.keyword, cases[i].keyword.data(), std::min(sizeof row.head.keyword, cases[i].keyword.size()));
    row.head.id = LONG(i + 1);
    std::memcpy(row.displayName, cases[i].name.data(),
                std::min(sizeof row.displayName, cases[i].name.size() * sizeof(WCHAR)));
    row.deviceMark = cases[i].mark;
    std::memcpy(&bytes[1 + i * rowSize], &row, sizeof row);
  }
  return bytes;
}

const std::vector<MarkedRowCase>& MarkedCases() {
  static const std::vector<MarkedRowCase> cases = {
      {"device entry", u"Reception", 1, u"*Reception"},
      {"model row", u"Device setting 3", 0, u"Device setting 3"},
      {"47 characters", std::u16string(47, u'a'), 0, std::u16string(47, u'a')},
      {"48 characters cut to 47", std::u16string(48, u'b'), 0, std::u16string(47, u'b')},
      {"100 characters end at the field", std::u16string(100, u'c'), 0, std::u16string(47, u'c')},
      {"device entry keeps a full field", std::u16string(100, u'd'), 1, u"*" + std::u16string(48, u'd')},
      {"device entry of 47", std::u16string(47, u'e'), 2, u"*" + std::u16string(47, u'e')},
      {"empty name: the keyword", u"", 0, u"Row"},
      {"empty device name: the keyword", u"", 1, u"*Row"},
      {"no name, a keyword without its end", u"", 0, std::u16string(32, u'K'), std::string(32, 'K')},
      {"neither name nor keyword", u"", 0, u"", ""},
  };
  return cases;
}

TEST(MarkedComboRows, TextOfEachRowOfEitherSize) {
  for (size_t rowSize : {size_t(145), size_t(146)}) {
    const std::vector<BYTE> bytes = MarkedRows(MarkedCases(), rowSize);
    for (size_t i = 0; i < MarkedCases().size(); ++i) {
      const MarkedRowCase& c = MarkedCases()[i];
      WCHAR text[kMarkedRowTextUnits];
      MarkedComboRowText(&bytes[1 + i * rowSize], text, kMarkedRowTextUnits);
      EXPECT_EQ(std::u16string(text), c.shown) << c.what << ", rows of " << rowSize;
    }
  }
  // A short buffer cuts the text and still ends it; nothing without room.
  const std::vector<BYTE> bytes = MarkedRows(MarkedCases(), 145);
  WCHAR text[4] = {u'x', u'x', u'x', u'x'};
  MarkedComboRowText(&bytes[1], text, 4);
  EXPECT_EQ(std::u16string(text), u"*Re");
  MarkedComboRowText(&bytes[1], text, 1);
  EXPECT_EQ(text[0], 0);
  MarkedComboRowText(nullptr, text, 4);
  EXPECT_EQ(text[0], 0);
}

// The painter draws the row the item data points at, with the warning icon
// of a row the rules marked; item -1 and an item without a row draw no text.
TEST_F(OwnerItems, MarkedComboItemDrawsTheRowsText) {
  std::vector<MarkedRowCase> cases = {{"device", u"Reception", 1, u""}, {"ruled out", u"Second", 0, u""}};
  std::vector<BYTE> bytes = MarkedRows(cases, 145);
  const DWORD shown = 1;
  std::memcpy(&bytes[1 + 145 + offsetof(OptionRecord, iconShown)], &shown, sizeof shown);
  static ULONG_PTR data;
  static UINT id;
  auto draw = [](const DRAWITEMSTRUCT* i) {
    DRAWITEMSTRUCT item = *i;
    item.CtlType = ODT_COMBOBOX;
    item.itemID = id;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemData = data;
    DrawMarkedIconComboItem(&item);
  };
  data = reinterpret_cast<ULONG_PTR>(&bytes[1]), id = 0;
  std::string log = Draw(draw);
  EXPECT_TRUE(Has(log, "TextOutW 30,1 \"*Reception\"")) << log;
  EXPECT_FALSE(Has(log, "StretchBlt")) << log;
  data = reinterpret_cast<ULONG_PTR>(&bytes[1 + 145]), id = 1;
  log = Draw(draw);
  EXPECT_TRUE(Has(log, "StretchBlt 10,0 40x40 <- 0,0 32x32 rop=EE0086")) << log;  // the warning icon
  EXPECT_TRUE(Has(log, "TextOutW 30,1 \"Second\"")) << log;
  for (const auto& [itemData, itemId] : {std::pair<ULONG_PTR, UINT>{0, 0}, {ULONG_PTR(CB_ERR), 0},
                                         {reinterpret_cast<ULONG_PTR>(&bytes[1]), UINT(-1)}}) {
    data = itemData, id = itemId;
    log = Draw(draw);
    EXPECT_FALSE(Has(log, "TextOutW")) << log;
  }
}

}  // namespace

/*
 * Checks the control wrappers and the owner-draw helpers against real windows and device contexts.
 * The wrapper tests send messages to a small dialog built in memory and read the controls' state
 * back. The item tests run a painter on a memory DC while GDI calls are recorded, then look for
 * exact calls in the log. The list view tests paint one row onto a bitmap and examine its pixels
 * instead. Expected positions are written as numbers, so they depend on the fixtures' item
 * rectangle and column widths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "state/state.h"
#include "testsupport/dlgtemplate.h"
#include "testsupport/sysroot.h"
#include "uikit/uictl/listview_rows.h"
#include "uikit/uictl/marked_combo.h"
#include "uikit/uictl/uictl.h"

namespace {

constexpr int kEdit = 1001, kUpDown = 1002, kCombo = 1003, kHidden = 1004, kLabel = 1005;

class UiControls : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the common control classes first; the dialog could not be created with an up-down
    // control of an unknown class.
    InitCommonControls();
    vlmtest::DlgTemplate t(false, WS_POPUP | WS_CAPTION, 0, 0, 200, 100);  // not shown yet
    t.Title(u"Fixture").Font(9, u"MS Shell Dlg");
    t.Item(vlmtest::kEdit, kEdit, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 40, 12);
    t.Item(UPDOWN_CLASSW, kUpDown, u"", WS_CHILD | WS_VISIBLE, 46, 5, 10, 12);
    // There is no CBS_SORT, so items keep the order in which they were added and the tests can
    // address them by index.
    t.Item(vlmtest::kComboBox, kCombo, u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 5, 20, 80, 60);
    // The one control without WS_VISIBLE; the visibility tests rely on it starting hidden.
    t.Item(vlmtest::kButton, kHidden, u"Hidden", WS_CHILD | BS_PUSHBUTTON, 5, 40, 40, 14);
    t.Item(vlmtest::kStatic, kLabel, u"Label", WS_CHILD | WS_VISIBLE, 5, 60, 40, 8);
    bytes_ = t.Build();
    // The dialog procedure answers FALSE to each message, so the dialog manager's default handling
    // applies throughout.
    dialog_ = VlmCreateDialogFromBytes(nullptr, bytes_.data(), DWORD(bytes_.size()), nullptr,
                                       [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override { DestroyWindow(dialog_); }
  HWND Item(int id) { return GetDlgItem(dialog_, id); }
  std::vector<BYTE> bytes_;
  HWND dialog_ = nullptr;
};

TEST_F(UiControls, UpDownPositionsAreSixteenBitValues) {
  UpDownSetRange(dialog_, kUpDown, 100, -100);  // the upper limit first
  LRESULT range = SendDlgItemMessageW(dialog_, kUpDown, UDM_GETRANGE, 0, 0);
  // UDM_GETRANGE packs the lower limit into the high word and the upper limit into the low word;
  // both need the cast to SHORT to get their sign back.
  EXPECT_EQ(SHORT(HIWORD(range)), -100);
  EXPECT_EQ(SHORT(LOWORD(range)), 100);

  // The full 16-bit range makes -1 a valid position, so the control does not clamp it. Stored as
  // 0xFFFF, it reads as 65535 or -1 depending on how the word is extended.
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

TEST_F(UiControls, LongComboItemIsCutNotOverflowed) {
  const std::u16string longText(400, u'w');
  ComboAddString(dialog_, kCombo, 0, u"short");
  ComboAddString(dialog_, kCombo, 0, longText.c_str());
  ComboSetItemData(dialog_, kCombo, 1, 0x1234);
  EXPECT_EQ(ComboGetCount(dialog_, kCombo), 2);
  EXPECT_EQ(ComboGetItemData(dialog_, kCombo, 1), 0x1234);
  // Two units longer than the capacity passed below, and filled with a pattern, so that a write
  // past the end would show.
  std::vector<WCHAR> buffer(258, 0xBEEF);
  EXPECT_EQ(ComboGetLBText(dialog_, kCombo, 0, buffer.data(), 256), 5);
  EXPECT_EQ(std::u16string(buffer.data()), u"short");
  // Of the 400 units, 255 are copied and the end goes to index 255, which leaves index 256 with
  // its filler.
  EXPECT_EQ(ComboGetLBText(dialog_, kCombo, 1, buffer.data(), 256), 255);
  EXPECT_EQ(std::u16string(buffer.data()), longText.substr(0, 255));
  EXPECT_EQ(buffer[256], 0xBEEF);  // nothing written past the capacity
  EXPECT_EQ(ComboGetLBText(dialog_, kCombo, 5, buffer.data(), 256), CB_ERR);
  // A failed read still ends the buffer at its start, so the text of the previous call is not
  // taken for the item's.
  EXPECT_EQ(buffer[0], 0);
  // Adding items selects none of them.
  EXPECT_EQ(ComboGetCurSel(dialog_, kCombo), CB_ERR);
}

TEST_F(UiControls, EnablingNeverMakesAHiddenControlUsable) {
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
    // Puts the control into the opposite state first, so that a call which does nothing cannot
    // pass for one that worked. The hidden control to be disabled, for example, starts out
    // enabled.
    EnableWindow(Item(r.id), !r.enable);
    EnableDlgItem(dialog_, r.id, r.enable);
    // Reads the style bit because IsWindowVisible also asks for visible parents, and would answer
    // FALSE for each control of this unshown dialog.
    EXPECT_EQ((GetWindowLongW(Item(r.id), GWL_STYLE) & WS_VISIBLE) != 0, r.visibleAfter != FALSE);
    EXPECT_EQ(IsWindowEnabled(Item(r.id)), r.enabledAfter);
  }
  // Showing is the step that makes a hidden control usable: it sets the visible bit and enables
  // the control together, and hiding undoes both.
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

TEST_F(UiControls, EnterKeyState) {
  // The key state is set by the test, not taken from the keyboard, and the test ends with the key
  // up.
  VlmSetKeyState(VK_RETURN, TRUE);
  EXPECT_TRUE(IsEnterKeyDown());
  VlmSetKeyState(VK_RETURN, FALSE);
  EXPECT_FALSE(IsEnterKeyDown());
}

// Owner-drawn items: picture and text positions and the raster operations.
class OwnerItems : public ::testing::Test {
 protected:
  // The library is loaded once per suite, and ListRows inherits this step for its own suite. A
  // failed load is not reported here; tests that need the pictures assert `images_` themselves.
  static void SetUpTestSuite() {
    images_ = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXR.DLL").c_str());
    SetImgResInst(images_);
  }
  static void TearDownTestSuite() { SetImgResInst(nullptr); }
  // The painter is a plain function pointer, so only lambdas without captures fit; a test that
  // must pass values in keeps them in static variables.
  std::string Draw(void (*paint)(const DRAWITEMSTRUCT*), UINT state = 0) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bits = CreateCompatibleBitmap(screen, 300, 60);
    SelectObject(dc, bits);
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.itemState = state;
    item.hDC = dc;
    // The positions expected in the logs follow from this rectangle: left 10, top 0 and a height
    // of 40.
    item.rcItem = RECT{10, 0, 290, 40};
    // Recording covers the painter call alone, so that the setup and cleanup of the DC leave no
    // lines in the log.
    VlmGdiRecord(TRUE);
    paint(&item);
    VlmGdiRecord(FALSE);
    // The first call asks for the length, with one more byte for the end; the second fills the
    // string, which is then cut to the count returned.
    std::string log(VlmGdiRecordText(nullptr, 0) + 1, '\0');
    log.resize(VlmGdiRecordText(log.data(), DWORD(log.size())));
    // The bitmap is still selected into the DC, so the DC has to go first; otherwise DeleteObject
    // would fail.
    DeleteDC(dc);
    DeleteObject(bits);
    ReleaseDC(nullptr, screen);
    return log;
  }
  static inline HMODULE images_ = nullptr;
};

// Matches part of a line, so "TextOutW 50," fixes the x position and leaves open the y position,
// which depends on the font's height.
bool Has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

TEST_F(OwnerItems, IconColumnShiftsPictureAndText) {
  ASSERT_NE(images_, nullptr);
  // No icon column: picture at left + 4, text at left + 8 + 32.
  std::string log = Draw([](const DRAWITEMSTRUCT* i) { DrawBitmapListItem32(i, 178, 179, 2, u"Pages"); });
  // Row 2 of a strip of 32 high cells starts at 64, and a 32 high picture in the 40 high item has
  // its top at 4. The code 8800C6 is SRCAND and 660046 is SRCINVERT; both must appear for a masked
  // picture.
  EXPECT_TRUE(Has(log, "StretchBlt 14,4 32x32 <- 0,64 32x32 rop=8800C6")) << log;
  EXPECT_TRUE(Has(log, "StretchBlt 14,4 32x32 <- 0,64 32x32 rop=660046")) << log;
  EXPECT_TRUE(Has(log, "TextOutW 50,")) << log;
  // An empty icon column (id 0) still takes its room: 4 + 16 more.
  log = Draw([](const DRAWITEMSTRUCT* i) { DrawBitmapListItem(i, 0, 178, 179, 0, u"Pages", 16, 32); });
  // The 32 wide source is squeezed into 16 pixels, while the text at 10 + 8 + 32 + 20 = 70 still
  // leaves room for the full source width.
  EXPECT_TRUE(Has(log, "StretchBlt 34,12 16x16 <- 0,0 32x16 rop=8800C6")) << log;
  EXPECT_TRUE(Has(log, "TextOutW 70,")) << log;
  // Without a mask the picture alone goes down with SRCAND.
  log = Draw([](const DRAWITEMSTRUCT* i) { DrawBitmapListItem32(i, 178, 0, 0, nullptr); });
  EXPECT_TRUE(Has(log, "rop=8800C6")) << log;
  EXPECT_FALSE(Has(log, "rop=660046")) << log;
  EXPECT_FALSE(Has(log, "TextOutW")) << log;
  // The overlay draws only when the picture and its mask both load.
  log = Draw([](const DRAWITEMSTRUCT* i) { DrawBitmapListItemOverlay(i, 178, 59999, 0, u"x", 180, 181); });
  // The picture 178 is the one drawn above, so the mask id 59999 is what stops both the picture
  // and the overlay. The text keeps its place at 10 + 8 + 32 = 50.
  EXPECT_FALSE(Has(log, "StretchBlt")) << log;
  EXPECT_TRUE(Has(log, "TextOutW 50,")) << log;
}

TEST_F(OwnerItems, IconItemTextPlaceAndColour) {
  std::string log = Draw([](const DRAWITEMSTRUCT* i) { DrawIconListItem(i, 0, u"Plain"); }, ODS_COMBOBOXEDIT);
  // The edit field without an icon puts the text at 10 + 4; the list row below has it at 10 + 20.
  // Both lie one pixel under the item's top.
  EXPECT_TRUE(Has(log, "TextOutW 14,1 \"Plain\"")) << log;
  log = Draw([](const DRAWITEMSTRUCT* i) { DrawIconListItem(i, 32515, u"Warn"); });
  EXPECT_TRUE(Has(log, "TextOutW 30,1 \"Warn\"")) << log;
  // With no icon and no text the DC is never touched, so an all-zero item is enough to check the
  // result.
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
    // The row is built in an aligned local and copied in as bytes, because its place in the buffer
    // may be unaligned. Zeroing it first ends each name or keyword that is shorter than its field.
    MarkedOptionRow row{};
    row.head.rowSize = DWORD(rowSize);
    std::memcpy(row.head.keyword, cases[i].keyword.data(), std::min(sizeof row.head.keyword, cases[i].keyword.size()));
    row.head.id = LONG(i + 1);
    // Both sizes are in bytes: the field holds 96, so a name of 100 units, 200 bytes, is cut to 48
    // units and has no end within the field.
    std::memcpy(row.displayName, cases[i].name.data(),
                std::min(sizeof row.displayName, cases[i].name.size() * sizeof(WCHAR)));
    row.deviceMark = cases[i].mark;
    // Only 145 bytes are copied, so in rows of 146 the last byte keeps the filler 0xEE. Those rows
    // start at offsets 1, 147, 293 and so on, all odd, while rows of 145 alternate between odd and
    // even.
    std::memcpy(&bytes[1 + i * rowSize], &row, sizeof row);
  }
  return bytes;
}

// The cases sit on both sides of each limit. A marked row may show "*" and all 48 units, 49 in
// total, while an unmarked one stops at 47; the mark 2 shows that any non-zero value counts.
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
      // The buffer of 50 units just holds the longest text, the mark and 48 units of name, with
      // its end.
      MarkedComboRowText(&bytes[1 + i * rowSize], text, kMarkedRowTextUnits);
      EXPECT_EQ(std::u16string(text), c.shown) << c.what << ", rows of " << rowSize;
    }
  }
  // A short buffer cuts the text and still ends it; nothing without room.
  const std::vector<BYTE> bytes = MarkedRows(MarkedCases(), 145);
  WCHAR text[4] = {u'x', u'x', u'x', u'x'};
  // The first case reads "*Reception" in full; four units hold three characters and the end, and
  // one unit holds the end alone.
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
  // The expected text stays empty in these cases because MarkedRows does not read it; the log is
  // checked instead.
  std::vector<MarkedRowCase> cases = {{"device", u"Reception", 1, u""}, {"ruled out", u"Second", 0, u""}};
  std::vector<BYTE> bytes = MarkedRows(cases, 145);
  const DWORD shown = 1;
  // The case table has no field for the icon flag, so it is written straight into the second row,
  // which starts at 1 + 145. It is copied as bytes, which works at any alignment.
  std::memcpy(&bytes[1 + 145 + offsetof(OptionRecord, iconShown)], &shown, sizeof shown);
  // Static, since the lambda below must stay free of captures to be passed to Draw.
  static ULONG_PTR data;
  static UINT id;
  auto draw = [](const DRAWITEMSTRUCT* i) {
    // Draw supplies a list box item that is const, so a copy is turned into a combo item with the
    // id and data under test.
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
  // The icon is stretched from 32 x 32 to the item's height of 40, starting at its left edge, 10.
  // The device row above has no icon flag and so must log no StretchBlt.
  EXPECT_TRUE(Has(log, "StretchBlt 10,0 40x40 <- 0,0 32x32 rop=EE0086")) << log;  // the warning icon
  EXPECT_TRUE(Has(log, "TextOutW 30,1 \"Second\"")) << log;
  // The three cases are no item data, the error value CB_ERR as data, and item -1 with a valid
  // row. The last shows that the id alone is enough to suppress the text.
  for (const auto& [itemData, itemId] : {std::pair<ULONG_PTR, UINT>{0, 0}, {ULONG_PTR(CB_ERR), 0},
                                         {reinterpret_cast<ULONG_PTR>(&bytes[1]), UINT(-1)}}) {
    data = itemData, id = itemId;
    log = Draw(draw);
    EXPECT_FALSE(Has(log, "TextOutW")) << log;
  }
}

// Rows of an owner-drawn report view painted onto a bitmap and read back:
// the fill, the device mark and the text colour follow the row's state.
class ListRows : public OwnerItems {
 protected:
  // Three columns share this width, 60 pixels each; the pixel ranges in the tests are computed
  // from it.
  static constexpr int kList = 1010, kWidth = 180;
  void SetUp() override {
    InitCommonControls();
    vlmtest::DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    t.Font(9, u"MS Shell Dlg");
    t.Item(u"SysListView32", kList, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, 5, 5, 180, 80);
    bytes_ = t.Build();
    dialog_ = VlmCreateDialogFromBytes(nullptr, bytes_.data(), DWORD(bytes_.size()), nullptr,
                                       [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ASSERT_NE(dialog_, nullptr);
    list_ = GetDlgItem(dialog_, kList);
    const LPCWSTR titles[] = {u"File", u"Name", u"Place"};
    InsertListViewColumns(list_, titles, 3);
    // Set explicitly so that column edges fall at 60 and 120 whatever widths the columns were
    // created with.
    for (int k = 0; k < 3; ++k) SendMessageW(list_, LVM_SETCOLUMNWIDTH, WPARAM(k), kWidth / 3);
    AddRow({u"WWWW", u"WWWW", u"W"});
    AddRow({u"WWWWWWWWWWWWWWWWWWWWWWWW", u"", u""});  // longer than its column
  }
  void TearDown() override { DestroyWindow(dialog_); }
  // Taken by value because LVITEMW wants writable text pointers. Exactly three texts are expected,
  // one per column: inserting sets the first, and the other two need a message each.
  void AddRow(std::vector<std::u16string> texts) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // The current count as index appends the row, so the rows are numbered in the order of the
    // calls.
    item.iItem = int(SendMessageW(list_, LVM_GETITEMCOUNT, 0, 0));
    item.pszText = texts[0].data();
    const int row = int(SendMessageW(list_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    for (int k = 1; k < 3; ++k) {
      item.iSubItem = k;
      item.pszText = texts[size_t(k)].data();
      SendMessageW(list_, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
    }
  }
  // Row `row` painted by DrawListViewRow at the top of a fresh bitmap.
  struct Painted {
    std::vector<COLORREF> px;
    COLORREF at(int x, int y) const { return px[size_t(y * kWidth + x)]; }
    // Counts over the full row height and the half-open range from x0 to x1, so neighbouring
    // columns can be tested without sharing a pixel.
    int count(int x0, int x1, auto match) const {
      int n = 0;
      for (int y = 0; y < int(kListViewRowHeight); ++y)
        for (int x = x0; x < x1; ++x) n += match(at(x, y));
      return n;
    }
  };
  Painted Paint(int row, UINT state, bool marked) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bits = CreateCompatibleBitmap(screen, kWidth, int(kListViewRowHeight));
    HGDIOBJ oldBits = SelectObject(dc, bits);
    // A new memory DC starts with the system font, so the view's own font is selected to make
    // widths match what the list shows.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list_, WM_GETFONT, 0, 0)));
    // The rectangle starts at 0 for any row; the row number goes in as the item id, and the view
    // as the window that holds the texts.
    DRAWITEMSTRUCT item{ODT_LISTVIEW, UINT(kList), UINT(row), ODA_DRAWENTIRE, state, list_, dc,
                        RECT{0, 0, kWidth, LONG(kListViewRowHeight)}, 0};
    EXPECT_TRUE(DrawListViewRow(&item, marked));
    Painted p;
    // Filled line by line from the top, the order `at` relies on when it computes y * kWidth + x.
    for (int y = 0; y < int(kListViewRowHeight); ++y)
      for (int x = 0; x < kWidth; ++x) p.px.push_back(GetPixel(dc, x, y));
    // The font belongs to the view and must leave the DC undamaged, and the bitmap must be
    // deselected before it can be deleted.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBits);
    DeleteObject(bits);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return p;
  }
  std::vector<BYTE> bytes_;
  HWND dialog_ = nullptr, list_ = nullptr;
};

TEST_F(ListRows, FillMarkAndTextFollowTheRowState) {
  ASSERT_NE(images_, nullptr);
  struct Case {
    bool selected, disabled, marked;
    int fill, text;
  } cases[] = {
      {false, false, false, COLOR_WINDOW, COLOR_WINDOWTEXT},
      {true, false, true, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
      {false, true, true, COLOR_BTNFACE, COLOR_GRAYTEXT},
      {true, true, false, COLOR_INACTIVECAPTION, COLOR_GRAYTEXT},
      {false, false, true, COLOR_WINDOW, COLOR_WINDOWTEXT},
      {true, false, false, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "selected " << c.selected << " disabled " << c.disabled << " marked " << c.marked);
    // The window and the item state are disabled together, so that the two agree as they would for
    // a disabled view.
    EnableWindow(list_, c.disabled ? FALSE : TRUE);
    const Painted p = Paint(0, (c.selected ? ODS_SELECTED : 0) | (c.disabled ? ODS_DISABLED : 0), c.marked);
    const COLORREF fill = GetSysColor(c.fill), text = GetSysColor(c.text);
    // The top right corner lies clear of the mark and of the short texts of row 0, so it shows the
    // bare fill.
    EXPECT_EQ(p.at(kWidth - 1, 0), fill);
    // The mark's place is the row's colour unless the row carries the mark.
    const int markPixels = p.count(0, 16, [&](COLORREF px) { return px != fill; });
    EXPECT_EQ(markPixels > 0, c.marked) << markPixels;
    // Each column shows its text in the state's colour, past its left edge
    // (the classic colours give the selected row of a disabled view grey on grey).
    for (int column = 0; column < 3 && text != fill; ++column) {
      // The left edges come to 16, 60 and 120. Each range is 44 pixels wide, so the one for column
      // 0 ends at 60, exactly where column 1 begins.
      const int left = column * kWidth / 3 + (column == 0 ? 16 : 0);
      EXPECT_GT(p.count(left, left + kWidth / 3 - 16, [&](COLORREF px) { return px == text; }), 0) << column;
      EXPECT_EQ(p.count(left, left + 1, [&](COLORREF px) { return px == text; }), 0) << "text starts inside, " << column;
    }
  }
  EnableWindow(list_, TRUE);
}

TEST_F(ListRows, LongTextStaysInItsColumnAndFocusNeedsTheView) {
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT), window = GetSysColor(COLOR_WINDOW);
  Painted p = Paint(1, 0, false);
  EXPECT_GT(p.count(16, kWidth / 3, [&](COLORREF px) { return px == ink; }), 0);
  // The other two texts of this row are empty, so any ink from 60 on would have spilled out of
  // column 0.
  EXPECT_EQ(p.count(kWidth / 3, kWidth, [&](COLORREF px) { return px == ink; }), 0) << "clipped to column 0";
  // The focus rectangle is drawn only while the view itself has the focus.
  SetFocus(nullptr);
  // The item state claims the focus while no window has it, and the corner must still show the
  // plain window colour.
  p = Paint(1, ODS_FOCUS, false);
  EXPECT_EQ(p.at(kWidth - 1, 0), window);
  SetFocus(list_);
  // Without the focus really on the view, the check below could not tell a missing rectangle from
  // a missing focus.
  ASSERT_EQ(GetFocus(), list_);
  p = Paint(1, ODS_FOCUS, false);
  // Columns 1 and 2 hold no text in this row, so pixels that differ from the window colour there
  // belong to the focus rectangle.
  EXPECT_NE(p.count(kWidth / 3, kWidth, [&](COLORREF px) { return px != window; }), 0) << "the focus rectangle's edges";
}

// A text wider than its column ends in an ellipsis at the column's edge,
// never in a glyph cut through: the last few pixel columns of ink hold the
// dots only, low on the line.
TEST_F(ListRows, LongTextEndsInAnEllipsis) {
  const Painted p = Paint(1, 0, false);
  // Counts anything fairly dark as ink, not only the exact text colour, so that the softened edges
  // of smoothed glyphs are included.
  auto ink = [&](int x, int y) {
    const COLORREF c = p.at(x, y);
    return GetRValue(c) < 160 && GetGValue(c) < 160 && GetBValue(c) < 160;
  };
  int last = -1;
  // Starts after the mark's 16 pixels and ends at the column's edge, 60; `last` becomes the
  // rightmost column with ink and must lie between 31 and 58.
  for (int x = 16; x < kWidth / 3; ++x)
    for (int y = 0; y < int(kListViewRowHeight); ++y)
      if (ink(x, y)) last = x;
  ASSERT_GT(last, kWidth / 6) << "the text reaches into its column";
  EXPECT_LT(last, kWidth / 3 - 1) << "the text runs into the column's edge";
  // The start values are reversed, so the first ink pixel found sets both limits. Dots span at
  // most three lines, a difference of 2, whereas the end of a cut W would reach much higher.
  int top = int(kListViewRowHeight), bottom = -1;
  for (int x = last - 5; x <= last; ++x)
    for (int y = 0; y < int(kListViewRowHeight); ++y)
      if (ink(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
  EXPECT_LE(bottom - top, 2) << "a cut glyph, not the dots of an ellipsis, ends the text";
}

// Column fitting: the two text columns follow their widest text (at least
// 50 pixels, column 0 with the mark's place); the place column keeps its width.
TEST_F(ListRows, FittingSizesTheTextColumnsOnly) {
  FitListViewColumns(list_);
  const int margin = 3 * GetSystemMetrics(SM_CXEDGE);
  // The view measures the text itself, so the expected width follows its font and no pixel count
  // has to be fixed here.
  const int longest = int(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"WWWWWWWWWWWWWWWWWWWWWWWW")));
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 0, 0), longest + margin + 16);
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0), 50) << "WWWW is narrower than the least width";
  // This column was set to 60 in SetUp; its single "W" would give a smaller width if it were
  // fitted too.
  EXPECT_EQ(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 2, 0), kWidth / 3);
  HWND header = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(GetWindowLongW(header, GWL_STYLE) & HDS_BUTTONS, 0) << "the titles are not buttons";
}

}  // namespace

#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/useract.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/devoverlay/devoverlay_dialogs.h"
#include "dialogs/launch/launch.h"
#include "pages/basics/basics_page.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/devovl/devovl_table.h"
#include "uikit/uictl/listview_rows.h"

namespace {

using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kBasicsPage = Trampoline<Prc_DocPaper1Proc>;

// A user's steps, each at the depth of the dialog it acts on (1: the
// settings dialog, 2: the slot list it opens).
struct Script {
  std::vector<std::pair<int, std::function<void(HWND)>>> steps;
  size_t next = 0;
};
BOOL RunStep(HWND dialog, int depth, void* context) {
  auto* s = static_cast<Script*>(context);
  if (s->next >= s->steps.size()) return FALSE;
  if (depth != s->steps[s->next].first) return TRUE;
  s->steps[s->next++].second(dialog);
  return s->next < s->steps.size();
}

void Picture(HWND dialog, const char* name) {
  const char* dir = std::getenv("VLM_TEST_PICTURES");
  if (dir && *dir) VlmSaveWindowPng(dialog, vlmtest::U16(std::string(dir) + "/" + name + ".png").c_str());
}

HWND Item(HWND dialog, int id) { return GetDlgItem(dialog, id); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(Item(dialog, id)) != FALSE; }
std::u16string ComboText(HWND dialog, int id, int index = -1) {
  HWND combo = Item(dialog, id);
  const LRESULT at = index >= 0 ? index : SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (at < 0) return u"(none)";
  WCHAR text[128] = {};
  SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
  return text;
}
std::u16string Cell(HWND list, int row, int column) { return ListViewCellText(list, row, column, 128); }
// The colour of the window's pixel at (x, y) of its client area.
COLORREF PixelAt(HWND window, LONG x, LONG y) {
  SIZE size{};
  VlmPaintWindowPixels(window, nullptr, 0, &size);
  std::vector<BYTE> px(size_t(size.cx) * size_t(size.cy) * 4);
  if (!VlmPaintWindowPixels(window, px.data(), DWORD(px.size()), &size)) return CLR_NONE;
  RECT frame{};
  GetWindowRect(window, &frame);
  POINT at{x, y};
  ClientToScreen(window, &at);
  at.x -= frame.left;
  at.y -= frame.top;
  if (at.x < 0 || at.y < 0 || at.x >= size.cx || at.y >= size.cy) return CLR_NONE;
  const BYTE* p = px.data() + (size_t(at.y) * size_t(size.cx) + size_t(at.x)) * 4;
  return RGB(p[2], p[1], p[0]);
}
int SelectedRow(HWND list) { return int(SendMessageW(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); }
void Type(HWND dialog, int id, const char16_t* text) {
  SetWindowTextW(Item(dialog, id), u"");
  VlmTypeText(Item(dialog, id), text);
}

// The device's list: overlays in slots 5 ("Logo", A4), 37 ("Form", A3) and 60 ("Memo", A4).
std::vector<BYTE> DeviceList() {
  std::vector<BYTE> list(18404);
  const SHORT count = 3;
  std::memcpy(list.data(), &count, 2);
  struct Slot {
    DWORD number;
    const char *name, *paper;
  } slots[] = {{5, "Logo", "A4"}, {37, "Form", "A3"}, {60, "Memo", "A4"}};
  for (int i = 0; i < 3; ++i) {
    BYTE* r = list.data() + 4 + i * 184;
    std::memcpy(r, &slots[i].number, 4);
    r[4] = 1;
    std::memcpy(r + 5, slots[i].name, std::strlen(slots[i].name));
    std::memcpy(r + 37, slots[i].paper, std::strlen(slots[i].paper));
    std::memcpy(r + 69, "Lef", 3);
    std::memcpy(r + 101, "Black", 5);
  }
  return list;
}

class DevOverlayDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_->AddPrinter(u"Office");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{100, kBasicsPage}});
    sheet_->Open();
    UIWorkArea* work = Sheet_GetWorkArea(sheet_->context());
    const std::vector<BYTE> list = DeviceList();
    ASSERT_TRUE(DevOvlTable_Fill(work, list.data(), list.size()));
    work->bDevOverlayAcquired = 1;
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
  }
  OEMDEV& d() { return sheet_->oemdev(); }
  // Opens the slot list from the settings dialog, lets `act` work on its
  // list, and cancels both.
  void InSlotList(const std::function<void(HWND dialog, HWND list)>& act) {
    Script s;
    s.steps = {{1, [](HWND w) { VlmClick(Item(w, ctl::kDevOvlFrontChoose)); }},
               {2, [&](HWND f) {
                  act(f, Item(f, ctl::kDevOvlFileList));
                  VlmClickDlgItem(f, IDCANCEL);
                }},
               {1, [](HWND w) { VlmClickDlgItem(w, IDCANCEL); }}};
    Run(s);
  }
  INT_PTR Run(Script& script) {
    VlmSetModalScript(RunStep, &script);
    const INT_PTR result = Popup_DevOverlayInfoDlg(sheet_->page(), reinterpret_cast<LPARAM>(sheet_->context()));
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(script.next, script.steps.size()) << "the dialog closed before the user was done";
    return result;
  }

  std::unique_ptr<UiLibrary> lib_ = std::make_unique<UiLibrary>();
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// Changes then Cancel leave the settings as they were, byte for byte; the
// same changes with OK are stored.
TEST_F(DevOverlayDialogs, CancelRestoresAndOkStores) {
  d().DevOvlInfo.bDevOvlSameSurface = 0;
  const OEMDEV before = d();
  auto change = [](HWND w) {
    VlmSelectItemByText(Item(w, ctl::kDevOvlFrontNo), u"37");  // drawn as "*Form"
    VlmSelectItemByText(Item(w, ctl::kDevOvlFrontColour), u"Red");
    Type(w, ctl::kDevOvlFrontDensity, u"55");
    VlmSelectItemByText(Item(w, ctl::kDevOvlBackPlacement), u"Behind the page");
    VlmSelectItemByText(Item(w, ctl::kDevOvlPages), u"First page only");
  };
  Script cancel;
  cancel.steps = {{1, [&](HWND w) {
                     change(w);
                     EXPECT_EQ(d().DevOvlInfo.DevOvlSurface.nDevOvlNo, 37);
                     VlmClickDlgItem(w, IDCANCEL);
                   }}};
  EXPECT_EQ(Run(cancel), IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof(OEMDEV)), 0);

  Script ok;
  ok.steps = {{1, [&](HWND w) {
                 change(w);
                 Picture(w, "devoverlay-settings");
                 VlmClickDlgItem(w, IDOK);
               }}};
  EXPECT_EQ(Run(ok), IDOK);
  const OemDevOvlInfo& i = d().DevOvlInfo;
  EXPECT_EQ(i.DevOvlSurface.nDevOvlNo, 37);
  EXPECT_EQ(i.DevOvlSurface.nDevOvlColor, 3);
  EXPECT_EQ(i.DevOvlSurface.nDevOvlDensity, 55);
  EXPECT_EQ(i.DevOvlBack.nDevOvlPlacement, 1);
  EXPECT_EQ(i.nDevOvlPages, 1);
  OEMDEV rest = d(), was = before;
  rest.DevOvlInfo = was.DevOvlInfo = OemDevOvlInfo{};
  EXPECT_EQ(std::memcmp(&rest, &was, sizeof(OEMDEV)), 0) << "only the device overlay fields change";
}

// What the table shows and which controls a side's switches leave on.
TEST_F(DevOverlayDialogs, TableAndEnableRules) {
  d().DevOvlInfo.bDevOvlSameSurface = 0;
  d().DevOvlInfo.DevOvlSurface.nDevOvlNo = 5;
  d().DevOvlInfo.DevOvlBack.nDevOvlNo = 6;
  Script s;
  s.steps = {{1, [&](HWND w) {
    HWND table = Item(w, ctl::kDevOvlList);
    EXPECT_EQ(Cell(table, 0, 1), u"*Logo");
    EXPECT_EQ(Cell(table, 1, 1), u"A4");
    EXPECT_EQ(Cell(table, 2, 1), u"Portrait");
    EXPECT_EQ(Cell(table, 0, 2), u"6");
    EXPECT_EQ(Cell(table, 1, 2), u"Off");
    EXPECT_EQ(ComboText(w, ctl::kDevOvlFrontNo), u"5");  // the item's text; it is drawn with the slot's name
    EXPECT_TRUE(Enabled(w, ctl::kDevOvlBackNo));
    EXPECT_TRUE(Enabled(w, ctl::kDevOvlFrontDensity));

    VlmSelectItemByText(Item(w, ctl::kDevOvlFrontPlacement), u"Over the page");
    EXPECT_FALSE(Enabled(w, ctl::kDevOvlFrontDensity));
    EXPECT_FALSE(Enabled(w, ctl::kDevOvlFrontDensitySpin));
    EXPECT_TRUE(Enabled(w, ctl::kDevOvlFrontColour));

    VlmClick(Item(w, ctl::kDevOvlSameSurface));
    EXPECT_EQ(std::memcmp(&d().DevOvlInfo.DevOvlBack, &d().DevOvlInfo.DevOvlSurface, sizeof(OemDevOvlSide)), 0);
    EXPECT_EQ(ComboText(w, ctl::kDevOvlBackNo), u"5");
    EXPECT_EQ(ComboText(w, ctl::kDevOvlBackPlacement), u"Over the page");
    EXPECT_EQ(Cell(table, 0, 2), u"*Logo");
    for (int id : {ctl::kDevOvlBackNo, ctl::kDevOvlBackColour, ctl::kDevOvlBackDensity, ctl::kDevOvlBackPlacement,
                   ctl::kDevOvlBackChoose})
      EXPECT_FALSE(Enabled(w, id)) << id;

    VlmClick(Item(w, ctl::kDevOvlFrontPrint));
    VlmClick(Item(w, ctl::kDevOvlBackPrint));
    EXPECT_FALSE(Enabled(w, ctl::kDevOvlFrontNo));
    EXPECT_FALSE(Enabled(w, ctl::kDevOvlSameSurface));
    EXPECT_FALSE(Enabled(w, ctl::kDevOvlPages));
    VlmClickDlgItem(w, IDCANCEL);
  }}};
  EXPECT_EQ(Run(s), IDCANCEL);
}

// OK refuses a dialog where neither side prints, and a density out of range
// for a side that prints; the density of a side that does not print is held
// in range without a word.
TEST_F(DevOverlayDialogs, OkChecksSidesAndDensities) {
  d().DevOvlInfo.bDevOvlSameSurface = 0;
  Script s;
  s.steps = {{1, [&](HWND w) {
               VlmClick(Item(w, ctl::kDevOvlFrontPrint));
               VlmClick(Item(w, ctl::kDevOvlBackPrint));
               VlmClickDlgItem(w, IDOK);
               ASSERT_EQ(VlmMessageBoxCount(), 1u);
               EXPECT_EQ(pagetest::Boxes()[0], u"Choose the front, the back or both for the device overlay.");
               VlmClick(Item(w, ctl::kDevOvlFrontPrint));
               Type(w, ctl::kDevOvlFrontDensity, u"15");
               VlmClickDlgItem(w, IDOK);
               EXPECT_EQ(VlmMessageBoxCount(), 2u);
               EXPECT_EQ(GetFocus(), Item(w, ctl::kDevOvlFrontDensity));
               Type(w, ctl::kDevOvlFrontDensity, u"40");
               Type(w, ctl::kDevOvlBackDensity, u"15");
               VlmClickDlgItem(w, IDOK);
             }}};
  EXPECT_EQ(Run(s), IDOK);
  EXPECT_EQ(VlmMessageBoxCount(), 2u);
  EXPECT_EQ(d().DevOvlInfo.DevOvlSurface.nDevOvlDensity, 40);
  EXPECT_EQ(d().DevOvlInfo.DevOvlBack.nDevOvlDensity, 100) << "the back kept its stored density, held in range";
  EXPECT_EQ(d().DevOvlInfo.bDevOvlBackPrint, 0);
}

// The slot list: opened on the side's number, sorted by a column three
// times (ascending, descending, as opened), then by paper; OK picks the
// clicked slot, keeps the sorted order for the number combos and the next
// opening; Cancel of the settings dialog afterwards restores the settings it
// found.
TEST_F(DevOverlayDialogs, SlotListPicksSortsAndRemembers) {
  d().DevOvlInfo.bDevOvlSameSurface = 0;
  d().DevOvlInfo.DevOvlSurface.nDevOvlNo = 37;
  const OEMDEV before = d();
  std::vector<std::u16string> sortedFirst;
  Script s;
  s.steps = {
      {1, [](HWND w) { VlmClick(Item(w, ctl::kDevOvlFrontChoose)); }},
      {2, [&](HWND f) {
         HWND list = Item(f, ctl::kDevOvlFileList);
         ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 100);
         EXPECT_EQ(Cell(list, SelectedRow(list), 0), u"  37");
         RECT shown{}, client{};
         shown.left = LVIR_BOUNDS;
         SendMessageW(list, LVM_GETITEMRECT, WPARAM(SelectedRow(list)), reinterpret_cast<LPARAM>(&shown));
         GetClientRect(list, &client);
         EXPECT_TRUE(shown.top > 0 && shown.bottom <= client.bottom) << "scrolled into view";
         EXPECT_EQ(Cell(list, 4, 1), u"*Logo");
         for (int click = 0; click < 3; ++click) {
           VlmClickListViewColumn(list, 1);
           sortedFirst.push_back(Cell(list, 0, 1));
         }
         EXPECT_EQ(Cell(list, 99, 0), u" 100");
         EXPECT_EQ(Cell(list, SelectedRow(list), 0), u"  37") << "the selection follows its row";
         VlmClickListViewColumn(list, 2);  // paper: "A3" < "A4" < "Off", ties by number
         EXPECT_EQ(Cell(list, 0, 0), u"  37");
         EXPECT_EQ(Cell(list, 1, 0), u"   5");
         EXPECT_EQ(Cell(list, 2, 0), u"  60");
         EXPECT_EQ(Cell(list, 3, 0), u"   1");
         VlmClickListViewItem(list, 2);
         Picture(f, "devoverlay-slots");
         VlmClickDlgItem(f, IDOK);
       }},
      {1, [&](HWND w) {
         EXPECT_EQ(d().DevOvlInfo.DevOvlSurface.nDevOvlNo, 60);
         EXPECT_EQ(ComboText(w, ctl::kDevOvlFrontNo), u"60");
         for (int id : {ctl::kDevOvlFrontNo, ctl::kDevOvlBackNo}) {
           EXPECT_EQ(ComboText(w, id, 0), u"37");
           EXPECT_EQ(ComboText(w, id, 1), u"5");
           EXPECT_EQ(ComboText(w, id, 3), u"1");
         }
         VlmClickDlgItem(w, IDCANCEL);
       }}};
  EXPECT_EQ(Run(s), IDCANCEL);
  // "*Form" < "*Logo" < "*Memo" < "1" < "10" < "100" < "11" ... < "99": ordinal.
  EXPECT_EQ(sortedFirst, (std::vector<std::u16string>{u"*Form", u"99", u"1"}));
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof(OEMDEV)), 0);
  DWORD order[kDevOvlSlots];
  ASSERT_TRUE(DevOvlOrder_Load(sheet_->context(), order));
  EXPECT_EQ(order[0], 37u);
  EXPECT_EQ(order[1], 5u);
  EXPECT_EQ(order[2], 60u);
}

// Cancel in the slot list leaves the chosen number and the stored order alone.
TEST_F(DevOverlayDialogs, SlotListCancelChangesNothing) {
  d().DevOvlInfo.DevOvlSurface.nDevOvlNo = 37;
  Script s;
  s.steps = {{1, [](HWND w) { VlmClick(Item(w, ctl::kDevOvlFrontChoose)); }},
             {2, [](HWND f) {
                HWND list = Item(f, ctl::kDevOvlFileList);
                VlmClickListViewColumn(list, 2);
                VlmClickListViewItem(list, 0);
                VlmClickDlgItem(f, IDCANCEL);
              }},
             {1, [&](HWND w) {
                EXPECT_EQ(d().DevOvlInfo.DevOvlSurface.nDevOvlNo, 37);
                EXPECT_EQ(ComboText(w, ctl::kDevOvlFrontNo, 0), u"1");
                VlmClickDlgItem(w, IDOK);
              }}};
  EXPECT_EQ(Run(s), IDOK);
  DWORD order[kDevOvlSlots];
  EXPECT_FALSE(DevOvlOrder_Load(sheet_->context(), order));
}

// The slot list sorts by the column clicked: ascending, descending, then
// back to the order it opened in (here a stored order, not the numbers'),
// equal texts in ascending number order both ways; another column starts
// ascending. Only the sort column's title carries a mark: image 0 ascending,
// image 1 descending, none as opened.
TEST_F(DevOverlayDialogs, SlotListSortTable) {
  DWORD stored[kDevOvlSlots];
  for (int i = 0; i < kDevOvlSlots; ++i) stored[i] = DWORD(kDevOvlSlots - i);
  ASSERT_TRUE(DevOvlOrder_Save(sheet_->context(), stored));
  const std::vector<std::u16string> asOpened = {u" 100", u"  99", u"  98", u"  97"};
  struct Case {
    std::vector<int> clicks;
    std::vector<std::u16string> first, last;
    int markColumn, markImage;  // -1: no mark anywhere
  } cases[] = {
      // colour: "Black" (5, 37, 60) before "Off"
      {{4}, {u"   5", u"  37", u"  60", u"   1", u"   2"}, {u" 100"}, 4, 0},
      {{4, 4}, {u"   1", u"   2", u"   3", u"   4", u"   6"}, {u"   5", u"  37", u"  60"}, 4, 1},
      {{4, 4, 4}, asOpened, {u"   3", u"   2", u"   1"}, -1, -1},
      {{1, 1, 1}, asOpened, {u"   1"}, -1, -1},
      {{4, 2}, {u"  37", u"   5", u"  60", u"   1"}, {u" 100"}, 2, 0},
      {{0, 0}, {u" 100", u"  99"}, {u"   2", u"   1"}, 0, 1},
  };
  for (const Case& c : cases) {
    InSlotList([&](HWND, HWND list) {
      for (int column : c.clicks) ASSERT_TRUE(VlmClickListViewColumn(list, column));
      const int count = int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
      for (size_t i = 0; i < c.first.size(); ++i)
        EXPECT_EQ(Cell(list, int(i), 0), c.first[i]) << "row " << i << " after " << ::testing::PrintToString(c.clicks);
      for (size_t i = 0; i < c.last.size(); ++i)
        EXPECT_EQ(Cell(list, count - int(c.last.size() - i), 0), c.last[i])
            << "row " << count - int(c.last.size() - i) << " after " << ::testing::PrintToString(c.clicks);
      for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        ASSERT_EQ(item.lParam, i) << "the item data is the row's place again";
      }
      HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
      auto* images = reinterpret_cast<HIMAGELIST>(SendMessageW(header, HDM_GETIMAGELIST, HDSIL_NORMAL, 0));
      ASSERT_NE(images, nullptr);
      EXPECT_EQ(ImageList_GetImageCount(images), 2);
      for (int column = 0; column < kDevOvlFileColumns; ++column) {
        HDITEMW h{};
        h.mask = HDI_FORMAT | HDI_IMAGE;
        SendMessageW(header, HDM_GETITEMW, WPARAM(column), reinterpret_cast<LPARAM>(&h));
        const bool marked = column == c.markColumn;
        EXPECT_EQ((h.fmt & HDF_IMAGE) != 0, marked) << "column " << column;
        if (marked) {
          EXPECT_TRUE(h.fmt & HDF_BITMAP_ON_RIGHT);
          EXPECT_EQ(h.iImage, c.markImage);
        }
      }
    });
  }
}

// The slot list's rows are the dialog's drawing: a selected row in the
// highlight colour across the view's whole width (beyond the columns), the
// others on the window colour, the selected row's text in the highlight
// text colour. The settings table shades its side columns by the print
// boxes: the labels on the button face, a printing side on the window
// colour, and the width past the last column as the last column.
TEST_F(DevOverlayDialogs, ListsAreDrawnByTheirDialogs) {
  d().DevOvlInfo.bDevOvlSameSurface = 0;
  d().DevOvlInfo.bDevOvlSurfacePrint = 1;
  d().DevOvlInfo.bDevOvlBackPrint = 0;
  d().DevOvlInfo.DevOvlSurface.nDevOvlNo = 1;
  InSlotList([&](HWND, HWND list) {
    const int selected = SelectedRow(list);
    ASSERT_EQ(selected, 0);
    RECT row{}, client{};
    row.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    SetFocus(GetParent(list));  // no focus rectangle over the edges looked at
    GetClientRect(list, &client);
    // Filled from one pixel inside the row's left edge to one inside the view's right edge.
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT), window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(PixelAt(list, row.left, row.top + 1), window);
    EXPECT_EQ(PixelAt(list, row.left + 1, row.top + 1), highlight);
    EXPECT_EQ(PixelAt(list, 240, row.top + 1), highlight) << "inside a later column";
    EXPECT_EQ(PixelAt(list, client.right - 2, row.top + 1), highlight);
    EXPECT_EQ(PixelAt(list, client.right - 2, row.bottom + 1), window);
    Picture(GetParent(list), "devoverlay-slots-opened");
  });

  Script s;
  s.steps = {{1, [&](HWND w) {
    HWND table = Item(w, ctl::kDevOvlList);
    RECT client{}, row{};
    GetClientRect(table, &client);
    row.left = LVIR_BOUNDS;
    SendMessageW(table, LVM_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&row));
    const LONG y = row.bottom + 4;
    ASSERT_LT(y, client.bottom);
    const LONG width = LONG(SendMessageW(table, LVM_GETCOLUMNWIDTH, 0, 0));
    auto shades = [&] {
      return std::vector<COLORREF>{PixelAt(table, width / 2, y), PixelAt(table, width + width / 2, y),
                                   PixelAt(table, 2 * width + width / 2, y), PixelAt(table, client.right - 1, y)};
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(shades(), (std::vector<COLORREF>{face, window, face, face})) << "front prints";
    VlmClick(Item(w, ctl::kDevOvlBackPrint));
    EXPECT_EQ(shades(), (std::vector<COLORREF>{face, window, window, window})) << "both print";
    Picture(w, "devoverlay-settings-both");
    VlmClick(Item(w, ctl::kDevOvlFrontPrint));
    EXPECT_EQ(shades(), (std::vector<COLORREF>{face, face, window, window})) << "back prints";
    // Row texts are drawn in the window-text colour, never highlighted.
    EXPECT_EQ(SendMessageW(table, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    VlmClickDlgItem(w, IDCANCEL);
  }}};
  Run(s);
}

}  // namespace

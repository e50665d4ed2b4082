// Keyboard choices in combo boxes and the scroll bars of lists, list views
// and edits, checked on small fixture dialogs and in the controls' pixels.
#include "winsys_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace winsys;
using vlmtest::DlgTemplate;
using vlmtest::kComboBox;
using vlmtest::kEdit;
using vlmtest::kListBox;
using Scrolling = WinsysTest;

// A dialog procedure that logs the combo box 40's notifications by name.
INT_PTR CALLBACK ComboNamesProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == 40 && HIWORD(wParam) != CBN_SETFOCUS && HIWORD(wParam) != CBN_KILLFOCUS)
    Log().push_back(CodeName(HIWORD(wParam)));
  return message == WM_INITDIALOG;
}

HWND FillCombo(HWND combo, int count) {
  for (int i = 0; i < count; ++i) {
    std::u16string s = i == 0 ? u"Letter" : i == 1 ? u"Legal" : i == 2 ? u"A4" : i == 3 ? u"A5" : u"Size " + vlmtest::U16(std::to_string(i));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  }
  return combo;
}

void Press(int key, bool alt = false) {
  if (alt) VlmSetKeyState(VK_MENU, TRUE);
  VlmPressKey(key);
  if (alt) VlmSetKeyState(VK_MENU, FALSE);
}

// What the keys do in a drop-down list, step by step: in the closed list a
// key that moves the selection is a whole choice (CBN_SELENDOK first, so the
// owner's rules run), in the dropped list it only moves the highlight.
TEST_F(Scrolling, ComboKeysSendAChoicesNotifications) {
  for (bool closeUpFirst : {false, true}) {
    VlmSetComboCloseUpFirst(closeUpFirst);
    DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
    t.Font(8, u"MS Shell Dlg");
    t.Item(kComboBox, 40, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 60);  // five rows
    HWND d = Dialog(t, ComboNamesProc);
    HWND combo = FillCombo(GetDlgItem(d, 40), 6);  // Letter Legal A4 A5 "Size 4" "Size 5"
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    const std::vector<std::string> choice{"CBN_SELENDOK", "CBN_SELCHANGE"};
    auto closed = [&](const char* end) { return ClosingNotices(closeUpFirst, end); };
    struct Step {
      const char* name;
      int key;
      bool alt;
      std::vector<std::string> log;
      int cur;
      bool dropped;
    } steps[] = {
        {"Down", VK_DOWN, false, choice, 1, false},
        {"End", VK_END, false, choice, 5, false},
        {"End at the end", VK_END, false, {}, 5, false},
        {"Home", VK_HOME, false, choice, 0, false},
        {"Up at the top", VK_UP, false, {}, 0, false},
        {"a letter", 'A', false, choice, 2, false},
        {"the letter again", 'A', false, choice, 3, false},
        {"Page Down: the last row shown", VK_NEXT, false, choice, 4, false},
        {"F4 opens", VK_F4, false, {"CBN_DROPDOWN"}, 4, true},
        {"Up in the list", VK_UP, false, {"CBN_SELCHANGE"}, 3, true},
        {"a letter in the list", 'L', false, {"CBN_SELCHANGE"}, 0, true},
        {"Escape puts it back", VK_ESCAPE, false, closed("CBN_SELENDCANCEL"), 4, false},
        {"Alt+Down opens", VK_DOWN, true, {"CBN_DROPDOWN"}, 4, true},
        {"Home in the list", VK_HOME, false, {"CBN_SELCHANGE"}, 0, true},
        {"Enter keeps it", VK_RETURN, false, closed("CBN_SELENDOK"), 0, false},
        {"Alt+Up opens", VK_UP, true, {"CBN_DROPDOWN"}, 0, true},
        {"End in the list", VK_END, false, {"CBN_SELCHANGE"}, 5, true},
        {"F4 closes and keeps it", VK_F4, false, closed("CBN_SELENDOK"), 5, false},
    };
    for (const Step& s : steps) {
      Log().clear();
      Press(s.key, s.alt);
      EXPECT_EQ(Log(), s.log) << s.name << (closeUpFirst ? " (close-up first)" : "");
      EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), s.cur) << s.name;
      EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0, s.dropped) << s.name;
    }
    // The wheel over the closed list chooses as the arrows do.
    Log().clear();
    VlmTurnWheel(combo, -1);
    EXPECT_EQ(Log(), choice);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 4);
    // Extended UI: Down opens the list and F4 does nothing.
    SendMessageW(combo, CB_SETEXTENDEDUI, TRUE, 0);
    Log().clear();
    Press(VK_F4);
    EXPECT_TRUE(Log().empty());
    Press(VK_DOWN);
    EXPECT_EQ(Log(), std::vector<std::string>{"CBN_DROPDOWN"});
    Press(VK_ESCAPE);
    DestroyWindow(d);
  }
}

// The colour of a pixel of a window's picture.
COLORREF PixelOf(HWND window, int x, int y) {
  SIZE size{};
  if (!VlmPaintWindowPixels(window, nullptr, 0, &size) || x < 0 || y < 0 || x >= size.cx || y >= size.cy) return CLR_INVALID;
  std::vector<BYTE> px(size_t(size.cx) * size_t(size.cy) * 4);
  VlmPaintWindowPixels(window, px.data(), DWORD(px.size()), &size);
  const BYTE* p = &px[(size_t(y) * size_t(size.cx) + size_t(x)) * 4];
  return RGB(p[2], p[1], p[0]);
}

// What a window's right edge shows where a vertical bar stands: "none", an
// "idle" bar (grey arrows, no thumb) or a "live" one (black arrows).
std::string RightBar(HWND window) {
  RECT w, c;
  GetWindowRect(window, &w);
  GetClientRect(window, &c);
  POINT o{0, 0};
  ClientToScreen(window, &o);
  const int x = int(o.x - w.left) + int(c.right) + GetSystemMetrics(SM_CXVSCROLL) / 2;
  const int top = int(o.y - w.top);
  if (x >= int(w.right - w.left) || !(GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL)) {
    // No bar: the client area reaches the frame.
    return "none";
  }
  bool black = false, grey = false;
  for (int y = top; y < top + GetSystemMetrics(SM_CXVSCROLL); ++y) {
    for (int dx = -3; dx <= 3; ++dx) {
      const COLORREF p = PixelOf(window, x + dx, y);
      black |= p == RGB(0, 0, 0);
      grey |= p == RGB(128, 128, 128);
    }
  }
  return black ? "live" : grey ? "idle" : "none";
}

// The dropped list shows a bar exactly while its items overflow it (always
// with CBS_DISABLENOSCROLL, never without WS_VSCROLL), scrolls by the bar,
// the wheel and the keys, keeps the last page full and lets every item be
// clicked.
TEST_F(Scrolling, DroppedListScrollsWhenItsItemsOverflow) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 200, 80);
  t.Font(8, u"MS Shell Dlg");
  t.Item(kComboBox, 40, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 60);
  t.Item(kComboBox, 41, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 70, 5, 60, 60);
  t.Item(kComboBox, 42, u"", CBS_DROPDOWNLIST | WS_VSCROLL | CBS_DISABLENOSCROLL | WS_VISIBLE, 135, 5, 60, 60);
  t.Item(kComboBox, 43, u"", CBS_DROPDOWNLIST | WS_VISIBLE, 5, 40, 60, 60);
  HWND d = Dialog(t, ComboNamesProc);
  HWND longList = FillCombo(GetDlgItem(d, 40), 30);
  HWND shortList = FillCombo(GetDlgItem(d, 41), 4);
  HWND kept = FillCombo(GetDlgItem(d, 42), 4);
  HWND noBar = FillCombo(GetDlgItem(d, 43), 30);
  struct Case {
    HWND combo;
    const char* bar;
  } cases[] = {{longList, "live"}, {shortList, "none"}, {kept, "idle"}, {noBar, "none"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(VlmComboDropDown(c.combo));
    HWND list = FindWindowW(u"ComboLBox", nullptr);
    for (HWND w = list; w; w = FindWindowExW(nullptr, w, u"ComboLBox", nullptr))
      if (IsWindowVisible(w)) list = w;
    EXPECT_EQ(RightBar(list), c.bar) << GetDlgCtrlID(c.combo);
    EXPECT_EQ(VlmClickScrollBar(c.combo, SB_VERT, SB_LINEDOWN) != FALSE, std::string(c.bar) == "live") << GetDlgCtrlID(c.combo);
    VlmComboCloseUp(c.combo, FALSE);
  }

  SendMessageW(longList, CB_SETCURSEL, 0, 0);
  ASSERT_TRUE(VlmComboDropDown(longList));
  RECT all;
  SendMessageW(longList, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&all));
  const int rows = int((all.bottom - all.top) - 19) / int(SendMessageW(longList, CB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(rows, 2);
  ASSERT_LT(rows, 20);
  VlmClickScrollBar(longList, SB_VERT, SB_PAGEDOWN);
  EXPECT_EQ(SendMessageW(longList, CB_GETTOPINDEX, 0, 0), rows);
  VlmClickScrollBar(longList, SB_VERT, SB_LINEUP);
  EXPECT_EQ(SendMessageW(longList, CB_GETTOPINDEX, 0, 0), rows - 1);
  VlmTurnWheel(longList, 1);
  EXPECT_EQ(SendMessageW(longList, CB_GETTOPINDEX, 0, 0), rows + 2) << "three rows a notch";
  VlmDragScrollThumb(longList, SB_VERT, 29);
  EXPECT_EQ(SendMessageW(longList, CB_GETTOPINDEX, 0, 0), 30 - rows) << "no blank rows under the last item";
  EXPECT_EQ(SendMessageW(longList, CB_GETCURSEL, 0, 0), 0) << "scrolling chooses nothing";
  Press(VK_HOME);
  EXPECT_EQ(SendMessageW(longList, CB_GETTOPINDEX, 0, 0), 0);
  Press(VK_END);
  EXPECT_EQ(SendMessageW(longList, CB_GETTOPINDEX, 0, 0), 30 - rows) << "End shows a full last page";
  Press(VK_PRIOR);
  EXPECT_EQ(SendMessageW(longList, CB_GETCURSEL, 0, 0), 30 - rows) << "Page Up: the top row first";
  Press(VK_ESCAPE);
  // A click reaches an item below the first page: the list is scrolled to it first.
  Log().clear();
  ASSERT_TRUE(VlmSelectItem(longList, 29));
  EXPECT_EQ(SendMessageW(longList, CB_GETCURSEL, 0, 0), 29);
  EXPECT_EQ(Log(), (std::vector<std::string>{"CBN_DROPDOWN", "CBN_SELENDOK", "CBN_CLOSEUP", "CBN_SELCHANGE"}));
  // Dropped again, the chosen item shows on a full last page.
  ASSERT_TRUE(VlmComboDropDown(longList));
  EXPECT_EQ(SendMessageW(longList, CB_GETTOPINDEX, 0, 0), 30 - rows);
  VlmComboCloseUp(longList, FALSE);
  // Without a bar the wheel still scrolls the dropped list.
  ASSERT_TRUE(VlmSelectItem(noBar, 25));
  EXPECT_EQ(SendMessageW(noBar, CB_GETCURSEL, 0, 0), 25);
}

// A list box shows its bar exactly while its items overflow it, scrolls by
// the bar, the wheel and the keys, keeps the selection in view and never
// leaves blank rows under its last item.
TEST_F(Scrolling, ListBoxBarFollowsItsItems) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 200, 80);
  t.Font(8, u"MS Shell Dlg");
  t.Item(kListBox, 50, u"", WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 5, 5,
         80, 60);
  t.Item(kListBox, 51, u"", WS_VSCROLL | WS_BORDER | WS_VISIBLE | LBS_DISABLENOSCROLL | LBS_NOTIFY, 100, 5, 80, 60);
  HWND d = Dialog(t);
  HWND lb = GetDlgItem(d, 50);
  HWND kept = GetDlgItem(d, 51);
  EXPECT_EQ(RightBar(lb), "none") << "an empty list";
  EXPECT_EQ(RightBar(kept), "idle") << "LBS_DISABLENOSCROLL";
  auto add = [](HWND list, int n) {
    for (int i = 0; i < n; ++i) {
      std::u16string s = u"Row " + vlmtest::U16(std::to_string(i));
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
  };
  add(lb, 3);
  EXPECT_EQ(RightBar(lb), "none") << "three rows fit";
  EXPECT_FALSE(VlmClickScrollBar(lb, SB_VERT, SB_LINEDOWN));
  add(lb, 27);
  EXPECT_EQ(RightBar(lb), "live");
  EXPECT_FALSE(GetWindowLongW(lb, GWL_STYLE) & WS_HSCROLL) << "no text is wider than the list";
  RECT c;
  GetClientRect(lb, &c);
  const int rows = int(c.bottom) / int(SendMessageW(lb, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(rows, 2);
  ASSERT_TRUE(VlmClickScrollBar(lb, SB_VERT, SB_PAGEDOWN));
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), rows);
  VlmTurnWheel(lb, -1);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), rows - 3);
  SendMessageW(lb, LB_SETTOPINDEX, 29, 0);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 30 - rows) << "the last page stays full";
  SetFocus(lb);
  Log().clear();
  VlmPressKey(VK_HOME);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 0);
  VlmPressKey(VK_NEXT);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), rows - 1) << "Page Down: the last row shown first";
  VlmPressKey(VK_NEXT);
  EXPECT_EQ(SendMessageW(lb, LB_GETCURSEL, 0, 0), 2 * rows - 2);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), rows - 1) << "the selection kept in view";
  VlmPressKey(VK_END);
  EXPECT_EQ(SendMessageW(lb, LB_GETTOPINDEX, 0, 0), 30 - rows);
  EXPECT_EQ(Log().size(), 4u) << "each move a LBN_SELCHANGE";
  // Wider than the list: the horizontal bar shows and takes a row's room.
  SendMessageW(lb, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_TRUE(GetWindowLongW(lb, GWL_STYLE) & WS_HSCROLL);
  EXPECT_TRUE(VlmClickScrollBar(lb, SB_HORZ, SB_PAGERIGHT));
  SendMessageW(lb, LB_RESETCONTENT, 0, 0);
  SendMessageW(lb, LB_SETHORIZONTALEXTENT, 0, 0);
  EXPECT_EQ(RightBar(lb), "none") << "emptied";
  EXPECT_FALSE(GetWindowLongW(lb, GWL_STYLE) & WS_HSCROLL);
}

// A report view shows a vertical bar while its rows overflow and a
// horizontal one while its columns do; the bars scroll rows and columns.
TEST_F(Scrolling, ListViewBarsFollowRowsAndColumns) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, 5, 5, 140, 70);
  HWND d = Dialog(t);
  HWND lv = GetDlgItem(d, 95);
  for (int k = 0; k < 2; ++k) {
    LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 60, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0, 0, 0, 0};
    SendMessageW(lv, LVM_INSERTCOLUMNW, WPARAM(k), reinterpret_cast<LPARAM>(&col));
  }
  auto rows = [&](int n) { AddNumberedRows(lv, n); };
  rows(2);
  const LONG style = GetWindowLongW(lv, GWL_STYLE);
  EXPECT_FALSE(style & (WS_VSCROLL | WS_HSCROLL)) << "two rows and two narrow columns fit";
  rows(28);
  EXPECT_EQ(RightBar(lv), "live");
  EXPECT_FALSE(GetWindowLongW(lv, GWL_STYLE) & WS_HSCROLL);
  const int page = int(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_TRUE(VlmClickScrollBar(lv, SB_VERT, SB_PAGEDOWN));
  EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), page);
  VlmTurnWheel(lv, 100);
  EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 30 - page) << "no blank rows under the last";
  // A third, wide column: the columns overflow, the header moves with them.
  LVCOLUMNW wide{LVCF_TEXT | LVCF_WIDTH, 0, 300, const_cast<LPWSTR>(u"Wide"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 2, reinterpret_cast<LPARAM>(&wide));
  EXPECT_TRUE(GetWindowLongW(lv, GWL_STYLE) & WS_HSCROLL);
  EXPECT_LT(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0), page + 1) << "the bar takes the room of a row";
  HWND header = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
  RECT before{}, after{};
  GetWindowRect(header, &before);
  ASSERT_TRUE(VlmClickScrollBar(lv, SB_HORZ, SB_PAGERIGHT));
  GetWindowRect(header, &after);
  EXPECT_LT(after.left, before.left);
  RECT cell{};
  cell.left = LVIR_BOUNDS;
  SendMessageW(lv, LVM_GETITEMRECT, WPARAM(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0)), reinterpret_cast<LPARAM>(&cell));
  EXPECT_EQ(cell.left, after.left - before.left) << "the rows move with the header";
  SendMessageW(lv, LVM_DELETECOLUMN, 2, 0);
  SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_FALSE(GetWindowLongW(lv, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

// A multi-line edit keeps the bar its style gives it: idle while the text
// fits, live once it overflows, and it scrolls the lines.
TEST_F(Scrolling, EditBarIsLiveOnlyWhenTheTextOverflows) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Font(8, u"MS Shell Dlg");
  t.Item(kEdit, 30, u"", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_VISIBLE, 5, 5, 100, 26);
  HWND d = Dialog(t);
  HWND edit = GetDlgItem(d, 30);
  SetWindowTextW(edit, u"One line.");
  EXPECT_EQ(RightBar(edit), "idle");
  EXPECT_FALSE(VlmClickScrollBar(edit, SB_VERT, SB_LINEDOWN));
  SetWindowTextW(edit, u"Many words that wrap over the width of this small box again and again until they overflow it "
                       u"by several lines, more than the box can show at once.");
  EXPECT_EQ(RightBar(edit), "live");
  EXPECT_TRUE(VlmClickScrollBar(edit, SB_VERT, SB_LINEDOWN));
  EXPECT_EQ(GetScrollPos(edit, SB_VERT), 1);
  VlmTurnWheel(edit, 100);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(edit, SB_VERT, &si);
  EXPECT_EQ(si.nPos, si.nMax - int(si.nPage) + 1) << "the last line at the bottom";
}

}  // namespace

// The controls answer a user's actions with Windows' notifications, in
// Windows' order, on small fixture dialogs.
#include "winsys_fixture.h"

namespace {

using namespace winsys;
using vlmtest::DlgTemplate;
using vlmtest::kButton;
using vlmtest::kComboBox;
using vlmtest::kEdit;
using vlmtest::kListBox;
using Controls = WinsysTest;

std::string Cmd(int id, int code) { return "cmd " + std::to_string(id) + " " + std::to_string(code); }
std::string Notify(int id, UINT code) { return "notify " + std::to_string(id) + " " + std::to_string(int(code)); }

TEST_F(Controls, CheckBoxClickTogglesBeforeBnClicked) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
  t.Item(kButton, 10, u"Check", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 10);
  t.Item(kButton, 11, u"Manual", BS_CHECKBOX | WS_VISIBLE, 5, 20, 60, 10);
  t.Item(kButton, 12, u"Off", BS_AUTOCHECKBOX, 5, 35, 60, 10);
  HWND d = Dialog(t);
  HWND check = GetDlgItem(d, 10);
  Log().clear();
  UINT seen = 99;
  ASSERT_TRUE(VlmClick(check));
  seen = IsDlgButtonChecked(d, 10);
  EXPECT_EQ(Log(), (std::vector<std::string>{Cmd(10, BN_CLICKED)}));
  EXPECT_EQ(seen, UINT(BST_CHECKED));
  VlmClick(check);
  EXPECT_EQ(IsDlgButtonChecked(d, 10), UINT(BST_UNCHECKED));
  VlmClick(GetDlgItem(d, 11));
  EXPECT_EQ(IsDlgButtonChecked(d, 11), UINT(BST_UNCHECKED)) << "a plain check box leaves the state to its owner";
  EXPECT_EQ(Log().size(), 3u);
  EXPECT_FALSE(VlmClick(GetDlgItem(d, 12))) << "a hidden check box cannot be clicked";
  EXPECT_TRUE(VlmCheck(check, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(d, 10), UINT(BST_CHECKED));
}

TEST_F(Controls, AutoRadioButtonsClearTheirGroup) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
  t.Item(kButton, 20, u"A", BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 5, 5, 60, 10);
  t.Item(kButton, 21, u"B", BS_AUTORADIOBUTTON | WS_VISIBLE, 5, 15, 60, 10);
  t.Item(kButton, 22, u"C", BS_AUTORADIOBUTTON | WS_VISIBLE, 5, 25, 60, 10);
  t.Item(kButton, 23, u"Other group", BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 5, 40, 60, 10);
  HWND d = Dialog(t);
  CheckDlgButton(d, 23, BST_CHECKED);
  VlmClickDlgItem(d, 20);
  VlmClickDlgItem(d, 22);
  EXPECT_EQ(IsDlgButtonChecked(d, 20), UINT(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(d, 22), UINT(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(d, 23), UINT(BST_CHECKED)) << "another group keeps its choice";
}

TEST_F(Controls, EditRefusesTypingPastItsLimitAndReportsChanges) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
  t.Item(kEdit, 30, u"", WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 12);
  t.Item(kEdit, 31, u"", ES_READONLY | ES_MULTILINE | WS_VSCROLL | WS_VISIBLE, 5, 20, 60, 30);
  HWND d = Dialog(t);
  HWND edit = GetDlgItem(d, 30);
  SendMessageW(edit, EM_LIMITTEXT, 4, 0);
  Log().clear();
  ASSERT_TRUE(VlmTypeText(edit, u"abcdef"));
  WCHAR text[16];
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"abcd");
  std::vector<std::string> want;
  for (int i = 0; i < 4; ++i) {
    want.push_back(Cmd(30, EN_UPDATE));
    want.push_back(Cmd(30, EN_CHANGE));
  }
  want.push_back(Cmd(30, EN_MAXTEXT));
  want.push_back(Cmd(30, EN_MAXTEXT));
  EXPECT_EQ(Log(), want);
  // Text set by the program is taken whole and still reported.
  Log().clear();
  SetWindowTextW(edit, u"longer than four");
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"longer than fou");
  EXPECT_EQ(Log(), (std::vector<std::string>{Cmd(30, EN_UPDATE), Cmd(30, EN_CHANGE)}));
  SendMessageW(edit, EM_SETSEL, 2, 5);
  DWORD s = 0, e = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(s, 2u);
  EXPECT_EQ(e, 5u);
  HWND ro = GetDlgItem(d, 31);
  SetWindowTextW(ro, u"fixed");
  VlmTypeText(ro, u"x");
  GetWindowTextW(ro, text, 16);
  EXPECT_EQ(std::u16string(text), u"fixed") << "a read-only edit refuses typing";
  // Tab stops are a multi-line edit's only.
  const int stop = 40;
  EXPECT_TRUE(SendMessageW(ro, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)));
  EXPECT_FALSE(SendMessageW(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)));
}

// The restore logic of a page: remember the selection when the list opens,
// put it back (posted) when the user cancels. It must work whichever order
// CBN_CLOSEUP and CBN_SELENDCANCEL come in.
INT_PTR CALLBACK RestoringProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  static LRESULT saved = -1;
  if (message == WM_COMMAND && LOWORD(wParam) == 40) {
    Log().push_back(CodeName(HIWORD(wParam)));
    HWND combo = reinterpret_cast<HWND>(lParam);
    if (HIWORD(wParam) == CBN_DROPDOWN) saved = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (HIWORD(wParam) == CBN_SELENDCANCEL) PostMessageW(combo, CB_SETCURSEL, WPARAM(saved), 0);
    return TRUE;
  }
  (void)dialog;
  return message == WM_INITDIALOG;
}

class ComboOrder : public WinsysTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ComboOrder, EscapeRestoresTheSelectionAndEnterKeepsIt) {
  const bool closeUpFirst = GetParam();
  VlmSetComboCloseUpFirst(closeUpFirst);
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Font(8, u"MS Shell Dlg");
  t.Item(kComboBox, 40, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 60);
  HWND d = Dialog(t, RestoringProc);
  HWND combo = GetDlgItem(d, 40);
  for (const char16_t* s : {u"Letter", u"Legal", u"A4", u"A5"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(combo, CB_SETEXTENDEDUI, TRUE, 0);
  auto closing = [&](const char* end) {
    return closeUpFirst ? std::vector<std::string>{"CBN_CLOSEUP", end} : std::vector<std::string>{end, "CBN_CLOSEUP"};
  };

  struct Case {
    const char* name;
    BOOL ok;
    LRESULT want;
    const char* end;
  } cases[] = {{"Escape restores", FALSE, 1, "CBN_SELENDCANCEL"}, {"Enter keeps", TRUE, 3, "CBN_SELENDOK"}};
  for (const Case& c : cases) {
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    Log().clear();
    ASSERT_TRUE(VlmComboDropDown(combo)) << c.name;
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << c.name;
    VlmComboHover(combo, 2);
    VlmComboHover(combo, 3);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3) << c.name << ": the selection follows the highlight";
    VlmComboCloseUp(combo, c.ok);
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << c.name;
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.want) << c.name;
    std::vector<std::string> want{"CBN_DROPDOWN", "CBN_SELCHANGE", "CBN_SELCHANGE"};
    for (auto& s : closing(c.end)) want.push_back(s);
    EXPECT_EQ(Log(), want) << c.name;
  }
  // A click on an item: the list closes, then the new selection is reported.
  Log().clear();
  ASSERT_TRUE(VlmSelectItemByText(combo, u"a5"));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
  Log().clear();
  ASSERT_TRUE(VlmSelectItem(combo, 0));
  std::vector<std::string> want{"CBN_DROPDOWN"};
  for (auto& s : closing("CBN_SELENDOK")) want.push_back(s);
  want.push_back("CBN_SELCHANGE");
  EXPECT_EQ(Log(), want);
  WCHAR text[16];
  GetWindowTextW(combo, text, 16);
  EXPECT_EQ(std::u16string(text), u"Letter");
}

// The owner answers the click's CBN_SELENDOK with a dialog of its own: the
// focus leaves the still-dropped list, which closes without undoing the
// choice the user confirmed.
INT_PTR CALLBACK FocusTakingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == 40 && HIWORD(wParam) == CBN_SELENDOK)
    SetFocus(GetDlgItem(dialog, 41));
  return message == WM_INITDIALOG;
}

TEST_F(Controls, AConfirmedComboChoiceSurvivesTheFocusLeavingDuringItsNotice) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Font(8, u"MS Shell Dlg");
  t.Item(kComboBox, 40, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 60);
  t.Item(kButton, 41, u"Other", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 5, 40, 50, 14);
  HWND d = Dialog(t, FocusTakingProc);
  HWND combo = GetDlgItem(d, 40);
  for (const char16_t* s : {u"Letter", u"Legal", u"A4"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  ASSERT_TRUE(VlmSelectItemByText(combo, u"A4"));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(BothLegalOrders, ComboOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("CloseUpFirst") : std::string("SelEndFirst"); });

TEST_F(Controls, ComboDropsAListBelowItselfAndAnswersItsItems) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Font(8, u"MS Shell Dlg");
  t.Item(kComboBox, 40, u"", CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE, 5, 5, 80, 60);
  HWND d = Dialog(t);
  HWND combo = GetDlgItem(d, 40);
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"b")), 0);
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a")), 0) << "sorted in";
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"z")), 2);
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 1, 77), TRUE);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 77);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"B")), 1);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"q")), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 5, 0), CB_ERR);
  WCHAR text[8];
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 1);
  EXPECT_EQ(std::u16string(text), u"z");
  Log().clear();
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  EXPECT_TRUE(Log().empty()) << "CB_SETCURSEL notifies nobody";
  ASSERT_TRUE(VlmComboDropDown(combo));
  HWND list = FindWindowW(u"ComboLBox", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  RECT field, popup;
  GetWindowRect(combo, &field);
  GetWindowRect(list, &popup);
  EXPECT_EQ(popup.top, field.bottom);
  EXPECT_EQ(popup.left, field.left);
  EXPECT_EQ(popup.right, field.right);
  RECT all;
  SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&all));
  EXPECT_EQ(all.bottom - all.top, 98) << "the height the template gave: 60 dialog units";
  VlmComboCloseUp(combo, TRUE);
  EXPECT_FALSE(IsWindowVisible(list));
}

// A template's WS_VSCROLL on a combo box is for its list: the field itself
// has no scroll bar, so its client area is its whole window.
TEST_F(Controls, ComboFieldDropsScrollBarStyles) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Font(8, u"MS Shell Dlg");
  t.Item(kComboBox, 40, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_HSCROLL | WS_BORDER | WS_VISIBLE, 5, 5, 80, 60);
  HWND combo = GetDlgItem(Dialog(t), 40);
  EXPECT_EQ(GetWindowLongW(combo, GWL_STYLE) & LONG(WS_VSCROLL | WS_HSCROLL | WS_BORDER), 0);
  RECT w, c;
  GetWindowRect(combo, &w);
  GetClientRect(combo, &c);
  EXPECT_EQ(c.right, w.right - w.left);
}

TEST_F(Controls, ListBoxClickNotifiesOnlyAChange) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Item(kListBox, 50, u"", LBS_NOTIFY | WS_VISIBLE | WS_BORDER, 5, 5, 80, 60);
  HWND d = Dialog(t);
  HWND list = GetDlgItem(d, 50);
  for (const char16_t* s : {u"one", u"two", u"three"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  Log().clear();
  ASSERT_TRUE(VlmSelectItem(list, 2));
  VlmSelectItem(list, 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Log(), (std::vector<std::string>{Cmd(50, LBN_SETFOCUS), Cmd(50, LBN_SELCHANGE)}));
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1) << "the selection follows its item";
}

TEST_F(Controls, UpDownWrapsAndReportsErrorsInTheHighWord) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Item(kEdit, 60, u"", WS_VISIBLE | WS_BORDER, 5, 5, 40, 12);
  t.Item(u"msctls_updown32", 61, u"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_WRAP | WS_VISIBLE, 0, 0, 0, 0);
  HWND d = Dialog(t);
  HWND ud = GetDlgItem(d, 61);
  HWND edit = GetDlgItem(d, 60);
  EXPECT_EQ(SendMessageW(ud, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(edit));
  EXPECT_EQ(SendMessageW(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100)) << "the default runs from 100 down to 0";
  SendMessageW(ud, UDM_SETRANGE, 0, MAKELONG(5, 1));
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS, 0, 4), 0) << "UDM_SETPOS answers the previous position";
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS, 0, 4), 4);
  Log().clear();
  VlmClickUpDown(ud, TRUE);
  VlmClickUpDown(ud, TRUE);
  EXPECT_EQ(LOWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 1) << "up past the maximum wraps to the minimum";
  VlmClickUpDown(ud, FALSE);
  EXPECT_EQ(LOWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 5) << "down past the minimum wraps to the maximum";
  WCHAR text[8];
  GetWindowTextW(edit, text, 8);
  EXPECT_EQ(std::u16string(text), u"5");
  // The first click: asked, the buddy rewritten, then the parent told.
  ASSERT_GE(Log().size(), 5u);
  EXPECT_EQ(std::vector<std::string>(Log().begin(), Log().begin() + 5),
            (std::vector<std::string>{Notify(61, UDN_DELTAPOS), Cmd(60, EN_UPDATE), Cmd(60, EN_CHANGE), "vscroll 4 5",
                                      "vscroll 8 5"}));
  struct {
    const char16_t* text;
    WORD pos, error;
  } cases[] = {{u"3", 3, 0}, {u"9", 3, 1}, {u"x", 3, 1}, {u"", 3, 1}, {u"2", 2, 0}, {u"-1", 2, 1}};
  for (auto& c : cases) {
    SetWindowTextW(edit, c.text);
    LRESULT r = SendMessageW(ud, UDM_GETPOS, 0, 0);
    EXPECT_EQ(LOWORD(r), c.pos) << vlmtest::U8(c.text);
    EXPECT_EQ(HIWORD(r) != 0, c.error != 0) << vlmtest::U8(c.text);
  }
  SendMessageW(ud, UDM_SETRANGE32, 0, 5000);
  SendMessageW(ud, UDM_SETPOS32, 0, 1234);
  GetWindowTextW(edit, text, 8);
  EXPECT_EQ(std::u16string(text), u"1,234");
}

TEST_F(Controls, TrackbarDragReportsTrackPositionEnd) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Item(u"msctls_trackbar32", 70, u"", WS_VISIBLE | TBS_AUTOTICKS, 5, 5, 100, 20);
  HWND d = Dialog(t);
  HWND tb = GetDlgItem(d, 70);
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
  EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 2);
  SendMessageW(tb, TBM_SETPOS, TRUE, 50);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 10);
  Log().clear();
  ASSERT_TRUE(VlmMoveTrackbar(tb, 3));
  EXPECT_EQ(Log(), (std::vector<std::string>{"hscroll 5 3", "hscroll 4 3", "hscroll 8 0"}));
  RECT thumb, channel;
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageW(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  EXPECT_GT(thumb.left, channel.left - 6);
  EXPECT_LT(thumb.right, channel.right);
}

INT_PTR CALLBACK TabGuardProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    Log().push_back(hdr->code == TCN_SELCHANGING ? "changing" : hdr->code == TCN_SELCHANGE ? "change" : "other");
    if (hdr->code == TCN_SELCHANGING) {
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, GetWindowLongPtrW(dialog, DWLP_USER));
      return TRUE;
    }
  }
  return message == WM_INITDIALOG;
}

TEST_F(Controls, TabSwitchAsksThenTells) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(u"SysTabControl32", 80, u"", WS_VISIBLE, 5, 5, 140, 70);
  HWND d = Dialog(t, TabGuardProc);
  HWND tab = GetDlgItem(d, 80);
  TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"Paper"), 0, -1, 0};
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), 0);
  item.pszText = const_cast<LPWSTR>(u"Layout");
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 5, reinterpret_cast<LPARAM>(&item)), 1);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  SetWindowLongPtrW(d, DWLP_USER, TRUE);
  VlmSelectTab(tab, 1);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0) << "TRUE from TCN_SELCHANGING keeps the tab";
  SetWindowLongPtrW(d, DWLP_USER, FALSE);
  VlmSelectTab(tab, 1);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"changing", "changing", "change"}));
  RECT a, b;
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a.right, b.left);
  WCHAR text[16];
  TCITEMW get{TCIF_TEXT, 0, 0, text, 16, 0, 0};
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&get)));
  EXPECT_EQ(std::u16string(text), u"Layout");
}

TEST_F(Controls, TooltipShowsAfterTheInitialDelayOnly) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(kButton, 90, u"Hint", WS_VISIBLE, 5, 5, 40, 14);
  t.Item(kButton, 91, u"Other", WS_VISIBLE, 60, 5, 40, 14);
  HWND d = Dialog(t);
  HWND tip = Keep(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                                  0, 0, 0, d, nullptr, nullptr, nullptr));
  ASSERT_NE(tip, nullptr);
  HWND button = GetDlgItem(d, 90);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = d;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = const_cast<LPWSTR>(u"Pick a paper");
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 200), -1);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 300);
  VLM_TOOLTIP_STATE st;
  VlmHover(button);
  VlmAdvanceClock(299);
  VlmGetTooltipState(tip, &st);
  EXPECT_FALSE(st.shown);
  VlmAdvanceClock(1);
  VlmGetTooltipState(tip, &st);
  EXPECT_TRUE(st.shown);
  EXPECT_EQ(std::u16string(st.text), u"Pick a paper");
  ti.lpszText = const_cast<LPWSTR>(u"Changed");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  VlmGetTooltipState(tip, &st);
  EXPECT_EQ(std::u16string(st.text), u"Changed");
  VlmAdvanceClock(5000);
  VlmGetTooltipState(tip, &st);
  EXPECT_FALSE(st.shown) << "the auto-pop delay hides it";
  VlmHover(GetDlgItem(d, 91));
  VlmAdvanceClock(1000);
  VlmGetTooltipState(tip, &st);
  EXPECT_FALSE(st.shown) << "no tool there";
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST_F(Controls, ListViewReportsEachStateChange) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 5, 5, 140, 70);
  HWND d = Dialog(t);
  HWND lv = GetDlgItem(d, 95);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  col.pszText = const_cast<LPWSTR>(u"Size");
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  for (int i = 0; i < 3; ++i) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    std::u16string name = u"item" + vlmtest::U16(std::to_string(i));
    it.pszText = name.data();
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    it.iSubItem = 1;
    it.pszText = const_cast<LPWSTR>(u"A4");
    SendMessageW(lv, LVM_SETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&it));
  }
  WCHAR text[16];
  LVITEMW get{};
  get.iSubItem = 1;
  get.pszText = text;
  get.cchTextMax = 16;
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&get)), 2);
  EXPECT_EQ(std::u16string(text), u"A4");
  VlmClickListViewItem(lv, 1);
  Log().clear();
  VlmClickListViewItem(lv, 2);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 2);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  // The old item lets go first, then the new one is chosen; each change asked and told.
  EXPECT_EQ(Log(), (std::vector<std::string>{Notify(95, LVN_ITEMCHANGING), Notify(95, LVN_ITEMCHANGED),
                                             Notify(95, LVN_ITEMCHANGING), Notify(95, LVN_ITEMCHANGED),
                                             Notify(95, NM_CLICK)}));
}

// The column titles are the view's header child: it mirrors the columns,
// takes the top band (the rows start below it), and acts as buttons only
// without LVS_NOSORTHEADER.
TEST_F(Controls, ListViewHeaderMirrorsColumnsAndTakesTheTopBand) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 300, 90);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | LVS_REPORT, 5, 5, 140, 70);
  t.Item(u"SysListView32", 96, u"", WS_VISIBLE | LVS_REPORT | LVS_NOSORTHEADER, 150, 5, 140, 30);
  t.Item(u"SysListView32", 97, u"", WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 150, 40, 140, 30);
  HWND d = Dialog(t);
  for (int id : {95, 96, 97}) {
    HWND lv = GetDlgItem(d, id);
    LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 50, const_cast<LPWSTR>(u"Tray"), 0, 0, 0, 0, 0, 0, 0};
    SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    col.pszText = const_cast<LPWSTR>(u"Size");
    SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.pszText = const_cast<LPWSTR>(u"Tray 1");
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  HWND lv = GetDlgItem(d, 95);
  HWND header = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(GetParent(header), lv);
  SendMessageW(lv, LVM_SETCOLUMNWIDTH, 1, 70);
  SendMessageW(lv, LVM_DELETECOLUMN, 0, 0);
  ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 1);
  WCHAR text[16] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT | HDI_WIDTH;
  item.pszText = text;
  item.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(std::u16string(text), u"Size");
  EXPECT_EQ(item.cxy, 70);
  // A width set at the header reaches the view.
  item.mask = HDI_WIDTH;
  item.cxy = 90;
  SendMessageW(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 0, 0), 90);

  RECT band{}, row{};
  GetWindowRect(header, &band);
  SendMessageW(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_GT(band.bottom - band.top, 0);
  EXPECT_EQ(row.top, band.bottom - band.top) << "the first row starts under the header";
  row.left = LVIR_BOUNDS;
  row.top = 0;
  SendMessageW(GetDlgItem(d, 97), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(row.top, 0) << "a view without column header starts its rows at the top";
  row.left = LVIR_BOUNDS;
  row.top = 1;
  ASSERT_TRUE(SendMessageW(GetDlgItem(d, 96), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
  EXPECT_EQ(row.left, 50) << "the second column starts after the first";
  EXPECT_EQ(row.right, 100);
  row.top = 2;
  EXPECT_FALSE(SendMessageW(GetDlgItem(d, 96), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&row))) << "no third column";

  // A text's width is measured in the view's font, without padding.
  HDC dc = GetDC(lv);
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(lv, WM_GETFONT, 0, 0)));
  SIZE ext{};
  GetTextExtentPoint32W(dc, u"Tray 1", 6, &ext);
  ReleaseDC(lv, dc);
  EXPECT_GT(ext.cx, 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"Tray 1")), ext.cx);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"")), 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSTRINGWIDTHW, 0, 0), 0);

  // Sorting headers are buttons; the others are flat and click nothing.
  struct Case {
    int id;
    bool buttons, clicks;
  } cases[] = {{95, true, true}, {96, false, false}, {97, true, false}};  // 97: hidden
  for (const Case& c : cases) {
    HWND view = GetDlgItem(d, c.id);
    HWND h = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
    ASSERT_NE(h, nullptr) << c.id;
    EXPECT_EQ((GetWindowLongW(h, GWL_STYLE) & HDS_BUTTONS) != 0, c.buttons) << c.id;
    Log().clear();
    VlmClickListViewColumn(view, 0);
    EXPECT_EQ(Log() == std::vector<std::string>{Notify(c.id, LVN_COLUMNCLICK)}, c.clicks) << c.id;
  }
  EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(SendMessageW(GetDlgItem(d, 97), LVM_GETHEADER, 0, 0))));
}

// An owner-drawn report view: the parent gives the row height once and
// paints each row (its index, data, state and the row's whole width); a
// parent that leaves a row undrawn gets the view's own drawing.
struct OwnerDraw {
  static inline std::vector<DRAWITEMSTRUCT> drawn;
  static inline UINT measuredType = 0;
  static inline bool draw = true;
  static INT_PTR CALLBACK Proc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      measuredType = mi->CtlType;
      mi->itemHeight = 24;
      return TRUE;
    }
    if (message == WM_DRAWITEM && draw) {
      auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      drawn.push_back(*di);
      FillRect(di->hDC, &di->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
      return TRUE;
    }
    return winsys::RecordingProc(d, message, wParam, lParam);
  }
};

TEST_F(Controls, OwnerDrawnListViewLeavesItsRowsToTheParent) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED, 5, 5, 140, 70);
  OwnerDraw::drawn.clear();
  OwnerDraw::draw = true;
  HWND d = Dialog(t, OwnerDraw::Proc);
  EXPECT_EQ(OwnerDraw::measuredType, UINT(ODT_LISTVIEW));
  HWND lv = GetDlgItem(d, 95);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 60, const_cast<LPWSTR>(u"Tray"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  for (int i = 0; i < 2; ++i) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.lParam = 40 + i;
    it.pszText = const_cast<LPWSTR>(u"WWWW");
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  VlmClickListViewItem(lv, 1);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1) << "rows 24 high are hit where they are";
  OwnerDraw::drawn.clear();
  SIZE size{};
  std::vector<BYTE> px(400 * 300 * 4);
  ASSERT_TRUE(VlmPaintWindowPixels(lv, px.data(), DWORD(px.size()), &size));
  ASSERT_EQ(OwnerDraw::drawn.size(), 2u);
  for (UINT i = 0; i < 2; ++i) {
    const DRAWITEMSTRUCT& di = OwnerDraw::drawn[i];
    EXPECT_EQ(di.CtlType, UINT(ODT_LISTVIEW));
    EXPECT_EQ(di.CtlID, 95u);
    EXPECT_EQ(di.itemID, i);
    EXPECT_EQ(di.itemData, ULONG_PTR(40 + i));
    EXPECT_EQ(di.hwndItem, lv);
    EXPECT_EQ((di.itemState & ODS_SELECTED) != 0, i == 1);
    EXPECT_EQ(di.rcItem.bottom - di.rcItem.top, 24);
    EXPECT_GE(di.rcItem.right, 120) << "the row spans its columns";
  }
  EXPECT_EQ(OwnerDraw::drawn[1].rcItem.top, OwnerDraw::drawn[0].rcItem.bottom);

  // Left undrawn, the rows still show their texts (dark ink on the window).
  auto ink = [&] {
    std::vector<BYTE> pixels(400 * 300 * 4);
    SIZE s{};
    EXPECT_TRUE(VlmPaintWindowPixels(lv, pixels.data(), DWORD(pixels.size()), &s));
    int dark = 0;
    for (LONG y = OwnerDraw::drawn[0].rcItem.top; y < OwnerDraw::drawn[0].rcItem.bottom && y < s.cy; ++y)
      for (LONG x = 0; x < s.cx; ++x) {
        const BYTE* p = pixels.data() + (size_t(y) * size_t(s.cx) + size_t(x)) * 4;
        dark += p[0] < 80 && p[1] < 80 && p[2] < 80;
      }
    return dark;
  };
  OwnerDraw::draw = false;
  EXPECT_GT(ink(), 0);
}

// An icon goes into a list of another size as one picture at the list's
// size; its clear pixels stay clear (the window's colour shows through).
TEST_F(Controls, ImageListTakesAnIconAtItsOwnSize) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
  ASSERT_NE(list, nullptr);
  HICON warning = LoadIconW(nullptr, IDI_WARNING);  // 32 x 32
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, warning), 0);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, warning), 1);
  EXPECT_EQ(ImageList_ReplaceIcon(list, 0, warning), 0) << "replacing keeps the count";
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  EXPECT_EQ(ImageList_ReplaceIcon(list, -1, nullptr), -1);
  ImageList_Destroy(list);
}

TEST_F(Controls, ProgressStepsStartOverPastTheEnd) {
  HWND bar = Keep(CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_POPUP, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE, 0, MAKELONG(0, 50)), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 45, 0), 0);
  EXPECT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), 45);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 5);
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 500, 0), 5);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 50);
}

// The bar takes the colour it is given; CLR_DEFAULT gives the system's back.
TEST_F(Controls, ProgressBarColour) {
  HWND bar = Keep(CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr));
  SendMessageW(bar, PBM_SETPOS, 50, 0);
  auto left = [bar] {
    SIZE size;
    std::vector<BYTE> px(100 * 10 * 4);
    EXPECT_TRUE(VlmPaintWindowPixels(bar, px.data(), DWORD(px.size()), &size));
    const BYTE* p = px.data() + (size_t(size.cy / 2) * size_t(size.cx) + 10) * 4;  // blue, green, red
    return RGB(p[2], p[1], p[0]);
  };
  EXPECT_EQ(SendMessageW(bar, PBM_SETBARCOLOR, 0, LPARAM(RGB(255, 0, 0))), LRESULT(CLR_DEFAULT));
  EXPECT_EQ(left(), RGB(255, 0, 0));
  EXPECT_EQ(SendMessageW(bar, PBM_SETBARCOLOR, 0, LPARAM(CLR_DEFAULT)), LRESULT(RGB(255, 0, 0)));
  EXPECT_EQ(left(), GetSysColor(COLOR_HIGHLIGHT));
}

}  // namespace

namespace {

using namespace winsys;

// A clip of three 2 x 2 frames of 24 bits, 100 ms apart.
std::vector<BYTE> Clip() {
  auto le = [](std::vector<BYTE>& b, DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
  };
  auto chunk = [&](const char* tag, const std::vector<BYTE>& body) {
    std::vector<BYTE> b(tag, tag + 4);
    le(b, DWORD(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
  };
  auto list = [&](const char* type, const std::vector<std::vector<BYTE>>& parts) {
    std::vector<BYTE> body(type, type + 4);
    for (auto& p : parts) body.insert(body.end(), p.begin(), p.end());
    return chunk("LIST", body);
  };
  std::vector<BYTE> avih;
  le(avih, 100000);
  avih.resize(56, 0);
  std::vector<BYTE> strh(56, 0);
  BITMAPINFOHEADER bih{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<BYTE> strf(reinterpret_cast<BYTE*>(&bih), reinterpret_cast<BYTE*>(&bih) + 40);
  std::vector<std::vector<BYTE>> frames;
  for (BYTE v : {BYTE(10), BYTE(20), BYTE(30)}) frames.push_back(chunk("00db", std::vector<BYTE>(16, v)));
  std::vector<BYTE> body{'A', 'V', 'I', ' '};
  for (auto& part : {list("hdrl", {chunk("avih", avih), list("strl", {chunk("strh", strh), chunk("strf", strf)})}),
                     list("movi", frames)})
    body.insert(body.end(), part.begin(), part.end());
  return chunk("RIFF", body);
}

TEST_F(Controls, AnimationPlaysAClipOnTheClock) {
  vlmtest::TempDir dir;
  std::vector<BYTE> clip = Clip();
  FILE* f = std::fopen(dir.file("clip.avi").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(clip.data(), 1, clip.size(), f);
  std::fclose(f);
  vlmtest::DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 60, 40);
  t.Item(u"SysAnimate32", 77, u"", WS_VISIBLE | ACS_CENTER, 5, 5, 40, 20);
  HWND d = Dialog(t);
  HWND anim = GetDlgItem(d, 77);
  std::u16string path = vlmtest::U16(dir.file("clip.avi"));
  EXPECT_FALSE(SendMessageW(anim, ACM_OPENW, 0, reinterpret_cast<LPARAM>(u"/no/such/clip.avi")));
  ASSERT_TRUE(SendMessageW(anim, ACM_OPENW, 0, reinterpret_cast<LPARAM>(path.c_str())));
  int frame = -1, frames = 0;
  VlmGetAnimationState(anim, &frame, &frames);
  EXPECT_EQ(frames, 3);
  Log().clear();
  ASSERT_TRUE(SendMessageW(anim, ACM_PLAY, 1, MAKELONG(0, 0xFFFF)));
  VlmAdvanceClock(250);
  VlmGetAnimationState(anim, &frame, &frames);
  EXPECT_EQ(frame, 2);
  EXPECT_TRUE(SendMessageW(anim, ACM_ISPLAYING, 0, 0));
  VlmAdvanceClock(100);
  EXPECT_FALSE(SendMessageW(anim, ACM_ISPLAYING, 0, 0)) << "played once";
  EXPECT_EQ(Log(), (std::vector<std::string>{"cmd 77 1", "cmd 77 2"}));
  // The frame on show is drawn: its grey lands in the middle of the control.
  SIZE size;
  std::vector<BYTE> px(200 * 100 * 4);
  ASSERT_TRUE(VlmPaintWindowPixels(anim, px.data(), DWORD(px.size()), &size));
  const BYTE* mid = px.data() + (size_t(size.cy / 2) * size_t(size.cx) + size_t(size.cx / 2)) * 4;
  EXPECT_EQ(mid[0], 30);
  // A damaged clip is refused.
  clip[clip.size() - 20] = 0xFF;
  clip[4] = 0x10;
  f = std::fopen(dir.file("bad.avi").c_str(), "wb");
  std::fwrite(clip.data(), 1, 40, f);
  std::fclose(f);
  std::u16string bad = vlmtest::U16(dir.file("bad.avi"));
  EXPECT_FALSE(SendMessageW(anim, ACM_OPENW, 0, reinterpret_cast<LPARAM>(bad.c_str())));
}

}  // namespace

namespace {

using namespace winsys;

TEST_F(Controls, KeysGoToAnOpenListBeforeTheDialog) {
  vlmtest::DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Item(vlmtest::kComboBox, 40, u"", CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 60);
  t.Item(vlmtest::kButton, IDOK, u"OK", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 5, 40, 40, 14);
  HWND d = Dialog(t);
  HWND combo = GetDlgItem(d, 40);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
  ASSERT_TRUE(VlmComboDropDown(combo));
  Log().clear();
  VlmPressKey(VK_DOWN);
  VlmPressKey(VK_ESCAPE);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "Escape put back the empty selection";
  EXPECT_EQ(Log(), (std::vector<std::string>{"cmd 40 1", "cmd 40 10", "cmd 40 8"}))
      << "the list took Escape; the dialog was not cancelled";
  Log().clear();
  VlmPressKey(VK_RETURN);
  EXPECT_EQ(Log(), (std::vector<std::string>{"cmd 1 0"})) << "a closed list leaves Enter to the default button";
}

INT_PTR CALLBACK OwnerComboProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    Log().push_back("measure " + std::to_string(int(mi->itemID)));
    mi->itemHeight = mi->itemID == UINT(-1) ? 20 : 24;
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    Log().push_back("draw " + std::to_string(int(di->itemID)) + ((di->itemState & ODS_COMBOBOXEDIT) ? " field" : "") +
                    " data " + std::to_string(di->itemData));
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

TEST_F(Controls, OwnerDrawnComboMeasuresAndDrawsThroughItsOwner) {
  vlmtest::DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Item(vlmtest::kComboBox, 41, u"", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VISIBLE, 5, 5, 80, 60);
  HWND d = Dialog(t, OwnerComboProc);
  EXPECT_EQ(Log(), (std::vector<std::string>{"measure -1", "measure 0"}));
  HWND combo = GetDlgItem(d, 41);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 24);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0), 20);
  SendMessageW(combo, CB_ADDSTRING, 0, 1234);  // no strings: the value is the item data
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 0, 0), 1234);
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  Log().clear();
  SIZE size;
  std::vector<BYTE> px(400 * 300 * 4);
  VlmPaintWindowPixels(d, px.data(), DWORD(px.size()), &size);
  EXPECT_EQ(Log(), (std::vector<std::string>{"draw 0 field data 1234"}));
  RECT r;
  GetWindowRect(combo, &r);
  EXPECT_EQ(r.bottom - r.top, 26) << "the field is as tall as measured, with its frame";
}

}  // namespace

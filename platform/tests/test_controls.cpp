// The controls answer a user's actions with Windows' notifications, in
// Windows' order, on small fixture dialogs.
#include <algorithm>

#include "winsys_fixture.h"

#include <algorithm>
#include <iterator>

namespace {

using namespace winsys;
using vlmtest::DlgTemplate;
using vlmtest::kButton;
using vlmtest::kComboBox;
using vlmtest::kEdit;
using vlmtest::kListBox;
using Controls = WinsysTest;

// Builds the text a logged WM_COMMAND is compared with: the control's id, then the notification
// code as a number. Cmd(10, BN_CLICKED) gives "cmd 10 0", since BN_CLICKED is 0. Later tests write
// the same form out by hand, as in "cmd 77 1".
std::string Cmd(int id, int code) { return "cmd " + std::to_string(id) + " " + std::to_string(code); }
// Common-control notification codes are small negative numbers held in a UINT, so the cast to int
// is what makes the text readable: NM_CLICK comes out as -2, and Notify(95, NM_CLICK) as "notify
// 95 -2". Without it the text would hold a number near four thousand million and match no signed
// log entry.
std::string Notify(int id, UINT code) { return "notify " + std::to_string(id) + " " + std::to_string(int(code)); }

TEST_F(Controls, CheckBoxClickTogglesBeforeBnClicked) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 100, 60);
  t.Item(kButton, 10, u"Check", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 5, 5, 60, 10);
  t.Item(kButton, 11, u"Manual", BS_CHECKBOX | WS_VISIBLE, 5, 20, 60, 10);
  // Without WS_VISIBLE this box exists and GetDlgItem finds it, but it cannot be clicked, which is
  // the case checked further down.
  t.Item(kButton, 12, u"Off", BS_AUTOCHECKBOX, 5, 35, 60, 10);
  HWND d = Dialog(t);
  HWND check = GetDlgItem(d, 10);
  // The comparisons below are of the whole log, so whatever was logged while the dialog came up
  // has to go before the first click.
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
  // The log has not been cleared since the first click: two clicks on 10 and one on 11 make three
  // entries. The plain check box therefore notifies its parent like the automatic one, although
  // its state does not move.
  EXPECT_EQ(Log().size(), 3u);
  EXPECT_FALSE(VlmClick(GetDlgItem(d, 12))) << "a hidden check box cannot be clicked";
  // Two clicks have left this box unchecked, so VlmCheck has a real change to make here.
  EXPECT_TRUE(VlmCheck(check, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(d, 10), UINT(BST_CHECKED));
}

TEST_F(Controls, AutoRadioButtonsClearTheirGroup) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 100, 80);
  // WS_GROUP starts a group that runs up to the next control with WS_GROUP. Buttons 20, 21 and 22
  // thus form one group and 23 opens a second. Inserting a control or moving the style changes
  // which buttons clear each other.
  t.Item(kButton, 20, u"A", BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 5, 5, 60, 10);
  t.Item(kButton, 21, u"B", BS_AUTORADIOBUTTON | WS_VISIBLE, 5, 15, 60, 10);
  t.Item(kButton, 22, u"C", BS_AUTORADIOBUTTON | WS_VISIBLE, 5, 25, 60, 10);
  t.Item(kButton, 23, u"Other group", BS_AUTORADIOBUTTON | WS_GROUP | WS_VISIBLE, 5, 40, 60, 10);
  HWND d = Dialog(t);
  // Button 23 is checked before the clicks so that there is a choice in the second group to lose.
  // Were it left unchecked, a click that cleared radio buttons across groups would go unnoticed.
  CheckDlgButton(d, 23, BST_CHECKED);
  // Button 20 is clicked first so that it has a check to give up when 22 is clicked. With the
  // second click alone, the check that 20 is unchecked would hold without any clearing.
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
  // EM_LIMITTEXT binds what the user types and not what the program sets. The test relies on both
  // halves: "abcdef" is cut to "abcd", while the later SetWindowTextW goes past four characters.
  SendMessageW(edit, EM_LIMITTEXT, 4, 0);
  Log().clear();
  ASSERT_TRUE(VlmTypeText(edit, u"abcdef"));
  WCHAR text[16];
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"abcd");
  std::vector<std::string> want;
  // The characters a to d are taken one by one, each with EN_UPDATE followed by EN_CHANGE. The
  // characters e and f are refused one by one, each with a single EN_MAXTEXT. That makes 4 * 2 + 2
  // = 10 entries.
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
  // The text set has 16 characters, and a buffer of 16 holds 15 of them and the terminator. The
  // missing last "r" is therefore the reading's cut and not the control's limit, which would have
  // left four characters.
  GetWindowTextW(edit, text, 16);
  EXPECT_EQ(std::u16string(text), u"longer than fou");
  EXPECT_EQ(Log(), (std::vector<std::string>{Cmd(30, EN_UPDATE), Cmd(30, EN_CHANGE)}));
  // Positions count from 0 and the end is exclusive, so 2 to 5 selects "nge" of "longer".
  // EM_GETSEL hands the same pair back through the two DWORD pointers.
  SendMessageW(edit, EM_SETSEL, 2, 5);
  DWORD s = 0, e = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(s, 2u);
  EXPECT_EQ(e, 5u);
  HWND ro = GetDlgItem(d, 31);
  // The read-only style refuses the user's input but not the program's, so SetWindowTextW still
  // works here and gives the typed "x" a text it could have changed.
  SetWindowTextW(ro, u"fixed");
  VlmTypeText(ro, u"x");
  GetWindowTextW(ro, text, 16);
  EXPECT_EQ(std::u16string(text), u"fixed") << "a read-only edit refuses typing";
  // Tab stops are a multi-line edit's only.
  const int stop = 40;
  // The count in wParam is 1, so the control reads one int from the address, and a single variable
  // can stand for the array. The same call on the single-line edit is answered with FALSE.
  EXPECT_TRUE(SendMessageW(ro, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)));
  EXPECT_FALSE(SendMessageW(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)));
}

// The restore logic of a page: remember the selection when the list opens,
// put it back (posted) when the user cancels. It must work whichever order
// CBN_CLOSEUP and CBN_SELENDCANCEL come in.
INT_PTR CALLBACK RestoringProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Static because the drop-down notice and the cancel notice come in separate calls of this
  // procedure. -1 is also what CB_GETCURSEL answers when nothing is selected, and CB_SETCURSEL
  // with -1 clears the selection, so an empty choice is restored like another. The next
  // CBN_DROPDOWN overwrites the value.
  static LRESULT saved = -1;
  if (message == WM_COMMAND && LOWORD(wParam) == 40) {
    Log().push_back(CodeName(HIWORD(wParam)));
    HWND combo = reinterpret_cast<HWND>(lParam);
    if (HIWORD(wParam) == CBN_DROPDOWN) saved = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // Posting leaves the change to the message queue instead of making it inside the notice, while
    // the control is still in the middle of closing. That is why the result does not depend on
    // whether CBN_CLOSEUP has already been sent.
    if (HIWORD(wParam) == CBN_SELENDCANCEL) PostMessageW(combo, CB_SETCURSEL, WPARAM(saved), 0);
    return TRUE;
  }
  (void)dialog;
  // TRUE for WM_INITDIALOG lets the dialog manager set the default focus; messages not handled
  // here are answered FALSE and go on to the default handling.
  return message == WM_INITDIALOG;
}

// Runs its tests once for each order in which a closing combo box may send its notices. The bool
// is true when CBN_CLOSEUP comes before CBN_SELENDOK or CBN_SELENDCANCEL. The test sets the
// control to that order and derives its expected log from the same value, so both sides turn
// together.
class ComboOrder : public WinsysTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ComboOrder, EscapeRestoresTheSelectionAndEnterKeepsIt) {
  const bool closeUpFirst = GetParam();
  VlmSetComboCloseUpFirst(closeUpFirst);
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Font(8, u"MS Shell Dlg");
  t.Item(kComboBox, 40, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 60);
  HWND d = Dialog(t, RestoringProc);
  HWND combo = GetDlgItem(d, 40);
  // The box has no CBS_SORT, so the strings keep the order they are added in: Letter is 0, Legal
  // 1, A4 2 and A5 3. The indexes used below depend on that.
  for (const char16_t* s : {u"Letter", u"Legal", u"A4", u"A5"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(combo, CB_SETEXTENDEDUI, TRUE, 0);
  // Binds the order under test, so that the steps below name just the notice that ends the choice
  // and get the closing notices in the order this run expects.
  auto closing = [&](const char* end) { return ClosingNotices(closeUpFirst, end); };

  // `ok` is what the close is told: FALSE as for Escape, TRUE as for Enter. `end` is the matching
  // notice. Both cases start at item 1 and highlight item 3, so `want` tells them apart: 1 is the
  // selection put back, 3 the highlighted one kept.
  struct Case {
    const char* name;
    BOOL ok;
    LRESULT want;
    const char* end;
  } cases[] = {{"Escape restores", FALSE, 1, "CBN_SELENDCANCEL"}, {"Enter keeps", TRUE, 3, "CBN_SELENDOK"}};
  for (const Case& c : cases) {
    // Each case starts again from item 1. This comes before the log is cleared, and before the
    // list opens, because RestoringProc saves the selection at CBN_DROPDOWN.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    Log().clear();
    ASSERT_TRUE(VlmComboDropDown(combo)) << c.name;
    EXPECT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << c.name;
    // Each hover moves the selection by itself, from 1 to 2 and then to 3, so the expected log
    // holds two CBN_SELCHANGE entries before the closing notices.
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
  // The match ignores case: "a5" finds the item "A5" at index 3. This call also leaves the
  // selection at 3, so that choosing item 0 next is a change that has to be reported.
  ASSERT_TRUE(VlmSelectItemByText(combo, u"a5"));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
  Log().clear();
  ASSERT_TRUE(VlmSelectItem(combo, 0));
  std::vector<std::string> want{"CBN_DROPDOWN"};
  for (auto& s : closing("CBN_SELENDOK")) want.push_back(s);
  // On a click the selection notice comes after the closing notices. On the hover path above it
  // came while the list was still open, so the two expected logs cannot share one builder.
  want.push_back("CBN_SELCHANGE");
  EXPECT_EQ(Log(), want);
  WCHAR text[16];
  // A drop-down list has no edit field of its own to type in, so its window text is the text of
  // the selected item, here item 0.
  GetWindowTextW(combo, text, 16);
  EXPECT_EQ(std::u16string(text), u"Letter");
}

// The owner answers the click's CBN_SELENDOK with a dialog of its own: the
// focus leaves the still-dropped list, which closes without undoing the
// choice the user confirmed.
INT_PTR CALLBACK FocusTakingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // SetFocus takes effect at once, so the combo box meets the loss of focus while it is still
  // inside the call that sent CBN_SELENDOK. Posting the focus change instead would let the list
  // finish closing first, and the case would no longer be exercised.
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
  // Item 0 is the starting choice and A4 is item 2. If the loss of focus were taken as a cancel,
  // the selection would go back to 0, so the final index tells the two outcomes apart.
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  ASSERT_TRUE(VlmSelectItemByText(combo, u"A4"));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
}

// Each value gets a readable test name: false runs as SelEndFirst and true as CloseUpFirst. The
// generator must give different names for different values, because GoogleTest does not accept
// duplicates within a suite.
INSTANTIATE_TEST_SUITE_P(BothLegalOrders, ComboOrder, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("CloseUpFirst") : std::string("SelEndFirst"); });

TEST_F(Controls, ComboDropsAListBelowItselfAndAnswersItsItems) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Font(8, u"MS Shell Dlg");
  t.Item(kComboBox, 40, u"", CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE, 5, 5, 80, 60);
  HWND d = Dialog(t);
  HWND combo = GetDlgItem(d, 40);
  // CB_ADDSTRING answers the index where the string landed. "b" goes in at 0, then "a" sorts
  // before it, also at 0, and pushes "b" to 1.
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"b")), 0);
  EXPECT_EQ(SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a")), 0) << "sorted in";
  // CB_INSERTSTRING does not sort, even in a box with CBS_SORT, and -1 means the end. The list is
  // now a, b, z, and the indexes in the checks that follow are read from that order.
  EXPECT_EQ(SendMessageW(combo, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"z")), 2);
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMDATA, 1, 77), TRUE);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 77);
  // A start of -1 searches from the first item, and the search for the whole string ignores case,
  // so "B" finds "b" at 1. A string that is not there answers CB_ERR.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"B")), 1);
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"q")), CB_ERR);
  // Index 9 is past the last item, 2. The message fails with CB_ERR and leaves nothing selected,
  // as the next line confirms.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 5, 0), CB_ERR);
  WCHAR text[8];
  // The answer is the number of characters copied without the terminator, so the one-letter "z"
  // gives 1. The buffer still needs room for the terminator.
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text)), 1);
  EXPECT_EQ(std::u16string(text), u"z");
  Log().clear();
  SendMessageW(combo, CB_SETCURSEL, 2, 0);
  EXPECT_TRUE(Log().empty()) << "CB_SETCURSEL notifies nobody";
  ASSERT_TRUE(VlmComboDropDown(combo));
  // The dropped list is a top-level window and not a child of the dialog, so it is looked up by
  // its class name instead of through GetDlgItem. Its rectangle and the field's are both in screen
  // coordinates and can be compared directly.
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
  // The rectangle spans the field and the dropped list together. A vertical dialog unit is an
  // eighth of the font's height, so with a font 13 pixels high, 60 units come to 60 * 13 / 8 =
  // 97.5, rounded to 98.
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
  // The scroll bar and border styles are in the template but must be gone from the finished
  // window. The mask picks out just those bits, so the other styles of the box do not matter here.
  EXPECT_EQ(GetWindowLongW(combo, GWL_STYLE) & LONG(WS_VSCROLL | WS_HSCROLL | WS_BORDER), 0);
  RECT w, c;
  GetWindowRect(combo, &w);
  GetClientRect(combo, &c);
  // A client rectangle starts at 0, so its right edge is its width. A vertical scroll bar or a
  // border would take pixels off it and leave it narrower than the window.
  EXPECT_EQ(c.right, w.right - w.left);
}

TEST_F(Controls, ListBoxClickNotifiesOnlyAChange) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Item(kListBox, 50, u"", LBS_NOTIFY | WS_VISIBLE | WS_BORDER, 5, 5, 80, 60);
  HWND d = Dialog(t);
  HWND list = GetDlgItem(d, 50);
  for (const char16_t* s : {u"one", u"two", u"three"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  Log().clear();
  // The first choice gives the list the focus and changes the selection, hence LBN_SETFOCUS and
  // then LBN_SELCHANGE. The second finds both already in place and adds nothing. LBS_NOTIFY in the
  // template is what makes the list box send these notices at all.
  ASSERT_TRUE(VlmSelectItem(list, 2));
  VlmSelectItem(list, 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Log(), (std::vector<std::string>{Cmd(50, LBN_SETFOCUS), Cmd(50, LBN_SELCHANGE)}));
  // LB_DELETESTRING answers the number of items left, 2. With "one" gone, the selected "three"
  // moves from index 2 to 1, and the selection index moves with it.
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1) << "the selection follows its item";
}

TEST_F(Controls, UpDownWrapsAndReportsErrorsInTheHighWord) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 120, 80);
  t.Item(kEdit, 60, u"", WS_VISIBLE | WS_BORDER, 5, 5, 40, 12);
  // UDS_AUTOBUDDY takes the control before this one in the dialog as the buddy, so the edit has to
  // stay directly ahead of it in the template. UDS_SETBUDDYINT then writes the position into that
  // edit as text and reads it back from there.
  t.Item(u"msctls_updown32", 61, u"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_WRAP | WS_VISIBLE, 0, 0, 0, 0);
  HWND d = Dialog(t);
  HWND ud = GetDlgItem(d, 61);
  HWND edit = GetDlgItem(d, 60);
  EXPECT_EQ(SendMessageW(ud, UDM_GETBUDDY, 0, 0), reinterpret_cast<LRESULT>(edit));
  // The low word is the upper bound and the high word the lower one, so MAKELONG(0, 100) means an
  // upper bound of 0 and a lower bound of 100. Likewise MAKELONG(5, 1) on the next line sets the
  // range 1 to 5.
  EXPECT_EQ(SendMessageW(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100)) << "the default runs from 100 down to 0";
  SendMessageW(ud, UDM_SETRANGE, 0, MAKELONG(5, 1));
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS, 0, 4), 0) << "UDM_SETPOS answers the previous position";
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS, 0, 4), 4);
  Log().clear();
  // Starting from 4 in the range 1 to 5, the first click goes to 5 and the second wraps to 1. The
  // click down that follows wraps from 1 back to 5, which is also the text found in the buddy.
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
  // Later clicks add entries of their own, so just the first five are compared. The scroll entries
  // are code and position: 4 is SB_THUMBPOSITION with the new position 5, and 8 is SB_ENDSCROLL.
  EXPECT_EQ(std::vector<std::string>(Log().begin(), Log().begin() + 5),
            (std::vector<std::string>{Notify(61, UDN_DELTAPOS), Cmd(60, EN_UPDATE), Cmd(60, EN_CHANGE), "vscroll 4 5",
                                      "vscroll 8 5"}));
  // UDM_GETPOS reads the buddy's text, which is why setting the edit is enough to change the
  // answer. A text that is out of the range 1 to 5, not a number or empty raises the error word
  // and leaves the last good position standing. The rows depend on each other: "9" answers 3
  // because "3" came before it, and "-1" answers 2 because of "2".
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
  // The 32-bit form takes the lower bound in wParam and the upper in lParam, the reverse of the
  // packed words above. Without UDS_NOTHOUSANDS the buddy's text gets a separator between the
  // thousands, so 1234 shows as "1,234".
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
  // No page size has been set, so the control derives it as a fifth of the range: 10 / 5 = 2.
  EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 2);
  // 50 is beyond the range 0 to 10, so the position stops at the upper end, 10. The drag below
  // therefore starts from 10 and has a real way to go to 3.
  SendMessageW(tb, TBM_SETPOS, TRUE, 50);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 10);
  Log().clear();
  ASSERT_TRUE(VlmMoveTrackbar(tb, 3));
  // The entries are code and position: 5 is TB_THUMBTRACK while the thumb moves, 4 is
  // TB_THUMBPOSITION when it is let go, and 8 is TB_ENDTRACK. The first two carry the position 3;
  // the last carries 0, so a parent has to ask the control for it.
  EXPECT_EQ(Log(), (std::vector<std::string>{"hscroll 5 3", "hscroll 4 3", "hscroll 8 0"}));
  RECT thumb, channel;
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  SendMessageW(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  EXPECT_GT(thumb.left, channel.left - 6);
  EXPECT_LT(thumb.right, channel.right);
}

// Plays a parent that may veto a tab switch. The test puts the answer to TCN_SELCHANGING into the
// dialog's DWLP_USER beforehand: TRUE refuses the switch and FALSE lets it through. Notifications
// are logged under short names, which gives the test the order of asking and telling.
INT_PTR CALLBACK TabGuardProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    Log().push_back(hdr->code == TCN_SELCHANGING ? "changing" : hdr->code == TCN_SELCHANGE ? "change" : "other");
    if (hdr->code == TCN_SELCHANGING) {
      // A dialog procedure's own return value says just that the message was handled. The answer
      // the tab control sees is the one stored in DWLP_MSGRESULT, and it counts because TRUE is
      // returned right after.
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
  // Position 5 is past the end of a control with one tab, so the new tab is appended and the
  // answer is its real index, 1. The first tab inserted became the current one by itself, as the
  // next check shows.
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 5, reinterpret_cast<LPARAM>(&item)), 1);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  SetWindowLongPtrW(d, DWLP_USER, TRUE);
  VlmSelectTab(tab, 1);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0) << "TRUE from TCN_SELCHANGING keeps the tab";
  SetWindowLongPtrW(d, DWLP_USER, FALSE);
  VlmSelectTab(tab, 1);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  // The refused switch leaves one "changing"; the accepted one leaves "changing" and then
  // "change". The log is not cleared in this test, so this also shows that inserting the tabs and
  // asking for the current one sent no notification.
  EXPECT_EQ(Log(), (std::vector<std::string>{"changing", "changing", "change"}));
  RECT a, b;
  SendMessageW(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageW(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a.right, b.left);
  WCHAR text[16];
  // For reading, pszText points to the caller's buffer and cchTextMax gives its size in
  // characters, terminator included. For inserting, the same member pointed to the source text.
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
  // TTF_IDISHWND says that uId is a window handle and not a number, so the tool is the whole
  // button. TTF_SUBCLASS lets the tooltip watch that window's mouse messages itself, so the dialog
  // need not relay them.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = d;
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = const_cast<LPWSTR>(u"Pick a paper");
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  // The answer is the previous maximum width, and -1 means that none was set.
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 200), -1);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 300);
  VLM_TOOLTIP_STATE st;
  VlmHover(button);
  // The clock is the test's own, so the boundary can be checked to the millisecond: after 299 ms
  // of the 300 ms delay nothing shows, and one more millisecond brings the tip up.
  VlmAdvanceClock(299);
  VlmGetTooltipState(tip, &st);
  EXPECT_FALSE(st.shown);
  VlmAdvanceClock(1);
  VlmGetTooltipState(tip, &st);
  EXPECT_TRUE(st.shown);
  EXPECT_EQ(std::u16string(st.text), u"Pick a paper");
  // The tooltip finds the tool by hwnd and uId, so the same structure is used again with just the
  // text replaced. The tip is on show at this point, and its text changes in place.
  ti.lpszText = const_cast<LPWSTR>(u"Changed");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  VlmGetTooltipState(tip, &st);
  EXPECT_EQ(std::u16string(st.text), u"Changed");
  // The test sets no auto-pop delay, so the control's default applies, and 5000 ms are enough to
  // reach it.
  VlmAdvanceClock(5000);
  VlmGetTooltipState(tip, &st);
  EXPECT_FALSE(st.shown) << "the auto-pop delay hides it";
  // Button 91 was never added as a tool. The wait of 1000 ms is well past the initial delay of 300
  // ms, so a tip that was merely late would have appeared by then.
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
    // LVM_INSERTITEMW fills column 0, and the text of column 1 needs the separate LVM_SETITEMTEXTW
    // below. `name` lives until the end of this round, so the pointer into it holds through the
    // insertion.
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
  // The answer is the length of the text without the terminator, 2 for "A4". The row comes from
  // wParam; the structure supplies the column and the buffer.
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&get)), 2);
  EXPECT_EQ(std::u16string(text), u"A4");
  // This click gives the view a selected row before the log is cleared. The click on row 2 then
  // has an old selection to take away as well as a new one to set, which is what the expected
  // order is about.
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

// A key pressed in a list view is told to the parent first; the arrows,
// Home and End then move the focus and the selection, stopping at the ends.
TEST_F(Controls, ListViewTellsKeysBeforeMovingOnThem) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 5, 5, 140, 70);
  HWND d = Dialog(t);
  HWND lv = GetDlgItem(d, 95);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  for (int i = 0; i < 3; ++i) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = i;
    it.pszText = const_cast<LPWSTR>(u"row");
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  SetFocus(lv);
  // A start of -1 makes the search begin with the first row. When no row is selected the message
  // answers -1, which differs from the rows expected in the table.
  auto selected = [&] { return int(SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED)); };
  const std::string changed = Notify(95, LVN_ITEMCHANGED);
  // Each step starts where the one before left off, so the rows cannot be reordered. Moving from
  // one row to another changes two items and gives two notices. The first VK_DOWN has no old row
  // to clear and gives one. VK_DOWN on the last row, VK_UP on the first and the letter key move
  // nothing and give none, but are still reported as keys.
  struct Step {
    int key;
    int selected;
    size_t changes;  // LVN_ITEMCHANGED after the key's own notice
  } steps[] = {
      {VK_DOWN, 0, 1},  // nothing focused: the first row
      {VK_DOWN, 1, 2},  {VK_END, 2, 2}, {VK_DOWN, 2, 0}, {VK_UP, 1, 2},
      {VK_HOME, 0, 2},  {VK_UP, 0, 0},  {'A', 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    Log().clear();
    VlmPressKey(s.key);
    ASSERT_FALSE(Log().empty());
    // The key notice has to be the very first entry, ahead of the state changes the key causes.
    // The recorded text carries the key code as well, so VK_DOWN ends in " key 40".
    EXPECT_EQ(Log()[0], Notify(95, LVN_KEYDOWN) + " key " + std::to_string(s.key));
    EXPECT_EQ(size_t(std::count(Log().begin(), Log().end(), changed)), s.changes);
    EXPECT_EQ(selected(), s.selected);
    EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  }
}

// The column titles are the view's header child: it mirrors the columns,
// takes the top band (the rows start below it), and acts as buttons only
// without LVS_NOSORTHEADER.
TEST_F(Controls, ListViewHeaderMirrorsColumnsAndTakesTheTopBand) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 300, 90);
  // The three views differ in their header styles alone: 95 has an ordinary header, 96 one that is
  // not for sorting, and 97 one that is not shown. All three get the same two columns and one row
  // in the loop below.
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
  // The width is set on column 1 before column 0 is deleted, so "Size" and its width of 70 both
  // have to move to index 0. A header that kept its own count or order would show "Tray", two
  // items or the width 50.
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
  // The row's rectangle is in the view's client coordinates, while the header's is in screen
  // coordinates, so just the header's height can be compared with the row's top.
  EXPECT_EQ(row.top, band.bottom - band.top) << "the first row starts under the header";
  // For LVM_GETSUBITEMRECT the rectangle is input as well as output: `left` says which part is
  // wanted and `top` holds the column index. Each answer overwrites both, so they are filled in
  // again before the next call.
  row.left = LVIR_BOUNDS;
  row.top = 0;
  SendMessageW(GetDlgItem(d, 97), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
  EXPECT_EQ(row.top, 0) << "a view without column header starts its rows at the top";
  row.left = LVIR_BOUNDS;
  row.top = 1;
  ASSERT_TRUE(SendMessageW(GetDlgItem(d, 96), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
  // Both columns of view 96 are 50 wide, so column 1 runs from 50 to 100.
  EXPECT_EQ(row.left, 50) << "the second column starts after the first";
  EXPECT_EQ(row.right, 100);
  row.top = 2;
  EXPECT_FALSE(SendMessageW(GetDlgItem(d, 96), LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&row))) << "no third column";

  // A text's width is measured in the view's font, without padding.
  HDC dc = GetDC(lv);
  // A fresh DC holds the system font. Unless the view's own font is selected first, the measured
  // width belongs to another font and cannot be compared with LVM_GETSTRINGWIDTHW.
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(lv, WM_GETFONT, 0, 0)));
  SIZE ext{};
  GetTextExtentPoint32W(dc, u"Tray 1", 6, &ext);
  ReleaseDC(lv, dc);
  EXPECT_GT(ext.cx, 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"Tray 1")), ext.cx);
  // An empty text and a null pointer both measure 0.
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

// A view with more rows than it shows scrolls by whole rows: LVM_ENSUREVISIBLE
// moves as little as brings a row in, the rows' rectangles and the clicks
// follow the first row shown, and emptying the view starts it over.
TEST_F(Controls, ListViewScrollsARowIntoView) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 5, 5, 140, 70);
  HWND d = Dialog(t);
  HWND lv = GetDlgItem(d, 95);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u"No"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  AddNumberedRows(lv, 30);
  const int page = int(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0));
  // The table below needs these bounds: row 20 must lie beyond the first page, or asking for it
  // would not scroll.
  ASSERT_GT(page, 1);
  ASSERT_LT(page, 20);
  RECT client{};
  GetClientRect(lv, &client);
  // Taking a page of 6 rows as an example: row 5 is already shown and the top stays 0. Row 20 must
  // become the last row shown, so the top is 20 - 6 + 1 = 15. Row 18 lies within 15 to 20 and
  // nothing moves. Row 2 is above and becomes the top itself. Row 29, the last, puts the top at 30
  // - 6 = 24. The cases build on each other's scroll position.
  struct Case {
    int row, top;
  } cases[] = {{page - 1, 0}, {20, 20 - page + 1}, {18, 20 - page + 1}, {2, 2}, {29, 30 - page}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SendMessageW(lv, LVM_ENSUREVISIBLE, WPARAM(c.row), FALSE));
    EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), c.top) << c.row;
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(lv, LVM_GETITEMRECT, WPARAM(c.row), reinterpret_cast<LPARAM>(&r));
    EXPECT_GT(r.top, 0) << c.row;
    EXPECT_LE(r.bottom, client.bottom) << c.row;
  }
  // The rows run from 0 to 29, so 30 is one past the end and is refused.
  EXPECT_FALSE(SendMessageW(lv, LVM_ENSUREVISIBLE, 30, FALSE));
  VlmClickListViewItem(lv, 25);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 25) << "a click lands on the row shown there";
  // The view is scrolled to its end, so row 3 lies above the rows shown. Clicking it first brings
  // it in with the least movement, which makes it the top row.
  VlmClickListViewItem(lv, 3);
  EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 3);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 3);
  SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 0);
}

// LVM_SORTITEMS hands the comparison each item's data; the items keep their
// places until the order is known, so a comparison may read the view by
// positions held in the data. Equal items keep their order.
struct ByText {
  // The comparison is a plain function that is handed three numbers and no window, so the view has
  // to be left here before a sort is started.
  static inline HWND view = nullptr;
  // Counts the comparisons made, so the test can tell that the view called the function and did
  // not order the rows by some means of its own.
  static inline int calls = 0;
  static int CALLBACK Compare(LPARAM a, LPARAM b, LPARAM column) {
    ++calls;
    WCHAR x[16] = {}, y[16] = {};
    LVITEMW get{};
    get.iSubItem = int(column);
    get.cchTextMax = 16;
    get.pszText = x;
    // `a` and `b` are item data, yet they are used as row numbers. That works because the test
    // gives each item its row as data, and because the rows stay where they are until the sort has
    // its result.
    SendMessageW(view, LVM_GETITEMTEXTW, WPARAM(a), reinterpret_cast<LPARAM>(&get));
    get.pszText = y;
    SendMessageW(view, LVM_GETITEMTEXTW, WPARAM(b), reinterpret_cast<LPARAM>(&get));
    // The sign of the result is what counts: negative puts `a` first, positive puts `b` first, and
    // 0 leaves the two in their old order.
    return std::u16string(x).compare(y);
  }
};

TEST_F(Controls, ListViewSortsByItemDataWithTheCallersComparison) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | LVS_REPORT, 5, 5, 140, 70);
  HWND d = Dialog(t);
  HWND lv = ByText::view = GetDlgItem(d, 95);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 60, const_cast<LPWSTR>(u"No"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  const char16_t* rows[][2] = {{u"1", u"b"}, {u"2", u"a"}, {u"3", u"b"}, {u"4", u"a"}, {u"5", u"c"}};
  for (int i = 0; i < 5; ++i) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    // ByText::Compare relies on data and row being equal when the sort starts. Afterwards the data
    // has moved with the items and no longer matches the rows, so a second sort with that function
    // would need new data first.
    it.lParam = i;  // the item's position
    it.pszText = const_cast<LPWSTR>(rows[i][0]);
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    it.iSubItem = 1;
    it.pszText = const_cast<LPWSTR>(rows[i][1]);
    SendMessageW(lv, LVM_SETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&it));
  }
  // Joins the first column of the five rows into one string, so that the order of all rows is
  // checked in one comparison. Each text is a single digit, which keeps the result unambiguous.
  auto column0 = [&] {
    std::u16string all;
    for (int i = 0; i < 5; ++i) {
      WCHAR text[8] = {};
      LVITEMW get{};
      get.pszText = text;
      get.cchTextMax = 8;
      SendMessageW(lv, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&get));
      all += text;
    }
    return all;
  };
  ByText::calls = 0;
  // The 1 in wParam reaches the comparison as its third argument and picks column 1, whose texts
  // are b, a, b, a, c. The rows named 2 and 4 come first, then 1 and 3, then 5.
  ASSERT_TRUE(SendMessageW(lv, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(&ByText::Compare)));
  EXPECT_GT(ByText::calls, 0);
  EXPECT_EQ(column0(), u"24135") << "a, a, b, b, c: equal texts in their old order";
  LVITEMW data{};
  data.mask = LVIF_PARAM;
  data.iItem = 0;
  SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
  // The row now on top is the one named "2". It was inserted at position 1 and still carries 1 as
  // its data.
  EXPECT_EQ(data.lParam, 1) << "the data moves with its item";
  EXPECT_FALSE(SendMessageW(lv, LVM_SORTITEMS, 0, 0)) << "no comparison";
  EXPECT_EQ(column0(), u"24135");
}

// An image list of one 16 x 16 red image; `red` keeps the bitmap for the
// caller to delete.
HIMAGELIST RedImageList(HBITMAP* red) {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 0);
  // The bitmap is made from the screen's DC because a new memory DC holds a monochrome bitmap, and
  // a bitmap made to match that one would have no colours.
  HDC screen = GetDC(nullptr);
  *red = CreateCompatibleBitmap(screen, 16, 16);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, *red);
  RECT all{0, 0, 16, 16};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(mem, &all, brush);
  // The bitmap has to be taken out of the memory DC before ImageList_Add, since a bitmap cannot be
  // selected into a DC while the image list reads it. Putting the old object back also lets
  // DeleteDC run without the bitmap still selected.
  SelectObject(mem, old);
  DeleteObject(brush);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // The image list takes a copy of the pixels, which is why `red` stays the caller's to delete. If
  // the list could not be created the result is null, but the bitmap has still been handed out.
  if (images) ImageList_Add(images, *red, nullptr);
  return images;
}

// A row's small image shows whether the row is selected or not, over the
// highlight of a selected full row as over the window's colour.
TEST_F(Controls, ListViewRowImagesShowOnSelectedFullRows) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 5, 5, 140, 70);
  HWND d = Dialog(t);
  HWND lv = GetDlgItem(d, 95);
  SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 120, const_cast<LPWSTR>(u"Setting"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  HBITMAP red = nullptr;
  HIMAGELIST images = RedImageList(&red);
  ASSERT_EQ(ImageList_GetImageCount(images), 1);
  SendMessageW(lv, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  for (int i = 0; i < 2; ++i) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE;
    it.iItem = i;
    it.pszText = const_cast<LPWSTR>(u"On");
    it.iImage = 0;
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  // The click selects row 0 and leaves row 1 unselected, so one picture shows both cases.
  VlmClickListViewItem(lv, 0);
  std::vector<BYTE> px(600 * 400 * 4);
  SIZE size{};
  ASSERT_TRUE(VlmPaintWindowPixels(lv, px.data(), DWORD(px.size()), &size));
  // The red pixels within each row's band, in the view's coordinates.
  auto redIn = [&](int row) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(lv, LVM_GETITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&r));
    int n = 0;
    for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom && y < size.cy; ++y)
      for (LONG x = 0; x < size.cx; ++x) {
        // The picture is stored row by row with four bytes to a pixel, in the order blue, green,
        // red. The row length is the painted width in `size`, not the 600 the buffer was sized
        // for.
        const BYTE* p = px.data() + (size_t(y) * size_t(size.cx) + size_t(x)) * 4;
        n += p[2] > 200 && p[1] < 60 && p[0] < 60;
      }
    return n;
  };
  // Exactly 256 red pixels means that the whole 16 x 16 image is there with its colour unchanged.
  // An image tinted with the highlight, or partly covered by it, would fall short.
  EXPECT_EQ(redIn(0), 16 * 16) << "the selected row keeps its image";
  EXPECT_EQ(redIn(1), 16 * 16);
  ImageList_Destroy(images);
  DeleteObject(red);
}

// The view's background is its erase's (LVM_SETBKCOLOR); the rows' text
// background stays CLR_DEFAULT until set. The header keeps an image list of
// its owner's and draws an item's image after its title with
// HDF_BITMAP_ON_RIGHT; the image stays when the view changes the column.
TEST_F(Controls, ListViewColoursAndHeaderImages) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 150, 80);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | LVS_REPORT, 5, 5, 140, 70);
  HWND d = Dialog(t);
  HWND lv = GetDlgItem(d, 95);
  EXPECT_EQ(COLORREF(SendMessageW(lv, LVM_GETBKCOLOR, 0, 0)), GetSysColor(COLOR_WINDOW));
  // CLR_DEFAULT is a marker and not a colour: it says that no text background has been chosen. The
  // view's background, by contrast, answers with a real colour from the start.
  EXPECT_EQ(COLORREF(SendMessageW(lv, LVM_GETTEXTBKCOLOR, 0, 0)), COLORREF(CLR_DEFAULT));
  SendMessageW(lv, LVM_SETBKCOLOR, 0, RGB(0, 128, 0));
  EXPECT_EQ(COLORREF(SendMessageW(lv, LVM_GETBKCOLOR, 0, 0)), RGB(0, 128, 0));
  LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 100, const_cast<LPWSTR>(u"Name"), 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  SendMessageW(lv, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
  HWND header = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);

  HBITMAP red = nullptr;
  HIMAGELIST images = RedImageList(&red);
  ASSERT_EQ(ImageList_GetImageCount(images), 1);
  // The answer is the image list set before, and 0 means that there was none.
  EXPECT_EQ(SendMessageW(header, HDM_SETIMAGELIST, HDSIL_NORMAL, reinterpret_cast<LPARAM>(images)), 0);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(header, HDM_GETIMAGELIST, HDSIL_NORMAL, 0)), images);

  HDITEMW item{};
  item.mask = HDI_FORMAT | HDI_IMAGE;
  item.fmt = HDF_STRING | HDF_LEFT | HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
  item.iImage = 0;
  ASSERT_TRUE(SendMessageW(header, HDM_SETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
  // Changing the width goes through the view, which passes it on to its header. The read-back
  // below shows that just the width changed there and that the format and image set directly on
  // the header were kept.
  SendMessageW(lv, LVM_SETCOLUMNWIDTH, 1, 110);
  HDITEMW back{};
  back.mask = HDI_FORMAT | HDI_IMAGE | HDI_WIDTH;
  ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&back)));
  EXPECT_EQ(back.fmt & (HDF_IMAGE | HDF_BITMAP_ON_RIGHT), HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
  EXPECT_EQ(back.iImage, 0);
  EXPECT_EQ(back.cxy, 110);

  // Where red shows in the header: in column 1 only, right of its title.
  std::vector<BYTE> px(600 * 400 * 4);
  SIZE size{};
  ASSERT_TRUE(VlmPaintWindowPixels(lv, px.data(), DWORD(px.size()), &size));
  RECT band{};
  GetWindowRect(header, &band);
  const LONG headerHeight = band.bottom - band.top;
  // The starting values are the wrong way round, so the first red pixel sets both. If no red is
  // found, the right edge stays below the left one and the width check further down fails.
  LONG redLeft = size.cx, redRight = -1;
  for (LONG y = 0; y < headerHeight; ++y)
    for (LONG x = 0; x < size.cx; ++x) {
      const BYTE* p = px.data() + (size_t(y) * size_t(size.cx) + size_t(x)) * 4;
      if (p[2] > 200 && p[1] < 60 && p[0] < 60) redLeft = std::min(redLeft, x), redRight = std::max(redRight, x);
    }
  SIZE title{};
  HDC dc = GetDC(header);
  // The title is measured in the header's own font, which gives the least distance from the
  // column's left edge at which the image may start.
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(header, WM_GETFONT, 0, 0)));
  GetTextExtentPoint32W(dc, u"Name", 4, &title);
  ReleaseDC(header, dc);
  // The view's own frame may shift the picture: measure from column 1's left edge.
  RECT item1{};
  SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item1));
  POINT origin{item1.left, 0};
  MapWindowPoints(header, lv, &origin, 1);
  // The red bounds were taken over the full width of the header. Red in column 0 would pull the
  // left bound below this column's start and fail here, so the check also covers that the first
  // column shows no image.
  EXPECT_GE(redLeft, origin.x + title.cx) << "the image follows the title";
  EXPECT_LT(redRight, origin.x + 110);
  // An image 16 pixels wide has its last column 15 to the right of its first.
  EXPECT_EQ(redRight - redLeft, 15);
  // Below the header, the erase's colour.
  const BYTE* below = px.data() + (size_t(size.cy - 4) * size_t(size.cx) + size_t(size.cx / 2)) * 4;
  EXPECT_EQ(RGB(below[2], below[1], below[0]), RGB(0, 128, 0));

  // The header does not own the list it was given, so the list is detached before it is destroyed.
  // Otherwise the header would be left with a dead handle to draw from.
  SendMessageW(header, HDM_SETIMAGELIST, HDSIL_NORMAL, 0);
  ImageList_Destroy(images);
  DeleteObject(red);
}

// An owner-drawn report view: the parent gives the row height once and
// paints each row (its index, data, state and the row's whole width); a
// parent that leaves a row undrawn gets the view's own drawing.
struct OwnerDraw {
  // Copies of the structures as they arrived, since the originals last just for the message. The
  // numbers and rectangles may be read later; the hDC in a copy must not be used once the message
  // has returned.
  static inline std::vector<DRAWITEMSTRUCT> drawn;
  static inline UINT measuredType = 0;
  // While this is true the procedure paints the rows and says so. Once it is false, WM_DRAWITEM
  // goes to the recording procedure instead, which leaves the drawing to the view.
  static inline bool draw = true;
  static INT_PTR CALLBACK Proc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MEASUREITEM) {
      auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      measuredType = mi->CtlType;
      // The height is asked for without reference to a particular row and holds for all of them.
      // 24 is what the click and the rectangle checks in the test count on.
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
  // The members are static and outlast a test, so they are set before the dialog exists. The view
  // asks for its row height while the dialog is being created, which is too early for anything set
  // after that.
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
    // The data values 40 and 41 differ from the row numbers, so the checks below can tell itemData
    // from itemID.
    it.lParam = 40 + i;
    it.pszText = const_cast<LPWSTR>(u"WWWW");
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
  }
  VlmClickListViewItem(lv, 1);
  EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 1) << "rows 24 high are hit where they are";
  // Drops whatever was drawn before, so that the picture taken next accounts for both entries.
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
    // Two columns of 60 make 120, and the row must reach at least that far.
    EXPECT_GE(di.rcItem.right, 120) << "the row spans its columns";
  }
  EXPECT_EQ(OwnerDraw::drawn[1].rcItem.top, OwnerDraw::drawn[0].rcItem.bottom);

  // Left undrawn, the rows still show their texts (dark ink on the window).
  auto ink = [&] {
    std::vector<BYTE> pixels(400 * 300 * 4);
    SIZE s{};
    EXPECT_TRUE(VlmPaintWindowPixels(lv, pixels.data(), DWORD(pixels.size()), &s));
    int dark = 0;
    // The band of row 0 is taken from the earlier paint, which is why `drawn` must not be cleared
    // before this runs. Row 0 is the one that is not selected, so its text is in the dark window
    // text colour and not in the light one used on a highlight.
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
  // ILC_MASK is what lets the list keep an icon's clear pixels apart from its coloured ones;
  // without a mask the image would be a full square.
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
  ASSERT_NE(list, nullptr);
  HICON warning = LoadIconW(nullptr, IDI_WARNING);  // 32 x 32
  // Index -1 appends, and the answer is the new image's index: 0, then 1. A real index replaces
  // that image and answers the same index. A null icon is refused with -1, as checked below.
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
  // Each message here answers the earlier value. The range answer packs the lower bound in the low
  // word, so MAKELONG(0, 100) is the default range of 0 to 100.
  EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE, 0, MAKELONG(0, 50)), MAKELONG(0, 100));
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 45, 0), 0);
  // The default step is 10. From 45 that would give 55, which is 5 past the end at 50, so the
  // position starts over at 5. PBM_STEPIT itself answers the old position, 45.
  EXPECT_EQ(SendMessageW(bar, PBM_STEPIT, 0, 0), 45);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 5);
  // Unlike a step, a position set directly does not wrap: 500 is cut to the upper bound, 50. The
  // answer is again the previous position, 5.
  EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 500, 0), 5);
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 50);
}

// The bar takes the colour it is given; CLR_DEFAULT gives the system's back.
TEST_F(Controls, ProgressBarColour) {
  HWND bar = Keep(CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 10, nullptr, nullptr, nullptr, nullptr));
  // Half of the default range of 100 fills the left half of the bar. The sample is taken 10 pixels
  // from the left edge, well inside the filled part and away from the border.
  SendMessageW(bar, PBM_SETPOS, 50, 0);
  auto left = [bar] {
    SIZE size;
    std::vector<BYTE> px(100 * 10 * 4);
    EXPECT_TRUE(VlmPaintWindowPixels(bar, px.data(), DWORD(px.size()), &size));
    const BYTE* p = px.data() + (size_t(size.cy / 2) * size_t(size.cx) + 10) * 4;  // blue, green, red
    return RGB(p[2], p[1], p[0]);
  };
  // The answer is the previous colour. CLR_DEFAULT here means that none had been set, and when it
  // is sent below the answer is the red from this line.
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
  // Appends a 32-bit number with its lowest byte first, as RIFF files store it: 100000 is 0x186A0
  // and becomes A0 86 01 00.
  auto le = [](std::vector<BYTE>& b, DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
  };
  // Builds a RIFF chunk: four letters, the length of the body, then the body. A body of odd length
  // gets one padding byte, because chunks start at even offsets, and that byte is not part of the
  // stored length.
  auto chunk = [&](const char* tag, const std::vector<BYTE>& body) {
    std::vector<BYTE> b(tag, tag + 4);
    le(b, DWORD(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
  };
  // A list is a chunk whose body starts with four letters for its kind, followed by its parts.
  // These letters count in the length: three frame chunks of 24 bytes give a "movi" body of 4 + 72
  // = 76.
  auto list = [&](const char* type, const std::vector<std::vector<BYTE>>& parts) {
    std::vector<BYTE> body(type, type + 4);
    for (auto& p : parts) body.insert(body.end(), p.begin(), p.end());
    return chunk("LIST", body);
  };
  std::vector<BYTE> avih;
  // The header's first field is the time per frame in microseconds, so 100000 gives the 100 ms the
  // clock steps in the test are based on. The resize fills the other fields with 0.
  le(avih, 100000);
  avih.resize(56, 0);
  std::vector<BYTE> strh(56, 0);
  BITMAPINFOHEADER bih{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<BYTE> strf(reinterpret_cast<BYTE*>(&bih), reinterpret_cast<BYTE*>(&bih) + 40);
  std::vector<std::vector<BYTE>> frames;
  // Rows of a bitmap are padded to four bytes: 2 pixels * 3 bytes = 6 become 8, and two rows make
  // 16. Each frame is filled with one grey value, so a painted pixel tells which frame is on show.
  for (BYTE v : {BYTE(10), BYTE(20), BYTE(30)}) frames.push_back(chunk("00db", std::vector<BYTE>(16, v)));
  std::vector<BYTE> body{'A', 'V', 'I', ' '};
  // The headers have to come before the frames, since a reader needs the format to make sense of
  // the picture data.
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
  // wParam 1 plays the clip once. The low word is the first frame and 0xFFFF in the high word
  // stands for the last.
  ASSERT_TRUE(SendMessageW(anim, ACM_PLAY, 1, MAKELONG(0, 0xFFFF)));
  // At 100 ms a frame, frame 1 starts at 100 ms and frame 2 at 200 ms, so 250 ms falls in the
  // middle of frame 2. A further 100 ms passes the end of the clip at 300 ms.
  VlmAdvanceClock(250);
  VlmGetAnimationState(anim, &frame, &frames);
  EXPECT_EQ(frame, 2);
  EXPECT_TRUE(SendMessageW(anim, ACM_ISPLAYING, 0, 0));
  VlmAdvanceClock(100);
  EXPECT_FALSE(SendMessageW(anim, ACM_ISPLAYING, 0, 0)) << "played once";
  // The codes are ACN_START, 1, and ACN_STOP, 2. One pair is expected because the clip is played
  // once.
  EXPECT_EQ(Log(), (std::vector<std::string>{"cmd 77 1", "cmd 77 2"}));
  // The frame on show is drawn: its grey lands in the middle of the control.
  SIZE size;
  std::vector<BYTE> px(200 * 100 * 4);
  ASSERT_TRUE(VlmPaintWindowPixels(anim, px.data(), DWORD(px.size()), &size));
  // ACS_CENTER puts the 2 x 2 picture in the middle of the control, so the middle pixel belongs to
  // it. The last frame stays on show after the end, hence its grey of 30.
  const BYTE* mid = px.data() + (size_t(size.cy / 2) * size_t(size.cx) + size_t(size.cx / 2)) * 4;
  EXPECT_EQ(mid[0], 30);
  // A damaged clip is refused.
  clip[clip.size() - 20] = 0xFF;
  clip[4] = 0x10;
  f = std::fopen(dir.file("bad.avi").c_str(), "wb");
  // The first 40 bytes end inside the "avih" chunk: 12 bytes of RIFF header, 12 of list header and
  // 8 of chunk header leave room for 8 of its 56. The file therefore holds neither the format nor
  // any frame.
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
  // Opening the list has logged its own notice, which is no part of the comparison below.
  Log().clear();
  VlmPressKey(VK_DOWN);
  VlmPressKey(VK_ESCAPE);
  EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "Escape put back the empty selection";
  // The entries are CBN_SELCHANGE for the arrow key, then CBN_SELENDCANCEL, 10, and CBN_CLOSEUP,
  // 8. This is the order in which the combo box closes while the close-up-first setting is off.
  EXPECT_EQ(Log(), (std::vector<std::string>{"cmd 40 1", "cmd 40 10", "cmd 40 8"}))
      << "the list took Escape; the dialog was not cancelled";
  Log().clear();
  VlmPressKey(VK_RETURN);
  // With the list closed, Enter belongs to the dialog again, which clicks its default button: IDOK
  // is 1 and BN_CLICKED is 0.
  EXPECT_EQ(Log(), (std::vector<std::string>{"cmd 1 0"})) << "a closed list leaves Enter to the default button";
}

INT_PTR CALLBACK OwnerComboProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    Log().push_back("measure " + std::to_string(int(mi->itemID)));
    // An itemID of -1 asks about the field, and another value about the items of the list. The two
    // heights differ, so the test can see that each answer is used in its own place.
    mi->itemHeight = mi->itemID == UINT(-1) ? 20 : 24;
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // ODS_COMBOBOXEDIT marks a draw for the closed field and not for a row of the list. The itemID
    // is the selected item in both cases, so the state is what tells them apart.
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
  // With CBS_OWNERDRAWFIXED both questions come while the box is being created, first for the
  // field and then once for the items. The owner has to be ready to answer before it can reach the
  // control itself.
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
  // The list is closed, so painting the dialog draws just the field, once, with the selected item
  // and its data.
  EXPECT_EQ(Log(), (std::vector<std::string>{"draw 0 field data 1234"}));
  RECT r;
  GetWindowRect(combo, &r);
  // The owner asked for 20, and the frame adds 6 pixels to that.
  EXPECT_EQ(r.bottom - r.top, 26) << "the field is as tall as measured, with its frame";
}

// A parent that answers each paint stage from a table (by stage, item and
// sub-item), paints cell backgrounds it is told to, and records what it heard.
struct CustomDrawParent {
  // One notification as it arrived, copied field by field because the control's record lasts just
  // for the call. The DC is noted as present or absent and not kept, since it could not be used
  // afterwards.
  struct Heard {
    DWORD stage;
    DWORD_PTR item;
    int sub;
    RECT rc;
    UINT state;
    LPARAM param;
    bool hdc;
    int id;
  };
  static inline std::vector<Heard> heard;
  // Gives the answer to a paint stage, and may change the colours in the record it is handed. When
  // it is empty the answer is 0, CDRF_DODEFAULT. It is static and outlives a test, while a lambda
  // may hold references to the test's locals, so the tests set it to nullptr at their start and
  // end.
  static inline std::function<LRESULT(NMLVCUSTOMDRAW&)> answer;
  static INT_PTR CALLBACK Proc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CUSTOMDRAW) {
      // A button's record is the shorter one: only its common part is read.
      auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
      const bool view = GetDlgCtrlID(cd->hdr.hwndFrom) == 95;  // the fixtures' list view
      heard.push_back({cd->dwDrawStage, cd->dwItemSpec, view ? reinterpret_cast<NMLVCUSTOMDRAW*>(lParam)->iSubItem : 0,
                       cd->rc, cd->uItemState, cd->lItemlParam, cd->hdc != nullptr, GetDlgCtrlID(cd->hdr.hwndFrom)});
      LRESULT a = 0;
      if (answer && view) a = answer(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
      else if (answer) {
        // The button's record is put into a local list-view record so that one kind of function
        // serves both controls. What the function writes there stays in the copy and does not
        // reach the button; its return value is what counts.
        NMLVCUSTOMDRAW copy{};
        copy.nmcd = *cd;
        a = answer(copy);
      }
      // The control reads the answer from DWLP_MSGRESULT. Returning it directly would not do, as
      // the dialog procedure's result says just whether the message was handled.
      SetWindowLongPtrW(d, DWLP_MSGRESULT, a);
      return TRUE;
    }
    return winsys::RecordingProc(d, message, wParam, lParam);
  }
};

COLORREF PixelAt(const std::vector<BYTE>& px, SIZE size, LONG x, LONG y) {
  // Does no range check: the caller keeps x and y within `size`, and `px` has to hold four bytes
  // for each of its pixels.
  const BYTE* p = px.data() + (size_t(y) * size_t(size.cx) + size_t(x)) * 4;  // blue, green, red
  return RGB(p[2], p[1], p[0]);
}

// Dark pixels (text) inside a rectangle of the painted window.
int InkIn(const std::vector<BYTE>& px, SIZE size, RECT r) {
  int dark = 0;
  // The rectangle is cut to the picture first, so callers may pass one that reaches beyond it.
  for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom && y < size.cy; ++y)
    for (LONG x = std::max<LONG>(r.left, 0); x < r.right && x < size.cx; ++x) {
      const COLORREF c = PixelAt(px, size, x, y);
      dark += GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80;
    }
  return dark;
}

// A report view tells its parent of the paint, of each row and of each cell
// as the parent asks; the colours the parent leaves in a cell's record are
// the cell's, and a row or cell the parent draws itself is left alone.
TEST_F(Controls, ListViewCustomDrawAsksForRowsAndCells) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 200, 80);
  t.Item(u"SysListView32", 95, u"", WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER, 5, 5, 180, 70);
  CustomDrawParent::heard.clear();
  CustomDrawParent::answer = nullptr;
  HWND d = Dialog(t, CustomDrawParent::Proc);
  HWND lv = GetDlgItem(d, 95);
  for (int i = 0; i < 2; ++i) {
    // Both columns are 80 wide, so cell 0 covers x from 0 to 79 and cell 1 from 80 to 159. The
    // pixel positions checked below follow from that. The hidden header leaves no titles in the
    // picture to be counted as ink.
    LVCOLUMNW col{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(u""), 0, 0, 0, 0, 0, 0, 0};
    SendMessageW(lv, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&col));
  }
  for (int i = 0; i < 3; ++i) {
    LVITEMW it{};
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.lParam = 70 + i;
    it.pszText = const_cast<LPWSTR>(u"WWWW");
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    it.iSubItem = 1;
    SendMessageW(lv, LVM_SETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&it));
  }
  RECT row0{}, row1{}, row2{};
  for (auto [i, r] : {std::pair{0, &row0}, std::pair{1, &row1}, std::pair{2, &row2}}) {
    r->left = LVIR_BOUNDS;
    SendMessageW(lv, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(r));
  }
  const COLORREF red = RGB(255, 0, 0), green = RGB(0, 160, 0);
  auto paint = [&](std::vector<BYTE>& px) {
    // Clearing here makes `heard` the record of a single paint, so its entries can be compared by
    // position.
    CustomDrawParent::heard.clear();
    SIZE size{};
    px.assign(400 * 300 * 4, 0);
    EXPECT_TRUE(VlmPaintWindowPixels(lv, px.data(), DWORD(px.size()), &size));
    return size;
  };
  std::vector<BYTE> px;

  // Not asked: one stage for the whole paint, every row drawn the view's way.
  SIZE size = paint(px);
  // With no answer function the parent returns CDRF_DODEFAULT to the first stage. It thereby asks
  // for nothing further, and the view must not go on to tell it of rows.
  ASSERT_EQ(CustomDrawParent::heard.size(), 1u);
  EXPECT_EQ(CustomDrawParent::heard[0].stage, DWORD(CDDS_PREPAINT));
  EXPECT_TRUE(CustomDrawParent::heard[0].hdc);
  EXPECT_GE(CustomDrawParent::heard[0].rc.bottom, row2.bottom) << "the paint covers the rows";
  EXPECT_GT(InkIn(px, size, row1), 0);

  // Row 0 asks for its cells (cell 0 red on green, cell 1 the view's own),
  // row 1 is the parent's, row 2 is drawn the view's way; the end of each
  // row drawn and of the paint are told when asked for.
  CustomDrawParent::answer = [&](NMLVCUSTOMDRAW& cd) -> LRESULT {
    switch (cd.nmcd.dwDrawStage) {
      // Each stage decides what is told next. CDRF_NOTIFYITEMDRAW here brings the row stages,
      // CDRF_NOTIFYSUBITEMDRAW in a row's answer brings its cells, and CDRF_NOTIFYPOSTPAINT asks
      // for the end of the part it answers.
      case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
      case CDDS_ITEMPREPAINT:
        return cd.nmcd.dwItemSpec == 0 ? CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT
               : cd.nmcd.dwItemSpec == 1 ? CDRF_SKIPDEFAULT
                                         : CDRF_DODEFAULT;
      case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        // The record is passed by reference, so the colours written here are what the view draws
        // cell 0 with. Nothing is written for cell 1, which must come out in the view's own
        // colours and not in those left from cell 0.
        if (cd.iSubItem == 0) cd.clrText = red, cd.clrTextBk = green;
        return CDRF_DODEFAULT;
      default: return CDRF_DODEFAULT;
    }
  };
  size = paint(px);
  struct Want {
    DWORD stage;
    DWORD_PTR item;
    int sub;
  };
  // Row 0 gives four entries: its start, its two cells and its end. Row 1 is skipped by the parent
  // and row 2 asks for nothing, so each gives its start alone. With the start and end of the whole
  // paint that makes eight.
  const Want want[] = {{CDDS_PREPAINT, 0, 0},
                       {CDDS_ITEMPREPAINT, 0, 0},
                       {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0, 0},
                       {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0, 1},
                       {CDDS_ITEMPOSTPAINT, 0, 0},
                       {CDDS_ITEMPREPAINT, 1, 0},
                       {CDDS_ITEMPREPAINT, 2, 0},
                       {CDDS_POSTPAINT, 0, 0}};
  ASSERT_EQ(CustomDrawParent::heard.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    const auto& h = CustomDrawParent::heard[i];
    EXPECT_EQ(h.stage, want[i].stage) << i;
    EXPECT_EQ(h.item, want[i].item) << i;
    EXPECT_EQ(h.sub, want[i].sub) << i;
    // The CDDS_ITEM bit is set in the row and cell stages and clear in those of the whole paint,
    // which have no row whose data could be compared.
    if (h.stage & CDDS_ITEM) {
      EXPECT_EQ(h.param, LPARAM(70 + h.item)) << i;
    }
  }
  const RECT& rowStage = CustomDrawParent::heard[1].rc;
  EXPECT_EQ(rowStage.top, row0.top);
  EXPECT_EQ(rowStage.right, row0.right) << "a row's stage has the row's bounds";
  EXPECT_EQ(CustomDrawParent::heard[3].rc.left, 80) << "a cell's stage has the cell's rectangle";
  const LONG mid = (row0.top + row0.bottom) / 2;
  // x = 78 lies near the right end of cell 0 and x = 158 near that of cell 1, where the short text
  // does not reach, so both show plain background.
  EXPECT_EQ(PixelAt(px, size, 78, mid), green) << "cell 0 on the parent's background";
  EXPECT_EQ(PixelAt(px, size, 158, mid), GetSysColor(COLOR_WINDOW)) << "cell 1 on the view's own";
  bool redInk = false;
  // A single scan line through the middle of the row is enough, since it crosses the strokes of
  // the letters. The match is exact, so it needs at least one pixel in the full text colour.
  for (LONG x = 0; x < 80; ++x) redInk |= PixelAt(px, size, x, mid) == red;
  EXPECT_TRUE(redInk) << "cell 0's text in the parent's colour";
  EXPECT_EQ(InkIn(px, size, row1), 0) << "the parent's row is not drawn over";
  EXPECT_GT(InkIn(px, size, row2), 0);

  // Taken whole by the parent: nothing more is told and no row drawn.
  CustomDrawParent::answer = [](NMLVCUSTOMDRAW&) -> LRESULT { return CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTPAINT; };
  size = paint(px);
  EXPECT_EQ(CustomDrawParent::heard.size(), 1u);
  EXPECT_EQ(InkIn(px, size, RECT{0, 0, size.cx, size.cy}), 0);
  CustomDrawParent::answer = nullptr;
}

// A push button tells its parent before its face and before its caption;
// skipping the default at the caption keeps the face. An owner-drawn
// button is the parent's already and tells nothing.
TEST_F(Controls, PushButtonCustomDrawSkipsItsCaption) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 200, 60);
  t.Item(kButton, 97, u"WWWW", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 5, 5, 80, 20);
  t.Item(kButton, 98, u"Own", BS_OWNERDRAW | WS_VISIBLE, 100, 5, 80, 20);
  CustomDrawParent::heard.clear();
  CustomDrawParent::answer = nullptr;
  HWND d = Dialog(t, CustomDrawParent::Proc);
  HWND button = GetDlgItem(d, 97);
  // The focus is what puts CDIS_FOCUS into the state checked below.
  SetFocus(button);
  auto paint = [&](HWND w, std::vector<BYTE>& px) {
    CustomDrawParent::heard.clear();
    SIZE size{};
    px.assign(400 * 300 * 4, 0);
    EXPECT_TRUE(VlmPaintWindowPixels(w, px.data(), DWORD(px.size()), &size));
    return size;
  };
  std::vector<BYTE> px;
  SIZE size = paint(button, px);
  RECT client{};
  GetClientRect(button, &client);
  ASSERT_EQ(CustomDrawParent::heard.size(), 2u);
  EXPECT_EQ(CustomDrawParent::heard[0].stage, DWORD(CDDS_PREERASE));
  EXPECT_EQ(CustomDrawParent::heard[1].stage, DWORD(CDDS_PREPAINT));
  EXPECT_TRUE(EqualRect(&CustomDrawParent::heard[1].rc, &client));
  // The mask leaves two bits to compare: the focus bit must be set and the disabled bit clear.
  // Other state bits are not part of the check.
  EXPECT_EQ(CustomDrawParent::heard[1].state & (CDIS_FOCUS | CDIS_DISABLED), UINT(CDIS_FOCUS));
  // The inset of 8 and 4 pixels keeps the button's dark edges out of the count, so what is found
  // is the caption.
  EXPECT_GT(InkIn(px, size, RECT{8, 4, client.right - 8, client.bottom - 4}), 0) << "its caption";

  CustomDrawParent::answer = [](NMLVCUSTOMDRAW& cd) -> LRESULT {
    // Just the caption's stage is skipped. The stage before it, CDDS_PREERASE, gets the default
    // answer, so the face is still drawn and can be checked in the middle of the button.
    return cd.nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT;
  };
  EnableWindow(button, FALSE);
  size = paint(button, px);
  ASSERT_EQ(CustomDrawParent::heard.size(), 2u);
  EXPECT_EQ(CustomDrawParent::heard[1].state & CDIS_DISABLED, UINT(CDIS_DISABLED));
  EXPECT_EQ(InkIn(px, size, RECT{8, 4, client.right - 8, client.bottom - 4}), 0) << "no caption";
  EXPECT_EQ(PixelAt(px, size, client.right / 2, client.bottom / 2), GetSysColor(COLOR_BTNFACE)) << "the face stays";

  paint(GetDlgItem(d, 98), px);
  // The search goes by control id and not by an empty record, so it says nothing of notices
  // another control might send during the paint.
  EXPECT_TRUE(std::none_of(CustomDrawParent::heard.begin(), CustomDrawParent::heard.end(),
                           [](const CustomDrawParent::Heard& h) { return h.id == 98; }));
  CustomDrawParent::answer = nullptr;
}

}  // namespace

namespace {

// Pixels of a painted window and where its client area lies in them.
struct Picture {
  std::vector<BYTE> px;
  SIZE size{};
  POINT client{};  // the client origin within the window's picture
};

Picture Paint(HWND w) {
  Picture p;
  // With no buffer the call is used to learn the picture's size, and the second call fills a
  // buffer of exactly that size. The helper therefore works for a window of any size, unlike the
  // fixed buffers in the tests above.
  VlmPaintWindowPixels(w, nullptr, 0, &p.size);
  p.px.assign(size_t(p.size.cx) * size_t(p.size.cy) * 4, 0);
  VlmPaintWindowPixels(w, p.px.data(), DWORD(p.px.size()), &p.size);
  RECT window{};
  GetWindowRect(w, &window);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  // Both points are in screen coordinates, so the difference is the width of the frame on the left
  // and at the top. A plain border of one pixel gives {1, 1}, and a window without a frame {0, 0}.
  p.client = POINT{origin.x - window.left, origin.y - window.top};
  return p;
}

// Pixels of exactly `colour` inside client rectangle `r`.
int CountColour(const Picture& p, RECT r, COLORREF colour) {
  int n = 0;
  // Moves the client rectangle to its place in the window's picture. `r` is a copy, so the
  // caller's rectangle stays as it was and can be passed again.
  OffsetRect(&r, p.client.x, p.client.y);
  for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom && y < p.size.cy; ++y)
    for (LONG x = std::max<LONG>(r.left, 0); x < r.right && x < p.size.cx; ++x) n += PixelAt(p.px, p.size, x, y) == colour;
  return n;
}

int InkInClient(const Picture& p, RECT r) {
  // Does the same shift as CountColour and leaves the counting, and the cut at the picture's
  // edges, to InkIn.
  OffsetRect(&r, p.client.x, p.client.y);
  return InkIn(p.px, p.size, r);
}

}  // namespace

// A disabled control looks it: greyed text (no text in the window text
// colour), no highlighted selection, a list view on the face colour, a
// trackbar thumb hatched. Each control carries text and a selection.
TEST_F(Controls, DisabledControlsDrawGreyed) {
  DlgTemplate t(false, WS_POPUP | WS_VISIBLE, 0, 0, 320, 200);
  t.Item(kListBox, 10, u"", WS_VISIBLE | WS_BORDER | LBS_NOTIFY, 5, 5, 90, 40);
  // LVS_SHOWSELALWAYS keeps the selected row marked while the view is without the focus, which it
  // never gets here. The check on the enabled view needs the highlight to be there.
  t.Item(u"SysListView32", 11, u"", WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 100, 5, 120, 60);
  t.Item(kComboBox, 12, u"", WS_VISIBLE | CBS_DROPDOWN, 5, 50, 90, 60);
  t.Item(kComboBox, 13, u"", WS_VISIBLE | CBS_DROPDOWNLIST, 5, 70, 90, 60);
  t.Item(kEdit, 14, u"Letter", WS_VISIBLE | WS_BORDER, 5, 90, 90, 14);
  t.Item(kButton, 15, u"Watermark", WS_VISIBLE | BS_AUTOCHECKBOX, 5, 110, 90, 10);
  t.Item(kButton, 16, u"Settings", WS_VISIBLE | BS_PUSHBUTTON, 5, 125, 90, 14);
  t.Item(vlmtest::kStatic, 17, u"Paper Source:", WS_VISIBLE | SS_LEFT, 5, 145, 90, 10);
  t.Item(u"msctls_trackbar32", 18, u"", WS_VISIBLE, 100, 70, 120, 20);
  HWND d = Dialog(t);
  HWND list = GetDlgItem(d, 10), view = GetDlgItem(d, 11);
  for (const char16_t* s : {u"Confidential", u"Draft"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH | LVCF_TEXT;
  column.cx = 150;
  column.pszText = const_cast<LPWSTR>(u"Name");
  SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  for (int i = 0; i < 2; ++i) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<LPWSTR>(i ? u"Overlay B" : u"Overlay A");
    SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  LVITEMW selected{};
  // stateMask names the bits to change and state their new values; a bit missing from the mask
  // would be left as it was.
  selected.stateMask = selected.state = LVIS_SELECTED;
  SendMessageW(view, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&selected));
  // Box 12 has an edit field, whose text is set directly. Box 13 is a drop-down list and shows its
  // selected item, so it needs an item added and selected before it has a text.
  SetWindowTextW(GetDlgItem(d, 12), u"Letter");
  for (int id : {12, 13}) SendMessageW(GetDlgItem(d, id), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Letter"));
  SendMessageW(GetDlgItem(d, 13), CB_SETCURSEL, 0, 0);
  SendMessageW(GetDlgItem(d, 15), BM_SETCHECK, BST_CHECKED, 0);

  // Enabled, the lists show their choice in the highlight colour.
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // This comes before the controls are disabled and shows that a highlight can be found at all.
  // Without it, the later count of 0 could also mean that nothing had been selected.
  for (HWND w : {list, view}) {
    RECT c{};
    GetClientRect(w, &c);
    EXPECT_GT(CountColour(Paint(w), c, highlight), 0) << GetDlgCtrlID(w);
  }
  // Relies on the ids 10 to 18 being without a gap. A control added to the template needs an id in
  // this range, or the bound raised, to be disabled with the rest.
  for (int id = 10; id <= 18; ++id) EnableWindow(GetDlgItem(d, id), FALSE);
  // The text checks run over the controls that show text. The trackbar, 18, has none and is
  // checked by its thumb at the end. For the check box the area starts at 16, so that the box and
  // its mark are not counted as text.
  struct Case {
    int id;
    LONG textLeft;  // where the text starts in the client (right of a check box)
  } cases[] = {{10, 3}, {11, 3}, {12, 3}, {13, 3}, {14, 3}, {15, 16}, {16, 4}, {17, 0}};
  for (const Case& k : cases) {
    HWND w = GetDlgItem(d, k.id);
    RECT c{};
    GetClientRect(w, &c);
    const Picture p = Paint(w);
    EXPECT_EQ(CountColour(p, c, highlight), 0) << k.id << ": a highlighted selection";
    // Three pixels are taken off at the top, right and bottom to leave out the frames, which may
    // be as dark as text.
    RECT text{c.left + k.textLeft, c.top + 3, c.right - 3, c.bottom - 3};
    RECT row{};
    row.left = LVIR_BOUNDS;
    // The list view's titles stand above its rows, so the area starts at the first row.
    // LVIR_BOUNDS in `row.left` asks for the whole row.
    if (w == view && SendMessageW(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row))) text.top = row.top;  // below the header
    // The two checks go together: no dark pixel means that the text is not in its usual colour,
    // and the grey count shows that it is drawn nonetheless. A control that drew no text would
    // pass the first alone.
    EXPECT_EQ(InkInClient(p, text), 0) << k.id << ": text in the live colour";
    EXPECT_GT(CountColour(p, text, GetSysColor(COLOR_GRAYTEXT)), 0) << k.id << ": no greyed text";
  }
  RECT c{};
  GetClientRect(view, &c);
  const Picture p = Paint(view);
  // The two rows end far above this point, four pixels in from the lower right corner of the
  // client area, so it shows the background.
  EXPECT_EQ(PixelAt(p.px, p.size, p.client.x + c.right - 4, p.client.y + c.bottom - 4), GetSysColor(COLOR_BTNFACE))
      << "a disabled list view lies on the face colour";
  HWND bar = GetDlgItem(d, 18);
  RECT thumb{};
  SendMessageW(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  // Three pixels are taken off each side to leave out the thumb's raised edges, where the same
  // light colour may appear. What is counted must then come from the hatching inside.
  InflateRect(&thumb, -3, -3);
  EXPECT_GT(CountColour(Paint(bar), thumb, GetSysColor(COLOR_BTNHIGHLIGHT)), 0) << "the thumb is not hatched";
}

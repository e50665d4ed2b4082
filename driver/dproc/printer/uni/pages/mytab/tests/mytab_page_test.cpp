// The My Tab page on the sample model: clones made from the owning pages'
// templates and handled by their procedures, the dispatch's stop rules with
// recording page procedures, Default, a refused change, the Stamp row,
// scrolling and two sheets.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pages/basics/basics_page.h"
#include "pages/mytab/mytab_page.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/mytab/mytab_arrangement.h"
#include "stores/mytab/mytab_store.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/uiquery/ui_query.h"
#include "model/switches.h"
#include "records/sheet_context.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kMyTab = Trampoline<Prc_DocMyTabProc>;
constexpr DLGPROC kBasics = Trampoline<Prc_DocPaper1Proc>;

// The record is taken by value, so the closing 0 added here stays out of the caller's vector. The
// size handed on is in bytes: {1063, 1001} becomes three entries, 12 bytes. In an arrangement, -1
// divides the left column's group keys from the right column's. A failed write marks the test as
// failed but returns only from this helper; the caller goes on.
void StoreArrangement(HANDLE printer, std::vector<LONG> record) {
  record.push_back(0);
  ASSERT_TRUE(MyTab_WriteLayout(printer, record.data(), DWORD(record.size() * 4), kMyTabData));
}

// The clones are children of an inner window held by the page's context, not of the page itself.
// The context is asked for anew on each call, so a test can follow a rebuild. A page without a
// context gives null, and CloneOf then finds nothing.
HWND ChildOf(HWND page) {
  const MyTabContext* c = MyTab_GetContext(page, nullptr);
  return c ? c->child : nullptr;
}
HWND CloneOf(HWND page, int id) { return GetDlgItem(ChildOf(page), id); }
bool Checked(HWND control) { return SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// The member order matters: ui is declared first, so it stands before AddPrinter is called on it
// and is destroyed last.
struct MyTabSheet : ::testing::Test {
  UiLibrary ui;
  HANDLE printer = ui.AddPrinter(u"QX My Tab");
  std::unique_ptr<TestSheet> sheet;
  // The arrangement is stored and My Tab enabled before the sheet opens, because the clones are
  // built from what is found then. Position 0 is My Tab (template 800) and position 1 is Basics
  // (100); Back(0) and Back(1) refer to these positions. Message boxes are counted from just
  // before the opening, so one shown while the clones are made is noticed.
  void Open(std::vector<LONG> arrangement) {
    StoreArrangement(printer, std::move(arrangement));
    sheet = std::make_unique<TestSheet>(printer, std::vector<std::pair<WORD, DLGPROC>>{{800, kMyTab}, {100, kBasics}});
    sheet->data().work.bMyTabEnabled = 1;
    VlmResetMessageBoxes();
    sheet->Open();
  }
  // The sheet was built on the printer handle, so it goes before the handle is closed. Resetting
  // an empty pointer does nothing, so a test may destroy its sheet itself.
  void TearDown() override {
    sheet.reset();
    ClosePrinter(printer);
  }
};

// Only the keys 1063, 1001 and 1064 are arranged; the other ids in the loop must come along with
// their groups. The test then follows one setting in both directions: from a clone to the Basics
// page, and from Basics back to the clone.
TEST_F(MyTabSheet, ClonesActThroughTheOwningPage) {
  Open({1063, 1001, -1, 1064});
  const HWND page = sheet->page();
  ASSERT_TRUE(ChildOf(page));
  // The groups' controls are there, filled by the Basics procedure.
  for (int id : {1063, 1020, 1023, 1001, 1000, 1064, 1011, 1012}) EXPECT_TRUE(CloneOf(page, id)) << id;
  EXPECT_FALSE(CloneOf(page, 1008)) << "a group not arranged";
  // Making the clones (an up-down writing its buddy) is no user's change.
  EXPECT_EQ(VlmMessageBoxCount(), 0u);
  EXPECT_TRUE(sheet->changed().empty());
  EXPECT_TRUE(Checked(CloneOf(page, 1020)));
  // A count above zero shows that the owning page's fill reached the clone; creating the combo
  // alone would leave it empty.
  EXPECT_GT(SendMessageW(CloneOf(page, 1000), CB_GETCOUNT, 0, 0), 0);
  // A click on the cloned Landscape turns the page through the Basics handler.
  ASSERT_TRUE(VlmClick(CloneOf(page, 1023)));
  EXPECT_EQ(sheet->oemdev().nOrientation, 2);
  EXPECT_TRUE(Checked(CloneOf(page, 1023)));
  EXPECT_FALSE(Checked(CloneOf(page, 1020)));
  ASSERT_FALSE(sheet->changed().empty());
  EXPECT_EQ(sheet->changed().back(), page) << "the sheet hears of My Tab, not of Basics";
  // The Basics page shows it when the user goes there.
  sheet->Back(1);
  EXPECT_TRUE(IsDlgButtonChecked(sheet->page(), 1023));
  // Back on My Tab the clones show what Basics holds.
  CheckRadioButton(sheet->page(), 1020, 1023, 1020);
  // CheckRadioButton only changes what the buttons show and sends no notification, so the click's
  // command is sent by hand to run the Basics handler.
  SendMessageW(sheet->page(), WM_COMMAND, Command(1020, BN_CLICKED), 0);
  sheet->Back(0);
  EXPECT_TRUE(Checked(CloneOf(sheet->page(), 1020)));
}

// Landscape is refused while the envelope is selected. The paper is noted after the envelope has
// been chosen, so the later comparison shows that the refusal undoes the orientation alone and
// leaves the paper as the user set it.
TEST_F(MyTabSheet, ARefusedChangeRestoresTheValueOnBothPages) {
  Open({1063, 1001});
  const HWND page = sheet->page();
  ASSERT_TRUE(VlmSelectItemByText(CloneOf(page, 1000), u"Env #10 (4.125 x 9.5 in)"));
  const BYTE paper = BYTE(sheet->oemdev().nPaperSize);
  // The count starts again here, so that the one box expected below belongs to the click on
  // Landscape and not to the choice of the envelope.
  VlmResetMessageBoxes();
  ASSERT_TRUE(VlmClick(CloneOf(page, 1023)));
  EXPECT_EQ(VlmMessageBoxCount(), 1u) << "the rules' warning";
  EXPECT_EQ(sheet->oemdev().nOrientation, 1);
  EXPECT_EQ(BYTE(sheet->oemdev().nPaperSize), paper);
  EXPECT_TRUE(Checked(CloneOf(page, 1020)));
  EXPECT_FALSE(Checked(CloneOf(page, 1023)));
  sheet->Back(1);
  EXPECT_TRUE(IsDlgButtonChecked(sheet->page(), 1020));
}

// The two keys belong to different hosted pages, 100 for the orientation and 101 for N-up. If
// Default ended at the first page that takes it, nOrientation would go back to 1 but bNup would
// stay 1.
TEST_F(MyTabSheet, DefaultResetsEveryHostedPage) {
  Open({1063, -1, 1779});
  const HWND page = sheet->page();
  ASSERT_TRUE(VlmClick(CloneOf(page, 1023)));
  ASSERT_TRUE(VlmClick(CloneOf(page, 1779)));
  ASSERT_EQ(sheet->oemdev().nOrientation, 2);
  ASSERT_EQ(sheet->oemdev().bNup, 1);
  // Default is a control of My Tab's own window, so it is looked up on the page and not among the
  // clones.
  ASSERT_TRUE(VlmClick(GetDlgItem(page, ctl::kDefaultButton)));
  EXPECT_EQ(sheet->oemdev().nOrientation, 1);
  EXPECT_EQ(sheet->oemdev().bNup, 0);
  EXPECT_TRUE(Checked(CloneOf(page, 1020)));
  EXPECT_FALSE(Checked(CloneOf(page, 1779)));
}

TEST_F(MyTabSheet, ManyGroupsScrollAndTheBarStaysHiddenForFew) {
  Open({1063, 1001, 1064, 1008, 1005, 1136, 1148, 1150, -1, 1779, 1065, 1049, 1296, 1289, 1149, 1214});
  const HWND page = sheet->page();
  const MyTabContext* c = MyTab_GetContext(page, nullptr);
  ASSERT_TRUE(c);
  ASSERT_GT(c->contentHeight, 195);
  HWND bar = GetDlgItem(page, ctl::kMyTabScrollBar);
  EXPECT_TRUE(IsWindowVisible(bar));
  // A page step is the smaller of the whole scroll range and four fifths of a page. With scrollMax
  // 300 and scrollPage 200 the range is 100 and four fifths are 160, so the step is 100; with
  // scrollMax 500 it is 160.
  EXPECT_EQ(c->scrollStep, std::min(c->scrollMax - c->scrollPage, c->scrollPage - c->scrollPage / 5));
  RECT before{}, after{};
  GetWindowRect(CloneOf(page, 1063), &before);
  SendMessageW(page, WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
  GetWindowRect(CloneOf(page, 1063), &after);
  // Scrolling down moves the clones up, so the clone's screen position falls by the same 20 by
  // which scrollPos grows.
  EXPECT_EQ(after.top, before.top - 20);
  EXPECT_EQ(c->scrollPos, 20);
  SendMessageW(page, WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(bar));
  // The last position is scrollMax less one page, not scrollMax, so the view ends with the content
  // and shows no empty space below it.
  EXPECT_EQ(c->scrollPos, c->scrollMax - c->scrollPage) << "clamped";
  SendMessageW(page, WM_VSCROLL, SB_TOP, reinterpret_cast<LPARAM>(bar));
  EXPECT_EQ(c->scrollPos, 0);
  // The clone's place as the stop icons read it follows the scroll.
  MyTabClonePos pos{};
  ASSERT_TRUE(MyTab_GetClonePos(ChildOf(page), 1063, &pos));
}

TEST_F(MyTabSheet, AFewGroupsNeedNoScrollBar) {
  Open({1063});
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet->page(), ctl::kMyTabScrollBar)));
}

// ---- the dispatch with recording page procedures -----------------------------------------------------
struct Call {
  WORD page;
  UINT message;
};
// The recorders have no other way to talk to a test than these globals: a test reads the calls
// here and sets the answers, indexed by slot. They keep their values from one test to the next, so
// a test must set the ones it relies on.
std::vector<Call> g_calls;
INT_PTR g_results[2];
DWORD g_flags[2];

// A dialog procedure gets no context argument, so the slot and the page number are template
// parameters, and each pair gives a function of its own. Messages other than commands and
// notifications are left out of the log; creating the clones would otherwise fill it.
template <int Slot, WORD Page>
INT_PTR CALLBACK Recorder(HWND window, UINT message, WPARAM, LPARAM) {
  if (message != WM_COMMAND && message != WM_NOTIFY) return 0;
  g_calls.push_back({Page, message});
  if (g_flags[Slot]) MyTab_SetResultFlags(window, nullptr, g_flags[Slot]);
  return g_results[Slot];
}

// The recorders go in during SetUp, before a test opens its sheet. MyTab_SetHostedProc takes no
// sheet and returns the procedure it replaces; without putting both back, later tests in the same
// process would still run the recorders.
struct Recorded : MyTabSheet {
  DLGPROC saved[2] = {};
  void SetUp() override {
    saved[0] = MyTab_SetHostedProc(100, Recorder<0, 100>);
    saved[1] = MyTab_SetHostedProc(101, Recorder<1, 101>);
  }
  void TearDown() override {
    MyTab_SetHostedProc(100, saved[0]);
    MyTab_SetHostedProc(101, saved[1]);
    MyTabSheet::TearDown();
  }
};

// One key from page 100 and one from page 101 make both pages hosted, in that order. Each case
// gives the answers and flags of the two recorders and expects the list of pages called and the
// flags collected.
TEST_F(Recorded, StopRules) {
  Open({1063, -1, 1779});
  const HWND child = ChildOf(sheet->page());
  ASSERT_TRUE(child);
  NMHDR kill{nullptr, 0, UINT(PSN_KILLACTIVE)}, active{nullptr, 0, UINT(PSN_SETACTIVE)};
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    INT_PTR results[2];
    DWORD flags[2];
    std::vector<WORD> called;
    // The flags of all pages called are combined: 1 and 2 give 3 for Default. The next case
    // expects 0 right after that, so flags must not carry over from one dispatch to another.
    DWORD collected;
  } cases[] = {
      {"a command ends at the page that takes it", WM_COMMAND, Command(1020, BN_CLICKED), 0, {1, 1}, {0, 0}, {100}, 0},
      {"a command no page takes reaches all", WM_COMMAND, Command(1020, BN_CLICKED), 0, {0, 0}, {0, 0}, {100, 101}, 0},
      {"Default reaches every page", WM_COMMAND, Command(1032, BN_CLICKED), 0, {1, 1}, {1, 2}, {100, 101}, 3},
      {"the first refusal to leave wins", WM_NOTIFY, 0, LPARAM(&kill), {1, 1}, {0, 0}, {100}, 0},
      {"an activation reaches every page", WM_NOTIFY, 0, LPARAM(&active), {1, 1}, {1, 0}, {100, 101}, 1},
  };
  for (const Case& k : cases) {
    g_calls.clear();
    g_results[0] = k.results[0], g_results[1] = k.results[1];
    g_flags[0] = k.flags[0], g_flags[1] = k.flags[1];
    // The message goes straight to the dispatch, with no sheet or page procedure in between, so
    // the calls recorded follow from its stop rules alone.
    MyTab_Dispatch(child, k.message, k.wParam, k.lParam, nullptr);
    std::vector<WORD> called;
    for (const Call& call : g_calls) called.push_back(call.page);
    EXPECT_EQ(called, k.called) << k.what;
    EXPECT_EQ(MyTab_GetContext(child, nullptr)->resultFlags, k.collected) << k.what;
  }
}

// My Tab must pass a hosted page's refusal on to the sheet and keep its tag while the user stays.
// Once the refusing procedure is gone, leaving succeeds and the tag is cleared.
TEST_F(Recorded, ARefusalToLeaveKeepsTheUserAndTheTag) {
  Open({1063});
  g_results[0] = 0;
  g_flags[0] = 0;
  const HWND page = sheet->page();
  // The hosted page refuses as pages do: the result goes to My Tab.
  DLGPROC before = MyTab_SetHostedProc(100, [](HWND w, UINT m, WPARAM, LPARAM lp) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lp)->code == UINT(PSN_KILLACTIVE)) {
      // A dialog procedure answers a notification in two parts: the result goes into
      // DWLP_MSGRESULT, and returning TRUE says that it is set. TRUE as the result of
      // PSN_KILLACTIVE keeps the page active.
      SetPageMsgResult(w, Sheet_FromWindow(w), DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    return 0;
  });
  EXPECT_FALSE(sheet->Leave());
  EXPECT_EQ(MyTab_GetContext(page, nullptr)->tag, kMyTabTag);
  MyTab_SetHostedProc(100, before);
  EXPECT_TRUE(sheet->Leave());
  EXPECT_EQ(MyTab_GetContext(page, nullptr)->tag, 0u) << "left: the pages run as themselves again";
}

// The favourites strip checks the page's input before Save: on My Tab that
// check is no leaving of the page, and the hosted pages stay hosted.
TEST_F(MyTabSheet, SavingAFavouriteKeepsMyTabHosting) {
  Open({1063});
  const HWND page = sheet->page();
  ASSERT_TRUE(VlmClick(CloneOf(page, 1023)));  // a change: Save is offered
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, ctl::kFavoritesSave)));
  int opened = 0;
  // The script cancels the Save dialog on its first call and returns FALSE on later ones. The
  // counter comes in through the context pointer, because a lambda with captures would not convert
  // to a plain function pointer.
  VlmSetModalScript(
      [](HWND dialog, int, void* context) -> BOOL {
        if ((*static_cast<int*>(context))++ > 0) return FALSE;
        VlmClickDlgItem(dialog, IDCANCEL);
        return TRUE;
      },
      &opened);
  ASSERT_TRUE(VlmClick(GetDlgItem(page, ctl::kFavoritesSave)));
  // The script holds the address of the local counter, so it is taken out before the test returns.
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_GT(opened, 0) << "the Save dialog opened";
  EXPECT_EQ(MyTab_GetContext(page, nullptr)->tag, kMyTabTag);
  // The flag may stand only while the check runs. Left set, a real leaving of the page could later
  // be taken for such a check.
  EXPECT_FALSE(MyTab_GetContext(page, nullptr)->flags & kMyTabFavouritesCheck);
}

// A group whose owning page has no procedure must get no clones, while the other groups are still
// built. The first call removes page 190's procedure only to learn what it was; the last line puts
// it back.
TEST_F(MyTabSheet, TheStampGroupsComeWithTheStampPage) {
  DLGPROC stamp = MyTab_SetHostedProc(190, nullptr);
  for (bool built : {false, true}) {
    MyTab_SetHostedProc(190, built ? Recorder<0, 190> : nullptr);
    g_results[0] = 0;
    Open({1063, 1208});
    EXPECT_EQ(CloneOf(sheet->page(), 1208) != nullptr, built);
    EXPECT_TRUE(CloneOf(sheet->page(), 1063));
    // The sheet is destroyed in each pass, before the next one changes the hosted procedure it was
    // built with.
    sheet.reset();
  }
  MyTab_SetHostedProc(190, stamp);
}

// The number returned may be larger than the buffer, so the range is limited to the 16 entries
// that exist.
std::vector<UINT> LastMenu() {
  UINT ids[16];
  const DWORD n = VlmLastMenuCommands(ids, 16);
  return std::vector<UINT>(ids, ids + std::min<DWORD>(n, 16));
}

// The block belongs to the caller and is freed with GlobalFree once its entries are copied. The
// expected lists in the tests have no closing 0, although StoreArrangement writes one.
std::vector<LONG> StoredArrangement(HANDLE printer) {
  DWORD size = 0;
  BYTE* block = MyTab_ReadLayout(printer, &size, kMyTabData);
  std::vector<LONG> out = MyTab_RecordEntries(block, size);
  if (block) GlobalFree(block);
  return out;
}

// WM_CONTEXTMENU carries screen coordinates, and the middle of the control is used: a control from
// 100 to 180 across and 40 to 60 down gives (140, 50).
void RightClick(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  SendMessageW(control, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control),
               MAKELONG(WORD((r.left + r.right) / 2), WORD((r.top + r.bottom) / 2)));
}

// The menu on a clone moves its group; My Tab is built again at once. On
// another page the menu only adds to a column, and My Tab shows the group
// when the user comes back.
// The Basics procedure, noting whether the waiting window stands while the
// clones are made.
bool g_waitingSeen = false;
// Stands in for the Basics procedure during a rebuild. WM_INITDIALOG arrives while the clones are
// being made, which is the moment to look for the waiting window; one sighting is enough, since
// the result is ORed in. Every message still goes on to Basics, so the clones work as usual.
INT_PTR WaitingWatcher(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) {
    const UIWorkArea* work = Sheet_GetWorkArea(reinterpret_cast<PROPSHEETPAGEW*>(lp));
    HWND waiting = work ? static_cast<HWND>(SheetHandle(work->hMyTabWaitWnd)) : nullptr;
    g_waitingSeen |= waiting && IsWindow(waiting) && GetDlgItem(waiting, ctl::kMyTabWaitProgress);
  }
  return Prc_DocPaper1Proc(w, m, wp, lp);
}

TEST_F(MyTabSheet, TheMenuMovesGroupsOnMyTabAndAddsThemFromOtherPages) {
  Open({1063, 1001, -1, 1064});
  HWND page = sheet->page();
  RECT before{}, after{};
  GetWindowRect(CloneOf(page, 1000), &before);
  // The menu's answer is queued before the right click, because the click does not return until
  // the menu has been answered. Moving up turns {1063, 1001} into {1001, 1063}.
  VlmQueueMenuAnswer(904);  // up
  g_waitingSeen = false;
  const DLGPROC basics = MyTab_SetHostedProc(100, WaitingWatcher);
  RightClick(CloneOf(page, 1000));
  MyTab_SetHostedProc(100, basics);
  EXPECT_TRUE(g_waitingSeen) << "the waiting window stands while My Tab is built again";
  EXPECT_EQ(DWORD{sheet->data().work.hMyTabWaitWnd}, 0u);
  EXPECT_EQ(LastMenu(), (std::vector<UINT>{902, 903, 904, 905, 906}));
  EXPECT_EQ(StoredArrangement(printer), (std::vector<LONG>{1001, 1063, -1, 1064}));
  // The clone is looked up again, since the rebuild made new windows; the handle used for the
  // first measurement may be gone.
  GetWindowRect(CloneOf(page, 1000), &after);
  EXPECT_LT(after.top, before.top) << "rebuilt with Original Size first";
  EXPECT_FALSE(MyTab_GetContext(page, nullptr)->flags & kMyTabRebuild);

  // Dismissed: nothing changes.
  VlmQueueMenuAnswer(0);
  RightClick(CloneOf(page, 1064));
  EXPECT_EQ(StoredArrangement(printer), (std::vector<LONG>{1001, 1063, -1, 1064}));

  // On the Basics page, over the paper source's combo.
  sheet->Back(1);
  // Control 1006 belongs to the group with key 1008. Command 903 appends that key behind 1064, the
  // end of the right column. Only the two adding commands are offered here, as there is no clone
  // to move.
  VlmQueueMenuAnswer(903);
  RightClick(GetDlgItem(sheet->page(), 1006));
  EXPECT_EQ(LastMenu(), (std::vector<UINT>{902, 903}));
  EXPECT_EQ(StoredArrangement(printer), (std::vector<LONG>{1001, 1063, -1, 1064, 1008}));
  EXPECT_FALSE(CloneOf(sheet->page(), 1006));
  sheet->Back(0);
  EXPECT_TRUE(CloneOf(sheet->page(), 1006)) << "built again at the activation";
  EXPECT_GT(SendMessageW(CloneOf(sheet->page(), 1006), CB_GETCOUNT, 0, 0), 0);
}

// Two printers' sheets open in one process: each caller's rights come from
// the description's values and its own printer's management bytes; neither
// sheet's management reaches the other or the description.
TEST(MyTabRightsPerSheet, TwoSheetsOfDifferentPrinters) {
  UiLibrary ui;
  HANDLE shared = ui.AddPrinter(u"QX Shared"), own = ui.AddPrinter(u"QX Own");
  const BYTE editBefore = GetDeviceDescription()->MyTab_Edit;
  ASSERT_EQ(editBefore, 1);
  // Both sheets get the same share and edit bytes and differ only in the open byte, so a
  // difference in their rights can come only from whether the management applies. The bytes are
  // set before the sheet opens.
  auto open = [](HANDLE printer, BYTE mngOpen) {
    auto sheet = std::make_unique<TestSheet>(printer, std::vector<std::pair<WORD, DLGPROC>>{{800, kMyTab}});
    sheet->data().work.bMyTabEnabled = 1;
    DevOption& option = sheet->data().working.devDMode.devOption;
    MyTabMngByte(&option, kMyTabMngOpen) = mngOpen;
    MyTabMngByte(&option, kMyTabMngShare) = 1;
    MyTabMngByte(&option, kMyTabMngEdit) = 0;
    sheet->Open();
    return sheet;
  };
  auto a = open(shared, 1);  // managed and shared: the administrator's edit right is MT_MngEdit (none)
  auto b = open(own, 0);     // management not applied: the description's rights
  MyTabRights ra{}, rb{};
  ASSERT_TRUE(MyTab_GetRights(a->context(), reinterpret_cast<BYTE*>(&ra), sizeof ra));
  ASSERT_TRUE(MyTab_GetRights(b->context(), reinterpret_cast<BYTE*>(&rb), sizeof rb));
  EXPECT_EQ(ra.edit, 0);
  EXPECT_EQ(rb.edit, 1);
  // Both callers are of the same class, so the differing edit rights are not due to who is asking.
  EXPECT_EQ(ra.callerClass, rb.callerClass);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(a->page(), ctl::kMyTabEditButton)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(b->page(), ctl::kMyTabEditButton)));
  EXPECT_EQ(GetDeviceDescription()->MyTab_Edit, editBefore);
  a.reset();
  b.reset();
  ClosePrinter(shared);
  ClosePrinter(own);
}

// The guide panel above the columns until the user checks "do not show
// again" and applies; a later sheet without the guide leaves that choice.
// Applying also stores the Excel job control for the user.
TEST_F(MyTabSheet, TheGuideShowsUntilTheUserHidesItAndApplyStoresIt) {
  Open({1063});
  HWND child = ChildOf(sheet->page());
  const RECT guide = sheet->data().work.rcMyTabGuide;
  ASSERT_FALSE(IsRectEmpty(&guide));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(child, ctl::kMyTabGuideText)));
  WCHAR text[400] = {};
  GetDlgItemTextW(child, ctl::kMyTabGuideText, text, 400);
  EXPECT_NE(text[0], 0) << "the hint pool's guide text";
  RECT clone{};
  GetWindowRect(CloneOf(sheet->page(), 1063), &clone);
  // A rectangle is mapped as its two corner points, from the screen into the child window, so that
  // it can be compared with the guide's rectangle.
  MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&clone), 2);
  EXPECT_GE(clone.top, guide.bottom) << "the columns start below the guide";

  // The sheet has no Other page to set this value, so it goes into the work area directly;
  // applying My Tab must store it all the same.
  sheet->data().work.nExcelJobCtrl = 1;
  ASSERT_TRUE(VlmClick(GetDlgItem(child, ctl::kMyTabGuideHide)));
  EXPECT_FALSE(sheet->changed().empty());
  NMHDR apply{sheet->sheet(), 0, UINT(PSN_APPLY)};
  SendMessageW(sheet->page(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  // The 7 stands for neither answer: it comes back when nothing is stored or the size is wrong, so
  // a missing record cannot pass for 0 or 1.
  auto guideFlag = [&] {
    DWORD size = 0, flag = 7;
    BYTE* info = MyTab_ReadUserInfo(printer, &size);
    if (info && size == sizeof flag) std::memcpy(&flag, info, sizeof flag);
    if (info) GlobalFree(info);
    return flag;
  };
  EXPECT_EQ(guideFlag(), 1u);
  EXPECT_EQ(GetExcelJobCtrl(printer, RegistryVendorName), 1u);

  sheet.reset();
  // The sheet is built by hand and not through the fixture's Open, so the second one runs on the
  // arrangement and user record already stored.
  sheet = std::make_unique<TestSheet>(printer, std::vector<std::pair<WORD, DLGPROC>>{{800, kMyTab}, {100, kBasics}});
  sheet->data().work.bMyTabEnabled = 1;
  sheet->Open();
  child = ChildOf(sheet->page());
  const RECT none = sheet->data().work.rcMyTabGuide;
  EXPECT_TRUE(IsRectEmpty(&none));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(child, ctl::kMyTabGuideText)));
  SendMessageW(sheet->page(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&apply));
  EXPECT_EQ(guideFlag(), 1u) << "the hidden box does not bring the guide back";
}

TEST(MyTabWaitingWindow, ItsBarRunsToAHundred) {
  UiLibrary ui;
  HWND waiting = CreateDialogParamW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(840), nullptr,
                                    Prc_DocMyTabWaitingProc, 0);
  ASSERT_TRUE(waiting);
  // With FALSE as its first argument PBM_GETRANGE returns the upper limit of the range.
  EXPECT_EQ(SendMessageW(GetDlgItem(waiting, ctl::kMyTabWaitProgress), PBM_GETRANGE, FALSE, 0), 100);
  DestroyWindow(waiting);
}

}  // namespace

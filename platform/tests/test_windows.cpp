// The window tree, messages, focus, timers, input state, message boxes and
// scroll bars behave as Windows' do.
#include "winsys_fixture.h"

#include <cstring>

namespace {

using namespace winsys;
using Windows = WinsysTest;

// Logs the messages the tests look at and then hands every message on to DefWindowProcW, so the
// windows otherwise behave in the default way. Tests compare the log to check the order of
// delivery.
LRESULT CALLBACK LoggingProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  char name[32] = {};
  // The text is fetched only for messages that log a name. On Windows, GetWindowTextW sends
  // WM_GETTEXT to this same procedure, so fetching it for every message would recurse without end.
  if (m == WM_DESTROY || m == WM_NCDESTROY || m == WM_SETFOCUS || m == WM_KILLFOCUS) {
    WCHAR text[32] = {};
    GetWindowTextW(w, text, 32);
    std::snprintf(name, sizeof name, "%s", vlmtest::U8(text).c_str());
  }
  switch (m) {
    case WM_DESTROY: Log().push_back(std::string("destroy ") + name); break;
    case WM_NCDESTROY: Log().push_back(std::string("ncdestroy ") + name); break;
    case WM_SETFOCUS: Log().push_back(std::string("setfocus ") + name); break;
    case WM_KILLFOCUS: Log().push_back(std::string("killfocus ") + name); break;
    // The clock's value is logged too, so a test can tell when a timer fired and not only that it
    // did.
    case WM_TIMER: Log().push_back("timer " + std::to_string(wp) + " at " + std::to_string(VlmClockNow())); break;
    case WM_USER + 7: Log().push_back("posted " + std::to_string(wp)); break;
    default: break;
  }
  return DefWindowProcW(w, m, wp, lp);
}

// The result is ignored, so calling this when the class is already registered does no harm. The 16
// extra bytes hold two pointer-sized values, at offsets 0 and 8.
void RegisterLogging() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = LoggingProc;
  wc.lpszClassName = u"VlmTestLogging";
  wc.cbWndExtra = 16;
  RegisterClassExW(&wc);
}

// Every window gets the same place and size, (10, 20) and 100 by 50, which the geometry test
// relies on. For a child the menu argument carries the control id; for a popup the default 0 means
// no menu.
HWND Make(const char16_t* text, DWORD style, HWND parent, int id = 0) {
  return CreateWindowExW(0, u"VlmTestLogging", text, style, 10, 20, 100, 50, parent,
                         reinterpret_cast<HMENU>(UINT_PTR(id)), nullptr, nullptr);
}

TEST_F(Windows, ClassesRegisterOnceAndCreationChecksItsArguments) {
  RegisterLogging();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = LoggingProc;
  // Differs from the registered name only in case, so the refusal shows that class names are
  // compared without regard to case.
  wc.lpszClassName = u"vlmtestlogging";
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
  EXPECT_EQ(Make(u"orphan", WS_CHILD, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TLW_WITH_WSCHILD));
  // The predefined atoms name the standard classes.
  HWND top = Keep(Make(u"top", WS_POPUP, nullptr));
  // 0x80 is passed as an atom in place of a name, and the class name read back below must be
  // Button.
  HWND b = CreateWindowExW(0, MAKEINTRESOURCEW(0x80), u"B", WS_CHILD, 0, 0, 10, 10, top, reinterpret_cast<HMENU>(5),
                           nullptr, nullptr);
  WCHAR cls[16];
  ASSERT_NE(b, nullptr);
  GetClassNameW(b, cls, 16);
  EXPECT_EQ(std::u16string(cls), u"Button");
}

TEST_F(Windows, TreeIdsLongValuesAndGeometry) {
  RegisterLogging();
  // The caption style matters: it gives the window the frame and title bar that shift its children
  // on the screen.
  HWND top = Keep(CreateWindowExW(0, u"VlmTestLogging", u"top", WS_POPUP | WS_CAPTION, 100, 50, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr));
  HWND a = Make(u"a", WS_CHILD | WS_VISIBLE, top, 11);
  HWND b = Make(u"b", WS_CHILD | WS_VISIBLE, top, 12);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetDlgItem(top, 12), b);
  EXPECT_EQ(GetDlgCtrlID(b), 12);
  EXPECT_EQ(GetParent(a), top);
  EXPECT_EQ(GetAncestor(b, GA_ROOT), top);
  // The previous value is returned, which is 0 because extra bytes start out zeroed.
  EXPECT_EQ(SetWindowLongPtrW(a, 8, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(a, 8), 0x1234);
  // Offset 16 is just past the extra bytes. The returned 0 could also be a stored value, so the
  // last error is what tells the failure.
  EXPECT_EQ(GetWindowLongPtrW(a, 16), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  // Child rectangles are in the parent's client coordinates: frame 3, caption 19.
  RECT r;
  GetWindowRect(a, &r);
  // 100 + 3 + 10 = 113 across, and 50 + 3 + 19 + 20 = 92 down.
  EXPECT_EQ(r.left, 100 + 3 + 10);
  EXPECT_EQ(r.top, 50 + 3 + 19 + 20);
  POINT p{0, 0};
  MapWindowPoints(a, top, &p, 1);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 20);
  // The child has no frame, so its client origin is the corner of its window rectangle, and an
  // offset of (5, 6) from that corner comes back unchanged.
  POINT s{r.left + 5, r.top + 6};
  ScreenToClient(a, &s);
  EXPECT_EQ(s.x, 5);
  EXPECT_EQ(s.y, 6);
  MoveWindow(a, 1, 2, 30, 40, FALSE);
  RECT c;
  GetClientRect(a, &c);
  EXPECT_EQ(c.right, 30);
  EXPECT_EQ(c.bottom, 40);
  WCHAR text[8];
  EXPECT_EQ(GetWindowTextW(a, text, 8), 1);
  EXPECT_EQ(std::u16string(text), u"a");
}

TEST_F(Windows, VisibleFollowsAncestorsAndEnabledIsItsOwnBit) {
  RegisterLogging();
  // Created without WS_VISIBLE, so the child starts with its own visible bit set under a hidden
  // parent.
  HWND top = Keep(Make(u"top", WS_POPUP, nullptr));
  HWND child = Make(u"c", WS_CHILD | WS_VISIBLE, top);
  EXPECT_FALSE(IsWindowVisible(child)) << "a visible child of a hidden parent is not visible";
  ShowWindow(top, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(child, SW_HIDE)) << "ShowWindow answers the previous visibility";
  EXPECT_FALSE(EnableWindow(child, FALSE)) << "EnableWindow answers whether it was disabled";
  EXPECT_TRUE(EnableWindow(child, TRUE));
  EXPECT_FALSE(IsWindowVisible(child)) << "a hidden control stays hidden when enabled";
  EXPECT_TRUE(IsWindowEnabled(child));
  // Disabling the parent leaves the child's own bit alone, so IsWindowEnabled still answers TRUE
  // for the child.
  EnableWindow(top, FALSE);
  EXPECT_TRUE(IsWindowEnabled(child)) << "enabled is the window's own bit";
  EXPECT_FALSE(VlmClick(child)) << "the user cannot reach a hidden control";
}

LRESULT CALLBACK OuterSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK InnerSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp);
// Each holds the procedure that its subclass replaced. They are globals, so the two subclasses can
// serve only one window at a time.
WNDPROC g_beforeInner = nullptr, g_beforeOuter = nullptr;

LRESULT CALLBACK InnerSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 1) Log().push_back("inner");
  return CallWindowProcW(g_beforeInner, w, m, wp, lp);
}
LRESULT CALLBACK OuterSubclass(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_USER + 1) Log().push_back("outer");
  return CallWindowProcW(g_beforeOuter, w, m, wp, lp);
}

TEST_F(Windows, SubclassesStackAndUnwindThroughCallWindowProc) {
  HWND top = Keep(CreateWindowExW(0, u"Edit", u"x", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr));
  WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(top, GWLP_WNDPROC));
  // Inner goes in first, directly above the Edit procedure, and outer then replaces inner. The
  // second call therefore returns InnerSubclass as the previous procedure.
  g_beforeInner = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InnerSubclass)));
  g_beforeOuter = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(top, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OuterSubclass)));
  EXPECT_EQ(g_beforeInner, original);
  EXPECT_EQ(g_beforeOuter, InnerSubclass);
  SendMessageW(top, WM_USER + 1, 0, 0);
  // The procedure installed last sees the message first and passes it down through the one it
  // saved.
  EXPECT_EQ(Log(), (std::vector<std::string>{"outer", "inner"}));
  // The original procedure still answers at the bottom of the stack.
  EXPECT_EQ(SendMessageW(top, EM_GETLIMITTEXT, 0, 0), 32767);
}

TEST_F(Windows, DestroyReachesParentFirstThenFreesChildrenFirst) {
  RegisterLogging();
  HWND top = Make(u"top", WS_POPUP, nullptr);
  HWND mid = Make(u"mid", WS_CHILD, top);
  Make(u"leaf", WS_CHILD, mid);
  Make(u"second", WS_CHILD, top);
  // Gives the focus to a window that is about to be destroyed; the log is cleared afterwards so
  // that its setfocus entry does not count.
  SetFocus(mid);
  Log().clear();
  EXPECT_TRUE(DestroyWindow(top));
  // WM_DESTROY runs from the top down, WM_NCDESTROY from the leaves up, with siblings in creation
  // order in both passes. There is no "killfocus mid" entry: the focus is dropped without that
  // message reaching the window.
  EXPECT_EQ(Log(), (std::vector<std::string>{"destroy top", "destroy mid", "destroy leaf", "destroy second",
                                             "ncdestroy leaf", "ncdestroy mid", "ncdestroy second", "ncdestroy top"}));
  EXPECT_FALSE(IsWindow(mid));
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Windows, FocusMovesWithKillThenSet) {
  RegisterLogging();
  HWND top = Keep(Make(u"top", WS_POPUP | WS_VISIBLE, nullptr));
  HWND a = Make(u"a", WS_CHILD | WS_VISIBLE, top);
  HWND b = Make(u"b", WS_CHILD | WS_VISIBLE, top);
  SetFocus(a);
  Log().clear();
  // SetFocus returns the window that had the focus before, and the old window hears of the loss
  // before the new one hears of the gain.
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(Log(), (std::vector<std::string>{"killfocus a", "setfocus b"}));
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr) << "a window being disabled loses the focus";
  EXPECT_EQ(SetFocus(b), nullptr) << "a disabled window cannot take the focus";
}

TEST_F(Windows, PostedMessagesWaitForTheQueueToBeDrained) {
  RegisterLogging();
  HWND top = Keep(Make(u"top", WS_POPUP, nullptr));
  EXPECT_TRUE(PostMessageW(top, WM_USER + 7, 1, 0));
  EXPECT_TRUE(PostMessageW(top, WM_USER + 7, 2, 0));
  EXPECT_TRUE(Log().empty());
  MSG msg;
  // PM_NOREMOVE leaves the message in the queue, which is why the drain below still counts two.
  EXPECT_TRUE(PeekMessageW(&msg, top, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  EXPECT_EQ(VlmDrainMessages(0), 2u);
  EXPECT_EQ(Log(), (std::vector<std::string>{"posted 1", "posted 2"}));
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE) << "an empty queue never waits: the loop ends";
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  // A handle that belongs to no window is refused when the message is posted.
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(0x4242), WM_USER, 0, 0));
}

TEST_F(Windows, TimersFireOnlyWhenTheClockPassesThem) {
  RegisterLogging();
  HWND top = Keep(Make(u"top", WS_POPUP, nullptr));
  // Expected times are relative to this value, so the test does not depend on where the clock
  // starts.
  DWORD start = VlmClockNow();
  SetTimer(top, 7, 100, nullptr);
  // 99 is one short of the period, and the further 1 reaches it exactly, so a timer fires at its
  // due time and not after it.
  VlmAdvanceClock(99);
  EXPECT_TRUE(Log().empty());
  VlmAdvanceClock(1);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0], "timer 7 at " + std::to_string(start + 100));
  // Moves the clock from +100 to +350. Both periods passed on the way give a message of their own,
  // not one merged message, which makes three with the first.
  VlmAdvanceClock(250);
  EXPECT_EQ(Log().size(), 3u) << "due at +200 and +300";
  KillTimer(top, 7);
  VlmAdvanceClock(1000);
  EXPECT_EQ(Log().size(), 3u);
  EXPECT_FALSE(KillTimer(top, 7));
}

TEST_F(Windows, KeyStateAndCursorAreWhatTheHostSets) {
  // Setting the left key must also show in the general VK_SHIFT; the bit 0x8000 means the key is
  // down.
  VlmSetKeyState(VK_LSHIFT, TRUE);
  EXPECT_TRUE(GetKeyState(VK_SHIFT) & 0x8000);
  EXPECT_TRUE(GetAsyncKeyState(VK_LSHIFT) & 0x8000);
  VlmSetKeyState(VK_LSHIFT, FALSE);
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
  VlmSetCursorPos(33, 44);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 33);
  // The position is packed with x in the low word and y in the high word.
  EXPECT_EQ(GetMessagePos(), DWORD(MAKELONG(33, 44)));
}

TEST_F(Windows, MessageBoxesAnswerFromTheQueueAndAreRecorded) {
  // Each queued answer serves one box, so the two boxes after the first find the queue empty and
  // get the escape result.
  VlmQueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Question", MB_YESNO | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Gone", u"Note", MB_OK | MB_ICONINFORMATION), IDOK) << "Escape on an OK box is OK";
  EXPECT_EQ(MessageBoxW(nullptr, u"Stop?", u"Q", MB_OKCANCEL), IDCANCEL) << "no answer queued: the user escapes";
  VlmQueueMessageBoxAnswer(IDRETRY);
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", MB_OKCANCEL), IDCANCEL) << "an answer that is no button of the box";
  // An invalid type returns 0 and leaves no record, so these five calls give a count of four.
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", 0x0F), 0);
  ASSERT_EQ(VlmMessageBoxCount(), 4u);
  VLM_MESSAGEBOX_RECORD rec;
  ASSERT_TRUE(VlmGetMessageBox(0, &rec));
  EXPECT_EQ(std::u16string(rec.caption), u"Question");
  EXPECT_EQ(std::u16string(rec.text), u"Replace?");
  EXPECT_EQ(rec.type, UINT(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(rec.answer, IDYES);
}

TEST_F(Windows, ScrollPositionsStayWithinTheRangeThePageLeaves) {
  HWND top = Keep(CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VSCROLL, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                  nullptr));
  // The last position that still shows a full page is 99 - 10 + 1 = 90, so the requested 200 is
  // cut to 90.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 200, 0};
  EXPECT_EQ(SetScrollInfo(top, SB_VERT, &si, FALSE), 90);
  // Returns the previous position, 90, while the new one is raised from -5 to the minimum, 0.
  EXPECT_EQ(SetScrollPos(top, SB_VERT, -5, FALSE), 90);
  EXPECT_EQ(GetScrollPos(top, SB_VERT), 0);
  SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(top, SB_VERT, &out));
  EXPECT_EQ(out.nMax, 99);
  EXPECT_EQ(out.nPage, 10u);
  HWND bar = Keep(CreateWindowExW(0, u"ScrollBar", u"", WS_POPUP | SBS_VERT, 0, 0, 17, 100, nullptr, nullptr, nullptr,
                                  nullptr));
  // No page size is set here, so the position may go up to the maximum itself and 20 is cut to 10.
  SetScrollRange(bar, SB_CTL, 0, 10, FALSE);
  EXPECT_EQ(SendMessageW(bar, SBM_SETPOS, 20, FALSE), 0);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 10);
}

TEST_F(Windows, SystemValuesComeFromAFixedTable) {
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(8, 16));
  struct {
    int a, b, c, want;
  } muldiv[] = {{7, 3, 2, 11}, {-7, 3, 2, -11}, {5, 1, 0, -1}, {0x7FFFFFFF, 2, 1, -1}, {10, 96, 72, 13}};
  for (auto& m : muldiv) EXPECT_EQ(MulDiv(m.a, m.b, m.c), m.want) << m.a << "*" << m.b << "/" << m.c;
}

}  // namespace

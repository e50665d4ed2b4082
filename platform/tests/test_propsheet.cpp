// Property sheets: pages made when first shown, PSN_* to the current page or
// to every page made, OK / Apply / Cancel as a user presses them, pages
// destroyed in order.
#include "winsys_fixture.h"

namespace {

using namespace winsys;
using vlmtest::DlgTemplate;
using PropertySheets = WinsysTest;

// A code without a name is logged as a number, so an unexpected notification breaks the log
// comparison instead of passing unseen. PSN_* codes are negative numbers held in a UINT, hence the
// cast to int.
std::string PsnName(UINT code) {
  switch (code) {
    case PSN_SETACTIVE: return "SETACTIVE";
    case PSN_KILLACTIVE: return "KILLACTIVE";
    case PSN_APPLY: return "APPLY";
    case PSN_RESET: return "RESET";
    case PSN_HELP: return "HELP";
    case PSN_QUERYCANCEL: return "QUERYCANCEL";
    default: return std::to_string(int(code));
  }
}

// The id of the page that refuses to be left; -1 matches none, since the ids are 0 to 2. It
// outlives a test, so whoever sets it must put it back.
LPARAM g_refuseKillActive = -1;

INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* psp = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
      // Only WM_INITDIALOG brings the page's PROPSHEETPAGEW, so the id is stored in the window,
      // where later messages find it.
      SetWindowLongPtrW(page, DWLP_USER, psp->lParam);
      Log().push_back("init " + std::to_string(psp->lParam));
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<PSHNOTIFY*>(lParam);
      LPARAM id = GetWindowLongPtrW(page, DWLP_USER);
      // For PSN_APPLY, lParam is nonzero when OK was pressed and zero for Apply, which gives log
      // entries such as "APPLY 0 ok" and "APPLY 0 apply".
      Log().push_back(PsnName(n->hdr.code) + " " + std::to_string(id) +
                      (n->hdr.code == PSN_APPLY ? (n->lParam ? " ok" : " apply") : ""));
      if (n->hdr.code == PSN_KILLACTIVE && id == g_refuseKillActive) {
        // A dialog procedure's return value only says that the message was handled; the answer to
        // the notification goes through DWLP_MSGRESULT, where TRUE keeps the page active.
        SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY: Log().push_back("destroy " + std::to_string(GetWindowLongPtrW(page, DWLP_USER))); return FALSE;
    default: return FALSE;
  }
}

// Three pages built from one template, each with its index as id. The pages point into bytes and
// the header points at pages, so a copy would still refer to the original, and the object must
// outlive the sheet.
struct Fixture {
  Fixture() {
    DlgTemplate t(false, WS_CHILD | DS_CONTROL, 0, 0, 150, 80);
    t.Font(8, u"MS Shell Dlg").Title(u"From template");
    t.Item(vlmtest::kButton, 100, u"Option", BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 7, 7, 80, 10);
    bytes = t.Build();
    const char16_t* titles[] = {u"Paper", u"Layout", nullptr};
    for (int i = 0; i < 3; ++i) {
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof p;
      // The third page has no title of its own and no PSP_USETITLE, so its tab has to show the
      // template's "From template".
      p.dwFlags = PSP_DLGINDIRECT | (titles[i] ? PSP_USETITLE : 0);
      p.pResource = reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
      p.pszTitle = titles[i];
      p.pfnDlgProc = PageProc;
      p.lParam = i;
      pages[i] = p;
    }
    header.dwSize = sizeof header;
    // Makes the sheet read ppsp as an array of page structures; without the flag the same field is
    // taken as an array of page handles.
    header.dwFlags = PSH_PROPSHEETPAGE;
    header.pszCaption = u"Sheet";
    header.nPages = 3;
    header.ppsp = pages;
  }
  std::vector<BYTE> bytes;
  PROPSHEETPAGEW pages[3];
  PROPSHEETHEADERW header{};
};

TEST_F(PropertySheets, ApplyReachesEveryMadePageAndCancelResetsThem) {
  Fixture f;
  int step = 0;
  HWND tabSeen = nullptr;
  std::vector<std::u16string> tabTexts;
  // Acts as the user, one step for each call: read the tabs and go to the second, press Apply,
  // then Cancel. It captures locals by reference, so they must live until PropertySheetW returns.
  Script script = [&](HWND sheet, int) {
    switch (step++) {
      case 0: {
        tabSeen = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
        for (int i = 0; i < int(SendMessageW(tabSeen, TCM_GETITEMCOUNT, 0, 0)); ++i) {
          WCHAR text[32];
          TCITEMW item{TCIF_TEXT, 0, 0, text, 32, 0, 0};
          SendMessageW(tabSeen, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
          tabTexts.push_back(text);
        }
        VlmSelectTab(tabSeen, 1);
        return true;
      }
      case 1: {
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        // Apply stays disabled until a page reports a change with PSM_CHANGED, so both states are
        // checked around that message.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
        SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ID_APPLY_NOW)));
        Log().push_back("-- apply");
        VlmPressSheetButton(sheet, PSBTN_APPLYNOW);
        return true;
      }
      default:
        Log().push_back("-- cancel");
        VlmPressSheetButton(sheet, PSBTN_CANCEL);
        return true;
    }
  };
  VlmSetModalScript(RunScript, &script);
  EXPECT_EQ(PropertySheetW(&f.header), 1) << "Apply was pressed before Cancel";
  EXPECT_EQ(tabTexts, (std::vector<std::u16string>{u"Paper", u"Layout", u"From template"}));
  // KILLACTIVE and QUERYCANCEL go to the current page alone, while APPLY and RESET go to both
  // pages that were shown. Page 2 was never visited, so it has no entry at all, not even a
  // destroy.
  EXPECT_EQ(Log(), (std::vector<std::string>{"init 0", "SETACTIVE 0", "KILLACTIVE 0", "init 1", "SETACTIVE 1",
                                             "-- apply", "KILLACTIVE 1", "APPLY 0 apply", "APPLY 1 apply",
                                             "-- cancel", "QUERYCANCEL 1", "RESET 0", "RESET 1", "destroy 0",
                                             "destroy 1"}));
}

TEST_F(PropertySheets, OkAppliesWithTheOkFlagAndCancelAloneReturnsZero) {
  Fixture f;
  Script ok = [&](HWND sheet, int) {
    VlmPressSheetButton(sheet, PSBTN_OK);
    return true;
  };
  VlmSetModalScript(RunScript, &ok);
  EXPECT_EQ(PropertySheetW(&f.header), 1);
  EXPECT_EQ(Log(), (std::vector<std::string>{"init 0", "SETACTIVE 0", "KILLACTIVE 0", "APPLY 0 ok", "destroy 0"}));
  Log().clear();
  // With no script set, the modal sheet is cancelled at once.
  VlmSetModalScript(nullptr, nullptr);
  // Starting on the last page makes just that one; pages 0 and 1 leave no trace in the log.
  f.header.nStartPage = 2;
  EXPECT_EQ(PropertySheetW(&f.header), 0) << "the user escapes at once";
  EXPECT_EQ(Log(), (std::vector<std::string>{"init 2", "SETACTIVE 2", "QUERYCANCEL 2", "RESET 2", "destroy 2"}));
}

TEST_F(PropertySheets, APageThatRefusesToBeLeftKeepsItsTab) {
  Fixture f;
  // A modeless sheet makes PropertySheetW return the window instead of a result, so the test
  // drives it directly, without a script.
  f.header.dwFlags |= PSH_MODELESS;
  HWND sheet = Keep(reinterpret_cast<HWND>(PropertySheetW(&f.header)));
  ASSERT_TRUE(IsWindow(sheet));
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
  // Page 0 is the current one, so its refusal must undo the move to tab 2. The value is reset
  // before the second try, which then succeeds.
  g_refuseKillActive = 0;
  VlmSelectTab(tab, 2);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  g_refuseKillActive = -1;
  VlmSelectTab(tab, 2);
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  // Turns the current page's window back into an index, which shows that the page changed along
  // with the tab.
  EXPECT_EQ(SendMessageW(sheet, PSM_HWNDTOINDEX, SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0), 2);
  // A page made from a template in memory has no resource id to select it by.
  EXPECT_FALSE(SendMessageW(sheet, PSM_SETCURSELID, 0, 100));
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
  // OK only ends a modeless sheet; its window remains. A null current page is the sign on which
  // the owner destroys it, as the test does next.
  VlmPressSheetButton(sheet, PSBTN_OK);
  EXPECT_EQ(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 0) << "a closed modeless sheet has no current page";
  DestroyWindow(sheet);
  // Pages 0 and 2 were made, and they go in order, so page 2 is the last entry.
  EXPECT_EQ(Log().back(), "destroy 2");
}

}  // namespace

namespace {

using namespace winsys;

// What the sheet procedures and the page procedure share. The item, dlgPage and bytes handed over
// during INIT are used after that call returns, so they live here and not on SheetProc's stack.
struct CpsuiCase {
  std::vector<BYTE> bytes;
  HANDLE firstPage = nullptr;
  PFNCOMPROPSHEET fn = nullptr;
  HANDLE sheet = nullptr;
  COMPROPSHEETUI ui{};
  DLGPAGE dlgPage{};
  OPTITEM item{};
};
// Set by UseCase and cleared when a test ends, because it points to a local of that test.
// CpsuiPageProc gets no pointer of its own and finds the case here.
CpsuiCase* g_case = nullptr;

// A page as the driver's trampoline behaves: Apply sets the sheet's result.
INT_PTR CALLBACK CpsuiPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
    Log().push_back("page apply");
    // Reports the result through the function and handle saved during INIT, so in the log each
    // "page apply" is followed by a SET_RESULT.
    g_case->fn(g_case->sheet, CPSFUNC_SET_RESULT, reinterpret_cast<LPARAM>(g_case->firstPage), CPSUI_OK);
  }
  (void)page;
  // Zero for PSN_APPLY means no objection, so the sheet may close.
  return message == WM_INITDIALOG;
}

// Logs the reason as a plain number, which is how it appears in the expected log, and asks for no
// further action.
LONG CpsuiCallback(PCPSUICBPARAM p) {
  Log().push_back("callback " + std::to_string(p->Reason) + " items " + std::to_string(p->cOptItem));
  return CPSUICB_ACTION_NONE;
}

// Called once for each stage of the sheet's life. It returns 1 for the reasons it handles and -1
// for others, and leaves its outcome in info->Result.
LONG SheetProc(PPROPSHEETUI_INFO info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      Log().push_back("INIT " + std::to_string(info->lParamInit));
      g_case->fn = info->pfnComPropSheet;
      g_case->sheet = info->hComPropSheet;
      PROPSHEETPAGEW p{};
      p.dwSize = sizeof p;
      p.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
      p.pResource = reinterpret_cast<const DLGTEMPLATE*>(g_case->bytes.data());
      p.pszTitle = u"Basic";
      p.pfnDlgProc = CpsuiPageProc;
      HPROPSHEETPAGE h = CreatePropertySheetPageW(&p);
      // The handle returned for the added page is the one CPSFUNC_SET_RESULT later needs to say
      // which page the result comes from.
      g_case->firstPage = reinterpret_cast<HANDLE>(
          info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, reinterpret_cast<LPARAM>(h), 0));
      g_case->item.cbSize = sizeof(OPTITEM);
      g_case->item.Level = 1;
      // Asks for the callback on this item; the logged "callback 6 items 1" depends on it.
      g_case->item.Flags = OPTIF_CALLBACK;
      g_case->item.Sel = 64000;
      g_case->item.DMPubID = 100;
      g_case->dlgPage = DLGPAGE{sizeof(DLGPAGE), DPF_USE_HDLGTEMPLATE, CpsuiPageProc, const_cast<LPWSTR>(u"Tree"), 0, {}};
      // The template handle shares a union with a template id, and braces set only a union's first
      // member, so it is assigned separately. DPF_USE_HDLGTEMPLATE says which of the two is valid.
      g_case->dlgPage.hDlgTemplate = g_case->bytes.data();
      g_case->ui.cbSize = sizeof(COMPROPSHEETUI);
      g_case->ui.pfnCallBack = CpsuiCallback;
      g_case->ui.pOptItem = &g_case->item;
      g_case->ui.cOptItem = 1;
      g_case->ui.pDlgPage = &g_case->dlgPage;
      g_case->ui.cDlgPage = 1;
      LONG added = 0;
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&g_case->ui),
                            reinterpret_cast<LPARAM>(&added));
      // Two pages in the sheet, one of them from the COMPROPSHEETUI: "pages 2 added 1".
      Log().push_back("pages " + std::to_string(info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_GET_PAGECOUNT, 0, 0)) +
                      " added " + std::to_string(added));
      info->Result = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      // PSUIHDRF_PROPTITLE has "Properties" put after the title, so "QX" becomes "QX Properties".
      h->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      h->pTitle = const_cast<LPWSTR>(u"QX");
      Log().push_back("GET_INFO_HEADER");
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* r = reinterpret_cast<PSETRESULT_INFO>(lParam);
      Log().push_back("SET_RESULT " + std::to_string(r->Result));
      // Passes the result on: the caller of CommonPropertySheetUIW gets it, or the outer procedure
      // when this one was added by another.
      info->Result = DWORD(r->Result);
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY: Log().push_back("DESTROY"); return 1;
    default: return -1;
  }
}

// The case the sheet procedures build their pages from: an empty page.
void UseCase(CpsuiCase& c) {
  vlmtest::DlgTemplate t(false, WS_CHILD | DS_CONTROL, 0, 0, 120, 60);
  t.Font(8, u"MS Shell Dlg");
  // The template must exist before the common UI starts, since SheetProc takes its address during
  // INIT.
  c.bytes = t.Build();
  g_case = &c;
}

// Runs the common UI over `proc` with OK pressed (after visiting the second
// tab when asked); the sheet's caption and whether it had an Apply button.
struct CommonUiRun {
  LONG outcome = 0;
  // Neither CPSUI_OK nor CPSUI_CANCEL, so a result that is never written is noticed.
  DWORD result = 99;
  std::u16string caption;
  bool apply = false;
};
CommonUiRun RunCommonUi(PFNPROPSHEETUI proc, LPARAM param, bool visitSecondTab) {
  CommonUiRun run;
  // The caption and the Apply button can be read only while the sheet is open, so this happens
  // before OK is pressed.
  Script script = [&](HWND sheet, int) {
    WCHAR text[64];
    GetWindowTextW(sheet, text, 64);
    run.caption = text;
    run.apply = GetDlgItem(sheet, ID_APPLY_NOW) != nullptr;
    // Showing the second tab creates its page, and only pages that were created receive PSN_APPLY.
    // The choice therefore decides whether the log has one "page apply" or two.
    if (visitSecondTab) VlmSelectTab(reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), 1);
    VlmPressSheetButton(sheet, PSBTN_OK);
    return true;
  };
  VlmSetModalScript(RunScript, &script);
  run.outcome = CommonPropertySheetUIW(nullptr, proc, param, &run.result);
  // The script is a local of this function, so the pointer to it must not stay registered after
  // the return. It also leaves the next sheet to be cancelled at once.
  VlmSetModalScript(nullptr, nullptr);
  return run;
}

TEST_F(PropertySheets, CommonUiRunsTheReasonsInOrderAroundTheSheet) {
  CpsuiCase c;
  UseCase(c);
  const CommonUiRun run = RunCommonUi(SheetProc, 5, true);
  EXPECT_FALSE(run.apply) << "PSUIHDRF_NOAPPLYNOW";
  EXPECT_EQ(run.outcome, CPSUI_OK);
  EXPECT_EQ(run.result, DWORD(CPSUI_OK));
  EXPECT_EQ(run.caption, u"QX Properties");
  // The 5 passed in arrives as lParamInit. Both pages were made, so each one applies and sets the
  // result, and the item's callback follows once.
  EXPECT_EQ(Log(), (std::vector<std::string>{"INIT 5", "pages 2 added 1", "GET_INFO_HEADER", "page apply",
                                             "SET_RESULT 1", "page apply", "SET_RESULT 1", "callback 6 items 1",
                                             "DESTROY"}));
  // Cancelled at once: the result is CPSUI_CANCEL, reported once.
  Log().clear();
  DWORD result = 99;
  EXPECT_EQ(CommonPropertySheetUIW(nullptr, SheetProc, 6, &result), CPSUI_CANCEL);
  EXPECT_EQ(Log().back(), "DESTROY");
  // The entry just before DESTROY; the 0 is CPSUI_CANCEL.
  EXPECT_EQ(Log()[Log().size() - 2], "SET_RESULT 0");
  g_case = nullptr;
}

// The spooler's sheet holds the driver's: the outer procedure adds the inner
// one, which builds the pages; only the outer names the sheet, and the
// result and the end reach the inner first, then the outer.
LONG OuterProc(PPROPSHEETUI_INFO info, LPARAM lParam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      Log().push_back("outer INIT");
      // SheetProc's INIT runs inside this call, so "outer INIT" has to be logged first. The 7
      // becomes the inner lParamInit, and a zero return means that nothing was added, which is
      // reported as failure.
      return info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PFNPROPSHEETUIW,
                                   reinterpret_cast<LPARAM>(SheetProc), 7) != 0
                 ? 1
                 : -1;
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      // PSUIHDRF_EXACT_PTITLE keeps the caption as given, with nothing added to it.
      h->Flags = PSUIHDRF_EXACT_PTITLE | PSUIHDRF_NOAPPLYNOW;
      h->pTitle = const_cast<LPWSTR>(u"QX380-2 Series Printing Preferences");
      Log().push_back("outer GET_INFO_HEADER");
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      // Takes over the result passed up from the inner procedure, so that it becomes that of the
      // whole sheet.
      info->Result = ULONG_PTR(reinterpret_cast<PSETRESULT_INFO>(lParam)->Result);
      Log().push_back("outer SET_RESULT " + std::to_string(info->Result));
      return 1;
    case PROPSHEETUI_REASON_DESTROY: Log().push_back("outer DESTROY"); return 1;
    default: return -1;
  }
}

TEST_F(PropertySheets, AnOuterProcedureNamesTheSheetAroundAnAddedOne) {
  CpsuiCase c;
  UseCase(c);
  const CommonUiRun run = RunCommonUi(OuterProc, 5, false);
  EXPECT_EQ(run.outcome, CPSUI_OK);
  EXPECT_EQ(run.caption, u"QX380-2 Series Printing Preferences");
  EXPECT_EQ(run.result, DWORD(CPSUI_OK));
  // The second tab is not visited here, so there is one "page apply" and no item callback. The
  // inner procedure is not asked for a header.
  EXPECT_EQ(Log(), (std::vector<std::string>{"outer INIT", "INIT 7", "pages 2 added 1", "outer GET_INFO_HEADER",
                                             "page apply", "SET_RESULT 1", "outer SET_RESULT 1", "DESTROY",
                                             "outer DESTROY"}));
  g_case = nullptr;
}

// A page that names an icon shows it on its tab, left of its title; a page
// without one shows none.
TEST_F(PropertySheets, ATabShowsTheIconItsPageNames) {
  Fixture f;
  f.pages[0].dwFlags |= PSP_USEHICON;
  f.pages[0].hIcon = LoadIconW(nullptr, IDI_WARNING);
  std::vector<RECT> tabs(2);
  std::vector<BYTE> px;
  SIZE size{};
  Script script = [&](HWND sheet, int) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    for (int i = 0; i < 2; ++i) SendMessageW(tab, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&tabs[size_t(i)]));
    // The first call has no buffer and only obtains the size; the second fills the pixels, four
    // bytes each.
    VlmPaintWindowPixels(tab, nullptr, 0, &size);
    px.assign(size_t(size.cx) * size_t(size.cy) * 4, 0);
    VlmPaintWindowPixels(tab, px.data(), DWORD(px.size()), &size);
    VlmPressSheetButton(sheet, PSBTN_CANCEL);
    return true;
  };
  VlmSetModalScript(RunScript, &script);
  // Leaves out the third page, so the two rectangles in tabs cover every tab.
  f.header.nPages = 2;
  PropertySheetW(&f.header);
  VlmSetModalScript(nullptr, nullptr);
  // Counts strongly yellow pixels in a tab: bytes are blue, green, red, so it wants high red and
  // green with low blue. The rectangle is cut to the picture, since reading beyond it would leave
  // the buffer.
  auto yellow = [&](const RECT& r) {
    int n = 0;
    for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom && y < size.cy; ++y)
      for (LONG x = std::max<LONG>(r.left, 0); x < r.right && x < size.cx; ++x) {
        // Rows follow each other without gaps: in a picture 100 wide, pixel (3, 2) starts at byte
        // (2 * 100 + 3) * 4 = 812.
        const BYTE* p = px.data() + (size_t(y) * size_t(size.cx) + size_t(x)) * 4;
        n += p[2] > 200 && p[1] > 150 && p[0] < 80;
      }
    return n;
  };
  // Without pixels the zero count expected for the second tab would prove nothing.
  ASSERT_FALSE(px.empty());
  EXPECT_GT(yellow(tabs[0]), 20) << "the warning icon on the first tab";
  EXPECT_EQ(yellow(tabs[1]), 0);
  // "Paper" has fewer letters than "Layout", so the extra width has to come from the icon.
  EXPECT_GT(tabs[0].right - tabs[0].left, tabs[1].right - tabs[1].left) << "the icon widens its tab";
}

}  // namespace

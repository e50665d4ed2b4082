// The My Tab page hooks: which controls the model and the sheet have, where
// change notices and message results go while My Tab hosts a handler, the
// favourite mark of the finishing passes, the group rectangles a page
// records and the context menu of a sheet whose My Tab was never shown.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "stores/easyset/easyset.h"
#include "model/device_description.h"
#include "model/option_lists.h"
#include "stores/mytab/mytab_store.h"
#include "stores/normalize/normalize.h"
#include "pages/basics/basics_page.h"
#include "pages/mytab/mytab_page.h"
#include "stores/sheet/tests/fixture.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/pagekit/tests/sibling_rules.h"

namespace {

using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

DeviceDescription& Model() { return *GetDeviceDescription(); }

// One control's availability under the switch that decides it, on and off.
TEST(MyTabHooks, ControlAvailabilityFollowsTheModel) {
  UiLibrary lib;
  OwnSheetContext own(kSheetModePreferences);
  sheettest::DocPluginFixture plugin(0);
  struct Case {
    DWORD id;
    std::function<void(bool)> set;
  } cases[] = {
      {1003, [](bool on) { Model().MediaTypeDetail = on ? 0 : 1; }},
      {1898, [](bool on) { Model().MediaTypeDetail = on; }},
      {1014, [](bool on) { Model().Collate = on; }},
      {1018, [](bool on) { Model().JobOffset = on; }},
      {1193, [](bool on) { Model().PaperOption1 = on; }},
      {1194, [](bool on) { Model().PaperOption2 = on; }},
      {1287, [](bool on) { Model().PaperSourceTraySetting = on; }},
      {1138, [](bool on) { Model().JobRetention = on; }},
      {1164, [](bool on) { Model().CopyProtect = on ? 1 : 0; }},
      {1166, [](bool on) { Model().CopyProtect = on ? 256 : 0; }},
      // Radio form (2) and list form (1): each offers its own controls.
      {1060, [](bool on) { Model().SelectColorUI = on ? 2 : 1; }},
      {1292, [](bool on) { Model().SelectColorUI = on ? 2 : 1; }},
      {1833, [](bool on) { Model().SelectColorUI = on ? 1 : 2; }},
      {2170, [](bool on) { Model().UserAuthentication = 0, Model().AccountTrackSetting = on; }},
      {2338, [](bool on) { Model().DateTimePage = 1, Model().DateTimePage_DlgType = on ? 4 : 3; }},
      {1319, [](bool on) { Model().OHP_Interleave = 1, Model().OHP_Interleave_op = on; }},
      {1013, [](bool on) { Model().ResolutionList = on ? Model().ResolutionList : nullptr; }},
  };
  for (const Case& c : cases) {
    const DeviceDescription saved = Model();
    c.set(true);
    EXPECT_TRUE(IsControlAvailable(&own.page, c.id)) << c.id << " on";
    c.set(false);
    EXPECT_FALSE(IsControlAvailable(&own.page, c.id)) << c.id << " off";
    Model() = saved;
  }
  // Overlay kinds 0 printer overlays, 1 host overlays, 2 both.
  const DeviceDescription saved = Model();
  Model().Overlay = 1;
  struct Kind {
    DWORD id;
    bool kinds[3];
  } kinds[] = {{1205, {true, true, false}}, {1276, {false, true, false}}, {2533, {true, true, false}},
               {3103, {false, false, true}}, {3106, {false, true, true}},  {3107, {false, false, true}}};
  for (const Kind& k : kinds)
    for (LONG kind = 0; kind < 3; ++kind) {
      Model().Overlay_DlgType = kind;
      EXPECT_EQ(IsControlAvailable(&own.page, k.id) != FALSE, k.kinds[kind]) << k.id << " kind " << kind;
    }
  Model().Overlay = 0;
  EXPECT_TRUE(IsControlAvailable(&own.page, 2533)) << "no overlays: the create choice stands alone";
  // What only this system's own sheets show.
  Model().ImageCompression = 1;
  EXPECT_TRUE(IsControlAvailable(&own.page, 1299));
  EXPECT_FALSE(IsControlAvailable(&plugin.page, 1299));
  EXPECT_TRUE(IsControlAvailable(&own.page, 2279));
  EXPECT_FALSE(IsControlAvailable(&plugin.page, 2279));
  // The paper type's icon: with per-tray paper types only for a tray of its own.
  Model().PaperSourceTraySetting = 1;
  own.sheet->working.oemdev.nDefaultSource = 7;
  EXPECT_FALSE(IsControlAvailable(&own.page, 1108));
  own.sheet->working.oemdev.nDefaultSource = 257;
  EXPECT_TRUE(IsControlAvailable(&own.page, 1108));
  Model() = saved;
  for (DWORD never : {2591u, 3156u, 3298u}) EXPECT_FALSE(IsControlAvailable(&own.page, never)) << never;
  EXPECT_TRUE(IsControlAvailable(&own.page, 4242)) << "any other id";
}

TEST(MyTabHooks, MonochromeDriverHasNoTwoColourChoice) {
  UiLibrary lib;
  drvtest::AddPrinter(u"Colour", lib.folder().path());
  drvtest::AddPrinter(u"Mono", lib.folder().path(), u"QX380-2 Series Mono");
  for (const char16_t* name : {u"Colour", u"Mono"}) {
    HANDLE printer = drvtest::OpenAdmin(name);
    OwnSheetContext own(kSheetModePreferences, 1, SheetHandleValue(printer));
    EXPECT_EQ(IsControlAvailable(&own.page, 2220) != FALSE, name == std::u16string(u"Colour")) << vlmtest::U8(name);
    ClosePrinter(printer);
  }
}

// Dialogs standing for the sheet, My Tab (800) and a page My Tab hosts.
struct Hosting {
  std::vector<std::pair<HWND, WPARAM>> changed;  // PSM_CHANGED at the root, with its page
  HWND root = nullptr, myTab = nullptr, hosted = nullptr;
  WNDPROC rootProc = nullptr;
  MyTabContext context{};
  OwnSheetContext own{kSheetModePreferences};

  static Hosting*& Current() {
    static Hosting* current = nullptr;
    return current;
  }
  static LRESULT CALLBACK RootProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == PSM_CHANGED) Current()->changed.push_back({w, wp});
    return CallWindowProcW(Current()->rootProc, w, m, wp, lp);
  }
  static LRESULT CALLBACK ChildProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == PSM_CHANGED) Current()->changed.push_back({w, wp});
    return DefDlgProcW(w, m, wp, lp);
  }
  Hosting() {
    Current() = this;
    auto dialog = [](HWND parent, DWORD style) {
      vlmtest::DlgTemplate t(false, style, 0, 0, 100, 60);
      t.Font(9, u"MS Shell Dlg");
      const std::vector<BYTE> bytes = t.Build();
      return CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), parent,
                                        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    };
    root = dialog(nullptr, WS_POPUP);
    myTab = dialog(root, WS_CHILD | DS_CONTROL);
    hosted = dialog(myTab, WS_CHILD | DS_CONTROL);
    rootProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(root, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RootProc)));
    SetWindowLongPtrW(myTab, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChildProc));
    own.sheet->native.work.pMyTab = &context;
    SetWindowLongPtrW(hosted, DWLP_USER, reinterpret_cast<LONG_PTR>(&own.page));
  }
  ~Hosting() {
    DestroyWindow(root);
    Current() = nullptr;
  }
};

// While My Tab runs a page's handler, the sheet learns of the change with
// My Tab as the changed page and a refusal lands on My Tab; otherwise both
// go to the page itself.
TEST(MyTabHooks, HostedHandlersReportThroughMyTab) {
  UiLibrary lib;
  Hosting h;
  h.context.tag = kMyTabTag;
  NotifySettingChanged(h.hosted, &h.own.page);
  SetPageMsgResult(h.hosted, &h.own.page, DWLP_MSGRESULT, TRUE);
  ASSERT_EQ(h.changed.size(), 1u);
  EXPECT_EQ(h.changed[0].first, h.root);
  EXPECT_EQ(h.changed[0].second, WPARAM(h.myTab));
  EXPECT_EQ(GetWindowLongPtrW(h.myTab, DWLP_MSGRESULT), TRUE);
  EXPECT_EQ(GetWindowLongPtrW(h.hosted, DWLP_MSGRESULT), 0);
  EXPECT_TRUE(MyTab_SetResultFlags(h.hosted, &h.own.page, 1));
  EXPECT_EQ(h.context.resultFlags, 1u);

  h.changed.clear();
  h.context.tag = 0;
  SetWindowLongPtrW(h.myTab, DWLP_MSGRESULT, 0);
  NotifySettingChanged(h.hosted, &h.own.page);
  SetPageMsgResult(h.hosted, &h.own.page, DWLP_MSGRESULT, TRUE);
  ASSERT_EQ(h.changed.size(), 1u);
  EXPECT_EQ(h.changed[0].first, h.myTab) << "the page's own parent";
  EXPECT_EQ(h.changed[0].second, WPARAM(h.hosted));
  EXPECT_EQ(GetWindowLongPtrW(h.hosted, DWLP_MSGRESULT), TRUE);
  h.own.sheet->native.work.pMyTab = nullptr;
  EXPECT_FALSE(MyTab_SetResultFlags(h.hosted, &h.own.page, 1)) << "no context";
}

// A staple or punch position the passes correct marks the favourites only
// when the current favourite asks for it; the pass still reports its change.
TEST(MyTabHooks, FinishingPassesMarkTheFavouriteOnlyWhenItAsks) {
  UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Office");
  TestSheet s(printer, {{100, Trampoline<Prc_DocPaper1Proc>}});
  s.Open();
  auto* list = static_cast<EasySetList*>(s.data().native.work.pEasySetList);
  ASSERT_NE(list, nullptr);
  EasySet_SelectIndex(list, 0);
  EasySetRecord* current = EasySet_GetCurrent(list);
  ASSERT_NE(current, nullptr);
  // A staple position the left binding cannot have: the first row of the
  // model's staple list gives way to the second there.
  DeviceDescription& model = Model();
  const DeviceDescription saved = model;
  model.BindingEdge = 0;
  auto* first = reinterpret_cast<OptionRow288*>(model.StapleList);
  auto* second = reinterpret_cast<OptionRow288*>(reinterpret_cast<BYTE*>(first) + first->head.rowSize);
  ASSERT_EQ(first->head.rowSize, sizeof(OptionRow288));
  ASSERT_TRUE(second->head.keyword[0]);
  decltype(first->reserved) savedGroups;
  std::memcpy(savedGroups, first->reserved, sizeof savedGroups);
  const LONG groups[12] = {1, 0, second->head.id, 0, 1, 0, second->head.id, 0, 1, 0, second->head.id, 0};
  std::memcpy(first->reserved, groups, sizeof groups);
  s.oemdev().nOrientation = 1;
  s.oemdev().bNup = 0;
  s.oemdev().nDuplex = 1;
  struct Case {
    PassReport report;
    BYTE headerFlag;
    bool marked;
  } cases[] = {{PassReport::FavouriteGated, 0, false}, {PassReport::FavouriteGated, 1, true},
               {PassReport::Each, 0, true},            {PassReport::Silent, 1, false}};
  for (const Case& c : cases) {
    reinterpret_cast<BYTE*>(&current->header)[778] = c.headerFlag;
    EasySet_SetCurrent(list, current);
    s.oemdev().byEasySetKind = 1;
    s.oemdev().nBinding = 15;
    s.oemdev().nStapleMode = BYTE(first->head.id);
    s.changed().clear();
    const DWORD changed = RunNormPasses(s.page(), s.context(), kPassStapleMode | kPassPunchNum, c.report);
    EXPECT_TRUE(changed & kPassStapleMode);
    EXPECT_EQ(!s.changed().empty(), c.marked);
    EXPECT_EQ(s.oemdev().byEasySetKind == 3, c.marked);
  }
  std::memcpy(first->reserved, savedGroups, sizeof savedGroups);
  model = saved;
  ClosePrinter(printer);
}

// A page of a sheet with My Tab records where its groups lie; a right click
// when My Tab was never shown makes the My Tab page and comes back.
TEST(MyTabHooks, ContextMenuMakesMyTabAndComesBack) {
  UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Office");
  static int myTabMade = 0;
  myTabMade = 0;
  DLGPROC myTab = [](HWND w, UINT m, WPARAM, LPARAM lp) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      ++myTabMade;
      auto* page = reinterpret_cast<PROPSHEETPAGEW*>(lp);
      SetWindowLongPtrW(w, DWLP_USER, lp);
      Sheet_GetWorkAreaNative(page)->pMyTab = GlobalAlloc(GPTR, sizeof(MyTabContext));
      return TRUE;
    }
    if (m == WM_DESTROY) {
      auto* page = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(w, DWLP_USER));
      GlobalFree(Sheet_GetWorkAreaNative(page)->pMyTab);
      Sheet_GetWorkAreaNative(page)->pMyTab = nullptr;
    }
    return FALSE;
  };
  TestSheet s(printer, {{800, myTab}, {100, Trampoline<Prc_DocPaper1Proc>}});
  s.data().work.bMyTabEnabled = 1;
  s.Open(1);
  ASSERT_EQ(myTabMade, 0);
  const MyTabGroupRect* rects = MyTab_GroupRects(s.context(), 100);
  ASSERT_NE(rects, nullptr);
  RECT copies{};
  GetWindowRect(s.item(ctl::kCopies), &copies);
  MapWindowPoints(nullptr, s.page(), reinterpret_cast<POINT*>(&copies), 2);
  bool found = false;
  for (const MyTabGroupRect* r = rects; r->controlId; ++r)
    if (r->controlId == DWORD(ctl::kCopies)) found = EqualRect(&r->rect, &copies) != FALSE;
  EXPECT_TRUE(found) << "the copies edit's place in the page";

  HWND basics = s.page();
  RECT at{};
  GetWindowRect(s.item(ctl::kCopies), &at);
  SendMessageW(basics, WM_CONTEXTMENU, WPARAM(s.item(ctl::kCopies)), MAKELONG(at.left + 2, at.top + 2));
  EXPECT_EQ(myTabMade, 1) << "the My Tab page was made";
  EXPECT_EQ(s.page(), basics) << "and the sheet came back";
  EXPECT_NE(s.data().native.work.pMyTab, nullptr);
  ClosePrinter(printer);
}

// ---- My Tab hosting the Basics page ---------------------------------------------------------------

void StoreArrangement(HANDLE printer, std::vector<LONG> groups) {
  groups.push_back(0);
  ASSERT_TRUE(MyTab_WriteLayout(printer, groups.data(), DWORD(groups.size() * sizeof(LONG)), kMyTabData));
}

// A sheet of My Tab (first) and the Basics page.
struct MyTabSheet {
  TestSheet sheet;
  MyTabSheet(HANDLE printer, UINT startPage = 0)
      : sheet(printer, {{800, Trampoline<Prc_DocMyTabProc>}, {100, Trampoline<Prc_DocPaper1Proc>}}) {
    sheet.data().work.bMyTabEnabled = 1;
    sheet.Open(startPage);
  }
  MyTabContext* context() { return MyTab_GetContext(nullptr, sheet.context()); }
  HWND child() { return context() ? context()->child : nullptr; }
};

// A control's window rectangle in the client coordinates of its parent.
RECT PlaceInParent(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void TypeInto(HWND edit, const char16_t* text) {
  SetWindowTextW(edit, u"");
  ASSERT_TRUE(VlmTypeText(edit, text));
}

// A control the rules restrict, cloned on My Tab: its stop icon stands beside
// the clone, as beside the control on its own page, wherever the page put its
// own icon, after the icon was hidden and after the clones scrolled. Where
// that place passes the column's edge, the icon stays whole at the edge and
// the clone gives way.
TEST(MyTabHooks, StopIconsStandBesideTheirClones) {
  // Collating needs five copies or fewer (the collate icon's place beside its
  // check box passes the edge of a My Tab column).
  UiLibrary lib("", "", pagetest::SiblingRules(R"(rule forcing
  subject Collate
  target Collate = Collate_Off
  if Copies > 5
  action disable
  action icon 400
end)"));
  HANDLE printer = lib.AddPrinter(u"Office");
  // Enough groups for the clones to scroll, collate the last on the left.
  StoreArrangement(printer, {ctl::kOrientationGroup, ctl::kPaperSizeLabel, ctl::kZoomGroup, ctl::kInTrayLabel,
                             ctl::kMediaTypeLabel, ctl::kCopiesLabel, ctl::kCollate, -1, ctl::kNupCheck,
                             ctl::kDoubleSidesLabel, ctl::kBindingEdgeLabel, ctl::kConsolidateCheck, ctl::kRotate180});
  MyTabSheet s(printer, 1);

  // Where the Basics page shows the icon beside the collate box.
  TypeInto(s.sheet.item(ctl::kCopies), u"9");
  ASSERT_EQ(s.sheet.oemdev().nCopies, 9);
  ASSERT_EQ(s.sheet.oemdev().bCollate, 0);
  const RECT ownBox = PlaceInParent(s.sheet.item(ctl::kCollate)), ownIcon = PlaceInParent(s.sheet.item(ctl::kCollateIcon));
  ASSERT_GT(ownIcon.right - ownIcon.left, 0) << "the icon shows on the Basics page";
  const LONG gap = ownIcon.left - ownBox.right, below = ownIcon.top - ownBox.top;
  const SIZE size{ownIcon.right - ownIcon.left, ownIcon.bottom - ownIcon.top};

  s.sheet.Back(0);
  HWND child = s.child();
  ASSERT_TRUE(child);
  HWND box = GetDlgItem(child, ctl::kCollate), icon = GetDlgItem(child, ctl::kCollateIcon),
       copies = GetDlgItem(child, ctl::kCopies);
  ASSERT_TRUE(box && icon && copies);
  // The clones follow the My Tab layout, not the page's.
  ASSERT_NE(PlaceInParent(box).left, ownBox.left);
  RECT edge{0, 0, 132, 0};  // the left column's edge
  MapDialogRect(child, &edge);
  auto expectBeside = [&](const char* when) {
    const RECT b = PlaceInParent(box), i = PlaceInParent(icon);
    EXPECT_TRUE(IsWindowEnabled(icon)) << when;
    // Whole (dialog units rounded to pixels at another place: one pixel either way).
    EXPECT_NEAR(i.right - i.left, size.cx, 1) << when;
    EXPECT_NEAR(i.bottom - i.top, size.cy, 1) << when;
    EXPECT_NEAR(i.right, edge.right, 1) << when;
    EXPECT_NEAR(i.left - b.right, gap, 1) << when;
    EXPECT_NEAR(i.top - b.top, below, 1) << when;
  };
  expectBeside("on showing My Tab");

  TypeInto(copies, u"2");
  const RECT hidden = PlaceInParent(icon);
  EXPECT_TRUE(IsRectEmpty(&hidden)) << "hidden";
  TypeInto(copies, u"8");
  expectBeside("shown again");

  const MyTabContext* c = s.context();
  HWND bar = GetDlgItem(s.sheet.page(), ctl::kMyTabScrollBar);
  ASSERT_TRUE(IsWindowVisible(bar));
  SendMessageW(s.sheet.page(), WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
  ASSERT_GT(c->scrollPos, 0);
  TypeInto(copies, u"7");
  expectBeside("scrolled");
  MyTabClonePos pos{};
  ASSERT_TRUE(MyTab_GetClonePos(child, ctl::kCollateIcon, &pos));
  const RECT i = PlaceInParent(icon);
  EXPECT_EQ(pos.x, i.left);
  EXPECT_EQ(pos.y, i.top) << "the place the clone has now";
  EXPECT_FALSE(MyTab_GetClonePos(s.sheet.page(), ctl::kCollateIcon, &pos)) << "a window of the sheet without clones";
  ClosePrinter(printer);
}

// My Tab's own window shows no hint pane of a page it hosts, even while no
// hosted handler runs: the pane's layout, made once for the page, stays the
// page's own.
TEST(MyTabHooks, HintPaneIsNeverLaidOutOnMyTab) {
  UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Office");
  MyTabSheet s(printer);
  MyTabContext* c = s.context();
  ASSERT_TRUE(c && c->child);
  // A hosted handler reached after the user left My Tab (the tag is cleared).
  const DWORD tag = c->tag;
  c->tag = 0;
  DispHintControl(c->child, s.sheet.context(), 100);
  c->tag = tag;

  s.sheet.Back(1);
  HWND basics = s.sheet.page();
  const DWORD reason = 1;  // a text of the sample's "HintStr"
  AddDialogHintReasons(100, &reason, 1);
  DispHintControl(basics, s.sheet.context(), 100);
  const RECT text = PlaceInParent(GetDlgItem(basics, ctl::kHintText));
  EXPECT_GT(text.right - text.left, 0) << "the pane shows where the Basics page has it";
  EXPECT_GT(text.bottom - text.top, 0);
  EXPECT_FALSE(s.sheet.Text(ctl::kHintText).empty());
  ClosePrinter(printer);
}

}  // namespace

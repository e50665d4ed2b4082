// The My Tab page (800), its child window (802) that holds the clones, the
// dispatch of the child's messages to the hosted pages' procedures, the
// clone builder and scrolling.
#include "pages/mytab/mytab_page.h"

#include <dialog_ids.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "dialogs/launch/launch.h"
#include "dialogs/mytabedit/mytab_edit.h"
#include "pages/basics/basics_page.h"
#include "pages/cover/cover_page.h"
#include "pages/finishing/finishing_page.h"
#include "pages/layout/layout_page.h"
#include "pages/mytab/mytab_layout.h"
#include "pages/other/other_page.h"
#include "pages/quality/quality_page.h"
#include "pages/stamp/stamp_page.h"
#include "model/switches.h"
#include "records/sheet_context.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/hints/stop_icons.h"
#include "sheetui/mytabhooks/mytab_hooks.h"
#include "sheetui/pagekit/change.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/preview/preview.h"
#include "state/state.h"
#include "stores/dispstr/dispstr.h"
#include "stores/easyset/tab_strip.h"
#include "stores/mytab/mytab_arrangement.h"
#include "stores/mytab/mytab_store.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/normalize/normalize.h"
#include "stores/optitems/opt_items.h"
#include "stores/sheet/sheet.h"
#include "stores/uiquery/ui_query.h"
#include "uikit/mdlib/model_calls.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/uictl/uictl.h"
#include "exports/export_guard.h"

namespace {

constexpr DWORD kHelpMyTab = 200;
constexpr WORD kMyTabIcon = 920;
constexpr WORD kMyTabCustomDrawIcon = 927;  // the tab picture of the custom-drawn Edit button
constexpr LONG kGuideText = 20;  // the hint pool's text of the guide panel
constexpr DWORD kGuideTextUnits = 351;
constexpr LONG kChildHeightDlu = 195;
constexpr LONG kScrollLine = 20;  // pixels
constexpr LONG kFocusMargin = 4;  // pixels kept around a focused clone's group
constexpr UINT kMouseWheel = 0x020A;  // WM_MOUSEWHEEL
// MyTabContext::flags: the clones are being made. What they send then (an
// up-down writing its buddy) is no user's change and reaches no page.
constexpr DWORD kMyTabBuilding = 0x100;

// The pages My Tab can host, in the tab table's order. This driver's
// document sheet shows the monochrome Quality page, so My Tab hosts that
// one for the Quality groups.
MyTabHostedPage g_hosted[kMyTabPages] = {
    {tpl::kBasics, tpl::kBasics, Prc_DocPaper1Proc},
    {tpl::kLayout, tpl::kLayout, Prc_DocPaper2Proc},
    {tpl::kFinish, tpl::kFinish, Prc_DocFinishingProc_T2},
    {tpl::kQuality, tpl::kQualityMono, Prc_DocQualityPrnMonoProc},
    {tpl::kCover, tpl::kCover, Prc_DocCoverPageProc},
    {tpl::kOverlay, tpl::kOverlay, Prc_DocWOProc},
    {tpl::kOther, tpl::kOther, Prc_DocOtherProc},
};

MyTabHostedPage* Hosted(WORD groupPage) {
  for (MyTabHostedPage& row : g_hosted)
    if (row.groupPage == groupPage) return &row;
  return nullptr;
}

// What a build of the clones keeps beside the context's blocks.
struct CloneBuild {
  std::map<WORD, std::vector<MyTabTemplateItem>> items;  // by group-table page
  std::vector<LONG> availableGroups;
  MyTabLayout layout;
  std::vector<HelpIdPair> help;
};

CloneBuild* BuildOf(const MyTabContext* c) { return c ? static_cast<CloneBuild*>(c->templates) : nullptr; }

PROPSHEETPAGEW* PageOfChild(HWND child) {
  PROPSHEETPAGEW* page = Sheet_FromWindow(child);
  return Sheet_IsPlaceholder(page) ? nullptr : page;
}

MyTabContext* ContextOfChild(HWND child) {
  PROPSHEETPAGEW* page = PageOfChild(child);
  return page ? MyTab_GetContext(nullptr, page) : nullptr;
}

bool Offered(const PROPSHEETPAGEW* page, DWORD id) { return IsControlAvailable(page, id) != FALSE; }

// ---- the clones ----------------------------------------------------------------------------------------

LRESULT CALLBACK MyTab_CloneSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int CloneIndex(const MyTabContext* c, HWND window) {
  if (!c || !c->cloneWindows) return -1;
  for (DWORD i = 0; i < c->cloneCount; ++i)
    if (c->cloneWindows[i] == window) return int(i);
  return -1;
}

void MyTab_PatchTemplates(CloneBuild& build) {
  HMODULE library = GetDlgResInst();
  for (WORD pageId : build.layout.hostedPages) {
    const MyTabHostedPage* row = Hosted(pageId);
    if (!row || build.items.count(pageId)) continue;
    HRSRC found = library ? FindResourceW(library, MAKEINTRESOURCEW(row->templateId), RT_DIALOG) : nullptr;
    HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
    const auto* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    std::vector<MyTabTemplateItem>& items = build.items[pageId];
    // A damaged template keeps the items read before the damage.
    if (bytes) MyTab_ParseTemplate(bytes, SizeofResource(library, found), &items);
  }
}

// The help ids of the hosted pages' maps, for the clones.
LONG CloneHelpId(DWORD id) {
  for (const PageDef* def : {&BasicsPageDef(), &LayoutPageDef(), &FinishingPageDef(), &QualityMonoPageDef(),
                             &OtherPageDef()}) {
    const PageControl* row = FindPageControl(*def, int(id));
    if (row && row->helpContext != 0) return row->helpContext;
  }
  return -1;
}

void MyTab_FreeClones(MyTabContext* c) {
  if (!c) return;
  for (DWORD i = 0; c->cloneWindows && i < c->cloneCount; ++i) {
    HWND clone = c->cloneWindows[i];
    if (!clone) continue;
    // The clone leaves with its own procedure, not through the subclass.
    auto* procs = static_cast<WNDPROC*>(c->cloneProcs);
    if (procs && procs[i]) SetWindowLongPtrW(clone, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procs[i]));
    DestroyWindow(clone);
  }
  if (c->cloneWindows) GlobalFree(c->cloneWindows);
  if (c->cloneProcs) GlobalFree(c->cloneProcs);
  if (c->cloneList) GlobalFree(c->cloneList);
  c->cloneWindows = nullptr;
  c->cloneProcs = nullptr;
  c->cloneList = nullptr;
  c->cloneCount = 0;
  c->hostedPageCount = 0;
}

void FreeContext(UIWorkAreaNative* native, MyTabContext* c) {
  MyTab_FreeClones(c);
  delete BuildOf(c);
  if (c->arrangement) GlobalFree(c->arrangement);
  if (c->rights) GlobalFree(c->rights);
  GlobalFree(c);
  native->pMyTab = nullptr;
  native->pMyTabHelpIds = nullptr;
}

// The guide panel shows to a caller who arranges My Tab alone, beside the
// other pages, until the user asks not to see it again.
bool GuideShown(const PROPSHEETPAGEW* page) {
  MyTabRights rights{};
  if (MyTab_GetRights(page, reinterpret_cast<BYTE*>(&rights), sizeof rights) && !(rights.open == 1 && rights.edit == 1))
    return false;
  const DevOption* option = Sheet_GetDevOption(page);
  if (option && MyTabMngByte(option, kMyTabMngShare) != 0) return false;
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  if (work && work->bMyTabOnly) return false;
  DWORD size = 0;
  BYTE* info = MyTab_ReadUserInfo(Sheet_GetPrinter(page), &size);
  DWORD hidden = 0;
  if (info) std::memcpy(&hidden, info, std::min<DWORD>(size, sizeof hidden));
  if (info) GlobalFree(info);
  return hidden == 0;
}

void SetUpGuide(HWND child, PROPSHEETPAGEW* page, bool shown) {
  UIWorkArea* work = Sheet_GetWorkArea(page);
  RECT frame{};
  if (shown) {
    WCHAR text[kGuideTextUnits] = {};
    GetHintPoolString(kGuideText, text, kGuideTextUnits);
    SetDlgItemTextW(child, ctl::kMyTabGuideText, text);
    for (int id : {ctl::kMyTabGuideIcon, ctl::kMyTabGuideText, ctl::kMyTabGuideHelp, ctl::kMyTabGuideHide})
      ShowWindow(GetDlgItem(child, id), SW_SHOW);
    if (HWND box = GetDlgItem(child, ctl::kMyTabGuideFrame)) {
      GetWindowRect(box, &frame);
      MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&frame), 2);
      ShowWindow(box, SW_HIDE);
    }
  } else {
    for (int id : {ctl::kMyTabGuideFrame, ctl::kMyTabGuideIcon, ctl::kMyTabGuideText, ctl::kMyTabGuideHelp,
                   ctl::kMyTabGuideHide})
      ShowWindow(GetDlgItem(child, id), SW_HIDE);
  }
  if (work) work->rcMyTabGuide = frame;
}

// The line between the columns, from below the guide to the longer column's end.
void PlaceSeparator(HWND child, const MyTabLayout& layout) {
  HWND line = GetDlgItem(child, ctl::kMyTabSeparator);
  if (!line) return;
  const MyTabColumns columns;
  RECT r{columns.separatorX, layout.guideBottom + 4, columns.separatorX + 1, layout.contentHeight};
  MapDialogRect(child, &r);
  MoveWindow(line, r.left, r.top, std::max(LONG{1}, r.right - r.left), std::max(LONG{0}, r.bottom - r.top), TRUE);
}

// The available groups of the context, made once; NULL when out of memory.
CloneBuild* MyTab_BuildAvailGroups(PROPSHEETPAGEW* page, MyTabContext* c) {
  CloneBuild* build = BuildOf(c);
  if (build) return build;
  build = new (std::nothrow) CloneBuild;
  if (!build) return nullptr;
  c->templates = build;
  build->availableGroups = MyTab_AvailableGroups([&](DWORD id) { return Offered(page, id); });
  // Pages that are not built offer no groups.
  std::vector<LONG> offered;
  const std::vector<LONG>& all = build->availableGroups;
  for (size_t i = 0; i < all.size() && all[i] != 0;) {
    const MyTabHostedPage* row = Hosted(WORD(all[i]));
    size_t end = i;
    while (end < all.size() && all[end] != -2) ++end;
    if (row && row->proc) offered.insert(offered.end(), all.begin() + long(i), all.begin() + long(end) + 1);
    i = end + 1;
  }
  offered.push_back(0);
  build->availableGroups = offered;
  c->availableGroups = build->availableGroups.data();
  return build;
}

bool MyTab_CloneControls(PROPSHEETPAGEW* page, MyTabContext* c, HWND child);

// The available groups, the arrangement, the templates, the layout and the
// clone windows.
void MyTab_BuildClone(HWND child, PROPSHEETPAGEW* page, MyTabContext* c) {
  CloneBuild* build = MyTab_BuildAvailGroups(page, c);
  if (!build) return;
  if (!c->arrangement) {
    const DWORD ids = DWORD(std::count_if(build->availableGroups.begin(), build->availableGroups.end(),
                                          [](LONG v) { return v > 0; }));
    c->arrangementCapacity = ids + 2;
    c->arrangement = GlobalAlloc(GPTR, c->arrangementCapacity * sizeof(LONG));
    if (!c->arrangement) return;
    MyTab_LoadArrangement(page, c);
  }
  MyTabLayoutInput in;
  for (const LONG* a = static_cast<const LONG*>(c->arrangement); *a != 0; ++a) in.arrangement.push_back(*a);
  in.availableGroups = build->availableGroups;
  in.available = [&](DWORD id) { return Offered(page, id); };
  in.isStopIcon = [](DWORD id) { return FindStopIconRowIndex(GlobalStopIconTable(), id) >= 0; };
  const DeviceDescription* desc = GetDeviceDescription();
  in.colourCombo = desc && desc->DmColor == 3;
  in.guide = GuideShown(page);
  SetUpGuide(child, page, in.guide);
  // The first pass names the hosted pages; their templates are read once.
  build->layout = MyTab_Layout(in);
  MyTab_PatchTemplates(*build);
  in.findItem = [&](WORD pageId, DWORD id) -> const MyTabTemplateItem* {
    auto it = build->items.find(pageId);
    if (it == build->items.end()) return nullptr;
    for (const MyTabTemplateItem& item : it->second)
      if (item.id == id) return &item;
    return nullptr;
  };
  build->layout = MyTab_Layout(in);
  if (!MyTab_CloneControls(page, c, child)) return;
  c->contentHeight = build->layout.contentHeight;
  PlaceSeparator(child, build->layout);
}

// One window per clone of the layout, subclassed, with its help id; false
// when the clone arrays cannot be allocated.
bool MyTab_CloneControls(PROPSHEETPAGEW* page, MyTabContext* c, HWND child) {
  CloneBuild* build = BuildOf(c);
  const auto& clones = build->layout.clones;
  const DWORD n = DWORD(clones.size());
  c->hostedPageCount = DWORD(build->layout.hostedPages.size());
  c->cloneList = GlobalAlloc(GPTR, sizeof(DWORD) + (n + 1) * sizeof(MyTabCloneList::Entry));
  c->cloneWindows = static_cast<HWND*>(GlobalAlloc(GPTR, (n + 1) * sizeof(HWND)));
  c->cloneProcs = GlobalAlloc(GPTR, (n + 1) * sizeof(WNDPROC));
  if (!c->cloneList || !c->cloneWindows || !c->cloneProcs) {
    MyTab_FreeClones(c);
    return false;
  }
  auto* list = static_cast<MyTabCloneList*>(c->cloneList);
  auto* procs = static_cast<WNDPROC*>(c->cloneProcs);
  list->count = n;
  c->cloneCount = n;
  build->help = {{ctl::kMyTabSeparator, DWORD(-1)}, {ctl::kMyTabGuideFrame, DWORD(-1)}, {ctl::kMyTabGuideIcon, 202},
                 {ctl::kMyTabGuideText, 202},       {ctl::kMyTabGuideHelp, 202},        {ctl::kMyTabGuideHide, 203}};
  OEMDEV* oemdev = Sheet_GetOEMDEV(page);
  for (DWORD i = 0; i < n; ++i) {
    const MyTabClone& clone = clones[i];
    list->entries[i] = {clone.id, clone.item, RECT{}};
    if (!clone.item) continue;
    RECT px = clone.dlu;
    MapDialogRect(child, &px);
    DWORD style = (clone.item->style | WS_CHILD | WS_VISIBLE) & ~DWORD(WS_GROUP);
    DWORD exStyle = clone.item->exStyle;
    if (clone.item->classCode == kClassEdit || clone.item->classCode == kClassListBox) {
      style &= ~DWORD(WS_BORDER);
      exStyle |= WS_EX_CLIENTEDGE;
    }
    // Notifications sent while the window is made must not change the settings.
    OEMDEV saved{};
    if (oemdev) std::memcpy(&saved, oemdev, sizeof saved);
    HWND window = CreateWindowExW(exStyle, MyTabClassName(clone.item->classCode), clone.item->text.c_str(), style,
                                  px.left, px.top, px.right - px.left, px.bottom - px.top, child,
                                  reinterpret_cast<HMENU>(UINT_PTR(clone.id)), GetDlgResInst(),
                                  reinterpret_cast<LPVOID>(page));
    if (oemdev) std::memcpy(oemdev, &saved, sizeof saved);
    if (!window) continue;
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    build->help.push_back({clone.id, DWORD(CloneHelpId(clone.id))});
    c->cloneWindows[i] = window;
    list->entries[i].place = px;
    procs[i] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MyTab_CloneSubclassProc)));
  }
  build->help.push_back({0, 0});
  if (UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page)) native->pMyTabHelpIds = build->help.data();
  return true;
}

// The rectangle (child client pixels, unscrolled) of the group of clone `index`.
RECT GroupRect(const MyTabContext* c, int index) {
  const CloneBuild* build = BuildOf(c);
  RECT all{};
  if (!build) return all;
  const auto& clones = build->layout.clones;
  int first = index;
  while (first > 0 && !(clones[size_t(first)].flags & kCloneGroupKey)) --first;
  for (size_t i = size_t(first); i < clones.size(); ++i) {
    if (i != size_t(first) && (clones[i].flags & kCloneGroupKey)) break;
    HWND w = c->cloneWindows[i];
    if (!w) continue;
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, c->child, reinterpret_cast<POINT*>(&r), 2);
    if (IsRectEmpty(&all)) all = r;
    else UnionRect(&all, &all, &r);
  }
  return all;
}

LRESULT CALLBACK MyTab_CloneSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MyTabContext* c = ContextOfChild(GetParent(window));
  const int index = CloneIndex(c, window);
  // Not one of this sheet's clones: it gets the default handling rather
  // than losing its messages.
  if (index < 0) return DefWindowProcW(window, message, wParam, lParam);
  auto* procs = static_cast<WNDPROC*>(c->cloneProcs);
  WNDPROC own = procs[index];
  if (message == WM_SETFOCUS && c->scrollMax > 0) {
    const RECT group = GroupRect(c, index);
    RECT client{};
    GetClientRect(c->child, &client);
    LONG position = c->scrollPos;
    if (group.bottom + kFocusMargin > client.bottom) position += group.bottom + kFocusMargin - client.bottom;
    else if (group.top < client.top + kFocusMargin) position -= client.top + kFocusMargin - group.top;
    MyTab_ScrollTo(GetParent(c->child), position);
  }
  return own ? CallWindowProcW(own, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

// ---- the child window -----------------------------------------------------------------------------------

void SetUpScrollBar(HWND child, MyTabContext* c) {
  HWND bar = GetDlgItem(GetParent(child), ctl::kMyTabScrollBar);
  c->scrollPos = 0;
  c->scrollMax = c->scrollPage = c->scrollStep = 0;
  if (c->contentHeight <= kChildHeightDlu) {
    if (bar) ShowWindow(bar, SW_HIDE);
    return;
  }
  RECT page{0, 0, 0, kChildHeightDlu}, content{0, 0, 0, c->contentHeight + 2};
  MapDialogRect(child, &page);
  MapDialogRect(child, &content);
  c->scrollPage = page.bottom;
  c->scrollMax = content.bottom;
  c->scrollStep = std::min(c->scrollMax - c->scrollPage, c->scrollPage - c->scrollPage / 5);
  if (!bar) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMax = c->scrollMax;
  info.nPage = UINT(c->scrollPage);
  SetScrollInfo(bar, SB_CTL, &info, FALSE);
  ShowWindow(bar, SW_SHOW);
}

// The waiting window's bar runs to its end while the clones are built again.
void AnimateWaitingWindow(const PROPSHEETPAGEW* page, const MyTabContext* c) {
  const UIWorkArea* work = Sheet_GetWorkArea(page);
  HWND waiting = work ? static_cast<HWND>(SheetHandle(work->hMyTabWaitWnd)) : nullptr;
  HWND bar = waiting && IsWindow(waiting) ? GetDlgItem(waiting, ctl::kMyTabWaitProgress) : nullptr;
  if (!bar) return;
  if (IsVistaOrLater()) {
    for (int i = 0; i < 100; ++i) {
      SendMessageW(bar, PBM_SETPOS, WPARAM(i + 1), 0);
      Sleep(1);
    }
    return;
  }
  const int step = std::max(1, 1000 / int(std::max<DWORD>(c->cloneCount, 1)));
  for (int at = 0; at <= 1000; at += step) {
    SendMessageW(bar, PBM_SETPOS, WPARAM(at), 0);
    Sleep(1);
  }
}

// The child's own controls (the guide's "More Information" and "Do not show
// again") take their texts from the page's table, as page 800 does.
void ApplyChildTexts(HWND child, PROPSHEETPAGEW* page) {
  ReplaceDlgDispStringCmnItem(child, PageKit_DisplayTable("Property_0"), tpl::kMytabChild, page);
  ReplaceDlgDispString(child, PageKit_DisplayTable("Property_MT1"));
}

INT_PTR ChildInit(HWND child, PROPSHEETPAGEW* page) {
  SetWindowLongPtrW(child, DWLP_USER, reinterpret_cast<LONG_PTR>(page));
  ApplyChildTexts(child, page);
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (!native) return 0;
  auto* c = static_cast<MyTabContext*>(native->pMyTab);
  if (!c) {
    c = static_cast<MyTabContext*>(GlobalAlloc(GPTR, sizeof(MyTabContext)));
    if (!c) return 0;
    native->pMyTab = c;
  }
  c->child = child;
  c->flags |= kMyTabBuilding;
  MyTab_BuildClone(child, page, c);
  c->flags &= ~kMyTabBuilding;
  c->tag = kMyTabTag;
  MyTab_Dispatch(child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(page), page);
  AnimateWaitingWindow(page, c);
  SetUpScrollBar(child, c);
  return 0;
}

void ChildDestroy(HWND child) {
  PROPSHEETPAGEW* page = PageOfChild(child);
  UIWorkAreaNative* native = page ? Sheet_GetWorkAreaNative(page) : nullptr;
  MyTabContext* c = native ? static_cast<MyTabContext*>(native->pMyTab) : nullptr;
  if (!c) return;
  // The hosted pages leave as hosted pages even when the user is elsewhere:
  // what their own pages keep (group rectangles, hint windows) stays theirs.
  const DWORD tag = c->tag;
  c->tag = kMyTabTag;
  MyTab_Dispatch(child, WM_DESTROY, 0, 0, page);
  c->tag = tag;
  MyTab_FreeClones(c);
  if (c->rights) GlobalFree(c->rights);
  c->rights = nullptr;
  if (!(c->flags & kMyTabRebuilding)) FreeContext(native, c);
}

// The activation and the follow-up refresh: every hosted page fills its
// clones again from the settings.
void DispatchActivation(HWND child, PROPSHEETPAGEW* page, MyTabContext* c, DWORD flag) {
  NMHDR header{nullptr, 0, UINT(PSN_SETACTIVE)};
  c->flags |= flag;
  MyTab_Dispatch(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header), page);
  c->flags &= ~flag;
}

bool DroppedUncheckedClick(HWND child, int id, WORD code) {
  if (code != BN_CLICKED) return false;
  HWND control = GetDlgItem(child, id);
  WCHAR cls[16] = {};
  if (!control || !GetClassNameW(control, cls, 16) || lstrcmpiW(cls, u"Button") != 0) return false;
  const DWORD style = DWORD(GetWindowLongPtrW(control, GWL_STYLE));
  // Radio buttons, three-state boxes and the like also notify when a click
  // takes their check away; only the click that checks one is a choice.
  const bool choice = (style & 0x04) || (style & 0x09) == 0x09;
  return choice && SendMessageW(control, BM_GETCHECK, 0, 0) != BST_CHECKED;
}

INT_PTR ChildCommand(HWND child, WPARAM wParam, LPARAM lParam) {
  PROPSHEETPAGEW* page = PageOfChild(child);
  MyTabContext* c = page ? MyTab_GetContext(nullptr, page) : nullptr;
  if (!c) return 0;
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  if (id == ctl::kMyTabGuideHelp) {
    ShowHelp(child, HELP_CONTEXT, kHelpMyTab);
    return 1;
  }
  if (id == ctl::kMyTabGuideHide) {
    // Stored for the user when the sheet is applied.
    NotifySettingChanged(child, page);
    return 1;
  }
  if (DroppedUncheckedClick(child, id, code)) return 0;
  if (!MyTab_Dispatch(child, WM_COMMAND, wParam, lParam, page)) return 0;
  UpdateFinishingFigure(child, page, 0);
  if (code == EN_KILLFOCUS || code == EN_CHANGE || code == EN_UPDATE) return 1;
  // Default refreshes only when some page's Default changed something.
  if (id == ctl::kDefaultButton && c->resultFlags == 0) return 1;
  MyTab_RefreshAfterChange(child, page, 0, TRUE, TRUE, 0xFF);
  DispatchActivation(child, page, c, kMyTabFollowUpRefresh);
  InvalidateWindow(GetParent(child));
  return 1;
}

INT_PTR ChildNotify(HWND child, WPARAM wParam, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  PROPSHEETPAGEW* page = PageOfChild(child);
  MyTabContext* c = page ? MyTab_GetContext(nullptr, page) : nullptr;
  if (!header || !c) return 0;
  switch (header->code) {
    case UINT(PSN_SETACTIVE): {
      MyTab_RefreshAfterChange(child, page, 0, FALSE, TRUE, 0xFF);
      c->flags |= kMyTabActivating;
      const INT_PTR result = MyTab_Dispatch(child, WM_NOTIFY, wParam, lParam, page);
      c->flags &= ~kMyTabActivating;
      return result;
    }
    case UINT(UDN_DELTAPOS):
    case UINT(PSN_HELP):
    case UINT(PSN_APPLY):
    case UINT(PSN_KILLACTIVE): return MyTab_Dispatch(child, WM_NOTIFY, wParam, lParam, page);
    default: return 0;
  }
}

// The child made again from the current arrangement, around the same context.
void Rebuild(HWND child) {
  PROPSHEETPAGEW* page = PageOfChild(child);
  MyTabContext* c = page ? MyTab_GetContext(nullptr, page) : nullptr;
  if (!c) return;
  c->flags |= kMyTabRebuild | kMyTabRebuilding;
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  MyTab_ScrollTo(GetParent(child), 0);
  Prc_DocMyTabChildProc(child, WM_DESTROY, 0, reinterpret_cast<LPARAM>(page));
  Prc_DocMyTabChildProc(child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(page));
  NMHDR header{nullptr, 0, UINT(PSN_SETACTIVE)};
  Prc_DocMyTabChildProc(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  SetCursor(before);
  c->flags &= ~(kMyTabRebuild | kMyTabRebuilding);
  InvalidateRect(child, nullptr, TRUE);
}

void MyTab_ChildWindow(HWND window, PROPSHEETPAGEW* page, bool rebuild, bool create);

// A right click in the child: on a clone (a disabled one found by its
// place), the My Tab menu; elsewhere, help.
void MyTab_ChildContextMenu(HWND child, HWND named, LPARAM lParam) {
  PROPSHEETPAGEW* page = PageOfChild(child);
  MyTabContext* c = page ? MyTab_GetContext(nullptr, page) : nullptr;
  if (!c) return;
  // Page 800 hears the same click next and leaves it alone.
  c->flags |= kMyTabRightClickDone;
  HWND target = named;
  if (!named || named == child || !GetDlgCtrlID(named)) {
    POINT at{SHORT(LOWORD(lParam)), SHORT(HIWORD(lParam))};
    for (DWORD i = 0; c->cloneWindows && i < c->cloneCount; ++i) {
      RECT r{};
      if (c->cloneWindows[i] && GetWindowRect(c->cloneWindows[i], &r) && PtInRect(&r, at)) {
        target = c->cloneWindows[i];
        break;
      }
    }
  }
  if (MyTab_MayEdit(page) && MyTab_ContextMenu(child, target, lParam)) {
    if (c->flags & kMyTabRebuild) {
      UIWorkArea* work = Sheet_GetWorkArea(page);
      HWND waiting =
          CreateDialogParamW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(tpl::kMytabWaiting), child,
                             Prc_DocMyTabWaitingProc, reinterpret_cast<LPARAM>(page));
      if (work) work->hMyTabWaitWnd = SheetHandleValue(waiting);
      MyTab_ChildWindow(GetParent(child), page, true, false);
      if (waiting) DestroyWindow(waiting);
      if (work) work->hMyTabWaitWnd = 0;
    }
    return;
  }
  // The guide's own buttons have no context help.
  const int namedId = named ? GetDlgCtrlID(named) : 0;
  if (namedId == ctl::kMyTabGuideHelp || namedId == ctl::kMyTabGuideHide) return;
  UIWorkAreaNative* native = Sheet_GetWorkAreaNative(page);
  if (native && native->pMyTabHelpIds) ShowHelp(named, HELP_CONTEXTMENU, ULONG_PTR(native->pMyTabHelpIds));
}

// The guide panel's double rounded frame, scrolled with the clones.
INT_PTR PaintGuide(HWND child) {
  PROPSHEETPAGEW* page = PageOfChild(child);
  const UIWorkArea* work = page ? Sheet_GetWorkArea(page) : nullptr;
  const MyTabContext* c = page ? MyTab_GetContext(nullptr, page) : nullptr;
  if (!work || !c) return 0;
  RECT r = work->rcMyTabGuide;  // the record is packed: work on a copy
  if (IsRectEmpty(&r)) return 0;
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(child, &paint);
  OffsetRect(&r, 0, -c->scrollPos);
  for (const auto& [colour, inset] : {std::pair{RGB(0, 0, 255), 0}, std::pair{RGB(132, 132, 255), 2}}) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    // A frame with its corners rounded off (a 5 x 5 corner ellipse is two pixels deep).
    const LONG l = r.left + inset, t = r.top + inset, rr = r.right - inset - 1, b = r.bottom - inset - 1;
    const POINT frame[] = {{l + 2, t}, {rr - 2, t}, {rr, t + 2}, {rr, b - 2}, {rr - 2, b},
                           {l + 2, b}, {l, b - 2}, {l, t + 2}, {l + 2, t}};
    Polyline(dc, frame, int(sizeof frame / sizeof frame[0]));
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  EndPaint(child, &paint);
  return 1;
}

// ---- page 800 -----------------------------------------------------------------------------------------------

// The owner-drawn Edit button: a push button's face with the My Tab icon.
BOOL DrawEditButton(PageCtx&, const DRAWITEMSTRUCT* item) {
  if (int(item->CtlID) != ctl::kMyTabEditButton) return FALSE;
  return MyTab_DrawIconButton(item, kMyTabIcon);
}

const PageDef kDef = {
    .dialogId = tpl::kMytab,
    .hookDialogId = tpl::kBasics,  // the preview and the model library see the Basics page
    .chain = HookChain::PreviewFirst,
    .refresh = RefreshOrder::HintsThenFill,
    .activationPasses = 0,         // the child's refresh runs them
    .helpContext = kHelpMyTab,
    .logoCode = kLogoBasicsOtherMyTab,
    .destroyResult = 0,
    .dispTable = "Property_MT1",
    .controls = kMyTabControls,
    .drawItem = DrawEditButton,
};

MyTabContext* ContextOfPage(HWND window) {
  PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  return Sheet_IsPlaceholder(page) ? nullptr : MyTab_GetContext(nullptr, page);
}

HWND ChildOf(HWND window) {
  const MyTabContext* c = ContextOfPage(window);
  return c && IsWindow(c->child) ? c->child : nullptr;
}

// Page 800's child: made (create), made again from the current arrangement
// (rebuild), or destroyed (neither).
void MyTab_ChildWindow(HWND window, PROPSHEETPAGEW* page, bool rebuild, bool create) {
  if (!create) {
    HWND child = ChildOf(window);
    if (child && rebuild) Rebuild(child);
    else if (child) DestroyWindow(child);
    return;
  }
  if (!page) page = Sheet_FromWindow(window);
  HMODULE library = GetDlgResInst();
  HWND child = CreateDialogParamW(reinterpret_cast<HINSTANCE>(library), MAKEINTRESOURCEW(tpl::kMytabChild), window,
                                  Prc_DocMyTabChildProc, reinterpret_cast<LPARAM>(page));
  if (!child) return;
  HWND frame = GetDlgItem(window, ctl::kMyTabPlaceholder);
  RECT r{};
  if (frame) {
    GetWindowRect(frame, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(child, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  }
  ShowWindow(child, SW_SHOW);
}

// The Edit button: hidden unless this sheet's caller has the right to edit
// the arrangement (a sheet without permission greys it with its other controls).
void ShowEditButton(HWND window, PROPSHEETPAGEW* page) {
  ShowWindow(GetDlgItem(window, ctl::kMyTabEditButton), MyTab_RightsAllowEditing(page) ? SW_SHOW : SW_HIDE);
}

// Edit My Tab; its OK has stored the arrangement, which the clones follow.
int Popup_MyTabEditDlg(HWND window, PROPSHEETPAGEW* page) {
  HWND child = ChildOf(window);
  // The button is hidden from a caller who may not edit; a click sent to it anyway opens nothing.
  if (Sheet_IsPlaceholder(page) || !child || !MyTab_MayEdit(page)) return 0;
  const INT_PTR result = MyDialogBox(reinterpret_cast<HINSTANCE>(GetDlgResInst()), window, tpl::kMytabEditor,
                                     FindPopupProc("Prc_MyTabEditProc"), reinterpret_cast<LPARAM>(page));
  if (result != IDOK) return 0;
  MyTab_ChildWindow(window, page, true, false);
  return 1;
}

// The Edit button's caption stage on systems that paint it through custom
// drawing, unless the page's shape answered for it.
INT_PTR CustomDrawEditButton(HWND window, WPARAM wParam, LPARAM lParam) {
  if (const INT_PTR answered = PageKit_RunSkeleton(kDef, window, WM_NOTIFY, wParam, lParam)) return answered;
  const auto* draw = reinterpret_cast<const NMCUSTOMDRAW*>(lParam);
  if (draw->dwDrawStage != CDDS_PREPAINT) return 0;
  // Without its icon the button keeps its own caption.
  const BOOL painted = MyTab_CustomDrawButton(draw, draw->rc.left + 5, -1, kMyTabCustomDrawIcon);
  SetWindowLongPtrW(window, DWLP_MSGRESULT, painted ? CDRF_SKIPDEFAULT : CDRF_DODEFAULT);
  return 1;
}

INT_PTR PageNotify(HWND window, WPARAM wParam, LPARAM lParam) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  PROPSHEETPAGEW* page = Sheet_FromWindow(window);
  if (header && header->idFrom == UINT_PTR(ctl::kMyTabEditButton) && header->code == UINT(NM_CUSTOMDRAW))
    return CustomDrawEditButton(window, wParam, lParam);
  if (!header || Sheet_IsPlaceholder(page) || header->idFrom == UINT_PTR(ctl::kMyTabEditButton))
    return PageKit_RunSkeleton(kDef, window, WM_NOTIFY, wParam, lParam);
  MyTabContext* c = MyTab_GetContext(nullptr, page);
  HWND child = ChildOf(window);
  switch (header->code) {
    case UINT(PSN_HELP): ShowHelp(window, HELP_CONTEXT, kHelpMyTab); return 0;
    case UINT(PSN_APPLY): {
      Sheet_CallOptItemCallback(page, 6);
      // A sheet whose caller may change nothing stores nothing of the user's.
      if (!Sheet_IsEditable(page)) return 0;
      if (const UIWorkArea* work = Sheet_GetWorkArea(page))
        SetExcelJobCtrl(Sheet_GetPrinter(page), work->nExcelJobCtrl, RegistryVendorName);
      // Only a guide on show speaks for the user: a hidden box would undo
      // an earlier "do not show again".
      HWND hide = child ? GetDlgItem(child, ctl::kMyTabGuideHide) : nullptr;
      if (hide && IsWindowEnabled(hide) && IsWindowVisible(hide)) {
        const DWORD flag = SendMessageW(hide, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        MyTab_WriteUserInfo(Sheet_GetPrinter(page), flag);
      }
      return 0;
    }
    case UINT(PSN_SETACTIVE): {
      if (c) {
        c->tag = kMyTabTag;
        c->popupOpen = 0;
        // Another page's menu changed the arrangement.
        if ((c->flags & kMyTabRebuild) && child) MyTab_ChildWindow(window, page, true, false);
      }
      HWND sheet = GetParent(window);
      PostMessageW(sheet, WM_NEXTDLGCTL, WPARAM(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)), TRUE);
      UpdatePrinterInfoButton(window, page);
      if (auto ctx = PageKit_Context(kDef, window)) PageKit_ApplyReadOnly(*ctx);
      return child ? Prc_DocMyTabChildProc(child, WM_NOTIFY, wParam, lParam) : 0;
    }
    default: break;
  }
  // The child's procedure answers for the page: a hosted page's refusal is
  // in the page's DWL_MSGRESULT and the procedure's TRUE.
  const INT_PTR result = child ? Prc_DocMyTabChildProc(child, WM_NOTIFY, wParam, lParam) : 0;
  if (header->code == UINT(PSN_KILLACTIVE) && c && GetWindowLongPtrW(window, DWLP_MSGRESULT) != 1 &&
      !(c->flags & kMyTabFavouritesCheck)) {
    c->tag = 0;
    c->popupOpen = 0;
  }
  return result;
}

}  // namespace

const MyTabHostedPage* MyTab_HostedPage(WORD groupPage) { return Hosted(groupPage); }

DLGPROC MyTab_SetHostedProc(WORD groupPage, DLGPROC proc) {
  MyTabHostedPage* row = Hosted(groupPage);
  if (!row) return nullptr;
  DLGPROC old = row->proc;
  row->proc = proc;
  return old;
}

INT_PTR MyTab_Dispatch(HWND child, UINT message, WPARAM wParam, LPARAM lParam, const PROPSHEETPAGEW* page) {
  MyTabContext* c = MyTab_GetContext(child, page);
  const CloneBuild* build = BuildOf(c);
  if (!c || !build || build->layout.hostedPages.empty()) return 0;
  if ((c->flags & kMyTabBuilding) && (message == WM_COMMAND || message == WM_NOTIFY)) return 0;
  auto* procs = static_cast<WNDPROC*>(c->cloneProcs);
  auto swap = [&] {
    for (DWORD i = 0; procs && c->cloneWindows && i < c->cloneCount; ++i)
      if (c->cloneWindows[i])
        procs[i] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(c->cloneWindows[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procs[i])));
  };
  swap();
  const LONG_PTR ownId = GetWindowLongPtrW(child, GWLP_ID);
  const auto* header = message == WM_NOTIFY ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
  DWORD collected = 0;
  INT_PTR result = 0;
  for (WORD pageId : build->layout.hostedPages) {
    const MyTabHostedPage* row = Hosted(pageId);
    if (!row || !row->proc) continue;
    c->resultFlags = 0;
    // The constraint engine, the hints and the icons know a page by its id.
    SetWindowLongPtrW(child, GWLP_ID, row->templateId);
    result = row->proc(child, message, wParam, lParam);
    if (!result) continue;
    if (message == WM_COMMAND && LOWORD(wParam) != ctl::kDefaultButton) break;
    if (header && header->code == UINT(PSN_KILLACTIVE)) break;
    collected |= c->resultFlags;
  }
  SetWindowLongPtrW(child, GWLP_ID, ownId);
  c->resultFlags = collected;
  swap();
  return result;
}

void MyTab_ScrollTo(HWND window, LONG position) {
  MyTabContext* c = ContextOfPage(window);
  if (!c || !IsWindow(c->child)) return;
  position = std::clamp(position, LONG{0}, std::max(LONG{0}, c->scrollMax - c->scrollPage));
  if (position == c->scrollPos) return;
  const LONG delta = c->scrollPos - position;
  // The child's windows move together, as a scrolled child window shows them.
  for (HWND w = GetWindow(c->child, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, c->child, reinterpret_cast<POINT*>(&r), 2);
    SetWindowPos(w, nullptr, r.left, r.top + delta, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (HWND bar = GetDlgItem(window, ctl::kMyTabScrollBar)) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
  }
  c->scrollPos = position;
  InvalidateRect(c->child, nullptr, TRUE);
  UpdateWindow(c->child);
}

INT_PTR Prc_DocMyTabChildProc(HWND child, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND page800 = GetParent(child);
  EasySet_TabStripProc(page800, message, wParam, lParam);
  SheetPaperListProc(page800, message, wParam, lParam);
  BOOL handled = FALSE;
  const LRESULT taken = ModelLib_DlgProc(802, child, message, wParam, lParam, &handled);
  if (handled) return taken;
  CommonDlgPreProc(child, message, wParam, lParam);
  switch (message) {
    case WM_INITDIALOG: return ChildInit(child, reinterpret_cast<PROPSHEETPAGEW*>(lParam));
    case WM_DESTROY: ChildDestroy(child); return 0;
    case WM_PAINT: return PaintGuide(child);
    case WM_DRAWITEM: {
      MyTabContext* c = ContextOfChild(child);
      if (!c) return 0;
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item && int(item->CtlID) == ctl::kMyTabGuideIcon) {
        DrawHintIcon(child, item);
        return 1;
      }
      // A clone may be drawn while My Tab is not the page on show.
      const DWORD tag = c->tag;
      c->tag = kMyTabTag;
      const INT_PTR result = MyTab_Dispatch(child, message, wParam, lParam, nullptr);
      c->tag = tag;
      return result;
    }
    case WM_MEASUREITEM: return MyTab_Dispatch(child, message, wParam, lParam, nullptr);
    case WM_NOTIFY: return ChildNotify(child, wParam, lParam);
    case WM_COMMAND: return ChildCommand(child, wParam, lParam);
    case WM_CONTEXTMENU: MyTab_ChildContextMenu(child, reinterpret_cast<HWND>(wParam), lParam); return 0;
    case WM_HELP: {
      const auto* info = reinterpret_cast<const HELPINFO*>(lParam);
      PROPSHEETPAGEW* page = PageOfChild(child);
      UIWorkAreaNative* native = page ? Sheet_GetWorkAreaNative(page) : nullptr;
      if (info && native && native->pMyTabHelpIds && info->iCtrlId != ctl::kMyTabGuideHelp &&
          info->iCtrlId != ctl::kMyTabGuideHide)
        ShowHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP, ULONG_PTR(native->pMyTabHelpIds));
      return 1;
    }
    default: return 0;
  }
}

VLM_EXPORT INT_PTR Prc_DocMyTabProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) try {
  // The hosted pages leave with the child, before the hooks free the sheet's
  // lists they may still reach.
  if (message == WM_DESTROY) MyTab_ChildWindow(window, nullptr, false, false);
  // The shared hooks see every message first, whatever the page then does
  // with it: the favourites strip saves at OK on a sheet the user never left.
  INT_PTR taken = 0;
  if (PageKit_RunHooks(kDef, window, message, wParam, lParam, &taken)) return taken;
  switch (message) {
    case WM_INITDIALOG: {
      const INT_PTR result = PageKit_RunSkeleton(kDef, window, message, wParam, lParam);
      auto* page = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
      if (Sheet_IsPlaceholder(page)) return result;
      MyTab_LoadManagement(page, 1);
      MyTab_UseCustomDrawnButtons(window, {ctl::kMyTabEditButton});
      MyTab_ChildWindow(window, page, false, true);
      ShowEditButton(window, page);
      return result;
    }
    case WM_NOTIFY: return PageNotify(window, wParam, lParam);
    case WM_CONTEXTMENU:
      if (MyTabContext* c = ContextOfPage(window); c && (c->flags & kMyTabRightClickDone)) {
        c->flags &= ~kMyTabRightClickDone;
        return 0;
      }
      break;
    case WM_COMMAND:
      if (LOWORD(wParam) == ctl::kMyTabEditButton && HIWORD(wParam) == BN_CLICKED) {
        Popup_MyTabEditDlg(window, Sheet_FromWindow(window));
        return TRUE;
      }
      if (LOWORD(wParam) == ctl::kDefaultButton && HIWORD(wParam) == BN_CLICKED) {
        HWND child = ChildOf(window);
        return child ? Prc_DocMyTabChildProc(child, WM_COMMAND, wParam, lParam) : 0;
      }
      break;
    case WM_VSCROLL: {
      MyTabContext* c = ContextOfPage(window);
      if (!c || reinterpret_cast<HWND>(lParam) != GetDlgItem(window, ctl::kMyTabScrollBar)) break;
      LONG to = c->scrollPos;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: to -= kScrollLine; break;
        case SB_LINEDOWN: to += kScrollLine; break;
        case SB_PAGEUP: to -= c->scrollStep; break;
        case SB_PAGEDOWN: to += c->scrollStep; break;
        case SB_THUMBPOSITION: to = SHORT(HIWORD(wParam)); break;
        case SB_TOP: to = 0; break;
        case SB_BOTTOM: to = c->scrollMax; break;
        default: return 0;
      }
      MyTab_ScrollTo(window, to);
      return 0;
    }
    case kMouseWheel: {
      MyTabContext* c = ContextOfPage(window);
      if (!c || GetFocus() != GetDlgItem(window, ctl::kMyTabScrollBar)) break;
      MyTab_ScrollTo(window, c->scrollPos - SHORT(HIWORD(wParam)) / 4);
      return 0;
    }
    default: break;
  }
  return PageKit_RunSkeleton(kDef, window, message, wParam, lParam);
} catch (...) {
  return ExportFailure(INT_PTR{FALSE});
}

INT_PTR Prc_DocMyTabWaitingProc(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return 0;
  HWND bar = GetDlgItem(window, ctl::kMyTabWaitProgress);
  SendMessageW(bar, PBM_SETRANGE, 0, LPARAM(MAKELONG(0, IsVistaOrLater() ? 100 : 1000)));
  SendMessageW(bar, PBM_SETSTEP, 10, 0);
  SetWindowLongPtrW(window, DWLP_USER, lParam);
  ReplaceDlgDispString(window, PageKit_DisplayTable("PgBar_MyTab_Waiting"));
  return 0;
}

// The page skeleton: which hooks each kind of page calls and in what order,
// the model library taking a message over, messages that come before the
// page is initialised, and the state two sheets in one process keep apart.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "stores/easyset/easyset.h"
#include "stores/papers/sheet_paper_lists.h"
#include "pages/basics/basics_page.h"
#include "stores/sheetcache/sheet_lists.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/pagekit/page_state.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/sheet/tests/fixture.h"
#include "uikit/limits/model_limits.h"

namespace {

using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

std::vector<std::string>& Probe() {
  static std::vector<std::string> calls;
  return calls;
}
UINT g_probed = WM_NULL;

void Record(WORD dialogId, PageHook hook, UINT message) {
  static const char* const names[] = {"empty",  "tabs",    "favourites", "preview",
                                      "papers", "library", "dropdowns",  "notices"};
  if (message == g_probed) Probe().push_back(std::to_string(dialogId) + " " + names[int(hook)]);
}

// Records the hooks that see `message`.
struct ProbeOn {
  explicit ProbeOn(UINT message) {
    g_probed = message;
    Probe().clear();
    PageKit_SetHookProbe(Record);
  }
  ~ProbeOn() { PageKit_SetHookProbe(nullptr); }
};

// Each kind of page calls its hooks in its order; a message no hook takes
// reaches them all, the model library with the page's hook id.
TEST(PageSkeleton, HookChainsRunInThePagesOrder) {
  UiLibrary lib;
  struct Case {
    const char* page;
    HookChain chain;
    WORD dialogId, hookId;
    std::vector<std::string> expected;
  } cases[] = {
      {"Basics", HookChain::PreviewFirst, 100, 100,
       {"empty", "tabs", "favourites", "preview", "papers", "library", "dropdowns", "notices"}},
      {"My Tab (as Basics for preview and library)", HookChain::PreviewFirst, 800, 100,
       {"empty", "tabs", "favourites", "preview", "papers", "library", "dropdowns", "notices"}},
      {"Layout", HookChain::PaperListFirst, 101, 101,
       {"empty", "tabs", "favourites", "papers", "preview", "library", "dropdowns", "notices"}},
      {"Initialize", HookChain::Initialize, 161, 161,
       {"empty", "tabs", "favourites", "papers", "preview", "library", "notices"}},
      {"Version", HookChain::Version, 106, 106, {"tabs", "library", "notices"}},
      {"Configure", HookChain::Configure, 102, 102, {"empty", "library", "dropdowns"}},
      {"Settings", HookChain::Settings, 107, 107, {"empty", "library"}},
  };
  HWND window = CreateWindowExW(0, u"Static", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (const Case& c : cases) {
    PageDef def{};
    def.dialogId = c.dialogId;
    def.hookDialogId = c.hookId;
    def.chain = c.chain;
    ProbeOn probe(WM_NULL);
    RunPageProc(def, window, WM_NULL, 0, 0);
    std::vector<std::string> expected;
    for (const std::string& hook : c.expected) expected.push_back(std::to_string(c.dialogId) + " " + hook);
    EXPECT_EQ(Probe(), expected) << c.page;
  }
  DestroyWindow(window);
}

// The model library may take WM_INITDIALOG: the sheet gets its answer and
// the page is not initialised at all (nothing in the user slot, no texts,
// no later hook). Without that the same page initialises.
TEST(PageSkeleton, ModelLibraryTakingInitDialogLeavesThePageUninitialised) {
  UiLibrary lib("", "dlgproc 100 272 5\n");
  OwnSheetContext sheet(kSheetModePreferences);
  std::memcpy(&sheet.sheet->working.oemdev, Sheet_GetDefaultOEMDEV(&sheet.page), sizeof(OEMDEV));
  ProbeOn probe(WM_INITDIALOG);
  HWND dialog = CreateDialogParamW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(100), nullptr,
                                   Prc_DocPaper1Proc, reinterpret_cast<LPARAM>(&sheet.page));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 0);
  WCHAR range[32] = {};
  GetDlgItemTextW(dialog, ctl::kCopiesRange, range, 32);
  EXPECT_EQ(std::u16string(range), u"[%d...%d]") << "the template's text: no set-up ran";
  EXPECT_EQ(Probe(), (std::vector<std::string>{"100 empty", "100 tabs", "100 favourites", "100 preview", "100 papers",
                                              "100 library"}))
      << "the hooks after the library did not see the message";
  // The hooks before it built the sheet's lists; nobody else will free them.
  Sheet_FreePaperLists(&sheet.page);
  FreeSheetLists(&sheet.page);
  if (auto* list = static_cast<EasySetList*>(sheet.sheet->native.work.pEasySetList)) EasySet_FreeList(list);
  sheet.sheet->native.work.pEasySetList = nullptr;
  DestroyWindow(dialog);
}

TEST(PageSkeleton, PagesInitialiseWhenTheModelLibraryLeavesTheMessage) {
  UiLibrary lib("", "dlgproc 100 273 5\n");  // it takes WM_COMMAND only
  HANDLE printer = lib.AddPrinter(u"Office");
  TestSheet s(printer, {{100, Trampoline<Prc_DocPaper1Proc>}});
  s.Open();
  EXPECT_EQ(s.Text(ctl::kCopiesRange), u"[1...9999]");
  EXPECT_EQ(GetWindowLongPtrW(s.page(), GWLP_ID), 100) << "the engine knows the page by its dialog id";
  const OEMDEV before = s.oemdev();
  EXPECT_EQ(Prc_DocPaper1Proc(s.page(), WM_COMMAND, pagetest::Command(ctl::kDefaultButton, BN_CLICKED), 0), 5);
  EXPECT_EQ(std::memcmp(&before, &s.oemdev(), sizeof before), 0);
  ClosePrinter(printer);
}

// A command that arrives before WM_INITDIALOG finds no page context: 0, and
// nothing is written anywhere.
TEST(PageSkeleton, CommandBeforeInitDialogIsIgnored) {
  UiLibrary lib;
  HWND dialog = CreateDialogParamW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(100), nullptr,
                                   [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
  ASSERT_NE(dialog, nullptr);
  for (WPARAM command : {pagetest::Command(ctl::kDefaultButton, BN_CLICKED), pagetest::Command(ctl::kPaperSize, CBN_SELENDOK),
                         pagetest::Command(ctl::kCopies, EN_CHANGE), pagetest::Command(ctl::kLandscape, BN_CLICKED)})
    EXPECT_EQ(Prc_DocPaper1Proc(dialog, WM_COMMAND, command, 0), 0);
  NMHDR activate{nullptr, 0, UINT(PSN_SETACTIVE)};
  EXPECT_EQ(Prc_DocPaper1Proc(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate)), 0);
  EXPECT_EQ(Prc_DocPaper1Proc(dialog, WM_DESTROY, 0, 0), 0);
  DestroyWindow(dialog);
}

// Two printers' preferences open in one process, and a second sheet of one
// of them: each sheet keeps its own hint tooltip window and Enter latches,
// and its own settings.
TEST(PageSkeleton, TwoSheetsKeepTheirOwnState) {
  UiLibrary lib;
  HANDLE office = lib.AddPrinter(u"Office"), lab = lib.AddPrinter(u"Lab");
  TestSheet a(office, {{100, Trampoline<Prc_DocPaper1Proc>}});
  TestSheet b(lab, {{100, Trampoline<Prc_DocPaper1Proc>}});
  TestSheet c(office, {{100, Trampoline<Prc_DocPaper1Proc>}});
  a.Open();
  b.Open();
  c.Open();
  c.Type(ctl::kCopies, u"5");
  EXPECT_EQ(c.oemdev().nCopies, 5);
  EXPECT_EQ(a.oemdev().nCopies, 1) << "a sheet of the same printer has settings of its own";
  EXPECT_NE(PageState_Tooltip(c.context(), 100), PageState_Tooltip(a.context(), 100));
  const HWND tipA = PageState_Tooltip(a.context(), 100), tipB = PageState_Tooltip(b.context(), 100);
  EXPECT_NE(tipA, nullptr);
  EXPECT_NE(tipB, nullptr);
  EXPECT_NE(tipA, tipB);
  EXPECT_TRUE(PageState_ToggleLatch(a.context(), kLatchPaperSizeEnter));
  EXPECT_TRUE(PageState_ToggleLatch(b.context(), kLatchPaperSizeEnter)) << "the other sheet's latch is its own";
  EXPECT_FALSE(PageState_ToggleLatch(a.context(), kLatchPaperSizeEnter));
  EXPECT_TRUE(a.Type(ctl::kCopies, u"3"));
  EXPECT_EQ(a.oemdev().nCopies, 3);
  EXPECT_EQ(b.oemdev().nCopies, 1);
  EXPECT_EQ(b.Text(ctl::kCopies), u"1");
  DestroyWindow(a.sheet());
  EXPECT_EQ(a.data().native.work.pPageKit, nullptr) << "the last page of the sheet freed its state";
  EXPECT_NE(b.data().native.work.pPageKit, nullptr);
  ClosePrinter(office);
  ClosePrinter(lab);
}

// The constraint engine's state of a sheet lives and dies with the sheet's
// pages: a sheet made later in the very memory of a closed one starts with
// none of it (here the watermark reduction an information icon explains).
TEST(PageSkeleton, EngineStateGoesWithTheSheet) {
  UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Office");
  TestSheet s(printer, {{100, Trampoline<Prc_DocPaper1Proc>}});
  s.Open();
  ASSERT_NE(PageState_EngineSlot(s.context()), nullptr);
  EXPECT_NE(*PageState_EngineSlot(s.context()), nullptr) << "the page's first constraint run made it";
  SetSheetWatermarkReduction(s.context(), {600, 36});
  EXPECT_EQ(SheetWatermarkReduction(s.context()).resolution, 600);
  s.Close();
  EXPECT_EQ(s.data().native.work.pPageKit, nullptr) << "freed with the last page";
  EXPECT_EQ(SheetWatermarkReduction(s.context()).resolution, 0);
  const void* address = &s.data();
  s.RenewInPlace();
  ASSERT_EQ(static_cast<const void*>(&s.data()), address);
  s.Open();
  const WatermarkReduction fresh = SheetWatermarkReduction(s.context());
  EXPECT_EQ(fresh.resolution, 0) << "the sheet at the old address inherits nothing";
  EXPECT_EQ(fresh.size, 0);
  ClosePrinter(printer);
}

// In a plug-in host's sheet the host's own items follow what the rules
// force: on transparencies the page's refresh turns two-sided printing off,
// and the host's duplex item and public field say one-sided too. A choice
// the rules refuse (landscape on an envelope) leaves the host's orientation
// item as it was.
TEST(PageSkeleton, PluginHostItemsFollowTheRules) {
  UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Plug-in");
  sheettest::DocPluginFixture host(0);
  host.host.uips.hPrinter = printer;
  OEMDEV& start = host.host.hostOemdev;
  std::memcpy(&start, Sheet_GetDefaultOEMDEV(&host.page), sizeof(OEMDEV));
  start.nDuplex = 2;
  start.nDefaultSource = 7;  // the automatic tray, whose paper type the rules read
  start.PTInfoAuto.nPaperType2 = 261;  // transparencies
  start.nPaperSize = 20;  // Env #10
  host.doc->devOption = *GetDevOptionTemplate();
  host.host.publicDm.dmFields = DM_DUPLEX | DM_ORIENTATION;
  host.host.publicDm.dmDuplex = DMDUP_VERTICAL;
  host.host.publicDm.dmOrientation = DMORIENT_PORTRAIT;
  WCHAR simplex[64] = {}, longEdge[64] = {}, shortEdge[64] = {};
  LoadStr_DuplexNone(&host.page, simplex, 64);
  LoadStr_DuplexNoTumble(&host.page, longEdge, 64);
  LoadStr_DuplexTumble(&host.page, shortEdge, 64);
  OPTPARAM duplexNames[3]{}, orientationNames[2]{};
  duplexNames[0].pData = simplex;
  duplexNames[1].pData = longEdge;
  duplexNames[2].pData = shortEdge;
  orientationNames[0].pData = reinterpret_cast<LPWSTR>(ULONG_PTR(64753));  // portrait
  orientationNames[1].pData = reinterpret_cast<LPWSTR>(ULONG_PTR(64754));  // landscape
  OPTTYPE duplexType{}, orientationType{};
  duplexType.Count = 3;
  duplexType.pOptParam = duplexNames;
  orientationType.Count = 2;
  orientationType.pOptParam = orientationNames;
  enum { kOrientation, kCopies, kDuplex, kItems };
  OPTITEM items[kItems]{};
  items[kOrientation].DMPubID = 1;
  items[kOrientation].pOptType = &orientationType;
  items[kCopies].DMPubID = 3;
  items[kDuplex].DMPubID = 7;
  items[kDuplex].pOptType = &duplexType;
  items[kDuplex].Sel = 1;
  host.host.cuip.pDrvOptItems = items;
  host.host.cuip.cDrvOptItems = kItems;

  TestSheet s(printer, {{100, Trampoline<Prc_DocPaper1Proc>}});
  s.UseContext(&host.page);
  s.Open();
  EXPECT_EQ(s.oemdev().nDuplex, 1);
  EXPECT_EQ(items[kDuplex].Sel, 0);
  EXPECT_EQ(host.host.publicDm.dmDuplex, DMDUP_SIMPLEX);

  const DWORD boxes = VlmMessageBoxCount();
  VlmQueueMessageBoxAnswer(IDOK);
  EXPECT_TRUE(VlmClick(s.item(ctl::kLandscape)));
  ASSERT_EQ(VlmMessageBoxCount(), boxes + 1) << "the rules refused the turn";
  EXPECT_EQ(s.oemdev().nOrientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(items[kOrientation].Sel, 0);
  EXPECT_EQ(host.host.publicDm.dmOrientation, DMORIENT_PORTRAIT);
  ClosePrinter(printer);
}

// A page's map is the kit's common rows it names, then its own rows; its own
// row of a common control stands in place of the kit's.
TEST(PageControlMap, CommonRowsGiveWayToThePagesOwn) {
  const PageControl own[] = {
      {ctl::kPrinterInfoButton, ControlKind::Button, kCtlReadOnly, kNoField, 9520},
      {ctl::kCopies, ControlKind::Edit, kCtlReadOnly | kCtlSetting, OEMDEV_FIELD(nCopies), 1090},
      {0, ControlKind::Label, 0, kNoField, 0},
  };
  const struct {
    CommonRows common;
    size_t rows;
    bool frames, strip;
  } cases[] = {
      {CommonRows::None, 2, false, false},
      {CommonRows::Strip, 12, false, true},
      {CommonRows::StripAndMyTabFrames, 16, true, true},
  };
  for (const auto& t : cases) {
    PageDef def{};
    def.dialogId = tpl::kBasics;
    def.controls = own;
    def.commonRows = t.common;
    const std::vector<const PageControl*> rows = PageControlRows(def);
    ASSERT_EQ(rows.size(), t.rows) << int(t.common);
    EXPECT_EQ(rows[rows.size() - 2], &own[0]);
    EXPECT_EQ(rows.back(), &own[1]);
    EXPECT_EQ(FindPageControl(def, ctl::kPrinterInfoButton), &own[0]);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const PageControl* r) { return r->id == ctl::kPrinterInfoButton; }), 1);
    EXPECT_EQ(FindPageControl(def, 1199) != nullptr, t.frames);
    if (t.frames) {
      EXPECT_EQ(rows.front()->id, 1199);
    }
    const PageControl* combo = FindPageControl(def, ctl::kFavoritesCombo);
    EXPECT_EQ(combo != nullptr, t.strip);
    if (combo) {
      EXPECT_EQ(combo->flags, kCtlReadOnly);
    }
    const PageControl* reset = FindPageControl(def, ctl::kDefaultButton);
    EXPECT_EQ(reset != nullptr, t.strip);
    if (reset) {
      EXPECT_EQ(reset->flags, kCtlReadOnly | kCtlSetting);
    }
  }
}

}  // namespace

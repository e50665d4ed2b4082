// The Stamp page on the sample model and siblings of it: its control map,
// the enable rules over model switches and settings, the watermark list kept
// in step with the sheet's lists, Default, and the Watermark Setting dialog
// it opens (list operations, the caps, OK and Cancel, bad input).
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "dialogs/launch/launch.h"
#include "dialogs/watermark/watermark_dialog.h"
#include "pages/stamp/stamp_page.h"
#include "records/dev_header_footer.h"
#include "records/sheet_context.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/pagekit/tests/popup_rig.h"
#include "sheetui/stampedit/tests/popup_host.h"
#include "sheetui/watermarkui/watermark_sheet.h"
#include "stores/sheet/sheet.h"
#include "stores/sheetcache/sheet_lists.h"
#include "stores/watermark/watermark_store.h"

namespace {

using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;
using Edits = std::vector<std::pair<std::string, std::string>>;

constexpr DLGPROC kStampPage = Trampoline<Prc_DocWOProc>;

// A modal script from a function object (the dialog, its depth).
using Script = std::function<BOOL(HWND, int)>;
BOOL RunScript(HWND dialog, int depth, void* context) { return (*static_cast<Script*>(context))(dialog, depth); }
struct ScriptScope {
  explicit ScriptScope(Script s) : script(std::move(s)) { VlmSetModalScript(RunScript, &script); }
  ~ScriptScope() { VlmSetModalScript(nullptr, nullptr); }
  Script script;
};

// A 32-unit name field of a packed record.
std::u16string NameAt(const void* field) {
  std::u16string s(32, u'\0');
  std::memcpy(s.data(), field, 32 * sizeof(WCHAR));
  s.resize(std::char_traits<char16_t>::length(s.c_str()));
  return s;
}

struct Page {
  explicit Page(const Edits& edits = Edits{}, DWORD permission = 1)
      : lib(edits.empty() ? "" : pagetest::SiblingModel(edits)), printer(lib.AddPrinter(u"Office")) {
    Prc_RegDefWMarkW(u"Office");
    sheet = std::make_unique<TestSheet>(printer, std::vector<std::pair<WORD, DLGPROC>>{{190, kStampPage}},
                                        kSheetModePreferences, permission);
    VlmResetMessageBoxes();
  }
  ~Page() {
    sheet.reset();
    ClosePrinter(printer);
  }
  OEMDEV& d() { return sheet->oemdev(); }
  HWND item(int id) { return sheet->item(id); }
  bool Enabled(int id) { return IsWindowEnabled(item(id)) != FALSE; }
  bool Shown(int id) { return IsWindowVisible(item(id)) != FALSE; }
  SheetWatermarks Lists() { return GetSheetWatermarks(sheet->context()); }
  std::vector<std::u16string> Order() {
    std::vector<std::u16string> names;
    const SheetWatermarks l = Lists();
    for (DWORD i = 0; i < l.orderCount; ++i) names.push_back((l.order[i].bPublic ? u"S:" : u"P:") + NameAt(l.order[i].szName));
    return names;
  }
  UiLibrary lib;
  HANDLE printer;
  std::unique_ptr<TestSheet> sheet;
};

TEST(StampControlMap, CoversTheTemplateHelpAndReadOnly) {
  UiLibrary lib;
  pagetest::ExpectMapCoversTemplate(StampPageDef(), tpl::kOverlay);
  // The read-only list of the page: dialog buttons stay enabled.
  const std::set<int> expected = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1326, 1276, 1205, 3103, 3104,
                                  3106, 1032, 1208, 1280, 2113, 2114, 1202, 2116, 1164, 2338, 3175};
  EXPECT_EQ(pagetest::MapReadOnly(StampPageDef()), expected);
  const std::map<int, LONG> help = pagetest::MapHelp(StampPageDef());
  for (auto [id, context] : std::vector<std::pair<int, LONG>>{{1208, 5010}, {1280, 5010}, {1255, 5350}, {2116, 5360},
                                                                {1162, 5362}, {3175, 5370}, {1166, 5372}, {2115, 5394},
                                                                {2339, 5411}, {1032, 9510}, {1234, 5050}})
    EXPECT_EQ(help.at(id), context) << id;
}

TEST(StampNumbering, FieldFollowsTheStampDialogType) {
  EXPECT_EQ(StampNumberingField(4).offset, offsetof(OEMDEV, DateTimePageNo.bNumberingPRN));
  for (LONG type : {0, 1, 2, 3}) EXPECT_EQ(StampNumberingField(type).offset, offsetof(OEMDEV, bNumbering)) << type;
}

// The enable rules over the settings the page shows, on a sheet that may be
// edited and on one that may not (where the popup buttons stay enabled).
TEST(StampEnables, FollowTheSettings) {
  struct Case {
    BYTE wmk, copyProtect, headFooter, dateTime, pageNo;
    DWORD permission;
    bool list, edit, cpSetting, hfList, hfSetting, dtSetting, wmkCheck;
  } cases[] = {
      {0, 0, 0, 0, 0, 1, false, false, false, false, false, false, true},
      {1, 1, 1, 1, 0, 1, true, true, true, true, true, true, true},
      {1, 0, 0, 0, 1, 1, true, true, false, false, false, true, true},
      // read-only: settings disabled, the popup buttons as the settings say
      {1, 1, 1, 1, 0, 0, false, true, true, false, true, true, false},
  };
  for (const Case& k : cases) {
    Page p(Edits{}, k.permission);
    p.d().bWmk = k.wmk;
    p.d().bCopyProtect = k.copyProtect;
    p.d().bHeadFooter = k.headFooter;
    p.d().DateTimePageNo.bDateTime = k.dateTime;
    p.d().DateTimePageNo.bPageNo = k.pageNo;
    p.sheet->Open();
    const std::string at = std::to_string(&k - cases);
    EXPECT_EQ(p.Enabled(ctl::kWatermarkList), k.list) << at;
    EXPECT_EQ(p.Enabled(ctl::kWatermarkEditButton), k.edit) << at;
    EXPECT_EQ(p.Enabled(ctl::kCopyProtectSetting), k.cpSetting) << at;
    EXPECT_EQ(p.Enabled(ctl::kHeaderFooterSetting), k.hfSetting) << at;
    EXPECT_EQ(p.Enabled(ctl::kDateTimeSetting), k.dtSetting) << at;
    EXPECT_EQ(p.Enabled(ctl::kWatermarkCheck), k.wmkCheck) << at;
    EXPECT_FALSE(k.hfList && !p.Enabled(ctl::kHeaderFooterList) && p.Shown(ctl::kHeaderFooterList)) << at;
  }
}

// Which copy-protect controls the model's switch leaves, and where the
// setting button goes without the type list.
TEST(StampEnables, CopyProtectLayoutByModel) {
  {
    Page p;  // the driver draws the copy protect: the type list stays
    p.sheet->Open();
    EXPECT_TRUE(p.Shown(ctl::kCopyProtectCheck));
    EXPECT_TRUE(p.Shown(ctl::kCopyProtectType));
    EXPECT_GT(SendMessageW(p.item(ctl::kCopyProtectType), CB_GETCOUNT, 0, 0), 0) << "a list on show is filled";
  }
  {
    Page p(Edits{{"CopyProtect = Driver", "CopyProtect = Enable"}});
    p.sheet->Open();
    EXPECT_TRUE(p.Shown(ctl::kCopyProtectCheck)) << "the device's copy protect is set here too";
    EXPECT_TRUE(p.Shown(ctl::kCopyProtectSetting));
    EXPECT_FALSE(p.Shown(ctl::kCopyProtectType));
    RECT check{}, button{};
    GetWindowRect(p.item(ctl::kCopyProtectCheck), &check);
    GetWindowRect(p.item(ctl::kCopyProtectSetting), &button);
    EXPECT_EQ(button.top, check.bottom + 5);
    EXPECT_EQ(button.left, check.left);
  }
}

// Two sheets share nothing, and two Stamp pages of one sheet hold the faces
// and the preview record together: the first to go frees neither.
TEST(StampSheetState, FacesAndPreviewLiveWithTheLastPage) {
  Page p;
  PROPSHEETPAGEW* context = p.sheet->context();
  WatermarkSheet_Attach(context);  // a second holder, as My Tab hosting the page is
  p.sheet->Open();
  EXPECT_EQ(WatermarkSheet_Holders(context), 2);
  const FontFaceList* faces = WatermarkSheet_Faces(context);
  ASSERT_NE(faces, nullptr);
  DestroyWindow(GetParent(p.sheet->page()));
  EXPECT_EQ(WatermarkSheet_Holders(context), 1);
  EXPECT_EQ(WatermarkSheet_Faces(context), faces);
  EXPECT_NE(WatermarkSheet_Drawing(context), nullptr);
  WatermarkSheet_Detach(context);
  EXPECT_EQ(WatermarkSheet_Drawing(context), nullptr);
}

// The position re-synchronisation: past the list it falls back to 0, and
// only a different title or text replaces the current watermark.
TEST(StampWatermarkList, ResyncCopiesOnlyOnTitleOrText) {
  Page p;
  p.sheet->Open();
  const SheetWatermarks lists = p.Lists();
  ASSERT_GE(lists.orderCount, 2u);
  const WatermarkRecord second = *FindOrderedWatermark(lists, lists.order[1]);
  struct Case {
    WORD pos;
    int edit;  // 0 none, 1 size, 2 title
    WORD pos2;
    bool copied, changed;
  } cases[] = {{1, 1, 1, false, false}, {1, 2, 1, true, true}, {999, 0, 0, true, true}, {1, 0, 1, false, false}};
  for (const Case& k : cases) {
    OEMDEV d = p.d();
    d.wWmkListPos = k.pos;
    std::memcpy(&d.WmkInfo, k.pos < lists.orderCount ? &second : FindOrderedWatermark(lists, lists.order[1]),
                sizeof second);
    if (k.edit == 1) d.WmkInfo.wSize = 9;
    if (k.edit == 2) d.WmkInfo.szWmkTitle[0] = u'x';
    const BOOL changed = Stamp_ResyncWatermark(p.sheet->context(), &d);
    EXPECT_EQ(d.wWmkListPos, k.pos2) << k.pos << k.edit;
    EXPECT_EQ(changed != FALSE, k.changed) << k.pos << k.edit;
    if (k.edit == 1) {
      EXPECT_EQ(d.WmkInfo.wSize, 9);
    }
    if (k.copied) {
      const WatermarkRecord* r = FindOrderedWatermark(lists, lists.order[d.wWmkListPos]);
      EXPECT_EQ(std::memcmp(&d.WmkInfo, r, sizeof *r), 0) << k.pos << k.edit;
    }
  }
}

TEST(StampWatermarkList, SelectingTakesTheRecord) {
  Page p;
  p.d().bWmk = 1;
  p.sheet->Open();
  ASSERT_TRUE(VlmSelectItem(p.item(ctl::kWatermarkList), 1));
  VlmDrainMessages(0);
  const SheetWatermarks lists = p.Lists();
  EXPECT_EQ(p.d().wWmkListPos, 1);
  EXPECT_EQ(std::memcmp(&p.d().WmkInfo, FindOrderedWatermark(lists, lists.order[1]), sizeof(WatermarkRecord)), 0);
  EXPECT_FALSE(p.sheet->changed().empty());
}

// With the watermark off its list is disabled and looks it: names greyed,
// the choice no longer in the highlight colour; switched on it is live again.
TEST(StampWatermarkList, OffLooksDisabled) {
  Page p;
  p.d().bWmk = 0;
  p.sheet->Open();
  HWND list = p.item(ctl::kWatermarkList);
  ASSERT_FALSE(IsWindowEnabled(list));
  auto look = [&](int* highlight, int* dark, int* grey) {
    SIZE size{};
    ASSERT_TRUE(VlmPaintWindowPixels(list, nullptr, 0, &size));
    std::vector<BYTE> px(size_t(size.cx) * size_t(size.cy) * 4);
    ASSERT_TRUE(VlmPaintWindowPixels(list, px.data(), DWORD(px.size()), &size));
    RECT row{};
    ASSERT_NE(SendMessageW(list, LB_GETITEMRECT, SendMessageW(list, LB_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(&row)),
              LB_ERR);
    *highlight = 0, *dark = 0, *grey = 0;
    // The picture covers the border too: one pixel in; the names right of the icons.
    RECT client{};
    GetClientRect(list, &client);
    for (LONG y = row.top + 1; y < row.bottom + 1 && y < size.cy; ++y)
      for (LONG x = 1 + 20; x < client.right + 1 && x < size.cx; ++x) {
        const BYTE* q = px.data() + (size_t(y) * size_t(size.cx) + size_t(x)) * 4;
        const COLORREF c = RGB(q[2], q[1], q[0]);
        *highlight += c == GetSysColor(COLOR_HIGHLIGHT);
        *dark += GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80;
        *grey += c == GetSysColor(COLOR_GRAYTEXT);
      }
  };
  int highlight = 0, dark = 0, grey = 0;
  look(&highlight, &dark, &grey);
  EXPECT_EQ(highlight, 0) << "the chosen watermark is highlighted";
  EXPECT_EQ(dark, 0) << "its name is not greyed";
  EXPECT_GT(grey, 0);
  EXPECT_TRUE(VlmClick(p.item(ctl::kWatermarkCheck)));
  VlmDrainMessages(0);
  ASSERT_TRUE(IsWindowEnabled(list));
  look(&highlight, &dark, &grey);
  EXPECT_GT(highlight, 0);
}

// Default restores the page's fields; on the printing preferences the shared
// built-ins get their factory records (and names) back, on a document the
// printer's shared list is left alone.
// The page's own header/footer list shows and draws the rows the device
// renamed (as the editor does), within the row count and the name's field,
// on the sheet that fetched them only; choosing a row stores its number.
TEST(StampHeaderFooterList, ShowsTheDevicesNamesOfThisSheet) {
  std::vector<BYTE> bytes(kDevHeaderFooterListSize);
  auto* list = reinterpret_cast<DevHeaderFooterList*>(bytes.data());
  list->count = 300;  // more than the list holds
  for (DevHeaderFooterEntry& e : list->entries) std::memcpy(e.state, "On", 2);
  std::memcpy(list->entries[0].name, "Reception", 9);
  std::memset(list->entries[1].name, 'W', sizeof list->entries[1].name);  // never ended
  std::memcpy(list->entries[2].state, "Off", 3);
  std::memcpy(list->entries[2].name, "Hidden", 6);
  Page p;
  HANDLE lab = p.lib.AddPrinter(u"Lab");  // a second printer's sheet in the same process
  TestSheet other(lab, {{190, kStampPage}}, kSheetModePreferences, 1);
  PropSheetData& s = p.sheet->data();
  s.native.work.pDevHeaderFooter = bytes.data();
  s.work.nDevHeaderFooterSize = DWORD(bytes.size());
  s.work.bDevHeaderFooterAcquired = 1;
  p.d().bHeadFooter = 1;
  p.sheet->Open();
  other.Open();
  auto items = [](const TestSheet& sheet) {
    std::vector<std::u16string> texts;
    HWND combo = sheet.item(ctl::kHeaderFooterList);
    for (LRESULT i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
      WCHAR text[80] = {};
      SendMessageW(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      texts.push_back(text);
    }
    return texts;
  };
  const std::vector<std::u16string> mine = items(*p.sheet);
  ASSERT_EQ(mine.size(), 20u);
  EXPECT_EQ(mine[0], u"*Reception");
  EXPECT_EQ(mine[1], u"*" + std::u16string(47, u'W'));
  EXPECT_EQ(mine[2], u"Device setting 3");
  // The open list shows what the items say, as the rows' painter draws them.
  const std::vector<std::u16string> drawn = pagetest::DrawnComboTexts(
      p.item(ctl::kHeaderFooterList), std::string(VLM_TEST_BINARY_DIR) + "/stamp-header-footer-list.png");
  ASSERT_GE(drawn.size(), 3u);
  EXPECT_EQ(drawn, std::vector<std::u16string>(mine.begin(), mine.begin() + std::ptrdiff_t(drawn.size())));
  EXPECT_TRUE(p.Shown(ctl::kHeaderFooterList));
  const std::vector<std::u16string> theirs = items(other);
  ClosePrinter(lab);
  ASSERT_EQ(theirs.size(), 20u);
  EXPECT_EQ(theirs[0], u"Device setting 1");
  EXPECT_EQ(theirs[1], u"Device setting 2");

  VlmSelectItemByText(p.item(ctl::kHeaderFooterList), u"*Reception");
  EXPECT_EQ(+p.d().nHFE_DevSetting, 1);
  s.native.work.pDevHeaderFooter = nullptr;
}

TEST(StampDefault, RestoresBuiltinsOnlyOutsideDocuments) {
  for (LONG mode : {LONG(kSheetModePreferences), LONG(kSheetModeDocument)}) {
    Page p;
    p.sheet = std::make_unique<TestSheet>(p.printer, std::vector<std::pair<WORD, DLGPROC>>{{190, kStampPage}}, mode);
    p.d().bWmk = 1;
    p.d().bHeadFooter = 1;
    p.sheet->Open();
    ASSERT_GT(p.Lists().sharedCount, 0u);
    ASSERT_NE(p.Lists().shared[0].szKey[0], 0);
    std::vector<WatermarkRecord> shared(p.Lists().shared, p.Lists().shared + p.Lists().sharedCount);
    const WatermarkRecord factory = shared[0];
    shared[0].wSize = 11;
    std::memcpy(shared[0].szWmkTitle, u"Renamed", sizeof u"Renamed");
    SetSheetSharedWatermarks(p.sheet->context(), shared.data(), DWORD(shared.size()));
    std::vector<WatermarkOrderEntry> order(p.Lists().order, p.Lists().order + p.Lists().orderCount);
    std::memcpy(order[0].szName, u"Renamed", sizeof u"Renamed");
    SetSheetWatermarkOrder(p.sheet->context(), order.data(), DWORD(order.size()));
    EXPECT_TRUE(VlmClick(p.item(ctl::kDefaultButton)));
    EXPECT_EQ(p.d().bWmk, 0);
    EXPECT_EQ(p.d().bHeadFooter, 0);
    const bool document = mode == kSheetModeDocument;
    EXPECT_EQ(p.Lists().shared[0].wSize, document ? 11 : factory.wSize) << mode;
    EXPECT_EQ(p.Order()[0], document ? u"S:Renamed" : u"S:" + NameAt(factory.szWmkTitle)) << mode;
  }
}

// ---- the Watermark Setting dialog ------------------------------------------------------------

TEST(WatermarkDialogRules, EnablesTable) {
  struct Case {
    WatermarkListState s;
    WatermarkEnables e;
  } cases[] = {
      // empty list: nothing to edit, New Add only
      {{true, true, false, false, 0, 0, 0}, {false, false, true, false, false, false}},
      // admin on a personal item
      {{false, true, false, false, 6, 2, 7}, {true, true, true, true, true, false}},
      // admin on a built-in: edits but neither shares it out nor deletes it
      {{false, true, true, true, 6, 0, 0}, {true, false, true, false, false, true}},
      // not admin on a shared item: read-only, and New Add only while personal room is left
      {{false, false, true, false, 6, 20, 3}, {false, false, false, false, true, true}},
      {{false, false, false, false, 6, 19, 3}, {true, false, true, true, true, true}},
      // caps: 30 shared, 20 personal
      {{false, true, false, false, 30, 20, 0}, {true, false, false, true, false, true}},
      {{false, true, true, false, 30, 20, 49}, {true, false, false, true, true, false}},
  };
  for (const Case& k : cases) {
    const WatermarkEnables e = WatermarkDlgEnables(k.s);
    const std::string at = std::to_string(&k - cases);
    EXPECT_EQ(e.editing, k.e.editing) << at;
    EXPECT_EQ(e.sharing, k.e.sharing) << at;
    EXPECT_EQ(e.newAdd, k.e.newAdd) << at;
    EXPECT_EQ(e.remove, k.e.remove) << at;
    EXPECT_EQ(e.up, k.e.up) << at;
    EXPECT_EQ(e.down, k.e.down) << at;
  }
  EXPECT_EQ(WatermarkNewItemShared(true, 29), 1);
  EXPECT_EQ(WatermarkNewItemShared(true, 30), 0);
  EXPECT_EQ(WatermarkNewItemShared(false, 0), 0);
}

// Names are compared as they store: case counts, and two names equal in
// their first 31 characters are the same name.
TEST(WatermarkDialogRules, NamesCompareAsStored) {
  WatermarkItem a{}, b{};
  std::memcpy(a.record.szWmkTitle, u"Copy", sizeof u"Copy");
  const std::u16string longName(40, u'n');
  std::memcpy(b.record.szWmkTitle, longName.c_str(), 31 * sizeof(WCHAR));
  const WatermarkItem* items[] = {&a, &b};
  EXPECT_FALSE(WatermarkNameTaken(items, 2, 1, u"COPY"));
  EXPECT_TRUE(WatermarkNameTaken(items, 2, 1, u"Copy"));
  EXPECT_FALSE(WatermarkNameTaken(items, 2, 0, u"Copy")) << "an item is not its own duplicate";
  EXPECT_TRUE(WatermarkNameTaken(items, 2, 0, (longName + u"tail").c_str()));
}

// OK builds the three lists from the items, within the sheet's caps.
TEST(WatermarkDialogRules, ListsFromItemsKeepCaps) {
  std::vector<WatermarkItem> items(60);
  std::vector<const WatermarkItem*> view;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].shared = i % 2;
    items[i].record.szWmkTitle[0] = WCHAR(u'A' + i % 26);
    items[i].record.szWmkTitle[1] = WCHAR(u'a' + i / 26);
    view.push_back(&items[i]);
  }
  std::vector<WatermarkRecord> shared(kMaxSharedWatermarks), personal(kMaxUserWatermarks);
  std::vector<WatermarkOrderEntry> order(kMaxWatermarkOrder);
  DWORD s = 0, p = 0, o = 0;
  WatermarkListsFromItems(view.data(), DWORD(view.size()), shared.data(), &s, personal.data(), &p, order.data(), &o);
  EXPECT_EQ(s, kMaxSharedWatermarks);
  EXPECT_EQ(p, kMaxUserWatermarks);
  EXPECT_EQ(o, 50u);
  EXPECT_EQ(order[0].bPublic, 0);
  EXPECT_EQ(order[1].bPublic, 1);
  EXPECT_TRUE(WMOrder_IsSameWatermark(&order[2], &personal[1]));
}

// The dialog through the page: what a user does to the list, and what OK
// and Cancel leave in the sheet.
struct DialogRun {
  Page& p;
  std::function<void(HWND)> actions;
  int button = IDOK;
  int result = 0;
  void Run() {
    ScriptScope scope([this](HWND dialog, int depth) -> BOOL {
      if (depth != 1) return FALSE;
      if (actions) actions(dialog);
      actions = nullptr;
      SendMessageW(dialog, WM_COMMAND, MAKELONG(button, BN_CLICKED), 0);
      return FALSE;
    });
    VlmClick(p.item(ctl::kWatermarkEditButton));
  }
};

void Type(HWND dialog, int id, const char16_t* text) {
  SetDlgItemTextW(dialog, id, u"");
  VlmTypeText(GetDlgItem(dialog, id), text);
}

TEST(WatermarkDialog, AddPersonalAndOk) {
  Page p;
  p.d().bWmk = 1;
  p.sheet->Open();
  const std::vector<std::u16string> before = p.Order();
  DialogRun run{p, [](HWND dialog) {
                  VlmClickDlgItem(dialog, ctl::kWmkNewAdd);
                  Type(dialog, ctl::kWmkName, u"Mine");
                  Type(dialog, ctl::kWmkText, u"PRIVATE");
                  if (IsDlgButtonChecked(dialog, ctl::kWmkSharing)) VlmClickDlgItem(dialog, ctl::kWmkSharing);
                }};
  run.Run();
  EXPECT_EQ(pagetest::Boxes(), std::vector<std::u16string>{});
  std::vector<std::u16string> expected = before;
  expected.push_back(u"P:Mine");
  EXPECT_EQ(p.Order(), expected);
  const SheetWatermarks lists = p.Lists();
  const WatermarkRecord* mine = FindOrderedWatermark(lists, lists.order[lists.orderCount - 1]);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(NameAt(mine->szWmkTitle), u"Mine");
  EXPECT_EQ(NameAt(mine->szWmkStr), u"PRIVATE");
  EXPECT_EQ(p.d().wWmkListPos, lists.orderCount - 1);
  EXPECT_EQ(std::memcmp(&p.d().WmkInfo, mine, sizeof *mine), 0);
}

// The tip a tooltip window of the process holds for a control; empty when none.
std::u16string TipOf(HWND control) {
  for (HWND tip = FindWindowExW(nullptr, nullptr, TOOLTIPS_CLASSW, nullptr); tip;
       tip = FindWindowExW(nullptr, tip, TOOLTIPS_CLASSW, nullptr)) {
    const LRESULT count = SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR text[256] = {};
      TOOLINFOW tool{};
      tool.cbSize = sizeof tool;
      tool.lpszText = text;
      if (SendMessageW(tip, TTM_ENUMTOOLSW, WPARAM(i), reinterpret_cast<LPARAM>(&tool)) && tool.hwnd == control)
        return text;
    }
  }
  return u"";
}

// The two information icons beside Sharing show, each with its own tip, and
// their tips go with the dialog.
TEST(WatermarkDialog, InformationIconsExplainSharing) {
  Page p;
  p.d().bWmk = 1;
  p.sheet->Open();
  std::vector<std::u16string> tips;
  std::vector<bool> shown;
  HWND icon = nullptr;
  DialogRun run{p, [&](HWND dialog) {
                  for (int id : {ctl::kWmkInfoIcon1, ctl::kWmkInfoIcon2}) {
                    icon = GetDlgItem(dialog, id);
                    shown.push_back(IsWindowVisible(icon) != FALSE);
                    tips.push_back(TipOf(icon));
                  }
                },
                IDCANCEL};
  run.Run();
  EXPECT_EQ(shown, (std::vector<bool>{true, true}));
  EXPECT_EQ(tips, (std::vector<std::u16string>{
                      u"A shared watermark is kept for every user of this printer.",
                      u"A watermark that is not shared is kept for you alone."}));
  EXPECT_EQ(TipOf(icon), u"") << "the tooltip outlives the dialog";
}

// Typing a watermark's text stops where the ANSI form would pass the rule's
// bytes: under 932 a kana takes two, under 1252 every character one.
TEST(WatermarkDialog, TextLimitCountsTheAnsiCodePage) {
  VlmLocaleSettings saved{};
  VlmGetLocaleSettings(&saved);
  const std::u16string kana = u"\u3042\u3044\u3046\u3048\u304A\u304B";  // six
  struct Case {
    UINT codePage;
    std::u16string typed, kept;
  } cases[] = {
      {932, kana, kana.substr(0, 5)},                       // 10 bytes
      {932, u"a" + kana, u"a" + kana.substr(0, 4)},         // 9 bytes: a fifth kana would make 11
      {932, u"abcdefghijkl", u"abcdefghij"},
      {1252, kana, kana},                                   // six bytes ("?" each)
      {1252, u"abcdefghijkl", u"abcdefghij"},
  };
  for (const Case& c : cases) {
    VlmLocaleSettings locale = saved;
    locale.ansiCodePage = c.codePage;
    VlmSetLocaleSettings(&locale);
    Page p(popuptest::AnsiStampTextRule());
    p.d().bWmk = 1;
    p.sheet->Open();
    std::u16string shown;
    DialogRun run{p, [&](HWND dialog) {
                    Type(dialog, ctl::kWmkText, c.typed.c_str());
                    WCHAR text[140] = {};
                    GetDlgItemTextW(dialog, ctl::kWmkText, text, 140);
                    shown = text;
                  }};
    run.Run();
    EXPECT_EQ(shown, c.kept) << c.codePage << " " << c.typed.size();
    EXPECT_EQ(NameAt(p.d().WmkInfo.szWmkStr), c.kept) << c.codePage;
  }
  VlmSetLocaleSettings(&saved);
}

TEST(WatermarkDialog, CancelLeavesEverythingAsItWas) {
  Page p;
  p.d().bWmk = 1;
  p.sheet->Open();
  const OEMDEV before = p.d();
  const std::vector<std::u16string> order = p.Order();
  DialogRun run{p, [](HWND dialog) {
                  VlmClickDlgItem(dialog, ctl::kWmkNewAdd);
                  Type(dialog, ctl::kWmkName, u"Gone");
                  Type(dialog, ctl::kWmkText, u"x");
                  VlmSelectItem(GetDlgItem(dialog, ctl::kWmkList), 1);
                  VlmDrainMessages(0);
                  VlmClickDlgItem(dialog, ctl::kWmkDown);
                  VlmQueueMessageBoxAnswer(IDYES);
                  VlmClickDlgItem(dialog, ctl::kWmkDelete);
                  Type(dialog, ctl::kWmkAngle, u"45");
                }, IDCANCEL};
  run.Run();
  EXPECT_EQ(std::memcmp(&before, &p.d(), sizeof before), 0);
  EXPECT_EQ(p.Order(), order);
}

// Cancel puts back what the dialog found, even where a popup opened over it
// took the sheet's save area for itself.
TEST(WatermarkDialog, CancelPutsBackItsOwnCopy) {
  Page p;
  p.d().bWmk = 1;
  p.sheet->Open();
  const OEMDEV before = p.d();
  INT_PTR answer = 0;
  pagetest::InModal(
      [&] { answer = Popup_WatermarkDlg(p.sheet->sheet(), reinterpret_cast<LPARAM>(p.sheet->context())); },
      [&](HWND dialog) {
        Type(dialog, ctl::kWmkAngle, u"45");
        std::memset(static_cast<void*>(Sheet_GetSavedOEMDEV(p.sheet->context())), 0x5A, sizeof(OEMDEV));
        VlmClickDlgItem(dialog, IDCANCEL);
      });
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &p.d(), sizeof before), 0);
}

// The checks of a switch: an empty name and a taken name keep the dialog
// on its item (OK does nothing, Escape then leaves the lists as they were);
// values out of range are refused; "12a" typed into the angle stores 12.
TEST(WatermarkDialog, CommitRefusesBadItems) {
  struct Case {
    const char16_t* name;
    const char16_t* angle;
    bool kept;
  } cases[] = {{u"", u"0", false}, {u"Confidential", u"0", false}, {u"Fine", u"999", false}, {u"Fine", u"12a", true}};
  for (const Case& k : cases) {
    Page p;
    p.d().bWmk = 1;
    p.sheet->Open();
    const std::vector<std::u16string> order = p.Order();
    DialogRun run{p, [&](HWND dialog) {
                    VlmClickDlgItem(dialog, ctl::kWmkNewAdd);
                    Type(dialog, ctl::kWmkName, k.name);
                    Type(dialog, ctl::kWmkText, u"t");
                    Type(dialog, ctl::kWmkAngle, k.angle);
                    VlmQueueMessageBoxAnswer(IDOK);
                  }};
    run.Run();
    const std::string at = std::to_string(&k - cases);
    EXPECT_EQ(pagetest::Boxes().size(), k.kept ? 0u : 1u) << at;
    EXPECT_EQ(p.Order().size(), order.size() + (k.kept ? 1 : 0)) << at;
    if (k.kept) {
      EXPECT_EQ(p.d().WmkInfo.nAngle, 12) << "12a is cut to 12";
    }
  }
}

// A stored watermark with hostile fields (names and text without an end,
// sizes and places far out of range) opens, shows and is refused at OK
// without reading past its fields; Cancel leaves the lists as they were.
TEST(WatermarkDialog, HostileRecordIsRefusedNotRead) {
  Page p;
  p.d().bWmk = 1;
  p.sheet->Open();
  std::vector<WatermarkRecord> shared(p.Lists().shared, p.Lists().shared + p.Lists().sharedCount);
  ASSERT_FALSE(shared.empty());
  WatermarkRecord& bad = shared[0];
  std::memset(bad.szKey, 'K', sizeof bad.szKey);
  for (WCHAR* f : {bad.szWmkTitle, bad.szFontName}) std::fill(f, f + 32, u'W');
  std::fill(bad.szWmkStr, bad.szWmkStr + 129, u'T');
  bad.wSize = 65535;
  bad.nAngle = 32767;
  bad.ptWmkPos = {-2000000000, 2000000000};
  SetSheetSharedWatermarks(p.sheet->context(), shared.data(), DWORD(shared.size()));
  std::vector<WatermarkOrderEntry> order(p.Lists().order, p.Lists().order + p.Lists().orderCount);
  WMOrder_FromWatermark(&order[0], &bad, TRUE);
  SetSheetWatermarkOrder(p.sheet->context(), order.data(), DWORD(order.size()));
  p.d().wWmkListPos = 0;
  const std::vector<std::u16string> before = p.Order();
  DialogRun run{p, [](HWND dialog) {
                  VlmSelectItem(GetDlgItem(dialog, ctl::kWmkList), 0);
                  VlmDrainMessages(0);
                  VlmQueueMessageBoxAnswer(IDOK);
                }};
  run.Run();
  EXPECT_FALSE(pagetest::Boxes().empty()) << "a size out of range is refused";
  EXPECT_EQ(p.Order(), before);
}

// A watermark whose face, style or frame the dialog's lists lack (the
// vertical form of an installed face, values from an imported settings file)
// shows no choice in that list; OK says which list to choose from, puts the
// focus on it and stores nothing.
TEST(WatermarkDialog, OkNamesTheListWithoutAChoice) {
  struct Case {
    std::function<void(WatermarkRecord&)> spoil;
    std::u16string text;
  } cases[] = {
      {[](WatermarkRecord& r) { std::memcpy(r.szFontName, u"@MS Gothic", sizeof u"@MS Gothic"); },
       u"Choose a font for the watermark from the list."},
      {[](WatermarkRecord& r) { r.nStyle = 0; }, u"Choose a style for the watermark from the list."},
      {[](WatermarkRecord& r) { r.wFrame = 0; }, u"Choose a frame for the watermark from the list."},
  };
  for (const Case& k : cases) {
    Page p;
    p.d().bWmk = 1;
    p.sheet->Open();
    std::vector<WatermarkRecord> shared(p.Lists().shared, p.Lists().shared + p.Lists().sharedCount);
    ASSERT_FALSE(shared.empty());
    k.spoil(shared[0]);
    SetSheetSharedWatermarks(p.sheet->context(), shared.data(), DWORD(shared.size()));
    p.d().wWmkListPos = 0;
    const std::vector<std::u16string> before = p.Order();
    int focus = 0;
    DialogRun run{p, [&](HWND dialog) {
                    VlmSelectItem(GetDlgItem(dialog, ctl::kWmkList), 0);
                    VlmDrainMessages(0);
                    VlmQueueMessageBoxAnswer(IDOK);
                    SendMessageW(dialog, WM_COMMAND, MAKELONG(IDOK, BN_CLICKED), 0);
                    focus = GetDlgCtrlID(GetFocus());
                  },
                  IDCANCEL};
    run.Run();
    const std::vector<std::u16string> boxes = pagetest::Boxes();
    const std::string at = std::to_string(&k - cases);
    ASSERT_EQ(boxes.size(), 1u) << at;
    EXPECT_NE(boxes[0].find(k.text), std::u16string::npos) << at;
    const int lists[] = {ctl::kWmkFont, ctl::kWmkStyle, ctl::kWmkFrame};
    EXPECT_EQ(focus, lists[&k - cases]) << at << ": the focus goes to the list without a choice";
    EXPECT_EQ(p.Order(), before) << at;
  }
}

// A user without rights on the printer sees shared watermarks read-only and
// adds personal ones only, up to 20.
TEST(WatermarkDialog, WithoutRightsAddsPersonalUpToTwenty) {
  Page p;
  p.d().bWmk = 1;
  p.sheet->Open();
  // The sheet keeps the printer's shared list; the user loses the right to it.
  std::vector<WatermarkRecord> personal(19);
  for (int i = 0; i < 19; ++i) {
    personal[i] = GetSheetWatermarks(p.sheet->context()).shared[0];
    personal[i].szKey[0] = 0;
    personal[i].szWmkTitle[0] = WCHAR(u'a' + i);
    personal[i].szWmkTitle[1] = 0;
  }
  SetSheetUserWatermarks(p.sheet->context(), personal.data(), 19);
  SetSheetWatermarkOrder(p.sheet->context(), nullptr, 0);
  VlmSetUserIsAdmin(FALSE);
  bool addAfter = true, sharingOn = true, deleteShared = true;
  DialogRun run{p, [&](HWND dialog) {
                  deleteShared = IsWindowEnabled(GetDlgItem(dialog, ctl::kWmkDelete)) != FALSE;
                  VlmClickDlgItem(dialog, ctl::kWmkNewAdd);
                  Type(dialog, ctl::kWmkName, u"twenty");
                  Type(dialog, ctl::kWmkText, u"t");
                  sharingOn = IsDlgButtonChecked(dialog, ctl::kWmkSharing) == BST_CHECKED;
                  addAfter = IsWindowEnabled(GetDlgItem(dialog, ctl::kWmkNewAdd)) != FALSE;
                }};
  run.Run();
  VlmSetUserIsAdmin(TRUE);
  EXPECT_FALSE(deleteShared);
  EXPECT_FALSE(sharingOn);
  EXPECT_FALSE(addAfter);
  EXPECT_EQ(p.Lists().userCount, 20u);
}

}  // namespace

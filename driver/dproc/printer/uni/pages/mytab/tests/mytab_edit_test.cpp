// Edit My Tab on the sample model: the lists it shows, its list operations
// as a table of cases, and what OK and Cancel leave in the store and on My
// Tab (a group added through it is cloned and acts on the settings).
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/mytabedit/mytab_edit.h"
#include "pages/basics/basics_page.h"
#include "pages/mytab/mytab_page.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/mytab/mytab_arrangement.h"
#include "stores/mytab/mytab_store.h"
#include "stores/easyset/easyset.h"
#include "stores/easyset/tab_strip.h"
#include "stores/mytab_context/mytab_context.h"
#include "stores/sheet/sheet.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kMyTab = Trampoline<Prc_DocMyTabProc>;
constexpr DLGPROC kBasics = Trampoline<Prc_DocPaper1Proc>;

std::vector<std::u16string> Texts(HWND list) {
  std::vector<std::u16string> out;
  const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR text[256] = {};
    SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

std::vector<LONG> Stored(HANDLE printer) {
  DWORD size = 0;
  BYTE* record = MyTab_ReadLayout(printer, &size, kMyTabData);
  if (!record) return {};
  std::vector<LONG> entries = MyTab_RecordEntries(record, size);
  GlobalFree(record);
  return entries;
}

struct EditMyTab : ::testing::Test {
  UiLibrary ui;
  HANDLE printer = ui.AddPrinter(u"QX Edit My Tab");
  std::unique_ptr<TestSheet> sheet;
  HWND dialog = nullptr;

  void Open(std::vector<LONG> arrangement) {
    arrangement.push_back(0);
    ASSERT_TRUE(MyTab_WriteLayout(printer, arrangement.data(), DWORD(arrangement.size() * 4), kMyTabData));
    sheet = std::make_unique<TestSheet>(printer, std::vector<std::pair<WORD, DLGPROC>>{{800, kMyTab}, {100, kBasics}});
    sheet->data().work.bMyTabEnabled = 1;
    sheet->Open();
  }
  // The dialog modeless on the sheet's context, to act on it step by step.
  void Show() {
    dialog = CreateDialogParamW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(tpl::kMytabEditor),
                                sheet->page(), Prc_MyTabEditProc, reinterpret_cast<LPARAM>(sheet->context()));
    ASSERT_TRUE(dialog);
    ShowWindow(dialog, SW_SHOW);
  }
  HWND List(int id) const { return GetDlgItem(dialog, id); }
  std::vector<std::u16string> Left() const { return Texts(List(ctl::kMyTabLeftList)); }
  std::vector<std::u16string> Right() const { return Texts(List(ctl::kMyTabRightList)); }
  // kSource stands for the paper source's place in the group list.
  static constexpr int kSource = -2;
  int Resolve(int list, int index) const {
    if (index != kSource) return index;
    return int(SendMessageW(List(list), LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(u"Paper Source:")));
  }
  void Pick(int list, int index) { SendMessageW(List(list), LB_SETCURSEL, WPARAM(Resolve(list, index)), 0); }
  LRESULT Selected(int list) const { return SendMessageW(List(list), LB_GETCURSEL, 0, 0); }
  void Press(int id, WORD code = BN_CLICKED) {
    SendMessageW(dialog, WM_COMMAND, Command(id, code), reinterpret_cast<LPARAM>(List(id)));
  }
  void TearDown() override {
    if (dialog) DestroyWindow(dialog);
    sheet.reset();
    ClosePrinter(printer);
  }
};

TEST_F(EditMyTab, ShowsTheColumnsThePagesAndTheGroupsOfThePageChosen) {
  Open({1063, 1001, -1, 1064});
  Show();
  EXPECT_EQ(Left(), (std::vector<std::u16string>{u"Orientation", u"Original Size:"}));
  EXPECT_EQ(Right(), (std::vector<std::u16string>{u"Copies:"}));
  // One tab per page offering groups, Basics first; its groups listed.
  HWND tabs = List(ctl::kMyTabPageTabs);
  ASSERT_GE(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  WCHAR title[64] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = title;
  item.cchTextMax = 64;
  SendMessageW(tabs, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::u16string(title), u"Basics");
  SendMessageW(tabs, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::u16string(title), u"Layout");
  const std::vector<std::u16string> basics = Texts(List(ctl::kMyTabGroupList));
  ASSERT_GE(basics.size(), 4u);
  EXPECT_EQ(basics[0], u"Orientation");
  EXPECT_NE(std::find(basics.begin(), basics.end(), u"Paper Source:"), basics.end());
  // Another tab lists that page's groups.
  EXPECT_TRUE(VlmSelectTab(tabs, 1));
  const std::vector<std::u16string> layout = Texts(List(ctl::kMyTabGroupList));
  EXPECT_NE(std::find(layout.begin(), layout.end(), u"Double Sides"), layout.end());
  EXPECT_EQ(std::find(layout.begin(), layout.end(), u"Orientation"), layout.end());
}

// The list operations, each from the columns {Orientation, Original Size:}
// and {Copies:} and the Basics group list.
TEST_F(EditMyTab, ListOperations) {
  Open({1063, 1001, -1, 1064});
  Show();
  struct Case {
    const char* what;
    int pickList, pickIndex;  // -1: no selection anywhere
    int button;
    WORD code;
    std::vector<std::u16string> left, right;
    int selectedList, selectedIndex;  // where the selection is afterwards
  } cases[] = {
      {"add a group to the right column", ctl::kMyTabGroupList, kSource, ctl::kMyTabAddRight, BN_CLICKED,
       {u"Orientation", u"Original Size:"}, {u"Copies:", u"Paper Source:"}, ctl::kMyTabRightList, 1},
      {"a group already listed is not added twice", ctl::kMyTabGroupList, 0, ctl::kMyTabAddLeft, BN_CLICKED,
       {u"Orientation", u"Original Size:"}, {u"Copies:"}, ctl::kMyTabGroupList, 1},
      {"a double click does not add", ctl::kMyTabGroupList, kSource, ctl::kMyTabAddLeft, BN_DOUBLECLICKED,
       {u"Orientation", u"Original Size:"}, {u"Copies:"}, ctl::kMyTabGroupList, kSource},
      {"up", ctl::kMyTabLeftList, 1, ctl::kMyTabUp, BN_CLICKED, {u"Original Size:", u"Orientation"}, {u"Copies:"},
       ctl::kMyTabLeftList, 0},
      {"up on the first of a column", ctl::kMyTabRightList, 0, ctl::kMyTabUp, BN_CLICKED,
       {u"Orientation", u"Original Size:"}, {u"Copies:"}, ctl::kMyTabRightList, 0},
      {"down on the last of a column", ctl::kMyTabLeftList, 1, ctl::kMyTabDown, BN_CLICKED,
       {u"Orientation", u"Original Size:"}, {u"Copies:"}, ctl::kMyTabLeftList, 1},
      {"move across from the left", ctl::kMyTabLeftList, 0, ctl::kMyTabMoveAcross, BN_CLICKED, {u"Original Size:"},
       {u"Copies:", u"Orientation"}, ctl::kMyTabRightList, 1},
      {"move across from the right", ctl::kMyTabRightList, 0, ctl::kMyTabMoveAcross, BN_CLICKED,
       {u"Orientation", u"Original Size:", u"Copies:"}, {}, ctl::kMyTabLeftList, 2},
      {"delete the last entry selects the new last", ctl::kMyTabLeftList, 1, ctl::kMyTabDelete, BN_CLICKED,
       {u"Orientation"}, {u"Copies:"}, ctl::kMyTabLeftList, 0},
      {"delete without a selection", -1, 0, ctl::kMyTabDelete, BN_CLICKED, {u"Orientation", u"Original Size:"},
       {u"Copies:"}, -1, 0},
  };
  for (const Case& c : cases) {
    // Back to the starting lists (Cancel has stored nothing).
    DestroyWindow(dialog);
    Show();
    for (int list : {ctl::kMyTabGroupList, ctl::kMyTabLeftList, ctl::kMyTabRightList}) Pick(list, -1);
    if (c.pickList > 0) Pick(c.pickList, c.pickIndex);
    Press(c.button, c.code);
    EXPECT_EQ(Left(), c.left) << c.what;
    EXPECT_EQ(Right(), c.right) << c.what;
    if (c.selectedList > 0) {
      EXPECT_EQ(Selected(c.selectedList), Resolve(c.selectedList, c.selectedIndex)) << c.what;
    }
    if (c.button == ctl::kMyTabMoveAcross) {
      EXPECT_EQ(GetFocus(), List(c.selectedList)) << c.what;
    }
  }
  EXPECT_EQ(Stored(printer), (std::vector<LONG>{1063, 1001, -1, 1064})) << "only OK stores";
}

// Default shows the description's arrangement; only OK stores it. A group
// the description names nowhere stays where it is.
TEST_F(EditMyTab, DefaultAndOkStoreTheListsAndKeepUnnamedGroups) {
  Open({1026, 1064, -1});
  Show();
  EXPECT_EQ(Left().size(), 2u) << "the unnamed staple group is listed under its number";
  Press(ctl::kDefaultButton);
  EXPECT_EQ(Left(), (std::vector<std::u16string>{u"Orientation", u"Original Size:"}));
  EXPECT_EQ(Right(), (std::vector<std::u16string>{u"Copies:", u"Pages per Sheet ... N in 1, Poster"}));
  EXPECT_EQ(Stored(printer), (std::vector<LONG>{1026, 1064, -1}));
  DestroyWindow(dialog);
  Show();
  Pick(ctl::kMyTabLeftList, 1);
  Press(ctl::kMyTabMoveAcross);
  Press(IDOK);
  dialog = nullptr;
  EXPECT_EQ(Stored(printer), (std::vector<LONG>{1026, -1, 1064}));
}

// Through the Edit button: OK stores the lists and My Tab is built again
// with the added group, whose clone changes the setting.
TEST_F(EditMyTab, TheEditButtonOpensTheEditorAndOkRebuildsMyTab) {
  Open({1063, -1, 1064});
  struct Script {
    int calls = 0;
    std::u16string caption;
  } script;
  VlmSetModalScript(
      [](HWND d, int, void* context) -> BOOL {
        auto* s = static_cast<Script*>(context);
        if (s->calls++ > 0) return FALSE;
        WCHAR caption[64] = {};
        GetWindowTextW(d, caption, 64);
        s->caption = caption;
        EXPECT_TRUE(VlmSelectItemByText(GetDlgItem(d, ctl::kMyTabGroupList), u"Paper Source:"));
        EXPECT_TRUE(VlmClick(GetDlgItem(d, ctl::kMyTabAddLeft)));
        EXPECT_TRUE(VlmClick(GetDlgItem(d, IDOK)));
        return FALSE;
      },
      &script);
  const HWND page = sheet->page();
  // The favourites strip keeps showing the entry the settings came from: a
  // rebuild is no change of a setting.
  auto strip = [&] {
    HWND combo = GetDlgItem(page, ctl::kFavoritesCombo);
    WCHAR text[64] = {};
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at >= 0) SendMessageW(combo, CB_GETLBTEXT, WPARAM(at), reinterpret_cast<LPARAM>(text));
    return std::u16string(text);
  };
  const std::u16string entry = strip();
  const EasySetList* favourites = EasySet_SheetList(sheet->context());
  ASSERT_TRUE(favourites && EasySet_GetCurrent(favourites));
  const EasySetRecord* current = EasySet_GetCurrent(favourites);
  // Nor are the sheet's cached lists read again from the store: changes not
  // yet applied stay.
  const UIWorkAreaNative* native = Sheet_GetWorkAreaNative(sheet->context());
  ASSERT_TRUE(native && native->pWmkOrder);
  const void* order = native->pWmkOrder;
  const void* interSheets = native->pInterSheetLists[0];
  ASSERT_TRUE(VlmClick(GetDlgItem(page, ctl::kMyTabEditButton)));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(script.caption, u"Edit My Tab");
  EXPECT_EQ(EasySet_SheetList(sheet->context()), favourites);
  EXPECT_EQ(EasySet_GetCurrent(favourites), current);
  EXPECT_EQ(strip(), entry);
  EXPECT_EQ(native->pWmkOrder, order);
  EXPECT_EQ(native->pInterSheetLists[0], interSheets);
  EXPECT_EQ(Stored(printer), (std::vector<LONG>{1063, 1008, -1, 1064}));
  const MyTabContext* c = MyTab_GetContext(page, nullptr);
  ASSERT_TRUE(c && c->child);
  HWND source = GetDlgItem(c->child, 1006);
  ASSERT_TRUE(source) << "the paper source is cloned";
  ASSERT_TRUE(VlmSelectItemByText(source, u"Tray 2"));
  EXPECT_EQ(sheet->oemdev().nDefaultSource, 258);

  // Cancel stores nothing and leaves the clones.
  VlmSetModalScript([](HWND, int, void*) -> BOOL { return FALSE; }, nullptr);
  ASSERT_TRUE(VlmClick(GetDlgItem(page, ctl::kMyTabEditButton)));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(Stored(printer), (std::vector<LONG>{1063, 1008, -1, 1064}));
  EXPECT_EQ(GetDlgItem(c->child, 1006), source);
}

// How many pixels of `icon` (16 x 16) placed at (x, y) differ from the
// button as it paints itself; -1 when there is nothing to compare.
int IconMismatches(HWND button, WORD icon, LONG x, LONG y) {
  std::vector<BYTE> px(512 * 128 * 4);
  SIZE size{};
  if (!VlmPaintWindowPixels(button, px.data(), DWORD(px.size()), &size)) return -1;
  HICON picture = static_cast<HICON>(
      LoadImageW(reinterpret_cast<HINSTANCE>(GetDlgResInst()), MAKEINTRESOURCEW(icon), IMAGE_ICON, 16, 16, LR_SHARED));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF key = RGB(255, 0, 255);
  HBRUSH brush = CreateSolidBrush(key);
  RECT all{0, 0, 16, 16};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  DrawIconEx(dc, 0, 0, picture, 16, 16, 0, nullptr, DI_NORMAL);
  int opaque = 0, wrong = 0;
  for (LONG j = 0; j < 16; ++j)
    for (LONG i = 0; i < 16; ++i) {
      const COLORREF want = GetPixel(dc, i, j);
      if (want == key) continue;
      ++opaque;
      const LONG bx = x + i, by = y + j;
      if (bx < 0 || by < 0 || bx >= size.cx || by >= size.cy) {
        ++wrong;
        continue;
      }
      const BYTE* p = px.data() + (size_t(by) * size_t(size.cx) + size_t(bx)) * 4;  // blue, green, red
      wrong += RGB(p[2], p[1], p[0]) != want;
    }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return opaque > 0 ? wrong : -1;
}

// Up to class 1 systems the icon buttons are owner-drawn; from class 2 on
// they are push buttons the page and the editor paint through custom
// drawing, with the icon at its own place (the Edit button with its own
// picture); either way the icon is where its painter puts it.
TEST_F(EditMyTab, IconButtonsOwnerDrawnOnOlderSystemsCustomDrawnOnLaterOnes) {
  struct Case {
    DWORD major, minor;
    bool custom;
  } cases[] = {{5, 0, false}, {5, 1, true}, {10, 0, true}};
  struct Button {
    int id;
    WORD ownerIcon, customIcon;
  };
  const Button editor[] = {{ctl::kMyTabAddLeft, 922, 922},
                           {ctl::kMyTabAddRight, 922, 922},
                           {ctl::kMyTabUp, 921, 921},
                           {ctl::kMyTabDown, 922, 922},
                           {ctl::kMyTabMoveAcross, 923, 923}};
  for (const Case& c : cases) {
    VlmSetSystemVersion(c.major, c.minor, VER_PLATFORM_WIN32_NT);
    Open({1063, -1, 1064});
    Show();
    auto check = [&](HWND button, const Button& b) {
      ASSERT_TRUE(button) << b.id;
      const LONG style = GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
      EXPECT_EQ(style, c.custom ? BS_PUSHBUTTON : BS_OWNERDRAW) << b.id << " on " << c.major << "." << c.minor;
      RECT r{};
      GetClientRect(button, &r);
      // Owner-drawn: 16 x 16 left in the inset caption rectangle; custom:
      // 5 from the left, centred on its own height.
      const LONG x = c.custom ? 5 : 3, y = c.custom ? (r.bottom - 16) / 2 : 3 + (r.bottom - 21) / 2;
      EXPECT_EQ(IconMismatches(button, c.custom ? b.customIcon : b.ownerIcon, x, y), 0)
          << b.id << " on " << c.major << "." << c.minor;
    };
    for (const Button& b : editor) check(GetDlgItem(dialog, b.id), b);
    check(GetDlgItem(sheet->page(), ctl::kMyTabEditButton), Button{ctl::kMyTabEditButton, 920, 927});
    DestroyWindow(dialog);
    dialog = nullptr;
    sheet.reset();
  }
  VlmResetSystemVersion();
}

TEST(MyTabGroupNames, NamesComeFromThePagesTables) {
  UiLibrary ui;
  struct Case {
    LONG key;
    const char16_t* name;
  } cases[] = {
      {1063, u"Orientation"}, {1001, u"Original Size:"}, {1779, u"Pages per Sheet ... N in 1, Poster"},
      {1009, u"Toner Save"},  {1208, u"Watermark"},      {2263, u"MS-Excel Job Control"},
      {1026, u""},  // the description names no finishing group
  };
  for (const Case& c : cases) EXPECT_EQ(MyTab_GroupDisplayName(c.key), c.name) << c.key;
}

}  // namespace

// The clone layout in dialog units (identity mapping: the numbers are the
// child window's dialog units), template items and the offered groups.
#include <gtest/gtest.h>

#include <map>

#include "pages/mytab/mytab_layout.h"
#include "testsupport/dlgtemplate.h"

namespace {

// Items placed as a page template would: id -> (class, x, y, cx, cy).
struct Fixture {
  std::map<DWORD, MyTabTemplateItem> items;
  std::function<bool(DWORD)> stopIcons;  // the information icons among the items
  void Add(DWORD id, WORD cls, SHORT x, SHORT y, SHORT cx, SHORT cy, DWORD style = 0) {
    MyTabTemplateItem item;
    item.id = id;
    item.classCode = cls;
    item.x = x, item.y = y, item.cx = cx, item.cy = cy;
    item.style = style;
    items[id] = item;
  }
  MyTabLayout Lay(std::vector<LONG> arrangement, bool guide = false, std::function<bool(DWORD)> available = nullptr) {
    MyTabLayoutInput in;
    in.arrangement = std::move(arrangement);
    auto all = [](DWORD) { return true; };
    in.available = available ? available : all;
    in.availableGroups = MyTab_AvailableGroups(all);
    in.findItem = [this](WORD, DWORD id) -> const MyTabTemplateItem* {
      auto it = items.find(id);
      return it == items.end() ? nullptr : &it->second;
    };
    in.guide = guide;
    in.isStopIcon = stopIcons;
    return MyTab_Layout(in);
  }
};

std::vector<LONG> R(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }
std::vector<LONG> R(LONG l, LONG t, LONG r, LONG b) { return {l, t, r, b}; }

const MyTabClone* Clone(const MyTabLayout& l, DWORD id) {
  for (const MyTabClone& c : l.clones)
    if (c.id == id && c.item) return &c;
  return nullptr;
}

Fixture Orientation() {
  Fixture f;
  f.Add(1063, kClassButton, 165, 22, 135, 40);  // group box: the key
  f.Add(1020, kClassButton, 172, 33, 60, 10);
  f.Add(1023, kClassButton, 172, 46, 60, 10);
  f.Add(1211, kClassStatic, 250, 30, 32, 26);
  return f;
}

TEST(MyTabLayout, GroupsStackInTheirColumnsFromTheTemplateOffsets) {
  Fixture f = Orientation();
  f.Add(1779, kClassButton, 10, 10, 100, 10);  // Nup key
  f.Add(1295, kClassButton, 0, 0, 80, 14);      // Color Adjustment: right-aligned
  const MyTabLayout l = f.Lay({1063, 1295, -1, 1779, 1295});
  ASSERT_EQ(l.hostedPages, (std::vector<WORD>{100, 105, 101}));
  // Left column: x 17; the first group starts 4 below the column start (1).
  EXPECT_EQ(R(Clone(l, 1063)->dlu), R(17, 5, 132, 45));
  // The group's other controls keep their offsets from the key.
  EXPECT_EQ(R(Clone(l, 1020)->dlu), R(24, 16, 84, 26));
  // A control past the column's right edge is cut there.
  EXPECT_EQ(Clone(l, 1211)->dlu.right, 132);
  EXPECT_EQ(Clone(l, 1211)->dlu.left, 102);
  // 1295 right-aligned under the orientation group in the left column.
  EXPECT_EQ(R(Clone(l, 1295)->dlu), R(52, 49, 132, 63));
  // Right column: x 149; 1295 named twice is cloned once (for the left).
  EXPECT_EQ(R(Clone(l, 1779)->dlu), R(149, 5, 249, 15));
  size_t windows = 0;
  for (const MyTabClone& c : l.clones) windows += c.id == 1295 && c.item;
  EXPECT_EQ(windows, 1u);
  EXPECT_EQ(l.contentHeight, 63 + 4);
  EXPECT_TRUE(Clone(l, 1779)->flags & kCloneRightColumn);
  EXPECT_TRUE(Clone(l, 1063)->flags & kCloneGroupKey);
  EXPECT_FALSE(Clone(l, 1020)->flags & kCloneGroupKey);
}

TEST(MyTabLayout, RightAlignmentIsWorkedOutForEachColumnOfEachBuild) {
  Fixture f;
  f.Add(1295, kClassButton, 0, 0, 80, 14);
  EXPECT_EQ(Clone(f.Lay({-1, 1295}), 1295)->dlu.right, 264);
  EXPECT_EQ(Clone(f.Lay({1295, -1}), 1295)->dlu.right, 132);
  // A narrower column: the edge moves with it (no offset kept from a build before).
  MyTabLayoutInput in;
  in.arrangement = {1295, -1};
  in.availableGroups = MyTab_AvailableGroups([](DWORD) { return true; });
  in.findItem = [&](WORD, DWORD) { return &f.items[1295]; };
  MyTabColumns narrow;
  narrow.right[0] = 120;
  EXPECT_EQ(MyTab_Layout(in, narrow).clones[0].dlu.right, 120);
}

TEST(MyTabLayout, GuideTallCombosShrinkAndFirstInColumnOffsets) {
  Fixture f = Orientation();
  f.Add(1037, kClassButton, 0, 0, 100, 10);     // Folding key
  f.Add(2199, kClassButton, 110, 0, 10, 10);
  f.Add(1053, kClassComboBox, 10, 12, 100, 80);  // counted 27 high
  f.Add(1009, kClassButton, 0, 0, 100, 10);     // Toner save: (0, 5) only first in its column
  f.Add(1167, kClassStatic, 0, 12, 100, 10);
  // With the guide the first group of each column starts at 73, not 5.
  EXPECT_EQ(Clone(f.Lay({1063}, true), 1063)->dlu.top, 73);
  const MyTabLayout tall = f.Lay({1037, 1009});
  EXPECT_EQ(Clone(tall, 1053)->dlu.top, 17);
  // 1053's 27 units end at 44: the next group starts at 48, without 1009's offset.
  EXPECT_EQ(Clone(tall, 1009)->dlu.top, 48);
  EXPECT_EQ(Clone(f.Lay({1009}), 1009)->dlu.top, 10);
  // An unavailable last control pulls the next group up by what it added.
  const MyTabLayout shrunk = f.Lay({1037, 1009}, false, [](DWORD id) { return id != 1053; });
  // 1053 reached 29 units below the group's other controls (from 15 to 44).
  EXPECT_EQ(Clone(shrunk, 1009)->dlu.top, 19);
}

// An information icon that would pass its column's edge keeps its size and
// ends at the edge; the controls of its row that stood left of it give way,
// keeping the gap they had on their page. Everything else is laid out as
// before: controls past the edge are cut there, icons inside stay put.
TEST(MyTabLayout, InformationIconsStayWholeBesideTheirControls) {
  Fixture f;
  f.Add(1026, kClassButton, 165, 22, 121, 10);      // Staple: the key
  f.Add(2197, kClassButton, 288, 22, 12, 12);       // its icon, past the column
  f.Add(1047, kClassComboBox, 165, 38, 121, 150);   // below the icon's row
  f.Add(1064, kClassStatic, 165, 184, 30, 8);       // Copies: the key
  f.Add(1126, kClassStatic, 236, 184, 32, 8);
  f.Add(2260, kClassButton, 269, 183, 10, 10);      // its icon, inside the column
  f.stopIcons = [](DWORD id) { return id == 2197 || id == 2260; };
  const struct {
    std::vector<LONG> arrangement;
    LONG edge;
  } cases[] = {{{1026, 1064, -1}, 132}, {{-1, 1026, 1064}, 264}};
  for (const auto& c : cases) {
    const MyTabLayout l = f.Lay(c.arrangement);
    const RECT staple = Clone(l, 1026)->dlu, icon = Clone(l, 2197)->dlu, combo = Clone(l, 1047)->dlu;
    EXPECT_EQ(R(icon), R(c.edge - 12, staple.top, c.edge, staple.top + 12)) << c.edge;
    EXPECT_EQ(staple.right, icon.left - 2) << "the page's gap of 2 units";
    EXPECT_EQ(combo.right, c.edge) << "cut at the edge";
    const RECT copies = Clone(l, 1064)->dlu, range = Clone(l, 1126)->dlu, inside = Clone(l, 2260)->dlu;
    EXPECT_EQ(R(inside), R(copies.left + 104, copies.top - 1, copies.left + 114, copies.top + 9)) << c.edge;
    EXPECT_EQ(range.right, copies.left + 103) << "nothing gives way to an icon inside the column";
  }
}

TEST(MyTabLayout, UnknownUnofferedAndRepeatedKeysMakeNoClones) {
  Fixture f = Orientation();
  // 9999 is no group; 1020 is no key; the orientation group is not offered.
  MyTabLayoutInput in;
  in.arrangement = {9999, 1020, 1063, -1};
  in.availableGroups = MyTab_AvailableGroups([](DWORD id) { return id != 1063; });
  in.findItem = [&](WORD, DWORD id) { return &f.items[id]; };
  const MyTabLayout l = MyTab_Layout(in);
  EXPECT_TRUE(l.clones.empty());
  EXPECT_TRUE(l.hostedPages.empty());
}

TEST(MyTabLayout, OfferedGroupsKeepTheTableFormatAndDropEmptyPages) {
  // Only the orientation and staple groups offered.
  const std::vector<LONG> groups = MyTab_AvailableGroups([](DWORD id) { return id == 1063 || id == 1026; });
  EXPECT_EQ(groups, (std::vector<LONG>{100, 1063, 1211, 1020, 1023, -1, -2, 110, 1026, 2197, 1047, -1, -2, 0}));
  EXPECT_EQ(MyTab_AvailableGroups([](DWORD) { return false; }), (std::vector<LONG>{0}));
}

TEST(MyTabTemplate, ItemsOfPlainAndExtendedTemplatesWithClassesByAtomAndName) {
  for (bool extended : {false, true}) {
    vlmtest::DlgTemplate t(extended, DS_SETFONT | WS_CHILD, 0, 0, 100, 100);
    t.Font(9, u"MS Shell Dlg")
        .Item(vlmtest::kButton, 1020, u"&Portrait", BS_AUTORADIOBUTTON, 7, 8, 60, 10)
        .Item(u"msctls_updown32", 1012, u"", 0, 1, 2, 10, 12)
        .Item(u"SysListView32", 5, u"", 0, 0, 0, 1, 1);
    const std::vector<BYTE> bytes = t.Build();
    std::vector<MyTabTemplateItem> items;
    ASSERT_TRUE(MyTab_ParseTemplate(bytes.data(), DWORD(bytes.size()), &items)) << extended;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].classCode, kClassButton);
    EXPECT_EQ(items[0].id, 1020u);
    EXPECT_EQ(items[0].style, DWORD(BS_AUTORADIOBUTTON));
    EXPECT_EQ(items[0].text, u"&Portrait");
    EXPECT_EQ((std::vector<SHORT>{items[0].x, items[0].y, items[0].cx, items[0].cy}),
              (std::vector<SHORT>{7, 8, 60, 10}));
    EXPECT_EQ(items[1].classCode, kClassUpDown);
    EXPECT_EQ(items[2].classCode, kClassOther);
    // A cut template is refused (at most its closing padding may go), never read past its end.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      std::vector<BYTE> part(bytes.begin(), bytes.begin() + long(cut));
      std::vector<MyTabTemplateItem> some;
      if (MyTab_ParseTemplate(part.data(), DWORD(part.size()), &some)) { EXPECT_GE(cut + 3, bytes.size()) << extended; }
    }
  }
  EXPECT_EQ(MyTabClassName(kClassOther), nullptr);
}

}  // namespace

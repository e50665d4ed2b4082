// The keyboard over every compiled dialog template: Tab walks the controls in
// the order a reader takes them, each Alt+letter reaches one control of its
// dialog, and only controls that answer the keyboard are tab stops.
//
// Reading order is found by cutting the dialog as a layout is read (a
// recursive X-Y cut over the controls' rectangles), each part cut again the
// same way until it holds one tab stop:
//   - a row at the bottom (controls one horizontal line crosses, with a
//     line crossing no control above them) that reaches over the column
//     groups above it, or the push buttons at the foot of the whole dialog
//     (OK, Cancel, Help), is read last;
//   - a row on top that reaches over the column groups below it is read
//     first: the favourites strip above a page's columns;
//   - otherwise vertical lines that cross no control cut the part into
//     column groups, read left to right, when two of them hold more than one
//     tab stop and are wider than 60 units (a page's three columns); a
//     narrower column (labels or check boxes beside their fields, numbers
//     beside their sliders) is read with the column to its right;
//   - otherwise horizontal lines that cross no control cut it into rows,
//     read top to bottom;
//   - a part no line cuts (a group box or a tab control lies over it) is
//     read by rows, each left to right.
// A drop-down combo box counts by its edit line (its template height holds
// its list). A tab control is left out: the controls of its pages lie on it,
// and where it stands among them is the pages' own matter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testsupport/dialog_template_reader.h"
#include "testsupport/sysroot.h"
#include "testsupport/window_controls.h"

#include <vlmplat/windows.h>

namespace {

using vlmtest::DialogTemplate;
using vlmtest::TemplateItem;

struct Box {
  const TemplateItem* item;
  int left, top, right, bottom;
  bool tabStop;
};

bool IsCombo(const TemplateItem& i) { return i.classAtom == 0x85; }
bool IsButton(const TemplateItem& i) { return i.classAtom == 0x80; }
bool IsStatic(const TemplateItem& i) { return i.classAtom == 0x82; }
DWORD ButtonType(const TemplateItem& i) { return i.style & 0xF; }

Box BoxOf(const TemplateItem& i) {
  const int height = IsCombo(i) ? std::min<int>(i.cy, 14) : i.cy;
  return Box{&i, i.x, i.y, i.x + i.cx, i.y + height, (i.style & WS_TABSTOP) != 0};
}

size_t TabStops(const std::vector<Box>& boxes) {
  return size_t(std::count_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.tabStop; }));
}

// Splits `boxes` where a line along the axis crosses none of them; the parts
// in order, or one part when no line does.
std::vector<std::vector<Box>> Cut(std::vector<Box> boxes, bool rows) {
  auto lo = [rows](const Box& b) { return rows ? b.top : b.left; };
  auto hi = [rows](const Box& b) { return rows ? b.bottom : b.right; };
  std::sort(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) { return lo(a) < lo(b); });
  std::vector<std::vector<Box>> parts;
  int reach = 0;
  for (const Box& b : boxes) {
    if (parts.empty() || lo(b) >= reach) parts.emplace_back();
    parts.back().push_back(b);
    reach = parts.back().size() == 1 ? hi(b) : std::max(reach, hi(b));
  }
  return parts;
}

// Controls that one horizontal line crosses.
bool IsRow(const std::vector<Box>& band) {
  int lowestTop = band.front().top, highestBottom = band.front().bottom;
  for (const Box& b : band) lowestTop = std::max(lowestTop, b.top), highestBottom = std::min(highestBottom, b.bottom);
  return lowestTop < highestBottom;
}

// Whether a control of `row` reaches over a gap between the column groups of `rest`.
bool Spans(const std::vector<Box>& row, const std::vector<Box>& rest) {
  const auto columns = Cut(rest, false);
  for (size_t k = 1; k < columns.size(); ++k) {
    int right = 0, left = 1 << 20;
    for (const Box& b : columns[k - 1]) right = std::max(right, b.right);
    for (const Box& b : columns[k]) left = std::min(left, b.left);
    for (const Box& b : row)
      if (b.left < left && b.right > right) return true;
  }
  return false;
}

bool PushButtons(const std::vector<Box>& row) {
  return TabStops(row) > 0 && std::all_of(row.begin(), row.end(), [](const Box& b) {
    return !b.tabStop || (IsButton(*b.item) && (ButtonType(*b.item) == BS_PUSHBUTTON || ButtonType(*b.item) == BS_DEFPUSHBUTTON));
  });
}

std::vector<Box> Join(const std::vector<std::vector<Box>>& parts, size_t from, size_t to) {
  std::vector<Box> all;
  for (size_t k = from; k < to; ++k) all.insert(all.end(), parts[k].begin(), parts[k].end());
  return all;
}

// A column group holds more than one tab stop and is wider than a column of
// labels (60 units): a column of labels or check boxes beside their fields,
// or of numbers beside their sliders, belongs with the column to its right
// (the last one with the column to its left). The groups, or none when
// fewer than two are left.
constexpr int kGroupWidth = 60;

std::vector<std::vector<Box>> ColumnGroups(const std::vector<std::vector<Box>>& columns) {
  auto isGroup = [](const std::vector<Box>& c) {
    int left = c.front().left, right = c.front().right;
    for (const Box& b : c) left = std::min(left, b.left), right = std::max(right, b.right);
    return TabStops(c) > 1 && right - left > kGroupWidth;
  };
  std::vector<std::vector<Box>> groups;
  std::vector<Box> pending;
  for (const auto& c : columns) {
    pending.insert(pending.end(), c.begin(), c.end());
    if (isGroup(c)) groups.push_back(std::move(pending)), pending.clear();
  }
  if (!pending.empty() && !groups.empty()) groups.back().insert(groups.back().end(), pending.begin(), pending.end());
  if (groups.size() < 2) groups.clear();
  return groups;
}

void ReadingOrder(const std::vector<Box>& boxes, std::vector<const TemplateItem*>* out, bool whole = false) {
  if (TabStops(boxes) == 0) return;
  if (TabStops(boxes) == 1) {
    for (const Box& b : boxes)
      if (b.tabStop) out->push_back(b.item);
    return;
  }
  const auto bands = Cut(boxes, true);
  if (bands.size() > 1) {
    const auto& last = bands.back();
    const auto above = Join(bands, 0, bands.size() - 1);
    if (IsRow(last) && ((whole && PushButtons(last)) || Spans(last, above))) {
      ReadingOrder(above, out);
      return ReadingOrder(last, out);
    }
    const auto& first = bands.front();
    const auto below = Join(bands, 1, bands.size());
    if (IsRow(first) && Spans(first, below)) {
      ReadingOrder(first, out);
      return ReadingOrder(below, out);
    }
  }
  const auto columns = Cut(boxes, false);
  for (const auto& parts : {ColumnGroups(columns), bands}) {
    if (parts.size() < 2) continue;
    for (const auto& part : parts) ReadingOrder(part, out);
    return;
  }
  // No line cuts the part (a group box or a tab control holds it): by rows
  // (controls one horizontal line crosses), each row left to right.
  std::vector<Box> stops;
  for (const Box& b : boxes)
    if (b.tabStop) stops.push_back(b);
  std::sort(stops.begin(), stops.end(), [](const Box& a, const Box& b) { return a.top < b.top; });
  for (size_t from = 0; from < stops.size();) {
    size_t to = from + 1;
    int bottom = stops[from].bottom;
    while (to < stops.size() && stops[to].top < bottom) bottom = std::min(bottom, stops[to++].bottom);
    std::sort(stops.begin() + long(from), stops.begin() + long(to),
              [](const Box& a, const Box& b) { return a.left < b.left; });
    for (size_t k = from; k < to; ++k) out->push_back(stops[k].item);
    from = to;
  }
}

// The letter after a single '&' of a control that shows its text with
// prefixes, 0 for none.
char16_t Mnemonic(const TemplateItem& i) {
  return vlmtest::ShowsMnemonic(vlmtest::ItemClassName(i), i.style) ? vlmtest::MnemonicOf(i.text) : 0;
}

std::string Ids(const std::vector<const TemplateItem*>& items) {
  std::string s;
  for (const TemplateItem* i : items) s += (s.empty() ? "" : " ") + std::to_string(int(i->id == 0xFFFF ? -1 : int(i->id)));
  return s;
}

class TemplateKeyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
    ASSERT_NE(dialogs, nullptr);
  }
  void TearDown() override {
    if (dialogs) FreeLibrary(dialogs);
  }
  // Every template of the library, by id.
  std::map<WORD, DialogTemplate> All() {
    std::map<WORD, DialogTemplate> all;
    for (WORD id = 1; id < 4000; ++id) {
      HRSRC r = FindResourceW(dialogs, MAKEINTRESOURCEW(id), RT_DIALOG);
      if (r == nullptr) continue;
      auto data = static_cast<const BYTE*>(LockResource(LoadResource(dialogs, r)));
      std::string error;
      EXPECT_TRUE(data && vlmtest::ReadDialogTemplate(data, SizeofResource(dialogs, r), &all[id], &error))
          << id << ": " << error;
    }
    return all;
  }
  HMODULE dialogs = nullptr;
};

TEST_F(TemplateKeyboard, TabFollowsTheReadingOrder) {
  const auto all = All();
  ASSERT_GT(all.size(), 50u);
  for (const auto& [id, t] : all) {
    std::vector<Box> boxes;
    std::vector<const TemplateItem*> tabOrder;
    for (const TemplateItem& i : t.items) {
      if (i.className == u"SysTabControl32") continue;
      boxes.push_back(BoxOf(i));
      if (i.style & WS_TABSTOP) tabOrder.push_back(&i);
    }
    std::vector<const TemplateItem*> reading;
    ReadingOrder(boxes, &reading, true);
    EXPECT_EQ(Ids(tabOrder), Ids(reading)) << "template " << id << ": tab order (first) against reading order";
  }
}

TEST_F(TemplateKeyboard, EachMnemonicReachesOneControl) {
  for (const auto& [id, t] : All()) {
    std::map<char16_t, std::vector<const TemplateItem*>> owners;
    for (const TemplateItem& i : t.items)
      if (char16_t c = Mnemonic(i)) owners[c].push_back(&i);
    for (const auto& [c, items] : owners)
      EXPECT_EQ(items.size(), 1u) << "template " << id << ": Alt+" << char(c < 0x80 ? c : '?') << " reaches "
                                  << Ids(items);
  }
}

// A tab stop must take the keyboard: an owner-drawn button without a text is
// a picture beside a setting (an information mark), not a button.
TEST_F(TemplateKeyboard, PicturesAreNotTabStops) {
  for (const auto& [id, t] : All())
    for (const TemplateItem& i : t.items) {
      const bool picture = (IsButton(i) && ButtonType(i) == BS_OWNERDRAW && i.text.empty()) ||
                           (IsStatic(i) && ((i.style & 0x1F) == SS_OWNERDRAW || (i.style & 0x1F) == SS_ICON ||
                                            (i.style & 0x1F) == SS_BITMAP) && !(i.style & SS_NOTIFY));
      EXPECT_FALSE(picture && (i.style & WS_TABSTOP)) << "template " << id << ": control " << i.id;
    }
}

}  // namespace

// The controls of a window in words, written by the tools and read back by
// the tests: every state the format carries survives the round trip, and a
// file out of the format is refused with the line that breaks it.
#include <gtest/gtest.h>

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include "testsupport/sysroot.h"
#include "testsupport/window_controls.h"
#include "window_controls.h"

namespace {

HWND Child(HWND parent, const char16_t* kind, int id, DWORD style, const char16_t* text = u"") {
  return CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 120, 80, parent,
                         reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
}

const vlmtest::ShownControl* Find(const vlmtest::ShownWindow& w, int id) {
  for (const auto& c : w.controls)
    if (c.id == id) return &c;
  return nullptr;
}

TEST(WindowControls, StatesSurviveTheRoundTrip) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  HWND window = CreateWindowExW(0, u"Static", u"Pictured", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  SendMessageW(Child(window, u"Button", 10, BS_AUTOCHECKBOX, u"C&ollate"), BM_SETCHECK, BST_CHECKED, 0);
  Child(window, u"Button", 11, BS_AUTORADIOBUTTON, u"Portrait");
  HWND bar = Child(window, TRACKBAR_CLASSW, 12, 0);
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(-100, 100));
  SendMessageW(bar, TBM_SETPOS, TRUE, -40);
  HWND list = Child(window, u"ListBox", 13, LBS_NOTIFY);
  for (const char16_t* t : {u"First", u"Second"}) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendMessageW(list, LB_SETCURSEL, 1, 0);
  HWND combo = Child(window, u"ComboBox", 14, CBS_DROPDOWNLIST);
  for (const char16_t* t : {u"A\tB", u"C"}) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  HWND view = Child(window, WC_LISTVIEWW, 15, LVS_REPORT);
  for (int i = 0; i < 2; ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 50;
    column.pszText = const_cast<LPWSTR>(i ? u"Value" : u"Setting");
    SendMessageW(view, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(&column));
  }
  for (int row = 0; row < 2; ++row) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_INDENT;
    item.iItem = row;
    item.iImage = row ? 2 : -1;
    item.iIndent = row;
    item.pszText = const_cast<LPWSTR>(row ? u"Style" : u"Watermark");
    SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    LVITEMW cell{};
    cell.iSubItem = 1;
    cell.pszText = const_cast<LPWSTR>(row ? u"" : u"On");
    SendMessageW(view, LVM_SETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&cell));
  }
  LVITEMW chosen{};
  chosen.stateMask = LVIS_SELECTED;
  chosen.state = LVIS_SELECTED;
  SendMessageW(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&chosen));
  HWND tabs = Child(window, WC_TABCONTROLW, 16, 0);
  for (int i = 0; i < 2; ++i) {
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = const_cast<LPWSTR>(i ? u"Layout" : u"Basics");
    SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&tab));
  }
  SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
  // Password edits show their mask, whatever the mask character; one whose
  // mask is taken off shows its text.
  Child(window, u"Edit", 17, ES_PASSWORD, u"s3cret");
  SendMessageW(Child(window, u"Edit", 18, ES_PASSWORD, u"pin"), EM_SETPASSWORDCHAR, u'\x25CF', 0);
  SendMessageW(Child(window, u"Edit", 19, ES_PASSWORD, u"shown"), EM_SETPASSWORDCHAR, 0, 0);
  Child(window, u"Edit", 20, 0, u"plain");

  vlmtest::TempDir dir;
  std::string error;
  ASSERT_TRUE(toolio::WriteWindowControls(window, dir.file("shot.png"), &error)) << error;
  vlmtest::ShownWindow w;
  ASSERT_TRUE(vlmtest::ReadShownWindow(dir.file("shot.controls"), &w, &error)) << error;
  DestroyWindow(window);

  ASSERT_NE(Find(w, 10), nullptr);
  EXPECT_EQ(Find(w, 10)->check, "checked");
  EXPECT_EQ(Find(w, 11)->check, "unchecked");
  const auto* b = Find(w, 12);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->hasPosition);
  EXPECT_EQ(b->position, -40);
  EXPECT_EQ(b->rangeMin, -100);
  EXPECT_EQ(b->rangeMax, 100);
  const auto* l = Find(w, 13);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->items.size(), 2u);
  EXPECT_FALSE(l->items[0].selected);
  EXPECT_TRUE(l->items[1].selected);
  EXPECT_EQ(l->items[1].text, u"Second");
  const auto* c = Find(w, 14);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->text, u"A\tB");
  ASSERT_EQ(c->items.size(), 2u);
  EXPECT_TRUE(c->items[0].selected);
  EXPECT_FALSE(c->items[1].selected);
  const auto* v = Find(w, 15);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->rows.size(), 2u);
  EXPECT_EQ(v->rows[0].image, -1);
  EXPECT_EQ(v->rows[0].indent, 0);
  EXPECT_EQ(v->rows[0].cells, (std::vector<std::u16string>{u"Watermark", u"On"}));
  EXPECT_FALSE(v->rows[0].selected);
  EXPECT_EQ(v->rows[1].image, 2);
  EXPECT_EQ(v->rows[1].indent, 1);
  EXPECT_EQ(v->rows[1].cells, (std::vector<std::u16string>{u"Style", u""}));
  EXPECT_TRUE(v->rows[1].selected);
  const auto* t = Find(w, 16);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->items.size(), 2u);
  EXPECT_EQ(t->items[1].kind, "tab");
  EXPECT_FALSE(t->items[0].selected);
  EXPECT_TRUE(t->items[1].selected);
  const struct {
    int id;
    const char16_t* text;
  } edits[] = {{17, u"******"}, {18, u"\x25CF\x25CF\x25CF"}, {19, u"shown"}, {20, u"plain"}};
  for (const auto& e : edits) {
    ASSERT_NE(Find(w, e.id), nullptr) << e.id;
    EXPECT_EQ(Find(w, e.id)->text, e.text) << e.id;
  }
  std::ifstream captured(dir.file("shot.controls"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(captured)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("s3cret"), std::string::npos) << "the typed password is in the capture";
}

TEST(WindowControls, LinesOutOfTheFormatAreRefused) {
  const std::string control = "window\tStatic\tx\n7\tSysListView32\t0\tshown\tenabled\t0,0,1,1\t\n7\t+column\tA\n";
  const struct {
    const char* lines;
    const char* error;
  } cases[] = {
      {"7\t+row\t0\t0\tone\ttwo\tselected\n", R"(:4: not a "+row" line)"},  // a cell more than the columns
      {"7\t+row\t0\tx\tone\tselected\n", R"(:4: not a "+row" line)"},
      {"7\t+item\tone\tmaybe\n", R"(:4: not a "+item" line)"},
      {"7\t+check\tticked\n", R"(:4: not a "+check" line)"},
      {"7\t+position\t1\t2\n", R"(:4: not a "+position" line)"},
      {"8\t+item\tone\tselected\n", ":4: a line not after its control"},
      {"7\t+colour\tred\n", R"(:4: not a "+colour" line)"},
  };
  vlmtest::TempDir dir;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.lines);
    std::ofstream(dir.file("bad.controls"), std::ios::binary) << control << k.lines;
    vlmtest::ShownWindow w;
    std::string error;
    EXPECT_FALSE(vlmtest::ReadShownWindow(dir.file("bad.controls"), &w, &error));
    EXPECT_NE(error.find(k.error), std::string::npos) << error;
  }
  std::ofstream(dir.file("good.controls"), std::ios::binary) << control << "7\t+row\t-1\t0\tone\tselected\n";
  vlmtest::ShownWindow w;
  std::string error;
  ASSERT_TRUE(vlmtest::ReadShownWindow(dir.file("good.controls"), &w, &error)) << error;
  ASSERT_EQ(w.controls.size(), 1u);
  ASSERT_EQ(w.controls[0].rows.size(), 1u);
  EXPECT_EQ(w.controls[0].rows[0].cells, std::vector<std::u16string>{u"one"});
}

}  // namespace

// The built resource libraries through the platform's resource calls, as the
// driver reaches them: templates, menu 900, icons, the strings read, bitmaps
// and the animation; and the cross-reference of the controls each dialog's
// code relies on against the compiled templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "testsupport/dialog_template_reader.h"
#include "testsupport/shown_text.h"
#include "testsupport/sysroot.h"
#include "vrc/styles.h"

#include <vlmplat/windows.h>

namespace {

using vlmtest::U16;

// One row of the tab-separated table, kept as text. A "-" in `type` or `flags` means there is
// nothing to check for that column; the tests that use the numeric columns convert them.
struct CrossReference {
  std::string tid, cid, cls, type, flags, dialog, name;
};

// A table that cannot be opened records a failure but does not stop here: every read then fails
// and the result is an empty list. A caller that only loops over the rows would see nothing to
// check.
std::vector<CrossReference> ReadCrossReference() {
  std::vector<CrossReference> rows;
  std::ifstream f(VLMDRVXS_XREF);
  EXPECT_TRUE(f) << VLMDRVXS_XREF;
  std::string line;
  std::getline(f, line);  // the column names
  while (std::getline(f, line)) {
    std::istringstream in(line);
    CrossReference r;
    // The comma operator runs the reads from left to right, so the fields fill in column order.
    // The last read takes the rest of the line, further tabs included.
    std::getline(in, r.tid, '\t'), std::getline(in, r.cid, '\t'), std::getline(in, r.cls, '\t');
    std::getline(in, r.type, '\t'), std::getline(in, r.flags, '\t'), std::getline(in, r.dialog, '\t');
    std::getline(in, r.name);
    rows.push_back(r);
  }
  return rows;
}

// Many rows share a template, so the set reduces them to one visit each. std::stoi throws on text
// that does not begin with a number, so each row needs a numeric first column.
std::set<WORD> CrossReferencedTemplates() {
  std::set<WORD> ids;
  for (const CrossReference& r : ReadCrossReference()) ids.insert(WORD(std::stoi(r.tid)));
  return ids;
}

// Each test gets both libraries freshly loaded from the test driver directory: `dialogs` holds the
// templates, the menu and some icons, `images` the strings, bitmaps, the animation and other
// icons.
class ResourceLibraries : public ::testing::Test {
 protected:
  // Both loads come before the assertions. If one fails, the test body is skipped but TearDown
  // still runs and frees the one that was loaded, hence its null checks.
  void SetUp() override {
    dialogs = LoadLibraryW(U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
    images = LoadLibraryW(U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXR.DLL").c_str());
    ASSERT_NE(dialogs, nullptr);
    ASSERT_NE(images, nullptr);
  }
  void TearDown() override {
    if (dialogs) FreeLibrary(dialogs);
    if (images) FreeLibrary(images);
  }
  HINSTANCE Dlg() const { return reinterpret_cast<HINSTANCE>(dialogs); }
  HINSTANCE Img() const { return reinterpret_cast<HINSTANCE>(images); }

  // A missing template returns false without recording a failure, so callers wrap the call in
  // ASSERT_TRUE. A template that is found but cannot be parsed also records the reader's error
  // text.
  bool Template(WORD id, vlmtest::DialogTemplate* t) {
    HRSRC r = FindResourceW(dialogs, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (r == nullptr) return false;
    auto data = static_cast<const BYTE*>(LockResource(LoadResource(dialogs, r)));
    std::string error;
    // The null check comes first, so the reader gets real data together with the resource's exact
    // size as its bound.
    const bool ok = data && vlmtest::ReadDialogTemplate(data, SizeofResource(dialogs, r), t, &error);
    EXPECT_TRUE(ok) << id << ": " << error;
    return ok;
  }

  HMODULE dialogs = nullptr, images = nullptr;
};

// Looks the entry point up by its exported name, so this fails if the export is lost or renamed.
// The call passes reason 1, the value of DLL_PROCESS_ATTACH.
TEST_F(ResourceLibraries, EntryPointsAcceptEveryCall) {
  for (HMODULE m : {dialogs, images}) {
    auto entry = reinterpret_cast<BOOL (*)(HINSTANCE, DWORD, LPVOID)>(
        reinterpret_cast<void*>(GetProcAddress(m, "DllInitialize")));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry(reinterpret_cast<HINSTANCE>(m), 1, nullptr));
  }
}

// The templates the driver opens: property pages, popups, My Tab windows,
// child panes, the progress window and the two file-dialog extensions.
const WORD kOpenedTemplates[] = {
    800,  100,  101,  110,  112,  190,  2531, 187,  102,  107,  105,  106,  161,  111,  115,  116,  117,  119,
    121,  122,  123,  124,  125,  127,  128,  129,  130,  131,  134,  135,  151,  152,  154,  158,  159,  160,
    163,  164,  167,  168,  170,  183,  185,  186,  191,  193,  194,  195,  197,  198,  212,  215,  216,  218,
    220,  221,  223,  224,  225,  2055, 2083, 2090, 2103, 2124, 2171, 2178, 2308, 2322, 2505, 2506, 2507, 2508,
    2529, 2530, 2551, 2589, 2590, 3108, 3141, 3229, 3270, 3295, 3296, 861,  820,  802,  840,  2126, 2145, 192,
    213,  214,  126,  2524, 147,  148,  149,  162,  189,  211,  108,  169,  156,  207};

// A linear search over a short list, which lets each test write its exceptions right beside the
// expected value.
bool In(WORD id, std::initializer_list<WORD> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The window style each group of templates has.
DWORD ExpectedStyle(WORD id) {
  // These are whole style values compared for equality, so one added or dropped bit fails. This
  // group and the next differ in 0x10000000 (WS_VISIBLE): templates here show themselves once
  // created, those below wait to be shown.
  if (In(id, {800, 100, 101, 110, 112, 190, 187, 102, 156, 107, 105, 106, 161, 3229})) return 0x90C800C0;
  if (In(id, {178, 179, 180, 181, 188, 207, 208, 219, 861, 2529, 2530, 2531, 2575, 3002, 3295, 3296})) return 0x80C800C0;
  if (In(id, {199, 2171})) return 0x90C820C0;
  // Child panes: 0x40000000 is WS_CHILD, and 0x400 is DS_CONTROL, which lets the pane work as part
  // of its parent dialog for keyboard navigation.
  if (In(id, {2126, 2145, 192, 213, 214, 126, 2524, 147, 148, 149, 162, 189})) return 0x40000440;
  if (In(id, {108, 169})) return 0x54000444;
  if (id == 211) return 0x80C000C0;
  if (id == 802) return 0x50C00440;
  if (id == 840) return 0x90040040;
  // The default for every id not listed above. A newly opened template with another style needs an
  // entry in one of the groups, or the style test fails for it.
  return 0x80C820C0;
}

TEST_F(ResourceLibraries, EveryOpenedTemplateHasItsFormStyleAndFont) {
  for (WORD id : kOpenedTemplates) {
    vlmtest::DialogTemplate t;
    ASSERT_TRUE(Template(id, &t)) << id;
    // Templates in the extended format (DLGTEMPLATEEX). The comparison works both ways: a listed
    // template built in the plain format fails, and so does an unlisted one built as extended.
    const bool extended = In(id, {210, 215, 217, 2297, 3002, 3108, 3141, 3151, 3229});
    EXPECT_EQ(t.extended, extended) << id;
    EXPECT_EQ(t.style, ExpectedStyle(id)) << id;
    EXPECT_EQ(t.exStyle, id == 211 ? DWORD(0x80) : 0u) << id;  // WS_EX_TOOLWINDOW
    EXPECT_EQ(t.pointSize, 9) << id;
    EXPECT_EQ(t.face, In(id, {188, 221}) ? u"ＭＳ Ｐゴシック" : u"MS Shell Dlg") << id;
    // Help id, weight, italic and character set exist only in the extended format, so they are not
    // compared for plain templates.
    if (extended) {
      EXPECT_EQ(t.helpId, 0u) << id;
      EXPECT_EQ(t.weight, id == 3002 ? 400 : 0) << id;
      EXPECT_EQ(t.italic, 0) << id;
      EXPECT_EQ(t.charset, In(id, {3108, 3141, 3151, 3229}) ? 1 : 0) << id;
    }
  }
}

// Sizes are the template's own dialog units, not pixels. An empty caption is an expected value
// too: a pane that gains a title fails here.
TEST_F(ResourceLibraries, PagesAndWindowsHaveTheirCaptionsAndSizes) {
  struct Case {
    WORD id;
    const char16_t* caption;
    short cx, cy;
  } cases[] = {
      {800, u"My TAB", 445, 247},       {100, u"Basics", 454, 247},     {101, u"Layout", 454, 245},
      {110, u"Finish", 454, 245},       {112, u"Cover Page", 454, 245}, {190, u"Overlay", 441, 247},
      {2531, u"Quality", 443, 245},     {187, u"Other", 454, 247},      {102, u"Configure", 420, 280},
      {107, u"Settings", 420, 280},     {105, u"Quality", 454, 245},    {861, u"My Tab Setting", 230, 108},
      {820, u"Myタブの編集", 327, 281}, {802, u"", 274, 195},           {840, u"", 200, 100},
      {2126, u"", 298, 234},            {2145, u"", 298, 234},          {192, u"", 298, 234},
      {213, u"", 280, 172},             {214, u"", 280, 172},           {126, u"", 330, 216},
      {2524, u"", 211, 260},            {147, u"", 273, 176},           {148, u"", 277, 176},
      {149, u"", 273, 172},             {162, u"", 274, 173},           {189, u"", 274, 173},
      {211, u"", 179, 60},              {108, u"", 220, 164},           {169, u"", 225, 211},
      {2171, u"Authentication / Department Setting", 298, 240},       {154, u"Acquisition Setting", 289, 196},
      {152, u"Consumables", 260, 270},  {3229, u"Blank Page Check", 309, 123},
      {156, u"Configure", 420, 358},    {207, u"Configure", 454, 358},
  };
  for (const Case& c : cases) {
    vlmtest::DialogTemplate t;
    // A missing template ends the whole test, because the comparisons below would read an empty
    // record. A wrong caption or size lets the loop go on, so one run reports them all.
    ASSERT_TRUE(Template(c.id, &t)) << c.id;
    EXPECT_EQ(t.caption, c.caption) << c.id;
    EXPECT_EQ(t.cx, c.cx) << c.id;
    EXPECT_EQ(t.cy, c.cy) << c.id;
  }
}

// What a template shows before (or without) the model's texts reads as
// text: no resource key ("Dlg_DateTime", "CSE_CP_Density"), no words run
// together ("PrintPositionSetting", "BackEdge"), and no range of its own
// where the model's limits belong ("[1...9999]"): range labels are formats
// the dialog fills.
TEST_F(ResourceLibraries, TemplateTextsReadAsText) {
  // Ranges the system fixes, not the model: the four-digit access number and
  // the device overlay's density in percent.
  const std::set<std::pair<WORD, DWORD>> fixedRanges = {{161, 1869}, {3108, 3123}, {3108, 3135}};
  // Short names for the shared checks, used in the loop and again below on known samples.
  auto runTogether = vlmtest::LooksLikeResourceKey;
  auto literalRange = vlmtest::HasLiteralRange;
  for (WORD id : kOpenedTemplates) {
    vlmtest::DialogTemplate t;
    ASSERT_TRUE(Template(id, &t)) << id;
    EXPECT_FALSE(runTogether(t.caption)) << id << " caption " << vlmtest::U8(t.caption);
    for (const vlmtest::TemplateItem& item : t.items) {
      EXPECT_FALSE(runTogether(item.text)) << id << "/" << item.id << " " << vlmtest::U8(item.text);
      // The exemption covers the range check alone and is keyed by template and control together:
      // control 1869 may show a range in template 161 but not in another. Its text must still pass
      // the resource-key check above.
      if (!fixedRanges.count({id, item.id})) {
        EXPECT_FALSE(literalRange(item.text)) << id << "/" << item.id << " " << vlmtest::U8(item.text);
      }
    }
  }
  // The image shift says which way its numbers move the image.
  vlmtest::DialogTemplate shift;
  ASSERT_TRUE(Template(135, &shift));
  // One control with this phrase is enough, whichever id it has; rewording the phrase in the
  // template breaks the test.
  EXPECT_TRUE(std::any_of(shift.items.begin(), shift.items.end(), [](const vlmtest::TemplateItem& i) {
    return i.text.find(u"positive Y moves it up") != std::u16string::npos;
  }));
  // The check itself catches what it is for.
  for (const char16_t* bad : {u"Dlg_DateTime", u"CSE_CP_Density", u"PrintPositionSetting", u"BackEdge",
                              u"TABImageShift setting"})
    EXPECT_TRUE(runTogether(bad)) << vlmtest::U8(bad);
  EXPECT_TRUE(literalRange(u"[148.0...297.0]"));
  // The counterpart of the bad samples: words separated by spaces and ending in dots must pass, or
  // ordinary button texts would be reported.
  EXPECT_FALSE(runTogether(u"Tab Image Shift Setting..."));
}

// The expected error is "name not found" rather than "type not found", since the library does hold
// other dialogs. Building one of these templates again makes its lookup succeed and fails the
// test.
TEST_F(ResourceLibraries, TemplatesNothingOpensAreNotBuilt) {
  for (WORD id : {104, 109, 113, 132, 136, 153, 178, 188, 199, 210, 217, 2297, 3002, 3151, 3155}) {
    // Cleared on each round, so that the error left by the previous id cannot satisfy the check
    // for this one.
    SetLastError(0);
    EXPECT_EQ(FindResourceW(dialogs, MAKEINTRESOURCEW(id), RT_DIALOG), nullptr) << id;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND)) << id;
  }
}

// For each table row, the control must exist in its template with the given class, the exact type
// and at least the given style flags. A missing template or control ends the test at that row,
// named by `where`.
TEST_F(ResourceLibraries, EveryCrossReferencedControlIsInItsTemplate) {
  int rows = 0;
  for (const CrossReference& row : ReadCrossReference()) {
    const std::string &tid = row.tid, &cid = row.cid, &cls = row.cls, &type = row.type, &flags = row.flags;
    const std::string where = row.dialog + " " + tid + "/" + cid;
    vlmtest::DialogTemplate t;
    ASSERT_TRUE(Template(WORD(std::stoi(tid)), &t)) << where;
    // Stays null when no control has the id; if several share it, the last one is the one checked.
    const vlmtest::TemplateItem* item = nullptr;
    for (const auto& i : t.items)
      if (i.id == DWORD(std::stoul(cid))) item = &i;
    ASSERT_NE(item, nullptr) << where;
    EXPECT_EQ(vlmtest::U8(vlmtest::ItemClassName(*item)), cls) << where;
    DWORD value = 0;
    if (type != "-") {
      ASSERT_TRUE(vrc::StyleValue(type, &value)) << where;
      // The kind of a control is a number in the low style bits, not a set of flags, so the field
      // is cut out and compared whole. A group box (7) contains all the bits of an automatic check
      // box (3); a plain bit test would accept one for the other.
      const DWORD mask = cls == "BUTTON" ? 0xF : cls == "STATIC" ? 0x1F : 0x3;
      EXPECT_EQ(item->style & mask, value) << where << " " << type;
    }
    if (flags != "-") {
      std::istringstream names(flags);
      // Flag names are separated by "|". Each one's bits must all be set, while further bits in
      // the control's style are allowed. An unknown name ends the test instead of checking a zero
      // value.
      for (std::string name; std::getline(names, name, '|');) {
        ASSERT_TRUE(vrc::StyleValue(name, &value)) << where;
        EXPECT_EQ(item->style & value, value) << where << " " << name;
      }
    }
    ++rows;
  }
  // Without this, an empty or unreadable table would leave the loop with nothing to compare.
  EXPECT_GT(rows, 0);
}

// Covers the templates named in the cross-reference table, not the whole list of opened ones. Each
// pair of controls is compared once, and each control is also checked against the template's right
// and bottom edges.
TEST_F(ResourceLibraries, TemplateControlsDoNotOverlap) {
  // Group boxes hold other controls; the hidden file-dialog placeholder 1119 is the standard dialog's place;
  // the preview's frame 1199 lies around its pane.
  for (WORD id : CrossReferencedTemplates()) {
    vlmtest::DialogTemplate t;
    ASSERT_TRUE(Template(id, &t));
    for (size_t a = 0; a < t.items.size(); ++a) {
      for (size_t b = a + 1; b < t.items.size(); ++b) {
        const auto &p = t.items[a], &q = t.items[b];
        // Class atom 0x80 is the button class and type 7 is BS_GROUPBOX, so ordinary buttons are
        // still compared.
        auto isGroup = [](const vlmtest::TemplateItem& i) { return i.classAtom == 0x80 && (i.style & 0xF) == 7; };
        if (isGroup(p) || isGroup(q) || p.id == 1119 || q.id == 1119 || p.id == 1199 || q.id == 1199) continue;
        // A tab control, and a static pane laid exactly over one, hold the controls of their tab.
        auto isTabOrPane = [&t](const vlmtest::TemplateItem& i) {
          // A tab control matches its own rectangle here, so the one test covers both the control
          // and a pane of exactly its size and place. A pane off by a single unit is no longer
          // exempt.
          for (const auto& tab : t.items)
            if (tab.className == u"SysTabControl32" && tab.x == i.x && tab.y == i.y && tab.cx == i.cx && tab.cy == i.cy)
              return true;
          return false;
        };
        if (isTabOrPane(p) || isTabOrPane(q)) continue;
        // A drop-down combo's rectangle includes its list: only its edit line (14 units) counts.
        auto height = [](const vlmtest::TemplateItem& i) { return i.classAtom == 0x85 ? short(14) : i.cy; };
        // Being clear on one side is enough, and touching edges count as apart: a control at x 10
        // with width 50 ends at 60, so a neighbour starting at 60 passes and one at 59 fails,
        // unless they are clear vertically.
        const bool apart = p.x + p.cx <= q.x || q.x + q.cx <= p.x || p.y + height(p) <= q.y || q.y + height(q) <= p.y;
        EXPECT_TRUE(apart) << id << ": " << p.id << " and " << q.id;
      }
      // This runs after the pair loop, so group boxes, tabs and the ids skipped there are still
      // held to the template's bounds.
      EXPECT_LE(t.items[a].x + t.items[a].cx, t.cx) << id << "/" << t.items[a].id;
      // A combo's full height includes its drop-down list, which may hang below the dialog, so it
      // gets 200 extra units: in a template 245 high its rectangle may reach 445.
      EXPECT_LE(t.items[a].y + t.items[a].cy, t.cy + (t.items[a].classAtom == 0x85 ? 200 : 0)) << id;
    }
  }
}

TEST_F(ResourceLibraries, EditorMarkersNameTheirIcons) {
  vlmtest::DialogTemplate t;
  ASSERT_TRUE(Template(820, &t));
  EXPECT_EQ(t.caption, u"Myタブの編集");
  int found = 0;
  for (const auto& item : t.items) {
    if (item.id != 845 && item.id != 846) continue;
    // The control's text is a resource number instead of a string, which makes it show that icon:
    // 845 shows 925 and 846 shows 926.
    EXPECT_EQ(item.textOrdinal, item.id == 845 ? 925 : 926);
    ++found;
  }
  // Catches a marker that is missing or present twice, which the loop alone would pass over.
  EXPECT_EQ(found, 2);
  // The icons must be in the dialog library itself, because a template's icon number is looked up
  // in the module the dialog is created from.
  for (WORD icon : {925, 926}) EXPECT_NE(FindResourceW(dialogs, MAKEINTRESOURCEW(icon), RT_GROUP_ICON), nullptr);
}

TEST_F(ResourceLibraries, StringsTheDriverReads) {
  struct Case {
    UINT id;
    const char16_t* text;
  } cases[] = {
      {9002, u"InstalledMemory"}, {9004, u"OptionalDuplexer"}, {9005, u"ManualFeeder"}, {9006, u"HardDisk"},
      {9062, u"MemoryCard1"},     {9950, u"PaperCassette1"},   {9951, u"PaperCassette2"}, {9952, u"PaperCassette3"},
      {9953, u"PaperCassette4"},  {9955, u"PaperCassette5"},   {9015, u"None"},          {9016, u"DuplexNoTumble"},
      {9017, u"DuplexTumble"},
  };
  for (const Case& c : cases) {
    WCHAR buffer[64];
    // The return value counts characters without the terminator, so it is compared with the text's
    // own length.
    const int n = LoadStringW(Img(), c.id, buffer, 64);
    EXPECT_EQ(std::u16string(buffer), c.text) << c.id;
    EXPECT_EQ(n, int(std::u16string(c.text).size())) << c.id;
  }
  WCHAR small[5];
  // A short buffer cuts the text instead of failing: five places hold four characters and the
  // terminator, so "InstalledMemory" becomes "Inst".
  EXPECT_EQ(LoadStringW(Img(), 9002, small, 5), 4);
  EXPECT_EQ(std::u16string(small), u"Inst");
  LPWSTR direct = nullptr;
  // With a size of 0 the call stores a pointer to the text inside the resource and returns its
  // length, here 14. That text has no terminator of its own, so the string below is built with an
  // explicit length.
  EXPECT_EQ(LoadStringW(Img(), 9016, reinterpret_cast<LPWSTR>(&direct), 0), 14);
  EXPECT_EQ(std::u16string(direct, 14), u"DuplexNoTumble");
}

TEST_F(ResourceLibraries, LookupsThatFindNothingSayWhy) {
  // Strings are stored in blocks of 16 ids. 9003 falls in the block 8992 to 9007 together with
  // 9002 and 9004, so the block exists but the entry is empty; 40000 has no block at all. Both
  // must report the same error.
  struct Case {
    const char* name;
    std::function<bool()> call;
    DWORD error;
  } cases[] = {
      {"string in a block but not set", [&] { WCHAR b[8]; return LoadStringW(Img(), 9003, b, 8) == 0 && b[0] == 0; },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"string of a block that does not exist", [&] { WCHAR b[8]; return LoadStringW(Img(), 40000, b, 8) == 0; },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"strings of a library without any", [&] { WCHAR b[8]; return LoadStringW(Dlg(), 9002, b, 8) == 0; },
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"template that is not built", [&] { return !FindResourceW(dialogs, MAKEINTRESOURCEW(104), RT_DIALOG); },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"named type that does not exist", [&] { return !FindResourceW(images, MAKEINTRESOURCEW(11141), u"WAV"); },
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"bitmap that no library holds", [&] { return !LoadBitmapW(Img(), MAKEINTRESOURCEW(1166)); },
       ERROR_RESOURCE_NAME_NOT_FOUND},
      {"menu of the wrong library", [&] { return !LoadMenuW(Img(), MAKEINTRESOURCEW(900)); },
       ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"handle of another library", [&] {
         // The handle must be found first, or a failed lookup would pass for the expected refusal.
         // Each call then uses it with the wrong module, and SizeofResource, running last, leaves
         // the error that is compared.
         HRSRC r = FindResourceW(images, MAKEINTRESOURCEW(11141), u"AVI");
         return r && !LoadResource(dialogs, r) && SizeofResource(dialogs, r) == 0;
       }, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Case& c : cases) {
    // Reset for each case, so an error left by the case before cannot be taken for this one's.
    SetLastError(0);
    EXPECT_TRUE(c.call()) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST_F(ResourceLibraries, MenuNineHundredIsTheMyTabContextMenu) {
  HMENU menu = LoadMenuW(Dlg(), MAKEINTRESOURCEW(900));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  // A loaded menu is a bar, and the context menu is its first popup. That popup holds command 901,
  // a separator and a submenu with the five commands 902 to 906.
  HMENU popup = GetSubMenu(menu, 0);
  ASSERT_NE(popup, nullptr);
  ASSERT_EQ(GetMenuItemCount(popup), 3);
  EXPECT_EQ(GetMenuItemID(popup, 0), 901u);
  EXPECT_TRUE(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR);
  HMENU moves = GetSubMenu(popup, 2);
  ASSERT_NE(moves, nullptr);
  const UINT ids[] = {902, 903, 904, 905, 906};
  const char16_t* texts[] = {u"to &left", u"to &right", u"&up", u"&down", u"dele&te"};
  ASSERT_EQ(GetMenuItemCount(moves), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(GetMenuItemID(moves, i), ids[i]);
    WCHAR text[32];
    GetMenuStringW(moves, UINT(i), text, 32, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), texts[i]);
  }
  // The page retitles items by command through the parent and removes some.
  WCHAR title[] = u"Move up";
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = title;
  // FALSE means the item is named by command id, not position. The search goes down into submenus,
  // so 904 is found through the popup although it sits in `moves`.
  EXPECT_TRUE(SetMenuItemInfoW(popup, 904, FALSE, &info));
  WCHAR text[32];
  EXPECT_EQ(GetMenuStringW(popup, 904, text, 32, MF_BYCOMMAND), 7);
  EXPECT_EQ(std::u16string(text), u"Move up");
  // Removes the separator by position, which moves the submenu from place 2 to place 1; code that
  // used positions after this would have to allow for it.
  EXPECT_TRUE(DeleteMenu(popup, 1, MF_BYPOSITION));
  // The command is removed from the submenu where it is found, so `moves` drops from 5 to 4, while
  // the popup's drop from 3 to 2 comes from the separator alone.
  EXPECT_TRUE(DeleteMenu(popup, 906, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(popup), 2);
  EXPECT_EQ(GetMenuItemCount(moves), 4);
  // The second removal finds nothing and must say so, which shows that the first one took the item
  // out.
  EXPECT_FALSE(DeleteMenu(popup, 906, MF_BYCOMMAND));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MENU_ITEM_NOT_FOUND));
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(moves), -1);  // destroyed with its parent
}

TEST_F(ResourceLibraries, IconsComeAtTheSizeAsked) {
  // A requested size of 0 has two meanings: with LR_DEFAULTSIZE it is the system's icon size,
  // without it the size stored in the resource. Icon 920 therefore comes as 32 by 32 in the first
  // case and 16 by 16 in the second.
  struct Case {
    HMODULE module;
    WORD id;
    int cx, cy, flags;
    LONG width, height;
  } cases[] = {
      {dialogs, 920, 0, 0, LR_DEFAULTSIZE, 32, 32},  // LoadIconW's size, scaled up
      {dialogs, 920, 0, 0, 0, 16, 16},               // its own size
      {dialogs, 925, 0, 0, 0, 14, 11},
      {images, 473, 16, 16, 0, 16, 16},
      {images, 1091, 16, 16, 0, 16, 16},
  };
  for (const Case& c : cases) {
    HICON icon = static_cast<HICON>(
        LoadImageW(reinterpret_cast<HINSTANCE>(c.module), MAKEINTRESOURCEW(c.id), IMAGE_ICON, c.cx, c.cy, c.flags));
    ASSERT_NE(icon, nullptr) << c.id;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info)) << c.id;
    BITMAP colour{}, mask{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(colour.bmWidth, c.width) << c.id;
    EXPECT_EQ(colour.bmHeight, c.height) << c.id;
    EXPECT_EQ(mask.bmBitsPixel, 1) << c.id;
    // GetIconInfo hands out new bitmaps that belong to the caller, so both are deleted here,
    // separately from the icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(icon));
  }
  HICON shared = LoadIconW(Dlg(), MAKEINTRESOURCEW(920));
  EXPECT_NE(shared, nullptr);
  // LoadIconW returns a shared icon: a second call gives the same handle, and it must not be
  // destroyed, unlike the LoadImageW icons above.
  EXPECT_EQ(LoadIconW(Dlg(), MAKEINTRESOURCEW(920)), shared);
  EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), nullptr);
}

TEST_F(ResourceLibraries, BitmapsAndTheAnimation) {
  struct Case {
    WORD id;
    LONG width, height;
    WORD bpp;
  } cases[] = {{204, 204, 200, 4}, {369, 144, 135, 8}, {10034, 15, 45, 1}, {178, 32, 160, 4}, {1088, 32, 32, 24}};
  for (const Case& c : cases) {
    HRSRC r = FindResourceW(images, MAKEINTRESOURCEW(c.id), RT_BITMAP);
    ASSERT_NE(r, nullptr) << c.id;
    BITMAPINFOHEADER h;
    // The size is checked before the copy, so a truncated resource cannot make it read past its
    // end. A bitmap resource begins directly with this header, without the file header of a .bmp
    // file.
    ASSERT_GE(SizeofResource(images, r), sizeof h);
    std::memcpy(&h, LockResource(LoadResource(images, r)), sizeof h);
    EXPECT_EQ(h.biWidth, c.width) << c.id;
    EXPECT_EQ(h.biHeight, c.height) << c.id;
    EXPECT_EQ(h.biBitCount, c.bpp) << c.id;
    HBITMAP bitmap = LoadBitmapW(Img(), MAKEINTRESOURCEW(c.id));
    ASSERT_NE(bitmap, nullptr) << c.id;
    DeleteObject(bitmap);
  }
  // Image and mask pairs the drawing code names share their size; strips hold whole squares.
  auto header = [&](WORD id) {
    // Starts as zeros, so a missing bitmap gives an empty header along with a recorded failure.
    // Two missing bitmaps would compare equal below, but the failure is already noted.
    BITMAPINFOHEADER h{};
    HRSRC r = FindResourceW(images, MAKEINTRESOURCEW(id), RT_BITMAP);
    EXPECT_NE(r, nullptr) << id;
    if (r != nullptr) std::memcpy(&h, LockResource(LoadResource(images, r)), sizeof h);
    return h;
  };
  const WORD pairs[][2] = {{192, 193},   {408, 409},   {431, 432},   {194, 195},   {196, 197},   {6073, 6074},
                           {6075, 6076}, {198, 199},   {410, 411},   {1008, 1007}, {5191, 5190}, {6050, 6051},
                           {1065, 1064}, {469, 470},   {471, 472},   {480, 481},   {11142, 11143}, {213, 214},
                           {215, 216},   {1088, 1089}, {369, 370}};
  for (const auto& p : pairs) {
    const BITMAPINFOHEADER image = header(p[0]), mask = header(p[1]);
    EXPECT_EQ(image.biWidth, mask.biWidth) << p[0];
    EXPECT_EQ(image.biHeight, mask.biHeight) << p[0];
  }
  for (WORD id : {178, 449, 480, 482, 1008, 5191, 6050, 6069, 10034, 11142}) {
    const BITMAPINFOHEADER h = header(id);
    // A strip is a column of squares as wide as the bitmap: 178 is 32 by 160 and holds five, 10034
    // is 15 by 45 and holds three. A single square is not accepted as a strip.
    EXPECT_GT(h.biHeight, h.biWidth) << id;
    EXPECT_EQ(h.biHeight % h.biWidth, 0) << id;
  }
  // The animation control names its type "AVI"; names compare without case.
  for (const char16_t* type : {u"AVI", u"avi"}) {
    HRSRC r = FindResourceW(images, MAKEINTRESOURCEW(11141), type);
    ASSERT_NE(r, nullptr);
    // The exact byte count, so replacing the animation means changing this number too.
    EXPECT_EQ(SizeofResource(images, r), 39424u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(images, r)), "RIFF", 4), 0);
  }
}

// A masked pair drawn as the lists draw it (mask with SRCAND, then the
// picture with SRCINVERT) over a coloured item leaves the item's colour
// wherever the mask is clear, and draws its figure where the mask is set:
// no black square, no black background, no block on a highlighted item.
TEST_F(ResourceLibraries, MaskedPairsShowTheItemAroundTheirFigure) {
  const WORD pairs[][2] = {{178, 180}, {181, 182}, {183, 184}, {185, 186}, {198, 199}, {192, 193}, {408, 409},
                           {410, 411}, {767, 768}, {779, 780}};
  // Three different backgrounds, because a fault can be invisible on one of them: a picture with a
  // white surround might look right on a white window and still spoil a highlighted item.
  const COLORREF fills[] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_BTNFACE)};
  HDC screen = GetDC(nullptr);
  for (const auto& pair : pairs) {
    HBITMAP image = LoadBitmapW(Img(), MAKEINTRESOURCEW(pair[0])), mask = LoadBitmapW(Img(), MAKEINTRESOURCEW(pair[1]));
    ASSERT_NE(image, nullptr) << pair[0];
    ASSERT_NE(mask, nullptr) << pair[1];
    BITMAP size{}, maskSize{};
    GetObjectW(image, sizeof size, &size);
    GetObjectW(mask, sizeof maskSize, &maskSize);
    ASSERT_EQ(size.bmWidth, maskSize.bmWidth) << pair[0];
    ASSERT_EQ(size.bmHeight, maskSize.bmHeight) << pair[0];
    HDC maskDc = CreateCompatibleDC(screen), pictureDc = CreateCompatibleDC(screen), target = CreateCompatibleDC(screen);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // Made compatible with the screen and not with `target`: a new memory DC holds a one-pixel
    // monochrome bitmap, and a canvas made from it would have no colours.
    HBITMAP canvas = CreateCompatibleBitmap(screen, size.bmWidth, size.bmHeight);
    HGDIOBJ oldCanvas = SelectObject(target, canvas);
    for (COLORREF fill : fills) {
      HBRUSH brush = CreateSolidBrush(fill);
      RECT all{0, 0, size.bmWidth, size.bmHeight};
      FillRect(target, &all, brush);
      DeleteObject(brush);
      // A one-bit source takes its colours from the target: 0 bits become the text colour and 1
      // bits the background colour. With black and white set, SRCAND blanks the 0 pixels and keeps
      // the fill under the 1 pixels.
      SetTextColor(target, RGB(0, 0, 0));
      SetBkColor(target, RGB(255, 255, 255));
      BitBlt(target, 0, 0, size.bmWidth, size.bmHeight, maskDc, 0, 0, SRCAND);
      HGDIOBJ oldPicture = SelectObject(pictureDc, image);
      // SRCINVERT is an exclusive or. On blanked pixels it yields the picture's own colour; on
      // kept pixels the fill survives only if the picture is black there, which is what `wrong`
      // tests.
      BitBlt(target, 0, 0, size.bmWidth, size.bmHeight, pictureDc, 0, 0, SRCINVERT);
      SelectObject(pictureDc, oldPicture);
      int clear = 0, wrong = 0, figure = 0;
      for (LONG y = 0; y < size.bmHeight; ++y)
        for (LONG x = 0; x < size.bmWidth; ++x) {
          // White in the mask counts as clear, that is, the item should show through at this
          // pixel.
          const bool see = GetPixel(maskDc, x, y) == RGB(255, 255, 255);
          const COLORREF shown = GetPixel(target, x, y);
          clear += see;
          wrong += see && shown != fill;
          // A masked pixel whose colour happens to equal the fill is not counted, so the check
          // asks for some figure pixels, not for a fixed number.
          figure += !see && shown != fill;
        }
      EXPECT_GT(clear, 0) << pair[0] << ": the mask hides the whole item";
      EXPECT_EQ(wrong, 0) << pair[0] << ": the item's colour is lost where the mask is clear";
      EXPECT_GT(figure, 0) << pair[0] << ": no figure";
    }
    // The old objects go back first, since a bitmap cannot be deleted while it is selected into a
    // DC.
    SelectObject(target, oldCanvas);
    SelectObject(maskDc, oldMask);
    DeleteObject(canvas);
    DeleteDC(target);
    DeleteDC(pictureDc);
    DeleteDC(maskDc);
    DeleteObject(image);
    DeleteObject(mask);
  }
  ReleaseDC(nullptr, screen);
}

}  // namespace

// Picture statics draw what the loaders hand out: icons through their mask
// (the corners of the warning triangle keep the background), bitmaps as they stand.
TEST_F(ResourceLibraries, PictureStaticsDrawLoadedIconsAndBitmaps) {
  // `kind` is the static's style and `type` the matching image type for STM_SETIMAGE; the two must
  // agree in each row. The images are loaded while the table is built, before the first window
  // exists.
  struct Case {
    const char* name;
    DWORD kind;
    UINT type;
    HANDLE image;
    bool cornerShowsBackground;
  } cases[] = {
      {"system warning icon", SS_ICON, IMAGE_ICON, LoadIconW(nullptr, IDI_WARNING), true},
      {"icon of the image library", SS_ICON, IMAGE_ICON, LoadImageW(Img(), MAKEINTRESOURCEW(473), IMAGE_ICON, 32, 32, 0),
       false},
      {"bitmap of the image library", SS_BITMAP, IMAGE_BITMAP, LoadBitmapW(Img(), MAKEINTRESOURCEW(1088)), false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.image, nullptr) << c.name;
    // The 48 by 48 window with a centred 32 by 32 picture leaves a border of (48 - 32) / 2 = 8
    // pixels, so the picture covers pixels 8 to 39. The coordinates below depend on these sizes.
    HWND s = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE | SS_CENTERIMAGE | c.kind, 0, 0, 48, 48, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr) << c.name;
    SendMessageW(s, STM_SETIMAGE, c.type, reinterpret_cast<LPARAM>(c.image));
    SIZE size{};
    // The first call passes no buffer and obtains the size; the second fills a buffer of that size
    // at four bytes per pixel.
    ASSERT_TRUE(VlmPaintWindowPixels(s, nullptr, 0, &size)) << c.name;
    std::vector<BYTE> px(size_t(size.cx) * size_t(size.cy) * 4);
    ASSERT_TRUE(VlmPaintWindowPixels(s, px.data(), DWORD(px.size()), &size)) << c.name;
    auto at = [&](LONG x, LONG y) {
      DWORD v;
      // Copied rather than read through a cast pointer, as the buffer is an array of bytes. Rows
      // follow each other without padding, so the index is y times the width plus x.
      std::memcpy(&v, &px[(size_t(y) * size_t(size.cx) + size_t(x)) * 4], 4);
      return v;
    };
    std::set<DWORD> inside;
    for (LONG y = 8; y < 40; ++y)
      for (LONG x = 8; x < 40; ++x) inside.insert(at(x, y));
    // An empty window gives one colour and a plain block on it two, so at least three are needed
    // to count as a picture.
    EXPECT_GE(inside.size(), 3u) << c.name << ": the picture is not drawn";
    if (c.cornerShowsBackground) {
      // (8, 8) is the picture's top left corner and (0, 0) lies in the border, so equal values
      // mean the background shows through.
      EXPECT_EQ(at(8, 8), at(0, 0)) << c.name << ": the mask is not applied";
    }
    // The window goes before the bitmap, so it no longer refers to the image when that is deleted.
    DestroyWindow(s);
    if (c.type == IMAGE_BITMAP) DeleteObject(c.image);
  }
}

// The built resource libraries through the platform's resource calls, as the
// driver reaches them: templates, menu 900, icons, the strings read, bitmaps
// and the animation; and the cross-reference of the controls each dialog's
// code relies on against the compiled templates.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "testsupport/dialog_template_reader.h"
#include "testsupport/sysroot.h"
#include "vrc/styles.h"

#include <vlmplat/windows.h>

namespace {

using vlmtest::U16;

struct CrossReference {
  std::string tid, cid, cls, type, flags, dialog;
};

std::vector<CrossReference> ReadCrossReference() {
  std::vector<CrossReference> rows;
  std::ifstream f(VLMDRVXS_XREF);
  EXPECT_TRUE(f) << VLMDRVXS_XREF;
  std::string line;
  std::getline(f, line);  // the column names
  while (std::getline(f, line)) {
    std::istringstream in(line);
    CrossReference r;
    std::getline(in, r.tid, '\t'), std::getline(in, r.cid, '\t'), std::getline(in, r.cls, '\t');
    std::getline(in, r.type, '\t'), std::getline(in, r.flags, '\t'), std::getline(in, r.dialog);
    rows.push_back(r);
  }
  return rows;
}

std::set<WORD> CrossReferencedTemplates() {
  std::set<WORD> ids;
  for (const CrossReference& r : ReadCrossReference()) ids.insert(WORD(std::stoi(r.tid)));
  return ids;
}

class ResourceLibraries : public ::testing::Test {
 protected:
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

  bool Template(WORD id, vlmtest::DialogTemplate* t) {
    HRSRC r = FindResourceW(dialogs, MAKEINTRESOURCEW(id), RT_DIALOG);
    if (r == nullptr) return false;
    auto data = static_cast<const BYTE*>(LockResource(LoadResource(dialogs, r)));
    std::string error;
    const bool ok = data && vlmtest::ReadDialogTemplate(data, SizeofResource(dialogs, r), t, &error);
    EXPECT_TRUE(ok) << id << ": " << error;
    return ok;
  }

  HMODULE dialogs = nullptr, images = nullptr;
};

TEST_F(ResourceLibraries, EntryPointsAcceptEveryCall) {
  for (HMODULE m : {dialogs, images}) {
    auto entry = reinterpret_cast<BOOL (*)(HINSTANCE, DWORD, LPVOID)>(
        reinterpret_cast<void*>(GetProcAddress(m, "DllInitialize")));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry(reinterpret_cast<HINSTANCE>(m), 1, nullptr));
  }
}

TEST_F(ResourceLibraries, TemplatesHaveTheirFormStyleAndFont) {
  struct Case {
    WORD id;
    DWORD style, exStyle;
    short cx, cy;
  } cases[] = {
      {100, 0x90C800C0, 0, 454, 247}, {211, 0x80C000C0, 0x80, 179, 60}, {840, 0x90040040, 0, 200, 100},
      {108, 0x54000444, 0, 220, 164}, {169, 0x54000444, 0, 225, 211}, {802, 0x50C00440, 0, 274, 195},
      {800, 0x90C800C0, 0, 445, 247}, {820, 0x80C820C0, 0, 327, 281}, {101, 0x90C800C0, 0, 454, 245},
      {110, 0x90C800C0, 0, 454, 245}, {112, 0x90C800C0, 0, 454, 245}, {190, 0x90C800C0, 0, 441, 247},
      {2531, 0x80C800C0, 0, 443, 245}, {187, 0x90C800C0, 0, 454, 247}, {102, 0x90C800C0, 0, 420, 280},
      {107, 0x90C800C0, 0, 420, 280}, {105, 0x90C800C0, 0, 454, 245}, {116, 0x80C820C0, 0, 300, 150},
      {134, 0x80C820C0, 0, 300, 150}, {163, 0x80C820C0, 0, 260, 150}, {117, 0x80C820C0, 0, 300, 200},
      {135, 0x80C820C0, 0, 300, 200}, {2308, 0x80C820C0, 0, 260, 150}, {2322, 0x80C820C0, 0, 240, 80},
      {2171, 0x90C820C0, 0, 298, 240}, {154, 0x80C820C0, 0, 289, 196}, {152, 0x80C820C0, 0, 260, 270},
      {2178, 0x80C820C0, 0, 250, 110}, {151, 0x80C820C0, 0, 260, 150}, {121, 0x80C820C0, 0, 280, 240},
      {186, 0x80C820C0, 0, 260, 200}, {106, 0x90C800C0, 0, 454, 247}, {115, 0x80C820C0, 0, 320, 245},
      {111, 0x80C820C0, 0, 420, 290}, {167, 0x80C820C0, 0, 260, 130}, {220, 0x80C820C0, 0, 260, 230},
      {170, 0x80C820C0, 0, 260, 130}, {168, 0x80C820C0, 0, 420, 260}, {119, 0x80C820C0, 0, 300, 240},
      {212, 0x80C820C0, 0, 300, 290}, {195, 0x80C820C0, 0, 300, 200}, {127, 0x80C820C0, 0, 300, 330},
      {194, 0x80C820C0, 0, 300, 250}, {122, 0x80C820C0, 0, 300, 250}, {2529, 0x80C800C0, 0, 300, 250},
      {3296, 0x80C800C0, 0, 300, 250}, {197, 0x80C820C0, 0, 280, 170}, {129, 0x80C820C0, 0, 260, 170},
      {130, 0x80C820C0, 0, 340, 300}, {218, 0x80C820C0, 0, 350, 280}, {126, 0x40000440, 0, 330, 216},
      {2524, 0x40000440, 0, 211, 260}, {147, 0x40000440, 0, 273, 176}, {148, 0x40000440, 0, 277, 176},
      {149, 0x40000440, 0, 273, 172}, {162, 0x40000440, 0, 274, 173}, {189, 0x40000440, 0, 274, 173},
  };
  for (const Case& c : cases) {
    vlmtest::DialogTemplate t;
    ASSERT_TRUE(Template(c.id, &t)) << c.id;
    EXPECT_FALSE(t.extended) << c.id;
    EXPECT_EQ(t.style, c.style) << c.id;
    EXPECT_EQ(t.exStyle, c.exStyle) << c.id;
    EXPECT_EQ(t.cx, c.cx) << c.id;
    EXPECT_EQ(t.cy, c.cy) << c.id;
    EXPECT_EQ(t.pointSize, 9) << c.id;
    EXPECT_EQ(t.face, u"MS Shell Dlg") << c.id;
  }
}

TEST_F(ResourceLibraries, ExtendedTemplatesCarryTheirFontBlock) {
  struct Case {
    WORD id;
    DWORD style;
    WORD weight;
    BYTE charset;
  } cases[] = {{3108, 0x80C820C0, 0, 1}};
  for (const Case& c : cases) {
    vlmtest::DialogTemplate t;
    ASSERT_TRUE(Template(c.id, &t)) << c.id;
    EXPECT_TRUE(t.extended) << c.id;
    EXPECT_EQ(t.style, c.style) << c.id;
    EXPECT_EQ(t.helpId, 0u) << c.id;
    EXPECT_EQ(t.exStyle, 0u) << c.id;
    EXPECT_EQ(t.weight, c.weight) << c.id;
    EXPECT_EQ(t.italic, 0) << c.id;
    EXPECT_EQ(t.charset, c.charset) << c.id;
    EXPECT_EQ(t.face, u"MS Shell Dlg") << c.id;
  }
}

TEST_F(ResourceLibraries, EveryCrossReferencedControlIsInItsTemplate) {
  int rows = 0;
  for (const CrossReference& row : ReadCrossReference()) {
    const std::string &tid = row.tid, &cid = row.cid, &cls = row.cls, &type = row.type, &flags = row.flags;
    const std::string where = row.dialog + " " + tid + "/" + cid;
    vlmtest::DialogTemplate t;
    ASSERT_TRUE(Template(WORD(std::stoi(tid)), &t)) << where;
    const vlmtest::TemplateItem* item = nullptr;
    for (const auto& i : t.items)
      if (i.id == DWORD(std::stoul(cid))) item = &i;
    ASSERT_NE(item, nullptr) << where;
    EXPECT_EQ(vlmtest::U8(vlmtest::ItemClassName(*item)), cls) << where;
    DWORD value = 0;
    if (type != "-") {
      ASSERT_TRUE(vrc::StyleValue(type, &value)) << where;
      const DWORD mask = cls == "BUTTON" ? 0xF : cls == "STATIC" ? 0x1F : 0x3;
      EXPECT_EQ(item->style & mask, value) << where << " " << type;
    }
    if (flags != "-") {
      std::istringstream names(flags);
      for (std::string name; std::getline(names, name, '|');) {
        ASSERT_TRUE(vrc::StyleValue(name, &value)) << where;
        EXPECT_EQ(item->style & value, value) << where << " " << name;
      }
    }
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

TEST_F(ResourceLibraries, TemplateControlsDoNotOverlap) {
  // Group boxes hold other controls; the hidden file-dialog placeholder 1119 is the standard dialog's place.
  for (WORD id : CrossReferencedTemplates()) {
    vlmtest::DialogTemplate t;
    ASSERT_TRUE(Template(id, &t));
    for (size_t a = 0; a < t.items.size(); ++a) {
      for (size_t b = a + 1; b < t.items.size(); ++b) {
        const auto &p = t.items[a], &q = t.items[b];
        auto isGroup = [](const vlmtest::TemplateItem& i) { return i.classAtom == 0x80 && (i.style & 0xF) == 7; };
        if (isGroup(p) || isGroup(q) || p.id == 1119 || q.id == 1119) continue;
        // A drop-down combo's rectangle includes its list: only its edit line (14 units) counts.
        auto height = [](const vlmtest::TemplateItem& i) { return i.classAtom == 0x85 ? short(14) : i.cy; };
        const bool apart = p.x + p.cx <= q.x || q.x + q.cx <= p.x || p.y + height(p) <= q.y || q.y + height(q) <= p.y;
        EXPECT_TRUE(apart) << id << ": " << p.id << " and " << q.id;
      }
      EXPECT_LE(t.items[a].x + t.items[a].cx, t.cx) << id << "/" << t.items[a].id;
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
    EXPECT_EQ(item.textOrdinal, item.id == 845 ? 925 : 926);
    ++found;
  }
  EXPECT_EQ(found, 2);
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
    const int n = LoadStringW(Img(), c.id, buffer, 64);
    EXPECT_EQ(std::u16string(buffer), c.text) << c.id;
    EXPECT_EQ(n, int(std::u16string(c.text).size())) << c.id;
  }
  WCHAR small[5];
  EXPECT_EQ(LoadStringW(Img(), 9002, small, 5), 4);
  EXPECT_EQ(std::u16string(small), u"Inst");
  LPWSTR direct = nullptr;
  EXPECT_EQ(LoadStringW(Img(), 9016, reinterpret_cast<LPWSTR>(&direct), 0), 14);
  EXPECT_EQ(std::u16string(direct, 14), u"DuplexNoTumble");
}

TEST_F(ResourceLibraries, LookupsThatFindNothingSayWhy) {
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
         HRSRC r = FindResourceW(images, MAKEINTRESOURCEW(11141), u"AVI");
         return r && !LoadResource(dialogs, r) && SizeofResource(dialogs, r) == 0;
       }, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_TRUE(c.call()) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST_F(ResourceLibraries, MenuNineHundredIsTheMyTabContextMenu) {
  HMENU menu = LoadMenuW(Dlg(), MAKEINTRESOURCEW(900));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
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
  EXPECT_TRUE(SetMenuItemInfoW(popup, 904, FALSE, &info));
  WCHAR text[32];
  EXPECT_EQ(GetMenuStringW(popup, 904, text, 32, MF_BYCOMMAND), 7);
  EXPECT_EQ(std::u16string(text), u"Move up");
  EXPECT_TRUE(DeleteMenu(popup, 1, MF_BYPOSITION));
  EXPECT_TRUE(DeleteMenu(popup, 906, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(popup), 2);
  EXPECT_EQ(GetMenuItemCount(moves), 4);
  EXPECT_FALSE(DeleteMenu(popup, 906, MF_BYCOMMAND));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MENU_ITEM_NOT_FOUND));
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(moves), -1);  // destroyed with its parent
}

TEST_F(ResourceLibraries, IconsComeAtTheSizeAsked) {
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
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(icon));
  }
  HICON shared = LoadIconW(Dlg(), MAKEINTRESOURCEW(920));
  EXPECT_NE(shared, nullptr);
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
    ASSERT_GE(SizeofResource(images, r), sizeof h);
    std::memcpy(&h, LockResource(LoadResource(images, r)), sizeof h);
    EXPECT_EQ(h.biWidth, c.width) << c.id;
    EXPECT_EQ(h.biHeight, c.height) << c.id;
    EXPECT_EQ(h.biBitCount, c.bpp) << c.id;
    HBITMAP bitmap = LoadBitmapW(Img(), MAKEINTRESOURCEW(c.id));
    ASSERT_NE(bitmap, nullptr) << c.id;
    DeleteObject(bitmap);
  }
  // The animation control names its type "AVI"; names compare without case.
  for (const char16_t* type : {u"AVI", u"avi"}) {
    HRSRC r = FindResourceW(images, MAKEINTRESOURCEW(11141), type);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(SizeofResource(images, r), 39424u);
    EXPECT_EQ(std::memcmp(LockResource(LoadResource(images, r)), "RIFF", 4), 0);
  }
}

}  // namespace

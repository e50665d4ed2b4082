// The sample model as a user meets it: vlmprops walks the pages of the
// printer sheet and of the printing preferences (with the Initialize page a
// host adds), opens every dialog those pages open, and visits the pages of
// preferences that may not be changed; beside each picture it keeps the
// window's controls (NAME.controls), which these tests read: the model's
// texts as shown, not the templates' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <dialog_ids.h>

#include "testsupport/png_file.h"
#include "testsupport/sysroot.h"
#include "testsupport/window_controls.h"

namespace {

using vlmtest::ShownControl;
using vlmtest::ShownWindow;
using vlmtest::U8;

// A dialog of the walk: what makes its button usable (on the window on
// show), the button that opens it (or the keys, with no button), the name of
// its picture, and how it is left (closing it, or opening the next one from
// it first).
struct Opening {
  const char* reach;
  int button;
  const char* keys;
  const char* name;
  const char* leave;
};

// The printer sheet; it ends storing EMF spooling off, which lets the
// preferences' Authentication popup open.
const Opening kPrinterSheet[] = {
    {"tab Configure", ctl::kAcquisitionSetting, "", "acquisition", "cancel"},
    {"tab Settings", ctl::kOverlayFolderButton, "", "overlay-folder", "cancel"},
    {"", ctl::kMyTabSettingButton, "", "mytab-setting", "cancel"},
    {"", ctl::kCustomPaperButton, "", "custom-paper", "cancel\nclick ctl::kEmfSpool\nok"},
};

const Opening kPreferences[] = {
    {"tab My TAB", ctl::kMyTabEditButton, "", "mytab-edit", "cancel"},
    {"tab Basics", ctl::kPaperAutoTrayButton, "", "auto-tray", "cancel"},
    {"", ctl::kPaperSettingButton, "", "paper-setting", "cancel"},
    {"", ctl::kUserSettingButton, "", "user-setting", "cancel"},
    {"", ctl::kAuthenticationButton, "", "authentication", "cancel"},
    {"click ctl::kLandscape", ctl::kFavoritesSave, "", "favourites-save", "type ctl::kFavName Walk\nok"},
    {"", ctl::kFavoritesEdit, "", "favourites-edit",
     "select ctl::kFavEditList Walk\nclick ctl::kFavEditSummaryToggle\npicture favourites-summary\n"
     "tab Finish\npicture favourites-summary-finish"},
    {"", ctl::kFavEditOption, "", "favourites-option", "cancel\ncancel"},
    {"", 0, "key ctl::kPaperSize end", "user-defined-paper", "cancel"},
    {"tab Layout", ctl::kPrintPositionButton, "", "print-position", "cancel"},
    {"click ctl::kNupCheck", ctl::kNupStyleButton, "", "nup-style", "cancel\nclick ctl::kNupCheck"},
    {"select ctl::kDoubleSidesList Booklet", ctl::kBookletButton, "", "booklet", "cancel"},
    {"select ctl::kDoubleSidesList 2-sided\nclick ctl::kBindingMarginCheck", ctl::kBindingMarginButton, "",
     "binding-margin", "cancel"},
    {"click ctl::kImageShiftCheck", ctl::kImageShiftButton, "", "image-shift", "cancel"},
    {"click ctl::kTabImageShiftCheck", ctl::kTabImageShiftButton, "", "tab-image-shift", "cancel"},
    {"tab Finish\ntab Cover Page\ntab Overlay\nclick ctl::kWatermarkCheck", ctl::kWatermarkEditButton, "",
     "watermark", "cancel"},
    {"click ctl::kCopyProtectCheck", ctl::kCopyProtectSetting, "", "copy-protect", "cancel"},
    // Password copy without a password opens Copy Security with its two tabs.
    {"", 0, "select ctl::kCopyProtectType Password copy", "copy-security",
     "tab 1\npicture copy-security-details\ncancel\nselect ctl::kCopyProtectType Copy guard"},
    {"click ctl::kDateTimeCheck", ctl::kDateTimeSetting, "", "date-time", "cancel"},
    {"click ctl::kHeaderFooterCheck", ctl::kHeaderFooterSetting, "", "header-footer", ""},
    {"", ctl::kHFShareNumberButton, "", "share-number", "cancel\ncancel"},
    {"select ctl::kOverlayModeList Print with form", ctl::kOverlayDeviceInfoButton, "", "overlay-information",
     "cancel\nselect ctl::kOverlayModeList Off"},
    {"tab Quality\nselect ctl::kColorMatch Custom", ctl::kColorDetailButton, "", "colour-setting", ""},
    {"", ctl::kManageProfilesButton, "", "profile-manager", "cancel\ncancel"},
    {"", ctl::kFontSettingButton, "", "font-setting", "cancel"},
    {"tab Initialize\nclick ctl::kUserAuthCheck", ctl::kUserAuthButton, "", "attestation", "cancel"},
    {"click ctl::kAccountTrackCheck", ctl::kAccountTrackButton, "", "department", "cancel"},
    {"click ctl::kEmailNotify", ctl::kEmailSettingButton, "", "email", "cancel\nclick ctl::kEmailNotify"},
    {"tab Other", ctl::kVersionButton, "", "version", "click ctl::kVersionClose\ncancel"},
};

// Preferences that may not be changed: every page, and the one popup that
// stays open to such a user.
const Opening kReadOnly[] = {
    {"tab My TAB\ntab Basics\ntab Layout\ntab Finish\ntab Cover Page\ntab Overlay\ntab Quality\ntab Initialize\n"
     "tab Other",
     ctl::kVersionButton, "", "version", "click ctl::kVersionClose\ncancel"},
};

constexpr const char* kInitializePage = "--add-page Prc_DocInitializeProc=tpl::kInitialize";

std::string Script(const Opening* rows, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    const Opening& o = rows[i];
    if (*o.reach) s += std::string(o.reach) + "\n";
    s += std::string("picture from-") + o.name + "\n";
    s += o.button ? "click " + std::to_string(o.button) + "\n" : std::string(o.keys) + "\n";
    s += std::string("picture ") + o.name + "\n";
    if (*o.leave) s += std::string(o.leave) + "\n";
  }
  return s;
}

// The walks, each run once for the test program, on one system root.
class SampleModelTexts : public ::testing::Test {
 protected:
  struct Walk {
    std::string name, options;
    const Opening* rows;
    size_t count;
  };

  static const std::vector<ShownWindow>& Windows() {
    static std::unique_ptr<vlmtest::TempDir> dir;
    static std::vector<ShownWindow> windows;
    if (dir) return windows;
    dir = std::make_unique<vlmtest::TempDir>();
    vlmtest::TempSysRoot root;
    const Walk walks[] = {
        {"printer", "--sheet printer", kPrinterSheet, std::size(kPrinterSheet)},
        {"preferences", kInitializePage, kPreferences, std::size(kPreferences)},
        {"read-only", std::string("--no-permission ") + kInitializePage, kReadOnly, std::size(kReadOnly)},
    };
    for (const Walk& w : walks) {
      const std::string shots = dir->file(w.name), script = dir->file(w.name + ".txt");
      std::ofstream(script) << Script(w.rows, w.count);
      const std::string command = std::string(VLMPROPS_PATH) + " " + w.options + " --sysroot " + root.path() +
                                  " --driver " + VLM_TEST_DRIVER_DIR + " --script " + script + " --shots " + shots +
                                  " 2>&1";
      std::string out;
      mkdir(shots.c_str(), 0700);
      if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << w.name << ":\n" << out;
      }
      std::string error;
      std::vector<ShownWindow> read = vlmtest::ReadShownWindows(shots, &error);
      EXPECT_TRUE(error.empty()) << error;
      EXPECT_GT(read.size(), w.count) << w.name << ": a picture of each page and dialog";
      windows.insert(windows.end(), read.begin(), read.end());
    }
    return windows;
  }

  // The window pictured as NAME by a walk.
  static const ShownWindow* Find(const std::string& walk, const std::string& name) {
    const std::string tail = "/" + walk + "/" + name + ".controls";
    for (const ShownWindow& w : Windows())
      if (w.file.size() > tail.size() && w.file.compare(w.file.size() - tail.size(), tail.size(), tail) == 0)
        return &w;
    return nullptr;
  }
};

// The walk and picture of a window, and a control of it.
std::string Where(const ShownWindow& w, const ShownControl& c) {
  const size_t walk = w.file.rfind('/', w.file.rfind('/') - 1);
  return w.file.substr(walk + 1) + " control " + std::to_string(c.id) + " \"" + U8(c.text) + "\"";
}

bool TextStatic(const ShownControl& c) {
  const DWORD kind = c.style & SS_TYPEMASK;
  return lstrcmpiW(c.className.c_str(), u"Static") == 0 && (kind <= SS_RIGHT || kind == SS_LEFTNOWORDWRAP);
}

bool Is(const ShownControl& c, const char16_t* className) { return lstrcmpiW(c.className.c_str(), className) == 0; }

// A control that holds a value the user sets, which a label names.
bool IsField(const ShownControl& c) {
  for (const char16_t* kind : {u"Edit", u"ComboBox", u"ListBox", u"msctls_trackbar32", u"SysListView32"})
    if (Is(c, kind)) return true;
  return false;
}

// Alt+letter reaches one control of the window on show: the page's, the
// sheet's buttons and a dialog's, with the model's texts in place.
TEST_F(SampleModelTexts, EachMnemonicReachesOneShownControl) {
  for (const ShownWindow& w : Windows()) {
    std::map<char16_t, std::vector<const ShownControl*>> owners;
    for (const ShownControl& c : w.controls)
      if (c.shown && vlmtest::ShowsMnemonic(c.className, c.style))
        if (char16_t letter = vlmtest::MnemonicOf(c.text)) owners[letter].push_back(&c);
    for (const auto& [letter, controls] : owners) {
      std::string texts;
      for (const ShownControl* c : controls) texts += " \"" + U8(c->text) + "\"";
      EXPECT_EQ(controls.size(), 1u) << w.file << ": Alt+" << char(letter < 0x80 ? letter : '?') << " in" << texts;
    }
  }
}

// A key shown is a key that works: a letter in brackets ("Comment(C)") is
// marked with '&', and a label's mnemonic lands on the field after it, which
// Alt+letter reaches only as a tab stop (else the focus goes on to the next
// one, a control the label does not name).
TEST_F(SampleModelTexts, ShownKeysReachTheirControls) {
  size_t labels = 0;
  for (const ShownWindow& w : Windows()) {
    const auto& cs = w.controls;
    for (size_t i = 0; i < cs.size(); ++i) {
      const ShownControl& c = cs[i];
      if (!c.shown) continue;
      // Such a key stands right after its word; "(C) 2024" is no key.
      for (size_t at = c.text.find(u'('); at != std::u16string::npos; at = c.text.find(u'(', at + 1))
        EXPECT_FALSE(at > 0 && c.text[at - 1] != u' ' && at + 2 < c.text.size() && c.text[at + 1] >= u'A' &&
                     c.text[at + 1] <= u'Z' && c.text[at + 2] == u')')
            << Where(w, c) << ": a key in brackets that no Alt key reaches";
      if (!TextStatic(c) || !vlmtest::ShowsMnemonic(c.className, c.style) || !vlmtest::MnemonicOf(c.text)) continue;
      if (i + 1 >= cs.size() || !cs[i + 1].shown || !IsField(cs[i + 1])) continue;
      ++labels;
      EXPECT_TRUE(cs[i + 1].style & WS_TABSTOP) << Where(w, c) << " names " << Where(w, cs[i + 1])
                                                << ", which Alt+letter cannot reach";
    }
  }
  EXPECT_GT(labels, 10u) << "labels with a mnemonic before their fields";
}

// A list names its choices: no item is a key, a number run into a word
// ("6up", "16up", "3x3"), and the posters of Pages per Sheet say they are
// posters.
TEST_F(SampleModelTexts, ListsNameTheirChoices) {
  auto key = [](const std::u16string& t) {
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    auto letter = [](char16_t c) { return c >= u'a' && c <= u'z'; };
    size_t i = 0;
    while (i < t.size() && digit(t[i])) ++i;
    if (i == 0 || i == t.size() || !letter(t[i])) return false;
    return std::all_of(t.begin() + i, t.end(), [&](char16_t c) { return digit(c) || letter(c); });
  };
  size_t items = 0;
  for (const ShownWindow& w : Windows())
    for (const ShownControl& c : w.controls) {
      if (!c.shown) continue;
      for (const auto& item : c.items)
        if (item.kind == "item") {
          ++items;
          EXPECT_FALSE(key(item.text)) << Where(w, c) << ": the item \"" << U8(item.text) << "\"";
        }
    }
  EXPECT_GT(items, 100u);
  const ShownWindow* layout = Find("preferences", "from-nup-style");
  ASSERT_NE(layout, nullptr);
  const auto nup = std::find_if(layout->controls.begin(), layout->controls.end(),
                                [](const ShownControl& c) { return c.id == ctl::kNupList; });
  ASSERT_NE(nup, layout->controls.end());
  std::vector<std::u16string> posters;
  for (const auto& item : nup->items)
    if (item.text.find(u"Poster") != std::u16string::npos) posters.push_back(item.text);
  EXPECT_EQ(posters.size(), 3u) << "2 x 2, 3 x 3 and 4 x 4 are posters";
  EXPECT_EQ(std::set<std::u16string>(posters.begin(), posters.end()).size(), posters.size());
}

// A control's label greys with it: the text beside a field (its name before
// it, its unit or range after it, in the window's order) and the up-down of
// an edit show the state of the field they belong to.
TEST_F(SampleModelTexts, LabelsGreyWithTheirControls) {
  // Beside it: on its row within 40 pixels, or just above or below it.
  auto beside = [](const RECT& a, const RECT& b) {
    if (std::min(a.bottom, b.bottom) > std::max(a.top, b.top)) return std::max(b.left - a.right, a.left - b.right) <= 40;
    return std::min(a.right, b.right) > std::max(a.left, b.left) && std::max(b.top - a.bottom, a.top - b.bottom) <= 12;
  };
  size_t pairs = 0;
  for (const ShownWindow& w : Windows()) {
    const auto& cs = w.controls;
    for (size_t i = 0; i < cs.size(); ++i) {
      const ShownControl& c = cs[i];
      if (!c.shown) continue;
      if (Is(c, u"msctls_updown32") && i > 0 && Is(cs[i - 1], u"Edit") && cs[i - 1].shown) {
        ++pairs;
        EXPECT_EQ(c.enabled, cs[i - 1].enabled) << Where(w, c) << ": the up-down of " << Where(w, cs[i - 1]);
        continue;
      }
      if (!TextStatic(c) || c.text.find_first_not_of(u' ') == std::u16string::npos) continue;
      // A label stands before its field; a unit or range after the field (or its up-down).
      const ShownControl* owner = nullptr;
      for (size_t j : {i + 1, i - 1})
        if (j < cs.size() && cs[j].shown && (IsField(cs[j]) || Is(cs[j], u"msctls_updown32")) &&
            beside(c.rect, cs[j].rect) && !owner)
          owner = &cs[j];
      if (!owner) continue;
      ++pairs;
      EXPECT_EQ(c.enabled, owner->enabled) << Where(w, c) << " belongs to " << Where(w, *owner);
    }
  }
  EXPECT_GT(pairs, 100u) << "the labels found beside their fields";
}

// Every text shown: each window's caption, the controls' texts, their list
// items, tab and column titles.
std::vector<std::u16string> Texts(const ShownWindow& w) {
  std::vector<std::u16string> texts{w.caption};
  for (const ShownControl& c : w.controls) {
    if (!c.shown) continue;
    texts.push_back(c.text);
    for (const auto& item : c.items) texts.push_back(item.text);
    for (const auto& row : c.rows) texts.insert(texts.end(), row.cells.begin(), row.cells.end());
  }
  return texts;
}

// The words of a text, in lower case.
std::vector<std::u16string> Words(const std::u16string& text) {
  std::vector<std::u16string> words{u""};
  for (char16_t c : text) {
    if (c < 0x80 && std::isalpha(int(c))) words.back() += char16_t(std::tolower(int(c)));
    else if (c >= 0x80) words.back() += c;
    else if (!words.back().empty()) words.emplace_back();
  }
  return words;
}

// A label as a name: without its mnemonic mark and colon.
std::u16string Name(std::u16string text) {
  text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
  while (!text.empty() && (text.back() == u':' || text.back() == u' ')) text.pop_back();
  return text;
}

// One spelling, the one the sample's texts mostly use; dots that say a button
// opens a dialog, written one way; one name for the paper's punching.
TEST_F(SampleModelTexts, TextsReadOneWay) {
  // American spellings of words the texts spell the British way; "Japan
  // Color" is a standard's name.
  const std::set<std::u16string> american = {u"color", u"colors",    u"colored",  u"center",   u"centered",
                                             u"gray",  u"grayscale", u"favorite", u"favorites"};
  for (const ShownWindow& w : Windows())
    for (std::u16string text : Texts(w)) {
      for (size_t at; (at = text.find(u"Japan Color")) != std::u16string::npos;) text.erase(at, 11);
      for (const std::u16string& word : Words(text))
        EXPECT_FALSE(american.count(word)) << w.file << ": \"" << U8(text) << "\"";
      // Two dots are three, and never after a blank at the end.
      for (size_t at = text.find(u".."); at != std::u16string::npos; at = text.find(u"..", at + 3))
        EXPECT_TRUE(at + 2 < text.size() && text[at + 2] == u'.') << w.file << ": \"" << U8(text) << "\"";
      EXPECT_FALSE(text.size() > 3 && text.compare(text.size() - 4, 4, u" ...") == 0)
          << w.file << ": \"" << U8(text) << "\"";
      // The favourites go by that name in every window, never by the driver's own.
      EXPECT_EQ(text.find(u"Easy Set"), std::u16string::npos) << w.file << ": \"" << U8(text) << "\"";
    }
  // A button that opens a dialog says so with three dots after its words.
  const struct {
    const char* walk;
    const Opening* rows;
    size_t count;
  } walks[] = {{"printer", kPrinterSheet, std::size(kPrinterSheet)},
               {"preferences", kPreferences, std::size(kPreferences)}};
  for (const auto& walk : walks)
    for (size_t i = 0; i < walk.count; ++i) {
      const Opening& o = walk.rows[i];
      if (!o.button) continue;
      const ShownWindow* from = Find(walk.walk, std::string("from-") + o.name);
      ASSERT_NE(from, nullptr) << o.name;
      const auto button = std::find_if(from->controls.begin(), from->controls.end(),
                                       [&](const ShownControl& c) { return c.shown && c.id == o.button; });
      ASSERT_NE(button, from->controls.end()) << from->file << ": no button " << o.button;
      const std::u16string t = Name(button->text);
      EXPECT_TRUE(t.size() > 3 && t.compare(t.size() - 3, 3, u"...") == 0 && t[t.size() - 4] != u' ' &&
                  t[t.size() - 4] != u'.')
          << Where(*from, *button) << " opens " << o.name;
    }
  // The paper's punching has one name: the label of its list in the paper
  // dialogs, the title of its column beside theirs, and its row in a
  // favourite's summary.
  std::set<std::u16string> punching;
  for (const char* name : {"paper-setting", "auto-tray"}) {
    const ShownWindow* w = Find("preferences", name);
    ASSERT_NE(w, nullptr) << name;
    for (const ShownControl& c : w->controls) {
      if (c.shown && c.id == ctl::kMediaHoleLabel) punching.insert(Name(c.text));
      if (!c.shown || !Is(c, u"SysListView32")) continue;
      std::vector<std::u16string> columns;
      for (const auto& item : c.items)
        if (item.kind == "column") columns.push_back(item.text);
      ASSERT_FALSE(columns.empty()) << Where(*w, c);
      punching.insert(Name(columns.back()));
    }
  }
  const ShownWindow* summary = Find("preferences", "favourites-summary");
  ASSERT_NE(summary, nullptr);
  for (const ShownControl& c : summary->controls) {
    if (!c.shown || c.id != ctl::kFavEditSummaryList) continue;
    ASSERT_FALSE(c.rows.empty());
    for (const auto& row : c.rows) {
      ASSERT_GT(row.cells.size(), 1u);
      if (row.cells[1] == u"Not punched") punching.insert(Name(row.cells[0]));
    }
  }
  EXPECT_EQ(punching.size(), 1u) << [&] {
    std::string names;
    for (const auto& n : punching) names += " \"" + U8(n) + "\"";
    return "the paper's punching is called" + names;
  }();
}

// No text a user is shown is a key of the description data ("CSE_Type",
// "CSE_TextSize_Normal"): every caption, label, item and tab title is a name.
TEST_F(SampleModelTexts, NoTextIsADescriptionKey) {
  auto key = [](const std::u16string& t) {
    auto word = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); };
    bool underscore = false;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == u'_' && i > 0 && i + 1 < t.size() && word(t[i - 1]) && word(t[i + 1])) underscore = true;
      else if (!word(t[i]) && t[i] != u'_') return false;
    }
    return underscore;
  };
  size_t texts = 0;
  for (const ShownWindow& w : Windows()) {
    for (const ShownControl& c : w.controls) {
      if (!c.shown) continue;
      ++texts;
      EXPECT_FALSE(key(c.text)) << Where(w, c);
      for (const auto& item : c.items) EXPECT_FALSE(key(item.text)) << Where(w, c) << ": the " << item.kind << " \"" << U8(item.text) << "\"";
    }
    EXPECT_FALSE(key(w.caption)) << w.file;
  }
  EXPECT_GT(texts, 500u);
}

// The dialogs' font as the window system makes it for their templates (9
// points "MS Shell Dlg" at 96 dpi).
struct DialogFont {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(-MulDiv(9, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"MS Shell Dlg");
  HGDIOBJ old = SelectObject(dc, font);
  ~DialogFont() {
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
  }
  // The height `text` takes in a `width` wide box with the format `fmt`.
  LONG Height(const std::u16string& text, LONG width, UINT fmt) {
    RECT r{0, 0, width, 0};
    DrawTextW(dc, text.c_str(), int(text.size()), &r, fmt | DT_CALCRECT);
    return r.bottom - r.top;
  }
  LONG Width(std::u16string text) {
    text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    return size.cx;
  }
};

// Every label, check box and button shows its whole text in its place: a
// label that wraps has the lines for it, a check box's text fits beside its
// box, a button's inside it.
TEST_F(SampleModelTexts, TextsAreWhole) {
  DialogFont f;
  size_t measured = 0;
  for (const ShownWindow& w : Windows())
    for (const ShownControl& c : w.controls) {
      if (!c.shown || c.text.find_first_not_of(u' ') == std::u16string::npos) continue;
      const LONG width = c.rect.right - c.rect.left, height = c.rect.bottom - c.rect.top;
      if (TextStatic(c)) {
        const DWORD kind = c.style & SS_TYPEMASK;
        UINT fmt = DT_EXPANDTABS | (c.style & SS_NOPREFIX ? DT_NOPREFIX : 0);
        if (kind != SS_LEFTNOWORDWRAP) fmt |= DT_WORDBREAK;
        ++measured;
        if (kind == SS_LEFTNOWORDWRAP || (c.style & SS_ENDELLIPSIS)) continue;
        EXPECT_LE(f.Height(c.text, width, fmt), height) << Where(w, c) << ": the text needs more lines than it has";
        continue;
      }
      if (!Is(c, u"Button")) continue;
      const DWORD type = c.style & BS_TYPEMASK;
      const bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                       type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
      const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
      if ((!box && !push) || (c.style & BS_MULTILINE)) continue;
      ++measured;
      EXPECT_LE(f.Width(c.text) + (box ? 13 + 4 : 2), width) << Where(w, c) << ": the text is wider than its control";
    }
  EXPECT_GT(measured, 300u);
}

// A window's picture beside its controls (NAME.png beside NAME.controls).
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  explicit Picture(const std::string& controls) {
    const std::string path = controls.substr(0, controls.size() - std::strlen(".controls")) + ".png";
    uint32_t w = 0, h = 0;
    if (!vlmtest::ReadRgbPng(path, &w, &h, &rgb)) return;
    width = int(w);
    height = int(h);
  }
  COLORREF At(LONG x, LONG y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return RGB(p[0], p[1], p[2]);
  }
};

// A closed drop-down list shows its choice across the middle of its field:
// one of the normal height, or, where its rows carry a picture, a taller one
// with its picture beside the text, never a tall box with its text at the
// top. Read from the pictures: what the field shows besides its colour
// reaches above and below its middle row.
TEST_F(SampleModelTexts, DropDownListsShowTheirChoiceCentred) {
  size_t tall = 0;
  for (const ShownWindow& w : Windows()) {
    std::unique_ptr<Picture> picture;
    for (const ShownControl& c : w.controls) {
      if (!c.shown || !Is(c, u"ComboBox") || c.rect.bottom - c.rect.top <= 24) continue;
      if (!picture) picture = std::make_unique<Picture>(w.file);
      ASSERT_GT(picture->width, 0) << w.file << ": no picture";
      ++tall;
      // The field inside its border, left of the arrow button.
      const LONG left = c.rect.left + 3, right = c.rect.right - 20, top = c.rect.top + 3, bottom = c.rect.bottom - 3;
      const COLORREF field = picture->At(right - 1, bottom - 1);
      LONG first = -1, last = -1;
      for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x)
          if (picture->At(x, y) != field) {
            if (first < 0) first = y;
            last = y;
            break;
          }
      if (first < 0) continue;  // an empty choice
      const LONG middle = (top + bottom) / 2;
      EXPECT_TRUE(first < middle && last > middle) << Where(w, c) << ": its choice stands at rows "
                                                   << first - c.rect.top << "-" << last - c.rect.top << " of "
                                                   << c.rect.bottom - c.rect.top;
    }
  }
  EXPECT_GT(tall, 5u);
}

}  // namespace

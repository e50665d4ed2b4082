// Every message box the pages and popups raise, composed from the sample
// model's texts as the user reads it: no empty box, line or piece of a line,
// no format mark left over, no escape shown, and a caption that is not the
// title of some other dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "testsupport/dialog_template_reader.h"
#include "testsupport/shown_text.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "model/trays.h"
#include "state/state.h"
#include "uikit/msgbox/msgbox.h"

namespace {

using loctest::U8;

// One box: its pool slots as the code passes them, the texts filled into its
// conversions, and the display table of the dialog that raises it (null for
// a page, whose boxes may carry no dialog's caption).
struct Box {
  const char* where;
  // These go to the pool box calls in this order, so swapping two fields would show the wrong
  // texts under the right row name.
  LONG title, text, extra;
  // A null `arg1` picks the call that fills in numbers. With `arg1` set the text call is used, and
  // `arg2` may still be null, as in the watermark rows.
  const char16_t* arg1;
  const char16_t* arg2;
  // Compared by content with the names that DialogTitles() returns: "Dlg_EditEasySet" matches a
  // display table, while "Custom Paper" matches a template caption, because templates are listed
  // under their own caption.
  const char* ownDialog;
};

// The number boxes are filled with 1 and 2; text boxes with the args. A
// dialog's own caption may title its boxes: `ownDialog` names its display
// table or its template caption.
const Box kBoxes[] = {
    {"favourite strip: damaged favourite", 1, 13, 0, nullptr, nullptr, nullptr},
    {"overlay: no host form", 7, 295, 0, nullptr, nullptr, nullptr},
    {"first page: authentication not set", 7, 281, 0, nullptr, nullptr, nullptr},
    {"form manager: delete", 5, 6, 310, u"letter.VFO", u"Letter", "Dlg_ManageOzuReru"},
    {"overlay information: delete", 5, 6, 310, u"letter.VFO", u"Letter", nullptr},
    {"overlay information: no download tool", 8, 410, 0, nullptr, nullptr, nullptr},
    {"middle server: none found", 7, 439, 0, nullptr, nullptr, nullptr},
    {"acquisition: password outside code page", 1, 33, 0, nullptr, nullptr, "Dlg_AcquisitionSetting"},
    {"acquisition: no device", 1, 3, 150, nullptr, nullptr, "Dlg_AcquisitionSetting"},
    {"share number: range", 1, 2, 544, nullptr, nullptr, nullptr},
    {"copy protect: no item", 7, 260, 0, nullptr, nullptr, nullptr},
    {"copy protect: no text", 1, 32, 0, nullptr, nullptr, nullptr},
    {"copy protect: density", 1, 2, 94, nullptr, nullptr, nullptr},
    {"copy protect: contrast", 1, 2, 95, nullptr, nullptr, nullptr},
    {"job settings: no job name", 1, 3, 156, nullptr, nullptr, nullptr},
    {"e-mail: no address", 1, 3, 110, nullptr, nullptr, nullptr},
    {"e-mail: bad address", 1, 221, 0, nullptr, nullptr, nullptr},
    {"date/time: start page", 1, 2, 97, nullptr, nullptr, nullptr},
    {"date/time: first number", 1, 2, 98, nullptr, nullptr, nullptr},
    {"date/time: numbering", 1, 2, 99, nullptr, nullptr, nullptr},
    {"copy security: outside code page", 1, 33, 0, nullptr, nullptr, nullptr},
    {"colour: no download tool", 8, 410, 0, nullptr, nullptr, nullptr},
    {"colour adjust: density", 1, 2, 79, nullptr, nullptr, nullptr},
    {"colour adjust: brightness", 1, 2, 80, nullptr, nullptr, nullptr},
    {"colour adjust: contrast", 1, 2, 81, nullptr, nullptr, nullptr},
    {"profile manager: remove", 326, 327, 325, u"a.icc", u"Office", "Colour Profile Management"},
    {"watermark: list choice", 1, 0, 0, nullptr, nullptr, nullptr},
    {"watermark: no text", 1, 3, 141, nullptr, nullptr, nullptr},
    {"watermark: no name", 1, 3, 140, nullptr, nullptr, nullptr},
    {"watermark: size", 1, 2, 70, nullptr, nullptr, nullptr},
    {"watermark: angle", 1, 2, 71, nullptr, nullptr, nullptr},
    {"watermark: position", 1, 2, 72, nullptr, nullptr, nullptr},
    {"watermark: name taken", 1, 4, 180, u"Draft", nullptr, nullptr},
    {"watermark: delete", 5, 6, 320, u"Draft", nullptr, nullptr},
    {"watermark: size at the host's resolution", 7, 251, 0, nullptr, nullptr, nullptr},
    {"stamp page: the chosen watermark is damaged", 7, 252, 0, nullptr, nullptr, nullptr},
    {"device overlay: density", 1, 2, 96, nullptr, nullptr, nullptr},
    {"device overlay: no side", 7, 296, 0, nullptr, nullptr, nullptr},
    {"spine width", 1, 2, 57, nullptr, nullptr, nullptr},
    {"tab width", 1, 2, 55, nullptr, nullptr, nullptr},
    {"numbering: start", 1, 2, 96, nullptr, nullptr, nullptr},
    {"shared folder: not a network path", 1, 297, 0, nullptr, nullptr, nullptr},
    {"shared folder: not readable", 1, 271, 0, nullptr, nullptr, nullptr},
    {"shared folder: not writable", 1, 298, 0, nullptr, nullptr, nullptr},
    {"page number start: chapter", 1, 2, 96, nullptr, nullptr, nullptr},
    {"page number start: number", 1, 2, 98, nullptr, nullptr, nullptr},
    {"edit favourites: name taken", 1, 4, 161, u"Booklet", nullptr, "Dlg_EditEasySet"},
    {"edit favourites: delete", 5, 6, 300, u"Booklet", nullptr, "Dlg_EditEasySet"},
    {"edit favourites: not stored", 1, 12, 0, nullptr, nullptr, "Dlg_EditEasySet"},
    {"save favourite: no name", 1, 3, 100, nullptr, nullptr, nullptr},
    {"save favourite: name taken", 1, 4, 160, u"Booklet", nullptr, nullptr},
    {"custom paper: no name", 1, 241, 0, nullptr, nullptr, nullptr},
    {"custom paper: name taken", 1, 240, 0, u"A4", nullptr, nullptr},
    {"custom paper: delete", 244, 245, 0, u"Poster", nullptr, "Custom Paper"},
    {"custom paper: not stored", 1, 248, 0, nullptr, nullptr, nullptr},
    {"custom paper: shorter than wide", 1, 220, 0, nullptr, nullptr, nullptr},
    {"custom paper: length in mm", 1, 2, 14, u"90.0", u"297.0", nullptr},
    {"custom paper: width in inches", 1, 2, 17, u"3.54", u"11.69", nullptr},
    {"device: login failed", 8, 441, 0, nullptr, nullptr, nullptr},
    {"device: password mismatch", 8, 447, 0, nullptr, nullptr, nullptr},
    {"device: communication failed", 7, 154, 0, nullptr, nullptr, nullptr},
    {"device: another machine", 8, 438, 0, nullptr, nullptr, nullptr},
    {"device: not usable", 7, 152, 0, nullptr, nullptr, nullptr},
    {"device: no answer", 7, 153, 0, nullptr, nullptr, nullptr},
    {"quality: colour mode", 7, 446, 0, nullptr, nullptr, nullptr},
    {"basics: zoom", 1, 2, 10, nullptr, nullptr, nullptr},
    {"basics: copies", 1, 2, 11, nullptr, nullptr, nullptr},
    {"finishing: sheets per set", 1, 2, 50, nullptr, nullptr, nullptr},
    {"layout: no chapter pages", 1, 3, 120, nullptr, nullptr, nullptr},
    {"layout: chapter pages twice", 1, 230, 0, u"2, 4", nullptr, nullptr},
    {"layout: chapter page too high", 1, 231, 0, nullptr, nullptr, nullptr},
    {"layout: chapter syntax", 1, 232, 0, nullptr, nullptr, nullptr},
    {"layout: too many chapters", 1, 234, 0, nullptr, nullptr, nullptr},
    {"configure: NT 4.0 options", 254, 255, 0, nullptr, nullptr, "Configure"},
    {"configure: refresh", 8, 155, 0, nullptr, nullptr, nullptr},
};

// The change questions of the pages: title and texts of the change pool.
struct ChangeBox {
  const char* where;
  // Slots of the change pool, which is separate from the pool behind kBoxes: slot 1 here is not
  // the caption that most rows above use.
  LONG title, text, extra;
};
// Both questions share caption 0 and text 1 and differ in the extra slot. Slots 72 and 132 are
// also among those EngineTextsAreThere requires to be filled.
const ChangeBox kChangeBoxes[] = {
    {"basics: manual zoom turns booklet off", 0, 1, 72},
    {"basics: uncollated transparencies", 0, 1, 132},
};

// Copies one pool string out. The address points into the locked block, so the copy has to be made
// before the unlock. A pool that can't be locked gives an empty string, which the emptiness checks
// below report as a missing text.
std::u16string Slot(MessagePool pool, DWORD slot) {
  std::u16string text;
  if (auto* base = static_cast<const WCHAR*>(GlobalLock(GetMessagePool(pool)))) {
    text = GetPoolStringAddress(base, slot);
    GlobalUnlock(GetMessagePool(pool));
  }
  return text;
}

// Gives each test freshly allocated message pools filled from the sample model's data file. The
// pool handles travel in `state_`, which the loader also receives, and TearDown releases what the
// load left there.
class SampleBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int p = 0; p < kPoolCount; ++p) {
      // A fatal failure in SetUp skips the test body, but TearDown still runs, so the cleanup has
      // to cope with a half-finished setup.
      ASSERT_TRUE(AllocMessagePool(MessagePool(p)));
      // The loader below gets the pools through `state_`, so the handles must be in place before
      // it is called.
      state_.pools[p] = GetMessagePool(MessagePool(p));
    }
    const std::u16string path = vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
    DataFile* file = DataFile_OpenW(reinterpret_cast<LPCWSTR>(path.c_str()));
    ASSERT_NE(file, nullptr);
    LoadDispStringTablesFromFile(file, nullptr, &state_);
    DataFile_Close(file);
    // Drops recorded boxes, so that index 0 later means the first box a test raises itself.
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    for (int p = 0; p < kPoolCount; ++p) FreeMessagePool(MessagePool(p));
    // These pointers are still null when SetUp stopped before the load, hence the checks.
    if (state_.model) DestroyDeviceDescription(state_.model);
    if (state_.installedOptions) FreeDeviceOptionTable(state_.installedOptions);
    if (state_.mediaTypeLists) FreeMediaTypeLists(state_.mediaTypeLists);
    // The localized tables are shared by the process rather than held in `state_`, so they are put
    // back separately for the next test.
    ResetLocalizedTables();
  }
  // The titles of the sample's dialogs, by display table.
  static std::vector<std::pair<std::string, std::u16string>> DialogTitles() {
    std::vector<std::pair<std::string, std::u16string>> titles;
    // The table array ends at an entry with a null name.
    for (const LocalizedTable* t = LocalizedTables(); t->name; ++t) {
      // rfind with position 0 can match at the start alone, which makes this a prefix test:
      // "Dlg_EditEasySet" passes, and a name with "Dlg_" further in does not.
      if (t->kind != TableKind::DispStrings || std::string(t->name).rfind("Dlg_", 0) != 0) continue;
      const auto* row = reinterpret_cast<const DispStringItem*>(t->rows);
      // The title is taken from the table's first row, and just when that row has a control id and
      // a text. An empty title would say nothing about a caption.
      if (row && row->controlIds[0] && row->text[0]) titles.emplace_back(t->name, row->text);
    }
    // And the templates' own captions, named by themselves.
    HMODULE dialogs = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. The loop and
    // the FreeLibrary below therefore test the handle themselves.
    EXPECT_NE(dialogs, nullptr);
    // Dialog ids are probed one by one from 100 to 3999. An id without a dialog gives a null
    // resource and is passed over, so a dialog numbered outside this range would go unseen.
    for (WORD id = 100; dialogs && id < 4000; ++id) {
      HRSRC r = FindResourceW(dialogs, MAKEINTRESOURCEW(id), RT_DIALOG);
      auto data = r ? static_cast<const BYTE*>(LockResource(LoadResource(dialogs, r))) : nullptr;
      // Declared inside the loop, so a template that can't be read leaves no caption of the one
      // before it.
      vlmtest::DialogTemplate t;
      std::string error;
      if (data && vlmtest::ReadDialogTemplate(data, SizeofResource(dialogs, r), &t, &error) && !t.caption.empty())
        titles.emplace_back(U8(t.caption.c_str()), t.caption);
    }
    // The pairs hold their own copies of the captions, so the library can be unloaded before they
    // are returned.
    if (dialogs) FreeLibrary(dialogs);
    return titles;
  }
  // Applies the reading rules to one composed box. The checks are non-fatal, so a bad box reports
  // each rule it breaks and the caller goes on to the next row.
  static void ExpectReadable(const std::string& where, const std::u16string& caption, const std::u16string& text,
                             const char* ownDialog) {
    EXPECT_FALSE(caption.empty()) << where;
    EXPECT_FALSE(text.empty()) << where;
    std::u16string lines = text;
    // Both break characters are made equal so that one search finds empty lines. A "\r\n" pair
    // turns into "\n\n" and counts as an empty line too, so the texts have to use single-character
    // breaks.
    for (char16_t& c : lines)
      if (c == u'\r') c = u'\n';
    EXPECT_EQ(lines.find(u"\n\n"), std::u16string::npos) << where << ": an empty line in: " << U8(text.c_str());
    EXPECT_EQ(lines.find(u"\n \n"), std::u16string::npos) << where << ": an empty line in: " << U8(text.c_str());
    // Catches a line whose last filled-in piece came out blank: "Name: " followed by a break
    // fails, while "Name: A" followed by a break passes.
    EXPECT_EQ(lines.find(u" \n"), std::u16string::npos) << where << ": a line ends in an empty piece: " << U8(text.c_str());
    EXPECT_NE(lines.front(), u'\n') << where;
    EXPECT_NE(lines.back(), u'\n') << where << ": " << U8(text.c_str());
    for (const std::u16string& shown : {caption, text}) {
      // Rejects every percent sign, not just conversions such as "%d". A text that shows a real
      // percentage would fail here as well.
      EXPECT_EQ(shown.find(u'%'), std::u16string::npos) << where << ": a format mark in: " << U8(shown.c_str());
      // Looks for the two characters backslash and n, which the user would see if the escape had
      // not been turned into a line break.
      EXPECT_EQ(shown.find(u"\\n"), std::u16string::npos) << where << ": an escape in: " << U8(shown.c_str());
    }
    // The titles are gathered anew on each call, from the tables and from the dialog library.
    for (const auto& [table, title] : DialogTitles())
      if (!ownDialog || table != ownDialog) {
        // The exemption goes by the entry's name, not by its title. If a second entry under
        // another name carries the same title, the box still fails.
        EXPECT_NE(caption, title) << where << ": titled as the dialog of " << table;
      }
  }

  // Zeroed at construction, which is what the null checks in TearDown rely on.
  LocalizeState state_{};
};

TEST_F(SampleBoxes, EveryPoolBoxReadsAsItsOwn) {
  // With an empty title list the caption comparisons would loop over nothing and pass, so the list
  // is checked first.
  ASSERT_FALSE(DialogTitles().empty());
  for (const Box& b : kBoxes) {
    // Each row starts from an empty record, so index 0 below is this row's box and not an earlier
    // one.
    VlmResetMessageBoxes();
    // "watermark: delete" goes this way with "Draft" and a null second text, while "basics: zoom"
    // takes the other branch with 1 and 2.
    if (b.arg1) PoolMessageBoxText(nullptr, b.title, b.text, b.extra, MB_OK, b.arg1, b.arg2);
    else PoolMessageBox(nullptr, b.title, b.text, b.extra, MB_OK, 1, 2);
    VLM_MESSAGEBOX_RECORD r{};
    // Fatal, since without a recorded box there is no caption or text to judge. The row's name
    // tells which one raised nothing.
    ASSERT_TRUE(VlmGetMessageBox(0, &r)) << b.where;
    ExpectReadable(b.where, r.caption, r.text, b.ownDialog);
  }
  for (const ChangeBox& b : kChangeBoxes) {
    VlmResetMessageBoxes();
    ChgPoolMessageBox(nullptr, b.title, b.text, b.extra, MB_YESNO);
    VLM_MESSAGEBOX_RECORD r{};
    ASSERT_TRUE(VlmGetMessageBox(0, &r)) << b.where;
    // The change questions come from pages, so no dialog's title is exempt for them.
    ExpectReadable(b.where, r.caption, r.text, nullptr);
  }
}

// The middle server's input error puts the field's label on its own line.
TEST_F(SampleBoxes, MiddleServerInputErrorNamesTheField) {
  // No box is raised here: the test puts together the pool text, a break and a sample field label
  // itself, then applies the same reading rules to the result.
  WCHAR text[MESSAGE_POOL_SLOT_UNITS] = {};
  GetPoolString(432, text, MESSAGE_POOL_SLOT_UNITS);
  WCHAR caption[MESSAGE_POOL_SLOT_UNITS] = {};
  GetPoolString(1, caption, MESSAGE_POOL_SLOT_UNITS);
  ExpectReadable("middle server: input error", caption, std::u16string(text) + u"\n[PIN *]", nullptr);
  EXPECT_EQ(std::u16string(text).find(u"answer"), std::u16string::npos) << "not a device's answer";
}

// The constraint engine's refusals and announcements: the captions, the
// headings and every reason the engine or the sample's rules name.
TEST_F(SampleBoxes, EngineTextsAreThere) {
  // The slots are listed singly because the numbering has gaps. The failure message gives pool and
  // slot, and one empty slot doesn't hide the next.
  for (DWORD n : {0u, 1u, 2u, 70u, 71u, 72u, 110u, 111u, 112u, 113u, 114u, 141u, 142u, 144u, 145u, 146u, 147u, 148u,
                  149u, 200u, 201u, 202u, 203u, 204u, 205u, 206u, 207u})
    EXPECT_FALSE(Slot(MessagePool::CstMessageStr, n).empty()) << "CstMessageStr " << n;
  for (DWORD n = 200; n <= 211; ++n) EXPECT_FALSE(Slot(MessagePool::ChgMessageStr, n).empty()) << "ChgMessageStr " << n;
  for (DWORD n : {0u, 1u, 72u, 73u, 74u, 110u, 118u, 132u, 506u, 507u})
    EXPECT_FALSE(Slot(MessagePool::ChgMessageStr, n).empty()) << "ChgMessageStr " << n;
  // The hint pool has its own numbering, so these slots are unrelated to slots 210 and 211 of the
  // change pool above.
  for (DWORD n : {210u, 211u, 212u, 213u}) EXPECT_FALSE(Slot(MessagePool::HintStr, n).empty()) << "HintStr " << n;
  // The engine's caption is no dialog's title.
  for (const auto& [table, title] : DialogTitles()) {
    // Slot 0 holds the caption in both engine pools, and each is compared with every dialog title.
    EXPECT_NE(Slot(MessagePool::CstMessageStr, 0), title) << table;
    EXPECT_NE(Slot(MessagePool::ChgMessageStr, 0), title) << table;
  }
}

// Every display text and list name of the sample reads as text: no
// resource key, no words run together, no range of its own where a dialog
// fills the model's limits, and no misspelt label.
TEST_F(SampleBoxes, DisplayTextsReadAsText) {
  // Counts the texts that were really examined, for the lower bound at the end of the test.
  size_t checked = 0;
  auto check = [&](const std::string& where, const void* at) {
    // Option rows hold their names at odd offsets: read unit by unit.
    std::u16string shown;
    // Steps two bytes at a time up to a zero unit. The memcpy is needed because a char16_t must
    // not be read through a pointer to an odd address.
    for (const BYTE* p = static_cast<const BYTE*>(at);; p += 2) {
      char16_t unit;
      std::memcpy(&unit, p, 2);
      if (!unit) break;
      shown += unit;
    }
    const WCHAR* text = shown.c_str();
    // An unnamed row is skipped rather than failed, and does not count as checked.
    if (shown.empty()) return;
    ++checked;
    EXPECT_FALSE(vlmtest::LooksLikeResourceKey(shown)) << where << ": " << U8(text);
    // The access number's four digits are the system's own range.
    if (where.find("DepartmentPasswordRange") == std::string::npos) {
      EXPECT_FALSE(vlmtest::HasLiteralRange(shown)) << where << ": " << U8(text);
    }
    // The search is case-sensitive and finds the word inside longer text: "Favorites" fails,
    // "favorite" does not.
    for (const char16_t* typo : {u"Chnge", u"Forbit", u"Favorite", u"Easy Set"})
      EXPECT_EQ(shown.find(typo), std::u16string::npos) << where << ": " << U8(text);
  };
  for (const LocalizedTable* t = LocalizedTables(); t->name; ++t) {
    // The last row of a table is left out: with a rowCount of 10, rows 0 to 8 are read. Writing `i
    // + 1 < rowCount` instead of `i < rowCount - 1` also keeps an empty table from wrapping round
    // to a huge count.
    for (DWORD i = 0; t->rows && i + 1 < t->rowCount; ++i) {
      if (t->kind == TableKind::DispStrings) {
        const auto* item = reinterpret_cast<const DispStringItem*>(t->rows + size_t(i) * t->rowSize);
        check(std::string(t->name) + "/" + item->key, item->text);
      } else if (t->rowSize > sizeof(OptionRecord)) {
        // Reached just for rows larger than a bare OptionRecord; tables of plain records are
        // passed over.
        OptionRecord* row = OptionRowIn(t->rows, t->rowSize, i);
        if (row->keyword[0]) check(std::string(t->name) + "/" + row->keyword, OptionRowName(row));
      }
    }
  }
  // Without this bound a load that filled no tables would let the whole test pass with nothing
  // checked.
  EXPECT_GT(checked, 300u);
  // The check catches what it is for.
  EXPECT_TRUE(vlmtest::LooksLikeResourceKey(u"CSE_CP_Density"));
  // The two samples cover both shapes of key: words joined by underscores and words run together
  // in capitals.
  EXPECT_TRUE(vlmtest::LooksLikeResourceKey(u"PaperArrangement"));
}

}  // namespace

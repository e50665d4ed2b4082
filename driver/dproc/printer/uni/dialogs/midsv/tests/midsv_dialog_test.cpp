// The middle server's login dialog: its in-memory template read back item
// by item, the time-zone rows, the value rules, and the dialog run from a
// cached field list as a user fills it at print start.
#include <algorithm>
#include <gtest/gtest.h>
#include <vlmplat/useract.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string.h>
#include <vector>

#include "device/midsv/control_info.h"
#include "dialogs/midsv/midsv_auth.h"
#include "dialogs/midsv/midsv_template.h"
#include "records/interim_ui.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/auth/auth_store.h"
#include "stores/auth/password_setup.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/settings/doc_defaults.h"

namespace {

// ---- a field list -----------------------------------------------------------------------------------

struct FieldList {
  // Value-initialised, so all bytes not set below are zero; the tests rely on this for terminators
  // and unset options. The record lives on the heap and keeps its address when a FieldList is
  // moved.
  std::unique_ptr<MiddleServerSetting> s = std::make_unique<MiddleServerSetting>();
  MiddleServerField& Add(BYTE kind, const char* label, const char* id, BYTE input = 1) {
    MiddleServerField& f = s->fields[s->fieldCount++];
    f.kind = kind;
    // The label keeps its terminating NUL, while an id as long as its array would be stored
    // without one.
    std::strncpy(f.label, label, sizeof f.label - 1);
    std::strncpy(f.fieldId, id, sizeof f.fieldId);
    f.displayAttribute = 1;
    f.inputAttribute = input;
    return f;
  }
  // The cast is allowed because the record itself is not const. The result is null for kinds 7 and
  // 8, so callers using those must test it.
  BYTE* Descriptor(MiddleServerField& f) { return const_cast<BYTE*>(MidSvAuth_Descriptor(f)); }
};

// The field list of the scenario: a user name, a masked password, a yes/no
// choice, a required list and a date with its time zone.
FieldList SampleList() {
  // In this order the ids come out as 1500 for the name, 1501 for the password, 2500 and 2501 for
  // the choice, 3500 for the list and 3000 to 3005 for the date.
  FieldList list;
  std::strcpy(list.s->name, "Campus");
  std::strcpy(list.s->trailer, "screen-7");
  BYTE* d = list.Descriptor(list.Add(1, "User name", "uid", 3));
  d[256] = 1;
  d = list.Descriptor(list.Add(1, "Password", "pwd", 3));
  d[256] = 2;
  d = list.Descriptor(list.Add(3, "Colour", "col"));
  d[0] = 1;
  std::strcpy(reinterpret_cast<char*>(d + 1), "Yes");
  std::strcpy(reinterpret_cast<char*>(d + 33), "No");
  d = list.Descriptor(list.Add(6, "Project", "prj", 3));
  std::strcpy(reinterpret_cast<char*>(d), "none-such");
  // The option count, followed by the options from byte 34 in steps of 168 bytes, each with its id
  // first and its shown text 32 bytes later. The default "none-such" equals neither id.
  d[33] = 2;
  std::strcpy(reinterpret_cast<char*>(d + 34), "P1");
  std::strcpy(reinterpret_cast<char*>(d + 34 + 32), "Alpha");
  std::strcpy(reinterpret_cast<char*>(d + 34 + 168), "P2");
  std::strcpy(reinterpret_cast<char*>(d + 34 + 168 + 32), "Beta");
  d = list.Descriptor(list.Add(4, "Until", "due", 1));
  d[50] = 4;
  d[51] = 1;
  return list;
}

// ---- the template -----------------------------------------------------------------------------------

struct ParsedItem {
  DWORD style;
  int id;
  int atom;  // 0 when the class is named
  std::u16string className, title;
  size_t offset;
};

// Leaves *at just behind the terminating NUL. It does not check for the block's end, so it needs a
// terminated text at that place.
std::u16string ReadText(const std::vector<BYTE>& b, size_t* at) {
  std::u16string text;
  for (;;) {
    char16_t c;
    std::memcpy(&c, b.data() + *at, 2);
    *at += 2;
    if (!c) return text;
    text += c;
  }
}

std::vector<ParsedItem> ParseTemplate(const std::vector<BYTE>& b, DLGTEMPLATE* head, std::u16string* title,
                                      std::u16string* face, WORD* points) {
  // Walks the block the way a dialog manager would, with memcpy because the fields after the fixed
  // header need not be aligned for their types.
  std::memcpy(head, b.data(), sizeof *head);
  size_t at = sizeof *head;
  WORD w;
  std::memcpy(&w, b.data() + at, 2);
  EXPECT_EQ(w, 0);  // no menu
  std::memcpy(&w, b.data() + at + 2, 2);
  EXPECT_EQ(w, 0);  // the dialog class
  at += 4;
  *title = ReadText(b, &at);
  std::memcpy(points, b.data() + at, 2);
  at += 2;
  *face = ReadText(b, &at);
  std::vector<ParsedItem> items;
  for (WORD i = 0; i < head->cdit; ++i) {
    // Items start on DWORD boundaries counted from the block's start, so the offset is rounded up
    // before each one: 58 becomes 60.
    at = (at + 3) & ~size_t(3);
    ParsedItem item{};
    item.offset = at;
    DLGITEMTEMPLATE t;
    std::memcpy(&t, b.data() + at, sizeof t);
    at += sizeof t;
    item.style = t.style;
    item.id = t.id;
    std::memcpy(&w, b.data() + at, 2);
    // 0xFFFF announces an atom in the next word; otherwise the same position starts a class name,
    // which is read again from its first character.
    if (w == 0xFFFF) {
      std::memcpy(&w, b.data() + at + 2, 2);
      item.atom = w;
      at += 4;
    } else {
      item.className = ReadText(b, &at);
    }
    item.title = ReadText(b, &at);
    std::memcpy(&w, b.data() + at, 2);
    EXPECT_EQ(w, 0) << "no creation data";
    at += 2;
    items.push_back(item);
  }
  // The writer pads after the last item as well, so the rounded end must meet the block's size
  // exactly; stray or lost bytes show up here.
  EXPECT_EQ((at + 3) & ~size_t(3), b.size()) << "the template ends after its last item";
  return items;
}

TEST(MidSvTemplate, ItemsClassesStylesAndAlignment) {
  FieldList list;
  BYTE* d = list.Descriptor(list.Add(1, "Name", "a", 3));
  d[256] = 2;  // masked
  d = list.Descriptor(list.Add(3, "Colour", "b"));
  std::strcpy(reinterpret_cast<char*>(d + 1), "Yes");
  std::strcpy(reinterpret_cast<char*>(d + 33), "No");
  d = list.Descriptor(list.Add(1, "Ignored", "c"));
  // 7 is neither plain nor masked, so the node keeps firstId 0. The field still counts as two
  // items in the size bound below, but none appear among the eleven expected.
  d[256] = 7;  // no controls
  const auto nodes = MidSvAuth_BuildFieldList(*list.s, list.s->fieldCount);
  const std::vector<BYTE> bytes = MidSvAuth_BuildTemplate(nodes);
  ASSERT_FALSE(bytes.empty());
  // 13 possible items at 306 bytes and the 94 of the header give a limit of 4072.
  EXPECT_LE(bytes.size(), size_t(6 + 2 + 3 + 2) * 306 + 94);
  DLGTEMPLATE head{};
  std::u16string title, face;
  WORD points = 0;
  const auto items = ParseTemplate(bytes, &head, &title, &face, &points);
  EXPECT_EQ(head.style, DWORD(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_SETFONT | DS_MODALFRAME));
  EXPECT_EQ(title, u"???");
  EXPECT_EQ(points, 9);
  EXPECT_EQ(face, u"MS Shell Dlg");
  const DWORD C = WS_CHILD | WS_VISIBLE, T = WS_TABSTOP;
  const struct {
    int id;
    DWORD style;
    int atom;
    const char16_t* className;
    const char16_t* title;
  } expected[] = {
      {999, C | T | BS_AUTOCHECKBOX, 0, u"Button", u"Public user"},
      {2172, C | BS_GROUPBOX, 0x80, u"", u""},
      {1500, C | T | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 0x81, u"", u""},
      {1000, C, 0x82, u"", u"Name *"},
      {1001, C | BS_GROUPBOX, 0x80, u"", u"Colour"},
      {2500, C | T | BS_AUTORADIOBUTTON, 0, u"Button", u"Yes"},
      {2501, C | T | BS_AUTORADIOBUTTON, 0, u"Button", u"No"},
      {2177, C | T | BS_DEFPUSHBUTTON, 0x80, u"", u"Verify"},
      {1069, C | SS_ETCHEDHORZ, 0x82, u"", u""},
      {1, C | T | BS_DEFPUSHBUTTON, 0x80, u"", u"OK"},
      {2, C | T, 0x80, u"", u"Cancel"},
  };
  // Fatal on purpose: with a different number of items the loop would read past one of the two
  // arrays.
  ASSERT_EQ(items.size(), std::size(expected));
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].id, expected[i].id) << i;
    EXPECT_EQ(items[i].style, expected[i].style) << i;
    EXPECT_EQ(items[i].atom, expected[i].atom) << i;
    EXPECT_EQ(items[i].className, expected[i].className) << i;
    EXPECT_EQ(items[i].title, expected[i].title) << i;
    EXPECT_EQ(items[i].offset % 4, 0u) << i;
  }
}

// Every kind's controls fit the block, even with labels and choice texts at
// their widest and unterminated.
TEST(MidSvTemplate, WidestTextsOfEveryKindFit) {
  FieldList list;
  // Ten fields, exactly the limit, so none is cut off. Kinds 7 and 8 stand last and add no items.
  for (BYTE kind : {1, 2, 3, 4, 5, 6, 9, 10, 7, 8}) {
    MiddleServerField& f = list.Add(kind, "", "x", 3);
    // Fills the array to its last byte, so nothing inside it ends the text.
    std::memset(f.label, 'W', sizeof f.label);
    BYTE* d = list.Descriptor(f);
    if (!d) continue;
    if (kind == 1) d[256] = 1;
    if (kind == 2) d[4] = 2;
    // Covers both 32-byte choice texts with no NUL between them; each must still stop at its own
    // end.
    if (kind == 3) std::memset(d + 1, 'Y', 64);
  }
  const auto nodes = MidSvAuth_BuildFieldList(*list.s, list.s->fieldCount);
  DLGTEMPLATE head{};
  std::u16string title, face;
  WORD points = 0;
  const std::vector<BYTE> bytes = MidSvAuth_BuildTemplate(nodes);
  ASSERT_FALSE(bytes.empty());
  const auto items = ParseTemplate(bytes, &head, &title, &face, &points);
  // The six fixed items and those of kinds 1, 2, 3, 4, 5, 6, 9 and 10 in that order: 37.
  EXPECT_EQ(items.size(), 6u + 2 + 2 + 3 + 16 + 2 + 2 + 2 + 2);
  // Index 3 is the first field's label, after the public-user box, the outer group and the entry.
  // Of 64 bytes 63 are read, and the mark is added after them.
  EXPECT_EQ(items[3].title, std::u16string(63, u'W') + u" *");
}

TEST(MidSvTemplate, KindsFromControlIds) {
  // Both ends of the ranges and their neighbours. 3500 belongs to a list and 4499 to no entry, so
  // both give 0.
  const std::pair<int, int> cases[] = {{1499, 0}, {1500, 1}, {1999, 1}, {2000, 2}, {2499, 2}, {2500, 3}, {2999, 3},
                                       {3000, 4}, {3499, 4}, {3500, 0}, {4499, 0}, {4500, 9}, {5000, 10}, {5499, 10},
                                       {5500, 0}};
  for (auto [id, kind] : cases) EXPECT_EQ(MidSvAuth_KindFromControlId(id), kind) << id;
}

TEST(MidSvTimeZones, FiftyTwoRowsAndTheirStoredTexts) {
  const auto& rows = MidSvAuth_TimeZones();
  ASSERT_EQ(rows.size(), 52u);
  EXPECT_STREQ(rows[0].key, "InterimDATCTZNone");
  EXPECT_EQ(rows[0].value, -1);
  EXPECT_STREQ(rows[1].key, "InterimDATCTZ-1200");
  EXPECT_EQ(std::u16string(rows[1].text), u"-12:00");
  EXPECT_STREQ(rows[51].key, "InterimDATCTZ+1300");
  EXPECT_EQ(rows[51].value, 13 << 16);
  EXPECT_EQ(std::u16string(rows[24].text), u"-00:30");
  // 65536 - 30: zero hours in the high word and -30 as an unsigned low word.
  EXPECT_EQ(rows[24].value, 65506);
  // Every row but the blank one must survive the way to its stored texts and back, or a saved zone
  // would come back as a different one.
  for (int row = 1; row < 52; ++row) {
    std::string hours, minutes;
    MidSvAuth_TimeZoneTexts(row, &hours, &minutes);
    EXPECT_EQ(MidSvAuth_FindTimeZone(hours.c_str(), minutes.c_str()), row) << hours << ":" << minutes;
  }
  std::string hours, minutes;
  MidSvAuth_TimeZoneTexts(24, &hours, &minutes);
  EXPECT_EQ(hours, "-0");
  EXPECT_EQ(minutes, "30");
  // Without hours the minutes are ignored, and a quarter-hour zone has no row; both end at the
  // blank row.
  EXPECT_EQ(MidSvAuth_FindTimeZone("", "30"), 0);
  EXPECT_EQ(MidSvAuth_FindTimeZone("5", "15"), 0);
}

TEST(MidSvRules, NumbersDatesAndTexts) {
  struct Case {
    const char16_t* text;
    int part;  // -1: a number
    bool ok;
  } cases[] = {
      {u"-2147483648", -1, true}, {u"2147483648", -1, false}, {u"12a", -1, false}, {u"-", -1, false},
      {u"", -1, false},           {u"9999", kYear, true},     {u"10000", kYear, false}, {u"0", kMonth, false},
      {u"12", kMonth, true},      {u"32", kDay, false},       {u"23", kHour, true},     {u"60", kMinute, false},
  };
  // Part -1 picks the number rule. "2147483648" is short enough but one above the maximum, "10000"
  // fails by its length, and "0" is below the first month.
  for (const Case& c : cases) {
    const MidSvRule& rule = c.part < 0 ? MidSvAuth_NumberRule() : MidSvAuth_DateRule(c.part);
    EXPECT_EQ(MidSvAuth_MeetsRule(c.text, rule), c.ok) << vlmtest::U8(c.text);
  }
  EXPECT_TRUE(MidSvAuth_TextPasses(u"a b~", 2, 0));
  EXPECT_FALSE(MidSvAuth_TextPasses(u"a\u00E9", 2, 0));
  EXPECT_FALSE(MidSvAuth_TextPasses(u"a-b", 3, 0));
  EXPECT_FALSE(MidSvAuth_TextPasses(u"ab", 0, 3));
  // The limit itself passes and one byte more fails; "ab" above fails only because its minimum is
  // 3.
  EXPECT_TRUE(MidSvAuth_TextPasses(std::u16string(64, u'x'), 0, 0));
  EXPECT_FALSE(MidSvAuth_TextPasses(std::u16string(65, u'x'), 0, 0));
  EXPECT_FALSE(MidSvAuth_TextPasses(u"", 0, 0));
}

// ---- the dialog at print start ----------------------------------------------------------------------

struct Script {
  // Each step acts on the open dialog and usually ends with the click that closes it or brings up
  // a message box. `next` counts the steps begun, which Run compares with their number.
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
};
BOOL RunStep(HWND dialog, int, void* context) {
  auto* s = static_cast<Script*>(context);
  // A script without steps, or one already used up, does nothing; the result tells the caller
  // whether steps remain.
  if (s->next >= s->steps.size()) return FALSE;
  s->steps[s->next++](dialog);
  return s->next < s->steps.size();
}

std::u16string Text(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

// Every child's text, in the order the dialog made them.
std::vector<std::u16string> ChildTexts(HWND dialog) {
  std::vector<std::u16string> texts;
  // The lambda captures nothing, so it can serve as a plain callback; the vector reaches it
  // through the LPARAM.
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM out) -> BOOL {
        WCHAR text[256] = {};
        GetWindowTextW(child, text, 256);
        reinterpret_cast<std::vector<std::u16string>*>(out)->push_back(text);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

class MidSvDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    printer_ = lib_.AddPrinter(u"Office");
    GetCompanyName(maker_, 64);
    OemDevLoadBuiltInDefaults(*oemdev_);
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    // Scripts live on a test's stack, so the pointer must be gone before the next test, even if
    // this one ended early.
    VlmSetModalScript(nullptr, nullptr);
    VlmResetMessageBoxes();
    ClosePrinter(printer_);
  }
  // What the middle-server synchronisation leaves: the cache, its renewal
  // value and the default entries.
  void Cache(const MiddleServerSetting& s) {
    // The cache and the renewal value are given the same number, 7. MidSvAuth_ResetInterimUI then
    // sets up the entries from the same list. A failing ASSERT here leaves only this helper, not
    // the test.
    ControlInfo_Save(printer_, maker_, 7, &s);
    MidSvReg_SetRenewalFlagValue(printer_, maker_, 7);
    ASSERT_TRUE(MidSvAuth_ResetInterimUI(printer_, maker_, &s));
  }
  INT_PTR Run(Script& script) {
    // Must be set before the popup, which does not return until the dialog has closed; the script
    // is taken away again before anything is checked.
    VlmSetModalScript(RunStep, &script);
    vlmdrvxu::AuthPopupRequest request{oemdev_.get(), &devOption_, &printer_, nullptr};
    const INT_PTR result = Popup_MiddleServerAuthenticDlg(&request);
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(script.next, script.steps.size()) << "the dialog closed before the user was done";
    return result;
  }
  std::vector<std::u16string> Boxes() { return pagetest::Boxes(); }
  std::unique_ptr<InterimUIRecord> Stored() {
    auto r = std::make_unique<InterimUIRecord>();
    EXPECT_TRUE(MidSvReg_GetInterimUITmp(printer_, maker_, reinterpret_cast<BYTE*>(r.get())));
    return r;
  }
  // Decrypts in a copy, so the record stays enciphered and can be searched for plain text
  // afterwards. A length of 0 or less, or a failed decryption, gives an empty string, which then
  // fails the comparison with the expected text.
  std::string Plain(const char* buffer, DWORD size, SHORT length) {
    std::vector<char> b(buffer, buffer + size);
    b.push_back(0);
    if (length <= 0 || DecryptCacheText(printer_, reinterpret_cast<BYTE*>(b.data()), length, size) <= 0) return {};
    return b.data();
  }

  pagetest::UiLibrary lib_;
  HANDLE printer_ = nullptr;
  WCHAR maker_[64] = {};
  std::unique_ptr<OEMDEV> oemdev_ = std::make_unique<OEMDEV>();
  DevOption devOption_{};
};

// A required list whose default matches no option starts blank; OK with it
// blank names the field; the entries the user then gives are stored
// enciphered as "InterimUITmp" and the user is a registered user.
TEST_F(MidSvDialog, EntriesAreCheckedAndStoredEnciphered) {
  const FieldList list = SampleList();
  Cache(*list.s);
  // Starts as a public user, so the first step has to clear that box before the entries can be
  // used.
  oemdev_->nUserType = 0;
  Script s;
  s.steps = {[](HWND w) {
               // The model's texts, not the template's: the date captions by
               // position, the buttons by their keys.
               const auto texts = ChildTexts(w);
               // "Timezone" is the caption written into the template; finding "Time zone" instead
               // proves that the dialog replaced it when it opened.
               EXPECT_EQ(std::count(texts.begin(), texts.end(), u"Time zone"), 1);
               EXPECT_EQ(std::count(texts.begin(), texts.end(), u"Timezone"), 0);
               EXPECT_EQ(std::count(texts.begin(), texts.end(), u"/"), 2);
               EXPECT_EQ(Text(w, IDCANCEL), u"Cancel");
               VlmClickDlgItem(w, kMidSvPublicUser);  // sign in as a registered user
               EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, 1500)));
               EXPECT_EQ(Text(w, 1501), u"");  // a masked entry starts empty at print start
               // Row 0 is selected and its text is empty: the list has a blank row ahead of the
               // options, chosen because the default matches none of them.
               EXPECT_EQ(SendDlgItemMessageW(w, 3500, CB_GETCURSEL, 0, 0), 0);
               EXPECT_EQ(Text(w, 3500), u"");
               VlmTypeText(GetDlgItem(w, 1500), u"alice");
               VlmTypeText(GetDlgItem(w, 1501), u"s3cret");
               VlmClickDlgItem(w, IDOK);  // the list is still blank
             },
             [](HWND w) {
               // Selected by its shown text; the record is later expected to hold the option's id,
               // "P2".
               VlmSelectItemByText(GetDlgItem(w, 3500), u"Beta");
               VlmClickDlgItem(w, 2501);  // "No"
               VlmTypeText(GetDlgItem(w, 3000), u"2027");
               // Short enough for a month but above 12, so the second OK brings up a box naming
               // the field "Until".
               VlmTypeText(GetDlgItem(w, 3001), u"13");  // no such month
               VlmClickDlgItem(w, IDOK);
             },
             [](HWND w) {
               // Emptied first, so that 3 is all the entry holds. The day, hour and minute stay
               // blank, and the dialog accepts that for this field.
               SetDlgItemTextW(w, 3001, u"");
               VlmTypeText(GetDlgItem(w, 3001), u"3");
               VlmSelectItemByText(GetDlgItem(w, 3005), u"-00:30");
               // Pictures are saved only when the environment variable names a directory; the
               // checks do not depend on them.
               if (const char* dir = std::getenv("VLM_TEST_PICTURES"); dir && *dir)
                 VlmSaveWindowPng(w, vlmtest::U16(std::string(dir) + "/dialog_midsv_login.png").c_str());
               VlmClickDlgItem(w, IDOK);
             }};
  EXPECT_EQ(Run(s), 1);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // The box shows the label as the dialog does, with the mark of a required field; the date is not
  // required and has none.
  EXPECT_NE(boxes[0].find(u"\n[Project *]"), std::u16string::npos);
  EXPECT_NE(boxes[1].find(u"\n[Until]"), std::u16string::npos);
  EXPECT_EQ(oemdev_->nUserType, 1);
  const auto r = Stored();
  EXPECT_EQ(r->controlCount, 5);
  EXPECT_STREQ(r->settingName, "Campus");
  EXPECT_STREQ(r->screenId, "screen-7");
  const InterimUIItem* c = r->controls;
  EXPECT_EQ(Plain(c[0].value.string, 401, c[0].stringLength), "alice");
  EXPECT_EQ(Plain(c[1].value.string, 401, c[1].stringLength), "s3cret");
  // Searches the raw bytes of the whole record, so a plain copy left anywhere in it would be
  // found, not only one in the entry's own place.
  EXPECT_EQ(memmem(r.get(), sizeof *r, "s3cret", 6), nullptr);
  EXPECT_EQ(memmem(r.get(), sizeof *r, "alice", 5), nullptr);
  // "No" is the second radio button, 2501, and is stored as "0".
  EXPECT_EQ(Plain(c[2].value.slots[0].text, 17, c[2].value.slots[0].length), "0");
  EXPECT_EQ(Plain(c[3].value.selection.id, 33, c[3].value.selection.length), "P2");
  EXPECT_EQ(c[4].value.dateFormat, 4);
  // The year's text begins one byte into its slot, unlike the month and the zone below.
  EXPECT_EQ(Plain(c[4].value.slots[0].text + 1, 17, c[4].value.slots[0].length), "2027");
  EXPECT_EQ(Plain(c[4].value.slots[1].text, 17, c[4].value.slots[1].length), "3");
  // The single zone list fills two slots, hours in 5 and minutes in 6. Row 24 is stored as "-0"
  // and "30", so the sign survives although the hours are zero.
  EXPECT_EQ(Plain(c[4].value.slots[5].text, 17, c[4].value.slots[5].length), "-0");
  EXPECT_EQ(Plain(c[4].value.slots[6].text, 17, c[4].value.slots[6].length), "30");

  // Opened again, the zone -00:30 is chosen again and the name is kept.
  Script again;
  // Reads back what the first run stored: the zone from its two texts and the list from the id.
  // Cancel then ends the run with 2.
  again.steps = {[](HWND w) {
    EXPECT_EQ(Text(w, 3005), u"-00:30");
    EXPECT_EQ(Text(w, 1500), u"alice");
    EXPECT_EQ(Text(w, 3500), u"Beta");
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(again), 2);
}

// A number field's negative default is shown as the device sent it and
// passes the dialog's own checks; the buttons read as in every dialog.
TEST_F(MidSvDialog, NegativeNumberDefaultIsAcceptedAsItStands) {
  FieldList list;
  std::strcpy(list.s->name, "Campus");
  BYTE* d = list.Descriptor(list.Add(2, "Cost centre", "cc", 3));
  // The number's descriptor holds the default at byte 0, the display value at 4, the minimum at 8
  // and the maximum at 12. -5 lies between -10 and 10.
  const LONG defaults[] = {-5, -10, 10};  // the default, the minimum and the maximum
  std::memcpy(d, &defaults[0], 4);
  d[4] = 1;  // a plain entry
  std::memcpy(d + 8, &defaults[1], 4);
  std::memcpy(d + 12, &defaults[2], 4);
  Cache(*list.s);
  oemdev_->nUserType = 1;  // a registered user: the entry is checked
  Script s;
  s.steps = {[](HWND w) {
    EXPECT_EQ(IsDlgButtonChecked(w, kMidSvPublicUser), UINT(BST_UNCHECKED));
    EXPECT_EQ(Text(w, 2000), u"-5");
    EXPECT_EQ(Text(w, IDOK), u"OK");
    EXPECT_EQ(Text(w, IDCANCEL), u"Cancel");
    VlmClickDlgItem(w, IDOK);
  }};
  EXPECT_EQ(Run(s), 1);
  EXPECT_TRUE(Boxes().empty()) << vlmtest::U8(Boxes().empty() ? u"" : Boxes()[0]);
  const auto r = Stored();
  EXPECT_EQ(Plain(r->controls[0].value.slots[0].text, 17, r->controls[0].value.slots[0].length), "-5");
}

// As a public user OK stores the entries unchecked.
TEST_F(MidSvDialog, PublicUserSkipsTheChecks) {
  Cache(*SampleList().s);
  // Starts as a registered user, so the click on the box is what switches to public. The required
  // list is still blank at OK, yet no message may appear.
  oemdev_->nUserType = 1;
  Script s;
  s.steps = {[](HWND w) {
    VlmClickDlgItem(w, kMidSvPublicUser);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 1500)));
    VlmClickDlgItem(w, IDOK);
  }};
  EXPECT_EQ(Run(s), 1);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(oemdev_->nUserType, 0);
}

// Without a usable cache the user is told and may print as a public user
// only; Cancel puts the user type back.
TEST_F(MidSvDialog, NoServerInformation) {
  // Cache is not called, so there is no field list to show. Both passes share one fixture, so the
  // boxes and the user type are set afresh each time.
  for (bool ok : {true, false}) {
    VlmResetMessageBoxes();
    oemdev_->nUserType = 1;
    Script s;
    s.steps = {[&](HWND w) {
      EXPECT_EQ(IsDlgButtonChecked(w, kMidSvPublicUser), UINT(BST_CHECKED));
      // The box is checked and locked: without a list the user cannot go back to signing in.
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, kMidSvPublicUser)));
      VlmClickDlgItem(w, ok ? IDOK : IDCANCEL);
    }};
    EXPECT_EQ(Run(s), ok ? 1 : 2);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u"could not be found"), std::u16string::npos);
    // The type starts at 1. OK keeps the forced public user, 0, while Cancel must restore the 1.
    EXPECT_EQ(oemdev_->nUserType, ok ? 0 : 1);
  }
}

// A list of more than ten fields is refused without a dialog, and the box
// says which list and why.
TEST_F(MidSvDialog, MoreThanTenFieldsAreRefused) {
  FieldList list;
  std::strcpy(list.s->name, "Campus");
  // Twelve fields, two above the limit. MidSvAuth_BuildFieldList would cut the list to ten, so the
  // refusal has to come from the dialog, and the box must give the real count.
  for (int i = 0; i < 12; ++i) list.Descriptor(list.Add(5, "Note", std::to_string(i).c_str()));
  Cache(*list.s);
  // An empty script: no dialog is expected, and Run's check that all steps were done holds with 0
  // of 0.
  Script none;
  EXPECT_EQ(Run(none), 2);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(u"Campus"), std::u16string::npos) << vlmtest::U8(boxes[0]);
  EXPECT_NE(boxes[0].find(u"12"), std::u16string::npos);
}

// Ten date fields do not fit one column: the field that would reach past
// 600 pixels opens a second column, whole, with its frame and label.
TEST_F(MidSvDialog, TenDateFieldsWrapIntoASecondColumn) {
  FieldList list;
  for (int i = 0; i < 10; ++i)
    list.Descriptor(list.Add(4, ("When " + std::to_string(i + 1)).c_str(), std::to_string(i).c_str()))[50] = 1;
  Cache(*list.s);
  // Building the nodes again gives the ids the dialog uses, because the counters start anew on
  // every call. `list` has to live as long as the nodes, which point into it.
  const std::vector<MidSvFieldNode> nodes = MidSvAuth_BuildFieldList(*list.s, 10);
  Script s;
  s.steps = {[&nodes](HWND w) {
    RECT client{};
    GetClientRect(w, &client);
    auto rect = [&](int id) {
      RECT r{};
      GetWindowRect(GetDlgItem(w, id), &r);
      // Turns screen coordinates into the dialog's client coordinates; the two points are the
      // rectangle's corners.
      MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    // Each date field takes 77 pixels from y 57: the seventh would end past
    // 600 with the caption, so it starts the second column, whole.
    const RECT first = rect(3000), sixth = rect(3000 + 5 * 6), seventh = rect(3000 + 6 * 6),
               tenth = rect(3000 + 9 * 6);
    EXPECT_EQ(first.top, 57 + 40);
    EXPECT_EQ(sixth.left, first.left);
    // Five fields further down in the same column: 97 + 385 = 482.
    EXPECT_EQ(sixth.top, first.top + 5 * 77);
    EXPECT_GE(seventh.left, first.left + 480 + 20);
    EXPECT_EQ(seventh.top, first.top);
    EXPECT_EQ(tenth.left, seventh.left);
    // The tenth field is the fourth of the second column, three steps of 77 below its top.
    EXPECT_EQ(tenth.top, first.top + 3 * 77);
    RECT window{};
    GetWindowRect(w, &window);
    EXPECT_GT(window.right - window.left, 2 * 480);
    // Every field's frame holds its own entries and shows its label; the
    // separator below the fields is a control of its own.
    for (size_t i = 0; i < nodes.size(); ++i) {
      SCOPED_TRACE(i);
      // The seventh field's group box has id 1070, since 1069 belongs to the separator. Sharing
      // that id would make this frame and the separator below the same control.
      const RECT frame = rect(nodes[i].groupId), year = rect(nodes[i].firstId);
      EXPECT_TRUE(frame.left < year.left && frame.top < year.top && frame.right > year.right &&
                  frame.bottom > year.bottom);
      EXPECT_EQ(Text(w, nodes[i].groupId), u"When " + vlmtest::U16(std::to_string(i + 1)));
    }
    const RECT separator = rect(kMidSvSeparator);
    EXPECT_EQ(separator.bottom - separator.top, 1);
    EXPECT_GT(separator.top, tenth.bottom);
    if (const char* dir = std::getenv("VLM_TEST_PICTURES"); dir && *dir)
      VlmSaveWindowPng(w, vlmtest::U16(std::string(dir) + "/dialog_midsv_ten_dates.png").c_str());
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(s), 2);
}

}  // namespace

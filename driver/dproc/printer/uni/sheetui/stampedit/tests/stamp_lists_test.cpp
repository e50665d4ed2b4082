// The device lists and date/time texts the Stamp page's editors share.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "outside/qapi_records.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "stores/localize/tables.h"

namespace {

// Checks the parsing of device header/footer lists, the merging of registered copy-protect strings
// and the building of date/time texts. The helpers build raw device records and start-up rows in
// memory, and the tests pass them to the parse and merge functions, then compare the resulting
// tables and rows with the start-up state. Records are deliberately malformed in places, with
// counts that do not match the entries, buffers cut short and fields without a terminator. The
// fixture tests need a loaded sample model, and the last one opens two sheets at once to show that
// a list loaded into one leaves the other alone.
template <size_t N>
void Put(char (&field)[N], const char* text) {
  // Clearing first means a null or short text leaves zeros behind it, while a text of N or more
  // bytes fills the field and leaves no terminator, as a fixed-width device field may.
  std::memset(field, 0, N);
  if (text) std::memcpy(field, text, std::min(N, std::strlen(text)));
}

// Texts of one device entry before they are put into its fixed fields; a null pointer, as left by
// {} for the switches, becomes an all-zero field.
struct Entry {
  const char* state;
  const char* name;
  const char* date;
  const char* time;
  const char* header;
  const char* footer;
  const char* headerSwitches[4];
  const char* footerSwitches[4];
};

// Builds a full-size list in which the count is written as given, independent of how many entries
// follow, so a test can make the two disagree. Entries not supplied stay zero, and so have an
// empty state.
std::vector<BYTE> DeviceList(SHORT count, const std::vector<Entry>& entries) {
  std::vector<BYTE> bytes(kDevHeaderFooterListSize);
  auto* list = reinterpret_cast<DevHeaderFooterList*>(bytes.data());
  list->count = count;
  for (size_t i = 0; i < entries.size() && i < 20; ++i) {
    DevHeaderFooterEntry& e = list->entries[i];
    const Entry& x = entries[i];
    Put(e.state, x.state);
    Put(e.name, x.name);
    Put(e.dateFormat, x.date);
    Put(e.timeFormat, x.time);
    Put(e.headerText, x.header);
    Put(e.footerText, x.footer);
    for (int s = 0; s < 4; ++s) {
      Put(e.headerSwitches[s], x.headerSwitches[s]);
      Put(e.footerSwitches[s], x.footerSwitches[s]);
    }
  }
  return bytes;
}

// Rows of 145 bytes leave every second name unaligned: names go in and out by copy.
void SetName(HFDeviceRow& row, const std::u16string& name) {
  WCHAR text[48] = {};
  lstrcpynW(text, name.c_str(), 48);
  std::memcpy(row.displayName, text, sizeof text);
}
std::u16string Name(const HFDeviceRow& row) {
  WCHAR text[48];
  std::memcpy(text, row.displayName, sizeof text);
  // Terminates the copy even if the row's name fills all 48 units, so building the string cannot
  // run past the array.
  text[47] = 0;
  return text;
}

std::vector<HFDeviceRow> StartRows() {
  // One row more than is filled: the last stays zero, and its empty keyword closes the table.
  std::vector<HFDeviceRow> rows(21);
  for (int i = 0; i < 20; ++i) {
    rows[size_t(i)].head.rowSize = sizeof(HFDeviceRow);
    std::snprintf(rows[size_t(i)].head.keyword, sizeof rows[0].head.keyword, "HFE_DevSetting%02d", i + 1);
    // Ids run from 1 while the index runs from 0, so index 2 has id 3 and the name "Setting C".
    rows[size_t(i)].head.id = i + 1;
    SetName(rows[size_t(i)], u"Setting " + std::u16string(1, char16_t(u'A' + i)));
  }
  return rows;
}

TEST(HeaderFooterDeviceList, EntriesAreReadWithinTheirFieldsAndTheCount) {
  const Entry on{"On", "Front desk", "Date2", "Time1", "Hello", "Bye", {"On", "On", "Off", "On"}, {"", "Off", "On", ""}};
  const Entry off{"Off", "Hidden", "Date1", "", "x", "y", {"On", "On", "On", "On"}, {"On", "On", "On", "On"}};
  const std::vector<HFDeviceRow> start = StartRows();
  struct Case {
    const char* what;
    SHORT count;
    std::vector<Entry> entries;
    DWORD size;
    int read;
    BOOL empty;
  } cases[] = {
      {"one setting on, the third off", 3, {on, on, off}, kDevHeaderFooterListSize, 3, FALSE},
      {"a count of 300 reads the 20 entries", 300, {on}, kDevHeaderFooterListSize, 20, FALSE},
      {"a negative count reads none and is empty", -4, {on}, kDevHeaderFooterListSize, 0, TRUE},
      {"a buffer shorter than the count reads what it holds", 20, {on, on, on}, 4 + 2 * 1000 + 999, 2, FALSE},
      {"a buffer without its count reads none", 5, {on}, 1, 0, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BYTE> bytes = DeviceList(c.count, c.entries);
    DeviceHeaderFooter table[20] = {};
    std::vector<HFDeviceRow> rows = start;
    // Neither TRUE nor FALSE, so a call that never wrote the flag would fail the comparison.
    BOOL empty = -1;
    EXPECT_EQ(HF_ParseDeviceList(bytes.data(), c.size, table, start.data(), rows.data(), 20, &empty), c.read);
    EXPECT_EQ(empty, c.empty);
    if (c.read >= 1) {
      EXPECT_EQ(table[0].inUse, 1);
      EXPECT_EQ(std::u16string(table[0].name), u"Front desk");
      // Date ids start at 0, so "Date2" is 1; time ids start at 1 because 0 means no time, so
      // "Time1" is also 1.
      EXPECT_EQ(table[0].dateFormat, 1) << "Date2";
      EXPECT_EQ(table[0].timeFormat, 1) << "Time1";
      EXPECT_EQ(std::u16string(table[0].header), u"Hello");
      EXPECT_EQ(std::vector<BYTE>(table[0].headerSwitches, table[0].headerSwitches + 4), (std::vector<BYTE>{1, 1, 0, 1}));
      EXPECT_EQ(std::vector<BYTE>(table[0].footerSwitches, table[0].footerSwitches + 4), (std::vector<BYTE>{0, 0, 1, 0}));
      EXPECT_EQ(Name(rows[0]), u"Front desk");
      EXPECT_EQ(rows[0].fromDevice, 1);
    }
    // Compares pointers, not letters: an entry copied from `off` carries the same pointer, which
    // picks out the case whose third entry is off.
    if (c.entries.size() >= 3 && c.read >= 3 && c.entries[2].state == off.state) {
      EXPECT_EQ(table[2].inUse, 0);
      EXPECT_EQ(Name(rows[2]), u"Setting C") << "an entry that is off keeps its name";
      EXPECT_EQ(rows[2].fromDevice, 0);
    }
    // Rows past the last entry read must still have their start-up names; in the short-buffer case
    // these are indexes 2 to 19.
    for (int i = c.read; i < 20; ++i) EXPECT_EQ(Name(rows[size_t(i)]), Name(start[size_t(i)]));
  }
}

TEST(HeaderFooterDeviceList, UnterminatedTextsStopAtTheirFieldAndTheRecord) {
  std::vector<BYTE> bytes = DeviceList(1, {Entry{"On", "", "Date9", "Time3", "", "", {}, {}}});
  auto* list = reinterpret_cast<DevHeaderFooterList*>(bytes.data());
  std::memset(list->entries[0].name, 'N', sizeof list->entries[0].name);
  std::memset(list->entries[0].headerText, 'H', sizeof list->entries[0].headerText);
  std::memset(list->entries[0].footerText, 0xFF, sizeof list->entries[0].footerText);  // not UTF-8
  const std::vector<HFDeviceRow> start = StartRows();
  std::vector<HFDeviceRow> rows = start;
  DeviceHeaderFooter table[20] = {};
  // The null last argument also shows that a caller may leave out the empty flag.
  ASSERT_EQ(HF_ParseDeviceList(bytes.data(), DWORD(bytes.size()), table, start.data(), rows.data(), 20, nullptr), 1);
  EXPECT_EQ(std::u16string(table[0].name), std::u16string(31, u'N'));
  EXPECT_EQ(std::u16string(table[0].header), std::u16string(127, u'H'));
  // The row holds 48 units and the setting 32, so one device name is cut at 47 characters here and
  // at 31 in the table; the row's name therefore cannot be taken from the already shortened
  // setting.
  EXPECT_EQ(Name(rows[0]), std::u16string(47, u'N'));
  EXPECT_EQ(table[0].dateFormat, 0) << "an unknown date format reads as the first";
  EXPECT_EQ(table[0].timeFormat, 0) << "an unknown time format is no time";
}

// A string table: eight fixed strings, eight device slots and the closing row.
std::vector<CopyProtectRow> StringTable() {
  // Sixteen filled rows and a zero closing row. Fixed strings and slots both use ids 1 to 8, so an
  // id alone does not identify a row; slot n sits at index 7 + n, for example slot 3 at index 10.
  std::vector<CopyProtectRow> rows(17);
  for (int i = 0; i < 16; ++i) {
    CopyProtectRow& r = rows[size_t(i)];
    r.head.rowSize = sizeof r;
    std::snprintf(r.head.keyword, sizeof r.head.keyword, i < 8 ? "CPE_Fixed%d" : "CPE_MachineSetting%d", i % 8 + 1);
    r.head.id = i % 8 + 1;
    // Tells the slot rows from the fixed rows that share their ids.
    r.deviceRegistered = i < 8 ? 0 : 1;
    const std::u16string name = (i < 8 ? u"Fixed " : u"Slot ") + std::u16string(1, char16_t(u'1' + i % 8));
    lstrcpynW(r.displayName, name.c_str(), 48);
  }
  return rows;
}

TEST(CopyProtectDeviceStrings, RegisteredSlotsAreRenamedAndPutBackOnTheNextFetch) {
  const std::vector<CopyProtectRow> start = StringTable();
  std::vector<CopyProtectRow> table = start;
  CopyProtectList record{};
  // The count is brought down to 8, so the three untouched entries are visited too; their slot
  // number 0 makes them skipped.
  record.count = 300;  // more than the record holds
  record.entries[0] = CopyProtectEntry{3, 1, {}};
  Put(record.entries[0].name, "Payroll");
  record.entries[1] = CopyProtectEntry{9, 1, {}};  // no such slot
  Put(record.entries[1].name, "Nine");
  record.entries[2] = CopyProtectEntry{0, 1, {}};
  record.entries[3] = CopyProtectEntry{5, 0, {}};  // not registered
  Put(record.entries[3].name, "Unused");
  record.entries[4] = CopyProtectEntry{8, 1, {}};
  std::memset(record.entries[4].name, 'Z', sizeof record.entries[4].name);  // unterminated
  // Passing 16 keeps the closing row out of the merge.
  CopyProtect_MergeDeviceStrings(start.data(), &record, table.data(), 16);
  EXPECT_EQ(std::u16string(table[10].displayName), u"Payroll");
  EXPECT_EQ(table[10].defined, 1);
  EXPECT_EQ(std::u16string(table[2].displayName), u"Fixed 3") << "fixed rows are not slots";
  EXPECT_EQ(std::u16string(table[12].displayName), u"Slot 5");
  EXPECT_EQ(table[12].defined, 0);
  EXPECT_EQ(std::u16string(table[15].displayName), std::u16string(31, u'Z'));
  WCHAR text[64] = {};
  ASSERT_TRUE(CopyProtectRowText(&table[10], text, 64));
  EXPECT_EQ(std::u16string(text), u"*Payroll");

  CopyProtectList none{};
  // An empty record still puts the start-up names and present bytes back first, which is how a
  // string deleted on the device disappears from the table.
  CopyProtect_MergeDeviceStrings(start.data(), &none, table.data(), 16);
  EXPECT_EQ(std::u16string(table[10].displayName), u"Slot 3") << "the device no longer has it";
  EXPECT_EQ(table[10].defined, 0);
}

// The sample model's date and time rows: "[YY/MM/DD]", "[DD Mon YYYY]", ...
class StampTexts : public ::testing::Test {
 protected:
  pagetest::UiLibrary lib_;
};

TEST_F(StampTexts, DateTimeTextsDropTheOuterCharactersOfTheRowNames) {
  struct Case {
    LONG date;
    BOOL timeOn;
    LONG time;
    BOOL made;
    const char16_t* text;
  } cases[] = {
      {0, FALSE, 1, TRUE, u"YY/MM/DD"},
      {0, TRUE, 2, TRUE, u"YY/MM/DD HH:MM"},
      {3, TRUE, 1, TRUE, u"DD Mon YYYY H:MM AM"},
      {9, FALSE, 1, FALSE, u"(kept)"},
      {0, TRUE, 7, FALSE, u"(kept)"},
  };
  for (const Case& c : cases) {
    WCHAR text[32] = u"(kept)";
    EXPECT_EQ(StampDateTimeText(c.date, c.timeOn, c.time, text, 32), c.made) << c.date << " " << c.time;
    EXPECT_EQ(std::u16string(text), c.text);
  }
  WCHAR out[32] = u"x";
  HF_FormatDateTime(1, out, 1);
  EXPECT_EQ(std::u16string(out), u"Mon DD, YYYY H:MM AM") << "Date2 and Time1";
  HF_FormatDateTime(4, out, 0);
  EXPECT_EQ(std::u16string(out), u"DD/MM/YY");
  // Unlike StampDateTimeText, an unknown date id empties the buffer, here clearing the text left
  // by the call before.
  HF_FormatDateTime(12, out, 0);
  EXPECT_EQ(std::u16string(out), u"");
}

TEST_F(StampTexts, ShortAndLongNamesAreCutSafely) {
  for (const auto& [name, trimmed] : std::vector<std::pair<std::u16string, std::u16string>>{
           {u"[ab]", u"ab"}, {u"ab", u""}, {u"x", u""}, {u"", u""}}) {
    // Preset so that an empty result has to be written, not merely left.
    WCHAR out[8] = u"junk";
    TrimOuterChars(name.c_str(), out, 8);
    EXPECT_EQ(std::u16string(out), trimmed) << std::string(name.begin(), name.end());
  }
  WCHAR out[4] = u"j";
  TrimOuterChars(nullptr, out, 4);
  EXPECT_EQ(out[0], 0);

  // A date name that fills its row: the text keeps 31 characters.
  const LocalizedTable* t = FindLocalizedTable("DateFormat");
  ASSERT_NE(t, nullptr);
  // The row is changed in place in the model's own table, so its name is saved first and put back
  // at the end.
  auto* row = reinterpret_cast<OptionRow144*>(t->rows);
  WCHAR saved[48];
  std::memcpy(saved, row->displayName, sizeof saved);
  // 1 + 45 + 1 is 47 characters, the most a 48-unit name holds with its terminator. Trimming
  // leaves 45, and the cut to 31 leaves no room for the blank and the time.
  const std::u16string longName = u"[" + std::u16string(45, u'D') + u"]";
  lstrcpynW(row->displayName, longName.c_str(), 48);
  WCHAR text[32] = {};
  // A non-fatal check, so a failure still reaches the line that restores the row.
  EXPECT_TRUE(StampDateTimeText(row->head.id, TRUE, 2, text, 32));
  EXPECT_EQ(std::u16string(text), std::u16string(31, u'D'));
  std::memcpy(row->displayName, saved, sizeof saved);
}

TEST_F(StampTexts, EachSheetKeepsItsOwnDeviceLists) {
  HANDLE first = lib_.AddPrinter(u"Office"), second = lib_.AddPrinter(u"Lab");
  {
    // The sheets live in an inner block so that they are gone before their printers are closed.
    pagetest::TestSheet a(first, {}), b(second, {});
    std::vector<BYTE> list = DeviceList(1, {Entry{"On", "Reception", "Date1", "", "Top", "Bottom", {}, {}}});
    PropSheetData& s = a.data();
    // Stands in for a fetch: buffer, size and acquired flag are set by hand, since loading does
    // nothing until the list counts as fetched.
    s.native.work.pDevHeaderFooter = list.data();
    s.work.nDevHeaderFooterSize = DWORD(list.size());
    s.work.bDevHeaderFooterAcquired = 1;
    HF_LoadDeviceSettings(nullptr, a.context());
    EXPECT_EQ(Name(HF_DeviceRows(a.context())[0]), u"Reception");
    EXPECT_EQ(HF_DeviceSettings(a.context())[0].inUse, 1);
    const DWORD empty = s.work.bDevHeaderFooterEmpty;
    EXPECT_EQ(empty, 0u);
    EXPECT_EQ(Name(HF_DeviceRows(b.context())[0]), u"Device setting 1")
        << "the other printer's sheet keeps the model's name";
    EXPECT_EQ(HF_DeviceSettings(b.context())[0].inUse, 0);

    CopyProtectList record{};
    record.count = 1;
    record.entries[0] = CopyProtectEntry{1, 1, {}};
    Put(record.entries[0].name, "Office only");
    // The copy-security table: its slots follow the eight fixed strings on every model.
    auto* rows = const_cast<CopyProtectRow*>(CopyProtect_SheetStrings(a.context(), TRUE));
    // The current rows, closing row included, serve as the start-up rows, so putting them back
    // changes nothing and the registered entry is the sole difference.
    std::vector<CopyProtectRow> start(rows, rows + 17);
    CopyProtect_MergeDeviceStrings(start.data(), &record, rows, 16);
    // Slot 1 is index 8, right after the eight fixed strings.
    EXPECT_EQ(std::u16string(CopyProtect_SheetStrings(a.context(), TRUE)[8].displayName), u"Office only");
    EXPECT_NE(std::u16string(CopyProtect_SheetStrings(b.context(), TRUE)[8].displayName), u"Office only");
    // The buffer belongs to the local vector, which is destroyed before the sheet, so the sheet's
    // pointer to it is cleared first.
    s.native.work.pDevHeaderFooter = nullptr;
  }
  ClosePrinter(first);
  ClosePrinter(second);
}

}  // namespace

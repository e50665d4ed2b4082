// Custom paper ranges, the kind of a custom size, and the 1252 to UTF-8 text
// conversion.
#include "model/paper_ranges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A model with ordinary 900..2970 x 1270..4320, long-length 2100..2970 x
// 4321..12000, large 2971..3200 x 4000..4600, outer limits 900..3200 x
// 1270..12000 (all 0.1 mm).
DeviceDescription Model(bool longLength, bool large) {
  // Value initialisation zeroes each field not set below, so a range the function under test reads
  // by mistake shows up as 0.
  DeviceDescription d{};
  d.UseLongLengthPaper = longLength ? 1 : 0;
  d.UseLargeCustomPaper = large ? 1 : 0;
  d.UserPaperWidthMin = 900;
  d.UserPaperWidthMax = 2970;
  d.UserPaperLengthMin = 1270;
  d.UserPaperLengthMax = 4320;
  d.LongLengthWidthMin = 2100;
  d.LongLengthWidthMax = 2970;
  d.LongLengthLengthMin = 4321;
  d.LongLengthLengthMax = 12000;
  d.LargePaperWidthMin = 2971;
  d.LargePaperWidthMax = 3200;
  d.LargePaperLengthMin = 4000;
  d.LargePaperLengthMax = 4600;
  // The outer limits span the ranges above from end to end (900 to 3200 wide, 1270 to 12000 long),
  // so they clamp nothing until a test narrows them.
  d.UserPaperMinWidth = 900;
  d.UserPaperMaxWidth = 3200;
  d.UserPaperMinLength = 1270;
  d.UserPaperMaxLength = 12000;
  return d;
}

// An installed-option table with "OpA3Unit" {EnaOpA3Unit, DisOpA3Unit} at
// position `position`, and a DevOption that selects value `value` for it.
struct Options {
  // The option row built below points into this vector's storage. Do not resize it after the
  // constructor, and do not copy an Options: the copy's row would still point at the original's
  // values.
  std::vector<OptionRow144> values;
  std::vector<DeviceOptionRow> rows;
  DevOption devOption{};

  Options(int position, DWORD value, DWORD optionCount) {
    // Two values and a last row whose keyword stays empty to end the list.
    values.resize(3);
    for (OptionRow144& v : values) {
      std::memset(&v, 0, sizeof v);
      v.head.rowSize = sizeof(OptionRow144);
    }
    std::strcpy(values[0].head.keyword, "EnaOpA3Unit");
    values[0].head.id = 0;
    std::strcpy(values[1].head.keyword, "DisOpA3Unit");
    values[1].head.id = 1;
    // One row past the option, for the end of the table: position 1 gives "OpOther", "OpA3Unit"
    // and a row without a keyword. The test i + 1 < rows.size() is what leaves that last keyword
    // empty.
    rows.resize(static_cast<size_t>(position) + 2);
    for (size_t i = 0; i < rows.size(); ++i) {
      std::memset(&rows[i], 0, sizeof rows[i]);
      rows[i].rowSize = DEVICE_OPTION_ROW_SIZE;
      rows[i].index = static_cast<LONG>(i);
      if (i + 1 < rows.size()) std::strcpy(rows[i].keyword, i == static_cast<size_t>(position) ? "OpA3Unit" : "OpOther");
    }
    // The other rows keep the null values pointer from the memset.
    rows[static_cast<size_t>(position)].values = &values[0].head;
    // Passed separately from the table, so a DevOption can claim fewer options than the table has.
    devOption.OptionCount = optionCount;
    // The slot is the option's position in the table and the content is the id of its value: 0
    // selects EnaOpA3Unit, 1 selects DisOpA3Unit.
    devOption.OptionIndex[position] = value;
  }
  const DeviceOptionTable* table() const { return rows.data(); }
};

// Selecting DisOpA3Unit lowers the model's 4320 to 3556. If the option cannot be looked up,
// because the DevOption or the table is null or the count stops before its position, the 4320
// stands.
TEST(MaxUserPaperLength, A3UnitOffGives3556) {
  DeviceDescription d = Model(false, false);
  Options off(1, 1, 2);
  Options on(1, 0, 2);
  Options notInstalled(1, 1, 1);  // the DevOption holds one option only
  EXPECT_EQ(GetMaxUserPaperLength(off.table() ? &off.devOption : nullptr, off.table(), &d), 3556);
  EXPECT_EQ(GetMaxUserPaperLength(&on.devOption, on.table(), &d), 4320);
  EXPECT_EQ(GetMaxUserPaperLength(&notInstalled.devOption, notInstalled.table(), &d), 4320);
  EXPECT_EQ(GetMaxUserPaperLength(nullptr, off.table(), &d), 4320);
  EXPECT_EQ(GetMaxUserPaperLength(&off.devOption, nullptr, &d), 4320);

  PaperExtent minimum{}, maximum{};
  // The returned value is the maximum length, the same number that is stored in maximum.length.
  // The switched-off unit shortens the length alone; the width keeps its 2970.
  EXPECT_EQ(GetUserPaperSizeRange(&off.devOption, off.table(), &d, &minimum, &maximum), 3556);
  EXPECT_EQ(maximum.length, 3556);
  EXPECT_EQ(maximum.width, 2970);
  EXPECT_EQ(minimum.width, 900);
  EXPECT_EQ(minimum.length, 1270);
  // Both output pointers may be null when just the length is wanted.
  EXPECT_EQ(GetUserPaperSizeRange(nullptr, nullptr, &d, nullptr, nullptr), 4320);
}

TEST(MaxUserPaperLength, ClampedByTheOuterLimit) {
  DeviceDescription d = Model(false, false);
  // Below 3556, so the smaller of the two limits has to win.
  d.UserPaperMaxLength = 3000;
  Options off(0, 1, 1);
  EXPECT_EQ(GetUserPaperSizeRange(&off.devOption, off.table(), &d, nullptr, nullptr), 3000);
}

// The model and user ranges take in long-length paper but leave large paper out; the extent range
// takes in both. With both kinds on, the extent is the larger of each measure: width 3200 from
// large paper, length 12000 from long-length.
TEST(CustomSizeRanges, ByTheModelsCustomKinds) {
  struct Row {
    const char* name;
    bool longLength, large;
    PaperExtent modelMin, modelMax, userMin, userMax, extentMin, extentMax;
  } rows[] = {
      {"ordinary only", false, false, {900, 1270}, {2970, 4320}, {900, 1270}, {2970, 4320}, {900, 1270}, {2970, 4320}},
      {"with long-length", true, false, {900, 1270}, {2970, 12000}, {900, 1270}, {2970, 12000}, {900, 1270}, {2970, 12000}},
      {"with large", false, true, {900, 1270}, {2970, 4320}, {900, 1270}, {2970, 4320}, {900, 1270}, {3200, 4600}},
      {"with both", true, true, {900, 1270}, {2970, 12000}, {900, 1270}, {2970, 12000}, {900, 1270}, {3200, 12000}},
  };
  for (const Row& row : rows) {
    DeviceDescription d = Model(row.longLength, row.large);
    PaperExtent minimum{}, maximum{};
    GetModelCustomSizeRange(&d, &minimum, &maximum);
    EXPECT_EQ(minimum.width, row.modelMin.width) << row.name;
    EXPECT_EQ(minimum.length, row.modelMin.length) << row.name;
    EXPECT_EQ(maximum.width, row.modelMax.width) << row.name;
    EXPECT_EQ(maximum.length, row.modelMax.length) << row.name;
    // The calls share minimum and maximum, so the results of one must be checked before the next
    // overwrites them.
    EXPECT_EQ(GetUserPaperSizeRange(nullptr, nullptr, &d, &minimum, &maximum), row.userMax.length) << row.name;
    EXPECT_EQ(maximum.width, row.userMax.width) << row.name;
    EXPECT_EQ(GetPaperExtentRange(nullptr, nullptr, &d, &minimum, &maximum), row.extentMax.length) << row.name;
    EXPECT_EQ(minimum.width, row.extentMin.width) << row.name;
    EXPECT_EQ(minimum.length, row.extentMin.length) << row.name;
    EXPECT_EQ(maximum.width, row.extentMax.width) << row.name;
  }
}

// Each limit is moved inside the combined range of 900..3200 x 1270..12000, so all four results
// have to come from the limits.
TEST(CustomSizeRanges, OuterLimitsClampBothEnds) {
  DeviceDescription d = Model(true, true);
  d.UserPaperMinWidth = 1000;
  d.UserPaperMaxWidth = 3000;
  d.UserPaperMinLength = 1500;
  d.UserPaperMaxLength = 10000;
  PaperExtent minimum{}, maximum{};
  EXPECT_EQ(GetPaperExtentRange(nullptr, nullptr, &d, &minimum, &maximum), 10000);
  EXPECT_EQ(minimum.width, 1000);
  EXPECT_EQ(minimum.length, 1500);
  EXPECT_EQ(maximum.width, 3000);
}

TEST(ClassifyCustomPaperSize, KindsOfSizes) {
  struct Row {
    const char* name;
    bool longLength, large;
    LONG width, length;
    int kind;
  } rows[] = {
      {"ordinary", false, false, 2100, 2970, CUSTOM_PAPER_ORDINARY},
      {"exact upper bound of ordinary", false, false, 2970, 4320, CUSTOM_PAPER_ORDINARY},
      {"exact lower bound of ordinary", false, false, 900, 1270, CUSTOM_PAPER_ORDINARY},
      {"outside the outer limits", true, true, 899, 2000, CUSTOM_PAPER_INVALID},
      {"long while long-length is off", false, true, 2500, 8000, CUSTOM_PAPER_INVALID},
      {"long-length", true, false, 2500, 8000, CUSTOM_PAPER_LONG_LENGTH},
      {"fits ordinary and large", true, true, 2970, 4100, CUSTOM_PAPER_ORDINARY},
      {"only large while long-length is on", true, true, 3100, 4500, CUSTOM_PAPER_LARGE},
      {"large and long, not ordinary", true, true, 2970, 4500, CUSTOM_PAPER_LONG_LENGTH},
      {"large while large is off", true, false, 3100, 4500, CUSTOM_PAPER_INVALID},
  };
  // A width of 3100 fits the large range alone, so that size is invalid once large is off. A
  // length of 8000 needs long-length. 2970 x 4500 is long-length: it is past the ordinary 4320 and
  // 0.1 mm too narrow for large.
  for (const Row& row : rows) {
    DeviceDescription d = Model(row.longLength, row.large);
    EXPECT_EQ(ClassifyCustomPaperSize(&d, row.width, row.length), row.kind) << row.name;
  }
}

TEST(Cp1252ToUtf8, Conversions) {
  char out[8];
  // Filled with a visible character, so a missing terminator makes the string comparison fail.
  std::memset(out, 'x', sizeof out);
  ASSERT_EQ(Cp1252ToUtf8("\xE9", 1, out, sizeof out), 1);
  EXPECT_STREQ(out, "\xC3\xA9");

  std::memset(out, 'x', sizeof out);
  // One input byte becomes three, yet the result is still 1: it is not the number of bytes
  // written.
  ASSERT_EQ(Cp1252ToUtf8("\x80", 1, out, sizeof out), 1);
  EXPECT_STREQ(out, "\xE2\x82\xAC");  // the euro sign

  std::memset(out, 'x', sizeof out);
  // Length 0 succeeds without writing even a terminator, so a caller must not read the output as a
  // string afterwards.
  EXPECT_EQ(Cp1252ToUtf8("abc", 0, out, sizeof out), 1);
  EXPECT_EQ(out[0], 'x');  // untouched

  // A null input, a null output and an output of size 0 each give 0.
  EXPECT_EQ(Cp1252ToUtf8(nullptr, 1, out, sizeof out), 0);
  EXPECT_EQ(Cp1252ToUtf8("a", 1, nullptr, 4), 0);
  EXPECT_EQ(Cp1252ToUtf8("a", 1, out, 0), 0);
}

TEST(Cp1252ToUtf8, NeverWritesPastTheOutput) {
  // The calls below pass a size smaller than the array, so the bytes behind that size show a write
  // past the end.
  char out[4] = {'x', 'x', 'x', 'x'};
  // Two UTF-8 bytes need three with the terminator.
  EXPECT_EQ(Cp1252ToUtf8("\xE9", 1, out, 2), 0);
  EXPECT_EQ(out[2], 'x');
  EXPECT_EQ(Cp1252ToUtf8("\xE9", 1, out, 3), 1);
  EXPECT_STREQ(out, "\xC3\xA9");
  EXPECT_EQ(out[3], 'x');
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sheetui/pagekit/tests/page_rig.h"
#include "spool/spool.h"
#include "stores/devovl/devovl_table.h"
#include "stores/easyset/easyset.h"
#include "model/switches.h"

namespace {

// A device overlay list as the device sends it.
class DeviceList {
 public:
  DeviceList() : bytes_(18404) {}
  void Count(SHORT n) { std::memcpy(bytes_.data(), &n, 2); }
  // Record `index` with the given fields (texts copied over their whole
  // field width when they are that long: no terminator then).
  void Record(int index, DWORD number, BYTE present, const std::string& name, const std::string& paper = "",
              const std::string& orientation = "", const std::string& colour = "", SHORT year = 0,
              const std::string& month = "", const std::string& day = "", const std::string& resolution = "") {
    BYTE* r = bytes_.data() + 4 + size_t(index) * 184;
    std::memset(r, 0, 184);
    std::memcpy(r, &number, 4);
    r[4] = present;
    auto put = [&](size_t at, size_t width, const std::string& text) {
      std::memcpy(r + at, text.data(), std::min(width, text.size()));
    };
    put(5, 32, name);
    put(37, 32, paper);
    put(69, 32, orientation);
    put(101, 32, colour);
    std::memcpy(r + 134, &year, 2);
    put(136, 8, month);
    put(144, 8, day);
    put(152, 32, resolution);
  }
  const BYTE* data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::vector<BYTE> bytes_;
};

std::u16string Name(const UIWorkArea& w, LONG n) { return DevOvlTable_Record(&w, n)->name; }

class DevOvlTable : public ::testing::Test {
 protected:
  std::unique_ptr<pagetest::UiLibrary> lib_ = std::make_unique<pagetest::UiLibrary>();
  std::unique_ptr<UIWorkArea> work_ = std::make_unique<UIWorkArea>();
};

// Before any answer every slot is unknown; an answer names the slots the
// device holds ("*" and their name) and turns the others off.
TEST_F(DevOvlTable, MapsTheDeviceListToTexts) {
  DevOvlTable_Reset(work_.get());
  const DevOvlListRecord* before = DevOvlTable_Record(work_.get(), 37);
  EXPECT_EQ(before->present, 0u);
  EXPECT_EQ(std::u16string(before->name), u"37");
  EXPECT_EQ(std::u16string(before->paper), u"Unknown");
  EXPECT_EQ(std::u16string(before->date), u"Unknown");

  DeviceList list;
  list.Count(3);
  list.Record(0, 5, 1, "Logo", "a4", "Sef", "BLACK", 2024, "12", "05", "Dpi600x600");
  list.Record(1, 7, 1, "\xE8\xA1\xA8", "Letter", "Lef", "FullColor", 0, "12", "05", "Dpi1200");
  list.Record(2, 9, 0, "Hidden", "A3");
  ASSERT_TRUE(DevOvlTable_Fill(work_.get(), list.data(), list.size()));

  struct Case {
    LONG number;
    DWORD present;
    const char16_t *name, *paper, *orientation, *colour, *resolution, *date;
  } cases[] = {
      {5, 1, u"*Logo", u"A4", u"Landscape", u"Black", u"600 dpi", u"2024/12/05"},
      // Keywords the table does not know and a date without a year are unknown.
      {7, 1, u"*\u8868", u"Unknown", u"Portrait", u"Full colour", u"Unknown", u"Unknown"},
      {9, 0, u"9", u"Off", u"Off", u"Off", u"Off", u"Off"},
      {100, 0, u"100", u"Off", u"Off", u"Off", u"Off", u"Off"},
  };
  for (const Case& c : cases) {
    const DevOvlListRecord* r = DevOvlTable_Record(work_.get(), c.number);
    SCOPED_TRACE(c.number);
    EXPECT_EQ(r->present, c.present);
    EXPECT_EQ(std::u16string(r->name), c.name);
    EXPECT_EQ(std::u16string(r->paper), c.paper);
    EXPECT_EQ(std::u16string(r->orientation), c.orientation);
    EXPECT_EQ(std::u16string(r->colour), c.colour);
    EXPECT_EQ(std::u16string(r->resolution), c.resolution);
    EXPECT_EQ(std::u16string(r->date), c.date);
  }
  EXPECT_EQ(DevOvlTable_Record(work_.get(), 0), nullptr);
  EXPECT_EQ(DevOvlTable_Record(work_.get(), 101), nullptr);
}

// A list the device got wrong: a count past the 100 records or below 0,
// record numbers outside 1..100, texts that fill their field without a
// terminator, a buffer too short. Each is read within its bounds.
TEST_F(DevOvlTable, BadListsStayWithinTheirFields) {
  DeviceList full;
  full.Count(300);
  for (int i = 0; i < 100; ++i) full.Record(i, DWORD(100 - i), 1, "N" + std::to_string(100 - i));
  full.Record(3, 0, 1, "zero");
  full.Record(4, 101, 1, "past");
  full.Record(5, 0xFFFFFFFFu, 1, "far");
  full.Record(6, 94, 1, std::string(32, 'A'), std::string(32, 'B'), "Sef", "Black", 2020, std::string(8, '1'),
              std::string(8, '2'), std::string(32, 'D'));
  ASSERT_TRUE(DevOvlTable_Fill(work_.get(), full.data(), full.size()));
  EXPECT_EQ(Name(*work_, 100), u"*N100");
  EXPECT_EQ(Name(*work_, 1), u"*N1");
  // Slots 97, 96 and 95 were the records renumbered out of range.
  for (LONG n : {97, 96, 95}) EXPECT_EQ(DevOvlTable_Record(work_.get(), n)->present, 0u) << n;
  EXPECT_EQ(Name(*work_, 94), u"*" + std::u16string(32, u'A'));
  EXPECT_EQ(std::u16string(DevOvlTable_Record(work_.get(), 94)->paper), u"Unknown");
  EXPECT_EQ(std::u16string(DevOvlTable_Record(work_.get(), 94)->date), u"2020/11111111/22222222");

  DeviceList negative;
  negative.Count(-5);
  negative.Record(0, 1, 1, "One");
  ASSERT_TRUE(DevOvlTable_Fill(work_.get(), negative.data(), negative.size()));
  EXPECT_EQ(Name(*work_, 1), u"1");

  EXPECT_FALSE(DevOvlTable_Fill(work_.get(), full.data(), full.size() - 1));
  EXPECT_EQ(std::u16string(DevOvlTable_Record(work_.get(), 100)->paper), u"Unknown");
  EXPECT_FALSE(DevOvlTable_Fill(work_.get(), nullptr, 0));
}

class DevOvlOrder : public DevOvlTable {
 protected:
  void SetUp() override { printer_ = lib_->AddPrinter(u"Office"); }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
  }
  void Store(const void* bytes, DWORD size, DWORD type = REG_BINARY) {
    WCHAR printer[261] = {}, driver[261] = {}, path[640] = {};
    ASSERT_TRUE(GetPrinterNames(printer_, printer, 261, driver, 261));
    ASSERT_TRUE(UdcGetUserPrinterKeyPath(RegistryVendorName, driver, printer, path, 600));
    lstrcatW(path, u"\\DevOvlDevFile");
    HKEY key = nullptr;
    ASSERT_EQ(OpenThreadUserRegKey(TRUE, path, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Order", 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  HANDLE printer_ = nullptr;
};

TEST_F(DevOvlOrder, StoredOrderRoundTripsAndDamagedOnesGiveOneToHundred) {
  DWORD order[kDevOvlSlots];
  EXPECT_FALSE(DevOvlOrder_LoadFor(printer_, order));
  for (int i = 0; i < kDevOvlSlots; ++i) ASSERT_EQ(order[i], DWORD(i + 1));

  DWORD reversed[kDevOvlSlots];
  for (int i = 0; i < kDevOvlSlots; ++i) reversed[i] = DWORD(kDevOvlSlots - i);
  ASSERT_TRUE(DevOvlOrder_SaveFor(printer_, reversed));
  ASSERT_TRUE(DevOvlOrder_LoadFor(printer_, order));
  EXPECT_EQ(std::memcmp(order, reversed, sizeof order), 0);

  struct Case {
    const char* what;
    std::vector<DWORD> numbers;
    DWORD type;
  };
  auto with = [&](int at, DWORD value) {
    std::vector<DWORD> v(reversed, reversed + kDevOvlSlots);
    v[size_t(at)] = value;
    return v;
  };
  std::vector<DWORD> longer(reversed, reversed + kDevOvlSlots);
  longer.push_back(1);
  const Case cases[] = {
      {"a zero", with(10, 0), REG_BINARY},
      {"past 100", with(10, 101), REG_BINARY},
      {"a number twice", with(10, reversed[11]), REG_BINARY},
      {"short", std::vector<DWORD>(reversed, reversed + 99), REG_BINARY},
      {"long", longer, REG_BINARY},
      {"not binary", std::vector<DWORD>(reversed, reversed + kDevOvlSlots), REG_SZ},
  };
  for (const Case& c : cases) {
    Store(c.numbers.data(), DWORD(c.numbers.size() * sizeof(DWORD)), c.type);
    EXPECT_FALSE(DevOvlOrder_LoadFor(printer_, order)) << c.what;
    for (int i = 0; i < kDevOvlSlots; ++i) ASSERT_EQ(order[i], DWORD(i + 1)) << c.what;
  }
  // An order that is no permutation is never stored.
  EXPECT_FALSE(DevOvlOrder_SaveFor(printer_, with(0, 0).data()));
}

// The rows' ordering: texts unit by unit (descending negated), ties by
// number ascending either way; the opening order by where each number stood.
TEST(DevOvlFileRows, ComparatorSortsByColumnWithTiesByNumber) {
  auto row = [](const char16_t* number, const char16_t* name, const char16_t* colour) {
    DevOvlFileRow r;
    r.text[0] = number;
    r.text[1] = name;
    r.text[4] = colour;
    return r;
  };
  const DevOvlFileRow a = row(u"   3", u"*b", u"Black"), b = row(u"  12", u"*a", u"Black"),
                      c = row(u"   7", u"*B", u"Off");
  DWORD opening[kDevOvlSlots] = {};
  opening[2] = 5;   // number 3 stood at row 5
  opening[11] = 1;  // 12 at row 1
  opening[6] = 9;   // 7 at row 9
  struct Case {
    const DevOvlFileRow *x, *y;
    int column, step, sign;
  } cases[] = {
      {&a, &b, 4, 1, -1}, {&a, &b, 4, 2, -1},  // same colour: "   3" before "  12" both ways
      {&a, &c, 4, 1, -1}, {&a, &c, 4, 2, 1},
      {&b, &a, 1, 1, -1}, {&c, &a, 1, 1, -1},  // "*B" < "*a" < "*b": ordinal, with case
      {&a, &b, 1, 2, -1}, {&b, &a, 1, 2, 1},
      {&b, &a, 0, 0, -1}, {&a, &c, 3, 0, -1}, {&c, &c, 0, 0, 0},
  };
  for (const Case& k : cases) {
    const int result = DevOvlFile_Compare(*k.x, *k.y, k.column, k.step, opening);
    EXPECT_EQ((result > 0) - (result < 0), k.sign) << vlmtest::U8(k.x->text[0]) << " " << vlmtest::U8(k.y->text[0])
                                                   << " column " << k.column << " step " << k.step;
  }
  EXPECT_EQ(DevOvlFile_Number(u"  37"), 37u);
  EXPECT_EQ(DevOvlFile_Number(u""), 0u);
  // The same column cycles ascending, descending, opening order; another starts ascending.
  EXPECT_EQ(DevOvlFile_NextStep(0, 0, 0), 1);
  EXPECT_EQ(DevOvlFile_NextStep(1, 1, 1), 2);
  EXPECT_EQ(DevOvlFile_NextStep(1, 2, 1), 0);
  EXPECT_EQ(DevOvlFile_NextStep(1, 2, 3), 1);
}

}  // namespace

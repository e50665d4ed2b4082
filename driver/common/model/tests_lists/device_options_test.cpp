// The installed-option table, the DevOption template defaults, the media
// switches, "DD-FixSetting" and forced secure printing.
#include <vlmplat/spooler.h>

#include "lists_fixture.h"
#include "model/device_options.h"
#include "spool/driver_package.h"

using namespace liststest;

namespace {

// The table has a free function of its own, so a plain delete must not be used. unique_ptr does
// not call the deleter for null, the result of a refused load.
struct TableDeleter {
  void operator()(DeviceOptionTable* table) const { FreeDeviceOptionTable(table); }
};
using Table = std::unique_ptr<DeviceOptionTable, TableDeleter>;

// Writes a value list as "keyword=id" pairs. A missing option gives "(no option)" and an option
// without values gives an empty text, so the two cannot be confused.
std::string Values(const DeviceOptionRow* row) { return row ? KeywordIds(row->values) : "(no option)"; }

TEST(DeviceOptions, SampleModelTableAndDefaultIndexes) {
  OpenFile file(SampleModelBytes());
  Desc desc = NewDesc();
  // Needed for DevUserAuthentic_InterSV to appear in the values expected below; with 0 that value
  // is left out.
  desc->InterimAuthenticSetting = 1;
  DevOption tmpl = {};
  tmpl.OptionIndex[20] = 99;  // cleared by the build
  Table table(LoadDeviceOptionTable(file, desc.get(), &tmpl));
  ASSERT_TRUE(table);
  ASSERT_EQ(CountDeviceOptions(table.get()), 8);
  EXPECT_EQ(tmpl.OptionCount, 8u);
  // The row behind the eighth option ends the table and carries a row size like the others.
  EXPECT_EQ(table.get()[8].rowSize, 148u);
  // This lookup ignores case, unlike IsDevOptionSet, which compares exactly.
  const DeviceOptionRow* hdd = FindDeviceOption(table.get(), "ophdd");
  ASSERT_NE(hdd, nullptr);
  EXPECT_EQ(hdd->index, 4);
  EXPECT_EQ(hdd->rowSize, 148u);
  EXPECT_EQ(Narrow(hdd->displayName), "Hard disk");
  EXPECT_EQ(Values(hdd), "DisOpHDD=0,EnaOpHDD=1");
  EXPECT_EQ(hdd->values->iconId, OPTION_ICON_WARNING);
  // The template takes the id of the default value, stored at the option's position: OpHDD is
  // option 4 and its default EnaOpHDD has id 1.
  EXPECT_EQ(tmpl.OptionIndex[4], 1u);  // EnaOpHDD
  EXPECT_EQ(tmpl.OptionIndex[0], 0u);
  EXPECT_EQ(tmpl.OptionIndex[20], 0u);
  EXPECT_EQ(Values(FindDeviceOption(table.get(), "DevUserAuthentication")),
            "DevUserAuthentic_Dis=0,DevUserAuthentic_Engin=1,DevUserAuthentic_InterSV=2,DevUserAuthentic_GeneralSV=3");
  // Without fixed-secure-print mode 2 the option keeps no values.
  EXPECT_EQ(Values(FindDeviceOption(table.get(), "OpFixSecurePrint")), "");

  std::string dump;
  DumpDeviceOptionTable(dump, table.get());
  EXPECT_NE(dump.find("DeviceOption: 8 options"), std::string::npos) << dump;
  // 144 is the size of a value row here, not the 148 of the option row that holds the list.
  EXPECT_NE(dump.find("  OpHDD: rowSize 144, 2 rows"), std::string::npos) << dump;
}

// Ids are given after filtering. Without the intermediate server DevUserAuthentic_InterSV drops
// out, DevUserAuthentic_Server moves from id 2 to 1, and the default index moves with it. An
// option whose values are dropped stays in the table with an empty list and index 0, so the
// options behind it keep their positions.
TEST(DeviceOptions, ValueFiltersAndPositions) {
  const std::string source = R"(
entry DeviceOption records record28
  row key=DevUserAuthentication text="Auth"
  row key=OpFixSecurePrint text="Fixed"
end
entry DevUserAuthentication elements default=DevUserAuthentic_Server
  DevUserAuthentic_Off "Off"
  DevUserAuthentic_InterSV "Inter"
  DevUserAuthentic_Server "Server"
end
entry OpFixSecurePrint elements default=EnaOpFixSecurePrint
  DisOpFixSecurePrint "Off"
  EnaOpFixSecurePrint "On"
end
)";
  struct Case {
    const char* name;
    LONG interim;
    LONG fixMode;
    const char* auth;
    const char* fixed;
    DWORD authDefault;
    DWORD fixedDefault;
  };
  const Case cases[] = {
      {"no intermediate server, mode 0", 0, 0, "DevUserAuthentic_Off=0,DevUserAuthentic_Server=1", "", 1, 0},
      {"intermediate server, mode 2", 1, 2,
       "DevUserAuthentic_Off=0,DevUserAuthentic_InterSV=1,DevUserAuthentic_Server=2",
       "DisOpFixSecurePrint=0,EnaOpFixSecurePrint=1", 2, 1},
      {"mode 1 drops the values too", 1, 1,
       "DevUserAuthentic_Off=0,DevUserAuthentic_InterSV=1,DevUserAuthentic_Server=2", "", 2, 0},
  };
  // Opened once for all cases: the filters depend on the description alone, so each load starts
  // from the same entries.
  OpenFile file(source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desc desc = NewDesc();
    desc->InterimAuthenticSetting = c.interim;
    desc->FixSecurePrintMode = c.fixMode;
    DevOption tmpl = {};
    Table table(LoadDeviceOptionTable(file, desc.get(), &tmpl));
    ASSERT_TRUE(table);
    EXPECT_EQ(Values(&table.get()[0]), c.auth);
    EXPECT_EQ(Values(&table.get()[1]), c.fixed);
    EXPECT_EQ(tmpl.OptionIndex[0], c.authDefault);
    EXPECT_EQ(tmpl.OptionIndex[1], c.fixedDefault);
  }
}

// The DevOption holds 64 value indexes: a table of 64 or 70 options loads
// whole, and only the first 64 give the template a default index and count.
TEST(DeviceOptions, MoreThan64OptionsKeepTheTable) {
  // 64 fills the index array exactly and 70 goes past it.
  for (int count : {64, 70}) {
    std::string source = "entry DeviceOption records record28\n";
    std::string values;
    for (int i = 0; i < count; ++i) {
      std::string k = "Op" + std::to_string(i);
      source += "  row key=" + k + "\n";
      // The default is the second value, so a correctly set index is 1, which differs both from a
      // cleared 0 and from the 7 stored below.
      values += "entry " + k + " elements default=" + k + "_B\n  " + k + "_A \"a\"\n  " + k + "_B \"b\"\nend\n";
    }
    OpenFile file(source + "end\n" + values);
    DevOption tmpl = {};
    tmpl.OptionIndex[0] = 7;
    // The description may be null.
    Table table(LoadDeviceOptionTable(file, nullptr, &tmpl));
    ASSERT_TRUE(table) << count;
    EXPECT_EQ(CountDeviceOptions(table.get()), count);
    EXPECT_EQ(tmpl.OptionCount, 64u);
    EXPECT_EQ(tmpl.OptionIndex[0], 1u);
    EXPECT_EQ(tmpl.OptionIndex[63], 1u);
    EXPECT_EQ(tmpl.EMFSpool, 0);  // nothing behind the 64 indexes was touched
    // A row past the 64 keeps its values but holds none in a DevOption.
    const DeviceOptionRow* last = FindDeviceOption(table.get(), ("Op" + std::to_string(count - 1)).c_str());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->index, count - 1);
    EXPECT_STREQ(NextOptionRow(last->values)->keyword, ("Op" + std::to_string(count - 1) + "_B").c_str());
    // With 64 options the last one has index 63 and a slot in the DevOption. With 70 its index is
    // 69, so no value counts as selected.
    EXPECT_EQ(SelectedDeviceOption(last, &tmpl) != nullptr, count <= 64);
    // Op69_A has id 0. If a missing slot were read as 0, the option would wrongly count as set.
    EXPECT_FALSE(IsDevOptionSet(&tmpl, table.get(), "Op69", "Op69_A"));
  }
}

TEST(DeviceOptions, MissingEntriesGiveNoTable) {
  DevOption tmpl = {};
  // A leftover count must go back to 0 even when the load fails, since otherwise the template
  // would claim options for which there is no table.
  tmpl.OptionCount = 5;
  OpenFile noTable(std::string("entry Other none\nend\n"));
  EXPECT_EQ(LoadDeviceOptionTable(noTable, nullptr, &tmpl), nullptr);
  EXPECT_EQ(tmpl.OptionCount, 0u);
  // An option without its value entry makes the table unusable.
  OpenFile noValues(std::string(R"(
entry DeviceOption records record28
  row key=OpA
  row key=OpB
end
entry OpA elements
  A1 "a"
end
)"));
  EXPECT_EQ(LoadDeviceOptionTable(noValues, nullptr, &tmpl), nullptr);
  // Loading the value list of that one option fails in the same way.
  EXPECT_EQ(LoadDeviceOptionLists("OpB", noValues, nullptr, nullptr), nullptr);
}

// Patches single numbers in a compiled file: at entry offset 52 the count and at 56 the place of
// the default element. Each block starts from a fresh copy, so the damage does not add up.
TEST(DeviceOptions, BrokenCountsStayInsideTheFile) {
  std::vector<uint8_t> bytes = Compile(R"(
entry DeviceOption records record28
  row key=OpA
end
entry OpA elements default=A2
  A1 "a"
  A2 "b"
end
)");
  const uint32_t device = EntryOffset(bytes, "DeviceOption");
  const uint32_t values = EntryOffset(bytes, "OpA");
  {
    // A default element past the end: no default, the option stays at 0.
    std::vector<uint8_t> broken = bytes;
    // Two bytes before the end of the file: the place itself lies inside, but an element starting
    // there would run out of it.
    PatchU32(broken, values + 56, static_cast<uint32_t>(broken.size()) - 2);
    OpenFile file(broken);
    DevOption tmpl = {};
    tmpl.OptionIndex[0] = 5;
    Table table(LoadDeviceOptionTable(file, nullptr, &tmpl));
    ASSERT_TRUE(table);
    // Just the default is lost; the values still load with their usual ids.
    EXPECT_EQ(Values(table.get()), "A1=0,A2=1");
    EXPECT_EQ(tmpl.OptionIndex[0], 0u);
  }
  {
    // A huge option count: the rows behind the real one name no value entry,
    // so the table is refused; nothing is read or allocated beyond the file.
    std::vector<uint8_t> broken = bytes;
    PatchU32(broken, device + 52, 0x40000000u);
    PatchU32(broken, values + 52, 0xFFFFFFFFu);
    OpenFile file(broken);
    DevOption tmpl = {};
    Table table(LoadDeviceOptionTable(file, nullptr, &tmpl));
    EXPECT_FALSE(table);
    // The value list loads in spite of its count of 0xFFFFFFFF, so it is the option rows that make
    // the whole table fail.
    EXPECT_TRUE(LoadDeviceOptionLists("OpA", file, nullptr, nullptr) != nullptr);
  }
}

TEST(DeviceOptions, IsDevOptionSetComparesExactly) {
  OpenFile file(SampleModelBytes());
  Desc desc = NewDesc();
  // Set before the load, because OpFixSecurePrint keeps its values in mode 2 alone and the checks
  // of option 5 below need them.
  desc->FixSecurePrintMode = 2;
  DevOption dev = {};
  Table table(LoadDeviceOptionTable(file, desc.get(), &dev));
  ASSERT_TRUE(table);
  dev.OptionIndex[1] = 1;  // OpA3Unit = DisOpA3Unit
  EXPECT_TRUE(IsDevOptionSet(&dev, table.get(), "OpA3Unit", "DisOpA3Unit"));
  EXPECT_FALSE(IsDevOptionSet(&dev, table.get(), "OpA3Unit", "EnaOpA3Unit"));
  // Neither keyword may differ in case: first the option's, then the value's.
  EXPECT_FALSE(IsDevOptionSet(&dev, table.get(), "opa3unit", "DisOpA3Unit"));
  EXPECT_FALSE(IsDevOptionSet(&dev, table.get(), "OpA3Unit", "disopa3unit"));
  dev.OptionIndex[1] = 7;  // no such value
  EXPECT_FALSE(IsDevOptionSet(&dev, table.get(), "OpA3Unit", "DisOpA3Unit"));
  EXPECT_FALSE(IsDevOptionSet(&dev, nullptr, "OpA3Unit", "DisOpA3Unit"));

  // Forced secure printing by the model's mode.
  desc->FixSecurePrintMode = 2;
  dev.OptionIndex[5] = 1;  // EnaOpFixSecurePrint
  // Mode 2 goes by the installed option at position 5, mode 1 by the DevOption's own
  // FixSecurePrint field, and mode 0 gives FALSE even with that field set. The steps below change
  // one input at a time, so their order matters: each check relies on the state left by the one
  // before.
  EXPECT_TRUE(IsFixSecurePrint(desc.get(), &dev, table.get()));
  dev.OptionIndex[5] = 0;
  EXPECT_FALSE(IsFixSecurePrint(desc.get(), &dev, table.get()));
  desc->FixSecurePrintMode = 1;
  EXPECT_FALSE(IsFixSecurePrint(desc.get(), &dev, table.get()));
  dev.FixSecurePrint = 1;
  EXPECT_TRUE(IsFixSecurePrint(desc.get(), &dev, table.get()));
  FixSettingRecord record = {};
  record.count = 1;
  std::strcpy(record.rows[0].key, "outputmethod");
  // A fixed setting for the output method cancels the forced secure printing, and the key is
  // matched without regard to case. A fixed setting for another key, such as "Staple", leaves it
  // in force.
  EXPECT_FALSE(IsFixSecurePrintForRecord(desc.get(), &dev, table.get(), &record));
  std::strcpy(record.rows[0].key, "Staple");
  EXPECT_TRUE(IsFixSecurePrintForRecord(desc.get(), &dev, table.get(), &record));
  desc->FixSecurePrintMode = 0;
  EXPECT_FALSE(IsFixSecurePrint(desc.get(), &dev, table.get()));
}

// A paper name the model knows gives its id, 1 for "Letter"; an unknown or missing name gives the
// default, 9. OverlayShared becomes 1 for the switch value 1, while 0 and 2 both give 0.
TEST(DeviceOptions, TemplateDefaults) {
  OpenFile file(SampleModelBytes());
  struct Case {
    const char* name;
    const char* paper;
    LONG overlaySwitch;
    SHORT paperId;
    SHORT overlay;
  };
  const Case cases[] = {
      {"country paper", "Letter", 1, 1, 1},
      {"unknown paper: the default", "NoSuchPaper", 0, 9, 0},
      {"no paper given", nullptr, 2, 9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Desc desc = NewDesc();
    desc->Overlay_Shared = c.overlaySwitch;
    DevOption tmpl = {};
    // Set beforehand to show that loading the defaults leaves the tray flags and AutoAcquisition
    // alone.
    for (DevOptionTray& tray : tmpl.InTrayInfo) tray.trayFlag = 1;
    tmpl.AutoAcquisition = 1;
    LoadDevOptionDefaults(file, desc.get(), c.paper, &tmpl);
    for (const DevOptionTray& tray : tmpl.InTrayInfo) {
      // The unary plus hands the macro a promoted copy instead of a reference to the field.
      EXPECT_EQ(+tray.paperId, c.paperId);
      EXPECT_EQ(+tray.mediaType, 256);
      EXPECT_EQ(+tray.mediaWeight, 257);
      EXPECT_EQ(+tray.mediaColor, 257);
      EXPECT_EQ(tray.prePunched, 0);  // the sample's "not punched" is id 0: the template keeps its 0
      EXPECT_EQ(+tray.trayFlag, 1);
    }
    EXPECT_EQ(+tmpl.AutoAcquisition, 1);
    EXPECT_EQ(+tmpl.EMFSpool, 1);
    EXPECT_EQ(+tmpl.EncryptionKey, 0);
    EXPECT_EQ(+tmpl.ConfirmFaxNumber, 1);
    EXPECT_EQ(+tmpl.OverlayShared, c.overlay);
  }
  // Missing entries and zero ids leave the template's values.
  OpenFile sparse(std::string(R"(
entry MediaType records item_record default=M0
  row key=M0 id=0
end
entry EMFSpool records record28 default=Off
  row key=Off id=0
end
)"));
  DevOption tmpl = {};
  // Three kinds of old value: mediaType has an entry whose default id is 0 and is kept, paperId
  // has no entry and is kept, and EMFSpool has an entry and is replaced although its id is 0 as
  // well.
  tmpl.InTrayInfo[3].mediaType = 256;
  tmpl.InTrayInfo[3].paperId = 9;
  tmpl.EMFSpool = 5;
  tmpl.AutoAcquisition = 1;
  LoadDevOptionDefaults(sparse, nullptr, "A4", &tmpl);
  EXPECT_EQ(+tmpl.InTrayInfo[3].mediaType, 256);
  EXPECT_EQ(+tmpl.InTrayInfo[3].paperId, 9);
  EXPECT_EQ(+tmpl.EMFSpool, 0);  // the entry exists: its default replaces
  EXPECT_EQ(+tmpl.AutoAcquisition, 1);
}

// Dialog type 2 takes away the weight, type 3 takes away all three, and 0 behaves like 1.
TEST(DeviceOptions, MediaSwitchesByDialogType) {
  struct Case {
    LONG dialog;
    BOOL weight, color, punched;
  };
  const Case cases[] = {{1, TRUE, TRUE, TRUE}, {2, FALSE, TRUE, TRUE}, {3, FALSE, FALSE, FALSE}, {0, TRUE, TRUE, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    Desc desc = NewDesc();
    desc->Dlg_MediaType = c.dialog;
    // All three fields are on, so the dialog type alone decides the results.
    desc->MediaWeight = desc->MediaColor = desc->MediaPrePunched = 1;
    EXPECT_EQ(IsMediaWeightEnabled(desc.get()), c.weight);
    EXPECT_EQ(IsMediaColorEnabled(desc.get()), c.color);
    EXPECT_EQ(IsMediaPrePunchedEnabled(desc.get()), c.punched);
    // The field counts as well: without it the colour is off for every dialog type in the table.
    desc->MediaColor = 0;
    EXPECT_FALSE(IsMediaColorEnabled(desc.get()));
  }
}

// ---- "DD-FixSetting" ------------------------------------------------------------------------------

class FixSetting : public ::testing::Test {
 protected:
  // The printer has to be added before it can be opened. All access is requested because Store
  // writes printer data through this handle.
  void SetUp() override {
    VlmPrinterSetup setup = {u"Office", u"QX380-2 Series", u"IP_192.0.2.10", 0};
    ASSERT_TRUE(AddPrinterWithDriverPackage(setup, reinterpret_cast<LPCWSTR>(folder_.c_str())));
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    WCHAR name[] = u"Office";
    ASSERT_TRUE(OpenPrinterW(name, &printer_, &defaults));
  }
  void TearDown() override {
    // TearDown also runs after SetUp has failed, when there may be no handle to close.
    if (printer_) ClosePrinter(printer_);
  }
  // Writes under one fixed name, so each call replaces the record stored before it.
  void Store(const std::vector<uint8_t>& bytes) {
    WCHAR name[] = u"DD-FixSetting";
    ASSERT_EQ(SetPrinterDataW(printer_, name, REG_BINARY, const_cast<LPBYTE>(bytes.data()),
                              static_cast<DWORD>(bytes.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
  }
  // Builds the bytes of a stored record. The count is taken as given and may disagree with the
  // number of rows, and size cuts or pads the result. A whole record is 4 bytes of count and 7
  // rows of 32 + 32 bytes: 4 + 7 * 64 = 452.
  static std::vector<uint8_t> Record(uint32_t count, std::vector<std::pair<std::string, std::string>> rows,
                                     size_t size = FIXSETTING_SIZE) {
    std::vector<uint8_t> bytes(size, 0);
    FixSettingRecord record = {};
    record.count = count;
    for (size_t i = 0; i < rows.size() && i < FIXSETTING_MAX_ROWS; ++i) {
      // A text of 32 characters fills its field and leaves no room for a terminator; a shorter one
      // ends in the zeros already there.
      std::memcpy(record.rows[i].key, rows[i].first.data(), std::min<size_t>(32, rows[i].first.size()));
      std::memcpy(record.rows[i].value, rows[i].second.data(), std::min<size_t>(32, rows[i].second.size()));
    }
    // A size of 451 loses the last byte, and 453 keeps one zero byte behind the record.
    if (size > 0) std::memcpy(bytes.data(), &record, std::min(size, sizeof record));
    return bytes;
  }

  // Declared first, so the temporary system root exists before the other members and is destroyed
  // after them, once TearDown has closed the printer.
  vlmtest::TempSysRoot root_;
  std::u16string folder_ = vlmtest::U16(VLM_TEST_DRIVER_DIR);
  HANDLE printer_ = nullptr;
};

TEST_F(FixSetting, OnlyAWhole452ByteRecordCounts) {
  FixSettingRecord record;
  // Filled with a pattern, so a count of 0 after a failed read proves that the function cleared
  // it.
  std::memset(&record, 0xAB, sizeof record);
  EXPECT_FALSE(GetFixSetting(printer_, &record)) << "no value";
  EXPECT_EQ(record.count, 0u);

  struct Case {
    const char* name;
    size_t size;
    BOOL result;
  };
  const Case cases[] = {{"451 bytes", 451, FALSE}, {"453 bytes", 453, FALSE}, {"empty", 0, FALSE},
                        {"452 bytes", 452, TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Store(Record(2, {{"OutputMethod", "Secure"}, {"Staple", "Off"}}, c.size));
    std::memset(&record, 0xAB, sizeof record);
    EXPECT_EQ(GetFixSetting(printer_, &record), c.result);
    EXPECT_EQ(record.count, c.result ? 2u : 0u);
    // After a refused record the count is 0, so no key is found and a caller need not test the
    // result first.
    EXPECT_EQ(IsFixSettingKey(&record, "outputmethod"), c.result);
  }
}

TEST_F(FixSetting, KeysAreLookedUpInTheCountedRowsOnly) {
  // Seven full rows, a key of 32 characters without terminator, a count of 9.
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < 6; ++i) rows.push_back({"Key" + std::to_string(i), "v"});
  rows.push_back({std::string(32, 'Z'), std::string(32, 'V')});
  // The stored count of 9 exceeds the 7 rows of the record. It is returned unchanged, so the
  // lookup has to stop at the seventh row by itself.
  Store(Record(9, rows));
  FixSettingRecord record;
  ASSERT_TRUE(GetFixSetting(printer_, &record));
  EXPECT_EQ(record.count, 9u);
  EXPECT_TRUE(IsFixSettingKey(&record, "KEY5"));
  // Matches a key without a terminator over its full 32 characters, again ignoring case.
  EXPECT_TRUE(IsFixSettingKey(&record, std::string(32, 'z').c_str()));
  // The beginning of a key is not a match.
  EXPECT_FALSE(IsFixSettingKey(&record, "Key"));
  // A smaller count hides the rows behind it: Key0 to Key2 remain, and Key5 is no longer found
  // although its bytes are still there.
  record.count = 3;
  EXPECT_FALSE(IsFixSettingKey(&record, "Key5"));
  EXPECT_TRUE(IsFixSettingKey(&record, "Key2"));
}

// Works like the check with a record, but reads the fixed settings from the printer. The option
// table may be null here, since mode 1 does not need it.
TEST_F(FixSetting, ForcedSecurePrintForThePrinter) {
  Desc desc = NewDesc();
  desc->FixSecurePrintMode = 1;
  DevOption dev = {};
  dev.FixSecurePrint = 1;
  EXPECT_TRUE(IsFixSecurePrintForPrinter(desc.get(), &dev, nullptr, printer_)) << "no fixed settings";
  Store(Record(1, {{"OutputMethod", "Normal"}}));
  // The key alone decides: the forced mode is dropped whatever value, here "Normal", the output
  // method is fixed to.
  EXPECT_FALSE(IsFixSecurePrintForPrinter(desc.get(), &dev, nullptr, printer_));
  Store(Record(1, {{"Staple", "On"}}));
  EXPECT_TRUE(IsFixSecurePrintForPrinter(desc.get(), &dev, nullptr, printer_));
}

}  // namespace

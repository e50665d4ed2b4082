// The model record builder: ranges, device facts, machines, and broken
// description files (which keep the defaults and never read out of bounds).
#include "model/dump.h"
#include "model_fixture.h"
#include "testsupport/allocfault/alloc_fault.h"

using modeltest::BuildFromBytes;
using modeltest::BuildFromSource;
using modeltest::Compile;
using modeltest::kRecordKinds;

namespace {

TEST(Builder, FileWithoutRangeEntriesKeepsRangeDefaults) {
  // The source compiles to a file that opens normally but has none of the range entries, so the
  // values below come from the builder itself and not from a failed open.
  modeltest::Record d = BuildFromSource("entry Nothing none\nend\n");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ZoomMax, 400);
  EXPECT_EQ(d->ZoomMin, 25);
  EXPECT_EQ(d->DensityMax, 0);
  EXPECT_EQ(d->DensityMin, 0);
  EXPECT_EQ(d->DPENumberingStartNumMax, 9999);
  EXPECT_EQ(d->DPENumberingStartNumMin, 1);
  EXPECT_EQ(d->DPEPageNumStartNumMax, 99999);
  EXPECT_EQ(d->CopiesMax, 0);
  EXPECT_EQ(d->DmColor, 1);
  EXPECT_EQ(d->PrintRateUnit, 0);
  EXPECT_EQ(d->MachineEncryption, 0);
  EXPECT_EQ(d->MachineCount, 0);
  EXPECT_EQ(d->MachineList, nullptr);
  EXPECT_EQ(d->PaperSizeList, nullptr);
}

TEST(Builder, RangesTakeMaximumMinimumOrTheFirstSet) {
  modeltest::Record d = BuildFromSource(R"(
entry Copies none
  range min=1 max=70000 default=1
end
entry UserPaper_Width none
  range min=900 max=2970 default=2100 firstLow=5 firstHigh=6
end
entry UserLongLengthPaper_Length none
  range min=1 max=2 firstLow=4321 firstHigh=12000
end
entry UserLargePaper_Width none
  range firstLow=2971 firstHigh=3200
end
entry NME_StartNumber none
  range min=1 max=9999
end
entry Dnst_Density none
  range min=-3 max=3
end
entry Zoom none
  range min=0 max=-5
end
entry CPE_StartNumber none
  range min=2 max=999
end
entry DPE_NumberingStartNum none
  range min=3 max=777
end
)");
  ASSERT_NE(d, nullptr);
  // 70000 is 0x11170, so the 16-bit field keeps 0x1170, which is 4464, instead of stopping at
  // 32767.
  EXPECT_EQ(d->CopiesMax, static_cast<SHORT>(70000 & 0xFFFF));  // the low 16 bits
  EXPECT_EQ(d->CopiesMin, 1);
  // This entry gives both pairs, and min and max win: firstLow=5 and firstHigh=6 leave no trace.
  EXPECT_EQ(d->UserPaperWidthMin, 900);
  EXPECT_EQ(d->UserPaperWidthMax, 2970);
  // Here the choice is the other way round: firstLow and firstHigh (4321 to 12000) are taken
  // although min=1 and max=2 are present.
  EXPECT_EQ(d->LongLengthLengthMin, 4321);
  EXPECT_EQ(d->LongLengthLengthMax, 12000);
  EXPECT_EQ(d->LargePaperWidthMin, 2971);
  EXPECT_EQ(d->LargePaperWidthMax, 3200);
  EXPECT_EQ(d->NMEStartNumberMax, 9999);
  EXPECT_EQ(d->DensityMax, 3);
  // A negative minimum must survive, so density needs signed storage.
  EXPECT_EQ(d->DensityMin, -3);
  // A range of 0 to -5 does not replace the zoom defaults; both stay at 400 and 25.
  EXPECT_EQ(d->ZoomMax, 400);
  EXPECT_EQ(d->ZoomMin, 25);
  EXPECT_EQ(d->CPEStartNumberMax, 999);
  EXPECT_EQ(d->CPEStartNumberMin, 2);
  EXPECT_EQ(d->DPENumberingStartNumMax, 777);
  EXPECT_EQ(d->DPENumberingStartNumMin, 3);
}

TEST(Builder, DateTimePageType2AndThePageNumberRange) {
  // With no page number entry, TYPE2 alone lowers the default maximum from 99999 to 9999.
  modeltest::Record without = BuildFromSource(modeltest::FeatureSource("DateTimePage_DlgType = TYPE2"));
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(without->DPEPageNumStartNumMax, 9999);
  EXPECT_EQ(without->DPEPageNumStartNumMin, 1);
  // The same switch together with an explicit range: the entry's 2 to 500 must win over the limit
  // that TYPE2 sets.
  modeltest::Record with = BuildFromSource(modeltest::FeatureSource("DateTimePage_DlgType = TYPE2") +
                                           "entry DPE_PageNumStartNum none\n  range min=2 max=500\nend\n");
  ASSERT_NE(with, nullptr);
  EXPECT_EQ(with->DPEPageNumStartNumMax, 500);
  EXPECT_EQ(with->DPEPageNumStartNumMin, 2);
  // This limit is a separate field, so the maximum of 500 from DPE_PageNumStartNum must not reach
  // it.
  EXPECT_EQ(with->PageNumStartPageMax, 9999);
}

TEST(Builder, DevInfoValues) {
  // Each row holds the lines of a DevInfo table, a check on the finished record and a label for
  // the failure message. To cover another value, add a row; a row may hold several settings
  // separated by newlines.
  struct Row {
    const char* rows;
    std::function<bool(const DeviceDescription&)> check;
    const char* what;
  } rows[] = {
      {"PDLType = 2.1", [](const DeviceDescription& d) { return d.PDLClass == 2 && d.PDLRevision == 1; }, "2.1"},
      {"PDLType = 10.2", [](const DeviceDescription& d) { return d.PDLClass == 10 && d.PDLRevision == 2; }, "10.2"},
      {"PDLType = XL", [](const DeviceDescription& d) { return d.PDLClass == 0 && d.PDLRevision == 0; }, "no digits"},
      {"PrintRateUnit = ppm", [](const DeviceDescription& d) { return d.PrintRateUnit == 1; }, "ppm"},
      {"PrintRateUnit = cps", [](const DeviceDescription& d) { return d.PrintRateUnit == 2; }, "CPS"},
      {"PrintRateUnit = LPM", [](const DeviceDescription& d) { return d.PrintRateUnit == 3; }, "LPM"},
      {"PrintRateUnit = IPM", [](const DeviceDescription& d) { return d.PrintRateUnit == 4; }, "IPM"},
      {"MachineEncryption = AES", [](const DeviceDescription& d) { return d.MachineEncryption == 1; }, "AES"},
      {"MachineEncryption = DES", [](const DeviceDescription& d) { return d.MachineEncryption == 2; }, "DES"},
      {"dmColor = UI_SelectColor", [](const DeviceDescription& d) { return d.DmColor == 3; }, "UI_SelectColor"},
      {"dmColor = DMCOLOR_MONOCHROME", [](const DeviceDescription& d) { return d.DmColor == 2; }, "mono"},
      {"dmColor = DMCOLOR_COLOR", [](const DeviceDescription& d) { return d.DmColor == 1; }, "other dmColor"},
      {"Staple = TRUE\nColorDevice = true", [](const DeviceDescription& d) { return d.DevStaple == 1 && d.ColorDevice == 1; }, "TRUE"},
      {"Staple = YES", [](const DeviceDescription& d) { return d.DevStaple == 0; }, "not TRUE"},
      {"PrintRate = 38\nPrintRatePPM = -4\nPrintableWidth = 4960",
       [](const DeviceDescription& d) { return d.PrintRate == 38 && d.PrintRatePPM == -4 && d.PrintableWidth == 4960; }, "numbers"},
  };
  for (const Row& row : rows) {
    // A new record per row keeps one row's values from satisfying the check of the next.
    modeltest::Record d = BuildFromSource(std::string("entry DevInfo table64\n") + row.rows + "\nend\n");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(row.check(*d)) << row.what;
  }
}

TEST(Builder, FigureTypeAndCountry) {
  // The record kinds go first because the Country entry refers to country_record.
  modeltest::Record d = BuildFromSource(std::string(kRecordKinds) + R"(
entry PaperSizeFigure table64
  FigureType = mfp
end
entry Country records country_record
  row code=81
  row code=1
end
)");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->PaperSizeFigureMFP, 1);
  // The table lists 81 and then 1; the record keeps the code of the first row.
  EXPECT_EQ(d->CountryCode, 81u);
}

// Shared with the damage test below, which patches the compiled form by offset: the item count
// sits at 32 and the items reference at 36 in a 40-byte machine record. Third has a count of zero
// and no items reference.
const char* const kThreeMachines = R"(
array A machine_item
  row key=PrintableWidth value=4960
  row key=QAPIVersion value=3.1
end
array B machine_item
  row key=PrintRate value=45
end
entry MachineInfo records machine_record
  row name=First itemCount=2 items=@A
  row name=Second itemCount=1 items=@B
  row name=Third itemCount=0
end
)";

TEST(Builder, ThreeMachinesGiveFourRowsTheLastEmpty) {
  modeltest::Record d = BuildFromSource(std::string(kRecordKinds) + kThreeMachines);
  ASSERT_NE(d, nullptr);
  // The count includes an empty closing row, so three machines give 4. Item lists follow the same
  // rule: First has two items and reports 3.
  ASSERT_EQ(d->MachineCount, 4);
  ASSERT_NE(d->MachineList, nullptr);
  EXPECT_STREQ(d->MachineList[0].name, "First");
  ASSERT_EQ(d->MachineList[0].itemCount, 3);
  EXPECT_STREQ(d->MachineList[0].items[1].key, "QAPIVersion");
  EXPECT_STREQ(d->MachineList[0].items[1].value, "3.1");
  EXPECT_STREQ(d->MachineList[0].items[2].key, "");
  EXPECT_STREQ(d->MachineList[1].items[0].value, "45");
  // A machine without items still gets a list that holds just the closing row.
  EXPECT_EQ(d->MachineList[2].itemCount, 1);
  EXPECT_STREQ(d->MachineList[3].name, "");
  EXPECT_EQ(d->MachineList[3].itemCount, 0);
  // The closing machine row has no item list at all, so code that walks MachineCount rows meets a
  // null pointer here, and itemCount - 1 would be -1.
  EXPECT_EQ(d->MachineList[3].items, nullptr);
}

TEST(Builder, NullFileAndEmptyFileGiveTheDefaultsAndDestroyCleanly) {
  modeltest::Record none(CreateDeviceDescription(nullptr, ModelReader::UiLibrary));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->ZoomMax, 400);
  EXPECT_EQ(none->Pattern, 1);
  // A file of zero bytes still has to open, since the fixture expects a file handle; the defaults
  // then come from a file without content, unlike the null handle above.
  modeltest::Record empty = BuildFromBytes({});
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->ZoomMin, 25);
  EXPECT_EQ(empty->MachineList, nullptr);
  DestroyDeviceDescription(nullptr);
}

// Counts and offsets that point past the end of the file are cut to what
// the file holds; texts that fill their fields get a terminator.
TEST(BrokenInput, CountsAndOffsetsPastTheEndAreBounded) {
  std::vector<uint8_t> bytes = Compile(std::string(kRecordKinds) + kThreeMachines +
                                       "entry FeatureSetting table64\n  TonerSave = Enable\nend\n");
  DWORD machines = modeltest::EntryOffset(bytes, "MachineInfo");
  DWORD features = modeltest::EntryOffset(bytes, "FeatureSetting");
  // The lookup returns 0 when it fails, and patching relative to 0 would damage the start of the
  // file instead of the entry.
  ASSERT_NE(machines, 0u);
  ASSERT_NE(features, 0u);

  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"machine count 0xFFFFFFFF", [&](std::vector<uint8_t>& b) { modeltest::PatchU32(b, machines + 52, 0xFFFFFFFFu); }},
      {"machine index past the end",
       [&](std::vector<uint8_t>& b) { modeltest::PatchU32(b, machines + 60, static_cast<uint32_t>(b.size() + 100)); }},
      {"feature row count huge", [&](std::vector<uint8_t>& b) {
         // Two steps lead to the table: the entry holds at +60 the offset of an index, and the
         // first index slot holds the offset of the table, whose first four bytes are the row
         // count.
         uint32_t index = 0, table = 0;
         std::memcpy(&index, b.data() + features + 60, 4);
         std::memcpy(&table, b.data() + index, 4);
         modeltest::PatchU32(b, table, 0x7FFFFFFFu);
       }},
      {"feature table offset past the end", [&](std::vector<uint8_t>& b) {
         uint32_t index = 0;
         std::memcpy(&index, b.data() + features + 60, 4);
         // An offset this close to the 32-bit limit wraps when something is added: 0xFFFFFFF0 + 16
         // is 0, which a plain comparison with the file size would accept.
         modeltest::PatchU32(b, index, 0xFFFFFFF0u);
       }},
  };
  for (const Case& c : cases) {
    // Damage goes into a copy, so the cases do not add up.
    std::vector<uint8_t> damaged = bytes;
    c.damage(damaged);
    modeltest::Record d = BuildFromBytes(damaged);
    ASSERT_NE(d, nullptr) << c.name;
    // The dump reads the finished record back, so a bad pointer or count has a chance to show here
    // and not just during the build.
    EXPECT_FALSE(DumpDeviceDescription(d.get()).empty());
    // A machine needs a 4-byte index slot, so a file of 4000 bytes can name at most 1000 machines,
    // plus the closing row.
    EXPECT_LE(static_cast<size_t>(d->MachineCount), damaged.size() / 4 + 1) << c.name;
  }

  // Items of a machine whose count says more than the file holds.
  std::vector<uint8_t> damaged = bytes;
  uint32_t index = 0, firstMachine = 0;
  std::memcpy(&index, damaged.data() + machines + 60, 4);
  std::memcpy(&firstMachine, damaged.data() + index, 4);
  // 0x10000000 items of 160 bytes make 0xA00000000 bytes; in 32 bits that product is 0, so a size
  // check done in 32 bits would let the count through.
  modeltest::PatchU32(damaged, firstMachine + 32, 0x10000000u);
  modeltest::Record d = BuildFromBytes(damaged);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->MachineCount, 4);
  // An item takes 160 bytes in the file; the 2 leaves room for the closing row and one more.
  EXPECT_LE(static_cast<size_t>(d->MachineList[0].itemCount), damaged.size() / 160 + 2);

  // Every machine pointing at the same items with a huge count: together
  // they get no more items than the file can hold.
  std::vector<uint8_t> shared = bytes;
  // The index offset found above still holds, because both copies share the layout of the original
  // bytes; slot m leads to the record of machine m.
  for (int m = 0; m < 3; ++m) {
    uint32_t record = 0;
    std::memcpy(&record, shared.data() + index + 4 * m, 4);
    modeltest::PatchU32(shared, record + 32, 0x10000000u);
    // Offset 8 lies near the start of the file, so nearly the whole file counts as items for all
    // three machines, including Third, which had none. A limit applied per machine would allow
    // about three times what the file can hold.
    modeltest::PatchU32(shared, record + 36, 8);
  }
  d = BuildFromBytes(shared);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->MachineCount, 4);
  size_t items = 0;
  // The closing row of each list is taken off, as it does not come from the file. The closing
  // machine is left out because its count of 0 would add -1.
  for (int m = 0; m < 3; ++m) items += static_cast<size_t>(d->MachineList[m].itemCount - 1);
  EXPECT_LE(items, shared.size() / 160 + 1);
}

TEST(BrokenInput, TextsWithoutTerminatorsAreCut) {
  // A machine record and item whose texts fill their fields.
  std::string source = std::string(kRecordKinds) +
                       "record raw_machine 40\n  name 0 bytes[32]\n  itemCount 32 u32\n  items 36 ref\nend\n"
                       "record raw_item 160\n  key 0 bytes[32]\n  value 32 bytes[128]\nend\n"
                       "array Items raw_item\n  row key=" +
                       std::string(64, 'a') + " value=" + std::string(256, 'b') +
                       "\nend\n"
                       "entry MachineInfo records raw_machine\n  row name=" +
                       std::string(64, 'c') + " itemCount=1 items=@Items\nend\n";
  std::vector<uint8_t> file = Compile(source);
  modeltest::Record d = BuildFromBytes(file);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->MachineCount, 2);
  // The last byte of the field gives way to the terminator, so 32 bytes leave 31 characters and
  // 128 leave 127.
  EXPECT_EQ(std::string(d->MachineList[0].name), std::string(31, '\xcc'));
  EXPECT_EQ(std::string(d->MachineList[0].items[0].key), std::string(31, '\xaa'));
  EXPECT_EQ(std::string(d->MachineList[0].items[0].value), std::string(127, '\xbb'));
}

// Every prefix of the sample model builds, dumps and frees without a fault.
TEST(BrokenInput, TruncatedSampleModel) {
  std::vector<uint8_t> bytes = modeltest::ReadFile(VLM_TEST_DRIVER_DIR "/VLMDRVXD.VPD");
  ASSERT_FALSE(bytes.empty()) << "the sample model is not built";
  // About 150 lengths are tried: a file of 30000 bytes gives a step of 201. The + 1 keeps the step
  // above zero for files under 150 bytes, where the loop would otherwise never end.
  size_t step = bytes.size() / 150 + 1;
  for (size_t length = 0; length <= bytes.size(); length += step) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    for (ModelReader reader : {ModelReader::UiLibrary, ModelReader::RenderingCore}) {
      modeltest::Record d = BuildFromBytes(cut, reader);
      ASSERT_NE(d, nullptr) << length;
      EXPECT_FALSE(DumpDeviceDescription(d.get()).empty());
    }
  }
}

// Bytes flipped all over the sample model: the build keeps going.
TEST(BrokenInput, CorruptSampleModel) {
  std::vector<uint8_t> bytes = modeltest::ReadFile(VLM_TEST_DRIVER_DIR "/VLMDRVXD.VPD");
  ASSERT_FALSE(bytes.empty());
  // The fixed seed makes a failing round repeatable. It runs on across rounds, so later rounds
  // damage other places.
  uint32_t seed = 12345;
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> corrupt = bytes;
    for (int k = 0; k < 20; ++k) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after a short cycle, so the position and the new
      // byte are taken from higher bits.
      size_t at = (seed >> 8) % corrupt.size();
      seed = seed * 1103515245u + 12345u;
      corrupt[at] = static_cast<uint8_t>(seed >> 16);
    }
    modeltest::Record d = BuildFromBytes(corrupt);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(DumpDeviceDescription(d.get()).empty());
  }
}

}  // namespace

// A list, a machine's items or the record itself that memory cannot hold
// fails the whole build (ERROR_NOT_ENOUGH_MEMORY): a list left empty would
// read as a model without those options, and a job would print on another
// paper. Each allocation of the sample model's build is failed in turn.
TEST(BrokenInput, MemoryThatRunsOutFailsTheBuild) {
  std::vector<uint8_t> bytes = modeltest::ReadFile(VLM_TEST_DRIVER_DIR "/VLMDRVXD.VPD");
  ASSERT_FALSE(bytes.empty());
  vlmtest::TempDir dir;
  modeltest::WriteFile(dir.file("VLMDRVXD.VPD"), bytes);
  // The file is opened once, before any fault is armed, so its own allocations are not counted and
  // all builds read the same handle.
  DataFile* file = DataFile_OpenW(reinterpret_cast<LPCWSTR>(vlmtest::U16(dir.file("VLMDRVXD.VPD")).c_str()));
  ASSERT_NE(file, nullptr);
  // Every allocation of the build in turn, whatever its size, until a build
  // makes no more.
  size_t failed = 0;
  // There is no upper bound: the loop ends with the first build that finishes before reaching
  // allocation n.
  for (size_t n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    // Clears the code left by the previous round, which would otherwise let a build that sets no
    // error pass the check.
    SetLastError(0);
    vlmtest::AllocFault_Arm(n, 1);
    DeviceDescription* built = CreateDeviceDescription(file, ModelReader::RenderingCore);
    const bool fired = vlmtest::AllocFault_Fired();
    // Disarmed before the test goes on, since traces and failed expectations allocate too.
    vlmtest::AllocFault_Arm(0, 16384);
    // Read before the record and the checks below run, as they could change the last error.
    const DWORD error = GetLastError();
    // Takes ownership at once, so a record returned against expectation is still freed.
    modeltest::Record record(built);
    if (!fired) {
      // The fault did not fire, so this build had all its memory and must succeed.
      EXPECT_NE(record, nullptr);
      break;
    }
    ++failed;
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(error, DWORD(ERROR_NOT_ENOUGH_MEMORY));
  }
  // Guards against a loop that ends early, for instance because the faults never reach the
  // builder's allocations; the test would then pass without checking anything.
  EXPECT_GT(failed, 40u);
  DataFile_Close(file);
}

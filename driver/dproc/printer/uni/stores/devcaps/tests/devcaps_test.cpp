// Capability answers over the sample model (as the build compiles it into the
// driver folder) and over small targeted files, with custom papers and
// spooler forms present and absent.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "stores/devcaps/devcaps.h"
#include "stores/papers/papers.h"
#include "stores/papers/tests/fixture.h"
#include "records/oemdev.h"
#include "state/state.h"

namespace {

using papers_test::CustomPaper;
using papers_test::CustomPapers;

// The sample model's papers in table order: id, size (0.1 mm), display name.
struct SamplePaper {
  WORD id;
  LONG width, length;
  const char16_t* name;
};
// The order matters: the tests compare id lists element by element, and an index such as 1 for A4
// is a place in this table.
const SamplePaper kSamplePapers[] = {
    {8, 2970, 4200, u"A3 (297 x 420 mm)"},          {9, 2100, 2970, u"A4 (210 x 297 mm)"},
    {11, 1480, 2100, u"A5 (148 x 210 mm)"},         {70, 1050, 1480, u"A6 (105 x 148 mm)"},
    {12, 2570, 3640, u"B4 (257 x 364 mm)"},         {13, 1820, 2570, u"B5 (182 x 257 mm)"},
    {1, 2159, 2794, u"Letter (8.5 x 11 in)"},       {5, 2159, 3556, u"Legal (8.5 x 14 in)"},
    {4, 2794, 4318, u"Ledger (11 x 17 in)"},        {6, 1397, 2159, u"Statement (5.5 x 8.5 in)"},
    {7, 1842, 2667, u"Executive (7.25 x 10.5 in)"}, {20, 1048, 2413, u"Env #10 (4.125 x 9.5 in)"},
    {27, 1100, 2200, u"DL (110 x 220 mm)"},         {28, 1620, 2290, u"C5 (162 x 229 mm)"},
    {37, 984, 1905, u"Monarch (3.875 x 7.5 in)"},   {300, 4200, 5940, u"A3 double (420 x 594 mm)"},
    {256, 1500, 2500, u"Custom size"},  // the size of the settings block's custom paper
};
constexpr size_t kSampleCount = sizeof kSamplePapers / sizeof kSamplePapers[0];

// Places (1-based) of the built-in forms the sample model can print: inside
// one of its custom ranges (ordinary 90.0-297.0 x 127.0-432.0 mm, long-length
// 210.0-297.0 x 432.1-1200.0 mm, large 297.1-320.0 x 400.0-460.0 mm) and not
// wider than long, or of a model paper's exact size (A2, 64, is the "A3
// double" paper).
const DWORD kUsableBuiltInForms[] = {1,  2,  3,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 22, 23, 27, 28, 30, 31, 32, 33, 34, 36, 37, 38, 40, 41, 42, 43,
                                     44, 45, 47, 48, 49, 50, 51, 52, 53, 54, 55, 57, 58, 59, 60, 62, 63, 64, 65, 68, 69};

// Owns its name as a string because form names are read from the spooler list at run time, unlike
// the literals of the sample table.
struct Expected {
  WORD id;
  LONG width, length;
  std::u16string name;
};

// Publishes the sample model through the library's global state and keeps one settings record that
// each test alters before asking. The export reads the model from that state, so a test here never
// passes it.
class SampleCaps : public ::testing::Test {
 protected:
  SampleCaps() : model_(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD") {
    SetDeviceDescription(model_.desc);
    SetDeviceOptionTable(model_.table);
    OemDevLoadBuiltInDefaults(oemdev_);
    // The model's custom size entry, id 256, reports this size, so the table's last row must carry
    // the same 1500 by 2500.
    oemdev_.sizInUserDefPaperMM = OemSizeS{1500, 2500};
    // Zeroing leaves UseServerForm at 0, so spooler forms stay out until a test turns them on.
    std::memset(&devDMode_, 0, sizeof devDMode_);
    devDMode_.devOption = model_.devOption;
    std::memset(&devmode_, 0, sizeof devmode_);
    devmode_.dmSpecVersion = DM_SPECVERSION;
    devmode_.dmDriverVersion = 0x0100;
    devmode_.dmSize = sizeof(DEVMODEW);
    // An arbitrary size is enough here: DC_EXTRA hands the field back and nothing in this fixture
    // reads data behind the DEVMODE.
    devmode_.dmDriverExtra = 7676;
    devmode_.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
  }
  // The globals point into model_, which is destroyed after this body, so they are cleared first
  // and the next test does not find a dead record.
  ~SampleCaps() override {
    SetDeviceDescription(nullptr);
    SetDeviceOptionTable(nullptr);
  }

  // Goes through the export, so the global model and the 16-bit masking are part of what is
  // tested.
  LONG Ask(WORD index, void* output, HANDLE printer, bool withDevDMode = true) {
    return Prc_DeviceCapabilities(&devmode_, &oemdev_, withDevDMode ? &devDMode_ : nullptr, 0, index, output, printer);
  }

  std::vector<Expected> ModelPapers() {
    std::vector<Expected> out;
    for (const SamplePaper& p : kSamplePapers) out.push_back({p.id, p.width, p.length, p.name});
    return out;
  }

  // DC_PAPERS, DC_PAPERSIZE and DC_PAPERNAMES each give exactly `expected`,
  // with the count asked first; the byte after each answer is untouched.
  void ExpectPapers(const std::vector<Expected>& expected, HANDLE printer) {
    // The buffers are sized by the driver's own count, as applications do.
    const LONG n = Ask(DC_PAPERS, nullptr, printer);
    // The count sizes the buffers below, so a failure value of -1 must stop the check here.
    ASSERT_GE(n, 0);
    EXPECT_EQ(Ask(DC_PAPERSIZE, nullptr, printer), n);
    EXPECT_EQ(Ask(DC_PAPERNAMES, nullptr, printer), n);

    // Each buffer has one byte beyond the answer: 2 bytes per id, 8 per size pair and 128 per
    // name. The filler 0xEE shows a write past the end.
    std::vector<BYTE> ids(n * 2 + 1, 0xEE), sizes(n * 8 + 1, 0xEE), names(n * 128 + 1, 0xEE);
    EXPECT_EQ(Ask(DC_PAPERS, ids.data(), printer), n);
    EXPECT_EQ(Ask(DC_PAPERSIZE, sizes.data(), printer), n);
    EXPECT_EQ(Ask(DC_PAPERNAMES, names.data(), printer), n);
    std::vector<WORD> gotIds(n), wantIds;
    std::memcpy(gotIds.data(), ids.data(), n * 2);
    for (const Expected& e : expected) wantIds.push_back(e.id);
    // Stopping on a difference also proves that `expected` has n entries, which the loop below
    // relies on when it indexes by i.
    ASSERT_EQ(gotIds, wantIds);

    // Names start from zeros because the unused rest of a slot must be zero-filled; only the guard
    // byte keeps the filler.
    std::vector<BYTE> wantSizes(sizes.size(), 0xEE), wantNames(names.size(), 0);
    wantNames.back() = 0xEE;
    for (LONG i = 0; i < n; ++i) {
      std::memcpy(&wantSizes[i * 8], &expected[i].width, 4);
      std::memcpy(&wantSizes[i * 8 + 4], &expected[i].length, 4);
      // Copies the text without a terminator; the zeros already in the slot supply it.
      std::memcpy(&wantNames[i * 128], expected[i].name.data(), expected[i].name.size() * 2);
    }
    EXPECT_EQ(ids.back(), 0xEE);
    EXPECT_EQ(sizes, wantSizes);
    EXPECT_EQ(names, wantNames);
  }

  papers_test::Printer printer_;
  papers_test::Model model_;
  OEMDEV oemdev_;
  DevDMode devDMode_;
  DEVMODEW devmode_;
};

// Covers the base list, in which the handle makes no difference because the printer has nothing to
// add.
TEST_F(SampleCaps, ModelPapersOnly) {
  ExpectPapers(ModelPapers(), nullptr);
  // A printer without custom papers, with forms not allowed, adds nothing.
  ExpectPapers(ModelPapers(), printer_.handle());
}

TEST_F(SampleCaps, CustomPapersFollowTheModelPapers) {
  // Custom papers are given in thousandths of a millimetre and answered in tenths, rounded to
  // nearest: 210049 becomes 2100 and 297050 becomes 2971.
  CustomPaperData custom = CustomPapers({
      CustomPaper(u"Card", 512, 100000, 150000),
      CustomPaper(u"Nearly A4", 513, 210049, 297050),  // rounds to nearest
      CustomPaper(u"Very long", 514, 297000, 1300000),  // beyond the custom length: still listed
  });
  ASSERT_TRUE(SetCustomPaperData(printer_.handle(), &custom));
  auto expected = ModelPapers();
  expected.push_back({512, 1000, 1500, u"Card"});
  expected.push_back({513, 2100, 2971, u"Nearly A4"});
  // 13000 fits a SHORT, so the cast leaves the length as it is.
  expected.push_back({514, 2970, static_cast<SHORT>(13000), u"Very long"});
  ExpectPapers(expected, printer_.handle());
  // Without a given handle the settings block's printer serves.
  oemdev_.hPrinter = static_cast<DWORD>(reinterpret_cast<uintptr_t>(printer_.handle()));
  ExpectPapers(expected, nullptr);
}

// Checks the order of model papers, custom papers and forms, and which forms are dropped: one with
// a custom paper's name, one wider than long and those outside the model's sizes.
TEST_F(SampleCaps, UsableSpoolerFormsFollowWhenAllowed) {
  CustomPaperData custom = CustomPapers({CustomPaper(u"Card", 512, 100000, 150000)});
  ASSERT_TRUE(SetCustomPaperData(printer_.handle(), &custom));
  SpoolerFormList builtIn(printer_.handle());
  // The forms added below take the places after these 70, so the first is place 71 and is answered
  // as id 0x1000 + 71.
  ASSERT_EQ(builtIn.size(), 70u);
  // 210010 rounds to 2100, so this form reports the A4 width although it is slightly wider.
  printer_.AddForm(u"Wide 210.01", 210010, 297000);  // 71
  printer_.AddForm(u"Card", 100000, 150000);          // 72: a custom paper's name
  printer_.AddForm(u"Landscape", 300000, 200000);     // 73: wider than long
  printer_.AddForm(u"Tall", 200000, 400000);          // 74

  auto withoutForms = ModelPapers();
  withoutForms.push_back({512, 1000, 1500, u"Card"});
  ExpectPapers(withoutForms, printer_.handle());  // UseServerForm is off

  devDMode_.devOption.UseServerForm = 1;
  auto expected = withoutForms;
  // Read again after the additions; the built-in forms keep their places, so the fixed table still
  // applies.
  SpoolerFormList forms(printer_.handle());
  for (DWORD place : kUsableBuiltInForms) {
    // Places count from 1 and the list from 0, hence the minus one.
    const FORM_INFO_1W& f = forms[place - 1];
    // Adding 50 before dividing by 100 rounds to nearest: 98425 becomes 984 and 225425 becomes
    // 2254.
    expected.push_back({static_cast<WORD>(0x1000 + place), (f.Size.cx + 50) / 100, (f.Size.cy + 50) / 100,
                        std::u16string(f.pName)});
  }
  // Places 72 and 73 are left out, yet the next form is still 74: an id follows the form's place
  // in the spooler list, not its place in the answer.
  expected.push_back({0x1000 + 71, 2100, 2970, u"Wide 210.01"});
  expected.push_back({0x1000 + 74, 2000, 4000, u"Tall"});
  ExpectPapers(expected, printer_.handle());
  // Spot checks of the rounding to nearest against the forms' own sizes.
  EXPECT_EQ(expected[kSampleCount + 1].name, u"Letter");
  // The offset skips the model papers and "Card"; element 17 of the usable places, counted from 0,
  // is place 19.
  EXPECT_EQ(expected[kSampleCount + 1 + 17].id, 0x1000 + 19);  // Envelope #9, 98.425 x 225.425 mm
  EXPECT_EQ(expected[kSampleCount + 1 + 17].width, 984);
  EXPECT_EQ(expected[kSampleCount + 1 + 17].length, 2254);

  // DC_MEDIAREADY lists the same names, always through the settings block's printer.
  EXPECT_EQ(Ask(DC_MEDIAREADY, nullptr, printer_.handle()), static_cast<LONG>(kSampleCount));
  // The handle passed in the query above had no effect, so this field is what brings the custom
  // paper and the forms into the answer.
  oemdev_.hPrinter = static_cast<DWORD>(reinterpret_cast<uintptr_t>(printer_.handle()));
  LONG n = Ask(DC_MEDIAREADY, nullptr, nullptr);
  ASSERT_EQ(n, static_cast<LONG>(expected.size()));
  std::vector<WCHAR> names(n * 64, 0xEEEE);
  EXPECT_EQ(Ask(DC_MEDIAREADY, names.data(), nullptr), n);
  // A slot is 64 units, so the last name starts at (n - 1) * 64; it must be the last usable form.
  EXPECT_EQ(std::u16string(&names[(n - 1) * 64]), u"Tall");

  // Without a DevDMode no form counts.
  EXPECT_EQ(Ask(DC_PAPERS, nullptr, printer_.handle(), false), static_cast<LONG>(kSampleCount + 1));
}

// Covers the helpers that look up one paper by index or id. They must agree with the order of the
// lists and with the same filtering of forms.
TEST_F(SampleCaps, CapabilityForm) {
  printer_.AddForm(u"Wide 210.01", 210010, 297000);  // 71
  printer_.AddForm(u"Landscape", 300000, 200000);     // 72: not usable
  devDMode_.devOption.UseServerForm = 1;
  HANDLE h = printer_.handle();
  const LONG formBase = static_cast<LONG>(kSampleCount);
  const LONG count = DevCaps_GetPaperCount(&devmode_, &oemdev_, &devDMode_, 0, h);
  // 57 is the number of places in kUsableBuiltInForms and the 1 is the added form, which gives 17
  // + 57 + 1 = 75.
  EXPECT_EQ(count, formBase + 57 + 1);
  EXPECT_EQ(DevCaps_FindPaperIndex(&devmode_, &oemdev_, &devDMode_, 0, 9, h), 1);
  // Place 4 is not usable, so place 5 is the fourth form in the answer, at offset 3.
  EXPECT_EQ(DevCaps_FindPaperIndex(&devmode_, &oemdev_, &devDMode_, 0, 0x1000 + 5, h), formBase + 3);
  EXPECT_EQ(DevCaps_FindPaperIndex(&devmode_, &oemdev_, &devDMode_, 0, 0x1000 + 71, h), count - 1);
  EXPECT_EQ(DevCaps_FindPaperIndex(&devmode_, &oemdev_, &devDMode_, 0, 0x1000 + 72, h), -1);
  EXPECT_EQ(DevCaps_FindPaperIndex(&devmode_, &oemdev_, &devDMode_, 0, 0x1000 + 4, h), -1);  // Ledger: too wide
  // No custom paper was stored in this test, so an id that another test uses is unknown here.
  EXPECT_EQ(DevCaps_FindPaperIndex(&devmode_, &oemdev_, &devDMode_, 0, 512, h), -1);
  EXPECT_EQ(DevCaps_GetPaperId(&devmode_, &oemdev_, &devDMode_, 0, count - 1, h), 0x1000 + 71);
  oemdev_.nPaperSize = 11;
  // An index equal to the count is past the end, and the id query then falls back to the paper
  // size of the settings block. The size query below fails for the same index instead.
  EXPECT_EQ(DevCaps_GetPaperId(&devmode_, &oemdev_, &devDMode_, 0, count, h), 11);
  LONG w = 0, l = 0;
  ASSERT_TRUE(DevCaps_GetPaperSize(&devmode_, &oemdev_, &devDMode_, 0, count - 1, &w, &l, h));
  EXPECT_EQ(w, 2100);
  EXPECT_EQ(l, 2970);
  EXPECT_FALSE(DevCaps_GetPaperSize(&devmode_, &oemdev_, &devDMode_, 0, count, &w, &l, h));
  WCHAR name[64];
  ASSERT_TRUE(DevCaps_GetPaperName(&devmode_, &oemdev_, &devDMode_, 0, 0, &name, h));
  EXPECT_EQ(std::u16string(name), u"A3 (297 x 420 mm)");
  LONG margins[4];
  ASSERT_TRUE(DevCaps_GetPaperMargins(&devmode_, &oemdev_, &devDMode_, 0, 1, &margins, h));
  EXPECT_EQ(margins[0], 42);
  // The last entry is a spooler form, so margins must also be available for papers that the model
  // does not list itself.
  ASSERT_TRUE(DevCaps_GetPaperMargins(&devmode_, &oemdev_, &devDMode_, 0, count - 1, &margins, h));
  EXPECT_EQ(margins[2], 42);
}

// Holds one answer per query over the sample model, then the output layouts, the fields that
// change an answer and the failure cases.
TEST_F(SampleCaps, OtherAnswers) {
  struct Row {
    WORD index;
    LONG answer;
  } rows[] = {
      {DC_FIELDS, static_cast<LONG>(DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES)},
      {DC_MINEXTENT, 900 | (1270 << 16)},
      {DC_MAXEXTENT, 3200 | (12000 << 16)},
      {DC_BINS, -1},
      {DC_DUPLEX, 1},
      {DC_SIZE, 220},
      {DC_EXTRA, 7676},
      {DC_VERSION, DM_SPECVERSION},
      {DC_DRIVER, 0x0100},
      {DC_BINNAMES, -1},
      {DC_ENUMRESOLUTIONS, 2},
      {DC_FILEDEPENDENCIES, -1},
      {DC_TRUETYPE, DCTT_SUBDEV},
      {DC_ORIENTATION, 90},
      {DC_COPIES, 9999},
      {DC_BINADJUST, -1},
      {DC_EMF_COMPLIANT, -1},
      {DC_DATATYPE_PRODUCED, -1},
      {DC_COLLATE, 1},
      {DC_MANUFACTURER, -1},
      {DC_MODEL, -1},
      {DC_PERSONALITY, -1},
      {DC_PRINTRATE, 38},
      {DC_PRINTRATEUNIT, PRINTRATEUNIT_PPM},
      {DC_PRINTERMEM, -1},
      {DC_STAPLE, 1},
      {DC_PRINTRATEPPM, 38},
      {DC_COLORDEVICE, 0},
      {DC_NUP, -1},
      {DC_MEDIATYPENAMES, 8},
      {DC_MEDIATYPES, 8},
      {0, -1},
      {36, -1},
      {0x7FFF, -1},
  };
  // With no output these are counts or plain values. The maximum extent joins the widest width,
  // 3200, with the longest length, 12000, though they come from different ranges and no single
  // range allows both.
  for (const Row& r : rows) EXPECT_EQ(Ask(r.index, nullptr, nullptr), r.answer) << "index " << r.index;
  // Only the low 16 bits name the query.
  EXPECT_EQ(Prc_DeviceCapabilities(&devmode_, &oemdev_, nullptr, 0, 0x10000 | DC_COPIES, nullptr, nullptr), 9999);

  // The third LONG is a guard: an extent fills exactly two.
  LONG pair[3] = {0, 0, -7};
  EXPECT_EQ(Ask(DC_MAXEXTENT, pair, nullptr), 3200 | (12000 << 16));
  EXPECT_EQ(pair[0], 3200);
  EXPECT_EQ(pair[1], 12000);
  EXPECT_EQ(pair[2], -7);
  LONG resolutions[5] = {0, 0, 0, 0, -7};
  EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS, resolutions, nullptr), 2);
  // Each resolution is a horizontal and vertical pair, so two answers fill four LONGs and the
  // fifth must stay as it was.
  const LONG wantResolutions[5] = {600, 600, 1200, 1200, -7};
  EXPECT_EQ(std::memcmp(resolutions, wantResolutions, sizeof resolutions), 0);
  LONG media[9] = {};
  media[8] = -7;
  EXPECT_EQ(Ask(DC_MEDIATYPES, media, nullptr), 8);
  const LONG wantMedia[9] = {256, 257, 258, 259, 260, 261, 262, 263, -7};
  EXPECT_EQ(std::memcmp(media, wantMedia, sizeof media), 0);
  // Eight slots of 64 units plus one guard unit.
  std::vector<WCHAR> mediaNames(8 * 64 + 1, 0xEEEE);
  EXPECT_EQ(Ask(DC_MEDIATYPENAMES, mediaNames.data(), nullptr), 8);
  EXPECT_EQ(std::u16string(&mediaNames[0]), u"Plain paper");
  EXPECT_EQ(std::u16string(&mediaNames[7 * 64]), u"Envelope");
  // The last unit of the last slot must be written as zero, while the unit after it keeps its
  // filler.
  EXPECT_EQ(mediaNames[7 * 64 + 63], 0);
  EXPECT_EQ(mediaNames[8 * 64], 0xEEEE);

  // The settings block decides the TrueType and orientation answers.
  const std::pair<BYTE, LONG> trueType[] = {{0, DCTT_SUBDEV}, {1, DCTT_DOWNLOAD}, {2, 0}};
  // Mode 2 stands for the values other than 0 and 1, which answer 0.
  for (auto [mode, answer] : trueType) {
    oemdev_.nTTFont = mode;
    EXPECT_EQ(Ask(DC_TRUETYPE, nullptr, nullptr), answer);
  }
  oemdev_.bOrient270 = 1;
  EXPECT_EQ(Ask(DC_ORIENTATION, nullptr, nullptr), 270);

  // The machine in use refines the print rates: QX550-2 prints 55 images a minute.
  devDMode_.devOption.OptionIndex[0] = 2;
  EXPECT_EQ(Ask(DC_PRINTRATE, nullptr, nullptr), 55);
  EXPECT_EQ(Ask(DC_PRINTRATEUNIT, nullptr, nullptr), PRINTRATEUNIT_IPM);
  EXPECT_EQ(Ask(DC_PRINTRATEPPM, nullptr, nullptr), 55);
  // Without a DevDMode the machine cannot be known, so the same query falls back to the device's
  // rate.
  EXPECT_EQ(Ask(DC_PRINTRATE, nullptr, nullptr, false), 38);

  // A null DEVMODE or settings block, or no model: -1.
  EXPECT_EQ(Prc_DeviceCapabilities(nullptr, &oemdev_, nullptr, 0, DC_COPIES, nullptr, nullptr), -1);
  EXPECT_EQ(Prc_DeviceCapabilities(&devmode_, nullptr, nullptr, 0, DC_FIELDS, nullptr, nullptr), -1);
  // DC_PAPERS needs the model record and fails, while DC_SIZE is taken from the DEVMODE before the
  // model is looked at.
  SetDeviceDescription(nullptr);
  EXPECT_EQ(Ask(DC_PAPERS, nullptr, nullptr), -1);
  EXPECT_EQ(Ask(DC_SIZE, nullptr, nullptr), 220);
}

// Print rates from the machine list of a small model.
TEST(MachineRates, FirstMatchingMachineWithTheKeysDecides) {
  vlmtest::TempDir folder;
  // Three rows match the keyword M1: the first has no rate keys, the second has rate and unit, the
  // third only the PPM rate. M2 shares the second row's items but does not match. The lower-case
  // key printrate also shows that case is ignored.
  papers_test::Model model(papers_test::Compile(folder, R"VPD(
entry DevInfo table64
  PrintRate = 20
  PrintRateUnit = CPS
  PrintRatePPM = 21
end
record machine_record 40
  name       0  char[32]
  itemCount  32 u32
  items      36 ref
end
record machine_item 160
  key    0  char[32]
  value  32 char[128]
end
array NoRates machine_item
  row key=QAPIVersion value=1
end
array Rates machine_item
  row key=printrate value=40
  row key=PrintRateUnit value=PPM
end
array PpmOnly machine_item
  row key=PrintRatePPM value=44
end
entry MachineInfo records machine_record
  row name=M1 itemCount=1 items=@NoRates
  row name=M1-X itemCount=2 items=@Rates
  row name=M1-Y itemCount=1 items=@PpmOnly
  row name=M2 itemCount=2 items=@Rates
end
entry DeviceOption records record28
  row key=OpMachine text="Machine"
end
entry OpMachine elements default=M1
  M1 "M1"
  M9 "M9"
end
)VPD"));
  OEMDEV oemdev;
  OemDevLoadBuiltInDefaults(oemdev);
  DEVMODEW devmode{};
  DevDMode devDMode{};
  devDMode.devOption = model.devOption;
  auto ask = [&](WORD index, const DevDMode* dd) {
    // Passes the model directly, so this test sets no global state and involves no model library.
    return AnswerDeviceCapability(model.desc, model.table, &devmode, &oemdev, dd, index, nullptr, nullptr);
  };
  // Without the installed options: the device facts.
  EXPECT_EQ(ask(DC_PRINTRATE, nullptr), 20);
  EXPECT_EQ(ask(DC_PRINTRATEUNIT, nullptr), PRINTRATEUNIT_CPS);
  EXPECT_EQ(ask(DC_PRINTRATEPPM, nullptr), 21);
  // "M1" matches M1 (no rate keys: passed over), then M1-X.
  EXPECT_EQ(ask(DC_PRINTRATE, &devDMode), 40);
  EXPECT_EQ(ask(DC_PRINTRATEUNIT, &devDMode), PRINTRATEUNIT_PPM);
  // M1-X has no PPM key, so this answer comes from M1-Y, a different row from the one that gave
  // the rate.
  EXPECT_EQ(ask(DC_PRINTRATEPPM, &devDMode), 44);
  // A machine name that no row carries keeps the device facts.
  devDMode.devOption.OptionIndex[0] = 1;
  EXPECT_EQ(ask(DC_PRINTRATE, &devDMode), 20);
  EXPECT_EQ(ask(DC_PRINTRATEUNIT, &devDMode), PRINTRATEUNIT_CPS);
}

}  // namespace

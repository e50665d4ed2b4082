// Feature switches: each value rule over small FeatureSetting tables, the
// defaults of a missing table, the order-dependent switches, the library-
// dependent "Enable_JALocale" value, and the maker word.
#include "model/switches.h"
#include "model_fixture.h"

#include <functional>

using modeltest::BuildFromSource;
using modeltest::FeatureSource;

namespace {

// The getter turns a field of whatever integer type into a LONG, so one table can hold them all.
struct Field {
  const char* name;
  std::function<LONG(const DeviceDescription&)> get;
};
// #field turns the argument into the name printed on a failure. The argument is pasted after "d.",
// so array elements such as reserved10[0] work too.
#define F(field) Field{#field, [](const DeviceDescription& d) { return static_cast<LONG>(d.field); }}

struct Expect {
  Field field;
  LONG value;
};

// One table text and the fields it must produce. Fields not listed are not checked.
struct SwitchCase {
  // Also becomes part of the test's name, so it must be unique and hold letters and digits without
  // spaces.
  const char* name;
  // "key = value" lines split by \n. Their order matters, since the rows take effect one after
  // another.
  const char* rows;
  std::vector<Expect> expect;
};

// A case for a rule that keeps the old value first moves the switch off its default, since
// otherwise keeping and resetting would look alike. Collate starts at 1, "Disable" makes it 0, and
// the following "Enable" must leave the 0. In the TYPE group the row itself sets 1 and a valid
// number then replaces it, so "TYPE256" gives Watermark_DrawType 1 and not its default 0.
// Dlg_ColorSetting has no such reset: after "TYPE4" another word leaves the 4.
const SwitchCase kCases[] = {
    // Enable: only the exact word, in any case, over its full length.
    {"EnableOn", "TonerSave = Enable", {{F(TonerSave), 1}}},
    {"EnableCaseIgnored", "tonersave = eNABLE", {{F(TonerSave), 1}}},
    {"EnableLongerWordIsOff", "TonerSave = Enabled", {{F(TonerSave), 0}}},
    {"EnableOtherWordOff", "Pattern = Disable", {{F(Pattern), 0}}},
    {"EnableLaterRowWins", "TonerSave = Enable\nTonerSave = Disable", {{F(TonerSave), 0}}},
    // Disable-off.
    {"DisableOffDisable", "Separator_HostName = Disable", {{F(Separator_HostName), 0}}},
    {"DisableOffOther", "BookletCentering = Anything", {{F(BookletCentering), 1}}},
    // Disable-keeps.
    {"DisableKeepsDisable", "JobRetention = Disable", {{F(JobRetention), 0}}},
    {"DisableKeepsOtherKeeps", "Collate = Disable\nCollate = Enable", {{F(Collate), 0}}},
    // Enable/Disable-keeps, DateTimePageColor with its own word.
    {"EnableDisableKeepsOn", "BlackCNRed = Enable", {{F(BlackCNRed), 1}}},
    {"EnableDisableKeepsOtherKeeps", "OverlayInfoColor = Disable\nOverlayInfoColor = Maybe", {{F(OverlayInfoColor), 0}}},
    {"TypeColorIsTheOnWord", "DateTimePageColor = Disable\nDateTimePageColor = TypeColor", {{F(DateTimePageColor), 1}}},
    {"EnableIsNotTypeColor", "DateTimePageColor = Disable\nDateTimePageColor = Enable", {{F(DateTimePageColor), 0}}},
    // Enable-sets.
    {"EnableSetsStaysOn", "UseLongLengthPaper = Enable\nUseLongLengthPaper = Disable", {{F(UseLongLengthPaper), 1}}},
    {"EnableSetsOtherKeepsOff", "UseLargeCustomPaper = Disable", {{F(UseLargeCustomPaper), 0}}},
    // Driver.
    {"DriverOn", "BookletPrint = Driver", {{F(BookletPrint), 1}}},
    {"DriverOtherOff", "PrintWithBlack = Enable", {{F(PrintWithBlack), 0}}},
    // TYPE.
    {"TypeNumber", "PageNumberType = TYPE3", {{F(PageNumberType), 3}}},
    {"TypeLowerCase", "HeaderFooter_DlgType = type12", {{F(HeaderFooter_DlgType), 12}}},
    {"Type255", "Watermark_DrawType = TYPE255", {{F(Watermark_DrawType), 255}}},
    {"Type256IsNoType", "Watermark_DrawType = TYPE256", {{F(Watermark_DrawType), 1}}},
    {"TypeWithLeadingZero", "Dlg_MediaType = TYPE02", {{F(Dlg_MediaType), 1}}},
    {"TypePresentSetsOne", "CustomPaperType = Enable", {{F(CustomPaperType), 1}}},
    {"DlgColorSettingType0Keeps", "Dlg_ColorSetting = TYPE0", {{F(Dlg_ColorSetting), 1}}},
    {"DlgColorSettingType007Keeps", "Dlg_ColorSetting = TYPE007", {{F(Dlg_ColorSetting), 1}}},
    {"DlgColorSettingNoReset", "Dlg_ColorSetting = TYPE4\nDlg_ColorSetting = Enable", {{F(Dlg_ColorSetting), 4}}},
    {"SoftOverlayOnlyTwoTypes", "SoftOverlay_DlgType = TYPE3", {{F(SoftOverlay_DlgType), 1}}},
    {"SoftOverlayType2", "SoftOverlay_DlgType = TYPE2", {{F(SoftOverlay_DlgType), 2}}},
    // Rules of their own.
    {"SeparatePagePrintEnable", "SeparatePagePrint = Enable", {{F(SeparatePagePrint), 1}, {F(SeparatePageByDriver), 0}}},
    {"SeparatePagePrintDriver", "SeparatePagePrint = Driver", {{F(SeparatePagePrint), 1}, {F(SeparatePageByDriver), 1}}},
    {"SeparatePagePrintDisable", "SeparatePagePrint = Disable", {{F(SeparatePagePrint), 0}, {F(SeparatePageByDriver), 0}}},
    {"OhpInterleaveOpStartsFromOhpInterleave", "OHP_Interleave = Enable\nOHP_Interleave_op = Other", {{F(OHP_Interleave_op), 1}}},
    {"OhpInterleaveOpAlone", "OHP_Interleave_op = Other", {{F(OHP_Interleave_op), 0}}},
    {"OhpInterleaveOpDisable", "OHP_Interleave = Enable\nOHP_Interleave_op = Disable", {{F(OHP_Interleave_op), 0}}},
    {"ColorAdjustType", "Dlg_ColorAdjust = TYPE3", {{F(Dlg_ColorAdjust), 1}, {F(Dlg_ColorAdjustType), 3}}},
    {"ColorAdjustEnable", "Dlg_ColorAdjust = Enable", {{F(Dlg_ColorAdjust), 1}, {F(Dlg_ColorAdjustType), 1}}},
    {"ColorAdjustOtherResets", "Dlg_ColorAdjust = TYPE3\nDlg_ColorAdjust = Foo", {{F(Dlg_ColorAdjust), 0}, {F(Dlg_ColorAdjustType), 1}}},
    {"ColorProfileSourceQuorApi", "ColorProfileSource = QuorAPI", {{F(ColorProfileSource), 1}}},
    {"ChapterMaxCnt30Stays", "ChapterMaxCnt = 30", {{F(ChapterMaxCnt), 30}}},
    {"ChapterMaxCnt100Stays30", "ChapterMaxCnt = 100", {{F(ChapterMaxCnt), 30}}},
    {"ChapterMaxCnt31", "ChapterMaxCnt = 31", {{F(ChapterMaxCnt), 31}}},
    {"ChapterMaxCnt99", "ChapterMaxCnt = 99", {{F(ChapterMaxCnt), 99}}},
    {"BindingEdge4Bind", "BindingEdge = 4Bind", {{F(BindingEdge), 1}}},
    {"BindingEdgeOther", "BindingEdge = 2Bind", {{F(BindingEdge), 0}}},
    {"TabPaperSettingType", "PPS_TabPaperSetting = TYPE4", {{F(PPS_TabPaperSetting), 4}}},
    {"TabPaperSettingEnable", "PPS_TabPaperSetting = Enable", {{F(PPS_TabPaperSetting), 1}}},
    {"TabPaperSettingOther", "PPS_TabPaperSetting = Foo", {{F(PPS_TabPaperSetting), 0}}},
    {"CopyProtectEnable", "CopyProtect = Enable", {{F(CopyProtect), 1}}},
    {"CopyProtectDriver", "CopyProtect = Driver", {{F(CopyProtect), 256}}},
    {"CopyProtectType2", "CopyProtect = TYPE2", {{F(CopyProtect), 2}}},
    {"CopyProtectType3LeavesWatermark", "CopyProtect = TYPE3", {{F(CopyProtect), 0}, {F(Watermark_DrawType), 0}}},
    {"HeaderFooterNumberHF", "HeaderFooterNumber = HeaderFooter", {{F(HeaderFooterNumberHF), 1}, {F(HeaderFooterNumberNum), 0}}},
    {"HeaderFooterNumberNum", "HeaderFooterNumber = Number", {{F(HeaderFooterNumberHF), 0}, {F(HeaderFooterNumberNum), 1}}},
    {"CopyProtectDlgDriverType", "CopyProtect_DlgType = DriverTYPE3", {{F(CopyProtect_DlgType), 3}, {F(CopyProtectDriverDlg), 1}}},
    {"CopyProtectDlgType", "CopyProtect_DlgType = TYPE5", {{F(CopyProtect_DlgType), 5}, {F(CopyProtectDriverDlg), 0}}},
    {"CopyProtectDlgOther", "CopyProtect_DlgType = Foo", {{F(CopyProtect_DlgType), 1}, {F(CopyProtectDriverDlg), 0}}},
    {"SeparatePageTypeDriverType", "SeparatePage_Type = DriverTYPE4", {{F(SeparatePage_Type), 4}}},
    {"DateTimePageType2NarrowsRanges", "DateTimePage_DlgType = TYPE2",
     {{F(DateTimePage_DlgType), 2}, {F(PageNumStartPageMax), 9999}, {F(DPEPageNumStartNumMax), 9999}}},
    {"DateTimePageType3KeepsRanges", "DateTimePage_DlgType = TYPE3",
     {{F(DateTimePage_DlgType), 3}, {F(PageNumStartPageMax), 99999}, {F(DPEPageNumStartNumMax), 99999}}},
    {"VlPjlVer", "VLPJLVer = 3", {{F(VLPJLVer), 3}}},
    {"VlPjlVerNegative", "VLPJLVer = -1", {{F(VLPJLVer), 0}}},
    {"LvEditLines5", "PPS_LVEditLines = 5", {{F(PPS_LVEditLines), 20}}},
    {"LvEditLines300", "PPS_LVEditLines = 300", {{F(PPS_LVEditLines), 256}}},
    {"LvEditLinesLetters", "PPS_LVEditLines = abc", {{F(PPS_LVEditLines), 20}}},
    {"LvEditLines64", "PPS_LVEditLines = 64", {{F(PPS_LVEditLines), 64}}},
    {"PaperMergeRange", "PaperMergeRange = -7", {{F(PaperMergeRange), -7}}},
    {"SelectColorUiCombo", "SelectColorUI = RadioButton\nSelectColorUI = ComboBox", {{F(SelectColorUI), 1}}},
    {"SelectColorUiOtherKeeps", "SelectColorUI = RadioButton\nSelectColorUI = List", {{F(SelectColorUI), 2}}},
    {"OverlayDlgPrinter", "Overlay_DlgType = PrinterOverlay", {{F(Overlay_DlgType), 0}}},
    {"OverlayDlgOtherKeeps", "Overlay_DlgType = Foo", {{F(Overlay_DlgType), 1}}},
    {"OverlaySharedBeforeOverlayRows",
     "Overlay_Shared = Enable\nOverlay_DlgType = SoftAndPrinter2Overlay\nSoftOverlay_DlgType = TYPE2",
     {{F(Overlay_Shared), 0}}},
    {"OverlaySharedAfterOverlayRows",
     "Overlay_DlgType = SoftAndPrinter2Overlay\nSoftOverlay_DlgType = TYPE2\nOverlay_Shared = Enable",
     {{F(Overlay_Shared), 1}}},
    {"OverlaySharedNeedsSoftType2", "Overlay_DlgType = SoftAndPrinter2Overlay\nOverlay_Shared = Enable",
     {{F(Overlay_Shared), 0}}},
    {"UserAuthenticationSetsTwo", "UserAuthentication = Enable",
     {{F(UserAuthentication), 1}, {F(UserAuthenticationSetting), 1}}},
    // My Tab rights.
    {"MyTabOn", "MyTab_Open = on", {{F(MyTab_Open), 1}, {F(MyTab_OpenAsRead), 1}}},
    {"MyTabOnly", "MyTab_Open_User = ONLY", {{F(MyTab_Open_User), 2}, {F(MyTab_Open_UserAsRead), 2}}},
    {"MyTabOther", "MyTab_Open_Client = only\nMyTab_Open_Client = yes",
     {{F(MyTab_Open_Client), 0}, {F(MyTab_Open_ClientAsRead), 0}}},
    {"MyTabEdit", "MyTab_Edit_Client = only", {{F(MyTab_Edit_Client), 2}}},
    {"MyTabManagement", "MyTab_Management = Enable", {{F(MyTab_Management), 1}}},
    // Unknown keys and keys that merely begin like a known one are ignored.
    {"UnknownKeyIgnored", "TonerSaveX = Enable\nFoo = Bar", {{F(TonerSave), 0}}},
};

// GoogleTest finds this overload by the argument's type and prints the case name. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }

class SwitchRules : public ::testing::TestWithParam<SwitchCase> {};

// Builds a model record from the case's rows and compares the listed fields. A switch that depends
// on others sees just the rows before its own: Overlay_Shared becomes 1 if Overlay_DlgType =
// SoftAndPrinter2Overlay and SoftOverlay_DlgType = TYPE2 stand above it, and stays 0 if they
// follow.
TEST_P(SwitchRules, GiveTheirValues) {
  const SwitchCase& c = GetParam();
  modeltest::Record d = BuildFromSource(FeatureSource(c.rows));
  // Fatal, because the loop dereferences the record.
  ASSERT_NE(d, nullptr);
  // Not fatal, so a case with two or three fields reports each wrong one, together with the rows
  // that led to it.
  for (const Expect& e : c.expect) EXPECT_EQ(e.field.get(*d), e.value) << e.field.name << " from:\n" << c.rows;
}

// The generator puts the case name into the test name, so a single rule can be run with a filter
// such as Table/SwitchRules.GiveTheirValues/EnableOn.
INSTANTIATE_TEST_SUITE_P(Table, SwitchRules, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) { return info.param.name; });

// Without a FeatureSetting table every switch keeps its default.
TEST(SwitchDefaults, MissingTableKeepsEveryDefault) {
  // A readable model with a different entry: the build must succeed although there is no
  // FeatureSetting table to read.
  modeltest::Record d = BuildFromSource("entry DevInfo table64\n  PrintRate = 1\nend\n");
  ASSERT_NE(d, nullptr);
  // The defaults other than 0. Despite the array's name some are larger than 1, such as
  // ChapterMaxCnt with 30 and PPS_LVEditLines with 20.
  const Expect ones[] = {
      {F(Pattern), 1}, {F(Dlg_MediaType_DevStatus), 1}, {F(MediaTypeInfo), 1}, {F(VerifyAuthentic), 1},
      {F(PrinterOverlay_DLMgr), 1}, {F(ColorSetting_DLMgr), 1}, {F(ColorSetting_MngProf), 1},
      {F(ColAdj_DLMgr), 1}, {F(ColAdj_MngProf), 1}, {F(Separator_HostName), 1}, {F(Separator_AccessNum), 1},
      {F(PublicUserAuthentication), 1}, {F(UserAuthentication_M), 1}, {F(ColAdj_Smoothing), 1},
      {F(JobRetention), 1}, {F(Collate), 1}, {F(SaveBlankPaper), 1}, {F(OverlayInfoColor), 1},
      {F(Img_EdgeEnhance), 1}, {F(Text_EdgeEnhance), 1}, {F(Graph_EdgeEnhance), 1}, {F(DateTimePageColor), 1},
      {F(Dlg_ColorSetting), 1}, {F(ColorProfile_FileName), 1}, {F(PageNumberType), 1},
      {F(PrinterOverlay_FileName), 1}, {F(Dlg_EasySet), 1}, {F(SoftOverlay_DlgType), 1},
      {F(SelectColorUI), 1}, {F(Overlay_DlgType), 1}, {F(SeparatePage_Type), 1}, {F(Dlg_ColorAdjustType), 1},
      {F(reserved2), 1}, {F(reserved10[0]), 1}, {F(reserved10[1]), 1}, {F(reserved11[0]), 1},
      {F(reserved11[1]), 1}, {F(ChapterMaxCnt), 30}, {F(PPS_LVEditLines), 20},
      {F(PageNumStartPageMax), 99999}, {F(PageNumStartPageMin), 1}, {F(DPEPageNumStartNumMax), 99999},
      {F(DPENumberingStartNumMax), 9999}, {F(PageNumChapterNumMax), 100},
  };
  for (const Expect& e : ones) EXPECT_EQ(e.field.get(*d), e.value) << e.field.name;
  // A default of 0 does not mean that a row with an unknown word gives 0. BookletCentering is 0
  // without a row, but 1 with any word other than "Disable". The reverse holds for Pattern: its
  // default is 1, and a row with a word other than "Enable" makes it 0.
  const Field zeros[] = {
      F(SeparatePagePrint), F(SeparatePageByDriver), F(OHP_Interleave), F(OHP_Interleave_op),
      F(Dlg_ColorAdjust), F(Smoothing), F(ColorProfileSource), F(BookletCentering), F(BookletPrint),
      F(CopyProtect), F(CopyProtectDriverDlg), F(CopyProtect_DlgType), F(DateTimePage_DlgType),
      F(PrinterOverlay_MgrType), F(HeaderFooter_DlgType), F(Watermark_DrawType), F(Dlg_MediaType),
      F(CustomPaperType), F(UseLongLengthPaper), F(UseLargeCustomPaper), F(QAPIDriverUserPassword),
      F(DAPI_PrintSupport), F(BlackCNRed), F(Overlay_Shared), F(UserAuthentication),
      F(UserAuthenticationSetting), F(VLPJLVer), F(PaperMergeRange), F(FixSecurePrintMode),
      F(HeaderFooterNumberHF), F(HeaderFooterNumberNum), F(PPS_TabPaperSetting), F(MyTab_Open),
      F(MyTab_OpenAsRead), F(MyTab_Edit_User), F(MyTab_Management), F(TonerSave), F(ChkBlankRatio),
  };
  for (const Field& f : zeros) EXPECT_EQ(f.get(*d), 0) << f.name;
  // The one text field among the defaults, so it is compared apart from the numbers.
  EXPECT_STREQ(d->PaperMergeSize, "UserPaper");
}

TEST(SwitchRules, PaperMergeSizeTakesTheValueAndEndsInANul) {
  modeltest::Record d = BuildFromSource(FeatureSource("PaperMergeSize = A3"));
  ASSERT_NE(d, nullptr);
  // The new text is shorter than the default "UserPaper", so without a terminator of its own the
  // rest of the default would show behind "A3".
  EXPECT_STREQ(d->PaperMergeSize, "A3");
  // A value that fills its whole 32-byte field without a terminator.
  d = BuildFromSource(FeatureSource("PaperMergeSize = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234\""));
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->PaperMergeSize, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

// "Enable_JALocale" means on only to the UI library, and there only for a
// user locale of country 81.
TEST(SmoothingLocale, EnableJaLocaleByLibraryAndCountry) {
  // Both conditions must hold at once: the UI library with country 1 or 49 gives 0, and so do the
  // other two libraries with country 81.
  struct Row {
    const char* name;
    ModelReader reader;
    int country;
    LONG expected;
  } rows[] = {
      {"ui, country 81", ModelReader::UiLibrary, 81, 1},
      {"ui, country 1", ModelReader::UiLibrary, 1, 0},
      {"ui, country 49", ModelReader::UiLibrary, 49, 0},
      {"printer interface, country 81", ModelReader::PrinterInterface, 81, 0},
      {"rendering core, country 81", ModelReader::RenderingCore, 81, 0},
  };
  for (const Row& row : rows) {
    // Must exist before the build, since the country is used while the switches are read and not
    // when Smoothing is looked at later. Its scope is one pass, so no row inherits the country of
    // the row before.
    modeltest::ScopedCountry country(row.country);
    modeltest::Record d = BuildFromSource(FeatureSource("Smoothing = Enable_JALocale"), row.reader);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Smoothing, row.expected) << row.name;
    // The plain word serves as the control: it turns the switch on for each library and country in
    // the table, so a 0 above comes from the locale word alone.
    modeltest::Record on = BuildFromSource(FeatureSource("Smoothing = Enable"), row.reader);
    EXPECT_EQ(on->Smoothing, 1) << row.name;
  }
}

// 0 stands for "not a type word", which is why "TYPE0" cannot be told from a wrong word and
// callers fall back to their own rule. The prefix ignores case, but the number must follow it
// directly, without a leading zero, and end the text: "TYPE007" and "TYPE2x" both give 0. Null is
// accepted and gives 0 as well.
TEST(ParseFeatureType, OnlyTypeWordsOneTo255) {
  struct Row {
    const char* text;
    LONG n;
  } rows[] = {{"TYPE1", 1}, {"type9", 9}, {"TYPE255", 255}, {"TYPE256", 0}, {"TYPE0", 0}, {"TYPE007", 0},
              {"TYPE", 0},  {"TYPE2x", 0}, {"TYP2", 0},      {"xTYPE2", 0},  {"", 0},      {nullptr, 0}};
  for (const Row& row : rows) EXPECT_EQ(ParseFeatureType(row.text), row.n) << (row.text ? row.text : "null");
}

// The switches of the sample model, as the three libraries build them.
TEST(SampleModel, SwitchesAsEachLibraryReadsThem) {
  std::vector<uint8_t> bytes = modeltest::ReadFile(VLM_TEST_DRIVER_DIR "/VLMDRVXD.VPD");
  // An empty result is taken as a sample that has not been built, and the test stops there with
  // that message.
  ASSERT_FALSE(bytes.empty()) << "the sample model is not built";
  // Set before both builds. With another country the UI library would leave Smoothing at 0 too,
  // and the difference checked below would vanish.
  modeltest::ScopedCountry japan(81);
  // The same bytes are read twice and the reader is the one thing that differs, so any difference
  // between the records comes from it.
  modeltest::Record ui = modeltest::BuildFromBytes(bytes, ModelReader::UiLibrary);
  modeltest::Record core = modeltest::BuildFromBytes(bytes, ModelReader::RenderingCore);
  ASSERT_NE(ui, nullptr);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(ui->Smoothing, 1);
  EXPECT_EQ(core->Smoothing, 0);
  // Switches that must not depend on the reading library. Several show rules working together:
  // DateTimePage_DlgType 2 brings PageNumStartPageMax down from 99999 to 9999, and CopyProtect 256
  // is the value of the word "Driver". DPEPageNumStartNumMax ends at 999, below the 9999 that
  // TYPE2 alone leaves.
  const Expect both[] = {
      {F(SeparatePagePrint), 1}, {F(SeparatePageByDriver), 1}, {F(OHP_Interleave_op), 0},
      {F(Overlay_Shared), 1},    {F(CopyProtect), 256},          {F(CopyProtect_DlgType), 3},
      {F(CopyProtectDriverDlg), 1}, {F(DateTimePage_DlgType), 2}, {F(PageNumStartPageMax), 9999},
      {F(DPEPageNumStartNumMax), 999}, {F(ChapterMaxCnt), 50}, {F(MyTab_Open_User), 2},
      {F(UseLongLengthPaper), 1}, {F(UseLargeCustomPaper), 1}, {F(DateTimePageColor), 1},
  };
  for (const Expect& e : both) {
    EXPECT_EQ(e.field.get(*ui), e.value) << e.field.name;
    EXPECT_EQ(e.field.get(*core), e.value) << e.field.name;
  }
}

// RegistryVendorName is a global buffer that loading overwrites, so the fixture puts the built-in
// name back before and after each test. Otherwise a name loaded here would leak into other tests
// of the same program.
class RegistryKeySettingTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    std::u16string builtIn = u"Velmora";
    // Clearing first supplies the terminator: the copy below moves just the 7 characters, 14
    // bytes, without one.
    std::memset(RegistryVendorName, 0, sizeof RegistryVendorName);
    std::memcpy(RegistryVendorName, builtIn.c_str(), builtIn.size() * sizeof(WCHAR));
  }
  // Compiles the rows into a temporary file, loads the vendor name from it and returns a copy of
  // the global buffer.
  static std::u16string Load(const std::string& rows) {
    // Makes the calls within one test independent. Without it the "Zenith" of one call could pass
    // for the result of the next.
    Reset();
    vlmtest::TempDir dir;
    modeltest::WriteFile(dir.file("f.vpd"), modeltest::Compile("entry RegistryKeySetting table288\n" + rows + "\nend\n"));
    DataFile* file = DataFile_OpenW(vlmtest::U16(dir.file("f.vpd")).c_str());
    EXPECT_NE(file, nullptr);
    UdcLoadRegistryKeySetting(file);
    // Closed before the function returns, because the temporary directory that holds the file is
    // destroyed at that point.
    DataFile_Close(file);
    return std::u16string(RegistryVendorName);
  }
};

// Here, unlike with the order-dependent switches, the position of the rows has no effect. An empty
// RegistryKeyVendorName counts as absent, so VendorName is used, and if neither key is there the
// built-in name stays.
TEST_F(RegistryKeySettingTest, RegistryKeyVendorNameWinsWhateverTheOrder) {
  EXPECT_EQ(Load("VendorName = Acme\nRegistryKeyVendorName = Zenith"), u"Zenith");
  EXPECT_EQ(Load("RegistryKeyVendorName = Zenith\nVendorName = Acme"), u"Zenith");
  EXPECT_EQ(Load("VendorName = Acme"), u"Acme");
  EXPECT_EQ(Load("RegistryKeyVendorName = \"\"\nVendorName = Acme"), u"Acme");
  EXPECT_EQ(Load("Other = Acme"), u"Velmora");
}

}  // namespace

// Round trips through the exports: a fresh default, an application's changed
// public fields merged into the document block, the public fields written
// back. Tables over the field-coupling rules.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <functional>

#include "stores/dmode/dmode.h"
#include "stores/papers/papers.h"
#include "fixture.h"
#include "model/option_lists.h"
#include "stores/settings/doc_defaults.h"
#include "stores/settings/settings.h"

namespace {

using dmode_test::Incoming;

// This name also ends the per-user registry path that SetExcelJobCtrl builds, so the stored value
// and the merge meet on the same printer.
const char16_t kPrinter[] = u"Office QX";

// Tests follow one pattern: Default fills dm_ and block_, the test plants starting values in
// block_, MergeIn applies an incoming record, and both structures are checked. Planted values
// usually differ from the expected result, so a merge that does nothing is noticed.
class Merge : public ::testing::Test {
 protected:
  void Install(const std::string& switches = "", const std::string& devInfo = "", bool mfp = false) {
    // The old model must go before the new one is built. InstalledModel remembers the record
    // installed at construction and puts it back on destruction; with a plain assignment the old
    // object would die last and replace the new record with the earlier one.
    model_.reset();
    model_ = std::make_unique<dmode_test::InstalledModel>(folder_, dmode_test::ModelSource(switches, devInfo, mfp));
  }
  // The reset runs before and after each test, so state it clears does not pass from one model to
  // the next. The printer exists before any call names it.
  void SetUp() override {
    ResetSettingsTemplates();
    dmode_test::AddPrinter(kPrinter, folder_.path());
    Install();
  }
  void TearDown() override {
    // Destroying the model reinstalls the record that was there before the test.
    model_.reset();
    ResetSettingsTemplates();
  }

  // get default: a fresh block and its public fields.
  void Default() {
    std::memset(&dm_, 0, sizeof dm_);
    dm_.dmSize = sizeof dm_;
    // A failed ASSERT leaves only this helper. The test is marked as failed but its body goes on.
    ASSERT_EQ(Prc_ResetDocDMode(&dm_, &block_, 0, kPrinter), 1);
  }
  // Without options the merge receives a zeroed DevOption, never a null pointer. Tests for null
  // arguments therefore call the export directly.
  void MergeIn(const DEVMODEW& in, const DevOption* devOption = nullptr) {
    DevOption options = {};
    Prc_MergeDMode(&dm_, &block_, 0, &in, kPrinter, devOption ? devOption : &options);
  }
  // The reference is to the live record the library reads, so a test can change the model in
  // place. It is valid only until the next Install.
  DeviceDescription& desc() { return *model_->desc(); }

  // Members are destroyed in reverse order, so the model goes before the folder it was compiled
  // in.
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  std::unique_ptr<dmode_test::InstalledModel> model_;
  // Neither structure is initialised until Default runs, so each test calls it before touching
  // them.
  DEVMODEW dm_;
  OEMDEV block_;
};

// ---- paper: match, custom clamp, inch fields -------------------------------------------

struct PaperCase {
  const char* name;
  bool mfp;
  // Zero names no paper and leaves the size to decide, as the "Zero" rows show.
  SHORT paper;
  DWORD extraFields;  // DM_PAPERWIDTH | DM_PAPERLENGTH normally
  // Sizes are in tenths of a millimetre, as in DEVMODE: 2100 x 2970 is A4.
  SHORT width, length;
  SHORT wantId;
  SHORT wantWidth, wantLength;
  LONG wantInchW, wantInchL;  // 0: custom inch fields not checked
  SHORT wantMarginLeft;
};

// A size matches a listed paper when both sides are within 3 units: 2103 x 2973 is A4, 2104 is
// not. Custom sizes are held to the UserPaper_Width and UserPaper_Length ranges, so 9000 becomes
// 2970 even though the paper row says maxWidth 3000. Inches are hundredths, 900 / 2.54 = 354, or
// thousandths on an MFP model, 900 / 0.254 = 3543, rounded to nearest.
TEST_F(Merge, PaperMatchClampAndInchFields) {
  const DWORD wl = DM_PAPERWIDTH | DM_PAPERLENGTH;
  const PaperCase cases[] = {
      {"ZeroWithinThreeIsA4", false, 0, wl, 2102, 2968, 9, 2100, 2970, 0, 0, 42},
      {"ZeroOffByFourIsCustom", false, 0, wl, 2104, 2970, 256, 2104, 2970, 828, 1169, 41},
      {"ZeroBoundInclusive", false, 0, wl, 2103, 2973, 9, 2100, 2970, 0, 0, 42},
      {"CustomBelowMinimum", false, 256, wl, 500, 600, 256, 900, 1480, 354, 583, 41},
      {"CustomAboveMaximum", false, 256, wl, 9000, 9000, 256, 2970, 4318, 1169, 1700, 41},
      {"CustomInThousandthsOnMfp", true, 256, wl, 500, 600, 256, 900, 1480, 3543, 5827, 41},
      {"ModelPaperA3", false, 8, wl, 0, 0, 8, 2970, 4200, 0, 0, 42},
      // Without announced sizes the custom size in the block stands.
      {"CustomWithoutSizesKeepsCurrent", false, 256, 0, 0, 0, 256, 1500, 2000, 0, 0, 41},
  };
  for (const PaperCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The model is rebuilt for each case because the MFP entry is part of its compiled source.
    Install("", "", c.mfp);
    Default();
    // Starting from Letter makes every case a real change of paper; the merge leaves the block
    // alone when the id stays the same.
    block_.nPaperSize = 1;
    // This size is what the last case, which announces no width or length, must end up with.
    block_.sizInUserDefPaperMM.cx = 1500;
    block_.sizInUserDefPaperMM.cy = 2000;
    DEVMODEW in = Incoming(DM_PAPERSIZE | c.extraFields);
    in.dmPaperSize = c.paper;
    in.dmPaperWidth = c.width;
    in.dmPaperLength = c.length;
    MergeIn(in);
    EXPECT_EQ(+block_.nPaperSize, c.wantId);
    EXPECT_EQ(+block_.sizPaper.cx, c.wantWidth);
    EXPECT_EQ(+block_.sizPaper.cy, c.wantLength);
    EXPECT_EQ(+block_.rcMargin.left, c.wantMarginLeft);
    if (c.wantInchW) {
      EXPECT_EQ(+block_.sizInUserDefPaperMM.cx, c.wantWidth);
      EXPECT_EQ(+block_.sizInUserDefPaperIN.cx, c.wantInchW);
      EXPECT_EQ(+block_.sizInUserDefPaperIN.cy, c.wantInchL);
    }
    // The public fields follow the block.
    EXPECT_EQ(+dm_.dmPaperSize, c.wantId);
    EXPECT_EQ(+dm_.dmPaperWidth, c.wantWidth);
    EXPECT_EQ(+dm_.dmPaperLength, c.wantLength);
  }
}

// Id 9 is already current and id 77 is in no list. The odd values 1, 7 and 55 act as markers: any
// recalculation of size, margins or zoom would overwrite them, even though automatic zoom is on.
TEST_F(Merge, SamePaperOrUnknownPaperChangesNothing) {
  for (SHORT paper : {SHORT(9), SHORT(77)}) {
    SCOPED_TRACE(paper);
    Default();
    block_.nPaperSize = 9;
    block_.sizPaper.cx = 1;
    block_.rcMargin.left = 7;
    block_.nScale = 55;
    block_.bScaleAuto = 1;
    DEVMODEW in = Incoming(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
    in.dmPaperSize = paper;
    MergeIn(in);
    EXPECT_EQ(+block_.nPaperSize, 9);
    EXPECT_EQ(+block_.sizPaper.cx, 1);
    EXPECT_EQ(+block_.rcMargin.left, 7);
    EXPECT_EQ(+block_.nScale, 55);
  }
}

TEST_F(Merge, AutomaticZoomAndFollowingOutputPaper) {
  Default();
  // The printable sizes are paper less margins: A4 gives 2100 - 42 - 44 = 2014 and 2970 - 43 - 45
  // = 2882, A3 gives 2970 - 84 = 2886 and 4200 - 84 = 4116. The width ratio is 69.8 percent, so
  // reaching 70 depends on rounding to nearest.
  block_.nPaperSize = 9;
  block_.bScaleAuto = 1;
  block_.nOutPaperSize = 9;  // A3 printed on A4
  DEVMODEW in = Incoming(DM_PAPERSIZE);
  in.dmPaperSize = 8;
  MergeIn(in);
  // Printable A4 2014 x 2882 over A3 2886 x 4116: min(70, 70).
  EXPECT_EQ(+block_.nScale, 70);

  Default();
  block_.nPaperSize = 9;
  // With output id 357 the output size follows the page paper, so choosing A3 must also set
  // sizOutPaper.
  block_.nOutPaperSize = 357;
  in.dmPaperSize = 8;
  MergeIn(in);
  EXPECT_EQ(+block_.sizOutPaper.cx, 2970);
  EXPECT_EQ(+block_.sizOutPaper.cy, 4200);
}

// ---- copies, trays, media, resolution, colour -------------------------------------------

TEST_F(Merge, CopiesAreClamped) {
  // The limits come from the Copies range of the model, 1 to 999. Minus 5 checks that the value is
  // treated as signed: read as unsigned it would clamp to 999.
  const struct {
    SHORT in;
    WORD want;
  } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {25, 25}, {999, 999}, {1000, 999}, {32767, 999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    Default();
    DEVMODEW in = Incoming(DM_COPIES);
    in.dmCopies = c.in;
    MergeIn(in);
    EXPECT_EQ(+block_.nCopies, c.want);
    EXPECT_EQ(+dm_.dmCopies, static_cast<SHORT>(c.want));
  }
}

// Each case announces one kind of field and gives a setter for the incoming record and a check on
// the block. Values missing from the model's list must leave the block as it was.
TEST_F(Merge, ListedValuesOnly) {
  const struct {
    const char* name;
    DWORD field;
    std::function<void(DEVMODEW&)> set;
    std::function<void(const OEMDEV&)> check;
  } cases[] = {
      {"MediaListed", DM_MEDIATYPE, [](DEVMODEW& d) { d.dmMediaType = 258; },
       [](const OEMDEV& b) { EXPECT_EQ(+b.nMediaType, 258); }},
      {"MediaNotListed", DM_MEDIATYPE, [](DEVMODEW& d) { d.dmMediaType = 999; },
       [](const OEMDEV& b) { EXPECT_EQ(+b.nMediaType, 257); }},
      {"TrayListed", DM_DEFAULTSOURCE, [](DEVMODEW& d) { d.dmDefaultSource = 257; },
       [](const OEMDEV& b) { EXPECT_EQ(+b.nDefaultSource, 257); }},
      {"TrayNotListed", DM_DEFAULTSOURCE, [](DEVMODEW& d) { d.dmDefaultSource = 15; },
       [](const OEMDEV& b) { EXPECT_EQ(+b.nDefaultSource, 7); }},
      {"OrientationLandscape", DM_ORIENTATION, [](DEVMODEW& d) { d.dmOrientation = 2; },
       [](const OEMDEV& b) { EXPECT_EQ(+b.nOrientation, 2); }},
      {"OrientationBad", DM_ORIENTATION, [](DEVMODEW& d) { d.dmOrientation = 3; },
       [](const OEMDEV& b) { EXPECT_EQ(+b.nOrientation, 1); }},
      {"Resolution1200", DM_PRINTQUALITY | DM_YRESOLUTION,
       [](DEVMODEW& d) { d.dmPrintQuality = 1200, d.dmYResolution = 1200; },
       [](const OEMDEV& b) {
         // The row for 1200 dpi supplies dpi3 = 1697 as nResoHV, and byResolution is 1, its
         // position counted from zero.
         EXPECT_EQ(+b.nResoH, 1200);
         EXPECT_EQ(+b.nResoHV, 1697);
         EXPECT_EQ(+b.byResolution, 1);
       }},
      {"ResolutionUnknownPair", DM_PRINTQUALITY, [](DEVMODEW& d) { d.dmPrintQuality = 1200, d.dmYResolution = 600; },
       [](const OEMDEV& b) { EXPECT_EQ(+b.nResoH, 600); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Default();
    // Media 257 is itself in no row, so finding it afterwards proves that the old value was kept
    // and not replaced by a default such as 256.
    block_.nMediaType = 257;
    block_.nDefaultSource = 7;
    block_.nOrientation = 1;
    DEVMODEW in = Incoming(c.field);
    c.set(in);
    MergeIn(in);
    c.check(block_);
  }
}

// Two rows match 600 x 600. nResoHV comes from the first, 848, while byResolution ends at 2, the
// position of the last, whose own dpi3 is 601. Code that stops at the first match would give 0 for
// byResolution.
TEST_F(Merge, ResolutionTakesTheFirstRowsValueAndTheLastRowsId) {
  Default();
  // Starting at 1200 makes the request for 600 a change.
  block_.nResoH = block_.nResoV = 1200;
  DEVMODEW in = Incoming(DM_PRINTQUALITY | DM_YRESOLUTION);
  in.dmPrintQuality = in.dmYResolution = 600;
  MergeIn(in);
  EXPECT_EQ(+block_.nResoHV, 848);
  EXPECT_EQ(+block_.byResolution, 2);
}

// Mode 0 is colour and 1 is grey, the ids of the SelectColor rows. The request counts only when
// the model's dmColor is UI_SelectColor, and an unknown value such as 7 changes nothing.
TEST_F(Merge, ColourOnlyOnSelectableModels) {
  const struct {
    const char* devInfo;
    SHORT dmColor;
    BYTE before, want;
  } cases[] = {
      {"dmColor = UI_SelectColor", DMCOLOR_COLOR, 1, 0},
      {"dmColor = UI_SelectColor", DMCOLOR_MONOCHROME, 0, 1},
      {"dmColor = UI_SelectColor", 7, 0, 0},
      {"dmColor = DMCOLOR_MONOCHROME", DMCOLOR_COLOR, 1, 1},
      {"", DMCOLOR_MONOCHROME, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.devInfo) + " " + std::to_string(c.dmColor));
    Install("", c.devInfo);
    Default();
    block_.nColorMode = c.before;
    DEVMODEW in = Incoming(DM_COLOR);
    in.dmColor = c.dmColor;
    MergeIn(in);
    EXPECT_EQ(+block_.nColorMode, c.want);
    // The public colour is expected from the model's DmColor and not from the block: the second
    // case ends in grey mode while dmColor still reports colour.
    EXPECT_EQ(+dm_.dmColor, desc().DmColor == 2 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
  }
}

TEST_F(Merge, GreyScaleNeedsTheListRow) {
  Install("", "dmColor = UI_SelectColor");
  // The list is freed and the pointer cleared together, so neither the merge nor the later release
  // of the model can reach freed rows. Without the Gray row the request for monochrome must be
  // refused.
  FreeOptionList(desc().SelectColorList);
  desc().SelectColorList = nullptr;
  Default();
  block_.nColorMode = 0;
  DEVMODEW in = Incoming(DM_COLOR);
  in.dmColor = DMCOLOR_MONOCHROME;
  MergeIn(in);
  EXPECT_EQ(+block_.nColorMode, 0);
}

// ---- duplex coupling -------------------------------------------------------------------

struct DuplexCase {
  const char* name;
  bool fourBind;
  SHORT dmDuplex;
  BYTE nDuplexBefore;
  BYTE bNup, nNup, orientation;
  BYTE bindingBefore;
  // Both two-sided requests store 2 here; the long or short edge survives only in the binding.
  BYTE wantDuplex, wantBinding;
  // This value is derived again from the merged block, so it shows whether the edge made the round
  // trip.
  SHORT wantPublic;
};

// In "4BindShortPortrait" the request 3 sets nDuplex to 2, binding 0 lies outside the short-edge
// pair and becomes 6, and 6 is published as 3 again. Booklet values 3 and 4 stay and are published
// as 2. An unknown request, 9, counts as simplex.
TEST_F(Merge, DuplexCouplesTheBinding) {
  const DuplexCase cases[] = {
      // Four binding positions: the pair follows the table, a member of the pair stays.
      {"4BindLongPortrait", true, 2, 1, 0, 1, 1, 6, 2, 0, 2},
      {"4BindLongPortraitKeepsPair", true, 2, 1, 0, 1, 1, 1, 2, 1, 2},
      {"4BindLongLandscape", true, 2, 1, 0, 1, 2, 0, 2, 2, 2},
      {"4BindLong2upPortrait", true, 2, 1, 1, 1, 1, 0, 2, 2, 2},
      {"4BindShortPortrait", true, 3, 1, 0, 1, 1, 0, 2, 6, 3},
      {"4BindShortLandscape", true, 3, 1, 0, 1, 2, 2, 2, 4, 3},
      {"4BindShort2upLandscape", true, 3, 1, 1, 1, 2, 2, 2, 6, 3},
      {"4BindSimplex", true, 1, 2, 0, 1, 1, 6, 1, 6, 1},
      {"4BindBadValueIsSimplex", true, 9, 2, 0, 1, 1, 6, 1, 6, 1},
      {"BookletUntouched", true, 2, 3, 0, 1, 1, 6, 3, 6, 2},
      // Automatic binding: rule A turns it for the edges the table names.
      {"AutoShortPortrait", false, 3, 1, 0, 1, 1, 14, 2, 17, 3},
      {"AutoLongPortrait", false, 2, 1, 0, 1, 1, 14, 2, 14, 2},
      {"AutoLeftStays", false, 3, 1, 0, 1, 1, 15, 2, 15, 2},
      {"AutoSimplex", false, 1, 2, 0, 1, 1, 14, 1, 14, 1},
      {"OtherBookletUntouched", false, 3, 4, 0, 1, 1, 14, 4, 14, 2},
  };
  for (const DuplexCase& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.fourBind ? "BindingEdge = 4Bind" : "");
    Default();
    block_.nDuplex = c.nDuplexBefore;
    block_.bNup = c.bNup;
    block_.nNup = c.nNup;
    block_.nOrientation = c.orientation;
    block_.nBinding = c.bindingBefore;
    // A4 with output following the page keeps the sheet in the page's own orientation, on which
    // the automatic edge depends.
    block_.nPaperSize = 9;
    block_.nOutPaperSize = 357;
    DEVMODEW in = Incoming(DM_DUPLEX);
    in.dmDuplex = c.dmDuplex;
    // Only DM_DUPLEX is announced, but the orientation is filled in to agree with the block, so
    // the coupling sees the same value in either place.
    in.dmOrientation = c.orientation;
    MergeIn(in);
    EXPECT_EQ(+block_.nDuplex, c.wantDuplex);
    EXPECT_EQ(+block_.nBinding, c.wantBinding);
    EXPECT_EQ(+dm_.dmDuplex, c.wantPublic);
  }
}

// ---- the two spreadsheet rules -----------------------------------------------------------

void SetExcelJobCtrl(const char16_t* printer, DWORD value) {
  std::u16string key = u"Software\\Velmora\\QX380-2 Series\\";
  key += printer;
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(h, u"ExcelJobCtrl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
            ERROR_SUCCESS);
  RegCloseKey(h);
}

// The block starts as simplex and the application asks for 2, so a result of 1 means the request
// was ignored. That takes the full name EXCEL.EXE in any case and a control that is on. A stored
// value beats the model default both ways: 1 over 0, and 0 over 1.
TEST_F(Merge, SpreadsheetJobsIgnoreTheIncomingDuplex) {
  const struct {
    const char* name;
    const char16_t* app;
    int stored;  // -1: no per-user value
    LONG modelDefault;
    BYTE wantDuplex;
  } cases[] = {
      {"ExcelWithControl", u"excel.exe", 1, 0, 1},
      {"ExcelModelDefault", u"EXCEL.EXE", -1, 1, 1},
      {"ExcelControlOff", u"EXCEL.EXE", 0, 1, 2},
      {"OtherApp", u"WINWORD.EXE", 1, 1, 2},
      {"ExcelPrefixOnly", u"EXCEL.EXE2", 1, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Minus 1 writes nothing, so the model default set on the next line decides.
    if (c.stored >= 0) SetExcelJobCtrl(kPrinter, static_cast<DWORD>(c.stored));
    desc().ExcelJobCtrlDefault = c.modelDefault;
    Default();
    block_.nDuplex = 1;
    // The zeroed buffer is copied whole, so no tail of an earlier name remains in the block.
    WCHAR app[16] = {};
    lstrcpynW(app, c.app, 16);
    std::memcpy(block_.szAppFileName, app, sizeof app);
    DEVMODEW in = Incoming(DM_DUPLEX);
    in.dmDuplex = 2;
    MergeIn(in);
    EXPECT_EQ(+block_.nDuplex, c.wantDuplex);
    // Without this removal the first case would leave its 1 behind, and "ExcelModelDefault" would
    // no longer test a missing value.
    if (c.stored >= 0) {
      HKEY h = nullptr;
      std::u16string key = std::u16string(u"Software\\Velmora\\QX380-2 Series\\") + kPrinter;
      ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
      RegDeleteValueW(h, u"ExcelJobCtrl");
      RegCloseKey(h);
    }
  }
}

// The last argument is returned for a null handle or when no value is stored. A stored 0 is a real
// answer and must not be taken for a missing one.
TEST_F(Merge, ExcelControlIsReadPerPrinterAndUser) {
  EXPECT_EQ(ReadExcelJobCtrl(nullptr, kPrinter, 7), 7u);
  HANDLE h = dmode_test::OpenAdmin(kPrinter);
  EXPECT_EQ(ReadExcelJobCtrl(h, kPrinter, 5), 5u);
  SetExcelJobCtrl(kPrinter, 0);
  EXPECT_EQ(ReadExcelJobCtrl(h, kPrinter, 5), 0u);
  EXPECT_EQ(ReadExcelJobCtrl(h, u"\\\\Office QX", 5), 0u);  // leading backslashes dropped
  ClosePrinter(h);
}

// ---- collate, public fields --------------------------------------------------------------

TEST_F(Merge, ApplicationCollateWinsOverThePrivateFieldBothWays) {
  const struct {
    SHORT collate;
    BYTE before, after;
  } rows[] = {{DMCOLLATE_FALSE, 1, 0}, {DMCOLLATE_TRUE, 0, 1}, {2, 1, 1}, {2, 0, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.collate << " over " << int(r.before));
    Default();
    block_.bCollate = r.before;
    // The value 5 is neither collate constant, so the check below proves that the public field was
    // written.
    dm_.dmCollate = 5;
    DEVMODEW in = Incoming(DM_COLLATE);
    in.dmCollate = r.collate;
    MergeIn(in);
    EXPECT_EQ(+block_.bCollate, r.after);
    EXPECT_EQ(+dm_.dmCollate, r.after ? DMCOLLATE_TRUE : DMCOLLATE_FALSE);  // the public field mirrors the result
  }
}

// Calls the update directly, without a merge, to see which public fields it derives from the block
// and which it leaves.
TEST_F(Merge, PublicFieldsMirrorTheBlock) {
  Default();
  block_.nOrientation = 2;
  block_.nCopies = 3;
  block_.nMediaType = -2;
  // A negative media id must be sign-extended to 32 bits: -2 becomes 0xFFFFFFFE.
  block_.nTTFont = 1;
  block_.ColorICM.nMethod = 4;
  block_.ColorICM.nIntent = 3;
  // Starting from no flags shows that the update itself announces collate and nothing else.
  dm_.dmFields = 0;
  Prc_UpdateCmnDModeArea(&dm_, &block_, nullptr, 0, u"A printer name that is longer than thirty-one units");
  // dmDeviceName has 32 units, so 31 characters and the terminator remain of the longer name.
  EXPECT_EQ(std::u16string(dm_.dmDeviceName), u"A printer name that is longer t");
  EXPECT_EQ(+dm_.dmOrientation, 2);
  EXPECT_EQ(+dm_.dmCopies, 3);
  EXPECT_EQ(+dm_.dmMediaType, 0xFFFFFFFEu);
  EXPECT_EQ(+dm_.dmTTOption, DMTT_DOWNLOAD);
  EXPECT_EQ(+dm_.dmICMMethod, 4u);
  EXPECT_EQ(+dm_.dmICMIntent, 3u);
  EXPECT_EQ(+dm_.dmPrintQuality, block_.nResoH);
  EXPECT_EQ(+dm_.dmYResolution, block_.nResoV);
  EXPECT_EQ(+dm_.dmFields, static_cast<DWORD>(DM_COLLATE));
  EXPECT_EQ(std::u16string(dm_.dmFormName), u"A4");

  // nTTFont 2 leaves the field; a paper outside the list clears the form name.
  block_.nTTFont = 2;
  // No row has id 77, so there is no name to publish and the A4 from the first call must not
  // survive.
  block_.nPaperSize = 77;
  dm_.dmTTOption = 9;
  // DM_FORMNAME must be gone afterwards: the flags are replaced, not added to.
  dm_.dmFields = DM_FORMNAME;
  Prc_UpdateCmnDModeArea(&dm_, &block_, nullptr, 0, nullptr);
  EXPECT_EQ(+dm_.dmTTOption, 9);
  EXPECT_EQ(+dm_.dmFields, static_cast<DWORD>(DM_COLLATE));
  // Every unit is checked, since a cleared first character alone would leave the rest of the old
  // name.
  for (WCHAR c : dm_.dmFormName) ASSERT_EQ(c, 0);
  block_.nTTFont = 0;
  Prc_UpdateCmnDModeArea(&dm_, &block_, nullptr, 0, nullptr);
  EXPECT_EQ(+dm_.dmTTOption, DMTT_SUBDEV);
}

// The export must leave both structures unchanged to the byte, so copies taken beforehand are
// compared whole.
TEST_F(Merge, NormaliseDoesNothing) {
  Default();
  DEVMODEW dm = dm_;
  OEMDEV block = block_;
  Prc_NormalizeDMode(&dm_, &block_, 0, kPrinter);
  EXPECT_EQ(std::memcmp(&dm, &dm_, sizeof dm), 0);
  EXPECT_EQ(std::memcmp(&block, &block_, sizeof block), 0);
}

// ---- bad input ----------------------------------------------------------------------------

TEST_F(Merge, FieldsPastTheIncomingSizeAreNotRead) {
  struct Case {
    const char* name;
    WORD dmSize;
    bool wantOrientation, wantCopies, wantMedia;
  };
  const Case cases[] = {
      {"HeaderOnly", 72, false, false, false},
      {"UpToOrientation", 78, true, false, false},
      {"UpToCopies", 90, true, true, false},
      {"Full", 220, true, true, true},
      {"Oversized", 4000, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Default();
    block_.nOrientation = 1;
    block_.nCopies = 1;
    block_.nMediaType = 256;
    // The incoming record ends at dmSize: a heap block of exactly that size.
    std::vector<BYTE> bytes(c.dmSize < 220 ? 220 : c.dmSize, 0xEE);
    DEVMODEW in = Incoming(DM_ORIENTATION | DM_COPIES | DM_MEDIATYPE);
    in.dmSize = c.dmSize;
    in.dmOrientation = 2;
    in.dmCopies = 4;
    in.dmMediaType = 258;
    // The staging buffer has at least 220 bytes, so the whole record fits before it is cut to
    // size.
    std::memcpy(bytes.data(), &in, sizeof in);
    // An allocation of exactly dmSize bytes lets a memory checker catch a read past the announced
    // end.
    std::unique_ptr<BYTE[]> exact(new BYTE[c.dmSize]);
    std::memcpy(exact.get(), bytes.data(), c.dmSize < 220 ? c.dmSize : 220);
    DevOption options = {};
    Prc_MergeDMode(&dm_, &block_, 0, reinterpret_cast<const DEVMODEW*>(exact.get()), kPrinter, &options);
    EXPECT_EQ(+block_.nOrientation, c.wantOrientation ? 2 : 1);
    EXPECT_EQ(+block_.nCopies, c.wantCopies ? 4 : 1);
    EXPECT_EQ(+block_.nMediaType, c.wantMedia ? 258 : 256);
  }
}

// The first call lets normalisation settle the block, so the snapshot taken after it must survive
// the repeated call and each call with a null argument.
TEST_F(Merge, NullArgumentsAndNoModel) {
  Default();
  Prc_MergeDMode(&dm_, &block_, 0, nullptr, nullptr, nullptr);  // normalises only
  OEMDEV before = block_;
  Prc_MergeDMode(&dm_, &block_, 0, nullptr, nullptr, nullptr);
  Prc_MergeDMode(nullptr, &block_, 0, nullptr, nullptr, nullptr);
  Prc_MergeDMode(&dm_, nullptr, 0, nullptr, nullptr, nullptr);
  Prc_UpdateCmnDModeArea(nullptr, &block_, nullptr, 0, nullptr);
  EXPECT_EQ(std::memcmp(&before, &block_, sizeof before), 0);
  DeviceDescription* saved = GetDeviceDescription();
  // With no model installed the merge must ignore even a plain copy count. The record is put back
  // afterwards because the fixture still owns it.
  SetDeviceDescription(nullptr);
  DEVMODEW in = Incoming(DM_COPIES);
  in.dmCopies = 5;
  MergeIn(in);
  SetDeviceDescription(saved);
  EXPECT_EQ(+block_.nCopies, before.nCopies);
}

// ---- custom papers and spooler forms --------------------------------------------------------

TEST_F(Merge, StoredCustomPapersAndFormsJoinTheList) {
  CustomPaperData data = {};
  data.count = 10;
  for (int i = 0; i < 10; ++i) {
    CustomPaperEntry& e = data.entries[i];
    lstrcpynW(e.name, u"Label", 36);
    // The digit overwrites the terminator that lstrcpynW wrote; the zeroed record supplies the
    // next one.
    e.name[5] = static_cast<WCHAR>(u'0' + i);
    // Stored sizes are in thousandths of a millimetre and are rounded to tenths: the last entry
    // has 109049, which gives 1090.
    e.width = 100049 + i * 1000;  // rounds to 1000 + 10 i
    e.length = 150050;            // rounds up to 1501
    e.paperId = static_cast<WORD>(512 + i);
  }
  HANDLE h = dmode_test::OpenAdmin(kPrinter);
  // SetPrinterDataW takes a non-const name, so it needs a writable array and not a literal.
  WCHAR value[] = u"CustomPaperData";
  ASSERT_EQ(SetPrinterDataW(h, value, REG_BINARY, reinterpret_cast<LPBYTE>(&data), sizeof data), ERROR_SUCCESS);
  // A form of a custom size; forms count only when the installed options allow them.
  FORM_INFO_1W form = {FORM_USER, const_cast<LPWSTR>(u"Postcard 200"), {200000, 250000}, {0, 0, 200000, 250000}};
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&form)));
  DWORD needed = 0, count = 0;
  // The first call has no buffer and only reports the size needed; the second fills the list.
  EnumFormsW(h, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> forms(needed);
  ASSERT_TRUE(EnumFormsW(h, 1, forms.data(), needed, &needed, &count));
  // The id depends on where the spooler lists the form, so it is looked up and not assumed.
  LONG formId = 0;
  for (DWORD i = 0; i < count; ++i)
    if (lstrcmpiW(reinterpret_cast<FORM_INFO_1W*>(forms.data())[i].pName, u"Postcard 200") == 0)
      formId = 0x1000 + static_cast<LONG>(i) + 1;
  ASSERT_NE(formId, 0);
  ClosePrinter(h);

  Default();
  DEVMODEW in = Incoming(DM_PAPERSIZE);
  // Id 521 is the tenth and last stored entry, so the whole table must have been read.
  in.dmPaperSize = 521;
  MergeIn(in);
  EXPECT_EQ(+block_.nPaperSize, 521);
  EXPECT_EQ(+block_.sizPaper.cx, 1090);
  EXPECT_EQ(+block_.sizPaper.cy, 1501);
  EXPECT_EQ(+block_.rcMargin.left, 41);  // the custom size margins
  EXPECT_EQ(std::u16string(dm_.dmFormName), u"Label9");

  DevOption options = {};
  in.dmPaperSize = static_cast<SHORT>(formId);
  MergeIn(in, &options);
  EXPECT_EQ(+block_.nPaperSize, 521) << "forms are offered only with UseServerForm";
  options.UseServerForm = 1;
  // The same request succeeds once the option is on, and 200000 x 250000 thousandths arrive as
  // 2000 x 2500 tenths.
  MergeIn(in, &options);
  EXPECT_EQ(+block_.nPaperSize, formId);
  EXPECT_EQ(+block_.sizServerPaper.cx, 2000);
  EXPECT_EQ(+block_.sizServerPaper.cy, 2500);
}

// The count in the first two bytes is believed only when it is positive and its entries fit the
// stored size. Three entries do not fit 40 bytes, nor 300 entries 1002 bytes, and then no custom
// paper is added, not even a part of them.
TEST_F(Merge, BrokenCustomPaperDataIsBounded) {
  const struct {
    const char* name;
    SHORT count;
    DWORD size;
    int wantCustom;
  } cases[] = {{"Negative", -4, 1002, 0}, {"Short", 3, 40, 0}, {"Zero", 0, 1002, 0}, {"Two", 2, 1002, 2},
                {"PastTheRecord", 300, 1002, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes(c.size, 0);
    std::memcpy(bytes.data(), &c.count, 2);
    HANDLE h = dmode_test::OpenAdmin(kPrinter);
    WCHAR value[] = u"CustomPaperData";
    ASSERT_EQ(SetPrinterDataW(h, value, REG_BINARY, bytes.data(), c.size), ERROR_SUCCESS);
    auto papers = CollectMergePapers(&desc(), nullptr, nullptr, h);
    // The 4 are the model's own rows: A4, Letter, A3 and UserPaper. In case "Two" the entries are
    // all zero and still count.
    EXPECT_EQ(static_cast<int>(papers.size()), 4 + c.wantCustom);
    ClosePrinter(h);
  }
}

}  // namespace

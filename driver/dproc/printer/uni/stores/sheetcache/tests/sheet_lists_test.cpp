// The sheet list cache: loading once, overlay clean-up, watermark limits and
// font check, saving rules, the replace operations and the stored watermark's
// position; with the overlay form and resident profile stores underneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "model/device_description.h"
#include "model/option_lists.h"
#include "state/state.h"
#include "stores/auth/auth_store.h"
#include "stores/overlay/form_lists.h"
#include "stores/localize/localize.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/profiles/resident_profiles.h"
#include "stores/settings/doc_defaults.h"
#include "records/oemdev.h"
#include "stores/sheet/tests/fixture.h"
#include "stores/sheetcache/sheet_lists.h"
#include "state/testing/ui_model.h"
#include "testsupport/form_files.h"
#include "stores/uiquery/ui_query.h"
#include "stores/watermark/watermark_store.h"

namespace {

// These two names and the printer name make up the per-user registry path,
// Software\Velmora\QX380-2 Series\Office. Later tests spell that path out literally, so a change
// here has to be made there too.
const char16_t kMaker[] = u"Velmora";
const char16_t kDriver[] = u"QX380-2 Series";

// A record Watermark Setting would take: its title printed in `font`.
WatermarkRecord Wmk(const char* key, const char16_t* title, const char16_t* font = u"Arial") {
  // Zeroing the record first keeps the strings terminated, because each copy below stops one short
  // of its limit. The one title fills both szWmkTitle and szWmkStr, so a test that wants them to
  // differ has to overwrite one afterwards.
  WatermarkRecord r = {};
  std::strncpy(r.szKey, key, sizeof r.szKey - 1);
  for (int i = 0; title[i] && i < 31; ++i) r.szWmkTitle[i] = r.szWmkStr[i] = title[i];
  for (int i = 0; font[i] && i < 31; ++i) r.szFontName[i] = font[i];
  r.wSize = 72;
  r.nStyle = 1;
  r.wFrame = 1;
  return r;
}

// Sets up one printer, one compiled model and one open document sheet, with the sheet's OEMDEV at
// its built-in defaults. The lists are not loaded here: each test first fills the stores and then
// calls LoadSheetLists itself, since a later change to a store would not reach lists already
// loaded.
class SheetLists : public ::testing::Test {
 protected:
  // The overlay type picks the kind of form list the sheet keeps: device forms for
  // "PrinterOverlay", host form files for "SoftOverlay". The extra model text follows the closing
  // "end", so it has to consist of whole entries of its own.
  explicit SheetLists(const char* overlayType = "PrinterOverlay", const char* moreModel = "")
      : model_(uitest::Compile(folder_, std::string("entry FeatureSetting table64\n  Overlay_DlgType = ") +
                                           overlayType + "\nend\n" + moreModel)) {
    VlmSetUserIsAdmin(TRUE);
    drvtest::AddPrinter(u"Office", "/opt/driver");
    printer_ = drvtest::OpenAdmin(u"Office");
    // The sheet is built around the printer handle, so the printer must be open by now. Oemdev()
    // reaches through sheet_, which is why the defaults can only be loaded after this line.
    sheet_ = std::make_unique<sheettest::SheetFixture>(kSheetModeDocument, 1, SheetHandleValue(printer_));
    OemDevLoadBuiltInDefaults(Oemdev());
  }
  // The lists hang off the sheet's page, so they are freed here in the body, while sheet_ still
  // exists; the members are destroyed only afterwards. A test that has already freed them does no
  // harm, as a second free finds cleared pointers.
  ~SheetLists() override {
    FreeSheetLists(Page());
    ClosePrinter(printer_);
  }
  const PROPSHEETPAGEW* Page() { return &sheet_->page; }
  OEMDEV& Oemdev() { return sheet_->sheet->working.oemdev; }
  // A list is split over two places: its count is in Work() and its pointer in Native(), as with
  // nSharedWmks and pSharedWmks. Both have to agree whenever a test changes a list by hand.
  UIWorkArea& Work() { return sheet_->sheet->work; }
  UIWorkAreaNative& Native() { return sheet_->sheet->native.work; }
  const WatermarkRecord* Shared() { return reinterpret_cast<const WatermarkRecord*>(Native().pSharedWmks); }
  const WatermarkOrderEntry* Order() { return reinterpret_cast<const WatermarkOrderEntry*>(Native().pWmkOrder); }
  // Writes the display order as one string, "S:" for a shared row and "U:" for a personal one,
  // each followed by the name and a space, so expected strings end in a space: "S:Alpha S:Beta ".
  // With a count of 0 the order pointer is never touched.
  std::string OrderText() {
    std::string s;
    for (DWORD i = 0; i < Work().nWmkOrder; ++i)
      s += std::string(Order()[i].bPublic ? "S:" : "U:") + vlmtest::U8(Order()[i].szName) + " ";
    return s;
  }

  // The declaration order matters: model_ is compiled with folder_ in the initialiser list, so
  // folder_ must be constructed before it. Being first, root_ is also destroyed last, after
  // everything that was set up on top of it.
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  uitest::InstalledModel model_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<sheettest::SheetFixture> sheet_;
};

// The same sheet on a model with host form files, whose stored list is read with FormList_Load
// instead of DevFormList_Load.
class HostFormSheet : public SheetLists {
 protected:
  HostFormSheet() : SheetLists("SoftOverlay") {}
};

// A Letter model (under a US locale) with tab stock for Letter and a name
// for the third per-page list.
const char* const kLetterTabModel = R"VPD(
entry PaperSize records paper_record default=A4
  row key=A4 text="A4" id=9 width=2100 length=2970
  row key=Letter text="Letter" id=1 width=2159 length=2794 country0=1
end
entry TabPaperPaperSize records record28 default=TabA4
  row key=TabA4 text="A4 tab" id=9 a=2230 b=2970 c=1990
  row key=TabLetter text="Letter tab" id=1 a=2286 b=2794 c=2032
end
entry PerPageSetting elements
  PerPageList3 "Chapter sheets"
end
)VPD";

// Gives the model's tables the state they have under country code 1. The model text names A4 as
// its default, but the Letter row carries country0=1, so Letter becomes the default paper and
// TabLetter the tab paper that goes with it.
class LetterSheet : public SheetLists {
 protected:
  LetterSheet() : SheetLists("PrinterOverlay", kLetterTabModel) {
    // The current locale is kept so that the destructor can put it back; the setting is not tied
    // to this fixture and would otherwise carry over into the tests that follow.
    VlmGetLocaleSettings(&locale_);
    VlmLocaleSettings us = locale_;
    us.countryCode = 1;
    VlmSetLocaleSettings(&us);
    ApplyCountryPaperDefaults(model_.desc, nullptr, model_.file);
    InitFontAndTabPaperDefaults();
    LoadOptionNames(model_.file, "PerPageSetting", "PerPageSetting");
  }
  // Runs before the base destructor, so the sheet's lists are still loaded while the shared tables
  // are reset. Everything the constructor changed outside its own members has to be undone here.
  ~LetterSheet() override {
    VlmSetLocaleSettings(&locale_);
    ResetSettingsTemplates();
    ResetTabPaperDefaults();
    ResetLocalizedTables();
  }
  VlmLocaleSettings locale_;
};

// The lists a sheet loads: an unnamed one gets the name of its row of the
// per-page list table and the tab paper of the model's default paper, and
// the sheet stores them so; a named one is left as the user made it.
TEST_F(LetterSheet, UnnamedPerPageListsGetTheirDefaults) {
  // List numbers in the store start at 1, so list 2 is pInterSheetLists[1] in the sheet. The gap
  // of 77 is a mark that shows whether loading overwrote a list the user had named.
  InterSheetList mine = {};
  lstrcpynW(mine.name, u"Mine", 17);
  mine.TabPaper.nGap = 77;
  ASSERT_TRUE(SaveCurrentUserInterSheetList(kMaker, u"Office", kDriver, 2, &mine));

  LoadSheetLists(Page());
  // The first four values come from the TabLetter row of the model: id 1, a 2286, b 2794 and c
  // 2032. The remaining five do not appear in the model text.
  const InterSheetTabPaper letter = {1, 2286, 2794, 2032, 5, 15, 15, 5, 0};
  // The table is the localisation pass's; until it is registered a list
  // is named by its row's key.
  const OptionRecord* row = FindOptionById(FindOptionRows("PerPageSetting"), 3);
  const std::u16string third = row ? u"Chapter sheets" : u"PerPageList3";
  for (int n = 1; n <= kInterSheetListCount; ++n) {
    const InterSheetList* list = Native().pInterSheetLists[n - 1];
    ASSERT_NE(list, nullptr);
    if (n == 2) {
      EXPECT_EQ(std::u16string(list->name), u"Mine");
      EXPECT_EQ(+list->TabPaper.nGap, 77);
      continue;
    }
    EXPECT_NE(list->name[0], 0) << n;
    EXPECT_EQ(std::memcmp(&list->TabPaper, &letter, sizeof letter), 0) << n;
  }
  EXPECT_EQ(std::u16string(Native().pInterSheetLists[2]->name), third);
  SaveSheetLists(Page());
  // Reads list 3 afresh from the store, which shows that the filled-in name and tab paper were
  // saved and not just shown in the sheet. The loaded list belongs to the caller and is freed
  // below.
  InterSheetList* stored = LoadCurrentUserInterSheetList(kMaker, u"Office", kDriver, 3, 0);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::u16string(stored->name), third);
  EXPECT_EQ(+stored->TabPaper.cx, 2286);
  FreeInterSheetList(stored);
}

TEST_F(SheetLists, LoadsOnceSavesAndFrees) {
  std::vector<WatermarkRecord> shared;
  for (int i = 0; i < 35; ++i) shared.push_back(Wmk(("S" + std::to_string(i)).c_str(), u"Shared"));
  // The store takes no more than the sheet's block holds.
  ASSERT_FALSE(WriteSharedWatermarks(u"Office", shared.data(), 35));
  ASSERT_TRUE(WriteSharedWatermarks(u"Office", shared.data(), 30));
  // The first record has an empty key and a font that is not installed, the second a key and the
  // default Arial. Loading must keep both and change only the first one's font.
  WatermarkRecord mine[2] = {Wmk("", u"Mine", u"No Such Face"), Wmk("U1", u"Other")};
  ASSERT_TRUE(WriteUserWatermarks(kMaker, u"Office", kDriver, mine, 2));

  LoadSheetLists(Page());
  EXPECT_EQ(+Work().nSharedWmks, 30u);
  EXPECT_EQ(+Work().nUserWmks, 2u);
  const auto* user = reinterpret_cast<const WatermarkRecord*>(Native().pUserWmks);
  EXPECT_EQ(std::u16string(user[0].szFontName), u"Arial") << "a face that is not installed";
  // No order was stored, so loading makes a row for each watermark: 30 shared and 2 personal give
  // 32.
  EXPECT_EQ(+Work().nWmkOrder, 32u);
  for (InterSheetList* list : Native().pInterSheetLists) EXPECT_NE(list, nullptr);
  ASSERT_NE(Native().pUserProfileLists[0], nullptr);

  // A second page finds the lists loaded and reads nothing again.
  ASSERT_TRUE(WriteSharedWatermarks(u"Office", shared.data(), 3));
  LoadSheetLists(Page());
  EXPECT_EQ(+Work().nSharedWmks, 30u);

  // Changes reach the stores on save, and come back after free and load.
  Native().pInterSheetLists[2]->TabPaper.nGap = 77;
  BYTE* rgb = Native().pUserProfileLists[0];
  std::memset(rgb, 0x41, kProfileEntrySize);
  // The row and its count are set together: the block was loaded with room for rows, but the count
  // says how many of them are in use.
  Work().UserProfileLists[0].count = 1;
  EXPECT_TRUE(SaveSheetLists(Page()));
  // FreeSheetLists returns 0 as its normal result, so FALSE is not a failure here.
  EXPECT_FALSE(FreeSheetLists(Page()));
  EXPECT_EQ(Native().pSharedWmks, nullptr);
  EXPECT_EQ(+Work().nSharedWmks, 0u);
  FreeSheetLists(Page());  // a second free finds nothing
  LoadSheetLists(Page());
  EXPECT_EQ(+Work().nSharedWmks, 30u) << "the sheet's 30 were written back";
  EXPECT_EQ(+Native().pInterSheetLists[2]->TabPaper.nGap, 77);
  EXPECT_EQ(+Work().UserProfileLists[0].count, 1u);
  EXPECT_EQ(Native().pUserProfileLists[0][171], 0x41);
}

// The user's credentials: read from the per-user store into the sheet once,
// stored back on save, where the next job reads them; a sheet that never read
// them leaves the store as it was.
TEST_F(SheetLists, UserCredentialsComeFromAndGoToThePerUserStore) {
  // Works on a copy, so the sheet's own OEMDEV does not know "alice" yet. When the name turns up
  // there after loading, it can only have come from the store.
  OEMDEV stored = Oemdev();
  stored.nUserType = 1;
  lstrcpynW(stored.szAuthUserName, u"alice", 81);
  lstrcpynW(stored.szDeptName, u"sales", 13);
  ASSERT_TRUE(AuthReg_SaveUserSettings(printer_, kMaker, &stored));
  // Reads the store into a copy of the sheet's settings. In the last step that copy starts out
  // with "eve", so getting "bob" back proves the value was read from the store and not left over
  // from the sheet.
  const auto readBack = [&] {
    OEMDEV back = Oemdev();
    AuthReg_LoadUserSettings(printer_, kMaker, &back, GetDeviceDescription(), Sheet_GetDevOption(Page()),
                             GetDeviceOptionTable());
    return back;
  };

  LoadSheetLists(Page());
  EXPECT_EQ(Oemdev().nUserType, 1);
  EXPECT_EQ(std::u16string(Oemdev().szAuthUserName), u"alice");
  EXPECT_EQ(std::u16string(Oemdev().szDeptName), u"sales");
  lstrcpynW(Oemdev().szAuthUserName, u"bob", 81);
  LoadSheetLists(Page());  // once per sheet: the change stays
  EXPECT_EQ(std::u16string(Oemdev().szAuthUserName), u"bob");
  EXPECT_TRUE(SaveSheetLists(Page()));
  EXPECT_EQ(std::u16string(readBack().szAuthUserName), u"bob");

  // Clearing the flag makes the sheet look as if it had never read the credentials. Saving must
  // then skip them, or a sheet's unread values would replace the user's stored ones.
  Work().bUserAuthLoaded = 0;
  lstrcpynW(Oemdev().szAuthUserName, u"eve", 81);
  SaveSheetLists(Page());
  EXPECT_EQ(std::u16string(readBack().szAuthUserName), u"bob");
}

TEST_F(SheetLists, DocumentSheetOfAConnectionKeepsTheSharedWatermarks) {
  WatermarkRecord shared[1] = {Wmk("S", u"Server's")};
  ASSERT_TRUE(WriteSharedWatermarks(u"Office", shared, 1));
  LoadSheetLists(Page());
  // The lists are loaded first and the printer's machine key is removed afterwards; from then on
  // the sheet counts as one of a connection. The shared record can still be read at the end, so
  // the test can compare it.
  ASSERT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers\\Office"),
            ERROR_SUCCESS);
  WatermarkRecord changed[2] = {Wmk("S", u"Changed"), Wmk("U", u"Personal")};
  SetSheetSharedWatermarks(Page(), changed, 1);
  SetSheetUserWatermarks(Page(), changed + 1, 1);
  // Both lists were changed, so this one save shows the difference: the personal list is written
  // and the shared one is left alone.
  SaveSheetLists(Page());
  WatermarkRecord* stored = nullptr;
  ASSERT_EQ(ReadSharedWatermarks(printer_, &stored), 1u);
  EXPECT_EQ(std::u16string(stored[0].szWmkTitle), u"Server's");
  LocalFree(stored);
  ASSERT_EQ(ReadUserWatermarks(kMaker, u"Office", kDriver, &stored), 1u);
  EXPECT_EQ(std::u16string(stored[0].szWmkTitle), u"Personal");
  LocalFree(stored);
}

TEST_F(SheetLists, DeviceFormsEmptySwitchTheOverlayOff) {
  Oemdev().bOverlay = 1;
  // Twelve bytes are the five UTF-16 characters of the name and its terminator. With the overlay
  // on but no device form stored, loading has to clear both the switch and this name.
  std::memcpy(Oemdev().szOvlFname_PS, u"FORM1", 12);
  LoadSheetLists(Page());
  EXPECT_EQ(Oemdev().bOverlay, 0);
  EXPECT_EQ(Oemdev().szOvlFname_PS[0], 0);

  // Replacing the device forms, and their way through the store.
  std::vector<BYTE> entries(2 * kSheetFormEntrySize, 0);
  std::memcpy(entries.data(), "LOGO", 5);
  std::memcpy(entries.data() + 41, "Company logo", 13);
  LONG number = 3;
  std::memcpy(entries.data() + 108, &number, 4);
  std::memcpy(entries.data() + kSheetFormEntrySize, "SEAL", 5);
  // This changes only the sheet's copy; the forms reach the store with the save that follows, and
  // the test then loads them back as a list of its own.
  SetSheetFormList(Page(), entries.data(), 2);
  SaveSheetLists(Page());
  DevFormList* stored = DevFormList_Load(kMaker, u"Office", kDriver);
  ASSERT_NE(stored, nullptr);
  DevFormNode* first = DevFormList_GetFirst(stored);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "LOGO");
  EXPECT_STREQ(first->displayName, "Company logo");
  EXPECT_EQ(first->location, 3);
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(first->next->name, "SEAL");
  // The name is compared without regard to case, so "logo" at location 3 is the LOGO already
  // listed there. A null result means nothing was added.
  EXPECT_EQ(DevFormList_Add(stored, "logo", 3), nullptr) << "name and location are listed once";
  DevFormList_Free(stored);
}

TEST_F(HostFormSheet, EmptyHostFormsSwitchTheOverlayOff) {
  struct Case {
    BYTE switchOp, after;
  } cases[] = {{2, 0}, {1, 1}};
  for (const Case& c : cases) {
    // Loading skips lists that are already there, so without this the second case would not go
    // through the empty list check again.
    FreeSheetLists(Page());
    Oemdev().bOverlay = 1;
    Oemdev().nOverlay_Switch_op = c.switchOp;
    LoadSheetLists(Page());
    EXPECT_EQ(Oemdev().bOverlay, 0);
    EXPECT_EQ(Oemdev().nOverlay_Switch_op, c.after);
  }
  // Form files come back only when they are valid overlay forms.
  vlmtest::TempDir forms;
  const std::vector<uint8_t> form = vlmtest::FormFileBytes(1);
  std::ofstream(forms.file("good.vfo"), std::ios::binary)
      .write(reinterpret_cast<const char*>(form.data()), std::streamsize(form.size()));
  std::ofstream(forms.file("bad.vfo"), std::ios::binary) << "not a form";
  std::vector<BYTE> entries(2 * kSheetFormEntrySize, 0);
  std::u16string good = vlmtest::U16(forms.file("good.vfo")), bad = vlmtest::U16(forms.file("bad.vfo"));
  // The length counts the terminator and is doubled for UTF-16. The path has to fit its 1040-byte
  // entry, or it would run into the next one.
  std::memcpy(entries.data(), good.c_str(), (good.size() + 1) * 2);
  std::memcpy(entries.data() + kSheetFormEntrySize, bad.c_str(), (bad.size() + 1) * 2);
  SetSheetFormList(Page(), entries.data(), 2);
  SaveSheetLists(Page());
  FormFileList* stored = FormList_Load(kMaker, u"Office", kDriver);
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(FormList_GetFirst(stored), nullptr);
  EXPECT_EQ(std::u16string(FormList_GetFirst(stored)->path), good);
  EXPECT_EQ(FormList_GetFirst(stored)->next, nullptr);
  FormList_Free(stored);
}

TEST_F(SheetLists, WatermarkOrderKeepsNamedRowsAndAppendsTheRest) {
  WatermarkRecord shared[2] = {Wmk("S1", u"Alpha"), Wmk("S2", u"Beta")};
  // Neither personal record has a key, so order rows can tell them apart only by title.
  WatermarkRecord mine[2] = {Wmk("", u"Gamma"), Wmk("", u"Delta")};
  ASSERT_TRUE(WriteSharedWatermarks(u"Office", shared, 2));
  ASSERT_TRUE(WriteUserWatermarks(kMaker, u"Office", kDriver, mine, 2));
  LoadSheetLists(Page());
  WatermarkOrderEntry rows[4];
  WMOrder_FromWatermark(&rows[0], &mine[1], FALSE);
  WMOrder_FromWatermark(&rows[1], &shared[1], TRUE);
  WatermarkRecord gone = Wmk("S9", u"Deleted");
  WMOrder_FromWatermark(&rows[2], &gone, TRUE);
  WMOrder_FromWatermark(&rows[3], &mine[1], FALSE);  // a duplicate that must not hide Gamma
  SetSheetWatermarkOrder(Page(), rows, 4);
  // Of the four rows given, the one for the deleted S9 is dropped and the other three stay in
  // place, the repeated Delta included. Alpha and Gamma have no row and are appended, shared
  // before personal, which makes five rows for four watermarks. Comparing row counts alone would
  // have missed Gamma.
  EXPECT_EQ(OrderText(), "U:Delta S:Beta U:Delta S:Alpha U:Gamma ");

  // An empty id names a record without id and the same title, never one with an id.
  WatermarkOrderEntry titled;
  WMOrder_FromWatermark(&titled, &mine[0], FALSE);
  EXPECT_TRUE(WMOrder_IsSameWatermark(&titled, &mine[0]));
  WatermarkRecord withId = Wmk("X", u"Gamma");
  EXPECT_FALSE(WMOrder_IsSameWatermark(&titled, &withId));
}

TEST_F(SheetLists, StoredWatermarkFindsItsRow) {
  WatermarkRecord shared[2] = {Wmk("S1", u"Alpha"), Wmk("S2", u"Beta")};
  ASSERT_TRUE(WriteSharedWatermarks(u"Office", shared, 2));
  LoadSheetLists(Page());
  ASSERT_EQ(OrderText(), "S:Alpha S:Beta ");

  OEMDEV& d = Oemdev();
  d.bWmk = 1;
  d.WmkInfo = shared[1];
  d.WmkInfo.bFstPg = 1;  // not compared
  // The position is wrong on purpose: the record is Beta, which is row 1. The sync has to go by
  // the record and correct the position, not the other way round.
  d.wWmkListPos = 0;
  Sheet_SyncWmkListPos(Page(), &d);
  EXPECT_EQ(+d.wWmkListPos, 1);
  EXPECT_EQ(d.WmkInfo.bFstPg, 1) << "the stored watermark keeps its own switches";

  // One the lists no longer hold is switched off, not replaced by the
  // watermark at its position; one whose text changed in the list follows it.
  d.WmkInfo = Wmk("S3", u"Gone");
  // Position 1 is a valid row, Beta, so the test would notice if the sync quietly took the
  // watermark found there.
  d.wWmkListPos = 1;
  Sheet_SyncWmkListPos(Page(), &d);
  EXPECT_EQ(d.bWmk, 0);
  EXPECT_TRUE(Sheet_GetWorkAreaNative(Page())->bWmkChosenGone) << "the Stamp page tells the user";
  Sheet_GetWorkAreaNative(Page())->bWmkChosenGone = false;
  d.bWmk = 1;
  d.WmkInfo = shared[1];
  // The size takes in the terminator, so the old text ends properly. Key and title still name
  // Beta, which is enough to find row 1 and take over its present text.
  std::memcpy(d.WmkInfo.szWmkStr, u"OLD TEXT", sizeof u"OLD TEXT");
  d.wWmkListPos = 0;
  Sheet_SyncWmkListPos(Page(), &d);
  EXPECT_EQ(d.bWmk, 1);
  EXPECT_EQ(+d.wWmkListPos, 1);
  EXPECT_EQ(std::memcmp(d.WmkInfo.szWmkStr, shared[1].szWmkStr, sizeof d.WmkInfo.szWmkStr), 0);

  d.bWmk = 0;
  // The order has two rows, 0 and 1, so 7 is out of range. With the watermark off there is no
  // choice to lose, and the record is simply replaced by the one in row 0.
  d.wWmkListPos = 7;
  Sheet_SyncWmkListPos(Page(), &d);
  EXPECT_EQ(+d.wWmkListPos, 0) << "a position beyond the order falls back to row 0";
  EXPECT_EQ(std::u16string(d.WmkInfo.szWmkTitle), u"Alpha");

  // Off, the record showing its row's name and text stays as it is.
  d.wWmkListPos = 1;
  d.WmkInfo = shared[1];
  // A size that differs from the list's shows whether the record was copied over. Name and text
  // still match row 1, so the user's 9 must survive.
  d.WmkInfo.wSize = 9;
  Sheet_SyncWmkListPos(Page(), &d);
  EXPECT_EQ(+d.wWmkListPos, 1);
  EXPECT_EQ(d.WmkInfo.wSize, 9);
}

// The callback is a plain function without a context of its own, so the reason it sees goes
// through this variable. It holds the latest call only and must be cleared before each use.
WORD g_reason = 0;
LONG RecordReason(PCPSUICBPARAM param, OEMCUIPPARAM*) {
  g_reason = param->Reason;
  return 0;
}

TEST_F(SheetLists, PluginSheetAnnouncesTheOverlaySwitchedOff) {
  sheettest::DocPluginFixture plugin(0);
  plugin.host.uips.hPrinter = printer_;
  // The callback has to be in place before the lists are loaded, because the announcement is made
  // during the load. The overlay is switched on after the defaults, which would otherwise
  // overwrite it.
  plugin.host.cuip.OEMCUIPCallback = RecordReason;
  OemDevLoadBuiltInDefaults(plugin.host.hostOemdev);
  plugin.host.hostOemdev.bOverlay = 1;
  g_reason = 0;
  LoadSheetLists(&plugin.page);
  EXPECT_EQ(plugin.host.hostOemdev.bOverlay, 0);
  EXPECT_EQ(g_reason, 6) << "the host hears of the change as an apply";
  // The plug-in page has lists of its own, and the fixture's destructor frees only those of
  // Page().
  FreeSheetLists(&plugin.page);
}

TEST_F(SheetLists, DamagedFormCountReadsWhatIsThere) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\QX380-2 Series\\Office", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // A count this large must neither be used as a size nor keep the load from ending with the forms
  // that exist.
  DWORD huge = 0xFFFFFFFF;
  RegSetValueExW(key, u"FormCount", 0, REG_DWORD, reinterpret_cast<BYTE*>(&huge), 4);
  const char16_t form[] = u"LOGO,Company logo,3";
  // Only Form2 is stored, with no lower number before it, so the load has to pass over missing
  // entries and not stop at the first gap. The text holds name, display name and number, separated
  // by commas.
  RegSetValueExW(key, u"Form2", 0, REG_SZ, reinterpret_cast<const BYTE*>(form), sizeof form);
  RegCloseKey(key);
  DevFormList* list = DevFormList_Load(kMaker, u"Office", kDriver);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(DevFormList_GetFirst(list), nullptr);
  EXPECT_STREQ(DevFormList_GetFirst(list)->displayName, "Company logo");
  EXPECT_EQ(DevFormList_GetFirst(list)->next, nullptr);
  DevFormList_Free(list);
}

// Needs no sheet, so it sets up its own root and printer and calls the profile store directly.
// Each read hands back a newly allocated block that the test frees before the next one.
TEST(ResidentProfiles, TheStoredCountBoundsTheRowsRead) {
  vlmtest::TempSysRoot root;
  VlmSetUserIsAdmin(TRUE);
  drvtest::AddPrinter(u"Office", "/opt/driver");
  HANDLE printer = drvtest::OpenAdmin(u"Office");
  BYTE* block = nullptr;
  // 99 is a mark: nothing is stored yet, so the read must return a zeroed or empty block without
  // touching the count.
  DWORD count = 99;
  ReadResidentSimulationProfiles(printer, &block, &count);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(count, 99u) << "no stored count leaves the caller's";
  LocalFree(block);
  std::vector<BYTE> rows(kProfileListRows * kProfileEntrySize, 0x22);
  WriteResidentSimulationProfiles(printer, rows.data(), 3);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER,
                          u"Software\\Velmora\\QX380-2 Series\\Office\\Printer Resident\\Simulation Profiles", 0,
                          KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  DWORD huge = 0xFFFFFFFF;
  RegSetValueExW(key, u"ICCSmNum", 0, REG_DWORD, reinterpret_cast<BYTE*>(&huge), 4);
  ReadResidentSimulationProfiles(printer, &block, &count);
  // The stored count is cut down to the rows a block can hold. Three rows were written, so the row
  // at index 2 has data and the one at index 3 is still zero.
  EXPECT_EQ(count, kProfileListRows);
  EXPECT_EQ(block[2 * kProfileEntrySize], 0x22);
  EXPECT_EQ(block[3 * kProfileEntrySize], 0) << "rows that were never stored stay zero";
  LocalFree(block);
  // A shorter list after a longer one: the count says how many rows there are.
  WriteResidentSimulationProfiles(printer, rows.data(), 5);
  std::fill(rows.begin(), rows.end(), BYTE(0x33));
  WriteResidentSimulationProfiles(printer, rows.data(), 2);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"ICCSm4", nullptr, &type, nullptr, &size), ERROR_SUCCESS) << "left behind";
  // Cleared because a missing stored count would leave the caller's value; the 2 below must come
  // from the store.
  count = 0;
  ReadResidentSimulationProfiles(printer, &block, &count);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(block[1 * kProfileEntrySize], 0x33);
  EXPECT_EQ(block[2 * kProfileEntrySize], 0) << "the old third row is not read";
  LocalFree(block);
  RegCloseKey(key);
  ClosePrinter(printer);
}

}  // namespace

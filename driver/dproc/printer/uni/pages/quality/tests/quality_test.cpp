// The Quality page of the monochrome printer: its control map against the
// template, its lists, the enable rules over the model's switches and the
// settings, changes through the rules, Default, and sheets without
// permission.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "model/device_description.h"
#include "pages/quality/quality_controls.h"
#include "pages/quality/quality_page.h"
#include "sheetui/cengine/constraint_engine.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/sheet/tests/fixture.h"

namespace {

using pagetest::Command;
using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

// Both sheets run through the exported page procedures, wrapped by Trampoline into the dialog
// procedure type the sheet takes. A procedure has to be paired with its own template id: 2531 with
// kQualityPage, 105 with kColourPage.
constexpr DLGPROC kQualityPage = Trampoline<Prc_DocQualityPrnMonoProc>;
constexpr DLGPROC kColourPage = Trampoline<Prc_DocQualityProc>;

// The sheet as the user sees it, beside the test (to look at, not compared).
void SavePicture(HWND sheet, const char* name) {
  // A picture that cannot be written fails the test, but as an EXPECT it lets the checks that
  // follow still run.
  const std::string path = std::string(VLM_SHOTS_DIR) + "/" + name;
  EXPECT_TRUE(VlmSaveWindowPng(sheet, vlmtest::U16(path).c_str())) << path;
}

// ---- the control maps ------------------------------------------------------------------------------
// Every control of the template is in the map with a kind that fits it, and
// whatever writes settings is disabled on a sheet without permission.
void ExpectMapCoversTemplate(const char* templateId, const PageDef& def, size_t size) {
  // The template's controls come from a tab-separated table: the first line is skipped, rows of
  // other dialogs are passed over, and a matching row is stored by control id as its class and
  // type joined by a space. An id listed twice for one dialog takes one entry, so the size
  // compared below counts distinct ids.
  std::map<int, std::string> controls;
  std::ifstream in(VLM_XREF_TSV);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string dialog, control, cls, type;
    std::getline(fields, dialog, '\t');
    std::getline(fields, control, '\t');
    std::getline(fields, cls, '\t');
    std::getline(fields, type, '\t');
    if (dialog == templateId) controls[std::stoi(control)] = cls + " " + type;
  }
  // A table that cannot be opened yields no controls and stops here, as 0 against 34 or 56. ASSERT
  // returns from this helper alone, so the caller goes on to the next template.
  ASSERT_EQ(controls.size(), size);
  std::set<int> mapped;
  for (const PageControl* row : PageControlRows(def)) {
    // A Foreign row stands for a control the template does not have. It must be absent from the
    // table, and it stays out of the mapped set, so it cannot satisfy the reverse check at the
    // end.
    if (row->kind == ControlKind::Foreign) {
      EXPECT_FALSE(controls.count(row->id)) << row->id;
      continue;
    }
    mapped.insert(row->id);
    // The presence check has to come before the lookup: indexing the map with an unknown id would
    // insert an empty entry and turn a missing control into a misleading kind mismatch.
    ASSERT_TRUE(controls.count(row->id)) << row->id << " is not on the template";
    const std::string& c = controls[row->id];
    // The stored text starts with the class, so a list box is recognised at position 0, while the
    // other words may stand anywhere in it. A list box passes as Combo because the colour matching
    // list is one. Kinds not named here fit any control, so a new kind goes unchecked until it
    // gets its own branch.
    const bool fits = row->kind == ControlKind::Combo ? c.find("COMBOBOX") != std::string::npos || c.find("LISTBOX") == 0
                      : row->kind == ControlKind::Check ? c.find("CHECKBOX") != std::string::npos
                      : row->kind == ControlKind::Icon ? c.find("BS_OWNERDRAW") != std::string::npos
                      : row->kind == ControlKind::Button ? c.find("BS_PUSHBUTTON") != std::string::npos
                      : row->kind == ControlKind::Radio  ? c.find("RADIO") != std::string::npos
                      : row->kind == ControlKind::Group  ? c.find("BS_GROUPBOX") != std::string::npos
                                                         : true;
    EXPECT_TRUE(fits) << row->id << ": " << c;
    // The rule runs one way: a control that writes settings must carry kCtlReadOnly, while a row
    // may carry kCtlReadOnly without being a setting.
    if (row->flags & kCtlSetting) {
      EXPECT_TRUE(row->flags & kCtlReadOnly) << row->id;
    }
  }
  // The reverse direction: a control on the template without a row in the map fails here by id,
  // which catches a control added to the dialog and forgotten in the table.
  for (const auto& [id, control] : controls) EXPECT_TRUE(mapped.count(id)) << id << " " << control;
}

TEST(QualityControlMaps, CoverTheTemplates) {
  // The numbers are the distinct control ids of each template. Adding or removing a control means
  // changing the template, the page's control rows and this count together.
  ExpectMapCoversTemplate("2531", QualityMonoPageDef(), 34);
  ExpectMapCoversTemplate("105", QualityColourPageDef(), 56);
}

TEST(QualityMonoControlMap, HelpAndReadOnlyTables) {
  // Rows with a help context of 0 are left out when the page's map is collected, so this table
  // lists the nonzero ones, -1 included. The maps are compared whole: a lost context shows as a
  // missing key, and a new one fails until it is added here.
  const std::map<int, LONG> help = {
      {1199, -1},   {1235, -1},   {1123, -1},   {1069, -1},   {1135, -1},   {1074, -1},   {1015, -1},   {1016, -1},
      {1131, 9570}, {1132, 9570}, {1133, 9580}, {1134, 9590}, {1295, 6020}, {1117, 6030}, {1019, 6030}, {1028, 6030},
      {1119, 6040}, {1007, 6040}, {1165, 6050}, {1297, 6050}, {1013, 6050}, {2355, 6081}, {2354, 6081}, {2356, 6081},
      {1299, 6080}, {1300, 6080}, {2544, 6080}, {1301, 6090}, {1129, 6100}, {1304, 6110}, {1307, 6110}, {2347, 6086},
      {2346, 6086}, {2348, 6086}, {1201, 9520}, {1130, 11000}, {1032, 9510}, {1167, 6082}, {1009, 6082}};
  std::map<int, LONG> mapped;
  std::set<int> readOnly;
  for (const PageControl* row : PageControlRows(QualityMonoPageDef())) {
    if (row->helpContext) mapped[row->id] = row->helpContext;
    if (row->flags & kCtlReadOnly) readOnly.insert(row->id);
  }
  EXPECT_EQ(mapped, help);
  // The page's own list, and what it lacked: the edge strength controls and
  // the popup buttons, which change settings too.
  std::set<int> expected = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1019, 1028, 2355,
                            2356, 1009, 1165, 1013, 1304, 1307, 1299, 1300, 1032};
  expected.insert({2347, 2348, 1007, 1295, 1301});
  EXPECT_EQ(readOnly, expected);
}

// ---- a sheet ---------------------------------------------------------------------------------------------

// A sheet with the page on a model (the sample, or a sibling of it).
struct QualitySheet {
  // Construction prepares the library, the printer and the sheet but does not open the sheet.
  // Tests use that gap to write fields through d() and then call sheet.Open(), so the page starts
  // from those values. A permission of 0 gives the sheet that may not be changed.
  explicit QualitySheet(const std::string& model = "", LONG mode = kSheetModePreferences, DWORD permission = 1,
                        std::pair<WORD, DLGPROC> page = {2531, kQualityPage})
      : lib(model), printer(lib.AddPrinter(u"Office")),
        sheet(printer, std::vector<std::pair<WORD, DLGPROC>>{page}, mode, permission) {
    // Message boxes left from an earlier sheet must not count for this one: the colour choice test
    // expects none at first and exactly one after vivid colour is picked.
    VlmResetMessageBoxes();
  }
  ~QualitySheet() {
    // The window goes first, while the sheet object and the printer handle its pages work with
    // still exist. A test may already have destroyed it, hence the IsWindow check. The members
    // themselves are destroyed after this body, in reverse order of declaration.
    if (IsWindow(sheet.sheet())) DestroyWindow(sheet.sheet());
    ClosePrinter(printer);
  }
  // This is a reference to the live settings, not a copy. A test that wants to compare before and
  // after has to copy the structure first, as the cancel and read-only tests do.
  OEMDEV& d() { return sheet.oemdev(); }
  HWND item(int id) { return sheet.item(id); }
  bool Enabled(int id) { return IsWindowEnabled(item(id)) != FALSE; }
  // IsWindowVisible also requires the parent windows to be visible, so the answer means something
  // only once the sheet is open. Enabled, in contrast, looks at the control's own state.
  bool Visible(int id) { return IsWindowVisible(item(id)) != FALSE; }
  bool Checked(int id) { return SendMessageW(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // The ids of a list's rows, in order, and the selected one (-1 none).
  std::vector<LONG> Ids(int id) {
    // Colour matching is a list box and the other lists are combo boxes, so the messages differ
    // and have to be chosen by control. The row data is a pointer to an OptionRecord, which gives
    // the id independently of the text shown.
    const bool box = id == ctl::kColorMatch;
    std::vector<LONG> ids;
    const LRESULT count = SendMessageW(item(id), box ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      ids.push_back(LONG(reinterpret_cast<const OptionRecord*>(
                        SendMessageW(item(id), box ? LB_GETITEMDATA : CB_GETITEMDATA, WPARAM(i), 0))->id));
    return ids;
  }
  LONG Selected(int id) {
    const bool box = id == ctl::kColorMatch;
    // The message answers with a row index, which is then turned into an id: with the sample's
    // compression rows 3 and 4, row 0 gives 3. A negative index means nothing is selected and
    // becomes -1 before it could be used as a subscript.
    const LRESULT at = SendMessageW(item(id), box ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : Ids(id)[size_t(at)];
  }
  // The user picks the row with that id.
  void Pick(int id, LONG value) {
    // Setting the selection by message sends no notification, so the WM_COMMAND a user's choice
    // would cause is sent by hand. The code has to be the one the page handles: LBN_SELCHANGE for
    // colour matching, CBN_SELENDOK for the combo boxes. Picking id 4 from the compression rows 3
    // and 4 selects row 1.
    const std::vector<LONG> ids = Ids(id);
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] != value) continue;
      const bool box = id == ctl::kColorMatch;
      SendMessageW(item(id), box ? LB_SETCURSEL : CB_SETCURSEL, WPARAM(i), 0);
      SendMessageW(sheet.page(), WM_COMMAND, Command(id, box ? LBN_SELCHANGE : CBN_SELENDOK),
                   reinterpret_cast<LPARAM>(item(id)));
      return;
    }
    // An id without a row is a test failure and sends nothing, so a wrong model cannot pass as a
    // change that had no effect.
    ADD_FAILURE() << "no row " << value << " in " << id;
  }
  void Click(int id) { VlmClick(item(id)); }

  // The declaration order matters: the printer is added through lib and the sheet is built on the
  // printer, and members are initialised in this order whatever the constructor's list says.
  UiLibrary lib;
  HANDLE printer;
  TestSheet sheet;
};

TEST(QualityMonoPage, ShowsTheListsOfTheSampleModel) {
  QualitySheet q;
  // These values all have rows in the sample's lists, so opening keeps them. Values without a row
  // are settled differently, as ForeignValuesSelectNothing shows.
  q.d().byResolution = 1;
  q.d().nColorPattern = 0;
  q.d().nCompressMode = 3;
  q.sheet.Open();
  // Resolution rows are the model's, the other lists the driver's tables
  // cut to what the model names.
  EXPECT_EQ(q.Ids(ctl::kResolution), (std::vector<LONG>{0, 1}));
  EXPECT_EQ(q.Selected(ctl::kResolution), 1);
  EXPECT_EQ(q.sheet.Selected(ctl::kResolution), u"1200 dpi");
  EXPECT_EQ(q.Ids(ctl::kPattern), (std::vector<LONG>{0, 1}));
  EXPECT_EQ(q.Selected(ctl::kPattern), 0);
  EXPECT_EQ(q.sheet.Selected(ctl::kPattern), u"Fine");
  // Ids are not row numbers: this list holds 3 and 4, so the selected id 3 below is its first row.
  EXPECT_EQ(q.Ids(ctl::kCompression), (std::vector<LONG>{3, 4}));
  EXPECT_EQ(q.Selected(ctl::kCompression), 3);
  EXPECT_EQ(q.Ids(ctl::kColorMatch), (std::vector<LONG>{0, 1, 8}));
  EXPECT_EQ(q.Selected(ctl::kColorMatch), q.d().nColorMatch);
  // What the sample lacks is hidden; Setting... stays for its custom matching.
  for (int id : {ctl::kEdgeType, ctl::kEdgeLevel, ctl::kPrintBlack, ctl::kPrintBlackScope, ctl::kColorAdjustButton})
    EXPECT_FALSE(q.Visible(id)) << id;
  for (int id : {ctl::kResolution, ctl::kPattern, ctl::kCompression, ctl::kTonerSave, ctl::kColorDetailButton,
                 ctl::kFontSettingButton})
    EXPECT_TRUE(q.Visible(id)) << id;
}

// The enable rules over the model switches and the settings.
TEST(QualityMonoPage, EnableRules) {
  // A case is a list of text replacements that turn the sample model into a sibling, the settings
  // written before the sheet opens, and the expected state by control. An empty replacement list
  // means the sample itself.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> model;
    std::function<void(OEMDEV&)> settings;
    std::map<int, bool> enabled;
  } cases[] = {
      {"custom matching opens its settings", {}, [](OEMDEV& d) { d.nColorMatch = 8; },
       {{ctl::kColorDetailButton, true}}},
      {"automatic matching has none", {}, [](OEMDEV& d) { d.nColorMatch = 0; }, {{ctl::kColorDetailButton, false}}},
      {"grayscale on the own sheet: no compression choice", {}, [](OEMDEV& d) { d.nColorMode = 1; },
       {{ctl::kCompression, false}, {ctl::kCompressionLabel, false}}},
      {"colour mode: compression", {}, [](OEMDEV& d) { d.nColorMode = 0; },
       {{ctl::kCompression, true}, {ctl::kCompressionLabel, true}}},
      {"edge strength on", {{"EdgeType = Disable", "EdgeType = Enable"}, {"EdgeType_op = Disable", "EdgeType_op = Enable"}},
       [](OEMDEV& d) { d.bEdgeType = 1; }, {{ctl::kEdgeType, true}, {ctl::kEdgeLevel, true}}},
      {"edge strength off", {{"EdgeType = Disable", "EdgeType = Enable"}, {"EdgeType_op = Disable", "EdgeType_op = Enable"}},
       [](OEMDEV& d) { d.bEdgeType = 0; }, {{ctl::kEdgeType, true}, {ctl::kEdgeLevel, false}}},
      {"print black unchecked", {{"PrintWithBlack = Disable", "PrintWithBlack = Driver"}},
       [](OEMDEV& d) { d.bPrintBlack = 0; }, {{ctl::kPrintBlack, true}, {ctl::kPrintBlackScope, false}}},
      {"print black checked", {{"PrintWithBlack = Disable", "PrintWithBlack = Driver"}},
       [](OEMDEV& d) { d.bPrintBlack = 1; }, {{ctl::kPrintBlack, true}, {ctl::kPrintBlackScope, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QualitySheet q(c.model.empty() ? "" : pagetest::SiblingModel(c.model));
    // The settings are written before Open because nothing is clicked or picked afterwards: the
    // states checked are those the page works out from the settings as it opens.
    c.settings(q.d());
    q.sheet.Open();
    for (const auto& [id, on] : c.enabled) EXPECT_EQ(q.Enabled(id), on) << id;
  }
}

// An edge list of one level stays off whatever the check box says; the
// model without toner save on the density switch neither shows nor reads it.
TEST(QualityMonoPage, ModelSwitchesDecideWhatIsShown) {
  {
    // The third replacement cuts the edge levels to the single entry EdgeB, which becomes the one
    // row with id 0. With no choice left the list stays disabled, although bEdgeType is 1 and
    // would enable a longer list.
    std::string model = pagetest::SiblingModel(
        {{"EdgeType = Disable", "EdgeType = Enable"}, {"EdgeType_op = Disable", "EdgeType_op = Enable"},
         {"entry EdgeType_op elements default=EdgeB\n  EdgeB \"Light\"\n  EdgeC \"Medium\"\n  EdgeD \"Strong\"\n",
          "entry EdgeType_op elements default=EdgeB\n  EdgeB \"Light\"\n"}});
    QualitySheet q(model);
    q.d().bEdgeType = 1;
    q.sheet.Open();
    EXPECT_EQ(q.Ids(ctl::kEdgeLevel), (std::vector<LONG>{0}));
    EXPECT_FALSE(q.Enabled(ctl::kEdgeLevel));
  }
  {
    QualitySheet q(pagetest::SiblingModel({{"Dnst_TonerSave = Enable", "Dnst_TonerSave = Disable"}}));
    q.d().bTonerSave = 1;
    q.sheet.Open();
    EXPECT_FALSE(q.Visible(ctl::kTonerSave));
    // With Dnst_TonerSave off, Validate does not read the hidden check box, so leaving the page
    // cannot be what brings the stored 1 back to 0; that has to have happened on opening.
    EXPECT_TRUE(q.sheet.Leave());
    // A feature the model hides keeps the model's default: the stored
    // choice no box shows is settled when the sheet opens.
    EXPECT_EQ(q.d().bTonerSave, 0) << "a hidden box's setting";
  }
}

// Each change goes through the rules and is reported once; choosing what is
// already chosen reports nothing; leaving stores what the lists show.
TEST(QualityMonoPage, ChangesAreStoredAndReported) {
  QualitySheet q;
  // Grayscale would disable the compression list on this sheet, so the colour mode is set to 0 for
  // the compression case below.
  q.d().nColorMode = 0;
  q.sheet.Open();
  // The cases share one sheet and build on each other, so their order matters: choosing 1200 dpi
  // again reports nothing because the case before it has already chosen it. A case marked as a
  // change also needs its pick to differ from what the sheet holds, so a new model default for
  // pattern or compression could upset it.
  struct Case {
    const char* what;
    std::function<void()> act;
    bool changes;
    std::function<bool()> check;
  } cases[] = {
      {"1200 dpi", [&] { q.Pick(ctl::kResolution, 1); }, true,
       [&] { return q.d().byResolution == 1 && q.d().nResoH == 1200 && q.d().nResoV == 1200 && q.d().nBitsPixel == 1; }},
      {"1200 dpi again", [&] { q.Pick(ctl::kResolution, 1); }, false, [] { return true; }},
      {"toner save", [&] { q.Click(ctl::kTonerSave); }, true, [&] { return q.d().bTonerSave == 1; }},
      {"fine pattern", [&] { q.Pick(ctl::kPattern, 0); }, true, [&] { return q.d().nColorPattern == 0; }},
      {"lossless compression", [&] { q.Pick(ctl::kCompression, 3); }, true, [&] { return q.d().nCompressMode == 3; }},
      {"custom matching", [&] { q.Pick(ctl::kColorMatch, 8); }, true,
       [&] { return q.d().nColorMatch == 8 && q.Enabled(ctl::kColorDetailButton); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the reports before each action ties what is found afterwards to that action;
    // opening the sheet or the previous case may have left some.
    q.sheet.changed().clear();
    c.act();
    EXPECT_EQ(!q.sheet.changed().empty(), c.changes);
    EXPECT_TRUE(c.check());
  }
  SavePicture(q.sheet.sheet(), "quality-mono.png");
  // Leaving stores what the controls show and coming back shows the page again, so the two checks
  // after this prove that resolution and toner save survive the round trip.
  EXPECT_TRUE(q.sheet.Leave());
  q.sheet.Back();
  EXPECT_EQ(q.Selected(ctl::kResolution), 1);
  EXPECT_TRUE(q.Checked(ctl::kTonerSave));
}

// Default takes back every field the page shows and the colour conversion
// behind the colour popups; a difference in either is a change.
TEST(QualityMonoPage, DefaultResetsAndReportsEveryDifference) {
  // Each case makes a different part of the settings deviate. The last one changes a colour
  // conversion value that no control of the page shows: Default restores it by copying the block
  // of colour bytes, and that difference alone has to be reported.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> model;
    std::function<void(OEMDEV&)> change;
  } cases[] = {
      {"resolution and toner save", {}, [](OEMDEV& d) { d.byResolution = 1, d.nResoH = d.nResoV = 1200, d.bTonerSave = 1; }},
      {"the print black scope alone", {{"PrintWithBlack = Disable", "PrintWithBlack = Driver"}},
       [](OEMDEV& d) { d.nPrintBlack = 2; }},
      {"the colour conversion alone", {}, [](OEMDEV& d) { d.ColorGraphics.nScreen = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QualitySheet q(c.model.empty() ? "" : pagetest::SiblingModel(c.model));
    // The defaults are copied by value before anything is changed, so the later comparisons do not
    // depend on what the sheet does with its own structure.
    const OEMDEV defaults = *Sheet_GetDefaultOEMDEV(q.sheet.context());
    c.change(q.d());
    q.sheet.Open();
    q.sheet.changed().clear();
    q.Click(ctl::kDefaultButton);
    EXPECT_FALSE(q.sheet.changed().empty());
    EXPECT_EQ(q.d().byResolution, defaults.byResolution);
    EXPECT_EQ(q.d().bTonerSave, defaults.bTonerSave);
    EXPECT_EQ(q.d().nPrintBlack, defaults.nPrintBlack);
    EXPECT_EQ(q.d().ColorGraphics.nScreen, defaults.ColorGraphics.nScreen);
    EXPECT_EQ(q.Selected(ctl::kResolution), defaults.byResolution);
    q.sheet.changed().clear();
    // A second Default finds the settings equal to the defaults. The page compares them with the
    // snapshot it took before copying, sees no difference, and so neither runs the constraints nor
    // sets the result flags.
    q.Click(ctl::kDefaultButton);
    EXPECT_TRUE(q.sheet.changed().empty()) << "nothing left to take back";
  }
}

TEST(QualityMonoPage, PopupCancelLeavesTheSettings) {
  QualitySheet q;
  // Custom matching keeps the Setting... button enabled. With automatic matching it would be
  // disabled and the click could not reach the popup.
  q.d().nColorMatch = 8;
  q.sheet.Open();
  // The script answers a modal dialog with FALSE, the result of a cancelled popup, so no user is
  // needed. It stays in force until it is replaced.
  VlmSetModalScript([](HWND, int, void*) -> BOOL { return FALSE; }, nullptr);
  for (int button : {ctl::kColorDetailButton, ctl::kFontSettingButton}) {
    const OEMDEV before = q.d();
    q.sheet.changed().clear();
    EXPECT_TRUE(VlmClick(q.item(button))) << button;
    // The whole structure is compared byte by byte, so a change to a field that no control on the
    // page shows is noticed too.
    EXPECT_EQ(std::memcmp(&before, &q.d(), sizeof before), 0) << button;
    EXPECT_TRUE(q.sheet.changed().empty()) << button;
  }
  // The script has to be taken away again, or it would also answer dialogs opened by later tests.
  // The checks in the loop are EXPECTs, so a failure there still reaches this line.
  VlmSetModalScript(nullptr, nullptr);
}

TEST(QualityMonoPage, ReadOnlySheetRefusesEveryChange) {
  QualitySheet q("", kSheetModeDocument, 0);
  q.sheet.Open();
  // Foreign rows are skipped because their controls are not on this template, so there is no
  // window to ask.
  for (const PageControl* row : PageControlRows(QualityMonoPageDef()))
    if ((row->flags & kCtlReadOnly) && row->kind != ControlKind::Foreign) {
      EXPECT_FALSE(q.Enabled(row->id)) << row->id;
    }
  const OEMDEV before = q.d();
  for (const PageControl* row : PageControlRows(QualityMonoPageDef())) {
    // A disabled control sends no command, so the command goes straight to the page procedure.
    // This shows that the procedure itself refuses the change and does not merely rely on the
    // controls being disabled.
    if (!(row->flags & kCtlSetting)) continue;
    const WORD code = row->id == ctl::kColorMatch ? LBN_SELCHANGE
                      : row->kind == ControlKind::Combo ? CBN_SELENDOK
                                                        : BN_CLICKED;
    Prc_DocQualityPrnMonoProc(q.sheet.page(), WM_COMMAND, Command(row->id, code), 0);
  }
  EXPECT_EQ(std::memcmp(&before, &q.d(), sizeof before), 0);
  EXPECT_TRUE(q.sheet.changed().empty());
}

// Settings another driver left: a resolution and a pattern no row carries go
// back to the model's defaults when the page opens (the resolution in dots
// with the resolution); a colour matching the lists do not judge selects
// nothing and is kept until the user chooses.
TEST(QualityMonoPage, ForeignValuesSelectNothing) {
  QualitySheet q;
  // None of these values has a row: the sample's resolutions and patterns are 0 and 1, its colour
  // matchings 0, 1 and 8. The first two kinds are reset on opening, and colour matching is left as
  // it is.
  q.d().byResolution = 77;
  q.d().nResoH = q.d().nResoV = 77;
  q.d().nColorPattern = 9;
  q.d().nColorMatch = 200;
  const OEMDEV defaults = *Sheet_GetDefaultOEMDEV(q.sheet.context());
  q.sheet.Open();
  EXPECT_EQ(q.d().byResolution, defaults.byResolution);
  EXPECT_EQ(q.d().nResoH, defaults.nResoH);
  EXPECT_EQ(q.d().nResoV, defaults.nResoV);
  EXPECT_EQ(q.d().nColorPattern, defaults.nColorPattern);
  EXPECT_EQ(q.Selected(ctl::kResolution), defaults.byResolution);
  EXPECT_EQ(q.Selected(ctl::kPattern), defaults.nColorPattern);
  EXPECT_EQ(q.Selected(ctl::kColorMatch), -1);
  EXPECT_TRUE(q.sheet.Leave());
  // Leaving reads the colour matching list as well, but with no row selected there is no id to
  // store, so the foreign 200 stays.
  EXPECT_EQ(q.d().nColorMatch, 200);
}

// In a plug-in host's sheet a resolution change reaches the host's public
// fields and item, and refits a watermark to every resolution row: a text
// that prints at its size keeps it at every row and reports no reduction; a
// face the system lacks ends the fit with nothing reported.
TEST(QualityMonoPage, PluginResolutionAndWatermarkFit) {
  // The sheet here runs on the context of a plug-in host, so the test builds its parts itself
  // instead of using QualitySheet. The printer is shared by both rounds; the host and the sheet
  // are new in each.
  UiLibrary lib;
  HANDLE printer = lib.AddPrinter(u"Office");
  for (const char16_t* face : {u"DejaVu Sans", u"No Such Face"}) {
    sheettest::DocPluginFixture host(0);
    host.host.uips.hPrinter = printer;
    std::memcpy(&host.host.hostOemdev, Sheet_GetDefaultOEMDEV(&host.page), sizeof(OEMDEV));
    host.doc->devOption = *GetDevOptionTemplate();
    TestSheet s(printer, {{2531, kQualityPage}});
    // The host's context is put in place before the settings are taken and the sheet is opened, so
    // d and the page both work on the host's data.
    s.UseContext(&host.page);
    OEMDEV& d = s.oemdev();
    d.bWmk = 1;
    const std::u16string text = u"CONFIDENTIAL";
    // The copies include the terminating zero: the 12 characters of the text plus one make 13
    // units, 26 bytes.
    std::memcpy(d.WmkInfo.szWmkStr, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    std::memcpy(d.WmkInfo.szFontName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(char16_t));
    d.WmkInfo.wSize = 48;
    d.WmkInfo.nStyle = 3;
    UIWorkArea* work = Sheet_GetWorkArea(s.context());
    ASSERT_NE(work, nullptr);
    // Both rows start with 7, which differs from the requested size of 48. Afterwards 48 proves
    // that the row was fitted again, and 7 that the fit ended before writing a size.
    work->wWmkSizeByReso[0] = work->wWmkSizeByReso[1] = 7;
    s.Open();
    // The mark is set after Open and before the change of resolution, so finding 0 later shows
    // that the change cleared it.
    SetSheetWatermarkReduction(s.context(), {99, 9});  // kept with the open sheet's pages
    HWND page = s.page();
    // The start index -1 searches the list from the top. A missing row gives a negative result,
    // and the ASSERT after this stops before that could be used as a selection.
    const LRESULT at = SendMessageW(GetDlgItem(page, ctl::kResolution), CB_FINDSTRINGEXACT, WPARAM(-1),
                                    reinterpret_cast<LPARAM>(u"1200 dpi"));
    ASSERT_GE(at, 0);
    SendMessageW(GetDlgItem(page, ctl::kResolution), CB_SETCURSEL, WPARAM(at), 0);
    SendMessageW(page, WM_COMMAND, Command(ctl::kResolution, CBN_SELENDOK), 0);
    EXPECT_EQ(d.byResolution, 1);
    // A positive dmPrintQuality is a resolution in dots per inch, and dmYResolution holds the
    // vertical one, so the host sees 1200 by 1200 for the row with id 1.
    EXPECT_EQ(host.host.publicDm.dmPrintQuality, 1200);
    EXPECT_EQ(host.host.publicDm.dmYResolution, 1200);
    EXPECT_EQ(SheetWatermarkReduction(s.context()).resolution, 0) << "no reduction reported";
    const WORD fitted = face[0] == u'D' ? 48 : 7;
    EXPECT_EQ(work->wWmkSizeByReso[0], fitted);
    EXPECT_EQ(work->wWmkSizeByReso[1], fitted);
  }
  ClosePrinter(printer);
}

// ---- the colour-capable page ----------------------------------------------------------------------

TEST(QualityColourControlMap, HelpAndReadOnlyTables) {
  // Contexts used by one control are listed directly; those shared by several are added from the
  // groups below. The group 1292, 1060, 1061, for example, puts three entries with 6010 into the
  // map.
  std::map<int, LONG> help = {{1199, -1}, {1235, -1}, {1123, -1}, {1069, -1}, {1135, -1}, {1074, -1}, {1015, -1},
                              {1016, -1}, {1131, 9570}, {1132, 9570}, {1133, 9580}, {1134, 9590}, {1295, 6020},
                              {1201, 9520}, {1130, 11000}, {1032, 9510}, {1301, 6090}, {1129, 6100}};
  const std::vector<std::pair<std::vector<int>, LONG>> groups = {
      {{1292, 1060, 1061}, 6010}, {{1832, 1833, 2280}, 6500}, {{1834, 1835}, 6510}, {{2355, 2354, 2356}, 6081},
      {{1117, 1019, 1028}, 6030}, {{1119, 1007}, 6040},       {{1165, 1297, 1013}, 6050}, {{1167, 1009}, 6060},
      {{2257, 2256}, 6061},       {{2259, 2258}, 6062},       {{1168, 1310}, 6070},       {{1299, 1300, 2544}, 6080},
      {{1304, 1307}, 6110},       {{2213, 1298}, 6120},       {{2347, 2346, 2348}, 6086}, {{3156, 3159}, 6087},
      {{3157, 3160, 3158}, 6088}};
  for (const auto& [ids, context] : groups)
    for (int id : ids) help[id] = context;
  std::map<int, LONG> mapped;
  std::set<int> readOnly;
  for (const PageControl* row : PageControlRows(QualityColourPageDef())) {
    if (row->helpContext) mapped[row->id] = row->helpContext;
    if (row->flags & kCtlReadOnly) readOnly.insert(row->id);
  }
  EXPECT_EQ(mapped, help);
  std::set<int> expected = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1292, 1060, 1061, 1832, 1833,
                            1834, 1835, 2355, 2356, 1019, 1028, 1165, 1013, 1304, 1307, 1298, 1310,
                            1009, 2256, 2258, 1299, 3156, 3157, 3158, 1300, 1032};
  expected.insert({2347, 2348, 1007, 1295, 1301});
  EXPECT_EQ(readOnly, expected);
}

// A colour model of the family: the colour choice as a list (or as radio
// buttons) with full colour, black and white, two colours and vivid colour.
std::string ColourModel(const char* form, std::vector<std::pair<std::string, std::string>> more = {}) {
  // The caller's replacements come first in the list and the colour ones are appended, on a copy
  // taken by value. They add the rows FullColor with id 0 and Vivid with id 3 around the black and
  // white row. The two-colour row, id 2, is not added here, yet the tests find it last in the
  // list.
  more.push_back({"dmColor = DMCOLOR_MONOCHROME", "dmColor = UI_SelectColor"});
  more.push_back({"SelectColorUI = RadioButton", std::string("SelectColorUI = ") + form});
  more.push_back({"  row key=Mono text=\"Black and white\" id=1\n",
                  "  row key=FullColor text=\"Colour\" id=0\n  row key=Mono text=\"Black and white\" id=1\n"
                  "  row key=Vivid text=\"Vivid colour\" id=3\n"});
  return pagetest::SiblingModel(more);
}

// The caller owns the result and has to delete it, which the tests do through unique_ptr: the
// destructor closes the window and the printer.
QualitySheet* ColourSheet(const std::string& model) {
  return new QualitySheet(model, kSheetModePreferences, 1, {105, kColourPage});
}

TEST(QualityColourPage, ColourChoiceByTheModelsForm) {
  {
    std::unique_ptr<QualitySheet> q(ColourSheet(ColourModel("ComboBox")));
    q->d().nColorMode = 0;
    q->sheet.Open();
    EXPECT_TRUE(q->Visible(ctl::kSelectColor));
    EXPECT_FALSE(q->Visible(ctl::kColorModeColor));
    // The rows keep the model's order, not the order of the ids, so picking id 2 below selects the
    // fourth row.
    EXPECT_EQ(q->Ids(ctl::kSelectColor), (std::vector<LONG>{0, 1, 3, 2}));
    EXPECT_EQ(q->Selected(ctl::kSelectColor), 0);
    EXPECT_TRUE(q->Visible(ctl::kTwoColors)) << "the list has two colours";
    EXPECT_FALSE(q->Enabled(ctl::kTwoColors)) << "but full colour is chosen";
    EXPECT_TRUE(q->Visible(ctl::kTwoColorsIcon));
    q->Pick(ctl::kSelectColor, 2);
    EXPECT_EQ(q->d().nColorMode, 2);
    EXPECT_TRUE(q->Enabled(ctl::kTwoColors));
    EXPECT_FALSE(q->Visible(ctl::kTwoColorsIcon));
    EXPECT_EQ(q->Ids(ctl::kTwoColors), (std::vector<LONG>{0, 1, 2, 3, 4, 5}));
    q->Pick(ctl::kTwoColors, 3);
    EXPECT_EQ(q->d().nSelectTwoColors, 3);
    SavePicture(q->sheet.sheet(), "quality-colour-list.png");
    // No box may have appeared so far, neither on opening nor for two colours, so the single one
    // counted next belongs to vivid colour.
    EXPECT_TRUE(pagetest::Boxes().empty());
    q->Pick(ctl::kSelectColor, 3);
    EXPECT_EQ(pagetest::Boxes().size(), 1u) << "vivid colour is warned about";
    EXPECT_EQ(q->sheet.data().working.dm.dmColor, DMCOLOR_COLOR);
  }
  {
    std::unique_ptr<QualitySheet> q(ColourSheet(ColourModel("RadioButton")));
    q->d().nColorMode = 1;
    q->sheet.Open();
    EXPECT_FALSE(q->Visible(ctl::kSelectColor));
    EXPECT_TRUE(q->Visible(ctl::kColorModeColor));
    EXPECT_TRUE(q->Checked(ctl::kColorModeGray));
    q->Click(ctl::kColorModeColor);
    EXPECT_EQ(q->d().nColorMode, 0);
    SavePicture(q->sheet.sheet(), "quality-colour-radio.png");
    // The public dmColor has to follow the driver's own colour mode in both directions: mode 0
    // gives DMCOLOR_COLOR, and mode 1, chosen below, gives DMCOLOR_MONOCHROME.
    EXPECT_EQ(q->sheet.data().working.dm.dmColor, DMCOLOR_COLOR);
    q->Click(ctl::kColorModeGray);
    EXPECT_EQ(q->d().nColorMode, 1);
    EXPECT_EQ(q->sheet.data().working.dm.dmColor, DMCOLOR_MONOCHROME);
  }
}

// The enable rules over the model switches and the colour mode.
TEST(QualityColourPage, EnableRules) {
  // Here print black also depends on the colour mode. With mode 0 the check box and its scope are
  // both disabled even when bPrintBlack is 1, while the icon stays enabled; with mode 1 the check
  // box is enabled and the scope follows it.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> model;
    std::function<void(OEMDEV&)> settings;
    std::map<int, bool> enabled;
  } cases[] = {
      {"separation needs colour", {{"ColorSeparation = Disable", "ColorSeparation = Enable"}},
       [](OEMDEV& d) { d.nColorMode = 0; }, {{ctl::kColorSeparation, true}}},
      {"no separation of grayscale", {{"ColorSeparation = Disable", "ColorSeparation = Enable"}},
       [](OEMDEV& d) { d.nColorMode = 1; }, {{ctl::kColorSeparation, false}}},
      {"print black in grayscale", {{"PrintWithBlack = Disable", "PrintWithBlack = Driver"}},
       [](OEMDEV& d) { d.nColorMode = 1, d.bPrintBlack = 1; },
       {{ctl::kPrintBlack, true}, {ctl::kPrintBlackScope, true}}},
      {"print black unchecked", {{"PrintWithBlack = Disable", "PrintWithBlack = Driver"}},
       [](OEMDEV& d) { d.nColorMode = 1, d.bPrintBlack = 0; },
       {{ctl::kPrintBlack, true}, {ctl::kPrintBlackScope, false}}},
      {"no print black in colour", {{"PrintWithBlack = Disable", "PrintWithBlack = Driver"}},
       [](OEMDEV& d) { d.nColorMode = 0, d.bPrintBlack = 1; },
       {{ctl::kPrintBlack, false}, {ctl::kPrintBlackScope, false}, {ctl::kPrintBlackIcon, true}}},
      {"copy guard keeps toner", {{"CopyProtect_DlgType = DriverTYPE3", "CopyProtect_DlgType = DriverTYPE1"}},
       [](OEMDEV& d) { d.bCopyProtect = 1; }, {{ctl::kTonerSave, false}}},
      {"no copy guard", {{"CopyProtect_DlgType = DriverTYPE3", "CopyProtect_DlgType = DriverTYPE1"}},
       [](OEMDEV& d) { d.bCopyProtect = 0; }, {{ctl::kTonerSave, true}}},
      {"grayscale: no compression choice", {}, [](OEMDEV& d) { d.nColorMode = 1; }, {{ctl::kCompression, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's own replacements are added to those of the colour model, so an empty list still
    // gives a model with a colour choice.
    std::unique_ptr<QualitySheet> q(ColourSheet(ColourModel("ComboBox", c.model)));
    c.settings(q->d());
    q->sheet.Open();
    for (const auto& [id, on] : c.enabled) EXPECT_EQ(q->Enabled(id), on) << id;
  }
}

TEST(QualityColourPage, DefaultAndReadOnly) {
  {
    std::unique_ptr<QualitySheet> q(ColourSheet(ColourModel("ComboBox")));
    const OEMDEV defaults = *Sheet_GetDefaultOEMDEV(q->sheet.context());
    q->d().nColorMode = 2;
    q->d().nSimProfileMode = 3;
    q->sheet.Open();
    q->sheet.changed().clear();
    q->Click(ctl::kDefaultButton);
    EXPECT_FALSE(q->sheet.changed().empty());
    EXPECT_EQ(q->d().nColorMode, defaults.nColorMode);
    EXPECT_EQ(q->d().nSimProfileMode, defaults.nSimProfileMode);
    EXPECT_EQ(q->Selected(ctl::kSelectColor), defaults.nColorMode);
  }
  {
    // The same page without permission: the setting controls have to be disabled, and commands
    // sent past them to the procedure must leave the settings and the reports untouched.
    QualitySheet q(ColourModel("ComboBox"), kSheetModeDocument, 0, {105, kColourPage});
    q.sheet.Open();
    const OEMDEV before = q.d();
    for (const PageControl* row : PageControlRows(QualityColourPageDef())) {
      if (!(row->flags & kCtlSetting)) continue;
      EXPECT_FALSE(q.Enabled(row->id)) << row->id;
      const WORD code = row->id == ctl::kColorMatch ? LBN_SELCHANGE
                        : row->kind == ControlKind::Combo ? CBN_SELENDOK
                                                          : BN_CLICKED;
      Prc_DocQualityProc(q.sheet.page(), WM_COMMAND, Command(row->id, code), 0);
    }
    EXPECT_EQ(std::memcmp(&before, &q.d(), sizeof before), 0);
    EXPECT_TRUE(q.sheet.changed().empty());
  }
}

// What the colour page does beyond its enable table: a driver for
// monochrome printers offers no colour choice whatever the model says; the
// ICM popup stays closed where the host forbids it; without an ICM or custom
// matching the colour matching list takes the place of Setting...; a colour
// mode the administrator fixed survives Default, which still takes the
// colour settings back.
TEST(QualityColourPage, MonoDriverHostFlagLayoutAndFixedColour) {
  {
    // Two sheets in one process, of a monochrome printer's driver and of the
    // colour one: each page knows its own printer.
    UiLibrary lib(ColourModel("ComboBox"));
    drvtest::AddPrinter(u"Mono", lib.folder().path(), u"QX380-2 SeriesMono");
    const HANDLE mono = drvtest::OpenAdmin(u"Mono");
    const HANDLE colour = lib.AddPrinter(u"Colour");
    {
      // The inner block ends the life of both sheets before their printer handles are closed
      // below.
      TestSheet monoSheet(mono, {{105, kColourPage}});
      TestSheet colourSheet(colour, {{105, kColourPage}});
      monoSheet.oemdev().nColorMode = colourSheet.oemdev().nColorMode = 2;
      monoSheet.Open();
      colourSheet.Open();
      // Both pages are made to work again while the other sheet is open, in the reverse of the
      // opening order. State kept per process instead of per sheet would then give one page the
      // other's printer.
      VlmClick(colourSheet.item(ctl::kDefaultButton));
      VlmClick(monoSheet.item(ctl::kDefaultButton));
      for (int id : {ctl::kSelectColorLabel, ctl::kSelectColor, ctl::kSelectColorIcon, ctl::kTwoColorsLabel,
                     ctl::kTwoColors, ctl::kColorModeColor, ctl::kColorModeGray, ctl::kColorModeGroup})
        EXPECT_FALSE(IsWindowEnabled(monoSheet.item(id))) << id;
      EXPECT_FALSE(IsWindowVisible(monoSheet.item(ctl::kTwoColorsIcon)));
      EXPECT_TRUE(IsWindowEnabled(colourSheet.item(ctl::kSelectColor)));
    }
    ClosePrinter(mono);
    ClosePrinter(colour);
  }
  {
    // The sample's matching has a custom row but no ICM row: the rule alone.
    struct Case {
      BYTE match;
      DWORD hostFlag;
      bool enabled;
    } cases[] = {{7, 0, true}, {7, 1, false}, {8, 1, true}, {0, 0, false}};
    // Matching 7 follows the host's flag: enabled with 0, disabled with 1. Matching 8 stays
    // enabled despite the flag, and 0 has no settings to open. The values are written directly,
    // since 7 has no row to pick.
    for (const Case& c : cases) {
      std::unique_ptr<QualitySheet> q(ColourSheet(ColourModel("ComboBox")));
      q->d().nColorMatch = c.match;
      q->sheet.data().contextFlag = c.hostFlag;
      q->sheet.Open();
      // The cast makes the message show a number; a BYTE would be printed as a character.
      EXPECT_EQ(q->Enabled(ctl::kColorDetailButton), c.enabled) << int(c.match) << " flag " << c.hostFlag;
    }
  }
  {
    // GetWindowRect gives screen coordinates, so comparing two sheets works as long as both
    // windows open at the same place.
    auto bottom = [](HWND item) {
      RECT r{};
      GetWindowRect(item, &r);
      return r.bottom;
    };
    std::unique_ptr<QualitySheet> with(ColourSheet(ColourModel("ComboBox")));
    with->sheet.Open();
    const LONG buttonBottom = bottom(with->item(ctl::kColorDetailButton));
    // Removing the Color_Custom line leaves the matchings 0 and 1, neither of which has settings.
    // The button and its icon are then hidden, and the list reaches down to where the button ended
    // on the other sheet.
    std::unique_ptr<QualitySheet> without(
        ColourSheet(ColourModel("ComboBox", {{"  Color_Custom \"Custom\"\n", ""}})));
    without->sheet.Open();
    EXPECT_EQ(without->Ids(ctl::kColorMatch), (std::vector<LONG>{0, 1}));
    EXPECT_FALSE(without->Visible(ctl::kColorDetailButton));
    EXPECT_FALSE(without->Visible(ctl::kColorDetailIcon));
    EXPECT_EQ(bottom(without->item(ctl::kColorMatch)), buttonBottom) << "the list ends where the button ended";
  }
  {
    std::unique_ptr<QualitySheet> q(ColourSheet(ColourModel("ComboBox")));
    const OEMDEV defaults = *Sheet_GetDefaultOEMDEV(q->sheet.context());
    q->d().nColorMode = 3;
    // One more than the default is certain to differ from it, even if the byte wraps from 255 to
    // 0, so Default has something to take back.
    q->d().nSimProfileMode = BYTE(defaults.nSimProfileMode + 1);
    q->sheet.Open();
    UIWorkArea* work = Sheet_GetWorkArea(q->sheet.context());
    ASSERT_NE(work, nullptr);
    // One fixed setting is entered after opening: the key names the colour choice, and the value
    // is the row key Vivid, which ColourModel adds with id 3. It matches the mode set above, so
    // Default has to leave 3 alone while it resets the profile mode.
    work->FixSetting.count = 1;
    std::strcpy(work->FixSetting.rows[0].key, "SelectColor");
    std::strcpy(work->FixSetting.rows[0].value, "Vivid");
    q->Click(ctl::kDefaultButton);
    EXPECT_EQ(q->d().nColorMode, 3) << "the fixed colour mode stays";
    EXPECT_EQ(q->d().nSimProfileMode, defaults.nSimProfileMode);
  }
}

}  // namespace

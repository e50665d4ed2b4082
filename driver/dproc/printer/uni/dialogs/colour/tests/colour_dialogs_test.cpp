// The colour popups on a colour sibling of the sample model, run as a user
// runs them: through their launchers, with a script acting on each dialog.
#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/useract.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/colour/colour_dialogs.h"
#include "dialogs/launch/launch.h"
#include "model/device_description.h"
#include "records/sheet_context.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "sheetui/stampedit/tests/popup_host.h"
#include "stores/localize/builders.h"
#include "stores/profiles/device_profiles.h"
#include "stores/profiles/resident_profiles.h"
#include "stores/sheetcache/sheet_lists.h"
#include "stores/sheet/tests/fixture.h"
#include "stores/uiquery/ui_query.h"
#include "testsupport/listview_rows.h"
#include "uikit/uictl/listview_rows.h"

namespace {

using pagetest::TestSheet;
using pagetest::UiLibrary;

// A colour model of the family with the colour popups, the download tool and
// profile locations on the device's storage.
std::string ColourSibling(std::vector<std::pair<std::string, std::string>> more = {}) {
  // The pairs added here follow the caller's own, each holding a text of the sample model and the
  // text to put in its place. The vector is taken by value, so the caller's list is left as it
  // was.
  more.push_back({"Dlg_ColorSetting = TYPE2", "Dlg_ColorSetting = TYPE1"});
  more.push_back({"ColorSetting_DLMgr = Disable", "ColorSetting_DLMgr = Enable"});
  more.push_back({"ColorSetting_MngProf = Disable", "ColorSetting_MngProf = Enable"});
  more.push_back({"Dlg_ColorAdjust = Disable", "Dlg_ColorAdjust = TYPE2"});
  more.push_back({"ColorProfile_FileName = TYPE1", "ColorProfile_FileName = TYPE2"});
  // Both rows keep the ids 1 and 2 but get new keys, Prof_HDD and Prof_Flash. The stored location
  // numbers checked further down (dwSrcType 1 and 2) are these ids, so a change of order or id
  // here changes what those tests must expect.
  more.push_back({"entry Prof_Location records option_record default=Prof_Host\n"
                  "  row key=Prof_Host text=\"On this computer\" id=1 note=HOST\n"
                  "  row key=Prof_Device text=\"On the printer\" id=2 note=DEVICE\n",
                  "entry Prof_Location records option_record default=Prof_HDD\n"
                  "  row key=Prof_HDD text=\"Hard disk\" id=1 note=HDD\n"
                  "  row key=Prof_Flash text=\"Flash ROM\" id=2 note=FLASH\n"});
  return pagetest::SiblingModel(more);
}

// The model library's answers: the device is reachable and stores four
// profiles, one of them on a storage the model does not name.
const char kLibraryConfig[] =
    "bdc 1\n"
    "profile 0 6 Prof_HDD SRGB.ICC Office_RGB\n"
    "profile 0 6 Prof_Flash PHOTO.ICC Photo_RGB\n"
    "profile 0 6 Prof_Tape TAPE.ICC Lost\n"
    "profile 1 10 Prof_HDD PRESS.ICC Press\n"
    "profile 2 10 Prof_HDD PRESS.ICC Press\n";

// One scripted step per modal depth; a step returns whether to be called again.
struct Script {
  // Called by pointer from inside the modal loop, so the Script must outlive the dialog it drives.
  std::function<BOOL(HWND, int)> step;
  // A plain function pointer cannot carry captures, so the Script itself travels as the untyped
  // argument and is cast back here before its step is called.
  static BOOL Run(HWND dialog, int depth, void* self) { return static_cast<Script*>(self)->step(dialog, depth); }
};

// Shared ground for the popup tests: a model library, one printer on it and one open sheet on that
// printer. A test changes the sheet's settings through d(), opens a popup through Run and then
// looks at d() again. The constructor also clears the recorded message boxes, so a test's count
// starts at zero.
class ColourDialogs : public ::testing::Test {
 protected:
  // The library has to stand before a printer can be added to it, and the sheet needs the printer,
  // so the three are set up in that order. A non-empty config gives the library's answers about
  // the device.
  explicit ColourDialogs(const std::string& config = "") : lib_(ColourSibling(), config) {
    printer_ = lib_.AddPrinter(u"Colour");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{});
    VlmResetMessageBoxes();
  }
  // Tears down against the order of construction. The lists are freed while the sheet context they
  // hang on still exists, the sheet goes before the printer handle it was opened with, and lib_
  // goes last, as a member, after this body has run. The script and the system version are reset
  // because they are set outside the fixture's own objects.
  ~ColourDialogs() override {
    VlmSetModalScript(nullptr, nullptr);
    VlmResetSystemVersion();
    FreeSheetLists(sheet_->context());
    sheet_.reset();
    ClosePrinter(printer_);
  }
  // A live reference into the sheet, not a copy: a popup's changes show through it at once. A test
  // that wants to compare must copy the structure first.
  OEMDEV& d() { return sheet_->oemdev(); }
  LPARAM context() { return reinterpret_cast<LPARAM>(sheet_->context()); }
  // Runs one launcher to its end with the step as the user and returns the launcher's result. The
  // step is kept in script_, a member, so the pointer handed over stays valid. It is unhooked
  // straight afterwards, since steps capture locals of the test by reference and must not be
  // called once those are gone.
  INT_PTR Run(INT_PTR (*launcher)(HWND, LPARAM), std::function<BOOL(HWND, int)> step) {
    script_.step = std::move(step);
    VlmSetModalScript(&Script::Run, &script_);
    const INT_PTR result = launcher(nullptr, context());
    VlmSetModalScript(nullptr, nullptr);
    return result;
  }
  static bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
  static bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
  static bool Shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
  // Emptying the edit first makes the typed characters replace the old text: typing 13 over a
  // shown 5 must give 13 and not a mix of both.
  static void Type(HWND dialog, int id, const char16_t* text) {
    SetDlgItemTextW(dialog, id, u"");
    VlmTypeText(GetDlgItem(dialog, id), text);
  }
  // Gives a control's rectangle in the dialog's client coordinates, so places can be compared
  // wherever the dialog stands on the screen. GetWindowRect answers in screen coordinates; the
  // mapping from a null window means from the screen, and the count 2 treats the rectangle as its
  // two corner points.
  static RECT Place(HWND dialog, int id) {
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  // The order of these members matters, as they are destroyed from the last to the first: the
  // library outlives everything that was opened on it.
  UiLibrary lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
  Script script_;
};

// ---- arithmetic and tables --------------------------------------------------------------------------

TEST(ColourArithmetic, AdjustValuesAreCutTowardZero) {
  // The limits are tested on the typed value before it is cut to the step. With limits of 15
  // either way and step 5, 13 becomes 10 and -13 becomes -10 (toward zero, not down to -15), and 4
  // becomes 0. But -16 is refused, although cutting it would have given the permitted -15.
  struct Case {
    LONG typed, minimum, maximum, step;
    BOOL stored;
    LONG value;
  } cases[] = {
      {13, -15, 15, 5, TRUE, 10},   {-13, -15, 15, 5, TRUE, -10}, {15, -15, 15, 5, TRUE, 15},
      {-15, -15, 15, 5, TRUE, -15}, {4, -15, 15, 5, TRUE, 0},     {-4, -15, 15, 5, TRUE, 0},
      {20, -15, 15, 5, FALSE, 0},   {-16, -15, 15, 5, FALSE, 0},  {3, -3, 3, 1, TRUE, 3},
      {-3, -3, 3, 1, TRUE, -3},     {4, -3, 3, 1, FALSE, 0},
  };
  for (const Case& c : cases) {
    LONG stored = 0;
    EXPECT_EQ(AdjustValueToStore(c.typed, c.minimum, c.maximum, c.step, &stored), c.stored) << c.typed;
    // The value is compared only for an accepted input; for a refused one the return value alone
    // is the contract checked here.
    if (c.stored) { EXPECT_EQ(stored, c.value) << c.typed; }
  }
}

// The position in each table is the stored value. Values 0 and 5 lie outside the range and give 0,
// no radio. Methods 1 and 2 both give the host radio, which is why only the intents can be checked
// both ways inside the loop.
TEST(ColourArithmetic, IcmRadiosAndValues) {
  const int methods[] = {0, ctl::kIcmByHost, ctl::kIcmByHost, ctl::kIcmByPrinter, ctl::kIcmByPrinterCalibration, 0};
  const int intents[] = {0, ctl::kIcmIntentGraphics, ctl::kIcmIntentPictures, ctl::kIcmIntentProof,
                         ctl::kIcmIntentMatch, 0};
  for (BYTE v = 0; v < 6; ++v) {
    EXPECT_EQ(IcmMethodRadio(v), methods[v]) << int(v);
    EXPECT_EQ(IcmIntentRadio(v), intents[v]) << int(v);
    // Every radio stores the value that shows it again (the host radio stores 2, not "none").
    if (intents[v]) { EXPECT_EQ(IcmRadioValue(intents[v]), v); }
  }
  // The methods are checked one by one because the way back is not unique: a stored 1 shows the
  // host radio, and that radio stands for 2.
  EXPECT_EQ(IcmRadioValue(ctl::kIcmByHost), 2);
  EXPECT_EQ(IcmRadioValue(ctl::kIcmByPrinter), 3);
  EXPECT_EQ(IcmRadioValue(ctl::kIcmByPrinterCalibration), 4);
}

// The model library knows Color Setting by the system's own sheet form of the
// model's type, whichever template the sheet's form loaded.
TEST_F(ColourDialogs, ColorSettingLibraryIdIsTheOwnSheetTemplate) {
  // The description is shared and handed out as const; the cast lets the test walk through the
  // form types without building a model for each. The type is kept first and put back at the end.
  auto& desc = *const_cast<DeviceDescription*>(GetDeviceDescription());
  const LONG kept = desc.Dlg_ColorSetting;
  // Several types share an id: 1 and 3 give 123, while 2 and the value 0 give 125.
  const std::pair<LONG, DWORD> cases[] = {{1, 123}, {3, 123}, {4, 2506}, {5, 2508}, {6, 2530},
                                          {7, 2590}, {8, 3296}, {2, 125},  {0, 125}};
  for (const auto& [type, id] : cases) {
    desc.Dlg_ColorSetting = type;
    EXPECT_EQ(ColorSettingLibraryId(), id) << type;
    PopupChoice plugin{};
    ASSERT_TRUE(ChoosePopup("Popup_ColorSettingDlg", &desc, FALSE, &plugin));
    // For type 1 the popup table gives 122 to a plug-in sheet while the library id stays 123, so
    // the two must not be taken for one another.
    if (type == 1) { EXPECT_EQ(plugin.templateId, 122) << "a plug-in sheet loads the other form"; }
  }
  desc.Dlg_ColorSetting = kept;
}

// ---- the device's profiles ----------------------------------------------------------------------

ResidentProfileEntry DeviceRow(const char* state, const char* cls, const char* space, const char* storage,
                               const char* name, const char* file) {
  // Builds a row the way strncpy fills it: a short text is padded with zeros, and a text as long
  // as its field gets no terminator. Code that reads such rows therefore has to go by the field
  // size.
  ResidentProfileEntry e{};
  std::strncpy(e.state, state, sizeof e.state);
  std::strncpy(e.deviceClass, cls, sizeof e.deviceClass);
  std::strncpy(e.colourSpace, space, sizeof e.colourSpace);
  std::strncpy(e.storage, storage, sizeof e.storage);
  std::strncpy(e.name, name, sizeof e.name);
  std::strncpy(e.fileName, file, sizeof e.fileName);
  return e;
}

// Takes eight device rows through both stages: sorting into groups, then turning a group into rows
// with the model's location ids. Press, a CMYK printer profile, goes into two groups. Off, Odd (a
// printer profile in RGB) and Blank (its state is "On" with a trailing space) are left out, which
// leaves Scan, Screen, Memory and Case for the RGB group.
TEST_F(ColourDialogs, DeviceListingIsSortedWithKindsAndLocations) {
  auto listing = std::make_unique<ResidentProfileList>();
  std::memset(listing.get(), 0, sizeof *listing);
  const ResidentProfileEntry rows[] = {
      DeviceRow("On", "Scnr", "RGB", "DownloadHdd", "Scan", "SCAN.ICC"),
      DeviceRow("On", "Mntr", "RGB", "DownloadFlashRom", "Screen", "SCREEN.ICC"),
      DeviceRow("On", "Prtr", "CMYK", "DownloadHdd", "Press", "PRESS.ICC"),
      DeviceRow("Off", "Prtr", "CMYK", "DownloadHdd", "Off", "OFF.ICC"),
      DeviceRow("On", "Prtr", "RGB", "DownloadHdd", "Odd", "ODD.ICC"),
      DeviceRow("On ", "Scnr", "RGB", "DownloadHdd", "Blank", "BLANK.ICC"),
      DeviceRow("On", "Mntr", "RGB", "DownloadRam", "Memory", "MEM.ICC"),   // a location the model lacks
      DeviceRow("On", "Scnr", "RGB", "downloadhdd", "Case", "CASE.ICC"),    // storage names are exact
  };
  for (size_t i = 0; i < std::size(rows); ++i) listing->entries[i] = rows[i];
  // Rows past the twentieth are never looked at, whatever the count says.
  for (size_t i = std::size(rows); i < 20; ++i) listing->entries[i] = DeviceRow("Off", "", "", "", "", "");
  // Far more than the rows that exist; a loop that ran to this count would leave the array.
  listing->count = 900;
  // A text that fills its whole field has no terminator in the row.
  std::memset(listing->entries[1].name, 'N', sizeof listing->entries[1].name);

  // The result belongs to the caller, who gives it back with FreeSortedDeviceProfiles. It has to
  // stay alive while rows are built from it.
  ModelLibProfileInfo* sorted = SortDeviceProfiles(*listing);
  ASSERT_NE(sorted, nullptr);
  // Scan, Screen, Memory and Case, in the order in which the device listed them; the checks by
  // index below depend on that order.
  ASSERT_EQ(sorted->groups[kProfilesRgb].count, 4u);
  ASSERT_EQ(sorted->groups[kProfilesSimulation].count, 1u);
  ASSERT_EQ(sorted->groups[kProfilesDestination].count, 1u);
  const ResidentProfileInfo& scan = sorted->groups[kProfilesRgb].records[0];
  EXPECT_STREQ(scan.profileName, "Scan");
  EXPECT_STREQ(scan.downloadName, "SCAN.ICC");
  EXPECT_STREQ(scan.location, "Prof_HDD");
  EXPECT_EQ(scan.kind, kProfileKindRgb);
  // The name that filled its field arrives whole and with a terminator, or strlen would run past
  // 64.
  EXPECT_EQ(std::strlen(sorted->groups[kProfilesRgb].records[1].profileName), 64u);
  // The two odd storages end differently at this stage. DownloadRam becomes the key Prof_Memory,
  // which this model does not have, while "downloadhdd" in the wrong case matches nothing and
  // leaves an empty location. Both records are still in the group.
  EXPECT_STREQ(sorted->groups[kProfilesRgb].records[2].location, "Prof_Memory");
  EXPECT_STREQ(sorted->groups[kProfilesRgb].records[3].location, "");
  // One CMYK row of the device fills both groups, since a printer profile can serve as simulation
  // and as destination.
  for (int k : {kProfilesSimulation, kProfilesDestination}) {
    EXPECT_STREQ(sorted->groups[k].records[0].downloadName, "PRESS.ICC");
    EXPECT_EQ(sorted->groups[k].records[0].kind, kProfileKindCmyk);
  }

  // Into rows of the model's locations: unknown and empty locations are
  // dropped, names are cut to 40 characters.
  ProfileRows rgb = BuildDeviceProfileRows(*sorted, kProfilesRgb, GetDeviceDescription()->ProfLocationList);
  // Of the four RGB records, Memory and Case drop out here because the model's location list has
  // no row for them; Scan and Screen remain.
  ASSERT_EQ(rgb.count, 2u);
  EXPECT_EQ(std::u16string(rgb.rows[0].szDownloadName), u"SCAN.ICC");
  // The id of the model's row for Prof_HDD; the flash ROM of the second row gives 2 in the same
  // way.
  EXPECT_EQ(rgb.rows[0].dwSrcType, 1u);
  EXPECT_EQ(rgb.rows[0].dwProfileKind, kProfileKindRgb);
  // The 64 characters of the sorted record are cut to the 40 a stored row can hold.
  EXPECT_EQ(std::u16string(rgb.rows[1].szProfileName), std::u16string(40, u'N'));
  EXPECT_EQ(rgb.rows[1].dwSrcType, 2u);
  // The rows are a block of their own, freed apart from the sorted list they were built from.
  LocalFree(rgb.rows);
  ProfileRows destination =
      BuildDeviceProfileRows(*sorted, kProfilesDestination, GetDeviceDescription()->ProfLocationList);
  ASSERT_EQ(destination.count, 1u);
  EXPECT_EQ(destination.rows[0].dwProfileKind, kProfileKindCmyk);
  LocalFree(destination.rows);
  FreeSortedDeviceProfiles(sorted);

  // A device that lists nothing gives an empty list, and empty blocks.
  listing->count = 0;
  // The entries still hold the rows from above, so an empty result shows that a count of 0 is
  // respected: the count limits the walk when it is small, the twenty rows when it is large.
  sorted = SortDeviceProfiles(*listing);
  ASSERT_NE(sorted, nullptr);
  ProfileRows none = BuildDeviceProfileRows(*sorted, kProfilesSimulation, GetDeviceDescription()->ProfLocationList);
  // No rows still means a real block, so the caller may free it without asking first.
  EXPECT_NE(none.rows, nullptr);
  EXPECT_EQ(none.count, 0u);
  LocalFree(none.rows);
  FreeSortedDeviceProfiles(sorted);
}

// ---- the download tool ----------------------------------------------------------------------------

class DownloadTool : public ColourDialogs {
 protected:
  // The tests overwrite the tool's file name in the shop settings, which are shared, so a full
  // copy is taken here and written back in TearDown.
  void SetUp() override {
    shop_ = GetShopSettings();
    VlmResetStartedProcesses();
  }
  void TearDown() override {
    GetShopSettings() = shop_;
    // Back to the value that "ColorSetting_DLMgr = Enable" gave the model, as some tests switch
    // the tool off.
    Desc().ColorSetting_DLMgr = 1;
    VlmResetStartedProcesses();
  }
  static DeviceDescription& Desc() { return *const_cast<DeviceDescription*>(GetDeviceDescription()); }
  // Registers a program the way Windows installers do, under App Paths with the folder in the
  // value "Path". The folder alone is stored there; the file name is the name of the key.
  static void Register(const char16_t* name, const std::u16string& folder) {
    HKEY key = nullptr;
    const std::u16string path = std::u16string(u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + name;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The size of a REG_SZ value is given in bytes and counts the terminator, hence the one more
    // character.
    RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD((folder.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
  }
  // The buffer is not preset, so this relies on GetDLManagerPath ending the text even when it
  // finds no tool; an empty string then means "none".
  static std::u16string Path() {
    WCHAR path[kDLManagerPathChars];
    GetDLManagerPath(path, kDLManagerPathChars);
    return path;
  }
  ShopSettings shop_{};
  vlmtest::TempDir tools_;
};

// Follows the tool from its name to its path to its file. The path needs only the name and the
// registered folder, whereas IsInstalledDLManager also wants the file to be there.
TEST_F(DownloadTool, PathComesFromAppPathsAndTheFileMustExist) {
  const std::u16string folder = vlmtest::U16(tools_.path());
  // The description names no tool: the maker's default name.
  GetShopSettings().downloadToolFile[0] = 0;
  // Nothing is registered yet, so even the default name yields no path.
  EXPECT_EQ(Path(), u"");
  Register(u"TlxProfDL.EXE", folder);
  EXPECT_EQ(Path(), folder + u"\\TlxProfDL.EXE");
  EXPECT_FALSE(IsInstalledDLManager()) << "registered but not there";
  // The temporary stream closes at the end of the statement, so the file is on the disk before the
  // next check. Its two bytes are enough, as being there is what counts.
  std::ofstream(tools_.file("TlxProfDL.EXE")) << "MZ";
  EXPECT_TRUE(IsInstalledDLManager());
  // A folder that ends in a backslash gets none more.
  Register(u"TlxProfDL.EXE", folder + u"\\");
  EXPECT_EQ(Path(), folder + u"\\TlxProfDL.EXE");

  // The description's name is a bare file name, or no tool at all.
  struct Case {
    const char* name;
    bool taken;
  } cases[] = {{"Dl.exe", true}, {"..", false}, {"..\\TlxProfDL.EXE", false}, {"sub/Dl.exe", false},
               {"C:\\Tools\\Dl.exe", false}};
  // Gives the first name of the table a folder to be found in, so that its path comes out
  // non-empty.
  Register(u"Dl.exe", folder);
  for (const Case& c : cases) {
    std::snprintf(GetShopSettings().downloadToolFile, sizeof GetShopSettings().downloadToolFile, "%s", c.name);
    EXPECT_EQ(!Path().empty(), c.taken) << c.name;
  }
}

// Goes through the three answers of RunDLManager: success without a start when the model has no
// tool, failure when the tool is wanted but not found, and success with a start when it is
// installed.
TEST_F(DownloadTool, StartsOnlyWhenTheModelUsesItAndItIsInstalled) {
  std::snprintf(GetShopSettings().downloadToolFile, sizeof GetShopSettings().downloadToolFile, "%s", "Dl.exe");
  // TRUE here means "nothing is wrong", not "a program was started".
  Desc().ColorSetting_DLMgr = 0;
  EXPECT_TRUE(RunDLManager()) << "a model without the tool needs none";
  Desc().ColorSetting_DLMgr = 1;
  EXPECT_FALSE(RunDLManager());
  // A folder with a blank in its name would split an unquoted command line; passing the path as
  // the application avoids the question.
  Register(u"Dl.exe", vlmtest::U16(tools_.path()) + u"\\with blank");
  std::filesystem::create_directories(tools_.file("with blank"));
  std::ofstream(tools_.file("with blank/Dl.exe")) << "MZ";
  EXPECT_TRUE(RunDLManager());
  // One start in all, which also proves that neither of the two earlier calls started anything.
  ASSERT_EQ(VlmStartedProcessCount(), 1u);
  VLM_PROCESS_RECORD started{};
  ASSERT_TRUE(VlmGetStartedProcess(0, &started));
  // The program by its path, no command line to parse, nothing inherited.
  EXPECT_EQ(std::u16string(started.application), vlmtest::U16(tools_.path()) + u"\\with blank\\Dl.exe");
  EXPECT_EQ(std::u16string(started.commandLine), u"");
  EXPECT_FALSE(started.inheritHandles);
  EXPECT_FALSE(started.ownEnvironment);
  EXPECT_FALSE(started.ownDirectory);
}

// Color Setting's Download Manager warns only when a tool the model uses is missing.
TEST_F(DownloadTool, ColorSettingWarnsOfAMissingTool) {
  std::snprintf(GetShopSettings().downloadToolFile, sizeof GetShopSettings().downloadToolFile, "%s", "Dl.exe");
  // With 1 the click on the button brings one message box, with 0 it brings none, although the
  // tool is missing both times.
  for (LONG uses : {1, 0}) {
    Desc().ColorSetting_DLMgr = uses;
    // The count adds up over dialogs, so it is cleared for each pass; otherwise the second pass
    // would still see the warning of the first.
    VlmResetMessageBoxes();
    Run(Popup_ColorSettingDlg, [](HWND dialog, int) {
      VlmClickDlgItem(dialog, ctl::kDownloadManagerButton);
      return FALSE;
    });
    EXPECT_EQ(VlmMessageBoxCount(), uses ? 1u : 0u);
  }
  EXPECT_EQ(VlmStartedProcessCount(), 0u);
}

// ---- Color Setting: the model library's controls ---------------------------------------------------

class ColorSettingControls : public ColourDialogs {
 protected:
  static std::vector<std::u16string> Items(HWND dialog, int id) { return popuptest::ComboItems(dialog, id); }
  // Runs Color Setting with one look-and-act step, ended by the button `end`.
  INT_PTR Open(std::function<void(HWND)> act, int end) {
    // The looks and choices of `act` run first and the closing button is clicked after them, so
    // `act` must leave the dialog open. It may capture the test's locals by reference, because
    // Open returns only when the dialog is done.
    return Run(Popup_ColorSettingDlg, [act, end](HWND dialog, int) {
      act(dialog);
      VlmClickDlgItem(dialog, end);
      return FALSE;
    });
  }
  // Chooses by the visible text, and fails the test if the list has no such row, so a renamed row
  // does not go unnoticed.
  static void Pick(HWND dialog, int id, const char16_t* text) {
    EXPECT_TRUE(VlmSelectItemByText(GetDlgItem(dialog, id), text)) << id << " " << vlmtest::U8(text);
  }
};

// The lists are the model's own rows and show what the settings hold; OK
// stores each choice by the driver's number of its key.
TEST_F(ColorSettingControls, ListsComeFromTheModelAndOkStoresTheChoices) {
  d().nCharRGBColor = 128;         // AdobeRGB
  d().ColorImage.nColorChg = 0;    // Vivid
  d().ColorChar.nMkBlack = 1;      // black and grey
  d().nColorGraphics = 1;
  // A copy taken before the dialog opens, for the fields the user does not touch.
  const OEMDEV before = d();
  // The checks below sit in a callback; if the dialog did not open they would not run at all. A
  // handle set from inside shows that they did.
  HWND seen = nullptr;
  EXPECT_EQ(Open(
                [&](HWND dialog) {
                  seen = dialog;
                  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), context()) << "the slot holds the sheet context";
                  EXPECT_EQ(Items(dialog, ctl::kColourTextProfile),
                            (std::vector<std::u16string>{u"sRGB", u"AdobeRGB (1998)", u"Device RGB"}));
                  EXPECT_EQ(Items(dialog, ctl::kColourImageIntent),
                            (std::vector<std::u16string>{u"Vivid", u"Photographic"}));
                  // The first three texts follow from the numbers set above. The two halftones
                  // were not set by the test and show what the sheet's settings held from the
                  // start.
                  const std::pair<int, const char16_t*> shown[] = {
                      {ctl::kColourTextProfile, u"AdobeRGB (1998)"}, {ctl::kColourImageIntent, u"Vivid"},
                      {ctl::kColourTextGrey, u"Black and grey"},     {ctl::kColourImageHalftone, u"Fine"},
                      {ctl::kColourTextHalftone, u"Ultra fine"}};
                  for (const auto& [id, text] : shown) EXPECT_EQ(popuptest::SelectedText(dialog, id), text) << id;
                  EXPECT_TRUE(Checked(dialog, ctl::kColourGraphicsAsImage));
                  EXPECT_FALSE(Checked(dialog, ctl::kColourGraphicsAsText));
                  // The plain form has no simulation.
                  EXPECT_EQ(GetDlgItem(dialog, ctl::kColourSimulationProfile), nullptr);
                  popuptest::Picture("colour-setting")(dialog, 1);
                  Pick(dialog, ctl::kColourTextProfile, u"Device RGB");
                  Pick(dialog, ctl::kColourImageIntent, u"Photographic");
                  Pick(dialog, ctl::kColourTextGrey, u"Black only");
                  VlmClickDlgItem(dialog, ctl::kColourGraphicsAsText);
                },
                IDOK),
            IDOK);
  EXPECT_NE(seen, nullptr);
  // The stored number is not the position in the list: Device RGB is the third row and is stored
  // as 0, while AdobeRGB, the second, is 128.
  EXPECT_EQ(d().nCharRGBColor, 0);
  EXPECT_EQ(d().ColorImage.nColorChg, 1);
  EXPECT_EQ(d().ColorChar.nMkBlack, 2);
  // The two graphics radios share one field: 1 is "as image", 0 is "as text".
  EXPECT_EQ(d().nColorGraphics, 0);
  // What the user left alone stays.
  EXPECT_EQ(d().nImageRGBColor, before.nImageRGBColor);
  EXPECT_EQ(d().ColorImage.nScreen, before.ColorImage.nScreen);
}

// Cancel keeps the settings as they were, whatever was chosen; Default shows
// the model's defaults, which OK then stores.
TEST_F(ColorSettingControls, CancelKeepsAndDefaultShowsTheModelDefaults) {
  // Starting values that differ from the model's defaults, which are 1 for all three fields;
  // otherwise pressing Default would change nothing that could be seen.
  d().nCharRGBColor = 0;
  d().ColorImage.nColorChg = 0;
  d().nColorGraphics = 0;
  const OEMDEV before = d();
  EXPECT_EQ(Open(
                [&](HWND dialog) {
                  Pick(dialog, ctl::kColourTextProfile, u"sRGB");
                  VlmClickDlgItem(dialog, ctl::kColourGraphicsAsImage);
                },
                IDCANCEL),
            IDCANCEL);
  // Compares the whole structure byte by byte, so a change to a field this test does not name
  // would show as well.
  EXPECT_EQ(std::memcmp(&d(), &before, sizeof before), 0);

  // The cancelled run left the three zeros in place, so the ones stored after this run can only
  // come from the Default button.
  EXPECT_EQ(Open(
                [&](HWND dialog) {
                  VlmClickDlgItem(dialog, ctl::kDefaultButton);
                  EXPECT_EQ(popuptest::SelectedText(dialog, ctl::kColourTextProfile), u"sRGB");
                  EXPECT_EQ(popuptest::SelectedText(dialog, ctl::kColourImageIntent), u"Photographic");
                  EXPECT_TRUE(Checked(dialog, ctl::kColourGraphicsAsImage));
                },
                IDOK),
            IDOK);
  EXPECT_EQ(d().nCharRGBColor, 1);
  EXPECT_EQ(d().ColorImage.nColorChg, 1);
  EXPECT_EQ(d().nColorGraphics, 1);
}

// The larger form (the sample's own type) adds the simulation and destination
// profiles and Match Paper Color.
TEST_F(ColorSettingControls, LargerFormStoresTheSimulation) {
  auto& desc = *const_cast<DeviceDescription*>(GetDeviceDescription());
  const LONG kept = desc.Dlg_ColorSetting;
  // Has to be set before the launcher runs, since the type decides which form is loaded. It is put
  // back right after the dialog and before the results are checked.
  desc.Dlg_ColorSetting = 2;
  d().nSimProfileMode = 0;
  d().bMatchPaperColor = 0;
  EXPECT_EQ(Open(
                [&](HWND dialog) {
                  EXPECT_EQ(Items(dialog, ctl::kColourSimulationProfile),
                            (std::vector<std::u16string>{u"None", u"SWOP", u"Japan Color"}));
                  EXPECT_EQ(popuptest::SelectedText(dialog, ctl::kColourSimulationProfile), u"None");
                  EXPECT_EQ(Items(dialog, ctl::kColourSimulationGrey),
                            (std::vector<std::u16string>{u"Composite", u"Black only"}));
                  EXPECT_EQ(Items(dialog, ctl::kColourDestinationProfile), (std::vector<std::u16string>{u"Automatic"}));
                  popuptest::Picture("colour-setting-larger")(dialog, 1);
                  Pick(dialog, ctl::kColourSimulationProfile, u"Japan Color");
                  Pick(dialog, ctl::kColourSimulationGrey, u"Black only");
                  VlmClickDlgItem(dialog, ctl::kColourMatchPaper);
                },
                IDOK),
            IDOK);
  desc.Dlg_ColorSetting = kept;
  // Again numbers of the keys and not positions: Japan Color is the third row and is stored as 6.
  EXPECT_EQ(d().nSimProfileMode, 6);
  EXPECT_EQ(d().nSimCMYKGray, 1);
  EXPECT_EQ(d().bMatchPaperColor, 1);
}

// A plug-in host's sheet loads the other template; the library serves it by
// the own sheet's id and works on the host's settings.
TEST_F(ColorSettingControls, PluginSheetStoresIntoTheHostSettings) {
  // The host has a page and settings of its own, apart from the fixture's sheet. It borrows the
  // fixture's printer, which stays open until after this local object is gone.
  sheettest::DocPluginFixture host(0);
  host.host.uips.hPrinter = printer_;
  std::memcpy(&host.host.hostOemdev, Sheet_GetDefaultOEMDEV(&host.page), sizeof(OEMDEV));
  host.doc->devOption = *GetDevOptionTemplate();
  // Set after the defaults were copied in, and different from the default sRGB. The text seen in
  // the dialog then proves that it reads the host's settings and not the defaults.
  host.host.hostOemdev.nCharRGBColor = 128;
  script_.step = [&](HWND dialog, int) {
    EXPECT_EQ(popuptest::SelectedText(dialog, ctl::kColourTextProfile), u"AdobeRGB (1998)");
    Pick(dialog, ctl::kColourTextProfile, u"Device RGB");
    VlmClickDlgItem(dialog, IDOK);
    return FALSE;
  };
  // Run would pass the fixture's own sheet context, so the script is set and cleared by hand
  // around a call with the host's page.
  VlmSetModalScript(&Script::Run, &script_);
  EXPECT_EQ(Popup_ColorSettingDlg(nullptr, reinterpret_cast<LPARAM>(&host.page)), IDOK);
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(host.host.hostOemdev.nCharRGBColor, 0);
}

// ---- ICM Setting ------------------------------------------------------------------------------------

TEST_F(ColourDialogs, IcmShowsTheStoredChoicesAndKeepsAMethodNoRadioShows) {
  d().ColorICM.nMethod = 1;  // none: shown as the host's method
  d().ColorICM.nIntent = 3;
  const OEMDEV before = d();
  bool seen = false;
  EXPECT_EQ(Run(Popup_ICMSettingDlg,
                [&](HWND dialog, int) {
                  seen = true;
                  EXPECT_TRUE(Checked(dialog, ctl::kIcmByHost));
                  EXPECT_TRUE(Checked(dialog, ctl::kIcmIntentProof));
                  // Only the host may manage colours on this system.
                  EXPECT_FALSE(Enabled(dialog, ctl::kIcmByPrinter));
                  EXPECT_FALSE(Enabled(dialog, ctl::kIcmByPrinterCalibration));
                  VlmClickDlgItem(dialog, ctl::kIcmIntentPictures);
                  // A radio writes into the live settings as soon as it is clicked, long before
                  // OK. Cancel therefore has to restore the old values; leaving things alone would
                  // not be enough.
                  EXPECT_EQ(d().ColorICM.nIntent, 2);
                  VlmClickDlgItem(dialog, IDCANCEL);
                  return FALSE;
                }),
            IDCANCEL);
  EXPECT_TRUE(seen);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);

  EXPECT_EQ(Run(Popup_ICMSettingDlg,
                [&](HWND dialog, int) {
                  VlmClickDlgItem(dialog, ctl::kIcmIntentMatch);
                  VlmClickDlgItem(dialog, IDOK);
                  return FALSE;
                }),
            IDOK);
  // The host radio was shown as checked, yet the stored 1 did not turn into that radio's 2. A
  // method is written by a click, not by reading the radios back at OK.
  EXPECT_EQ(d().ColorICM.nMethod, 1) << "not clicked, so not changed";
  EXPECT_EQ(d().ColorICM.nIntent, 4);
}

TEST_F(ColourDialogs, IcmOnAnOlderSystemOffersThePrinterMethodsAndDefaults) {
  // Set before the dialog opens, as the test then finds the printer's methods enabled. The
  // fixture's destructor resets the version for the tests that follow.
  VlmSetSystemVersion(5, 1, VER_PLATFORM_WIN32_NT);
  d().ColorICM.nMethod = 2;
  Run(Popup_ICMSettingDlg, [&](HWND dialog, int) {
    EXPECT_TRUE(Enabled(dialog, ctl::kIcmByPrinterCalibration));
    VlmClickDlgItem(dialog, ctl::kIcmByPrinterCalibration);
    EXPECT_EQ(d().ColorICM.nMethod, 4);
    EXPECT_TRUE(Checked(dialog, ctl::kIcmByPrinterCalibration));
    VlmClickDlgItem(dialog, ctl::kDefaultButton);
    // Default, too, works on the settings at once, and the radio is then checked from the new
    // value.
    EXPECT_EQ(d().ColorICM.nMethod, Sheet_GetDefaultOEMDEV(sheet_->context())->ColorICM.nMethod);
    EXPECT_TRUE(Checked(dialog, IcmMethodRadio(d().ColorICM.nMethod)));
    VlmClickDlgItem(dialog, IDOK);
    return FALSE;
  });
}

// ---- Color Adjustment -------------------------------------------------------------------------------

TEST_F(ColourDialogs, AdjustmentStoresTypedValuesAndWarnsAtOk) {
  // Brightness and contrast start at different values, so a mix-up of the two fields would show.
  d().nMonoBrightness = 0;
  d().nMonoContrast = 5;
  const OEMDEV before = d();
  // Counts the calls of the step. The first call types, is refused at OK and returns TRUE to be
  // called again; the second one cancels.
  int step = 0;
  EXPECT_EQ(Run(Popup_ColorAdjustDlg,
                [&](HWND dialog, int) {
                  switch (step++) {
                    case 0: {
                      // The system's own sheet: brightness on top, contrast below, no density.
                      EXPECT_TRUE(Shown(dialog, ctl::kAdjBrightnessEdit));
                      EXPECT_TRUE(Shown(dialog, ctl::kAdjContrastEdit));
                      EXPECT_FALSE(Shown(dialog, ctl::kAdjDensityEdit));
                      // Brightness and density share the top place in this form; that is possible
                      // because density is hidden.
                      EXPECT_EQ(Place(dialog, ctl::kAdjBrightnessEdit).top, Place(dialog, ctl::kAdjDensityEdit).top);
                      EXPECT_LT(Place(dialog, ctl::kAdjBrightnessEdit).top, Place(dialog, ctl::kAdjContrastEdit).top);
                      EXPECT_LT(Place(dialog, ctl::kAdjContrastZero).top, Place(dialog, ctl::kAdjSeparator).top);
                      WCHAR text[16] = {};
                      GetDlgItemTextW(dialog, ctl::kAdjBrightnessMax, text, 16);
                      EXPECT_EQ(std::u16string(text), u"+50");
                      Type(dialog, ctl::kAdjBrightnessEdit, u"13");
                      EXPECT_EQ(d().nMonoBrightness, 10);
                      // The trackbar counts in steps and not in units: the cut value 10 at step 5
                      // is position 2.
                      EXPECT_EQ(SendDlgItemMessageW(dialog, ctl::kAdjBrightnessBar, TBM_GETPOS, 0, 0), 2);
                      Type(dialog, ctl::kAdjBrightnessEdit, u"-13");
                      EXPECT_EQ(d().nMonoBrightness, -10);
                      Type(dialog, ctl::kAdjContrastEdit, u"55");
                      // A value past the limit of 50 leaves the last good one in the settings
                      // while the edit keeps showing 55. The complaint waits for OK, so the user
                      // is not interrupted while typing.
                      EXPECT_EQ(d().nMonoContrast, 5) << "past the limit: nothing stored";
                      VlmClickDlgItem(dialog, IDOK);
                      EXPECT_EQ(VlmMessageBoxCount(), 1u);
                      VLM_MESSAGEBOX_RECORD box{};
                      VlmGetMessageBox(0, &box);
                      // The warning names the permitted range; its lower limit is looked for here.
                      EXPECT_NE(std::u16string(box.text).find(u"-50"), std::u16string::npos) << vlmtest::U8(box.text);
                      EXPECT_TRUE(IsWindow(dialog)) << "the dialog stays open";
                      // A trackbar move writes through the up-down and the edit.
                      SendDlgItemMessageW(dialog, ctl::kAdjContrastBar, TBM_SETPOS, TRUE, -3);
                      // Setting the position by message does not notify the parent, so the scroll
                      // message a real trackbar would send is sent by hand. Position -3 at step 5
                      // is stored as -15, which also takes the place of the refused 55.
                      SendMessageW(dialog, WM_HSCROLL, TB_ENDTRACK,
                                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, ctl::kAdjContrastBar)));
                      EXPECT_EQ(d().nMonoContrast, -15);
                      return TRUE;
                    }
                    default:
                      VlmClickDlgItem(dialog, IDCANCEL);
                      return FALSE;
                  }
                }),
            IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0) << "Cancel puts every field back";

  Run(Popup_ColorAdjustDlg, [&](HWND dialog, int) {
    // A multiple of the step, so it is stored as typed, and OK has nothing to refuse.
    Type(dialog, ctl::kAdjBrightnessEdit, u"25");
    VlmClickDlgItem(dialog, IDOK);
    return FALSE;
  });
  EXPECT_EQ(d().nMonoBrightness, 25);
}

TEST_F(ColourDialogs, SecondAdjustmentFormChecksDensityAtOk) {
  d().nMonoDensity = 0;
  VlmResetMessageBoxes();
  int step = 0;
  EXPECT_EQ(Run(Popup_ColorAdjust2Dlg,
                [&](HWND dialog, int) {
                  // The counter is 0 on the first call, which goes on to the checks below; the
                  // call after the refused OK ends up here and cancels.
                  if (step++) {
                    VlmClickDlgItem(dialog, IDCANCEL);
                    return FALSE;
                  }
                  for (int id : {ctl::kAdjBrightnessEdit, ctl::kAdjContrastEdit, ctl::kAdjDensityEdit})
                    EXPECT_TRUE(Shown(dialog, id)) << id;
                  Type(dialog, ctl::kAdjDensityEdit, u"2");
                  EXPECT_EQ(d().nMonoDensity, 2);
                  // The 2 typed just before was accepted and stored at once; 9 is past the limit,
                  // so OK answers with a message and the dialog stays open for the second call.
                  Type(dialog, ctl::kAdjDensityEdit, u"9");
                  VlmClickDlgItem(dialog, IDOK);
                  EXPECT_EQ(VlmMessageBoxCount(), 1u);
                  return TRUE;
                }),
            IDCANCEL);
  // Back to the value from before the dialog, although 2 had been stored in between.
  EXPECT_EQ(d().nMonoDensity, 0);
}

// On a plug-in host's sheet the groups close up: Color Adjustment shows
// brightness alone (type 1) or brightness and contrast (type 2), the second
// form brightness and density; the buttons follow the lowest group up and
// the dialog shortens with them. The system's own sheet keeps the template.
TEST_F(ColourDialogs, AdjustmentGroupsCloseUpOnAPluginSheet) {
  auto& desc = *const_cast<DeviceDescription*>(GetDeviceDescription());
  const LONG kept = desc.Dlg_ColorAdjustType;
  struct Case {
    // Each case names the launcher, the form type, whose sheet it runs on, and the edits expected
    // to be shown or hidden. The last case is the only one on the system's own sheet and gives the
    // measure for the others.
    INT_PTR (*launcher)(HWND, LPARAM);
    LONG type;
    bool plugin;
    std::vector<int> shown, hidden;  // edits, top to bottom
  } cases[] = {
      {Popup_ColorAdjustDlg, 1, true, {ctl::kAdjBrightnessEdit}, {ctl::kAdjContrastEdit, ctl::kAdjDensityEdit}},
      {Popup_ColorAdjustDlg, 2, true, {ctl::kAdjBrightnessEdit, ctl::kAdjContrastEdit}, {ctl::kAdjDensityEdit}},
      {Popup_ColorAdjust2Dlg, 3, true, {ctl::kAdjBrightnessEdit, ctl::kAdjDensityEdit}, {ctl::kAdjContrastEdit}},
      {Popup_ColorAdjust2Dlg, 3, false, {ctl::kAdjBrightnessEdit, ctl::kAdjContrastEdit, ctl::kAdjDensityEdit}, {}},
  };
  // Each set gathers one measurement over all cases. A set drops equal values, so a size of 1 at
  // the end says that every form gave the same number.
  std::set<LONG> tops, pluginSeparators, ownSeparators, bottoms;
  for (const Case& c : cases) {
    desc.Dlg_ColorAdjustType = c.type;
    sheettest::DocPluginFixture host(0);
    host.host.uips.hPrinter = printer_;
    std::memcpy(&host.host.hostOemdev, Sheet_GetDefaultOEMDEV(&host.page), sizeof(OEMDEV));
    host.doc->devOption = *GetDevOptionTemplate();
    // A plug-in case hands over the host's page, the other one the fixture's sheet. The host is
    // built either way but is used only in the first.
    const LPARAM context = c.plugin ? reinterpret_cast<LPARAM>(&host.page) : this->context();
    script_.step = [&](HWND dialog, int) {
      const std::string label = std::to_string(c.type) + (c.plugin ? " plug-in" : " own");
      // Lower than any row in the dialog, so the first edit passes and each further one has to lie
      // strictly below the one before it.
      LONG above = -1;
      for (int id : c.shown) {
        EXPECT_TRUE(Shown(dialog, id)) << label << " " << id;
        EXPECT_GT(Place(dialog, id).top, above) << label << " " << id;
        above = Place(dialog, id).top;
      }
      for (int id : c.hidden) EXPECT_FALSE(Shown(dialog, id)) << label << " " << id;
      // The first group at the top row, the separator moved up with the
      // lowest group, the dialog's bottom at its distance under OK.
      tops.insert(Place(dialog, c.shown[0]).top);
      (c.plugin ? pluginSeparators : ownSeparators).insert(Place(dialog, ctl::kAdjSeparator).top);
      RECT client{};
      GetClientRect(dialog, &client);
      // Both figures are in client coordinates, so their difference is the space from the top of
      // OK to the lower edge. It stays the same only if the dialog shrinks by as much as the
      // button moved up.
      bottoms.insert(client.bottom - Place(dialog, IDOK).top);
      VlmClickDlgItem(dialog, IDCANCEL);
      return FALSE;
    };
    VlmSetModalScript(&Script::Run, &script_);
    c.launcher(nullptr, context);
    VlmSetModalScript(nullptr, nullptr);
  }
  desc.Dlg_ColorAdjustType = kept;
  EXPECT_EQ(tops.size(), 1u);
  ASSERT_EQ(ownSeparators.size(), 1u);
  // The sets are ordered: the last element is the lowest separator of all plug-in forms, and even
  // that one has to lie above the separator of the own sheet.
  EXPECT_LT(*pluginSeparators.rbegin(), *ownSeparators.begin()) << "every plug-in form is shorter";
  EXPECT_EQ(bottoms.size(), 1u);
}

TEST_F(ColourDialogs, ReadOnlySheetDisablesTheValues) {
  // Replaces the fixture's sheet with one opened in document mode with 0 as its last argument, for
  // which the popups disable their values. Run and d() go through sheet_ on each call and so pick
  // up the new sheet.
  sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{}, kSheetModeDocument, 0);
  Run(Popup_ICMSettingDlg, [](HWND dialog, int) {
    // Default is among them, as it would change the settings just as the radios do.
    for (int id : {ctl::kIcmByHost, ctl::kIcmIntentProof, ctl::kDefaultButton}) EXPECT_FALSE(Enabled(dialog, id)) << id;
    return FALSE;
  });
  Run(Popup_ColorAdjustDlg, [](HWND dialog, int) {
    for (int id : {ctl::kAdjBrightnessEdit, ctl::kAdjBrightnessBar, ctl::kAdjContrastSpin})
      EXPECT_FALSE(Enabled(dialog, id)) << id;
    return FALSE;
  });
}

// ---- profile management -----------------------------------------------------------------------------

class ProfileManager : public ColourDialogs {
 protected:
  ProfileManager() : ColourDialogs(kLibraryConfig) {
    // The printer's port names the device's address.
    VlmPortSetup port{u"IP_192.0.2.10", u"Standard TCP/IP Port", u"192.0.2.10", nullptr};
    EXPECT_TRUE(VlmAddPort(&port));
  }
  // The profile dialog is made of two windows: the host carries the tabs, OK and Cancel, while
  // this child page carries the lists, edits and row buttons. Its handle is kept in the sheet's
  // work area.
  HWND PageOf() {
    return reinterpret_cast<HWND>(uintptr_t(Sheet_GetWorkArea(sheet_->context())->hProfileMgrChild));
  }
  static int Count(HWND list) { return int(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }
  static std::vector<std::u16string> Column(HWND list, int column) {
    std::vector<std::u16string> out;
    for (int i = 0; i < Count(list); ++i) out.push_back(ListViewCellText(list, i, column, 64));
    return out;
  }
  // Opens Color Setting, then Manage Profiles, and runs `inner` on the profile dialog.
  INT_PTR Manage(std::function<BOOL(HWND host, HWND page)> inner, int* reloads) {
    // The window procedure below has to be a plain function and cannot capture, so it reaches the
    // counter and the previous procedure through these statics. One Manage may therefore run at a
    // time.
    static int* counter;
    static WNDPROC previous;
    counter = reloads;
    // The same step serves both dialogs. At depth 1 it acts on Color Setting; the click on Manage
    // Profiles opens the second dialog inside that click, and the step is called again for it,
    // deeper, before the click returns.
    return Run(Popup_ColorSettingDlg, [&](HWND dialog, int depth) -> BOOL {
      if (depth == 1) {
        // Hooked in before the button is clicked, so that a message sent while the profile dialog
        // closes is already counted.
        previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
              // Only counted, not swallowed: each message still goes on to the dialog's own
              // procedure.
              if (m == kProfileListsChanged) ++*counter;
              return CallWindowProcW(previous, w, m, wp, lp);
            })));
        VlmClickDlgItem(dialog, ctl::kManageProfilesButton);
        // Reached once the profile dialog has closed. Color Setting is confirmed even when `inner`
        // cancelled, so the value Manage returns says nothing about how the profile dialog ended.
        VlmClickDlgItem(dialog, IDOK);
        return FALSE;
      }
      return inner(dialog, PageOf());
    });
  }
};

TEST_F(ProfileManager, DeviceProfilesMoveIntoTheDriverListsAndOkWritesTheCaches) {
  // The user's list already holds one of the device's profiles.
  BYTE* block = nullptr;
  DWORD count = 0;
  // Read for the sake of the block: it has room for rows even when the list is empty, so it is
  // filled in place below and written back with a count of 1.
  ReadResidentRGBProfiles(printer_, &block, &count);
  auto* rows = reinterpret_cast<ProfileEntry*>(block);
  // The length given to lstrcpynW includes the terminator: 41 leaves 40 characters of text.
  lstrcpynW(rows[0].szDownloadName, u"srgb.icc", 41);
  lstrcpynW(rows[0].szProfileName, u"Mine", 41);
  rows[0].dwSrcType = 1;
  rows[0].dwProfileKind = kProfileKindRgb;
  WriteResidentRGBProfiles(printer_, block, 1);
  LocalFree(block);
  // The sheet was opened before the row was written, so its lists have to be loaded again to
  // contain it.
  LoadSheetLists(sheet_->context());
  int reloads = 0;
  EXPECT_EQ(Manage(
                [&](HWND host, HWND page) {
                  HWND available = GetDlgItem(page, ctl::kProfAvailableList);
                  HWND driver = GetDlgItem(page, ctl::kProfDriverList);
                  // Known locations only, and not what the user's list has (names without regard to case).
                  EXPECT_EQ(Column(available, 0), (std::vector<std::u16string>{u"PHOTO.ICC"}));
                  EXPECT_EQ(Column(available, 2), (std::vector<std::u16string>{u"Flash ROM"}));
                  EXPECT_EQ(Column(driver, 0), (std::vector<std::u16string>{u"srgb.icc"}));
                  // The rows are the page's own drawing: the device mark on what the device stores.
                  vlmtest::ExpectListRows(page, {{ctl::kProfAvailableList, 0, COLOR_WINDOW, true}});
                  EXPECT_TRUE(Enabled(page, ctl::kProfAddAll));
                  VlmClickDlgItem(page, ctl::kProfAddAll);
                  EXPECT_EQ(Column(driver, 0), (std::vector<std::u16string>{u"srgb.icc", u"PHOTO.ICC"}));
                  // The row just added is the selected one, and it keeps the device mark in the
                  // driver's list.
                  vlmtest::ExpectListRows(page, {{ctl::kProfDriverList, 1, COLOR_HIGHLIGHT, true}});
                  EXPECT_TRUE(Column(available, 0).empty());
                  // A CMYK profile is offered on the Simulation tab.
                  VlmSelectTab(GetDlgItem(host, ctl::kProfileTabs), 1);
                  EXPECT_EQ(Column(available, 0), (std::vector<std::u16string>{u"PRESS.ICC"}));
                  EXPECT_TRUE(Column(driver, 0).empty());
                  // A hand-made row needs a free 8.3 name before anything else goes on.
                  VlmClickDlgItem(page, ctl::kProfNew);
                  // While the new row has no usable name, the user can neither confirm nor change
                  // to another tab and leave it behind half made.
                  EXPECT_FALSE(Enabled(host, IDOK));
                  EXPECT_FALSE(Enabled(host, ctl::kProfileTabs));
                  // Both lists change their colours for as long as the row is unfinished. The new
                  // row carries no device mark, as it did not come from the device.
                  vlmtest::ExpectListRows(page, {{ctl::kProfAvailableList, 0, COLOR_BTNFACE, true},
                                                 {ctl::kProfDriverList, 0, COLOR_INACTIVECAPTION, false}});
                  // Nine characters before the dot, one more than the 8.3 form permits.
                  Type(page, ctl::kProfFileNameEdit, u"LONGNAME9.ICC");
                  EXPECT_FALSE(Enabled(host, IDOK));
                  Type(page, ctl::kProfFileNameEdit, u"PRESS.ICC");
                  EXPECT_FALSE(Enabled(host, IDOK)) << "the device's file on the same location";
                  Type(page, ctl::kProfFileNameEdit, u"OWN.ICC");
                  Type(page, ctl::kProfNameEdit, u"Own");
                  EXPECT_TRUE(Enabled(host, IDOK));
                  vlmtest::ExpectListRows(page, {{ctl::kProfDriverList, 0, COLOR_HIGHLIGHT, false}});
                  VlmClickDlgItem(host, IDOK);
                  return FALSE;
                },
                &reloads),
            IDOK);
  // One message for the whole dialog, although both the RGB and the Simulation list were changed.
  EXPECT_EQ(reloads, 1);
  block = nullptr;
  count = 0;
  ReadResidentRGBProfiles(printer_, &block, &count);
  // The user's srgb.icc and the added PHOTO.ICC. The latter brings its profile name and its
  // location, id 2 for the flash ROM, from the device's listing.
  ASSERT_EQ(count, 2u);
  rows = reinterpret_cast<ProfileEntry*>(block);
  EXPECT_EQ(std::u16string(rows[1].szDownloadName), u"PHOTO.ICC");
  EXPECT_EQ(std::u16string(rows[1].szProfileName), u"Photo_RGB");
  EXPECT_EQ(rows[1].dwSrcType, 2u);
  EXPECT_EQ(rows[1].dwProfileKind, kProfileKindRgb);
  LocalFree(block);
  block = nullptr;
  count = 0;
  ReadResidentSimulationProfiles(printer_, &block, &count);
  // Only the row made by hand; PRESS.ICC was offered on this tab but not added.
  ASSERT_EQ(count, 1u);
  rows = reinterpret_cast<ProfileEntry*>(block);
  EXPECT_EQ(std::u16string(rows[0].szDownloadName), u"OWN.ICC");
  // The location was not touched in the dialog, so a new row starts at the model's first one.
  EXPECT_EQ(rows[0].dwSrcType, 1u);
  LocalFree(block);
}

// The user's RGB source list as stored rows (file name, profile name, location id).
void StoreRgbList(HANDLE printer, const std::vector<std::tuple<std::u16string, std::u16string, DWORD>>& list) {
  // Writes a full table of zeroed rows with a count that covers the used ones. The list must not
  // be longer than kProfileListRows, as the loop fills the table by the list's length.
  std::vector<ProfileEntry> rows(kProfileListRows);
  for (size_t i = 0; i < list.size(); ++i) {
    lstrcpynW(rows[i].szDownloadName, std::get<0>(list[i]).c_str(), 41);
    lstrcpynW(rows[i].szProfileName, std::get<1>(list[i]).c_str(), 41);
    rows[i].dwSrcType = std::get<2>(list[i]);
  }
  WriteResidentRGBProfiles(printer, reinterpret_cast<const BYTE*>(rows.data()), DWORD(list.size()));
}

// What the device stores is told apart from rows made by hand: a device
// profile shows as available unless the same file on the same location is
// listed already; removing the device's row offers it again, removing a row
// made by hand drops it; the ten-row limit closes New, Add Sel and Add All.
TEST_F(ProfileManager, ResidentRowsAndTheTenRowLimit) {
  std::vector<std::tuple<std::u16string, std::u16string, DWORD>> list = {
      {u"photo.icc", u"On the disk", 1},  // the device keeps PHOTO.ICC in its flash ROM, not here
  };
  // Seven rows made by hand, which with the one above makes eight: two short of the limit.
  for (int i = 1; i < 8; ++i) list.push_back({u"HAND" + vlmtest::U16(std::to_string(i)) + u".ICC", u"Mine", 1});
  StoreRgbList(printer_, list);
  LoadSheetLists(sheet_->context());
  int reloads = 0;
  VlmResetMessageBoxes();
  Manage(
      [&](HWND host, HWND page) {
        HWND available = GetDlgItem(page, ctl::kProfAvailableList);
        HWND driver = GetDlgItem(page, ctl::kProfDriverList);
        // PHOTO.ICC is offered although the list has a photo.icc: that one is on location 1, the
        // device's on 2, and only name and location together make a match.
        EXPECT_EQ(Column(available, 0), (std::vector<std::u16string>{u"SRGB.ICC", u"PHOTO.ICC"}));
        // 8 rows and 2 available: both fit.
        EXPECT_TRUE(Enabled(page, ctl::kProfAddAll));
        VlmClickDlgItem(page, ctl::kProfNew);
        Type(page, ctl::kProfFileNameEdit, u"NINTH.ICC");
        EXPECT_EQ(Count(driver), 9);
        // 9 rows and 2 available: not all fit, one does.
        VlmClickListViewItem(available, 1);
        // 9 and 2 would be 11, so Add All closes altogether and does not add just as many as fit.
        EXPECT_FALSE(Enabled(page, ctl::kProfAddAll));
        EXPECT_TRUE(Enabled(page, ctl::kProfAddSel));
        EXPECT_TRUE(Enabled(page, ctl::kProfNew));
        VlmClickDlgItem(page, ctl::kProfAddSel);
        EXPECT_EQ(Column(driver, 0).back(), u"PHOTO.ICC");
        EXPECT_EQ(Column(available, 0), (std::vector<std::u16string>{u"SRGB.ICC"}));
        // 10 rows: nothing more goes in.
        VlmClickListViewItem(available, 0);
        for (int id : {ctl::kProfNew, ctl::kProfAddSel, ctl::kProfAddAll}) EXPECT_FALSE(Enabled(page, id)) << id;
        // The device's row: its file name and location stay as the device has them.
        VlmClickListViewItem(driver, 9);
        // For this row only the profile name is open to change. Its file name and location are
        // what ties it to the device's copy.
        EXPECT_FALSE(Enabled(page, ctl::kProfFileNameEdit));
        EXPECT_TRUE(Enabled(page, ctl::kProfNameEdit));
        // The box opens and is answered inside the click, so the answer has to be queued before
        // it.
        VlmQueueMessageBoxAnswer(IDNO);
        VlmClickDlgItem(page, ctl::kProfRemove);
        EXPECT_EQ(Count(driver), 10) << "No keeps the row";
        VlmQueueMessageBoxAnswer(IDYES);
        VlmClickDlgItem(page, ctl::kProfRemove);
        // The removed device row comes back into the list it was taken from, and the driver list
        // is down to nine.
        EXPECT_EQ(Column(available, 0), (std::vector<std::u16string>{u"SRGB.ICC", u"PHOTO.ICC"}));
        // A row made by hand is gone once removed.
        VlmClickListViewItem(driver, 8);
        // Row 8 is NINTH.ICC, made with New above, and so its file name can be edited.
        EXPECT_TRUE(Enabled(page, ctl::kProfFileNameEdit));
        VlmQueueMessageBoxAnswer(IDYES);
        VlmClickDlgItem(page, ctl::kProfRemove);
        EXPECT_EQ(Count(driver), 8);
        // Unlike the device's row, this one is not offered again: the available list is the same
        // as before the removal.
        EXPECT_EQ(Column(available, 0), (std::vector<std::u16string>{u"SRGB.ICC", u"PHOTO.ICC"}));
        VlmClickDlgItem(host, IDOK);
        return FALSE;
      },
      &reloads);
  // One box for each click on Remove, the refused one included.
  ASSERT_EQ(VlmMessageBoxCount(), 3u);
  VLM_MESSAGEBOX_RECORD box{};
  VlmGetMessageBox(0, &box);
  EXPECT_NE(std::u16string(box.text).find(u"PHOTO.ICC"), std::u16string::npos) << vlmtest::U8(box.text);
  // The list has ended up with the eight rows it began with, yet OK still announces it.
  EXPECT_EQ(reloads, 1);
  BYTE* block = nullptr;
  DWORD count = 0;
  ReadResidentRGBProfiles(printer_, &block, &count);
  // Ten rows less the two removed.
  EXPECT_EQ(count, 8u);
  LocalFree(block);
}

TEST_F(ProfileManager, CancelWritesNothingAndSendsNoReload) {
  LoadSheetLists(sheet_->context());
  int reloads = 0;
  Manage(
      [&](HWND host, HWND page) {
        // This puts profiles into the dialog's RGB list, so there is something for Cancel to throw
        // away.
        VlmClickDlgItem(page, ctl::kProfAddAll);
        VlmClickDlgItem(host, IDCANCEL);
        return FALSE;
      },
      &reloads);
  EXPECT_EQ(reloads, 0);
  BYTE* block = nullptr;
  DWORD count = 0;
  ReadResidentRGBProfiles(printer_, &block, &count);
  // Color Setting itself was closed with OK after the cancelled dialog, so its OK does not write
  // the profile lists either.
  EXPECT_EQ(count, 0u);
  LocalFree(block);
}

}  // namespace

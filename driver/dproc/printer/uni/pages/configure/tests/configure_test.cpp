// The Configure page: the feeder cascade and the device answers' mapping as
// tables over a sibling model with three paper-feeder rows, and the page on
// printer sheets (refusal, apply and activation, two sheets).
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../../sheetui/pagekit/tests/page_rig.h"
#include "model/device_options.h"
#include "pages/configure/configure_mapping.h"
#include "pages/configure/configure_page.h"
#include "sheetui/medialist/media_list_view.h"
#include "sheetui/pagekit/page_state.h"
#include "state/state.h"
#include "stores/auth/drv_user_pass.h"
#include "stores/auth/password_setup.h"
#include "stores/papers/media_list.h"
#include "stores/sheet/tests/fixture.h"

namespace {

using namespace pagetest;

// Three feeder rows, each "Dis..." first, and a row with one value only.
std::string FeederModel() {
  return SiblingModel({{"  row key=DevAccountTrack text=\"Account track\"\nend",
                        "  row key=DevAccountTrack text=\"Account track\"\n"
                        "  row key=OpInTray1 text=\"Feeder 1\"\n  row key=OpInTray2 text=\"Feeder 2\"\n"
                        "  row key=OpInTray3 text=\"Feeder 3\"\n  row key=OpSingle text=\"Single\"\nend\n"
                        "entry OpInTray1 elements default=DisOpInTray1\n  DisOpInTray1 \"No\"\n  EnaOpInTray1 \"Yes\"\nend\n"
                        "entry OpInTray2 elements default=DisOpInTray2\n  DisOpInTray2 \"No\"\n  EnaOpInTray2 \"Yes\"\nend\n"
                        "entry OpInTray3 elements default=DisOpInTray3\n  DisOpInTray3 \"No\"\n  EnaOpInTray3 \"Yes\"\nend\n"
                        "entry OpSingle elements default=OnlyOne\n  OnlyOne \"Only\"\nend"}});
}

int RowOf(const char* keyword) {
  const DeviceOptionTable* t = GetDeviceOptionTable();
  for (int i = 0; t && t[i].keyword[0]; ++i)
    if (std::strcmp(t[i].keyword, keyword) == 0) return i;
  ADD_FAILURE() << keyword;
  return 0;
}

TEST(ConfigureMapping, FeederNumbersAndTabStop) {
  const struct {
    const char* keyword;
    int number;
  } rows[] = {{"OpInTray3", 3}, {"opintray12", 12}, {"OpInTray", 0}, {"OpInTrayX2", 0}, {"OpFinisher", -1}, {"", -1}};
  for (const auto& r : rows) EXPECT_EQ(InTrayRowNumber(r.keyword), r.number) << r.keyword;
  EXPECT_EQ(InTrayRowNumber(nullptr), -1);
  EXPECT_EQ(ConfigureTabStop(100, 8), 60);
  EXPECT_EQ(ConfigureTabStop(100, 1), 410);  // a base below 2 counts as 1
  EXPECT_EQ(ConfigureTabStop(0, 0), 10);
}

TEST(ConfigureMapping, FeederCascade) {
  UiLibrary ui(FeederModel());
  const DeviceOptionTable* table = GetDeviceOptionTable();
  ASSERT_NE(table, nullptr);
  const int t1 = RowOf("OpInTray1"), t2 = RowOf("OpInTray2"), t3 = RowOf("OpInTray3");
  // feeders before (0 = Dis, 1 = Ena), the row and value chosen, feeders after
  const struct {
    DWORD before[3];
    int row;
    DWORD value;
    DWORD after[3];
  } cases[] = {
      {{0, 0, 0}, 3, 1, {1, 1, 1}},  // installing 3 installs 1 and 2
      {{0, 0, 0}, 2, 1, {1, 1, 0}},  // installing 2 leaves 3
      {{1, 1, 1}, 2, 0, {1, 0, 0}},  // removing 2 removes 3, keeps 1
      {{1, 1, 1}, 1, 0, {0, 0, 0}},
      {{1, 0, 1}, 3, 0, {1, 0, 0}},  // removing the last touches no other
  };
  for (const auto& c : cases) {
    DWORD index[DEVOPTION_MAX_OPTIONS] = {};
    index[t1] = c.before[0];
    index[t2] = c.before[1];
    index[t3] = c.before[2];
    const int row = c.row == 1 ? t1 : c.row == 2 ? t2 : t3;
    index[row] = c.value;
    CascadeInTrays(table, index, row, c.value);
    EXPECT_EQ(index[t1], c.after[0]) << "row " << c.row;
    EXPECT_EQ(index[t2], c.after[1]) << "row " << c.row;
    EXPECT_EQ(index[t3], c.after[2]) << "row " << c.row;
  }
}

TEST(ConfigureMapping, OptionAnswers) {
  UiLibrary ui;
  const DeviceOptionTable* table = GetDeviceOptionTable();
  const int rows = CountDeviceOptions(table);
  // One entry more than the table has rows: the answer past the table is not read as a row.
  std::vector<ModelLibOptionEntry> entries(size_t(rows) + 1);
  auto put = [&](const char* keyword, const char* answer, size_t bytes) {
    std::memcpy(entries[size_t(RowOf(keyword))].answer, answer, bytes);
  };
  put("OpFinisher", "opsaddlefinisher", 17);   // case does not matter
  put("OpPaperFeeder", "OpPaperFeeder9Tray", 19);  // not in the list: kept
  put("OpHDD", "", 1);                          // not reported: kept
  std::memset(entries[size_t(RowOf("OpA3Unit"))].answer, 'D', 32);  // no terminator: kept
  std::memcpy(entries[size_t(rows)].answer, "x", 2);
  DevOption dev = *GetDevOptionTemplate();
  const DevOption before = dev;
  EXPECT_TRUE(ApplyOptionAnswers(table, entries.data(), DWORD(entries.size()), &dev));
  EXPECT_STREQ(SelectedDeviceOption(&table[RowOf("OpFinisher")], &dev), "OpSaddleFinisher");
  dev.OptionIndex[RowOf("OpFinisher")] = before.OptionIndex[RowOf("OpFinisher")];
  EXPECT_EQ(std::memcmp(&dev, &before, sizeof dev), 0) << "only the finisher moves";
  EXPECT_FALSE(ApplyOptionAnswers(table, entries.data(), 0, &dev));
}

TEST(ConfigureMapping, TrayAnswers) {
  UiLibrary ui;
  const MediaTypeLists* lists = GetMediaTypeLists();
  ASSERT_NE(lists, nullptr);
  DevOption tmpl = *GetDevOptionTemplate();
  ModelLibTrayRecord records[11] = {};
  std::memcpy(records[0].answers[1], "mediatypelist_landscape", 24);
  std::memset(records[0].answers[0], 'A', 32);  // unterminated: the field stays
  std::memcpy(records[0].answers[2], "NoSuchMedia", 12);
  DevOption dev = tmpl;
  dev.InTrayInfo[1].trayFlag = 77;  // an empty answer stands for the template's own value
  dev.InTrayInfo[0].mediaWeight = 55;
  std::memcpy(records[0].answers[3], "", 1);
  ApplyTrayAnswers(records, 11, lists, TrayMediaGates{false, true}, tmpl, &dev);
  EXPECT_EQ(dev.InTrayInfo[0].paperId, tmpl.InTrayInfo[0].paperId);
  EXPECT_EQ(dev.InTrayInfo[0].mediaType, tmpl.InTrayInfo[0].mediaType);
  EXPECT_EQ(dev.InTrayInfo[1].trayFlag, tmpl.InTrayInfo[1].trayFlag);
  EXPECT_EQ(dev.InTrayInfo[0].mediaWeight, 55) << "weight answers only with media dialog type 1";
  EXPECT_NE(dev.InTrayInfo[0].trayFlag, tmpl.InTrayInfo[0].trayFlag) << "the landscape answer";
}

// The printer sheet with the Configure page; no device answers.
struct ConfigureSheet {
  explicit ConfigureSheet(HANDLE printer, WORD page = 102, PROPSHEETPAGEW* context = nullptr)
      : sheet(printer, {{page, &Trampoline<Prc_PrnDeviceOptionProc>}}, kSheetModePrinter) {
    sheet.data().working.devDMode.devOption.AutoAcquisition = 0;
    if (context) sheet.UseContext(context);
    sheet.Open();
  }
  DevOption& dev() { return *Sheet_GetDevOption(sheet.context()); }
  TestSheet sheet;
};

TEST(ConfigurePage, ListsOptionsAndReportsOnlyChangesThatStay) {
  UiLibrary ui(FeederModel());
  HANDLE printer = ui.AddPrinter(u"Configure one");
  ConfigureSheet s(printer);
  HWND list = s.sheet.item(ctl::kDeviceOptionList);
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    EXPECT_NE(SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0), RowOf("OpSingle")) << "one value: no row";
  // Installing feeder 3 installs 1 and 2 and is reported once.
  auto selectRow = [&](const char* keyword) {
    for (LRESULT i = 0; i < count; ++i)
      if (SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0) == RowOf(keyword)) VlmSelectItem(list, int(i));
  };
  selectRow("OpInTray3");
  ASSERT_TRUE(s.sheet.Select(ctl::kOptionValueCombo, u"Yes"));
  EXPECT_EQ(s.dev().OptionIndex[RowOf("OpInTray1")], 1u);
  EXPECT_EQ(s.dev().OptionIndex[RowOf("OpInTray2")], 1u);
  EXPECT_EQ(s.sheet.changed().size(), 1u);
  // The saddle finisher without the A3 unit is refused by the rules with a
  // warning: nothing moves and nothing is reported.
  selectRow("OpFinisher");
  ASSERT_TRUE(s.sheet.Select(ctl::kOptionValueCombo, u"None"));
  selectRow("OpA3Unit");
  ASSERT_TRUE(s.sheet.Select(ctl::kOptionValueCombo, u"Not installed"));
  const size_t reported = s.sheet.changed().size();
  const DevOption before = s.dev();
  selectRow("OpFinisher");
  VlmQueueMessageBoxAnswer(IDOK);
  s.sheet.Select(ctl::kOptionValueCombo, u"Saddle-stitch finisher");
  EXPECT_EQ(std::memcmp(&before, &s.dev(), sizeof before), 0);
  EXPECT_EQ(s.sheet.changed().size(), reported) << "a refused change is not reported";
  EXPECT_EQ(s.sheet.Selected(ctl::kOptionValueCombo), u"None");
  const std::vector<std::u16string> boxes = Boxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.back().find(u"A3 paper unit"), std::u16string::npos);
}

TEST(ConfigurePage, ApplySkipsTheNextQueryAndTwoSheetsKeepTheirOwnState) {
  UiLibrary ui;
  HANDLE first = ui.AddPrinter(u"Configure A");
  HANDLE second = ui.AddPrinter(u"Configure B");
  ConfigureSheet a(first), b(second);
  UIWorkArea* wa = Sheet_GetWorkArea(a.sheet.context());
  ASSERT_NE(wa, nullptr);
  SendMessageW(a.sheet.sheet(), PSM_APPLY, 0, 0);
  VlmDrainMessages(0);
  EXPECT_EQ(DWORD(wa->bSkipAcquire), 1u) << "the activation after apply asks no device";
  ASSERT_TRUE(a.sheet.Leave());
  EXPECT_EQ(DWORD(wa->bSkipAcquire), 0u);
  PageState_SetValue(a.sheet.context(), PageValue::nLastValueSel, 5);
  PageState_SetValue(b.sheet.context(), PageValue::nLastValueSel, 2);
  EXPECT_EQ(PageState_Value(a.sheet.context(), PageValue::nLastValueSel), 5);
  EXPECT_EQ(PageState_Value(b.sheet.context(), PageValue::nLastValueSel), 2);
}

TEST(ConfigurePage, StartUpOpensOnlyAnAddress) {
  UiLibrary ui;
  HANDLE printer = ui.AddPrinter(u"Configure web");
  ConfigureSheet s(printer);
  std::vector<std::string> opened;
  VlmSetShellOpener(
      [](const char* url, void* context) -> BOOL {
        static_cast<std::vector<std::string>*>(context)->push_back(url);
        return TRUE;
      },
      &opened);
  UIWorkArea* work = Sheet_GetWorkArea(s.sheet.context());
  const struct {
    const char* host;
    BYTE tool;
    const char* url;  // null: nothing opens
  } cases[] = {
      {"fe80::1%12", 0, "http://[fe80::1]/"},
      {"192.0.2.5", 0, "http://192.0.2.5/"},
      {"printer.example", 0, "http://printer.example/"},
      {"127.0.0.1:8080", 0, "http://127.0.0.1:8080/"},
      {"evil/?x=\"", 0, nullptr},
      {"a b", 0, nullptr},
      {"192.0.2.5", 1, nullptr},  // another tool than the web connection
  };
  for (const auto& c : cases) {
    opened.clear();
    std::memset(work->szDeviceHost, 0, sizeof work->szDeviceHost);
    std::memcpy(work->szDeviceHost, c.host, std::strlen(c.host));
    s.dev().Tellarex = c.tool;
    SendMessageW(s.sheet.page(), WM_COMMAND, Command(ctl::kDeviceToolStartUp, BN_CLICKED),
                 reinterpret_cast<LPARAM>(s.sheet.item(ctl::kDeviceToolStartUp)));
    if (c.url) {
      ASSERT_EQ(opened.size(), 1u) << c.host;
      EXPECT_EQ(opened[0], c.url);
    } else {
      EXPECT_TRUE(opened.empty()) << c.host;
    }
  }
  VlmSetShellOpener(nullptr, nullptr);
}

// The device-information password: typed in the Acquisition Setting dialog,
// stored enciphered at apply, deleted when emptied; a character code page
// 1252 cannot hold is refused in the dialog instead of being stored as '?'.
TEST(ConfigurePage, DeviceInformationPassword) {
  UiLibrary ui(SiblingModel({{"QAPIDriverUserPassword = Disable", "QAPIDriverUserPassword = Enable"}}));
  HANDLE printer = ui.AddPrinter(u"Configure password");
  ConfigureSheet s(printer);
  UIWorkArea* work = Sheet_GetWorkArea(s.sheet.context());
  struct Typing {
    const char16_t* text;
    int dialogs = 0;
  } typing{u"caf\u00e9-\u30d1"};
  VlmSetModalScript(
      [](HWND dialog, int depth, void* context) -> BOOL {
        auto* t = static_cast<Typing*>(context);
        if (depth != 1 || t->dialogs++) return FALSE;
        SetDlgItemTextW(dialog, 3282, t->text);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        return FALSE;
      },
      &typing);
  VlmQueueMessageBoxAnswer(IDOK);
  SendMessageW(s.sheet.page(), WM_COMMAND, Command(ctl::kAcquisitionSetting, BN_CLICKED),
               reinterpret_cast<LPARAM>(s.sheet.item(ctl::kAcquisitionSetting)));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(work->szDevInfoPass[0], 0) << "refused in the dialog";
  EXPECT_EQ(Boxes().size(), 1u);

  auto stored = [&](std::string* text) {
    DrvUserPassRecord record{};
    if (!QAPI_GetDrvUserPass(printer, &record)) return false;
    BYTE buffer[80] = {};
    std::memcpy(buffer, record.password, sizeof record.password);
    const INT n = DecryptPassword(printer, buffer, record.count, sizeof buffer);
    text->assign(reinterpret_cast<char*>(buffer), n > 0 ? size_t(n) : 0);
    return true;
  };
  auto type = [&](const char16_t* text) {
    typing = Typing{text};
    VlmSetModalScript(
        [](HWND dialog, int depth, void* context) -> BOOL {
          auto* t = static_cast<Typing*>(context);
          if (depth != 1 || t->dialogs++) return FALSE;
          SetDlgItemTextW(dialog, 3282, t->text);
          SendMessageW(dialog, WM_COMMAND, IDOK, 0);
          return FALSE;
        },
        &typing);
    SendMessageW(s.sheet.page(), WM_COMMAND, Command(ctl::kAcquisitionSetting, BN_CLICKED),
                 reinterpret_cast<LPARAM>(s.sheet.item(ctl::kAcquisitionSetting)));
    VlmSetModalScript(nullptr, nullptr);
    SendMessageW(s.sheet.sheet(), PSM_APPLY, 0, 0);
    VlmDrainMessages(0);
  };
  type(u"caf\u00e9");
  std::string text;
  ASSERT_TRUE(stored(&text));
  EXPECT_EQ(text, "caf\xe9");
  SendMessageW(s.sheet.sheet(), PSM_APPLY, 0, 0);  // an apply without a new password keeps it
  VlmDrainMessages(0);
  EXPECT_TRUE(stored(&text));
  type(u"");
  EXPECT_FALSE(stored(&text)) << "an emptied password deletes the stored one";
  type(u"again");
  DestroyWindow(s.sheet.sheet());
  VlmDrainMessages(0);
  for (WCHAR c : work->szDevInfoPass) ASSERT_EQ(c, 0) << "the typed password is wiped when the page goes";
}

// Without a sound key file a device password or key typed cannot be kept
// enciphered: the dialog, or the page, says why and keeps it from being
// dropped (the Acquisition Setting dialog stays open, the page refuses to
// be left), and nothing is stored in its place.
TEST(ConfigurePage, PasswordsWithoutTheKeyFileAreRefused) {
  UiLibrary ui(SiblingModel({{"QAPIDriverUserPassword = Disable", "QAPIDriverUserPassword = Enable"}}));
  std::filesystem::remove(ui.folder().file("VLMDRVXK.DAT"));
  HANDLE printer = ui.AddPrinter(u"Configure without keys");
  auto toldWhy = [&] {
    const std::vector<std::u16string> boxes = Boxes();
    return boxes.size() == 1 && boxes[0].find(u"The password cannot be kept: ") == 0 &&
           boxes[0].find(u"VLMDRVXK.DAT: missing") != std::u16string::npos;
  };
  {
    ConfigureSheet s(printer);
    VlmSetModalScript(
        [](HWND dialog, int depth, void*) -> BOOL {
          if (depth != 1) return FALSE;
          SetDlgItemTextW(dialog, ctl::kAcqPass, u"secret");
          SendMessageW(dialog, WM_COMMAND, IDOK, 0);
          EXPECT_TRUE(IsWindow(dialog)) << "the dialog closed on OK";
          return FALSE;
        },
        nullptr);
    VlmQueueMessageBoxAnswer(IDOK);
    SendMessageW(s.sheet.page(), WM_COMMAND, Command(ctl::kAcquisitionSetting, BN_CLICKED),
                 reinterpret_cast<LPARAM>(s.sheet.item(ctl::kAcquisitionSetting)));
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_TRUE(toldWhy());
    EXPECT_EQ(Sheet_GetWorkArea(s.sheet.context())->szDevInfoPass[0], 0);
    VlmResetMessageBoxes();
  }
  {
    ConfigureSheet s(printer, 156);
    ASSERT_NE(s.sheet.item(ctl::kEncryptionKeyEdit), nullptr);
    SetDlgItemTextW(s.sheet.page(), ctl::kEncryptionKeyEdit, u"1234");
    VlmQueueMessageBoxAnswer(IDOK);
    SendMessageW(s.sheet.sheet(), PSM_APPLY, 0, 0);
    VlmDrainMessages(0);
    EXPECT_TRUE(toldWhy());
    EXPECT_EQ(s.dev().EncryptionKeyLen, 0);
  }
}

// A model with 65 installed options keeps them all; the DevOption holds the
// values of the first 64, so the page lists those and stores nothing past
// the DevOption's 64 indexes.
TEST(ConfigurePage, SixtyFiveOptionsListTheFirst64) {
  std::string rows, entries;
  for (int i = 0; i < 57; ++i) {  // the sample has 8
    const std::string k = "OpExtra" + std::to_string(i);
    rows += "  row key=" + k + " text=\"" + k + "\"\n";
    entries += "entry " + k + " elements default=Dis" + k + "\n  Dis" + k + " \"No\"\n  Ena" + k + " \"Yes\"\nend\n";
  }
  UiLibrary ui(SiblingModel({{"  row key=DevAccountTrack text=\"Account track\"\nend",
                              "  row key=DevAccountTrack text=\"Account track\"\n" + rows + "end\n" + entries}}));
  ASSERT_NE(GetDeviceOptionTable(), nullptr);
  EXPECT_EQ(CountDeviceOptions(GetDeviceOptionTable()), 65);
  HANDLE printer = ui.AddPrinter(u"Configure 65");
  ConfigureSheet s(printer);
  HWND list = s.sheet.item(ctl::kDeviceOptionList);
  EXPECT_NE(SendMessageW(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"OpExtra55")), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(u"OpExtra56")), LB_ERR);
  const DevOption before = s.dev();
  EXPECT_EQ(before.OptionCount, 64u);
  SendMessageW(s.sheet.sheet(), PSM_APPLY, 0, 0);
  VlmDrainMessages(0);
  EXPECT_EQ(std::memcmp(before.OptionIndex, s.dev().OptionIndex, sizeof before.OptionIndex), 0);
  EXPECT_EQ(before.EMFSpool, s.dev().EMFSpool);
}

// A model that reports the media in its trays, without the colour column.
std::string TrayMediaModel() {
  return SiblingModel({{"Dlg_MediaType_DevStatus = Disable", "Dlg_MediaType_DevStatus = Enable"},
                       {"MediaColor = Enable", "MediaColor = Disable"}});
}

std::u16string Cell(HWND list, int row, int column) {
  WCHAR text[128] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 128;
  SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

// The larger page lists every paper source but the automatic one with the
// media of its tray row, writes each source into its row, and the refresh
// button shows what the row holds now.
TEST(ConfigurePage, TrayListShowsEachTraysMedia) {
  UiLibrary ui(TrayMediaModel());
  HANDLE printer = ui.AddPrinter(u"Configure trays");
  ConfigureSheet s(printer, 156);
  HWND list = s.sheet.item(ctl::kDevMediaList);
  ASSERT_NE(list, nullptr);
  const std::vector<std::u16string> trays = {u"Tray 1", u"Tray 2", u"Tray 3", u"Tray 4", u"Bypass tray"};
  ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), LRESULT(trays.size()));
  for (size_t i = 0; i < trays.size(); ++i) EXPECT_EQ(Cell(list, int(i), 0), trays[i]);
  EXPECT_STREQ(s.dev().InTrayInfo[0].keyword, "InTray1");
  EXPECT_EQ(s.dev().InTrayInfo[0].trayId, 257);
  EXPECT_STREQ(s.dev().InTrayInfo[4].keyword, "InTrayManual");
  // Tray, size, orientation, type, then weight and hole: no colour on this model.
  const std::vector<std::u16string> row = {u"Tray 1",      u"Letter (8.5 x 11 in)", u"Portrait",
                                           u"Plain paper", u"Normal (60-90 g/m2)",  u"Not punched"};
  for (size_t k = 0; k < row.size(); ++k) EXPECT_EQ(Cell(list, 0, int(k)), row[k]) << k;
  EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 6, 0), 0) << "six columns";
  EXPECT_EQ(MediaTypeList_Fill(s.sheet.page(), s.sheet.context(), ctl::kDevMediaList), 6);

  s.dev().InTrayInfo[1].trayFlag = 2;
  s.dev().InTrayInfo[2].trayFlag = 0xFFFF;  // the device did not know: the list's "unknown" row, id -1
  EXPECT_EQ(Cell(list, 1, 2), u"Portrait");
  SendMessageW(s.sheet.page(), WM_COMMAND, Command(ctl::kTrayListRefresh, BN_CLICKED),
               reinterpret_cast<LPARAM>(s.sheet.item(ctl::kTrayListRefresh)));
  EXPECT_EQ(Cell(list, 1, 2), u"Landscape");
  EXPECT_EQ(Cell(list, 2, 2), u"Unknown orientation");
  EXPECT_TRUE(s.sheet.changed().empty()) << "showing the trays changes no setting";
  // The sheet's answer from its opening replaces the tray rows only when it is valid.
  BidiInitResult& bidi = s.sheet.data().bidi;
  DevOption acquired = s.dev();
  acquired.InTrayInfo[0].mediaType = 42;
  std::memcpy(bidi.devOptionHead, &acquired, sizeof bidi.devOptionHead);
  EXPECT_FALSE(MediaTypeList_TakeAcquiredTrays(s.sheet.context()));
  EXPECT_NE(s.dev().InTrayInfo[0].mediaType, 42);
  bidi.valid = 1;
  EXPECT_TRUE(MediaTypeList_TakeAcquiredTrays(s.sheet.context()));
  EXPECT_EQ(s.dev().InTrayInfo[0].mediaType, 42);
}

// The tray list draws its own rows: the header names the columns without
// being a button row; a tray the model's rules marked carries the warning
// before its name; the orientation column shows the portrait icon for
// orientation 1, the landscape icon for another known one, and none for an
// orientation the device did not know.
TEST(ConfigurePage, TrayRowsCarryTheirIcons) {
  UiLibrary ui(TrayMediaModel());
  HANDLE printer = ui.AddPrinter(u"Configure icons");
  ConfigureSheet s(printer, 207);
  HWND list = s.sheet.item(ctl::kDevMediaList);
  ASSERT_NE(list, nullptr);
  EXPECT_NE(GetWindowLongW(list, GWL_STYLE) & LVS_OWNERDRAWFIXED, 0);
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(GetWindowLongW(header, GWL_STYLE) & HDS_BUTTONS, 0);
  ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 6);
  WCHAR title[32] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT;
  item.pszText = title;
  item.cchTextMax = 32;
  SendMessageW(header, HDM_GETITEMW, 2, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(std::u16string(title), u"Orientation");

  const OptionRecord* sources[DEVOPTION_TRAY_COUNT] = {};
  ASSERT_GE(MediaTrayRows(GetDeviceDescription(), sources), 5);
  auto* marked = const_cast<OptionRecord*>(sources[3]);
  marked->iconShown = 1;
  s.dev().InTrayInfo[0].trayFlag = 1;
  s.dev().InTrayInfo[1].trayFlag = 2;
  s.dev().InTrayInfo[2].trayFlag = 0xFFFF;
  MediaTypeList_Fill(s.sheet.page(), s.sheet.context(), ctl::kDevMediaList);
  marked->iconShown = 0;

  SIZE size{};
  std::vector<BYTE> px(1200 * 400 * 4);
  ASSERT_TRUE(VlmPaintWindowPixels(list, px.data(), DWORD(px.size()), &size));
  // The 16 x 16 box in front of a cell's text, as pixels.
  auto box = [&](int row, int column) {
    RECT cell{LVIR_BOUNDS, column, 0, 0};
    SendMessageW(list, LVM_GETSUBITEMRECT, WPARAM(row), reinterpret_cast<LPARAM>(&cell));
    if (column == 0) cell.right = cell.left + SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0);
    std::vector<BYTE> out;
    const LONG top = cell.top + (cell.bottom - cell.top - 16) / 2;
    for (LONG y = top; y < top + 16; ++y)
      for (LONG x = cell.left + 2; x < cell.left + 18; ++x) {
        const BYTE* p = px.data() + (size_t(y) * size_t(size.cx) + size_t(x)) * 4;
        out.insert(out.end(), p, p + 3);
      }
    return out;
  };
  auto blank = [](const std::vector<BYTE>& b) {
    for (size_t i = 3; i < b.size(); ++i)
      if (b[i] != b[i % 3]) return false;
    return true;
  };
  EXPECT_FALSE(blank(box(0, 2))) << "portrait";
  EXPECT_FALSE(blank(box(1, 2))) << "landscape";
  EXPECT_NE(box(0, 2), box(1, 2)) << "two different icons";
  EXPECT_TRUE(blank(box(2, 2))) << "unknown orientation: no icon";
  EXPECT_FALSE(blank(box(3, 0))) << "the marked tray's warning";
  EXPECT_TRUE(blank(box(4, 0))) << "an unmarked tray: only the room for it";
}

// Windows NT 4.0 warns once that an application's Configure page may not be
// the printer's; the printer's own sheet and later systems say nothing.
TEST(ConfigurePage, WindowsNt4Warning) {
  UiLibrary ui;
  HANDLE printer = ui.AddPrinter(u"Configure NT4");
  const struct {
    DWORD major, minor;
    bool plugin, warned;
  } cases[] = {{4, 0, true, true}, {4, 0, false, false}, {5, 1, true, false}, {10, 0, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << (c.plugin ? " plug-in" : " own sheet"));
    VlmSetSystemVersion(c.major, c.minor, VER_PLATFORM_WIN32_NT);
    VlmResetMessageBoxes();
    sheettest::PrinterPluginFixture host(0);
    host.printer->hPrinter = SheetHandleValue(printer);
    host.printer->devOption = *GetDevOptionTemplate();
    host.printer->devOption.AutoAcquisition = 0;
    ConfigureSheet s(printer, 102, c.plugin ? &host.page : nullptr);
    const std::vector<std::u16string> boxes = Boxes();
    EXPECT_EQ(boxes.size(), c.warned ? 1u : 0u);
    if (c.warned && !boxes.empty()) {
      EXPECT_NE(boxes[0].find(u"Windows NT 4.0"), std::u16string::npos);
    }
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessageW(s.sheet.item(ctl::kDeviceOptionList), WM_GETFONT, 0, 0));
    EXPECT_EQ(font == GetStockObject(DEFAULT_GUI_FONT), c.major == 4);
  }
  VlmResetSystemVersion();
}

}  // namespace

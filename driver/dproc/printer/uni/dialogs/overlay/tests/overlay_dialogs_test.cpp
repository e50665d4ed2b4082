// The overlay popups opened from a sheet as a user opens them: choosing,
// importing and deleting host form files on the sample model (two forms,
// shared folder), the one-form template on a sibling, and the device's forms
// on a sibling that keeps them in the device, with the simulated model
// library reporting what the device holds.
#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/commdlg.h>
#include <vlmplat/spooler.h>
#include <vlmplat/useract.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/launch/launch.h"
#include "dialogs/overlay/overlay_dialogs.h"
#include "pages/basics/basics_page.h"
#include "records/sheet_context.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/localize/builders.h"
#include "stores/overlay/form_lists.h"
#include "stores/sheetcache/sheet_lists.h"
#include "testsupport/form_files.h"
#include "testsupport/listview_rows.h"
#include "testsupport/pclxl_reader.h"

namespace {

using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

constexpr DLGPROC kBasicsPage = Trampoline<Prc_DocPaper1Proc>;

// A user's steps in the overlay dialogs (depth 1 and 2); the file dialog
// answers from its queue.
struct Script {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
};

BOOL RunStep(HWND dialog, int, void* context) {
  auto* s = static_cast<Script*>(context);
  WCHAR cls[64] = {};
  GetClassNameW(dialog, cls, 64);
  if (GetDlgItem(dialog, ctl::kOverlayFormList) == nullptr && GetDlgItem(dialog, ctl::kFormMgrDriverList) == nullptr)
    return FALSE;  // the file dialog: its answer is queued
  if (s->next >= s->steps.size()) return FALSE;
  s->steps[s->next++](dialog);
  return s->next < s->steps.size();
}

void Picture(HWND dialog, const char* name) {
  const char* dir = std::getenv("VLM_TEST_PICTURES");
  if (!dir || !*dir) return;
  VlmSaveWindowPng(dialog, vlmtest::U16(std::string(dir) + "/" + name + ".png").c_str());
}

bool Enabled(HWND w, int id) { return IsWindowEnabled(GetDlgItem(w, id)) != FALSE; }
LRESULT Rows(HWND w, int id) { return SendDlgItemMessageW(w, id, LB_GETCOUNT, 0, 0); }
std::u16string Row(HWND w, int id, int row) {
  WCHAR text[400] = {};
  SendDlgItemMessageW(w, id, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text));
  return text;
}
LRESULT ViewRows(HWND w, int id) { return SendDlgItemMessageW(w, id, LVM_GETITEMCOUNT, 0, 0); }
std::u16string ViewText(HWND w, int id, int row, int column) {
  WCHAR text[128] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 128;
  SendDlgItemMessageW(w, id, LVM_GETITEMTEXTW, WPARAM(row), reinterpret_cast<LPARAM>(&item));
  return text;
}

std::string WriteForm(const vlmtest::TempDir& dir, const char* file, const char* name, uint16_t version = 2) {
  const std::vector<uint8_t> bytes = vlmtest::FormFileBytes(version, name);
  const std::string path = dir.file(file);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

class OverlayDialogs : public ::testing::Test {
 protected:
  void Start(const std::string& model = "", const std::string& config = "", DWORD permission = 1) {
    lib_ = std::make_unique<UiLibrary>(model, config);
    // The printer's port names the device the model library asks.
    VlmPortSetup port{u"IP_192.0.2.10", u"Standard TCP/IP Port", u"192.0.2.10", nullptr};
    VlmAddPort(&port);
    printer_ = lib_->AddPrinter(u"Office");
    sheet_ = std::make_unique<TestSheet>(printer_, std::vector<std::pair<WORD, DLGPROC>>{{100, kBasicsPage}},
                                         kSheetModePreferences, permission);
    sheet_->Open();
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    lib_.reset();
  }
  OEMDEV& d() { return sheet_->oemdev(); }
  INT_PTR Run(INT_PTR (*launcher)(HWND, LPARAM), Script& script) {
    VlmSetModalScript(RunStep, &script);
    const INT_PTR result = launcher(sheet_->page(), reinterpret_cast<LPARAM>(sheet_->context()));
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(script.next, script.steps.size()) << "the dialog closed before the user was done";
    return result;
  }
  HKEY Key() {
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Velmora\\QX380-2 Series\\Office", 0, KEY_ALL_ACCESS, &key);
    return key;
  }
  std::u16string Stored(const char16_t* name) {
    HKEY key = Key();
    WCHAR text[300] = {};
    DWORD type = 0, size = sizeof text - 2;
    if (key) RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    if (key) RegCloseKey(key);
    return type == REG_DWORD ? std::u16string(1, char16_t(u'0' + *reinterpret_cast<DWORD*>(text))) : text;
  }

  vlmtest::TempDir forms_;
  std::unique_ptr<UiLibrary> lib_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// Importing puts the form file into the list and chooses it, the second
// form follows the first when none is chosen, importing a file that is
// listed already only chooses it; OK takes the choice; the sheet's OK
// stores the list, naming the files in list order.
TEST_F(OverlayDialogs, ImportChoosesAndStoresForms) {
  Start();
  const std::string a = WriteForm(forms_, "invoice.VFO", "Invoice"), b = WriteForm(forms_, "letter.VFO", "");
  Script s;
  s.steps = {[&](HWND w) {
               EXPECT_EQ(Rows(w, ctl::kOverlayFormList), 0);
               EXPECT_FALSE(Enabled(w, ctl::kOvlInfoDelete));
               EXPECT_FALSE(Enabled(w, ctl::kOvlInfoPages));
               EXPECT_TRUE(Enabled(w, ctl::kOvlInfoImport));
               VlmQueueFileDialogAnswer(vlmtest::U16(a).c_str());
               VlmClickDlgItem(w, ctl::kOvlInfoImport);
               VlmQueueFileDialogAnswer(vlmtest::U16(b).c_str());
               VlmClickDlgItem(w, ctl::kOvlInfoImport);
               VlmQueueFileDialogAnswer(vlmtest::U16(a).c_str());  // listed already
               VlmClickDlgItem(w, ctl::kOvlInfoImport);
             },
             [&](HWND w) {
               ASSERT_EQ(Rows(w, ctl::kOverlayFormList), 2);
               EXPECT_EQ(Row(w, ctl::kOverlayFormList, 0), u"invoice.VFO (Invoice)");
               EXPECT_EQ(Row(w, ctl::kOverlayFormList, 1), u"letter.VFO");
               EXPECT_EQ(SendDlgItemMessageW(w, ctl::kOverlayFormList, LB_GETCURSEL, 0, 0), 0);
               EXPECT_EQ(SendDlgItemMessageW(w, ctl::kOvlInfoFormList2p, LB_GETCURSEL, 0, 0), 0);
               EXPECT_TRUE(Enabled(w, ctl::kOvlInfoDelete));
               EXPECT_EQ(ViewText(w, ctl::kOvlInfoView, 0, 1), u"Invoice");
               EXPECT_EQ(ViewText(w, ctl::kOvlInfoView, 1, 1), u"invoice.VFO");
               VlmSelectItem(GetDlgItem(w, ctl::kOverlayFormList), 1);
               VlmCheck(GetDlgItem(w, ctl::kOvlInfoEnable2p), BST_CHECKED);
               EXPECT_TRUE(Enabled(w, ctl::kOvlInfoFormList2p));
               EXPECT_EQ(ViewText(w, ctl::kOvlInfoView, 1, 2), u"invoice.VFO");
               Picture(w, "dialog_212_overlay_information");
               VlmClickDlgItem(w, IDOK);
             }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, s), IDOK);
  EXPECT_EQ(d().nFormListPos, 1);
  EXPECT_EQ(d().nFormListPos2p, 0);
  EXPECT_EQ(d().bEnable2p, 1);
  EXPECT_EQ(Stored(u"Form1"), u"") << "stored only when the sheet's settings are";
  ASSERT_TRUE(SaveSheetLists(sheet_->context()));
  EXPECT_EQ(Stored(u"FormCount"), u"2");
  EXPECT_EQ(Stored(u"Form1"), vlmtest::U16(a));
  EXPECT_EQ(Stored(u"Form2"), vlmtest::U16(b));
}

// On the older systems the import still works as a user sees it: Windows NT
// 4.0 stores the list in the printer's section of ZURERU.INI in the Windows
// folder (the registry stays empty); Windows 9x gets the name field's
// template in memory.
class OverlayDialogsOnOlderSystems : public OverlayDialogs {
 protected:
  void Import(DWORD major, DWORD minor, DWORD platform, bool inIni, DWORD templateFlag) {
    VlmSetSystemVersion(major, minor, platform);
    Start();
    WCHAR windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::u16string ini = std::u16string(windows) + u"\\ZURERU.INI";
    const std::string a = WriteForm(forms_, "invoice.VFO", "Invoice");
    VlmResetFileDialogs();
    Script s;
    s.steps = {[&](HWND w) {
                 VlmQueueFileDialogAnswer(vlmtest::U16(a).c_str());
                 VlmClickDlgItem(w, ctl::kOvlInfoImport);
               },
               [&](HWND w) {
                 ASSERT_EQ(Rows(w, ctl::kOverlayFormList), 1);
                 EXPECT_EQ(Row(w, ctl::kOverlayFormList, 0), u"invoice.VFO (Invoice)");
                 VlmClickDlgItem(w, IDOK);
               }};
    EXPECT_EQ(Run(Popup_OverlayInfoDlg, s), IDOK);
    SaveSheetLists(sheet_->context());
    ASSERT_EQ(VlmFileDialogCount(), 1u);
    VLM_FILEDIALOG_RECORD shown{};
    VlmGetFileDialog(0, &shown);
    EXPECT_EQ(shown.flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE), templateFlag);
    EXPECT_EQ(d().nFormListPos, 0);
    WCHAR text[MAX_PATH] = {};
    GetPrivateProfileStringW(u"Office", u"Form1", u"", text, MAX_PATH, ini.c_str());
    EXPECT_EQ(std::u16string(text), inIni ? vlmtest::U16(a) : u"");
    GetPrivateProfileStringW(u"Office", u"FormCount", u"", text, MAX_PATH, ini.c_str());
    EXPECT_EQ(std::u16string(text), inIni ? u"1" : u"");
    EXPECT_EQ(Stored(u"Form1"), inIni ? u"" : vlmtest::U16(a));
  }
  void TearDown() override {
    OverlayDialogs::TearDown();
    VlmResetSystemVersion();
  }
};

TEST_F(OverlayDialogsOnOlderSystems, WindowsNt4KeepsTheListInItsIniFile) {
  Import(4, 0, VER_PLATFORM_WIN32_NT, true, OFN_ENABLETEMPLATE);
}

TEST_F(OverlayDialogsOnOlderSystems, Windows9xGetsTheTemplateInMemory) {
  Import(4, 10, VER_PLATFORM_WIN32_WINDOWS, false, OFN_ENABLETEMPLATEHANDLE);
}

// Cancel puts everything back, after an import or a delete as after any
// other change: the settings, the sheet's list (what the sheet's OK would
// store) and the stored list, which only the sheet's OK writes.
TEST_F(OverlayDialogs, CancelPutsTheSettingsAndTheListBack) {
  Start();
  const std::string a = WriteForm(forms_, "a.VFO", "A"), b = WriteForm(forms_, "b.VFO", "B");
  const OEMDEV before = d();
  Script look;
  look.steps = {[](HWND w) {
    VlmSelectItem(GetDlgItem(w, ctl::kOvlInfoPlacement), 1);
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, look), IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);

  auto rows = [&] {
    std::vector<std::u16string> paths;
    const auto* list = static_cast<const FormFileList*>(GetSheetFormList(sheet_->context()));
    for (const FormFileNode* n = FormList_GetFirst(list); n; n = n->next) paths.push_back(n->path);
    return paths;
  };
  Script import;
  import.steps = {[&](HWND w) {
    VlmQueueFileDialogAnswer(vlmtest::U16(a).c_str());
    VlmClickDlgItem(w, ctl::kOvlInfoImport);
    VlmSelectItem(GetDlgItem(w, ctl::kOvlInfoPlacement), 1);
    EXPECT_EQ(Rows(w, ctl::kOverlayFormList), 1);
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, import), IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  EXPECT_TRUE(rows().empty());

  // Two forms kept (OK in the dialog and in the sheet); one deleted, then
  // Cancel: both stay, chosen as before.
  Script keep;
  keep.steps = {[&](HWND w) {
    for (const std::string& p : {a, b}) {
      VlmQueueFileDialogAnswer(vlmtest::U16(p).c_str());
      VlmClickDlgItem(w, ctl::kOvlInfoImport);
    }
    VlmClickDlgItem(w, IDOK);
  }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, keep), IDOK);
  ASSERT_TRUE(SaveSheetLists(sheet_->context()));
  const OEMDEV kept = d();
  ASSERT_EQ(kept.nFormListPos, 1);
  Script del;
  del.steps = {[&](HWND w) {
    VlmQueueMessageBoxAnswer(IDYES);
    VlmClickDlgItem(w, ctl::kOvlInfoDelete);
    EXPECT_EQ(Rows(w, ctl::kOverlayFormList), 1);
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, del), IDCANCEL);
  EXPECT_EQ(std::memcmp(&kept, &d(), sizeof kept), 0);
  EXPECT_EQ(rows(), (std::vector<std::u16string>{vlmtest::U16(a), vlmtest::U16(b)}));
  EXPECT_EQ(Stored(u"Form2"), vlmtest::U16(b));
  // Deleted and confirmed, the stored list keeps the form until the sheet's OK.
  Script confirmed;
  confirmed.steps = {[&](HWND w) {
    VlmQueueMessageBoxAnswer(IDYES);
    VlmClickDlgItem(w, ctl::kOvlInfoDelete);
    VlmClickDlgItem(w, IDOK);
  }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, confirmed), IDOK);
  EXPECT_EQ(rows(), std::vector<std::u16string>{vlmtest::U16(a)});
  EXPECT_EQ(Stored(u"FormCount"), u"2");
  ASSERT_TRUE(SaveSheetLists(sheet_->context()));
  EXPECT_EQ(Stored(u"FormCount"), u"1");
}

// A chosen form whose file went away falls back to the first form when the
// list still has one, else the overlay goes off; deleting asks first and
// leaves the list empty with Delete and the print settings disabled.
TEST_F(OverlayDialogs, MissingFileFallsBackAndDeleteEmptiesTheList) {
  Start();
  const std::string a = WriteForm(forms_, "a.VFO", "A"), b = WriteForm(forms_, "b.VFO", "B");
  Script fill;
  fill.steps = {[&](HWND w) {
    for (const std::string& p : {a, b}) {
      VlmQueueFileDialogAnswer(vlmtest::U16(p).c_str());
      VlmClickDlgItem(w, ctl::kOvlInfoImport);
    }
    VlmClickDlgItem(w, IDOK);
  }};
  Run(Popup_OverlayInfoDlg, fill);
  ASSERT_TRUE(SaveSheetLists(sheet_->context()));
  ASSERT_EQ(d().nFormListPos, 1);
  d().bOverlay = 1;
  std::filesystem::remove(b);
  // The sheet's list is read again as a newly opened sheet reads it.
  FreeSheetLists(sheet_->context());
  sheet_->changed().clear();
  Script del;
  del.steps = {[&](HWND w) {
    EXPECT_EQ(Rows(w, ctl::kOverlayFormList), 1);
    EXPECT_EQ(SendDlgItemMessageW(w, ctl::kOverlayFormList, LB_GETCURSEL, 0, 0), 0);
    VlmQueueMessageBoxAnswer(IDNO);
    VlmClickDlgItem(w, ctl::kOvlInfoDelete);
    EXPECT_EQ(Rows(w, ctl::kOverlayFormList), 1);
    VlmQueueMessageBoxAnswer(IDYES);
    VlmClickDlgItem(w, ctl::kOvlInfoDelete);
    EXPECT_EQ(Rows(w, ctl::kOverlayFormList), 0);
    EXPECT_FALSE(Enabled(w, ctl::kOvlInfoDelete));
    EXPECT_FALSE(Enabled(w, ctl::kOvlInfoPages));
    EXPECT_TRUE(Enabled(w, ctl::kOvlInfoImport));
    VlmClickDlgItem(w, IDOK);
  }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, del), IDOK);
  EXPECT_FALSE(sheet_->changed().empty()) << "the fallback is a change the sheet hears of";
  EXPECT_EQ(d().nFormListPos, -1);
  ASSERT_TRUE(SaveSheetLists(sheet_->context()));
  EXPECT_EQ(Stored(u"FormCount"), u"0");
  EXPECT_EQ(pagetest::Boxes().size(), 2u);
}

// The one-form template shows a form's information as lines of a label and
// a value; the colour line only where the model shows it.
TEST_F(OverlayDialogs, InformationLinesOfTheOneFormTemplate) {
  struct Case {
    const char* colour;
    bool shown;
  } cases[] = {{"Disable", false}, {"Enable", true}};
  for (const Case& c : cases) {
    Start(pagetest::SiblingModel({{"SoftOverlay_DlgType = TYPE2", "SoftOverlay_DlgType = TYPE1"},
                                  {"OverlayInfoColor = Disable", std::string("OverlayInfoColor = ") + c.colour}}));
    std::vector<uint8_t> bytes = vlmtest::FormFileBytes(2, "Invoice");
    const int32_t width = 2100, length = 2970;
    const uint16_t colour = 1, orientation = 1, dpi = 600;
    std::memcpy(&bytes[80], &width, 4);
    std::memcpy(&bytes[84], &length, 4);
    std::memcpy(&bytes[88], &colour, 2);
    std::memcpy(&bytes[90], &orientation, 2);
    std::memcpy(&bytes[92], &dpi, 2);
    const std::string path = forms_.file("invoice.VFO");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Script s;
    s.steps = {[&](HWND w) {
      EXPECT_EQ(GetDlgItem(w, ctl::kOvlInfoFormList2p), nullptr);
      VlmQueueFileDialogAnswer(vlmtest::U16(path).c_str());
      VlmClickDlgItem(w, ctl::kOvlInfoImport);
      WCHAR text[1024] = {};
      GetDlgItemTextW(w, ctl::kOvlInfoText, text, 1024);
      const std::u16string info = text;
      EXPECT_NE(info.find(u"\tInvoice\r\n"), std::u16string::npos) << vlmtest::U8(info);
      EXPECT_NE(info.find(u"\tinvoice.VFO\r\n"), std::u16string::npos);
      EXPECT_NE(info.find(u"A4"), std::u16string::npos);
      EXPECT_NE(info.find(u"\tPortrait\r\n"), std::u16string::npos);
      EXPECT_NE(info.find(u"\t600 dpi\r\n"), std::u16string::npos);
      EXPECT_EQ(info.find(u"\tGreyscale\r\n") != std::u16string::npos, c.shown) << c.colour;
      EXPECT_EQ(std::count(info.begin(), info.end(), u'\t'), c.shown ? 7 : 6);
      if (c.shown) Picture(w, "dialog_119_overlay_information");
      VlmClickDlgItem(w, IDOK);
    }};
    EXPECT_EQ(Run(Popup_OverlayInfoDlg, s), IDOK);
    TearDown();
  }
}

// The information view reads as a form: the labels' column on the button
// face, the values on the window's colour, the whole view the button face
// while no form is chosen; its rows are not for choosing.
TEST_F(OverlayDialogs, InformationViewShowsItsLabelsOnTheButtonFace) {
  Start();
  const std::string a = WriteForm(forms_, "invoice.VFO", "Invoice");
  // A point of the view's client area as the view paints it.
  auto colourAt = [](HWND view, LONG x, LONG y) {
    std::vector<BYTE> px(1024 * 256 * 4);
    SIZE size{};
    EXPECT_TRUE(VlmPaintWindowPixels(view, px.data(), DWORD(px.size()), &size));
    RECT frame{};
    GetWindowRect(view, &frame);
    POINT origin{0, 0};
    ClientToScreen(view, &origin);
    x += origin.x - frame.left;
    y += origin.y - frame.top;
    if (x < 0 || y < 0 || x >= size.cx || y >= size.cy) return COLORREF(CLR_NONE);
    const BYTE* p = px.data() + (size_t(y) * size_t(size.cx) + size_t(x)) * 4;  // blue, green, red
    return RGB(p[2], p[1], p[0]);
  };
  const COLORREF face = GetSysColor(COLOR_BTNFACE), window = GetSysColor(COLOR_WINDOW);
  ASSERT_NE(face, window);
  Script s;
  s.steps = {[&](HWND w) {
    HWND view = GetDlgItem(w, ctl::kOvlInfoView);
    RECT client{};
    GetClientRect(view, &client);
    EXPECT_EQ(colourAt(view, client.right / 2, client.bottom / 2), face) << "no form: all button face";
    VlmQueueFileDialogAnswer(vlmtest::U16(a).c_str());
    VlmClickDlgItem(w, ctl::kOvlInfoImport);
    ASSERT_GT(ViewRows(w, ctl::kOvlInfoView), 0);
    EXPECT_GE(SendMessageW(view, LVM_GETCOUNTPERPAGE, 0, 0), ViewRows(w, ctl::kOvlInfoView)) << "every line shows";
    RECT label{};
    label.left = LVIR_LABEL;
    ASSERT_TRUE(SendMessageW(view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label)));
    const LONG row = (label.top + label.bottom) / 2;
    GetClientRect(view, &client);  // narrower once the rows overflow it and a scroll bar shows
    EXPECT_EQ(colourAt(view, label.right - 2, row), face) << "the label's cell";
    EXPECT_EQ(colourAt(view, client.right - 3, row), window) << "the value's cell";
    VlmClickListViewItem(view, 1);
    EXPECT_EQ(SendMessageW(view, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    VlmClickDlgItem(w, IDCANCEL);
  }};
  Run(Popup_OverlayInfoDlg, s);
}

// A sheet the user may not change shows the dialog with its inputs disabled.
TEST_F(OverlayDialogs, ReadOnlySheetDisablesTheInputs) {
  Start("", "", 0);
  Script s;
  s.steps = {[](HWND w) {
    for (int id : {ctl::kOverlayFormList, ctl::kOvlInfoImport, ctl::kOvlInfoDelete, ctl::kOvlInfoPages,
                   ctl::kOvlInfoPlacement, ctl::kDefaultButton, ctl::kOvlInfoEnable2p})
      EXPECT_FALSE(Enabled(w, id)) << id;
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, s), IDCANCEL);
}

// Prints `job` on the test's printer with vlmprint (the same system root and
// driver folder); the exit status.
int Print(const std::string& folder, const std::vector<std::string>& args, const std::string& job) {
  std::string command = "VLM_SYSROOT='" + std::string(VlmGetSystemRoot()) + "' '" + VLM_TEST_BINARY_DIR +
                        "/bin/vlmprint' -p Office -d '" + folder + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " '" + job + "' >/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The form placements (ExecStream) on each page of a spooled job.
std::vector<int> FormsPerPage(const std::string& prn) {
  std::vector<int> pages;
  for (const std::string& op : vlmtest::OperatorNames(vlmtest::ReadJob(vlmtest::ReadFileBytes(prn)))) {
    if (op == "BeginPage") pages.push_back(0);
    else if (op == "ExecStream" && !pages.empty()) ++pages.back();
  }
  return pages;
}

// Forms captured by printing are listed, one is chosen in the dialog and
// printed under each of ten pages. Once its file is deleted a job that
// still names it is refused before it prints (the form check at the start
// of the document), and the dialog, opened again, falls back to the first
// form, which the next job prints.
TEST_F(OverlayDialogs, CapturedFormChosenPrintedAndFallenBackFrom) {
  Start();
  const std::string folder = lib_->folder().path(), pages = std::string(VLM_TEST_SOURCE_DIR) + "/samples/pages10.job",
                    prn = forms_.file("pages.prn");
  const std::string letterhead = forms_.file("letterhead.VFO"), memo = forms_.file("memo.VFO");
  // Captured from the text job: what a form draws does not matter here, and
  // the drawn sample job takes long to print under the sanitizers.
  for (const auto& [file, name] : {std::pair{letterhead, "Letterhead"}, std::pair{memo, "Memo"}})
    ASSERT_EQ(Print(folder,
                    {"-s", "nOverlay_Switch_op=1", "--form-save", file, "--form-name", name, "-o",
                     forms_.file("capture.prn")},
                    std::string(VLM_TEST_SOURCE_DIR) + "/samples/text4.job"),
              0);
  FreeSheetLists(sheet_->context());  // a sheet opened after the captures
  d().nOverlay_Switch_op = 2;
  Script choose;
  choose.steps = {[&](HWND w) {
    ASSERT_EQ(Rows(w, ctl::kOverlayFormList), 2);
    EXPECT_EQ(Row(w, ctl::kOverlayFormList, 1), u"memo.VFO (Memo)");
    VlmSelectItem(GetDlgItem(w, ctl::kOverlayFormList), 1);
    VlmClickDlgItem(w, IDOK);
  }};
  ASSERT_EQ(Run(Popup_OverlayInfoDlg, choose), IDOK);
  ASSERT_EQ(d().nFormListPos, 1);
  auto printChosen = [&](int expected = 0) {
    std::filesystem::remove(prn);
    const std::string chosen = "nFormListPos=" + std::to_string(d().nFormListPos);
    EXPECT_EQ(Print(folder, {"-s", "nOverlay_Switch_op=2", "-s", chosen, "-o", prn}, pages), expected);
    return expected == 0 ? FormsPerPage(prn) : std::vector<int>{};
  };
  EXPECT_EQ(printChosen(), std::vector<int>(10, 1));

  std::filesystem::remove(memo);
  printChosen(1);
  EXPECT_FALSE(std::filesystem::exists(prn) && std::filesystem::file_size(prn) > 0) << "nothing of the job printed";
  FreeSheetLists(sheet_->context());
  sheet_->changed().clear();
  Script reopen;
  reopen.steps = {[&](HWND w) {
    EXPECT_EQ(Rows(w, ctl::kOverlayFormList), 1);
    EXPECT_EQ(SendDlgItemMessageW(w, ctl::kOverlayFormList, LB_GETCURSEL, 0, 0), 0);
    VlmClickDlgItem(w, IDOK);
  }};
  Run(Popup_OverlayInfoDlg, reopen);
  EXPECT_EQ(d().nFormListPos, 0);
  EXPECT_FALSE(sheet_->changed().empty());
  EXPECT_EQ(printChosen(), std::vector<int>(10, 1));
}

// The device's forms: a sibling that keeps its forms in the device, and a
// model library that reports two of them.
const std::pair<std::string, std::string> kDeviceForms = {"Overlay_DlgType = SoftAndPrinter2Overlay",
                                                          "Overlay_DlgType = PrinterOverlay"};
constexpr char kDeviceReports[] = "bdc 1\noverlay LOGO OzuReru_Device Company,logo\noverlay MEMO OzuReru_Host Memo pad\n";

LRESULT Selected(HWND w, int id) { return SendDlgItemMessageW(w, id, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED); }


// Forms the device reports are offered; one taken into the driver list
// keeps its file name, a form entered by hand needs a name no other form
// has at its place; OK stores only what the user took, with a comma in a
// name kept inside its field, and the chosen form is stored by name and place.
TEST_F(OverlayDialogs, DeviceFormsTakenFromTheDeviceAndEnteredByHand) {
  Start(pagetest::SiblingModel({kDeviceForms}), kDeviceReports);
  Script s;
  s.steps = {[&](HWND w) {
               EXPECT_EQ(Rows(w, ctl::kOverlayFormList), 0);
               EXPECT_FALSE(Enabled(w, ctl::kOvlInfoDelete));
               VlmClickDlgItem(w, ctl::kOvlInfoManage);
               ASSERT_EQ(Rows(w, ctl::kOverlayFormList), 2);
               EXPECT_EQ(Row(w, ctl::kOverlayFormList, 0), u"LOGO (Company,logo) On the printer");
               EXPECT_EQ(Row(w, ctl::kOverlayFormList, 1), u"NEWFORM (New form) On this computer");
               VlmSelectItem(GetDlgItem(w, ctl::kOverlayFormList), 1);
               Picture(w, "dialog_195_overlay_information");
               VlmClickDlgItem(w, IDOK);
             },
             [&](HWND w) {
               HWND avail = GetDlgItem(w, ctl::kFormMgrAvailable), driver = GetDlgItem(w, ctl::kFormMgrDriverList);
               ASSERT_EQ(ViewRows(w, ctl::kFormMgrAvailable), 2);
               EXPECT_EQ(ViewRows(w, ctl::kFormMgrDriverList), 0);
               WCHAR hint[512] = {};
               GetDlgItemTextW(w, ctl::kHintText, hint, 512);
               EXPECT_NE(std::u16string(hint).find(u"Add Sel"), std::u16string::npos)
                   << "the hint tells what to do with the forms the printer offers: " << vlmtest::U8(hint);
               Picture(w, "dialog_127_form_manager_opened");
               EXPECT_EQ(ViewText(w, ctl::kFormMgrAvailable, 0, 1), u"Company,logo");
               EXPECT_FALSE(Enabled(w, ctl::kFormMgrAddSel));
               VlmClickListViewItem(avail, 0);
               EXPECT_TRUE(Enabled(w, ctl::kFormMgrAddSel));
               VlmClickDlgItem(w, ctl::kFormMgrAddSel);
               EXPECT_EQ(ViewRows(w, ctl::kFormMgrAvailable), 1);
               ASSERT_EQ(ViewRows(w, ctl::kFormMgrDriverList), 1);
               VlmClickListViewItem(driver, 0);
               EXPECT_FALSE(Enabled(w, ctl::kFormMgrFileName)) << "the device's form keeps its file name";
               EXPECT_TRUE(Enabled(w, ctl::kFormMgrFormName));
               VlmClickDlgItem(w, ctl::kFormMgrNew);
               EXPECT_FALSE(Enabled(w, IDOK)) << "a new form needs a name";
               vlmtest::ExpectListRows(w, {{ctl::kFormMgrAvailable, 0, COLOR_BTNFACE, true},
                              {ctl::kFormMgrDriverList, 0, COLOR_BTNFACE, true},
                              {ctl::kFormMgrDriverList, 1, COLOR_INACTIVECAPTION, false}});
               EXPECT_TRUE(Enabled(w, ctl::kFormMgrFileName));
               VlmTypeText(GetDlgItem(w, ctl::kFormMgrFileName), u"memo");
               EXPECT_FALSE(Enabled(w, IDOK)) << "MEMO is on the device at that place";
               SetDlgItemTextW(w, ctl::kFormMgrFileName, u"");
               VlmTypeText(GetDlgItem(w, ctl::kFormMgrFileName), u"NEWFORM");
               VlmTypeText(GetDlgItem(w, ctl::kFormMgrFormName), u"New form");
               EXPECT_TRUE(Enabled(w, IDOK));
               EXPECT_EQ(ViewText(w, ctl::kFormMgrDriverList, 1, 0), u"NEWFORM");
               vlmtest::ExpectListRows(w, {{ctl::kFormMgrDriverList, 0, COLOR_WINDOW, true},
                              {ctl::kFormMgrDriverList, 1, COLOR_HIGHLIGHT, false}});
               Picture(w, "dialog_127_form_manager");
               VlmClickDlgItem(w, IDOK);
             }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, s), IDOK);
  EXPECT_EQ(std::u16string(d().szOvlFname_PS), u"NEWFORM");
  EXPECT_EQ(d().dwOvlSrcType, 1u);
  EXPECT_EQ(Stored(u"FormCount"), u"") << "stored only when the sheet's settings are";
  ASSERT_TRUE(SaveSheetLists(sheet_->context()));
  EXPECT_EQ(Stored(u"FormCount"), u"2");
  EXPECT_EQ(Stored(u"Form1"), u"LOGO,Company\\,logo,2");
  EXPECT_EQ(Stored(u"Form2"), u"NEWFORM,New form,1");
  DevFormList* stored = DevFormList_Load(u"Velmora", u"Office", u"QX380-2 Series");
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(DevFormList_GetFirst(stored)->displayName, "Company,logo");
  DevFormList_Free(stored);
}

// Download Manager starts the model's download tool; a tool that went away
// after the dialog opened is reported with its message.
TEST_F(OverlayDialogs, DownloadManagerStartsTheToolOrSaysItIsMissing) {
  Start(pagetest::SiblingModel({kDeviceForms, {"ColorSetting_DLMgr = Disable", "ColorSetting_DLMgr = Enable"}}),
        kDeviceReports);
  const ShopSettings shop = GetShopSettings();
  std::snprintf(GetShopSettings().downloadToolFile, sizeof GetShopSettings().downloadToolFile, "%s", "Dl.exe");
  vlmtest::TempDir tools;
  const std::u16string folder = vlmtest::U16(tools.path());
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dl.exe",
                            0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, u"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 DWORD((folder.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  std::ofstream(tools.file("Dl.exe")) << "MZ";
  VlmResetStartedProcesses();
  Script s;
  s.steps = {[&](HWND w) {
    ASSERT_TRUE(Enabled(w, ctl::kOvlInfoDownloadMgr));
    VlmClickDlgItem(w, ctl::kOvlInfoDownloadMgr);
    EXPECT_EQ(VlmStartedProcessCount(), 1u);
    EXPECT_EQ(VlmMessageBoxCount(), 0u);
    std::filesystem::remove(tools.file("Dl.exe"));
    VlmClickDlgItem(w, ctl::kOvlInfoDownloadMgr);
    EXPECT_EQ(VlmStartedProcessCount(), 1u);
    ASSERT_EQ(VlmMessageBoxCount(), 1u);
    VLM_MESSAGEBOX_RECORD box{};
    VlmGetMessageBox(0, &box);
    EXPECT_EQ(box.type & 0xF0u, UINT(MB_ICONWARNING));
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_OverlayInfoDlg, s), IDCANCEL);
  GetShopSettings() = shop;
  VlmResetStartedProcesses();
}

// Cancel leaves the list and every setting as they were (the model's default
// place included); removing a device form offers it again; where the model
// wants 8.3 names only such a name lets OK through.
TEST_F(OverlayDialogs, FormManagerCancelRemoveAndNameRules) {
  Start(pagetest::SiblingModel({kDeviceForms, {"PrinterOverlay_FileName = TYPE1", "PrinterOverlay_FileName = TYPE2"}}),
        kDeviceReports);
  d().dwOvlSrcType = 2;
  const OEMDEV before = d();
  Script s;
  s.steps = {[&](HWND w) {
    HWND avail = GetDlgItem(w, ctl::kFormMgrAvailable), driver = GetDlgItem(w, ctl::kFormMgrDriverList);
    VlmClickDlgItem(w, ctl::kFormMgrAddAll);
    EXPECT_EQ(ViewRows(w, ctl::kFormMgrAvailable), 0);
    ASSERT_EQ(ViewRows(w, ctl::kFormMgrDriverList), 2);
    VlmClickListViewItem(driver, 0);
    VlmQueueMessageBoxAnswer(IDYES);
    VlmClickDlgItem(w, ctl::kFormMgrRemove);
    EXPECT_EQ(ViewRows(w, ctl::kFormMgrAvailable), 1) << "the device still holds it";
    EXPECT_EQ(Selected(w, ctl::kFormMgrAvailable), 0);
    (void)avail;
    VlmClickDlgItem(w, ctl::kFormMgrNew);
    struct Case {
      const char16_t* name;
      bool ok;
    } cases[] = {{u"FORM12345.VFO", false}, {u"FORM1234.VFO", true}, {u"A*B.VFO", false}, {u"", false}};
    for (const Case& c : cases) {
      SetDlgItemTextW(w, ctl::kFormMgrFileName, u"");
      VlmTypeText(GetDlgItem(w, ctl::kFormMgrFileName), c.name);
      EXPECT_EQ(Enabled(w, IDOK), c.ok) << vlmtest::U8(c.name);
      EXPECT_EQ(Enabled(w, ctl::kFormMgrDriverList), c.ok);
    }
    VlmClickDlgItem(w, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_OverlayFormMgrDlg, s), IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, &d(), sizeof before), 0);
  auto* list = static_cast<DevFormList*>(sheet_->context() ? GetSheetFormList(sheet_->context()) : nullptr);
  EXPECT_EQ(DevFormList_GetFirst(list), nullptr) << "forms only offered are not kept";
}

// Names are stored in their fields' bytes of the system code page, never
// cut inside a double-byte character.
TEST_F(OverlayDialogs, DeviceFormNamesFitTheirFieldsUnderCodePage932) {
  Start(pagetest::SiblingModel({kDeviceForms}), kDeviceReports);
  VlmLocaleSettings saved{};
  VlmGetLocaleSettings(&saved);
  VlmLocaleSettings locale = saved;
  locale.ansiCodePage = 932;
  VlmSetLocaleSettings(&locale);
  Script s;
  s.steps = {[&](HWND w) {
    VlmClickDlgItem(w, ctl::kFormMgrNew);
    const std::u16string typed = u"a" + std::u16string(30, u'\u3042');
    VlmTypeText(GetDlgItem(w, ctl::kFormMgrFileName), typed.c_str());
    VlmClickDlgItem(w, IDOK);
  }};
  EXPECT_EQ(Run(Popup_OverlayFormMgrDlg, s), IDOK);
  auto* list = static_cast<DevFormList*>(GetSheetFormList(sheet_->context()));
  const DevFormNode* node = DevFormList_GetFirst(list);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(std::strlen(node->name), 39u) << "'a' and 19 whole characters of two bytes";
  VlmSetLocaleSettings(&saved);
}

}  // namespace

// The device dialogs as a user meets them, against simulated printers: the
// print-time authentication dialog with its Verify button and field checks,
// the server dialog it opens, and the printer sheet's acquisition and
// consumables dialogs. The UI library starts as in a driver folder of the
// test's own, so the model's texts, rules, cipher and outside libraries are
// the real ones.
#include <gtest/gtest.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/useract.h>
#include <vlmplat/trace.h>
#include <vlmplat/windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/consumables/consumables_dialog.h"
#include "dialogs/auth/auth_dialog.h"
#include "dialogs/auth/auth_popup.h"
#include "stores/constraints/popup_context.h"
#include "dialogs/copysecurity/copy_security.h"
#include "device/bidi/bidi.h"
#include "sheetui/cengine/engine_internal.h"
#include "sheetui/combotips/combotips.h"
#include "sheetui/hints/hint_pane.h"
#include "sheetui/pagekit/tests/popup_rig.h"
#include "device_sim.h"
#include "fixture.h"
#include "dialogs/launch/launch.h"
#include "stores/localize/localize.h"
#include "model/device_options.h"
#include "device/qapi/qapi_binding.h"
#include "records/devoption.h"
#include "stores/settings/doc_defaults.h"
#include "startup/startup.h"
#include "state/state.h"
#include "testing/model_fixture.h"
#include "testsupport/device_certificate.h"
#include "testsupport/sysroot.h"

namespace {

const char kDevices[] = R"json({"printers": [
 {"name": "device", "check": {"secure": 1},
  "auth": {"type": "Device", "account_track": "Password"},
  "accounts": [{"user": "alice", "password": "alice-secret"}],
  "departments": [{"name": "sales", "password": "2468"}],
  "consumables": [{"kind": 1, "value": 80, "color": 255}, {"kind": 2, "value": 4},
                  {"kind": 1, "value": 30, "color": 0}, {"kind": 3, "value": 0}]},
 {"name": "server", "check": {"secure": 1},
  "auth": {"type": "Server", "account_track": "None",
           "servers": [{"number": 1, "name": "directory"}, {"number": 2, "name": ""}]}},
 {"name": "strings", "check": {"secure": 1},
  "copy_protect": [{"slot": 2, "registered": 1, "name": "Payroll"}]}
]})json";

std::u16string Text(HWND dialog, int id) {
  WCHAR text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// A user's steps, one per call of the modal script (at the depth of the
// dialog they act on); the last step ends the user's part.
struct Script {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
  std::vector<int> depths;
};

BOOL RunStep(HWND dialog, int depth, void* context) {
  auto* s = static_cast<Script*>(context);
  if (s->next >= s->steps.size()) return FALSE;
  const int wanted = s->next < s->depths.size() ? s->depths[s->next] : 1;
  if (depth != wanted) return TRUE;
  s->steps[s->next++](dialog);
  return s->next < s->steps.size();
}

// Writes a picture of the dialog when VLM_TEST_PICTURES names a folder.
void Picture(HWND dialog, const char* name) {
  const char* dir = std::getenv("VLM_TEST_PICTURES");
  if (!dir || !*dir) return;
  VlmSaveWindowPng(dialog, vlmtest::U16(std::string(dir) + "/" + name + ".png").c_str());
}

struct Box {
  std::u16string caption, text;
  UINT type;
};
std::vector<Box> Boxes() {
  std::vector<Box> out;
  for (DWORD i = 0; i < VlmMessageBoxCount(); ++i) {
    VLM_MESSAGEBOX_RECORD r{};
    VlmGetMessageBox(i, &r);
    out.push_back({r.caption, r.text, r.type});
  }
  return out;
}

class DeviceDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim_.Start(kDevices, error)) << error;
    // Long enough for a secure session's set-up on a busy machine, shorter than a slow device.
    setenv("VLMDRVXO_TIMEOUT_MS", "1500", 1);
    for (const char* file : {"VLMDRVXU.DLL", "VLMDRVXS.DLL", "VLMDRVXR.DLL", "VLMDRVXO.DLL", "VLMDRVXD.DLL",
                             "VLMDRVXK.DAT", "VLMDRVXD.VPD"})
      std::filesystem::copy_file(std::string(VLM_TEST_DRIVER_DIR) + "/" + file, folder_.file(file));
    std::ofstream(folder_.file("VLMDRVXD.CFG")) << "network 1\n";
    self_ = LoadLibraryExW(vlmtest::U16(folder_.file("VLMDRVXU.DLL")).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(self_, nullptr);
    UiLibraryAttach(self_);
    ASSERT_NE(GetDeviceDescription(), nullptr);
    InitCommonControls();
    for (const char* name : {"device", "server", "strings"}) {
      std::u16string port = u"IP_" + vlmtest::U16(name), address = vlmtest::U16(sim_.Address(name));
      VlmPortSetup setup{port.c_str(), u"Standard TCP/IP Port", address.c_str(), nullptr};
      ASSERT_TRUE(VlmAddPort(&setup));
      std::u16string printer = vlmtest::U16(name);
      VlmPrinterSetup p = {printer.c_str(), u"QX380-2 Series", port.c_str(), PRINTER_ATTRIBUTE_LOCAL};
      ASSERT_TRUE(AddPrinterWithDriverPackage(p, vlmtest::U16(folder_.path()).c_str()));
      HANDLE admin = drvtest::OpenAdmin(printer.c_str());
      ASSERT_TRUE(vlmtest::NameDeviceCertificate(admin, sim_.Certificate(name), folder_.file(std::string(name) + ".pem")));
      ClosePrinter(admin);
    }
    OemDevLoadBuiltInDefaults(*oemdev_);
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    VlmResetMessageBoxes();
    if (record_) QAPICom_Delete(record_);
    if (printer_) ClosePrinter(printer_);
    UiLibraryDetach();
    if (self_) FreeLibrary(self_);
    unsetenv("VLMDRVXO_TIMEOUT_MS");
  }
  // Print start on `name` as far as the popup: the device's authentication
  // lands in the DevOption and the session record holds its answers.
  void StartJob(const char16_t* name) {
    printer_ = drvtest::OpenAdmin(name);
    devOption_ = *GetDevOptionTemplate();
    devOption_.AutoAcquisition = 1;
    record_ = QAPICom_Create();
    char address[64] = {};
    ASSERT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, name, record_, &devOption_, address, sizeof address), 1);
  }
  INT_PTR Popup(Script& script) {
    VlmSetModalScript(RunStep, &script);
    vlmdrvxu::AuthPopupRequest request{oemdev_.get(), &devOption_, &printer_, record_};
    INT_PTR result = Popup_UserAuthenticDlg(&request);
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(script.next, script.steps.size()) << "the dialog closed before the user was done";
    return result;
  }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  devsim::Simulator sim_;
  HMODULE self_ = nullptr;
  HANDLE printer_ = nullptr;
  QapiComRecord* record_ = nullptr;
  DevOption devOption_{};
  std::unique_ptr<OEMDEV> oemdev_ = std::make_unique<OEMDEV>();
};

// Verify asks the device with what is typed and shows the device's answer;
// a device that does not answer gives the failure text within the timeout,
// never the success text.
TEST_F(DeviceDialogs, VerifyShowsTheDevicesAnswer) {
  StartJob(u"device");
  struct Case {
    const char* name;
    const char16_t* password;
    bool reachable;
    const char16_t* text;
  } cases[] = {
      {"right password", u"alice-secret", true, u"Communication with the device succeeded."},
      {"wrong password", u"nope", true, u"The password is not correct."},
      {"unreachable device", u"alice-secret", false,
       u"Communication with the device failed.\nCheck the printer's address."},
  };
  for (const Case& c : cases) {
    VlmResetMessageBoxes();
    sim_.SetFaults("device", devsim::Faults{false, c.reachable ? 0 : 3000, false, false, 0, false});
    Script s;
    s.steps = {[&](HWND d) {
                 EXPECT_TRUE(Enabled(d, 2177)) << c.name;
                 VlmTypeText(GetDlgItem(d, 1874), u"alice");
                 VlmTypeText(GetDlgItem(d, 2028), c.password);
                 VlmTypeText(GetDlgItem(d, 1870), u"sales");
                 VlmTypeText(GetDlgItem(d, 2029), u"2468");
                 const auto start = std::chrono::steady_clock::now();
                 VlmClickDlgItem(d, 2177);
                 EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
                 if (c.reachable) Picture(d, "dialog_2171_verified");
               },
               [](HWND d) { VlmClickDlgItem(d, IDCANCEL); }};
    EXPECT_EQ(Popup(s), IDCANCEL) << c.name;
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].text, c.text) << c.name;
    EXPECT_EQ(boxes[0].caption, GetMessageStrById(8)) << c.name;
    EXPECT_EQ(boxes[0].type & 0xF0u, UINT(MB_ICONINFORMATION)) << c.name;
  }
  EXPECT_EQ(sim_.Count("device", "login"), 2);
}

// OK refuses a field that breaks its rule (the rule's own message, the
// dialog stays open); typing drops characters the rule does not allow. A
// password entered in the popup is kept enciphered, never as typed.
TEST_F(DeviceDialogs, FieldChecksKeepTheDialogOpen) {
  StartJob(u"device");
  Script s;
  s.steps = {[](HWND d) {
               EXPECT_FALSE(Visible(d, 1871));  // the model has no public users
               EXPECT_EQ(Text(d, 2028), u"");
               VlmTypeText(GetDlgItem(d, 1870), u"sales");
               VlmTypeText(GetDlgItem(d, 2029), u"24x6y8");  // digits only
               EXPECT_EQ(Text(d, 2029), u"2468");
               VlmClickDlgItem(d, IDOK);  // the user name is empty
             },
             [](HWND d) {
               VlmTypeText(GetDlgItem(d, 1874), u"alice");
               VlmTypeText(GetDlgItem(d, 2028), u"alice-secret");
               SetDlgItemTextW(d, 1870, u"");
               VlmClickDlgItem(d, IDOK);  // the department name is empty
             },
             [](HWND d) {
               VlmTypeText(GetDlgItem(d, 1870), u"sales");
               VlmClickDlgItem(d, IDOK);
             }};
  s.depths = {1, 1, 1};
  EXPECT_EQ(Popup(s), IDOK);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, u"Check the Entry");
  EXPECT_EQ(boxes[0].text, u"The entry is empty or too long.\r\nEnter 1 to 80 characters.");
  EXPECT_EQ(boxes[1].text, u"The entry is empty or too long.\r\nEnter 1 to 12 characters.");
  EXPECT_EQ(std::u16string(oemdev_->szAuthUserName), u"alice");
  EXPECT_EQ(std::u16string(oemdev_->szDeptName), u"sales");
  EXPECT_EQ(oemdev_->nUserType, 1);
  ASSERT_GT(oemdev_->wAuthUserPassLen, 0);
  EXPECT_EQ(memmem(oemdev_->szAuthUserPass, sizeof oemdev_->szAuthUserPass, "alice-secret", 12), nullptr);
  EXPECT_EQ(memmem(oemdev_->szDeptPass, sizeof oemdev_->szDeptPass, "2468", 4), nullptr);
  // The stored entry logs in: the device reads what the cipher kept.
  EXPECT_EQ(Bidi_VerifyLogin(nullptr, printer_, record_, &devOption_, oemdev_.get(), nullptr, 0, FALSE), 0u);
}

// The server dialog lists the device's servers with a star and leaves out
// one the device named empty, drawn as the list's items say; a server index that matches no row selects
// nothing and OK keeps it. Cancel of the outer dialog then undoes everything,
// while Cancel of the server dialog undoes only the server settings.
TEST_F(DeviceDialogs, ServerDialogAndCancels) {
  StartJob(u"server");
  oemdev_->nAuthServer = 7;
  std::memcpy(oemdev_->szAuthUserName, u"bob", 8);
  const OEMDEV before = *oemdev_;
  std::vector<std::u16string> items, drawn;
  Script s;
  s.steps = {[](HWND d) {
               EXPECT_TRUE(Enabled(d, 2174));
               EXPECT_FALSE(Enabled(d, 1870));  // no account track on this device
               SetDlgItemTextW(d, 1874, u"");
               VlmTypeText(GetDlgItem(d, 1874), u"carol");
               VlmClickDlgItem(d, 2174);
             },
             [&](HWND d) {
               HWND list = GetDlgItem(d, 2180);
               for (LRESULT i = 0; i < SendMessageW(list, CB_GETCOUNT, 0, 0); ++i) {
                 WCHAR text[64] = {};
                 SendMessageW(list, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
                 items.push_back(text);
               }
               const char* pictures = std::getenv("VLM_TEST_PICTURES");
               drawn = pagetest::DrawnComboTexts(
                   list, pictures && *pictures ? std::string(pictures) + "/dialog_2178_list.png" : std::string());
               EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), CB_ERR);
               Picture(d, "dialog_2178");
               VlmClickDlgItem(d, IDOK);
             },
             [&](HWND d) {
               EXPECT_EQ(oemdev_->nAuthServer, 7);  // nothing chosen: the index stays
               EXPECT_EQ(std::u16string(oemdev_->szAuthUserName), u"carol");
               VlmClickDlgItem(d, 2174);
             },
             [](HWND d) {
               VlmSelectItemByText(GetDlgItem(d, 2180), u"*directory");
               VlmClickDlgItem(d, IDCANCEL);
             },
             [&](HWND d) {
               EXPECT_EQ(oemdev_->nAuthServer, 7);  // the server dialog's Cancel
               EXPECT_EQ(std::u16string(oemdev_->szAuthUserName), u"carol");
               VlmClickDlgItem(d, 2174);
             },
             [](HWND d) {
               VlmSelectItemByText(GetDlgItem(d, 2180), u"*directory");
               Picture(d, "dialog_2178_device_server");
               VlmClickDlgItem(d, IDOK);
             },
             [&](HWND d) {
               EXPECT_EQ(oemdev_->nAuthServer, 1);
               VlmClickDlgItem(d, IDCANCEL);
             }};
  s.depths = {1, 2, 1, 2, 1, 2, 1};
  EXPECT_EQ(Popup(s), IDCANCEL);
  EXPECT_EQ(items, (std::vector<std::u16string>{u"None", u"*directory"}));
  EXPECT_EQ(drawn, items);
  EXPECT_EQ(std::memcmp(&before, oemdev_.get(), sizeof before), 0);
}

// ---- help, hints and tooltips -----------------------------------------------------------------------

// The help calls the platform recorded since the trace started.
std::vector<std::string> HelpCalls() {
  std::vector<std::string> calls;
  for (DWORD i = 0; i < VlmTraceCount(); ++i) {
    const std::string event = VlmTraceEvent(i);
    if (event.rfind("WinHelpW ", 0) == 0 || event.rfind("HtmlHelpW ", 0) == 0) calls.push_back(event);
  }
  return calls;
}

// The context a recorded WinHelp call of context help gives a control: the
// call's data is the dialog's help pairs.
DWORD HelpContextOf(const std::string& call, int controlId) {
  const auto* pairs = reinterpret_cast<const DWORD*>(std::stoull(call.substr(call.rfind(' ') + 1)));
  for (; pairs[0] != 0; pairs += 2)
    if (pairs[0] == DWORD(controlId)) return pairs[1];
  return 0;
}

// F1 on a control (the platform passes WM_HELP up to the dialog) and a right
// click on one, with the pointer over it.
void PressF1On(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  RECT r{};
  GetWindowRect(control, &r);
  VlmSetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, id, control, 0, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}};
  SendMessageW(control, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}
void RightClickOn(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  RECT r{};
  GetWindowRect(control, &r);
  VlmSetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  const LPARAM point = LPARAM(WORD((r.left + r.right) / 2)) | LPARAM(WORD((r.top + r.bottom) / 2)) << 16;
  SendMessageW(control, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(control), point);
}

class HelpedDialogs : public DeviceDialogs {
 protected:
  void SetUp() override {
    DeviceDialogs::SetUp();
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    GetVersionExW(&v);
    version_ = v;
  }
  void TearDown() override {
    VlmSetSystemVersion(version_.dwMajorVersion, version_.dwMinorVersion, version_.dwPlatformId);
    for (int key : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) VlmSetKeyState(key, FALSE);
    VlmResetDebugOutput();
    DeviceDialogs::TearDown();
  }
  // The older help file, whose engine takes context help.
  void UseOlderHelp() {
    std::ofstream(folder_.file("VLMDRVX_.HLP")) << "hlp";
    VlmSetSystemVersion(5, 1, VER_PLATFORM_WIN32_NT);
  }
  OSVERSIONINFOW version_{};
};

// F1 and the right click on the fields of both dialogs lead to the dialog's
// topic; the Help button opens that topic; the hint pane has no help.
TEST_F(HelpedDialogs, ContextHelpOfBothDialogs) {
  StartJob(u"server");
  UseOlderHelp();
  std::vector<std::string> outer, inner;
  Script s;
  s.steps = {[&](HWND d) {
               VlmTraceStart();
               PressF1On(d, 1874);
               RightClickOn(d, 2029);
               VlmClickDlgItem(d, 9);
               outer = HelpCalls();
               VlmClickDlgItem(d, 2174);
             },
             [&](HWND d) {
               VlmTraceStart();
               PressF1On(d, 2180);
               RightClickOn(d, 2179);
               VlmClickDlgItem(d, 9);
               inner = HelpCalls();
               VlmClickDlgItem(d, IDCANCEL);
             },
             [](HWND d) { VlmClickDlgItem(d, IDCANCEL); }};
  s.depths = {1, 2, 1};
  EXPECT_EQ(Popup(s), IDCANCEL);
  ASSERT_EQ(outer.size(), 3u);
  EXPECT_EQ(outer[0].rfind("WinHelpW VLMDRVX_.HLP 12 ", 0), 0u) << outer[0];
  EXPECT_EQ(HelpContextOf(outer[0], 1874), 13002u);
  EXPECT_EQ(HelpContextOf(outer[0], 1016), 0xFFFFFFFFu);
  EXPECT_EQ(outer[1].rfind("WinHelpW VLMDRVX_.HLP 10 ", 0), 0u) << outer[1];
  EXPECT_EQ(HelpContextOf(outer[1], 2029), 13002u);
  EXPECT_EQ(outer[2], "WinHelpW VLMDRVX_.HLP 1 13002");
  ASSERT_EQ(inner.size(), 3u);
  EXPECT_EQ(HelpContextOf(inner[0], 2180), 13200u);
  EXPECT_EQ(HelpContextOf(inner[1], 2179), 13200u);
  EXPECT_EQ(inner[2], "WinHelpW VLMDRVX_.HLP 1 13200");
}

// A tester's armed clipping test: Help with the three left keys held reports
// every text of the dialog and shows no help; without the keys help shows.
TEST_F(HelpedDialogs, HelpRunsTheArmedClippingTest) {
  StartJob(u"server");
  UseOlderHelp();
  DWORD every = 3;
  WCHAR name[] = u"ClipTest";
  ASSERT_EQ(SetPrinterDataW(printer_, name, REG_DWORD, reinterpret_cast<LPBYTE>(&every), 4), DWORD(ERROR_SUCCESS));
  std::vector<std::string> withKeys, withoutKeys;
  Script s;
  s.steps = {[&](HWND d) {
               VlmClickDlgItem(d, 2174);
             },
             [&](HWND d) {
               VlmTraceStart();
               for (int key : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) VlmSetKeyState(key, TRUE);
               VlmClickDlgItem(d, 9);
               withKeys = HelpCalls();
               for (int key : {VK_LSHIFT, VK_LCONTROL, VK_LMENU}) VlmSetKeyState(key, FALSE);
               VlmClickDlgItem(d, 9);
               withoutKeys = HelpCalls();
               VlmClickDlgItem(d, IDCANCEL);
             },
             [](HWND d) { VlmClickDlgItem(d, IDCANCEL); }};
  s.depths = {1, 2, 1};
  VlmResetDebugOutput();
  EXPECT_EQ(Popup(s), IDCANCEL);
  EXPECT_TRUE(withKeys.empty());
  EXPECT_EQ(withoutKeys, (std::vector<std::string>{"WinHelpW VLMDRVX_.HLP 1 13200"}));
  std::vector<std::u16string> lines;
  for (DWORD i = 0; i < VlmDebugOutputCount(); ++i) {
    WCHAR line[512] = {};
    VlmGetDebugOutput(i, line, 512);
    lines.push_back(line);
  }
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), u"********** Authentication Server Setting Start  ********************\n");
  EXPECT_EQ(lines.back(), u"********** Authentication Server Setting Finish ********************\n");
  auto mentions = [&](const std::u16string& text) {
    for (const std::u16string& l : lines)
      if (l.find(text) != std::u16string::npos) return true;
    return false;
  };
  EXPECT_TRUE(mentions(u"*directory"));  // the server list's items
  EXPECT_TRUE(mentions(u"Cancel"));
}

// A server name wider than the open list shows whole in a tooltip beside the
// item while the list is open; closing the list removes the tooltip, and the
// list is the combo's own again when the dialog closes. The dialog's user
// slot keeps the context it was opened with meanwhile.
TEST_F(HelpedDialogs, ServerListShowsOverwideNamesInATooltip) {
  StartJob(u"server");
  DeviceCapability* capability = record_->capability;
  ASSERT_NE(capability, nullptr);
  const char wide[] = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";  // 33 of the widest letter
  std::memcpy(capability->servers[0].name, wide, sizeof wide);
  std::u16string shown;
  bool tipGone = false, slotIsContext = false;
  Script s;
  s.steps = {[](HWND d) { VlmClickDlgItem(d, 2174); },
             [&](HWND d) {
               HWND combo = GetDlgItem(d, 2180);
               // The user slot keeps the context the dialog was opened with.
               auto* context = PopupCtx_FromHandle(reinterpret_cast<void*>(GetWindowLongPtrW(d, DWLP_USER)),
                                                   POPUP_KIND_AUTHENTICATION);
               auto* area = context ? static_cast<PopupWorkArea*>(PopupCtx_GetOwner(context, POPUP_OWNER_WORK_AREA))
                                    : nullptr;
               slotIsContext = area != nullptr;
               auto* block = area ? static_cast<CbListTipBlock*>(area->head.pCbListTip) : nullptr;
               VlmComboDropDown(combo);
               VlmComboHover(combo, 1);
               for (HWND list = FindWindowExW(nullptr, nullptr, u"ComboLBox", nullptr); list;
                    list = FindWindowExW(nullptr, list, u"ComboLBox", nullptr))
                 if (IsWindowVisible(list)) UpdateWindow(list);
               VLM_TOOLTIP_STATE state{};
               HWND tip = block ? block->tooltip : nullptr;
               if (tip && VlmGetTooltipState(tip, &state) && state.shown) shown = state.text;
               Picture(d, "dialog_2178_list_tip");
               VlmComboCloseUp(combo, FALSE);
               tipGone = tip && !IsWindow(tip) && block->tooltip == nullptr;
               VlmClickDlgItem(d, IDCANCEL);
             },
             [](HWND d) { VlmClickDlgItem(d, IDCANCEL); }};
  s.depths = {1, 2, 1};
  EXPECT_EQ(Popup(s), IDCANCEL);
  EXPECT_TRUE(slotIsContext);
  EXPECT_EQ(shown, u"*" + vlmtest::U16(wide));
  EXPECT_TRUE(tipGone);
}

// The hint pane of the print-time dialog shows the reasons listed for it and
// is hidden without any.
TEST_F(HelpedDialogs, HintPaneShowsTheListedReasons) {
  StartJob(u"device");
  ResetDialogHintLists();
  std::vector<std::pair<bool, std::u16string>> panes;
  auto look = [&](HWND d) {
    RECT pane{};
    GetWindowRect(GetDlgItem(d, 1016), &pane);
    panes.push_back({Visible(d, 1016) && pane.right > pane.left, Text(d, 1016)});
    if (Visible(d, 1016)) Picture(d, "dialog_2171_hint");
    VlmClickDlgItem(d, IDCANCEL);
  };
  Script none, listed;
  none.steps = {look};
  listed.steps = {look};
  EXPECT_EQ(Popup(none), IDCANCEL);
  const DWORD slot = 1;
  AddDialogHintReasons(2171, &slot, 1);
  EXPECT_EQ(Popup(listed), IDCANCEL);
  ResetDialogHintLists();
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_FALSE(panes[0].first);
  EXPECT_TRUE(panes[1].first);
  EXPECT_FALSE(panes[1].second.empty());
}

// ---- the printer sheet's dialogs ------------------------------------------------------------------

class SheetDialogs : public DeviceDialogs {
 protected:
  void OpenSheet(const char16_t* name) {
    printer_ = drvtest::OpenAdmin(name);
    sheet_ = std::make_unique<sheettest::SheetFixture>(kSheetModePrinter, 1,
                                                        DWORD(reinterpret_cast<ULONG_PTR>(printer_)));
    sheet_->sheet->working.devDMode.devOption = *GetDevOptionTemplate();
  }
  DevOption& Option() { return sheet_->sheet->working.devDMode.devOption; }
  INT_PTR Run(INT_PTR (*launcher)(HWND, LPARAM), Script& script) {
    VlmSetModalScript(RunStep, &script);
    INT_PTR result = launcher(nullptr, reinterpret_cast<LPARAM>(&sheet_->page));
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(script.next, script.steps.size()) << "the dialog closed before the user was done";
    return result;
  }
  std::unique_ptr<sheettest::SheetFixture> sheet_;
};

// The typed device address: OK refuses an empty one with its warning; Cancel
// puts the three settings back; OK stores them.
TEST_F(SheetDialogs, AcquisitionSettingStoresTheAddressOnOk) {
  OpenSheet(u"device");
  Option().AutoAcquisition = 1;
  Option().CustomAcquisition = 0;
  Script cancel;
  cancel.steps = {[](HWND d) {
                    EXPECT_FALSE(Enabled(d, 1857));
                    VlmClickDlgItem(d, 1851);
                    VlmClickDlgItem(d, 1855);
                    EXPECT_TRUE(Enabled(d, 1857));
                    VlmTypeText(GetDlgItem(d, 1857), u"192.0.2.44");
                    VlmClickDlgItem(d, IDCANCEL);
                  }};
  EXPECT_EQ(Run(Popup_AcquisitionSettingDlg, cancel), IDCANCEL);
  EXPECT_EQ(Option().AutoAcquisition, 1);
  EXPECT_EQ(Option().CustomAcquisition, 0);

  Script ok;
  ok.steps = {[](HWND d) {
                VlmClickDlgItem(d, 1851);
                VlmClickDlgItem(d, 1855);
                VlmClickDlgItem(d, IDOK);  // no address yet
              },
              [](HWND d) {
                EXPECT_EQ(GetFocus(), GetDlgItem(d, 1857));
                VlmTypeText(GetDlgItem(d, 1857), u"192.0.2.44");
                Picture(d, "dialog_154");
                VlmClickDlgItem(d, IDOK);
              }};
  EXPECT_EQ(Run(Popup_AcquisitionSettingDlg, ok), IDOK);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Check the Entry");
  EXPECT_EQ(boxes[0].text, u"This entry is empty.\nEnter the IP address or the printer name of the device.");
  EXPECT_EQ(Option().AutoAcquisition, 0);
  EXPECT_EQ(Option().CustomAcquisition, 2);
  WCHAR address[kDevOptionAcqAddressUnits + 1];
  DevOptionGetAcqAddress(Option(), address);
  EXPECT_EQ(std::u16string(address), u"192.0.2.44");
}

// F1 and the right click on the acquisition settings lead to the dialog's
// topic, as its Help button does.
TEST_F(SheetDialogs, AcquisitionSettingContextHelp) {
  OpenSheet(u"device");
  std::ofstream(folder_.file("VLMDRVX_.HLP")) << "hlp";
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  VlmSetSystemVersion(5, 1, VER_PLATFORM_WIN32_NT);
  std::vector<std::string> calls;
  Script s;
  s.steps = {[&](HWND d) {
    VlmTraceStart();
    PressF1On(d, 1857);
    RightClickOn(d, 1851);
    VlmClickDlgItem(d, 9);
    calls = HelpCalls();
    VlmClickDlgItem(d, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_AcquisitionSettingDlg, s), IDCANCEL);
  VlmSetSystemVersion(version.dwMajorVersion, version.dwMinorVersion, version.dwPlatformId);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].rfind("WinHelpW VLMDRVX_.HLP 12 ", 0), 0u) << calls[0];
  EXPECT_EQ(HelpContextOf(calls[0], 1857), 14000u);
  EXPECT_EQ(calls[1].rfind("WinHelpW VLMDRVX_.HLP 10 ", 0), 0u) << calls[1];
  EXPECT_EQ(HelpContextOf(calls[1], 1851), 14000u);
  EXPECT_EQ(calls[2], "WinHelpW VLMDRVX_.HLP 1 14000");
}

// Inside the sheet the dialog shows the stored passwords deciphered; a sheet
// that may not be edited leaves every input disabled.
TEST_F(SheetDialogs, AuthDialogInsideTheSheet) {
  OpenSheet(u"device");
  record_ = QAPICom_Create();
  Option().AutoAcquisition = 1;
  ASSERT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, u"device", record_, &Option(), nullptr, 0), 1);
  OEMDEV& oem = sheet_->sheet->working.oemdev;
  OemDevLoadBuiltInDefaults(oem);
  oem.nUserType = 1;
  std::memcpy(oem.szAuthUserName, u"alice", 12);
  AuthDlg_StorePassword(printer_, u"alice-secret", oem.szAuthUserPass, sizeof oem.szAuthUserPass,
                        &oem.wAuthUserPassLen);
  AuthDlg_StorePassword(printer_, u"2468", oem.szDeptPass, sizeof oem.szDeptPass, &oem.wDeptPassLen);
  for (DWORD permission : {1u, 0u}) {
    sheet_->sheet->permission = permission;
    Script s;
    s.steps = {[&](HWND d) {
      EXPECT_EQ(Text(d, 1874), u"alice");
      EXPECT_EQ(Text(d, 2028), u"alice-secret");
      EXPECT_EQ(Text(d, 2029), u"2468");
      for (int id : {1874, 2028, 1870, 2029}) EXPECT_EQ(Enabled(d, id), permission == 1) << id;
      EXPECT_FALSE(Enabled(d, 2177));  // this sheet keeps no device answers
      VlmClickDlgItem(d, IDCANCEL);
    }};
    EXPECT_EQ(Run(Popup_AuthDeptSettingDlg, s), IDCANCEL) << permission;
  }
}

// Which half of the dialog a user can fill, by the device's authentication,
// its account track and the user type.
TEST_F(SheetDialogs, AuthDialogEnablesWhatTheDeviceAsksFor) {
  OpenSheet(u"device");
  auto set = [this](const char* option, const char* value) {
    const DeviceOptionRow* row = FindDeviceOption(GetDeviceOptionTable(), option);
    ASSERT_NE(row, nullptr) << option;
    for (int i = 0; const OptionRecord* v = OptionRowAt(row->values, i); ++i)
      if (std::strcmp(v->keyword, value) == 0) Option().OptionIndex[row->index] = DWORD(i);
    ASSERT_TRUE(IsDevOptionSet(&Option(), GetDeviceOptionTable(), option, value)) << value;
  };
  struct Case {
    const char* name;
    const char* auth;
    const char* track;
    BYTE userType;
    bool radios, user, server, department;
  } cases[] = {
      {"department only", "DevUserAuthentic_Dis", "DevAccountTrack_Ena", 1, false, false, false, true},
      {"device, registered user", "DevUserAuthentic_Engin", "DevAccountTrack_Ena", 1, true, true, false, true},
      {"device, public user", "DevUserAuthentic_Engin", "DevAccountTrack_Ena", 0, true, false, false, false},
      {"server, no account track", "DevUserAuthentic_GeneralSV", "DevAccountTrack_Dis", 1, true, true, true, false},
  };
  GetDeviceDescription()->PublicUserAuthentication = 1;
  for (const Case& c : cases) {
    set("DevUserAuthentication", c.auth);
    set("DevAccountTrack", c.track);
    sheet_->sheet->working.oemdev.nUserType = c.userType;
    Script s;
    s.steps = {[&](HWND d) {
      EXPECT_TRUE(Visible(d, 1871)) << c.name;
      EXPECT_EQ(Enabled(d, 1871), c.radios) << c.name;
      EXPECT_EQ(Enabled(d, 1874), c.user) << c.name;
      EXPECT_EQ(Enabled(d, 2028), c.user) << c.name;
      EXPECT_EQ(Enabled(d, 2174), c.server) << c.name;
      EXPECT_EQ(Enabled(d, 1870), c.department) << c.name;
      EXPECT_EQ(Enabled(d, 2029), c.department) << c.name;
      VlmClickDlgItem(d, IDCANCEL);
    }};
    EXPECT_EQ(Run(Popup_AuthDeptSettingDlg, s), IDCANCEL) << c.name;
  }
}

// With the model's device-information password: the field is offered for a
// machine of the new device API; OK keeps the entry for the page to apply,
// Cancel puts the earlier one back, Default clears it.
TEST_F(SheetDialogs, AcquisitionSettingKeepsTheDeviceInformationPassword) {
  OpenSheet(u"device");
  GetDeviceDescription()->QAPIDriverUserPassword = 1;
  auto typed = [](const char16_t* text, int button) {
    return [text, button](HWND d) {
      EXPECT_TRUE(Visible(d, 3282));
      EXPECT_TRUE(Enabled(d, 3282));
      SetDlgItemTextW(d, 3282, u"");
      VlmTypeText(GetDlgItem(d, 3282), text);
      VlmClickDlgItem(d, button);
    };
  };
  Script ok, cancel, reset;
  ok.steps = {typed(u"device-info", IDOK)};
  cancel.steps = {typed(u"other", IDCANCEL)};
  reset.steps = {[](HWND d) {
    EXPECT_EQ(Text(d, 3282), u"device-info");
    VlmClickDlgItem(d, 1032);
    EXPECT_EQ(Text(d, 3282), u"");
    VlmClickDlgItem(d, IDOK);
  }};
  const UIWorkArea& work = sheet_->sheet->work;
  EXPECT_EQ(Run(Popup_AcquisitionSettingDlg, ok), IDOK);
  EXPECT_EQ(std::u16string(work.szDevInfoPass), u"device-info");
  const DWORD usable = work.bDevInfoPassSet;  // an unaligned field of the packed work area
  EXPECT_EQ(usable, 1u);
  EXPECT_EQ(Run(Popup_AcquisitionSettingDlg, cancel), IDCANCEL);
  EXPECT_EQ(std::u16string(work.szDevInfoPass), u"device-info");
  EXPECT_EQ(Run(Popup_AcquisitionSettingDlg, reset), IDOK);
  EXPECT_EQ(std::u16string(work.szDevInfoPass), u"");
}

// Each consumable row as its kind says: a level with its bar and percentage,
// a state with its text, a hidden row; the supply item list indents a label.
TEST_F(SheetDialogs, ConsumablesShowTheDevicesLevels) {
  OpenSheet(u"device");
  Script s;
  s.steps = {[](HWND d) {
    EXPECT_EQ(Text(d, 1787), u"80%");
    EXPECT_EQ(SendDlgItemMessageW(d, 1786, PBM_GETPOS, 0, 0), 80);
    EXPECT_TRUE(Visible(d, 1786));
    EXPECT_FALSE(Visible(d, 1785));
    EXPECT_EQ(Text(d, 1789), u"Full");  // kind 2, state 4
    EXPECT_TRUE(Visible(d, 1789));
    EXPECT_FALSE(Visible(d, 1790));
    EXPECT_EQ(Text(d, 1792), u"   Waste toner box");  // indented by the item list
    EXPECT_EQ(Text(d, 1795), u"30%");
    EXPECT_FALSE(Visible(d, 1796));  // kind 3 hides the whole row
    EXPECT_FALSE(Visible(d, 1801));  // kind 0 hides all but the label
    EXPECT_TRUE(Visible(d, 1800));
    RECT order{};
    GetWindowRect(GetDlgItem(d, 1783), &order);
    EXPECT_EQ(order.right - order.left, 0);  // the model has no shop
    Picture(d, "dialog_152");
    VlmClickDlgItem(d, IDCANCEL);
  }};
  EXPECT_EQ(Run(Popup_ConsumablesDlg, s), IDCANCEL);
  EXPECT_EQ(sim_.Count("device", "mib/supplies"), 1);

  // A device that does not answer in time: the not-supported message.
  sim_.SetFaults("device", devsim::Faults{false, 3000, false, false, 0, false});
  Script down;
  down.steps = {[](HWND d) { VlmClickDlgItem(d, IDCANCEL); }};
  EXPECT_EQ(Run(Popup_ConsumablesDlg, down), IDCANCEL);
  auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Printer is not support.");
  EXPECT_EQ(boxes[0].caption, u"device");
}

// The copy-security editor opening under automatic acquisition fetches the
// device's registered strings without a word; without it nothing is asked,
// and a device that does not answer leaves the dialog usable with the rows
// the sheet had.
TEST_F(SheetDialogs, CopyProtectEditorsFetchTheDevicesStringsQuietly) {
  OpenSheet(u"strings");
  OEMDEV& settings = sheet_->sheet->working.oemdev;
  OemDevLoadBuiltInDefaults(settings);
  // The fetch logs in with the sheet's user.
  settings.nUserType = 1;
  lstrcpynW(settings.szAuthUserName, u"alice", 6);
  auto strings = [&](std::vector<std::u16string>* out) {
    Script s;
    s.steps = {[out](HWND d) {
      HWND page = nullptr;
      for (HWND child = GetWindow(d, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgItem(child, 3181)) page = child;  // the string list of the print-item page
      ASSERT_NE(page, nullptr);
      const LRESULT count = SendDlgItemMessageW(page, 3181, CB_GETCOUNT, 0, 0);
      for (LRESULT i = 0; i < count; ++i) {
        WCHAR text[64] = {};
        SendDlgItemMessageW(page, 3181, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
        out->push_back(text);
      }
      VlmClickDlgItem(d, IDCANCEL);
    }};
    EXPECT_EQ(Run(Popup_CopySecurityDlg, s), IDCANCEL);
  };
  auto has = [](const std::vector<std::u16string>& rows, const std::u16string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
  };

  Option().AutoAcquisition = 0;
  std::vector<std::u16string> manual;
  strings(&manual);
  EXPECT_EQ(sim_.Count("strings", "fileinfo"), 0) << "nothing asked without automatic acquisition";
  EXPECT_FALSE(has(manual, u"*Payroll"));

  Option().AutoAcquisition = 1;
  std::vector<std::u16string> fetched;
  strings(&fetched);
  EXPECT_EQ(sim_.Count("strings", "fileinfo"), 1);
  EXPECT_TRUE(has(fetched, u"*Payroll"));
  EXPECT_TRUE(Boxes().empty()) << "a quiet fetch";

  sim_.SetFaults("strings", devsim::Faults{true, 0, false, false, 0, false});
  std::vector<std::u16string> refused;
  strings(&refused);
  EXPECT_FALSE(refused.empty()) << "the dialog still lists the strings";
  EXPECT_TRUE(Boxes().empty()) << "a device that does not answer is not reported on opening";
}

}  // namespace

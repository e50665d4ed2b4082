// The overlay group of the real Stamp page on siblings of the sample model,
// one per way a model keeps its forms: which controls the user sees, which
// Overlay Information template the button opens and what it offers, and, on
// a model that keeps its forms in the device, the device's forms taken in
// Form file Management reaching the page's list and the settings.
#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/useract.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pages/stamp/stamp_page.h"
#include "sheetui/pagekit/tests/page_rig.h"

namespace {

using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;
using Edits = std::vector<std::pair<std::string, std::string>>;

constexpr DLGPROC kStampPage = Trampoline<Prc_DocWOProc>;

// The model library's answer when asked what the device holds.
constexpr char kDeviceReports[] = "bdc 1\noverlay LOGO OzuReru_Device Company,logo\noverlay MEMO OzuReru_Host Memo pad\n";

// Which template opened: each has a control the others lack.
enum class Template { None, Info119, Info212, Info195, Mgr127, Mgr194 };
Template Which(HWND w) {
  if (GetDlgItem(w, ctl::kOvlInfoManage)) return Template::Info195;
  if (GetDlgItem(w, ctl::kOvlInfoFormList2p)) return Template::Info212;
  if (GetDlgItem(w, ctl::kOvlInfoText)) return Template::Info119;
  if (GetDlgItem(w, ctl::kFormMgrAvailable)) return Template::Mgr127;
  if (GetDlgItem(w, ctl::kFormMgrDriverList)) return Template::Mgr194;
  return Template::None;
}

void Picture(HWND window, const std::string& name) {
  const char* dir = std::getenv("VLM_TEST_PICTURES");
  if (dir && *dir) VlmSaveWindowPng(window, vlmtest::U16(std::string(dir) + "/" + name + ".png").c_str());
}

// The user's steps in the dialogs the page opens, by depth.
struct Steps {
  std::vector<std::function<void(HWND)>> steps;
  size_t next = 0;
};
BOOL RunSteps(HWND dialog, int, void* context) {
  auto* s = static_cast<Steps*>(context);
  if (s->next < s->steps.size()) s->steps[s->next++](dialog);
  return FALSE;
}

struct Page {
  Page(const Edits& edits, const std::string& config)
      : lib(edits.empty() ? "" : pagetest::SiblingModel(edits), config) {
    VlmPortSetup port{u"IP_192.0.2.10", u"Standard TCP/IP Port", u"192.0.2.10", nullptr};
    VlmAddPort(&port);
    printer = lib.AddPrinter(u"Office");
    sheet = std::make_unique<TestSheet>(printer, std::vector<std::pair<WORD, DLGPROC>>{{190, kStampPage}});
    sheet->Open();
    VlmResetMessageBoxes();
  }
  ~Page() {
    VlmSetModalScript(nullptr, nullptr);
    sheet.reset();
    ClosePrinter(printer);
  }
  bool Shown(int id) { return IsWindowVisible(sheet->item(id)) != FALSE; }
  // Clicks the page's control; the steps act in the dialogs it opens.
  void Click(int id, Steps& steps) {
    VlmSetModalScript(RunSteps, &steps);
    VlmClick(sheet->item(id));
    VlmSetModalScript(nullptr, nullptr);
    EXPECT_EQ(steps.next, steps.steps.size()) << "a dialog the user expected did not open";
  }
  UiLibrary lib;
  HANDLE printer = nullptr;
  std::unique_ptr<TestSheet> sheet;
};

const std::pair<std::string, std::string> kDeviceType = {"Overlay_DlgType = SoftAndPrinter2Overlay",
                                                         "Overlay_DlgType = PrinterOverlay"};
const std::pair<std::string, std::string> kHostType = {"Overlay_DlgType = SoftAndPrinter2Overlay",
                                                       "Overlay_DlgType = SoftOverlay"};

TEST(OverlaySiblings, ControlsAndTheInformationTemplateFollowTheModel) {
  struct Case {
    const char* name;
    Edits edits;
    bool modeList;     // the mode list in place of the overlay check box
    Template info;     // what "Overlay Information" opens
    Template manager;  // what "Manage" opens in the device template
    bool download;     // the download tool's button in the device template
  } cases[] = {
      {"host and device overlays (the sample)", {}, true, Template::Info212, Template::None, false},
      {"host forms, one-form template", {kHostType, {"SoftOverlay_DlgType = TYPE2", "SoftOverlay_DlgType = TYPE1"}},
       false, Template::Info119, Template::None, false},
      {"host forms, two-page template", {kHostType}, false, Template::Info212, Template::None, false},
      {"device forms", {kDeviceType}, false, Template::Info195, Template::Mgr127, true},
      {"device forms, second manager, no download tool",
       {kDeviceType,
        {"PrinterOverlay_MgrType = TYPE1", "PrinterOverlay_MgrType = TYPE2"},
        {"PrinterOverlay_DLMgr = Enable", "PrinterOverlay_DLMgr = Disable"}},
       false, Template::Info195, Template::Mgr194, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Page p(c.edits, kDeviceReports);
    Picture(p.sheet->sheet(), "stamp_overlay_group_" + std::to_string(&c - cases));
    EXPECT_EQ(p.Shown(ctl::kOverlayModeList), c.modeList);
    EXPECT_EQ(p.Shown(ctl::kOverlayModeLabel), c.modeList);
    EXPECT_EQ(p.Shown(ctl::kOverlayCheck), !c.modeList);
    // With the mode list the host forms' information is the mode's own
    // button, for host printing; the button under the list is gone.
    EXPECT_EQ(p.Shown(ctl::kOverlayInfoButton), !c.modeList);
    EXPECT_EQ(p.Shown(ctl::kOverlayDeviceInfoButton), c.modeList) << "one information button";
    if (c.modeList) {
      ASSERT_TRUE(p.sheet->Select(ctl::kOverlayModeList, u"Print with form"));
    }
    const int button = c.modeList ? ctl::kOverlayDeviceInfoButton : ctl::kOverlayInfoButton;
    Template opened = Template::None, managed = Template::None;
    bool download = false;
    Steps steps;
    steps.steps.push_back([&](HWND w) {
      opened = Which(w);
      if (opened == Template::Info195) {
        download = IsWindowVisible(GetDlgItem(w, ctl::kOvlInfoDownloadMgr)) != FALSE;
        Steps inner;
        inner.steps.push_back([&](HWND m) {
          managed = Which(m);
          VlmClickDlgItem(m, IDCANCEL);
        });
        VlmSetModalScript(RunSteps, &inner);
        VlmClickDlgItem(w, ctl::kOvlInfoManage);
        VlmSetModalScript(RunSteps, &steps);
      }
      VlmClickDlgItem(w, IDCANCEL);
    });
    const OEMDEV before = p.sheet->oemdev();
    p.Click(button, steps);
    EXPECT_EQ(opened, c.info);
    EXPECT_EQ(managed, c.manager);
    EXPECT_EQ(download, c.download);
    EXPECT_EQ(std::memcmp(&before, &p.sheet->oemdev(), sizeof before), 0) << "Cancel changes nothing";
  }
}

// Device forms: none taken yet, so nothing to switch on; the device's forms
// taken in Form file Management show in the page's list with their place;
// switching the overlay on chooses the first by name and place.
TEST(OverlaySiblings, DeviceFormsTakenInTheManagerReachThePage) {
  Page p({kDeviceType}, kDeviceReports);
  HWND list = p.sheet->item(ctl::kOverlayFormList);
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(IsWindowEnabled(p.sheet->item(ctl::kOverlayCheck)));
  Steps steps;
  steps.steps.push_back([&](HWND w) {
    Steps inner;
    inner.steps.push_back([](HWND m) {
      VlmClickDlgItem(m, ctl::kFormMgrAddAll);
      VlmClickDlgItem(m, IDOK);
    });
    VlmSetModalScript(RunSteps, &inner);
    VlmClickDlgItem(w, ctl::kOvlInfoManage);
    VlmSetModalScript(RunSteps, &steps);
    VlmClickDlgItem(w, IDOK);
  });
  p.Click(ctl::kOverlayInfoButton, steps);
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  WCHAR row[200] = {};
  SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(row));
  EXPECT_EQ(std::u16string(row), u"LOGO (Company,logo) On the printer");
  ASSERT_TRUE(IsWindowEnabled(p.sheet->item(ctl::kOverlayCheck)));
  p.sheet->changed().clear();
  VlmClick(p.sheet->item(ctl::kOverlayCheck));
  const OEMDEV& d = p.sheet->oemdev();
  EXPECT_EQ(d.bOverlay, 1);
  EXPECT_EQ(d.nFormListPos, 0);
  EXPECT_EQ(std::u16string(d.szOvlFname_PS), u"LOGO");
  EXPECT_EQ(d.dwOvlSrcType, 2u);
  EXPECT_FALSE(p.sheet->changed().empty());
  VlmSelectItem(list, 1);
  EXPECT_EQ(std::u16string(d.szOvlFname_PS), u"MEMO");
  EXPECT_EQ(d.dwOvlSrcType, 1u);
}

}  // namespace

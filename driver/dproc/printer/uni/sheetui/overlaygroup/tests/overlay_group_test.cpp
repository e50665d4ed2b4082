// The overlay group as the Stamp page hosts it: a test page of the overlay
// template whose steps are the group's, so the group's rules are seen
// through the controls a user sees.
#include <dialog_ids.h>
#include <gtest/gtest.h>
#include <vlmplat/useract.h>

#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/switches.h"
#include "records/devoption.h"
#include "pages/basics/basics_page.h"
#include "sheetui/overlaygroup/overlay_group.h"
#include "sheetui/overlaygroup/overlay_text.h"
#include "sheetui/pagekit/page_proc.h"
#include "sheetui/pagekit/tests/page_rig.h"
#include "stores/devovl/devovl_table.h"
#include "stores/overlay/form_lists.h"
#include "stores/sheet/sheet.h"
#include "testsupport/form_files.h"

namespace {

using pagetest::TestSheet;
using pagetest::Trampoline;
using pagetest::UiLibrary;

INT_PTR Command(PageCtx& c, int id, WORD code) { return OverlayGroup_Command(c, id, code); }
BOOL Draw(PageCtx& c, const DRAWITEMSTRUCT* item) { return OverlayGroup_DrawItem(c, item); }

const PageControl kControls[] = {
    {ctl::kOverlayCheck, ControlKind::Check, kCtlSetting | kCtlReadOnly, OEMDEV_FIELD(bOverlay), 0},
    {ctl::kOverlayCreateCheck, ControlKind::Check, kCtlSetting | kCtlReadOnly, OEMDEV_FIELD(bCreateForm), 0},
    {ctl::kOverlayFormList, ControlKind::Combo, kCtlSetting | kCtlReadOnly, OEMDEV_FIELD(nFormListPos), 0},
    {ctl::kOverlayModeList, ControlKind::Combo, kCtlSetting | kCtlReadOnly, OEMDEV_FIELD(nOverlay_Switch_op), 0},
    {ctl::kOverlayDeviceInfoButton, ControlKind::Button, kCtlSetting | kCtlReadOnly, kNoField, 0},
    {ctl::kOverlayInfoButton, ControlKind::Button, kCtlSetting | kCtlReadOnly, kNoField, 0},
    {0, ControlKind::Label, 0, kNoField, 0},
};

const PageDef kTestPage = {
    .dialogId = tpl::kOverlay,
    .hookDialogId = tpl::kOverlay,
    .chain = HookChain::Settings,
    .refresh = RefreshOrder::HintsThenFill,
    .activationPasses = 0,
    .helpContext = 0,
    .logoCode = 0,
    .destroyResult = 0,
    .dispTable = nullptr,
    .controls = kControls,
    .init = OverlayGroup_Init,
    .fill = OverlayGroup_Fill,
    .update = OverlayGroup_Update,
    .validate = OverlayGroup_Validate,
    .command = Command,
    .drawItem = Draw,
    .measureItem = OverlayGroup_ItemHeight,
    .prepare = OverlayGroup_Prepare,
};

INT_PTR TestPageProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return RunPageProc(kTestPage, w, m, wp, lp); }
constexpr DLGPROC kPage = Trampoline<TestPageProc>;
constexpr DLGPROC kBasicsPage = Trampoline<Prc_DocPaper1Proc>;

void Picture(HWND window, const char* name) {
  const char* dir = std::getenv("VLM_TEST_PICTURES");
  if (dir && *dir) VlmSaveWindowPng(window, vlmtest::U16(std::string(dir) + "/" + name + ".png").c_str());
}

std::vector<BYTE> DeviceList() {
  std::vector<BYTE> list(18404);
  const SHORT count = 1;
  std::memcpy(list.data(), &count, 2);
  const DWORD number = 5;
  std::memcpy(list.data() + 4, &number, 4);
  list[8] = 1;
  std::memcpy(list.data() + 9, "Logo", 4);
  return list;
}

// The text in place of the list in the device mode.
TEST(OverlayText, DeviceSidesAndTwoPageForms) {
  UiLibrary lib;
  auto work = std::make_unique<UIWorkArea>();
  const std::vector<BYTE> list = DeviceList();
  DevOvlTable_Fill(work.get(), list.data(), list.size());
  OEMDEV d{};
  struct Case {
    BYTE front, back, same, frontNo, backNo;
    const char16_t* text;
  } cases[] = {
      {1, 0, 0, 5, 6, u"Front\r\n  *Logo\r\nBack\r\n  Off"},
      {1, 1, 0, 5, 6, u"Front\r\n  *Logo\r\nBack\r\n  6"},
      {0, 1, 1, 5, 6, u"Front\r\n  Off\r\nBack\r\n  *Logo"},
  };
  for (const Case& k : cases) {
    d.DevOvlInfo.bDevOvlSurfacePrint = k.front;
    d.DevOvlInfo.bDevOvlBackPrint = k.back;
    d.DevOvlInfo.bDevOvlSameSurface = k.same;
    d.DevOvlInfo.DevOvlSurface.nDevOvlNo = k.frontNo;
    d.DevOvlInfo.DevOvlBack.nDevOvlNo = k.backNo;
    EXPECT_EQ(DeviceOverlayText(d, work.get()), k.text);
  }
  EXPECT_EQ(TwoPageOverlayText(u"A.VFO (A)", false, u"", true), u"First page\r\n  A.VFO (A)\r\nOther pages\r\n\r\n");
}

class OverlayGroup : public ::testing::Test {
 protected:
  void Open(BYTE mode, const char16_t* name = u"Office", const std::function<void(OEMDEV&)>& prepare = {}) {
    printer_ = lib_->AddPrinter(name);
    // The group's page comes second, so that what it tells the sheet at its
    // opening reaches the sheet's log.
    sheet_ = std::make_unique<TestSheet>(printer_,
                                         std::vector<std::pair<WORD, DLGPROC>>{{100, kBasicsPage}, {190, kPage}});
    sheet_->data().working.oemdev.nOverlay_Switch_op = mode;
    if (prepare) prepare(sheet_->data().working.oemdev);
    sheet_->Open();
    sheet_->Back(1);
  }
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    sheet_.reset();
    if (printer_) ClosePrinter(printer_);
  }
  bool Shown(int id) { return IsWindowVisible(sheet_->item(id)) != FALSE; }
  bool Enabled(int id) { return IsWindowEnabled(sheet_->item(id)) != FALSE; }

  std::unique_ptr<UiLibrary> lib_ = std::make_unique<UiLibrary>();
  HANDLE printer_ = nullptr;
  std::unique_ptr<TestSheet> sheet_;
};

// The mode list decides what the group shows: the text in place of the list
// in the off and device modes, the list (disabled) while a form is created.
TEST_F(OverlayGroup, ModesDecideListTextAndButtons) {
  Open(0);
  struct Case {
    const char16_t* mode;
    bool text, listEnabled, infoEnabled;
  } cases[] = {
      {u"Print with device form", true, false, true},
      {u"Create form", false, false, false},
      {u"Off", true, false, false},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(sheet_->Select(ctl::kOverlayModeList, k.mode)) << vlmtest::U8(k.mode);
    EXPECT_EQ(Shown(ctl::kOverlayChosenText), k.text) << vlmtest::U8(k.mode);
    EXPECT_EQ(Shown(ctl::kOverlayFormList), !k.text) << vlmtest::U8(k.mode);
    if (!k.text) { EXPECT_EQ(Enabled(ctl::kOverlayFormList), k.listEnabled) << vlmtest::U8(k.mode); }
    EXPECT_EQ(Enabled(ctl::kOverlayDeviceInfoButton), k.infoEnabled) << vlmtest::U8(k.mode);
  }
  EXPECT_FALSE(Enabled(ctl::kOverlayCheck)) << "no host form to print over";
}

// Device overlays: the mode shows the sides' overlays; the button opens the
// settings dialog, whose OK shows the new choice.
TEST_F(OverlayGroup, DeviceModeOpensTheDeviceOverlayDialog) {
  Open(3);
  UIWorkArea* work = Sheet_GetWorkArea(sheet_->context());
  const std::vector<BYTE> list = DeviceList();
  DevOvlTable_Fill(work, list.data(), list.size());
  work->bDevOverlayAcquired = 1;
  EXPECT_EQ(sheet_->Text(ctl::kOverlayChosenText).substr(0, 5), u"Front");
  struct Steps {
    int step = 0;
  } steps;
  VlmSetModalScript(
      [](HWND dialog, int, void* context) -> BOOL {
        auto* s = static_cast<Steps*>(context);
        if (s->step++ == 0) {
          VlmSelectItemByText(GetDlgItem(dialog, ctl::kDevOvlFrontNo), u"5");
          Picture(dialog, "devoverlay-from-group");
          VlmClickDlgItem(dialog, IDOK);
        }
        return FALSE;
      },
      &steps);
  VlmClick(sheet_->item(ctl::kOverlayDeviceInfoButton));
  VlmSetModalScript(nullptr, nullptr);
  EXPECT_EQ(sheet_->oemdev().DevOvlInfo.DevOvlSurface.nDevOvlNo, 5);
  EXPECT_NE(sheet_->Text(ctl::kOverlayChosenText).find(u"*Logo"), std::u16string::npos)
      << vlmtest::U8(sheet_->Text(ctl::kOverlayChosenText));
  EXPECT_FALSE(sheet_->changed().empty());
  Picture(sheet_->sheet(), "overlay-group-device");
}

// Host printing without any form cannot be left; a shared-form creation
// mode the printer cannot take falls back at opening, and the sheet hears of it.
TEST_F(OverlayGroup, HostPrintWithoutFormsAndSharedModeFallback) {
  Open(4);
  EXPECT_EQ(sheet_->oemdev().nOverlay_Switch_op, 1);
  EXPECT_FALSE(sheet_->changed().empty());
  ASSERT_TRUE(sheet_->Select(ctl::kOverlayModeList, u"Print with form"));
  ASSERT_EQ(sheet_->oemdev().nOverlay_Switch_op, 2);
  VlmResetMessageBoxes();
  EXPECT_FALSE(sheet_->Leave());
  ASSERT_EQ(VlmMessageBoxCount(), 1u);
}

// A chosen form whose file went away falls back to the first form when the
// page opens, and the sheet hears of it. Windows NT 4.0 keeps the list in
// ZURERU.INI; it is checked the same way there.
TEST_F(OverlayGroup, VanishedFormFallsBackWhereverTheListLives) {
  for (const DWORD major : {10u, 4u}) {
    SCOPED_TRACE(major);
    VlmSetSystemVersion(major, 0, VER_PLATFORM_WIN32_NT);
    vlmtest::TempDir forms;
    std::u16string paths[2];
    for (int i = 0; i < 2; ++i) {
      const std::string path = forms.file(i ? "b.VFO" : "a.VFO");
      const std::vector<uint8_t> bytes = vlmtest::FormFileBytes(2, i ? "B" : "A");
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  std::streamsize(bytes.size()));
      paths[i] = vlmtest::U16(path);
    }
    const std::u16string printer = major == 4 ? u"Office NT4" : u"Office";
    Open(2, printer.c_str(), [&](OEMDEV& d) {
      FormFileList* list = FormList_Load(RegistryVendorName, printer.c_str(), u"QX380-2 Series");
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->store.iniMode, major == 4 ? 1u : 0u);
      for (const std::u16string& path : paths) EXPECT_NE(FormList_AddFile(list, path.c_str()), nullptr);
      EXPECT_TRUE(FormList_Save(list));
      FormList_Free(list);
      std::remove(vlmtest::U8(paths[1]).c_str());
      d.bOverlay = 1;
      d.nFormListPos = 1;
    });
    EXPECT_EQ(sheet_->oemdev().nFormListPos, 0);
    EXPECT_FALSE(sheet_->changed().empty());
    sheet_.reset();
    ClosePrinter(printer_);
    printer_ = nullptr;
  }
  VlmResetSystemVersion();
}

// The printer's shared overlay folder is read again each time the page is
// shown: a form placed in the share meanwhile is offered, one taken away is
// not, and the chosen form stays chosen by its file.
TEST_F(OverlayGroup, SharedFolderReadAgainWhenThePageIsShown) {
  const std::string share = std::string(VlmGetSystemRoot()) + "/network/FileServer/Forms";
  std::filesystem::create_directories(share);
  auto place = [&](const char* file, const char* name) {
    const std::vector<uint8_t> bytes = vlmtest::FormFileBytes(2, name);
    std::ofstream(share + "/" + file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  auto rows = [&] {
    std::vector<std::u16string> texts;
    HWND list = sheet_->item(ctl::kOverlayFormList);
    for (LRESULT i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
      WCHAR text[300] = {};
      SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      texts.push_back(text);
    }
    return texts;
  };
  place("letterhead.VFO", "Letterhead");
  Open(2, u"Office", [&](OEMDEV& d) {
    d.nFormListPos = 0;
    DevOption& option = sheet_->data().working.devDMode.devOption;
    option.OverlayShared = 1;
    DevOptionSetSharedFolder(option, u"\\\\FileServer\\Forms");
  });
  EXPECT_EQ(rows(), std::vector<std::u16string>{u"letterhead.VFO (Letterhead)"});
  EXPECT_EQ(sheet_->oemdev().nFormListPos, 0);

  place("notice.VFO", "Notice");
  sheet_->Back(0);
  sheet_->Back(1);
  const std::vector<std::u16string> two = rows();
  ASSERT_EQ(two.size(), 2u);
  const LRESULT chosen = SendMessageW(sheet_->item(ctl::kOverlayFormList), LB_GETCURSEL, 0, 0);
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(two[size_t(chosen)], u"letterhead.VFO (Letterhead)") << "the choice follows its file";
  EXPECT_EQ(sheet_->oemdev().nFormListPos, SHORT(chosen));

  std::filesystem::remove(share + "/notice.VFO");
  sheet_->Back(0);
  sheet_->Back(1);
  EXPECT_EQ(rows(), std::vector<std::u16string>{u"letterhead.VFO (Letterhead)"});
  EXPECT_EQ(sheet_->oemdev().nFormListPos, 0);
}

}  // namespace

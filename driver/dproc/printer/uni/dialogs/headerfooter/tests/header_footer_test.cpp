// The header/footer editors and the share-number dialog as the Stamp page opens them.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/headerfooter/header_footer.h"
#include "dialogs/launch/launch.h"
#include "dialogs/sharenumber/share_number.h"
#include "model/device_description.h"
#include "sheetui/stampedit/stamp_lists.h"
#include "sheetui/pagekit/tests/popup_rig.h"
#include "sheetui/stampedit/tests/popup_host.h"
#include "stores/localize/tables.h"

namespace {

using namespace popuptest;

std::vector<BYTE> Bytes(const OEMDEV& d) {
  const BYTE* b = reinterpret_cast<const BYTE*>(&d);
  return std::vector<BYTE>(b, b + sizeof d);
}

template <size_t N>
void Put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

const DispStringItem* Texts() {
  return reinterpret_cast<const DispStringItem*>(FindLocalizedTable("Dlg_HeaderFooterEdit")->rows);
}

TEST(HeaderFooterTemplates, FollowTheModelsDialogType) {
  for (const auto& [type, tpl] : std::vector<std::pair<LONG, WORD>>{{0, 185}, {1, 185}, {2, 223}}) {
    DeviceDescription d{};
    d.HeaderFooter_DlgType = type;
    PopupChoice choice{};
    ASSERT_TRUE(ChoosePopup("Popup_HeaderFooterDetailDlg", &d, TRUE, &choice));
    EXPECT_EQ(choice.templateId, tpl);
    EXPECT_NE(FindPopupProc(choice.procedure), PendingPopupProc);
  }
}

// The sample's short editor (223) and the share number it opens.
class HeaderFooterShort : public ::testing::Test {
 protected:
  PopupHost host_;
};

TEST_F(HeaderFooterShort, StoresTheChoicesAndTheShareNumberOfItsOwn) {
  const DWORD copyProtectNumber = host_.oemdev().dwStartNumber;
  const BYTE header = host_.oemdev().bHFE_PrintHeader;
  std::u16string shown, preview;
  EXPECT_EQ(host_.Run(Popup_HeaderFooterDetailDlg,
                      {Click(ctl::kHFPrintHeaderCheck), Select(ctl::kHFPagesList, u"First page only"),
                       Click(ctl::kHFShareNumberButton), Type(ctl::kShareNumberEdit, u"42x"),
                       Click(ctl::kShareEightDigits), Look([&](HWND d) { preview = ItemText(d, ctl::kShareNumberPreview); }),
                       Picture("dialog-183-share-number"), Click(IDOK),
                       Look([&](HWND d) { shown = ItemText(d, ctl::kHFStartNumberText); }),
                       Picture("dialog-223-header-footer"), Click(IDOK)}),
            IDOK);
  EXPECT_EQ(preview, u"00000042");
  EXPECT_EQ(shown, u"00000042");
  const OEMDEV& d = host_.oemdev();
  EXPECT_EQ(+d.bHFE_PrintHeader, header ? 0 : 1) << "the click turned it over";
  EXPECT_EQ(+d.nHFE_PagetoPrint, 1);
  EXPECT_EQ(+d.dwHFE_StartNumber, 42u);
  EXPECT_EQ(+d.bHFE_Digit, 0);
  EXPECT_EQ(+d.dwStartNumber, copyProtectNumber) << "the copy protect's number is not this dialog's";
}

TEST_F(HeaderFooterShort, CancelRestoresEvenWhatTheShareNumberDialogConfirmed) {
  const std::vector<BYTE> before = Bytes(host_.oemdev());
  EXPECT_EQ(host_.Run(Popup_HeaderFooterDetailDlg,
                      {Click(ctl::kHFPrintFooterCheck), Click(ctl::kHFShareNumberButton),
                       Type(ctl::kShareNumberEdit, u"7"), Click(IDOK), Click(IDCANCEL)}),
            IDCANCEL);
  EXPECT_EQ(Bytes(host_.oemdev()), before);
}

TEST_F(HeaderFooterShort, TheShareNumberKeepsItsRangeAndItsOwner) {
  struct Case {
    BYTE owner;
    const char16_t* typed;
    bool asNeeded;
    INT_PTR result;
    DWORD OEMDEV::*number;
    const char16_t* preview;
  } cases[] = {
      {1, u"42", true, IDOK, &OEMDEV::dwStartNumber, u"42"},
      {2, u"99999999", false, IDOK, &OEMDEV::dwHFE_StartNumber, u"99999999"},
      {1, u"0", false, IDCANCEL, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.owner));
    host_.work().nNumberingEditMode = c.owner;
    const std::vector<BYTE> before = Bytes(host_.oemdev());
    std::u16string preview;
    EXPECT_EQ(host_.Run(Popup_ShareNumberDlg,
                        {Type(ctl::kShareNumberEdit, c.typed), Click(c.asNeeded ? ctl::kShareAsNeeded : ctl::kShareEightDigits),
                         Look([&](HWND d) { preview = ItemText(d, ctl::kShareNumberPreview); }), Click(IDOK)}),
              c.result);
    if (c.result == IDOK) {
      EXPECT_EQ(preview, c.preview);
      const std::string number = std::to_string(host_.oemdev().*c.number);
      EXPECT_EQ(std::u16string(number.begin(), number.end()), c.preview);
    } else {
      EXPECT_FALSE(pagetest::Boxes().empty()) << "the range message";
      EXPECT_EQ(Bytes(host_.oemdev()), before);
    }
  }
  EXPECT_EQ(ShareNumberText(42, 0), u"00000042");
  EXPECT_EQ(ShareNumberText(42, 1), u"42");
}

// A device list: entry 1 on, entry 3 off.
std::vector<BYTE> DeviceList() {
  std::vector<BYTE> bytes(kDevHeaderFooterListSize);
  auto* list = reinterpret_cast<DevHeaderFooterList*>(bytes.data());
  list->count = 3;
  DevHeaderFooterEntry& e = list->entries[0];
  Put(e.state, "On");
  Put(e.name, "Reception");
  Put(e.dateFormat, "Date2");
  Put(e.timeFormat, "Time1");
  Put(e.headerText, "ACME");
  Put(e.footerText, "Internal");
  Put(e.headerSwitches[1], "On");  // date and time
  Put(e.footerSwitches[1], "On");
  Put(e.footerSwitches[3], "On");  // job number
  Put(list->entries[1].state, "On");
  Put(list->entries[1].name, "Second");
  Put(list->entries[2].state, "Off");
  Put(list->entries[2].name, "Hidden");
  return bytes;
}

TEST(HeaderFooterDetail, ListsTheDevicesSettingsAndTheirDetails) {
  PopupHost host(pagetest::SiblingModel({{"HeaderFooter_DlgType = TYPE2", "HeaderFooter_DlgType = TYPE1"}}));
  std::vector<BYTE> list = DeviceList();
  PropSheetData& s = host.sheet().data();
  s.native.work.pDevHeaderFooter = list.data();
  s.work.nDevHeaderFooterSize = DWORD(list.size());
  s.work.bDevHeaderFooterAcquired = 1;
  HF_LoadDeviceSettings(nullptr, host.context());
  std::vector<std::u16string> items, drawn;
  std::u16string dateCell;
  EXPECT_EQ(host.Run(Popup_HeaderFooterDetailDlg,
                     {Look([&](HWND d) {
                        for (int i = 0; i < 4; ++i) {
                          WCHAR text[64] = {};
                          SendDlgItemMessageW(d, ctl::kHFDeviceSettingList, CB_GETLBTEXT, WPARAM(i),
                                              reinterpret_cast<LPARAM>(text));
                          items.push_back(text);
                        }
                        drawn = pagetest::DrawnComboTexts(GetDlgItem(d, ctl::kHFDeviceSettingList));
                        drawn.resize(std::min<size_t>(drawn.size(), 4));
                      }),
                      Select(ctl::kHFDeviceSettingList, u"*Reception"),
                      Look([&](HWND d) {
                        WCHAR text[64] = {};
                        LVITEMW item{};
                        item.iSubItem = 1;
                        item.pszText = text;
                        item.cchTextMax = 64;
                        SendDlgItemMessageW(d, ctl::kHFDetailList, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&item));
                        dateCell = text;
                      }),
                      Select(ctl::kHFFooterPosList, u"Right"), Picture("dialog-185-header-footer"), Click(IDOK)}),
            IDOK);
  EXPECT_EQ(items, (std::vector<std::u16string>{u"*Reception", u"*Second", u"Device setting 3", u"Device setting 4"}));
  EXPECT_EQ(drawn, items);  // what the open list shows, drawn by the rows' painter
  EXPECT_EQ(dateCell, u"Mon DD, YYYY H:MM AM");
  EXPECT_EQ(+host.oemdev().nHFE_DevSetting, 1);
  EXPECT_EQ(+host.oemdev().nHFE_FooterPos, 3);
  s.native.work.pDevHeaderFooter = nullptr;
}

TEST(HeaderFooterDetail, DetailCellsFollowTheListsState) {
  PopupHost host;
  DeviceHeaderFooter on{};
  on.inUse = 1;
  lstrcpynW(on.header, u"ACME", 128);
  on.dateFormat = 1;
  on.timeFormat = 1;
  on.headerSwitches[1] = 1;  // date and time
  on.headerSwitches[0] = 1;  // user name
  on.footerSwitches[2] = 1;  // serial number
  DeviceHeaderFooter unused{};
  using Cells = std::array<std::u16string, 5>;
  struct Case {
    const char* what;
    bool fetched, empty;
    const DeviceHeaderFooter* setting;
    Cells header, footer;
  } cases[] = {
      {"never fetched", false, false, &on, Cells{u"Unknown", u"Unknown", u"Unknown", u"Unknown", u"Unknown"},
       Cells{u"Unknown", u"Unknown", u"Unknown", u"Unknown", u"Unknown"}},
      {"fetched, nothing on the device", true, true, &on, Cells{}, Cells{}},
      {"a setting not in use", true, false, &unused, Cells{u"Off", u"Off", u"Off", u"Off", u"Off"},
       Cells{u"Off", u"Off", u"Off", u"Off", u"Off"}},
      {"no such setting", true, false, nullptr, Cells{u"Off", u"Off", u"Off", u"Off", u"Off"},
       Cells{u"Off", u"Off", u"Off", u"Off", u"Off"}},
      {"a setting in use", true, false, &on, Cells{u"ACME", u"Mon DD, YYYY H:MM AM", u"Off", u"Off", u"On"},
       Cells{u"", u"Off", u"On", u"Off", u"Off"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HFDetailCells cells = HF_DetailCells(Texts(), c.fetched, c.empty, c.setting);
    EXPECT_EQ(cells.header, c.header);
    EXPECT_EQ(cells.footer, c.footer);
  }
}

}  // namespace

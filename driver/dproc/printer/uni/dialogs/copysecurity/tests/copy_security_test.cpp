// The copy-security editor as the Stamp page opens it.
#include <dialog_ids.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/copysecurity/copy_security.h"
#include "dialogs/launch/launch.h"
#include "sheetui/copyprotect/copy_protect.h"
#include "sheetui/stampedit/tests/popup_host.h"

namespace {

using namespace popuptest;

std::vector<BYTE> Bytes(const OEMDEV& d) {
  const BYTE* b = reinterpret_cast<const BYTE*>(&d);
  return std::vector<BYTE>(b, b + sizeof d);
}

// The sample with the copy protect of several protection types.
std::string SecurityModel() {
  return pagetest::SiblingModel({{"CopyProtect = Driver", "CopyProtect = TYPE2"}});
}

Action SelectType(LONG id) {
  return [id](HWND d, int) {
    const LRESULT count = SendDlgItemMessageW(d, ctl::kCSTypeList, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      const auto* row = reinterpret_cast<const OptionRecord*>(SendDlgItemMessageW(d, ctl::kCSTypeList, CB_GETITEMDATA, WPARAM(i), 0));
      if (row && row->id == id) {
        EXPECT_TRUE(VlmSelectItem(GetDlgItem(d, ctl::kCSTypeList), int(i)));
        return;
      }
    }
    ADD_FAILURE() << "no type " << id;
  };
}

HWND Page(HWND dialog, int control) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgItem(child, control)) return child;
  return nullptr;
}

TEST(CopySecurity, OpensFromItsLauncher) {
  PopupChoice choice{};
  ASSERT_TRUE(ChoosePopup("Popup_CopySecurityDlg", nullptr, TRUE, &choice));
  EXPECT_EQ(choice.templateId, 215);
  EXPECT_NE(FindPopupProc(choice.procedure), PendingPopupProc);
  EXPECT_NE(FindPopupProc("Prc_CopySecurityCAdjustDlgProc"), PendingPopupProc);
}

TEST(CopySecurity, ThePasswordIsStoredEncipheredAndNeverShown) {
  PopupHost host(SecurityModel());
  EXPECT_EQ(host.Run(Popup_CopySecurityDlg, {SelectType(2), Type(ctl::kCSPasswordEdit, u"abc12345"),
                                             Picture("dialog-215-copy-security"), Click(IDOK)}),
            IDOK);
  OEMDEV& d = host.oemdev();
  EXPECT_EQ(+d.nCSE_CopyProtectOp, 2);
  ASSERT_GT(+d.wCopyPassLen, 0);
  EXPECT_EQ(std::memcmp(d.szCopyPass, "abc12345", 8) == 0, false) << "not kept in the clear";
  WCHAR clear[73] = {};
  DecryptPasswordToWide(host.printer(), d.szCopyPass, d.wCopyPassLen, 73, clear);
  EXPECT_EQ(std::u16string(clear), u"abc12345");

  // Reopened: the box is empty, and OK with it empty keeps the password.
  const std::vector<BYTE> stored = Bytes(d);
  std::u16string shown = u"?";
  EXPECT_EQ(host.Run(Popup_CopySecurityDlg, {Look([&](HWND w) { shown = ItemText(w, ctl::kCSPasswordEdit); }),
                                             Click(IDOK)}),
            IDOK);
  EXPECT_EQ(shown, u"");
  EXPECT_EQ(Bytes(host.oemdev()), stored);
}

TEST(CopySecurity, APasswordOutsideTheWesternCodePageIsRefusedAndCancelKeepsEverything) {
  PopupHost host(SecurityModel());
  const std::vector<BYTE> before = Bytes(host.oemdev());
  EXPECT_EQ(host.Run(Popup_CopySecurityDlg, {SelectType(2), Type(ctl::kCSPasswordEdit, u"\u043f\u0430\u0440\u043e\u043b\u044c"),
                                             Click(IDOK), Click(IDCANCEL)}),
            IDCANCEL);
  bool told = false;
  for (const std::u16string& box : pagetest::Boxes()) told |= box.find(u"Western European") != std::u16string::npos;
  EXPECT_TRUE(told);
  EXPECT_EQ(Bytes(host.oemdev()), before);

  BYTE ansi[73];
  EXPECT_TRUE(CopyPasswordToAnsi(u"caf\u00e9", ansi)) << "a letter of code page 1252";
  EXPECT_EQ(ansi[3], 0xE9);
  EXPECT_FALSE(CopyPasswordToAnsi(u"\u20ac\u0141", ansi)) << "the euro sign is there, L with stroke is not";
  EXPECT_EQ(ansi[0], 0) << "nothing of a refused password is left";
}

TEST(CopySecurity, ARepeatableStampHasNoPatternEffectOrContrast) {
  PopupHost host(SecurityModel());
  bool pattern = true, effect = true, contrast = true;
  EXPECT_EQ(host.Run(Popup_CopySecurityDlg,
                     {SelectType(4), [](HWND d, int) { VlmSelectTab(GetDlgItem(d, ctl::kCSTabs), 1); },
                      Look([&](HWND d) {
                        HWND detail = Page(d, ctl::kCSTextSizeList);
                        ASSERT_NE(detail, nullptr);
                        pattern = Enabled(detail, ctl::kCSPatternList);
                        effect = Enabled(detail, ctl::kCSEffectList);
                      }),
                      Picture("dialog-215-copy-security-detail"),
                      [&](HWND d, int) {
                        VlmClickDlgItem(Page(d, ctl::kCSTextSizeList), ctl::kCSColorButton);
                      },
                      Look([&](HWND d) { contrast = Enabled(d, ctl::kCSAdjContrastEdit); }),
                      Picture("dialog-216-copy-security-density"), Click(IDCANCEL), Click(IDOK)}),
            IDOK);
  EXPECT_FALSE(pattern);
  EXPECT_FALSE(effect);
  EXPECT_FALSE(contrast);
  EXPECT_EQ(+host.oemdev().nCSE_CopyProtectOp, 4);
}

}  // namespace

// A page of the compiled dialogs with one drop-down filled from three option
// rows ("Plain", "Thick", "OHP", ids 256 to 258): the set-up that the drop-down
// tests of the constraint engine and of the combo tips share.
#pragma once

#include "sheetui/combotips/combotips.h"
#include "model/option_lists.h"
#include "testsupport/sysroot.h"

#include <gtest/gtest.h>
#include <vlmplat/base.h>
#include <vlmplat/commctrl.h>
#include <vlmplat/useract.h>

#include <cstdio>
#include <string>
#include <vector>

namespace combotest {

// The page procedure of a page that only has the common drop-down handling.
inline INT_PTR CALLBACK CommonPageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  CommonDlgPreProc(dialog, message, wParam, lParam);
  return message == WM_INITDIALOG;
}

class ComboFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    dialogs_ = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
    ASSERT_NE(dialogs_, nullptr);
    const char* keys[] = {"Plain", "Thick", "OHP"};
    for (int i = 0; i < 3; ++i) {
      rows_[i].rowSize = sizeof(OptionRecord);
      std::snprintf(rows_[i].keyword, sizeof rows_[i].keyword, "%s", keys[i]);
      rows_[i].id = 256 + i;
    }
  }
  void TearDown() override {
    OptionTip_FreeAll();
    VlmSetComboCloseUpFirst(FALSE);
    VlmSetSystemVersion(10, 0, VER_PLATFORM_WIN32_NT);
    if (page_) DestroyWindow(page_);
    page_ = nullptr;
    if (dialogs_) FreeLibrary(dialogs_);
  }

  // Opens the page and fills `comboId` with `texts` (the rows' keywords when
  // none are given), each row's item data one of the option rows in turn;
  // the first is selected. `context` becomes the page's user data.
  HWND Open(WORD templateId, int comboId, std::vector<std::u16string> texts = {}, LPARAM context = 0,
            DLGPROC proc = CommonPageProc) {
    page_ = CreateDialogParamW(reinterpret_cast<HINSTANCE>(dialogs_), MAKEINTRESOURCEW(templateId), nullptr, proc, 0);
    EXPECT_NE(page_, nullptr);
    if (context) SetWindowLongPtrW(page_, DWLP_USER, context);
    ShowWindow(page_, SW_SHOW);
    if (texts.empty())
      for (const OptionRecord& row : rows_) texts.push_back(vlmtest::U16(row.keyword));
    HWND combo = GetDlgItem(page_, comboId);
    for (size_t i = 0; i < texts.size(); ++i) {
      LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i].c_str()));
      SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), reinterpret_cast<LPARAM>(&rows_[i % 3]));
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return combo;
  }

  HMODULE dialogs_ = nullptr;
  HWND page_ = nullptr;
  OptionRecord rows_[3]{};
  vlmtest::TempSysRoot root_;
};

}  // namespace combotest

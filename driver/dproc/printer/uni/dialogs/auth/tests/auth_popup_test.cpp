// The print-time authentication popup over the compiled dialog library,
// filled by a scripted user.
#include <gtest/gtest.h>
#include <vlmplat/useract.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "dialogs/auth/auth_popup.h"
#include "stores/auth/auth_store.h"
#include "model/device_description.h"
#include "stores/modeldefs/model_defaults.h"
#include "records/devoption.h"
#include "state/state.h"
#include "testing/model_fixture.h"
#include "testsupport/sysroot.h"

namespace {

struct Answers {
  bool ok;
  bool radiosHidden = false;
  bool deptEnabled = false;
};

BOOL FillAndClose(HWND dialog, int, void* context) {
  auto* a = static_cast<Answers*>(context);
  a->radiosHidden = !IsWindowVisible(GetDlgItem(dialog, 1871)) && !IsWindowVisible(GetDlgItem(dialog, 1872));
  a->deptEnabled = IsWindowEnabled(GetDlgItem(dialog, 1870)) && IsWindowEnabled(GetDlgItem(dialog, 2029));
  EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(dialog, 2029)), 0);  // stored passwords are never shown
  VlmTypeText(GetDlgItem(dialog, 1870), u"Sales");
  VlmTypeText(GetDlgItem(dialog, 2029), u"8642");
  VlmClickDlgItem(dialog, a->ok ? IDOK : IDCANCEL);
  return FALSE;
}

class AuthPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    drvtest::AddPrinter(u"Office", folder_.path());
    printer_ = drvtest::OpenAdmin(u"Office");
    templates_ = LoadLibraryW(vlmtest::U16(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXS.DLL").c_str());
    ASSERT_NE(templates_, nullptr);
    SetDlgResInst(templates_);
    desc_.UserAuthentication_M = 1;
    desc_.PublicUserAuthentication = 0;
    SetDeviceDescription(&desc_);
    OemDevLoadBuiltInDefaults(*oemdev_);
  }
  void TearDown() override {
    VlmSetModalScript(nullptr, nullptr);
    SetDeviceDescription(nullptr);
    SetDlgResInst(nullptr);
    FreeLibrary(templates_);
    ClosePrinter(printer_);
  }
  INT_PTR Run(Answers* answers) {
    VlmSetModalScript(FillAndClose, answers);
    vlmdrvxu::AuthPopupRequest request{oemdev_.get(), &devOption_, &printer_, nullptr};
    return Popup_UserAuthenticDlg(&request);
  }
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HMODULE templates_ = nullptr;
  HANDLE printer_ = nullptr;
  DeviceDescription desc_{};
  std::unique_ptr<OEMDEV> oemdev_ = std::make_unique<OEMDEV>();
  DevOption devOption_{};
};

// Without public users the popup opens as a registered user; the user's
// department and its password reach the job, the password enciphered by the
// model's cipher (here the plain one) with its length.
TEST_F(AuthPopup, OkStoresTheEnteredDepartment) {
  oemdev_->nUserType = 0;
  std::memset(oemdev_->szDeptPass, 0x5A, sizeof oemdev_->szDeptPass);
  Answers answers{true};
  EXPECT_EQ(Run(&answers), IDOK);
  EXPECT_TRUE(answers.radiosHidden);
  EXPECT_TRUE(answers.deptEnabled);
  EXPECT_EQ(oemdev_->nUserType, 1);
  EXPECT_EQ(std::u16string(oemdev_->szDeptName), u"Sales");
  EXPECT_EQ(oemdev_->wDeptPassLen, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(oemdev_->szDeptPass)), "8642");
  BYTE authType = 0;
  WCHAR maker[64] = {};
  GetCompanyName(maker, 64);
  ASSERT_TRUE(AuthReg_GetAuthType(printer_, maker, &authType));
  EXPECT_EQ(authType, 1);  // no user authentication on this job
}

TEST_F(AuthPopup, CancelLeavesTheJobAsItWas) {
  oemdev_->nUserType = 0;
  std::memcpy(oemdev_->szDeptName, u"Old", 8);
  const OEMDEV before = *oemdev_;
  Answers answers{false};
  EXPECT_EQ(Run(&answers), IDCANCEL);
  EXPECT_EQ(std::memcmp(&before, oemdev_.get(), sizeof before), 0);
}

// A password that yields nothing to store (here an emptied field) takes the
// old password out of the job instead of leaving its bytes behind a zero
// length.
TEST_F(AuthPopup, PasswordThatIsNotStoredClearsTheField) {
  BYTE field[73];
  std::memset(field, 0x5A, sizeof field);
  WORD length = 8;
  AuthDlg_StorePassword(printer_, u"", field, sizeof field, &length);
  EXPECT_EQ(length, 0);
  for (BYTE b : field) ASSERT_EQ(b, 0);
  AuthDlg_StorePassword(printer_, u"2468", field, sizeof field, &length);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(field)), "2468");
}

}  // namespace

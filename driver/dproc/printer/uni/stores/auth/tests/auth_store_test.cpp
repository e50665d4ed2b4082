// The per-user credential store over the registry of a fresh system root.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "stores/auth/auth_store.h"
#include "model/device_description.h"
#include "records/devoption.h"
#include "testing/model_fixture.h"

namespace {

constexpr char16_t kMaker[] = u"Velmora";

// Gives each test a printer named Office with an open handle in its own system root, so values
// stored by one test cannot reach the next.
class AuthStore : public ::testing::Test {
 protected:
  void SetUp() override {
    drvtest::AddPrinter(u"Office", folder_.path());
    printer_ = drvtest::OpenAdmin(u"Office");
    OemDevLoadBuiltInDefaults(*oemdev_);
  }
  void TearDown() override { ClosePrinter(printer_); }

  // Size of a value below the user's printer key, or -1 when missing.
  long ValueSize(const char16_t* sub, const char16_t* name) {
    WCHAR path[1024];
    // A path that cannot be built gives -2, so a failed size check tells it apart from a missing
    // key or value.
    if (!AuthReg_KeyPath(printer_, kMaker, sub, path, 1024)) return -2;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
    DWORD type = 0, size = 0;
    // With no data buffer the call only reports the size in bytes.
    LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? long(size) : -1;
  }

  // Declared first, so the root exists before the other members and is destroyed after them.
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<OEMDEV> oemdev_ = std::make_unique<OEMDEV>();
  DevOption devOption_{};
};

// The block starts with values that differ from the defaults, so the checks prove that a load
// reporting failure still overwrites them.
TEST_F(AuthStore, MissingKeysGiveDefaultsAndReportIncomplete) {
  oemdev_->nUserType = 7;
  oemdev_->nAuthServer = 9;
  oemdev_->wAuthUserPassLen = 5;
  EXPECT_FALSE(AuthReg_LoadUserSettings(printer_, kMaker, oemdev_.get(), nullptr, &devOption_, nullptr));
  EXPECT_EQ(oemdev_->nUserType, 0);
  EXPECT_EQ(oemdev_->szAuthUserName[0], 0);
  EXPECT_EQ(oemdev_->wAuthUserPassLen, 0);
  EXPECT_EQ(oemdev_->nAuthServer, 1);
}

TEST_F(AuthStore, SavedCredentialsComeBackWithTheirLengths) {
  oemdev_->nUserType = 1;
  // Five letters and the terminator make 6 units, or 12 bytes.
  std::memcpy(oemdev_->szAuthUserName, u"alice", 12);
  std::memcpy(oemdev_->szAuthUserPass, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
  oemdev_->wAuthUserPassLen = 12;
  std::memcpy(oemdev_->szDeptName, u"sales", 12);
  std::memcpy(oemdev_->szDeptPass, "\xAA\xBB\x00\xCC", 4);  // a zero byte inside stays
  oemdev_->wDeptPassLen = 4;
  oemdev_->nAuthServer = 3;
  oemdev_->nOutputMethod = 2;
  ASSERT_TRUE(AuthReg_SaveUserSettings(printer_, kMaker, oemdev_.get()));
  // Passwords are stored at their used length, not at the size of their field; the name's 12 bytes
  // include its terminator.
  EXPECT_EQ(ValueSize(u"\\Authentication", u"UserPass"), 12);
  EXPECT_EQ(ValueSize(u"\\AccountTrack", u"DepartmentPass"), 4);
  EXPECT_EQ(ValueSize(u"\\Authentication", u"UserName"), 12);

  // A second block starting from the defaults, so the credentials found in it can only have come
  // from the registry.
  auto loaded = std::make_unique<OEMDEV>();
  OemDevLoadBuiltInDefaults(*loaded);
  EXPECT_TRUE(AuthReg_LoadUserSettings(printer_, kMaker, loaded.get(), nullptr, &devOption_, nullptr));
  EXPECT_EQ(loaded->nUserType, 1);
  EXPECT_EQ(std::u16string(loaded->szAuthUserName), u"alice");
  EXPECT_EQ(loaded->wAuthUserPassLen, 12);
  EXPECT_EQ(std::memcmp(loaded->szAuthUserPass, oemdev_->szAuthUserPass, 12), 0);
  EXPECT_EQ(loaded->wDeptPassLen, 4);
  // Compared as bytes, because a string comparison would stop at the zero after 0xBB and miss the
  // last byte.
  EXPECT_EQ(std::memcmp(loaded->szDeptPass, "\xAA\xBB\x00\xCC", 4), 0);
  EXPECT_EQ(loaded->nAuthServer, 3);
  EXPECT_EQ(loaded->nOutputMethod, 2);
}

TEST_F(AuthStore, FixedSecurePrintLoadsOutputMethodThree) {
  // Storing 0 first makes sure that the 3 seen after the load comes from the fixed secure print
  // settings and not from the registry.
  ASSERT_TRUE(AuthReg_SetOutputMethod(printer_, kMaker, 0));
  auto desc = std::make_unique<DeviceDescription>();
  desc->FixSecurePrintMode = 1;
  devOption_.FixSecurePrint = 1;
  // The result is not checked: only the output method was stored, so the load reports the other
  // values as missing.
  AuthReg_LoadUserSettings(printer_, kMaker, oemdev_.get(), desc.get(), &devOption_, nullptr);
  EXPECT_EQ(oemdev_->nOutputMethod, 3);
  // Starts at 9, so the 0 expected below must have been read.
  BYTE stored = 9;
  EXPECT_TRUE(AuthReg_GetOutputMethod(printer_, kMaker, &stored, 1));
  EXPECT_EQ(stored, 0);  // the stored value itself is left alone
}

TEST_F(AuthStore, MiddleServerValuesMustHaveTheirExactSize) {
  std::string record(kInterimUIRecordSize, 'r');
  std::string out(kInterimUIRecordSize, 0);
  auto* in = reinterpret_cast<const BYTE*>(record.data());
  auto* o = reinterpret_cast<BYTE*>(out.data());
  ASSERT_TRUE(MidSvReg_SetInterimUI(printer_, kMaker, in));
  EXPECT_TRUE(MidSvReg_GetInterimUI(printer_, kMaker, o));
  EXPECT_EQ(out, record);
  // One byte short, one byte long: neither is a record.
  for (DWORD size : {kInterimUIRecordSize - 1, kInterimUIRecordSize + 1}) {
    std::string wrong(size, 'w');
    // The record setter takes no size, so the raw write plants values of 4,471 and 4,473 bytes
    // under the name the getter reads.
    ASSERT_TRUE(MidSvReg_WriteBinary(printer_, kMaker, u"InterimUITmp", reinterpret_cast<const BYTE*>(wrong.data()),
                                     size));
    // A getter that copied even part of the value before checking its size would change some of
    // these bytes.
    std::string untouched(kInterimUIRecordSize, 'u');
    EXPECT_FALSE(MidSvReg_GetInterimUITmp(printer_, kMaker, reinterpret_cast<BYTE*>(untouched.data()))) << size;
    EXPECT_EQ(untouched, std::string(kInterimUIRecordSize, 'u'));
  }
  // The count was never written in this root, so the getter must fail and leave the 77 alone.
  DWORD value = 77;
  EXPECT_FALSE(MidSvReg_GetUpdateCount(printer_, kMaker, &value));
  EXPECT_EQ(value, 77u);
  // Four different bytes, so a swapped or shortened value would not compare equal.
  ASSERT_TRUE(MidSvReg_SetRenewalFlagValue(printer_, kMaker, 0x01020304));
  EXPECT_TRUE(MidSvReg_GetRenewalFlagValue(printer_, kMaker, &value));
  EXPECT_EQ(value, 0x01020304u);
  EXPECT_TRUE(MidSvReg_DeleteRenewalFlagValue(printer_, kMaker));
  // Deleting must remove the value, not set it to zero, or this read would succeed.
  EXPECT_FALSE(MidSvReg_GetRenewalFlagValue(printer_, kMaker, &value));
}

TEST_F(AuthStore, PrinterAndMiddleServerKeysShareOneTree) {
  WCHAR auth[1024], midsv[1024];
  ASSERT_TRUE(AuthReg_KeyPath(printer_, kMaker, u"\\Authentication", auth, 1024));
  ASSERT_TRUE(AuthReg_KeyPath(printer_, kMaker, u"\\Middle Server Setting", midsv, 1024));
  // Only the last segment may differ. A change to the segments before it would leave credentials
  // already stored under the old path unread.
  EXPECT_EQ(vlmtest::U8(auth), "Software\\Velmora\\QX380-2 Series\\Office\\Authentication");
  EXPECT_EQ(vlmtest::U8(midsv), "Software\\Velmora\\QX380-2 Series\\Office\\Middle Server Setting");
}

}  // namespace

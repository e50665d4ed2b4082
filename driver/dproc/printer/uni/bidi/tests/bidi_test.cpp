// Print start and the printer event against simulated printers: which
// requests reach the device (call counters), what lands in the DevOption and
// the user's registry, and which results the printer-interface library gets.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "auth/auth_store.h"
#include "bidi/bidi.h"
#include "device_sim.h"
#include "mdlib/model_library.h"
#include "midsv/control_info.h"
#include "model/switches.h"
#include "model/trays.h"
#include "qapi/qapi_binding.h"
#include "records/devoption.h"
#include "startup/startup.h"
#include "testing/model_fixture.h"

namespace {

// The user-defined key has 24 characters, more than the 20 the tests expect to be stored. The
// second printer announces revision 7, and its accepted login is an empty user with code "0",
// which are the default entries.
const char kDevices[] = R"json({"printers": [
 {"name": "device", "check": {"secure": 1},
  "auth": {"type": "Device", "account_track": "Password"},
  "accounts": [{"user": "alice", "password": "pw1"}],
  "departments": [{"name": "sales", "password": "d1"}],
  "encryption": {"kind": "UserDefined", "key": "0123456789abcdefghijKLMN"},
  "options": {"OpFinisher": "OpInnerFinisher"}},
 {"name": "middle", "check": {"secure": 1},
  "auth": {"type": "MiddleServer", "revision": 7},
  "middle_server": {"name": "Form", "trailer": "tr",
    "fields": [{"id": "user", "label": "User", "kind": 1, "input": 3},
               {"id": "code", "label": "Code", "kind": 2}],
    "accept": {"user": "", "code": "0"}}}
]})json";

// Each test gets its own simulators, printers and settings. The device's credentials start out
// correct, so a test that wants a refusal has to overwrite them.
class Bidi : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The simulators start first because the ports created further down need their addresses.
    ASSERT_TRUE(sim_.Start(kDevices, error)) << error;
    for (const char* file : {"VLMDRVXO.DLL", "VLMDRVXD.DLL", "VLMDRVXK.DAT"})
      std::filesystem::copy_file(std::string(VLM_TEST_DRIVER_DIR) + "/" + file, folder_.file(file));
    // Written beside the copied driver files, so the test driver directory itself stays unchanged.
    std::ofstream(folder_.file("VLMDRVXD.CFG")) << "network 1\n";
    SetUiProcInst(LoadLibraryW(vlmtest::U16(folder_.file("VLMDRVXO.DLL")).c_str()));
    QapiLock_Initialize();
    ASSERT_NE(QapiLoadLibrary(), nullptr);
    ASSERT_TRUE(DDProc_Bind());

    model_ = std::make_unique<drvtest::OpenModel>(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
    table_ = LoadDeviceOptionTable(model_->file, model_->desc, &devOption_);
    media_ = CreateMediaTypeLists(model_->file, model_->desc);
    // These setters publish the model through process-wide pointers; the fixture keeps ownership
    // of what they point to.
    SetDeviceDescription(model_->desc);
    SetDeviceOptionTable(table_);
    SetMediaTypeLists(media_);
    // Acquisition is on by default here; the test that expects no device contact switches it off
    // again.
    devOption_.autoAcquisition = 1;

    for (const char* name : {"device", "middle"}) {
      std::u16string port = u"IP_" + vlmtest::U16(name), address = vlmtest::U16(sim_.Address(name));
      VlmPortSetup setup{port.c_str(), u"Standard TCP/IP Port", address.c_str(), nullptr};
      // The port must exist before the printer that names it is added.
      ASSERT_TRUE(VlmAddPort(&setup));
      std::u16string printer = vlmtest::U16(name);
      VlmPrinterSetup p = {printer.c_str(), u"QX380-2 Series", port.c_str(), PRINTER_ATTRIBUTE_LOCAL};
      ASSERT_TRUE(AddPrinterWithDriverPackage(p, vlmtest::U16(VLM_TEST_DRIVER_DIR).c_str()));
    }
    printer_ = drvtest::OpenAdmin(u"device");
    OemDevLoadBuiltInDefaults(*oemdev_);
    oemdev_->nUserType = 1;
    // 12 bytes are five UTF-16 characters and the terminator; "sales" below has the same length.
    std::memcpy(oemdev_->szAuthUserName, u"alice", 12);
    SetPassword(oemdev_->szAuthUserPass, &oemdev_->wAuthUserPassLen, "pw1");
    std::memcpy(oemdev_->szDeptName, u"sales", 12);
    SetPassword(oemdev_->szDeptPass, &oemdev_->wDeptPassLen, "d1");
    record_ = QAPICom_Create();
  }
  // The shared pointers are set to null before the table and the lists are freed, so they do not
  // point at released memory when the next test starts.
  void TearDown() override {
    QAPICom_Delete(record_);
    ClosePrinter(printer_);
    SetDeviceDescription(nullptr);
    SetDeviceOptionTable(nullptr);
    SetMediaTypeLists(nullptr);
    FreeDeviceOptionTable(table_);
    FreeMediaTypeLists(media_);
    QapiUnloadLibrary();
    DDProc_Unbind();
  }
  // The array size is deduced, so the whole field is cleared and a shorter password leaves no rest
  // of a longer one. The text must fit into N bytes; "pw1" is stored as three bytes with length 3.
  template <size_t N>
  void SetPassword(BYTE (&field)[N], WORD* length, const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::strlen(text));
    *length = WORD(std::strlen(text));  // the model's cipher is not loaded here: stored as typed
  }
  // Goes from the option's name to its table row, takes the index chosen for that row in
  // devOption_ and returns the keyword of that value. The option must exist in the table, as the
  // row is used directly.
  const char* Selected(const char* option) {
    const DeviceOptionRow* row = FindDeviceOption(table_, option);
    return OptionRowAt(row->values, int(devOption_.optionIndex[row->index]))->keyword;
  }
  int Count(const char* printer, const char* request) { return sim_.Count(printer, request); }

  // Declared first and therefore destroyed last, after the model, the simulator and the temporary
  // folder.
  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  devsim::Simulator sim_;
  std::unique_ptr<drvtest::OpenModel> model_;
  DeviceOptionTable* table_ = nullptr;
  MediaTypeLists* media_ = nullptr;
  DevOption devOption_{};
  std::unique_ptr<OEMDEV> oemdev_ = std::make_unique<OEMDEV>();
  HANDLE printer_ = nullptr;
  // Carries the device's answers from one call to the next. Tests that need a new contact create a
  // record of their own instead.
  QapiComRecord* record_ = nullptr;
};

// Makes the three print-start calls in sequence with one shared record. The counters at the end
// show that the later calls worked from the first one's answers.
TEST_F(Bidi, PrintStartReusesTheCheckAndCapabilityAndStoresTheKey) {
  char address[64];
  ASSERT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, u"device", record_, &devOption_, address, sizeof address), 1);
  // The address buffer is filled by the first call and passed on to the two that follow.
  EXPECT_EQ(address, sim_.Address("device"));
  EXPECT_STREQ(Selected("DevUserAuthentication"), "DevUserAuthentic_Engin");
  EXPECT_STREQ(Selected("DevAccountTrack"), "DevAccountTrack_Ena");
  EXPECT_STREQ(Selected("OpFinisher"), "OpInnerFinisher");  // acquired at print start too

  LONG authType = 0;
  ASSERT_EQ(Bidi_PrintStart_IsCommunicate(printer_, &devOption_, record_, address, &authType), 1);
  // 3 for a device that authenticates users itself; the middle server test expects 4 from the same
  // call.
  EXPECT_EQ(authType, 3);

  char error[64] = "stale";
  EXPECT_EQ(Bidi_PrintStart_VerifyAndEncryptKey(printer_, address, record_, oemdev_.get(), &devOption_, error,
                                                sizeof error, FALSE),
            0u);
  EXPECT_EQ(devOption_.encryptionKey, 1);  // a user-defined key
  EXPECT_EQ(devOption_.deviceKeyLength, 20);  // at most 20 characters of it, stored as the model stores passwords
  EXPECT_EQ(std::string(reinterpret_cast<char*>(devOption_.deviceKeyText), 20), "0123456789abcdefghij");

  // Three calls, yet one check and one capability request: repeating either would raise its
  // counter to 2. The single login is matched by a single logout, so no login stays open on the
  // device.
  EXPECT_EQ(Count("device", "check"), 1);
  EXPECT_EQ(Count("device", "capability"), 1);
  EXPECT_EQ(Count("device", "login"), 1);
  EXPECT_EQ(Count("device", "logout"), 1);
  EXPECT_EQ(Count("device", "encryption"), 1);
  DWORD flag = 0;
  EXPECT_TRUE(MidSvReg_GetUpdateFlag(printer_, RegistryVendorName, &flag));
  EXPECT_EQ(flag, 1u);
}

// Both refusals return 4, so the error text alone tells a wrong user password from a wrong
// department password.
TEST_F(Bidi, RefusedLoginIsNeverTheSuccessCode) {
  std::string address = sim_.Address("device");
  // A caller with no use for the address may pass null with size 0.
  ASSERT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, u"device", record_, &devOption_, nullptr, 0), 1);
  struct Case {
    const char* name;
    const char* password;
    const char* department;
    DWORD result;
    const char* error;
  } cases[] = {
      {"wrong password", "nope", "d1", 4, "AuthIllegalPassword"},
      {"wrong department", "pw1", "xx", 4, "AuthIllegalPasswordTrack"},
  };
  for (const Case& c : cases) {
    // Both passwords are set for each case, since the previous one left a wrong value in one of
    // them.
    SetPassword(oemdev_->szAuthUserPass, &oemdev_->wAuthUserPassLen, c.password);
    SetPassword(oemdev_->szDeptPass, &oemdev_->wDeptPassLen, c.department);
    // Reset for each case, so the zero length checked below shows that this call stored no key.
    devOption_.encryptionKey = 0;
    devOption_.deviceKeyLength = 0;
    char error[64] = {};
    EXPECT_EQ(Bidi_PrintStart_VerifyAndEncryptKey(printer_, address.c_str(), record_, oemdev_.get(), &devOption_,
                                                  error, sizeof error, FALSE),
              c.result)
        << c.name;
    EXPECT_STREQ(error, c.error) << c.name;
    EXPECT_EQ(devOption_.deviceKeyLength, 0) << c.name;  // no key without a login
  }
  // No device at the address: no session, 1.
  QapiComRecord* fresh = QAPICom_Create();
  // Uses a new record, so the answers that record_ already holds for the device play no part. Null
  // with size 0 is accepted for the error text as well.
  EXPECT_EQ(Bidi_PrintStart_VerifyAndEncryptKey(printer_, "127.0.0.1:1", fresh, oemdev_.get(), &devOption_, nullptr,
                                                0, FALSE),
            1u);
  // The check answered (cached), access then fails: a failure code, not 0.
  sim_.SetFaults("device", devsim::Faults{false, 0, false, false, false});
  // Opening a session once and cleaning it up leaves the check's answer in the record for the call
  // below.
  QapiSession* s = QAPI_OpenSession(5.0, fresh, address.c_str());
  ASSERT_NE(s, nullptr);
  QAPI_Cleanup(s);
  // Differs from the faults set above in the fourth member alone, so the session opened there and
  // the failure expected below come down to that one setting.
  sim_.SetFaults("device", devsim::Faults{false, 0, false, true, false});
  // Pins down just that the code is not 0; which failure code comes back is left open.
  EXPECT_NE(Bidi_PrintStart_VerifyAndEncryptKey(printer_, address.c_str(), fresh, oemdev_.get(), &devOption_,
                                                nullptr, 0, FALSE),
            0u);
  QAPICom_Delete(fresh);
}

// Exercises the direct login check, first against the device with a right and a wrong password,
// then for a printer that has no device address.
TEST_F(Bidi, VerifyGivesTheDevicesCodeAndNeverSuccessWithoutADevice) {
  // The settings know the device's authentication (user authentication on).
  ASSERT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, u"device", record_, &devOption_, nullptr, 0), 1);
  struct Case {
    const char* name;
    const char* password;
    DWORD result;
    const char* error;
  } cases[] = {{"right", "pw1", 0, ""}, {"wrong", "bad", 4, "AuthIllegalPassword"}};
  for (const Case& c : cases) {
    SetPassword(oemdev_->szAuthUserPass, &oemdev_->wAuthUserPassLen, c.password);
    char error[64] = {};
    // The right password must give 0 with an empty error text, the wrong one 4 with a reason.
    EXPECT_EQ(Bidi_VerifyLogin(nullptr, printer_, record_, &devOption_, oemdev_.get(), error, sizeof error, FALSE),
              c.result)
        << c.name;
    EXPECT_STREQ(error, c.error) << c.name;
  }
  // A printer whose device has no address: a failure, and "UpdateFlag" stays 1.
  VlmPrinterSetup local = {u"local", u"QX380-2 Series", u"LPT1:", PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(AddPrinterWithDriverPackage(local, vlmtest::U16(VLM_TEST_DRIVER_DIR).c_str()));
  HANDLE lpt = drvtest::OpenAdmin(u"local");
  EXPECT_EQ(Bidi_VerifyLogin(nullptr, lpt, record_, &devOption_, oemdev_.get(), nullptr, 0, FALSE), 1u);
  // Starts at 7 so that a value of 1 can come only from the registry. The expectation accepts a
  // flag that is absent or equal to 1, and fails for a stored flag with another value.
  DWORD flag = 7;
  EXPECT_FALSE(MidSvReg_GetUpdateFlag(lpt, RegistryVendorName, &flag) && flag != 1);
  ClosePrinter(lpt);
  // One login for each of the two cases; the printer without an address added none.
  EXPECT_EQ(Count("device", "login"), 2);
}

// With acquisition and verification both off, the entry points return their ordinary results (1,
// 0, 0 and 1) without a request going out.
TEST_F(Bidi, NothingOnMeansNoDeviceContact) {
  devOption_.autoAcquisition = 0;
  devOption_.verifyAuthentic = 0;
  char address[16] = "stale";
  EXPECT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, u"device", record_, &devOption_, address, sizeof address), 1);
  // The buffer held "stale", so the empty string shows that the address is cleared rather than
  // left untouched.
  EXPECT_EQ(address[0], 0);
  EXPECT_EQ(Bidi_PrnterEvent_Initialize(printer_, u"device", record_, oemdev_.get(), &devOption_), 0);
  // "x" is no usable address, so a result of 0 also shows that no connection was tried.
  EXPECT_EQ(Bidi_PrintStart_GetEncryptionKey(printer_, "x", record_, oemdev_.get(), &devOption_), 0);
  EXPECT_EQ(Bidi_DocumentEvent_CreateDC(printer_, u"device", &devOption_), 1);
  for (const char* r : {"check", "mib/access", "mib/info"}) EXPECT_EQ(Count("device", r), 0) << r;
}

// A single call at the printer event must bring in the installed options, the authentication type
// and the encryption key.
TEST_F(Bidi, PrinterEventAcquiresOptionsAndTheKey) {
  EXPECT_EQ(Bidi_PrnterEvent_Initialize(printer_, u"device", record_, oemdev_.get(), &devOption_), 0);
  EXPECT_STREQ(Selected("OpFinisher"), "OpInnerFinisher");
  EXPECT_STREQ(Selected("DevUserAuthentication"), "DevUserAuthentic_Engin");
  EXPECT_EQ(devOption_.encryptionKey, 1);
  // A device that does not answer: the address is there, the device-API part fails.
  setenv("VLMDRVXO_TIMEOUT_MS", "300", 1);
  // The 300 ms timeout set just before is shorter than the 1000 given here, so the wait ends
  // before an answer arrives.
  sim_.SetFaults("device", devsim::Faults{false, 1000, false, false, false});
  QapiComRecord* fresh = QAPICom_Create();
  // Needs the new record: with record_ the answers from the first call could hide the unresponsive
  // device.
  EXPECT_EQ(Bidi_PrnterEvent_Initialize(printer_, u"device", fresh, oemdev_.get(), &devOption_), 15);
  QAPICom_Delete(fresh);
  // The variable belongs to the process, so leaving it set would shorten the timeout for later
  // tests.
  unsetenv("VLMDRVXO_TIMEOUT_MS");
}

// Starts from a cache one revision behind and follows what a renewal writes: the counter, the
// revision, the reset flag, the update flag and the stored entry fields.
TEST_F(Bidi, NewMiddleServerRevisionRebuildsTheCacheAndWrapsTheCount) {
  HANDLE middle = drvtest::OpenAdmin(u"middle");
  const LPCWSTR maker = RegistryVendorName;
  // One renewal from this value must lead to 1, not to 2147483647 or 0.
  ASSERT_TRUE(MidSvReg_SetUpdateCount(middle, maker, 2147483646));
  // Revision 6 is stored while the simulator reports 7; this difference is what triggers the
  // rebuild.
  ASSERT_TRUE(MidSvReg_SetRenewalFlagValue(middle, maker, 6));
  // Starts at 0 so that the 1 read back later must come from the renewal.
  ASSERT_TRUE(MidSvReg_SetResetFlagValue(middle, maker, 0));
  LONG authType = 0;
  std::string address = sim_.Address("middle");
  ASSERT_EQ(Bidi_PrintStart_IsCommunicate(middle, &devOption_, record_, address.c_str(), &authType), 1);
  EXPECT_EQ(authType, 4);
  DWORD count = 0, renewal = 0, reset = 0, flag = 0;
  EXPECT_TRUE(MidSvReg_GetUpdateCount(middle, maker, &count));
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(MidSvReg_GetRenewalFlagValue(middle, maker, &renewal));
  EXPECT_EQ(renewal, 7u);
  EXPECT_TRUE(MidSvReg_GetResetFlagValue(middle, maker, &reset));
  EXPECT_EQ(reset, 1u);
  EXPECT_TRUE(MidSvReg_GetUpdateFlag(middle, maker, &flag));
  EXPECT_EQ(flag, 1u);
  auto cached = std::make_unique<MiddleServerSetting>();
  ASSERT_TRUE(ControlInfo_Load(middle, maker, cached.get()));
  // Matches the two fields, user and code, that the simulated server announces.
  EXPECT_EQ(cached->fieldCount, 2);
  EXPECT_STREQ(cached->fields[0].label, "User");
  // The getter is given no size, so the buffer has to hold a complete record.
  std::string tmp(kInterimUIRecordSize, 0);
  EXPECT_TRUE(MidSvReg_GetInterimUITmp(middle, maker, reinterpret_cast<BYTE*>(tmp.data())));

  // A registered user logs in with the items of the stored entries (the
  // defaults: an empty user text and the number 0).
  oemdev_->nUserType = 1;
  char error[64] = {};
  EXPECT_EQ(Bidi_PrintStart_VerifyAndEncryptKey(middle, address.c_str(), record_, oemdev_.get(), &devOption_, error,
                                                sizeof error, TRUE),
            0u)
      << error;
  EXPECT_EQ(Count("middle", "login"), 1);

  // The same revision again: the cache is current and nothing is fetched.
  ASSERT_EQ(Bidi_PrintStart_IsCommunicate(middle, &devOption_, record_, address.c_str(), &authType), 1);
  // The counter is a running total: the single fetch belongs to the first call, and a second fetch
  // would make it 2.
  EXPECT_EQ(Count("middle", "middleserver"), 1);
  EXPECT_TRUE(MidSvReg_GetUpdateCount(middle, maker, &count));
  // Still 1, because a revision that has not changed must not advance the update count.
  EXPECT_EQ(count, 1u);
  ClosePrinter(middle);
}

}  // namespace

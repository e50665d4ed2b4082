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

#include "stores/auth/auth_store.h"
#include "device/bidi/bidi.h"
#include "device/bidi/bidi_front.h"
#include "device_sim.h"
#include "uikit/mdlib/model_library.h"
#include "device/midsv/control_info.h"
#include "model/switches.h"
#include "model/trays.h"
#include "device/bidi/bidi_steps.h"
#include "device/qapi/qapi_binding.h"
#include "records/devoption.h"
#include "state/state.h"
#include "vlmplat/useract.h"
#include "testing/model_fixture.h"
#include "testsupport/device_certificate.h"

namespace {

const char kDevices[] = R"json({"printers": [
 {"name": "device", "check": {"secure": 1},
  "auth": {"type": "Device", "account_track": "Password"},
  "accounts": [{"user": "alice", "password": "pw1"}],
  "departments": [{"name": "sales", "password": "d1"}],
  "encryption": {"kind": "UserDefined", "key": "0123456789abcdefghijKLMN"},
  "options": {"OpFinisher": "OpInnerFinisher"},
  "header_footer": [{"state": "On", "name": "Confidential", "header": "Top"}],
  "overlays": [{"number": 3, "name": "Letterhead", "paper": "A4"}],
  "copy_protect": [{"slot": 2, "registered": 1, "name": "COPY"}],
  "profiles": [{"state": "On", "name": "Proof", "class": "Prtr", "space": "CMYK"}]},
 {"name": "closed", "faults": {"refuse": 1}},
 {"name": "open", "check": {"secure": 0}, "overlays": [{"number": 5, "name": "Invoice", "paper": "A4"}]},
 {"name": "plain", "check": {"secure": 0}, "auth": {"type": "Device"},
  "accounts": [{"user": "alice", "password": "pw1"}]},
 {"name": "other", "check": {"secure": 1}, "auth": {"type": "Device"},
  "accounts": [{"user": "alice", "password": "pw1"}],
  "encryption": {"kind": "UserDefined", "key": "other-key"},
  "options": {"OpMachine": "QX450-2", "OpFinisher": "OpSaddleFinisher"}},
 {"name": "fordriver", "check": {"secure": 1, "driver_password_mode": 1}, "driver_password": "dp",
  "auth": {"type": "Device"}, "accounts": [{"user": "alice", "password": "pw1"}],
  "encryption": {"kind": "FactoryDefault", "key": "driver-key"},
  "header_footer": [{"state": "On", "name": "ForDriver"}]},
 {"name": "refusing", "check": {"secure": 1, "refuse_driver": 1},
  "options": {"OpFinisher": "OpSaddleFinisher"}},
 {"name": "flood", "check": {"secure": 1}, "auth": {"type": "Device"},
  "options": {"OpFinisher": "OpInnerFinisher"}},
 {"name": "middle", "check": {"secure": 1},
  "auth": {"type": "MiddleServer", "revision": 7},
  "middle_server": {"name": "Form", "trailer": "tr",
    "fields": [{"id": "user", "label": "User", "kind": 1, "input": 3},
               {"id": "code", "label": "Code", "kind": 2}],
    "accept": {"user": "", "code": "0"}}}
]})json";

class Bidi : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim_.Start(kDevices, error)) << error;
    for (const char* file : {"VLMDRVXO.DLL", "VLMDRVXD.DLL", "VLMDRVXK.DAT"})
      std::filesystem::copy_file(std::string(VLM_TEST_DRIVER_DIR) + "/" + file, folder_.file(file));
    std::ofstream(folder_.file("VLMDRVXD.CFG")) << "network 1\n";
    SetUiProcInst(LoadLibraryW(vlmtest::U16(folder_.file("VLMDRVXO.DLL")).c_str()));
    QapiLock_Initialize();
    ASSERT_NE(QapiLoadLibrary(), nullptr);
    ASSERT_TRUE(DDProc_Bind());

    model_ = std::make_unique<drvtest::OpenModel>(std::string(VLM_TEST_DRIVER_DIR) + "/VLMDRVXD.VPD");
    table_ = LoadDeviceOptionTable(model_->file, model_->desc, &devOption_);
    media_ = CreateMediaTypeLists(model_->file, model_->desc);
    SetDeviceDescription(model_->desc);
    SetDeviceOptionTable(table_);
    SetMediaTypeLists(media_);
    devOption_.AutoAcquisition = 1;

    for (const char* name : {"device", "middle", "fordriver", "closed", "other", "plain", "flood", "refusing", "open"}) {
      std::u16string port = u"IP_" + vlmtest::U16(name), address = vlmtest::U16(sim_.Address(name));
      VlmPortSetup setup{port.c_str(), u"Standard TCP/IP Port", address.c_str(), nullptr};
      ASSERT_TRUE(VlmAddPort(&setup));
      std::u16string printer = vlmtest::U16(name);
      VlmPrinterSetup p = {printer.c_str(), u"QX380-2 Series", port.c_str(), PRINTER_ATTRIBUTE_LOCAL};
      ASSERT_TRUE(AddPrinterWithDriverPackage(p, vlmtest::U16(VLM_TEST_DRIVER_DIR).c_str()));
      // The administrator names the certificate of a device with secure sessions.
      if (std::string pem = sim_.Certificate(name); !pem.empty()) {
        HANDLE admin = drvtest::OpenAdmin(printer.c_str());
        ASSERT_TRUE(vlmtest::NameDeviceCertificate(admin, pem, folder_.file(std::string(name) + ".pem")));
        ClosePrinter(admin);
      }
    }
    printer_ = drvtest::OpenAdmin(u"device");
    OemDevLoadBuiltInDefaults(*oemdev_);
    oemdev_->nUserType = 1;
    std::memcpy(oemdev_->szAuthUserName, u"alice", 12);
    SetPassword(oemdev_->szAuthUserPass, &oemdev_->wAuthUserPassLen, "pw1");
    std::memcpy(oemdev_->szDeptName, u"sales", 12);
    SetPassword(oemdev_->szDeptPass, &oemdev_->wDeptPassLen, "d1");
    record_ = QAPICom_Create();
  }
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
  template <size_t N>
  void SetPassword(BYTE (&field)[N], WORD* length, const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, std::strlen(text));
    *length = WORD(std::strlen(text));  // the model's cipher is not loaded here: stored as typed
  }
  const char* Selected(const char* option) {
    const DeviceOptionRow* row = FindDeviceOption(table_, option);
    return OptionRowAt(row->values, int(devOption_.OptionIndex[row->index]))->keyword;
  }
  int Count(const char* printer, const char* request) { return sim_.Count(printer, request); }

  vlmtest::TempSysRoot root_;
  vlmtest::TempDir folder_;
  devsim::Simulator sim_;
  std::unique_ptr<drvtest::OpenModel> model_;
  DeviceOptionTable* table_ = nullptr;
  MediaTypeLists* media_ = nullptr;
  DevOption devOption_{};
  std::unique_ptr<OEMDEV> oemdev_ = std::make_unique<OEMDEV>();
  HANDLE printer_ = nullptr;
  QapiComRecord* record_ = nullptr;
};

TEST_F(Bidi, PrintStartReusesTheCheckAndCapabilityAndStoresTheKey) {
  char address[64];
  ASSERT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, u"device", record_, &devOption_, address, sizeof address), 1);
  EXPECT_EQ(address, sim_.Address("device"));
  EXPECT_STREQ(Selected("DevUserAuthentication"), "DevUserAuthentic_Engin");
  EXPECT_STREQ(Selected("DevAccountTrack"), "DevAccountTrack_Ena");
  EXPECT_STREQ(Selected("OpFinisher"), "OpInnerFinisher");  // acquired at print start too

  LONG authType = 0;
  ASSERT_EQ(Bidi_PrintStart_IsCommunicate(printer_, &devOption_, record_, address, &authType), 1);
  EXPECT_EQ(authType, 3);

  char error[64] = "stale";
  EXPECT_EQ(Bidi_PrintStart_VerifyAndEncryptKey(printer_, address, record_, oemdev_.get(), &devOption_, error,
                                                sizeof error, FALSE),
            0u);
  EXPECT_EQ(devOption_.EncryptionKey, 1);  // a user-defined key
  EXPECT_EQ(devOption_.EncryptionKeyLen, 20);  // at most 20 characters of it, stored as the model stores passwords
  EXPECT_EQ(std::string(reinterpret_cast<char*>(devOption_.EncryptionKeyData), 20), "0123456789abcdefghij");

  // The session's check, and the one that finds the secure port of the
  // option request (the printer names the device's certificate).
  EXPECT_EQ(Count("device", "check"), 2);
  EXPECT_EQ(Count("device", "capability"), 1);
  EXPECT_EQ(Count("device", "login"), 1);
  EXPECT_EQ(Count("device", "logout"), 1);
  EXPECT_EQ(Count("device", "encryption"), 1);
  DWORD flag = 0;
  EXPECT_TRUE(MidSvReg_GetUpdateFlag(printer_, RegistryVendorName, &flag));
  EXPECT_EQ(flag, 1u);
}

// A job's start has one budget of device time for all its queries: the
// print start's calls get what its DC creation's query left (the record
// carries what was spent). Spent, no call asks the device: the job keeps its
// options, a login is no pass, and the job says so once. With time left the
// calls ask (the user's time between them not counted), and add what they
// took, never past the budget.
TEST_F(Bidi, PrintStartAsksNothingOnceTheJobsDeviceTimeIsSpent) {
  const DWORD notes = VlmDebugOutputCount();
  record_->deviceMs = kDeviceQueryBoundMs;
  const DevOption before = devOption_;
  char address[64] = {};
  EXPECT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, u"device", record_, &devOption_, address, sizeof address), 0);
  EXPECT_EQ(std::memcmp(&before, &devOption_, sizeof before), 0);
  LONG authType = 0;
  EXPECT_EQ(Bidi_PrintStart_IsCommunicate(printer_, &devOption_, record_, address, &authType), 0);
  char refused[64] = {};
  EXPECT_NE(Bidi_PrintStart_VerifyAndEncryptKey(printer_, address, record_, oemdev_.get(), &devOption_, refused,
                                                sizeof refused, FALSE),
            0u);
  EXPECT_EQ(Bidi_PrintStart_GetEncryptionKey(printer_, address, record_, oemdev_.get(), &devOption_), 0);
  for (const char* request : {"check", "access", "capability", "login", "encryption", "mib/info"})
    EXPECT_EQ(Count("device", request), 0) << request;
  ASSERT_EQ(VlmDebugOutputCount(), notes + 1);
  WCHAR note[320] = {};
  VlmGetDebugOutput(notes, note, 320);
  EXPECT_EQ(std::u16string(note), u"The device at " + vlmtest::U16(sim_.Address("device")) +
                                      u" did not answer in time (a job asks it for at most 10 seconds). The job "
                                      u"asks it nothing more.\n");

  QapiComRecord* left = QAPICom_Create();
  const DWORD spent = kDeviceQueryBoundMs - 5000;
  left->deviceMs = spent;
  const DWORD started = GetTickCount();
  EXPECT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, u"device", left, &devOption_, address, sizeof address), 1);
  const DWORD took = GetTickCount() - started;
  EXPECT_GE(left->deviceMs, spent);
  EXPECT_LE(left->deviceMs - spent, took);
  // The time the user takes between the calls (the popup) is not the device's.
  left->deviceMs = kDeviceQueryBoundMs - 2000;
  Sleep(2500);
  char error[64] = {};
  EXPECT_EQ(Bidi_PrintStart_VerifyAndEncryptKey(printer_, address, left, oemdev_.get(), &devOption_, error,
                                                sizeof error, FALSE),
            0u);
  EXPECT_EQ(Count("device", "login"), 1);
  // A call given the last millisecond adds what it took, which may round to
  // none, and never passes the budget however long it took.
  left->deviceMs = kDeviceQueryBoundMs - 1;
  Bidi_PrintStart_IsCommunicate(printer_, &devOption_, left, address, &authType);
  EXPECT_GE(left->deviceMs, kDeviceQueryBoundMs - 1);
  EXPECT_LE(left->deviceMs, kDeviceQueryBoundMs);
  QAPICom_Delete(left);
}

TEST_F(Bidi, RefusedLoginIsNeverTheSuccessCode) {
  std::string address = sim_.Address("device");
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
    SetPassword(oemdev_->szAuthUserPass, &oemdev_->wAuthUserPassLen, c.password);
    SetPassword(oemdev_->szDeptPass, &oemdev_->wDeptPassLen, c.department);
    devOption_.EncryptionKey = 0;
    devOption_.EncryptionKeyLen = 0;
    char error[64] = {};
    EXPECT_EQ(Bidi_PrintStart_VerifyAndEncryptKey(printer_, address.c_str(), record_, oemdev_.get(), &devOption_,
                                                  error, sizeof error, FALSE),
              c.result)
        << c.name;
    EXPECT_STREQ(error, c.error) << c.name;
    EXPECT_EQ(devOption_.EncryptionKeyLen, 0) << c.name;  // no key without a login
  }
  // No device at the address: no session, 1.
  QapiComRecord* fresh = QAPICom_Create();
  EXPECT_EQ(Bidi_PrintStart_VerifyAndEncryptKey(printer_, "127.0.0.1:1", fresh, oemdev_.get(), &devOption_, nullptr,
                                                0, FALSE),
            1u);
  // The check answered (cached), access then fails: a failure code, not 0.
  sim_.SetFaults("device", devsim::Faults{false, 0, false, false, false});
  QapiSession* s = QAPI_OpenSession(5.0, fresh, address.c_str());
  ASSERT_NE(s, nullptr);
  QAPI_Cleanup(s);
  sim_.SetFaults("device", devsim::Faults{false, 0, false, true, false});
  EXPECT_NE(Bidi_PrintStart_VerifyAndEncryptKey(printer_, address.c_str(), fresh, oemdev_.get(), &devOption_,
                                                nullptr, 0, FALSE),
            0u);
  QAPICom_Delete(fresh);
}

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
  DWORD flag = 7;
  EXPECT_FALSE(MidSvReg_GetUpdateFlag(lpt, RegistryVendorName, &flag) && flag != 1);
  ClosePrinter(lpt);
  EXPECT_EQ(Count("device", "login"), 2);
}

TEST_F(Bidi, CredentialsCrossAPlainChannelOnlyWhereTheAdministratorAllowsIt) {
  HANDLE plain = drvtest::OpenAdmin(u"plain");
  ASSERT_EQ(Bidi_PrintStart_GetAuthCapability(plain, u"plain", record_, &devOption_, nullptr, 0), 1);
  char error[64] = {};
  EXPECT_EQ(Bidi_VerifyLogin(nullptr, plain, record_, &devOption_, oemdev_.get(), error, sizeof error, FALSE),
            kQapiInsecureChannel);
  EXPECT_STREQ(error, kQapiInsecureChannelText);
  EXPECT_EQ(Count("plain", "login"), 0);

  DWORD allow = 1;
  std::u16string name(bidi::kPlainCredentialTransport);
  // A user of the printer cannot lower the policy for everyone.
  PRINTER_DEFAULTSW use = {nullptr, nullptr, PRINTER_ACCESS_USE};
  HANDLE user = nullptr;
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"plain"), &user, &use));
  EXPECT_EQ(SetPrinterDataW(user, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&allow), sizeof allow),
            DWORD(ERROR_ACCESS_DENIED));
  ClosePrinter(user);
  // A value of another type allows nothing.
  EXPECT_EQ(SetPrinterDataW(plain, name.data(), REG_SZ, reinterpret_cast<LPBYTE>(&allow), sizeof allow),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Bidi_VerifyLogin(nullptr, plain, record_, &devOption_, oemdev_.get(), nullptr, 0, FALSE),
            kQapiInsecureChannel);

  ASSERT_EQ(SetPrinterDataW(plain, name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&allow), sizeof allow),
            DWORD(ERROR_SUCCESS));
  EXPECT_EQ(Bidi_VerifyLogin(nullptr, plain, record_, &devOption_, oemdev_.get(), error, sizeof error, FALSE), 0u);
  EXPECT_EQ(Count("plain", "login"), 1);
  ClosePrinter(plain);
}

TEST_F(Bidi, NothingOnMeansNoDeviceContact) {
  devOption_.AutoAcquisition = 0;
  devOption_.VerifyAuthentic = 0;
  char address[16] = "stale";
  EXPECT_EQ(Bidi_PrintStart_GetAuthCapability(printer_, u"device", record_, &devOption_, address, sizeof address), 1);
  EXPECT_EQ(address[0], 0);
  EXPECT_EQ(Bidi_PrnterEvent_Initialize(printer_, u"device", record_, oemdev_.get(), &devOption_), 0);
  EXPECT_EQ(Bidi_PrintStart_GetEncryptionKey(printer_, "x", record_, oemdev_.get(), &devOption_), 0);
  EXPECT_EQ(Bidi_DocumentEvent_CreateDC(printer_, u"device", &devOption_), 1);
  for (const char* r : {"check", "mib/access", "mib/info"}) EXPECT_EQ(Count("device", r), 0) << r;
}

TEST_F(Bidi, PrinterEventAcquiresOptionsAndTheKey) {
  EXPECT_EQ(Bidi_PrnterEvent_Initialize(printer_, u"device", record_, oemdev_.get(), &devOption_), 0);
  EXPECT_STREQ(Selected("OpFinisher"), "OpInnerFinisher");
  EXPECT_STREQ(Selected("DevUserAuthentication"), "DevUserAuthentic_Engin");
  EXPECT_EQ(devOption_.EncryptionKey, 1);
}

// A device whose options could not be acquired is a failed printer event
// with the reason as the last error, and the settings keep what they had;
// one that gives its options but fails the device-API part reports that.
TEST_F(Bidi, PrinterEventThatGotNoOptionsFails) {
  struct Case {
    const char16_t* printer;
    devsim::Faults faults;
    LONG result;
    DWORD error;
  } cases[] = {
      {u"flood", {false, 0, false, false, 5000000, false}, 11, ERROR_MESSAGE_EXCEEDS_MAX_SIZE},
      {u"device", {false, 1000, false, false, false}, 11, ERROR_TIMEOUT},
      {u"device", {false, 0, false, true, false}, 11, ERROR_INVALID_DATA},
      {u"closed", {}, 11, ERROR_CONNECTION_REFUSED},
  };
  for (const Case& c : cases) {
    const std::string name = vlmtest::U8(c.printer);
    SCOPED_TRACE(name);
    sim_.SetFaults(name, c.faults);
    if (c.faults.slowMs) setenv("VLMDRVXO_TIMEOUT_MS", "300", 1);  // a flood takes its time to refuse
    HANDLE printer = drvtest::OpenAdmin(c.printer);
    DevOption before = devOption_;
    QapiComRecord* fresh = QAPICom_Create();
    SetLastError(0);
    EXPECT_EQ(Bidi_PrnterEvent_Initialize(printer, c.printer, fresh, oemdev_.get(), &devOption_), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(std::memcmp(&before, &devOption_, sizeof before), 0) << "the settings changed";
    EXPECT_EQ(Count(name.c_str(), "access"), 0) << "the device-API part ran";
    QAPICom_Delete(fresh);
    ClosePrinter(printer);
    sim_.SetFaults(name, devsim::Faults{});
    unsetenv("VLMDRVXO_TIMEOUT_MS");
  }
  // A device that refuses the driver gives its options but no session.
  HANDLE refusing = drvtest::OpenAdmin(u"refusing");
  QapiComRecord* fresh = QAPICom_Create();
  EXPECT_EQ(Bidi_PrnterEvent_Initialize(refusing, u"refusing", fresh, oemdev_.get(), &devOption_), 15);
  EXPECT_STREQ(Selected("OpFinisher"), "OpSaddleFinisher");
  QAPICom_Delete(fresh);
  ClosePrinter(refusing);
}

TEST_F(Bidi, NewMiddleServerRevisionRebuildsTheCacheAndWrapsTheCount) {
  HANDLE middle = drvtest::OpenAdmin(u"middle");
  const LPCWSTR maker = RegistryVendorName;
  ASSERT_TRUE(MidSvReg_SetUpdateCount(middle, maker, 2147483646));
  ASSERT_TRUE(MidSvReg_SetRenewalFlagValue(middle, maker, 6));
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
  EXPECT_EQ(cached->fieldCount, 2);
  EXPECT_STREQ(cached->fields[0].label, "User");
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
  EXPECT_EQ(Count("middle", "middleserver"), 1);
  EXPECT_TRUE(MidSvReg_GetUpdateCount(middle, maker, &count));
  EXPECT_EQ(count, 1u);
  ClosePrinter(middle);
}

// The operations of the pages, the dialogs and the opening sheets, with the
// sheet's work area and the message boxes they show.
class BidiSheet : public Bidi {
 protected:
  void SetUp() override {
    Bidi::SetUp();
    ASSERT_TRUE(AllocMessagePool(MessagePool::MessageStr));
    for (DWORD slot : {7u, 8u, 152u, 153u, 154u, 290u, 438u, 441u, 447u}) Put(slot, u"#" + vlmtest::U16(std::to_string(slot)));
    native_->pDevHeaderFooter = headerFooter_.get();
    native_->pDevOverlay = overlays_.get();
    VlmResetMessageBoxes();
  }
  void TearDown() override {
    FreeMessagePool(MessagePool::MessageStr);
    VlmResetMessageBoxes();
    Bidi::TearDown();
  }
  static void Put(DWORD slot, const std::u16string& text) {
    auto* p = static_cast<WCHAR*>(GlobalLock(GetMessagePool(MessagePool::MessageStr)));
    std::memcpy(p + slot * MESSAGE_POOL_SLOT_UNITS, text.c_str(), (text.size() + 1) * 2);
    GlobalUnlock(GetMessagePool(MessagePool::MessageStr));
  }
  // "title/text icon" of each box shown, e.g. "#8/#441 i".
  static std::string Boxes() {
    std::string out;
    for (DWORD i = 0; i < VlmMessageBoxCount(); ++i) {
      VLM_MESSAGEBOX_RECORD r{};
      VlmGetMessageBox(i, &r);
      std::u16string caption = r.caption, text = r.text;
      out += (out.empty() ? "" : ", ") + std::string(caption.begin(), caption.end()) + "/" +
             std::string(text.begin(), text.end()) + ((r.type & 0xF0u) == MB_ICONWARNING ? " w" : " i");
    }
    VlmResetMessageBoxes();
    return out;
  }
  const HeaderFooterList& HeaderFooter() const { return *reinterpret_cast<HeaderFooterList*>(headerFooter_.get()); }
  const OverlayList& Overlays() const { return *reinterpret_cast<OverlayList*>(overlays_.get()); }

  std::unique_ptr<UIWorkArea> work_ = std::make_unique<UIWorkArea>();
  std::unique_ptr<UIWorkAreaNative> native_ = std::make_unique<UIWorkAreaNative>();
  std::unique_ptr<BYTE[]> headerFooter_ = std::make_unique<BYTE[]>(sizeof(HeaderFooterList));
  std::unique_ptr<BYTE[]> overlays_ = std::make_unique<BYTE[]>(sizeof(OverlayList));
};

TEST_F(BidiSheet, PageListsLandInTheirBuffersAfterTheSync) {
  Bidi_SyncAuthSettings(nullptr, printer_, record_, &devOption_, work_.get(), oemdev_.get());
  EXPECT_EQ(work_->szDeviceHost, sim_.Address("device"));
  EXPECT_STREQ(Selected("DevUserAuthentication"), "DevUserAuthentic_Engin");

  CopyProtectList copyProtect{};
  EXPECT_EQ(Bidi_GetCopyProtectStrings(nullptr, printer_, record_, &devOption_, oemdev_.get(), work_.get(),
                                       &copyProtect), 1);
  EXPECT_EQ(copyProtect.count, 1);
  EXPECT_STREQ(copyProtect.entries[0].name, "COPY");
  EXPECT_EQ(copyProtect.entries[0].slot, 2);

  EXPECT_EQ(Bidi_GetHeaderFooterList(nullptr, printer_, record_, &devOption_, oemdev_.get(), work_.get(),
                                     native_.get()), 1);
  EXPECT_EQ(work_->bDevHeaderFooterAcquired, 1u);
  EXPECT_STREQ(HeaderFooter().entries[0].name, "Confidential");

  EXPECT_EQ(Bidi_RefreshOverlayList(nullptr, printer_, record_, &devOption_, oemdev_.get(), work_.get(),
                                    native_.get()), 1);
  EXPECT_EQ(work_->bDevOverlayAcquired, 1u);
  EXPECT_EQ(Overlays().count, 1);
  EXPECT_STREQ(Overlays().entries[0].name, "Letterhead");

  auto profiles = std::make_unique<ResidentProfileList>();
  std::memset(profiles.get(), 0xEE, sizeof *profiles);  // cleared before the fetch
  EXPECT_EQ(Bidi_GetResidentProfiles(nullptr, printer_, record_, &devOption_, oemdev_.get(), work_.get(),
                                     profiles.get()), 1);
  EXPECT_EQ(profiles->count, 1);
  EXPECT_STREQ(profiles->entries[0].name, "Proof");
  EXPECT_EQ(profiles->entries[1].name[0], 0);

  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(Count("device", "login"), 4);
  EXPECT_EQ(Count("device", "logout"), 4);
  EXPECT_EQ(Count("device", "check"), 1);  // the sync asked afresh; the fetches reused it
  DWORD flag = 0;
  EXPECT_TRUE(MidSvReg_GetUpdateFlag(printer_, RegistryVendorName, &flag));
  EXPECT_EQ(flag, 1u);
}

TEST_F(BidiSheet, FailedFetchesTellTheUserWhatTheirFormPromises) {
  Bidi_SyncAuthSettings(nullptr, printer_, record_, &devOption_, work_.get(), oemdev_.get());
  // Long enough for a secure session's set-up on a busy machine, shorter than the slow device.
  setenv("VLMDRVXO_TIMEOUT_MS", "1500", 1);
  HANDLE closed = drvtest::OpenAdmin(u"closed");
  enum Fault { kNone, kWrongPassword, kNoUser, kRefused, kSlow, kGarbage, kFlood };
  struct Case {
    const char* name;
    Fault fault;
    bool refresh;
    const char* boxes;
  } cases[] = {
      {"wrong password, get", kWrongPassword, false, "#8/#441 i"},
      {"wrong password, refresh", kWrongPassword, true, "#8/#441 i"},
      {"no registered user and no account-only login", kNoUser, false, "#8/#441 i"},
      {"connection refused, get", kRefused, false, ""},
      {"connection refused, refresh", kRefused, true, "#7/#154 w"},
      {"slower than the timeout", kSlow, true, "#7/#154 w"},
      {"garbage", kGarbage, true, "#7/#154 w"},
      {"an oversized answer", kFlood, true, "#7/#154 w"},
  };
  for (const Case& c : cases) {
    SetPassword(oemdev_->szAuthUserPass, &oemdev_->wAuthUserPassLen, c.fault == kWrongPassword ? "nope" : "pw1");
    oemdev_->nUserType = c.fault == kNoUser ? 0 : 1;
    devsim::Faults f;
    f.slowMs = c.fault == kSlow ? 3000 : 0;
    f.garbage = c.fault == kGarbage;
    f.floodBytes = c.fault == kFlood ? 32L << 20 : 0;
    sim_.SetFaults("device", f);
    std::memset(overlays_.get(), 0x5A, sizeof(OverlayList));
    work_->bDevOverlayAcquired = 0;
    QapiComRecord* fresh = QAPICom_Create();  // nothing cached: the device is asked from the start
    HANDLE printer = c.fault == kRefused ? closed : printer_;
    BOOL got = c.refresh ? Bidi_RefreshOverlayList(nullptr, printer, fresh, &devOption_, oemdev_.get(),
                                                   work_.get(), native_.get())
                         : Bidi_GetOverlayList(nullptr, printer, fresh, &devOption_, oemdev_.get(), work_.get(),
                                               native_.get());
    QAPICom_Delete(fresh);
    EXPECT_EQ(got, 0) << c.name;
    EXPECT_EQ(Boxes(), c.boxes) << c.name;
    EXPECT_EQ(work_->bDevOverlayAcquired, 0u) << c.name;
    EXPECT_STREQ(Selected("DevUserAuthentication"), "DevUserAuthentic_Engin") << c.name;
  }
  sim_.SetFaults("device", devsim::Faults{});
  unsetenv("VLMDRVXO_TIMEOUT_MS");
  ClosePrinter(closed);
}

// A public user has no credentials for a list fetch: a device that neither
// authenticates nor tracks accounts lists its overlays without a login, one
// that authenticates still refuses with the login message.
TEST_F(BidiSheet, PublicUserFetchesWithoutLoginOnlyFromAnOpenDevice) {
  oemdev_->nUserType = 0;
  const struct {
    const char16_t* printer;
    BOOL result;
    const char* boxes;
    int logins;
  } cases[] = {{u"device", 0, "#8/#441 i", 0}, {u"open", 1, "", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(vlmtest::U8(c.printer));
    HANDLE printer = drvtest::OpenAdmin(c.printer);
    QapiComRecord* fresh = QAPICom_Create();
    work_->bDevOverlayAcquired = 0;
    EXPECT_EQ(Bidi_RefreshOverlayList(nullptr, printer, fresh, &devOption_, oemdev_.get(), work_.get(),
                                      native_.get()), c.result);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(work_->bDevOverlayAcquired, DWORD(c.result));
    EXPECT_EQ(Count(vlmtest::U8(c.printer).c_str(), "login"), c.logins);
    QAPICom_Delete(fresh);
    ClosePrinter(printer);
  }
  EXPECT_EQ(Overlays().count, 1);
  EXPECT_STREQ(Overlays().entries[0].name, "Invoice");
}

TEST_F(BidiSheet, DriverPasswordFetchesSkipTheLogin) {
  model_->desc->QAPIDriverUserPassword = 1;
  HANDLE printer = drvtest::OpenAdmin(u"fordriver");
  struct Case {
    const char16_t* password;
    bool refresh;
    BOOL result;
    const char* boxes;
  } cases[] = {
      {u"dp", false, 1, ""},
      {u"bad", false, 0, "#8/#447 i"},
      {u"bad", true, 0, "#8/#447 w"},
  };
  for (const Case& c : cases) {
    std::memset(work_->szDevInfoPass, 0, sizeof work_->szDevInfoPass);
    std::memcpy(work_->szDevInfoPass, c.password, std::char_traits<char16_t>::length(c.password) * 2);
    BOOL got = c.refresh ? Bidi_RefreshHeaderFooterList(nullptr, printer, record_, &devOption_, oemdev_.get(),
                                                        work_.get(), native_.get())
                         : Bidi_GetHeaderFooterList(nullptr, printer, record_, &devOption_, oemdev_.get(),
                                                    work_.get(), native_.get());
    EXPECT_EQ(got, c.result) << vlmtest::U8(c.password);
    EXPECT_EQ(Boxes(), c.boxes) << vlmtest::U8(c.password);
  }
  EXPECT_STREQ(HeaderFooter().entries[0].name, "");  // the refused fetch left a cleared list
  EXPECT_EQ(Count("fordriver", "login"), 0);
  EXPECT_EQ(Count("fordriver", "permanent"), 3);
  ClosePrinter(printer);
}

TEST_F(BidiSheet, ListsAfterAFavouriteFollowTheDocument) {
  Bidi_SyncAuthSettings(nullptr, printer_, record_, &devOption_, work_.get(), oemdev_.get());
  oemdev_->bHeadFooter = 1;
  oemdev_->nOverlay_Switch_op = 3;
  // A refused login fetches nothing and is no failure.
  SetPassword(oemdev_->szAuthUserPass, &oemdev_->wAuthUserPassLen, "nope");
  work_->bDevHeaderFooterAcquired = work_->bDevOverlayAcquired = 1;
  EXPECT_EQ(Bidi_UpdateDeviceLists(nullptr, printer_, nullptr, record_, &devOption_, oemdev_.get(), work_.get(),
                                   native_.get()), 1);
  EXPECT_EQ(work_->bDevHeaderFooterAcquired + work_->bDevOverlayAcquired, 0u);
  EXPECT_EQ(Count("device", "permanent") + Count("device", "fileinfo"), 0);

  SetPassword(oemdev_->szAuthUserPass, &oemdev_->wAuthUserPassLen, "pw1");
  EXPECT_EQ(Bidi_UpdateDeviceLists(nullptr, printer_, u"device", record_, &devOption_, oemdev_.get(), work_.get(),
                                   native_.get()), 1);
  EXPECT_EQ(work_->bDevHeaderFooterAcquired, 1u);
  EXPECT_EQ(work_->bDevOverlayAcquired, 1u);
  EXPECT_STREQ(Overlays().entries[0].name, "Letterhead");

  // A document that wants neither list clears the flags and asks nothing.
  oemdev_->bHeadFooter = 0;
  oemdev_->nOverlay_Switch_op = 0;
  sim_.ResetCounters("device");
  EXPECT_EQ(Bidi_UpdateDeviceLists(nullptr, printer_, u"device", record_, &devOption_, oemdev_.get(), work_.get(),
                                   native_.get()), 1);
  EXPECT_EQ(work_->bDevHeaderFooterAcquired + work_->bDevOverlayAcquired, 0u);
  EXPECT_EQ(Count("device", "access"), 0);
  EXPECT_EQ(Boxes(), "");
}

TEST_F(BidiSheet, SyncDropsTheUserWhenTheKindOfAuthenticationChanged) {
  struct Case {
    BYTE storedAuthType;
    BYTE userTypeAfter;
  } cases[] = {{4, 0}, {3, 1}};  // the device is no middle server
  for (const Case& c : cases) {
    ASSERT_TRUE(AuthReg_SetAuthType(printer_, RegistryVendorName, c.storedAuthType));
    ASSERT_TRUE(AuthReg_SetUserType(printer_, RegistryVendorName, 1));
    ASSERT_TRUE(MidSvReg_SetLastUpdateCount(printer_, RegistryVendorName, 0));
    oemdev_->nUserType = 1;
    Bidi_SyncAuthSettings(nullptr, printer_, record_, &devOption_, work_.get(), oemdev_.get());
    BYTE stored = 9;
    EXPECT_TRUE(AuthReg_GetUserType(printer_, RegistryVendorName, &stored));
    EXPECT_EQ(stored, c.userTypeAfter) << int(c.storedAuthType);
    EXPECT_EQ(oemdev_->nUserType, c.userTypeAfter) << int(c.storedAuthType);
  }
  EXPECT_EQ(Count("device", "check"), 2);  // each sync asks the device afresh
}

TEST_F(BidiSheet, OpeningSheetsAcquireOptionsListsAndTheKey) {
  oemdev_->bHeadFooter = 1;
  oemdev_->nOverlay_Switch_op = 3;
  ASSERT_TRUE(AuthReg_SaveUserSettings(printer_, RegistryVendorName, oemdev_.get()));
  auto blank = std::make_unique<OEMDEV>(*oemdev_);
  std::memset(blank->szAuthUserName, 0, sizeof blank->szAuthUserName);
  EXPECT_EQ(Bidi_DocumentPropertySheets_Init(printer_, u"device", record_, &devOption_, work_.get(), native_.get(),
                                             blank.get()), 0);
  EXPECT_STREQ(Selected("OpFinisher"), "OpInnerFinisher");
  EXPECT_STREQ(Selected("DevUserAuthentication"), "DevUserAuthentic_Engin");
  EXPECT_EQ(work_->szDeviceHost, sim_.Address("device"));
  EXPECT_EQ(work_->bUserAuthLoaded, 1u);  // the user's stored name came in for the login
  EXPECT_EQ(work_->bDevHeaderFooterAcquired, 1u);
  EXPECT_EQ(work_->bDevOverlayAcquired, 1u);
  EXPECT_EQ(work_->bDevUsb, 0u);

  DevOption fresh = devOption_;
  fresh.EncryptionKey = 0;
  fresh.EncryptionKeyLen = 0;
  fresh.OptionIndex[FindDeviceOption(table_, "OpFinisher")->index] = 0;
  DWORD changed[3] = {};
  work_->bUserAuthLoaded = 0;
  EXPECT_EQ(Bidi_DevicePropertySheets_Init(printer_, u"device", record_, &fresh, work_.get(), native_.get(),
                                           oemdev_.get(), &changed[0], &changed[1], &changed[2]), 0);
  EXPECT_EQ(changed[0], 1u);
  EXPECT_EQ(changed[2], 1u);
  EXPECT_EQ(fresh.EncryptionKey, 1);
  EXPECT_EQ(fresh.EncryptionKeyLen, 20);

  // No device behind the printer: the lookup's code, nothing asked.
  VlmPrinterSetup local = {u"local", u"QX380-2 Series", u"LPT1:", PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(AddPrinterWithDriverPackage(local, vlmtest::U16(VLM_TEST_DRIVER_DIR).c_str()));
  HANDLE lpt = drvtest::OpenAdmin(u"local");
  EXPECT_NE(Bidi_DocumentPropertySheets_Init(lpt, u"local", record_, &devOption_, work_.get(), native_.get(),
                                             oemdev_.get()), 0);
  EXPECT_EQ(work_->szDeviceHost[0], 0);
  ClosePrinter(lpt);
  EXPECT_EQ(Boxes(), "");
}

// The Configure page's acquire and refresh buttons.
class BidiConfigure : public BidiSheet {
 protected:
  void TearDown() override {
    OptionRequest_Free(&request_);
    BidiSheet::TearDown();
  }
  std::string Answer(const char* option) const {
    for (DWORD i = 0; i < request_.nOptions; ++i)
      if (std::strcmp(request_.pOptions[i].keyword, option) == 0) return request_.pOptions[i].answer;
    return "(not asked)";
  }
  OptionRequest request_{};
};

TEST_F(BidiConfigure, AcquireAsksTheOptionsThenTheAuthenticationAndTheKey) {
  HANDLE other = drvtest::OpenAdmin(u"other");
  ASSERT_TRUE(AuthReg_SaveUserSettings(other, RegistryVendorName, oemdev_.get()));
  EXPECT_EQ(Bidi_AcquireDeviceInfo(nullptr, other, record_, &devOption_, oemdev_.get(), work_.get(), &request_), 1);
  EXPECT_EQ(Answer("OpMachine"), "QX450-2");
  EXPECT_EQ(Answer("OpFinisher"), "OpSaddleFinisher");
  EXPECT_EQ(Answer("OpHDD"), "");  // asked, not reported
  EXPECT_GT(request_.nTrays, 0u);
  EXPECT_EQ(work_->bDevQueryable, 1u);
  EXPECT_EQ(work_->bDevAnswered, 1u);
  EXPECT_EQ(work_->szDeviceHost, sim_.Address("other"));
  EXPECT_EQ(request_.bAuthChanged, 1u);
  EXPECT_STREQ(Selected("DevUserAuthentication"), "DevUserAuthentic_Engin");
  EXPECT_EQ(request_.bKeyAcquired, 1u);
  EXPECT_STREQ(request_.pKey->key, "other-key");
  EXPECT_STREQ(Selected("OpFinisher"), "NoneOpFinisher") << "the page applies the answers, not the acquisition";
  EXPECT_EQ(Boxes(), "");
  ClosePrinter(other);
}

TEST_F(BidiConfigure, RefreshReportsEveryFailureAndAsksAboutAnotherMachine) {
  VlmPrinterSetup local = {u"local", u"QX380-2 Series", u"LPT1:", PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(AddPrinterWithDriverPackage(local, vlmtest::U16(VLM_TEST_DRIVER_DIR).c_str()));
  struct Case {
    const char16_t* printer;
    bool refresh;
    BOOL result;
    const char* boxes;
  } failures[] = {
      {u"closed", false, 0, ""},
      {u"closed", true, 0, "#7/#154 w"},
      {u"local", true, 0, "#7/#154 w"},
  };
  for (const Case& c : failures) {
    HANDLE printer = drvtest::OpenAdmin(c.printer);
    DWORD cancelled = 0, reset = 0, changed = 0;
    BOOL got = c.refresh ? Bidi_RefreshDeviceInfo(nullptr, printer, record_, &devOption_, oemdev_.get(), work_.get(),
                                                  &request_, &cancelled, &reset, &changed)
                         : Bidi_AcquireDeviceInfo(nullptr, printer, record_, &devOption_, oemdev_.get(), work_.get(),
                                                  &request_);
    EXPECT_EQ(got, c.result) << vlmtest::U8(c.printer);
    EXPECT_EQ(Boxes(), c.boxes) << vlmtest::U8(c.printer);
    EXPECT_EQ(work_->bDevAnswered, 0u) << vlmtest::U8(c.printer);
    ClosePrinter(printer);
  }

  // The device is another machine than the one chosen, with acquisition off.
  HANDLE other = drvtest::OpenAdmin(u"other");
  devOption_.AutoAcquisition = 0;
  devOption_.OptionIndex[FindDeviceOption(table_, "OpFinisher")->index] = 2;
  for (int answer : {IDNO, IDYES}) {
    VlmQueueMessageBoxAnswer(answer);
    DWORD cancelled = 0, reset = 0, changed = 0;
    EXPECT_EQ(Bidi_RefreshDeviceInfo(nullptr, other, record_, &devOption_, oemdev_.get(), work_.get(), &request_,
                                     &cancelled, &reset, &changed), 1);
    EXPECT_EQ(Boxes().substr(0, 9), "#8/#438 i") << answer;
    EXPECT_EQ(cancelled, answer == IDNO ? 1u : 0u);
    EXPECT_EQ(reset, answer == IDYES ? 1u : 0u);
    EXPECT_EQ(devOption_.OptionIndex[FindDeviceOption(table_, "OpFinisher")->index], answer == IDNO ? 2u : 0u);
  }
  ClosePrinter(other);
}

}  // namespace

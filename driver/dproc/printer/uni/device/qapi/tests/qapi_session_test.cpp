// The device-API client against printers of the simulator in this process:
// the library is the real stand-in, which talks HTTP to them on loopback.
#include <gtest/gtest.h>
#include <vlmplat/windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "device_sim.h"
#include "outside/vlmdrvxo.h"
#include "device/qapi/qapi_binding.h"
#include "device/qapi/qapi_session.h"
#include "spool/driver_package.h"
#include "startup/startup.h"
#include "state/state.h"
#include "testing/model_fixture.h"
#include "testsupport/device_certificate.h"
#include "testsupport/sysroot.h"

namespace {

const char kDescription[] = R"json({"printers": [
 {"name": "open", "check": {"secure": 1},
  "auth": {"type": "None"},
  "encryption": {"kind": "UserDefined", "key": "K3y-of-the-device"},
  "overlays": [], "copy_protect": []},
 {"name": "device", "check": {"secure": 1, "driver_password_mode": 1},
  "driver_password": "drv-secret",
  "auth": {"type": "Device", "account_track": "Password", "revision": 7,
           "servers": [{"number": 1, "name": "ldap-east"}]},
  "accounts": [{"user": "alice", "password": "pw1"}],
  "departments": [{"name": "sales", "password": "d1"}],
  "encryption": {"kind": "FactoryDefault", "key": "factory"}},
 {"name": "accountonly", "check": {"secure": 1},
  "auth": {"type": "Device", "account_track": "AccountPassword", "account_only": true},
  "departments": [{"name": "sales", "password": "d1"}]},
 {"name": "plain", "auth": {"type": "Device"}, "accounts": [{"user": "alice", "password": "pw1"}]},
 {"name": "refused", "faults": {"refuse": true}},
 {"name": "faulty", "check": {"secure": 1}, "auth": {"type": "None"}}
]})json";

// The stand-in's own folder serves as this library's folder, so the binding
// finds it the way the driver finds it beside VLMDRVXU.DLL.
void BindFrom(const std::string& folder) {
  QapiUnloadLibrary();
  HMODULE own = LoadLibraryW(vlmtest::U16(folder + "/VLMDRVXO.DLL").c_str());
  ASSERT_NE(own, nullptr) << folder;
  SetUiProcInst(own);
  QapiLoadLibrary();
}

// A printer whose port leads to the simulated printer `name`, named alike,
// whose record names `pem` as its device's certificate (none when empty).
void AddPrinterOf(const devsim::Simulator& sim, const std::string& name, const std::string& pem,
                  const std::string& file) {
  std::u16string port = vlmtest::U16("IP_" + name), address = vlmtest::U16(sim.Address(name)),
                 printer = vlmtest::U16(name);
  VlmPortSetup setup{port.c_str(), u"Standard TCP/IP Port", address.c_str(), nullptr};
  ASSERT_TRUE(VlmAddPort(&setup));
  VlmPrinterSetup p = {printer.c_str(), u"QX380-2 Series", port.c_str(), PRINTER_ATTRIBUTE_LOCAL};
  ASSERT_TRUE(AddPrinterWithDriverPackage(p, vlmtest::U16(VLM_TEST_DRIVER_DIR).c_str()));
  if (pem.empty()) return;
  HANDLE admin = drvtest::OpenAdmin(printer.c_str());
  ASSERT_TRUE(vlmtest::NameDeviceCertificate(admin, pem, file));
  ClosePrinter(admin);
}

class Qapi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new vlmtest::TempSysRoot;
    sim_ = new devsim::Simulator;
    std::string error;
    ASSERT_TRUE(sim_->Start(kDescription, error)) << error;
    // The administrator names the certificate of each device with secure sessions.
    for (const std::string& name : sim_->Names())
      AddPrinterOf(*sim_, name, sim_->Certificate(name), root_->path() + "/" + name + ".pem");
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    QapiLock_Initialize();
    BindFrom(VLM_TEST_DRIVER_DIR);
    ASSERT_NE(QapiGetModule(), nullptr);
    for (const std::string& n : sim_->Names()) {
      sim_->ResetCounters(n);
      sim_->SetFaults(n, devsim::Faults{});
    }
    record_ = QAPICom_Create();
  }
  void TearDown() override {
    QAPICom_Delete(record_);
    QapiUnloadLibrary();
    unsetenv("VLMDRVXO_TIMEOUT_MS");
  }
  std::string Address(const char* name) { return sim_->Address(name); }
  int Count(const char* name, const char* request) { return sim_->Count(name, request); }

  static vlmtest::TempSysRoot* root_;
  static devsim::Simulator* sim_;
  QapiComRecord* record_ = nullptr;
};
vlmtest::TempSysRoot* Qapi::root_ = nullptr;
devsim::Simulator* Qapi::sim_ = nullptr;

struct SessionCloser {
  void operator()(QapiSession* s) const { QAPI_Cleanup(s); }
};
using Session = std::unique_ptr<QapiSession, SessionCloser>;

TEST(QapiBinding, ALibraryLackingOneEntryPointIsNotBoundAtAll) {
  QapiLock_Initialize();
  BindFrom(std::string(VLM_TEST_VARIANT_DIR) + "/partial");
  EXPECT_EQ(QapiGetModule(), nullptr);
  EXPECT_EQ(QapiGetEntries().QAPIConfigurationCheck, nullptr);
  EXPECT_EQ(QapiSession_Create(), nullptr);
  EXPECT_EQ(QAPI_OpenSession(5.0, nullptr, "127.0.0.1:1"), nullptr);
  QapiUnloadLibrary();
}

TEST_F(Qapi, RecordCachesTheCheckAndTheCapabilityForTheOperation) {
  EXPECT_EQ(record_->size, kQapiComRecordSize);
  EXPECT_EQ(record_->check, &record_->checkArea);
  for (int round = 0; round < 2; ++round) {
    Session s(QAPI_OpenSession(5.0, record_, Address("device").c_str()));
    ASSERT_TRUE(s) << round;
    EXPECT_EQ(s->port, sim_->SecurePort("device"));  // the device's own answer
    EXPECT_EQ(s->secure, 1);
    ASSERT_TRUE(QapiSession_QueryCapability(record_, s.get()));
    EXPECT_EQ(QAPI_GetAuthType(s.get()), 3);
    EXPECT_EQ(QapiSession_GetAccountTrackType(s.get()), 3);
    EXPECT_EQ(s->capability.serverCount, 1);
    EXPECT_STREQ(s->capability.servers[0].name, "ldap-east");
    EXPECT_EQ(s->capability.middleServerRevision, 7u);
  }
  EXPECT_EQ(Count("device", "check"), 1);
  EXPECT_EQ(Count("device", "capability"), 1);
  EXPECT_EQ(Count("device", "access"), 1);  // the second session needed no access
  EXPECT_EQ(Count("device", "end"), 1);
}

TEST_F(Qapi, LoginFetchAndLogoutOnlyWhenLoggedIn) {
  Session s(QAPI_OpenSession(5.0, record_, Address("device").c_str()));
  ASSERT_TRUE(s);
  PrinterEncryptionSetting key{};
  EXPECT_FALSE(QapiSession_GetEncryptionSetting(s.get(), &key));  // not logged in
  EXPECT_STREQ(s->errorText, "AuthAccessDenied");

  EXPECT_FALSE(QapiSession_Login(s.get(), FALSE, 1, "alice", "wrong", "sales", "d1", 0, nullptr, nullptr));
  EXPECT_EQ(s->lastResult, 4u);
  EXPECT_STREQ(s->errorText, "AuthIllegalPassword");
  EXPECT_FALSE(QapiSession_Login(s.get(), FALSE, 1, "alice", "pw1", "sales", "nope", 0, nullptr, nullptr));
  EXPECT_STREQ(s->errorText, "AuthIllegalPasswordTrack");
  EXPECT_FALSE(QapiSession_Logout(s.get()));
  EXPECT_EQ(Count("device", "logout"), 0);

  ASSERT_TRUE(QapiSession_Login(s.get(), FALSE, 1, "alice", "pw1", "sales", "d1", 0, nullptr, nullptr));
  EXPECT_EQ(s->loggedIn, 1u);
  ASSERT_TRUE(QapiSession_GetEncryptionSetting(s.get(), &key));
  EXPECT_STREQ(key.kind, "FactoryDefault");
  EXPECT_STREQ(key.key, "factory");
  s.reset();
  EXPECT_EQ(Count("device", "logout"), 1);
  EXPECT_EQ(Count("device", "end"), 1);
}

TEST_F(Qapi, AccountOnlyLoginSendsTheDepartmentAlone) {
  Session s(QAPI_OpenSession(5.0, record_, Address("accountonly").c_str()));
  ASSERT_TRUE(s);
  ASSERT_TRUE(QapiSession_QueryCapability(record_, s.get()));
  EXPECT_EQ(s->capability.accountOnly, 1);
  EXPECT_FALSE(QapiSession_AccountLogin(s.get(), "sales", "bad", 0));
  EXPECT_STREQ(s->errorText, "AuthIllegalPasswordTrack");
  EXPECT_TRUE(QapiSession_AccountLogin(s.get(), "sales", "d1", 0));
}

TEST_F(Qapi, CredentialsStayHomeOnAPlainChannelUnlessAllowed) {
  Session s(QAPI_OpenSession(5.0, record_, Address("plain").c_str()));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->secure, 0);
  EXPECT_FALSE(QapiSession_Login(s.get(), FALSE, 1, "alice", "pw1", "", "", 0, nullptr, nullptr));
  EXPECT_EQ(s->lastResult, kQapiInsecureChannel);
  EXPECT_STREQ(s->errorText, kQapiInsecureChannelText);
  EXPECT_EQ(Count("plain", "login"), 0);
  s->plainCredentialsAllowed = TRUE;
  EXPECT_TRUE(QapiSession_Login(s.get(), FALSE, 1, "alice", "pw1", "", "", 0, nullptr, nullptr));
}

TEST_F(Qapi, DriverPasswordFetchesWithoutLogin) {
  Session s(QAPI_OpenSession(5.0, record_, Address("device").c_str()));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->check.driverPasswordFlag, 1u);
  PrinterEncryptionSetting key{};
  EXPECT_FALSE(QapiSession_GetEncryptionSettingForDriver(s.get(), "guess", &key));
  EXPECT_STREQ(s->errorText, "GeneralPasswordMismatch");
  EXPECT_TRUE(QapiSession_GetEncryptionSettingForDriver(s.get(), "drv-secret", &key));
  EXPECT_STREQ(key.key, "factory");
  EXPECT_EQ(Count("device", "login"), 0);
}

TEST_F(Qapi, ListsLongerThanTheirRecordsAreCut) {
  // 150 overlays and 12 copy-protect strings on a device that lists too many.
  devsim::Simulator big;
  std::string overlays, strings;
  for (int i = 1; i <= 150; ++i)
    overlays += std::string(i > 1 ? "," : "") + R"({"number":)" + std::to_string(i) + R"(,"name":"form )" +
                std::to_string(i) + std::string(40, 'x') + "\"}";
  for (int i = 1; i <= 12; ++i)
    strings += std::string(i > 1 ? "," : "") + R"({"slot":)" + std::to_string(i) + R"(,"registered":1,"name":"s"})";
  std::string error;
  ASSERT_TRUE(big.Start(R"({"printers":[{"name":"big","overlays":[)" + overlays +
                            R"(],"copy_protect":[)" + strings + "]}]}",
                        error))
      << error;
  Session s(QAPI_OpenSession(5.0, record_, big.Address("big").c_str()));
  ASSERT_TRUE(s);
  auto list = std::make_unique<OverlayList>();
  ASSERT_TRUE(QapiSession_GetOverlayList(s.get(), list.get()));
  EXPECT_EQ(list->count, 100);
  EXPECT_EQ(list->entries[99].number, 100u);
  EXPECT_EQ(std::strlen(list->entries[0].name), 31u);  // a long name is cut to its field
  CopyProtectList cp{};
  ASSERT_TRUE(QapiSession_GetCopyProtectStrings(s.get(), &cp));
  EXPECT_EQ(cp.count, 8);

  // A device that floods its answer (over 4 MiB) is cut off with a text that says so.
  const std::string flood =
      R"({"printers":[{"name":"flood","overlays":[{"number":1,"name":"a"}],)"
      R"("faults":{"flood_bytes":5000000}}]})";
  devsim::Simulator floods;
  ASSERT_TRUE(floods.Start(flood, error)) << error;
  Session f(QAPI_OpenSession(5.0, nullptr, floods.Address("flood").c_str()));
  ASSERT_TRUE(f);
  list->count = 7;
  EXPECT_FALSE(QapiSession_GetOverlayList(f.get(), list.get()));
  EXPECT_STREQ(f->errorText, "DeviceAnswerTooLarge");
}

// Each fault: the session fails with a text that names it, within the
// time-out, and nothing waits longer.
TEST_F(Qapi, FaultsFailClearlyWithinTheTimeout) {
  setenv("VLMDRVXO_TIMEOUT_MS", "400", 1);
  struct Case {
    const char* name;
    const char* printer;
    devsim::Faults faults;
    const char* detail;
  } cases[] = {
      {"refused", "refused", {}, "DeviceUnreachable"},
      {"slow", "faulty", {false, 1500, false, false, false}, "DeviceNoAnswer"},
      {"drops", "faulty", {false, 0, true, false, false}, "DeviceNoAnswer"},
      {"garbage", "faulty", {false, 0, false, true, false}, "DeviceAnswerMalformed"},
      {"nothing there", nullptr, {}, "DeviceUnreachable"},
  };
  for (const Case& c : cases) {
    std::string address = "127.0.0.1:1";
    if (c.printer) {
      sim_->SetFaults(c.printer, c.faults);
      address = Address(c.printer);
    }
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(QAPI_OpenSession(5.0, record_, address.c_str()), nullptr) << c.name;
    QapiSession* s = QapiSession_Create();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(QapiSession_CheckConfiguration(s, address.c_str(), kQapiDefaultPort, 0)) << c.name;
    EXPECT_EQ(s->port, kQapiDefaultPort) << c.name;
    EXPECT_EQ(s->secure, 0) << c.name;
    EXPECT_STREQ(s->errorText, c.detail) << c.name;
    QAPI_Cleanup(s);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 2 * 400 + 1000) << c.name;
    EXPECT_EQ(record_->checkCached, 0u) << c.name;
    if (c.printer) sim_->SetFaults(c.printer, devsim::Faults{});
  }
}

// A secure session is TLS with the device whose certificate the printer's
// record names: a device that presents another one, a record that names
// none or a file that holds none, and the session gets no access, so no
// credential is ever sent.
TEST_F(Qapi, SecureSessionsTrustOnlyTheNamedCertificate) {
  const std::string own = sim_->Certificate("accountonly"), other = sim_->Certificate("open");
  struct Case {
    const char* name;
    std::string pem;  // what the file the record names holds; empty: no file
    bool named;
    const char* detail;
  } cases[] = {
      {"another device's certificate", other, true, "DeviceCertificateRefused"},
      {"no certificate named", "", false, "DeviceCertificateUnknown"},
      {"a file without a certificate", "not a certificate\n", true, "DeviceCertificateUnreadable"},
      {"a missing file", "", true, "DeviceCertificateUnreadable"},
      {"its own certificate", own, true, nullptr},
  };
  HANDLE admin = drvtest::OpenAdmin(u"accountonly");
  WCHAR value[] = QAPI_DEVICE_CERTIFICATE_VALUE;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = root_->path() + "/named.pem";
    std::remove(file.c_str());
    DeletePrinterDataW(admin, value);
    if (c.named && !c.pem.empty()) {
      ASSERT_TRUE(vlmtest::NameDeviceCertificate(admin, c.pem, file));
    }
    if (c.named && c.pem.empty()) {
      std::u16string path = vlmtest::U16(file);
      ASSERT_EQ(SetPrinterDataW(admin, value, REG_SZ, reinterpret_cast<LPBYTE>(path.data()),
                                DWORD((path.size() + 1) * 2)),
                DWORD(ERROR_SUCCESS));
    }
    sim_->ResetCounters("accountonly");
    Session s(QAPI_OpenSession(5.0, nullptr, Address("accountonly").c_str()));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->secure, 1);
    const BOOL loggedIn = QapiSession_AccountLogin(s.get(), "sales", "d1", 0);
    if (c.detail) {
      EXPECT_FALSE(loggedIn);
      EXPECT_STREQ(s->errorText, c.detail);
      EXPECT_EQ(Count("accountonly", "access"), 0);
      EXPECT_EQ(Count("accountonly", "login"), 0);
    } else {
      EXPECT_TRUE(loggedIn) << s->errorText;
      EXPECT_EQ(Count("accountonly", "login"), 1);
    }
  }
  ClosePrinter(admin);
}

TEST_F(Qapi, RefusedAccessIsAFailureNotASuccess) {
  Session s(QAPI_OpenSession(5.0, record_, Address("open").c_str()));
  ASSERT_TRUE(s);
  // The device answered the check; access then breaks down.
  sim_->SetFaults("open", devsim::Faults{false, 0, false, true, false});
  EXPECT_FALSE(QAPI_EnsureAccess(s.get()));
  EXPECT_NE(s->lastResult, 0u);
  EXPECT_EQ(s->access, 0u);
}

}  // namespace

// The printer event's device work (address, option and tray acquisition,
// session, authentication sync and options, login, key fetch, logout) against
// a simulated printer on loopback, and, as the reference in the same run, one
// request of the same HTTP library to the same simulator, over a connection of
// its own, over a kept one (as a session's requests travel) and over a secure
// one of its own (as the device's secure sessions travel). The counter
// "requests" is the number of requests the protocol needs per acquisition;
// the acquisition's time divided by the round trip's, less that number, is
// the driver's own overhead in round trips.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <vlmplat/windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "device/bidi/bidi.h"
#include "device/bidi/bidi_front.h"
#include "datafile/datafile.h"
#include "device_sim.h"
#include "uikit/mdlib/model_library.h"
#include "model/device_description.h"
#include "model/trays.h"
#include "outside/vlmdrvxo.h"
#include "pages/configure/configure_mapping.h"
#include "device/qapi/qapi_binding.h"
#include "records/devoption.h"
#include "spool/driver_package.h"
#include "state/state.h"

namespace {

const char kDevice[] = R"json({"printers": [{"name": "office", "check": {"secure": 1},
  "auth": {"type": "Device"}, "accounts": [{"user": "alice", "password": "pw1"}],
  "encryption": {"kind": "UserDefined", "key": "bench-key"},
  "options": {"OpMachine": "QX380-2", "OpFinisher": "OpInnerFinisher"},
  "trays": {"InTray1": ["MediaTypeList_Size_Unknown", "MediaTypeList_Portrait", "", "", "", ""]}}]})json";

struct Setup {
  devsim::Simulator sim;
  std::unique_ptr<OEMDEV> oemdev = std::make_unique<OEMDEV>();
  DevOption devOption{};
  HANDLE printer = nullptr;
  std::string certificate;  // the device's certificate file, the only one trusted
  bool ready = false;

  Setup() {
    char root[] = "/tmp/bench-device-XXXXXX";
    if (!mkdtemp(root) || !VlmSetSystemRoot(root)) return;
    std::string error;
    if (!sim.Start(kDevice, error)) return;
    std::string folder = std::string(root) + "/driver";
    std::filesystem::create_directories(folder);
    for (const char* file : {"VLMDRVXO.DLL", "VLMDRVXD.DLL", "VLMDRVXK.DAT", "VLMDRVXD.VPD"})
      std::filesystem::copy_file(std::string(VLM_BENCH_DRIVER_DIR) + "/" + file, folder + "/" + file);
    std::ofstream(folder + "/VLMDRVXD.CFG") << "network 1\n";
    std::u16string f16(folder.begin(), folder.end());
    SetUiProcInst(LoadLibraryW((f16 + u"/VLMDRVXO.DLL").c_str()));
    QapiLock_Initialize();
    if (!QapiLoadLibrary() || !DDProc_Bind()) return;
    DataFile* file = DataFile_OpenW((f16 + u"/VLMDRVXD.VPD").c_str());
    DeviceDescription* desc = file ? CreateDeviceDescription(file, ModelReader::UiLibrary) : nullptr;
    if (!desc) return;
    SetDeviceDescription(desc);
    SetDeviceOptionTable(LoadDeviceOptionTable(file, desc, &devOption));
    SetMediaTypeLists(CreateMediaTypeLists(file, desc));
    std::string address = sim.Address("office");
    std::u16string a16(address.begin(), address.end());
    VlmPortSetup port{u"IP_office", u"Standard TCP/IP Port", a16.c_str(), nullptr};
    VlmPrinterSetup setup{u"office", u"QX380-2 Series", u"IP_office", PRINTER_ATTRIBUTE_LOCAL};
    if (!VlmAddPort(&port) || !AddPrinterWithDriverPackage(setup, f16.c_str())) return;
    PRINTER_DEFAULTSW admin{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(const_cast<LPWSTR>(u"office"), &printer, &admin)) return;
    // The device's sessions are secure: its certificate, named in the printer's record.
    const std::string pem = folder + "/office.pem";
    std::ofstream(pem) << sim.Certificate("office");
    certificate = pem;
    std::u16string pem16(pem.begin(), pem.end());
    WCHAR value[] = QAPI_DEVICE_CERTIFICATE_VALUE;
    if (SetPrinterDataW(printer, value, REG_SZ, reinterpret_cast<LPBYTE>(pem16.data()),
                        DWORD((pem16.size() + 1) * sizeof(WCHAR))) != ERROR_SUCCESS)
      return;
    OemDevLoadBuiltInDefaults(*oemdev);
    oemdev->nUserType = 1;
    std::memcpy(oemdev->szAuthUserName, u"alice", 12);
    std::memcpy(oemdev->szAuthUserPass, "pw1", 3);
    oemdev->wAuthUserPassLen = 3;
    devOption.AutoAcquisition = 1;
    ready = true;
  }
};

Setup& Shared() {
  static Setup* s = new Setup;
  return *s;
}

void BM_LoopbackRoundTrip(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ready) return state.SkipWithError("no simulated printer");
  for (auto _ : state) {
    httplib::Client client("127.0.0.1", s.sim.Port("office"));
    client.set_keep_alive(false);
    auto res = client.Post("/mib/access", "{}", "application/json");
    if (!res) state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_LoopbackRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_LoopbackRoundTripKeptConnection(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ready) return state.SkipWithError("no simulated printer");
  httplib::Client client("127.0.0.1", s.sim.Port("office"));
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  for (auto _ : state) {
    auto res = client.Post("/mib/access", "{}", "application/json");
    if (!res) state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_LoopbackRoundTripKeptConnection)->Unit(benchmark::kMicrosecond);

// The device's sessions are secure: the reference for the acquisition is one
// request over a secure connection of its own, handshake included.
void BM_LoopbackSecureRoundTrip(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ready) return state.SkipWithError("no simulated printer");
  for (auto _ : state) {
    httplib::Client client("https://127.0.0.1:" + std::to_string(s.sim.SecurePort("office")));
    client.set_ca_cert_path(s.certificate);
    client.enable_server_certificate_verification(true);
    client.set_keep_alive(false);
    client.set_tcp_nodelay(true);  // as the driver's client: the body does not wait for the head's ack
    auto res = client.Post("/mib/access", "{}", "application/json");
    if (!res) state.SkipWithError("no answer");
  }
}
BENCHMARK(BM_LoopbackSecureRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_FullOptionAcquisition(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ready) return state.SkipWithError("no simulated printer");
  s.sim.ResetCounters("office");
  for (auto _ : state) {
    QapiComRecord* record = QAPICom_Create();
    DevOption devOption = s.devOption;
    if (Bidi_PrnterEvent_Initialize(s.printer, u"office", record, s.oemdev.get(), &devOption) != 0 ||
        devOption.EncryptionKey != 1)
      state.SkipWithError("acquisition failed");
    QAPICom_Delete(record);
  }
  int requests = 0;
  for (const auto& [name, count] : s.sim.Counters("office")) requests += count;
  state.counters["requests"] = double(requests) / double(state.iterations());
}
BENCHMARK(BM_FullOptionAcquisition)->Unit(benchmark::kMicrosecond);

// The Configure page's acquisition: the installed options and trays and the
// authentication options (the sheet's user has no stored login here, so no
// key is fetched), each answer then mapped into the DevOption as the page does.
void BM_ConfigureAcquisition(benchmark::State& state) {
  Setup& s = Shared();
  if (!s.ready) return state.SkipWithError("no simulated printer");
  auto work = std::make_unique<UIWorkArea>();
  s.sim.ResetCounters("office");
  for (auto _ : state) {
    QapiComRecord* record = QAPICom_Create();
    DevOption devOption = s.devOption;
    OptionRequest request{};
    if (!Bidi_AcquireDeviceInfo(nullptr, s.printer, record, &devOption, s.oemdev.get(), work.get(), &request))
      state.SkipWithError("acquisition failed");
    ApplyOptionAnswers(GetDeviceOptionTable(), request.pOptions, request.nOptions, &devOption);
    ApplyTrayAnswers(request.pTrays, request.nTrays, GetMediaTypeLists(), TrayMediaGates{true, true}, s.devOption,
                     &devOption);
    OptionRequest_Free(&request);
    QAPICom_Delete(record);
  }
  int requests = 0;
  for (const auto& [name, count] : s.sim.Counters("office")) requests += count;
  state.counters["requests"] = double(requests) / double(state.iterations());
}
BENCHMARK(BM_ConfigureAcquisition)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

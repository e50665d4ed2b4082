// Arbitrary bytes as an application's DEVMODE: DrvConvertDevMode (CDM_CONVERT)
// and the DrvDocumentProperties merge road, each with a DEVMODE exactly as
// large as the bytes given, so a read past it is caught.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exports/vlmdrvxc.h"
#include "records/fulldmode.h"
#include "spool/driver_package.h"
#include <cstdlib>

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Harness {
  vlmdrvxc::PFN_DrvConvertDevMode convert = nullptr;
  vlmdrvxc::PFN_DrvDocumentProperties props = nullptr;
  std::vector<BYTE> own;  // the driver's default record, the base of most inputs
  Harness() {
    // A fresh system root for the run (kept: the fuzzer ends the process).
    char folder[] = "/tmp/fuzz-devmode-root-XXXXXX";
    if (!mkdtemp(folder) || !VlmSetSystemRoot(folder)) return;
    const std::u16string driverDir = Wide(VLM_FUZZ_DRIVER_DIR);
    VlmPrinterSetup setup = {u"Fuzz", u"QX380-2 Series", u"IP_1", 0};
    AddPrinterWithDriverPackage(setup, driverDir.c_str());
    HMODULE m = LoadLibraryW((driverDir + u"/VLMDRVXC.DLL").c_str());
    if (!m) return;
    convert = BindExport(m, vlmdrvxc::kDrvConvertDevMode);
    props = BindExport(m, vlmdrvxc::kDrvDocumentProperties);
    own.assign(kWireDModeSize, 0);
    LONG size = kWireDModeSize;
    if (convert) convert(const_cast<LPWSTR>(u"Fuzz"), nullptr, reinterpret_cast<DEVMODEW*>(own.data()), &size, 4);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  if (!h.convert || !h.props || size < 1) return 0;
  // First byte: 0 uses the bytes as they are; otherwise they overwrite the
  // driver's own record from a position, so the deep checks are reached.
  std::vector<BYTE> in;
  if (data[0] == 0 || size < 3) {
    in.assign(data + 1, data + size);
  } else {
    in = h.own;
    size_t at = (static_cast<size_t>(data[1]) << 8 | data[2]) % kWireDModeSize;
    for (size_t i = 3; i < size && at < in.size(); ++i, ++at) in[at] = data[i];
  }
  // A DEVMODE needs its header to say how large it is; shorter inputs are padded.
  if (in.size() < sizeof(DEVMODEW)) in.resize(sizeof(DEVMODEW), 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
  // The DEVMODE's real size is what it announces: keep exactly that many bytes.
  const size_t announced = size_t{dm->dmSize} + dm->dmDriverExtra;
  if (announced < offsetof(DEVMODEW, dmFields) + 4) return 0;
  in.resize(announced, 0);
  dm = reinterpret_cast<DEVMODEW*>(in.data());
  std::vector<BYTE> out(kWireDModeSize, 0);
  LONG outSize = kWireDModeSize;
  h.convert(const_cast<LPWSTR>(u"Fuzz"), dm, reinterpret_cast<DEVMODEW*>(out.data()), &outSize, 1);
  std::vector<BYTE> out2(kWireDModeSize, 0);
  h.props(nullptr, nullptr, const_cast<LPWSTR>(u"Fuzz"), reinterpret_cast<DEVMODEW*>(out2.data()), dm, 2 | 8);
  return 0;
}

// Arbitrary bytes as the sheets' inputs. First byte 0: the rest is an
// application's DEVMODE (exactly as large as it announces) handed to the
// printing preferences; any other value: the second byte picks a printer
// data value the sheets read, the rest is its content, and the document and
// printer sheets open over it. No user acts, so each sheet closes at once.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exports/vlmdrvxc.h"
#include "records/fulldmode.h"
#include "spool/driver_package.h"

namespace {

const char16_t* const kValues[] = {u"QuorAPIDrvUserPass", u"InitializeData", u"DefaultDevOption",
                                   u"DefaultOEMDEV",      u"Private DevMode", u"CustomPaperData"};

struct Harness {
  vlmdrvxc::PFN_DrvDocumentProperties props = nullptr;
  vlmdrvxc::PFN_PrinterProperties printerProps = nullptr;
  HANDLE printer = nullptr;
  Harness() {
    // A fresh system root for the run (kept: the fuzzer ends the process).
    char folder[] = "/tmp/fuzz-sheet-root-XXXXXX";
    if (!mkdtemp(folder) || !VlmSetSystemRoot(folder)) return;
    std::string dir = VLM_FUZZ_DRIVER_DIR;
    const std::u16string driverDir(dir.begin(), dir.end());
    VlmPrinterSetup setup = {u"Fuzz", u"QX380-2 Series", u"IP_1", 0};
    AddPrinterWithDriverPackage(setup, driverDir.c_str());
    HMODULE m = LoadLibraryW((driverDir + u"/VLMDRVXC.DLL").c_str());
    if (!m) return;
    props = BindExport(m, vlmdrvxc::kDrvDocumentProperties);
    printerProps = BindExport(m, vlmdrvxc::kPrinterProperties);
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenPrinterW(const_cast<LPWSTR>(u"Fuzz"), &printer, &defaults);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  if (!h.props || !h.printerProps || !h.printer || size < 2) return 0;
  std::vector<BYTE> out(kFullDModeSize, 0);
  LPWSTR name = const_cast<LPWSTR>(u"Fuzz");
  if (data[0] == 0) {
    std::vector<BYTE> in(data + 1, data + size);
    if (in.size() < sizeof(DEVMODEW)) in.resize(sizeof(DEVMODEW), 0);
    auto* dm = reinterpret_cast<DEVMODEW*>(in.data());
    const size_t announced = size_t{dm->dmSize} + dm->dmDriverExtra;
    if (announced < offsetof(DEVMODEW, dmFields) + 4) return 0;
    in.resize(announced, 0);
    h.props(nullptr, h.printer, name, reinterpret_cast<DEVMODEW*>(out.data()), reinterpret_cast<DEVMODEW*>(in.data()),
            DM_IN_BUFFER | DM_OUT_BUFFER | DM_PROMPT | 0x40);
    return 0;
  }
  WCHAR value[32];
  lstrcpynW(value, kValues[data[1] % (sizeof kValues / sizeof kValues[0])], 32);
  std::vector<BYTE> bytes(data + 2, data + size);
  SetPrinterDataW(h.printer, value, REG_BINARY, bytes.empty() ? nullptr : bytes.data(),
                  static_cast<DWORD>(bytes.size()));
  h.props(nullptr, h.printer, name, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
          DM_OUT_BUFFER | DM_PROMPT | 0x40);
  h.printerProps(nullptr, h.printer);
  DeletePrinterDataW(h.printer, value);
  return 0;
}

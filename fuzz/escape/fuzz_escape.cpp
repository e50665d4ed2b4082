// Escape codes and data through DrvEscape on one live device context, inside
// a started document: each input is a list of escapes, each with its code,
// its input bytes (exactly as large as given, so a read past them is caught)
// and an output buffer of the size asked for. The context's secret is
// presented before escapes whose flag asks for it, so the guarded escapes
// (record copies, replaced settings) run too. A page is started and ended
// between escapes, so the job state moves under them.
//
// Input: records of [flags u8][code selector u8][cjIn u16][cjOut u16][data].
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "exports/vlmdrvxx.h"
#include "spool/driver_package.h"

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Of the installer escapes only those that touch no file: 10002 (no such
// operation in the UI library) and 10004 (an error's text); 10000-10003
// would read and write settings files at the names the input gives.
constexpr ULONG kCodes[] = {
    8,       17,      19,      20,      10002,   10004,   0x10001, 0x10004, 0x10005, 0x20001, 0x20002, 0x20004,
    0x20009, 0x2000A, 0x2000D, 0x2000F, 0x20011, 0x20012, 0x20013, 0x20014, 0x20015, 0x20016, 0x30002, 0x30003,
    0x30004, 0x30005, 0x30006, 0x30007, 0x30008, 0x3000B, 0x3000C, 0x3000D, 0x3000E, 0x30011, 0x30012, 0x30013,
    0x30014, 0x30015, 0x30018, 0x30019, 0x3001A, 0x3001B, 0x3001C, 0x40001, 0x40002, 0x40003, 0x40004, 0x40005,
    0x40010, 0x40020, 0x60001, 0x60002, 0x60003, 0x60004, 0x70001, 0x7F001, 0x7F002, 0x12345,
};

struct Harness {
  std::vector<DRVFN> table;
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  SURFOBJ* so = nullptr;
  bool ready = false;

  template <typename Pfn>
  Pfn Hook(vlmdrvxx::DdiHook<Pfn> hook) {
    return vlmdrvxx::FindHook(table.data(), static_cast<ULONG>(table.size()), hook);
  }

  Harness() {
    char folder[] = "/tmp/fuzz-escape-root-XXXXXX";
    if (!mkdtemp(folder) || !VlmSetSystemRoot(folder)) return;
    const std::u16string driverDir = Wide(VLM_FUZZ_DRIVER_DIR);
    VlmPrinterSetup setup = {u"Fuzz", u"QX380-2 Series", u"IP_192.0.2.10", 0};
    if (!AddPrinterWithDriverPackage(setup, driverDir.c_str())) return;
    HMODULE m = LoadLibraryW((driverDir + u"/VLMDRVXX.DLL").c_str());
    if (!m) return;
    auto query = BindExport(m, vlmdrvxx::kQueryFunctionTblPtr);
    if (!query) return;
    table.resize(query(nullptr, 0));
    query(table.data(), static_cast<ULONG>(table.size()));
    if (!OpenPrinterW(const_cast<LPWSTR>(u"Fuzz"), &printer, nullptr)) return;
    DOC_INFO_1W info{const_cast<LPWSTR>(u"fuzz"), nullptr, const_cast<LPWSTR>(u"RAW")};
    jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
    hdev = VlmGdiCreateDevice();
    GDIINFO gdi{};
    DEVINFO devinfo{};
    dhpdev = Hook(vlmdrvxx::kDrvEnablePDEV)(nullptr, const_cast<LPWSTR>(u"IP_192.0.2.10"), 0, nullptr, sizeof gdi,
                                            reinterpret_cast<ULONG*>(&gdi), sizeof devinfo, &devinfo, hdev,
                                            const_cast<LPWSTR>(u"Fuzz"), printer);
    if (!dhpdev) return;
    VlmGdiBindDevice(hdev, dhpdev);
    Hook(vlmdrvxx::kDrvCompletePDEV)(dhpdev, hdev);
    HSURF surface = Hook(vlmdrvxx::kDrvEnableSurface)(dhpdev);
    if (!surface) return;
    so = EngLockSurface(surface);
    ready = so && Hook(vlmdrvxx::kDrvStartDoc)(so, const_cast<LPWSTR>(u"fuzz"), jobId);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness h;
  static std::vector<BYTE> secret;
  if (!h.ready) return 0;
  auto escape = h.Hook(vlmdrvxx::kDrvEscape);
  if (secret.empty()) {
    secret.resize(vlmdrvxx::kEscSecretSize);
    escape(h.so, vlmdrvxx::kEscGetSecret, 0, nullptr, static_cast<ULONG>(secret.size()), secret.data());
  }
  size_t pos = 0;
  bool pageOpen = false;
  for (int n = 0; pos + 6 <= size && n < 32; ++n) {
    const uint8_t* r = data + pos;
    const BYTE flags = r[0];
    const ULONG code = kCodes[r[1] % (sizeof kCodes / sizeof kCodes[0])];
    ULONG cjIn = r[2] | (ULONG(r[3]) << 8);
    ULONG cjOut = r[4] | (ULONG(r[5]) << 8);
    pos += 6;
    // The records the escapes take reach 36,000 bytes: large sizes come
    // from the high bits of the flags.
    if (flags & 0x10) cjIn += 7600;
    if (flags & 0x20) cjOut += 35800;
    const size_t available = size - pos;
    if (cjIn > available) cjIn = static_cast<ULONG>(available);
    std::vector<BYTE> in(data + pos, data + pos + cjIn);
    pos += cjIn;
    std::vector<BYTE> out(cjOut);
    if ((flags & 0x02) && !pageOpen) pageOpen = h.Hook(vlmdrvxx::kDrvStartPage)(h.so);
    if (flags & 0x01) {
      // The escape inside a call that carries the secret.
      vlmdrvxx::GuardedEscapeHead head{};
      std::memcpy(head.secret, secret.data(), sizeof head.secret);
      head.code = code;
      in.insert(in.begin(), reinterpret_cast<const BYTE*>(&head), reinterpret_cast<const BYTE*>(&head) + sizeof head);
      escape(h.so, vlmdrvxx::kEscGuardedCall, static_cast<ULONG>(in.size()), (flags & 0x04) ? nullptr : in.data(),
             cjOut, (flags & 0x08) ? nullptr : out.data());
    } else {
      escape(h.so, code, cjIn, (flags & 0x04) ? nullptr : in.data(), cjOut, (flags & 0x08) ? nullptr : out.data());
    }
    if ((flags & 0x40) && pageOpen) {
      h.Hook(vlmdrvxx::kDrvSendPage)(h.so);
      pageOpen = false;
    }
  }
  if (pageOpen) h.Hook(vlmdrvxx::kDrvSendPage)(h.so);
  // A capture the input left open would keep every later byte in memory.
  char name[] = "Z";
  escape(h.so, 0x30005, sizeof name, name, 0, nullptr);
  return 0;
}

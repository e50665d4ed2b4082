// Arbitrary bytes as the sheets' inputs. First byte 0: the rest is an
// application's DEVMODE (exactly as large as it announces) handed to the
// printing preferences; first byte 1: the rest is a user's actions on the
// printing preferences' pages (and the dialogs they open), three bytes each;
// any other value: the second byte picks a printer data value the sheets
// read, the rest is its content, and the document and printer sheets open
// over it. Without actions each sheet closes at once.
#include <vlmplat/windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "exports/vlmdrvxc.h"
#include "records/fulldmode.h"
#include "spool/driver_package.h"

#include <vlmplat/useract.h>

namespace {

// A user's actions, three bytes each: what, which control of the page (or
// dialog) on show, and a value.
struct Actions {
  const uint8_t* at = nullptr;
  const uint8_t* end = nullptr;
  int done = 0;
};

// The n-th child window (in z order) of the window, wrapping around.
HWND NthChild(HWND window, int n) {
  int count = 0;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++count;
  if (count == 0) return nullptr;
  HWND c = GetWindow(window, GW_CHILD);
  for (int i = 0; i < n % count; ++i) c = GetWindow(c, GW_HWNDNEXT);
  return c;
}

BOOL Act(HWND dialog, int depth, void* context) {
  auto* a = static_cast<Actions*>(context);
  if (a->end - a->at < 3 || ++a->done > 48) return FALSE;
  const uint8_t what = a->at[0], which = a->at[1], value = a->at[2];
  a->at += 3;
  HWND target = depth == 1 ? reinterpret_cast<HWND>(SendMessageW(dialog, PSM_GETCURRENTPAGEHWND, 0, 0)) : dialog;
  HWND control = target ? NthChild(target, which) : nullptr;
  switch (what % 8) {
    case 0:
      if (depth == 1) VlmSelectTab(reinterpret_cast<HWND>(SendMessageW(dialog, PSM_GETTABCONTROL, 0, 0)), value % 10);
      break;
    case 1: if (control) VlmClick(control); break;
    case 2: if (control) VlmSelectItem(control, value); break;
    case 3: {
      if (!control) break;
      char16_t text[8] = {};
      const std::string digits = std::to_string(value * (which % 4 + 1));
      for (size_t i = 0; i < digits.size() && i < 7; ++i) text[i] = char16_t(digits[i]);
      SetWindowTextW(control, u"");
      VlmTypeText(control, text);
      break;
    }
    case 4: VlmQueueMessageBoxAnswer(value % 2 ? IDYES : IDNO); break;
    case 5: VlmSetKeyState(VK_RETURN, value % 2); break;
    case 6: if (depth == 1) VlmPressSheetButton(dialog, PSBTN_APPLYNOW); break;
    default:
      if (depth == 1) VlmPressSheetButton(dialog, value % 2 ? PSBTN_OK : PSBTN_CANCEL);
      else VlmClickDlgItem(dialog, value % 2 ? IDOK : IDCANCEL);
      break;
  }
  return TRUE;
}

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
  if (data[0] == 1) {
    Actions actions{data + 1, data + size, 0};
    VlmSetModalScript(Act, &actions);
    h.props(nullptr, h.printer, name, reinterpret_cast<DEVMODEW*>(out.data()), nullptr,
            DM_OUT_BUFFER | DM_PROMPT | 0x40);
    VlmSetModalScript(nullptr, nullptr);
    VlmSetKeyState(VK_RETURN, FALSE);
    VlmResetMessageBoxes();
    return 0;
  }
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

// The Configure page's acquisition: the installed options and trays through
// the model library (USB or the network), then the authentication options
// and the printer encryption key through the device-API library.
#include <string.h>
#include <strings.h>

#include <vector>

#include "device/acquire/acquire.h"
#include "device/bidi/bidi_front.h"
#include "device/bidi/bidi_steps.h"
#include "stores/localize/localize.h"
#include "uikit/mdlib/model_library.h"
#include "model/device_description.h"
#include "uikit/msgbox/msgbox.h"
#include "device/progress/comm_progress.h"
#include "device/qapi/qapi_version.h"
#include "stores/settings/settings.h"
#include "spool/spool.h"
#include "state/state.h"

using namespace bidi;

namespace {

constexpr LONG kTextNotUsable = 152;
constexpr LONG kTextNoAnswer = 153;
constexpr LONG kTextOtherMachine = 438;

template <typename T>
T* Block(DWORD count) {
  return count ? static_cast<T*>(GlobalAlloc(GPTR, count * sizeof(T))) : nullptr;
}

// The answer of installable option `keyword`, or none.
LPCSTR Answer(const OptionRequest* request, LPCSTR keyword) {
  if (!request || !request->pOptions) return nullptr;
  for (DWORD i = 0; i < request->nOptions; ++i) {
    const ModelLibOptionEntry& e = request->pOptions[i];
    if (strncasecmp(e.keyword, keyword, sizeof e.keyword) == 0)
      return strnlen(e.answer, sizeof e.answer) < sizeof e.answer && e.answer[0] ? e.answer : nullptr;
  }
  return nullptr;
}

struct Step {
  LONG title = 0, text = 0;
  UINT icon = MB_ICONWARNING;
};

// The model library's entry points of the Configure acquisition, looked up
// at each call; a missing one counts as a failed call.
struct ConfigureEntries {
  PFN_DDProc_IsEnableBdcLib bdcUsable;
  PFN_DDProc_GetPrinterInfo_MIB2 mib2;
  PFN_DDProc_GetPrinterStatus_USB usbStatus;
  PFN_DDProc_DeletePrinterStatus_USB usbDelete;
  PFN_DDProc_IsSupportModel_USB usbSupported;
  PFN_DDProc_OptionRequest_USB usbOptions;
  PFN_DDProc_InputTrayStatus_USB usbTrays;
  explicit ConfigureEntries(HMODULE m)
      : bdcUsable(BindExport<PFN_DDProc_IsEnableBdcLib>(m, "DDProc_IsEnableBdcLib")),
        mib2(BindExport<PFN_DDProc_GetPrinterInfo_MIB2>(m, "DDProc_GetPrinterInfo_MIB2")),
        usbStatus(BindExport<PFN_DDProc_GetPrinterStatus_USB>(m, "DDProc_GetPrinterStatus_USB")),
        usbDelete(BindExport<PFN_DDProc_DeletePrinterStatus_USB>(m, "DDProc_DeletePrinterStatus_USB")),
        usbSupported(BindExport<PFN_DDProc_IsSupportModel_USB>(m, "DDProc_IsSupportModel_USB")),
        usbOptions(BindExport<PFN_DDProc_OptionRequest_USB>(m, "DDProc_OptionRequest_USB")),
        usbTrays(BindExport<PFN_DDProc_InputTrayStatus_USB>(m, "DDProc_InputTrayStatus_USB")) {}
};

// The code of a failed address lookup as the refresh reports it.
LONG AddressText(LONG code) {
  switch (code) {
    case 5: return 290;
    case 6: return 291;
    case 7: return 292;
    case 8: return 293;
    default: return kTextCommFailed;
  }
}

// The machine-dependent part of the DevOption back to the model's defaults.
void ResetDeviceInfo(DevOption* devOption) {
  DevOption defaults{};
  Prc_ResetDevOption(&defaults);
  memcpy(devOption->InTrayInfo, defaults.InTrayInfo, sizeof devOption->InTrayInfo);
  devOption->EncryptionKey = defaults.EncryptionKey;
  memcpy(devOption->EncryptionKeyData, defaults.EncryptionKeyData, sizeof devOption->EncryptionKeyData);
  devOption->EncryptionKeyLen = defaults.EncryptionKeyLen;
  devOption->OptionCount = defaults.OptionCount;
  memcpy(devOption->OptionIndex, defaults.OptionIndex, sizeof devOption->OptionIndex);
}

struct ConfigureRun {
  QueryClock* clock;  // the acquisition's device query, as one
  HWND owner;
  HANDLE printer;
  QapiComRecord* record;
  DevOption* devOption;
  OEMDEV* oemdev;
  UIWorkArea* work;
  OptionRequest* request;
  bool refresh;
  DWORD* cancelled;
  DWORD* reset;
  DWORD* authChanged;
};

// Asks the model library; the failure to report (text 0: none) or success.
bool AskModelLibrary(const ConfigureRun& r, const ConfigureEntries& e, BOOL onUsb,
                     LPCSTR address, Step* failure) {
  OptionRequest* q = r.request;
  if (onUsb) {
    DWORD old = r.work->hUsbStatus;
    if (old && e.usbDelete) e.usbDelete(SheetHandle(old));
    r.work->hUsbStatus = 0;
    HANDLE status = e.usbStatus ? e.usbStatus(r.printer) : nullptr;
    r.work->hUsbStatus = SheetHandleValue(status);
    if (!status) return *failure = {kTitleWarning, kTextCommFailed}, false;
    if (!e.usbSupported || !e.usbSupported(r.printer, status)) return *failure = {kTitleWarning, kTextNoAnswer}, false;
    if ((q->nOptions && (!e.usbOptions || !e.usbOptions(r.printer, status, q->nOptions, q->pOptions))) ||
        (q->nTrays && (!e.usbTrays || !e.usbTrays(r.printer, status, q->nTrays, q->pTrays))))
      return *failure = {kTitleWarning, kTextCommFailed}, false;
  } else {
    QAPI_AccessWarmUp();
    DWORD found = 0;
    if (!e.mib2 || !e.mib2(kAcquireFromSheets, 0, address, &found, q->nOptions, q->pOptions, q->nTrays, q->pTrays)) {
      const LONG distrust = e.mib2 ? DistrustText(DistrustOfError(GetLastError())) : 0;
      return *failure = {kTitleWarning, distrust ? distrust : kTextCommFailed}, false;
    }
    if (!found) return *failure = {kTitleWarning, kTextNoAnswer}, false;
  }
  // Texts the driver cannot read whole are no answer it may show or store.
  if (!ReadableOptionAnswers(q->pOptions, q->nOptions) || !ReadableTrayAnswers(q->pTrays, q->nTrays))
    return *failure = {kTitleWarning, kTextCommFailed}, false;
  return true;
}

// The device-API part over the network: authentication options and the key.
void AskDeviceApi(const ConfigureRun& r, const BidiModel& m, LPCSTR address, std::vector<Step>* reports) {
  if (r.record) r.record->checkCached = r.record->capabilityCached = 0;
  double version = Bidi_GetMachineVersion(r.request);
  if (version == 0) return;
  ScopedSession session{OpenSession(r.printer, version, r.record, address, r.clock)};
  if (!session.s) return;
  if (QAPI_SyncMiddleServer(session.s, r.record, r.printer, m, MidSvRefresh::Refresh)) {
    BOOL changed = FALSE;
    r.request->bAuthChanged = QAPI_ApplyAuthOptions(session.s, m, r.devOption, &changed);
    if (r.authChanged) *r.authChanged = changed ? 1 : 0;
  } else if (LONG distrust = DistrustText(DistrustOfDetail(session.s->errorText))) {
    // Not the device the printer names: nothing more is asked of it, and the
    // administrator learns why rather than of a failed login.
    reports->push_back({kTitleWarning, distrust, MB_ICONWARNING});
    return;
  }
  if (!m.desc || !m.desc->EncryptionKey) return;
  LoadSheetUserSettings(r.printer, m, r.work, r.oemdev, r.devOption);
  BOOL fetched;
  if (ForDriverMode(m, session.s)) {
    Secret<73> password;
    SheetDriverPassword(r.printer, r.work, password);
    fetched = QapiSession_GetEncryptionSettingForDriver(session.s, password.text, r.request->pKey);
    if (!fetched && session.s->errorText && strcmp(session.s->errorText, kPasswordMismatch) == 0)
      reports->push_back({kTitleInfo, kTextPasswordMismatch, MB_ICONINFORMATION});
  } else if (!QAPI_LoginUser(FALSE, session.s, r.printer, m, r.oemdev, r.devOption,
                             IsInterServerAuth(m.desc, r.devOption, m.table))) {
    reports->push_back({kTitleInfo, kTextLoginFailed, MB_ICONINFORMATION});
    fetched = FALSE;
  } else {
    fetched = QapiSession_GetEncryptionSetting(session.s, r.request->pKey);
  }
  if (fetched) r.request->bKeyAcquired = 1;
}

BOOL RunConfigure(const ConfigureRun& r) {
  if (!r.work || !r.request || !r.devOption) return FALSE;
  BidiModel m = Bidi_CurrentModel();
  WCHAR name[MAX_PATH] = {};
  if (!UdcGetPrinterInfo(r.printer, nullptr, name, sizeof name, kInfoPrinterName)) name[0] = 0;
  std::vector<Step> reports;
  BOOL result = FALSE;
  {
    CommProgress progress;
    CommProgress_Init(&progress, r.owner, name);
    r.work->bDevQueryable = 0;
    r.work->bDevAnswered = 0;
    r.request->bKeyAcquired = 0;
    memset(r.work->szDeviceHost, 0, sizeof r.work->szDeviceHost);
    char address[64] = {};
    BOOL onUsb = FALSE;
    LONG code = 0;
    ConfigureEntries e(m.modelLibrary);
    Step failure;
    bool found = FindAddress(m, name, r.devOption, address, &code, TRUE, &onUsb);
    if (found) {
      memcpy(r.work->szDeviceHost, address, strnlen(address, sizeof r.work->szDeviceHost - 1));
      r.work->bDevUsb = onUsb ? 1 : 0;
    }
    if (!found) {
      failure = {kTitleWarning, AddressText(code)};
    } else if (!onUsb && !(e.bdcUsable && e.bdcUsable())) {
      failure = {kTitleWarning, kTextNotUsable};
    } else {
      r.work->bDevQueryable = 1;
      OptionRequest_Free(r.request);
      if (!OptionRequest_Build(r.request, r.devOption)) failure = {kTitleWarning, kTextCommFailed};
      CommProgress_Start(&progress);
      if (!failure.text && AskModelLibrary(r, e, onUsb, address, &failure)) {
        r.work->bDevAnswered = 1;
        result = TRUE;
        bool go = true;
        if (r.refresh && !r.devOption->AutoAcquisition && !Bidi_IsSameMachine(r.request, r.devOption)) {
          CommProgress_Stop(&progress);
          if (PoolMessageBox(r.owner, kTitleInfo, kTextOtherMachine, 0, MB_YESNO | MB_ICONQUESTION, 0, 0) != IDYES) {
            if (r.cancelled) *r.cancelled = 1;
            go = false;
          } else {
            ResetDeviceInfo(r.devOption);
            if (r.reset) *r.reset = 1;
            *r.clock = QueryClock();  // the time the user took to answer is not the device's
            CommProgress_Start(&progress);
          }
        }
        if (go && !onUsb) AskDeviceApi(r, m, address, &reports);
      }
    }
    CommProgress_Destroy(&progress);
    // A device refused for its certificate is reported even to an automatic
    // acquisition: the administrator must learn that the device changed.
    const bool distrusted = failure.text == kTextOtherCertificate || failure.text == kTextPlainSessions;
    if (failure.text && (r.refresh || distrusted)) reports.insert(reports.begin(), failure);
  }
  for (const Step& s : reports) PoolMessageBox(r.owner, s.title, s.text, 0, MB_OK | s.icon, 0, 0);
  return result;
}

}  // namespace

BOOL OptionRequest_Build(OptionRequest* request, DevOption* devOption) {
  if (!request || !devOption) return FALSE;
  std::vector<ModelLibOptionEntry> options;
  std::vector<ModelLibTrayRecord> trays;
  BuildDeviceRequest(GetDeviceOptionTable(), GetDeviceDescription(), devOption, &options, &trays);
  request->nOptions = DWORD(options.size());
  request->pOptions = Block<ModelLibOptionEntry>(request->nOptions);
  if (request->nOptions && !request->pOptions) return FALSE;
  if (request->nOptions) memcpy(request->pOptions, options.data(), options.size() * sizeof options[0]);
  request->nTrays = DWORD(trays.size());
  request->pTrays = Block<ModelLibTrayRecord>(request->nTrays);
  if (request->nTrays && !request->pTrays) return FALSE;
  if (request->nTrays) memcpy(request->pTrays, trays.data(), trays.size() * sizeof trays[0]);
  if (!request->pKey) request->pKey = Block<PrinterEncryptionSetting>(1);
  return request->pKey != nullptr;
}

void OptionRequest_Free(OptionRequest* request) {
  if (!request) return;
  if (request->pOptions) GlobalFree(request->pOptions);
  if (request->pTrays) GlobalFree(request->pTrays);
  if (request->pKey) {
    SecureZero(request->pKey, sizeof *request->pKey);
    GlobalFree(request->pKey);
  }
  request->nOptions = request->nTrays = 0;
  request->pOptions = nullptr;
  request->pTrays = nullptr;
  request->pKey = nullptr;
}

double Bidi_GetMachineVersion(const OptionRequest* request) {
  LPCSTR machine = Answer(request, "OpMachine");
  if (!machine) return 0;
  char phase[33] = {};
  if (LPCSTR p = Answer(request, "OpMachinePhase")) memcpy(phase, p, strnlen(p, 32));
  char m[33] = {};
  memcpy(m, machine, strnlen(machine, 32));
  return QAPI_GetVersionForMachine(GetDeviceDescription(), GetDeviceOptionTable(), m, phase);
}

BOOL Bidi_IsSameMachine(const OptionRequest* request, const DevOption* devOption) {
  LPCSTR answered = Answer(request, "OpMachine");
  if (!answered) return TRUE;
  LPCSTR selected = OpMachine_GetSelected(devOption, GetDeviceOptionTable());
  return selected && strncasecmp(answered, selected, 31) == 0;
}

BOOL Bidi_AcquireDeviceInfo(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                            UIWorkArea* work, OptionRequest* request) {
  QueryClock clock;
  return RunConfigure(
      {&clock, owner, printer, record, devOption, oemdev, work, request, false, nullptr, nullptr, nullptr});
}

BOOL Bidi_AcquireAfterSetting(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption,
                              OEMDEV* oemdev, UIWorkArea* work, OptionRequest* request) {
  return Bidi_AcquireDeviceInfo(owner, printer, record, devOption, oemdev, work, request);
}

BOOL Bidi_RefreshDeviceInfo(HWND owner, HANDLE printer, QapiComRecord* record, DevOption* devOption, OEMDEV* oemdev,
                            UIWorkArea* work, OptionRequest* request, DWORD* cancelled, DWORD* reset,
                            DWORD* authChanged) {
  QueryClock clock;
  return RunConfigure(
      {&clock, owner, printer, record, devOption, oemdev, work, request, true, cancelled, reset, authChanged});
}

// Authentication at the start of a document: the popup, the device's check
// of the credentials and the key with which the rendering core enciphers the
// passwords of the job header. The popups, the per-user store and the device
// calls live in VLMDRVXU; this library decides, asks and tells the core.
//
// When authentication or account tracking is in force, or the job's settings
// cannot be read to tell, nothing but a confirmed start lets the job print:
// a missing library, a missing record or a failed check refuses it.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "cipher/secure.h"
#include "datafile/datafile.h"
#include "duicore.h"
#include "exports/vlmdrvxx.h"
#include "model/box_text.h"
#include "model/device_options.h"
#include "model/switches.h"
#include "records/core_copy.h"
#include "records/qapi_com.h"
#include "records/sheet_context.h"
#include "spool/port_address.h"
#include "spool/spool.h"

namespace {

struct AuthMessageRow {
  DWORD match;  // 1: the result code, 2: the detail key, 0: any
  DWORD code;
  const char* detailKey;
  DWORD message;
};

// The failure texts by result code or detail key, first match wins; the
// caption and the two prompts that close the boxes follow as constants.
constexpr AuthMessageRow AuthMessageTable[] = {
    {1, 0, "", 420},
    {1, 1, "", 424},
    {1, 6, "", 424},
    {2, 0, "AuthIllegalAccount", 425},
    {2, 0, "AuthAccessDenied", 426},
    {2, 0, "AuthIllegalPassword", 427},
    {2, 0, "AuthServerSettingError", 428},
    {2, 0, "AuthDnsServerError", 429},
    {2, 0, "AuthServerNotFound", 430},
    {2, 0, "AuthServerAuthFailure", 431},
    {2, 0, "AuthServerBusy", 433},
    {2, 0, "AuthServerError", 431},
    {2, 0, "AuthNotAllowedAuthSetting", 434},
    {2, 0, "AuthNotFoundTrack", 435},
    {2, 0, "AuthAccessDeniedTrack", 436},
    {2, 0, "AuthIllegalPasswordTrack", 437},
    {2, 0, "AuthNotAllowedFunctionTrack", 424},
    {2, 0, "AuthServerErrorTrack", 424},
    {2, 0, "DeviceCertificateRefused", 448},
    {2, 0, "DeviceSessionsNotSecure", 449},
    {0, 0, "", 422},
};
constexpr DWORD kCaptionMessage = 8, kFailurePrompt = 442, kRetryPrompt = 350, kFallbackMessage = 424;

std::u16string Message(DWORD number) {
  std::u16string text;
  UdcMessageText(number, &text);
  return text;
}

bool OptionIs(const DevOption& option, LPCSTR name, LPCSTR value) {
  return IsDevOptionSet(&option, UdcInstalledOptions(), name, value) != FALSE;
}

// Two texts on lines of their own, as a box shows them.
std::u16string Joined(const std::u16string& first, const std::u16string& second) {
  return BoxText((first + u"\n" + second).c_str());
}

LONG AuthKindOf(LONG reported) { return reported >= 1 && reported <= 4 ? reported : 0; }

// A job the device's answer ended says why where a host reads a job's
// failures, the debugger output, beside the box the user saw: its text on
// one line.
void NoteJobEnded(const std::u16string& text) {
  std::u16string line;
  for (char16_t c : text) {
    if (c == u'\r' || c == u'\n') c = u' ';
    if (c == u' ' && (line.empty() || line.back() == u' ')) continue;
    line += c;
  }
  while (!line.empty() && line.back() == u' ') line.pop_back();
  if (line.empty()) return;
  line += u'\n';
  OutputDebugStringW(line.c_str());
}

// Step 4 of the start: a user type the intermediate server's list no longer
// covers is cleared, in the job and in the store.
void ClearUserType(const PrintStartCalls& calls, const PrintStartJob& job, OEMDEV* oem) {
  oem->nUserType = 0;
  if (calls.setUserType) calls.setUserType(job.printer, RegistryVendorName, 0);
}

void StoreLastUpdateCount(const PrintStartCalls& calls, const PrintStartJob& job) {
  DWORD count = 0;
  if (calls.getUpdateCount && calls.getUpdateCount(job.printer, RegistryVendorName, &count) &&
      calls.setLastUpdateCount)
    calls.setLastUpdateCount(job.printer, RegistryVendorName, count);
}

bool UpdateCountChanged(const PrintStartCalls& calls, const PrintStartJob& job) {
  DWORD count = 0, last = 0;
  const bool haveCount = calls.getUpdateCount && calls.getUpdateCount(job.printer, RegistryVendorName, &count);
  const bool haveLast =
      calls.getLastUpdateCount && calls.getLastUpdateCount(job.printer, RegistryVendorName, &last);
  return haveCount != haveLast || count != last;
}

BYTE StoredAuthType(const PrintStartCalls& calls, const PrintStartJob& job) {
  BYTE type = 0;
  if (!calls.getAuthType || !calls.getAuthType(job.printer, RegistryVendorName, &type)) return 0;
  return type;
}

INT_PTR UdcAuthPopup(const PrintStartCalls& calls, const PrintStartJob& job, OEMDEV* oem, DevOption* option,
                     bool interim) {
  auto popup = interim ? calls.middleServerPopup : calls.userPopup;
  if (!popup) return IDCANCEL;
  HANDLE printer = job.printer;
  vlmdrvxu::AuthPopupRequest request{oem, option, &printer, job.record};
  return popup(&request);
}

}  // namespace

PrintStartConditions UdcPrintStartConditions(const DeviceDescription* d, const DevOption& option) {
  PrintStartConditions c;
  const bool interimOption = OptionIs(option, "DevUserAuthentication", "DevUserAuthentic_InterSV");
  const bool interimModel = d && d->InterimAuthenticSetting;
  c.interimServer = interimModel && interimOption;
  c.authInForce = d && d->UserAuthentication &&
                  !OptionIs(option, "DevUserAuthentication", "DevUserAuthentic_Dis") &&
                  !(interimOption && !interimModel);
  c.accountTrackInForce = d && d->AccountTrackSetting && !OptionIs(option, "DevAccountTrack", "DevAccountTrack_Dis");
  return c;
}

std::u16string UdcAuthFailureText(DWORD code, LPCSTR detailKey) {
  for (const AuthMessageRow& row : AuthMessageTable) {
    const bool matches = (row.match == 1 && row.code == code) ||
                         (row.match == 2 && detailKey && lstrcmpiA(row.detailKey, detailKey) == 0) || row.match == 0;
    if (!matches) continue;
    std::u16string text;
    if (UdcMessageText(row.message, &text)) return text;
    return Message(kFallbackMessage);
  }
  return Message(kFallbackMessage);
}

void UdcGetDeviceAddressA(HANDLE printer, const DevOption& option, LPSTR buffer, DWORD size) {
  if (!buffer || !size) return;
  std::memset(buffer, 0, size);
  if (option.CustomAcquisition == 0) {
    DWORD length = 0;
    if (!GetPortIPAddressByHandle(printer, TRUE, buffer, size, &length)) std::memset(buffer, 0, size);
  } else if (option.CustomAcquisition == 2) {
    int units = 0;
    while (units < int(std::size(option.IPAddress)) && option.IPAddress[units]) ++units;
    if (units) WideCharToMultiByte(CP_ACP, 0, option.IPAddress, units, buffer, int(size - 1), nullptr, nullptr);
  }
  buffer[size - 1] = 0;
}

LONG UdcPrintStartAuth(const PrintStartCalls& calls, const PrintStartJob& job, const DeviceDescription* d,
                       OEMDEV* oem, DevOption* option) {
  // The boxes' texts are read from the description only when a box is shown:
  // each read loads the whole description file.
  const auto caption = [] { return Message(kCaptionMessage); };
  const auto failurePrompt = [] { return Message(kFailurePrompt); };
  const auto retryPrompt = [] { return Message(kRetryPrompt); };
  char address[260] = {};
  UdcGetDeviceAddressA(job.printer, *option, address, sizeof address);
  const bool deviceCheck = option->VerifyAuthentic != 0 && address[0] != 0;
  const bool popupOn = option->PopupAuthenticDlg != 0;
  const bool communication = option->AutoAcquisition != 0;
  const PrintStartConditions c = UdcPrintStartConditions(d, *option);

  LONG result = IDOK;
  bool keyFetched = false;
  if (c.authInForce || c.accountTrackInForce) {
    const BYTE authType = StoredAuthType(calls, job);
    bool communicate = false;
    LONG kind = 0;
    if (job.record) {
      communicate = deviceCheck || c.interimServer || (!communication && popupOn);
      if (!deviceCheck && option->PopupAuthenticDlg == 1 && !communication) {
        LONG reported = 0;
        communicate = calls.isCommunicate && calls.isCommunicate(job.printer, option, job.record, address, &reported);
        kind = AuthKindOf(reported);
      }
      // With device communication on, the capability query at the start of
      // the document has left the device's kind in the record; without it a
      // kind stored by an earlier intermediate-server login would never clear.
      if (kind == 0) kind = QapiComRecordAuthKind(job.record);
    }
    if (d && d->InterimAuthenticSetting) {
      if (authType == 4) {
        if (c.interimServer ? UpdateCountChanged(calls, job) : kind != 0) {
          ClearUserType(calls, job, oem);
          if (c.interimServer) StoreLastUpdateCount(calls, job);
        }
      } else if (c.interimServer) {
        ClearUserType(calls, job, oem);
        StoreLastUpdateCount(calls, job);
      }
      if (communication && kind != 0 && calls.setAuthType)
        calls.setAuthType(job.printer, RegistryVendorName, BYTE(kind >= 2 ? kind : 1));
    }

    auto verify = [&](char (&detail)[260]) -> DWORD {
      std::memset(detail, 0, sizeof detail);
      if (!calls.verify) return DWORD(-1);  // a check that cannot run is no pass
      return calls.verify(job.printer, address, job.record, oem, option, detail, sizeof detail,
                          c.interimServer ? TRUE : FALSE);
    };
    if (popupOn) {
      for (;;) {
        if (UdcAuthPopup(calls, job, oem, option, c.interimServer) != IDOK) {
          result = IDCANCEL;
          break;
        }
        result = IDOK;
        if (!deviceCheck || !communicate) break;
        char detail[260];
        const DWORD code = verify(detail);
        if (code == 0) {
          keyFetched = true;
          break;
        }
        const std::u16string failure = UdcAuthFailureText(code, detail);
        const std::u16string text = Joined(failure, retryPrompt());
        if (MessageBoxW(GetActiveWindow(), text.c_str(), caption().c_str(), MB_YESNO | MB_ICONINFORMATION) != IDYES) {
          NoteJobEnded(Joined(failure, failurePrompt()));
          result = IDCANCEL;
          break;
        }
      }
    } else if (deviceCheck && communicate) {
      char detail[260];
      const DWORD code = verify(detail);
      if (code == 0) {
        keyFetched = true;
      } else {
        const std::u16string text = Joined(UdcAuthFailureText(code, detail), failurePrompt());
        MessageBoxW(GetActiveWindow(), text.c_str(), caption().c_str(), MB_ICONINFORMATION);
        NoteJobEnded(text);
        result = IDCANCEL;
      }
    }
  }
  if (result == IDOK && !keyFetched && calls.getEncryptionKey)
    calls.getEncryptionKey(job.printer, address, job.record, oem, option);
  return result;
}

LONG UdcPrintStart(const PrintStartCalls& calls, const PrintStartJob& job, BYTE* capability, DWORD capabilitySize,
                   bool* authMatters) {
  *authMatters = true;  // until the job's settings say otherwise
  std::vector<BYTE> copy(kCoreCopySize, 0);
  if (!calls.escape(job.dc, vlmdrvxx::kEscCopyRecord, nullptr, 0, copy.data(), kCoreCopySize)) return -1;
  const CoreCopy core(copy.data());
  // The record copy has no password fields; the block that goes back to the
  // core must keep the stored ones (and carry the typed ones).
  OEMDEV oem = core.Oem();
  if (!calls.escape(job.dc, vlmdrvxx::kEscCopyCredentials, nullptr, 0, &oem, sizeof oem)) {
    SecureZero(copy.data(), copy.size());
    return -1;
  }
  DevOption option = core.Option();
  const DeviceDescription* d = Dui().desc;
  PrintStartConditions c = UdcPrintStartConditions(d, option);
  *authMatters = !d || c.authInForce || c.accountTrackInForce;

  LONG result = 5;
  if (calls.uiLoaded) {
    const BYTE authType = StoredAuthType(calls, job);
    WCHAR name[MAX_PATH] = {};
    if (calls.capability && UdcGetPrinterInfo(job.printer, nullptr, name, sizeof name, kInfoPrinterName))
      calls.capability(job.printer, name, job.record, &option, reinterpret_cast<LPSTR>(capability), capabilitySize);
    // The capability query may have brought the device's own options in
    // (an intermediate server where the stored options knew none): every
    // decision from here on is taken on what the device said.
    c = UdcPrintStartConditions(d, option);
    if (d && d->InterimAuthenticSetting && (authType == 4 || c.interimServer)) {
      if (!(authType == 4 && c.interimServer) || UpdateCountChanged(calls, job)) {
        ClearUserType(calls, job, &oem);
        StoreLastUpdateCount(calls, job);
      }
    }
    result = UdcPrintStartAuth(calls, job, d, &oem, &option);
    if (result == IDOK) calls.escape(job.dc, vlmdrvxx::kEscReplaceOemDev, &oem, sizeof oem, nullptr, 0);
  }
  if (d && d->UserAuthentication_M && c.interimServer && calls.getInterimUITmp) {
    std::vector<BYTE> interim(kInterimUIRecordSize, 0);
    if (calls.getInterimUITmp(job.printer, RegistryVendorName, interim.data()))
      calls.escape(job.dc, vlmdrvxx::kEscReplaceInterimUI, interim.data(), kInterimUIRecordSize, nullptr, 0);
    SecureZero(interim.data(), interim.size());
  }
  calls.escape(job.dc, vlmdrvxx::kEscReplaceDevOption, &option, sizeof option, nullptr, 0);
  SecureZero(&oem, sizeof oem);
  SecureZero(copy.data(), copy.size());
  return result;
}

bool UdcPrintStartRefuses(LONG result, bool authMatters) { return result != IDOK && (result == IDCANCEL || authMatters); }

PrintStartCalls UdcBindPrintStartCalls(HMODULE ui) {
  PrintStartCalls calls;
  calls.uiLoaded = ui != nullptr;
  if (!ui) return calls;
  calls.userPopup = BindExport(ui, vlmdrvxu::kPopup_UserAuthenticDlg);
  calls.middleServerPopup = BindExport(ui, vlmdrvxu::kPopup_MiddleServerAuthenticDlg);
  calls.capability = BindExport(ui, vlmdrvxu::kBidi_PrintStart_GetAuthCapability);
  calls.isCommunicate = BindExport(ui, vlmdrvxu::kBidi_PrintStart_IsCommunicate);
  calls.verify = BindExport(ui, vlmdrvxu::kBidi_PrintStart_VerifyAndEncryptKey);
  calls.getEncryptionKey = BindExport(ui, vlmdrvxu::kBidi_PrintStart_GetEncryptionKey);
  calls.getAuthType = BindExport(ui, vlmdrvxu::kAuthReg_GetAuthType);
  calls.setAuthType = BindExport(ui, vlmdrvxu::kAuthReg_SetAuthType);
  calls.setUserType = BindExport(ui, vlmdrvxu::kAuthReg_SetUserType);
  calls.getUpdateCount = BindExport(ui, vlmdrvxu::kMidSvReg_GetUpdateCount);
  calls.getLastUpdateCount = BindExport(ui, vlmdrvxu::kMidSvReg_GetLastUpdateCount);
  calls.setLastUpdateCount = BindExport(ui, vlmdrvxu::kMidSvReg_SetLastUpdateCount);
  calls.getInterimUITmp = BindExport(ui, vlmdrvxu::kMidSvReg_GetInterimUITmp);
  return calls;
}

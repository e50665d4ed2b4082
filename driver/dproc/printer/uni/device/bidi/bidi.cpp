#include "device/bidi/bidi.h"
#include "device/bidi/bidi_steps.h"

#include <string.h>
#include <strings.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "device/acquire/acquire.h"
#include "stores/auth/auth_store.h"
#include "stores/auth/password_setup.h"
#include "cipher/secure.h"
#include "stores/easyset/easyset.h"
#include "stores/localize/localize.h"
#include "device/midsv/control_info.h"
#include "device/progress/comm_progress.h"
#include "uikit/msgbox/msgbox.h"
#include "uikit/mdlib/model_library.h"
#include "model/device_description.h"
#include "model/switches.h"
#include "stores/auth/drv_user_pass.h"
#include "device/qapi/qapi_version.h"
#include "records/devoption.h"
#include "records/interim_ui.h"
#include "spool/spool.h"
#include "state/state.h"
#include "records/oemdev_values.h"
#include "exports/export_guard.h"

namespace {

constexpr DWORD kUpdateCountMax = 2147483646;

// An 8-bit text of code page 1252 to UTF-8 within `size` bytes.
void Cp1252ToUtf8(const char* text, char* out, int size) {
  WCHAR wide[256] = {};
  int n = MultiByteToWideChar(1252, 0, text, -1, wide, 255);
  if (n <= 0) wide[0] = 0;
  bidi::ToUtf8(wide, -1, out, size);
  SecureZero(wide, sizeof wide);
}

bool SetOptionByKeyword(const BidiModel& m, DevOption* devOption, LPCSTR row, LPCSTR keyword, BOOL* changed) {
  const DeviceOptionRow* r = m.table ? FindDeviceOption(m.table, row) : nullptr;
  if (!r || r->index < 0 || r->index >= DEVOPTION_MAX_OPTIONS) return false;
  int i = 0;
  for (const OptionRecord* v = r->values; v && v->keyword[0]; v = NextOptionRow(v), ++i)
    if (strcasecmp(v->keyword, keyword) == 0) {
      if (devOption->OptionIndex[r->index] != DWORD(i)) {
        devOption->OptionIndex[r->index] = DWORD(i);
        if (changed) *changed = TRUE;
      }
      return true;
    }
  return false;
}

bool ServerAuthApplies(const BidiModel& m, const DevOption* devOption) {
  return m.desc && m.desc->AuthenticationServerSetting &&
         (IsDevOptionSet(devOption, m.table, "DevUserAuthentication", "DevUserAuthentic_InterSV") ||
          IsDevOptionSet(devOption, m.table, "DevUserAuthentication", "DevUserAuthentic_GeneralSV"));
}

}  // namespace

namespace bidi {

void ToUtf8(LPCWSTR text, int chars, char* out, int size) {
  memset(out, 0, size_t(size));
  if (!text) return;
  int n = WideCharToMultiByte(CP_UTF8, 0, text, chars, out, size - 1, nullptr, nullptr);
  if (n <= 0) out[0] = 0;
  else out[n < size ? n : size - 1] = 0;
}

QapiSession* OpenSession(HANDLE printer, double version, QapiComRecord* record, LPCSTR address, QueryClock* clock) {
  QapiSession* s = QAPI_OpenSession(version, record, address, clock);
  if (!s || !printer) return s;
  // Only an administrator can write printer data, so a user cannot lower
  // the policy for a printer others share.
  DWORD type = 0, value = 0, needed = 0;
  WCHAR name[sizeof kPlainCredentialTransport / sizeof(WCHAR)];
  memcpy(name, kPlainCredentialTransport, sizeof name);
  if (GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) == ERROR_SUCCESS &&
      type == REG_DWORD && needed == sizeof value)
    s->plainCredentialsAllowed = value == 1;
  return s;
}

void NoteRefreshMode(HANDLE printer, const BidiModel& m, MidSvRefresh mode) {
  MidSvReg_SetUpdateFlag(printer, m.maker, DWORD(mode));
}

BOOL SyncInMode(QapiSession* s, QapiComRecord* record, HANDLE printer, const BidiModel& m, MidSvRefresh mode) {
  NoteRefreshMode(printer, m, mode);
  BOOL synced = QAPI_SyncMiddleServer(s, record, printer, m, mode);
  NoteRefreshMode(printer, m, MidSvRefresh::Refresh);
  return synced;
}

bool ForDriverMode(const BidiModel& m, const QapiSession* s) {
  return m.desc && m.desc->QAPIDriverUserPassword && s && s->check.driverPasswordFlag != 0;
}

double Version(const BidiModel& m, const DevOption* devOption) {
  return QAPI_GetDeviceApiVersion(m.desc, devOption, m.table);
}

bool FindAddress(const BidiModel& m, LPCWSTR printerName, const DevOption* devOption, char (&address)[64],
                 LONG* code, BOOL allowUsb, BOOL* onUsb) {
  BOOL usb = FALSE;
  LONG rc = CheckDeviceQueryable(allowUsb, m.modelLibrary, printerName, devOption, &usb, address, sizeof address);
  if (code) *code = rc;
  if (onUsb) *onUsb = usb;
  if (rc != 0) return false;
  return usb ? allowUsb != FALSE : address[0] != 0;
}

void StoreFetchedKey(HANDLE printer, PrinterEncryptionSetting* setting, DevOption* devOption) {
  setting->kind[sizeof setting->kind - 1] = 0;
  char key[21] = {};
  memcpy(key, setting->key, strnlen(setting->key, 20));
  StoreEncryptionKey(printer, key, DWORD(strlen(key)), ParseEncryptionKeyKind(setting->kind), devOption);
  SecureZero(key, sizeof key);
}

DWORD ErrorOfDetail(LPCSTR detail) {
  static const struct {
    const char* detail;
    DWORD error;
  } kErrors[] = {
      {"DeviceUnreachable", ERROR_CONNECTION_REFUSED},
      {"DeviceNoAnswer", ERROR_TIMEOUT},
      {kQapiQueryTimedOutText, ERROR_TIMEOUT},
      {"DeviceAnswerTooLarge", ERROR_MESSAGE_EXCEEDS_MAX_SIZE},
      {"DeviceAnswerMalformed", ERROR_INVALID_DATA},
      {"DeviceCertificateRefused", ERROR_WINHTTP_SECURE_INVALID_CA},
      {"DeviceSessionsNotSecure", ERROR_WINHTTP_SECURE_FAILURE},
      {"DeviceCertificateUnreadable", ERROR_WINHTTP_SECURE_INVALID_CERT},
      {"DeviceSecureChannelFailed", ERROR_WINHTTP_SECURE_CHANNEL_ERROR},
  };
  for (const auto& row : kErrors)
    if (detail && strcmp(detail, row.detail) == 0) return row.error;
  return ERROR_SUCCESS;
}

Distrust DistrustOfDetail(LPCSTR detail) { return DistrustOfError(ErrorOfDetail(detail)); }

Distrust DistrustOfError(DWORD error) {
  if (error == ERROR_WINHTTP_SECURE_INVALID_CA) return Distrust::OtherCertificate;
  if (error == ERROR_WINHTTP_SECURE_FAILURE) return Distrust::PlainSessions;
  return Distrust::None;
}

LONG DistrustText(Distrust d) {
  switch (d) {
    case Distrust::OtherCertificate: return kTextOtherCertificate;
    case Distrust::PlainSessions: return kTextPlainSessions;
    case Distrust::None: break;
  }
  return 0;
}

void CopyErrorText(const QapiSession* s, LPSTR errorText, DWORD size) {
  if (!errorText || !size || !s || !s->errorText || !s->errorText[0]) return;
  memset(errorText, 0, size);
  memcpy(errorText, s->errorText, strnlen(s->errorText, size - 1));
}

}  // namespace bidi

using namespace bidi;

BidiModel Bidi_CurrentModel() {
  return BidiModel{GetDeviceDescription(), GetDeviceOptionTable(), DDProc_GetModule(), RegistryVendorName};
}

BOOL QAPI_SyncMiddleServer(QapiSession* s, QapiComRecord* record, HANDLE printer, const BidiModel& m,
                           MidSvRefresh refresh) {
  if (!QapiSession_QueryCapability(record, s)) {
    if (refresh == MidSvRefresh::RefreshOrDrop) ControlInfo_Delete(printer, m.maker);
    return FALSE;
  }
  bool refreshed = false;
  if (m.desc && m.desc->InterimAuthenticSetting && refresh != MidSvRefresh::None && QAPI_GetAuthType(s) == 4) {
    DWORD revision = s->capability.middleServerRevision, stored = 0;
    if (ControlInfo_Load(printer, m.maker, nullptr) && MidSvReg_GetRenewalFlagValue(printer, m.maker, &stored) &&
        stored == revision) {
      refreshed = true;
    } else if (auto setting = std::unique_ptr<MiddleServerSetting>(new (std::nothrow) MiddleServerSetting)) {
      WCHAR tag[16] = {};
      char tag8[16] = {}, language[16] = {};
      CopyModelLanguageCode(tag, 16);
      WideCharToMultiByte(CP_ACP, 0, tag, -1, tag8, sizeof tag8 - 1, nullptr, nullptr);
      GetMiddleServerLanguage(tag8[0] ? tag8 : "En", language, sizeof language);
      if (QapiSession_GetMiddleServerSetting(s, language, setting.get())) {
        DWORD oldRenewal = 0, oldReset = 0, count = 0;
        bool hadRenewal = MidSvReg_GetRenewalFlagValue(printer, m.maker, &oldRenewal);
        bool hadReset = MidSvReg_GetResetFlagValue(printer, m.maker, &oldReset);
        bool hadCount = MidSvReg_GetUpdateCount(printer, m.maker, &count);
        ControlInfo_Save(printer, m.maker, LONG(revision), setting.get());
        MidSvReg_SetRenewalFlagValue(printer, m.maker, revision);
        bool renewed = !hadCount || !hadRenewal || oldRenewal != revision;
        if (renewed || !hadReset || oldReset == 0) {
          if (renewed) MidSvReg_SetUpdateCount(printer, m.maker, !hadCount || count >= kUpdateCountMax ? 1 : count + 1);
          MidSvReg_DeleteInterimUI(printer, m.maker);
          MidSvReg_DeleteInterimUITmp(printer, m.maker);
          MidSvAuth_ResetInterimUI(printer, m.maker, setting.get());
          MidSvReg_SetResetFlagValue(printer, m.maker, 1);
        }
        refreshed = true;
      }
    }
  }
  if (refresh == MidSvRefresh::RefreshOrDrop && !refreshed) ControlInfo_Delete(printer, m.maker);
  return TRUE;
}

BOOL QAPI_ApplyAuthOptions(const QapiSession* s, const BidiModel& m, DevOption* devOption, BOOL* changed) {
  if (changed) *changed = FALSE;
  if (!s || !devOption) return FALSE;
  LPCSTR auth = nullptr, track = nullptr;
  switch (QAPI_GetAuthType(s)) {
    case 1: auth = "DevUserAuthentic_Dis"; break;
    case 2: auth = "DevUserAuthentic_GeneralSV"; break;
    case 3: auth = "DevUserAuthentic_Engin"; break;
    case 4:
      auth = m.desc && m.desc->InterimAuthenticSetting ? "DevUserAuthentic_InterSV" : "DevUserAuthentic_Dis";
      break;
    default: break;
  }
  switch (QapiSession_GetAccountTrackType(s)) {
    case 1: track = "DevAccountTrack_Dis"; break;
    case 2:
    case 3:
    case 4: track = "DevAccountTrack_Ena"; break;
    default: break;
  }
  if (!auth && !track) return FALSE;
  if (auth) SetOptionByKeyword(m, devOption, "DevUserAuthentication", auth, changed);
  if (track) SetOptionByKeyword(m, devOption, "DevAccountTrack", track, changed);
  return TRUE;
}

namespace {

bool NoLoginNeeded(const QapiSession* s) { return QAPI_GetAuthType(s) == 1 && QapiSession_GetAccountTrackType(s) == 1; }

}  // namespace

BOOL QAPI_LoginUser(BOOL explicitMode, QapiSession* s, HANDLE printer, const BidiModel& m, const OEMDEV* oemdev,
                    const DevOption* devOption, BOOL interimServer) {
  if (!s || !oemdev) return FALSE;
  Secret<81> userPass;
  Secret<73> deptPass;
  memcpy(userPass.text, oemdev->szAuthUserPass, 81);
  memcpy(deptPass.text, oemdev->szDeptPass, 73);
  DecryptPassword(printer, reinterpret_cast<BYTE*>(userPass.text), oemdev->wAuthUserPassLen, 80);
  DecryptPassword(printer, reinterpret_cast<BYTE*>(deptPass.text), oemdev->wDeptPassLen, 72);
  userPass.text[80] = 0;
  deptPass.text[72] = 0;
  Secret<243> user, userPw;
  Secret<39> dept;
  Secret<219> deptPw;
  ToUtf8(oemdev->szAuthUserName, -1, user.text, 243);
  Cp1252ToUtf8(userPass.text, userPw.text, 243);
  ToUtf8(oemdev->szDeptName, -1, dept.text, 39);
  Cp1252ToUtf8(deptPass.text, deptPw.text, 219);
  WORD server = oemdev->nAuthServer;

  std::vector<BYTE> interim;
  LoginItemList* items = nullptr;
  if (interimServer && oemdev->nUserType == oemval::kUserRecorded) {
    interim.resize(kInterimUIRecordSize);
    if (!MidSvReg_GetInterimUITmp(printer, m.maker, interim.data())) return FALSE;
    items = BuildLoginItemList(printer, interim.data());
  }
  BOOL userOn = IsUserAuthenticationOn(m.desc, devOption, m.table);
  BOOL trackOn = IsAccountTrackOn(m.desc, devOption, m.table);
  BOOL serverOn = ServerAuthApplies(m, devOption);
  BOOL ok = FALSE;
  LPCSTR setting = interim.empty() ? nullptr : reinterpret_cast<const InterimUIRecord*>(interim.data())->settingName;
  if (explicitMode) {
    BYTE userType = oemdev->nUserType;
    if (!userOn && trackOn) userType = 1;
    ClearUnusedCredentials(userType == 0, userOn, trackOn, serverOn, user.text, userPw.text, dept.text, deptPw.text,
                           &server);
    ok = QapiSession_Login(s, FALSE, userType, user.text, userPw.text, dept.text, deptPw.text, server, setting, items);
  } else {
    BOOL accountOnly = s->capability.accountOnly != 0;
    ClearUnusedCredentials(accountOnly, userOn, trackOn, serverOn, user.text, userPw.text, dept.text, deptPw.text,
                           &server);
    if (accountOnly) ok = QapiSession_AccountLogin(s, dept.text, deptPw.text, server);
    else if (oemdev->nUserType == oemval::kUserRecorded)
      ok = QapiSession_Login(s, FALSE, 1, user.text, userPw.text, dept.text, deptPw.text, server, setting, items);
    else
      // A public user has nothing to log in with; a device that neither
      // authenticates users nor tracks accounts answers its lists without
      // a login, so the fetch goes on. Any other device still refuses.
      ok = NoLoginNeeded(s);
  }
  FreeLoginItemList(items);
  if (!interim.empty()) SecureZero(interim.data(), interim.size());
  return ok;
}

BOOL Bidi_FetchEncryptionKey(QapiSession* s, HANDLE printer, const BidiModel& m, const OEMDEV* oemdev,
                             DevOption* devOption, LPCSTR driverPassword) {
  PrinterEncryptionSetting setting{};
  BOOL ok;
  if (ForDriverMode(m, s)) {
    ok = QAPI_EnsureAccess(s) && QapiSession_GetEncryptionSettingForDriver(s, driverPassword ? driverPassword : "",
                                                                            &setting);
  } else {
    ok = QAPI_LoginUser(FALSE, s, printer, m, oemdev, devOption,
                        IsInterServerAuth(m.desc, devOption, m.table)) &&
         QapiSession_GetEncryptionSetting(s, &setting);
  }
  if (ok) StoreFetchedKey(printer, &setting, devOption);
  SecureZero(&setting, sizeof setting);
  return ok && devOption->EncryptionKeyLen > 0;
}

BOOL Bidi_KeyNeededAtPrintStart(const BidiModel& m, const OEMDEV* oemdev, const DevOption* devOption) {
  if (!oemdev) return FALSE;
  return oemdev->nOutputMethod == oemval::kOutputSecurePrint || IsUserAuthenticationOn(m.desc, devOption, m.table) ||
         IsAccountTrackOn(m.desc, devOption, m.table) ||
         (m.desc && m.desc->CopyProtect == oemval::kCopyProtectType2 && oemdev->bCopyProtect == 1 &&
          oemdev->nCSE_CopyProtectOp == oemval::kCopyProtectOpPasswordCopy);
}

void GetDriverPasswordText(DWORD size, HANDLE printer, const BidiModel& m, LPSTR out) {
  if (!out || size == 0) return;
  memset(out, 0, size);
  DrvUserPassRecord record;
  if (!m.desc || !m.desc->QAPIDriverUserPassword || !QAPI_GetDrvUserPass(printer, &record)) return;
  INT n = DecryptPassword(printer, record.password, record.count, kDrvUserPassBytes);
  if (n > 0) memcpy(out, record.password, size_t(n) < size - 1 ? size_t(n) : size - 1);
  SecureZero(&record, sizeof record);
}

DWORD Bidi_VerifyLogin(HWND owner, HANDLE printer, QapiComRecord* record, const DevOption* devOption, const OEMDEV* oemdev,
                       LPSTR errorText, DWORD size, BOOL interimServer) {
  BidiModel m = Bidi_CurrentModel();
  WCHAR name[MAX_PATH] = {};
  char address[64] = {};
  if (!UdcGetPrinterInfo(printer, nullptr, name, sizeof name, kInfoPrinterName) ||
      !FindAddress(m, name, devOption, address))
    return kQapiAccessFailed;
  NoteRefreshMode(printer, m, MidSvRefresh::None);
  DWORD result = kQapiAccessFailed;
  CommProgress progress;
  CommProgress_Init(&progress, owner, name);
  double version = Version(m, devOption);
  if (version != 0) CommProgress_Start(&progress);
  {
    QueryClock clock;
    ScopedSession session{OpenSession(printer, version, record, address, &clock)};
    if (session.s) {
      bool synced = ForDriverMode(m, session.s) ||
                    QAPI_SyncMiddleServer(session.s, record, printer, m, MidSvRefresh::None);
      BOOL loggedIn = synced && QAPI_LoginUser(TRUE, session.s, printer, m, oemdev, devOption, interimServer);
      if (errorText && size && session.s->errorText && session.s->errorText[0]) {
        memset(errorText, 0, size);
        memcpy(errorText, session.s->errorText, strnlen(session.s->errorText, size - 1));
      }
      result = loggedIn ? 0 : (session.s->lastResult ? session.s->lastResult : kQapiAccessFailed);
    }
  }
  CommProgress_Destroy(&progress);
  NoteRefreshMode(printer, m, MidSvRefresh::Refresh);
  return result;
}

// ---- exports ---------------------------------------------------------------------------------------------

namespace {

// A device query that took nothing from a device it distrusts says why where
// a host reads the driver's notes, the debugger output: the pool text on
// one line, then what is kept instead.
void NoteDistrust(Distrust d, const char16_t* kept) {
  WCHAR text[512];
  GetPoolString(DistrustText(d), text, 512);
  std::u16string line;
  for (const WCHAR* c = text; *c; ++c)
    if (*c != u'\n') line += *c;
  line += kept;
  line += u'\n';
  OutputDebugStringW(line.c_str());
}

// A job whose device query ran out of time, or whose device left a request
// unanswered, says so in the debugger output, with what the job keeps.
void NoteNoAnswer(LPCSTR address, const char16_t* kept) {
  WCHAR line[320];
  WCHAR where[64] = {};
  MultiByteToWideChar(CP_ACP, 0, address, -1, where, 63);
  wsprintfW(line, u"The device at %s did not answer in time (a job asks it for at most %lu seconds).%s\n", where,
            kDeviceQueryBoundMs / 1000, kept);
  OutputDebugStringW(line);
}

// The clock of one print-start call. A job's start has one budget of device
// time (kDeviceQueryBoundMs) for all its queries: the call gets what its DC
// creation and the earlier calls left of it (the record carries what they
// spent; time the user took between the calls is not in it), and adds what
// it spends, its session's close included (declare it before the session).
// Without a record the call has a bound of its own.
class JobClock {
 public:
  explicit JobClock(QapiComRecord* record) : record_(record) {
    if (record_) clock.bound = record_->deviceMs < kDeviceQueryBoundMs ? kDeviceQueryBoundMs - record_->deviceMs : 0;
  }
  JobClock(const JobClock&) = delete;
  JobClock& operator=(const JobClock&) = delete;
  ~JobClock() {
    if (!record_) return;
    const ULONGLONG total = ULONGLONG(record_->deviceMs) + (GetTickCount() - clock.start);
    record_->deviceMs = total < kDeviceQueryBoundMs ? DWORD(total) : kDeviceQueryBoundMs;
  }
  // A call that the budget, or a device gone silent, cut short says so,
  // once a job. The text holds for a job that goes on with the options it
  // has and for one refused because a login could not be checked.
  void NoteIfCutShort(LPCSTR address) {
    if (!clock.Expired() || (record_ && record_->deviceTimeNoted)) return;
    if (record_) record_->deviceTimeNoted = 1;
    NoteNoAnswer(address, u" The job asks it nothing more.");
  }
  QueryClock clock;

 private:
  QapiComRecord* record_;
};

// The device-API part of the printer event: 0, or 15 when no session, no
// access or no auth sync could be had (with why as an error code, when the
// device-API library said).
LONG Bidi_PrinterEventQuery(HANDLE printer, double version, QapiComRecord* record, LPCSTR address, const BidiModel& m,
                            OEMDEV* oemdev, DevOption* devOption, DWORD* error, QueryClock* clock) {
  ScopedSession session{OpenSession(printer, version, record, address, clock)};
  if (!session.s || !QAPI_EnsureAccess(session.s) ||
      !QAPI_SyncMiddleServer(session.s, record, printer, m, MidSvRefresh::Refresh)) {
    *error = session.s ? ErrorOfDetail(session.s->errorText) : clock->Expired() ? ERROR_TIMEOUT : ERROR_SUCCESS;
    return 15;
  }
  QAPI_ApplyAuthOptions(session.s, m, devOption, nullptr);
  // In driver-password mode the key is asked with an empty password: the
  // device decides; a refused fetch is no reason to stop.
  if (m.desc && m.desc->EncryptionKey) Bidi_FetchEncryptionKey(session.s, printer, m, oemdev, devOption, "");
  return 0;
}

}  // namespace

LONG Bidi_PrnterEvent_Initialize(HANDLE printer, LPCWSTR printerName, QapiComRecord* record, OEMDEV* oemdev,
                                 DevOption* devOption) try {
  if (!devOption || !devOption->AutoAcquisition) return 0;
  BidiModel m = Bidi_CurrentModel();
  char address[64] = {};
  LONG code = 0;
  if (!FindAddress(m, printerName, devOption, address, &code)) return code ? code : 4;
  QAPI_AccessWarmUp();
  // Options the device did not give (no answer, or one refused, as one over
  // the size limit) are no acquisition: the DevOption keeps what it had, the
  // caller gets the acquisition's code (the model library's reason stays the
  // thread's last error), and a machine that was never identified is not asked
  // further.
  DevOption fetched = *devOption;
  QueryClock clock;
  if (LONG acquired = AcquireDeviceOptions(kAcquireFromSheets, 0, FALSE, address, m.modelLibrary, printerName, TRUE,
                                           TRUE, m.desc, m.table, GetMediaTypeLists(), &fetched, nullptr, nullptr,
                                           &clock)) {
    const DWORD error = GetLastError();
    if (DistrustOfError(error) != Distrust::None) {
      NoteDistrust(DistrustOfError(error), u" The printer keeps the options it had.");
      SetLastError(error);
    }
    return acquired;
  }
  double version = Version(m, &fetched);
  DWORD error = ERROR_SUCCESS;
  LONG result =
      version == 0 ? 0
                   : Bidi_PrinterEventQuery(printer, version, record, address, m, oemdev, &fetched, &error, &clock);
  // A device whose sessions were refused for the certificate it showed, or
  // for offering none where the printer names one, is not the printer's:
  // nothing it said is kept. Other failures keep the options it reported.
  if (result == 0 || DistrustOfError(error) == Distrust::None) *devOption = fetched;
  else NoteDistrust(DistrustOfError(error), u" The printer keeps the options it had.");
  SetLastError(error);
  return result;
} catch (...) {
  return ExportFailure(LONG{15});
}

LONG Bidi_DocumentEvent_CreateDC(HANDLE printer, LPCWSTR printerName, DevOption* devOption) try {
  if (!devOption) return 1;
  BidiModel m = Bidi_CurrentModel();
  bool authOn = IsUserAuthenticationOn(m.desc, devOption, m.table) || IsAccountTrackOn(m.desc, devOption, m.table);
  if (!devOption->AutoAcquisition && !(devOption->VerifyAuthentic && authOn)) return 1;
  char address[64] = {};
  if (!FindAddress(m, printerName, devOption, address)) return 0;
  QAPI_AccessWarmUp();
  // The device's answers are taken together, once none of its requests was
  // refused for the certificate it showed and the query ended within its
  // bound: the job keeps the printer's stored options otherwise, and says why.
  QueryClock clock;
  DevOption fetched = *devOption;
  Distrust distrust = Distrust::None;
  if (AcquireDeviceOptions(kAcquireAtPrintStart, 1, FALSE, address, m.modelLibrary, printerName, TRUE, TRUE, m.desc,
                           m.table, GetMediaTypeLists(), &fetched, nullptr, nullptr, &clock))
    distrust = DistrustOfError(GetLastError());
  QapiComRecord* own = distrust == Distrust::None ? QAPICom_Create() : nullptr;
  if (distrust == Distrust::None && !own) {
    *devOption = fetched;
    return 1;
  }
  LONG result = 0;
  if (own) {
    ScopedSession session{OpenSession(printer, Version(m, &fetched), own, address, &clock)};
    if (session.s) {
      if (SyncInMode(session.s, own, printer, m, MidSvRefresh::None)) {
        QAPI_ApplyAuthOptions(session.s, m, &fetched, nullptr);
        result = 1;
      } else {
        distrust = DistrustOfDetail(session.s->errorText);
      }
    }
    QAPICom_Delete(own);
  }
  if (distrust != Distrust::None) {
    NoteDistrust(distrust, u" The job keeps the printer's stored options.");
    return 0;
  }
  if (result == 0 && clock.Expired()) {
    NoteNoAnswer(address, u" The job keeps the printer's stored options.");
    return 0;
  }
  *devOption = fetched;
  return result;
} catch (...) {
  return ExportFailure(LONG{0});
}

LONG Bidi_PrintStart_GetAuthCapability(HANDLE printer, LPCWSTR printerName, QapiComRecord* record,
                                       DevOption* devOption, LPSTR address, DWORD size) try {
  if (address && size) memset(address, 0, size);
  if (!devOption) return 1;
  BidiModel m = Bidi_CurrentModel();
  DevOption copy = *devOption;
  DevOption* target = devOption->AutoAcquisition ? devOption : &copy;
  if (!devOption->AutoAcquisition &&
      (!copy.VerifyAuthentic ||
       (!IsUserAuthenticationOn(m.desc, &copy, m.table) && !IsAccountTrackOn(m.desc, &copy, m.table))))
    return 1;
  char found[64] = {};
  if (!FindAddress(m, printerName, target, found)) return 0;
  if (address && size) memcpy(address, found, strnlen(found, size - 1));
  JobClock job(record);
  QueryClock& clock = job.clock;
  if (clock.Expired()) {
    job.NoteIfCutShort(found);
    return 0;
  }
  QAPI_AccessWarmUp();
  // Taken together, and only from the device the printer names (as at the
  // creation of the job's DC); a query cut short takes nothing.
  DevOption fetched = *target;
  if (devOption->AutoAcquisition &&
      AcquireDeviceOptions(kAcquireAtPrintStart, 1, FALSE, found, m.modelLibrary, printerName, TRUE, TRUE, m.desc,
                           m.table, GetMediaTypeLists(), &fetched, nullptr, nullptr, &clock) &&
      DistrustOfError(GetLastError()) != Distrust::None)
    return 0;
  ScopedSession session{OpenSession(printer, Version(m, &fetched), record, found, &clock)};
  if (!session.s) {
    if (!clock.Expired()) *target = fetched;
    job.NoteIfCutShort(found);
    return 0;
  }
  if (!SyncInMode(session.s, record, printer, m, MidSvRefresh::RefreshOrDrop)) {
    if (DistrustOfDetail(session.s->errorText) == Distrust::None && !clock.Expired()) *target = fetched;
    job.NoteIfCutShort(found);
    return 0;
  }
  QAPI_ApplyAuthOptions(session.s, m, &fetched, nullptr);
  *target = fetched;
  return 1;
} catch (...) {
  return ExportFailure(LONG{0});
}

LONG Bidi_PrintStart_IsCommunicate(HANDLE printer, const DevOption* devOption, QapiComRecord* record,
                                   LPCSTR address, LONG* authType) try {
  BidiModel m = Bidi_CurrentModel();
  JobClock job(record);
  ScopedSession session{OpenSession(printer, Version(m, devOption), record, address, &job.clock)};
  if (!session.s || !SyncInMode(session.s, record, printer, m, MidSvRefresh::RefreshOrDrop)) {
    job.NoteIfCutShort(address);
    return 0;
  }
  if (authType) *authType = QAPI_GetAuthType(session.s);
  return 1;
} catch (...) {
  return ExportFailure(LONG{0});
}

DWORD Bidi_PrintStart_VerifyAndEncryptKey(HANDLE printer, LPCSTR address, QapiComRecord* record, const OEMDEV* oemdev,
                                          DevOption* devOption, LPSTR errorText, DWORD size, BOOL interimServer) try {
  BidiModel m = Bidi_CurrentModel();
  Secret<73> driverPassword;
  GetDriverPasswordText(73, printer, m, driverPassword.text);
  // The login goes to the device while the job's budget lasts; past it the
  // check fails as one the device did not answer.
  JobClock job(record);
  ScopedSession session{OpenSession(printer, Version(m, devOption), record, address, &job.clock)};
  if (!session.s) {
    job.NoteIfCutShort(address);
    return 1;
  }
  if (!QAPI_SyncMiddleServer(session.s, record, printer, m, MidSvRefresh::Refresh)) {
    CopyErrorText(session.s, errorText, size);
    job.NoteIfCutShort(address);
    return session.s->lastResult ? session.s->lastResult : kQapiAccessFailed;
  }
  BOOL loggedIn = QAPI_LoginUser(TRUE, session.s, printer, m, oemdev, devOption, interimServer);
  CopyErrorText(session.s, errorText, size);
  if (!loggedIn) job.NoteIfCutShort(address);
  // Never the success code for a login that did not happen.
  DWORD result = loggedIn ? 0 : (session.s->lastResult ? session.s->lastResult : kQapiAccessFailed);
  bool forDriver = ForDriverMode(m, session.s);
  if (forDriver) QapiSession_Logout(session.s);
  if (m.desc && m.desc->EncryptionKey && devOption && devOption->AutoAcquisition &&
      Bidi_KeyNeededAtPrintStart(m, oemdev, devOption) && (forDriver || result == 0)) {
    PrinterEncryptionSetting setting{};
    BOOL fetched = forDriver ? QapiSession_GetEncryptionSettingForDriver(session.s, driverPassword.text, &setting)
                             : QapiSession_GetEncryptionSetting(session.s, &setting);
    if (fetched) StoreFetchedKey(printer, &setting, devOption);
    SecureZero(&setting, sizeof setting);
  }
  return result;
} catch (...) {
  return ExportFailure(DWORD{kQapiAccessFailed});
}

LONG Bidi_PrintStart_GetEncryptionKey(HANDLE printer, LPCSTR address, QapiComRecord* record, const OEMDEV* oemdev,
                                      DevOption* devOption) try {
  BidiModel m = Bidi_CurrentModel();
  if (!m.desc || !m.desc->EncryptionKey || !devOption || !devOption->AutoAcquisition ||
      !Bidi_KeyNeededAtPrintStart(m, oemdev, devOption))
    return 0;
  Secret<73> driverPassword;
  GetDriverPasswordText(73, printer, m, driverPassword.text);
  JobClock job(record);
  ScopedSession session{OpenSession(printer, Version(m, devOption), record, address, &job.clock)};
  if (!session.s || !QAPI_SyncMiddleServer(session.s, record, printer, m, MidSvRefresh::Refresh) ||
      !Bidi_FetchEncryptionKey(session.s, printer, m, oemdev, devOption, driverPassword.text)) {
    job.NoteIfCutShort(address);
    return 0;
  }
  return 1;
} catch (...) {
  return ExportFailure(LONG{0});
}

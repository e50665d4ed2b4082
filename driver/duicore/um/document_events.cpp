// DrvDocumentEvent: the printer-interface library's part in printing a job.
// At each stage of a printer DC it hands job data to the rendering core
// through private escapes and reads the core's record back the same way.
//
// The core runs an escape that reads or replaces settings or credentials
// only inside an escape that carries the DC's secret. This library takes the
// secret when the DC is made (CREATEDCPOST, before the application holds the
// DC) and keeps it per DC until DELETEDC.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "cipher/secure.h"
#include "cipher/sha256.h"
#include "datafile/datafile.h"
#include "duicore.h"
#include "page_stamp.h"
#include "exports/vlmdrvxu.h"
#include "exports/vlmdrvxx.h"
#include "outside/vlmdrvxn.h"
#include "model/box_text.h"
#include "model/device_options.h"
#include "model/oemdev_model.h"
#include "model/switches.h"
#include "records/core_copy.h"
#include "records/oemdev_values.h"
#include "records/qapi_com.h"
#include "records/sheet_context.h"
#include "records/user_auth.h"
#include "spool/spool.h"
#include "store/store.h"
#include "exports/export_guard.h"

namespace {

using Secret = std::array<BYTE, vlmdrvxx::kEscSecretSize>;

std::mutex& SecretLock() {
  static std::mutex lock;
  return lock;
}
std::map<HDC, Secret>& Secrets() {
  static std::map<HDC, Secret> secrets;
  return secrets;
}

DWORD g_formCaptureJobs = 0;

// What this library notes of a DC between its events, until it is deleted.
struct DcNotes {
  // Its device query at its creation got no answer to take (the device did
  // not answer in time, or was not the device the printer names): its print
  // start asks the device for nothing it would only ask again.
  bool quietDevice = false;
  // The device time that query took: the job's start has one budget of it
  // for all its queries, which its print start's calls share.
  DWORD deviceMs = 0;
  // Its document started here: the application's DC (a later DC of the job,
  // such as the spooler's playback DC, sees no event of the document's
  // start).
  bool ownDocument = false;
  // Its print start took credentials from the user, which reach a later DC
  // of the job only through the job's kept values.
  bool typed = false;
};
std::mutex& DcNotesLock() {
  static std::mutex lock;
  return lock;
}
std::map<HDC, DcNotes>& AllDcNotes() {
  static std::map<HDC, DcNotes> notes;
  return notes;
}
template <typename Change>
void NoteDc(HDC dc, Change change) {
  std::lock_guard<std::mutex> guard(DcNotesLock());
  change(AllDcNotes()[dc]);
}
DcNotes NotesOf(HDC dc) {
  std::lock_guard<std::mutex> guard(DcNotesLock());
  auto it = AllDcNotes().find(dc);
  return it == AllDcNotes().end() ? DcNotes{} : it->second;
}
void ForgetDc(HDC dc) {
  std::lock_guard<std::mutex> guard(DcNotesLock());
  AllDcNotes().erase(dc);
}

int Escape(HDC dc, ULONG code, const void* in = nullptr, ULONG inSize = 0, void* out = nullptr, ULONG outSize = 0) {
  return ExtEscape(dc, int(code), int(inSize), static_cast<LPCSTR>(in), int(outSize), static_cast<LPSTR>(out));
}

int GuardedEscape(HDC dc, ULONG code, const void* in = nullptr, ULONG inSize = 0, void* out = nullptr,
                  ULONG outSize = 0) {
  return UdcCoreEscape(dc, code, in, inSize, out, outSize);
}

void TakeSecret(HDC dc) {
  Secret secret{};
  if (Escape(dc, vlmdrvxx::kEscGetSecret, nullptr, 0, secret.data(), ULONG(secret.size())) <= 0) return;
  std::lock_guard<std::mutex> guard(SecretLock());
  Secrets()[dc] = secret;
  SecureZero(secret.data(), secret.size());
}

void DropSecret(HDC dc) {
  std::lock_guard<std::mutex> guard(SecretLock());
  auto it = Secrets().find(dc);
  if (it == Secrets().end()) return;
  SecureZero(it->second.data(), it->second.size());
  Secrets().erase(it);
}


const DeviceDescription* Desc() { return Dui().desc; }

bool IsVistaOrLater(const OEMDEV& o) { return o.dwOSPlatformId == 2 && o.dwOSMajorVersion > 5; }

// The printer's "EMFSpool" setting: the job DevOption's item.
bool EmfSpoolOn(const CoreCopy& c) { return c.Option().EMFSpool != 0; }

bool FormCaptureJob(const OEMDEV& o, const DeviceDescription* d) {
  if (!d) return false;
  return (d->Overlay_DlgType == 1 && o.bCreateForm) ||
         (d->Overlay_DlgType == 2 && (o.nOverlay_Switch_op == 1 || o.nOverlay_Switch_op == 4));
}

// ---- job identifier and date ---------------------------------------------------------------------

// The document's new job identifier, sent to the core and kept in `ansi`
// (empty when none could be made) for the notification of this document.
void SendJobIdentifier(HDC dc, char (&ansi)[kJobIdLength + 1]) {
  std::memset(ansi, 0, sizeof ansi);
  WCHAR wide[kJobIdLength + 1] = {};
  BOOL made;
  {
    DuiState& s = Dui();
    if (s.lockReady) EnterCriticalSection(&s.sheetLock);
    made = UdcMakeJobId(wide, kJobIdLength + 1);
    if (s.lockReady) LeaveCriticalSection(&s.sheetLock);
  }
  if (!made) return;
  WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, kJobIdLength, nullptr, nullptr);
  ansi[kJobIdLength] = 0;
  Escape(dc, vlmdrvxx::kEscJobIdentifier, ansi, sizeof ansi);
}

void NotifyPrint(HANDLE printer, LPCSTR jobId) {
  WCHAR path[MAX_PATH];
  if (!SiblingPath(u"VLMDRVXN.DLL", path)) return;
  HMODULE notify = LoadLibraryW(path);
  if (!notify) return;
  auto call = BindExport<PFN_BdcSetNotifyPrint>(notify, kBdcSetNotifyPrint);
  DWORD needed = 0;
  GetPrinterA(printer, 1, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  if (call && needed && GetPrinterA(printer, 1, info.data(), needed, &needed)) {
    auto* record = reinterpret_cast<PRINTER_INFO_1A*>(info.data());
    call(record, jobId, record->pName);
  }
  FreeLibrary(notify);
}

void SendDate(HDC dc) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char date[9];
  std::snprintf(date, sizeof date, "%04d%02d%02d", now.wYear % 10000, now.wMonth % 100, now.wDay % 100);
  Escape(dc, vlmdrvxx::kEscJobDate, date, sizeof date);
}

// ---- start-of-job notice ---------------------------------------------------------------------------

// Asks the user about the features the job loses; false when the user
// refused the job (its output is then suppressed).
bool UdcJobNotice(HANDLE printer, HDC dc) {
  WCHAR host[16];
  HostExecutableName(host);
  if (lstrcmpiW(host, u"SPLWOW64.EXE") != 0) return true;
  std::vector<BYTE> copy;
  if (!UdcFetchCore(dc, &copy)) return true;
  const CoreCopy c(copy.data());
  if (!c.Option().DisplayConstMsg) return true;
  WCHAR name[MAX_PATH] = {};
  UdcGetPrinterInfo(printer, nullptr, name, sizeof name, kInfoPrinterName);
  auto notice = std::make_unique<JobNoticeRecord>();
  UdcBuildJobNoticeFlags(
      JobNoticeInputs{&c.Oem(), Desc(), EmfSpoolOn(c), DWORD(UserExcelJobCtrl(printer, name))}, notice.get());
  bool any = false;
  for (DWORD i = 0; i < 10; ++i) any = any || notice->entries[i].flag != 0;
  if (!any) return true;
  bool yes = true;
  if (UdcLoadJobNoticeTexts(notice.get())) {
    std::u16string caption, body;
    UdcComposeJobNotice(notice.get(), &caption, &body);
    yes = MessageBoxW(GetActiveWindow(), BoxText(body.c_str()).c_str(), caption.c_str(),
                      MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDNO;
  }
  if (!yes) {
    Escape(dc, vlmdrvxx::kEscSuppressNotice);
    return false;
  }
  if (Escape(dc, vlmdrvxx::kEscKeepNotice, notice.get(), sizeof *notice) > 0) {
    GuardedEscape(dc, vlmdrvxx::kEscApplyNotice);
    Escape(dc, vlmdrvxx::kEscFreeNotice);
  }
  return true;
}

// ---- form check ------------------------------------------------------------------------------------

// The job's overlay form must be usable before anything prints; a refused
// job's output is suppressed (the user was told by the check). A missing
// check or record lets the job go on. Sets `capture` for a form-capture job.
bool CheckJobForm(HANDLE printer, HDC dc, bool* capture) {
  *capture = false;
  std::vector<BYTE> copy;
  if (!UdcFetchCore(dc, &copy)) return true;
  const CoreCopy c(copy.data());
  auto check = UiProc(vlmdrvxu::kCheckFormFile);
  if (check && !check(printer, &c.Oem(), &c.Option())) {
    Escape(dc, vlmdrvxx::kEscSuppressForm);
    return false;
  }
  *capture = FormCaptureJob(c.Oem(), Desc());
  return true;
}

// ---- copy-protect release --------------------------------------------------------------------------

// Copy protect of the second kind is switched off in the core for a job that
// is played back for another computer before Vista (the escape takes only
// the switch from the record).
void UdcReleaseCopyProtect(HANDLE printer, HDC dc) {
  std::vector<BYTE> copy;
  if (!UdcFetchCore(dc, &copy)) return;
  OEMDEV oem{};
  if (UdcCopyProtectRelease(Desc(), printer, copy.data(), &oem)) GuardedEscape(dc, vlmdrvxx::kEscCopyProtect, &oem, sizeof oem);
  SecureZero(&oem, sizeof oem);
  SecureZero(copy.data(), copy.size());
}

// ---- the device's options at the job's start ------------------------------------------------------

// The device is asked for its installed options into the job's block when
// the DC is made, before the job says anything to the printer: a setting that
// needs an option the device no longer has (a finisher taken off since the
// printer was set up) is settled against what the device has now. A device
// that does not answer leaves the job the printer's stored options.
void UdcAskDeviceForJobOptions(HANDLE printer, HDC dc) {
  auto ask = Dui().bidiDocumentEventCreateDC;
  std::vector<BYTE> copy;
  WCHAR name[MAX_PATH] = {};
  if (!ask || !UdcFetchCore(dc, &copy) || !UdcGetPrinterInfo(printer, nullptr, name, sizeof name, kInfoPrinterName))
    return;
  const DevOption stored = CoreCopy(copy.data()).Option();
  SecureZero(copy.data(), copy.size());
  DevOption option = stored;
  const DWORD started = GetTickCount();
  const bool quiet = ask(printer, name, &option) == 0;
  const DWORD took = GetTickCount() - started;
  NoteDc(dc, [quiet, took](DcNotes& n) {
    n.quietDevice = quiet;
    n.deviceMs = took;
  });
  if (std::memcmp(&option, &stored, sizeof option) == 0) return;
  if (GuardedEscape(dc, vlmdrvxx::kEscReplaceDevOption, &option, sizeof option) <= 0) return;
  // The record copy has no password fields: the block that goes back keeps
  // the job's own.
  auto settle = UiProc(vlmdrvxu::kPrc_ApplyInstalledOptions);
  OEMDEV oem;
  if (settle && GuardedEscape(dc, vlmdrvxx::kEscCopyCredentials, nullptr, 0, &oem, sizeof oem) > 0 &&
      settle(&oem, &option)) {
    OemDevStoreChecksum(oem);
    GuardedEscape(dc, vlmdrvxx::kEscReplaceOemDev, &oem, sizeof oem);
  }
  SecureZero(&oem, sizeof oem);
}

// ---- events ----------------------------------------------------------------------------------------

// The user's stored credentials into the job, as the core's user-data
// record. Its output method is the one the job's settings carry: the user's
// choice, or the model's default where the user made none. Only a printer
// that fixes secure print overrides it.
void SendUserData(HANDLE printer, HDC dc, HMODULE ui) {
  auto load = ui ? BindExport(ui, vlmdrvxu::kAuthReg_LoadUserSettings) : nullptr;
  std::vector<BYTE> copy;
  if (!load || !UdcFetchCore(dc, &copy)) return;
  const CoreCopy c(copy.data());
  OEMDEV oem = c.Oem();
  const DevOption option = c.Option();
  load(printer, RegistryVendorName, &oem, Desc(), &option, UdcInstalledOptions());
  BYTE record[kUserDataSize];
  UserData_FillFrom(oem, record);
  record[350] = 1;
  record[351] = 0;
  record[504] = IsFixSecurePrintForPrinter(Desc(), &option, UdcInstalledOptions(), printer)
                    ? BYTE(oemval::kOutputSecurePrint)
                    : c.Oem().nOutputMethod;
  const int saved = SaveDC(dc);
  GuardedEscape(dc, vlmdrvxx::kEscUserData, record, kUserDataSize);
  if (saved) RestoreDC(dc, saved);
  SecureZero(record, sizeof record);
  SecureZero(&oem, sizeof oem);
  SecureZero(copy.data(), copy.size());
}

// A digest of the credentials the DC's job carries (the user's record and
// the middle server's entries), to see whether the print start changed them.
std::array<BYTE, 32> CredentialsDigest(HANDLE printer, HDC dc, HMODULE ui) {
  std::vector<BYTE> both(kUserAuthSize + kInterimUIRecordSize, 0);
  OEMDEV oem;
  if (GuardedEscape(dc, vlmdrvxx::kEscCopyCredentials, nullptr, 0, &oem, sizeof oem) > 0)
    UserAuth_FillFrom(oem, both.data());
  SecureZero(&oem, sizeof oem);
  auto getInterim = ui ? BindExport(ui, vlmdrvxu::kMidSvReg_GetInterimUITmp) : nullptr;
  if (getInterim) getInterim(printer, RegistryVendorName, both.data() + kUserAuthSize);
  std::array<BYTE, 32> digest{};
  SHA256_Digest(both.data(), both.size(), digest.data());
  SecureZero(both.data(), both.size());
  return digest;
}

int CoreEscapeForPrintStart(HDC dc, ULONG code, const void* in, ULONG inSize, void* out, ULONG outSize) {
  return UdcCoreEscape(dc, code, in, inSize, out, outSize) > 0 ? 1 : 0;
}

void OnStartDoc(HANDLE printer, HDC dc) {
  bool refused = !UdcJobNotice(printer, dc);
  bool formCapture = false;
  if (!refused) {
    refused = !CheckJobForm(printer, dc, &formCapture);
    if (!refused && formCapture) g_formCaptureJobs++;
  }
  GuardedEscape(dc, vlmdrvxx::kEscEmfSpoolAuthenticationOff);
  UdcReleaseCopyProtect(printer, dc);
  char jobId[kJobIdLength + 1];
  SendJobIdentifier(dc, jobId);
  NotifyPrint(printer, jobId);
  SendDate(dc);

  DuiState& s = Dui();
  auto create = s.qapiComCreate;
  auto destroy = s.qapiComDelete;
  QapiComRecord* record = create ? create() : nullptr;
  if (record) record->deviceMs = NotesOf(dc).deviceMs;
  HMODULE ui = UdcGetUiProcModule();
  PrintStartCalls calls = UdcBindPrintStartCalls(ui);
  calls.escape = CoreEscapeForPrintStart;
  // The capability query and the key would ask again what the DC's creation
  // found unanswerable: a job waits for its device once (a login the user
  // gives at print start still goes to the device).
  if (NotesOf(dc).quietDevice) {
    calls.capability = nullptr;
    calls.getEncryptionKey = nullptr;
  }
  if (Desc() && Desc()->InterimAuthenticSetting && ui) {
    auto getInterim = BindExport(ui, vlmdrvxu::kMidSvReg_GetInterimUI);
    auto setInterimTmp = BindExport(ui, vlmdrvxu::kMidSvReg_SetInterimUITmp);
    std::vector<BYTE> interim(kInterimUIRecordSize, 0);
    if (getInterim && setInterimTmp && getInterim(printer, RegistryVendorName, interim.data()))
      setInterimTmp(printer, RegistryVendorName, interim.data());
    SecureZero(interim.data(), interim.size());
  }
  SendUserData(printer, dc, ui);
  bool typed = false;
  if (!refused && !formCapture) {
    BYTE capability[64] = {};
    bool authMatters = true;
    const std::array<BYTE, 32> given = CredentialsDigest(printer, dc, ui);
    const LONG result = UdcPrintStart(calls, PrintStartJob{printer, dc, record}, capability, sizeof capability,
                                      &authMatters);
    if (UdcPrintStartRefuses(result, authMatters)) Escape(dc, vlmdrvxx::kEscSuppressPrintStart);
    typed = CredentialsDigest(printer, dc, ui) != given;
  }
  NoteDc(dc, [typed](DcNotes& n) {
    n.ownDocument = true;
    n.typed = typed;
  });
  if (record && destroy) destroy(record);
}

void OnStartDocPost(HANDLE printer, HDC dc, const void* in, ULONG inSize) {
  DWORD suppressed = 0;
  if (Escape(dc, vlmdrvxx::kEscReadSuppressPrintStart, nullptr, 0, &suppressed, sizeof suppressed) <= 0 || !suppressed) {
    // The spooler's job exists from here on: its authentication is kept
    // under its own id, where its later DCs look for it.
    const bool typed = NotesOf(dc).typed;
    if (UdcSaveJobAuth(printer, dc, typed) || !typed) return;
    // Nothing could be kept (the store failed), not even a mark for a later
    // DC to refuse the job by: what the user typed would be lost there.
    UdcNoteJobAuthLost(StoreError::FromLastError().Cause());
    Escape(dc, vlmdrvxx::kEscSuppressPrintStart);
  }
  if (!in || inSize < sizeof(LONG)) return;
  LONG jobId;
  std::memcpy(&jobId, in, sizeof jobId);
  WCHAR name[MAX_PATH] = {};
  if (!UdcGetPrinterInfo(printer, nullptr, name, sizeof name, kInfoPrinterName)) return;
  HANDLE fresh = nullptr;
  if (!OpenPrinterW(name, &fresh, nullptr)) return;
  SetJobW(fresh, DWORD(jobId), 0, nullptr, JOB_CONTROL_CANCEL);
  ClosePrinter(fresh);
}

// False when the DC must not print the job.
bool OnStartPage(HANDLE printer, HDC dc) {
  std::vector<BYTE> copy;
  if (UdcFetchCore(dc, &copy)) {
    CoreCopy c(copy.data());
    if (c.U32(CoreCopyOffsets::kPagesSinceEnable) == 0) {
      // The application's DC prints what its user typed itself; a later DC
      // of the job would print with other credentials.
      if (UdcRestoreJobAuth(printer, dc) == JobAuthRestored::kLost && !NotesOf(dc).ownDocument) {
        Escape(dc, vlmdrvxx::kEscSuppressPrintStart);
        UdcNoteJobAuthLost();
        return false;
      }
      if (lstrcmpiW(c.Oem().szAppFileName, u"SPLWOW64.EXE") == 0) {
        auto notice = std::make_unique<JobNoticeRecord>();
        UdcBuildJobNoticeFlags(JobNoticeInputs{&c.Oem(), Desc(), EmfSpoolOn(c), 0}, notice.get());
        if (Escape(dc, vlmdrvxx::kEscKeepNotice, notice.get(), sizeof *notice) > 0) GuardedEscape(dc, vlmdrvxx::kEscApplyNotice);
      }
    }
  }
  GuardedEscape(dc, vlmdrvxx::kEscEmfSpoolAuthenticationOff);
  return true;
}

void OnEndPage(HDC dc) {
  std::vector<BYTE> copy;
  if (!UdcFetchCore(dc, &copy)) return;
  CoreCopy c(copy.data());
  const OEMDEV& o = c.Oem();
  if (!o.bWmk) return;
  const bool booklet = oemval::IsDriverBooklet(Desc(), o);
  const bool imposed = oemval::NupCode(o) != 0 || booklet;
  const bool first = imposed ? c.U16(CoreCopyOffsets::kCellCounter) == 1
                             : c.U32(CoreCopyOffsets::kSheetSideCounter) == 0;
  if (o.WmkInfo.bFstPg && !first) return;
  DWORD on = 1, off = 0;
  Escape(dc, vlmdrvxx::kEscUiDrawing, &on, sizeof on);
  // The page is drawn upright in its own size; the imposition turns it into
  // its cell afterwards, watermark and all.
  const LONG width = LONG(c.U32(CoreCopyOffsets::kPageWidth)), height = LONG(c.U32(CoreCopyOffsets::kPageHeight));
  Escape(dc, vlmdrvxx::kEscPushState);
  const BOOL drawn = UdcDrawPageStamp(dc, Dui().module, o, width, height);
  Escape(dc, vlmdrvxx::kEscPopState);
  if (!drawn) Escape(dc, vlmdrvxx::kEscUiDrawing, &off, sizeof off);
  Escape(dc, vlmdrvxx::kEscUiDrawing, &off, sizeof off);
}

void OnEndDoc(HANDLE printer, HDC dc) {
  std::vector<BYTE> copy;
  if (!UdcFetchCore(dc, &copy)) return;
  CoreCopy c(copy.data());
  const OEMDEV& o = c.Oem();
  if (EmfSpoolOn(c) || o.bCreateForm || o.nOverlay_Switch_op == 1 || o.nOverlay_Switch_op == 4 ||
      !o.bChkBlankRatio)
    return;
  std::vector<BlankPageInput> pages;
  const DWORD stored = c.U32(CoreCopyOffsets::kStoredPages);
  for (DWORD i = 0; i < stored && i <= 0x7FFF; ++i) {
    SHORT index = SHORT(i);
    BYTE record[540];
    if (GuardedEscape(dc, vlmdrvxx::kEscStoredPage, &index, sizeof index, record, sizeof record) <= 0) break;
    BlankPageInput page{};
    std::memcpy(&page.pageNumber, record + 4, 4);
    std::memcpy(&page.coverage, record + 536, 4);
    pages.push_back(page);
  }
  std::u16string list = UdcBlankPageList(pages.data(), pages.size(), o.nChkBlankRatio);
  if (list.empty()) return;
  HMODULE ui = UdcGetUiProcModule();
  auto popup = BindExport(ui, vlmdrvxu::kPopup_ChkBlankRatioDlg);
  vlmdrvxu::ChkBlankRatioRequest ask{&o, &printer, list.c_str()};
  const INT answer = popup ? popup(&ask) : 2;
  if (answer != 7) return;  // IDNO
  Escape(dc, vlmdrvxx::kEscDeclineJob);
  WCHAR name[MAX_PATH] = {};
  HANDLE fresh = nullptr;
  if (UdcGetPrinterInfo(printer, nullptr, name, sizeof name, kInfoPrinterName) && OpenPrinterW(name, &fresh, nullptr)) {
    SetJobW(fresh, c.U32(CoreCopyOffsets::kLastJobId), 0, nullptr, JOB_CONTROL_CANCEL);
    ClosePrinter(fresh);
  }
}

}  // namespace

int UdcCoreEscape(HDC dc, ULONG code, const void* in, ULONG inSize, void* out, ULONG outSize) {
  // The secret travels in the same escape as the call it admits.
  vlmdrvxx::GuardedEscapeHead head{};
  if (inSize > ULONG(INT32_MAX) - sizeof head) return 0;
  std::vector<BYTE> call(sizeof head + inSize);
  {
    std::lock_guard<std::mutex> guard(SecretLock());
    auto it = Secrets().find(dc);
    if (it == Secrets().end()) return 0;
    std::memcpy(head.secret, it->second.data(), sizeof head.secret);
  }
  head.code = DWORD(code);
  std::memcpy(call.data(), &head, sizeof head);
  if (inSize) std::memcpy(call.data() + sizeof head, in, inSize);
  SecureZero(&head, sizeof head);
  const int result = Escape(dc, vlmdrvxx::kEscGuardedCall, call.data(), ULONG(call.size()), out, outSize);
  SecureZero(call.data(), call.size());
  return result;
}

bool UdcFetchCore(HDC dc, std::vector<BYTE>* copy) {
  copy->assign(kCoreCopySize, 0);
  return UdcCoreEscape(dc, vlmdrvxx::kEscCopyRecord, nullptr, 0, copy->data(), kCoreCopySize) > 0;
}

DWORD UdcFormCaptureJobCount() { return g_formCaptureJobs; }

namespace {

bool NtBeforeVista() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  return GetVersionExW(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion < 6;
}

LPCWSTR WithoutLeadingBackslashes(LPCWSTR name) {
  while (name && *name == u'\\') ++name;
  return name;
}

}  // namespace

bool UdcJobFromOtherComputer(HANDLE printer, DWORD jobId) {
  if (!printer || jobId == 0) return false;
  DWORD needed = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  std::vector<BYTE> job(needed);
  if (needed < sizeof(JOB_INFO_1W) || !GetJobW(printer, jobId, 1, job.data(), needed, &needed)) return false;
  LPCWSTR machine = WithoutLeadingBackslashes(reinterpret_cast<const JOB_INFO_1W*>(job.data())->pMachineName);
  if (!machine || !*machine) return false;
  WCHAR server[MAX_PATH] = {};
  std::vector<BYTE> info;
  if (UdcReadPrinterLevel(printer, 2, &info)) {
    LPCWSTR name = WithoutLeadingBackslashes(reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pServerName);
    if (name) lstrcpynW(server, name, MAX_PATH);
  }
  if (!server[0]) {
    DWORD size = MAX_PATH;
    if (!GetComputerNameW(server, &size)) return false;
  }
  return lstrcmpiW(machine, server) != 0;
}

bool UdcCopyProtectReleaseApplies(const DeviceDescription* desc, HANDLE printer, DWORD jobId) {
  if (!desc || desc->CopyProtect != oemval::kCopyProtectType2 || !desc->EMFSpool || !NtBeforeVista()) return false;
  return UdcIsPrinterConnection(printer) || UdcJobFromOtherComputer(printer, jobId);
}

bool UdcCopyProtectRelease(const DeviceDescription* desc, HANDLE printer, const BYTE* coreCopy, OEMDEV* oem) {
  const CoreCopy c(coreCopy);
  // The DC's job as the core knows it; before the DC's first document it
  // knows none, and the document about to start comes from this computer.
  DWORD jobId = c.U32(CoreCopyOffsets::kJobId);
  if (jobId == 0) jobId = c.U32(CoreCopyOffsets::kLastJobId);
  if (!UdcCopyProtectReleaseApplies(desc, printer, jobId)) return false;
  const OEMDEV& job = c.Oem();
  if (!EmfSpoolOn(c) || !oemval::IsPasswordCopy(desc->CopyProtect, job)) return false;
  *oem = job;
  oem->bCopyProtect = 0;
  return true;
}

void UdcBuildJobNoticeFlags(const JobNoticeInputs& in, JobNoticeRecord* record) {
  static constexpr DWORD kNumbers[JOB_NOTICE_ENTRIES] = {201, 202, 203, 204, 205, 206, 207,
                                                          208, 209, 210, 8,   602, 603};
  const OEMDEV& o = *in.oem;
  const DeviceDescription* d = in.desc;
  const bool connection = o.bPrinterConnection != 0;
  const bool beforeVista = !IsVistaOrLater(o);
  const bool watermark = o.bWmk != 0;
  const bool separator = o.CoverPrinter.bSeparator && o.CoverPrinter.nSeparatorMode;
  const bool copyProtect =
      o.bCopyProtect && d && d->CopyProtect == oemval::kCopyProtectDriver && d->CopyProtect_DlgType == 1;
  const bool overlay = d && ((d->Overlay_DlgType == 1 && o.bOverlay) ||
                             (d->Overlay_DlgType == 2 && o.nOverlay_Switch_op == 2)) &&
                       o.nFormListPos != -1;
  bool flags[JOB_NOTICE_ENTRIES] = {};
  flags[0] = watermark && connection && beforeVista;
  flags[2] = separator && connection && beforeVista;
  flags[3] = copyProtect && connection && beforeVista;
  flags[4] = in.excelJobCtrl != 0;
  flags[5] = o.bPPTRmvWhiteBkg != 0;
  flags[7] = connection && in.emfSpoolSetting && beforeVista && FormCaptureJob(o, d);
  flags[8] = connection && overlay &&
             (in.emfSpoolSetting || (!beforeVista && (watermark || separator || copyProtect)));
  std::memset(record, 0, sizeof *record);
  for (DWORD i = 0; i < JOB_NOTICE_ENTRIES; ++i) {
    record->entries[i].number = kNumbers[i];
    record->entries[i].flag = flags[i] ? 1 : 0;
  }
}

namespace {

// Each text of the description's "MessageStr" with its number (the first
// number of its key); false when the description cannot be read.
template <typename Visit>
bool ForEachMessage(Visit visit) {
  WCHAR path[MAX_PATH];
  if (!SiblingPath(u"VLMDRVXD.VPD", path)) return false;
  DataFile* file = DataFile_OpenW(path);
  if (!file) return false;
  VpdEntryHeader header{};
  const DWORD entry = DataFile_FindEntry(file, "MessageStr");
  DWORD at = entry && DataFile_ReadEntry(file, entry, &header) ? header.firstElement : 0;
  while (at != 0 && DataFile_RangeInFile(file, at, sizeof(VpdElement))) {
    VpdElement element{};
    if (!DataFile_ReadElement(file, at, &element)) break;
    char key[DATAFILE_STRING_BUFFER] = {};
    WCHAR text[DATAFILE_WSTRING_BUFFER];
    if (element.keyOffset && DataFile_ReadString(file, element.keyOffset, key) && element.textOffset &&
        DataFile_ReadWString(file, element.textOffset, text)) {
      const char* digits = key;
      while (*digits && (*digits < '0' || *digits > '9')) ++digits;
      if (*digits) visit(DataFile_ParseInt(digits), text);
    }
    if (!DataFile_ChainContinues(at, element.next)) break;
    at = element.next;
  }
  DataFile_Close(file);
  return true;
}

}  // namespace

std::u16string UdcUnescapeNewlines(std::u16string text) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == u'\\' && text[i + 1] == u'n') {
      text[i] = u' ';
      text[i + 1] = u'\n';
    }
  return text;
}

bool UdcMessageText(DWORD number, std::u16string* text) {
  text->clear();
  bool found = false;
  ForEachMessage([&](LONG n, const WCHAR* t) {
    if (found || n != LONG(number)) return;
    *text = UdcUnescapeNewlines(t);
    found = true;
  });
  return found;
}

bool UdcLoadJobNoticeTexts(JobNoticeRecord* record) {
  bool found[JOB_NOTICE_ENTRIES] = {};
  ForEachMessage([&](LONG number, const WCHAR* text) {
    for (DWORD i = 0; i < JOB_NOTICE_ENTRIES; ++i) {
      JobNoticeEntry& slot = record->entries[i];
      if (LONG(slot.number) != number) continue;
      std::memset(slot.text, 0, sizeof slot.text);
      std::memcpy(slot.text, text, std::min<size_t>(lstrlenW(text), JOB_NOTICE_TEXT_UNITS - 1) * sizeof(WCHAR));
      found[i] = true;
    }
  });
  return std::all_of(std::begin(found), std::end(found), [](bool f) { return f; });
}

void UdcComposeJobNotice(const JobNoticeRecord* record, std::u16string* caption, std::u16string* body) {
  auto text = [record](DWORD i) {
    WCHAR units[JOB_NOTICE_TEXT_UNITS + 1] = {};
    std::memcpy(units, record->entries[i].text, sizeof record->entries[i].text);
    return std::u16string(units);
  };
  auto piece = [](std::u16string p) {
    if (p.size() > 351) p.resize(351);
    return UdcUnescapeNewlines(std::move(p));
  };
  body->clear();
  *caption = piece(text(10));
  bool any = false;
  std::u16string items;
  for (DWORD i = 0; i < 10; ++i) {
    if (!record->entries[i].flag) continue;
    any = true;
    items += piece(text(i) + u"\n");
  }
  if (!any) return;
  std::u16string closing(u"\n");
  closing += text(12);
  closing += u"\n";
  *body = piece(text(11)) + items + piece(closing);
  if (body->size() > 4551) body->resize(4551);
}

std::u16string UdcBlankPageList(const BlankPageInput* pages, size_t count, BYTE threshold) {
  std::u16string list;
  for (size_t i = 0; i < count; ++i) {
    // 100 x (1 - coverage) at least the threshold: the page counts as blank.
    if (100.0f * (1.0f - pages[i].coverage) < float(threshold)) continue;
    char number[12];
    std::snprintf(number, sizeof number, "%u", pages[i].pageNumber);
    if (!list.empty()) list += u',';
    for (const char* p = number; *p; ++p) list += char16_t(*p);
  }
  return list;
}

VLM_EXPORT int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize,
                                PVOID out) try {
  switch (event) {
    case DOCUMENTEVENT_CREATEDCPRE:
      if (out && outSize >= sizeof(DEVMODEW*)) *static_cast<DEVMODEW**>(out) = nullptr;
      break;
    case DOCUMENTEVENT_CREATEDCPOST:
      TakeSecret(dc);
      UdcAskDeviceForJobOptions(printer, dc);
      break;
    case DOCUMENTEVENT_STARTDOC:
      // The start's checks read the model: without memory for it the job
      // fails rather than starting unchecked.
      if (UdcModelUnavailable() && GetLastError() == ERROR_NOT_ENOUGH_MEMORY) return DOCUMENTEVENT_FAILURE;
      OnStartDoc(printer, dc);
      break;
    case DOCUMENTEVENT_STARTDOCPOST:
      OnStartDocPost(printer, dc, in, inSize);
      break;
    case DOCUMENTEVENT_STARTPAGE:
      if (!OnStartPage(printer, dc)) return DOCUMENTEVENT_FAILURE;
      break;
    case DOCUMENTEVENT_ENDPAGE:
      OnEndPage(dc);
      break;
    case DOCUMENTEVENT_ENDDOC:
      OnEndDoc(printer, dc);
      break;
    case DOCUMENTEVENT_ENDDOCPOST:
      Escape(dc, vlmdrvxx::kEscFreeNotice);
      // What was saved for later DCs of this job goes with the job.
      UdcDeleteJobAuth(printer, dc);
      break;
    case DOCUMENTEVENT_ABORTDOC:
      UdcDeleteJobAuth(printer, dc);
      break;
    case DOCUMENTEVENT_DELETEDC:
      // A DC deleted in the middle of its document ends that job too.
      UdcDeleteJobAuth(printer, dc);
      DropSecret(dc);
      ForgetDc(dc);
      break;
    default:
      break;
  }
  return DOCUMENTEVENT_SUCCESS;
} catch (...) {
  return ExportFailure(int{DOCUMENTEVENT_FAILURE});
}

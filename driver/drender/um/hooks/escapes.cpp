// DrvEscape: the standard printer escapes and the private escapes by which
// the printer-interface library reads the device record and passes job data
// into it. The platform's printer DC routes ExtEscape here unchanged.
//
// Every code has one row in kEscapes: the sizes and buffers it needs, and
// whether it reads or replaces settings or credentials. Such "guarded"
// escapes run only inside a call that carries the record's secret:
//  - each record draws a random 16-byte secret at enable (carried over by
//    DrvResetPDEV, so one DC keeps one secret);
//  - vlmdrvxx::kEscGetSecret hands it out once per record. The printer-interface
//    library asks for it in its DC-creation events, before CreateDC returns
//    the DC to the application, so an application that asks later gets 0;
//  - vlmdrvxx::kEscGuardedCall carries the secret and the guarded escape in
//    one call. Nothing is left admitted between calls, so an escape another
//    thread sends on the same DC meanwhile is judged on its own.
// A guarded escape outside it answers 0 and changes nothing. The copies of
// the record handed out carry no password text and no interim-input record;
// vlmdrvxx::kEscCopyCredentials alone hands out the settings block with its
// enciphered password fields.
#include <sys/random.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "pdev/library_folder.h"
#include "pdev/corepdev.h"
#include "hooks/clip.h"
#include "hooks/escapes.h"
#include "hooks/hooks.h"
#include "exports/vlmdrvxu.h"
#include "exports/vlmdrvxx.h"
#include "jobctl/jobctl.h"
#include "model/device_options.h"
#include "coremodel/model.h"
#include "records/interim_ui.h"
#include "records/job_notice.h"
#include "records/oemdev.h"
#include "records/oemdev_values.h"
#include "records/user_auth.h"
#include "exports/export_guard.h"

namespace {

struct EscapeCall {
  CorePDEV* p;
  ULONG cjIn;
  const BYTE* in;
  ULONG cjOut;
  BYTE* out;
};

using EscapeFn = ULONG (*)(const EscapeCall&);

enum : BYTE {
  kNeedIn = 0x1,      // pvIn given and cjIn >= minIn
  kNeedOut = 0x2,     // pvOut given and cjOut >= minOut
  kOutIfGiven = 0x4,  // when pvOut is given, cjOut >= minOut
  kGuarded = 0x8,     // reads or replaces settings or credentials
};

struct EscapeRule {
  ULONG code;
  ULONG minIn;
  ULONG minOut;
  BYTE needs;
  EscapeFn run;
};

DWORD U32(const BYTE* b) {
  DWORD v;
  std::memcpy(&v, b, 4);
  return v;
}

void PutU32(BYTE* b, DWORD v) { std::memcpy(b, &v, 4); }

ULONG Done(const EscapeCall&) { return 1; }

// ---- standard escapes ---------------------------------------------------------------------

ULONG SetCopyCount(const EscapeCall& c) {
  if (c.in && c.cjIn >= 4) c.p->copyCount = U32(c.in);
  if (c.out && c.cjOut >= 4) PutU32(c.out, c.p->copyCount);
  return 1;
}

// ---- reading the record -------------------------------------------------------------------

// The record as the printer-interface library reads it, without the texts
// that would disclose a password to whoever holds the copy.
void CopyRecordBlanked(const CorePDEV* p, BYTE* out) {
  auto* copy = reinterpret_cast<CorePDEVImage*>(out);
  std::memcpy(copy, static_cast<const CorePDEVImage*>(p), kCorePDEVSize);
  OEMDEV& o = copy->job.oemdev;
  std::memset(o.szJobPass, 0, sizeof o.szJobPass);
  std::memset(o.szExpensePass, 0, sizeof o.szExpensePass);
  std::memset(o.szCopyPass, 0, sizeof o.szCopyPass);
  std::memset(o.szAuthUserPass, 0, sizeof o.szAuthUserPass);
  std::memset(o.szDeptPass, 0, sizeof o.szDeptPass);
  o.wJobPassLen = o.wExpensePassLen = o.wCopyPassLen = o.wAuthUserPassLen = o.wDeptPassLen = 0;
  std::memset(copy->interimUI, 0, sizeof copy->interimUI);
}

ULONG CopyRecord(const EscapeCall& c) {
  CopyRecordBlanked(c.p, c.out);
  return 1;
}

ULONG CopyCredentials(const EscapeCall& c) {
  std::memcpy(c.out, &CoreOemDev(c.p), sizeof(OEMDEV));
  return 1;
}

ULONG CopyRecordWithFirstPage(const EscapeCall& c) {
  CopyRecordBlanked(c.p, c.out);
  auto* copy = reinterpret_cast<CorePDEVImage*>(c.out);
  // The copy's own settings record stands where the record's pointer was;
  // an address never leaves the library, so the slot names the offset.
  copy->fullDModeSlot = offsetof(CorePDEVImage, job);
  if (const StoredPage* first = Job_StoredPageAt(c.p, 0)) Job_ApplyPageSettings(first->settings, &copy->job.oemdev);
  return 1;
}

ULONG SheetOrientation(const EscapeCall& c) {
  CorePDEV* p = c.p;
  if (Model_IsNupOrBookletJob(p->native.desc, CoreOemDev(p)) && p->sheetOrientationSet)
    c.out[0] = p->sheetOrientation;
  else
    c.out[0] = Nup_GetSheetOrientation(p, CoreOemDev(p).nOrientation);
  return 1;
}

ULONG StoredPageCopy(const EscapeCall& c) {
  SHORT index;
  std::memcpy(&index, c.in, 2);
  if (index < 0) return 0;
  const StoredPage* page = Job_StoredPageAt(c.p, static_cast<DWORD>(index));
  if (!page) return 0;
  // The 540-byte form: kind, page number, a zero store slot, start, length, settings.
  PutU32(c.out, page->kind);
  PutU32(c.out + 4, page->pageNumber);
  PutU32(c.out + 8, 0);
  PutU32(c.out + 12, page->start);
  PutU32(c.out + 16, page->length);
  std::memcpy(c.out + 20, &page->settings, sizeof page->settings);
  return 1;
}

ULONG ReadSuppress(const EscapeCall& c) {
  PutU32(c.out, c.p->suppress);
  return 1;
}

// ---- job values ----------------------------------------------------------------------------

ULONG SetInWatermark(const EscapeCall& c) { return c.p->InWatermark = U32(c.in), 1; }
ULONG SetTabPaper(const EscapeCall& c) { return c.p->tabPaper = U32(c.in), 1; }
ULONG Set20004(const EscapeCall& c) { return c.p->esc20004 = U32(c.in), 1; }
ULONG Set20011(const EscapeCall& c) { return c.p->esc20011 = U32(c.in), 1; }
ULONG Set20012(const EscapeCall& c) { return c.p->esc20012 = U32(c.in), 1; }
ULONG Set20013(const EscapeCall& c) { return c.p->esc20013 = U32(c.in), 1; }
ULONG Set20014(const EscapeCall& c) { return c.p->esc20014 = U32(c.in), 1; }

ULONG SetPageOriginNow(const EscapeCall& c) {
  WORD x, y;
  std::memcpy(&x, c.in, 2);
  std::memcpy(&y, c.in + 2, 2);
  c.p->pageOriginX = x;
  c.p->pageOriginY = y;
  XLWriter* w = Job_GetWriter(c.p);
  if (!w) return 1;
  // The record's 16-bit values are signed offsets on the sheet.
  XL_SetPageOrigin(w, static_cast<SHORT>(x), static_cast<SHORT>(y));
  return 1;
}

constexpr DWORD kListHead = 78;
constexpr DWORD kListEntry = 578;

ULONG KeepInterSheetList(const EscapeCall& c) {
  DWORD count = U32(c.in + 34);
  // 64-bit arithmetic: a count near 2^32 cannot wrap the size check.
  unsigned long long need = kListHead + static_cast<unsigned long long>(kListEntry) * count;
  if (c.cjIn < need) return 0;
  GlobalFree(c.p->native.interSheetList);
  c.p->native.interSheetList = nullptr;
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(need)));
  if (!copy) {
    // The job's header would go out without the list.
    Core_FailDocument(c.p, ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::memcpy(copy, c.in, static_cast<size_t>(need));
  // The receiver's word at 38 names where the first entry lies; an address
  // does not fit, so it holds the entry's offset in the kept copy.
  PutU32(copy + 38, kListHead);
  c.p->native.interSheetList = copy;
  return 1;
}

ULONG SetTabMark(const EscapeCall& c) {
  Job_SetTabMark(c.p, U32(c.in), c.in[4]);
  return 1;
}

ULONG TakeUserData(const EscapeCall& c) {
  UserData_ApplyTo(c.in, &CoreOemDev(c.p));
  return 1;
}

ULONG TakeUserAuth(const EscapeCall& c) {
  UserAuth_ApplyTo(c.in, &CoreOemDev(c.p));
  return 1;
}

ULONG SelectUserAuthentication(const EscapeCall& c) {
  return Model_SetOptionIndex(U32(c.in), CoreDevOption(c.p), c.p->native.deviceOptions, "DevUserAuthentication");
}

// ---- drawing brackets and job state --------------------------------------------------------

ULONG WriteDefaultCTM(const EscapeCall& c) {
  if (XLWriter* w = Job_GetWriter(c.p)) XL_SetPageDefaultCTM(w);
  return 1;
}

ULONG WriteClipToPage(const EscapeCall& c) {
  if (!Job_GetWriter(c.p)) return 1;
  XL_SetClipToPage(Core_Gfx(c.p));
  // The clip the drawing calls sent last no longer holds.
  Gfx_ForgetClipId(c.p);
  c.p->native.clip.pageClipSent = FALSE;
  return 1;
}

ULONG BeginCapture(const EscapeCall& c) { return Job_BeginStreamCapture(c.p) ? 1 : 0; }

ULONG EndCapture(const EscapeCall& c) {
  // The stream name ends at its NUL or at the end of the data, whichever comes first.
  char name[256];
  DWORD n = 0;
  while (n < c.cjIn && n + 1 < sizeof name && c.in[n] != 0) {
    name[n] = static_cast<char>(c.in[n]);
    ++n;
  }
  name[n] = 0;
  if (n == 0) return 0;
  return Job_EndStreamCapture(c.p, name) ? 1 : 0;
}

ULONG WriteTabPostPage(const EscapeCall& c) { return Job_WriteTabPostPageNow(c.p) ? 1 : 0; }
ULONG BeginTabPage(const EscapeCall& c) { return Job_BeginTabPage(c.p) ? 1 : 0; }
ULONG EndTabPage(const EscapeCall& c) { return Job_EndTabPage(c.p) ? 1 : 0; }

ULONG TakeJobIdentifier(const EscapeCall& c) {
  std::memcpy(c.p->jobIdentifier, c.in, 27);
  c.p->jobIdentifier[26] = 0;
  return 1;
}

ULONG ForgetCursorAndPath(const EscapeCall& c) {
  Gfx_ForgetState(Core_Gfx(c.p));
  c.p->pageHasMarks = 0;
  return 1;
}

ULONG ResetPage(const EscapeCall& c) {
  if (Job_GetWriter(c.p)) Job_ResetPageState(c.p);
  return 1;
}

ULONG RemoveFonts(const EscapeCall& c) {
  Font_RemoveDownloaded(&c.p->native.font);
  return 1;
}

ULONG ExtendLastPage(const EscapeCall& c) {
  Job_ExtendLastPage(c.p);
  return 1;
}

ULONG TakeDate(const EscapeCall& c) {
  std::memcpy(c.p->date, c.in, 9);
  c.p->date[8] = 0;
  return 1;
}

// An EMF-spooled job asks nobody at print start and waits for no device
// check (the printer sheet greys both switches while EMF spooling is on).
// Its authentication and account tracking stay as the printer and the
// device have them: the user's stored credentials, which the job's first
// context sends and keeps for its later ones (the spooler's playback), reach
// the header whatever the spooling.
ULONG EmfSpoolAuthenticationOff(const EscapeCall& c) {
  CorePDEV* p = c.p;
  const DeviceDescription* d = p->native.desc;
  DevOption& dev = CoreDevOption(p);
  if (!d || !d->EMFSpool || !dev.EMFSpool) return 1;
  if (d->VerifyAuthentic) dev.VerifyAuthentic = 0;
  dev.PopupAuthenticDlg = 0;
  return 1;
}

ULONG TakeCopyProtect(const EscapeCall& c) {
  CoreOemDev(c.p).bCopyProtect = reinterpret_cast<const OEMDEV*>(c.in)->bCopyProtect;
  OemDevStoreChecksum(CoreOemDev(c.p));
  return 1;
}

constexpr DWORD kWatermarkPair = 451;

ULONG ExchangeWatermark(const EscapeCall& c) {
  OEMDEV& o = CoreOemDev(c.p);
  auto* oem = reinterpret_cast<BYTE*>(&o);
  constexpr size_t kIndex = offsetof(OEMDEV, wWmkListPos);
  constexpr size_t kInfo = offsetof(OEMDEV, WmkInfo);
  static_assert(kInfo == kIndex + 2 && sizeof(o.WmkInfo) == kWatermarkPair - 2);
  if (c.out) std::memcpy(c.out, oem + kIndex, kWatermarkPair);
  std::memcpy(oem + kIndex, c.in, kWatermarkPair);
  OemDevStoreChecksum(o);
  return 1;
}

ULONG OutputMethodToBox(const EscapeCall& c) {
  if (U32(c.in) == 0) return 1;
  if ((Model_OutputMethodFixed(CorePrinter(c.p)) & 1) == 0) {
    CoreOemDev(c.p).nOutputMethod = oemval::kOutputSecurePrint;
    OemDevStoreChecksum(CoreOemDev(c.p));
  }
  return 1;
}

ULONG KeepNotice(const EscapeCall& c) {
  auto* copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, sizeof(JobNoticeRecord)));
  if (!copy) {
    // The notice's changes to the job would be left out.
    Core_FailDocument(c.p, ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  std::memcpy(copy, c.in, sizeof(JobNoticeRecord));
  GlobalFree(c.p->native.jobNotice);
  c.p->native.jobNotice = copy;
  return 1;
}

ULONG FreeNotice(const EscapeCall& c) {
  GlobalFree(c.p->native.jobNotice);
  c.p->native.jobNotice = nullptr;
  return 1;
}

ULONG ApplyNotice(const EscapeCall& c) {
  const auto* notice = reinterpret_cast<const JobNoticeRecord*>(c.p->native.jobNotice);
  if (!notice) return 0;
  OEMDEV& o = CoreOemDev(c.p);
  auto applies = [notice](DWORD entry) { return notice->entries[entry].flag != 0; };
  if (applies(0)) o.bWmk = 0;
  if (applies(2)) o.CoverPrinter.bSeparator = 0;
  if (applies(3)) o.bCopyProtect = 0;
  if (applies(5)) o.bPPTRmvWhiteBkg = 0;
  if (applies(7) || applies(8)) o.nOverlay_Switch_op = 0;
  OemDevStoreChecksum(o);
  return 1;
}

ULONG KeepHandle(const EscapeCall& c) {
  // Kept for the printer-interface library to read back; the application
  // owns it, so the record never closes it.
  c.p->esc40001Handle = U32(c.in);
  return 1;
}

ULONG Suppress(const EscapeCall& c) {
  c.p->suppress = 1;
  return 1;
}

ULONG ReplaceOemDev(const EscapeCall& c) {
  std::memcpy(&CoreOemDev(c.p), c.in, sizeof(OEMDEV));
  return 1;
}

ULONG ReplaceInterimUI(const EscapeCall& c) {
  std::memcpy(c.p->interimUI, c.in, sizeof c.p->interimUI);
  return 1;
}

ULONG ReplaceDevOption(const EscapeCall& c) {
  std::memcpy(&CoreDevOption(c.p), c.in, sizeof(DevOption));
  return 1;
}

ULONG DeclineJob(const EscapeCall& c) {
  c.p->jobDeclined = 1;
  return 1;
}

ULONG PushState(const EscapeCall& c) {
  if (XLWriter* w = Job_GetWriter(c.p)) XL_PushGS(w);
  return 1;
}

ULONG PopState(const EscapeCall& c) {
  if (XLWriter* w = Job_GetWriter(c.p)) XL_PopGS(w);
  Gfx_ForgetState(Core_Gfx(c.p));
  return 1;
}

ULONG TakeShortText(const EscapeCall& c) {
  WCHAR text[7] = {};
  DWORD units = c.cjIn / 2 < 7 ? c.cjIn / 2 : 7;
  for (DWORD i = 0; i < units; ++i) {
    WCHAR unit;
    std::memcpy(&unit, c.in + 2 * i, 2);
    if (unit == 0) break;
    text[i] = unit;
  }
  std::memcpy(c.p->esc70001, text, sizeof text);
  return 1;
}

// ---- the secret -----------------------------------------------------------------------------

ULONG GetSecret(const EscapeCall& c) {
  if (c.p->native.escapeSecretIssued) return 0;
  c.p->native.escapeSecretIssued = 1;
  std::memcpy(c.out, c.p->native.escapeSecret, sizeof c.p->native.escapeSecret);
  return 1;
}

ULONG GuardedCall(const EscapeCall& c);

constexpr DWORD kRecordCopy = kCorePDEVSize;
constexpr DWORD kOemDev = sizeof(OEMDEV);

// clang-format off
constexpr EscapeRule kEscapes[] = {
  {SETCOPYCOUNT, 0, 0, 0, SetCopyCount},
  {vlmdrvxx::kEscCopyRecord, 0, kRecordCopy, kNeedOut | kGuarded, CopyRecord},
  {vlmdrvxx::kEscSheetOrientation, 0, 1, kNeedOut, SheetOrientation},
  {vlmdrvxx::kEscCopyRecordFirstPage, 0, kRecordCopy, kNeedOut | kGuarded, CopyRecordWithFirstPage},
  {vlmdrvxx::kEscUiDrawing, 4, 0, kNeedIn, SetInWatermark},
  {vlmdrvxx::kEscTabPaper, 4, 0, kNeedIn, SetTabPaper},
  {vlmdrvxx::kEscValue20004, 4, 0, kNeedIn, Set20004},
  {vlmdrvxx::kEscPageOrigin, 4, 0, kNeedIn, SetPageOriginNow},
  {vlmdrvxx::kEscInterSheetList, kListHead, 0, kNeedIn, KeepInterSheetList},
  {vlmdrvxx::kEscTabMark, 5, 0, kNeedIn, SetTabMark},
  {vlmdrvxx::kEscUserData, kUserDataSize, 0, kNeedIn | kGuarded, TakeUserData},
  {vlmdrvxx::kEscTabMarkerWanted, 4, 0, kNeedIn, Set20011},
  {vlmdrvxx::kEscTabMarkerReady, 4, 0, kNeedIn, Set20012},
  {vlmdrvxx::kEscTabPostPage, 4, 0, kNeedIn, Set20013},
  {vlmdrvxx::kEscTabPageCapture, 4, 0, kNeedIn, Set20014},
  {vlmdrvxx::kEscUserAuth, kUserAuthSize, 0, kNeedIn | kGuarded, TakeUserAuth},
  {vlmdrvxx::kEscSelectUserAuthentication, 4, 0, kNeedIn | kGuarded, SelectUserAuthentication},
  {vlmdrvxx::kEscWriteDefaultCTM, 0, 0, 0, WriteDefaultCTM},
  {vlmdrvxx::kEscWriteClipToPage, 0, 0, 0, WriteClipToPage},
  {vlmdrvxx::kEscBeginCapture, 1, 0, kNeedIn, BeginCapture},
  {vlmdrvxx::kEscEndCapture, 1, 0, kNeedIn, EndCapture},
  {vlmdrvxx::kEscWriteTabPostPage, 0, 0, 0, WriteTabPostPage},
  {vlmdrvxx::kEscJobIdentifier, 27, 0, kNeedIn, TakeJobIdentifier},
  {vlmdrvxx::kEscNoOp30008, 0, 0, 0, Done},
  {vlmdrvxx::kEscNoOp30009, 0, 0, 0, Done},
  {vlmdrvxx::kEscNoOp3000A, 0, 0, 0, Done},
  {vlmdrvxx::kEscForgetCursorAndPath, 0, 0, 0, ForgetCursorAndPath},
  {vlmdrvxx::kEscResetPage, 0, 0, 0, ResetPage},
  {vlmdrvxx::kEscRemoveFonts, 0, 0, 0, RemoveFonts},
  {vlmdrvxx::kEscExtendLastPage, 0, 0, 0, ExtendLastPage},
  {vlmdrvxx::kEscNoOp3000F, 0, 0, 0, Done},
  {vlmdrvxx::kEscNoOp30010, 0, 0, 0, Done},
  {vlmdrvxx::kEscJobDate, 9, 0, kNeedIn, TakeDate},
  {vlmdrvxx::kEscBeginTabPage, 0, 0, 0, BeginTabPage},
  {vlmdrvxx::kEscEndTabPage, 0, 0, 0, EndTabPage},
  {vlmdrvxx::kEscEmfSpoolAuthenticationOff, 0, 0, kGuarded, EmfSpoolAuthenticationOff},
  {vlmdrvxx::kEscCopyProtect, kOemDev, 0, kNeedIn | kGuarded, TakeCopyProtect},
  {vlmdrvxx::kEscWatermarkExchange, kWatermarkPair, kWatermarkPair, kNeedIn | kOutIfGiven | kGuarded, ExchangeWatermark},
  {vlmdrvxx::kEscOutputMethodToBox, 4, 0, kNeedIn | kGuarded, OutputMethodToBox},
  {vlmdrvxx::kEscKeepNotice, sizeof(JobNoticeRecord), 0, kNeedIn, KeepNotice},
  {vlmdrvxx::kEscFreeNotice, 0, 0, 0, FreeNotice},
  {vlmdrvxx::kEscApplyNotice, 0, 0, kGuarded, ApplyNotice},
  {vlmdrvxx::kEscKeepHandle, 4, 0, kNeedIn, KeepHandle},
  {vlmdrvxx::kEscSuppressPrintStart, 0, 0, 0, Suppress},
  {vlmdrvxx::kEscReadSuppressPrintStart, 0, 4, kNeedOut, ReadSuppress},
  {vlmdrvxx::kEscReplaceOemDev, kOemDev, 0, kNeedIn | kGuarded, ReplaceOemDev},
  {vlmdrvxx::kEscReplaceInterimUI, kInterimUIRecordSize, 0, kNeedIn | kGuarded, ReplaceInterimUI},
  {vlmdrvxx::kEscReplaceOemDev40010, kOemDev, 0, kNeedIn | kGuarded, ReplaceOemDev},
  {vlmdrvxx::kEscSuppress40011, 0, 0, 0, Suppress},
  {vlmdrvxx::kEscReadSuppress40012, 0, 4, kNeedOut, ReadSuppress},
  {vlmdrvxx::kEscSuppress40016, 0, 0, 0, Suppress},
  {vlmdrvxx::kEscReadSuppress40017, 0, 4, kNeedOut, ReadSuppress},
  {vlmdrvxx::kEscReplaceDevOption, sizeof(DevOption), 0, kNeedIn | kGuarded, ReplaceDevOption},
  {vlmdrvxx::kEscSuppressForm, 0, 0, 0, Suppress},
  {vlmdrvxx::kEscReadSuppressForm, 0, 4, kNeedOut, ReadSuppress},
  {vlmdrvxx::kEscSuppressNotice, 0, 0, 0, Suppress},
  {vlmdrvxx::kEscReadSuppressNotice, 0, 4, kNeedOut, ReadSuppress},
  {vlmdrvxx::kEscStoredPage, 2, 540, kNeedIn | kNeedOut | kGuarded, StoredPageCopy},
  {vlmdrvxx::kEscDeclineJob, 0, 0, 0, DeclineJob},
  {vlmdrvxx::kEscPushState, 0, 0, 0, PushState},
  {vlmdrvxx::kEscPopState, 0, 0, 0, PopState},
  {vlmdrvxx::kEscShortText, 4, 0, kNeedIn, TakeShortText},
  {vlmdrvxx::kEscGetSecret, 0, 16, kNeedOut, GetSecret},
  {vlmdrvxx::kEscGuardedCall, sizeof(vlmdrvxx::GuardedEscapeHead), 0, kNeedIn, GuardedCall},
  {vlmdrvxx::kEscCopyCredentials, 0, kOemDev, kNeedOut | kGuarded, CopyCredentials},
};
// clang-format on

// ---- installer escapes --------------------------------------------------------------------

constexpr ULONG kInstallerFirst = vlmdrvxx::kEscInstallerExport, kInstallerLast = vlmdrvxx::kEscInstallerErrorText;
constexpr DWORD kInstallerRecord = 8192, kInstallerField = 4096;

// VLMDRVXU beside this library, loaded for one escape and freed with the object.
class UiProcLibrary {
 public:
  UiProcLibrary() {
    WCHAR path[MAX_PATH];
    if (VlmFormatW(path, MAX_PATH, u"%sVLMDRVXU.DLL", Core_LibraryFolder()) >= 0) module_ = LoadLibraryW(path);
  }
  ~UiProcLibrary() {
    if (module_) FreeLibrary(module_);
  }
  UiProcLibrary(const UiProcLibrary&) = delete;
  UiProcLibrary& operator=(const UiProcLibrary&) = delete;
  // The settings-file operation of an installer code 10000-10003, or null.
  vlmdrvxu::PFN_SPRINST_SettingExport Operation(ULONG code) const {
    if (!module_) return nullptr;
    switch (code) {
      case vlmdrvxx::kEscInstallerExport: return BindExport(module_, vlmdrvxu::kSPRINST_SettingExport);
      case vlmdrvxx::kEscInstallerImport: return BindExport(module_, vlmdrvxu::kSPRINST_SettingImport);
      case vlmdrvxx::kEscInstallerPersonalInfo: return BindExport(module_, vlmdrvxu::kSPRINST_PersonalInfoImport);
      case vlmdrvxx::kEscInstallerDefault: return BindExport(module_, vlmdrvxu::kSPRINST_DefaultSetting);
      default: return nullptr;
    }
  }
  vlmdrvxu::PFN_SPRINST_GetErrorMsg ErrorText() const {
    return module_ ? BindExport(module_, vlmdrvxu::kSPRINST_GetErrorMsg) : nullptr;
  }

 private:
  HMODULE module_ = nullptr;
};

// A NUL-terminated ANSI field of the input record, cut at its field's end.
std::string InstallerField(const BYTE* field) {
  const void* end = std::memchr(field, 0, kInstallerField);
  const size_t n = end ? static_cast<const BYTE*>(end) - field : kInstallerField - 1;
  return std::string(reinterpret_cast<const char*>(field), n);
}

ULONG InstallerEscape(ULONG code, ULONG cjIn, const BYTE* in, ULONG cjOut, BYTE* out) {
  UiProcLibrary ui;
  if (code == kInstallerLast) {
    if (!in || cjIn < 4 || !out || cjOut == 0) return 0;
    auto text = ui.ErrorText();
    if (!text) return 0;
    LONG error;
    std::memcpy(&error, in, 4);
    LPCSTR message = text(error);
    std::memset(out, 0, cjOut);
    if (message) std::memcpy(out, message, strnlen(message, cjOut - 1));
    return 1;
  }
  if (!in || cjIn < kInstallerRecord || !out || cjOut < 4) return 0;
  auto operation = ui.Operation(code);
  if (!operation) return 0;
  const std::string file = InstallerField(in), printer = InstallerField(in + kInstallerField);
  const LONG result = operation(printer.c_str(), file.c_str());
  std::memcpy(out, &result, 4);
  return 1;
}

bool InstallerSupports(WORD code) {
  UiProcLibrary ui;
  return code == kInstallerLast ? ui.ErrorText() != nullptr : ui.Operation(code) != nullptr;
}

const EscapeRule* FindRule(ULONG code) {
  for (const EscapeRule& rule : kEscapes)
    if (rule.code == code) return &rule;
  return nullptr;
}

// One escape of the table after its guards; `admitted` when it came inside a
// guarded call.
ULONG Run(CorePDEV* p, const EscapeRule& rule, bool admitted, ULONG cjIn, const BYTE* in, ULONG cjOut, BYTE* out) {
  if ((rule.needs & kNeedIn) && (!in || cjIn < rule.minIn)) return 0;
  if ((rule.needs & kNeedOut) && (!out || cjOut < rule.minOut)) return 0;
  if ((rule.needs & kOutIfGiven) && out && cjOut < rule.minOut) return 0;
  if ((rule.needs & kGuarded) && !admitted) return 0;
  EscapeCall call{p, cjIn, (rule.needs & kNeedIn) || cjIn ? in : nullptr, cjOut,
                  (rule.needs & (kNeedOut | kOutIfGiven)) ? out : (cjOut ? out : nullptr)};
  if (!call.in) call.cjIn = 0;
  if (!call.out) call.cjOut = 0;
  return rule.run(call);
}

ULONG GuardedCall(const EscapeCall& c) {
  const CoreNative& n = c.p->native;
  vlmdrvxx::GuardedEscapeHead head;
  std::memcpy(&head, c.in, sizeof head);
  BYTE diff = 0;
  for (size_t i = 0; i < sizeof n.escapeSecret; ++i) diff |= head.secret[i] ^ n.escapeSecret[i];
  std::memset(head.secret, 0, sizeof head.secret);
  if (diff || !n.escapeSecretDrawn) return 0;
  const EscapeRule* rule = FindRule(head.code);
  if (!rule || rule->code == vlmdrvxx::kEscGuardedCall || rule->code == vlmdrvxx::kEscGetSecret) return 0;
  const ULONG cjIn = c.cjIn - static_cast<ULONG>(sizeof head);
  return Run(c.p, *rule, true, cjIn, cjIn ? c.in + sizeof head : nullptr, c.cjOut, c.out);
}

ULONG QuerySupport(ULONG cjIn, const BYTE* in) {
  if (!in || cjIn < 2) return 0;
  WORD queried;
  std::memcpy(&queried, in, 2);
  if (queried >= kInstallerFirst && queried <= kInstallerLast) return InstallerSupports(queried) ? 1 : 0;
  return queried == QUERYESCSUPPORT || queried == SETCOPYCOUNT ? 1 : 0;
}

}  // namespace

void Esc_InitRecord(CorePDEV* p) {
  CoreNative& n = p->native;
  // Without randomness no secret can be trusted: none is handed out or admitted.
  n.escapeSecretDrawn =
      getrandom(n.escapeSecret, sizeof n.escapeSecret, 0) == static_cast<ssize_t>(sizeof n.escapeSecret);
  if (!n.escapeSecretDrawn) n.escapeSecretIssued = 1;
}

void Esc_CarryOver(CorePDEV* from, CorePDEV* to) {
  std::memcpy(to->native.escapeSecret, from->native.escapeSecret, sizeof to->native.escapeSecret);
  to->native.escapeSecretIssued = from->native.escapeSecretIssued;
  to->native.escapeSecretDrawn = from->native.escapeSecretDrawn;
}

void Esc_FreeRecord(CorePDEV* p) {
  GlobalFree(p->native.interSheetList);
  GlobalFree(p->native.jobNotice);
  p->native.interSheetList = p->native.jobNotice = nullptr;
  std::memset(p->native.escapeSecret, 0, sizeof p->native.escapeSecret);
}

VLM_EXPORT ULONG DrvEscape(SURFOBJ* so, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) try {
  const auto* in = static_cast<const BYTE*>(pvIn);
  auto* out = static_cast<BYTE*>(pvOut);
  CorePDEV* p = HookRecord(so);
  if (!Core_IsValidPDEV(p)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (code == QUERYESCSUPPORT) return QuerySupport(cjIn, in);
  if (code >= kInstallerFirst && code <= kInstallerLast) return InstallerEscape(code, cjIn, in, cjOut, out);

  const EscapeRule* rule = FindRule(code);
  return rule ? Run(p, *rule, false, cjIn, in, cjOut, out) : 0;
} catch (...) {
  return ExportFailure(ULONG{0});
}

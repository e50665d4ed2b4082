// VLMDRVXC, the printer-interface library: its process-wide state, the
// binding of the UI procedure library VLMDRVXU and the full settings record
// operations that every entry point uses.
#pragma once

#include <vlmplat/windows.h>

#include <string>
#include <vector>

#include "exports/vlmdrvxc.h"
#include "exports/vlmdrvxu.h"
#include "model/device_description.h"
#include "model/device_options.h"
#include "records/fulldmode.h"
#include "records/job_notice.h"

// Mode flags of the settings operations beyond the spooler's (DM_UPDATE to
// DM_IN_BUFFER, vlmplat/spooler.h).
#define DM_ADVANCED 0x0010
#define DM_MERGE_INPUT 0x2000  // merge the input, as DM_IN_BUFFER
#define DM_FULL_RECORD 0x1000  // copy all 9,688 bytes out

// ---- process-wide state (startup.cpp) ---------------------------------------------------------
struct DuiState {
  HINSTANCE module = nullptr;
  DeviceDescription* desc = nullptr;  // null when the description could not be read
  // VLMDRVXD.VPD is there but fails its check: the library still starts, and
  // the settings calls that build a record from the model fail instead of
  // filling it from defaults.
  bool descriptionBroken = false;
  // Memory ran out while the description was read: the model is read again
  // by the next call that needs it (UdcModelUnavailable).
  bool descriptionShort = false;
  CRITICAL_SECTION sheetLock = {};
  bool lockReady = false;
  // Device-communication functions of VLMDRVXU, bound at start-up; null when missing.
  vlmdrvxu::PFN_QAPICom_Create qapiComCreate = nullptr;
  vlmdrvxu::PFN_QAPICom_Delete qapiComDelete = nullptr;
  vlmdrvxu::PFN_Bidi_PrnterEvent_Initialize bidiPrinterEventInitialize = nullptr;
  vlmdrvxu::PFN_Bidi_DocumentPropertySheets_Init bidiDocumentSheetsInit = nullptr;
  vlmdrvxu::PFN_Bidi_DevicePropertySheets_Init bidiDeviceSheetsInit = nullptr;
  vlmdrvxu::PFN_Bidi_DocumentEvent_CreateDC bidiDocumentEventCreateDC = nullptr;
  vlmdrvxu::PFN_Bidi_PrintStart_GetAuthCapability bidiGetAuthCapability = nullptr;
  vlmdrvxu::PFN_Bidi_PrintStart_VerifyAndEncryptKey bidiVerifyAndEncryptKey = nullptr;
  vlmdrvxu::PFN_Bidi_PrintStart_GetEncryptionKey bidiGetEncryptionKey = nullptr;
  vlmdrvxu::PFN_Bidi_PrintStart_IsCommunicate bidiIsCommunicate = nullptr;
};
DuiState& Dui();

// Whether the settings calls must fail rather than build a record without the
// model: the description is broken (VLM_ERROR_DESCRIPTION_FILE), or it, or the
// UI library that applies it to the settings, could not be loaded for want of
// memory, also when tried again now (ERROR_NOT_ENOUGH_MEMORY). Sets the last
// error when true.
bool UdcModelUnavailable();

// VLMDRVXU from this library's folder: loaded on first use and cached (a
// failed load is tried again at the next call).
HMODULE UdcGetUiProcModule();
// An export of VLMDRVXU looked up at the moment of use; null when missing.
template <typename Pfn>
Pfn UiProc(ExportName<Pfn> name) {
  return BindExport(UdcGetUiProcModule(), name);
}
HMODULE UdcLoadDialogResLib(LPCWSTR path);
BOOL UdcFreeDialogResLib(HMODULE module);
// The path of a file beside this library in the driver folder.
bool SiblingPath(LPCWSTR fileName, WCHAR (&out)[MAX_PATH]);
// The same beside the file of `module`.
bool ModuleSiblingPath(HMODULE module, LPCWSTR fileName, WCHAR (&out)[MAX_PATH]);

// The glyph-mode list rule: comma-separated names, leading blanks skipped,
// double quotes around a name, empty names and names over 15 characters
// dropped, at most 50. Returns the count; `slots` gets count x 16 units from
// the process heap (null when the count is 0).
LONG UdcParseAppList(LPCWSTR text, WCHAR (**slots)[16]);

// ---- the full settings record (settings.cpp) ---------------------------------------------------
LONG UdcGetSettings(void* output, const DEVMODEW* input, HANDLE printer, LPCWSTR printerName, DWORD mode);
BOOL UdcValidateDevMode(const DEVMODEW* dm);
BOOL UdcReadPrivateDevMode(FullDMode* record, HANDLE printer, LPCWSTR printerName);
BOOL UdcWritePrivateDevMode(const FullDMode* record, HANDLE printer, LPCWSTR printerName);
// The printer-wide block as stored ("Private DevMode"); FALSE when there is none whole.
BOOL UdcReadPrinterWideBlock(HANDLE printer, DevDMode* block);
BOOL UdcResetDMode(FullDMode* record, HANDLE printer, LPCWSTR printerName);
void UdcRefreshPublicFields(FullDMode* record, HANDLE printer, LPCWSTR printerName);
DWORD UdcOemDevChecksum(const OEMDEV* block);
BOOL UdcVerifyOemDevChecksum(const OEMDEV* block);
void UdcStoreOemDevChecksum(OEMDEV* block);
void UdcCopyOEMDEV(FullDMode* to, const FullDMode* from);
void UdcCopyDModeSignature(FullDMode* to, const FullDMode* from);
WORD UdcDriverVersion();
// The user's "ExcelJobCtrl" of the printer, else the model's default.
LONG UserExcelJobCtrl(HANDLE printer, LPCWSTR printerName);
// The host executable's file name, at most 15 units.
void HostExecutableName(WCHAR (&out)[16]);
// The product major version of the host executable's version resource; 0
// when it has none.
DWORD HostMajorVersion();

VLM_EXPORT BOOL _UdcResetSelfDMode(FullDMode* record, HANDLE printer, LPCWSTR printerName);

// ---- printers and the sheet-less document properties (entry_points.cpp) ---------------------------------------------------------------
BOOL UdcOpenPrinter(LPCWSTR printerName, LONG kind, HANDLE* out);
struct DOCUMENTPROPERTYHEADER;
// The document properties without a sheet: the merged settings into the
// header's output when its mode has DM_UPDATE or DM_COPY; 1 (7,896 without
// an output).
LONG UdcDocumentPropertiesNoUI(DOCUMENTPROPERTYHEADER* header);
void UdcClosePrinter(HANDLE printer);

// ---- job identifier (job_id.cpp) ---------------------------------------------------------------
inline constexpr DWORD kJobIdLength = 26;
// A new identifier into `output` (at most capacity - 1 characters and a
// terminator; callers pass 27). FALSE without an output buffer.
BOOL UdcMakeJobId(LPWSTR output, DWORD capacity);
// The same for a given clock reading and the generator's seed (the current
// time in seconds); the time part stays unique per process.
BOOL UdcMakeJobIdAt(const SYSTEMTIME& now, DWORD seed, LPWSTR output, DWORD capacity);

// ---- document events (document_events.cpp) ------------------------------------------------------
VLM_EXPORT int DrvDocumentEvent(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize,
                                PVOID out);
struct JobNoticeInputs {
  const OEMDEV* oem;
  const DeviceDescription* desc;  // may be null: no model switch is on
  bool emfSpoolSetting;           // the printer's "EMFSpool" setting
  DWORD excelJobCtrl;             // the user's "ExcelJobCtrl"
};
// The 13 entries of the start-of-job notice record, flags only (texts empty).
void UdcBuildJobNoticeFlags(const JobNoticeInputs& in, JobNoticeRecord* record);
// The notice's texts (message numbers of the entries, in entry order) into the
// record; false unless every one is in the description's "MessageStr".
bool UdcLoadJobNoticeTexts(JobNoticeRecord* record);
// The box of the notice: caption (entry 10) and body (entry 11, the flagged
// items, entry 12), each piece at most 351 characters with "\n" as a blank
// and a line feed, the body at most 4,551. Empty body: nothing flagged.
void UdcComposeJobNotice(const JobNoticeRecord* record, std::u16string* caption, std::u16string* body);
// Which stored pages are blank: page numbers joined by commas, coverage from
// the 540-byte page records; empty when none.
struct BlankPageInput {
  DWORD pageNumber;
  float coverage;
};
std::u16string UdcBlankPageList(const BlankPageInput* pages, size_t count, BYTE threshold);
// Copy protect of the second kind cannot be drawn where a job is played back
// for another computer on a system before Vista: TRUE when the job of
// `jobId` (0: none known yet, a job of this computer) is such a job on
// `printer` for the model `desc`. The system from GetVersionExW.
bool UdcCopyProtectReleaseApplies(const DeviceDescription* desc, HANDLE printer, DWORD jobId);
// The job's OEMDEV with copy protect off, from the core's record
// (kCoreCopySize bytes), when the release applies and the job asks for copy
// protect of that kind with EMF spooling on; else false.
bool UdcCopyProtectRelease(const DeviceDescription* desc, HANDLE printer, const BYTE* coreCopy, OEMDEV* oem);
// TRUE when the job came from a machine other than the printer's server (or,
// for a printer of this computer, other than this computer).
bool UdcJobFromOtherComputer(HANDLE printer, DWORD jobId);
// The authentication of the DC's spooler job kept for its later DCs, per
// user and per job, enciphered with the key file's keys; read back and
// deciphered by UdcRestoreJobAuth, removed by UdcDeleteJobAuth when the job
// ends. Each finds the job through the core's record of the DC. Saving also
// removes the values of the printer's jobs the spooler no longer knows
// (jobs killed before their end). `typed`: the job's credentials are the
// ones the user typed at its start, which a later DC cannot find elsewhere.
BOOL UdcSaveJobAuth(HANDLE printer, HDC dc, bool typed);
// An escape to the rendering core presented with the DC's secret (taken when
// the DC was made); 0 when the DC has none.
int UdcCoreEscape(HDC dc, ULONG code, const void* in = nullptr, ULONG inSize = 0, void* out = nullptr,
                  ULONG outSize = 0);
// The core's record copy of the DC (kCoreCopySize bytes); false when the
// core gives none.
bool UdcFetchCore(HDC dc, std::vector<BYTE>* copy);
// Jobs of this process that passed the form check as form-capture jobs
// (they capture an overlay form instead of printing).
DWORD UdcFormCaptureJobCount();
// The model's installed-option table (startup.cpp), null when missing.
const DeviceOptionTable* UdcInstalledOptions();
enum class JobAuthRestored {
  kRestored,
  kIncomplete,  // none kept, or a value the core refused
  kLost,        // the credentials typed at the job's start could not be kept
};
JobAuthRestored UdcRestoreJobAuth(HANDLE printer, HDC dc);
// Says in the debugger output, where a host reads why a job failed, that the
// job is refused for credentials typed at its start that could not be kept
// for its later DCs, and why: `cause`, or when empty what is wrong with the
// key file.
void UdcNoteJobAuthLost(const std::u16string& cause = {});
// A text of the description's "MessageStr" by its number, its backslash-n
// escapes turned into line breaks; false (and an empty text) when it is not
// there.
bool UdcMessageText(DWORD number, std::u16string* text);
// The backslash-n escapes of a description text as a blank and a line feed,
// as the message boxes show them.
std::u16string UdcUnescapeNewlines(std::u16string text);

// ---- print-start authentication (print_start.cpp) ------------------------------------------------
struct PrintStartConditions {
  bool interimServer = false;
  bool authInForce = false;
  bool accountTrackInForce = false;
};
PrintStartConditions UdcPrintStartConditions(const DeviceDescription* desc, const DevOption& option);
// What VLMDRVXU offers the start of a document; a null entry is a missing
// export. `escape` reaches the rendering core (its result > 0 is success).
struct PrintStartCalls {
  bool uiLoaded = false;
  int (*escape)(HDC dc, ULONG code, const void* in, ULONG inSize, void* out, ULONG outSize) = nullptr;
  vlmdrvxu::PFN_Popup_UserAuthenticDlg userPopup = nullptr;
  vlmdrvxu::PFN_Popup_MiddleServerAuthenticDlg middleServerPopup = nullptr;
  vlmdrvxu::PFN_Bidi_PrintStart_GetAuthCapability capability = nullptr;
  vlmdrvxu::PFN_Bidi_PrintStart_IsCommunicate isCommunicate = nullptr;
  vlmdrvxu::PFN_Bidi_PrintStart_VerifyAndEncryptKey verify = nullptr;
  vlmdrvxu::PFN_Bidi_PrintStart_GetEncryptionKey getEncryptionKey = nullptr;
  vlmdrvxu::PFN_AuthReg_GetAuthType getAuthType = nullptr;
  vlmdrvxu::PFN_AuthReg_SetAuthType setAuthType = nullptr;
  vlmdrvxu::PFN_AuthReg_SetUserType setUserType = nullptr;
  vlmdrvxu::PFN_MidSvReg_GetUpdateCount getUpdateCount = nullptr;
  vlmdrvxu::PFN_MidSvReg_GetLastUpdateCount getLastUpdateCount = nullptr;
  vlmdrvxu::PFN_MidSvReg_SetLastUpdateCount setLastUpdateCount = nullptr;
  vlmdrvxu::PFN_MidSvReg_GetInterimUITmp getInterimUITmp = nullptr;
};
// The calls of a loaded VLMDRVXU (`escape` left to the caller); uiLoaded is
// false without it.
PrintStartCalls UdcBindPrintStartCalls(HMODULE ui);
struct PrintStartJob {
  HANDLE printer;
  HDC dc;
  QapiComRecord* record;  // may be null
};
// 1 the job may print, 2 it must not, 5 VLMDRVXU is missing, -1 the core's
// record could not be read. `authMatters` is false only when the record was
// read and neither authentication nor account tracking is in force.
LONG UdcPrintStart(const PrintStartCalls& calls, const PrintStartJob& job, BYTE* capability, DWORD capabilitySize,
                   bool* authMatters);
LONG UdcPrintStartAuth(const PrintStartCalls& calls, const PrintStartJob& job, const DeviceDescription* desc,
                       OEMDEV* oem, DevOption* option);
// Whether a result of UdcPrintStart keeps the job from printing.
bool UdcPrintStartRefuses(LONG result, bool authMatters);
// The text shown for a failed device check (result code, detail key).
std::u16string UdcAuthFailureText(DWORD code, LPCSTR detailKey);
// The device's address as ANSI text (at most size - 1 characters), empty when unknown.
void UdcGetDeviceAddressA(HANDLE printer, const DevOption& option, LPSTR buffer, DWORD size);
void UdcDeleteJobAuth(HANDLE printer, HDC dc);

// The print spooler: printers with their printer data, drivers and forms,
// kept under the system root.
#pragma once

#include "base.h"

#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ALL_ACCESS 0x000F000C
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ENUM_LOCAL 0x00000002

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  DEVMODEW* pDevMode;
  ACCESS_MASK DesiredAccess;
};
struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};
struct PRINTER_INFO_1A {
  DWORD Flags;
  LPSTR pDescription;
  LPSTR pName;
  LPSTR pComment;
};
struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  DEVMODEW* pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  void* pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
struct DRIVER_INFO_1W {
  LPWSTR pName;
};
struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};
struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // list of names, each terminated, ended by an empty one
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};
#define PRINTER_ENUM_ICON8 0x00040000

VLMPLAT_API BOOL OpenPrinterW(LPWSTR name, HANDLE* printer, PRINTER_DEFAULTSW* defaults);
VLMPLAT_API BOOL ClosePrinter(HANDLE printer);
VLMPLAT_API BOOL GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// The printers of this machine (PRINTER_ENUM_LOCAL; `name` null or empty),
// in name order, as level 4 or 5 records followed by their strings. A buffer
// too small fails with ERROR_INSUFFICIENT_BUFFER and *needed set; no printer
// is success with *returned 0.
VLMPLAT_API BOOL EnumPrintersW(DWORD flags, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                               LPDWORD returned);
// Level 1 only, its texts in the ANSI code page.
VLMPLAT_API BOOL GetPrinterA(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Levels 1, 2 and 3 for the environment u"Windows x64" (or null): the
// install record of the printer's driver, as AddPrinterDriverW stored it
// (ERROR_UNKNOWN_PRINTER_DRIVER when it has none).
VLMPLAT_API BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                   LPDWORD needed);
// Installs a printer driver on this machine from its DRIVER_INFO_2W or
// DRIVER_INFO_3W record (`server` null or empty: this machine). The name,
// driver path, data file and configuration file are required; the
// environment is u"Windows x64" or null. The files are not copied: the
// record names them where they are, each '/' stored as a backslash. Installing a
// driver of an installed name replaces its record, as an upgrade does.
VLMPLAT_API BOOL AddPrinterDriverW(LPWSTR server, DWORD level, LPBYTE driverInfo);
// Printer data: results are Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA with *needed set, ERROR_ACCESS_DENIED for a write without
// administer access, ERROR_INVALID_HANDLE).
VLMPLAT_API DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size,
                                  LPDWORD needed);
VLMPLAT_API DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size);
VLMPLAT_API DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name);
// Test hook (the write fault of base.h, at the printer-data calls): after
// `goodCalls` successful SetPrinterDataW and DeletePrinterDataW
// calls, every further such call fails with `error` and changes nothing, as a
// full disk or a process ended between two writes would. NULL clears it.
struct VlmPrinterDataFault {
  DWORD goodCalls;
  DWORD error;
};
VLMPLAT_API void VlmSetPrinterDataFault(const VlmPrinterDataFault* fault);

// Administration of the simulated machine (what an installer or the control
// panel does on Windows): adds a printer with its driver folder; fails with
// ERROR_PRINTER_ALREADY_EXISTS when the name is taken.
// The printer's driver must be installed (AddPrinterDriverW) first, else
// ERROR_UNKNOWN_PRINTER_DRIVER.
struct VlmPrinterSetup {
  LPCWSTR printerName;
  LPCWSTR driverName;     // e.g. u"QX380-2 Series"
  LPCWSTR portName;       // e.g. u"IP_192.0.2.10"
  DWORD attributes;
};
VLMPLAT_API BOOL VlmAddPrinter(const VlmPrinterSetup* setup);
// Why a name cannot be a printer's (ERROR_INVALID_PRINTER_NAME from
// VlmAddPrinter): an English sentence, or null for a name a printer may have.
VLMPLAT_API const char* VlmPrinterNameFault(LPCWSTR printerName);

// ---- ports ------------------------------------------------------------------------------------
#define PORT_TYPE_WRITE 0x0001
#define PORT_TYPE_READ 0x0002
#define PORT_TYPE_REDIRECTED 0x0004
#define PORT_TYPE_NET_ATTACHED 0x0008

struct PORT_INFO_1W {
  LPWSTR pName;
};
struct PORT_INFO_2W {
  LPWSTR pPortName;
  LPWSTR pMonitorName;
  LPWSTR pDescription;
  DWORD fPortType;
  DWORD Reserved;
};
// Levels 1 and 2: the machine's local ports (LPT1:, COM1:, FILE:) and those
// VlmAddPort added, in name order after the local ones. `server` must be null
// or name this machine.
VLMPLAT_API BOOL EnumPortsW(LPWSTR server, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                            LPDWORD returned);
// A port of a port monitor, as an installer adds one: kept in the monitor's
// registry key under HKLM "System\\CurrentControlSet\\Control\\Print\\Monitors"
// ("<monitor>\\Ports\\<port>"). Monitors: "Standard TCP/IP Port" (address in
// "IPAddress"), "LPR Port" ("Server Name"), "WSD Port" (the device id in
// "DeviceID"; the address only through the device records), "USB Monitor"
// and "Internet Port" (an http or https URL as its name; no address).
struct VlmPortSetup {
  LPCWSTR portName;
  LPCWSTR monitorName;
  LPCWSTR address;   // may be null
  LPCWSTR deviceId;  // may be null
};
VLMPLAT_API BOOL VlmAddPort(const VlmPortSetup* setup);
VLMPLAT_API BOOL VlmDeletePort(LPCWSTR portName);
// The port monitor's data exchange on a handle OpenPrinterW gave for
// "[<server>],XcvPort <port>": commands "IPAddress" (TCP/IP and LPR ports:
// the address as text) and "DeviceID" (WSD ports). Returns TRUE when the
// monitor was reached; *status is its result: ERROR_SUCCESS,
// ERROR_INSUFFICIENT_BUFFER with *outputNeeded, or ERROR_NOT_SUPPORTED with
// *outputNeeded 0 for a command the port does not answer.
VLMPLAT_API BOOL XcvDataW(HANDLE xcv, LPCWSTR dataName, PBYTE input, DWORD inputSize, PBYTE output,
                          DWORD outputSize, PDWORD outputNeeded, PDWORD status);
VLMPLAT_API BOOL VlmDeletePrinter(LPCWSTR printerName);
#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
// What the machine's operator does to a queue: its status bits
// (PRINTER_STATUS_*) and the number of jobs waiting, as GetPrinterW level 2
// reports them in Status and cJobs.
VLMPLAT_API BOOL VlmSetPrinterQueueState(LPCWSTR printerName, DWORD status, DWORD jobs);
// Whether the current user may administer printers (OpenPrinterW with
// PRINTER_ACCESS_ADMINISTER fails with ERROR_ACCESS_DENIED when not); TRUE
// until set otherwise.
VLMPLAT_API void VlmSetUserIsAdmin(BOOL isAdmin);

// ---- forms ------------------------------------------------------------------------
// The spooler's form list: the built-in forms (in the order of the paper ids
// they stand for) followed by the forms added on this machine. Sizes are in
// thousandths of a millimetre.
#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002
struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;
  RECTL ImageableArea;
};
VLMPLAT_API BOOL EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                            LPDWORD returned);
VLMPLAT_API BOOL GetFormW(HANDLE printer, LPWSTR name, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Adding needs administer access to the printer (ERROR_ACCESS_DENIED); a name
// in use gives ERROR_FILE_EXISTS; built-in forms cannot be deleted or changed.
VLMPLAT_API BOOL AddFormW(HANDLE printer, DWORD level, LPBYTE form);
VLMPLAT_API BOOL DeleteFormW(HANDLE printer, LPWSTR name);
VLMPLAT_API BOOL SetFormW(HANDLE printer, LPWSTR name, DWORD level, LPBYTE form);

// ---- print jobs -----------------------------------------------------------------------
// A job is started on an open printer handle, takes the bytes the driver writes
// and ends with EndDocPrinter (kept) or AbortPrinter (discarded). Its bytes are
// kept in a spool file under the system root that a host program copies out.
#define ERROR_SPL_NO_STARTDOC 3004L
#define ERROR_PRINT_CANCELLED 63L
struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};
// Level 1 only. Returns the job id, or 0 (ERROR_INVALID_HANDLE, ERROR_INVALID_LEVEL,
// ERROR_INVALID_PRINTER_STATE when the handle already has a job).
VLMPLAT_API DWORD StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
VLMPLAT_API BOOL StartPagePrinter(HANDLE printer);
VLMPLAT_API BOOL EndPagePrinter(HANDLE printer);
// Appends to the handle's job; *written gets the count taken (ERROR_SPL_NO_STARTDOC
// without a job).
VLMPLAT_API BOOL WritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written);
VLMPLAT_API BOOL EndDocPrinter(HANDLE printer);
// Ends the handle's job and deletes its spooled bytes.
VLMPLAT_API BOOL AbortPrinter(HANDLE printer);

#define VLM_JOB_SPOOLING 1
#define VLM_JOB_COMPLETE 2
#define VLM_JOB_ABORTED 3
#define VLM_JOB_PRINTED 4
struct VlmJobInfo {
  DWORD jobId;
  DWORD state;   // VLM_JOB_*
  DWORD pages;   // StartPagePrinter calls
  DWORD bytes;   // bytes spooled
  DWORD writeError;  // the error of the first WritePrinter call whose bytes did not reach the spool file, or 0
};
// FALSE (ERROR_INVALID_PARAMETER) for a job id this system root never gave out.
// When the job has a write error, its cause is also recorded for the calling
// thread: the next SetLastError(writeError) makes it VlmGetLastErrorDetail's.
VLMPLAT_API BOOL VlmGetJobInfo(DWORD jobId, VlmJobInfo* info);
// The host path (UTF-8) of the job's spool file; FALSE for an unknown, aborted or
// printed job or a buffer that is too small.
VLMPLAT_API BOOL VlmGetJobSpoolFile(DWORD jobId, char* hostPath, DWORD size);
// Prints a completed job on the port a host stands in for: hands its spooled
// bytes to `port` in order, a piece at a time, then deletes the spool file and
// the job leaves the queue (state VLM_JOB_PRINTED; GetJobW no longer finds it).
// FALSE with ERROR_INVALID_PARAMETER for a job that is unknown or not complete,
// ERROR_PRINT_CANCELLED when `port` refuses a piece (the job and its spool file
// stay, as a job does whose port failed), or the error of reading the spool file.
typedef BOOL (*VlmPortWrite)(void* context, const BYTE* bytes, DWORD count);
VLMPLAT_API BOOL VlmPrintJob(DWORD jobId, VlmPortWrite port, void* context);

// Test hook: makes WritePrinter misbehave as a failing port or a cancelled job
// does. Each call takes at most maxPerCall bytes (0 = all); after goodCalls
// successful calls every further call applies `fault`: VLM_WP_FAIL returns FALSE
// with `error`, VLM_WP_ZERO returns TRUE with 0 bytes written. NULL clears it.
#define VLM_WP_NONE 0
#define VLM_WP_FAIL 1
#define VLM_WP_ZERO 2
struct VlmWritePrinterFault {
  DWORD maxPerCall;
  DWORD goodCalls;
  DWORD fault;
  DWORD error;
};
VLMPLAT_API void VlmSetWritePrinterFault(const VlmWritePrinterFault* fault);

// ---- default DEVMODE, information levels 4, 5 and 8, driver directory ----------------
#define ERROR_INVALID_ENVIRONMENT 1805L
struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;  // null for a printer of this machine
  DWORD Attributes;
};
struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};
// Level 8: the printer's global default DEVMODE (null when it has none), the
// one level 2 hands out as pDevMode.
struct PRINTER_INFO_8W {
  DEVMODEW* pDevMode;
};
// Level 9: the calling user's own default DEVMODE of the printer (null when
// the user has none); storing it needs no administer access.
struct PRINTER_INFO_9W {
  DEVMODEW* pDevMode;
};
// Level 7: the printer in the directory. pszObjectGUID is ignored (null is
// passed); dwAction is one action.
#define DSPRINT_PUBLISH 0x00000001
#define DSPRINT_UPDATE 0x00000002
#define DSPRINT_UNPUBLISH 0x00000004
#define DSPRINT_REPUBLISH 0x00000008
#define DSPRINT_PENDING 0x80000000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000
struct PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;
  DWORD dwAction;
};
// Level 2 stores pDevMode (when not null; dmSize + dmDriverExtra bytes) and
// Attributes; level 8 stores or clears the printer's default DEVMODE, which
// GetPrinterW level 2 then hands out as pDevMode. Both need administer
// access. Level 9 stores or clears the calling user's own default DEVMODE.
// Level 7 (administer access; another action or DSPRINT_PENDING is
// ERROR_INVALID_PARAMETER): DSPRINT_PUBLISH and DSPRINT_REPUBLISH publish
// the printer (the attribute PRINTER_ATTRIBUTE_PUBLISHED), DSPRINT_UNPUBLISH
// withdraws it. PUBLISH, REPUBLISH and DSPRINT_UPDATE first refresh what
// the spooler publishes of the driver, the values of the printer's key
// "DsDriver" (below HKLM "System\CurrentControlSet\Control\Print\Printers\<name>")
// from the DrvDeviceCapabilities of its configuration library (no DEVMODE:
// the printer's own settings): printCollate, printColor,
// printDuplexSupported, printStaplingSupported (REG_BINARY, one byte 0 or
// 1), printMaxCopies, printPagesPerMinute, printRate,
// printMaxResolutionSupported (REG_DWORD), printRateUnit (REG_SZ,
// "PagesPerMinute", "CharactersPerSecond", "LinesPerMinute" or
// "InchesPerMinute"), printMediaSupported (REG_MULTI_SZ, the paper names),
// printOrientationsSupported (REG_MULTI_SZ, "PORTRAIT" and, when the driver
// turns pages, "LANDSCAPE"). A value the driver does not answer (-1) is
// removed; without a configuration library nothing is refreshed.
VLMPLAT_API BOOL SetPrinterW(HANDLE printer, DWORD level, LPBYTE info, DWORD command);

// ---- document properties ---------------------------------------------------------------
#define DM_UPDATE 0x0001
#define DM_COPY 0x0002
#define DM_OUT_BUFFER 0x0002
#define DM_PROMPT 0x0004
#define DM_IN_PROMPT 0x0004
#define DM_IN_BUFFER 0x0008
// The printer driver's document settings: loads the configuration library of
// the printer's driver and calls its DrvDocumentProperties. Mode 0 answers the
// size of the driver's DEVMODE. Without an input (no DM_IN_BUFFER, or a null
// input) the user's own default DEVMODE (level 9), else the printer's global
// default (level 8), is handed to the driver as the input, so DM_OUT_BUFFER
// gives the user's current settings; a stored record that is not whole (its
// length not what its header announces) is never handed over. The driver's
// answer, or -1.
// With DM_PROMPT the sheet is the spooler's, captioned with the printer's
// name ("NAME Printing Preferences" with DM_USER_DEFAULT, else "NAME Document
// Properties"), the driver's DrvDocumentPropertySheets added inside it; the
// answer is then the result the driver reported (1 OK, 2 Cancel).
VLMPLAT_API LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR deviceName, DEVMODEW* output,
                                     DEVMODEW* input, DWORD mode);
// The printer's property sheet as the printers folder opens it: the
// spooler's sheet ("NAME Properties") holding the driver's
// DrvDevicePropertySheets, told DPS_NOPERMISSION unless the printer opens for
// administration. TRUE when the user pressed OK; FALSE with ERROR_CANCELLED
// when the user closed it otherwise, with the cause when it could not be shown.
VLMPLAT_API BOOL PrinterPropertiesW(HWND window, HANDLE printer);
// Level 1: the folder of this machine's printer drivers for the environment
// u"Windows x64" (or null); *needed in bytes.
VLMPLAT_API BOOL GetPrinterDriverDirectoryW(LPWSTR server, LPWSTR environment, DWORD level, LPBYTE buffer,
                                            DWORD size, LPDWORD needed);

// ---- job information (GetJobW) -------------------------------------------------------
// A job keeps the user who started it (the user the starting thread acted
// for, GetUserNameW), the machine it came from ("\\" and the computer name
// of this machine, GetComputerNameW, unless the starting thread acts for a
// client on another machine) and its document name (DOC_INFO_1W pDocName).
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTED 0x00000080
#define JOB_STATUS_COMPLETE 0x00001000
struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  DEVMODEW* pDevMode;
  LPWSTR pStatus;
  LPVOID pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
};
// Levels 1 and 2 of a job of the handle's printer: the record, its texts
// behind it; *needed in bytes. ERROR_INVALID_HANDLE, ERROR_INVALID_LEVEL,
// ERROR_INVALID_PARAMETER for a job the printer does not have (or an aborted
// one), ERROR_INSUFFICIENT_BUFFER when `size` is below *needed.
VLMPLAT_API BOOL GetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
// Set-up of the simulated machine: for the calling thread only, the machine
// of the client it serves, as a spooler thread serves a job sent from
// another computer ("\\NAME"; null: this machine).
VLMPLAT_API void VlmSetThreadClientMachine(LPCWSTR machine);

// SetJobW with JOB_CONTROL_CANCEL (level 0, no record) cancels a job of the
// handle's printer, as a user deleting it from the queue: its spool file is
// discarded, later WritePrinter calls of the handle that started it fail with
// ERROR_PRINT_CANCELLED, and its EndDocPrinter fails the same way.
#define JOB_CONTROL_PAUSE 1
#define JOB_CONTROL_RESUME 2
#define JOB_CONTROL_CANCEL 3
VLMPLAT_API BOOL SetJobW(HANDLE printer, DWORD jobId, DWORD level, LPBYTE job, DWORD command);

// The events the client side of the spooler sends to the configuration
// library's DrvDocumentEvent on a printer DC (see CreateDCW).
#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13
#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)
struct DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  DEVMODEW* pdm;
  BOOL bIC;
};
struct DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  const void* pvInData;
};
typedef int (*PFN_DrvDocumentEventFn)(HANDLE printer, HDC dc, int event, ULONG inSize, PVOID in, ULONG outSize,
                                      PVOID out);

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
// Levels 1, 2 and 3 for the environment u"Windows x64" (or null). The paths
// are the printer's driver folder with the driver's fixed file names.
VLMPLAT_API BOOL GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                   LPDWORD needed);
// Printer data: results are Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA with *needed set, ERROR_ACCESS_DENIED for a write without
// administer access, ERROR_INVALID_HANDLE).
VLMPLAT_API DWORD GetPrinterDataW(HANDLE printer, LPWSTR name, LPDWORD type, LPBYTE data, DWORD size,
                                  LPDWORD needed);
VLMPLAT_API DWORD SetPrinterDataW(HANDLE printer, LPWSTR name, DWORD type, LPBYTE data, DWORD size);
VLMPLAT_API DWORD DeletePrinterDataW(HANDLE printer, LPWSTR name);

// Administration of the simulated machine (what an installer or the control
// panel does on Windows): adds a printer with its driver folder; fails with
// ERROR_PRINTER_ALREADY_EXISTS when the name is taken.
struct VlmPrinterSetup {
  LPCWSTR printerName;
  LPCWSTR driverName;     // e.g. u"QX380-2 Series"
  LPCWSTR driverFolder;   // folder of the driver files
  LPCWSTR portName;       // e.g. u"IP_192.0.2.10"
  DWORD attributes;
};
VLMPLAT_API BOOL VlmAddPrinter(const VlmPrinterSetup* setup);
VLMPLAT_API BOOL VlmDeletePrinter(LPCWSTR printerName);
// Whether the current user may administer printers (OpenPrinterW with
// PRINTER_ACCESS_ADMINISTER fails with ERROR_ACCESS_DENIED when not); TRUE
// until set otherwise.
VLMPLAT_API void VlmSetUserIsAdmin(BOOL isAdmin);

// The installer interface: the result codes of the SPRINST_ exports, the
// private block inside a printer's DEVMODE, and the printer-wide settings
// block that the installer reads and writes.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"

struct DevOption;
struct EasySetParts;
struct OEMDEV;

enum InstallerResult : LONG {
  kInstallOk = 0,
  kInstallCannotOpenPrinter = 1,
  kInstallNoDevMode = 2,
  kInstallCannotWriteDevMode = 3,
  kInstallCannotReadPrinterSettings = 4,
  kInstallCannotWritePrinterSettings = 5,
  kInstallOutOfMemory = 6,
  kInstallCannotReadFile = 7,
  kInstallCannotWriteFile = 8,
  kInstallCannotStoreDefault = 9,
  kInstallOtherModel = 10,
  kInstallOtherLanguage = 11,
  kInstallBadVersion = 13,
  kInstallBadPersonalValue = 14,
  kInstallCannotStoreFixed = 15,
};

// The byte sum of the block's first 1,915 words (0 for none), and storing it
// in the block's last four bytes.
DWORD CalcOEMDevChecksum(const OEMDEV* block);
void UpdateOEMDevChecksum(OEMDEV* block);

// The printer-wide block (1,780 bytes) from the printer's "Private DevMode"
// values into the zeroed `buffer`: 0, or 4 with the spooler's error code in
// *error (ERROR_FILE_NOT_FOUND when the printer holds none, ERROR_INVALID_DATA
// when the values are not one whole committed record). Writing: 0 or 5.
LONG ReadPrivateDevModeData(void* buffer, HANDLE printer, DWORD* error);
LONG WritePrivateDevModeData(const void* buffer, HANDLE printer);
// The printer's DevOption (1,504 bytes), the built-in default when the
// printer holds no printer-wide block: 0 or 4. Replacing it: 0 or 5.
LONG ReadPrinterDevOption(HANDLE printer, DevOption* out);
LONG WritePrinterDevOption(const DevOption* devOption, HANDLE printer);

// Updates the checksum of the DEVMODE's private block, sets the DEVMODE as
// the user's own default of the printer and, with `alsoGlobal`, as the
// printer's default: 0 or 3.
LONG CommitPrinterDevMode(DEVMODEW* devmode, HANDLE printer, BOOL alsoGlobal);
// 13 when the file's versionnum is not 1, else 10 when its model is not the
// printer's driver name, else 11 when its language is not the model's
// (ignoring case), else 0.
LONG CheckSettingFileMatch(const EasySetParts* parts, HANDLE printer);
// 7 when the settings `read` from a file choose, in a field where they
// differ from the `stored` ones, a value the model does not offer there (a
// paper or output paper outside the printer's paper list, or any value
// OemDev_ValueOffered refuses), with a note naming the key, the value and
// what the field may hold; else 0. `parts` gives the printer-wide options and, for an administrator,
// the custom papers the file brings.
LONG CheckImportedChoices(HANDLE printer, BOOL admin, const OEMDEV& stored, const OEMDEV& read,
                          const EasySetParts& parts);

VLM_EXPORT LPCSTR SPRINST_GetErrorMsg(LONG code);
VLM_EXPORT LONG SPRINST_SettingExport(LPCSTR printerName, LPCSTR filePath);
VLM_EXPORT LONG SPRINST_SettingExportEx(LPCSTR printerName, LPCSTR filePath, DWORD options);
VLM_EXPORT LONG SPRINST_SettingImport(LPCSTR printerName, LPCSTR filePath);
VLM_EXPORT LONG SPRINST_DefaultSetting(LPCSTR printerName, LPCSTR filePath);
VLM_EXPORT LONG SPRINST_FixSetting(LPCSTR printerName, LPCSTR iniPath);
VLM_EXPORT LONG SPRINST_PersonalInfoImport(LPCSTR printerName, LPCSTR iniPath);

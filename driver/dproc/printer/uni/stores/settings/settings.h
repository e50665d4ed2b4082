// The reset operations of the settings records that the UI procedure library
// exports, the language code table, and the readers of the stored defaults of
// a printer.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"

struct DataFile;
struct DevDMode;
struct DevOption;
struct OEMDEV;

// The version every DEVMODE of the driver carries (dmDriverVersion).
#define VLM_DRIVER_VERSION 0x0100

VLM_EXPORT DWORD Prc_GetDriverVersion();
// Fills a fresh printer-wide block; the two further arguments are not used. 1.
VLM_EXPORT LONG Prc_ResetDevDMode(DevDMode* block, LPVOID unused1, LPVOID unused2);
// Copies the printer-wide template (does nothing for none).
VLM_EXPORT void Prc_ResetDevOption(DevOption* block);

// The default input paper keyword for the user's country
// (GetCountryDefaultPaperKey over the library's model record and `file`, an
// open VLMDRVXD.VPD; either may be none). Returns its length + 1; when
// `buffer` is given and `size` is not 0, copies at most size - 1 characters
// and terminates the buffer's last byte. The rendering core asks it with the
// description file it opened.
VLM_EXPORT DWORD Prc_GetDefaultInPaperKey(LPSTR buffer, DWORD size, DataFile* file);

// The reset of a document block with the description file given (the
// exports take it from the UI library's folder); `descriptionPath` may be none.
void ResetDocumentBlock(OEMDEV* block, LPCWSTR descriptionPath, LPCWSTR printerName);
// Builds a fresh document block for the printer `printerName` (may be none)
// from the description file beside the UI library: the document template with
// the user's locale applied, the monochrome values for a "...Mono" driver, or
// the printer's stored start preset "EasySetFirstOEMDev".
void ResetDocumentBlockOfLibrary(OEMDEV* block, LPCWSTR printerName);

// True when the driver name ends with "Mono" (exact case).
bool IsMonoDriverName(LPCWSTR driverName);
// The colour fields of a monochrome driver.
void ApplyMonoDefaults(OEMDEV* block);
// The same when `printer`'s driver is the monochrome variant; nothing otherwise.
void ApplyMonoDefaultsForPrinter(OEMDEV* block, HANDLE printer);

// The code of the language `langId` in settings files and towards the device
// ("EN-US", "JA", ...): the first row with exactly that LANGID, or none.
LPCSTR GetLanguageCode(LANGID langId);

// Printer data of the printer-wide and document defaults that an
// administrator stored: each is taken only when its value has exactly the
// record's size (and, for a document block, the head, fixed roles and
// checksum of this model); else the output holds the template's copy and the
// result is false. `printer` may be none.
bool ReadStoredDefaultDevOption(HANDLE printer, DevOption* out);
bool ReadStoredDefaultOEMDEV(HANDLE printer, OEMDEV* out);
// The stored start preset "EasySetFirstOEMDev" when it passes the same test.
bool ReadStoredStartPreset(HANDLE printer, OEMDEV* out);

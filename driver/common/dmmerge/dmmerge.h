// The rules of the DEVMODE merge that the UI procedure library and the
// rendering core share: what an application's record really announces, the
// values the model accepts for its orientation, tray, media, copies and
// resolution, the spreadsheet job control and the public fields that mirror
// the job settings. Each library keeps the steps where its own rule differs
// (paper, collation, the resolution bookkeeping, the rest of the public
// fields) and calls these for the rest.
#pragma once

#include <vlmplat/windows.h>

struct DeviceDescription;
struct OEMDEV;
struct ResolutionRow;

// The public DEVMODEW fields that the driver keeps in step with the OEMDEV
// (device name, paper, copies, tray, resolutions, colour, duplex, TrueType
// option, media type, colour matching, form name, and the DM_COLLATE and
// DM_FORMNAME bits of dmFields). The area is the public record itself; the
// fields outside it are the application's.
using CmnDModeArea = DEVMODEW;

namespace dmmerge {

// The dmFields bits of an incoming DEVMODE whose fields lie inside its
// dmSize; 0 for none or a record too short to hold dmFields. dmPrintQuality
// and dmYResolution are read as a pair, so each bit needs both.
DWORD AnnouncedFields(const DEVMODEW* in);

// The incoming orientation, tray and media type when the model offers them;
// anything else leaves the job as it is.
void MergeOrientation(OEMDEV& d, SHORT dmOrientation);
void MergeDefaultSource(const DeviceDescription* desc, OEMDEV& d, SHORT dmDefaultSource);
void MergeMediaType(const DeviceDescription* desc, OEMDEV& d, DWORD dmMediaType);

// The model's copy limit (CopiesMax, at least 1; 1 without a model).
LONG CopiesMax(const DeviceDescription* desc);
// dmCopies limited to 1 .. CopiesMax.
WORD ClampCopies(const DeviceDescription* desc, LONG dmCopies);

// The application's dmCollate decides the job's collation, off as well as on
// (the public field wins over the private bCollate it mirrors); any other
// value leaves the job as it is.
void MergeCollate(OEMDEV& d, SHORT dmCollate);

// The first (or with `last`, the last) row of the model's resolution list
// whose two values equal (h, v); none when no row does.
const ResolutionRow* FindResolutionRow(const DeviceDescription* desc, LONG h, LONG v, bool last = false);

// ---- the spreadsheet's job control ------------------------------------------------------------
// True for "EXCEL.EXE", any letter case, terminated within `maxUnits` units.
bool IsExcelName(const WCHAR* name, int maxUnits);
// The job was made by the spreadsheet (the block's application file name).
bool IsExcelJob(const OEMDEV& d);
// The executable of this process is the spreadsheet.
bool IsHostExcel();
// The per-user "ExcelJobCtrl" of the printer, under HKEY_CURRENT_USER
// "Software\<maker>\<driver>\<printer without leading backslashes>";
// `fallback` when the printer, its driver name, the key or the value is missing.
DWORD ReadExcelJobCtrl(HANDLE printer, LPCWSTR printerName, DWORD fallback);
// The merge ignores the application's dmDuplex: the job control is on (the
// model's ExcelJobCtrlDefault standing in) and the job was made by the
// spreadsheet. A printer that is not open leaves the rule off.
bool ExcelMergeRule(const DeviceDescription* desc, const OEMDEV& d, HANDLE printer, LPCWSTR printerName);
// The public dmDuplex for the job: in the spreadsheet itself with its job
// control on, only a recent version's job is made one-sided; otherwise the
// duplex rule of the layout library. `current` when the rule leaves it.
SHORT PublicDuplex(const DeviceDescription* desc, const OEMDEV& d, HANDLE printer, LPCWSTR printerName,
                   SHORT current);

// Writes the public fields that mirror the block one to one: orientation,
// paper number, length and width, copies, tray, both resolutions, colour (by
// the model's colour class; left without a model) and media type.
void MirrorJobFields(const DeviceDescription* desc, const OEMDEV& d, CmnDModeArea& target);

}  // namespace dmmerge

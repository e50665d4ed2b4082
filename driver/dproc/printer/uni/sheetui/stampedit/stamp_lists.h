// What the Stamp page and its editors share of the device's own lists and of
// the date/time texts: the header/footer settings stored on the device, the
// copy-protect strings registered on it, and the format texts built from the
// date and time rows. The device lists are kept per sheet (a second printer's
// sheet in the same process never sees them) and every device text is read
// within its field and the entry count within the list.
#pragma once

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "model/option_lists.h"
#include "records/dev_header_footer.h"
#include "sheetui/copyprotect/copy_protect.h"

struct CopyProtectList;

// One device header/footer setting as the editors show it.
#pragma pack(push, 1)
struct DeviceHeaderFooter {
  BYTE inUse;
  BYTE reserved;
  WCHAR name[32];           // at most 31 characters
  SHORT dateFormat;         // "Date1" 0 ... "Date5" 4 (the date-format rows' ids)
  SHORT timeFormat;         // "Time1" 1, "Time2" 2, else 0 (no time)
  WCHAR header[128];        // at most 127 characters
  BYTE headerSwitches[4];   // user name, date and time, serial number, job number
  WCHAR footer[128];
  BYTE footerSwitches[4];
};
// A device-setting row: the option row, its name, and whether the device's
// list renamed it.
struct HFDeviceRow {
  OptionRecord head;
  WCHAR displayName[48];
  BYTE fromDevice;
};
#pragma pack(pop)
static_assert(sizeof(DeviceHeaderFooter) == 590);
static_assert(sizeof(HFDeviceRow) == 145);

inline constexpr int kHFDeviceRows = 20;
inline constexpr int kCopyProtectStringRows = 17;  // 16 rows and the closing row
inline constexpr int kDateTimeTextUnits = 32;      // at most 31 characters of a format text

// ---- date and time texts --------------------------------------------------------------------
// `name` without its first and last character; empty for a name shorter
// than two characters.
void TrimOuterChars(LPCWSTR name, LPWSTR out, int capacity);
// The date row's trimmed name, and with `timeOn` a blank and the time row's
// trimmed name, cut to 31 characters. FALSE (and `out` untouched) when either
// id has no row.
BOOL StampDateTimeText(LONG dateId, BOOL timeOn, LONG timeId, LPWSTR out, int capacity);
// The same for a device entry: the time is on when its id is not 0; an id
// without a row leaves `out` empty. `out` holds 32 units.
void HF_FormatDateTime(LONG dateId, LPWSTR out, LONG timeId);

// ---- the device header/footer list ----------------------------------------------------------
// One entry of the device's list, every text read within its field.
void HF_ParseDeviceEntry(const DevHeaderFooterEntry& entry, DeviceHeaderFooter* out);
// Parses the list in `buffer` (`size` bytes) into `table` (20 settings) and
// renames the rows (`rows`, `rowCount` of them, put back from `startRows`
// first) of the settings that are on. The count is taken within 0..20 and
// within the buffer. Returns the entries read; `empty` is set when the device
// reported none.
int HF_ParseDeviceList(const BYTE* buffer, DWORD size, DeviceHeaderFooter* table, const HFDeviceRow* startRows,
                       HFDeviceRow* rows, int rowCount, BOOL* empty);
// Parses the sheet's fetched list into the sheet's table and rows; nothing
// until the list was fetched.
void HF_LoadDeviceSettings(LPVOID unused, const PROPSHEETPAGEW* page);
// Fetches the device's list into the sheet (telling the user of every
// failure when `report` is set) and loads it; TRUE when fetched.
BOOL HFList_Fetch(HWND owner, const PROPSHEETPAGEW* page, BOOL report);
// The sheet's device-setting rows (ended by an empty keyword) and settings;
// null without a sheet.
const HFDeviceRow* HF_DeviceRows(const PROPSHEETPAGEW* page);
const DeviceHeaderFooter* HF_DeviceSettings(const PROPSHEETPAGEW* page);
// Fills `combo` with the sheet's device-setting rows (each item's data is its
// row, drawn by DrawMarkedIconComboItem) and selects the row whose id is `chosen`.
void HF_FillDeviceSettingCombo(HWND dialog, int combo, const PROPSHEETPAGEW* page, LONG chosen);

// ---- registered copy-protect strings --------------------------------------------------------
// Puts the first `rowCount` rows' names and present bytes back from
// `startRows`, then gives the slot row of each registered entry of `record`
// the entry's name (at most 31 characters) and marks it present. The entry
// count is taken within 0..8 and slot numbers outside 1..8 are skipped.
void CopyProtect_MergeDeviceStrings(const CopyProtectRow* startRows, const CopyProtectList* record,
                                    CopyProtectRow* table, int rowCount);
// The sheet's copy-protect and copy-security string rows (ended by an empty
// keyword), start-up names until a fetch merged the device's; null without a sheet.
const CopyProtectRow* CopyProtect_SheetStrings(const PROPSHEETPAGEW* page, BOOL copySecurity);
// Fetches the registered strings (every failure told with `report`) and
// merges them into both of the sheet's string tables; TRUE when fetched.
BOOL CopyProtect_FetchDeviceStrings(HWND owner, const PROPSHEETPAGEW* page, BOOL report);
// An editor of the registered strings opening on a sheet whose printer
// acquires from the device automatically: the strings fetched under a wait
// cursor without a word to the user (a device that does not answer leaves
// the rows as they were).
void CopyProtect_FetchWhenAutomatic(HWND owner, const PROPSHEETPAGEW* page);

// ---- the copy-security password ---------------------------------------------------------------
// Whether the stored copy-security password is shorter than the model's
// input rule of the password box asks (false on a model without that rule).
// The clear text lives only inside the call.
BOOL CopySecurity_PasswordTooShort(const PROPSHEETPAGEW* page);

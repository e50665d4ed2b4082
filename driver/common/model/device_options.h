// The installed-option table (one row per installable option of the model,
// each with its list of values), the model's defaults of the DevOption
// template, the media switches that depend on the media dialog type, the
// printer's fixed settings ("DD-FixSetting") and the forced secure printing.
//
// Not a step of CreateDeviceDescription: the UI library builds the table and
// the template defaults once at start-up, after the model record.
#pragma once

#include <vlmplat/wintypes.h>

#include <string>

#include "model/device_description.h"
#include "records/devoption.h"
#include "model/option_lists.h"

struct OEMDEV;

struct DataFile;

// One installable option. In-memory only (it holds a pointer); rowSize stays
// 148, the size the row had in its 32-bit form, and readers step by index.
struct DeviceOptionRow {
  DWORD rowSize;                      // 148
  char keyword[OPTION_KEYWORD_SIZE];  // also the name of the entry listing its values
  LONG index;                         // position of the row
  DWORD iconShown;
  WORD iconId;
  WCHAR displayName[48];
  OptionRecord* values;  // OptionRow144 rows; id = position among the values kept
};
#define DEVICE_OPTION_ROW_SIZE 148

// The whole table: rows[0..count) and a closing row with an empty keyword.
typedef DeviceOptionRow DeviceOptionTable;

// Builds the table from "DeviceOption" (every option, however many) and
// writes the option count, at most 64, and the default value indexes of the
// first 64 options into `tmpl`. None when the entry is missing, memory runs
// out (ERROR_NOT_ENOUGH_MEMORY) or an option's value entry is missing. Rows
// from index 64 on have no value in a DevOption: every reader of
// OptionIndex[row->index] checks it.
DeviceOptionTable* LoadDeviceOptionTable(DataFile* file, const DeviceDescription* desc, DevOption* tmpl);
// The value list of installable option `keyword`; *outDefault (when given)
// receives the position of the entry's default value. None when the entry is
// missing or memory runs out.
OptionRecord* LoadDeviceOptionLists(LPCSTR keyword, DataFile* file, const DeviceDescription* desc,
                                    DWORD* outDefault);
void FreeDeviceOptionTable(DeviceOptionTable* table);

// Rows before the closing row.
int CountDeviceOptions(const DeviceOptionTable* table);
// The first row whose keyword equals `keyword` ignoring case, or none.
const DeviceOptionRow* FindDeviceOption(const DeviceOptionTable* table, LPCSTR keyword);

// Writes the model's paper and media defaults into the ten trays of `tmpl`
// and the "AutoAcquisition", "EMFSpool", "EncryptionKey", "ConfirmFaxNumber"
// and "Overlay_Shared" defaults. `paperKey` may be none.
void LoadDevOptionDefaults(DataFile* file, const DeviceDescription* desc, LPCSTR paperKey, DevOption* tmpl);

// 1 when installable option `option` currently holds value `value` (both
// compared case-sensitively).
BOOL IsDevOptionSet(const DevOption* devOption, const DeviceOptionTable* table, LPCSTR option, LPCSTR value);
// The value keyword that `row` currently holds in the DevOption, or none.
LPCSTR SelectedDeviceOption(const DeviceOptionRow* row, const DevOption* devOption);

BOOL IsMediaWeightEnabled(const DeviceDescription* desc);
BOOL IsMediaColorEnabled(const DeviceDescription* desc);
BOOL IsMediaPrePunchedEnabled(const DeviceDescription* desc);

// 1 when the printer data "DD-FixSetting" holds exactly 452 bytes; else 0
// with count 0.
BOOL GetFixSetting(HANDLE printer, FixSettingRecord* out);
// 1 when one of the first count rows (at most 7) has the key, ignoring case.
BOOL IsFixSettingKey(const FixSettingRecord* record, LPCSTR key);

// The settings record's `nOutputMethod` for the option of the model's
// "OutputMethod" list named `keyword` (ignoring case), or -1 when the list
// lacks it. The list counts its own way (Print 1, Secure 2, Proof 3, Hold 4,
// Box 5): its ids are not the record's values.
LONG FixedOutputMethodValue(const DeviceDescription* desc, LPCSTR keyword);
// Puts into a job's settings block what the record fixes in it, as the
// installer fixed it: the output method and the grey colour mode. TRUE when
// the block changed.
BOOL ApplyFixSettingRecord(const DeviceDescription* desc, const FixSettingRecord* record, OEMDEV* block);

BOOL IsFixSecurePrint(const DeviceDescription* desc, const DevOption* devOption, const DeviceOptionTable* table);
BOOL IsFixSecurePrintForRecord(const DeviceDescription* desc, const DevOption* devOption,
                               const DeviceOptionTable* table, const FixSettingRecord* record);
BOOL IsFixSecurePrintForPrinter(const DeviceDescription* desc, const DevOption* devOption,
                                const DeviceOptionTable* table, HANDLE printer);

// Text dump of the table with each option's value list.
void DumpDeviceOptionTable(std::string& out, const DeviceOptionTable* table);

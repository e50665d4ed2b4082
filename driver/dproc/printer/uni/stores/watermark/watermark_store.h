// The stored watermark lists: shared ones in the printer's data, personal
// ones and the display order under the per-user key of the printer
// ("Software\<maker>\<driver>\<printer>", the order in its "WMOrder" subkey).
// Counts are "WMInfoCnt" (REG_DWORD); records "WaterMark%d" from 1 (449-byte
// REG_BINARY); order rows "WMOrder%02d" from 0 (100 bytes, no count: the list
// ends at the first missing number). Record arrays are zeroed local-heap
// blocks of count + 1 rows that the caller frees with LocalFree.
//
// Every operation fails soft (0 and no array; a writer's failure leaves its
// cause as the last error). The lists are read by the one reader every
// library shares (watermark/watermark_lists.h); a record that
// CheckWatermarkRecord refuses is left out of the list read, with a note to
// the debugger output.
//
// Each writer's values (the records, the count, the removal of the values
// past it) are one store transaction: a write that stops midway, or a
// failed one, leaves the old list whole; inside a caller's transaction they
// are part of it. A list longer than the sheet's limit is refused whole.
#pragma once

#include <vlmplat/windows.h>

#include "exports/vlmdrvxu.h"
#include "records/watermark.h"
#include "stores/localize/builders.h"
#include "watermark/watermark_check.h"
#include "watermark/watermark_lists.h"

// The built-in watermarks a printer starts with (room for
// BUILTIN_WATERMARK_COUNT records, ending at the first without a title) and
// the record a new watermark starts from; start-up fills both from the model.
inline const WatermarkRecord* BuiltinWatermarkTable() { return GetWatermarkTables().builtIn; }
inline const WatermarkRecord& NewWatermarkTemplate() { return GetWatermarkTables().newTemplate; }

// The built-in records in the table (up to the first one without a title).
DWORD CountBuiltinWatermarks(const WatermarkRecord* table, DWORD capacity);
// Gives the printer's shared list the built-in watermarks: a printer without
// a stored list gets the whole table; a list shorter than the table keeps its
// records and gains the built-ins whose key it lacks, up to the sheet's limit.
// A list as long as the table, or one that cannot be read whole, is left as
// it is. Returns the count of the list afterwards (0 when nothing could be
// read or written).
DWORD WriteDefaultWatermarks(HANDLE printer, const WatermarkRecord* table, DWORD tableCount);
VLM_EXPORT BOOL Prc_RegDefWMarkW(LPCWSTR printerName);
VLM_EXPORT BOOL Prc_RegDefWMarkA(LPCSTR printerName);

DWORD ReadSharedWatermarks(HANDLE printer, WatermarkRecord** out);
BOOL WriteSharedWatermarks(LPCWSTR printerName, const WatermarkRecord* records, DWORD count);
DWORD ReadUserWatermarks(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, WatermarkRecord** out);
BOOL WriteUserWatermarks(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, const WatermarkRecord* records,
                         DWORD count);
// The display order over the two lists: stored entries whose watermark still
// exists, each record placed once, then the shared and the personal records
// the order misses.
DWORD ReadWatermarkOrder(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, DWORD sharedCount,
                         const WatermarkRecord* shared, DWORD userCount, const WatermarkRecord* user,
                         WatermarkOrderEntry** out);
BOOL WriteWatermarkOrder(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, const WatermarkOrderEntry* entries,
                         DWORD count);

// The stored watermark lists, read one way by every library that reads them
// (the UI library for a sheet and the installer, the rendering core for a
// job): the shared list in the printer's data, the user's own list under the
// per-user key of the printer ("Software\<maker>\<driver>\<printer>") and the
// user's display order in its "WMOrder" subkey. Counts are "WMInfoCnt"
// (REG_DWORD); records "WaterMark%d" from 1 (449-byte REG_BINARY); order rows
// "WMOrder%02d" from 0 (100 bytes, no count: the order ends at the first
// missing number).
//
// A list is read whole or not at all: a stored count is read up to the
// list's limit (30 shared, 20 personal records), so a damaged count never
// sizes anything, and a record value that is missing or not exactly 449
// bytes makes the list empty. The display order is built over the records
// read, and the settings' wWmkListPos is a row of it.
//
// A record that CheckWatermarkRecord refuses keeps its row in the order, so
// that the rows after it name the same watermarks in every library whatever
// the check says; the row names a watermark that cannot print.
#pragma once

#include <vlmplat/windows.h>

#include "records/watermark.h"
#include "watermark/watermark_check.h"

// The per-user key of the printer's watermarks, or with `order` its "WMOrder"
// subkey; opened, or with `create` made when missing. Null when it cannot be.
HKEY OpenWatermarkUserKey(LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName, bool order, bool create);

// The shared (printer data) or personal (the per-user key) records into
// `out`, room for `capacity`: false when the list cannot be read whole (no
// count, a value missing or of another size), else *count records.
bool ReadSharedWatermarkValues(HANDLE printer, WatermarkRecord* out, DWORD capacity, DWORD* count);
bool ReadUserWatermarkValues(HKEY key, WatermarkRecord* out, DWORD capacity, DWORD* count);

// Leaves the records CheckWatermarkRecord refuses out of `records` (the
// others keep their order), each with a note to the debugger output naming
// the list ("shared", "personal"), the value and the field; the count kept.
DWORD DropDamagedWatermarks(WatermarkRecord* records, DWORD count, LPCWSTR listName);

// An order row names a record: by its key when it has one, else by title
// among the records without a key.
BOOL WMOrder_IsSameWatermark(const WatermarkOrderEntry* entry, const WatermarkRecord* record);
void WMOrder_FromWatermark(WatermarkOrderEntry* entry, const WatermarkRecord* record, BOOL isPublic);
// The first record of the list the row's shared flag selects that the row
// names; null when there is none.
const WatermarkRecord* FindOrderedWatermarkIn(const WatermarkOrderEntry& row, const WatermarkRecord* shared,
                                              DWORD sharedCount, const WatermarkRecord* user, DWORD userCount);

// The display order over the two lists into `out` (room for `capacity`
// rows): the rows stored under `orderKey` (null: none) whose watermark still
// exists, each record placed once, in their stored order; then a row for
// each shared record the stored rows miss, then one for each personal one.
// The number of rows.
DWORD BuildWatermarkOrder(HKEY orderKey, const WatermarkRecord* shared, DWORD sharedCount,
                          const WatermarkRecord* user, DWORD userCount, WatermarkOrderEntry* out, DWORD capacity);

// What a printer and its user hold, read whole, refused records included.
struct StoredWatermarks {
  WatermarkRecord shared[kMaxSharedWatermarks];
  DWORD sharedCount;
  WatermarkRecord user[kMaxUserWatermarks];
  DWORD userCount;
  WatermarkOrderEntry order[kMaxWatermarkOrder];
  DWORD orderCount;
  // What the check says of the record each row names.
  WatermarkFault rowFault[kMaxWatermarkOrder];
  // The lists offer watermarks, or one that should could not be read whole
  // (a record cut short or missing): settings then take their watermark
  // from the lists, and one no list holds is gone. Lists stored empty offer
  // nothing, and a job prints the watermark its own settings carry.
  bool listed;
};

// Reads the three lists of the printer (its handle and name) for the
// calling thread's user; a list that cannot be read is empty.
void ReadStoredWatermarks(HANDLE printer, LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName,
                          StoredWatermarks* out);
// The record row `row` names; null beyond the order or for none.
const WatermarkRecord* StoredWatermarkOfRow(const StoredWatermarks& lists, DWORD row);
// The row that `row` becomes once the rows of refused records are left out
// (DropDamagedStoredWatermarks); -1 for such a row, `row` itself beyond the
// order.
LONG SoundWatermarkRow(const StoredWatermarks& lists, DWORD row);
// Leaves out the records the check refuses, with their notes, and their rows.
void DropDamagedStoredWatermarks(StoredWatermarks* lists);

// Whether `record` is the watermark `chosen` (the settings' current
// watermark) names: the same key; without a key in `chosen`, the same name
// among records without a key, or the same name and text (a built-in
// watermark as an older build stored it, before settings kept the key).
bool IsChosenWatermark(const WatermarkRecord& record, const WatermarkRecord& chosen);
// The row of the order holding the watermark `chosen` names: `position`
// when its record is that watermark, else the first row whose record is
// (the watermark moved when another was deleted or the order changed); -1
// when no list holds it any more (deleted, or its list cut short). The
// lists as read, refused records included.
LONG FindChosenWatermarkRow(const StoredWatermarks& lists, const WatermarkRecord& chosen, DWORD position);
// Tells a debugger that the chosen watermark is no longer listed and what
// came of it: "<what> is no longer in the watermark list and <outcome>.".
void NoteWatermarkGone(LPCWSTR what, LPCWSTR outcome);

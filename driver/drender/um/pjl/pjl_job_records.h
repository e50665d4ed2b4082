// The job-time records the PJL writers read: the interim-input record (the
// answers of the intermediate authentication server's screen, declared with
// the other shared records in records/interim_ui.h) and the inter-sheet list.
// Both arrive as bytes through private escapes; the accessors below check
// their size once, the writers then read fields.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#include "pjl.h"
#include "records/interim_ui.h"

#pragma pack(push, 1)

// ---- inter-sheet list ---------------------------------------------------------------------------

struct InterSheetHead {
  WCHAR name[17];
  DWORD entryCount;
  DWORD entriesAddress;  // set by whoever holds the list in memory; never read here
  BYTE reserved42[16];
  DWORD tabCount;
  BYTE reserved62[16];
};
static_assert(sizeof(InterSheetHead) == PJL_INTERSHEET_HEAD_SIZE);
static_assert(offsetof(InterSheetHead, entryCount) == 34);
static_assert(offsetof(InterSheetHead, tabCount) == 58);

struct InterSheetEntry {
  WCHAR pages[33];       // "1,3-5": the pages the sheet goes before
  DWORD kind;
  DWORD tray;            // 0x7FFF: the job's paper source
  WORD staple;
  WORD punch;
  DWORD endMark;         // 1 on the last entry
  DWORD printed;         // not 0 when the inserted sheet is printed
  WCHAR name[243];
  WORD pageCount;
  BYTE reserved[4];
};
static_assert(sizeof(InterSheetEntry) == PJL_INTERSHEET_ENTRY_SIZE);
static_assert(offsetof(InterSheetEntry, kind) == 66);
static_assert(offsetof(InterSheetEntry, tray) == 70);
static_assert(offsetof(InterSheetEntry, staple) == 74);
static_assert(offsetof(InterSheetEntry, punch) == 76);
static_assert(offsetof(InterSheetEntry, endMark) == 78);
static_assert(offsetof(InterSheetEntry, printed) == 82);
static_assert(offsetof(InterSheetEntry, name) == 86);
static_assert(offsetof(InterSheetEntry, pageCount) == 572);

#pragma pack(pop)

// The job's interim-input record, or none when it has none of full size.
inline const InterimUIRecord* PJL_InterimRecord(const PjlJob* job) {
  if (!job || !job->interim || job->interimSize < sizeof(InterimUIRecord)) return nullptr;
  return reinterpret_cast<const InterimUIRecord*>(job->interim);
}

// The job's inter-sheet list: its head (none without one) and, in *count,
// the entries that lie inside the record.
inline const InterSheetHead* PJL_InterSheetList(const PjlJob* job, DWORD* count) {
  *count = 0;
  if (!job || !job->interSheet || job->interSheetSize < sizeof(InterSheetHead)) return nullptr;
  const auto* head = reinterpret_cast<const InterSheetHead*>(job->interSheet);
  DWORD fit = (job->interSheetSize - DWORD(sizeof(InterSheetHead))) / DWORD(sizeof(InterSheetEntry));
  *count = head->entryCount < fit ? head->entryCount : fit;
  return head;
}

// Entry `index` of a list whose count PJL_InterSheetList gave.
inline const InterSheetEntry& PJL_InterSheetEntry(const InterSheetHead* head, DWORD index) {
  return reinterpret_cast<const InterSheetEntry*>(head + 1)[index];
}

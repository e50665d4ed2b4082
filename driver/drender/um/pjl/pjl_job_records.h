// The job-time records the PJL writers read: the interim-input record (the
// answers of the intermediate authentication server's screen) and the
// inter-sheet list. Both arrive as bytes through private escapes; the
// accessors below check their size once, the writers then read fields.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#include "pjl.h"

#pragma pack(push, 1)

// ---- interim input ----------------------------------------------------------------------------

// One date part or one numeric / toggle value: at most 17 bytes of
// enciphered text and the stored length word. The year text starts one byte
// into its slot (the slot's first byte is the control's date format).
struct InterimSlot {
  char text[18];
  SHORT length;
};
static_assert(sizeof(InterimSlot) == 20);
static_assert(offsetof(InterimSlot, length) == 18);

struct InterimSelection {
  char id[33];
  BYTE unused;
  SHORT length;
};
static_assert(sizeof(InterimSelection) == 36);
static_assert(offsetof(InterimSelection, length) == 34);

#define PJL_INTERIM_DATE_PARTS 7
#define PJL_INTERIM_STRING_SIZE 401

// The value area of a control; which member holds depends on the type.
union InterimValue {
  BYTE dateFormat;                             // date controls (type 4)
  InterimSlot slots[PJL_INTERIM_DATE_PARTS];   // date parts; slot 0 also numeric and toggle values
  InterimSelection selection;                  // selections (type 6)
  char string[PJL_INTERIM_STRING_SIZE + 1];    // strings: 401 bytes, length word in the control
};
static_assert(sizeof(InterimValue) == 402);

struct InterimControl {
  char id[32];
  BYTE type;           // 1, 5, 9, 10 string; 2 numeric; 3 toggle; 4 date; 6 selection
  BYTE reserved[3];
  InterimValue value;
  SHORT stringLength;
};
static_assert(sizeof(InterimControl) == 440);
static_assert(offsetof(InterimControl, type) == 32);
static_assert(offsetof(InterimControl, value) == 36);
static_assert(offsetof(InterimControl, stringLength) == 438);

#define PJL_INTERIM_CONTROLS 10

struct InterimInputRecord {
  BYTE reserved[36];
  SHORT controlCount;
  BYTE reserved38[2];
  InterimControl controls[PJL_INTERIM_CONTROLS];
  char screenId[32];
};
static_assert(sizeof(InterimInputRecord) == PJL_INTERIM_RECORD_SIZE);
static_assert(offsetof(InterimInputRecord, controlCount) == 36);
static_assert(offsetof(InterimInputRecord, controls) == 40);
static_assert(offsetof(InterimInputRecord, screenId) == 4440);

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
inline const InterimInputRecord* PJL_InterimRecord(const PjlJob* job) {
  if (!job || !job->interim || job->interimSize < sizeof(InterimInputRecord)) return nullptr;
  return reinterpret_cast<const InterimInputRecord*>(job->interim);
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

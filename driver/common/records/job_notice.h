// The start-of-job notice record: what the printer interface core tells the
// rendering core about the features a job loses (escape 0x3001A), so that
// the core switches them off when the user lets the job go on.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#define JOB_NOTICE_ENTRIES 13
#define JOB_NOTICE_TEXT_UNITS 350  // at most 349 characters and the terminator

#pragma pack(push, 1)
// Entries 0-9 are the items, 10 the caption, 11 and 12 the text before and
// after the items.
struct JobNoticeEntry {
  DWORD number;                       // the "MessageStr" number of the entry's text
  WCHAR text[JOB_NOTICE_TEXT_UNITS];  // the text, empty when not loaded
  DWORD flag;                         // non-zero: the item applies and its feature is switched off
};
struct JobNoticeRecord {
  JobNoticeEntry entries[JOB_NOTICE_ENTRIES];
};
#pragma pack(pop)
static_assert(sizeof(JobNoticeEntry) == 708);
static_assert(offsetof(JobNoticeEntry, text) == 4);
static_assert(offsetof(JobNoticeEntry, flag) == 704);
static_assert(sizeof(JobNoticeRecord) == 9204);

// The records of the PJL template file VLMDRVXM.VPD: little-endian, packed,
// every offset absolute from the start of the file.
//
//   file header      at 0
//   section header   at 8, then chained by `next` up to `sectionsEnd`
//   section index    `count` offsets of group headers at `indexOffset`
//   group header     its templates chained from `firstTemplate`
//   template header  its text (`textLength` bytes with the NUL) at `textOffset`
//
// The "PJL_Encryption" section's index holds one offset, of a key-value
// table: its head below, then rows as those of the description files
// (VpdKeyValueRow64, datafile/datafile.h).
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#pragma pack(push, 1)

struct PjlFileHeader {
  DWORD unused;
  DWORD sectionsEnd;  // a section header at or beyond this offset is not one
};
static_assert(sizeof(PjlFileHeader) == 8);
static_assert(offsetof(PjlFileHeader, sectionsEnd) == 4);

#define PJL_FIRST_SECTION 8

struct PjlSectionHeader {
  char name[32];
  DWORD firstElement;
  DWORD next;
  DWORD count;        // groups in the index
  DWORD indexOffset;
};
static_assert(sizeof(PjlSectionHeader) == 48);
static_assert(offsetof(PjlSectionHeader, next) == 36);
static_assert(offsetof(PjlSectionHeader, count) == 40);
static_assert(offsetof(PjlSectionHeader, indexOffset) == 44);
// A section search reads only the name, the first element and the chain.
#define PJL_SECTION_SEARCH_SIZE offsetof(PjlSectionHeader, count)

struct PjlGroupHeader {
  char name[32];
  DWORD templateCount;
  DWORD firstTemplate;
};
static_assert(sizeof(PjlGroupHeader) == 40);
static_assert(offsetof(PjlGroupHeader, templateCount) == 32);
static_assert(offsetof(PjlGroupHeader, firstTemplate) == 36);

struct PjlTemplateHeader {
  char name[32];
  DWORD textLength;   // with the NUL; 0 is an empty text
  DWORD textOffset;
  DWORD next;
};
static_assert(sizeof(PjlTemplateHeader) == 44);
static_assert(offsetof(PjlTemplateHeader, textLength) == 32);
static_assert(offsetof(PjlTemplateHeader, textOffset) == 36);
static_assert(offsetof(PjlTemplateHeader, next) == 40);

struct PjlKeyValueTable {
  DWORD rowCount;
  DWORD rowsOffset;
};
static_assert(sizeof(PjlKeyValueTable) == 8);
static_assert(offsetof(PjlKeyValueTable, rowsOffset) == 4);

#pragma pack(pop)

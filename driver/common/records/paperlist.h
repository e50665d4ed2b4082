// The printer's stored custom papers (printer data "CustomPaperData") and the
// element of the sheets' paper lists (PaperListEntry). Both are read at fixed
// offsets by several libraries: the UI library builds and reads the lists,
// the rendering core and the printer-interface library read the custom
// papers, so each layout is a byte contract kept here with its checks.
#pragma once

#include <vlmplat/wintypes.h>

#include <cstddef>

#include "model/option_lists.h"

inline constexpr DWORD kCustomPaperDataSize = 1002;
inline constexpr int kCustomPaperMaxEntries = 10;
inline constexpr WORD kCustomPaperFirstId = 512;
inline constexpr WORD kCustomPaperLastId = 522;
inline constexpr DWORD kPaperListEntrySize = 188;
// A spooler form's paper id: this bit plus its 1-based place in the form list.
inline constexpr DWORD kServerFormIdBit = 0x1000;

#pragma pack(push, 1)

// One stored custom paper (100 bytes). Lengths in thousandths of a
// millimetre; the printable area is given as coordinates from the paper's
// top-left corner, not as margins.
struct CustomPaperEntry {
  WCHAR name[36];  // NUL-terminated when written by the driver; readers stop at 36 units
  LONG width;
  LONG length;
  LONG printableLeft;
  LONG printableTop;
  LONG printableRight;
  LONG printableBottom;
  WORD paperId;  // 512-522
  WORD unit;     // unit the user entered the size in
};

// "CustomPaperData": REG_BINARY of exactly 1,002 bytes.
struct CustomPaperData {
  SHORT count;  // entries in use, 0-10
  CustomPaperEntry entries[kCustomPaperMaxEntries];
};

// One row of a sheet paper list. It starts with the head of an option row so
// that a setting item can use the list as its option list.
struct PaperListEntry {
  OptionRecord head;     // rowSize 188; keyword; id; marker 32515 for custom papers and forms
  WCHAR name[48];        // display name
  DWORD paperId;         // model id, 512-522, or kServerFormIdBit + form position
  LONG width;            // 0.1 mm
  LONG length;
  LONG widthMicrons;     // custom papers and forms; 0 for model papers
  LONG lengthMicrons;
  LONG margins[4];       // unprintable margins left, top, right, bottom, 0.1 mm
  WORD unit;             // unit of a custom paper; 0 otherwise
  WORD reserved;
  DWORD formFits;        // forms: 1 when the form fits the custom or long-length range
};

#pragma pack(pop)

static_assert(sizeof(CustomPaperEntry) == 100);
static_assert(offsetof(CustomPaperEntry, width) == 72);
static_assert(offsetof(CustomPaperEntry, length) == 76);
static_assert(offsetof(CustomPaperEntry, printableLeft) == 80);
static_assert(offsetof(CustomPaperEntry, printableTop) == 84);
static_assert(offsetof(CustomPaperEntry, printableRight) == 88);
static_assert(offsetof(CustomPaperEntry, printableBottom) == 92);
static_assert(offsetof(CustomPaperEntry, paperId) == 96);
static_assert(offsetof(CustomPaperEntry, unit) == 98);
static_assert(sizeof(CustomPaperData) == kCustomPaperDataSize);
static_assert(offsetof(CustomPaperData, entries) == 2);

static_assert(sizeof(PaperListEntry) == kPaperListEntrySize);
static_assert(offsetof(PaperListEntry, head) == 0);
static_assert(offsetof(PaperListEntry, name) == 48);
static_assert(offsetof(PaperListEntry, paperId) == 144);
static_assert(offsetof(PaperListEntry, width) == 148);
static_assert(offsetof(PaperListEntry, length) == 152);
static_assert(offsetof(PaperListEntry, widthMicrons) == 156);
static_assert(offsetof(PaperListEntry, lengthMicrons) == 160);
static_assert(offsetof(PaperListEntry, margins) == 164);
static_assert(offsetof(PaperListEntry, unit) == 180);
static_assert(offsetof(PaperListEntry, reserved) == 182);
static_assert(offsetof(PaperListEntry, formFits) == 184);

// The entries in use. The stored count comes from printer data: a value
// outside 0-10 counts as no entries, so no reader walks past the record.
inline int CustomPaperCount(const CustomPaperData& data) {
  return data.count >= 0 && data.count <= kCustomPaperMaxEntries ? data.count : 0;
}

// Copies an entry's name into `out` (capacity `size` units, at least 1): at
// most 35 units, also when the stored name lacks its terminator.
inline void CustomPaperName(const CustomPaperEntry& entry, WCHAR* out, int size) {
  int n = 0;
  while (n < 35 && n < size - 1 && entry.name[n]) {
    out[n] = entry.name[n];
    ++n;
  }
  out[n] = 0;
}

inline bool IsCustomPaperId(LONG id) { return id >= kCustomPaperFirstId && id <= kCustomPaperLastId; }
inline bool IsServerFormId(LONG id) { return (static_cast<DWORD>(id) & kServerFormIdBit) != 0; }

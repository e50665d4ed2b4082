// Favourite settings: the entries a property sheet lists, and the three
// places they are kept — shared entries in the printer's data, each user's
// personal entries and order under the user's key of the printer, the text of
// the Default entry in the printer's data.
//
// A record is one block of the local heap: the fields below, then its text.
// On a 64-bit machine the three pointers make the fixed part 824 bytes
// (isDefault 0, perUser 4, header 8, text 800, prev 808, next 816); the text
// starts at 824. Nothing outside this folder depends on that layout.
#pragma once

#include <vlmplat/windows.h>

#include "setfile/easyset_header.h"

inline constexpr DWORD kEasySetHeaderSize = sizeof(EasySetHeader);
inline constexpr char16_t kEasySetDriverVersion[] = u"1.2.6";

// What an entry gives back when it is read into settings; each byte 0 or 1.
enum EasySetRestoreItem : int {
  kRestorePaper = 0,         // paper size, orientation, margins
  kRestoreCopies = 1,        // copies
  kRestoreTrayTable = 2,     // the paper tray table
  kRestoreOverlay = 3,       // the overlay form list
  kRestorePerPage = 4,       // the ten per-page lists
  kRestoreWatermark = 5,     // personal watermarks and their order
  kRestoreSharedWmk = 6,     // shared watermarks too
  kRestoreColorProfile = 7,  // never used
};

// Magic "VLES" and versionnum 1.
inline bool EasySetHeaderIsValid(const EasySetHeader& h) {
  return h.magic[0] == kEasySetMagic[0] && h.magic[1] == kEasySetMagic[1] && h.magic[2] == kEasySetMagic[2] &&
         h.magic[3] == kEasySetMagic[3] && h.versionnum == kEasySetVersionNum;
}

struct EasySetRecord {
  LONG isDefault;  // 1 only for the Default entry
  LONG perUser;    // 0 shared, 1 personal
  EasySetHeader header;
  WCHAR* text;  // header.textLength bytes, UTF-16, no terminator counted
  EasySetRecord* prev;
  EasySetRecord* next;
};

struct EasySetList {
  EasySetRecord* first;
  EasySetRecord* last;
  EasySetRecord* current;
};

inline constexpr DWORD kEasySetOrderRows = 50;

struct EasySetOrderRow {
  WCHAR name[32];
  LONG perUser;
};

struct EasySetOrderTable {
  DWORD count;
  EasySetOrderRow rows[kEasySetOrderRows];
};

// Stored chunks of a blob, and the most chunks a stored count may claim: 50
// entries of the largest settings text the driver writes fit many times over.
inline constexpr DWORD kEasySetChunkSize = 16384;
inline constexpr DWORD kEasySetMaxChunks = 1024;

// ---- records and lists -------------------------------------------------------------
// A new record holding a copy of `header` (its textLength replaced by
// `textBytes`) and of the text; flags 0. Null when memory is short.
EasySetRecord* EasySet_NewRecord(const EasySetHeader* header, const void* text, DWORD textBytes);
void EasySet_FreeRecord(EasySetRecord* record);

EasySetList* EasySet_NewList();
void EasySet_FreeList(EasySetList* list);
// Takes the record (magic "VLES", versionnum 1) with `perUser` and links it at
// the end; 0 and the record not taken otherwise.
BOOL EasySet_Append(EasySetList* list, EasySetRecord* record, LONG perUser);
EasySetRecord* EasySet_First(const EasySetList* list);
EasySetRecord* EasySet_Next(const EasySetRecord* record);
LONG EasySet_Count(const EasySetList* list);
LONG EasySet_CountShared(const EasySetList* list);    // perUser 0, the Default entry included
LONG EasySet_CountPersonal(const EasySetList* list);  // perUser not 0
// The first record of that name (case-sensitive) and flag, or null.
EasySetRecord* EasySet_Find(const EasySetList* list, LPCWSTR name, LONG perUser);
EasySetRecord* EasySet_GetCurrent(const EasySetList* list);
BOOL EasySet_SetCurrent(EasySetList* list, EasySetRecord* record);
// -1 or a position past the end makes no record current.
void EasySet_SelectIndex(EasySetList* list, LONG position);
void EasySet_Clear(EasySetList* list);
// A copy in a new block; the links are copied as they are.
EasySetRecord* EasySet_Clone(const EasySetRecord* record);

// ---- blobs ---------------------------------------------------------------------------
// Appends the entries of a blob to `list` with `perUser`. The walk stops at a
// header that does not fit, a text that runs past the blob or a header the
// list refuses; the entries before it stay. The number appended.
LONG EasySet_ParseBlob(EasySetList* list, const BYTE* blob, DWORD size, LONG perUser);
// Header and text of every record that is not the Default entry and whose
// flag is `perUser` (0, or any personal flag for non-zero), in list order.
// Null with *size 0 for an empty blob; null with *size (DWORD)-1 when memory
// is short. Free with LocalFree.
BYTE* EasySet_BuildBlob(const EasySetList* list, LONG perUser, DWORD* size);

// ---- stores --------------------------------------------------------------------------
BOOL EasySet_LoadShared(EasySetList* list, HANDLE printer);
BOOL EasySet_LoadPersonal(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, EasySetList* list);
BOOL EasySet_SaveShared(const EasySetList* list, HANDLE printer);
BOOL EasySet_SaveSharedByName(const EasySetList* list, LPCWSTR printerName);
BOOL EasySet_SavePersonal(const EasySetList* list, LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName);
BOOL EasySet_SaveOrder(const EasySetList* list, LPCWSTR maker, LPCWSTR printerName, LPCWSTR driverName);
BOOL EasySet_ReadOrder(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, EasySetOrderTable* table);
void EasySet_ApplyOrder(const EasySetOrderTable* table, EasySetList* list);

// The raw writers. A blob is stored whole or not at all: a write that stops
// part-way reads back as the list before it or the list it was writing.
BOOL EasySet_WriteShared(DWORD size, HANDLE printer, const BYTE* blob);
BOOL EasySet_WritePersonal(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, const BYTE* blob, DWORD size);
BOOL EasySet_WriteOrder(LPCWSTR maker, LPCWSTR driverName, LPCWSTR printerName, const EasySetOrderTable* table);

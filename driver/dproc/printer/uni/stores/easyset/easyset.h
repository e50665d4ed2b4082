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

#include <vlmplat/commctrl.h>
#include <vlmplat/windows.h>

#include "stores/setfile/easyset_header.h"

struct OEMDEV;

inline constexpr DWORD kEasySetHeaderSize = sizeof(EasySetHeader);
inline constexpr char16_t kEasySetDriverVersion[] = u"1.2.6";
// The stored name of the Default entry (the model may show another).
inline constexpr char16_t kEasySetDefaultName[] = u"Default";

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

// The comments of the favourites combo, shown as a tooltip beside the hovered
// item (sheetui/combotips: ComboTip_OnNotify); kept with the favourites list.
struct ComboTipNode {
  LONG index;
  LPWSTR text;
  ComboTipNode* next;
};
struct ComboTip {
  HWND combo;
  ComboTipNode* head;
  HWND dialog;
  UINT_PTR timer;
  HWND tooltip;
  LONG lastIndex;
};
void ComboTip_Init(ComboTip* tip);
// Frees the texts, stops the timer, destroys the tooltip and starts afresh.
void ComboTip_Clear(ComboTip* tip);
// A zeroed buffer of length + 1 units for the text of list item `index`
// (newest first); null when out of memory.
LPWSTR ComboTip_AddText(ComboTip* tip, LONG index, DWORD length);

// A stored entry by its name and sharing.
struct EasySetStoredName {
  WCHAR name[32];
  LONG perUser;
};

struct EasySetList {
  EasySetRecord* first;
  EasySetRecord* last;
  EasySetRecord* current;
  ComboTip comboTip;  // the comments of the favourites combo
  // What the strip decides its buttons by, taken when a page of the sheet
  // opens; kept with the sheet's list so two sheets in one process never
  // decide each other's buttons.
  BOOL documentSheet;  // the sheet edits a document
  BOOL connection;     // the printer is a printer connection
  BOOL admin;          // the user may administer the printer
  BOOL permission;     // the sheet may change settings (not opened read-only)
  // The stored entries the list was loaded with or last wrote: a save may
  // drop these (the list's own deletions and renames); any other stored
  // entry was saved by someone else meanwhile and is kept. One local block.
  EasySetStoredName* stored;
  LONG storedCount;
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
// The comments of the list's combo; null without a list.
ComboTip* EasySet_GetComboTip(EasySetList* list);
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

// ---- entries from settings texts ---------------------------------------------------
struct SettingFile;
// As entry headers and settings files carry them, cut to `capacity`, empty
// when unknown: the driver name of the printer's own information
// (PRINTER_INFO_2; modeldefs' GetPrinterDriverName reads the driver's), the
// model's language code as its table gives it (GetModelLanguageTag: the
// upper-case tag) and the environment text by the system's version
// (GetDriverVersionEnvironment: by the driver's).
BOOL GetPrinterInfoDriverName(HANDLE printer, LPWSTR out, DWORD capacity);
void CopyModelLanguageCode(LPWSTR out, DWORD capacity);
void GetOsDriverEnvironment(LPWSTR out, DWORD capacity);
// The printer's name and driver name (either buffer may be null), cut to
// their capacities; 0 when the printer's information cannot be read.
BOOL GetPrinterNames(HANDLE printer, LPWSTR printerName, DWORD printerCapacity, LPWSTR driverName,
                     DWORD driverCapacity);
// A zeroed header with magic, versionnum 1, `name` and `comment` (cut to 31
// and 255 characters; none gives the empty text), the printer's model,
// system and language and the driver version text.
void EasySet_InitHeader(EasySetHeader* header, HANDLE printer, LPCWSTR name, LPCWSTR comment);

// A new record from a settings document: its header read from the text, the
// default restore items (all clear), preset, icon shown and icon 0, the
// header written back into the text. Null on failure.
EasySetRecord* EasySet_CreateFromSettings(SettingFile* doc);
// The same from a settings file, with the name and the comment replaced when
// given.
EasySetRecord* EasySet_CreateFromFile(LPCWSTR path, LPCWSTR newName, LPCWSTR newComment);
// 1 when the file loads and its header reads; then `header` (may be null) holds it.
BOOL EasySet_CheckFile(LPCWSTR path, EasySetHeader* header);
// A new record whose text carries the record's current header; the old record
// is freed when the new one exists. For records outside a list.
EasySetRecord* EasySet_RewriteText(EasySetRecord* record);
// The Default entry from the printer's "DefaultEasySet" text, or null.
EasySetRecord* EasySet_LoadDefault(HANDLE printer);
// A new record of the settings `block` with the given header values
// (restoreItems: 8 bytes, null for all clear) and the lists of the sheet
// (the page context of one of its pages): its cached per-page lists (an
// unloaded one with its defaults), its overlay form list (the shared
// folder's forms first when the model shares them), both watermark lists
// and their order. Without a sheet: the built-in watermarks as the shared
// ones and ten per-page lists with their defaults. Null on failure.
EasySetRecord* EasySet_CreateFromSheet(LPCWSTR name, LPCWSTR comment, const BYTE* restoreItems, WORD preset,
                                       WORD iconShown, WORD icon, HANDLE printer, LPCWSTR printerName,
                                       OEMDEV* block, const PROPSHEETPAGEW* sheet);
// The list a sheet of the printer offers: the Default entry (from
// "DefaultEasySet", else made from the printer's default settings), the
// shared entries, the personal ones, rearranged by the user's order. Null
// when the Default entry cannot be made, memory is short or a store cannot
// be read (a list without its entries would lose them at the next save).
EasySetList* EasySet_LoadPrinterList(HANDLE printer, LPCWSTR printerName, LPCWSTR maker);
// The same for the printer of a sheet (the page context of one of its pages).
EasySetList* EasySet_LoadList(const PROPSHEETPAGEW* sheet, LPCWSTR maker);
// Puts the settings' list positions inside lists of these sizes: the
// overlay form (none when there is no form, which also turns the overlay
// off) and the current watermark.
void EasySet_ClampPositions(DWORD formCount, DWORD sharedWatermarks, DWORD userWatermarks, OEMDEV* block);

// Notes the list's entries (the Default entry aside) as the ones it stored;
// FALSE when out of memory (the note is then empty).
BOOL EasySet_NoteStored(EasySetList* list);
// `to` takes the note of `from` (a copy of the list that will be saved in
// its place).
BOOL EasySet_CopyStoredNote(const EasySetList* from, EasySetList* to);
// Whether the note holds the entry of that name and sharing.
BOOL EasySet_WasStored(const EasySetList* list, const WCHAR (&name)[32], LONG perUser);

// ---- stores --------------------------------------------------------------------------
// A change of a printer's stored favourites is one store transaction
// (store/store.h) from the read of the list to the write of the new one:
// whoever reads a list to write it back opens it first and reads inside it,
// so two saves never interleave. Each writer below is one transaction of
// its own, or a part of the caller's; each loader reads its store in one
// snapshot, so a read never sees half a write, and never waits.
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

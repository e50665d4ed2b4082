// What a user does with favourites, once for every caller: the strip and its
// Save and Edit dialogs on a sheet, and vlmsettings without one. Saving,
// deleting and storing the list; the rules of names, limits, buttons and
// icons; reading an entry into settings.
#pragma once

#include <vlmplat/windows.h>

#include "stores/easyset/easyset.h"

struct EasySetParts;

// Limits the dialogs keep: shared entries (the Default entry and presets
// counted), personal entries, and the whole list for an administrator.
inline constexpr LONG kEasySetMaxShared = 30;
inline constexpr LONG kEasySetMaxPersonal = 20;
inline constexpr LONG kEasySetMaxAdminEntries = 50;
// The name a user may type, and the comment.
inline constexpr int kEasySetNameTyped = 30;
inline constexpr int kEasySetNameStored = 31;
inline constexpr int kEasySetCommentChars = 255;

// Where a printer's favourites are kept.
struct EasySetStoreTarget {
  WCHAR maker[64];
  WCHAR printerName[261];
  WCHAR driverName[261];
};
BOOL EasySet_TargetOfPrinter(HANDLE printer, EasySetStoreTarget* target);

// Which stores EasySet_StoreList writes.
inline constexpr DWORD kEasySetStorePersonal = 1;
inline constexpr DWORD kEasySetStoreShared = 2;
inline constexpr DWORD kEasySetStoreOrder = 4;
// Writes the chosen stores in the order personal, shared (opened for
// administration; only what `which` names), order. 1 when every write
// succeeded; the last error of the first failure otherwise. In one store
// transaction, each chosen store is first read as it is now: an entry there
// that the list neither holds nor noted as stored (saved meanwhile by a
// tool or another sheet) joins the list, so a save never drops another's
// entry; the list's own deletions and renames stand. The note then follows
// what was written.
BOOL EasySet_StoreList(EasySetList* list, const EasySetStoreTarget& target, DWORD which);

// The name rules of a new or renamed entry, so that a name means one entry
// to the user and to every tool: not empty; none of the names of the
// driver's own items, in any letter case (the Default entry's "Default"
// and "Untitled", the unnamed choice, and the texts the model shows for
// them); and no other entry (`except` aside), shared or personal, shows it
// in any letter case.
enum EasySetNameCheck { kEasySetNameOk, kEasySetNameEmpty, kEasySetNameTaken, kEasySetNameReserved };
// Removes the blanks (spaces, tabs and the other space characters) at both
// ends of a name, in place, before it is checked and stored: "Handout " is
// the entry "Handout", not a second one that looks the same.
void EasySet_TrimName(LPWSTR name);
EasySetNameCheck EasySet_CheckName(const EasySetList* list, LPCWSTR name, const EasySetRecord* except);
BOOL EasySet_IsReservedName(LPCWSTR name);

// The entry a user names by the name shown for it: the same text first,
// then the same in another letter case; among entries of one name (a store
// from before the names were unique) the user's own first. Null when none.
EasySetRecord* EasySet_FindShown(const EasySetList* list, LPCWSTR name);

// Appends a new entry, makes it current and stores it (its own store, then
// the order). When a store fails, the entry leaves the list again, the
// entry that was current is current again, the record is freed and 0 comes
// back: the list never holds an entry that was not stored.
BOOL EasySet_AddEntry(EasySetList* list, EasySetRecord* record, LONG perUser, const EasySetStoreTarget& target);

// Takes the entry out of the list and stores its store and the order; when
// a store fails it goes back to its place (and current again if it was) and
// 0 comes back. The Default entry is never deleted.
BOOL EasySet_DeleteEntry(EasySetList* list, EasySetRecord* record, const EasySetStoreTarget& target);

// Takes a record out of its list (its links cleared; no longer current).
void EasySet_Unlink(EasySetList* list, EasySetRecord* record);

// The kind settings carry for an entry (0 Default, 1 shared, 2 personal).
BYTE EasySet_KindOf(const EasySetRecord* record);

// Reads the entry into `out`, which starts as a copy of `current`: the
// [OEMDEV] keys under its restore items, the monochrome defaults, then the
// entry's kind and name (the Default entry takes nOutputMethod from
// `defaults` when given). `current` is never written. 1 and, when `parts` is
// not null, the entry's lists there (free with EasySetParts_Free); 0 when
// the entry's text or one of its keys cannot be read, `out` then undefined.
BOOL EasySet_ReadEntry(HANDLE printer, const EasySetRecord* record, const OEMDEV* current, const OEMDEV* defaults,
                       OEMDEV* out, EasySetParts** parts);

// The name a user sees for the entry: the Default entry's display text
// ("Factory Defaults" in the sample; its stored name when the model has
// none), else the stored name. At most 32 units and a NUL into `out`. The
// strip, the Edit dialog and the duplicate-name check all read this one.
void EasySet_ShownName(const EasySetRecord* record, WCHAR (&out)[33]);

// ---- the strip's buttons and the dialogs' states -----------------------------------------------
struct EasySetCounts {
  LONG total;
  LONG shared;
  LONG personal;
};
EasySetCounts EasySet_Counts(const EasySetList* list);

// Save is offered while "Untitled" is chosen and there is room (an
// administrator: fewer than 50 entries; else fewer than 20 personal ones);
// in a document's sheet of a printer connection neither button is.
struct EasySetStripButtons {
  BOOL save;
  BOOL edit;
};
EasySetStripButtons EasySet_StripButtonStates(BOOL untitled, BOOL admin, const EasySetCounts& counts,
                                              BOOL documentSheet, BOOL connection);

// Whether the user may change an entry: not a preset, and personal or
// shared with administration rights.
BOOL EasySet_IsEditable(const EasySetHeader& header, LONG perUser, BOOL admin);
// Entries that may still be stored, as the Edit dialog counts them.
LONG EasySet_Remaining(const EasySetCounts& counts, BOOL admin);
// Whether the sharing box of the Save dialog starts checked and enabled.
struct EasySetSharingBox {
  BOOL checked;
  BOOL enabled;
};
EasySetSharingBox EasySet_SaveSharing(BOOL admin, const EasySetCounts& counts);

// ---- icons -----------------------------------------------------------------------------------
// The icons a user may pick: the model's finishing decides some of them.
// Writes the offered icon numbers (at most `capacity`) and returns how many.
int EasySet_OfferedIcons(int iconCount, BOOL staple, BOOL punch, int* out, int capacity);
// The position of `icon` in the offered list; an icon not offered gives the
// icon count minus 1.
int EasySet_IconPosition(int icon, int iconCount, BOOL staple, BOOL punch);
// The number of icons the strip bitmap holds (0 when it does not load).
int EasySet_IconCount();

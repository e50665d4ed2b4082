// Favourite operations shared by the sheet's strip and dialogs and the
// command-line tool, and the rules they all follow.
#include "stores/easyset/entry_ops.h"

#include <cstring>
#include <string>

#include "records/oemdev.h"
#include "store/store.h"
#include "state/state.h"
#include "stores/localize/tables.h"
#include "stores/modeldefs/model_defaults.h"
#include "stores/setfile/easyset_parts.h"

namespace {

// Links `record` in front of `before` (at the end when null).
void LinkBefore(EasySetList* list, EasySetRecord* record, EasySetRecord* before) {
  record->next = before;
  record->prev = before ? before->prev : list->last;
  if (record->prev) record->prev->next = record;
  else list->first = record;
  if (before) before->prev = record;
  else list->last = record;
}

// The text a model shows for one of the driver's own items, or none.
LPCWSTR ShownText(const char* key) {
  const GlobalText* text = FindGlobalText(key);
  return text && text->text[0] ? text->text : nullptr;
}

// The record of that shown name: `exact` the same text, else the same in
// any letter case; the user's own entry first.
EasySetRecord* FindShown(const EasySetList* list, LPCWSTR name, bool exact) {
  EasySetRecord* shared = nullptr;
  for (EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r)) {
    WCHAR shown[33];
    EasySet_ShownName(r, shown);
    if ((exact ? lstrcmpW(shown, name) : lstrcmpiW(shown, name)) != 0) continue;
    if (r->perUser) return r;
    if (!shared) shared = r;
  }
  return shared;
}

DWORD StoreOf(LONG perUser) { return perUser ? kEasySetStorePersonal : kEasySetStoreShared; }

}  // namespace

BOOL EasySet_TargetOfPrinter(HANDLE printer, EasySetStoreTarget* target) {
  if (!target) return FALSE;
  std::memset(target, 0, sizeof *target);
  GetCompanyName(target->maker, 64);
  if (!GetPrinterNames(printer, target->printerName, 261, nullptr, 0)) return FALSE;
  GetPrinterInfoDriverName(printer, target->driverName, 261);
  return TRUE;
}

namespace {

// The entries of one store as it is now that the list neither holds nor
// noted join the list at its end.
BOOL MergeStore(EasySetList* list, const EasySetStoreTarget& t, LONG perUser) {
  EasySetList* now = EasySet_NewList();
  if (!now) return FALSE;
  BOOL read = FALSE;
  if (perUser) {
    read = EasySet_LoadPersonal(t.maker, t.driverName, t.printerName, now);
  } else {
    std::u16string name(t.printerName);
    HANDLE printer = nullptr;
    if (OpenPrinterW(name.data(), &printer, nullptr)) {
      read = EasySet_LoadShared(now, printer);
      ClosePrinter(printer);
    }
  }
  while (EasySetRecord* r = read ? EasySet_First(now) : nullptr) {
    EasySet_Unlink(now, r);
    WCHAR name[33] = {};
    std::memcpy(name, r->header.name, sizeof r->header.name);
    if (EasySet_Find(list, name, perUser) || EasySet_WasStored(list, r->header.name, perUser) ||
        !EasySet_Append(list, r, perUser))
      EasySet_FreeRecord(r);
  }
  EasySet_FreeList(now);
  return read;
}

}  // namespace

BOOL EasySet_StoreList(EasySetList* list, const EasySetStoreTarget& t, DWORD which) {
  if (!list) return FALSE;
  // The stores are read and written in one transaction, the lists and the
  // order together or not at all: a failure midway (a full disk) leaves the
  // stores as they were, never one list written and the order not, and no
  // other writer comes between the read and the write.
  StoreTransaction store;
  if (!store.open()) return FALSE;
  // A store that cannot be read now is written from the list alone, as before.
  if (which & kEasySetStorePersonal) MergeStore(list, t, 1);
  if (which & kEasySetStoreShared) MergeStore(list, t, 0);
  if (which & kEasySetStorePersonal) store.Check(EasySet_SavePersonal(list, t.maker, t.printerName, t.driverName));
  if ((which & kEasySetStoreShared) && store.open()) store.Check(EasySet_SaveSharedByName(list, t.printerName));
  if ((which & kEasySetStoreOrder) && store.open())
    store.Check(EasySet_SaveOrder(list, t.maker, t.printerName, t.driverName));
  if (!store.Commit().PassOn()) return FALSE;
  EasySet_NoteStored(list);
  return TRUE;
}

void EasySet_ShownName(const EasySetRecord* record, WCHAR (&out)[33]) {
  std::memset(out, 0, sizeof out);
  if (!record) return;
  const GlobalText* text = record->isDefault ? FindGlobalText("EasySetDefaults") : nullptr;
  if (text && text->text[0]) lstrcpynW(out, text->text, 33);
  else std::memcpy(out, record->header.name, sizeof record->header.name);
}

namespace {

bool IsNameBlank(WCHAR c) {
  return c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

}  // namespace

void EasySet_TrimName(LPWSTR name) {
  if (!name) return;
  int end = lstrlenW(name);
  while (end > 0 && IsNameBlank(name[end - 1])) --end;
  int begin = 0;
  while (begin < end && IsNameBlank(name[begin])) ++begin;
  std::memmove(name, name + begin, size_t(end - begin) * sizeof(WCHAR));
  name[end - begin] = 0;
}

BOOL EasySet_IsReservedName(LPCWSTR name) {
  if (!name || !name[0]) return FALSE;
  for (LPCWSTR reserved : {LPCWSTR(kEasySetDefaultName), LPCWSTR(u"Untitled"), ShownText("EasySetDefaults"),
                           ShownText("EasySetUntitled")})
    if (reserved && lstrcmpiW(reserved, name) == 0) return TRUE;
  return FALSE;
}

EasySetNameCheck EasySet_CheckName(const EasySetList* list, LPCWSTR name, const EasySetRecord* except) {
  if (!name || !name[0]) return kEasySetNameEmpty;
  if (EasySet_IsReservedName(name)) return kEasySetNameReserved;
  for (const EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r)) {
    if (r == except) continue;
    WCHAR shown[33];
    EasySet_ShownName(r, shown);
    if (lstrcmpiW(shown, name) == 0) return kEasySetNameTaken;
  }
  return kEasySetNameOk;
}

EasySetRecord* EasySet_FindShown(const EasySetList* list, LPCWSTR name) {
  if (!list || !name || !name[0]) return nullptr;
  if (EasySetRecord* r = FindShown(list, name, true)) return r;
  return FindShown(list, name, false);
}

void EasySet_Unlink(EasySetList* list, EasySetRecord* record) {
  if (!list || !record) return;
  if (record->prev) record->prev->next = record->next;
  else list->first = record->next;
  if (record->next) record->next->prev = record->prev;
  else list->last = record->prev;
  if (list->current == record) list->current = nullptr;
  record->prev = record->next = nullptr;
}

BOOL EasySet_AddEntry(EasySetList* list, EasySetRecord* record, LONG perUser, const EasySetStoreTarget& target) {
  if (!list || !record) {
    EasySet_FreeRecord(record);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EasySetRecord* previous = EasySet_GetCurrent(list);
  if (!EasySet_Append(list, record, perUser)) {
    EasySet_FreeRecord(record);
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  EasySet_SetCurrent(list, record);
  if (EasySet_StoreList(list, target, StoreOf(perUser) | kEasySetStoreOrder)) return TRUE;
  const DWORD error = GetLastError();
  EasySet_Unlink(list, record);
  EasySet_FreeRecord(record);
  if (previous) EasySet_SetCurrent(list, previous);
  // The failed store left the stores as they were.
  SetLastError(error);
  return FALSE;
}

BOOL EasySet_DeleteEntry(EasySetList* list, EasySetRecord* record, const EasySetStoreTarget& target) {
  if (!list || !record || record->isDefault) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  EasySetRecord* next = record->next;
  const bool wasCurrent = EasySet_GetCurrent(list) == record;
  EasySet_Unlink(list, record);
  if (EasySet_StoreList(list, target, StoreOf(record->perUser) | kEasySetStoreOrder)) {
    EasySet_FreeRecord(record);
    return TRUE;
  }
  const DWORD error = GetLastError();
  LinkBefore(list, record, next);
  if (wasCurrent) EasySet_SetCurrent(list, record);
  SetLastError(error);
  return FALSE;
}

BYTE EasySet_KindOf(const EasySetRecord* record) {
  if (!record || record->isDefault) return 0;
  return record->perUser ? 2 : 1;
}

BOOL EasySet_ReadEntry(HANDLE printer, const EasySetRecord* record, const OEMDEV* current, const OEMDEV* defaults,
                       OEMDEV* out, EasySetParts** partsOut) {
  if (partsOut) *partsOut = nullptr;
  if (!record || !current || !out) return FALSE;
  if (out != current) std::memcpy(out, current, sizeof(OEMDEV));
  EasySetParts* parts = LoadSettingRecordFromText(printer, &record->header, record->text, out);
  if (!parts) return FALSE;
  std::memset(out->szEasySetEntryName, 0, sizeof out->szEasySetEntryName);
  out->byEasySetKind = EasySet_KindOf(record);
  if (record->isDefault) {
    if (defaults) out->nOutputMethod = defaults->nOutputMethod;
  } else {
    std::memcpy(out->szEasySetEntryName, record->header.name, kEasySetNameStored * sizeof(WCHAR));
  }
  if (partsOut) *partsOut = parts;
  else EasySetParts_Free(parts);
  return TRUE;
}

EasySetCounts EasySet_Counts(const EasySetList* list) {
  EasySetCounts c{};
  for (const EasySetRecord* r = EasySet_First(list); r; r = EasySet_Next(r)) {
    ++c.total;
    if (r->perUser) ++c.personal;
    else ++c.shared;
  }
  return c;
}

EasySetStripButtons EasySet_StripButtonStates(BOOL untitled, BOOL admin, const EasySetCounts& counts,
                                              BOOL documentSheet, BOOL connection) {
  if (documentSheet && connection) return {FALSE, FALSE};
  const bool room = admin ? counts.total < kEasySetMaxAdminEntries : counts.personal < kEasySetMaxPersonal;
  return {untitled && room ? TRUE : FALSE, TRUE};
}

BOOL EasySet_IsEditable(const EasySetHeader& header, LONG perUser, BOOL admin) {
  return header.preset == 0 && (perUser != 0 || admin);
}

LONG EasySet_Remaining(const EasySetCounts& counts, BOOL admin) {
  return (admin ? kEasySetMaxShared - counts.shared : 0) + kEasySetMaxPersonal - counts.personal;
}

EasySetSharingBox EasySet_SaveSharing(BOOL admin, const EasySetCounts& counts) {
  if (admin && counts.shared < kEasySetMaxShared) return {TRUE, counts.personal < kEasySetMaxPersonal};
  return {FALSE, FALSE};
}

namespace {

bool IconOffered(int icon, BOOL staple, BOOL punch) {
  if (icon == 6 || icon == 7 || (icon >= 32 && icon <= 43)) return staple != FALSE;
  if ((icon >= 3 && icon <= 5) || (icon >= 44 && icon <= 55)) return punch != FALSE;
  return true;
}

}  // namespace

int EasySet_OfferedIcons(int iconCount, BOOL staple, BOOL punch, int* out, int capacity) {
  int n = 0;
  for (int icon = 0; icon < iconCount; ++icon)
    if (IconOffered(icon, staple, punch)) {
      if (out && n < capacity) out[n] = icon;
      ++n;
    }
  return n;
}

int EasySet_IconPosition(int icon, int iconCount, BOOL staple, BOOL punch) {
  if (icon < 0 || icon >= iconCount || !IconOffered(icon, staple, punch)) return iconCount - 1;
  int position = 0;
  for (int i = 0; i < icon; ++i)
    if (IconOffered(i, staple, punch)) ++position;
  return position;
}

int EasySet_IconCount() {
  HBITMAP bitmap = LoadBitmapW(reinterpret_cast<HINSTANCE>(GetImgResInst()), MAKEINTRESOURCEW(480));
  if (!bitmap) return 0;
  BITMAP info = {};
  const int got = GetObjectW(bitmap, sizeof info, &info);
  DeleteObject(bitmap);
  if (!got) return 0;
  return (info.bmWidth > info.bmHeight ? info.bmWidth : info.bmHeight) / 16;
}

// Favourite records and the list a property sheet keeps of them, and the
// blob form the stores hold: header and text of each entry, back to back.
#include <cstring>
#include <vector>

#include "stores/easyset/easyset.h"

namespace {

SIZE_T RecordBlockSize(DWORD textBytes) {
  // Two zero bytes past the text, so a text read as UTF-16 always ends.
  return sizeof(EasySetRecord) + static_cast<SIZE_T>(textBytes) + sizeof(WCHAR);
}

WCHAR* TextOf(EasySetRecord* record) { return reinterpret_cast<WCHAR*>(record + 1); }

bool SameFlag(LONG a, LONG b) { return (a != 0) == (b != 0); }

// A stored name of 32 units (terminated, or filling them all) against a
// terminated name; exact, case-sensitive.
bool SameName(const WCHAR (&stored)[32], const WCHAR* name) {
  for (int i = 0; i < 32; ++i) {
    if (stored[i] != name[i]) return false;
    if (stored[i] == 0) return true;
  }
  return name[32] == 0;
}

void Unlink(EasySetList* list, EasySetRecord* record) {
  if (record->prev) record->prev->next = record->next;
  else list->first = record->next;
  if (record->next) record->next->prev = record->prev;
  else list->last = record->prev;
  record->prev = record->next = nullptr;
}

void LinkLast(EasySetList* list, EasySetRecord* record) {
  record->prev = list->last;
  record->next = nullptr;
  if (list->last) list->last->next = record;
  else list->first = record;
  list->last = record;
}

}  // namespace

EasySetRecord* EasySet_NewRecord(const EasySetHeader* header, const void* text, DWORD textBytes) {
  if (!header || (!text && textBytes)) return nullptr;
  auto* record = static_cast<EasySetRecord*>(LocalAlloc(LPTR, RecordBlockSize(textBytes)));
  if (!record) return nullptr;
  record->header = *header;
  record->header.textLength = textBytes;
  record->text = TextOf(record);
  if (textBytes) std::memcpy(record->text, text, textBytes);
  return record;
}

void EasySet_FreeRecord(EasySetRecord* record) {
  if (record) LocalFree(record);
}

EasySetList* EasySet_NewList() {
  auto* list = static_cast<EasySetList*>(LocalAlloc(LPTR, sizeof(EasySetList)));
  if (list) ComboTip_Init(&list->comboTip);
  return list;
}

void EasySet_Clear(EasySetList* list) {
  if (!list) return;
  for (EasySetRecord* r = list->first; r;) {
    EasySetRecord* next = r->next;
    EasySet_FreeRecord(r);
    r = next;
  }
  list->first = list->last = list->current = nullptr;
}

void EasySet_FreeList(EasySetList* list) {
  if (!list) return;
  ComboTip_Clear(&list->comboTip);
  EasySet_Clear(list);
  if (list->stored) LocalFree(list->stored);
  LocalFree(list);
}

namespace {

// Two 32-unit name fields, each terminated or full.
bool SameField(const WCHAR (&a)[32], const WCHAR (&b)[32]) {
  for (int i = 0; i < 32; ++i) {
    if (a[i] != b[i]) return false;
    if (a[i] == 0) return true;
  }
  return true;
}

BOOL SetNote(EasySetList* list, const EasySetStoredName* names, LONG count) {
  if (list->stored) LocalFree(list->stored);
  list->stored = nullptr;
  list->storedCount = 0;
  if (count <= 0) return TRUE;
  auto* copy = static_cast<EasySetStoredName*>(LocalAlloc(LPTR, sizeof(EasySetStoredName) * SIZE_T(count)));
  if (!copy) return FALSE;
  std::memcpy(copy, names, sizeof(EasySetStoredName) * SIZE_T(count));
  list->stored = copy;
  list->storedCount = count;
  return TRUE;
}

}  // namespace

BOOL EasySet_NoteStored(EasySetList* list) {
  if (!list) return FALSE;
  std::vector<EasySetStoredName> names;
  for (const EasySetRecord* r = list->first; r; r = r->next) {
    if (r->isDefault) continue;
    EasySetStoredName n{};
    std::memcpy(n.name, r->header.name, sizeof n.name);
    n.perUser = r->perUser != 0;
    names.push_back(n);
  }
  return SetNote(list, names.data(), LONG(names.size()));
}

BOOL EasySet_CopyStoredNote(const EasySetList* from, EasySetList* to) {
  if (!from || !to || from == to) return from == to;
  return SetNote(to, from->stored, from->storedCount);
}

BOOL EasySet_WasStored(const EasySetList* list, const WCHAR (&name)[32], LONG perUser) {
  for (LONG i = 0; list && i < list->storedCount; ++i)
    if (SameFlag(list->stored[i].perUser, perUser) && SameField(list->stored[i].name, name)) return TRUE;
  return FALSE;
}

BOOL EasySet_Append(EasySetList* list, EasySetRecord* record, LONG perUser) {
  if (!list || !record || !EasySetHeaderIsValid(record->header)) return FALSE;
  record->perUser = perUser;
  LinkLast(list, record);
  return TRUE;
}

EasySetRecord* EasySet_First(const EasySetList* list) { return list ? list->first : nullptr; }
EasySetRecord* EasySet_Next(const EasySetRecord* record) { return record ? record->next : nullptr; }

LONG EasySet_Count(const EasySetList* list) {
  LONG n = 0;
  for (EasySetRecord* r = EasySet_First(list); r; r = r->next) ++n;
  return n;
}

LONG EasySet_CountShared(const EasySetList* list) {
  LONG n = 0;
  for (EasySetRecord* r = EasySet_First(list); r; r = r->next) n += r->perUser == 0;
  return n;
}

LONG EasySet_CountPersonal(const EasySetList* list) { return EasySet_Count(list) - EasySet_CountShared(list); }

EasySetRecord* EasySet_Find(const EasySetList* list, LPCWSTR name, LONG perUser) {
  if (!name) return nullptr;
  for (EasySetRecord* r = EasySet_First(list); r; r = r->next)
    if (SameFlag(r->perUser, perUser) && SameName(r->header.name, name)) return r;
  return nullptr;
}

EasySetRecord* EasySet_GetCurrent(const EasySetList* list) { return list ? list->current : nullptr; }

ComboTip* EasySet_GetComboTip(EasySetList* list) { return list ? &list->comboTip : nullptr; }

BOOL EasySet_SetCurrent(EasySetList* list, EasySetRecord* record) {
  if (!list) return FALSE;
  for (EasySetRecord* r = list->first; r; r = r->next) {
    if (r == record) {
      list->current = r;
      return TRUE;
    }
  }
  return FALSE;
}

void EasySet_SelectIndex(EasySetList* list, LONG position) {
  if (!list) return;
  list->current = nullptr;
  if (position < 0) return;
  EasySetRecord* r = list->first;
  for (LONG i = 0; r && i < position; ++i) r = r->next;
  list->current = r;
}

EasySetRecord* EasySet_Clone(const EasySetRecord* record) {
  if (!record) return nullptr;
  const SIZE_T bytes = RecordBlockSize(record->header.textLength);
  auto* copy = static_cast<EasySetRecord*>(LocalAlloc(LMEM_FIXED, bytes));
  if (!copy) return nullptr;
  std::memcpy(copy, record, bytes);
  copy->text = TextOf(copy);
  return copy;
}

LONG EasySet_ParseBlob(EasySetList* list, const BYTE* blob, DWORD size, LONG perUser) {
  if (!list || (!blob && size)) return 0;
  LONG taken = 0;
  DWORD offset = 0;
  while (offset < size) {
    const DWORD left = size - offset;
    if (left < kEasySetHeaderSize) break;
    EasySetHeader header;
    std::memcpy(&header, blob + offset, kEasySetHeaderSize);
    // Compared against what is left, so a huge stored length cannot wrap.
    if (header.textLength > left - kEasySetHeaderSize) break;
    EasySetRecord* record = EasySet_NewRecord(&header, blob + offset + kEasySetHeaderSize, header.textLength);
    if (!record) break;
    if (!EasySet_Append(list, record, perUser)) {
      EasySet_FreeRecord(record);
      break;
    }
    ++taken;
    offset += kEasySetHeaderSize + header.textLength;
  }
  return taken;
}

BYTE* EasySet_BuildBlob(const EasySetList* list, LONG perUser, DWORD* size) {
  if (!size) return nullptr;
  *size = 0;
  uint64_t total = 0;
  for (EasySetRecord* r = EasySet_First(list); r; r = r->next)
    if (!r->isDefault && SameFlag(r->perUser, perUser)) total += kEasySetHeaderSize + uint64_t{r->header.textLength};
  if (total == 0) return nullptr;
  if (total > uint64_t{kEasySetChunkSize} * kEasySetMaxChunks) {
    *size = static_cast<DWORD>(-1);
    return nullptr;
  }
  auto* blob = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, static_cast<SIZE_T>(total)));
  if (!blob) {
    *size = static_cast<DWORD>(-1);
    return nullptr;
  }
  DWORD at = 0;
  for (EasySetRecord* r = EasySet_First(list); r; r = r->next) {
    if (r->isDefault || !SameFlag(r->perUser, perUser)) continue;
    std::memcpy(blob + at, &r->header, kEasySetHeaderSize);
    at += kEasySetHeaderSize;
    if (r->header.textLength) std::memcpy(blob + at, r->text, r->header.textLength);
    at += r->header.textLength;
  }
  *size = at;
  return blob;
}

void EasySet_ApplyOrder(const EasySetOrderTable* table, EasySetList* list) {
  if (!table || !list) return;
  EasySetList ordered = {};
  const DWORD rows = table->count < kEasySetOrderRows ? table->count : kEasySetOrderRows;
  for (DWORD i = 0; i < rows; ++i) {
    const EasySetOrderRow& row = table->rows[i];
    for (EasySetRecord* r = list->first; r; r = r->next) {
      if (SameFlag(r->perUser, row.perUser) && SameName(r->header.name, row.name)) {
        Unlink(list, r);
        LinkLast(&ordered, r);
        break;
      }
    }
  }
  while (EasySetRecord* r = list->first) {
    Unlink(list, r);
    LinkLast(&ordered, r);
  }
  list->first = ordered.first;
  list->last = ordered.last;
}

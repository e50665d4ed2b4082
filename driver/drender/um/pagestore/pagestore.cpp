#include "pagestore/pagestore.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <vlmplat/tempfile.h>

namespace {

constexpr DWORD kTempNameLength = 12;  // "vp%06x.tmp"
constexpr DWORD kTempNumberDigits = 6;
constexpr DWORD kMinRoomForName = 14;
// How many neighbouring numbers a new temporary file may move to when its own
// name is taken by another job (or a file left behind).
constexpr DWORD kTempNameTries = 4096;

void FreeBlocks(PageStore* s) {
  for (WORD i = 0; i < s->blockCount; ++i) GlobalFree(s->blocks[i]);
  GlobalFree(s->blocks);
  s->blocks = nullptr;
  s->blockCount = 0;
  s->capacity = 0;
}

// The recorded job may hold a PJL header with enciphered passwords and the
// user's documents: the file is created new under a name no other job holds,
// opened for this handle alone, and removed by the system when it is closed
// (or, when its process is killed, by the next job's Store_RemoveDeadFiles).
HANDLE CreateTempFile(DWORD number, WCHAR* name) {
  for (DWORD i = 0; i < kTempNameTries; ++i) {
    if (!Store_MakeTempName(number + i, name, MAX_PATH)) return INVALID_HANDLE_VALUE;
    HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    if (GetLastError() != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

BOOL SeekFile(PageStore* s, DWORD offset) {
  LONG high = 0;
  SetLastError(ERROR_SUCCESS);
  DWORD low = SetFilePointer(s->file, static_cast<LONG>(offset), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

BOOL WriteFileStore(PageStore* s, DWORD offset, const BYTE* bytes, DWORD count) {
  if (!SeekFile(s, offset)) return FALSE;
  DWORD done = 0;
  while (done < count) {
    DWORD n = 0;
    BOOL ok = WriteFile(s->file, bytes + done, count - done, &n, nullptr);
    done += ok ? n : 0;
    if (offset + done > s->length) s->length = offset + done;
    if (!ok || n == 0) return FALSE;
  }
  return TRUE;
}

// Copies between a caller's bytes and the blocks, each block taking at most
// the rest of itself.
template <typename Fn>
void ForEachBlockPart(const PageStore* s, DWORD offset, DWORD count, Fn fn) {
  DWORD block = offset / kStoreBlockSize, at = offset % kStoreBlockSize;
  for (DWORD done = 0; done < count;) {
    DWORD n = kStoreBlockSize - at < count - done ? kStoreBlockSize - at : count - done;
    fn(s->blocks[block] + at, done, n);
    done += n;
    ++block;
    at = 0;
  }
}

BOOL WriteMemoryStore(PageStore* s, DWORD offset, const BYTE* bytes, DWORD count) {
  if (uint64_t(offset) + count > s->capacity && !Store_Grow(s, offset + count)) return FALSE;
  ForEachBlockPart(s, offset, count, [&](BYTE* at, DWORD done, DWORD n) { std::memcpy(at, bytes + done, n); });
  if (offset + count > s->length) s->length = offset + count;
  return TRUE;
}

// Fills `out` from the template; with a destination the template's bytes are
// copied to its end first and the entry points there.
BOOL MakeEntry(StoredPage* out, const StoredPage* t, PageStore* destination, DWORD pageNumber) {
  *out = *t;
  out->pageNumber = pageNumber;
  if (!destination) return TRUE;
  DWORD at = destination->length;
  if (t->length && !Store_Copy(t->store, t->start, destination, at, t->length)) return FALSE;
  out->store = destination;
  out->start = at;
  return TRUE;
}

}  // namespace

BOOL Store_MakeTempName(DWORD number, LPWSTR destination, DWORD capacity) {
  if (!destination || capacity == 0) return FALSE;
  WCHAR folder[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) return FALSE;
  DWORD room = capacity < MAX_PATH ? capacity : MAX_PATH;
  if (room < n + kMinRoomForName) return FALSE;
  char name[16];
  std::snprintf(name, sizeof name, "vp%06x.tmp", number & 0xFFFFFF);
  std::memcpy(destination, folder, n * sizeof(WCHAR));
  for (DWORD i = 0; i <= kTempNameLength; ++i) destination[n + i] = static_cast<WCHAR>(name[i]);
  return TRUE;
}

void Store_RemoveDeadFiles() {
  WCHAR folder[MAX_PATH];
  char host[4096];
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH || !VlmHostPath(folder, host, sizeof host)) return;
  // Once while the library is loaded: a job of this process that lives
  // holds its file, and what another killed since stays only until the
  // next process.
  static std::mutex mu;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!swept.insert(host).second) return;
  }
  VlmRemoveDeadFiles(host, "vp", ".tmp", kTempNumberDigits, kTempNumberDigits);
}

PageStore* Store_Create(DWORD number, SHORT kind) {
  auto* s = static_cast<PageStore*>(GlobalAlloc(GPTR, sizeof(PageStore)));
  if (!s) return nullptr;
  s->file = INVALID_HANDLE_VALUE;
  if (kind == kStoreFile) {
    s->kind = kStoreFile;
    s->file = CreateTempFile(number, s->fileName);
    if (s->file == INVALID_HANDLE_VALUE) {
      GlobalFree(s);
      return nullptr;
    }
    return s;
  }
  s->kind = kStoreMemory;
  if (!Store_Grow(s, 1)) {
    GlobalFree(s);
    return nullptr;
  }
  return s;
}

void Store_Clear(PageStore* s, BOOL keep) {
  if (!s) return;
  if (s->kind == kStoreFile) {
    if (keep) {
      LONG high = 0;
      SetFilePointer(s->file, 0, &high, FILE_BEGIN);
      SetEndOfFile(s->file);
    } else if (s->file != INVALID_HANDLE_VALUE) {
      // Closing removes the file (delete-on-close). Deleting by name as well
      // could remove a file another job has created under the freed name since.
      CloseHandle(s->file);
      s->file = INVALID_HANDLE_VALUE;
    }
  } else if (!keep) {
    FreeBlocks(s);
  }
  s->length = 0;
}

void Store_Destroy(PageStore* s) {
  if (!s) return;
  Store_Clear(s, FALSE);
  GlobalFree(s);
}

BOOL Store_Grow(PageStore* s, DWORD needed) {
  if (!s || s->kind != kStoreMemory) return FALSE;
  uint64_t want = (uint64_t(needed) + kStoreBlockSize - 1) / kStoreBlockSize;
  if (want <= s->blockCount) return TRUE;
  if (want > 0xFFFF) return FALSE;
  auto** table = static_cast<BYTE**>(GlobalAlloc(GPTR, want * sizeof(BYTE*)));
  if (!table) return FALSE;
  if (s->blockCount) std::memcpy(table, s->blocks, s->blockCount * sizeof(BYTE*));
  WORD count = s->blockCount;
  for (; count < want; ++count) {
    table[count] = static_cast<BYTE*>(GlobalAlloc(GPTR, kStoreBlockSize));
    if (!table[count]) break;
  }
  if (count < want) {
    for (WORD i = s->blockCount; i < count; ++i) GlobalFree(table[i]);
    GlobalFree(table);
    return FALSE;
  }
  GlobalFree(s->blocks);
  s->blocks = table;
  s->blockCount = count;
  s->capacity = static_cast<DWORD>(count) * kStoreBlockSize;
  return TRUE;
}

BOOL Store_Write(PageStore* s, DWORD offset, const void* bytes, DWORD count) {
  if (!s || !bytes || count == 0) return FALSE;
  if (uint64_t(offset) + count > 0xFFFFFFFFu) return FALSE;  // the length must stay a DWORD
  const BYTE* b = static_cast<const BYTE*>(bytes);
  if (s->kind == kStoreFile) return s->file != INVALID_HANDLE_VALUE && WriteFileStore(s, offset, b, count);
  return WriteMemoryStore(s, offset, b, count);
}

BOOL Store_Append(PageStore* s, const void* bytes, DWORD count) {
  return s ? Store_Write(s, s->length, bytes, count) : FALSE;
}

BOOL Store_Read(PageStore* s, DWORD offset, void* buffer, DWORD count, DWORD* read) {
  if (read) *read = 0;
  if (!s || !buffer || count == 0 || offset >= s->length) return FALSE;
  BYTE* out = static_cast<BYTE*>(buffer);
  if (s->kind == kStoreFile) {
    if (s->file == INVALID_HANDLE_VALUE || !SeekFile(s, offset)) return FALSE;
    DWORD done = 0;
    while (done < count) {
      DWORD n = 0;
      if (!ReadFile(s->file, out + done, count - done, &n, nullptr)) return FALSE;
      if (n == 0) break;
      done += n;
    }
    if (read) *read = done;
    return TRUE;
  }
  if (count > s->length - offset) count = s->length - offset;
  ForEachBlockPart(s, offset, count, [&](BYTE* at, DWORD done, DWORD n) { std::memcpy(out + done, at, n); });
  if (read) *read = count;
  return TRUE;
}

BOOL Store_Copy(PageStore* source, DWORD sourceOffset, PageStore* destination, DWORD destinationOffset,
                DWORD count) {
  if (count == 0) return TRUE;
  auto* transfer = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, kStoreBlockSize));
  if (!transfer) return FALSE;
  BOOL ok = TRUE;
  while (count && ok) {
    DWORD want = count < kStoreBlockSize ? count : kStoreBlockSize, got = 0;
    ok = Store_Read(source, sourceOffset, transfer, want, &got) && got &&
         Store_Write(destination, destinationOffset, transfer, got);
    sourceOffset += got;
    destinationOffset += got;
    count -= ok ? got : 0;
  }
  GlobalFree(transfer);
  return ok;
}

void Store_InitPageRecord(StoredPage* e, DWORD kind, PageStore* store, const PageSettings* settings) {
  e->kind = kind;
  e->pageNumber = 0;
  e->store = store;
  e->start = 0;
  e->length = store ? store->length : 0;
  if (settings) std::memcpy(&e->settings, settings, sizeof(PageSettings));
  else std::memset(&e->settings, 0, sizeof(PageSettings));
}

StoredPage* Store_NewPageRecord(const StoredPage* t, PageStore* destination, DWORD pageNumber) {
  if (!t) return nullptr;
  auto* e = static_cast<StoredPage*>(GlobalAlloc(GPTR, sizeof(StoredPage)));
  if (!e) return nullptr;
  if (!MakeEntry(e, t, destination, pageNumber)) {
    GlobalFree(e);
    return nullptr;
  }
  return e;
}

StoredPage* Store_AppendPageRecord(StoredPage* entries, DWORD count, const StoredPage* t, PageStore* destination,
                                   DWORD pageNumber) {
  if (!t || (entries == nullptr) != (count == 0) || count >= 0xFFFFFF) return nullptr;
  auto* grown = static_cast<StoredPage*>(GlobalAlloc(GPTR, (SIZE_T(count) + 1) * sizeof(StoredPage)));
  if (!grown) return nullptr;
  if (!MakeEntry(&grown[count], t, destination, pageNumber)) {
    GlobalFree(grown);
    return nullptr;
  }
  if (count) std::memcpy(grown, entries, count * sizeof(StoredPage));
  GlobalFree(entries);
  return grown;
}
